#pragma once
// Small helpers of the NF-e writer: text, number and date forms, the access
// key, and the registry-code checks the writer's alerts are made of.

#include <cstdio>
#include <string>

#include "dfe/KitNFeQRCode.h"
#include "platform/kit/KitDateTime.h"
#include "platform/kit/KitStr.h"
#include "platform/validators/KitValidador.h"

namespace pdv::nfe::util {

inline std::string SoNumeros(const std::string& s) { return pdv::OnlyNumber(s); }
inline std::string Trim(const std::string& s) { return pdv::Trim(s); }
// Blanks and control characters removed at both ends.
inline std::string TrimControle(const std::string& s) { return pdv::Trim(s); }
inline std::size_t Utf8Len(const std::string& s) { return pdv::Utf8Length(s); }

// A number kept as text in the model ("04", "123"): its value, 0 when not a number.
int Inteiro(const std::string& s);
// The layout version as the versao attribute carries it ("4.00").
std::string FormatarVersao(double v);
inline std::string DataHoraComFuso(pdv::TDateTime dt, int cUF) { return pdv::dfe::DataHoraComFuso(dt, cUF); }
inline std::string DataHoraSemFuso(pdv::TDateTime dt) { return pdv::FormatIsoDateTime(dt); }
// "yyyy-mm" of a date (accrual periods of the reform groups); "" for no date.
std::string AnoMes(pdv::TDateTime dt);
// True when the calendar day of dt comes after the given day.
bool DataDepoisDe(pdv::TDateTime dt, int ano, int mes, int dia);

// ---- access key (NF-e manual, section 5.4) ----
// The 44-digit key with an 8-digit numeric code; a code of 0 is drawn from a
// cryptographic source (never the document number nor a forbidden sequence),
// -1 counts as 0, -2 and below give eight zeros.
std::string GerarChaveAcesso(int cUF, pdv::TDateTime dEmi, const std::string& cnpjCpf, int serie, int nNF,
                             int tpEmis, int cNF, int modelo);
bool CalcularDigitoChaveAcesso(const std::string& chave43, int& digito);
bool ValidarChaveAcesso(const std::string& chave);
int ExtrairDigitoChaveAcesso(const std::string& chave);
int ExtrairCodigoNumericoChaveAcesso(const std::string& chave);

// ---- registry codes ----
bool ValidarCodigoUF(int cUF);
bool ValidarUF(const std::string& uf);
bool ValidarCodigoMunicipio(int cMun);
// 1: in the BACEN list; 0: not in the list but with a valid check digit; -1 otherwise.
int ValidarCodigoPais(int cPais);
bool ValidarAAMM(const std::string& aamm);
bool ValidarMod(int modelo, double versao);
bool ValidarNRE(const std::string& nre);
bool ValidarNDraw(const std::string& ndraw);
bool ValidarRECOPI(const std::string& recopi);
bool ValidarNVE(const std::string& nve);
bool ValidarISUF(const std::string& isuf);
bool ValidarCListServ(int item);
inline bool ValidarIE(const std::string& ie, const std::string& uf) { return pdv::ValidarIEDoc(ie, uf).empty(); }
// The GTIN validator's message ("" when the code is valid).
inline std::string ValidarGTINMensagem(const std::string& gtin) {
    return pdv::ValidarDocumento(pdv::TKitValTipoDocto::GTIN, gtin);
}
// Street number padded to three digits when asked and it is one or two digits.
std::string FormatarNumeroEndereco(bool ajustar, const std::string& nro);
// Municipality look-ups of the IBGE table (no table in this build: not found).
int ObterCodigoMunicipio(const std::string& nome, const std::string& uf, const std::string& pasta);
void ObterNomeMunicipio(int cMun, const std::string& pasta, std::string& uf, std::string& nome);
// NT 2018.005: Base64 of the SHA-1 of the CSRT followed by the 44-digit key.
std::string CalcularHashCSRT(const std::string& csrt, const std::string& chave);

}  // namespace pdv::nfe::util
