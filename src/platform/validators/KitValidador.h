#pragma once
// Validators of Brazilian registry documents and trade item numbers, used by
// the whole program. Each returns "" when the document is valid and a short
// Portuguese message otherwise.

#include <string>
#include <string_view>

namespace pdv {

enum class TKitValTipoDocto { CPF, CNPJ, InscEstadual, GTIN, PrefixoGTIN };

// complemento: the state abbreviation for InscEstadual; unused otherwise.
std::string ValidarDocumento(TKitValTipoDocto tipo, std::string_view documento,
                             std::string_view complemento = "");

// CPF: 11 digits, two modulus-11 check digits (punctuation ignored).
std::string ValidarCPFDoc(std::string_view cpf);
// CNPJ: 14 characters, the first 12 digits or capital letters (alphanumeric
// CNPJ), two modulus-11 check digits over the characters' ASCII value - 48.
std::string ValidarCNPJDoc(std::string_view cnpj);
// State registration (Inscrição Estadual) of the state uf; "ISENTO" is valid.
std::string ValidarIEDoc(std::string_view ie, std::string_view uf);
// Abbreviation of a Brazilian state or "DF" (upper case).
std::string ValidarUFDoc(std::string_view uf);
// GTIN-8, -12, -13 or -14 with its modulus-10 check digit.
std::string ValidarGTINDoc(std::string_view gtin);
// The GS1 company prefix of a GTIN is one assigned to a GS1 member organisation
// (restricted-circulation and coupon ranges are refused).
std::string ValidarPrefixoGTINDoc(std::string_view gtin);

// Check digit of the digits for the GS1 modulus-10 rule.
int DigitoGTIN(std::string_view digitsWithoutCheck);

}  // namespace pdv
