// The product register's outside services: the NCM prediction chain and the
// portal's NCM table check, and the GTIN catalogue look-up with its picture.
// The catalogue request and the picture downloads run on worker threads that
// touch no form; their results come back to the user-interface thread, and
// one that arrives after the register closed is dropped.
#include "backoffice/uCadProduto.h"

#include "backoffice/uConsultaGTIN.h"
#include "backoffice/uConsultaNCM.h"
#include "backoffice/uServicosProduto.h"
#include "core/Udados.h"
#include "core/uLoading.h"
#include "core/uStatus.h"
#include "platform/host/Host.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/ui/Modal.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <thread>

namespace pdv::backoffice {

namespace {

// Runs `trabalho` on a thread of its own and hands `fim` its result on the
// user-interface thread, unless the register is gone by then.
template <class R>
void EmSegundoPlano(TFrmCadProduto* tela, std::function<R()> trabalho, std::function<void(TFrmCadProduto&, R)> fim)
{
    // The weak pointer is made here, before the thread starts, so the worker carries it without
    // ever touching the form behind it.
    QPointer<TFrmCadProduto> alvo(tela);
    std::thread([alvo, trabalho = std::move(trabalho), fim = std::move(fim)]() mutable {
        R r = trabalho();
        // The result is queued on the application object and not on the form, because the form may
        // already be destroyed when the worker finishes.
        QMetaObject::invokeMethod(
            qApp, [alvo, fim = std::move(fim), r = std::move(r)]() mutable {
                // The pointer is tested on the user-interface thread, where the form is also
                // destroyed, so it cannot vanish between this test and the call.
                if (alvo) fim(*alvo, std::move(r));
            },
            Qt::QueuedConnection);
    }).detach();
}

// The eight zeros are what a new product receives as its NCM, so they count as unknown just like a
// blank.
bool NcmDesconhecido(const QString& n)
{
    const QString t = n.trimmed();
    return t.isEmpty() || t == QStringLiteral("00000000");
}

}  // namespace

void TFrmCadProduto::criarTelaServicos()
{
    memolog = new QPlainTextEdit(this);
    memolog->setObjectName(QStringLiteral("memolog"));
    memolog->setReadOnly(true);
    memolog->hide();
    // A folder set before the screen is built is kept; only an empty one gets the default beside
    // the executable.
    if (pastaImagens.isEmpty()) pastaImagens = pdv::host::executableDir() + QStringLiteral("/imgProdutos");
}

void TFrmCadProduto::mostrarFoto()
{
    if (!imgFoto) return;
    const QByteArray foto = qryProdutos.value(QStringLiteral("FOTO")).toByteArray();
    if (foto.isEmpty()) return mostrarIndisponivel();
    QImage img;
    // Bytes that do not decode leave a null image, which mostrarImagem shows as an empty label
    // instead of the placeholder used for a row without a picture.
    img.loadFromData(foto);
    mostrarImagem(img);
}

void TFrmCadProduto::mostrarIndisponivel()
{
    // The folder's own placeholder, when the installation has one.
    mostrarImagem(QImage(pastaImagens + QStringLiteral("/indisponivel.png")));
}

void TFrmCadProduto::mostrarImagem(const QImage& img)
{
    if (img.isNull()) imgFoto->clear();
    else imgFoto->setPixmap(QPixmap::fromImage(img.scaled(imgFoto->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// ---- NCM --------------------------------------------------------------------

void TFrmCadProduto::btnNCMClick() { verifica_ncm(); }

void TFrmCadProduto::verifica_ncm()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    pdv::core::TfrmStatus status(this);
    status.ShowStatus(QStringLiteral("Aguarde ! Buscando NCM Valido..."));
    status.raise();
    // The chain runs on this same thread, so the status window and the wait cursor stay up until
    // it returns.
    CadeiaNCM();
    status.CloseStatus();
    QApplication::restoreOverrideCursor();
}

void TFrmCadProduto::CadeiaNCM()
{
    if (!qryProdutos.isOpen()) return;
    const auto desconhecido = [this] { return NcmDesconhecido(qryProdutos.text(QStringLiteral("NCM"))); };
    // One log per chain, so every failed attempt of it stays visible.
    memolog->clear();
    // The description is tried first, then the two barcodes. Each step reads the row again, so the
    // first prediction stored stops the rest, and an NCM already known is never replaced by the
    // chain.
    if (desconhecido()) ObterNCMProduto(edtDescricao->text());
    if (desconhecido()) ObterNCMProduto(edtCodBarra->text());
    if (desconhecido()) ObterNCMProduto(edtCodBarraAtacado->text());
}

void TFrmCadProduto::ObterNCMProduto(const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty()) return;
    try {
        const QString ncm = TConsultaNCM().Prever(t);
        // The prediction is asked for before the row enters edit, so a failed request leaves the
        // row's state as it was.
        if (!editando()) qryProdutos.edit();
        qryProdutos.setValue(QStringLiteral("NCM"), ncm);
        memolog->appendPlainText(QStringLiteral("NCM obtido com sucesso: ") + ncm);
        // Repaints from the row, so the NCM field and its list show the predicted code at once.
        paraTela();
    } catch (const std::exception& e) {
        memolog->appendPlainText(QStringLiteral("Erro ao obter NCM: %1").arg(QString::fromUtf8(e.what())));
    }
}

bool TFrmCadProduto::ConfereNCM(const QString& ncm) { return TConsultaNCM().Conferir(ncm); }

// ---- GTIN catalogue ---------------------------------------------------------

void TFrmCadProduto::btnGTINClick()
{
    const QString gtin = edtCodBarra->text().trimmed();
    const auto aviso = [this](const QString& t) {
        pdv::ui::modal().message(pdv::ui::MsgKind::Warning, windowTitle(), t, pdv::ui::Buttons::Ok, this);
    };
    bool digitos = !gtin.isEmpty();
    // Compared by character code, so digits of other scripts, which QChar::isDigit would accept,
    // are refused. The empty text was already ruled out by the starting value of digitos.
    for (QChar c : gtin)
        if (c.unicode() < '0' || c.unicode() > '9') digitos = false;
    if (!digitos) {
        aviso(FromUtf8("Digite um código de barras válido (somente números)."));
        return;
    }
    // A closed company row or a missing column gives an empty token, which ends in the same
    // warning as a blank one.
    const QString token = dados_.qryEmpresa.isOpen() && dados_.qryEmpresa.hasField(QStringLiteral("TOKEN_COSMOS"))
                              ? dados_.qryEmpresa.text(QStringLiteral("TOKEN_COSMOS")).trimmed()
                              : QString();
    if (token.isEmpty()) {
        aviso(FromUtf8("Token da Cosmos não configurado."));
        return;
    }
    pdv::core::ExibirLoading(FromUtf8("Conectando à Cosmos API..."));
    pdv::core::AtualizarLoading(QStringLiteral("Consultando Produto: ") + gtin + QStringLiteral("..."));
    btnGTIN->setEnabled(false);
    // Counts the job in flight; FimConsultaGTIN takes it back, so each start needs exactly one
    // matching end.
    ++trabalhos_;
    // The settings are copied here, so the worker reads neither the form nor the shared
    // configuration.
    const QString host = servicosProduto().hostCosmosApi;
    EmSegundoPlano<ResultadoGTIN>(
        this, [host, gtin, token] { return ConsultarCosmos(host, gtin, token); },
        [gtin](TFrmCadProduto& f, ResultadoGTIN r) { f.FimConsultaGTIN(r.sucesso, r.resposta, r.erro, gtin); });
}

void TFrmCadProduto::FimConsultaGTIN(bool sucesso, const std::string& resposta, const QString& erro, const QString& gtin)
{
    // The counter, the button and the loading window are restored before the outcome is looked at,
    // so a failed request leaves the register usable too.
    --trabalhos_;
    btnGTIN->setEnabled(true);
    pdv::core::FecharLoading();
    if (!sucesso) {
        pdv::ui::modal().message(pdv::ui::MsgKind::Warning, windowTitle(), erro, pdv::ui::Buttons::Ok, this);
        return;
    }
    AplicaDadosGTIN(resposta, gtin);
}

void TFrmCadProduto::AplicaDadosGTIN(const std::string& resposta, const QString& gtin)
{
    const std::optional<DadosGTIN> d = LerRespostaGTIN(resposta);
    // The register's row may have been closed while the request ran, and an answer that cannot be
    // read changes nothing.
    if (!d || !qryProdutos.isOpen()) return;
    if (!editando()) qryProdutos.edit();
    // Only values present in the answer are written; an absent one leaves what the operator had.
    // These are direct writes to the row, so the rules run on leaving a field, such as the margin
    // from the price, are not applied here.
    if (d->descricao) qryProdutos.setValue(QStringLiteral("DESCRICAO"), *d->descricao);
    if (d->ncm) qryProdutos.setValue(QStringLiteral("NCM"), *d->ncm);
    if (d->cest) qryProdutos.setValue(QStringLiteral("CEST"), *d->cest);
    if (d->peso) qryProdutos.setValue(QStringLiteral("PESO"), *d->peso);
    if (d->preco) qryProdutos.setValue(QStringLiteral("PR_VENDA"), *d->preco);
    paraTela();
    // Runs last, because the picture is optional and arrives later through a worker of its own.
    if (!d->imagem.trimmed().isEmpty()) ObterImagemProduto(d->imagem, gtin);
}

bool TFrmCadProduto::ObterImagemProduto(const QString& endereco, const QString& gtin)
{
    // The file name is derived from the barcode and the folder, so a second look-up of the same
    // code finds the earlier picture. A cached file that does not decode is ignored and downloaded
    // again. True means shown at once, false that a download was started.
    const QString arquivo = ArquivoImagemProduto(gtin, pastaImagens);
    if (QFile::exists(arquivo)) {
        QImage img(arquivo);  // by content
        if (!img.isNull()) {
            mostrarImagem(img);
            return true;
        }
    }
    const ServicosProduto& s = servicosProduto();
    const QString site = s.hostCosmosSite, proxy = s.hostProxyImagem;
    ++trabalhos_;
    EmSegundoPlano<ImagemProduto>(
        this, [endereco, gtin, site, proxy] { return BaixarImagemProduto(endereco, gtin, site, proxy); },
        [arquivo](TFrmCadProduto& f, ImagemProduto r) {
            --f.trabalhos_;
            if (!r.ok()) return;
            f.mostrarImagem(r.imagem);
            // Stored as the register keeps every picture (PNG); the cache
            // file is a JPEG, as its name says.
            if (f.editando()) {
                // The row is checked when the download ends, not when it began: a register no
                // longer in edit shows the picture without changing FOTO.
                QByteArray png;
                QBuffer b(&png);
                b.open(QIODevice::WriteOnly);
                r.imagem.save(&b, "PNG");
                f.qryProdutos.setValue(QStringLiteral("FOTO"), png);
            }
            // Written even when the row was not in edit, so the next look-up of this barcode is
            // served from the folder.
            r.imagem.save(arquivo, "JPG", 95);
        });
    return false;
}

}  // namespace pdv::backoffice
