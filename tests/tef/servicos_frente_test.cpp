// The service adapters through the checkout's TEF window: a sale's card
// line paid with Stone AutoTEF (scripted loopback service), with the
// DirectPin terminal (pseudo-terminal) and with the Destaxa service (its
// loopback TCP stand-in) is written on a real Firebird payment line; a
// cancelled payment leaves the line as it was.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/TefSeam.h"
#include "platform/device/KitDevice.h"
#include "platform/ui/ModalTesting.h"
#include "support/PseudoTerminal.h"
#include "support/TestDb.h"
#include "tef/DestaxaStandIn.h"
#include "tef/ServicoRoteiro.h"
#include "tef/adapters/destaxa/KitTEFAPIDestaxa.h"
#include "tef/adapters/directpin/KitTEFAPIDirectPin.h"
#include "tef/front/uTef.h"

using namespace pdv::tef;
using namespace pdv::tef::teste;

namespace {

class TefServicosFrente : public pdv::test::DbFixture {
protected:
    std::unique_ptr<TFrmTef> tef;
    QTemporaryDir trabalho;
    void TearDown() override
    {
        // The window was given a pointer to the connection, so it goes before the base fixture is
        // torn down.
        tef.reset();
        DbFixture::TearDown();
    }

    void Ativar(TKitTEFAPITipo modelo, const std::string& servidor, const std::string& porta)
    {
        tef = std::make_unique<TFrmTef>(&conexaoDoCaixa(), [](const std::string&) {});
        pdv::core::TefConfiguracao c;
        c.FAplicacaoNome = "PDV";
        c.FAplicacaoVersao = "1.0";
        c.FTermCodTerminal = "123456789";
        c.FTermPortaPinPad = QString::fromStdString(porta);
        c.FTermServidor = QString::fromStdString(servidor);
        tef->ConfigurarTEF(c);
        // Set before activation, so that the adapter starts with this test's temporary folder.
        tef->KitTEFAPI1.SetDiretorioTrabalho(trabalho.path().toStdString());
        tef->AtivarTEF(int(modelo));
        // A failed ASSERT_TRUE returns from this helper alone: the row is then not inserted and
        // the test body still goes on.
        ASSERT_TRUE(tef->GetIniciado());
        // FEZ_TEF is not given a value here, which is why the tests check an unpaid line as "not
        // S" and not against a fixed value.
        db.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, TIPO, VALOR) values (7, 1, 'C', 25)");
        tef->IdentificadorVenda = 1;
    }
    // A column name cannot be a bound parameter, so it is put into the SQL text; pass only literal
    // column names.
    QString Linha(const char* coluna)
    {
        return db.scalar(QString("select %1 from VENDAS_FPG where CODIGO = 7").arg(coluna)).toString();
    }
};

}  // namespace

TEST_F(TefServicosFrente, StoneAutoTEF)
{
    pdv::ui::ScriptedModal modal;
    ServidorHttpLocal http;
    http.servico.Responder("POST /api/Activate", {{200, R"({"hasBankStone":false,"hasPixKey":false})"}});
    http.servico.Responder("GET /api/Healthcheck", {{200, R"({"connectionName":"COM3"})"}});
    // The replies are used in order: the first payment gets the 400 with N013, told as cancelled
    // by the operator, and the second gets the receipt, whose ATK9 and AUT9 end up on the line.
    http.servico.Responder("POST /api/Pay", {{400, R"({"responseCode":"N013"})"},
                                             {200, R"({"receipt":{"acquirerTransactionKey":"ATK9","amount":25,"transactionType":2,
"authorisationCode":"AUT9","maskedPrimaryAccountNumber":"516292******1234","clientVia":"VIA"}})"}});
    Ativar(TKitTEFAPITipo::tefStoneAutoTEF, http.Url("/"), "COM3");
    // Registered before the call, because the message is shown while AdicionarPagamento runs.
    modal.expectMessage("Operação TEF falhou: Operação Cancelada pelo Operador");
    EXPECT_FALSE(tef->AdicionarPagamento("03", pdv::Currency(25), pdv::Currency(25), {}, 7));
    EXPECT_NE(Linha("FEZ_TEF"), "S");
    ASSERT_TRUE(tef->AdicionarPagamento("03", pdv::Currency(25), pdv::Currency(25), {}, 7));
    EXPECT_EQ(Linha("NSU"), "ATK9");
    EXPECT_EQ(Linha("CODIGOAUTORIZACAO"), "AUT9");
    EXPECT_EQ(Linha("FEZ_TEF"), "S");
    // Closing the sale comes before the look at the last request, so a confirmation sent at this
    // point would show up there.
    tef->FinalizarVenda();
    EXPECT_EQ(tef->StatusVenda, TStatusVenda::stsFinalizada);
    // The service confirms by itself: nothing after the payment.
    EXPECT_EQ(http.servico.Pedidos().back().caminho, "/api/Pay");
}

TEST_F(TefServicosFrente, DirectPin)
{
    pdv::ui::ScriptedModal modal;
    pdv::teste::PseudoTerminal linha(true);
    // The adapter opens COM9 by name, so the name must lead to the pseudo-terminal before Ativar
    // runs.
    pdv::TKitDevice::MapearPortaSerial("COM9", linha.Escravo());
    TDPSerialMessage resposta;
    // The amount is in cents here: 2500 for the payment of 25.
    resposta.SetPayLoad(R"({"type":"transaction","result":true,"message":"APROVADA","amount":2500,"nsu":"654321",)"
                        R"("nsuAcquirer":"AUT7","panMasked":"516292******1234","receiptContent":"VIA"})");
    // Bytes gather in p until they make a whole frame; an empty return sends nothing yet. Clearing
    // p lets the next request start afresh, and the ACK goes out ahead of the answer.
    linha.Iniciar([&](std::string& p) -> std::string {
        if (!FrameCompleto(p)) return {};
        p.clear();
        return std::string(1, kACK) + resposta.message();
    });
    Ativar(TKitTEFAPITipo::tefDirectPin, "", "COM9");
    // The cast holds only because Ativar has just made DirectPin the active adapter.
    static_cast<TKitTEFAPIDirectPin&>(tef->KitTEFAPI1.TEF()).DPAPI().TimeWait = 20;
    ASSERT_TRUE(tef->AdicionarPagamento("03", pdv::Currency(25), pdv::Currency(25), {}, 7));
    EXPECT_EQ(Linha("NSU"), "654321");
    EXPECT_EQ(Linha("FEZ_TEF"), "S");
    // The port map is static, so it would outlive this test.
    pdv::TKitDevice::LimparMapaSerial();
}

TEST_F(TefServicosFrente, Destaxa)
{
    pdv::ui::ScriptedModal modal;
    int vendas = 0;
    // Each answer repeats the request's sequencial. The order of the branches matters: start,
    // finish and requests carrying retorno 0 return early, so only what is left counts as a sale.
    DestaxaStandIn servico([&](const CamposDestaxa& p, const std::string&) -> std::vector<AcaoDestaxa> {
        const std::string seq = p.count("sequencial") ? p.at("sequencial") : "0";
        const std::string sv = p.count("servico") ? p.at("servico") : "";
        if (sv == "iniciar")
            return {{RespostaDestaxa({{"sequencial", seq}, {"servico", "iniciar"}, {"retorno", "1"}, {"estado", "3"}})}};
        if (sv == "finalizar") return {{RespostaDestaxa({{"sequencial", seq}, {"servico", "finalizar"}, {"retorno", "1"}})}};
        if (p.count("retorno") && p.at("retorno") == "0")
            return {{RespostaDestaxa({{"sequencial", seq}, {"servico", "executar"}, {"retorno", "1"}})}};
        // Sale 1 makes vendas 1 and is denied; the retry makes it 2 and falls through to the
        // approval with NSU 777001.
        if (++vendas == 1)  // refused first
            return {{RespostaDestaxa({{"sequencial", seq}, {"servico", "executar"}, {"retorno", "4"},
                                      {"transacao_resposta", "5"}, {"mensagem", "TRANSACAO NEGADA"}})}};
        return {{RespostaDestaxa({{"sequencial", seq}, {"servico", "executar"}, {"transacao", "Cartao Vender"},
                                  {"retorno", "0"}, {"transacao_resposta", "0"}, {"transacao_nsu", "777001"},
                                  {"transacao_rede", "REDE"}, {"transacao_autorizacao", "AUT5"},
                                  {"transacao_valor", "25,00"}, {"transacao_comprovante_1via", "VIA"}})}};
    });
    Ativar(TKitTEFAPITipo::tefDestaxaAPI, servico.Endereco(), "");
    // Replaces the client's sleep with nothing, so its waits cost the test no time.
    static_cast<TKitTEFAPIClassDestaxa&>(tef->KitTEFAPI1.TEF()).DestaxaClient().Dormir = [](int) {};
    modal.expectMessage("Operação TEF falhou: TRANSACAO NEGADA");
    EXPECT_FALSE(tef->AdicionarPagamento("03", pdv::Currency(25), pdv::Currency(25), {}, 7));
    EXPECT_NE(Linha("FEZ_TEF"), "S");
    // Same line and amount as the denied attempt: a denial leaves the line free to be paid again.
    ASSERT_TRUE(tef->AdicionarPagamento("03", pdv::Currency(25), pdv::Currency(25), {}, 7));
    EXPECT_EQ(Linha("NSU"), "777001");
    EXPECT_EQ(Linha("CODIGOAUTORIZACAO"), "AUT5");
    EXPECT_EQ(Linha("FEZ_TEF"), "S");
}
