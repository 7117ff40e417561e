// A small checkout run for the crash test: it pays once through the scripted
// adapter, or starts again and settles what the earlier run left. The
// adapter's journal file is the provider's side: every confirmation,
// reversal and cancellation it received, one flushed line each.
//
//   terminal_tef pagar <pasta> <diario> <auto:0|1> <ponto>
//   terminal_tef iniciar <pasta> <diario> <pendente:confirmar|estornar> <inicializacao:processar|desfazer>
//
// <ponto> names where the process kills itself with SIGKILL: "antes_confirmar"
// and "depois_confirmar" (inside the provider's confirmation), "marcado"
// (the stored mark is on disk), "fim" (the payment returned), "nenhum".
#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "tef/AdaptadorRoteiro.h"

using namespace pdv::tef;

int main(int argc, char** argv)
{
    if (argc < 6) return 2;
    const std::string acao = argv[1], pasta = argv[2], diario = argv[3], a4 = argv[4], a5 = argv[5];
    teste::TKitTEFAPITeste api;
    api.SetModelo(TKitTEFAPITipo::tefTXT);
    api.SetDiretorioTrabalho(pasta);
    api.Roteiro().arquivoDiario = diario;
    auto matar = [](const std::string& ponto) {
        return [ponto](const char* p) {
            if (ponto == p) ::kill(::getpid(), SIGKILL);
        };
    };
    try {
        if (acao == "pagar") {
            api.ConfirmarTransacaoAutomaticamente = a4 == "1";
            api.Roteiro().ponto = matar(a5);
            api.QuandoFinalizarTransacao = [&](TKitTEFResp&, TKitTEFStatusTransacao) { api.Roteiro().ponto("marcado"); };
            api.Inicializar();
            if (!api.EfetuarPagamento("VENDA1", pdv::Currency(25))) return 3;
            api.Roteiro().ponto("fim");
            return 0;
        }
        if (acao == "iniciar") {
            api.Roteiro().proximoNSU = 100;
            api.SetTratamentoTransacaoPendente(a4 == "estornar" ? TKitTEFTratamentoTransacaoPendente::tefpenEstornar
                                                                : TKitTEFTratamentoTransacaoPendente::tefpenConfirmar);
            api.SetTratamentoTransacaoInicializacao(a5 == "desfazer"
                                                        ? TKitTEFTratamentoTransacaoInicializacao::tefopiCancelarOuEstornar
                                                        : TKitTEFTratamentoTransacaoInicializacao::tefopiProcessarPendentes);
            api.Inicializar();
            // The sale that follows ends as usual.
            api.FinalizarTransacoesPendentes(TKitTEFStatusTransacao::tefstsSucessoAutomatico);
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 4;
    }
    return 2;
}
