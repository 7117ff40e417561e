/*
 * Turns SAT commands into integrator requests and returns the integrator's text as the answer.
 * Each command hands its method name and parameters to Comando, which fills the one shared
 * integrator and sends the request. The payment and fiscal messages go through Mensagem instead,
 * which brackets the integrator's own call with the SAT component's start and finish. While the
 * object lives, the integrator's session and log callbacks lead to the SAT component, and the
 * destructor puts the former ones back, so both the component and the integrator must outlive it.
 */
#include "sat/KitSATMFe_integrador.h"

#include <memory>

#include "platform/kit/KitStr.h"
#include "sat/KitIntegrador.h"
#include "sat/KitSAT.h"
#include "sat/pcnVFPe.h"

namespace pdv::sat {

namespace {

// Called from the constructor's initialiser list, so a missing integrator raises before the
// callbacks are touched.
TKitIntegrador& IntegradorDe(TKitSAT& sat) {
    if (!sat.Integrador()) throw EKitSATErro("Componente KitIntegrador não atribuido a KitSAT");
    return *sat.Integrador();
}

// The wrapper keeps the angle brackets of an XML payload from being read as elements of the
// request. The suffix lands inside the section, after the cleaned text.
std::string CData(const std::string& xml, const char* sufixo = "") {
    return "<![CDATA[" + LimparXml(xml) + sufixo + "]]>";
}

}  // namespace

TKitSATMFe_integrador_XML::TKitSATMFe_integrador_XML(TKitSAT& AOwner)
    : TKitSATClass(AOwner), FSATOwner(AOwner), FIntegrador(IntegradorDe(AOwner)) {
    // The former callbacks must be saved before the assignments below, or the destructor would
    // have nothing to restore.
    FSessaoAntes = FIntegrador.OnGetNumeroSessao;
    FLogAntes = FIntegrador.OnGravarLog;
    // The request carries the session the SAT component drew for the command,
    // and its log lines go to the SAT component's log.
    FIntegrador.OnGetNumeroSessao = [this](int& n) { n = FSATOwner.numeroSessao(); };
    // Setting tratado tells the integrator that the line has been dealt with.
    FIntegrador.OnGravarLog = [this](const std::string& linha, bool& tratado) {
        FSATOwner.DoLog(linha);
        tratado = true;
    };
}

// The callbacks installed by the constructor capture this object, so leaving them in place would
// make the integrator call into a destroyed one.
TKitSATMFe_integrador_XML::~TKitSATMFe_integrador_XML() {
    FIntegrador.OnGetNumeroSessao = FSessaoAntes;
    FIntegrador.OnGravarLog = FLogAntes;
}

// The integrator is reused from one command to the next, so Clear has to run before the component,
// method and parameters are set. Parameters are set in the order of the list, with the values just
// as the caller prepared them.
std::string TKitSATMFe_integrador_XML::Comando(const char* metodo, std::initializer_list<Parametro> parametros) {
    FIntegrador.Clear();
    FIntegrador.NomeComponente = "MF-e";
    FIntegrador.NomeMetodo = metodo;
    for (const Parametro& p : parametros) FIntegrador.SetParametro(p.nome, p.valor);
    return FIntegrador.Enviar(true);
}

std::string TKitSATMFe_integrador_XML::AssociarAssinatura(const std::string& CNPJvalue, const std::string& assinatura) {
    return Comando("AssociarAssinatura",
                   {{"codigoDeAtivacao", codigoDeAtivacao()}, {"cnpjValue", CNPJvalue}, {"assinaturaCNPJs", assinatura}});
}

std::string TKitSATMFe_integrador_XML::AtivarSAT(int subComando, const std::string& CNPJ, int cUF) {
    // The method name sent often differs from the C++ one, and the endings vary between MFe and
    // MFE. They go out as written, so keep each spelling.
    return Comando("AtivarMFe", {{"subComando", std::to_string(subComando)},
                                 {"codigoDeAtivacao", codigoDeAtivacao()},
                                 {"CNPJ", CNPJ},
                                 {"cUF", std::to_string(cUF)}});
}

std::string TKitSATMFe_integrador_XML::AtualizarSoftwareSAT() {
    return Comando("AtualizarSoftwareMFe", {{"codigoDeAtivacao", codigoDeAtivacao()}});
}

std::string TKitSATMFe_integrador_XML::BloquearSAT() {
    return Comando("BloquearMFe", {{"codigoDeAtivacao", codigoDeAtivacao()}});
}

std::string TKitSATMFe_integrador_XML::CancelarUltimaVenda(const std::string& chave, const std::string& dados) {
    // The key is reduced to its digits: "CFe" followed by 44 digits goes out as the 44 digits
    // alone. The library binding passes the key as it receives it.
    return Comando("CancelarUltimaVenda", {{"codigoDeAtivacao", codigoDeAtivacao()},
                                           {"chave", pdv::OnlyNumber(chave)},
                                           {"dadosCancelamento", CData(dados)}});
}

std::string TKitSATMFe_integrador_XML::ComunicarCertificadoICPBRASIL(const std::string& certificado) {
    return Comando("ComunicarCertificadoICPBRASIL",
                   {{"codigoDeAtivacao", codigoDeAtivacao()}, {"certificado", certificado}});
}

std::string TKitSATMFe_integrador_XML::ConfigurarInterfaceDeRede(const std::string& dados) {
    // The network configuration is the one payload that gets a suffix: three bars follow the
    // cleaned text, before the section closes.
    return Comando("ConfigurarInterfaceDeRedeMFE",
                   {{"codigoDeAtivacao", codigoDeAtivacao()}, {"dadosConfiguracao", CData(dados, "|||")}});
}

std::string TKitSATMFe_integrador_XML::ConsultarNumeroSessao(int cNumeroDeSessao) {
    // The parameter is the session being asked about; this command's own session number reaches
    // the integrator through the callback.
    return Comando("ConsultarNumeroSessao",
                   {{"codigoDeAtivacao", codigoDeAtivacao()}, {"cNumeroDeSessao", std::to_string(cNumeroDeSessao)}});
}

std::string TKitSATMFe_integrador_XML::ConsultarSAT() { return Comando("ConsultarMFe", {}); }

std::string TKitSATMFe_integrador_XML::ConsultarStatusOperacional() {
    return Comando("ConsultarStatusOperacionalMFE", {{"codigoDeAtivacao", codigoDeAtivacao()}});
}

std::string TKitSATMFe_integrador_XML::DesbloquearSAT() {
    return Comando("DesbloquearMFe", {{"codigoDeAtivacao", codigoDeAtivacao()}});
}

std::string TKitSATMFe_integrador_XML::EnviarDadosVenda(const std::string& dadosVenda) {
    // The document number sent with a sale is the session number as text. TesteFimAFim sends the
    // same kind of payload without it.
    return Comando("EnviarDadosVenda", {{"codigoDeAtivacao", codigoDeAtivacao()},
                                        {"dadosVenda", CData(dadosVenda)},
                                        {"nrDocumento", std::to_string(numeroSessao())}});
}

std::string TKitSATMFe_integrador_XML::ExtrairLogs() {
    return Comando("ExtrairLogs", {{"codigoDeAtivacao", codigoDeAtivacao()}});
}

std::string TKitSATMFe_integrador_XML::TesteFimAFim(const std::string& dadosVenda) {
    return Comando("TesteFimAFim", {{"codigoDeAtivacao", codigoDeAtivacao()}, {"dadosVenda", CData(dadosVenda)}});
}

std::string TKitSATMFe_integrador_XML::TrocarCodigoDeAtivacao(const std::string& codigo, int opcao,
                                                              const std::string& novoCodigo) {
    // An empty code falls back to the configured one. The new code fills both the value and its
    // confirmation, so the two cannot differ.
    return Comando("TrocarCodigoDeAtivacao", {{"codigoDeAtivacao", codigo.empty() ? codigoDeAtivacao() : codigo},
                                              {"opcao", std::to_string(opcao)},
                                              {"novoCodigo", novoCodigo},
                                              {"confNovoCodigo", novoCodigo}});
}

// Once IniciaComando has returned, FinalizaComando is called on success and on failure alike, so a
// command is not left open. The caller owns the returned object and must delete it; it is null
// when the integrator gives none. R must be a complete type here, for XML and for the deletion.
template <class R, class F>
R* TKitSATMFe_integrador_XML::Mensagem(const char* nome, F&& enviar) {
    FSATOwner.DoLog(nome);
    FSATOwner.IniciaComando();
    std::unique_ptr<R> r;
    try {
        r.reset(enviar());
    } catch (...) {
        // The command is closed with an empty answer before the same exception goes on to the
        // caller.
        FSATOwner.FinalizaComando("");
        throw;
    }
    // The unique_ptr still owns the answer here, so it is freed if this call throws.
    FSATOwner.FinalizaComando(r ? r->XML() : std::string());
    return r.release();
}

// The lambda holds p by reference, which is sound because Mensagem runs it before returning.
TRespostaPagamento* TKitSATMFe_integrador_XML::EnviarPagamento(TEnviarPagamento& p) {
    return Mensagem<TRespostaPagamento>("EnviarPagamento", [&] { return FIntegrador.EnviarPagamento(p); });
}
TRespostaStatusPagamento* TKitSATMFe_integrador_XML::EnviarStatusPagamento(TStatusPagamento& s) {
    return Mensagem<TRespostaStatusPagamento>("EnviarStatusPagamento", [&] { return FIntegrador.EnviarStatusPagamento(s); });
}
TRespostaVerificarStatusValidador* TKitSATMFe_integrador_XML::VerificarStatusValidador(TVerificarStatusValidador& v) {
    return Mensagem<TRespostaVerificarStatusValidador>("VerificarStatusValidador",
                                                       [&] { return FIntegrador.VerificarStatusValidador(v); });
}
TRetornoRespostaFiscal* TKitSATMFe_integrador_XML::RespostaFiscal(TRespostaFiscal& r) {
    return Mensagem<TRetornoRespostaFiscal>("RespostaFiscal", [&] { return FIntegrador.RespostaFiscal(r); });
}

}  // namespace pdv::sat
