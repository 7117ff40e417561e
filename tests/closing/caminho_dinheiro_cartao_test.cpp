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

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "closing/uDMSat.h"
#include "closing/uDmNFe.h"
#include "closing/uEmissaoNFCe.h"
#include "core/schema/TabelasImpressao.h"
#include "peripherals/posprinter/udmImpressao.Dados.h"
#include "peripherals/posprinter/udmImpressao.h"
#include "sale/Tickets.h"
#include "platform/host/Host.h"
#include "support/ImpressoraDeUmaAbertura.h"
#include "support/MataFilho.h"
#include "support/SemDialogos.h"
#include "nfe_componente/KitNFe.h"
#include "support/LojaNFCe.h"
#include "support/LojaSat.h"
#include "support/SefazStandIn.NFCe.h"
#include "support/SefazStandIn.h"

#include "tef/GerenciadorStandIn.h"
#include "tef/adapters/txt/KitTEFAPITXT.h"
#include "core/TefSeam.h"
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
    // The run's TEF front end, held as the start-up holds it.
    pdv::core::PortaTef portaTef;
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
        portaTef.setFrmTef(nullptr);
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
        portaTef.setFrmTef(nullptr);
        g = std::make_unique<teste::Gerenciador>(roteiro);
        AtivarTef({});
    }
    // The front end started on the manager and working folder in use (a
    // start of the checkout: the transactions left pending are settled).
    void AtivarTef(const pdv::core::TefConfiguracao& c)
    {
        portaTef.setFrmTef(nullptr);
        auto f = std::make_unique<TFrmTef>(&dados->Conexao, [this](const std::string& t) {
            if (impressoraSemPapel) throw std::runtime_error("Impressora sem papel");
            impressos.push_back(t);
            // The start-up's printer of the row, as the program prints its vouchers.
            if (impressoraDaPartida) impressoraDaPartida->ImprimeTexto(t);
        });
        f->ConfigurarTEF(c);
        f->KitTEFAPI1.SetDiretorioTrabalho(trabalho.filePath("tef").toStdString());
        f->PastaClienteTEF = g->tmp.path().toStdString();
        f->AtivarTEF(int(TKitTEFAPITipo::tefTXT));
        auto& txt = static_cast<TKitTEFAPIClassTXT&>(f->KitTEFAPI1.TEF()).TEFTXT();
        txt.Config.SetTempoEsperaLacoVerificacaoArquivo(5);
        txt.Config.SetTempoLimiteEsperaStatus(400);
        portaTef.setFrmTef(std::move(f));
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
    pdv::peripherals::TDMImpressao* impressoraDaPartida = nullptr;

    // The table's invariants for sale `v` after its closing: a card sale is
    // finished exactly when its card is confirmed, once, and nothing
    // confirmed is undone; an open sale leaves no approval waiting at the
    // acquirer and keeps no posting in the till.
    void Invariantes(int v, bool comCartao)
    {
        const bool finalizada = situacao(v) == "F";
        if (comCartao) {
            const QString linha =
                db.scalar("select coalesce(FEZ_TEF, 'N') from VENDAS_FPG where VENDAS_MASTER = :v and ID_FORMA = 2", {{"v", v}})
                    .toString();
            EXPECT_EQ(Quantos("CNF"), finalizada ? 1 : 0);
            EXPECT_EQ(linha, finalizada ? "S" : "N");
            EXPECT_EQ(Quantos("CNC"), 0);
            if (finalizada) {
                EXPECT_EQ(Quantos("NCN"), 0);
            }
        }
        if (!finalizada) {
            EXPECT_EQ(postagens(v), 0);
            EXPECT_TRUE(db.scalar("select FECHAMENTO_TERMINAL from VENDAS_MASTER where CODIGO = :v", {{"v", v}}).isNull());
        }
    }
};

CertificadosTeste CaminhoDinheiroCartao::certs;

// The terminal's post-closing action (FLAG) and the company's
// TRANSMITIR_CARTAO_AUTO: a card sale has its fiscal document issued once
// whichever they are, also on a terminal that finishes without one ('F').
struct AcaoTerminal {
    const char* flag;
    const char* cartaoAuto;
};
const AcaoTerminal kAcoes[] = {{"N", "N"}, {"F", "N"}, {"P", "S"}};

TEST_F(CaminhoDinheiroCartao, CadaCartaoComCadaDocumentoFiscal)
{
    for (const AcaoTerminal& acao : kAcoes) {
        for (Cartao cartao : {Cartao::Aprovado, Cartao::Recusado, Cartao::RespostaPerdida}) {
            for (Fiscal fiscal :
                 {Fiscal::Autorizada, Fiscal::Contingencia, Fiscal::Rejeitada, Fiscal::ImpressoraFalha, Fiscal::SatEmitido}) {
                SCOPED_TRACE(std::string("FLAG '") + acao.flag + "', TRANSMITIR_CARTAO_AUTO '" + acao.cartaoAuto + "' / " +
                             Nome(cartao) + " / " + Nome(fiscal));
                terminal(QString("FLAG = '%1'").arg(acao.flag));
                empresa(QString("TRANSMITIR_CARTAO_AUTO = '%1'").arg(acao.cartaoAuto));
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
                InstalaCartaoTef(sv, portaTef);
                const int v = venda({"30.00"});
                TFechamento f(*dados, v, sv);
                f.AbreVenda();
                paga(f, Credito, "30.00");
                Anotador operador;
                const auto resultado = f.Concluir();
                if (resultado != TFechamento::Resultado::Finalizado) f.Estorna();

                const bool finalizada = situacao(v) == "F";
                const QString linha = db.scalar("select coalesce(FEZ_TEF, 'N') from VENDAS_FPG where VENDAS_MASTER = :v "
                                                "and ID_FORMA = 2",
                                                {{"v", v}})
                                          .toString();
                const bool aprovada = cartao == Cartao::Aprovado;
                // Finished exactly when the card is confirmed, once, and
                // always with its fiscal document.
                EXPECT_EQ(finalizada, aprovada);
                if (finalizada) {
                    EXPECT_EQ(db.scalar("select FLAG_NFCE from VENDAS_MASTER where CODIGO = :v", {{"v", v}}).toString(), "S");
                }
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
            InstalaCartaoTef(sv, portaTef);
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
// so does its card, confirmed; one failing before, or a document left
// pending (an offline one that breaks the rules), leaves the sale open and
// the card undone, also on a terminal that finishes without a document.
TEST_F(CaminhoDinheiroCartao, ErroDoServicoFiscalSegueOQueEleDeixouNoBanco)
{
    enum class Falha { DepoisDeFinalizar, AntesDeFinalizar, Pendente };
    for (const char* flag : {"N", "F"}) {
        for (Falha falha : {Falha::DepoisDeFinalizar, Falha::AntesDeFinalizar, Falha::Pendente}) {
            SCOPED_TRACE(std::string("FLAG '") + flag + "' / " +
                         (falha == Falha::DepoisDeFinalizar  ? "depois de finalizar"
                          : falha == Falha::AntesDeFinalizar ? "antes de finalizar"
                                                             : "documento pendente"));
            terminal(QString("FLAG = '%1'").arg(flag));
            IniciarTef("CRT aprovar COMPROVANTE VISA\n");
            ServicosFechamento sv;
            int emissoes = 0;
            sv.emissaoFiscal = [&](pdv::core::TDados& d, int v) -> Desfecho {
                ++emissoes;
                if (falha == Falha::Pendente) return Desfecho::pendente(QString::fromUtf8("Erros encontrados\rsem pagamento"));
                if (falha == Falha::DepoisDeFinalizar) TFechamento::FinalizaVendaEmitida(d, v);
                throw pdv::closing::ErroFechamento(QString::fromUtf8("Erro ao transmitir venda: falha na impressão do DANFE"));
            };
            InstalaCartaoTef(sv, portaTef);
            const int v = venda({"30.00"});
            TFechamento f(*dados, v, sv);
            f.AbreVenda();
            paga(f, Credito, "30.00");
            Anotador operador;
            EXPECT_NE(f.Concluir(), TFechamento::Resultado::Finalizado);
            if (!f.vFinalizou) f.Estorna();
            const bool fica = falha == Falha::DepoisDeFinalizar;
            EXPECT_EQ(emissoes, 1);
            EXPECT_EQ(situacao(v), fica ? "F" : "X");
            EXPECT_EQ(f.vFinalizou, fica);
            EXPECT_EQ(Quantos("NCN"), fica ? 0 : 1);
            Invariantes(v, true);
            EXPECT_TRUE(operador.textos.join("\n").contains(falha == Falha::Pendente ? "Erros encontrados"
                                                                                    : "falha na impressão do DANFE"))
                << operador.textos.join(" | ").toStdString();
        }
    }
}


// The checkout of the kill rows below, run by them as a process of its own
// (PDV_QUEDA_BANCO names its Banco.ini): it concludes sale PDV_QUEDA_VENDA,
// cash and the customer's account, creates the file PDV_QUEDA_MARCA at the
// point PDV_QUEDA_PONTO and waits there to be killed: "lancamentos" (the
// default) between the postings and the conclusion, "autorizada" once the
// NFC-e is authorised (at its receipt). With PDV_QUEDA_NFCE (the folder,
// with PDV_QUEDA_NFCE_INI its services table and PDV_QUEDA_CERTS the test
// PKI) the terminal issues the NFC-e at the test's authority, which makes
// the mark itself at the point "autoridade".
namespace {
QString Ambiente(const char* n) { return QString::fromLocal8Bit(qgetenv(n)); }
}  // namespace

TEST(CaminhoQueda, DISABLED_Caixa)
{
    ASSERT_FALSE(Ambiente("PDV_QUEDA_BANCO").isEmpty());
    useTestInstallation();
    SemDialogos semDialogos;
    pdv::ui::setModalHandler(&semDialogos);
    pdv::core::TDados dados;
    dados.DataModuleCreate(Ambiente("PDV_QUEDA_BANCO"));
    dados.nometerminal = dados.Getcomputer();
    dados.idEmpresa = 1;
    dados.idUsuario = 1;
    dados.idCaixa = 2;
    dados.Lote = 1;
    dados.TerminalCaixa = true;
    const QString marca = Ambiente("PDV_QUEDA_MARCA");
    const QString ponto = Ambiente("PDV_QUEDA_PONTO");
    const auto espera = [marca] {
        QFile f(marca);
        f.open(QIODevice::WriteOnly);
        f.close();
        for (;;) QThread::msleep(50);
    };
    if (ponto.isEmpty() || ponto == "lancamentos") TFechamento::aposLancamentos = [espera](int) { espera(); };
    ServicosFechamento sv;
    pdv::dfe::TKitNFe nfe;
    if (const QString pasta = Ambiente("PDV_QUEDA_NFCE"); !pasta.isEmpty()) {
        ConfigurarNFCe(nfe, GerarCertificados(Ambiente("PDV_QUEDA_CERTS").toStdString(), "11222333000181"),
                       Ambiente("PDV_QUEDA_NFCE_INI").toStdString(), pasta.toStdString());
        sv.emissaoFiscal = [&](pdv::core::TDados& d, int v) {
            pdv::closing::OpcoesNFCe op;
            if (ponto == "autorizada") op.imprimir = [&](pdv::dfe::TKitNFe&, pdv::closing::ResultadoNFCe) { espera(); };
            return pdv::closing::DesfechoDaNFCe(pdv::closing::EmiteNFCe(d, nfe, v, op));
        };
    }
    TFechamento f(dados, Ambiente("PDV_QUEDA_VENDA").toInt(), sv);
    f.AbreVenda();
    for (std::size_t i = 0; i < f.linhas.size(); ++i) {
        if (f.linhas[i].idForma == Dinheiro) f.setValor(int(i), *pdv::Currency::parse("10.00"));
        if (f.linhas[i].idForma == Ficha) f.setValor(int(i), *pdv::Currency::parse("20.00"));
    }
    f.Concluir();
    ADD_FAILURE() << "the conclusion went past the point " << ponto.toStdString() << ": "
                  << semDialogos.ultima.toStdString();
}

// Five incidents on the road, each with the table's invariants: a bar
// ticket that fails before the card sale on the start-up's printer (the
// vouchers still print on the terminal's port); the order key's drawer,
// the NFC-e receipt with its drawer and the CF-e extract after the card
// voucher, while the start-up's printer holds the terminal's port (one
// open at a time, as a USB printer); the checkout killed between a sale's postings
// and its conclusion (cash and the customer's account: nothing of the sale
// stands, and it concludes once at the next F10).
TEST_F(CaminhoDinheiroCartao, TicketFalhoGavetaEQuedaEntreLancamentosEConclusao)
{
    pdv::peripherals::TDMImpressao partida;
    pdv::peripherals::LigarAoBanco(partida, *dados);
    partida.KitPosPrinter1.PausaAposComandoMs = 0;
    const QString cupom = QString::fromStdString(pastaNFCe + "/cupom.prn");
    {
        SCOPED_TRACE("ticket do bar falha, depois venda com cartão");
        QFile::remove(cupom);
        terminal(QString("CAMINHO_BAR = 'FILE:%1/sem/pasta/bar.prn'").arg(QString::fromStdString(pastaNFCe)));
        IniciarTef("CRT aprovar COMPROVANTE VISA\n");
        Autoridade(Fiscal::Autorizada);
        impressoraDaPartida = &partida;
        pdv::sale::TImpressaoTickets tickets(*dados, &partida);
        EXPECT_FALSE(tickets.Imprime({"PEDIDO DO BAR"}, "Restaurante.txt",
                                     QString("FILE:%1/sem/pasta/bar.prn").arg(QString::fromStdString(pastaNFCe))));
        ServicosFechamento sv;
        sv.emissaoFiscal = [&](pdv::core::TDados& d, int v) { return Emite(d, v, Fiscal::Autorizada); };
        sv.receber.impressora = &partida;
        InstalaCartaoTef(sv, portaTef);
        const int v = venda({"30.00"});
        TFechamento f(*dados, v, sv);
        f.AbreVenda();
        paga(f, Credito, "30.00");
        Anotador operador;
        EXPECT_EQ(f.Concluir(), TFechamento::Resultado::Finalizado);
        partida.KitPosPrinter1.Desativar();
        impressoraDaPartida = nullptr;
        Invariantes(v, true);
        EXPECT_EQ(situacao(v), "F");
        EXPECT_TRUE(operador.textos.isEmpty()) << operador.textos.join(" | ").toStdString();
        QFile r(cupom);
        ASSERT_TRUE(r.open(QIODevice::ReadOnly)) << "the vouchers did not reach the terminal's port";
        EXPECT_EQ(impressos.size(), 2u);
        EXPECT_TRUE(r.readAll().contains("COMPROVANTE VISA"));
        EXPECT_FALSE(QFile::exists(QString::fromStdString(pastaNFCe + "/sem/pasta/bar.prn")));
    }
    {
        // A card sale has its fiscal document at F10: the order key's sale
        // is paid in cash, after a voucher the start-up's printer printed.
        SCOPED_TRACE("gaveta da tecla de pedido com a impressora aberta");
        ImpressoraDeUmaAbertura rede;
        terminal(QString("FLAG = 'P', IMPRIME = 'N', USAGAVETA = 'S', NVIAS = 1, PORTA = '%1'").arg(rede.Porta()));
        dados->qryTerminal.close();  // the start-up's printer reads the row again
        partida.ConfiguraImpressora();
        ASSERT_TRUE(partida.KitPosPrinter1.Ativo());
        partida.ImprimeTexto("COMPROVANTE VISA");
        ServicosFechamento sv;
        sv.receber.impressora = &partida;
        const int v = venda({"30.00"});
        TFechamento f(*dados, v, sv);
        f.AbreVenda();
        paga(f, Dinheiro, "30.00");
        Anotador operador;
        EXPECT_EQ(f.Concluir(), TFechamento::Resultado::Finalizado);
        partida.KitPosPrinter1.Desativar();
        Invariantes(v, false);
        EXPECT_EQ(situacao(v), "F");
        EXPECT_TRUE(operador.textos.isEmpty()) << operador.textos.join(" | ").toStdString();
        QThread::msleep(100);
        const std::string recebido = rede.Recebido();
        EXPECT_NE(recebido.find("\x1bp"), std::string::npos) << "the drawer did not open";
        EXPECT_NE(recebido.find(QString("DAV No. %1").arg(v).toStdString()), std::string::npos);
        EXPECT_NE(recebido.find("COMPROVANTE VISA"), std::string::npos);
        EXPECT_EQ(rede.Recusadas(), 0) << "a second printer was opened on the terminal's port";
        terminal(QString("FLAG = 'N', PORTA = 'FILE:%1'").arg(cupom));
        dados->qryTerminal.close();
    }
    {
        SCOPED_TRACE("recibo da NFC-e e gaveta depois do comprovante, com a impressora aberta");
        ImpressoraDeUmaAbertura rede;
        terminal(QString("FLAG = 'N', IMPRIME = 'N', USAGAVETA = 'S', NVIAS = 1, PORTA = '%1'").arg(rede.Porta()));
        dados->qryTerminal.close();
        db.execute("update VENDAS_PARAMETROS set VERSAODF = 4, VERSAONFE = 3, VERSAOQRCODE = 2 where EMPRESA = 1");
        Autoridade(Fiscal::Autorizada);
        impressoraDaPartida = &partida;
        partida.ConfiguraImpressora();
        // The NF-e module as the start-up makes it: the start-up's printer
        // handed in, the component pointed at the row's authority.
        pdv::closing::TdmNFe modulo(*dados);
        modulo.impressora = &partida;
        const std::string servicos = EscreverServicosNFCe(*sefaz, pastaNFCe);
        modulo.ajustes = [&](pdv::dfe::TKitNFe& k) { ConfigurarNFCe(k, certs, servicos, pastaNFCe); };
        // Two card sales: the first one's vouchers leave the start-up's
        // printer holding the port when the second one's NFC-e prints.
        for (int i = 0; i < 2; ++i) {
            IniciarTef("CRT aprovar COMPROVANTE VISA\n");
            ServicosFechamento sv;
            pdv::closing::RegistraEmissaoNFCe(sv, modulo);
            sv.receber.impressora = &partida;
            InstalaCartaoTef(sv, portaTef);
            const int v = venda({"30.00"});
            TFechamento f(*dados, v, sv);
            f.AbreVenda();
            paga(f, Credito, "30.00");
            Anotador operador;
            EXPECT_EQ(f.Concluir(), TFechamento::Resultado::Finalizado);
            Invariantes(v, true);
            EXPECT_EQ(situacao(v), "F");
            EXPECT_EQ(db.scalar("select SITUACAO from NFCE_MASTER where FK_VENDA = :v", {{"v", v}}).toString(), "T");
            EXPECT_TRUE(operador.textos.isEmpty()) << operador.textos.join(" | ").toStdString();
        }
        partida.KitPosPrinter1.Desativar();
        impressoraDaPartida = nullptr;
        QThread::msleep(100);
        const std::string recebido = rede.Recebido();
        auto vezes = [&](const std::string& t, std::size_t desde = 0) { return ImpressoraDeUmaAbertura::Vezes(recebido, t, desde); };
        const std::size_t comprovante = recebido.find("COMPROVANTE VISA");
        ASSERT_NE(comprovante, std::string::npos) << "the voucher did not print";
        EXPECT_EQ(vezes("Chave de Acesso"), 2) << "an NFC-e receipt did not print";
        EXPECT_EQ(vezes("Chave de Acesso", comprovante), 1) << "the NFC-e receipt did not print after the voucher";
        EXPECT_EQ(vezes("\x1bp", comprovante), 1) << "the drawer did not open after the voucher";
        EXPECT_EQ(vezes("COMPROVANTE VISA"), 4);
        EXPECT_EQ(rede.Recusadas(), 0) << "a second printer was opened on the terminal's port";
        // The start-up's printer is given back as it was: the vouchers print
        // with its own settings.
        EXPECT_EQ(partida.KitPosPrinter1.PaginaDeCodigo, pdv::peripherals::TKitPosPaginaCodigo::pc850);
        EXPECT_FALSE(partida.KitPosPrinter1.ControlePorta);
        terminal(QString("FLAG = 'N', PORTA = 'FILE:%1'").arg(cupom));
        dados->qryTerminal.close();
    }
    {
        SCOPED_TRACE("extrato do CF-e depois do comprovante, com a impressora aberta");
        ImpressoraDeUmaAbertura rede;
        Autoridade(Fiscal::SatEmitido);
        terminal(QString("FLAG = 'N', IMPRIME = 'N', NVIAS = 1, PORTA = '%1'").arg(rede.Porta()));
        dados->qryTerminal.close();
        sat->impressora = &partida;
        impressoraDaPartida = &partida;
        partida.ConfiguraImpressora();
        // The first sale's vouchers leave the start-up's printer holding the
        // port when the second one's extract prints.
        for (int i = 0; i < 2; ++i) {
            IniciarTef("CRT aprovar COMPROVANTE VISA\n");
            ServicosFechamento sv;
            sv.emissaoFiscal = [&](pdv::core::TDados& d, int v) { return Emite(d, v, Fiscal::SatEmitido); };
            sv.receber.impressora = &partida;
            InstalaCartaoTef(sv, portaTef);
            const int v = venda({"30.00"});
            TFechamento f(*dados, v, sv);
            f.AbreVenda();
            paga(f, Credito, "30.00");
            Anotador operador;
            EXPECT_EQ(f.Concluir(), TFechamento::Resultado::Finalizado);
            Invariantes(v, true);
            EXPECT_EQ(situacao(v), "F");
            EXPECT_TRUE(operador.textos.isEmpty()) << operador.textos.join(" | ").toStdString();
        }
        // The start-up's printer prints again after the last extract.
        partida.ImprimeTexto("FIM DO CAIXA\n");
        partida.KitPosPrinter1.Desativar();
        impressoraDaPartida = nullptr;
        sat->impressora = nullptr;
        QThread::msleep(100);
        const std::string recebido = rede.Recebido();
        auto vezes = [&](const std::string& t, std::size_t desde = 0) { return ImpressoraDeUmaAbertura::Vezes(recebido, t, desde); };
        const std::size_t comprovante = recebido.find("COMPROVANTE VISA");
        ASSERT_NE(comprovante, std::string::npos) << "the voucher did not print";
        EXPECT_EQ(vezes("CUPOM FISCAL"), 2) << "a CF-e extract did not print";
        EXPECT_EQ(vezes("CUPOM FISCAL", comprovante), 1) << "the CF-e extract did not print after the voucher";
        EXPECT_EQ(vezes("COMPROVANTE VISA"), 4);
        EXPECT_EQ(vezes("FIM DO CAIXA"), 1) << "the start-up's printer did not get the port back";
        EXPECT_EQ(rede.Recusadas(), 0) << "a second printer was opened on the terminal's port";
        db.execute("update VENDAS_PARAMETROS set TIPO_APLICATIVO = 'N' where EMPRESA = 1");
        terminal(QString("FLAG = 'N', PORTA = 'FILE:%1'").arg(cupom));
        dados->qryTerminal.close();
    }
    {
        SCOPED_TRACE("queda entre os lançamentos e a conclusão");
        terminal("FLAG = 'F', IMPRIME = 'N', USA_TEF = 'N'");
        const int v = venda({"30.00"}, 2);
        const QString marca = QString::fromStdString(pastaNFCe + "/lancado");
        QFile::remove(marca);
        // The database is the checkout's while it runs.
        portaTef.setFrmTef(nullptr);
        nfe.reset();
        sefaz.reset();
        dados.reset();
        db.close();
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("PDV_QUEDA_BANCO", bancoIni);
        e.insert("PDV_QUEDA_VENDA", QString::number(v));
        e.insert("PDV_QUEDA_MARCA", marca);
        p.setProcessEnvironment(e);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=CaminhoQueda.DISABLED_Caixa"});
        ASSERT_TRUE(p.waitForStarted());
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(marca) && p.state() == QProcess::Running && t.elapsed() < 120000) QThread::msleep(20);
        ASSERT_TRUE(QFile::exists(marca)) << p.readAll().toStdString();
        ASSERT_TRUE(pdv::testes::MataFilho(p)) << "the checkout ended before it was killed";
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
        db.open();
        if (!pdv::host::isConnectedToInternet()) modal->expectMessage(QStringLiteral("Internet"));
        dados = std::make_unique<pdv::core::TDados>();
        dados->DataModuleCreate(bancoIni);
        dados->nometerminal = dados->Getcomputer();
        dados->idEmpresa = 1;
        dados->idUsuario = 1;
        dados->idCaixa = 2;
        dados->Lote = 1;
        dados->TerminalCaixa = true;
        // Nothing of the killed conclusion stands, and the start finds
        // nothing of it to undo.
        EXPECT_EQ(situacao(v), "X");
        Invariantes(v, false);
        EXPECT_TRUE(TFechamento::EstornaTentativasPendentes(*dados).empty());
        // The next F10 concludes it once: the customer's account and the
        // till's entry, together.
        Anotador operador;
        auto f = fecha(v);
        paga(*f, Dinheiro, "10.00");
        paga(*f, Ficha, "20.00");
        EXPECT_EQ(f->Concluir(), TFechamento::Resultado::Finalizado);
        EXPECT_EQ(situacao(v), "F");
        EXPECT_EQ(money("select sum(SAIDA) from PESSOA_CONTA where FKVENDA = :v", {{"v", v}}), c("20.00"));
        EXPECT_EQ(money("select sum(ENTRADA) from CONTAS_MOVIMENTO where FKVENDA = :v", {{"v", v}}), c("30.00"));
    }
}

// The checkout killed at F10 of a sale paid in cash and on the customer's
// account, with the NFC-e through the authority: between the postings and
// the issue, while the authority holds the request, and once the document
// is authorised. After every kill, before any restart, the sale has all of
// its postings or none (the customer's account and the till never show
// half of it) and the customer's account equals its finished sales; the
// terminal's start and the next F10 then conclude it once.
TEST_F(CaminhoDinheiroCartao, QuedaNoF10ComNFCeDeixaTodosOuNenhumLancamento)
{
    struct Caso {
        const char* nome;
        const char* ponto;
        bool finalizada;  // what the kill leaves
    };
    const Caso casos[] = {
        {"depois dos lançamentos", "lancamentos", false},
        {"autoridade com o pedido", "autoridade", false},
        {"NFC-e autorizada", "autorizada", true},
    };
    terminal("FLAG = 'N', IMPRIME = 'N', USA_TEF = 'N'");
    // The account lines of the earlier rows are no overdue debt.
    empresa("PRAZO_MAXIMO = 0");
    portaTef.setFrmTef(nullptr);
    const QString marca = QString::fromStdString(pastaNFCe + "/marca");
    std::vector<int> vendas;
    // All or nothing of each sale, and the customer's account (customer 2)
    // equal to the account lines of its finished sales.
    const auto tudoOuNada = [&] {
        for (int w : vendas) {
            SCOPED_TRACE("venda " + std::to_string(w));
            const bool f = situacao(w) == "F";
            EXPECT_EQ(money("select coalesce(sum(SAIDA), 0) from PESSOA_CONTA where FKVENDA = :v", {{"v", w}}),
                      f ? c("20.00") : c("0"));
            EXPECT_EQ(money("select coalesce(sum(ENTRADA), 0) from CONTAS_MOVIMENTO where FKVENDA = :v", {{"v", w}}),
                      f ? c("30.00") : c("0"));
            if (!f) EXPECT_EQ(postagens(w), 0);
        }
        EXPECT_EQ(money("select coalesce(sum(SAIDA - ENTRADA), 0) from PESSOA_CONTA where FKPESSOA = 2"),
                  money("select coalesce(sum(f.VALOR), 0) from VENDAS_FPG f join VENDAS_MASTER m on m.CODIGO = "
                        "f.VENDAS_MASTER where m.ID_CLIENTE = 2 and m.SITUACAO = 'F' and f.ID_FORMA = 6"));
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        Autoridade(Fiscal::Autorizada);
        std::atomic<bool> solta{false};
        if (std::string(k.ponto) == "autoridade") {
            // The request reached the authority: the mark, and no answer
            // until the checkout is gone.
            sefaz->Responder("/autorizacao", [&](const PedidoRecebido& p) {
                QFile f(marca);
                f.open(QIODevice::WriteOnly);
                f.close();
                for (int i = 0; i < 1500 && !solta; ++i) QThread::msleep(10);
                return SefazStandIn::Envelope("NFeAutorizacao4", SefazStandIn::RetEnviNFeSincrono(p.corpo));
            });
        }
        const int v = venda({"30.00"}, 2);
        vendas.push_back(v);
        QFile::remove(marca);
        // The database is the checkout's while it runs.
        nfe.reset();
        dados.reset();
        db.close();
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("PDV_QUEDA_BANCO", bancoIni);
        e.insert("PDV_QUEDA_VENDA", QString::number(v));
        e.insert("PDV_QUEDA_MARCA", marca);
        e.insert("PDV_QUEDA_PONTO", k.ponto);
        e.insert("PDV_QUEDA_NFCE", QString::fromStdString(pastaNFCe));
        e.insert("PDV_QUEDA_NFCE_INI", QString::fromStdString(EscreverServicosNFCe(*sefaz, pastaNFCe)));
        e.insert("PDV_QUEDA_CERTS", QString::fromStdString(certs.pasta));
        p.setProcessEnvironment(e);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=CaminhoQueda.DISABLED_Caixa"});
        ASSERT_TRUE(p.waitForStarted());
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(marca) && !p.waitForFinished(5) && t.elapsed() < 120000) {
        }
        const bool marcou = QFile::exists(marca);
        // Only a checkout still running.
        if (pdv::testes::MataFilho(p)) p.waitForFinished(10000);
        solta = true;
        ASSERT_TRUE(marcou) << p.readAll().toStdString();
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
        db.open();

        // Before any restart.
        EXPECT_EQ(situacao(v), k.finalizada ? "F" : "X");
        tudoOuNada();

        // The terminal starts again: an open sale keeps no mark, and the
        // next F10 concludes it once, the customer's account and the till's
        // entry together.
        if (!pdv::host::isConnectedToInternet()) modal->expectMessage(QStringLiteral("Internet"));
        dados = std::make_unique<pdv::core::TDados>();
        dados->DataModuleCreate(bancoIni);
        dados->nometerminal = dados->Getcomputer();
        dados->idEmpresa = 1;
        dados->idUsuario = 1;
        dados->idCaixa = 2;
        dados->Lote = 1;
        dados->TerminalCaixa = true;
        TFechamento::EstornaTentativasPendentes(*dados);
        Invariantes(v, false);
        if (!k.finalizada) {
            // A fresh authority, which never authorised the document.
            Autoridade(Fiscal::Autorizada);
            pdv::test::ResponderComMemoria(*sefaz);
            ServicosFechamento sv;
            sv.emissaoFiscal = [&](pdv::core::TDados& d, int w) { return Emite(d, w, Fiscal::Autorizada); };
            Anotador operador;
            TFechamento f(*dados, v, sv);
            f.AbreVenda();
            paga(f, Dinheiro, "10.00");
            paga(f, Ficha, "20.00");
            EXPECT_EQ(f.Concluir(), TFechamento::Resultado::Finalizado) << operador.textos.join(" | ").toStdString();
        }
        EXPECT_EQ(situacao(v), "F");
        EXPECT_EQ(db.scalar("select count(*) from PESSOA_CONTA where FKVENDA = :v", {{"v", v}}).toInt(), 1);
        EXPECT_EQ(db.scalar("select count(*) from CONTAS_MOVIMENTO where FKVENDA = :v", {{"v", v}}).toInt(), 1);
        EXPECT_EQ(db.scalar("select SITUACAO from NFCE_MASTER where FK_VENDA = :v", {{"v", v}}).toString(), "T");
        tudoOuNada();
    }
}

// A fault of the terminal's own configuration at the NFC-e of a card sale
// (the schema folder missing, its schema or a file it includes cut, no
// certificate, a service address that is not https, no CSC): the issue stops
// with a message that names it, before anything reaches the authority; the
// sale stays open with its card undone and no record, contingency or other,
// is made.
TEST_F(CaminhoDinheiroCartao, FalhaLocalDaEmissaoNaoViraContingencia)
{
    struct Caso {
        const char* nome;
        std::function<void(pdv::dfe::TKitNFe&)> falha;
        std::string mensagem;
    };
    // A copy of the schema folder with one file cut in half; empty: the
    // document's own schema.
    const std::string cortados = pastaNFCe + "/schemas-cortados";
    auto cortaSchema = [&](pdv::dfe::TKitNFe& n, const std::string& arquivo) {
        std::filesystem::remove_all(cortados);
        std::filesystem::copy(kSchemasNFe, cortados, std::filesystem::copy_options::recursive);
        n.Configuracoes().Arquivos().SetPathSchemas(cortados);
        const std::string alvo =
            arquivo.empty() ? n.GerarNomeArqSchema(pdv::nfe::LayNfeAutorizacao,
                                                   pdv::nfe::VersaoDFToDbl(n.Configuracoes().Geral().VersaoDF()))
                            : cortados + "/" + arquivo;
        std::filesystem::resize_file(alvo, std::filesystem::file_size(alvo) / 2);
    };
    const std::string ilegivel = "Um arquivo de schema da NFC-e está danificado ou não pôde ser lido: " + cortados + "/";
    const std::vector<Caso> casos = {
        {"pasta de schemas ausente",
         [&](pdv::dfe::TKitNFe& n) { n.Configuracoes().Arquivos().SetPathSchemas(pastaNFCe + "/schemas-ausentes"); },
         "A pasta de schemas da NFC-e não foi encontrada: "},
        {"schema da nota cortado", [&](pdv::dfe::TKitNFe& n) { cortaSchema(n, ""); }, ilegivel + "nfe_v4.00.xsd ("},
        {"schema incluído cortado", [&](pdv::dfe::TKitNFe& n) { cortaSchema(n, "leiauteNFe_v4.00.xsd"); },
         ilegivel + "leiauteNFe_v4.00.xsd ("},
        {"sem certificado", [](pdv::dfe::TKitNFe& n) { n.Configuracoes().Certificados().SetArquivoPFX(""); },
         "Nenhum certificado digital está configurado para a emissão da NFC-e."},
        {"endereço sem https",
         [&](pdv::dfe::TKitNFe& n) {
             std::ifstream in(n.Configuracoes().Arquivos().IniServicos());
             std::stringstream t;
             t << in.rdbuf();
             const std::string http = pastaNFCe + "/servicos-http.ini";
             std::ofstream(http) << QString::fromStdString(t.str()).replace("https://127", "http://127").toStdString();
             n.Configuracoes().Arquivos().SetIniServicos(http);
         },
         "O endereço do serviço da SEFAZ não usa https: http://127.0.0.1"},
        {"sem CSC", [](pdv::dfe::TKitNFe& n) { n.Configuracoes().Geral().SetCSC(""); },
         "O CSC (código de segurança do contribuinte) e o seu identificador não estão configurados"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        IniciarTef("CRT aprovar COMPROVANTE VISA\n");
        Autoridade(Fiscal::Autorizada);
        c.falha(*nfe);
        impressos.clear();
        ServicosFechamento sv;
        sv.emissaoFiscal = [&](pdv::core::TDados& d, int v) { return Emite(d, v, Fiscal::Autorizada); };
        InstalaCartaoTef(sv, portaTef);
        const int v = venda({"30.00"});
        TFechamento f(*dados, v, sv);
        f.AbreVenda();
        paga(f, Credito, "30.00");
        Anotador operador;
        const auto resultado = f.Concluir();
        if (resultado != TFechamento::Resultado::Finalizado) f.Estorna();
        EXPECT_NE(resultado, TFechamento::Resultado::Finalizado);
        EXPECT_EQ(situacao(v), "X");
        Invariantes(v, true);
        EXPECT_EQ(Quantos("NCN"), 1);
        EXPECT_EQ(db.scalar("select count(*) from NFCE_MASTER where FK_VENDA = :v", {{"v", v}}).toInt(), 0);
        EXPECT_TRUE(sefaz->Pedidos().empty());
        const QString dito = operador.textos.join(" | ");
        EXPECT_TRUE(dito.contains(QString::fromStdString(c.mensagem))) << dito.toStdString();
        EXPECT_FALSE(dito.contains(QString::fromUtf8("contingência"))) << dito.toStdString();
    }
}

}  // namespace pdv::test
