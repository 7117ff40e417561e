/*
 * Carries out payments, administrative functions, confirmations and pin pad requests through one
 * socket client, behind the common TEF interface. The client is built on first use, and its
 * callbacks lead to the component's events for messages, menus, questions and QR codes. Operations
 * share that client's request and answer objects: a method fills request fields, mostly with the
 * next sequence number, runs a transaction by name and reads the outcome from the answer.
 * IniciarOperacao opens the dialogue and EncerrarOperacao closes it; methods that can also run
 * outside a dialogue open one through AbrirSeFechado and then close it themselves. Work with the
 * client goes through Protegido, which turns its errors into TEF errors.
 */
#include "tef/adapters/destaxa/KitTEFAPIDestaxa.h"

#include <cctype>

#include "platform/kit/KitStr.h"

namespace pdv::tef {

using R = TKitTEFDestaxaRetornoResposta;
using RQ = TKitTEFDestaxaRetornoRequisicao;

TKitTEFAPIClassDestaxa::TKitTEFAPIClassDestaxa(TKitTEFAPI* AKitTEFAPI) : TKitTEFAPIClass(AKitTEFAPI)
{
    // Answers are created as TKitTEFRespDestaxa; the dynamic_cast in FinalizarTransacao depends on
    // it to reach the stored sequence number and transaction name.
    fpTEFRespClass = &CriarRespostaTEF<TKitTEFRespDestaxa>;
}

TKitTEFAPIClassDestaxa::~TKitTEFAPIClassDestaxa() = default;

// Runs f and hands back its result, whatever the type, void included. Only EKitTEFDestaxaErro is
// translated; other exceptions pass through unchanged.
template <class F>
auto TKitTEFAPIClassDestaxa::Protegido(F&& f) -> decltype(f())
{
    // The client's errors reach the component (which logs them) as TEF errors.
    try {
        return f();
    } catch (const EKitTEFDestaxaErro& e) {
        const std::string msg = e.what();
        KitTEFAPI().DoException(msg);
        // Guarantees that the error leaves here even if DoException returns, since there is no
        // result to give back.
        throw EKitTEFAPIErro(msg);
    }
}

// Builds the client once and returns the same one afterwards. The terminal, application and
// establishment data are copied at that first call, so later changes to them do not reach an
// existing client through here.
TKitTEFDestaxaClient& TKitTEFAPIClassDestaxa::DestaxaClient()
{
    if (fClient) return *fClient;
    TKitTEFAPI& k = KitTEFAPI();
    fClient = std::make_unique<TKitTEFDestaxaClient>();
    TKitTEFDestaxaClient& c = *fClient;
    c.Loja = k.DadosTerminal.CodEmpresa;
    c.Terminal = k.DadosTerminal.CodTerminal;
    c.Aplicacao = c.AplicacaoTela = k.DadosAutomacao.NomeAplicacao();
    c.AplicacaoVersao = k.DadosAutomacao.VersaoAplicacao();
    c.Estabelecimento = k.DadosEstabelecimento.CNPJ;
    // A blank server setting leaves the client's own address and port untouched. Otherwise the
    // first colon splits the text: "servidor:7000" gives "servidor" and "7000", while "servidor"
    // alone gives port 60906.
    const std::string end = pdv::Trim(k.DadosTerminal.EnderecoServidor);
    if (!end.empty()) {
        // "host:port"; a bare host uses the service's usual port.
        const size_t p = end.find(':');
        c.EnderecoIP = end.substr(0, p);
        c.Porta = p == std::string::npos ? std::string("60906") : end.substr(p + 1);
    }
    c.OnGravarLog = [this](const std::string& l, bool& tratado) {
        KitTEFAPI().GravarLog(l);
        tratado = true;
    };
    // This event is copied when the client is built, so it has to be assigned before the first
    // use. The other events are looked up through the component each time they are needed.
    if (auto esperar = k.QuandoEsperarOperacao)
        c.OnAguardarResposta = [esperar](bool& cancelar) { esperar(TKitTEFAPIOperacaoAPI::opapiFluxoAPI, cancelar); };
    c.OnExibirMensagem = [this](const std::string& m, int ms, bool&) {
        if (KitTEFAPI().QuandoExibirMensagem) KitTEFAPI().QuandoExibirMensagem(m, TKitTEFAPITela::telaTodas, ms);
    };
    // A negative choice counts as cancelling. With no menu event assigned, the choice the client
    // passed in goes back as it came, and its sign decides.
    c.OnColetarOpcao = [this](const std::string& m, const std::vector<std::string>& opcoes, int& sel, bool& cancelar) {
        int32_t i = sel;
        if (KitTEFAPI().QuandoPerguntarMenu) KitTEFAPI().QuandoPerguntarMenu(m, opcoes, i);
        sel = i;
        cancelar = sel < 0;
    };
    // The mask serves twice: first to describe the field to the screen, then to put the slashes
    // back into a date typed as bare digits. The event's validado flag is not used here.
    c.OnColetarInformacao = [this](const std::string& m, const std::string& mascara, TKitTEFDestaxaColetaTipo tipo,
                                   std::string& resposta, bool& cancelar) {
        const TKitTEFAPIDefinicaoCampo d = DefinicaoColeta(m, mascara, tipo);
        bool validado = false;
        if (KitTEFAPI().QuandoPerguntarCampo) KitTEFAPI().QuandoPerguntarCampo(d, resposta, validado, cancelar);
        resposta = FormatarDataMascara(mascara, resposta);
    };
    // Unlike the other events, a missing QR code event is an error: without the code on screen the
    // customer would have nothing to scan.
    c.OnExibirQRCode = [this](const std::string& dados) {
        if (!KitTEFAPI().QuandoExibirQRCode)
            throw EKitTEFDestaxaErro("Evento QuandoExibirQRCode não foi implementado na sua aplicação");
        KitTEFAPI().QuandoExibirQRCode(dados);
    };
    return c;
}

// Translates the service's mask and input type into the component's field definition. Masks
// outside the known forms leave the capture mask unset, and the input type is still chosen from
// aTipo.
TKitTEFAPIDefinicaoCampo TKitTEFAPIClassDestaxa::DefinicaoColeta(const std::string& aMensagem,
                                                                 const std::string& aMascara,
                                                                 TKitTEFDestaxaColetaTipo aTipo)
{
    TKitTEFAPIDefinicaoCampo d;
    d.TituloPergunta = aMensagem;
    d.TamanhoMinimo = 0;
    // The exact masks are tested before the general '#' case because ".##" also contains '#' and
    // would otherwise become ".**" instead of "@,@@".
    if (aMascara == "dd/MM/yy")
        d.MascaraDeCaptura = "**/**/**";
    else if (aMascara == "dd/MM/yyyy")
        d.MascaraDeCaptura = "**/**/****";
    else if (aMascara == "MM/yy")
        d.MascaraDeCaptura = "**/**";
    else if (aMascara == ".##")
        d.MascaraDeCaptura = "@,@@";
    else if (aMascara.find('#') != std::string::npos) {
        // Each '#' becomes a '*' and the other characters stay, so "###.###" becomes "***.***".
        // The maximum length is that of the whole mask, 7 here, punctuation included.
        d.MascaraDeCaptura = pdv::ReplaceAll(aMascara, "#", "*");
        d.TamanhoMaximo = int32_t(aMascara.size());
    }
    using T = TKitTEFDestaxaColetaTipo;
    using E = TKitTEFAPITiposEntrada;
    d.TipoDeEntrada = aTipo == T::dctNaoExibivel ? E::tedApenasLeitura
                      : aTipo == T::dctAlfabetico ? E::tedAlfabetico
                      : aTipo == T::dctDataHora   ? E::tedAlfaNum
                      : aTipo == T::dctNumerico   ? E::tedNumerico
                                                  : E::tedTodos;
    return d;
}

// Puts the slashes of a date mask into an answer typed without them: "05112024" with "dd/MM/yyyy"
// becomes "05/11/2024". Masks without a slash leave the answer as it is.
std::string TKitTEFAPIClassDestaxa::FormatarDataMascara(const std::string& aMascara, const std::string& Resposta)
{
    if (aMascara.find('/') == std::string::npos) return Resposta;
    size_t posicoes = 0;
    for (unsigned char c : aMascara)
        if (std::isalnum(c)) ++posicoes;
    // The letters and digits of the mask are the characters expected, 8 for "dd/MM/yyyy". An
    // answer of another length, such as an empty one or "05/11/2024" with its 10 characters, is
    // returned unchanged. This check also keeps the index i inside the answer below.
    if (Resposta.size() != posicoes) return Resposta;
    std::string r;
    size_t i = 0;
    for (char c : aMascara) {
        if (c == '/')
            r += '/';
        else if (c == 'd' || c == 'M' || c == 'y')
            r += Resposta[i++];
        else if (std::isalnum(static_cast<unsigned char>(c)))
            ++i;
    }
    return r;
}

// Makes a trial connection, closed again at once whatever its result, so that a wrong address or
// port shows up at start and not at the first sale. The base class is initialised only if the
// connection worked.
void TKitTEFAPIClassDestaxa::Inicializar()
{
    Protegido([&] {
        TKitTEFDestaxaClient& c = DestaxaClient();
        const int codigo = c.Socket().Conectar();
        c.Socket().Desconectar();
        if (codigo != 0)
            throw EKitTEFDestaxaErro("Erro ao conectar Destaxa Client\r\nEndereço: " + c.EnderecoIP + "\r\nPorta: " +
                                     c.Porta + "\r\nErro: " + std::to_string(codigo) + "-" + DescricaoErroDestaxa(codigo));
    });
    TKitTEFAPIClass::Inicializar();
}

void TKitTEFAPIClassDestaxa::DesInicializar()
{
    // Uses fClient directly, because DestaxaClient() would build a client just to disconnect it.
    if (fClient) fClient->Socket().Desconectar();
    TKitTEFAPIClass::DesInicializar();
}

// The base class registers the operation first, then the dialogue is opened. If opening fails,
// both are undone and the error goes on to the caller.
void TKitTEFAPIClassDestaxa::IniciarOperacao(TKitTEFAPIMetodo Metodo)
{
    TKitTEFAPIClass::IniciarOperacao(Metodo);
    try {
        Protegido([&] { DestaxaClient().IniciarRequisicao(); });
    } catch (...) {
        // The operation never started: no dialogue, no operation in progress.
        DestaxaClient().Socket().Desconectar();
        // The qualified call goes past this class's own EncerrarOperacao, which would also try to
        // finish a dialogue that did not open.
        TKitTEFAPIComumClass::EncerrarOperacao();
        throw;
    }
}

// Ends the dialogue if one is open. With no client or no transaction on the socket it does
// nothing, so it can be called after a method that has already finished the request.
void TKitTEFAPIClassDestaxa::FecharDialogo()
{
    if (!fClient || !fClient->Socket().EmTransacao()) return;
    Protegido([&] {
        fClient->Requisicao().Setsequencial(fClient->UltimoSequencial() + 1);
        fClient->FinalizarRequisicao();
    });
}

// The dialogue is closed even when the base class fails. In that case a second error from the
// closing is dropped, so that the caller sees the first one.
void TKitTEFAPIClassDestaxa::EncerrarOperacao()
{
    try {
        TKitTEFAPIClass::EncerrarOperacao();
    } catch (...) {
        try {
            FecharDialogo();
        } catch (...) {
        }
        throw;
    }
    FecharDialogo();
}

// Sets abriu to true when the dialogue was not open and is opened here. The caller must then
// finish it, and must leave alone a dialogue that was already open.
void TKitTEFAPIClassDestaxa::AbrirSeFechado(bool& abriu)
{
    abriu = !DestaxaClient().Socket().EmTransacao();
    if (abriu) DestaxaClient().IniciarRequisicao();
}

bool TKitTEFAPIClassDestaxa::EfetuarPagamento(Currency ValorPagto, TKitTEFModalidadePagamento Modalidade,
                                              const TKitTEFTiposCartao& CartoesAceitos,
                                              TKitTEFModalidadeFinanciamento Financiamento, uint8_t Parcelas,
                                              TDateTime DataPreDatado, const std::string&)
{
    return Protegido([&] {
        TKitTEFDestaxaClient& c = DestaxaClient();
        TKitTEFDestaxaTransacaoRequisicao& q = c.Requisicao();
        if (!ValorPagto.isZero()) q.SetValor("transacao_valor", ValorPagto.toDouble());
        // A digital wallet payment takes the value alone; financing, card type, instalments and
        // due date are for cards.
        if (Modalidade == TKitTEFModalidadePagamento::tefmpCarteiraVirtual) return c.DigitalPagar();
        using F = TKitTEFModalidadeFinanciamento;
        switch (Financiamento) {
        case F::tefmfAVista: q.SetEnum("transacao_pagamento", TKitTEFDestaxaPagamento::dpgAVista); break;
        case F::tefmfParceladoEmissor:
            q.SetEnum("transacao_pagamento", TKitTEFDestaxaPagamento::dpgParcelado);
            q.SetEnum("transacao_financiado", TKitTEFDestaxaFinanciado::dxfAdministradora);
            break;
        case F::tefmfParceladoEstabelecimento:
            q.SetEnum("transacao_pagamento", TKitTEFDestaxaPagamento::dpgParcelado);
            q.SetEnum("transacao_financiado", TKitTEFDestaxaFinanciado::dxfEstabelecimento);
            break;
        case F::tefmfPredatado: q.SetEnum("transacao_pagamento", TKitTEFDestaxaPagamento::dpgPreDatado); break;
        default: break;
        }
        const bool credito = CartoesAceitos.count(TKitTEFTipoCartao::teftcCredito) > 0;
        const bool debito = CartoesAceitos.count(TKitTEFTipoCartao::teftcDebito) > 0;
        // The card type is sent only when exactly one of the two is accepted. With both or
        // neither, the field is not set here and the choice stays open.
        if (credito && !debito) q.SetEnum("transacao_tipo_cartao", TKitDestaxaTipoCartao::dtcCredito);
        if (debito && !credito) q.SetEnum("transacao_tipo_cartao", TKitDestaxaTipoCartao::dtcDebito);
        // The test reads the payment form back from the request, so the count also goes with a
        // pre-dated sale. Three instalments financed by the store send 3; the same 3 with a
        // payment in full is not sent.
        if (q.Enum<TKitTEFDestaxaPagamento>("transacao_pagamento") != TKitTEFDestaxaPagamento::dpgAVista && Parcelas != 0)
            q.SetInteiro("transacao_parcela", Parcelas);
        if (!pdv::IsZeroDate(DataPreDatado)) q.SetDataHora("transacao_vencimento", DataPreDatado);
        return c.CartaoVender();
    });
}

// The result comes from the state in the client's latest answer. Inside an open dialogue this
// method therefore sends nothing of its own.
bool TKitTEFAPIClassDestaxa::TesteComunicacao()
{
    return Protegido([&] {
        bool abriu = false;
        AbrirSeFechado(abriu);
        const bool r = DestaxaClient().Resposta().estado.Conectado();
        if (abriu) DestaxaClient().FinalizarRequisicao();
        return r;
    });
}

bool TKitTEFAPIClassDestaxa::EfetuarAdministrativa(TKitTEFOperacao OperacaoAdm)
{
    using O = TKitTEFOperacao;
    // The three report kinds share one service transaction. Operations without a case pass an
    // empty name, which leads to the service's own menu in the overload below.
    switch (OperacaoAdm) {
    case O::tefopTesteComunicacao: return TesteComunicacao();
    case O::tefopCancelamento: return EfetuarAdministrativa(std::string("Administracao Cancelar"));
    case O::tefopReimpressao: return EfetuarAdministrativa(std::string("Administracao Reimprimir"));
    case O::tefopRelatResumido:
    case O::tefopRelatSintetico:
    case O::tefopRelatDetalhado: return EfetuarAdministrativa(std::string("Administracao Extrato Transacao"));
    default: return EfetuarAdministrativa(std::string());
    }
}

// With a name, runs that transaction directly. With an empty one, asks the service for its menu,
// lets the operator choose and runs the choice. Returns false when the menu does not come or
// nothing valid is chosen.
bool TKitTEFAPIClassDestaxa::EfetuarAdministrativa(const std::string& CodOperacaoAdm)
{
    return Protegido([&] {
        TKitTEFDestaxaClient& c = DestaxaClient();
        c.Requisicao().Setsequencial(c.UltimoSequencial() + 1);
        if (!CodOperacaoAdm.empty()) {
            c.Requisicao().SetEnum("retorno", RQ::drqExecutarServico);
            return c.ExecutarTransacao(CodOperacaoAdm);
        }
        // The service's own administrative menu.
        c.Socket().Consultar();
        TKitTEFDestaxaTransacaoResposta& r = c.Resposta();
        if (r.servico() != TKitTEFDestaxaServico::dxsConsultar || r.retorno() == R::drsErroDesconhecido ||
            r.transacao().empty())
            return false;
        std::vector<std::string> opcoes;
        std::string atual;
        // The options arrive as one text separated by semicolons. The one added at the end pushes
        // the last option out, and empty pieces are skipped: "A;;B" gives "A" and "B".
        for (char ch : r.transacao() + ";") {
            if (ch == ';') {
                if (!atual.empty()) opcoes.push_back(atual);
                atual.clear();
            } else {
                atual += ch;
            }
        }
        // Starts at -1 so that a missing menu event, or one that leaves the value alone, counts as
        // no choice.
        int32_t sel = -1;
        if (KitTEFAPI().QuandoPerguntarMenu) KitTEFAPI().QuandoPerguntarMenu("Menu Administrativo", opcoes, sel);
        if (sel < 0 || size_t(sel) >= opcoes.size()) return false;
        // The number is taken again because the menu request has come in between.
        c.Requisicao().Setsequencial(c.UltimoSequencial() + 1);
        return c.ExecutarTransacao(opcoes[size_t(sel)]);
    });
}

// Runs the same service transaction as tefopCancelamento, but with the original sale's data
// already filled in. An empty NSU, a zero date or a zero value is left out of the request. The
// unnamed parameters are not used.
bool TKitTEFAPIClassDestaxa::CancelarTransacao(const std::string& NSU, const std::string&, TDateTime DataHoraTransacao,
                                               Currency Valor, const std::string&, const std::string&)
{
    return Protegido([&] {
        TKitTEFDestaxaClient& c = DestaxaClient();
        TKitTEFDestaxaTransacaoRequisicao& q = c.Requisicao();
        if (!NSU.empty()) q.SetTexto("transacao_nsu", NSU);
        if (!pdv::IsZeroDate(DataHoraTransacao)) q.SetDataHora("transacao_data", DataHoraTransacao);
        if (!Valor.isZero()) q.SetValor("transacao_valor", Valor.toDouble());
        q.Setsequencial(c.UltimoSequencial() + 1);
        q.SetEnum("retorno", RQ::drqExecutarServico);
        return c.ExecutarTransacao("Administracao Cancelar");
    });
}

// Confirms or undoes a transaction in one of two ways: as the reply to an answer still waiting for
// confirmation in the open dialogue, or afterwards, by looking up the stored answer with the same
// NSU.
void TKitTEFAPIClassDestaxa::FinalizarTransacao(const std::string&, const std::string& NSU, const std::string&,
                                                TKitTEFStatusTransacao AStatus)
{
    Protegido([&] {
        TKitTEFDestaxaClient& c = DestaxaClient();
        // The request object is shared, so fields left from the sale are removed before the
        // confirmation is filled in.
        c.Requisicao().Clear();
        const RQ codigo = StatusDeSucesso(AStatus) ? RQ::drqConfirmarTransacao : RQ::drqCancelarTransacao;
        if (c.Resposta().retorno() == R::drsSucessoComConfirmacao && c.Socket().EmTransacao()) {
            // The confirmation answers the last answer, inside the dialogue.
            const std::string transacao = c.Resposta().transacao();
            c.Requisicao().SetEnum("retorno", codigo);
            // The reply keeps the number of the last exchange, without the usual + 1, because it
            // belongs to that same step.
            c.Requisicao().Setsequencial(c.UltimoSequencial());
            c.ExecutarTransacao(transacao);
            return;
        }
        // With automatic confirmation there is nothing to send later, so stored answers are not
        // searched.
        if (KitTEFAPI().ConfirmarTransacaoAutomaticamente) return;
        bool abriu = false;
        AbrirSeFechado(abriu);
        TKitTEFAPIRespostas& store = KitTEFAPI().RespostasTEF();
        for (int i = 0; i < store.Count(); ++i) {
            auto* r = dynamic_cast<TKitTEFRespDestaxa*>(&store.Items(i));
            // Answers of another class or with another NSU are skipped. The search goes on after a
            // match, so each stored answer with this NSU is sent.
            if (!r || r->NSU != NSU) continue;
            c.Requisicao().SetEnum("retorno", codigo);
            // The stored answer's own sequence number tells which earlier transaction is meant;
            // the client's current number belongs to a later exchange.
            c.Requisicao().Setsequencial(r->DestaxaResposta().sequencial());
            c.ExecutarTransacaoAnterior(r->DestaxaResposta().transacao() == "Digital Pagar" ? "Digital Pagar"
                                                                                           : "Cartao Vender");
        }
        // A dialogue opened here is closed here.
        if (abriu || KitTEFAPI().UltimaRespostaTEF().NSU == NSU) c.FinalizarRequisicao();
    });
}

// Walks the service's list of pending transactions until it shows the NSU of the component's last
// answer, then confirms or undoes that one. The list is a series of collection steps, each
// answered with a command text.
void TKitTEFAPIClassDestaxa::ResolverTransacaoPendente(TKitTEFStatusTransacao AStatus)
{
    Protegido([&] {
        TKitTEFDestaxaClient& c = DestaxaClient();
        const std::string acao = StatusDeSucesso(AStatus) ? "Confirmar" : "Desfazer";
        c.IniciarRequisicao();
        // Turned off so that the steps are answered by the loop below instead of by the client. It
        // is switched off only after the dialogue has opened, so a failure to open leaves the
        // setting alone.
        c.Socket().ColetaAutomatica = false;
        // Runs on success and on failure. The setting is restored before the request is finished,
        // so an error in finishing cannot leave automatic collection off for later operations.
        auto fim = [&] {
            c.Socket().ColetaAutomatica = true;
            c.FinalizarRequisicao();
        };
        try {
            c.Requisicao().Setsequencial(c.UltimoSequencial() + 1);
            c.Requisicao().SetEnum("retorno", RQ::drqExecutarServico);
            c.ExecutarTransacaoSilenciosa("Administracao Pendente");
            TKitTEFDestaxaAutomacaoColeta& passo = c.ColetaResposta();
            TKitTEFDestaxaAutomacaoColeta& envio = c.ColetaRequisicao();
            const std::string alvo = KitTEFAPI().UltimaRespostaTEF().NSU;
            // Answers the current step with the given command, under that step's own sequence
            // number. The loop relies on passo, a reference to the client's collection answer, to
            // show the next step afterwards.
            auto responder = [&](const std::string& info) {
                envio.Clear();
                envio.SetTexto("automacao_coleta_informacao", info);
                envio.SetEnum("automacao_coleta_retorno", TKitTEFDestaxaColetaRetorno::dcrExecutarProcedimento);
                envio.automacao_coleta_sequencial = passo.automacao_coleta_sequencial;
                envio.SetInteiro("automacao_coleta_sequencial", passo.automacao_coleta_sequencial);
                c.Socket().ExecutarColeta(true);
            };
            // Without a collection step and an NSU in the answer, there is no pending transaction
            // to walk through.
            if (c.Resposta().automacao_coleta_sequencial != 0 && !c.Resposta().Texto("transacao_nsu").empty()) {
                bool achou = false;
                std::string anterior;
                // Each step presents one pending transaction; a repeated NSU
                // means the list went round.
                while (!achou &&
                       passo.Enum<TKitTEFDestaxaColetaRetorno>("automacao_coleta_retorno") ==
                           TKitTEFDestaxaColetaRetorno::dcrExecutarProcedimento &&
                       passo.Texto("transacao_nsu") != anterior) {
                    // With target 20 and steps showing 30 and then 20, the first gets "Anterior"
                    // and the second "Confirmar" or "Desfazer", which ends the loop.
                    anterior = passo.Texto("transacao_nsu");
                    achou = anterior == alvo;
                    responder(achou ? acao : "Anterior");
                }
                // The target was not in the list, so the list is closed with no transaction
                // confirmed or undone.
                if (!achou) responder("Fechar");
            }
        } catch (...) {
            try {
                fim();
            } catch (...) {
            }
            throw;
        }
        fim();
    });
}

// Sends a cancel return under the name of the transaction in the last answer, with the next
// sequence number. It opens no dialogue, so it is meant for one already running.
void TKitTEFAPIClassDestaxa::AbortarTransacaoEmAndamento()
{
    Protegido([&] {
        TKitTEFDestaxaClient& c = DestaxaClient();
        const std::string transacao = c.Resposta().transacao();
        c.Requisicao().Setsequencial(c.UltimoSequencial() + 1);
        c.Requisicao().SetEnum("retorno", RQ::drqCancelarTransacao);
        c.Socket().Executar(transacao);
    });
}

void TKitTEFAPIClassDestaxa::ExibirMensagemPinPad(const std::string& MsgPinPad)
{
    Protegido([&] {
        TKitTEFDestaxaClient& c = DestaxaClient();
        bool abriu = false;
        AbrirSeFechado(abriu);
        try {
            c.Requisicao().Setsequencial(c.UltimoSequencial() + 1);
            c.Requisicao().SetEnum("retorno", RQ::drqExecutarServico);
            c.Socket().Mostrar(MensagemDoCodigo(pdv::Trim(MsgPinPad)));
        } catch (...) {
            // After a failure, a dialogue opened here is cut off instead of being finished with
            // another exchange. One opened by the caller stays for the caller to close.
            if (abriu) c.Socket().Desconectar();
            throw;
        }
        if (abriu) c.FinalizarRequisicao();
    });
}

// Asks for one item on the pin pad and returns what was typed. The dialogue is handled as in
// ExibirMensagemPinPad.
std::string TKitTEFAPIClassDestaxa::ObterDadoPinPad(TKitTEFAPIDadoPinPad TipoDado, int32_t TimeOut, int16_t MinLen,
                                                    int16_t MaxLen)
{
    return Protegido([&] {
        TKitTEFDestaxaClient& c = DestaxaClient();
        bool abriu = false;
        AbrirSeFechado(abriu);
        std::string r;
        try {
            c.Requisicao().Setsequencial(c.UltimoSequencial() + 1);
            c.Requisicao().SetEnum("retorno", RQ::drqExecutarServico);
            // The enumerator's number goes to the client as it stands, so renumbering
            // TKitTEFAPIDadoPinPad would change which item is asked for.
            r = c.Socket().Coletar(int(TipoDado), MinLen, MaxLen, TimeOut);
        } catch (...) {
            if (abriu) c.Socket().Desconectar();
            throw;
        }
        if (abriu) c.FinalizarRequisicao();
        return r;
    });
}

uint8_t TKitTEFAPIClassDestaxa::VerificarPresencaPinPad()
{
    return Protegido([&] {
        bool abriu = false;
        AbrirSeFechado(abriu);
        // The answer's state decides: 99 when it reports a configured pin pad, otherwise 0. The
        // pin pad itself is not addressed here.
        const uint8_t r = DestaxaClient().Resposta().estado.ConfiguradoComPinpad() ? 99 : 0;
        if (abriu) DestaxaClient().FinalizarRequisicao();
        return r;
    });
}

// Rebuilds the component's last answer from the client's. Clear comes first because it would wipe
// what is filled in afterwards, and ConteudoToProperty comes last so that the properties are read
// from the finished content.
void TKitTEFAPIClassDestaxa::InterpretarDadosDaTransacao()
{
    TKitTEFAPI& k = KitTEFAPI();
    TKitTEFResp& r = k.UltimaRespostaTEF();
    r.Clear();
    if (fClient) {
        // One line; the card number as first six and last four digits.
        TKitInformacao linha;
        linha.SetAsBinary(MensagemDestaxaSemDadosCartao(fClient->Resposta().AsString()));
        // The service's answer is kept whole, apart from the card data, in field 899-200. Without
        // a client this field is left out and the rest is still filled in.
        r.Conteudo().GravaInformacao(899, 200, linha.AsString());
    }
    r.DocumentoVinculado = k.RespostasTEF().IdentificadorTransacao();
    r.ViaClienteReduzida = k.DadosAutomacao.ImprimeViaClienteReduzida;
    AtualizarHeaderResposta();
    r.ConteudoToProperty();
}

}  // namespace pdv::tef
