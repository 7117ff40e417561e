/*
 * Parses the answers of Toledo and Ramuza scales and sends them commands and prices. For the
 * self-checkout models, InterpretarRepostaPeso recognises the frame by the position of its control
 * characters, notes its name in fpProtocolo and passes the cut field to LeCampo, which yields a
 * weight or a negative status. The other models read fixed positions, and some check the frame
 * strictly and return -9 when it does not fit. The 2180 reads several lines and accepts a weight
 * when the last ones agree. Positions count from 1, and 0 means not found.
 */
#include "peripherals/scale/KitBALToledo.h"

#include "platform/kit/KitStr.h"

#include <cctype>
#include <cmath>
#include <vector>

namespace pdv {

using namespace balanca;

namespace {

// The cast to unsigned char is needed because tolower is undefined for negative values other than
// EOF.
char Minuscula(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// The byte at a position with bit 3 set: the indicator sends whole weights
// in hundredths of a kilogram.
bool Bit3(const std::string& s, long pos) { return (static_cast<unsigned char>(Caractere(s, pos)) & 0x08) != 0; }

}  // namespace

// Sends and logs without emptying the input or waiting for an answer, so the caller does not learn
// whether the scale obeyed.
void TKitBALSelfCheckout::Comando(const char* byte, const char* log)
{
    fpDevice->EnviaString(byte);
    GravarLog(" - " + Hora() + log);
}

std::string TKitBALSelfCheckout::PadronizarResposta(const std::string& texto)
{
    std::string r = Trim(texto);
    if (r.empty()) return r;
    // The masks must be replaced before the signs are removed: "+III,III" and "-III,III" would
    // otherwise both end as "III,III" and the two states could not be told apart.
    r = ReplaceAll(r, "+III,III", "IIIII");
    r = ReplaceAll(r, "-III,III", "NNNNN");
    r = ReplaceAll(r, "+SSS,SSS", "SSSSS");
    r = ReplaceAll(r, "+", "");
    return ReplaceAll(r, "-", "");
}

double TKitBALSelfCheckout::LeCampo(const std::string& campoIn)
{
    // PadronizarResposta works on the raw text because its masks contain a comma; the separators
    // are unified after it.
    const std::string campo = NormalizaSeparadores(PadronizarResposta(campoIn));
    if (campo.empty()) return 0;
    if (const auto v = RegraDecimal(campo, fpDecimais)) return *v;
    // A field that is not a number is a status. "C" and "E" belong to this family of scales; the
    // other letters go through the common table in CodigoStatus.
    switch (campo[0]) {
    case 'C': return -11;
    case 'E': return -12;
    default: return CodigoStatus(campo);
    }
}

void TKitBALSelfCheckout::LeSerialComProtocolo(int MillisecTimeOut)
{
    // The read comes first because the log line prints the weight, the answer and the protocol
    // that it sets.
    LeEInterpreta(MillisecTimeOut);
    GravarLog("              UltimoPesoLido: " + ValorTexto(fpUltimoPesoLido) + " - Resposta: " + fpUltimaResposta +
              " - Protocolo: " + fpProtocolo);
}

bool TKitBALSelfCheckout::EnviaPreco(double aValor, int aMillisecTimeOut)
{
    // Six digits of cents: a larger price would go out as its first six
    // digits, a wrong price on the scale's display and label.
    if (!std::isfinite(aValor) || aValor < 0 || std::llround(aValor * 100) > 999999)
        throw EKitBAL("Preço por kg inválido para a balança: o valor deve estar entre 0,00 e 9.999,99");
    // The limit above is checked on the rounded cents, so the text here has exactly six digits:
    // 12.5 becomes 1250 and goes out as "001250" between STX and ETX.
    const std::string digitos = PadLeft(std::to_string(std::llround(aValor * 100)), 6, '0');
    const std::string quadro = std::string(1, STX) + digitos + std::string(1, ETX);
    GravarLog(" - " + Hora() + " TX -> " + quadro);
    fpDevice->LimpaBuffer();
    fpDevice->EnviaString(quadro);
    Pausar(200);
    // True needs an answer of exactly one ACK; silence, a refusal or extra bytes count as failure.
    return fpDevice->LeResposta(aMillisecTimeOut) == std::string(1, ACK);
}

double TKitBALToledo::InterpretarRepostaPeso(const std::string& a)
{
    if (a.empty()) return 0;
    // P is the last STX, so when several frames have arrived the latest is read; s is the first
    // one and serves the P03 test below.
    const long P = PosUltimo(std::string(1, STX), a);
    const long tam = static_cast<long>(a.size());
    std::string campo;
    const long etx = Pos(std::string(1, ETX), a, P + 1);
    const long s = Pos(std::string(1, STX), a);
    long e = s > 0 ? Pos(std::string(1, CR), a, s + 1) : Pos(std::string(1, CR), a);
    if (e == 0) e = tam + 1;
    // The order of the tests matters. This frame also holds an ETX, so the Protocolo B branch
    // would claim it if it were tested earlier.
    if (Copia(a, P + 1, 2) == "02" && Caractere(a, P + 60) == ETX) {
        campo = Trim(Copia(a, P + 6, 6));
        // Without an STX, P is 0, and the copy has to start at character 1.
        const long ini = std::max(P, 1L);
        fpUltimaResposta = Copia(a, ini, etx - ini);
        fpProtocolo = "Protocolo Eth";
    } else if (Caractere(a, P + 21) == CR) {
        campo = Trim(Copia(a, P + 2, 6));
        if (Bit3(a, 9)) fpDecimais = 100;
        fpProtocolo = "Protocolo A";
    } else if (etx > 0) {
        // STX, "01250", ETX gives P = 1 and etx = 7, so five characters are cut; with the divisor
        // 1000 they are 1.25 kg.
        campo = Trim(Copia(a, P + 1, etx - P - 1));
        fpProtocolo = "Protocolo B";
    } else if ((a[0] == STX && Caractere(a, 17) == CR) || e - s == 16) {
        const std::string f = Copia(a, s, e - s + 1);
        if (Bit3(f, 2)) fpDecimais = 100;
        campo = Copia(f, 5, 6);
        fpProtocolo = "Protocolo P03";
    } else {
        const long cr = Pos(std::string(1, CR), a, P + 1);
        if (cr > 0) {
            campo = Trim(Copia(a, P + 1, cr - P - 1));
            fpProtocolo = "Protocolo C";
        } else {
            // With no terminator the rest of the text is used and fpProtocolo keeps its earlier
            // value.
            campo = Trim(Copia(a, P + 1, tam));
        }
        campo = ReplaceAll(campo, "kg", "");
    }
    return LeCampo(campo);
}

double TKitBALRamuza::InterpretarRepostaPeso(const std::string& a)
{
    if (a.empty()) return 0;
    const long P = PosUltimo(std::string(1, STX), a);
    std::string campo;
    const long etx = Pos(std::string(1, ETX), a, P + 1);
    // An ETX after the last STX marks SOF5A and a CR marks SOF06. With neither, the rest of the
    // text is read and fpProtocolo stays as it was.
    if (etx > 0) {
        campo = Trim(Copia(a, P + 1, etx - P - 1));
        fpProtocolo = "Protocolo SOF5A";
    } else {
        const long cr = Pos(std::string(1, CR), a, P + 1);
        if (cr > 0) {
            campo = Trim(Copia(a, P + 1, cr - P - 1));
            fpProtocolo = "Protocolo SOF06";
        } else {
            campo = Trim(Copia(a, P + 1, static_cast<long>(a.size())));
        }
        campo = ReplaceAll(campo, "kg", "");
    }
    return LeCampo(campo);
}

void TKitBALToledo2090::SolicitarPeso()
{
    // This indicator loses its answer when the input is purged first.
    GravarLog(" - " + Hora() + " TX -> " + std::string(1, ENQ));
    fpDevice->EnviaString(std::string(1, ENQ));
}

double TKitBALToledo2090::InterpretarRepostaPeso(const std::string& a)
{
    if (a.empty()) return -9;
    int divisor = 100;
    const auto linhas = pdv::LinhasDoTexto(a, {.fim = pdv::CorteDeLinhas::Fim::CRouLF});
    // The second line is used, since the first may have begun before the reading did. With fewer
    // than two lines L is empty and fails the STX test, giving -9.
    const std::string L = linhas.size() > 1 ? linhas[1] : std::string();
    if (Caractere(L, 2) != STX && Caractere(L, 1) != STX) return -9;
    if (L.size() != 17 && L.size() != 16) return -9;
    // The line length selects the scale of the number: "0001250" is 1.25 in a line of 16
    // characters and 12.5 in one of 17.
    if (L.size() == 16) divisor = 1000;
    const std::string campo = NormalizaSeparadores(Copia(L, 5, 7));
    if (campo.empty()) return -9;
    const auto v = RegraDecimal(campo, divisor);
    if (!v) return -9;
    // "r" makes the weight negative, so 1.25 returns -1.25, while "s" replaces it with the code
    // -10.
    switch (Minuscula(Caractere(L, 3))) {
    case 'r': return -*v;
    case 's': return -10;
    default: return *v;
    }
}

double TKitBALToledo2090N::InterpretarRepostaPeso(const std::string& a)
{
    const long S = Pos(std::string(1, STX), a);
    long E = Pos(std::string(1, ETX), a, S + 1);
    if (E == 0) E = static_cast<long>(a.size()) + 1;
    // Keeps the frame without its ETX as the stored answer, dropping whatever surrounded it.
    fpUltimaResposta = Copia(a, S, E - S);
    const std::string peso = Trim(Copia(a, S + 4, 6));
    const std::string tara = Trim(Copia(a, S + 10, 6));
    if (peso.empty()) return 0;
    const auto p = RegraDecimal(NormalizaSeparadores(peso), 1000);
    // The tare needs no divisor because just its sign is used. Weight and tare must both be
    // readable, or the result is 0.
    const auto t = LeDecimal(tara);
    if (!p || !t) return 0;
    const char status = Minuscula(Caractere(a, 3));
    // The meaning of the status letter depends on the tare: "s" is -10 without a tare and 0 with
    // one, and the unstable letter is "x" without and "y" with it.
    if (*t <= 0) {
        switch (status) {
        case 'x': return -1;
        case 'r': return -2;
        case 's': return -10;
        default: return *p;
        }
    }
    switch (status) {
    case 'y': return -1;
    case 's': return 0;
    default: return *p;
    }
}

// Each of the five reads has the full time-out, so a call can last about five times
// MillisecTimeOut. An exception at any of them ends the series with -9, even if earlier lines were
// good.
void TKitBALToledo2180::LeSerial(int MillisecTimeOut)
{
    fpUltimoPesoLido = 0;
    double leitura[5] = {};
    try {
        for (double& l : leitura) {
            fpUltimaResposta = fpDevice->LeAteTerminador(MillisecTimeOut, std::string(1, CR));
            GravarLog(" - " + Hora() + " RX <- " + fpUltimaResposta);
            l = InterpretarRepostaPeso(fpUltimaResposta);
        }
        // The first two lines may be left from before the request.
        fpUltimoPesoLido = (leitura[2] != leitura[3] || leitura[3] != leitura[4]) ? -1 : leitura[4];
    } catch (...) {
        fpUltimoPesoLido = -9;
    }
    GravarLog("              UltimoPesoLido: " + ValorTexto(fpUltimoPesoLido) + " - Resposta: " + fpUltimaResposta);
}

double TKitBALToledo2180::InterpretarRepostaPeso(const std::string& a)
{
    if (a.empty()) return 0;
    const long crase = Pos("`", a);
    const std::string campo = crase == 0 ? std::string("I") : Copia(a, crase + 1, 6);
    // The six characters after the backtick are read at face value, with no divisor: "001250" is
    // 1250.
    return LeDecimal(NormalizaSeparadores(campo)).value_or(0);
}

double TKitBALToledo9091_8530_8540::InterpretarRepostaPeso(const std::string& a)
{
    if (a.empty() || Pos(std::string(1, STX), a) == 0) return -9;
    // A blank at position 4 moves the field one place on, to 5 to 10 in place of 4 to 9. The
    // result is a whole number without scaling, so "001250" gives 1250.
    const std::string campo = Caractere(a, 4) == ' ' ? Copia(a, 5, 6) : Copia(a, 4, 6);
    return static_cast<double>(LeInteiro(campo).value_or(0));
}

double TKitBALToledoBCS21::InterpretarRepostaPeso(const std::string& a)
{
    if (a.empty()) return 0;
    const long P = PosUltimo(std::string(1, STX), a);
    long E = Pos(std::string(1, CR), a, P + 1);
    if (E == 0) E = static_cast<long>(a.size()) + 1;
    const std::string campo = NormalizaSeparadores(Trim(Copia(a, P + 1, E - P - 1)));
    // The first two characters decide the result: "S+001.250" returns 1.25, "S-" returns -2, and
    // "D" with either sign returns -1. A stable prefix with an unreadable number is a failure, -9,
    // and not a weight of 0.
    const std::string st = UpperCase(Copia(campo, 1, 2));
    if (st == "S+") {
        const auto v = LeDecimal(Copia(campo, 3, 8));
        return v ? *v : -9;
    }
    if (st == "S-") return -2;
    if (st == "D+" || st == "D-") return -1;
    return 0;
}

}  // namespace pdv
