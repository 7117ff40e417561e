/*
 * Fills Arquivo from a file path or the rest of a stream, replacing earlier text; neither overload
 * touches the document.
 */
#include "nfe/KitXmlReader.h"

#include <sstream>

#include "platform/kit/KitStr.h"

namespace pdv::nfe {

bool TKitXmlReader::CarregarArquivo(const std::string& CaminhoArquivo) {
    Arquivo = pdv::CarregarArquivoTexto(CaminhoArquivo);
    return true;
}

bool TKitXmlReader::CarregarArquivo(std::istream& Stream) {
    std::ostringstream ss;
    ss << Stream.rdbuf();
    Arquivo = ss.str();
    return true;
}

}  // namespace pdv::nfe
