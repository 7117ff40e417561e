/*
 * Collects one cash movement of the till and hands it to GravaMovimento. The constructor builds
 * the fields while vTipo still holds its default, so the opener sets vTipo before showing the
 * form, and showEvent calls FormShow to adapt title, colour and visible fields to it. Saving
 * gathers the fields into a MovimentoCaixa, keeps the result in gravado, offers the receipt and
 * accepts; cancelling rejects with nothing written.
 */
#include "sale/uSuprimento_Sangria.h"

#include "core/Udados.h"
#include "platform/ui/Modal.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace pdv::sale {

TFrmSuprimento_Sangria::TFrmSuprimento_Sangria(pdv::core::TDados& dados, QWidget* owner,
                                               pdv::peripherals::TDMImpressao* impressora)
    : pdv::ui::Form(owner, QStringLiteral("FrmSuprimento_Sangria")), dados_(dados), impressora_(impressora)
{
    setWindowTitle(QStringLiteral("Sangria / Retirada"));
    setEnterAsTab(true);
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    DBEditEh2 = new QLineEdit(this);
    DBEditEh2->setObjectName(QStringLiteral("DBEditEh2"));
    DBEditEh2->setMaxLength(200);
    // textEdited fires for the user's typing and not for setText, so this handler does not call
    // itself. setText sends the cursor to the end, so its position is put back; otherwise a
    // correction in the middle of the text would jump after one letter.
    QObject::connect(DBEditEh2, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int cursor = DBEditEh2->cursorPosition();
        DBEditEh2->setText(t.toUpper());
        DBEditEh2->setCursorPosition(cursor);
    });
    DBEditEh1 = new QLineEdit(QStringLiteral("0,00"), this);
    DBEditEh1->setObjectName(QStringLiteral("DBEditEh1"));
    // Limits the characters only: an empty field or "1,2,3" still passes here, and valorDigitado
    // decides at saving whether it is an amount.
    DBEditEh1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), DBEditEh1));
    DBLookupCombobox1 = new QComboBox(this);
    DBLookupCombobox1->setObjectName(QStringLiteral("DBLookupCombobox1"));
    // FormCreate: the plan list.
    for (const PlanoConta& p : planosDeConta(dados_.Conexao)) DBLookupCombobox1->addItem(p.descricao, p.codigo);
    // Qt selects the first item added to an empty combo box. Index -1 undoes that, so a plan is
    // recorded only when the user picks one.
    DBLookupCombobox1->setCurrentIndex(-1);
    cbTipo = new QComboBox(this);
    cbTipo->setObjectName(QStringLiteral("cbTipo"));
    // The order counts: btnGravarClick reads index 1 as Retirada and every other index as
    // CaixaGeral.
    cbTipo->addItems({QStringLiteral("SANGRIA P/ CAIXA GERAL"), QStringLiteral("RETIRADA DE DINHEIRO")});
    cbTipo->setCurrentIndex(0);
    Label3 = new QLabel(QStringLiteral("Destino do Lançamento"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    form->addRow(QStringLiteral("Histórico"), DBEditEh2);
    form->addRow(QStringLiteral("Valor"), DBEditEh1);
    form->addRow(QStringLiteral("Tipo de Contas"), DBLookupCombobox1);
    form->addRow(Label3, cbTipo);
    lay->addLayout(form);
    auto* botoes = new QHBoxLayout;
    btnGravar = new QPushButton(QStringLiteral("F10 | Gravar"), this);
    btnGravar->setObjectName(QStringLiteral("btnGravar"));
    btnCancelar = new QPushButton(QStringLiteral("Esc | Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    // Inside a dialog a push button is auto-default and may be pressed by Enter, which here is
    // meant to move between fields.
    btnGravar->setAutoDefault(false);
    btnCancelar->setAutoDefault(false);
    botoes->addWidget(btnGravar);
    botoes->addWidget(btnCancelar);
    lay->addLayout(botoes);
    QObject::connect(btnGravar, &QPushButton::clicked, this, [this] { btnGravarClick(); });
    QObject::connect(btnCancelar, &QPushButton::clicked, this, [this] { btnCancelarClick(); });
    setMinimumWidth(460);
}

void TFrmSuprimento_Sangria::showEvent(QShowEvent* e)
{
    pdv::ui::Form::showEvent(e);
    pdv::ui::centerOn(*this, parentWidget());
    FormShow();
}

void TFrmSuprimento_Sangria::FormShow()
{
    // Every type other than kSuprimento is shown as a cash out, so an unexpected vTipo also lands
    // there.
    const bool sangria = vTipo != QLatin1String(kSuprimento);
    Label3->setVisible(sangria);
    cbTipo->setVisible(sangria);
    setWindowTitle(sangria ? QStringLiteral("SANGRIA") : QStringLiteral("SUPRIMENTO"));
    DBEditEh1->setStyleSheet(sangria ? QStringLiteral("color: rgb(200, 0, 0);") : QStringLiteral("color: rgb(0, 128, 0);"));
    // Only an empty history gets the default, so text already there survives a second showing.
    if (!sangria && DBEditEh2->text().isEmpty()) DBEditEh2->setText(QStringLiteral("SUPRIMENTO DE CAIXA"));
    DBEditEh2->setFocus();
}

void TFrmSuprimento_Sangria::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F10) {
        btnGravarClick();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        btnCancelarClick();
        return;
    }
    pdv::ui::Form::keyPressEvent(e);
}

void TFrmSuprimento_Sangria::btnGravarClick()
{
    MovimentoCaixa m;
    m.vTipo = vTipo;
    m.historico = DBEditEh2->text();
    // With no plan chosen the plan sent is 0.
    m.plano = DBLookupCombobox1->currentIndex() >= 0 ? DBLookupCombobox1->currentData().toInt() : 0;
    // For a cash in the combo is hidden but still read, so its initial index 0 sends CaixaGeral.
    m.destino = cbTipo->currentIndex() == 1 ? DestinoSangria::Retirada : DestinoSangria::CaixaGeral;
    // An amount that is not one is no amount: the same message as zero.
    m.valor = valorDigitado(DBEditEh1->text()).value_or(pdv::Currency());
    // When GravaMovimento throws, gravado is not assigned and the form stays open with the typed
    // values, so the user can correct them and press F10 again.
    try {
        gravado = GravaMovimento(dados_, m);
    } catch (const std::exception& e) {
        pdv::ui::showMessage(QString::fromUtf8(e.what()), pdv::ui::MsgKind::Warning, this);
        return;
    }
    // Asked only once the movement is recorded; yes and no both lead on to accept.
    if (pdv::ui::confirm(QStringLiteral("Deseja imprimir comprovante?"), this)) {
        // A receipt that did not print leaves the movement recorded.
        ImprimeComprovante(dados_, vTipo, gravado, impressora_);
    }
    accept();
}

void TFrmSuprimento_Sangria::btnCancelarClick() { reject(); }

}  // namespace pdv::sale
