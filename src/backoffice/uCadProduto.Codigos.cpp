/*
 * Builds thirteen-digit barcodes from a fixed prefix, a zero-padded key and a check digit, derives
 * the scale code from a product code and tests a three-character CST. Both barcode builders share
 * one helper that refuses a key too long for its field. Nothing is stored between calls.
 */
#include "backoffice/uCadProduto.Codigos.h"

#include "platform/kit/KitQtTexto.h"

#include <QStringList>

#include <stdexcept>

namespace pdv::backoffice {

QString DigitoEAN13(const QString& doze)
{
    int soma = 0;
    for (int i = 0; i < 12 && i < doze.size(); ++i) {
        const int d = doze.at(i).digitValue();
        if (d < 0) throw std::invalid_argument("Código de barras com caractere que não é dígito.");
        soma += (i % 2 == 0) ? d : 3 * d;
    }
    // The outer % 10 turns 10 into 0 when the sum is already a multiple of ten. Product 12 gives
    // "777000000012", sum 15 + 27 = 42, digit 8.
    return QString::number((10 - soma % 10) % 10);
}

namespace {
QString interno(const char* prefixo, qint64 codigo, int digitos, const char* oque)
{
    const QString n = QString::number(codigo);
    if (codigo < 0 || n.size() > digitos)
        throw std::invalid_argument(FromUtf8("O código %1 não cabe no código de barras interno de %2 (até %3 dígitos).")
                                        .arg(n, FromUtf8(oque))
                                        .arg(digitos)
                                        .toStdString());
    const QString doze = QString::fromLatin1(prefixo) + n.rightJustified(digitos, u'0');
    return doze + DigitoEAN13(doze);
}
}  // namespace

QString GeraEANProduto(qint64 codigo) { return interno("777", codigo, 9, "produto"); }
QString GeraEANGrade(qint64 codigo) { return interno("7898888", codigo, 5, "grade"); }

std::optional<QString> Gera_prefixo(const QString& codigo, int modeloBalanca)
{
    const QString c = codigo.trimmed();
    if (c.isEmpty() || modeloBalanca == 0) return std::nullopt;
    QString r;
    switch (modeloBalanca) {
    // Code 25 gives "2002500" here, "2000250" for model 2 and "200250" for models 3 and 4. Padding
    // never shortens, so a six-digit code reaches nine characters here and is refused below.
    case 1: r = u'2' + c.rightJustified(4, u'0') + QStringLiteral("00"); break;
    case 2: r = u'2' + c.rightJustified(5, u'0') + u'0'; break;
    case 3:
    case 4: r = u'2' + c.rightJustified(4, u'0') + u'0'; break;
    default: r = c; break;
    }
    if (r.size() > 8)
        throw std::invalid_argument(
            FromUtf8("O código de balança %1 passa de 8 caracteres: informe-o à mão.").arg(r).toStdString());
    return r;
}

bool ValidaCSTICMS(const QString& cst)
{
    if (cst.size() != 3) return false;
    const int origem = cst.at(0).digitValue();
    if (origem < 0 || origem > 8) return false;
    static const QStringList situacoes = {"00", "10", "20", "30", "40", "41", "50", "51", "60", "61", "70", "90"};
    return situacoes.contains(cst.mid(1));
}

}  // namespace pdv::backoffice
