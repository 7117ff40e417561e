#pragma once
// Receipt text (UTF-8) re-encoded in the printer's character table.

#include <string>

#include "peripherals/posprinter/KitPosPrinterClass.h"

namespace pdv::peripherals {

// CP437, CP850, CP852, CP860, CP1252 or UTF-8; pcNone gives plain ASCII with
// the accents removed. A character the table lacks loses its accent, or
// becomes "?"; bytes that are not UTF-8 pass unchanged.
std::string ConverterPaginaCodigo(const std::string& texto, TKitPosPaginaCodigo pc);
std::string RemoverAcentos(const std::string& texto);
// Back from the printer's table to UTF-8 (file names inside a document).
std::string ConverterDePaginaCodigo(const std::string& bytes, TKitPosPaginaCodigo pc);
bool EhUtf8Valido(const std::string& texto);

}  // namespace pdv::peripherals
