/*
 * Produces the Daruma dialect and adapts it to the connected model. Configurar reads the printer's
 * details through LerInfo, picks them out of the Info lines, sets column count and condensed
 * ratio, and sends one configuration command. FConfigurado records whether that happened; when it
 * didn't, ComandoInicializa puts a default configuration in front of its own bytes. The names of
 * the Info lines therefore link LerInfo and Configurar and must be changed together.
 */
#include <algorithm>

#include "peripherals/escpos/KitEscPosDialetos.h"
#include "peripherals/posprinter/KitPosPrinter.h"

namespace pdv::peripherals {

using S = TKitPosTipoStatus;

namespace {
// Drops spaces and control characters, then accepts digits only: " 48\r" gives 48, while "48A" or
// an empty text gives padrao. The nine-digit limit keeps stoi within int.
int NumeroDe(const std::string& s, int padrao) {
    std::string t;
    for (char c : s)
        if (static_cast<unsigned char>(c) > ' ') t += c;
    if (t.empty() || t.size() > 9 || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return padrao;
    return std::stoi(t);
}
// Finds the first line that begins with the name and "=", so "Colunas=52" gives "52". A missing
// name gives an empty string, which NumeroDe turns into its default.
std::string ValorInfo(const std::vector<std::string>& info, const std::string& nome) {
    for (const auto& l : info)
        if (l.rfind(nome + "=", 0) == 0) return l.substr(nome.size() + 1);
    return {};
}
}  // namespace

TKitEscDaruma::TKitEscDaruma(TKitPosPrinter* owner) : TKitPosPrinterClass(owner) {
    ModeloStr = "EscDaruma";
    RazaoColunaFonte.Condensada = 0.8421;
    Cmd.Zera = "\x1B\x40";
    Cmd.EspacoEntreLinhas = "\x1B\x33";
    Cmd.EspacoEntreLinhasPadrao = "\x1B\x32";
    Cmd.LigaNegrito = "\x1B\x45";
    Cmd.DesligaNegrito = "\x1B\x46";
    Cmd.LigaExpandido = std::string("\x1B\x57\x01", 3);
    Cmd.DesligaExpandido = std::string("\x1B\x57\x00", 3);
    Cmd.LigaAlturaDupla = std::string("\x1B\x77\x01", 3);
    Cmd.DesligaAlturaDupla = std::string("\x1B\x77\x00", 3);
    Cmd.LigaSublinhado = std::string("\x1B\x2D\x01", 3);
    Cmd.DesligaSublinhado = std::string("\x1B\x2D\x00", 3);
    Cmd.LigaItalico = std::string("\x1B\x34\x01", 3);
    Cmd.DesligaItalico = std::string("\x1B\x34\x00", 3);
    Cmd.LigaCondensado = "\x1B\x0F";
    Cmd.DesligaCondensado = "\x12";
    // The final 0x12 is the condensed-off byte, so the normal font also ends condensed mode.
    Cmd.FonteNormal = std::string("\x1B\x21\x00\x12", 4);
    Cmd.FonteA = "\x14";
    Cmd.FonteB = "\x1B\x0F";
    Cmd.AlinhadoEsquerda = std::string("\x1B\x6A\x00", 3);
    Cmd.AlinhadoDireita = std::string("\x1B\x6A\x02", 3);
    Cmd.AlinhadoCentro = std::string("\x1B\x6A\x01", 3);
    Cmd.Beep = "\x07";
    Cmd.CorteTotal = "\x1B\x6D";
    // Same bytes as the full cut, so both cut commands act alike.
    Cmd.CorteParcial = "\x1B\x6D";
    TagsNaoSuportadas = {"<code128c>", "<mp>"};
}

// ESC 0xC6: forty settings, "X" leaves a setting as the printer has it.
std::string TKitEscDaruma::ComandoConfiguracao(char c) {
    // 30 + 1 + 9 makes the forty positions; c is the 31st. The count has to stay exact, or c would
    // land on another setting.
    return "\x1B\xC6" + std::string(30, 'X') + std::string(1, c) + std::string(9, 'X');
}

void TKitEscDaruma::Configurar() {
    // Cleared first, so an early return or an exception below leaves the default configuration in
    // force for ComandoInicializa.
    FConfigurado = false;
    const auto tipo = PosPrinter->Device.Tipo();
    // Other kinds of connection leave before any query is sent.
    if (tipo != TKitDeviceTipo::dtSerial && tipo != TKitDeviceTipo::dtTCP && tipo != TKitDeviceTipo::dtDLL) return;
    // Must come before the two lookups below, which read the Info lines it fills.
    LerInfo();
    PosPrinter->ColunasFonteNormal = NumeroDe(ValorInfo(Info, "Colunas"), PosPrinter->ColunasFonteNormal);
    const int modelo = NumeroDe(ValorInfo(Info, "Modelo"), 0);
    char c;
    // An unread model counts as 0 and takes this branch, which matches the '1' that
    // ComandoInicializa sends by default. A model of 20001 takes the other one.
    if (modelo <= 20000) {
        RazaoColunaFonte.Condensada = 0.8421;
        c = '1';
    } else {
        RazaoColunaFonte.Condensada = 0.75;
        c = '0';
    }
    PosPrinter->Device.EnviaString(ComandoConfiguracao(c));
    FConfigurado = true;
}

std::string TKitEscDaruma::ComandoInicializa() {
    return (FConfigurado ? std::string() : ComandoConfiguracao('1')) + TKitPosPrinterClass::ComandoInicializa();
}

// An unknown tag returns the code unchanged, so it goes out as ordinary text. The four code128
// tags share one type.
std::string TKitEscDaruma::ComandoCodBarras(const std::string& tag, const std::string& codigo) {
    int t;
    if (tag == "<ean13>") t = 1;
    else if (tag == "<ean8>") t = 2;
    else if (tag == "<std>") t = 3;
    else if (tag == "<inter>") t = 4;
    else if (tag == "<code128>" || tag == "<code128a>" || tag == "<code128b>" || tag == "<code128c>") t = 5;
    else if (tag == "<code39>") t = 6;
    else if (tag == "<code93>") t = 7;
    else if (tag == "<upca>") t = 8;
    else if (tag == "<codabar>") t = 9;
    else if (tag == "<msi>") t = 0x0A;
    else if (tag == "<code11>") t = 0x0B;
    else return codigo;
    const auto& b = PosPrinter->ConfigBarras;
    // Zero means not set and takes the default; other values are forced into range, so width 9
    // becomes 5 and height 30 becomes 50.
    const int w = b.LarguraLinha == 0 ? 2 : std::clamp(b.LarguraLinha, 2, 5);
    const int h = b.Altura == 0 ? 50 : std::clamp(b.Altura, 50, 200);
    // The zero byte ends the data, as no length is sent; it needs the sized constructor to
    // survive.
    return "\x1B\x62" + Chr(t) + Chr(w) + Chr(h) + Chr(b.MostrarCodigo ? 1 : 0) + codigo + std::string(1, '\0');
}

std::string TKitEscDaruma::ComandoQrCode(const std::string& codigo) {
    auto& q = PosPrinter->ConfigQRCode;
    const int l = static_cast<int>(codigo.size());
    const int w = q.LarguraModulo() == 0 ? 5 : std::clamp(q.LarguraModulo(), 3, 7);
    // Levels 1, 2 and 3 become the letters M, Q and H; any other level is sent as 0.
    int e = q.ErrorLevel() == 1 ? 0x4D : q.ErrorLevel() == 2 ? 0x51 : q.ErrorLevel() == 3 ? 0x48 : 0x00;
    // Above 256 bytes a level of 0 is replaced by M. The width w is already fixed by now, and the
    // setter changes the printer's shared settings, not just this code.
    if (l > 256) {
        if (e == 0) e = 0x4D;
        // Larger codes need wider modules from the next QR code on.
        if (q.LarguraModulo() < 4) q.SetLarguraModulo(4);
    }
    // The length includes the width and level bytes: 100 bytes of code announce 102.
    return "\x1B\x81" + LE2(l + 2) + Chr(w) + Chr(e) + codigo;
}

std::string TKitEscDaruma::ComandoLogo() { return "\x16\x08\x16\x09"; }

std::string TKitEscDaruma::ComandoGaveta(int) { return "\x1B\x70"; }

// Two queries, each with its own bit layout. An empty reply adds no flags and isn't an error; an
// exception adds stErroLeitura and keeps the flags already found.
void TKitEscDaruma::LerStatus(TKitPosPrinterStatus& st) {
    try {
        std::string r = PosPrinter->TxRx("\x05", 1);
        if (!r.empty()) {
            const uint8_t b = static_cast<uint8_t>(r[0]);
            if (b & 0x01) st.Incluir(S::stImprimindo);
            if (b & 0x08) st.Incluir(S::stErro);
            // Inverted bit: set means on line. A first reply of 0x30 thus reads as on line and out
            // of paper.
            if (!(b & 0x10)) st.Incluir(S::stOffLine);
            if (b & 0x20) st.Incluir(S::stSemPapel);
            if (b & 0x80) st.Incluir(S::stTampaAberta);
        }
        r = PosPrinter->TxRx("\x1D\x05", 1);
        if (!r.empty()) {
            const uint8_t b = static_cast<uint8_t>(r[0]);
            if (b & 0x01) st.Incluir(S::stPoucoPapel);
            if (b & 0x02) st.Incluir(S::stSemPapel);
            if (b & 0x08) st.Incluir(S::stOffLine);
            if (!(b & 0x10)) st.Incluir(S::stTampaAberta);
            if (b & 0x40) st.Incluir(S::stErro);
            if (b & 0x80) st.Incluir(S::stGavetaAberta);
        }
    } catch (...) {
        st.Incluir(S::stErroLeitura);
    }
}

std::string TKitEscDaruma::LerInfo() {
    Info.clear();
    AdicionarInfo("Fabricante", "Daruma");
    try {
        AdicionarInfo("Firmware", PosPrinter->TxRx("\x1B\xC7", 0x0D, 0, true));
    } catch (...) {
    }
    try {
        AdicionarInfo("Modelo", PosPrinter->TxRx("\x1B\xC3", 0x0D, 0, true));
    } catch (...) {
    }
    try {
        std::string r = PosPrinter->TxRx("\x1B\xE5", 0x0D, 0, true);
        // Settings are picked by position, here the ninth character, so each pick first checks
        // that the reply is long enough.
        if (r.size() >= 9) AdicionarInfo("Guilhotina", r.substr(8, 1));
        const char c12 = r.size() >= 12 ? r[11] : '\0';
        // '2' means 34 columns and '1' means 52; anything else, a short reply included, gives 48.
        // If the query throws, no line is added and Configurar keeps the present column count.
        AdicionarInfo("Colunas", c12 == '2' ? "34" : c12 == '1' ? "52" : "48");
        if (r.size() >= 40) AdicionarInfo("CodPage", r.substr(39, 1));
    } catch (...) {
    }
    return InfoTexto();
}

}  // namespace pdv::peripherals
