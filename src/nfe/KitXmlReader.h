#pragma once
// Base of the tree readers: holds the text to read and the document it is
// loaded into, and reads typed values out of elements.

#include <istream>
#include <string>

#include "dfe/KitDFe.Valor.h"
#include "nfe/KitXmlBase.h"
#include "nfe/KitXmlDocument.h"

namespace pdv::nfe {

class TKitXmlReader {
public:
    TKitXmlReader() = default;
    virtual ~TKitXmlReader() = default;
    TKitXmlReader(const TKitXmlReader&) = delete;
    TKitXmlReader& operator=(const TKitXmlReader&) = delete;

    std::string Arquivo;
    TKitXmlDocument& Document() { return FDocument; }

    virtual bool LerXml() = 0;

    // Text file (lines joined by CR LF); file errors raise std::runtime_error.
    bool CarregarArquivo(const std::string& CaminhoArquivo);
    bool CarregarArquivo(std::istream& Stream);
    TKitValor ObterConteudo(TKitXmlNo ANode, pdv::dfe::TKitTipoCampo Tipo) const {
        return ConteudoDoNo(ANode, Tipo);
    }
    std::string ObterCNPJCPF(TKitXmlNo ANode) const { return CNPJCPFDoNo(ANode); }

private:
    TKitXmlDocument FDocument;
};

}  // namespace pdv::nfe
