// PIX at the closing, headless: the PIX step chooses the window of the
// company's road and hands it the sale's data; the bank charge form (mutual
// TLS stand-in, an injected clock) charges in parts, records and prints each
// paid part, expires after 3600 checks and never loses a paid charge; the
// provider form (loopback provider) and the static QR form (a BR Code the
// parser reads back) settle the whole amount. The two-part sale goes
// through F10 to an NFC-e issued at the authority stand-in only after the
// PIX was received.
#include "PixFechamentoFixture.h"

#include "closing/uDmNFe.h"
#include "core/schema/Schema.h"
#include "peripherals/posprinter/udmImpressao.Dados.h"
#include "peripherals/posprinter/udmImpressao.h"
#include "platform/db/Contadores.h"
#include "platform/db/Transaction.h"
#include "support/ImpressoraDeUmaAbertura.h"

#include <QThread>

#include <atomic>
#include <functional>
#include <set>
#include <thread>

namespace pdv::test {

// The question: Enter answers it, Esc and the close control do nothing.
TEST_F(PixFechamentoTest, PerguntaSoFechaComEnter)
{
    pdv::pix::TfrmGerarPixNormalQrCode q;
    q.show();
    EXPECT_EQ(q.windowTitle(), "Gerar Pix Normal ou QRCode");
    EXPECT_FALSE(q.windowFlags() & Qt::WindowCloseButtonHint);
    tecla(&q, Qt::Key_Escape);
    q.close();
    EXPECT_TRUE(q.isVisible());
    tecla(&q, Qt::Key_Return);
    EXPECT_FALSE(q.isVisible());
    EXPECT_EQ(q.vGerar, pdv::pix::TGerar::TQRCode);
}

// Which window each setting opens, and what it is handed.
TEST_F(PixFechamentoTest, DespachoPorModoChavesECliente)
{
    struct Caso {
        const char* nome;
        QString ajuste;
        const char* cpfNota;  // null: none
        const char* janela;   // null: refused before the question, naming what is missing
        QString nome_, doc, email;
    };
    db.execute("update PESSOA set EMAIL1 = 'maria@cliente.com.br' where CODIGO = 2");
    const std::vector<Caso> casos = {
        {"banco", "API_PIX_BANCO = 0", "529.982.247-25", "frmGeradorVadevIde", "MARIA CLIENTE ", "52998224725",
         "maria@cliente.com.br"},
        {"banco sem CPF valido", "API_PIX_BANCO = 0", "529.982.247-24", "frmGeradorVadevIde", " ", "",
         ambiente.emailPagador},
        {"banco desligado", "API_PIX_BANCO = 0, USAAPIPIX_BB = 'N'", nullptr, nullptr, "USAAPIPIX_BB", {}, {}},
        {"banco sem credencial", "API_PIX_BANCO = 0, APPKEY_BB = ''", nullptr, nullptr, "APPKEY_BB", {}, {}},
        {"banco sem token nem chave", "API_PIX_BANCO = 0, BASICTOKEN_BB = null, CHAVE_PIX_BB = ''", nullptr, nullptr,
         QString::fromUtf8("o token (BASICTOKEN_BB) e a chave PIX (CHAVE_PIX_BB)"), {}, {}},
        {"estatico sem chave", "API_PIX_BANCO = 5, CHAVE_PIX = null", nullptr, nullptr, "CHAVE_PIX", {}, {}},
        {"estatico", "API_PIX_BANCO = 5", nullptr, "frmAguardarGeracaoPix", {}, {}, {}},
        {"provedor", "API_PIX_BANCO = 6", nullptr, "frmGeradorPixMercadoPago", "CONSUMIDOR FINAL", "00000000000",
         ambiente.emailPagador},
        {"provedor com CPF", "API_PIX_BANCO = 6", "52998224725", "frmGeradorPixMercadoPago", "MARIA CLIENTE ",
         "52998224725", "maria@cliente.com.br"},
        {"provedor sem token", "API_PIX_BANCO = 6, ACCESSTOKEN_MERCADOPAGO = null", nullptr, nullptr,
         "ACCESSTOKEN_MERCADOPAGO", {}, {}},
        {"provedor desligado", "API_PIX_BANCO = 6, USAAPIPIX_MERCADOPAGO = 'N'", nullptr, nullptr,
         "USAAPIPIX_MERCADOPAGO", {}, {}},
        {"outro modo", "API_PIX_BANCO = 3", nullptr, nullptr, "API_PIX_BANCO 3", {}, {}},
        {"sem modo", "API_PIX_BANCO = null", nullptr, nullptr, "API_PIX_BANCO vazio", {}, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        empresa(QString("USAAPIPIX_BB = 'S', APPKEY_BB = 'DEVKEY-123', ACCESSTOKEN_MERCADOPAGO = 'APP_USR-TOKEN-MP', "
                        "BASICTOKEN_BB = 'dXNlcjpzZWdyZWRv', CHAVE_PIX_BB = '%1', CHAVE_PIX = '%1', "
                        "USAAPIPIX_MERCADOPAGO = 'S'")
                    .arg(kChave));
        empresa(c.ajuste);
        const int v = venda({"25.90"}, 2);
        auto f = fecha(v);
        paga(*f, Pix, "25.90");
        f->gravaVenda();
        db.execute("update VENDAS_MASTER set CPF_NOTA = :c where CODIGO = :v",
                   {{"c", c.cpfNota ? QVariant(c.cpfNota) : QVariant()}, {"v", v}});
        if (c.janela) pergunta();
        QString visto, nome, doc, email, descricao, nVenda;
        pdv::Currency valor;
        int linha = -1;
        if (c.janela)
            modal->expectForm(
                [&](QDialog& d) {
                    visto = d.objectName();
                    const pdv::pix::PedidoPix* pedido = nullptr;
                    if (auto* b = dynamic_cast<TfrmGeradorVadevIde*>(&d)) {
                        pedido = &b->servico().pedido();
                        EXPECT_EQ(b->findChild<QLabel*>("lblTotPix")->text(), "R$ 25,90");
                    } else if (auto* p = dynamic_cast<TfrmGeradorPixMercadoPago*>(&d)) {
                        pedido = &p->servico().pedido();
                    } else if (auto* s = dynamic_cast<TfrmAguardarGeracaoPix*>(&d)) {
                        valor = s->servico().pedido().valor;
                        // The sale as the BR Code's additional information and txid.
                        pdv::pix::TKitPIXQRCodeEstatico qr;
                        qr.SetAsString(s->edtFluxoCopiaECola->text().toStdString());
                        nVenda = QString::fromStdString(qr.AdditionalInfo());
                        EXPECT_EQ(QString::fromStdString(qr.TxId()), QString::number(v));
                    }
                    if (pedido) {
                        valor = pedido->valor;
                        nome = pedido->nome + " " + pedido->sobrenome;
                        doc = pedido->doc;
                        email = pedido->email;
                        descricao = pedido->descricao;
                        linha = pedido->linha;
                    }
                },
                c.janela);
        const Desfecho d = processa(v);
        if (!c.janela) {
            // Nothing collected, nothing counted: refused with what is missing.
            EXPECT_EQ(d.estado, Desfecho::Estado::Recusado);
            EXPECT_TRUE(d.motivo.contains(c.nome_)) << d.motivo.toStdString();
            EXPECT_TRUE(d.motivo.contains(QString::fromUtf8("a venda continua aberta"))) << d.motivo.toStdString();
            EXPECT_EQ(linhasPix(v), 0);
            continue;
        }
        EXPECT_EQ(visto, c.janela);
        EXPECT_EQ(valor, this->c("25.90"));
        EXPECT_EQ(d.estado, Desfecho::Estado::Cancelado);
        if (QString(c.janela) == "frmAguardarGeracaoPix") {
            EXPECT_EQ(nVenda, "PV" + QString::number(v));
            EXPECT_EQ(d.motivo, QString::fromUtf8("PAGAMENTO PIX NÃO RECEBIDO, TENTE NOVAMENTE!"));
            continue;
        }
        EXPECT_EQ(d.motivo, "PAGAMENTO PIX CANCELADO, VERIFIQUE E TENTE NOVAMENTE!");
        EXPECT_EQ(descricao, "Referente a Venda Num: " + QString::number(v));
        EXPECT_EQ(nome, c.nome_);  // name and trade name, as handed in
        EXPECT_EQ(doc, c.doc);
        EXPECT_EQ(email, c.email);
        EXPECT_EQ(linha, linhaPix(v));
    }
    EXPECT_TRUE(pdv::closing::DocumentoValido("11.222.333/0001-81"));
    EXPECT_FALSE(pdv::closing::DocumentoValido("   "));
}

// 25,90 in two parts through F10: nothing goes to the authority before the
// PIX is received; then the NFC-e is authorised and the sale finishes with
// two PIX rows on its PIX line.
TEST_F(PixFechamentoTest, DuasPartesPeloF10AteANFCe)
{
    db.execute("insert into IBPT (CODIGO, NACIONALFEDERAL, IMPORTADOSFEDERAL, ESTADUAL, MUNICIPAL) "
               "values ('19059090', '4.20', '6.10', '18.00', '0.00')");
    db.execute("insert into PRODUTO (CODIGO, DESCRICAO, CODBARRA, UNIDADE, NCM, CFOP, CSTICMS, CSOSN, CSTS, ALIQ_ICM, "
               "ALIQ_PIS, ALIQ_COF, QTD_FISCAL, QTD_ATUAL) values (1, 'PAO DE FORMA', '7891000315507', 'UN', "
               "'19059090', '5102', '000', '102', '49', 0, 0, 0, 10, 10)");
    db.execute("update VENDAS_PARAMETROS set AMBIENTE = 0, TIPO_APLICATIVO = 'N' where EMPRESA = 1");
    terminal("FLAG = 'N'");
    SefazStandIn sefaz(certs);
    const std::string pastaNfe = PastaDoTeste("pix-nfce-");
    pdv::dfe::TKitNFe nfe;
    ConfigurarNFCe(nfe, certs, EscreverServicosNFCe(sefaz, pastaNfe), pastaNfe);
    ResponderEmOperacao(sefaz);
    ResponderAutorizando(sefaz);
    auto autorizacoes = [&] {
        int n = 0;
        for (const auto& p : sefaz.Pedidos()) n += p.caminho.find("autorizacao") != std::string::npos;
        return n;
    };
    pdv::closing::ServicosFechamento sv;
    pdv::closing::InstalaPix(sv, ambiente);
    sv.emissaoFiscal = [&](pdv::core::TDados& d, int venda) {
        const auto r = pdv::closing::EmiteNFCe(d, nfe, venda);
        return r.resultado == pdv::closing::ResultadoNFCe::Autorizada ? Desfecho::feito() : Desfecho::recusado(r.motivo);
    };

    const int v = venda({"25.90"});
    pdv::closing::TfrmFechaVenda form(*dados, v, nullptr, sv);
    form.show();
    QApplication::processEvents();
    auto* grade = form.findChild<QTableWidget*>("JVDBGrid1");
    grade->setFocus();
    QTest::keyClick(grade, Qt::Key_X);  // the PIX form's shortcut: the whole amount

    QString txid1, txid2;
    pergunta();
    modal->expectForm(
        [&](QDialog& d) {
            auto& f = dynamic_cast<TfrmGeradorVadevIde&>(d);
            EXPECT_EQ(f.windowTitle(), "Pagamento VadevIde");
            EXPECT_EQ(f.lblTotPix->text(), "R$ 25,90");
            EXPECT_EQ(f.edtValorPix->text(), "25,90");
            txid1 = cobra(f, "10,00");
            ASSERT_FALSE(txid1.isEmpty());
            EXPECT_LE(txid1.size(), 35);
            EXPECT_TRUE(txid1.startsWith(QString("KVMZ11222333000181%1").arg(v, 8, 10, QChar('0'))));
            EXPECT_EQ(f.cxProgressBar->format(), "ATIVA PENDENTE");
            // The picture carries exactly the copy-and-paste text.
            EXPECT_EQ(zbar(f.servico().sDirQrCodePNG()), f.memChaveCopiaeCola->toPlainText().toStdString());
            EXPECT_FALSE(f.memChaveCopiaeCola->toPlainText().isEmpty());
            tecla(&f, Qt::Key_F2);  // a charge waits: no second one
            EXPECT_EQ(banco->Cobrancas().count(txid1.toStdString()), 1u);
            EXPECT_EQ(autorizacoes(), 0);
            banco->Pagar(txid1.toStdString());
            ASSERT_TRUE(aguarda([&] { return f.servico().sIDPix().isEmpty(); }));
            EXPECT_EQ(f.servico().rValorRestante(), c("15.90"));
            EXPECT_EQ(f.lblRestantePix->text(), "R$ 15,90");
            EXPECT_EQ(f.edtValorPix->text(), "15,90");
            EXPECT_FALSE(QFile::exists(f.servico().sDirQrCodePNG()));
            const QByteArray recibo = lido(captura);
            EXPECT_TRUE(recibo.contains("COMPRA QR CODE PIX")) << recibo.toStdString();
            // The stored logo (key codes 32 32) prints before the receipt.
            const QByteArray logo("\x1D\x28\x4C\x06\x00\x30\x45\x20\x20\x01\x01", 11);
            EXPECT_TRUE(recibo.contains(logo));
            EXPECT_LT(recibo.indexOf(logo), recibo.indexOf("COMPRA QR CODE PIX"));
            EXPECT_TRUE(recibo.contains("R$ 10,00"));
            EXPECT_TRUE(recibo.contains(txid1.toUtf8()));
            txid2 = cobra(f, "15,90");
            EXPECT_NE(txid2, txid1);  // banks refuse a repeated txid
            EXPECT_LE(txid2.size(), 35);
            banco->Pagar(txid2.toStdString());
            ASSERT_TRUE(aguarda([&] { return f.servico().desfecho().concluido() && !f.isVisible(); }));
        },
        "frmGeradorVadevIde");
    modal->expectMessage("PAGAMENTO DE PIX NO VALOR DE R$ 10,00 ,FEITO COM SUCESSO!");
    modal->expectMessage("GERE O RESTANTE DO VALOR DO PIX.");
    modal->expectMessage("PAGAMENTO DE PIX NO VALOR DE R$ 15,90 ,FEITO COM SUCESSO!");
    QTest::keyClick(&form, Qt::Key_F10);
    EXPECT_TRUE(form.vFinalizou);
    EXPECT_EQ(situacao(v), "F");
    EXPECT_EQ(autorizacoes(), 1);
    EXPECT_EQ(linhasPix(v), 2);
    pdv::db::Query q(db, "select FK_VENDA_FPG, ID_PIX, VALOR from PIX where FK_VENDA = :v order by CODIGO");
    q.setParam("v", v);
    q.open();
    for (const auto& [id, valor] : {std::pair{txid1, "10.00"}, std::pair{txid2, "15.90"}}) {
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(q.asInt("FK_VENDA_FPG"), linhaPix(v));
        EXPECT_EQ(q.text("ID_PIX"), id);
        EXPECT_EQ(pdv::db::toCurrency(q.value("VALOR"), 2), c(valor));
        q.next();
    }
}

// Esc without payment: the conclusion stops with the message, no fiscal
// document is asked and the sale stays open; a paid part stays recorded and
// counts when the closing is concluded again.
TEST_F(PixFechamentoTest, EscSemPagamentoEParteJaRecebida)
{
    int emissoes = 0;
    pdv::closing::ServicosFechamento sv;
    pdv::closing::InstalaPix(sv, ambiente);
    sv.emissaoFiscal = [&](pdv::core::TDados&, int) {
        ++emissoes;
        return Desfecho::feito();
    };
    terminal("FLAG = 'N'");
    const int v = venda({"25.90"});
    pdv::closing::TFechamento f(*dados, v, sv);
    f.AbreVenda();
    paga(f, Pix, "25.90");
    pergunta();
    modal->expectForm(
        [&](QDialog& d) {
            auto& b = dynamic_cast<TfrmGeradorVadevIde&>(d);
            const QString t = cobra(b, "10,00");
            banco->Pagar(t.toStdString());
            ASSERT_TRUE(aguarda([&] { return b.servico().sIDPix().isEmpty(); }));
            cobra(b, "15,90");
            tecla(&b, Qt::Key_Escape);  // the charge on screen is asked once more: unpaid
            ASSERT_TRUE(aguarda([&] { return !b.isVisible(); }));
        },
        "frmGeradorVadevIde");
    modal->expectMessage("PAGAMENTO DE PIX NO VALOR DE R$ 10,00");
    modal->expectMessage("GERE O RESTANTE");
    modal->expectMessage("PAGAMENTO PIX CANCELADO, VERIFIQUE E TENTE NOVAMENTE!");
    EXPECT_EQ(f.Concluir(), pdv::closing::TFechamento::Resultado::Parado);
    EXPECT_EQ(emissoes, 0);
    EXPECT_EQ(situacao(v), "X");
    EXPECT_EQ(postagens(v), 0);
    EXPECT_EQ(linhasPix(v), 1);

    // Again: only the 15,90 still owed is charged.
    pergunta();
    modal->expectForm(
        [&](QDialog& d) {
            auto& b = dynamic_cast<TfrmGeradorVadevIde&>(d);
            EXPECT_EQ(b.lblTotPix->text(), "R$ 15,90");
            const QString t = cobra(b, "15,90");
            banco->Pagar(t.toStdString());
            // Esc right after the payment: the last check sees it.
            tecla(&b, Qt::Key_Escape);
            ASSERT_TRUE(aguarda([&] { return !b.isVisible(); }));
            EXPECT_TRUE(b.servico().desfecho().concluido());
        },
        "frmGeradorVadevIde");
    modal->expectMessage("PAGAMENTO DE PIX NO VALOR DE R$ 15,90");
    EXPECT_EQ(f.Concluir(), pdv::closing::TFechamento::Resultado::Finalizado);
    EXPECT_EQ(emissoes, 1);
    EXPECT_EQ(linhasPix(v), 2);
    // All received: a new conclusion of this sale opens no bank window.
    EXPECT_EQ(pdv::closing::LerPixDaVenda(*dados, v).restante(), pdv::Currency());
}

// 3600 checks without payment: the charge expires and its QR code, text and
// picture file go; Esc then cancels without asking the bank again.
// The bank charge is written down before the bank is asked: its row ('A',
// the sale, its line, the amount, this terminal) and a txid of the
// receiver's prefix, the sale's key (8 digits at least) and the charge's
// position among the sale's in 4, within the PIX API's 35 characters and
// shorter than them, the length of every txid made before; the txid leads
// back to its row's key.
TEST_F(PixFechamentoTest, CobrancaAnotadaAntesDoBanco)
{
    const std::string prefixo = "KVMZ11222333000181";
    const int v = vendaPix("10.00");
    const std::string chaveV = QString::number(v).rightJustified(8, '0').toStdString();
    struct Caso {
        int venda;
        std::string digitos;
    };
    const Caso casos[] = {{v, chaveV + "0001"}, {v, chaveV + "0002"}, {123456789, "1234567890001"}, {v, chaveV + "0003"}};
    std::set<std::string> txids;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.venda);
        const pdv::pix::CobrancaAnotada a = pdv::pix::AnotarCobrancaBanco(
            *dados, prefixo, caso.venda, caso.venda == v ? linhaPix(v) : 0, c("10.004"));
        EXPECT_EQ(a.digitos, caso.digitos);
        EXPECT_LT(prefixo.size() + a.digitos.size(), 35u);
        EXPECT_GE(prefixo.size() + a.digitos.size(), 26u);
        EXPECT_TRUE(txids.insert(a.digitos).second) << a.digitos;
        EXPECT_EQ(a.codigo, (caso.venda % 1000000) * 2000 + std::stoi(a.digitos.substr(a.digitos.size() - 4)));
        pdv::db::Query q(db, "select FK_VENDA, FK_VENDA_FPG, CAMINHO, TXID, VALOR, SITUACAO, TERMINAL from PIX_COBRANCA "
                             "where CODIGO = :c");
        q.setParam("c", a.codigo);
        q.open();
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(q.asInt("FK_VENDA"), caso.venda);
        EXPECT_EQ(q.asInt("FK_VENDA_FPG"), caso.venda == v ? linhaPix(v) : 0);
        EXPECT_EQ(q.asInt("CAMINHO"), 0);
        EXPECT_EQ(q.text("TXID").toStdString(), prefixo + a.digitos);
        EXPECT_EQ(q.currency("VALOR"), c("10.00"));
        EXPECT_EQ(q.text("SITUACAO"), "A");
        EXPECT_EQ(q.text("TERMINAL"), dados->Getcomputer());
    }
    // Nothing is left to a sequence.
    EXPECT_EQ(db.scalar("select gen_id(GEN_PIX_COBRANCA, 0) from RDB$DATABASE").toLongLong(), 0);
}

// The record before the bank is one row and one index entry (its key's):
// beside an empty commit it writes two pages, no sequence page and no page
// of another index.
TEST_F(PixFechamentoTest, CobrancaAnotadaGravaALinhaEUmIndice)
{
    constexpr int n = 20;
    // The counters are of the connection that reads them.
    pdv::db::Connection& conexao = dados->Conexao;
    const auto paginas = [&](const std::function<void()>& f) {
        const pdv::db::ContadoresBanco antes = pdv::db::lerContadores(conexao);
        for (int i = 0; i < n; ++i) f();
        return double(pdv::db::diferenca(antes, pdv::db::lerContadores(conexao)).paginasGravadas) / n;
    };
    pdv::pix::AnotarCobrancaBanco(*dados, "KVMZ11222333000181", 7, 0, c("1.00"));  // the pages read in once
    const double vazia = paginas([&] {
        pdv::db::Transaction tx(conexao);
        tx.commit();
    });
    const double registro = paginas([&] { pdv::pix::AnotarCobrancaBanco(*dados, "KVMZ11222333000181", 7, 0, c("1.00")); });
    EXPECT_LE(registro - vazia, 2.2) << registro << " " << vazia;
    EXPECT_EQ(db.scalar("select count(*) from PIX_COBRANCA where FK_VENDA = 7").toInt(), n + 1);
}

// Terminals asking at once, for the same sale and for sales that share its
// range of keys: every charge is written, with a key and a txid of its
// own, and each sale finds exactly its own.
TEST_F(PixFechamentoTest, CobrancasDeVariosTerminaisAoMesmoTempo)
{
    constexpr int kTerminais = 6, kCada = 6;
    const int vendas[] = {41, 1000041, 2000041};
    std::atomic<int> falhas{0};
    std::vector<std::thread> ts;
    for (int t = 0; t < kTerminais; ++t)
        ts.emplace_back([&, t] {
            try {
                pdv::core::TDados d;
                d.Conexao.setParams(db.params());
                d.Conexao.open();
                for (int i = 0; i < kCada; ++i) {
                    const int venda = vendas[(t + i) % 3];
                    if (i % 2 == 0)
                        pdv::pix::AnotarCobrancaBanco(d, "KVMZ11222333000181", venda, 0, c("1.00"));
                    else
                        pdv::pix::RegistrarCobranca(d, venda, 0, 6, QString(), c("2.00"));
                }
            } catch (const std::exception& e) {
                ++falhas;
                ADD_FAILURE() << "terminal " << t << ": " << e.what();
            }
        });
    for (auto& t : ts) t.join();
    EXPECT_EQ(falhas.load(), 0);
    EXPECT_EQ(db.scalar("select count(*) from PIX_COBRANCA").toInt(), kTerminais * kCada);
    EXPECT_EQ(db.scalar("select count(distinct TXID) from PIX_COBRANCA where CAMINHO = 0").toInt(), kTerminais * kCada / 2);
    int total = 0;
    for (const int venda : vendas) {
        SCOPED_TRACE(venda);
        const auto abertas = pdv::pix::CobrancasAbertas(*dados, venda);
        EXPECT_EQ(int(abertas.size()), db.scalar("select count(*) from PIX_COBRANCA where FK_VENDA = :v", {{"v", venda}}).toInt());
        for (const auto& a : abertas) EXPECT_EQ(a.venda, venda);
        total += int(abertas.size());
    }
    EXPECT_EQ(total, kTerminais * kCada);
}

// A database whose charges were keyed by the sequence: its next start drops
// the two indexes the record no longer writes and keeps every row; a
// sale's charge keyed before is still found open, a new one never takes a
// key an older one holds, and the sequence is left where it was.
TEST_F(PixFechamentoTest, CobrancasDeAntesDaChaveDaVenda)
{
    const auto indices = [&] {
        return db.scalar("select count(*) from RDB$INDICES where RDB$INDEX_NAME in ('IX_PIX_COBRANCA_SITUACAO', "
                         "'DX_PIX_COBRANCA')").toInt();
    };
    // As the version before left it: both indexes, keys 1 to 3 drawn.
    db.execute("create index IX_PIX_COBRANCA_SITUACAO on PIX_COBRANCA (SITUACAO, FK_VENDA)");
    db.execute("create descending index DX_PIX_COBRANCA on PIX_COBRANCA (CODIGO)");
    struct Antiga {
        int venda;
        const char* situacao;
    };
    const Antiga antigas[] = {{55, "P"}, {2000000, "R"}, {55, "X"}};
    for (const Antiga& a : antigas)
        db.execute("insert into PIX_COBRANCA (CODIGO, FK_VENDA, CAMINHO, TXID, VALOR, SITUACAO, TERMINAL) values (next "
                   "value for GEN_PIX_COBRANCA, :v, 0, :t, 5, :s, 'CX9')",
                   {{"v", a.venda}, {"t", "KVMZ11222333000181" + QString::number(a.venda).rightJustified(8, '0') + "999999999"},
                    {"s", a.situacao}});
    const int versao = pdv::core::schema::programVersion();
    db.execute("delete from VERSAO_ESQUEMA where VERSAO >= :v", {{"v", versao}});
    db.execute("insert into VERSAO_ESQUEMA (VERSAO) values (:v)", {{"v", versao - 1}});
    ASSERT_EQ(indices(), 2);
    pdv::core::schema::aplicar(db);
    EXPECT_EQ(pdv::core::schema::databaseVersion(db), versao);
    EXPECT_EQ(indices(), 0);
    EXPECT_EQ(db.scalar("select count(*) from PIX_COBRANCA").toInt(), 3);

    const auto abertas = pdv::pix::CobrancasAbertas(*dados, 55);
    ASSERT_EQ(abertas.size(), 1u);
    EXPECT_EQ(abertas[0].codigo, 1);
    EXPECT_EQ(abertas[0].situacao, QChar('P'));
    // Sale 2000000's range starts at key 0, where the older keys are.
    const pdv::pix::CobrancaAnotada nova = pdv::pix::AnotarCobrancaBanco(*dados, "KVMZ11222333000181", 2000000, 0, c("3.00"));
    EXPECT_EQ(nova.codigo, 4);
    EXPECT_EQ(nova.digitos, "020000000004");
    const auto daVenda = pdv::pix::CobrancasAbertas(*dados, 2000000);
    ASSERT_EQ(daVenda.size(), 1u);
    EXPECT_EQ(daVenda[0].codigo, 4);
    EXPECT_TRUE(pdv::pix::CobrancasAbertas(*dados, 55 + 1000000).empty());
    pdv::core::schema::aplicar(db);
    EXPECT_EQ(db.scalar("select gen_id(GEN_PIX_COBRANCA, 0) from RDB$DATABASE").toLongLong(), 3);
}

TEST_F(PixFechamentoTest, ExpiraApos3600Verificacoes)
{
    const int v = vendaPix("25.90");
    pdv::pix::PedidoPix pedido;
    pedido.valor = c("25.90");
    pedido.venda = v;
    pdv::pix::ServicoPix s(*dados, ambiente, pdv::pix::CaminhoPix::Banco, pedido);
    TfrmGeradorVadevIde f(s);
    f.show();
    const QString txid = cobra(f, "25,90");
    ASSERT_FALSE(txid.isEmpty());
    EXPECT_TRUE(QFile::exists(f.servico().sDirQrCodePNG()));
    ASSERT_TRUE(aguarda([&] { return f.cxProgressBar->format() == "TEMPO EXPIRADO"; }, 120000));
    EXPECT_EQ(banco->Cobrancas()[txid.toStdString()].consultas, 3600);
    EXPECT_TRUE(f.servico().sIDPix().isEmpty());
    EXPECT_TRUE(f.memChaveCopiaeCola->toPlainText().isEmpty());
    EXPECT_TRUE(f.lblCodPIX->text().isEmpty());
    EXPECT_EQ(f.findChild<QLabel*>("imgQrCode"), nullptr);
    EXPECT_FALSE(QFile::exists(f.servico().sDirQrCodePNG()));
    banco->LimparPedidos();
    tecla(&f, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(banco->Pedidos().empty());
    EXPECT_FALSE(f.servico().desfecho().concluido());
    EXPECT_EQ(linhasPix(v), 0);
}

// Bad amounts and a bank that refuses or does not answer: the message,
// nothing recorded, the form still open for another try.
TEST_F(PixFechamentoTest, EntradasRuinsEBancoComFalha)
{
    struct Caso {
        const char* nome;
        const char* valor;
        int falha;  // bank's answer to the creation: status, 0 silent, -1 none
        const char* mensagem;
    };
    const std::vector<Caso> casos = {
        {"zero", "0,00", -1, "Valor não pode ser Negativo ou Zero."},
        {"vazio", "", -1, "Valor não pode ser Negativo ou Zero."},
        {"acima do restante", "100,00", -1, "Valor não pode ser maior que o valor restante."},
        {"banco 400", "10,00", 400, "status HTTP 400"},
        {"banco 500", "10,00", 500, "status HTTP 500"},
        {"banco mudo", "10,00", 0, "Tempo de espera esgotado"},
    };
    const int v = vendaPix("20.00");
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        if (k.falha >= 0) banco->FalharCriacao(k.falha, 1, k.falha == 0 ? 3000 : 0);
        const auto antes = banco->Cobrancas().size();
        pdv::pix::PedidoPix pedido;
        pedido.valor = c("20.00");
        pedido.venda = v;
        pdv::pix::ServicoPix s(*dados, ambiente, pdv::pix::CaminhoPix::Banco, pedido);
        TfrmGeradorVadevIde f(s);
        f.show();
        modal->expectMessage(QString::fromUtf8(k.mensagem));
        EXPECT_TRUE(cobra(f, QString::fromUtf8(k.valor)).isEmpty());
        EXPECT_EQ(modal->asked().back().title, "Falha");
        EXPECT_EQ(modal->asked().back().kind, pdv::ui::MsgKind::Error);
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(banco->Cobrancas().size(), antes);
        EXPECT_EQ(f.cxProgressBar->format(), QString::fromUtf8("NÃO GERADO"));
        for (const auto& m : modal->messages()) {
            EXPECT_FALSE(m.contains("dXNlcjpzZWdyZWRv"));
            EXPECT_FALSE(m.contains("DEVKEY"));
        }
        tecla(&f, Qt::Key_Escape);
        EXPECT_FALSE(f.servico().desfecho().concluido());
    }
    EXPECT_EQ(linhasPix(v), 0);
    // 9,00 with 10,00 remaining is a part like any other.
    pdv::pix::PedidoPix pedido;
    pedido.valor = c("10.00");
    pedido.venda = v;
    pdv::pix::ServicoPix s(*dados, ambiente, pdv::pix::CaminhoPix::Banco, pedido);
    TfrmGeradorVadevIde f(s);
    f.show();
    EXPECT_FALSE(cobra(f, "9,00").isEmpty());
    tecla(&f, Qt::Key_Escape);
    ASSERT_TRUE(aguarda([&] { return !f.isVisible(); }));
    // A sale key of 0 is refused before any request.
    pdv::pix::PedidoPix pedidoZ;
    pedidoZ.valor = c("10.00");
    pdv::pix::ServicoPix sz(*dados, ambiente, pdv::pix::CaminhoPix::Banco, pedidoZ);
    TfrmGeradorVadevIde z(sz);
    z.show();
    modal->expectMessage("Codigo da Venda Invalido!");
    EXPECT_TRUE(cobra(z, "10,00").isEmpty());
}

// A paid charge whose row cannot be written: the message and "LogPIX.txt"
// keep its txid; the approval stands.
TEST_F(PixFechamentoTest, FalhaAoGravarOPixMantemAAprovacao)
{
    db.execute("alter table PIX add constraint CK_PIX_RECUSA check (ID_PIX = 'nenhum')");
    const int v = vendaPix("12.00");
    pdv::pix::PedidoPix pedido;
    pedido.valor = c("12.00");
    pedido.venda = v;
    pdv::pix::ServicoPix s(*dados, ambiente, pdv::pix::CaminhoPix::Banco, pedido);
    TfrmGeradorVadevIde f(s);
    f.show();
    const QString txid = cobra(f, "12,00");
    modal->expectMessage(txid);
    modal->expectMessage("PAGAMENTO DE PIX NO VALOR DE R$ 12,00");
    banco->Pagar(txid.toStdString());
    ASSERT_TRUE(aguarda([&] { return !f.isVisible(); }));
    EXPECT_TRUE(f.servico().desfecho().concluido());
    EXPECT_EQ(linhasPix(v), 0);
    EXPECT_TRUE(lido(pasta.filePath("LogPIX.txt")).contains(txid.toUtf8()));
    EXPECT_EQ(QFile(pasta.filePath("LogPIX.txt")).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

// The provider: F2 shows its QR picture, an answer "APPROVED" (any case)
// writes the row and the form closes after its timer; failed status checks
// keep polling; F2 with a payment pending asks its status.
TEST_F(PixFechamentoTest, ProvedorAprovaEGravaOPagamento)
{
    empresa("API_PIX_BANCO = 6");
    const int v = vendaPix("25.90");
    provedor->Estados({"pending", "in_process", "APPROVED"});
    provedor->FalharConsulta(500, 2);
    const auto antes = provedor->Pedidos().size();
    pergunta();
    modal->expectForm(
        [&](QDialog& d) {
            auto& f = dynamic_cast<TfrmGeradorPixMercadoPago&>(d);
            EXPECT_EQ(f.windowTitle(), "Pagamento com PIX");
            EXPECT_EQ(f.lblTotPix->text(), "R$ 25,90");
            EXPECT_EQ(f.TimerFechar->objectName(), "TimerFechar");
            tecla(&f, Qt::Key_F2);
            ASSERT_TRUE(aguarda([&] { return !f.isVisible(); }));
            EXPECT_TRUE(f.servico().desfecho().concluido());
            EXPECT_EQ(f.lblStatus->text(), "Pagamento confirmado!");
            EXPECT_FALSE(f.imgQrDefault->pixmap().isNull());
            EXPECT_TRUE(f.img_ok->isVisibleTo(&f));
        },
        "frmGeradorPixMercadoPago");
    EXPECT_TRUE(processa(v).concluido());
    const auto pedidos = provedor->Pedidos();
    ASSERT_GT(pedidos.size(), antes);
    const PedidoProvedor& criacao = pedidos[antes];
    EXPECT_EQ(criacao.metodo, "POST");
    EXPECT_EQ(criacao.autorizacao, "Bearer APP_USR-TOKEN-MP");
    EXPECT_FALSE(criacao.idempotencia.empty());
    EXPECT_EQ(criacao.corpo, R"({"transaction_amount":25.9,"description":"Pagamento via PIX","payment_method_id":"pix",)"
                             R"("payer":{"email":")" + ambiente.emailPagador.toStdString() + "\"}}");
    int gets = 0;
    for (std::size_t i = antes; i < pedidos.size(); ++i) gets += pedidos[i].metodo == "GET";
    EXPECT_EQ(gets, 5);  // two failures, pending, in_process, APPROVED
    EXPECT_EQ(db.scalar("select ID_PIX from PIX where FK_VENDA = :v", {{"v", v}}).toString(),
              QString::fromStdString(provedor->UltimoId()));
    EXPECT_EQ(pdv::db::toCurrency(db.scalar("select VALOR from PIX where FK_VENDA = :v", {{"v", v}}), 2), c("25.90"));
    EXPECT_EQ(db.scalar("select FK_VENDA_FPG from PIX where FK_VENDA = :v", {{"v", v}}).toInt(), linhaPix(v));
}

TEST_F(PixFechamentoTest, ProvedorSemImagemOuPendenteNaoCriaOutro)
{
    const int v = vendaPix("25.90");
    {
        provedor->FalharCriacao("sem_qr");
        pdv::pix::PedidoPix pedido;
        pedido.valor = c("25.90");
        pedido.venda = v;
        pdv::pix::ServicoPix s(*dados, ambiente, pdv::pix::CaminhoPix::Provedor, pedido);
        TfrmGeradorPixMercadoPago f(s);
        f.show();
        const auto antes = provedor->Pedidos().size();
        tecla(&f, Qt::Key_F2);
        ASSERT_TRUE(aguarda([&] { return !f.servico().ocupado(); }));
        EXPECT_EQ(f.lblStatus->text(), QString::fromUtf8("Erro ao gerar cobrança PIX."));
        QTest::qWait(20);
        EXPECT_EQ(provedor->Pedidos().size(), antes + 1);  // no polling
        tecla(&f, Qt::Key_Escape);
        EXPECT_FALSE(f.servico().desfecho().concluido());
    }
    provedor->FalharCriacao("");
    {
        ambiente.relogio.intervaloProvedorMs = 60000;  // no check by the timer in this case
        pdv::pix::PedidoPix pedido;
        pedido.valor = c("25.90");
        pedido.venda = v;
        pdv::pix::ServicoPix s(*dados, ambiente, pdv::pix::CaminhoPix::Provedor, pedido);
        TfrmGeradorPixMercadoPago f(s);
        f.show();
        tecla(&f, Qt::Key_F2);
        ASSERT_TRUE(aguarda([&] { return !f.servico().ocupado(); }));
        const QString id = f.servico().sIDPix();
        ASSERT_FALSE(id.isEmpty());
        const auto antes = provedor->Pedidos().size();
        tecla(&f, Qt::Key_F2);
        ASSERT_TRUE(aguarda([&] { return !f.servico().ocupado(); }));
        ASSERT_EQ(provedor->Pedidos().size(), antes + 1);
        EXPECT_EQ(provedor->Pedidos().back().metodo, "GET");
        EXPECT_EQ(f.servico().sIDPix(), id);
        // Paid meanwhile: Esc asks once more and records it.
        provedor->Aprovar(id.toStdString(), "approved");
        tecla(&f, Qt::Key_Escape);
        ASSERT_TRUE(aguarda([&] { return !f.isVisible(); }));
        EXPECT_TRUE(f.servico().desfecho().concluido());
    }
    EXPECT_EQ(linhasPix(v), 1);
}

// The static road: sale 123 of 25,90 gives a BR Code of PV123, txid 123 and
// 25.90; Enter right as the form shows is discarded; later Enter approves,
// Esc refuses; the picture reads as the text and is deleted afterwards.
TEST_F(PixFechamentoTest, EstaticoDaVenda123)
{
    empresa("API_PIX_BANCO = 5");
    terminal("IMPRIME_PREVIEW = 'S'");
    const int v = vendaPix("25.90", 123);
    ASSERT_EQ(v, 123);
    QString png;
    pergunta();
    modal->expectForm(
        [&](QDialog& d) {
            auto& f = dynamic_cast<TfrmAguardarGeracaoPix&>(d);
            EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Aguardar Geração de Pix"));
            const std::string t = f.edtFluxoCopiaECola->text().toStdString();
            pdv::pix::TKitPIXQRCodeEstatico qr;
            qr.SetAsString(t);
            EXPECT_EQ(qr.AdditionalInfo(), "PV123");
            EXPECT_EQ(qr.TxId(), "123");
            EXPECT_EQ(qr.TransactionAmount(), c("25.90"));
            EXPECT_EQ(qr.PixKey(), kChave);
            png = f.servico().sDirQrCodePNG();
            EXPECT_EQ(zbar(png), t);
            EXPECT_EQ(lido(pasta.filePath("logs/pixgerado.txt")).trimmed().toStdString(), t);
            // The payer's charge and the PIX log: the checkout user's only.
            for (const char* p : {"logs", "logs/pixgerado.txt"})
                EXPECT_EQ(QFile(pasta.filePath(p)).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions()) << p;
            tecla(&f, Qt::Key_P, Qt::ControlModifier);  // the page opens in the preview
            tecla(&f, Qt::Key_Return);                  // a leftover key: discarded
            EXPECT_TRUE(f.isVisible());
            agora += 1000;
            tecla(&f, Qt::Key_Return);
            EXPECT_FALSE(f.isVisible());
        },
        "frmAguardarGeracaoPix");
    modal->expectForm([](QDialog&) {}, "frmVisualizarRelatorio");
    EXPECT_TRUE(processa(v).concluido());
    EXPECT_FALSE(QFile::exists(png));
    EXPECT_EQ(linhasPix(v), 0);  // the static road records nothing

    pergunta();
    modal->expectForm([](QDialog& d) { tecla(&d, Qt::Key_Escape); }, "frmAguardarGeracaoPix");
    const Desfecho d = processa(v);
    EXPECT_EQ(d.estado, Desfecho::Estado::Cancelado);
    EXPECT_EQ(d.motivo, QString::fromUtf8("PAGAMENTO PIX NÃO RECEBIDO, TENTE NOVAMENTE!"));
}

}  // namespace pdv::test

namespace pdv::test {

// Card lines through TEF do not skip the PIX lines on forms without TEF:
// card first, then PIX, then the fiscal document; a PIX not received stops
// before the fiscal document.
TEST_F(PixFechamentoTest, CartaoPeloTefDepoisPixDepoisDocumentoFiscal)
{
    terminal("USA_TEF = 'S', FLAG = 'N'");
    empresa("LANCAR_CARTAO_CR = 'S'");  // card amounts to the ledger, no instalments form
    db.execute("update FORMA_PAGAMENTO set USA_TEF = 'S' where CODIGO = 2");
    for (const bool pixRecebido : {true, false}) {
        SCOPED_TRACE(pixRecebido);
        std::vector<std::string> ordem;
        pdv::closing::ServicosFechamento sv;
        sv.pagamentosCartao = [&](pdv::core::TDados&, int, const std::vector<pdv::closing::LinhaPagamento>&) {
            ordem.push_back("cartao");
            return Desfecho::feito();
        };
        sv.pix = [&](pdv::core::TDados&, int) {
            ordem.push_back("pix");
            return pixRecebido ? Desfecho::feito() : Desfecho::cancelado("PAGAMENTO PIX CANCELADO, VERIFIQUE E TENTE NOVAMENTE!");
        };
        sv.emissaoFiscal = [&](pdv::core::TDados&, int) {
            ordem.push_back("fiscal");
            return Desfecho::feito();
        };
        const int v = venda({"30.00"});
        pdv::closing::TFechamento f(*dados, v, sv);
        f.AbreVenda();
        paga(f, Credito, "20.00");
        paga(f, Pix, "10.00");
        if (!pixRecebido) modal->expectMessage("PAGAMENTO PIX CANCELADO");
        f.Concluir();
        const std::vector<std::string> esperado =
            pixRecebido ? std::vector<std::string>{"cartao", "pix", "fiscal"} : std::vector<std::string>{"cartao", "pix"};
        EXPECT_EQ(ordem, esperado);
        EXPECT_EQ(situacao(v), pixRecebido ? "F" : "X");
    }
}


// The receipt of a paid charge goes through the closing's receipt printer,
// set from the terminal row first (port, model, copies, speed): printed with
// the stored logo and the cut when the printer is checked; "Erro ao
// imprimir!" and nothing printed when it is not; a printer that fails is
// logged. The charge stays received in every case.
TEST_F(PixFechamentoTest, ComprovantePelaImpressoraDoFechamento)
{
    struct Caso {
        const char* nome;
        bool verificar;
        bool portaRuim;
        bool impresso;
    } casos[] = {
        {"verificada", true, false, true},
        {"sem verificar", false, false, false},
        {"porta que falha", true, true, false},
    };
    int recebidos = 0;
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        QFile::remove(captura);
        QFile::remove(pasta.filePath("LogPIX.txt"));
        const QString porta = k.portaRuim ? pasta.filePath("nao-existe/impressora.prn") : captura;
        terminal(QString("MODELO = 'ELGIN', PORTA = 'FILE:%1', NVIAS = 3, VELOCIDADE = 19200").arg(porta));
        pdv::peripherals::TKitPosPrinter impressora;
        impressora.ControlePorta = true;
        impressora.VerificarImpressora = k.verificar;
        pdv::peripherals::TKitNFeDANFeESCPOS recibo;
        recibo.SetPosPrinter(&impressora);
        const int v = vendaPix("12.00");
        pdv::pix::PedidoPix pedido;
        pedido.valor = c("12.00");
        pedido.venda = v;
        pedido.impressora = &impressora;
        pedido.recibo = &recibo;
        pdv::pix::ServicoPix s(*dados, ambiente, pdv::pix::CaminhoPix::Banco, pedido);
        TfrmGeradorVadevIde f(s);
        f.show();
        const QString txid = cobra(f, "12,00");
        ASSERT_FALSE(txid.isEmpty());
        modal->expectMessage("PAGAMENTO DE PIX NO VALOR DE R$ 12,00");
        if (!k.impresso) modal->expectMessage("Erro ao imprimir!");
        banco->Pagar(txid.toStdString());
        ASSERT_TRUE(aguarda([&] { return !f.isVisible(); }));
        EXPECT_TRUE(f.servico().desfecho().concluido());
        EXPECT_EQ(linhasPix(v), 1);
        EXPECT_EQ(impressora.Modelo(), pdv::peripherals::TKitPosPrinterModelo::ppEscPosEpson);
        EXPECT_EQ(impressora.Device.Serial.Baud, 19200);
        EXPECT_EQ(recibo.NumCopias(), 3);
        EXPECT_FALSE(QFile::exists(pasta.filePath("ComprovantePIX.txt")));
        const QByteArray impresso = lido(captura);
        if (k.impresso) {
            EXPECT_TRUE(impresso.contains(QByteArray("\x1D\x28\x4C\x06\x00\x30\x45\x20\x20\x01\x01", 11)));
            EXPECT_TRUE(impresso.contains("COMPRA QR CODE PIX"));
            EXPECT_TRUE(impresso.contains(txid.toUtf8()));
            EXPECT_EQ(impresso.count("COMPRA QR CODE PIX"), 1);  // one copy, whatever NVIAS says
        } else {
            EXPECT_TRUE(impresso.isEmpty()) << impresso.toStdString();
        }
        EXPECT_EQ(lido(pasta.filePath("LogPIX.txt")).contains("Comprovante do PIX " + txid.toUtf8()), k.portaRuim);
        ++recebidos;
    }
    EXPECT_EQ(recebidos, 3);
}

// A port that takes one open at a time (a USB printer), held by the
// start-up's printer after a card voucher: the bank PIX's receipt of the
// closing prints through that same printer, lent for the charge, and the
// printer is given back as it was, so the next voucher prints too.
TEST_F(PixFechamentoTest, ComprovanteNaImpressoraDaPartidaComAPortaAberta)
{
    ImpressoraDeUmaAbertura rede;
    terminal(QString("MODELO = 'EPSON', PORTA = '%1', NVIAS = 1").arg(rede.Porta()));
    dados->qryTerminal.close();  // the start-up's printer reads the row again
    pdv::peripherals::TDMImpressao partida;
    pdv::peripherals::LigarAoBanco(partida, *dados);
    partida.KitPosPrinter1.PausaAposComandoMs = 0;
    partida.ImprimeTexto("COMPROVANTE VISA 1\n");
    ASSERT_TRUE(partida.KitPosPrinter1.Ativo());
    const auto pagina = partida.KitPosPrinter1.PaginaDeCodigo;
    pdv::closing::TdmNFe modulo(*dados);
    modulo.impressora = &partida;

    const int v = vendaPix("12.00");
    QString txid;
    pergunta();
    modal->expectForm(
        [&](QDialog& d) {
            auto& f = dynamic_cast<TfrmGeradorVadevIde&>(d);
            txid = cobra(f, "12,00");
            ASSERT_FALSE(txid.isEmpty());
            banco->Pagar(txid.toStdString());
            ASSERT_TRUE(aguarda([&] { return f.servico().desfecho().concluido() && !f.isVisible(); }));
        },
        "frmGeradorVadevIde");
    modal->expectMessage("PAGAMENTO DE PIX NO VALOR DE R$ 12,00");
    EXPECT_TRUE(pdv::closing::ProcessaPix(*dados, v, ambiente, &modulo).concluido());
    EXPECT_EQ(linhasPix(v), 1);
    EXPECT_FALSE(partida.KitPosPrinter1.ControlePorta);
    EXPECT_EQ(partida.KitPosPrinter1.PaginaDeCodigo, pagina);
    partida.ImprimeTexto("COMPROVANTE VISA 2\n");
    partida.KitPosPrinter1.Desativar();

    QThread::msleep(100);
    const std::string recebido = rede.Recebido();
    const std::size_t primeiro = recebido.find("COMPROVANTE VISA 1");
    const std::size_t pix = recebido.find("COMPRA QR CODE PIX");
    const std::size_t segundo = recebido.find("COMPROVANTE VISA 2");
    ASSERT_NE(primeiro, std::string::npos);
    EXPECT_NE(pix, std::string::npos) << "the PIX receipt did not print";
    EXPECT_NE(recebido.find(txid.toStdString()), std::string::npos);
    EXPECT_NE(segundo, std::string::npos) << "the voucher after the PIX did not print";
    EXPECT_LT(primeiro, pix);
    EXPECT_LT(pix, segundo);
    EXPECT_EQ(rede.Recusadas(), 0) << "a second printer was opened on the terminal's port";
}

// The terminal's MODELO names the printer's language: five makers have
// their own, any other prints plain text. A row without a speed keeps the
// port's; a file path keeps its case.
TEST(ImpressoraPix, ModeloViasEVelocidadeDaLinhaDoTerminal)
{
    using M = pdv::peripherals::TKitPosPrinterModelo;
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath("Impressora.PRN");
    const struct {
        const char* modelo;
        M esperado;
    } casos[] = {{"DARUMA", M::ppEscDaruma},     {"BEMATECH", M::ppEscBematech}, {"ELGIN", M::ppEscPosEpson},
                 {"DIEBOLD", M::ppEscDiebold},   {"EPSON", M::ppEscPosEpson},    {"VOX", M::ppTexto},
                 {"epson", M::ppTexto},          {"", M::ppTexto}};
    for (const auto& k : casos) {
        pdv::peripherals::TKitPosPrinter impressora;
        impressora.ControlePorta = true;
        impressora.Device.Serial.Baud = 4800;
        pdv::peripherals::TKitNFeDANFeESCPOS recibo;
        recibo.SetPosPrinter(&impressora);
        pdv::pix::TerminalPix t;
        t.porta = "FILE:" + arquivo;
        t.modelo = k.modelo;
        t.vias = 2;
        pdv::pix::ConfigurarImpressoraPix(impressora, recibo, t);
        EXPECT_EQ(impressora.Modelo(), k.esperado) << k.modelo;
        EXPECT_EQ(impressora.Porta(), ("FILE:" + arquivo).toStdString());
        EXPECT_EQ(recibo.NumCopias(), 2);
        EXPECT_EQ(impressora.Device.Serial.Baud, 4800);
        t.velocidade = 115200;
        t.vias = -1;  // refused by the receipt: the copies stay
        pdv::pix::ConfigurarImpressoraPix(impressora, recibo, t);
        EXPECT_EQ(impressora.Device.Serial.Baud, 115200);
        EXPECT_EQ(recibo.NumCopias(), 2);
    }
}

}  // namespace pdv::test
