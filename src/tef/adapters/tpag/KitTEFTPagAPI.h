/*
 * Declares the C records and callback table exchanged with the acquirer library, and the C++
 * object that stands between that library and the till. Operations take plain records and hand
 * back the library's integer code, either as the return value or through an errorCode argument.
 * Text about the current transaction is gathered as name and value pairs, which also hold the last
 * error message. Four flags record how far the binding has got: loaded, initialised, connected, in
 * a transaction. Log lines, messages, progress and menus reach the host through std::function
 * members that it assigns.
 */
#pragma once
// Binding of the TPag acquirer library ("libDM_SDK.dll"). The library is
// loaded at run time from an absolute folder; it calls back through six
// C callbacks that carry no context, so the binding is one object per
// process, reached through TPagAPIInstancia().
//
// The records are the library's C structures in the platform's native
// layout (the vendor documents a 32-bit Windows build; here it is the layout
// of whatever library stands in its place).

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dynlib/KitDynLib.h"
#include "tef/api/KitTEFComum.h"

namespace pdv::tef {

class EKitTEFTPagAPI : public EKitTEFErro {
public:
    using EKitTEFErro::EKitTEFErro;
};

// The enumerators here and in the enums below have no explicit values, so they number from 0 in
// the order written. Inserting one in the middle shifts those after it; in TPagCardType, for
// instance, CARD_TYPE_MAGNETIC is 2 and CARD_TYPE_NONE is 3.
enum class TPagMenuOptions { MENU_OPTIONS_APPLICATIONS, MENU_OPTIONS_PRODUCTS };
enum class TPagLastTransactionType { LAST_TRANSACTION_TYPE_TRANSACTION, LAST_TRANSACTION_TYPE_CANCELLATION };
enum class TPagCardType { CARD_TYPE_EMV, CARD_TYPE_CTLS, CARD_TYPE_MAGNETIC, CARD_TYPE_NONE };
enum class TPagReadCardType {
    READ_CARD_TYPE_MAGNETIC, READ_CARD_TYPE_M1, READ_CARD_TYPE_M2, READ_CARD_TYPE_EMV_CONTACT, READ_CARD_TYPE_TIB,
    READ_CARD_TYPE_CONTACTLESS_STRIPE, READ_CARD_TYPE_CONTACTLESS_EMV, READ_CARD_TYPE_TYPED
};
enum class TPagTransactionStatus {
    TRANSACTION_STATUS_CONFIRMED, TRANSACTION_STATUS_UNDONE, TRANSACTION_STATUS_PENDING,
    TRANSACTION_STATUS_PENDING_CONFIRMATION, TRANSACTION_STATUS_UNDO, TRANSACTION_STATUS_PENDING_UNDO,
    TRANSACTION_STATUS_REJECTED, TRANSACTION_STATUS_CANCELLED
};
enum class TPagEstadoOperacao {
    tpagEstFluxoAPI, tpagEstAguardaUsuario, tpagEstPinPad, tpagEstPinPadLerCartao, tpagEstPinPadDigitacao,
    tpagEstRemoveCartao, tpagEstLeituraQRCode
};
const char* NomeEnum(TPagCardType v);
const char* NomeEnum(TPagMenuOptions v);

extern "C" {
// Field order and widths are the binary contract: a field added, moved or resized here makes the
// two sides read different bytes. The fields add up to 28 bytes, and the 8-byte alignment of
// amount pads the record to 32.
struct TPagTransactionParams {
    // An integer count of cents, so 12.34 is passed as 1234 and no rounding takes place.
    int64_t amount;  // cents
    uint32_t creditType;
    uint32_t cardType;
    uint32_t transactionType;
    int32_t installment;
    int32_t isTyped;
};
// Each array has room for eight entries and its own count beside it, so statusSize and
// readCardTypeSize must stay between 0 and 8.
struct TPagTransactionFilter {
    int64_t startDate;  // ms since 1970-01-01, or 0
    int64_t endDate;
    int32_t statusSize;
    uint32_t status[8];
    int32_t readCardTypeSize;
    uint32_t readCardType[8];
};
// The text members are bare pointers: copying this record copies the addresses, not the
// characters, so a copy is usable only while the memory behind the original strings is.
struct TPagTransactionPartial {
    const char* nsuRequest;
    int64_t amount;
    const char* typeTransaction;
    int32_t installments;
    uint32_t transactionStatus;
    int64_t date;  // ms since 1970-01-01 UTC
    const char* nsuResponse;
    uint32_t reasonUndo;
    const char* transactionReceipt;
    const char* brand;
    int32_t authentication;
    uint32_t entryMode;
    const char* merchantCode;
    const char* nsuAcquirer;
    const char* authAcquirer;
    uint8_t printReceipt;
    const char* panMasked;
};
struct TPagRequestData {
    const char* title;
    const char* data;
    const char* extra;
};
// A table of plain C function pointers. The position of each entry is what identifies it, so the
// order must not change, and a capturing lambda cannot be stored here.
struct TPagCallbackDmSDK {
    void (*messageProcess)(uint32_t code, const char* text);
    void (*messageError)(uint32_t code, const char* text);
    void (*messageSuccess)(const char* text);
    int32_t (*AbortProcess)();
    int32_t (*menuProcess)(uint32_t kind, const char** items, int32_t count);
    int32_t (*requestProcess)(uint32_t options, TPagRequestData* data);
};
struct TPagPOSConfig {
    uint8_t posHasStripeReader;
    uint8_t posHasPrinter;
    uint8_t posHasDisplay;
};
}
// Stops the build when padding differs from what is expected: 28 bytes of fields padded to 32,
// 8+8+4+32+4+32 = 88, and three single bytes. The records that hold pointers are left out because
// their size changes with the pointer width.
static_assert(sizeof(TPagTransactionParams) == 32 && sizeof(TPagTransactionFilter) == 88 && sizeof(TPagPOSConfig) == 3);

// The name of a return code ("TIMEOUT", ...), or "ReturnCode: N".
std::string NomeCodigoTPag(int32_t codigo);
// Menu items from the library: up to the count, a null item or a hard cap.
std::vector<std::string> ItensMenuTPag(const char* const* itens, int32_t quantidade);

// Owns the loaded library and the state of the single conversation with it. Copying is deleted
// because f is a raw pointer, and two objects would end up sharing it and the library state.
class TPagAPI {
public:
    using TListaNomeValor = std::vector<std::pair<std::string, std::string>>;
    using TPagGravarLog = std::function<void(const std::string& ALogLine, bool& Tratado)>;
    using TPagExibeMensagem = std::function<void(const std::string& Mensagem)>;
    using TPagTransacaoEmAndamento = std::function<void(TPagEstadoOperacao EstadoOperacao, bool& Cancelar)>;
    using TPagQuandoPerguntarMenu =
        std::function<void(const std::string& Titulo, const std::vector<std::string>& Opcoes, int32_t& ItemSelecionado)>;

    TPagAPI();
    ~TPagAPI();
    TPagAPI(const TPagAPI&) = delete;
    TPagAPI& operator=(const TPagAPI&) = delete;

    void Inicializar();
    void DesInicializar();
    void Conectar();
    int32_t Transacao(const TPagTransactionParams& Params);
    int32_t Cancelamento(const std::string& nsuResponse, TPagCardType CardType);
    int32_t AtualizarTabelas();
    int32_t ReiniciarTerminal();
    std::string UltimoRecibo(bool EhConsumidor, bool EhCancelamento, bool EhReimpressao, int32_t& errorCode);
    // The list comes back as a raw pointer with its length in num. Both are needed again by
    // LiberarListaTransacoes, so keep them together until then.
    TPagTransactionPartial* ObterListaTransacoes(const TPagTransactionFilter& Params, int32_t& num, int32_t& errorCode);
    // Copies one record out of the list. The index is not checked and must lie between 0 and num -
    // 1, and the text pointers in the copy still refer to the list's strings.
    static TPagTransactionPartial ObterTransacao(const TPagTransactionPartial* lista, int index) { return lista[index]; }
    void LiberarListaTransacoes(TPagTransactionPartial* lista, int32_t num);
    void ObterUltimaTransacao(TPagLastTransactionType tipo, int32_t& errorCode);
    static void TransacaoToStr(const TPagTransactionPartial& t, TListaNomeValor& sl);
    // Lowers the flag and makes no library call, so code that has to stop must look at EmTransacao
    // itself.
    void AbortarTransacao() { fEmTransacao = false; }
    void GravarLog(const std::string& AString, bool Traduz = false);
    void ExibirMensagem(const std::string& AMsg);
    void PerguntarMenu(const std::string& Titulo, const std::vector<std::string>& Opcoes, int32_t& ItemSelecionado);
    void TratarErroTPag(int32_t AErrorCode);

    const std::string& PathLib() const { return fPathLib; }
    void SetPathLib(const std::string& v);
    const std::string& Identification() const { return fIdentification; }
    void SetIdentification(const std::string& v);
    bool Carregada() const { return fCarregada; }
    bool Inicializada() const { return fInicializada; }
    void SetInicializada(bool v);
    bool Conectada() const { return fConectada; }
    bool EmTransacao() const { return fEmTransacao; }
    const TListaNomeValor& DadosDaTransacao() const { return fDados; }
    // Also drops the last error, because UltimoErro reads msgError from this same list.
    void LimparDadosDaTransacao() { fDados.clear(); }
    void GravarDado(const std::string& nome, const std::string& valor);
    std::string ValorDado(const std::string& nome) const;
    std::string UltimoErro() const { return ValorDado("msgError"); }
    std::string LibFullName();

    TPagGravarLog OnGravarLog;
    TPagExibeMensagem OnExibeMensagem;
    TPagTransacaoEmAndamento OnTransacaoEmAndamento;
    TPagQuandoPerguntarMenu QuandoPerguntarMenu;
    // Starts as stripe reader present, no printer, display present. A host with other equipment
    // changes it on the object.
    TPagPOSConfig POSConfig{1, 0, 1};

private:
    [[noreturn]] void Erro(const std::string& msg);
    void LoadDLLFunctions();
    void UnLoadDLLFunctions();

    bool fCarregada = false, fInicializada = false, fConectada = false, fEmTransacao = false;
    std::string fIdentification, fPathLib;
    TListaNomeValor fDados;
    pdv::dynlib::TBibliotecaDinamica fLib;
    // Declared only, so code including this header does not depend on the library's function
    // signatures.
    struct Funcoes;
    Funcoes* f;
};

// The one binding of the process, created on first use.
TPagAPI& TPagAPIInstancia();

}  // namespace pdv::tef
