// What the operator types for tables and delivery orders: a table's number
// and a mobile number; and the tables' labels.
#include "core/Udados.Valores.h"
#include "platform/kit/KitQtTexto.h"
#include "sale/Delivery.h"
#include "sale/Mesas.h"

namespace pdv::sale {

QString VirtualMesa(const Mesa& m) { return pdv::core::RotuloMesa(m.descricao, m.codigo); }

QString VirtualSituacao(const Mesa& m) { return pdv::core::SituacaoMesa(m.situacao); }

int NumeroMesa(const QString& texto)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    return ok ? n : 0;
}

QString LimpaFone(const QString& fone)
{
    static const QString fora = QStringLiteral(" (),-./_");
    QString r;
    r.reserve(fone.size());
    for (const QChar c : fone)
        if (!fora.contains(c)) r += c;
    return r;
}

QString ValidaFone(const QString& foneExibido)
{
    if (LimpaFone(foneExibido).size() == 9) return {};
    return FromUtf8("Número de Telefone Inválido!");
}

}  // namespace pdv::sale
