#pragma once
// Binding to the SAT device library that the manufacturer supplies, with the
// sixteen functions of the "ER SAT" technical requirements, loaded at run time.
// Every answer is copied at once out of the library's own buffer.
//
// The C and the standard calling conventions of the 32-bit Windows libraries
// are one and the same on x86-64 Linux; both models are kept because the
// terminal's stored configuration names them.

#include <string>

#include "platform/dynlib/KitDynLib.h"
#include "sat/KitSATClass.h"

namespace pdv::sat {

class TKitSATDinamico : public TKitSATClass {
public:
    explicit TKitSATDinamico(TKitSATDono& AOwner) : TKitSATClass(AOwner) {}
    ~TKitSATDinamico() override { TKitSATDinamico::ReleaseDLL(); }

    void LoadDLLFunctions() override;
    void ReleaseDLL() override;
    // Loads one function into its address (nothing when already set).
    void ResolveDLLFunction(const char* nome, void** endereco);

    std::string AssociarAssinatura(const std::string& CNPJvalue, const std::string& assinaturaCNPJs) override;
    std::string AtivarSAT(int subComando, const std::string& CNPJ, int cUF) override;
    std::string AtualizarSoftwareSAT() override;
    std::string BloquearSAT() override;
    std::string CancelarUltimaVenda(const std::string& chave, const std::string& dadosCancelamento) override;
    std::string ComunicarCertificadoICPBRASIL(const std::string& certificado) override;
    std::string ConfigurarInterfaceDeRede(const std::string& dadosConfiguracao) override;
    std::string ConsultarNumeroSessao(int cNumeroDeSessao) override;
    std::string ConsultarSAT() override;
    std::string ConsultarStatusOperacional() override;
    std::string DesbloquearSAT() override;
    std::string EnviarDadosVenda(const std::string& dadosVenda) override;
    std::string ExtrairLogs() override;
    std::string TesteFimAFim(const std::string& dadosVenda) override;
    std::string TrocarCodigoDeAtivacao(const std::string& codigoDeAtivacaoOuEmergencia, int opcao,
                                       const std::string& novoCodigo) override;
    std::string ConsultarUltimaSessaoFiscal() override;

    // True when every one of the sixteen addresses is set (the last is optional).
    bool FuncaoCarregada(const char* nome) const;

private:
    struct Funcoes {
        void* AssociarAssinatura = nullptr;
        void* AtivarSAT = nullptr;
        void* AtualizarSoftwareSAT = nullptr;
        void* BloquearSAT = nullptr;
        void* CancelarUltimaVenda = nullptr;
        void* ComunicarCertificadoICPBRASIL = nullptr;
        void* ConfigurarInterfaceDeRede = nullptr;
        void* ConsultarNumeroSessao = nullptr;
        void* ConsultarSAT = nullptr;
        void* ConsultarStatusOperacional = nullptr;
        void* DesbloquearSAT = nullptr;
        void* EnviarDadosVenda = nullptr;
        void* ExtrairLogs = nullptr;
        void* TesteFimAFim = nullptr;
        void* TrocarCodigoDeAtivacao = nullptr;
        void* ConsultarUltimaSessaoFiscal = nullptr;
    };
    void** Endereco(const char* nome);
    void* Exigir(void* f) const;
    pdv::dynlib::TBibliotecaDinamica FBiblioteca;
    Funcoes F;
};

class TKitSATDinamico_cdecl : public TKitSATDinamico {
public:
    using TKitSATDinamico::TKitSATDinamico;
    std::string ModeloStr() const override { return "Emulador_SAT_Dinamico_cdecl"; }
};

}  // namespace pdv::sat
