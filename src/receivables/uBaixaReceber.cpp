/*
 * Runs the dialog that settles one receivable. The settlement being edited lives in b_, created by
 * NovaBaixa: leCampos copies the widgets into it, mostraCampos copies it back, and each exit
 * handler runs one recalculation rule of b_ between the two. Saving reads the fields, checks them
 * with ValidaBaixa and hands b_ to GravaBaixa, whose result stays in recibo for Mostra to return.
 * A refused or failed save leaves the dialog open for another try.
 */
#include "platform/kit/KitQtTexto.h"
#include "receivables/uBaixaReceber.h"

#include "core/Udados.h"
#include "platform/ui/Modal.h"
#include "receivables/RelatoriosReceber.h"
#include "receivables/uReceberComum.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pdv::receivables {

// Keeps dados by reference, so it must outlive the form, while conta and origem are copied. The
// widgets must exist before the layout and the connections use them, and FormShow comes last
// because it fills them.
TfrmBaixaReceber::TfrmBaixaReceber(pdv::core::TDados& dados, const LinhaReceber& conta, const Origem& origem,
                                   QWidget* owner)
    : Form(owner, QStringLiteral("frmBaixaReceber")), dados_(dados), origem_(origem), conta_(conta)
{
    setWindowTitle(pdv::FromUtf8("Baixar - Contas à Receber"));
    setEnterAsTab(true);
    edtCliente = CampoTexto(this, "edtCliente", true);
    edtDoc = CampoTexto(this, "edtDoc", true);
    edtEmissao = CampoTexto(this, "edtEmissao", true);
    edtVencimento = CampoTexto(this, "edtVencimento", true);
    edtValorParcela = CampoTexto(this, "edtValorParcela", true);
    edtPercJuros = CampoTexto(this, "edtPercJuros");
    edtJuros = CampoTexto(this, "edtJuros");
    edtPercDesconto = CampoTexto(this, "edtPercDesconto");
    edtDesconto = CampoTexto(this, "edtDesconto");
    edtSaldoJuros = CampoTexto(this, "edtSaldoJuros", true);
    edtTSaldo = CampoTexto(this, "edtTSaldo", true);
    edtValorRecebido = CampoTexto(this, "edtValorRecebido");
    edtData = CampoTexto(this, "edtData");
    edtData->setInputMask(QStringLiteral("99/99/9999;_"));
    edtCheque = CampoTexto(this, "edtCheque");
    lblAtraso = new QLabel(QStringLiteral("0 dias de atraso"), this);
    lblAtraso->setObjectName(QStringLiteral("lblAtraso"));
    cbPlano = new QComboBox(this);
    cbPlano->setObjectName(QStringLiteral("cbPlano"));
    cbFormaPgto = new QComboBox(this);
    cbFormaPgto->setObjectName(QStringLiteral("cbFormaPgto"));
    cbConta = new QComboBox(this);
    cbConta->setObjectName(QStringLiteral("cbConta"));
    cxGravar = new QPushButton(QStringLiteral("F5 | Salvar"), this);
    cxGravar->setObjectName(QStringLiteral("cxGravar"));
    cxSair = new QPushButton(QStringLiteral("ESC | Sair"), this);
    cxSair->setObjectName(QStringLiteral("cxSair"));

    auto* f = new QFormLayout;
    f->addRow(QStringLiteral("Cliente"), edtCliente);
    f->addRow(QStringLiteral("Documento"), edtDoc);
    f->addRow(pdv::FromUtf8("Emissão"), edtEmissao);
    f->addRow(QStringLiteral("Vencimento"), edtVencimento);
    f->addRow(QStringLiteral("Plano de Contas"), cbPlano);
    f->addRow(QStringLiteral("Forma de Pagamento"), cbFormaPgto);
    f->addRow(QStringLiteral("Conta"), cbConta);
    f->addRow(QStringLiteral("Data do Pagamento"), edtData);
    f->addRow(QStringLiteral("Cheque"), edtCheque);
    f->addRow(QStringLiteral("Valor Parcela"), edtValorParcela);
    auto* juros = new QHBoxLayout;
    juros->addWidget(edtPercJuros);
    juros->addWidget(edtJuros);
    juros->addWidget(lblAtraso);
    f->addRow(QStringLiteral("Juros % / R$"), juros);
    f->addRow(QStringLiteral("Saldo com Juros"), edtSaldoJuros);
    auto* desconto = new QHBoxLayout;
    desconto->addWidget(edtPercDesconto);
    desconto->addWidget(edtDesconto);
    f->addRow(QStringLiteral("Desconto % / R$"), desconto);
    f->addRow(pdv::FromUtf8("Valor à Receber"), edtTSaldo);
    f->addRow(QStringLiteral("Valor Recebido"), edtValorRecebido);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(cxGravar);
    botoes->addWidget(cxSair);
    auto* v = new QVBoxLayout(this);
    v->addLayout(f);
    v->addLayout(botoes);

    connect(cxGravar, &QPushButton::clicked, this, [this] { cxGravarClick(); });
    connect(cxSair, &QPushButton::clicked, this, [this] { cxSairClick(); });
    // editingFinished comes from the user leaving the field or pressing Enter, not from setText,
    // so mostraCampos can rewrite these fields without setting off the handlers again.
    connect(edtPercJuros, &QLineEdit::editingFinished, this, [this] { edtPercJurosExit(); });
    connect(edtJuros, &QLineEdit::editingFinished, this, [this] { edtJurosExit(); });
    connect(edtPercDesconto, &QLineEdit::editingFinished, this, [this] { edtPercDescontoExit(); });
    connect(edtDesconto, &QLineEdit::editingFinished, this, [this] { edtDescontoExit(); });
    FormShow();
}

// Fills the lists before mostraCampos, which can only select a code that is already in its list. A
// further call would start a new settlement and drop what was typed.
void TfrmBaixaReceber::FormShow()
{
    // The coalesce keeps forms whose TIPO is null: in SQL, null not in ('F', 'N') is not true, so
    // those rows would otherwise vanish from the list.
    CarregaLista(cbFormaPgto, dados_,
                 QStringLiteral("select CODIGO, DESCRICAO from FORMA_PAGAMENTO where coalesce(TIPO, '') not in ('F', 'N') "
                                "order by DESCRICAO"));
    CarregaLista(cbPlano, dados_, QStringLiteral("select CODIGO, DESCRICAO from PLANO where DC = 'C' order by DESCRICAO"));
    CarregaLista(cbConta, dados_,
                 QStringLiteral("select CODIGO, DESCRICAO from CONTAS where coalesce(TIPO, '') <> 'S' order by DESCRICAO"));
    b_ = NovaBaixa(dados_, conta_);
    edtCliente->setText(conta_.RAZAO);
    edtDoc->setText(conta_.DOC);
    MostraData(edtEmissao, conta_.DATA);
    MostraData(edtVencimento, conta_.DTVENCIMENTO);
    lblAtraso->setText(QString::number(b_.diasAtraso) + QStringLiteral(" dias de atraso"));
    mostraCampos();
    cbPlano->setFocus();
}

// Writes the whole of b_ and not just the field that changed, because one rule can alter several
// values. The two balances come from methods of b_, so they follow the latest interest and
// discount.
void TfrmBaixaReceber::mostraCampos()
{
    EscolheLista(cbPlano, b_.FKPLANO);
    EscolheLista(cbFormaPgto, b_.FK_FORMA_PGTO);
    EscolheLista(cbConta, b_.FKCONTA);
    MostraData(edtData, b_.DATA);
    edtCheque->setText(b_.NUMERO_CHEQUE);
    MostraValor(edtValorParcela, b_.VALOR_PARCELA);
    MostraValor(edtPercJuros, b_.PERC_JUROS);
    MostraValor(edtJuros, b_.JUROS);
    MostraValor(edtPercDesconto, b_.PERC_DESCONTO);
    MostraValor(edtDesconto, b_.DESCONTO);
    MostraValor(edtSaldoJuros, b_.SALDO_C_JUROS());
    MostraValor(edtTSaldo, b_.TSALDO());
    MostraValor(edtValorRecebido, b_.VALOR_RECEBIDO);
}

// Skips the instalment value and the two balances, which are shown but never taken from the
// screen. Everything else must be read here, or the next mostraCampos would put the old value back
// over the user's entry.
void TfrmBaixaReceber::leCampos()
{
    b_.FKPLANO = CodigoLista(cbPlano);
    b_.FK_FORMA_PGTO = CodigoLista(cbFormaPgto);
    b_.FKCONTA = CodigoLista(cbConta);
    b_.DATA = LeCampoData(edtData);
    b_.NUMERO_CHEQUE = edtCheque->text().trimmed();
    b_.PERC_JUROS = LeCampoValor(edtPercJuros);
    b_.JUROS = LeCampoValor(edtJuros);
    b_.PERC_DESCONTO = LeCampoValor(edtPercDesconto);
    b_.DESCONTO = LeCampoValor(edtDesconto);
    b_.VALOR_RECEBIDO = LeCampoValor(edtValorRecebido);
}

// The order read, recalculate, show matters. The combo boxes, date and cheque have no handler of
// their own, so a plan chosen just before is still only in its widget; without leCampos first,
// mostraCampos would undo that choice.
void TfrmBaixaReceber::edtPercJurosExit()
{
    leCampos();
    b_.SaiPercJuros();
    mostraCampos();
}
void TfrmBaixaReceber::edtJurosExit()
{
    leCampos();
    b_.SaiJuros();
    mostraCampos();
}
void TfrmBaixaReceber::edtPercDescontoExit()
{
    leCampos();
    b_.SaiPercDesconto();
    mostraCampos();
}
void TfrmBaixaReceber::edtDescontoExit()
{
    leCampos();
    b_.SaiDesconto();
    mostraCampos();
}

void TfrmBaixaReceber::cxGravarClick()
{
    // F5 does not move the focus by itself. Moving it here makes a field still being edited emit
    // editingFinished, so its rule runs before leCampos takes the final values.
    edtTSaldo->setFocus();
    leCampos();
    if (auto r = ValidaBaixa(b_)) {
        pdv::ui::showMessage(r->mensagem, pdv::ui::MsgKind::Warning, this);
        // The casts give the branches a common type, since QComboBox* and QLineEdit* do not
        // convert to each other. A refusal naming none of these three fields sends the focus to
        // the received amount.
        QWidget* foco = r->campo == QLatin1String("FKPLANO")         ? static_cast<QWidget*>(cbPlano)
                        : r->campo == QLatin1String("FK_FORMA_PGTO") ? static_cast<QWidget*>(cbFormaPgto)
                        : r->campo == QLatin1String("DATA")          ? static_cast<QWidget*>(edtData)
                                                                     : static_cast<QWidget*>(edtValorRecebido);
        foco->setFocus();
        return;
    }
    cxGravar->setEnabled(false);
    // The destructor enables the button again on every way out, including the returns inside the
    // catch blocks.
    struct Reabilita {
        QPushButton* b;
        ~Reabilita() { b->setEnabled(true); }
    } reabilita{cxGravar};
    try {
        // If GravaBaixa throws, the assignment does not happen and recibo stays 0, which Mostra's
        // caller reads as not saved.
        recibo = GravaBaixa(dados_, b_, SessaoDe(dados_, origem_));
    } catch (const RecusaReceber& e) {
        pdv::ui::showMessage(e.mensagem(), pdv::ui::MsgKind::Warning, this);
        return;
    } catch (const std::exception& e) {
        pdv::ui::showError(pdv::FromUtf8("Erro ao Baixar parcela!\r") + QString::fromUtf8(e.what()), this);
        return;
    }
    QApplication::processEvents();
    if (pdv::ui::modal().message(pdv::ui::MsgKind::Confirmation, pdv::FromUtf8("Confirmação"),
                                 pdv::FromUtf8("Baixa de título efetuada com sucesso!\nDeseja Imprimir Comprovante?"),
                                 pdv::ui::Buttons::YesNo, this) == pdv::ui::Answer::Yes) {
        // The settlement is already saved here, so a printing error is only shown; the dialog
        // still ends with accept and recibo keeps its code.
        try {
            MostraRelatorio(QStringLiteral("RelReciboBobina.fr3"), DadosRecibo(dados_, recibo));
        } catch (const std::exception& e) {
            pdv::ui::showError(QString::fromUtf8(e.what()), this);
        }
    }
    accept();
}

void TfrmBaixaReceber::cxSairClick() { reject(); }

// F5 and Escape return without reaching the base class, so it cannot act on them too. Escape asks
// before leaving, whereas the cxSair button closes at once.
void TfrmBaixaReceber::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F5) {
        cxGravarClick();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        if (pdv::ui::confirm(pdv::FromUtf8("Tem Certeza de que deseja sair do contas a receber?"), this)) reject();
        return;
    }
    Form::keyPressEvent(e);
}

int TfrmBaixaReceber::Mostra(pdv::core::TDados& dados, const LinhaReceber& conta, const Origem& origem, QWidget* owner)
{
    TfrmBaixaReceber f(dados, conta, origem, owner);
    // The form is a local object that closing does not destroy, so recibo can still be read after
    // the modal loop ends.
    pdv::ui::execModal(f);
    return f.recibo;
}

}  // namespace pdv::receivables
