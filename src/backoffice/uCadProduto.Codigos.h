#pragma once
// Codes the product register builds for a product: the internal EAN-13 of a
// product without a manufacturer's barcode ("777" + 9-digit code), of a
// variant or batch row ("7898888" + 5-digit key), the code a label-printing
// scale prints for weighed goods, and the check of a CST ICMS.
//
// The internal barcodes follow the GS1 rules for EAN-13 (a 13-digit code,
// modulo-10 check digit). A code with more digits than the barcode holds is
// refused (std::invalid_argument with the operator's message) instead of
// giving a barcode that encodes another product.

#include <QString>
#include <optional>

namespace pdv::backoffice {

// Check digit of the first 12 digits of `doze` (weights 1 and 3 from the left).
QString DigitoEAN13(const QString& doze);
// "777" + code with 9 digits + check digit.
QString GeraEANProduto(qint64 codigo);
// "7898888" + key with 5 digits + check digit.
QString GeraEANGrade(qint64 codigo);

// Scale code of a product for the scale model of VENDAS_PARAMETROS.MODELO_BALANCA;
// nullopt leaves the field as it was (no code or model 0). A result longer
// than the 8 characters of PREFIXO_BALANCA is refused.
std::optional<QString> Gera_prefixo(const QString& codigo, int modeloBalanca);

// CST ICMS of the NF-e layout: origin 0 to 8 (Tabela A) followed by the
// two-digit situation (Tabela B).
bool ValidaCSTICMS(const QString& cst);

}  // namespace pdv::backoffice
