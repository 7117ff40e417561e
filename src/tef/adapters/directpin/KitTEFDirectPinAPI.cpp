/*
 * Speaks the DirectPin serial protocol and reads its answers into the TEF response. A request
 * travels as JSON inside a frame built by TDPSerialMessage, must be acknowledged with one ACK
 * byte, and is answered by a frame of the same form. RequestTransaction and RequestReversal open
 * and configure the port, check the request, exchange the frames and close the port again, also on
 * failure. They share fInTransaction, which must be true while ReadSerialResponse waits and ends
 * the wait when it turns false. The answer is returned as JSON, which
 * TKitTEFRespDirectPin::ConteudoToProperty later reads back from record 899-200.
 */
#include "tef/adapters/directpin/KitTEFDirectPinAPI.h"

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "platform/device/KitDevice.h"
#include "platform/kit/KitCrc.h"
#include "platform/kit/KitJson.h"
#include "platform/kit/KitStr.h"

namespace pdv::tef {

using Ordenado = nlohmann::ordered_json;
using nlohmann::json;

namespace {

bool Base64Char(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
           c == '=';
}

// Control bytes of a frame as the log shows them.
std::string Legivel(const std::string& s)
{
    static const char* nomes[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT", "LF",
                                    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    std::string r;
    // The bytes are taken as unsigned: as signed char, those from 128 up could be negative, pass
    // the test below 32 and index outside the table.
    for (unsigned char c : s) {
        if (c < 32) {
            r += std::string("[") + nomes[c] + "]";
        } else if (c >= 127) {
            char b[8];
            std::snprintf(b, sizeof b, "[%02X]", unsigned(c));
            r += b;
        } else {
            r += char(c);
        }
    }
    return r;
}


// Reads a whole number sent either as a number or as text. Numbers are rounded, so 1999.6 gives
// 2000. Text is read up to its first non-digit, so "12,5" gives 12. A missing key or text that
// does not start with a number gives 0.
int64_t InteiroDoJson(const json& o, const char* k)
{
    auto it = o.find(k);
    if (it == o.end()) return 0;
    if (it->is_number()) return int64_t(std::llround(it->get<double>()));
    try {
        return std::stoll(pdv::TextoJson(o, k));
    } catch (...) {
        return 0;
    }
}

// Accepts a JSON boolean or the text "true"; a missing key or another value, such as the number 1,
// counts as false.
bool FlagDoJson(const json& o, const char* k)
{
    auto it = o.find(k);
    if (it == o.end()) return false;
    if (it->is_boolean()) return it->get<bool>();
    return pdv::SameText(pdv::TextoJson(o, k), "true");
}

// Strict reader for requests: text that is not a JSON object raises an error naming the payload,
// before anything is sent to the terminal. Answers go through ObjetoOuVazio instead.
json ObjetoDoJson(const std::string& texto, const char* nome)
{
    std::optional<json> j = pdv::LerJson(texto);
    if (!j || !j->is_object()) throw EDPException(std::string("JSon inválido para ") + nome);
    return std::move(*j);
}

json ObjetoOuVazio(const std::string& texto)
{
    return pdv::LerObjetoJson(texto);
}

// The raw value counts ten-thousandths, so 12.34 is 123400 raw and 1234 cents.
int64_t Centavos(Currency v) { return int64_t(std::llround(double(v.raw()) / 100.0)); }

const char* Nome(TDPtypeTransaction t)
{
    switch (t) {
    case TDPtypeTransaction::dptDEBIT: return "DEBIT";
    case TDPtypeTransaction::dptCREDIT: return "CREDIT";
    case TDPtypeTransaction::dptVOUCHER: return "VOUCHER";
    case TDPtypeTransaction::dptPIX: return "PIX";
    default: return "NONE";
    }
}

// Compares against Nome, so reading and writing share one spelling per type. Case and surrounding
// spaces do not matter, and an unknown text gives dptNONE.
TDPtypeTransaction TipoTransacao(const std::string& s)
{
    const std::string u = pdv::UpperCase(pdv::Trim(s));
    for (auto t : {TDPtypeTransaction::dptDEBIT, TDPtypeTransaction::dptCREDIT, TDPtypeTransaction::dptVOUCHER,
                   TDPtypeTransaction::dptPIX})
        if (u == Nome(t)) return t;
    return TDPtypeTransaction::dptNONE;
}

std::string BoolTexto(bool b) { return b ? "True" : "False"; }

}  // namespace

// ---- frames ----------------------------------------------------------------

void TDPSerialMessage::SetPayLoad(const std::string& v)
{
    fPayLoad = v;
    // The terminal's text is Windows-1252, so the conversion comes before the Base64 coding;
    // SetMessage undoes the two steps in reverse order.
    const std::string b64 = pdv::EncodeBase64(pdv::Utf8ToWindows1252(v));
    // The CRC covers the Base64 text alone, without SYN or ETB, and SetMessage checks it over the
    // same range.
    const uint16_t crc = pdv::Crc16Msb(b64);
    fMessage.clear();
    // The four extra bytes are SYN, the two CRC bytes and ETB, so 8 Base64 characters make a frame
    // of 12.
    fMessage.reserve(b64.size() + 4);
    fMessage += kSYN;
    fMessage += b64;
    // The high byte goes first; SetMessage puts the number together in the same order.
    fMessage += char(crc >> 8);
    fMessage += char(crc & 0xFF);
    fMessage += kETB;
}

void TDPSerialMessage::SetMessage(const std::string& bytes)
{
    // The shortest frame accepted has SYN, one character of text, two CRC bytes and ETB.
    if (bytes.size() < 5) throw std::runtime_error("invalid message ");
    if (bytes.front() != kSYN) throw std::runtime_error("the message does not start with SYN");
    if (bytes.back() != kETB) throw std::runtime_error("the message does not end with ETB");
    // In a frame of 12 bytes the text is the 8 bytes at 1 to 8, the CRC is at 9 and 10, and ETB is
    // at 11.
    const std::string_view b64(bytes.data() + 1, bytes.size() - 4);
    const uint16_t crc = uint16_t((uint8_t(bytes[bytes.size() - 3]) << 8) | uint8_t(bytes[bytes.size() - 2]));
    if (pdv::Crc16Msb(b64) != crc) throw std::runtime_error("message with wrong CRC");
    const auto dec = pdv::DecodeBase64(b64);
    if (!dec) throw std::runtime_error("invalid message ");
    // Both fields are set after all checks have passed, so a rejected frame leaves the previous
    // message untouched.
    fMessage = bytes;
    fPayLoad = pdv::Windows1252ToUtf8(*dec);
}

bool FrameCompleto(const std::string& b)
{
    if (b.empty() || b[0] != kSYN) return !b.empty() && b.back() == kETB;  // let the reader say what is wrong
    size_t p = 1;
    while (p < b.size() && Base64Char(uint8_t(b[p]))) ++p;
    return b.size() >= p + 3 && b[p + 2] == kETB;
}

// ---- payloads --------------------------------------------------------------

std::string TDPPayloadRequestTransaction::AsJSON() const
{
    // The ordered JSON type writes the keys in the order they are added here; the plain type would
    // sort them by name.
    Ordenado j;
    j["type"] = type_;
    j["amount"] = Centavos(amount);
    j["typeTransaction"] = Nome(typeTransaction);
    j["creditType"] = creditType == TDPcreditType::dpcINSTALLMENT ? "INSTALLMENT" : "NO_INSTALLMENT";
    j["installment"] = installment;
    j["isTyped"] = isTyped;
    j["isPreAuth"] = isPreAuth;
    j["interestType"] = interestType == TDPinterestType::dpiISSUER ? "ISSUER" : "MERCHANT";
    j["printReceipt"] = printReceipt;
    return j.dump();
}

void TDPPayloadRequestTransaction::SetAsJSON(const std::string& texto)
{
    // Fields missing from the text do not keep their defaults, apart from type: the amount and the
    // instalment count become 0, the flags false and the transaction type dptNONE. Callers that
    // need other values must fill them in afterwards, as RequisicaoPagamento does.
    Clear();
    const json j = ObjetoDoJson(texto, "Payload Request Transaction");
    const std::string t = pdv::TextoJson(j, "type");
    if (!t.empty()) type_ = t;
    amount = Currency::cents(InteiroDoJson(j, "amount"));
    typeTransaction = TipoTransacao(pdv::TextoJson(j, "typeTransaction"));
    creditType = pdv::UpperCase(pdv::Trim(pdv::TextoJson(j, "creditType"))) == "INSTALLMENT" ? TDPcreditType::dpcINSTALLMENT
                                                                                      : TDPcreditType::dpcNO_INSTALLMENT;
    installment = int(InteiroDoJson(j, "installment"));
    isTyped = FlagDoJson(j, "isTyped");
    isPreAuth = FlagDoJson(j, "isPreAuth");
    interestType = pdv::UpperCase(pdv::Trim(pdv::TextoJson(j, "interestType"))) == "ISSUER" ? TDPinterestType::dpiISSUER
                                                                                     : TDPinterestType::dpiMERCHANT;
    printReceipt = FlagDoJson(j, "printReceipt");
}

std::string TDPPayloadResponseTransaction::AsJSON() const
{
    Ordenado j;
    j["type"] = type_;
    j["result"] = result_;
    j["message"] = message;
    j["amount"] = Centavos(amount);
    j["nsu"] = nsu;
    j["nsuAcquirer"] = nsuAcquirer;
    j["panMasked"] = panMasked;
    // The original milliseconds are written back, not the converted local date, so reading this
    // text again gives the same moment.
    j["date"] = dateMs;
    j["typeCard"] = typeCard;
    j["finalResult"] = finalResult;
    j["codeResult"] = codeResult;
    j["receiptContent"] = receiptContent;
    return j.dump();
}

void TDPPayloadResponseTransaction::SetAsJSON(const std::string& texto)
{
    Clear();
    // An answer is read leniently: missing texts come out empty, numbers as 0 and the result as
    // false, so an incomplete answer does not count as a success.
    const json j = ObjetoOuVazio(texto);
    type_ = pdv::TextoJson(j, "type");
    result_ = FlagDoJson(j, "result");
    message = pdv::TextoJson(j, "message");
    amount = Currency::cents(InteiroDoJson(j, "amount"));
    nsu = pdv::TextoJson(j, "nsu");
    nsuAcquirer = pdv::TextoJson(j, "nsuAcquirer");
    panMasked = pdv::TextoJson(j, "panMasked");
    dateMs = InteiroDoJson(j, "date");
    // The terminal sends milliseconds since 1970 in UTC, while dates here count days, and a day
    // has 86400000 ms. So 43200000 adds 0.5 and gives noon of the first day, which is then moved
    // to local time. Zero or less means no date.
    date = dateMs > 0 ? pdv::UtcToLocal(pdv::EncodeDateTime(1970, 1, 1) + double(dateMs) / 86400000.0) : 0;
    typeCard = pdv::TextoJson(j, "typeCard");
    finalResult = pdv::TextoJson(j, "finalResult");
    codeResult = int(InteiroDoJson(j, "codeResult"));
    receiptContent = pdv::TextoJson(j, "receiptContent");
}

std::string TDPPayLoadRequestReversal::AsJSON() const
{
    Ordenado j;
    j["type"] = type_;
    j["nsu"] = nsu;
    return j.dump();
}

void TDPPayLoadRequestReversal::SetAsJSON(const std::string& texto)
{
    Clear();
    const json j = ObjetoDoJson(texto, "Payload Request Reversal");
    const std::string t = pdv::TextoJson(j, "type");
    // An absent type keeps the default set by Clear, so a caller can pass just the nsu.
    if (!t.empty()) type_ = t;
    nsu = pdv::TextoJson(j, "nsu");
}

std::string TDPPayLoadResponseReversal::AsJSON() const
{
    Ordenado j;
    j["type"] = type_;
    j["result"] = result_;
    j["message"] = message;
    j["receiptContent"] = receiptContent;
    return j.dump();
}

void TDPPayLoadResponseReversal::SetAsJSON(const std::string& texto)
{
    Clear();
    const json j = ObjetoOuVazio(texto);
    type_ = pdv::TextoJson(j, "type");
    result_ = FlagDoJson(j, "result");
    message = pdv::TextoJson(j, "message");
    receiptContent = pdv::TextoJson(j, "receiptContent");
}

// ---- the terminal ----------------------------------------------------------

TDPAPI::TDPAPI() : fSerial(std::make_unique<pdv::TKitDevice>()) { fSerial->Nome = "DirectPin"; }
TDPAPI::~TDPAPI() = default;

void TDPAPI::SetPort(const std::string& v) { fPort = pdv::Trim(v); }

void TDPAPI::SetParity(char v)
{
    // The letters must be upper case; a lower-case one is refused and the previous parity stays.
    if (std::string("OEMSN").find(v) == std::string::npos || v == 0)
        throw EDPException("Valores válidos para Parity: O, E, M, S, N (padrão N)");
    fParity = v;
}

void TDPAPI::SetStop(int v)
{
    // The value is an ordinal and not a number of stop bits: 1 means one and a half, and 2 means
    // two.
    if (v < 0 || v > 2) throw EDPException("Valores válidos para Stop: 0 = Stop 1; 1 = Stop 1,5; 2 = Stop 2 (padrão 0)");
    fStop = v;
}

void TDPAPI::SetInitialized(bool v)
{
    if (v == fInitialized) return;
    WriteLog("TDPAPI.SetInicializada( " + BoolTexto(v) + " )");
    if (v)
        Initialize();
    else
        Deinitialize();
}

void TDPAPI::WriteLog(const std::string& AString, bool Traduz)
{
    // Without a handler nothing is logged. Traduz is meant for whole frames, whose control bytes
    // would otherwise be unreadable in the log.
    if (!OnWriteLog) return;
    bool tratado = false;
    OnWriteLog(Traduz ? Legivel(AString) : AString, tratado);
}

void TDPAPI::ConnectSerial()
{
    WriteLog("  ConnectSerial( " + fPort + " )");
    if (fPort.empty()) throw EDPException("Porta Serial, não definida");
    try {
        fSerial->SetPorta(fPort);
        fSerial->Ativar();
        WriteLog("    Serial.LastError: 0");
    } catch (const std::exception& e) {
        WriteLog(std::string("    Serial.LastError: 1 ") + e.what());
        // Callers get one kind of error naming the port; the device's own text goes to the log and
        // not into the exception.
        throw EDPException("Erro 1 conectando na Porta " + fPort);
    }
}

void TDPAPI::ConfigureSerial()
{
    WriteLog("  ConfigureSerial: baud: " + std::to_string(Baud) + ", bits: " + std::to_string(Data) +
             ", parity: " + std::string(1, fParity) + ", stop: " + std::to_string(fStop) +
             ", softflow: " + BoolTexto(SoftFlow) + ", hardflow: " + BoolTexto(HardFlow));
    // A reference to the device's own settings, so the assignments below change the device
    // directly.
    pdv::SerialParams& p = fSerial->Serial;
    p.Baud = Baud;
    p.DataBits = Data;
    p.Paridade = fParity == 'O'   ? pdv::TKitParidade::pOdd
                 : fParity == 'E' ? pdv::TKitParidade::pEven
                 : fParity == 'M' ? pdv::TKitParidade::pMark
                 : fParity == 'S' ? pdv::TKitParidade::pSpace
                                  : pdv::TKitParidade::pNone;
    p.StopBits = pdv::StopBitsDoOrdinal(fStop);
    // Hardware flow control wins when both kinds are switched on.
    p.HandShake = HardFlow ? pdv::TKitHandShake::hsRTS_CTS
                  : SoftFlow ? pdv::TKitHandShake::hsXON_XOFF
                             : pdv::TKitHandShake::hsNenhum;
    try {
        // The line takes its settings when it opens.
        fSerial->Desativar();
        fSerial->Ativar();
        WriteLog("    Serial.LastError: 0");
    } catch (const std::exception& e) {
        WriteLog(std::string("    Serial.LastError: 1 ") + e.what());
        throw EDPException("Erro 1 configurando a Porta " + fPort);
    }
}

void TDPAPI::DisconnectSerial()
{
    WriteLog("DisconnectSerial");
    fSerial->Desativar();
}

void TDPAPI::Initialize()
{
    if (fInitialized) return;
    WriteLog("TDPAPI.Inicializar");
    // Opening and configuring here is a trial of the port and its settings. The port is closed
    // again straight away, since every request opens it for itself.
    ConnectSerial();
    try {
        ConfigureSerial();
    } catch (...) {
        // A port that opened but refused its settings is closed before the error goes on, and
        // fInitialized stays false.
        DisconnectSerial();
        throw;
    }
    DisconnectSerial();
    fInitialized = true;
    fInTransaction = false;
}

void TDPAPI::Deinitialize()
{
    if (!fInitialized) return;
    WriteLog("TDPAPI.DesInicializar");
    DisconnectSerial();
    fInitialized = false;
    fInTransaction = false;
}

// Sends one frame and waits for the terminal's one-byte reply. Returns true on ACK and false when
// the write itself fails; a NAK, another byte or silence raises an exception.
bool TDPAPI::SendData(const std::string& AJSon)
{
    TDPSerialMessage m;
    m.SetPayLoad(AJSon);
    WriteLog("  Serial.SendString( " + m.message() + " )", true);
    try {
        fSerial->EnviaString(m.message());
        WriteLog("    Serial.LastError: 0");
    } catch (const std::exception& e) {
        WriteLog(std::string("    Serial.LastError: 1 ") + e.what());
        return false;
    }
    WriteLog("  fSerial.RecvByte( " + std::to_string(2 * TimeWait) + " )");
    int b = 0;
    try {
        b = uint8_t(fSerial->LeString(2 * TimeWait, 1)[0]);
    } catch (const std::exception&) {
        // A read that ends without a byte counts as 0, which is neither ACK nor NAK and so ends in
        // the missing ACK error below.
        b = 0;
    }
    if (b == kNAK) {
        WriteLog("    ret: NAK");
        throw EDPException("DirectPin não reconheceu o comando (NAK)");
    }
    if (b == kACK) {
        WriteLog("    ret: ACK");
        return true;
    }
    WriteLog("    ret: " + std::to_string(b));
    throw EDPException("DirectPin não enviou ACK");
}

std::string TDPAPI::ReadSerialResponse(int ATimeOut)
{
    // Zero stands for the configured TimeOut, which is how both requests call it.
    if (ATimeOut == 0) ATimeOut = TimeOut;
    WriteLog("  ReadSerialResponse( " + std::to_string(ATimeOut) + " )");
    // The wait is cut into turns of TimeWait so that the callback can run between them: 90000 ms
    // with turns of 500 ms makes 180 turns. At least one turn is made, also when TimeWait is 0.
    const int voltas = std::max(1, TimeWait > 0 ? ATimeOut / TimeWait : 1);
    // One deadline for the whole answer: time spent waiting for the first bytes is taken from what
    // is left to complete the frame.
    const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeOut);
    bool cancelar = false;
    std::string lido;
    // The wait ends at the first bytes, at a cancel from the callback, when fInTransaction turns
    // false, or after the last turn.
    for (int i = 1; fInTransaction && !cancelar && lido.empty() && i <= voltas; ++i) {
        lido = fSerial->LeDisponivel(TimeWait);
        WriteLog("    " + std::to_string(i) + "/" + std::to_string(voltas));
        if (lido.empty() && TransactionInProgress) TransactionInProgress(TDPOperation::dpeRespSerial, cancelar);
    }
    // Tested before the empty answer, so that a cancelled wait is not reported as a silent
    // terminal.
    if (!fInTransaction || cancelar) throw EDPException("Cancelado pelo usuário");
    if (!lido.empty()) {
        WriteLog("  Serial.RecvPacket(" + std::to_string(ATimeOut) + ")");
        // A frame may arrive in pieces: read on until it is whole or the
        // time-out ends.
        while (!FrameCompleto(lido)) {
            const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(fim - std::chrono::steady_clock::now());
            if (resta.count() <= 0) break;
            // The last wait is cut to the time left: with 300 ms remaining and a TimeWait of 500,
            // it waits at most 300.
            const std::string mais = fSerial->LeDisponivel(int(std::min<int64_t>(resta.count(), TimeWait)));
            lido += mais;
        }
        WriteLog("    ret: " + lido, true);
    }
    if (lido.empty()) throw EDPException("Sem resposta do DirectPin");
    TDPSerialMessage m;
    // After the time-out an incomplete frame also gets here, and the checks in SetMessage reject
    // it with an exception.
    m.SetMessage(lido);
    WriteLog("  Payload: " + m.PayLoad());
    return m.PayLoad();
}

std::string TDPAPI::RequestTransaction(const std::string& AJSon)
{
    WriteLog("TDPAPI.RequestTransaction( " + AJSon + " )");
    // Must be set before the answer is awaited: with false, the loop in ReadSerialResponse would
    // not run and the request would end as cancelled.
    fInTransaction = true;
    try {
        ConnectSerial();
        ConfigureSerial();
        TDPPayloadRequestTransaction req;
        req.SetAsJSON(AJSon);
        // Refused before anything is sent; an amount that is missing or not a number reads as 0
        // and ends here too.
        if (req.amount <= Currency{}) throw EDPException("Erro no Payload. Campo: amount não informado");
        // SetAsJSON reads a missing flag as false, so the text is searched for the key to tell an
        // absent value from an explicit false. Absent takes the setting of this object.
        if (AJSon.find("printReceipt") == std::string::npos) req.printReceipt = printReceipt;
        std::string texto = req.AsJSON();
        // When the write fails, texto still holds the request, which has no result field, so the
        // answer built from it says result false.
        if (SendData(texto)) texto = ReadSerialResponse(0);
        TDPPayloadResponseTransaction resp;
        resp.SetAsJSON(texto);
        // Written anew from the parsed fields, so the caller gets the full set of keys even when
        // the terminal left some out.
        const std::string r = resp.AsJSON();
        DisconnectSerial();
        fInTransaction = false;
        return r;
    } catch (...) {
        // The port is closed and the flag cleared before the error goes on, so the next request
        // starts from a closed line.
        DisconnectSerial();
        fInTransaction = false;
        throw;
    }
}

std::string TDPAPI::RequestReversal(const std::string& AJSon)
{
    WriteLog("TDPAPI.RequestReversal( " + AJSon + " )");
    // Follows the same steps and the same clean-up as RequestTransaction, with the nsu as the one
    // required field.
    fInTransaction = true;
    try {
        ConnectSerial();
        ConfigureSerial();
        TDPPayLoadRequestReversal req;
        req.SetAsJSON(AJSon);
        if (req.nsu.empty()) throw EDPException("Erro no Payload. Campo: nsu não informado");
        std::string texto = req.AsJSON();
        if (SendData(texto)) texto = ReadSerialResponse(0);
        TDPPayLoadResponseReversal resp;
        resp.SetAsJSON(texto);
        const std::string r = resp.AsJSON();
        DisconnectSerial();
        fInTransaction = false;
        return r;
    } catch (...) {
        DisconnectSerial();
        fInTransaction = false;
        throw;
    }
}

std::string TDPAPI::SerialPortsList()
{
    WriteLog("TDPAPI.SerialPortsList");
    std::string r;
    // When /dev cannot be opened the list is empty and no error is raised.
    if (DIR* d = opendir("/dev")) {
        std::vector<std::string> nomes;
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            // With position 0, rfind tests just the start of the name, so it works as a prefix
            // check.
            if (n.rfind("ttyS", 0) == 0 || n.rfind("ttyUSB", 0) == 0 || n.rfind("ttyACM", 0) == 0)
                nomes.push_back("/dev/" + n);
        }
        closedir(d);
        // The order is by text, so ttyS10 comes before ttyS2.
        std::sort(nomes.begin(), nomes.end());
        for (const std::string& n : nomes) r += (r.empty() ? "" : ",") + n;
    }
    return r;
}

// ---- the response ----------------------------------------------------------

namespace {

// An empty receipt has no lines.
std::vector<std::string> LinhasComprovante(const std::string& texto)
{
    if (texto.empty()) return {};
    // The terminal separates receipt lines with @, so "A@B" gives two lines.
    return pdv::Dividir(texto, '@');
}

}  // namespace

void TKitTEFRespDirectPin::ConteudoToProperty()
{
    SetCNFEnviado(pdv::UpperCase(LeInformacao(899, 1).AsString()) == "S");
    SetHeader(LeInformacao(899, 100).AsString());
    Confirmar = false;
    // Both answers (transaction and reversal) read through the wider one.
    TDPPayloadResponseTransaction r;
    // The reversal answer has no amount, nsu or date, so after a reversal those fields come out
    // zero or empty.
    r.SetAsJSON(LeInformacao(899, 200).AsString());
    Sucesso = r.result_;
    TextoEspecialOperador = r.message;
    ImagemComprovante1aVia = LinhasComprovante(r.receiptContent);
    // The terminal sends one receipt text, which serves as both copies.
    ImagemComprovante2aVia = ImagemComprovante1aVia;
    QtdLinhasComprovante = int32_t(ImagemComprovante1aVia.size());
    DataHoraTransacaoHost = DataHoraTransacaoLocal = r.date;
    ValorTotal = r.amount;
    NSU = r.nsu;
    // The acquirer's number takes the place of an authorisation code, as the answer has no field
    // of that name.
    CodigoAutorizacaoTransacao = r.nsuAcquirer;
    SetPAN(r.panMasked);
    Finalizacao = pdv::UpperCase(r.typeCard);
    StatusTransacao = r.finalResult;
    TipoTransacao = r.codeResult;
    // Without a message but with a final result, the operator is shown the receipt text as it
    // arrived, separators included.
    if (TextoEspecialOperador.empty() && !StatusTransacao.empty()) TextoEspecialOperador = r.receiptContent;
}

}  // namespace pdv::tef
