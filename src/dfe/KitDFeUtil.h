#pragma once
// Access key (chave de acesso) of the electronic fiscal documents and the
// small checks of the NF-e layout's registry codes, plus the XML text helpers
// of the signing road. Free functions; nothing here raises except
// ExtrairURIAssinatura. Inputs are std::string_view.

#include <string>
#include <string_view>

#include "dfe/KitDFeSSL.h"
#include "platform/kit/KitDateTime.h"

namespace pdv::dfe {

// ---- access key (44 digits: cUF AAMM CNPJ mod serie nNF tpEmis cNF cDV) ----

// codigo: -1 or 0 draws a random code, <= -2 writes zeros. siteAutorizador -1:
// an 8-digit code; otherwise that digit and a 7-digit code.
std::string GerarChaveAcesso(int cUF, pdv::TDateTime dataEmissao, std::string_view CNPJCPF, int serie, int numero,
                             int tipoEmissao, int codigo, int modelo = 55, int siteAutorizador = -1);
// A random numeric code (cryptographic source) that CodigoNumericoPermitido accepts.
int GerarCodigoDFe(int numeroDocumento, int digitos = 8);
// False when the code equals the document number or is a forbidden repetition/sequence.
bool CodigoNumericoPermitido(int codigo, int numeroDocumento, int digitos = 8);
// Modulus-11 check digit of the first 43 digits; false unless exactly 43 digits.
bool CalcularDigitoChaveAcesso(std::string_view chave43, int& digito);
bool ValidarChaveAcesso(std::string_view chave);
std::string FormatarChaveAcesso(std::string_view chave);  // groups of four

std::string ExtrairModeloChaveAcesso(std::string_view chave);
int ExtrairUFChaveAcesso(std::string_view chave);
int ExtrairSerieChaveAcesso(std::string_view chave);
int ExtrairCodigoNumericoChaveAcesso(std::string_view chave);
int ExtrairTipoEmissaoChaveAcesso(std::string_view chave);
int ExtrairDigitoChaveAcesso(std::string_view chave);
std::string ExtrairCNPJCPFChaveAcesso(std::string_view chave);

// ---- registry codes ----------------------------------------------------------
bool ValidarCodigoUF(int cUF);
bool ValidarUF(std::string_view uf);           // the 27 states and "EX"
bool ValidarCodigoMunicipio(int cMun);
int ValidarCodigoPais(int cPais);              // 1 listed, 0 check digit right, -1 wrong
bool ValidarAAMM(std::string_view aamm);
bool ValidarNRE(std::string_view nre);
bool ValidarNDraw(std::string_view nDraw);
bool ValidarRECOPI(std::string_view recopi);
bool ValidarNVE(std::string_view nve);
bool ValidarISUF(std::string_view isuf);
bool ValidarCListServ(int cListServ);           // item 01.01 is 101
bool ValidarMod(int modelo, double versao);
bool ValidarNumeros(std::string_view s);
bool ValidarCNPJ(std::string_view cnpj);
bool ValidarCPF(std::string_view cpf);
bool ValidarCNPJouCPF(std::string_view doc);
bool ValidarIE(std::string_view ie, std::string_view uf);
bool ValidarGTIN(std::string_view gtin);
bool ValidarPrefixoGTIN(std::string_view gtin);

// ---- formatting ------------------------------------------------------------------
std::string FormatarNumeroEndereco(bool preencher, std::string_view numero);  // 7 -> 007
std::string FormatarNumeroDocumentoFiscal(std::string_view numero);          // 000.012.345

// ---- XML text helpers ---------------------------------------------------------------
bool XmlContemAssinatura(std::string_view xml);
// The empty Signature element the signer fills, on one line.
std::string MontarModeloSignature(std::string_view URI, bool comCertificado, std::string_view signatureAttributes,
                                  bool exclusiveC14N, std::string_view signatureValueAttributes,
                                  TSSLDgst digest = dgstSHA1);
// Value of attribute (default "Id") from the first <elemento; "" when absent.
// Raises EKitDFeException on a missing quote.
std::string ExtrairURIAssinatura(std::string_view xml, std::string_view elemento = "",
                                 std::string_view atributo = "Id");
// The element with its namespace declaration (wrapping its content in one
// declaring ns when the text has none), behind the text's XML declaration.
std::string ObterElementoComNamespace(std::string_view xml, std::string_view elemento, std::string_view ns);

// SHA-1 of CSRT + key, Base64 (NF-e technical note 2018.005).
std::string CalcularHashCSRT(std::string_view CSRT, std::string_view chave);
// Now in the configured zone: fuso "" keeps the machine's clock (system mode),
// otherwise an offset text such as "-04:00" (the state's, or a manual one).
pdv::TDateTime AgoraNoFusoConfigurado(std::string_view fuso);

// The XML declares UTF-8 ("encoding" and "utf-8" in its first 50 characters).
bool DeclaraUTF8(const std::string& xml);
// The document without the "<?xml ... ?>" it begins with, as it goes into
// another document (a SOAP body, an nfeProc).
std::string SemDeclaracao(const std::string& xml);

}  // namespace pdv::dfe
