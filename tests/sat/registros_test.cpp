// The SAT component's records: the answer parser, the storage-folder rule,
// the configuration switches and the status texts.
#include <gtest/gtest.h>

#include "SatTestes.h"
#include "platform/dynlib/KitDynLib.h"

namespace {

using namespace pdv::sat;
using pdv::teste::sat::DonoTeste;

// The fields are separated by bars. A third field of four digits is the error code and the message
// follows it; otherwise the message takes the third place and the SEFAZ code and text each move
// one place earlier.
TEST(Resposta, CamposDoRetorno) {
    struct Caso {
        const char* texto;
        int sessao, retorno, erro;
        std::string msg;
        int sefaz;
        std::string msgSefaz;
        // A bar at the end still opens an empty field: "5|08000|SAT em operação||" counts 5 and
        // "|||" counts 4, while an empty text has none.
        std::size_t campos;
    } casos[] = {
        {"123456|06000|0000|Emitido com sucesso|0000|Autorizado|PAYLOAD", 123456, 6000, 0, "Emitido com sucesso", 0,
         "Autorizado", 7},
        // Third field not four digits: the message starts there.
        {"123456|06000|Emitido|1234|Outra|PAYLOAD", 123456, 6000, 0, "Emitido", 1234, "Outra", 6},
        // Three fields: index 2 + 2 is not below 3, so the whole text is the message.
        {"123|6000|texto", 123, 6000, 0, "123|6000|texto", 0, "", 3},
        {"5|08000|SAT em operação||", 5, 8000, 0, "SAT em operação", 0, "", 5},
        {"7|06001|1999|  Código inválido  |0| aviso |", 7, 6001, 1999, "Código inválido", 0, "aviso", 7},
        {"", 0, 0, 0, "", 0, "", 0},
        {"abc|xyz", 0, 0, 0, "abc|xyz", 0, "", 2},
        {"99999999999999|1", 0, 1, 0, "99999999999999|1", 0, "", 2},
        {"1|2|123|a|b|c", 1, 2, 0, "123", 0, "b", 6},
        {"|||", 0, 0, 0, "|||", 0, "", 4},
    };
    // In "1|2|123|a|b|c" the third field has three digits, so it is the message; "a" is no number
    // and gives SEFAZ code 0, and "b" is the SEFAZ text. The session 99999999999999 does not fit
    // an int and also gives 0.
    for (const auto& c : casos) {
        TKitSATResposta r;
        // Fills the record with another answer first, so that a field the second call failed to
        // reset would show, above all in the case of the empty text.
        r.SetRetornoStr("lixo|1|2|3|4|5");
        r.SetRetornoStr(c.texto);
        EXPECT_EQ(r.numeroSessao, c.sessao) << c.texto;
        EXPECT_EQ(r.codigoDeRetorno, c.retorno) << c.texto;
        EXPECT_EQ(r.codigoDeErro, c.erro) << c.texto;
        EXPECT_EQ(r.mensagemRetorno, c.msg) << c.texto;
        EXPECT_EQ(r.codigoSEFAZ, c.sefaz) << c.texto;
        EXPECT_EQ(r.mensagemSEFAZ, c.msgSefaz) << c.texto;
        EXPECT_EQ(r.RetornoLst.size(), c.campos) << c.texto;
        EXPECT_EQ(r.RetornoStr(), c.texto);
    }
}

TEST(ConfigArquivos, CalcPath) {
    DonoTeste dono;
    const std::string base = "/dados/sat";
    struct Caso {
        // The switches stand in the order in which their folders are nested: CNPJ, model, year,
        // month, day. A month without a year folder is written 202604, but below the year 2026 it
        // is only 04.
        bool cnpj, modelo, ano, mes, dia;
        const char* cnpjArg;
        const char* emitCnpj;
        std::string esperado;
    } casos[] = {
        {false, false, false, true, false, "", "", base + "/202604/"},
        {false, false, true, true, false, "", "", base + "/2026/04/"},
        {false, false, true, true, true, "", "", base + "/2026/04/05/"},
        {false, false, false, false, true, "", "", base + "/202604/05/"},  // the day turns the month on
        {true, false, false, false, false, "", "", base + "/"},            // no CNPJ anywhere: nothing appended
        {true, false, false, false, false, "", "11.111.111/1111-11", base + "/11111111111111/"},
        {true, true, true, false, false, "22.222.222/0001-22", "11111111111111", base + "/22222222000122/CFe/2026/"},
        {true, false, false, false, false, "../../etc", "", base + "/"},  // only digits of a CNPJ count
    };
    for (const auto& c : casos) {
        // A new object for each case, so that no switch carries over from the one before.
        TKitSATConfigArquivos a(dono);
        dono.cfg.emit_CNPJ = c.emitCnpj;
        a.SepararPorCNPJ = c.cnpj;
        a.SepararPorModelo = c.modelo;
        a.SepararPorAno = c.ano;
        // The month goes first because turning it off also turns the day off. In the fourth case
        // the month is false and the day true: set the other way round, the day would be lost and
        // "202604/05" would not appear.
        a.SetSepararPorMes(c.mes);
        a.SetSepararPorDia(c.dia);
        // The CNPJ passed as an argument wins over the one in the configuration, which is used
        // when the argument is empty. Punctuation is dropped: "22.222.222/0001-22" gives
        // 22222222000122.
        EXPECT_EQ(a.CalcPath(base, c.cnpjArg, pdv::EncodeDateTime(2026, 4, 5, 10, 0, 0)), c.esperado) << c.esperado;
    }
}

TEST(ConfigArquivos, PastasETrocasDeSeparacao) {
    DonoTeste dono;
    TKitSATConfigArquivos a(dono);
    // Outer spaces and trailing separators of both kinds are removed, so that joining a file name
    // later does not double them.
    a.SetPastaCFeVenda("  /dados/vendas\\\\ ");
    EXPECT_EQ(a.PastaCFeVenda(), "/dados/vendas");
    a.SetPastaEnvio("/dados/env//");
    EXPECT_EQ(a.PastaEnvio(), "/dados/env");
    // This folder was never set, so it falls back to one beside the executable.
    EXPECT_EQ(a.PastaCFeCancelamento(), pdv::dynlib::PastaDoExecutavel() + "Cancelamentos");
    // Without a folder of its own the sales folder is the default one.
    TKitSATConfigArquivos b(dono);
    EXPECT_EQ(b.CalcPath("", "", 0), pdv::dynlib::PastaDoExecutavel() + "Vendas/");
    // The day folder lies inside the month folder, so the two switches depend on each other:
    // turning the day on turns the month on, and turning the month off turns the day off.
    a.SetSepararPorDia(true);
    EXPECT_TRUE(a.SepararPorMes());
    a.SetSepararPorMes(false);
    EXPECT_FALSE(a.SepararPorDia());
    EXPECT_EQ(a.PrefixoArqCFe, "AD");
    EXPECT_EQ(a.PrefixoArqCFeCanc, "ADC");
}

// With separation by model the owner's prefix becomes a folder name. A prefix that climbs out,
// contains a separator or is empty is refused by exception instead of being changed to something
// usable.
TEST(ConfigArquivos, PrefixoQueSairiaDaPastaEhRecusado) {
    DonoTeste dono;
    TKitSATConfigArquivos a(dono);
    a.SepararPorModelo = true;
    for (const char* p : {"..", "../x", "a/b", ""}) {
        dono.prefixo = p;
        EXPECT_THROW(a.CalcPath("/dados", "", 0), EKitSATErro) << p;
    }
}

TEST(ConfigArquivos, AplicacaoPodeMudarAPasta) {
    struct Dono : DonoTeste {
        // Called after the component has added its own parts: "/x" becomes "/x/1", this makes it
        // "/x/1/app-1", and the closing separator is added last.
        void CalcPath(std::string& p, const std::string& cnpj, pdv::TDateTime) override { p += "/app-" + cnpj; }
    } dono;
    TKitSATConfigArquivos a(dono);
    a.SepararPorCNPJ = true;
    EXPECT_EQ(a.CalcPath("/x", "1", 0), "/x/1/app-1/");
}

// EhUTF8 is another view of the code page, not a setting of its own. Turning it on selects 65001;
// turning it off goes back to 0 only from 65001, so a page such as 1252 is left alone.
TEST(Config, PaginaDeCodigoEPadroes) {
    TKitSATConfig c;
    EXPECT_EQ(c.PaginaDeCodigo(), 0);
    EXPECT_FALSE(c.EhUTF8());
    c.SetEhUTF8(true);
    EXPECT_EQ(c.PaginaDeCodigo(), 65001);
    c.SetEhUTF8(false);
    EXPECT_EQ(c.PaginaDeCodigo(), 0);
    c.SetPaginaDeCodigo(1252);
    c.SetEhUTF8(false);
    EXPECT_EQ(c.PaginaDeCodigo(), 1252);
    pdv::dfe::TSSLXmlSignLib recebida = pdv::dfe::xsNone;
    c.AoMudarXmlSignLib = [&](pdv::dfe::TSSLXmlSignLib v) { recebida = v; };
    c.SetXmlSignLib(pdv::dfe::xsLibXml2);
    EXPECT_EQ(recebida, pdv::dfe::xsLibXml2);
    c.ide_numeroCaixa = 9;
    c.infCFe_versaoDadosEnt = 0.08;
    // Clear puts the document defaults back, so the 9 and the 0.08 set above return to 0 and 0.07.
    c.Clear();
    EXPECT_EQ(c.PaginaDeCodigo(), 1252);  // kept by Clear
    EXPECT_EQ(c.ide_numeroCaixa, 0);
    EXPECT_DOUBLE_EQ(c.infCFe_versaoDadosEnt, 0.07);
    EXPECT_EQ(c.ide_tpAmb, pdv::dfe::taHomologacao);
    EXPECT_EQ(c.emit_cRegTribISSQN, pdv::dfe::RTISSMicroempresaMunicipal);
}

TEST(Config, RespostaNaPaginaDeCodigo) {
    struct Caso {
        std::uint16_t pagina;
        std::string bytes, texto;
    } casos[] = {
        {0, "opera\xE7\xE3o \x80", "operação €"},        // Windows-1252
        {1252, "\x93ok\x94", "\u201Cok\u201D"},
        {65001, "operação", "operação"},
        {65001, "opera\xE7\xE3o", "operação"},            // not UTF-8 after all
        {28591, "\xE7\x80", "ç\u0080"},
    };
    // The byte 80 tells the pages apart: it is the euro sign in Windows-1252 and the control
    // character U+0080 in 28591. Bytes that are not valid UTF-8 are read as single-byte text even
    // when page 65001 is configured, so the accents survive.
    for (const auto& c : casos) {
        TKitSATConfig cfg;
        cfg.SetPaginaDeCodigo(c.pagina);
        EXPECT_EQ(cfg.DecodificarResposta(c.bytes), c.texto) << c.pagina;
    }
}

TEST(Status, TextosDosEstados) {
    bool ok = true;
    EXPECT_EQ(TKitSATStatus::StrToStatusLan(ok, "conectado"), lanCONECTADO);
    // An unknown network text counts as not connected and leaves ok true, whereas an unknown
    // battery text gives batALTO and sets ok to false. Callers therefore cannot treat the flag
    // alike for both.
    EXPECT_EQ(TKitSATStatus::StrToStatusLan(ok, "qualquer"), lanNAO_CONECTADO);
    EXPECT_TRUE(ok);
    EXPECT_EQ(TKitSATStatus::StatusLanToStr(lanNAO_CONECTADO), "NAO_CONECTADO");
    EXPECT_EQ(TKitSATStatus::StrToNivelBateria(ok, "MEDIO"), batMEDIO);
    EXPECT_TRUE(ok);
    EXPECT_EQ(TKitSATStatus::StrToNivelBateria(ok, "cheia"), batALTO);
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_EQ(TKitSATStatus::StrToEstadoOperacao(ok, "bloqueio_autonomo"), opBLOQUEIO_AUTONOMO);
    EXPECT_EQ(TKitSATStatus::EstadoOperacaoToStr(opBLOQUEIO_DESATIVACAO), "BLOQUEIO_DESATIVACAO");
    EXPECT_EQ(TKitSATStatus::EstadoOperacaoToStr(opDESCONHECIDO), "");
    // Exactly 14 digits, or 8 for a date at midnight, are accepted once outer spaces are removed.
    EXPECT_EQ(DataHoraSAT("20261216235959"), pdv::EncodeDateTime(2026, 12, 16, 23, 59, 59));
    EXPECT_EQ(DataHoraSAT("20310228"), pdv::EncodeDateTime(2031, 2, 28));
    EXPECT_EQ(DataHoraSAT(" 20280229 "), pdv::EncodeDateTime(2028, 2, 29));
    // Refused input gives 0 and no exception: lengths of 7, 9 or 13, a letter among the digits,
    // month 13, and days the calendar lacks, such as 29 February 2027, where 2028 is a leap year
    // and passes above.
    for (const char* ruim : {"", "2026121623595", "20261316000000", "20260230000000", "2026121624000a", "2026121",
                             "202612160", "20270229", "20261300", "2026121a"})
        EXPECT_EQ(DataHoraSAT(ruim), 0) << ruim;
}

TEST(Status, RespostaCurtaNaoTemListaFinal) {
    // 27 fields: LISTA_FINAL absent, the dates one place earlier.
    std::vector<std::string> c(27);
    c[5] = "123";
    c[21] = "INICIAL";
    c[22] = "20261216093000";
    // The operating state is read from the last field, index 26 here and 27 in a full answer; 2
    // stands for blocked by the taxpayer.
    c[26] = "2";
    TKitSATStatus st;
    st.LerCampos(c, nullptr);
    EXPECT_EQ(st.LISTA_INICIAL, "INICIAL");
    EXPECT_EQ(st.LISTA_FINAL, "");
    EXPECT_EQ(st.DH_CFe, pdv::EncodeDateTime(2026, 12, 16, 9, 30, 0));
    EXPECT_EQ(st.ESTADO_OPERACAO, opBLOQUEIO_CONTRIBUINTE);
    TKitSATStatus vazio;
    // An answer with no fields is accepted and leaves the state at opDESBLOQUEADO.
    vazio.LerCampos({}, nullptr);
    EXPECT_EQ(vazio.ESTADO_OPERACAO, opDESBLOQUEADO);
}

TEST(Status, DatasDoCertificadoComOitoDigitos) {
    // A device answer of 28 fields whose certificate dates carry no time.
    std::vector<std::string> c(28);
    c[22] = "35261211111111111111599000040190000421234561";
    c[23] = "20261216093000";
    c[24] = "20261215120000";
    c[25] = "20250110";
    c[26] = "20300110";
    // With all 28 fields present, the last communication is read from index 24 and the certificate
    // dates from 25 and 26.
    c[27] = "0";
    TKitSATStatus st;
    st.LerCampos(c, nullptr);
    EXPECT_EQ(st.CERT_EMISSAO, pdv::EncodeDateTime(2025, 1, 10));
    EXPECT_EQ(st.CERT_VENCIMENTO, pdv::EncodeDateTime(2030, 1, 10));
    EXPECT_EQ(st.DH_ULTIMA, pdv::EncodeDateTime(2026, 12, 15, 12, 0, 0));
}

}  // namespace
