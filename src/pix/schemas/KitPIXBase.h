#pragma once
// Base of the JSON bodies of the central bank's API Pix: one class per JSON
// object (TKitPIXSchema), one list class per array of objects
// (TKitPIXSchemaArray), the enumerations with their JSON texts and the value
// conventions the API uses (money as "0.50", ISO 8601 date-times).
//
// Member order is part of the output (PSPs and their signatures compare the
// text), so bodies are built on nlohmann::ordered_json.

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "pix/api/KitPIXUtil.h"
#include "platform/kit/KitDateTime.h"
#include "platform/money/currency.h"

namespace pdv::pix {

using TKitJSON = nlohmann::ordered_json;

// Bias of a date-time read without a zone designator: written back as the
// bare clock time, never as a made-up offset.
constexpr int kBiasSemFuso = INT_MIN;

class TKitPIXSchema {
public:
    explicit TKitPIXSchema(std::string objectName = {});
    virtual ~TKitPIXSchema() = default;
    TKitPIXSchema(const TKitPIXSchema&) = delete;
    TKitPIXSchema& operator=(const TKitPIXSchema&) = delete;

    bool IsBacen = false;
    const std::string& ObjectName() const { return objectName_; }

    virtual void Clear();
    virtual bool IsEmpty() const { return false; }
    virtual void AssignSchema(const TKitPIXSchema* source);

    void WriteToJSon(TKitJSON& parent) const;
    void ReadFromJSon(const TKitJSON& parent);
    std::string AsJSON() const;
    void SetAsJSON(const std::string& text);

    // Keys of the class written into / read from the object that holds them.
    virtual void DoWriteToJSon(TKitJSON& obj) const;
    virtual void DoReadFromJSon(const TKitJSON& obj);

protected:
    [[noreturn]] void NaoImplementado(const char* metodo) const;

private:
    std::string objectName_;
};

class TKitPIXSchemaArray {
public:
    explicit TKitPIXSchemaArray(std::string arrayName) : arrayName_(std::move(arrayName)) {}
    virtual ~TKitPIXSchemaArray() = default;
    TKitPIXSchemaArray(const TKitPIXSchemaArray&) = delete;
    TKitPIXSchemaArray& operator=(const TKitPIXSchemaArray&) = delete;

    const std::string& ArrayName() const { return arrayName_; }
    int Count() const { return int(items_.size()); }
    void Clear() { items_.clear(); }
    virtual bool IsEmpty() const { return items_.empty(); }
    virtual TKitPIXSchema* NewSchema();
    virtual void Assign(const TKitPIXSchemaArray& source);
    virtual void WriteToJSon(TKitJSON& parent) const;
    virtual void ReadFromJSon(const TKitJSON& parent);
    std::string AsJSON() const;
    void SetAsJSON(const std::string& text);

protected:
    std::vector<std::unique_ptr<TKitPIXSchema>> items_;

private:
    std::string arrayName_;
};

// A list of one element class: New, Add, Insert and indexed access.
template <class T>
class TKitPIXSchemaArrayOf : public TKitPIXSchemaArray {
public:
    using TKitPIXSchemaArray::TKitPIXSchemaArray;
    T& operator[](int i) const { return static_cast<T&>(*items_.at(std::size_t(i))); }
    T& GetItem(int i) const { return (*this)[i]; }
    void SetItem(int i, std::unique_ptr<T> item) { items_.at(std::size_t(i)) = std::move(item); }
    virtual int Add(std::unique_ptr<T> item) {
        items_.push_back(std::move(item));
        return int(items_.size()) - 1;
    }
    void Insert(int i, std::unique_ptr<T> item) {
        items_.insert(items_.begin() + i, std::move(item));
    }
    T& New() {
        auto item = std::make_unique<T>();
        T* p = item.get();
        Add(std::move(item));
        return *p;
    }
    TKitPIXSchema* NewSchema() override { return &New(); }
};

// ---- enumerations -----------------------------------------------------------

enum class TKitPIXStatusCobranca { stcNENHUM, stcATIVA, stcCONCLUIDA, stcREMOVIDA_PELO_USUARIO_RECEBEDOR, stcREMOVIDA_PELO_PSP };
enum class TKitPIXStatusRecorrencia { strNENHUM, strCRIADA, strAPROVADA, strREJEITADA, strEXPIRADA, strCANCELADA };
enum class TKitPIXStatusDevolucao { stdNENHUM, stdEM_PROCESSAMENTO, stdDEVOLVIDO, stdNAO_REALIZADO };
enum class TKitPIXStatusSolicitacaoRecorrencia { ssrNENHUM, ssrCRIADA, ssrENVIADA, ssrRECEBIDA, ssrREJEITADA, ssrACEITA, ssrEXPIRADA, ssrCANCELADA };
enum class TKitPIXStatusRegistroCobranca { srcNENHUM, srcCRIADA, srcATIVA, srcCONCLUIDA, srcEXPIRADA, srcREJEITADA, srcCANCELADA };
enum class TKitPIXStatusTentativaCobranca { steNENHUM, steSOLICITADA, steAGENDADA, stePAGA, steCANCELADA, steREJEITADA, steEXPIRADA };
enum class TKitPIXNaturezaDevolucao { ndNENHUMA, ndORIGINAL, ndRETIRADA };
enum class TKitPIXModalidadeAgente { maNENHUM, maAGTEC, maAGTOT, maAGPSS };
enum class TKitPIXTipoCobranca { tcoNenhuma, tcoCob, tcoCobV, tcoCobR };
enum class TKitPIXPeriodicidade { perNENHUM, perSEMANAL, perMENSAL, perTRIMESTRAL, perSEMESTRAL, perANUAL };
enum class TKitPIXRetentativa { rttNENHUM, rttNAO_PERMITE, rttPERMITE_3R_7D };
enum class TKitPIXCodRejeicao { crjNENHUM, crjAP13, crjAP14 };
enum class TKitPIXCodCancelamento { cclNENHUM, cclACCL, cclCPCL, cclDCSD, cclERSL, cclFRUD, cclPCFD, cclSLCR, cclSLDB };
enum class TKitPIXTipoTentativaCobranca { ttcNENHUM, ttcAGND, ttcNTAG, ttcRIFL };
enum class TKitPIXSolicitante { sttNENHUM, sttPSP_PAGADOR, sttUSUARIO_PAGADOR, sttPSP_RECEBEDOR, sttUSUARIO_RECEBEDOR };
enum class TKitPIXJornada { jorNENHUM, jorJORNADA_1, jorJORNADA_2, jorJORNADA_3, jorJORNADA_4, jorAGUARDANDO_DEFINICAO };
enum class TKitPIXTipoConta { ptcNENHUM, ptcCORRENTE, ptcPOUPANCA, ptcPAGAMENTO };
enum class TKitPIXAPIVersion { verNenhuma, verPropria, ver200, ver210, ver211, ver212, ver220, ver221, ver222, ver230, ver250, ver260, ver261, ver262 };

// JSON text of a member (empty for member 0) and the member of a text
// (trimmed, letter case ignored; an unknown or empty text gives member 0).
#define PDV_PIX_ENUM_TEXTO(Nome)                       \
    std::string Nome##ToText(TKitPIX##Nome v);         \
    TKitPIX##Nome TextTo##Nome(std::string_view texto);
PDV_PIX_ENUM_TEXTO(StatusCobranca)
PDV_PIX_ENUM_TEXTO(StatusRecorrencia)
PDV_PIX_ENUM_TEXTO(StatusDevolucao)
PDV_PIX_ENUM_TEXTO(StatusSolicitacaoRecorrencia)
PDV_PIX_ENUM_TEXTO(StatusRegistroCobranca)
PDV_PIX_ENUM_TEXTO(StatusTentativaCobranca)
PDV_PIX_ENUM_TEXTO(NaturezaDevolucao)
PDV_PIX_ENUM_TEXTO(ModalidadeAgente)
PDV_PIX_ENUM_TEXTO(TipoCobranca)
PDV_PIX_ENUM_TEXTO(Periodicidade)
PDV_PIX_ENUM_TEXTO(Retentativa)
PDV_PIX_ENUM_TEXTO(CodRejeicao)
PDV_PIX_ENUM_TEXTO(CodCancelamento)
PDV_PIX_ENUM_TEXTO(TipoTentativaCobranca)
PDV_PIX_ENUM_TEXTO(Solicitante)
PDV_PIX_ENUM_TEXTO(Jornada)
PDV_PIX_ENUM_TEXTO(TipoConta)
#undef PDV_PIX_ENUM_TEXTO

// ---- values ------------------------------------------------------------------

// yyyy-mm-ddThh:nn:ss.zzz followed by the zone of the bias (UTC = local +
// bias, in minutes): "Z" for 0, "-03:00" for 180, nothing for kBiasSemFuso.
std::string DataHoraComFusoParaTexto(TDateTime dt, int bias);
std::string FusoParaTexto(int bias);
// A date-time field that carries no bias holds local clock time; the API
// wants UTC, so it is converted before "Z" is written. Day zero is written
// as "1899-12-30T00:00:00.000Z".
std::string DataHoraUtcParaTexto(TDateTime local);
std::string DataParaTexto(TDateTime dt);  // yyyy-mm-dd
// Positional reading of "yyyy-mm-ddThh:nn:ss.zzz<zone>": the clock time as
// written, and (when asked) the bias of its zone (kBiasSemFuso without one).
// Raises EKitPixException on a malformed or impossible date.
TDateTime TextoParaDataHora(std::string_view texto, int* bias = nullptr);
// For fields without a bias: an offset or "Z" in the text is turned into the
// local clock time; a text without a zone is taken as local time already.
TDateTime TextoParaDataHoraLocal(std::string_view texto);

// Readers of one key of a JSON object; an absent or null key gives the
// unset value, a key of the wrong JSON type raises EKitPixException.
namespace json {
std::string Texto(const TKitJSON& o, const char* chave);
std::int64_t Inteiro64(const TKitJSON& o, const char* chave);
int Inteiro(const TKitJSON& o, const char* chave);
bool Booleano(const TKitJSON& o, const char* chave);
Currency Valor(const TKitJSON& o, const char* chave);           // strict
Currency ValorTolerante(const TKitJSON& o, const char* chave);  // "1.234,5", "x" -> 0
TDateTime DataHora(const TKitJSON& o, const char* chave, int* bias);
TDateTime DataHoraLocal(const TKitJSON& o, const char* chave);
TDateTime Data(const TKitJSON& o, const char* chave);
// The value of a JSON scalar as a money amount (strict).
Currency ValorDe(const TKitJSON& v, const char* chave);
// Appends a member to an object that does not hold that key yet (each key
// table writes a key once): no search, the bodies of long lists are big.
template <class V>
void Poe(TKitJSON& o, const std::string& chave, V&& valor) {
    if (!o.is_object()) o = TKitJSON::object();
    o.get_ref<TKitJSON::object_t&>().emplace_back(chave, std::forward<V>(valor));
}
}  // namespace json

// Helpers of the schemas' readers and writers.
// Raises the message of a failed check (empty: the check passed).
inline void Falhar(const std::string& msg)
{
    if (!msg.empty()) throw EKitPixException(msg);
}
// Writes a text key only when it has a value.
inline void PoeTexto(TKitJSON& o, const char* chave, const std::string& v)
{
    if (!v.empty()) json::Poe(o, chave, v);
}
// Reads an enumerated key through its text; an absent key gives value 0.
template <class E>
E Enumeracao(const TKitJSON& o, const char* chave, E (*deTexto)(std::string_view))
{
    const std::string t = json::Texto(o, chave);
    return t.empty() ? E(0) : deTexto(t);
}

}  // namespace pdv::pix
