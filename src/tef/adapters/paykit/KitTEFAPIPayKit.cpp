/*
 * Connects the generic TEF interface to the PayKit driver object returned by TEFPayKitAPI(). A
 * payment runs one driver transaction; InterpretarDadosDaTransacao then fetches the driver's log
 * and receipt by control number, masks card data and stores both in content fields 899-200 and
 * 899-300, from which ConteudoToProperty fills the response. The control number, kept as
 * Finalizacao, is the key later used to confirm, undo or query the transaction. Driver callbacks
 * point back into the adapter: they are installed by the constructor and again by Inicializar, and
 * the destructor clears them.
 */
#include "tef/adapters/paykit/KitTEFAPIPayKit.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>


#include "platform/host/Host.h"
#include "platform/host/PdvIni.h"
#include "platform/kit/KitDateTime.h"
#include "platform/kit/KitInteiro.h"
#include "platform/kit/KitJson.h"
#include "platform/kit/KitStr.h"

namespace pdv::tef {

namespace {

using json = nlohmann::json;
using TE = TKitTEFPayKitTiposEntrada;


// Text that cannot be parsed gives a null value and not an error, so callers test is_object()
// before they read a field.
json Ler(const std::string& t) { return pdv::LerJson(pdv::Trim(t)).value_or(json()); }

// The inverse of Desescapar. The two must stay a pair: InterpretarDadosDaTransacao escapes the log
// and the receipt on writing, and ConteudoToProperty reverses it on reading.
std::string Escapar(const std::string& s)
{
    TKitInformacao i;
    i.SetAsBinary(s);
    return i.AsString();
}

std::string Desescapar(const std::string& s)
{
    TKitInformacao i;
    i.SetAsString(s);
    return i.AsBinary();
}

}  // namespace

// ---- masking of card data --------------------------------------------------------

std::string MascararLogPayKit(const std::string& texto)
{
    // An empty or unreadable log takes the fallback below; for empty text that simply returns
    // empty text.
    json j = Ler(texto);
    // A log that cannot be read as one is kept with its card-sized digit
    // runs masked: nothing a reader skipped reaches the file in clear.
    if (!j.is_object() || !j.contains("LogTransacao") || !j["LogTransacao"].is_object())
        return MascararComprovantePayKit(texto);
    json& l = j["LogTransacao"];
    if (l.contains("NumeroCartao")) l["NumeroCartao"] = MascararNumeroCartao(pdv::TextoJson(l, "NumeroCartao"));
    // The mask keeps the length: "1227" becomes "****". DataExpiracao is later filled from this
    // masked value.
    if (l.contains("VencimentoCartao")) l["VencimentoCartao"] = std::string(pdv::TextoJson(l, "VencimentoCartao").size(), '*');
    // The object is serialised again, so spacing and key order may differ from the driver's text;
    // readers must go by key, not by position.
    return j.dump();
}

// Copies the text and passes whole digit runs to the length test. A run of 12 or of 20 digits is
// copied unchanged, not masked in part.
std::string MascararComprovantePayKit(const std::string& texto)
{
    // A run of 13 to 19 digits on a receipt is a card number.
    std::string r;
    size_t i = 0;
    while (i < texto.size()) {
        if (texto[i] >= '0' && texto[i] <= '9') {
            // j stops one past the run, and i jumps there afterwards, so a run is measured once at
            // its full length.
            size_t j = i;
            while (j < texto.size() && texto[j] >= '0' && texto[j] <= '9') ++j;
            const std::string d = texto.substr(i, j - i);
            r += d.size() >= 13 && d.size() <= 19 ? MascararNumeroCartao(d) : d;
            i = j;
        } else {
            r += texto[i++];
        }
    }
    return r;
}

// Each "@" takes the next character of the answer and other mask characters are copied as they
// stand. "1227" under "@@/@@" gives "12/27"; "12" gives "12", since the loop ends before the slash
// once the answer is used up. Characters beyond the mask are dropped. The answer must come without
// separators, because they would fill "@" places.
std::string AplicarMascaraPayKit(const std::string& mascara, const std::string& resposta)
{
    const std::string r = pdv::Trim(resposta);
    std::string o;
    size_t k = 0;
    for (char m : mascara) {
        if (k >= r.size()) break;
        o += m == '@' ? r[k++] : m;
    }
    return o;
}

// ---- response --------------------------------------------------------------------

void TKitTEFRespPayKit::ConteudoToProperty()
{
    // Works from the stored content alone, so the fields can be rebuilt from a saved response as
    // well as after a live transaction.
    SetCNFEnviado(pdv::UpperCase(LeInformacao(899, 1).AsString()) == "S");
    SetHeader(LeInformacao(899, 100).AsString());
    // The receipt is stored escaped and in Windows-1252, so the escape is undone first and the
    // character set converted second, the reverse of the order used on writing.
    const std::string recibo = pdv::Windows1252ToUtf8(Desescapar(LeInformacao(899, 300).AsString()));
    // The one receipt text serves both copies. It is set before the log is examined, so a response
    // without a usable log still has its receipt.
    ImagemComprovante1aVia = ImagemComprovante2aVia = pdv::LinhasDoTexto(recibo);
    QtdLinhasComprovante = int32_t(ImagemComprovante1aVia.size());
    // A receipt marks the transaction as needing confirmation; the test for 999999 at the end can
    // withdraw this.
    Confirmar = !recibo.empty();
    const json j = Ler(Desescapar(LeInformacao(899, 200).AsString()));
    // Without a readable log the fields below keep the values they had before the call.
    if (!j.is_object() || !j.contains("LogTransacao") || !j["LogTransacao"].is_object()) return;
    const json& l = j["LogTransacao"];
    NFCeSAT.CNPJCredenciadora = pdv::TextoJson(l, "CNPJRedeAdquirente");
    NFCeSAT.DataExpiracao = pdv::TextoJson(l, "VencimentoCartao");
    NFCeSAT.DonoCartao = pdv::TextoJson(l, "NomePortador");
    SetPAN(pdv::TextoJson(l, "NumeroCartao"));
    const std::string tipo = pdv::UpperCase(pdv::TextoJson(l, "TipoRegistro"));
    Debito = tipo == "CDB";
    Credito = tipo == "CCR";
    Voucher = tipo == "CCV";
    // Time comes first: "143005" and "25122024" join to "14300525122024", where the slices give
    // 14, 30, 05, day 25 (at 6), month 12 (at 8) and year 2024 (at 10). A slice beyond the end, or
    // one that is not a number, gives -1.
    const std::string dh = pdv::TextoJson(l, "Hora") + pdv::TextoJson(l, "Data");
    auto n = [&](size_t p, size_t c) { return int(pdv::StrToIntDef(dh.size() >= p + c ? dh.substr(p, c) : "", -1)); };
    int ano = n(10, 4);
    // A date that came without its year, such as "2512", is taken to be in the current year.
    if (ano < 0) ano = pdv::DecodeDateTime(pdv::Today()).year;
    const int h = n(0, 2), mi = n(2, 2), s = n(4, 2), d = n(6, 2), me = n(8, 2);
    static const int dias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool bis = (ano % 4 == 0 && ano % 100 != 0) || ano % 400 == 0;
    // The month is checked before it indexes the table of days. An impossible date, such as 29
    // February 2023, or a missing part leaves both date fields untouched.
    if (h >= 0 && h < 24 && mi >= 0 && mi < 60 && s >= 0 && s < 60 && me >= 1 && me <= 12 && d >= 1 &&
        d <= dias[me - 1] + (me == 2 && bis ? 1 : 0))
        DataHoraTransacaoHost = DataHoraTransacaoLocal = pdv::EncodeDateTime(ano, me, d, h, mi, s);
    const std::string op = pdv::TextoJson(l, "TipoOperacao");
    // PD is pre-dated, the listed codes are instalments and the rest count as a single payment.
    // The empty test is needed because find with an empty string succeeds at position 0 and would
    // report instalments.
    if (op == "PD") TipoOperacao = TKitTEFRespTipoOperacao::opPreDatado;
    else if (!op.empty() && std::string("FL,FA,PC,PS").find(op) != std::string::npos) TipoOperacao = TKitTEFRespTipoOperacao::opParcelado;
    else TipoOperacao = TKitTEFRespTipoOperacao::opAvista;
    // FA alone means instalments carried by the card administrator; other codes, single payments
    // included, get parcLoja.
    ParceladoPor = op == "FA" ? TKitTEFRespParceladoPor::parcADM : TKitTEFRespParceladoPor::parcLoja;
    QtdParcelas = int32_t(pdv::StrToIntDef(pdv::TextoJson(l, "NumeroParcelas"), 0));
    Digitado = pdv::TextoJson(l, "TipoColetaCartao") == "1";
    // Amounts arrive as whole cents: "1050" is 10.50. A missing or non-numeric field counts as
    // zero.
    auto centavos = [&](const char* k) { return Currency::cents(pdv::StrToIntDef(pdv::TextoJson(l, k), 0)); };
    Desconto = centavos("ValorDesconto");
    ValorTotal = centavos("ValorFinal");
    TaxaServico = centavos("ValorTaxaServico");
    CodigoBandeiraPadrao = pdv::TextoJson(l, "CodigoBandeira");
    CodigoRedeAutorizada = pdv::TextoJson(l, "CodigoOperadora");
    NomeAdministradora = pdv::TextoJson(l, "NomeOperadora");
    CodigoPSP = pdv::TextoJson(l, "CodigoPSP");
    EndToEndID = pdv::TextoJson(l, "IdEndToEnd");
    DocumentoVinculado = pdv::TextoJson(l, "NumeroCupom");
    NSU = pdv::TextoJson(l, "NumeroAutorizacaoRede");
    // The control number fills both fields. Finalizacao is what ResolverTransacaoPendente hands to
    // FinalizarTransacao.
    Finalizacao = NSU_TEF = pdv::TextoJson(l, "NumeroControle");
    // "00" converts to 0 and means approved. A missing or non-numeric code becomes -1, so it
    // cannot pass for approval.
    Sucesso = pdv::StrToIntDef(pdv::TextoJson(l, "CodigoResposta"), -1) == 0;
    // Under control number 999999 there is nothing to confirm, even though a receipt exists.
    if (pdv::StrToIntDef(Finalizacao, 0) == 999999) Confirmar = false;
}

// ---- adapter ---------------------------------------------------------------------

TKitTEFAPIClassPayKit::TKitTEFAPIClassPayKit(TKitTEFAPI* AKitTEFAPI) : TKitTEFAPIClass(AKitTEFAPI)
{
    // The response must be of this class, because its ConteudoToProperty knows the 899 fields that
    // InterpretarDadosDaTransacao writes.
    fpTEFRespClass = &CriarRespostaTEF<TKitTEFRespPayKit>;
    Ligar();
}

TKitTEFAPIClassPayKit::~TKitTEFAPIClassPayKit()
{
    // The callbacks capture this adapter, while the driver object is shared and reached from
    // outside it. Left in place, they would call into a destroyed object. A callback added in
    // Ligar must be cleared here too.
    TKitTEFPayKitAPI& p = TEFPayKitAPI();
    p.OnGravarLog = nullptr;
    p.OnExibeMensagem = nullptr;
    p.OnTransacaoEmAndamento = nullptr;
    p.QuandoPerguntarMenu = nullptr;
    p.QuandoPerguntarCampo = nullptr;
    p.QuandoExibirQRCode = nullptr;
    p.QuandoAvaliarTransacaoPendente = nullptr;
}

void TKitTEFAPIClassPayKit::Ligar()
{
    // Assignment replaces the earlier callback, so calling this twice does not make a handler run
    // twice.
    TKitTEFPayKitAPI& p = TEFPayKitAPI();
    p.OnGravarLog = [this](const std::string& l, bool& t) {
        KitTEFAPI().GravarLog(l);
        t = true;
    };
    p.OnExibeMensagem = [this](const std::string& m, TKitTEFPayKitTipoMensagem tipo, int32_t ms) {
        using M = TKitTEFPayKitTipoMensagem;
        // Information goes to the customer's screen, alerts and errors to the operator's, and the
        // remaining kinds to both.
        const TKitTEFAPITela tela = (tipo == M::msgInfo || tipo == M::msgAdicional) ? TKitTEFAPITela::telaCliente
                                  : (tipo == M::msgAlerta || tipo == M::msgErro)    ? TKitTEFAPITela::telaOperador
                                                                                    : TKitTEFAPITela::telaTodas;
        if (KitTEFAPI().QuandoExibirMensagem) KitTEFAPI().QuandoExibirMensagem(m, tela, ms);
    };
    p.OnTransacaoEmAndamento = [this](TKitTEFPayKitEstadoOperacao, bool& c) {
        // Reset first, so the driver gets a definite false when no handler is set or the handler
        // leaves the flag alone.
        c = false;
        if (KitTEFAPI().QuandoEsperarOperacao) KitTEFAPI().QuandoEsperarOperacao(TKitTEFAPIOperacaoAPI::opapiPinPad, c);
    };
    p.QuandoPerguntarMenu = [this](const std::string& t, const std::vector<std::string>& o, int32_t& i) {
        if (KitTEFAPI().QuandoPerguntarMenu) KitTEFAPI().QuandoPerguntarMenu(t, o, i);
    };
    p.QuandoPerguntarCampo = [this](const TKitTEFPayKitDefinicaoCampo& d, std::string& resposta, int32_t& acao) {
        // Translates the driver's field definition into the generic one, asks the application,
        // then turns the outcome into the driver's terms: the masked text and an action code.
        TKitTEFAPIDefinicaoCampo c;
        c.TituloPergunta = d.TituloPergunta;
        c.ValorInicial = d.ValorInicial;
        c.MascaraDeCaptura = d.MascaraDeCaptura;
        c.TamanhoMinimo = d.TamanhoMinimo;
        c.TamanhoMaximo = d.TamanhoMaximo;
        // Negative limits are raised to zero before the cast, since converting a negative double
        // to an unsigned integer is undefined. Fractions are cut: 10.75 becomes 10.
        c.ValorMinimo = uint32_t(std::max(0.0, d.ValorMinimo));
        c.ValorMaximo = uint32_t(std::max(0.0, d.ValorMaximo));
        // The starting value for kinds that set no input type below, such as teString and
        // teBarrasLido.
        c.TipoDeEntrada = TKitTEFAPITiposEntrada::tedTodos;
        switch (d.TipoDeEntrada) {
        case TE::teNumero: case TE::teValor: case TE::teCartao: case TE::teValorEspecial:
            c.TipoDeEntrada = TKitTEFAPITiposEntrada::tedNumerico;
            break;
        case TE::teBarrasDigitado:
            c.TipoDeEntrada = TKitTEFAPITiposEntrada::tedNumerico;
            c.TipoEntradaCodigoBarras = TKitTEFAPITipoBarras::tbDigitado;
            break;
        case TE::teBarrasLido: c.TipoEntradaCodigoBarras = TKitTEFAPITipoBarras::tbLeitor; break;
        case TE::teValidade:
            c.TipoDeEntrada = TKitTEFAPITiposEntrada::tedNumerico;
            // Replaces whatever mask the driver sent. A typed "1227" goes back as "12/27" when the
            // mask is applied after the question.
            c.MascaraDeCaptura = "@@/@@";
            c.ValidacaoDado = TKitTEFAPIValidacaoDado::valdMesAno;
            break;
        case TE::teData:
            c.TipoDeEntrada = TKitTEFAPITiposEntrada::tedNumerico;
            c.MascaraDeCaptura = "@@/@@/@@";
            c.ValidacaoDado = TKitTEFAPIValidacaoDado::valdDiaMesAno;
            break;
        case TE::teCodSeguranca:
            c.TipoDeEntrada = TKitTEFAPITiposEntrada::tedNumerico;
            // The driver's minimum is overridden, and the typed digits are hidden from the screen.
            c.TamanhoMinimo = 3;
            c.OcultarDadosDigitados = true;
            break;
        case TE::teString: break;
        }
        bool validado = true, cancelado = false;
        // With no handler nobody can answer, so the question counts as cancelled and the driver
        // receives -1.
        if (KitTEFAPI().QuandoPerguntarCampo) KitTEFAPI().QuandoPerguntarCampo(c, resposta, validado, cancelado);
        else cancelado = true;
        if (!c.MascaraDeCaptura.empty()) resposta = AplicarMascaraPayKit(c.MascaraDeCaptura, resposta);
        acao = cancelado ? -1 : 0;
    };
    p.QuandoExibirQRCode = [this](const std::string& d) {
        // The application draws the code only in the automatic mode or when asked to display it
        // itself; in other modes the request is dropped here.
        const auto e = KitTEFAPI().ExibicaoQRCode;
        if ((e == TKitTEFAPIExibicaoQRCode::qrapiAuto || e == TKitTEFAPIExibicaoQRCode::qrapiExibirAplicacao) &&
            KitTEFAPI().QuandoExibirQRCode)
            KitTEFAPI().QuandoExibirQRCode(d);
    };
    p.QuandoAvaliarTransacaoPendente = [this](const std::string& nc, const std::string& msg) {
        // The control number must be stored before the pending transaction is processed, because
        // ResolverTransacaoPendente takes it from the last response.
        KitTEFAPI().UltimaRespostaTEF().Finalizacao = nc;
        KitTEFAPI().ProcessarTransacaoPendente(msg);
    };
}

void TKitTEFAPIClassPayKit::Inicializar()
{
    if (Inicializado()) return;
    // Installed again because the destructor of another adapter instance would have cleared the
    // callbacks on the shared driver object.
    Ligar();
    TKitTEFAPI& api = KitTEFAPI();
    TKitTEFPayKitAPI& p = TEFPayKitAPI();
    p.SetPathPayKit(PathDLL());
    p.SetNomeAutomacao(api.DadosAutomacao.NomeAplicacao());
    p.VersaoAutomacao = api.DadosAutomacao.VersaoAplicacao().substr(0, 20);
    p.SetCNPJEstabelecimento(api.DadosEstabelecimento.CNPJ);
    // Codes that are empty, non-numeric or negative become 0.
    auto num = [](const std::string& v) { return int32_t(std::max<int64_t>(0, pdv::StrToIntDef(v, 0))); };
    p.SetNumeroEmpresa(num(api.DadosTerminal.CodEmpresa));
    p.SetNumeroLoja(num(api.DadosTerminal.CodFilial));
    p.SetNumeroPDV(num(api.DadosTerminal.CodTerminal));
    p.PortaPinPad = api.DadosTerminal.PortaPinPad;
    std::string com = api.DadosTerminal.EnderecoServidor;
    // Adds a final ":1" when the address does not already end in a colon and one character:
    // "host:3000" becomes "host:3000:1", while "host:3000:0" stays. An empty address stays empty.
    if (!com.empty() && (com.size() < 2 || com[com.size() - 2] != ':')) com += ":1";
    p.SetConfiguracaoIpPortaSsl(com);
    const std::string url =
        pdv::host::PdvIni(QString::fromStdString(ArquivoIni)).valor("TEF", "URLCertificado").toStdString();
    // Set only when the ini file has a value, so a blank entry does not overwrite the driver's own
    // setting.
    if (!url.empty()) p.SetURLCertificado(url);
    // The settings above go in before the driver starts. The base class follows last, so an
    // exception from the driver leaves its step undone.
    p.Inicializar();
    TKitTEFAPIClass::Inicializar();
}

void TKitTEFAPIClassPayKit::DesInicializar()
{
    TEFPayKitAPI().DesInicializar();
    TKitTEFAPIClass::DesInicializar();
}

// Returns true when the driver gave a control number. That is not yet approval, which
// ConteudoToProperty decides from the log's CodigoResposta.
bool TKitTEFAPIClassPayKit::EfetuarPagamento(Currency ValorPagto, TKitTEFModalidadePagamento Modalidade,
                                             const TKitTEFTiposCartao& CartoesAceitos,
                                             TKitTEFModalidadeFinanciamento Financiamento, uint8_t Parcelas,
                                             TDateTime DataPreDatado, const std::string& DadosAdicionais)
{
    VerificarIdentificadorVendaInformado();
    if (ValorPagto <= Currency()) KitTEFAPI().DoException("Valor do Pagamento inválido");
    // An empty set of accepted cards is treated as credit.
    TKitTEFTiposCartao cartoes = CartoesAceitos.empty() ? TKitTEFTiposCartao{TKitTEFTipoCartao::teftcCredito} : CartoesAceitos;
    using M = TKitTEFModalidadePagamento;
    using F = TKitTEFModalidadeFinanciamento;
    using C = TKitTEFTipoCartao;
    if (Modalidade == M::tefmpNaoDefinido) Modalidade = M::tefmpCartao;
    // The sale identifier doubles as the coupon number; one that is not a number is sent as 0.
    const int32_t cupom = int32_t(pdv::StrToIntDef(KitTEFAPI().RespostasTEF().IdentificadorTransacao(), 0));
    TKitTEFPayKitAPI& p = TEFPayKitAPI();
    std::string nc;
    if (Modalidade == M::tefmpCartao) {
        // One driver call is made even when several types are accepted, in the order credit,
        // debit, voucher, fleet: a set with debit and credit goes out as credit.
        if (cartoes.count(C::teftcCredito)) {
            // Issuer financing is FA; shop instalments and pre-dated payments are both FL, as
            // credit has no separate pre-dated code here; the rest is AV.
            const char* op = (Financiamento == F::tefmfParceladoEmissor || Financiamento == F::tefmfCreditoEmissor) ? "FA"
                           : (Financiamento == F::tefmfParceladoEstabelecimento || Financiamento == F::tefmfPredatado) ? "FL"
                                                                                                                      : "AV";
            nc = p.TransacaoCartaoCreditoCompleta(ValorPagto, cupom, op, Parcelas, ValorParcela, ValorTaxaServico,
                                                  PermiteAlteracao, DadosAdicionais);
        } else if (cartoes.count(C::teftcDebito)) {
            // Debit uses its own codes: PS for the issuer, PC for the shop, and PD for pre-dated,
            // which is the case DataPreDatado serves.
            const char* op = (Financiamento == F::tefmfParceladoEmissor || Financiamento == F::tefmfCreditoEmissor) ? "PS"
                           : Financiamento == F::tefmfParceladoEstabelecimento                                       ? "PC"
                           : Financiamento == F::tefmfPredatado                                                      ? "PD"
                                                                                                                      : "AV";
            nc = p.TransacaoCartaoDebitoCompleta(ValorPagto, cupom, op, Parcelas, 1, DataPreDatado, ValorParcela,
                                                 ValorTaxaServico, PermiteAlteracao);
        } else if (cartoes.count(C::teftcVoucher)) {
            nc = p.TransacaoCartaoVoucher(ValorPagto, cupom);
        } else if (cartoes.count(C::teftcFrota)) {
            nc = p.TransacaoCartaoFrota(ValorPagto, cupom);
        } else {
            std::string s = "[ ";
            for (C c : cartoes) s += std::string(NomeEnum(c)) + ", ";
            KitTEFAPI().DoException("Captura Tipo: " + s + " ] não suportada por: TKitTEFPayKitAPI");
        }
    } else if (Modalidade == M::tefmpCarteiraVirtual) {
        nc = p.TransacaoQRCode(ValorPagto, cupom, {});
    } else {
        KitTEFAPI().DoException(std::string("Captura Tipo: ") + NomeEnum(Modalidade) + " não suportada por: TKitTEFPayKitAPI");
    }
    // These three apply to a single payment and are cleared so that the next one does not inherit
    // them.
    ValorParcela = {};
    ValorTaxaServico = {};
    PermiteAlteracao = false;
    return !nc.empty();
}

bool TKitTEFAPIClassPayKit::EfetuarAdministrativa(TKitTEFOperacao OperacaoAdm)
{
    using O = TKitTEFOperacao;
    TKitTEFPayKitAPI& p = TEFPayKitAPI();
    if (OperacaoAdm == O::tefopAdministrativo) {
        // Positions must match the menu labels below: item 3, "4-Finalizar Dia", gives
        // tefopFechamento. Item 1 gives tefopAdministrativo again, which now falls to the default
        // case and does not reopen the menu.
        static const O opcoes[] = {O::tefopReimpressao, O::tefopAdministrativo, O::tefopRelatResumido, O::tefopFechamento,
                                   O::tefopVersao, O::tefopTesteComunicacao, O::tefopPagamento};
        int32_t item = -1;
        if (KitTEFAPI().QuandoPerguntarMenu)
            KitTEFAPI().QuandoPerguntarMenu("Menu Administrativo",
                                            {"1-Reimpressão", "2-Administrativo", "3-Resumo de Vendas", "4-Finalizar Dia",
                                             "5-Versão", "6-Teste Comunicação", "7-Atualiza Tabelas Pinpad"},
                                            item);
        // A dismissed menu, or no menu handler, leaves item at -1 and the method returns false.
        OperacaoAdm = item >= 0 && item < 7 ? opcoes[item] : O::tefopNenhuma;
    }
    switch (OperacaoAdm) {
    case O::tefopNenhuma: return false;
    // tefopPagamento is borrowed here to carry the menu's pinpad table update; no payment is made.
    case O::tefopPagamento: p.ForcaAtualizacaoTabelasPinpad(); return true;
    case O::tefopTesteComunicacao:
        p.InicializaDPOS(false);
        if (KitTEFAPI().QuandoExibirMensagem)
            KitTEFAPI().QuandoExibirMensagem("InicializaDPOS executado com sucesso", TKitTEFAPITela::telaOperador, 0);
        return true;
    case O::tefopVersao: {
        const std::string v = pdv::Trim(p.VersaoDPOS());
        if (!v.empty() && KitTEFAPI().QuandoExibirMensagem) KitTEFAPI().QuandoExibirMensagem(v, TKitTEFAPITela::telaOperador, 0);
        return !v.empty();
    }
    case O::tefopFechamento: p.FinalizaDPOS(true); return true;
    case O::tefopReimpressao: p.TransacaoReimpressaoCupom(); return true;
    case O::tefopRelatResumido: p.TransacaoResumoVendas(); return true;
    // Operations without a case of their own also end in the driver's administrative functions.
    default: p.TransacaoFuncoesAdministrativas({}, 0, {}); return true;
    }
}

bool TKitTEFAPIClassPayKit::EfetuarAdministrativa(const std::string& CodOperacaoAdm)
{
    const int64_t n = pdv::StrToIntDef(CodOperacaoAdm, 0);
    // Text that is not a number, or is out of range, becomes 0 before the cast. An operation added
    // after tefopRelatDetalhado would also become 0 until this bound is moved.
    return EfetuarAdministrativa(TKitTEFOperacao(n < 0 || n > int(TKitTEFOperacao::tefopRelatDetalhado) ? 0 : int(n)));
}

bool TKitTEFAPIClassPayKit::CancelarTransacao(const std::string&, const std::string&, TDateTime, Currency,
                                              const std::string& CodigoFinalizacao, const std::string&)
{
    // The control number alone identifies the transaction; the other arguments are ignored. The
    // result is true whenever the driver call returns without an exception.
    TEFPayKitAPI().CancelarTransacao(CodigoFinalizacao);
    return true;
}

int TKitTEFAPIClassPayKit::EstadoTransacao(const std::string& CodigoFinalizacao)
{
    // Returns the transaction's response code, or -1 when it cannot be known: a bad control
    // number, a short reply or a failed query.
    const int64_t n = pdv::StrToIntDef(CodigoFinalizacao, 0);
    if (n <= 0 || n > INT32_MAX) return -1;
    try {
        std::string resp, msg;
        TEFPayKitAPI().ConsultaTransacao(pdv::Today(), int32_t(n), resp, msg);
        // The code is the two characters at offset 20, hence the minimum of 22: "00" gives 0 and
        // "86" gives 86, the values FinalizarTransacao compares.
        return resp.size() >= 22 ? int(pdv::StrToIntDef(resp.substr(20, 2), -1)) : -1;
    } catch (const std::exception&) {
        // The failure is turned into -1 so that FinalizarTransacao reports its own confirm or undo
        // error.
        return -1;
    }
}

void TKitTEFAPIClassPayKit::FinalizarTransacao(const std::string&, const std::string&, const std::string& CodigoFinalizacao,
                                               TKitTEFStatusTransacao AStatus)
{
    const bool confirmar = StatusDeSucesso(AStatus);
    TKitTEFPayKitAPI& p = TEFPayKitAPI();
    const int32_t code = confirmar ? p.ConfirmarTransacao(CodigoFinalizacao) : p.DesfazerTransacao(CodigoFinalizacao);
    // A non-zero return is not yet a failure, since the transaction may already be in the wanted
    // state. State 0 satisfies a confirmation and 86 an undo; an undo that returns an error but
    // finds 86 ends quietly. An unknown state, -1, raises the error either way.
    if (code == 0) return;
    const int estado = EstadoTransacao(CodigoFinalizacao);
    if (confirmar && estado != 0) KitTEFAPI().DoException("Erro ao confirmar a Transação");
    if (!confirmar && estado != 86) KitTEFAPI().DoException("Erro ao desfazer a Transação");
}

void TKitTEFAPIClassPayKit::ResolverTransacaoPendente(TKitTEFStatusTransacao AStatus)
{
    const TKitTEFResp& u = KitTEFAPI().UltimaRespostaTEF();
    FinalizarTransacao(u.Rede, u.NSU, u.Finalizacao, AStatus);
}

void TKitTEFAPIClassPayKit::InterpretarDadosDaTransacao()
{
    TKitTEFPayKitAPI& p = TEFPayKitAPI();
    const int32_t controle = p.UltimoNumeroControle();
    // Read before the calls below, which start their own driver calls.
    const std::string erroExibido = p.UltimoErroExibido();
    const int32_t retorno = p.UltimoRetornoPagamento();
    KitTEFAPI().GravarLog("TKitTEFAPIClassPayKit.InterpretarRespostaAPI - NumeroControle: " + std::to_string(controle));
    const bool reduzida = KitTEFAPI().DadosAutomacao.ImprimeViaClienteReduzida;
    std::string log, recibo;
    int64_t n = 0;
    // The control number selects the source: 999999 has a receipt but a log built here, 1 or more
    // has both fetched from the driver, and zero or less leaves both empty.
    if (controle == 999999) {
        recibo = p.ObtemComprovanteTransacao("999999", reduzida);
        const TDateTime agora = pdv::Now();
        json l = json::object();
        // The minimum that ConteudoToProperty needs to report success; date and time use the same
        // DDMMYYYY and HHMMSS layouts that it slices.
        l["CodigoResposta"] = "00";
        l["Data"] = pdv::FormatDateTimeStrftime(agora, "%d%m%Y");
        l["Hora"] = pdv::FormatDateTimeStrftime(agora, "%H%M%S");
        l["NumeroControle"] = std::to_string(controle);
        l["NumeroEmpresa"] = std::to_string(p.NumeroEmpresa());
        l["NumeroEquipamento"] = std::to_string(p.NumeroPDV());
        l["NumeroLoja"] = std::to_string(p.NumeroLoja());
        log = json{{"LogTransacao", l}}.dump();
    } else if (controle >= 1) {
        log = p.ObtemLogTransacaoJson(std::to_string(controle));
        const json j = Ler(log);
        // n is the number the log gives for itself, 0 when that field is absent and -1 when the
        // log is unreadable. Only a positive n leads to a receipt.
        n = j.is_object() && j.contains("LogTransacao") && j["LogTransacao"].is_object()
                ? pdv::StrToIntDef(pdv::TextoJson(j["LogTransacao"], "NumeroControle"), 0)
                : -1;
        KitTEFAPI().GravarLog("  JSon.NumeroControle: " + std::to_string(n));
        // A log for another control number describes another transaction. It is dropped, and n set
        // to 0 keeps its receipt from being fetched.
        if (n > 0 && n != controle) {
            KitTEFAPI().GravarLog("    Num.Controle diferente, JSon ignorado");
            log.clear();
            n = 0;
        }
        if (n > 0) recibo = p.ObtemComprovanteTransacao(std::to_string(n), reduzida);
    }
    TKitTEFResp& r = KitTEFAPI().UltimaRespostaTEF();
    // Clearing must come before the fields are written, or it would wipe them.
    r.Clear();
    // The kept response never holds the full card number or the expiry.
    r.Conteudo().GravaInformacao(899, 200, Escapar(pdv::Utf8ToWindows1252(MascararLogPayKit(log))));
    r.Conteudo().GravaInformacao(899, 300, Escapar(pdv::Utf8ToWindows1252(MascararComprovantePayKit(recibo))));
    // Stands when there is no readable log; otherwise ConteudoToProperty replaces it with the
    // log's NumeroCupom.
    r.DocumentoVinculado = KitTEFAPI().RespostasTEF().IdentificadorTransacao();
    AtualizarHeaderResposta();
    r.ConteudoToProperty();
    // A refused payment leaves the driver's log empty: the operator is still
    // told why, by the text the driver showed, else by its return code.
    if (!r.Sucesso && pdv::Trim(r.TextoEspecialOperador).empty()) {
        if (!erroExibido.empty()) r.TextoEspecialOperador = erroExibido;
        else if (retorno != 0) r.TextoEspecialOperador = "Erro retornado: " + std::to_string(retorno);
    }
}

void TKitTEFAPIClassPayKit::ExibirMensagemPinPad(const std::string& MsgPinPad)
{
    TEFPayKitAPI().ExibirMensagemPinPad(MsgPinPad, TempoMsgPinPad);
}

std::string TKitTEFAPIClassPayKit::ObterDadoPinPad(TKitTEFAPIDadoPinPad TipoDado, int32_t, int16_t MinLen, int16_t MaxLen)
{
    using D = TKitTEFAPIDadoPinPad;
    // Stays -1 for a type the driver has no code for, which raises the error below.
    int codigo = -1;
    switch (TipoDado) {
    case D::dpDDD: codigo = 91; break;
    case D::dpRedDDD: codigo = 92; break;
    case D::dpFone: codigo = 93; break;
    case D::dpRedFone: codigo = 94; break;
    case D::dpDDDeFone: codigo = 2; break;
    case D::dpRedDDDeFone: codigo = 6; break;
    case D::dpCPF: codigo = 1; break;
    case D::dpRedCPF: codigo = 8; break;
    case D::dpRG: codigo = 9; break;
    case D::dpRedRG: codigo = 10; break;
    case D::dp4UltDigitos: codigo = 11; break;
    case D::dpCodSeguranca: codigo = 12; break;
    case D::dpCNPJ: codigo = 13; break;
    case D::dpRedCNPJ: codigo = 14; break;
    case D::dpDataDDMMAAAA: codigo = 3; break;
    default:
        // These types take their code from their position in the enumeration plus one, so
        // reordering TKitTEFAPIDadoPinPad would change what is sent to the driver.
        if (int(TipoDado) >= int(D::dpDataDDMMAA) && int(TipoDado) <= int(D::dpCodigoProduto)) codigo = int(TipoDado) + 1;
    }
    if (codigo < 0)
        KitTEFAPI().DoException(std::string("Captura Tipo: ") + NomeEnum(TipoDado) + " não suportada por: " + NomeClasse());
    // Default lengths are used only when both limits are zero; a single zero is sent as given.
    if (MinLen == 0 && MaxLen == 0) ObterMinMaxDadoPinPad(TipoDado, MinLen, MaxLen);
    char b[16];
    // Three two-digit numbers form the request: a minimum of 3, a maximum of 11 and the CPF code 1
    // give "031101". The 32 blanks after it leave room for the answer.
    std::snprintf(b, sizeof b, "%.2d%.2d%.2d", int(MinLen), int(MaxLen), codigo);
    std::string dados = std::string(b) + std::string(32, ' ');
    TEFPayKitAPI().TransacaoEspecial(121, dados);
    // The same string carries the reply, so the six request characters are skipped. A reply with
    // nothing after them gives an empty string.
    return dados.size() > 6 ? pdv::Trim(dados.substr(6, 32)) : std::string();
}

uint8_t TKitTEFAPIClassPayKit::VerificarPresencaPinPad()
{
    // Zero means no pinpad answered or the configured port gives no number from 1 to 255. "COM5"
    // yields 5, and a port name without digits yields 0.
    if (TEFPayKitAPI().LeIdentificacaoPinPad().empty()) return 0;
    const int64_t p = pdv::StrToIntDef(pdv::OnlyNumber(TEFPayKitAPI().ObterPortaPinPadINI()), 0);
    return uint8_t(p < 0 || p > 255 ? 0 : p);
}

void TKitTEFAPIClassPayKit::ObterListaImagensPinPad(std::vector<std::string>& ALista)
{
    ALista.clear();
    // The blanks are the buffer in which the driver returns the list.
    std::string d(993, ' ');
    TEFPayKitAPI().TransacaoEspecial(126, d);
    d = pdv::Trim(d);
    // Names sit in fixed columns of eight characters, so a shorter name keeps its padding, except
    // the last, whose trailing blanks were trimmed.
    for (size_t i = 0; i < d.size(); i += 8) ALista.push_back(d.substr(i, 8));
}

void TKitTEFAPIClassPayKit::CarregarImagemPinPad(const std::string& NomeImagem, const std::string& AStream,
                                                 TKitTEFAPIImagemPinPad TipoImagem)
{
    // The driver shows an image from a path, so the bytes go into a file in its Bin folder that
    // exists only for the duration of the call.
    const std::string arq = TEFPayKitAPI().CalcPayKitPath("Bin", true) + NomeImagem +
                            (TipoImagem == TKitTEFAPIImagemPinPad::imgPNG ? ".png" : ".jpg");
    {
        // The inner block closes the stream, so the bytes are flushed before the driver opens the
        // file.
        std::ofstream f(arq, std::ios::binary | std::ios::trunc);
        f << AStream;
    }
    std::error_code ec;
    try {
        if (std::filesystem::exists(arq, ec)) TEFPayKitAPI().ExibeImagemPinPadPayKit(arq);
    } catch (...) {
        // The file is removed on failure too. The error_code form does not throw for file system
        // errors, so the driver's exception is the one that reaches the caller.
        std::filesystem::remove(arq, ec);
        throw;
    }
    std::filesystem::remove(arq, ec);
}

}  // namespace pdv::tef
