// Stand-in for the Elgin TEF library (E1_Tef01), built by the tests under
// the vendor's file name. Every answer of RealizarPagamentoTEF,
// RealizarPixTEF, RealizarAdmTEF, ConfirmarOperacaoTEF, RealizarColetaPinPad
// and ConfirmarCapturaPinPad is the next "resposta JSON" line of the script
// named by PDV_ELGIN_ROTEIRO ("{}" when none is left); IniciarOperacaoTEF
// answers the "inicio JSON" line. Every call goes, with its arguments, to
// the file named by PDV_ELGIN_REGISTRO.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <string>

namespace {
std::deque<std::string> g_respostas;
std::string g_inicio = R"({"tef":{"retorno":"1","sequencial":"40"}})";
// Owns the text of the last scripted answer: the pointer Proxima() returns stays valid until the
// next call to it.
std::string g_ultima;
bool g_lido = false;

void Registrar(const std::string& l)
{
    // Without the variable nothing is recorded. The file is opened for append and closed on each
    // call, so a test can read complete lines while the library is still loaded.
    if (const char* a = std::getenv("PDV_ELGIN_REGISTRO"))
        if (FILE* f = std::fopen(a, "a")) {
            std::fprintf(f, "%s\n", l.c_str());
            std::fclose(f);
        }
}

void Ler()
{
    // The script is read once, on first use; SetClientTCP clears the flag to have it read again.
    if (g_lido) return;
    g_lido = true;
    if (const char* a = std::getenv("PDV_ELGIN_ROTEIRO")) {
        std::ifstream in(a);
        std::string l;
        while (std::getline(in, l)) {
            // The prefix is 9 characters with its space, so "resposta {}" queues "{}". Answers
            // keep the file's order, the last "inicio" line wins, and other lines are ignored.
            if (l.rfind("resposta ", 0) == 0) g_respostas.push_back(l.substr(9));
            else if (l.rfind("inicio ", 0) == 0) g_inicio = l.substr(7);
        }
    }
}

const char* Proxima()
{
    Ler();
    // Copied out before the pop, which destroys the queue's own string.
    g_ultima = g_respostas.empty() ? std::string("{}") : g_respostas.front();
    if (!g_respostas.empty()) g_respostas.pop_front();
    return g_ultima.c_str();
}
}  // namespace

#define EXPORTA extern "C" __attribute__((visibility("default")))

EXPORTA const char* SetClientTCP(const char* ip, int32_t porta)
{
    // Connecting restarts the script: answers left over from an earlier connection are dropped and
    // the file is read from its top, so a test can change it between connections.
    g_lido = false;
    g_respostas.clear();
    Ler();
    Registrar(std::string("SetClientTCP ") + ip + " " + std::to_string(porta));
    return "{}";
}
EXPORTA const char* ConfigurarDadosPDV(const char* t, const char* v, const char* n, const char* l, const char* i)
{
    Registrar(std::string("ConfigurarDadosPDV ") + t + "|" + v + "|" + n + "|" + l + "|" + i);
    return "{}";
}
EXPORTA const char* IniciarOperacaoTEF(const char* d)
{
    // Loads the script if SetClientTCP has not run. The answer comes from g_inicio and leaves the
    // queue alone, so starting an operation uses up no "resposta" line.
    Ler();
    Registrar(std::string("IniciarOperacaoTEF ") + d);
    return g_inicio.c_str();
}
EXPORTA const char* RecuperarOperacaoTEF(const char*) { return "{}"; }
EXPORTA const char* RealizarPagamentoTEF(int32_t c, const char* d, uint8_t nova)
{
    Registrar("RealizarPagamentoTEF " + std::to_string(c) + " " + d + " " + std::to_string(nova));
    return Proxima();
}
EXPORTA const char* RealizarPixTEF(const char* d, uint8_t nova)
{
    Registrar(std::string("RealizarPixTEF ") + d + " " + std::to_string(nova));
    return Proxima();
}
EXPORTA const char* RealizarAdmTEF(int32_t c, const char* d, uint8_t nova)
{
    Registrar("RealizarAdmTEF " + std::to_string(c) + " " + d + " " + std::to_string(nova));
    return Proxima();
}
EXPORTA const char* ConfirmarOperacaoTEF(int32_t id, int32_t acao)
{
    // Confirming takes a queued answer as well: a payment done in one call and then confirmed
    // needs two "resposta" lines, in that order.
    Registrar("ConfirmarOperacaoTEF " + std::to_string(id) + " " + std::to_string(acao));
    return Proxima();
}
EXPORTA const char* FinalizarOperacaoTEF(int32_t id)
{
    // Ending an operation has a fixed answer, so the script needs no line for it.
    Registrar("FinalizarOperacaoTEF " + std::to_string(id));
    return "{}";
}
#ifndef ELGIN_SEM_COLETA
EXPORTA const char* RealizarColetaPinPad(int32_t t, uint8_t c)
{
    Registrar("RealizarColetaPinPad " + std::to_string(t) + " " + std::to_string(c));
    return Proxima();
}
#endif
EXPORTA const char* ConfirmarCapturaPinPad(int32_t t, const char* d)
{
    Registrar("ConfirmarCapturaPinPad " + std::to_string(t) + " " + d);
    return Proxima();
}
