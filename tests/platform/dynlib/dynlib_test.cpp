// Symbol tables resolved from a real shared library (the stand-in exports Um
// and Dois): what is found, what is missing, and what the callbacks hear.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dynlib/KitDynLib.h"

namespace {

using pdv::dynlib::ResolverTabela;
using pdv::dynlib::Simbolo;
using pdv::dynlib::TBibliotecaDinamica;

// Keeps the calls both per kind and interleaved, since the order between a missing symbol's report
// and its error is part of what is checked.
struct Resolucao {
    std::vector<std::string> procurados;  // "<name>:ok" or "<name>:falta", in order
    std::vector<std::string> erros;
    std::vector<std::string> ordem;  // both kinds of call, in order
};

// Runs ResolverTabela with recording callbacks. With erroLanca the error callback throws, which
// abandons the rest of the table; the exception is swallowed here so the calls made up to that
// point can still be compared.
Resolucao Resolver(const TBibliotecaDinamica& lib, std::span<const Simbolo> tabela, bool erroLanca = false)
{
    Resolucao r;
    try {
        ResolverTabela(
            lib, tabela,
            [&](const char* nome) {
                r.erros.push_back(nome);
                r.ordem.push_back(std::string("erro:") + nome);
                if (erroLanca) throw std::runtime_error(nome);
            },
            [&](const Simbolo& s, bool achado) {
                r.procurados.push_back(std::string(s.nome) + (achado ? ":ok" : ":falta"));
                r.ordem.push_back(r.procurados.back());
            });
    } catch (const std::runtime_error&) {
    }
    return r;
}

TEST(ResolverTabela, WhatIsFoundMissingOrAlreadySet)
{
    TBibliotecaDinamica lib;
    ASSERT_EQ(lib.Carregar(PDV_SIMBOLOS_STANDIN), "");
    void* ja = reinterpret_cast<void*>(&lib);  // any address already set
    // Each case lists the expected calls and which addresses end up set. With Um, Tres, Dois and
    // an error callback that returns, Tres is reported and Dois is still resolved; when it throws,
    // the symbols after it stay null. An address already set is skipped with no call at all, even
    // for Tres, which the library lacks.
    const struct {
        const char* caso;
        std::vector<Simbolo> tabela;  // addresses filled in below
        bool erroLanca;
        bool primeiroJaResolvido;
        std::vector<std::string> ordem;
        std::vector<bool> resolvidos;
    } casos[] = {
        {"todos", {{"Um", nullptr}, {"Dois", nullptr}}, false, false, {"Um:ok", "Dois:ok"}, {true, true}},
        {"falta obrigatório, o erro volta",
         {{"Um", nullptr}, {"Tres", nullptr}, {"Dois", nullptr}},
         false,
         false,
         {"Um:ok", "Tres:falta", "erro:Tres", "Dois:ok"},
         {true, false, true}},
        {"falta obrigatório, o erro lança",
         {{"Tres", nullptr}, {"Um", nullptr}},
         true,
         false,
         {"Tres:falta", "erro:Tres"},
         {false, false}},
        {"falta opcional", {{"Tres", nullptr, true}, {"Um", nullptr}}, false, false, {"Tres:falta", "Um:ok"}, {false, true}},
        {"já resolvido fica", {{"Tres", nullptr}, {"Um", nullptr}}, false, true, {"Um:ok"}, {true, true}},
    };
    for (const auto& c : casos) {
        // Sized once and not resized afterwards, because the table keeps pointers to its elements.
        std::vector<void*> enderecos(c.tabela.size(), nullptr);
        if (c.primeiroJaResolvido) enderecos[0] = ja;
        // The case is const, so a copy receives the addresses.
        std::vector<Simbolo> tabela = c.tabela;
        for (std::size_t i = 0; i < tabela.size(); ++i) tabela[i].endereco = &enderecos[i];
        const Resolucao r = Resolver(lib, tabela, c.erroLanca);
        EXPECT_EQ(r.ordem, c.ordem) << c.caso;
        for (std::size_t i = 0; i < tabela.size(); ++i) {
            EXPECT_EQ(enderecos[i] != nullptr, c.resolvidos[i]) << c.caso << " " << tabela[i].nome;
        }
        if (c.primeiroJaResolvido) {
            // Not null isn't enough here: the value must be the very one put in before.
            EXPECT_EQ(enderecos[0], ja) << c.caso;
        }
    }
    // The addresses are the library's own functions.
    void* um = nullptr;
    const Simbolo s[] = {{"Um", &um}};
    // The callback for each symbol looked up can be left out.
    ResolverTabela(lib, s, [](const char*) {});
    ASSERT_NE(um, nullptr);
    // Calling through the address proves it is the real function, which returns 1. The library
    // object is still in scope, so its code is still mapped.
    EXPECT_EQ(reinterpret_cast<int (*)()>(um)(), 1);
}

TEST(ResolverTabela, WithoutALibraryEveryRequiredSymbolIsMissing)
{
    // Lookups on a library that was not loaded fail like any missing symbol, without a crash. Dois
    // is optional, so it is reported missing but raises no error.
    TBibliotecaDinamica lib;  // not loaded
    void* a = nullptr;
    void* b = nullptr;
    const Simbolo tabela[] = {{"Um", &a}, {"Dois", &b, true}};
    const Resolucao r = Resolver(lib, tabela);
    EXPECT_EQ(r.ordem, (std::vector<std::string>{"Um:falta", "erro:Um", "Dois:falta"}));
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
}

}  // namespace
