// Tables and delivery on the embedded database: Ctrl+S on a table of 100
// items, from the key to the last byte on the capture ports of the check,
// the bar and the kitchen; the transfer of a 100-item comanda into an
// occupied table; and the phone search per keystroke on 100,000 persons.
// The machine's load and the cost of a durable commit on the same disk are
// printed beside them: with forced writes on, a commit waits for the disk.
//
//   bench_restaurante
//   PDV_BENCH_RAPIDO=1 bench_restaurante   (10,000 persons, 5,000 products, few rounds)
//
// Exit status 1 when a transfer is refused.
#include "backoffice/uDMEstoque.h"
#include "core/Instalacao.h"
#include "core/Udados.h"
#include "core/schema/Schema.h"
#include "core/schema/TabelasImpressao.h"
#include "platform/db/FirebirdEngine.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Modal.h"
#include "sale/ConfigVenda.h"
#include "sale/Delivery.h"
#include "sale/Mesas.h"
#include "sale/Tickets.h"
#include "sale/uPDV.h"
#include "sale/Venda.h"
#include "support/BancoBench.h"
#include "support/BenchSaida.h"
#include "support/SemTela.h"
#include "support/SemDialogos.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

// Works on a sorted copy, since v comes by value, so the caller's samples keep the order they were
// taken in. It picks an existing sample by rounded rank and does not interpolate: with 50 samples,
// p 0.5 gives 24.5 + 0.5 = index 25, and p 0.99 gives 49.01, index 49, which is the maximum.
double percentil(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    // Has to come before the index: size() is unsigned, so size() - 1 on an empty vector would
    // wrap to a huge number.
    if (v.empty()) return 0;
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// Prints nothing when the file can't be opened. The line read keeps its own newline, so the format
// has none.
void carga()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (f.open(QIODevice::ReadOnly)) std::printf("carga da máquina (1/5/15 min): %s", f.readLine().constData());
}

void relata(const char* nome, const std::vector<double>& ms)
{
    std::printf("%-52s n=%zu  mediana %.2f ms  p99 %.2f ms  max %.2f ms\n", nome, ms.size(), percentil(ms, 0.5),
                percentil(ms, 0.99), percentil(ms, 1.0));
}

// 100 items on a sale (half of them drinks), as the item entry leaves them.
void itens(pdv::db::Connection& db, int venda, int mesa)
{
    // One transaction around the block, so the 100 rows cost a single commit.
    pdv::db::Transaction tx(db);
    // The product is 1 + mod(i, 2): an odd i gives product 2, the drink, and an even i gives
    // product 1. Multiples of 3 carry the note, so i = 3 is a drink with SEM GELO and i = 4 a dish
    // without a note. The first arg fills %1 with the sale, the second %2 with the table.
    db.execute(QStringLiteral("execute block as declare i integer = 1; begin while (i <= 100) do begin "
                              "insert into VENDAS_DETALHE (CODIGO, FKVENDA, FK_MESA, ID_PRODUTO, ITEM, QTD, PRECO, VALOR_ITEM, "
                              "TOTAL, SITUACAO, OBSERVACAO) values (next value for GEN_VENDAS_DETALHE_ID, %1, %2, "
                              "1 + mod(:i, 2), :i, 1, 10, 10, 10, 'X', iif(mod(:i, 3) = 0, 'SEM GELO', null)); "
                              "i = i + 1; end end")
                   .arg(venda)
                   .arg(mesa));
    tx.commit();
}

}  // namespace

// Fills one database and runs the measurements on it in turn, so the later blocks see the rows the
// earlier ones left. Refused transfers are counted in falhas and set the exit status at the end.
int principal(int argc, char** argv)
{
    // Qt settles its platform plugin while QApplication is constructed, so this call has to stay
    // ahead of it.
    pdv::bench::PlataformaSemTela();
    QApplication app(argc, argv);
    // The handler is registered by address, so this object must outlive whatever may open a
    // dialog. Being declared before dados and the screens, it is destroyed after them.
    pdv::test::SemDialogos semDialogos(pdv::ui::Answer::No, pdv::test::SemDialogos::Eco::Erro);
    pdv::ui::setModalHandler(&semDialogos);
    pdv::core::definirInstalacao(pdv::core::lerInstalacao(QStringLiteral(PDV_SOURCE_DIR "/app/Pdv.ini")));
    pdv::db::prepareEmbeddedEngine();
    // The process id in the name keeps two runs at the same time out of each other's database and
    // capture files.
    const QString dir = QDir::tempPath() + QStringLiteral("/pdv-bench-restaurante-%1").arg(getpid());
    QDir().mkpath(dir);
    pdv::core::TDados dados;
    const QString banco = pdv::bench::AbreBancoDeBench(dados, dir);
    auto& db = dados.Conexao;
    pdv::core::schema::ensureColunasImpressora(db);
    db.execute(QStringLiteral("insert into EMPRESA (CODIGO, RAZAO, FANTASIA) values (1, 'LOJA', 'LOJA')"));
    // Each port gets a file of its own in the run's directory, so a print writes to three separate
    // destinations. NOME is this computer's name, the same value nometerminal receives below.
    db.execute(QStringLiteral("insert into VENDAS_TERMINAIS (NOME, EMPRESA, EH_CAIXA, RESTAURANTE, TIPOIMPRESSORA, MODELO, "
                              "PORTA, CAMINHO_BAR, CAMINHO_COZINHA, COLUNAS) values (:n, 1, 'S', 'S', '2', 'EPSON', :p, :b, :c, 48)"),
               {{QStringLiteral("n"), dados.Getcomputer()},
                {QStringLiteral("p"), QStringLiteral("FILE:") + dir + QStringLiteral("/caixa.prn")},
                {QStringLiteral("b"), QStringLiteral("FILE:") + dir + QStringLiteral("/bar.prn")},
                {QStringLiteral("c"), QStringLiteral("FILE:") + dir + QStringLiteral("/cozinha.prn")}});
    db.execute(QStringLiteral("insert into PESSOA (CODIGO, EMPRESA, RAZAO, CLI, ATIVO) values (1, 1, 'CONSUMIDOR FINAL', 'S', 'S')"));
    db.execute(QStringLiteral("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, UNIDADE, PR_VENDA, ATIVO) values "
                              "(1, 1, 'PRATO FEITO DA CASA', 'UN', 10, 'S')"));
    // This product differs from the first in having TIPO_ALIMENTO 'B'. The codes 1 and 2 are fixed
    // because itens() computes them.
    db.execute(QStringLiteral("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, UNIDADE, PR_VENDA, ATIVO, TIPO_ALIMENTO) values "
                              "(2, 1, 'CERVEJA LATA 350ML', 'UN', 10, 'S', 'B')"));
    // Codes 1 to 100 are tables and 101 to 200 comandas, all starting as 'L'. The blocks below
    // share them out: 1 for the print, 2 to 41 and 101 to 140 for the transfers, 200 for the
    // one-row update.
    db.execute(QStringLiteral("execute block as declare i integer = 1; begin while (i <= 200) do begin "
                              "insert into MESAS (CODIGO, DESCRICAO, SITUACAO) values (:i, iif(:i > 100, 'COMANDA', 'MESA'), 'L'); "
                              "i = i + 1; end end"));
    // The session fields are set by hand, as no login runs here. The company and the terminal name
    // must match the rows inserted above.
    dados.idEmpresa = 1;
    dados.idUsuario = 1;
    dados.idCaixa = 2;
    dados.Lote = 1;
    dados.FTIpoPDV = QStringLiteral("RESTAURANTE");
    dados.nometerminal = dados.Getcomputer();
    dados.TerminalCaixa = true;
    pdv::sale::ConfigVenda cfg;
    cfg.empresa = 1;
    cfg.clientePadrao = 1;
    // The same sale object is handed to the tables here and to the delivery search below.
    pdv::sale::TVenda venda(dados, cfg);
    pdv::sale::TMesas mesas(dados, cfg, venda);
    carga();
    // A quick run: a tenth of the persons and products, a few rounds.
    const bool rapido = pdv::bench::Rapido();
    const int pessoas = rapido ? 10000 : 100000, produtos = rapido ? 5000 : 50000;
    int falhas = 0;

    // What the disk asks of every commit: an empty transaction and one that
    // changes one row.
    {
        std::vector<double> vazio, linha;
        for (int i = 0; i < (rapido ? 5 : 40); ++i) {
            QElapsedTimer t;
            t.start();
            {
                pdv::db::Transaction tx(db);
                tx.commit();
            }
            // Read after the inner scope has closed, so the transaction's destructor is part of
            // the time. The one-row sample is taken the same way.
            vazio.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            {
                pdv::db::Transaction tx(db);
                // The value is the round number, so each round really changes the row instead of
                // writing back what it already holds.
                db.execute(QStringLiteral("update MESAS set NOME = :n where CODIGO = 200"), {{QStringLiteral("n"), i}});
                tx.commit();
            }
            linha.push_back(t.nsecsElapsed() / 1e6);
        }
        relata("commit vazio", vazio);
        relata("commit de uma linha", linha);
    }

    // Ctrl+S on table 1 with 100 items.
    {
        const int v = mesas.OcupaMesa(1).venda;
        itens(db, v, 1);
        pdv::sale::TImpressaoTickets tickets(dados);
        std::vector<double> ms;
        // The first rounds are run but dropped below, leaving 50 samples of 60, or 5 of 6 in a
        // quick run. This number must stay below the number of rounds, or the erase would run past
        // the end.
        const int aquecimento = rapido ? 1 : 10;
        for (int i = 0; i < (rapido ? 6 : 60); ++i) {
            QElapsedTimer t;
            t.start();
            tickets.ImprimePedidoMesa(v);
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
        ms.erase(ms.begin(), ms.begin() + aquecimento);
        relata("Ctrl+S, mesa de 100 itens (3 portas)", ms);
    }
    // A comanda of 100 items into an occupied table of 100 items.
    {
        std::vector<double> ms;
        for (int i = 0; i < (rapido ? 3 : 40); ++i) {
            // Each round takes a fresh pair, from 101 into 2 up to 140 into 41, so no transfer
            // meets the result of an earlier one. More than 99 rounds would run out of tables
            // below the first comanda.
            const int comanda = 101 + i, mesa = 2 + i;
            // Both sales are opened and filled before the timer starts, so the time covers the
            // transfer alone.
            itens(db, mesas.OcupaMesa(comanda).venda, comanda);
            itens(db, mesas.OcupaMesa(mesa).venda, mesa);
            QElapsedTimer t;
            t.start();
            const QString erro = mesas.Transfere(QString::number(comanda), QString::number(mesa));
            ms.push_back(t.nsecsElapsed() / 1e6);
            // An empty text means the transfer went through. A refusal is reported and counted,
            // and the remaining rounds still run.
            if (!erro.isEmpty()) {
                std::fprintf(stderr, "transferencia: %s\n", qPrintable(erro));
                ++falhas;
            }
        }
        relata("transferência de comanda de 100 itens p/ mesa ocupada", ms);
    }
    // 100,000 persons; the search runs at each keystroke of the number.
    {
        // This timer hides the function carga() until the block ends; the call near the end of
        // principal reaches the function again.
        QElapsedTimer carga;
        carga.start();
        // Starts at 2 because person 1 is the default customer. Blocks of 10,000 rows run from 2
        // to 10,001 up to 90,002 to 100,001, which makes exactly the number of persons asked for.
        for (int de = 2; de <= pessoas + 1; de += 10000)
            db.execute(QStringLiteral("execute block as declare i integer = %2; begin while (i <= %1) do begin "
                                      "insert into PESSOA (CODIGO, EMPRESA, RAZAO, FANTASIA, CELULAR1, CLI, ATIVO) values (:i, 1, "
                                      "'CLIENTE ' || :i, 'CLIENTE ' || :i, '19' || (900000000 + :i * 7919 - 1), 'S', 'S'); "
                                      "i = i + 1; end end")
                           .arg(std::min(pessoas + 1, de + 9999))
                           .arg(de));
        std::printf("%d pessoas carregadas em %.0f ms\n", pessoas, carga.nsecsElapsed() / 1e6);
        pdv::sale::TDelivery delivery(dados, cfg, venda);
        // Indexed by the number of digits typed, 1 to 9; slot 0 stays empty.
        std::vector<double> ms, porTecla[10];
        size_t achados = 0;
        for (int n = 0; n < (rapido ? 2 : 20); ++n) {
            // Must repeat the formula of the load, or the number would belong to nobody. Round 0
            // takes person 1000: 900000000 + 7919000 - 1 = 907918999. The '19' stored in front is
            // not typed. The highest code used is 86,747, or 5,513 in a quick run, both within the
            // persons loaded.
            const QString numero = QString::number(900000000 + (1000 + n * 4513) * 7919 - 1);
            for (int k = 1; k <= 9; ++k) {
                QElapsedTimer t;
                t.start();
                // The sum is printed at the end, so a search that found nothing would show beside
                // its times.
                achados += delivery.PesquisaFone(numero.left(k)).size();
                ms.push_back(t.nsecsElapsed() / 1e6);
                porTecla[k].push_back(ms.back());
            }
        }
        relata(QStringLiteral("busca por celular a cada tecla (%1 pessoas)").arg(pessoas).toUtf8().constData(), ms);
        for (int k = 1; k <= 9; ++k)
            std::printf("  %d dígito(s): mediana %.2f ms  max %.2f ms\n", k, percentil(porTecla[k], 0.5), percentil(porTecla[k], 1.0));
        std::printf("(%zu clientes listados ao todo)\n", achados);
    }
    // The tables tab's product grid at each keystroke of a description,
    // 50,000 products: from the start and, with PESQUISA_POR_PARTE, anywhere
    // (through the detailed search's index).
    {
        // Starts at 10, clear of products 1 and 2, and ends at produtos + 9, which gives exactly
        // the number of products asked for. Code 1123 becomes 'ITEM123 PRODUTO 1123'.
        for (int de = 10; de <= produtos + 9; de += 5000)
            db.execute(QStringLiteral("execute block as declare i integer = %2; begin while (i <= %1) do begin "
                                      "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, UNIDADE, PR_VENDA, QTD_ATUAL, ATIVO) values "
                                      "(:i, 1, 'ITEM' || mod(:i, 500) || ' PRODUTO ' || :i, 'UN', 1 + mod(:i, 97), 1000, 'S'); "
                                      "i = i + 1; end end")
                           .arg(std::min(produtos + 9, de + 4999))
                           .arg(de));
        pdv::backoffice::TDMEstoque estoque(db);
        const char* prefixos[] = {"I", "IT", "ITEM", "ITEM1", "ITEM12", "ITEM123", "ITEM123 P", "ITEM45", "ITEM456 PRODUTO 1"};
        const char* partes[] = {"P", "PR", "PRODUTO", "PRODUTO 1", "PRODUTO 12", "PRODUTO 123", "456 PRODUTO", "M12 PRODUTO", "PRODUTO 4567"};
        for (const bool parte : {false, true}) {
            // No where clause is needed, as the database holds a single company.
            db.execute(QStringLiteral("update EMPRESA set PESQUISA_POR_PARTE = :p"), {{QStringLiteral("p"), parte ? "S" : "N"}});
            // Reopened so that dados reads the flag just written; the screen is built after this,
            // one for each mode.
            dados.qryEmpresa.close();
            dados.qryEmpresa.open();
            pdv::sale::TFrmPDV tela(dados, estoque);
            tela.resize(1280, 800);
            tela.show();
            // Lets the events of showing the window run before the first timing, so they don't
            // fall on the first keystroke.
            app.processEvents();
            std::vector<double> ms;
            for (int r = 0; r < (rapido ? 2 : 20); ++r)
                for (const char* texto : parte ? partes : prefixos) {
                    const QString t = QString::fromLatin1(texto);
                    QElapsedTimer e;
                    e.start();
                    tela.edtProdutoR->setText(t);
                    // The handler is called directly after the text is set. The processEvents that
                    // follows runs what was queued, so that work counts in the keystroke too.
                    tela.edtProdutoRChange(t);
                    app.processEvents();
                    ms.push_back(e.nsecsElapsed() / 1e6);
                }
            // Kept in a variable because relata receives a bare pointer into these bytes.
            const QByteArray nome = QStringLiteral("grade de produtos da aba, por %1 (%2 produtos)")
                                        .arg(parte ? QStringLiteral("parte") : QStringLiteral("prefixo"))
                                        .arg(produtos)
                                        .toUtf8();
            relata(nome.constData(), ms);
        }
    }
    // The load again, to compare with the first reading: a change during the run puts the times in
    // doubt.
    carga();
    // The connection is closed before its file is removed. The recursive removal then takes the
    // capture files along with the directory.
    db.close();
    QFile::remove(banco);
    QDir(dir).removeRecursively();
    return falhas ? 1 : 0;
}

// The lambda holds argc and argv by reference, and what Executa returns becomes the exit status.
int main(int argc, char** argv)
{
    return pdv::bench::Executa([&] { return principal(argc, argv); });
}
