#pragma once
// NFC-e QR-code text (versions 1, 2 and 3), consultation address and the
// 36-digit contingency data key (NFC-e technical note 2015.002 and its
// revisions; QR-code v3 from NT 2025.001).
//
// These functions work on the values they need, so the document model is
// only read by the component (KitNFe) that gathers them.

#include <optional>
#include <functional>
#include <string>

#include "platform/kit/KitDateTime.h"
#include "platform/money/currency.h"

namespace pdv::dfe {

// The values of one document that enter its QR code and contingency key.
struct TDadosQRCode {
    std::string chave;          // 44 digits of the infNFe Id
    int cUF = 0;                // IBGE state code of ide.cUF
    int tpAmb = 2;              // 1 production, 2 homologation
    TDateTime dEmi = 0;         // ide.dEmi, local time of the issuer
    std::optional<int> dEmiFuso;  // its UTC offset as read (minutes); empty: the state's
    int tpNF = 1;               // 0 entry, 1 exit
    int tpEmis = 1;             // ide.tpEmis code
    std::string destCNPJCPF;    // dest CNPJ or CPF (as written)
    std::string destIdEstrangeiro;
    std::string destUF;         // recipient address state ("EX" abroad)
    int destCMun = 0;
    int emitCMun = 0;
    Currency vNF, vICMS, vST;
    std::string digestValue;    // Base64 text of the signature's DigestValue
};

// Signs a text with the shop's certificate: RSA with SHA-1, Base64 result.
using TAssinadorQRCode = std::function<std::string(const std::string&)>;

// State abbreviation of an IBGE state code ("" when unknown).
std::string UFparaSigla(int cUF);

// "yyyy-mm-ddThh:nn:ss-03:00" with the state's UTC offset at that moment.
std::string DataHoraComFuso(TDateTime dEmi, int cUF);
// The state's standard UTC offset at that local moment, in minutes (summer
// time included where it applied).
int FusoDaUF(TDateTime momento, int cUF);
// True when the state observed Brazilian summer time at that local moment
// (the last period ended in February 2019).
bool EmHorarioDeVerao(TDateTime momento, int cUF);

// Each byte of the text as two upper-case hexadecimal digits.
std::string TextoParaHex(const std::string& texto);
// SHA-1 of the bytes as 40 upper-case hexadecimal digits.
std::string Sha1Hex(const std::string& texto);

// Throws EKitDFeException "CSC/IdCSC não configurado" when one is empty.
void ExigirCSC(const std::string& idCSC, const std::string& csc);

// QR-code texts; `base` is the address read from the table for that version.
std::string MontarQRCodeV1(const std::string& base, const TDadosQRCode& d,
                           const std::string& idCSC, const std::string& csc);
std::string MontarQRCodeV2(const std::string& base, const TDadosQRCode& d,
                           const std::string& idCSC, const std::string& csc);
std::string MontarQRCodeV3(const std::string& base, const TDadosQRCode& d,
                           const TAssinadorQRCode& assinar);

// 35 digits and a modulo-11 check digit (FS-DA/contingency paper forms).
std::string MontarChaveContingencia(const TDadosQRCode& d);

}  // namespace pdv::dfe
