/*
 * Holds the locale-free text parsers shared by the protocols and the generic protocol they derive
 * from. A weighing goes from LePeso to SolicitarPeso, then after a pause to LeSerial, which reads
 * one answer, has InterpretarRepostaPeso turn it into kilograms or a negative status, and logs the
 * result. The outcome stays in fpUltimoPesoLido and fpUltimaResposta, which the component reads
 * afterwards. Models override single steps of this path, so the order of the steps and the meaning
 * of the status codes are shared by them.
 */
#include "peripherals/scale/KitBALClass.h"

#include "peripherals/scale/KitBAL.h"
#include "platform/kit/KitDateTime.h"
#include "platform/kit/KitStr.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <thread>

namespace pdv {

namespace balanca {

// Copia("ABCDE", 2, 3) gives "BCD". A start below 1 moves to 1 without shortening n, so
// Copia("ABC", 0, 2) gives "AB"; callers pass the 0 of a failed Pos this way. A count past the end
// is cut at the end.
std::string Copia(const std::string& s, long pos, long n)
{
    if (n <= 0) return {};
    if (pos < 1) pos = 1;
    if (pos > static_cast<long>(s.size())) return {};
    return s.substr(static_cast<size_t>(pos - 1), static_cast<size_t>(n));
}

long Pos(const std::string& sub, const std::string& s, long desde)
{
    // A start past the end means "absent", so searching from S + 1 needs no check when S is the
    // last character. Pos("C", "ABCABC", 4) gives 6, counted from the start of the text and not
    // from desde.
    if (sub.empty() || desde < 1 || desde > static_cast<long>(s.size())) return 0;
    const size_t p = s.find(sub, static_cast<size_t>(desde - 1));
    return p == std::string::npos ? 0 : static_cast<long>(p) + 1;
}

long PosUltimo(const std::string& sub, const std::string& s)
{
    if (sub.empty()) return 0;
    const size_t p = s.rfind(sub);
    return p == std::string::npos ? 0 : static_cast<long>(p) + 1;
}

char Caractere(const std::string& s, long pos)
{
    if (pos < 1 || pos > static_cast<long>(s.size())) return '\0';
    return s[static_cast<size_t>(pos - 1)];
}

std::string NormalizaSeparadores(const std::string& s)
{
    std::string r = s;
    // Thousands separators are not removed: "1.234,5" becomes "1,234,5", which LeDecimal then
    // rejects for its second separator.
    for (char& c : r)
        if (c == '.' || c == ',') c = kSeparador;
    return r;
}

namespace {

constexpr int kMaxDigitos = 15;  // exact in a double

double Potencia10(int n)
{
    // Powers of ten up to 10^22 are exact in a double, which is why LeDecimal accepts no more than
    // 22 decimals.
    double p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

}  // namespace

// Collects the digits as one whole number and divides once at the end: "0,290" gives 290 with 3
// decimals, so 290 / 1000. ",5" and "5," are accepted; a lone sign, a blank after the sign or a
// unit such as "kg" yields no value.
std::optional<double> LeDecimal(const std::string& sIn, char separador)
{
    size_t i = 0, f = sIn.size();
    while (i < f && sIn[i] == ' ') ++i;
    while (f > i && sIn[f - 1] == ' ') --f;
    if (i == f) return std::nullopt;
    bool negativo = false;
    if (sIn[i] == '+' || sIn[i] == '-') {
        negativo = sIn[i] == '-';
        ++i;
    }
    std::int64_t mantissa = 0;
    int digitos = 0, significativos = 0, decimais = 0;
    bool viuSeparador = false;
    for (; i < f; ++i) {
        const char c = sIn[i];
        if (c >= '0' && c <= '9') {
            ++digitos;
            // Counted before leading zeros are skipped, otherwise "0,05" would lose a decimal and
            // read as 0.5.
            if (viuSeparador) ++decimais;
            // Leading zeros do not count against the digits a double holds.
            if (mantissa == 0 && c == '0') continue;
            if (++significativos > kMaxDigitos) return std::nullopt;
            mantissa = mantissa * 10 + (c - '0');
        } else if (c == separador && !viuSeparador) {
            viuSeparador = true;
        } else {
            return std::nullopt;
        }
    }
    if (digitos == 0 || decimais > 22) return std::nullopt;
    // Both operands are exact, so the quotient is the double nearest to the
    // decimal the scale sent (0,290 -> 0.29, never 0.2899...).
    const double v = static_cast<double>(mantissa) / Potencia10(decimais);
    return negativo ? -v : v;
}

std::optional<std::int64_t> LeInteiro(const std::string& s)
{
    size_t i = 0, f = s.size();
    while (i < f && s[i] == ' ') ++i;
    while (f > i && s[f - 1] == ' ') --f;
    if (i == f) return std::nullopt;
    bool negativo = false;
    if (s[i] == '+' || s[i] == '-') {
        negativo = s[i] == '-';
        ++i;
    }
    if (i == f) return std::nullopt;
    std::int64_t v = 0;
    int digitos = 0;
    for (; i < f; ++i) {
        const char c = s[i];
        if (c < '0' || c > '9') return std::nullopt;
        if (v == 0 && c == '0') continue;
        // Fifteen significant digits fit easily in 64 bits, so the accumulation cannot overflow;
        // zero padding is not counted.
        if (++digitos > kMaxDigitos) return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return negativo ? -v : v;
}

std::optional<double> RegraDecimal(const std::string& campo, int divisor)
{
    // A separator in the field means the scale already placed the decimals, and the divisor is
    // ignored: with 1000, both "1,250" and "01250" give 1.25. A divisor of 0 counts as 1.
    if (campo.find(kSeparador) != std::string::npos) return LeDecimal(campo);
    const auto n = LeInteiro(campo);
    if (!n) return std::nullopt;
    return static_cast<double>(*n) / (divisor == 0 ? 1 : divisor);
}

double CodigoStatus(const std::string& campo, double outro)
{
    // Only the first character decides, and only in upper case; an empty field falls to the given
    // value.
    switch (campo.empty() ? '\0' : campo[0]) {
    case 'I': return -1;
    case 'N': return -2;
    case 'S': return -10;
    default: return outro;
    }
}

std::string ValorTexto(double v)
{
    char buf[40];
    // Six significant digits, so a log line may show less than was read: 1234.567 appears as
    // 1234.57.
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

}  // namespace balanca

using namespace balanca;

namespace {

}  // namespace

TKitBALClass::TKitBALClass(TKitBAL* owner)
{
    if (!owner) throw EKitBAL("Essa Classe deve ser instanciada por TKitBAL");
    // A plain pointer into the owner, so a protocol object must not outlive its component. The
    // defaults are applied before the body of a derived constructor runs, which can then set its
    // own parameters on top.
    fpDevice = &owner->Device();
    fpDevice->SetDefaultValues();
}

TKitBALClass::~TKitBALClass() = default;

std::string TKitBALClass::Hora() { return pdv::AgoraComMilissegundos("%H:%M:%S"); }

void TKitBALClass::Pausar(int ms)
{
    if (Pausa) {
        Pausa(ms);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void TKitBALClass::GravarLog(const std::string& textoIn, bool traduz, bool adicionaTempo)
{
    if (!OnGravarLog && ArqLOG.empty()) return;
    std::string texto = textoIn;
    if (traduz) {
        std::string t;
        // Control bytes become their decimal code in brackets, so ENQ shows as "[5]".
        for (unsigned char c : texto) t += c < 32 ? "[" + std::to_string(c) + "]" : std::string(1, char(c));
        texto = t;
    }
    bool tratado = false;
    // The handler gets the line without the time stamp, which is added only for the file.
    if (OnGravarLog) OnGravarLog(texto, tratado);
    if (tratado || ArqLOG.empty()) return;
    try {
        if (adicionaTempo) texto = "-- " + pdv::AgoraComMilissegundos("%d/%m %H:%M:%S") + " - " + texto;
        std::ofstream f(ArqLOG, std::ios::app | std::ios::binary);
        if (f) f << texto << "\r\n";
    } catch (...) {
        // A log that cannot be written never stops a weighing.
    }
}

void TKitBALClass::Ativar()
{
    if (fAtivo) return;
    const std::string linha(80, '-');
    GravarLog("\r\n" + linha + "\r\n" + "ATIVAR - " + pdv::AgoraComMilissegundos("%d/%m/%y %H:%M:%S") + " - Modelo: " + fpModeloStr +
              " - Porta: " + fpDevice->Porta() + "         Device: " + DeviceTipoNome(fpDevice->Tipo()) + " " +
              fpDevice->ParamsString() + "\r\n" + linha + "\r\n");
    // With an empty port no device is opened, yet the protocol counts as active.
    if (!fpDevice->Porta().empty()) fpDevice->Ativar();
    fAtivo = true;
    fpUltimaResposta.clear();
    fpUltimoPesoLido = 0;
}

void TKitBALClass::Desativar()
{
    if (!fAtivo) return;
    if (!fpDevice->Porta().empty()) fpDevice->Desativar();
    fAtivo = false;
}

void TKitBALClass::SolicitarPeso()
{
    GravarLog(" - " + Hora() + " TX -> " + std::string(1, ENQ));
    // Old bytes are dropped before the request, so a late answer to an earlier one is not read as
    // the new weight.
    fpDevice->LimpaBuffer();
    fpDevice->EnviaString(std::string(1, ENQ));
}

void TKitBALClass::LeEInterpreta(int MillisecTimeOut)
{
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    try {
        // The answer is stored before it is interpreted, because some parsers read or replace
        // fpUltimaResposta. If the parser throws, the text stays available beside the -9.
        fpUltimaResposta = fpDevice->LeResposta(MillisecTimeOut);
        GravarLog(" - " + Hora() + " RX <- " + fpUltimaResposta);
        fpUltimoPesoLido = InterpretarRepostaPeso(fpUltimaResposta);
    } catch (...) {
        fpUltimoPesoLido = -9;
    }
}

void TKitBALClass::LeSerial(int MillisecTimeOut)
{
    LeEInterpreta(MillisecTimeOut);
    GravarLog("              UltimoPesoLido: " + ValorTexto(fpUltimoPesoLido) + " - Resposta: " + fpUltimaResposta);
}

double TKitBALClass::LePeso(int MillisecTimeOut)
{
    // The generic protocol repeats the request while the weight is unstable; a model that keeps
    // this method asks once and returns whatever came, -1 included.
    if (fpModeloStr == "Generica") return AguardarRespostaPeso(MillisecTimeOut, true);
    SolicitarPeso();
    Pausar(200);
    LeSerial(MillisecTimeOut);
    return fpUltimoPesoLido;
}

double TKitBALClass::AguardarRespostaPeso(int MillisecTimeOut, bool ReenviarSolicitacao)
{
    using Clock = std::chrono::steady_clock;
    double peso = -1;
    const auto limite = Clock::now() + std::chrono::milliseconds(MillisecTimeOut);
    // Only -1 keeps the loop going; 0, a weight or another status ends it. With a timeout of 0
    // nothing is read and -1 returns.
    while (peso == -1 && Clock::now() < limite) {
        if (ReenviarSolicitacao) {
            SolicitarPeso();
            Pausar(200);
        }
        const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(limite - Clock::now()).count();
        // Each read gets at least 1000 ms, so the call can pass its limit: a round begun 2900 ms
        // into 3000 pauses until 3100 and may then wait until about 4100.
        LeSerial(static_cast<int>(std::max<long long>(resta, 1000)));
        peso = fpUltimoPesoLido;
    }
    return peso;
}

double TKitBALClass::InterpretarRepostaPeso(const std::string& aResposta)
{
    if (aResposta.empty() || (PosIni == 0 && PosFim == 0)) return 0;
    // PosFim is used as a length and not as an end position: 2 and 5 take characters 2 to 6, so
    // STX followed by "01250" gives 1.25.
    const std::string texto = NormalizaSeparadores(Trim(Copia(aResposta, PosIni, PosFim)));
    if (const auto v = RegraDecimal(texto, 1000)) return *v;
    return CodigoStatus(texto);
}

bool TKitBALClass::EnviarPrecoKg(double, int)
{
    // Models without a price display keep this version, so the caller gets an exception and not a
    // false result.
    throw EKitBAL("Modelo " + fpModeloStr + " não possui essa funcionalidade");
}

}  // namespace pdv
