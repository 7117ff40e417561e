#pragma once
// The BR Code (EMV merchant-presented QR code of the central bank's PIX
// standard) as tag-length-value elements that can be built and parsed.
// Lengths count characters; the payload closes with element 63, the
// CRC-16/CCITT-FALSE of everything before it including "6304".

#include <cstdint>
#include <map>
#include <string>

#include "pix/api/KitPIXUtil.h"
#include "platform/money/currency.h"

namespace pdv::pix {

// What a BR Code read asks for: a static or a dynamic immediate payment, or
// the enrolment in a recurrence of the automatic PIX.
enum class TKitPIXTipoBRCode { tbcDesconhecido, tbcEstatico, tbcDinamico, tbcRecorrente };

class TKitTLV {
public:
    std::uint8_t T = 0;
    const std::string& V() const { return v_; }
    void SetV(const std::string& value);  // keeps the first 99 characters
    int L() const;
    std::string AsString() const;
    void SetAsString(const std::string& text);  // raises "String TLV inválida"

private:
    std::string v_;
};

class TKitEMVList {
public:
    virtual ~TKitEMVList() = default;
    virtual std::string AsString();
    virtual void SetAsString(const std::string& text);

    std::string GetValueID(int id) const;
    void SetValueID(int id, const std::string& value);  // empty removes
    int Count() const { return int(items_.size()); }
    void ClearItems() { items_.clear(); }
    const std::map<int, std::string>& Items() const { return items_; }

protected:
    std::map<int, std::string> items_;  // by id, ascending
};

class TKitBRCode : public TKitEMVList {
public:
    // Reverse-domain GUI of the templates 27 and 80 (those are not PIX).
    static constexpr const char* kGuiTemplates = "br.com.pdv";

    TKitBRCode();
    TKitBRCode(const TKitBRCode& o) { Assign(o); }
    TKitBRCode& operator=(const TKitBRCode& o) {
        Assign(o);
        return *this;
    }

    bool IgnoreErrors = false;

    std::string AsString() override;
    void SetAsString(const std::string& text) override;
    virtual void Clear();
    virtual void Assign(const TKitBRCode& o);

    int PayloadFormatIndicator() const;
    void SetPayloadFormatIndicator(int v);
    int PointOfInformationMethod() const;
    void SetPointOfInformationMethod(int v);
    std::string MerchantAccountInformationCards() const { return GetValueID(14); }
    void SetMerchantAccountInformationCards(const std::string& v);
    int MerchantCategoryCode() const;
    void SetMerchantCategoryCode(int v);
    int TransactionCurrency() const;
    void SetTransactionCurrency(int v);
    Currency TransactionAmount() const;
    void SetTransactionAmount(Currency v);
    std::string CountryCode() const { return GetValueID(58); }
    void SetCountryCode(const std::string& v);
    std::string MerchantName() const { return GetValueID(59); }
    void SetMerchantName(const std::string& v);
    std::string MerchantCity() const { return GetValueID(60); }
    void SetMerchantCity(const std::string& v);
    std::string PostalCode() const { return GetValueID(61); }
    void SetPostalCode(const std::string& v);
    std::string TxId() const { return additionalData_.GetValueID(5); }
    void SetTxId(const std::string& v);
    std::string CRC16() const { return GetValueID(63); }
    void SetCRC16(const std::string& v);
    // Of the elements as they stand (after SetAsString or a build).
    TKitPIXTipoBRCode Tipo() const;

    // The templates, read-only views for callers that inspect a parsed code.
    const TKitEMVList& MerchantAccountInformation() const { return merchantAccount_; }
    const TKitEMVList& AdditionalDataField() const { return additionalData_; }

protected:
    virtual void ChecarTxId(const std::string& txid);
    virtual void AddDefaultValues();
    // Raised unless IgnoreErrors.
    void TratarErroBRCode(const std::string& message) const;
    std::string buildText();

    TKitEMVList merchantAccount_;       // 26
    TKitEMVList merchantAccountOther_;  // 27
    TKitEMVList additionalData_;        // 62
    TKitEMVList unreserved_;            // 80
};

class TKitPIXQRCodeEstatico : public TKitBRCode {
public:
    TKitPIXQRCodeEstatico();
    std::string AsString() override;
    using TKitBRCode::SetAsString;

    std::string PixKey() const { return merchantAccount_.GetValueID(1); }
    void SetPixKey(const std::string& v);
    TKitPIXTipoChave PixKeyType() const { return IdentificarTipoChave(PixKey()); }
    std::string AdditionalInfo() const { return merchantAccount_.GetValueID(2); }
    void SetAdditionalInfo(const std::string& v);
    std::int64_t pss() const;
    void Setpss(std::int64_t v);

protected:
    void ChecarTxId(const std::string& txid) override;
    void AddDefaultValues() override;
};

class TKitPIXQRCodeDinamico : public TKitBRCode {
public:
    TKitPIXQRCodeDinamico();
    std::string AsString() override;
    using TKitBRCode::SetAsString;

    std::string URL() const { return merchantAccount_.GetValueID(25); }
    void SetURL(const std::string& v);

protected:
    void ChecarTxId(const std::string& txid) override;
    void AddDefaultValues() override;
};

}  // namespace pdv::pix
