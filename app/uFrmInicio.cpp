/*
 * Shows a title and three centred lines: the company's name, the terminal and the state of the
 * connection. With an open connection the constructor first runs the terminal check and the login,
 * and only then reads the company and terminal from TDados. The texts are taken once, so later
 * changes in TDados do not reach the labels.
 */
#include "uFrmInicio.h"

#include "core/Udados.h"
#include "core/uAcesso.h"

#include <QLabel>
#include <QVBoxLayout>

TFrmInicio::TFrmInicio(pdv::core::TDados* dados, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmPDV"));
    // The sale screen opens this terminal's row and shows the login when it
    // is created.
    if (dados && dados->conectado()) {
        dados->ChecaPDV();
        pdv::core::TfrmAcesso::ChamaLogin(*dados);
    }
    auto* layout = new QVBoxLayout(this);
    auto* titulo = new QLabel(QStringLiteral("PDV"), this);
    titulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont f = titulo->font();
    f.setPointSize(28);
    f.setBold(true);
    titulo->setFont(f);
    titulo->setAlignment(Qt::AlignCenter);
    layout->addWidget(titulo);

    QString empresa = QStringLiteral("(sem empresa)");
    QString conexao = QStringLiteral("Sem conexão com o banco de dados");
    if (dados && dados->conectado()) {
        conexao = QStringLiteral("Conectado: ") + dados->Conexao.params().connectionString();
        if (dados->qryEmpresa.isOpen() && !dados->qryEmpresa.isEmpty()) {
            // When no open row has the company in use, the first row's name is shown; an empty
            // FANTASIA gives way to RAZAO.
            if (!dados->qryEmpresa.locate(QStringLiteral("CODIGO"), dados->idEmpresa)) dados->qryEmpresa.first();
            empresa = dados->qryEmpresa.text(QStringLiteral("FANTASIA"));
            if (empresa.isEmpty()) empresa = dados->qryEmpresa.text(QStringLiteral("RAZAO"));
        }
    }
    for (const QString& t : {empresa, QStringLiteral("Terminal: ") + (dados ? dados->nometerminal : QString()), conexao}) {
        auto* l = new QLabel(t, this);
        l->setAlignment(Qt::AlignCenter);
        layout->addWidget(l);
    }
    resize(800, 500);
}
