/*
 * Runs the label form that prints through a chosen model. The constructor registers the models and
 * adds the model and printer lists to the options panel; showing the form restores the last
 * choices from an ini file, and closing it writes them back. Products enter the form's own queue
 * as one row per label wanted. Printing packs that queue into a data set, loads the model by file
 * name, composes the document and sends it to the preview or the printer.
 */
#include "backoffice/uEtiquetasFast.h"

#include "core/Udados.h"
#include "platform/host/Host.h"
#include "platform/kit/KitIni.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/report/Relatorio.h"
#include "platform/ui/Modal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLayout>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QSpinBox>

namespace pdv::backoffice {

namespace {
// Section shared by FormShow and SalvarPosicao; both must use the same section and key names, or a
// saved choice is not found again.
constexpr const char* kSecao = "Etiquetas";
}

TfrmEtiquetasFast::TfrmEtiquetasFast(pdv::core::TDados& dados, QWidget* parent)
    : TfrmEtiquetasTela(dados, QStringLiteral("frmEtiquetasFast"),
                        {FromUtf8("Código de Barras"), FromUtf8("Código"), FromUtf8("Descrição")}, parent),
      arquivoPosicao(pdv::host::executableDir() + QStringLiteral("/Position.ini"))
{
    // Imprimir loads the model by file name, so the names have to be registered before printing.
    // Opening the form again costs nothing, as registration runs once.
    RegistrarModelosEtiqueta();
    cbModeloEtq = new QComboBox(painelOpcoes_);
    cbModeloEtq->setObjectName(QStringLiteral("cbModeloEtq"));
    cbModeloEtq->addItems(ModelosEtiqueta());
    cbImpressoras = new QComboBox(painelOpcoes_);
    cbImpressoras->setObjectName(QStringLiteral("cbImpressoras"));
    cbImpressoras->addItems(QPrinterInfo::availablePrinterNames());
    painelOpcoes_->layout()->addWidget(cbModeloEtq);
    painelOpcoes_->layout()->addWidget(cbImpressoras);
}

void TfrmEtiquetasFast::showEvent(QShowEvent* e)
{
    TfrmEtiquetasTela::showEvent(e);
    FormShow();
}

void TfrmEtiquetasFast::FormShow()
{
    TKitIniArquivo ini;
    ini.Carregar(arquivoPosicao.toStdString());
    // Reads a whole number and falls back to padrao when the stored text is not one, so a damaged
    // entry does not stop the form from opening.
    const auto inteiro = [&ini](const char* chave, int padrao) {
        bool ok = false;
        const int v = QString::fromStdString(ini.Ler(kSecao, chave)).toInt(&ok);
        return ok ? v : padrao;
    };
    const int modelo = inteiro("TfrmEtiquetasFast.cbModeloEtq", 0);
    if (modelo >= 0 && modelo < cbModeloEtq->count()) cbModeloEtq->setCurrentIndex(modelo);
    const int impressora = inteiro("TfrmEtiquetasFast.cbImpressoras", 0);
    // The printer list can differ from the one present when the index was saved. A stored 4 with
    // three printers is ignored, and the current selection stays.
    if (impressora >= 0 && impressora < cbImpressoras->count()) cbImpressoras->setCurrentIndex(impressora);
    setTipoBusca(inteiro("TfrmEtiquetasFast.rgTipoBusca", 0));
    const QString v = QString::fromStdString(ini.Ler(kSecao, "TfrmEtiquetasFast.chkVisualizar")).toLower();
    chkVisualizar->setChecked(v == QStringLiteral("1") || v == QStringLiteral("true"));
    edtQtdeEtq->setValue(inteiro("TfrmEtiquetasFast.edtQtdeEtq", 0));  // the control keeps it within 1..9999
}

void TfrmEtiquetasFast::SalvarPosicao() const
{
    try {
        TKitIniArquivo ini;
        // Loaded before writing so that entries of the file other than these five are carried over
        // when it is saved.
        ini.Carregar(arquivoPosicao.toStdString());
        ini.Escrever(kSecao, "TfrmEtiquetasFast.cbModeloEtq", std::to_string(cbModeloEtq->currentIndex()));
        // With no printer installed the current index is -1; 0 is stored instead.
        ini.Escrever(kSecao, "TfrmEtiquetasFast.cbImpressoras", std::to_string(std::max(0, cbImpressoras->currentIndex())));
        ini.Escrever(kSecao, "TfrmEtiquetasFast.rgTipoBusca", std::to_string(tipoBusca()));
        ini.Escrever(kSecao, "TfrmEtiquetasFast.chkVisualizar", chkVisualizar->isChecked() ? "1" : "0");
        ini.Escrever(kSecao, "TfrmEtiquetasFast.edtQtdeEtq", std::to_string(edtQtdeEtq->value()));
        ini.Salvar(arquivoPosicao.toStdString());
    } catch (const std::exception&) {
        // A read-only folder only loses the form's last choices.
    }
}

void TfrmEtiquetasFast::adicionarNaFila(const QVariantMap& produto, int quantidade)
{
    EtiquetaLayout e = DoProduto(produto);
    // Only the template's data set reaches the label.
    e.Tamanho.clear();
    e.Cor.clear();
    e.dt_ult_com = {};
    e.antatu.clear();
    // The field is read only once the query is open and known to have the column. The question is
    // limited to one model and is asked once per call, so all copies queued together share the
    // answer; cancelling leaves the collection empty.
    if (dados_.qryEmpresa.isOpen() && dados_.qryEmpresa.hasField(QStringLiteral("PEDIR_COLE_ETIQUETA")) &&
        dados_.qryEmpresa.text(QStringLiteral("PEDIR_COLE_ETIQUETA")) == QStringLiteral("S") &&
        cbModeloEtq->currentText() == QStringLiteral("etiqueta 60")) {
        e.COLECAO = pdv::ui::inputText(FromUtf8("Coleção"), FromUtf8("Digite a coleção para sair na Etiqueta."), {}, false,
                                       this)
                        .value_or(QString());
    }
    // Adds one identical row per label. quantidade must not be negative, since the cast would turn
    // -1 into a huge count.
    cdsProduto.insert(cdsProduto.end(), static_cast<size_t>(quantidade), e);
}

// linha must be a valid queue index; there is no range check here.
void TfrmEtiquetasFast::removerDaFila(int linha) { cdsProduto.erase(cdsProduto.begin() + linha); }

void TfrmEtiquetasFast::Imprimir()
{
    if (cdsProduto.empty()) {
        pdv::ui::showMessage(QStringLiteral("Nenhuma etiqueta na lista para imprimir."), pdv::ui::MsgKind::Warning, this);
        return;
    }
    protegido([this] {
        const QString modelo = cbModeloEtq->currentText();
        const pdv::report::Dados d = DadosEtiquetas(cdsProduto, fantasia());
        QString arquivo = ArquivoModelo(modelo);
        // Uses the preview variant only if it is registered, otherwise the normal file, so a model
        // without one can still be previewed.
        if (chkVisualizar->isChecked() && pdv::report::ExisteModelo(ArquivoModelo(modelo, true)))
            arquivo = ArquivoModelo(modelo, true);
        const pdv::report::Documento doc = pdv::report::CarregarModelo(arquivo, d).compor();
        pdv::report::Impressao imp;
        imp.impressora = cbImpressoras->currentText();
        imp.nomeTrabalho = QStringLiteral("Etiquetas");
        imp.configurar = configurarImpressora;
        if (chkVisualizar->isChecked()) pdv::report::Visualizar(doc, imp);
        else pdv::report::Imprimir(doc, imp);
    });
}

}  // namespace pdv::backoffice
