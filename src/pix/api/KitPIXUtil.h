#pragma once
// Checks and conversions shared by the PIX API schemas and the BR Code model:
// key kinds, transaction and recurrence ids, ISPB, end-to-end ids, amount text
// and the BR Code checksum. Checks return an empty text when the value is
// good, else the message.

#include <cstdint>
#include <string>
#include <string_view>

#include "pix/PixUtils.h"
#include "platform/money/currency.h"

namespace pdv::pix {

using EKitPixException = EPixException;

enum class TKitPIXTipoChave { tchNenhuma, tchEmail, tchCPF, tchCNPJ, tchCelular, tchAleatoria };

TKitPIXTipoChave IdentificarTipoChave(std::string_view chave);
std::string VerificarChavePix(std::string_view chave);
bool EhChaveAleatoria(std::string_view chave);
std::string VerificarTxId(std::string_view txid, int maximo, int minimo);
std::string VerificarIdRec(std::string_view id);
std::string VerificarIdSolicRec(std::string_view id);
std::string VerificarISPB(std::int64_t ispb);
std::string VerificarEndToEndId(std::string_view id);
// Two decimals with a point, no thousands; half a cent goes to the even cent.
std::string ValorPixParaTexto(Currency valor);
std::string ChecksumBRCode(std::string_view texto);
// A flag as the component's log writes it: "True" or "False".
inline std::string LogicoLog(bool b) { return b ? "True" : "False"; }

}  // namespace pdv::pix
