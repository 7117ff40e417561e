/*
 * Shows a till summary, one row per entry or exit with totals below, and when Tag is 1 also takes
 * the counted cash and finishes the closing. The first show event runs FormShow, which loads a
 * TResumo and decides what is visible; mostraLinhas then fills the grid and labels from it. The
 * visibility set there is shared state: it decides whether amounts are written at all and which
 * button a function key reaches. The buttons pass the typed amount through contado, hand it to the
 * TResumo, refill the grid and print. Caught exceptions end up in a message box over the form.
 */
#include "sale/uResumoCaixa.h"

#include "core/Udados.h"
#include "platform/ui/Modal.h"
#include "sale/ItemEntry.h"
#include "sale/MovimentoCaixa.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

namespace pdv::sale {

// Builds the widgets and connects them, without touching the database. FLote, FUsuario, Tag and
// VwResumo are read later, in FormShow, so the caller has to set them between construction and the
// first show. Qt's parent links own each widget; the member pointers are only for access.
TfrmResumoCaixa::TfrmResumoCaixa(pdv::core::TDados& dados, QWidget* owner, pdv::peripherals::TDMImpressao* impressora)
    : pdv::ui::Form(owner, QStringLiteral("frmResumoCaixa")), dados_(dados), impressora_(impressora)
{
    auto* lay = new QVBoxLayout(this);
    DBGridEh1 = new QTableWidget(0, 3, this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setHorizontalHeaderLabels({QStringLiteral("Histórico"), QStringLiteral("Entrada"), QStringLiteral("Saída")});
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEh1->verticalHeader()->hide();
    DBGridEh1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    DBGridEh1->setColumnWidth(1, 110);
    DBGridEh1->setColumnWidth(2, 110);
    lay->addWidget(DBGridEh1, 1);

    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* totais = new QGridLayout(Panel3);
    // The labels start at "0,00" and keep that text until mostraLinhas writes the summary's
    // figures or blanks them.
    const auto valor = [this](const char* nome) {
        auto* l = new QLabel(QStringLiteral("0,00"), Panel3);
        l->setObjectName(QString::fromLatin1(nome));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    lblTEntrada = valor("lblTEntrada");
    lblTSaida = valor("lblTSaida");
    lblTTotal = valor("lblTTotal");
    // Holds the expected cash, resumo_->esperado(), which is the same figure contado compares the
    // typed amount with; hence the bold face.
    Label3 = valor("Label3");
    QFont negrito = Label3->font();
    negrito.setBold(true);
    Label3->setFont(negrito);
    totais->addWidget(new QLabel(QStringLiteral("Total de Entrada:"), Panel3), 0, 0);
    totais->addWidget(lblTEntrada, 0, 1);
    totais->addWidget(new QLabel(QStringLiteral("Total de Saída:"), Panel3), 1, 0);
    totais->addWidget(lblTSaida, 1, 1);
    totais->addWidget(new QLabel(QStringLiteral("Saldo Total:"), Panel3), 2, 0);
    totais->addWidget(lblTTotal, 2, 1);
    totais->addWidget(new QLabel(QStringLiteral("Saldo em Dinheiro:"), Panel3), 3, 0);
    totais->addWidget(Label3, 3, 1);
    lay->addWidget(Panel3);

    auto* linhaValor = new QHBoxLayout;
    Label7 = new QLabel(QStringLiteral("Informe o dinheiro em Caixa:"), this);
    Label7->setObjectName(QStringLiteral("Label7"));
    edtValor = new QLineEdit(QStringLiteral("0,00"), this);
    edtValor->setObjectName(QStringLiteral("edtValor"));
    edtValor->setAlignment(Qt::AlignRight);
    // Limits the characters, not the format: a minus sign cannot be typed, but "1,,2" or an empty
    // field gets through. That is why contado still parses the text and handles a failed parse.
    edtValor->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), edtValor));
    linhaValor->addWidget(Label7);
    linhaValor->addWidget(edtValor);
    lay->addLayout(linhaValor);

    auto* botoes = new QHBoxLayout;
    btnRecibo = new QPushButton(QStringLiteral("F2 | Recibo"), this);
    btnRecibo->setObjectName(QStringLiteral("btnRecibo"));
    btnImprimir = new QPushButton(QStringLiteral("F2 | Imprimir"), this);
    btnImprimir->setObjectName(QStringLiteral("btnImprimir"));
    btnFinalizar = new QPushButton(QStringLiteral("F10 | Finalizar"), this);
    btnFinalizar->setObjectName(QStringLiteral("btnFinalizar"));
    for (auto* b : {btnRecibo, btnImprimir, btnFinalizar}) {
        // Without auto-default, Enter in the amount field does not press one of these buttons, and
        // without a focus policy a mouse click leaves the cursor in that field.
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        botoes->addWidget(b);
    }
    lay->addLayout(botoes);

    pnImpressao = new QFrame(this);
    pnImpressao->setObjectName(QStringLiteral("pnImpressao"));
    auto* li = new QHBoxLayout(pnImpressao);
    li->addWidget(new QLabel(QStringLiteral("Impressão | Resumo Caixa"), pnImpressao));
    Button1 = new QPushButton(QStringLiteral("Visualizar"), pnImpressao);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Bobina"), pnImpressao);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button3 = new QPushButton(QStringLiteral("Sair"), pnImpressao);
    Button3->setObjectName(QStringLiteral("Button3"));
    for (auto* b : {Button1, Button2, Button3}) li->addWidget(b);
    pnImpressao->hide();
    lay->addWidget(pnImpressao);

    QObject::connect(btnRecibo, &QPushButton::clicked, this, [this] { btnReciboClick(); });
    QObject::connect(btnImprimir, &QPushButton::clicked, this, [this] { btnImprimirClick(); });
    QObject::connect(btnFinalizar, &QPushButton::clicked, this, [this] { btnFinalizarClick(); });
    QObject::connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    QObject::connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    QObject::connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    setMinimumSize(560, 460);
}

void TfrmResumoCaixa::showEvent(QShowEvent* e)
{
    pdv::ui::Form::showEvent(e);
    // Qt can send further show events, for instance when the form is hidden and shown again. The
    // flag keeps those from rebuilding resumo_ and moving the window.
    if (mostrado_) return;
    mostrado_ = true;
    pdv::ui::centerOn(*this, parentWidget());
    FormShow();
}

// Asks isHidden rather than isVisible, because isVisible is also false while a parent is not on
// screen; isHidden reports just what setVisible was told for the panel itself.
bool TfrmResumoCaixa::valoresVisiveis() const { return !Panel3->isHidden(); }

void TfrmResumoCaixa::mostraErro(const std::exception& e) { pdv::ui::showError(QString::fromUtf8(e.what()), this); }

// Loads the summary and sets the form's mode. The order matters: Panel3's visibility must be
// settled before mostraLinhas, which reads it to decide whether to write amounts, and the VwResumo
// block must follow the general rules because it overrides them.
void TfrmResumoCaixa::FormShow()
{
    resumo_ = std::make_unique<TResumo>(dados_, FLote, FUsuario);
    bool exibe = true;
    try {
        resumo_->ExecutaSql(Tag == 1);
        // Trimming lets a space-padded "S " count as "S". Another answer, an empty one included,
        // gives false, which has an effect only in a closing.
        exibe = dados_.Conexao.scalar(QStringLiteral("select EXIBE_RESUMO_CAIXA from EMPRESA where CODIGO = :e"),
                                      {{QStringLiteral("e"), dados_.idEmpresa}})
                    .toString()
                    .trimmed() == u"S";
    } catch (const std::exception& e) {
        mostraErro(e);
    }
    const bool fechamento = Tag == 1;
    // Blind mode needs both conditions. With Tag 1 and "N" the amounts disappear and Recibo takes
    // the place of Imprimir; with another Tag and "N" the amounts stay on view.
    const bool cego = fechamento && !exibe;
    Label7->setVisible(fechamento);
    edtValor->setVisible(fechamento);
    btnFinalizar->setVisible(fechamento);
    Panel3->setVisible(!cego);
    DBGridEh1->setColumnHidden(1, cego);
    DBGridEh1->setColumnHidden(2, cego);
    btnImprimir->setVisible(!cego);
    btnRecibo->setVisible(cego);
    // View-only mode: with these hidden, F2 and F10 do nothing either, since FormKeyDown tests the
    // buttons' hidden flags.
    if (VwResumo) {
        for (QWidget* w : {static_cast<QWidget*>(Label7), static_cast<QWidget*>(edtValor),
                           static_cast<QWidget*>(btnFinalizar), static_cast<QWidget*>(btnImprimir),
                           static_cast<QWidget*>(btnRecibo)})
            w->setVisible(false);
    }
    mostraLinhas();
    // Here isVisible is right: the field can take the focus only if it is really on screen.
    // Selecting the text lets the first digit typed replace "0,00".
    if (edtValor->isVisible()) {
        edtValor->setFocus();
        edtValor->selectAll();
    }
}

// Rewrites the whole grid from resumo_, so it is called again after each step that hands the
// counted cash to the summary. The table owns its items, and setItem deletes the one it replaces,
// so repeated calls do not pile up cells.
void TfrmResumoCaixa::mostraLinhas()
{
    if (!resumo_) return;
    const auto& linhas = resumo_->linhas();
    const bool valores = valoresVisiveis();
    DBGridEh1->setRowCount(int(linhas.size()));
    for (int r = 0; r < int(linhas.size()); ++r) {
        const LinhaResumo& l = linhas[size_t(r)];
        DBGridEh1->setItem(r, 0, new QTableWidgetItem(l.historico));
        // A blind closing keeps the amounts out of the grid itself, not
        // only out of sight.
        for (int c = 1; c <= 2; ++c) {
            auto* item = new QTableWidgetItem(valores ? MoedaBr(c == 1 ? l.entrada : l.saida) : QString());
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            DBGridEh1->setItem(r, c, item);
        }
    }
    lblTEntrada->setText(valores ? MoedaBr(resumo_->TENTRADA()) : QString());
    lblTSaida->setText(valores ? MoedaBr(resumo_->TSAIDA()) : QString());
    lblTTotal->setText(valores ? MoedaBr(resumo_->TTOTAL()) : QString());
    Label3->setText(valores ? MoedaBr(resumo_->esperado()) : QString());
}

void TfrmResumoCaixa::keyPressEvent(QKeyEvent* e)
{
    if (FormKeyDown(e->key())) return;
    pdv::ui::Form::keyPressEvent(e);
}

// Returns true when the key is used up, and keyPressEvent passes the rest to the base form. F2 and
// F10 count as used even when their button is hidden.
bool TfrmResumoCaixa::FormKeyDown(int key)
{
    switch (key) {
    case Qt::Key_Escape: reject(); return true;
    case Qt::Key_F2:
        // Both buttons carry F2. FormShow shows at most one of them, Imprimir when amounts are on
        // view and Recibo in a blind closing, so the key follows the mode.
        if (!btnImprimir->isHidden()) btnImprimirClick();
        else if (!btnRecibo->isHidden()) btnReciboClick();
        return true;
    case Qt::Key_F10:
        if (!btnFinalizar->isHidden()) btnFinalizarClick();
        return true;
    default: return false;
    }
}

// Parses and checks the typed cash; an empty result means the operator has already been told why
// and the caller must just stop. With 0,00 expected and 50,00 typed, a failed check stops every
// caller; with 200,00 expected and 0,00 typed, it stops only a caller passing r2 as true.
std::optional<pdv::Currency> TfrmResumoCaixa::contado(bool r2)
{
    const auto v = valorDigitado(edtValor->text());
    if (!v) {
        pdv::ui::showMessage(QStringLiteral("Valor inválido: ") + edtValor->text(), pdv::ui::MsgKind::Warning, this);
        return std::nullopt;
    }
    const pdv::Currency esperado = resumo_ ? resumo_->esperado() : pdv::Currency();
    auto falha = ConfereDinheiro(esperado, *v);
    // R2 (an expected amount, nothing counted) guards the closing only; the
    // other buttons check R1 (nothing expected, something counted).
    if (falha && (r2 || esperado.isZero())) {
        pdv::ui::showMessage(*falha, pdv::ui::MsgKind::Warning, this);
        return std::nullopt;
    }
    return v;
}

void TfrmResumoCaixa::btnImprimirClick()
{
    if (!resumo_) return;
    pdv::Currency valor;
    try {
        // Outside a closing there is no amount to ask for, so valor keeps its default and nothing
        // is registered before printing.
        if (Tag == 1) {
            const auto c = contado(false);
            if (!c) return;
            valor = *c;
            resumo_->RegistraDinheiro(valor);
            // Refills the grid before printing, so the screen shows the summary as it stands after
            // the cash was registered.
            mostraLinhas();
        }
        if (!resumo_->linhas().empty()) ImprimeResumo(dados_, *resumo_, valor, impressora_);
    } catch (const std::exception& e) {
        mostraErro(e);
    }
}

void TfrmResumoCaixa::btnReciboClick()
{
    if (!resumo_) return;
    try {
        // Tag needs no test here, because FormShow shows this button only in a blind closing.
        const auto c = contado(false);
        if (!c) return;
        resumo_->RegistraDinheiro(*c);
        mostraLinhas();
        ImprimeRelatorio(dados_, QString::fromLatin1(kRelReciboBobina), dadosRelatorio(dados_, *resumo_, *c, false), 1,
                         impressora_);
        pnImpressao->hide();
    } catch (const std::exception& e) {
        mostraErro(e);
    }
}

// Works in two stages with separate error handling. If Finaliza throws, podeFecharCaixa_ is left
// untouched and the form stays open. If only the printing throws, the flag is already set, but the
// form still stays open with the error shown, as accept is reached only after a successful print.
void TfrmResumoCaixa::btnFinalizarClick()
{
    if (!resumo_ || btnFinalizar->isHidden()) return;
    const auto c = contado(true);
    if (!c) return;
    try {
        resumo_->Finaliza(*c);
        mostraLinhas();
    } catch (const std::exception& e) {
        mostraErro(e);
        return;
    }
    // From here the takings are posted: leaving the form closes the till
    // even when the report fails to print.
    podeFecharCaixa_ = true;
    try {
        ImprimeResumo(dados_, *resumo_, *c, impressora_);
    } catch (const std::exception& e) {
        mostraErro(e);
        return;
    }
    accept();
}

void TfrmResumoCaixa::Button1Click()
{
    if (!resumo_) return;
    try {
        // Prints the summary as it stands: the amount skips contado's check and is not registered,
        // and text that does not parse is replaced by a default Currency instead of stopping the
        // report.
        ImprimeResumo(dados_, *resumo_, valorDigitado(edtValor->text()).value_or(pdv::Currency()), impressora_);
    } catch (const std::exception& e) {
        mostraErro(e);
    }
    pnImpressao->hide();
}

void TfrmResumoCaixa::Button2Click()
{
    if (!resumo_) return;
    try {
        ImprimeRelatorio(dados_, QString::fromLatin1(kRelResumoBobina),
                         dadosRelatorio(dados_, *resumo_, valorDigitado(edtValor->text()).value_or(pdv::Currency()), false),
                         1, impressora_);
    } catch (const std::exception& e) {
        mostraErro(e);
    }
    pnImpressao->hide();
}

void TfrmResumoCaixa::Button3Click() { pnImpressao->hide(); }

}  // namespace pdv::sale
