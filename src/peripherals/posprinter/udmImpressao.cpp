/*
 * Drives one receipt printer from the settings LerTerminal supplies. ConfiguraImpressora closes
 * the printer, applies the terminal row and activates it again, and ImprimeTexto repeats that
 * before it prints. Two members carry the choice of port between calls: portaDoChamador_ names the
 * port for the next printout and is used up by it, while outraPorta_ records that a caller's port
 * is in force until DevolvePorta closes it or a configuration without a port replaces it.
 */
#include "peripherals/posprinter/udmImpressao.h"
#include "platform/kit/KitStr.h"

#include <cctype>
#include <filesystem>

namespace pdv::peripherals {

namespace {

std::string Trim(const std::string& s) { return pdv::Trim(s); }

// Accepts an optional minus sign and digits, otherwise returns padrao: " 42 " gives 42, while "",
// "-", "+5" and "4x" give the default. The limit of 9 characters keeps the value within int, so
// std::stoi cannot overflow.
int IntDef(const std::string& texto, int padrao) {
    std::string t = Trim(texto);
    if (t.empty() || t.size() > 9) return padrao;
    size_t i = t[0] == '-' ? 1 : 0;
    if (i == t.size()) return padrao;
    for (size_t k = i; k < t.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(t[k]))) return padrao;
    return std::stoi(t);
}

}  // namespace

std::string TDMImpressao::PortaDaLinha(const std::string& porta) {
    std::string p = Trim(porta);
    if (p.find('/') != std::string::npos || p.find('\\') != std::string::npos) return p;
    return LowerCase(p);
}

TDMImpressao::TDMImpressao() {
    KitPosPrinter1.ConfigBarras = {false, 0, 0, 0};
    KitPosPrinter1.ConfigQRCode.SetTipo(2);
    KitPosPrinter1.ConfigQRCode.SetLarguraModulo(4);
    KitPosPrinter1.ConfigQRCode.SetErrorLevel(0);
    KitPosPrinter1.LinhasEntreCupons = 0;
}

TDMImpressao::~TDMImpressao() = default;

// The match is exact, with no trimming or change of case, so "Epson" ends up as the plain-text
// model.
TKitPosPrinterModelo TDMImpressao::ModeloDoTerminal(const std::string& m) {
    using M = TKitPosPrinterModelo;
    if (m == "DARUMA") return M::ppEscDaruma;
    if (m == "BEMATECH") return M::ppEscBematech;
    if (m == "ELGIN") return M::ppEscPosEpson;
    if (m == "DIEBOLD") return M::ppEscDiebold;
    if (m == "EPSON") return M::ppEscPosEpson;
    if (m == "VOX") return M::ppEscVox;
    if (m == "POSSTAR") return M::ppEscPosStar;
    if (m == "JIANG") return M::ppEscZJiang;
    if (m == "GPRINTER") return M::ppEscGPrinter;
    if (m == "EPSONP2") return M::ppEscEpsonP2;
    return M::ppTexto;
}

// Without a reader the row is blank, so ConfiguraImpressora finds neither type "2" nor "3" and
// leaves model and port as they were.
TTerminalImpressora TDMImpressao::Terminal() const { return LerTerminal ? LerTerminal() : TTerminalImpressora{}; }

void TDMImpressao::ConfiguraImpressora(const std::string& Tipo) {
    KitPosPrinter1.Desativar();
    // Both members are set before the row is read and the printer activated, so DevolvePorta can
    // still undo a configuration that fails in either step.
    portaDoChamador_ = Tipo;
    outraPorta_ = !Trim(Tipo).empty();
    const TTerminalImpressora t = Terminal();
    auto& pp = KitPosPrinter1;
    // A caller's port is only trimmed and keeps its case; PortaDaLinha applies to the terminal's
    // own port alone.
    const std::string porta = Trim(Tipo).empty() ? PortaDaLinha(t.Porta) : Trim(Tipo);
    if (t.TipoImpressora == "2") {
        pp.SetModelo(ModeloDoTerminal(t.Modelo));
        pp.SetPorta(porta);
        // An unreadable speed keeps the current one, whereas the settings below fall back to fixed
        // values, such as 42 columns.
        pp.Device.Serial.Baud = IntDef(t.Velocidade, pp.Device.Serial.Baud);
        pp.ColunasFonteNormal = IntDef(t.Colunas, 42);
        pp.LinhasEntreCupons = IntDef(t.LinhasEntreCupom, 5);
        pp.EspacoEntreLinhas = static_cast<uint8_t>(IntDef(t.EspacoEntreLinhas, 0));
        pp.ConfigLogo.KeyCode1 = static_cast<uint8_t>(IntDef(t.L1, 32));
        pp.ConfigLogo.KeyCode2 = static_cast<uint8_t>(IntDef(t.L2, 32));
        pp.ConfigLogo.FatorX = static_cast<uint8_t>(IntDef(t.L3, 1));
        pp.ConfigLogo.FatorY = static_cast<uint8_t>(IntDef(t.L4, 1));
    } else if (t.TipoImpressora == "3") {
        pp.SetPorta(porta);
    }
    // Pictures named in "<bmp>" tags come from the folder of the company logo.
    if (pp.PastaImagens.empty() && !Trim(t.Logomarca).empty())
        pp.PastaImagens = std::filesystem::path(Trim(t.Logomarca)).parent_path().string();
    // Activation comes last, so the printer opens with the port and model chosen above.
    pp.Ativar();
}

void TDMImpressao::ImprimeTexto(const std::string& sl) {
    // A port named by the caller (kitchen, bar) holds for this printout only.
    const std::string porta = portaDoChamador_;
    // ConfiguraImpressora stores the name again, which is why it is cleared a second time after
    // the call. After ConfiguraImpressora("com5"), one ImprimeTexto prints on com5 and the next
    // one goes back to the terminal's port.
    portaDoChamador_.clear();
    try {
        ConfiguraImpressora(porta);
        portaDoChamador_.clear();
        KitPosPrinter1.Buffer.SetText(sl);
        if (!KitPosPrinter1.CortaPapel) KitPosPrinter1.CortarPapel(true);
        KitPosPrinter1.Imprimir("", false, true, true, 1);
    } catch (...) {
        // Empties the buffer so that the failed document is not left for a later printout, then
        // passes the error on.
        KitPosPrinter1.Buffer.Clear();
        throw;
    }
}

void TDMImpressao::DevolvePorta() {
    portaDoChamador_.clear();
    // On the terminal's own port nothing happens, and both buffer and connection stay as they are.
    // The flag is dropped before closing, so a second call does nothing even if Desativar throws.
    if (!outraPorta_) return;
    outraPorta_ = false;
    KitPosPrinter1.Buffer.Clear();
    KitPosPrinter1.Desativar();
}

void TDMImpressao::ImprimeLogo() {
    const TTerminalImpressora t = Terminal();
    if (t.TipoImpressora != "2") return;
    const std::string arquivo = Trim(t.Logomarca);
    std::error_code ec;
    // The error_code overload reports a missing or unreachable file without throwing, so the
    // receipt goes on without a logo.
    if (arquivo.empty() || !std::filesystem::is_regular_file(arquivo, ec)) return;
    KitPosPrinter1.ImprimirLinha("</ce>");
    KitPosPrinter1.ImprimirImagemArquivo(arquivo);
}

void TDMImpressao::TestaImpressora() {
    try {
        auto& pp = KitPosPrinter1;
        const std::string regua = "....+....1....+....2....+....3....+....4....+....5....+....6....+....7....+....8";
        // The ruler has 80 characters, so wider fonts get a ruler of 80, and a negative width
        // gives an empty line. At 42 columns it ends in "4..".
        auto cortada = [&](int n) { return regua.substr(0, static_cast<size_t>(std::max(0, n))); };
        const int normal = pp.ColunasFonteNormal, expandida = pp.ColunasFonteExpandida(),
                  condensada = pp.ColunasFonteCondensada();
        std::string doc;
        // The mixed case in "</N>" and "<S>" works because the decoder lower-cases a tag before
        // looking it up.
        for (const std::string& l : {std::string("</zera>"), std::string("</linha_dupla>"),
                                     "FONTE NORMAL: " + std::to_string(normal) + " Colunas", cortada(normal),
                                     "<e>EXPANDIDO: " + std::to_string(expandida) + " Colunas", cortada(expandida),
                                     "</e><c>CONDENSADO: " + std::to_string(condensada) + " Colunas", cortada(condensada),
                                     std::string("</c><n>FONTE NEGRITO</N>"), std::string("<in>FONTE INVERTIDA</in>"),
                                     std::string("<S>FONTE SUBLINHADA</s>"), std::string("<i>FONTE ITALICO</i>"),
                                     std::string("FONTE NORMAL"), std::string(), std::string("TESTE DE ACENTOS. ÁÉÍÓÚáéíóú"),
                                     std::string(), std::string("</corte_total>")})
            doc += l + "\n";
        ImprimeTexto(doc);
    } catch (...) {
        // The test page is a convenience; a missing printer is not an error here.
    }
}

}  // namespace pdv::peripherals
