#pragma once
// TFrmCardex: a product's stock history ("Histórico de Movimentação"):
// purchases, manual entries and exits, sales at the till, NF-e and NFC-e
// items and losses, with totals, and the same history as an HTML page
// ("relatorio.html" beside the executable) opened in the default browser
// on the back office's computer; a till starts no browser, the history
// shows there in the program's own preview, which prints it. It only reads.

#include "platform/ui/GradeDataset.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/money/currency.h"
#include "platform/report/Relatorio.h"
#include "platform/ui/Form.h"
#include "backoffice/ServicosRetaguarda.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;

namespace pdv::core {
class TDados;
}

namespace pdv::backoffice {

// The closed sales that hold a product, with the product's item rows, total
// and whole units in them.
struct ResumoVendas {
    struct Venda {
        QVariant codigo, emissao, cliente;
    };
    QHash<int, Venda> fechadas;
    qint64 itens = 0, unidades = 0;
    Currency total;
};

class TFrmCardex : public pdv::ui::Form {
public:
    // servicos: the DANFE print of a purchase's NF-e; abrirArquivo, the
    // desktop's viewer of the HTML page (none at a till).
    explicit TFrmCardex(pdv::core::TDados& dados, QWidget* parent = nullptr, ServicosRetaguarda servicos = {});

    int iCodProd = 0;
    QLabel* lblProduto;  // "barcode - description", set by the opener

    // The seven histories, in the page's order: purchases, manual entries,
    // sales, NF-e, NFC-e, manual exits, losses. The sales hold their first
    // page (the grid reads on as it scrolls; the headings and the HTML page
    // cover them all).
    enum Secao { Compras, EntradaManual, Vendas, NFe, NFCe, SaidaManual, Perdas, kSecoes };
    std::array<pdv::ui::LinhasDataset, kSecoes> qry;

    QTabWidget* PageControl1;
    QLabel *lblTotalCompras, *lblVendas, *lblNFe, *lblNFCe, *lblTotalGeral, *lblPerdas;
    std::array<QLabel*, kSecoes> lblTitulo{};  // heading of each tab's grid
    QPushButton *btnImprimir, *btnSair, *btnDanfe;

    void AbrirQuerys(int iCod);
    // Builds the page, writes it to pastaRelatorio/relatorio.html and opens it.
    // Returns the page written.
    QString GerarRelatorioHTML();
    // The same sections, columns and totals as a page report.
    pdv::report::Documento RelatorioMovimentacao();
    // "Imprimir": the HTML page where the desktop's viewer opens it, else the
    // page report in the preview.
    void btnImprimirClick();
    // "Visualizar DANFE" of the selected purchase row.
    void btnDanfeClick();

    // Where relatorio.html is written (the executable's folder by default).
    QString pastaRelatorio;

    // Totals as computed by AbrirQuerys.
    struct Totais {
        Currency compras, vendas, nfe, nfce, perdas;
        qint64 qtdCompras = 0, qtdVendas = 0, qtdNFe = 0, transmitidasNFe = 0, qtdNFCe = 0, transmitidasNFCe = 0,
               estManual = 0, contManual = 0;
    } totais;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // The rows of section s, the sales all of them (read into `todas` when
    // the grid holds only their first page).
    const pdv::ui::LinhasDataset& linhasDaSecao(int s, pdv::ui::LinhasDataset& todas);

    pdv::core::TDados& dados_;
    ServicosRetaguarda servicos_;
    bool vendasCompletas_ = true;  // qry[Vendas] holds every sale row
    int codVendas_ = 0;            // the product they belong to
    std::shared_ptr<const ResumoVendas> resumoVendas_;
    std::array<pdv::ui::GradeDataset*, kSecoes> grades_{};
    std::array<QTableView*, kSecoes> grids_{};
};

// Brazilian plain number for the page: comma, no thousands, no trailing zeros.
using pdv::NumeroSimplesBr;

}  // namespace pdv::backoffice
