#pragma once
// Older conversion family: a text array and a parallel value array. Reading
// ignores letter case (accented letters too), lets the last matching entry
// win and, on failure, sets ok false and yields the first value; writing gives
// the text of the last entry holding the value ("" when none). The value 255
// is a marker naming no member (the empty text then reads as 255).
// The enumerations themselves are declared in dfe/KitDFe.Conversao.h.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "dfe/KitDFe.Conversao.h"

namespace pdv::dfe {

// Raw forms over uint8_t values; the templates below cast.
std::uint8_t StrToEnumeradoRaw(bool& ok, std::string_view s, std::span<const std::string_view> texts,
                               std::span<const std::uint8_t> values);
std::string EnumeradoToStrRaw(std::uint8_t v, std::span<const std::string_view> texts,
                              std::span<const std::uint8_t> values);

template <class E>
E StrToEnumerado(bool& ok, std::string_view s, std::initializer_list<std::string_view> texts,
                 std::initializer_list<E> values) {
    std::uint8_t raw[256];
    std::size_t n = 0;
    for (E e : values) {
        if (n == 256) break;
        raw[n++] = static_cast<std::uint8_t>(e);
    }
    return static_cast<E>(StrToEnumeradoRaw(ok, s, std::span(texts.begin(), texts.size()),
                                            std::span<const std::uint8_t>(raw, n)));
}
template <class E>
std::string EnumeradoToStr(E v, std::initializer_list<std::string_view> texts, std::initializer_list<E> values) {
    std::uint8_t raw[256];
    std::size_t n = 0;
    for (E e : values) {
        if (n == 256) break;
        raw[n++] = static_cast<std::uint8_t>(e);
    }
    return EnumeradoToStrRaw(static_cast<std::uint8_t>(v), std::span(texts.begin(), texts.size()),
                             std::span<const std::uint8_t>(raw, n));
}
// The text at the value's position ("" when out of range).
template <class E>
std::string EnumeradoToStr2(E v, std::initializer_list<std::string_view> texts) {
    const auto i = static_cast<std::size_t>(v);
    return i < texts.size() ? std::string(texts.begin()[i]) : std::string();
}

// ---- identification and emission ------------------------------------------
std::string TpAmbToStr(TKitTipoAmbiente v);
TKitTipoAmbiente StrToTpAmb(bool& ok, std::string_view s);
std::string TpEmisToStr(TKitTipoEmissao v);
TKitTipoEmissao StrToTpEmis(bool& ok, std::string_view s);
std::string TpImpToStr(TKitTipoImpressao v);
TKitTipoImpressao StrToTpImp(bool& ok, std::string_view s);
std::string ProcEmiToStr(TKitProcessoEmissao v);
TKitProcessoEmissao StrToProcEmi(bool& ok, std::string_view s);
std::string TpNFToStr(TTipoNFe v);
TTipoNFe StrToTpNF(bool& ok, std::string_view s);
TIndicadorEx StrToIndicadorEx(bool& ok, std::string_view s);
TtpIntegra StrToTpIntegra(bool& ok, std::string_view s);
TindIEDest StrToIndIEDest(bool& ok, std::string_view s);
TSituacaoDFe StrToSituacaoDFe(bool& ok, std::string_view s);
TModal StrToModal(bool& ok, std::string_view s);

// ---- tax situation codes ------------------------------------------------------
std::string OrigToStr(TOrigemMercadoria v);
TOrigemMercadoria StrToOrig(bool& ok, std::string_view s);
// Covers the first 25 members only (cst01..cst74 write ""); reads "91" as
// cstICMSOutraUF, "10part"/"90part" as cstPart10/90, "41rep"/"60rep" as cstRep41/60.
std::string ICMSCSTToStr(TCSTIcms v);
TCSTIcms StrToICMSCST(bool& ok, std::string_view s);
std::string CSOSNToStr(TCSOSNIcms v);
TCSOSNIcms StrToCSOSN(bool& ok, std::string_view s);
std::string PISCSTToStr(TCSTPis v);
TCSTPis StrToPISCST(bool& ok, std::string_view s);
std::string COFINSCSTToStr(TCSTCofins v);
TCSTCofins StrToCOFINSCST(bool& ok, std::string_view s);
std::string CodigoRegTribISSQNToStr(TRegTribISSQN v);
TRegTribISSQN StrToCodigoRegTribISSQN(bool& ok, std::string_view s);
std::string IndIncFiscToStr(TindIncentivo v);
TindIncentivo StrToIndIncFisc(bool& ok, std::string_view s);
// CF-e only
std::string CodigoRegTribToStr(TRegTrib v);  // RTRegimeNormal writes "3"
TRegTrib StrToCodigoRegTrib(bool& ok, std::string_view s);
std::string IndRatISSQNToStr(TindRatISSQN v);
TindRatISSQN StrToIndRatISSQN(bool& ok, std::string_view s);
std::string IndRegraToStr(TindRegra v);
TindRegra StrToIndRegra(bool& ok, std::string_view s);
std::string CodigoMPToStr(TCodigoMP v);
TCodigoMP StrToCodigoMP(bool& ok, std::string_view s);
std::string CodigoMPToDescricao(TCodigoMP v);

}  // namespace pdv::dfe
