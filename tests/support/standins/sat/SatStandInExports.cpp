// The sixteen exported functions of a SAT device library (C ABI, 8-bit texts),
// answering through the test device. Each answer stays in a buffer of the
// library until the next call, as the manufacturers' libraries do.
#include <string>

#include "SatStandIn.h"

using pdv::teste::sat::DispositivoGlobal;

namespace {
// One buffer serves all the commands, so a caller must copy an answer it wants to keep: the next
// command overwrites it and may move it to other memory.
std::string g_resposta;
// Takes the answer by value and moves it into the buffer, because c_str() of a temporary would
// dangle as soon as the function returned.
const char* Resp(std::string r) {
    g_resposta = std::move(r);
    return g_resposta.c_str();
}
// Building a std::string from a null pointer is undefined, so null becomes "". The text ends at
// the first NUL byte.
std::string T(const char* s) { return s ? s : ""; }
}  // namespace

extern "C" {

// C linkage keeps the plain name that a dynamic lookup asks for, and the visibility attribute
// exports it even when the library is built with hidden symbols.
__attribute__((visibility("default"))) const char* AtivarSAT(int s, int sub, const char* cod, const char* cnpj, int uf) {
    return Resp(DispositivoGlobal().AtivarSAT(s, sub, T(cod), T(cnpj), uf));
}
__attribute__((visibility("default"))) const char* ComunicarCertificadoICPBRASIL(int s, const char* cod, const char* c) {
    return Resp(DispositivoGlobal().ComunicarCertificadoICPBRASIL(s, T(cod), T(c)));
}
// The whole sale XML arrives as one NUL-terminated text in d, and its bytes are passed on without
// any change of encoding.
__attribute__((visibility("default"))) const char* EnviarDadosVenda(int s, const char* cod, const char* d) {
    return Resp(DispositivoGlobal().EnviarDadosVenda(s, T(cod), T(d)));
}
__attribute__((visibility("default"))) const char* CancelarUltimaVenda(int s, const char* cod, const char* ch, const char* d) {
    return Resp(DispositivoGlobal().CancelarUltimaVenda(s, T(cod), T(ch), T(d)));
}
__attribute__((visibility("default"))) const char* ConsultarSAT(int s) { return Resp(DispositivoGlobal().ConsultarSAT(s)); }
__attribute__((visibility("default"))) const char* TesteFimAFim(int s, const char* cod, const char* d) {
    return Resp(DispositivoGlobal().TesteFimAFim(s, T(cod), T(d)));
}
__attribute__((visibility("default"))) const char* ConsultarStatusOperacional(int s, const char* cod) {
    return Resp(DispositivoGlobal().ConsultarStatusOperacional(s, T(cod)));
}
__attribute__((visibility("default"))) const char* ConsultarNumeroSessao(int s, const char* cod, int n) {
    return Resp(DispositivoGlobal().ConsultarNumeroSessao(s, T(cod), n));
}
__attribute__((visibility("default"))) const char* ConfigurarInterfaceDeRede(int s, const char* cod, const char* d) {
    return Resp(DispositivoGlobal().ConfigurarInterfaceDeRede(s, T(cod), T(d)));
}
__attribute__((visibility("default"))) const char* AssociarAssinatura(int s, const char* cod, const char* cnpj, const char* a) {
    return Resp(DispositivoGlobal().AssociarAssinatura(s, T(cod), T(cnpj), T(a)));
}
// This and the next three commands share Simples. The name passed must match its table exactly,
// since an unknown one throws, and that exception would leave through a C function.
__attribute__((visibility("default"))) const char* AtualizarSoftwareSAT(int s, const char* cod) {
    return Resp(DispositivoGlobal().Simples("AtualizarSoftwareSAT", s, T(cod)));
}
__attribute__((visibility("default"))) const char* ExtrairLogs(int s, const char* cod) {
    return Resp(DispositivoGlobal().Simples("ExtrairLogs", s, T(cod)));
}
__attribute__((visibility("default"))) const char* BloquearSAT(int s, const char* cod) {
    return Resp(DispositivoGlobal().Simples("BloquearSAT", s, T(cod)));
}
__attribute__((visibility("default"))) const char* DesbloquearSAT(int s, const char* cod) {
    return Resp(DispositivoGlobal().Simples("DesbloquearSAT", s, T(cod)));
}
__attribute__((visibility("default"))) const char* TrocarCodigoDeAtivacao(int s, const char* cod, int op, const char* novo,
                                                                          const char* conf) {
    return Resp(DispositivoGlobal().TrocarCodigoDeAtivacao(s, T(cod), op, T(novo), T(conf)));
}
#ifndef PDV_SAT_STANDIN_SEM_ULTIMA_SESSAO
// Defining the macro above leaves this symbol out of the library, so a caller that looks it up at
// run time has to cope with its absence.
__attribute__((visibility("default"))) const char* ConsultarUltimaSessaoFiscal(int s, const char* cod) {
    return Resp(DispositivoGlobal().ConsultarUltimaSessaoFiscal(s, T(cod)));
}
#endif

// Not part of a device library: lets a test see what the library received.
__attribute__((visibility("default"))) const char* StandInUltimaChamada() {
    // A separate buffer, so reading the last call does not overwrite the answer a test may still
    // hold from Resp. The text is a copy and stays as it is until this function is called again.
    static std::string s;
    s = DispositivoGlobal().UltimaChamada;
    return s.c_str();
}

}  // extern "C"
