// Item entry end to end on the embedded database with 50,000 products: the
// scan typed into the sale screen's product field and Enter (lookup,
// pricing, insertion, totals, stock, grid refresh), 200 items per sale; and
// the description search from a keystroke to the filled search grid; the
// product picture from a keystroke to the picture shown (5,000 products with
// a 30 KB picture), the detailed search (F4) from a keystroke to its filled
// grid, and a kit of five components against a plain item.
//
//   bench_sale [itens]
//
// With "itens" only the items are measured (no search, picture or F4 part):
// what a profiler or a count of the client library's calls then sees is
// the item's own work.
#include "backoffice/uDMEstoque.h"
#include "core/Instalacao.h"
#include "core/Udados.h"
#include "core/schema/Schema.h"
#include "platform/db/Contadores.h"
#include "platform/db/FirebirdEngine.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Modal.h"
#include "sale/Venda.h"
#include "sale/uDialogosPDV.h"
#include "sale/uPDV.h"
#include "support/BancoBench.h"
#include "support/BenchSaida.h"
#include "support/SemTela.h"
#include "support/SemDialogos.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace {

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double percentil(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    if (v.empty()) return 0;
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

void relata(const char* nome, const std::vector<double>& ms)
{
    std::printf("%-44s n=%zu  mediana %.2f ms  p99 %.2f ms  max %.2f ms\n", nome, ms.size(), percentil(ms, 0.5),
                percentil(ms, 0.99), percentil(ms, 1.0));
}

}  // namespace

int principal(int argc, char** argv)
{
    pdv::bench::PlataformaSemTela();
    QApplication app(argc, argv);
    const bool soItens = argc > 1 && QByteArray(argv[1]) == "itens";
    pdv::test::SemDialogos semDialogos(pdv::ui::Answer::No, pdv::test::SemDialogos::Eco::Erro);
    pdv::ui::setModalHandler(&semDialogos);
    pdv::core::definirInstalacao(pdv::core::lerInstalacao(QStringLiteral(PDV_SOURCE_DIR "/app/Pdv.ini")));
    pdv::db::prepareEmbeddedEngine();
    const QString dir = QDir::tempPath() + QStringLiteral("/pdv-bench-sale-%1").arg(getpid());
    QDir().mkpath(dir);
    pdv::core::TDados dados;
    const QString banco = pdv::bench::AbreBancoDeBench(dados, dir);
    auto& db = dados.Conexao;
    db.execute(QStringLiteral("insert into EMPRESA (CODIGO, RAZAO, CAIXA_RAPIDO, CHECA_ESTOQUE_FISCAL) values (1, 'LOJA', 'S', 'S')"));
    db.execute(QStringLiteral("insert into VENDAS_PARAMETROS (EMPRESA, CLIENTE_PADRAO, MODELO_BALANCA, PREFIXO_BALANCA) "
                              "values (1, 1, 1, '2')"));
    db.execute(QStringLiteral("insert into VENDAS_TERMINAIS (NOME, EMPRESA, EH_CAIXA, PDV) values (:n, 1, 'S', 'S')"),
               {{QStringLiteral("n"), dados.Getcomputer()}});
    db.execute(QStringLiteral("insert into USUARIOS (CODIGO, LOGIN, ATIVO) values (1, 'CAIXA', 'S')"));
    db.execute(QStringLiteral("insert into PESSOA (CODIGO, EMPRESA, RAZAO, CLI, ATIVO) values (1, 1, 'CONSUMIDOR FINAL', 'S', 'S')"));
    db.execute(QStringLiteral("insert into CONTAS (CODIGO, EMPRESA, DESCRICAO, TIPO, SITUACAO, ATIVO, ID_USUARIO, LOTE) "
                              "values (2, 1, 'CAIXA 01', 'S', 'A', 'S', 1, 1)"));
    const int kProdutos = qEnvironmentVariableIsSet("PDV_BENCH_PRODUTOS") ? qEnvironmentVariableIntValue("PDV_BENCH_PRODUTOS") : 50000;
    QElapsedTimer carga;
    carga.start();
    // Descriptions spread over a few hundred first words, as a shop's list is.
    for (int de = 1; de <= kProdutos; de += 5000)
    db.execute(QStringLiteral(
        "execute block as declare i integer = %2; begin while (i <= %1) do begin "
        "insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, UNIDADE, PR_VENDA, PR_CUSTO, QTD_ATUAL, QTD_FISCAL, "
        "ATIVO, QTD_ATACADO, PRECO_ATACADO) values (:i, 1, 'ITEM' || mod(:i, 500) || ' PRODUTO ' || :i, "
        "'789' || lpad(:i, 10, '0'), 'UN', 1 + mod(:i, 97) + 0.99, 1, 1000000, 1000000, 'S', 12, 0.5 + mod(:i, 97)); "
        "i = i + 1; end end").arg(std::min(kProdutos, de + 4999)).arg(de));
    std::printf("%d produtos carregados em %.0f ms\n", kProdutos, carga.nsecsElapsed() / 1e6);
    // A 30 KB picture on the first 5,000 products; a kit of five components.
    QByteArray foto;
    {
        QImage img(110, 93, QImage::Format_RGB32);
        QRandomGenerator rnd(7);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, rnd.generate() | 0xff000000u);
        QBuffer b(&foto);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "PNG");
    }
    const int kComFoto = std::min(kProdutos, 5000);
    for (int de = 1; de <= kComFoto; de += 500) {
        pdv::db::Transaction tx(db);
        db.execute(QStringLiteral("update PRODUTO set FOTO = :f where CODIGO between :de and :ate"),
                   {{QStringLiteral("f"), foto}, {QStringLiteral("de"), de}, {QStringLiteral("ate"), de + 499}});
        tx.commit();
    }
    db.execute(QStringLiteral("update EMPRESA set EXIBIR_FOTO_PRODUTO = 'S'"));
    db.execute(QStringLiteral("update PRODUTO set COMPOSICAO = 'S' where CODIGO = :k"), {{QStringLiteral("k"), kProdutos}});
    for (int c = 1; c <= 5; ++c)
        db.execute(QStringLiteral("insert into PRODUTO_COMPOSICAO (CODIGO, FK_PRODUTO, ID_PRODUTO, QUANTIDADE) "
                                  "values (:c, :k, :p, 1.5)"),
                   {{QStringLiteral("c"), c}, {QStringLiteral("k"), kProdutos}, {QStringLiteral("p"), 100 + c}});
    std::printf("fotos de %d bytes em %d produtos\n", int(foto.size()), kComFoto);

    // The floor a committed item stands on: with forced writes every commit
    // waits for its pages to reach the disk.
    std::vector<double> vazio, leitura, gravacao;
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer t;
        t.start();
        {
            pdv::db::Transaction tx(db);
            tx.commit();
        }
        vazio.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        db.scalar(QStringLiteral("select CODIGO from PRODUTO where CODIGO = :c"), {{QStringLiteral("c"), 1 + i}});
        leitura.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        {
            pdv::db::Transaction tx(db);
            db.execute(QStringLiteral("update PRODUTO set QTD_ATUAL = QTD_ATUAL - 1 where CODIGO = :c"), {{QStringLiteral("c"), 1 + i}});
            tx.commit();
        }
        gravacao.push_back(t.nsecsElapsed() / 1e6);
    }

    // What the engine counts for an empty commit, the unit the item is
    // measured in.
    pdv::db::ContadoresBanco porVazio;
    {
        const pdv::db::ContadoresBanco a = pdv::db::lerContadores(db);
        for (int i = 0; i < 50; ++i) {
            pdv::db::Transaction tx(db);
            tx.commit();
        }
        porVazio = pdv::db::diferenca(a, pdv::db::lerContadores(db));
    }

    dados.idEmpresa = 1;
    dados.idUsuario = 1;
    dados.vUsuario = QStringLiteral("CAIXA");
    pdv::backoffice::TDMEstoque estoque(db);
    pdv::sale::TFrmPDV tela(dados, estoque);
    tela.resize(1280, 800);
    tela.show();
    app.processEvents();
    // What the screen does when opening with PESQUISA_POR_PARTE 'S' (the
    // run keeps the flag off for the till's own description search).
    tela.indicePesquisa().carregaEmSegundoPlano();
    if (!tela.PanelPDV->isEnabled()) {
        std::fprintf(stderr, "a tela não abriu o caixa\n");
        return 1;
    }

    std::vector<double> entrada, busca, primeiros, ultimos;
    pdv::db::ContadoresBanco porItem;
    const pdv::db::ContadoresBanco antesDosItens = pdv::db::lerContadores(db);
    // Statements the engine prepares per item: the first sale pays for
    // preparing the item's statements once, the second shows the steady state.
    qint64 preparadosVenda[2] = {};
    // The process's CPU time over the items (the engine's threads included):
    // what the item costs apart from waiting for the disk.
    const double cpuAntes = cpuMs();
    for (int venda = 0; venda < 2; ++venda) {
        const qint64 preparadosAntes = db.comandosPreparados();
        for (int i = 0; i < 200; ++i) {
            const int produto = 1 + int((quint64(i) * 7919 + quint64(venda) * 104729) % kProdutos);
            const QString codigo = (i % 10 == 9 ? QStringLiteral("2*") : QString())
                                 + QStringLiteral("789%1").arg(produto, 10, 10, QLatin1Char('0'));
            QElapsedTimer t;
            t.start();
            tela.EdtProdutoP->setText(codigo);
            tela.EdtProdutoPKeyPress();
            entrada.push_back(t.nsecsElapsed() / 1e6);
            // The header's totals are summed over the sale's items: the
            // first items against the last ones of a 200-item sale.
            if (i < 20) primeiros.push_back(entrada.back());
            if (i >= 180) ultimos.push_back(entrada.back());
        }
        if (tela.DBGridP->rowCount() != 200) std::fprintf(stderr, "grade com %d itens\n", tela.DBGridP->rowCount());
        preparadosVenda[venda] = db.comandosPreparados() - preparadosAntes;
        if (venda == 0) porItem = pdv::db::diferenca(antesDosItens, pdv::db::lerContadores(db));
        // The next sale: the leftover is swept as a concluded closing would.
        tela.venda().IniciaNovaVenda();
        tela.AtualizaGradeItens();
    }
    const double cpuPorItem = (cpuMs() - cpuAntes) / double(entrada.size());
    std::printf("CPU do processo por item (bipe + Enter): %.2f ms\n", cpuPorItem);
    if (soItens) {
        std::printf("Venda de balcão, %d produtos no banco embutido (só itens):\n", kProdutos);
        relata("transação vazia (início + commit)", vazio);
        relata("item (bipe + Enter até a grade), 2 x 200", entrada);
        relata("itens 1 a 20 da venda", primeiros);
        relata("itens 181 a 200 da venda", ultimos);
        std::printf("transações e páginas gravadas por item: %.2f / %.2f\n", porItem.proximaTransacao / 200.0,
                    porItem.paginasGravadas / 200.0);
        std::printf("item / transação vazia (medianas): %.2f (meta <= 3)\n", percentil(entrada, 0.5) / percentil(vazio, 0.5));
        bool metas = pdv::bench::Meta("item, mediana (ms)", percentil(entrada, 0.5), 10);
        metas &= pdv::bench::Meta("item, p99 (ms)", percentil(entrada, 0.99), 30);
        metas &= pdv::bench::Meta("item / transação vazia (medianas)", percentil(entrada, 0.5) / percentil(vazio, 0.5), 3, true);
        tela.hide();
        db.close();
        QFile::remove(banco);
        QDir().rmdir(dir);
        return metas ? 0 : 2;
    }
    const char* prefixos[] = {"I", "IT", "ITE", "ITEM", "ITEM1", "ITEM12", "ITEM123", "ITEM123 ", "ITEM123 P", "ITEM4"};
    for (int r = 0; r < 20; ++r)
        for (const char* t : prefixos) {
            QElapsedTimer e;
            e.start();
            tela.EdtProdutoPChange(QString::fromLatin1(t));
            busca.push_back(e.nsecsElapsed() / 1e6);
        }
    // Keystroke to picture: the code typed digit by digit, the last digit
    // finding the product (by code up to 8 digits, else by barcode).
    std::vector<double> fotoMs;
    int semFoto = 0;
    for (int i = 0; i < 200; ++i) {
        const int produto = 1 + int((quint64(i) * 2477) % quint64(kComFoto));
        const QString codigo = i % 2 ? QString::number(produto) : QStringLiteral("789%1").arg(produto, 10, 10, QLatin1Char('0'));
        QElapsedTimer e;
        e.start();
        tela.EdtProdutoP->setText(codigo);
        tela.EdtProdutoPChange(codigo);
        app.processEvents();
        fotoMs.push_back(e.nsecsElapsed() / 1e6);
        if (tela.imagemMostrada() != pdv::sale::ImagemMostrada::Produto) ++semFoto;
    }
    tela.EdtProdutoP->clear();
    // F4: keystroke to the filled grid, by prefix and by part.
    std::vector<double> f4Prefixo, f4Parte;
    const char* textos[] = {"ITEM12", "ITEM123", "ITEM123 P", "ITEM45", "ITEM456 PRODUTO 1", "ITEM7"};
    const char* partes[] = {"PRODUTO 123", "PRODUTO 4567", "456 PRODUTO", "PRODUTO 99", "M12 PRODUTO", "PRODUTO 3"};
    for (const bool parte : {false, true}) {
        pdv::sale::TfrmPesquisa f(dados, true, parte, &tela, &tela.indicePesquisa());
        for (int r = 0; r < 20; ++r)
            for (int k = 0; k < 6; ++k) {
                QElapsedTimer e;
                e.start();
                f.edtDescricao->setText(QString::fromLatin1(parte ? partes[k] : textos[k]));
                app.processEvents();
                (parte ? f4Parte : f4Prefixo).push_back(e.nsecsElapsed() / 1e6);
            }
    }
    // What an F4 keystroke is made of: the look at the index, the page read
    // by code, the search as a whole, and the dialog shown and painted; the
    // transactions and pages the engine counts per keystroke; a product
    // renamed every tenth keystroke (the index takes the row in).
    struct Parte {
        const char* nome;
        std::vector<double> ms;
    };
    std::vector<Parte> partesF4 = {{"F4 parte: olhada no índice", {}},
                                   {"F4 parte: página lida por código", {}},
                                   {"F4 parte: busca inteira (modelo)", {}},
                                   {"F4 parte: tecla até a grade pintada", {}},
                                   {"F4 parte: idem, renomeado a cada 10", {}},
                                   {"F4 prefixo: busca inteira (modelo)", {}},
                                   {"F4 prefixo: tecla até a grade pintada", {}}};
    double transPorTecla[2] = {}, pagPorTecla[2] = {};
    int leiturasAntes = tela.indicePesquisa().leiturasCompletas();
    {
        auto& indice = tela.indicePesquisa();
        for (int r = 0; r < 20; ++r)
            for (int k = 0; k < 6; ++k) {
                const QString t = QString::fromLatin1(partes[k]);
                QElapsedTimer e;
                e.start();
                indice.atualiza();
                partesF4[0].ms.push_back(e.nsecsElapsed() / 1e6);
                const std::vector<int> c = indice.candidatos(t);
                e.restart();
                pdv::sale::FiltraPesquisaCodigos(db, {.descricao = t}, true, true,
                                                 std::span<const int>(c).first(std::min<size_t>(c.size(), 100)));
                partesF4[1].ms.push_back(e.nsecsElapsed() / 1e6);
            }
        for (const bool parte : {true, false}) {
            pdv::sale::ModeloPesquisa m(db, true, parte, nullptr, &indice);
            for (int r = 0; r < 20; ++r)
                for (int k = 0; k < 6; ++k) {
                    QElapsedTimer e;
                    e.start();
                    m.filtra({.descricao = QString::fromLatin1(parte ? partes[k] : textos[k])});
                    partesF4[parte ? 2 : 5].ms.push_back(e.nsecsElapsed() / 1e6);
                }
        }
        for (const bool parte : {true, false}) {
            pdv::sale::TfrmPesquisa f(dados, true, parte, &tela, &indice);
            f.show();
            app.processEvents();
            const pdv::db::ContadoresBanco c0 = pdv::db::lerContadores(db);
            for (int r = 0; r < 20; ++r)
                for (int k = 0; k < 6; ++k) {
                    QElapsedTimer e;
                    e.start();
                    f.edtDescricao->setText(QString::fromLatin1(parte ? partes[k] : textos[k]));
                    f.DBGridEh1->viewport()->repaint();
                    app.processEvents();
                    partesF4[parte ? 3 : 6].ms.push_back(e.nsecsElapsed() / 1e6);
                }
            const pdv::db::ContadoresBanco d = pdv::db::diferenca(c0, pdv::db::lerContadores(db));
            transPorTecla[parte] = d.proximaTransacao / 120.0;
            pagPorTecla[parte] = d.paginasGravadas / 120.0;
            if (!parte) continue;
            for (int r = 0; r < 20; ++r)
                for (int k = 0; k < 6; ++k) {
                    if (k == 0) {
                        // Another terminal's register renames a product.
                        db.execute(QStringLiteral("update PRODUTO set DESCRICAO = :d where CODIGO = :c"),
                                   {{QStringLiteral("d"), QStringLiteral("ITEM%1 PRODUTO %2 NOVO").arg(r).arg(1000 + r)},
                                    {QStringLiteral("c"), 1000 + r}});
                    }
                    QElapsedTimer e;
                    e.start();
                    f.edtDescricao->setText(QString::fromLatin1(partes[k]));
                    f.DBGridEh1->viewport()->repaint();
                    app.processEvents();
                    partesF4[4].ms.push_back(e.nsecsElapsed() / 1e6);
                }
            f.hide();
        }
    }
    const int leiturasF4 = tela.indicePesquisa().leiturasCompletas() - leiturasAntes;
    // The first keystroke of a screen just opened, while its list is still
    // being read: the plain search answers.
    std::vector<double> f4Carregando;
    for (int r = 0; r < 5; ++r) {
        pdv::sale::IndicePesquisa novo(db);
        novo.carregaEmSegundoPlano();
        pdv::sale::ModeloPesquisa m(db, true, true, nullptr, &novo);
        QElapsedTimer e;
        e.start();
        m.filtra({.descricao = QString::fromLatin1(partes[r])});
        f4Carregando.push_back(e.nsecsElapsed() / 1e6);
    }
    partesF4.push_back({"F4 parte: 1a tecla com a lista sendo lida", f4Carregando});
    // A kit of five components against a plain item, alternately. Reading
    // the counters around each item is a transaction of its own, whose pages
    // fall between the two readings: what two readings in a row count is
    // taken off.
    pdv::db::ContadoresBanco leituras;
    for (int i = 0; i < 20; ++i) {
        const pdv::db::ContadoresBanco a = pdv::db::lerContadores(db);
        const pdv::db::ContadoresBanco d = pdv::db::diferenca(a, pdv::db::lerContadores(db));
        leituras.proximaTransacao += d.proximaTransacao;
        leituras.paginasGravadas += d.paginasGravadas;
    }
    std::vector<double> kitMs, simplesMs;
    pdv::db::ContadoresBanco contKit, contSimples;
    for (int i = 0; i < 100; ++i) {
        for (const bool kit : {true, false}) {
            const pdv::db::ContadoresBanco c0 = pdv::db::lerContadores(db);
            const int produto = kit ? kProdutos : 200 + i;
            const QString codigo = QStringLiteral("789%1").arg(produto, 10, 10, QLatin1Char('0'));
            QElapsedTimer t;
            t.start();
            tela.EdtProdutoP->setText(codigo);
            tela.EdtProdutoPKeyPress();
            (kit ? kitMs : simplesMs).push_back(t.nsecsElapsed() / 1e6);
            const pdv::db::ContadoresBanco d = pdv::db::diferenca(c0, pdv::db::lerContadores(db));
            auto& soma = kit ? contKit : contSimples;
            soma.proximaTransacao += d.proximaTransacao;
            soma.paginasGravadas += d.paginasGravadas;
        }
        if (i % 50 == 49) {
            tela.venda().IniciaNovaVenda();
            tela.AtualizaGradeItens();
        }
    }
    const int linhasKit = db.scalar(QStringLiteral("select count(*) from VENDAS_COMPOSICAO")).toInt();
    std::printf("Venda de balcão, %d produtos no banco embutido:\n", kProdutos);
    relata("transação vazia (início + commit)", vazio);
    relata("leitura de uma linha fora de transação", leitura);
    relata("update de uma linha + commit", gravacao);
    relata("item (bipe + Enter até a grade), 2 x 200", entrada);
    relata("itens 1 a 20 da venda", primeiros);
    relata("itens 181 a 200 da venda", ultimos);
    relata("busca por descrição (tecla até a grade)", busca);
    relata("foto do produto (tecla até a foto)", fotoMs);
    relata("F4 por prefixo (tecla até a grade)", f4Prefixo);
    relata("F4 com PESQUISA_POR_PARTE (tecla até a grade)", f4Parte);
    for (const Parte& p : partesF4) relata(p.nome, p.ms);
    std::printf("F4 por tecla (contadores do motor): parte %.2f transações / %.2f páginas; prefixo %.2f / %.2f; "
                "leituras da lista inteira durante as medidas: %d\n",
                transPorTecla[1], pagPorTecla[1], transPorTecla[0], pagPorTecla[0], leiturasF4);
    relata("kit de 5 componentes (bipe + Enter)", kitMs);
    relata("item simples intercalado (bipe + Enter)", simplesMs);
    std::printf("kit - item simples: mediana %+.2f ms; %d linhas de composição; %d teclas sem foto\n",
                percentil(kitMs, 0.5) - percentil(simplesMs, 0.5), linhasKit, semFoto);
    std::printf("transações e páginas gravadas (contadores do motor): transação vazia %.2f / %.2f; item %.2f / %.2f "
                "(200 itens); kit %.2f / %.2f; item simples %.2f / %.2f\n",
                porVazio.proximaTransacao / 50.0, porVazio.paginasGravadas / 50.0, porItem.proximaTransacao / 200.0,
                porItem.paginasGravadas / 200.0, contKit.proximaTransacao / 100.0 - leituras.proximaTransacao / 20.0,
                contKit.paginasGravadas / 100.0 - leituras.paginasGravadas / 20.0,
                contSimples.proximaTransacao / 100.0 - leituras.proximaTransacao / 20.0,
                contSimples.paginasGravadas / 100.0 - leituras.paginasGravadas / 20.0);
    std::printf("comandos preparados por item: %.2f na 1a venda, %.2f na 2a (200 itens cada)\n",
                preparadosVenda[0] / 200.0, preparadosVenda[1] / 200.0);
    std::printf("item / transação vazia (medianas): %.2f (meta <= 3)\n", percentil(entrada, 0.5) / percentil(vazio, 0.5));
    std::printf("metas: item mediana < 10 ms e p99 < 30 ms; busca < 50 ms; foto mediana < 30 ms e p99 < 100 ms; "
                "F4 p99 < 100 ms; kit < 5 ms acima do item simples\n");
    // A bound given alone is the median's.
    bool metas = pdv::bench::Meta("item, mediana (ms)", percentil(entrada, 0.5), 10);
    metas &= pdv::bench::Meta("item, p99 (ms)", percentil(entrada, 0.99), 30);
    metas &= pdv::bench::Meta("busca por descrição, mediana (ms)", percentil(busca, 0.5), 50);
    metas &= pdv::bench::Meta("foto, mediana (ms)", percentil(fotoMs, 0.5), 30);
    metas &= pdv::bench::Meta("foto, p99 (ms)", percentil(fotoMs, 0.99), 100);
    metas &= pdv::bench::Meta("F4 por prefixo, p99 (ms)", percentil(f4Prefixo, 0.99), 100);
    metas &= pdv::bench::Meta("F4 com PESQUISA_POR_PARTE, p99 (ms)", percentil(f4Parte, 0.99), 100);
    metas &= pdv::bench::Meta("kit - item simples, medianas (ms)", percentil(kitMs, 0.5) - percentil(simplesMs, 0.5), 5);
    metas &= pdv::bench::Meta("item / transação vazia (medianas)", percentil(entrada, 0.5) / percentil(vazio, 0.5), 3, true);
    if (const int n = semDialogos.mensagens + semDialogos.formularios) std::fprintf(stderr, "%d diálogos inesperados\n", n);
    tela.hide();
    db.close();
    QFile::remove(banco);
    QDir().rmdir(dir);
    return metas ? 0 : 2;
}

int main(int argc, char** argv)
{
    return pdv::bench::Executa([&] { return principal(argc, argv); });
}
