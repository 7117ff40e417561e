/*
 * Carries out TEF operations through the PayGo Web wrapper held in fTEFPayGoAPI. A payment,
 * administrative operation or cancellation becomes a list of "code=value" lines, which goes to
 * IniciarTransacao and is then run by ExecutarTransacao; InterpretarDadosDaTransacao later copies
 * the wrapper's data into the shared last response. The constructor ties the wrapper's callbacks
 * to the application's events, and Inicializar passes the settings on before it starts the
 * wrapper. A pending transaction reported by the wrapper leaves its five keys in the fpsz fields,
 * from which ResolverTransacaoPendente settles it; they are cleared at initialization, at the
 * start of an operation and after settling.
 */
#include "tef/adapters/paygoweb/KitTEFAPIPayGoWeb.h"

#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <charconv>

#include "platform/host/PrivateFiles.h"
#include "platform/kit/KitDateTime.h"
#include "platform/kit/KitInteiro.h"
#include "platform/kit/KitStr.h"

namespace pdv::tef {

using namespace pgw;

namespace {

// Gives the amount as whole cents with no separator, cutting any fraction of a cent instead of
// rounding: 12.349 becomes "1234".
std::string Centavos(Currency v) { return std::to_string(v.toCents(pdv::Rounding::Truncate)); }

// The parameter lines with one code set (a fixed parameter replaces a line
// of the same code that the caller passed).
void Definir(std::vector<std::string>& l, uint16_t info, const std::string& valor)
{
    // The "=" belongs to the prefix that is compared, so setting code 25 removes "25=..." but
    // leaves "250=..." alone.
    const std::string nome = std::to_string(info) + "=";
    std::erase_if(l, [&](const std::string& x) { return x.compare(0, nome.size(), nome) == 0; });
    l.push_back(nome + valor);
}

}  // namespace

// The callbacks set here capture this, so the object must stay alive and at the same address for
// as long as the wrapper can call them. Each one looks up the application's event when it fires,
// not now, so events may be assigned after construction.
TKitTEFAPIClassPayGoWeb::TKitTEFAPIClassPayGoWeb(TKitTEFAPI* AKitTEFAPI)
    : TKitTEFAPIClass(AKitTEFAPI), fTEFPayGoAPI(std::make_unique<TKitTEFPGWebAPI>())
{
    // This factory fixes the concrete response type; QuandoAvaliarTransacaoPendenteAPI also uses
    // it to make a copy of the same kind as the last response.
    fpTEFRespClass = &CriarRespostaTEF<TKitTEFRespPayGoWeb>;
    TKitTEFPGWebAPI& b = *fTEFPayGoAPI;
    b.OnGravarLog = [this](const std::string& linha, bool& tratado) {
        KitTEFAPI().GravarLog(linha);
        tratado = true;
    };
    b.OnExibeMensagem = [this](const std::string& m, TKitTEFPGWebAPITerminalMensagem t, int32_t ms) {
        // With no event assigned the message is dropped and the operation goes on, unlike the QR
        // code callback below, which raises an error.
        if (!KitTEFAPI().QuandoExibirMensagem) return;
        // A destination other than operator or customer is shown on all screens.
        const TKitTEFAPITela tela = t == TKitTEFPGWebAPITerminalMensagem::tmOperador  ? TKitTEFAPITela::telaOperador
                                    : t == TKitTEFPGWebAPITerminalMensagem::tmCliente ? TKitTEFAPITela::telaCliente
                                                                                      : TKitTEFAPITela::telaTodas;
        KitTEFAPI().QuandoExibirMensagem(m, tela, ms);
    };
    b.OnExibeMenu = [this](const std::string& titulo, const std::vector<std::string>& opcoes, int32_t& item, bool& cancelado) {
        if (KitTEFAPI().QuandoPerguntarMenu) KitTEFAPI().QuandoPerguntarMenu(titulo, opcoes, item);
        else item = -1;
        // A negative index means that nothing was chosen. It covers both a user who gives up and
        // an application with no menu event, for which item was set to -1 above.
        cancelado = item < 0;
    };
    b.OnObtemCampo = [this](const TKitTEFPGWebAPIDefinicaoCampo& d, std::string& resposta, bool& validado, bool& cancelado) {
        // Nobody can answer the question without the event, so the field is cancelled rather than
        // answered with an empty text.
        if (!KitTEFAPI().QuandoPerguntarCampo) {
            cancelado = true;
            return;
        }
        KitTEFAPI().QuandoPerguntarCampo(DefinicaoCampoAPI(d), resposta, validado, cancelado);
        // The event may give an amount with a decimal point; it is turned into plain digits here,
        // before the wrapper sees the answer.
        resposta = AjustarRespostaValor(resposta);
    };
    b.OnAguardaPinPad = [this](TKitTEFPGWebAPIOperacaoPinPad op, bool& cancelar) {
        if (!KitTEFAPI().QuandoEsperarOperacao) return;
        using O = TKitTEFPGWebAPIOperacaoPinPad;
        // Operations not listed in the switch are reported with this general PIN-pad value.
        TKitTEFAPIOperacaoAPI a = TKitTEFAPIOperacaoAPI::opapiPinPad;
        switch (op) {
        case O::ppGetCard:
        case O::ppGetPIN:
        case O::ppGoOnChip:
        case O::ppFinishChip: a = TKitTEFAPIOperacaoAPI::opapiPinPadLerCartao; break;
        case O::ppGetData:
        case O::ppConfirmData:
        case O::ppGenericCMD:
        case O::ppDataConfirmation:
        case O::ppGetUserData: a = TKitTEFAPIOperacaoAPI::opapiPinPadDigitacao; break;
        case O::ppRemoveCard: a = TKitTEFAPIOperacaoAPI::opapiRemoveCartao; break;
        case O::ppLerQRCode: a = TKitTEFAPIOperacaoAPI::opapiLeituraQRCode; break;
        default: break;
        }
        // Reset before the event runs, so an event that leaves the flag untouched lets the wait
        // continue.
        cancelar = false;
        KitTEFAPI().QuandoEsperarOperacao(a, cancelar);
    };
    b.OnExibeQRCode = [this](const std::string& dados) {
        if (!KitTEFAPI().QuandoExibirQRCode) {
            KitTEFAPI().DoException("Evento QuandoExibirQRCode não foi implementado na sua aplicação");
            // Leaves before the unassigned event could be called, should DoException return.
            return;
        }
        KitTEFAPI().QuandoExibirQRCode(dados);
    };
}

// Translates the wrapper's field definition into the one the application's event receives. Texts,
// sizes and limits are copied as they are; the two numeric codes are mapped to enums, each with a
// fallback for values it does not know.
TKitTEFAPIDefinicaoCampo TKitTEFAPIClassPayGoWeb::DefinicaoCampoAPI(const TKitTEFPGWebAPIDefinicaoCampo& d)
{
    TKitTEFAPIDefinicaoCampo c;
    c.TituloPergunta = d.Titulo;
    c.MascaraDeCaptura = d.MascaraDeCaptura;
    c.TamanhoMinimo = d.TamanhoMinimo;
    c.TamanhoMaximo = d.TamanhoMaximo;
    c.ValorMinimo = d.ValorMinimo;
    c.ValorMaximo = d.ValorMaximo;
    c.OcultarDadosDigitados = d.OcultarDadosDigitados;
    using T = TKitTEFAPITiposEntrada;
    switch (d.TiposEntradaPermitidos) {
    case 0: c.TipoDeEntrada = T::tedApenasLeitura; break;
    case 1: c.TipoDeEntrada = T::tedNumerico; break;
    case 2: c.TipoDeEntrada = T::tedAlfabetico; break;
    case 3: c.TipoDeEntrada = T::tedAlfaNum; break;
    // An unknown entry code allows all kinds of input, so the user is not kept from typing an
    // answer.
    default: c.TipoDeEntrada = T::tedTodos; break;
    }
    using V = TKitTEFAPIValidacaoDado;
    switch (d.ValidacaoDado) {
    case 1: c.ValidacaoDado = V::valdNaoVazio; break;
    case 2: c.ValidacaoDado = V::valdDigMod10; break;
    case 3: c.ValidacaoDado = V::valdCPFouCNPJ; break;
    case 4: c.ValidacaoDado = V::valdMesAno; break;
    case 5: c.ValidacaoDado = V::valdDiaMesAno; break;
    case 6: c.ValidacaoDado = V::valdDuplaDigitacao; break;
    case 100: c.ValidacaoDado = V::valdSenhaLojista; break;
    case 101: c.ValidacaoDado = V::valdSenhaTecnica; break;
    case 102: c.ValidacaoDado = V::valdQuantidadeParcelas; break;
    // An unknown validation code asks for no validation, instead of refusing the field.
    default: c.ValidacaoDado = V::valdNenhuma; break;
    }
    return c;
}

std::string TKitTEFAPIClassPayGoWeb::AjustarRespostaValor(std::string r)
{
    // Only the first point counts, and it is removed only when exactly two characters follow it:
    // "12.34" becomes "1234", while "12.5", "1234" and "1.234.56" stay as they are.
    const size_t p = r.find('.');
    if (p != std::string::npos && r.size() - p - 1 == 2) r.erase(p, 1);
    return r;
}

void TKitTEFAPIClassPayGoWeb::SetDiretorioTrabalho(const std::string& v)
{
    // The comparison comes before the initialized check, so setting the same folder again is
    // accepted at any time and only a real change is refused.
    if (v == fDiretorioTrabalho) return;
    if (fpInicializado)
        KitTEFAPI().DoException("TKitTEFAPIClassPayGoWeb.DiretorioTrabalho não pode ser modificado após TEF Inicializado");
    fDiretorioTrabalho = v;
}

// The five keys describe one transaction and must be cleared together. An empty fpszReqNum is what
// tells ResolverTransacaoPendente that no keys were kept.
void TKitTEFAPIClassPayGoWeb::LimparDadosTransacaoPendente()
{
    fpszReqNum.clear();
    fpszLocRef.clear();
    fpszExtRef.clear();
    fpszVirtMerch.clear();
    fpszAuthSyst.clear();
}

void TKitTEFAPIClassPayGoWeb::Inicializar()
{
    // A repeated call does nothing, so settings changed while the adapter is initialized do not
    // reach the wrapper through this method.
    if (fpInicializado) return;
    TKitTEFAPI& api = KitTEFAPI();
    TKitTEFPGWebAPI& b = *fTEFPayGoAPI;
    // The wrapper gets the path with a closing slash; with an empty path its own setting is left
    // untouched.
    if (!fpPathDll.empty()) b.SetPathLib(fpPathDll.back() == '/' ? fpPathDll : fpPathDll + "/");
    // Without a folder of its own, the adapter works in "PGWeb" below the API's working folder.
    b.SetDiretorioTrabalho(!fDiretorioTrabalho.empty() ? fDiretorioTrabalho : ComSeparador(api.DiretorioTrabalho()) + "PGWeb");
    b.SetCNPJEstabelecimento(api.DadosEstabelecimento.CNPJ);
    b.SetNomeEstabelecimento(api.DadosEstabelecimento.RazaoSocial());
    switch (api.DadosTerminal.Ambiente) {
    case TKitTEFAPIAmbiente::ambHomologacao: b.Ambiente = 1; break;
    case TKitTEFAPIAmbiente::ambProducao: b.Ambiente = 0; break;
    case TKitTEFAPIAmbiente::ambNaoDefinido: b.Ambiente = -1; break;
    }
    const std::string& servidor = api.DadosTerminal.EnderecoServidor;
    // The server setting may be "host" or "host:port", cut at the first colon: "servidor:1234"
    // gives "servidor" and "1234". Without a colon the port is passed as an empty text.
    const size_t p = servidor.find(':');
    b.SetEnderecoIP(p == std::string::npos ? servidor : servidor.substr(0, p));
    b.SetPortaTCP(p == std::string::npos ? std::string() : servidor.substr(p + 1));
    b.SetPontoCaptura(api.DadosTerminal.CodTerminal);
    const std::string porta = pdv::OnlyNumber(api.DadosTerminal.PortaPinPad);
    // Only the digits of the port name count, so "COM3" gives 3 and a name without digits gives 0.
    // Taking at most nine digits keeps the number within 32 bits.
    b.PortaPinPad = porta.empty() ? 0 : int32_t(std::min<int64_t>(pdv::StrToIntDef(porta.substr(0, 9), -1), INT32_MAX));
    b.SetNomeAplicacao(api.DadosAutomacao.NomeAplicacao());
    b.SetVersaoAplicacao(api.DadosAutomacao.VersaoAplicacao());
    b.SetSoftwareHouse(api.DadosAutomacao.NomeSoftwareHouse());
    b.SuportaSaque = api.DadosAutomacao.SuportaSaque;
    b.SuportaDesconto = api.DadosAutomacao.SuportaDesconto;
    b.SuportaViasDiferenciadas = api.DadosAutomacao.SuportaViasDiferenciadas;
    b.ImprimeViaClienteReduzida = api.DadosAutomacao.ImprimeViaClienteReduzida;
    b.UtilizaSaldoTotalVoucher = api.DadosAutomacao.UtilizaSaldoTotalVoucher;
    b.MensagemPinPad = api.DadosAutomacao.MensagemPinPad;
    switch (api.ExibicaoQRCode) {
    case TKitTEFAPIExibicaoQRCode::qrapiNaoSuportado: b.ExibicaoQRCode = TKitTEFPGWebAPIExibicaoQRCode::qreNaoSuportado; break;
    case TKitTEFAPIExibicaoQRCode::qrapiAuto: b.ExibicaoQRCode = TKitTEFPGWebAPIExibicaoQRCode::qreAuto; break;
    case TKitTEFAPIExibicaoQRCode::qrapiExibirPinPad: b.ExibicaoQRCode = TKitTEFPGWebAPIExibicaoQRCode::qreExibirNoPinPad; break;
    case TKitTEFAPIExibicaoQRCode::qrapiExibirAplicacao:
        b.ExibicaoQRCode = TKitTEFPGWebAPIExibicaoQRCode::qreExibirNoCheckOut;
        break;
    }
    // Only the confirm policy sets this flag; the ask policy is served by the callback below, and
    // with other policies the flag is false and no callback is set.
    b.ConfirmarTransacoesPendentesNoHost =
        api.TratamentoTransacaoPendente() == TKitTEFTratamentoTransacaoPendente::tefpenConfirmar;
    if (api.TratamentoTransacaoPendente() == TKitTEFTratamentoTransacaoPendente::tefpenPerguntar)
        b.OnAvaliarTransacaoPendente = [this](uint32_t& s, const std::string& a, const std::string& l, const std::string& e,
                                              const std::string& v, const std::string& au) {
            QuandoAvaliarTransacaoPendenteAPI(s, a, l, e, v, au);
        };
    else
        b.OnAvaliarTransacaoPendente = nullptr;
    // Must follow all the settings above. If it throws, the base Inicializar is not reached, so
    // the adapter does not go through the rest of its initialization over a wrapper that failed to
    // start.
    b.Inicializar();
    LimparDadosTransacaoPendente();
    TKitTEFAPIClass::Inicializar();
}

void TKitTEFAPIClassPayGoWeb::DesInicializar()
{
    // The wrapper is shut down before the base class, the reverse of the order in Inicializar.
    fTEFPayGoAPI->DesInicializar();
    TKitTEFAPIClass::DesInicializar();
}

void TKitTEFAPIClassPayGoWeb::IniciarOperacao(TKitTEFAPIMetodo Metodo)
{
    TKitTEFAPIClass::IniciarOperacao(Metodo);
    // Keys kept from an earlier operation are dropped before pending transactions are confirmed
    // below, so they cannot be taken for those of a transaction handled from here on.
    LimparDadosTransacaoPendente();
    // An operation that fails before the library starts its transaction must
    // not be read as the previous one.
    fTEFPayGoAPI->LimparDadosDaTransacao();
    KitTEFAPI().ConfirmarTransacoesPendentes();
}

void TKitTEFAPIClassPayGoWeb::InterpretarDadosDaTransacao()
{
    TKitTEFAPIClass::InterpretarDadosDaTransacao();
    TKitTEFResp& r = KitTEFAPI().UltimaRespostaTEF();
    // Set before the data is filled in, so the response already carries the receipt choice while
    // PreencherRespostaPayGoWeb works on it.
    r.ViaClienteReduzida = KitTEFAPI().DadosAutomacao.ImprimeViaClienteReduzida;
    PreencherRespostaPayGoWeb(fTEFPayGoAPI->DadosDaTransacao(), r);
}

// Builds the parameter list in two layers: first the caller's lines from DadosAdicionais, then the
// values from the arguments and settings, which replace lines of the same code. An argument left
// undefined sets nothing, so a caller's line for that code survives.
bool TKitTEFAPIClassPayGoWeb::EfetuarPagamento(Currency ValorPagto, TKitTEFModalidadePagamento Modalidade,
                                               const TKitTEFTiposCartao& CartoesAceitos,
                                               TKitTEFModalidadeFinanciamento Financiamento, uint8_t Parcelas,
                                               TDateTime DataPreDatado, const std::string& DadosAdicionais)
{
    VerificarIdentificadorVendaInformado();
    // Zero is refused as well as negative amounts.
    if (ValorPagto <= Currency()) KitTEFAPI().DoException("Valor do Pagamento inválido");
    std::vector<std::string> p;
    // Cuts the text into lines, dropping a closing carriage return and skipping empty lines:
    // "a\r\n\nb" gives "a" and "b". After the last line b is the size of the text, so a passes it
    // and the loop ends.
    for (size_t a = 0; a < DadosAdicionais.size();) {
        size_t b = DadosAdicionais.find('\n', a);
        if (b == std::string::npos) b = DadosAdicionais.size();
        std::string l = DadosAdicionais.substr(a, b - a);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (!l.empty()) p.push_back(l);
        a = b + 1;
    }
    TKitTEFAPI& api = KitTEFAPI();
    Definir(p, PWINFO_FISCALREF, api.RespostasTEF().IdentificadorTransacao());
    Definir(p, PWINFO_CURREXP, "2");
    // Comes after the caller's lines, so a different amount in DadosAdicionais cannot override
    // ValorPagto.
    Definir(p, PWINFO_TOTAMNT, Centavos(ValorPagto));
    Definir(p, PWINFO_CURRENCY, std::to_string(api.DadosAutomacao.MoedaISO4217));
    using M = TKitTEFModalidadePagamento;
    switch (Modalidade) {
    case M::tefmpCartao: Definir(p, PWINFO_PAYMNTTYPE, "1"); break;
    case M::tefmpDinheiro: Definir(p, PWINFO_PAYMNTTYPE, "2"); break;
    case M::tefmpCheque: Definir(p, PWINFO_PAYMNTTYPE, "4"); break;
    case M::tefmpCarteiraVirtual: Definir(p, PWINFO_PAYMNTTYPE, "8"); break;
    case M::tefmpNaoDefinido: break;
    }
    // The accepted card types are added up as separate bits: credit, debit and voucher give 1 + 2
    // + 4 = 7. A sum of zero, from an empty or undefined choice, sends no restriction.
    int tipos = 0;
    for (TKitTEFTipoCartao t : CartoesAceitos) {
        switch (t) {
        case TKitTEFTipoCartao::teftcCredito: tipos += 1; break;
        case TKitTEFTipoCartao::teftcDebito: tipos += 2; break;
        case TKitTEFTipoCartao::teftcVoucher: tipos += 4; break;
        case TKitTEFTipoCartao::teftcPrivateLabel: tipos += 8; break;
        case TKitTEFTipoCartao::teftcFrota: tipos += 16; break;
        case TKitTEFTipoCartao::teftcOutros: tipos += 128; break;
        case TKitTEFTipoCartao::teftcNaoDefinido: break;
        }
    }
    if (tipos > 0) Definir(p, PWINFO_CARDTYPE, std::to_string(tipos));
    using F = TKitTEFModalidadeFinanciamento;
    // Unlike the card types, the financing is a single choice, so one value is sent and nothing is
    // added up.
    switch (Financiamento) {
    case F::tefmfAVista: Definir(p, PWINFO_FINTYPE, "1"); break;
    case F::tefmfParceladoEmissor: Definir(p, PWINFO_FINTYPE, "2"); break;
    case F::tefmfParceladoEstabelecimento: Definir(p, PWINFO_FINTYPE, "4"); break;
    case F::tefmfPredatado: Definir(p, PWINFO_FINTYPE, "8"); break;
    case F::tefmfCreditoEmissor: Definir(p, PWINFO_FINTYPE, "16"); break;
    case F::tefmfNaoDefinido: break;
    }
    // Zero stands for "not given" and sends no line, rather than a request for zero instalments.
    if (Parcelas != 0) Definir(p, PWINFO_INSTALLMENTS, std::to_string(Parcelas));
    // The date goes as six digits: day, month and two-digit year. A zero date means that none was
    // given.
    if (!pdv::IsZeroDate(DataPreDatado)) Definir(p, PWINFO_INSTALLMDATE, pdv::FormatDateTimeStrftime(DataPreDatado, "%d%m%y"));
    if (!Autorizador.empty()) Definir(p, PWINFO_AUTHSYST, Autorizador);
    // The list is passed by pointer; it is local to this method and stays alive through both
    // calls.
    fTEFPayGoAPI->IniciarTransacao(OperacaoVenda, &p);
    return fTEFPayGoAPI->ExecutarTransacao();
}

bool TKitTEFAPIClassPayGoWeb::EfetuarAdministrativa(TKitTEFOperacao OperacaoAdm)
{
    // Goes through the text overload so that both forms build the same parameters; the numeric
    // code is written as text and parsed back there.
    return EfetuarAdministrativa(std::to_string(CodigoOperacaoPWOPER(OperacaoAdm)));
}

bool TKitTEFAPIClassPayGoWeb::EfetuarAdministrativa(const std::string& CodOperacaoAdm)
{
    uint8_t op = OperacaoAdministrativa;
    // The operation code must fit in one byte. A text that is not a number, or one outside 0 to
    // 255 such as "300", falls back to the general administrative operation.
    const int64_t n = pdv::StrToIntDef(CodOperacaoAdm, -1);
    if (n >= 0 && n <= 255) op = uint8_t(n);
    std::vector<std::string> p;
    if (!Autorizador.empty()) Definir(p, PWINFO_AUTHSYST, Autorizador);
    const std::string& id = KitTEFAPI().RespostasTEF().IdentificadorTransacao();
    // The sale identifier is optional here, while EfetuarPagamento checks for it first; it is sent
    // only when there is one.
    if (!id.empty()) Definir(p, PWINFO_FISCALREF, id);
    fTEFPayGoAPI->IniciarTransacao(op, &p);
    return fTEFPayGoAPI->ExecutarTransacao();
}

// Describes the original transaction by the caller's data, and adds the details of its stored
// response when one is found. A missing response does not stop the cancellation, which then goes
// out with the caller's data alone.
bool TKitTEFAPIClassPayGoWeb::CancelarTransacao(const std::string& NSU, const std::string& CodigoAutorizacaoTransacao,
                                                TDateTime DataHoraTransacao, Currency Valor,
                                                const std::string& CodigoFinalizacao, const std::string& Rede)
{
    std::vector<std::string> p;
    Definir(p, PWINFO_TRNORIGNSU, NSU);
    Definir(p, PWINFO_TRNORIGDATE, pdv::FormatDateTimeStrftime(DataHoraTransacao, "%d%m%y"));
    Definir(p, PWINFO_TRNORIGTIME, pdv::FormatDateTimeStrftime(DataHoraTransacao, "%H%M%S"));
    Definir(p, PWINFO_TRNORIGAMNT, Centavos(Valor));
    // The same authorization code is sent under two parameter codes.
    Definir(p, PWINFO_TRNORIGAUTH, CodigoAutorizacaoTransacao);
    Definir(p, PWINFO_TRNORIGAUTHCODE, CodigoAutorizacaoTransacao);
    TKitTEFAPIRespostas& store = KitTEFAPI().RespostasTEF();
    // The search needs the network and the finalization code besides the NSU, so it is skipped
    // when either is empty.
    if (!Rede.empty() && !CodigoFinalizacao.empty()) {
        const int i = store.AcharTransacao(Rede, NSU, CodigoFinalizacao);
        if (i >= 0) {
            TKitTEFResp& r = store.Items(i);
            // Finalizacao and NumeroLoteTransacao hold the local reference and the request number
            // of the original, the same pairing that FinalizarTransacao uses.
            Definir(p, PWINFO_TRNORIGLOCREF, r.Finalizacao);
            Definir(p, PWINFO_TRNORIGREQNUM, std::to_string(r.NumeroLoteTransacao));
            // These values are repeated from the original so that the cancellation matches it;
            // blank ones are left out instead of being sent empty.
            for (uint16_t info : {PWINFO_CARDTYPE, PWINFO_VIRTMERCH, PWINFO_AUTMERCHID, PWINFO_FINTYPE}) {
                const std::string v = r.Conteudo().LeInformacao(info, 0).AsString();
                if (!pdv::Trim(v).empty()) Definir(p, info, v);
            }
        }
    }
    // The network of the original transaction wins over the configured Autorizador; with neither,
    // no line is sent.
    if (!Rede.empty()) Definir(p, PWINFO_AUTHSYST, Rede);
    else if (!Autorizador.empty()) Definir(p, PWINFO_AUTHSYST, Autorizador);
    fTEFPayGoAPI->IniciarTransacao(OperacaoCancelamento, &p);
    return fTEFPayGoAPI->ExecutarTransacao();
}

void TKitTEFAPIClassPayGoWeb::FinalizarTransacao(const std::string& Rede, const std::string& NSU,
                                                 const std::string& CodigoFinalizacao, TKitTEFStatusTransacao AStatus)
{
    TKitTEFAPIRespostas& store = KitTEFAPI().RespostasTEF();
    const int i = store.AcharTransacao(Rede, NSU, CodigoFinalizacao);
    // An unknown transaction is an error, not something to ignore: nothing is sent to the wrapper.
    // The return keeps the negative index from reaching Items.
    if (i < 0) {
        KitTEFAPI().DoException("Transação não encontrada [" + Rede + " " + NSU + " " + CodigoFinalizacao + "]");
        return;
    }
    const TKitTEFResp& r = store.Items(i);
    // The wrapper expects the keys in the order request number, local reference, external
    // reference, virtual merchant and authorizer. The stored response holds them as
    // NumeroLoteTransacao, Finalizacao, NSU, Estabelecimento and Rede.
    fTEFPayGoAPI->FinalizarTransacao(CodigoConfirmacaoPWCNF(AStatus), std::to_string(r.NumeroLoteTransacao),
                                     r.Finalizacao, r.NSU, r.Estabelecimento, r.Rede);
}

void TKitTEFAPIClassPayGoWeb::QuandoAvaliarTransacaoPendenteAPI(uint32_t& Status, const std::string& pszReqNum,
                                                                const std::string& pszLocRef, const std::string& pszExtRef,
                                                                const std::string& pszVirtMerch,
                                                                const std::string& pszAuthSyst)
{
    // Kept before the owner is asked, so that a ResolverTransacaoPendente called during
    // ProcessarTransacaoPendente already finds the keys of this transaction.
    fpszReqNum = pszReqNum;
    fpszLocRef = pszLocRef;
    fpszExtRef = pszExtRef;
    fpszVirtMerch = pszVirtMerch;
    fpszAuthSyst = pszAuthSyst;
    // The library names an earlier transaction, often in the middle of a new
    // one (the provider refuses the new payment until it is settled): the
    // owner judges that transaction by its own response, not by the one of
    // the operation under way, which is put back as it was afterwards.
    TKitTEFAPI& api = KitTEFAPI();
    TKitTEFResp& u = api.UltimaRespostaTEF();
    // u refers to the shared last response, which is about to be overwritten, so its content is
    // copied to a separate object of the same type.
    const std::unique_ptr<TKitTEFResp> emCurso = fpTEFRespClass();
    emCurso->Assign(u);
    // The destructor puts the response back on every way out, exceptions from the owner's code
    // included. It is declared after emCurso and so is destroyed first, while the copy it reads
    // still exists.
    struct Devolver {
        TKitTEFResp& u;
        const TKitTEFResp& r;
        ~Devolver() { u.Assign(r); }
    } devolver{u, *emCurso};
    const int i = AcharRespostaDaPendente(api.RespostasTEF(), pszReqNum, pszExtRef, pszAuthSyst);
    if (i >= 0) {
        // A stored response is copied over u, so the stored item itself is not changed by what is
        // done to u.
        u.Assign(api.RespostasTEF().Items(i));
    } else {
        // Not kept here (another sale's, whose responses are gone): only its
        // keys, so that it is known by its NSU and network.
        u.Clear();
        const std::pair<uint16_t, const std::string*> chaves[] = {{PWINFO_REQNUM, &pszReqNum},
                                                                  {PWINFO_AUTLOCREF, &pszLocRef},
                                                                  {PWINFO_AUTEXTREF, &pszExtRef},
                                                                  {PWINFO_VIRTMERCH, &pszVirtMerch},
                                                                  {PWINFO_AUTHSYST, &pszAuthSyst}};
        // Empty keys are not written. ConteudoToProperty must follow, because it derives the
        // response's properties from the content written here.
        for (const auto& [info, v] : chaves)
            if (!v->empty()) u.Conteudo().GravaInformacao(info, 0, *v);
        u.ConteudoToProperty();
    }
    // Runs while u still holds the pending transaction; the response of the operation under way
    // comes back only when this method ends.
    api.ProcessarTransacaoPendente("Transação Pendente.\r\nRede: " + pszAuthSyst + "\r\nNSU: " + pszExtRef);
    // Status goes back as 0 whatever was decided above; the confirmation code for the decision is
    // sent by ResolverTransacaoPendente.
    Status = 0;
}

// Returns the index of the first stored response whose request number and external reference both
// match, or -1. The texts are compared without surrounding blanks, and the authorizer is compared
// only when one was given, ignoring case.
int AcharRespostaDaPendente(TKitTEFAPIRespostas& Respostas, const std::string& ReqNum, const std::string& ExtRef,
                            const std::string& AuthSyst)
{
    // Without this check, two blank keys would match a stored response that lacks both fields.
    if (pdv::Trim(ReqNum).empty() && pdv::Trim(ExtRef).empty()) return -1;
    for (int i = 0; i < Respostas.Count(); ++i) {
        TKitTEFResp& r = Respostas.Items(i);
        const auto campo = [&](uint16_t info) { return pdv::Trim(r.Conteudo().LeInformacao(info, 0).AsString()); };
        // Both keys must agree even when one is blank: an empty external reference matches only a
        // response that has none either.
        if (campo(PWINFO_REQNUM) != pdv::Trim(ReqNum) || campo(PWINFO_AUTEXTREF) != pdv::Trim(ExtRef)) continue;
        if (!pdv::Trim(AuthSyst).empty() && pdv::LowerCase(campo(PWINFO_AUTHSYST)) != pdv::LowerCase(pdv::Trim(AuthSyst)))
            continue;
        return i;
    }
    return -1;
}

// Settles the transaction whose keys the pending callback kept or, if none were kept, the one in
// the last response. The keys are taken as a set from one source, so those of two transactions are
// not mixed.
void TKitTEFAPIClassPayGoWeb::ResolverTransacaoPendente(TKitTEFStatusTransacao AStatus)
{
    if (fpszReqNum.empty()) {
        TKitTEFResp& u = KitTEFAPI().UltimaRespostaTEF();
        fpszReqNum = pdv::Trim(u.Conteudo().LeInformacao(PWINFO_REQNUM, 0).AsString());
        fpszLocRef = pdv::Trim(u.Conteudo().LeInformacao(PWINFO_AUTLOCREF, 0).AsString());
        fpszExtRef = pdv::Trim(u.Conteudo().LeInformacao(PWINFO_AUTEXTREF, 0).AsString());
        fpszVirtMerch = pdv::Trim(u.Conteudo().LeInformacao(PWINFO_VIRTMERCH, 0).AsString());
        fpszAuthSyst = pdv::Trim(u.Conteudo().LeInformacao(PWINFO_AUTHSYST, 0).AsString());
    }
    // The request number is the one key that must be there; the others may go to the wrapper
    // empty.
    if (fpszReqNum.empty()) {
        KitTEFAPI().DoException("Não há transação Pendente");
        return;
    }
    fTEFPayGoAPI->FinalizarTransacao(CodigoConfirmacaoPWCNF(AStatus), fpszReqNum, fpszLocRef, fpszExtRef, fpszVirtMerch,
                                     fpszAuthSyst);
    // Cleared only after the wrapper returns: if FinalizarTransacao throws, the keys remain for
    // another try.
    LimparDadosTransacaoPendente();
}

void TKitTEFAPIClassPayGoWeb::AbortarTransacaoEmAndamento() { fTEFPayGoAPI->AbortarTransacao(); }

// ---- PIN-pad ------------------------------------------------------------------------

void TKitTEFAPIClassPayGoWeb::ExibirMensagemPinPad(const std::string& MsgPinPad) { fTEFPayGoAPI->ExibirMensagemPinPad(MsgPinPad); }

std::string TKitTEFAPIClassPayGoWeb::ObterDadoPinPad(TKitTEFAPIDadoPinPad TipoDado, int32_t TimeOut, int16_t MinLen,
                                                     int16_t MaxLen)
{
    const int ordinal = int(TipoDado);
    // The wrapper's codes follow the order of the enum, starting at 1, up to dpRedCNPJ; later
    // types are refused. Reordering the enum or inserting a value would change the code that is
    // sent.
    if (ordinal > int(TKitTEFAPIDadoPinPad::dpRedCNPJ)) {
        KitTEFAPI().DoException(std::string("Captura Tipo: ") + NomeEnum(TipoDado) + " não suportada por: " + NomeClasse());
        return {};
    }
    // Both limits at zero ask for the default lengths of this data type; if only one is zero, both
    // are used as given.
    if (MinLen == 0 && MaxLen == 0) ObterMinMaxDadoPinPad(TipoDado, MinLen, MaxLen);
    // The lengths are held within 0 to 255 before they become single bytes, so 300 gives 255
    // instead of wrapping to 44. TimeOut is divided by 1000 as a whole number: 30000 gives 30, and
    // 999 gives 0.
    return fTEFPayGoAPI->ObterDadoPinPad(uint16_t(ordinal + 1), uint8_t(std::clamp<int16_t>(MinLen, 0, 255)),
                                         uint8_t(std::clamp<int16_t>(MaxLen, 0, 255)),
                                         int16_t(std::clamp<int32_t>(TimeOut / 1000, INT16_MIN, INT16_MAX)));
}

int32_t TKitTEFAPIClassPayGoWeb::MenuPinPad(const std::string& Titulo, const std::vector<std::string>& Opcoes, int32_t TimeOut)
{
    return fTEFPayGoAPI->MenuPinPad(Titulo, Opcoes, TimeOut);
}

uint8_t TKitTEFAPIClassPayGoWeb::VerificarPresencaPinPad() { return fTEFPayGoAPI->VerificarPresencaPinPad(); }

void TKitTEFAPIClassPayGoWeb::ObterListaImagensPinPad(std::vector<std::string>& ALista)
{
    fTEFPayGoAPI->ObterListaImagensPinPad(ALista);
}

void TKitTEFAPIClassPayGoWeb::ExibirImagemPinPad(const std::string& NomeImagem)
{
    fTEFPayGoAPI->ExibirImagemPinPad(NomeImagem, 0, false);
}

void TKitTEFAPIClassPayGoWeb::ApagarImagemPinPad(const std::string& NomeImagem) { fTEFPayGoAPI->ApagarImagemPinPad(NomeImagem); }

// The wrapper loads an image from a file, so the bytes are first written to a temporary one in its
// working folder, which is removed again when this method ends.
void TKitTEFAPIClassPayGoWeb::CarregarImagemPinPad(const std::string& NomeImagem, const std::string& AStream,
                                                   TKitTEFAPIImagemPinPad TipoImagem)
{
    // The name becomes part of a file path: a bare name only.
    if (NomeImagem.empty() || NomeImagem.find('/') != std::string::npos || NomeImagem.find('\\') != std::string::npos ||
        NomeImagem.find("..") != std::string::npos) {
        KitTEFAPI().DoException("Nome de imagem inválido: " + NomeImagem);
        return;
    }
    const std::string arq = ComSeparador(fTEFPayGoAPI->DiretorioTrabalho()) + NomeImagem +
                            (TipoImagem == TKitTEFAPIImagemPinPad::imgPNG ? ".png" : ".jpg");
    // Declared before the write, so the file is also removed when the write or the load throws.
    // The wrapper must therefore be done with the file when CarregarImagemPinPad returns.
    struct Apagar {
        std::string a;
        ~Apagar() { ::unlink(a.c_str()); }
    } apagar{arq};
    // The array is built from pointer and length because image data may contain zero bytes, at
    // which a plain C string would end.
    pdv::host::writePrivateFileDurable(QString::fromStdString(arq), QByteArray(AStream.data(), qsizetype(AStream.size())));
    // The load is tried only if the file is really there; otherwise the method ends without
    // loading.
    if (::access(arq.c_str(), F_OK) == 0) fTEFPayGoAPI->CarregarImagemPinPad(arq, NomeImagem);
}

std::string TKitTEFAPIClassPayGoWeb::VersaoAPI() { return fTEFPayGoAPI->VersaoLib(); }

}  // namespace pdv::tef
