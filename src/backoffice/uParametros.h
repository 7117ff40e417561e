#pragma once
// TFrmParametros: the filter dialog of the four history reports (sales per
// customer, per seller, purchase history, sales history). vtipo chooses the
// report; "F4 | Imprimir" runs the statements and shows the template in the
// preview; "PDF" writes the same document to a file. The statements and the
// data handed to the templates are plain functions.
#include "platform/report/Relatorio.h"
#include "platform/ui/Form.h"

#include <QDate>
#include <QString>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QPushButton;

namespace pdv::core {
class TDados;
}

namespace pdv::backoffice {

struct FiltroHistorico {
    QString vtipo;                  // "1" to "4"
    bool detalhado = false;         // "DETALHADO"
    int cliente = 0, vendedor = 0, fornecedor = 0;  // 0: all
    bool periodo = false;           // "Informar Periodo"
    QDate inicio, fim;
    QString ordem;                  // "DATA", "VALOR"; purchases "EMISSÃO", "ENTRADA", "VALOR"
    QString parametro;              // the report variable PARAMETRO
};

// The template a filter prints ("RelHist_Vendas.fr3", ...); empty for an
// unknown kind.
QString ModeloHistorico(const FiltroHistorico& f);
// The rows and variables the template reads: frxDBRel with, per sale,
// frxDBItensV/frxDBFPG (PDV rows) or frxDBItensNFe/frxDBFPG_NFE (NF-e rows)
// keyed by the row's position ("frxDBItensV.3"...); frxDBCompra or
// frxDBCompraD with frxDBItensCO; frxDBEmpresa; PARAMETRO and TTOTAL.
pdv::report::Dados DadosHistorico(pdv::core::TDados& dados, const FiltroHistorico& f);
// The finished document of a filter.
pdv::report::Documento RelatorioHistorico(pdv::core::TDados& dados, const FiltroHistorico& f);
// Registers the four templates (once).
void RegistrarModelosHistorico();

class TFrmParametros : public pdv::ui::Form {
public:
    explicit TFrmParametros(pdv::core::TDados& dados, QWidget* parent = nullptr);

    QString vtipo;

    // Caption, panels and order choices of vtipo; lists reloaded, filters
    // back to all, period from the first of the month to today.
    void FormShow();
    FiltroHistorico filtro() const;
    void btnImprimirClick();  // F4
    void btnPdfClick();

    QGroupBox *pnTipo, *pnCliente, *pnVendedor, *pnFornecedor, *pnPeriodo, *pnOrdem, *pnSituacao;
    QComboBox *cbTipo, *cbCliente, *cbVendedor, *cbFornecedor, *cbOrdem, *cbSituacao;
    QCheckBox* chkPeriodo;
    QDateEdit *edtInicio, *edtFim;
    QPushButton *btnImprimir, *btnPdf, *btnSair;

protected:
    void FormActivate() override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    pdv::core::TDados& dados_;
};

}  // namespace pdv::backoffice
