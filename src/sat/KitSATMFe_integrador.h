#pragma once
// The MF-e as a SAT device: every SAT command becomes a request to the MF-e
// integrator program (component "MF-e"), and the integrator's result text
// is the SAT answer. The payment validator's four messages pass through the
// SAT component's command bracket, so they are logged and tracked alike.

#include <functional>
#include <string>

#include "sat/KitSATClass.h"

namespace pdv::sat {

class TKitSAT;
class TKitIntegrador;
class TEnviarPagamento;
class TRespostaPagamento;
class TStatusPagamento;
class TRespostaStatusPagamento;
class TVerificarStatusValidador;
class TRespostaVerificarStatusValidador;
class TRespostaFiscal;
class TRetornoRespostaFiscal;

class TKitSATMFe_integrador_XML : public TKitSATClass {
public:
    // Raises "Componente KitIntegrador não atribuido a KitSAT" without an integrator.
    explicit TKitSATMFe_integrador_XML(TKitSAT& AOwner);
    ~TKitSATMFe_integrador_XML() override;

    std::string ModeloStr() const override { return "MFe_Integrador_XML"; }
    void LoadDLLFunctions() override {}
    void ReleaseDLL() override {}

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

    TRespostaPagamento* EnviarPagamento(TEnviarPagamento& p);
    TRespostaStatusPagamento* EnviarStatusPagamento(TStatusPagamento& s);
    TRespostaVerificarStatusValidador* VerificarStatusValidador(TVerificarStatusValidador& v);
    TRetornoRespostaFiscal* RespostaFiscal(TRespostaFiscal& r);

private:
    struct Parametro {
        const char* nome;
        std::string valor;
    };
    std::string Comando(const char* metodo, std::initializer_list<Parametro> parametros);
    template <class R, class F>
    R* Mensagem(const char* nome, F&& enviar);

    TKitSAT& FSATOwner;
    TKitIntegrador& FIntegrador;
    std::function<void(int&)> FSessaoAntes;
    std::function<void(const std::string&, bool&)> FLogAntes;
};

}  // namespace pdv::sat
