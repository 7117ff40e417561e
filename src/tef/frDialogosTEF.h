#pragma once
// The three operator dialogs of the TEF front end: a message (optionally
// closing itself after a time), one typed value (masks, money entry, input
// filters, length limits) and a choice from a list (digit keys pick when the
// options are numbered). They know nothing of TEF. Each is created for one
// question, shown through the modal layer, read and freed; the result is
// mrOk, mrCancel or mrRetry (the "Voltar" buttons, read as "back").
//
// The field rules are plain functions below, callable without a window.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "platform/ui/Form.h"

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace pdv::tef {

// Modal results as the dialogs return them.
constexpr int mrCancel = 0;
constexpr int mrOk = 1;
constexpr int mrRetry = 4;

enum class TTipoCampo { tcoString, tcoNumeric, tcoCurrency, tcoAlfa, tcoAlfaNum, tcoDecimal };

// "*" takes the next character of the text, any other mask character is
// copied; stops when the mask or the text is used up. The text is trimmed.
QString AplicarMascara(const QString& texto, const QString& mascara);
// Keeps the text's character where the mask has "*" or differs from it.
QString RemoverMascara(const QString& texto, const QString& mascara);
// The character a field of this kind takes for a typed one (letters upper
// case for the alphabetic kinds), or a null QChar when it is refused.
QChar FiltrarCaractere(TTipoCampo tipo, QChar c);
// Money and decimal fields: the digits as a whole number of cents.
qint64 CentavosDoTexto(const QString& texto);
// "R$ 1.234,56" (currency) or "1234,56" (decimal).
QString FormatarCentavos(qint64 centavos, TTipoCampo tipo);

class TFormExibeMensagem : public pdv::ui::Form {
public:
    explicit TFormExibeMensagem(QWidget* owner = nullptr);

    QString Mensagem() const;
    void SetMensagem(const QString& m);
    int TempoEspera = 0;  // milliseconds; 0 or less waits for the operator

    QFrame* pMensagem;
    QLabel* lMensagem;
    QPushButton* btOk;
    QTimer* tEspera;

    void FormShow();
    void tEsperaTimer();
    // A click on the window or the message, or a key on the button: the
    // countdown stops for good and the dialog waits for the operator.
    void PararEspera();

protected:
    void showEvent(QShowEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QDateTime fFimEspera;
    int fAlturaBase;
};

class TFormObtemCampo : public pdv::ui::Form {
public:
    explicit TFormObtemCampo(QWidget* owner = nullptr);

    TTipoCampo TipoCampo = TTipoCampo::tcoString;
    int TamanhoMinimo = 0;
    int TamanhoMaximo = 0;
    QString Mascara() const { return fMascara; }
    void SetMascara(const QString& m);
    QString Titulo() const;
    void SetTitulo(const QString& t);
    QString Resposta() const;
    void SetResposta(const QString& r);
    bool Ocultar() const;
    void SetOcultar(bool o);

    QFrame* pTitulo;
    QLabel* lTitulo;
    QLineEdit* edtResposta;
    QPushButton* btOk;
    QPushButton* btCancel;
    QPushButton* btVoltar;

    void FormShow();
    // True when the typed character was handled here (dropped or inserted).
    bool edtRespostaKeyPress(QKeyEvent* k);
    void edtRespostaChange();
    void btOkClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QString fMascara;
    bool fMostrado = false;
    bool fFormatando = false;
    int fAlturaBase;
};

class TFormMenuTEF : public pdv::ui::Form {
public:
    explicit TFormMenuTEF(QWidget* owner = nullptr);

    QString Titulo() const;
    void SetTitulo(const QString& t);
    QStringList Opcoes() const;
    void SetOpcoes(const QStringList& o);
    int ItemSelecionado() const;
    void SetItemSelecionado(int i);
    bool UsaTeclasDeAtalho = false;

    QLabel* pTitulo;
    QListWidget* lbOpcoes;
    QPlainTextEdit* mOpcao;
    QFrame* Splitter1;
    QPushButton* btVoltar;
    QPushButton* btCancel;
    QPushButton* btOK;

    void FormShow();
    void lbOpcoesClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool fTeclaDigito = false;
};

}  // namespace pdv::tef
