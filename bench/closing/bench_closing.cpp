// Conclusion of a 300-item sale on the embedded database: a discount spread
// over the items and three payment lines (cash, customer account, credit
// card posted to the ledger in three instalments with a fee). Timed from F10
// on the closing form to the next sale being open.
//
//   bench_closing [rounds]
#include "closing/uFechaVenda.h"
#include "core/Instalacao.h"
#include "core/Udados.h"
#include "core/schema/Schema.h"
#include "platform/db/FirebirdEngine.h"
#include "platform/db/Query.h"
#include "platform/ui/Modal.h"
#include "sale/ConfigVenda.h"
#include "sale/Venda.h"
#include "support/BancoBench.h"
#include "support/BenchSaida.h"
#include "support/SemTela.h"
#include "support/BenchStats.h"
#include "support/SemDialogos.h"
#include "support/VendaBench.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTableWidget>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

using pdv::bench::Mediana;

int principal(int argc, char** argv)
{
    pdv::bench::PlataformaSemTela();
    QApplication app(argc, argv);
    // Text that is not a number reads as 0 and becomes 1, so there is at least one round and the
    // median and maximum have a value to work on.
    const int rodadas = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    pdv::test::SemDialogos semDialogos(pdv::ui::Answer::Yes, pdv::test::SemDialogos::Eco::Erro);
    pdv::ui::setModalHandler(&semDialogos);
    pdv::core::definirInstalacao(pdv::core::lerInstalacao(QStringLiteral(PDV_SOURCE_DIR "/app/Pdv.ini")));
    pdv::db::prepareEmbeddedEngine();
    // The process number in the name keeps two runs at the same time from sharing a database
    // folder.
    const QString dir = QDir::tempPath() + QStringLiteral("/pdv-bench-closing-%1").arg(getpid());
    QDir().mkpath(dir);
    pdv::core::TDados dados;
    pdv::bench::AbreBancoDeBench(dados, dir);
    auto& db = dados.Conexao;
    // The statements are read as UTF-8 because some carry accents, such as 'JURÍDICA'.
    auto ex = [&](const char* sql, const QVariantMap& m = {}) { db.execute(QString::fromUtf8(sql), m); };
    ex("insert into EMPRESA (CODIGO, RAZAO, ID_CAIXA_GERAL, ID_PLANO_VENDA, ID_PLANO_TAXA_CARTAO, TIPO, PRAZO_MAXIMO, "
       "CHECA_LIMITE, LANCAR_CARTAO_CR) values (1, 'LOJA', 1, 10, 11, 'JURÍDICA', 0, 'N', 'S')");
    ex("insert into VENDAS_PARAMETROS (EMPRESA, CLIENTE_PADRAO, VENDEDOR_PADRAO) values (1, 1, 1)");
    // The row is stored under the name Getcomputer gives, the same name ConfigVenda::ler is called
    // with further down.
    ex("insert into VENDAS_TERMINAIS (NOME, EMPRESA, EH_CAIXA, PDV, FLAG) values (:n, 1, 'S', 'S', 'F')",
       {{"n", dados.Getcomputer()}});
    pdv::bench::GravaCaixaAberto(dados);
    ex("insert into PESSOA (CODIGO, EMPRESA, RAZAO, CLI, ATIVO, LIMITE) values (2, 1, 'CLIENTE', 'S', 'S', 100000)");
    ex("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, ATALHO) values (1, 'DINHEIRO', 'D', 'S', 'D')");
    ex("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, GERACR, ATALHO, PARCELAS, INTERVALO, TAXA) values "
       "(2, 'CREDITO', 'C', 'S', 'R', 'C', 3, 30, 2.5)");
    ex("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ATIVO, GERACR, ATALHO) values (3, 'FICHA', 'N', 'S', 'C', 'F')");
    ex("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, PR_VENDA, ATIVO) values (1, 1, 'PRODUTO', 3.33, 'S')");
    pdv::bench::EntraNoCaixa(dados);

    // Read only now, after the company, parameter and terminal rows are in place.
    const auto config = pdv::sale::ConfigVenda::ler(db, 1, dados.Getcomputer());
    pdv::sale::TVenda venda(dados, config);
    std::vector<double> tempos, conclusao;
    for (int r = 0; r < rodadas; ++r) {
        // The amounts have to agree with the payments below: 300 items at 3.33 make 999.00, less
        // the 10.00 discount leaves 989.00, which is 500.00 in cash, 300.00 on the card and 189.00
        // on the customer's account. Changing the count, price or discount means changing the
        // payments too.
        const int v = pdv::bench::GravaVendaAberta(dados, {.itens = 300,
                                                           .preco = pdv::Currency::cents(333),
                                                           .umProdutoPorItem = false,
                                                           .cliente = 2,
                                                           .nome = "CLIENTE",
                                                           .desconto = pdv::Currency::cents(1000),
                                                           .percentual = pdv::Currency::cents(100)});
        venda.carrega(v);
        pdv::closing::TfrmFechaVenda f(dados, v);
        f.show();
        QApplication::processEvents();
        auto& fe = f.fechamento();
        // Lines are matched by their payment form and not by position, so the order in which the
        // form lists them does not matter. Any form other than 1 and 2 receives the 189.00.
        for (std::size_t i = 0; i < fe.linhas.size(); ++i) {
            const int forma = fe.linhas[i].idForma;
            fe.setValor(int(i), forma == 1 ? *pdv::Currency::parse("500.00")
                                           : forma == 2 ? *pdv::Currency::parse("300.00") : *pdv::Currency::parse("189.00"));
        }
        // The values went straight into the closing data; the form is brought up to date here so
        // that this work stays out of the timing.
        f.atualizaTela();
        QElapsedTimer t;
        t.start();
        QKeyEvent f10(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier);
        // sendEvent returns only after the form has handled the key, so vFinalizou can be tested
        // on the next line without running the event loop.
        QApplication::sendEvent(&f, &f10);
        if (!f.vFinalizou) {
            std::fprintf(stderr, "a venda %d não foi concluída\n", v);
            return 1;
        }
        // The timer is not restarted between the two readings, so the second includes the first:
        // 40 ms to conclude and 5 ms to open the next sale are stored as 40 and 45.
        conclusao.push_back(double(t.nsecsElapsed()) / 1e6);
        venda.IniciaNovaVenda();
        tempos.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("conclusão de venda de 300 itens (rateio + 3 linhas), F10 até a próxima venda: n=%zu  mediana %.2f ms  "
                "max %.2f ms\n",
                tempos.size(), Mediana(tempos), *std::max_element(tempos.begin(), tempos.end()));
    std::printf("  dos quais a conclusão no formulário: mediana %.2f ms\n", Mediana(conclusao));
    // Closed before the folder is removed, since the database lies in it.
    dados.Conexao.close();
    QDir(dir).removeRecursively();
    return 0;
}

int main(int argc, char** argv)
{
    return pdv::bench::Executa([&] { return principal(argc, argv); });
}
