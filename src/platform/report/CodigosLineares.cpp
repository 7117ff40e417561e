// EAN-13 (GS1 General Specifications, 5.2) and Code 39 (ISO/IEC 16388), the
// two symbologies of shelf and price labels: a retail barcode of 13 digits is
// an EAN-13, shorter internal codes go out as Code 39.
#include "platform/report/Relatorio.h"

namespace pdv::report {

namespace {

// Element widths of the digits in the L, G and R sets (space, bar, space,
// bar for L and G; bar, space, bar, space for R).
const char* const ladoL[] = {"3211", "2221", "2122", "1411", "1132", "1231", "1114", "1312", "1213", "3112"};
const char* const ladoG[] = {"1123", "1222", "2212", "1141", "2311", "1321", "4111", "2131", "3121", "2113"};
// Parity of the left half given by the first digit (L = 0, G = 1).
const char* const paridade[] = {"000000", "001011", "001101", "001110", "010011",
                                "011001", "011100", "010101", "010110", "011010"};

int DigitoVerificador(const QString& doze)
{
    int soma = 0;
    for (int i = 0; i < 12; ++i) soma += (doze[i].unicode() - '0') * (i % 2 == 0 ? 1 : 3);
    return (10 - soma % 10) % 10;
}

bool SoDigitos(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() < '0' || c.unicode() > '9') return false;
    return true;
}

// Code 39: each character is 9 elements (5 bars, 4 spaces), 3 of them wide.
// The patterns below list the elements, 'w' wide and 'n' narrow.
struct Simbolo39 {
    char c;
    const char* elementos;
};
const Simbolo39 tabela39[] = {
    {'0', "nnnwwnwnn"}, {'1', "wnnwnnnnw"}, {'2', "nnwwnnnnw"}, {'3', "wnwwnnnnn"}, {'4', "nnnwwnnnw"},
    {'5', "wnnwwnnnn"}, {'6', "nnwwwnnnn"}, {'7', "nnnwnnwnw"}, {'8', "wnnwnnwnn"}, {'9', "nnwwnnwnn"},
    {'A', "wnnnnwnnw"}, {'B', "nnwnnwnnw"}, {'C', "wnwnnwnnn"}, {'D', "nnnnwwnnw"}, {'E', "wnnnwwnnn"},
    {'F', "nnwnwwnnn"}, {'G', "nnnnnwwnw"}, {'H', "wnnnnwwnn"}, {'I', "nnwnnwwnn"}, {'J', "nnnnwwwnn"},
    {'K', "wnnnnnnww"}, {'L', "nnwnnnnww"}, {'M', "wnwnnnnwn"}, {'N', "nnnnwnnww"}, {'O', "wnnnwnnwn"},
    {'P', "nnwnwnnwn"}, {'Q', "nnnnnnwww"}, {'R', "wnnnnnwwn"}, {'S', "nnwnnnwwn"}, {'T', "nnnnwnwwn"},
    {'U', "wwnnnnnnw"}, {'V', "nwwnnnnnw"}, {'W', "wwwnnnnnn"}, {'X', "nwnnwnnnw"}, {'Y', "wwnnwnnnn"},
    {'Z', "nwwnwnnnn"}, {'-', "nwnnnnwnw"}, {'.', "wwnnnnwnn"}, {' ', "nwwnnnwnn"}, {'$', "nwnwnwnnn"},
    {'/', "nwnwnnnwn"}, {'+', "nwnnnwnwn"}, {'%', "nnnwnwnwn"}, {'*', "nwnnwnwnn"},
};

const char* Padrao39(QChar q)
{
    const char16_t u = q.toUpper().unicode();
    if (u == '*') return nullptr;  // start/stop only
    for (const Simbolo39& s : tabela39)
        if (s.c == u) return s.elementos;
    return nullptr;
}

}  // namespace

bool EAN13Valido(const QString& dados)
{
    if (!SoDigitos(dados)) return false;
    if (dados.size() == 12) return true;
    return dados.size() == 13 && DigitoVerificador(dados.left(12)) == dados[12].unicode() - '0';
}

std::vector<int> ModulosEAN13(const QString& dados)
{
    if (!EAN13Valido(dados)) throw ErroRelatorio("Código de barras EAN-13 inválido.");
    QString d = dados.left(12);
    d += QChar('0' + DigitoVerificador(d));
    std::vector<int> m{1, 1, 1};  // start guard
    const char* par = paridade[d[0].unicode() - '0'];
    for (int i = 1; i <= 6; ++i) {
        const int n = d[i].unicode() - '0';
        for (const char* p = par[i - 1] == '0' ? ladoL[n] : ladoG[n]; *p; ++p) m.push_back(*p - '0');
    }
    // Centre guard: space, bar, space, bar, space. The left half ends in a
    // bar, so the guard's first space follows it directly.
    for (int w : {1, 1, 1, 1, 1}) m.push_back(w);
    for (int i = 7; i <= 12; ++i)
        for (const char* p = ladoL[d[i].unicode() - '0']; *p; ++p) m.push_back(*p - '0');  // R = L mirrored in colour
    for (int w : {1, 1, 1}) m.push_back(w);  // end guard
    // The sequence must begin with a bar: the start guard does; the L/G
    // digits begin with a space, which follows the guard's last bar.
    return m;
}

bool Code39Valido(const QString& dados)
{
    if (dados.isEmpty()) return false;
    for (QChar c : dados)
        if (!Padrao39(c)) return false;
    return true;
}

std::vector<int> ModulosCode39(const QString& dados)
{
    if (!Code39Valido(dados)) throw ErroRelatorio("Caractere inválido para o código de barras Code 39.");
    std::vector<int> m;
    const auto simbolo = [&m](const char* e) {
        if (!m.empty()) m.push_back(1);  // inter-character gap
        for (const char* p = e; *p; ++p) m.push_back(*p == 'w' ? 3 : 1);
    };
    const char* estrela = "nwnnwnwnn";
    simbolo(estrela);
    for (QChar c : dados) simbolo(Padrao39(c));
    simbolo(estrela);
    return m;
}

}  // namespace pdv::report
