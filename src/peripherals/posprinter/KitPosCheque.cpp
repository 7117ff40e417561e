/*
 * Turns INI text into cheque field positions per bank, and amounts, months and CMC7 lines into the
 * values a cheque needs. Load picks the text, from the file when it exists and otherwise from the
 * embedded table, and both sources pass through LerIni and then LerLayoutCheques, so they follow
 * the same rules. Load also makes sure that BancoPadrao names an entry of the list, which the
 * fallback in FindPosCheque relies on. FindPosCheque loads on first use and returns a pointer into
 * the list, so the pointer lasts only until the list changes. The text functions keep no state and
 * can be called in any order.
 */
#include "peripherals/posprinter/KitPosCheque.h"

#include <charconv>
#include <filesystem>
#include <system_error>

#include "platform/dynlib/KitDynLib.h"
#include "platform/kit/KitStr.h"

namespace pdv::peripherals {

namespace {

// The layouts shipped with the program, measured on the banks' cheques
// (ABNT/FEBRABAN cheque of 175 x 80 mm printed from the right-hand edge).
const char* const kLayoutPadrao =
    "; Posicoes de impressao de cheques por banco\r\n"
    "; [Cheque] Dimensao=X,Y tamanho do cheque em unidades do layout\r\n"
    ";          BancoPadrao=codigo do banco usado quando o banco nao e encontrado\r\n"
    "; [NNN]    secao com o numero do banco: Nome, e as posicoes X,Y de\r\n"
    ";          Valor, Extenso, Favorecido, Cidade, Dia, Mes, Ano, Complemento\r\n"
    "[Cheque]\r\nDimensao=154,93\r\nBancoPadrao=341\r\n"
    "[001]\r\nNome=BANCO DO BRASIL\r\nDimensao=165,93\r\nValor=43,63\r\nExtenso=145,60\r\nFavorecido=165,45\r\n"
    "Cidade=100,38\r\nDia=70,38\r\nMes=55,38\r\nAno=17,38\r\nComplemento=165,10\r\n"
    "[033]\r\nNome=SANTANDER\r\nDimensao=165,93\r\nValor=50,65\r\nExtenso=145,58\r\nFavorecido=165,47\r\n"
    "Cidade=95,40\r\nDia=60,40\r\nMes=45,40\r\nAno=14,40\r\nComplemento=165,12\r\n"
    "[104]\r\nNome=CAIXA\r\nDimensao=165,93\r\nValor=45,68\r\nExtenso=148,60\r\nFavorecido=165,48\r\n"
    "Cidade=103,38\r\nDia=67,38\r\nMes=53,38\r\nAno=14,38\r\nComplemento=165,12\r\n"
    "[237]\r\nNome=BRADESCO\r\nDimensao=165,93\r\nValor=46,67\r\nExtenso=150,58\r\nFavorecido=165,45\r\n"
    "Cidade=105,38\r\nDia=67,38\r\nMes=55,38\r\nAno=17,38\r\nComplemento=165,14\r\n"
    "[341]\r\nNome=ITAU UNIBANCO\r\nDimensao=165,93\r\nValor=45,67\r\nExtenso=150,60\r\nFavorecido=165,47\r\n"
    "Cidade=95,40\r\nDia=60,40\r\nMes=50,40\r\nAno=18,40\r\nComplemento=165,10\r\n"
    "[389]\r\nNome=MERCANTIL\r\nDimensao=165,93\r\nValor=45,65\r\nExtenso=150,60\r\nFavorecido=165,45\r\n"
    "Cidade=113,38\r\nDia=56,38\r\nMes=45,38\r\nAno=13,38\r\nComplemento=165,12\r\n"
    "[399]\r\nNome=HSBC\r\nDimensao=165,93\r\nValor=45,68\r\nExtenso=145,60\r\nFavorecido=165,47\r\n"
    "Cidade=90,40\r\nDia=60,40\r\nMes=50,40\r\nAno=17,40\r\nComplemento=165,10\r\n"
    "[748]\r\nNome=SICREDI\r\nDimensao=165,93\r\nValor=45,67\r\nExtenso=155,60\r\nFavorecido=165,48\r\n"
    "Cidade=100,41\r\nDia=70,41\r\nMes=57,41\r\nAno=20,41\r\nComplemento=165,13\r\n"
    "[756]\r\nNome=SICOOB\r\nDimensao=165,93\r\nValor=43,65\r\nExtenso=145,60\r\nFavorecido=165,50\r\n"
    "Cidade=105,42\r\nDia=67,42\r\nMes=55,42\r\nAno=23,42\r\nComplemento=165,15\r\n";

// Accepts the text only when the whole of it is a number: from_chars must stop exactly at the end,
// so "12x" gives the default, as do empty text and a value too large for int. The leading plus is
// removed by hand because from_chars does not accept one.
int Inteiro(std::string_view t, int padrao) {
    t = TrimView(t);
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    int v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || p != t.data() + t.size()) return padrao;
    return v;
}

// One INI section: its name and key=value lines in file order.
struct Secao {
    std::string nome;
    std::vector<std::pair<std::string, std::string>> chaves;
    // The first matching key wins when a key is repeated. A missing key gives empty text, which
    // LerPontoCheque reads as 0,0.
    std::string Valor(std::string_view chave) const {
        for (const auto& [k, v] : chaves)
            if (SameText(k, chave)) return v;
        return {};
    }
};

// INI text as the Windows profile functions read it: "[name]" opens a
// section, "key=value" lines belong to it, ";" starts a comment line, names
// compare without case and a repeated section adds to the first one.
std::vector<Secao> LerIni(std::string_view texto) {
    std::vector<Secao> secoes;
    // Points into secoes, and push_back may move the elements, so the pointer is taken again from
    // back() after each insertion and never kept across one.
    Secao* atual = nullptr;
    size_t ini = 0;
    while (ini < texto.size()) {
        size_t fim = texto.find_first_of("\r\n", ini);
        if (fim == std::string_view::npos) fim = texto.size();
        std::string_view l = TrimView(texto.substr(ini, fim - ini));
        // Steps over a single break character. A CR LF pair therefore yields an extra empty line,
        // which the next test drops.
        ini = fim + 1;
        if (l.empty() || l[0] == ';') continue;
        if (l.front() == '[') {
            size_t f = l.find(']');
            // A header without the closing bracket takes the rest of the line as its name: "[341"
            // and "[341]" both give "341".
            std::string nome = Trim(l.substr(1, f == std::string_view::npos ? l.size() - 1 : f - 1));
            atual = nullptr;
            for (auto& s : secoes)
                if (SameText(s.nome, nome)) atual = &s;
            if (!atual) {
                secoes.push_back({nome, {}});
                atual = &secoes.back();
            }
            continue;
        }
        size_t igual = l.find('=');
        // Lines before the first section, and lines without an equals sign, are dropped silently.
        if (!atual || igual == std::string_view::npos) continue;
        atual->chaves.emplace_back(Trim(l.substr(0, igual)), Trim(l.substr(igual + 1)));
    }
    return secoes;
}

// The error_code overload makes a path that cannot be examined count as absent instead of
// throwing. A directory also gives false.
bool Existe(const std::string& caminho) {
    std::error_code ec;
    return std::filesystem::is_regular_file(caminho, ec);
}

}  // namespace

namespace {

// In these three tables the index is the digit or number itself. The zero entries are empty so
// that Centena can pass them on and have them skipped.
const char* const kUnidades[] = {"",       "um",       "dois",      "três",      "quatro",   "cinco",    "seis",
                                 "sete",   "oito",     "nove",      "dez",       "onze",     "doze",     "treze",
                                 "quatorze", "quinze", "dezesseis", "dezessete", "dezoito",  "dezenove"};
const char* const kDezenas[] = {"", "", "vinte", "trinta", "quarenta", "cinquenta", "sessenta", "setenta", "oitenta",
                                "noventa"};
const char* const kCentenas[] = {"",          "cento",      "duzentos",  "trezentos",  "quatrocentos",
                                 "quinhentos", "seiscentos", "setecentos", "oitocentos", "novecentos"};

// 1..999 in words.
std::string Centena(int n) {
    // Exactly one hundred has its own word; 101 to 199 take "cento" from kCentenas, as in "cento e
    // um".
    if (n == 100) return "cem";
    std::string r;
    auto junta = [&](const std::string& parte) {
        if (parte.empty()) return;
        r += r.empty() ? parte : " e " + parte;
    };
    // For 234 the parts are "duzentos", "trinta" and "quatro", joined as "duzentos e trinta e
    // quatro". Numbers below 20 after the hundreds are a single word, so they are not split into
    // tens and units. Zero gives empty text.
    junta(kCentenas[n / 100]);
    int d = n % 100;
    if (d < 20) {
        junta(kUnidades[d]);
    } else {
        junta(kDezenas[d / 10]);
        junta(kUnidades[d % 10]);
    }
    return r;
}

// A whole number in words, up to the trillions.
std::string Inteiros(std::int64_t n) {
    struct Escala {
        std::int64_t valor;
        const char* um;
        const char* varios;
    };
    static const Escala escalas[] = {{1000000000000LL, "trilhão", "trilhões"},
                                     {1000000000LL, "bilhão", "bilhões"},
                                     {1000000LL, "milhão", "milhões"},
                                     {1000LL, "mil", "mil"},
                                     {1LL, "", ""}};
    std::vector<std::pair<std::string, std::int64_t>> partes;  // words, value of the group
    for (const auto& e : escalas) {
        std::int64_t g = n / e.valor;
        // Each group is cut to three digits except the top one, which keeps everything above it.
        // When that top group reaches 1000 it is itself put into words by the recursive call,
        // which ends because the number shrinks by a factor of a trillion.
        if (e.valor != escalas[0].valor) g %= 1000;
        if (g == 0) continue;
        std::string p = g >= 1000 ? Inteiros(g) : Centena(static_cast<int>(g));
        // One thousand is "mil" alone, not "um mil", while the larger scales keep the "um", as in
        // "um milhão".
        if (e.valor == 1000 && g == 1) p = "mil";
        else if (e.valor > 1) p += std::string(" ") + (g == 1 ? e.um : e.varios);
        partes.emplace_back(std::move(p), g);
    }
    std::string r;
    for (size_t i = 0; i < partes.size(); ++i) {
        if (i) {
            // The last group joins with "e" when it is below a hundred or a
            // round hundred: "mil e quinhentos", "mil duzentos e trinta".
            std::int64_t g = partes[i].second;
            // Groups equal to zero were left out of partes, so the last group need not be the
            // units: 2100000 has the groups 2 and 100, and gives "dois milhões e cem mil".
            r += i + 1 == partes.size() && (g < 100 || g % 100 == 0) ? " e " : " ";
        }
        r += partes[i].first;
    }
    return r;
}

}  // namespace

std::string ValorCheque(pdv::Currency valor) {
    std::int64_t c = valor.toCents(pdv::Rounding::HalfAwayFromZero);
    bool neg = c < 0;
    // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose positive
    // counterpart does not fit in int64_t.
    std::uint64_t u = neg ? 0 - static_cast<std::uint64_t>(c) : static_cast<std::uint64_t>(c);
    std::string inteiro = std::to_string(u / 100);
    std::string r;
    for (size_t i = 0; i < inteiro.size(); ++i) {
        // A dot goes in wherever a multiple of three digits remains: in "1234" that holds at i =
        // 1, with three digits left, giving "1.234". The i test keeps a dot from leading, as it
        // would in "123".
        if (i && (inteiro.size() - i) % 3 == 0) r += '.';
        r += inteiro[i];
    }
    unsigned cent = static_cast<unsigned>(u % 100);
    r += ',';
    r += static_cast<char>('0' + cent / 10);
    r += static_cast<char>('0' + cent % 10);
    return neg ? "-" + r : r;
}

std::string ValorPorExtenso(pdv::Currency valor) {
    std::int64_t c = valor.toCents(pdv::Rounding::HalfAwayFromZero);
    // The sign is decided after rounding, so a negative amount that rounds to zero cents reads
    // "zero reais" without "menos".
    if (c < 0) return "menos " + ValorPorExtenso(pdv::Currency::fromRaw(-valor.raw()));
    std::int64_t reais = c / 100;
    int centavos = static_cast<int>(c % 100);
    if (reais == 0 && centavos == 0) return "zero reais";
    std::string r;
    if (reais > 0) {
        r = Inteiros(reais);
        // "um milhão de reais", "dois bilhões de reais"
        bool redondoMilhao = reais % 1000000 == 0;
        // Whole millions take "de": 2000000 gives "dois milhões de reais", but 1500000 gives "um
        // milhão e quinhentos mil reais".
        r += reais == 1 ? " real" : redondoMilhao ? " de reais" : " reais";
    }
    if (centavos > 0) {
        if (!r.empty()) r += " e ";
        r += Centena(centavos) + (centavos == 1 ? " centavo" : " centavos");
    }
    return r;
}

std::string NomeMes(int mes) {
    static const char* const nomes[] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                                        "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
    return mes >= 1 && mes <= 12 ? nomes[mes - 1] : std::string();
}

std::optional<int> BancoDoCMC7(std::string_view linha) {
    if (linha.size() != 34) return std::nullopt;
    std::string_view banco = linha.substr(1, 3);
    for (char ch : banco)
        if (ch < '0' || ch > '9') return std::nullopt;
    return (banco[0] - '0') * 100 + (banco[1] - '0') * 10 + (banco[2] - '0');
}

TPoint LerPontoCheque(std::string_view valor) {
    TPoint p;
    size_t virgula = valor.find(',');
    // Without a comma, substr takes the whole text, so "45" gives X 45 and Y 0. Only the first
    // comma separates: in "43,63,9" the second part is "63,9", which is not a number, so Y becomes
    // 0.
    p.X = Inteiro(valor.substr(0, virgula), 0);
    p.Y = virgula == std::string_view::npos ? 0 : Inteiro(valor.substr(virgula + 1), 0);
    return p;
}

TKitPosChequesTexto LerLayoutCheques(std::string_view ini) {
    TKitPosChequesTexto r;
    for (const Secao& s : LerIni(ini)) {
        if (SameText(s.nome, "Cheque")) {
            r.Dimensao = LerPontoCheque(s.Valor("Dimensao"));
            r.BancoPadrao = Inteiro(s.Valor("BancoPadrao"), 0);
            continue;
        }
        // The section name is read as a decimal number, so "033" becomes bank 33. Names that are
        // not positive numbers are skipped.
        int cod = Inteiro(s.nome, 0);
        if (cod <= 0) continue;
        TKitPosCheque c;
        c.CodBanco = cod;
        c.Nome = s.Valor("Nome");
        c.Valor = LerPontoCheque(s.Valor("Valor"));
        c.Extenso = LerPontoCheque(s.Valor("Extenso"));
        c.Favorecido = LerPontoCheque(s.Valor("Favorecido"));
        c.Cidade = LerPontoCheque(s.Valor("Cidade"));
        c.Dia = LerPontoCheque(s.Valor("Dia"));
        c.Mes = LerPontoCheque(s.Valor("Mes"));
        c.Ano = LerPontoCheque(s.Valor("Ano"));
        c.Complemento = LerPontoCheque(s.Valor("Complemento"));
        r.Bancos.push_back(std::move(c));
    }
    return r;
}

std::optional<std::string> RecursoLayoutCheques(const std::string& nome) {
    if (nome == "KitPosCheque") return std::string(kLayoutPadrao);
    return std::nullopt;
}

// Only the path is built here; the file is not opened until Load runs, directly or through
// FindPosCheque.
TKitPosCheques::TKitPosCheques() : fileName_(pdv::dynlib::PastaDoExecutavel() + "KitPosCheque.ini") { Clear(); }

// The check comes before any change, so a name that is not found leaves the current file and list
// as they were. An empty name is accepted and makes Load use the embedded table. Clearing
// carregado_ makes the next FindPosCheque read again.
void TKitPosCheques::SetFileName(const std::string& nome) {
    if (nome == fileName_) return;
    if (!nome.empty() && !Existe(nome)) throw EPosPrinterException("Arquivo: " + nome + " não encontrado");
    fileName_ = nome;
    carregado_ = false;
}

// Leaves carregado_ as it is, so after a load and a Clear, FindPosCheque searches the emptied list
// and does not read the file again.
void TKitPosCheques::Clear() {
    lista_.clear();
    Dimensao = {154, 93};
    BancoPadrao = 0;
}

void TKitPosCheques::Load() {
    Clear();
    std::optional<std::string> texto;
    // The embedded table stands in only for a file that is absent or unnamed. A file that exists
    // but cannot be read leaves texto unset and ends in the exception below, with the list already
    // cleared.
    if (!fileName_.empty() && Existe(fileName_)) {
        std::string conteudo;
        try {
            conteudo = LerArquivoBytes(fileName_);
            texto = std::move(conteudo);
        } catch (...) {
        }
    } else if (!ResourceName.empty()) {
        texto = RecursoLayoutCheques(ResourceName);
    }
    if (!texto) throw EPosPrinterException("Erro ao carregar Posições de Cheques");
    TKitPosChequesTexto lido = LerLayoutCheques(*texto);
    Dimensao = lido.Dimensao;
    BancoPadrao = lido.BancoPadrao;
    lista_ = std::move(lido.Bancos);
    carregado_ = true;

    // From here on BancoPadrao is made to match an entry. If the text names bank 999 and its first
    // section is [001], the default becomes 1.
    bool temPadrao = false;
    for (const auto& c : lista_) temPadrao = temPadrao || c.CodBanco == BancoPadrao;
    if (temPadrao) return;
    if (!lista_.empty()) {
        BancoPadrao = lista_.front().CodBanco;
        return;
    }
    // With no bank section at all, one built-in layout is added. Its CodBanco stays 0 and
    // BancoPadrao is set to 0 to match, so the fallback search still finds it.
    TKitPosCheque p;
    p.Nome = "PADRAO";
    p.Valor = {43, 63};
    p.Extenso = {145, 60};
    p.Favorecido = {165, 45};
    p.Cidade = {100, 38};
    p.Dia = {70, 38};
    p.Mes = {55, 38};
    p.Ano = {17, 38};
    p.Complemento = {165, 10};
    lista_.insert(lista_.begin(), std::move(p));
    BancoPadrao = 0;
}

// The exact bank is tried first and the default only on request; nullptr means neither was found.
// The pointer refers to an element of lista_, so Load, Clear or Add can invalidate it.
const TKitPosCheque* TKitPosCheques::FindPosCheque(int codBanco, bool usaPadraoSeNaoAchar) {
    if (!carregado_) Load();
    for (const auto& c : lista_)
        if (c.CodBanco == codBanco) return &c;
    if (usaPadraoSeNaoAchar)
        for (const auto& c : lista_)
            if (c.CodBanco == BancoPadrao) return &c;
    return nullptr;
}

}  // namespace pdv::peripherals
