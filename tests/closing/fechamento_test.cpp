// Closing of a sale on a real database: payment lines, change, spreading,
// postings and their verification, and every refusal of the conclusion.
#include "ClosingFixture.h"

#include "closing/uCRParcela.h"
#include "closing/uContaDeposito.h"
#include "platform/db/Query.h"

#include <QComboBox>
#include <QDate>
#include <QPushButton>
#include <functional>

using pdv::Currency;
using pdv::closing::TFechamento;
using pdv::closing::Desfecho;
using R = TFechamento::Resultado;

namespace pdv::test {

// Runs sale closings against real tables: a test creates a sale, opens its TFechamento, puts
// amounts on the payment lines and concludes, then reads the rows back with SQL. Settings of the
// company, the terminal and the payment forms are plain database rows, written before the step
// under test. Dialogs open inside the calls being tested, so their answers are queued on a
// scripted modal beforehand. The early tests cover the amounts; the later ones cover what a
// conclusion posts, what a refused or interrupted one leaves behind, and how opening a sale sets
// its total.
class FechamentoTest : public ClosingFixture {};

TEST_F(FechamentoTest, LinhasLetrasRestanteETroco)
{
    // The items add up to 87.50 and nothing is paid yet, so the first Restante below is the whole
    // total.
    const int v = venda({"50.00", "37.50"});
    auto f = fecha(v);
    ASSERT_EQ(f->linhas.size(), 9u);  // one per active form
    EXPECT_EQ(f->linhas[0].flag, "A");
    // Positions count from 1, so 21 is U. The next one is W because V is skipped, which leaves 25
    // letters and an empty text for position 26.
    EXPECT_EQ(TFechamento::letraDaPosicao(21), "U");
    EXPECT_EQ(TFechamento::letraDaPosicao(22), "W");
    EXPECT_EQ(TFechamento::letraDaPosicao(26), "");
    EXPECT_EQ(f->Restante(), c("87.50"));
    // Shortcut letter of the cheque form: the remaining amount goes there.
    const int linha = f->linhaDoAtalho(QChar('q'));
    // Fatal on purpose: the result is used as an index just below, and the not-found value -1
    // would read outside the vector.
    ASSERT_GE(linha, 0);
    EXPECT_EQ(f->linhas[linha].idForma, Cheque);
    // The cheque line takes what the other lines leave open, here the full 87.50, so Restante
    // falls to zero.
    f->PreencheRestante(linha);
    EXPECT_EQ(f->Restante(), Currency{});
    // A letter without a form gives -1 and not 0, since 0 is the index of the first line.
    EXPECT_EQ(f->linhaDoAtalho(QChar('Z')), -1);
    // 100.00 on a card line gives no change; the same in cash gives 12.50.
    paga(*f, Cheque, "0");
    // The cheque line was emptied first; its 87.50 would otherwise count on top of this amount.
    // The card now exceeds the total by 12.50, yet Troco stays zero because change comes out of
    // cash.
    paga(*f, Credito, "100.00");
    EXPECT_EQ(f->Troco(), Currency{});
    paga(*f, Credito, "0");
    paga(*f, Dinheiro, "100.00");
    EXPECT_EQ(f->Troco(), c("12.50"));
    // The split: 100.00 by 3 people.
    f->venda.total = c("100.00");
    // 100.00 / 3 is cut to whole cents. Three shares make 99.99, so the result is a share to show
    // per person and not a split that adds up to the total.
    EXPECT_EQ(f->ValorPorPessoa(3), c("33.33"));
}

TEST_F(FechamentoTest, PagamentoDinheiroPreencheAPrimeiraLinha)
{
    empresa("PAGAMENTO_DINHEIRO = 'S'");
    const int v = venda({"20.00"});
    auto f = fecha(v);
    EXPECT_EQ(f->linhas[0].valor, c("20.00"));
    EXPECT_EQ(f->TTOTAL(), c("20.00"));
    // A form made active later gets its line at the next opening.
    db.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO) values (10, 'VALE', 'V', 'S')");
    auto g = fecha(v);
    // The sale already had its nine lines from the first opening. Opening it again adds one for
    // the new form and does not duplicate the others.
    EXPECT_EQ(g->linhas.size(), 10u);
}

TEST_F(FechamentoTest, TrocoEmDinheiroConcluiEFinaliza)
{
    // The three amounts must stay apart: 60.00 is what the customer handed over (DINHEIRO), 10.00
    // is what goes back (TROCO), and the till movement takes the difference, 50.00.
    const int v = venda({"50.00"});
    auto f = fecha(v);
    paga(*f, Dinheiro, "60.00");
    ASSERT_EQ(f->Concluir(), R::Finalizado);
    EXPECT_TRUE(f->vFinalizou);
    EXPECT_EQ(situacao(v), "F");
    EXPECT_EQ(money("select TROCO from VENDAS_MASTER where CODIGO = :v", {{"v", v}}), c("10.00"));
    EXPECT_EQ(money("select DINHEIRO from VENDAS_MASTER where CODIGO = :v", {{"v", v}}), c("60.00"));
    EXPECT_EQ(money("select TROCO from VENDAS_FPG where VENDAS_MASTER = :v and TIPO = 'D'", {{"v", v}}), c("10.00"));
    // Lines without value are gone; the till movement carries the total.
    EXPECT_EQ(db.scalar("select count(*) from VENDAS_FPG where VENDAS_MASTER = :v", {{"v", v}}).toInt(), 1);
    EXPECT_EQ(money("select ENTRADA from CONTAS_MOVIMENTO where FKVENDA = :v", {{"v", v}}), c("50.00"));
    EXPECT_EQ(db.scalar("select LOTE from CONTAS_MOVIMENTO where FKVENDA = :v", {{"v", v}}).toInt(), 1);
    // Finalising again keeps one till movement.
    f->MarcaVendaFinalizada("N");
    // Guards against counting a sale twice in the till: the call finds the movement that Concluir
    // wrote and adds no second one.
    EXPECT_EQ(db.scalar("select count(*) from CONTAS_MOVIMENTO where FKVENDA = :v", {{"v", v}}).toInt(), 1);
}

TEST_F(FechamentoTest, RateioDoDescontoComRestoNoMaiorItem)
{
    const int v = venda({"33.33", "33.33", "33.34"});
    auto f = fecha(v);
    // 10.00 on a sale of 100.00 also sets the percentage to 10. The items' exact shares are 3.333,
    // 3.333 and 3.334, which round to 3.33 each and add up to 9.99. The missing cent goes to the
    // largest item, the one of 33.34, so the parts give exactly 10.00.
    f->aplicaValorDesconto(c("10.00"));
    EXPECT_EQ(f->venda.percentual, c("10.00"));
    EXPECT_EQ(f->venda.total, c("90.00"));
    std::vector<Currency> partes;
    pdv::db::Query q(db, "select VDESCONTO from VENDAS_DETALHE where FKVENDA = :v order by ITEM");
    q.setParam("v", v);
    for (q.open(); !q.eof(); q.next()) partes.push_back(pdv::db::toCurrency(q.value("VDESCONTO"), 2));
    EXPECT_EQ(partes, (std::vector<Currency>{c("3.33"), c("3.33"), c("3.34")}));
    // 10 % of 99.99 is 10.00; a surcharge clears the discount.
    const int w = venda({"99.99"});
    auto g = fecha(w);
    // 10 % of 99.99 is 9.999, rounded to 10.00.
    g->aplicaPercentualDesconto(c("10"));
    EXPECT_EQ(g->venda.desconto, c("10.00"));
    empresa("HABILITA_ACRESCIMO = 'S'");
    // The 5 % is taken on the items' 99.99 and not on the discounted 89.99: 4.9995 rounds to 5.00.
    // With the discount gone the total is 99.99 + 5.00 = 104.99.
    g->aplicaPercentualAcrescimo(c("5"));
    EXPECT_EQ(g->venda.acrescimo, c("5.00"));
    EXPECT_EQ(g->venda.desconto, Currency{});
    EXPECT_EQ(money("select TOTAL from VENDAS_MASTER where CODIGO = :v", {{"v", w}}), c("104.99"));
}

// A discount or surcharge set back to 0, by the operator or by giving the
// other one, takes the items' shares with it: the items add up to the sale's
// amounts, and a form opened again (after a restart) does not bring back a
// discount the operator removed.
TEST_F(FechamentoTest, ValorZeradoLevaAsPartesDosItens)
{
    empresa("HABILITA_ACRESCIMO = 'S'");
    // Each case edits a freshly opened closing; desconto and acrescimo are the amounts the whole
    // sale must end with, on its items as well as on its master row.
    struct Caso {
        const char* nome;
        std::function<void(TFechamento&)> edita;
        const char *desconto, *acrescimo;
    };
    const Caso casos[] = {
        {"percentual de desconto volta a 0",
         [](TFechamento& f) {
             f.aplicaPercentualDesconto(c("10"));
             f.aplicaPercentualDesconto(c("0"));
         },
         "0", "0"},
        {"valor do desconto volta a 0",
         [](TFechamento& f) {
             f.aplicaValorDesconto(c("1.88"));
             f.aplicaValorDesconto(c("0"));
         },
         "0", "0"},
        {"acréscimo apaga o desconto",
         [](TFechamento& f) {
             f.aplicaPercentualDesconto(c("10"));
             // On items worth 18.75 the surcharge is 0.9375, rounded to 0.94. Taken after the 10 %
             // discount it would have been 0.84, so the expected value also shows that the base is
             // the undiscounted sum.
             f.aplicaPercentualAcrescimo(c("5"));
         },
         "0", "0.94"},
        {"desconto apaga o acréscimo",
         [](TFechamento& f) {
             f.aplicaValorAcrescimo(c("2.00"));
             f.aplicaValorDesconto(c("1.00"));
         },
         "1.00", "0"},
        {"valor do acréscimo volta a 0",
         [](TFechamento& f) {
             f.aplicaValorAcrescimo(c("2.00"));
             f.aplicaValorAcrescimo(c("0"));
         },
         "0", "0"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        const int v = venda({"10.00", "8.75"});
        // The closing is a temporary that dies at the end of this statement. What is checked
        // afterwards can therefore come from the database alone, as after a restart.
        k.edita(*fecha(v));
        const auto soma = [&](const char* coluna) {
            // The column name is put in with arg because SQL parameters bind values, not
            // identifiers. The coalesce turns a sum over null shares into 0.
            return money(QStringLiteral("select coalesce(sum(%1), 0) from VENDAS_DETALHE where FKVENDA = :v").arg(coluna),
                         {{"v", v}});
        };
        EXPECT_EQ(soma("VDESCONTO"), c(k.desconto));
        EXPECT_EQ(soma("ACRESCIMO"), c(k.acrescimo));
        auto g = fecha(v);
        EXPECT_EQ(g->venda.desconto, c(k.desconto));
        EXPECT_EQ(g->venda.acrescimo, c(k.acrescimo));
        // The expected total is rebuilt from the items, for example 18.75 + 0.94 = 19.69 when the
        // surcharge replaced the discount.
        EXPECT_EQ(g->venda.total, c("18.75") - c(k.desconto) + c(k.acrescimo));
    }
}

TEST_F(FechamentoTest, CartaoNoCaixaComTaxaEmParcelas)
{
    empresa("LANCAR_CARTAO_CR = 'S'");
    // The two forms differ on purpose: credit spaces its instalments by INTERVALO and names no
    // destination account, while debit uses DIAS and names account 3. The credit rows are expected
    // in account 1.
    db.execute("update FORMA_PAGAMENTO set PARCELAS = 3, INTERVALO = 30, TAXA = 2.5, FKCONTADESTINO = null where CODIGO = 2");
    db.execute("update FORMA_PAGAMENTO set PARCELAS = 3, DIAS = 1, TAXA = 2.5, FKCONTADESTINO = 3 where CODIGO = 3");
    struct Caso {
        // tipo and taxa are the movement types of the instalment rows and of their fee rows in
        // CAIXA; conta is the account both must be posted to.
        int forma;
        const char *tipo, *taxa;
        int conta;
    };
    for (const Caso& k : {Caso{Credito, "CC", "TC", 1}, Caso{Debito, "CD", "TD", 3}}) {
        const int v = venda({"100.00"});
        auto f = fecha(v);
        paga(*f, k.forma, "100.00");
        ASSERT_EQ(f->Concluir(), R::Finalizado) << k.tipo;
        pdv::db::Query q(db, "select TIPO_MOVIMENTO, ENTRADA, SAIDA, EMISSAO, FKCONTA from CAIXA where FKVENDA = :v "
                             "order by CODIGO");
        q.setParam("v", v);
        std::vector<Currency> parcelas, taxas;
        std::vector<QDate> datas;
        for (q.open(); !q.eof(); q.next()) {
            // Checked on every row read, so a fee posted to a different account from its
            // instalment would fail here.
            EXPECT_EQ(q.asInt("FKCONTA"), k.conta);
            if (q.text("TIPO_MOVIMENTO") == k.tipo) {
                parcelas.push_back(q.currency("ENTRADA"));
                datas.push_back(q.value("EMISSAO").toDate());
            } else {
                EXPECT_EQ(q.text("TIPO_MOVIMENTO"), k.taxa);
                taxas.push_back(q.currency("SAIDA"));
            }
        }
        // 100.00 in three gives 33.33 twice, and the last instalment takes the remaining cent.
        // ParcelasDeCemEmTres expects the opposite for customer instalments, where the first one
        // takes it.
        EXPECT_EQ(parcelas, (std::vector<Currency>{c("33.33"), c("33.33"), c("33.34")})) << k.tipo;
        // The fee is worked out on the whole payment and then split: 2.5 % of 100.00 is 2.50, or
        // 0.83, 0.83 and 0.84. Taking 2.5 % of each instalment would round to 0.83 three times and
        // lose a cent.
        EXPECT_EQ(taxas, (std::vector<Currency>{c("0.83"), c("0.83"), c("0.84")})) << k.tipo;
        const QDate hoje = QDate::currentDate();
        // Credit instalments fall 30, 60 and 90 days ahead. Debit has three as well, but all of
        // them are dated DIAS = 1 day ahead.
        if (k.forma == Credito)
            EXPECT_EQ(datas, (std::vector<QDate>{hoje.addDays(30), hoje.addDays(60), hoje.addDays(90)}));
        else
            EXPECT_EQ(datas, (std::vector<QDate>{hoje.addDays(1), hoje.addDays(1), hoje.addDays(1)}));
    }
}

TEST_F(FechamentoTest, ParcelasDeCemEmTres)
{
    const int v = venda({"100.00"});
    // Called directly, without the instalments form, so the rows depend on this request alone:
    // 100.00 in 3 instalments, 30 days apart.
    pdv::closing::PedidoParcelas p{v, Crediario, 2, 1, "F", c("100.00"), 3, 30};
    pdv::closing::GeraParcelas(*dados, p, 3, 30);
    pdv::db::Query q(db, "select VALOR, VL_RESTANTE, DTVENCIMENTO, DOC, TIPO, SITUACAO from CRECEBER where FK_VENDA = :v "
                         "order by CODIGO");
    q.setParam("v", v);
    std::vector<Currency> valores;
    int i = 0;
    for (q.open(); !q.eof(); q.next()) {
        ++i;
        valores.push_back(q.currency("VALOR"));
        // Nothing has been received yet, so the open balance of a new instalment equals its value.
        EXPECT_EQ(q.currency("VL_RESTANTE"), valores.back());
        EXPECT_EQ(q.value("DTVENCIMENTO").toDate(), QDate::currentDate().addDays(30 * i));
        EXPECT_EQ(q.text("DOC"), QString::number(v) + "/" + QString::number(i));
        EXPECT_EQ(q.text("TIPO"), "T");
    }
    // 100.00 / 3 gives 33.33 and leaves one cent, which goes to the first instalment. The rows are
    // read in CODIGO order, so the position matters here.
    EXPECT_EQ(valores, (std::vector<Currency>{c("33.34"), c("33.33"), c("33.33")}));
    EXPECT_TRUE(pdv::closing::ConfereTotal(*dados, v, "F", c("100.00")));
    // Generating again replaces them.
    pdv::closing::GeraParcelas(*dados, {v, Crediario, 2, 1, "F", c("10.00"), 3, 30}, 3, 30);
    // The sum is 10.00 and not 110.00, so the earlier three rows are gone. The largest of the new
    // ones is 3.34: 3.33 three times plus the leftover cent.
    EXPECT_EQ(money("select sum(VALOR) from CRECEBER where FK_VENDA = :v", {{"v", v}}), c("10.00"));
    EXPECT_EQ(money("select max(VALOR) from CRECEBER where FK_VENDA = :v", {{"v", v}}), c("3.34"));
}

// Cash plus customer account plus instalments through the real forms: every
// row as the closing writes it.
TEST_F(FechamentoTest, DinheiroFichaEParcelasDeUmCliente)
{
    // Two instalments make the row count below meaningful: the 60.00 on this form must become two
    // CRECEBER rows.
    db.execute("update FORMA_PAGAMENTO set PARCELAS = 2 where CODIGO = 5");
    const int v = venda({"100.00", "50.00"}, 2);
    auto f = fecha(v);
    // 50.00 + 40.00 + 60.00 equals the total of 150.00, so no change is involved and each table
    // must hold just the amount of its own line.
    paga(*f, Dinheiro, "50.00");
    paga(*f, Ficha, "40.00");
    paga(*f, Crediario, "60.00");
    modal->expectForm(
        [](QDialog& d) {
            // FormShow asked to generate at once (answered below).
            d.findChild<QPushButton*>("cxAvancar")->click();
        },
        "frmCRParcela");
    // Answered in order: the confirmation comes from inside the form.
    modal->expectConfirm(true, "Deseja Gerar Parcelas?");
    ASSERT_EQ(f->Concluir(), R::Finalizado);
    EXPECT_EQ(money("select sum(VALOR) from CRECEBER where FK_VENDA = :v and FPG_VENDA = 5", {{"v", v}}), c("60.00"));
    EXPECT_EQ(db.scalar("select count(*) from CRECEBER where FK_VENDA = :v and FKCLIENTE = 2", {{"v", v}}).toInt(), 2);
    // Buying on account is written as SAIDA, money the customer owes; a later payment would come
    // in as ENTRADA.
    EXPECT_EQ(money("select SAIDA from PESSOA_CONTA where FKVENDA = :v and FKPESSOA = 2 and BLOQUEADO = 'S'", {{"v", v}}),
              c("40.00"));
    EXPECT_EQ(db.scalar("select HISTORICO from PESSOA_CONTA where FKVENDA = :v", {{"v", v}}).toString(),
              QString::fromUtf8("REF.A VENDA Nº") + QString::number(v));
    EXPECT_EQ(situacao(v), "F");
}

TEST_F(FechamentoTest, DepositoGravaOValorDaPropriaLinhaETrocaSomaAsLinhas)
{
    const int v = venda({"100.00"});
    auto f = fecha(v);
    // Three different amounts that add up to 100.00, so a posting that took the sale's total or a
    // neighbouring line's value would be noticed.
    paga(*f, Dinheiro, "30.00");
    paga(*f, Deposito, "50.00");
    paga(*f, Troca, "20.00");
    modal->expectForm(
        [](QDialog& d) {
            auto* combo = d.findChild<QComboBox*>("DBLookupComboboxEh1");
            // Inside the lambda a failed ASSERT_EQ leaves only the lambda, without pressing the
            // button, and the test function itself goes on.
            ASSERT_EQ(combo->count(), 1);  // bank accounts only
            combo->setCurrentIndex(0);
            d.findChild<QPushButton*>("btnAvancar")->click();
        },
        "FrmContaDeposito");
    ASSERT_EQ(f->Concluir(), R::Finalizado);
    // The ledger gets 50.00, the deposit line's own value, in account 3, the one chosen in the
    // dialog.
    EXPECT_EQ(money("select ENTRADA from CAIXA where FKVENDA = :v and TIPO_MOVIMENTO = 'DP' and FKCONTA = 3", {{"v", v}}),
              c("50.00"));
    EXPECT_EQ(money("select TOTAL_TROCA from VENDAS_MASTER where CODIGO = :v", {{"v", v}}), c("20.00"));
    EXPECT_EQ(money("select TROCA from CONTAS_MOVIMENTO where FKVENDA = :v", {{"v", v}}), c("20.00"));
}

// Each refusal stops with its message and leaves the sale open with nothing
// posted.
TEST_F(FechamentoTest, RecusasNaoDeixamNadaLancado)
{
    // prepara runs before the closing is opened, because it changes settings as well as creating
    // the sale. espera queues the dialogs just before Concluir. A case that leaves servicos at its
    // default runs with no card, PIX or fiscal service plugged in.
    struct Caso {
        const char* nome;
        std::function<int()> prepara;                       // returns the sale
        std::function<void(TFechamento&)> paga;
        std::function<void(pdv::ui::ScriptedModal&)> espera;  // what is asked
        pdv::closing::ServicosFechamento servicos = {};         // card, PIX, fiscal stand-ins
    };
    // The returned lambda keeps the bare pointer. That holds because msg is given string literals,
    // which live as long as the program.
    auto msg = [](const char* t) { return [t](pdv::ui::ScriptedModal& m) { m.expectMessage(QString::fromUtf8(t)); }; };
    using Servico = std::function<Desfecho(pdv::core::TDados&, int)> pdv::closing::ServicosFechamento::*;
    auto recusa = [](Servico servico) {
        pdv::closing::ServicosFechamento sv;
        sv.*servico = [](pdv::core::TDados&, int) { return Desfecho::recusado(); };
        return sv;
    };
    pdv::closing::ServicosFechamento cartaoRecusado;
    cartaoRecusado.pagamentosCartao = [](pdv::core::TDados&, int, const std::vector<pdv::closing::LinhaPagamento>&) {
        return Desfecho::recusado();
    };
    pdv::closing::ServicosFechamento emissaoComErro;
    // Fails by throwing instead of returning a refusal: Concluir has to catch it, show its text
    // and still undo the attempt.
    emissaoComErro.emissaoFiscal = [](pdv::core::TDados&, int) -> Desfecho {
        throw pdv::closing::ErroFechamento(QString::fromUtf8("Erro ao transmitir venda: sem conexão"));
    };
    std::vector<Caso> casos = {
        {"sem cliente", [&] { return venda({"50.00"}, 99); }, [&](TFechamento& f) { paga(f, Dinheiro, "50.00"); },
         msg("Selecione um cliente!")},
        {"sem vendedor", [&] { return venda({"50.00"}, 1, 0); }, [&](TFechamento& f) { paga(f, Dinheiro, "50.00"); },
         msg("Selecione um vendedor!")},
        {"pagamento menor", [&] { return venda({"50.00"}); }, [&](TFechamento& f) { paga(f, Dinheiro, "49.99"); },
         msg("Total do pagamento menor que Total da Venda!")},
        {"troco de cartão", [&] { return venda({"50.00"}); }, [&](TFechamento& f) { paga(f, Credito, "60.00"); },
         msg("Não exite troco para outras Especies!!!")},
        {"cheque do consumidor", [&] { return venda({"50.00"}); }, [&](TFechamento& f) { paga(f, Cheque, "50.00"); },
         msg("Selecione o CLIENTE!")},
        {"documento de 12 dígitos",
         [&] {
             const int v = venda({"50.00"});
             // Twelve digits fit neither a CPF (11) nor a CNPJ (14), so the length check refuses
             // before any check digit matters.
             db.execute("update VENDAS_MASTER set CPF_NOTA = '123456789012' where CODIGO = :v", {{"v", v}});
             return v;
         },
         [&](TFechamento& f) { paga(f, Dinheiro, "50.00"); }, msg("Tamanho do CPF/CNPJ Inválido!")},
        {"CPF inválido",
         [&] {
             const int v = venda({"50.00"});
             // The right length this time, but the check digits for 111.444.777 are 35, not 00.
             db.execute("update VENDAS_MASTER set CPF_NOTA = '111.444.777-00' where CODIGO = :v", {{"v", v}});
             return v;
         },
         [&](TFechamento& f) { paga(f, Dinheiro, "50.00"); }, msg("CPF")},
        {"limite de crédito recusado", [&] { return venda({"1000.01"}, 2); },
         [&](TFechamento& f) { paga(f, Ficha, "1000.01"); },
         [](pdv::ui::ScriptedModal& m) {
             // The line is one cent above the customer's limit of 1000. The warning alone does not
             // stop the sale; rejecting the supervisor's release dialog does.
             m.expectMessage(QString::fromUtf8("ACIMA DO LIMITE PERMITIDO"));
             m.expectForm([](QDialog& d) { d.reject(); }, "FrmSupervisor");
         }},
        {"desconto acima do máximo",
         [&] {
             empresa("DESCONTO_MAXIMO = 10");
             const int v = venda({"100.00"});
             // The discount is written straight to the row, one hundredth above the maximum of 10.
             // The payment of 89.99 covers what is left of 100.00, so the case is not refused for
             // being underpaid.
             db.execute("update VENDAS_MASTER set PERCENTUAL = 10.01, DESCONTO = 10.01 where CODIGO = :v", {{"v", v}});
             return v;
         },
         [&](TFechamento& f) { paga(f, Dinheiro, "89.99"); },
         [](pdv::ui::ScriptedModal& m) {
             m.expectMessage(QString::fromUtf8("Desconto maior que o máximo permitido!"));
             m.expectForm([](QDialog& d) { d.reject(); }, "FrmSupervisor");
         }},
        {"parcelas canceladas", [&] { return venda({"50.00"}, 2); },
         [&](TFechamento& f) {
             paga(f, Dinheiro, "20.00");
             paga(f, Crediario, "30.00");
         },
         [](pdv::ui::ScriptedModal& m) {
             m.expectForm([](QDialog& d) { d.findChild<QPushButton*>("cxVoltar")->click(); }, "frmCRParcela");
             m.expectConfirm(true, "Deseja Gerar Parcelas?");
         }},
        {"depósito cancelado, ficha já lançada", [&] { return venda({"50.00"}, 2); },
         [&](TFechamento& f) {
             // The customer-account line is handled before the deposit dialog appears, so
             // cancelling that dialog has to take back a posting already made in the same attempt.
             paga(f, Ficha, "20.00");
             paga(f, Deposito, "30.00");
         },
         [](pdv::ui::ScriptedModal& m) {
             m.expectForm([](QDialog& d) { d.findChild<QPushButton*>("btnVoltar")->click(); }, "FrmContaDeposito");
         }},
        {"parcelas apagadas", [&] { return venda({"50.00"}, 2); }, [&](TFechamento& f) { paga(f, Crediario, "50.00"); },
         [](pdv::ui::ScriptedModal& m) {
             m.expectForm(
                 [](QDialog& d) {
                     // Deletes the generated instalments and then goes on as if all were well. The
                     // conclusion must notice that the 50.00 has no CRECEBER rows behind it.
                     d.findChild<QPushButton*>("cxExcluir")->click();
                     d.findChild<QPushButton*>("cxAvancar")->click();
                 },
                 "frmCRParcela");
             m.expectConfirm(true, "Deseja Gerar Parcelas?");
             m.expectConfirm(true, "excluir parcelas");
             m.expectMessage(QString::fromUtf8("Não foi gerado CREDIARIO [CONTAS RECEBER]"));
         }},
        // Refusals after the postings were committed: a customer-account
        // line (or a card posted to the ledger) is posted before them.
        {"cartão TEF sem módulo",
         [&] {
             // TEF is switched on for both the terminal and the payment form. With no card service
             // given, the conclusion has to stop with a message and not treat the card as paid.
             terminal("USA_TEF = 'S'");
             empresa("LANCAR_CARTAO_CR = 'S'");
             db.execute("update FORMA_PAGAMENTO set USA_TEF = 'S' where CODIGO = 2");
             return venda({"50.00"});
         },
         [&](TFechamento& f) { paga(f, Credito, "50.00"); }, msg("TEF")},
        {"cartão TEF recusado",
         [&] {
             terminal("USA_TEF = 'S'");
             empresa("LANCAR_CARTAO_CR = 'S'");
             db.execute("update FORMA_PAGAMENTO set USA_TEF = 'S' where CODIGO = 2");
             return venda({"50.00"}, 2);
         },
         [&](TFechamento& f) {
             paga(f, Ficha, "20.00");
             paga(f, Credito, "30.00");
         },
         [](pdv::ui::ScriptedModal&) {}, cartaoRecusado},
        {"PIX sem módulo", [&] { return venda({"50.00"}, 2); },
         [&](TFechamento& f) {
             paga(f, Ficha, "20.00");
             paga(f, Pix, "30.00");
         },
         msg("PIX")},
        {"PIX não recebido", [&] { return venda({"50.00"}, 2); },
         [&](TFechamento& f) {
             paga(f, Ficha, "20.00");
             paga(f, Pix, "30.00");
         },
         [](pdv::ui::ScriptedModal&) {}, recusa(&pdv::closing::ServicosFechamento::pix)},
        {"terminal sem emissão fiscal",
         [&] {
             // This FLAG makes the conclusion ask for a fiscal document, and no service is there
             // to issue one.
             terminal("FLAG = 'N'");
             return venda({"50.00"}, 2);
         },
         [&](TFechamento& f) {
             paga(f, Dinheiro, "30.00");
             paga(f, Ficha, "20.00");
         },
         msg("documento fiscal")},
        {"emissão fiscal recusada com erro",
         [&] {
             terminal("FLAG = 'N'");
             return venda({"50.00"}, 2);
         },
         [&](TFechamento& f) {
             paga(f, Dinheiro, "30.00");
             paga(f, Ficha, "20.00");
         },
         msg("Erro ao transmitir"), emissaoComErro},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        const int v = k.prepara();
        // Built by hand and not through the fixture's helper, because the case's services have to
        // be passed to the constructor.
        auto f = std::make_unique<TFechamento>(*dados, v, k.servicos);
        f->AbreVenda();
        k.paga(*f);
        {
            // A script of its own for each case, ended with this block, so an answer left unused
            // by one case cannot be taken by the next.
            pdv::ui::ScriptedModal m;
            k.espera(m);
            EXPECT_EQ(f->Concluir(), R::Parado);
        }
        EXPECT_FALSE(f->vFinalizou);
        EXPECT_EQ(situacao(v), "X");
        // Nothing of the attempt, before anything reverses it.
        EXPECT_EQ(postagens(v), 0);
        EXPECT_TRUE(db.scalar("select FECHAMENTO_TERMINAL from VENDAS_MASTER where CODIGO = :v", {{"v", v}}).isNull());
        EXPECT_EQ(money("select TOTAL_TROCA from VENDAS_MASTER where CODIGO = :v", {{"v", v}}), Currency{});
        // Reversing an attempt that left no postings must be harmless: the count stays at zero.
        f->Estorna();
        EXPECT_EQ(postagens(v), 0);
        // The cases share one database. Without this reset, a TEF form, a fiscal FLAG or a
        // discount limit from one case would decide the outcome of the next.
        db.execute("update FORMA_PAGAMENTO set USA_TEF = 'N'");
        terminal("USA_TEF = 'N', FLAG = 'F'");
        empresa("DESCONTO_MAXIMO = 0, LANCAR_CARTAO_CR = 'N'");
    }
}

// A refused posting step rolls back: the earlier attempt's rows are kept
// until a conclusion succeeds, never half replaced.
TEST_F(FechamentoTest, TentativaFalhaNaoDeixaLinhasProprias)
{
    const int v = venda({"50.00"}, 2);
    auto f = fecha(v);
    paga(*f, Ficha, "20.00");
    paga(*f, Deposito, "30.00");
    // The first attempt is cancelled at the deposit dialog, after the customer-account line was
    // handled.
    modal->expectForm([](QDialog& d) { d.findChild<QPushButton*>("btnVoltar")->click(); }, "FrmContaDeposito");
    EXPECT_EQ(f->Concluir(), R::Parado);
    EXPECT_EQ(postagens(v), 0);  // the customer-account row went with the attempt
    modal->expectForm(
        [](QDialog& d) {
            d.findChild<QComboBox*>("DBLookupComboboxEh1")->setCurrentIndex(0);
            d.findChild<QPushButton*>("btnAvancar")->click();
        },
        "FrmContaDeposito");
    // The same closing object is concluded a second time with its payment lines unchanged. One row
    // in each table then shows that the failed attempt neither stayed behind nor was added again.
    EXPECT_EQ(f->Concluir(), R::Finalizado);
    EXPECT_EQ(db.scalar("select count(*) from PESSOA_CONTA where FKVENDA = :v", {{"v", v}}).toInt(), 1);
    EXPECT_EQ(db.scalar("select count(*) from CAIXA where FKVENDA = :v", {{"v", v}}).toInt(), 1);
}

// The program stopped inside the fiscal step (cash plus a customer-account
// line): only the mark of the attempt survives, no posting (they wait for
// the sale's finishing). The next start of this terminal clears the mark and
// undoes what an older release committed before its peer; other terminals'
// attempts and finished sales keep theirs.
TEST_F(FechamentoTest, FechamentoInterrompidoDesfeitoNaPartida)
{
    struct ProcessoParado {};  // not a std::exception: nothing catches it, like a kill
    terminal("FLAG = 'N'");
    const int v = venda({"50.00"}, 2);
    pdv::closing::ServicosFechamento sv;
    sv.emissaoFiscal = [&](pdv::core::TDados&, int) -> Desfecho { throw ProcessoParado{}; };
    {
        // The inner scope destroys the closing before recovery runs, so the recovery below has
        // only the database to work from, like a newly started program.
        TFechamento f(*dados, v, sv);
        f.AbreVenda();
        paga(f, Dinheiro, "30.00");
        paga(f, Ficha, "20.00");
        EXPECT_THROW(f.Concluir(), ProcessoParado);
    }
    EXPECT_EQ(postagens(v), 0);
    EXPECT_EQ(situacao(v), "X");
    // The mark is the terminal's name, which is how the next start can tell its own interrupted
    // sales from those of other terminals.
    EXPECT_EQ(db.scalar("select FECHAMENTO_TERMINAL from VENDAS_MASTER where CODIGO = :v", {{"v", v}}).toString(),
              dados->Getcomputer());
    // What an older release left of the same stop: the postings committed.
    db.execute("insert into PESSOA_CONTA (CODIGO, FKPESSOA, ENTRADA, SAIDA, FKVENDA) values (:c, 2, 0, 20, :v)",
               {{"c", 90000 + v}, {"v", v}});

    // Another terminal's attempt in progress, and a finished sale still marked.
    const int outra = venda({"10.00"}), finalizada = venda({"10.00"});
    // Two rows that recovery must leave alone, each for one reason: outra is still open but marked
    // by another terminal, while finalizada carries this terminal's mark but is finished. The
    // offset of 90000 plus the sale number gives each inserted row its own code.
    for (int w : {outra, finalizada}) {
        db.execute("insert into PESSOA_CONTA (CODIGO, FKPESSOA, ENTRADA, SAIDA, FKVENDA) values (:c, 1, 0, 10, :v)",
                   {{"c", 90000 + w}, {"v", w}});
        db.execute("update VENDAS_MASTER set FECHAMENTO_TERMINAL = :t where CODIGO = :v",
                   {{"t", w == outra ? QString("OUTRO-CAIXA") : dados->Getcomputer()}, {"v", w}});
    }
    db.execute("update VENDAS_MASTER set SITUACAO = 'F' where CODIGO = :v", {{"v", finalizada}});

    // Returns the sales it undid. Only v is both unfinished and marked by this terminal.
    EXPECT_EQ(TFechamento::EstornaTentativasPendentes(*dados), std::vector<int>{v});
    EXPECT_EQ(postagens(v), 0);
    EXPECT_EQ(postagens(outra), 1);
    EXPECT_EQ(postagens(finalizada), 1);
    // The first run cleared the mark, so a second run finds nothing and recovery can be repeated
    // at each start.
    EXPECT_TRUE(TFechamento::EstornaTentativasPendentes(*dados).empty());

    // Concluded again: one posting of each kind.
    sv.emissaoFiscal = [](pdv::core::TDados&, int) { return Desfecho::feito(); };
    // Built after the service was replaced, so this closing gets the one that succeeds.
    TFechamento g(*dados, v, sv);
    g.AbreVenda();
    paga(g, Dinheiro, "30.00");
    paga(g, Ficha, "20.00");
    ASSERT_EQ(g.Concluir(), R::Finalizado);
    EXPECT_EQ(db.scalar("select count(*) from PESSOA_CONTA where FKVENDA = :v", {{"v", v}}).toInt(), 1);
    EXPECT_TRUE(db.scalar("select FECHAMENTO_TERMINAL from VENDAS_MASTER where CODIGO = :v", {{"v", v}}).isNull());
    // Success removed the mark, so a later start does not mistake this sale for an interrupted one
    // and delete its valid postings.
    EXPECT_TRUE(TFechamento::EstornaTentativasPendentes(*dados).empty());
    EXPECT_EQ(db.scalar("select count(*) from PESSOA_CONTA where FKVENDA = :v", {{"v", v}}).toInt(), 1);
}

// Electronic payments come before the fiscal issue, which runs once even when
// several steps ask for it.
TEST_F(FechamentoTest, PixAntesDaNotaENotaUmaSoVez)
{
    terminal("FLAG = 'N'");
    // Gives two reasons to issue the document in one conclusion: the terminal's FLAG and the
    // automatic transmission for card sales. The list must still hold a single "nota".
    empresa("TRANSMITIR_CARTAO_AUTO = 'S', LANCAR_CARTAO_CR = 'S'");
    const int v = venda({"50.00"});
    pdv::closing::ServicosFechamento sv;
    QStringList ordem;
    sv.pix = [&](pdv::core::TDados&, int venda) {
        EXPECT_EQ(venda, v);
        ordem << "pix";
        return Desfecho::feito();
    };
    sv.emissaoFiscal = [&](pdv::core::TDados&, int) {
        ordem << "nota";
        return Desfecho::feito();
    };
    TFechamento f(*dados, v, sv);
    f.AbreVenda();
    paga(f, Credito, "20.00");  // a card line (no TEF): the automatic transmission asks too
    paga(f, Pix, "30.00");
    ASSERT_EQ(f.Concluir(), R::Finalizado);
    // The order matters as much as the count: a document issued before the PIX was received could
    // cover a sale that is never paid.
    EXPECT_EQ(ordem, (QStringList{"pix", "nota"}));
    EXPECT_EQ(situacao(v), "F");
    EXPECT_EQ(db.scalar("select FLAG_NFCE from VENDAS_MASTER where CODIGO = :v", {{"v", v}}).toString(), "S");

    // A PIX not received: no document.
    const int w = venda({"10.00"});
    ordem.clear();
    sv.pix = [&](pdv::core::TDados&, int) { return Desfecho::recusado(); };
    TFechamento g(*dados, w, sv);
    g.AbreVenda();
    paga(g, Pix, "10.00");
    EXPECT_EQ(g.Concluir(), R::Parado);
    // The fiscal service of this closing still records its calls, so an empty list proves that it
    // was never reached.
    EXPECT_TRUE(ordem.isEmpty());
    EXPECT_EQ(situacao(w), "X");
}

TEST_F(FechamentoTest, ChecagensDoCliente)
{
    // Overdue instalments: 'T' does not count; others ask for release.
    const int v = venda({"50.00"}, 2);
    // Five days overdue and with a balance, so SITUACAO is the only thing that keeps this row from
    // counting. The same row is switched to 'A' below and then triggers the warning.
    db.execute("insert into CRECEBER (CODIGO, FKCLIENTE, VL_RESTANTE, DTVENCIMENTO, SITUACAO) values "
               "(900, 2, 10, current_date - 5, 'T')");
    auto f = fecha(v);
    paga(*f, Cheque, "50.00");
    EXPECT_TRUE(f->VerificaParcelasAtraso());
    db.execute("update CRECEBER set SITUACAO = 'A' where CODIGO = 900");
    modal->expectMessage("parcelas em atraso").expectForm(
        [&](QDialog& d) {
            d.accept();
        },
        "FrmSupervisor");
    EXPECT_TRUE(f->VerificaParcelasAtraso());
    // A supervisor confirms instead of the release dialog.
    dados->eSupervisor = true;
    // For a supervisor the release dialog is replaced by a plain question, and answering no stops
    // the sale.
    modal->expectMessage("parcelas em atraso").expectConfirm(false, "Deseja continuar a venda?");
    EXPECT_FALSE(f->VerificaParcelasAtraso());
    dados->eSupervisor = false;
    db.execute("delete from CRECEBER");

    // Account debt of 300.00, last payment 10 days ago passes; 40 days warns.
    paga(*f, Cheque, "0");
    paga(*f, Ficha, "50.00");
    // 400.00 bought and 100.00 paid leave a debt of 300.00. The purchase is 50 days old, so the
    // check passes only because it looks at the date of the last payment.
    db.execute("insert into PESSOA_CONTA (CODIGO, FKPESSOA, ENTRADA, SAIDA, DATA_EMISSAO) values "
               "(901, 2, 0, 400, current_date - 50)");
    db.execute("insert into PESSOA_CONTA (CODIGO, FKPESSOA, ENTRADA, SAIDA, DATA_EMISSAO) values "
               "(902, 2, 100, 0, current_date - 10)");
    EXPECT_TRUE(f->VerificaDebitosConta());
    db.execute("update PESSOA_CONTA set DATA_EMISSAO = current_date - 40 where CODIGO = 902");
    // The total shown is 300,00: the 50.00 now being put on account is not part of it. The lines
    // of the message are separated by carriage returns.
    modal->expectMessage(QString::fromUtf8("DÉBITOS A MAIS DE 30 DIAS\rEM NOME DESTE CLIENTE.\rTOTAL DO DÉBITO ....:300,00"))
        .expectForm([](QDialog& d) { d.reject(); }, "FrmSupervisor");
    EXPECT_FALSE(f->VerificaDebitosConta());
    db.execute("delete from PESSOA_CONTA");

    // Limit 1000: an on-account line of 1000.00 passes, 1000.01 warns.
    paga(*f, Ficha, "1000.00");
    // The limit itself is still allowed; one cent more is not. The account was emptied above, so
    // earlier debts play no part in the comparison.
    EXPECT_TRUE(f->VerificaLimiteCredito());
    paga(*f, Ficha, "1000.01");
    modal->expectMessage("LIMITE").expectForm([](QDialog& d) { d.reject(); }, "FrmSupervisor");
    EXPECT_FALSE(f->VerificaLimiteCredito());

    // Documents by their length, whatever the company's kind.
    struct Doc {
        const char* doc;
        bool ok;
    };
    // The two refused documents are the accepted CNPJ and CPF with the last check digit lowered by
    // one, and that CPF is also given without punctuation.
    for (const Doc& d : {Doc{"", true}, Doc{"00000000000", true}, Doc{"529.982.247-25", true},
                         Doc{"11.222.333/0001-81", true}, Doc{"11.222.333/0001-80", false}, Doc{"52998224724", false}}) {
        f->venda.cpfNota = d.doc;
        bool passou = true;
        // ValidaCPFCNPJ reports a bad document by throwing, so the exception is turned into a flag
        // to compare with the expected result.
        try {
            f->ValidaCPFCNPJ();
        } catch (const pdv::closing::ErroFechamento&) {
            passou = false;
        }
        EXPECT_EQ(passou, d.ok) << d.doc;
    }
}

}  // namespace pdv::test

namespace pdv::test {

// The terminal's post-closing action, and the pre-sale terminal that posts
// nothing.
TEST_F(FechamentoTest, AcaoPosFechamentoDoTerminal)
{
    struct Caso {
        const char* flag;
        bool caixa;
        R esperado;
        const char* situacao;
    };
    empresa("PRAZO_MAXIMO = 0");  // the account's earlier sales are not overdue debts here
    // F and P both finish the sale at a till. An empty flag leads to the finishing page, and so
    // does F on a terminal that is not a till: there the flag is not enough to finish.
    for (const Caso& k : {Caso{"F", true, R::Finalizado, "F"}, Caso{"P", true, R::Finalizado, "F"},
                          Caso{"", true, R::PaginaFinal, "X"}, Caso{"F", false, R::PaginaFinal, "X"}}) {
        SCOPED_TRACE(std::string(k.flag) + (k.caixa ? " caixa" : " pré-venda"));
        terminal(QString("FLAG = '%1'").arg(k.flag));
        dados->TerminalCaixa = k.caixa;
        const int v = venda({"10.00"}, 2);
        auto f = fecha(v);
        paga(*f, Ficha, "10.00");
        EXPECT_EQ(f->Concluir(), k.esperado);
        EXPECT_EQ(situacao(v), k.situacao);
        // Posted only with the sale finished: the finishing page holds them.
        EXPECT_EQ(db.scalar("select count(*) from PESSOA_CONTA where FKVENDA = :v", {{"v", v}}).toInt(),
                  k.esperado == R::Finalizado ? 1 : 0);
        // Only a till can go on from the finishing page. FinalizaSemNota must then write the
        // postings that Concluir held back, once each.
        if (k.caixa && k.esperado == R::PaginaFinal) {
            f->FinalizaSemNota();
            EXPECT_EQ(situacao(v), "F");
            EXPECT_EQ(db.scalar("select count(*) from PESSOA_CONTA where FKVENDA = :v", {{"v", v}}).toInt(), 1);
            EXPECT_EQ(money("select sum(ENTRADA) from CONTAS_MOVIMENTO where FKVENDA = :v", {{"v", v}}), c("10.00"));
        }
        if (k.esperado == R::Finalizado) {
            // A sale finished without a fiscal document is marked 'N'; PixAntesDaNotaENotaUmaSoVez
            // expects 'S' once one was issued.
            EXPECT_EQ(db.scalar("select FLAG_NFCE from VENDAS_MASTER where CODIGO = :v", {{"v", v}}).toString(), "N");
        }
    }
}

}  // namespace pdv::test

namespace pdv::test {

// Opening: the customer's own price table; a clothing store's sale from a
// service order is paid for the order's products.
TEST_F(FechamentoTest, TabelaDoClienteEOrdemDeServicoNaAbertura)
{
    db.execute("insert into TABELA_PRECO (CODIGO, DESCRICAO, ACRESCIMO) values (3, 'PRAZO', 10)");
    db.execute("update PESSOA set TABELA_PRECO_PESSOA = 3 where CODIGO = 2");
    // Same price, different customers: only customer 2 has a price table, so the second sale shows
    // that the 10 % is not applied to everyone.
    const int comTabela = venda({"100.00"}, 2), semTabela = venda({"100.00"}, 1);
    auto f = fecha(comTabela);
    EXPECT_EQ(f->tabelaDoCliente, 3);
    EXPECT_EQ(db.scalar("select FK_TABELA from VENDAS_MASTER where CODIGO = :v", {{"v", comTabela}}).toInt(), 3);
    EXPECT_EQ(money("select ACRESCIMO from VENDAS_MASTER where CODIGO = :v", {{"v", comTabela}}), c("10.00"));
    EXPECT_EQ(money("select TOTAL from VENDAS_MASTER where CODIGO = :v", {{"v", comTabela}}), c("110.00"));
    // The opening adds 10 % of 100.00 as a surcharge before the amounts are used, so the operator
    // is asked for 110.00.
    EXPECT_EQ(f->Restante(), c("110.00"));
    auto g = fecha(semTabela);
    EXPECT_EQ(g->tabelaDoCliente, 0);
    EXPECT_EQ(money("select TOTAL from VENDAS_MASTER where CODIGO = :v", {{"v", semTabela}}), c("100.00"));
    // A sale with a numbered NFC-e keeps the total of its document.
    const int comNota = venda({"100.00"}, 2);
    db.execute("insert into NFCE_MASTER (CODIGO, FK_VENDA, NUMERO, SITUACAO) values (1, :v, 12, 'T')", {{"v", comNota}});
    // This customer has the table too, but the document row with a NUMERO blocks it; otherwise the
    // sale would no longer match its document.
    EXPECT_EQ(fecha(comNota)->tabelaDoCliente, 0);
    EXPECT_EQ(money("select TOTAL from VENDAS_MASTER where CODIGO = :v", {{"v", comNota}}), c("100.00"));

    // The order's total and its products' total differ, so the tests can tell which of the two the
    // closing uses.
    db.execute("insert into OS_MASTER (CODIGO, DATA_TERMINO, TOTAL_GERAL, TOTAL_PRODUTOS) values (5, current_date, 100, 80)");
    // Makes the opening write the amount to pay on the first line, which is where the cases below
    // read it.
    empresa("PAGAMENTO_DINHEIRO = 'S'");
    struct Caso {
        const char* loja;
        int os;
        const char* primeiraLinha;
        bool lida;
    };
    // Both conditions are needed. Without an order, or in a store that does not sell clothing, the
    // sale keeps its own 100.00 and no order is read.
    for (const Caso& k : {Caso{"S", 5, "80.00", true}, Caso{"S", 0, "100.00", false}, Caso{"N", 5, "100.00", false}}) {
        SCOPED_TRACE(std::string(k.loja) + " OS " + std::to_string(k.os));
        empresa(QString("LOJA_ROUPA = '%1'").arg(k.loja));
        const int v = venda({"100.00"});
        // An os of 0 stands for no order and is stored as null, not as the number 0.
        db.execute("update VENDAS_MASTER set FK_OS = :os where CODIGO = :v", {{"os", k.os ? QVariant(k.os) : QVariant()}, {"v", v}});
        auto h = fecha(v);
        EXPECT_EQ(h->linhas[0].valor, c(k.primeiraLinha));
        EXPECT_EQ(h->ordemServico.encontrada, k.lida);
        if (k.lida) {
            EXPECT_EQ(h->ordemServico.totalGeral, c("100.00"));
            EXPECT_EQ(h->ordemServico.dataTermino, QDate::currentDate());
        }
    }
}

}  // namespace pdv::test
