#pragma once
// Small file helpers of the tests.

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

}  // namespace pdv::testes
