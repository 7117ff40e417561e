#pragma once
// Shelf and price labels: the rows the label forms print, the five fixed
// layouts of the page printer, the label models (one layout per model file
// name) and the EPL2 stream of the thermal label printer.
//
// EPL2 page (203 dpi, two labels across): "N", the form length, "R0,0", the
// text and bar code lines of the left label at x 125 and of the right one at
// x 442, "P1". Values are quoted as EPL2 requires (backslash before '"' and
// '\') and written in the Windows code page the printers' fonts use.

#include "platform/money/currency.h"
#include "platform/report/Relatorio.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace pdv::backoffice {

// One label of the layout form's queue (and, without the last columns, of
// the template form's queue).
struct EtiquetaLayout {
    QString EXCLUIR;
    int CODIGO = 0;
    QString CODBARRA;
    Currency PR_VENDA;
    QString DESCRICAO;
    Currency PRECO_ATACADO;
    QString REFERENCIA, APLICACAO, DESC_GRUPO, DESC_MARCA, UNIDADE, COLECAO;
    QString Tamanho, Cor, Validade;
    QDate dt_ult_com;
    QString antatu;
};

// The form-length line: 30 mm labels (240 dots at 203 dpi) with a 3 mm gap,
// the height of the fixed layouts' labels.
inline constexpr const char* kSetupEPL2 = "Q240,24";

// The whole stream for the rows, CR LF line ends, Windows-1252.
QByteArray GerarEPL2(const std::vector<EtiquetaLayout>& linhas, const QString& fantasia);

// Sends the stream to a label printer port of the device layer: "Lpt1:",
// "com3:" (the trailing colon of the Windows names is dropped), a USB or a
// raw spooler queue. A file path, a network address or a library port is
// refused with EKitDeviceException "Porta inválida para a impressora de
// etiquetas: <nome>", before anything is opened.
void EnviarEPL2(const QByteArray& fluxo, const QString& porta);

// The fixed layouts by size text ("25x45", "25x40", "25x45 Lote",
// "25x40 Gondola") and number of columns (1 or 2); nothing (nullopt) for the
// combinations that print nothing.
std::optional<pdv::report::Relatorio> LayoutEtiquetas(const std::vector<EtiquetaLayout>& linhas, const QString& tamanho,
                                                      int colunas, const QString& fantasia);

// The bar code item of a label: EAN-13 for a code of more than 12
// characters, Code 39 for a shorter one. A code neither symbology can carry
// (a 13-digit code with a wrong check digit, a character Code 39 lacks) is
// drawn as Code 128, so the label still scans as what it says.
pdv::report::Item CodigoBarrasEtiqueta(const QRectF& r, const QString& codbarra);

// The template form's models, in the list's order, and their file names
// ("Etiqueta 21" -> "Etiqueta21.fr3", preview "Etiqueta21P.fr3").
const QStringList& ModelosEtiqueta();
QString ArquivoModelo(const QString& modelo, bool visualizar = false);
// Registers one layout per model (and its preview name) with the report
// layer; they read the rows of "frxDBProduto". Idempotent.
void RegistrarModelosEtiqueta();
pdv::report::Dados DadosEtiquetas(const std::vector<EtiquetaLayout>& linhas, const QString& fantasia = {});

}  // namespace pdv::backoffice
