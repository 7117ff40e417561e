/*
 * Builds detached XML elements from typed values and collects alerts about them. GerarCampo is the
 * centre: it formats the value, tests occurrence and size, then returns an element or null, and
 * the CNPJ and CPF helpers clean their text before handing it over. Alerts never stop the work;
 * they pile up in ListaDeAlertas, which nothing here empties.
 */
#include "nfe/KitXmlWriter.h"

#include "nfe/KitXmlBase.h"
#include "platform/kit/KitStr.h"
#include "platform/validators/KitValidador.h"

namespace pdv::nfe {

using namespace pdv::dfe;

namespace {
constexpr const char* kDSig = "http://www.w3.org/2000/09/xmldsig#";
constexpr const char* kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";

// Strips one matching pair of quotes, so 'a' gives a, while a lone quote or a mismatched pair
// stays. The second trim removes blanks that stood inside the quotes.
std::string unquote(std::string s) {
    s = pdv::Trim(s);
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) s = s.substr(1, s.size() - 2);
    return pdv::Trim(s);
}


// Removes punctuation but keeps letters, because a CNPJ may be alphanumeric: "12.ABC/3-4" gives
// "12ABC34".
std::string lettersAndDigits(const std::string& s) {
    std::string r;
    for (char c : s)
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) r += c;
    return r;
}
}  // namespace

TKitXmlWriter::TKitXmlWriter() = default;

TKitXmlWriterOptions& TKitXmlWriter::Opcoes() {
    if (!FOpcoes) FOpcoes = CriarOpcoesEscrita();
    if (!FOpcoes) FOpcoes = std::make_unique<TKitXmlWriterOptions>();
    return *FOpcoes;
}

TKitXmlElementoPtr TKitXmlWriter::CriarElementoPadrao(const std::string& TAG, const std::string& ns,
                                                  const std::string& prefix) {
    return FDocument.CreateElement(PrefixoPadrao.empty() ? TAG : PrefixoPadrao + ":" + TAG, ns, prefix);
}

void TKitXmlWriter::RegistrarAlerta(const std::string& ID, const std::string& TAG, const std::string& mensagem,
                                    const std::string& Descricao) {
    if (pdv::TrimView(mensagem).empty()) return;
    std::string s = Opcoes().FormatoAlerta;
    // This writer has no nesting path: the element's name stands for it.
    s = pdv::ReplaceAll(s, "%TAGNIVEL%", TAG);
    s = pdv::ReplaceAll(s, "%TAG%", TAG);
    s = pdv::ReplaceAll(s, "%ID%", ID);
    s = pdv::ReplaceAll(s, "%MSG%", mensagem);
    s = pdv::ReplaceAll(s, "%DESCRICAO%", pdv::Trim(Descricao));
    ListaDeAlertas.push_back(s);
}

TKitXmlElementoPtr TKitXmlWriter::GerarCampo(TKitTipoCampo Tipo, std::string_view ID0, std::string_view TAG0, int min,
                                         int max, int ocorrencias, const TKitValor& valor,
                                         std::string_view Descricao0, bool ParseTextoXML,
                                         std::string_view Atributo0) {
    // A negative count leaves before formatting, so such a field records no alert either.
    if (ocorrencias < 0) return nullptr;
    // Names and descriptions arrive as literals: no string is made for them
    // unless an alert is written.
    const std::string_view ID = pdv::TrimView(ID0), TAG = pdv::TrimView(TAG0), Atributo = pdv::TrimView(Atributo0);
    auto alertar = [&](const std::string& mensagem) {
        RegistrarAlerta(std::string(ID), std::string(TAG), mensagem, std::string(Descricao0));
    };
    TKitXmlWriterOptions& op = Opcoes();

    bool vazio = false;
    const std::string text = FormatarCampo(Tipo, valor, ocorrencias, op.DecimalChar, op.SuprimirDecimais, min, max, vazio);
    if (Tipo == tcEsp && !pdv::StrIsNumber(text)) alertar("Conteúdo inválido");

    // Sizes count UTF-8 characters, not bytes: "ção" is 3 although it takes 5 bytes.
    const int len = static_cast<int>(pdv::Utf8Length(text));
    std::string alerta;
    if (ocorrencias == 1 && vazio && min > 0) alerta = "Nenhum valor informado";
    // Texts of 0 or 1 character escape the minimum: with min 14, "12" is reported and "1" is not.
    if (alerta.empty() && len < min && len > 1) alerta = "Tamanho menor que o mínimo permitido";
    // Tested last, so it replaces an earlier message; a field gets at most one absence or size
    // alert.
    if (len > max) alerta = "Tamanho maior que o máximo permitido";
    if (!alerta.empty() && alerta.find("Nenhum valor informado") == std::string::npos && !vazio)
        alerta += " [" + valor.AsString() + "]";
    if (!alerta.empty()) alertar(alerta);

    // Placed after the checks and before any element is made, so alerts are recorded but callers
    // receive null.
    if (op.SomenteValidar) return nullptr;
    // A required field without a value still yields an empty element, which keeps its tag in the
    // output; the next line drops the field for other counts.
    if (ocorrencias == 1 && vazio) return CriarElementoPadrao(std::string(TAG));
    if (ocorrencias != 1 && vazio) return nullptr;

    TKitXmlElementoPtr node = CriarElementoPadrao(std::string(TAG));
    node->SetContent(ParseTextoXML ? TratarTextoCampo(op.RetirarEspacos, text, op.RetirarAcentos, true, op.QuebraLinha)
                                   : text);
    if (!Atributo.empty()) {
        // Splits at the first equals sign, so the value may hold more of them: a="b=c" gives name
        // a and value b=c.
        const auto eq = Atributo.find('=');
        if (eq != std::string::npos) {  // an attribute without "=" is not written
            const std::string name = unquote(std::string(Atributo.substr(0, eq)));
            if (!name.empty()) node->SetAttribute(name, unquote(std::string(Atributo.substr(eq + 1))));
        }
    }
    return node;
}

TKitXmlElementoPtr TKitXmlWriter::GerarCampoCNPJCPF(const std::string& IDCNPJ, const std::string& IDCPF,
                                                const std::string& CNPJCPF, bool obrigatorio, bool PreencheZeros) {
    std::string v = lettersAndDigits(pdv::Trim(CNPJCPF));
    const int occ = obrigatorio ? 1 : 0;
    TKitXmlElementoPtr node;
    // An empty value takes the CNPJ side; 1 to 11 characters are treated as a CPF, 12 or more as a
    // CNPJ.
    if (v.empty() || v.size() > 11) {
        // A 12-character value gains two zeros in front; an empty one becomes fourteen zeros only
        // when obrigatorio is set.
        if (PreencheZeros && v.size() != 14 && (obrigatorio || !v.empty())) v = pdv::PadLeft(v, 14, '0');
        if (v.size() > 14) v.resize(14);
        node = GerarCampo(tcStr, IDCNPJ, "CNPJ", 0, 14, occ, v, "");
        if (!v.empty() && !pdv::ValidarCNPJDoc(v).empty()) RegistrarAlerta(IDCNPJ, "CNPJ", "Conteúdo inválido", "CNPJ");
    } else {
        if (PreencheZeros && v.size() != 11) v = pdv::PadLeft(v, 11, '0');
        node = GerarCampo(tcStr, IDCPF, "CPF", 0, 11, occ, v, "");
        if (!pdv::ValidarCPFDoc(v).empty()) RegistrarAlerta(IDCPF, "CPF", "Conteúdo inválido", "CPF");
    }
    // Reached by short values left unpadded, such as 5 characters with PreencheZeros false; the
    // alert joins both identifiers.
    if (!v.empty() && v.size() != 11 && v.size() != 14)
        RegistrarAlerta(IDCNPJ + "-" + IDCPF, "CNPJ-CPF", "Conteúdo inválido", "CNPJ/CPF");
    return node;
}

TKitXmlElementoPtr TKitXmlWriter::GerarCampoCNPJ(const std::string& ID, const std::string& CNPJ, int cPais,
                                             bool obrigatorio) {
    // For a cPais other than 1058 the CNPJ argument is ignored: count 1 with an empty value gives
    // an empty element, and minimum 0 avoids the absence alert.
    if (cPais != 1058) return GerarCampo(tcStr, ID, "CNPJ", 0, 0, 1, "", "");
    const std::string v = lettersAndDigits(pdv::Trim(CNPJ));
    // An alphanumeric CNPJ is not "digits only": check it with the validator, not as tcEsp.
    TKitXmlElementoPtr node = GerarCampo(pdv::StrIsNumber(v) || v.empty() ? tcEsp : tcStr, ID, "CNPJ", 14, 14,
                                     obrigatorio ? 1 : 0, v, "CNPJ(MF)");
    if (!pdv::ValidarCNPJDoc(v).empty()) RegistrarAlerta(ID, "CNPJ", "Conteúdo inválido", "CNPJ(MF)");
    return node;
}

// Copies digest, signature value and certificate as given; nothing is computed here. The XMLDSig
// schema fixes the order SignedInfo, SignatureValue, KeyInfo, and the signature value covers
// SignedInfo, so altering an algorithm there invalidates it.
TKitXmlElementoPtr TKitXmlWriter::GerarAssinatura(const TSignature& s) {
    TKitXmlElementoPtr sig = FDocument.CreateElement("Signature", kDSig);
    TKitXmlElemento* si = sig->AddChild("SignedInfo");
    si->AddChild("CanonicalizationMethod")->SetAttribute("Algorithm", kC14N);
    si->AddChild("SignatureMethod")->SetAttribute("Algorithm", std::string(kDSig) + "rsa-sha1");
    TKitXmlElemento* ref = si->AddChild("Reference");
    ref->SetAttribute("URI", s.URI);
    TKitXmlElemento* tr = ref->AddChild("Transforms");
    tr->AddChild("Transform")->SetAttribute("Algorithm", std::string(kDSig) + "enveloped-signature");
    tr->AddChild("Transform")->SetAttribute("Algorithm", kC14N);
    ref->AddChild("DigestMethod")->SetAttribute("Algorithm", std::string(kDSig) + "sha1");
    ref->AddChild("DigestValue")->SetContent(s.DigestValue);
    sig->AddChild("SignatureValue")->SetContent(s.SignatureValue);
    sig->AddChild("KeyInfo")->AddChild("X509Data")->AddChild("X509Certificate")->SetContent(s.X509Certificate);
    return sig;
}

}  // namespace pdv::nfe
