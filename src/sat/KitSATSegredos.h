#pragma once
// The secrets of the SAT path that never reach a log line or a backup copy:
// the device's activation code, the payment validator's access key and the
// network configuration (its passwords). One list serves the SAT log
// ("KITLOG.TXT"), the integrator's log and its backup copies.

#include <string>

namespace pdv::sat {

// The text with the value of every secret parameter of an integrator request
// (Parametro Nome/Valor pairs) and of every password element of a network
// configuration replaced by "****".
std::string MascararSegredos(const std::string& texto);

// Appends a line to a log file that only its owner may read or write
// (created 0600; an existing file is narrowed to 0600). Failures are ignored:
// a log never stops a command.
void GravarLinhaLogPrivado(const std::string& arquivo, const std::string& linha);

}  // namespace pdv::sat
