/*
 * Carries card payments, PIX charges, cancellations and PIN-pad requests to a local HTTP/JSON
 * service. Requests go out through TransmitirHttp, which leaves the status and body in two shared
 * fields that the next request overwrites, so callers read them straight after sending. Autenticar
 * has to come first: it settles the service address used for the URLs and learns whether PIX is
 * available. A payment or cancellation leaves its last answer in those fields, and
 * InterpretarDadosDaTransacao turns that answer into the stored response. Failures raised by the
 * adapter mostly go through Erro, which reports them to the owner and then throws.
 */
#include "tef/adapters/stone/KitTEFAPIStoneAutoTEF.h"

#include <QUrl>
#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/kit/KitStr.h"
#include "platform/net/HttpClient.h"

namespace pdv::tef {

using nlohmann::json;
using namespace stone;

namespace {

bool Loopback(const QString& host)
{
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1") ||
           host == QLatin1String("[::1]");
}

}  // namespace

// ---- the adapter -----------------------------------------------------------

TKitTEFAPIClassStoneAutoTEF::TKitTEFAPIClassStoneAutoTEF(TKitTEFAPI* AKitTEFAPI)
    : TKitTEFAPIClass(AKitTEFAPI), fHttp(std::make_unique<pdv::HttpClient>())
{
    fpTEFRespClass = &CriarRespostaTEF<TKitTEFRespStoneAutoTEF>;
    Dormir = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    // A steady clock keeps changes to the system time from shortening or stretching the PIX wait.
    // Only differences between two readings have meaning.
    RelogioMs = [] {
        return int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count());
    };
}

// Defined here, where HttpClient is a complete type. The header only forward-declares it, and the
// unique_ptr could not delete it from there.
TKitTEFAPIClassStoneAutoTEF::~TKitTEFAPIClassStoneAutoTEF() = default;

// Application "Caixa" with version "1.2" gives "Caixa*1.2". The same text identifies the partner
// at activation and is stored as SerialPOS in each response.
std::string TKitTEFAPIClassStoneAutoTEF::NomeParceiro() const
{
    const auto& a = KitTEFAPI().DadosAutomacao;
    return a.NomeAplicacao() + "*" + a.VersaoAplicacao();
}

// The throw follows DoException, so control does not come back to the caller even when DoException
// returns. The checks in this adapter rely on that and carry on without an else.
void TKitTEFAPIClassStoneAutoTEF::Erro(const std::string& msg)
{
    KitTEFAPI().DoException(msg);
    throw EKitTEFAPIErro(msg);
}

// A result code of 0 means that no answer has been received. Clearing both fields keeps an earlier
// operation's answer from being read as the current one.
void TKitTEFAPIClassStoneAutoTEF::LimparHttp()
{
    fHTTPResultCode = 0;
    fHTTPResponse.clear();
}

// HTTP failures do not leave this method as exceptions: they end up in fHTTPResultCode and
// fHTTPResponse, and each caller decides what a code other than 200 means. Caminho is appended
// directly to the server address, which therefore must already end in a slash, as Autenticar
// ensures.
void TKitTEFAPIClassStoneAutoTEF::TransmitirHttp(const std::string& Metodo, const std::string& Caminho,
                                                 const std::string& Corpo)
{
    LimparHttp();
    const std::string url = KitTEFAPI().DadosTerminal.EnderecoServidor + Caminho;
    KitTEFAPI().GravarLog("TransmitirHttp( " + Metodo + ", " + url + ", " + Corpo + " )");
    const QUrl u(QString::fromStdString(url));
    // The settings are filled in again for each request, so a change to TimeOut, ArquivoCA or the
    // address takes effect on the next call.
    pdv::HttpSettings& s = fHttp->settings();
    // The service runs on this machine; plain http never leaves it.
    s.allowPlainHttp = u.scheme() == QLatin1String("http") && Loopback(u.host());
    s.caFile = ArquivoCA;
    s.timeoutMs = TimeOut;
    s.connectTimeoutMs = TimeOut;
    pdv::HttpRequest req;
    req.method = Metodo;
    req.url = url;
    if (!Corpo.empty()) {
        req.headers.push_back({"Content-Type", "application/json"});
        req.body = Corpo;
    }
    try {
        const pdv::HttpResponse resp = fHttp->perform(req);
        fHTTPResultCode = int32_t(resp.status);
        fHTTPResponse = resp.body;
    } catch (const pdv::HttpError& e) {
        // The status and body of the failed exchange are kept, so that TratarErroHttp can still
        // build its message from an error answer in JSON.
        fHTTPResultCode = int32_t(e.status());
        fHTTPResponse = e.body();
        KitTEFAPI().GravarLog(std::string("  ") + e.what());
    }
    KitTEFAPI().GravarLog("  ResultCode: " + std::to_string(fHTTPResultCode) +
                          ", Response: " + JsonSemDadosCartao(fHTTPResponse));
}

// Builds one message from the different error shapes and always throws. "Message" wins; next come
// the reason and code, in either capitalisation; last come "title" and "errors". For example,
// responseCode "51" with responseReason "Denied" under HTTP 400 gives "51 - Denied, StatusCode:
// 400".
void TKitTEFAPIClassStoneAutoTEF::TratarErroHttp()
{
    std::string msg;
    int64_t status = 0;
    const json j = Objeto(fHTTPResponse);
    msg = Texto(j, "Message");
    if (msg.empty()) {
        msg = Texto(j, "responseReason");
        if (msg.empty()) msg = Texto(j, "ResponseReason");
        std::string code = Texto(j, "responseCode");
        if (code.empty()) code = Texto(j, "ResponseCode");
        if (!code.empty()) msg = code + " - " + msg;
    }
    if (msg.empty()) {
        auto e = j.find("errors");
        if (e != j.end() && e->is_object()) msg = e->dump() + "\r\n";
        msg = Texto(j, "title") + "\r\n" + msg;
        // Trimming removes the line breaks added above when "title" or "errors" is absent, so an
        // answer with neither gives an empty message and the raw body is used instead.
        const auto inicio = msg.find_first_not_of(" \t\r\n");
        const auto fim = msg.find_last_not_of(" \t\r\n");
        msg = inicio == std::string::npos ? std::string() : msg.substr(inicio, fim - inicio + 1);
    }
    // A status inside the JSON takes precedence over the HTTP one; 0 counts as absent.
    status = Inteiro(j, "StatusCode");
    if (status == 0) status = Inteiro(j, "Status");
    if (status == 0) status = fHTTPResultCode;
    if (!msg.empty())
        msg += ", ";
    else
        msg = fHTTPResponse + "\r\n";
    msg += "StatusCode: " + std::to_string(status);
    Erro(msg);
    // Erro is not declared noreturn, so this throw is what upholds the [[noreturn]] promise of
    // this method.
    throw EKitTEFAPIErro(msg);
}

// Checks the terminal and application data before anything is sent, then activates the terminal.
// The PIX flags are read only from a 200 answer, and EnviarPix refuses to work until both are
// true.
void TKitTEFAPIClassStoneAutoTEF::Autenticar()
{
    TKitTEFAPI& k = KitTEFAPI();
    k.GravarLog("Autenticar");
    LimparHttp();
    auto& t = k.DadosTerminal;
    auto& a = k.DadosAutomacao;
    if (pdv::Trim(t.CodTerminal).empty())
        Erro("StoneCode deve ser informado em \"DadosTerminal.CodTerminal\"");
    if (pdv::Trim(t.PortaPinPad).empty())
        Erro("Porta do PinPad deve ser informada em \"DadosTerminal.PortaPinPad\"");
    if (pdv::Trim(a.NomeAplicacao()).empty())
        Erro("Nome da Aplicação deve ser informado em \"DadosAutomacao.NomeAplicacao\"");
    if (pdv::Trim(a.VersaoAplicacao()).empty())
        Erro("Versão da Aplicação deve ser informado em \"DadosAutomacao.VersaoAplicacao\"");
    std::string end = pdv::Trim(t.EnderecoServidor);
    if (end.empty()) end = kEnderecoPadrao;
    if (end.back() != '/') end += '/';
    const QUrl u(QString::fromStdString(end));
    if (u.scheme() != QLatin1String("https") && !(u.scheme() == QLatin1String("http") && Loopback(u.host())))
        Erro("Endereço do Stone AutoTEF inválido: http só é aceito neste computador (127.0.0.1), nos demais use https: " +
             end);
    // Stored before the activation request, because TransmitirHttp builds its URL from this field.
    t.EnderecoServidor = end;
    json corpo = {{"StoneCode", t.CodTerminal}, {"ConnectionName", t.PortaPinPad}, {"PartnerName", NomeParceiro()}};
    TransmitirHttp("POST", "api/Activate", corpo.dump());
    if (fHTTPResultCode != 200) TratarErroHttp();
    const json j = Objeto(fHTTPResponse);
    // When the date cannot be parsed, fStarted keeps its earlier value.
    if (auto d = pdv::ParseDateTime(Texto(j, "Started"))) fStarted = *d;
    fHasBankStone = Flag(j, "hasBankStone");
    fHasPixKey = Flag(j, "hasPixKey");
}

// Being static, it has no owner to report to and throws directly; EfetuarPagamento catches that
// and passes it through Erro.
json TKitTEFAPIClassStoneAutoTEF::CorpoPagamento(const std::string& DadosAdicionais, double AValor,
                                                 const TKitTEFTiposCartao& CartoesAceitos,
                                                 TKitTEFModalidadeFinanciamento Financiamento, uint8_t Parcelas)
{
    // Credit wins when both kinds are accepted, and an empty set also means credit. A set with
    // neither kind is sent as "Undefined".
    const bool credito = CartoesAceitos.empty() || CartoesAceitos.count(TKitTEFTipoCartao::teftcCredito);
    const bool debito = CartoesAceitos.count(TKitTEFTipoCartao::teftcDebito) > 0;
    const std::string conta = credito ? "Credit" : debito ? "Debit" : "Undefined";
    // A single credit payment is number 1, type 1. Three instalments financed by the shop give
    // number 3, type 2; by the issuer, number 3, type 3. Debit is 0 and 0 whatever the financing
    // asked for.
    int numero = 1, tipo = 1;
    if (conta == "Debit") {
        numero = tipo = 0;
    } else if (Financiamento == TKitTEFModalidadeFinanciamento::tefmfParceladoEmissor) {
        tipo = 3;
        numero = Parcelas;
    } else if (Financiamento == TKitTEFModalidadeFinanciamento::tefmfParceladoEstabelecimento) {
        tipo = 2;
        numero = Parcelas;
    }
    json corpo = json::object();
    if (!pdv::Trim(DadosAdicionais).empty()) {
        // Parsing without exceptions yields a discarded value for bad text, which is not an
        // object. Valid JSON of another kind, such as an array, is refused by the same test.
        corpo = json::parse(DadosAdicionais, nullptr, false);
        if (!corpo.is_object())
            throw EKitTEFAPIErro("Dado informado em DadosAdicionais não é um JSON válido");
    }
    // The caller's extra fields were loaded first, so the amount, instalments and account type
    // written here replace any given there. Only hasAlcoholicDrink keeps the caller's value.
    corpo["amount"] = AValor;
    if (!corpo.contains("hasAlcoholicDrink")) corpo["hasAlcoholicDrink"] = false;
    corpo["installment"] = {{"number", numero}, {"type", tipo}};
    corpo["accountType"] = conta;
    return corpo;
}

bool TKitTEFAPIClassStoneAutoTEF::EfetuarPagamento(Currency ValorPagto, TKitTEFModalidadePagamento Modalidade,
                                                   const TKitTEFTiposCartao& CartoesAceitos,
                                                   TKitTEFModalidadeFinanciamento Financiamento, uint8_t Parcelas,
                                                   TDateTime, const std::string& DadosAdicionais)
{
    fPixNaoPago = false;
    const double valor = ValorPagto.toDouble();
    if (Modalidade == TKitTEFModalidadePagamento::tefmpCarteiraVirtual) {
        EnviarPix(valor, ExpiracaoPIX);
        if (fHTTPResultCode != 200) return false;
        return AguardarPagamentoPIX(fHTTPResponse);
    }
    LimparHttp();
    if (Modalidade != TKitTEFModalidadePagamento::tefmpCartao)
        Erro(std::string(NomeEnum(Modalidade)) + " não suportada em Stone AutoTEF Slim");
    // Throws unless the service answers 200, so no payment is sent after a failed check. The
    // returned port number is not needed here.
    VerificarPresencaPinPad();
    json corpo;
    try {
        corpo = CorpoPagamento(DadosAdicionais, valor, CartoesAceitos, Financiamento, Parcelas);
    } catch (const EKitTEFAPIErro& e) {
        Erro(e.what());
    }
    TransmitirHttp("POST", "api/Pay", corpo.dump());
    return fHTTPResultCode == 200;
}

void TKitTEFAPIClassStoneAutoTEF::EnviarPix(double AValor, int32_t ExpiraEm)
{
    if (ExpiraEm == 0) ExpiraEm = 600;
    if (!(fHasPixKey && fHasBankStone)) Erro("Sua conta não está configurada para pagamentos com PIX");
    LimparHttp();
    VerificarPresencaPinPad();
    // Remembered for AguardarPagamentoPIX, which measures its own deadline with the same validity
    // that the service was given.
    fExpiraEm = ExpiraEm;
    TransmitirHttp("POST", "api/Pix/Pay", json{{"amount", AValor}, {"expiresIn", ExpiraEm}}.dump());
}

void TKitTEFAPIClassStoneAutoTEF::ConsultarStatusPIX(const std::string& AtransactionId)
{
    TransmitirHttp("POST", "api/Pix/Status", json{{"transactionId", AtransactionId}}.dump());
}

void TKitTEFAPIClassStoneAutoTEF::CancelarPIX(const std::string& AtransactionId, double AValor)
{
    TransmitirHttp("POST", "api/Pix/Cancel", json{{"transactionId", AtransactionId}, {"amount", AValor}}.dump());
}

// Polls the charge until it is paid, expires or is cancelled by the operator, and returns whether
// it was paid. Once the wait has begun, each way out, exceptions included, clears the QR code by
// passing an empty string to the handler.
bool TKitTEFAPIClassStoneAutoTEF::AguardarPagamentoPIX(const std::string& JSonPIX)
{
    if (pdv::Trim(JSonPIX).empty()) return false;
    const json pix = Objeto(JSonPIX);
    const std::string id = Texto(pix, "transactionId");
    const double valor = pix.contains("amount") && pix["amount"].is_number() ? pix["amount"].get<double>() : 0.0;
    TKitTEFAPI& k = KitTEFAPI();
    if (k.QuandoExibirQRCode) k.QuandoExibirQRCode(Texto(pix, "qrCodeContent"));
    bool pago = false, expirado = false, cancelado = false;
    const int64_t inicio = RelogioMs();
    // Seconds to milliseconds: 600 becomes 600000.
    const int64_t validadeMs = int64_t(fExpiraEm > 0 ? fExpiraEm : 600) * 1000;
    json status = json::object();
    auto lerStatus = [&] {
        ConsultarStatusPIX(id);
        if (fHTTPResultCode == 200) {
            status = Objeto(fHTTPResponse);
            pago = Inteiro(status, "statusPaymentPix") == 1;
            expirado = Flag(status, "isExpired");
        } else if (fHTTPResultCode != 0) {
            TratarErroHttp();
        }
        // Without an answer the charge may still be paid: the wait goes on
        // until its own validity ends.
        if (!pago && RelogioMs() - inicio >= validadeMs) expirado = true;
    };
    try {
        // Status is first read after 2.5 seconds and then about every 5, plus the time the
        // requests and the handler take.
        Dormir(2500);
        while (true) {
            lerStatus();
            if (pago || expirado) break;
            // Called after the status check, so a payment already seen is not lost to a
            // cancellation. The handler ends the wait by setting cancelado.
            if (k.QuandoEsperarOperacao) k.QuandoEsperarOperacao(TKitTEFAPIOperacaoAPI::opapiLeituraQRCode, cancelado);
            if (cancelado) break;
            Dormir(5000);
        }
        if (!pago) {
            // A charge left open could still be paid after the sale moved on:
            // it is cancelled at the service, and a payment that arrived
            // meanwhile still counts.
            CancelarPIX(id, valor);
            // The cancellation's own answer is not examined; this fresh status decides the
            // outcome.
            ConsultarStatusPIX(id);
            if (fHTTPResultCode == 200) {
                status = Objeto(fHTTPResponse);
                pago = Inteiro(status, "statusPaymentPix") == 1;
            }
        }
    } catch (...) {
        if (k.QuandoExibirQRCode) k.QuandoExibirQRCode("");
        throw;
    }
    if (k.QuandoExibirQRCode) k.QuandoExibirQRCode("");
    if (pago) {
        // The charge's id is the transaction's number (a later cancellation
        // sends it back).
        if (!status.contains("transactionId")) status["transactionId"] = id;
        status["wasSuccessfull"] = true;
        fHTTPResponse = status.dump();
        fHTTPResultCode = 200;
    } else {
        // The last answer may well be a 200 for the status query, so this flag is what later marks
        // the response as unsuccessful.
        fPixNaoPago = true;
    }
    return pago;
}

bool TKitTEFAPIClassStoneAutoTEF::CancelarTransacao(const std::string& NSU, const std::string&, TDateTime,
                                                    Currency Valor, const std::string& CodigoFinalizacao,
                                                    const std::string& Rede)
{
    LimparHttp();
    fPixNaoPago = false;
    // The length of NSU selects the route: 27 characters or more go out as a PIX charge id, while
    // a 14-character key goes to the card cancellation.
    if (NSU.size() >= 27)
        CancelarPIX(NSU, Valor.toDouble());
    else
        TransmitirHttp("POST", "api/cancel",
                       json{{"acquirerTransactionKey", NSU},
                            {"amount", Valor.toDouble()},
                            {"transactionType", Rede},
                            {"panMask", CodigoFinalizacao}}
                           .dump());
    return fHTTPResultCode == 200;
}

bool TKitTEFAPIClassStoneAutoTEF::EfetuarAdministrativa(TKitTEFOperacao OperacaoAdm)
{
    LimparHttp();
    fPixNaoPago = false;
    TKitTEFAPI& k = KitTEFAPI();
    if (OperacaoAdm == TKitTEFOperacao::tefopAdministrativo) {
        // Stays -1 when there is no menu handler or nothing is chosen, and the operation then
        // returns false. Item 0 runs the PIN-pad test.
        int32_t item = -1;
        if (k.QuandoPerguntarMenu) k.QuandoPerguntarMenu("Menu Administrativo", {"Teste PinPad"}, item);
        if (item != 0) return false;
        OperacaoAdm = TKitTEFOperacao::tefopTesteComunicacao;
    }
    if (OperacaoAdm == TKitTEFOperacao::tefopTesteComunicacao) {
        VerificarPresencaPinPad();
        return true;
    }
    Erro("EfetuarAdministrativa( " + std::string(NomeEnum(OperacaoAdm)) + " ) não suportada em Stone AutoTEF Slim");
    return false;
}

bool TKitTEFAPIClassStoneAutoTEF::EfetuarAdministrativa(const std::string& CodOperacaoAdm)
{
    if (CodOperacaoAdm.empty()) return EfetuarAdministrativa(TKitTEFOperacao::tefopAdministrativo);
    Erro("EfetuarAdministrativa( " + CodOperacaoAdm + " ) não suportada em Stone AutoTEF Slim");
    return false;
}

void TKitTEFAPIClassStoneAutoTEF::InterpretarDadosDaTransacao()
{
    TKitTEFAPI& k = KitTEFAPI();
    TKitTEFResp& r = k.UltimaRespostaTEF();
    r.Clear();
    // Card numbers as first six and last four digits; expiry and secrets
    // never reach the response file.
    if (!fHTTPResponse.empty()) r.Conteudo().GravaInformacao(899, 200, JsonSemDadosCartao(fHTTPResponse));
    r.DocumentoVinculado = k.RespostasTEF().IdentificadorTransacao();
    r.SerialPOS = NomeParceiro();
    // Marked as confirmed at once, in keeping with FinalizarTransacao, which does nothing in this
    // adapter.
    if (fpMetodoOperacao == TKitTEFAPIMetodo::tefmtdPagamento || fpMetodoOperacao == TKitTEFAPIMetodo::tefmtdCancelamento)
        r.SetCNFEnviado(true);
    AtualizarHeaderResposta();
    r.ConteudoToProperty();
    // Applied after ConteudoToProperty so that the unpaid charge overrides the result taken from
    // the content.
    if (fPixNaoPago) r.Sucesso = false;
    if (r.StatusTransacao == "N404")
        r.TextoEspecialOperador = "Verifique se o Pinpad está bem conectado e se a porta indicada está correta (" +
                                  k.DadosTerminal.PortaPinPad + ").";
    // Throws only when there is no text for the operator. The N404 text set just above therefore
    // lets that failure be returned as a response.
    if (fHTTPResultCode != 200 && r.TextoEspecialOperador.empty()) TratarErroHttp();
}

// Breaks at '|' or a line feed, and after 16 characters. "OBRIGADO|VOLTE" gives the two words, and
// an unbroken text of 20 characters gives 16 and 4. Anything past the second line is dropped.
std::pair<std::string, std::string> TKitTEFAPIClassStoneAutoTEF::LinhasPinPad(const std::string& MsgPinPad)
{
    std::vector<std::string> linhas;
    std::string atual;
    // Lines of 16 characters (not bytes: accents are two bytes in UTF-8).
    size_t chars = 0;
    for (size_t i = 0; i < MsgPinPad.size(); ++i) {
        const char c = MsgPinPad[i];
        if (c == '|' || c == '\n') {
            linhas.push_back(atual);
            atual.clear();
            chars = 0;
            continue;
        }
        if (c == '\r') continue;
        // UTF-8 continuation bytes have the form 10xxxxxx. They are not counted and cannot start a
        // new line, so an accented character is never split.
        const bool continuacao = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
        if (!continuacao) {
            if (chars == 16) {
                linhas.push_back(atual);
                atual.clear();
                chars = 0;
            }
            ++chars;
        }
        atual += c;
    }
    // Added even when empty, so linhas[0] exists for an empty message too.
    linhas.push_back(atual);
    return {pdv::Trim(linhas[0]), linhas.size() > 1 ? pdv::Trim(linhas[1]) : std::string()};
}

void TKitTEFAPIClassStoneAutoTEF::ExibirMensagemPinPad(const std::string& MsgPinPad)
{
    LimparHttp();
    const auto [l1, l2] = LinhasPinPad(MsgPinPad);
    TransmitirHttp("POST", "api/Pinpad/message",
                   json{{"Message", l1}, {"SecondMessage", l2}, {"FormatMessage", "Center"}}.dump());
    if (fHTTPResultCode != 200) TratarErroHttp();
}

std::string TKitTEFAPIClassStoneAutoTEF::ObterDadoPinPad(TKitTEFAPIDadoPinPad TipoDado, int32_t, int16_t, int16_t)
{
    // The service's number is the enum position plus one, so reordering the enum would request
    // different data. The timeout and length arguments are not used.
    const int ord = int(TipoDado);
    if (ord < int(TKitTEFAPIDadoPinPad::dpDDDeFone) || ord > int(TKitTEFAPIDadoPinPad::dp4UltDigitos))
        Erro(std::string(NomeEnum(TipoDado)) + " não suportada em Stone AutoTEF Slim");
    TransmitirHttp("GET", "api/Pinpad/GetCardHolderData/" + std::to_string(ord + 1));
    if (fHTTPResultCode == 200) return pdv::Trim(Texto(Objeto(fHTTPResponse), "cardHolderData"));
    // A 400 is treated as no data obtained and gives an empty string instead of an exception.
    if (fHTTPResultCode == 400) return {};
    TratarErroHttp();
}

int32_t TKitTEFAPIClassStoneAutoTEF::MenuPinPad(const std::string& Titulo, const std::vector<std::string>& Opcoes, int32_t)
{
    TransmitirHttp("POST", "api/Pinpad/selection", json{{"Header", Titulo}, {"Options", Opcoes}}.dump());
    if (fHTTPResultCode != 200) TratarErroHttp();
    // The service counts from 0 and the caller from 1: the first option returns 1, and a missing
    // selection, read as -1, returns 0.
    return int32_t(Inteiro(Objeto(fHTTPResponse), "selectedItemNumber", -1) + 1);
}

// Serves as a check, by throwing on any code but 200, and as a lookup of the port number. "COM3"
// gives 3; a name without digits gives 0, which therefore does not mean that the check failed.
uint8_t TKitTEFAPIClassStoneAutoTEF::VerificarPresencaPinPad()
{
    TransmitirHttp("GET", "api/Healthcheck");
    if (fHTTPResultCode != 200) TratarErroHttp();
    const std::string d = pdv::OnlyNumber(Texto(Objeto(fHTTPResponse), "connectionName"));
    if (d.empty()) return 0;
    try {
        return uint8_t(std::stoi(d.substr(0, 3)));
    } catch (...) {
        return 0;
    }
}

}  // namespace pdv::tef
