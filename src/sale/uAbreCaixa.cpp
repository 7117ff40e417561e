/*
 * Asks for a till account and an opening amount and passes both to AbreCaixa, which does the
 * opening. The constructor fills the list from contasParaAbrir, showEvent preselects an account,
 * and F10 or the button leads to btnAbrirClick. The opener reads the outcome from aberto, which
 * turns true only after AbreCaixa has returned without an exception.
 */
#include "sale/uAbreCaixa.h"

#include "core/Udados.h"
#include "platform/ui/Modal.h"
#include "sale/AberturaCaixa.h"
#include "sale/ItemEntry.h"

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

TfrmAbreCaixa::TfrmAbreCaixa(pdv::core::TDados& dados, ModoAbertura modo, QWidget* owner)
    : pdv::ui::Form(owner, QStringLiteral("frmAbreCaixa")), dados_(dados), modo_(modo)
{
    setWindowTitle(QStringLiteral("Abertura do Caixa"));
    setEnterAsTab(true);
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    cbCaixa = new QComboBox(this);
    cbCaixa->setObjectName(QStringLiteral("cbCaixa"));
    // The account's code travels as item data; the description is only for display.
    for (const ContaCaixa& c : contasParaAbrir(dados_)) cbCaixa->addItem(c.descricao, c.codigo);
    cbCaixa->setCurrentIndex(-1);
    edtValor = new QLineEdit(QStringLiteral("0,00"), this);
    edtValor->setObjectName(QStringLiteral("edtValor"));
    // Digits and the decimal comma only (edtValorKeyPress).
    edtValor->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,]*")), edtValor));
    form->addRow(QStringLiteral("Caixa"), cbCaixa);
    form->addRow(QStringLiteral("Valor de abertura"), edtValor);
    lay->addLayout(form);
    auto* botoes = new QHBoxLayout;
    btnAbrir = new QPushButton(QStringLiteral("F10 | Abrir"), this);
    btnAbrir->setObjectName(QStringLiteral("btnAbrir"));
    btnCancelar = new QPushButton(QStringLiteral("Esc | Sair"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    botoes->addWidget(btnAbrir);
    botoes->addWidget(btnCancelar);
    lay->addLayout(botoes);
    QObject::connect(btnAbrir, &QPushButton::clicked, this, [this] { btnAbrirClick(); });
    QObject::connect(btnCancelar, &QPushButton::clicked, this, [this] { btnCancelarClick(); });
    setMinimumWidth(420);
}

void TfrmAbreCaixa::showEvent(QShowEvent* e)
{
    pdv::ui::Form::showEvent(e);
    // Account 2 is proposed when the list has it. Otherwise findData gives -1 and the box stays
    // without a choice.
    const int i = cbCaixa->findData(2);
    if (i >= 0) cbCaixa->setCurrentIndex(i);
    cbCaixa->setFocus();
}

void TfrmAbreCaixa::keyPressEvent(QKeyEvent* e)
{
    // Both keys return without reaching the base form, so it cannot also act on them.
    if (e->key() == Qt::Key_F10) {
        btnAbrirClick();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        btnCancelarClick();
        return;
    }
    pdv::ui::Form::keyPressEvent(e);
}

void TfrmAbreCaixa::btnAbrirClick()
{
    if (modo_ != ModoAbertura::Abre) return;
    try {
        // With no account chosen, code 0 is passed, and the amount goes as typed. An exception
        // shows its message and leaves the dialog open with the entries intact.
        AbreCaixa(dados_, cbCaixa->currentIndex() >= 0 ? cbCaixa->currentData().toInt() : 0, edtValor->text());
        aberto = true;
        accept();
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
    }
}

void TfrmAbreCaixa::btnCancelarClick()
{
    if (pdv::ui::confirm(QStringLiteral("Deseja Sair da Tela?"), this)) reject();
}

}  // namespace pdv::sale
