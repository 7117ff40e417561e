#pragma once
// The DirectPin terminal on a serial port: one JSON request per transaction
// or reversal, framed (SYN, the payload in Base64, its CRC-16/XMODEM, ETB)
// and acknowledged by the terminal (ACK/NAK), then one framed JSON answer.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/money/currency.h"
#include "platform/kit/KitDateTime.h"
#include "tef/api/KitTEFComum.h"

namespace pdv {
class TKitDevice;
}

namespace pdv::tef {

class EDPException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TDPOperation { dpeRespSerial };

constexpr char kSYN = 0x16, kETB = 0x17, kACK = 0x06, kNAK = 0x15;

// One frame.
class TDPSerialMessage {
public:
    const std::string& PayLoad() const { return fPayLoad; }
    void SetPayLoad(const std::string& v);  // UTF-8 text
    const std::string& message() const { return fMessage; }
    // Reads a frame: std::runtime_error "invalid message ", "the message
    // does not start with SYN", "the message does not end with ETB",
    // "message with wrong CRC".
    void SetMessage(const std::string& bytes);

private:
    std::string fPayLoad, fMessage;
};

// True when the bytes hold a whole frame (SYN, Base64 text, two CRC bytes,
// ETB): a CRC byte may itself be ETB, so the end is found after the text.
bool FrameCompleto(const std::string& bytes);

enum class TDPtypeTransaction { dptNONE, dptDEBIT, dptCREDIT, dptVOUCHER, dptPIX };
enum class TDPcreditType { dpcNO_INSTALLMENT, dpcINSTALLMENT };
enum class TDPinterestType { dpiMERCHANT, dpiISSUER };

class TDPPayloadRequestTransaction {
public:
    std::string type_ = "transaction";
    Currency amount;
    TDPtypeTransaction typeTransaction = TDPtypeTransaction::dptNONE;
    TDPcreditType creditType = TDPcreditType::dpcNO_INSTALLMENT;
    int installment = 0;
    bool isTyped = false, isPreAuth = false;
    TDPinterestType interestType = TDPinterestType::dpiMERCHANT;
    bool printReceipt = false;
    void Clear() { *this = {}; }
    std::string AsJSON() const;
    void SetAsJSON(const std::string& json);
};

class TDPPayloadResponseTransaction {
public:
    std::string type_;
    bool result_ = false;
    std::string message;
    Currency amount;
    std::string nsu, nsuAcquirer, panMasked;
    TDateTime date = 0;  // local
    int64_t dateMs = 0;  // as sent: milliseconds since 1970-01-01 UTC
    std::string typeCard, finalResult;
    int codeResult = 0;
    std::string receiptContent;
    void Clear() { *this = {}; }
    std::string AsJSON() const;
    void SetAsJSON(const std::string& json);
};

class TDPPayLoadRequestReversal {
public:
    std::string type_ = "cancelTransaction";
    std::string nsu;
    void Clear() { *this = {}; }
    std::string AsJSON() const;
    void SetAsJSON(const std::string& json);
};

class TDPPayLoadResponseReversal {
public:
    std::string type_;
    bool result_ = false;
    std::string message, receiptContent;
    void Clear() { *this = {}; }
    std::string AsJSON() const;
    void SetAsJSON(const std::string& json);
};

class TDPAPI {
public:
    TDPAPI();
    ~TDPAPI();

    const std::string& Port() const { return fPort; }
    void SetPort(const std::string& v);
    int Baud = 9600;
    int Data = 8;
    char Parity() const { return fParity; }
    void SetParity(char v);
    int Stop() const { return fStop; }
    void SetStop(int v);
    bool SoftFlow = false, HardFlow = false;
    bool printReceipt = false;
    int TimeOut = 90000;
    int TimeWait = 1000;
    std::function<void(const std::string& ALogLine, bool& Tratado)> OnWriteLog;
    std::function<void(TDPOperation EstOperation, bool& Cancel)> TransactionInProgress;

    bool Initialized() const { return fInitialized; }
    void SetInitialized(bool v);
    bool InTransaction() const { return fInTransaction; }
    pdv::TKitDevice& Serial() { return *fSerial; }

    void Initialize();
    void Deinitialize();
    bool SendData(const std::string& AJSon);
    std::string ReadSerialResponse(int ATimeOut);
    std::string RequestTransaction(const std::string& AJSon);
    std::string RequestReversal(const std::string& AJSon);
    void AbortTransaction() { fInTransaction = false; }
    std::string SerialPortsList();
    void WriteLog(const std::string& AString, bool Traduz = false);

private:
    void ConnectSerial();
    void DisconnectSerial();
    void ConfigureSerial();

    std::unique_ptr<pdv::TKitDevice> fSerial;
    std::string fPort;
    char fParity = 'N';
    int fStop = 0;
    bool fInitialized = false;
    bool fInTransaction = false;
};

// The terminal's answer (line 899-200) read into the TEF response.
class TKitTEFRespDirectPin : public TKitTEFResp {
public:
    void ConteudoToProperty() override;
};

}  // namespace pdv::tef
