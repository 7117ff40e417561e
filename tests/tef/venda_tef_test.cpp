// A sale paid by card through the forms, headless, as an operator does it:
// the closing form (F10), the TEF front end started as the sale screen
// starts it, the stand-in TEF manager process, the loopback tax authority
// and the receipt printer writing into a capture file.
#include "closing/ClosingFixture.h"

#include "closing/uEmissaoNFCe.h"
#include "closing/uFechaVenda.h"
#include "core/schema/TabelasImpressao.h"
#include "nfe_componente/KitNFe.h"
#include "peripherals/posprinter/udmImpressao.Dados.h"
#include "support/Arquivos.h"
#include "support/SefazStandIn.NFCe.h"
#include "support/SefazStandIn.h"
#include "tef/GerenciadorStandIn.h"
#include "tef/adapters/txt/KitTEFAPITXT.h"
#include "core/TefSeam.h"
#include "tef/front/DespachoCartao.h"
#include "tef/front/uTef.h"
#include "tef/frDialogosTEF.h"
#include "backoffice/uDMEstoque.h"
#include "pedidos/Importacao.h"
#include "sale/ConfigVenda.h"
#include "sale/ItensVenda.h"
#include "sale/Venda.h"
#include "tef/adapters/paygoweb/KitTEFPayGoWebComum.h"
#include "tef/adapters/paykit/KitTEFPayKitAPI.h"
#include "tef/adapters/scope/KitTEFAPIScope.h"
#include "tef/adapters/tpag/KitTEFTPagAPI.h"
#include "platform/kit/KitStr.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <fstream>
#include <map>
#include <iostream>

#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using pdv::closing::Desfecho;
using namespace pdv::tef;

namespace pdv::test {

class TefVendaTest : public ClosingFixture {
protected:
    // The run's TEF front end, held as the start-up holds it.
    pdv::core::PortaTef portaTef;
    static void SetUpTestSuite() { certs = GerarCertificados(std::string(PDV_TEST_BINARY_DIR) + "/certs-tef", "11222333000181"); }

    void SetUp() override
    {
        ClosingFixture::SetUp();
        pdv::core::schema::ensureColunasImpressora(db);
        captura = trabalho.filePath("impressora.prn");
        dados->nometerminal = dados->Getcomputer();
        empresa("CNPJ = '11.222.333/0001-81', IE = '111.222.330.446', ENDERECO = 'RUA A', NUMERO = '10', "
                "BAIRRO = 'CENTRO', CIDADE = 'SAO PAULO', UF = 'SP', CEP = '01001-000', FONE = '(11) 3333-4444', "
                "ID_UF = 35, ID_CIDADE = 3550308, CRT = 1");
        terminal(QString("TIPOIMPRESSORA = '2', MODELO = 'EPSON', PORTA = 'FILE:%1', COLUNAS = 40, SERIE = '1', "
                         "NUMERACAO_INICIAL = '1', FLAG = 'N', USA_TEF = 'S', TEF_GERENCIADOR = %2, "
                         "TEF_CONFIRMA_TRANS_AUTO = 'N', TEF_VIA_CLIENTE = '0', TEF_TRANSACAO_PENDENTE = '0', "
                         "TEF_PENDENCIA_INICIALIZACAO = '1', TEF_APLICACAO = 'PDV', TEF_VERSAO = '1.0'")
                     .arg(captura)
                     .arg(int(TKitTEFAPITipo::tefTXT)));
        db.execute("update FORMA_PAGAMENTO set USA_TEF = 'S', GERACR = null where CODIGO in (2, 3)");
        db.execute("insert into IBPT (CODIGO, NACIONALFEDERAL, IMPORTADOSFEDERAL, ESTADUAL, MUNICIPAL) "
                   "values ('19059090', '4.20', '6.10', '18.00', '0.00')");
        db.execute("insert into PRODUTO (CODIGO, DESCRICAO, CODBARRA, UNIDADE, NCM, CFOP, CSTICMS, CSOSN, CSTS, ALIQ_ICM, "
                   "ALIQ_PIS, ALIQ_COF, QTD_FISCAL, QTD_ATUAL) values (1, 'PAO DE FORMA', '7891000315507', 'UN', "
                   "'19059090', '5102', '000', '102', '49', 0, 0, 0, 10, 10)");
        db.execute("update VENDAS_PARAMETROS set AMBIENTE = 0, TIPO_APLICATIVO = 'N' where EMPRESA = 1");
        dados->ChecaPDV();
        pdv::peripherals::LigarAoBanco(impressora, *dados);
        portaTef.setFabricaTef([this](pdv::core::TDados&) -> std::unique_ptr<pdv::core::TefFrontEnd> {
            auto t = std::make_unique<TFrmTef>(&dados->Conexao, [this](const std::string& s) { impressora.ImprimeTexto(s); });
            t->PastaClienteTEF = g->tmp.path().toStdString();
            t->KitTEFAPI1.SetDiretorioTrabalho(trabalho.filePath("tef").toStdString());
            return t;
        });
    }
    void TearDown() override
    {
        portaTef.setFrmTef(nullptr);
        ClosingFixture::TearDown();
    }
    // The TEF started as the sale screen starts it (USA_TEF "S").
    TFrmTef& IniciarTef(const QByteArray& roteiro)
    {
        g = std::make_unique<teste::Gerenciador>(roteiro);
        EXPECT_TRUE(portaTef.InicializaTef(*dados));
        auto* tef = dynamic_cast<TFrmTef*>(portaTef.FrmTef());
        static_cast<TKitTEFAPIClassTXT&>(tef->KitTEFAPI1.TEF()).TEFTXT().Config.SetTempoEsperaLacoVerificacaoArquivo(5);
        return *tef;
    }
    pdv::closing::ServicosFechamento Servicos(pdv::dfe::TKitNFe& nfe)
    {
        pdv::closing::ServicosFechamento sv;
        sv.emissaoFiscal = [&nfe](pdv::core::TDados& d, int venda) {
            const auto r = pdv::closing::EmiteNFCe(d, nfe, venda);
            return r.resultado == pdv::closing::ResultadoNFCe::Autorizada ? Desfecho::feito() : Desfecho::recusado(r.motivo);
        };
        InstalaCartaoTef(sv, portaTef);
        return sv;
    }
    // The payment grid: the form's shortcut letter takes what remains; then
    // `valor` typed on that form's line when given.
    static void Paga(pdv::closing::TfrmFechaVenda& form, Qt::Key letra, const char* valor = nullptr)
    {
        auto* grade = form.findChild<QTableWidget*>("JVDBGrid1");
        grade->setFocus();
        QTest::keyClick(grade, letra);
        if (!valor) return;
        for (int r = 0; r < grade->rowCount(); ++r)
            if (grade->item(r, 1) && grade->item(r, 1)->text() == "CARTAO CREDITO") grade->item(r, 2)->setText(valor);
    }
    QString Linha(int venda, int forma, const char* colunas)
    {
        return db.scalar(QString("select %1 from VENDAS_FPG where VENDAS_MASTER = :v and ID_FORMA = :f").arg(colunas),
                         {{"v", venda}, {"f", forma}})
            .toString();
    }
    QByteArray Capturado() { return teste::Ler(captura); }

    static CertificadosTeste certs;
    QTemporaryDir trabalho;
    QString captura;
    pdv::peripherals::TDMImpressao impressora;
    std::unique_ptr<teste::Gerenciador> g;
};
CertificadosTeste TefVendaTest::certs;

// Ring up, F7 (the closing form), the credit card's line, F10: ATV and CRT
// reach the manager, the line is written, the NFC-e is authorised, then CNF
// and both vouchers in the capture file; the sale is finished.
TEST_F(TefVendaTest, CartaoDeCreditoPeloF10AteANFCe)
{
    IniciarTef("CRT aprovar VIA DO CLIENTE CARTAO|VISA CREDITO R$ 25,90\n");
    SefazStandIn sefaz(certs);
    const std::string pastaNfe = PastaDoTeste("tef-nfce-");
    pdv::dfe::TKitNFe nfe;
    ConfigurarNFCe(nfe, certs, EscreverServicosNFCe(sefaz, pastaNfe), pastaNfe);
    ResponderEmOperacao(sefaz);
    ResponderAutorizando(sefaz);
    const int v = venda({"25.90"});
    pdv::closing::TfrmFechaVenda form(*dados, v, nullptr, Servicos(nfe));
    form.show();
    QApplication::processEvents();
    Paga(form, Qt::Key_C);
    QTest::keyClick(&form, Qt::Key_F10);
    EXPECT_TRUE(form.vFinalizou);
    EXPECT_EQ(situacao(v), "F");
    EXPECT_EQ(g->cabecalhos(), (QStringList{"ATV", "CRT", "CNF"}));
    EXPECT_TRUE(g->pedidos()[1].contains("003-000 = 2590")) << g->pedidos()[1].toStdString();
    EXPECT_EQ(Linha(v, 2, "FEZ_TEF || '/' || INDICE || '/' || REDE || '/' || coalesce(REDECNPJ, '') || '/' || CODIGOAUTORIZACAO"),
              "S/03/REDE//AUT" + Linha(v, 2, "NSU"));
    EXPECT_FALSE(Linha(v, 2, "NSU").isEmpty());
    int autorizacoes = 0;
    for (const auto& p : sefaz.Pedidos()) autorizacoes += p.caminho.find("autorizacao") != std::string::npos;
    EXPECT_EQ(autorizacoes, 1);
    // Both copies of the voucher (customer copy rule 0) in the capture file.
    const QByteArray impresso = Capturado();
    EXPECT_EQ(impresso.count("VISA CREDITO R$ 25,90"), 2) << impresso.toStdString();
}

// A declined card: the two messages, the line untouched, nothing fiscal,
// the sale still open.
TEST_F(TefVendaTest, CartaoRecusadoDeixaAVendaAberta)
{
    IniciarTef("CRT recusar SALDO INSUFICIENTE\n");
    int emissoes = 0;
    pdv::closing::ServicosFechamento sv;
    sv.emissaoFiscal = [&](pdv::core::TDados&, int) {
        ++emissoes;
        return Desfecho::feito();
    };
    InstalaCartaoTef(sv, portaTef);
    const int v = venda({"25.90"});
    pdv::closing::TfrmFechaVenda form(*dados, v, nullptr, sv);
    form.show();
    Paga(form, Qt::Key_C);
    modal->expectMessage("Operação TEF falhou: SALDO INSUFICIENTE");
    modal->expectMessage("A transação TEF falhou. A finalização da venda foi interrompida.");
    QTest::keyClick(&form, Qt::Key_F10);
    EXPECT_FALSE(form.vFinalizou);
    EXPECT_EQ(emissoes, 0);
    EXPECT_NE(situacao(v), "F");
    EXPECT_EQ(Linha(v, 2, "FEZ_TEF || '/' || coalesce(NSU, '')"), "N/");
    EXPECT_FALSE(g->cabecalhos().contains("CNF"));
}

// Two card lines, the second declined, then the form left with Esc: the
// approved one is undone (NCN) and its line cleared.
TEST_F(TefVendaTest, SairSemConcluirDesfazOCartaoAprovado)
{
    IniciarTef("CRT aprovar VIA 1\nCRT recusar NEGADA\n");
    pdv::closing::ServicosFechamento sv;
    sv.emissaoFiscal = [](pdv::core::TDados&, int) { return Desfecho::feito(); };
    InstalaCartaoTef(sv, portaTef);
    const int v = venda({"30.00"});
    pdv::closing::TfrmFechaVenda form(*dados, v, nullptr, sv);
    form.show();
    Paga(form, Qt::Key_C, "10,00");
    Paga(form, Qt::Key_E);
    modal->expectMessage("Operação TEF falhou: NEGADA");
    modal->expectMessage("A transação TEF falhou. A finalização da venda foi interrompida.");
    QTest::keyClick(&form, Qt::Key_F10);
    ASSERT_FALSE(form.vFinalizou);
    ASSERT_EQ(Linha(v, 2, "FEZ_TEF"), "S");
    modal->expectConfirm(true, "Tem certeza de que deseja sair da tela de forma de pagamento?");
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(g->cabecalhos(), (QStringList{"ATV", "CRT", "ATV", "CRT", "NCN"}));
    EXPECT_EQ(Linha(v, 2, "FEZ_TEF || '/' || coalesce(NSU, '')"), "N/");
    EXPECT_TRUE(Capturado().isEmpty());
}

// A finished card sale re-opened by the import and cancelled with F6: the
// card goes back through one cancellation (CNC) with the line's NSU and
// amount, confirmed before the sale is 'C' and its line cleared. When the
// manager refuses it, or answers another amount (undone), the sale stays
// open and its line keeps the card.
TEST_F(TefVendaTest, VendaReabertaCanceladaDevolveOCartao)
{
    terminal("FLAG = 'F'");
    dados->ChecaPDV();
    const struct {
        const char* cnc;  // the manager's answer to the cancellation
        const char* mensagem;  // what F6 reports (empty: cancelled)
        const char* depois;  // the request after CNC ("": none)
    } casos[] = {{"aprovar CANCELAMENTO DE CARTAO", "", "CNF"},
                 {"recusar TRANSACAO NAO ENCONTRADA", "o TEF recusou o cancelamento: TRANSACAO NAO ENCONTRADA", ""},
                 {"alterar 003-000=100",
                  "o cancelamento foi desfeito: o valor cancelado (R$ 1,00) difere do valor do cartão (R$ 25,90).", "NCN"}};
    for (const auto& k : casos) {
        SCOPED_TRACE(k.cnc);
        portaTef.setFrmTef(nullptr);
        IniciarTef(QByteArray("CRT aprovar COMPROVANTE DA VENDA\nCNC ") + k.cnc + "\n");
        pdv::closing::ServicosFechamento sv;
        sv.emissaoFiscal = [](pdv::core::TDados&, int) { return Desfecho::feito(); };
        InstalaCartaoTef(sv, portaTef);
        const int v = venda({"25.90"});
        {
            pdv::closing::TfrmFechaVenda form(*dados, v, nullptr, sv);
            form.show();
            Paga(form, Qt::Key_C);
            QTest::keyClick(&form, Qt::Key_F10);
            ASSERT_TRUE(form.vFinalizou);
        }
        ASSERT_EQ(situacao(v), "F");
        const QString nsu = Linha(v, 2, "NSU");
        ASSERT_FALSE(nsu.isEmpty());

        const pdv::sale::ConfigVenda cfg = pdv::sale::ConfigVenda::ler(dados->Conexao, 1, dados->Getcomputer());
        pdv::backoffice::TDMEstoque estoque(dados->Conexao);
        pdv::sale::TVenda atual(*dados, cfg);
        pdv::sale::TItensVenda itens(*dados, cfg, atual, estoque);
        pdv::pedidos::TImportacao imp(*dados, estoque, atual);
        ASSERT_TRUE(imp.ImportaPedido(v).importado);
        ASSERT_EQ(situacao(v), "X");

        if (QByteArray(k.cnc).startsWith("recusar")) modal->expectMessage("Operação TEF falhou: TRANSACAO NAO ENCONTRADA");
        const QString erro = atual.cancela(itens, portaTef.FrmTef());
        const QStringList cab = g->cabecalhos();
        ASSERT_EQ(cab.count("CNC"), 1) << cab.join(',').toStdString();
        const int i = cab.indexOf("CNC");
        const QString cnc = g->pedidos()[i];
        EXPECT_TRUE(cnc.contains("012-000 = " + nsu)) << cnc.toStdString();
        EXPECT_TRUE(cnc.contains("003-000 = 2590")) << cnc.toStdString();
        EXPECT_EQ(i + 1 < cab.size() ? cab[i + 1] : QString(), QString(k.depois));
        if (*k.mensagem == 0) {
            EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
            EXPECT_EQ(situacao(v), "C");
            EXPECT_EQ(Linha(v, 2, "FEZ_TEF || '/' || coalesce(NSU, '') || '/' || TEF_STATUS"), "N//CANCELADO");
            EXPECT_EQ(Capturado().count("CANCELAMENTO DE CARTAO"), 2);
        } else {
            EXPECT_EQ(erro, QString("O cartão de R$ 25,90 (NSU %1) não foi estornado: %2\nA venda não foi cancelada.")
                                .arg(nsu, QString::fromUtf8(k.mensagem)))
                << erro.toStdString();
            EXPECT_EQ(situacao(v), "X");
            EXPECT_EQ(Linha(v, 2, "FEZ_TEF || '/' || NSU || '/' || coalesce(TEF_STATUS, '')"), "S/" + nsu + "/");
        }
    }
}

// A terminal that finishes its sales without a fiscal document (FLAG "F"):
// a card sale still has its NFC-e issued at F10, once, and only then is the
// card confirmed and its vouchers printed; the sale ends with its document.
TEST_F(TefVendaTest, TerminalSemDocumentoEmiteANotaDoCartao)
{
    terminal("FLAG = 'F'");
    dados->ChecaPDV();
    IniciarTef("CRT aprovar COMPROVANTE COM NOTA\n");
    SefazStandIn sefaz(certs);
    const std::string pastaNfe = PastaDoTeste("tef-nfce-");
    pdv::dfe::TKitNFe nfe;
    ConfigurarNFCe(nfe, certs, EscreverServicosNFCe(sefaz, pastaNfe), pastaNfe);
    ResponderEmOperacao(sefaz);
    ResponderAutorizando(sefaz);
    const int v = venda({"25.90"});
    pdv::closing::ServicosFechamento sv = Servicos(nfe);
    const auto emite = sv.emissaoFiscal;
    sv.emissaoFiscal = [&](pdv::core::TDados& d, int venda) {
        EXPECT_EQ(g->cabecalhos(), (QStringList{"ATV", "CRT"}));
        return emite(d, venda);
    };
    pdv::closing::TfrmFechaVenda form(*dados, v, nullptr, sv);
    form.show();
    Paga(form, Qt::Key_C);
    QTest::keyClick(&form, Qt::Key_F10);
    EXPECT_TRUE(form.vFinalizou);
    EXPECT_EQ(situacao(v), "F");
    EXPECT_EQ(db.scalar("select FLAG_NFCE from VENDAS_MASTER where CODIGO = :v", {{"v", v}}).toString(), "S");
    EXPECT_EQ(db.scalar("select SITUACAO from NFCE_MASTER where FK_VENDA = :v", {{"v", v}}).toString(), "T");
    int autorizacoes = 0;
    for (const auto& p : sefaz.Pedidos()) autorizacoes += p.caminho.find("autorizacao") != std::string::npos;
    EXPECT_EQ(autorizacoes, 1);
    EXPECT_EQ(g->cabecalhos(), (QStringList{"ATV", "CRT", "CNF"}));
    EXPECT_EQ(Capturado().count("COMPROVANTE COM NOTA"), 2);
    EXPECT_EQ(Linha(v, 2, "FEZ_TEF"), "S");
}


// ---- the acquirer libraries through the TEF window -----------------------------

namespace {

// One acquirer library: its stand-in installed in a folder of the test (the
// folder given as PathDLL in Pdv.ini), the scripts it plays and where its
// confirmations show in its journal.
struct Biblioteca {
    const char* nome;
    TKitTEFAPITipo modelo;
    const char* standin;                    // the built stand-in
    const char* arquivo;                    // its file name under PathDLL
    const char* roteiro, * diario;          // environment variables of the stand-in
    std::string aprovada, recusada;         // scripts for 25.90
    const char* nsu;                        // of the approval
    const char* comprovante;                // a line of its receipt
    const char* textoRecusa;                // the provider's text on a decline
    const char* confirmacao;                // journal line of its confirmation ("" none)
    const char* desfazimento;               // journal line prefix of an undo
    const char* falta;                      // the start's error with an empty folder
    int avisosNaRecusa;                     // message windows before the decline's error
    bool confirmaAoAprovar;                 // the library's own flow confirms at the approval
    std::string confirmacaoAoIniciar;       // journal line of a confirmation at the start
    std::string pendenteAoIniciar;          // what the library plays at the next start ("": the same)
    const char* avisoAoIniciar;             // the message window of that start ("" none)
};

const char* kPayKitJson =
    R"({"LogTransacao":{"NumeroControle":"000123","CodigoResposta":"00","NumeroCartao":"411111******1111",)"
    R"("TipoRegistro":"CCR","Hora":"153045","Data":"15022024","TipoOperacao":"AV","NumeroParcelas":"1",)"
    R"("ValorFinal":"2590","NumeroAutorizacaoRede":"AUT55","NumeroCupom":"{VENDA}","CodigoBandeira":"00001"}})";

const std::vector<Biblioteca>& Bibliotecas()
{
    static const std::vector<Biblioteca> b = {
        {"PayGo Web", TKitTEFAPITipo::tefApiPayGoWeb, PDV_PGWEB_STANDIN, "PGWebLib.dll", "PDV_PGWEB_ROTEIRO",
         "PDV_PGWEB_REGISTRO",
         "transacao\nexec fim 0\nresultado 0=0\nresultado 37=2590\nresultado 53=CIELO\nresultado 67=1\n"
         "resultado 68=LOC1\nresultado 69=NSU123\nresultado 50=77\nresultado 70=AUT9\nresultado 84=PGWEB CLIENTE\n"
         "resultado 40={VENDA}\n"
         "resultado 83=PGWEB LOJA\n",
         "transacao\nexec fim -2596\nresultado 66=TRANSACAO NEGADA\n", "NSU123", "PGWEB LOJA", "TRANSACAO NEGADA",
         "PW_iConfirmation 289 77 LOC1 NSU123", "PW_iConfirmation 5", "Erro ao carregar a função: PW_iInit de: ", 1,
         false, "PW_iConfirmation " + std::to_string(CodigoConfirmacaoPWCNF(TKitTEFStatusTransacao::tefstsSucessoManual)),
         "", ""},
        {"CliSiTef", TKitTEFAPITipo::tefApiCliSiTEF, PDV_CLISITEF_STANDIN, "CliSiTef32I.dll", "PDV_CLISITEF_ROTEIRO",
         "PDV_CLISITEF_REGISTRO",
         "funcao 3\ncmd 0 133 0 0 T999\ncmd 0 134 0 0 NSU77\ncmd 0 156 0 0 REDECARD\ncmd 0 100 0 0 0200\n"
         "cmd 0 121 0 0 SITEF CLIENTE\ncmd 0 122 0 0 SITEF LOJA\nfim 0\n",
         "funcao 3\ncmd 0 133 0 0 T1\nfim -40\n", "NSU77", "SITEF LOJA", "Transação negada pelo SiTef", "Finaliza 1 ",
         "Finaliza 0 ", "Erro ao carregar a função: ConfiguraIntSiTefInterativoEx de: ", 0, false, "Finaliza 1 {VENDA}",
         "funcao 130\ncmd 0 210 0 0 1\ncmd 0 160 0 0 {VENDA}\ncmd 0 161 0 0 1\ncmd 0 163 0 0 20260101\n"
         "cmd 0 164 0 0 101010\ncmd 0 1319 0 0 2590\nfim 0\n", "Transação T.E.F. realizada com sucesso."},
        {"Elgin", TKitTEFAPITipo::tefApiElgin, PDV_ELGIN_STANDIN, "E1_Tef01.dll", "PDV_ELGIN_ROTEIRO", "PDV_ELGIN_REGISTRO",
         R"(resposta {"tef":{"retorno":"0","sequencial":"41","nsuTransacao":"NSU5","valorTotal":"2590","comprovanteDiferenciadoPortador":"ELGIN CLIENTE","comprovanteDiferenciadoLoja":"ELGIN LOJA","nomeProvedor":"REDE"}})"
         "\nresposta {\"tef\":{\"retorno\":\"1\"}}\n",
         R"(resposta {"tef":{"retorno":"2","mensagemResultado":"TRANSACAO NEGADA"}})"
         "\n",
         "NSU5", "ELGIN LOJA", "TRANSACAO NEGADA", "ConfirmarOperacaoTEF 41 1", "ConfirmarOperacaoTEF 41 0",
         "Erro ao carregar a função: SetClientTCP de: ", 0, true, "ConfirmarOperacaoTEF 41 1", "", ""},
        {"Scope", TKitTEFAPITipo::tefScopeAPI, PDV_SCOPE_STANDIN, "scopeapi.dll", "PDV_SCOPE_ROTEIRO", "PDV_SCOPE_DIARIO",
         "cupom.cab=SCOPE LOJA\ncupom.cli=SCOPE CLIENTE\ncupom.loja=SCOPE LOJA\ncupom.linhas=1\n"
         "mask1-00000002=2590\nmask1-00000100=AUT123\nmask1-00004000=NSU987\nmask1-00400000=REDEX\n"
         "passo=FC02\npasso=0000\n",
         "msg.op1=TRANSACAO NEGADA\npasso=FF45\n", "NSU987", "SCOPE LOJA", "TRANSACAO NEGADA", "ScopeFechaSessaoTEF(1)",
         "ScopeFechaSessaoTEF(0)", "Erro ao carregar a biblioteca: ", 0, false, "ScopeFechaSessaoTEF(1)", "pendente=0\n", ""},
        {"TPag", TKitTEFAPITipo::tefTPag, PDV_TPAG_STANDIN, "libDM_SDK.dll", "PDV_TPAG_ROTEIRO", "PDV_TPAG_DIARIO",
         "tx.status=0\ntx.nsuResponse=RESP123\ntx.nsuAcquirer=ACQ9\ntx.authAcquirer=AUT7\ntx.brand=VISA\n"
         "tx.type=CREDIT\ntx.pan=411111******1111\ntx.receipt=TPAG LOJA@VISA CREDITO@R$ 25,90\n"
         "tx.date=1700000000000\ncb=success|TRANSACAO APROVADA\n",
         "ret=1005\ncb=error|1005|CARTAO RECUSADO\n", "ACQ9", "TPAG LOJA", "CARTAO RECUSADO", "", "cancellation(",
         "Erro ao carregar a função: configuration de: ", 0, true, "", "", ""},
        {"PayKit", TKitTEFAPITipo::tefEquals, PDV_PAYKIT_STANDIN, "Bin/DPOSDRV.dll", "PDV_PAYKIT_ROTEIRO",
         "PDV_PAYKIT_DIARIO", std::string("nc=000123\njson=") + kPayKitJson + "\n", "cb=DisplayErro|CARTAO RECUSADO\nret=5\n",
         "AUT55", "PAYKIT LOJA", "CARTAO RECUSADO", "ConfirmaCartao(000123)", "DesfazCartao(",
         "Arquivo do PayKit: \"DPOSDRV.dll\", não encontrado em: ", 1, false,
         "ConfirmaCartao(000123)", "", ""},
    };
    return b;
}

}  // namespace

class TefBibliotecasVendaTest : public TefVendaTest {
protected:
    // The library of `b` installed in the test's folder and named as PathDLL
    // in Pdv.ini; the sale screen's start (InicializaTef) then runs it.
    void Instalar(const Biblioteca& b, bool comArquivo = true)
    {
        raiz = trabalho.filePath(QString::fromLatin1(b.nome).remove(' ')).toStdString() + "/";
        const QString destino = QString::fromStdString(raiz + b.arquivo);
        QDir().mkpath(QFileInfo(destino).path());
        for (const char* p : {"Cupons", "Interno"})
            if (b.modelo == TKitTEFAPITipo::tefEquals) QDir().mkpath(QString::fromStdString(raiz + p));
        QFile::remove(destino);
        if (comArquivo) { ASSERT_TRUE(QFile::copy(QString::fromUtf8(b.standin), destino)); }
        ::setenv(b.roteiro, (raiz + "roteiro.txt").c_str(), 1);
        ::setenv(b.diario, (raiz + "diario.txt").c_str(), 1);
        Roteiro("");
        {
            QSettings s(trabalho.filePath("Pdv.ini"), QSettings::IniFormat);
            s.setValue("TEF/PathDLL", QString::fromStdString(raiz));
        }
        // Scope takes the application's version only in its certification
        // layout; PayKit names its receipts after the terminal's number.
        terminal(QString("TEF_GERENCIADOR = %1, TEF_VERSAO = '01TEST0000', TEF_REGISTRO = '7', TEF_LOG = '%2', "
                         "TEF_SERVIDOR_PROD = '10.1.2.3:2046'")
                     .arg(int(b.modelo))
                     .arg(QString::fromStdString(raiz + "tef.log")));
        dados->ChecaPDV();
        portaTef.setFabricaTef([this](pdv::core::TDados&) -> std::unique_ptr<pdv::core::TefFrontEnd> {
            auto t = std::make_unique<TFrmTef>(&dados->Conexao, [this](const std::string& s) { impressora.ImprimeTexto(s); });
            t->PathDLL = LerPathDLLTEF(trabalho.filePath("Pdv.ini"));
            t->KitTEFAPI1.SetDiretorioTrabalho(trabalho.filePath("tef").toStdString());
            return t;
        });
    }
    // The script, "{VENDA}" standing for the sale the library is told of.
    void Roteiro(std::string texto, int venda = 0) const
    {
        for (size_t p; (p = texto.find("{VENDA}")) != std::string::npos;) texto.replace(p, 7, std::to_string(venda));
        std::ofstream(raiz + "roteiro.txt", std::ios::trunc) << pdv::Utf8ToWindows1252(texto);
    }
    static std::string ComVenda(std::string t, int venda)
    {
        for (size_t p; (p = t.find("{VENDA}")) != std::string::npos;) t.replace(p, 7, std::to_string(venda));
        return t;
    }
    TFrmTef& Iniciar(const Biblioteca& b)
    {
        EXPECT_TRUE(portaTef.InicializaTef(*dados)) << b.nome;
        auto* tef = dynamic_cast<TFrmTef*>(portaTef.FrmTef());
        EXPECT_TRUE(tef && tef->GetIniciado()) << b.nome;
        if (b.modelo == TKitTEFAPITipo::tefScopeAPI && tef && tef->GetIniciado())
            static_cast<TKitTEFAPIClassScope&>(tef->KitTEFAPI1.TEF()).TEFScopeAPI().Dormir = [](int32_t) {};
        return *tef;
    }
    void LimparDiario() const { std::ofstream(raiz + "diario.txt", std::ios::trunc); }
    TFrmTef& IniciarELimpar(const Biblioteca& b)
    {
        TFrmTef& t = Iniciar(b);
        // What the start itself sent (Scope closes the library's last session) is not the sale's.
        LimparDiario();
        return t;
    }
    // The stand-in's journal lines that begin with `prefixo`.
    int NoDiario(const std::string& prefixo) const
    {
        if (prefixo.empty()) return 0;
        std::ifstream f(raiz + "diario.txt");
        int n = 0;
        for (std::string l; std::getline(f, l);) n += l.rfind(prefixo, 0) == 0;
        return n;
    }
    void Encerrar(const Biblioteca& b)
    {
        portaTef.setFrmTef(nullptr);
        if (b.modelo == TKitTEFAPITipo::tefTPag) TPagAPIInstancia().DesInicializar();
        if (b.modelo == TKitTEFAPITipo::tefEquals) TKitTEFPayKitAPIInstancia().DesInicializar();
        ::unsetenv(b.roteiro);
        ::unsetenv(b.diario);
    }
    // The receipt the driver leaves for the PayKit approval.
    void ComprovantePayKit(const Biblioteca& b) const
    {
        if (b.modelo == TKitTEFAPITipo::tefEquals)
            std::ofstream(raiz + "Cupons/000123.007") << "PAYKIT LOJA\r\nR$ 25,90\r\n";
    }
    std::string raiz;
};

// F10 on a credit card line, for each library: its stand-in approves, the
// line is written with the approval's NSU, the NFC-e is authorised once,
// the transaction is confirmed once at the library and the receipt printed.
TEST_F(TefBibliotecasVendaTest, CartaoAprovadoPeloF10AteANFCe)
{
    SefazStandIn sefaz(certs);
    const std::string pastaNfe = PastaDoTeste("tef-bib-nfce-");
    pdv::dfe::TKitNFe nfe;
    ConfigurarNFCe(nfe, certs, EscreverServicosNFCe(sefaz, pastaNfe), pastaNfe);
    ResponderEmOperacao(sefaz);
    ResponderAutorizando(sefaz);
    int autorizadas = 0;
    for (const Biblioteca& b : Bibliotecas()) {
        SCOPED_TRACE(b.nome);
        Instalar(b);
        const int v = venda({"25.90"});
        Roteiro(b.aprovada, v);
        ComprovantePayKit(b);
        IniciarELimpar(b);
        {
            pdv::closing::TfrmFechaVenda form(*dados, v, nullptr, Servicos(nfe));
            form.show();
            QApplication::processEvents();
            Paga(form, Qt::Key_C);
            QTest::keyClick(&form, Qt::Key_F10);
            EXPECT_TRUE(form.vFinalizou);
        }
        EXPECT_EQ(situacao(v), "F");
        EXPECT_EQ(Linha(v, 2, "FEZ_TEF || '/' || NSU"), QString("S/") + b.nsu);
        int n = 0;
        for (const auto& p : sefaz.Pedidos()) n += p.caminho.find("autorizacao") != std::string::npos;
        EXPECT_EQ(n, ++autorizadas);
        EXPECT_EQ(NoDiario(b.confirmacao), b.confirmacao[0] ? 1 : 0);
        EXPECT_EQ(NoDiario(b.desfazimento), 0);
        EXPECT_TRUE(Capturado().contains(b.comprovante)) << Capturado().toStdString();
        std::ofstream(captura.toStdString(), std::ios::trunc);
        Encerrar(b);
    }
}

// A declined card, for each library: the provider's text, the line
// untouched, nothing fiscal, the sale open, nothing confirmed.
TEST_F(TefBibliotecasVendaTest, CartaoRecusadoDeixaAVendaAberta)
{
    for (const Biblioteca& b : Bibliotecas()) {
        SCOPED_TRACE(b.nome);
        Instalar(b);
        Roteiro(b.recusada);
        IniciarELimpar(b);
        int emissoes = 0;
        pdv::closing::ServicosFechamento sv;
        sv.emissaoFiscal = [&](pdv::core::TDados&, int) {
            ++emissoes;
            return Desfecho::feito();
        };
        InstalaCartaoTef(sv, portaTef);
        const int v = venda({"25.90"});
        pdv::closing::TfrmFechaVenda form(*dados, v, nullptr, sv);
        form.show();
        Paga(form, Qt::Key_C);
        for (int i = 0; i < b.avisosNaRecusa; ++i)
            modal->expectForm([](QDialog& d) { d.accept(); }, "FormExibeMensagem");
        modal->expectMessage(QString("Operação TEF falhou: ") + b.textoRecusa);
        modal->expectMessage("A transação TEF falhou. A finalização da venda foi interrompida.");
        QTest::keyClick(&form, Qt::Key_F10);
        EXPECT_FALSE(form.vFinalizou);
        EXPECT_EQ(emissoes, 0);
        EXPECT_NE(situacao(v), "F");
        EXPECT_EQ(Linha(v, 2, "FEZ_TEF || '/' || coalesce(NSU, '')"), "N/");
        EXPECT_EQ(NoDiario(b.confirmacao), 0);
        EXPECT_EQ(modal->pending(), 0u);
        Encerrar(b);
    }
}

// Each library whose approval carries the amount, approving another amount
// than the line's: the approval is undone at the library, never confirmed,
// the line stays unpaid, nothing fiscal, and the operator is told why.
TEST_F(TefBibliotecasVendaTest, ValorAprovadoDiferenteDaLinhaEDesfeito)
{
    int casos = 0;
    for (const Biblioteca& b : Bibliotecas()) {
        std::string roteiro = b.aprovada;
        const size_t valor = roteiro.find("2590");
        // CliSiTef answers without the amount; a library that confirms at
        // the approval itself has nothing left to undo.
        if (valor == std::string::npos || b.confirmaAoAprovar) continue;
        SCOPED_TRACE(b.nome);
        ++casos;
        roteiro.replace(valor, 4, "0001");
        Instalar(b);
        const int v = venda({"25.90"});
        Roteiro(roteiro, v);
        ComprovantePayKit(b);
        IniciarELimpar(b);
        int emissoes = 0;
        pdv::closing::ServicosFechamento sv;
        sv.emissaoFiscal = [&](pdv::core::TDados&, int) {
            ++emissoes;
            return Desfecho::feito();
        };
        InstalaCartaoTef(sv, portaTef);
        pdv::closing::TfrmFechaVenda form(*dados, v, nullptr, sv);
        form.show();
        Paga(form, Qt::Key_C);
        // Scope's library shows its own text of the undone session.
        if (b.modelo == TKitTEFAPITipo::tefScopeAPI)
            modal->expectForm([](QDialog& d) { d.accept(); }, "FormExibeMensagem");
        modal->expectMessage("A transação TEF foi desfeita: o valor aprovado (R$ 0,01) difere do valor do pagamento (R$ 25,90).");
        modal->expectMessage("A transação TEF falhou. A finalização da venda foi interrompida.");
        QTest::keyClick(&form, Qt::Key_F10);
        EXPECT_FALSE(form.vFinalizou);
        EXPECT_EQ(emissoes, 0);
        EXPECT_NE(situacao(v), "F");
        EXPECT_EQ(Linha(v, 2, "FEZ_TEF || '/' || coalesce(NSU, '')"), "N/");
        EXPECT_EQ(NoDiario(b.confirmacao), 0);
        // Undone as a failure after the approval (PayGo Web: its manual
        // reversal code).
        const std::string desfeita =
            b.modelo == TKitTEFAPITipo::tefApiPayGoWeb
                ? "PW_iConfirmation " + std::to_string(CodigoConfirmacaoPWCNF(TKitTEFStatusTransacao::tefstsErroDiverso))
                : std::string(b.desfazimento);
        if (!desfeita.empty()) {
            EXPECT_GE(NoDiario(desfeita), 1);
        }
        EXPECT_EQ(modal->pending(), 0u);
        Encerrar(b);
    }
    EXPECT_GE(casos, 3);
}

// An approval whose line was written, left unconfirmed when the checkout
// stopped: the next start finds it in the working folder and, the line
// being there and the setting saying so, confirms it once at the library
// (Scope's library closes the session left open itself, confirming, at the
// start's first connection: nothing is sent after that).
TEST_F(TefBibliotecasVendaTest, PendenteComLinhaGravadaConfirmadoAoIniciar)
{
    terminal("TEF_TRANSACAO_PENDENTE = '0', TEF_PENDENCIA_INICIALIZACAO = '1'");
    for (const Biblioteca& b : Bibliotecas()) {
        SCOPED_TRACE(b.nome);
        Instalar(b);
        const int v = venda({"25.90"});
        Roteiro(b.aprovada, v);
        ComprovantePayKit(b);
        const int linha = 900 + int(b.modelo);
        db.execute(QString("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, FEZ_TEF) "
                           "values (%1, %2, 2, 'C', 25.90, 'N')").arg(linha).arg(v));
        {
            TFrmTef& tef = IniciarELimpar(b);
            tef.IdentificadorVenda = v;
            ASSERT_TRUE(tef.AdicionarPagamento("03", pdv::Currency::fromRaw(259000), pdv::Currency::fromRaw(259000), {}, linha));
        }
        const std::string confirmacao = ComVenda(b.confirmacaoAoIniciar, v);
        EXPECT_EQ(NoDiario(confirmacao), b.confirmaAoAprovar && !confirmacao.empty() ? 1 : 0);
        // The checkout stops here (the power goes: Scope's session stays
        // open at the library); the library's next start finds it.
        if (b.modelo == TKitTEFAPITipo::tefScopeAPI) Roteiro("queda=1\n");
        portaTef.setFrmTef(nullptr);
        if (b.modelo == TKitTEFAPITipo::tefTPag) TPagAPIInstancia().DesInicializar();
        if (b.modelo == TKitTEFAPITipo::tefEquals) TKitTEFPayKitAPIInstancia().DesInicializar();
        if (!b.pendenteAoIniciar.empty()) Roteiro(b.pendenteAoIniciar, v);
        QString aviso;
        if (b.avisoAoIniciar[0])
            modal->expectForm([&](QDialog& d) { aviso = static_cast<TFormExibeMensagem&>(d).Mensagem(); d.accept(); },
                              "FormExibeMensagem");
        Iniciar(b);
        if (b.avisoAoIniciar[0]) { EXPECT_TRUE(aviso.startsWith(QString::fromUtf8(b.avisoAoIniciar))) << aviso.toStdString(); }
        EXPECT_EQ(NoDiario(confirmacao), confirmacao.empty() ? 0 : 1);
        EXPECT_EQ(NoDiario(b.desfazimento), 0);
        if (HasFailure()) std::cerr << pdv::testes::LerArquivo(raiz + "tef.log");
        EXPECT_EQ(db.scalar(QString("select FEZ_TEF from VENDAS_FPG where CODIGO = %1").arg(linha)).toString(), "S");
        Encerrar(b);
    }
}

// A library missing from the folder ends the sale screen's start with the
// start's message and the binding's, never a crash; the front end stays
// not started.
TEST_F(TefBibliotecasVendaTest, BibliotecaAusenteFalhaAoIniciar)
{
    for (const Biblioteca& b : Bibliotecas()) {
        SCOPED_TRACE(b.nome);
        Instalar(b, false);
        modal->expectMessage(QString("Falha ao inicializar o TEF Digital: ") + b.falta);
        EXPECT_FALSE(portaTef.InicializaTef(*dados));
        EXPECT_EQ(modal->pending(), 0u);
        auto* tef = portaTef.FrmTef();
        EXPECT_FALSE(tef && tef->GetIniciado());
        Encerrar(b);
    }
}

// PayGo Web reporting a transaction left pending at the provider during
// Ctrl+T: the window asks (TEF_TRANSACAO_PENDENTE "2"), and the answer Yes
// confirms it at the library once.
TEST_F(TefBibliotecasVendaTest, PayGoWebPendenteNoProvedorPerguntaNaJanela)
{
    terminal("TEF_TRANSACAO_PENDENTE = '2'");
    const Biblioteca& b = Bibliotecas().front();
    Instalar(b);
    Roteiro("transacao\nexec fim -2599\nresultado 32519=55\nresultado 32520=LOCP\nresultado 32521=NSUP\n"
            "resultado 32518=LOJA1\nresultado 32517=REDE\n");
    TFrmTef& tef = Iniciar(b);
    modal->expectConfirm(true, "Uma transação TEF está pendente. Deseja CONFIRMAR?");
    modal->expectMessage("Operação TEF falhou");
    tef.Administrativo();
    std::ifstream f(raiz + "diario.txt");
    std::vector<std::string> confirmacoes;
    for (std::string l; std::getline(f, l);)
        if (l.rfind("PW_iConfirmation", 0) == 0) confirmacoes.push_back(l);
    EXPECT_EQ(confirmacoes, std::vector<std::string>{"PW_iConfirmation 289 55 LOCP NSUP LOJA1 REDE"});
    Encerrar(b);
}

// CliSiTef reporting at the start a document left unfinished whose sale has
// no card line written (the checkout stopped before recording it): the
// document is undone at the library, never confirmed.
TEST_F(TefBibliotecasVendaTest, PendenteSemLinhaGravadaDesfeitoAoIniciar)
{
    terminal("TEF_TRANSACAO_PENDENTE = '0', TEF_PENDENCIA_INICIALIZACAO = '1'");
    const Biblioteca& b = Bibliotecas()[1];
    ASSERT_EQ(b.modelo, TKitTEFAPITipo::tefApiCliSiTEF);
    Instalar(b);
    const int v = venda({"25.90"});
    db.execute(QString("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, FEZ_TEF) "
                       "values (950, %1, 2, 'C', 25.90, 'N')").arg(v));
    Roteiro(b.pendenteAoIniciar, v);
    QString aviso;
    modal->expectForm([&](QDialog& d) { aviso = static_cast<TFormExibeMensagem&>(d).Mensagem(); d.accept(); },
                      "FormExibeMensagem");
    Iniciar(b);
    EXPECT_EQ(aviso, QString::fromUtf8("Transação T.E.F. não efetuada."));
    EXPECT_EQ(NoDiario("Finaliza 0 " + std::to_string(v)), 1);
    EXPECT_EQ(NoDiario("Finaliza 1 "), 0);
    Encerrar(b);
}

// The setting says undo (TEF_TRANSACAO_PENDENTE "1"): the CliSiTef document
// left unfinished is undone at the library and its written card line
// cleared, so the sale does not stand paid by it.
TEST_F(TefBibliotecasVendaTest, PendenteDesfeitoPelaConfiguracaoLimpaALinha)
{
    terminal("TEF_TRANSACAO_PENDENTE = '1', TEF_PENDENCIA_INICIALIZACAO = '1'");
    const Biblioteca& b = Bibliotecas()[1];
    Instalar(b);
    const int v = venda({"25.90"});
    db.execute(QString("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, FEZ_TEF, NSU) "
                       "values (951, %1, 2, 'C', 25.90, 'S', 'NSU77')").arg(v));
    Roteiro(b.pendenteAoIniciar, v);
    modal->expectForm([](QDialog& d) { d.accept(); }, "FormExibeMensagem");
    Iniciar(b);
    EXPECT_EQ(NoDiario("Finaliza 0 " + std::to_string(v)), 1);
    EXPECT_EQ(db.scalar("select FEZ_TEF || '/' || coalesce(NSU, '') from VENDAS_FPG where CODIGO = 951").toString(), "N/");
    Encerrar(b);
}

// Through the window, the operator closing the library's first field or
// menu: the payment is not approved, its line stays unpaid and nothing is
// confirmed at the library (TPag asks nothing of the window: its operator
// cancel is the abort while it waits, tested at the component).
TEST_F(TefBibliotecasVendaTest, CanceladoPeloOperadorNaJanela)
{
    // The script, and the windows the library shows before the window's
    // error (its field or menu first, closed by the operator).
    const std::map<TKitTEFAPITipo, std::pair<std::string, int>> roteiros = {
        {TKitTEFAPITipo::tefApiPayGoWeb,
         {"transacao\nexec menu 59 FORMA|A VISTA=1\nresultado 116=OPERACAO CANCELADA\n", 2}},
        {TKitTEFAPITipo::tefApiCliSiTEF, {"funcao 3\ncmd 30 512 1 8 PEDIDO\nfim -2\n", 1}},
        {TKitTEFAPITipo::tefApiElgin,
         {R"(resposta {"tef":{"automacao_coleta_retorno":"0","automacao_coleta_sequencial":"1","mensagemResultado":"ESCOLHA","automacao_coleta_tipo":"X","automacao_coleta_opcao":"A;B"}})"
          "\n"
          R"(resposta {"tef":{"retorno":"9","mensagemResultado":"CANCELADA"}})"
          "\n",
          1}},
        {TKitTEFAPITipo::tefScopeAPI, {"passo=FC00;op1=CPF DO CLIENTE;formato=4\npasso=0000\n", 1}},
        {TKitTEFAPITipo::tefEquals, {"cb=EntraCartao|NUMERO DO CARTAO\nnc=000123\n", 1}},
    };
    int linha = 980;
    for (const Biblioteca& b : Bibliotecas()) {
        const auto r = roteiros.find(b.modelo);
        if (r == roteiros.end()) continue;
        SCOPED_TRACE(b.nome);
        Instalar(b);
        const int v = venda({"25.90"});
        db.execute(QString("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, FEZ_TEF) "
                           "values (%1, %2, 2, 'C', 25.90, 'N')").arg(++linha).arg(v));
        Roteiro(r->second.first, v);
        TFrmTef& tef = IniciarELimpar(b);
        tef.IdentificadorVenda = v;
        for (int i = 0; i < r->second.second; ++i) modal->expectForm([](QDialog& d) { d.reject(); });
        modal->expectMessage("Operação TEF falhou");
        EXPECT_FALSE(tef.AdicionarPagamento("03", pdv::Currency::fromRaw(259000), pdv::Currency::fromRaw(259000), {}, linha));
        EXPECT_EQ(modal->pending(), 0u);
        EXPECT_EQ(db.scalar(QString("select FEZ_TEF || '/' || coalesce(NSU, '') from VENDAS_FPG where CODIGO = %1").arg(linha))
                      .toString(),
                  "N/");
        EXPECT_EQ(NoDiario(ComVenda(b.confirmacao, v)), 0);
        tef.FinalizarVenda();
        EXPECT_EQ(NoDiario(ComVenda(b.confirmacao, v)), 0);
        if (HasFailure()) std::cerr << pdv::testes::LerArquivo(raiz + "tef.log");
        Encerrar(b);
    }
}

// A debit card through the window for Scope, TPag and PayKit: the library is
// asked for debit, the line written with the approval's NSU.
TEST_F(TefBibliotecasVendaTest, DebitoAprovadoNaJanela)
{
    const std::map<TKitTEFAPITipo, const char*> chamadas = {
        {TKitTEFAPITipo::tefScopeAPI, "ScopeCompraCartaoDebito(2590)"},
        {TKitTEFAPITipo::tefTPag, "transaction(2590, 0, 3, 0, "},  // transactionType 0: debit
        {TKitTEFAPITipo::tefEquals, "TransacaoCartaoDebitoCompleta(000000002590"},
    };
    int linha = 990;
    for (const Biblioteca& b : Bibliotecas()) {
        const auto c = chamadas.find(b.modelo);
        if (c == chamadas.end()) continue;
        SCOPED_TRACE(b.nome);
        Instalar(b);
        const int v = venda({"25.90"});
        db.execute(QString("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, FEZ_TEF) "
                           "values (%1, %2, 3, 'D', 25.90, 'N')").arg(++linha).arg(v));
        Roteiro(b.aprovada, v);
        ComprovantePayKit(b);
        TFrmTef& tef = IniciarELimpar(b);
        tef.IdentificadorVenda = v;
        EXPECT_TRUE(tef.AdicionarPagamento("04", pdv::Currency::fromRaw(259000), pdv::Currency::fromRaw(259000), {}, linha));
        EXPECT_EQ(NoDiario(c->second), 1);
        EXPECT_EQ(db.scalar(QString("select FEZ_TEF || '/' || INDICE || '/' || NSU from VENDAS_FPG where CODIGO = %1").arg(linha))
                      .toString(),
                  QString("S/04/") + b.nsu);
        if (HasFailure()) std::cerr << pdv::testes::LerArquivo(raiz + "diario.txt");
        Encerrar(b);
    }
}

// Ctrl+T through the window for CliSiTef and Elgin TEF: the library's own
// administrative menu runs and its receipt is printed.
TEST_F(TefBibliotecasVendaTest, AdministrativoNaJanela)
{
    const std::map<TKitTEFAPITipo, std::pair<std::string, const char*>> casos = {
        {TKitTEFAPITipo::tefApiCliSiTEF,
         {"funcao 110\ncmd 0 121 0 0 ADM CLIENTE\ncmd 0 122 0 0 ADM LOJA\nfim 0\n", "Inicia 110 "}},
        {TKitTEFAPITipo::tefApiElgin,
         {R"(resposta {"tef":{"retorno":"0","sequencial":"41","comprovanteDiferenciadoPortador":"ADM CLIENTE","comprovanteDiferenciadoLoja":"ADM LOJA"}})"
          "\nresposta {\"tef\":{\"retorno\":\"1\"}}\n",
          "RealizarAdmTEF "}},
    };
    for (const Biblioteca& b : Bibliotecas()) {
        const auto c = casos.find(b.modelo);
        if (c == casos.end()) continue;
        SCOPED_TRACE(b.nome);
        Instalar(b);
        Roteiro(c->second.first);
        TFrmTef& tef = IniciarELimpar(b);
        tef.Administrativo();
        EXPECT_EQ(NoDiario(c->second.second), 1);
        EXPECT_TRUE(Capturado().contains("ADM LOJA")) << Capturado().toStdString();
        EXPECT_EQ(modal->pending(), 0u);
        if (HasFailure()) std::cerr << pdv::testes::LerArquivo(raiz + "diario.txt");
        std::ofstream(captura.toStdString(), std::ios::trunc);
        Encerrar(b);
    }
}

// Scope's library undoes, at the next start's first connection, the
// session the stopped checkout left open: the operator is told to keep the
// voucher, the line that approval had paid is cleared, and nothing more is
// sent for it (neither at the start nor when the waiting ones are settled).
TEST_F(TefBibliotecasVendaTest, ScopeDesfeitoPelaBibliotecaAoIniciarLimpaALinha)
{
    terminal("TEF_TRANSACAO_PENDENTE = '0', TEF_PENDENCIA_INICIALIZACAO = '1'");
    const Biblioteca& b = Bibliotecas()[3];
    ASSERT_EQ(b.modelo, TKitTEFAPITipo::tefScopeAPI);
    Instalar(b);
    const int v = venda({"25.90"});
    Roteiro(b.aprovada, v);
    db.execute(QString("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, FEZ_TEF) "
                       "values (960, %1, 2, 'C', 25.90, 'N')").arg(v));
    {
        TFrmTef& tef = IniciarELimpar(b);
        tef.IdentificadorVenda = v;
        ASSERT_TRUE(tef.AdicionarPagamento("03", pdv::Currency::fromRaw(259000), pdv::Currency::fromRaw(259000), {}, 960));
    }
    ASSERT_EQ(db.scalar("select FEZ_TEF || '/' || NSU from VENDAS_FPG where CODIGO = 960").toString(), "S/NSU987");
    Roteiro("queda=1\n");
    portaTef.setFrmTef(nullptr);
    Roteiro("pendente=1\n");
    QString aviso;
    modal->expectForm([&](QDialog& d) { aviso = static_cast<TFormExibeMensagem&>(d).Mensagem(); d.accept(); },
                      "FormExibeMensagem");
    TFrmTef& tef = Iniciar(b);
    EXPECT_EQ(aviso, QString::fromUtf8("A TRANSAÇÃO TEF ANTERIOR FOI DESFEITA.\r\nRETER O CUPOM TEF."));
    EXPECT_EQ(db.scalar("select FEZ_TEF || '/' || coalesce(NSU, '') from VENDAS_FPG where CODIGO = 960").toString(), "N/");
    EXPECT_EQ(NoDiario("ScopeFechaSessaoTEF("), 1);
    tef.KitTEFAPI1.FinalizarTransacoesPendentes(TKitTEFStatusTransacao::tefstsSucessoAutomatico);
    EXPECT_EQ(NoDiario("ScopeFechaSessaoTEF("), 1);
    EXPECT_EQ(modal->pending(), 0u);
    if (HasFailure()) std::cerr << pdv::testes::LerArquivo(raiz + "tef.log");
    Encerrar(b);
}

// PayGo Web refusing a new sale's payment because an earlier sale's
// transaction is still pending at the provider: that transaction is judged
// by its own sale's line (found by its NSU and network; kept or cleared as
// the setting resolves it), and the new payment stays as the library left
// it (failed with the provider's text, its line unpaid).
TEST_F(TefBibliotecasVendaTest, PayGoWebPendenteDeOutraVendaDuranteUmPagamento)
{
    const Biblioteca& b = Bibliotecas().front();
    ASSERT_EQ(b.modelo, TKitTEFAPITipo::tefApiPayGoWeb);
    const struct {
        const char* nome;
        const char* configuracao;  // TEF_TRANSACAO_PENDENTE
        int confirmacao;           // the PWCNF code sent for the earlier transaction
        const char* linhaAnterior; // FEZ_TEF/NSU of the earlier sale's line afterwards
    } casos[] = {
        {"confirmada", "0", int(CodigoConfirmacaoPWCNF(TKitTEFStatusTransacao::tefstsSucessoAutomatico)), "S/NSUP"},
        {"desfeita", "1", int(CodigoConfirmacaoPWCNF(TKitTEFStatusTransacao::tefstsErroDiverso)), "N/"},
    };
    int linha = 970;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        terminal(QString("TEF_TRANSACAO_PENDENTE = '%1'").arg(c.configuracao));
        Instalar(b);
        const int anterior = venda({"25.90"});
        const int anteriorLinha = ++linha;
        db.execute(QString("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, FEZ_TEF, NSU, REDE) "
                           "values (%1, %2, 2, 'C', 25.90, 'S', 'NSUP', 'REDEP')")
                       .arg(anteriorLinha)
                       .arg(anterior));
        const int v = venda({"10.00"});
        const int novaLinha = ++linha;
        db.execute(QString("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, TIPO, VALOR, FEZ_TEF) "
                           "values (%1, %2, 2, 'C', 10.00, 'N')").arg(novaLinha).arg(v));
        Roteiro("transacao\nexec fim -2599\nresultado 32519=55\nresultado 32520=LOCP\nresultado 32521=NSUP\n"
                "resultado 32518=LOJA1\nresultado 32517=REDEP\nresultado 66=EXISTE TRANSACAO PENDENTE\n");
        TFrmTef& tef = IniciarELimpar(b);
        tef.IdentificadorVenda = v;
        modal->expectForm([](QDialog& d) { d.accept(); }, "FormExibeMensagem");
        modal->expectMessage("Operação TEF falhou: EXISTE TRANSACAO PENDENTE");
        EXPECT_FALSE(tef.AdicionarPagamento("03", pdv::Currency::fromRaw(100000), pdv::Currency::fromRaw(100000), {}, novaLinha));
        EXPECT_EQ(NoDiario("PW_iConfirmation " + std::to_string(c.confirmacao) + " 55 LOCP NSUP LOJA1 REDEP"), 1);
        EXPECT_EQ(NoDiario("PW_iConfirmation"), 1);
        EXPECT_EQ(db.scalar(QString("select FEZ_TEF || '/' || coalesce(NSU, '') from VENDAS_FPG where CODIGO = %1")
                                .arg(anteriorLinha)).toString(),
                  c.linhaAnterior);
        EXPECT_EQ(db.scalar(QString("select FEZ_TEF || '/' || coalesce(NSU, '') from VENDAS_FPG where CODIGO = %1")
                                .arg(novaLinha)).toString(),
                  "N/");
        const TKitTEFResp& u = tef.KitTEFAPI1.UltimaRespostaTEF();
        EXPECT_FALSE(u.Sucesso);
        EXPECT_EQ(u.TextoEspecialOperador, "EXISTE TRANSACAO PENDENTE");
        EXPECT_EQ(modal->pending(), 0u);
        if (HasFailure()) std::cerr << pdv::testes::LerArquivo(raiz + "tef.log");
        Encerrar(b);
    }
}

}  // namespace pdv::test
