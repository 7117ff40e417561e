/*
 * Builds the ESC/POS byte strings for text, barcodes, QR codes, page mode, cheques, images and
 * logos, and reads status and identification back. The constructor fills the fixed commands in
 * Cmd; other builders add settings read from PosPrinter at each call, so a changed setting shows
 * in the next command. Builders just return bytes, while LerStatus, LerInfo and LeituraCheque talk
 * to the device through TxRx. For logos and images a nonzero KeyCode2 picks the GS ( L graphics
 * commands, and zero the older FS and ESC * ones.
 */
#include "peripherals/escpos/KitEscPosEpson.h"
#include "platform/kit/KitStr.h"

#include <algorithm>

#include "peripherals/image/KitImage.h"
#include "peripherals/posprinter/KitPosPrinter.h"

namespace pdv::peripherals {

using F = TKitPosTipoFonte;
using S = TKitPosTipoStatus;

using escpos::Bit;

// Strings that hold a zero byte get an explicit length, since a plain literal would end there:
// without the 3, DesligaNegrito would be two bytes long. Derived constructors run after this one
// and overwrite the entries that differ.
TKitEscPosEpson::TKitEscPosEpson(TKitPosPrinter* owner) : TKitPosPrinterClass(owner) {
    ModeloStr = "EscPosEpson";
    Cmd.Zera = "\x1B\x40";
    Cmd.EspacoEntreLinhas = "\x1B\x33";
    Cmd.EspacoEntreLinhasPadrao = "\x1B\x32";
    Cmd.LigaNegrito = std::string("\x1B\x45\x01", 3);
    Cmd.DesligaNegrito = std::string("\x1B\x45\x00", 3);
    Cmd.LigaExpandido = std::string("\x1D\x21\x10", 3);
    Cmd.DesligaExpandido = std::string("\x1D\x21\x00", 3);
    Cmd.LigaAlturaDupla = std::string("\x1D\x21\x01", 3);
    Cmd.DesligaAlturaDupla = std::string("\x1D\x21\x00", 3);
    Cmd.LigaSublinhado = std::string("\x1B\x2D\x01", 3);
    Cmd.DesligaSublinhado = std::string("\x1B\x2D\x00", 3);
    Cmd.LigaCondensado = "\x0F";
    Cmd.DesligaCondensado = "\x12";
    Cmd.LigaInvertido = std::string("\x1D\x42\x01", 3);
    Cmd.DesligaInvertido = std::string("\x1D\x42\x00", 3);
    Cmd.FonteNormal = std::string("\x1B\x21\x00", 3);
    Cmd.FonteA = std::string("\x1B\x4D\x00", 3);
    Cmd.FonteB = std::string("\x1B\x4D\x01", 3);
    Cmd.AlinhadoEsquerda = std::string("\x1B\x61\x00", 3);
    Cmd.AlinhadoDireita = std::string("\x1B\x61\x02", 3);
    Cmd.AlinhadoCentro = std::string("\x1B\x61\x01", 3);
    Cmd.Beep = std::string("\x1B\x28\x41\x05\x00\x61\x64\x01\x32\x32", 10);
    Cmd.CorteTotal = std::string("\x1D\x56\x00", 3);
    Cmd.CorteParcial = std::string("\x1D\x56\x01", 3);
    Cmd.PuloDeLinha = "\x0A";
    Cmd.PuloDePagina = "\x0C";
    Cmd.LigaModoPagina = "\x1B\x4C";
    Cmd.DesligaModoPagina = "\x1B\x53";
    Cmd.ImprimePagina = "\x1B\x0C";
    TagsNaoSuportadas = {"<msi>", "<i>", "</i>"};
}

// Width, height and text position go first, then GS k with m from 0x41 up, the form where a byte
// count follows m and no terminator is needed. An unknown tag returns the data unchanged, with no
// barcode command.
std::string ComandoCodBarrasEscPos(const std::string& tag, const std::string& codigoIn, bool mostrar, int largura,
                                   int altura) {
    std::string codigo = codigoIn;
    int m = 0;
    std::string prefixo;
    if (tag == "<upca>") m = 0x41;
    else if (tag == "<upce>") m = 0x42;
    else if (tag == "<ean13>") m = 0x43;
    else if (tag == "<ean8>") m = 0x44;
    else if (tag == "<code39>") m = 0x45;
    else if (tag == "<inter>") m = 0x46;
    else if (tag == "<codabar>") m = 0x47;
    else if (tag == "<code93>") m = 0x48;
    else if (tag == "<code128>" || tag == "<code128b>") m = 0x49, prefixo = "{B";
    else if (tag == "<code128a>") m = 0x49, prefixo = "{A";
    else if (tag == "<code128c>") m = 0x49, prefixo = "{C";
    else return codigo;
    if (tag == "<code128c>") {
        // Set C packs two digits in one byte, so an odd count gets a leading zero: "123" becomes
        // "0123" and is sent as the bytes 1 and 23.
        std::string d = OnlyNumber(codigo);
        if (d.size() % 2) d = "0" + d;
        std::string pares;
        for (size_t i = 0; i < d.size(); i += 2) pares += static_cast<char>((d[i] - '0') * 10 + (d[i + 1] - '0'));
        codigo = pares;
    }
    // Data that already start with '{' keep their own selector. Packed set C bytes go no higher
    // than 99, below '{' (123), so they do get the prefix.
    if (!prefixo.empty() && (codigo.empty() || codigo[0] != '{')) codigo = prefixo + codigo;
    // Zero takes the default and other values are forced into range: a width of 9 becomes 4, a
    // height of 300 becomes 255.
    const int w = largura == 0 ? 2 : std::clamp(largura, 1, 4);
    const int h = altura == 0 ? 50 : std::clamp(altura, 1, 255);
    const int p = mostrar ? 2 : 0;
    return "\x1D\x77" + Chr(w) + "\x1D\x68" + Chr(h) + "\x1D\x48" + Chr(p) + "\x1D\x6B" + Chr(m) +
           Chr(static_cast<int>(codigo.size())) + codigo;
}

// The four Code 128 tags are all built as <code128>, so set C digits stay as text instead of being
// packed in pairs.
std::string ComandoCodBarrasEscPos128SemPrefixo(const std::string& tag, const std::string& codigo, bool mostrar,
                                                int largura, int altura) {
    const bool eh128 = tag == "<code128>" || tag == "<code128a>" || tag == "<code128b>" || tag == "<code128c>";
    if (!eh128) return ComandoCodBarrasEscPos(tag, codigo, mostrar, largura, altura);
    std::string r = ComandoCodBarrasEscPos("<code128>", codigo, mostrar, largura, altura);
    // GS w, GS h, GS H (9 bytes), then GS k m n and the data: these printers
    // take no code-set selector, so "{x" goes and n counts what is left (a
    // count that included the selector would swallow the next two bytes).
    const size_t ini = 9 + 4;
    if (r.size() >= ini + 2 && r[ini] == '{') r.erase(ini, 2);
    // For "ABC" the builder returns "{BABC" with n = 5; after the erase three bytes remain, and n,
    // at index 12, becomes 3.
    r[ini - 1] = static_cast<char>((r.size() - ini) & 0xFF);
    return r;
}

std::string TKitEscPosEpson::ComandoCodBarras(const std::string& tag, const std::string& codigo) {
    const auto& b = PosPrinter->ConfigBarras;
    return ComandoCodBarrasEscPos(tag, codigo, b.MostrarCodigo, b.LarguraLinha, b.Altura);
}

// The prefix is a parameter because TKitEscDiebold sends the same functions under ESC ( k. The
// stored length counts the bytes 31 50 30 as well as the data, so 20 characters give 23.
std::string TKitEscPosEpson::QrCodeCorpo(const std::string& d, const std::string& p) {
    const auto& q = PosPrinter->ConfigQRCode;
    return p + std::string("\x03\x00\x31\x43", 4) + Chr(q.LarguraModulo()) +  // module size
           p + std::string("\x03\x00\x31\x45", 4) + Chr('0' + q.ErrorLevel()) +  // error correction
           p + LE2(static_cast<int>(d.size()) + 3) + "\x31\x50\x30" + d +      // store
           p + std::string("\x03\x00\x31\x51\x30", 5);                          // print
}

std::string TKitEscPosEpson::ComandoQrCode(const std::string& codigo) {
    const std::string gs = "\x1D\x28\x6B";
    return gs + std::string("\x04\x00\x31\x41", 4) + Chr('0' + PosPrinter->ConfigQRCode.Tipo()) + std::string(1, '\0') +
           QrCodeCorpo(codigo, gs);
}

std::string TKitEscPosEpson::ComandoPaginaCodigo(TKitPosPaginaCodigo pc) {
    int n;
    switch (pc) {
        case TKitPosPaginaCodigo::pc437: n = 0; break;
        case TKitPosPaginaCodigo::pc850: n = 2; break;
        case TKitPosPaginaCodigo::pc852: n = 0x12; break;
        case TKitPosPaginaCodigo::pc860: n = 3; break;
        case TKitPosPaginaCodigo::pc1252: n = 0x10; break;
        // A page without a number here gives an empty command, so the printer keeps its current
        // page.
        default: return {};
    }
    return "\x1B\x74" + Chr(n);
}

// Drawer numbers from 2 up send 1 and the rest send 0, so 0 acts like 1.
std::string TKitEscPosEpson::ComandoGaveta(int numGaveta) {
    const auto& g = PosPrinter->ConfigGaveta;
    return "\x1B\x70" + Chr(numGaveta >= 2 ? 1 : 0) + Chr(g.TempoON) + Chr(g.TempoOFF);
}

// ESC ! replaces a whole set of styles at once, so switching one must restate the others. The
// change is made on a local copy of the current fonts and n is built from the result: turning bold
// on while expanded is active gives 0x08 + 0x20 = 0x28.
std::string TKitEscPosEpson::FonteEscExclamacao(TKitPosTipoFonte tipo, bool ligar, int bitItalico,
                                                bool fonteBCondensa) {
    TKitPosFonte f = PosPrinter->FonteStatus();
    if (ligar) f.Incluir(tipo);
    else f.Excluir(tipo);
    int n = 0;
    if (f.Contem(F::ftCondensado) || (fonteBCondensa && f.Contem(F::ftFonteB))) n |= 0x01;
    if (f.Contem(F::ftNegrito)) n |= 0x08;
    if (f.Contem(F::ftAlturaDupla)) n |= 0x10;
    if (f.Contem(F::ftExpandido)) n |= 0x20;
    if (bitItalico && f.Contem(F::ftItalico)) n |= bitItalico;
    if (f.Contem(F::ftSublinhado)) n |= 0x80;
    std::string r = "\x1B\x21" + Chr(n);
    // Inverse has no bit in n, nor has italic when bitItalico is 0, so active ones are sent again
    // as separate commands.
    if (f.Contem(F::ftInvertido)) r += Cmd.LigaInvertido;
    if (!bitItalico && f.Contem(F::ftItalico)) r += Cmd.LigaItalico;
    return r;
}

std::string TKitEscPosEpson::ComandoFonte(TKitPosTipoFonte tipo, bool ligar) {
    switch (tipo) {
        case F::ftCondensado:
        case F::ftExpandido:
        case F::ftNegrito:
        case F::ftSublinhado:
        case F::ftAlturaDupla:
            return FonteEscExclamacao(tipo, ligar, 0, false);
        default:
            return TKitPosPrinterClass::ComandoFonte(tipo, ligar);
    }
}

std::string TKitEscPosEpson::ComandoConfiguraModoPagina() {
    const auto& m = PosPrinter->ConfigModoPagina;
    int d = 0;
    switch (m.Direcao) {
        case TKitPosDirecao::dirEsquerdaParaDireita: d = 0; break;
        case TKitPosDirecao::dirTopoParaBaixo: d = 3; break;
        case TKitPosDirecao::dirDireitaParaEsquerda: d = 2; break;
        case TKitPosDirecao::dirBaixoParaTopo: d = 1; break;
    }
    return "\x1B\x54" + Chr(d) + ComandoEspacoEntreLinhas(m.EspacoEntreLinhas) + "\x1B\x57" + LE2(m.Esquerda) +
           LE2(m.Topo) + LE2(m.Largura) + LE2(m.Altura);
}

std::string TKitEscPosEpson::ComandoPosicionaModoPagina(TPoint p) {
    return "\x1B\x24" + LE2(p.X) + "\x1D\x24" + LE2(p.Y);
}

// The wait is sent in tenths of a second, so 5 becomes 50; it must fit one byte, which holds up to
// 25 seconds.
std::string ComandoEsperaCheque(uint8_t segundos) {
    return std::string("\x1B\x3D\x01\x1B\x66\x00", 6) + Chr(segundos * 10) + std::string("\x1B\x4A\x00", 3);
}

std::string TKitEscPosEpson::ComandoCarregaCheque(bool lerCMC7, uint8_t segundos) {
    std::string r = lerCMC7 ? ComandoLerCMC7(0) : ComandoEsperaCheque(segundos);
    return r + std::string("\x1D\x28\x47\x02\x00\x30\x04", 7) + std::string("\x1D\x28\x47\x02\x00\x54\x01", 7);
}

// Built partly from Cmd, so a dialect that changes the page-mode exit or the form feed changes
// this command too.
std::string TKitEscPosEpson::ComandoEjetarCheque() {
    return std::string("\x10\x05\x03\x18", 4) + Cmd.DesligaModoPagina + "\x1C\x61\x32" + Cmd.PuloDePagina;
}

std::string TKitEscPosEpson::ComandoLerCMC7(uint8_t segundos) {
    return ComandoEsperaCheque(segundos) + std::string("\x1C\x28\x66\x08\x00\x00\xFF\x01\x01\x02\x01\x03\x00", 13) +
           std::string("\x1C\x61\x30\x01", 4);
}

std::string TKitEscPosEpson::LeituraCheque() {
    std::string r = PosPrinter->TxRx("\x1C\x62", 0, std::max(2000, PosPrinter->Device.TimeOut), true);
    std::string texto;
    // Three answer shapes are accepted: "7*" with a status byte at index 2, "_" with one at index
    // 1, and bare text starting with "=". A status with bit 5 set leaves the text empty, and any
    // other shape returns empty.
    if (r.rfind("7*", 0) == 0 && r.size() >= 3) {
        if (!Bit(r, 2, 5)) texto = Trim(r.substr(3));
    } else if (!r.empty() && r[0] == '_' && r.size() >= 2) {
        if (!Bit(r, 1, 5)) texto = Trim(r.substr(2));
    } else if (!r.empty() && r[0] == '=') {
        texto = Trim(r);
    } else {
        return {};
    }
    // Spaces are removed, then whatever precedes the first '=': "12 =34 5" becomes "=345". Text
    // without '=' is returned whole.
    texto.erase(std::remove(texto.begin(), texto.end(), ' '), texto.end());
    size_t p = texto.find('=');
    return p == std::string::npos ? texto : texto.substr(p);
}

// Adds flags to st and clears none. An empty answer is skipped and the next query still runs,
// while an exception ends the sequence, keeps the flags found so far and adds stErroLeitura.
void TKitEscPosEpson::LerStatus(TKitPosPrinterStatus& st) {
    try {
        PosPrinter->Ativar();
        std::string r = PosPrinter->TxRx(std::string("\x10\x04\x01", 3), 1);
        if (!r.empty()) {
            // The drawer bit is inverted: an answer of 0x16 adds nothing, while 0x12 adds
            // stGavetaAberta.
            if (!Bit(r, 0, 2)) st.Incluir(S::stGavetaAberta);
            if (Bit(r, 0, 3)) st.Incluir(S::stOffLine);
            if (Bit(r, 0, 5)) st.Incluir(S::stErro);
            if (Bit(r, 0, 6)) st.Incluir(S::stImprimindo);
        }
        r = PosPrinter->TxRx(std::string("\x10\x04\x02", 3), 1);
        if (!r.empty()) {
            if (Bit(r, 0, 2)) st.Incluir(S::stTampaAberta);
            if (Bit(r, 0, 3)) st.Incluir(S::stImprimindo);
            if (Bit(r, 0, 5)) st.Incluir(S::stSemPapel);
            if (Bit(r, 0, 6)) st.Incluir(S::stErro);
        }
        r = PosPrinter->TxRx(std::string("\x10\x04\x04", 3), 1);
        if (!r.empty()) {
            // Both bits of a pair must be set: 0x0C means paper low and 0x60 paper out, but 0x04
            // alone adds nothing.
            if (Bit(r, 0, 2) && Bit(r, 0, 3)) st.Incluir(S::stPoucoPapel);
            if (Bit(r, 0, 5) && Bit(r, 0, 6)) st.Incluir(S::stSemPapel);
        }
        // In these two answers bit 3, the waiting state, counts when set; the other bits tested
        // count when clear.
        if (PosPrinter->TemCheque() == 1) {
            r = PosPrinter->TxRx(std::string("\x10\x04\x05", 3), 1);
            if (!r.empty()) {
                if (!Bit(r, 0, 2)) st.Incluir(S::stSlip);
                if (Bit(r, 0, 3)) st.Incluir(S::stAguardandoSlip);
                if (!Bit(r, 0, 5)) st.Incluir(S::stTOF);
                if (!Bit(r, 0, 6)) st.Incluir(S::stBOF);
            }
            r = PosPrinter->TxRx(std::string("\x10\x04\x08\x01", 4), 1);
            if (!r.empty()) {
                if (!Bit(r, 0, 2)) st.Incluir(S::stMICR);
                if (Bit(r, 0, 3)) st.Incluir(S::stAguardandoSlip);
                if (!Bit(r, 0, 5)) st.Incluir(S::stTOF);
                if (!Bit(r, 0, 6)) st.Incluir(S::stBOF);
            }
        }
    } catch (...) {
        st.Incluir(S::stErroLeitura);
    }
}

// Queries are caught one by one, so a failed one costs its own entry and the rest are still read.
std::string TKitEscPosEpson::LerInfo() {
    Info.clear();
    auto consulta = [&](const std::string& nome, const std::string& cmd) {
        try {
            AdicionarInfo(nome, PosPrinter->TxRx(cmd, 0, 0, true));
        } catch (...) {
        }
    };
    consulta("Fabricante", "\x1D\x49\x42");
    consulta("Firmware", "\x1D\x49\x41");
    consulta("Modelo", "\x1D\x49\x43");
    std::string serial;
    try {
        serial = PosPrinter->TxRx("\x1D\x49\x44", 0, 0, true);
    } catch (...) {
    }
    // Second attempt, with the last TxRx argument false; if that fails too, Serial is added empty.
    if (serial.empty()) {
        try {
            serial = PosPrinter->TxRx("\x1D\x49\x44", 0, 0, false);
        } catch (...) {
        }
    }
    AdicionarInfo("Serial", serial);
    try {
        std::string r = PosPrinter->TxRx("\x1D\x49\x32", 1);
        if (!r.empty()) {
            AdicionarInfoBoolean("Guilhotina", Bit(r, 0, 1));
            AdicionarInfoBoolean("Cheque", Bit(r, 0, 3));
            AdicionarInfoBoolean(" MICR", Bit(r, 0, 3));
            AdicionarInfoBoolean("Autenticacao", Bit(r, 0, 6));
        }
    } catch (...) {
    }
    return InfoTexto();
}

// Accepts a logo position as a digit character or as a number: '1' (49) and 1 both give 1, while
// 'A' stays 65.
uint8_t ValorKeyCode(uint8_t kc) { return kc >= '0' && kc <= '9' ? static_cast<uint8_t>(kc - '0') : kc; }

// The logo builders call this before using a nonzero KeyCode2; it is virtual, so a dialect can
// apply its own limits.
void TKitEscPosEpson::VerificarKeyCodes() {
    const auto& l = PosPrinter->ConfigLogo;
    if (l.KeyCode1 < 32 || l.KeyCode1 > 126) throw EPosPrinterException("KeyCode1 deve estar entre 32 a 126");
    if (l.KeyCode2 < 32 || l.KeyCode2 > 126) throw EPosPrinterException("KeyCode2 deve estar entre 32 a 126");
}

// GS ( L has a two-byte length, so 65535 bytes is the most it can carry; one byte more needs GS 8
// L with its four-byte length.
std::string BlocoGraficoGS(const std::string& b) {
    if (b.size() > 65535) return "\x1D\x38\x4C" + LE4(static_cast<int64_t>(b.size())) + b;
    return "\x1D\x28\x4C" + LE2(static_cast<int>(b.size())) + b;
}

std::string ComandoImprimirImagemColunas(TKitPosPrinter& pp, const std::string& raster, int w, bool lfAposBanda,
                                         int h) {
    TKitPosPrinterClass& d = pp.PosPrinter();
    // Line spacing is changed for the bands and set back to the configured value at the end. Both
    // commands come from the printer's current dialect object, so its own spacing codes are used.
    std::string r = d.ComandoEspacoEntreLinhas(16);
    // ESC * 33 takes 24-dot columns: a picture lower than one band is
    // completed with blank rows, so every column carries its three bytes.
    TStringList linhas;
    RasterStrToAscII(raster, w, false, linhas);
    if (!linhas.empty() && linhas.size() < 24) linhas.resize(24, std::string(linhas[0].size(), '0'));
    std::vector<std::string> bandas;
    int lw = 0, lh = 0;
    AscIIParaColunas(linhas, lw, lh, 3, bandas);
    for (const auto& b : bandas) {
        r += "\x1B\x2A\x21" + LE2(static_cast<int>(b.size() / 3)) + b;
        if (lfAposBanda) r += "\x0A";
    }
    r += d.ComandoEspacoEntreLinhas(pp.EspacoEntreLinhas);
    return r;
}

std::string ComandoGravarLogoLegado(const std::string& raster, int w, int h, int posicao) {
    if (posicao != 1)
        throw EPosPrinterException(
            "KitPosPrinter gravando Logo em modo Legado (FS q), somente aceita a posição \"1\"");
    std::vector<std::string> bandas;
    const int bytesAltura = (h + 7) / 8;
    RasterStrParaColunas(raster, w, bandas, bytesAltura);
    std::string dados;
    for (const auto& b : bandas) dados += b;
    // FS q counts the width in units of 8 dots: ceil(W / 8) x 8 columns of
    // ceil(H / 8) bytes each, which is what the column data hold.
    const int unidadesX = (w + 7) / 8;
    // Fills the last unit with zeros: 100 x 50 dots give 13 units of 8 columns at 7 bytes each,
    // 728 bytes in all.
    dados.resize(static_cast<size_t>(unidadesX) * 8 * bytesAltura, '\0');
    return std::string("\x1C\x71\x01", 3) + LE2(unidadesX) + LE2(bytesAltura) + dados;
}

std::string TKitEscPosEpson::ComandoImprimirImagemRasterStr(const std::string& raster, int w, int h) {
    if (PosPrinter->ConfigLogo.KeyCode2 != 0) {
        // The first block loads the picture into the print buffer and the seven-byte command after
        // it prints it, so their order matters. The block length covers these ten header bytes as
        // well as the raster.
        std::string b = std::string("\x30\x70\x30\x01\x01\x31", 6) + LE2(w) + LE2(h) + raster;
        return BlocoGraficoGS(b) + std::string("\x1D\x28\x4C\x02\x00\x30\x32", 7);
    }
    return ComandoImprimirImagemColunas(*PosPrinter, raster, w, true, h);
}

std::string TKitEscPosEpson::ComandoLogo() {
    const auto& l = PosPrinter->ConfigLogo;
    if (l.KeyCode2 != 0) {
        VerificarKeyCodes();
        return std::string("\x1D\x28\x4C\x06\x00\x30\x45", 7) + Chr(l.KeyCode1) + Chr(l.KeyCode2) + Chr(l.FatorX) +
               Chr(l.FatorY);
    }
    // One bit per axis: X 3 with Y 1 gives 1, and both above 1 give 3, so factors over 2 act like
    // 2.
    int m = (l.FatorX > 1 ? 1 : 0) + (l.FatorY > 1 ? 2 : 0);
    return "\x1C\x70" + Chr(ValorKeyCode(l.KeyCode1)) + Chr(m);
}

std::string TKitEscPosEpson::ComandoGravarLogoRasterStr(const std::string& raster, int w, int h) {
    const auto& l = PosPrinter->ConfigLogo;
    if (l.KeyCode2 != 0) {
        VerificarKeyCodes();
        std::string b = std::string("\x30\x43\x30", 3) + Chr(l.KeyCode1) + Chr(l.KeyCode2) + "\x01" + LE2(w) + LE2(h) +
                        "\x31" + raster + "\x01";
        return BlocoGraficoGS(b);
    }
    return ComandoGravarLogoLegado(raster, w, h, ValorKeyCode(l.KeyCode1));
}

std::string TKitEscPosEpson::ComandoApagarLogo() {
    const auto& l = PosPrinter->ConfigLogo;
    if (l.KeyCode2 != 0) {
        VerificarKeyCodes();
        return std::string("\x1D\x28\x4C\x04\x00\x30\x42", 7) + Chr(l.KeyCode1) + Chr(l.KeyCode2);
    }
    // With KeyCode2 at zero, erasing means storing a blank 1 x 1 picture over the logo, padded to
    // 8 bytes; a position other than 1 throws.
    return ComandoGravarLogoLegado(std::string(1, '\0'), 1, 1, ValorKeyCode(l.KeyCode1));
}

}  // namespace pdv::peripherals
