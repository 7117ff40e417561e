// Fuzzing of what the PayGo Web library and the network file hand over: the
// "N=valor" lines read back after a transaction (through the response
// mapping), the "RedesPayGo.txt" table, and typed answers under every
// validation rule.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/kit/KitStr.h"
#include "tef/adapters/paygoweb/KitTEFPGWebAPI.h"

using namespace pdv::tef;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view texto(reinterpret_cast<const char*>(data), size);

    TKitTEFPayGoTabelaRedes tabela("/nao/existe");
    tabela.InterpretarLinhas(texto);
    for (int i = 0; i < tabela.Count(); ++i) {
        const std::string nome = tabela.Objects(i).NomePGWeb;
        tabela.FindPGWeb(nome);
    }

    TKitTEFParametros p;
    size_t a = 0;
    while (a < texto.size()) {
        size_t b = texto.find('\n', a);
        if (b == std::string_view::npos) b = texto.size();
        const std::string_view l = texto.substr(a, b - a);
        const size_t eq = l.find('=');
        if (eq != std::string_view::npos) {
            unsigned n = 0;
            for (char c : l.substr(0, eq)) n = (n * 10 + unsigned(c - '0')) % 65536;
            p.SetValueInfo(uint16_t(n), l.substr(eq + 1));
        }
        a = b + 1;
    }
    TKitTEFRespPayGoWeb r;
    PreencherRespostaPayGoWeb(p, r);
    // The card number is never kept whole.
    const std::string pan = r.Conteudo().LeInformacao(193, 0).AsString();
    if (pan.size() > 10 && pan.find('*') == std::string::npos && pdv::OnlyNumber(pan) == pan) __builtin_trap();

    TKitTEFPGWebAPI b;
    for (uint8_t regra = 0; regra <= 6; ++regra) {
        TKitTEFPGWebAPIDefinicaoCampo d;
        d.ValidacaoDado = regra;
        d.TiposEntradaPermitidos = pgw::PWTYP_Numerico;
        d.ValorMinimo = 1;
        d.ValorMaximo = 99;
        std::string resp(texto.substr(0, 64));
        b.ValidarRespostaCampo(resp, d);
    }
    return 0;
}
