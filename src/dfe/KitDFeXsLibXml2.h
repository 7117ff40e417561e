#pragma once
// Enveloped XML Signature (W3C XMLDSig) of fiscal documents over libxml2:
// C14N of the signed element (with the namespaces it inherits), SHA-1 digest,
// RSA-SHA1 over the canonical SignedInfo, the DER certificate in KeyInfo; its
// check, and validation against an XSD schema.
//
// Parsing never loads a DTD, never substitutes entities and never reaches the
// network: a fiscal document has no DTD, and a document from outside must not
// make the parser open files or addresses.

#include <cstddef>
#include <string>
#include <string_view>

#include "dfe/KitDFeSSL.h"

struct _xmlDoc;

namespace pdv::dfe {

// For a text that libxml2, reading it as the signer does and saving the tree
// (UTF-8, no empty tags, the declaration's line feed and the final one
// dropped), writes back byte for byte: the offset of the end tag of its first
// element named `nomeLocal` (document order). npos for any other text, and
// when there is no such element. The text must begin with the declaration
// <?xml version="1.0" encoding="UTF-8"?> followed at once by the root.
std::size_t FimDoElementoNaFormaSalva(std::string_view xml, std::string_view nomeLocal);

// Whether schema file `ArqSchema`, with every file it includes or imports,
// parses, through the cache the validation uses (a sound schema is parsed
// once per change of its file). When it does not, `Arquivo` names the file
// that could not be read (the schema itself or one it includes) and `Motivo`
// the parser's reason.
bool SchemaLegivel(const std::string& ArqSchema, std::string& Arquivo, std::string& Motivo);

class TDFeSSLXmlSignLibXml2 : public TDFeSSLXmlSignClass {
public:
    explicit TDFeSSLXmlSignLibXml2(TDFeSSL* ADFeSSL) : TDFeSSLXmlSignClass(ADFeSSL) {}

    // Signs and then checks the result with the loaded certificate; raises
    // EKitDFeException when the new signature does not verify.
    std::string Assinar(const std::string& ConteudoXML, const std::string& docElement,
                        const std::string& infElement, const std::string& SignatureNode,
                        const std::string& SelectionNamespaces, const std::string& IdSignature,
                        const std::string& IdAttr, const std::string& IdSignatureValue) override;
    bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema,
                 std::string& MsgErro) override;
    // Checks the digest, the Reference URI against the signed element's Id and
    // the SignatureValue with the certificate carried in KeyInfo (trust in that
    // certificate is not judged here). The facade's certificate is unloaded at
    // the end.
    bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                             const std::string& infElement, const std::string& SignatureNode,
                             const std::string& SelectionNamespaces,
                             const std::string& IdSignature, const std::string& IdAttr) override;
    std::string NomeClasse() const override { return "TDFeSSLXmlSignLibXml2"; }

    virtual void AjustarNomeENamespaceAssinatura(std::string& Nome, std::string& Namespace);

private:
    void InicializarLibXml2();
    // usarCertificadoDoXml: load KeyInfo's certificate as the public one (and
    // unload it after); else check with the certificate already loaded.
    bool Verificar(const std::string& ConteudoXML, std::string& MsgErro,
                   const std::string& infElement, const std::string& IdAttr,
                   bool usarCertificadoDoXml);
    // The check on a parsed tree.
    bool VerificarArvore(::_xmlDoc* doc, std::string& MsgErro, const std::string& infElement,
                         const std::string& IdAttr, bool usarCertificadoDoXml);
    bool FLibXml2Inicializada = false;
};

}  // namespace pdv::dfe
