/*
 * Turns a terminal's scale settings into a configured TKitBAL and handles the weights and result
 * codes that come with it. The settings are read from VENDAS_TERMINAIS into a plain record, which
 * is then applied to the device; the weight functions need neither database nor device.
 */
#include "sale/BalancaPDV.h"

#include "peripherals/scale/KitBAL.h"
#include "platform/db/Query.h"

namespace pdv::sale {

ConfigBalanca ConfigBalanca::ler(pdv::db::Connection& db, const QString& terminal)
{
    ConfigBalanca c;
    pdv::db::Query q(db, QStringLiteral("select LER_PESO, BALANCA_MARCA, BALANCA_HANDSHAKING, BALANCA_PARIDADE, "
                                        "BALANCA_STOPBITS, BALANCA_DATABITS, BALANCA_VELOCIDADE "
                                        "from VENDAS_TERMINAIS where NOME = :n"));
    q.setParam(QStringLiteral("n"), terminal);
    q.open();
    // An unknown terminal gets the record's defaults, with lerPeso false.
    if (q.eof()) return c;
    c.lerPeso = q.text(QStringLiteral("LER_PESO")) == QLatin1String("S");
    if (!q.isNull(QStringLiteral("BALANCA_MARCA"))) c.marca = q.asInt(QStringLiteral("BALANCA_MARCA"));
    // Null columns take the given default, the same values the record starts with, so a partly
    // filled row behaves like a missing one for those fields.
    const auto ou = [&](const char* coluna, int padrao) {
        const QString col = QLatin1String(coluna);
        return q.isNull(col) ? padrao : q.asInt(col);
    };
    c.handshake = ou("BALANCA_HANDSHAKING", 0);
    c.paridade = ou("BALANCA_PARIDADE", 0);
    c.stopBits = ou("BALANCA_STOPBITS", 0);
    c.dataBits = ou("BALANCA_DATABITS", 5);
    c.velocidade = ou("BALANCA_VELOCIDADE", 9600);
    return c;
}

void configuraKitBAL(pdv::TKitBAL& bal, const ConfigBalanca& c)
{
    // A missing brand is passed as ordinal 0. This call must stay ahead of the line settings,
    // which it resets.
    bal.SetModelo(c.marca.value_or(0));
    SerialParams& s = bal.Device().Serial;
    s.HandShake = HandShakeDoOrdinal(c.handshake);
    s.Paridade = ParidadeDoOrdinal(c.paridade);
    s.StopBits = StopBitsDoOrdinal(c.stopBits);
    s.DataBits = c.dataBits;
    s.Baud = c.velocidade;
    bal.SetPorta(kPortaBalanca);
}

QString mensagemPeso(double codigo)
{
    // Truncation goes toward zero: -2.7 is reported as -2, and -0.5 falls under the timeout
    // message of 0.
    switch (static_cast<int>(codigo)) {
    case -10: return QStringLiteral("Sobrepeso!\nO peso excede o limite da balança.");
    case -2: return QStringLiteral("Peso negativo!\nVerifique a balança.");
    case -1: return QStringLiteral("Peso instável!\nAguarde a balança estabilizar e tente novamente.");
    case 0: return QStringLiteral("TimeOut!\nColoque o produto sobre a balança e tente novamente.");
    default: return QStringLiteral("Não foi possível ler o peso. Tente novamente.");
    }
}

Currency pesoDaBalanca(double kg) { return Currency::fromDouble(kg); }

std::optional<Currency> lePesoDigitado(const QString& texto)
{
    QString t = texto.trimmed();
    t.replace(u',', u'.');
    // The count rejects thousands separators beside a decimal comma: "1.250,5" becomes "1.250.5"
    // with two points. A lone point is a decimal one, so "1.250" is 1.25.
    if (t.isEmpty() || t.count(u'.') > 1) return std::nullopt;
    return Currency::parse(t.toStdString());
}

}  // namespace pdv::sale
