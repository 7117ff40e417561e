// nfeProc builder: from texts, from stored answers, from protocol values.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "nfe/pcnProcNFe.h"
#include "platform/kit/KitDateTime.h"

using namespace pdv::nfe;

namespace {

// Exercises the two builders that join a signed document and its protocol into one nfeProc text.
// TProcNFe gets its parts as texts, as paths of stored files, or as single protocol values, and
// reports through a bool, its generator's text and a list of alerts; TProcDFe returns the text and
// throws on failure. The tests that need files write them through Dir, which must outlive the
// builder's call because its destructor deletes them. The constants share one key, so the document
// and the protocols can be matched to each other.
const std::string kChave = "35170358716523000119550010000000301000000300";
// Uses kChave while it is being initialised, so it has to stay below it: globals of one source
// file are initialised in the order they are written.
const std::string kNFe = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                         "<infNFe Id=\"NFe" + kChave + "\" versao=\"4.00\"><ide/></infNFe></NFe>";
const std::string kProt = "<protNFe versao=\"4.00\"><infProt><nProt>135170000000001</nProt></infProt></protNFe>";

// Scratch directory named after the process id, so test processes running side by side do not
// share it. Two Dir objects alive in one process would share the path, and the first one destroyed
// would delete the other's files.
struct Dir {
    std::filesystem::path p = std::filesystem::temp_directory_path() / ("pdv_proc_" + std::to_string(::getpid()));
    Dir() { std::filesystem::create_directories(p); }
    ~Dir() { std::filesystem::remove_all(p); }
    // Writes in binary so the bytes on disk equal the text given. The temporary stream closes at
    // the end of its statement, so the file is complete before its path is returned; a repeated
    // name overwrites the earlier file.
    std::string file(const std::string& name, const std::string& text) const {
        const auto f = (p / name).string();
        std::ofstream(f, std::ios::binary) << text;
        return f;
    }
};

}  // namespace

// The document's own XML declaration must move to the front of the result: left in place, it would
// stand inside nfeProc, which is not well-formed XML.
TEST(ProcNFe, WrapsTheSignedDocumentAndTheProtocol) {
    TProcNFe p;
    p.XML_NFe = kNFe;
    p.XML_prot = kProt;
    p.Versao = "4.00";
    EXPECT_TRUE(p.GerarXML());
    EXPECT_EQ(p.Gerador().ArquivoFormatoXML,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
              "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe" + kChave +
                  "\" versao=\"4.00\"><ide/></infNFe></NFe>" + kProt + "</nfeProc>");
}

// The first pass supplies only the document and the second only the protocol, so each missing half
// is tested alone.
TEST(ProcNFe, AMissingTextFailsInsteadOfAnEmptySuccess) {
    for (int which = 0; which < 2; ++which) {
        TProcNFe p;
        (which == 0 ? p.XML_NFe : p.XML_prot) = which == 0 ? kNFe : kProt;
        // A marker from before the call: finding it afterwards shows that a failed build leaves
        // the earlier output untouched.
        p.Gerador().ArquivoFormatoXML = "antes";
        EXPECT_FALSE(p.GerarXML());
        EXPECT_EQ(p.Gerador().ArquivoFormatoXML, "antes");
        ASSERT_EQ(p.Gerador().ListaDeAlertas.size(), 1u);
        EXPECT_NE(p.Gerador().ListaDeAlertas[0].find("Nenhum valor informado"), std::string::npos);
    }
}

TEST(ProcNFe, ProtocolFromValuesAndTimeZone) {
    Dir d;
    // Same values under two layout versions: the reception time carries the offset -03:00 in 4.00
    // and no offset in 2.00.
    for (const char* versao : {"4.00", "2.00"}) {
        TProcNFe p;
        p.PathNFe = d.file("nfe.xml", kNFe);
        p.Versao = versao;
        p.tpAmb = pdv::dfe::taHomologacao;
        p.verAplic = "SP_NFE_PL009_V4";
        p.nProt = "135170000000001";
        p.dhRecbto = pdv::EncodeDateTime(2026, 4, 5, 14, 30, 0);
        p.cStat = 100;
        p.xMotivo = "Autorizado o uso da NF-e";
        // The streamed alert is evaluated only when the assertion fails, so front() is not called
        // on the empty list of a success.
        ASSERT_TRUE(p.GerarXML()) << p.Gerador().ListaDeAlertas.front();
        // The test never sets chNFe; the builder has filled it from the document file.
        EXPECT_EQ(p.chNFe, kChave);
        const std::string dh = std::string(versao) == "4.00" ? "2026-04-05T14:30:00-03:00" : "2026-04-05T14:30:00";
        EXPECT_EQ(p.XML_prot, std::string("<protNFe versao=\"") + versao + "\"><infProt Id=\"ID135170000000001\">"
                              "<tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic><chNFe>" + kChave +
                              "</chNFe><dhRecbto>" + dh + "</dhRecbto><nProt>135170000000001</nProt><digVal></digVal>"
                              "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo><cMsg>0</cMsg><xMsg></xMsg>"
                              "</infProt></protNFe>");
    }
    TProcNFe manual;  // an injected zone and an Id already holding "ID"
    manual.PathNFe = d.file("nfe.xml", kNFe);
    manual.Versao = "4.00";
    manual.nProt = "ID999";
    // Answers "-02:00" only for "SP", so finding that offset below also proves which state the
    // builder asked for. The key starts with 35, the state code of São Paulo.
    manual.FusoHorario = [](const std::string& uf, pdv::TDateTime) { return uf == "SP" ? "-02:00" : "?"; };
    ASSERT_TRUE(manual.GerarXML());
    // The prefix is not doubled: "ID999" stays as it is, while a bare number such as
    // 135170000000001 gets "ID" in front.
    EXPECT_NE(manual.XML_prot.find("<infProt Id=\"ID999\">"), std::string::npos);
    EXPECT_NE(manual.XML_prot.find("-02:00</dhRecbto>"), std::string::npos);
}

TEST(ProcNFe, ReceiptAndSituationAnswers) {
    Dir d;
    auto prot = [](const std::string& ch, const std::string& n) {
        return "<protNFe versao=\"4.00\"><infProt><chNFe>" + ch + "</chNFe><nProt>" + n + "</nProt></infProt></protNFe>";
    };
    // Two protocols of other keys come first, so taking the first one found would give an empty
    // number instead of 777.
    const std::string rec = "<retConsReciNFe>" + prot("1", "") + prot("2", "") + prot(kChave, "777") + "</retConsReciNFe>";
    TProcNFe p;
    p.PathNFe = d.file("nfe.xml", kNFe);
    p.PathRetConsReciNFe = d.file("rec.xml", rec);
    p.Versao = "4.00";
    ASSERT_TRUE(p.GerarXML());
    EXPECT_EQ(p.nProt, "777");
    EXPECT_NE(p.XML_prot.find("<infProt Id=\"ID777\"><chNFe>" + kChave), std::string::npos);

    TProcNFe nenhum;
    nenhum.PathNFe = p.PathNFe;
    // Three protocols and none for this document's key: the build fails and leaves three alerts.
    nenhum.PathRetConsReciNFe = d.file("rec2.xml", "<r>" + prot("1", "") + prot("2", "") + prot("3", "") + "</r>");
    EXPECT_FALSE(nenhum.GerarXML());
    EXPECT_EQ(nenhum.Gerador().ListaDeAlertas.size(), 3u);

    // Holds both an authorisation (111, date A) and a cancellation (222, date B) under status 101.
    // The checks below expect the cancellation's number and date in the protocol.
    const std::string sit = "<retConsSitNFe><tpAmb>1</tpAmb><verAplic>SP</verAplic><cStat>101</cStat>"
                            "<xMotivo>Cancelamento homologado</xMotivo><chNFe>" + kChave + "</chNFe>"
                            "<protNFe><infProt><nProt>111</nProt><dhRecbto>A</dhRecbto></infProt></protNFe>"
                            "<retCancNFe><infCanc><nProt>222</nProt><dhRecbto>B</dhRecbto></infCanc></retCancNFe>"
                            "</retConsSitNFe>";
    TProcNFe s;
    s.PathNFe = p.PathNFe;
    s.PathRetConsSitNFe = d.file("sit.xml", sit);
    s.Versao = "4.00";
    ASSERT_TRUE(s.GerarXML());
    EXPECT_NE(s.XML_prot.find("<infProt Id=\"ID222\">"), std::string::npos);
    EXPECT_NE(s.XML_prot.find("<dhRecbto>B</dhRecbto><nProt>222</nProt>"), std::string::npos);

    TProcNFe faltando;
    faltando.PathNFe = (d.p / "nao-existe.xml").string();
    // A missing document file ends in false here, while TProcDFe below throws EKitException for
    // the same case.
    EXPECT_FALSE(faltando.GerarXML());
}

TEST(ProcDFe, GenericWrapperFromReceipt) {
    Dir d;
    const std::string rec = "<retConsReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><protNFe versao=\"4.00\">"
                            "<infProt><chNFe>" + kChave + "</chNFe><nProt>555</nProt></infProt></protNFe></retConsReciNFe>";
    // Document tag, wrapper tag and namespace text are constructor arguments. Unlike TProcNFe,
    // this builder writes the namespace before versao.
    TProcDFe p("4.00", "NFe", "nfeProc", "xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
    p.PathDFe = d.file("nfe.xml", kNFe);
    p.PathRetConsReciDFe = d.file("rec.xml", rec);
    const std::string r = p.GerarXML();
    // rfind with position 0 can only match at the start, so a result of 0 means that r begins with
    // this text.
    EXPECT_EQ(r.rfind("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe xmlns=", 0), 0u) << r;
    EXPECT_NE(r.find("<infProt Id=\"ID555\">"), std::string::npos) << r;

    TProcDFe semArquivo("4.00", "NFe", "nfeProc", "");
    semArquivo.PathDFe = (d.p / "x.xml").string();
    EXPECT_THROW(semArquivo.GerarXML(), pdv::dfe::EKitException);
}
