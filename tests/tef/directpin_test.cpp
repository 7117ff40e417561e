// DirectPin: frames and their checksum, the JSON payloads, the payment
// request the adapter builds, and payments and reversals through the TEF
// component against a terminal played on a pseudo-terminal (ACK, NAK,
// silence, answers in pieces, an operator who gives up).
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/device/KitDevice.h"
#include "platform/kit/KitCrc.h"
#include "support/PseudoTerminal.h"
#include "tef/adapters/directpin/KitTEFAPIDirectPin.h"

using namespace pdv::tef;
using nlohmann::json;

namespace {

// Turns a call into the text of its exception, so that tables can compare results as plain
// strings. Calls that succeed give "(nenhum erro)", which keeps success apart from an exception
// with an empty text.
std::string Erro(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nenhum erro)";
}

// Frames for the terminal's side are built with the same class the program uses. The fixed bytes
// checked in QuadrosECRC are what would reveal a mistake made equally in both directions.
std::string Quadro(const std::string& payload)
{
    TDPSerialMessage m;
    m.SetPayLoad(payload);
    return m.message();
}

// The terminal: after each whole frame from the program it plays `roteiro`
// (bytes down the line, with pauses between the pieces).
struct Terminal {
    pdv::teste::PseudoTerminal linha{true};
    std::vector<std::pair<int, std::string>> roteiro;  // pause (ms), bytes
    std::vector<std::string> pedidos;
    // Guards roteiro and pedidos, which the line's callback uses while the test may be setting the
    // next script.
    std::mutex m;

    Terminal()
    {
        // The program opens COM9 as on a real machine and reaches the pseudo-terminal through this
        // map, so the mapping has to exist before the port is opened.
        pdv::TKitDevice::MapearPortaSerial("COM9", linha.Escravo());
        linha.Iniciar([this](std::string& pendente) -> std::string {
            // A request may arrive in pieces. Returning without touching pendente lets the bytes
            // gather until the frame is whole.
            if (!FrameCompleto(pendente)) return {};
            TDPSerialMessage q;
            // Decoding also checks the frame, so pedidos holds payloads as JSON text, not raw
            // bytes.
            q.SetMessage(pendente);
            pendente.clear();
            std::vector<std::pair<int, std::string>> r;
            {
                // The script is copied under the lock and played outside it; otherwise the pauses
                // would hold up a test calling Roteiro.
                std::lock_guard<std::mutex> l(m);
                pedidos.push_back(q.PayLoad());
                r = roteiro;
            }
            for (const auto& [pausa, bytes] : r) {
                std::this_thread::sleep_for(std::chrono::milliseconds(pausa));
                linha.Escrever(bytes);
            }
            // Nothing is returned because the answer has already been written piece by piece
            // above. Returning bytes would add to it.
            return {};
        });
    }
    // The map is shared by the whole program, so it is emptied here to keep this terminal's port
    // name out of later tests.
    ~Terminal() { pdv::TKitDevice::LimparMapaSerial(); }
    void Roteiro(std::vector<std::pair<int, std::string>> r)
    {
        std::lock_guard<std::mutex> l(m);
        roteiro = std::move(r);
    }
};

// A TEF component ready to use, wired to the simulated terminal. The order of members matters:
// terminal comes first so that COM9 is mapped before api uses it, and it is destroyed after api,
// which may still hold the port.
struct Componente {
    Terminal terminal;
    QTemporaryDir pasta;
    TKitTEFAPI api;
    std::function<void(bool&)> esperar;
    std::vector<std::string> log;
    Componente()
    {
        api.QuandoFinalizarOperacao = [](TKitTEFResp&) {};
        api.QuandoExibirMensagem = [](const std::string&, TKitTEFAPITela, int32_t) {};
        // No operator is present, so a menu is answered at once with its first option.
        api.QuandoPerguntarMenu = [](const std::string&, const std::vector<std::string>&, int32_t& i) { i = 0; };
        api.QuandoPerguntarCampo = [](const TKitTEFAPIDefinicaoCampo&, std::string&, bool&, bool&) {};
        // With esperar empty the wait simply goes on until an answer or the timeout. A test that
        // sets it can give up by making the flag true.
        api.QuandoEsperarOperacao = [this](TKitTEFAPIOperacaoAPI, bool& c) { if (esperar) esperar(c); };
        api.QuandoGravarLog = [this](const std::string& l, bool& t) { log.push_back(l); t = true; };
        api.SetModelo(TKitTEFAPITipo::tefDirectPin);
        api.SetDiretorioTrabalho(pasta.path().toStdString());
        // The terminal rows say "AUTO"; the port comes from the settings file.
        api.DadosTerminal.PortaPinPad = "AUTO";
        const std::string ini = pasta.filePath("Pdv.ini").toStdString();
        std::FILE* f = std::fopen(ini.c_str(), "w");
        std::fputs("[TEF]\nPortaDirectPin=COM9\n", f);
        std::fclose(f);
        adaptador().ArquivoIni = ini;
        // Short times keep the silent-terminal cases fast: each gives up after 600 ms.
        dp().TimeOut = 600;
        dp().TimeWait = 20;
        api.Inicializar();
        // Set again after Inicializar so that the tests run with 600 ms whatever value the
        // start-up leaves there.
        dp().TimeOut = 600;
    }
    // The cast is unchecked and relies on SetModelo having already chosen tefDirectPin, so it must
    // not be used before that call.
    TKitTEFAPIDirectPin& adaptador() { return static_cast<TKitTEFAPIDirectPin&>(api.TEF()); }
    TDPAPI& dp() { return adaptador().DPAPI(); }
    bool Pagar()
    {
        // One fixed sale serves all the tests: 25.00 on credit, in three instalments financed by
        // the issuer.
        return api.EfetuarPagamento("9", pdv::Currency::cents(2500), TKitTEFModalidadePagamento::tefmpCartao,
                                    {TKitTEFTipoCartao::teftcCredito}, TKitTEFModalidadeFinanciamento::tefmfParceladoEmissor, 3);
    }
};

// An approved answer. The amount is in cents, the card number comes already masked, and '@'
// separates the receipt lines.
const std::string kAprovada =
    R"({"type":"transaction","result":true,"message":"APROVADA","amount":2500,"nsu":"123456","nsuAcquirer":"AUT1",)"
    R"("panMasked":"516292******1234","date":1678457109000,"typeCard":"credit","finalResult":"00","codeResult":0,)"
    R"("receiptContent":"VIA CLIENTE@VALOR 25,00"})";

}  // namespace

TEST(DirectPinProtocolo, QuadrosECRC)
{
    EXPECT_EQ(pdv::Crc16Msb("123456789"), 0x31C3);                  // CRC-16/XMODEM
    EXPECT_EQ(pdv::Crc16Msb("123456789", 0x1021, 0xFFFF), 0x29B1);  // CRC-16/CCITT-FALSE
    EXPECT_EQ(pdv::Crc16Msb("123456789", 0x8005, 0), 0xFEE8);       // CRC-16/UMTS, bit by bit
    // The frame is 0x16, the payload in base64, two checksum bytes and 0x17: 1 + 4 + 2 + 1 = 8
    // bytes for "{}". The literal is split after \x16 because the "e30" that follows would
    // otherwise be read as more hexadecimal digits.
    EXPECT_EQ(Quadro("{}"), std::string("\x16" "e30=" "\x9B\x09\x17", 8));
    struct Caso { std::string bytes, erro; };
    std::string alterado = Quadro(R"({"a":1})");
    // The replacement always differs from what was there and is still a valid base64 character, so
    // the checksum is what catches it.
    alterado[2] = alterado[2] == 'A' ? 'B' : 'A';
    // One row for each check: length, first byte, last byte and checksum. Apart from the short
    // one, each row is a whole frame with a single thing wrong, so the message names exactly that
    // check.
    const std::vector<Caso> casos = {
        {std::string("\x16" "e3" "\x17", 4), "invalid message "},
        {"Xe30=\x9B\x09\x17", "the message does not start with SYN"},
        {std::string("\x16" "e30=" "\x9B\x09\n", 8), "the message does not end with ETB"},
        {alterado, "message with wrong CRC"},
    };
    for (const Caso& c : casos) {
        TDPSerialMessage m;
        EXPECT_EQ(Erro([&] { m.SetMessage(c.bytes); }), c.erro);
    }
    TDPSerialMessage m;
    // Accented letters take more than one byte in UTF-8 and must come back unchanged.
    m.SetMessage(Quadro(R"({"msg":"AÇÃO"})"));
    EXPECT_EQ(m.PayLoad(), R"({"msg":"AÇÃO"})");
    // A checksum byte equal to ETB does not end the frame early.
    for (int i = 0; i < 5000; ++i) {
        const std::string q = Quadro("{\"n\":" + std::to_string(i) + "}");
        // The checksum sits in the third- and second-last bytes. Numbers are tried until one of
        // those bytes happens to be 0x17, the value that also ends a frame.
        if (q[q.size() - 3] != 0x17 && q[q.size() - 2] != 0x17) continue;
        // The cut falls right after the misleading byte: one byte is dropped if it is the second
        // checksum byte, two if it is the first. The piece thus ends in 0x17 and must still count
        // as unfinished.
        EXPECT_FALSE(FrameCompleto(q.substr(0, q.size() - (q[q.size() - 2] == 0x17 ? 1 : 2))));
        EXPECT_TRUE(FrameCompleto(q));
        break;
    }
    // 64 KB of payload there and back.
    const std::string grande(65536, 'x');
    TDPSerialMessage g;
    // In base64 the 65536 bytes grow to 87384 characters, so the frame is well beyond 64 KB.
    g.SetMessage(Quadro(grande));
    EXPECT_EQ(g.PayLoad(), grande);
}

TEST(DirectPinProtocolo, PayloadsEConfiguracao)
{
    TDPPayloadRequestTransaction r;
    r.amount = pdv::Currency::cents(29);
    // Amounts travel as whole cents, so 0.29 is the integer 29 and no rounding can creep in.
    EXPECT_EQ(json::parse(r.AsJSON())["amount"], 29);
    r.SetAsJSON(R"({"typeTransaction":" credit ","amount":1050})");
    // The type is accepted in small letters and with spaces around it. type_ is missing from this
    // text and keeps its fixed value.
    EXPECT_EQ(r.typeTransaction, TDPtypeTransaction::dptCREDIT);
    EXPECT_EQ(r.amount, pdv::Currency::cents(1050));
    EXPECT_EQ(r.type_, "transaction");
    // An array is valid JSON, but the payload has to be an object.
    EXPECT_EQ(Erro([&] { r.SetAsJSON("[1]"); }), "JSon inválido para Payload Request Transaction");
    TDPAPI api;
    EXPECT_EQ(Erro([&] { api.SetStop(3); }),
              "Valores válidos para Stop: 0 = Stop 1; 1 = Stop 1,5; 2 = Stop 2 (padrão 0)");
    // A refused setting leaves the previous value in place, here the default; the same holds for
    // the parity below.
    EXPECT_EQ(api.Stop(), 0);
    EXPECT_EQ(Erro([&] { api.SetParity('X'); }), "Valores válidos para Parity: O, E, M, S, N (padrão N)");
    EXPECT_EQ(api.Parity(), 'N');
    // With no port defined, Initialize fails with its own message instead of trying to open an
    // empty name.
    EXPECT_EQ(Erro([&] { api.Initialize(); }), "Porta Serial, não definida");
}

TEST(DirectPinAdaptador, RequisicaoDePagamento)
{
    using F = TKitTEFModalidadeFinanciamento;
    using C = TKitTEFTipoCartao;
    using M = TKitTEFModalidadePagamento;
    struct Caso { M mod; TKitTEFTiposCartao cartoes; F fin; int parcelas; std::string dados; std::string esperado; };
    // The rows cover the choices in turn. Zero instalments are sent as 1. When several cards are
    // allowed and credit is among them, credit wins. A virtual wallet becomes PIX whatever the
    // card. Extra JSON overrides the computed fields, turning installment from 1 into 6, while
    // text that is not JSON is ignored. No card at all gives NONE.
    const std::vector<Caso> casos = {
        {M::tefmpCartao, {C::teftcCredito}, F::tefmfParceladoEmissor, 3, "",
         R"({"type":"transaction","amount":2500,"typeTransaction":"CREDIT","creditType":"INSTALLMENT","installment":3,)"
         R"("isTyped":false,"isPreAuth":false,"interestType":"ISSUER","printReceipt":false})"},
        {M::tefmpCartao, {C::teftcDebito}, F::tefmfAVista, 0, "",
         R"({"type":"transaction","amount":2500,"typeTransaction":"DEBIT","creditType":"NO_INSTALLMENT","installment":1,)"
         R"("isTyped":false,"isPreAuth":false,"interestType":"MERCHANT","printReceipt":false})"},
        {M::tefmpCartao, {C::teftcDebito, C::teftcVoucher, C::teftcCredito}, F::tefmfAVista, 1, "",
         R"({"type":"transaction","amount":2500,"typeTransaction":"CREDIT","creditType":"NO_INSTALLMENT","installment":1,)"
         R"("isTyped":false,"isPreAuth":false,"interestType":"MERCHANT","printReceipt":false})"},
        {M::tefmpCarteiraVirtual, {C::teftcCredito}, F::tefmfAVista, 1, R"({"installment":6,"isPreAuth":true})",
         R"({"type":"transaction","amount":2500,"typeTransaction":"PIX","creditType":"NO_INSTALLMENT","installment":6,)"
         R"("isTyped":false,"isPreAuth":true,"interestType":"MERCHANT","printReceipt":false})"},
        {M::tefmpCartao, {}, F::tefmfAVista, 1, "não é json",
         R"({"type":"transaction","amount":2500,"typeTransaction":"NONE","creditType":"NO_INSTALLMENT","installment":1,)"
         R"("isTyped":false,"isPreAuth":false,"interestType":"MERCHANT","printReceipt":false})"},
    };
    // The requests are compared as text, so the order of the keys counts as well as their values.
    for (const Caso& c : casos)
        EXPECT_EQ(TKitTEFAPIDirectPin::RequisicaoPagamento(pdv::Currency(25), c.mod, c.cartoes, c.fin,
                                                           uint8_t(c.parcelas), c.dados),
                  c.esperado);
}

TEST(DirectPinAdaptador, PagamentoAprovadoEmPedacos)
{
    Componente k;
    const std::string q = Quadro(kAprovada);
    // The ACK comes alone, then the frame is cut after ten bytes with pauses between the pieces.
    // The reader has to keep what it has and go on waiting, all within the 600 ms limit.
    k.terminal.Roteiro({{0, std::string(1, kACK)}, {50, q.substr(0, 10)}, {60, q.substr(10)}});
    ASSERT_TRUE(k.Pagar());
    ASSERT_EQ(k.terminal.pedidos.size(), 1u);
    EXPECT_EQ(json::parse(k.terminal.pedidos[0])["amount"], 2500);
    ASSERT_EQ(k.api.RespostasTEF().Count(), 1);
    TKitTEFResp& r = k.api.RespostasTEF().Items(0);
    EXPECT_TRUE(r.Sucesso);
    // The response is already marked as confirmed when the payment returns, both in the property
    // and in field 899-1.
    EXPECT_TRUE(r.CNFEnviado());
    EXPECT_EQ(r.LeInformacao(899, 1).AsString(), "S");
    EXPECT_EQ(r.NSU, "123456");
    EXPECT_EQ(r.CodigoAutorizacaoTransacao, "AUT1");
    EXPECT_EQ(r.Finalizacao, "CREDIT");
    EXPECT_EQ(r.ValorTotal, pdv::Currency(25));
    // The BIN is the first six digits of the masked number, which the mask leaves readable.
    EXPECT_EQ(r.BIN, "516292");
    EXPECT_EQ(r.ImagemComprovante1aVia, (std::vector<std::string>{"VIA CLIENTE", "VALOR 25,00"}));
    // The terminal sends a single receipt text, and both copies are filled from it.
    EXPECT_EQ(r.ImagemComprovante2aVia, r.ImagemComprovante1aVia);

    // A reversal of that payment.
    k.terminal.Roteiro({{0, std::string(1, kACK)},
                        {10, Quadro(R"({"type":"cancelTransaction","result":true,"message":"CANCELADA","receiptContent":"ESTORNO"})")}});
    // The reversal runs on the same component with a new script, which also shows that a second
    // operation works after the first has finished.
    EXPECT_TRUE(k.api.CancelarTransacao("123456", "", 0, pdv::Currency(25), "", ""));
    EXPECT_EQ(k.terminal.pedidos.back(), R"({"type":"cancelTransaction","nsu":"123456"})");
    // A missing NSU raises an exception instead of returning false, so callers must be ready for
    // both.
    EXPECT_EQ(Erro([&] { k.api.CancelarTransacao("", "", 0, pdv::Currency(25), "", ""); }),
              "Erro no Payload. Campo: nsu não informado");
}

TEST(DirectPinAdaptador, RecusaEFalhasDoTerminal)
{
    // cancelar defaults to false so that only the row about giving up needs to mention it.
    struct Caso { std::vector<std::pair<int, std::string>> roteiro; std::string erro; bool cancelar = false; };
    // A refusal by the issuer is a normal outcome and throws nothing; the other rows are
    // communication failures and each throws its own text. In the wrong-CRC row the frame keeps
    // 0x16 and "e30=", then has "X" where the checksum should be, so the last two bytes before
    // 0x17 do not match.
    const std::vector<Caso> casos = {
        {{{0, std::string(1, kACK)},
          {5, Quadro(R"({"type":"transaction","result":false,"message":"NEGADA","finalResult":"51","receiptContent":""})")}},
         ""},
        {{{0, std::string(1, kNAK)}}, "DirectPin não reconheceu o comando (NAK)"},
        {{}, "DirectPin não enviou ACK"},
        {{{0, std::string(1, kACK)}}, "Sem resposta do DirectPin"},
        {{{0, std::string(1, kACK)}, {5, Quadro("{}").substr(0, 5) + "X\x17"}}, "message with wrong CRC"},
        {{{0, std::string(1, kACK)}}, "Cancelado pelo usuário", true},
    };
    for (const Caso& c : casos) {
        // A new component for each row, so that no open port, script or stored response passes
        // from one failure to the next.
        Componente k;
        k.terminal.Roteiro(c.roteiro);
        // The terminal has acknowledged but will not answer, and the operator gives up during that
        // wait, before the timeout of the fourth row would apply.
        if (c.cancelar) k.esperar = [](bool& cancelar) { cancelar = true; };
        std::string texto = "?";
        // Replaces the silent callback so that the refusal text can be seen. The "?" would remain
        // if the operation ended without calling it.
        k.api.QuandoFinalizarOperacao = [&](TKitTEFResp& r) { texto = r.TextoEspecialOperador; };
        bool ok = true;
        EXPECT_EQ(Erro([&] { ok = k.Pagar(); }), c.erro.empty() ? "(nenhum erro)" : c.erro);
        // Neither a refusal nor a failure may leave a response in the list, where it would look
        // like a payment made.
        EXPECT_EQ(k.api.RespostasTEF().Count(), 0) << c.erro;
        if (c.erro.empty()) {
            EXPECT_EQ(texto, "NEGADA");
        }
        // The port is closed again in every case.
        EXPECT_FALSE(k.dp().InTransaction());
        EXPECT_FALSE(k.dp().Serial().Ativo()) << c.erro;
    }
}
