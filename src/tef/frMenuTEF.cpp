// The menu dialog of the TEF front end.
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "tef/frDialogosTEF.h"

namespace pdv::tef {

// Lets the operator pick one option from a list, with an optional read-only text beside it. The
// caller fills title and options before showing; each show event then runs FormShow, which lays
// out the side text and selects the first row. The buttons close with mrOk, mrCancel or mrRetry
// (Voltar), and the chosen row is read afterwards from ItemSelecionado. When UsaTeclasDeAtalho is
// on, a digit typed in the list both selects and confirms, through eventFilter and lbOpcoesClick.
TFormMenuTEF::TFormMenuTEF(QWidget* owner) : Form(owner, QStringLiteral("FormMenuTEF"))
{
    setWindowTitle(QStringLiteral("Selecione uma opção"));
    resize(624, 400);
    QFont f = font();
    f.setPixelSize(19);
    setFont(f);
    auto* lay = new QVBoxLayout(this);
    pTitulo = new QLabel(this);
    pTitulo->setObjectName(QStringLiteral("pTitulo"));
    pTitulo->setMinimumHeight(50);
    pTitulo->setAlignment(Qt::AlignCenter);
    pTitulo->setWordWrap(true);
    lay->addWidget(pTitulo);
    auto* meio = new QHBoxLayout;
    lbOpcoes = new QListWidget(this);
    lbOpcoes->setObjectName(QStringLiteral("lbOpcoes"));
    QFont fl = f;
    fl.setBold(true);
    lbOpcoes->setFont(fl);
    Splitter1 = new QFrame(this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setFrameShape(QFrame::VLine);
    Splitter1->hide();
    mOpcao = new QPlainTextEdit(this);
    mOpcao->setObjectName(QStringLiteral("mOpcao"));
    QFont fm(QStringLiteral("DejaVu Sans Mono"));
    fm.setStyleHint(QFont::Monospace);
    fm.setPixelSize(13);
    mOpcao->setFont(fm);
    mOpcao->setReadOnly(true);
    mOpcao->setFixedWidth(320);
    mOpcao->hide();
    meio->addWidget(lbOpcoes, 1);
    meio->addWidget(Splitter1);
    meio->addWidget(mOpcao);
    lay->addLayout(meio, 1);
    auto* baixo = new QHBoxLayout;
    btVoltar = new QPushButton(QStringLiteral("Voltar"), this);
    btVoltar->setObjectName(QStringLiteral("btVoltar"));
    btCancel = new QPushButton(QStringLiteral("Cancelar"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btOK = new QPushButton(QStringLiteral("&OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    baixo->addWidget(btVoltar);
    baixo->addStretch();
    baixo->addWidget(btCancel);
    baixo->addWidget(btOK);
    lay->addLayout(baixo);
    connect(btVoltar, &QPushButton::clicked, this, [this] { done(mrRetry); });
    connect(btCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(btOK, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(lbOpcoes, &QListWidget::itemClicked, this, [this] { lbOpcoesClick(); });
    // The focused list receives the keys before the dialog does, so digits have to be caught on
    // the list itself.
    lbOpcoes->installEventFilter(this);
}

QString TFormMenuTEF::Titulo() const { return pTitulo->text(); }
void TFormMenuTEF::SetTitulo(const QString& t) { pTitulo->setText(t); }

QStringList TFormMenuTEF::Opcoes() const
{
    QStringList l;
    for (int i = 0; i < lbOpcoes->count(); ++i) l << lbOpcoes->item(i)->text();
    return l;
}

void TFormMenuTEF::SetOpcoes(const QStringList& o)
{
    lbOpcoes->clear();
    lbOpcoes->addItems(o);
}

// Zero-based row, -1 when none is current. Cancelar and Voltar leave the row as it was, so the
// dialog's result must be looked at before this value.
int TFormMenuTEF::ItemSelecionado() const { return lbOpcoes->currentRow(); }
void TFormMenuTEF::SetItemSelecionado(int i) { lbOpcoes->setCurrentRow(i); }

void TFormMenuTEF::showEvent(QShowEvent* e)
{
    Form::showEvent(e);
    FormShow();
}

void TFormMenuTEF::FormShow()
{
    pdv::ui::centerOn(*this, parentWidget());
    // The side text and its divider stay hidden unless there is text. The width comes from the
    // dialog's own: at 624 pixels, half is 312 and the text gets 302.
    if (!mOpcao->toPlainText().isEmpty()) {
        mOpcao->setFixedWidth(qRound(width() / 2.0) - 10);
        mOpcao->show();
        Splitter1->show();
    }
    lbOpcoes->setFocus();
    // This replaces a row set through SetItemSelecionado before the show.
    if (lbOpcoes->count() > 0) lbOpcoes->setCurrentRow(0);
    fTeclaDigito = false;
}

void TFormMenuTEF::lbOpcoesClick()
{
    // fTeclaDigito holds what the last key pressed in the list was. It is false when the dialog
    // opens, so a mouse click at that point just selects and leaves the closing to the buttons.
    if (UsaTeclasDeAtalho && fTeclaDigito) done(mrOk);
}

bool TFormMenuTEF::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == lbOpcoes && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const QString t = k->text();
        fTeclaDigito = !t.isEmpty() && t[0] >= u'0' && t[0] <= u'9';
        if (fTeclaDigito) {
            // The list's own search moves to the first option that begins
            // with the digit; that move is the choice when shortcuts are on.
            const int antes = lbOpcoes->currentRow();
            lbOpcoes->keyboardSearch(t);
            const int depois = lbOpcoes->currentRow();
            // With "1 - A" and "2 - B" and the first row current, typing 1 moves nothing, yet the
            // row begins with 1 and is accepted; typing 7 neither moves nor matches and is
            // ignored. The test for a negative row comes first because an empty list has no item
            // to read.
            if (depois >= 0 && (depois != antes || lbOpcoes->item(depois)->text().startsWith(t[0]))) lbOpcoesClick();
            // The digit is used up here; passed on, it would make the list run its own search a
            // second time.
            return true;
        }
    }
    return Form::eventFilter(watched, e);
}

}  // namespace pdv::tef
