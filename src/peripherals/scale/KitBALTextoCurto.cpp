/*
 * Turns the short text answers of counter scales into a weight in kilograms or a negative status.
 * SolicitarPeso sends the request, LeSerial stores the answer and the result in fpUltimaResposta
 * and fpUltimoPesoLido, and InterpretarRepostaPeso cuts out the weight field, unifies its
 * separators and tries it as a number before looking for a status letter. Here -1 stands for an
 * unstable weight, -2 for one below zero and -9 for a failed reading. Text positions count from 1,
 * and a search that finds nothing gives 0, which many of the cuts rely on.
 */
#include "peripherals/scale/KitBALTextoCurto.h"

#include "platform/kit/KitStr.h"

#include <algorithm>

namespace pdv {

using namespace balanca;

namespace {

// Field of at most ten characters by the decimal rule; a longer one is read
// from its first six characters, in grams.
std::optional<double> CampoCurtoOuLongo(const std::string& campo)
{
    if (campo.size() <= 10) return RegraDecimal(campo, 1000);
    // A long field such as "00125000000" is cut to "001250", read as 1250 and divided by 1000,
    // giving 1.25.
    const auto v = LeDecimal(Copia(campo, 1, 6));
    if (!v) return std::nullopt;
    return *v / 1000;
}

// Shared last step of both Urano parsers. The number is tried first; a field that is not one is
// judged by its first letter, and an empty field counts as 0.
double Urano(const std::string& campo)
{
    if (campo.empty()) return 0;
    const std::string c = NormalizaSeparadores(campo);
    if (const auto v = RegraDecimal(c, 1000)) return *v;
    return c[0] == 'I' ? -1 : c[0] == 'N' ? -2 : 0;
}

}  // namespace

double TKitBALFilizola::InterpretarRepostaPeso(const std::string& a)
{
    // With no STX, S is 0 and the field starts at the first character. The end is the first ETX
    // after S, else the first CR, else one past the text, so a cut-off answer is still read. STX,
    // "01250", ETX gives S = 1 and E = 7, hence five characters.
    const long S = Pos(kSTX, a);
    long E = Pos(kETX, a, S + 1);
    if (E == 0) E = Pos(kCR, a, S + 1);
    if (E == 0) E = static_cast<long>(a.size()) + 1;
    const std::string campo = NormalizaSeparadores(Trim(Copia(a, S + 1, E - S - 1)));
    if (campo.empty()) return 0;
    if (const auto v = CampoCurtoOuLongo(campo)) return *v;
    return CodigoStatus(campo);
}

double TKitBALUrano::InterpretarRepostaPeso(const std::string& a)
{
    long A = Pos(":", a);
    if (A == 0) A = Pos("N0", a);
    const long B = Pos("PESO", a);
    std::string texto = a;
    // The spacing before "PESO" and the sign after the colon are tested before any cutting. Each
    // replaces the whole text with one letter, which the size test below lets through uncut to
    // Urano() as -1 or -2.
    if (Caractere(a, B - 2) == ' ')
        texto = "I";
    else if (Caractere(a, A + 1) == '-')
        texto = "N";
    std::string campo = texto;
    if (texto.size() > 1) {
        const long G = Pos("g", texto);
        // The sign place at A + 1 is skipped, and so is the character just before "g", the "k" of
        // "kg". With ":" at 5 and "g" at 13 the field is the five characters 7 to 11.
        campo = Copia(texto, A + 2, G - A - 3);
    }
    return Urano(campo);
}

// Sends EOT in place of the common request. The input is emptied first so that bytes left from an
// earlier answer are not taken for the new one.
void TKitBALUranoUDC::SolicitarPeso()
{
    GravarLog(" - " + Hora() + " TX -> " + std::string(1, EOT));
    fpDevice->LimpaBuffer();
    fpDevice->EnviaString(std::string(1, EOT));
}

// Sends one request, gives the scale 600 ms to answer and reads once, with no retry. The -1 set at
// the start is what the caller gets if LeSerial stores no result.
double TKitBALUranoPOP::LePeso(int MillisecTimeOut)
{
    fpUltimoPesoLido = -1;
    TKitBALClass::SolicitarPeso();
    Pausar(600);
    LeSerial(MillisecTimeOut);
    return fpUltimoPesoLido;
}

double TKitBALUranoPOP::InterpretarRepostaPeso(const std::string& a)
{
    std::string campo;
    if (const long P = Pos("PESO L:", a)) {
        // Sixteen characters from the label limit the search for "g" to this weight. "PESO L:
        // 1,250kg" has ":" at 7 and "g" at 15, so the cut is five characters from 9, "1,250".
        const std::string T = Copia(a, P, 16);
        const long A = Pos(":", T);
        if (T.size() > 1) campo = Copia(T, A + 2, Pos("g", T) - A - 3);
    } else if (Pos("TARA:", a)) {
        // An answer with a tare but no "PESO L:" carries no weight to report; the empty field
        // becomes 0. This test has to come before the "kg" one, which could otherwise take the
        // tare for the weight.
        campo.clear();
    } else if (const long K = Pos("kg", a)) {
        // Takes six characters and leaves out the one right before "kg": in "  1,250 kg" the "k"
        // is at 9, so positions 2 to 7 are read.
        campo = Copia(a, K - 7, 6);
    }
    return Urano(campo);
}

namespace {

// Rinnert and Muller: the seven characters after the first "+", without a
// closing ETX. Muller, when the ETX is missing, keeps only the digits and the
// decimal separator ("+001.250" is 1,250 kg on both).
double RinnertMuller(const std::string& a, bool soDigitos)
{
    // Without a "+" the whole answer is used. When the digit filter runs, status letters go too,
    // so a Muller text without digits ends as empty and returns 0, where Rinnert would go on to
    // CodigoStatus.
    std::string texto = a;
    if (const long p = Pos("+", a)) texto = Copia(a, p + 1, 7);
    if (!texto.empty() && texto.back() == ETX)
        texto.pop_back();
    else if (soDigitos)
        texto.erase(std::remove_if(texto.begin(), texto.end(),
                                   [](char c) { return !((c >= '0' && c <= '9') || c == '.' || c == ','); }),
                    texto.end());
    if (texto.empty()) return 0;
    if (const auto v = LeDecimal(NormalizaSeparadores(texto))) return *v;
    return CodigoStatus(Trim(texto));
}

}  // namespace

double TKitBALRinnert::InterpretarRepostaPeso(const std::string& a) { return RinnertMuller(a, false); }
double TKitBALMuller::InterpretarRepostaPeso(const std::string& a) { return RinnertMuller(a, true); }

// Reads four lines, each with the full time-out, so a call can last about four times
// MillisecTimeOut. The first reading is parsed and logged but not compared. An exception at any
// line drops the whole series and gives -9, with its message kept as the answer when it has one.
void TKitBALLucasTec::LeSerial(int MillisecTimeOut)
{
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    double leitura[4] = {};
    try {
        for (double& l : leitura) {
            fpUltimaResposta = fpDevice->LeAteTerminador(MillisecTimeOut, kCR);
            GravarLog(" - " + Hora() + " RX <- " + fpUltimaResposta);
            l = InterpretarRepostaPeso(fpUltimaResposta);
        }
        // Exact comparison works here because equal texts parse to equal values. 1.250, 1.250,
        // 1.255 gives -1, as the weight was still moving.
        fpUltimoPesoLido = (leitura[2] != leitura[1] || leitura[3] != leitura[2]) ? -1 : leitura[3];
    } catch (const std::exception& e) {
        fpUltimoPesoLido = -9;
        fpUltimaResposta = e.what();
    } catch (...) {
        fpUltimoPesoLido = -9;
    }
    GravarLog("              UltimoPesoLido: " + ValorTexto(fpUltimoPesoLido) + " , Resposta: " + fpUltimaResposta);
}

namespace {

// The value written before a marker ("1.500 kg L"): the last word of the
// text before it.
double ValorAntes(const std::string& T, const std::string& marca)
{
    // Both sides are upper-cased, so the marker matches in any case. A marker that is not found
    // gives 0, which the caller sees as no value.
    const long p = Pos(UpperCase(marca), UpperCase(T));
    if (p == 0) return 0;
    const std::string antes = Trim(Copia(T, 1, p - 1));
    const long b = PosUltimo(" ", antes);
    if (b == 0) return 0;
    return RegraDecimal(NormalizaSeparadores(Copia(antes, b + 1, static_cast<long>(antes.size()))), 1000).value_or(0);
}

}  // namespace

double TKitBALLucasTec::InterpretarRepostaPeso(const std::string& a)
{
    if (a.empty()) return 0;
    const long s = Pos(kSTX, a);
    const std::string T = s ? Copia(a, s + 1, static_cast<long>(a.size())) : a;
    // A line without the gross weight is treated as no reading. This test is case-sensitive and
    // needs the space after the "B", unlike the search in ValorAntes.
    if (Pos("kg B ", T) == 0) return 0;
    const double liquido = ValorAntes(T, "kg L"), tara = ValorAntes(T, "kg T"), bruto = ValorAntes(T, "kg B");
    // A tare above the gross weight means a net below zero, hence -2. Otherwise the net weight
    // wins when it is above 0: gross 2.000, tare 0.500 and net 1.500 return 1.5, and with no net
    // value the gross is returned.
    if (tara > bruto) return -2;
    return liquido > 0 ? liquido : bruto;
}

void TKitBALMagna::SolicitarPeso()
{
    GravarLog(" - " + Hora() + " TX -> P");
    fpDevice->LimpaBuffer();
    fpDevice->EnviaString("P");
}

double TKitBALMagna::InterpretarRepostaPeso(const std::string& a)
{
    const long C = PosUltimo(kCR, a);
    const long Tb = PosUltimo("\t", a);
    const std::string T = Copia(a, Tb, C - 1);
    const long b = Pos(" ", T);
    const long k = Pos("k", T);
    // The field runs from the first space up to the "k", or to the end when there is none. With
    // the space at 3 and "k" at 10 that is seven characters, the space included, which is why it
    // is trimmed before the parse.
    std::string campo = k > 0 ? Copia(T, b, k - std::max(b, 1L)) : Copia(T, b, static_cast<long>(T.size()));
    if (campo.empty()) return 0;
    campo = NormalizaSeparadores(campo);
    if (const auto v = CampoCurtoOuLongo(Trim(campo))) return *v;
    return Trim(campo).rfind('N', 0) == 0 ? -2 : 0;
}

double TKitBALDigitron::InterpretarRepostaPeso(const std::string& a)
{
    // Unlike most parsers here, an empty answer is a failed reading (-9) and not a weight of 0.
    if (a.empty()) return -9;
    std::string T = Copia(a, 1, 10);
    if (!T.empty() && T[0] == STX) T.erase(0, 1);
    if (const long e = Pos(kETX, T)) T = Copia(T, 1, e - 1);
    if (T.empty()) return -9;
    T = NormalizaSeparadores(T);
    // The divisor is 100: "01250" stands for 12.50 kg, not 1.250 kg.
    if (const auto v = RegraDecimal(T, 100)) return *v;
    return CodigoStatus(T, -9);
}

double TKitBALDigitron_UL::InterpretarRepostaPeso(const std::string& a)
{
    if (a.empty()) return -9;
    std::string T = Copia(a, 1, 8);
    // Each letter is tested once, in this order, against the current first character. "DE01250"
    // loses both letters, while "ED01250" loses just the "E" and keeps the "D".
    for (char c : {'D', 'E', 'F', '@'})
        if (!T.empty() && T[0] == c) T.erase(0, 1);
    if (T.empty()) return -9;
    T = NormalizaSeparadores(T);
    if (const auto v = RegraDecimal(T, 100)) return *v;
    return CodigoStatus(T, -9);
}

void TKitBALMagellan::SolicitarPeso()
{
    GravarLog(" - " + Hora() + " TX -> W");
    fpDevice->LimpaBuffer();
    fpDevice->EnviaString("W");
}

double TKitBALMagellan::InterpretarRepostaPeso(const std::string& a)
{
    std::string campo;
    // The length tells the two answer forms apart. Under 21 characters the weight lies between STX
    // and ETX, CR or the end; from 21 on it sits at the fixed positions 3 to 8, and bit 3 of
    // character 9 selects hundredths.
    if (a.size() < 21) {
        const long s = Pos(kSTX, a);
        long e = Pos(kETX, a);
        if (e == 0) e = Pos(kCR, a);
        if (e == 0) e = static_cast<long>(a.size()) + 1;
        campo = Trim(Copia(a, s + 1, e - s - 1));
    } else {
        if (static_cast<unsigned char>(Caractere(a, 9)) & 0x08) fpDecimais = 100;
        campo = Trim(Copia(a, 3, 6));
    }
    if (campo.empty()) return 0;
    campo = ReplaceAll(campo, ".", std::string(1, kSeparador));
    if (const auto v = RegraDecimal(campo, fpDecimais)) return *v;
    return CodigoStatus(campo);
}

void TKitBALLider::LeSerial(int MillisecTimeOut)
{
    LeEInterpreta(MillisecTimeOut);
    GravarLog("              UltimoPesoLido: " + ValorTexto(fpUltimoPesoLido) + " , Resposta: " + fpUltimaResposta);
}

double TKitBALLider::InterpretarRepostaPeso(const std::string& a)
{
    if (a.empty()) return 0;
    std::string texto = a;
    // A frame ending in "E" is looked for first, so a stable weight anywhere in the buffer is
    // preferred to an unstable one that came later.
    long A = PosUltimo(std::string("E") + STX, a);
    if (A == 0) A = PosUltimo(std::string("I") + STX, a);
    if (A > 0) {
        // Keeps the text up to and including the STX that closed the match, then drops what comes
        // before the last SOH, leaving a single frame.
        texto = Copia(a, 1, A + 1);
        if (const long soh = PosUltimo(std::string(1, SOH), texto))
            texto = Copia(texto, soh, static_cast<long>(texto.size()));
    }
    if (!texto.empty() && texto.front() == SOH) texto.erase(0, 1);
    if (!texto.empty() && texto.back() == STX) texto.pop_back();
    // Blanks used as padding become zeros so that the field parses: SOH, "  1.250E", STX ends as
    // "001.250" with status "E", which is 1.25.
    std::replace(texto.begin(), texto.end(), ' ', '0');
    texto = NormalizaSeparadores(texto);
    if (texto.empty()) return 0;
    const char status = texto.back();
    if (status == 'E' || status == 'I') texto.pop_back();
    if (status == 'E') return LeDecimal(texto).value_or(0);
    return status == 'I' ? -1 : 0;
}

double TKitBALSaturno::InterpretarRepostaPeso(const std::string& a)
{
    std::string t = Trim(a);
    for (char& c : t) {
        // Bytes B0 to B9 (hex) are the digits with the top bit set, so B5 becomes "5". The
        // unsigned cast matters: where char is signed these bytes are negative and the range test
        // would fail.
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0xB0 && u <= 0xB9) c = static_cast<char>('0' + (u - 0xB0));
    }
    // Line ends are removed both as control bytes and as the written marks "[CR]" and "[LF]".
    t = ReplaceAll(ReplaceAll(ReplaceAll(ReplaceAll(t, kCR, ""), std::string(1, LF), ""), "[CR]", ""), "[LF]", "");
    t = UpperCase(Trim(t));
    if (t.empty()) return 0;
    std::string campo;
    // The weight ends before the first "E" or, when there is no "E", before the first "O". With
    // neither letter the first nine characters are taken.
    const long e = Pos("E", t), o = Pos("O", t);
    if (e == 0 && o == 0)
        campo = Copia(t, 1, 9);
    else
        campo = Copia(t, 1, (e ? e : o) - 1);
    if (campo.empty()) return 0;
    if (const auto v = LeDecimal(campo)) return *v;
    return CodigoStatus(campo);
}

double TKitBALAFTS::InterpretarRepostaPeso(const std::string& a)
{
    if (a.empty()) return 0;
    // The scale sends the digits last first.
    std::string campo = Trim(Copia(Copia(a, 1, 10), 2, 7));
    // Characters 2 to 8 arrive as "052.100" and turn into "001.250". Reversing must come before
    // the parse, as both orders are valid numbers.
    std::reverse(campo.begin(), campo.end());
    campo = NormalizaSeparadores(campo);
    if (const auto v = LeDecimal(campo)) return *v;
    return CodigoStatus(campo);
}

double TKitBALMicheletti::InterpretarRepostaPeso(const std::string& a)
{
    if (a.empty()) return 0;
    // Reads characters 4 to 10. This model reports no status: text that is not a number gives 0.
    return LeDecimal(NormalizaSeparadores(Trim(Copia(Copia(a, 1, 10), 4, 7)))).value_or(0);
}

double TKitBALAlfa::InterpretarRepostaPeso(const std::string& a)
{
    if (a.empty()) return 0;
    std::string campo = Copia(Copia(a, 1, 10), 5, 6);
    if (campo.empty()) return 0;
    campo = NormalizaSeparadores(campo);
    std::optional<double> v;
    // A separator is taken at face value, so "01.250" is 1.25. Without one the digits are
    // hundredths, so "001250" is 12.5.
    if (campo.find(kSeparador) != std::string::npos) {
        v = LeDecimal(campo);
    } else if (const auto n = LeInteiro(OnlyNumber(campo))) {
        v = static_cast<double>(*n) / 100;
    }
    if (v) return *v;
    // The status is sought in the whole answer, not in the cut field.
    return CodigoStatus(Trim(a));
}

double TKitBALCapital::InterpretarRepostaPeso(const std::string& a)
{
    const long E = PosUltimo("E", a);
    const long C = Pos(kCR, a, E + 1);
    const std::string campo =
        Trim(C > 0 ? Copia(a, E + 1, C - E - 2) : Copia(a, E + 1, static_cast<long>(a.size())));
    if (campo.empty()) return 0;
    return LeDecimal(NormalizaSeparadores(campo)).value_or(0);
}

void TKitBALMarte::SolicitarPeso()
{
    TKitBALClass::SolicitarPeso();
    // Emptied after the first request and before "D05", so input that came in between is not read
    // as the answer to "D05".
    fpDevice->LimpaBuffer();
    fpDevice->EnviaString("D05");
}

}  // namespace pdv
