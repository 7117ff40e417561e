/*
 * Writes the Signature element of an enveloped XML signature from four texts the object holds.
 * Nothing is computed here: digest, signature value and certificate must be set before GerarXML,
 * which passes them tag by tag to a TGerador created on first use. Copying an object carries over
 * the texts but not that generator or its output.
 */
#include "dfe/pcnSignature.h"

#include <limits>

namespace pdv::dfe {

namespace {
constexpr const char* kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
// Serves as the namespace and, since it ends in "#", as the prefix of algorithm names: adding
// "sha1" gives the digest identifier.
constexpr const char* kDSig = "http://www.w3.org/2000/09/xmldsig#";
}  // namespace

void TSignature::Clear() {
    URI.clear();
    DigestValue.clear();
    SignatureValue.clear();
    X509Certificate.clear();
}

void TSignature::Assign(const TSignature& o) {
    if (this == &o) return;
    URI = o.URI;
    DigestValue = o.DigestValue;
    SignatureValue = o.SignatureValue;
    X509Certificate = o.X509Certificate;
}

TGerador& TSignature::Gerador() {
    if (!FGerador) FGerador = std::make_unique<TGerador>();
    return *FGerador;
}

// Can be called again, as text and alerts are cleared first. URI enters the attribute as it
// stands.
bool TSignature::GerarXML() {
    TGerador& g = Gerador();
    g.ArquivoFormatoXML.clear();
    g.ListaDeAlertas.clear();
    g.Opcoes.TagVaziaNoFormatoResumido = false;
    // Self-closing method elements open no level; these beginnings put the
    // indentation back where it belongs.
    g.FIgnorarTagIdentacao = std::string("|Reference URI|SignatureMethod|Transform Algorithm=\"http://www.w3.org/TR") +
                             "|/Transforms|/Reference|";
    const std::string dsig = kDSig;
    g.wGrupo("Signature xmlns=\"" + dsig + "\"", "XS01");
    g.wGrupo("SignedInfo", "XS02");
    g.wGrupo(std::string("CanonicalizationMethod Algorithm=\"") + kC14N + "\"/", "XS03");
    g.wGrupo("SignatureMethod Algorithm=\"" + dsig + "rsa-sha1\"/", "XS05");
    g.wGrupo("Reference URI=\"" + URI + "\"", "XS07");
    g.wGrupo("Transforms", "XS10");
    // Transforms apply in written order: the Signature is taken out before the rest is
    // canonicalized.
    g.wGrupo("Transform Algorithm=\"" + dsig + "enveloped-signature\"/", "SX12");
    g.wGrupo(std::string("Transform Algorithm=\"") + kC14N + "\"/", "SX12");
    g.wGrupo("/Transforms");
    g.wGrupo("DigestMethod Algorithm=\"" + dsig + "sha1\"/", "XS15");
    g.wCampo(tcStr, "XS17", "DigestValue", 0, 999, 1, DigestValue, "Digest Value", false);
    g.wGrupo("/Reference");
    g.wGrupo("/SignedInfo");
    // The last argument skips text treatment, so the Base64 stays as held. A 256-byte RSA
    // signature takes 344 characters, within the 999 allowed.
    g.wCampo(tcStr, "XS18", "SignatureValue", 0, 999, 1, SignatureValue, "Signature Value", false);
    g.wGrupo("KeyInfo", "XS19");
    g.wGrupo("X509Data", "XS20");
    // A real certificate in Base64 runs to 1,500-2,700 characters: no size limit here.
    g.wCampo(tcStr, "XS21", "X509Certificate", 0, std::numeric_limits<int>::max(), 1, X509Certificate,
             "X509 Certificate", false);
    g.wGrupo("/X509Data");
    g.wGrupo("/KeyInfo");
    g.wGrupo("/Signature");
    // On false the element is still in ArquivoFormatoXML; the alerts tell what was wrong.
    return g.ListaDeAlertas.empty();
}

}  // namespace pdv::dfe
