#pragma once
// TdmForte: the bank-slip component with its page report, as the main data
// module's slip helpers (Udados.Boleto.h) use it; they are handed the
// instance they work on.
#include "platform/boleto/KitBoleto.h"

#include <QString>

namespace pdv::receivables {

// The bank's registration web-service settings of the company.
struct TBoletoWebService {
    bool IndicadorPix = false;
    QString ClientID;
    QString ClientSecret;  // secret: never shown or logged
    QString KeyUser;       // secret: never shown or logged
};

class TdmForte {
public:
    TdmForte() = default;
    TdmForte(const TdmForte&) = delete;
    TdmForte& operator=(const TdmForte&) = delete;

    pdv::boleto::TKitBoleto KitBoleto;
    pdv::boleto::TKitBoletoReport& KitBoletoReport() { return KitBoleto.Report; }
    TBoletoWebService WebService;
};

}  // namespace pdv::receivables
