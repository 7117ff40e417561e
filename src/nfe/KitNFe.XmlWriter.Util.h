#pragma once
// Small helpers of the NF-e writer: text, number and date forms, the access
// key, and the registry-code checks the writer's alerts are made of.

#include <cstdio>
#include <string>

#include "dfe/KitDFeUtil.h"
#include "dfe/KitNFeQRCode.h"
#include "platform/kit/KitDateTime.h"
#include "platform/kit/KitStr.h"
#include "platform/validators/KitValidador.h"

namespace pdv::nfe::util {

// The alert of a field whose content fails its check.
inline constexpr const char* kInvalido = "Conteúdo inválido";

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

// ---- access key and registry codes of the fiscal core ----
using pdv::dfe::ExtrairCodigoNumericoChaveAcesso;
using pdv::dfe::ExtrairDigitoChaveAcesso;
using pdv::dfe::FormatarNumeroEndereco;
using pdv::dfe::ValidarAAMM;
using pdv::dfe::ValidarChaveAcesso;
using pdv::dfe::ValidarCListServ;
using pdv::dfe::ValidarCodigoMunicipio;
using pdv::dfe::ValidarCodigoPais;
using pdv::dfe::ValidarCodigoUF;
using pdv::dfe::ValidarIE;
using pdv::dfe::ValidarISUF;
using pdv::dfe::ValidarMod;
using pdv::dfe::ValidarNDraw;
using pdv::dfe::ValidarNRE;
using pdv::dfe::ValidarNVE;
using pdv::dfe::ValidarRECOPI;
using pdv::dfe::ValidarUF;
using pdv::dfe::CalcularHashCSRT;

// The 44-digit key with an 8-digit numeric code (a code of 0 is drawn).
inline std::string GerarChaveAcesso(int cUF, pdv::TDateTime dEmi, const std::string& cnpjCpf, int serie, int nNF,
                                    int tpEmis, int cNF, int modelo) {
    return pdv::dfe::GerarChaveAcesso(cUF, dEmi, cnpjCpf, serie, nNF, tpEmis, cNF, modelo, -1);
}

// The GTIN validator's message ("" when the code is valid).
inline std::string ValidarGTINMensagem(const std::string& gtin) {
    return pdv::ValidarDocumento(pdv::TKitValTipoDocto::GTIN, gtin);
}
// Municipality look-ups of the IBGE list carried in the program: the code of
// a name in a state (0 when none), and the state and name of a code (both
// empty when the code is not in the list).
int ObterCodigoMunicipio(const std::string& nome, const std::string& uf, const std::string& pasta);
void ObterNomeMunicipio(int cMun, const std::string& pasta, std::string& uf, std::string& nome);

}  // namespace pdv::nfe::util
