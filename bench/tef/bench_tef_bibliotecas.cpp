// Acquirer libraries benchmark: one approved card payment through the TEF
// component with each stand-in library approving at once (PayGo Web,
// CliSiTef, Elgin TEF), timed from the call to QuandoFinalizarOperacao;
// and the PayGo Web read-back of a transaction's data (156 identifiers).
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/BenchSaida.h"
#include "support/BenchStats.h"
#include "tef/adapters/paygoweb/KitTEFAPIPayGoWeb.h"

using namespace pdv::tef;
using Relogio = std::chrono::steady_clock;

namespace {

// The script writers and the payment loop share kPagamentos, so the script holds one block for
// each payment; changing the count changes both. The first kDescartados payments run but are not
// timed, which leaves 60 - 5 = 55 samples per library.
constexpr int kPagamentos = 60, kDescartados = 5;

// A steady clock never steps backwards, so an adjustment of the system time during a run cannot
// yield a negative or inflated duration.
double Ms(Relogio::time_point a, Relogio::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// One row per library: varRoteiro is the environment variable that receives the path of the
// script, and roteiro points to the function that writes its text.
struct Modelo {
    const char* nome;
    TKitTEFAPITipo tipo;
    const char* pasta;
    const char* varRoteiro;
    std::string (*roteiro)();
};

// The index goes into results 50, 68 and 69 so that the payments differ from one another: the
// block for i = 3 carries 50=3, 68=L3 and 69=N3.
std::string RoteiroPayGo()
{
    std::string s;
    for (int i = 0; i < kPagamentos; ++i)
        s += "transacao\nexec fim 0\nresultado 0=0\nresultado 67=1\nresultado 53=CIELO\nresultado 50=" + std::to_string(i) +
             "\nresultado 68=L" + std::to_string(i) + "\nresultado 69=N" + std::to_string(i) +
             "\nresultado 84=VIA CLIENTE\nresultado 83=VIA LOJA\n";
    return s;
}

std::string RoteiroCliSiTef()
{
    std::string s;
    for (int i = 0; i < kPagamentos; ++i)
        s += "funcao 3\ncmd 0 133 0 0 T" + std::to_string(i) + "\ncmd 0 134 0 0 N" + std::to_string(i) +
             "\ncmd 0 156 0 0 REDE\ncmd 0 121 0 0 VIA CLIENTE\nfim 0\n";
    return s;
}

// Two answers are written per payment: the approval and then an empty object. The sequential
// number starts at 41, so i = 0 gives 41 with NSU N0 and i = 59 gives 100 with N59.
std::string RoteiroElgin()
{
    std::string s;
    for (int i = 0; i < kPagamentos; ++i)
        s += R"(resposta {"tef":{"retorno":"0","sequencial":")" + std::to_string(41 + i) + R"(","nsuTransacao":"N)" +
             std::to_string(i) + R"(","comprovanteDiferenciadoPortador":"CLIENTE"}})" + "\nresposta {}\n";
    return s;
}

}  // namespace

int principal()
{
    // The trailing slash matters because the folder of each library is appended directly to this
    // string.
    const std::string base = std::string(PDV_TEF_STANDINS) + "/";
    const Modelo modelos[] = {
        {"PayGo Web", TKitTEFAPITipo::tefApiPayGoWeb, "pgweb", "PDV_PGWEB_ROTEIRO", &RoteiroPayGo},
        {"CliSiTef", TKitTEFAPITipo::tefApiCliSiTEF, "clisitef", "PDV_CLISITEF_ROTEIRO", &RoteiroCliSiTef},
        {"Elgin TEF", TKitTEFAPITipo::tefApiElgin, "elgin", "PDV_ELGIN_ROTEIRO", &RoteiroElgin},
    };
    for (const Modelo& m : modelos) {
        QTemporaryDir tmp;
        const std::string roteiro = tmp.path().toStdString() + "/roteiro.txt";
        // The stream is a temporary, destroyed at the end of the statement, so the script is
        // flushed and closed before the component can load the library.
        std::ofstream(roteiro) << m.roteiro();
        ::setenv(m.varRoteiro, roteiro.c_str(), 1);
        TKitTEFAPI api;
        api.SetModelo(m.tipo);
        api.SetPathDLL(base + m.pasta + "/");
        api.SetDiretorioTrabalho(tmp.path().toStdString() + "/tef/");
        // Written by the callback below and read after EfetuarPagamento returns. The sample
        // therefore ends when the result is delivered, and work the component does after the
        // callback is not counted.
        Relogio::time_point fim;
        int aprovadas = 0;
        api.QuandoFinalizarOperacao = [&](TKitTEFResp& r) {
            fim = Relogio::now();
            aprovadas += r.Sucesso ? 1 : 0;
        };
        api.QuandoExibirMensagem = [](const std::string&, TKitTEFAPITela, int32_t) {};
        api.QuandoPerguntarMenu = [](const std::string&, const std::vector<std::string>&, int32_t& i) { i = -1; };
        api.QuandoPerguntarCampo = [](const TKitTEFAPIDefinicaoCampo&, std::string&, bool&, bool& c) { c = true; };
        api.Inicializar();
        std::vector<double> t;
        for (int i = 0; i < kPagamentos; ++i) {
            const auto a = Relogio::now();
            api.EfetuarPagamento("VENDA" + std::to_string(i), pdv::Currency::cents(2550), TKitTEFModalidadePagamento::tefmpCartao,
                                 {TKitTEFTipoCartao::teftcCredito}, TKitTEFModalidadeFinanciamento::tefmfAVista);
            // Subtracting the start from the callback's own time stamp relies on the callback
            // having run during the call that just returned.
            if (i >= kDescartados) t.push_back(Ms(a, fim));
        }
        // The callbacks add one per successful payment. With any other total, the run stops before
        // printing, so a median never mixes approved and declined payments.
        if (aprovadas != kPagamentos) {
            std::fprintf(stderr, "%s: %d de %d aprovadas\n", m.nome, aprovadas, kPagamentos);
            return 1;
        }
        std::printf("%s, pagamento aprovado (chamada -> QuandoFinalizarOperacao): mediana %.2f ms, p90 %.2f ms, n=%zu (meta < 50 ms)\n",
                    m.nome, pdv::bench::Mediana(t), pdv::bench::Percentil(t, 0.9), t.size());
        api.DesInicializar();
    }

    // PayGo Web read-back after a transaction: every named identifier.
    {
        QTemporaryDir tmp;
        const std::string roteiro = tmp.path().toStdString() + "/roteiro.txt";
        std::ofstream(roteiro) << RoteiroPayGo();
        ::setenv("PDV_PGWEB_ROTEIRO", roteiro.c_str(), 1);
        TKitTEFPGWebAPI b;
        b.SetPathLib(base + "pgweb/");
        b.SetDiretorioTrabalho(tmp.path().toStdString() + "/PGWeb");
        b.OnExibeMenu = [](const std::string&, const std::vector<std::string>&, int32_t&, bool& c) { c = true; };
        b.OnObtemCampo = [](const TKitTEFPGWebAPIDefinicaoCampo&, std::string&, bool&, bool& c) { c = true; };
        b.OnExibeMensagem = [](const std::string&, TKitTEFPGWebAPITerminalMensagem, int32_t) {};
        b.OnAguardaPinPad = [](TKitTEFPGWebAPIOperacaoPinPad, bool&) {};
        b.Inicializar();
        b.IniciarTransacao(pgw::PWOPER_SALE);
        b.ExecutarTransacao();
        std::vector<double> t;
        // The transaction runs once, outside the timing, and its data is then read 200 times; no
        // sample is discarded here.
        for (int i = 0; i < 200; ++i) {
            const auto a = Relogio::now();
            b.ObterDadosDaTransacao();
            t.push_back(Ms(a, Relogio::now()));
        }
        // Each script block sets eight results, so fewer than seven lines means that the read-back
        // missed much of the data and its times would not describe a full read.
        if (b.DadosDaTransacao().Linhas().size() < 7) {
            std::fprintf(stderr, "leitura incompleta: %zu linhas\n", b.DadosDaTransacao().Linhas().size());
            return 1;
        }
        std::printf("PayGo Web, leitura dos dados da transacao (%zu identificadores, %zu com valor): mediana %.3f ms, p90 %.3f ms "
                    "(meta < 5 ms)\n",
                    InfosLidasAposTransacao().size(), b.DadosDaTransacao().Linhas().size(), pdv::bench::Mediana(t),
                    pdv::bench::Percentil(t, 0.9));
    }
    return 0;
}

int main()
{
    return pdv::bench::Executa([] { return principal(); });
}
