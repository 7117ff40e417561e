// Stand-in for Elgin's "HprtPrinter" library: the four entry points the
// printer hook uses, recording each call and answering the codes a test
// scripts through the standin_* functions (the test opens the same file).
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

namespace {
// These stay filled between calls until standin_limpar, so a test sees what earlier ones left
// unless it clears them.
std::string g_log, g_escrito, g_leitura;
std::map<std::string, int> g_codigos;
// A function with no scripted code answers 0.
int Codigo(const char* f) {
    auto it = g_codigos.find(f);
    return it == g_codigos.end() ? 0 : it->second;
}
// Turns 16-bit text into log text: a unit from 0x80 up becomes '?', and a null pointer gives an
// empty string.
std::string Texto16(const uint16_t* t) {
    std::string r;
    for (; t && *t; ++t) r += static_cast<char>(*t < 0x80 ? *t : '?');
    return r;
}
// Its address serves as the printer handle; the value is not used.
int g_objeto = 0;
}  // namespace

extern "C" {

int PrtPrinterCreatorW(void** printer, const uint16_t* modelo) {
    g_log += "PrtPrinterCreatorW(" + Texto16(modelo) + ");";
    *printer = &g_objeto;
    return Codigo("PrtPrinterCreatorW");
}
int PrtPortOpenW(void* printer, const uint16_t* porta) {
    // A handle other than the one PrtPrinterCreatorW gave out shows in the log as a '?' before the
    // port.
    g_log += std::string("PrtPortOpenW(") + (printer == &g_objeto ? "" : "?") + Texto16(porta) + ");";
    return Codigo("PrtPortOpenW");
}
int PrtPortClose(void*) {
    g_log += "PrtPortClose;";
    return Codigo("PrtPortClose");
}
int PrtDirectIO(void*, const unsigned char* escrever, unsigned int n, unsigned char* ler, unsigned int tamanho,
                unsigned int* lidos) {
    if (escrever && n) g_escrito.append(reinterpret_cast<const char*>(escrever), n);
    unsigned int k = 0;
    if (ler) {
        // Hands over at most tamanho bytes and keeps the rest: 10 scripted bytes read 4 at a time
        // come as 4, 4, 2, then 0.
        k = static_cast<unsigned int>(std::min<size_t>(tamanho, g_leitura.size()));
        std::memcpy(ler, g_leitura.data(), k);
        g_leitura.erase(0, k);
        g_log += "PrtDirectIO(ler " + std::to_string(tamanho) + ");";
    }
    if (lidos) *lidos = k;
    return Codigo("PrtDirectIO");
}

void standin_codigo(const char* funcao, int codigo) { g_codigos[funcao] = codigo; }
void standin_leitura(const char* bytes, unsigned int n) { g_leitura.assign(bytes, n); }
const char* standin_log() { return g_log.c_str(); }
// The bytes may include zeros, so the length goes out through n.
const char* standin_escrito(unsigned int* n) {
    *n = static_cast<unsigned int>(g_escrito.size());
    return g_escrito.data();
}
void standin_limpar() {
    g_log.clear();
    g_escrito.clear();
    g_leitura.clear();
    g_codigos.clear();
}
}
