/*
 * Reads the stored JSON answer of the payment service into the fields of a TEF response.
 * ConteudoToProperty takes the flag, header and JSON from the 899 lines of the record, finds the
 * object that holds the payment, copies its texts and derives success, confirmation and payment
 * type from them. The two helpers turn dates and receipt arrays into field values, with a neutral
 * result when the data is not usable. The order counts in places: the instalment count and the
 * card brand are read before the fields that depend on them.
 */
#include "tef/adapters/aditum/KitTEFRespAditum.h"

#include <nlohmann/json.hpp>

#include "platform/kit/KitStr.h"
#include "tef/adapters/stone/KitTEFRespStoneAutoTEF.h"

namespace pdv::tef {

using nlohmann::json;
using stone::Flag;
using stone::Inteiro;
using stone::Objeto;
using stone::Texto;

namespace {

// A text that ParseDateTime rejects gives 0, the zero date, instead of an error.
TDateTime Data(const json& o, const char* chave)
{
    if (auto d = pdv::ParseDateTime(Texto(o, chave))) return *d;
    return 0;
}

// Anything but an array gives no lines. Inside the array a null becomes an empty line, so the
// receipt keeps its spacing, and other values that are not strings are kept as their JSON text.
std::vector<std::string> LinhasComprovante(const json& o, const char* chave)
{
    std::vector<std::string> r;
    auto it = o.find(chave);
    if (it == o.end() || !it->is_array()) return r;
    for (const json& l : *it) r.push_back(l.is_string() ? l.get<std::string>() : l.is_null() ? std::string() : l.dump());
    return r;
}

}  // namespace

void TKitTEFRespAditum::ConteudoToProperty()
{
    SetCNFEnviado(pdv::UpperCase(LeInformacao(899, 1).AsString()) == "S");
    SetHeader(LeInformacao(899, 100).AsString());
    const json j = Objeto(LeInformacao(899, 200).AsString());

    // An authentication answer carries only its success.
    auto h = j.find("hostInfo");
    // The payment fields are not touched on this path.
    if (h != j.end() && h->is_object()) {
        Sucesso = Flag(j, "success");
        return;
    }
    auto c = j.find("charge");
    // The payment may sit inside "charge" or directly at the top level; the reads below work on
    // either.
    const json& o = c != j.end() && c->is_object() ? *c : j;

    Rede = Texto(o, "acquirerName");
    CodigoRedeAutorizada = Texto(o, "aid");
    // Money on the wire is in whole cents.
    ValorTotal = Currency::cents(Inteiro(o, "amount"));
    CodigoAutorizacaoTransacao = Texto(o, "authorizationCode");
    ValorOriginal = Currency::cents(Inteiro(o, "balance"));
    NomeAdministradora = Texto(o, "brand");
    DataHoraTransacaoCancelada = Data(o, "cancelationDateTime");
    DataHoraTransacaoHost = Data(o, "captureDateTime");
    DataHoraTransacaoLocal = Data(o, "creationDateTime");
    NFCeSAT.DonoCartao = Texto(o, "cardHolderName");
    SetPAN(Texto(o, "cardNumber"));
    ImagemComprovante1aVia = LinhasComprovante(o, "cardholderReceipt");
    // The identifier is cut from the fifth character on, at most 33 characters, and with several
    // matching lines the last one stays.
    for (const std::string& l : ImagemComprovante1aVia)
        if (l.find("E2E:") != std::string::npos) EndToEndID = pdv::Trim(l.size() > 4 ? l.substr(4, 33) : std::string());
    ImagemComprovante2aVia = LinhasComprovante(o, "merchantReceipt");
    QtdLinhasComprovante = int32_t(std::max(ImagemComprovante1aVia.size(), ImagemComprovante2aVia.size()));
    QtdParcelas = int32_t(Inteiro(o, "installmentNumber"));
    const bool aprovada = Flag(o, "isApproved"), cancelada = Flag(o, "isCanceled");
    Sucesso = aprovada || cancelada;
    // A cancelled charge counts as a success but has nothing left to confirm.
    Confirmar = aprovada && !cancelada && Header() == "CRT";
    const std::string parc = pdv::LowerCase(Texto(o, "installmentType"));
    ParceladoPor = parc == "merchant" ? TKitTEFRespParceladoPor::parcLoja
                   : parc == "issuer" ? TKitTEFRespParceladoPor::parcADM
                                      : TKitTEFRespParceladoPor::parcNenhum;
    const std::string tipo = pdv::LowerCase(Texto(o, "paymentType"));
    Debito = tipo == "debit";
    Credito = tipo == "credit";
    Voucher = tipo == "voucher";
    // Credit in 3 instalments gives opParcelado; credit in 1, or debit with whatever count, gives
    // opAvista.
    TipoOperacao = Credito && QtdParcelas > 1 ? TKitTEFRespTipoOperacao::opParcelado : TKitTEFRespTipoOperacao::opAvista;
    Digitado = !Flag(o, "isCaptured");
    DocumentoVinculado = Texto(o, "merchantChargeId");
    NSU_TEF = Texto(o, "merchantTransactionId");
    NSU = Texto(o, "nsu");
    NFCeSAT.Autorizacao = NSU;
    SerialPOS = Texto(o, "origin");
    auto m = o.find("metadata");
    if (m != o.end() && m->is_object()) {
        NFCeSAT.CNPJCredenciadora = Texto(*m, "paymentInstitutionDocument");
        NFCeSAT.Bandeira = Texto(*m, "sefazBrandCode");
    } else {
        NFCeSAT.Bandeira = NomeAdministradora;
    }
}

}  // namespace pdv::tef
