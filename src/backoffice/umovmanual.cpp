/*
 * Records a manual stock movement or price change for one product, and shows the figures that help
 * decide it. The form turns its radio button and fields into a MovimentoManual and hands it to
 * GravaMovimentoManual, which locks the product row, reads the old figures, builds a single update
 * and adds the history rows. That work sits in one transaction that can be run again from the
 * start. LerInformacoesProduto feeds the information boxes separately, and its failure does not
 * prevent a movement. The radio ids must match the TipoMovimento values, as the form converts
 * between them by cast.
 */
#include "backoffice/umovmanual.h"

#include "core/Udados.Precos.h"
#include "core/Udados.h"
#include "platform/db/Query.h"
#include "platform/db/Retentativa.h"
#include "platform/db/Transaction.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/ui/Modal.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include "platform/db/Cursor.h"
#include <optional>
#include <QTime>
#include <QVBoxLayout>

#include <functional>

namespace pdv::backoffice {

namespace {


// Quantities are read with scale 3 and money with scale 2 by the callers below.
Currency lerColuna(const QVariant& v, int escala) { return pdv::db::toCurrency(v, escala); }

}  // namespace

// The two price kinds have no text of their own and fall to the default, so they propose the same
// text as an entry.
QString ObservacaoDoTipo(TipoMovimento t)
{
    switch (t) {
    case TipoMovimento::Saida: return FromUtf8("SAIDA MANUAL CAD.PRODUTO");
    case TipoMovimento::Perdas: return FromUtf8("PERDAS/DISCARTES");
    default: return FromUtf8("ENTRADA MANUAL CAD.PRODUTO");
    }
}

// Writes the master row first because the detail row needs its key. Both go in one transaction, so
// a history line is not left without its header. Operation and description are cut to 30 and 100
// characters, while the history text is passed whole.
void GravarLog(pdv::core::TDados& dados, const QString& Operacao, const QString& historico, const QString& descricao,
               int registro)
{
    pdv::db::Transaction tx(dados.Conexao);
    const int master = dados.InsereNumerado(QStringLiteral("LOG_MASTER"), [&](int codigo) {
        dados.Conexao.execute(QStringLiteral("insert into LOG_MASTER (CODIGO, DATA, HORA, FK_USUARIO, TELA, OPERACAO, "
                                             "FK_EMPRESA, DESCRICAO, REGISTRO) values (:c, :d, :h, :u, 'REAJUSTE', :op, :e, "
                                             ":desc, :reg)"),
                              {{QStringLiteral("c"), codigo},
                               {QStringLiteral("d"), QDate::currentDate()},
                               {QStringLiteral("h"), QTime::currentTime()},
                               {QStringLiteral("u"), dados.idUsuario},
                               {QStringLiteral("op"), Operacao.left(30)},
                               {QStringLiteral("e"), dados.idEmpresa},
                               {QStringLiteral("desc"), descricao.left(100)},
                               {QStringLiteral("reg"), QString::number(registro)}});
    });
    dados.InsereNumerado(QStringLiteral("LOG_DETALHE"), [&](int codigo) {
        dados.Conexao.execute(QStringLiteral("insert into LOG_DETALHE (CODIGO, LOG_MASTER, HISTORICO) values (:c, :m, :h)"),
                              {{QStringLiteral("c"), codigo}, {QStringLiteral("m"), master}, {QStringLiteral("h"), historico}});
    });
    tx.commit();
}

// Locks, reads, computes, updates, then logs, in that order: the old cost, price and stock must be
// read before the update overwrites them, and the audit rows need the old price. The result holds
// the stock and average cost after the movement; for kinds that leave them alone these are the
// values read.
ResultadoMovimento GravaMovimentoManual(pdv::core::TDados& dados, int produto, const MovimentoManual& m)
{
    return pdv::db::comRetentativas(dados.Conexao, [&] {
        // Everything that depends on the product's row is declared inside the callback, so a
        // repeated attempt starts with an empty result, a new transaction and fresh figures rather
        // than those of the failed one.
        ResultadoMovimento r;
        pdv::db::Transaction tx(dados.Conexao);
        Currency S, C, P;
        QString descricao;
        // The product's row is taken first: it is the one other terminals
        // change too, and holding it before any numbered row keeps two
        // terminals from waiting on each other's keys.
        dados.Conexao.execute(QStringLiteral("update PRODUTO set QTD_ATUAL = QTD_ATUAL where CODIGO = :c"),
                              {{QStringLiteral("c"), produto}});
        {
            // The braces close the cursor before the product is updated.
            pdv::db::Cursor q(dados.Conexao,
                              QStringLiteral("select QTD_ATUAL, PR_CUSTO, PR_VENDA, DESCRICAO, CUSTO_MEDIO from PRODUTO where CODIGO = :c"),
                              QVariantMap{{QStringLiteral("c"), produto}});
            // The locking update above raises no error for an unknown code, as it simply touches
            // no row, so the missing product is detected here.
            if (!q.next()) throw pdv::db::DbError(FromUtf8("Produto não encontrado."));
            S = lerColuna(q.value(0), 3);
            C = lerColuna(q.value(1), 2);
            P = lerColuna(q.value(2), 2);
            descricao = q.value(3).toString();
            r.custoMedio = lerColuna(q.value(4), 2);
        }
        const Currency Q = m.quantidade, N = m.custo;
        // The kinds reduce to two switches. AtualizarPrecoSaldo turns on both, AtualizarPreco only
        // the price, Entrada only the stock entry; exit and loss turn on neither and are handled
        // by their own branch.
        const bool preco = m.tipo == TipoMovimento::AtualizarPreco || m.tipo == TipoMovimento::AtualizarPrecoSaldo;
        const bool entrada = m.tipo == TipoMovimento::Entrada || m.tipo == TipoMovimento::AtualizarPrecoSaldo;
        QString sets;
        QVariantMap p{{QStringLiteral("c"), produto}};
        r.estoque = S;
        if (entrada) {
            // The average weighs the old stock at PR_CUSTO and the new units at the typed cost.
            // With 10 units at 5,00 and 5 more at 8,00 it is (50 + 40) / 15 = 6,00. A resulting
            // stock of zero, such as -5 plus 5, would divide by zero, so the typed cost is taken
            // instead; an average of zero falls back to it as well.
            const Currency novo = S + Q;
            // Text of the stock before and after: 5 units plus 5 gives "5,00/10,00".
            // LerInformacoesProduto later shows it as the last adjustment.
            r.antatu = pdv::MoedaSimples(S) + u'/' + pdv::MoedaSimples(novo);
            Currency media;
            if (!novo.isZero()) media = (S.mul(C) + N.mul(Q)).div(novo);
            if (media.isZero() || novo.isZero()) media = N;
            r.custoMedio = media.rounded(2, Rounding::HalfAwayFromZero);
            // This figure is for the caller only; the database gets the difference :q and not this
            // total.
            r.estoque = novo;
            // The stock moves relative to the row as it is now: another
            // terminal's sale in between is kept.
            sets = QStringLiteral("QTD_ATUAL = coalesce(QTD_ATUAL, 0) + :q, ANTATU = :antatu, CUSTO_MEDIO = :media, "
                                  "DT_ULT_COMP = :hoje, COMPLEMENTO = :obs, PR_CUSTO_ANTERIOR = :custo");
            // Each value is added next to the clause that names it, so the bound parameters match
            // the placeholders of the statement finally built.
            p.insert(QStringLiteral("q"), pdv::db::fromCurrency(Q));
            p.insert(QStringLiteral("antatu"), r.antatu);
            p.insert(QStringLiteral("media"), pdv::db::fromCurrency(r.custoMedio));
            p.insert(QStringLiteral("hoje"), QDate::currentDate());
            p.insert(QStringLiteral("obs"), m.observacao.left(100));
            p.insert(QStringLiteral("custo"), pdv::db::fromCurrency(C));
        } else if (m.tipo == TipoMovimento::Saida || m.tipo == TipoMovimento::Perdas) {
            // An exit or a loss changes nothing but the quantity: costs, last purchase date and
            // supplier stay as they were. The typed quantity is subtracted, so it is entered
            // without a sign: 10 in stock and 3 typed leaves 7.
            r.estoque = S - Q;
            sets = QStringLiteral("QTD_ATUAL = coalesce(QTD_ATUAL, 0) - :q");
            p.insert(QStringLiteral("q"), pdv::db::fromCurrency(Q));
        }
        if (preco) {
            // The comma is needed only for AtualizarPrecoSaldo, where the stock clauses are
            // already there; for AtualizarPreco the price is the first clause.
            if (!sets.isEmpty()) sets += QStringLiteral(", ");
            sets += QStringLiteral("PR_VENDA = :venda");
            p.insert(QStringLiteral("venda"), pdv::db::fromCurrency(m.venda.rounded(2, Rounding::HalfAwayFromZero)));
        }
        // Same split as in RadioGroup1Click, which hides the supplier for exits and losses.
        // Because the hidden box keeps its selection, the test is repeated here so that the
        // supplier is not written for them.
        const bool mostraFornecedor = m.tipo != TipoMovimento::Saida && m.tipo != TipoMovimento::Perdas;
        if (mostraFornecedor && m.fornecedor > 0) {
            // The leading comma is unconditional: each kind that gets this far has already put a
            // stock or price clause in sets. A new kind that shows the supplier but adds no clause
            // would produce invalid SQL here.
            sets += QStringLiteral(", ULTFORN = :forn");
            p.insert(QStringLiteral("forn"), m.fornecedor);
        }
        if (!sets.isEmpty()) dados.Conexao.execute(QStringLiteral("update PRODUTO set ") + sets + QStringLiteral(" where CODIGO = :c"), p);
        if (preco) {
            // The price before the change goes to the price history and the
            // audit log (the history's failure does not stop the change).
            pdv::core::GravaUltimoPreco(dados, produto, P);
            // Logs the price read before the update, not the new one. GravarLog opens its own
            // Transaction object while tx is still open, so these rows belong to the movement.
            GravarLog(dados, QStringLiteral("REAJUSTE"), FromUtf8("ALTERACAO PRECO R$ ") + pdv::MoedaSimples(P), descricao, produto);
        }
        // A pure price change moves no stock and gets no adjustment row. For the others QTD_A
        // holds the quantity as typed and the letter gives the direction, 'E' for entry and 'S'
        // for exit or loss.
        if (m.tipo != TipoMovimento::AtualizarPreco) {
            const QString letra = entrada ? QStringLiteral("E") : QStringLiteral("S");
            // A combined change records the new price in place of the observation, as in
            // "PREÇO/SALDO |12,50", and a loss takes its fixed text whatever m.observacao holds.
            // The text is cut to 40 characters here, while an entry's COMPLEMENTO keeps up to 100.
            const QString transacao = m.tipo == TipoMovimento::AtualizarPrecoSaldo
                ? FromUtf8("PREÇO/SALDO |") + pdv::MoedaSimples(m.venda)
                : (m.tipo == TipoMovimento::Perdas ? ObservacaoDoTipo(TipoMovimento::Perdas) : m.observacao);
            dados.InsereNumerado(QStringLiteral("ACERTA_ESTOQUE"), [&](int codigo) {
                dados.Conexao.execute(QStringLiteral("insert into ACERTA_ESTOQUE (CODIGO, DATA, FKPRODUTO, E_S, QTD_A, TRANSACAO) "
                                                     "values (:c, :d, :p, :es, :q, :t)"),
                                      {{QStringLiteral("c"), codigo},
                                       {QStringLiteral("d"), QDate::currentDate()},
                                       {QStringLiteral("p"), produto},
                                       {QStringLiteral("es"), letra},
                                       {QStringLiteral("q"), pdv::db::fromCurrency(Q)},
                                       {QStringLiteral("t"), transacao.left(40)}});
            });
        }
        tx.commit();
        return r;
    });
}

// Runs three independent reads, each filling its own group of texts. A product without a finished
// sale or purchase finds no row there, and those texts stay empty. The caller supplies the current
// date, which the day counts are measured against.
InformacoesProduto LerInformacoesProduto(pdv::core::TDados& dados, int produto, const QDate& hoje)
{
    InformacoesProduto r;
    const auto br = [](const QVariant& v, int casas) { return FromUtf8(pdv::db::toCurrency(v, casas).toBr(casas)); };
    const auto dia = [](const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); };
    // Counts from the event to hoje: a sale on the 1st seen on the 11th of the same month gives
    // "10 dias". An invalid date gives an empty text.
    const auto dias = [&](const QDate& d) { return d.isValid() ? FromUtf8("%1 dias").arg(d.daysTo(hoje)) : QString(); };
    // The three reads share one transaction.
    pdv::db::Transaction tx(dados.Conexao);
    // Declared after tx so that, if a read throws, the cursor is destroyed before the transaction
    // it reads in.
    std::optional<pdv::db::Cursor> q;
    // One cursor is shared by the three reads, and each call replaces it, so the values of a row
    // must be taken before the next call. It returns whether a first row was found.
    const auto ler = [&](const QString& sql) {
        q.reset();
        q.emplace(dados.Conexao, sql, QVariantMap{{QStringLiteral("p"), produto}});
        return q->next();
    };
    // The left join keeps the product's row when it has no supplier; an inner join would blank all
    // of its boxes.
    if (ler(QStringLiteral("select p.DT_CADASTRO, p.PR_CUSTO, p.PR_VENDA, p.QTD_ATUAL, p.ANTATU, f.RAZAO from PRODUTO p "
                           "left join PESSOA f on f.CODIGO = p.ULTFORN where p.CODIGO = :p"))) {
        r.dataCadastro = dia(q->value(0).toDate());
        // With cost 10,00 and sale price 15,00 the markup is (15 - 10) * 100 / 10 = 50,00%. A cost
        // of zero or less leaves it empty, which also avoids dividing by zero.
        const Currency custo = pdv::db::toCurrency(q->value(1), 2), venda = pdv::db::toCurrency(q->value(2), 2);
        r.precoCusto = br(q->value(1), 2);
        // Markup over cost: what the sale price adds to the cost, in percent.
        if (custo > Currency(0))
            r.markup = FromUtf8((venda - custo).mul(Currency(100)).div(custo).rounded(2, Rounding::HalfAwayFromZero).toBr(2)) + u'%';
        r.saldoAtual = br(q->value(3), 3);
        QStringList outras;
        if (!q->value(4).toString().trimmed().isEmpty()) outras << FromUtf8("Último ajuste: ") + q->value(4).toString().trimmed();
        if (!q->value(5).toString().trimmed().isEmpty()) outras << FromUtf8("Último fornecedor: ") + q->value(5).toString().trimmed();
        r.outras = outras.join(u'\n');
    }
    // The sale code breaks ties between sales with the same DATA_EMISSAO, so the highest-numbered
    // one counts as the last. Sales whose status is not 'F' are ignored.
    if (ler(QStringLiteral("select first 1 v.CODIGO, v.DATA_EMISSAO, d.QTD from VENDAS_DETALHE d join VENDAS_MASTER v on "
                           "v.CODIGO = d.FKVENDA where d.ID_PRODUTO = :p and v.SITUACAO = 'F' "
                           "order by v.DATA_EMISSAO desc, v.CODIGO desc"))) {
        r.vendaNumero = q->value(0).toString();
        r.vendaData = dia(q->value(1).toDate());
        r.vendaQuantidade = br(q->value(2), 3);
        r.ultimaVenda = dias(q->value(1).toDate());
    }
    // Ordered by the entry date and then by the purchase ID, so of two purchases entered on the
    // same date the one with the higher ID is shown.
    if (ler(QStringLiteral("select first 1 c.NR_NOTA, i.QTD, c.DTENTRADA, i.VL_UNITARIO from COMPRA_ITENS i join COMPRA c on "
                           "c.ID = i.FK_COMPRA where i.FK_PRODUTO = :p and c.STATUS = 'F' order by c.DTENTRADA desc, c.ID desc"))) {
        r.compraNota = q->value(0).toString().trimmed();
        r.compraQuantidade = br(q->value(1), 3);
        r.compraData = dia(q->value(2).toDate());
        r.compraPreco = br(q->value(3), 2);
        r.tempoEstoque = dias(q->value(2).toDate());
    }
    // The last cursor is closed before its transaction is committed.
    q.reset();
    tx.commit();
    return r;
}

// Builds the widgets, loads the product, suppliers and information boxes, and only then connects
// the signals and selects the starting kind. Unlike the information boxes, the product and
// supplier queries are not guarded, so a database error there leaves the constructor.
TFrmMovManual::TFrmMovManual(pdv::core::TDados& dados, int produto, QWidget* parent, bool somenteSaidas)
    : Form(parent, QStringLiteral("FrmMovManual")), dados_(dados), produto_(produto)
{
    setWindowTitle(FromUtf8("Movimentação de Produtos "));
    auto* l = new QVBoxLayout(this);
    auto* titulo = new QLabel(FromUtf8("Movimentação de Mercadorias "), this);
    QFont f = titulo->font();
    f.setBold(true);
    titulo->setFont(f);
    l->addWidget(titulo);
    lblProduto = new QLabel(this);
    lblProduto->setObjectName(QStringLiteral("lblProduto"));
    l->addWidget(lblProduto);
    auto* grupo = new QGroupBox(FromUtf8("Tipo de Operação"), this);
    auto* gl = new QVBoxLayout(grupo);
    RadioGroup1 = new QButtonGroup(this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    // The ids run from 0 in the order of the captions and are cast straight to TipoMovimento, so
    // the list must keep the order of the enum: "Atualizar Preço" is the fourth entry and has id
    // 3.
    int i = 0;
    for (const char* t : {"Entrada", "Saida", "Perdas/Discartes", "Atualizar Preço", "Atualizar Preço/Saldo"}) {
        auto* b = new QRadioButton(FromUtf8(t), grupo);
        RadioGroup1->addButton(b, i++);
        gl->addWidget(b);
    }
    l->addWidget(grupo);
    if (somenteSaidas) {
        // The disabled kinds are those that touch costs or prices. The starting selection at the
        // end of the constructor moves to Saida in this mode, as Entrada would otherwise be
        // checked while disabled.
        for (TipoMovimento t : {TipoMovimento::Entrada, TipoMovimento::AtualizarPreco, TipoMovimento::AtualizarPrecoSaldo})
            RadioGroup1->button(int(t))->setEnabled(false);
        auto* aviso = new QLabel(FromUtf8("Este terminal não tem permissão para alterar o cadastro de produtos: só "
                                          "registra saídas e perdas."),
                                 this);
        aviso->setObjectName(QStringLiteral("lblSomenteSaidas"));
        aviso->setWordWrap(true);
        l->addWidget(aviso);
    }
    auto* form = new QFormLayout;
    const auto campo = [&](const char* nome, const char* rotulo, const char* inicial) {
        auto* e = new QLineEdit(FromUtf8(inicial), this);
        e->setObjectName(FromUtf8(nome));
        form->addRow(FromUtf8(rotulo), e);
        return e;
    };
    edtQuantidade = campo("edtQuantidade", "Quantidade", "0");
    edtCusto = campo("edtCusto", "Preço Custo", "0,00");
    edtVenda = campo("edtVenda", "Preço Venda", "0,00");
    cbFornecedor = new QComboBox(this);
    cbFornecedor->setObjectName(QStringLiteral("cbFornecedor"));
    lblFornecedor = new QLabel(FromUtf8("Fornecedor"), this);
    form->addRow(lblFornecedor, cbFornecedor);
    edtObservacao = campo("edtObservacao", "Observação", "");
    l->addLayout(form);
    auto* info = new QGroupBox(FromUtf8("Informações"), this);
    auto* il = new QFormLayout(info);
    // Takes the member pointer by reference and fills it, so each call below both creates a label
    // and assigns it. The parameter l hides the outer layout of the same name inside the lambda.
    const auto caixa = [&](QLabel*& l, const char* nome, const char* rotulo) {
        l = new QLabel(info);
        l->setObjectName(FromUtf8(nome));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        il->addRow(FromUtf8(rotulo), l);
    };
    caixa(lblDataCadastro, "lblDataCadastro", "Data Cadastro");
    caixa(lblPrecoCusto, "lblPrecoCusto", "Preço Custo");
    caixa(lblMarkup, "lblMarkup", "Markup");
    caixa(lblSaldoAtual, "lblSaldoAtual", "Saldo Atual");
    caixa(lblUltimaVendaNumero, "lblUltimaVendaNumero", "Última venda");
    caixa(lblUltimaVendaData, "lblUltimaVendaData", "Data da venda");
    caixa(lblUltimaVendaQtd, "lblUltimaVendaQtd", "Qtd. vendida");
    caixa(lblUltimaCompraNota, "lblUltimaCompraNota", "Última compra (nota)");
    caixa(lblUltimaCompraQtd, "lblUltimaCompraQtd", "Qtd. comprada");
    caixa(lblUltimaCompraData, "lblUltimaCompraData", "Data da compra");
    caixa(lblUltimaCompraPreco, "lblUltimaCompraPreco", "Preço pago");
    caixa(lblTempoEstoque, "lblTempoEstoque", "tempo estoque");
    caixa(lblUltimaVenda, "lblUltimaVenda", "Ultima Venda");
    caixa(lblOutrasInformacoes, "lblOutrasInformacoes", "Outras Informações");
    l->addWidget(info);
    auto* botoes = new QHBoxLayout;
    SpeedButton1 = new QPushButton(FromUtf8("Gravar"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton2 = new QPushButton(FromUtf8("Voltar"), this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    botoes->addWidget(SpeedButton1);
    botoes->addWidget(SpeedButton2);
    l->addLayout(botoes);

    // The product and its last supplier.
    int ultForn = 0;
    {
        pdv::db::Cursor q(dados_.Conexao, QStringLiteral("select CODBARRA, DESCRICAO, ULTFORN from PRODUTO where CODIGO = :c"),
                          QVariantMap{{QStringLiteral("c"), produto_}});
        if (q.next()) {
            lblProduto->setText(q.value(0).toString() + QStringLiteral(" - ") + q.value(1).toString());
            ultForn = q.value(2).toInt();
        }
    }
    // The blank entry carries 0, the value GravaMovimentoManual reads as leaving ULTFORN
    // unchanged. It must stay first, since the selection below falls back to index 0.
    cbFornecedor->addItem(QString(), 0);
    {
        pdv::db::Cursor q(dados_.Conexao, QStringLiteral("select CODIGO, RAZAO from PESSOA where FORN = 'S' order by RAZAO"));
        while (q.next()) cbFornecedor->addItem(q.value(1).toString(), q.value(0).toInt());
    }
    // findData returns -1 when the last supplier is not in the list, for instance because it is no
    // longer marked FORN = 'S'; the blank entry is selected then.
    cbFornecedor->setCurrentIndex(std::max(0, cbFornecedor->findData(ultForn)));

    try {
        const InformacoesProduto i = LerInformacoesProduto(dados_, produto_, QDate::currentDate());
        for (auto [l, t] : std::initializer_list<std::pair<QLabel*, const QString*>>{
                 {lblDataCadastro, &i.dataCadastro}, {lblPrecoCusto, &i.precoCusto}, {lblMarkup, &i.markup},
                 {lblSaldoAtual, &i.saldoAtual}, {lblUltimaVendaNumero, &i.vendaNumero}, {lblUltimaVendaData, &i.vendaData},
                 {lblUltimaVendaQtd, &i.vendaQuantidade}, {lblUltimaCompraNota, &i.compraNota},
                 {lblUltimaCompraQtd, &i.compraQuantidade}, {lblUltimaCompraData, &i.compraData},
                 {lblUltimaCompraPreco, &i.compraPreco}, {lblTempoEstoque, &i.tempoEstoque}, {lblUltimaVenda, &i.ultimaVenda},
                 {lblOutrasInformacoes, &i.outras}})
            l->setText(*t);
    } catch (const std::exception&) {
        // The boxes only inform: the movement can still be recorded.
    }

    // idClicked reports user clicks and not setChecked, so the initial selection below has to call
    // RadioGroup1Click itself to bring the fields into line.
    connect(RadioGroup1, &QButtonGroup::idClicked, this, [this] { RadioGroup1Click(); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
    RadioGroup1->button(int(somenteSaidas ? TipoMovimento::Saida : TipoMovimento::Entrada))->setChecked(true);
    RadioGroup1Click();
}

// Adapts the fields to the chosen kind. It replaces the observation each time, so text typed
// before switching kinds is lost.
void TFrmMovManual::RadioGroup1Click()
{
    // checkedId is -1 when no button is checked; the lower bound turns that into Entrada instead
    // of a value outside the enum.
    const auto t = static_cast<TipoMovimento>(std::max(0, RadioGroup1->checkedId()));
    edtObservacao->setText(ObservacaoDoTipo(t));
    const bool semFornecedor = t == TipoMovimento::Saida || t == TipoMovimento::Perdas;
    cbFornecedor->setVisible(!semFornecedor);
    lblFornecedor->setVisible(!semFornecedor);
    // A loss is recorded with its fixed text, so its observation cannot be edited.
    edtObservacao->setEnabled(t != TipoMovimento::Perdas);
    edtVenda->setEnabled(t == TipoMovimento::AtualizarPreco || t == TipoMovimento::AtualizarPrecoSaldo);
}

// Collects the form into a MovimentoManual and records it. The dialog closes only after a
// successful write; a bad value or a failed write keeps it open with what was typed.
void TFrmMovManual::SpeedButton1Click()
{
    MovimentoManual m;
    m.tipo = static_cast<TipoMovimento>(std::max(0, RadioGroup1->checkedId()));
    const struct {
        QLineEdit* e;
        Currency* v;
    } campos[] = {{edtQuantidade, &m.quantidade}, {edtCusto, &m.custo}, {edtVenda, &m.venda}};
    // Quantity, cost and sale price are checked in that order, and the first invalid one gets the
    // focus. A disabled sale price is parsed as well, although GravaMovimentoManual uses it only
    // for the two price kinds.
    for (const auto& c : campos) {
        const auto v = Currency::parseBr(ToUtf8(c.e->text().trimmed()));
        if (!v) {
            pdv::ui::showError(FromUtf8("'%1' não é um valor válido.").arg(c.e->text()), this);
            c.e->setFocus();
            return;
        }
        *c.v = *v;
    }
    // The item's data is the supplier's code, with 0 for the blank entry. It is read even while
    // the box is hidden, and the write ignores it for exits and losses.
    m.fornecedor = cbFornecedor->currentData().toInt();
    m.observacao = m.tipo == TipoMovimento::Perdas ? ObservacaoDoTipo(m.tipo) : edtObservacao->text();
    try {
        GravaMovimentoManual(dados_, produto_, m);
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
        return;
    }
    accept();
}

void TFrmMovManual::SpeedButton2Click() { reject(); }

}  // namespace pdv::backoffice
