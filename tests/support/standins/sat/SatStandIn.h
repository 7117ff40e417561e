#pragma once
// A SAT device in test mode, for the tests of the SAT path: it answers the
// sixteen commands of the "ER SAT" technical requirements with '|'-separated
// texts, checks the sale data against the test schema of the application
// form before authorising it, and builds the authorised CF-e (numbers, key
// with its check digit, device values, totals, signature blocks).
//
// Scripted through the environment, read at every call:
//   PDV_SAT_STANDIN_CODIGO  activation code the device expects (default "123456789")
//   PDV_SAT_STANDIN_FALHA   "ocupado", "sessao" (answers another session),
//                           "vazio" (empty answer), "payload" (payload not Base64),
//                           "naocfe" (payload that is no CF-e), "idcurto" (Id of 20 digits),
//                           "inoperante" (ConsultarSAT answers a blocked device)
//   PDV_SAT_STANDIN_ESTADO  ESTADO_OPERACAO of the status answer (default "0")
//
// The core is plain C++ so that other stand-ins (the MF-e integrator) can
// answer with the same device.

#include <string>

namespace pdv::teste::sat {

class Dispositivo {
public:
    std::string AtivarSAT(int sessao, int subComando, const std::string& codigo, const std::string& cnpj, int cUF);
    std::string ComunicarCertificadoICPBRASIL(int sessao, const std::string& codigo, const std::string& certificado);
    std::string EnviarDadosVenda(int sessao, const std::string& codigo, const std::string& dados);
    std::string CancelarUltimaVenda(int sessao, const std::string& codigo, const std::string& chave, const std::string& dados);
    std::string ConsultarSAT(int sessao);
    std::string TesteFimAFim(int sessao, const std::string& codigo, const std::string& dados);
    std::string ConsultarStatusOperacional(int sessao, const std::string& codigo);
    std::string ConsultarNumeroSessao(int sessao, const std::string& codigo, int consultada);
    std::string ConfigurarInterfaceDeRede(int sessao, const std::string& codigo, const std::string& dados);
    std::string AssociarAssinatura(int sessao, const std::string& codigo, const std::string& cnpj, const std::string& assinatura);
    std::string Simples(const char* comando, int sessao, const std::string& codigo);
    std::string TrocarCodigoDeAtivacao(int sessao, const std::string& codigo, int opcao, const std::string& novo,
                                       const std::string& confirmacao);
    std::string ConsultarUltimaSessaoFiscal(int sessao, const std::string& codigo);

    // Every call as "Comando|arg|arg..." (the last one), for the tests.
    std::string UltimaChamada;

private:
    bool CodigoOk(const std::string& codigo);
    std::string Falha() const;
    int SessaoResposta(int sessao) const;
    std::string codigoAtual_;
    int numero_ = 0;
    std::string ultimaChave_;
    std::string ultimoCFe_;
    double ultimoTotal_ = 0;
    std::string ultimoCnpjEmit_;
    std::string ultimoDest_;
    int ultimaSessaoFiscal_ = 0;
    std::string ultimaRespostaFiscal_;
};

Dispositivo& DispositivoGlobal();

// A key of 43 digits gets its check digit (module 11, weights 2 to 9).
int DigitoChave(const std::string& chave43);
// Checks XML text against a schema file; "" when valid, else the first error.
std::string ValidarContraSchema(const std::string& xml, const std::string& xsd);

}  // namespace pdv::teste::sat
