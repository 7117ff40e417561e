// Reader of the CNPJ registry's answer: outside input, kept apart from the
// transport so that it can be fuzzed on its own.
#include "core/uDMRotinas.h"

#include "platform/kit/KitJson.h"

#include <QStringList>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace pdv::core {

// Assigning a fresh value covers members added to the struct later, so no list of fields has to be
// kept in step here.
void TPessoa::Clear() { *this = TPessoa{}; }

namespace {

using nlohmann::json;

// Numbers as the answer wrote them (cnae_fiscal, codigo_municipio_ibge); a
// structure where a text belongs is no text.
QString comoTexto(const json& v) { return QString::fromStdString(pdv::TextoValorJson(v)); }

// Tells an absent key, which throws, from a key holding null, which is returned like any other
// value. The reference points into `objeto`, so the parsed document has to outlive its use.
const json& campo(const json& objeto, const char* chave)
{
    const auto it = objeto.find(chave);
    if (it == objeto.end())
        throw std::runtime_error(std::string("A resposta da consulta de CNPJ não tem o campo \"") + chave + "\".");
    return *it;
}

}  // namespace

RespostaCNPJ LerRespostaCNPJ(const std::string& corpo, TPessoa& p)
{
    if (corpo.empty()) return RespostaCNPJ::Vazia;
    const std::optional<json> lido = pdv::LerJson(corpo);
    if (!lido || !lido->is_object()) return RespostaCNPJ::NaoEObjeto;
    // The emptiness and shape tests are finished before the first write to `p`; from here on each
    // `ler` overwrites one member, and a throw leaves the later ones with their previous values.
    const json& raiz = *lido;
    const auto ler = [&](QString& membro, const char* chave) { membro = comoTexto(campo(raiz, chave)); };
    ler(p.razao, "razao_social");
    ler(p.fantasia, "nome_fantasia");
    {
        const QString tipo = comoTexto(campo(raiz, "descricao_tipo_de_logradouro"));
        const QString rua = comoTexto(campo(raiz, "logradouro"));
        // The space goes in only when both parts have text: "RUA" and "DAS FLORES" give "RUA DAS
        // FLORES", while an empty type gives just "DAS FLORES".
        p.logradouro = tipo.isEmpty() || rua.isEmpty() ? tipo + rua : tipo + u' ' + rua;
    }
    ler(p.numero, "numero");
    ler(p.bairro, "bairro");
    ler(p.municipio, "municipio");
    ler(p.uf, "uf");
    ler(p.cep, "cep");
    ler(p.email, "email");
    ler(p.complemento, "complemento");
    ler(p.situacao, "descricao_situacao_cadastral");
    ler(p.tipo, "descricao_identificador_matriz_filial");
    ler(p.porte, "porte");
    ler(p.telefone, "ddd_telefone_1");
    ler(p.cnae, "cnae_fiscal");
    ler(p.ibge, "codigo_municipio_ibge");
    QStringList socios;
    const auto qsa = raiz.find("qsa");
    // Unlike the fields above, the partner list is optional: a missing or non-array "qsa", or an
    // entry without "nome_socio", is passed over instead of throwing.
    if (qsa != raiz.end() && qsa->is_array())
        for (const json& s : *qsa)
            if (s.is_object()) {
                const auto nome = s.find("nome_socio");
                if (nome != s.end()) socios << comoTexto(*nome);
            }
    // Assigned even when no partner was found, so names from an earlier lookup do not stay behind.
    p.socioAdministrador = socios.join(QStringLiteral(", "));
    return RespostaCNPJ::Lida;
}

}  // namespace pdv::core
