#include "sat/pcnCFe.h"

#include <fstream>

#include "platform/kit/KitStr.h"
#include "platform/kit/KitXmlTexto.h"
#include "sat/KitSATTexto.h"
#include "sat/pcnCFeR.h"
#include "sat/pcnCFeRArvore.h"
#include "sat/pcnCFeW.h"

namespace pdv::sat::cfe {

namespace {
constexpr const char* kDeclaracaoUTF8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
}

void TCFe::Clear() {
    infCFe.Clear();
    ide.Clear();
    Emit.Clear();
    ClearSessao();
}

void TCFe::ClearSessao() {
    FXMLOriginal.clear();
    NomeArquivo.clear();
    ide.ClearSessao();
    Dest.Clear();
    Entrega.Clear();
    Det.Clear();
    Total.Clear();
    Pagto.Clear();
    InfAdic.Clear();
    obsFisco.Clear();
    signature.Clear();
}

std::string TCFe::GerarXML(bool ApenasTagsAplicacao) {
    TCFeW w(*this);
    w.Gerador.Opcoes.RetirarAcentos = RetirarAcentos;
    w.Gerador.Opcoes.RetirarEspacos = RetirarEspacos;
    w.Gerador.Opcoes.IdentarXML = IdentarXML;
    w.Gerador.Opcoes.TamanhoIdentacao = TamanhoIdentacao;
    w.Opcoes.AjustarTagNro = AjustarTagNro;
    w.GerarXml(ApenasTagsAplicacao);  // the device is the judge of the content
    std::string xml = w.Gerador.ArquivoFormatoXML;
    if (!pdv::XmlEhUTF8(xml)) xml = std::string(kDeclaracaoUTF8) + pdv::RemoverDeclaracaoXML(xml);
    FXMLOriginal = xml;
    return xml;
}

std::string TCFe::AsXMLString() {
    if (!FXMLOriginal.empty()) return FXMLOriginal;
    return GerarXML(false);
}

void TCFe::SetXMLString(const std::string& AValue) {
    const std::string texto = TextoDoXML(AValue);
    VerificarDocumento(texto, "CFe");

    // The text in the plain form is read from libxml2's tree; any other, and
    // one the tree reader finds an error in, by the text reader (which words
    // the error).
    const TArvoreCFe arvore(texto);
    const bool completo =
        arvore.Plana() ? arvore.TemSimples(n_nserieSAT) : texto.find("<nserieSAT>") != std::string::npos;

    // A coupon completed by the device replaces the whole document; any other
    // text is read over a copy, so that a failure leaves the document as it was.
    const auto inicial = [&](TCFe& novo) {
        if (completo) {
            novo = TCFe();
            novo.RetirarAcentos = RetirarAcentos;
            novo.RetirarEspacos = RetirarEspacos;
            novo.IdentarXML = IdentarXML;
            novo.TamanhoIdentacao = TamanhoIdentacao;
            novo.AjustarTagNro = AjustarTagNro;
        } else {
            // The items read are appended after those already held, each filled
            // from its own det element.
            novo = *this;
        }
    };
    TCFe novo;
    inicial(novo);
    bool lido = false;
    if (arvore.Plana()) {
        try {
            TCFeRArvore(novo, arvore).LerXml();
            lido = true;
        } catch (...) {
            inicial(novo);
        }
    }
    if (!lido) {
        try {
            TCFeR r(novo);
            r.Leitor.Arquivo = texto;
            r.LerXml();
        } catch (const EKitSATErro&) {
            throw;
        } catch (const std::exception& e) {
            throw EKitSATErro(std::string("CF-e inválido: ") + e.what());
        }
    }
    VerificarChave(novo.infCFe.ID);
    novo.NomeArquivo = NomeArquivo;
    novo.FXMLOriginal = AValue;
    *this = std::move(novo);
}

bool TCFe::LoadFromFile(const std::string& AFileName) {
    std::string bytes;
    try {
        bytes = pdv::LerArquivoBytes(AFileName);
    } catch (const std::exception& e) {
        throw EKitSATErro("Não foi possível ler o arquivo: " + AFileName);
    }
    SetXMLString(pdv::RemoverBOM(bytes));
    NomeArquivo = AFileName;
    return true;
}

bool TCFe::SaveToFile(const std::string& AFileName) {
    const std::string xml = AsXMLString();
    GravarArquivo(AFileName, xml);
    NomeArquivo = AFileName;
    return true;
}

}  // namespace pdv::sat::cfe
