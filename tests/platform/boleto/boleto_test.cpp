// Bank-slip component: check digits, due factor, the bar code and digit
// line of each bank layout (recomputed here apart from the component), the
// drawn bar code read back by zbarimg, the PDF, the printer and e-mail
// paths, the settings file and the errors for missing bank data.
#include "platform/boleto/KitBoleto.h"
#include "platform/net/DAZaRevo.h"

#include <sys/stat.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

using namespace pdv::boleto;

namespace {

// Reference check digits written apart from the component's.
int RefMod10(const std::string& d) {
    // Weights run 2, 1, 2, 1 from the rightmost digit, so the last digit is always doubled
    // whatever the length.
    int soma = 0;
    bool dois = true;
    for (auto it = d.rbegin(); it != d.rend(); ++it, dois = !dois) {
        int p = (*it - '0') * (dois ? 2 : 1);
        // A product has at most two digits, so taking 9 away gives the same as adding its digits:
        // 2 * 8 = 16 becomes 7.
        soma += p > 9 ? p - 9 : p;
    }
    // The outer remainder turns 10 into 0 when the sum is already a multiple of ten.
    return (10 - soma % 10) % 10;
}
// Weights 2 to 9 start at the rightmost digit and begin again at 2 on the ninth. The remainder is
// 0 to 10, so 11 minus it is 1 to 11, and both 10 and 11 become 1. The result is thus 1 to 9, and
// a bar code whose general digit is 0 cannot pass.
int RefMod11Geral(const std::string& d) {
    const int pesos[] = {2, 3, 4, 5, 6, 7, 8, 9};
    int soma = 0, i = 0;
    for (auto it = d.rbegin(); it != d.rend(); ++it, ++i) soma += (*it - '0') * pesos[i % 8];
    const int dv = 11 - soma % 11;
    return dv >= 10 || dv == 0 ? 1 : dv;
}

// The general digit and the three field digits of the digit line, and the
// way back from the digit line to the bar code.
void ConfereCodigoELinha(const QString& codigo, const QString& linha) {
    const std::string c = codigo.toStdString();
    // The fatal checks on length protect the fixed positions used below. They end only this
    // helper, so the calling test goes on with its next comparison.
    ASSERT_EQ(c.size(), 44u);
    // The general digit sits at index 4 and is left out of its own sum, which covers the other 43
    // digits.
    EXPECT_EQ(c[4] - '0', RefMod11Geral(c.substr(0, 4) + c.substr(5))) << c;
    std::string l = linha.toStdString();
    // 47 digits, three points and four spaces make 54 characters.
    ASSERT_EQ(l.size(), 54u) << l;
    std::string d;
    for (char ch : l)
        if (ch != '.' && ch != ' ') d += ch;
    ASSERT_EQ(d.size(), 47u);
    // Each field is followed by its own digit: field 1 is digits 0 to 8 with its check at 9, field
    // 2 is 10 to 19 with its check at 20, field 3 is 21 to 30 with its check at 31. The first
    // field is one digit shorter than the others.
    EXPECT_EQ(d[9] - '0', RefMod10(d.substr(0, 9)));
    EXPECT_EQ(d[20] - '0', RefMod10(d.substr(10, 10)));
    EXPECT_EQ(d[31] - '0', RefMod10(d.substr(21, 10)));
    // The digit line holds the bar code in another order. Bank and currency (4) come first, then
    // the general digit from index 32, then due factor and amount (14) from 33, and last the 25
    // free digits, which the line spreads over its three fields as 5, 10 and 10. That adds up to
    // 44, so a digit put in the wrong field shows even when its check digit is right.
    const std::string volta = d.substr(0, 4) + d.substr(32, 1) + d.substr(33, 14) + d.substr(4, 5) +
                              d.substr(10, 10) + d.substr(21, 10);
    EXPECT_EQ(volta, c);
}

// One bank layout with its input and the results expected from it. The texts are UTF-8 and an
// empty one leaves that field blank. linhaEsperada may be null, and then the digit line is checked
// only by rebuilding the bar code from it.
struct Caso {
    TKitTipoCobranca banco;
    const char* agencia;
    const char* conta;
    const char* codigoCedente;
    const char* convenio;
    const char* modalidade;
    const char* carteira;
    const char* nossoNumero;
    const char* codigoEsperado;
    const char* linhaEsperada;
    const char* nossoNumeroImpresso;
};

// Reference values worked out from the published layouts; vencimento
// 10/03/2025 (factor 1016, after the restart) and R$ 1.234,56 throughout.
const Caso kCasos[] = {
    {TKitTipoCobranca::cobBancoDoBrasil, "1234", "12345", "", "1234567", "", "17", "17123",
     "00193101600001234560000001234567000001712317",
     "00190.00009 01234.567004 00017.123175 3 10160000123456", "12345670000017123"},
    {TKitTipoCobranca::cobBancoDoBrasil, "1234", "12345", "", "123456", "", "18", "123",
     "00191101600001234561234560012312340001234518", nullptr, "12345600123-4"},
    {TKitTipoCobranca::cobBradesco, "1234", "12345", "", "", "", "09", "123",
     "23791101600001234561234090000000012300123450",
     "23791.23405 90000.000019 23001.234501 1 10160000123456", "09/00000000123-9"},
    {TKitTipoCobranca::cobItau, "0057", "12345", "", "", "", "109", "12345678",
     "34191101600001234561091234567800057123457000",
     "34191.09123 34567.800056 71234.570001 1 10160000123456", "109/12345678-0"},
    {TKitTipoCobranca::cobCaixaEconomica, "1234", "", "123456", "", "", "RG", "123",
     "10495101600001234561234560000100040000001230",
     "10491.23456 60000.100044 00000.012302 5 10160000123456", "14/000000000000123-1"},
    {TKitTipoCobranca::cobSantander, "1234", "", "1234567", "", "", "101", "123",
     "03391101600001234569123456700000000012360101",
     "03399.12347 56700.000005 00123.601015 1 10160000123456", "000000000123-6"},
    {TKitTipoCobranca::cobBancoobSicoob, "4321", "", "12345", "", "01", "1", "123",
     "75691101600001234561432101001234500001233001",
     "75691.43212 01001.234507 00012.330015 1 10160000123456", "0000123-3"},
};

// Sets only what belongs to the bank and the payee. Carteira and nosso número vary by title and
// are set in Titulo.
void Configura(TKitBoleto& b, const Caso& c) {
    b.Banco.TipoCobranca = c.banco;
    b.Cedente.NomeCedente = QStringLiteral("Loja Teste Ltda");
    b.Cedente.CNPJCPF = QStringLiteral("12345678000195");
    b.Cedente.Agencia = QString::fromUtf8(c.agencia);
    b.Cedente.Conta = QString::fromUtf8(c.conta);
    b.Cedente.CodigoCedente = QString::fromUtf8(c.codigoCedente);
    b.Cedente.Convenio = QString::fromUtf8(c.convenio);
    b.Cedente.Modalidade = QString::fromUtf8(c.modalidade);
}

// Adds a complete, valid title to the component's list and returns a reference to it, so a test
// can spoil or change one field afterwards and the component sees the change. The default amount
// is 123456 cents, the R$ 1.234,56 of the reference rows.
TKitTitulo& Titulo(TKitBoleto& b, const Caso& c, pdv::Currency valor = pdv::Currency::cents(123456)) {
    auto& t = b.CriarTituloNaLista();
    t.Vencimento = QDate(2025, 3, 10);
    t.DataDocumento = QDate(2025, 2, 10);
    t.NumeroDocumento = QStringLiteral("123");
    t.EspecieDoc = QStringLiteral("DM");
    t.Carteira = QString::fromUtf8(c.carteira);
    t.NossoNumero = QString::fromUtf8(c.nossoNumero);
    t.ValorDocumento = valor;
    t.LocalPagamento = QStringLiteral("Pagável em qualquer banco até o vencimento");
    t.Mensagem = QStringList{QStringLiteral("Não receber após 30 dias do vencimento.")};
    t.Sacado.NomeSacado = QStringLiteral("José da Conceição");
    t.Sacado.CNPJCPF = QStringLiteral("12345678909");
    t.Sacado.Logradouro = QStringLiteral("Rua das Flores");
    t.Sacado.Numero = QStringLiteral("10");
    t.Sacado.Cidade = QStringLiteral("São Paulo");
    t.Sacado.UF = QStringLiteral("SP");
    t.Sacado.CEP = QStringLiteral("01001-000");
    return t;
}

// Returns the text of the BoletoError that f raises, or an empty string when it raises none, so an
// empty result means the call went through. An exception of another type is not caught and fails
// the test.
QString Mensagem(const std::function<void()>& f) {
    try {
        f();
    } catch (const BoletoError& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

QStringList LerComZbar(const QString& png) {
    QProcess p;
    // All symbologies are switched off before interleaved 2 of 5 is switched on, so other marks on
    // the page cannot be reported as codes. Raw output leaves the symbology name out, and each
    // line is then just the digits.
    p.start(QStringLiteral("zbarimg"),
            {"--nodbus", "--raw", "-q", "-Sdisable", "-Si25.enable", png});
    // A decoder that is missing or does not end within 30 seconds fails here, and the list stays
    // empty or partial.
    EXPECT_TRUE(p.waitForFinished(30000));
    QStringList l;
    for (const QString& s : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
        l << s.trimmed();
    // The decoder's order need not be the order on the page, so the result is sorted. A caller
    // that expects several codes must sort its own list too.
    l.sort();
    return l;
}

}  // namespace

TEST(BoletoDigitos, Modulo10e11) {
    // 261533: digit 4 by modulus 10 (products 6,3,10->1,1,12->3,2 sum 16)
    // and 9 by modulus 11 (sum 90, remainder 2).
    struct {
        const char* d;
        int m10, m11;
    } casos[] = {
        {"261533", 4, 9},
        {"0", 0, 1},     // 11 - 0 = 11 -> 1
        {"6", 7, 1},     // 12 -> remainder 1, 11 - 1 = 10 -> 1
        {"5", 9, 1},     // 10 -> remainder 10, 11 - 10 = 1
        {"001900000", 9, 6},  // 9 + 2 = 11 -> 9; 9*7 + 1*8 = 71, remainder 5 -> 6
    };
    // Each value is compared with the table and with the reference function. The fixed numbers
    // would show a mistake that both implementations share.
    for (const auto& c : casos) {
        EXPECT_EQ(Modulo10(QString::fromLatin1(c.d)), c.m10) << c.d;
        EXPECT_EQ(Modulo11CodigoBarras(QString::fromLatin1(c.d)), c.m11) << c.d;
        EXPECT_EQ(Modulo10(QString::fromLatin1(c.d)), RefMod10(c.d)) << c.d;
        EXPECT_EQ(Modulo11CodigoBarras(QString::fromLatin1(c.d)), RefMod11Geral(c.d)) << c.d;
    }
}

TEST(BoletoDigitos, FatorVencimentoReiniciaEm2025) {
    // The factor counts days from this date, and 1000 falls on 3 July 2000.
    EXPECT_EQ(FatorVencimento(QDate(1997, 10, 7)), 0);
    EXPECT_EQ(FatorVencimento(QDate(2000, 7, 3)), 1000);
    EXPECT_EQ(FatorVencimento(QDate(2025, 2, 21)), 9999);
    // The bar code has four digits for the factor, so the day after 9999 goes back to 1000 and not
    // to 10000 or 0. 10 March 2025 is 16 days later, which gives the 1016 used in the reference
    // rows.
    EXPECT_EQ(FatorVencimento(QDate(2025, 2, 22)), 1000);
    EXPECT_EQ(FatorVencimento(QDate(2025, 3, 10)), 1016);
    EXPECT_EQ(FatorVencimento(QDate(2049, 10, 13)), 9999);  // end of the next cycle
    EXPECT_EQ(FatorVencimento(QDate(2049, 10, 14)), 1000);
    // A null date gives 0 here, the same as the base date. It is MontarCodigoBarras that refuses a
    // title without a due date.
    EXPECT_EQ(FatorVencimento(QDate()), 0);
    // Dates before the base give a negative factor and not an error.
    EXPECT_LT(FatorVencimento(QDate(1997, 10, 6)), 0);
}

TEST(BoletoBancos, CodigoDeBarrasLinhaDigitavelENossoNumero) {
    for (const auto& c : kCasos) {
        TKitBoleto b;
        Configura(b, c);
        // The reference stays tied to the title in the list, which is where Preparar writes the
        // bar code, the digit line and the printed nosso número read below.
        auto& t = Titulo(b, c);
        // Banco do Brasil has two rows, so the convênio is added to tell them apart in a failure.
        SCOPED_TRACE(TipoCobrancaToStr(c.banco).toStdString() + " " + c.convenio);
        ASSERT_NO_THROW(b.Preparar());
        EXPECT_EQ(t.CodigoBarras.toStdString(), c.codigoEsperado);
        ConfereCodigoELinha(t.CodigoBarras, t.LinhaDigitavel);
        if (c.linhaEsperada) {
            EXPECT_EQ(t.LinhaDigitavel.toStdString(), c.linhaEsperada);
        }
        EXPECT_EQ(t.NossoNumeroFormatado.toStdString(), c.nossoNumeroImpresso);
        // The first three digits are the bank's number, compared as integers: "001" reads as 1.
        EXPECT_EQ(t.CodigoBarras.left(3).toInt(), b.Banco.Numero());
    }
}

TEST(BoletoBancos, DigitosDoNossoNumeroPublicados) {
    // Bradesco: carteira 19, nosso número 2 -> DV 8 (sum 69, remainder 3);
    // carteira 09, nosso número 2 -> remainder 1, printed "P".
    TKitBoleto b;
    // The printed nosso número is worked out from the title passed in, which need not be in the
    // list. With weights 2 to 7 from the right, carteira 19 gives 2*2 + 9*7 + 1*2 = 69. Carteira
    // 09 loses the last term and gives 67, whose remainder of 1 would need the two-digit result
    // 10, hence the letter.
    b.Banco.TipoCobranca = TKitTipoCobranca::cobBradesco;
    b.Cedente.Agencia = "1234";
    b.Cedente.Conta = "12345";
    TKitTitulo t;
    t.Carteira = "19";
    t.NossoNumero = "2";
    EXPECT_EQ(b.MontarCampoNossoNumero(t), "19/00000000002-8");
    t.Carteira = "09";
    EXPECT_EQ(b.MontarCampoNossoNumero(t), "09/00000000002-P");
}

TEST(BoletoBancos, ValorZeroMaximoEDatas) {
    const Caso& c = kCasos[2];
    TKitBoleto b;
    Configura(b, c);
    // This is a copy, so the changes below do not reach the list; MontarCodigoBarras works on the
    // title it is given. Characters 9 to 18 of the bar code are the amount in cents, and R$
    // 99.999.999,99 is the largest that fits.
    TKitTitulo t = Titulo(b, c, pdv::Currency::cents(9999999999LL));
    EXPECT_EQ(b.MontarCodigoBarras(t).mid(9, 10), "9999999999");
    // Zero is accepted and printed as ten zeros.
    t.ValorDocumento = pdv::Currency(0);
    EXPECT_EQ(b.MontarCodigoBarras(t).mid(9, 10), "0000000000");
    // One cent over the limit needs eleven digits. It must raise, since a cut or longer field
    // would give a wrong amount or shift the free digits.
    t.ValorDocumento = pdv::Currency::cents(10000000000LL);
    EXPECT_TRUE(Mensagem([&] { b.MontarCodigoBarras(t); }).contains("ValorDocumento"));
    t.ValorDocumento = pdv::Currency::cents(-1);
    EXPECT_TRUE(Mensagem([&] { b.MontarCodigoBarras(t); }).contains("ValorDocumento"));
    // The amount is made valid again first, so the next error can only come from the due date.
    t.ValorDocumento = pdv::Currency::cents(100);
    t.Vencimento = QDate();
    EXPECT_TRUE(Mensagem([&] { b.MontarCodigoBarras(t); }).contains("Vencimento"));
    t.Vencimento = QDate(2025, 2, 21);
    // Characters 5 to 8 are the due factor, checked on both sides of the restart.
    EXPECT_EQ(b.MontarCodigoBarras(t).mid(5, 4), "9999");
    t.Vencimento = QDate(2025, 2, 22);
    EXPECT_EQ(b.MontarCodigoBarras(t).mid(5, 4), "1000");
}

TEST(BoletoBancos, DadosFaltandoOuLongosNomeiamOCampo) {
    // Each entry starts from the valid row caso of kCasos, spoils one field and names the text the
    // error must contain. The overlong values are just past the field width seen in the reference
    // codes: a nosso número of 11 digits where 10 fit, an Itaú account of 6 where 5 fit.
    struct Erro {
        int caso;
        std::function<void(TKitBoleto&, TKitTitulo&)> muda;
        const char* trecho;
    } erros[] = {
        {0, [](TKitBoleto& b, TKitTitulo&) { b.Cedente.Convenio.clear(); }, "Convênio"},
        {0, [](TKitBoleto& b, TKitTitulo&) { b.Cedente.Convenio = "12345"; }, "6 ou 7 dígitos"},
        {0, [](TKitBoleto&, TKitTitulo& t) { t.NossoNumero = "12345678901"; }, "Nosso número"},
        {1, [](TKitBoleto& b, TKitTitulo&) { b.Cedente.Conta = "123456789"; }, "Conta"},
        {2, [](TKitBoleto& b, TKitTitulo&) { b.Cedente.Agencia.clear(); }, "Agência"},
        {2, [](TKitBoleto&, TKitTitulo& t) { t.Carteira.clear(); }, "Carteira"},
        {2, [](TKitBoleto&, TKitTitulo& t) { t.NossoNumero = "12A"; }, "apenas números"},
        {3, [](TKitBoleto& b, TKitTitulo&) { b.Cedente.Conta = "123456"; }, "Conta"},
        {3, [](TKitBoleto&, TKitTitulo& t) { t.NossoNumero.clear(); }, "Nosso número"},
        {4, [](TKitBoleto& b, TKitTitulo&) { b.Cedente.CodigoCedente.clear(); }, "Código do cedente"},
        {5, [](TKitBoleto&, TKitTitulo& t) { t.Carteira = "1010"; }, "Carteira"},
        {6, [](TKitBoleto& b, TKitTitulo&) { b.Cedente.Modalidade.clear(); }, "Modalidade"},
        {6, [](TKitBoleto& b, TKitTitulo&) { b.Cedente.CodigoCedente = "12345678"; }, "Código do cedente"},
        {6, [](TKitBoleto& b, TKitTitulo&) { b.Banco.TipoCobranca = TKitTipoCobranca::cobNenhum; },
         "Banco não suportado"},
    };
    for (const auto& e : erros) {
        // A new component for each entry keeps one spoiled field from causing the next error.
        TKitBoleto b;
        Configura(b, kCasos[e.caso]);
        TKitTitulo& t = Titulo(b, kCasos[e.caso]);
        e.muda(b, t);
        const QString m = Mensagem([&] { b.Preparar(); });
        EXPECT_TRUE(m.contains(QString::fromUtf8(e.trecho))) << e.caso << " " << e.trecho << ": " << m.toStdString();
        // A refused title must not be left with a bar code that could be printed.
        EXPECT_TRUE(t.CodigoBarras.isEmpty());
    }
}

TEST(BoletoBancos, ErroNumTituloNaoMudaOsOutros) {
    TKitBoleto b;
    Configura(b, kCasos[2]);
    Titulo(b, kCasos[2]);
    // The first title is valid and the second has no nosso número.
    Titulo(b, kCasos[2]).NossoNumero.clear();
    const QString m = Mensagem([&] { b.Preparar(); });
    // The message counts titles from 1, as an operator would.
    EXPECT_TRUE(m.startsWith("Boleto 2")) << m.toStdString();
    // The valid first title has no bar code either, so Preparar has to work out the whole list
    // before it stores a result in it.
    EXPECT_TRUE(b.ListadeBoletos[0].CodigoBarras.isEmpty());
}

TEST(BoletoBancos, LinhaDigitavelRecusaCodigoInvalido) {
    EXPECT_FALSE(Mensagem([] { TKitBoleto::MontarLinhaDigitavel("123"); }).isEmpty());
    // The length is the right 44 here but the last character is a letter, so a check on length
    // alone would let it through.
    EXPECT_FALSE(Mensagem([] { TKitBoleto::MontarLinhaDigitavel(QString(43, u'1') + u'x'); }).isEmpty());
}

TEST(BoletoI25, Modulos) {
    // "00": start 1111, pair of zeros NNWWN/NNWWN interleaved, stop 311.
    EXPECT_EQ(ModulosI25("00"), (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 3, 3, 1, 1, 3, 1, 1}));
    // Start takes 4 modules, each pair of digits 10 and stop 3, so 44 digits give 4 + 220 + 3 =
    // 227 widths.
    EXPECT_EQ(ModulosI25(QString(44, u'7')).size(), 4u + 22 * 10 + 3);
    // Digits are coded in pairs, one in the bars and one in the spaces, so an odd count cannot be
    // drawn.
    EXPECT_FALSE(Mensagem([] { ModulosI25("123"); }).isEmpty());
    EXPECT_FALSE(Mensagem([] { ModulosI25("1a"); }).isEmpty());
}

// What is drawn is read back by an independent decoder.
TEST(BoletoPagina, CodigoDesenhadoLidoPeloZbar) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& c : {kCasos[0], kCasos[4]}) {
        TKitBoleto b;
        Configura(b, c);
        Titulo(b, c);
        // Page 0 at 300 dots per inch. Preparar is not called first: drawing works out the bar
        // code on its own.
        const QImage img = b.RenderizarPagina(0, 300);
        const QString png = dir.filePath("pagina.png");
        ASSERT_TRUE(img.save(png));
        EXPECT_EQ(LerComZbar(png), QStringList{QString::fromLatin1(c.codigoEsperado)});
    }
}

TEST(BoletoPagina, LogoDoCedenteQuandoOArquivoCarrega) {
    QTemporaryDir dir;
    QImage vermelho(200, 100, QImage::Format_RGB32);
    // A plain red image makes one pixel enough to tell whether the logo was drawn.
    vermelho.fill(Qt::red);
    const QString logo = dir.filePath("kit_logo.png");
    ASSERT_TRUE(vermelho.save(logo));
    TKitBoleto b;
    Configura(b, kCasos[2]);
    auto& t = Titulo(b, kCasos[2]);
    // At 100 dots per inch, 15 mm is 15 / 25.4 * 100, about 59 pixels. The page is drawn again on
    // each call, so the second call sees the logo set in between.
    auto corNoLogo = [&] { return b.RenderizarPagina(0, 100).pixelColor(59, 59); };  // 15 mm, 15 mm
    // Checked before the logo is set, to show that the red does not come from the page itself.
    EXPECT_NE(corNoLogo(), QColor(Qt::red));
    t.ArquivoLogoEmp = logo;
    EXPECT_EQ(corNoLogo(), QColor(Qt::red));
}

TEST(BoletoPagina, CarneTresPorPaginaEFaturaDetalhada) {
    QTemporaryDir dir;
    TKitBoleto b;
    Configura(b, kCasos[2]);
    b.Report.LayOut = TKitBolLayOut::lCarne;
    QStringList esperados;
    for (int i = 1; i <= 4; ++i) {
        // Amount, nosso número and due date differ for each title, so the four bar codes differ
        // and a repeated or missing slip shows in the decoded list.
        auto& t = Titulo(b, kCasos[2], pdv::Currency::cents(10000 * i));
        t.NossoNumero = QString::number(i);
        t.Vencimento = QDate(2025, 3, 10).addMonths(i - 1);
    }
    // Called here so that the bar codes to compare with exist before the pages are drawn.
    b.Preparar();
    for (int i = 0; i < 3; ++i) esperados << b.ListadeBoletos[i].CodigoBarras;
    esperados.sort();
    // Three slips fit on a page, so four titles need two and the last one stands alone on page 1.
    EXPECT_EQ(b.QuantidadePaginas(), 2);
    const QString png = dir.filePath("carne.png");
    ASSERT_TRUE(b.RenderizarPagina(0).save(png));
    EXPECT_EQ(LerComZbar(png), esperados);
    ASSERT_TRUE(b.RenderizarPagina(1).save(png));
    EXPECT_EQ(LerComZbar(png), QStringList{b.ListadeBoletos[3].CodigoBarras});

    // Invoice with detail lines and the back page.
    b.Report.LayOut = TKitBolLayOut::lFaturaDetal;
    // Removes the four titles but keeps the payee and bank data, so the next title can be drawn
    // without another Configura.
    b.Clear();
    auto& t = Titulo(b, kCasos[2]);
    // The empty entry checks that a blank detail line is accepted.
    t.Detalhamento << "Descrição Produto/Serviço 0 ...... Valor:   R$ 308,64" << "" << "Desconto ... Valor: R$ 0,00";
    t.Verso = true;
    // One title with Verso set takes two pages, front and back.
    EXPECT_EQ(b.QuantidadePaginas(), 2);
    ASSERT_TRUE(b.RenderizarPagina(0).save(png));
    // The title's bar code is filled in by the drawing above, as Preparar was not called for it.
    EXPECT_EQ(LerComZbar(png), QStringList{t.CodigoBarras});
    // Page indexes start at 0, so with two pages index 2 is out of range and raises.
    EXPECT_FALSE(Mensagem([&] { b.RenderizarPagina(2); }).isEmpty());
}

TEST(BoletoPagina, GerarPdfEImprimirEmArquivo) {
    QTemporaryDir dir;
    TKitBoleto b;
    Configura(b, kCasos[3]);
    Titulo(b, kCasos[3]).ArquivoLogoEmp = dir.filePath("nao-existe.png");  // a logo that does not load is skipped
    b.Report.NomeArquivo = dir.filePath("boleto.pdf");
    ASSERT_NO_THROW(b.GerarPDF());
    QFile f(b.Report.NomeArquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"boleto.pdf"});  // no temporary left
    struct stat st {};
    // Read with stat so that the permission bits are checked as stored: owner read and write, and
    // nothing for group or others.
    ASSERT_EQ(::stat(QFile::encodeName(b.Report.NomeArquivo).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // the payer's name, document and amount

    // A bad title raises before the file is touched: the earlier PDF stays.
    const qint64 antes = QFileInfo(b.Report.NomeArquivo).size();
    // The title is made invalid after a good file was written, so the same file name is used by
    // the failing call.
    b.ListadeBoletos[0].NossoNumero.clear();
    EXPECT_TRUE(Mensagem([&] { b.GerarPDF(); }).contains("Nosso número"));
    EXPECT_EQ(QFileInfo(b.Report.NomeArquivo).size(), antes);
    b.ListadeBoletos[0].NossoNumero = "1";

    // The parent folders do not exist and are not created by GerarPDF.
    b.Report.NomeArquivo = dir.filePath("sem/pasta/boleto.pdf");
    EXPECT_TRUE(Mensagem([&] { b.GerarPDF(); }).contains("Não foi possível gravar"));
    b.Report.NomeArquivo.clear();
    EXPECT_FALSE(Mensagem([&] { b.GerarPDF(); }).isEmpty());

    // Printing: the test hook turns the printer into a PDF file.
    const QString impresso = dir.filePath("impresso.pdf");
    b.Report.PrinterName = "Impressora Boletos";
    // The hook receives the printer before anything is sent to it. Redirected to a file, the job
    // needs no printer with the name set above.
    b.OnConfigurarImpressora = [&](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(impresso);
    };
    ASSERT_NO_THROW(b.Imprimir());
    QFile g(impresso);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_TRUE(g.readAll().startsWith("%PDF"));

    // Without the hook an unknown printer is refused, nothing is queued.
    b.OnConfigurarImpressora = nullptr;
    b.Report.PrinterName = "Impressora que nao existe";
    EXPECT_FALSE(Mensagem([&] { b.Imprimir(); }).isEmpty());
}

TEST(BoletoConfiguracao, LerIni) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("pdv_Boleto.ini");
    {
        // The inner block closes the file, which writes out its buffer before LerConfiguracao
        // opens it.
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Beside plain keys, the text has a comment line, spaces around an equals sign, an unknown
        // key and an unknown section. None of these may raise, and the spaces must not end up in
        // the value.
        f.write("; configuração de teste\n"
                "[Cedente]\nNomeCedente=Padaria São João Ltda\nAgencia = 1234\nConta=12345\nChaveDesconhecida=x\n"
                "[Banco]\nTipoCobranca=cobBradesco\nTamanhoMaximoNossoNum=11\n"
                "[Boleto]\nLayoutRemessa=c400\nDirLogos=/tmp/logos\n"
                "[Report]\nLayOut=lCarne\nSoftwareHouse=Pelmara\nMostrarPreview=S\n"
                "[Outra]\nQualquer=1\n");
    }
    TKitBoleto b;
    b.Cedente.Cidade = "Campinas";  // absent keys keep their values
    b.LerConfiguracao(ini);
    EXPECT_EQ(b.Cedente.NomeCedente, "Padaria São João Ltda");
    EXPECT_EQ(b.Cedente.Agencia, "1234");
    EXPECT_EQ(b.Cedente.Conta, "12345");
    EXPECT_EQ(b.Cedente.Cidade, "Campinas");
    EXPECT_EQ(b.Banco.TipoCobranca, TKitTipoCobranca::cobBradesco);
    EXPECT_EQ(b.Banco.TamanhoMaximoNossoNum, 11);
    EXPECT_EQ(b.LayoutRemessa, TKitLayoutRemessa::c400);
    EXPECT_EQ(b.DirLogos, "/tmp/logos");
    EXPECT_EQ(b.Report.LayOut, TKitBolLayOut::lCarne);
    EXPECT_EQ(b.Report.SoftwareHouse, "Pelmara");
    // The letter S in the file stands for true.
    EXPECT_TRUE(b.Report.MostrarPreview);

    // A bad value names key and line, and nothing of that file is applied.
    const char* ruins[] = {"[Cedente]\nNomeCedente=Outro\n[Banco]\nTipoCobranca=cobInexistente\n",
                           "[Report]\nLayOut=lNada\n", "[Boleto]\nLayoutRemessa=c300\n",
                           "[Banco]\nTamanhoMaximoNossoNum=abc\n", "[Cedente\n", "sem igual\n"};
    for (const char* r : ruins) {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(r);
        // Closed before the read, or the text could still be in the buffer.
        f.close();
        const QString m = Mensagem([&] { b.LerConfiguracao(ini); });
        EXPECT_TRUE(m.contains("linha")) << r << m.toStdString();
        // Still the name from the first, good file: the values are stored only once the whole file
        // has been accepted.
        EXPECT_EQ(b.Cedente.NomeCedente, "Padaria São João Ltda");
        EXPECT_EQ(b.Report.LayOut, TKitBolLayOut::lCarne);
    }
    EXPECT_TRUE(Mensagem([&] { b.LerConfiguracao(dir.filePath("falta.ini")); }).contains("não encontrado"));

    // A file saved in the Windows ANSI code page keeps its accents.
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Byte E9 is é in that code page. In UTF-8 it would have to be followed by continuation bytes,
    // and the letter r is not one, so the text is not valid UTF-8 and has to be read the other
    // way.
    f.write("[Cedente]\nBairro=Jardim Am\xe9rica\n");
    f.close();
    b.LerConfiguracao(ini);
    EXPECT_EQ(b.Cedente.Bairro, QStringLiteral("Jardim América"));
}

TEST(BoletoConfiguracao, NomesDeTipoELayout) {
    TKitTipoCobranca t;
    EXPECT_TRUE(StrToTipoCobranca("cobBancoobSicoob", t));
    EXPECT_EQ(t, TKitTipoCobranca::cobBancoobSicoob);
    // Names are matched with upper and lower case. On failure the output is set to cobNenhum and
    // does not keep the bank found by the earlier call.
    EXPECT_FALSE(StrToTipoCobranca("cobbradesco", t));
    EXPECT_EQ(t, TKitTipoCobranca::cobNenhum);
    EXPECT_EQ(TipoCobrancaToStr(TKitTipoCobranca::cobCaixaEconomica), "cobCaixaEconomica");
    const QStringList l = NomesLayOut();
    // The positions are checked as well as the count, so a layout inserted in the middle or moved
    // fails here.
    ASSERT_EQ(l.size(), 11);
    EXPECT_EQ(l.indexOf("lFaturaDetal"), 6);
    EXPECT_EQ(l.indexOf("lCarneA5"), 10);
}

TEST(BoletoConfiguracao, EnviarBoletoSemWebService) {
    TKitBoleto b;
    // No bank address in the settings: nothing is sent and the operator is
    // told what is missing.
    EXPECT_TRUE(Mensagem([&] { b.EnviarBoleto({}); }).contains("serviço de registro de boletos não configurado"));
}

TEST(BoletoRegistro, NadaVaiAoBancoSemPastaDasAnotacoes) {
    TKitBoleto b;
    // The addresses are filled in to get past the check of the settings. They point to a loopback
    // port where no service is expected, so an attempt to connect would give a network error and
    // not the message wanted below.
    b.WebService.URLToken = "https://127.0.0.1:1/token";
    b.WebService.URLRegistro = "https://127.0.0.1:1/boletos";
    // The title has only a nosso número, and the complaint must still be about the missing folder
    // for the records.
    b.CriarTituloNaLista().NossoNumero = "123";
    TKitCredenciaisWeb cred;
    cred.ClientID = "cliente";
    cred.ClientSecret = "segredo";
    const QString m = Mensagem([&] { b.EnviarBoleto(cred); });
    EXPECT_TRUE(m.contains("DirLogRegistro")) << m.toStdString();
    // The client secret must not show up in a message the operator sees.
    EXPECT_FALSE(m.contains("segredo"));
}

// What a look-up answer says: the bank's copy of the title, that the bank
// does not know it (only a 404 of the service itself), or neither.
TEST(BoletoRegistro, RespostaDaConsultaPorNossoNumero) {
    const std::string copia =
        R"({"id_boleto":{"nosso_numero":"000123","codigo_barras":"00195000000000150007777777777777777777777777"},)"
        R"("consulta_boleto":{"valor":"150.00","data_vencimento":"2031-03-15"}})";
    // Local to this test and unrelated to the bank rows of the same name. lido tells which of the
    // three outcomes is expected, and mensagem is used only for Erro.
    struct Caso {
        long status;
        std::string corpo;
        enum { Copia, Desconhecido, Erro } lido;
        const char* mensagem;
    };
    // A 404 counts as an unknown title only with a JSON answer from the service. An HTML page or
    // an empty body may come from a wrong address or a proxy, and taking it as unknown could lead
    // to a second registration. A 200 can also be an error, when it carries rejections or, like
    // [1,2], is JSON but not an object.
    const std::vector<Caso> casos{
        {200, copia, Caso::Copia, ""},
        {404, R"({"mensagem_retorno":"TITULO NAO ENCONTRADO"})", Caso::Desconhecido, ""},
        {404, "<html>Not Found</html>", Caso::Erro, "404 sem resposta do serviço"},
        {404, "", Caso::Erro, "404 sem resposta do serviço"},
        {200, R"({"rejeicoes":[{"mensagem":"CONSULTA NAO PERMITIDA"}]})", Caso::Erro, "CONSULTA NAO PERMITIDA"},
        {503, R"({"mensagem_retorno":"INDISPONIVEL"})", Caso::Erro, "INDISPONIVEL"},
        {502, "<html>Bad Gateway</html>", Caso::Erro, "status HTTP 502"},
        {200, "[1,2]", Caso::Erro, "ilegível"},
    };
    // The same title as in copia, written differently: 123 against 000123 and 150 against 150.00.
    // The comparison must go by value and not by text.
    TKitTitulo t;
    t.NossoNumero = "123";
    t.ValorDocumento = *pdv::Currency::parse("150");
    t.Vencimento = QDate(2031, 3, 15);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.corpo);
        if (c.lido == Caso::Erro) {
            EXPECT_TRUE(Mensagem([&] { LerRetornoConsulta(c.corpo, c.status); }).contains(QString::fromUtf8(c.mensagem)));
            continue;
        }
        const auto r = LerRetornoConsulta(c.corpo, c.status);
        // An empty result means the bank does not know the title; errors have already left through
        // the exception.
        ASSERT_EQ(r.has_value(), c.lido == Caso::Copia);
        if (r) {
            // An empty optional means that no difference was found between the title and the
            // bank's copy.
            EXPECT_EQ(ConfereRetornoRegistro(t, *r), std::nullopt);
        }
    }
}

// The record of a registration reads back as it was written; anything else
// in its file is refused, never taken for a state.
TEST(BoletoRegistro, AnotacaoIdaEVolta) {
    TKitAnotacaoRegistro a;
    a.Situacao = TKitSituacaoRegistro::srRegistrado;
    a.NossoNumero = "123";
    // A slash and an accented letter check that the text survives the JSON encoding.
    a.NumeroDocumento = QString::fromUtf8("NF 12/ç");
    a.Valor = *pdv::Currency::parse("150.5");
    a.Vencimento = QDate(2031, 3, 15);
    a.Momento = QDateTime(QDate(2026, 12, 17), QTime(8, 30, 15));
    a.CodigoBarras = "00195000000000150507777777777777777777777777";
    a.LinhaDigitavel = "00190.00009 01234.567890 12345.678901 1 00000000015050";
    a.HTTP_Result = 201;
    // The bank's answer is itself JSON, so its quotes must be escaped when it is stored as text
    // inside the record and come back unchanged.
    a.JSON = R"({"codigo_retorno":"0","id_boleto":{"nosso_numero":"123"}})";
    const std::string corpo = CorpoAnotacaoRegistro(a);
    const TKitAnotacaoRegistro b = LerAnotacaoRegistro(corpo);
    EXPECT_EQ(b.Situacao, a.Situacao);
    EXPECT_EQ(b.NossoNumero, a.NossoNumero);
    EXPECT_EQ(b.NumeroDocumento, a.NumeroDocumento);
    // The raw value is compared, so a loss of decimals hidden by formatting would show.
    EXPECT_EQ(b.Valor.raw(), a.Valor.raw());
    EXPECT_EQ(b.Vencimento, a.Vencimento);
    EXPECT_EQ(b.Momento, a.Momento);
    EXPECT_EQ(b.CodigoBarras, a.CodigoBarras);
    EXPECT_EQ(b.LinhaDigitavel, a.LinhaDigitavel);
    EXPECT_EQ(b.HTTP_Result, 201);
    EXPECT_EQ(b.JSON, a.JSON);
    // The state is stored as a word. Records already on disk depend on it, so a renamed word would
    // make them unreadable.
    EXPECT_NE(corpo.find("\"situacao\": \"registrado\""), std::string::npos) << corpo;
    // Besides empty, cut-off and non-object text, these are records that lack something: an
    // unknown state, a sending state without amount, a registered state without the bank's answer,
    // a status given as text, and a refusal with an empty body. All must give the same error.
    for (const char* ruim : {"", "{", "[]", R"({"situacao":"talvez","valor":"1"})", R"({"situacao":"enviando"})",
                             R"({"situacao":"registrado","valor":"1"})",
                             R"({"situacao":"registrado","valor":"1","resposta":{"status":"201","corpo":"{}"}})",
                             R"({"situacao":"recusado","valor":"1","resposta":{"status":422,"corpo":""}})"}) {
        SCOPED_TRACE(ruim);
        EXPECT_TRUE(Mensagem([&] { LerAnotacaoRegistro(ruim); })
                        .contains(QString::fromUtf8("Anotação de registro de boleto ilegível")));
    }
}

namespace {

// A loopback SMTP server for one message: enough of RFC 5321 for libcurl
// (greeting, EHLO, MAIL, RCPT, DATA, QUIT), keeping what was sent.
class SmtpStandIn {
public:
    // The socket is bound and listening before the thread starts and the constructor returns, so a
    // client can connect at once and waits in the queue until it is accepted.
    SmtpStandIn() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port is left at zero, which makes the system choose a free one; getsockname then
        // tells which.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
        ::listen(fd_, 1);
        th_ = std::thread([this] { Atender(); });
    }
    // Shutting the socket down wakes the thread if it is still waiting in accept because no client
    // came. The join must follow, since destroying a running std::thread ends the program.
    ~SmtpStandIn() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        th_.join();
    }
    int port() const { return port_; }
    // Written by the server thread, each before the reply to the command that carried it, so a
    // client that has received its reply finds them filled in.
    std::string dados, rcpt;

private:
    int fd_ = -1, port_ = 0;
    std::thread th_;
    // Serves a single connection. Bytes are collected in buf and taken out one complete line, or
    // one complete message, at a time.
    void Atender() {
        const int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        // A client that stops sending for ten seconds ends the loop, so the join in the destructor
        // does not wait forever.
        timeval tv{10, 0};
        ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        // MSG_NOSIGNAL keeps a client that has already closed from ending the test process with
        // SIGPIPE.
        auto enviar = [c](const std::string& s) { (void)::send(c, s.data(), s.size(), MSG_NOSIGNAL); };
        enviar("220 teste ESMTP\r\n");
        std::string buf;
        bool emDados = false;
        char b[4096];
        for (;;) {
            const ssize_t n = ::recv(c, b, sizeof b, 0);
            if (n <= 0) break;
            buf.append(b, std::size_t(n));
            // One read can bring several commands or only part of one, so everything complete is
            // handled before reading again and the rest stays in buf.
            for (;;) {
                if (emDados) {
                    // During DATA the text is not split into commands; it ends at a line with a
                    // single point. The search covers the whole buffer, so a marker split over two
                    // reads is still found.
                    const auto fim = buf.find("\r\n.\r\n");
                    if (fim == std::string::npos) break;
                    dados = buf.substr(0, fim);
                    // The marker is five characters long. What follows it, such as QUIT, stays for
                    // the command branch.
                    buf.erase(0, fim + 5);
                    emDados = false;
                    enviar("250 OK\r\n");
                    continue;
                }
                const auto eol = buf.find("\r\n");
                if (eol == std::string::npos) break;
                const std::string l = buf.substr(0, eol);
                buf.erase(0, eol + 2);
                // The hyphen after 250 says that another line follows. Neither encryption nor
                // login is offered, so the client sends the message in plain form.
                if (l.rfind("EHLO", 0) == 0) enviar("250-teste\r\n250 8BITMIME\r\n");
                else if (l.rfind("RCPT", 0) == 0) { rcpt = l; enviar("250 OK\r\n"); }
                else if (l.rfind("DATA", 0) == 0) { emDados = true; enviar("354 envie\r\n"); }
                else if (l.rfind("QUIT", 0) == 0) { enviar("221 tchau\r\n"); ::close(c); return; }
                else enviar("250 OK\r\n");
            }
        }
        ::close(c);
    }
};

}  // namespace

TEST(BoletoEmail, EnviaPdfAnexoPeloComponenteDeEmail) {
    // Declared before the mail component and the bank-slip component, so it is destroyed after
    // both.
    SmtpStandIn smtp;
    pdv::net::TDAZaRevo mail;
    mail.Host = "127.0.0.1";
    mail.Port = QString::number(smtp.port());
    mail.From = "loja@example.com";
    // One attempt, since the server accepts only one connection.
    mail.Attempts = 1;
    mail.TimeoutMs = 10000;
    TKitBoleto b;
    Configura(b, kCasos[5]);
    Titulo(b, kCasos[5]);
    EXPECT_FALSE(Mensagem([&] { b.EnviarEmail("cliente@example.com", "Boleto", {}); }).isEmpty());  // no MAIL
    // Only the address is stored here, so mail must live as long as b uses it.
    b.MAIL = &mail;
    // This call and the next must fail before connecting, or they would use up the server's only
    // connection and the real message would not get through.
    EXPECT_FALSE(Mensagem([&] { b.EnviarEmail("  ", "Boleto", {}); }).isEmpty());
    // A line break inside the recipient would start a new header line, here a hidden copy to
    // another address.
    EXPECT_FALSE(Mensagem([&] { b.EnviarEmail("a@b.com\r\nBcc: x@y.com", "Boleto", {}); }).isEmpty());
    ASSERT_NO_THROW(b.EnviarEmail("cliente@example.com", "Boleto -José", {"SEGUE EM ANEXO BOLETO DE COBRANÇA"}));
    EXPECT_NE(smtp.rcpt.find("cliente@example.com"), std::string::npos);
    // No file name was set in Report, so the attachment carries the name boleto.pdf. The search
    // for its body starts from there and passes over the text part before it.
    const auto pos = smtp.dados.find("boleto.pdf");
    ASSERT_NE(pos, std::string::npos);
    EXPECT_NE(smtp.dados.find("application/pdf"), std::string::npos);
    // The attachment's base64 body starts after the part's blank line.
    const auto corpo = smtp.dados.find("\r\n\r\n", pos);
    ASSERT_NE(corpo, std::string::npos);
    // The body ends at the line break before the next boundary, which starts with two hyphens. The
    // 4 skips the two line breaks found above.
    const auto fim = smtp.dados.find("\r\n--", corpo + 4);
    QByteArray b64 = QByteArray::fromStdString(smtp.dados.substr(corpo + 4, fim - corpo - 4));
    // The encoded text is split into lines for transport, and the breaks are taken out before
    // decoding.
    b64.replace("\r\n", "");
    EXPECT_TRUE(QByteArray::fromBase64(b64).startsWith("%PDF"));
}
