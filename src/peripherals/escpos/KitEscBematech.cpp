/*
 * Speaks the Bematech dialect of ESC/POS: the constructor fills the table of fixed commands, and
 * the Comando methods build the variable ones from the settings held by PosPrinter. Those methods
 * return bytes and send nothing themselves. LerStatus and LerInfo do talk to the device, through
 * TxRx, and turn reply bits into status flags or lines of text; neither lets a failed read escape
 * as an exception.
 */
#include <algorithm>
#include <cctype>

#include "peripherals/escpos/KitEscPosDialetos.h"
#include "peripherals/posprinter/KitPosPrinter.h"

namespace pdv::peripherals {

using S = TKitPosTipoStatus;

using escpos::Bit;

TKitEscBematech::TKitEscBematech(TKitPosPrinter* owner) : TKitPosPrinterClass(owner) {
    ModeloStr = "EscBematech";
    Cmd.Zera = "\x1B\x40";
    Cmd.EspacoEntreLinhas = "\x1B\x33";
    Cmd.EspacoEntreLinhasPadrao = "\x1B\x32";
    Cmd.LigaNegrito = "\x1B\x45";
    Cmd.DesligaNegrito = "\x1B\x46";
    // The explicit length matters for commands that contain a zero byte: built from a plain
    // literal, the "off" form below would stop at the zero and lose its last byte.
    Cmd.LigaExpandido = std::string("\x1B\x57\x01", 3);
    Cmd.DesligaExpandido = std::string("\x1B\x57\x00", 3);
    Cmd.LigaAlturaDupla = std::string("\x1B\x64\x01", 3);
    Cmd.DesligaAlturaDupla = std::string("\x1B\x64\x00", 3);
    Cmd.LigaSublinhado = std::string("\x1B\x2D\x01", 3);
    Cmd.DesligaSublinhado = std::string("\x1B\x2D\x00", 3);
    Cmd.LigaItalico = "\x1B\x34";
    Cmd.DesligaItalico = "\x1B\x35";
    Cmd.LigaCondensado = "\x1B\x0F";
    Cmd.DesligaCondensado = "\x1B\x48";
    // Joins two commands set above, so it must stay after them; moved higher up it would pick up
    // empty strings.
    Cmd.FonteNormal = std::string("\x1B\x21\x00", 3) + Cmd.DesligaCondensado + Cmd.DesligaItalico;
    // Fonts A and B are the same bytes as condensed off and condensed on, so choosing a font also
    // changes the condensed state.
    Cmd.FonteA = "\x1B\x48";
    Cmd.FonteB = "\x1B\x0F";
    Cmd.AlinhadoEsquerda = std::string("\x1B\x61\x00", 3);
    Cmd.AlinhadoDireita = std::string("\x1B\x61\x02", 3);
    Cmd.AlinhadoCentro = std::string("\x1B\x61\x01", 3);
    Cmd.Beep = std::string("\x1B\x28\x41\x04\x00\x01\x02\x01\x00", 9);
    Cmd.CorteTotal = "\x1B\x77";
    Cmd.CorteParcial = "\x1B\x6D";
    TagsNaoSuportadas = {"<msi>", "<code128c>", "<mp>"};
}

std::string TKitEscBematech::ComandoCodBarras(const std::string& tag, const std::string& codigo) {
    const auto& b = PosPrinter->ConfigBarras;
    return ComandoCodBarrasEscPos128SemPrefixo(tag, codigo, b.MostrarCodigo, b.LarguraLinha, b.Altura);
}

// Module width is sent doubled: a LarguraModulo of 4 goes out as 8. The length field counts the
// code's bytes alone, and the code must follow it directly.
std::string TKitEscBematech::ComandoQrCode(const std::string& codigo) {
    const auto& q = PosPrinter->ConfigQRCode;
    return "\x1D\x6B\x51" + Chr(q.ErrorLevel()) + Chr(q.LarguraModulo() * 2) + std::string("\x00\x01", 2) +
           LE2(static_cast<int>(codigo.size())) + codigo;
}

std::string TKitEscBematech::ComandoPaginaCodigo(TKitPosPaginaCodigo pc) {
    switch (pc) {
        case TKitPosPaginaCodigo::pc437: return "\x1B\x74\x03";
        case TKitPosPaginaCodigo::pc850: return "\x1B\x74\x02";
        case TKitPosPaginaCodigo::pc860: return "\x1B\x74\x04";
        case TKitPosPaginaCodigo::pcUTF8: return "\x1B\x74\x08";
        // Pages outside the four above give an empty string, so no command is sent and the printer
        // keeps its current page.
        default: return {};
    }
}

std::string TKitEscBematech::ComandoGaveta(int numGaveta) {
    const auto& g = PosPrinter->ConfigGaveta;
    // The command has room for one time, so the longer of the two is used: 50 on and 200 off sends
    // 200.
    const int t = std::max(g.TempoON, g.TempoOFF);
    // Drawer numbers 0 and 1 both mean the first drawer; anything higher selects the second.
    return (numGaveta < 2 ? "\x1B\x76" : "\x1B\x80") + Chr(t);
}

std::string TKitEscBematech::ComandoInicializa() {
    return std::string("\x1D\xF9\x20\x00", 4) + TKitPosPrinterClass::ComandoInicializa();
}

// One request covers all flags. Flags are added to st and none is removed, so the caller decides
// what it holds beforehand.
void TKitEscBematech::LerStatus(TKitPosPrinterStatus& st) {
    try {
        std::string r = PosPrinter->TxRx("\x1D\xF8\x31", 0);
        // A reply under two bytes has no second status byte to test; the throw lands in the catch
        // below and becomes stErroLeitura.
        if (r.size() < 2) throw EPosPrinterException("Leitura Status, retorno inválido");
        if (Bit(r, 0, 2)) st.Incluir(S::stImprimindo);
        if (Bit(r, 0, 3)) st.Incluir(S::stOffLine);
        if (Bit(r, 0, 4)) st.Incluir(S::stImprimindo);
        if (Bit(r, 1, 1)) st.Incluir(S::stPoucoPapel);
        if (Bit(r, 1, 2)) st.Incluir(S::stSemPapel);
        // This bit and the cover bit below are inverted: clear means open.
        if (!Bit(r, 1, 4)) st.Incluir(S::stGavetaAberta);
        if (Bit(r, 1, 5)) st.Incluir(S::stSemPapel);
        if (Bit(r, 1, 6)) st.Incluir(S::stErro);
        if (!Bit(r, 1, 7)) st.Incluir(S::stTampaAberta);
    } catch (...) {
        st.Incluir(S::stErroLeitura);
    }
}

// Each query has its own try, so a printer that ignores one of them loses just that line and the
// rest is still read.
std::string TKitEscBematech::LerInfo() {
    Info.clear();
    try {
        AdicionarInfo("Modelo", PosPrinter->TxRx(std::string("\x1D\xF9\x27\x00", 4), 10));
    } catch (...) {
    }
    try {
        AdicionarInfo("Serial", PosPrinter->TxRx("\x1D\xF9\x27\x01", 0));
    } catch (...) {
    }
    try {
        AdicionarInfo("Firmware", PosPrinter->TxRx("\x1D\xF9\x27\x03", 3));
    } catch (...) {
    }
    try {
        std::string r = PosPrinter->TxRx("\x1D\xF8\x31", 0);
        // The cutter bit sits in the third byte, hence the larger size needed here than in
        // LerStatus; it is inverted too.
        if (r.size() > 2) AdicionarInfoBoolean("Guilhotina", !Bit(r, 2, 2));
    } catch (...) {
    }
    return InfoTexto();
}

std::string TKitEscBematech::ComandoImprimirImagemRasterStr(const std::string& raster, int w, int h) {
    return ComandoImprimirImagemColunas(*PosPrinter, raster, w, true, h);
}

std::string TKitEscBematech::ComandoLogo() {
    const auto& l = PosPrinter->ConfigLogo;
    int n;
    if (l.KeyCode2 != 0) {
        std::string s{static_cast<char>(l.KeyCode1), static_cast<char>(l.KeyCode2)};
        // Two key codes are read as a two-digit number: the characters '0' and '2' give 2. Any
        // non-digit falls back to logo 1, which also keeps stoi from throwing.
        n = (std::isdigit(static_cast<unsigned char>(s[0])) && std::isdigit(static_cast<unsigned char>(s[1])))
                ? std::stoi(s)
                : 1;
    } else {
        n = ValorKeyCode(l.KeyCode1);
    }
    // Width adds 1 and height adds 2, so X=1 with Y=2 gives 2 and both enlarged give 3. A factor
    // of 4 counts the same as 2.
    int m = (l.FatorX > 1 ? 1 : 0) + (l.FatorY > 1 ? 2 : 0);
    return "\x1C\x70" + Chr(n) + Chr(m);
}

// Guards storing and erasing, which work on a single logo slot; ComandoLogo accepts other codes
// and doesn't call it.
void TKitEscBematech::VerificarLogoLegado() {
    const auto& l = PosPrinter->ConfigLogo;
    if (l.KeyCode1 != 1 || l.KeyCode2 != 0)
        throw EPosPrinterException("Bematech apenas aceitas KeyCode1=1, KeyCode2=0");
}

std::string TKitEscBematech::ComandoGravarLogoRasterStr(const std::string& raster, int w, int h) {
    VerificarLogoLegado();
    return ComandoGravarLogoLegado(raster, w, h, 1);
}

std::string TKitEscBematech::ComandoApagarLogo() {
    VerificarLogoLegado();
    // Erasing is done by storing a blank 1 by 1 image over the logo.
    return ComandoGravarLogoLegado(std::string(1, '\0'), 1, 1, 1);
}

}  // namespace pdv::peripherals
