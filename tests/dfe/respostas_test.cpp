// Readers of the authority's batch, receipt and registry answers.
#include <gtest/gtest.h>

#include "nfe/KitDFeComum.RetConsCad.h"
#include "nfe/KitDFeComum.RetEnvio.h"
#include "nfe/KitNFe.RetConsSit.h"
#include "nfe/pcnRetConsReciDFe.h"

using namespace pdv;
using namespace pdv::nfe;

namespace {

// Builds one registry record with fixed fields around the two documents. With ender false the
// whole address group is left out, not sent empty, which lets a test see what the address fields
// hold when the group is absent.
std::string InfCad(const std::string& cnpj, const std::string& cpf, bool ender) {
    return "<infCad><IE>110042490114</IE><CNPJ>" + cnpj + "</CNPJ><CPF>" + cpf +
           "</CPF><UF>SP</UF><cSit>1</cSit><indCredNFe>1</indCredNFe><indCredCTe>4</indCredCTe>"
           "<xNome>LOJA</xNome><CNAE>4711302</CNAE><dIniAtiv>2001-05-02</dIniAtiv>" +
           (ender ? "<ender><xLgr>RUA A</xLgr><nro>10</nro><cMun>3550308</cMun><xMun>SAO PAULO"
                    "</xMun><CEP>01001000</CEP></ender>"
                  : "") +
           "</infCad>";
}

// Wraps the records in cads, pasted in as they are after cUF, so the caller sets their number by
// joining InfCad results. The outer CNPJ and CPF are separate from those inside each record.
std::string RetConsCad(const std::string& cnpj, const std::string& cpf, const std::string& cads) {
    return "<retConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\"><infCons>"
           "<verAplic>SP-CAD</verAplic><cStat>111</cStat><xMotivo>ok</xMotivo><UF>SP</UF>"
           "<CNPJ>" + cnpj + "</CNPJ><CPF>" + cpf + "</CPF><dhCons>2025-03-10T14:32:00-03:00</dhCons>"
           "<cUF>35</cUF>" + cads + "</infCons></retConsCad>";
}

// Shared by the receipt and status tests, which edit copies of it by searching for
// "<cStat>100</cStat>" and "-03:00". Keep each of these texts exactly once: if one is missing,
// find gives npos and replace throws out_of_range.
const std::string kProt =
    "<protNFe versao=\"4.00\"><infProt Id=\"ID1\"><tpAmb>2</tpAmb><verAplic>X</verAplic>"
    "<chNFe>3525</chNFe><dhRecbto>2025-03-10T14:30:06-03:00</dhRecbto><nProt>135</nProt>"
    "<digVal>abc=</digVal><cStat>100</cStat><xMotivo>Autorizado</xMotivo></infProt></protNFe>";

}  // namespace

TEST(Respostas, RegistryAnswerPadsDocumentsAndReadsRecords) {
    struct Caso { std::string cnpj, cpf, cnpjLido, cpfLido; };
    // Short documents are filled with zeros on the left to 14 digits for CNPJ and 11 for CPF:
    // "123" gains eleven zeros, "1234567890" gains one. An empty document stays empty and does not
    // become a row of zeros.
    const Caso casos[] = {
        {"123", "123456789", "00000000000123", "00123456789"},
        {"", "", "", ""},
        {"12345678000195", "12345678909", "12345678000195", "12345678909"},
        {"1234567800019", "1234567890", "01234567800019", "01234567890"},
    };
    for (const auto& c : casos) {
        TRetConsCad r;
        // The same pair goes into the answer and into its record, so the padding is checked at
        // both levels.
        r.XmlRetorno = RetConsCad(c.cnpj, c.cpf, InfCad(c.cnpj, c.cpf, true));
        ASSERT_TRUE(r.LerXML());
        EXPECT_EQ(r.CNPJ, c.cnpjLido);
        EXPECT_EQ(r.CPF, c.cpfLido);
        // ASSERT leaves the test here on a wrong count, before InfCad[0] is indexed.
        ASSERT_EQ(r.InfCad.Count(), 1);
        EXPECT_EQ(r.InfCad[0].CNPJ, c.cnpjLido);
        EXPECT_EQ(r.InfCad[0].CPF, c.cpfLido);
    }
    TRetConsCad r;
    // The record without an address sits between two that have one. An address carried over from
    // the first record would show up in InfCad[1].xLgr, and one assigned to the wrong record would
    // upset InfCad[2].cMun.
    r.XmlRetorno = RetConsCad("1", "", InfCad("1", "", true) + InfCad("2", "", false) +
                                           InfCad("3", "", true));
    ASSERT_TRUE(r.LerXML());
    ASSERT_EQ(r.InfCad.Count(), 3);
    EXPECT_EQ(r.InfCad[1].CNPJ, "00000000000002");
    EXPECT_EQ(r.InfCad[1].xLgr, "");
    EXPECT_EQ(r.InfCad[2].cMun, 3550308);
    // The postal code is compared as text because its leading zero must survive; cMun is compared
    // as a number.
    EXPECT_EQ(r.InfCad[0].CEP, "01001000");
    EXPECT_EQ(r.cStat, 111);
    EXPECT_EQ(FormatIsoDate(r.InfCad[0].dIniAtiv), "2001-05-02");
    // The reader that has just succeeded is used again, so the earlier success must not hide an
    // empty or unclosed text.
    r.XmlRetorno = "";
    EXPECT_FALSE(r.LerXML());
    r.XmlRetorno = "<nao fechado";
    EXPECT_FALSE(r.LerXML());
}

TEST(Respostas, ReceiptQueryReadsProtocolsOnlyWhenProcessed) {
    // Both protocols are in the text whatever the status, so any difference in ProtDFe.Count()
    // comes from cStat alone.
    auto texto = [&](int cStat) {
        return "<retConsReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
               "<tpAmb>2</tpAmb><verAplic>X</verAplic><nRec>351000000000001</nRec><cStat>" +
               std::to_string(cStat) + "</cStat><xMotivo>m</xMotivo><cUF>35</cUF>" + kProt +
               kProt + "</retConsReciNFe>";
    };
    TRetConsReciDFe em("NFe");
    em.Leitor.Arquivo = texto(105);
    ASSERT_TRUE(em.LerXML());
    EXPECT_EQ(em.cStat, 105);
    // With 105 the read succeeds but the two protocols present are not taken; with 104 below both
    // are.
    EXPECT_EQ(em.ProtDFe.Count(), 0);

    TRetConsReciDFe pr("NFe");
    pr.Leitor.Arquivo = texto(104);
    ASSERT_TRUE(pr.LerXML());
    ASSERT_EQ(pr.ProtDFe.Count(), 2);
    EXPECT_EQ(pr.ProtDFe[0].chDFe, "3525");
    EXPECT_EQ(pr.ProtDFe[0].digVal, "abc=");
    EXPECT_EQ(pr.ProtDFe[1].cStat, 100);
    EXPECT_EQ(pr.ProtDFe[0].tpAmb, pdv::dfe::taHomologacao);
    // rfind with position 0 can match only at the start, so this asks whether the kept XML begins
    // with the protocol element itself.
    EXPECT_EQ(pr.ProtDFe[0].XMLprotDFe.rfind("<protNFe", 0), 0u);
    EXPECT_NE(pr.ProtDFe[0].XMLprotDFe.find("<nProt>135</nProt>"), std::string::npos);
    // The list is not cleared between reads: 2 protocols plus the same 2 again give 4. Code that
    // reuses a reader must allow for the older entries.
    ASSERT_TRUE(pr.LerXML());  // every read appends
    EXPECT_EQ(pr.ProtDFe.Count(), 4);

    // The text is well formed and has a cStat, but its root is the batch answer's, which the
    // receipt reader must refuse.
    TRetConsReciDFe outro("NFe");
    outro.Leitor.Arquivo = "<retEnviNFe><cStat>103</cStat></retEnviNFe>";
    EXPECT_FALSE(outro.LerXML());
}

TEST(Respostas, BatchAnswerEnvironmentAndReceipt) {
    struct Caso { std::string tpAmb; bool ok; };
    // An environment other than the accepted one, here 3, or none at all makes the whole answer
    // unreadable, though the rest is the same in each case.
    for (const Caso& c : {Caso{"<tpAmb>2</tpAmb>", true}, Caso{"<tpAmb>3</tpAmb>", false},
                          Caso{"", false}}) {
        TretEnvDFe r;
        // A value set beforehand shows that a good read replaces it with 351.
        r.infRec.nRec = "anterior";
        r.XmlRetorno = "<retEnviNFe versao=\"4.00\">" + c.tpAmb +
                       "<cStat>103</cStat><xMotivo>Lote recebido</xMotivo><cUF>35</cUF>"
                       "<infRec><nRec>351</nRec><tMed>2</tMed></infRec></retEnviNFe>";
        EXPECT_EQ(r.LerXml(), c.ok) << c.tpAmb;
        if (c.ok) {
            EXPECT_EQ(r.cStat, 103);
            EXPECT_EQ(r.infRec.nRec, "351");
            EXPECT_EQ(r.infRec.tMed, 2);
            EXPECT_EQ(r.versao, "4.00");
        }
    }
    // Without an infRec group the earlier receipt number stays, so it cannot be taken as proof of
    // a new receipt. The read returns true for status 225 too: the result tells that the answer
    // was readable, not which status it carries.
    TretEnvDFe sem;
    sem.infRec.nRec = "fica";
    sem.XmlRetorno = "<retEnviNFe><tpAmb>1</tpAmb><cStat>225</cStat></retEnviNFe>";
    EXPECT_TRUE(sem.LerXml());
    EXPECT_EQ(sem.infRec.nRec, "fica");
    EXPECT_EQ(sem.tpAmb, pdv::dfe::taProducao);
}

// A status that is not a plain number of its size is an unreadable answer:
// neither the batch answer, the receipt query nor the protocol inside it may
// come out as 100 (authorised) or any other status.
TEST(Respostas, MalformedStatusIsAnUnreadableAnswer) {
    // valor counts only when lido is true; the checks skip it for unreadable answers.
    struct Caso { std::string cStat; bool lido; int valor; };
    // Several rows would turn into 100 under a careless conversion: "1a0b0" by dropping letters,
    // 4294967396 by cutting to 32 bits, 18446744073709551716 by wrapping at 64 bits. 2147483647 is
    // the largest int and the next number must fail. Leading zeros do not count towards the size,
    // and an empty element reads as 0.
    const Caso casos[] = {
        {"100", true, 100},
        {" 100 ", true, 100},          // blanks around the element text are layout whitespace
        {"0100", true, 100},
        {"2147483647", true, 2147483647},
        {"", true, 0},
        {"1a0b0", false, 0},
        {"-100", false, 0},
        {"+100", false, 0},
        {"10 0", false, 0},
        {"100.0", false, 0},
        {"4294967396", false, 0},      // 2^32 + 100
        {"2147483648", false, 0},
        {"9223372036854775908", false, 0},   // 19 digits past the signed 64-bit range
        {"18446744073709551716", false, 0},  // 2^64 + 100
        {"00000000000000000000100", true, 100},
        {"\xd9\xa1\xd9\xa0\xd9\xa0", false, 0},  // Arabic-Indic digits
    };
    // Each text goes through four reads, with a fresh reader every time so that no earlier status
    // can remain. The text is also printed on failure to identify the row.
    for (const Caso& c : casos) {
        TretEnvDFe envio;
        envio.XmlRetorno = "<retEnviNFe versao=\"4.00\"><tpAmb>2</tpAmb><cStat>" + c.cStat +
                           "</cStat><xMotivo>m</xMotivo></retEnviNFe>";
        EXPECT_EQ(envio.LerXml(), c.lido) << c.cStat;
        if (c.lido) { EXPECT_EQ(envio.cStat, c.valor) << c.cStat; }

        TRetConsReciDFe recibo("NFe");
        recibo.Leitor.Arquivo = "<retConsReciNFe versao=\"4.00\"><tpAmb>2</tpAmb><cStat>" + c.cStat +
                                "</cStat><xMotivo>m</xMotivo></retConsReciNFe>";
        EXPECT_EQ(recibo.LerXML(), c.lido) << c.cStat;
        if (c.lido) { EXPECT_EQ(recibo.cStat, c.valor) << c.cStat; }

        // The protocol's own status inside a processed batch.
        std::string prot = kProt;
        // 18 is the length of "<cStat>100</cStat>" (7 + 3 + 8). The edit is made on a copy, so
        // kProt stays whole for the next row.
        prot.replace(prot.find("<cStat>100</cStat>"), 18, "<cStat>" + c.cStat + "</cStat>");
        TRetConsReciDFe lote("NFe");
        // The outer status is a good 104, so a failed read can come only from the protocol: one
        // unreadable protocol status fails the whole answer.
        lote.Leitor.Arquivo = "<retConsReciNFe versao=\"4.00\"><tpAmb>2</tpAmb><cStat>104</cStat>"
                              "<xMotivo>m</xMotivo>" + prot + "</retConsReciNFe>";
        EXPECT_EQ(lote.LerXML(), c.lido) << c.cStat;
        if (c.lido) {
            ASSERT_EQ(lote.ProtDFe.Count(), 1);
            EXPECT_EQ(lote.ProtDFe[0].cStat, c.valor) << c.cStat;
        }

        TRetConsSitNFe situacao("4.00");
        situacao.XmlRetorno = "<retConsSitNFe versao=\"4.00\"><tpAmb>2</tpAmb><cStat>" + c.cStat +
                              "</cStat><xMotivo>m</xMotivo><chNFe>3525</chNFe></retConsSitNFe>";
        EXPECT_EQ(situacao.LerXml(), c.lido) << c.cStat;
        if (c.lido) { EXPECT_EQ(situacao.cStat, c.valor) << c.cStat; }
    }
}

// The authority's times are kept with the offset it wrote (an SVRS answer at
// -03:00 for a document of a -04:00 state): nothing shifts them by the
// issuer's table.
TEST(Respostas, ProtocolTimesKeepTheirOffset) {
    std::string prot = kProt;
    // Only this copy moves to -04:00; the clock time stays 14:30:06. Joined with the untouched
    // kProt, it puts two offsets in one answer.
    prot.replace(prot.find("-03:00"), 6, "-04:00");
    TRetConsReciDFe lote("NFe");
    lote.Leitor.Arquivo = "<retConsReciNFe versao=\"4.00\"><tpAmb>2</tpAmb><cStat>104</cStat>" + prot + kProt +
                          "</retConsReciNFe>";
    ASSERT_TRUE(lote.LerXML());
    ASSERT_EQ(lote.ProtDFe.Count(), 2);
    // Offsets are in minutes: -4 x 60 = -240 and -3 x 60 = -180, each protocol keeping its own.
    EXPECT_EQ(lote.ProtDFe[0].dhRecbtoFuso, -240);
    EXPECT_EQ(lote.ProtDFe[1].dhRecbtoFuso, -180);
    // The stored time is the clock reading as written; a conversion to -03:00 would have given
    // 15:30:06.
    EXPECT_EQ(lote.ProtDFe[0].dhRecbto, pdv::EncodeDateTime(2025, 3, 10, 14, 30, 6));

    TRetConsSitNFe sit("4.00");
    sit.XmlRetorno = "<retConsSitNFe versao=\"4.00\"><tpAmb>2</tpAmb><cStat>100</cStat><chNFe>3525</chNFe>" + prot +
                     "</retConsSitNFe>";
    ASSERT_TRUE(sit.LerXml());
    // The status query reads the same protocol into a single protNFe, and the offset must survive
    // there as well.
    EXPECT_EQ(sit.protNFe.dhRecbtoFuso, -240);
}
