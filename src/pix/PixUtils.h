#pragma once
// Small routines shared by the BR Code builders and the bank PIX client:
// digit, CPF, CNPJ and e-mail checks, padding, Base64, ISO dates, UTF-8
// character counting and the CRC-16 that closes every BR Code.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/kit/KitDateTime.h"

namespace pdv::pix {

// Failure of the PIX builders and clients, with a Portuguese message.
class EPixException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

bool ContemSoDigitos(std::string_view s);      // an empty text passes
std::string ExtrairDigitos(std::string_view s);
std::string RemoverPontuacao(std::string_view s);  // drops "-", "." and "/"
bool CaracteresEmailValidos(std::string_view s);   // A-Z a-z 0-9 - . _
bool EmailValido(std::string_view s);
bool CNPJValido(std::string_view s);
bool CPFValido(std::string_view s);
// Puts ch in front until the width is reached; longer texts come back unchanged.
std::string PreencherEsquerda(std::string_view s, std::size_t width, char ch);
// Part after the first ch; empty when ch does not occur.
std::string TextoApos(std::string_view s, char ch);
bool CaractereNoConjunto(char32_t ch, const std::bitset<256>& set);
// Base64 to bytes; empty on malformed input.
std::string Base64ParaStream(std::string_view text);
std::string Base64(std::string_view bytes);
std::string DataISO(TDateTime d);  // YYYY-MM-DD

// CRC-16 with the given polynomial and start value, bits from the most
// significant; 0x1021/0xFFFF is CRC-16/CCITT-FALSE, the BR Code checksum
// (EMV QRCPS 4.7.3). Computed over the bytes of the text, which are the
// bytes the QR code carries (UTF-8).
std::uint16_t CalcularCRC16(std::string_view text, std::uint16_t polynomial = 0x1021,
                            std::uint16_t start = 0xFFFF);
std::string CRC16Hex(std::uint16_t crc);  // four upper-case hexadecimal digits

// UTF-8: the element lengths of a BR Code count characters, not bytes.
std::size_t Utf8Length(std::string_view s);
// Byte count of the first n characters starting at byte pos (fewer when the
// text ends first; `complete` tells whether n characters were there).
std::size_t Utf8Bytes(std::string_view s, std::size_t pos, std::size_t n, bool* complete = nullptr);
std::string Utf8Left(std::string_view s, std::size_t n);
std::string Trim(std::string_view s);
// Latin accented letters to their plain letters (São Paulo -> Sao Paulo).
std::string RemoverAcentos(std::string_view s);

}  // namespace pdv::pix
