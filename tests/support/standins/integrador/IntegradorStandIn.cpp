// A stand-in for the MF-e integrator program: it watches an input folder for
// request files, answers the MF-e methods through the stand-in SAT device and
// the VFP-e methods with canned answers, and writes each answer into the
// output folder (a temporary name renamed to ".xml", as the real program
// does). Every request taken is copied to the log folder, so the tests see
// exactly what was sent. Stopped by its pid (SIGTERM).
//
//   integrador_standin <input> <output> <log> [modo] [atraso_ms]
//
// modo: "normal"; "silencio" (takes requests, never answers); "atraso" (answers
// after atraso_ms); "outra" (answers for another session); "EE" (header code
// EE); "naotoma" (leaves the requests where they are). Faults of the sale
// only (EnviarDadosVenda and ConsultarNumeroSessao; the rest answers
// normally): "EEvenda", "silenciovenda", "retornovazio" (the device answers,
// the integrator's "retorno" is empty), "cortado" (the answer file ends
// halfway), "naocfe" (the sale's answer 06000 carries no CF-e; its session
// asked again answers right), "grande" (the answer file is 4 MiB). A modo "@<file>" reads the mode from
// that file at every request (a test switches it while the device keeps its
// sessions).
#include <csignal>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "SatStandIn.h"

namespace fs = std::filesystem;
using pdv::teste::sat::DispositivoGlobal;

namespace {

volatile std::sig_atomic_t g_fim = 0;

std::string Ler(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::string Entre(const std::string& s, const std::string& a, const std::string& b, std::size_t de = 0) {
    const auto i = s.find(a, de);
    if (i == std::string::npos) return "";
    const auto f = s.find(b, i + a.size());
    return f == std::string::npos ? "" : s.substr(i + a.size(), f - i - a.size());
}

std::string Latin1ParaUtf8(const std::string& s) {
    std::string r;
    for (unsigned char c : s) {
        if (c < 0x80) r += static_cast<char>(c);
        else {
            r += static_cast<char>(0xC0 | (c >> 6));
            r += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return r;
}

std::string Escapar(const std::string& s) {
    std::string r;
    for (char c : s) {
        if (c == '&') r += "&amp;";
        else if (c == '<') r += "&lt;";
        else if (c == '>') r += "&gt;";
        else r += c;
    }
    return r;
}

std::string Valor(std::string v) {
    if (v.rfind("<![CDATA[", 0) == 0 && v.size() >= 12) v = v.substr(9, v.size() - 12);
    return v;
}

std::map<std::string, std::string> Parametros(const std::string& req) {
    std::map<std::string, std::string> m;
    for (std::size_t p = req.find("<Parametro>"); p != std::string::npos; p = req.find("<Parametro>", p + 1)) {
        const std::string bloco = Entre(req, "<Parametro>", "</Parametro>", p);
        const std::string nome = Entre(bloco, "<Nome>", "</Nome>");
        std::string valor = Entre(bloco, "<Valor>", "</Valor>");
        m[nome] = Valor(valor);
    }
    return m;
}

int Int(const std::string& s) {
    try {
        return std::stoi(s);
    } catch (...) {
        return 0;
    }
}

std::string Responder(const std::string& metodo, const std::map<std::string, std::string>& p, int sessao) {
    auto& d = DispositivoGlobal();
    auto v = [&](const char* n) {
        auto it = p.find(n);
        return it == p.end() ? std::string() : it->second;
    };
    const int s = Int(v("numeroSessao"));
    const std::string cod = v("codigoDeAtivacao");
    if (metodo == "ConsultarMFe") return d.ConsultarSAT(s);
    if (metodo == "EnviarDadosVenda") return d.EnviarDadosVenda(s, cod, v("dadosVenda"));
    if (metodo == "CancelarUltimaVenda") return d.CancelarUltimaVenda(s, cod, "CFe" + v("chave"), v("dadosCancelamento"));
    if (metodo == "ConsultarStatusOperacionalMFE") return d.ConsultarStatusOperacional(s, cod);
    if (metodo == "ConsultarNumeroSessao") return d.ConsultarNumeroSessao(s, cod, Int(v("cNumeroDeSessao")));
    if (metodo == "AtivarMFe")
        return d.AtivarSAT(s, Int(v("subComando")), cod, v("CNPJ"), Int(v("cUF")));
    if (metodo == "ConfigurarInterfaceDeRedeMFE") return d.ConfigurarInterfaceDeRede(s, cod, v("dadosConfiguracao"));
    if (metodo == "AssociarAssinatura") return d.AssociarAssinatura(s, cod, v("cnpjValue"), v("assinaturaCNPJs"));
    if (metodo == "ComunicarCertificadoICPBRASIL") return d.ComunicarCertificadoICPBRASIL(s, cod, v("certificado"));
    if (metodo == "TesteFimAFim") return d.TesteFimAFim(s, cod, v("dadosVenda"));
    if (metodo == "TrocarCodigoDeAtivacao")
        return d.TrocarCodigoDeAtivacao(s, cod, Int(v("opcao")), v("novoCodigo"), v("confNovoCodigo"));
    // The MF-e names of the device's one-argument commands.
    static const std::map<std::string, const char*> simples{{"AtualizarSoftwareMFe", "AtualizarSoftwareSAT"},
                                                            {"ExtrairLogs", "ExtrairLogs"},
                                                            {"BloquearMFe", "BloquearSAT"},
                                                            {"DesbloquearMFe", "DesbloquearSAT"}};
    if (const auto it = simples.find(metodo); it != simples.end()) return d.Simples(it->second, s, cod);
    if (metodo == "EnviarPagamento")
        return "<IDPagamento>" + std::to_string(sessao) + "</IDPagamento><Mensagem>Pagamento recebido</Mensagem>"
               "<StatusPagamento>Aguardando</StatusPagamento>";
    if (metodo == "EnviarStatusPagamento") return "Status recebido";
    return std::to_string(s) + "|99999|0000|Método não oferecido pelo integrador de teste||";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "uso: %s entrada saida log [modo] [atraso_ms]\n", argv[0]);
        return 2;
    }
    std::signal(SIGTERM, [](int) { g_fim = 1; });
    const fs::path entrada = argv[1], saida = argv[2], log = argv[3];
    const std::string modoArg = argc > 4 ? argv[4] : "normal";
    const auto lerModo = [&] {
        if (modoArg.rfind('@', 0) != 0) return modoArg;
        std::string m = Ler(modoArg.substr(1));
        while (!m.empty() && (m.back() == '\n' || m.back() == '\r' || m.back() == ' ')) m.pop_back();
        return m.empty() ? std::string("normal") : m;
    };
    const int atraso = argc > 5 ? std::atoi(argv[5]) : 0;
    fs::create_directories(log);
    int n = 0;
    while (!g_fim) {
        std::vector<fs::path> pedidos;
        std::error_code ec;
        for (fs::directory_iterator it(entrada, ec), fim; !ec && it != fim; it.increment(ec))
            if (it->path().extension() == ".xml") pedidos.push_back(it->path());
        for (const auto& p : pedidos) {
            std::string modo = lerModo();
            if (modo == "naotoma") continue;
            const std::string req = Latin1ParaUtf8(Ler(p));
            const std::string metodo = Entre(req, "<Metodo Nome=\"", "\"");
            // The faults of the sale reach only the sale and its session asked again.
            const bool daVenda = metodo == "EnviarDadosVenda" || metodo == "ConsultarNumeroSessao";
            if (modo == "EEvenda" || modo == "silenciovenda" || modo == "cortado" || modo == "retornovazio" ||
                modo == "naocfe" || modo == "grande") {
                if (!daVenda) modo = "normal";
                else if (modo == "EEvenda") modo = "EE";
                else if (modo == "silenciovenda") modo = "silencio";
            }
            fs::copy_file(p, log / (std::to_string(++n) + "-" + p.filename().string()), fs::copy_options::overwrite_existing, ec);
            fs::remove(p, ec);
            if (modo == "silencio") continue;
            const int sessao = Int(Entre(Entre(req, "<Identificador>", "</Identificador>"), "<Valor>", "</Valor>"));
            const std::string componente = Entre(req, "<Componente Nome=\"", "\"");
            const auto params = Parametros(req);
            std::string r = Responder(metodo, params, sessao);
            if (modo == "retornovazio") r.clear();
            if (modo == "naocfe" && metodo == "EnviarDadosVenda") {
                // Field 7 (the CF-e in Base64) replaced by a page that is no CF-e.
                std::size_t i = 0;
                for (int k = 0; k < 6 && i != std::string::npos; ++k) i = r.find('|', i + (k ? 1 : 0));
                const std::size_t f = i == std::string::npos ? i : r.find('|', i + 1);
                if (f != std::string::npos) r = r.substr(0, i + 1) + "PGh0bWw+PC9odG1sPg==" + r.substr(f);
            }
            if (modo == "atraso") std::this_thread::sleep_for(std::chrono::milliseconds(atraso));
            const int devolve = modo == "outra" ? sessao + 1 : sessao;
            const std::string codigo = modo == "EE" ? "EE" : "AP";
            std::string corpo = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Integrador><Identificador><Valor>" +
                                std::to_string(devolve) + "</Valor></Identificador><IntegradorResposta><Codigo>" + codigo +
                                "</Codigo><Valor>" + (modo == "EE" ? "Erro no integrador" : "Aprovado") +
                                "</Valor></IntegradorResposta>";
            if (modo == "EE") corpo += "<Erro><Valor>Erro no integrador</Valor></Erro>";
            else if (componente == "VFP-e") corpo += "<Resposta>" + r + "</Resposta>";
            else corpo += "<Resposta><retorno>" + Escapar(r) + "</retorno></Resposta>";
            corpo += "</Integrador>";
            if (modo == "cortado") corpo = corpo.substr(0, corpo.size() / 2);
            if (modo == "grande") corpo.insert(corpo.size() - std::string("</Integrador>").size(), std::string(4 << 20, ' '));
            const fs::path tmp = saida / (p.stem().string() + "-resp.tmp");
            std::ofstream(tmp, std::ios::binary) << corpo;
            fs::rename(tmp, saida / (p.stem().string() + "-resp.xml"), ec);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}
