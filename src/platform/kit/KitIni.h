#pragma once
// An INI file read fully into memory and written back: sections and keys
// keep their order and their spelling, comment and blank lines stay where
// they were. Names of sections and keys compare without regard to ASCII
// case, as the Windows profile functions that vendor libraries use for
// their own files ("scope.ini", "dposlocal.ini") do.

#include <string>
#include <string_view>
#include <vector>

namespace pdv {

class TKitIniArquivo {
public:
    // Replaces the content with the text of a file (LF or CR LF lines).
    void SetTexto(std::string_view texto);
    // The content as a file holds it, CR LF lines.
    std::string Texto() const;
    // Loads the file; a missing file leaves the content empty and returns false.
    bool Carregar(const std::string& caminho);
    // Writes the file through a temporary file renamed over it. Throws
    // std::runtime_error when the file cannot be written.
    void Salvar(const std::string& caminho) const;

    std::vector<std::string> Secoes() const;
    bool ExisteSecao(std::string_view secao) const;
    bool ExisteChave(std::string_view secao, std::string_view chave) const;
    std::string Ler(std::string_view secao, std::string_view chave, std::string_view padrao = {}) const;
    // Sets the key, adding the section and the key at their ends when missing.
    void Escrever(std::string_view secao, std::string_view chave, std::string_view valor);
    // Writes the key only when it is missing.
    void EscreverSeAusente(std::string_view secao, std::string_view chave, std::string_view valor);
    void ApagarChave(std::string_view secao, std::string_view chave);
    void ApagarSecao(std::string_view secao);

private:
    struct Linha {
        std::string chave;  // empty for a comment or blank line
        std::string valor;  // the value, or the raw text of a comment line
    };
    struct Secao {
        std::string nome;
        std::vector<Linha> linhas;
    };
    Secao* Achar(std::string_view secao);
    const Secao* Achar(std::string_view secao) const;

    std::vector<Linha> fCabecalho;  // lines before the first section
    std::vector<Secao> fSecoes;
};

}  // namespace pdv
