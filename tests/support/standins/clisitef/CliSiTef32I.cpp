// Stand-in for the CliSiTef library (CliSiTef32I), built by the tests under
// the vendor's file name. It plays the command loops of a script file named
// by PDV_CLISITEF_ROTEIRO and writes every call with its arguments, one line
// each, to the file named by PDV_CLISITEF_REGISTRO.
//
// Script lines:
//   configura R                 result of ConfiguraIntSiTefInterativoEx
//   funcao N                    starts the block of the next start of function N
//   inicia R                    result of IniciaFuncaoSiTefInterativo (10000 = loop)
//   cmd PROX TIPO MIN MAX TEXTO one command of the loop (result 10000)
//   fim R                       the loop ends with result R
//   versao A B                  ObtemVersao
//   presenca R                  VerificaPresencaPinPad
//   direto R CODIGO TEXTO       EnviaRecebeSiTefDireto: result, response code, received text
//   codigobarras R TIPO         ValidaCampoCodigoEmBarras
//   digito R TEXTO              LeDigitoPinPad
//   simnao R                    LeSimNaoPinPad
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct Bloco {
    int funcao = 0;
    int32_t inicia = 10000;
    std::deque<std::string> passos;
};
struct Estado {
    int32_t configura = 0, presenca = 1, direto = 0, codigobarras = 0, digito = 0, simnao = 1;
    int16_t diretoCodigo = 0, codigobarrasTipo = 0;
    std::string diretoTexto, digitoTexto;
    std::string v1 = "7.0.117.1", v2 = "7.0.117.1";
    std::deque<Bloco> blocos;
    Bloco atual;
    bool lido = false;
};
Estado g;

void Registrar(const std::string& l)
{
    if (const char* arq = std::getenv("PDV_CLISITEF_REGISTRO"))
        if (FILE* f = std::fopen(arq, "a")) {
            std::fprintf(f, "%s\n", l.c_str());
            std::fclose(f);
        }
}

void Ler()
{
    g = Estado{};
    g.lido = true;
    const char* arq = std::getenv("PDV_CLISITEF_ROTEIRO");
    if (!arq) return;
    std::ifstream in(arq);
    std::string l;
    Bloco* b = nullptr;
    while (std::getline(in, l)) {
        if (l.empty() || l[0] == '#') continue;
        std::istringstream s(l);
        std::string c;
        s >> c;
        if (c == "configura") s >> g.configura;
        else if (c == "presenca") s >> g.presenca;
        else if (c == "versao") s >> g.v1 >> g.v2;
        else if (c == "direto") {
            s >> g.direto >> g.diretoCodigo;
            std::getline(s >> std::ws, g.diretoTexto);
        } else if (c == "codigobarras") s >> g.codigobarras >> g.codigobarrasTipo;
        else if (c == "digito") s >> g.digito >> g.digitoTexto;
        else if (c == "simnao") s >> g.simnao;
        else if (c == "funcao") { g.blocos.emplace_back(); b = &g.blocos.back(); s >> b->funcao; }
        else if (c == "inicia" && b) s >> b->inicia;
        else if ((c == "cmd" || c == "fim") && b) b->passos.push_back(l);
    }
}

}  // namespace

#define EXPORTA extern "C" __attribute__((visibility("default")))

EXPORTA int32_t ConfiguraIntSiTefInterativoEx(const char* ip, const char* loja, const char* term, int16_t cfg, const char* adic)
{
    Ler();
    Registrar(std::string("Configura ") + ip + " " + loja + " " + term + " " + std::to_string(cfg) + " " + adic);
    return g.configura;
}

EXPORTA int32_t IniciaFuncaoSiTefInterativo(int32_t mod, const char* valor, const char* doc, const char* data, const char* hora,
                                            const char* op, const char* adic)
{
    Registrar("Inicia " + std::to_string(mod) + " " + valor + " " + doc + " " + data + " " + hora + " " + op + " " + adic);
    g.atual = Bloco{};
    g.atual.inicia = 0;
    for (auto it = g.blocos.begin(); it != g.blocos.end(); ++it)
        if (it->funcao == mod) {
            g.atual = *it;
            g.blocos.erase(it);
            break;
        }
    return g.atual.inicia;
}

#ifndef CLISITEF_SEM_CONTINUA
EXPORTA int32_t ContinuaFuncaoSiTefInterativo(int32_t* prox, int32_t* tipo, int16_t* mn, int16_t* mx, char* buf, int32_t tam,
                                              int32_t nav)
{
    Registrar("Continua [" + std::string(buf) + "] " + std::to_string(nav));
    if (g.atual.passos.empty()) return 0;
    const std::string l = g.atual.passos.front();
    g.atual.passos.pop_front();
    std::istringstream s(l);
    std::string c;
    s >> c;
    if (c == "fim") {
        int32_t r = 0;
        s >> r;
        buf[0] = 0;
        return r;
    }
    s >> *prox >> *tipo >> *mn >> *mx;
    std::string texto;
    std::getline(s, texto);
    if (!texto.empty() && texto[0] == ' ') texto.erase(0, 1);
    // "\n" in the script stands for a line break of the library's text.
    for (size_t p; (p = texto.find("\\n")) != std::string::npos;) texto.replace(p, 2, "\r\n");
    std::memset(buf, 0, size_t(tam));
    std::memcpy(buf, texto.data(), std::min<size_t>(texto.size(), size_t(tam - 1)));
    return 10000;
}
#endif

EXPORTA void FinalizaFuncaoSiTefInterativo(int16_t c, const char* doc, const char* data, const char* hora, const char* adic)
{
    Registrar("Finaliza " + std::to_string(c) + " " + doc + " " + data + " " + hora + " " + adic);
}

EXPORTA int32_t EscreveMensagemPermanentePinPad(const char* m) { Registrar(std::string("Permanente ") + m); return 0; }
EXPORTA int32_t EscreveMensagemPinPad(const char* m) { Registrar(std::string("Mensagem ") + m); return 0; }
EXPORTA int32_t ObtemQuantidadeTransacoesPendentes(const char*, const char*) { return 0; }
EXPORTA int32_t ValidaCampoCodigoEmBarras(const char* dados, int16_t* tipo)
{
    Registrar("CodigoBarras " + std::string(dados) + " " + std::to_string(*tipo));
    *tipo = g.codigobarrasTipo;
    return g.codigobarras;
}
EXPORTA int32_t EnviaRecebeSiTefDireto(int16_t rede, int16_t funcao, int16_t offset, const char* tx, int32_t tamTx, char* rx,
                                       int32_t tamRx, int16_t* codigo, int16_t espera, const char* cupom, const char* data,
                                       const char* hora, const char* operador, int32_t confirma)
{
    Registrar("Direto " + std::to_string(rede) + " " + std::to_string(funcao) + " " + std::to_string(offset) + " [" + tx +
              "] " + std::to_string(tamTx) + " " + std::to_string(tamRx) + " " + std::to_string(espera) + " " + cupom +
              " " + std::to_string(std::strlen(data)) + " " + std::to_string(std::strlen(hora)) + " " + operador + " " +
              std::to_string(confirma));
    *codigo = g.diretoCodigo;
    // A result larger than the text: the library reports what it wrote.
    std::memcpy(rx, g.diretoTexto.data(), std::min<size_t>(g.diretoTexto.size(), size_t(tamRx)));
    return g.direto;
}
EXPORTA int32_t LeDigitoPinPad(const char* m, char* buf)
{
    Registrar(std::string("LeDigito ") + m);
    std::memcpy(buf, g.digitoTexto.data(), std::min<size_t>(g.digitoTexto.size(), 6));
    return g.digito;
}
EXPORTA int32_t VerificaPresencaPinPad() { Registrar("Presenca"); return g.presenca; }
EXPORTA int32_t ObtemVersao(char* a, char* b)
{
    std::strncpy(a, g.v1.c_str(), 63);
    std::strncpy(b, g.v2.c_str(), 63);
    return 0;
}
EXPORTA int32_t LeSimNaoPinPad(const char* m) { Registrar(std::string("LeSimNao ") + m); return g.simnao; }
