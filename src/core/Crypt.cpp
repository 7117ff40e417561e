/*
 * Turns text into chained hex pairs and back; one routine takes the key explicitly, and an
 * overload fetches it from the installation first. Both directions draw key characters through the
 * same counter, so pairs must be handled first to last.
 */
#include "core/Crypt.h"

#include "core/Instalacao.h"

#include <stdexcept>

namespace pdv::core {

namespace {

int hexValue(const QString& pair)
{
    bool ok = false;
    const int v = pair.toInt(&ok, 16);
    if (!ok || pair.isEmpty()) throw std::invalid_argument("'" + pair.toStdString() + "' não é um valor hexadecimal válido");
    return v;
}

QString hex2(int v)
{
    // Zero padding keeps 10 as "0A"; deciphering cuts the text every two characters.
    return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

QString Crypt(const QString& Action, const QString& Src, const ChaveCifra& key)
{
    if (Src.isEmpty() || (Action != QLatin1String("C") && Action != QLatin1String("D"))) return {};
    if (key.chave.size() != 48) throw std::invalid_argument("A chave de cifra deve ter 48 caracteres");
    const int keyLen = int(key.chave.size());
    int pos = 0;
    // The start pair uses no key character. After position 48, 48 % 48 + 1 returns to 1.
    auto nextKey = [&] {
        pos = pos % keyLen + 1;
        return int(key.chave.at(pos - 1).unicode());
    };

    QString out;
    if (Action == QLatin1String("C")) {
        int v = key.byteInicial & 0xFF;
        out = hex2(v);
        for (const QChar c : Src) {
            const int k = nextKey();
            v = ((v + int(c.unicode())) % 255) ^ k;
            out += hex2(v);
        }
        return out;
    }

    int prev = hexValue(Src.mid(0, 2));
    for (qsizetype i = 2; i < Src.size(); i += 2) {
        const int cur = hexValue(Src.mid(i, 2));
        const int t = cur ^ nextKey();
        // Undoes the modulo: with prev 250, code 65 was stored as 315 % 255 = 60, and 60 - 250 +
        // 255 gives 65. Equality must take the +255 branch, or code 255 would return as 0.
        const int code = prev < t ? t - prev : t - prev + 255;
        out += QChar(char16_t(code));
        prev = cur;
    }
    return out;
}

QString Crypt(const QString& Action, const QString& Src)
{
    // Nothing to encipher needs no key (an empty e-mail password is posted
    // on a terminal like any other).
    if (Src.isEmpty() || (Action != QLatin1String("C") && Action != QLatin1String("D"))) return {};
    const Instalacao& s = instalacao();
    // Zero is a valid start value; only a negative one counts as unset.
    if (s.chaveCifra.isEmpty() || s.byteInicialCifra < 0)
        throw std::runtime_error("A chave de cifra das senhas não está configurada (Pdv.ini, seção Seguranca).");
    return Crypt(Action, Src, ChaveCifra{s.chaveCifra, s.byteInicialCifra});
}

}  // namespace pdv::core
