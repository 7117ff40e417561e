// The Destaxa adapter through the TEF component, against the service's
// stand-in on a loopback TCP port: the dialogue (opening, operation,
// confirmation inside it, closing), approved and declined payments, collect
// steps, a silent service, a connection dropped in the middle of an answer,
// answers in pieces, and the pure pieces (collect fields, date masks,
// instalments).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/Arquivos.h"
#include "tef/DestaxaStandIn.h"
#include "tef/adapters/destaxa/KitTEFAPIDestaxa.h"

using namespace pdv::tef;
using namespace pdv::tef::teste;

namespace {

std::string Erro(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nenhum erro)";
}

using Campos = std::vector<std::pair<std::string, std::string>>;
using Executar = std::function<std::vector<AcaoDestaxa>(const CamposDestaxa&)>;

const Campos kAprovada = {{"servico", "executar"}, {"transacao", "Cartao Vender"}, {"retorno", "0"},
                          {"transacao_resposta", "0"}, {"transacao_nsu", "123456"}, {"transacao_rede", "REDE"},
                          {"transacao_valor", "100,00"}, {"transacao_autorizacao", "AUT1"},
                          {"transacao_administradora", "VISA"}, {"transacao_tipo_cartao", "Credito"},
                          {"transacao_cartao_numero", "4111111111111111"}, {"transacao_parcela", "3"},
                          {"transacao_pagamento", "Parcelado"}, {"transacao_financiado", "Estabelecimento"},
                          {"transacao_data", "10/01/2023 14:05:09"},
                          {"transacao_comprovante_1via", "VIA CLIENTE\r\nNSU 123456"},
                          {"transacao_comprovante_2via", "VIA LOJA"}, {"mensagem", "APROVADA"}};

Campos Com(Campos c, const std::string& seq)
{
    c.insert(c.begin(), {"sequencial", seq});
    return c;
}

// The service: opening, closing and confirmations answered at once; the
// operation requests go to the test's script.
struct Servico {
    Executar executar;
    DestaxaStandIn standin{[this](const CamposDestaxa& p, const std::string&) -> std::vector<AcaoDestaxa> {
        const std::string seq = p.count("sequencial") ? p.at("sequencial") : "0";
        const std::string servico = p.count("servico") ? p.at("servico") : "";
        if (servico == "iniciar")
            return {{RespostaDestaxa({{"sequencial", seq}, {"servico", "iniciar"}, {"retorno", "1"}, {"estado", "3"}})}};
        if (servico == "finalizar")
            return {{RespostaDestaxa({{"sequencial", seq}, {"servico", "finalizar"}, {"retorno", "1"}})}};
        if (p.count("retorno") && p.at("retorno") == "0")  // a confirmation
            return {{RespostaDestaxa({{"sequencial", seq}, {"servico", "executar"}, {"retorno", "1"}})}};
        return executar ? executar(p) : std::vector<AcaoDestaxa>{};
    }};
};

struct Componente {
    Servico servico;
    QTemporaryDir pasta;
    TKitTEFAPI api;
    std::vector<std::string> log, telas, menus, campos;
    std::vector<std::string> respostasCampo;
    int esperas = 0, cancelarNaEspera = 0;

    Componente()
    {
        api.QuandoFinalizarOperacao = [](TKitTEFResp&) {};
        api.QuandoExibirMensagem = [this](const std::string& m, TKitTEFAPITela, int32_t) { telas.push_back(m); };
        api.QuandoPerguntarMenu = [this](const std::string& t, const std::vector<std::string>& o, int32_t& i) {
            menus.push_back(t + ":" + std::to_string(o.size()));
            i = int32_t(o.size()) - 1;
        };
        api.QuandoPerguntarCampo = [this](const TKitTEFAPIDefinicaoCampo& d, std::string& r, bool&, bool& c) {
            campos.push_back(d.TituloPergunta);
            if (respostasCampo.empty()) {
                c = true;
                return;
            }
            r = respostasCampo.front();
            respostasCampo.erase(respostasCampo.begin());
        };
        api.QuandoExibirQRCode = [](const std::string&) {};
        api.QuandoEsperarOperacao = [this](TKitTEFAPIOperacaoAPI, bool& c) {
            ++esperas;
            c = cancelarNaEspera > 0 && esperas >= cancelarNaEspera;
        };
        api.QuandoGravarLog = [this](const std::string& l, bool& t) {
            log.push_back(l);
            t = true;
        };
        api.SetModelo(TKitTEFAPITipo::tefDestaxaAPI);
        api.SetDiretorioTrabalho(pasta.filePath("tef").toStdString());
        api.DadosTerminal.EnderecoServidor = servico.standin.Endereco();
        api.DadosTerminal.CodEmpresa = "LOJA1";
        api.DadosTerminal.CodTerminal = "PDV01";
        api.DadosAutomacao.SetNomeAplicacao("PDV");
        api.DadosAutomacao.SetVersaoAplicacao("1.0");
        api.DadosEstabelecimento.CNPJ = "11222333000181";
        destaxa().DestaxaClient().Dormir = [](int) {};
        destaxa().DestaxaClient().TimeOut = 200;
        api.Inicializar();
    }
    TKitTEFAPIClassDestaxa& destaxa() { return static_cast<TKitTEFAPIClassDestaxa&>(api.TEF()); }
    bool Pagar()
    {
        return api.EfetuarPagamento("77", pdv::Currency::units(100), TKitTEFModalidadePagamento::tefmpCartao,
                                    {TKitTEFTipoCartao::teftcCredito},
                                    TKitTEFModalidadeFinanciamento::tefmfParceladoEstabelecimento, 3);
    }
    std::vector<CamposDestaxa> Pedidos() const
    {
        std::vector<CamposDestaxa> r;
        for (const auto& p : servico.standin.Pedidos()) r.push_back(LerCampos(p));
        return r;
    }
    std::string Log() const
    {
        std::string r;
        for (const auto& l : log) r += l + "\n";
        return r;
    }
    // Everything the working folder keeps.
    std::string Arquivos() const { return pdv::testes::LerArquivosDaPasta(pasta.filePath("tef").toStdString()); }
};

}  // namespace

TEST(DestaxaAdaptador, CamposDeColetaEDatas)
{
    using T = TKitTEFDestaxaColetaTipo;
    using E = TKitTEFAPITiposEntrada;
    struct Caso { std::string mascara; T tipo; std::string esperada; int maximo; E entrada; };
    const std::vector<Caso> casos = {
        {"dd/MM/yy", T::dctDataHora, "**/**/**", 0, E::tedAlfaNum},
        {"dd/MM/yyyy", T::dctNumerico, "**/**/****", 0, E::tedNumerico},
        {"MM/yy", T::dctNaoExibivel, "**/**", 0, E::tedApenasLeitura},
        {".##", T::dctAlfabetico, "@,@@", 0, E::tedAlfabetico},
        {"###.###", T::dctAlfanumerico, "***.***", 7, E::tedTodos},
        {"XYZ", T::dctNenhum, "", 0, E::tedTodos},
    };
    for (const Caso& c : casos) {
        const auto d = TKitTEFAPIClassDestaxa::DefinicaoColeta("Data", c.mascara, c.tipo);
        EXPECT_EQ(d.MascaraDeCaptura, c.esperada) << c.mascara;
        EXPECT_EQ(d.TamanhoMaximo, c.maximo) << c.mascara;
        EXPECT_EQ(d.TipoDeEntrada, c.entrada) << c.mascara;
    }
    EXPECT_EQ(TKitTEFAPIClassDestaxa::FormatarDataMascara("dd/MM/yy", "100123"), "10/01/23");
    EXPECT_EQ(TKitTEFAPIClassDestaxa::FormatarDataMascara("dd/MM/yy", "10012"), "10012");
    EXPECT_EQ(TKitTEFAPIClassDestaxa::FormatarDataMascara("##", "12"), "12");
}

TEST(DestaxaAdaptador, Parcelas)
{
    TKitTEFDestaxaTransacaoResposta r;
    r.SetAsString("transacao_parcela=\"3\"\r\ntransacao_valor=\"100,00\"\r\ntransacao_data=\"10/01/2023 14:05:09\"\r\n");
    TKitTEFRespDestaxa resp;
    PreencherParcelasDestaxa(r, resp);
    ASSERT_EQ(resp.Parcelas.Count(), 3);
    const TDateTime venc[] = {pdv::EncodeDateTime(2023, 2, 9), pdv::EncodeDateTime(2023, 3, 11), pdv::EncodeDateTime(2023, 4, 10)};
    const int64_t centavos[] = {3333, 3333, 3334};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(resp.Parcelas.Objects(i).Valor, pdv::Currency::cents(centavos[i])) << i;
        EXPECT_DOUBLE_EQ(resp.Parcelas.Objects(i).Vencimento, venc[i]) << i;
    }
    r.SetAsString("transacao_parcela=\"2\"\r\ntransacao_valor=\"100,00\"\r\ntransacao_parcela_valor=\"50,00;50,00\"\r\n");
    PreencherParcelasDestaxa(r, resp);
    ASSERT_EQ(resp.Parcelas.Count(), 2);
    EXPECT_EQ(resp.Parcelas.Objects(1).Valor, pdv::Currency::units(50));
    EXPECT_DOUBLE_EQ(resp.Parcelas.Objects(1).Vencimento, 0);
}

TEST(DestaxaAdaptador, PagamentoAprovadoConfirmadoNoDialogo)
{
    Componente k;
    k.servico.executar = [](const CamposDestaxa& p) -> std::vector<AcaoDestaxa> {
        // The answer arrives in three pieces, the terminator split.
        const std::string a = RespostaDestaxa(Com(kAprovada, p.at("sequencial")));
        return {{a.substr(0, 40)}, {a.substr(40, a.size() - 48), 30}, {a.substr(a.size() - 8), 30}};
    };
    EXPECT_TRUE(k.Pagar());
    const auto p = k.Pedidos();
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].at("servico"), "iniciar");
    EXPECT_EQ(p[0].at("loja"), "LOJA1");
    EXPECT_EQ(p[0].at("estabelecimento"), "11222333000181");
    EXPECT_EQ(p[1].at("transacao"), "Cartao Vender");
    EXPECT_EQ(p[1].at("transacao_valor"), "100.00");
    EXPECT_EQ(p[1].at("transacao_pagamento"), "Parcelado");
    EXPECT_EQ(p[1].at("transacao_financiado"), "Estabelecimento");
    EXPECT_EQ(p[1].at("transacao_tipo_cartao"), "Credito");
    EXPECT_EQ(p[1].at("transacao_parcela"), "3");
    EXPECT_EQ(std::stoi(p[1].at("sequencial")), std::stoi(p[0].at("sequencial")) + 1);
    // The confirmation answers the payment's own number, inside the dialogue.
    EXPECT_EQ(p[2].at("retorno"), "0");
    EXPECT_EQ(p[2].at("sequencial"), p[1].at("sequencial"));
    EXPECT_EQ(p[3].at("servico"), "finalizar");
    TKitTEFResp& r = k.api.UltimaRespostaTEF();
    EXPECT_TRUE(r.Sucesso);
    EXPECT_EQ(r.NSU, "123456");
    EXPECT_EQ(r.Rede, "REDE");
    EXPECT_EQ(r.ValorTotal, pdv::Currency::units(100));
    EXPECT_TRUE(r.Credito);
    EXPECT_EQ(r.Parcelas.Count(), 3);
    EXPECT_EQ(r.ImagemComprovante1aVia, (std::vector<std::string>{"VIA CLIENTE", "NSU 123456"}));
    EXPECT_EQ(r.NFCeSAT.UltimosQuatroDigitos, "1111");
    EXPECT_EQ(k.api.RespostasTEF().Count(), 1);
    // Read back from the kept file, the same answer.
    const auto& guardada = dynamic_cast<TKitTEFRespDestaxa&>(k.api.RespostasTEF().Items(0));
    EXPECT_TRUE(guardada.CNFEnviado());
    for (const std::string& t : {k.Arquivos(), k.Log()}) EXPECT_EQ(t.find("4111111111111111"), std::string::npos);
    EXPECT_NE(k.Arquivos().find("411111******1111"), std::string::npos);
    EXPECT_EQ(k.telas.front(), "APROVADA");
}

TEST(DestaxaAdaptador, ColetaNegadaEQueda)
{
    {
        // Collect steps: a typed CPF, a hidden password, a choice; then refused.
        Componente k;
        k.respostasCampo = {"12345678909", "4321"};
        k.servico.executar = [](const CamposDestaxa& p) -> std::vector<AcaoDestaxa> {
            const std::string cs = p.count("automacao_coleta_sequencial") ? p.at("automacao_coleta_sequencial") : "";
            if (cs.empty())
                return {{RespostaDestaxa({{"sequencial", p.at("sequencial")}, {"servico", "executar"},
                                          {"automacao_coleta_sequencial", "1"}, {"automacao_coleta_retorno", "0"},
                                          {"automacao_coleta_mensagem", "Digite o CPF"}, {"automacao_coleta_tipo", "N"}})}};
            if (cs == "1")
                return {{RespostaDestaxa({{"automacao_coleta_sequencial", "2"}, {"automacao_coleta_retorno", "0"},
                                          {"automacao_coleta_mensagem", "Senha"}, {"automacao_coleta_tipo", "*"}})}};
            if (cs == "2")
                return {{RespostaDestaxa({{"automacao_coleta_sequencial", "3"}, {"automacao_coleta_retorno", "0"},
                                          {"automacao_coleta_mensagem", "Tipo"}, {"automacao_coleta_opcao", "Credito;Debito"}})}};
            return {{RespostaDestaxa({{"sequencial", "9"}, {"servico", "executar"}, {"retorno", "4"},
                                      {"transacao_resposta", "5"}, {"mensagem", "TRANSACAO NEGADA"}})}};
        };
        EXPECT_FALSE(k.Pagar());
        const auto p = k.Pedidos();
        ASSERT_EQ(p.size(), 6u);  // opening, payment, three steps answered, closing
        EXPECT_EQ(p[2].at("automacao_coleta_informacao"), "12345678909");
        EXPECT_EQ(p[2].at("automacao_coleta_retorno"), "0");
        EXPECT_EQ(p[3].at("automacao_coleta_informacao"), "4321");
        EXPECT_EQ(p[4].at("automacao_coleta_informacao"), "Debito");
        EXPECT_EQ(k.campos, (std::vector<std::string>{"Digite o CPF", "Senha"}));
        EXPECT_EQ(k.menus, (std::vector<std::string>{"Tipo:2"}));
        EXPECT_EQ(k.Log().find("4321"), std::string::npos);  // the hidden answer is not logged
        EXPECT_FALSE(k.api.UltimaRespostaTEF().Sucesso);
        EXPECT_EQ(k.api.UltimaRespostaTEF().TextoEspecialOperador, "TRANSACAO NEGADA");
        EXPECT_EQ(k.api.RespostasTEF().Count(), 0);
        EXPECT_EQ(p[5].at("servico"), "finalizar");
    }
    {
        // The operator cancels a data step: answered with 9.
        Componente k;
        k.servico.executar = [](const CamposDestaxa& p) -> std::vector<AcaoDestaxa> {
            if (!p.count("automacao_coleta_sequencial"))
                return {{RespostaDestaxa({{"sequencial", p.at("sequencial")}, {"servico", "executar"},
                                          {"automacao_coleta_sequencial", "1"}, {"automacao_coleta_retorno", "0"},
                                          {"automacao_coleta_mensagem", "CPF"}, {"automacao_coleta_tipo", "N"}})}};
            return {{RespostaDestaxa({{"sequencial", "9"}, {"servico", "executar"}, {"retorno", "4"},
                                      {"transacao_resposta", "1"}, {"mensagem", "CANCELADA"}})}};
        };
        EXPECT_FALSE(k.Pagar());
        EXPECT_EQ(k.Pedidos()[2].at("automacao_coleta_retorno"), "9");
    }
    {
        // The connection drops in the middle of the answer.
        Componente k;
        k.servico.executar = [](const CamposDestaxa& p) -> std::vector<AcaoDestaxa> {
            const std::string a = RespostaDestaxa(Com(kAprovada, p.at("sequencial")));
            return {{a.substr(0, 60), 0, true}};
        };
        const std::string e = Erro([&] { k.Pagar(); });
        EXPECT_EQ(e, "Erro ao Receber resposta do V&SPague\r\nEndereço: 127.0.0.1\r\nPorta: " +
                         std::to_string(k.servico.standin.Porta()) + "\r\nErro: 10054-Conexão encerrada pelo servidor");
        EXPECT_FALSE(k.api.UltimaRespostaTEF().Sucesso);
        EXPECT_EQ(k.api.RespostasTEF().Count(), 0);
        EXPECT_FALSE(k.destaxa().DestaxaClient().Socket().EmTransacao());
    }
}

TEST(DestaxaAdaptador, ServicoSilencioso)
{
    Componente k;
    k.cancelarNaEspera = 3;
    k.servico.executar = [](const CamposDestaxa&) { return std::vector<AcaoDestaxa>{}; };
    EXPECT_EQ(Erro([&] { k.Pagar(); }), "Operação cancelada: sem resposta do V&SPague");
    EXPECT_GE(k.esperas, 3);
    EXPECT_NE(k.Log().find("TKitTEFDestaxaSocket.TratarErro: 10060"), std::string::npos);
    EXPECT_EQ(k.api.RespostasTEF().Count(), 0);
    EXPECT_FALSE(k.api.EmTransacao());
    EXPECT_FALSE(k.destaxa().DestaxaClient().Socket().EmTransacao());
}

TEST(DestaxaAdaptador, SequencialRecusadoEPinPad)
{
    Componente k;
    int tentativas = 0;
    k.servico.executar = [&](const CamposDestaxa& p) -> std::vector<AcaoDestaxa> {
        if (p.at("servico") == "coletar")
            return {{RespostaDestaxa({{"sequencial", p.at("sequencial")}, {"servico", "coletar"}, {"retorno", "1"},
                                      {"transacao_informacao", "12345678909"}})}};
        if (++tentativas == 1)
            return {{RespostaDestaxa({{"sequencial", "50"}, {"servico", "executar"}, {"retorno", "2"}})}};
        return {{RespostaDestaxa(Com(kAprovada, p.at("sequencial")))}};
    };
    EXPECT_TRUE(k.Pagar());
    const auto p = k.Pedidos();
    EXPECT_EQ(p[2].at("transacao"), "Cartao Vender");
    EXPECT_EQ(p[2].at("sequencial"), "50");
    EXPECT_EQ(k.api.ObterDadoPinPad(TKitTEFAPIDadoPinPad::dpCPF, 0, 11, 11), "12345678909");
    EXPECT_EQ(k.Pedidos()[k.Pedidos().size() - 2].at("mensagem"), "7;11;11");
    EXPECT_EQ(k.api.VerificarPresencaPinPad(), 99);
}

TEST(DestaxaAdaptador, ServicoFora)
{
    TKitTEFAPI api;
    api.QuandoFinalizarOperacao = [](TKitTEFResp&) {};
    api.SetModelo(TKitTEFAPITipo::tefDestaxaAPI);
    QTemporaryDir pasta;
    api.SetDiretorioTrabalho(pasta.path().toStdString());
    api.DadosTerminal.EnderecoServidor = "127.0.0.1:1";
    EXPECT_EQ(Erro([&] { api.Inicializar(); }),
              "Erro ao conectar Destaxa Client\r\nEndereço: 127.0.0.1\r\nPorta: 1\r\nErro: 111-Conexão recusada");
    EXPECT_FALSE(api.Inicializado());
    // A bare host takes the service's usual port.
    TKitTEFAPI b;
    b.SetModelo(TKitTEFAPITipo::tefDestaxaAPI);
    b.DadosTerminal.EnderecoServidor = "caixa-01";
    auto& c = static_cast<TKitTEFAPIClassDestaxa&>(b.TEF()).DestaxaClient();
    EXPECT_EQ(c.EnderecoIP, "caixa-01");
    EXPECT_EQ(c.Porta, "60906");
    EXPECT_EQ(c.TimeOut, 1000);
}

TEST(DestaxaAdaptador, QuedaNaAberturaNaoPrendeAProxima)
{
    // The service drops the first opening; the next payment opens afresh.
    std::atomic<int> aberturas{0};
    Componente k;
    DestaxaStandIn outro([&](const CamposDestaxa& p, const std::string&) -> std::vector<AcaoDestaxa> {
        const std::string seq = p.count("sequencial") ? p.at("sequencial") : "0";
        if (p.at("servico") == "iniciar") {
            if (++aberturas == 1) return {{"", 0, true}};
            return {{RespostaDestaxa({{"sequencial", seq}, {"servico", "iniciar"}, {"retorno", "1"}, {"estado", "3"}})}};
        }
        if (p.at("servico") == "finalizar")
            return {{RespostaDestaxa({{"sequencial", seq}, {"servico", "finalizar"}, {"retorno", "1"}})}};
        return {{RespostaDestaxa(Com(kAprovada, seq))}};
    });
    auto& c = k.destaxa().DestaxaClient();
    c.Porta = std::to_string(outro.Porta());
    k.api.ConfirmarTransacaoAutomaticamente = false;
    EXPECT_EQ(Erro([&] { k.Pagar(); }).rfind("Erro ao Receber resposta do V&SPague", 0), 0u);
    EXPECT_FALSE(k.api.EmTransacao());
    EXPECT_TRUE(k.Pagar());
    EXPECT_EQ(LerCampos(outro.Pedidos()[1]).at("servico"), "iniciar");
    EXPECT_EQ(LerCampos(outro.Pedidos()[2]).at("transacao"), "Cartao Vender");
    EXPECT_TRUE(k.api.UltimaRespostaTEF().Sucesso);
}

TEST(DestaxaAdaptador, CancelamentoPendenteEMensagemNoPinPad)
{
    Componente k;
    k.servico.executar = [](const CamposDestaxa& p) -> std::vector<AcaoDestaxa> {
        const std::string seq = p.count("sequencial") ? p.at("sequencial") : "0";
        const std::string t = p.count("transacao") ? p.at("transacao") : "";
        if (p.count("servico") && p.at("servico") == "mostrar")
            return {{RespostaDestaxa({{"sequencial", seq}, {"servico", "mostrar"}, {"retorno", "1"}})}};
        if (t == "Administracao Cancelar")
            return {{RespostaDestaxa({{"sequencial", seq}, {"servico", "executar"}, {"transacao", t}, {"retorno", "0"},
                                      {"transacao_resposta", "0"}, {"transacao_nsu", "123456"}, {"transacao_rede", "REDE"}})}};
        // The pending list: one step per transaction, the third is ours.
        const std::string nsus[] = {"111", "222", "333"};
        int passo = p.count("automacao_coleta_sequencial") ? std::stoi(p.at("automacao_coleta_sequencial")) : 0;
        if (passo >= 3 || (p.count("automacao_coleta_informacao") && p.at("automacao_coleta_informacao") != "Anterior"))
            return {{RespostaDestaxa({{"sequencial", "40"}, {"servico", "executar"}, {"retorno", "1"}})}};
        return {{RespostaDestaxa({{"sequencial", seq}, {"servico", "executar"}, {"transacao", "Administracao Pendente"},
                                  {"transacao_nsu", nsus[passo]}, {"automacao_coleta_sequencial", std::to_string(passo + 1)},
                                  {"automacao_coleta_retorno", "0"}, {"automacao_coleta_opcao", "Confirmar;Desfazer;Anterior;Fechar"}})}};
    };
    // A confirmed payment cancelled: the cancellation is confirmed inside its dialogue.
    EXPECT_TRUE(k.api.CancelarTransacao("123456", "", 0, pdv::Currency::units(100)));
    auto p = k.Pedidos();
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[1].at("transacao"), "Administracao Cancelar");
    EXPECT_EQ(p[1].at("transacao_nsu"), "123456");
    EXPECT_EQ(p[1].at("transacao_valor"), "100.00");
    EXPECT_EQ(p[2].at("retorno"), "0");
    EXPECT_EQ(p[3].at("servico"), "finalizar");
    EXPECT_TRUE(k.api.UltimaRespostaTEF().Sucesso);

    // Pending: the first two steps are answered "Anterior", ours with the action.
    k.api.UltimaRespostaTEF().NSU = "333";
    const size_t antes = k.Pedidos().size();
    k.api.ResolverTransacaoPendente(TKitTEFStatusTransacao::tefstsErroDiverso);
    p = k.Pedidos();
    std::vector<std::string> respostas;
    for (size_t i = antes; i < p.size(); ++i)
        if (p[i].count("automacao_coleta_informacao")) respostas.push_back(p[i].at("automacao_coleta_informacao"));
    EXPECT_EQ(respostas, (std::vector<std::string>{"Anterior", "Anterior", "Desfazer"}));
    EXPECT_EQ(p.back().at("servico"), "finalizar");
    EXPECT_TRUE(k.menus.empty());  // the list is walked without asking the operator

    // A display code is shown on the PIN pad; a text that is none shows nothing.
    const size_t n = k.Pedidos().size();
    k.api.ExibirMensagemPinPad("WAIT");
    k.api.ExibirMensagemPinPad("OLÁ");
    p = k.Pedidos();
    ASSERT_EQ(p.size(), n + 5);  // opening, show, closing; opening, closing
    EXPECT_EQ(p[n + 1].at("servico"), "mostrar");
    EXPECT_EQ(p[n + 1].at("mensagem"), "WAIT");
    EXPECT_EQ(p[n + 3].at("servico"), "iniciar");
    EXPECT_EQ(p[n + 4].at("servico"), "finalizar");
}
