#pragma once
// Value and text helpers of the main data module that need no database:
// truncation and rounding on the fixed-point type, days overdue, document
// formatting, digit/letter tests, padding, and the GS1 check digit.

#include "platform/money/currency.h"

#include <QDate>
#include <QString>

namespace pdv::core {

// Cut toward zero to 1, 3 or 4 decimals when casas is 1, 3 or 4, to 2 for any
// other casas.
Currency Truncar(Currency Valor, int casas);
// Rounded to Decimals places, halves away from zero (negative Decimals round
// to tens, hundreds...).
Currency TBRound(Currency Value, int Decimals);
// Whole days from the due date to today when today is past the due date plus
// the grace days; 0 otherwise.
int DiasAtraso(const QDate& DataVencimento, const QDate& DataAtual, int Carencia);

// 14 characters: 00.000.000/0000-00; 11: 000.000.000-00; otherwise empty.
QString FormataCPFCNPJ(const QString& Valor);
// Every character is a digit 0-9 (true for an empty text).
bool EhNumero(const QString& S);
bool EhSoNumero(const QString& fField);
// Not empty and every character a letter A-Z in either case.
bool EhLetra(const QString& S);
// The digits of the text, in order.
QString SoNumero(const QString& fField);
// Without the characters , - . /
QString LimpaString(const QString& str);
QString Spaces(int C);
// Padded with spaces to Total characters, on the left when Lado is true.
QString Alinha(const QString& Texto, int Total, bool Lado);
// GS1 check digit of a GTIN-8, -12, -13 or -14.
bool ValidaGTIN(const QString& AGTIN);

// Label of a restaurant table row: "MESA 007" when the description holds
// "MESA", "COMANDA 005" when it holds "COMANDA" (which wins when it holds
// both; upper case as typed), empty otherwise.
QString RotuloMesa(const QString& descricao, int codigo);
// "LIVRE" for 'L', "OCUPADA" for 'O', empty otherwise.
QString SituacaoMesa(const QString& situacao);

}  // namespace pdv::core
