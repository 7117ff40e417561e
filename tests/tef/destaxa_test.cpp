// The Destaxa client service's messages: writing order and rules, the
// reading rules (decimal comma, long dates, receipts over several lines,
// state bits, enumerated values) and the refusal of values the format
// cannot carry.
#include <gtest/gtest.h>

#include "tef/adapters/destaxa/KitTEFDestaxaComum.h"

using namespace pdv::tef;

// Fields leave AsString in the message's own order, not in the order of the Set calls: below,
// transacao_parcela is set fifth but written second. A field that was not set gives no line at
// all, so each expected text is the whole message.
TEST(DestaxaMensagens, Escrita)
{
    TKitTEFDestaxaTransacaoRequisicao r;
    r.Setsequencial(5);
    r.SetEnum("servico", TKitTEFDestaxaServico::dxsIniciar);
    r.SetEnum("retorno", TKitTEFDestaxaRetornoRequisicao::drqExecutarServico);
    // The two enumerations take different forms on the line: servico is written as a word, retorno
    // as a number.
    EXPECT_EQ(r.AsString(), "sequencial=\"5\"\r\nservico=\"iniciar\"\r\nretorno=\"1\"\r\n");

    struct Caso { double valor; std::string esperado; };
    // An amount is written with a decimal point and two places, so 12.5 becomes "12.50". Zero and
    // negative amounts write no line, which leaves the whole message empty.
    for (const Caso& c : {Caso{12.5, "transacao_valor=\"12.50\"\r\n"}, Caso{0, ""}, Caso{-3, ""}}) {
        TKitTEFDestaxaTransacaoRequisicao q;
        q.SetValor("transacao_valor", c.valor);
        EXPECT_EQ(q.AsString(), c.esperado) << c.valor;
    }
    TKitTEFDestaxaTransacaoRequisicao q;
    q.SetDataHora("transacao_data", pdv::EncodeDateTime(2023, 1, 10, 9, 5, 7));
    q.SetEnum("transacao_pagamento", TKitTEFDestaxaPagamento::dpgParcelado);
    q.SetEnum("transacao_financiado", TKitTEFDestaxaFinanciado::dxfEstabelecimento);
    q.SetEnum("transacao_tipo_cartao", TKitDestaxaTipoCartao::dtcCredito);
    q.SetInteiro("transacao_parcela", 3);
    // The screen text is cut instead of refused: 40 letters go in and 32 come out.
    q.Setaplicacao_tela(std::string(40, 'A'));
    EXPECT_EQ(q.AsString(),
              "transacao_data=\"10/01/2023 09:05:07\"\r\ntransacao_parcela=\"3\"\r\n"
              "transacao_financiado=\"Estabelecimento\"\r\ntransacao_tipo_cartao=\"Credito\"\r\n"
              "transacao_pagamento=\"Parcelado\"\r\naplicacao_tela=\"" + std::string(32, 'A') + "\"\r\n");
    // A quote or a line break would inject key lines: refused.
    for (const std::string v : {"a\"b", "a\r\nretorno=\"0", "x\ny"}) {
        TKitTEFDestaxaAutomacaoColeta c;
        // SetTexto takes the value without complaint, and the refusal comes when the message is
        // written. A caller must therefore expect the exception from AsString.
        c.SetTexto("automacao_coleta_informacao", v);
        EXPECT_THROW(c.AsString(), EKitTEFDestaxaErro) << v;
    }
}

// Reading is tolerant: a value that cannot be understood becomes the field's "nothing" value (-1,
// 0 or the Nenhum member) and the rest of the message is still read. One long message mixes good
// and bad values to show that one does not disturb the other.
TEST(DestaxaMensagens, Leitura)
{
    TKitTEFDestaxaTransacaoResposta r;
    // Key names match in any case, as SEQUENCIAL shows, unlike the enumerated values checked
    // further down.
    r.SetAsString("SEQUENCIAL=\"7\"\r\ntransacao_valor=\"1,99\"\r\ntransacao_data=\"10/01/2023 14:05:09.123456\"\r\n"
                  "transacao_vencimento=\"31/02/2023 00:00:00\"\r\nretorno=\"7\"\r\nestado=\"6\"\r\n"
                  "transacao_comprovante_1via=\"LINHA 1\r\nLINHA 2\r\nLINHA 3\"\r\ntransacao_parcela=\"x\"\r\n"
                  "transacao_tipo_cartao=\"credito\"\r\n");
    EXPECT_EQ(r.sequencial(), 7);
    EXPECT_DOUBLE_EQ(r.Valor("transacao_valor"), 1.99);
    // The fraction after the seconds is dropped: 14:05:09.123456 reads as 14:05:09.
    EXPECT_DOUBLE_EQ(r.DataHora("transacao_data"), pdv::EncodeDateTime(2023, 1, 10, 14, 5, 9));
    // 31 February has the right shape but is no real day, so the date reads as 0.
    EXPECT_DOUBLE_EQ(r.DataHora("transacao_vencimento"), 0);
    EXPECT_EQ(r.retorno(), TKitTEFDestaxaRetornoResposta::drsErroComunicacaoServidorRede);
    // estado is a set of bits: 6 is 4 + 2, so two of the flags are on and Conectado, which is
    // neither of those bits, is off.
    EXPECT_TRUE(r.estado.ConfiguradoComPinpad());
    EXPECT_TRUE(r.estado.NovaConfiguracaoRecebida());
    EXPECT_FALSE(r.estado.Conectado());
    // A quoted value runs on to its closing quote across line breaks, and a receipt is then split
    // into one entry per line.
    EXPECT_EQ(r.transacao_comprovante_1via, (std::vector<std::string>{"LINHA 1", "LINHA 2", "LINHA 3"}));
    EXPECT_TRUE(r.transacao_comprovante_2via.empty());
    EXPECT_EQ(r.Inteiro("transacao_parcela"), -1);
    EXPECT_EQ(r.Enum<TKitDestaxaTipoCartao>("transacao_tipo_cartao"), TKitDestaxaTipoCartao::dtcNenhum);  // case counts
    // What is written reads back the same.
    TKitTEFDestaxaTransacaoResposta b;
    // The comparison is between two written texts, not with the original input, because reading
    // has already dropped what it could not use, such as the "x" in transacao_parcela.
    b.SetAsString(r.AsString());
    EXPECT_EQ(b.AsString(), r.AsString());

    // An empty text keeps everything; any other clears first.
    r.SetAsString("");
    EXPECT_EQ(r.sequencial(), 7);
    // sequencial is absent here, so its -1 proves that the earlier 7 was cleared. The other keys
    // are present but unusable: 10 is no known retorno, a negative estado becomes 0, and an empty
    // amount reads as -1, not as zero.
    r.SetAsString("retorno=\"10\"\r\nestado=\"-3\"\r\ntransacao_valor=\"\"\r\n");
    EXPECT_EQ(r.sequencial(), -1);
    EXPECT_EQ(r.retorno(), TKitTEFDestaxaRetornoResposta::drsNenhum);
    EXPECT_EQ(r.estado.Value, 0);
    EXPECT_DOUBLE_EQ(r.Valor("transacao_valor"), -1);
    EXPECT_TRUE(r.transacao_comprovante_1via.empty());

    TKitTEFDestaxaAutomacaoColeta c;
    c.SetAsString("automacao_coleta_tipo=\"*\"\r\nautomacao_coleta_sequencial=\"3\"\r\n"
                  "automacao_coleta_mensagem=\"QRCODE;x;00020101\"\r\nautomacao_coleta_retorno=\"5\"\r\n");
    EXPECT_EQ(c.Enum<TKitTEFDestaxaColetaTipo>("automacao_coleta_tipo"), TKitTEFDestaxaColetaTipo::dctNaoExibivel);
    EXPECT_EQ(c.automacao_coleta_sequencial, 3);
    // The semicolons stay in the text: the message is handed over whole, not split into parts.
    EXPECT_EQ(c.Texto("automacao_coleta_mensagem"), "QRCODE;x;00020101");
    EXPECT_EQ(c.Enum<TKitTEFDestaxaColetaRetorno>("automacao_coleta_retorno"),
              TKitTEFDestaxaColetaRetorno::dcrErroParametrosInvalidos);
    c.SetAsString("automacao_coleta_tipo=\"Z\"\r\nautomacao_coleta_mensagem=\"DIGITE\r\nA SENHA\"\r\n");
    EXPECT_EQ(c.Enum<TKitTEFDestaxaColetaTipo>("automacao_coleta_tipo"), TKitTEFDestaxaColetaTipo::dctNenhum);
    EXPECT_EQ(c.Texto("automacao_coleta_mensagem"), "DIGITE\r\nA SENHA");
    // An answer is kept as it came, over several lines; only what is sent is refused.
    EXPECT_NO_THROW(c.AsString());

    EXPECT_EQ(CodigoMensagem(TKitTEFDestaxaMensagem::dmsAguarde), "WAIT");
    EXPECT_EQ(MensagemDoCodigo("TRAA"), TKitTEFDestaxaMensagem::dmsTransacaoAprovada);
    // Codes are matched in exact case, so "wait" is unknown although "WAIT" is a code.
    EXPECT_EQ(MensagemDoCodigo("wait"), TKitTEFDestaxaMensagem::dmsNenhum);
    EXPECT_EQ(kTerminadorDestaxa.size(), 16u);
}

// What is logged or kept of a message: the card number and its expiry as
// the reader reads them (quoted or not, closed or not), and every run of 13
// to 19 digits in the card field, even beside a '*'.
TEST(DestaxaMensagens, CartaoMascaradoComoOLeitorLe)
{
    // Each row gives a name for the failure trace, the text received and the text expected. The
    // masked line always comes out quoted, but keeps the line ending it had: CRLF, a lone LF or
    // none. A 16-digit number keeps its first six and last four digits around six stars. The
    // expiry is starred character by character, so 12/29 gives five stars and 1229 four. Stray CRs
    // are removed before keys and values are compared, otherwise a split key would slip past the
    // mask.
    const struct {
        const char* nome;
        std::string entrada, saida;
    } casos[] = {
        {"entre aspas", "transacao_cartao_numero=\"4111111111111111\"\r\n",
         "transacao_cartao_numero=\"411111******1111\"\r\n"},
        {"sem aspas", "transacao_cartao_numero=4111111111111111\r\n", "transacao_cartao_numero=\"411111******1111\"\r\n"},
        {"aspas não fechadas", "transacao_cartao_numero=\"4111111111111111\n",
         "transacao_cartao_numero=\"411111******1111\"\n"},
        {"no fim, sem quebra", "transacao_cartao_numero=4111111111111111", "transacao_cartao_numero=\"411111******1111\""},
        {"estrela ao lado", "transacao_cartao_numero=\"*4111111111111111\"\r\n",
         "transacao_cartao_numero=\"*411111******1111\"\r\n"},
        {"já mascarado", "transacao_cartao_numero=\"411111******1111\"\r\n",
         "transacao_cartao_numero=\"411111******1111\"\r\n"},
        {"validade sem aspas", "transacao_cartao_validade=12/29\r\n", "transacao_cartao_validade=\"*****\"\r\n"},
        {"validade não fechada", "transacao_cartao_validade=\"1229\r\n", "transacao_cartao_validade=\"****\"\r\n"},
        {"CR dentro da chave", "transacao\r_cartao_numero=4111111111111111\r\n",
         "transacao_cartao_numero=\"411111******1111\"\r\n"},
        {"CR dentro do número", "transacao_cartao_numero=\"41111111\r11111111\"\r\n",
         "transacao_cartao_numero=\"411111******1111\"\r\n"},
        {"CR dentro da validade", "transacao_cartao_vali\rdade=12\r29\n", "transacao_cartao_validade=\"****\"\n"},
        {"outras chaves ficam", "transacao_nsu=\"1234567890123\"\r\n", "transacao_nsu=\"1234567890123\"\r\n"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string m = MensagemDestaxaSemDadosCartao(c.entrada);
        EXPECT_EQ(m, c.saida);
        // Masking twice must change nothing, since a text already masked may pass through here
        // again.
        EXPECT_EQ(MensagemDestaxaSemDadosCartao(m), m);
        TKitTEFDestaxaTransacaoResposta mascarada;
        // The masked text is also read back through the real reader, so that no form of quoting or
        // line break lets it recover the full number.
        mascarada.SetAsString(m);
        EXPECT_EQ(mascarada.AsString().find("4111111111111111"), std::string::npos);
    }
}
