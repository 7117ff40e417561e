/*
 * Supplies the shared half of a printer dialect: it turns settings, fonts, images and logos into
 * byte strings and hands them back to the caller, sending nothing itself. The command table in Cmd
 * is the state the builders read, and an entry left empty makes its feature print nothing. Image
 * and logo requests first become a raster with a width and height, then pass to a virtual raster
 * method that a derived dialect overrides. A separate list of name=value lines collects printer
 * information, and a tag list records what the dialect cannot print.
 */
#include "peripherals/posprinter/KitPosPrinterClass.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "peripherals/image/KitImage.h"
#include "peripherals/posprinter/KitPosPrinter.h"
#include "platform/kit/KitStr.h"

namespace pdv::peripherals {

// The ordinal indexes the table directly, so the names must stay in the order of the enumeration:
// stSemPapel has ordinal 3 and reads nomes[3]. The argument must be a declared member, as there is
// no range check.
std::string StatusNome(TKitPosTipoStatus s) {
    static const char* nomes[] = {"stErro",      "stApenasEscrita", "stPoucoPapel", "stSemPapel",       "stGavetaAberta",
                                  "stImprimindo", "stOffLine",      "stTampaAberta", "stErroLeitura",   "stSlip",
                                  "stMICR",       "stAguardandoSlip", "stTOF",      "stBOF"};
    return nomes[static_cast<int>(s)];
}

// Empties every command by pointer, then restores the two that have a default, line feed and form
// feed. A command added to the struct must also join this list, or a second Clear would leave its
// old value in place.
void TKitPosComandos::Clear() {
    for (std::string* f : {&Beep, &AlinhadoCentro, &AlinhadoDireita, &AlinhadoEsquerda, &CorteParcial, &DesligaAlturaDupla, &DesligaInvertido, &DesligaModoPagina, &EspacoEntreLinhasPadrao, &ImprimePagina, &LigaAlturaDupla, &LigaInvertido, &FonteNormal, &LigaCondensado, &CorteTotal, &EspacoEntreLinhas, &LigaExpandido, &DesligaCondensado, &DesligaExpandido, &DesligaItalico, &DesligaNegrito, &DesligaSublinhado, &FonteA, &FonteB, &LigaItalico, &LigaModoPagina, &LigaNegrito, &LigaSublinhado, &PuloDeLinha, &PuloDePagina, &Zera})
        f->clear();
    PuloDeLinha = "\x0A";
    PuloDePagina = "\x0C";
}

// Low byte first: 300 is 0x012C and gives 2C 01. Bits above the sixteenth are dropped, so 65536
// gives 00 00.
std::string LE2(int v) {
    std::string s(2, '\0');
    s[0] = static_cast<char>(v & 0xFF);
    s[1] = static_cast<char>((v >> 8) & 0xFF);
    return s;
}

// Shifts by 0, 8, 16 and 24 bits, so the lowest byte comes first and anything above 32 bits is
// lost.
std::string LE4(int64_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

TKitPosPrinterClass::TKitPosPrinterClass(TKitPosPrinter* owner) : PosPrinter(owner) {}

std::string TKitPosPrinterClass::ComandoEspacoEntreLinhas(uint8_t espacos) {
    // Zero asks for the printer's default spacing, not for a spacing of zero.
    if (espacos == 0) return Cmd.EspacoEntreLinhasPadrao;
    // Without this test a dialect lacking the command would send the bare count byte as if it were
    // text.
    if (Cmd.EspacoEntreLinhas.empty()) return {};
    return Cmd.EspacoEntreLinhas + Chr(espacos);
}

// Both calls are virtual, so a dialect that overrides either one changes the initialisation
// without overriding this method.
std::string TKitPosPrinterClass::ComandoInicializa() {
    return ComandoEspacoEntreLinhas(PosPrinter->EspacoEntreLinhas) + ComandoPaginaCodigo(PosPrinter->PaginaDeCodigo);
}

// Each skipped line holds one space before the feed: n = 2 gives space, feed, space, feed. Zero or
// a negative count gives an empty string.
std::string TKitPosPrinterClass::ComandoPuloLinhas(int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += " " + Cmd.PuloDeLinha;
    return r;
}

// Switching ftFonteB off selects font A, since the two fonts are alternatives and not a style to
// cancel. ftNormal gives nothing for either value of ligar.
std::string TKitPosPrinterClass::ComandoFonte(TKitPosTipoFonte tipo, bool ligar) {
    using F = TKitPosTipoFonte;
    switch (tipo) {
        case F::ftNormal: return {};
        case F::ftCondensado: return ligar ? Cmd.LigaCondensado : Cmd.DesligaCondensado;
        case F::ftExpandido: return ligar ? Cmd.LigaExpandido : Cmd.DesligaExpandido;
        case F::ftNegrito: return ligar ? Cmd.LigaNegrito : Cmd.DesligaNegrito;
        case F::ftSublinhado: return ligar ? Cmd.LigaSublinhado : Cmd.DesligaSublinhado;
        case F::ftInvertido: return ligar ? Cmd.LigaInvertido : Cmd.DesligaInvertido;
        case F::ftItalico: return ligar ? Cmd.LigaItalico : Cmd.DesligaItalico;
        case F::ftFonteB: return ligar ? Cmd.FonteB : Cmd.FonteA;
        case F::ftAlturaDupla: return ligar ? Cmd.LigaAlturaDupla : Cmd.DesligaAlturaDupla;
    }
    return {};
}

// The outputs are reset first, so a blank name returns an empty raster of 0 by 0 without an error.
// A path that does not lead to a regular file, such as a folder, throws.
void TKitPosPrinterClass::ArquivoImagemToRasterStr(const std::string& arquivo, int& w, int& h, std::string& raster) {
    w = 0;
    h = 0;
    raster.clear();
    const std::string nome = TrimWhitespace(arquivo);
    if (nome.empty()) return;
    struct stat st {};
    if (::stat(nome.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw EPosPrinterException("Arquivo: " + arquivo + " não encontrado");
    std::ifstream f(nome, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    TKitBitmap bmp = CarregarBMP(ss.str());
    BitmapParaRasterStr(bmp, true, w, 127, raster, h);
}

std::string TKitPosPrinterClass::ComandoImprimirImagemArquivo(const std::string& arquivo) {
    int w, h;
    std::string r;
    ArquivoImagemToRasterStr(arquivo, w, h, r);
    return ComandoImprimirImagemRasterStr(r, w, h);
}

std::string TKitPosPrinterClass::ComandoImprimirImagemStream(const std::string& bmpStream) {
    int w, h;
    std::string r;
    // The bytes go straight to the converter, without the blank-name and file checks of the file
    // route.
    BMPMonocromaticoParaRasterStr(bmpStream, true, w, r, h);
    return ComandoImprimirImagemRasterStr(r, w, h);
}

std::string TKitPosPrinterClass::ComandoGravarLogoArquivo(const std::string& arquivo) {
    int w, h;
    std::string r;
    ArquivoImagemToRasterStr(arquivo, w, h, r);
    return ComandoGravarLogoRasterStr(r, w, h);
}

std::string TKitPosPrinterClass::ComandoGravarLogoStream(const std::string& bmpStream) {
    int w, h;
    std::string r;
    BMPMonocromaticoParaRasterStr(bmpStream, true, w, r, h);
    return ComandoGravarLogoRasterStr(r, w, h);
}

// Keeps one line per name: a known name has its value replaced in place, so the order of first
// insertion holds. A blank value is ignored and leaves an earlier one standing.
void TKitPosPrinterClass::AdicionarInfo(const std::string& nome, const std::string& valorIn) {
    std::string valor = Trim(valorIn);
    if (valor.empty()) return;
    // Removes one leading marker only: "_ABC" is stored as "ABC", and "__ABC" as "_ABC".
    if (valor[0] == ':' || valor[0] == '_') valor.erase(0, 1);
    // The equals sign belongs to the search text, so the name "Mod" does not match a line that
    // starts with "Modelo=".
    const std::string prefixo = nome + "=";
    for (auto& l : Info)
        if (l.rfind(prefixo, 0) == 0) {
            l = prefixo + valor;
            return;
        }
    Info.push_back(prefixo + valor);
}

void TKitPosPrinterClass::AdicionarInfoBoolean(const std::string& nome, bool valor) {
    AdicionarInfo(nome, valor ? "1" : "0");
}

std::string TKitPosPrinterClass::InfoTexto() const {
    std::string r;
    // The separator goes before every line but the first, so the text has no trailing CR LF and an
    // empty list gives an empty string.
    for (size_t i = 0; i < Info.size(); ++i) r += (i ? "\r\n" : "") + Info[i];
    return r;
}

// Compares whole tags without regard to case. The cast to unsigned char is required because
// tolower is undefined for negative char values.
bool TKitPosPrinterClass::TagNaoSuportada(const std::string& tag) const {
    for (const auto& t : TagsNaoSuportadas) {
        if (t.size() != tag.size()) continue;
        bool igual = true;
        for (size_t i = 0; i < t.size() && igual; ++i)
            igual = std::tolower(static_cast<unsigned char>(t[i])) == std::tolower(static_cast<unsigned char>(tag[i]));
        if (igual) return true;
    }
    return false;
}

}  // namespace pdv::peripherals
