/*
 * Pure functions on amounts, dates and texts: each result depends on the arguments alone. Input
 * that does not fit gets a plain answer, such as 0 days, false or an empty text. The digit tests
 * share one helper that accepts the characters 0 to 9 and no other script's digits, and the GTIN
 * check relies on it before doing arithmetic on characters.
 */
#include "core/Udados.Valores.h"

namespace pdv::core {

Currency Truncar(Currency Valor, int casas)
{
    const int d = (casas == 1 || casas == 3 || casas == 4) ? casas : 2;
    return Valor.rounded(d, Rounding::Truncate);
}

Currency TBRound(Currency Value, int Decimals)
{
    if (Decimals >= Currency::kDecimals) return Value;
    std::int64_t step = 1;
    // Each decimal to drop multiplies step by ten. With 2 decimals step is 100, and 1.2350 (raw
    // 12350) becomes 124 * 100, or 1.24; with -1 it is 100000, and 25.00 becomes 30.00.
    for (int i = Decimals; i < Currency::kDecimals; ++i) {
        if (step > INT64_MAX / 10) return Currency{};  // rounds to zero at that scale
        step *= 10;
    }
    return Currency::fromRaw(divRound(Value.raw(), step, Rounding::HalfAwayFromZero) * step);
}

int DiasAtraso(const QDate& DataVencimento, const QDate& DataAtual, int Carencia)
{
    if (!DataVencimento.isValid() || !DataAtual.isValid()) return 0;
    // The grace days decide whether a delay counts, not how long it is: with 3 days, a bill due on
    // the 10th gives 0 on the 13th and 4 on the 14th.
    if (DataAtual > DataVencimento.addDays(Carencia)) return int(DataVencimento.daysTo(DataAtual));
    return 0;
}

QString FormataCPFCNPJ(const QString& Valor)
{
    if (Valor.trimmed().isEmpty()) return {};
    // Length alone picks the layout, so the text must be bare digits: a CPF that already has its
    // punctuation is also 14 characters long.
    if (Valor.size() == 14)
        return Valor.mid(0, 2) + '.' + Valor.mid(2, 3) + '.' + Valor.mid(5, 3) + '/' + Valor.mid(8, 4) + '-' +
               Valor.mid(12, 2);
    if (Valor.size() == 11)
        return Valor.mid(0, 3) + '.' + Valor.mid(3, 3) + '.' + Valor.mid(6, 3) + '-' + Valor.mid(9, 2);
    return {};
}

namespace {
bool digito(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
}  // namespace

bool EhNumero(const QString& S)
{
    for (QChar c : S)
        if (!digito(c)) return false;
    return true;
}

bool EhSoNumero(const QString& fField) { return EhNumero(fField); }

bool EhLetra(const QString& S)
{
    if (S.isEmpty()) return false;
    for (QChar c : S) {
        const char16_t u = c.unicode();
        if (!((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'))) return false;
    }
    return true;
}

QString SoNumero(const QString& fField)
{
    QString out;
    for (QChar c : fField)
        if (digito(c)) out += c;
    return out;
}

QString LimpaString(const QString& str)
{
    QString out;
    for (QChar c : str)
        if (c != QLatin1Char(',') && c != QLatin1Char('-') && c != QLatin1Char('.') && c != QLatin1Char('/'))
            out += c;
    return out;
}

QString Spaces(int C) { return C > 0 ? QString(C, QLatin1Char(' ')) : QString(); }

QString Alinha(const QString& Texto, int Total, bool Lado)
{
    // A text longer than Total is returned whole, not cut.
    if (Texto.size() >= Total) return Texto;
    return Lado ? Spaces(Total - Texto.size()) + Texto : Texto + Spaces(Total - Texto.size());
}

bool ValidaGTIN(const QString& AGTIN)
{
    if (!EhNumero(AGTIN)) return false;
    const int n = AGTIN.size();
    if (n != 8 && n != 12 && n != 13 && n != 14) return false;
    // GS1: weight 3 on the digit next to the check digit, alternating 1 and 3
    // towards the left.
    int soma = 0;
    for (int i = 0; i < n - 1; ++i) {
        const int fromCheck = n - 1 - i;  // 1 for the digit next to the check digit
        soma += (AGTIN[i].unicode() - u'0') * (fromCheck % 2 == 1 ? 3 : 1);
    }
    // For 96385074 the weighted sum is 86 and the digit 4. The outer % 10 turns the 10 of a sum
    // ending in 0 into 0.
    const int dv = (10 - soma % 10) % 10;
    return dv == AGTIN[n - 1].unicode() - u'0';
}

QString RotuloMesa(const QString& descricao, int codigo)
{
    // Three is a minimum width: 7 gives 007, and 1234 stays 1234.
    const QString numero = QStringLiteral("%1").arg(codigo, 3, 10, QLatin1Char('0'));
    QString rotulo;
    if (descricao.contains(QLatin1String("MESA"))) rotulo = QStringLiteral("MESA ") + numero;
    if (descricao.contains(QLatin1String("COMANDA"))) rotulo = QStringLiteral("COMANDA ") + numero;
    return rotulo;
}

QString SituacaoMesa(const QString& situacao)
{
    if (situacao == QLatin1String("L")) return QStringLiteral("LIVRE");
    if (situacao == QLatin1String("O")) return QStringLiteral("OCUPADA");
    return {};
}

}  // namespace pdv::core
