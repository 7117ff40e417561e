/*
 * Runs the operator's login as a modal form over the whole screen and leaves the outcome in the
 * shared TDados. ChamaLogin is the way in: it asks FaltaParaLogin whether a login is possible at
 * all, runs the form, and turns the flags fechar and terminar into its answer. The constructor
 * builds the widgets and has FormCreate load both lists; every show then passes through FormShow.
 * Confirming checks the password first and only afterwards writes user, company and supervisor
 * mark into TDados and reopens its company and terminal queries. Until fechar is set, the form
 * refuses to close.
 */
#include "core/uAcesso.h"

#include "core/SWHDBLookupComboBox.h"
#include "core/SenhaUsuario.h"
#include "core/Udados.Acesso.h"
#include "core/Udados.h"
#include "platform/db/Query.h"
#include "platform/host/Host.h"
#include "platform/ui/Modal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

namespace pdv::core {

namespace {
// Round badge with the program's initials, drawn so that no picture file is
// needed.
QPixmap desenharLogo()
{
    QPixmap pix(110, 110);
    // A new QPixmap holds undefined pixels, so it is cleared before painting; what stays
    // transparent lets the blue side panel show through.
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 4));
    p.setBrush(QColor(255, 255, 255, 40));
    // The 4-pixel pen is centred on the outline, so the ring spans 2 to 108 of the 110 pixels and
    // is not cut at the edge.
    p.drawEllipse(QRectF(4, 4, 102, 102));
    QFont f = p.font();
    f.setPointSize(26);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pix.rect(), Qt::AlignCenter, QStringLiteral("PDV"));
    return pix;
}

// Starts from the label's own font and changes only size and weight, so the family stays that of
// the application. The parent owns the label.
QLabel* rotulo(const QString& text, QWidget* parent, int pt = 9, bool bold = true)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPointSize(pt);
    f.setBold(bold);
    l->setFont(f);
    return l;
}
}  // namespace

// Builds the widgets before the form gets a geometry or data: FormResize uses pnl_principal and
// FormCreate uses both lookup boxes, so these two steps must stay at the end. The widgets are
// deleted by their Qt parents.
TfrmAcesso::TfrmAcesso(TDados& dados, QWidget* owner) : Form(owner, QStringLiteral("frmAcesso")), dados_(dados)
{
    setWindowTitle(QStringLiteral("Bem Vindo De Volta"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setEnterAsTab(true);
    setStyleSheet(QStringLiteral("QDialog#frmAcesso { background-color: rgb(38,50,66); }"));

    pnl_principal = new QFrame(this);
    pnl_principal->setObjectName(QStringLiteral("pnl_principal"));
    pnl_principal->setFixedSize(760, 420);
    // The selector matches by object name, so the name set above and the one in the sheet must
    // change together; the other named selectors below work the same way.
    pnl_principal->setStyleSheet(QStringLiteral("QFrame#pnl_principal { background-color: white; border-radius: 6px; }"));
    auto* lay = new QHBoxLayout(pnl_principal);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    // Side panel: logo and fixed labels.
    auto* lado = new QFrame(pnl_principal);
    lado->setObjectName(QStringLiteral("pnl_lateral"));
    // Takes 300 of the panel's 760 pixels. The body, added with stretch 1, gets the other 460, of
    // which its 36-pixel side margins leave 388 for the fields.
    lado->setFixedWidth(300);
    lado->setStyleSheet(QStringLiteral("QFrame#pnl_lateral { background-color: rgb(25,98,163); border-top-left-radius: 6px;"
                                       " border-bottom-left-radius: 6px; } QLabel { color: white; background: transparent; }"));
    auto* ll = new QVBoxLayout(lado);
    ll->setContentsMargins(28, 40, 28, 30);
    auto* logo = new QLabel(lado);
    logo->setObjectName(QStringLiteral("imgLogo"));
    logo->setPixmap(desenharLogo());
    logo->setAlignment(Qt::AlignCenter);
    ll->addWidget(logo);
    ll->addSpacing(14);
    auto* t2 = rotulo(QStringLiteral("Frente de Caixa"), lado, 12, false);
    t2->setAlignment(Qt::AlignCenter);
    ll->addWidget(t2);
    ll->addStretch();
    auto* t3 = rotulo(QStringLiteral("Bem Vindo De Volta"), lado, 10, false);
    t3->setAlignment(Qt::AlignCenter);
    ll->addWidget(t3);
    lay->addWidget(lado);

    auto* corpo = new QWidget(pnl_principal);
    corpo->setObjectName(QStringLiteral("pnl_corpo"));
    corpo->setStyleSheet(QStringLiteral(
        "QWidget#pnl_corpo { background-color: white; } QLabel { color: rgb(60,60,60); background: transparent; }"
        " QPushButton#cxButtonConfirma { background-color: rgb(25,98,163); color: white; border: 1px solid rgb(18,74,124);"
        " border-radius: 3px; padding: 8px 18px; font-weight: bold; }"
        " QPushButton#cxButtonConfirma:focus { border: 2px solid rgb(10,40,70); }"
        " QPushButton#cxButtonCancelar { background-color: rgb(240,242,245); color: rgb(60,60,60);"
        " border: 1px solid rgb(190,196,204); border-radius: 3px; padding: 8px 18px; }"));
    auto* cl = new QVBoxLayout(corpo);
    cl->setContentsMargins(36, 34, 36, 30);
    cl->addWidget(rotulo(QStringLiteral("Digite seu Usuário e sua Senha:"), corpo, 13));
    cl->addSpacing(14);
    cl->addWidget(rotulo(QStringLiteral("EMPRESA"), corpo));
    CbEmpresa = new TSWHDBLookupComboBox(corpo);
    CbEmpresa->setObjectName(QStringLiteral("CbEmpresa"));
    cl->addWidget(CbEmpresa);
    cl->addSpacing(6);
    cl->addWidget(rotulo(QStringLiteral("LOGIN"), corpo));
    CbUsuario = new TSWHDBLookupComboBox(corpo);
    CbUsuario->setObjectName(QStringLiteral("CbUsuario"));
    cl->addWidget(CbUsuario);
    cl->addSpacing(6);
    cl->addWidget(rotulo(QStringLiteral("SENHA"), corpo));
    edtsenha = new QLineEdit(corpo);
    edtsenha->setObjectName(QStringLiteral("edtsenha"));
    edtsenha->setEchoMode(QLineEdit::Password);
    cl->addWidget(edtsenha);
    cl->addStretch();
    auto* botoes = new QHBoxLayout;
    cxButtonCancelar = new QPushButton(QStringLiteral("Cancelar"), corpo);
    cxButtonCancelar->setObjectName(QStringLiteral("cxButtonCancelar"));
    cxButtonConfirma = new QPushButton(QStringLiteral("Confirma (Enter)"), corpo);
    cxButtonConfirma->setObjectName(QStringLiteral("cxButtonConfirma"));
    cxButtonConfirma->setMinimumWidth(170);
    botoes->addWidget(cxButtonCancelar);
    botoes->addStretch();
    botoes->addWidget(cxButtonConfirma);
    cl->addLayout(botoes);
    lay->addWidget(corpo, 1);

    // Password box turns its input into upper case (stored passwords are).
    pdv::ui::maiusculasAoDigitar(edtsenha);
    // Enter moves on as Tab does; in the password, the last thing typed, it
    // confirms at once.
    setTabOrder(CbEmpresa, CbUsuario);
    setTabOrder(CbUsuario, edtsenha);
    setTabOrder(edtsenha, cxButtonConfirma);
    setEnterConfirma(edtsenha, cxButtonConfirma);
    // Cancel comes last in the tab order although it stands to the left, so moving on from the
    // password reaches the confirm button first.
    setTabOrder(cxButtonConfirma, cxButtonCancelar);
    connect(cxButtonConfirma, &QPushButton::clicked, this, [this] { cxButtonConfirmaClick(); });
    connect(cxButtonCancelar, &QPushButton::clicked, this, [this] { cxButtonCancelarClick(); });

    // Covers the primary screen; with no screen the form keeps its default size.
    if (QScreen* s = QApplication::primaryScreen()) setGeometry(s->geometry());
    FormCreate();
}

// Fills both lookup boxes with pairs of key and shown text, once per form. Each query sits in its
// own block, so the first is destroyed before the second starts.
void TfrmAcesso::FormCreate()
{
    std::vector<std::pair<QVariant, QString>> empresas, usuarios;
    {
        pdv::db::Query q(dados_.Conexao, QStringLiteral("select CODIGO, FANTASIA from EMPRESA order by FANTASIA"));
        for (q.open(); !q.eof(); q.next())
            empresas.emplace_back(q.asInt(QStringLiteral("CODIGO")), q.text(QStringLiteral("FANTASIA")));
    }
    {
        pdv::db::Query q(dados_.Conexao,
                         QStringLiteral("select CODIGO, LOGIN from VW_USUARIOS where ATIVO = 'S' order by LOGIN"));
        for (q.open(); !q.eof(); q.next())
            usuarios.emplace_back(q.asInt(QStringLiteral("CODIGO")), q.text(QStringLiteral("LOGIN")));
    }
    CbEmpresa->setLista(empresas);
    CbUsuario->setLista(usuarios);
}

void TfrmAcesso::showEvent(QShowEvent* e)
{
    Form::showEvent(e);
    FormShow();
}

// Runs on every show: it withdraws the permission to close and proposes the user with code 1. An
// operator with another code has to pick it from the list.
void TfrmAcesso::FormShow()
{
    fechar = false;
    CbUsuario->setFocus();
    CbUsuario->setKeyValue(1);
    dados_.Sispath = pdv::host::executableDir();
}

void TfrmAcesso::resizeEvent(QResizeEvent* e)
{
    Form::resizeEvent(e);
    FormResize();
}

// Keeps the fixed-size panel in the middle. On a 1920 x 1080 form it goes to x = 960 - 380 = 580
// and y = 540 - 210 = 330.
void TfrmAcesso::FormResize()
{
    pnl_principal->move(int(std::lround(width() / 2.0 - pnl_principal->width() / 2.0)),
                        int(std::lround(height() / 2.0 - pnl_principal->height() / 2.0)));
}

// Ignoring the event keeps the window open. Within this class only the confirm and cancel handlers
// set fechar and so let it go.
void TfrmAcesso::closeEvent(QCloseEvent* e)
{
    if (!fechar) {
        e->ignore();
        return;
    }
    Form::closeEvent(e);
}

void TfrmAcesso::reject()
{
    // Escape and the window's close both end here: refused until allowed.
    if (fechar) Form::reject();
}

// The refusals come first and each returns with fechar still false, so the form stays up for
// another try. Once the user row is read, the login counts as finished: a missing checkout right
// or an unknown terminal sets terminar but still runs on to accept(), and ChamaLogin then ends the
// program.
void TfrmAcesso::cxButtonConfirmaClick()
{
    const QVariant chave = CbUsuario->keyValue();
    // With nothing chosen the key is an invalid variant, and a key that is not a number converts
    // to 0; both are refused here, as are negative keys.
    if (!chave.isValid() || chave.toInt() <= 0) {
        pdv::ui::showMessage(QStringLiteral("Informe o usuário"), pdv::ui::MsgKind::Warning, this);
        return;
    }

    // The user is checked by its key, never by the text shown in the box,
    // and must still be active: the list may be older than the row.
    const QString digitada = edtsenha->text().toUpper();
    // Starts as a refusal, so nothing counts as a match unless conferirSenhaUsuario returns
    // Confere.
    ResultadoSenha r = ResultadoSenha::Invalida;
    try {
        r = conferirSenhaUsuario(dados_, chave.toInt(), digitada, {.ativo = true});
    } catch (const std::exception& e) {
        // An error during the check is shown and counts as no login; the typed password stays in
        // the box for a new attempt.
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
        return;
    }
    if (r == ResultadoSenha::UsuarioAusente) {
        pdv::ui::showMessage(QStringLiteral("Informe o usuário"), pdv::ui::MsgKind::Warning, this);
        return;
    }
    // SemSenha and Aguarde have their own texts, and what is left reads as a wrong password. The
    // box is then emptied and focused, so the next attempt starts from nothing.
    if (r != ResultadoSenha::Confere) {
        QApplication::processEvents();
        pdv::ui::showMessage(r == ResultadoSenha::SemSenha  ? QString::fromUtf8(kMsgSemSenha)
                             : r == ResultadoSenha::Aguarde ? QString::fromUtf8(kMsgAguarde)
                                                            : QStringLiteral("Senha incorreta!"),
                             pdv::ui::MsgKind::Warning, this);
        edtsenha->setFocus();
        edtsenha->clear();
        return;
    }
    // The check above returns only a result, so login name and supervisor mark are read here. The
    // row may have gone in between, hence the second test for a missing user.
    pdv::db::Query usu(dados_.Conexao,
                       QStringLiteral("select CODIGO, LOGIN, SUPERVISOR from VW_USUARIOS where CODIGO = :codigo"));
    usu.setParam(QStringLiteral("codigo"), chave.toInt());
    usu.open();
    if (usu.eof()) {
        pdv::ui::showMessage(QStringLiteral("Informe o usuário"), pdv::ui::MsgKind::Warning, this);
        return;
    }

    dados_.idUsuario = usu.asInt(QStringLiteral("CODIGO"));
    dados_.vUsuario = usu.text(QStringLiteral("LOGIN"));
    // Must be set before accept(): ChamaLogin takes a form that closed with fechar still false as
    // a reason to end the program.
    fechar = true;

    // There is no return in this branch: the terminal is still checked, so one login can show both
    // messages.
    if (!DireitosDoMenu(dados_, dados_.idUsuario, QStringLiteral("MnPDV")).visualizar) {
        pdv::ui::showMessage(QStringLiteral("Usuário não é caixa!"), pdv::ui::MsgKind::Warning, this);
        terminar = true;
    }

    // Reopened to read the current rows, and before locate, which then moves to the chosen
    // company.
    dados_.qryEmpresa.close();
    dados_.qryEmpresa.open();
    dados_.idEmpresa = CbEmpresa->keyValue().toInt();
    dados_.qryEmpresa.locate(QStringLiteral("CODIGO"), dados_.idEmpresa);

    // Blanks around the mark do not matter: "S  " gives true, while "N", a lower-case "s" or an
    // empty value gives false.
    dados_.eSupervisor = usu.text(QStringLiteral("SUPERVISOR")).trimmed() == QLatin1String("S");

    // Read again: the row may have been registered or removed since the
    // sale screen opened it.
    const QString nome = dados_.Getcomputer();
    // The query is closed before its parameter changes and opened again so that the new name takes
    // effect. It is left open for the rest of the program to use.
    dados_.qryTerminal.close();
    dados_.qryTerminal.setParam(QStringLiteral("nome"), nome);
    dados_.qryTerminal.open();
    if (!dados_.qryTerminal.locate(QStringLiteral("NOME"), nome)) {
        // The row is looked up by the name this program runs under: say
        // which, and how a shop's server database gets it.
        pdv::ui::showMessage(QStringLiteral("Terminal não cadastrado!\n"
                                            "Nenhum terminal se chama \"%1\" (o nome deste computador, ou o de "
                                            "PDV_TERMINAL). Inicie o programa com PDV_TERMINAL=<nome de um terminal "
                                            "cadastrado>, ou cadastre mais um terminal: no servidor, rode pdv-banco "
                                            "de novo com o número de terminais maior (veja o README).")
                                 .arg(nome),
                             pdv::ui::MsgKind::Warning, this);
        terminar = true;
    }

    accept();
}

// Both flags are set before closing: fechar allows it, and terminar makes ChamaLogin ask for the
// program's end.
void TfrmAcesso::cxButtonCancelarClick()
{
    fechar = true;
    terminar = true;
    Form::reject();
}

// The company is tested first, so when both are missing only the company is reported. ChamaLogin
// goes on to the form only when the text is empty.
QString TfrmAcesso::FaltaParaLogin(TDados& dados)
{
    auto& db = dados.Conexao;
    const QString banco = db.params().database;
    if (db.scalar(QStringLiteral("select count(*) from EMPRESA")).toInt() == 0)
        return QStringLiteral("O banco de dados %1 não tem nenhuma empresa cadastrada: não há como entrar no sistema.\n"
                              "Ele pode ter ficado incompleto numa preparação interrompida. Se é o banco de "
                              "demonstração, rode pdv-demo de novo: ele completa um banco sem empresa.")
            .arg(banco);
    // Through the view: a terminal's login reads no password record.
    if (db.scalar(QStringLiteral("select count(*) from VW_USUARIOS where ATIVO = 'S'")).toInt() == 0)
        return QStringLiteral("O banco de dados %1 não tem nenhum usuário ativo: não há como entrar no sistema.\n"
                              "Cadastre um usuário pela retaguarda ou procure o suporte.")
            .arg(banco);
    return {};
}

// True only for a finished login that raised no objection: then terminar is false and fechar true,
// so the local flag is false. "Cancelar" sets both flags, which gives false.
bool TfrmAcesso::ChamaLogin(TDados& dados, QWidget* owner)
{
    if (const QString falta = FaltaParaLogin(dados); !falta.isEmpty()) {
        pdv::ui::showError(falta, owner);
        // The callback may be unset, so it is tested before each call.
        if (dados.pedirTermino) dados.pedirTermino();
        return false;
    }
    bool terminar = false;
    {
        // The inner block destroys the form before the end is requested, so its flags are combined
        // into the local variable while it still exists.
        TfrmAcesso frm(dados, owner);
        pdv::ui::execModal(frm);
        terminar = frm.terminar || !frm.fechar;
    }
    // Asked only now: a request made while the form's own loop runs would be
    // consumed by that loop instead of ending the program.
    if (terminar && dados.pedirTermino) dados.pedirTermino();
    return !terminar;
}

}  // namespace pdv::core
