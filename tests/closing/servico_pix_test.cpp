// The PIX service without any window: a screen of the test's own plays the
// operator (F2, Esc) and records what the service shows, against the
// loopback bank over mutual TLS. Each road's ending: paid, refused with the
// bank's reason, a "paid" that does not stand for the charge, left waiting,
// its last check unanswered, given up; and a charge written down and shown
// earlier shown again instead of a new one.
#include "PixFechamentoFixture.h"

#include "pix/ServicoPix.h"

namespace pdv::test {

namespace {

// What a screen of the PIX service would show, in order, and the
// operator's script run as its modal run.
class TelaFalsa : public pdv::pix::TelaPix {
public:
    using Roteiro = std::function<void(pdv::pix::ServicoPix&, TelaFalsa&)>;
    TelaFalsa(pdv::pix::ServicoPix& s, Roteiro r) : servico(s), roteiro(std::move(r)) {}

    void Executar() override
    {
        servico.Iniciar();
        roteiro(servico, *this);
        // The run ends when the service closed the screen.
        EXPECT_TRUE(aguarda([&] { return fechada; }));
    }
    void Fechar() override
    {
        fechada = true;
        agendada = false;
    }
    void FecharEm(int) override { Fechar(); }
    void AgendarVerificacao(int ms) override
    {
        agendada = true;
        QTimer::singleShot(ms, &contexto, [this] {
            if (!agendada || fechada) return;
            agendada = false;
            servico.Verificar();
        });
    }
    void PararVerificacao() override { agendada = false; }
    void MostrarCobranca(const QString& id, const QString& copiaECola) override
    {
        cobrancas.push_back(id);
        copiaEColas.push_back(copiaECola);
    }
    void MostrarQRCode(const QImage& imagem) override { qr = imagem; }
    void OcultarCobranca() override { qr = QImage(); }
    void Situacao(const QString& texto) override { situacoes.push_back(texto); }
    void Contagem(int restantes, int) override { contagem = restantes; }
    void Falha(const QString& texto) override { mensagens.push_back("Falha: " + texto); }
    void Avisar(const QString& texto, pdv::ui::MsgKind) override { mensagens.push_back(texto); }

    // F2 with `valor` typed; the charge on screen (empty: none came).
    QString cobra(const QString& valor)
    {
        servico.Gerar(valor);
        EXPECT_TRUE(aguarda([&] { return !servico.sIDPix().isEmpty() || !servico.ocupado(); }));
        return servico.sIDPix();
    }

    pdv::pix::ServicoPix& servico;
    Roteiro roteiro;
    QObject contexto;
    bool fechada = false, agendada = false;
    int contagem = -1;
    QImage qr;
    QStringList cobrancas, copiaEColas, situacoes, mensagens;
};

}  // namespace

TEST_F(PixFechamentoTest, ServicoSemJanelaDesfechosERetomada)
{
    using E = Desfecho::Estado;
    struct Caso {
        const char* nome;
        bool retomar;  // a charge of this sale written down and shown earlier is handed in
        TelaFalsa::Roteiro roteiro;
        E estado;
        const char* motivo;     // part of the outcome's text
        const char* situacao;   // what the charge's row ends as (null: no row)
        int linhasPix;          // PIX rows of the sale afterwards
        int cobrancasNoBanco;   // charges the bank was asked to create
        // The checks after the first one wait (their countdown would run out
        // while the case waits for the first to end).
        bool verificacoesEsperam = false;
    };
    // The bank's answers to the charge's GETs as the test writes them.
    auto consultaDaCobranca = [](std::function<std::optional<RespostaBanco>(const PedidoBanco&)> f) {
        banco->Interceptar = [f](const PedidoBanco& p) -> std::optional<RespostaBanco> {
            if (p.metodo != "GET" || p.caminho.find("/cob/") == std::string::npos) return std::nullopt;
            return f(p);
        };
    };
    const std::vector<Caso> casos = {
        {"paga", false,
         [](pdv::pix::ServicoPix&, TelaFalsa& t) {
             const QString txid = t.cobra("25,90");
             ASSERT_FALSE(txid.isEmpty());
             EXPECT_FALSE(t.qr.isNull());
             // The countdown of the checks left runs from the first one on.
             EXPECT_TRUE(aguarda([&] { return t.contagem >= 0 && t.contagem < 3600; }));
             banco->Pagar(txid.toStdString());
         },
         E::Feito, "", "R", 1, 1},
        {"paga em duas partes", false,
         [](pdv::pix::ServicoPix& s, TelaFalsa& t) {
             banco->Pagar(t.cobra("10,00").toStdString());
             ASSERT_TRUE(aguarda([&] { return s.sIDPix().isEmpty(); }));
             EXPECT_EQ(s.rValorRestante(), pdv::Currency::parse("15.90").value());
             EXPECT_TRUE(t.qr.isNull());
             banco->Pagar(t.cobra("15,90").toStdString());
         },
         E::Feito, "", "R", 2, 2},
        {"removida pelo banco", false,
         [](pdv::pix::ServicoPix& s, TelaFalsa& t) {
             banco->Remover(t.cobra("25,90").toStdString());
             ASSERT_TRUE(aguarda([&] { return s.sIDPix().isEmpty(); }));
             s.Sair();
         },
         E::Recusado, "foi recusada pelo banco: REMOVIDA_PELO_PSP", "X", 0, 1},
        {"paga de outro valor", false,
         [&](pdv::pix::ServicoPix& s, TelaFalsa& t) {
             const QString txid = t.cobra("25,90");
             consultaDaCobranca([txid](const PedidoBanco&) {
                 return RespostaBanco{200, nlohmann::json{{"txid", txid.toStdString()},
                                                          {"status", "CONCLUIDA"},
                                                          {"valor", {{"original", "1.00"}}},
                                                          {"pix", {{{"endToEndId", "E0000"}, {"txid", txid.toStdString()},
                                                                    {"valor", "1.00"}}}}}
                                               .dump()};
             });
             s.Sair();
         },
         E::Recusado, "foi informada como paga, mas", "P", 0, 1},
        {"aguardando ao sair", false,
         [](pdv::pix::ServicoPix& s, TelaFalsa& t) {
             ASSERT_FALSE(t.cobra("25,90").isEmpty());
             s.Sair();  // the last check: still ATIVA
         },
         E::Pendente, "ATIVA", "P", 0, 1},
        {"sem resposta ao sair", false,
         [&](pdv::pix::ServicoPix& s, TelaFalsa& t) {
             ASSERT_FALSE(t.cobra("25,90").isEmpty());
             ASSERT_TRUE(aguarda([&] { return !s.ocupado(); }));
             consultaDaCobranca([](const PedidoBanco&) { return RespostaBanco{503, "{}"}; });
             s.Sair();
         },
         E::Desconhecido, "", "P", 0, 1, true},
        {"desistencia sem cobranca", false, [](pdv::pix::ServicoPix& s, TelaFalsa&) { s.Sair(); }, E::Cancelado, "",
         nullptr, 0, 0},
        {"retomada e paga", true,
         [](pdv::pix::ServicoPix& s, TelaFalsa& t) {
             // Shown again at once, nothing new asked of the bank.
             ASSERT_EQ(t.cobrancas.size(), 1);
             EXPECT_EQ(t.cobrancas.front(), s.sIDPix());
             EXPECT_FALSE(t.copiaEColas.front().isEmpty());
             EXPECT_FALSE(t.qr.isNull());
             EXPECT_TRUE(t.situacoes.contains("ATIVA PENDENTE"));
             banco->Pagar(s.sIDPix().toStdString());
         },
         E::Feito, "", "R", 1, 1},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        banco->Reiniciar();
        banco->Interceptar = nullptr;
        QFile::remove(pasta.filePath("QrCode.png"));  // a waiting charge's picture of a case before
        ambiente.relogio.intervaloStatusMs = 0;
        const int v = vendaPix("25.90");
        pdv::pix::PedidoPix pedido;
        pedido.valor = c("25.90");
        pedido.venda = v;
        pedido.linha = linhaPix(v);
        if (k.retomar) {
            // A charge shown by an earlier screen that went with it waiting.
            ambiente.relogio.intervaloStatusMs = 600000;
            pdv::pix::ServicoPix antes(*dados, ambiente, pdv::pix::CaminhoPix::Banco, pedido);
            TelaFalsa t(antes, [](pdv::pix::ServicoPix& s, TelaFalsa& t) {
                ASSERT_FALSE(t.cobra("25,90").isEmpty());
                s.Sair();
            });
            ASSERT_EQ(antes.Cobrar(t).estado, E::Pendente);
            ambiente.relogio.intervaloStatusMs = 0;
            const std::vector<pdv::pix::CobrancaPix> abertas = pdv::pix::CobrancasAbertas(*dados, v);
            ASSERT_EQ(abertas.size(), 1u);
            pedido.retomar = abertas.front();
        }
        if (k.verificacoesEsperam) ambiente.relogio.intervaloStatusMs = 600000;
        pdv::pix::ServicoPix servico(*dados, ambiente, pdv::pix::CaminhoPix::Banco, pedido);
        TelaFalsa tela(servico, k.roteiro);
        const Desfecho d = servico.Cobrar(tela);
        banco->Interceptar = nullptr;
        EXPECT_TRUE(QApplication::allWidgets().isEmpty());  // no window took part
        EXPECT_EQ(d.estado, k.estado) << d.motivo.toStdString();
        EXPECT_TRUE(d.motivo.contains(QString::fromUtf8(k.motivo))) << d.motivo.toStdString();
        if (k.estado == E::Desconhecido) {
            EXPECT_FALSE(d.motivo.isEmpty());
        }
        EXPECT_EQ(linhasPix(v), k.linhasPix);
        EXPECT_EQ(int(banco->Cobrancas().size()), k.cobrancasNoBanco);
        const QString situacao =
            db.scalar("select list(SITUACAO) from PIX_COBRANCA where FK_VENDA = :v", {{"v", v}}).toString();
        if (!k.situacao) {
            EXPECT_TRUE(situacao.isEmpty()) << situacao.toStdString();
        } else {
            EXPECT_EQ(situacao.split(',').last(), k.situacao);
        }
        // Paid parts were told to the operator with their amounts.
        if (k.estado == E::Feito) {
            EXPECT_TRUE(tela.mensagens.join('\n').contains("FEITO COM SUCESSO!")) << tela.mensagens.join('\n').toStdString();
        }
        // The picture file goes with the charge once it ended.
        if (k.estado != E::Pendente && k.estado != E::Desconhecido) {
            EXPECT_FALSE(QFile::exists(servico.sDirQrCodePNG()));
        }
    }
}

}  // namespace pdv::test
