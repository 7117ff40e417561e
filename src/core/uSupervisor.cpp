/*
 * Asks for a supervisor's name and password and turns the answer into a dialog result. The
 * constructor builds the widgets and calls FormCreate to fill the list; BitBtn1Click passes the
 * chosen key and the typed text to conferirSenhaUsuario and accepts on Confere, while other
 * outcomes leave the dialog open for another try. Autorizar wraps this for callers: it runs the
 * dialog modally and reduces the result to a bool.
 */
#include "core/uSupervisor.h"

#include "core/SWHDBLookupComboBox.h"
#include "core/SenhaUsuario.h"
#include "core/Udados.Acesso.h"
#include "core/Udados.h"
#include "platform/ui/Modal.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pdv::core {

namespace {
// USUARIOS.SENHA holds the enciphered text; no clear password can be longer
// than the column itself.
constexpr int kTamanhoSenha = 30;
}  // namespace

TFrmSupervisor::TFrmSupervisor(TDados& dados, QWidget* owner) : Form(owner, QStringLiteral("FrmSupervisor")), dados_(dados)
{
    setWindowTitle(QStringLiteral("Supervisor"));
    setEnterAsTab(true);

    auto* root = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Supervisor"), this), 0, 0);
    cbUsuario = new TSWHDBLookupComboBox(this);
    cbUsuario->setObjectName(QStringLiteral("cbUsuario"));
    cbUsuario->setMinimumWidth(220);
    cbUsuario->abrirAoEntrar = true;
    grid->addWidget(cbUsuario, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Senha"), this), 1, 0);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setEchoMode(QLineEdit::Password);
    Edit2->setMaxLength(kTamanhoSenha);
    grid->addWidget(Edit2, 1, 1);
    root->addLayout(grid);

    auto* botoes = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("Liberar"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("Fechar"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    botoes->addStretch();
    botoes->addWidget(BitBtn1);
    botoes->addWidget(BitBtn2);
    root->addLayout(botoes);

    pdv::ui::maiusculasAoDigitar(Edit2);
    // Enter in the password releases at once, as at the login.
    setEnterConfirma(Edit2, BitBtn1);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });

    // Must come after cbUsuario is created, because it fills that list.
    FormCreate();
    adjustSize();
    pdv::ui::centerOnScreen(*this);
}

void TFrmSupervisor::FormCreate()
{
    // Pairs of key and shown text: CODIGO is the key BitBtn1Click later checks, LOGIN is what the
    // user sees.
    std::vector<std::pair<QVariant, QString>> lista;
    pdv::db::Query q(dados_.Conexao, QStringLiteral(
        "select CODIGO, LOGIN from VW_USUARIOS where SUPERVISOR = 'S' and ATIVO = 'S' order by LOGIN"));
    for (q.open(); !q.eof(); q.next()) lista.emplace_back(q.asInt(QStringLiteral("CODIGO")), q.text(QStringLiteral("LOGIN")));
    cbUsuario->setLista(lista);
    // No name is preselected, so a supervisor has to be picked on purpose.
    cbUsuario->setCurrentIndex(-1);
}

void TFrmSupervisor::BitBtn1Click()
{
    const QVariant chave = cbUsuario->keyValue();
    // An invalid key means no name is chosen; without this stop toInt would turn it into user 0.
    if (!chave.isValid()) {
        pdv::ui::showMessage(QStringLiteral("Selecione Usuário"), pdv::ui::MsgKind::Warning, this);
        return;
    }
    // Only the chosen supervisor's own password releases, and only while he
    // is still an active supervisor.
    ResultadoSenha r = ResultadoSenha::Invalida;
    // Catching here keeps a failed check from throwing out of the slot into Qt's event loop; the
    // error is shown and the dialog stays open.
    try {
        r = conferirSenhaUsuario(dados_, chave.toInt(), Edit2->text().toUpper(), {.ativo = true, .supervisor = true});
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
        return;
    }
    if (r == ResultadoSenha::Confere) {
        accept();
        return;
    }
    // SemSenha and Aguarde have texts of their own; other results, Invalida included, read as a
    // wrong password.
    pdv::ui::showMessage(r == ResultadoSenha::SemSenha  ? QString::fromUtf8(kMsgSemSenha)
                         : r == ResultadoSenha::Aguarde ? QString::fromUtf8(kMsgAguarde)
                                                        : QStringLiteral("Senha inválida!"),
                         pdv::ui::MsgKind::Warning, this);
}

void TFrmSupervisor::BitBtn2Click() { reject(); }

bool TFrmSupervisor::Autorizar(TDados& dados, QWidget* owner)
{
    // The dialog lives on the stack, so its widgets and the typed text go away with it on return.
    TFrmSupervisor dlg(dados, owner);
    return pdv::ui::execModal(dlg) == QDialog::Accepted;
}

}  // namespace pdv::core
