/*
 * Calls a SAT device library through function addresses looked up by name at run time.
 * LoadDLLFunctions walks kNomes, Endereco turns each name into its slot in F, and
 * ResolveDLLFunction fills that slot. A command then casts its address to the signature it
 * expects, passes the session number and, except in ConsultarSAT, a code, and copies the answer.
 * Loading has to come before the commands; ReleaseDLL empties the slots again, and from then on
 * commands raise EKitSATErro until the next load.
 */
#include "sat/KitSATDinamico_cdecl.h"

#include <sys/stat.h>

#include <cstring>

#include "platform/kit/KitStr.h"

namespace pdv::sat {

namespace {

using FnS = const char* (*)(int);
using FnSC = const char* (*)(int, const char*);
using FnSCT = const char* (*)(int, const char*, const char*);
using FnSCTT = const char* (*)(int, const char*, const char*, const char*);
using FnAtivar = const char* (*)(int, int, const char*, const char*, int);
using FnSCI = const char* (*)(int, const char*, int);
using FnTrocar = const char* (*)(int, const char*, int, const char*, const char*);

// The answer lives in the library's buffer until its next call: copy it now.
std::string Copia(const char* r) { return r ? std::string(r) : std::string(); }

// The order in which the functions are loaded; only the last is optional
// (older devices lack it).
constexpr const char* kNomes[] = {
    "AssociarAssinatura", "AtivarSAT", "AtualizarSoftwareSAT", "BloquearSAT", "CancelarUltimaVenda",
    "ComunicarCertificadoICPBRASIL", "ConfigurarInterfaceDeRede", "ConsultarNumeroSessao", "ConsultarSAT",
    "ConsultarStatusOperacional", "DesbloquearSAT", "EnviarDadosVenda", "ExtrairLogs", "TesteFimAFim",
    "TrocarCodigoDeAtivacao", "ConsultarUltimaSessaoFiscal"};

}  // namespace

// Pairs kNomes with t by position, so a function's name and its slot must sit at the same index in
// both; otherwise one function's address would be called as another. "AtivarSAT", for example, is
// index 1 in both and gives the address of F.AtivarSAT.
void** TKitSATDinamico::Endereco(const char* nome) {
    void** t[] = {&F.AssociarAssinatura, &F.AtivarSAT, &F.AtualizarSoftwareSAT, &F.BloquearSAT,
                  &F.CancelarUltimaVenda, &F.ComunicarCertificadoICPBRASIL, &F.ConfigurarInterfaceDeRede,
                  &F.ConsultarNumeroSessao, &F.ConsultarSAT, &F.ConsultarStatusOperacional, &F.DesbloquearSAT,
                  &F.EnviarDadosVenda, &F.ExtrairLogs, &F.TesteFimAFim, &F.TrocarCodigoDeAtivacao,
                  &F.ConsultarUltimaSessaoFiscal};
    // The bound is the length of both arrays: a new function needs an entry in kNomes, one in t
    // and a higher bound here.
    for (std::size_t i = 0; i < 16; ++i)
        if (std::strcmp(kNomes[i], nome) == 0) return t[i];
    // ResolveDLLFunction reads through the result without a null test, so names passed on to it
    // must come from kNomes.
    return nullptr;
}

// Answers for the one name given; an unknown name and an empty slot both give false.
bool TKitSATDinamico::FuncaoCarregada(const char* nome) const {
    // Endereco is not const because it hands out writable slots; here the slot is only read.
    auto* self = const_cast<TKitSATDinamico*>(this);
    void** e = self->Endereco(nome);
    return e != nullptr && *e != nullptr;
}

void TKitSATDinamico::ResolveDLLFunction(const char* nome, void** endereco) {
    // After a load that stopped halfway, a second LoadDLLFunctions therefore looks up only the
    // functions still missing.
    if (*endereco != nullptr) return;
    const std::string dll = NomeDLL();
    // Only a name for which TemPasta is true is looked for on disk, so that a missing file gets
    // its own message; any other goes straight to Carregar.
    if (pdv::dynlib::TBibliotecaDinamica::TemPasta(dll)) {
        struct stat st {};
        if (stat(dll.c_str(), &st) != 0) throw EKitSATErro("Arquivo não encontrado: " + dll);
    }
    const std::string erro = FBiblioteca.Carregar(dll);
    // rfind with position 0 is a "starts with" test. A message with this prefix reaches the caller
    // unchanged; other loading errors end in the general message below, without the loader's text.
    if (!erro.empty() && erro.rfind("Biblioteca recusada", 0) == 0) throw EKitSATErro(erro);
    *endereco = erro.empty() ? FBiblioteca.Simbolo(nome) : nullptr;
    if (*endereco == nullptr)
        throw EKitSATErro(std::string("Erro ao carregar a função: ") + nome + " na Biblioteca: " + dll);
}

// Stops at the first mandatory function that fails and lets the exception out, with the addresses
// found so far still in F.
void TKitSATDinamico::LoadDLLFunctions() {
    for (const char* nome : kNomes) {
        // This name is the last in kNomes, so the mandatory functions have all been resolved by
        // the time its failure is swallowed; its slot then stays null.
        if (std::strcmp(nome, "ConsultarUltimaSessaoFiscal") == 0) {
            try {
                ResolveDLLFunction(nome, Endereco(nome));
            } catch (const EKitSATErro&) {
                // Older libraries lack it; only that command fails.
            }
            continue;
        }
        ResolveDLLFunction(nome, Endereco(nome));
    }
}

void TKitSATDinamico::ReleaseDLL() {
    // The addresses point into the library, so they must not outlive it. Clearing F also makes the
    // next load look every function up again, since a filled slot is skipped.
    FBiblioteca.Descarregar();
    F = Funcoes();
}

// Returns the address it was given, so that the check and the cast fit in one expression and run
// before the activation code is read.
void* TKitSATDinamico::Exigir(void* f) const {
    // The component refuses commands before loading; this keeps a misuse of
    // the binding from calling through an empty address.
    if (f == nullptr) throw EKitSATErro("Biblioteca do SAT não carregada: " + NomeDLL());
    return f;
}

std::string TKitSATDinamico::AssociarAssinatura(const std::string& CNPJvalue, const std::string& assinaturaCNPJs) {
    // The slots are untyped, so nothing checks that this signature matches the library's function;
    // a wrong alias would compile and pass bad arguments.
    auto f = reinterpret_cast<FnSCTT>(Exigir(F.AssociarAssinatura));
    // The named copy keeps the pointer from c_str valid for the whole call.
    const std::string cod = codigoDeAtivacao();
    return Copia(f(numeroSessao(), cod.c_str(), CNPJvalue.c_str(), assinaturaCNPJs.c_str()));
}

std::string TKitSATDinamico::AtivarSAT(int subComando, const std::string& CNPJ, int cUF) {
    auto f = reinterpret_cast<FnAtivar>(Exigir(F.AtivarSAT));
    const std::string cod = codigoDeAtivacao();
    // Here the subcommand stands between the session number and the activation code, hence an
    // alias of its own.
    return Copia(f(numeroSessao(), subComando, cod.c_str(), CNPJ.c_str(), cUF));
}

std::string TKitSATDinamico::AtualizarSoftwareSAT() {
    auto f = reinterpret_cast<FnSC>(Exigir(F.AtualizarSoftwareSAT));
    const std::string cod = codigoDeAtivacao();
    return Copia(f(numeroSessao(), cod.c_str()));
}

std::string TKitSATDinamico::BloquearSAT() {
    auto f = reinterpret_cast<FnSC>(Exigir(F.BloquearSAT));
    const std::string cod = codigoDeAtivacao();
    return Copia(f(numeroSessao(), cod.c_str()));
}

std::string TKitSATDinamico::CancelarUltimaVenda(const std::string& chave, const std::string& dadosCancelamento) {
    auto f = reinterpret_cast<FnSCTT>(Exigir(F.CancelarUltimaVenda));
    const std::string cod = codigoDeAtivacao();
    // The key and the cancellation text have the same type, so swapping them would still compile.
    return Copia(f(numeroSessao(), cod.c_str(), chave.c_str(), dadosCancelamento.c_str()));
}

std::string TKitSATDinamico::ComunicarCertificadoICPBRASIL(const std::string& certificado) {
    auto f = reinterpret_cast<FnSCT>(Exigir(F.ComunicarCertificadoICPBRASIL));
    const std::string cod = codigoDeAtivacao();
    return Copia(f(numeroSessao(), cod.c_str(), certificado.c_str()));
}

std::string TKitSATDinamico::ConfigurarInterfaceDeRede(const std::string& dadosConfiguracao) {
    auto f = reinterpret_cast<FnSCT>(Exigir(F.ConfigurarInterfaceDeRede));
    const std::string cod = codigoDeAtivacao();
    return Copia(f(numeroSessao(), cod.c_str(), dadosConfiguracao.c_str()));
}

std::string TKitSATDinamico::ConsultarNumeroSessao(int cNumeroDeSessao) {
    auto f = reinterpret_cast<FnSCI>(Exigir(F.ConsultarNumeroSessao));
    const std::string cod = codigoDeAtivacao();
    // Two session numbers go out: first this command's own, last the one being asked about.
    return Copia(f(numeroSessao(), cod.c_str(), cNumeroDeSessao));
}

std::string TKitSATDinamico::ConsultarSAT() {
    auto f = reinterpret_cast<FnS>(Exigir(F.ConsultarSAT));
    return Copia(f(numeroSessao()));
}

std::string TKitSATDinamico::ConsultarStatusOperacional() {
    auto f = reinterpret_cast<FnSC>(Exigir(F.ConsultarStatusOperacional));
    const std::string cod = codigoDeAtivacao();
    return Copia(f(numeroSessao(), cod.c_str()));
}

std::string TKitSATDinamico::DesbloquearSAT() {
    auto f = reinterpret_cast<FnSC>(Exigir(F.DesbloquearSAT));
    const std::string cod = codigoDeAtivacao();
    return Copia(f(numeroSessao(), cod.c_str()));
}

std::string TKitSATDinamico::EnviarDadosVenda(const std::string& dadosVenda) {
    auto f = reinterpret_cast<FnSCT>(Exigir(F.EnviarDadosVenda));
    const std::string cod = codigoDeAtivacao();
    // The sale crosses as a C string, so the library sees the text only up to its first zero byte.
    return Copia(f(numeroSessao(), cod.c_str(), dadosVenda.c_str()));
}

std::string TKitSATDinamico::ExtrairLogs() {
    auto f = reinterpret_cast<FnSC>(Exigir(F.ExtrairLogs));
    const std::string cod = codigoDeAtivacao();
    return Copia(f(numeroSessao(), cod.c_str()));
}

std::string TKitSATDinamico::TesteFimAFim(const std::string& dadosVenda) {
    auto f = reinterpret_cast<FnSCT>(Exigir(F.TesteFimAFim));
    const std::string cod = codigoDeAtivacao();
    return Copia(f(numeroSessao(), cod.c_str(), dadosVenda.c_str()));
}

std::string TKitSATDinamico::TrocarCodigoDeAtivacao(const std::string& codigoDeAtivacaoOuEmergencia, int opcao,
                                                    const std::string& novoCodigo) {
    auto f = reinterpret_cast<FnTrocar>(Exigir(F.TrocarCodigoDeAtivacao));
    // An empty first argument means the configured activation code; a code given by the caller,
    // such as an emergency one, takes its place for this call only.
    const std::string atual = codigoDeAtivacaoOuEmergencia.empty() ? codigoDeAtivacao() : codigoDeAtivacaoOuEmergencia;
    // The device asks for the new code twice, as a confirmation.
    return Copia(f(numeroSessao(), atual.c_str(), opcao, novoCodigo.c_str(), novoCodigo.c_str()));
}

std::string TKitSATDinamico::ConsultarUltimaSessaoFiscal() {
    // Exigir is not used here because a loaded library may still lack this function, and the error
    // should name it.
    if (F.ConsultarUltimaSessaoFiscal == nullptr)
        throw EKitSATErro("Erro ao carregar a função: ConsultarUltimaSessaoFiscal na Biblioteca: " + NomeDLL());
    auto f = reinterpret_cast<FnSC>(F.ConsultarUltimaSessaoFiscal);
    const std::string cod = codigoDeAtivacao();
    return Copia(f(numeroSessao(), cod.c_str()));
}

}  // namespace pdv::sat
