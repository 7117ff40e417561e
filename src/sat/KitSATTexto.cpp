/*
 * Checks and converts text on its way into and out of the SAT documents. The functions keep no
 * state and report what they refuse as EKitSATErro. TextoDoXML comes before VerificarDocumento,
 * which compares plain text and does not parse the XML.
 */
#include "sat/KitSATTexto.h"

#include <filesystem>
#include <fstream>

#include "platform/kit/KitStr.h"
#include "platform/kit/KitXmlTexto.h"
#include "sat/KitSATErro.h"

namespace pdv::sat {

std::string TextoDoXML(const std::string& bytes) {
    if (pdv::XmlEhUTF8(bytes)) {
        std::string semDecl = pdv::RemoverDeclaracaoXML(bytes);
        if (pdv::IsValidUtf8(semDecl)) return semDecl;
        // A lone byte E9, for example, is not valid UTF-8; read as Windows-1252 it becomes the two
        // bytes C3 A9, "é".
        return pdv::Windows1252ToUtf8(semDecl);
    }
    return pdv::Windows1252ToUtf8(bytes);
}

void VerificarDocumento(const std::string& texto, const std::string& raiz) {
    std::string_view t = texto;
    if (t.substr(0, 3) == "\xEF\xBB\xBF") t.remove_prefix(3);
    t = pdv::TrimView(t);
    // A declaration or comments may stand before the root.
    while (t.substr(0, 2) == "<?" || t.substr(0, 4) == "<!--") {
        const bool comentario = t.substr(0, 4) == "<!--";
        const auto f = t.find(comentario ? "-->" : "?>");
        // An unclosed comment or declaration ends the loop and then fails the root test.
        if (f == std::string_view::npos) break;
        t = pdv::TrimView(t.substr(f + (comentario ? 3 : 2)));
    }
    const std::string abre = "<" + raiz;
    // The character after the name must end it: for "CFe", a root "CFeCanc" has 'C' there and is
    // refused.
    const bool raizOk = t.substr(0, abre.size()) == abre && t.size() > abre.size() && (t[abre.size()] == '>' || t[abre.size()] == ' ');
    // Whether the end tag is there at all: looked for from the end.
    if (!raizOk || t.find("<infCFe") == std::string_view::npos || t.rfind("</" + raiz + ">") == std::string_view::npos)
        throw EKitSATErro(raiz == "CFe" ? "O XML informado não é um CF-e." : "O XML informado não é um cancelamento de CF-e.");
}

void VerificarChave(const std::string& id) {
    if (id.empty()) return;
    if (id.size() != 44 || !pdv::StrIsNumber(id))
        throw EKitSATErro("Chave de acesso do CF-e inválida (esperados 44 dígitos): " + id.substr(0, 60));
}

void GravarArquivo(const std::string& caminho, const std::string& bytes) {
    std::error_code ec;
    // An empty text still creates the file when none exists.
    if (bytes.empty() && std::filesystem::exists(caminho, ec)) return;
    std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
    if (!f) throw EKitSATErro("Não foi possível gravar o arquivo: " + caminho);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late write error shows only in the test after it.
    f.close();
    if (!f) throw EKitSATErro("Não foi possível gravar o arquivo: " + caminho);
}

std::string DecodificarBase64Estrito(const std::string& texto) {
    const auto r = pdv::DecodeBase64(texto);
    if (!r || r->empty()) throw EKitSATErro("Conteúdo em Base64 inválido na resposta do SAT.");
    return *r;
}

}  // namespace pdv::sat
