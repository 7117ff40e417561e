// Acquirer libraries benchmark: one approved payment through the TEF API
// component over each stand-in library (Scope, TPag, PayKit) answering at once (the library's own
// pauses replaced by none), and the Scope binding's reading of the 121
// result fields after an approval.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "support/BenchSaida.h"
#include "support/BenchStats.h"
#include "tef/adapters/paykit/KitTEFAPIPayKit.h"
#include "tef/adapters/scope/KitTEFAPIScope.h"
#include "tef/adapters/tpag/KitTEFAPITPag.h"

using namespace pdv::tef;
using Relogio = std::chrono::steady_clock;

static double Ms(Relogio::time_point a, Relogio::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Answers every question without an operator: menus take the first option, and fields receive "1"
// with the flag v raised. The finishing callback is empty because the payments in this program are
// timed from call to return.
static void Eventos(TKitTEFAPI& api)
{
    api.QuandoFinalizarOperacao = [](TKitTEFResp&) {};
    api.QuandoExibirMensagem = [](const std::string&, TKitTEFAPITela, int32_t) {};
    api.QuandoPerguntarMenu = [](const std::string&, const std::vector<std::string>&, int32_t& i) { i = 0; };
    api.QuandoPerguntarCampo = [](const TKitTEFAPIDefinicaoCampo&, std::string& r, bool& v, bool&) { r = "1"; v = true; };
    api.QuandoExibirQRCode = [](const std::string&) {};
}

int principal()
{
    QTemporaryDir tmp;
    const std::string raiz = tmp.path().toStdString() + "/";
    // Declared outside the blocks because the figures are printed only after all the libraries
    // have run; a declined payment returns 1 with no report at all.
    std::vector<double> scope, campos, tpag, paykit;
    {
        QDir().mkpath(QString::fromStdString(raiz + "Scope"));
        QFile::copy(PDV_SCOPE_STANDIN, QString::fromStdString(raiz + "Scope/scopeapi.dll"));
        // The doubled backslashes put the characters \r\n in the file as text, which keeps each
        // receipt on a single script line. The step with op1 asks a question, and the menu
        // callback in Eventos answers such questions with index 0.
        std::ofstream(raiz + "scope.txt")
            << "cupom.cab=LOJA\ncupom.cli=VIA CLIENTE\\r\\nR$ 10,00\ncupom.loja=VIA LOJA\\r\\nR$ 10,00\n"
               "mask1-00000001=4111111111111111\nmask1-00004000=NSU1\nmask1-00400000=REDE\n"
               "passo=FC09;op1=A VISTA?\npasso=FC02\npasso=0000\n";
        ::setenv("PDV_SCOPE_ROTEIRO", (raiz + "scope.txt").c_str(), 1);
        TKitTEFAPI api;
        api.SetModelo(TKitTEFAPITipo::tefScopeAPI);
        api.SetPathDLL(raiz + "Scope/");
        api.SetDiretorioTrabalho(raiz + "tef_scope/");
        api.DadosTerminal.EnderecoServidor = "10.0.0.1:2046";
        api.ExibicaoQRCode = TKitTEFAPIExibicaoQRCode::qrapiExibirAplicacao;
        Eventos(api);
        // static_cast makes no check at run time, so this is valid only after SetModelo has chosen
        // Scope. The reference s belongs to api and is used again after the payments to drive the
        // binding directly.
        auto& s = static_cast<TKitTEFAPIClassScope&>(api.TEF()).TEFScopeAPI();
        // Replaced before Inicializar, so that waits made through this hook add nothing to the
        // samples.
        s.Dormir = [](int32_t) {};
        api.Inicializar();
        // Ten warm-up payments are run and checked like the others but not recorded, leaving 50
        // samples.
        for (int i = 0; i < 60; ++i) {
            const auto a = Relogio::now();
            const bool ok = api.EfetuarPagamento("V" + std::to_string(i), pdv::Currency(10), TKitTEFModalidadePagamento::tefmpCartao,
                                                 {TKitTEFTipoCartao::teftcCredito}, TKitTEFModalidadeFinanciamento::tefmfAVista);
            const auto b = Relogio::now();
            if (!ok) { std::fprintf(stderr, "Scope: pagamento recusado\n"); return 1; }
            if (i >= 10) scope.push_back(Ms(a, b));
        }
        // A transaction that ends at once: its time is the status read, the
        // last message and the 121 result fields.
        std::ofstream(raiz + "scope.txt", std::ios::trunc) << "mask1-00000001=4111111111111111\npasso=0000\n";
        // PDV_SCOPE_ROTEIRO still names the same path, so the shorter script takes over without
        // another setenv. Its only step is the final one, which keeps the collection dialogue out
        // of this second measurement.
        for (int i = 0; i < 60; ++i) {
            // Starting the transaction stays outside the timed span; a non-zero result ends the
            // run because there would be nothing to execute.
            if (s.IniciarTransacao(TKitTEFScopeOperacao::scoDebito, "1000") != 0) return 1;
            const auto a = Relogio::now();
            s.ExecutarTransacao();
            const auto b = Relogio::now();
            // A read that yields fewer than 121 fields ends the run, so a recorded sample covers
            // the full set.
            if (s.DadosDaTransacao().size() < 121) { std::fprintf(stderr, "campos: %zu\n", s.DadosDaTransacao().size()); return 1; }
            if (i >= 10) campos.push_back(Ms(a, b));
        }
        // The loop above used the binding without going through the component's payment call, so
        // the session is closed on the binding itself before the component is shut down.
        s.FecharSessaoTEF();
        api.DesInicializar();
    }
    {
        QDir().mkpath(QString::fromStdString(raiz + "TPag"));
        // The pattern is the same as for Scope: the copy takes the file name libDM_SDK.dll inside
        // the folder given to SetPathDLL.
        QFile::copy(PDV_TPAG_STANDIN, QString::fromStdString(raiz + "TPag/libDM_SDK.dll"));
        // One script serves all 60 payments, so they return the same identifiers; the sales differ
        // only in the number passed to EfetuarPagamento.
        std::ofstream(raiz + "tpag.txt") << "tx.status=0\ntx.nsuResponse=R1\ntx.nsuAcquirer=A1\ntx.brand=VISA\n"
                                            "tx.receipt=LOJA@VISA@R$ 10,00\ncb=process|1|INSIRA O CARTAO\ncb=success|APROVADA\n";
        ::setenv("PDV_TPAG_ROTEIRO", (raiz + "tpag.txt").c_str(), 1);
        TKitTEFAPI api;
        api.SetModelo(TKitTEFAPITipo::tefTPag);
        api.SetPathDLL(raiz + "TPag/");
        api.SetDiretorioTrabalho(raiz + "tef_tpag/");
        api.DadosEstabelecimento.CNPJ = "12345678000195";
        Eventos(api);
        api.Inicializar();
        for (int i = 0; i < 60; ++i) {
            const auto a = Relogio::now();
            const bool ok = api.EfetuarPagamento("V" + std::to_string(i), pdv::Currency(10), TKitTEFModalidadePagamento::tefmpCartao,
                                                 {TKitTEFTipoCartao::teftcCredito});
            const auto b = Relogio::now();
            if (!ok) { std::fprintf(stderr, "TPag: pagamento recusado\n"); return 1; }
            if (i >= 10) tpag.push_back(Ms(a, b));
        }
        api.DesInicializar();
    }
    {
        // Bin receives the library and Cupons the receipt file; Interno is created but left empty
        // here.
        for (const char* p : {"PayKit/Bin", "PayKit/Cupons", "PayKit/Interno"}) QDir().mkpath(QString::fromStdString(raiz + p));
        QFile::copy(PDV_PAYKIT_STANDIN, QString::fromStdString(raiz + "PayKit/Bin/DPOSDRV.dll"));
        // The file name starts with the control number 000123, which the script repeats in nc and
        // in NumeroControle. The three must change together, or the payment would refer to a
        // receipt that does not exist.
        std::ofstream(raiz + "PayKit/Cupons/000123.001") << "LOJA\r\nVISA\r\nR$ 10,00\r\n";
        std::ofstream(raiz + "paykit.txt")
            << "nc=000123\ncb=Mensagem|INSIRA O CARTAO\njson={\"LogTransacao\":{\"NumeroControle\":\"000123\","
               "\"CodigoResposta\":\"00\",\"NumeroCartao\":\"4111111111111111\",\"ValorFinal\":\"1000\"}}\n";
        ::setenv("PDV_PAYKIT_ROTEIRO", (raiz + "paykit.txt").c_str(), 1);
        TKitTEFAPI api;
        api.SetModelo(TKitTEFAPITipo::tefEquals);
        api.SetPathDLL(raiz + "PayKit/");
        api.SetDiretorioTrabalho(raiz + "tef_paykit/");
        api.DadosEstabelecimento.CNPJ = "12345678000195";
        api.DadosTerminal.CodEmpresa = "1";
        api.DadosTerminal.CodFilial = "1";
        api.DadosTerminal.CodTerminal = "1";
        Eventos(api);
        api.Inicializar();
        for (int i = 0; i < 60; ++i) {
            const auto a = Relogio::now();
            // The sale identifier is made of digits only and starts at 1, unlike the "V0" form
            // used with the other two libraries.
            const bool ok = api.EfetuarPagamento(std::to_string(i + 1), pdv::Currency(10), TKitTEFModalidadePagamento::tefmpCartao);
            const auto b = Relogio::now();
            if (!ok) { std::fprintf(stderr, "PayKit: pagamento recusado\n"); return 1; }
            if (i >= 10) paykit.push_back(Ms(a, b));
        }
        api.DesInicializar();
    }
    // The label says the pauses are left out because Dormir was emptied above; the figure does not
    // include the waits of a real collection.
    std::printf("Scope, pagamento aprovado pelo componente (sem as pausas da coleta): mediana %.2f ms, p90 %.2f ms (meta < 50 ms)\n",
                pdv::bench::Mediana(scope), pdv::bench::Percentil(scope, 0.9));
    std::printf("Scope, leitura dos 121 campos das mascaras apos a aprovacao: mediana %.3f ms, p90 %.3f ms (meta < 5 ms)\n",
                pdv::bench::Mediana(campos), pdv::bench::Percentil(campos, 0.9));
    std::printf("TPag, pagamento aprovado pelo componente: mediana %.2f ms, p90 %.2f ms (meta < 50 ms)\n",
                pdv::bench::Mediana(tpag), pdv::bench::Percentil(tpag, 0.9));
    std::printf("PayKit, pagamento aprovado pelo componente: mediana %.2f ms, p90 %.2f ms (meta < 50 ms)\n",
                pdv::bench::Mediana(paykit), pdv::bench::Percentil(paykit, 0.9));
    return 0;
}

int main()
{
    return pdv::bench::Executa([] { return principal(); });
}
