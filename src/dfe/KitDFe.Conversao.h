#pragma once
// Coded values shared by every fiscal e-document: the enumerations, the newer
// conversion family (one text per member, exact match, Try and raising forms),
// the IBGE state codes, the schema name of a distributed document and the
// registry of per-document-kind event-code converters.
//
// Older-family conversions (case ignored, last match wins, ok flag) live in
// dfe/pcnConversao.h. Enumerations are unscoped uint8_t enums numbered from 0;
// the member order is the layout's and is binding.

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pdv::dfe {

// General exception of the fiscal code (message in UTF-8).
class EKitException : public std::runtime_error {
public:
    explicit EKitException(const std::string& msg) : std::runtime_error(msg) {}
};

// ---- enumerations without conversion of their own ------------------------

enum TKitTipoCampo : std::uint8_t {
    tcStr, tcInt, tcInt64, tcDat, tcDatHor, tcEsp, tcDe1, tcDe2, tcDe3, tcDe4, tcDe5, tcDe6,
    tcDe7, tcDe8, tcDe10, tcHor, tcDatCFe, tcHorCFe, tcDatVcto, tcDatHorCFe, tcBool, tcStrOrig,
    tcNumStr, tcDatUSA, tcBoolStr, tcDatBol };
enum TKitTagAssinatura : std::uint8_t { taSempre, taNunca, taSomenteSeAssinada, taSomenteParaNaoAssinada };
enum TPosRecibo : std::uint8_t { prCabecalho, prRodape, prEsquerda };
enum TPosReciboLayout : std::uint8_t { prlPadrao, prlBarra };
enum TSchemaDFe : std::uint8_t {
    schresNFe, schresEvento, schprocNFe, schprocEventoNFe, schresCTe, schprocCTe, schprocCTeOS,
    schprocEventoCTe, schresMDFe, schprocMDFe, schprocEventoMDFe, schresBPe, schprocBPe,
    schprocEventoBPe, schprocGTVe, schprocCTeSimp };

// ---- identification and emission ------------------------------------------

enum TKitTipoAmbiente : std::uint8_t { taProducao, taHomologacao };                       // tpAmb
enum TKitTipoEmissao : std::uint8_t {                                                     // tpEmis
    teNormal, teContingencia, teSCAN, teDPEC, teFSDA, teSVCAN, teSVCRS, teSVCSP, teOffLine };
enum TKitTipoImpressao : std::uint8_t {                                                   // tpImp
    tiSemGeracao, tiRetrato, tiPaisagem, tiSimplificado, tiNFCe, tiMsgEletronica };
enum TKitProcessoEmissao : std::uint8_t {                                                 // procEmi
    peAplicativoContribuinte, peAvulsaFisco, peAvulsaContribuinte, peContribuinteAplicativoFisco };
enum TTipoNFe : std::uint8_t { tnEntrada, tnSaida };                                      // tpNF
enum TIndicadorEx : std::uint8_t { tieNenhum, tieSim, tieNao };                           // "", "1", "0"
enum TtpIntegra : std::uint8_t { tiNaoInformado, tiPagIntegrado, tiPagNaoIntegrado };     // tpIntegra
enum TindIEDest : std::uint8_t { inContribuinte, inIsento, inNaoContribuinte };           // 1, 2, 9
enum TtpEnteGov : std::uint8_t { tcgNenhum, tcgUniao, tcgEstados, tcgDistritoFederal, tcgMunicipios };
enum TtpOperGov : std::uint8_t { togNenhum, togFornecimento, togRecebimentoPag };
enum TIndAceitacao : std::uint8_t { iaNaoAceite, iaAceite };
enum TSituacaoDFe : std::uint8_t { snAutorizado, snDenegado, snCancelado, snEncerrado };   // cSitNFe
enum TModal : std::uint8_t {
    mdRodoviario, mdAereo, mdAquaviario, mdFerroviario, mdDutoviario, mdMultimodal };

// ---- tax situation codes ----------------------------------------------------

enum TOrigemMercadoria : std::uint8_t {                                                   // orig
    oeNacional, oeEstrangeiraImportacaoDireta, oeEstrangeiraAdquiridaBrasil,
    oeNacionalConteudoImportacaoSuperior40, oeNacionalProcessosBasicos,
    oeNacionalConteudoImportacaoInferiorIgual40, oeEstrangeiraImportacaoDiretaSemSimilar,
    oeEstrangeiraAdquiridaBrasilSemSimilar, oeNacionalConteudoImportacaoSuperior70,
    oeReservadoParaUsoFuturo, oeVazio };
// ICMS CST. cstICMSOutraUF, cstPart10/90 and cstRep41/60 name other ICMS groups
// of the layout (ICMSST, ICMSPart) and carry the codes 90, 10, 90, 41, 60.
enum TCSTIcms : std::uint8_t {
    cstVazio, cst00, cst10, cst20, cst30, cst40, cst41, cst45, cst50, cst51, cst60, cst70, cst80,
    cst81, cst90, cstICMSOutraUF, cstICMSSN, cstPart10, cstPart90, cstRep41, cstRep60, cst02,
    cst15, cst53, cst61, cst01, cst12, cst13, cst14, cst21, cst72, cst73, cst74 };
enum TCSOSNIcms : std::uint8_t {
    csosnVazio, csosn101, csosn102, csosn103, csosn201, csosn202, csosn203, csosn300, csosn400,
    csosn500, csosn900 };
enum TCSTPis : std::uint8_t {
    pis01, pis02, pis03, pis04, pis05, pis06, pis07, pis08, pis09, pis49, pis50, pis51, pis52,
    pis53, pis54, pis55, pis56, pis60, pis61, pis62, pis63, pis64, pis65, pis66, pis67, pis70,
    pis71, pis72, pis73, pis74, pis75, pis98, pis99 };
enum TCSTCofins : std::uint8_t {
    cof01, cof02, cof03, cof04, cof05, cof06, cof07, cof08, cof09, cof49, cof50, cof51, cof52,
    cof53, cof54, cof55, cof56, cof60, cof61, cof62, cof63, cof64, cof65, cof66, cof67, cof70,
    cof71, cof72, cof73, cof74, cof75, cof98, cof99 };
enum TRegTribISSQN : std::uint8_t {
    RTISSMicroempresaMunicipal, RTISSEstimativa, RTISSSociedadeProfissionais, RTISSCooperativa,
    RTISSMEI, RTISSMEEPP, RTISSNenhum };
enum TindIncentivo : std::uint8_t { iiSim, iiNao };
enum TCSTIBSCBS : std::uint8_t {
    cstNenhum, cst000, cst010, cst011, cst200, cst220, cst221, cst222, cst400, cst410, cst510,
    cst515, cst550, cst620, cst800, cst810, cst811, cst820, cst830 };
enum TcCredPres : std::uint8_t {
    cpNenhum, cp01, cp02, cp03, cp04, cp05, cp06, cp07, cp08, cp09, cp10, cp11, cp12, cp13 };
// CF-e only
enum TRegTrib : std::uint8_t { RTRegimeNormal, RTSimplesNacional };
enum TindRatISSQN : std::uint8_t { irSim, irNao };
enum TindRegra : std::uint8_t { irArredondamento, irTruncamento };
enum TCodigoMP : std::uint8_t {
    mpDinheiro, mpCheque, mpCartaodeCredito, mpCartaodeDebito, mpCreditoLoja, mpValeAlimentacao,
    mpValeRefeicao, mpValePresente, mpValeCombustivel, mpBoletoBancario, mpDepositoBancario,
    mpPagamentoInstantaneo, mpTransfBancario, mpProgramaFidelidade, mpSemPagamento, mpOutros };

// ---- event types (tpEvento) ---------------------------------------------------

enum TKitTipoEvento : std::uint8_t {
    teNaoMapeado, teCCe, teCancelamento, teManifDestConfirmacao, teManifDestCiencia,
    teManifDestDesconhecimento, teManifDestOperNaoRealizada, teEncerramento, teEPEC,
    teInclusaoCondutor, teMultiModal, teRegistroPassagem, teRegistroPassagemBRId, teEPECNFe,
    teRegistroCTe, teRegistroPassagemNFeCancelado, teRegistroPassagemNFeRFID, teCTeCancelado,
    teMDFeCancelado, teVistoriaSuframa, tePedProrrog1, tePedProrrog2, teCanPedProrrog1,
    teCanPedProrrog2, teEventoFiscoPP1, teEventoFiscoPP2, teEventoFiscoCPP1, teEventoFiscoCPP2,
    teRegistroPassagemNFe, teConfInternalizacao, teCTeAutorizado, teMDFeAutorizado,
    tePrestDesacordo, teGTV, teMDFeAutorizado2, teNaoEmbarque, teMDFeCancelado2,
    teMDFeAutorizadoComCTe, teRegPasNfeProMDFe, teRegPasNfeProMDFeCte, teRegPasAutMDFeComCte,
    teCancelamentoMDFeAutComCTe, teAverbacaoExportacao, teAutCteComplementar,
    teCancCteComplementar, teCTeSubstituicao, teCTeAnulacao, teLiberacaoEPEC,
    teLiberacaoPrazoCanc, teAutorizadoRedespacho, teautorizadoRedespIntermed,
    teAutorizadoSubcontratacao, teautorizadoServMultimodal, teCancSubst, teAlteracaoPoltrona,
    teComprEntrega, teCancComprEntrega, teInclusaoDFe, teAutorizadoSubstituicao,
    teAutorizadoAjuste, teLiberacaoPrazoCancelado, tePagamentoOperacao, teExcessoBagagem,
    teEncerramentoFisco, teComprEntregaNFe, teCancComprEntregaNFe, teAtorInteressadoNFe,
    teComprEntregaCTe, teCancComprEntregaCTe, teConfirmaServMDFe, teAlteracaoPagtoServMDFe,
    teCancPrestDesacordo, teInsucessoEntregaCTe, teCancInsucessoEntregaCTe,
    teInsucessoEntregaNFe, teCancInsucessoEntregaNFe, teConcFinanceira, teCancConcFinanceira,
    teRegistroPassagemMDFe, teCancGenerico, tePagIntegLibCredPresAdq, teImporALCZFM,
    tePerecPerdaRouboFurtoTranspContratFornec, teFornecNaoRealizPagAntec, teSolicApropCredPres,
    teDestItemConsPessoal, tePerecPerdaRouboFurtoTranspContratAqu,
    teAceiteDebitoApuracaoNotaCredito, teImobilizacaoItem, teSolicApropCredCombustivel,
    teSolicApropCredBensServicos, teManifPedTransfCredIBSSucessao,
    teManifPedTransfCredCBSSucessao, teAtualizacaoDataPrevisaoEntrega };
inline constexpr std::size_t kTipoEventoCount = 94;

// ---- newer-family mechanism (usable by every conversion table) ---------------

// Text form: the table entry at the member's position ("" when out of range).
template <class E, std::size_t N>
std::string EnumToStr(const std::array<std::string_view, N>& table, E v) {
    const auto i = static_cast<std::size_t>(v);
    return i < N ? std::string(table[i]) : std::string();
}
// Try form: first entry equal to the text (exact, case-sensitive); out untouched on failure.
template <class E, std::size_t N>
bool TryStrToEnum(const std::array<std::string_view, N>& table, std::string_view s, E& out) {
    for (std::size_t i = 0; i < N; ++i)
        if (table[i] == s) { out = static_cast<E>(i); return true; }
    return false;
}
// Formats a "... %s" message with the text read (first %s only).
std::string FormatInvalido(std::string_view fmt, std::string_view s);
// Raising form: EKitException with fmt ("Valor string inválido para T...: %s").
template <class E, std::size_t N>
E StrToEnum(const std::array<std::string_view, N>& table, std::string_view s, std::string_view fmt) {
    E out{};
    if (!TryStrToEnum(table, s, out)) throw EKitException(FormatInvalido(fmt, s));
    return out;
}

// ---- newer-family conversions -------------------------------------------------

std::string TipoAmbienteToStr(TKitTipoAmbiente v);
bool TryStrToTipoAmbiente(std::string_view s, TKitTipoAmbiente& v);
TKitTipoAmbiente StrToTipoAmbiente(std::string_view s);
std::string TipoImpressaoToStr(TKitTipoImpressao v);
std::string ProcessoEmissaoToStr(TKitProcessoEmissao v);
std::string TipoNFeToStr(TTipoNFe v);
std::string IndicadorExToStr(TIndicadorEx v);
std::string TpIntegraToStr(TtpIntegra v);
std::string IndIEDestToStr(TindIEDest v);
std::string TpEnteGovToStr(TtpEnteGov v);
bool TryStrToTpEnteGov(std::string_view s, TtpEnteGov& v);
TtpEnteGov StrToTpEnteGov(std::string_view s);
std::string TpOperGovToStr(TtpOperGov v);
bool TryStrToTpOperGov(std::string_view s, TtpOperGov& v);
TtpOperGov StrToTpOperGov(std::string_view s);
std::string IndAceitacaoToStr(TIndAceitacao v);
bool TryStrToIndAceitacao(std::string_view s, TIndAceitacao& v);
TIndAceitacao StrToIndAceitacao(std::string_view s);

std::string OrigemMercadoriaToStr(TOrigemMercadoria v);
std::string CSTIcmsToStr(TCSTIcms v);
std::string CSOSNIcmsToStr(TCSOSNIcms v);
// Suffix of the Simples Nacional ICMS group name ("ICMSSN" + suffix).
std::string CSOSNIcmsToGrupoICMSSN(TCSOSNIcms v);
std::string CSTPisToStr(TCSTPis v);
std::string CSTCofinsToStr(TCSTCofins v);
std::string RegTribISSQNToStr(TRegTribISSQN v);
std::string IndIncentivoToStr(TindIncentivo v);
std::string CSTIBSCBSToStr(TCSTIBSCBS v);
bool TryStrToCSTIBSCBS(std::string_view s, TCSTIBSCBS& v);
TCSTIBSCBS StrToCSTIBSCBS(std::string_view s);
std::string CCredPresToStr(TcCredPres v);
bool TryStrToCCredPres(std::string_view s, TcCredPres& v);
TcCredPres StrToCCredPres(std::string_view s);

// Event code (tpEvento) of a type, and its descriptive name (folder names; "" for some).
std::string TpEventoToStr(TKitTipoEvento v);
std::string TpEventoToDescStr(TKitTipoEvento v);

// ---- state codes ----------------------------------------------------------------

// IBGE code of a state abbreviation (exact, upper case); -1 when unknown.
int UFToCUF(std::string_view uf);
// Abbreviation of an IBGE state code; "" when unknown.
std::string CUFToUF(int cuf);

// Schema of a distributed document, e.g. "resNFe_v1.01.xsd" -> schresNFe.
// Throws std::runtime_error("\"schX\" não é um valor TSchemaDFe válido.").
TSchemaDFe StrToSchemaDFe(std::string_view s);

// ---- event-converter registry -------------------------------------------------

using TStrToTpEventoMethod = TKitTipoEvento (*)(bool& ok, const std::string& s);
struct TStrToTpEventoDFe {
    TStrToTpEventoMethod StrToTpEventoMethod = nullptr;
    std::string NomeDFe;  // upper case
};
// Registers a converter for a kind of document ("NFe"); the first one per name
// wins. Call only during start-up (the registry takes no lock).
void RegistrarStrToTpEventoDFe(TStrToTpEventoMethod method, std::string_view nomeDFe);
// teNaoMapeado with ok false when no converter is registered under the name.
TKitTipoEvento StrToTpEventoDFe(bool& ok, const std::string& s, std::string_view nomeDFe);
// Empties the registry (shutdown; tests).
void LimparRegistroStrToTpEventoDFe();

}  // namespace pdv::dfe
