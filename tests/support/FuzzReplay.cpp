// Replays a fuzz target's seed inputs without libFuzzer: the same
// LLVMFuzzerTestOneInput that the clang build mutates, fed every file of the
// folders named on the command line (recursively, in name order), each in a
// heap buffer of exactly its size. A crash, an abort or an uncaught exception
// ends the run with a failure; a seed that stops returning fails the test by
// its time limit.
//
// As libFuzzer does with its seed corpus: LLVMFuzzerInitialize runs first
// when the target has one, an input longer than 1 MiB is cut there, and with
// no input at all a single "\n" is fed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace {

constexpr std::size_t kMaiorEntrada = 1 << 20;

void executar(const std::string& bytes)
{
    // A buffer of its own for every input, so a read past its end is a read
    // past an allocation (as under the fuzzer), not into the next input.
    const std::size_t n = std::min(bytes.size(), kMaiorEntrada);
    std::unique_ptr<std::uint8_t[]> copia(new std::uint8_t[n ? n : 1]);
    std::copy_n(bytes.data(), n, copia.get());
    LLVMFuzzerTestOneInput(copia.get(), n);
}

}  // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::filesystem::path> arquivos;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path raiz(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_regular_file(raiz, ec)) {
            arquivos.push_back(raiz);
            continue;
        }
        if (!std::filesystem::is_directory(raiz, ec)) {
            std::fprintf(stderr, "Pasta de entradas não encontrada: %s\n", argv[i]);
            return 2;
        }
        for (const auto& e : std::filesystem::recursive_directory_iterator(raiz))
            if (e.is_regular_file()) arquivos.push_back(e.path());
    }
    std::sort(arquivos.begin(), arquivos.end());
    if (arquivos.empty()) {
        executar("\n");
        std::printf("Nenhuma entrada: uma linha vazia executada\n");
        return 0;
    }
    for (const auto& a : arquivos) {
        std::ifstream f(a, std::ios::binary);
        if (!f) {
            std::fprintf(stderr, "Entrada ilegível: %s\n", a.c_str());
            return 2;
        }
        const std::string bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
        // Named before it runs, so the input that brought a crash is the
        // last one in the log.
        std::printf("%s (%zu bytes)\n", a.c_str(), bytes.size());
        std::fflush(stdout);
        executar(bytes);
    }
    std::printf("%zu entradas executadas\n", arquivos.size());
    return 0;
}
