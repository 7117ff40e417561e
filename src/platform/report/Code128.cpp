// Code 128 (ISO/IEC 15417). An even run of digits goes in code set C (two
// digits a symbol: the 44-digit access key of a DANFE fits in 22), any
// other text in code set B. The check symbol is the start value plus each
// symbol value times its position, modulo 103.
#include "platform/report/Relatorio.h"

namespace pdv::report {

namespace {

// Bar and space widths of symbols 0..106 (106 is the stop, with its final bar).
const char* const padroes[] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

constexpr int startB = 104, startC = 105, stop = 106;

}  // namespace

std::vector<int> ModulosCode128(const QString& dados)
{
    if (dados.isEmpty()) return {};
    std::vector<int> valores;
    bool soDigitos = dados.size() % 2 == 0;
    for (QChar c : dados)
        if (!c.isDigit() || c.unicode() > '9') soDigitos = false;
    if (soDigitos) {
        valores.push_back(startC);
        for (qsizetype i = 0; i < dados.size(); i += 2)
            valores.push_back((dados[i].unicode() - '0') * 10 + (dados[i + 1].unicode() - '0'));
    } else {
        valores.push_back(startB);
        for (QChar c : dados) {
            const char16_t u = c.unicode();
            // Set B carries the printable ASCII characters only.
            if (u < 32 || u > 127) throw ErroRelatorio("Caractere inválido para o código de barras Code 128.");
            valores.push_back(u - 32);
        }
    }
    long soma = valores[0];
    for (size_t i = 1; i < valores.size(); ++i) soma += static_cast<long>(valores[i]) * static_cast<long>(i);
    valores.push_back(static_cast<int>(soma % 103));
    valores.push_back(stop);
    std::vector<int> modulos;
    for (int v : valores)
        for (const char* p = padroes[v]; *p; ++p) modulos.push_back(*p - '0');
    return modulos;
}

}  // namespace pdv::report
