#pragma once
// The receipt tag language: plain text with tags such as "<n>" or
// "</corte_total>", decoded into printer bytes by the printer component.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pdv::peripherals {

struct TKitTag {
    std::string Nome;  // trimmed, lower case, with "<" and ">"
    std::string Ajuda;
    bool EhBloco = false;
    int Sequencia = 0;
    int Tamanho() const { return static_cast<int>(Nome.size()); }
};

class TKitTags {
public:
    TKitTag& New();
    const TKitTag* AcharTag(const std::string& nomeTag) const;
    const std::vector<std::unique_ptr<TKitTag>>& Itens() const { return itens_; }
    size_t Count() const { return itens_.size(); }

private:
    std::vector<std::unique_ptr<TKitTag>> itens_;
};

class TKitTagProcessor {
public:
    TKitTags Tags;
    bool IgnorarTags = false;
    bool TraduzirTags = true;
    std::function<void(const std::string& tag, std::string& traduzida)> OnTraduzirTag;
    std::function<void(const std::string& tag, const std::string& conteudo, std::string& traduzido)>
        OnTraduzirTagBloco;
    std::function<void(const std::string& conteudo)> OnAdicionarBlocoResposta;

    void AddTags(const std::vector<std::string>& tags, const std::vector<std::string>& ajudas, bool ehBloco);
    std::string DecodificarTagsFormatacao(const std::string& texto);
    std::string TraduzirTag(const std::string& tag);
    std::string TraduzirTagBloco(const std::string& tag, const std::string& conteudo);
    void RetornarTags(std::vector<std::string>& lista, bool incluiAjuda) const;

private:
    int nivel_ = 0;
};

// Fills a processor with the 78 tags of the receipt language, in order.
void RegistrarTagsPosPrinter(TKitTagProcessor& p);

// Puts text that comes from outside the program (product names, customer
// names, messages of the tax authority or an acquirer) into a layout so
// that it prints as written: every "<" is wrapped in an "<ignorar_tags>"
// block, so no tag can start in it, and control bytes become blanks (line
// breaks are kept).
std::string EscaparTags(const std::string& texto);

}  // namespace pdv::peripherals
