/*
 * Parses the service table's INI text into memory and finds in it the address, namespace and SOAP
 * action of a service. SetText fills the ordered section list that the readers then scan from the
 * start, comparing names without regard to case. LerServicoDaTabela builds a section name and
 * calls LerServicoChaveDeParams three times on it, passing one version variable through all three.
 * While no address is found, it moves to the section named by "Usar", and it throws when that
 * chain breaks or loops.
 */
#include "dfe/KitDFe.Tabela.h"
#include "platform/kit/KitStr.h"

#include <cctype>
#include <cstdio>

namespace pdv::dfe {

namespace {

bool Iguais(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

std::string MaiusculasASCII(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Builds the suffix that versioned keys carry, so 3.1 gives "3.10" and matches a key ending in
// "_3.10".
std::string VersaoComDuasCasas(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

std::string LerRecursoPrograma(const std::string& nome) {
    if (Iguais(nome, "VEVEZODIZAZARUV")) return kTabelaServicosNFe;
    return "";
}

// Replaces the earlier content. Blank lines, ";" lines, lines without "=" and keys before the
// first section header are dropped without an error.
void TMemIniFile::SetText(const std::string& texto) {
    secoes_.clear();
    size_t pos = 0;
    // An index, not a pointer, because push_back may move the sections in memory.
    long atual = -1;
    while (pos <= texto.size()) {
        size_t fim = texto.find('\n', pos);
        if (fim == std::string::npos) fim = texto.size();
        std::string linha = TrimWhitespace(texto.substr(pos, fim - pos));
        pos = fim + 1;
        if (linha.empty() || linha[0] == ';') continue;
        // A lone "[" fails the second test, so a header has at least two characters and size() - 2
        // cannot wrap around.
        if (linha.front() == '[' && linha.back() == ']') {
            std::string nome = TrimWhitespace(linha.substr(1, linha.size() - 2));
            atual = -1;
            for (size_t i = 0; i < secoes_.size(); ++i)
                if (Iguais(secoes_[i].nome, nome)) atual = static_cast<long>(i);
            if (atual < 0) {  // a repeated section continues the first one
                secoes_.push_back({nome, {}});
                atual = static_cast<long>(secoes_.size()) - 1;
            }
            continue;
        }
        if (atual < 0) continue;
        // Only the first "=" splits, so a value may contain more of them, as in an address ending
        // in "?a=b".
        size_t eq = linha.find('=');
        if (eq == std::string::npos) continue;
        std::string chave = TrimWhitespace(linha.substr(0, eq));
        std::string valor = TrimWhitespace(linha.substr(eq + 1));
        auto& vals = secoes_[static_cast<size_t>(atual)].valores;
        // A repeated key keeps its first position but takes the last value.
        bool achou = false;
        for (auto& kv : vals)
            if (Iguais(kv.first, chave)) {
                kv.second = valor;
                achou = true;
            }
        if (!achou) vals.emplace_back(chave, valor);
    }
}

// The pointer leads into secoes_ and is valid only until the next SetText.
const TMemIniFile::Secao* TMemIniFile::Achar(const std::string& secao) const {
    for (const auto& s : secoes_)
        if (Iguais(s.nome, secao)) return &s;
    return nullptr;
}

bool TMemIniFile::SectionExists(const std::string& secao) const { return Achar(secao) != nullptr; }

// padrao stands in only for a missing section or key; a key present with an empty value returns
// the empty text.
std::string TMemIniFile::ReadString(const std::string& secao, const std::string& chave,
                                    const std::string& padrao) const {
    if (const Secao* s = Achar(secao))
        for (const auto& kv : s->valores)
            if (Iguais(kv.first, chave)) return kv.second;
    return padrao;
}

bool TMemIniFile::ValueExists(const std::string& secao, const std::string& chave) const {
    if (const Secao* s = Achar(secao))
        for (const auto& kv : s->valores)
            if (Iguais(kv.first, chave)) return true;
    return false;
}

std::vector<std::string> TMemIniFile::ReadSection(const std::string& secao) const {
    std::vector<std::string> r;
    if (const Secao* s = Achar(secao))
        for (const auto& kv : s->valores) r.push_back(kv.first);
    return r;
}

std::vector<std::string> TMemIniFile::Sections() const {
    std::vector<std::string> r;
    for (const auto& s : secoes_) r.push_back(s.nome);
    return r;
}

}  // namespace pdv::dfe

#include <cstdlib>

#include "dfe/KitDFe.Excecoes.h"

namespace pdv::dfe {

namespace {

// The whole text must be a number: "3.10" gives 3.1, while "3.10b" gives 0, which the version
// search treats as no version.
double NumeroOuZero(const std::string& t) {
    if (t.empty()) return 0;
    char* fim = nullptr;
    double v = std::strtod(t.c_str(), &fim);
    return (fim && *fim == '\0') ? v : 0;
}

// Compares at two decimals, so small binary differences between doubles don't separate equal
// versions.
bool MesmaVersao(double a, double b) { return VersaoComDuasCasas(a) == VersaoComDuasCasas(b); }

}  // namespace

std::string LerServicoChaveDeParams(const TMemIniFile& ini, const std::string& secao,
                                    const std::string& servico, double& versao) {
    // Returning before versao is touched lets a look-up in an absent section keep the version
    // found by the previous one.
    if (!ini.SectionExists(secao)) return "";
    const std::string prefixo = MaiusculasASCII(servico) + "_";
    double v = versao;
    std::string valor = ini.ReadString(secao, prefixo + VersaoComDuasCasas(v));
    if (valor.empty()) v = 0;
    std::string chaveVencedora;
    // With 4.00 requested and only "_2.00" and "_3.10" keys present, the scan settles on 3.10.
    // With 0 requested no candidate fits and the key without version is read.
    if (v == 0) {
        for (const auto& chave : ini.ReadSection(secao)) {
            std::string k = MaiusculasASCII(chave);
            // The prefix ends in "_", so a service whose longer name merely starts the same way
            // doesn't match.
            if (k.rfind(prefixo, 0) != 0) continue;
            double cand = NumeroOuZero(k.substr(prefixo.size()));
            bool cabe = cand > 0 && (cand < versao || MesmaVersao(cand, versao));
            if (cabe && cand > v && !MesmaVersao(cand, v)) {
                v = cand;
                chaveVencedora = chave;
            }
        }
        // Reads by the key as spelled in the table: a suffix "3.1" would be missed if the name
        // were rebuilt as "3.10".
        valor = v > 0 ? ini.ReadString(secao, chaveVencedora) : ini.ReadString(secao, servico);
    }
    versao = v;
    return valor;
}

// The output texts are overwritten on each attempt, even if an exception follows; versao is
// assigned only at the end, so it keeps the requested value on a throw.
void LerServicoDaTabela(const TMemIniFile& ini, const std::string& nomeRecurso,
                        const std::string& modeloDFe, const std::string& uf, bool producao,
                        const std::string& nomeServico, double& versao, std::string& url,
                        std::string& servico, std::string& soapAction) {
    if (modeloDFe.empty()) throw EKitDFeException("ModeloDFe não pode ser vazio");
    if (uf.empty()) throw EKitDFeException("UF não pode ser vazia");
    std::string secao = modeloDFe + "_" + uf + "_" + (producao ? "P" : "H");
    const double pedida = versao;
    double v = pedida;
    // The order matters because v carries over: if the address is found at 3.10 for a request of
    // 4.00, the namespace and action are searched from 3.10 down. "WSDL" and "SoapAction" hold the
    // names of the sections to search.
    auto tresLeituras = [&] {
        url = LerServicoChaveDeParams(ini, secao, nomeServico, v);
        servico = LerServicoChaveDeParams(ini, ini.ReadString(secao, "WSDL"), nomeServico, v);
        soapAction =
            LerServicoChaveDeParams(ini, ini.ReadString(secao, "SoapAction"), nomeServico, v);
    };
    tresLeituras();
    std::string visitadas;
    // Only a missing address causes a redirection; an empty namespace or action is returned as it
    // is.
    while (url.empty()) {
        // Compare whole names: "NFe_SP_P" must not match inside "NFe_SP_PX".
        if ((";" + visitadas + ";").find(";" + secao + ";") != std::string::npos)
            throw EKitDFeException("Redirecionamento circular detectado: Sessão \"" + secao +
                                   "\" no arquivo \"" + nomeRecurso + "\"");
        // Recorded after the check above, so A to B to A throws when A comes up the second time.
        visitadas += visitadas.empty() ? secao : ";" + secao;
        if (!ini.SectionExists(secao))
            throw EKitDFeException("Sessão \"" + secao + "\", não encontrada no arquivo \"" +
                                   nomeRecurso + "\"");
        std::string usar = ini.ReadString(secao, "Usar");
        if (usar.empty())
            throw EKitDFeException("URL para o serviço \"" + nomeServico +
                                   "\" não encontrada na sessão \"" + secao + "\" no arquivo \"" +
                                   nomeRecurso + "\"");
        secao = usar;
        // The failed section may have lowered v, even to 0, so the next one starts again from the
        // requested version.
        v = pedida;
        tresLeituras();
    }
    versao = v > 0 ? v : pedida;
}

}  // namespace pdv::dfe
