/*
 * Protocols of weighing indicators, each differing from the base mainly in how its answer is cut
 * into status and weight. Most override only InterpretarRepostaPeso and are reached through the
 * base read, which stores the answer first and turns an exception into -9. Others replace
 * LeSerial, LePeso or the request itself where the device sends continuously, uses another command
 * or is read directly. Field positions count from 1, and a search that finds nothing gives 0,
 * which Copia treats as the start of the text.
 */
#include "peripherals/scale/KitBALIndicador.h"

#include "platform/kit/KitStr.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdio>

namespace pdv {

using namespace balanca;

// Sends no request: it listens until a weight above zero arrives or the time ends, so an empty
// plate waits out the whole timeout. Unstable and overload frames do not stop the loop either.
double TKitBALLibratek::LePeso(int MillisecTimeOut)
{
    using Clock = std::chrono::steady_clock;
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    const auto limite = Clock::now() + std::chrono::milliseconds(MillisecTimeOut);
    bool leuAlgo = false;
    double anterior = 0;
    while (fpUltimoPesoLido <= 0 && Clock::now() < limite) {
        const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(limite - Clock::now()).count();
        LeSerial(static_cast<int>(std::max<long long>(resta, 1)));
        // The last read may start with a few milliseconds left and see
        // nothing: the scale's last status (unstable, overload) stands.
        if (fpUltimaResposta.empty() && leuAlgo) {
            // Puts back the status of the last read that had text: after an unstable frame, a
            // final empty read would otherwise replace -1 with its own result.
            fpUltimoPesoLido = anterior;
            break;
        }
        if (!fpUltimaResposta.empty()) {
            leuAlgo = true;
            anterior = fpUltimoPesoLido;
        }
    }
    return fpUltimoPesoLido;
}

void TKitBALLibratek::LeSerial(int MillisecTimeOut)
{
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    std::string campo;
    try {
        fpUltimaResposta = fpDevice->LeResposta(MillisecTimeOut);
        GravarLog("- " + Hora() + " RX <- " + fpUltimaResposta);
        const std::string& a = fpUltimaResposta;
        // PosIni is the start and PosFim the length of the weight field. It is cut for every frame
        // because the log line below shows it, but only a stable frame is parsed.
        campo = NormalizaSeparadores(Trim(Copia(a, PosIni, PosFim)));
        const std::string st = Copia(a, 1, 2);
        if (st == "ST") {
            // No divisor applies here: a field of "12" means 12 kg. A stable frame whose field is
            // not a number counts as a failed read.
            const auto v = LeDecimal(campo);
            fpUltimoPesoLido = v ? *v : -9;
        } else if (st == "OL") {
            // An overload frame carries its sign in character 7: a minus there means below zero
            // (-2), anything else too much weight (-10).
            fpUltimoPesoLido = Caractere(a, 7) == '-' ? -2 : -10;
        } else if (st == "US") {
            fpUltimoPesoLido = -1;
        }
    } catch (...) {
        fpUltimoPesoLido = -9;
    }
    GravarLog("              UltimoPesoLido: " + ValorTexto(fpUltimoPesoLido) + " , Resposta: " + campo);
}

double TKitBALLibratekWT3000IR::InterpretarRepostaPeso(const std::string& a)
{
    const std::string T = Trim(NormalizaSeparadores(Trim(Copia(a, 1, 19))));
    const std::string st = Copia(a, 1, 2);
    double r = -9;
    if (st == "ST") {
        // Characters 8 to 15 hold the weight: for "ST,GS,+" followed by "   1.250" the field reads
        // as 1.25.
        const auto v = LeDecimal(Copia(T, 8, 8));
        r = v ? *v : -9;
    } else if (st == "OL") {
        r = Caractere(fpUltimaResposta, 7) == '-' ? -2 : -10;
    } else if (st == "US") {
        r = -1;
    }
    fpUltimoPesoLido = r;
    return r;
}

namespace {

// Weightech WT1000 / WT3000 ABS: a fixed-length frame after the line feed.
double Weightech(const std::string& a, size_t tamanho, long posicao)
{
    std::string S = a;
    // Skips the rest of a frame caught halfway and takes the fixed length that follows the first
    // line feed. Without a line feed the whole answer must be exactly one frame.
    if (const long lf = Pos(kLF, a)) S = Copia(a, lf + 1, static_cast<long>(tamanho));
    // A cut frame gives 0, not an error; the check also guarantees that S[0] exists.
    if (S.size() != tamanho) return 0;
    if (S[0] == '1') return -1;
    return LeDecimal(NormalizaSeparadores(Copia(S, posicao, 7))).value_or(0);
}

}  // namespace

// The weight is the last seven characters, 19 to 25, of a 25-character frame.
double TKitBALWeightechWT1000::InterpretarRepostaPeso(const std::string& a) { return Weightech(a, 25, 19); }
// Here the frame has 16 characters and the weight takes 8 to 14.
double TKitBALWeightechWT3000_ABS::InterpretarRepostaPeso(const std::string& a) { return Weightech(a, 16, 8); }

double TKitbalWeightechWT27R_ETH::InterpretarRepostaPeso(const std::string& a)
{
    const std::string R = Trim(a);
    if (R.empty()) return 0;
    if (R[0] == 'I') return -1;
    if (Caractere(PadLeft(R, 9), 9) == '-') return -2;
    const std::string W = Trim(Copia(R, 10, 6));
    // The field must fill all six characters after trimming; a shorter one counts as no weight.
    if (W.size() != 6) return 0;
    if (UpperCase(W) == "999999") return -10;
    int divisor = 1;
    // A whole number without the unit "kg" in characters 4 and 5 is in thousandths: "001250" gives
    // 1.25, but 1250 when the unit is "kg".
    if (W.find(kSeparador) == std::string::npos && LowerCase(Trim(Copia(R, 4, 2))) != "kg") divisor = 1000;
    const auto v = LeDecimal(NormalizaSeparadores(W));
    return v ? *v / divisor : 0;
}

// Returns false, with peso at -9, when the text is not a 19-character frame with a known status,
// kind and sign. The layout is status in 1 and 2, kind in 4 and 5, sign in 7 and weight in 8 to
// 15.
bool TFormatoFm1Fm2Fm9Util::InterpretarResposta(const std::string& a, double& peso)
{
    peso = -9;
    std::string F = Trim(a);
    if (a.size() >= 19) {
        // Of several frames received together only the text after the last line feed is used, so
        // the newest one counts.
        if (const long lf = PosUltimo(kLF, F)) F = Copia(F, lf + 1, static_cast<long>(F.size()));
        F = Copia(F, 1, 19);
    }
    if (F.size() != 19) return false;
    const std::string st = UpperCase(Copia(F, 1, 2)), tipo = UpperCase(Copia(F, 4, 2));
    const char sinal = Caractere(F, 7);
    if ((st != "ST" && st != "US" && st != "OL") || (tipo != "GS" && tipo != "NT" && tipo != "TR") ||
        (sinal != '+' && sinal != '-'))
        return false;
    if (st == "ST") {
        F = Trim(NormalizaSeparadores(F));
        // A well-formed stable frame with an unreadable number gives 0 and still returns true; -9
        // is kept for text that is not a frame.
        peso = LeDecimal(Copia(F, 8, 8)).value_or(0);
    } else if (st == "US") {
        peso = -1;
    } else {
        peso = sinal == '-' ? -2 : -10;
    }
    return true;
}

double TKitBALWeightechWT3000IR_ABS::InterpretarRepostaPeso(const std::string& a)
{
    double peso = -9;
    if (!TFormatoFm1Fm2Fm9Util::InterpretarResposta(a, peso)) return -9;
    fpUltimoPesoLido = peso;
    return peso;
}

double TKitBALMarelCG62XL::InterpretarRepostaPeso(const std::string& a)
{
    if (a.empty()) return -9;
    const long P = PosUltimo(kSTX, a);
    // Keeps just the last frame as the stored answer, so the log line written afterwards shows
    // what was weighed and not the earlier frames.
    fpUltimaResposta = Copia(a, P, static_cast<long>(a.size()));
    // The field starts 14 characters after the STX: with STX at 1 it takes 15 to 23.
    const std::string campo = NormalizaSeparadores(Trim(Copia(a, P + 14, 9)));
    std::optional<double> v;
    if (campo.find(kSeparador) != std::string::npos)
        v = LeDecimal(campo);
    else if (const auto n = LeInteiro(campo))
        v = static_cast<double>(*n);
    // A whole number is taken as kilograms without the usual division by 1000, and an unknown text
    // gives -9 where the base parser would give 0.
    if (v) return *v;
    return CodigoStatus(campo, -9);
}

double TKitBALPrecision::InterpretarRepostaPeso(const std::string& a)
{
    if (a.empty()) return 0;
    const long S = Pos(kSTX, a);
    long E = Pos(kCR, a, S + 1);
    // Without a carriage return the frame runs to the end of the answer.
    if (E == 0) E = static_cast<long>(a.size()) + 1;
    const std::string F = Copia(a, S, E - S);
    std::string campo = Trim(Copia(F, S + 2, 6));
    const char primeiro = Caractere(F, 1);
    // These letters end in -2 below, so the minus never reaches a returned weight. It keeps a
    // blank field from being empty, so an "H" without digits still gives -2 and not 0.
    if (std::string("HILMT").find(primeiro) != std::string::npos && primeiro) campo = "-" + campo;
    if (campo.empty()) return 0;
    switch (static_cast<char>(std::toupper(static_cast<unsigned char>(primeiro)))) {
    case 'G': case 'F': return 0;
    case 'A': case '@': return -1;
    case 'H': case 'T': case 'M': case 'L': case 'I': return -2;
    default: return RegraDecimal(campo, 1000).value_or(0);
    }
}

double TKitBALLenkeLK2500::InterpretarRepostaPeso(const std::string& a)
{
    const long S = Pos(kSTX, a);
    long E = Pos(kCR, a, S + 1);
    if (E == 0) E = static_cast<long>(a.size()) + 1;
    const std::string F = Copia(a, S, E - S);
    std::string campo = Trim(Copia(F, S, 8));
    // As in the Precision parser, the minus keeps the field from being empty, so a frame marked
    // "MN" in characters 9 and 10 reports -2 even without digits.
    if (Pos("MN", F)) campo = "-" + campo;
    if (campo.empty()) return 0;
    const std::string st = UpperCase(Copia(F, 9, 2));
    if (st == "MP") return -1;
    if (st == "MN") return -2;
    return RegraDecimal(campo, 1000).value_or(0);
}

void TKitBALWeighTRUTest::SolicitarPeso()
{
    fpDevice->LimpaBuffer();
    // This indicator answers a text command, so the ENQ of the base request is replaced; the
    // buffer is still emptied first.
    fpDevice->EnviaString("{RW}");
}

// The timeout passed in is ignored and each read waits at most 200 ms. "[12.5]" loses its brackets
// and gives 12.5, a text starting with "U" is unstable, and an empty one is a failed read.
void TKitBALWeighTRUTest::LeSerial(int)
{
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    std::string T;
    try {
        // Asks for the bytes already waiting, at most 255 at a time; with a count of 0 it waits
        // for an answer through LeResposta.
        const size_t n = fpDevice->BytesParaLer() % 256;
        fpUltimaResposta = n > 0 ? fpDevice->LeString(200, n) : fpDevice->LeResposta(200);
        T = ReplaceAll(ReplaceAll(fpUltimaResposta, "[", ""), "]", "");
        GravarLog(" - " + Hora() + " RX <- " + fpUltimaResposta);
        if (T.empty())
            fpUltimoPesoLido = -9;
        else if (T[0] == 'U')
            fpUltimoPesoLido = -1;
        else
            fpUltimoPesoLido = InterpretarRepostaPeso(T);
    } catch (...) {
        fpUltimoPesoLido = -9;
        GravarLog("              UltimoPesoLido: " + ValorTexto(fpUltimoPesoLido) + " , Resposta: " + T);
    }
}

double TKitBALWeighTRUTest::InterpretarRepostaPeso(const std::string& a)
{
    if (a.empty()) return 0;
    // The indicator may write either separator; both are read as the
    // decimal one, without touching the program's number settings.
    const std::string t = NormalizaSeparadores(ReplaceAll(ReplaceAll(a, "[", ""), "]", ""));
    return LeDecimal(t).value_or(0);
}

void TKitBALSiciliano::LeSerial(int MillisecTimeOut)
{
    LeEInterpreta(MillisecTimeOut);
    // Logged after the interpretation, which is what sets fpProtocolo; an empty answer leaves the
    // name from the previous read.
    GravarLog("              UltimoPesoLido: " + ValorTexto(fpUltimoPesoLido) + " - Resposta: " + fpUltimaResposta +
              " - Protocolo: " + fpProtocolo);
}

double TKitBALSiciliano::InterpretarRepostaPeso(const std::string& a)
{
    if (a.empty()) return 0;
    const long S = Pos(kSTX, a);
    const long etx = Pos(kETX, a, S + 1);
    const long E = etx ? etx : static_cast<long>(a.size()) + 1;
    // The two layouts are told apart by length: with STX at 1 and ETX at 15 the distance is 14,
    // which means IP09. Anything else is read as IP10.
    const bool ip09 = (a[0] == STX && Caractere(a, 15) == ETX) || E - S == 14;
    // The frame includes its ETX. The max keeps the length right when no STX was found and the
    // copy starts at character 1.
    const std::string F = etx ? Copia(a, S, etx - std::max(S, 1L) + 1) : Copia(a, S, static_cast<long>(a.size()));
    std::string texto;
    if (ip09) {
        fpProtocolo = "Protocolo IP09";
        // "N" is turned into -2 by CodigoStatus at the end; otherwise characters 6 to 11 hold the
        // weight or a status letter.
        texto = Caractere(F, 5) == '-' ? std::string("N") : Copia(F, 6, 6);
    } else {
        fpProtocolo = "Protocolo IP10";
        if (F.size() > 1) {
            // This layout sends tare and gross weight apart, and the net is computed here: gross
            // "02,500" and tare "00,500" give 2. If either field is unreadable the read counts as
            // failed.
            const auto tara = LeDecimal(Copia(F, 16, 6));
            const auto bruto = LeDecimal(Copia(F, 5, 6));
            if (!tara || !bruto) return -9;
            if (*tara > *bruto || Caractere(F, 4) == '-') {
                texto = "N";
            } else {
                // Written as a number and read back: rounded to the grams'
                // decimals, never cut.
                char buf[48];
                // Six decimals remove the residue of the binary subtraction: 0.3 - 0.1 is slightly
                // below 0.2 and is written as "0.200000".
                std::snprintf(buf, sizeof buf, "%.6f", *bruto - *tara > 0 ? *bruto - *tara : *bruto);
                texto = buf;
            }
        }
    }
    texto = NormalizaSeparadores(texto);
    if (const auto v = LeDecimal(texto)) return *v;
    return CodigoStatus(texto);
}

double TKitBALTrentin::LePeso(int MillisecTimeOut)
{
    // Clearing and reading both use the direct serial calls of the device, so this pair must stay
    // together if either changes.
    fpDevice->LimparSerialDireto();
    fpDevice->EnviaString(std::string(1, ENQ));
    Pausar(200);
    LeSerial(MillisecTimeOut);
    return fpUltimoPesoLido;
}

void TKitBALTrentin::LeSerial(int MillisecTimeOut)
{
    fpUltimoPesoLido = 0;
    try {
        fpUltimaResposta = fpDevice->LeSerialDireto(MillisecTimeOut);
        fpUltimoPesoLido = InterpretarRepostaPeso(fpUltimaResposta);
    } catch (...) {
        fpUltimoPesoLido = -9;
    }
}

double TKitBALTrentin::InterpretarRepostaPeso(const std::string& a)
{
    std::string campo;
    // An STX selects the Condec frame, with the field in characters 3 to 9. Otherwise the six
    // characters before the first carriage return are used: with it at position 10, characters 4
    // to 9.
    if (const long s = a.empty() ? 0 : Pos(kSTX, a)) {
        fpProtocolo = "Protocolo Condec";
        const long cr = Pos(kCR, a, s + 1);
        const std::string F = cr ? Copia(a, s, cr - s + 1) : Copia(a, s, static_cast<long>(a.size()));
        campo = Copia(F, 3, 7);
    } else {
        const long C = Pos(kCR, a);
        // At least six characters must precede the carriage return; a shorter answer, or one
        // without it, reads as zero.
        campo = C >= 7 ? Trim(OnlyNumber(Copia(a, C - 6, 6))) : std::string("0");
    }
    if (campo.empty()) return 0;
    const std::string c = NormalizaSeparadores(campo);
    // fpDecimais is a divisor and not a number of decimals: at 1000, "001250" would give 1.25.
    if (const auto v = RegraDecimal(c, fpDecimais)) return *v;
    // Reached only when the field is not a number; the padding guarantees a first character to
    // test.
    switch (PadLeft(Trim(c), 3)[0]) {
    case 'M': return -11;
    case 'O': return -10;
    default: return 0;
    }
}

}  // namespace pdv
