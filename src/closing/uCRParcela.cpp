/*
 * Creates, edits, checks and prints the instalments of one payment option of a sale. The CRECEBER
 * rows with that FK_VENDA and CARTAO are the shared state: the free functions replace, delete and
 * total them, and the form's grid is a view that is loaded again after a change. Mostra runs the
 * form modally; its first showing loads the grid and offers to generate the instalments. Cell
 * edits go straight to the table, so the total is compared with the sale's value before the form
 * concludes or prints a slip or carnê. The printing steps read the rows from the table, not from
 * the grid.
 */
#include "closing/uCRParcela.h"

#include "core/Udados.Consultas.h"
#include "core/Udados.h"
#include "peripherals/posprinter/udmImpressao.Dados.h"
#include "platform/db/Query.h"
#include "platform/host/Host.h"
#include "platform/host/PrivateFiles.h"
#include "platform/db/Transaction.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/ui/Modal.h"
#include "receivables/uCarne.h"
#include "receivables/uPreviewCarne.h"
#include "receivables/udtmCBR.h"

#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

namespace pdv::closing {

using pdv::db::fromCurrency;
using pdv::db::toCurrency;

namespace {
// Gives the value stored in CRECEBER.TIPO for the payment option. An option not listed falls to
// "R" and is not refused.
QString tipoReceber(const QString& opcao)
{
    if (opcao == u"Q") return QStringLiteral("C");
    if (opcao == u"F") return QStringLiteral("T");
    return QStringLiteral("R");
}

// The receivables of (venda, opcao) with their debtor's register.
std::vector<pdv::receivables::TReceberBoleto> receberBoleto(pdv::core::TDados& dados, int idVenda,
                                                             const QString& opcao)
{
    std::vector<pdv::receivables::TReceberBoleto> out;
    // The left join keeps a receivable whose debtor is not in PESSOA, with the debtor's fields
    // empty. Ordering by CODIGO keeps the instalments in the order in which GeraParcelas numbered
    // them.
    pdv::db::Query q(dados.Conexao,
                     QStringLiteral("select c.CODIGO, c.NBOLETO, c.DATA, c.DTVENCIMENTO, c.VALOR, p.RAZAO, p.CNPJ, "
                                    "p.ENDERECO, p.NUMERO, p.BAIRRO, p.UF, p.MUNICIPIO, p.CEP, p.COMPLEMENTO, p.EMAIL1 "
                                    "from CRECEBER c left join PESSOA p on p.CODIGO = c.FKCLIENTE "
                                    "where c.FK_VENDA = :v and c.CARTAO = :o order by c.CODIGO"));
    q.setParam("v", idVenda);
    q.setParam("o", opcao);
    for (q.open(); !q.eof(); q.next()) {
        pdv::receivables::TReceberBoleto r;
        auto t = [&](const char* c) { return q.text(QString::fromLatin1(c)); };
        r.CODIGO = q.asInt("CODIGO");
        r.NBOLETO = t("NBOLETO").trimmed();
        r.DATA = q.value("DATA").toDate();
        r.DTVENCIMENTO = q.value("DTVENCIMENTO").toDate();
        r.VALOR = toCurrency(q.value("VALOR"), 2);
        r.RAZAO = t("RAZAO");
        r.CNPJ = t("CNPJ");
        r.ENDERECO = t("ENDERECO");
        r.NUMERO = t("NUMERO");
        r.BAIRRO = t("BAIRRO");
        r.UF = t("UF");
        r.MUNICIPIO = t("MUNICIPIO");
        r.CEP = t("CEP");
        r.COMPLEMENTO = t("COMPLEMENTO");
        r.EMAIL1 = t("EMAIL1");
        out.push_back(r);
    }
    return out;
}
}  // namespace

// Deletes the instalments of one option and leaves the sale's other options alone. GeraParcelas
// calls it with its own transaction already open, so this transaction has to work nested as well
// as alone. With no matching rows it does nothing.
void ExcluiParcelas(pdv::core::TDados& dados, int idVenda, const QString& opcao)
{
    pdv::db::Transaction tx(dados.Conexao);
    // Several instalments can belong to the same remittance, so distinct gives one row per file
    // and id, and DeletaRemessa is called once for each pair.
    pdv::db::Query q(dados.Conexao, QStringLiteral("select distinct REMESSA_ARQUIVO, ID_CBR_REMESSA_UUID from CRECEBER "
                                                   "where FK_VENDA = :v and CARTAO = :o and ID_CBR_REMESSA_UUID is not null"));
    q.setParam("v", idVenda);
    q.setParam("o", opcao);
    q.open();
    // The pairs are gathered and the query closed before the first deletion, so that no open
    // cursor runs over rows that are being changed. They must be read before the delete below,
    // which removes the rows that name them.
    std::vector<std::pair<QString, QString>> remessas;
    for (; !q.eof(); q.next()) remessas.emplace_back(q.text("REMESSA_ARQUIVO"), q.text("ID_CBR_REMESSA_UUID"));
    q.close();
    for (const auto& [arquivo, id] : remessas) dados.DeletaRemessa(arquivo, id);
    dados.Conexao.execute(QStringLiteral("delete from CRECEBER where FK_VENDA = :v and CARTAO = :o"),
                          {{"v", idVenda}, {"o", opcao}});
    tx.commit();
}

// Replaces the option's instalments with `quantidade` new ones. It must not be zero, since the
// value is divided by it; cxGerarClick refuses zero before calling. The old rows go and the new
// ones come in one transaction, committed only after the rounding correction, so a set that does
// not add up to the sale's value is not committed.
void GeraParcelas(pdv::core::TDados& dados, const PedidoParcelas& p, int quantidade, int intervalo)
{
    pdv::db::Transaction tx(dados.Conexao);
    ExcluiParcelas(dados, p.idVenda, p.eOpcao);
    const Currency valor = p.vValor.div(Currency::units(quantidade)).round2();
    // Taken once so that all instalments count from the same day, even if the loop runs past
    // midnight.
    const QDate hoje = QDate::currentDate();
    Currency total;
    int primeira = 0;
    for (int i = 1; i <= quantidade; ++i) {
        // The callback receives the number to store as CODIGO, and the returned key is kept for
        // the first row. Due dates start one interval from today: 3 instalments with an interval
        // of 30 fall due after 30, 60 and 90 days. The product is computed in 64 bits so that
        // large entries do not overflow an int. DOC joins sale and position, such as 1234/2.
        // Nothing has been received yet, so VL_RESTANTE starts equal to VALOR.
        const int key = dados.InsereNumerado(QStringLiteral("CRECEBER"), [&](int k) {
            dados.Conexao.execute(
                QStringLiteral("insert into CRECEBER (CODIGO, DATA, FKCLIENTE, DOC, VALOR, DTVENCIMENTO, HISTORICO, "
                               "DESCONTO, JUROS, VRECEBIDO, VL_RESTANTE, FPG_VENDA, ID_VENDEDOR, SITUACAO, REMESSA, "
                               "REMESSA_REENVIAR, TIPO, CARTAO, FKEMPRESA, FK_VENDA) values (:c, :d, :cli, :doc, :val, "
                               ":venc, :hist, 0, 0, 0, :val, :fpg, :vend, 'A', 'N', 'S', :tipo, :op, :emp, :v)"),
                {{"c", k}, {"d", hoje}, {"cli", p.idCliente},
                 {"doc", QString::number(p.idVenda) + u'/' + QString::number(i)}, {"val", fromCurrency(valor)},
                 {"venc", hoje.addDays(qint64(i) * intervalo)}, {"hist", FromUtf8("REF.VENDA Nº") + QString::number(p.idVenda)},
                 {"fpg", p.idForma}, {"vend", p.idVendedor}, {"tipo", tipoReceber(p.eOpcao)}, {"op", p.eOpcao},
                 {"emp", dados.idEmpresa}, {"v", p.idVenda}});
        });
        if (i == 1) primeira = key;
        total += valor;
    }
    // The first instalment absorbs the rounding remainder.
    const Currency diferenca = p.vValor - total;
    // The remainder can have either sign. 100,00 in 3 gives 33,33 each and 99,99 in all, so the
    // first becomes 33,34; 200,00 in 3 gives 66,67 each and 200,01 in all, so the first becomes
    // 66,66. VL_RESTANTE is changed together with VALOR to keep the open amount equal to the
    // instalment.
    if (diferenca != Currency{})
        dados.Conexao.execute(QStringLiteral("update CRECEBER set VALOR = :val, VL_RESTANTE = :val where CODIGO = :c"),
                              {{"val", fromCurrency((valor + diferenca).round2())}, {"c", primeira}});
    tx.commit();
}

// Compares what is stored, not what the grid shows, with the value of the payment line, and tells
// the operator itself when they differ. Callers just stop on false.
bool ConfereTotal(pdv::core::TDados& dados, int idVenda, const QString& opcao, Currency valor)
{
    pdv::db::Query q(dados.Conexao, QStringLiteral("select count(*) as N, coalesce(sum(VALOR), 0) as T from CRECEBER "
                                                   "where FK_VENDA = :v and CARTAO = :o"));
    q.setParam("v", idVenda);
    q.setParam("o", opcao);
    q.open();
    // No instalments at all counts as agreeing, so the operator may conclude without generating
    // any. Callers that need rows must check for them separately.
    if (q.asInt("N") == 0) return true;
    // Both sides are rounded to cents, so digits beyond the second decimal cannot block the sale.
    // Instalments of 50,00 and 49,99 against 100,00 are still refused.
    if (toCurrency(q.value("T"), 2).round2() == valor.round2()) return true;
    pdv::ui::showMessage(FromUtf8("Atenção!Não é possivel avançar. Total das parcelas difere do Valor total da venda!"),
                         pdv::ui::MsgKind::Warning);
    return false;
}

TfrmCRParcela::TfrmCRParcela(pdv::core::TDados& dados, const PedidoParcelas& pedido, QWidget* owner,
                             pdv::receivables::ServicosReceber servicos)
    : pdv::ui::Form(owner, QStringLiteral("frmCRParcela")), dados_(dados), p_(pedido), servicos_(servicos)
{
    setWindowTitle(FromUtf8("Contas Receber | Parcelas"));
    auto* lay = new QVBoxLayout(this);
    auto* topo = new QHBoxLayout;
    auto edit = [&](const char* nome, const char* rotulo, const QString& texto) {
        topo->addWidget(new QLabel(FromUtf8(rotulo), this));
        auto* e = new QLineEdit(texto, this);
        e->setObjectName(QString::fromLatin1(nome));
        topo->addWidget(e);
        return e;
    };
    edtTotal = edit("edtTotal", "Total:", QString::fromStdString(p_.vValor.round2().toString(2, ',')));
    edtTotal->setReadOnly(true);
    // A request with no count or interval, or a negative one, starts at 1, because zero is refused
    // when generating.
    edtParcela = edit("edtParcela", "Parcelas:", QString::number(p_.parcelas > 0 ? p_.parcelas : 1));
    edtIntervalo = edit("edtIntervalo", "Intervalo:", QString::number(p_.intervalo > 0 ? p_.intervalo : 1));
    // Lets digits only through, so no sign can be typed. An empty field still passes and is caught
    // in cxGerarClick.
    auto* digitos = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    edtParcela->setValidator(digitos);
    edtIntervalo->setValidator(digitos);
    lay->addLayout(topo);
    DBGridEh1 = new QTableWidget(0, 3, this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setHorizontalHeaderLabels({FromUtf8("Documento"), FromUtf8("Vencimento"), FromUtf8("Valor")});
    DBGridEh1->horizontalHeader()->setStretchLastSection(true);
    lay->addWidget(DBGridEh1);
    auto* botoes = new QHBoxLayout;
    auto botao = [&](const char* nome, const char* texto) {
        auto* b = new QPushButton(FromUtf8(texto), this);
        b->setObjectName(QString::fromLatin1(nome));
        // Push buttons in a dialog are auto-default in Qt; without this, Enter in one of the
        // fields could press a button.
        b->setAutoDefault(false);
        botoes->addWidget(b);
        return b;
    };
    cxGerar = botao("cxGerar", "F2 | Gerar");
    cxExcluir = botao("cxExcluir", "F3 | Excluir");
    cxVoltar = botao("cxVoltar", "F4 | Cancelar");
    cxBoleto = botao("cxBoleto", "F5 | Boleto");
    cxCarne = botao("cxCarne", "F6 | Carnê");
    cxAvancar = botao("cxAvancar", "F7 | Concluir");
    // A card's instalments are paid by the card: no bank slip or carnê.
    const bool cartao = p_.eOpcao == QLatin1String("C") || p_.eOpcao == QLatin1String("E");
    // Hiding the buttons also turns off F5 and F6, since keyPressEvent looks at their hidden
    // state.
    cxBoleto->setVisible(!cartao);
    cxCarne->setVisible(!cartao);
    lay->addLayout(botoes);
    pnImpressao = new QGroupBox(FromUtf8("Impressão | Orçamento"), this);
    pnImpressao->setObjectName(QStringLiteral("pnImpressao"));
    auto* impressao = new QHBoxLayout(pnImpressao);
    auto botaoPainel = [&](const char* nome, const char* texto) {
        auto* b = new QPushButton(FromUtf8(texto), pnImpressao);
        b->setObjectName(QString::fromLatin1(nome));
        b->setAutoDefault(false);
        impressao->addWidget(b);
        return b;
    };
    Button1 = botaoPainel("Button1", "Visualizar");
    Button2 = botaoPainel("Button2", "Bobina");
    Button3 = botaoPainel("Button3", "Sair");
    pnImpressao->setVisible(false);
    lay->addWidget(pnImpressao);
    connect(cxBoleto, &QPushButton::clicked, this, [this] { cxBoletoClick(); });
    connect(cxCarne, &QPushButton::clicked, this, [this] { cxCarneClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(cxGerar, &QPushButton::clicked, this, [this] { cxGerarClick(); });
    connect(cxExcluir, &QPushButton::clicked, this, [this] { cxExcluirClick(); });
    connect(cxVoltar, &QPushButton::clicked, this, [this] { cxVoltarClick(); });
    connect(cxAvancar, &QPushButton::clicked, this, [this] { cxAvancarClick(); });
    // cellChanged fires for items set by code as well as for the operator's edits; gradeEditada
    // tells them apart by carregando_.
    connect(DBGridEh1, &QTableWidget::cellChanged, this, [this](int l, int c) { gradeEditada(l, c); });
}

// Returns feito only when cxAvancarClick set `concluido`; any other way of closing the form counts
// as cancelled.
Desfecho TfrmCRParcela::Mostra(pdv::core::TDados& dados, const PedidoParcelas& pedido,
                               pdv::receivables::ServicosReceber servicos)
{
    TfrmCRParcela f(dados, pedido, nullptr, servicos);
    pdv::ui::execModal(f);
    return f.concluido ? Desfecho::feito() : Desfecho::cancelado();
}

void TfrmCRParcela::showEvent(QShowEvent* e)
{
    pdv::ui::Form::showEvent(e);
    // A window can be shown more than once, and without this flag the question about generating
    // would come back each time. It is set before FormShow because that opens a dialog, during
    // which further events are handled.
    if (!mostrou_) {
        mostrou_ = true;
        FormShow();
    }
}

void TfrmCRParcela::FormShow()
{
    // Instalments already stored are loaded before the question is asked, and answering no keeps
    // them.
    carregaGrade();
    cxGerarClick();
}

void TfrmCRParcela::carregaGrade()
{
    // Held while the cells are filled; otherwise each setItem would reach gradeEditada, which
    // would write to the table and load the grid again from inside this load.
    carregando_ = true;
    pdv::db::Query q(dados_.Conexao, QStringLiteral("select CODIGO, DOC, DTVENCIMENTO, VALOR from CRECEBER where "
                                                    "FK_VENDA = :v and CARTAO = :o order by CODIGO"));
    q.setParam("v", p_.idVenda);
    q.setParam("o", p_.eOpcao);
    q.open();
    DBGridEh1->setRowCount(0);
    for (; !q.eof(); q.next()) {
        const int r = DBGridEh1->rowCount();
        DBGridEh1->insertRow(r);
        auto* doc = new QTableWidgetItem(q.text("DOC"));
        // The row's key travels hidden in the first column, where gradeEditada looks it up. That
        // column is made read-only below, since DOC is not edited here.
        doc->setData(Qt::UserRole, q.asInt("CODIGO"));
        doc->setFlags(doc->flags() & ~Qt::ItemIsEditable);
        DBGridEh1->setItem(r, 0, doc);
        DBGridEh1->setItem(r, 1, new QTableWidgetItem(q.value("DTVENCIMENTO").toDate().toString("dd/MM/yyyy")));
        DBGridEh1->setItem(r, 2, new QTableWidgetItem(
                                      QString::fromStdString(toCurrency(q.value("VALOR"), 2).toString(2, ','))));
    }
    carregando_ = false;
}

// Writes a changed due date or value to its CRECEBER row at once. Text that cannot be read as a
// date or an amount is not stored.
void TfrmCRParcela::gradeEditada(int linha, int coluna)
{
    if (carregando_) return;
    const int codigo = DBGridEh1->item(linha, 0)->data(Qt::UserRole).toInt();
    const QString texto = DBGridEh1->item(linha, coluna)->text();
    if (coluna == 1) {
        const QDate d = QDate::fromString(texto, QStringLiteral("dd/MM/yyyy"));
        if (d.isValid())
            dados_.Conexao.execute(QStringLiteral("update CRECEBER set DTVENCIMENTO = :d where CODIGO = :c"),
                                   {{"d", d}, {"c", codigo}});
    } else if (coluna == 2) {
        // The open amount follows the edited value. The other instalments are not adjusted:
        // raising 33,34 to 40,00 in a sale of 100,00 makes the total 106,66, and ConfereTotal
        // holds the operator back until the rest is corrected.
        if (auto v = Currency::parseBr(texto.toStdString()))
            dados_.Conexao.execute(QStringLiteral("update CRECEBER set VALOR = :v, VL_RESTANTE = :v where CODIGO = :c"),
                                   {{"v", fromCurrency(v->round2())}, {"c", codigo}});
    }
    // Loading again shows an accepted entry in the standard format and puts the stored value back
    // over a rejected one.
    carregaGrade();
}

void TfrmCRParcela::cxGerarClick()
{
    if (!pdv::ui::confirm(FromUtf8("Deseja Gerar Parcelas?"), this)) return;
    // toInt gives 0 for an empty field and for a number too large for an int, so the one test
    // covers both. The same goes for the interval below.
    const int n = edtParcela->text().toInt();
    if (n == 0) {
        pdv::ui::showMessage(FromUtf8("Digite o numero de parcelas "));
        return;
    }
    const int d = edtIntervalo->text().toInt();
    if (d == 0) {
        pdv::ui::showMessage(FromUtf8("Digite o Intervalo entre parcelas "));
        return;
    }
    cxGerar->setEnabled(false);
    try {
        GeraParcelas(dados_, p_, n, d);
    } catch (...) {
        // After a failure the button is usable again and the grid shows what the table really
        // holds; the exception then goes on to the caller.
        cxGerar->setEnabled(true);
        carregaGrade();
        throw;
    }
    cxGerar->setEnabled(true);
    carregaGrade();
}

void TfrmCRParcela::cxExcluirClick()
{
    if (!pdv::ui::confirm(FromUtf8("Tem certeza de que deseja excluir parcelas?"), this)) return;
    cxExcluir->setEnabled(false);
    // Works on the whole option, not on the selected row. With no rows left ConfereTotal passes,
    // so the form can then be concluded without instalments.
    ExcluiParcelas(dados_, p_.idVenda, p_.eOpcao);
    cxExcluir->setEnabled(true);
    carregaGrade();
}

void TfrmCRParcela::cxVoltarClick()
{
    // Leaves `concluido` false, so Mostra reports a cancellation. The rows in CRECEBER stay as
    // they are at this point.
    PodeFechar = true;
    reject();
}

void TfrmCRParcela::cxAvancarClick()
{
    if (!ConfereTotal(dados_, p_.idVenda, p_.eOpcao, p_.vValor)) return;
    // Set only after the totals agree; this is what makes Mostra return feito. PodeFechar is set
    // before the form closes, as in cxVoltarClick.
    concluido = true;
    PodeFechar = true;
    accept();
}

void TfrmCRParcela::cxBoletoClick()
{
    if (!ConfereTotal(dados_, p_.idVenda, p_.eOpcao, p_.vValor)) return;
    cxBoleto->setEnabled(false);
    // Enables the button again on each way out: the early returns, the normal end and an
    // exception.
    struct Reabilita {
        QPushButton* b;
        ~Reabilita() { b->setEnabled(true); }
    } reabilita{cxBoleto};
    try {
        auto contas = receberBoleto(dados_, p_.idVenda, p_.eOpcao);
        if (contas.empty()) {
            pdv::ui::showMessage(FromUtf8("Não existem contas a serem baixadas"));
            return;
        }
        for (const auto& r : contas) pdv::core::UpdateTipoBoleto(dados_, r.CODIGO);

        // The module lent through servicos_ is used when there is one; otherwise one is made for
        // this click, and `proprio` keeps it alive until the e-mail has been handled.
        std::unique_ptr<pdv::receivables::TdtmCBR> proprio;
        pdv::receivables::TdtmCBR* cbr = servicos_.cobranca;
        if (!cbr) {
            proprio = std::make_unique<pdv::receivables::TdtmCBR>(dados_);
            cbr = proprio.get();
        }
        cbr->ConfigurarBoleta();
        // A lent module may still hold the titles of an earlier printing, which would come out
        // again with these.
        cbr->KitBoleto1.Clear();
        // Read a second time so that the slips are built from the rows as they stand after
        // UpdateTipoBoleto, not from the copy taken before it.
        contas = receberBoleto(dados_, p_.idVenda, p_.eOpcao);
        for (const auto& r : contas) cbr->IncluiTitulo(r);
        cbr->KitBoleto1.Imprimir();

        // The slips have already gone to Imprimir, so answering no only skips the e-mail.
        if (pdv::ui::modal().message(pdv::ui::MsgKind::Confirmation, FromUtf8("Confirmação"),
                                     FromUtf8("Deseja enviar boleto(s) para o email do cliente?"), pdv::ui::Buttons::YesNo,
                                     this) != pdv::ui::Answer::Yes)
            return;
        // The debtor is the same on every instalment of the line.
        const auto& devedor = contas.back();
        const auto email = pdv::ui::inputText(FromUtf8("Email do Cliente"), FromUtf8("Email:"), devedor.EMAIL1, false, this);
        // The field comes filled with the registered address; cancelling or leaving it blank sends
        // nothing.
        if (!email || email->trimmed().isEmpty()) return;
        cbr->EnviarEmal(email->trimmed(), devedor.RAZAO);
    } catch (const std::exception& e) {
        pdv::ui::showMessage(QString::fromUtf8(e.what()), pdv::ui::MsgKind::Warning, this);
    }
}

void TfrmCRParcela::cxCarneClick()
{
    if (!ConfereTotal(dados_, p_.idVenda, p_.eOpcao, p_.vValor)) return;
    // ConfereTotal also passes when there are no instalments, so the empty grid is stopped here,
    // before the print panel appears.
    if (DBGridEh1->rowCount() == 0) return;
    pnImpressao->setVisible(true);
}

void TfrmCRParcela::Button1Click()
{
    try {
        // Read at the click, so edits made while the panel is open are included. The path carries
        // the sale number, for example Carne_1234.pdf, which keeps the sales apart.
        const auto carne = pdv::receivables::LerCarne(dados_, p_.idVenda, p_.eOpcao);
        pdv::receivables::MostraCarne(
            carne, pdv::host::besideExecutable(QStringLiteral("Carne_") + QString::number(p_.idVenda) + ".pdf"), this);
    } catch (const std::exception& e) {
        pdv::ui::showMessage(QString::fromUtf8(e.what()), pdv::ui::MsgKind::Warning, this);
    }
}

void TfrmCRParcela::Button2Click()
{
    try {
        pdv::peripherals::ImpressoraDaVez dm(dados_, servicos_.impressora);
        const auto carne = pdv::receivables::LerCarne(dados_, p_.idVenda, p_.eOpcao);
        // The printer is configured before the text is built, because the layout depends on the
        // column count read from it in the next step.
        dm->ConfiguraImpressora();
        const std::string texto = pdv::receivables::CarneBobina(carne, dm->KitPosPrinter1.ColunasFonteNormal);
        // The customer's instalments: the checkout user's only.
        pdv::host::writePrivateFile(pdv::host::besideExecutable(QStringLiteral("carne.txt")), QByteArray::fromStdString(texto));
        // The text file is written before printing, so a printer error comes after the copy is
        // made.
        dm->ImprimeTexto(texto);
    } catch (const std::exception& e) {
        pdv::ui::showMessage(QString::fromUtf8(e.what()), pdv::ui::MsgKind::Warning, this);
    }
}

void TfrmCRParcela::Button3Click() { pnImpressao->setVisible(false); }

// The form's keys are handled here and not passed on; other keys go to the base form. Escape does
// the same as F4.
void TfrmCRParcela::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F2: cxGerarClick(); return;
    case Qt::Key_F3: cxExcluirClick(); return;
    case Qt::Key_F4: cxVoltarClick(); return;
    // A hidden button means a card option, for which the key is swallowed without effect.
    case Qt::Key_F5: if (!cxBoleto->isHidden()) cxBoletoClick(); return;
    case Qt::Key_F6: if (!cxCarne->isHidden()) cxCarneClick(); return;
    case Qt::Key_F7: cxAvancarClick(); return;
    case Qt::Key_Escape: cxVoltarClick(); return;
    default: pdv::ui::Form::keyPressEvent(e);
    }
}

}  // namespace pdv::closing
