// A stand-in for an acquirer's standard TEF manager, started by the tests as
// a process of its own. It polls the request folder, takes each request
// ("IntPos.001"), records it, and answers in the response folder with
// "IntPos.sts" and, for transactions, "IntPos.001", as its script says.
//
//   gerenciador_standin <pasta Req> <pasta Resp> <roteiro> <registro>
//
// Script: one line per answer, "<CABECALHO|*> <acao> [argumento]", used once
// by the first request whose header matches, in order. Actions:
//   aprovar [linha1|linha2...]   approve, with those receipt lines
//   recusar <texto>             decline (009-000 = 5), operator text
//   id_errado                   status with another identifier
//   sem_trailer                 status without 999-999
//   linha_branca                response holding a blank line
//   silencio                    no status, no response
//   sem_resposta                status only
//   atraso <ms>                 status, then an approval after <ms>
//   id_zeros <n>                an approval whose identifier (001-000, in the
//                               status and the response) has n digits,
//                               leading zeros added
//   alterar <campo=valor;...>   an approval with those fields changed (or
//                               added; "campo=" leaves it out; "+campo=valor"
//                               adds a second line of that field); a value
//                               "#N" is N digits
// Requests without a script line: ATV, CNF and NCN get their status only,
// the others an approval. Each request is recorded as one line: its lines
// joined with " | ".
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string req, resp, roteiro, registro;

struct Linha {
    std::string cab, acao, arg;
    bool usada = false;
};
std::vector<Linha> script;

bool Existe(const std::string& n)
{
    struct stat st{};
    return ::stat(n.c_str(), &st) == 0;
}

void Gravar(const std::string& nome, const std::string& texto)
{
    const std::string tmp = nome + ".gp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return;
    [[maybe_unused]] auto w = ::write(fd, texto.data(), texto.size());
    ::fsync(fd);
    ::close(fd);
    ::rename(tmp.c_str(), nome.c_str());
}

void Registrar(const std::string& l)
{
    const int fd = ::open(registro.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
    if (fd < 0) return;
    const std::string t = l + "\n";
    [[maybe_unused]] auto w = ::write(fd, t.data(), t.size());
    ::fsync(fd);
    ::close(fd);
}

std::string Campo(const std::string& id, const std::string& v) { return id + " = " + v + "\r\n"; }

// The response's lines with the script's changes: "012-000=;003-000=1".
std::string Alterar(const std::string& r, const std::string& mudancas)
{
    std::map<std::string, std::string> novos;
    std::string extras;
    std::stringstream ms(mudancas);
    for (std::string m; std::getline(ms, m, ';');) {
        const size_t e = m.find('=');
        if (e == std::string::npos) continue;
        std::string v = m.substr(e + 1);
        if (v.size() > 1 && v[0] == '#') v = std::string(std::stoul(v.substr(1)), '7');
        if (m[0] == '+') extras += Campo(m.substr(1, e - 1), v);
        else novos[m.substr(0, e)] = v;
    }
    std::string out, trailer;
    std::stringstream rs(r);
    for (std::string l; std::getline(rs, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        const std::string k = l.substr(0, 7);
        if (k == "999-999") {
            trailer = l + "\r\n";
            continue;
        }
        auto i = novos.find(k);
        if (i == novos.end()) {
            out += l + "\r\n";
            continue;
        }
        if (!i->second.empty()) out += Campo(k, i->second);
        novos.erase(i);
    }
    for (const auto& [k, v] : novos)
        if (!v.empty()) out += Campo(k, v);
    return out + extras + trailer;
}

void Atender(const std::map<std::string, std::string>& c)
{
    const std::string cab = c.count("000-000") ? c.at("000-000") : "";
    const std::string id = c.count("001-000") ? c.at("001-000") : "";
    Linha acao{"*", "", ""};
    for (Linha& l : script) {
        if (l.usada || (l.cab != "*" && l.cab != cab)) continue;
        l.usada = true;
        acao = l;
        break;
    }
    if (acao.acao.empty()) acao.acao = (cab == "ATV" || cab == "CNF" || cab == "NCN") ? "sem_resposta" : "aprovar";
    if (acao.acao == "silencio") return;
    std::string idResp = id;
    if (acao.acao == "id_zeros" && idResp.size() < size_t(std::stoi(acao.arg)))
        idResp.insert(0, size_t(std::stoi(acao.arg)) - idResp.size(), '0');
    std::string sts = Campo("000-000", cab) + Campo("001-000", acao.acao == "id_errado" ? id + "9" : idResp);
    if (acao.acao != "sem_trailer") sts += Campo("999-999", "0");
    Gravar(resp + "IntPos.sts", sts);
    if (acao.acao == "sem_resposta" || acao.acao == "id_errado" || acao.acao == "sem_trailer") return;
    if (acao.acao == "id_zeros" && (cab == "ATV" || cab == "CNF" || cab == "NCN")) return;
    if (acao.acao == "atraso") std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(acao.arg)));
    std::string r = Campo("000-000", cab) + Campo("001-000", idResp);
    if (c.count("002-000")) r += Campo("002-000", c.at("002-000"));
    if (c.count("003-000")) r += Campo("003-000", c.at("003-000"));
    if (acao.acao == "recusar") {
        r += Campo("009-000", "5") + Campo("030-000", acao.arg);
    } else {
        // The checkout numbers its requests from the second of the day, so
        // two checkout processes started within one second send the same
        // identifiers: the NSU also takes this manager's process, as a real
        // acquirer's never repeats across sessions. Six digits from 1.
        const long base = std::stol(id.empty() ? "0" : id) + long(::getpid()) * 7919L;
        const std::string nsu = std::to_string(100000 + base % 100000);
        std::vector<std::string> linhas;
        std::stringstream ss(acao.arg.empty() || acao.acao == "alterar" || acao.acao == "id_zeros" ? "COMPROVANTE TEF|VALOR APROVADO" : acao.arg);
        for (std::string l; std::getline(ss, l, '|');) linhas.push_back(l);
        r += Campo("009-000", "0") + Campo("010-000", "REDE") + Campo("011-000", "10") + Campo("012-000", nsu) +
             Campo("013-000", "AUT" + nsu) + Campo("027-000", "FIN" + nsu) +
             Campo("028-000", std::to_string(linhas.size()));
        char k[16];
        for (size_t i = 0; i < linhas.size(); ++i) {
            std::snprintf(k, sizeof k, "029-%03zu", i + 1);
            r += Campo(k, "\"" + linhas[i] + "\"");
        }
        r += Campo("030-000", "TRANSACAO APROVADA") + Campo("040-000", "VISA");
        if (acao.acao == "linha_branca") r += "\r\n";
    }
    r += Campo("999-999", "0");
    if (acao.acao == "alterar") r = Alterar(r, acao.arg);
    Gravar(resp + "IntPos.001", r);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5) return 2;
    req = argv[1];
    resp = argv[2];
    roteiro = argv[3];
    registro = argv[4];
    std::ifstream in(roteiro);
    for (std::string l; std::getline(in, l);) {
        std::istringstream ls(l);
        Linha x;
        ls >> x.cab >> x.acao;
        std::getline(ls, x.arg);
        if (!x.arg.empty() && x.arg[0] == ' ') x.arg.erase(0, 1);
        if (!x.acao.empty()) script.push_back(x);
    }
    const std::string arq = req + "IntPos.001";
    for (;;) {
        if (!Existe(arq)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        std::ifstream f(arq, std::ios::binary);
        std::map<std::string, std::string> campos;
        std::string junto;
        for (std::string l; std::getline(f, l);) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            junto += (junto.empty() ? "" : " | ") + l;
            const size_t e = l.find(" = ");
            if (e != std::string::npos) campos[l.substr(0, e)] = l.substr(e + 3);
        }
        f.close();
        ::unlink(arq.c_str());
        Registrar(junto);
        Atender(campos);
    }
}
