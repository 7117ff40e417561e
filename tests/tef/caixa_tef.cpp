// A small checkout for the restart test: the TEF front end on a real
// database and the stand-in manager's folders. It pays one card line of a
// sale and is killed (SIGKILL) at a chosen point, or it starts again and
// settles what the killed run left.
//
//   caixa_tef pagar <banco> <pasta cliente> <trabalho> <venda> <linha> <ponto>
//   caixa_tef iniciar <banco> <pasta cliente> <trabalho> <pendente 0|1|2>
//
// <banco>: the database file, or a Banco.ini naming a server's database
// and the login (and role) the checkout enters it with.
// <ponto>: "aprovado" (the approval read, its payment line not yet written),
// "gravado" (the line written, nothing confirmed), "nenhum". Past the
// line, the sale is finished as its fiscal document finishes it and the
// card confirmed and its voucher printed, killed at "imprimindo" (inside
// the voucher's printing) or "confirmado" (right after the confirmation);
// "finalizado" runs to the end. "confirmando" confirms with the sale still
// open (the order key confirms before it finishes the sale) and waits for
// the manager's answer; the test kills it there. "desfeito" confirms so,
// and when the confirmation goes unanswered undoes the sale's cards, as
// leaving the closing does.
#include <QApplication>
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "platform/db/Database.h"
#include "platform/db/FirebirdEngine.h"
#include "tef/adapters/txt/KitTEFAPITXT.h"
#include "closing/LinhasCartao.h"
#include "tef/front/uTef.h"

using namespace pdv::tef;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 6) return 2;
    const std::string acao = argv[1];
    try {
        pdv::db::prepareEmbeddedEngine();
        pdv::db::Connection conexao;
        const QString banco = QString::fromLocal8Bit(argv[2]);
        pdv::db::ConnectionParams p;
        if (banco.endsWith(QStringLiteral(".ini"), Qt::CaseInsensitive)) p = pdv::db::readBancoIni(banco, {});
        else p.database = banco;
        conexao.setParams(p);
        conexao.open();
        const std::string ponto = acao == "pagar" && argc >= 8 ? argv[7] : "";
        TFrmTef tef(&conexao, [&](const std::string&) {
            if (ponto == "imprimindo") ::kill(::getpid(), SIGKILL);
        });
        pdv::core::TefConfiguracao c;
        c.FTratamentoInicializacaoItemIndex = 1;  // settle the pending transactions at start
        c.FTratamentoPendenteItemIndex = acao == "iniciar" ? std::atoi(argv[5]) : 0;
        tef.ConfigurarTEF(c);
        tef.KitTEFAPI1.SetDiretorioTrabalho(argv[4]);
        tef.PastaClienteTEF = argv[3];
        tef.AtivarTEF(int(TKitTEFAPITipo::tefTXT));
        static_cast<TKitTEFAPIClassTXT&>(tef.KitTEFAPI1.TEF()).TEFTXT().Config.SetTempoEsperaLacoVerificacaoArquivo(5);
        if (acao == "iniciar") return 0;
        if (acao != "pagar" || argc < 8) return 2;
        auto fim = tef.KitTEFAPI1.QuandoFinalizarOperacao;
        tef.KitTEFAPI1.QuandoFinalizarOperacao = [&](TKitTEFResp& r) {
            fim(r);
            if (ponto == "aprovado" && r.Sucesso) ::kill(::getpid(), SIGKILL);
        };
        tef.IdentificadorVenda = std::atoi(argv[5]);
        if (!tef.AdicionarPagamento("03", pdv::Currency(30), pdv::Currency(30), {}, std::atoi(argv[6]))) return 3;
        if (ponto == "gravado") ::kill(::getpid(), SIGKILL);
        if (ponto == "desfeito") {
            if (tef.ConfirmarCartoes(std::atoi(argv[5])).concluido()) return 6;
            pdv::closing::LimpaCartoesDesfeitos(conexao, std::atoi(argv[5]), tef.DesfazerCartoes(std::atoi(argv[5])));
            return 0;
        }
        if (ponto == "confirmando") return tef.ConfirmarCartoes(std::atoi(argv[5])).concluido() ? 0 : 5;
        if (ponto != "imprimindo" && ponto != "confirmado" && ponto != "finalizado") return 0;
        conexao.execute(QStringLiteral("update VENDAS_MASTER set SITUACAO = 'F' where CODIGO = :v"),
                        {{QStringLiteral("v"), std::atoi(argv[5])}});
        auto confirmada = tef.KitTEFAPI1.QuandoFinalizarTransacao;
        tef.KitTEFAPI1.QuandoFinalizarTransacao = [&](TKitTEFResp& r, TKitTEFStatusTransacao s) {
            confirmada(r, s);
            if (ponto == "confirmado") ::kill(::getpid(), SIGKILL);
        };
        return tef.ConfirmarCartoes(std::atoi(argv[5])).concluido() ? 0 : 5;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 4;
    }
}
