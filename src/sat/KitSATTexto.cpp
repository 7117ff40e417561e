#include "sat/KitSATTexto.h"

#include <filesystem>
#include <fstream>

#include "platform/kit/KitStr.h"
#include "platform/kit/KitXmlTexto.h"
#include "sat/KitSATErro.h"

namespace pdv::sat {

std::string TextoDoXML(const std::string& bytes) {
    if (pdv::XmlEhUTF8(bytes)) {
        const std::string semDecl = pdv::RemoverDeclaracaoXML(bytes);
        if (pdv::IsValidUtf8(semDecl)) return semDecl;
        return pdv::Windows1252ToUtf8(semDecl);
    }
    return pdv::Windows1252ToUtf8(bytes);
}

void VerificarDocumento(const std::string& texto, const std::string& raiz) {
    std::string t = pdv::Trim(pdv::RemoverBOM(texto));
    // A declaration or comments may stand before the root.
    while (t.rfind("<?", 0) == 0 || t.rfind("<!--", 0) == 0) {
        const bool comentario = t.rfind("<!--", 0) == 0;
        const auto f = t.find(comentario ? "-->" : "?>");
        if (f == std::string::npos) break;
        t = pdv::Trim(t.substr(f + (comentario ? 3 : 2)));
    }
    const bool raizOk = t.rfind("<" + raiz + ">", 0) == 0 || t.rfind("<" + raiz + " ", 0) == 0;
    if (!raizOk || t.find("<infCFe") == std::string::npos || t.find("</" + raiz + ">") == std::string::npos)
        throw EKitSATErro(raiz == "CFe" ? "O XML informado não é um CF-e." : "O XML informado não é um cancelamento de CF-e.");
}

void VerificarChave(const std::string& id) {
    if (id.empty()) return;
    if (id.size() != 44 || !pdv::StrIsNumber(id))
        throw EKitSATErro("Chave de acesso do CF-e inválida (esperados 44 dígitos): " + id.substr(0, 60));
}

void GravarArquivo(const std::string& caminho, const std::string& bytes) {
    std::error_code ec;
    if (bytes.empty() && std::filesystem::exists(caminho, ec)) return;
    std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
    if (!f) throw EKitSATErro("Não foi possível gravar o arquivo: " + caminho);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    f.close();
    if (!f) throw EKitSATErro("Não foi possível gravar o arquivo: " + caminho);
}

std::string DecodificarBase64Estrito(const std::string& texto) {
    const auto r = pdv::DecodeBase64(texto);
    if (!r || r->empty()) throw EKitSATErro("Conteúdo em Base64 inválido na resposta do SAT.");
    return *r;
}

}  // namespace pdv::sat
