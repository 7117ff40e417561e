// Every form on the till's screens. The offscreen platform plays the two
// monitors a shop has (telas.json): 1366x768 beside 1024x768. A form is shown
// there as the program shows it (the sale screen maximised and frameless, the
// others as dialogs under a window manager's title bar) and must lie on the
// screen with its named controls whole and in view, the titles of its boxes
// and the headers and cells of its grids uncut.
#include "../closing/ClosingFixture.h"
#include "../sale/SaleFixture.h"

#include "backoffice/uCadPessoa.h"
#include "backoffice/uCadProduto.h"
#include "backoffice/uCadastroSimples.h"
#include "backoffice/uParametros.h"
#include "backoffice/uProdutoCardex.h"
#include "backoffice/uTabelaIcms.h"
#include "backoffice/umovmanual.h"
#include "closing/uCRParcela.h"
#include "closing/uContaDeposito.h"
#include "closing/uEstoque_FI_Insuficiente.h"
#include "closing/uFechaVenda.h"
#include "core/uAcesso.h"
#include "core/uConsCliente.h"
#include "core/uSupervisor.h"
#include "pedidos/uCadvenda.h"
#include "pedidos/uImportar.h"
#include "pix/telas/uGerarPixNormalQrCode.h"
#include "platform/ui/Style.h"
#include "receivables/uBaixaReceberLote.h"
#include "receivables/uCadReceber.h"
#include "receivables/uConsReceber.h"
#include "sale/Venda.h"
#include "sale/uAbreCaixa.h"
#include "sale/uCadPessoaRapido.h"
#include "sale/uDialogosPDV.h"
#include "sale/uPDV.h"
#include "sale/uResumoCaixa.h"
#include "sale/uSuprimento_Sangria.h"
#include "tef/frDialogosTEF.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QApplication>
#include <QDate>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTableView>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <functional>

namespace {

// Room a window manager takes above a dialog (openbox's title bar).
constexpr int kBarraTitulo = 32;

QScreen* monitor(int largura)
{
    for (QScreen* s : QGuiApplication::screens())
        if (s->geometry().width() == largura) return s;
    return nullptr;
}

// A control by its object name, or a button by its caption ("texto:...").
QWidget* controle(QWidget& janela, const QString& nome)
{
    if (nome.startsWith(u"texto:")) {
        const QString texto = nome.mid(6);
        for (auto* b : janela.findChildren<QAbstractButton*>())
            if (b->text() == texto) return b;
        return nullptr;
    }
    return janela.findChild<QWidget*>(nome);
}

QString retangulo(const QRect& r)
{
    return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

// Whole and in view: inside every parent up to the window (not clipped by
// a splitter, a scrolled viewport or a narrow box) and inside the screen.
QString foraDeVista(QWidget& janela, QWidget& w, const QRect& tela)
{
    if (!w.isVisible()) return QStringLiteral("hidden");
    for (QWidget* p = w.parentWidget(); p; p = p->parentWidget()) {
        const QRect r(w.mapTo(p, QPoint(0, 0)), w.size());
        if (!p->rect().contains(r)) return QStringLiteral("clipped by %1 (%2 in %3)").arg(p->objectName(), retangulo(r), retangulo(p->rect()));
        if (p == &janela) break;
    }
    const QRect global(w.mapToGlobal(QPoint(0, 0)), w.size());
    if (!tela.contains(global)) return QStringLiteral("off the screen (%1)").arg(retangulo(global));
    return {};
}

// Text that does not fit its place, in every box and grid on view.
QStringList textosCortados(QWidget& janela)
{
    QStringList erros;
    for (auto* g : janela.findChildren<QGroupBox*>()) {
        if (!g->isVisible() || g->title().isEmpty()) continue;
        // The title needs its letters and the style's inset on each side.
        const int precisa = g->fontMetrics().horizontalAdvance(g->title()) + 2 * 8;
        if (g->width() < precisa)
            erros << QStringLiteral("box %1 \"%2\": %3 px for %4").arg(g->objectName(), g->title()).arg(g->width()).arg(precisa);
    }
    for (auto* v : janela.findChildren<QTableView*>()) {
        if (!v->isVisible() || !v->model()) continue;
        QHeaderView* h = v->horizontalHeader();
        const auto* m = v->model();
        for (int c = 0; c < m->columnCount(); ++c) {
            if (v->isColumnHidden(c) || h->sectionSize(c) == 0) continue;
            const int largura = h->sectionSize(c);
            const QString titulo = m->headerData(c, Qt::Horizontal).toString();
            const int precisaTitulo = h->fontMetrics().horizontalAdvance(titulo) + 8;
            if (!titulo.isEmpty() && largura < precisaTitulo)
                erros << QStringLiteral("grid %1 column \"%2\": %3 px for its title (%4)").arg(v->objectName(), titulo).arg(largura).arg(precisaTitulo);
            // A description column that takes the rest of the row may cut a
            // long text; the others show theirs whole.
            if (h->sectionResizeMode(c) == QHeaderView::Stretch) continue;
            for (int r = 0; r < std::min(m->rowCount(), 20); ++r) {
                const QString texto = m->index(r, c).data().toString();
                const int precisa = v->fontMetrics().horizontalAdvance(texto) + 6;
                if (!texto.isEmpty() && largura < precisa) {
                    erros << QStringLiteral("grid %1 column \"%2\": \"%3\" needs %4 px, has %5").arg(v->objectName(), titulo, texto).arg(precisa).arg(largura);
                    break;
                }
            }
        }
    }
    return erros;
}

// What keeps a shown window from being used on the screen: empty when it fits.
QStringList naoCabe(QWidget& janela, QScreen& s, const QStringList& nomes)
{
    QApplication::processEvents();
    QStringList erros;
    QRect tela = s.availableGeometry();
    const bool moldura = !(janela.windowFlags() & Qt::FramelessWindowHint);
    if (moldura) tela.setTop(tela.top() + kBarraTitulo);
    const QSize minimo = janela.minimumSizeHint().expandedTo(janela.minimumSize());
    if (minimo.width() > tela.width() || minimo.height() > tela.height())
        erros << QStringLiteral("needs at least %1x%2").arg(minimo.width()).arg(minimo.height());
    const QRect g = janela.geometry();
    if (!tela.contains(g)) erros << QStringLiteral("window %1 beyond the screen %2").arg(retangulo(g), retangulo(tela));
    for (const QString& nome : nomes) {
        QWidget* w = controle(janela, nome);
        if (!w) {
            erros << QStringLiteral("%1: not found").arg(nome);
            continue;
        }
        const QString f = foraDeVista(janela, *w, tela);
        if (!f.isEmpty()) erros << QStringLiteral("%1: %2").arg(nome, f);
    }
    erros << textosCortados(janela);
    return erros;
}

// A dialog as the program opens it: on the screen, at its own size, centred.
void abre(QWidget& janela, QScreen& s)
{
    janela.setScreen(&s);
    janela.show();
    QApplication::processEvents();
    if (janela.windowFlags() & Qt::FramelessWindowHint) return;  // it places itself
    const QRect t = s.availableGeometry().adjusted(0, kBarraTitulo, 0, 0);
    janela.move(t.center().x() - janela.width() / 2, std::max(t.top(), t.center().y() - janela.height() / 2));
    QApplication::processEvents();
}

// The sale screen as the start-up shows it: frameless and maximised.
void abrePrincipal(QWidget& janela, QScreen& s)
{
    janela.setScreen(&s);
    janela.move(s.geometry().topLeft());
    janela.setWindowFlag(Qt::FramelessWindowHint);
    janela.setWindowState(Qt::WindowMaximized);
    janela.show();
    QApplication::processEvents();
}

const QStringList kTotaisVenda = {"lblTotalGeralP", "grpTotalGeralP", "lb_subtt", "lb_dec", "lb_adc", "EdtProdutoP", "DBGridP",
                                  "dxStatusBar1", "cxButton3", "texto:Cad. Produto", "texto:F7 - Finalizar"};

class TelasTest : public pdv::test::SaleFixture {
protected:
    void SetUp() override
    {
        SaleFixture::SetUp();
        produto(1, "AGUA MINERAL 500ML", "7891234567895", "2.50");
        produto(2, "CAFE TORRADO 500G", "7891234500038", "18.75");
        db.execute("update CONTAS set SITUACAO = 'A', ID_USUARIO = 1, LOTE = 1 where CODIGO = 2");
    }
    void modo(const char* pdv, const char* restaurante, const char* delivery)
    {
        db.execute("update VENDAS_TERMINAIS set PDV = :p, RESTAURANTE = :r, DELIVERY = :d",
                   {{"p", pdv}, {"r", restaurante}, {"d", delivery}});
    }
    // The sale screen on a screen, with an item sold when the till is open.
    std::unique_ptr<pdv::sale::TFrmPDV> venda(QScreen& s)
    {
        abreCaixaDireto();
        auto t = std::make_unique<pdv::sale::TFrmPDV>(*dados, *dm);
        abrePrincipal(*t, s);
        return t;
    }
};

TEST_F(TelasTest, TheScreensAreTheShopsMonitors)
{
    ASSERT_NE(monitor(1366), nullptr) << "run with QT_QPA_PLATFORM=offscreen:configfile=telas.json";
    EXPECT_EQ(monitor(1366)->geometry().size(), QSize(1366, 768));
    ASSERT_NE(monitor(1024), nullptr);
    EXPECT_EQ(monitor(1024)->geometry().size(), QSize(1024, 768));
}

// The counter, the tables and the delivery tab on both monitors, the total
// and the commands in view.
TEST_F(TelasTest, SaleScreenInEveryModeOnBothMonitors)
{
    struct Caso {
        const char *nome, *pdv, *restaurante, *delivery;
        int aba;
        QStringList controles;
    } casos[] = {
        {"counter", "S", "N", "N", 0, kTotaisVenda},
        {"counter beside tables", "S", "S", "N", 0, kTotaisVenda},
        {"tables", "N", "S", "N", 1,
         {"lblGeral", "edtProdutoR", "edtQtdR", "edtPrecoR", "lblTotalR", "edtOBSR", "DBGridR", "btnProximaPaginaMesas",
          "dxStatusBar1", "cxButton3", "texto:Cad. Produto"}},
        {"delivery", "N", "N", "S", 2,
         {"lblGeralD", "edtFone", "edtProdutoD", "EdtQtdD", "EdtPrecoD", "lblTotalD", "edtObsD", "DBGridD", "dxStatusBar1",
          "cxButton3", "texto:Cad. Produto"}},
    };
    for (const int largura : {1366, 1024}) {
        QScreen* s = monitor(largura);
        ASSERT_NE(s, nullptr);
        for (const Caso& c : casos) {
            SCOPED_TRACE(QStringLiteral("%1 at %2x768").arg(QString::fromLatin1(c.nome)).arg(largura).toStdString());
            modo(c.pdv, c.restaurante, c.delivery);
            auto t = venda(*s);
            t->PageControl2->setCurrentIndex(c.aba);
            QApplication::processEvents();
            EXPECT_EQ(t->geometry(), s->availableGeometry());
            const QStringList erros = naoCabe(*t, *s, c.controles);
            EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
        }
    }
}

// The side panel shows the sale's number and the customer's name whole on
// both monitors: a long name wraps, and the lines it takes are in view.
TEST_F(TelasTest, SidePanelShowsTheSaleNumberAndTheCustomerWhole)
{
    db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, CLI, ATIVO) values (2, 1, "
               "'MARIA APARECIDA DOS SANTOS OLIVEIRA FERREIRA', 'S', 'S')");
    db.execute("alter sequence GEN_VENDAS_MASTER_ID restart with 1234566");
    for (const int largura : {1366, 1024}) {
        SCOPED_TRACE(largura);
        QScreen* s = monitor(largura);
        ASSERT_NE(s, nullptr);
        auto t = venda(*s);
        t->EdtProdutoP->setText("7891234567895");
        t->EdtProdutoP->setFocus();
        QTest::keyClick(t->EdtProdutoP, Qt::Key_Return);
        t->venda().GravaCliente(2);
        t->AtualizaGradeItens();
        QApplication::processEvents();
        ASSERT_GE(t->venda().codigo(), 1234567);
        ASSERT_TRUE(t->lb_cliente->text().contains("FERREIRA")) << t->lb_cliente->text().toStdString();
        for (QLabel* l : {t->lb_CodVenda, t->lb_cliente}) {
            SCOPED_TRACE(l->objectName().toStdString());
            const QString f = foraDeVista(*t, *l, s->availableGeometry());
            EXPECT_TRUE(f.isEmpty()) << f.toStdString();
            const QRect area = l->contentsRect();
            // No word wider than the label, all the lines in its height.
            for (const QString& palavra : l->text().split(u' ', Qt::SkipEmptyParts))
                EXPECT_LE(l->fontMetrics().horizontalAdvance(palavra), area.width()) << palavra.toStdString();
            const QRect preciso = l->fontMetrics().boundingRect(area.adjusted(0, 0, 0, 10000), Qt::TextWordWrap, l->text());
            EXPECT_LE(preciso.height(), area.height()) << l->text().toStdString() << " in " << area.width() << "x"
                                                       << area.height();
        }
    }
}

TEST_F(TelasTest, SaleScreenWithTheSalesItemsStaysOnTheScreen)
{
    QScreen* s = monitor(1024);
    ASSERT_NE(s, nullptr);
    auto t = venda(*s);
    for (int i = 0; i < 30; ++i) {
        t->EdtProdutoP->setText(i % 2 ? "7891234567895" : "3*7891234500038");
        t->EdtProdutoP->setFocus();
        QTest::keyClick(t->EdtProdutoP, Qt::Key_Return);
    }
    ASSERT_EQ(t->DBGridP->rowCount(), 30);
    const QStringList erros = naoCabe(*t, *s, kTotaisVenda);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// The back office and the dialogs of the till at 1366x768, each with the
// controls that finish its work.
TEST_F(TelasTest, EveryOtherFormFitsTheCommonMonitor)
{
    QScreen* s = monitor(1366);
    ASSERT_NE(s, nullptr);
    pdv::sale::TVenda vendaAberta(*dados, config());
    struct Caso {
        const char* nome;
        std::function<std::unique_ptr<QWidget>()> cria;
        QStringList controles;
    };
    const std::vector<Caso> casos = {
        {"people register", [&] { return std::make_unique<pdv::backoffice::TfrmCadPessoa>(*dados); },
         {"btnSalvar", "btnSair", "edtRazao"}},
        {"product register", [&] { return std::make_unique<pdv::backoffice::TFrmCadProduto>(*dados); },
         {"btnGravar", "btnSair"}},
        {"groups", [&] { return std::make_unique<pdv::backoffice::TfrmGrupo>(*dados); }, {}},
        {"units", [&] { return std::make_unique<pdv::backoffice::TfrmUnidade>(*dados); }, {}},
        {"brands", [&] { return std::make_unique<pdv::backoffice::TfrmMarca>(*dados); }, {}},
        {"reports", [&] { return std::make_unique<pdv::backoffice::TFrmParametros>(*dados); }, {}},
        {"stock card", [&] { return std::make_unique<pdv::backoffice::TFrmCardex>(*dados); }, {}},
        {"tax table", [&] { return std::make_unique<pdv::backoffice::TFrmTabela>(); }, {}},
        {"manual stock move", [&] { return std::make_unique<pdv::backoffice::TFrmMovManual>(*dados, 1); }, {}},
        {"receivables", [&] { return std::make_unique<pdv::receivables::TfrmConsReceber>(*dados); },
         {"DBGrid1", "lblTotalReceber", "lblTotalRecebido"}},
        {"receivable", [&] { return std::make_unique<pdv::receivables::TfrmCadReceber>(*dados, 0); }, {}},
        {"sales order", [&] { return std::make_unique<pdv::pedidos::TfrmCadvenda>(*dados, *dm); }, {}},
        {"import", [&] { return std::make_unique<pdv::pedidos::TfrmImportar>(*dados, *dm, vendaAberta); }, {}},
        {"login", [&] { return std::make_unique<pdv::core::TfrmAcesso>(*dados); }, {}},
        {"supervisor", [&] { return std::make_unique<pdv::core::TFrmSupervisor>(*dados); }, {}},
        {"customers", [&] { return std::make_unique<pdv::core::TfrmConsCliente>(*dados); }, {}},
        {"till opening", [&] { return std::make_unique<pdv::sale::TfrmAbreCaixa>(*dados, pdv::sale::ModoAbertura::Abre); }, {}},
        {"till summary", [&] { return std::make_unique<pdv::sale::TfrmResumoCaixa>(*dados); }, {}},
        {"cash in and out", [&] { return std::make_unique<pdv::sale::TFrmSuprimento_Sangria>(*dados); }, {}},
        {"quick customer", [&] { return std::make_unique<pdv::sale::TfrmCadPessoaRapido>(*dados, nullptr); }, {}},
        {"sellers", [&] { return std::make_unique<pdv::sale::TFrmConsVendedor>(*dados); }, {}},
        {"customers for the invoice", [&] { return std::make_unique<pdv::sale::TfrmConsCliForNFe>(*dados); }, {}},
        // Listed as the operator finds a customer: the names are read whole.
        {"customers for the invoice, one found", [&] {
             db.execute("insert into PESSOA (CODIGO, EMPRESA, RAZAO, FANTASIA, CNPJ, CLI, ATIVO) values "
                        "(90, 1, 'MARIA APARECIDA DOS SANTOS', 'MERCADINHO DA MARIA', '529.982.247-25', 'S', 'S')");
             auto f = std::make_unique<pdv::sale::TfrmConsCliForNFe>(*dados);
             f->RadioGroup1->button(1)->click();
             f->edtLoc->setText("MARIA");
             return f;
         }, {"DBGrid1", "bbAlterar", "bbSair"}},
        {"price look-up", [&] { return std::make_unique<pdv::sale::TFrmBuscaPreco>(*dados, QStringLiteral("2")); }, {}},
        {"reprint", [&] { return std::make_unique<pdv::sale::TfrmReimprimir>(*dados, [](int) {}); }, {}},
        {"operator login", [&] { return std::make_unique<pdv::sale::TfrmLoginOperador>(*dados); }, {}},
        {"fiscal stock", [&] { return std::make_unique<pdv::closing::TfrmEstoque_FI_Insuficiente>(*dados); }, {}},
        {"instalments", [&] {
             pdv::closing::PedidoParcelas p;
             p.eOpcao = QStringLiteral("F");
             p.vValor = *pdv::Currency::parse("100");
             modal->expectConfirm(false, "Deseja Gerar Parcelas?");
             return std::make_unique<pdv::closing::TfrmCRParcela>(*dados, p);
         }, {}},
        {"deposit", [&] { return std::make_unique<pdv::closing::TFrmContaDeposito>(*dados, pdv::closing::PedidoDeposito{}); }, {}},
        {"static PIX", [&] { return std::make_unique<pdv::pix::TfrmGerarPixNormalQrCode>(); }, {}},
        {"TEF message", [&] { return std::make_unique<pdv::tef::TFormExibeMensagem>(); }, {}},
        {"TEF field", [&] { return std::make_unique<pdv::tef::TFormObtemCampo>(); }, {}},
        {"TEF menu", [&] { return std::make_unique<pdv::tef::TFormMenuTEF>(); }, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        auto janela = c.cria();
        abre(*janela, *s);
        // A frameless form (the login) covers the primary screen itself.
        QScreen& onde = (janela->windowFlags() & Qt::FramelessWindowHint) && janela->screen() ? *janela->screen() : *s;
        const QStringList erros = naoCabe(*janela, onde, c.controles);
        EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
        janela->hide();  // closed before it is destroyed, as the program does
    }
}

// The product register on a product, in the program's own style, on both
// monitors: its commands, its picture with its buttons and its first fields.
TEST_F(TelasTest, ProductRegisterOnBothMonitors)
{
    const QString folha = qApp->styleSheet();
    ASSERT_TRUE(pdv::ui::applyVisualStyle(QStringLiteral("Slate Classico")));
    for (const int largura : {1366, 1024}) {
        SCOPED_TRACE(largura);
        QScreen* s = monitor(largura);
        ASSERT_NE(s, nullptr);
        pdv::backoffice::TFrmCadProduto f(*dados);
        f.qryProdutos.close();
        f.qryProdutos.setParam("id", 1);
        f.qryProdutos.open();
        f.qryProdutos.edit();
        f.FormShow();
        // Shown first on its own monitor: the window grows to its page up
        // to the screen it opens on.
        f.move(s->availableGeometry().topLeft());
        abre(f, *s);
        const QStringList erros = naoCabe(f, *s, {"btnGravar", "btnSair", "btnEtiquetas", "btnMovimentacao", "btnMovManual",
                                                  "imgFoto", "btnImagem", "btnLimparImagem", "btnGoogleImagens",
                                                  "btnUsarFotoRef", "edtDescricao", "cbTipo"});
        EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
        f.hide();  // closed before it is destroyed, as the program does
    }
    qApp->setStyleSheet(folha);
}

// The receivables grid with real titles: document, dates and amounts whole.
TEST_F(TelasTest, ReceivablesGridShowsItsDatesAndTitles)
{
    for (int i = 1; i <= 5; ++i)
        db.execute("insert into CRECEBER (CODIGO, FKEMPRESA, DATA, FKCLIENTE, DOC, VALOR, DTVENCIMENTO, DESCONTO, JUROS, "
                   "VRECEBIDO, VL_RESTANTE, SITUACAO, TIPO, FLAG) values (:c, 1, :d, 1, :doc, 12345.67, :venc, 0, 0, 0, "
                   "12345.67, 'A', 'T', 'N')",
                   {{"c", i}, {"d", QDate::currentDate()}, {"doc", QStringLiteral("000123/%1").arg(i)},
                    {"venc", QDate::currentDate().addDays(30 * i)}});
    QScreen* s = monitor(1366);
    ASSERT_NE(s, nullptr);
    pdv::receivables::TfrmConsReceber f(*dados);
    abre(f, *s);
    ASSERT_TRUE(f.AguardaLista());
    QApplication::processEvents();
    ASSERT_GT(f.DBGrid1->model()->rowCount(), 0);
    const QStringList erros = naoCabe(f, *s, {"DBGrid1"});
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
}

// The batch settlement of three instalments, on both monitors: every
// instalment's number, document, due date, rest and interest read whole,
// without scrolling the grid.
TEST_F(TelasTest, BatchSettlementShowsEveryInstalmentWhole)
{
    std::vector<pdv::receivables::LinhaLote> linhas;
    for (int i = 1; i <= 3; ++i) {
        pdv::receivables::LinhaLote l;
        l.CODIGO = 1000 + i;
        l.FKCLIENTE = 1;
        l.DATA = QDate(2026, 12, 17);
        l.DTVENCIMENTO = QDate(2027, i, 10);
        l.DOC = QStringLiteral("000123/%1").arg(i);
        l.VL_RESTANTE = *pdv::Currency::parse("12345.67");
        l.juros = *pdv::Currency::parse("1234.56");
        linhas.push_back(l);
    }
    for (int largura : {1366, 1024}) {
        SCOPED_TRACE(largura);
        QScreen* s = monitor(largura);
        ASSERT_NE(s, nullptr);
        pdv::receivables::TfrmBaixaReceberLote f(*dados, linhas, pdv::receivables::Origem{});
        abre(f, *s);
        const QStringList erros = naoCabe(f, *s, {"gridParcelas", "cxGravar", "cxSair", "edtTotalRecebido"});
        EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
        QTableWidget* g = f.gridParcelas;
        int colunas = 0;
        for (int c = 0; c < g->columnCount(); ++c) colunas += g->columnWidth(c);
        EXPECT_LE(colunas, g->viewport()->width());
        EXPECT_LE(g->rowViewportPosition(2) + g->rowHeight(2), g->viewport()->height());
        f.hide();
    }
}

// The history reports' filters in the program's own style, for each of the
// four reports: the fixed height holds every shown list and date whole.
TEST_F(TelasTest, HistoryReportFiltersShowEveryListWhole)
{
    QScreen* s = monitor(1366);
    ASSERT_NE(s, nullptr);
    const QString folha = qApp->styleSheet();
    ASSERT_TRUE(pdv::ui::applyVisualStyle(QStringLiteral("Slate Classico")));
    for (const char* tipo : {"1", "2", "3", "4"}) {
        SCOPED_TRACE(tipo);
        pdv::backoffice::TFrmParametros f(*dados);
        f.vtipo = QString::fromLatin1(tipo);
        f.FormShow();
        abre(f, *s);
        const QStringList erros = naoCabe(f, *s, {"btnImprimir", "btnPdf", "btnSair"});
        EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
        QList<QWidget*> campos;
        for (auto* c : f.findChildren<QComboBox*>()) campos << c;
        for (auto* d : f.findChildren<QDateEdit*>()) campos << d;
        for (QWidget* c : campos) {
            if (!c->isVisible()) continue;
            EXPECT_GE(c->height(), c->minimumSizeHint().height()) << c->objectName().toStdString();
        }
        f.hide();
    }
    qApp->setStyleSheet(folha);
}

class FechamentoCabeTest : public pdv::test::ClosingFixture {};

// The closing form with every optional panel on, on both monitors.
TEST_F(FechamentoCabeTest, ClosingFormShowsItsTotalOnBothMonitors)
{
    empresa("HABILITA_DESCONTO_PDV = 'S', HABILITA_ACRESCIMO = 'S', MOSTRA_RATEIO = 'S'");
    for (const int largura : {1366, 1024}) {
        SCOPED_TRACE(largura);
        QScreen* s = monitor(largura);
        ASSERT_NE(s, nullptr);
        pdv::closing::TfrmFechaVenda f(*dados, venda({"50.00", "37.50"}));
        abre(f, *s);
        const QStringList erros = naoCabe(f, *s, {"TOTAL", "SUBTOTAL", "DESCONTO", "ACRESCIMO", "JVDBGrid1", "edtVlRestante",
                                                  "edtTroco", "btnConcluir", "btnCancelar", "cxMaskEditPorPessoa"});
        EXPECT_TRUE(erros.isEmpty()) << erros.join(u'\n').toStdString();
        f.hide();  // closed before it is destroyed, as the program does
    }
}

}  // namespace
