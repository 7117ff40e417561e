// The document list runs the authority's rejection rules with the component's
// configuration and clock: a failure is a false result and a text, not an
// exception.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <string>

#include "nfe_componente/KitNFe.h"
#include "nfe_componente/KitNFeNotasFiscais.h"
#include "nfe/NFeTestes.h"

using namespace pdv;
using namespace pdv::dfe;
using namespace pdv::nfe;

namespace {

constexpr double kMinuto = 1.0 / (24 * 60);
constexpr const char* kIESP = "110042490114";  // a São Paulo registration with valid check digits
constexpr const char* kTitulo = "Erro(s) nas Regras de negócios da NF-e: 1234\r\n";

class RelogioFixo : public TDFeRelogio {
public:
    TDateTime agora = 0;
    TDateTime Agora() override { return agora; }
    void Esperar(int) override {}
};

// A component for São Paulo production, NFC-e, normal emission, whose clock
// stands one minute after the fixture's emission.
struct Componente {
    TKitNFe kit;
    RelogioFixo relogio;
    Componente() {
        auto& c = kit.Configuracoes();
        c.Geral().SetModeloDF(moNFCe);
        c.WebServices().SetUF("SP");
        c.WebServices().Ambiente = taProducao;
        c.Geral().FormaEmissao = teNormal;
        kit.SetRelogio(&relogio);
    }
    NotaFiscal& Nota() {
        NotaFiscal& n = kit.NotasFiscais().Add();
        nfe_testes::NFCeICMS00(n.NFe());
        n.NFe().Emit.IE = kIESP;
        n.NFe().Dest.indIEDest = inNaoContribuinte;  // a consumer, as at the checkout
        n.GerarXML();  // the writer fills the key and its check digit
        relogio.agora = n.NFe().Ide.dEmi + kMinuto;
        return n;
    }
};

// The machine's own UTC offset moved by `minutos`, as "+hh:mm"/"-hh:mm".
std::string FusoDaMaquinaMais(int minutos) {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    const int m = static_cast<int>(local.tm_gmtoff / 60) + minutos;
    char b[16];
    std::snprintf(b, sizeof b, "%c%02d:%02d", m < 0 ? '-' : '+', (m < 0 ? -m : m) / 60, (m < 0 ? -m : m) % 60);
    return b;
}

}  // namespace

TEST(NFeListaRegras, ValidDocumentPassesWithNoLine) {
    Componente c;
    NotaFiscal& n = c.Nota();
    EXPECT_TRUE(n.ValidarRegrasdeNegocios()) << n.ErroRegrasdeNegocios();
    EXPECT_EQ(n.ErroRegrasdeNegocios(), "");
    std::string erros = "antigo";
    EXPECT_TRUE(c.kit.NotasFiscais().ValidarRegrasdeNegocios(erros));
    EXPECT_EQ(erros, "");
}

// Each setting the check receives comes from the component's configuration or
// its clock; breaking one gives exactly its line under the heading.
TEST(NFeListaRegras, ConfigurationAndClockReachTheRules) {
    struct Caso {
        std::string linha;
        std::function<void(Componente&)> quebrar;
    };
    const Caso casos[] = {
        {"252-Rejeição: Ambiente informado diverge do Ambiente de recebimento (Tipo do ambiente da NF-e "
         "difere do ambiente do Web Service)",
         [](Componente& c) { c.kit.Configuracoes().WebServices().Ambiente = taHomologacao; }},
        {"226-Rejeição: Código da UF do Emitente diverge da UF autorizadora",
         [](Componente& c) { c.kit.Configuracoes().WebServices().SetUF("RJ"); }},
        {"713-Rejeição: Tipo de Emissão diferente de 6 ou 7 para contingência da SVC acessada",
         [](Componente& c) { c.kit.Configuracoes().Geral().FormaEmissao = teSVCAN; }},
        {"704-Rejeição: NFC-e com Data-Hora de emissão atrasada",
         [](Componente& c) { c.relogio.agora += 10 * kMinuto; }},
        // Four minutes before the emission passes on the machine's zone; an
        // hour behind it, the document is dated in the future.
        {"703-Rejeição: Data-Hora de Emissão posterior ao horário de recebimento",
         [](Componente& c) {
             c.relogio.agora -= 5 * kMinuto;
             auto& tz = c.kit.Configuracoes().WebServices().TimeZoneConf;
             tz.ModoDeteccao = tzManual;
             tz.TimeZoneStr = FusoDaMaquinaMais(-60);
         }},
    };
    for (const Caso& caso : casos) {
        Componente c;
        NotaFiscal& n = c.Nota();
        caso.quebrar(c);
        bool ok = true;
        EXPECT_NO_THROW(ok = n.ValidarRegrasdeNegocios()) << caso.linha;
        EXPECT_FALSE(ok) << caso.linha;
        EXPECT_EQ(n.ErroRegrasdeNegocios(), kTitulo + caso.linha + "\r\n");
    }

    // The same clock moment on the machine's own zone, given by hand, passes 703.
    Componente c;
    NotaFiscal& n = c.Nota();
    c.relogio.agora -= 4 * kMinuto;
    auto& tz = c.kit.Configuracoes().WebServices().TimeZoneConf;
    tz.ModoDeteccao = tzManual;
    tz.TimeZoneStr = FusoDaMaquinaMais(0);
    EXPECT_TRUE(n.ValidarRegrasdeNegocios()) << n.ErroRegrasdeNegocios();
}

// The list runs every entry; a text already gathered is not repeated, and the
// next run starts afresh.
TEST(NFeListaRegras, ListGathersEachFailingTextOnce) {
    Componente c;
    c.Nota();
    for (int i = 0; i < 2; ++i) {
        NotaFiscal& n = c.Nota();
        n.NFe().Ide.cNF = 12345678;
    }
    const std::string esperado = std::string(kTitulo) + "897-Rejeição: Código numérico em formato inválido \r\n";
    std::string erros;
    EXPECT_FALSE(c.kit.NotasFiscais().ValidarRegrasdeNegocios(erros));
    EXPECT_EQ(erros, esperado + "\r\n");
    EXPECT_EQ(c.kit.NotasFiscais()[0].ErroRegrasdeNegocios(), "");
    EXPECT_EQ(c.kit.NotasFiscais()[2].ErroRegrasdeNegocios(), esperado);

    c.kit.NotasFiscais()[1].NFe().Ide.cNF = 47110815;
    c.kit.NotasFiscais()[2].NFe().Ide.cNF = 47110815;
    EXPECT_TRUE(c.kit.NotasFiscais().ValidarRegrasdeNegocios(erros));
    EXPECT_EQ(erros, "");
    EXPECT_EQ(c.kit.NotasFiscais()[2].ErroRegrasdeNegocios(), "");
}
