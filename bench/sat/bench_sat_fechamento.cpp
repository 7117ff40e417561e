// CF-e of a 100-item sale, timed from F10 on the closing form to the extract
// bytes in the printer's capture file: fiscal record, CF-e, device restart,
// status, sale, record 'T', extract. Once through the stand-in SAT library
// and once through the stand-in MF-e integrator process and its folders
// (the exchange watches its output folder). The MF-e median is set beside
// the library's (target: at most twice). Exit status 1 when a sale does not
// end, 2 when the ratio is above its target.
//
//   bench_sat_fechamento [sales]   (default 15)
#include "IntegradorProcesso.h"
#include "closing/uDMSat.h"
#include "closing/uDmNFe.h"
#include "closing/uFechaVenda.h"
#include "core/Instalacao.h"
#include "core/Udados.h"
#include "core/schema/TabelasImpressao.h"
#include "platform/db/Contadores.h"
#include "platform/db/FirebirdEngine.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Modal.h"
#include "support/BancoBench.h"
#include "support/BenchSaida.h"
#include "support/BenchStats.h"
#include "support/SemTela.h"
#include "support/SemDialogos.h"
#include "support/VendaBench.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <unistd.h>
#include <vector>

using pdv::bench::Mediana;
using pdv::bench::Percentil;

namespace {

constexpr int kItens = 100;

// Everything one sale needs. venda() stores an open sale, f10() closes it and times the closing,
// situacao() reads back how its fiscal record ended. It holds dados by reference, so the data
// module must outlive it.
struct Loja {
    pdv::core::TDados& dados;
    QString cupom;
    pdv::closing::ServicosFechamento servicos;

    void ex(const char* sql, const QVariantMap& m = {}) { dados.Conexao.execute(QString::fromUtf8(sql), m); }

    int venda()
    {
        // The sale total is fixed here: 100 items at 2.50 (250 cents) make 250.00, the amount
        // f10() enters as payment. A change to kItens or to the price must be carried into that
        // literal.
        return pdv::bench::GravaVendaAberta(
            dados, {.itens = kItens, .preco = pdv::Currency::cents(250), .percentual = pdv::Currency()});
    }

    double f10(int v)
    {
        // Each sale starts without a capture file, so the size check after the key press cannot be
        // satisfied by the previous sale's extract.
        QFile::remove(cupom);
        pdv::closing::TfrmFechaVenda f(dados, v, nullptr, servicos);
        f.show();
        QApplication::processEvents();
        auto& fe = f.fechamento();
        // Pays the whole total with payment form 1, the DINHEIRO row inserted during setup. The
        // other rows stay as the form loaded them.
        for (std::size_t i = 0; i < fe.linhas.size(); ++i)
            if (fe.linhas[i].idForma == 1) fe.setValor(int(i), *pdv::Currency::parse("250.00"));
        f.atualizaTela();
        // The clock starts only once the form is built, shown and paid, so the figure covers the
        // handling of F10 alone. sendEvent delivers synchronously and returns after the handler
        // has run.
        QElapsedTimer t;
        t.start();
        QKeyEvent f10(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier);
        QApplication::sendEvent(&f, &f10);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        // A negative time marks a sale that did not finalise or left no bytes; a missing file also
        // has size 0. medir turns it into a failure.
        if (!f.vFinalizou || QFile(cupom).size() <= 0) return -1;
        return ms;
    }

    QString situacao(int v)
    {
        // With no fiscal record for the sale this gives an empty string, which the caller treats
        // like any state other than 'T'.
        return dados.Conexao.scalar(QStringLiteral("select SITUACAO from NFCE_MASTER where FK_VENDA = :v"), {{"v", v}})
            .toString();
    }
};

}  // namespace

int principal(int argc, char** argv)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        if (!m.startsWith(QLatin1String("This plugin does not support"))) std::fprintf(stderr, "%s\n", qPrintable(m));
    });
    // Has to precede QApplication, which picks its platform plugin while being constructed.
    pdv::bench::PlataformaSemTela();
    QApplication app(argc, argv);
    // On Unix, QApplication adopts the locale of the environment. Resetting LC_NUMERIC after it
    // keeps the decimal point in C number formatting and parsing.
    std::setlocale(LC_NUMERIC, "C");
    // Text that is not a number becomes 0 in atoi and is raised to 1, so there is at least one
    // timed sale.
    const int rodadas = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    pdv::test::SemDialogos semDialogos(pdv::ui::Answer::Yes);
    pdv::ui::setModalHandler(&semDialogos);
    pdv::core::definirInstalacao(pdv::core::lerInstalacao(QStringLiteral(PDV_SOURCE_DIR "/app/Pdv.ini")));
    pdv::db::prepareEmbeddedEngine();
    // The process id keeps two simultaneous runs out of each other's database and capture file.
    const QString dir = QDir::tempPath() + QStringLiteral("/pdv-bench-sat-%1").arg(getpid());
    QDir().mkpath(dir);
    QDir::setCurrent(dir);  // KITLOG.TXT
    int rc = 0;
    {
        // The inner block makes the data module and the objects built on it go away before the
        // directory is deleted below.
        pdv::core::TDados dados;
        pdv::bench::AbreBancoDeBench(dados, dir);
        pdv::core::schema::ensureColunasImpressora(dados.Conexao);
        Loja loja{dados, dir + QStringLiteral("/cupom.prn")};
        loja.ex("insert into EMPRESA (CODIGO, RAZAO, FANTASIA, CNPJ, IE, ENDERECO, NUMERO, BAIRRO, CIDADE, UF, CEP, "
                "ID_UF, ID_CIDADE, CRT, EXIBE_ESTOQUE_FISCAL, ID_CAIXA_GERAL, ID_PLANO_VENDA, TIPO, PRAZO_MAXIMO, "
                "CHECA_LIMITE) values (1, 'LOJA TESTE LTDA', 'LOJA TESTE', '11.222.333/0001-81', '111.111.111.111', "
                "'RUA A', '10', 'CENTRO', 'SAO PAULO', 'SP', '01001-000', 35, 3550308, 1, 'N', 1, 10, 'JURÍDICA', 0, 'N')");
        loja.ex("insert into CONFIG (CODIGO, CNPJ, EMPRESA) values (1, '16716114000172', 'PDV Sistema')");
        loja.ex("insert into VENDAS_PARAMETROS (EMPRESA, AMBIENTE, VERSAODF, TIPO_APLICATIVO, CLIENTE_PADRAO, "
                "VENDEDOR_PADRAO, CODIGO_ATIVACAO, CODIGO_VINCULACAO, CFE_VERSAO) values (1, 0, 4, 'S', 1, 1, "
                "'123456789', :s, '0.07')",
                {{"s", QString(342, QLatin1Char('A')) + QStringLiteral("==")}});
        // PORTA points the terminal's printer at the same file that f10() deletes and then checks.
        // NOME must be this computer's name, which is also assigned to nometerminal below.
        loja.ex("insert into VENDAS_TERMINAIS (NOME, EMPRESA, EH_CAIXA, PDV, FLAG, SERIE, NUMERACAO_INICIAL, MODELO, "
                "PORTA, TIPOIMPRESSORA, USAGAVETA, IMPRIME, COLUNAS, ESPACO_ENTRE_LINHAS, LINHAS_ENTRE_CUPOM, "
                "TIPO_SAT_DLL, CAMINHO_SAT_DLL) values (:n, 1, 'S', 'S', 'N', '1', '1', 'EPSON', :p, '2', 'N', 'N', 48, "
                "'0', '0', 'satDinamico_cdecl', :l)",
                {{"n", dados.Getcomputer()}, {"p", QStringLiteral("FILE:") + loja.cupom}, {"l", PDV_SAT_STANDIN}});
        pdv::bench::GravaCaixaAberto(dados);
        loja.ex("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, ATALHO) values (1, 'DINHEIRO', 'D', 'S', 'D')");
        // The code matches the NCM given to every product below.
        loja.ex("insert into IBPT (CODIGO, NACIONALFEDERAL, IMPORTADOSFEDERAL, ESTADUAL, MUNICIPAL) "
                "values ('19059090', '4.20', '6.10', '18.00', '0.00')");
        {
            pdv::db::Transaction tx(dados.Conexao);
            for (int i = 1; i <= kItens; ++i)
                loja.ex("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, UNIDADE, NCM, CFOP, CSTICMS, CSOSN, "
                        "CSTS, ALIQ_ICM, ALIQ_PIS, ALIQ_COF, PR_VENDA, ATIVO, QTD_FISCAL, QTD_ATUAL) values (:c, 1, :d, "
                        "'SEM GTIN', 'UN', '19059090', '5102', '000', '102', '49', 0, 0, 0, 2.50, 'S', 100000, 100000)",
                        {{"c", i}, {"d", QStringLiteral("PRODUTO %1").arg(i)}});
            tx.commit();
        }
        pdv::bench::EntraNoCaixa(dados);
        dados.nometerminal = dados.Getcomputer();

        // dm keeps the address of sat, so sat is declared first and destroyed after it. The
        // registration fills loja.servicos, which f10() hands to each closing form.
        pdv::closing::TDMSat sat(dados);
        pdv::closing::TdmNFe dm(dados);
        dm.sat = &sat;
        pdv::closing::RegistraEmissaoNFCe(loja.servicos, dm);

        // The unit the sale is measured in.
        const double vazio = pdv::bench::MedeTransacaoVazia(dados.Conexao);

        auto medir = [&](const char* caminho, const char* alvo) -> double {
            std::vector<double> tempos;
            pdv::db::ContadoresBanco soma;
            // Rounds -2 and -1 are warm-up: 15 rounds mean 17 sales, of which 15 are counted. A
            // failure in any round, warm-up included, sets rc and ends the loop.
            for (int r = -2; r < rodadas && rc == 0; ++r) {
                const int v = loja.venda();
                // The counters are read on either side of f10(), after the sale is stored, so
                // writing the open sale is not charged to the closing.
                const pdv::db::ContadoresBanco c0 = pdv::db::lerContadores(dados.Conexao);
                const double t = loja.f10(v);
                const pdv::db::ContadoresBanco d = pdv::db::diferenca(c0, pdv::db::lerContadores(dados.Conexao));
                if (r >= 0) {
                    soma.proximaTransacao += d.proximaTransacao;
                    soma.paginasGravadas += d.paginasGravadas;
                }
                if (t < 0 || loja.situacao(v) != QLatin1String("T")) {
                    std::fprintf(stderr, "a venda %d não terminou (%s): %s\n", v, qPrintable(loja.situacao(v)),
                                 qPrintable(semDialogos.ultima));
                    rc = 1;
                } else if (r >= 0) {
                    tempos.push_back(t);
                }
            }
            // rc still 0 means at least one time was stored, so max_element has an element to
            // point at. The target in alvo is only printed; it does not affect the exit status.
            if (rc == 0)
                std::printf("CF-e de %d itens pelo %s, F10 até os bytes do extrato: n=%zu  mediana %.1f ms  p90 %.1f ms  "
                            "max %.1f ms  (alvo < %s)\n",
                            kItens, caminho, tempos.size(), Mediana(tempos), Percentil(tempos, 0.9),
                            *std::max_element(tempos.begin(), tempos.end()), alvo);
            if (rc == 0)
                std::printf("  por venda: %.1f transações, %.1f páginas gravadas; mediana / transação vazia %.0f\n",
                            double(soma.proximaTransacao) / double(tempos.size()),
                            double(soma.paginasGravadas) / double(tempos.size()), Mediana(tempos) / vazio);
            return Mediana(tempos);
        };
        const double biblioteca = medir("SAT (biblioteca)", "150 ms");

        pdv::teste::sat::IntegradorProcesso proc("bench");
        loja.ex("update VENDAS_PARAMETROS set TIPO_APLICATIVO = 'M'");
        loja.ex("update VENDAS_TERMINAIS set TIPO_SAT_DLL = 'mfe_Integrador_XML', PASTA_INTEGRADOR_INPUT = :i, "
                "PASTA_INTEGRADOR_OUTPUT = :o",
                {{"i", QString::fromStdString(proc.entrada.string())}, {"o", QString::fromStdString(proc.saida.string())}});
        // The same sat object served the library run, so its kit is uninitialised between the two
        // passes, once the new settings are in the database.
        sat.KitSAT1.DesInicializar();
        if (rc == 0) {
            const double integrador = medir("MF-e (integrador)", "400 ms");
            if (rc == 0) {
                // For example, medians of 90 ms and 50 ms give 1.80 and pass, while 110 ms and 50
                // ms give 2.20 and exit status 2. The comparison uses the unrounded ratio, so
                // 2.004 prints as 2.00 with ACIMA.
                const double razao = integrador / biblioteca;
                std::printf("MF-e / SAT pela biblioteca = %.2f (meta <= 2) %s\n", razao, razao <= 2 ? "ok" : "ACIMA");
                if (razao > 2) rc = 2;
            }
        }
        // Reached on failure too, since medir reports through rc instead of leaving the function.
        proc.Parar();
    }
    QDir(dir).removeRecursively();
    return rc;
}

int main(int argc, char** argv)
{
    return pdv::bench::Executa([&] { return principal(argc, argv); });
}
