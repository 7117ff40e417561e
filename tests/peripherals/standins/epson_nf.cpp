// Stand-in for Epson's "InterfaceEpsonNF" library: the nine entry points of
// the printer hook, recording calls and answering scripted codes and texts
// (set through the standin_* functions by the test that opens the file).
#include <cstring>
#include <map>
#include <string>

namespace {
std::string g_log, g_escrito;
std::map<std::string, int> g_codigos;
std::map<std::string, std::string> g_textos;
// The fallback differs by function: 0 for Le_Status and Le_Status_Gaveta, 1 for the others that
// call this.
int Codigo(const char* f, int padrao) {
    auto it = g_codigos.find(f);
    return it == g_codigos.end() ? padrao : it->second;
}
// Copies at most max bytes and adds no terminator. A six-letter text changes six bytes and the
// rest keep what the caller had there; with no scripted text the buffer is left untouched.
void Copia(const char* f, char* buf, size_t max) {
    auto it = g_textos.find(f);
    if (it == g_textos.end()) return;
    std::memcpy(buf, it->second.data(), std::min(max, it->second.size()));
}
}  // namespace

extern "C" {

int IniciaPorta(const char* porta) {
    g_log += std::string("IniciaPorta(") + porta + ");";
    return Codigo("IniciaPorta", 1);
}
int FechaPorta() {
    g_log += "FechaPorta;";
    return Codigo("FechaPorta", 1);
}
// Sent bytes go to g_escrito and leave no entry in the log, so their order relative to the logged
// calls can't be read back.
int ComandoTX(const char* bytes, int n) {
    g_escrito.append(bytes, static_cast<size_t>(n));
    return Codigo("ComandoTX", 1);
}
int Le_Status() {
    g_log += "Le_Status;";
    return Codigo("Le_Status", 0);
}
int Le_Status_Slip(char* buf) {
    g_log += "Le_Status_Slip;";
    Copia("Le_Status_Slip", buf, 4);
    return Codigo("Le_Status_Slip", 1);
}
int Le_Status_Gaveta() {
    g_log += "Le_Status_Gaveta;";
    return Codigo("Le_Status_Gaveta", 0);
}
int LeModelo(char* buf) {
    g_log += "LeModelo;";
    Copia("LeModelo", buf, 32);
    return Codigo("LeModelo", 1);
}
int LeNumeroSerie(char* buf) {
    g_log += "LeNumeroSerie;";
    Copia("LeNumeroSerie", buf, 32);
    return Codigo("LeNumeroSerie", 1);
}
// Answers 1 whatever standin_codigo was told, and is not logged.
int LeMICR(char*) { return 1; }

void standin_codigo(const char* funcao, int codigo) { g_codigos[funcao] = codigo; }
// The text ends at its first zero byte, so a scripted answer can't contain one.
void standin_texto(const char* funcao, const char* texto) { g_textos[funcao] = texto; }
const char* standin_log() { return g_log.c_str(); }
const char* standin_escrito(unsigned int* n) {
    *n = static_cast<unsigned int>(g_escrito.size());
    return g_escrito.data();
}
// Also drops the scripted codes and texts, which puts each function back on its default answer.
void standin_limpar() {
    g_log.clear();
    g_escrito.clear();
    g_codigos.clear();
    g_textos.clear();
}
}
