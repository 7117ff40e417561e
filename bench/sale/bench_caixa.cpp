// The till's day on the embedded database: a period of 2,000 sales (three
// payment lines each) and 200 receipts of receivables. F8 to the filled
// summary, F10 to the till closed with the roll report on a capture file,
// and a cash-out save.
//
//   bench_caixa
//   PDV_BENCH_VENDAS=1000,10000,100000 bench_caixa   (one period per size)
//
// Exit status 1 when a closing did not print or a dialog was asked.
#include "core/Instalacao.h"
#include "core/Udados.h"
#include "peripherals/posprinter/udmImpressao.h"
#include "platform/ui/Modal.h"
#include "sale/MovimentoCaixa.h"
#include "sale/ResumoCaixa.h"
#include "sale/uResumoCaixa.h"
#include "support/BancoBench.h"
#include "support/BenchSaida.h"
#include "support/BenchStats.h"
#include "support/SemTela.h"
#include "support/SemDialogos.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

// The target is printed beside the times and not compared with them, so a slow run does not change
// the exit status. The empty check keeps max_element's end iterator from being dereferenced.
void relata(const char* nome, const std::vector<double>& ms, double meta)
{
    std::printf("%-52s n=%zu  mediana %.2f ms  max %.2f ms  (meta < %.0f ms)\n", nome, ms.size(), pdv::bench::Mediana(ms),
                ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()), meta);
}

// One period of `vendas` sales on a database of its own: loads it, times F8,
// F10 and the cash out and prints the rows. Returns the closings that did not
// print.
int MedeCaixa(int vendas)
{
    // The size is part of the name as well as the process id, so periods of different sizes in one
    // run get separate directories.
    const QString dir = QDir::tempPath() + QStringLiteral("/pdv-bench-caixa-%1-%2").arg(getpid()).arg(vendas);
    QDir().mkpath(dir);
    pdv::core::TDados dados;
    const QString banco = pdv::bench::AbreBancoDeBench(dados, dir);
    auto& db = dados.Conexao;
    // Shorthand for the fixed statements; those with parameters or a computed size call db.execute
    // directly.
    const auto sql = [&](const char* t) { db.execute(QString::fromUtf8(t)); };
    sql("insert into EMPRESA (CODIGO, RAZAO, FANTASIA, ID_CAIXA_GERAL, ID_PLANO_VENDA, EXIBE_RESUMO_CAIXA) values "
        "(1, 'LOJA', 'LOJA', 1, 2, 'S')");
    db.execute(QStringLiteral("insert into VENDAS_TERMINAIS (NOME, EMPRESA, EH_CAIXA, PDV, TIPOFECHAMENTO, MEIAFOLHA, COLUNAS) "
                              "values (:n, 1, 'S', 'S', '3', 'N', 48)"),
               {{QStringLiteral("n"), dados.Getcomputer()}});
    sql("insert into USUARIOS (CODIGO, LOGIN, ATIVO) values (1, 'CAIXA', 'S')");
    sql("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, GERACR, FKCONTADESTINO) values "
        "(1, 'DINHEIRO', 'D', 'S', 'X', 1)");
    sql("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, GERACR, FKCONTADESTINO) values "
        "(2, 'PIX', 'I', 'S', 'X', 3)");
    sql("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, GERACR) values (3, 'CARTAO', 'C', 'S', 'R')");
    // Plan 11 is the one the cash-outs at the end are booked on; plan 2 is the company's
    // ID_PLANO_VENDA.
    sql("insert into PLANO (CODIGO, DESCRICAO, TIPO) values (11, 'RETIRADA', 'D')");
    sql("insert into PLANO (CODIGO, DESCRICAO, TIPO) values (2, 'VENDAS', 'C')");
    // Account 2 is the till: the sales, the movements and dados.idCaixa refer to it, with user 1
    // and lot 1. Changing one of these numbers means changing them all.
    sql("insert into CONTAS (CODIGO, EMPRESA, DESCRICAO, TIPO, SITUACAO, ATIVO, ID_USUARIO, LOTE) values "
        "(2, 1, 'CAIXA 01', 'S', 'A', 'S', 1, 1)");
    // The opening takes movement code 1, which is why the sales' movements below are numbered from
    // i + 1.
    sql("insert into CONTAS_MOVIMENTO (CODIGO, ID_CONTA_CAIXA, ID_USUARIO, HISTORICO, DATA, ENTRADA, SAIDA, FKVENDA, LOTE) "
        "values (1, 2, 1, 'ABERTURA DE CAIXA', CURRENT_TIMESTAMP, 100, 0, 0, 1)");
    QElapsedTimer carga;
    carga.start();
    // The payments of sale i take the codes 3i, 3i + 1 and 3i + 2, so sale 1 has 3 to 5 and sale 2
    // has 6 to 8, with no clash. They add up to the sale's total: 12 less 2 of change, plus 10,
    // plus 10, is 30, the same amount as the movement.
    db.execute(QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
        "insert into VENDAS_MASTER (CODIGO, FKEMPRESA, DATA_EMISSAO, FK_USUARIO, FK_CAIXA, LOTE, TOTAL, SITUACAO, NOME) "
        "values (:i, 1, CURRENT_DATE, 1, 2, 1, 30, 'F', 'CONSUMIDOR FINAL'); "
        "insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, TROCO) values (:i * 3, :i, 1, 'D', 12, 2); "
        "insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, TROCO) values (:i * 3 + 1, :i, 2, 'I', 10, 0); "
        "insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, TROCO) values (:i * 3 + 2, :i, 3, 'C', 10, 0); "
        "insert into CONTAS_MOVIMENTO (CODIGO, ID_CONTA_CAIXA, ID_USUARIO, HISTORICO, DATA, ENTRADA, SAIDA, FKVENDA, LOTE) "
                              "values (:i + 1, 2, 1, 'REF.VENDA', CURRENT_TIMESTAMP, 30, 0, :i, 1); i = i + 1; end end")
                   .arg(vendas));
    // The form is 1 + mod(i, 2), so the 200 receipts of 5 split evenly: 100 in form 1 and 100 in
    // form 2.
    sql("execute block as declare i integer = 1; begin while (i <= 200) do begin "
        "insert into PESSOA (CODIGO, EMPRESA, RAZAO, CLI, ATIVO) values (:i, 1, 'CLIENTE ' || :i, 'S', 'S'); "
        "insert into CRECEBER (CODIGO, FKEMPRESA, FKCLIENTE, VALOR) values (:i, 1, :i, 50); "
        "insert into CRRECEBIMENTO (CODIGO, FKRECEBER, FKCLIENTE, FKUSUARIO, ID_SUBCAIXA, VALOR_RECEBIDO, FK_FORMA_PGTO) "
        "values (:i, :i, :i, 1, 1, 5, 1 + mod(:i, 2)); i = i + 1; end end");
    // Comes after the last insert and before the first timing; its own time is included in the
    // loading time printed next.
    pdv::bench::AposCarga(db);
    std::printf("período de %d vendas (3 pagamentos cada) e 200 recebimentos carregado em %.0f ms\n", vendas,
                carga.nsecsElapsed() / 1e6);

    dados.idEmpresa = 1;
    dados.idUsuario = 1;
    dados.vUsuario = QStringLiteral("CAIXA");
    dados.vConta = QStringLiteral("CAIXA 01");
    dados.idCaixa = 2;
    dados.Lote = 1;
    const QString captura = dir + QStringLiteral("/captura.prn");
    pdv::peripherals::TDMImpressao impressora;
    // Gives the printer its settings straight from here, with the capture file as the port. The
    // lambda holds captura by reference, so captura must be declared before impressora and outlive
    // it.
    impressora.LerTerminal = [&] {
        pdv::peripherals::TTerminalImpressora t;
        t.TipoImpressora = "2";
        t.Modelo = "EPSON";
        t.Porta = captura.toStdString();
        return t;
    };
    // Without this, a pause after each printer command would be counted in the F10 time.
    impressora.KitPosPrinter1.PausaAposComandoMs = 0;

    std::vector<double> f8, f10, sangria;
    int linhas = 0;
    int falhas = 0;
    // Fewer samples of the big periods, where a sample may take seconds.
    const bool grande = vendas > 20000;
    for (int i = 0; i < (grande ? 5 : 20); ++i) {
        QElapsedTimer t;
        // Started before the form is constructed, so building it, filling it and showing it all
        // count. The form is hidden and destroyed after the sample is taken.
        t.start();
        pdv::sale::TfrmResumoCaixa f(dados, nullptr, &impressora);
        f.FLote = 1;
        f.FUsuario = 1;
        f.Tag = 1;
        f.VwResumo = true;
        f.show();
        f8.push_back(t.nsecsElapsed() / 1e6);
        // Read from the grid and printed with the results, so a summary that came up empty would
        // be noticed.
        linhas = f.DBGridEh1->rowCount();
        f.hide();
    }
    for (int i = 0; i < (grande ? 3 : 10); ++i) {
        // Undoes the previous round: the stored summary goes, the till is open again with its user
        // and lot, and the old capture file is removed. A file left behind would make the size
        // test below pass for a closing that printed nothing.
        db.execute(QStringLiteral("delete from CAIXA where RESUMO_CAIXA = 'S'"));
        db.execute(QStringLiteral("update CONTAS set SITUACAO = 'A', ID_USUARIO = 1, LOTE = 1 where CODIGO = 2"));
        QFile::remove(captura);
        pdv::sale::TfrmResumoCaixa f(dados, nullptr, &impressora);
        f.FLote = 1;
        f.FUsuario = 1;
        f.Tag = 1;
        f.show();
        // Types in exactly the amount the summary expects, so the closing has no difference to
        // deal with. This and the showing of the form stay outside the timer.
        f.edtValor->setText(QString::fromStdString(f.resumo()->esperado().toBr(2)));
        QElapsedTimer t;
        t.start();
        f.btnFinalizarClick();
        // The account is closed only when the form allows it, and inside the timer, because the
        // time measured runs up to the closed till.
        if (f.podeFecharCaixa()) pdv::sale::FechaContaCaixa(dados, 0);
        f10.push_back(t.nsecsElapsed() / 1e6);
        // QFile gives size 0 for a missing file too, so this catches a refused closing, a report
        // that was not written and an empty one.
        if (!f.podeFecharCaixa() || QFile(captura).size() == 0) {
            std::fprintf(stderr, "o fechamento não imprimiu\n");
            ++falhas;
        }
    }
    // The last closing left the till closed; the cash-outs need it open.
    db.execute(QStringLiteral("update CONTAS set SITUACAO = 'A', ID_USUARIO = 1, LOTE = 1 where CODIGO = 2"));
    for (int i = 0; i < (grande ? 10 : 50); ++i) {
        QElapsedTimer t;
        t.start();
        // Each round saves 1.00 on plan 11. The rounds are not undone, so later ones run on top of
        // the earlier ones.
        pdv::sale::GravaMovimento(dados, {QString::fromLatin1(pdv::sale::kSangria), QStringLiteral("PAGTO"),
                                          pdv::Currency(1), 11, pdv::sale::DestinoSangria::Retirada});
        sangria.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("Caixa, %d vendas e 200 recebimentos no período (banco embutido), resumo com %d linhas:\n", vendas, linhas);
    relata("F8 até o resumo preenchido", f8, 100);
    relata("F10 até o caixa fechado (relatório na bobina)", f10, 300);
    relata("sangria gravada (saldo, movimento e lançamento)", sangria, 50);
    db.close();
    QFile::remove(banco);
    QFile::remove(captura);
    // rmdir removes a directory only when it is empty, so the database and the capture file have
    // to go first.
    QDir().rmdir(dir);
    return falhas;
}

}  // namespace

int principal(int argc, char** argv)
{
    pdv::bench::PlataformaSemTela();
    QApplication app(argc, argv);
    pdv::test::SemDialogos semDialogos(pdv::ui::Answer::No, pdv::test::SemDialogos::Eco::Erro);
    pdv::ui::setModalHandler(&semDialogos);
    pdv::core::definirInstalacao(pdv::core::lerInstalacao(QStringLiteral(PDV_SOURCE_DIR "/app/Pdv.ini")));
    // Done once, before the first period opens its database.
    pdv::db::prepareEmbeddedEngine();
    int falhas = 0;
    // Without the variable a single period of 2,000 sales runs. "1000, 10000" gives two, as spaces
    // are trimmed and empty parts dropped. The failures of all periods are added up.
    for (const QString& n : qEnvironmentVariable("PDV_BENCH_VENDAS", QStringLiteral("2000")).split(QLatin1Char(','), Qt::SkipEmptyParts))
        falhas += MedeCaixa(n.trimmed().toInt());
    // The handler is shared by the periods, so this counts the dialogs of the whole run.
    if (semDialogos.mensagens) std::fprintf(stderr, "%d diálogos inesperados\n", semDialogos.mensagens);
    // Times of a closing that did not print, or that stopped on a question,
    // are not the closing's times.
    if (falhas || semDialogos.mensagens) {
        std::fprintf(stderr, "%d fechamentos sem impressão: medição inválida\n", falhas);
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    return pdv::bench::Executa([&] { return principal(argc, argv); });
}
