/*
 * Translates between the enumerations of the fiscal documents and the texts or numbers written for
 * them. Most conversions are thin wrappers that pair one constant table with the EnumToStr,
 * TryStrToEnum or StrToEnum template, so the table order carries the meaning. State codes and
 * schema names have small searches of their own. Event codes are written from a table but read
 * back through a registry of converters, filled at start-up and looked up by document kind; that
 * registry is the only state that changes here.
 */
#include "dfe/KitDFe.Conversao.h"

#include <vector>

#include "platform/kit/KitStr.h"

namespace pdv::dfe {

namespace {

using SV = std::string_view;

// In these tables the position is the enum value, so an entry and its member must be added or
// moved together: taProducao is 0 and gives "1". A swapped pair would still compile and write the
// wrong code.
constexpr std::array<SV, 2> kTipoAmbiente{"1", "2"};
constexpr std::array<SV, 6> kTipoImpressao{"0", "1", "2", "3", "4", "5"};
constexpr std::array<SV, 4> kProcessoEmissao{"0", "1", "2", "3"};
constexpr std::array<SV, 2> kTipoNFe{"0", "1"};
// The text is not the ordinal: tieSim is 1 and gives "1", but tieNao is 2 and gives "0". Casting
// the enum to a number would be wrong.
constexpr std::array<SV, 3> kIndicadorEx{"", "1", "0"};
constexpr std::array<SV, 3> kTpIntegra{"", "1", "2"};
// Codes may skip numbers: inNaoContribuinte is member 2 and is written "9".
constexpr std::array<SV, 3> kIndIEDest{"1", "2", "9"};
// The empty first entry makes an absent value legal when reading: StrToTpEnteGov("") returns
// tcgNenhum instead of throwing. Tables without an empty entry, such as kTipoAmbiente, reject
// empty text.
constexpr std::array<SV, 5> kTpEnteGov{"", "1", "2", "3", "4"};
constexpr std::array<SV, 3> kTpOperGov{"", "1", "2"};
constexpr std::array<SV, 2> kIndAceitacao{"0", "1"};
constexpr std::array<SV, 11> kOrigem{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ""};
// Codes follow the member order, not numeric order, and some repeat: cst90, cstICMSOutraUF and
// cstPart90 all give "90". A search by text would stop at the first of them, so the group members
// cannot be recovered from the code alone.
constexpr std::array<SV, 33> kCSTIcms{
    "", "00", "10", "20", "30", "40", "41", "45", "50", "51", "60", "70", "80", "81", "90", "90",
    "SN", "10", "90", "41", "60", "02", "15", "53", "61", "01", "12", "13", "14", "21", "72", "73", "74"};
constexpr std::array<SV, 11> kCSOSN{"", "101", "102", "103", "201", "202", "203", "300", "400", "500", "900"};
// Same positions as kCSOSN, but several codes share one group: 103, 300 and 400 map to "102", and
// 203 maps to "202". Changing the member order means changing both tables.
constexpr std::array<SV, 11> kGrupoICMSSN{"", "101", "102", "102", "201", "202", "202", "102", "102", "500", "900"};
// Serves both TCSTPis and TCSTCofins, which works because the two enums list their members in the
// same order. A code added to one enum has to be added to the other and here.
constexpr std::array<SV, 33> kCSTPisCofins{
    "01", "02", "03", "04", "05", "06", "07", "08", "09", "49", "50", "51", "52", "53", "54", "55", "56",
    "60", "61", "62", "63", "64", "65", "66", "67", "70", "71", "72", "73", "74", "75", "98", "99"};
// RTISSNenhum is the last member, 6, yet is written "0", so zero stands at the end.
constexpr std::array<SV, 7> kRegTribISSQN{"1", "2", "3", "4", "5", "6", "0"};
constexpr std::array<SV, 2> kIndIncentivo{"1", "2"};
constexpr std::array<SV, 19> kCSTIBSCBS{
    "", "000", "010", "011", "200", "220", "221", "222", "400", "410", "510", "515", "550", "620",
    "800", "810", "811", "820", "830"};
constexpr std::array<SV, 14> kCCredPres{"", "01", "02", "03", "04", "05", "06", "07", "08", "09",
                                        "10", "11", "12", "13"};

// Indexed by TKitTipoEvento. Too many entries fail to compile, but too few leave empty codes at
// the end. Codes are not unique across document kinds: "110112" belongs to both teEncerramento and
// teCancSubst, "110115" to teNaoEmbarque and teInclusaoDFe. A code therefore needs its document
// kind to be read back, which StrToTpEventoDFe asks for.
constexpr std::array<SV, kTipoEventoCount> kTpEvento{
    "-99999", "110110", "110111", "210200", "210210", "210220", "210240", "110112", "110113",
    "110114", "110160", "310620", "510620", "110140", "610600", "610501", "610550", "610601",
    "610611", "990900", "111500", "111501", "111502", "111503", "411500", "411501", "411502",
    "411503", "610500", "990910", "000000", "610610", "610110", "110170", "310610", "110115",
    "310611", "610614", "610510", "610514", "610554", "610615", "790700", "240130", "240131",
    "240140", "240150", "240160", "240170", "440130", "440140", "440150", "440160", "110112",
    "110116", "110180", "110181", "110115", "240140", "240150", "240170", "110116", "110117",
    "310112", "110130", "110131", "110150", "610130", "610131", "110117", "110118", "610111",
    "110190", "110191", "110192", "110193", "110750", "110751", "510630", "110001", "112110",
    "112120", "112130", "112140", "211110", "211120", "211124", "211128", "211130", "211140",
    "211150", "212110", "212120", "112150"};

// Descriptive names (folder names of event files); "" for members without one.
constexpr std::array<SV, kTipoEventoCount> kTpEventoDesc{
    "NaoMapeado", "CCe", "Cancelamento", "ManifDestConfirmacao", "ManifDestCiencia",
    "ManifDestDesconhecimento", "ManifDestOperNaoRealizada", "Encerramento", "EPEC",
    "InclusaoCondutor", "MultiModal", "RegistroPassagem", "RegistroPassagemBRId", "EPECNFe",
    "RegistroCTe", "RegistroPassagemNFeCancelado", "RegistroPassagemNFeRFID", "CTeCancelado",
    "MDFeCancelado", "VistoriaSuframa", "PedProrrog1", "PedProrrog2", "CanPedProrrog1",
    "CanPedProrrog2", "EventoFiscoPP1", "EventoFiscoPP2", "EventoFiscoCPP1", "EventoFiscoCPP2",
    "RegistroPassagemNFe", "ConfInternalizacao", "CTeAutorizado", "MDFeAutorizado",
    "PrestDesacordo", "GTV", "MDFeAutorizado2", "NaoEmbarque", "MDFeCancelado2",
    "MDFeAutorizadoComCTe", "RegPasNfeProMDFe", "RegPasNfeProMDFeCte", "RegPasAutMDFeComCte",
    "CancelamentoMDFeAutComCTe", "AverbacaoExportacao", "AutCteComplementar",
    "CancCteComplementar", "CTeSubstituicao", "CTeAnulacao", "LiberacaoEPEC",
    "LiberacaoPrazoCanc", "AutorizadoRedespacho", "AutorizadoRedespIntermed",
    "AutorizadoSubcontratacao", "AutorizadoServMultimodal", "CancelamentoPorSubstituicao",
    "AlteracaoPoltrona", "", "", "", "", "", "", "", "ExcessoBagagem", "EncerramentoFisco",
    "ComprEntregaNFe", "CancComprEntregaNFe", "AtorInteressadoNFe", "ComprEntregaCTe",
    "CancComprEntregaCTe", "", "", "CancPrestDesacordo", "InsucessoEntregaCTe",
    "CancInsucessoEntregaCTe", "", "", "ConcFinanceira", "CancConcFinanceira",
    "RegistroPassagemMDFe", "CancGenerico", "PagIntegLibCredPresAdq", "ImporALCZFM",
    "PerecPerdaRouboFurtoTranspContratFornec", "FornecNaoRealizPagAntec", "SolicApropCredPres",
    "DestItemConsPessoal", "PerecPerdaRouboFurtoTranspContratAqu",
    "AceiteDebitoApuracaoNotaCredito", "ImobilizacaoItem", "SolicApropCredCombustivel",
    "SolicApropCredBensServicos", "ManifPedTransfCredIBSSucessao",
    "ManifPedTransfCredCBSSucessao", "AtualizacaoDataPrevisaoEntrega"};

struct UFEntry { SV uf; int code; };
// Searched from the start in both directions, so the order is free, but abbreviations and codes
// must both stay unique. SP and 35 find each other.
constexpr UFEntry kUF[27] = {
    {"AC", 12}, {"AL", 27}, {"AP", 16}, {"AM", 13}, {"BA", 29}, {"CE", 23}, {"DF", 53},
    {"ES", 32}, {"GO", 52}, {"MA", 21}, {"MT", 51}, {"MS", 50}, {"MG", 31}, {"PA", 15},
    {"PB", 25}, {"PR", 41}, {"PE", 26}, {"PI", 22}, {"RJ", 33}, {"RN", 24}, {"RS", 43},
    {"RO", 11}, {"RR", 14}, {"SC", 42}, {"SP", 35}, {"SE", 28}, {"TO", 17}};

// Holds the enumerator names of TSchemaDFe in their order, because StrToSchemaDFe casts the
// position found to the enum.
constexpr std::array<SV, 16> kSchemaDFe{
    "schresNFe", "schresEvento", "schprocNFe", "schprocEventoNFe", "schresCTe", "schprocCTe",
    "schprocCTeOS", "schprocEventoCTe", "schresMDFe", "schprocMDFe", "schprocEventoMDFe",
    "schresBPe", "schprocBPe", "schprocEventoBPe", "schprocGTVe", "schprocCTeSimp"};

// A function-local static is built on first use, so a converter registered from another source
// file's static initialiser still finds the vector ready.
std::vector<TStrToTpEventoDFe>& registry() {
    static std::vector<TStrToTpEventoDFe> r;
    return r;
}

}  // namespace

std::string FormatInvalido(std::string_view fmt, std::string_view s) {
    std::string r(fmt);
    const auto p = r.find("%s");
    // Calling replace at npos would throw out_of_range; a format without a placeholder comes back
    // unchanged.
    if (p != std::string::npos) r.replace(p, 2, s);
    return r;
}

std::string TipoAmbienteToStr(TKitTipoAmbiente v) { return EnumToStr(kTipoAmbiente, v); }
bool TryStrToTipoAmbiente(std::string_view s, TKitTipoAmbiente& v) { return TryStrToEnum(kTipoAmbiente, s, v); }
// StrToTipoAmbiente("3") throws EKitException ending in "TKitTipoAmbiente: 3"; callers reading
// doubtful text can use the Try form and avoid the exception. The other raising conversions built
// on StrToEnum work the same way.
TKitTipoAmbiente StrToTipoAmbiente(std::string_view s) {
    return StrToEnum<TKitTipoAmbiente>(kTipoAmbiente, s, "Valor string inválido para TKitTipoAmbiente: %s");
}
std::string TipoImpressaoToStr(TKitTipoImpressao v) { return EnumToStr(kTipoImpressao, v); }
std::string ProcessoEmissaoToStr(TKitProcessoEmissao v) { return EnumToStr(kProcessoEmissao, v); }
std::string TipoNFeToStr(TTipoNFe v) { return EnumToStr(kTipoNFe, v); }
std::string IndicadorExToStr(TIndicadorEx v) { return EnumToStr(kIndicadorEx, v); }
std::string TpIntegraToStr(TtpIntegra v) { return EnumToStr(kTpIntegra, v); }
std::string IndIEDestToStr(TindIEDest v) { return EnumToStr(kIndIEDest, v); }
std::string TpEnteGovToStr(TtpEnteGov v) { return EnumToStr(kTpEnteGov, v); }
bool TryStrToTpEnteGov(std::string_view s, TtpEnteGov& v) { return TryStrToEnum(kTpEnteGov, s, v); }
TtpEnteGov StrToTpEnteGov(std::string_view s) {
    return StrToEnum<TtpEnteGov>(kTpEnteGov, s, "Valor string inválido para TtpEnteGov: %s");
}
std::string TpOperGovToStr(TtpOperGov v) { return EnumToStr(kTpOperGov, v); }
bool TryStrToTpOperGov(std::string_view s, TtpOperGov& v) { return TryStrToEnum(kTpOperGov, s, v); }
TtpOperGov StrToTpOperGov(std::string_view s) {
    return StrToEnum<TtpOperGov>(kTpOperGov, s, "Valor string inválido para TtpOperGov: %s");
}
std::string IndAceitacaoToStr(TIndAceitacao v) { return EnumToStr(kIndAceitacao, v); }
bool TryStrToIndAceitacao(std::string_view s, TIndAceitacao& v) { return TryStrToEnum(kIndAceitacao, s, v); }
TIndAceitacao StrToIndAceitacao(std::string_view s) {
    return StrToEnum<TIndAceitacao>(kIndAceitacao, s, "Valor string inválido para TIndAceitacao: %s");
}

std::string OrigemMercadoriaToStr(TOrigemMercadoria v) { return EnumToStr(kOrigem, v); }
std::string CSTIcmsToStr(TCSTIcms v) { return EnumToStr(kCSTIcms, v); }
std::string CSOSNIcmsToStr(TCSOSNIcms v) { return EnumToStr(kCSOSN, v); }
// Gives the group, not the code itself: csosn400 yields "102" here and "400" from CSOSNIcmsToStr.
std::string CSOSNIcmsToGrupoICMSSN(TCSOSNIcms v) { return EnumToStr(kGrupoICMSSN, v); }
std::string CSTPisToStr(TCSTPis v) { return EnumToStr(kCSTPisCofins, v); }
std::string CSTCofinsToStr(TCSTCofins v) { return EnumToStr(kCSTPisCofins, v); }
std::string RegTribISSQNToStr(TRegTribISSQN v) { return EnumToStr(kRegTribISSQN, v); }
std::string IndIncentivoToStr(TindIncentivo v) { return EnumToStr(kIndIncentivo, v); }
std::string CSTIBSCBSToStr(TCSTIBSCBS v) { return EnumToStr(kCSTIBSCBS, v); }
bool TryStrToCSTIBSCBS(std::string_view s, TCSTIBSCBS& v) { return TryStrToEnum(kCSTIBSCBS, s, v); }
TCSTIBSCBS StrToCSTIBSCBS(std::string_view s) {
    return StrToEnum<TCSTIBSCBS>(kCSTIBSCBS, s, "Valor string inválido para TCSTIBSCBS: %s");
}
std::string CCredPresToStr(TcCredPres v) { return EnumToStr(kCCredPres, v); }
bool TryStrToCCredPres(std::string_view s, TcCredPres& v) { return TryStrToEnum(kCCredPres, s, v); }
TcCredPres StrToCCredPres(std::string_view s) {
    return StrToEnum<TcCredPres>(kCCredPres, s, "Valor string inválido para TcCredPres: %s");
}

std::string TpEventoToStr(TKitTipoEvento v) { return EnumToStr(kTpEvento, v); }
// An empty result is normal for members such as teComprEntrega, so a caller building a folder name
// has to allow for it.
std::string TpEventoToDescStr(TKitTipoEvento v) { return EnumToStr(kTpEventoDesc, v); }

int UFToCUF(std::string_view uf) {
    for (const auto& e : kUF)
        if (e.uf == uf) return e.code;
    return -1;
}

// The -1 of a failed UFToCUF matches no entry and comes back as empty text.
std::string CUFToUF(int cuf) {
    for (const auto& e : kUF)
        if (e.code == cuf) return std::string(e.uf);
    return {};
}

TSchemaDFe StrToSchemaDFe(std::string_view s) {
    // Cuts at the first underscore; without one, find returns npos and substr keeps the whole
    // text. "procNFe_v4.00.xsd" becomes "procNFe", then "schprocNFe", which is position 2.
    std::string name(s.substr(0, s.find('_')));
    if (name.compare(0, 3, "sch") != 0) name = "sch" + name;
    for (std::size_t i = 0; i < kSchemaDFe.size(); ++i)
        if (SameText(kSchemaDFe[i], name)) return static_cast<TSchemaDFe>(i);
    // A plain runtime_error, so a handler for EKitException does not catch it. Empty text ends
    // here too, with the name "sch".
    throw std::runtime_error("\"" + name + "\" não é um valor TSchemaDFe válido.");
}

void RegistrarStrToTpEventoDFe(TStrToTpEventoMethod method, std::string_view nomeDFe) {
    const std::string nome = UpperCase(nomeDFe);
    // Names are stored in upper case, so "NFe" and "nfe" count as the same kind and the later
    // registration is dropped without notice.
    for (const auto& e : registry())
        if (e.NomeDFe == nome) return;
    registry().push_back({method, nome});
}

TKitTipoEvento StrToTpEventoDFe(bool& ok, const std::string& s, std::string_view nomeDFe) {
    const std::string nome = UpperCase(nomeDFe);
    // Set before the search, because a converter that would set it may not be found.
    ok = false;
    TKitTipoEvento result = teNaoMapeado;
    // The loop does not stop at a match, but registration keeps names unique, so at most one
    // converter runs and decides both ok and the result. An entry with a null method is skipped
    // and reads as unregistered.
    for (const auto& e : registry())
        if (e.NomeDFe == nome && e.StrToTpEventoMethod) result = e.StrToTpEventoMethod(ok, s);
    return result;
}

// Also frees the names, so a different converter can be registered under one of them afterwards.
void LimparRegistroStrToTpEventoDFe() { registry().clear(); }

}  // namespace pdv::dfe
