#pragma once
// TdmForte: the bank-slip component with its page report, as the main data
// module's slip helpers (Udados.Boleto.h) use it. One instance lives for the
// whole run (dmForte).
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

// The program-wide instance (set by whoever creates the module first).
extern TdmForte* dmForte;

}  // namespace pdv::receivables
