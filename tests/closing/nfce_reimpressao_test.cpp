// Reprint of a stored NFC-e on the roll printer (captured in a file), its PDF,
// the fiscal record updates, the card acquirer deductions and the taxpayer
// registry query against the loopback authority.
#include "closing/uDmNFe.h"
#include "core/Udados.h"
#include "sale/uDialogosPDV.h"
#include "core/schema/TabelasImpressao.h"
#include "nfe_componente/KitNFeNotasFiscais.h"
#include "peripherals/fiscal_printouts/KitNFeDANFeESCPOS.h"
#include "peripherals/posprinter/KitPosPrinter.h"
#include "platform/kit/KitDateTime.h"
#include "platform/kit/KitStr.h"
#include "nfe_componente/KitNFeConfiguracoes.h"
#include "nfe_componente/KitNFeWebServices.h"
#include "platform/ui/ModalTesting.h"
#include "support/SefazStandIn.NFCe.h"
#include "support/SefazStandIn.h"
#include "support/TestDb.h"

#include <sys/stat.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QTableWidget>
#include <QFile>
#include <filesystem>
#include <set>

using namespace pdv::closing;
using pdv::Currency;

namespace {

// The result of parse is dereferenced unchecked, so pass only literals that parse as an amount.
Currency V(const char* s) { return *Currency::parse(s); }

// An authorised NFC-e of two items as the authority's answer stores it.
struct NFCeTeste {
    // The whole text that GerarXML returns, in the form registro() stores and the printing calls
    // take.
    QString xml;
    // The access key as bare digits, without the "NFe" prefix that the document's ID carries.
    QString chave;
};

// Only numero varies, and it becomes part of the access key, so GerarNFCe(1) and GerarNFCe(2) give
// documents that differ by key while emitter, item and amounts stay the same. A test that must
// tell two receipts apart has to look for the key.
NFCeTeste GerarNFCe(int numero)
{
    pdv::dfe::TKitNFe kit;
    kit.Configuracoes().Geral().SetModeloDF(pdv::nfe::moNFCe);
    // A reference into the kit's own list: what is set through n is what Items(0) writes out
    // later, and it is valid only while kit lives.
    auto& n = kit.NotasFiscais().Add().NFe();
    n.infNFe.Versao = 4.0;
    n.Ide.cUF = 35;
    n.Ide.cNF = 12345678;
    n.Ide.modelo = 65;
    n.Ide.serie = 1;
    n.Ide.nNF = numero;
    n.Ide.dEmi = pdv::EncodeDateTime(2026, 12, 15, 14, 30, 5);
    n.Ide.tpAmb = pdv::dfe::taProducao;
    n.Ide.tpEmis = pdv::dfe::teNormal;
    n.Emit.CNPJCPF = "11222333000181";
    n.Emit.xNome = "LOJA TESTE LTDA";
    n.Emit.IE = "111222333444";
    n.Emit.EnderEmit.xLgr = "RUA A";
    n.Emit.EnderEmit.nro = "10";
    n.Emit.EnderEmit.xBairro = "CENTRO";
    n.Emit.EnderEmit.xMun = "SAO PAULO";
    n.Emit.EnderEmit.UF = "SP";
    n.Emit.EnderEmit.CEP = 1001000;
    auto& d = n.Det.New();
    d.Prod.nItem = 1;
    d.Prod.cProd = "10";
    d.Prod.cEAN = "SEM GTIN";
    d.Prod.xProd = "PAO FRANCES";
    d.Prod.uCom = "UN";
    // The amounts have to agree with each other: 2 x 2.50 = 5.00, repeated in the item, in both
    // totals and in the payment.
    d.Prod.qCom = V("2");
    d.Prod.vUnCom = V("2.50");
    d.Prod.vProd = V("5.00");
    n.Total.ICMSTot.vProd = V("5.00");
    n.Total.ICMSTot.vNF = V("5.00");
    auto& p = n.pag.New();
    p.tPag = pdv::nfe::fpDinheiro;
    p.vPag = V("5.00");
    // Status, protocol number and time of receipt make this an authorised document. The reprint
    // test looks for the same protocol number on the paper.
    n.procNFe.cStat = 100;
    n.procNFe.nProt = "135260000012345";
    n.procNFe.dhRecbto = pdv::EncodeDateTime(2026, 12, 15, 14, 30, 7);
    n.infNFeSupl.qrCode = "https://www.nfce.fazenda.sp.gov.br/qrcode?p=35261211222333000181650010000000011123456781|2|1|1|ABCDEF";
    n.infNFeSupl.urlChave = "https://www.nfce.fazenda.sp.gov.br/consulta";
    const std::string xml = kit.NotasFiscais().Items(0).GerarXML();
    // The key is read after GerarXML because nothing above sets infNFe.ID. The ID is "NFe"
    // followed by 44 digits, and only the digits are kept.
    return {QString::fromStdString(xml), QString::fromStdString(n.infNFe.ID).remove("NFe")};
}

// Printing goes to a file instead of a device. A test calls terminal() to choose the kind of
// printer, registro() when the document must be stored, and impresso() to take what was printed
// since the last look.
class ReimpressaoTest : public pdv::test::DadosFixture {
protected:
    void SetUp() override
    {
        DadosFixture::SetUp();
        dados->idEmpresa = 1;
        dados->nometerminal = "CX01";
        pdv::core::schema::ensureColunasImpressora(db);
        pasta = QString(PDV_TEST_BINARY_DIR) + "/reimpressao";
        // Files of an earlier run would spoil the checks that no PDF was kept. Only the folder
        // itself is made again, not its "pdf" subfolder, so finding that one later proves that
        // printing created it.
        QDir(pasta).removeRecursively();
        QDir().mkpath(pasta);
        cupom = pasta + "/cupom.prn";
        db.execute("insert into VENDAS_PARAMETROS (EMPRESA, AMBIENTE, UF, VERSAONFE, VERSAOQRCODE, VERSAODF, "
                   "TIPO_APLICATIVO, PATHPDF) values (1, 0, 'SP', 3, 2, 4, 'N', :pdf)",
                   {{"pdf", pasta + "/pdf"}});
    }
    // Leaves exactly one terminal row, whatever was there before. Its name must equal
    // dados->nometerminal, set in SetUp, and the "FILE:" port is what sends the receipt to cupom.
    // With type "2" no PDF is kept; with "0" an authorised receipt also leaves one.
    void terminal(const char* tipoImpressora)
    {
        db.execute("delete from VENDAS_TERMINAIS");
        db.execute("insert into VENDAS_TERMINAIS (NOME, EMPRESA, SERIE, MODELO, PORTA, TIPOIMPRESSORA) "
                   "values ('CX01', 1, '1', 'EPSON', :p, :t)",
                   {{"p", "FILE:" + cupom}, {"t", tipoImpressora}});
    }
    // codigo serves as record key and as document number; a test that needs the two to differ
    // updates the row afterwards. The reprint tests accept situacao "T" and "O" and expect "D" and
    // "C" to be refused.
    void registro(int codigo, const NFCeTeste& n, const char* situacao)
    {
        db.execute("insert into NFCE_MASTER (CODIGO, FKEMPRESA, NUMERO, MODELO, SERIE, SITUACAO, CHAVE, XML, "
                   "TRIB_FED, TRIB_EST, TRIB_MUN) values (:c, 1, :c, '65', '1', :s, :k, :x, 0.75, 0.90, 0)",
                   {{"c", codigo}, {"s", situacao}, {"k", n.chave}, {"x", n.xml}});
    }
    // Reading consumes the receipt: a second call with no printing in between returns an empty
    // array, and so does a file that was never made. The tests rely on this to prove that a
    // refused call printed nothing.
    QByteArray impresso()
    {
        QFile f(cupom);
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QByteArray b = f.readAll();
        f.close();
        QFile::remove(cupom);
        return b;
    }
    // Passes only when f throws a runtime_error with exactly this message. A call that returns
    // normally is recorded as a failure but lets the test go on, and an exception of another type
    // leaves the helper and fails the test.
    static void falha(const std::function<void()>& f, const char* mensagem)
    {
        try {
            f();
            ADD_FAILURE() << "no error, expected: " << mensagem;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), mensagem);
        }
    }
    QString pasta, cupom;
};

}  // namespace

TEST_F(ReimpressaoTest, PdfDoCupomTemAChaveEOQRCode)
{
    const NFCeTeste nfce = GerarNFCe(1);
    // Stops here on a bad key, because an empty one would make the search below succeed by itself:
    // a byte array contains the empty array.
    ASSERT_EQ(nfce.chave.size(), 44) << nfce.xml.toStdString();
    TdmNFe dm(*dados);
    const QByteArray pdf = dm.PdfDANFCe(nfce.xml);
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    // The page text is a compressed glyph stream; the document title names
    // the key (PDF text strings are UTF-16BE).
    QByteArray chave16;
    // Each digit becomes a zero byte and its ASCII code, so '3' turns into 00 33 and the 44 digits
    // into 88 bytes.
    for (QChar c : nfce.chave) chave16 += QByteArray(1, '\0') + char(c.unicode());
    EXPECT_TRUE(pdf.contains(chave16)) << "access key not in the PDF";
    EXPECT_TRUE(pdf.contains("/Subtype /Image")) << "QR code picture missing";

    // Markup that holds no invoice must raise an error, not give back an empty or partial PDF.
    EXPECT_THROW(dm.PdfDANFCe("<nada/>"), std::runtime_error);
}

TEST_F(ReimpressaoTest, ReimprimePelaChaveNaBobina)
{
    terminal("2");
    const NFCeTeste autorizada = GerarNFCe(1), denegada = GerarNFCe(2);
    registro(1, autorizada, "T");
    registro(2, denegada, "D");
    TdmNFe dm(*dados);

    // The row changes after dm was built, so the checks below also prove that the terminal's
    // settings are read at printing time and not kept from construction. The margin has a fraction
    // to show that it is not cut to a whole number.
    db.execute("update VENDAS_TERMINAIS set L1 = 48, ESPACO_ENTRE_LINHAS = '3', MARGEM_ESQUERDA = 2.5");
    dm.ReimprimeNFCe(autorizada.chave);
    EXPECT_EQ(dm.KitPosPrinter1->ConfigLogo.KeyCode1, 48);
    EXPECT_EQ(dm.KitPosPrinter1->ConfigLogo.KeyCode2, 32);  // no number in the row
    EXPECT_EQ(dm.KitPosPrinter1->EspacoEntreLinhas, 3);
    EXPECT_DOUBLE_EQ(dm.KitNFeDANFeESCPOS1->MargemEsquerda, 2.5);
    const QByteArray b = impresso();
    EXPECT_TRUE(b.contains("LOJA TESTE LTDA")) << b.left(300).toStdString();
    // The key is printed in groups of four. These five groups are 35 (cUF), 2612 (year and month
    // of dEmi) and the 14 digits of the emitter's CNPJ, 20 digits in all.
    EXPECT_TRUE(b.contains("3526 1211 2223 3300 0181"));
    EXPECT_TRUE(b.contains("135260000012345"));
    EXPECT_FALSE(b.contains("CANCELADA"));
    // The roll terminal (TIPOIMPRESSORA 2) keeps no PDF.
    EXPECT_TRUE(dm.UltimoPDF().isEmpty());
    EXPECT_FALSE(QDir(pasta + "/pdf").exists());

    // Blanks count as no number at all and get their own message, distinct from that of a key that
    // is not found.
    falha([&] { dm.ReimprimeNFCe("  "); }, "Informe o número da NFC-e");
    // A key of the right length and layout, but for document number 999, which has no record.
    falha([&] { dm.ReimprimeNFCe("35261211222333000181650010000009991123456781"); }, "NFC-e não encontrado!");
    // A denied document is never printed again, even by its key.
    falha([&] { dm.ReimprimeNFCe(denegada.chave); }, "NFC-e não encontrado!");
    // The key is a value, never part of the statement.
    falha([&] { dm.ReimprimeNFCe("' or '1'='1"); }, "NFC-e não encontrado!");
    // The authorised receipt was already taken by the earlier impresso(), so an empty result means
    // that none of the refused calls reached the printer.
    EXPECT_TRUE(impresso().isEmpty());

    // Here the XML goes in directly, without a record. The third argument chooses the model, and
    // with it the wording of the message; empty text and text without an invoice are both refused.
    falha([&] { dm.ImprimirNFe("", "T", "NFCe", {}, {}, {}); }, "XML da NFC-e não informado ou inválido.");
    falha([&] { dm.ImprimirNFe("<nada/>", "T", "NFe", {}, {}, {}); }, "XML da NF-e não informado ou inválido.");
}

// The sale screen's reprint list prints the chosen row by its record key:
// another series may carry the same number.
TEST_F(ReimpressaoTest, ReimprimeDaListaDoPdvPeloCodigoDoRegistro)
{
    terminal("2");
    const NFCeTeste a = GerarNFCe(1), b = GerarNFCe(2);
    registro(1, a, "T");
    registro(2, b, "O");
    db.execute("update NFCE_MASTER set SERIE = '2' where CODIGO = 2");
    // Both rows now share number and date. Only the series and CODIGO still tell them apart, so a
    // reprint by number could bring out the wrong one.
    db.execute("update NFCE_MASTER set NUMERO = 5, DATA_EMISSAO = current_date");
    TdmNFe dm(*dados);
    int impressa = 0;
    // The callback notes the key it was given before it prints, so the loop can match the receipt
    // to the record. It captures impressa and dm by reference, and both are declared before the
    // form so that they outlive it.
    pdv::sale::TfrmReimprimir f(*dados, [&](int codigo) {
        impressa = codigo;
        dm.ReimprimeNFCePorCodigo(codigo);
    });
    ASSERT_EQ(f.DBGrid1->rowCount(), 2);
    const auto agrupada = [](QString chave) {
        // Blanks go in from the right, at 40, 36 and so on down to 4, so that one insertion does
        // not shift the places still to come. The 44 digits become 11 groups, 54 characters long.
        for (int i = 40; i > 0; i -= 4) chave.insert(i, u' ');
        return chave.toLatin1();
    };
    // Collects the keys printed, so the test does not depend on the order in which the list shows
    // the two rows.
    std::set<int> vistas;
    for (int linha = 0; linha < 2; ++linha) {
        f.DBGrid1->selectRow(linha);
        f.btnPedidoClick();
        // The key expected below is chosen by this value, so any other one has to stop the test
        // first.
        ASSERT_TRUE(impressa == 1 || impressa == 2);
        vistas.insert(impressa);
        // This local hides the fixture's path of the same name; impresso() still reads the member.
        const QByteArray cupom = impresso();
        EXPECT_TRUE(cupom.contains(agrupada(impressa == 1 ? a.chave : b.chave))) << cupom.left(400).toStdString();
    }
    EXPECT_EQ(vistas.size(), 2u);  // each row its own document
    // Zero is treated like a blank key, as no number given, while 99 is a number without a record.
    falha([&] { dm.ReimprimeNFCePorCodigo(0); }, "Informe o número da NFC-e");
    falha([&] { dm.ReimprimeNFCePorCodigo(99); }, "NFC-e não encontrado!");
    // Record 1 was printed in the loop above; the change to "C" alone makes it unavailable, with
    // the same message as a record that does not exist.
    db.execute("update NFCE_MASTER set SITUACAO = 'C' where CODIGO = 1");
    falha([&] { dm.ReimprimeNFCePorCodigo(1); }, "NFC-e não encontrado!");
}

TEST_F(ReimpressaoTest, CanceladaMarcadaSemPdfAutorizadaComPdf)
{
    terminal("0");
    const NFCeTeste n = GerarNFCe(1);
    TdmNFe dm(*dados);

    // ImprimirNFe prints a cancelled document with a mark, whereas the reprint by record refuses
    // it. Terminal type and XML are the same as in the authorised printing below, so the situation
    // alone decides whether a PDF is kept.
    dm.ImprimirNFe(n.xml, "C", "NFCe", V("0.75"), V("0"), V("0.90"));
    const QByteArray c = impresso();
    EXPECT_TRUE(c.contains("NFC-e CANCELADA")) << c.left(300).toStdString();
    EXPECT_TRUE(c.contains("LOJA TESTE LTDA"));
    EXPECT_TRUE(dm.UltimoPDF().isEmpty());
    EXPECT_FALSE(QDir(pasta + "/pdf").exists());
    EXPECT_FALSE(dm.KitNFeDANFeESCPOS1->Cancelada) << "the mark must not reach the next receipt";

    dm.ImprimirNFe(n.xml, "T", "NFCe", V("0.75"), V("0"), V("0.90"));
    EXPECT_FALSE(impresso().contains("CANCELADA"));
    // The PDF is named by the access key, inside the folder that PATHPDF gives. That folder did
    // not exist until this printing.
    const QString arquivo = pasta + "/pdf/" + n.chave + "-nfe.pdf";
    EXPECT_EQ(dm.UltimoPDF(), arquivo);
    // The customer's document and the amounts: a folder and a file of this user only.
    for (const auto& [caminho, modo] : {std::pair{pasta + "/pdf", 0700u}, {arquivo, 0600u}}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(caminho).constData(), &st), 0);
        // The mask drops the file type bits that st_mode also holds and leaves the permissions:
        // 0700 on the folder and 0600 on the file, nothing for group or others.
        EXPECT_EQ(st.st_mode & 0777, modo) << caminho.toStdString();
    }
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF"));
}

TEST_F(ReimpressaoTest, AtualizaRegistrosFiscais)
{
    // The updates need an existing row, so each table gets one first. The keys differ, 7 and 8, so
    // that a write to the wrong table would be noticed.
    db.execute("insert into NFCE_MASTER (CODIGO, FKEMPRESA, NUMERO, SITUACAO) values (7, 1, 7, 'O')");
    db.execute("insert into NFE_MASTER (CODIGO, FKEMPRESA, NUMERO) values (8, 1, 8)");
    TdmNFe dm(*dados);
    dm.AtualizaNFCe(7, "3526", "1352", "<nfeProc/>", "T", "S");
    dm.AtualizaNFe(8, "3527", "1353", "<nfeProc>NF-e</nfeProc>", "T", "N");
    // Committed: another connection sees both.
    auto outra = openAnother();
    // One comparison covers four columns: "3526" + "1352" + "T" + "S". If one of them had stayed
    // null, the whole concatenation would be null and the check would fail.
    EXPECT_EQ(outra->scalar("select CHAVE || PROTOCOLO || SITUACAO || FLAG from NFCE_MASTER where CODIGO = 7").toString(),
              "35261352TS");
    EXPECT_EQ(outra->scalar("select CHAVE || PROTOCOLO || SITUACAO || FLAG from NFE_MASTER where CODIGO = 8").toString(),
              "35271353TN");
    EXPECT_EQ(outra->scalar("select XML from NFE_MASTER where CODIGO = 8").toString(), "<nfeProc>NF-e</nfeProc>");
    // A record that is not there is an error, not a silent success.
    falha([&] { dm.AtualizaNFCe(99, "1", "2", "", "T", "S"); }, "Registro fiscal 99 não encontrado em NFCE_MASTER.");
}

// Needs no database, since the deductions are static and work on the name alone.
TEST(DeducoesCartao, BandeiraCnpjECredenciadora)
{
    struct Caso {
        const char* nome;
        pdv::nfe::TpcnBandeiraCartao bandeira;
        // With its mask, as DeduzirCNPJPorBandeiraNFCe returns it; empty when the name leads to no
        // acquirer.
        const char* cnpj;
        // The code expected when no acquirer is passed and only the name can decide; the empty
        // name gives 999 too.
        int sat;
    };
    // The three deductions match names independently. Two spellings of one brand give the same
    // bandeira but sat 3 and 999, and a name can have a CNPJ without a sat code or the reverse.
    // Mixed case and a leading blank must not matter.
    const Caso casos[] = {
        {"VISA CREDITO", pdv::nfe::bcVisa, "01.027.058/0001-91", 999},
        {" Mastercard Debito", pdv::nfe::bcMasterCard, "", 999},
        {"AMEX", pdv::nfe::bcAmericanExpress, "", 3},
        {"American Express", pdv::nfe::bcAmericanExpress, "", 999},
        {"ELO", pdv::nfe::bcElo, "", 999},
        {"HIPERCARD", pdv::nfe::bcHipercard, "", 19},
        {"CABAL", pdv::nfe::bcCabal, "03.766.873/0001-06", 10},
        {"REDECARD", pdv::nfe::bcOutros, "01.425.787/0001-04", 25},
        {"CREDIREDE", pdv::nfe::bcOutros, "01.425.787/0001-04", 13},  // "rede" anywhere in the word
        {"SIPAG", pdv::nfe::bcOutros, "02.038.232/0001-64", 999},
        {"BIN", pdv::nfe::bcOutros, "02.038.232/0001-64", 999},
        {"STONE", pdv::nfe::bcOutros, "16.501.555/0001-57", 999},
        {"TICKET", pdv::nfe::bcOutros, "47.866.934/0001-74", 32},
        {"CIELO", pdv::nfe::bcOutros, "", 12},
        {"", pdv::nfe::bcOutros, "", 999},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        EXPECT_EQ(TdmNFe::DeduzirBandeiraNFCe(k.nome), k.bandeira);
        EXPECT_EQ(TdmNFe::DeduzirCNPJPorBandeiraNFCe(k.nome), QString(k.cnpj));
        EXPECT_EQ(TdmNFe::DeduzirCredenciadoraSAT("", k.nome), k.sat);

        // A new item for each case, so that tpIntegra and CNPJ cannot carry over from the case
        // before.
        pdv::nfe::TpagCollectionItem pag;
        TdmNFe::DeduzirCredenciadoraNFCe(pag, "", k.nome);
        // The payment counts as integrated exactly when a CNPJ could be deduced; the item receives
        // its digits only, so "01.027.058/0001-91" becomes "01027058000191".
        EXPECT_EQ(pag.tpIntegra, *k.cnpj ? pdv::dfe::tiPagIntegrado : pdv::dfe::tiPagNaoIntegrado);
        EXPECT_EQ(pag.CNPJ, pdv::OnlyNumber(std::string_view(k.cnpj)));
    }
    // The acquirer of the TEF answer's fiscal data wins over the network name.
    pdv::nfe::TpagCollectionItem pag;
    // The name alone would lead to another CNPJ, the one in the table above, so these digits show
    // which source was used.
    TdmNFe::DeduzirCredenciadoraNFCe(pag, "60.419.645/0001-95", "STONE");
    EXPECT_EQ(pag.tpIntegra, pdv::dfe::tiPagIntegrado);
    EXPECT_EQ(pag.CNPJ, "60419645000195");
    // Blanks around the code are ignored, and 125 replaces the 12 that the name alone would give.
    EXPECT_EQ(TdmNFe::DeduzirCredenciadoraSAT(" 125 ", "CIELO"), 125);
}

TEST_F(ReimpressaoTest, ConsultaIEPorCpfOuCnpj)
{
    const auto certs = pdv::test::GerarCertificados(std::string(PDV_TEST_BINARY_DIR) + "/certs-dmnfe", "11222333000181");
    pdv::test::SefazStandIn sefaz(certs);
    // This path gives one fixed answer whatever is asked, so what was sent has to be checked in
    // the recorded request. The registration carries its mask here on purpose, for the check
    // further down that it is removed.
    sefaz.Responder("/cadastro",
                    pdv::test::SefazStandIn::Envelope(
                        "CadConsultaCadastro4",
                        pdv::test::SefazStandIn::RetConsCad(
                            111, "<infCad><IE>111.222.333-444</IE><CNPJ>11222333000181</CNPJ><UF>SP</UF>"
                                 "<cSit>1</cSit><indCredNFe>1</indCredNFe><indCredCTe>4</indCredCTe>"
                                 "<xNome>LOJA TESTE LTDA</xNome><xRegApur>NORMAL - REGIME PERIODICO DE APURACAO"
                                 "</xRegApur></infCad>")));
    const std::string ini = pasta.toStdString() + "/servicos.ini";
    {
        // The inner block closes the file, and so writes it out, before the query needs it to find
        // the loopback address.
        QFile f(QString::fromStdString(ini));
        f.open(QIODevice::WriteOnly);
        f.write(("[NFe_SP_P]\nNfeConsultaCadastro_2.00=" + sefaz.Url("/cadastro") + "\n").c_str());
    }
    db.execute("update VENDAS_PARAMETROS set CAMINHO_CERTIFICADO = :c, SENHACERTIFICADO = :s, PATHSCHEMAS_NFE = :x",
               {{"c", QString::fromStdString(certs.clienteP12)},
                {"s", QString::fromStdString(certs.senhaP12)},
                {"x", QString(PDV_SHARED_DIR) + "/schemas/nfe/PL_010_V1.30"}});
    db.execute("insert into PESSOA (CODIGO, RAZAO) values (5, 'CLIENTE')");
    TdmNFe dm(*dados);
    // Must be in place before the first query, which depends on it for the test certificates and
    // the loopback address.
    dm.ajustes = pdv::test::AjustesStandIn(certs, ini);

    struct Caso {
        const char* documento;
        const char* tag;
    };
    // The tag follows the number of digits, 11 for CPF and 14 for CNPJ, and a masked number is
    // sent without its mask.
    const Caso casos[] = {{"12345678909", "<CPF>12345678909</CPF>"},
                          {"123.456.789-09", "<CPF>12345678909</CPF>"},
                          {"11222333000181", "<CNPJ>11222333000181</CNPJ>"}};
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.documento);
        // The list is emptied so that the count of one below refers to this query alone.
        sefaz.LimparPedidos();
        EXPECT_EQ(dm.ConsultaIE(k.documento, "sp"), "Consulta cadastro com uma ocorrencia");
        ASSERT_EQ(sefaz.Pedidos().size(), 1u);
        EXPECT_NE(sefaz.Pedidos()[0].corpo.find(k.tag), std::string::npos) << sefaz.Pedidos()[0].corpo;
    }

    // The person being edited gets the registration without its mask.
    auto& p = dados->qryPessoas;
    p.close();
    p.setWhere("where CODIGO = 5");
    p.open();
    // The row has to be in edit before the query, because ConsultaIE writes the registration into
    // the record being edited. The cancel below discards it.
    p.edit();
    EXPECT_FALSE(dm.ConsultaIE("11222333000181", "SP").isEmpty());
    EXPECT_EQ(p.value("IE").toString(), "111222333444");
    p.cancel();

    // Nothing to ask, or no authority: an empty answer, no error.
    EXPECT_TRUE(dm.ConsultaIE("", "SP").isEmpty());
    EXPECT_TRUE(dm.ConsultaIE("11222333000181", " ").isEmpty());
    // Set last, because the checks above need a working answer.
    sefaz.DefinirModo(pdv::test::SefazStandIn::Modo::Erro500);
    EXPECT_TRUE(dm.ConsultaIE("11222333000181", "SP").isEmpty());
}

TEST_F(ReimpressaoTest, PastasDoModeloConfigurado)
{
    db.execute("update VENDAS_PARAMETROS set PATHSALVAR = '/tmp/nfce', PATHSALVARNFE = '/tmp/nfe', "
               "PATHEVENTO = '/tmp/ev-nfce', PATHEVENTO_NFE = '/tmp/ev-nfe', PATHINUTI_NFE = '/tmp/inu-nfe'");
    TdmNFe dm(*dados);
    // A reference to the live settings, so it also shows what the second ConfiguraNFe changes.
    auto& a = dm.KitNFe.Configuracoes().Arquivos();
    dm.ConfiguraNFe("NFCe");
    // rfind from position 0 tests how the path begins, so subfolders may follow. "/tmp/nfe" is not
    // a beginning of "/tmp/nfce", so the two checks cannot be confused.
    EXPECT_EQ(a.PathSalvar().rfind("/tmp/nfce", 0), 0u) << a.PathSalvar();
    EXPECT_EQ(a.PathEvento, "/tmp/ev-nfce");
    // The same object is configured again: the folders of the first model must be replaced, not
    // kept.
    dm.ConfiguraNFe("NFe");
    EXPECT_EQ(a.PathSalvar().rfind("/tmp/nfe", 0), 0u) << a.PathSalvar();
    EXPECT_EQ(a.PathEvento, "/tmp/ev-nfe");
    EXPECT_EQ(a.PathInu, "/tmp/inu-nfe");
}
