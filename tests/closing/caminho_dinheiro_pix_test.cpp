// The PIX lines of the money road through F10, on a real Firebird database
// with the bank and provider stand-ins: a sale finishes exactly when its PIX
// was collected, an open sale keeps no postings, the PIX rows (what the till
// counts as PIX takings) hold only what a bank or provider reported paid,
// and the operator is told in Portuguese whenever the outcome is not the
// plain success. A charge left waiting when the program stopped is asked
// about at the bank first, at the next F10 of its sale or at start.
#include "support/MataFilho.h"
#include "support/SemDialogos.h"
#include "PixFechamentoFixture.h"

#include <QProcess>
#include <csignal>

namespace pdv::test {

namespace {

using Estado = pdv::closing::TFechamento::Resultado;

struct Caminho : PixFechamentoTest {
    pdv::closing::ServicosFechamento sv;
    int emissoes = 0;

    void SetUp() override
    {
        PixFechamentoTest::SetUp();
        terminal("FLAG = 'N'");
        pdv::closing::InstalaPix(sv, ambiente);
        sv.emissaoFiscal = [this](pdv::core::TDados&, int) {
            ++emissoes;
            return Desfecho::feito();
        };
    }
    pdv::Currency recebido(int v) { return money("select coalesce(sum(VALOR), 0) from PIX where FK_VENDA = :v", {{"v", v}}); }
    QString situacaoCobranca(const QString& txid)
    {
        return db.scalar("select SITUACAO from PIX_COBRANCA where TXID = :t", {{"t", txid}}).toString();
    }
    int cobrancasNoBanco() { return int(banco->Cobrancas().size()); }
    // The invariant of every row.
    void confere(int v, bool finalizada, pdv::Currency pix)
    {
        EXPECT_EQ(situacao(v) == "F", finalizada);
        EXPECT_EQ(emissoes, finalizada ? 1 : 0);  // no fiscal document for an uncollected sale
        EXPECT_EQ(recebido(v), finalizada ? pix : pdv::Currency());
        if (!finalizada) { EXPECT_EQ(postagens(v), 0); }
    }
    // A bank charge of the whole amount shown and then the program gone:
    // the form is destroyed with the charge on screen ('P').
    QString cobrancaLargada(int v, const char* valor)
    {
        ambiente.relogio.intervaloStatusMs = 600000;  // only the first check
        pdv::pix::PedidoPix pedido;
        pedido.valor = c(valor);
        pedido.venda = v;
        pedido.linha = linhaPix(v);
        auto s = std::make_unique<pdv::pix::ServicoPix>(*dados, ambiente, pdv::pix::CaminhoPix::Banco, pedido);
        auto f = std::make_unique<TfrmGeradorVadevIde>(*s);
        f->show();
        QString valorTexto = QString::fromLatin1(valor);
        const QString txid = cobra(*f, valorTexto.replace('.', ','));
        EXPECT_TRUE(aguarda([&] { return !f->servico().ocupado(); }));
        f.reset();
        s.reset();
        ambiente.relogio.intervaloStatusMs = 0;
        pdv::closing::InstalaPix(sv, ambiente);
        EXPECT_EQ(situacaoCobranca(txid), "P");
        return txid;
    }
};

}  // namespace

// Paid, expired at the bank, refused by the provider, road switched off:
// finished only when paid; the reasons reach the operator.
TEST_F(Caminho, PixPagoExpiradoRecusadoOuSemCaminho)
{
    struct Linha {
        const char* nome;
        QString ajuste;
        std::function<void(QDialog&)> janela;  // empty: no window
        const char* janelaNome;
        std::vector<QString> mensagens;
        bool finalizada;
    };
    QString txid;
    const std::vector<Linha> linhas = {
        {"pago", "API_PIX_BANCO = 0",
         [&](QDialog& d) {
             auto& b = dynamic_cast<TfrmGeradorVadevIde&>(d);
             txid = cobra(b, "25,90");
             banco->Pagar(txid.toStdString());
             ASSERT_TRUE(aguarda([&] { return !b.isVisible(); }));
         },
         "frmGeradorVadevIde", {"PAGAMENTO DE PIX NO VALOR DE R$ 25,90 ,FEITO COM SUCESSO!"}, true},
        {"expirado no banco", "API_PIX_BANCO = 0",
         [&](QDialog& d) {
             auto& b = dynamic_cast<TfrmGeradorVadevIde&>(d);
             txid = cobra(b, "25,90");
             banco->Remover(txid.toStdString());
             ASSERT_TRUE(aguarda([&] { return b.servico().sIDPix().isEmpty(); }));
             tecla(&b, Qt::Key_Escape);
             ASSERT_TRUE(aguarda([&] { return !b.isVisible(); }));
         },
         "frmGeradorVadevIde", {QString::fromUtf8("foi recusada pelo banco: REMOVIDA_PELO_PSP")}, false},
        {"recusado pelo provedor", "API_PIX_BANCO = 6",
         [&](QDialog& d) {
             auto& p = dynamic_cast<TfrmGeradorPixMercadoPago&>(d);
             provedor->Estados({"pending", "cancelled"});
             tecla(&p, Qt::Key_F2);
             ASSERT_TRUE(aguarda([&] { return !p.servico().desfecho().motivo.isEmpty(); }));
             txid.clear();
             tecla(&p, Qt::Key_Escape);
             ASSERT_TRUE(aguarda([&] { return !p.isVisible(); }));
         },
         "frmGeradorPixMercadoPago", {"Pagamento PIX recusado pelo provedor: cancelled"}, false},
        {"caminho desligado", "API_PIX_BANCO = 0, USAAPIPIX_BB = 'N'", {}, nullptr,
         {QString::fromUtf8("O PIX pelo banco está desligado")}, false},
        {"sem token", "API_PIX_BANCO = 6, ACCESSTOKEN_MERCADOPAGO = ''", {}, nullptr,
         {"ACCESSTOKEN_MERCADOPAGO"}, false},
    };
    for (const Linha& l : linhas) {
        SCOPED_TRACE(l.nome);
        emissoes = 0;
        txid.clear();
        empresa("USAAPIPIX_BB = 'S', USAAPIPIX_MERCADOPAGO = 'S', ACCESSTOKEN_MERCADOPAGO = 'APP_USR-TOKEN-MP'");
        empresa(l.ajuste);
        provedor->Estados({"pending"});
        const int v = venda({"25.90"});
        pdv::closing::TFechamento f(*dados, v, sv);
        f.AbreVenda();
        paga(f, Pix, "25.90");
        if (l.janela) {
            pergunta();
            modal->expectForm(l.janela, l.janelaNome);
        }
        for (const QString& m : l.mensagens) modal->expectMessage(m);
        const Estado r = f.Concluir();
        EXPECT_EQ(r == Estado::Finalizado, l.finalizada);
        confere(v, l.finalizada, c("25.90"));
        if (!txid.isEmpty()) { EXPECT_EQ(situacaoCobranca(txid), l.finalizada ? "R" : "X"); }
        EXPECT_EQ(db.scalar("select count(*) from PIX_COBRANCA where FK_VENDA = :v and SITUACAO in ('A', 'P')",
                            {{"v", v}})
                      .toInt(),
                  0);
    }
}

// A charge left on screen when the program stopped, then paid, removed by
// the bank, or still waiting: the next F10 asks the bank first; paid counts
// and nothing new is charged, removed is cleared and a new charge follows,
// waiting is shown again instead of a second charge beside it.
TEST_F(Caminho, CobrancaLargadaResolvidaNoProximoF10)
{
    enum class Depois { Paga, Removida, Aguardando };
    for (const Depois depois : {Depois::Paga, Depois::Removida, Depois::Aguardando}) {
        SCOPED_TRACE(int(depois));
        emissoes = 0;
        const int v = venda({"25.90"});
        {
            auto f = fecha(v);
            paga(*f, Pix, "25.90");
            f->gravaVenda();
        }
        const QString antiga = cobrancaLargada(v, "25.90");
        const int noBanco = cobrancasNoBanco();
        QString vista;
        switch (depois) {
        case Depois::Paga: banco->Pagar(antiga.toStdString()); break;
        case Depois::Removida: banco->Remover(antiga.toStdString()); break;
        case Depois::Aguardando: break;
        }
        pdv::closing::TFechamento f(*dados, v, sv);
        f.AbreVenda();
        paga(f, Pix, "25.90");
        pergunta();
        if (depois != Depois::Paga) {
            modal->expectForm(
                [&](QDialog& d) {
                    auto& b = dynamic_cast<TfrmGeradorVadevIde&>(d);
                    // Waiting: the same charge is back on screen.
                    if (depois == Depois::Aguardando) {
                        EXPECT_EQ(b.servico().sIDPix(), antiga);
                        EXPECT_EQ(b.memChaveCopiaeCola->toPlainText().isEmpty(), false);
                    }
                    vista = depois == Depois::Aguardando ? b.servico().sIDPix() : cobra(b, "25,90");
                    banco->Pagar(vista.toStdString());
                    ASSERT_TRUE(aguarda([&] { return !b.isVisible(); }));
                },
                "frmGeradorVadevIde");
            modal->expectMessage("PAGAMENTO DE PIX NO VALOR DE R$ 25,90 ,FEITO COM SUCESSO!");
        }
        EXPECT_EQ(f.Concluir(), Estado::Finalizado);
        confere(v, true, c("25.90"));
        EXPECT_EQ(linhasPix(v), 1);
        EXPECT_EQ(situacaoCobranca(antiga), depois == Depois::Removida ? "X" : "R");
        EXPECT_EQ(cobrancasNoBanco(), noBanco + (depois == Depois::Removida ? 1 : 0));
        if (depois == Depois::Removida) { EXPECT_NE(vista, antiga); }
    }
}

// At start every charge left waiting is asked about: paid is recorded (the
// sale's next F10 charges nothing), one the bank never took (the program
// stopped before asking) is cleared, one the bank cannot answer for stays
// and is named; another terminal's charge is left to that terminal.
TEST_F(Caminho, CobrancasLargadasNaPartida)
{
    const int paga = vendaPix("25.90");
    const QString txid = cobrancaLargada(paga, "25.90");
    banco->Pagar(txid.toStdString());
    const QString kNunca = QStringLiteral("KVMZ11222333000181000000990000099");
    const int nunca = vendaPix("10.00");
    pdv::pix::RegistrarCobranca(*dados, nunca, linhaPix(nunca), 0, kNunca, c("10.00"));
    const int mudo = vendaPix("5.00");
    const QString calada = cobrancaLargada(mudo, "5.00");
    // Another terminal's charge is that terminal's to ask about.
    const int deOutro = vendaPix("7.00");
    const QString outra = cobrancaLargada(deOutro, "7.00");
    banco->Pagar(outra.toStdString());
    db.execute("update PIX_COBRANCA set TERMINAL = 'CX99' where TXID = :t", {{"t", outra}});
    banco->Interceptar = [&](const PedidoBanco& p) -> std::optional<RespostaBanco> {
        if (p.metodo == "GET" && p.caminho.find(calada.toStdString()) != std::string::npos) return RespostaBanco{503, "{}"};
        return std::nullopt;
    };
    banco->LimparPedidos();
    const QString msg = pdv::closing::ResolveCobrancasPixPendentes(*dados, ambiente);
    banco->Interceptar = nullptr;
    EXPECT_EQ(recebido(paga), c("25.90"));
    EXPECT_EQ(situacaoCobranca(txid), "R");
    EXPECT_EQ(situacaoCobranca(kNunca), "X");
    EXPECT_EQ(situacaoCobranca(calada), "P");
    EXPECT_EQ(situacaoCobranca(outra), "P");
    EXPECT_EQ(recebido(deOutro), pdv::Currency());
    EXPECT_FALSE(msg.contains(outra));
    EXPECT_TRUE(msg.contains(calada)) << msg.toStdString();
    EXPECT_TRUE(msg.contains(QString::fromUtf8("não pôde ser consultada"))) << msg.toStdString();
    // Asked twice: the paid charge gives one PIX row.
    pdv::closing::ResolveCobrancasPixPendentes(*dados, ambiente);
    EXPECT_EQ(linhasPix(paga), 1);
}

// Reported paid, but not this charge or not its amount (the bank's charge
// of another value, a PIX of another charge, the provider's approval of
// another amount): nothing counts as received, the sale stays open and the
// charge stays open; the start asks again and names it while the answer
// does not stand, and records it once the answer does.
TEST_F(Caminho, PagoQueNaoConfereNaoConta)
{
    struct Linha {
        const char* nome;
        int caminho;
        std::function<std::string(const std::string& txid)> banco;  // the bank's CONCLUIDA body
        const char* motivo;
    };
    const std::string outra = "KVMZ11222333000181000000990000099";
    const std::vector<Linha> linhas = {
        {"cobrança de outro valor", 0,
         [](const std::string& t) {
             return nlohmann::json{{"txid", t}, {"status", "CONCLUIDA"}, {"valor", {{"original", "1.00"}}},
                                   {"pix", {{{"endToEndId", "E1"}, {"txid", t}, {"valor", "1.00"}}}}}
                 .dump();
         },
         "o valor da cobrança no banco (R$ 1,00) difere do valor cobrado (R$ 25,90)"},
        {"PIX de outra cobrança", 0,
         [&](const std::string& t) {
             return nlohmann::json{{"txid", t}, {"status", "CONCLUIDA"}, {"valor", {{"original", "25.90"}}},
                                   {"pix", {{{"endToEndId", "E1"}, {"txid", outra}, {"valor", "25.90"}}}}}
                 .dump();
         },
         "o banco lista um PIX da cobrança KVMZ11222333000181000000990000099 nesta cobrança"},
        {"provedor aprova outro valor", 6, {},
         "o valor aprovado pelo provedor (R$ 1,00) difere do valor cobrado (R$ 25,90)"},
    };
    for (const Linha& l : linhas) {
        SCOPED_TRACE(l.nome);
        emissoes = 0;
        empresa(QStringLiteral("API_PIX_BANCO = %1").arg(l.caminho));
        const int v = venda({"25.90"});
        const auto txidDaVenda = [&] {
            return db.scalar("select TXID from PIX_COBRANCA where FK_VENDA = :v", {{"v", v}}).toString();
        };
        if (l.banco)
            banco->Interceptar = [&](const PedidoBanco& p) -> std::optional<RespostaBanco> {
                const auto i = p.caminho.find("/cob/");
                if (p.metodo != "GET" || i == std::string::npos) return std::nullopt;
                return RespostaBanco{200, l.banco(p.caminho.substr(i + 5))};
            };
        provedor->Estados({"approved"});
        provedor->AjustarConsulta = [](const std::string&, nlohmann::json& r) {
            if (r.value("status", "") == "approved") r["transaction_amount"] = 1.0;
        };
        pdv::closing::TFechamento f(*dados, v, sv);
        f.AbreVenda();
        paga(f, Pix, "25.90");
        pergunta();
        modal->expectForm(
            [&](QDialog& d) {
                if (l.caminho == 0)
                    dynamic_cast<TfrmGeradorVadevIde&>(d).edtValorPix->setText("25,90");
                tecla(&d, Qt::Key_F2);
                ASSERT_TRUE(aguarda([&] { return !d.isVisible(); }));
            },
            l.caminho == 0 ? "frmGeradorVadevIde" : "frmGeradorPixMercadoPago");
        modal->expectMessage(QString::fromUtf8("foi informada como paga, mas ") + QString::fromUtf8(l.motivo));
        EXPECT_NE(f.Concluir(), Estado::Finalizado);
        confere(v, false, c("25.90"));
        const QString txid = txidDaVenda();
        ASSERT_FALSE(txid.isEmpty());
        EXPECT_EQ(situacaoCobranca(txid), "P");

        // At start, while the answer still does not stand: named, nothing counted.
        QString msg = pdv::closing::ResolveCobrancasPixPendentes(*dados, ambiente);
        EXPECT_TRUE(msg.contains(txid) && msg.contains(QString::fromUtf8(l.motivo))) << msg.toStdString();
        EXPECT_EQ(situacaoCobranca(txid), "P");
        EXPECT_EQ(recebido(v), pdv::Currency());

        // The peer's answer now stands for the charge: recorded once.
        banco->Interceptar = nullptr;
        provedor->AjustarConsulta = nullptr;
        if (l.caminho == 0) banco->Pagar(txid.toStdString());
        msg = pdv::closing::ResolveCobrancasPixPendentes(*dados, ambiente);
        EXPECT_TRUE(msg.isEmpty()) << msg.toStdString();
        EXPECT_EQ(situacaoCobranca(txid), "R");
        EXPECT_EQ(recebido(v), c("25.90"));
        EXPECT_EQ(linhasPix(v), 1);
    }
    provedor->Estados({"pending"});
}

// A PIX row and its charge marked received are the till's writing, not the
// peer's word: F10 on the bank and provider roads asks the charge's peer once
// more and counts the row only when it answers paid with the row's txid and
// amount. A row the bank does not know, still waiting, paid at another
// amount, or one that cannot be asked about (the sale stays open; asked
// again, it concludes) counts nothing; a truly paid one concludes with no
// window and one request of its charge.
TEST_F(Caminho, PixGravadoSoContaSeOBancoConfirma)
{
    struct Linha {
        const char* nome;
        int caminho;
        // The charge and its row as a terminal's login can write them; the txid.
        std::function<QString(int v)> planta;
        bool foraDoAr;  // the charge's GET gets 503 at the first F10
        const char* mensagem;  // the first F10's; empty: it concludes
    };
    // A charge asked ('A'), a PIX row of it and the charge set 'R'.
    const auto gravaRecebido = [&](int v, int caminho, const QString& txid, const char* valor) {
        if (db.scalar("select count(*) from PIX_COBRANCA where TXID = :t", {{"t", txid}}).toInt() == 0)
            pdv::pix::RegistrarCobranca(*dados, v, linhaPix(v), caminho, txid, c(valor));
        EXPECT_FALSE(pdv::pix::GravarPix(*dados, ambiente, v, linhaPix(v), txid, c(valor)).has_value());
        db.execute("update PIX_COBRANCA set SITUACAO = 'R' where TXID = :t", {{"t", txid}});
        return txid;
    };
    const std::vector<Linha> linhas = {
        {"desconhecida no banco", 0,
         [&](int v) {
             return gravaRecebido(v, 0, QString("KVMZ11222333000181%10077").arg(v, 8, 10, QChar('0')), "25.90");
         },
         false, "não consta como pago no banco (cobrança não encontrada)"},
        {"aguardando no banco", 0, [&](int v) { return gravaRecebido(v, 0, cobrancaLargada(v, "25.90"), "25.90"); },
         false, "não consta como pago no banco (ATIVA)"},
        {"paga de outro valor", 0,
         [&](int v) {
             const QString t = cobrancaLargada(v, "10.00");
             banco->Pagar(t.toStdString());
             return gravaRecebido(v, 0, t, "25.90");
         },
         false, "não confere com o pago no banco"},
        {"desconhecida no provedor", 6, [&](int v) { return gravaRecebido(v, 6, "1399999999", "25.90"); }, false,
         "não pôde ser conferido no provedor de pagamento"},
        {"paga", 0,
         [&](int v) {
             const QString t = cobrancaLargada(v, "25.90");
             banco->Pagar(t.toStdString());
             EXPECT_TRUE(pdv::closing::ResolveCobrancasPixPendentes(*dados, ambiente).isEmpty());
             return t;
         },
         false, ""},
        // Left on screen, paid meanwhile: received at this F10 and not
        // asked a second time.
        {"paga depois de uma parada", 0,
         [&](int v) {
             const QString t = cobrancaLargada(v, "25.90");
             banco->Pagar(t.toStdString());
             return t;
         },
         false, ""},
        {"paga, banco fora do ar", 0,
         [&](int v) {
             const QString t = cobrancaLargada(v, "25.90");
             banco->Pagar(t.toStdString());
             EXPECT_TRUE(pdv::closing::ResolveCobrancasPixPendentes(*dados, ambiente).isEmpty());
             return t;
         },
         true, "não pôde ser conferido no banco"},
    };
    for (const Linha& l : linhas) {
        SCOPED_TRACE(l.nome);
        emissoes = 0;
        empresa(QStringLiteral("API_PIX_BANCO = %1").arg(l.caminho));
        const int v = vendaPix("25.90");
        const QString txid = l.planta(v);
        const auto getsDaCobranca = [&] {
            int n = 0;
            for (const auto& p : banco->Pedidos())
                n += p.metodo == "GET" && p.caminho.find(txid.toStdString()) != std::string::npos;
            return n;
        };
        if (l.foraDoAr)
            banco->Interceptar = [&](const PedidoBanco& p) -> std::optional<RespostaBanco> {
                if (p.metodo == "GET") return RespostaBanco{503, "{}"};
                return std::nullopt;
            };
        banco->LimparPedidos();
        pdv::closing::TFechamento f(*dados, v, sv);
        f.AbreVenda();
        paga(f, Pix, "25.90");
        const bool conclui = *l.mensagem == '\0';
        if (conclui)
            pergunta();
        else
            modal->expectMessage(txid + QString::fromUtf8(" de R$ 25,90 registrado na venda %1 ").arg(v) +
                                 QString::fromUtf8(l.mensagem));
        EXPECT_EQ(f.Concluir() == Estado::Finalizado, conclui);
        EXPECT_EQ(situacao(v) == "F", conclui);
        EXPECT_EQ(emissoes, conclui ? 1 : 0);
        if (!conclui) { EXPECT_EQ(postagens(v), 0); }
        if (l.caminho == 0 && !l.foraDoAr) { EXPECT_EQ(getsDaCobranca(), 1); }
        // Nothing stored is lost: by its rows alone the sale is paid.
        EXPECT_EQ(situacaoCobranca(txid), "R");
        EXPECT_EQ(linhasPix(v), 1);
        EXPECT_EQ(pdv::closing::LerPixDaVenda(*dados, v).restante(), pdv::Currency());
        if (l.foraDoAr) {
            // The bank back: the same row now counts.
            banco->Interceptar = nullptr;
            pergunta();
            EXPECT_EQ(f.Concluir(), Estado::Finalizado);
            EXPECT_EQ(situacao(v), "F");
            EXPECT_EQ(emissoes, 1);
        }
    }
}

// The bank answers the creation of a charge with another txid: no QR code
// is shown for it, nothing can be received on it, and the charge written
// down before asking is ended with the reason.
TEST_F(Caminho, CriacaoRespondidaPorOutraCobrancaNaoMostraQRCode)
{
    banco->Interceptar = [](const PedidoBanco& p) -> std::optional<RespostaBanco> {
        if (p.metodo != "PUT" || p.caminho.find("/cob/") == std::string::npos) return std::nullopt;
        return RespostaBanco{201, nlohmann::json{{"txid", "KVMZ11222333000181000000990000099"},
                                                 {"status", "ATIVA"},
                                                 {"location", "qr.banco.example/v2/outra"},
                                                 {"loc", {{"id", 9}, {"location", "qr.banco.example/v2/outra"}, {"tipoCob", "cob"}}},
                                                 {"valor", {{"original", "25.90"}}}}
                                      .dump()};
    };
    const int v = venda({"25.90"});
    ambiente.relogio.intervaloStatusMs = 600000;
    pdv::pix::PedidoPix pedido;
    pedido.valor = c("25.90");
    pedido.venda = v;
    pedido.linha = linhaPix(v);
    pdv::pix::ServicoPix s(*dados, ambiente, pdv::pix::CaminhoPix::Banco, pedido);
    TfrmGeradorVadevIde f(s);
    f.show();
    modal->expectMessage(QString::fromUtf8("o banco respondeu pela cobrança KVMZ11222333000181000000990000099, não pela"));
    EXPECT_TRUE(cobra(f, "25,90").isEmpty());
    EXPECT_TRUE(aguarda([&] { return !f.servico().ocupado(); }));
    banco->Interceptar = nullptr;
    EXPECT_TRUE(f.servico().sIDPix().isEmpty());
    EXPECT_TRUE(f.memChaveCopiaeCola->toPlainText().isEmpty());
    const QString pedida = db.scalar("select TXID from PIX_COBRANCA where FK_VENDA = :v", {{"v", v}}).toString();
    EXPECT_TRUE(pedida.startsWith("KVMZ11222333000181")) << pedida.toStdString();
    EXPECT_NE(pedida, "KVMZ11222333000181000000990000099");
    EXPECT_EQ(situacaoCobranca(pedida), "X");
    EXPECT_EQ(recebido(v), pdv::Currency());
    f.close();
}

// The checkout of the crash test below, run by it as a process of its own
// (PDV_PIX_QUEDA names its Banco.ini; the bank stand-in lives in the test's
// process): it shows a bank charge of sale PDV_PIX_QUEDA_VENDA and waits for
// its payment, or with PDV_PIX_QUEDA_PARTIDA it starts as the program does.
namespace {
using pdv::test::SemDialogos;
QString env(const char* n) { return QString::fromLocal8Bit(qgetenv(n)); }
}  // namespace

TEST(PixQueda, DISABLED_Caixa)
{
    ASSERT_FALSE(env("PDV_PIX_QUEDA").isEmpty());
    useTestInstallation();
    SemDialogos semDialogos;
    pdv::ui::setModalHandler(&semDialogos);
    pdv::core::TDados dados;
    dados.DataModuleCreate(env("PDV_PIX_QUEDA"));
    dados.nometerminal = dados.Getcomputer();
    dados.idEmpresa = 1;
    pdv::pix::AmbientePix ambiente;
    ambiente.pasta = env("PDV_PIX_QUEDA_PASTA");
    ambiente.relogio.esperaAnimacaoMs = 0;
    const std::string token = env("PDV_PIX_QUEDA_TOKEN").toStdString(), api = env("PDV_PIX_QUEDA_API").toStdString(),
                      ca = env("PDV_PIX_QUEDA_CA").toStdString(), cert = env("PDV_PIX_QUEDA_CERT").toStdString(),
                      chave = env("PDV_PIX_QUEDA_CHAVE").toStdString();
    ambiente.configurarBanco = [=](pdv::pix::TPix& p) {
        p.BaseURLToken = token;
        p.SetBaseURLApi(api);
        p.SoftwareHouse.Certificado = {cert, chave};
        p.HTTP().settings().caFile = ca;
        p.HTTP().settings().timeoutMs = 1500;
    };
    if (!env("PDV_PIX_QUEDA_PARTIDA").isEmpty()) {
        EXPECT_TRUE(pdv::closing::ResolveCobrancasPixPendentes(dados, ambiente).isEmpty());
        return;
    }
    pdv::pix::PedidoPix pedido;
    pedido.valor = *pdv::Currency::parse("25.90");
    pedido.venda = env("PDV_PIX_QUEDA_VENDA").toInt();
    pdv::pix::ServicoPix s(dados, ambiente, pdv::pix::CaminhoPix::Banco, pedido);
    TfrmGeradorVadevIde f(s);
    f.show();
    f.edtValorPix->setText("25,90");
    tecla(&f, Qt::Key_F2);
    // Waits for the payment until the test kills it.
    aguarda([] { return false; }, 60000);
}

// kill -9 of the checkout while a bank charge waits on its screen, the
// customer paying it afterwards, then a new start: the charge was written
// down before it was asked, so the start asks the bank and the payment
// becomes the sale's PIX row: no charge unknown to the shop.
TEST_F(Caminho, QuedaComCobrancaNaTelaNaoPerdeOPagamento)
{
    const int v = vendaPix("25.90");
    const QString ini = bancoIni;
    dados.reset();
    db.close();
    auto caixa = [&](bool partida) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("PDV_PIX_QUEDA", ini);
        e.insert("PDV_PIX_QUEDA_VENDA", QString::number(v));
        e.insert("PDV_PIX_QUEDA_PASTA", pasta.path());
        e.insert("PDV_PIX_QUEDA_TOKEN", QString::fromStdString(banco->UrlToken()));
        e.insert("PDV_PIX_QUEDA_API", QString::fromStdString(banco->UrlApi()));
        e.insert("PDV_PIX_QUEDA_CA", QString::fromStdString(certs.caPem));
        e.insert("PDV_PIX_QUEDA_CERT", QString::fromStdString(certs.clientePem));
        e.insert("PDV_PIX_QUEDA_CHAVE", QString::fromStdString(certs.clienteKey));
        if (partida) e.insert("PDV_PIX_QUEDA_PARTIDA", "1");
        p->setProcessEnvironment(e);
        p->start(QCoreApplication::applicationFilePath(),
                 {"--gtest_also_run_disabled_tests", "--gtest_filter=PixQueda.DISABLED_Caixa"});
        EXPECT_TRUE(p->waitForStarted());
        return p;
    };
    std::string txid;
    {
        auto p = caixa(false);
        // The charge is at the bank and checked once: the QR code is on screen.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60000) {
            const auto cs = banco->Cobrancas();
            if (!cs.empty() && cs.begin()->second.consultas > 0) {
                txid = cs.begin()->first;
                break;
            }
            QTest::qWait(20);
        }
        ASSERT_FALSE(txid.empty());
        QTest::qWait(300);
        ASSERT_TRUE(pdv::testes::MataFilho(*p)) << "the checkout ended before it was killed";
        ASSERT_TRUE(p->waitForFinished(10000));
        EXPECT_EQ(p->exitStatus(), QProcess::CrashExit);
    }
    banco->Pagar(txid);  // the customer pays the QR code after the checkout died
    {
        auto p = caixa(true);
        ASSERT_TRUE(p->waitForFinished(120000));
        const QString saida = QString::fromLocal8Bit(p->readAllStandardOutput());
        EXPECT_TRUE(saida.contains("[  PASSED  ] 1 test")) << saida.toStdString();
    }
    db.open();
    EXPECT_EQ(situacaoCobranca(QString::fromStdString(txid)), "R");
    EXPECT_EQ(recebido(v), c("25.90"));
    EXPECT_EQ(db.scalar("select ID_PIX from PIX where FK_VENDA = :v", {{"v", v}}).toString().toStdString(), txid);
}

}  // namespace pdv::test
