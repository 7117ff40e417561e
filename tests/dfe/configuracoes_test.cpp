// Fiscal configuration: setters and their corrections, back-end presets,
// settings passed to the certificate facade, document folders, INI round trip.

#include <gtest/gtest.h>

#include <filesystem>

#include "dfe/CertificadosTeste.h"
#include "dfe/KitDFe.h"
#include "nfe_componente/KitNFeConfiguracoes.h"

using namespace pdv::dfe;
namespace fs = std::filesystem;

namespace {

// Owns a folder with a unique name for one test. The destructor removes it, so it goes away even
// when an ASSERT leaves the test early.
struct PastaTemp {
    fs::path dir;
    PastaTemp() {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/pdv-conf-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    ~PastaTemp() {
        // With an error code remove_all reports a failure instead of throwing, which a destructor
        // must not do.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// Catches std::exception, so errors of other types than the component's own also come back as
// text.
std::string Mensagem(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nada)";
}

}  // namespace

TEST(Configuracoes, SettersCorrigemValores) {
    TConfiguracoesNFe c;
    auto& ws = c.WebServices();
    // Lower case is raised, and text that is not a state code is never stored. None of these
    // values throws, and the numeric code follows the letters.
    for (const char* uf : {"sp", "XX", "", "S P"}) {
        ws.SetUF(uf);
        EXPECT_EQ(ws.UF(), "SP");
        EXPECT_EQ(ws.UFCodigo(), 35);
    }
    ws.SetUF("RJ");
    EXPECT_EQ(ws.UFCodigo(), 33);
    // An interval below 1000 is raised to 1000, and zero attempts become 5; neither is reported as
    // an error.
    ws.SetIntervaloTentativas(200);
    EXPECT_EQ(ws.IntervaloTentativas(), 1000u);
    ws.SetTentativas(0);
    EXPECT_EQ(ws.Tentativas(), 5);
    EXPECT_EQ(ws.AmbienteCodigo(), 2);
    ws.Ambiente = taProducao;
    EXPECT_EQ(ws.AmbienteCodigo(), 1);

    auto& arq = c.Arquivos();
    // Day folders sit inside month folders, so turning days on turns months on, and turning months
    // off turns days off.
    arq.SetSepararPorDia(true);
    EXPECT_TRUE(arq.SepararPorMes());
    arq.SetSepararPorMes(false);
    EXPECT_FALSE(arq.SepararPorDia());

    auto& g = c.Geral();
    const std::string padrao = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
    // A format with no % mark would give alerts without content, so the default takes its place. A
    // single mark, as in "%MSG%", is enough to be kept.
    for (const char* f : {"", "sem marcas"}) {
        g.SetFormatoAlerta(f);
        EXPECT_EQ(g.FormatoAlerta(), padrao);
    }
    g.SetFormatoAlerta("%MSG%");
    EXPECT_EQ(g.FormatoAlerta(), "%MSG%");
    EXPECT_EQ(g.FormaEmissaoCodigo(), 1);

    g.SetModeloDF(pdv::nfe::moNFCe);
    EXPECT_EQ(g.ModeloDFCodigo(), 65);
    // The identifier is kept as six digits: spaces are dropped and zeros added on the left, so " 7
    // " becomes "000007". Text that is not a number becomes all zeros.
    struct {
        const char* entrada;
        const char* guardado;
    } ids[] = {{"12", "000012"}, {"abc", "000000"}, {"000001", "000001"}, {" 7 ", "000007"}};
    for (const auto& i : ids) {
        g.SetIdCSC(i.entrada);
        EXPECT_EQ(g.IdCSC(), i.guardado) << i.entrada;
    }
    g.SetCSC("  A1B2C3  ");
    EXPECT_EQ(g.CSC(), "A1B2C3");
}

TEST(Configuracoes, PresetsDosBackEndsEFacade) {
    TDFeSSL ssl;
    TConfiguracoesNFe c(nullptr, &ssl);
    auto& g = c.Geral();
    g.SetSSLCryptLib(cryWinCrypt);
    g.SetSSLHttpLib(httpWinHttp);
    // SSLLib reflects the three separate choices. Two of them match no preset yet, so it reads
    // libCustom; setting the signing library below completes the libWinCrypt combination.
    EXPECT_EQ(g.SSLLib(), libCustom);
    g.SetSSLXmlSignLib(xsLibXml2);
    EXPECT_EQ(g.SSLLib(), libWinCrypt);

    // Going the other way, one preset sets all three choices, here and in the facade.
    g.SetSSLLib(libOpenSSL);
    EXPECT_EQ(g.SSLLib(), libOpenSSL);
    EXPECT_EQ(ssl.SSLCryptLib(), cryOpenSSL);
    EXPECT_EQ(ssl.SSLHttpLib(), httpOpenSSL);
    EXPECT_EQ(ssl.SSLXmlSignLib(), xsLibXml2);

    EXPECT_EQ(Mensagem([&] { g.SetSSLLib(libCapicom); }),
              "Suporte a libCapicom foi desativado por compilação {$DEFINE DFE_SEM_CAPICOM}");
    // A refused library must leave the configuration and the facade agreeing on the previous one.
    EXPECT_NE(Mensagem([&] { g.SetSSLXmlSignLib(xsMsXml); }), "(nada)");
    EXPECT_EQ(g.SSLXmlSignLib(), xsLibXml2);
    EXPECT_EQ(ssl.SSLXmlSignLib(), xsLibXml2);

    // Certificate, proxy and transport settings reach the facade.
    const auto& cert = pdvtest::Certificados::get();
    c.Certificados().SetArquivoPFX(cert.p12("loja").string());
    c.Certificados().SetSenha(cert.senha);
    // The facade can only answer this if both the path and the password reached it, since it has
    // to open the file.
    EXPECT_EQ(ssl.CertCNPJ(), "12345678000195");
    // The serial number is normalised on its way in, so both objects hold "AB12".
    c.Certificados().SetNumeroSerie(" ab 12 ");
    EXPECT_EQ(c.Certificados().NumeroSerie(), "AB12");
    EXPECT_EQ(ssl.NumeroSerie(), "AB12");
    c.WebServices().SetProxyHost("proxy.loja");
    c.WebServices().SetProxyPass("segredo");
    c.WebServices().SetTimeOut(3500);
    c.WebServices().SetTimeOutPorThread(true);
    c.WebServices().SetArquivoCA("/etc/icp-brasil.pem");
    EXPECT_EQ(ssl.ProxyHost, "proxy.loja");
    EXPECT_EQ(ssl.ProxyPass(), "segredo");
    EXPECT_EQ(ssl.TimeOut, 3500);
    EXPECT_TRUE(ssl.TimeOutPorThread);
    EXPECT_EQ(ssl.ArquivoCA, "/etc/icp-brasil.pem");

    // Assign goes through the setters, so the other facade follows.
    TDFeSSL ssl2;
    TConfiguracoesNFe copia(nullptr, &ssl2);
    // ssl2 starts with none of these settings, so whatever it shows below came through Assign.
    copia.Assign(c);
    EXPECT_EQ(copia.Geral().ModeloDFCodigo(), c.Geral().ModeloDFCodigo());
    EXPECT_EQ(ssl2.SSLCryptLib(), cryOpenSSL);
    EXPECT_EQ(ssl2.ProxyPass(), "segredo");
    EXPECT_EQ(ssl2.ArquivoPFX(), cert.p12("loja").string()) << "one source at a time: the last one set";
}

TEST(Configuracoes, PastasDosDocumentos) {
    PastaTemp t;
    TConfiguracoesNFe c;
    auto& a = c.Arquivos();
    a.SetPathSalvar(t.dir.string());
    // The stored path always gains its final slash, whereas folders from GetPath end without one
    // when something was appended.
    EXPECT_EQ(a.PathSalvar(), t.dir.string() + "/");
    a.SepararPorCNPJ = true;
    a.SepararPorModelo = true;
    a.SetSepararPorMes(true);
    const auto marco = pdv::EncodeDateTime(2025, 3, 14, 10, 0, 0);
    // The punctuation is stripped from the CNPJ before it names a folder. With months but no years
    // separated, the date part is a single folder, 202503.
    std::string p = a.GetPath("", "", "12.345.678/0001-95", "", marco, "NFCe");
    EXPECT_EQ(p, t.dir.string() + "/12345678000195/NFCe/202503");
    EXPECT_TRUE(fs::is_directory(p));

    // The order is built once; later flag changes wait until it is emptied.
    a.SepararPorCNPJ = false;
    EXPECT_EQ(a.GetPath("", "", "12345678000195", "", marco, "NFCe"), p);
    // Emptying the order makes the next GetPath build it again from the flags as they stand then.
    a.OrdenacaoPath.clear();
    a.SepararPorAno = true;
    a.SetSepararPorDia(true);
    // With years separated as well, the date splits into nested folders, 2025/03/14, instead of
    // 202503. An empty CNPJ adds no level.
    EXPECT_EQ(a.GetPath("", "", "", "", marco, "NFe"), t.dir.string() + "/NFe/2025/03/14");

    // NF-e folders: by model code, under PathNFe or PathSalvar.
    TConfiguracoesNFe n;
    n.Arquivos().SetPathSalvar(t.dir.string());
    n.Arquivos().SepararPorModelo = true;
    EXPECT_EQ(n.Arquivos().GetPathNFe(marco, "", "", 65), t.dir.string() + "/NFCe");
    // The base folder is not part of the stored order, so this change takes effect without
    // emptying it.
    n.Arquivos().PathNFe = (t.dir / "notas").string();
    EXPECT_EQ(n.Arquivos().GetPathNFe(marco, "", "", 65), (t.dir / "notas").string() + "/NFCe");
    n.Arquivos().OrdenacaoPath.clear();
    // Model 59 has no folder name here, so nothing is appended and the base comes back with its
    // slash.
    EXPECT_EQ(n.Arquivos().GetPathNFe(marco, "", "", 59), (t.dir / "notas").string() + "/");

    TConfiguracoesNFe e;
    e.Arquivos().SetPathSalvar(t.dir.string());
    e.Arquivos().AdicionarLiteral = true;
    e.Arquivos().SepararPorCNPJ = true;
    // The literal comes after the CNPJ. Events add one more level below theirs, named after the
    // kind of event.
    EXPECT_EQ(e.Arquivos().GetPathInu("12345678000195"), t.dir.string() + "/12345678000195/Inu");
    const std::string evento = e.Arquivos().GetPathEvento(teCancelamento, "12345678000195");
    EXPECT_EQ(evento, t.dir.string() + "/12345678000195/Evento/" + TpEventoToDescStr(teCancelamento));
    EXPECT_TRUE(fs::is_directory(evento));
}

TEST(Configuracoes, TabelaDeEnderecosDoArquivoOuDoPrograma) {
    TConfiguracoesNFe c;
    EXPECT_EQ(c.WebServices().ResourceName, "VEVeZOdIzazaruv");
    EXPECT_EQ(c.Arquivos().IniServicos(), PastaDoPrograma() + "VEVeZOdIzazaruv.ini");
    c.WebServices().LerParams();
    EXPECT_GT(c.WebServices().Params.size(), 100u) << "the table carried in the program";

    // A file beside the program takes the place of the built-in table.
    const std::string arquivo = PastaDoPrograma() + "VEVeZOdIzazaruv.ini";
    pdvtest::gravarArquivo(arquivo, "[NFCe_SP_H]\r\nStatusServico_4.00=https://exemplo/ws\r\n");
    TConfiguracoesNFe d;
    d.WebServices().LerParams();
    // Removed before the checks, so a failing ASSERT cannot leave it behind for other tests to
    // read.
    fs::remove(arquivo);
    // One section with one key gives two entries, the address being the second. The ASSERT
    // protects the index used below.
    ASSERT_EQ(d.WebServices().Params.size(), 2u);
    EXPECT_EQ(d.WebServices().Params[1], "StatusServico_4.00=https://exemplo/ws");

    EXPECT_EQ(Mensagem([&] { c.LerParams("/nao/existe.ini"); }),
              "Arquivo de Parâmetro não encontrado: /nao/existe.ini");
}

TEST(Configuracoes, IniIdaEVolta) {
    TConfiguracoesNFe c;
    // Secrets are written only when this key is set, and the object reading them back needs the
    // same one.
    c.ChaveCryptINI = "chave-do-ini";
    c.Geral().SetModeloDF(pdv::nfe::moNFCe);
    c.Geral().SetIdCSC("2");
    c.Geral().SetCSC("CSC-SECRETO");
    c.Geral().ForcarGerarTagRejeicao938 = pdv::nfe::fgtSempre;
    c.Geral().Salvar = false;
    c.WebServices().SetUF("MG");
    c.WebServices().Ambiente = taProducao;
    c.WebServices().SetTentativas(9);
    c.WebServices().SetProxyPass("proxy-secreto");
    c.Certificados().SetArquivoPFX("/certs/loja.pfx");
    c.Certificados().SetSenha("senha-secreta");
    c.Arquivos().PathNFe = "/docs/nfe";
    c.Arquivos().SetSepararPorDia(true);
    c.RespTec().IdCSRT = 3;
    c.RespTec().SetCSRT("CSRT-SECRETO");
    TConfIniFile ini;
    c.GravarIni(ini);
    // Taking the text gives exactly what a file would hold, and the reader below starts from that
    // text alone.
    const std::string texto = ini.Text();
    for (const char* segredo : {"CSC-SECRETO", "proxy-secreto", "senha-secreta", "CSRT-SECRETO"})
        EXPECT_EQ(texto.find(segredo), std::string::npos) << segredo;

    TConfIniFile lido;
    lido.SetText(texto);
    TConfiguracoesNFe d;
    d.ChaveCryptINI = "chave-do-ini";
    d.LerIni(lido);
    EXPECT_EQ(d.Geral().ModeloDFCodigo(), 65);
    EXPECT_EQ(d.Geral().IdCSC(), "000002");
    // The CSC does not come back, although its identifier does and the two passwords below are
    // restored. After LerIni it has to be set again.
    EXPECT_EQ(d.Geral().CSC(), "");
    EXPECT_EQ(d.Geral().ForcarGerarTagRejeicao938, pdv::nfe::fgtSempre);
    EXPECT_FALSE(d.Geral().Salvar);
    EXPECT_EQ(d.WebServices().UFCodigo(), 31);
    EXPECT_EQ(d.WebServices().Ambiente, taProducao);
    EXPECT_EQ(d.WebServices().Tentativas(), 9);
    EXPECT_EQ(d.WebServices().ProxyPass(), "proxy-secreto");
    EXPECT_EQ(d.Certificados().ArquivoPFX(), "/certs/loja.pfx");
    EXPECT_EQ(d.Certificados().Senha(), "senha-secreta");
    EXPECT_EQ(d.Arquivos().PathNFe, "/docs/nfe");
    // Only the day flag was set before saving, and it has to survive the reading of the month flag
    // too.
    EXPECT_TRUE(d.Arquivos().SepararPorDia());
    EXPECT_EQ(d.RespTec().IdCSRT, 3);

    // Without a key no secret is written at all.
    TConfiguracoesNFe semChave;
    semChave.Certificados().SetSenha("senha-secreta");
    TConfIniFile ini2;
    semChave.GravarIni(ini2);
    EXPECT_FALSE(ini2.ValueExists("DFe", "Senha"));

    TConfIniFile ruim;
    ruim.SetText("[NFe]\nAmbiente=2\n");
    // AmbienteCodigo may be 2, yet the INI refuses 2: the file uses a different numbering, and a
    // bad value stops the reading with an error instead of falling back to a default.
    EXPECT_EQ(Mensagem([&] { d.LerIni(ruim); }), "2não é valor válido para Ambiente");
}
