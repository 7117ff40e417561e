// Receivables against a real database: the list's filters, marks, the
// settlement of one and of a batch with their cash-book lines, reversal,
// deletion, entry with monthly copies, the dunning queue, the order roll
// receipt and the page reports read back with pdftotext.
#include "core/Udados.h"
#include "peripherals/posprinter/udmImpressao.h"
#include "platform/host/Host.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/report/Relatorio.h"
#include "platform/ui/ModalTesting.h"
#include "receivables/Receber.h"
#include "receivables/RelatoriosReceber.h"
#include "support/PdfFerramentas.h"
#include "support/TestDb.h"

#include <QFile>
#include <random>

namespace pdv::test {

using pdv::Currency;
using namespace pdv::receivables;

namespace {

// Money literals in the tests go through Currency::parse, whose result is dereferenced without a
// check, so the text must be a valid number with a decimal point, such as "33.34".
Currency c(const char* v) { return *Currency::parse(v); }
// The format is fixed, so a date that does not fit dd/MM/yyyy gives an invalid QDate and no error;
// comparisons built on such a literal would prove nothing.
QDate dia(const char* t) { return QDate::fromString(QString::fromLatin1(t), QStringLiteral("dd/MM/yyyy")); }

}  // namespace

// Each database test starts from the rows seeded here and addresses them by fixed codes: company
// 1, cash account 1, plans 3 and 9, payment forms 1 and 2, customers 2, 3, 4 and 150000. Changing
// one of these codes or rates changes the expected numbers of tests further down. The helpers
// below write and read CRECEBER directly, so a result is checked in the table itself and not
// through the functions under test.
class ReceberTest : public DadosFixture {
protected:
    void SetUp() override
    {
        // Runs first because the statements below already use the db and dados members that the
        // base fixture supplies.
        DadosFixture::SetUp();
        // ID_CAIXA_GERAL = 1 is the account that NovaBaixa proposes, and ID_PLANO_TAXA_CARTAO = 9
        // is the plan that card fees are posted to. JUROS_DIA is 0, so late receivables get no
        // proposed interest unless a test raises the rate, which keeps the amounts of the other
        // tests round.
        db.execute("insert into EMPRESA (CODIGO, RAZAO, FANTASIA, CNPJ, ENDERECO, NUMERO, BAIRRO, CIDADE, UF, FONE, "
                   "ID_CAIXA_GERAL, CARENCIA_JUROS, JUROS_DIA, ID_PLANO_TAXA_CARTAO, PESQUISA_POR_PARTE, "
                   "MENSAGEM_COBRANCA) values (1, 'LOJA TESTE LTDA', 'LOJA TESTE', '12.345.678/0001-95', 'RUA A', '10', "
                   "'CENTRO', 'CURITIBA', 'PR', '4133334444', 1, 5, 0, 9, 'N', 'Olá, constam parcelas em aberto:')");
        db.execute("insert into CONTAS (CODIGO, EMPRESA, DESCRICAO, TIPO) values (1, 1, 'CAIXA GERAL', 'C')");
        db.execute("insert into PLANO (CODIGO, DESCRICAO, DC) values (3, 'RECEBIMENTOS', 'C')");
        db.execute("insert into PLANO (CODIGO, DESCRICAO, DC) values (9, 'TAXA CARTAO', 'D')");
        db.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, TAXA) values (1, 'DINHEIRO', 'D', 0)");
        // The 2.5 % rate drives the fee lines checked later: 200.00 gives 5.00 and 150.00 gives
        // 3.75.
        db.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, TAXA) values (2, 'CARTAO CREDITO', 'C', 2.5)");
        // The four phone numbers are the dunning cases: eleven digits, ten digits, a masked
        // number, and a good number on a customer with a six-digit code.
        pessoa(2, "MARIA CLIENTE", "11987654321");
        pessoa(3, "JOSE DA SILVA", "1187654321");
        pessoa(4, "ANA MASCARADA", "(11)98765-4321");
        pessoa(150000, "CLIENTE ALTO", "21987654321");
        dados->idEmpresa = 1;
        // User 5 is expected in FK_USUARIO of marked rows, and the name CAIXA1 on the printed
        // receipt.
        dados->idUsuario = 5;
        dados->vUsuario = "CAIXA1";
    }
    // The one name fills both RAZAO and FANTASIA, so a test can't tell from the text which of the
    // two columns a line of output came from.
    void pessoa(int codigo, const char* razao, const char* whats)
    {
        db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, FANTASIA, CNPJ, CLI, ATIVO, WHATSAPP) values (:c, 1, :r, "
                   ":r, '123.456.789-09', 'S', 'S', :w)",
                   {{"c", codigo}, {"r", razao}, {"w", whats}});
    }
    // One receivable; returns its code.
    int conta(int codigo, int cliente, const char* valor, const QDate& venc, const QString& extra = {})
    {
        // The row starts open and untouched: VL_RESTANTE equals VALOR, nothing is received, and
        // DATA is today whatever the due date is. The filter tests depend on that, as a receivable
        // due in the future still falls in a period that ends today when the period is not about
        // due dates.
        db.execute("insert into CRECEBER (CODIGO, FKEMPRESA, DATA, FKCLIENTE, DOC, HISTORICO, VALOR, DTVENCIMENTO, "
                   "DESCONTO, JUROS, VRECEBIDO, VL_RESTANTE, SITUACAO, TIPO, FLAG) values (:c, 1, :d, :cli, :doc, "
                   "'PARCELA', :v, :venc, 0, 0, 0, :v, 'A', 'T', 'N')",
                   {{"c", codigo}, {"d", QDate::currentDate()}, {"cli", cliente}, {"doc", QString("DOC%1").arg(codigo)},
                    {"v", QString::fromLatin1(valor)}, {"venc", venc}});
        // The extra text is a raw list of assignments, for instance "FLAG = 'S', VL_RESTANTE =
        // 7.5". It runs after the insert, so it overrides the defaults above. It is joined into
        // the statement unbound and must stay a literal written in a test.
        if (!extra.isEmpty()) db.execute("update CRECEBER set " + extra + " where CODIGO = :c", {{"c", codigo}});
        return codigo;
    }
    QString campo(int codigo, const char* col)
    {
        // A column name can't be bound as a parameter, so it is put into the text. NULL comes back
        // as an empty string here; tests that must tell NULL apart call db.scalar and isNull
        // themselves.
        return db.scalar(QString("select %1 from CRECEBER where CODIGO = :c").arg(col), {{"c", codigo}}).toString();
    }
    Currency valor(int codigo, const char* col)
    {
        return pdv::db::toCurrency(db.scalar(QString("select %1 from CRECEBER where CODIGO = :c").arg(col), {{"c", codigo}}), 2);
    }
    int contar(const QString& sql, const QVariantMap& p = {}) { return db.scalar(sql, p).toInt(); }
    // Builds a settlement the way the program does, from the row as it stands now. A second call
    // for the same code therefore sees the balance that the first settlement left. The plan has to
    // be filled in, since ValidaBaixa refuses a zero FKPLANO.
    Baixa baixa(int codigo, const char* recebido)
    {
        Baixa b = NovaBaixa(*dados, LerUmReceber(*dados, codigo));
        b.FKPLANO = 3;
        b.VALOR_RECEBIDO = c(recebido);
        return b;
    }
    // The default is a session that is not a till. With caixa true, lote is the till batch that is
    // written to ID_SUBCAIXA and that a reversal must match; 5 ends up in FKUSUARIO.
    Sessao sessao(bool caixa = false, int lote = 0) { return {caixa, lote, 5, 1}; }
};

// ---- pure rules ---------------------------------------------------------------

TEST(VencimentosCopias, MesmoDiaOuUltimoDoMes)
{
    const struct {
        const char* vencimento;
        int repetir;
        std::vector<const char*> copias;
    } casos[] = {
        {"31/01/2025", 4, {"28/02/2025", "31/03/2025", "30/04/2025"}},
        {"30/01/2024", 2, {"28/02/2024"}},  // not 29 in a leap year
        {"15/11/2025", 3, {"15/12/2025", "15/01/2026"}},
        {"29/01/2025", 1, {}},
        {"31/08/2025", 3, {"30/09/2025", "31/10/2025"}},
    };
    // The failure text carries the first due date, as the cases have no name of their own.
    for (const auto& k : casos) {
        std::vector<QDate> esperado;
        for (const char* d : k.copias) esperado.push_back(dia(d));
        EXPECT_EQ(VencimentosCopias(dia(k.vencimento), k.repetir), esperado) << k.vencimento;
    }
}

// A rate and its amount are separate fields, and the matching Sai method carries a change from one
// to the other. The two directions of the discount use different bases: from rate to amount it is
// the instalment alone, from amount to rate it is the instalment plus interest.
TEST(BaixaRegras, JurosEDescontoEmPasso)
{
    Baixa b;
    b.VALOR_PARCELA = c("100.00");
    b.PERC_JUROS = c("3.30");
    b.SaiPercJuros();
    EXPECT_EQ(b.JUROS, c("3.30"));
    b.PERC_DESCONTO = c("10");
    b.SaiPercDesconto();
    EXPECT_EQ(b.DESCONTO, c("10.00"));  // 10 % of the rest without interest
    // 100.00 plus 3.30 interest less 10.00 discount.
    EXPECT_EQ(b.TSALDO(), c("93.30"));
    b.DESCONTO = c("10.33");
    b.SaiDesconto();
    EXPECT_EQ(b.PERC_DESCONTO, c("10.00"));  // 10.33 over 103.30
    // Zero bases give a rate of 0 instead of a division error.
    Baixa z;
    z.JUROS = c("1.00");
    EXPECT_NO_THROW(z.SaiJuros());
    EXPECT_TRUE(z.PERC_JUROS.isZero());
    z.JUROS = -c("1.00");
    z.DESCONTO = c("0");
    EXPECT_NO_THROW(z.SaiDesconto());
    EXPECT_TRUE(z.PERC_DESCONTO.isZero());
}

// Each case takes a settlement that passes and spoils one thing, so the message can come from that
// change alone. A null mensagem means the settlement must be accepted.
TEST(BaixaRegras, Validacao)
{
    // DATA is not set here, yet the case "certo" passes, so a new Baixa already carries a payment
    // date.
    const auto base = [] {
        Baixa b;
        b.FKPLANO = 3;
        b.FKCONTA = 1;
        b.VALOR_PARCELA = c("100.00");
        b.VALOR_RECEBIDO = c("50.00");
        return b;
    };
    // The limit is tested one cent over the 100.00 instalment. A receipt of zero is refused on its
    // own but accepted when the discount covers the whole 100.00, because then nothing is left to
    // receive.
    const struct {
        const char* nome;
        std::function<void(Baixa&)> muda;
        const char* mensagem;
    } casos[] = {
        {"plano", [](Baixa& b) { b.FKPLANO = 0; }, "Digite PLANO DE CONTAS!"},
        {"conta", [](Baixa& b) { b.FKCONTA = 0; }, "Configure a conta caixa no cadastro de empresa!"},
        {"data", [](Baixa& b) { b.DATA = {}; }, "Digite DATA DE  PAGAMENTO!"},
        {"acima", [](Baixa& b) { b.VALOR_RECEBIDO = c("100.01"); }, "VALOR RECEBIDO não pode ser maior que valor da conta!"},
        {"zero", [](Baixa& b) { b.VALOR_RECEBIDO = {}; }, "Digite o valor Recebido!"},
        {"desconto total", [](Baixa& b) { b.DESCONTO = c("100"); b.VALOR_RECEBIDO = {}; }, nullptr},
        {"certo", [](Baixa&) {}, nullptr},
    };
    for (const auto& k : casos) {
        Baixa b = base();
        k.muda(b);
        const auto r = ValidaBaixa(b);
        if (k.mensagem) {
            // Has to be an ASSERT: the next line dereferences r.
            ASSERT_TRUE(r) << k.nome;
            EXPECT_EQ(r->mensagem, pdv::FromUtf8(k.mensagem)) << k.nome;
        } else {
            // The message is read only when the expectation fails, since gtest evaluates the
            // streamed part in that case alone, and then r holds a value.
            EXPECT_FALSE(r) << k.nome << ": " << r->mensagem.toStdString();
        }
    }
}

namespace {
// Rows are numbered from 1 in the order given and belong to one customer. restoComJuros equals the
// balance, which stands for rows without late interest, so the interest in a test comes from
// JUROS_VALOR.
std::vector<LinhaLote> linhasLote(std::vector<const char*> restos)
{
    std::vector<LinhaLote> v;
    int codigo = 1;
    for (const char* r : restos) {
        LinhaLote l;
        l.CODIGO = codigo++;
        l.FKCLIENTE = 2;
        l.VL_RESTANTE = c(r);
        l.restoComJuros = l.VL_RESTANTE;
        v.push_back(l);
    }
    return v;
}
}  // namespace

// In every expected row VALOR_RECEBIDO is VALOR_PARCELA plus JUROS less DESCONTO. Money is used up
// in row order: each row is settled in full while it lasts, the next one in part, and rows it does
// not reach get no Parcela at all.
TEST(RateioLote, VetoresDaBaixaEmLote)
{
    // Traced by case: 30 off 300 is 10 %, so each row is settled by 90. Without discount 150 pays
    // the first row and half of the second. With the 10 % discount, 60 is left after the first
    // row, 60 / 0.90 = 66.666, cut to 66.66, and the discount is the 6.66 between that and 60.
    // Interest of 10 over balances of 60 and 40 splits into 6 and 4.
    const struct {
        const char* nome;
        std::vector<const char*> restos;
        const char *juros, *desconto, *recebido;
        std::vector<std::array<const char*, 3>> parcelas;  // VALOR_PARCELA, DESCONTO, VALOR_RECEBIDO (JUROS below)
        std::vector<const char*> jurosParcelas;
    } casos[] = {
        {"desconto de 10 %", {"100", "100", "100"}, "0", "30", "270",
         {{"100", "10", "90"}, {"100", "10", "90"}, {"100", "10", "90"}}, {"0", "0", "0"}},
        {"sem desconto, parcial", {"100", "100", "100"}, "0", "0", "150", {{"100", "0", "100"}, {"50", "0", "50"}}, {"0", "0"}},
        // The money left after the first row settles 66.67 of the second at
        // 10 %: receipts 90.00 and 60.00, the 150.00 received.
        {"desconto, parcial", {"100", "100", "100"}, "0", "30", "150",
         {{"100", "10", "90"}, {"66.66", "6.66", "60"}}, {"0", "0"}},
        {"juros rateados", {"60", "40"}, "10", "0", "110", {{"60", "0", "66"}, {"40", "0", "44"}}, {"6", "4"}},
    };
    for (const auto& k : casos) {
        const auto linhas = linhasLote(k.restos);
        Lote l = NovoLote(linhas);
        // Interest goes in before discount, each followed by its Sai method, and the received
        // amount comes last; the batch tests that set several of these fields keep this order.
        l.JUROS_VALOR = c(k.juros);
        l.SaiJurosValor();
        l.DESCONTO_VALOR = c(k.desconto);
        l.SaiDescontoValor();
        l.TOTAL_RECEBIDO = c(k.recebido);
        const auto p = RateiaLote(l, linhas);
        // Guards the indexing below and also proves that unreached rows are left out. A case must
        // list as many entries in jurosParcelas as in parcelas, because both are read with the
        // same index.
        ASSERT_EQ(p.size(), k.parcelas.size()) << k.nome;
        for (std::size_t i = 0; i < p.size(); ++i) {
            EXPECT_EQ(p[i].VALOR_PARCELA, c(k.parcelas[i][0])) << k.nome << " " << i;
            EXPECT_EQ(p[i].DESCONTO, c(k.parcelas[i][1])) << k.nome << " " << i;
            EXPECT_EQ(p[i].VALOR_RECEBIDO, c(k.parcelas[i][2])) << k.nome << " " << i;
            EXPECT_EQ(p[i].JUROS, c(k.jurosParcelas[i])) << k.nome << " " << i;
        }
    }
}

// Checks the rules that must hold for whatever amounts come in: the parts add up to the cent, no
// row is settled above its balance, and no part carries a fraction of a cent. Rounding shares row
// by row easily breaks such sums, and hand-picked cases would rarely show it.
TEST(RateioLote, SomasFechamEmLotesAleatorios)
{
    // The seed is fixed and the raw generator output is used with a modulus, not a standard
    // distribution, whose results may differ between libraries. A round number in a failure
    // message therefore leads back to the same amounts.
    std::mt19937 g(20250131);
    for (int rodada = 0; rodada < 3000; ++rodada) {
        // Two to nine rows; NovoLote throws on a batch of one.
        const int n = 2 + int(g() % 8);
        std::vector<LinhaLote> linhas;
        Currency saldo;
        for (int i = 0; i < n; ++i) {
            LinhaLote l;
            l.CODIGO = i + 1;
            // From 0.01 to 500.00, so one-cent balances, where shares round down to nothing, also
            // turn up.
            l.VL_RESTANTE = Currency::cents(1 + g() % 50000);
            saldo += l.VL_RESTANTE;
            linhas.push_back(l);
        }
        Lote l = NovoLote(linhas);
        // About a third of the rounds have no interest, the others up to 49.99.
        l.JUROS_VALOR = Currency::cents(g() % 3 == 0 ? 0 : g() % 5000);
        l.SaiJurosValor();
        // Half the rounds have no discount. The + 1 lets the discount reach the whole balance,
        // which is the extreme handled a few lines below.
        l.DESCONTO_VALOR = Currency::cents(g() % 2 == 0 ? 0 : g() % (saldo.toCents() + 1));
        l.SaiDescontoValor();
        // The accepted range for a receipt: at most the final total, and at least one cent more
        // than the interest, so that every round settles some part of a balance.
        const std::int64_t maximo = l.TOTAL_FINAL.toCents(), minimo = l.JUROS_VALOR.toCents() + 1;
        // The range can be empty. With a balance of 10.00, interest of 1.00 and a discount of
        // 10.00, the final total is 1.00 and the minimum 1.01. Skipping such a round also keeps
        // the modulus on the next line above zero.
        if (maximo < minimo) continue;
        // The + 1 makes both ends reachable, so an exact full settlement and the smallest possible
        // one are drawn too.
        l.TOTAL_RECEBIDO = Currency::cents(minimo + std::int64_t(g() % std::uint64_t(maximo - minimo + 1)));
        // Confirms that the drawn amount is one the program would accept before its split is
        // judged. The plan, account and payment form are filled in on a copy, since RateiaLote is
        // called here without them.
        ASSERT_FALSE(ValidaLote([&] {
            Lote v = l;
            v.FK_PLANO = v.FK_CONTA = v.FK_FPG = 1;
            return v;
        }()));
        Currency recebido, juros, desconto;
        for (const Parcela& p : RateiaLote(l, linhas)) {
            recebido += p.VALOR_RECEBIDO;
            juros += p.JUROS;
            desconto += p.DESCONTO;
            ASSERT_GE(p.DESCONTO, Currency{});
            ASSERT_GT(p.VALOR_PARCELA, Currency{});
            // FKRECEBER ties a part to its row. The result of find_if is dereferenced at once, so
            // a part with a code outside the batch would not be reported as a plain failure.
            const auto& li = *std::find_if(linhas.begin(), linhas.end(), [&](const LinhaLote& x) { return x.CODIGO == p.FKRECEBER; });
            ASSERT_LE(p.VALOR_PARCELA, li.VL_RESTANTE) << rodada;
            // Rounding changes nothing, so no hidden fraction of a cent is carried into the stored
            // values or their sums.
            ASSERT_EQ(p.VALOR_PARCELA.round2(), p.VALOR_PARCELA);
            ASSERT_EQ(p.VALOR_RECEBIDO.round2(), p.VALOR_RECEBIDO);
        }
        ASSERT_EQ(recebido, l.TOTAL_RECEBIDO) << rodada;
        // Interest is charged in full even when the receipt is partial, which is possible because
        // the minimum above already covers it.
        ASSERT_EQ(juros, l.JUROS_VALOR) << rodada;
        // Discount may fall short of the amount entered, because a balance that is not settled
        // takes none: in the partial case above, 16.66 of the 30 is used.
        ASSERT_LE(desconto, l.DESCONTO_VALOR) << rodada;
    }
}

TEST(RateioLote, ValidacaoEUmaLinhaSo)
{
    // A batch needs at least two rows; a single one is refused as early as NovoLote.
    EXPECT_THROW(NovoLote(linhasLote({"100"})), RecusaReceber);
    Lote l = NovoLote(linhasLote({"60", "40"}));
    l.FK_PLANO = l.FK_CONTA = l.FK_FPG = 1;
    l.JUROS_VALOR = c("10");
    l.SaiJurosValor();
    // The interest is 10, so a receipt of 5 would not even cover it.
    l.TOTAL_RECEBIDO = c("5");
    EXPECT_EQ(ValidaLote(l)->mensagem, pdv::FromUtf8("Valor Recebido não pode ser menor que o Juros!"));
    // The limit is 60 + 40 + 10 = 110.00, passed here by one cent.
    l.TOTAL_RECEBIDO = c("110.01");
    EXPECT_EQ(ValidaLote(l)->mensagem, pdv::FromUtf8("Valor Recebido não pode ser maior que Valor à Receber!"));
    // Interest is cleared first. With none due, a receipt of zero is no longer below the interest,
    // and the message about the missing amount is the one that applies.
    l.JUROS_VALOR = {};
    l.SaiJurosValor();
    l.TOTAL_RECEBIDO = {};
    EXPECT_EQ(ValidaLote(l)->mensagem, pdv::FromUtf8("Informe o valor Pago!"));
}

TEST(Cobranca, TextoEWhatsapp)
{
    // Entries are joined by a backslash and the letter n, two characters and not a line break, and
    // the last entry has none after it. Amounts get a thousands point and a decimal comma.
    EXPECT_EQ(TextoCobranca({{dia("05/01/2025"), c("1234.5")}, {dia("05/02/2025"), c("80")}}),
              QStringLiteral("05/01/2025  R$ 1.234,50\\n05/02/2025  R$ 80,00"));
    const struct {
        const char* numero;
        bool valido;
    } casos[] = {{"11987654321", true}, {"1187654321", false}, {"(11)98765-4321", false}, {"", false}};
    // A number passes with eleven bare digits. Ten digits, punctuation or an empty text are not
    // corrected but rejected.
    for (const auto& k : casos) EXPECT_EQ(WhatsappValido(k.numero), k.valido) << k.numero;
}

namespace {
// The sample packs the layout's edge cases into one order: a customer name with a printer tag
// inside, a product name longer than its column, a fractional quantity, a payment of zero, and an
// odd number of instalments. The clock is fixed through agora so that the printed times can be
// compared.
PedidoBobina pedidoExemplo()
{
    PedidoBobina p;
    // The starred headings are filled up to this width: "NOTA No. 0042" has 13 characters, so 27
    // stars are needed, 13 on the left and 14 on the right.
    p.colunas = 40;
    p.agora = QDateTime(dia("10/03/2025"), QTime(14, 5, 9));
    p.FANTASIA = "LOJA TESTE";
    p.ENDERECO = "RUA A";
    p.NUMERO = "10";
    p.BAIRRO = "CENTRO ";
    p.CIDADE = "CURITIBA";
    p.UF = "PR";
    p.FONE = "4133334444";
    p.CODIGO = 42;
    p.DATA_EMISSAO = dia("09/03/2025");
    p.vendedor = "VENDEDOR UM";
    p.SUBTOTAL = c("1250");
    p.DESCONTO = c("50");
    p.TOTAL = c("1200");
    p.DINHEIRO = c("200");
    p.TROCO = c("0");
    p.clienteCodigo = 2;
    p.RAZAO = "MARIA <n>CLIENTE";
    p.FONE1 = "4130001111";
    p.CELULAR1 = "41999990000";
    // The product column holds 26 characters. The first name is cut at "EXTRA FO" and the quantity
    // follows without a space. Quantities print without trailing zeros, prices with two decimals.
    p.itens = {{7, "CAFE TORRADO 500G EXTRA FORTE", c("2"), c("18.75"), c("37.50")}, {12, "AGUA", c("1.5"), c("2"), c("3")}};
    // TROCA is zero and must not show up among the payment lines.
    p.pagamentos = {{"DINHEIRO", c("200")}, {"CREDIARIO", c("1000")}, {"TROCA", c("0")}};
    // Five instalments at two to a printed line leave the last one alone on its line.
    for (int i = 0; i < 5; ++i) p.parcelas.emplace_back(dia("09/04/2025").addMonths(i), c("200"));
    return p;
}
}  // namespace

TEST(PedidoBobina, TextoDaBobina)
{
    // The whole receipt, line by line and including the printer tags, so a change of order,
    // padding or tag shows up. Order and customer numbers are padded to four digits. In the
    // customer's name the opening bracket is wrapped so that the printer takes it as a character
    // and not as the start of a tag.
    const QStringList esperado = {
        "</ce><n>LOJA TESTE</n>",
        "RUA A,10",
        "CENTRO - CURITIBA-PR",
        "Fone: 4133334444",
        "</linha_simples>",
        "<n>*************NOTA No. 0042**************</n>",
        "</linha_simples>",
        // A name from the register never opens a printer tag.
        "</ae>Cliente...: 0002=>MARIA <ignorar_tags><</ignorar_tags>n>CLIENTE",
        "Telefone..: 4130001111 41999990000",
        "Emitido em:09/03/2025",
        "Hora......:14:05:09",
        "Vendedor..:VENDEDOR UM",
        "</linha_simples>",
        "<c>COD  PRODUTO                   QTD      VALOR     TOTAL</c>",
        "</linha_simples>",
        "<c>7    CAFE TORRADO 500G EXTRA FO2        18,75     37,50</c>",
        "<c>12   AGUA                      1,5       2,00      3,00</c>",
        "</linha_simples>",
        "</ae>SubtTotal..: 1.250,00",
        "Desconto...: 50,00",
        "Total......: 1.200,00",
        "Valor Pago.: 200,00",
        "Troco......: 0,00",
        "<n>***********Forma de pagamento***********</n>",
        "DINHEIRO............: 200,00",
        "CREDIARIO...........: 1.000,00",
        "<n>****************Parcelas****************</n>",
        "09/04/2025 200,00 09/05/2025 200,00",
        "09/06/2025 200,00 09/07/2025 200,00",
        "09/08/2025 200,00",
        "</linha_simples>",
        "</ae>Declaro ter recebido a mercadoria, ",
        "Assinatura:",
        "</linha_simples>",
        "<ce><n>DOCUMENTO NAO FISCAL</n></ce>",
        pdv::FromUtf8("<ce>**Obrigado Pela Preferência**</ce>"),
        "</linha_dupla>",
        pdv::FromUtf8("Relatório emitido em 10/03/2025 14:05:09"),
        "</corte>",
    };
    const QStringList texto = TextoPedidoBobina(pedidoExemplo());
    // An EXPECT and not an ASSERT, together with the shorter length as loop limit, so that a
    // missing or extra line still lets the differing lines be listed without reading past either
    // end.
    EXPECT_EQ(texto.size(), esperado.size()) << texto.join('\n').toStdString();
    for (int i = 0; i < std::min(texto.size(), esperado.size()); ++i)
        EXPECT_EQ(texto[i].toStdString(), esperado[i].toStdString()) << i;
    // Holds because the closing ignorar_tags stands between the bracket and the n, so the raw tag
    // no longer occurs.
    EXPECT_FALSE(texto.join('\n').contains("<n>CLIENTE"));

    // On a terminal that is not a till: no subtotal, discount, paid, change
    // or payment lines; with the customer's address when asked.
    PedidoBobina p = pedidoExemplo();
    p.terminalCaixa = false;
    p.imprimeEndereco = true;
    p.cENDERECO = "RUA B";
    const QString outro = TextoPedidoBobina(p).join('\n');
    // Texts are matched as they print, with their dots where there are any, so DINHEIRO stands for
    // the payment line. The total is still expected below, since only the money handling of a till
    // is dropped.
    for (const char* ausente : {"SubtTotal", "Desconto...", "Valor Pago", "Troco", "Forma de pagamento", "DINHEIRO....."})
        EXPECT_FALSE(outro.contains(QString::fromLatin1(ausente))) << ausente;
    EXPECT_TRUE(outro.contains("Total......: 1.200,00"));
    EXPECT_TRUE(outro.contains("Endereco..: RUA B,"));
}

// ---- the database ---------------------------------------------------------------

TEST_F(ReceberTest, JurosPropostosComCarencia)
{
    db.execute("update EMPRESA set JUROS_DIA = 0.33, CARENCIA_JUROS = 5");
    const QDate hoje = QDate::currentDate();
    conta(1, 2, "100.00", hoje.addDays(-10));
    conta(2, 2, "100.00", hoje.addDays(-5));
    const Baixa b = NovaBaixa(*dados, LerUmReceber(*dados, 1));
    EXPECT_EQ(b.PERC_JUROS, c("3.30"));  // 10 days, not 5
    EXPECT_EQ(b.JUROS, c("3.30"));
    EXPECT_EQ(b.diasAtraso, 10);
    // Comes from ID_CAIXA_GERAL of the company, not from the receivable.
    EXPECT_EQ(b.FKCONTA, 1);
    EXPECT_TRUE(NovaBaixa(*dados, LerUmReceber(*dados, 2)).PERC_JUROS.isZero());
}

// Follows one receivable from open through partly paid ('P') to settled ('T'). GravaBaixa returns
// the code of the receipt, and CAIXA.FKRECEBER holds that code, not the receivable's; the queries
// below depend on the difference.
TEST_F(ReceberTest, BaixaParcialDepoisTotalComLinhasDeCaixa)
{
    conta(10, 2, "100.00", QDate::currentDate().addDays(10));
    Baixa b = baixa(10, "40.00");
    // The first payment is dated yesterday so that the receipt date checked after the second can
    // be told apart: it must be the date of the payment that settled the account.
    b.DATA = QDate::currentDate().addDays(-1);
    const int r1 = GravaBaixa(*dados, b, sessao(true, 77));
    EXPECT_EQ(campo(10, "SITUACAO"), "P");
    EXPECT_EQ(valor(10, "VRECEBIDO"), c("40"));
    EXPECT_EQ(valor(10, "VL_RESTANTE"), c("60"));
    // The helper reads the row again, so this settlement starts from the 60.00 that is left.
    const int r2 = GravaBaixa(*dados, baixa(10, "60.00"), sessao(true, 77));
    EXPECT_EQ(campo(10, "SITUACAO"), "T");
    EXPECT_EQ(db.scalar("select DATA_RECEBIMENTO from CRECEBER where CODIGO = 10").toDate(), QDate::currentDate());
    // The till's batch and user on the receipt and on its 'RE' line.
    EXPECT_EQ(contar("select count(*) from CRRECEBIMENTO where ID_SUBCAIXA = 77 and FKUSUARIO = 5"), 2);
    // The document number joins both codes: the receivable, a slash, then the receipt.
    EXPECT_EQ(db.scalar("select DOC from CAIXA where FKRECEBER = :r and TIPO_MOVIMENTO = 'RE'", {{"r", r2}}).toString(),
              QString("REC.10/%1").arg(r2));
    EXPECT_EQ(contar("select count(*) from CAIXA where FKRECEBER = :r and ID_SUBCAIXA = 77 and ENTRADA = 40 and "
                     "HISTORICO = 'MARIA CLIENTE'",
                     {{"r", r1}}),
              1);
    // A settled row is refused and nothing is written.
    EXPECT_THROW(GravaBaixa(*dados, baixa(10, "1.00"), sessao()), RecusaReceber);
    EXPECT_EQ(contar("select count(*) from CRRECEBIMENTO"), 2);
}

TEST_F(ReceberTest, BaixaComJurosTaxaEDescontoTotal)
{
    conta(20, 2, "100.00", QDate::currentDate());
    // The receipt is above the 100.00 balance and becomes acceptable once 5.00 of interest is
    // added; the amount is checked when the settlement is saved, not when it is filled in.
    Baixa b = baixa(20, "105.00");
    b.JUROS = c("5.00");
    b.SaiJuros();
    GravaBaixa(*dados, b, sessao());
    EXPECT_EQ(campo(20, "SITUACAO"), "T");
    EXPECT_TRUE(valor(20, "VL_RESTANTE").isZero());

    conta(21, 2, "200.00", QDate::currentDate());
    Baixa t = baixa(21, "200.00");
    // Paying by card makes two cash-book lines with the same receipt and document: the full 200.00
    // coming in, and the fee of 2.5 %, 5.00, going out on plan 9. The customer's debt is settled
    // by the full amount, so the fee is the shop's cost.
    t.FK_FORMA_PGTO = 2;
    const int rt = GravaBaixa(*dados, t, sessao());
    const QString doc = QString("REC.21/%1").arg(rt);
    EXPECT_EQ(contar("select count(*) from CAIXA where FKRECEBER = :r and DOC = :d and ENTRADA = 200 and SAIDA = 0",
                     {{"r", rt}, {"d", doc}}),
              1);
    EXPECT_EQ(contar("select count(*) from CAIXA where FKRECEBER = :r and DOC = :d and SAIDA = 5 and FKPLANO = 9 and "
                     "HISTORICO = :h",
                     {{"r", rt}, {"d", doc}, {"h", pdv::FromUtf8("MARIA CLIENTE - TAXA CARTÃO")}}),
              1);

    conta(22, 2, "50.00", QDate::currentDate());
    Baixa d = baixa(22, "0");
    // The discount takes the whole 50.00. The receivable is settled and a receipt exists, but no
    // money moved, so the cash book must get no line.
    d.DESCONTO = c("50.00");
    const int rd = GravaBaixa(*dados, d, sessao());
    EXPECT_EQ(campo(22, "SITUACAO"), "T");
    EXPECT_EQ(contar("select count(*) from CAIXA where FKRECEBER = :r", {{"r", rd}}), 0);

    // Above the balance: refused, nothing written.
    conta(23, 2, "30.00", QDate::currentDate());
    // Counted before the attempt because the earlier settlements in this test have already left
    // receipts.
    const int antes = contar("select count(*) from CRRECEBIMENTO");
    EXPECT_THROW(GravaBaixa(*dados, baixa(23, "30.01"), sessao()), RecusaReceber);
    EXPECT_EQ(contar("select count(*) from CRRECEBIMENTO"), antes);
    EXPECT_EQ(campo(23, "SITUACAO"), "A");
}

// The same split as in the pure test, 300 with a discount of 30 and 150 received, now written to
// the tables. It shows that each part becomes a receipt, moves its receivable and makes its own
// cash lines.
TEST_F(ReceberTest, LoteGravaRecebimentosCaixaELimpaMarcas)
{
    for (int i = 1; i <= 3; ++i) conta(30 + i, 2, "100.00", QDate::currentDate(), "FLAG = 'S'");
    const auto linhas = LerMarcadas(*dados, 2);
    ASSERT_EQ(linhas.size(), 3u);
    Lote l = NovoLote(linhas);
    l.FK_PLANO = 3;
    l.FK_CONTA = 1;
    l.FK_FPG = 2;
    l.DESCONTO_VALOR = c("30");
    l.SaiDescontoValor();
    l.TOTAL_RECEBIDO = c("150");
    const int lote = GravaLote(*dados, l, linhas, sessao(true, 8));
    // Two receipts for three rows, since the money does not reach the third. FKLOTE links them to
    // the batch record and ID_SUBCAIXA to the till.
    EXPECT_EQ(contar("select count(*) from CRRECEBIMENTO where FKLOTE = :l and ID_SUBCAIXA = 8", {{"l", lote}}), 2);
    EXPECT_EQ(pdv::db::toCurrency(db.scalar("select sum(VALOR_RECEBIDO) from CRRECEBIMENTO where FKLOTE = :l", {{"l", lote}}), 2),
              c("150"));
    EXPECT_EQ(campo(31, "SITUACAO"), "T");
    EXPECT_EQ(campo(32, "SITUACAO"), "P");
    // 100.00 less the 66.66 settled. The discount counts towards the balance, so this is not
    // 100.00 less the 60.00 received.
    EXPECT_EQ(valor(32, "VL_RESTANTE"), c("33.34"));
    EXPECT_EQ(campo(33, "SITUACAO"), "A");
    EXPECT_EQ(pdv::db::toCurrency(db.scalar("select sum(ENTRADA) from CAIXA where TIPO_MOVIMENTO = 'RE'"), 2), c("150"));
    // The card fee on 150.00 at 2.5 %: 2.25 on the 90.00 receipt and 1.50 on the 60.00 one.
    EXPECT_EQ(pdv::db::toCurrency(db.scalar("select sum(SAIDA) from CAIXA where TIPO_MOVIMENTO = 'TC'"), 2), c("3.75"));
    // Row 33 received nothing, yet its mark is gone as well: saving a batch clears the marks of
    // the rows that were in it, paid or not.
    EXPECT_EQ(contar("select count(*) from CRECEBER where FLAG = 'S'"), 0);
    EXPECT_EQ(contar("select count(*) from CRRECEBIMENTO_LOTE where TOTAL_RECEBIDO = 150"), 1);
}

// A batch is saved as a whole or not at all. The split is worked out from rows read earlier, so
// GravaLote has to compare it with the balances in the database at the time of saving.
TEST_F(ReceberTest, LoteComErroNaoDeixaNada)
{
    for (int i = 1; i <= 2; ++i) conta(40 + i, 2, "100.00", QDate::currentDate(), "FLAG = 'S'");
    const auto linhas = LerMarcadas(*dados, 2);
    Lote l = NovoLote(linhas);
    l.FK_PLANO = 3;
    l.FK_CONTA = 1;
    l.FK_FPG = 1;
    l.TOTAL_RECEBIDO = c("150");
    // Another terminal settled one of the rows meanwhile.
    db.execute("update CRECEBER set VL_RESTANTE = 10 where CODIGO = 42");
    EXPECT_THROW(GravaLote(*dados, l, linhas, sessao()), RecusaReceber);
    EXPECT_EQ(contar("select count(*) from CRRECEBIMENTO"), 0);
    EXPECT_EQ(contar("select count(*) from CRRECEBIMENTO_LOTE"), 0);
    EXPECT_EQ(contar("select count(*) from CAIXA"), 0);
    // The marks survive, so the user can open the same batch again with the current balances.
    EXPECT_EQ(contar("select count(*) from CRECEBER where FLAG = 'S'"), 2);
}

TEST_F(ReceberTest, EstornoApagaRecebimentoELinhasDeCaixa)
{
    conta(50, 2, "100.00", QDate::currentDate());
    GravaBaixa(*dados, baixa(50, "100.00"), sessao(true, 3));
    auto recs = LerRecebimentos(*dados, 50);
    // Stops the test before recs[0] is read from an empty list.
    ASSERT_EQ(recs.size(), 1u);
    // At another till: refused, nothing changes.
    EXPECT_THROW(EstornaRecebimento(*dados, recs[0], sessao(true, 4)), RecusaReceber);
    EXPECT_EQ(contar("select count(*) from CRRECEBIMENTO"), 1);
    EstornaRecebimento(*dados, recs[0], sessao(true, 3));
    // With no receipt left the account is open again, and its balance and receipt date go back to
    // what they were before the payment, the date to NULL and not to an old value.
    EXPECT_EQ(campo(50, "SITUACAO"), "A");
    EXPECT_TRUE(valor(50, "VRECEBIDO").isZero());
    EXPECT_EQ(valor(50, "VL_RESTANTE"), c("100"));
    EXPECT_TRUE(db.scalar("select DATA_RECEBIMENTO from CRECEBER where CODIGO = 50").isNull());
    EXPECT_EQ(contar("select count(*) from CAIXA"), 0);

    conta(51, 2, "100.00", QDate::currentDate());
    GravaBaixa(*dados, baixa(51, "30.00"), sessao());
    GravaBaixa(*dados, baixa(51, "20.00"), sessao());
    recs = LerRecebimentos(*dados, 51);
    ASSERT_EQ(recs.size(), 2u);
    // Reversing one of two receipts takes back its own amount only: 50.00 received less 20.00
    // leaves 30.00 received and 70.00 open, and the status stays 'P' instead of returning to 'A'.
    EstornaRecebimento(*dados, recs[1], sessao());
    EXPECT_EQ(campo(51, "SITUACAO"), "P");
    EXPECT_EQ(valor(51, "VRECEBIDO"), c("30"));
    EXPECT_EQ(valor(51, "VL_RESTANTE"), c("70"));
    // Cash lines are found through the receipt's code, so the line of the other payment must still
    // be there.
    EXPECT_EQ(contar("select count(*) from CAIXA where FKRECEBER = :r", {{"r", recs[1].CODIGO}}), 0);
    EXPECT_EQ(contar("select count(*) from CAIXA where FKRECEBER = :r", {{"r", recs[0].CODIGO}}), 1);
}

// Deletion depends on where the receivable came from and whether money was received. An FK_VENDA
// of 1 does not stand in the way, while 2 marks it as made by a sale. A partial payment is enough
// to block deletion.
TEST_F(ReceberTest, ExclusaoPorOrigem)
{
    conta(60, 2, "10.00", QDate::currentDate(), "FK_VENDA = 1");
    conta(61, 2, "10.00", QDate::currentDate(), "FK_VENDA = 2");
    conta(62, 2, "10.00", QDate::currentDate());
    GravaBaixa(*dados, baixa(62, "5.00"), sessao());
    ExcluiReceber(*dados, 60);
    EXPECT_EQ(contar("select count(*) from CRECEBER where CODIGO = 60"), 0);
    try {
        ExcluiReceber(*dados, 61);
        // Reached only if nothing was thrown. The test uses try and catch instead of EXPECT_THROW
        // because the text of the message matters, not just its type.
        FAIL();
    } catch (const RecusaReceber& e) {
        EXPECT_EQ(e.mensagem(), pdv::FromUtf8("Lançamento do Contas a Receber foi feito pela Venda!\nNão pode ser excluido por aqui!"));
    }
    try {
        ExcluiReceber(*dados, 62);
        FAIL();
    } catch (const RecusaReceber& e) {
        EXPECT_EQ(e.mensagem(), pdv::FromUtf8("Não é possivel excluir conta baixada!"));
    }
    // The two refused rows are still there.
    EXPECT_EQ(contar("select count(*) from CRECEBER"), 2);
}

TEST_F(ReceberTest, LancamentoComCopiasMensais)
{
    // The texts are typed in lower case on purpose: saving turns DOC and HISTORICO into capitals.
    LancamentoReceber l;
    l.DOC = "nf 123";
    l.HISTORICO = "mensalidade";
    l.TIPO = "T";
    l.VALOR = c("89.90");
    l.FKCLIENTE = 2;
    l.DTVENCIMENTO = dia("31/01/2025");
    // One entry plus three copies; from 31/01 the due dates fall on 28/02, 31/03 and 30/04, by the
    // rule of VencimentosCopias.
    l.repetir = 4;
    const int codigo = GravaLancamento(*dados, l);
    pdv::db::Query q(db, "select CODIGO, DTVENCIMENTO, TIPO, NBOLETO, DOC, VL_RESTANTE, SITUACAO from CRECEBER order by "
                         "DTVENCIMENTO");
    std::vector<QDate> vencs;
    // The four rows share document, balance and status. Only the row whose code GravaLancamento
    // returned differs in type and slip number; the copies keep the type that was entered and have
    // no number.
    for (q.open(); !q.eof(); q.next()) {
        vencs.push_back(q.value("DTVENCIMENTO").toDate());
        EXPECT_EQ(q.text("DOC"), "NF 123");
        EXPECT_EQ(q.currency("VL_RESTANTE"), c("89.90"));
        EXPECT_EQ(q.text("SITUACAO"), "A");
        if (q.asInt("CODIGO") == codigo) {
            // The saved entry becomes a bank slip with the next number.
            EXPECT_EQ(q.text("TIPO"), "B");
            EXPECT_EQ(q.text("NBOLETO"), "1");
        } else {
            EXPECT_EQ(q.text("TIPO"), "T");
            EXPECT_TRUE(q.isNull("NBOLETO"));
        }
    }
    EXPECT_EQ(vencs, (std::vector<QDate>{dia("31/01/2025"), dia("28/02/2025"), dia("31/03/2025"), dia("30/04/2025")}));

    // Refusals write nothing.
    const int antes = contar("select count(*) from CRECEBER");
    const struct {
        std::function<void(LancamentoReceber&)> muda;
        const char* mensagem;
    } recusas[] = {{[](LancamentoReceber& x) { x.FKCLIENTE = 0; }, "Digite o Cliente!"},
                   {[](LancamentoReceber& x) { x.DOC = " "; }, "Digite o Documento!"},
                   {[](LancamentoReceber& x) { x.DTVENCIMENTO = {}; }, "Digite a data de vencimento!"},
                   {[](LancamentoReceber& x) { x.VALOR = {}; }, "Digite o Valor!"}};
    for (const auto& k : recusas) {
        // Each refusal starts from a copy of the entry that was just accepted, so the one changed
        // field is the cause. A document made of a blank counts as missing.
        LancamentoReceber x = l;
        k.muda(x);
        EXPECT_EQ(ValidaLancamento(x)->mensagem, pdv::FromUtf8(k.mensagem));
        // Saving applies the same check by itself, so a caller that skips ValidaLancamento can't
        // get such an entry into the table.
        EXPECT_THROW(GravaLancamento(*dados, x), RecusaReceber);
    }
    EXPECT_EQ(contar("select count(*) from CRECEBER"), antes);

    // Edit: a sale's receivable keeps its value and customer; a received one is refused.
    db.execute("update CRECEBER set FK_VENDA = 9 where CODIGO = :c", {{"c", codigo}});
    LancamentoReceber e = l;
    // A filled CODIGO turns the save into an edit of that row.
    e.CODIGO = codigo;
    e.VALOR = c("1.00");
    e.FKCLIENTE = 3;
    e.HISTORICO = "outra";
    // No exception is expected: the new value and customer are dropped without a message while the
    // history is saved. A caller can't conclude from a successful save that every field was taken.
    GravaLancamento(*dados, e);
    EXPECT_EQ(valor(codigo, "VALOR"), c("89.90"));
    EXPECT_EQ(campo(codigo, "FKCLIENTE"), "2");
    EXPECT_EQ(campo(codigo, "HISTORICO"), "OUTRA");
    db.execute("update CRECEBER set SITUACAO = 'P' where CODIGO = :c", {{"c", codigo}});
    EXPECT_THROW(GravaLancamento(*dados, e), RecusaReceber);
}

TEST_F(ReceberTest, FiltrosDaLista)
{
    // Two customers now begin with MARI, and one has SOUZA in the middle, which separates a search
    // by prefix from a search by part.
    db.execute("update PESSOA set RAZAO = 'MARIANA SOUZA' where CODIGO = 4");
    const QDate hoje = QDate::currentDate();
    // The discounts surround the limit of 10.5 used below: equal, above, and one hundredth under.
    // The due dates lie before, on and after today.
    conta(70, 2, "100.00", hoje.addDays(-3), "DESCONTO = 10.5, JUROS = 1");
    conta(71, 3, "100.00", hoje.addDays(3), "DESCONTO = 12, JUROS = 20");
    conta(72, 4, "100.00", hoje.addDays(-1), "DESCONTO = 10.49, SITUACAO = 'T'");
    conta(73, 3, "50.00", hoje, "TIPO = 'B'");
    // The period is fixed to the last 30 days for every case. The filter is taken by value, so
    // these settings do not leak back into the case.
    const auto codigos = [&](FiltroReceber f) {
        f.empresa = 1;
        f.inicio = hoje.addDays(-30);
        f.fim = hoje;
        std::vector<int> out;
        for (const auto& l : LerReceber(*dados, MontaConsultaReceber(f))) out.push_back(l.CODIGO);
        return out;
    };
    // Columns 8 and 9 match amounts from the typed value upwards, with a decimal comma. Column 6
    // applies the period to the due date, which drops row 71, due in three days; without the
    // period it comes back, last in due-date order. Overdue means open and due before today, so
    // neither the settled row 72 nor row 73, due today, counts. A number that can't be read, such
    // as 7x, finds nothing instead of listing everything.
    const struct {
        const char* nome;
        std::function<void(FiltroReceber&)> ajusta;
        std::vector<int> esperado;
    } casos[] = {
        {"desconto 10,5", [](FiltroReceber& f) { f.coluna = 8; f.texto = "10,5"; }, {70, 71}},
        {"juros 10,5", [](FiltroReceber& f) { f.coluna = 9; f.texto = "10,5"; }, {71}},
        {"cliente prefixo", [](FiltroReceber& f) { f.coluna = 5; f.texto = "mari"; }, {70, 72}},
        {"cliente meio sem parte", [](FiltroReceber& f) { f.coluna = 5; f.texto = "SOUZA"; }, {}},
        {"cliente meio por parte", [](FiltroReceber& f) { f.coluna = 5; f.texto = "SOUZA"; f.pesquisaPorParte = true; }, {72}},
        {"texto com aspas", [](FiltroReceber& f) { f.coluna = 5; f.texto = "O'BRIEN' OR 1=1 --"; }, {}},
        {"numero", [](FiltroReceber& f) { f.coluna = 1; f.texto = "71"; }, {71}},
        {"numero invalido", [](FiltroReceber& f) { f.coluna = 1; f.texto = "7x"; }, {}},
        {"a receber", [](FiltroReceber& f) { f.situacao = AbaSituacao::AReceber; }, {70, 71, 73}},
        {"atrasadas", [](FiltroReceber& f) { f.situacao = AbaSituacao::Atrasadas; }, {70}},
        {"recebidas", [](FiltroReceber& f) { f.situacao = AbaSituacao::Recebidas; }, {72}},
        {"boleto", [](FiltroReceber& f) { f.tipo = AbaTipo::Boleto; }, {73}},
        {"cliente escolhido", [](FiltroReceber& f) { f.cliente = 3; }, {71, 73}},
        {"vencimento no periodo", [](FiltroReceber& f) { f.coluna = 6; }, {70, 72, 73}},
        {"vencimento sem periodo", [](FiltroReceber& f) { f.coluna = 6; f.informarPeriodo = false; }, {70, 72, 73, 71}},
        {"ordem decrescente", [](FiltroReceber& f) { f.direcao = " DESC"; }, {73, 72, 71, 70}},
    };
    for (const auto& k : casos) {
        FiltroReceber f;
        k.ajusta(f);
        EXPECT_EQ(codigos(f), k.esperado) << k.nome;
    }
    // A value is bound as a parameter, never part of the statement.
    FiltroReceber f;
    f.coluna = 5;
    f.texto = "X' OR '1'='1";
    EXPECT_FALSE(MontaConsultaReceber(f).sql.contains("OR '1'"));
}

// The result of AlternaMarca says whether the row was changed, not whether it is now marked: it is
// true for marking and for unmarking, and false when there is no balance left. The user's code is
// stored with the mark and removed with it.
TEST_F(ReceberTest, MarcasETodos)
{
    conta(80, 2, "10.00", QDate::currentDate());
    conta(81, 2, "10.00", QDate::currentDate(), "VL_RESTANTE = 0");
    EXPECT_TRUE(AlternaMarca(*dados, 80));
    EXPECT_EQ(campo(80, "FLAG"), "S");
    EXPECT_EQ(campo(80, "FK_USUARIO"), "5");
    EXPECT_TRUE(AlternaMarca(*dados, 80));
    EXPECT_EQ(campo(80, "FLAG"), "N");
    EXPECT_TRUE(db.scalar("select FK_USUARIO from CRECEBER where CODIGO = 80").isNull());
    EXPECT_FALSE(AlternaMarca(*dados, 81));  // nothing left: not marked
    EXPECT_EQ(campo(81, "FLAG"), "N");
    // Marking a given list does not look at the balance, so row 81, which AlternaMarca refused, is
    // marked here.
    MarcaTodos(*dados, {80, 81}, true);
    EXPECT_EQ(contar("select count(*) from CRECEBER where FLAG = 'S'"), 2);
}

// One message is queued for each customer, not for each instalment. Row 93 is not marked, and
// customers 3 and 4 are passed over because of their numbers, so seven receivables make two
// messages. An argument of 0 takes every customer, another value just that one.
TEST_F(ReceberTest, FilaDeCobranca)
{
    const QDate hoje = QDate::currentDate();
    conta(90, 2, "100.00", hoje.addDays(-30), "FLAG = 'S'");
    conta(91, 2, "1234.56", hoje.addDays(-20), "FLAG = 'S'");
    // The balance differs from the value so that the message shows which one is asked for: 7,50,
    // what is still owed.
    conta(92, 2, "10.00", hoje.addDays(-10), "FLAG = 'S', VL_RESTANTE = 7.5");
    conta(93, 2, "10.00", hoje.addDays(-10));               // not marked
    conta(94, 3, "10.00", hoje.addDays(-10), "FLAG = 'S'");  // 10 characters
    conta(95, 4, "10.00", hoje.addDays(-10), "FLAG = 'S'");  // masked
    conta(96, 150000, "10.00", hoje.addDays(-10), "FLAG = 'S'");
    EXPECT_EQ(FilaCobranca(*dados, 0), 2);
    pdv::db::Query q(db, "select MENSAGEM, MENSAGEM_PADRAO, NOME, EMPRESA, ORIGEM, STATUS from MENSAGEM_ZAP order by CODIGO");
    q.open();
    ASSERT_FALSE(q.eof());
    const QString esperado = hoje.addDays(-30).toString("dd/MM/yyyy") + "  R$ 100,00\\n" +
                             hoje.addDays(-20).toString("dd/MM/yyyy") + "  R$ 1.234,56\\n" +
                             hoje.addDays(-10).toString("dd/MM/yyyy") + "  R$ 7,50";
    EXPECT_EQ(q.text("MENSAGEM"), esperado);
    EXPECT_EQ(q.text("MENSAGEM_PADRAO"), pdv::FromUtf8("Olá, constam parcelas em aberto:"));
    EXPECT_EQ(q.text("NOME"), "MARIA CLIENTE");
    EXPECT_EQ(q.text("EMPRESA"), "LOJA TESTE");
    EXPECT_EQ(q.text("ORIGEM"), "PARCELAS EM ATRASO");
    q.next();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.text("NOME"), "CLIENTE ALTO");  // codes above 99,999 count too
    q.close();
    // One customer only; none marked is refused.
    EXPECT_EQ(FilaCobranca(*dados, 2), 1);
    db.execute("update CRECEBER set FLAG = 'N'");
    EXPECT_THROW(FilaCobranca(*dados, 0), RecusaReceber);
}

// A customer with a long list of overdue marked instalments gets all of them
// in one queued message.
TEST_F(ReceberTest, FilaDeCobrancaComMuitasParcelas)
{
    const QDate hoje = QDate::currentDate();
    constexpr int n = 250;
    // The due dates are consecutive days, from 400 to 151 days ago, so each entry is overdue and
    // the first and last can be told from the rest.
    for (int i = 0; i < n; ++i) conta(1000 + i, 2, "1234.56", hoje.addDays(-400 + i), "FLAG = 'S'");
    EXPECT_EQ(FilaCobranca(*dados, 2), 1);
    const QString msg = db.scalar("select MENSAGEM from MENSAGEM_ZAP").toString();
    // Splits at the two-character separator that TextoCobranca writes, not at a line break.
    const QStringList entradas = msg.split("\\n");
    // Must hold before front and back are read, and shows that no entry was cut off when the long
    // text was stored.
    ASSERT_EQ(entradas.size(), n);
    EXPECT_EQ(entradas.front(), hoje.addDays(-400).toString("dd/MM/yyyy") + "  R$ 1.234,56");
    EXPECT_EQ(entradas.back(), hoje.addDays(-400 + n - 1).toString("dd/MM/yyyy") + "  R$ 1.234,56");
}

// Runs the path from the tables through the data functions and the report layout to a PDF, then
// reads the text back. The order of the steps matters: the receipts come first, since the list
// report adds up what had been received when it was read.
TEST_F(ReceberTest, RelatoriosDePaginaLidosPorPdftotext)
{
    conta(100, 2, "150.00", QDate::currentDate(), "FK_VENDA = 5, FLAG = 'S'");
    conta(101, 2, "150.00", QDate::currentDate(), "FLAG = 'S'");
    // 50.00 by a single settlement, and 20.00 by the batch below, make the 70,00 expected as total
    // received in the list. The row keeps its mark after this settlement, which the batch relies
    // on, as it needs two marked rows.
    const int recibo = GravaBaixa(*dados, baixa(100, "50.00"), sessao());
    db.execute("insert into VENDEDORES (CODIGO, NOME) values (1, 'VENDEDOR UM')");
    db.execute("insert into PRODUTO (CODIGO, DESCRICAO) values (7, 'CAFE TORRADO 500G')");
    // The delivery version of the order is expected to show this street, so the customer needs an
    // address.
    db.execute("update PESSOA set ENDERECO = 'RUA DAS FLORES', NUMERO = '77', MUNICIPIO = 'CURITIBA' where CODIGO = 2");
    db.execute("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, DATA_EMISSAO, ID_CLIENTE, FK_VENDEDOR, SUBTOTAL, DESCONTO, "
               "TOTAL) values (5, 1, :d, 2, 1, 37.5, 0, 37.5)",
               {{"d", QDate::currentDate()}});
    db.execute("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM) values (1, 5, 1, 7, "
               "2, 18.75, 37.5)");
    const auto linhas = LerMarcadas(*dados, 2);
    Lote l = NovoLote(linhas);
    l.FK_PLANO = 3;
    l.FK_CONTA = 1;
    l.FK_FPG = 1;
    l.TOTAL_RECEBIDO = c("20");
    const int lote = GravaLote(*dados, l, linhas, sessao());

    FiltroReceber f;
    f.empresa = 1;
    // Read after the batch has been saved, so both receipts are in the totals.
    const auto lista = LerReceber(*dados, MontaConsultaReceber(f));
    // The data of every report is collected while this table is built, before the first PDF is
    // made. ParametroRelatorio supplies only the heading: the list above was not filtered to
    // overdue accounts or sorted for it.
    const struct {
        const char* modelo;
        pdv::report::Dados dados;
        std::vector<const char*> textos;
    } casos[] = {
        {"RelReciboBobina.fr3", DadosRecibo(*dados, recibo), {"LOJA TESTE", "MARIA CLIENTE", "50,00", "CAIXA GERAL", "CAIXA1"}},
        {"RelReciboBobinaLote.fr3", DadosReciboLote(*dados, lote, 2), {"LOTE", "Total Recebido", "20,00", "MARIA CLIENTE"}},
        {"RelReceber.fr3", DadosReceber(*dados, lista, ParametroRelatorio(AbaSituacao::Atrasadas, 6)),
         {"SITUAÇÃO:Atrasadas | ORDENADO: Vencimento", "MARIA CLIENTE", "150,00", "TOTAL RECEBIDO: 70,00"}},
        {"RelPedidoVenda.fr3", DadosPedido(*dados, 5, {}), {"PEDIDO DE VENDA", "CAFE TORRADO 500G", "37,50", "VENDEDOR UM"}},
        {"RelPedidoVendaEntrega.fr3", DadosPedido(*dados, 5, {}), {"RUA DAS FLORES", "CAFE TORRADO 500G"}},
    };
    for (const auto& k : casos) {
        const QString pdf = scratchDir() + "/" + k.modelo + ".pdf";
        pdv::report::GravarPDF(ComporRelatorio(k.modelo, k.dados), pdf);
        const QString texto = TextoDoPdf(pdf);
        // Capitals are ignored in the comparison, and a failure prints the whole extracted text so
        // that the missing piece can be looked for.
        for (const char* t : k.textos) EXPECT_TRUE(texto.contains(pdv::FromUtf8(t), Qt::CaseInsensitive)) << k.modelo << ": " << t << "\n" << texto.toStdString();
    }
}

TEST_F(ReceberTest, PedidoNaBobinaPassaPorCaixaTxtAteImpressora)
{
    db.execute("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, DATA_EMISSAO, ID_CLIENTE, SUBTOTAL, DESCONTO, TOTAL) "
               "values (6, 1, :d, 2, 20, 0, 20)",
               {{"d", QDate::currentDate()}});
    db.execute("insert into PRODUTO (CODIGO, DESCRICAO) values (8, 'AGUA MINERAL')");
    db.execute("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM) values (2, 6, 1, 8, "
               "4, 5, 20)");
    // Linked to the order through FK_VENDA and due in 30 days, so the order has an instalment of
    // its own.
    conta(110, 2, "20.00", QDate::currentDate().addDays(30), "FK_VENDA = 6");
    const QString captura = scratchDir() + "/pedido.prn";
    // A capture left by an earlier run would otherwise satisfy the checks even if nothing were
    // printed now.
    QFile::remove(captura);
    pdv::peripherals::TDMImpressao impressora;
    // The printer asks for its settings through this callback. A file path as the port makes it
    // write its bytes to a file, so no device is needed.
    impressora.LerTerminal = [&] {
        pdv::peripherals::TTerminalImpressora t;
        t.TipoImpressora = "2";
        t.Modelo = "EPSON";
        t.Porta = captura.toStdString();
        return t;
    };
    // No waiting after each command; there is no real printer that needs the time.
    impressora.KitPosPrinter1.PausaAposComandoMs = 0;
    ImprimePedidoBobina(*dados, 6, false, &impressora);
    // The text is left next to the executable, not in the scratch directory, and is read here as
    // the first of two stages; the captured bytes are the second.
    QFile txt(pdv::host::besideExecutable("caixa.txt"));
    // The order's customer and amounts: the checkout user's only.
    EXPECT_EQ(txt.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(txt.readAll());
    EXPECT_TRUE(texto.contains("NOTA No. 0006"));
    EXPECT_TRUE(texto.contains("AGUA MINERAL"));
    QFile prn(captura);
    ASSERT_TRUE(prn.open(QIODevice::ReadOnly));
    const QByteArray bytes = prn.readAll();
    EXPECT_TRUE(bytes.contains("AGUA MINERAL"));
    EXPECT_TRUE(bytes.contains("DOCUMENTO NAO FISCAL"));
    EXPECT_FALSE(bytes.contains("</corte>"));  // tags became printer commands
}

}  // namespace pdv::test
