/*
 * Translates between the library's numeric codes and the program's own terms, keeps the table of
 * acquirer networks, and turns a finished transaction into the response the checkout uses.
 * PreencherRespostaPayGoWeb copies the "number=value" lines into the response's content, and
 * ConteudoToProperty then spreads that content over the fields. Its last steps build the receipts
 * and the instalment plan from both the content and the fields already set, so they must follow
 * the main loop. The network table is one shared object that loads at the first lookup and gives
 * the acquirer's CNPJ and SAT code.
 */
#include "tef/adapters/paygoweb/KitTEFPayGoWebComum.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <map>

#include "platform/dynlib/KitDynLib.h"
#include "platform/kit/KitInteiro.h"
#include "platform/kit/KitStr.h"

namespace pdv::tef {

namespace {

// Each row type holds the code in the width the library uses for that family, and the template
// Nome relies on the two member names being the same in each of them.
struct NomeInfo {
    uint16_t v;
    const char* n;
};
// Serves two purposes: it names codes for the log, and InfosLidasAposTransacao builds its list
// from it. A row added with a code from 2 to 49040 therefore also joins that list, in the position
// it has here.
constexpr NomeInfo kPWINFO[] = {
    {0, "PWINFO_RET"},
    {2, "PWINFO_OPERATION"},
    {3, "PWINFO_PPPPWD"},
    {9, "PWINFO_LOCALIP"},
    {10, "PWINFO_GATEWAY"},
    {11, "PWINFO_SUBNETMASK"},
    {12, "PWINFO_SSID"},
    {17, "PWINFO_POSID"},
    {21, "PWINFO_AUTNAME"},
    {22, "PWINFO_AUTVER"},
    {23, "PWINFO_AUTDEV"},
    {27, "PWINFO_DESTTCPIP"},
    {28, "PWINFO_MERCHCNPJCPF"},
    {36, "PWINFO_AUTCAP"},
    {37, "PWINFO_TOTAMNT"},
    {38, "PWINFO_CURRENCY"},
    {39, "PWINFO_CURREXP"},
    {40, "PWINFO_FISCALREF"},
    {41, "PWINFO_CARDTYPE"},
    {42, "PWINFO_PRODUCTNAME"},
    {49, "PWINFO_DATETIME"},
    {50, "PWINFO_REQNUM"},
    {53, "PWINFO_AUTHSYST"},
    {54, "PWINFO_VIRTMERCH"},
    {56, "PWINFO_AUTMERCHID"},
    {58, "PWINFO_PHONEFULLNO"},
    {59, "PWINFO_FINTYPE"},
    {60, "PWINFO_INSTALLMENTS"},
    {61, "PWINFO_INSTALLMDATE"},
    {62, "PWINFO_PRODUCTID"},
    {66, "PWINFO_RESULTMSG"},
    {67, "PWINFO_CNFREQ"},
    {68, "PWINFO_AUTLOCREF"},
    {69, "PWINFO_AUTEXTREF"},
    {70, "PWINFO_AUTHCODE"},
    {71, "PWINFO_AUTRESPCODE"},
    {72, "PWINFO_AUTDATETIME"},
    {73, "PWINFO_DISCOUNTAMT"},
    {74, "PWINFO_CASHBACKAMT"},
    {75, "PWINFO_CARDNAME"},
    {76, "PWINFO_ONOFF"},
    {77, "PWINFO_BOARDINGTAX"},
    {78, "PWINFO_TIPAMOUNT"},
    {79, "PWINFO_INSTALLM1AMT"},
    {80, "PWINFO_INSTALLMAMNT"},
    {82, "PWINFO_RCPTFULL"},
    {83, "PWINFO_RCPTMERCH"},
    {84, "PWINFO_RCPTCHOLDER"},
    {85, "PWINFO_RCPTCHSHORT"},
    {87, "PWINFO_TRNORIGDATE"},
    {88, "PWINFO_TRNORIGNSU"},
    {89, "PWINFO_SALDOVOUCHER"},
    {96, "PWINFO_TRNORIGAMNT"},
    {98, "PWINFO_TRNORIGAUTH"},
    {108, "PWINFO_LANGUAGE"},
    {111, "PWINFO_PROCESSMSG"},
    {114, "PWINFO_TRNORIGREQNUM"},
    {115, "PWINFO_TRNORIGTIME"},
    {116, "PWINFO_CNCDSPMSG"},
    {117, "PWINFO_CNCPPMSG"},
    {120, "PWINFO_TRNORIGLOCREF"},
    {135, "PWINFO_AUTHSYSTEXTENDED"},
    {192, "PWINFO_CARDENTMODE"},
    {193, "PWINFO_CARDFULLPAN"},
    {194, "PWINFO_CARDEXPDATE"},
    {196, "PWINFO_CARDNAMESTD"},
    {197, "PWINFO_PRODNAMEDESC"},
    {200, "PWINFO_CARDPARCPAN"},
    {207, "PWINFO_CHOLDVERIF"},
    {214, "PWINFO_EMVRESPCODE"},
    {216, "PWINFO_AID"},
    {233, "PWINFO_BARCODENTMODE"},
    {234, "PWINFO_BARCODE"},
    {240, "PWINFO_MERCHADDDATA1"},
    {241, "PWINFO_MERCHADDDATA2"},
    {242, "PWINFO_MERCHADDDATA3"},
    {243, "PWINFO_MERCHADDDATA4"},
    {244, "PWINFO_RCPTPRN"},
    {245, "PWINFO_AUTHMNGTUSER"},
    {246, "PWINFO_AUTHTECHUSER"},
    {250, "PWINFO_MERCHNAMERCPT"},
    {251, "PWINFO_PRODESTABRCPT"},
    {252, "PWINFO_PRODCLIRCPT"},
    {253, "PWINFO_EMVCRYPTTYPE"},
    {254, "PWINFO_TRNORIGAUTHCODE"},
    {7969, "PWINFO_PAYMNTTYPE"},
    {7990, "PWINFO_GRAPHICRCPHEADER"},
    {7991, "PWINFO_GRAPHICRCPFOOTER"},
    {7992, "PWINFO_CHOLDERNAME"},
    {7993, "PWINFO_MERCHNAMEPDC"},
    {8000, "PWINFO_TRANSACDESCRIPT"},
    {8001, "PWINFO_ARQC"},
    {8002, "PWINFO_DEFAULTCARDPARCPAN"},
    {8003, "PWINFO_SOFTDESCRIPTOR"},
    {8004, "PWINFO_RCPTADDINFOESTABCLI"},
    {8005, "PWINFO_RCPTADDINFOCLI"},
    {8006, "PWINFO_RCPTADDINFOESTAB"},
    {8025, "PWINFO_SPLITPAYMENT"},
    {8055, "PWINFO_AUTHPOSQRCODE"},
    {8065, "PWINFO_WALLETUSERIDTYPE"},
    {8081, "PWINFO_RCPTECVID"},
    {32513, "PWINFO_USINGPINPAD"},
    {32514, "PWINFO_PPCOMMPORT"},
    {32516, "PWINFO_IDLEPROCTIME"},
    {32517, "PWINFO_PNDAUTHSYST"},
    {32518, "PWINFO_PNDVIRTMERCH"},
    {32519, "PWINFO_PNDREQNUM"},
    {32520, "PWINFO_PNDAUTLOCREF"},
    {32521, "PWINFO_PNDAUTEXTREF"},
    {32522, "PWINFO_LOCALINFO1"},
    {32523, "PWINFO_SERVERPND"},
    {32533, "PWINFO_PPINFO"},
    {32534, "PWINFO_RESULTID"},
    {32535, "PWINFO_DSPCHECKOUT1"},
    {32536, "PWINFO_DSPCHECKOUT2"},
    {32537, "PWINFO_DSPCHECKOUT3"},
    {32538, "PWINFO_DSPCHECKOUT4"},
    {32539, "PWINFO_DSPCHECKOUT5"},
    {32540, "PWINFO_CTLSCAPTURE"},
    {32541, "PWINFO_CHOLDERGRARCP"},
    {32542, "PWINFO_MERCHGRARCP"},
    {32543, "PWINFO_AUTADDRESS"},
    {32544, "PWINFO_APN"},
    {32545, "PWINFO_LIBVERSION"},
    {32560, "PWINFO_TSTKEYTYPE"},
    {32562, "PWINFO_TKPINDUKPT3DES"},
    {32563, "PWINFO_TKPINMK3DES"},
    {32564, "PWINFO_TKPINMKDES"},
    {32565, "PWINFO_TKDADOSDUKPT3DES"},
    {32566, "PWINFO_TKDADOSMK3DES"},
    {32567, "PWINFO_TKDADOSMKDES"},
    {32568, "PWINFO_DSPTESTKEY"},
    {32569, "PWINFO_GETKSNPIN"},
    {32576, "PWINFO_GETKSNDATA"},
    {32577, "PWINFO_PINDUKPT3DESNAME"},
    {32578, "PWINFO_PINMK3DESNAME"},
    {32579, "PWINFO_PINMKDESNAME"},
    {32580, "PWINFO_DATADUKPT3DESNAME"},
    {32581, "PWINFO_DATAMK3DESNAME"},
    {32582, "PWINFO_DATAMKDESNAME"},
    {32583, "PWINFO_SERNUM"},
    {32584, "PWINFO_MACADDR"},
    {32585, "PWINFO_IMEI"},
    {32586, "PWINFO_IPADDRESS"},
    {32587, "PWINFO_SSID_IDX"},
    {32588, "PWINFO_DNSSERVER_P"},
    {32589, "PWINFO_DNSSERVER_S"},
    {32590, "PWINFO_OSVERSION"},
    {32591, "PWINFO_APPDOWNLOADVER"},
    {32592, "PWINFO_DSPQRPREF"},
    {32593, "PWINFO_SELFATT"},
    {40722, "PWINFO_GRAPHICRCP"},
    {40727, "PWINFO_OPERATIONORIG"},
    {48902, "PWINFO_DUEAMNT"},
    {48905, "PWINFO_READJUSTEDAMNT"},
    {48909, "PWINFO_TRNORIGDATETIME"},
    {48910, "PWINFO_DATETIMERCPT"},
    {49040, "PWINFO_UNIQUEID"},
    {65500, "PWINFO_CONFTRANSIDENT"},
};
// Signed, because the library's return codes are negative except for PWRET_OK.
struct NomeRet {
    int16_t v;
    const char* n;
};
// Success has two entries, 0 for the library itself and -2100 for the PIN-pad layer, so a
// comparison with zero does not recognise the second. Numbers without a row, such as -2476, are
// still shown by Nome with their digits.
constexpr NomeRet kPWRET[] = {
    {-2599, "PWRET_FROMHOSTPENDTRN"},
    {-2598, "PWRET_FROMHOSTPOSAUTHERR"},
    {-2597, "PWRET_FROMHOSTUSRAUTHERR"},
    {-2596, "PWRET_FROMHOST"},
    {-2595, "PWRET_TLVERR"},
    {-2594, "PWRET_SRVINVPARAM"},
    {-2593, "PWRET_REQPARAM"},
    {-2592, "PWRET_HOSTCONNUNK"},
    {-2591, "PWRET_INTERNALERR"},
    {-2590, "PWRET_BLOCKED"},
    {-2589, "PWRET_FROMHOSTTRNNFOUND"},
    {-2588, "PWRET_PARAMSFILEERR"},
    {-2587, "PWRET_NOCARDENTMODE"},
    {-2586, "PWRET_INVALIDVIRTMERCH"},
    {-2585, "PWRET_HOSTTIMEOUT"},
    {-2584, "PWRET_CONFIGREQUIRED"},
    {-2583, "PWRET_HOSTCONNERR"},
    {-2582, "PWRET_HOSTCONNLOST"},
    {-2581, "PWRET_FILEERR"},
    {-2580, "PWRET_PINPADERR"},
    {-2579, "PWRET_MAGSTRIPEERR"},
    {-2578, "PWRET_PPCRYPTERR"},
    {-2577, "PWRET_SSLCERTERR"},
    {-2576, "PWRET_SSLNCONN"},
    {-2575, "PWRET_GPRSATTACHFAILED"},
    {-2574, "PWRET_EMVDENIEDCARD"},
    {-2573, "PWRET_EMVDENIEDHOST"},
    {-2572, "PWRET_NOLINE"},
    {-2571, "PWRET_NOANSWER"},
    {-2570, "PWRET_SYNCERROR"},
    {-2569, "PWRET_CRCERR"},
    {-2568, "PWRET_DECOMPERR"},
    {-2567, "PWRET_PROTERR"},
    {-2566, "PWRET_NOSIM"},
    {-2565, "PWRET_SIMERROR"},
    {-2564, "PWRET_SIMBLOCKED"},
    {-2563, "PWRET_PPPNEGFAILED"},
    {-2562, "PWRET_WIFICONNERR"},
    {-2561, "PWRET_WIFINOTFOUND"},
    {-2560, "PWRET_COMPERR"},
    {-2559, "PWRET_INVALIDCPFCNPJ"},
    {-2558, "PWRET_APNERROR"},
    {-2557, "PWRET_WIFIAUTHERROR"},
    {-2556, "PWRET_QRCODEERR"},
    {-2555, "PWRET_QRCODENOTSUPPORTED"},
    {-2554, "PWRET_QRCODENOTFOUND"},
    {-2553, "PWRET_DEFAULT_COMM_ERROR"},
    {-2552, "PWRET_CTLSMAGSTRIPENOTALLOW"},
    {-2551, "PWRET_PARAMSFILEERRSIZE"},
    {-2550, "PWRET_EXPLOGMEMERR"},
    {-2549, "PWRET_EXPLOGPOSTERR"},
    {-2548, "PWRET_EXPLOGCONFIGERR"},
    {-2499, "PWRET_INVPARAM"},
    {-2498, "PWRET_NOTINST"},
    {-2497, "PWRET_MOREDATA"},
    {-2496, "PWRET_NODATA"},
    {-2495, "PWRET_DISPLAY"},
    {-2494, "PWRET_INVCALL"},
    {-2493, "PWRET_NOTHING"},
    {-2492, "PWRET_BUFOVFLW"},
    {-2491, "PWRET_CANCEL"},
    {-2490, "PWRET_TIMEOUT"},
    {-2489, "PWRET_PPNOTFOUND"},
    {-2488, "PWRET_TRNNOTINIT"},
    {-2487, "PWRET_DLLNOTINIT"},
    {-2486, "PWRET_FALLBACK"},
    {-2485, "PWRET_WRITERR"},
    {-2484, "PWRET_PPCOMERR"},
    {-2483, "PWRET_NOMANDATORY"},
    {-2482, "PWRET_INVALIDTRN"},
    {-2481, "PWRET_OFFINVCAP"},
    {-2480, "PWRET_OFFNOCARDENTMODE"},
    {-2479, "PWRET_OFFINVCARDENTMODE"},
    {-2478, "PWRET_OFFNOTABLECARDRANGE"},
    {-2477, "PWRET_OFFNOTABLEPRODUCT"},
    {-2475, "PWRET_OFFNOCARDFULLPAN"},
    {-2474, "PWRET_OFFINVCARDEXPDT"},
    {-2473, "PWRET_OFFCARDEXP"},
    {-2472, "PWRET_OFFNOTRACKS"},
    {-2471, "PWRET_OFFTRACKERR"},
    {-2470, "PWRET_OFFCHIPMANDATORY"},
    {-2469, "PWRET_OFFINVCARD"},
    {-2468, "PWRET_OFFINVCURR"},
    {-2467, "PWRET_OFFINVAMOUNT"},
    {-2466, "PWRET_OFFGREATERAMNT"},
    {-2465, "PWRET_OFFLOWERAMNT"},
    {-2464, "PWRET_OFFGREATERINST"},
    {-2463, "PWRET_OFFLOWERINST"},
    {-2462, "PWRET_OFFINVCARDTYPE"},
    {-2461, "PWRET_OFFINVFINTYPE"},
    {-2460, "PWRET_OFFINVINST"},
    {-2459, "PWRET_OFFGREATERINSTNUM"},
    {-2458, "PWRET_OFFLOWERINSTNUM"},
    {-2457, "PWRET_OFFMANDATORYCVV"},
    {-2456, "PWRET_OFFINVLASTFOUR"},
    {-2455, "PWRET_OFFNOAID"},
    {-2454, "PWRET_OFFNOFALLBACK"},
    {-2453, "PWRET_OFFNOPINPAD"},
    {-2452, "PWRET_OFFNOAPOFF"},
    {-2451, "PWRET_OFFTRNNEEDPP"},
    {-2450, "PWRET_OFFCARDNACCEPT"},
    {-2449, "PWRET_OFFTABLEERR"},
    {-2448, "PWOFF_OFFMAXTABERR"},
    {-2447, "PWRET_OFFINTERNAL1"},
    {-2446, "PWRET_OFFINTERNAL2"},
    {-2445, "PWRET_OFFINTERNAL3"},
    {-2444, "PWRET_OFFINTERNAL4"},
    {-2443, "PWRET_OFFINTERNAL5"},
    {-2442, "PWRET_OFFINTERNAL6"},
    {-2441, "PWRET_OFFINTERNAL7"},
    {-2440, "PWRET_OFFINTERNAL8"},
    {-2439, "PWRET_OFFINTERNAL9"},
    {-2438, "PWRET_OFFINTERNAL10"},
    {-2437, "PWRET_OFFINTERNAL11"},
    {-2436, "PWRET_OFFNOPRODUCT"},
    {-2435, "PWRET_OFFINTERNAL12"},
    {-2434, "PWRET_OFFINTERNAL13"},
    {-2433, "PWRET_OFFINTERNAL14"},
    {-2432, "PWRET_NOPINPAD"},
    {-2431, "PWRET_OFFINTERNAL15"},
    {-2430, "PWRET_OFFINTERNAL16"},
    {-2429, "PWRET_ABECSERRCOM"},
    {-2428, "PWRET_OFFCFGNOCARDRANGE"},
    {-2427, "PWRET_OFFCFGNOPRODUCT"},
    {-2426, "PWRET_OFFCFGNOTRANSACTION"},
    {-2425, "PWRET_OFFINTERNAL17"},
    {-2424, "PWRET_OFFINTERNAL18"},
    {-2423, "PWRET_PPABORT"},
    {-2422, "PWRET_OFFINTERNAL19"},
    {-2421, "PWRET_PPERRTREATMENT"},
    {-2420, "PWRET_INVPAYMENTMODE"},
    {-2419, "PWRET_OFFINVALIDOPER"},
    {-2418, "PWRET_OFFINTERNAL20"},
    {-2417, "PWRET_OFFINTERNAL21"},
    {-2200, "PWRET_PPS_XXX"},
    {-2185, "PWRET_PPS_CTLSSAPPNAUT"},
    {-2184, "PWRET_PPS_CTLSSAPPNAV"},
    {-2183, "PWRET_PPS_CTLSSPROBLEMS"},
    {-2182, "PWRET_PPS_CTLSSINVALIDAT"},
    {-2181, "PWRET_PPS_CTLSSCOMMERR"},
    {-2180, "PWRET_PPS_CTLSSMULTIPLE"},
    {-2176, "PWRET_PPS_ERRFALLBACK"},
    {-2175, "PWRET_PPS_VCINVCURR"},
    {-2174, "PWRET_PPS_CARDNOTEFFECT"},
    {-2173, "PWRET_PPS_LIMITEXC"},
    {-2172, "PWRET_PPS_NOBALANCE"},
    {-2171, "PWRET_PPS_CARDAPPNAUT"},
    {-2170, "PWRET_PPS_CARDAPPNAV"},
    {-2169, "PWRET_PPS_CARDINVDATA"},
    {-2168, "PWRET_PPS_CARDPROBLEMS"},
    {-2167, "PWRET_PPS_CARDINVALIDAT"},
    {-2166, "PWRET_PPS_CARDERRSTRUCT"},
    {-2165, "PWRET_PPS_CARDEXPIRED"},
    {-2164, "PWRET_PPS_CARDNAUTH"},
    {-2163, "PWRET_PPS_CARDBLOCKED"},
    {-2162, "PWRET_PPS_CARDINV"},
    {-2161, "PWRET_PPS_ERRCARD"},
    {-2160, "PWRET_PPS_DUMBCARD"},
    {-2152, "PWRET_PPS_SAMINV"},
    {-2151, "PWRET_PPS_NOSAM"},
    {-2150, "PWRET_PPS_SAMERR"},
    {-2144, "PWRET_PPS_PINBUSY"},
    {-2143, "PWRET_PPS_NOCARD"},
    {-2142, "PWRET_PPS_ERRPIN"},
    {-2141, "PWRET_PPS_MCDATAERR"},
    {-2140, "PWRET_PPS_INTERR"},
    {-2134, "PWRET_PPS_COMMTOUT"},
    {-2133, "PWRET_PPS_RSPERR"},
    {-2132, "PWRET_PPS_UNKNOWNSTAT"},
    {-2131, "PWRET_PPS_COMMERR"},
    {-2130, "PWRET_PPS_PORTERR"},
    {-2122, "PWRET_PPS_NOAPPSLIC"},
    {-2121, "PWRET_PPS_TABERR"},
    {-2120, "PWRET_PPS_TABEXP"},
    {-2118, "PWRET_PPS_NOFUNC"},
    {-2117, "PWRET_PPS_INVMODEL"},
    {-2116, "PWRET_PPS_EXECERR"},
    {-2115, "PWRET_PPS_NOTOPEN"},
    {-2114, "PWRET_PPS_ALREADYOPEN"},
    {-2113, "PWRET_PPS_CANCEL"},
    {-2112, "PWRET_PPS_TIMEOUT"},
    {-2111, "PWRET_PPS_INVPARM"},
    {-2110, "PWRET_PPS_INVCALL"},
    {-2108, "PWRET_PPS_BACKSP"},
    {-2107, "PWRET_PPS_F4"},
    {-2106, "PWRET_PPS_F3"},
    {-2105, "PWRET_PPS_F2"},
    {-2104, "PWRET_PPS_F1"},
    {-2102, "PWRET_PPS_NOTIFY"},
    {-2101, "PWRET_PPS_PROCESSING"},
    {-2100, "PWRET_PPS_OK"},
    {-402, "PWRET_PPS_CANCEL2"},
    {-400, "PWRET_PPS_TIMEOUT2"},
    {0, "PWRET_OK"},
};
// Also the row type of the PWDAT, PWVAL and PWTYP tables, whose codes fit in one byte as well.
struct NomeOper {
    uint8_t v;
    const char* n;
};
constexpr NomeOper kPWOPER[] = {
    {0, "PWOPER_NULL"},
    {1, "PWOPER_INSTALL"},
    {2, "PWOPER_PARAMUPD"},
    {16, "PWOPER_REPRINT"},
    {17, "PWOPER_RPTTRUNC"},
    {18, "PWOPER_RPTDETAIL"},
    {19, "PWOPER_REPRNTNTRANSACTION"},
    {20, "PWOPER_COMMTEST"},
    {21, "PWOPER_RPTSUMMARY"},
    {22, "PWOPER_TRANSACINQ"},
    {23, "PWOPER_ROUTINGINQ"},
    {32, "PWOPER_ADMIN"},
    {33, "PWOPER_SALE"},
    {34, "PWOPER_SALEVOID"},
    {35, "PWOPER_PREPAID"},
    {36, "PWOPER_CHECKINQ"},
    {37, "PWOPER_RETBALINQ"},
    {38, "PWOPER_CRDBALINQ"},
    {39, "PWOPER_INITIALIZ"},
    {40, "PWOPER_SETTLEMNT"},
    {41, "PWOPER_PREAUTH"},
    {42, "PWOPER_PREAUTVOID"},
    {43, "PWOPER_CASHWDRWL"},
    {44, "PWOPER_LOCALMAINT"},
    {45, "PWOPER_FINANCINQ"},
    {46, "PWOPER_ADDRVERIF"},
    {47, "PWOPER_SALEPRE"},
    {48, "PWOPER_LOYCREDIT"},
    {49, "PWOPER_LOYCREDVOID"},
    {50, "PWOPER_LOYDEBIT"},
    {51, "PWOPER_LOYDEBVOID"},
    {52, "PWOPER_BILLPAYMENT"},
    {53, "PWOPER_DOCPAYMENTQ"},
    {54, "PWOPER_LOGON"},
    {55, "PWOPER_SRCHPREAUTH"},
    {56, "PWOPER_ADDPREAUTH"},
    {57, "PWOPER_VOID"},
    {64, "PWOPER_STATISTICS"},
    {65, "PWOPER_CARDPAYMENT"},
    {68, "PWOPER_CARDPAYMENTVOID"},
    {69, "PWOPER_CASHWDRWLVOID"},
    {70, "PWOPER_CARDUNLOCK"},
    {72, "PWOPER_UPDATEDCHIP"},
    {73, "PWOPER_RPTPROMOTIONAL"},
    {74, "PWOPER_SALESUMMARY"},
    {75, "PWOPER_STATISTICSAUTHORIZER"},
    {76, "PWOPER_OTHERADMIN"},
    {78, "PWOPER_BILLPAYMENTVOID"},
    {240, "PWOPER_TSTKEY"},
    {241, "PWOPER_EXPORTLOGS"},
    {250, "PWOPER_COMMONDATA"},
    {251, "PWOPER_SHOWPDC"},
    {252, "PWOPER_VERSION"},
    {253, "PWOPER_CONFIG"},
    {254, "PWOPER_MAINTENANCE"},
};
// Needs 32 bits: a confirmation code such as 78129 does not fit in 16 and would be cut to another
// number.
struct NomeCnf {
    uint32_t v;
    const char* n;
};
constexpr NomeCnf kPWCNF[] = {
    {289, "PWCNF_CNF_AUTO"}, {12833, "PWCNF_CNF_MANU_AUT"}, {12849, "PWCNF_REV_MANU_AUT"}, {78129, "PWCNF_REV_PRN_AUT"},
    {143665, "PWCNF_REV_DISP_AUT"}, {209201, "PWCNF_REV_COMM_AUT"}, {274737, "PWCNF_REV_ABORT"},
    {471345, "PWCNF_REV_OTHER_AUT"}, {536881, "PWCNF_REV_PWR_AUT"}, {602417, "PWCNF_REV_FISC_AUT"},
};
// The numbering has gaps, for example at 4, 7, 8 and 15; a code in a gap comes out as its prefix
// and number, such as "PWDAT_4".
constexpr NomeOper kPWDAT[] = {
    {1, "PWDAT_MENU"}, {2, "PWDAT_TYPED"}, {3, "PWDAT_CARDINF"}, {5, "PWDAT_PPENTRY"}, {6, "PWDAT_PPENCPIN"},
    {9, "PWDAT_CARDOFF"}, {10, "PWDAT_CARDONL"}, {11, "PWDAT_PPCONF"}, {12, "PWDAT_BARCODE"}, {13, "PWDAT_PPREMCRD"},
    {14, "PWDAT_PPGENCMD"}, {16, "PWDAT_PPDATAPOSCNF"}, {17, "PWDAT_USERAUTH"}, {18, "PWDAT_DSPCHECKOUT"},
    {19, "PWDAT_TSTKEY"}, {20, "PWDAT_DSPQRCODE"},
};
constexpr NomeOper kPWVAL[] = {
    {0, "PWVAL_Nenhuma"}, {1, "PWVAL_NaoVazio"}, {2, "PWVAL_Modulo10"}, {3, "PWVAL_CPF_CNPJ"}, {4, "PWVAL_MMAA"},
    {5, "PWVAL_DDMMAA"}, {6, "PWVAL_DuplaDigitacao"},
};
constexpr NomeOper kPWTYP[] = {
    {0, "PWTYP_ReadOnly"}, {1, "PWTYP_Numerico"}, {2, "PWTYP_Alfabetico"}, {3, "PWTYP_AlfaNume"}, {7, "PWTYP_AlfaNumEsp"},
};
// Has no code column: the position is the code, starting at 1 for the first text. Inserting or
// removing a text in the middle would shift the names of all codes after it.
constexpr const char* kPWDPIN[] = {
    "PWDPIN_DIGITE_O_DDD", "PWDPIN_REDIGITE_O_DDD", "PWDPIN_DIGITE_O_TELEFONE", "PWDPIN_REDIGITE_O_TELEFONE",
    "PWDPIN_DIGITE_DDD_TELEFONE", "PWDPIN_REDIGITE_DDD_TELEFONE", "PWDPIN_DIGITE_O_CPF", "PWDPIN_REDIGITE_O_CPF",
    "PWDPIN_DIGITE_O_RG", "PWDPIN_REDIGITE_O_RG", "PWDPIN_DIGITE_OS_4_ULTIMOS_DIGITOS",
    "PWDPIN_DIGITE_CODIGO_DE_SEGURANCA", "PWDPIN_DIGITE_O_CNPJ", "PWDPIN_REDIGITE_O_CNPJ",
};

template <class T, class V>
std::string Nome(const T& tabela, V v, const char* prefixo, long long decimal)
{
    // Walks the table from the top and stops at the first match, so the rows need no sorting and
    // the first of two equal codes would win. The tables are short and used for naming, so a
    // linear search is enough.
    for (const auto& e : tabela)
        if (e.v == v) return e.n;
    // An unknown code keeps its number, so nothing is lost from a log line: -2476 gives
    // "PWRET_-2476". The number comes in as long long, which holds both negative 16-bit codes and
    // unsigned 32-bit ones without change.
    return prefixo + std::to_string(decimal);
}

// A whole number, or -1 when the text is not one.
}  // namespace

// Cancelling and running out of time are reported under three pairs of codes, one from the library
// and two from the PIN-pad layer (-2113 and -2112, -402 and -400 in the table above). Testing one
// pair alone would let the others pass as ordinary errors.
bool pgw::CodigoCancelamentoOuTempo(int16_t r)
{
    return r == PWRET_CANCEL || r == PWRET_TIMEOUT || r == PWRET_PPS_CANCEL || r == PWRET_PPS_TIMEOUT ||
           r == PWRET_PPS_CANCEL2 || r == PWRET_PPS_TIMEOUT2;
}

// PreencherRespostaPayGoWeb uses this to decide what to drop from the response. The range at the
// end is continuous on purpose of the test: it also covers numbers that have no row in kPWINFO,
// such as 32561 and 32570 to 32575.
bool pgw::InfoSigilosa(uint16_t i)
{
    // Passwords, the full card number and its expiry, and the PIN-pad's
    // key material (key types and key serial numbers, 32560-32576).
    return i == PWINFO_PPPPWD || i == PWINFO_CARDFULLPAN || i == PWINFO_CARDEXPDATE || i == PWINFO_AUTHMNGTUSER ||
           i == PWINFO_AUTHTECHUSER || (i >= 32560 && i <= 32576);
}

std::string NomePWINFO(uint16_t v) { return Nome(kPWINFO, v, "PWINFO_", v); }
std::string NomePWRET(int16_t v) { return Nome(kPWRET, v, "PWRET_", v); }
std::string NomePWOPER(uint8_t v) { return Nome(kPWOPER, v, "PWOPER_", v); }
std::string NomePWCNF(uint32_t v) { return Nome(kPWCNF, v, "PWCNF_", v); }
std::string NomePWDAT(uint8_t v) { return Nome(kPWDAT, v, "PWDAT_", v); }
std::string NomePWVAL(uint8_t v) { return Nome(kPWVAL, v, "PWVAL_", v); }
std::string NomePWTYP(uint8_t v) { return Nome(kPWTYP, v, "PWTYP_", v); }
std::string NomePWDPIN(uint16_t v)
{
    // Codes start at 1 and the array at 0, hence the subtraction. The lower bound keeps code 0
    // from reading before the array; with 14 texts, 14 is the last named code and 15 gives
    // "PWDPIN_15".
    if (v >= 1 && v <= std::size(kPWDPIN)) return kPWDPIN[v - 1];
    return "PWDPIN_" + std::to_string(v);
}

const std::vector<uint16_t>& InfosLidasAposTransacao()
{
    // Built once, on the first call, and kept for the life of the program, so the returned
    // reference stays valid. The language guarantees that two threads calling at the same moment
    // still build it only once.
    static const std::vector<uint16_t> lista = [] {
        std::vector<uint16_t> l;
        // The bounds leave out the return code 0 and the confirmation entry 65500, and
        // PWINFO_PPINFO is skipped by name. Codes that InfoSigilosa marks, such as 193, do stay in
        // the list, so whoever stores the values has to filter them.
        for (const auto& e : kPWINFO)
            if (e.v >= 2 && e.v <= 49040 && e.v != pgw::PWINFO_PPINFO) l.push_back(e.v);
        return l;
    }();
    return lista;
}

// Maps the program's operations to the library's. The switch has no default label, so a compiler
// with switch warnings on points out an operation added to the enum but not here; until then it is
// treated as the administrative operation.
uint8_t CodigoOperacaoPWOPER(TKitTEFOperacao o)
{
    using O = TKitTEFOperacao;
    switch (o) {
    case O::tefopPagamento: return pgw::PWOPER_SALE;
    // The communication test is sent as PWOPER_NULL and does not fall into the administrative menu
    // below.
    case O::tefopTesteComunicacao: return pgw::PWOPER_NULL;
    case O::tefopVersao: return pgw::PWOPER_VERSION;
    case O::tefopFechamento: return pgw::PWOPER_SETTLEMNT;
    case O::tefopCancelamento: return pgw::PWOPER_SALEVOID;
    case O::tefopReimpressao: return pgw::PWOPER_REPRINT;
    case O::tefopPrePago: return pgw::PWOPER_PREPAID;
    case O::tefopPreAutorizacao: return pgw::PWOPER_PREAUTH;
    case O::tefopConsultaSaldo: return pgw::PWOPER_CRDBALINQ;
    case O::tefopConsultaCheque: return pgw::PWOPER_CHECKINQ;
    case O::tefopPagamentoConta: return pgw::PWOPER_BILLPAYMENT;
    case O::tefopRelatResumido: return pgw::PWOPER_RPTSUMMARY;
    case O::tefopRelatSintetico: return pgw::PWOPER_RPTTRUNC;
    case O::tefopRelatDetalhado: return pgw::PWOPER_RPTDETAIL;
    // Both values leave the switch and reach the final return, where the administrative operation
    // applies.
    case O::tefopNenhuma:
    case O::tefopAdministrativo: break;
    }
    return pgw::PWOPER_ADMIN;
}

// The fallback is a reversal: a miscellaneous error, or a status value missing from the switch,
// undoes the transaction and does not confirm it. Only the two success values lead to a
// confirmation code.
uint32_t CodigoConfirmacaoPWCNF(TKitTEFStatusTransacao s)
{
    using S = TKitTEFStatusTransacao;
    switch (s) {
    case S::tefstsSucessoAutomatico: return pgw::PWCNF_CNF_AUTO;
    case S::tefstsSucessoManual: return pgw::PWCNF_CNF_MANU_AUT;
    case S::tefstsErroImpressao: return pgw::PWCNF_REV_PRN_AUT;
    case S::tefstsErroDispesador: return pgw::PWCNF_REV_DISP_AUT;
    case S::tefstsErroEnergia: return pgw::PWCNF_REV_PWR_AUT;
    case S::tefstsErroDiverso: break;
    }
    return pgw::PWCNF_REV_MANU_AUT;
}

// Takes an ISO 4217 number and returns the currency index used in the response: 986 (real) is 0,
// 840 (US dollar) is 1 and 978 (euro) is 2.
int32_t ConverterMoeda(uint16_t m)
{
    switch (m) {
    case 986: return 0;
    case 840: return 1;
    case 978: return 2;
    }
    // Other currencies keep only the low byte of their number, so the result lies between 0 and
    // 255: 826 becomes 826 - 768 = 58.
    return m & 0xFF;
}

// ---- network table ------------------------------------------------------------

std::string_view TKitTEFPayGoTabelaRedes::TabelaEmbutida()
{
    // Codes and names of the PayGo provider; SAT codes of the CF-e layout's
    // acquirer table; the acquirers' CNPJ as the provider publishes them.
    static const std::string texto = [] {
        // Starts with "#", so InterpretarLinhas skips this heading as a comment. The text as a
        // whole has the format of an external RedesPayGo.txt and can serve as a model for one.
        std::string t = "#Cod_PayGo|NomePayGo_IP|NomePayGo_Web|Cod_SATCFe|CNPJ\r\n";
        // Columns are code, older network name, web name, SAT code and CNPJ, split by "|". Rows
        // may share a code or a web name: Find and FindPGWeb return the first match, so for code
        // 112 Find gives "PIX ITAU", and "PIX SICOOB" is reached by its web name. Row order
        // therefore decides the result.
        static const char* const kLinhas = R"(
000|VISANET||012|01.027.058/0001-91
001|REDECARD||025|01.425.787/0001-04
004|BANRISUL|||92.702.067/0001-96
006|CSHOP|CSHOP||62.895.230/0001-13
008|TRIBANCO||034|
009|POLICARD||023|
011|FANCARD|||09.205.425/0001-01
012|BANCRED|||08.602.597/0001-56
013|BCARD|||03.847.413/0001-02
014|ACCORD|||60.539.095/0001-48
015|COOPERCR|||36.767.291/0001-95
016|ORGCARD|||
017|GETNET|GETNET||10.440.482/0001-54
018|REPOM|||12.815.827 /0001-32
019|VLCARD||033|00.604.122/0001-97
020|MUXX|MUXX||06.167.186/0001-54
021|TKTCAR|TKTCAR|032|47.866.934/0001-74
022|PREMMIA|||
023|NEUS|||04.815.773/0001-87
025|ALGORIX|||05.903.733/0001-50
026|SENFF|||11.970.623/0001-03
027|VERYCARD|||
043|FILLIP|FILLIP||
044|VISANET|CIELO|012|01.027.058/0001-91
045|ELAVON|ELAVON||12.592.831/0001-89
046|LIBCARD|LIBERCARD||09.370.323/0001-41
047|RV|RV||05.022.353/0001-06
048|FSTDATA|BIN||04.962.772/0001-65
049|FDCORBAN|FDCORBAN||04.962.772/0001-65
050|CONDUCT|CONDUCTOR||03.645.772/0001-79
052|REDECARD|REDE|025|01.425.787/0001-04
053|CREDSYST|CREDSYSTEM||04.670.195/0001-38
054|ICARDS|INFOCARDS||01.583.361/0001-70
056|NDDCARGO|NDDCARGO||06.255.692/0001-03
057|BANRISUL|VERO||92.702.067/0001-96
058|GLOBAL|GLOBAL||17.887.874/0001-05
059|GAX|GAX||28.653.025/0001-03
060|STONE|STONE||16.501.555/0001-57
061|DMCARD|DMCARD||16.581.207/0001-37
062|CTF|CTF||72.840.002/0001-08
063|TKTLOG|TICKETLOG||03.506.307/0001-57
064|GETNET|GETNET||10.440.482/0001-54
065|VCMAIS|VCMAIS||
066|SAFRA|SAFRAPAY|005|58.160.789/0001-28
067|PAGSEG|PAGSEG||08.561.701/0001-01
068|BEBLUE|BEBLUE||20.551.972/0001-81
069|MERCPAG|MERCPAG||10.573.521/0001-91
070|FEPAS|FEPAS||
071|ACCENTIV|||59.158.642/0001-66
072|ASPEB|||34.889.238/0001-31
073|FLEETCOF|||72.840.002/0001-08
074|VALLEEXP|||27.175.514/0001-34
075|GOLDICAR|||20.217.208/0001-74
076|FLEETCOR|||72.840.002/0001-08
077|GREENCAR|||92.559.830/0001-71
078|FLEETCAR|||
079|DAYCARD|||08.644.984/0001-55
080|GREENCF|||
081|VERDECAR|||01.722.480/0001-67
082|HUBPREPA|||23.484.182/0001-19
083|GOODCARD|GOODCARD||10.956.143/0001-25
084|JGV|JGV||
085|RVCARDS|||27.509.356/0001-01
086|REDEUSE|||13.147.504/0001-80
087|SOFTLAB|||
088|NUCASH|||
089|VELOE|VELOE||04.740.876/0001-25
090|IZPAY|IZPAY||24.734.420/0001-60 
091|BANCOPAN|||59.285.411/0001-13
092|REDETREL|||09.437.293/0001-43
093|WIZEO|||69.034.668/0001-56
094|VALOREM|||18.488.755/0004-95
095|ALELO|ALELO||04.740.876/0001-25
096|VEE|VEE||26.401.688/0001-05
097|PASSEPAY|PASSEPAY||
098|ITAU|ITI||60.701.190/0001-04
099|TICKET|TICKET||47.866.934/0001-74
100|DEMO|DEMO||06.167.186/0001-54
101|C6BANK|C6BANK||31.872.495/0001-72
102|AME|AME||32.778.350/0001-70
103|PAGBANK|PAGBANK||08.561.701/0001-01
104|RAPPI|RAPPI||26.900.161/0001-25
105|SENFF|SENFF||11.970.623/0001-03
106|BCARD|BANESECARD||03.847.413/0001-02
107|ALELO|ALELO||04.740.876/0001-25
108|C6PIX|C6PIX||31.872.495/0001-72
109|PAGSEGURO|PAGSEGURO||08.561.701/0062-23
110|PIX C6 BANK|PIX C6 BANK||31.872.495/0001-72
111|PIX CIELO|PIX CIELO||01.027.058/0001-91
112|PIX ITAU|PIX ITAU||60.701.190/0001-04
113|SIPAG|SIPAG||02.038.232/0001-64
114|CARDSE|CARDSE||04.962.772/0001-65
115|C6PAY|C6PAY||31.872.495/0001-72
116|CIELO CONECTA|CIELO CONECTA||01.027.058/0001-91
116|CREDISHOP|CREDISHOP||62.895.230/0005-47
112|PIX SICOOB|PIX SICOOB||02.038.232/0001-64
)";
        std::string_view l(kLinhas);
        // Position 0 is the line break right after the opening of the raw literal, so reading
        // starts at 1.
        size_t p = 1;
        while (p < l.size()) {
            size_t q = l.find('\n', p);
            if (q == std::string_view::npos) q = l.size();
            // Rows are joined again with CR and LF, as in a Windows text file; the test before it
            // drops empty lines. The final row ends in a line break too, which leaves p at the end
            // of the text and closes the loop.
            if (q > p) t.append(l.substr(p, q - p)).append("\r\n");
            p = q + 1;
        }
        return t;
    }();
    // The view points into a static string, so it stays valid until the program ends and callers
    // need no copy.
    return texto;
}

// Empty arguments select the defaults, with the file expected beside the executable. Its existence
// is not checked at this point, unlike in SetFileName: a missing default file is normal and makes
// Load take the built-in table.
TKitTEFPayGoTabelaRedes::TKitTEFPayGoTabelaRedes(const std::string& AFileName, const std::string& AResourceName)
    : fFileName(AFileName.empty() ? pdv::dynlib::PastaDoExecutavel() + "RedesPayGo.txt" : AFileName),
      fResourceName(AResourceName.empty() ? "RedesPayGo" : AResourceName)
{
}

void TKitTEFPayGoTabelaRedes::SetFileName(const std::string& v)
{
    // Setting the same name again returns early and so keeps the rows already loaded; to reread a
    // file changed on disk, call Load.
    if (v == fFileName) return;
    struct stat st{};
    // Throws before any member changes, so a wrong path leaves the earlier table in use. An empty
    // name is accepted and selects the built-in table.
    if (!v.empty() && ::stat(v.c_str(), &st) != 0) throw EKitTEFErro("Arquivo: " + v + " não encontrado");
    fFileName = v;
    // Only marks the rows as stale. The new file is read at the next lookup, and an error in
    // reading it appears there and not here.
    fCarregada = false;
}

void TKitTEFPayGoTabelaRedes::Load()
{
    // Clearing the rows makes pointers returned earlier by Find and FindPGWeb invalid, so those
    // results should be used at once and not stored.
    fRedes.clear();
    struct stat st{};
    // An external file replaces the built-in table completely; the two are not merged, so it must
    // list each network that is needed. A path that is not a regular file, such as a folder, falls
    // back to the built-in rows. File bytes are converted to UTF-8 before parsing, while the
    // built-in text is used as it is.
    if (!fFileName.empty() && ::stat(fFileName.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        InterpretarLinhas(pdv::DecodeToUtf8(pdv::LerArquivoBytes(fFileName)));
    else
        InterpretarLinhas(TabelaEmbutida());
    // Set last, so if a first load throws while reading the file, the next lookup tries again and
    // does not search an empty table.
    fCarregada = true;
}

void TKitTEFPayGoTabelaRedes::InterpretarLinhas(std::string_view texto)
{
    // Appends to fRedes without clearing it, which is why Load clears first. A malformed line is
    // skipped without an error, so one bad row does not cost the others.
    size_t p = 0;
    while (p < texto.size()) {
        size_t q = texto.find('\n', p);
        if (q == std::string_view::npos) q = texto.size();
        std::string_view linha = texto.substr(p, q - p);
        p = q + 1;
        // Lines are cut at LF alone; removing a trailing CR here makes files with either kind of
        // line end work and keeps the CR out of the CNPJ, the last column.
        if (!linha.empty() && linha.back() == '\r') linha.remove_suffix(1);
        if (linha.empty() || linha.front() == '#') continue;
        std::vector<std::string> campos;
        size_t a = 0;
        // The field is stored before the test for the last separator, so an empty final column
        // still counts. "008|TRIBANCO||034|" yields five fields, the fifth empty, and passes the
        // size check below.
        for (;;) {
            const size_t b = linha.find('|', a);
            std::string c(linha.substr(a, b == std::string_view::npos ? std::string_view::npos : b - a));
            // Strips one surrounding pair of quotes. The line has already been split by then, so
            // quotes do not protect a "|" inside a field.
            if (c.size() >= 2 && c.front() == '"' && c.back() == '"') c = c.substr(1, c.size() - 2);
            campos.push_back(std::move(c));
            if (b == std::string_view::npos) break;
            a = b + 1;
        }
        // Fewer than five columns means the line is not a network row; columns after the fifth are
        // ignored.
        if (campos.size() < 5) continue;
        // INT64_MIN marks text that is not a number. It lies outside the 32-bit range accepted
        // here, so it cannot be mistaken for a real code, while 0, the code of the first built-in
        // row, stays valid.
        const int64_t codigo = pdv::StrToIntDef(campos[0], INT64_MIN);
        if (codigo == INT64_MIN || codigo < INT32_MIN || codigo > INT32_MAX) continue;
        TKitTEFPayGoRede r;
        r.Codigo = int32_t(codigo);
        r.NomeTrad = pdv::Trim(campos[1]);
        r.NomePGWeb = pdv::Trim(campos[2]);
        const int64_t sat = pdv::StrToIntDef(campos[3], INT64_MIN);
        // A missing or unreadable SAT code becomes 999, and the response later writes it as "999".
        // A value such as "012" is kept as the number 12 and gets its leading zero back there.
        r.CodSATCFe = (sat == INT64_MIN || sat < INT32_MIN || sat > INT32_MAX) ? 999 : int32_t(sat);
        r.CNPJ = campos[4];
        fRedes.push_back(std::move(r));
    }
}

const TKitTEFPayGoRede* TKitTEFPayGoTabelaRedes::Find(int32_t ACodigo)
{
    // The first lookup loads the table. The result points into fRedes and belongs to the table, so
    // the caller must not delete it; null means the code is unknown.
    if (!fCarregada) Load();
    for (const auto& r : fRedes)
        if (r.Codigo == ACodigo) return &r;
    return nullptr;
}

const TKitTEFPayGoRede* TKitTEFPayGoTabelaRedes::FindPGWeb(std::string_view ANomePGWeb)
{
    // The name is taken before a load can replace the rows it may point into.
    const std::string alvo = pdv::UpperCaseUtf8(pdv::Trim(ANomePGWeb));
    if (!fCarregada) Load();
    for (const auto& r : fRedes)
        if (pdv::UpperCaseUtf8(r.NomePGWeb) == alvo) return &r;
    return nullptr;
}

TKitTEFPayGoTabelaRedes& TabelaRedesPayGo()
{
    // Created at first use and shared by the whole program, so a SetFileName on it changes later
    // lookups everywhere.
    static TKitTEFPayGoTabelaRedes tabela;
    return tabela;
}

// ---- the response ----------------------------------------------------------------

bool SepararChaveValor(std::string_view s, std::string& Chave, std::string& Valor)
{
    // Both outputs are emptied before the test, so a false result leaves no text from an earlier
    // call in them.
    Chave.clear();
    Valor.clear();
    // Cuts at the first "=", which lets the value contain more of them: "A=B=C" gives "A" and
    // "B=C". "A=" is valid with an empty value; a text without "=" or with nothing before it is
    // refused.
    const size_t p = s.find('=');
    if (p == std::string_view::npos || p == 0) return false;
    Chave = std::string(s.substr(0, p));
    Valor = std::string(s.substr(p + 1));
    return true;
}

void PreencherRespostaPayGoWeb(const TKitTEFParametros& Dados, TKitTEFResp& Resposta)
{
    // Adds to the content without clearing it first, so the response passed in should be a new
    // one. The conversion to fields runs once, after the last line, because it needs the content
    // complete.
    for (const std::string& l : Dados.Linhas()) {
        const size_t p = l.find('=');
        if (p == std::string::npos) continue;
        // The default of -1 turns a key that is not a number into one the next line rejects. The
        // upper limit matters too: without it, 65537 would be cut to 1 by the 16-bit cast and be
        // judged as another code.
        const int64_t n = pdv::StrToIntDef(std::string_view(l).substr(0, p), -1);
        if (n < 0 || n > 65535) continue;
        std::string valor = l.substr(p + 1);
        // Card data never enters the kept content whole.
        if (n == pgw::PWINFO_CARDFULLPAN) valor = MascararNumeroCartao(valor);
        else if (pgw::InfoSigilosa(uint16_t(n))) continue;
        Resposta.Conteudo().GravaInformacao(int(n), 0, valor);
    }
    Resposta.ConteudoToProperty();
}

std::vector<TKitTEFChaveCartao> TKitTEFRespPayGoWeb::ChavesDadosCartao() const
{
    // Content keys are the code in three digits, a dash and a sequence, so code 3 is written
    // "003-000". The number is treated as a card number and the others are to be omitted. These
    // are the individual codes that InfoSigilosa names, so a change to one list calls for a look
    // at the other.
    return {{"193-000", TKitTEFDadoCartao::NumeroCartao},
            {"194-000", TKitTEFDadoCartao::Omitir},
            {"003-000", TKitTEFDadoCartao::Omitir},
            {"245-000", TKitTEFDadoCartao::Omitir},
            {"246-000", TKitTEFDadoCartao::Omitir}};
}

namespace {
// A final line end opens an empty last line; a blank receipt (also a missing
// one, which reads as blanks) has no lines.
std::vector<std::string> Linhas(const std::string& texto)
{
    using C = pdv::CorteDeLinhas;
    return pdv::LinhasDoTexto(texto, {.linhaAposFimFinal = true, .vazio = C::Vazio::SemLinhasSeEmBranco});
}
}  // namespace

void TKitTEFRespPayGoWeb::ConteudoToProperty()
{
    // Clears what the steps below may leave untouched. MontarComprovantes fills only the copies
    // that are asked for, so a copy from an earlier call would otherwise remain.
    ImagemComprovante1aVia.clear();
    ImagemComprovante2aVia.clear();
    Debito = Credito = Digitado = false;
    // This total and the date after it are built up with += in the loop; without the reset,
    // calling the method again on the same content would double them.
    TaxaServico = {};
    DataHoraTransacaoCancelada = 0;

    TKitTEFArquivo& c = Conteudo();
    for (int i = 0; i < c.Count(); ++i) {
        TKitTEFLinha& l = c.Linha(i);
        const TKitInformacao& v = l.Informacao();
        const std::string txt = v.AsString();
        switch (l.Identificacao()) {
        case pgw::PWINFO_POSID: SerialPOS = txt; break;
        case pgw::PWINFO_TOTAMNT: ValorTotal = v.AsFloat(); break;
        case pgw::PWINFO_CURRENCY: Moeda = ConverterMoeda(uint16_t(v.AsInteger())); break;
        case pgw::PWINFO_FISCALREF: DocumentoVinculado = txt; break;
        // Each flag comes from an exact comparison, so a type line sets at most one of the three
        // and turns the others off; a type other than 1, 2 or 4 leaves all three false.
        case pgw::PWINFO_CARDTYPE: {
            const int32_t t = v.AsInteger();
            Credito = t == 1;
            Debito = t == 2;
            Voucher = t == 4;
            break;
        }
        case pgw::PWINFO_PRODUCTNAME: Instituicao = txt; break;
        case pgw::PWINFO_DATETIME: DataHoraTransacaoLocal = v.AsTimeStamp(); break;
        // Stored both as a number and as text; the text keeps leading zeros that the number loses.
        case pgw::PWINFO_REQNUM:
            NumeroLoteTransacao = v.AsInt64();
            NSU_TEF = txt;
            break;
        case pgw::PWINFO_AUTHSYST:
            Rede = txt;
            // Without this test a blank network would match a row whose web name is empty. In the
            // built-in table that is the first one, code 000, and its CNPJ and SAT code would go
            // into the fiscal data.
            if (!pdv::Trim(Rede).empty()) {
                if (const TKitTEFPayGoRede* r = TabelaRedesPayGo().FindPGWeb(Rede)) {
                    // The network name only fills a gap here. The card name does the same further
                    // down, while the standard card name overwrites whatever is there, so it wins
                    // over both when it is later in the content.
                    if (NFCeSAT.Bandeira.empty()) NFCeSAT.Bandeira = r->NomePGWeb;
                    NFCeSAT.CNPJCredenciadora = r->CNPJ;
                    // The fiscal code has three digits: 12 is written "012", and a network without
                    // a code gets "999".
                    NFCeSAT.CodCredenciadora = pdv::PadLeft(std::to_string(r->CodSATCFe), 3, '0');
                }
            }
            break;
        case pgw::PWINFO_VIRTMERCH: Estabelecimento = txt; break;
        // Codes 2 and 4 are both instalment sales and differ in who finances them, the card
        // administrator or the shop. Values without a case of their own count as a sale paid at
        // once.
        case pgw::PWINFO_FINTYPE:
            switch (v.AsInteger()) {
            case 2: ParceladoPor = TKitTEFRespParceladoPor::parcADM; TipoOperacao = TKitTEFRespTipoOperacao::opParcelado; break;
            case 4: ParceladoPor = TKitTEFRespParceladoPor::parcLoja; TipoOperacao = TKitTEFRespTipoOperacao::opParcelado; break;
            case 8: ParceladoPor = TKitTEFRespParceladoPor::parcNenhum; TipoOperacao = TKitTEFRespTipoOperacao::opPreDatado; break;
            case 16: ParceladoPor = TKitTEFRespParceladoPor::parcNenhum; TipoOperacao = TKitTEFRespTipoOperacao::opOutras; break;
            default: ParceladoPor = TKitTEFRespParceladoPor::parcNenhum; TipoOperacao = TKitTEFRespTipoOperacao::opAvista; break;
            }
            break;
        // Stored whatever the kind of sale, because the line with the financing type may come
        // earlier or later. The decision to keep the date is made after the loop.
        case pgw::PWINFO_INSTALLMDATE: DataPreDatado = v.AsDate(); break;
        case pgw::PWINFO_CNFREQ: Confirmar = pdv::Trim(txt) == "1"; break;
        case pgw::PWINFO_AUTLOCREF: Finalizacao = txt; break;
        // One reference feeds four uses: the two identifiers here, the fiscal authorisation and,
        // through NSU, each instalment built by MontarParcelas.
        case pgw::PWINFO_AUTEXTREF:
            NSU = txt;
            CodigoPSP = txt;
            NFCeSAT.Autorizacao = NSU;
            break;
        case pgw::PWINFO_AUTHCODE: CodigoAutorizacaoTransacao = txt; break;
        case pgw::PWINFO_AUTDATETIME: DataHoraTransacaoHost = v.AsTimeStamp(); break;
        case pgw::PWINFO_DISCOUNTAMT: Desconto = v.AsFloat(); break;
        case pgw::PWINFO_CASHBACKAMT: Saque = v.AsFloat(); break;
        case pgw::PWINFO_CARDNAME:
            CodigoBandeiraPadrao = txt;
            if (NFCeSAT.Bandeira.empty()) NFCeSAT.Bandeira = txt;
            break;
        // Boarding tax and tip share one service-charge total, so 5.00 and 2.00 give 7.00
        // whichever line comes first.
        case pgw::PWINFO_BOARDINGTAX:
        case pgw::PWINFO_TIPAMOUNT: TaxaServico += v.AsFloat(); break;
        // A TDateTime holds days in its whole part and the time of day in its fraction, so adding
        // the date here and the time from its own line gives the full moment in either order.
        case pgw::PWINFO_TRNORIGDATE: DataHoraTransacaoCancelada += v.AsDate(); break;
        case pgw::PWINFO_TRNORIGNSU: NSUTransacaoCancelada = txt; break;
        case pgw::PWINFO_TRNORIGAMNT: ValorOriginal = v.AsFloat(); break;
        case pgw::PWINFO_TRNORIGTIME: DataHoraTransacaoCancelada += v.AsTime(); break;
        case pgw::PWINFO_CARDENTMODE: {
            const int32_t m = v.AsInteger();
            Digitado = m == 1 || m == 256;
            break;
        }
        // Content written by PreencherRespostaPayGoWeb has no such line, since the expiry is
        // dropped there; in that case the field keeps its value.
        case pgw::PWINFO_CARDEXPDATE: NFCeSAT.DataExpiracao = txt; break;
        case pgw::PWINFO_CARDNAMESTD:
            NomeAdministradora = txt;
            NFCeSAT.Bandeira = txt;
            break;
        case pgw::PWINFO_CHOLDERNAME: NFCeSAT.DonoCartao = txt; break;
        case pgw::PWINFO_AUTHPOSQRCODE: QRCode = txt; break;
        case pgw::PWINFO_DATETIMERCPT: DataHoraTransacaoComprovante = v.AsTimeStamp(); break;
        // Codes without a case above go to the base class's handling of internal lines.
        default: ProcessarTipoInterno(l); break;
        }
    }

    // Takes the first non-blank of three sources: the full number, which PreencherRespostaPayGoWeb
    // has already masked, then the default partial number, then the plain partial one. SetPAN is
    // called even when all are blank, so it receives an empty text.
    std::string pan = pdv::Trim(LeInformacao(pgw::PWINFO_CARDFULLPAN, 0).AsString());
    if (pan.empty()) pan = pdv::Trim(LeInformacao(pgw::PWINFO_DEFAULTCARDPARCPAN, 0).AsString());
    if (pan.empty()) pan = pdv::Trim(LeInformacao(pgw::PWINFO_CARDPARCPAN, 0).AsString());
    SetPAN(pan);

    // Both builders must come after the loop: the instalments use ValorTotal, NSU and the local
    // date, which may sit on any line of the content.
    MontarComprovantes();
    MontarParcelas();
    // The same date can also be the first due date of an instalment sale, so it is removed here
    // unless the sale is pre-dated. MontarParcelas has run by now and reads the date from the
    // content, not from this field.
    if (TipoOperacao != TKitTEFRespTipoOperacao::opPreDatado) DataPreDatado = 0;
    // A response that carries a QR code is marked as needing confirmation even if the library's
    // own confirmation line is absent or not "1".
    Confirmar = Confirmar || !QRCode.empty();
    // Only a return code of 0 is a success. The default of -1 makes a missing or unreadable code
    // count as a failure.
    Sucesso = pdv::StrToIntDef(LeInformacao(pgw::PWINFO_RET, 0).AsString(), -1) == 0;
    if (Sucesso) {
        TextoEspecialOperador = LeInformacao(pgw::PWINFO_RESULTMSG, 0).AsString();
    } else {
        // After a failure the cancellation message is preferred, and the general result message is
        // used when that one is blank.
        TextoEspecialOperador = LeInformacao(pgw::PWINFO_CNCDSPMSG, 0).AsString();
        if (pdv::Trim(TextoEspecialOperador).empty()) TextoEspecialOperador = LeInformacao(pgw::PWINFO_RESULTMSG, 0).AsString();
    }
    // For this product on this network, the host reference stands in for an authorisation code
    // that did not come. It has to follow the loop, since the names and the reference come from
    // different lines.
    if (CodigoAutorizacaoTransacao.empty() && pdv::UpperCase(Instituicao) == "BANRICOMPRAS" && pdv::UpperCase(Rede) == "VERO")
        CodigoAutorizacaoTransacao = NSU;
    if (!pdv::Trim(TextoEspecialOperador).empty()) {
        // Removes one leading carriage return, which would otherwise open the operator's message
        // with an empty line. The non-blank test before it also makes front() valid.
        if (TextoEspecialOperador.front() == '\r') TextoEspecialOperador.erase(0, 1);
    } else {
        TextoEspecialOperador = "TRANSACAO FINALIZADA";
    }
}

void TKitTEFRespPayGoWeb::MontarComprovantes()
{
    // The code picks the copies to print: "1" the customer's, "2" the shop's, "3" both. A blank
    // choice is read as "3", so a response without this line still yields whatever receipts it
    // has.
    std::string escolha = pdv::Trim(LeInformacao(pgw::PWINFO_RCPTPRN, 0).AsString());  // a missing line reads as blanks
    if (escolha.empty()) escolha = "3";
    const bool viaCliente = escolha == "1" || escolha == "3";
    bool viaLoja = escolha == "2" || escolha == "3";
    const std::string merch = LeInformacao(pgw::PWINFO_RCPTMERCH, 0).AsString();
    // A shop receipt that the library did send is used even if the choice does not ask for it; the
    // full receipt alone does not have this effect.
    if (!viaLoja && !pdv::Trim(merch).empty()) viaLoja = true;
    const std::string full = LeInformacao(pgw::PWINFO_RCPTFULL, 0).AsString();
    // The shop copy goes to the second image and the customer copy to the first. The full text
    // stands in when there is no receipt made for the shop.
    if (viaLoja) ImagemComprovante2aVia = Linhas(!pdv::Trim(merch).empty() ? merch : full);
    if (viaCliente) {
        const std::string reduzida = LeInformacao(pgw::PWINFO_RCPTCHSHORT, 0).AsString();
        const std::string completa = LeInformacao(pgw::PWINFO_RCPTCHOLDER, 0).AsString();
        // The setting decides only the order of preference. With the short form wanted, the search
        // is short, complete, then full receipt; otherwise it is complete, short, then full, so a
        // copy is empty only when all three are blank.
        std::string t = ViaClienteReduzida ? reduzida : completa;
        if (pdv::Trim(t).empty()) t = ViaClienteReduzida ? completa : reduzida;
        if (pdv::Trim(t).empty()) t = full;
        ImagemComprovante1aVia = Linhas(t);
    }
    // The longer of the two copies sets the count: 20 and 32 lines give 32.
    QtdLinhasComprovante = int32_t(std::max(ImagemComprovante1aVia.size(), ImagemComprovante2aVia.size()));
}

void TKitTEFRespPayGoWeb::MontarParcelas()
{
    Parcelas.Clear();
    // The count read is kept in QtdParcelas even when the limits below stop the plan, so 0 or 120
    // leaves the number in the field and Parcelas empty.
    QtdParcelas = LeInformacao(pgw::PWINFO_INSTALLMENTS, 0).AsInteger();
    // Card instalments have two digits; a larger count from the library is
    // not a plan to lay out (it would hold the checkout building it).
    if (QtdParcelas <= 0 || QtdParcelas > 99) return;
    TDateTime venc = LeInformacao(pgw::PWINFO_INSTALLMDATE, 0).AsDate();
    // Without a date from the library, the first instalment falls 30 days after the local
    // transaction date; DateOf removes the time of day so that due dates are whole days.
    if (venc == 0) venc = pdv::DateOf(DataHoraTransacaoLocal) + 30;
    Currency regular = LeInformacao(pgw::PWINFO_INSTALLMAMNT, 0).AsFloat();
    // Zero is taken as "not sent". The regular amount is then the total divided by the count and
    // rounded, and the first instalment, if also missing, equals it.
    if (regular == Currency()) regular = ValorTotal.div(Currency(QtdParcelas)).abnt();
    Currency primeira = LeInformacao(pgw::PWINFO_INSTALLM1AMT, 0).AsFloat();
    if (primeira == Currency()) primeira = regular;
    // Starts at the full amount and drops by each instalment, so it holds at each step what is
    // still to be paid.
    Currency resto = ValorTotal;
    for (int i = 1; i <= QtdParcelas; ++i) {
        TKitTEFRespParcela p;
        // The last instalment takes the remainder, so the plan adds up to the total despite
        // rounding: 100.00 in 3 with a regular amount of 33.33 gives 33.33, 33.33 and 33.34.
        // Testing for the last one first also makes a single instalment carry the whole total and
        // not the separate first amount.
        p.Valor = i == QtdParcelas ? resto : (i == 1 ? primeira : regular);
        p.Vencimento = venc;
        p.NSUParcela = NSU;
        Parcelas.Add(p);
        resto -= p.Valor;
        // Due dates advance by 30 days and not by calendar month: after 9 February comes 11 March
        // in a common year.
        venc += 30;
    }
}

}  // namespace pdv::tef
