// The TEF exchange content and the response model: keys, values, files and
// the internal lines of identification 899.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "platform/kit/KitDateTime.h"
#include "tef/api/KitTEFComum.h"
#include "tef/AdaptadorRoteiro.h"

using namespace pdv::tef;

namespace {

// Reads the raw bytes, so that code page and line ends can be compared. A failed open is reported
// with EXPECT, because ASSERT needs a function returning void, and the result is then empty.
std::string LerBytes(const std::string& nome)
{
    QFile f(QString::fromStdString(nome));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    return std::string(b.constData(), size_t(b.size()));
}

TEST(TefArquivo, Chaves)
{
    struct Caso { int id, seq; const char* chave; };
    // The identification is filled to three digits but never cut, whereas the sequence is both
    // filled and cut: 12345 becomes 123. Sequences are therefore distinct only up to 999.
    for (const Caso& c : {Caso{899, 1, "899-001"}, Caso{7, 0, "007-000"}, Caso{12345, 2, "12345-002"},
                          Caso{1001, 2, "1001-002"}, Caso{1, 12345, "001-123"}})
        EXPECT_EQ(FormatarChaveTEF(c.id, c.seq), c.chave) << c.id << "-" << c.seq;
}

TEST(TefArquivo, Linhas)
{
    struct Caso { const char* linha; int id; int seq; const char* valor; };
    // The first separator splits the line, so "027-000 = A = B" keeps "A = B" as its value. A key
    // with fewer than three digits or with letters reads as 0 and 0 while the value is still
    // taken; a line without a separator gives neither.
    for (const Caso& c : {Caso{"027-000 = A = B", 27, 0, "A = B"}, Caso{"899-100 = CRT", 899, 100, "CRT"},
                          Caso{"1001-002 = x", 1001, 2, "x"}, Caso{"7-000 = x", 0, 0, "x"},
                          Caso{"899-100 =", 899, 100, ""}, Caso{"sem separador", 0, 0, ""},
                          Caso{"abc-def = 1", 0, 0, "1"}}) {
        TKitTEFLinha l;
        l.SetLinha(c.linha);
        EXPECT_EQ(l.Identificacao(), c.id) << c.linha;
        EXPECT_EQ(l.Sequencia(), c.seq) << c.linha;
        EXPECT_EQ(l.Informacao().AsString(), c.valor) << c.linha;
    }
}

TEST(TefArquivo, GravarLerERemover)
{
    TKitTEFArquivo a;
    a.GravaInformacao(899, 1, "S");
    EXPECT_EQ(a.Conteudo(), std::vector<std::string>{"899-001 = S"});
    // Writing to an existing key replaces its line, and writing an empty value removes it, so a
    // key cannot be stored as empty this way.
    a.GravaInformacao(899, 1, "N");
    EXPECT_EQ(a.Conteudo(), std::vector<std::string>{"899-001 = N"});
    a.GravaInformacao(899, 1, "");
    EXPECT_EQ(a.Count(), 0);
    // A missing key reads as one blank, never an error.
    EXPECT_EQ(a.LeInformacao(123, 4).AsString(), " ");
    // The blank turns into zero in the typed readings, so callers need no check before reading.
    // Telling a missing key from a blank one takes AchaLinha, which gives -1.
    EXPECT_EQ(a.LeInformacao(123, 4).AsInteger(), 0);
    EXPECT_EQ(a.LeInformacao(123, 4).AsDate(), 0);
    // Sorted by text, and a line break cannot plant another key.
    a.GravaInformacao(900, 0, "z");
    a.GravaInformacao(10, 0, "texto\r\n899-105 = True");
    // CR and LF become one blank each, which is why two stand before 899-105. The order is by
    // text: 010 goes before 900 although it was written later, and by the same rule a key such as
    // 1001-002 would go before 899-100.
    EXPECT_EQ(a.Conteudo(), (std::vector<std::string>{"010-000 = texto  899-105 = True", "900-000 = z"}));
    EXPECT_EQ(a.AchaLinha(899, 105), -1);
}

TEST(TefArquivo, ValoresTipados)
{
    struct Dinheiro { pdv::Currency valor; const char* texto; };
    // Money is written as whole cents without a separator and with at least three digits: one cent
    // is "001" and 10,00 is "1000". Raw 125 falls between two cents and comes out as "001"; zero
    // is written as empty text.
    for (const Dinheiro& c : {Dinheiro{pdv::Currency::cents(1000), "1000"}, Dinheiro{pdv::Currency::cents(1), "001"},
                              Dinheiro{pdv::Currency::cents(5), "005"}, Dinheiro{pdv::Currency::cents(1234), "1234"},
                              Dinheiro{pdv::Currency::fromRaw(125), "001"}, Dinheiro{pdv::Currency(), ""}}) {
        TKitInformacao i;
        i.SetAsFloat(c.valor);
        EXPECT_EQ(i.AsString(), c.texto) << c.valor.toString(4);
    }
    struct Leitura { const char* texto; pdv::Currency valor; };
    // Digits without a separator are cents, so "12" is twelve cents, and "1.234,56" reads the same
    // as "123456". Text that is no number, or one too large to hold, gives zero and no error.
    for (const Leitura& c : {Leitura{"1.000,00", pdv::Currency(1000)}, Leitura{"12", pdv::Currency::cents(12)},
                             Leitura{"123456", pdv::Currency::cents(123456)}, Leitura{"1.234,56", pdv::Currency::cents(123456)},
                             Leitura{"abc", pdv::Currency()}, Leitura{" ", pdv::Currency()},
                             Leitura{"99999999999999999999999", pdv::Currency()}}) {
        TKitInformacao i;
        i.SetAsString(c.texto);
        EXPECT_EQ(i.AsFloat(), c.valor) << c.texto;
    }
    TKitInformacao d;
    d.SetAsDate(pdv::EncodeDateTime(2024, 3, 5));
    EXPECT_EQ(d.AsString(), "05032024");
    // Dates are written with a four-digit year but also read with two digits. The 31st of February
    // below has the right form and still reads as 0, as no such day exists.
    d.SetAsString("050324");
    EXPECT_EQ(d.AsDate(), pdv::EncodeDateTime(2024, 3, 5));
    d.SetAsString("31022024");
    EXPECT_EQ(d.AsDate(), 0);
    d.SetAsTimeStampSQL(pdv::EncodeDateTime(2024, 3, 5, 14, 7, 9));
    EXPECT_EQ(d.AsString(), "20240305140709");
    EXPECT_EQ(d.AsTimeStampSQL(), pdv::EncodeDateTime(2024, 3, 5, 14, 7, 9));
    d.SetAsTime(pdv::EncodeDateTime(1899, 12, 30, 23, 59, 1) );
    EXPECT_EQ(d.AsString(), "235901");
    // Like zero money, the integer 0 is written as empty text.
    d.SetAsInteger(0);
    EXPECT_EQ(d.AsString(), "");
    // Printable bytes stay as they are and the others become \x with two upper-case hex digits, so
    // the text fits on one line and reads back to the same three bytes. The length is given so
    // that the string does not depend on a terminator.
    d.SetAsBinary(std::string("a\x01\xff", 3));
    EXPECT_EQ(d.AsString(), "a\\x01\\xFF");
    EXPECT_EQ(d.AsBinary(), std::string("a\x01\xff", 3));
}

// A file's bytes as they are read: any of CR, LF or CR LF ends a line (empty
// lines dropped), Windows-1252 unless a byte-order mark says UTF-8, and the
// lines kept in text order.
TEST(TefArquivo, BytesDoArquivo)
{
    struct Caso { std::string bytes; std::vector<std::string> linhas; };
    // Byte 80 must read as the euro sign, which tells Windows-1252 from Latin-1, where it is a
    // control character. The byte-order mark is dropped from the first line, and its literal
    // stands apart because the 0 after it would be taken as another hex digit.
    const std::vector<Caso> casos = {
        {"010-000 = A\r\n899-100 = CRT\r\n", {"010-000 = A", "899-100 = CRT"}},
        {"899-100 = CRT\n010-000 = A", {"010-000 = A", "899-100 = CRT"}},
        {"010-000 = A\r\r\n\n011-000 = B\r", {"010-000 = A", "011-000 = B"}},
        {"010-000 = Cart\xE3o \x80", {"010-000 = Cartão €"}},
        {"\xEF\xBB\xBF" "010-000 = Cartão", {"010-000 = Cartão"}},
        {"", {}},
    };
    for (const Caso& c : casos) {
        TKitTEFArquivo a;
        a.CarregarBytes(c.bytes);
        EXPECT_EQ(a.Conteudo(), c.linhas) << c.bytes;
    }
}

TEST(TefArquivo, ArquivoNoDisco)
{
    QTemporaryDir dir;
    const std::string nome = dir.filePath("Kit_000.tef").toStdString();
    TKitTEFArquivo a;
    a.GravaInformacao(899, 100, "CRT");
    a.GravaInformacao(10, 0, "Cartão Crédito");
    a.GravarArquivo(nome, true);
    // Windows-1252 with CR LF, owner-only.
    EXPECT_EQ(LerBytes(nome), "010-000 = Cart\xE3o Cr\xE9" "dito\r\n899-100 = CRT\r\n");
    EXPECT_EQ(QFile::permissions(QString::fromStdString(nome)) & (QFile::ReadGroup | QFile::ReadOther), 0);
    TKitTEFArquivo b;
    b.LeArquivo(nome);
    EXPECT_EQ(b.LeInformacao(10, 0).AsString(), "Cartão Crédito");
    // An empty content leaves an existing file as it is.
    const std::string antes = LerBytes(nome);
    TKitTEFArquivo vazio;
    vazio.GravarArquivo(nome, true);
    EXPECT_EQ(LerBytes(nome), antes);
    // A missing file is the file error, the list left empty.
    try {
        b.LeArquivo(dir.filePath("nao_existe.tef").toStdString());
        FAIL();
    } catch (const EKitTEFArquivo& e) {
        EXPECT_NE(std::string(e.what()).find("não encontrado"), std::string::npos);
    }
    // b still held the two lines of the earlier read, so a count of zero shows that the failed
    // read cleared them.
    EXPECT_EQ(b.Count(), 0);
    // No temporary file left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(TefResposta, PAN)
{
    struct Caso { const char* pan; const char* bin; const char* ultimos; };
    // The BIN comes from the first six characters without their asterisks: "12345*" leaves 12345
    // and a fully masked start leaves nothing. A number of only five digits gives no BIN, yet its
    // last four are still taken. Blanks around the number are ignored.
    for (const Caso& c : {Caso{"4111111111111234", "411111", "1234"}, Caso{"12345", "", "2345"},
                          Caso{"************1234", "", "1234"}, Caso{"12345*******9999", "12345", "9999"},
                          Caso{"  5555666677778888  ", "555566", "8888"}}) {
        TKitTEFResp r;
        r.SetPAN(c.pan);
        EXPECT_EQ(r.BIN, c.bin) << c.pan;
        EXPECT_EQ(r.NFCeSAT.UltimosQuatroDigitos, c.ultimos) << c.pan;
    }
    TKitTEFResp r;
    r.SetPAN("4111111111111234");
    // Clearing the BIN makes the next call visible: the same number given again does not derive it
    // a second time.
    r.BIN.clear();
    r.SetPAN("4111111111111234");
    EXPECT_EQ(r.BIN, "");
    // A BIN set before is never overwritten.
    TKitTEFResp s;
    s.BIN = "999999";
    s.SetPAN("4111111111111234");
    EXPECT_EQ(s.BIN, "999999");
}

TEST(TefResposta, LinhasInternas)
{
    struct Caso { const char* linha; std::function<bool(const TKitTEFResp&)> confere; };
    // The Confirmar flag accepts only "True" as spelled, while the confirmation flag also takes a
    // small s. The last row has a known sequence under identification 898 and must change nothing.
    const std::vector<Caso> casos = {
        {"899-105 = true", [](const TKitTEFResp& r) { return !r.Confirmar; }},
        {"899-105 = True", [](const TKitTEFResp& r) { return r.Confirmar; }},
        {"899-001 = s", [](const TKitTEFResp& r) { return r.CNFEnviado(); }},
        {"899-100 = CNC", [](const TKitTEFResp& r) { return r.Header() == "CNC"; }},
        {"899-101 = 42", [](const TKitTEFResp& r) { return r.ID() == 42; }},
        {"899-103 = 1000", [](const TKitTEFResp& r) { return r.ValorTotal == pdv::Currency(10); }},
        {"899-104 = CIELO", [](const TKitTEFResp& r) { return r.Rede == "CIELO"; }},
        {"899-500 = 7", [](const TKitTEFResp& r) { return r.IdPagamento == 7; }},
        {"899-503 = LOJA", [](const TKitTEFResp& r) { return r.Estabelecimento == "LOJA"; }},
        {"898-104 = X", [](const TKitTEFResp& r) { return r.Rede.empty(); }},
    };
    QTemporaryDir dir;
    for (const auto& c : casos) {
        const std::string nome = dir.filePath("r.tef").toStdString();
        TKitTEFArquivo a;
        // The line goes in as raw text and travels through a real file, so each row also covers
        // writing, reading and the step from lines to properties.
        a.AdicionarLinha(c.linha);
        a.GravarArquivo(nome);
        pdv::tef::teste::TRespostaRoteiro r;
        r.ValorTotal = pdv::Currency(5);  // Clear runs first: 899-103 adds to zero
        r.LeArquivo(nome);
        EXPECT_TRUE(c.confere(r)) << c.linha;
        QFile::remove(QString::fromStdString(nome));
    }
    // A file that cannot be read leaves nothing of the answer read before.
    const std::string nome = dir.filePath("r.tef").toStdString();
    TKitTEFArquivo a;
    a.AdicionarLinha("899-104 = CIELO");
    a.GravarArquivo(nome);
    pdv::tef::teste::TRespostaRoteiro r;
    r.LeArquivo(nome);
    ASSERT_EQ(r.Rede, "CIELO");
    EXPECT_THROW(r.LeArquivo(dir.filePath("nao_existe.tef").toStdString()), EKitTEFArquivo);
    EXPECT_EQ(r.Rede, "");
    EXPECT_EQ(r.Conteudo().Count(), 0);
}

TEST(TefResposta, ClearEAssign)
{
    pdv::tef::teste::TRespostaRoteiro r;
    r.TipoPessoa = 'F';
    r.Parcelas.Add({});
    r.Clear();
    // The person type is reset to a blank, not to a zero character.
    EXPECT_EQ(r.TipoPessoa, ' ');
    EXPECT_EQ(r.Parcelas.Count(), 0);
    EXPECT_EQ(r.CorrespBancarios.Count(), 0);

    pdv::tef::teste::TRespostaRoteiro origem;
    // These lines are the source of the properties: 009-000 with "0" makes Sucesso true, 012-000
    // is the NSU and 899-104 the network.
    origem.Conteudo().GravaInformacao(9, 0, "0");
    origem.Conteudo().GravaInformacao(12, 0, "777");
    origem.Conteudo().GravaInformacao(899, 104, "GETNET");
    origem.ConteudoToProperty();
    origem.SetArqBackup("  /tmp/x.tef ");
    origem.NSU = "alterado";  // the copy derives it again from the lines
    pdv::tef::teste::TRespostaRoteiro copia;
    // Assign copies the lines and works the properties out again, so NSU returns to 777 and a
    // change made to the property alone is lost. The backup path is not among the lines set here
    // but still arrives, without its outer blanks.
    copia.Assign(origem);
    EXPECT_TRUE(copia.Sucesso);
    EXPECT_EQ(copia.NSU, "777");
    EXPECT_EQ(copia.Rede, "GETNET");
    EXPECT_EQ(copia.ArqBackup(), "/tmp/x.tef");
}

TEST(TefResposta, DadosDoCartaoNaoVaoAoArquivo)
{
    QTemporaryDir dir;
    const std::string nome = dir.filePath("c.tef").toStdString();
    pdv::tef::teste::TRespostaRoteiro r;
    r.Conteudo().GravaInformacao(740, 0, "4111111111111234");
    r.Conteudo().GravaInformacao(741, 0, "12/30");
    r.Conteudo().GravaInformacao(12, 0, "1");
    r.GravarArquivo(nome);
    const std::string bytes = LerBytes(nome);
    EXPECT_EQ(bytes, "012-000 = 1\r\n740-000 = 411111******1234\r\n");
    // The response in memory keeps what the provider sent.
    EXPECT_EQ(r.Conteudo().LeInformacao(740, 0).AsString(), "4111111111111234");
}

}  // namespace
