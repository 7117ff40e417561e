/*
 * Loads a shared library at run time and fills tables of function pointers from it. Carregar turns
 * the name into a path, checks the permissions of that file and its folder, then hands the same
 * path to dlopen. It returns an empty string on success and a message on failure. ResolverTabela
 * belongs after it, since without a handle each lookup gives null.
 */
#include "platform/dynlib/KitDynLib.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <vector>

namespace pdv::dynlib {

namespace {

bool EscritaPorOutros(const std::string& caminho) {
    struct stat st {};
    if (stat(caminho.c_str(), &st) != 0) return false;
    // A sticky folder (/tmp) still lets others plant a file of a new name, and
    // the name we load is fixed by a setting: refuse it as well. The group
    // counts as others: on a shop's machine it is often every desktop user.
    return (st.st_mode & (S_IWOTH | S_IWGRP)) != 0;
}

// "/opt/x/lib.so" gives "/opt/x", "/lib.so" gives "/" and a bare "lib.so" gives ".".
std::string PastaDe(const std::string& caminho) {
    const auto p = caminho.rfind('/');
    if (p == std::string::npos) return ".";
    if (p == 0) return "/";
    return caminho.substr(0, p);
}

}  // namespace

std::string PastaDoExecutavel() {
    std::vector<char> buf(PATH_MAX + 1, '\0');
    const ssize_t n = readlink("/proc/self/exe", buf.data(), PATH_MAX);
    if (n <= 0) return "./";
    // readlink writes no terminator, so the length must come from its return value.
    std::string exe(buf.data(), static_cast<std::size_t>(n));
    return PastaDe(exe) + "/";
}

bool TBibliotecaDinamica::TemPasta(std::string_view nome) { return nome.find('/') != std::string_view::npos; }

std::string TBibliotecaDinamica::ResolverCaminho(const std::string& nome) {
    if (nome.empty()) return nome;
    if (nome[0] == '/') return nome;
    if (TemPasta(nome)) {
        std::vector<char> buf(PATH_MAX + 1, '\0');
        if (getcwd(buf.data(), PATH_MAX) != nullptr) return std::string(buf.data()) + "/" + nome;
        return nome;
    }
    // The added folder puts a slash in the path, which keeps dlopen from searching the system
    // library folders for a bare name.
    return PastaDoExecutavel() + nome;
}

std::string TBibliotecaDinamica::Carregar(const std::string& nome) {
    // While a library is loaded this succeeds without looking at nome; call Descarregar first to
    // switch.
    if (handle_ != nullptr) return {};
    const std::string caminho = ResolverCaminho(nome);
    struct stat st {};
    if (caminho.empty() || stat(caminho.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return "Arquivo não encontrado: " + nome;
    if (EscritaPorOutros(caminho) || EscritaPorOutros(PastaDe(caminho)))
        return "Biblioteca recusada (arquivo ou pasta com permissão de escrita para outros usuários): " + caminho;
    dlerror();
    // RTLD_NOW makes an unresolved function fail here instead of at its first call.
    void* h = dlopen(caminho.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
        const char* e = dlerror();
        return "Erro ao carregar a biblioteca: " + caminho + (e ? std::string(" (") + e + ")" : std::string());
    }
    handle_ = h;
    caminho_ = caminho;
    return {};
}

void* TBibliotecaDinamica::Simbolo(const char* nome) const {
    if (handle_ == nullptr || nome == nullptr) return nullptr;
    dlerror();
    return dlsym(handle_, nome);
}

void TBibliotecaDinamica::Descarregar() {
    // Pointers already obtained from Simbolo may dangle after this; they are not reset here.
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = nullptr;
    caminho_.clear();
}

void ResolverTabela(const TBibliotecaDinamica& lib, std::span<const Simbolo> tabela,
                    const std::function<void(const char* nome)>& erro,
                    const std::function<void(const Simbolo& simbolo, bool achado)>& procurado) {
    for (const auto& s : tabela) {
        // A filled slot is kept and not reported to procurado, so a repeated pass looks up just
        // the missing symbols.
        if (*s.endereco != nullptr) continue;
        *s.endereco = lib.Simbolo(s.nome);
        if (procurado) procurado(s, *s.endereco != nullptr);
        if (*s.endereco == nullptr && !s.opcional && erro) erro(s.nome);
    }
}

}  // namespace pdv::dynlib
