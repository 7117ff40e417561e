#pragma once
// Small file helpers of the tests.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace pdv::testes {

// The file's bytes as they are; "" when it can't be read.
inline std::string LerArquivo(const std::string& caminho)
{
    std::ifstream f(caminho, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The bytes of every file under the folder and its subfolders, one after
// the other ("" when there is no such folder): for checking that a text
// appears, or never appears, in anything a component kept.
inline std::string LerArquivosDaPasta(const std::string& pasta)
{
    std::string r;
    std::error_code erro;
    for (std::filesystem::recursive_directory_iterator it(pasta, erro), fim; !erro && it != fim; it.increment(erro))
        if (it->is_regular_file()) r += LerArquivo(it->path().string());
    return r;
}

// The file exists and neither its group nor other users may read or write
// it: what every file holding a customer's or the shop's data must be.
inline bool SoDoUsuario(const std::string& caminho)
{
    namespace fs = std::filesystem;
    std::error_code erro;
    const fs::file_status st = fs::symlink_status(caminho, erro);
    if (erro || !fs::is_regular_file(st)) return false;
    return (st.permissions() & (fs::perms::group_all | fs::perms::others_all)) == fs::perms::none;
}

}  // namespace pdv::testes
