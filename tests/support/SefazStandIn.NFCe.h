#pragma once
// The NFC-e of SP in production against the loopback tax-authority stand-in:
// a folder of the running test, the services table pointing at the stand-in
// and the NFC-e component set to use it with the test PKI. Header-only, so
// that only tests that link the NF-e component depend on it.
#include "nfe_componente/KitNFe.h"
#include "nfe_componente/KitNFeWebServices.h"
#include "support/SefazStandIn.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace pdv::test {

// The national layout's schemas (package PL_010 v1.30).
inline const std::string kSchemasNFe = std::string(PDV_SHARED_DIR) + "/schemas/nfe/PL_010_V1.30";

// An empty folder for the running test: <test binary dir>/<prefixo><test name>.
inline std::string PastaDoTeste(const std::string& prefixo)
{
    const std::string pasta = std::string(PDV_TEST_BINARY_DIR) + "/" + prefixo +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(pasta);
    std::filesystem::create_directories(pasta);
    return pasta;
}

// Writes <pasta>/servicos.ini: status, authorisation and protocol query of
// SP's NFC-e (production) at the stand-in, plus the QR code and public query
// addresses of SP, the event and voiding services. Returns its path.
inline std::string EscreverServicosNFCe(const SefazStandIn& sefaz, const std::string& pasta)
{
    const std::string ini = pasta + "/servicos.ini";
    std::ofstream(ini) << "[NFCe_SP_P]\nNfeStatusServico_4.00=" << sefaz.Url("/status") << "\n"
                       << "NfeAutorizacao_4.00=" << sefaz.Url("/autorizacao") << "\n"
                       << "NfeConsultaProtocolo_4.00=" << sefaz.Url("/consulta") << "\n"
                       << "RecepcaoEvento_1.00=" << sefaz.Url("/evento") << "\n"
                       << "NfeInutilizacao_4.00=" << sefaz.Url("/inutilizacao") << "\n"
                       << "URL-QRCode=https://www.nfce.fazenda.sp.gov.br/qrcode\n"
                       << "URL-ConsultaNFCe=https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica\n";
    return ini;
}

// NFC-e model, CSC id 1, the test client certificate and CA, SP in
// production, 1.5 s time-out, services table `ini`, files in `pasta`
// (Salvar off).
inline void ConfigurarNFCe(pdv::dfe::TKitNFe& nfe, const CertificadosTeste& certs, const std::string& ini,
                           const std::string& pasta)
{
    using namespace pdv::dfe;
    auto& c = nfe.Configuracoes();
    c.Geral().SetSSLCryptLib(cryOpenSSL);
    c.Geral().SetSSLHttpLib(httpOpenSSL);
    c.Geral().SetSSLXmlSignLib(xsLibXml2);
    c.Geral().SetModeloDF(pdv::nfe::moNFCe);
    c.Geral().SetIdCSC("1");
    c.Geral().SetCSC("0123456789ABCDEF0123456789ABCDEF");
    c.Geral().Salvar = false;
    c.Certificados().SetArquivoPFX(certs.clienteP12);
    c.Certificados().SetSenha(certs.senhaP12);
    c.WebServices().SetArquivoCA(certs.caPem);
    c.WebServices().SetTimeOut(1500);
    c.WebServices().Ambiente = taProducao;
    c.WebServices().SetUF("SP");
    c.Arquivos().SetIniServicos(ini);
    c.Arquivos().SetPathSchemas(kSchemasNFe);
    c.Arquivos().SetPathSalvar(pasta);
}

// The stand-in answers the status query "in operation" (107).
inline void ResponderEmOperacao(SefazStandIn& sefaz)
{
    sefaz.Responder("/status", SefazStandIn::Envelope("NFeStatusServico4", SefazStandIn::RetConsStatServ()));
}

// The stand-in authorises (100) every NFC-e sent to it.
inline void ResponderAutorizando(SefazStandIn& sefaz)
{
    sefaz.Responder("/autorizacao", [](const PedidoRecebido& p) {
        return SefazStandIn::Envelope("NFeAutorizacao4", SefazStandIn::RetEnviNFeSincrono(p.corpo));
    });
}

// What an authority keeps: the protocol of every NFC-e it authorised, by key.
struct AutorizacoesGuardadas {
    mutable std::mutex mutex;
    std::map<std::string, std::string> protocolos;  // key -> protNFe
    size_t Quantas() const
    {
        std::lock_guard<std::mutex> l(mutex);
        return protocolos.size();
    }
};

// The stand-in authorises (100) every NFC-e sent to it and remembers it; the
// protocol query answers 100 with that protocol, or 217 for a key it never
// authorised. Path faults (FalharEm) act after the authorisation is kept, as
// at an authority whose answer is lost on the way.
inline std::shared_ptr<AutorizacoesGuardadas> ResponderComMemoria(SefazStandIn& sefaz)
{
    auto guardadas = std::make_shared<AutorizacoesGuardadas>();
    sefaz.Responder("/autorizacao", [guardadas](const PedidoRecebido& p) {
        for (const auto& [chave, digest] : SefazStandIn::DocumentosDoPedido(p.corpo)) {
            std::lock_guard<std::mutex> l(guardadas->mutex);
            guardadas->protocolos[chave] = SefazStandIn::ProtNFe(chave, digest);
        }
        return SefazStandIn::Envelope("NFeAutorizacao4", SefazStandIn::RetEnviNFeSincrono(p.corpo));
    });
    sefaz.Responder("/consulta", [guardadas](const PedidoRecebido& p) {
        const std::string abre = "<chNFe>", fecha = "</chNFe>";
        const size_t i = p.corpo.find(abre), f = p.corpo.find(fecha);
        const std::string chave =
            i == std::string::npos || f == std::string::npos ? std::string() : p.corpo.substr(i + abre.size(), f - i - abre.size());
        std::lock_guard<std::mutex> l(guardadas->mutex);
        const auto it = guardadas->protocolos.find(chave);
        const std::string sit =
            it == guardadas->protocolos.end()
                ? SefazStandIn::RetConsSitNFe(chave, 217, "Rejeicao: NF-e nao consta na base de dados da SEFAZ")
                : SefazStandIn::RetConsSitNFe(chave, 100, "Autorizado o uso da NF-e", it->second);
        return SefazStandIn::Envelope("NFeConsultaProtocolo4", sit);
    });
    return guardadas;
}

// For TdmNFe::ajustes: the component built from the parameters row trusts
// the test CA, reads the services table `ini`, saves no files and, when
// `pasta` is given, keeps its paths there.
inline std::function<void(pdv::dfe::TKitNFe&)> AjustesStandIn(const CertificadosTeste& certs, const std::string& ini,
                                                               const std::string& pasta = {})
{
    return [ca = certs.caPem, ini, pasta](pdv::dfe::TKitNFe& k) {
        k.Configuracoes().WebServices().SetArquivoCA(ca);
        k.Configuracoes().Arquivos().SetIniServicos(ini);
        if (!pasta.empty()) k.Configuracoes().Arquivos().SetPathSalvar(pasta);
        k.Configuracoes().Geral().Salvar = false;
    };
}

}  // namespace pdv::test
