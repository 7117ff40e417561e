#pragma once
// PayGo Web: the library's numeric codes, the PayGo network table and the
// response built from what the library reports after a transaction.
//
// The PWINFO/PWRET/PWOPER/PWCNF values are part of PGWebLib's call interface
// (the provider's integration manual); they must not be renumbered.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tef/api/KitTEFAPIComum.h"

namespace pdv::tef {

// ---- codes -------------------------------------------------------------------

namespace pgw {
// Information identifiers used by name in the code.
enum : uint16_t {
    PWINFO_RET = 0, PWINFO_OPERATION = 2, PWINFO_PPPPWD = 3, PWINFO_POSID = 17, PWINFO_AUTNAME = 21, PWINFO_AUTVER = 22,
    PWINFO_AUTDEV = 23, PWINFO_DESTTCPIP = 27, PWINFO_MERCHCNPJCPF = 28, PWINFO_AUTCAP = 36, PWINFO_TOTAMNT = 37,
    PWINFO_CURRENCY = 38, PWINFO_CURREXP = 39, PWINFO_FISCALREF = 40, PWINFO_CARDTYPE = 41, PWINFO_PRODUCTNAME = 42,
    PWINFO_DATETIME = 49, PWINFO_REQNUM = 50, PWINFO_AUTHSYST = 53, PWINFO_VIRTMERCH = 54, PWINFO_AUTMERCHID = 56,
    PWINFO_FINTYPE = 59, PWINFO_INSTALLMENTS = 60, PWINFO_INSTALLMDATE = 61, PWINFO_RESULTMSG = 66, PWINFO_CNFREQ = 67,
    PWINFO_AUTLOCREF = 68, PWINFO_AUTEXTREF = 69, PWINFO_AUTHCODE = 70, PWINFO_AUTDATETIME = 72, PWINFO_DISCOUNTAMT = 73,
    PWINFO_CASHBACKAMT = 74, PWINFO_CARDNAME = 75, PWINFO_BOARDINGTAX = 77, PWINFO_TIPAMOUNT = 78,
    PWINFO_INSTALLM1AMT = 79, PWINFO_INSTALLMAMNT = 80, PWINFO_RCPTFULL = 82, PWINFO_RCPTMERCH = 83,
    PWINFO_RCPTCHOLDER = 84, PWINFO_RCPTCHSHORT = 85, PWINFO_TRNORIGDATE = 87, PWINFO_TRNORIGNSU = 88,
    PWINFO_TRNORIGAMNT = 96, PWINFO_TRNORIGAUTH = 98, PWINFO_PROCESSMSG = 111, PWINFO_TRNORIGREQNUM = 114,
    PWINFO_TRNORIGTIME = 115, PWINFO_CNCDSPMSG = 116, PWINFO_CNCPPMSG = 117, PWINFO_TRNORIGLOCREF = 120,
    PWINFO_CARDENTMODE = 192, PWINFO_CARDFULLPAN = 193, PWINFO_CARDEXPDATE = 194, PWINFO_CARDNAMESTD = 196,
    PWINFO_CARDPARCPAN = 200, PWINFO_BARCODENTMODE = 233, PWINFO_BARCODE = 234, PWINFO_MERCHADDDATA4 = 243,
    PWINFO_RCPTPRN = 244, PWINFO_AUTHMNGTUSER = 245, PWINFO_AUTHTECHUSER = 246, PWINFO_TRNORIGAUTHCODE = 254,
    PWINFO_PAYMNTTYPE = 7969, PWINFO_CHOLDERNAME = 7992, PWINFO_MERCHNAMEPDC = 7993, PWINFO_DEFAULTCARDPARCPAN = 8002,
    PWINFO_AUTHPOSQRCODE = 8055, PWINFO_USINGPINPAD = 32513, PWINFO_PPCOMMPORT = 32514, PWINFO_IDLEPROCTIME = 32516,
    PWINFO_PNDAUTHSYST = 32517, PWINFO_PNDVIRTMERCH = 32518, PWINFO_PNDREQNUM = 32519, PWINFO_PNDAUTLOCREF = 32520,
    PWINFO_PNDAUTEXTREF = 32521, PWINFO_PPINFO = 32533, PWINFO_DSPQRPREF = 32592, PWINFO_DATETIMERCPT = 48910,
    PWINFO_CONFTRANSIDENT = 65500
};
enum : int16_t {
    PWRET_OK = 0, PWRET_INVPARAM = -2499, PWRET_NOTINST = -2498, PWRET_MOREDATA = -2497, PWRET_NODATA = -2496,
    PWRET_DISPLAY = -2495, PWRET_INVCALL = -2494, PWRET_NOTHING = -2493, PWRET_BUFOVFLW = -2492, PWRET_CANCEL = -2491,
    PWRET_TIMEOUT = -2490, PWRET_TRNNOTINIT = -2488, PWRET_DLLNOTINIT = -2487, PWRET_FALLBACK = -2486,
    PWRET_WRITERR = -2485, PWRET_PPCOMERR = -2484, PWRET_NOMANDATORY = -2483, PWRET_INVALIDTRN = -2482,
    PWRET_FROMHOSTPENDTRN = -2599, PWRET_PPS_CANCEL = -2113, PWRET_PPS_TIMEOUT = -2112, PWRET_PPS_CANCEL2 = -402,
    PWRET_PPS_TIMEOUT2 = -400
};
enum : uint8_t {
    PWOPER_NULL = 0, PWOPER_REPRINT = 16, PWOPER_RPTTRUNC = 17, PWOPER_RPTDETAIL = 18, PWOPER_RPTSUMMARY = 21,
    PWOPER_ADMIN = 32, PWOPER_SALE = 33, PWOPER_SALEVOID = 34, PWOPER_PREPAID = 35, PWOPER_CHECKINQ = 36,
    PWOPER_CRDBALINQ = 38, PWOPER_SETTLEMNT = 40, PWOPER_PREAUTH = 41, PWOPER_BILLPAYMENT = 52, PWOPER_VERSION = 252
};
enum : uint32_t {
    PWCNF_CNF_AUTO = 289, PWCNF_CNF_MANU_AUT = 12833, PWCNF_REV_MANU_AUT = 12849, PWCNF_REV_PRN_AUT = 78129,
    PWCNF_REV_DISP_AUT = 143665, PWCNF_REV_COMM_AUT = 209201, PWCNF_REV_ABORT = 274737, PWCNF_REV_OTHER_AUT = 471345,
    PWCNF_REV_PWR_AUT = 536881, PWCNF_REV_FISC_AUT = 602417
};
enum : uint8_t {
    PWDAT_MENU = 1, PWDAT_TYPED = 2, PWDAT_CARDINF = 3, PWDAT_PPENTRY = 5, PWDAT_PPENCPIN = 6, PWDAT_CARDOFF = 9,
    PWDAT_CARDONL = 10, PWDAT_PPCONF = 11, PWDAT_BARCODE = 12, PWDAT_PPREMCRD = 13, PWDAT_PPGENCMD = 14,
    PWDAT_PPDATAPOSCNF = 16, PWDAT_USERAUTH = 17, PWDAT_DSPCHECKOUT = 18, PWDAT_TSTKEY = 19, PWDAT_DSPQRCODE = 20
};
enum : uint8_t {
    PWVAL_Nenhuma = 0, PWVAL_NaoVazio = 1, PWVAL_Modulo10 = 2, PWVAL_CPF_CNPJ = 3, PWVAL_MMAA = 4, PWVAL_DDMMAA = 5,
    PWVAL_DuplaDigitacao = 6
};
enum : uint8_t { PWTYP_ReadOnly = 0, PWTYP_Numerico = 1, PWTYP_Alfabetico = 2, PWTYP_AlfaNume = 3, PWTYP_AlfaNumEsp = 7 };
// The six codes that mean the customer or the library gave up, not a fault.
bool CodigoCancelamentoOuTempo(int16_t ret);
// Identifiers whose value is a secret or card data: never logged or kept
// as the library gives them (card number masked, the others left out).
bool InfoSigilosa(uint16_t info);
}  // namespace pgw

std::string NomePWINFO(uint16_t v);
std::string NomePWRET(int16_t v);
std::string NomePWOPER(uint8_t v);
std::string NomePWCNF(uint32_t v);
std::string NomePWDAT(uint8_t v);
std::string NomePWVAL(uint8_t v);
std::string NomePWTYP(uint8_t v);
std::string NomePWDPIN(uint16_t v);
// Every named identifier from 2 to 49040 except PWINFO_PPINFO: what is read
// back after each transaction.
const std::vector<uint16_t>& InfosLidasAposTransacao();

uint8_t CodigoOperacaoPWOPER(TKitTEFOperacao Operacao);
uint32_t CodigoConfirmacaoPWCNF(TKitTEFStatusTransacao Status);
int32_t ConverterMoeda(uint16_t MoedaISO4217);

// ---- PayGo network table -------------------------------------------------------

struct TKitTEFPayGoRede {
    TKitTEFPayGoRede() { Clear(); }
    void Clear() { Codigo = 0; NomeTrad.clear(); NomePGWeb.clear(); CodSATCFe = 0; CNPJ.clear(); }
    int32_t Codigo;
    std::string NomeTrad, NomePGWeb;
    int32_t CodSATCFe;
    std::string CNPJ;
};

class TKitTEFPayGoTabelaRedes {
public:
    // An empty file name means "RedesPayGo.txt" beside the executable.
    explicit TKitTEFPayGoTabelaRedes(const std::string& AFileName = {}, const std::string& AResourceName = {});

    void Load();
    const TKitTEFPayGoRede* Find(int32_t ACodigo);
    const TKitTEFPayGoRede* FindPGWeb(std::string_view ANomePGWeb);
    // The rows of a table text: "#" comments, five "|" fields (optionally in
    // double quotes); rows with fewer fields or a non-integer code skipped.
    void InterpretarLinhas(std::string_view texto);

    const std::string& FileName() const { return fFileName; }
    // Raises EKitTEFErro "Arquivo: %s não encontrado" for a missing file.
    void SetFileName(const std::string& v);
    const std::string& ResourceName() const { return fResourceName; }
    int Count() const { return int(fRedes.size()); }
    const TKitTEFPayGoRede& Objects(int i) const { return fRedes.at(size_t(i)); }
    int Add(const TKitTEFPayGoRede& r) { fRedes.push_back(r); return Count() - 1; }
    bool Carregada() const { return fCarregada; }

    // The built-in table text.
    static std::string_view TabelaEmbutida();

private:
    std::string fFileName, fResourceName;
    std::vector<TKitTEFPayGoRede> fRedes;
    bool fCarregada = false;
};

// The program's one table, made on first use.
TKitTEFPayGoTabelaRedes& TabelaRedesPayGo();

// ---- the response ----------------------------------------------------------------

class TKitTEFRespPayGoWeb : public TKitTEFResp {
public:
    void ConteudoToProperty() override;
    std::vector<TKitTEFChaveCartao> ChavesDadosCartao() const override;

private:
    void MontarComprovantes();
    void MontarParcelas();
};

// Splits at the first "="; false (both empty) without "=" or with an empty name.
bool SepararChaveValor(std::string_view AKeyValueStr, std::string& Chave, std::string& Valor);
// The library's lines "N=valor" into the response's content (N-000), then
// the PayGo Web mapping.
void PreencherRespostaPayGoWeb(const TKitTEFParametros& DadosDaTransacao, TKitTEFResp& Resposta);

}  // namespace pdv::tef
