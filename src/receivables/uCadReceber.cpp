/*
 * Runs the modal form in which a receivable is typed in or edited. One static entry point opens it
 * with code 0 for a new record; the other opens an existing code after a state check and an
 * authorisation. The constructor builds the widgets and loads the record, then the save handler
 * copies the fields into a LancamentoReceber and has it validated and written. The gravou flag
 * carries the outcome back to the caller, whatever way the dialog was closed.
 */
#include "platform/kit/KitQtTexto.h"
#include "receivables/uCadReceber.h"

#include "core/Udados.h"
#include "core/uSupervisor.h"
#include "platform/db/Query.h"
#include "platform/ui/Modal.h"
#include "receivables/uReceberComum.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace pdv::receivables {

// Code 0 leaves through the early return with defaults only; other codes go on to load the stored
// record. Widgets have this form as parent or go into its layouts, so Qt frees them with it.
TfrmCadReceber::TfrmCadReceber(pdv::core::TDados& dados, int cod, QWidget* owner)
    : Form(owner, QStringLiteral("frmCadReceber")), codigo(cod), dados_(dados)
{
    setWindowTitle(pdv::FromUtf8("Lançamento de Contas à Receber"));
    setEnterAsTab(true);
    edtCodigo = CampoTexto(this, "edtCodigo", true);
    edtEmissao = CampoTexto(this, "edtEmissao");
    edtEmissao->setInputMask(QStringLiteral("99/99/9999;_"));
    edtDocumento = CampoTexto(this, "edtDocumento");
    edtDocumento->setMaxLength(15);
    edtHistorico = CampoTexto(this, "edtHistorico");
    edtHistorico->setMaxLength(50);
    edtValor = CampoTexto(this, "edtValor");
    edtVencimento = CampoTexto(this, "edtVencimento");
    edtVencimento->setInputMask(QStringLiteral("99/99/9999;_"));
    edtEmpresa = CampoTexto(this, "edtEmpresa", true);
    pdv::ui::maiusculasAoDigitar(edtDocumento);
    pdv::ui::maiusculasAoDigitar(edtHistorico);
    cbCliente = new QComboBox(this);
    cbCliente->setObjectName(QStringLiteral("cbCliente"));
    cbTipo = new QComboBox(this);
    cbTipo->setObjectName(QStringLiteral("cbTipo"));
    // The blank entry must stay at index 0, because an unknown TIPO falls back to that index when
    // a record is loaded. The second argument is the one-letter code that is saved; the first is
    // only shown.
    cbTipo->addItem(QString(), QString());
    cbTipo->addItem(QStringLiteral("CARTEIRA"), QStringLiteral("T"));
    cbTipo->addItem(QStringLiteral("CHEQUE"), QStringLiteral("C"));
    cbTipo->addItem(pdv::FromUtf8("CARTÃO"), QStringLiteral("R"));
    cbTipo->addItem(QStringLiteral("BOLETO"), QStringLiteral("B"));
    edtRepetir = new QSpinBox(this);
    edtRepetir->setObjectName(QStringLiteral("edtRepetir"));
    edtRepetir->setRange(1, 1000);
    edtRepetir->setValue(1);
    cxGravar = new QPushButton(QStringLiteral("F5 | Salvar"), this);
    cxGravar->setObjectName(QStringLiteral("cxGravar"));
    cxSair = new QPushButton(QStringLiteral("ESC | Sair"), this);
    cxSair->setObjectName(QStringLiteral("cxSair"));

    auto* f = new QFormLayout;
    f->addRow(pdv::FromUtf8("Código"), edtCodigo);
    f->addRow(pdv::FromUtf8("Emissão"), edtEmissao);
    f->addRow(QStringLiteral("Documento"), edtDocumento);
    f->addRow(pdv::FromUtf8("Histórico"), edtHistorico);
    f->addRow(QStringLiteral("Valor"), edtValor);
    f->addRow(QStringLiteral("Cliente"), cbCliente);
    f->addRow(QStringLiteral("Vencimento"), edtVencimento);
    f->addRow(QStringLiteral("Tipo"), cbTipo);
    f->addRow(QStringLiteral("Empresa"), edtEmpresa);
    f->addRow(QStringLiteral("Repetir por"), edtRepetir);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(cxGravar);
    botoes->addWidget(cxSair);
    auto* v = new QVBoxLayout(this);
    v->addLayout(f);
    v->addLayout(botoes);
    connect(cxGravar, &QPushButton::clicked, this, [this] { cxGravarClick(); });
    connect(cxSair, &QPushButton::clicked, this, [this] { cxSairClick(); });

    // The list has to be filled before EscolheLista selects the record's customer below. The
    // coalesce calls matter because joining text to a null gives null in SQL, so a customer
    // without CNPJ would lose the whole description. "order by 2" sorts by that description.
    CarregaLista(cbCliente, dados_,
                 QStringLiteral("select CODIGO, coalesce(RAZAO, '') || ' | ' || coalesce(CNPJ, '') as DESCRICAO from "
                                "PESSOA where CLI = 'S' order by 2"));
    edtEmpresa->setText(dados_.Conexao
                            .scalar(QStringLiteral("select FANTASIA from EMPRESA where CODIGO = :c"),
                                    {{QStringLiteral("c"), dados_.idEmpresa}})
                            .toString());
    // A new entry starts with today's issue date and a zero value, while the due date and code
    // stay empty. Returning here also leaves the repeat count editable.
    if (codigo == 0) {
        MostraData(edtEmissao, QDate::currentDate());
        MostraValor(edtValor, Currency{});
        return;
    }
    // The row is read again by its code, so the form shows the database's current values and not
    // those of the browser's row passed to Alterar.
    const LinhaReceber r = LerUmReceber(dados_, codigo);
    edtCodigo->setText(QString::number(r.CODIGO));
    MostraData(edtEmissao, r.DATA);
    edtDocumento->setText(r.DOC);
    edtHistorico->setText(r.HISTORICO);
    MostraValor(edtValor, r.VALOR);
    EscolheLista(cbCliente, r.FKCLIENTE);
    MostraData(edtVencimento, r.DTVENCIMENTO);
    // findData gives -1 for a TIPO outside the list, and max turns that into the blank entry at
    // index 0.
    cbTipo->setCurrentIndex(std::max(0, cbTipo->findData(r.TIPO)));
    // Copies are made only from a new entry; the save handler also forces the count to 1 when
    // editing.
    edtRepetir->setEnabled(false);
    // A receivable a sale or an NF-e created keeps its value and customer.
    if (r.FK_VENDA > 0 || r.FK_NFE > 0) {
        // Locked fields are still read on saving, so the loaded value and customer go back into
        // the record passed to GravaLancamento.
        edtValor->setReadOnly(true);
        cbCliente->setEnabled(false);
    }
}

// Gathers the fields, validates, writes and closes, in that order. Each failure returns early with
// the dialog still open and the typed data kept.
void TfrmCadReceber::cxGravarClick()
{
    // Takes the focus off the field being edited before any value is read.
    edtDocumento->setFocus();
    LancamentoReceber l;
    l.CODIGO = codigo;
    l.DATA = LeCampoData(edtEmissao);
    // A missing or invalid issue date becomes today. The due date gets no such default and reaches
    // ValidaLancamento as read.
    if (!l.DATA.isValid()) l.DATA = QDate::currentDate();
    l.DOC = edtDocumento->text();
    l.HISTORICO = edtHistorico->text();
    l.TIPO = cbTipo->currentData().toString();
    l.VALOR = LeCampoValor(edtValor);
    l.FKCLIENTE = CodigoLista(cbCliente);
    l.DTVENCIMENTO = LeCampoData(edtVencimento);
    l.repetir = codigo == 0 ? edtRepetir->value() : 1;
    if (auto r = ValidaLancamento(l)) {
        pdv::ui::showMessage(r->mensagem, pdv::ui::MsgKind::Warning, this);
        // The refusal names the offending field, which picks the widget to focus; a name not
        // tested here lands on the value field.
        QWidget* foco = r->campo == QLatin1String("FKCLIENTE") ? static_cast<QWidget*>(cbCliente)
                        : r->campo == QLatin1String("DOC")     ? static_cast<QWidget*>(edtDocumento)
                        : r->campo == QLatin1String("DTVENCIMENTO") ? static_cast<QWidget*>(edtVencimento)
                                                                    : static_cast<QWidget*>(edtValor);
        foco->setFocus();
        return;
    }
    try {
        // If this throws, codigo keeps its former value, so a new entry is still treated as new on
        // the next attempt.
        codigo = GravaLancamento(dados_, l);
    } catch (const RecusaReceber& e) {
        pdv::ui::showMessage(e.mensagem(), pdv::ui::MsgKind::Warning, this);
        return;
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
        return;
    }
    // Novo and Alterar return this flag and ignore the dialog's result, so it is set only after
    // the write succeeded.
    gravou = true;
    accept();
}

void TfrmCadReceber::cxSairClick() { reject(); }

// Escape asks for confirmation, unlike the exit button, which rejects at once. Both keys return
// before the base handler, so Form does not process them a second time.
void TfrmCadReceber::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F5) {
        cxGravarClick();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        if (pdv::ui::confirm(pdv::FromUtf8("Tem Certeza de que deseja sair do cadastro de contas a receber?"), this)) reject();
        return;
    }
    Form::keyPressEvent(e);
}

bool TfrmCadReceber::Novo(pdv::core::TDados& dados, QWidget* owner)
{
    TfrmCadReceber f(dados, 0, owner);
    pdv::ui::execModal(f);
    return f.gravou;
}

// The state check comes first, so nobody is asked to authorise an edit that would be refused
// anyway. The supervisor prompt is skipped when the current user already is one.
bool TfrmCadReceber::Alterar(pdv::core::TDados& dados, const LinhaReceber& conta, QWidget* owner)
{
    try {
        PodeAlterar(conta);
    } catch (const RecusaReceber& e) {
        pdv::ui::showMessage(e.mensagem(), pdv::ui::MsgKind::Warning, owner);
        return false;
    }
    if (!dados.eSupervisor && !pdv::core::TFrmSupervisor::Autorizar(dados, owner)) return false;
    TfrmCadReceber f(dados, conta.CODIGO, owner);
    pdv::ui::execModal(f);
    return f.gravou;
}

}  // namespace pdv::receivables
