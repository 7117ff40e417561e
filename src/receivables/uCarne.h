#pragma once
// The carnê of a sale's instalments: one payment stub per instalment, with
// the company, the customer, the seller, the document, the due date and the
// value. Drawn for a page printer (three stubs to an A4 page, as PDF or on
// screen) or written as tag text for the receipt roll.
#include "platform/money/currency.h"

#include <QDate>
#include <QImage>
#include <QString>

#include <string>
#include <vector>

class QPainter;
class QRectF;

namespace pdv::core {
class TDados;
}

namespace pdv::receivables {

struct TCarneParcela {
    int CODIGO = 0;
    int FKCLIENTE = 0;
    QString DOC, HISTORICO, RAZAO, VENDEDOR;
    QDate DATA, DTVENCIMENTO;
    pdv::Currency VALOR;
};

struct TCarneEmpresa {
    QString FANTASIA, RAZAO, CNPJ, ENDERECO, NUMERO, BAIRRO, CIDADE, UF, FONE, OBS_CARNE;
};

struct TCarne {
    TCarneEmpresa Empresa;
    std::vector<TCarneParcela> Parcelas;
};

// The instalments of one payment line of a sale (CRECEBER by sale and
// option), in key order, with the debtor's and the seller's names.
TCarne LerCarne(pdv::core::TDados& dados, int idVenda, const QString& opcao);

// Roll layout in the POS printer's tag language; `colunas` is the line width.
std::string CarneBobina(const TCarne& carne, int colunas);

inline constexpr int kCanhotosPorPagina = 3;
int CarnePaginas(const TCarne& carne);
// Draws page `pagina` (0-based) into `area` (device units of the painter).
void DesenhaCarne(QPainter& p, const QRectF& area, const TCarne& carne, int pagina);
// Writes every page to an A4 PDF; raises std::runtime_error on failure.
void CarnePdf(const TCarne& carne, const QString& arquivo);
// One page as an image (A4 at `dpi`), as the preview shows it.
QImage CarneImagem(const TCarne& carne, int pagina, int dpi = 96);

}  // namespace pdv::receivables
