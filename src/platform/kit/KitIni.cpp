/*
 * Parses INI text into a list of lines per section, edits those lists and writes them back.
 * SetTexto fills the header lines and the sections, which the other methods then search or change
 * in memory; Carregar and Salvar only move the text from and to disk, so edits are lost unless
 * Salvar is called. A line with an empty chave is raw text, and key searches must skip it.
 */
#include "platform/kit/KitIni.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/kit/KitStr.h"

namespace pdv {

void TKitIniArquivo::SetTexto(std::string_view texto)
{
    fCabecalho.clear();
    fSecoes.clear();
    // Points into a vector inside fSecoes, which may move when a section is added, so it is set
    // again after each push_back.
    std::vector<Linha>* destino = &fCabecalho;
    size_t pos = 0;
    while (pos <= texto.size()) {
        size_t fim = texto.find('\n', pos);
        if (fim == std::string_view::npos) fim = texto.size();
        std::string_view l = texto.substr(pos, fim - pos);
        pos = fim + 1;
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        // A final line break leaves one empty piece after it; stopping here keeps a blank line
        // from being added at each load and save.
        if (pos > texto.size() && l.empty()) break;
        const std::string t = Trim(l);
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
            fSecoes.push_back({Trim(std::string_view(t).substr(1, t.size() - 2)), {}});
            destino = &fSecoes.back().linhas;
            continue;
        }
        const size_t igual = t.find('=');
        // A line that is no key is kept untrimmed as raw text, including one that starts with "=".
        // Keys before the first section land in fCabecalho: they are written back, but Ler does
        // not find them.
        if (t.empty() || t[0] == ';' || t[0] == '#' || igual == std::string::npos || igual == 0) {
            destino->push_back({{}, std::string(l)});
            continue;
        }
        // Blanks around the "=" are not kept: "a = b" is written back as "a=b".
        destino->push_back({Trim(std::string_view(t).substr(0, igual)), Trim(std::string_view(t).substr(igual + 1))});
    }
}

std::string TKitIniArquivo::Texto() const
{
    std::string s;
    auto escreve = [&s](const std::vector<Linha>& ls) {
        for (const Linha& l : ls) s += (l.chave.empty() ? l.valor : l.chave + "=" + l.valor) + "\r\n";
    };
    escreve(fCabecalho);
    for (const Secao& sec : fSecoes) {
        s += "[" + sec.nome + "]\r\n";
        escreve(sec.linhas);
    }
    return s;
}

bool TKitIniArquivo::Carregar(const std::string& caminho)
{
    std::ifstream f(caminho, std::ios::binary);
    if (!f) {
        SetTexto({});
        return false;
    }
    std::ostringstream b;
    b << f.rdbuf();
    SetTexto(b.str());
    return true;
}

void TKitIniArquivo::Salvar(const std::string& caminho) const
{
    // The temporary file sits beside the target because rename cannot cross file systems; the
    // process id keeps two processes from sharing it.
    const std::string tmp = caminho + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << Texto();
        // Flushing first brings buffered write errors into the stream state tested next. The block
        // then closes the file before the rename.
        f.flush();
        if (!f) {
            std::remove(tmp.c_str());
            throw std::runtime_error("Erro ao gravar o arquivo: " + caminho);
        }
    }
    if (std::rename(tmp.c_str(), caminho.c_str()) != 0) {
        std::remove(tmp.c_str());
        throw std::runtime_error("Erro ao gravar o arquivo: " + caminho);
    }
}

// The first section of that name wins, so keys in a repeated section are not seen. The pointer
// holds only until fSecoes changes.
TKitIniArquivo::Secao* TKitIniArquivo::Achar(std::string_view secao)
{
    for (Secao& s : fSecoes)
        if (SameText(s.nome, secao)) return &s;
    return nullptr;
}

const TKitIniArquivo::Secao* TKitIniArquivo::Achar(std::string_view secao) const
{
    return const_cast<TKitIniArquivo*>(this)->Achar(secao);
}

std::vector<std::string> TKitIniArquivo::Secoes() const
{
    std::vector<std::string> r;
    for (const Secao& s : fSecoes) r.push_back(s.nome);
    return r;
}

bool TKitIniArquivo::ExisteSecao(std::string_view secao) const { return Achar(secao) != nullptr; }

bool TKitIniArquivo::ExisteChave(std::string_view secao, std::string_view chave) const
{
    const Secao* s = Achar(secao);
    if (!s) return false;
    for (const Linha& l : s->linhas)
        if (!l.chave.empty() && SameText(l.chave, chave)) return true;
    return false;
}

// padrao is for a missing key only; a key with an empty value gives the empty text. Of repeated
// keys the first counts.
std::string TKitIniArquivo::Ler(std::string_view secao, std::string_view chave, std::string_view padrao) const
{
    if (const Secao* s = Achar(secao))
        for (const Linha& l : s->linhas)
            if (!l.chave.empty() && SameText(l.chave, chave)) return l.valor;
    return std::string(padrao);
}

void TKitIniArquivo::Escrever(std::string_view secao, std::string_view chave, std::string_view valor)
{
    Secao* s = Achar(secao);
    if (!s) {
        fSecoes.push_back({std::string(secao), {}});
        // Taken after the push_back, which may have moved the sections.
        s = &fSecoes.back();
    }
    for (Linha& l : s->linhas)
        if (!l.chave.empty() && SameText(l.chave, chave)) {
            l.valor = std::string(valor);
            return;
        }
    // A new key goes after the section's last key, before trailing blank lines.
    size_t i = s->linhas.size();
    while (i > 0 && s->linhas[i - 1].chave.empty() && Trim(s->linhas[i - 1].valor).empty()) --i;
    // Only blank lines are stepped over, so a comment at the section's end stays above the new
    // key.
    s->linhas.insert(s->linhas.begin() + long(i), Linha{std::string(chave), std::string(valor)});
}

void TKitIniArquivo::EscreverSeAusente(std::string_view secao, std::string_view chave, std::string_view valor)
{
    if (!ExisteChave(secao, chave)) Escrever(secao, chave, valor);
}

void TKitIniArquivo::ApagarChave(std::string_view secao, std::string_view chave)
{
    Secao* s = Achar(secao);
    if (!s) return;
    // Removes every repetition of the key; deleting just the first would bring a later one into
    // effect.
    std::erase_if(s->linhas, [&](const Linha& l) { return !l.chave.empty() && SameText(l.chave, chave); });
}

void TKitIniArquivo::ApagarSecao(std::string_view secao)
{
    std::erase_if(fSecoes, [&](const Secao& s) { return SameText(s.nome, secao); });
}

}  // namespace pdv
