#pragma once
// BR Code text of a PIX charge built element by element (EMV merchant-
// presented QR code: ID, two-digit length, value; CRC-16 last), and its QR
// picture, drawn here with libqrencode: the payload never goes to a third party.

#include <cstdint>
#include <string>
#include <vector>

#include "pix/PixUtils.h"
#include "platform/money/currency.h"

namespace pdv::pix {

// One pixel per module, quiet zone included; true is a dark module.
struct TQrBitmap {
    int Width = 0;
    int Height = 0;
    std::vector<bool> Dark;  // row by row
    bool Pixel(int x, int y) const { return Dark[std::size_t(y) * Width + x]; }
};

class TQrCode {
public:
    void SetPixKey(std::string v) { pixKey_ = std::move(v); }
    void SetDescription(std::string v) { description_ = std::move(v); }
    // Payload location of a dynamic charge as the bank returns it (no scheme).
    void SetLocation(std::string v) { location_ = std::move(v); }
    void SetMerchantName(std::string v) { merchantName_ = std::move(v); }
    void SetMerchantCity(std::string v) { merchantCity_ = std::move(v); }
    void SetTxId(std::string v) { txId_ = std::move(v); }
    void SetAmount(Currency v);  // 0 or less: "Valor inválido para PIX."
    void SetUniquePayment(bool v) { uniquePayment_ = v; }

    // Always built from the properties.
    std::string PayLoad() const;
    // A payload given from outside (the bank's); used by the pictures only.
    void SetPayLoad(std::string v) { storedPayload_ = std::move(v); }
    const std::string& StoredPayLoad() const { return storedPayload_; }

    // PNG, 200 x 200 pixels; raises when the text cannot be encoded.
    std::string QrCode() const;
    TQrBitmap QrCodeBitmap() const;

    bool QrCodeFromAPI = false;

    static constexpr int kPictureSize = 200;

private:
    std::string pictureText() const;

    std::string pixKey_, description_, location_, merchantName_, merchantCity_, txId_;
    Currency amount_;
    bool uniquePayment_ = false;
    std::string storedPayload_;
};

// Greyscale PNG of a bitmap scaled by whole pixels per module and centred on
// a white square of `size` pixels (at least the bitmap's own size).
std::string QrBitmapToPng(const TQrBitmap& bitmap, int size);

}  // namespace pdv::pix
