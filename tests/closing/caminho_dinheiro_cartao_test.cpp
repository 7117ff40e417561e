// The money road of a card sale, F10 to the end, for each card outcome and
// each outcome of the fiscal document: the conclusion on a real Firebird
// database, the TEF front end against the stand-in TEF manager process, the
// NFC-e issued through the real emission against the loopback tax-authority
// stand-in (authorised, offline contingency with the authority gone,
// rejected), and the CF-e issued at the stand-in SAT device library. For
// every row: the sale is finished exactly when its card is confirmed; an
// open sale leaves nothing approved and unconfirmed at the acquirer; an open
// sale keeps no posting in the till; the operator is told whenever the
// outcome is not the plain success.
#include "ClosingFixture.h"

#include <QRegularExpression>

#include "closing/uDMSat.h"
#include "closing/uDmNFe.h"
#include "closing/uEmissaoNFCe.h"
#include "core/schema/TabelasImpressao.h"
#include "nfe_componente/KitNFe.h"
#include "support/LojaNFCe.h"
#include "support/LojaSat.h"
#include "support/SefazStandIn.NFCe.h"
#include "support/SefazStandIn.h"

#include "tef/GerenciadorStandIn.h"
#include "tef/adapters/txt/KitTEFAPITXT.h"
#include "tef/front/DespachoCartao.h"
#include "tef/front/uTef.h"

using pdv::closing::Desfecho;
using pdv::closing::ServicosFechamento;
using pdv::closing::TFechamento;
using namespace pdv::tef;

namespace pdv::test {

namespace {

// Answers every dialog (Ok, No to a question) and keeps its text.
class Anotador final : public pdv::ui::ModalHandler {
public:
    Anotador() : anterior_(pdv::ui::installedModalHandler()) { pdv::ui::setModalHandler(this); }
    ~Anotador() override { pdv::ui::setModalHandler(anterior_); }
    pdv::ui::Answer message(pdv::ui::MsgKind, const QString&, const QString& text, pdv::ui::Buttons b, QWidget*) override
    {
        textos << text;
        return b == pdv::ui::Buttons::Ok ? pdv::ui::Answer::Ok : pdv::ui::Answer::No;
    }
    std::optional<QString> input(const QString&, const QString& prompt, const QString&, bool, QWidget*) override
    {
        textos << prompt;
        return std::nullopt;
    }
    int exec(QDialog&) override { return 0; }
    std::optional<QString> openFile(const QString&, const QString&, QWidget*) override { return std::nullopt; }
    QStringList textos;

private:
    pdv::ui::ModalHandler* anterior_;
};

enum class Cartao { Aprovado, Recusado, RespostaPerdida };
enum class Fiscal { Autorizada, Contingencia, Rejeitada, ImpressoraFalha, SatEmitido };

const char* Nome(Cartao c)
{
    switch (c) {
    case Cartao::Aprovado: return "cartão aprovado";
    case Cartao::Recusado: return "cartão recusado";
    case Cartao::RespostaPerdida: return "resposta perdida";
    }
    return "";
}
const char* Nome(Fiscal f)
{
    switch (f) {
    case Fiscal::Autorizada: return "NFC-e autorizada";
    case Fiscal::Contingencia: return "NFC-e em contingência";
    case Fiscal::Rejeitada: return "NFC-e rejeitada";
    case Fiscal::ImpressoraFalha: return "impressora falha";
    case Fiscal::SatEmitido: return "CF-e SAT emitido";
    }
    return "";
}

}  // namespace

class CaminhoDinheiroCartao : public ClosingFixture {
protected:
    static void SetUpTestSuite()
    {
        certs = GerarCertificados(std::string(PDV_TEST_BINARY_DIR) + "/certs-caminho-cartao", "11222333000181");
    }
    void SetUp() override
    {
        ClosingFixture::SetUp();
        dados->nometerminal = dados->Getcomputer();
        LojaEmissoraNFCe(db, dados->nometerminal);
        terminal("USA_TEF = 'S', FLAG = 'N'");
        db.execute("update FORMA_PAGAMENTO set USA_TEF = 'S', GERACR = null where CODIGO = 2");
        pastaNFCe = PastaDoTeste("caminho-cartao-");
        pdv::core::schema::ensureColunasImpressora(db);
        terminal(QString("TIPOIMPRESSORA = '2', MODELO = 'EPSON', PORTA = 'FILE:%1', COLUNAS = 48, "
                         "ESPACO_ENTRE_LINHAS = '0', LINHAS_ENTRE_CUPOM = '0'")
                     .arg(QString::fromStdString(pastaNFCe + "/cupom.prn")));
    }
    void TearDown() override
    {
        dados->setFrmTef(nullptr);
        dmSat.reset();
        sat.reset();
        nfe.reset();
        sefaz.reset();
        ClosingFixture::TearDown();
    }
    // A fresh authority for the row: in operation and authorising, or
    // rejecting every NFC-e, or gone (the issue falls to offline
    // contingency); a component of the row's own pointed at it (one left in
    // contingency by an earlier row would issue offline).
    void Autoridade(Fiscal f)
    {
        // The component first: its open connection would hold the old
        // authority's shutdown until the connection timed out.
        nfe.reset();
        sefaz.reset();
        sefaz = std::make_unique<SefazStandIn>(certs);
        nfe = std::make_unique<pdv::dfe::TKitNFe>();
        ConfigurarNFCe(*nfe, certs, EscreverServicosNFCe(*sefaz, pastaNFCe), pastaNFCe);
        ResponderEmOperacao(*sefaz);
        if (f == Fiscal::Rejeitada) {
            sefaz->Responder("/autorizacao", [](const PedidoRecebido& p) {
                return SefazStandIn::Envelope("NFeAutorizacao4",
                                              SefazStandIn::RetEnviNFeSincrono(p.corpo, 225, "Rejeicao: Falha no Schema XML"));
            });
        } else {
            ResponderAutorizando(*sefaz);
        }
        if (f == Fiscal::Contingencia) sefaz.reset();
        // The SAT row: the shop issuing CF-e through the stand-in device,
        // its extract printed to a file; the others issue NFC-e.
        if (f == Fiscal::SatEmitido) {
            LojaEmissoraSat(db, dados->nometerminal, PDV_SAT_STANDIN);
            dmSat.reset();
            sat = std::make_unique<pdv::closing::TDMSat>(*dados);
            dmSat = std::make_unique<pdv::closing::TdmNFe>(*dados);
            dmSat->sat = sat.get();
            pdv::closing::RegistraEmissaoNFCe(servicosSat, *dmSat);
        } else {
            db.execute("update VENDAS_PARAMETROS set TIPO_APLICATIVO = 'N' where EMPRESA = 1");
        }
    }
    int Autorizacoes() const
    {
        if (!sefaz) return 0;
        int n = 0;
        for (const auto& p : sefaz->Pedidos()) n += p.caminho.find("autorizacao") != std::string::npos;
        return n;
    }
    void IniciarTef(const QByteArray& roteiro)
    {
        dados->setFrmTef(nullptr);
        g = std::make_unique<teste::Gerenciador>(roteiro);
        AtivarTef({});
    }
    // The front end started on the manager and working folder in use (a
    // start of the checkout: the transactions left pending are settled).
    void AtivarTef(const pdv::core::TefConfiguracao& c)
    {
        dados->setFrmTef(nullptr);
        auto f = std::make_unique<TFrmTef>(&dados->Conexao, [this](const std::string& t) {
            if (impressoraSemPapel) throw std::runtime_error("Impressora sem papel");
            impressos.push_back(t);
        });
        f->ConfigurarTEF(c);
        f->KitTEFAPI1.SetDiretorioTrabalho(trabalho.filePath("tef").toStdString());
        f->PastaClienteTEF = g->tmp.path().toStdString();
        f->AtivarTEF(int(TKitTEFAPITipo::tefTXT));
        auto& txt = static_cast<TKitTEFAPIClassTXT&>(f->KitTEFAPI1.TEF()).TEFTXT();
        txt.Config.SetTempoEsperaLacoVerificacaoArquivo(5);
        txt.Config.SetTempoLimiteEsperaStatus(400);
        dados->setFrmTef(std::move(f));
    }
    // The fiscal service: the NFC-e issued at the row's authority and its
    // outcome taken as the closing's fiscal seam takes it (the voucher
    // printer failing afterwards, on an authorised NFC-e); the CF-e through
    // the closing's fiscal seam at the stand-in SAT device.
    Desfecho Emite(pdv::core::TDados& d, int v, Fiscal f)
    {
        if (f == Fiscal::SatEmitido) return servicosSat.emissaoFiscal(d, v);
        return pdv::closing::DesfechoDaNFCe(pdv::closing::EmiteNFCe(d, *nfe, v));
    }
    int Quantos(const QString& cab) const { return int(g->cabecalhos().filter(QRegularExpression("^" + cab + "$")).size()); }

    static CertificadosTeste certs;
    std::unique_ptr<SefazStandIn> sefaz;
    std::unique_ptr<pdv::dfe::TKitNFe> nfe;
    std::string pastaNFCe;
    std::unique_ptr<pdv::closing::TDMSat> sat;
    std::unique_ptr<pdv::closing::TdmNFe> dmSat;
    ServicosFechamento servicosSat;
    std::unique_ptr<teste::Gerenciador> g;
    QTemporaryDir trabalho;
    std::vector<std::string> impressos;
    bool impressoraSemPapel = false;
};

CertificadosTeste CaminhoDinheiroCartao::certs;

TEST_F(CaminhoDinheiroCartao, CadaCartaoComCadaDocumentoFiscal)
{
    for (Cartao cartao : {Cartao::Aprovado, Cartao::Recusado, Cartao::RespostaPerdida}) {
        for (Fiscal fiscal :
             {Fiscal::Autorizada, Fiscal::Contingencia, Fiscal::Rejeitada, Fiscal::ImpressoraFalha, Fiscal::SatEmitido}) {
            SCOPED_TRACE(std::string(Nome(cartao)) + " / " + Nome(fiscal));
            IniciarTef(cartao == Cartao::Aprovado   ? "CRT aprovar COMPROVANTE VISA\n"
                       : cartao == Cartao::Recusado ? "CRT recusar SALDO INSUFICIENTE\n"
                                                    : "CRT silencio\n");
            Autoridade(fiscal);
            impressos.clear();
            impressoraSemPapel = fiscal == Fiscal::ImpressoraFalha;
            int emissoes = 0;
            ServicosFechamento sv;
            sv.emissaoFiscal = [&](pdv::core::TDados& d, int v) {
                ++emissoes;
                // The document is issued before anything is confirmed.
                EXPECT_EQ(Quantos("CNF"), 0);
                return Emite(d, v, fiscal);
            };
            InstalaCartaoTef(sv);
            const int v = venda({"30.00"});
            TFechamento f(*dados, v, sv);
            f.AbreVenda();
            paga(f, Credito, "30.00");
            Anotador operador;
            const auto resultado = f.Concluir();
            if (resultado != TFechamento::Resultado::Finalizado) f.Estorna();

            const bool finalizada = situacao(v) == "F";
            const QString linha =
                db.scalar("select coalesce(FEZ_TEF, 'N') from VENDAS_FPG where VENDAS_MASTER = :v and ID_FORMA = 2", {{"v", v}})
                    .toString();
            const bool aprovada = cartao == Cartao::Aprovado;
            // Finished exactly when the card is confirmed, once.
            EXPECT_EQ(finalizada, aprovada);
            EXPECT_EQ(Quantos("CNF"), finalizada ? 1 : 0);
            EXPECT_EQ(linha, finalizada ? "S" : "N");
            EXPECT_EQ(emissoes, aprovada ? 1 : 0);
            // The NFC-e reached the authority only for an approved card,
            // once; the record says what the authority (or the device) made
            // of the document.
            const bool nfce = fiscal != Fiscal::SatEmitido && fiscal != Fiscal::Contingencia;
            EXPECT_EQ(Autorizacoes(), nfce && aprovada ? 1 : 0);
            const QString registro =
                db.scalar("select SITUACAO from NFCE_MASTER where FK_VENDA = :v", {{"v", v}}).toString();
            EXPECT_EQ(registro, !aprovada                          ? QString()
                                : fiscal == Fiscal::Rejeitada    ? QString("D")
                                : fiscal == Fiscal::Contingencia ? QString("O")
                                                                 : QString("T"));
            // Nothing confirmed is ever undone, and an open sale leaves no
            // approval waiting at the acquirer.
            EXPECT_EQ(Quantos("CNC"), 0);
            if (finalizada) {
                EXPECT_EQ(Quantos("NCN"), 0);
            }
            // Nothing of an open sale stays in the takings.
            if (!finalizada) {
                EXPECT_EQ(postagens(v), 0);
            }
            // The operator is told whenever it is not the plain success.
            const bool simples = aprovada && (fiscal == Fiscal::Autorizada || fiscal == Fiscal::SatEmitido);
            EXPECT_EQ(operador.textos.isEmpty(), simples) << operador.textos.join(" | ").toStdString();
            if (fiscal == Fiscal::ImpressoraFalha && aprovada) {
                EXPECT_TRUE(impressos.empty());
                EXPECT_TRUE(operador.textos.join("\n").contains(QString::fromUtf8("O comprovante TEF não pôde ser impresso")))
                    << operador.textos.join(" | ").toStdString();
            } else if (aprovada) {
                EXPECT_EQ(impressos.size(), 2u);
            }
            if (cartao == Cartao::Recusado) {
                EXPECT_TRUE(operador.textos.contains(QString::fromUtf8("Operação TEF falhou: SALDO INSUFICIENTE")))
                    << operador.textos.join(" | ").toStdString();
            }
        }
    }
}

// A card approved and written on its line when the checkout stopped before
// the fiscal document: at the next start the transaction is settled as the
// setting says (confirmed, or undone with its line cleared), then F10 with
// each fiscal outcome. The sale ends finished with its card confirmed once
// (charged again only when the first was undone), nothing confirmed undone.
TEST_F(CaminhoDinheiroCartao, PendenteAoIniciarComCadaDocumentoFiscal)
{
    for (int pendente : {0, 1}) {  // TEF_TRANSACAO_PENDENTE: confirm, undo
        for (Fiscal fiscal :
             {Fiscal::Autorizada, Fiscal::Contingencia, Fiscal::Rejeitada, Fiscal::ImpressoraFalha, Fiscal::SatEmitido}) {
            SCOPED_TRACE(std::string(pendente ? "desfazer" : "confirmar") + " / " + Nome(fiscal));
            IniciarTef("CRT aprovar COMPROVANTE VISA\nCRT aprovar COMPROVANTE VISA\n");
            Autoridade(fiscal);
            impressos.clear();
            ServicosFechamento sv;
            sv.emissaoFiscal = [&](pdv::core::TDados& d, int v) { return Emite(d, v, fiscal); };
            InstalaCartaoTef(sv);
            const int v = venda({"30.00"});
            TFechamento f(*dados, v, sv);
            f.AbreVenda();
            paga(f, Credito, "30.00");
            // The first run: the card approved and written, then the stop.
            {
                Anotador operador;
                ASSERT_TRUE(sv.pagamentosCartao(*dados, v, pdv::closing::LerLinhasPagamento(dados->Conexao, v)).concluido());
            }
            pdv::core::TefConfiguracao c;
            c.FTratamentoPendenteItemIndex = pendente;
            c.FTratamentoInicializacaoItemIndex = 1;
            AtivarTef(c);
            EXPECT_EQ(Quantos(pendente ? "NCN" : "CNF"), 1);
            impressoraSemPapel = fiscal == Fiscal::ImpressoraFalha;
            Anotador operador;
            EXPECT_EQ(f.Concluir(), TFechamento::Resultado::Finalizado);
            EXPECT_EQ(situacao(v), "F");
            EXPECT_EQ(Quantos("CRT"), pendente ? 2 : 1);
            EXPECT_EQ(Quantos("CNF"), 1);
            EXPECT_EQ(Quantos("CNC"), 0);
            EXPECT_EQ(db.scalar("select FEZ_TEF from VENDAS_FPG where VENDAS_MASTER = :v and ID_FORMA = 2", {{"v", v}})
                          .toString(),
                      "S");
            impressoraSemPapel = false;
        }
    }
}

// The fiscal service failing after it finished the sale (the NFC-e
// authorised and recorded, then an error of its own): the sale stands and
// so does its card, confirmed; one failing before leaves the sale open and
// the card undone.
TEST_F(CaminhoDinheiroCartao, ErroDoServicoFiscalSegueOQueEleDeixouNoBanco)
{
    for (bool finalizouAntes : {true, false}) {
        SCOPED_TRACE(finalizouAntes ? "depois de finalizar" : "antes de finalizar");
        IniciarTef("CRT aprovar COMPROVANTE VISA\n");
        ServicosFechamento sv;
        sv.emissaoFiscal = [&](pdv::core::TDados& d, int v) -> Desfecho {
            if (finalizouAntes) TFechamento::FinalizaVendaEmitida(d, v);
            throw pdv::closing::ErroFechamento(QString::fromUtf8("Erro ao transmitir venda: falha na impressão do DANFE"));
        };
        InstalaCartaoTef(sv);
        const int v = venda({"30.00"});
        TFechamento f(*dados, v, sv);
        f.AbreVenda();
        paga(f, Credito, "30.00");
        Anotador operador;
        f.Concluir();
        if (!f.vFinalizou) f.Estorna();
        EXPECT_EQ(situacao(v) == "F", finalizouAntes);
        EXPECT_EQ(Quantos("CNF"), finalizouAntes ? 1 : 0);
        EXPECT_EQ(Quantos("NCN"), finalizouAntes ? 0 : 1);
        EXPECT_EQ(Quantos("CNC"), 0);
        EXPECT_TRUE(operador.textos.join("\n").contains("falha na impressão do DANFE"));
        if (!finalizouAntes) {
            EXPECT_EQ(postagens(v), 0);
        }
    }
}

}  // namespace pdv::test
