// The field dialog of the TEF front end and its entry rules.
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/Modal.h"
#include "platform/ui/Form.h"
#include "tef/frDialogosTEF.h"

namespace pdv::tef {

// Asks the operator for one value and shapes it while it is typed, by field type or by mask. A key
// first passes edtRespostaKeyPress, which refuses or converts it; the changed text then goes
// through edtRespostaChange, which rewrites it as money or with the mask. Resposta undoes that
// formatting, and the length limits are measured on its result, not on the visible text. Type,
// mask and limits must be set before the first show, when FormShow adjusts the limits. The free
// functions hold the entry rules and need no widget.
QString AplicarMascara(const QString& texto, const QString& mascara)
{
    const QString t = texto.trimmed();
    QString out;
    qsizetype j = 0;
    for (qsizetype i = 0; i < mascara.size() && j < t.size(); ++i) {
        if (mascara[i] == u'*') out += t[j++];
        else out += mascara[i];
    }
    return out;
}

QString RemoverMascara(const QString& texto, const QString& mascara)
{
    const QString t = texto.trimmed();
    QString out;
    const qsizetype n = std::min(t.size(), mascara.size());
    for (qsizetype i = 0; i < n; ++i)
        if (mascara[i] == u'*' || mascara[i] != t[i]) out += t[i];
    return out;
}

// A null QChar means the character is refused. Letters are the unaccented A to Z and come back in
// upper case; tcoString takes everything unchanged.
QChar FiltrarCaractere(TTipoCampo tipo, QChar c)
{
    const bool digito = c >= u'0' && c <= u'9';
    const bool letra = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    switch (tipo) {
    case TTipoCampo::tcoNumeric:
    case TTipoCampo::tcoCurrency:
    case TTipoCampo::tcoDecimal: return digito ? c : QChar();
    case TTipoCampo::tcoAlfa: return letra ? c.toUpper() : QChar();
    case TTipoCampo::tcoAlfaNum: return digito ? c : (letra ? c.toUpper() : QChar());
    case TTipoCampo::tcoString: return c;
    }
    return c;
}

// Joins the digits and skips everything else, so "R$ 1.234,56" gives 123456 and a text without
// digits gives 0. An amount must therefore carry both decimals: "12.50" is 1250 cents, but "12.5"
// is read as 125.
qint64 CentavosDoTexto(const QString& texto)
{
    qint64 v = 0;
    for (QChar c : texto)
        if (c >= u'0' && c <= u'9') {
            // Digits past what a money amount can hold are not taken.
            if (v > (std::numeric_limits<qint64>::max() - 9) / 10) break;
            v = v * 10 + (c.unicode() - u'0');
        }
    return v;
}

// Expects an amount that is not negative, which is what CentavosDoTexto yields. 5 becomes "0,05"
// as tcoDecimal and "R$ 0,05" as tcoCurrency.
QString FormatarCentavos(qint64 centavos, TTipoCampo tipo)
{
    QString inteiro = QString::number(centavos / 100);
    const QString dec = QStringLiteral("%1").arg(centavos % 100, 2, 10, QChar(u'0'));
    if (tipo == TTipoCampo::tcoCurrency) {
        // Works from the right so that the positions still to come do not shift: "1234567" becomes
        // "1234.567", then "1.234.567".
        for (qsizetype i = inteiro.size() - 3; i > 0; i -= 3) inteiro.insert(i, u'.');
        return QStringLiteral("R$ ") + inteiro + u',' + dec;
    }
    return inteiro + u',' + dec;
}

namespace {
bool EhDinheiro(TTipoCampo t) { return t == TTipoCampo::tcoCurrency || t == TTipoCampo::tcoDecimal; }
}  // namespace

TFormObtemCampo::TFormObtemCampo(QWidget* owner) : Form(owner, QStringLiteral("FormObtemCampo"))
{
    setWindowTitle(QStringLiteral("Entre com a Informação"));
    fAlturaBase = 170;
    setMinimumSize(422, fAlturaBase);
    resize(422, fAlturaBase);
    QFont f = font();
    f.setPixelSize(19);
    setFont(f);
    auto* lay = new QVBoxLayout(this);
    pTitulo = new QFrame(this);
    pTitulo->setObjectName(QStringLiteral("pTitulo"));
    pTitulo->setMinimumHeight(56);
    auto* lp = new QVBoxLayout(pTitulo);
    lTitulo = new QLabel(pTitulo);
    lTitulo->setObjectName(QStringLiteral("lTitulo"));
    lTitulo->setAlignment(Qt::AlignCenter);
    lTitulo->setWordWrap(true);
    lp->addWidget(lTitulo);
    lay->addWidget(pTitulo);
    edtResposta = new QLineEdit(this);
    edtResposta->setObjectName(QStringLiteral("edtResposta"));
    lay->addWidget(edtResposta);
    auto* botoes = new QHBoxLayout;
    btOk = new QPushButton(QStringLiteral("&OK"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Cancelar"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btVoltar = new QPushButton(QStringLiteral("Voltar"), this);
    btVoltar->setObjectName(QStringLiteral("btVoltar"));
    botoes->addWidget(btVoltar);
    botoes->addStretch();
    botoes->addWidget(btOk);
    botoes->addWidget(btCancel);
    lay->addLayout(botoes);
    connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(btVoltar, &QPushButton::clicked, this, [this] { done(mrRetry); });
    connect(edtResposta, &QLineEdit::textChanged, this, [this] { edtRespostaChange(); });
    edtResposta->installEventFilter(this);
}

// Both @ and * mark a slot; the rest of the code looks for * alone. Text already in the field is
// not reformatted until its next change.
void TFormObtemCampo::SetMascara(const QString& m)
{
    QString n = m;
    n.replace(u'@', u'*');
    if (n == fMascara) return;
    fMascara = n;
}

QString TFormObtemCampo::Titulo() const { return lTitulo->text(); }

void TFormObtemCampo::SetTitulo(const QString& t)
{
    lTitulo->setText(t);
    const int linhas = int(t.count(u'\r'));
    resize(width(), fAlturaBase + linhas * pdv::ui::alturaDaLetraH(*lTitulo));
}

// Money is returned with a decimal point and no grouping, so "R$ 1.234,56" gives "1234.56" and an
// empty field gives "0.00".
QString TFormObtemCampo::Resposta() const
{
    const QString t = edtResposta->text();
    if (EhDinheiro(TipoCampo)) {
        const qint64 c = CentavosDoTexto(t);
        return QStringLiteral("%1.%2").arg(c / 100).arg(c % 100, 2, 10, QChar(u'0'));
    }
    if (!fMascara.isEmpty()) return RemoverMascara(t, fMascara);
    return t;
}

void TFormObtemCampo::SetResposta(const QString& r) { edtResposta->setText(r); }
bool TFormObtemCampo::Ocultar() const { return edtResposta->echoMode() == QLineEdit::Password; }
void TFormObtemCampo::SetOcultar(bool o) { edtResposta->setEchoMode(o ? QLineEdit::Password : QLineEdit::Normal); }

void TFormObtemCampo::showEvent(QShowEvent* e)
{
    Form::showEvent(e);
    // FormShow must run once per dialog: a second run would raise the money field's TamanhoMaximo
    // again.
    if (!fMostrado) {
        fMostrado = true;
        FormShow();
    }
}

void TFormObtemCampo::FormShow()
{
    pdv::ui::centerOn(*this, parentWidget());
    if (EhDinheiro(TipoCampo)) {
        // Gives an empty field its zero amount before the first key.
        edtResposta->setText(FormatarCentavos(CentavosDoTexto(edtResposta->text()), TipoCampo));
        edtResposta->deselect();
        edtResposta->end(false);
        // Room for the decimal point of the answer.
        if (TamanhoMaximo > 0) ++TamanhoMaximo;
    } else if (!fMascara.isEmpty()) {
        const int n = int(fMascara.count(u'*'));
        if (TamanhoMaximo == 0) TamanhoMaximo = n;
        if (TamanhoMinimo == 0) TamanhoMinimo = n;
    }
    edtResposta->setFocus();
}

// Returns true when the key is to be swallowed. Keys without printable text, such as arrows and
// control combinations, go on to the field.
bool TFormObtemCampo::edtRespostaKeyPress(QKeyEvent* k)
{
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        // Enter is dropped until the minimum length is reached.
        return TamanhoMinimo > 0 && Resposta().size() < TamanhoMinimo;
    }
    if (k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Escape) return false;
    const QString txt = k->text();
    if (txt.isEmpty() || !txt[0].isPrint()) return false;
    const QChar c = FiltrarCaractere(TipoCampo, txt[0]);
    if (c.isNull()) return true;
    if (TamanhoMaximo > 0 && Resposta().size() >= TamanhoMaximo) return true;
    // A converted letter, such as a typed as A, is inserted by hand and the original key
    // swallowed; otherwise the field would add the lower-case one.
    if (c != txt[0]) {
        edtResposta->insert(QString(c));
        return true;
    }
    return false;
}

void TFormObtemCampo::edtRespostaChange()
{
    // setText raises textChanged again; the flag keeps that inner call from formatting without
    // end.
    if (fFormatando) return;
    fFormatando = true;
    if (EhDinheiro(TipoCampo)) {
        edtResposta->setText(FormatarCentavos(CentavosDoTexto(edtResposta->text()), TipoCampo));
        // With the cursor kept at the end, digits enter from the right: typing 5 after "0,12"
        // gives "0,125", read as 125 cents and shown as "1,25". Backspace then leaves "1,2", shown
        // as "0,12".
        edtResposta->end(false);
    } else if (!fMascara.isEmpty()) {
        edtResposta->setText(AplicarMascara(RemoverMascara(edtResposta->text(), fMascara), fMascara));
        edtResposta->end(false);
    }
    fFormatando = false;
}

// Checks the lengths again because the mouse and pasted text do not go through the key rules. On
// an error the dialog stays open with the answer kept.
void TFormObtemCampo::btOkClick()
{
    const qsizetype n = Resposta().size();
    QString erro;
    if (TamanhoMinimo > 0 && n < TamanhoMinimo)
        erro = QStringLiteral("O Tamanho Mínimo para este campo e: %1").arg(TamanhoMinimo);
    else if (TamanhoMaximo > 0 && n > TamanhoMaximo)
        erro = QStringLiteral("O Tamanho Maximo para este campo e: %1").arg(TamanhoMaximo);
    if (!erro.isEmpty()) {
        pdv::ui::showMessage(erro, pdv::ui::MsgKind::Warning, this);
        edtResposta->setFocus();
        return;
    }
    done(mrOk);
}

bool TFormObtemCampo::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == edtResposta && e->type() == QEvent::KeyPress && edtRespostaKeyPress(static_cast<QKeyEvent*>(e)))
        return true;
    return Form::eventFilter(watched, e);
}

}  // namespace pdv::tef
