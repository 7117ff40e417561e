#pragma once
// Values of one enveloped XML signature (reference URI, digest, signature
// value, signer's certificate in Base64) and its Signature element written by
// the text generator. The algorithms are fixed: C14N 1.0, RSA-SHA1, SHA-1.

#include <memory>
#include <string>

#include "dfe/pcnGerador.h"

namespace pdv::dfe {

class TSignature {
public:
    std::string URI;
    std::string DigestValue;
    std::string SignatureValue;
    std::string X509Certificate;

    TSignature() = default;
    TSignature(const TSignature& o) { Assign(o); }
    TSignature& operator=(const TSignature& o) { Assign(o); return *this; }

    void Clear();
    void Assign(const TSignature& o);  // copies the four texts
    // Writes the Signature element into Gerador().ArquivoFormatoXML; true without alerts.
    bool GerarXML();
    TGerador& Gerador();

private:
    std::unique_ptr<TGerador> FGerador;
};

}  // namespace pdv::dfe
