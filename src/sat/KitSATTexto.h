#pragma once
// What the SAT documents share when their text comes in from outside (the
// device, a batch file, another program) and when it goes to a file.

#include <string>

namespace pdv::sat {

// XML bytes as text (UTF-8): a text that declares UTF-8 is decoded as such
// and loses its declaration (bytes that are not UTF-8 after all are read as
// Windows-1252); any other is read as Windows-1252 and kept whole.
std::string TextoDoXML(const std::string& bytes);
// Raises EKitSATErro unless the text's root element is `raiz` with an infCFe
// group inside.
void VerificarDocumento(const std::string& texto, const std::string& raiz);
// Raises EKitSATErro unless the key is empty or exactly 44 digits.
void VerificarChave(const std::string& id);
// Writes the bytes to the file (created or truncated); a failure raises
// EKitSATErro. An existing file is left untouched when there is nothing to write.
void GravarArquivo(const std::string& caminho, const std::string& bytes);
// A payload in Base64, decoded strictly (the kit's decoder): anything that is
// not Base64, or that decodes to nothing, raises EKitSATErro instead of giving
// part of the payload.
std::string DecodificarBase64Estrito(const std::string& texto);

}  // namespace pdv::sat
