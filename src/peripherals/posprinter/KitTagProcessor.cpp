/*
 * Turns receipt text with tags into printer output by passing known tags to callbacks and copying
 * the rest. RegistrarTagsPosPrinter fills the tag table; DecodificarTagsFormatacao then scans the
 * text from left to right, looks each tag up there and calls TraduzirTag for a single tag or
 * TraduzirTagBloco for one that encloses content. Block content goes through the same decoder
 * again, so these two call each other, and a depth counter on the processor tells the outer call
 * from the inner ones. EscaparTags prepares text so that this scan prints it literally.
 */
#include "peripherals/posprinter/KitTagProcessor.h"
#include "platform/kit/KitStr.h"

#include <cctype>

namespace pdv::peripherals {

namespace {

// The next tag from `de`: from a "<" to the next ">", starting at the last
// "<" before that ">". False when there is none.
bool AcharProximaTag(const std::string& s, size_t de, size_t& ini, size_t& fim) {
    size_t p = s.find('<', de);
    if (p == std::string::npos) return false;
    size_t q = s.find('>', p + 1);
    if (q == std::string::npos) return false;
    // Moving the start to the last "<" leaves a stray one as text: in "a<b<n>" the result is ini 3
    // and fim 6, which is "<n>", with "a<b" in front of it. EscaparTags depends on this, since the
    // "<" it wraps stands right before "</ignorar_tags>".
    ini = s.rfind('<', q);
    fim = q + 1;
    return true;
}

}  // namespace

// Sequencia is taken after the push, so numbering starts at 1. Each tag has its own allocation, so
// the returned reference survives later growth of the vector.
TKitTag& TKitTags::New() {
    itens_.push_back(std::make_unique<TKitTag>());
    itens_.back()->Sequencia = static_cast<int>(itens_.size());
    return *itens_.back();
}

// Linear search in which the first match wins: "<qrcode>" is registered twice, and the earlier
// entry is the one found. Only the searched name is lower-cased here, so Nome must already be
// stored in lower case, as AddTags does. Returns null for an unknown tag.
const TKitTag* TKitTags::AcharTag(const std::string& nomeTag) const {
    std::string n = LowerCase(nomeTag);
    for (const auto& t : itens_)
        if (t->Nome == n) return t.get();
    return nullptr;
}

// Brings each name into the form AcharTag compares: " N " becomes "<n>" and "/n" becomes "</n>".
// Help texts pair with tags by position, and a tag past the end of ajudas gets an empty one.
void TKitTagProcessor::AddTags(const std::vector<std::string>& tags, const std::vector<std::string>& ajudas,
                               bool ehBloco) {
    for (size_t i = 0; i < tags.size(); ++i) {
        TKitTag& t = Tags.New();
        std::string n = LowerCase(TrimWhitespace(tags[i]));
        if (n.empty() || n.front() != '<') n = "<" + n;
        if (n.back() != '>') n += ">";
        t.Nome = n;
        t.Ajuda = i < ajudas.size() ? ajudas[i] : std::string();
        t.EhBloco = ehBloco;
    }
}

std::string TKitTagProcessor::TraduzirTag(const std::string& tag) {
    std::string r;
    // The empty result makes the tag disappear from the output instead of printing as text.
    if (IgnorarTags || !OnTraduzirTag) return r;
    OnTraduzirTag(tag, r);
    return r;
}

std::string TKitTagProcessor::TraduzirTagBloco(const std::string& tag, const std::string& conteudo) {
    if (IgnorarTags || tag == "<ignorar_tags>") return conteudo;
    // Inner tags are decoded before the block's own callback runs, so it receives finished
    // content. r starts as the raw content, which is the result when no callback is set or the
    // callback leaves r alone.
    std::string decodificado = DecodificarTagsFormatacao(conteudo);
    std::string r = conteudo;
    if (OnTraduzirTagBloco) OnTraduzirTagBloco(tag, decodificado, r);
    return r;
}

std::string TKitTagProcessor::DecodificarTagsFormatacao(const std::string& texto) {
    // With TraduzirTags off, the text comes back as it is and OnAdicionarBlocoResposta is not
    // called.
    if (!TraduzirTags) return texto;
    // Counts how deep the decoder is inside itself. The destructor also runs on exceptions, so a
    // throwing callback cannot make the next call look nested.
    struct Nivel {
        int& n;
        explicit Nivel(int& v) : n(v) { ++n; }
        ~Nivel() { --n; }
    } nivel(nivel_);
    const bool topo = nivel_ == 1;
    std::string out;
    out.reserve(texto.size() + texto.size() / 4);
    auto adiciona = [&](std::string peca) {
        if (peca.empty()) return;
        // Only the outermost call reports pieces. An inner piece travels back through the result
        // of its block, so reporting it here as well would deliver it twice.
        if (topo && OnAdicionarBlocoResposta) OnAdicionarBlocoResposta(peca);
        out += peca;
    };
    size_t pos = 0, ini = 0, fim = 0;
    while (AcharProximaTag(texto, pos, ini, fim)) {
        adiciona(texto.substr(pos, ini - pos));
        std::string tag = LowerCase(texto.substr(ini, fim - ini));
        const TKitTag* t = Tags.AcharTag(tag);
        pos = fim;
        if (!t) {
            // An unknown tag prints as text, but in lower case: "<Foo>" comes out as "<foo>".
            adiciona(tag);
        } else if (!t->EhBloco) {
            adiciona(TraduzirTag(tag));
        } else {
            // For "<ce>" this is "</ce>". The first such closing tag ends the block, so blocks of
            // the same name do not nest. "</ce>" is also registered as a single tag, but here it
            // is consumed as the end of the block and is not translated.
            const std::string fecha = "</" + tag.substr(1);
            size_t i2 = 0, f2 = 0, de = fim;
            bool achou = false;
            while (AcharProximaTag(texto, de, i2, f2)) {
                if (f2 - i2 == fecha.size() && LowerCase(texto.substr(i2, f2 - i2)) == fecha) {
                    achou = true;
                    break;
                }
                de = f2;
            }
            // Without a closing tag only the opening tag is dropped: pos already stands after it,
            // so "<ce>abc" goes on as plain "abc".
            if (achou) {
                adiciona(TraduzirTagBloco(tag, texto.substr(fim, i2 - fim)));
                pos = f2;
            }
        }
    }
    adiciona(texto.substr(pos));
    return out;
}

void TKitTagProcessor::RetornarTags(std::vector<std::string>& lista, bool incluiAjuda) const {
    lista.clear();
    for (const auto& t : Tags.Itens()) {
        if (!incluiAjuda) {
            lista.push_back(t->Nome);
        } else {
            // Gives entries such as "<ce> - Bloco - Texto Centralizado" and "<n> - Liga Negrito".
            lista.push_back(t->Nome + (t->EhBloco ? " - Bloco" : "") + " - " + t->Ajuda);
        }
    }
}

// Names and help texts pair by position within each call, so a new tag needs its help at the same
// index. In an empty processor Sequencia runs from 1 to 78.
void RegistrarTagsPosPrinter(TKitTagProcessor& p) {
    p.AddTags({"<e>", "</e>", "<a>", "</a>", "<n>", "</n>", "<s>", "</s>", "<c>", "</c>", "<i>", "</i>", "</fn>"},
              {"Liga Expandido", "Desliga Expandido", "Liga Altura Dupla", "Desliga Altura Dupla", "Liga Negrito",
               "Desliga Negrito", "Liga Sublinhado", "Desliga Sublinhado", "Liga Condensado", "Desliga Condensado",
               "Liga Italico", "Desliga Italico", "Fonte Normal"},
              false);
    // "</ae>", "</ce>" and "</ad>" are single tags here that switch the alignment. The block forms
    // registered further down use the same spellings as their closing tags, so the decoder's
    // context decides which meaning applies.
    p.AddTags({"</fa>", "</fb>", "<in>", "</in>", "</ae>", "</ce>", "</ad>"},
              {"Liga Fonte Tipo A (normal)", "Liga Fonte Tipo B (condensada)", "Liga Fonte Invertida (Fundo Preto)",
               "Desliga Fonte Invertida", "Liga Alinhamento a Esquerda", "Liga Alinhamento ao Centro",
               "Liga Alinhamento a Direita"},
              false);
    p.AddTags({"</linha_simples>", "</linha_dupla>", "</pular_linhas>"},
              {"Imprime Linha Simples", "Imprime Linha Dupla", "Pula N Linhas de acordo com propriedade do componente"},
              false);
    p.AddTags({"</logo>", "</corte>", "</corte_parcial>", "</corte_total>", "</abre_gaveta>", "</beep>", "</zera>",
               "</lf>", "</cr>", "</reset>"},
              {"Imprime Logotipo já gravado na Impressora (use utilitário do fabricante)",
               "Efetua Corte, conforme configuração de \"TipoCorte\"",
               "Efetua Corte Parcial no Papel (não disponivel em alguns modelos)", "Efetua Corte Total no papel",
               "Aciona a abertura da Gaveta de Dinheiro",
               "Emite um Beep na Impressora (não disponivel em alguns modelos)",
               "Reseta as configurações de Fonte Alinhamento.<LF>Ajusta Página de Código e Espaço entre Linhas",
               "Pula para a própxima linha", "Retorna para o Inicio da Linha",
               "Reseta as configurações de Fonte Alinhamento"},
              false);
    p.AddTags({"<ad>", "<ae>", "<ce>"}, {"Texto Alinhado a Direita", "Texto Alinhado a Esquerda", "Texto Centralizado"},
              true);
    p.AddTags({"<ean8>", "<ean13>", "<std>", "<inter>", "<code11>", "<code39>", "<code93>", "<code128>", "<upca>",
               "<upce>", "<codabar>", "<msi>", "<code128a>", "<code128b>", "<code128c>", "<qrcode>"},
              {"Cod.Barras EAN8 - 7 numeros e 1 dig.verificador", "Cod.Barras EAN13 - 12 numeros e 1 dig.verificador",
               "Cod.Barras \"Standard 2 of 5\" - apenas números, tamanho livre",
               "Cod.Barras \"Interleaved 2 of 5\" - apenas números, tamanho PAR",
               "Cod.Barras Code11 - apenas números, tamanho livre",
               "Cod.Barras Code39 - Aceita: 0..9,A..Z, ,$,%,*,+,-,.,/, tamanho livre",
               "Cod.Barras Code93 - Aceita: 0..9,A..Z,-,., ,$,/,+,%, tamanho livre",
               "Cod.Barras Code128 - Todos os caracteres ASCII, tamanho livre",
               "Cod.Barras UPCA - 11 numeros e 1 dig.verificador", "Cod.Barras UPCE - 11 numeros e 1 dig.verificador",
               "Cod.Barras CodaBar - Aceita: 0..9,A..D,a..d,$,+,-,.,/,:, tamanho livre",
               "Cod.Barra MSI - Apenas números, 1 dígito verificador", "Cod.Barras Code128 - Subtipo A",
               "Cod.Barras Code128 - Subtipo B (padrão) = <code128>",
               "Cod.Barras Code128 - Subtipo C (informar valores em BCD)", "Cod.Barras QrCode"},
              true);
    struct Uma {
        const char* nome;
        bool bloco;
        const char* ajuda;
    };
    static const Uma avulsas[] = {
        {"<abre_gaveta>", true, "Abertura de Gaveta Específica (1 ou 2)"},
        {"<barra_mostrar>", true, "Configura se deve exibir conteudo abaixo do Cod.Barras: 0-NAO; 1-SIM"},
        {"<barra_largura>", true, "Configura a Largura das Barras do Cod.Barras: 0 a 5. (0=default)"},
        {"<barra_altura>", true, "Configura a Altura do Cod.Barras: 0 a 255. (0=default)"},
        {"<qrcode>", true, "Imprime QRCode de acordo com \"ConfigQRCode\""},
        {"<qrcode_tipo>", true, "Configura o Tipo de QRCode: 1,2"},
        {"<qrcode_largura>", true, "Configura a Largura do QRCode: 1 a 16"},
        {"<qrcode_error>", true, "Configura o Error Level do QRCode: 0 a 3"},
        {"<bmp>", true,
         "Imprime Imagem BMP monocromática. Conteúdo pode ser: Path da Imagem, Stream em Base64 ou AscII Art (0 e 1)"},
        {"<mp>", false, "Liga Modo de Impressão em Página (em memória)"},
        {"</mp>", false, "Desliga Modo de Impressão Página (em memória)"},
        {"</mp_imprimir>", false, "Comanda a Impressão da Página na memória"},
        {"<mp_direcao>", true,
         "Direção Texto no Modo Página: 0-Esquerda/Direta, 1-Topo/Baixo, 2-Direita/Esquerda, 3-Baixo/Topo"},
        {"<mp_esquerda>", true, "Posição Inicial Horizontal Modo Página (Esquerda)"},
        {"<mp_topo>", true, "Posição Inicial Vertical Modo Página (Topo)"},
        {"<mp_largura>", true, "Largura da Região no Modo Página"},
        {"<mp_altura>", true, "Altura da Região no Modo Página"},
        {"<mp_espaco>", true, "Espaço entre Linhas na Região no Modo Página"},
        {"</mp_configurar>", false, "Envia a configuração de Coordenadas da Região e direção do Modo Página"},
        {"<mp_pos>", true, "Define Posição X,Y no Modo Página"},
        {"<logo_imprimir>", true, "Configura a Impressão ou não do Logo Tipo: 0-NÃO, 1-SIM (default = 1)"},
        {"<logo_kc1>", true, "Configura a posição KC1 do Logo a ser impresso. Ex: 0=48"},
        {"<logo_kc2>", true, "Configura a posição KC2 do Logo a ser impresso. Ex: 1=49"},
        {"<logo_fatorx>", true, "Configura o aumento Horizonal do Logo, de 1 a 4"},
        {"<logo_fatory>", true, "Configura o aumento Vertical do Logo, de 1 a 4"},
        {"<ignorar_tags>", true, "Ignora todas as Tags contidas no Bloco"},
    };
    for (const auto& u : avulsas) p.AddTags({u.nome}, {u.ajuda}, u.bloco);
}

// "A<B" becomes "A<ignorar_tags><</ignorar_tags>B", which decodes back to "A<B". A ">" needs no
// wrapping, because a tag has to start with "<". The result is meant for one decoding pass; a
// second one would see the bare "<" again.
std::string EscaparTags(const std::string& texto) {
    std::string r;
    r.reserve(texto.size() + 8);
    for (char c : texto) {
        // The unsigned copy keeps bytes from 0x80 up, such as those of accented letters in UTF-8,
        // out of the control range. As a signed char they would be negative and turn into blanks.
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '<') {
            r += "<ignorar_tags><</ignorar_tags>";
        } else if ((u < 0x20 && c != '\n' && c != '\r') || u == 0x7F) {
            r += ' ';
        } else {
            r += c;
        }
    }
    return r;
}

}  // namespace pdv::peripherals
