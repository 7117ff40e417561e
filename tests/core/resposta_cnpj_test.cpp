// The CNPJ registry's answer: a structure where a text belongs, and an
// answer nested far deeper than any real one.
#include <gtest/gtest.h>

#include <string>

#include "core/uDMRotinas.h"

using pdv::core::LerRespostaCNPJ;
using pdv::core::RespostaCNPJ;

namespace {

// The argument goes in as raw JSON, so a text needs its own quotes: 123 gives {"razao_social":
// 123, "nome_fantasia": "", ...}. Every other key is present but empty, so that only razao_social
// varies between cases.
std::string Resposta(const std::string& razao)
{
    std::string s = "{\"razao_social\": " + razao;
    for (const char* k : {"nome_fantasia", "descricao_tipo_de_logradouro", "logradouro", "numero", "bairro", "municipio", "porte",
                          "uf", "cep", "email", "complemento", "descricao_situacao_cadastral", "descricao_identificador_matriz_filial",
                          "ddd_telefone_1", "cnae_fiscal", "codigo_municipio_ibge"})
        s += std::string(", \"") + k + "\": \"\"";
    return s + "}";
}

}  // namespace

TEST(RespostaCNPJ, DeepOrStructuredValuesAreNoText)
{
    // As many closing brackets as opening ones make the value well formed; its depth alone sets it
    // apart.
    std::string profundo;
    for (int i = 0; i < 200000; ++i) profundo += "[";
    profundo += std::string(200000, ']');
    const struct {
        const char* nome;
        std::string corpo;
        RespostaCNPJ lida;
        const char* razao;
    } casos[] = {
        {"texto", Resposta("\"LOJA TESTE LTDA\""), RespostaCNPJ::Lida, "LOJA TESTE LTDA"},
        {"número", Resposta("123"), RespostaCNPJ::Lida, "123"},
        {"objeto no lugar do texto", Resposta("{\"a\": [1, 2]}"), RespostaCNPJ::Lida, ""},
        {"200 mil níveis", Resposta(profundo), RespostaCNPJ::NaoEObjeto, ""},
    };
    // Each case gets a new TPessoa, so a name read by an earlier one cannot pass for this one's.
    // An object in place of the text still counts as a read answer with an empty name, while the
    // deep nesting rejects the whole answer.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        pdv::core::TPessoa p;
        EXPECT_EQ(LerRespostaCNPJ(c.corpo, p), c.lida);
        EXPECT_EQ(p.razao.toStdString(), c.razao);
    }
}
