#pragma once
// A vendor's shared library loaded at run time by the name a setting gives.
//
// The name is an absolute path, or a bare file name that means "beside the
// executable": the system's library search path is never used, so a library
// of the same name planted elsewhere is not picked up. A library file, or the
// folder holding it, that anybody may write to is refused: whoever can replace
// it would run code inside the checkout. Nothing here crashes on a missing
// library; every failure is a message in Portuguese.

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace pdv::dynlib {

// One symbol of a library's table: its exported name and where its address goes.
struct Simbolo {
    const char* nome;
    void** endereco;
    bool opcional = false;  // a missing optional symbol leaves the address empty
};

class TBibliotecaDinamica {
public:
    TBibliotecaDinamica() = default;
    ~TBibliotecaDinamica() { Descarregar(); }
    TBibliotecaDinamica(const TBibliotecaDinamica&) = delete;
    TBibliotecaDinamica& operator=(const TBibliotecaDinamica&) = delete;

    // Loads the library when not yet loaded. Returns "" on success, else the
    // reason ("Arquivo não encontrado: ..." or the loader's message).
    std::string Carregar(const std::string& nome);
    // The exported symbol's address, nullptr when the library lacks it or is not loaded.
    void* Simbolo(const char* nome) const;
    bool Carregada() const { return handle_ != nullptr; }
    const std::string& Caminho() const { return caminho_; }
    void Descarregar();

    // Where a library name points: absolute paths are kept, a bare name is
    // taken beside the executable, and a relative path with a folder part is
    // taken from the current folder.
    static std::string ResolverCaminho(const std::string& nome);
    // True when the name has a folder part ("/" in it).
    static bool TemPasta(std::string_view nome);

private:
    void* handle_ = nullptr;
    std::string caminho_;
};

// Resolves a table of symbols in order. For the first missing required symbol
// the callback `erro` is called with its name (it usually raises); a missing
// optional one only leaves its address empty. Addresses already set are kept.
// `procurado`, when given, hears of every symbol looked up, found or not,
// before `erro` does: the loaders write their table to the log with it.
void ResolverTabela(const TBibliotecaDinamica& lib, std::span<const Simbolo> tabela,
                    const std::function<void(const char* nome)>& erro,
                    const std::function<void(const Simbolo& simbolo, bool achado)>& procurado = {});

// The folder of the running executable, with a trailing "/".
std::string PastaDoExecutavel();

}  // namespace pdv::dynlib
