/*
 * Asks which bank account received a deposit and records it as one entry in CAIXA. Mostra runs the
 * form modally, and confirming passes the chosen account to LancaDepositoConta, which uses no
 * widget and can run without the form. Both buttons set PodeFechar before closing, because
 * reject() ignores a close while it is false. The answer of Mostra depends on concluido alone.
 */
#include "closing/uContaDeposito.h"

#include "core/Udados.h"
#include "platform/db/Query.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/ui/Modal.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

namespace pdv::closing {

void LancaDepositoConta(pdv::core::TDados& dados, const PedidoDeposito& p, int conta)
{
    const QVariant plano =
        dados.Conexao.scalar(QStringLiteral("select ID_PLANO_VENDA from EMPRESA where CODIGO = :e"), {{"e", dados.idEmpresa}});
    // The row number exists only as the callback's argument, so the insert has to run inside it.
    dados.InsereNumerado(QStringLiteral("CAIXA"), [&](int key) {
        // The amount goes to ENTRADA, rounded to cents, with SAIDA fixed at 0. Sale 120 gives DOC
        // "120" and HISTORICO "VENDA Nº120 DINHEIRO".
        dados.Conexao.execute(
            QStringLiteral("insert into CAIXA (CODIGO, DT_CADASTRO, EMISSAO, EMPRESA, DOC, HISTORICO, ENTRADA, SAIDA, "
                           "TIPO_MOVIMENTO, HORA_EMISSAO, ID_USUARIO, FKPLANO, FKCONTA, FKVENDA, TRANSFERENCIA, FPG) "
                           "values (:c, :d, :d, :e, :doc, :h, :v, 0, 'DP', :hora, :u, :pl, :conta, :venda, 0, :fpg)"),
            {{"c", key}, {"d", QDate::currentDate()}, {"e", dados.idEmpresa}, {"doc", QString::number(p.idCodigo)},
             {"h", FromUtf8("VENDA Nº") + QString::number(p.idCodigo) + FromUtf8(" DINHEIRO")},
             {"v", pdv::db::fromCurrency(p.vValor.round2())}, {"hora", QTime::currentTime()}, {"u", dados.idUsuario},
             {"pl", plano}, {"conta", conta}, {"venda", p.idCodigo}, {"fpg", p.idForma}});
    });
}

TFrmContaDeposito::TFrmContaDeposito(pdv::core::TDados& dados, const PedidoDeposito& pedido, QWidget* owner)
    : pdv::ui::Form(owner, QStringLiteral("FrmContaDeposito")), dados_(dados), p_(pedido)
{
    setWindowTitle(FromUtf8("Conta do Depósito"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(FromUtf8("Conta de Destino:"), this));
    DBLookupComboboxEh1 = new QComboBox(this);
    DBLookupComboboxEh1->setObjectName(QStringLiteral("DBLookupComboboxEh1"));
    // The operator may type as well as pick, so btnAvancarClick searches by the text and not by
    // the current index.
    DBLookupComboboxEh1->setEditable(true);
    lay->addWidget(DBLookupComboboxEh1);
    auto* b = new QHBoxLayout;
    btnAvancar = new QPushButton(FromUtf8("F4|Concluir"), this);
    btnAvancar->setObjectName(QStringLiteral("btnAvancar"));
    btnVoltar = new QPushButton(FromUtf8("F5|Cancelar"), this);
    btnVoltar->setObjectName(QStringLiteral("btnVoltar"));
    // Without this, Enter could press a button of the dialog; keyPressEvent uses that key to
    // return to the account field.
    btnAvancar->setAutoDefault(false);
    btnVoltar->setAutoDefault(false);
    b->addWidget(btnAvancar);
    b->addWidget(btnVoltar);
    lay->addLayout(b);
    connect(btnAvancar, &QPushButton::clicked, this, [this] { btnAvancarClick(); });
    connect(btnVoltar, &QPushButton::clicked, this, [this] { btnVoltarClick(); });
    FormCreate();
}

void TFrmContaDeposito::FormCreate()
{
    // Bank accounts only.
    pdv::db::Query q(dados_.Conexao, QStringLiteral("select CODIGO, DESCRICAO from CONTAS where TIPO = 'B' order by DESCRICAO"));
    q.open();
    DBLookupComboboxEh1->clear();
    // The item data carries CODIGO, which btnAvancarClick reads back. The description is trimmed
    // because the search text is trimmed too.
    for (; !q.eof(); q.next()) DBLookupComboboxEh1->addItem(q.text("DESCRICAO").trimmed(), q.asInt("CODIGO"));
    // Nothing is preselected, so concluding without a choice brings the warning.
    DBLookupComboboxEh1->setCurrentIndex(-1);
}

Desfecho TFrmContaDeposito::Mostra(pdv::core::TDados& dados, const PedidoDeposito& pedido)
{
    TFrmContaDeposito f(dados, pedido);
    pdv::ui::execModal(f);
    return f.concluido ? Desfecho::feito() : Desfecho::cancelado();
}

void TFrmContaDeposito::btnAvancarClick()
{
    const int i = DBLookupComboboxEh1->findText(DBLookupComboboxEh1->currentText().trimmed());
    if (DBLookupComboboxEh1->currentText().trimmed().isEmpty() || i < 0) {
        pdv::ui::showMessage(FromUtf8("Informe a conta de destino!"), pdv::ui::MsgKind::Warning, this);
        return;
    }
    // Recorded before the flags change: if the insert throws, concluido stays false and the form
    // is not accepted.
    LancaDepositoConta(dados_, p_, DBLookupComboboxEh1->itemData(i).toInt());
    concluido = true;
    PodeFechar = true;
    accept();
}

void TFrmContaDeposito::btnVoltarClick()
{
    PodeFechar = true;
    // Calls the base class directly; concluido is still false, so Mostra answers Cancelado.
    pdv::ui::Form::reject();
}

void TFrmContaDeposito::reject()
{
    // The window's own close does nothing; Cancelar leaves.
    if (PodeFechar) pdv::ui::Form::reject();
}

void TFrmContaDeposito::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F4) return btnAvancarClick();
    if (e->key() == Qt::Key_F5) return btnVoltarClick();
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Enter only moves to the account field; concluding takes F4 or the button.
        DBLookupComboboxEh1->setFocus();
        return;
    }
    pdv::ui::Form::keyPressEvent(e);
}

}  // namespace pdv::closing
