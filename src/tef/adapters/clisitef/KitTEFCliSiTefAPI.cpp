/*
 * Binds the CliSiTef library at run time and gives each bound function a C++ wrapper. A wrapper
 * first makes sure the library is loaded, converts its text arguments with Ansi, makes the call
 * and hands back the library's own code or the text it read; most also log the call and its
 * result. The function pointers and the flag fInicializada are the shared state, changed by
 * loading and unloading. A transaction runs through the start function, repeated continue calls
 * and the finish function, in that order. Text for the numeric codes comes from two separate
 * translators.
 */
#include "tef/adapters/clisitef/KitTEFCliSiTefAPI.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/kit/KitStr.h"
#include "tef/adapters/TextoBiblioteca.h"

namespace pdv::tef {

// C calling convention here (the Windows build of the library uses stdcall).
struct TKitTEFCliSiTefAPI::Funcoes {
    // Every pointer starts null and is filled by LoadDLLFunctions. An optional function that the
    // library lacks stays null, so its wrapper must test the pointer before calling.
    int32_t (*ConfiguraIntSiTefInterativoEx)(const char*, const char*, const char*, int16_t, const char*) = nullptr;
    int32_t (*IniciaFuncaoSiTefInterativo)(int32_t, const char*, const char*, const char*, const char*, const char*,
                                           const char*) = nullptr;
    void (*FinalizaFuncaoSiTefInterativo)(int16_t, const char*, const char*, const char*, const char*) = nullptr;
    // The four pointers and the buffer carry data both ways: the library overwrites them with its
    // next request, so the caller's values do not survive the call.
    int32_t (*ContinuaFuncaoSiTefInterativo)(int32_t*, int32_t*, int16_t*, int16_t*, char*, int32_t, int32_t) = nullptr;
    int32_t (*EscreveMensagemPermanentePinPad)(const char*) = nullptr;
    int32_t (*EscreveMensagemPinPad)(const char*) = nullptr;
    int32_t (*ObtemQuantidadeTransacoesPendentes)(const char*, const char*) = nullptr;
    int32_t (*ValidaCampoCodigoEmBarras)(const char*, int16_t*) = nullptr;
    int32_t (*EnviaRecebeSiTefDireto)(int16_t, int16_t, int16_t, const char*, int32_t, char*, int32_t, int16_t*, int16_t,
                                      const char*, const char*, const char*, const char*, int32_t) = nullptr;
    int32_t (*VerificaPresencaPinPad)() = nullptr;
    int32_t (*ObtemVersao)(char*, char*) = nullptr;
    int32_t (*KeepAlivePinPad)() = nullptr;
    int32_t (*ObtemDadoPinPadDiretoEx)(const char*, const char*, const char*, char*) = nullptr;
    int32_t (*LeDigitoPinPad)(const char*, char*) = nullptr;
    int32_t (*LeSimNaoPinPad)(const char*) = nullptr;
    int32_t (*ObtemInformacoesPinPad)(char*) = nullptr;
};

namespace {
// Turns a C buffer of the library into UTF-8. The strnlen bound stops the read at n bytes even if
// the library filled the buffer without a terminator.
std::string U(const char* b, size_t n) { return pdv::Windows1252ToUtf8(std::string_view(b, strnlen(b, n))); }
// A card number: 13 to 19 digits whose last one is the Luhn check digit.
bool LuhnValido(const std::string& d)
{
    if (d.size() < 13 || d.size() > 19) return false;
    int soma = 0;
    for (size_t k = 0; k < d.size(); ++k) {
        // Digits are taken from the right, so k = 0 is the check digit and every second digit
        // after it is doubled. Subtracting 9 from a result above 9 equals adding its two digits: 7
        // doubles to 14 and counts as 5.
        int n = d[d.size() - 1 - k] - '0';
        if (k % 2 == 1 && (n *= 2) > 9) n -= 9;
        soma += n;
    }
    return soma % 10 == 0;
}
}  // namespace

// The table is allocated here and lives as long as the object, so fFn itself is never null; only
// the pointers inside it are, until the first load.
TKitTEFCliSiTefAPI::TKitTEFCliSiTefAPI() : fFn(std::make_unique<Funcoes>()) {}

TKitTEFCliSiTefAPI::~TKitTEFCliSiTefAPI()
{
    // Unloading writes a log line. Dropping the handler first keeps that line from calling into an
    // owner that may itself be in destruction.
    OnGravarLog = nullptr;
    UnLoadDLLFunctions();
}

void TKitTEFCliSiTefAPI::GravarLog(const std::string& linha)
{
    if (!OnGravarLog) return;
    bool tratado = false;
    OnGravarLog(linha, tratado);
}

void TKitTEFCliSiTefAPI::DoException(const std::string& msg)
{
    // Logged before the throw, so the message reaches the log even when a caller swallows the
    // exception.
    GravarLog("EKitTEFCliSiTef: " + msg);
    throw EKitTEFCliSiTef(msg);
}

std::string TKitTEFCliSiTefAPI::GetLibFullPath() const
{
    const std::string p = pdv::Trim(PathDLL);
    // Without a configured folder the bare library name is resolved. Otherwise the name is
    // appended with exactly one slash, so "/opt/tef" and "/opt/tef/" lead to the same path.
    if (p.empty()) return pdv::dynlib::TBibliotecaDinamica::ResolverCaminho(kNomeBiblioteca);
    return pdv::dynlib::TBibliotecaDinamica::ResolverCaminho(p.back() == '/' ? p + kNomeBiblioteca : p + "/" + kNomeBiblioteca);
}

void TKitTEFCliSiTefAPI::SetInicializada(bool v)
{
    // Setting the current value again does nothing. The flag is not assigned here but by the two
    // methods below, so a load that throws leaves it false.
    if (v == fInicializada) return;
    v ? LoadDLLFunctions() : UnLoadDLLFunctions();
}

void TKitTEFCliSiTefAPI::LoadDLLFunctions()
{
    // Nearly every wrapper calls this method first, so the library loads on first use and later
    // calls return here at once.
    if (fInicializada) return;
    const std::string lib = GetLibFullPath();
    GravarLog("TKitTEFCliSiTefAPI.LoadDLLFunctions - " + lib);
    // A non-empty text is the reason the load failed. It is only logged at this point and does not
    // end the method.
    const std::string motivo = fLib.Carregar(lib);
    if (!motivo.empty()) GravarLog("  " + motivo);
    Funcoes& f = *fFn;
    // Pairs each exported name with the pointer it fills; the names must match the library's
    // exports exactly. A third value of true marks a function as optional. A new function needs
    // both a field in Funcoes and a row here.
    const pdv::dynlib::Simbolo tabela[] = {
        {"ConfiguraIntSiTefInterativoEx", End(f.ConfiguraIntSiTefInterativoEx)},
        {"IniciaFuncaoSiTefInterativo", End(f.IniciaFuncaoSiTefInterativo)},
        {"FinalizaFuncaoSiTefInterativo", End(f.FinalizaFuncaoSiTefInterativo)},
        {"ContinuaFuncaoSiTefInterativo", End(f.ContinuaFuncaoSiTefInterativo)},
        {"EscreveMensagemPermanentePinPad", End(f.EscreveMensagemPermanentePinPad)},
        {"EscreveMensagemPinPad", End(f.EscreveMensagemPinPad)},
        {"ObtemQuantidadeTransacoesPendentes", End(f.ObtemQuantidadeTransacoesPendentes)},
        {"ValidaCampoCodigoEmBarras", End(f.ValidaCampoCodigoEmBarras)},
        {"EnviaRecebeSiTefDireto", End(f.EnviaRecebeSiTefDireto)},
        {"VerificaPresencaPinPad", End(f.VerificaPresencaPinPad)},
        {"ObtemVersao", End(f.ObtemVersao)},
        {"KeepAlivePinPad", End(f.KeepAlivePinPad), true},
        {"ObtemDadoPinPadDiretoEx", End(f.ObtemDadoPinPadDiretoEx), true},
        {"LeDigitoPinPad", End(f.LeDigitoPinPad), true},
        {"LeSimNaoPinPad", End(f.LeSimNaoPinPad), true},
        {"ObtemInformacoesPinPad", End(f.ObtemInformacoesPinPad), true},
    };
    pdv::dynlib::ResolverTabela(
        fLib, tabela,
        [&](const char* nome) {
            *fFn = Funcoes{};
            // The pointers are cleared before the library goes, so none is left aimed at unmapped
            // code. Both steps must come before DoException, which throws and leaves this
            // callback.
            fLib.Descarregar();
            DoException(std::string("Erro ao carregar a função: ") + nome + " de: " + lib);
        },
        [&](const pdv::dynlib::Simbolo& s, bool achado) {
            GravarLog(std::string("   ") + s.nome);
            if (!achado && s.opcional)
                GravarLog(std::string("     Função não requerida: ") + s.nome + " não encontrada em: " + lib);
        });
    // Set only once the whole table is resolved. After an exception the flag is still false, and
    // the next wrapper call tries the full load again.
    fInicializada = true;
}

void TKitTEFCliSiTefAPI::UnLoadDLLFunctions()
{
    if (!fInicializada) return;
    GravarLog("TKitTEFCliSiTefAPI.UnLoadDLLFunctions");
    *fFn = Funcoes{};
    // Must follow the clearing of the pointers above. Unloading is not final: the next wrapper
    // call loads the library again.
    fLib.Descarregar();
    fInicializada = false;
}

// Cuts the text into unbroken runs of digits and copies everything else unchanged. A run that
// passes LuhnValido is masked; others, such as the 1500 in "Valor 1500", stay readable in the log.
std::string TKitTEFCliSiTefAPI::MascararDigitos(const std::string& t)
{
    std::string out;
    size_t i = 0;
    while (i < t.size()) {
        if (t[i] < '0' || t[i] > '9') {
            out += t[i++];
            continue;
        }
        size_t j = i;
        while (j < t.size() && t[j] >= '0' && t[j] <= '9') ++j;
        const std::string d = t.substr(i, j - i);
        out += LuhnValido(d) ? MascararNumeroCartao(d) : d;
        i = j;
    }
    return out;
}

int32_t TKitTEFCliSiTefAPI::ConfiguraIntSiTefInterativo(const std::string& ip, const std::string& loja,
                                                        const std::string& terminal, int16_t cfg, const std::string& adic)
{
    LoadDLLFunctions();
    // A registration token is a credential of the shop: never in the log.
    std::string adicLog = adic;
    const size_t p = adicLog.find("TokenRegistro=");
    if (p != std::string::npos) {
        // 14 is the length of "TokenRegistro=", so a is the first character of the value, which
        // ends before the next ";" or "]" or at the end of the text. "[TokenRegistro=abc;X=1]" is
        // logged as "[TokenRegistro=****;X=1]".
        const size_t a = p + 14, b = adicLog.find_first_of(";]", a);
        adicLog.replace(a, (b == std::string::npos ? adicLog.size() : b) - a, "****");
    }
    GravarLog("- ConfiguraIntSiTefInterativoEx - EnderecoIP:" + ip + ", CodigoLoja:" + loja + ", NumeroTerminal:" + terminal +
              ", ConfiguraResultado:" + Dec(cfg) + ", ParametrosAdicionais: " + adicLog);
    // The library gets the real adic, not the masked copy. Each Ansi temporary lives until the end
    // of this statement, so the pointers are valid during the call and no longer.
    const int32_t r = fFn->ConfiguraIntSiTefInterativoEx(Ansi(ip).c_str(), Ansi(loja).c_str(), Ansi(terminal).c_str(), cfg, Ansi(adic).c_str());
    GravarLog("  Ret: " + Dec(r));
    return r;
}

int32_t TKitTEFCliSiTefAPI::IniciaFuncaoSiTefInterativo(int32_t Modalidade, const std::string& v, const std::string& doc,
                                                        const std::string& data, const std::string& hora,
                                                        const std::string& op, const std::string& adic)
{
    // The error texts below show the order the library expects: -9 stands for a continue call with
    // no function started, -12 for an earlier interactive process not run to its end.
    LoadDLLFunctions();
    GravarLog("- IniciaFuncaoSiTefInterativo - Modalidade:" + Dec(Modalidade) + ", Valor:" + v + ", NumeroCuponFiscal:" + doc +
              ", DataFiscal:" + data + ", Horario: " + hora + ", Operador: " + op + ", ParamAdic: " + adic);
    const int32_t r = fFn->IniciaFuncaoSiTefInterativo(Modalidade, Ansi(v).c_str(), Ansi(doc).c_str(), Ansi(data).c_str(),
                                                       Ansi(hora).c_str(), Ansi(op).c_str(), Ansi(adic).c_str());
    GravarLog("  Ret: " + Dec(r));
    return r;
}

// Makes one step of the command loop. On entry buf holds the answer to the previous request, on
// return the data of the next one. With ocultar the answer is logged as asterisks of the same
// length; it does not affect what the library returns.
int32_t TKitTEFCliSiTefAPI::ContinuaFuncaoSiTefInterativo(int32_t& Prox, int32_t& Tipo, int16_t& Min, int16_t& Max, char* buf,
                                                          int32_t tam, int32_t nav, bool ocultar)
{
    LoadDLLFunctions();
    // The length is bounded by tam, so a full buffer without a terminator is not read past its
    // end.
    const std::string enviado = std::string(buf, strnlen(buf, size_t(tam)));
    GravarLog("- ContinuaFuncaoSiTefInterativo - Buffer: [" +
              (ocultar ? std::string(enviado.size(), '*') : MascararDigitos(pdv::Windows1252ToUtf8(enviado))) +
              "], TamMaxBuffer: " + Dec(tam) + ", ContinuaNavegacao: " + Dec(nav));
    const int32_t r = fFn->ContinuaFuncaoSiTefInterativo(&Prox, &Tipo, &Min, &Max, buf, tam, nav);
    // Prox and Tipo are read after the call, when they describe the data just returned. The choice
    // between blanking the whole buffer and masking only card numbers cannot be made earlier.
    GravarLog("  Ret: " + Dec(r) + ", ProximoComando: " + Dec(Prox) + ", TipoCampo: " + Dec(Tipo) + ", TamanhoMinimo: " +
              Dec(Min) + ", TamanhoMaximo: " + Dec(Max) + ", Buffer: [" +
              // The card's expiry date stays out of the log.
              (Prox == 0 && Tipo == 1002 ? std::string(strnlen(buf, size_t(tam)), '*') : MascararDigitos(U(buf, size_t(tam)))) +
              "]");
    return r;
}

void TKitTEFCliSiTefAPI::FinalizaFuncaoSiTefInterativo(int16_t c, const std::string& doc, const std::string& data,
                                                       const std::string& hora, const std::string& adic)
{
    LoadDLLFunctions();
    GravarLog("- FinalizaFuncaoSiTefInterativo - Confirma:" + Dec(c) + ", CupomFiscal:" + doc + ", DataFiscal:" + data +
              ", HoraFiscal: " + hora + ", ParamAdic: " + adic);
    // The library function returns nothing, so there is no result to log or to pass on.
    fFn->FinalizaFuncaoSiTefInterativo(c, Ansi(doc).c_str(), Ansi(data).c_str(), Ansi(hora).c_str(), Ansi(adic).c_str());
}

int32_t TKitTEFCliSiTefAPI::DefineMensagemPermanentePinPad(const std::string& m)
{
    LoadDLLFunctions();
    // The -1 for an absent function equals the library's own "Módulo não inicializado" code. The
    // log tells them apart, since the call line is written only after this test.
    if (!fFn->EscreveMensagemPermanentePinPad) return -1;
    GravarLog("- EscreveMensagemPermanentePinPad( " + m + " )");
    const int32_t r = fFn->EscreveMensagemPermanentePinPad(Ansi(m).c_str());
    GravarLog("  Ret: " + Dec(r));
    return r;
}

int32_t TKitTEFCliSiTefAPI::EscreveMensagemPinPad(const std::string& m)
{
    LoadDLLFunctions();
    if (!fFn->EscreveMensagemPinPad) return -1;
    GravarLog("- EscreveMensagemPinPad( " + m + " )");
    const int32_t r = fFn->EscreveMensagemPinPad(Ansi(m).c_str());
    GravarLog("  Ret: " + Dec(r));
    return r;
}

int32_t TKitTEFCliSiTefAPI::ObtemQuantidadeTransacoesPendentes(TDateTime Data, const std::string& Cupom)
{
    LoadDLLFunctions();
    if (!fFn->ObtemQuantidadeTransacoesPendentes) return -1;
    // The library takes the date as eight digits, year first, so the fifth of March ends in
    // "0305". The text is plain ASCII and needs no Ansi conversion.
    const std::string d = pdv::FormatDateTimeStrftime(Data, "%Y%m%d");
    GravarLog("- ObtemQuantidadeTransacoesPendentes( " + d + ", " + Cupom + " )");
    const int32_t r = fFn->ObtemQuantidadeTransacoesPendentes(d.c_str(), Ansi(Cupom).c_str());
    GravarLog("  Ret: " + Dec(r));
    return r;
}

int32_t TKitTEFCliSiTefAPI::ObtemVersao(std::string& v1, std::string& v2)
{
    LoadDLLFunctions();
    // Cleared before any exit, so a failed call cannot leave the caller with old version texts.
    v1.clear();
    v2.clear();
    if (!fFn->ObtemVersao) return -1;
    // Room for 64 characters and a terminator each. The zero fill keeps the text terminated if the
    // library writes fewer.
    char a[65] = {}, b[65] = {};
    GravarLog("- ObtemVersao");
    const int32_t r = fFn->ObtemVersao(a, b);
    if (r == 0) {
        v1 = pdv::TrimRight(U(a, 64));
        v2 = pdv::TrimRight(U(b, 64));
    }
    GravarLog("  Ret: " + Dec(r) + ", VersaoCliSiTef:" + v1 + ", VersaoCliSiTefI:" + v2);
    return r;
}

bool TKitTEFCliSiTefAPI::VerificaPresencaPinPad()
{
    LoadDLLFunctions();
    int32_t r;
    // KeepAlivePinPad is optional in the table but preferred when the library has it;
    // VerificaPresencaPinPad is the fallback.
    if (fFn->KeepAlivePinPad) {
        GravarLog("- KeepAlivePinPad");
        r = fFn->KeepAlivePinPad();
    } else if (fFn->VerificaPresencaPinPad) {
        GravarLog("- VerificaPresencaPinPad");
        r = fFn->VerificaPresencaPinPad();
    } else {
        return false;
    }
    GravarLog("  Ret: " + Dec(r));
    // Only 1 counts as present. Zero, errors and any other code all become false, and just the log
    // keeps the difference.
    return r == 1;
}

int32_t TKitTEFCliSiTefAPI::ValidaCampoCodigoEmBarras(const std::string& Dados, int16_t& Tipo)
{
    LoadDLLFunctions();
    if (!fFn->ValidaCampoCodigoEmBarras) return -1;
    // Tipo is written by the library; when the function is absent it keeps the caller's value.
    return fFn->ValidaCampoCodigoEmBarras(Ansi(Dados).c_str(), &Tipo);
}

int32_t TKitTEFCliSiTefAPI::EnviaRecebeSiTefDireto(int16_t RedeDestino, int16_t FuncaoSiTef, int16_t OffsetCartao,
                                                   const std::string& DadosTx, std::string& DadosRx,
                                                   int16_t& CodigoResposta, int16_t TempoEsperaRx,
                                                   const std::string& CupomFiscal, bool Confirmar,
                                                   const std::string& Operador)
{
    LoadDLLFunctions();
    DadosRx.clear();
    if (!fFn->EnviaRecebeSiTefDireto) return -1;
    constexpr int32_t kTamRx = 20001;
    // One byte more than the size told to the library, so a completely filled reply is still
    // followed by a zero.
    std::vector<char> rx(size_t(kTamRx) + 1, '\0');
    const std::string tx = Ansi(DadosTx);
    // Read once, so date and time describe the same instant even when the call happens around
    // midnight.
    const TDateTime agora = pdv::Now();
    // The length sent includes the terminating zero: "ABC" is passed as 4 bytes. The count is
    // taken from the converted tx, since an accented letter takes two bytes in UTF-8 but one in
    // Windows-1252.
    const int32_t r = fFn->EnviaRecebeSiTefDireto(
        RedeDestino, FuncaoSiTef, OffsetCartao, tx.c_str(), int32_t(tx.size()) + 1, rx.data(), kTamRx, &CodigoResposta,
        TempoEsperaRx, Ansi(CupomFiscal).c_str(), pdv::FormatDateTimeStrftime(agora, "%Y%m%d").c_str(),
        pdv::FormatDateTimeStrftime(agora, "%H%M%S").c_str(), Ansi(Operador).c_str(), Confirmar ? 1 : 0);
    // The library's count never reads past the buffer it was given.
    if (r > 0) DadosRx = pdv::TrimRight(pdv::Windows1252ToUtf8(std::string_view(rx.data(), size_t(std::min(r, kTamRx)))));
    return r;
}

std::string TKitTEFCliSiTefAPI::LeDigitoPinPad(const std::string& m)
{
    LoadDLLFunctions();
    if (!fFn->LeDigitoPinPad) return {};
    char b[7] = {};
    GravarLog("- LeDigitoPinPad(" + m + ")");
    const int32_t r = fFn->LeDigitoPinPad(Ansi(m).c_str(), b);
    // Any code other than 0 gives an empty text, the same answer as for an absent function.
    const std::string d = r == 0 ? pdv::TrimRight(U(b, 6)) : std::string();
    GravarLog("  Ret: " + Dec(r) + ", NumeroDigitado: " + d);
    return d;
}

int32_t TKitTEFCliSiTefAPI::LeSimNaoPinPad(const std::string& m)
{
    LoadDLLFunctions();
    if (!fFn->LeSimNaoPinPad) return -1;
    GravarLog("- LeSimNaoPinPad(" + m + ")");
    const int32_t r = fFn->LeSimNaoPinPad(Ansi(m).c_str());
    GravarLog("  Ret: " + Dec(r));
    return r;
}

int32_t TKitTEFCliSiTefAPI::ObtemInformacoesPinPad(std::string& info)
{
    LoadDLLFunctions();
    info.clear();
    if (!fFn->ObtemInformacoesPinPad) return -1;
    std::vector<char> b(1026, '\0');
    GravarLog("- ObtemInformacoesPinPad");
    const int32_t r = fFn->ObtemInformacoesPinPad(b.data());
    // info is filled only on code 0 and is otherwise empty, having been cleared at the start. One
    // byte of the buffer is kept for the terminator.
    if (r == 0) info = pdv::TrimRight(U(b.data(), 1025));
    GravarLog("  Ret: " + Dec(r) + ", InfoPinPad: " + info);
    return r;
}

// Asks on the PIN-pad for a CPF (1), a CNPJ (2) or a mobile number (3) and returns the value
// typed. Another type, an absent function and a failed call all return an empty text. Neither the
// key nor the answer is logged.
std::string TKitTEFCliSiTefAPI::ObtemDadoPinPadDiretoEx(int TipoDocumento, const std::string& Chave, const std::string& Id)
{
    LoadDLLFunctions();
    const char* modelo = nullptr;
    switch (TipoDocumento) {
    case 1: modelo = "011111DIGITE O CPF                    CONFIRME O CPF  |xxx.xxx.xxx-xx  "; break;
    case 2:
        modelo = "020808CNPJ Entre os 8 digitos iniciais Confirma os 8 ?|xx.xxx.xxx/     0606CNPJ Entre os 6 digitos "
                 "finais  Confirma os 6 ? |xxxx-xx         ";
        break;
    case 3: modelo = "011111NUMERO CELULAR                  CONFIRME NUMERO |(xx) xxxxx-xxxx  "; break;
    default: return {};
    }
    if (!fFn->ObtemDadoPinPadDiretoEx) return {};
    char b[24] = {};
    if (fFn->ObtemDadoPinPadDiretoEx(Ansi(Chave).c_str(), Ansi(Id).c_str(), modelo, b) != 0) return {};
    std::string s = pdv::TrimRight(U(b, 23));
    // The first four characters of the reply are not part of the value. The size test matters
    // because substr throws when its start lies past the end of the text.
    s = s.size() > 4 ? s.substr(4, TipoDocumento == 2 ? 19 : 14) : std::string();
    // A CNPJ is typed in two parts, 8 and 6 digits, with two extra characters between them in the
    // reply. Erasing these joins the parts: "1234567806000195" becomes "12345678000195".
    if (TipoDocumento == 2 && s.size() >= 10) s.erase(8, 2);
    return s;
}

std::string TKitTEFCliSiTefAPI::TraduzirErroInicializacao(int32_t s)
{
    switch (s) {
    case 1: return "Endereço IP inválido ou não resolvido";
    case 2: return "Código da loja inválido";
    case 3: return "Código de terminal inválido";
    case 6: return "Erro na inicialização do TCP/IP";
    case 7: return "Falta de memória";
    case 8: return "Não encontrou a CliSiTef ou ela está com problemas na inicialização";
    case 10: return "Erro de acesso na pasta CliSiTef";
    case 11: return "Dados inválidos passados pela automação.";
    case 12: return "Modo seguro não ativo";
    case 13: return "Caminho da Biblioteca é inválido";
    }
    // A code outside the list, 0 included, gives an empty text, so an empty result alone does not
    // prove success.
    return {};
}

std::string TKitTEFCliSiTefAPI::TraduzirErroTransacao(int32_t s)
{
    switch (s) {
    case 0: return {};
    case -1: return "Módulo não inicializado";
    case -2: return "Operação cancelada pelo operador";
    case -3: return "Fornecido um código de função inválido";
    case -4: return "Falta de memória para rodar a função";
    case -5: return "Sem comunicação com o SiTef";
    case -6: return "Operação cancelada pelo usuário no PinPad";
    case -8: return "A CliSiTef não possui a implementação da função necessária, provavelmente está desatualizada";
    case -9: return "A automação chamou a rotina ContinuaFuncaoSiTefInterativo sem antes iniciar uma função iterativa";
    case -10: return "Algum parâmetro obrigatório não foi passado pela automação comercial";
    case -12:
        return "Erro na execução da rotina iterativa. Provavelmente o processo iterativo anterior não foi executado até o final";
    case -13: return "Documento fiscal não encontrado nos registros da CliSiTef.";
    case -15: return "Operação cancelada pela automação comercial";
    case -20: return "Parâmetro inválido passado para a função";
    case -21: return "Utilizada uma palavra proibida, por exemplo SENHA, para coletar dados em aberto no pinpad.";
    case -25: return "Erro no Correspondente Bancário: Deve realizar sangria.";
    case -30: return "Erro de acesso a arquivo";
    case -40: return "Transação negada pelo SiTef";
    case -41: return "Dados inválidos";
    case -43: return "Problema na execução de alguma das rotinas no pinpad";
    case -50: return "Transação não segura";
    case -100: return "Result interno do módulo";
    }
    // Reached only by codes without a text of their own. Negative ones are reported as internal
    // errors, so -7 gives "Erros detectados internamente pela rotina (-7)"; positive ones count as
    // a refusal, so 5 gives "Negada pelo autorizador (5)".
    if (s < 0) return "Erros detectados internamente pela rotina (" + Dec(s) + ")";
    return "Negada pelo autorizador (" + Dec(s) + ")";
}

}  // namespace pdv::tef
