/*
 * Turns the JSON answer of the payment service into the fields of a TEF response, and masks such
 * JSON before it is kept. ConteudoToProperty parses the stored text and reads three places in
 * turn: the receipt object, the card object and the root. The order matters, since the card object
 * replaces some receipt values and only fills gaps in others, and success is judged from what the
 * receipt gave. The small readers turn a missing key into an empty, false, zero or default value,
 * so an answer without a receipt still yields a status and a message.
 */
#include "tef/adapters/stone/KitTEFRespStoneAutoTEF.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/kit/KitJson.h"
#include "platform/kit/KitStr.h"

namespace pdv::tef {

using nlohmann::json;

namespace stone {

json Objeto(const std::string& texto) { return pdv::LerObjetoJson(texto); }

// The value's text: strings as they are, numbers and flags as JSON writes
// them, null, absent keys and structures empty.
std::string Texto(const json& o, const char* chave) { return pdv::TextoJson(o, chave); }

bool Flag(const json& o, const char* chave)
{
    // Accepts a JSON true or the text "true"; a number such as 1 reads as the text "1" and so
    // counts as false.
    if (!o.is_object()) return false;
    auto it = o.find(chave);
    if (it == o.end()) return false;
    if (it->is_boolean()) return it->get<bool>();
    return pdv::SameText(Texto(o, chave), "true");
}

int64_t Inteiro(const json& o, const char* chave, int64_t padrao)
{
    const std::string t = pdv::Trim(Texto(o, chave));
    // Blank text means the key was absent, null or a structure, and gives the default rather than
    // zero.
    if (t.empty()) return padrao;
    try {
        size_t fim = 0;
        const long long v = std::stoll(t, &fim);
        // The whole text must be consumed: "12" gives 12, while "12x" stops at position 2 of 3 and
        // gives the default. Text that is no number, or too large for a long long, makes stoll
        // throw and ends in the default as well.
        return fim == t.size() ? v : padrao;
    } catch (...) {
        return padrao;
    }
}

Currency Reais(const json& o, const char* chave)
{
    // Takes the amount as a JSON number or as text. Text that does not parse gives zero, just as a
    // missing key does, so the caller cannot tell the two apart.
    if (!o.is_object()) return {};
    auto it = o.find(chave);
    if (it == o.end()) return {};
    if (it->is_number()) return Currency::fromDouble(it->get<double>());
    if (it->is_string()) return Currency::parse(pdv::Trim(it->get<std::string>())).value_or(Currency{});
    return {};
}

// Every CR dropped; an empty receipt still has its one (empty) line.
std::vector<std::string> Linhas(const std::string& texto)
{
    using C = pdv::CorteDeLinhas;
    return pdv::LinhasDoTexto(texto, {.cr = C::CR::Todos, .vazio = C::Vazio::UmaLinha});
}

bool ChaveDeNumeroCartao(const std::string& k)
{
    // Keys are compared in lower case, so a name added to this list, or to the one in
    // ChaveOmitida, must be written in lower case to match.
    const std::string l = pdv::LowerCase(k);
    return l == "pan" || l == "cardnumber" || l == "card_number" || l == "maskedprimaryaccountnumber" ||
           l == "primaryaccountnumber";
}

bool ChaveOmitida(const std::string& k)
{
    const std::string l = pdv::LowerCase(k);
    return l == "expirationdate" || l == "expirydate" || l == "cvv" || l == "securitycode" || l == "track1" ||
           l == "track2" || l == "token" || l == "pinblock" || l == "password";
}

void Limpar(json& j)
{
    // The omitted keys are tested first, then the card number keys; a key in neither list keeps
    // its value.
    pdv::MascararJson(j, [](const std::string& chave, json& valor) {
        if (ChaveOmitida(chave)) return pdv::AcaoMascara::Omitir;
        if (!ChaveDeNumeroCartao(chave)) return pdv::AcaoMascara::Manter;
        // A card field holds a number: whatever else it holds is not kept.
        if (valor.is_string()) valor = MascararCampoCartao(valor.get<std::string>());
        else valor = nullptr;
        return pdv::AcaoMascara::Substituido;
    });
}

}  // namespace stone

using namespace stone;

std::string JsonSemDadosCartao(const std::string& texto)
{
    std::optional<json> j = pdv::LerJson(texto);
    // What cannot be read is not kept: it may hold a card number a reader
    // would never see, and a document nested too deep is not walked.
    if (!j) return MascararCampoCartao(texto);
    Limpar(*j);
    return j->dump();
}

std::string AjustarTextoComprovante(const std::string& texto, const std::string& nsuParceiro,
                                    const std::string& pdvParceiro)
{
    // The text to find is four characters, backslash r backslash n, not a real line break. It has
    // to become "\n" before Linhas cuts the receipt into lines.
    std::string r = pdv::ReplaceAll(texto, "\\r\\n", "\n");
    r = pdv::ReplaceAll(r, "[[NSUPARCEIRO]]", nsuParceiro);
    return pdv::ReplaceAll(r, "[[PDVPARCEIRO]]", pdvParceiro);
}

// ---- the response ----------------------------------------------------------

void TKitTEFRespStoneAutoTEF::ConteudoToProperty()
{
    const json j = Objeto(LeInformacao(899, 200).AsString());
    SetCNFEnviado(pdv::UpperCase(LeInformacao(899, 1).AsString()) == "S");
    SetHeader(LeInformacao(899, 100).AsString());
    Rede = "STONE";
    // Nothing below sets this again, so a response read here does not ask for a confirmation.
    Confirmar = false;

    auto r = j.find("receipt");
    if (r != j.end() && r->is_object()) {
        const json& o = *r;
        NSU = Texto(o, "acquirerTransactionKey");
        ValorTotal = Reais(o, "amount");
        Trailer = Texto(o, "arqc");
        ValorEntradaCDC = Reais(o, "availableBalance");
        Instituicao = Texto(o, "brandName");
        NFCeSAT.DonoCartao = pdv::Trim(Texto(o, "cardholderName"));
        NSU_TEF = Texto(o, "initiatorTransactionKey");
        TipoParcelamento = int32_t(Inteiro(o, "installmentType"));
        // Only the codes 2 and 3 name who finances the instalments; an absent code reads as 0 and
        // falls to parcNenhum.
        ParceladoPor = TipoParcelamento == 2   ? TKitTEFRespParceladoPor::parcLoja
                       : TipoParcelamento == 3 ? TKitTEFRespParceladoPor::parcADM
                                               : TKitTEFRespParceladoPor::parcNenhum;
        QtdParcelas = int32_t(Inteiro(o, "totalNumberOfPayments"));
        SetPAN(pdv::Trim(Texto(o, "maskedPrimaryAccountNumber")));
        if (auto d = pdv::ParseDateTime(Texto(o, "transactionDateTime"))) DataHoraTransacaoHost = *d;
        const int64_t tipo = Inteiro(o, "transactionType");
        Debito = tipo == 1;
        Credito = tipo == 2;
        ImagemComprovante1aVia = Linhas(AjustarTextoComprovante(Texto(o, "clientVia"), DocumentoVinculado, SerialPOS));
        ImagemComprovante2aVia = Linhas(AjustarTextoComprovante(Texto(o, "merchantVia"), DocumentoVinculado, SerialPOS));
        // Linhas gives one empty line even for an empty receipt. Clearing the copy keeps an absent
        // receipt from being counted as one line in QtdLinhasComprovante.
        if (Texto(o, "clientVia").empty()) ImagemComprovante1aVia.clear();
        if (Texto(o, "merchantVia").empty()) ImagemComprovante2aVia.clear();
        QtdLinhasComprovante = int32_t(std::max(ImagemComprovante1aVia.size(), ImagemComprovante2aVia.size()));
        ModalidadePagto = Texto(o, "cardReadingType");
        Digitado = Flag(o, "cardNeedsPassword");
        CodigoAutorizacaoTransacao = Texto(o, "authorisationCode");
        TextoEspecialOperador = Texto(o, "messageDisplay");
        Voucher = Flag(o, "isVoucher");
        // A voucher sent with transaction type 1 would otherwise be reported as debit too.
        Debito = Debito && !Voucher;
        Estabelecimento = Texto(o, "merchantDocument") + ", " + Texto(o, "merchantName") + ", " +
                          Texto(o, "merchantAddress") + ", " + Texto(o, "merchantCity") + ", " +
                          Texto(o, "merchantZipCode");
        ValorOriginal = Reais(o, "totalAmountReversal");
        const std::string cne = Texto(o, "cne");
        // A filled cne takes the place of the cardholder name read above; a blank one leaves that
        // name standing.
        if (!pdv::Trim(cne).empty()) NFCeSAT.DonoCartao = cne;
        Autenticacao = Texto(o, "retrievalReferenceNumber");
        CodigoBandeiraPadrao = pdv::Trim(Texto(o, "productBrandCard"));
        NFCeSAT.Bandeira = Texto(o, "productBrandCard");
        CodigoPSP = Texto(o, "stoneCode");

        // Credit with 3 payments is opParcelado; credit with 1, or debit with any number, stays
        // opAvista.
        TipoOperacao = Credito && QtdParcelas >= 2 ? TKitTEFRespTipoOperacao::opParcelado
                                                   : TKitTEFRespTipoOperacao::opAvista;
        NFCeSAT.CodCredenciadora = "999";
        NFCeSAT.CNPJCredenciadora = "16.501.555/0001-57";
        // Copied before the fallback to transactionId further down, so it holds only the key found
        // in the receipt.
        NFCeSAT.Autorizacao = NSU;
    }

    auto c = j.find("card");
    if (c != j.end() && c->is_object()) {
        const json& o = *c;
        ModalidadePagto = Texto(o, "brandId");
        ModalidadePagtoDescrita = Texto(o, "brandName");
        if (NFCeSAT.DonoCartao.empty()) NFCeSAT.DonoCartao = pdv::Trim(Texto(o, "cardholderName"));
        const std::string exp = Texto(o, "expirationDate");
        // Month and year are cut by position: "2027-05-31" gives "05" from position 5 and "27"
        // from position 2, hence "0527". Shorter text has no full month and is ignored.
        if (exp.size() >= 7) NFCeSAT.DataExpiracao = exp.substr(5, 2) + exp.substr(2, 2);
        const std::string bin = Texto(o, "maskedPrimaryAccountNumber");
        if (!pdv::Trim(bin).empty()) BIN = bin;
        TipoTransacao = int32_t(Inteiro(o, "type"));
    }

    // Judged before NSU falls back to transactionId. In the other order, a refused answer that
    // carries a transactionId would count as a success.
    Sucesso = !NSU.empty() || Flag(j, "wasSuccessfull");
    EndToEndID = pdv::Trim(Texto(j, "endTwoEndIdentification"));
    if (NSU.empty()) NSU = Texto(j, "transactionId");
    for (const char* k : {"code", "reason", "responseCode", "ResponseCode"}) {
        // The first key with a value wins; if all are empty the status ends up empty.
        StatusTransacao = Texto(j, k);
        if (!StatusTransacao.empty()) break;
    }
    if (!Sucesso) {
        // These two codes get a fixed message whatever the service sent. For other codes a message
        // from the receipt is kept, and the root is searched only when there is none.
        if (StatusTransacao == "N013")
            TextoEspecialOperador = "Operação Cancelada pelo Operador";
        else if (StatusTransacao == "N404")
            TextoEspecialOperador = "Verifique se o Pinpad está bem conectado e se a porta indicada está correta.";
        else if (TextoEspecialOperador.empty())
            for (const char* k : {"displayMessage", "messageDisplay", "responseReason", "ResponseReason"}) {
                TextoEspecialOperador = pdv::Trim(Texto(j, k));
                if (!TextoEspecialOperador.empty()) break;
            }
    } else if (Header() == "CRT") {
        // Only an approved "CRT" answer replaces the "STONE" set at the start with the kind of
        // card.
        Finalizacao = BIN;
        Rede = Credito ? "Credit" : Debito ? "Debit" : "Undefined";
    }
}

}  // namespace pdv::tef
