#include "Inicio.h"

#include "closing/PixFechamento.h"
#include "closing/Servicos.h"
#include "closing/uDMSat.h"
#include "closing/uDmNFe.h"
#include "closing/uFechaVenda.h"
#include "core/PastasTerminal.h"
#include "core/schema/Schema.h"
#include "core/Udados.h"
#include "core/uPrincipal.h"
#include "platform/db/FirebirdEngine.h"
#include "platform/host/EncerramentoPorSinal.h"
#include "platform/ui/Modal.h"
#include "backoffice/uDMEstoque.h"
#include "core/uAcesso.h"
#include "core/uAvisaCx.h"
#include "backoffice/uCadPessoa.h"
#include "backoffice/uParametros.h"
#include "backoffice/uProdutoCardex.h"
#include "core/uDMRotinas.h"
#include "core/uDadosWeb.h"
#include "core/uEsmaecerFundo.h"
#include "core/uMsgConfirmacao.h"
#include "peripherals/posprinter/KitPosPrinter.h"
#include "peripherals/posprinter/udmImpressao.Dados.h"
#include "receivables/udmForte.h"
#include "receivables/udtmCBR.h"
#include "pedidos/uCadvenda.h"
#include "pedidos/uImportar.h"
#include "sale/uPDV.h"
#include "tef/cloud/DespachoNuvem.h"
#include "tef/cloud/uDMSuperTEF.h"
#include "tef/front/DespachoCartao.h"
#include "tef/front/uTef.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QScreen>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <vector>

namespace {

// Keeps a module that is not a QObject alive as long as the application.
template <class T>
class Dono : public QObject {
public:
    template <class... A>
    explicit Dono(QObject* owner, A&... a) : QObject(owner), obj(std::make_unique<T>(a...)) {}
    std::unique_ptr<T> obj;
};

// Forms the creation table makes after the main form: hidden until used,
// destroyed before the application object.
std::vector<QPointer<QWidget>>& formsDaPartida()
{
    static std::vector<QPointer<QWidget>> forms;
    return forms;
}

QObject* formDaPartida(QWidget* w)
{
    formsDaPartida().emplace_back(w);
    return w;
}

// The TEF front end's owner of the last start: the front end (a window)
// goes before the application; the owner stays with it, since the closing
// and the sale screen of that start point at it.
QPointer<Dono<pdv::core::PortaTef>>& tefDaPartida()
{
    static QPointer<Dono<pdv::core::PortaTef>> tef;
    return tef;
}

// What the back-office registers call of the fiscal module and of the
// reports; without a fiscal module the IE query answers nothing.
pdv::backoffice::ServicosRetaguarda servicosDaRetaguarda(pdv::core::TDados& dados, pdv::closing::TdmNFe* nfe,
                                                         pdv::core::TDMRotinas* rotinas)
{
    pdv::backoffice::ServicosRetaguarda s;
    // At a till no general file dialog: pictures come from a folder of their own.
    s.pastaImagens = pdv::core::pastaDeImagensDoCaixa(dados.Conexao.params().role);
    s.rotinas = rotinas;
    s.consultaIE = [nfe](const QString& doc, const QString& uf) {
        return nfe ? nfe->ConsultaIE(doc, uf) : QString();
    };
    // The people register's F6: sales per customer.
    s.abrirCompras = [d = &dados](int) {
        pdv::backoffice::TFrmParametros f(*d);
        f.vtipo = QStringLiteral("1");
        pdv::ui::execModal(f);
    };
    s.imprimirNFe = [nfe](const QString& xml) {
        if (!nfe) throw std::runtime_error("Módulo fiscal não iniciado.");
        nfe->ImprimirNFe(xml, QStringLiteral("2"), QStringLiteral("NFe"), {}, {}, {});
    };
    pdv::app::abrirNoDesktop(s, dados.Conexao.params().role);
    return s;
}

}  // namespace

namespace pdv::app {

void abrirNoDesktop(pdv::backoffice::ServicosRetaguarda& s, const QString& papelDoLogin)
{
    s.abrirArquivo = {};
    s.abrirEndereco = {};
    if (papelDoLogin.compare(QLatin1String(pdv::core::schema::kPapelRetaguarda), Qt::CaseInsensitive) != 0) return;
    // The stock card's page and the image search, in the desktop's browser.
    s.abrirArquivo = [](const QString& arquivo) { QDesktopServices::openUrl(QUrl::fromLocalFile(arquivo)); };
    s.abrirEndereco = [](const QString& url) { QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode)); };
}

void encerrar()
{
    for (const QPointer<QWidget>& f : formsDaPartida()) delete f.data();
    formsDaPartida().clear();
    // The TEF front end is a window too: it goes before the application.
    if (auto* t = tefDaPartida().data()) t->obj->setFrmTef(nullptr);
}

QWidget* iniciar(QApplication& app, const QString& bancoIni)
{
    try {
        pdv::db::prepareEmbeddedEngine();
    } catch (const std::exception&) {
        // The connection reports the failure with its own message.
    }

    encerrar();  // forms of an earlier start in this process
    // Every piece plugged in by this start; the modules below add theirs
    // before the sale screen takes its copy.
    pdv::closing::ServicosPdv servicos;
    // The cloud POS of this start: its module is made below from the company
    // row, or at the first payment on it.
    auto nuvem = std::make_shared<pdv::tef::cloud::ModuloNuvem>();
    // The TEF front end of this start, made the first time it is started
    // (the sale screen of a terminal with TEF, or a card line); its receipts
    // go to this start's printer. Owned here, for the application's run.
    pdv::core::FabricaTef fabricaTef = [receber = servicos.receber](pdv::core::TDados& d)
        -> std::unique_ptr<pdv::core::TefFrontEnd> {
        auto tef = std::make_unique<pdv::tef::TFrmTef>(&d.Conexao, [receber](const std::string& texto) {
            if (!receber->impressora) throw std::runtime_error("Impressora não configurada: comprovante TEF não impresso");
            receber->impressora->ImprimeTexto(texto);
        });
        tef->PastaClienteTEF = pdv::tef::LerPastaClienteTEF();
        tef->PathDLL = pdv::tef::LerPathDLLTEF();
        return tef;
    };
    auto* tef = new Dono<pdv::core::PortaTef>(&app, fabricaTef);
    tefDaPartida() = tef;
    servicos.tef = tef->obj.get();
    // The creation table, in its binding order (later modules read what
    // earlier ones prepared). The forms a screen opens on demand (order
    // entry, stock history, labels, stock movement, grades, report
    // parameters, lookups) are made by that screen when it opens them, the
    // TEF front end by the factory above, and the sale screen holds its own
    // queries.
    pdv::core::TDados* dados = nullptr;
    pdv::core::TDMRotinas* rotinas = nullptr;
    const std::vector<pdv::core::ItemCriacao> tabela = {
        {QStringLiteral("TDados"),
         [&](QObject* owner) {
             auto* d = new Dono<pdv::core::TDados>(owner);
             dados = d->obj.get();
             dados->DataModuleCreate(bancoIni);
             // After the engine's first attach, which installs its own
             // SIGTERM/SIGINT handlers.
             pdv::host::EncerrarAoReceberSinal(app);
             return static_cast<QObject*>(d);
         }},
        // Web database connection settings, from the CONFIG row the main
        // data module has open; the connection itself is never opened.
        {QStringLiteral("TDadosWeb"),
         [&](QObject* owner) {
             auto* m = new Dono<pdv::core::TDadosWeb>(owner);
             if (dados && dados->conectado()) m->obj->DataModuleCreate(*dados);
             return static_cast<QObject*>(m);
         }},
        // Company lookup by CNPJ for the person register.
        {QStringLiteral("TDMRotinas"),
         [&](QObject* owner) {
             auto* m = new Dono<pdv::core::TDMRotinas>(owner);
             rotinas = m->obj.get();
             return static_cast<QObject*>(m);
         }},
        // Bank slips: the collection settings' module, then (after the sale
        // screen) the slip component with its page report.
        {QStringLiteral("TdtmCBR"),
         [&](QObject* owner) {
             if (!dados) return new QObject(owner);
             auto* m = new Dono<pdv::receivables::TdtmCBR>(owner, *dados);
             servicos.receber->cobranca = m->obj.get();
             return static_cast<QObject*>(m);
         }},
        // The receipt printer, configured from this terminal's row; every
        // printout of the run goes through this one instance.
        {QStringLiteral("TDMImpressao"),
         [&](QObject* owner) {
             auto* m = new Dono<pdv::peripherals::TDMImpressao>(owner);
             if (dados && dados->conectado()) pdv::peripherals::LigarAoBanco(*m->obj, *dados);
             servicos.receber->impressora = m->obj.get();
             return static_cast<QObject*>(m);
         }},
        // The NF-e data module configures the fiscal component from the
        // terminal's rows and issues the NFC-e when a sale is concluded.
        {QStringLiteral("TdmNFe"),
         [&](QObject* owner) {
             pdv::tef::InstalaCartaoTef(servicos.fechamento, *servicos.tef, nuvem);
             if (!dados || !dados->conectado()) return new QObject(owner);
             auto* m = new Dono<pdv::closing::TdmNFe>(owner, *dados);
             servicos.nfe = m->obj.get();
             servicos.nfe->impressora = servicos.receber->impressora;
             pdv::closing::RegistraEmissaoNFCe(servicos.fechamento, *servicos.nfe);
             return static_cast<QObject*>(m);
         }},
        // The cloud POS module, after the TEF front end: the service's
        // settings are read from the company row once for the run.
        {QStringLiteral("TDMSuperTEF"),
         [&](QObject* owner) {
             if (dados && dados->conectado()) {
                 auto dm = std::make_unique<pdv::tef::cloud::TDMSuperTEF>();
                 dm->DataModuleCreate(*dados);
                 nuvem->dm = std::move(dm);
             }
             return new QObject(owner);
         }},
        // The PIX windows of the closing (question, bank charge, static QR
        // code, payment provider), opened by the conclusion's PIX step.
        {QStringLiteral("TfrmGeradorVadevIde"),
         [&](QObject* owner) {
             pdv::closing::InstalaPix(servicos.fechamento, pdv::pix::lerAmbientePix(), servicos.nfe);
             return new QObject(owner);
         }},
        // The SAT module: SAT component, CF-e extract and MF-e integrator,
        // configured before every CF-e of the closing.
        {QStringLiteral("TDMSat"),
         [&](QObject* owner) {
             if (!dados || !dados->conectado()) return new QObject(owner);
             auto* m = new Dono<pdv::closing::TDMSat>(owner, *dados);
             servicos.sat = m->obj.get();
             servicos.sat->impressora = servicos.receber->impressora;
             if (servicos.nfe) servicos.nfe->sat = servicos.sat;
             return static_cast<QObject*>(m);
         }},
        {QStringLiteral("TDMEstoque"),
         [&](QObject* owner) {
             if (!dados || !dados->conectado()) return static_cast<QObject*>(new QObject(owner));
             pdv::core::TDados* d = dados;
             std::function<int()> empresa = [d] { return d->idEmpresa; };
             auto* e = new Dono<pdv::backoffice::TDMEstoque>(owner, dados->Conexao, empresa);
             servicos.estoque = e->obj.get();
             return static_cast<QObject*>(e);
         }},
        // The sale screen is the main form; it shows the login when created.
        {QStringLiteral("TFrmPDV"),
         [&](QObject*) -> QObject* {
             if (!dados || !dados->conectado() || !servicos.estoque) return new QWidget;
             dados->ChecaPDV();
             // A conclusion this terminal left half done (the program stopped
             // inside a card, PIX or fiscal step) loses its postings before
             // the sale is resumed.
             // A CF-e sent and a PIX charge shown before the stop are asked
             // of the device and of the bank or provider first: what was
             // emitted or paid is recorded before anything is undone.
             try {
                 const QStringList cfe = pdv::closing::ResolveCFePendentes(*dados, servicos.sat);
                 if (!cfe.isEmpty()) pdv::ui::showError(cfe.join(QStringLiteral("\n")));
             } catch (const std::exception& e) {
                 pdv::ui::showError(QStringLiteral("Erro ao consultar CF-e pendente: ") + QString::fromUtf8(e.what()));
             }
             if (const QString pix = pdv::closing::ResolveCobrancasPixPendentes(*dados, pdv::pix::lerAmbientePix());
                 !pix.isEmpty())
                 pdv::ui::showError(pix);
             try {
                 pdv::closing::TFechamento::EstornaTentativasPendentes(*dados);
             } catch (const std::exception& e) {
                 pdv::ui::showError(QStringLiteral("Erro ao desfazer fechamento interrompido: ") + QString::fromUtf8(e.what()));
             }
             if (!pdv::core::TfrmAcesso::ChamaLogin(*dados)) return new QWidget;
             // The printer and the collection module for the closing's
             // tickets, carnês and slips and for the screen's.
             servicos.fechamento.receber = *servicos.receber;
             // F7 opens the closing form with the services plugged in above.
             servicos.abreFechamento = [fechamento = servicos.fechamento](pdv::core::TDados& d, int venda,
                                                                          QWidget* parent) {
                 return pdv::closing::AbreFechamentoVenda(d, venda, parent, fechamento);
             };
             // What the sale screen calls, complete before the screen is made.
             auto& venda = servicos.venda;
             venda.receber = *servicos.receber;
             venda.tef = servicos.tef;
             venda.retaguarda = servicosDaRetaguarda(*dados, servicos.nfe, rotinas);
             // Reprint of a listed NFC-e and the drawer (Ctrl+A) go through
             // the start-up's printer, which may hold the terminal's port.
             venda.reimprimeNFCe = [d = dados, receber = servicos.receber](int codigo) {
                 pdv::closing::TdmNFe dm(*d);
                 dm.impressora = receber->impressora;
                 dm.ReimprimeNFCePorCodigo(codigo);
             };
             venda.abreGaveta = [d = dados, receber = servicos.receber] {
                 pdv::peripherals::AbreGaveta(*d, receber->impressora);
             };
             // F5's import menu, and the options menu's order entry and
             // history reports.
             venda.abreImportacao = [d = dados, estoque = servicos.estoque](pdv::sale::TFrmPDV& tela, int pagina) {
                 pdv::pedidos::TfrmImportar f(*d, *estoque, tela.venda(), &tela);
                 f.selecionaPagina(pagina);
                 pdv::ui::execModal(f);
                 tela.AtualizaGradeItens();
                 tela.MostraTotais();
             };
             venda.abreRetaguarda = [d = dados, estoque = servicos.estoque, fechamento = servicos.fechamento,
                                     retaguarda = venda.retaguarda](pdv::sale::TFrmPDV& tela, const QString& qual) {
                 if (qual == u"PVENDA") {
                     pdv::pedidos::TfrmCadvenda f(
                         *d, *estoque, &tela, retaguarda,
                         [fechamento](pdv::core::TDados& dd, int venda, const QString& nome, QWidget* parent) {
                             return pdv::pedidos::AbreFechamentoPedido(dd, venda, nome, parent, fechamento);
                         });
                     if (f.FormShow()) pdv::ui::execModal(f);
                     return;
                 }
                 pdv::backoffice::TFrmParametros f(*d, &tela);
                 f.vtipo = qual;
                 pdv::ui::execModal(f);
             };
             auto* pdv = new pdv::sale::TFrmPDV(*dados, *servicos.estoque, servicos.abreFechamento, nullptr, venda);
             pdv->setWindowFlag(Qt::FramelessWindowHint);
             // The screen's whole work area from the first map: a window
             // manager that misses the maximised state now and then (openbox
             // at a quick start) leaves no small borderless window, which the
             // operator could neither move nor maximise.
             if (const QScreen* tela = QGuiApplication::primaryScreen()) pdv->setGeometry(tela->availableGeometry());
             pdv->setWindowState(Qt::WindowMaximized);
             return pdv;
         }},
        {QStringLiteral("Tform_esmaecer_fundo"),
         [&](QObject*) {
             return formDaPartida(new pdv::core::Tform_esmaecer_fundo);
         }},
        // Never shown: each question creates its own dialog.
        {QStringLiteral("Tform_msg_confirmacao"),
         [&](QObject*) {
             return formDaPartida(new pdv::core::Tform_msg_confirmacao);
         }},
        {QStringLiteral("TdmForte"),
         [&](QObject* owner) {
             return static_cast<QObject*>(new Dono<pdv::receivables::TdmForte>(owner));
         }},
        // Never shown: each message creates its own box.
        {QStringLiteral("Tfrmavisa_cx"),
         [&](QObject*) {
             return formDaPartida(new pdv::core::Tfrmavisa_cx);
         }},
    };
    return pdv::core::TPrincipal::criar(app, QCoreApplication::applicationFilePath(), tabela);
}

}  // namespace pdv::app
