#include "NfceStandIn.h"

#include "dfe/KitNFeWebServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace pdv::test {

const std::string kSchemasNFe = std::string(PDV_SHARED_DIR) + "/schemas/nfe/PL_010_V1.30";

std::string PastaDoTeste(const std::string& prefixo)
{
    // Needs a running test: in SetUpTestSuite current_test_info() is null, so call this from SetUp
    // or the test body.
    const std::string pasta = std::string(PDV_TEST_BINARY_DIR) + "/" + prefixo +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // A folder that does not exist is no error here. A second call with the same prefix in one
    // test wipes what the first call's user wrote.
    std::filesystem::remove_all(pasta);
    std::filesystem::create_directories(pasta);
    return pasta;
}

std::string EscreverServicosNFCe(const SefazStandIn& sefaz, const std::string& pasta)
{
    const std::string ini = pasta + "/servicos.ini";
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned. The section has to agree with the UF and Ambiente set in ConfigurarNFCe.
    std::ofstream(ini) << "[NFCe_SP_P]\nNfeStatusServico_4.00=" << sefaz.Url("/status") << "\n"
                       << "NfeAutorizacao_4.00=" << sefaz.Url("/autorizacao") << "\n"
                       << "NfeConsultaProtocolo_4.00=" << sefaz.Url("/consulta") << "\n"
                       << "URL-QRCode=https://www.nfce.fazenda.sp.gov.br/qrcode\n"
                       << "URL-ConsultaNFCe=https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica\n";
    return ini;
}

void ConfigurarNFCe(pdv::dfe::TKitNFe& nfe, const CertificadosTeste& certs, const std::string& ini,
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

void ResponderEmOperacao(SefazStandIn& sefaz)
{
    sefaz.Responder("/status", SefazStandIn::Envelope("NFeStatusServico4", SefazStandIn::RetConsStatServ()));
}

void ResponderAutorizando(SefazStandIn& sefaz)
{
    // The reply is built from the body of the request being answered, so one registration serves
    // different notes.
    sefaz.Responder("/autorizacao", [](const PedidoRecebido& p) {
        return SefazStandIn::Envelope("NFeAutorizacao4", SefazStandIn::RetEnviNFeSincrono(p.corpo));
    });
}

std::function<void(pdv::dfe::TKitNFe&)> AjustesStandIn(const CertificadosTeste& certs, const std::string& ini,
                                                        const std::string& pasta)
{
    // Captures copies, because the function may run after the caller's strings are gone.
    return [ca = certs.caPem, ini, pasta](pdv::dfe::TKitNFe& k) {
        k.Configuracoes().WebServices().SetArquivoCA(ca);
        k.Configuracoes().Arquivos().SetIniServicos(ini);
        if (!pasta.empty()) k.Configuracoes().Arquivos().SetPathSalvar(pasta);
        k.Configuracoes().Geral().Salvar = false;
    };
}

}  // namespace pdv::test
