#pragma once
// The generic serial-scale protocol and the base of every model's protocol:
// what to send to ask for a weight, how to read the answer and how to turn
// it into kilograms or a status code.
//
// Result of a read (the same for every model): above 0 the weight in
// kilograms; 0 no weight (empty or unrecognised answer, or nothing on the
// plate); -1 unstable; -2 negative; -9 the read failed; -10 overload;
// -11 and -12 model status codes. Toledo 2090 may also return a real
// negative weight.
//
// Answers are read without the locale: every parse works on the bytes as
// they arrived and never reads or changes a process-wide number setting.
#include "platform/device/KitDevice.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace pdv {

class TKitBAL;

class EKitBAL : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ALogLine, Tratado: a handler that sets Tratado keeps the line from the file.
using TKitGravarLog = std::function<void(const std::string& linha, bool& tratado)>;
// The protocols' fixed pauses (milliseconds); the screen hands in one that
// keeps repainting, tests one that returns at once.
using TKitBALPausa = std::function<void(int ms)>;

namespace balanca {

constexpr char STX = 0x02, ETX = 0x03, EOT = 0x04, ENQ = 0x05, ACK = 0x06, CR = 0x0D, LF = 0x0A, SOH = 0x01;
// The same bytes as texts, for the frames that are composed and searched as text.
inline const std::string kSTX(1, STX), kETX(1, ETX), kCR(1, CR), kLF(1, LF);

// The decimal separator the scales' texts are normalised to (the Brazilian
// number format the checkout runs under). Fixed here: no parse depends on
// the machine's locale.
constexpr char kSeparador = ',';

// 1-based text positions, as the scale manuals count them.
std::string Copia(const std::string& s, long pos, long n);  // pos < 1 reads as 1
long Pos(const std::string& sub, const std::string& s, long desde = 1);  // 0: absent
long PosUltimo(const std::string& sub, const std::string& s);
char Caractere(const std::string& s, long pos);  // '\0' outside the text

// Every "." and "," becomes kSeparador.
std::string NormalizaSeparadores(const std::string& s);
// A decimal number with kSeparador as its only separator: blanks around it,
// an optional sign, at most 15 digits. Exact: "0,290" is the double nearest
// to 0.29.
std::optional<double> LeDecimal(const std::string& s, char separador = kSeparador);
// A whole number (optional sign, at most 15 digits).
std::optional<std::int64_t> LeInteiro(const std::string& s);
// With kSeparador: a decimal number; without: a whole number over divisor.
std::optional<double> RegraDecimal(const std::string& campo, int divisor);
// The first character of a field that is not a number: "I" -1, "N" -2,
// "S" -10, anything else the given value.
double CodigoStatus(const std::string& campo, double outro = 0);
// Text of a result in the logs ("1.25", "-9").
std::string ValorTexto(double v);

}  // namespace balanca

class TKitBALClass {
public:
    // Only a scale component may own a protocol object.
    explicit TKitBALClass(TKitBAL* owner);
    virtual ~TKitBALClass();
    TKitBALClass(const TKitBALClass&) = delete;
    TKitBALClass& operator=(const TKitBALClass&) = delete;

    virtual double AguardarRespostaPeso(int MillisecTimeOut, bool ReenviarSolicitacao);
    virtual void Ativar();
    virtual void Desativar();
    virtual void SolicitarPeso();
    virtual void LeSerial(int MillisecTimeOut);
    virtual double LePeso(int MillisecTimeOut);
    virtual double InterpretarRepostaPeso(const std::string& aResposta);
    // aValor in reais per kilogram.
    virtual bool EnviarPrecoKg(double aValor, int aMillisecTimeOut);

    const std::string& ModeloStr() const { return fpModeloStr; }
    bool Ativo() const { return fAtivo; }
    void SetAtivo(bool v) { v ? Ativar() : Desativar(); }
    std::string ArqLOG;
    TKitGravarLog OnGravarLog;
    int PosIni = 0;
    int PosFim = 0;
    TKitBALPausa Pausa;
    const std::string& UltimaResposta() const { return fpUltimaResposta; }
    double UltimoPesoLido() const { return fpUltimoPesoLido; }

protected:
    // One answer read and interpreted; a device failure counts as -9. Each
    // model logs the outcome its own way afterwards.
    void LeEInterpreta(int MillisecTimeOut);
    void GravarLog(const std::string& texto, bool traduz = false, bool adicionaTempo = true);
    void Pausar(int ms);
    static std::string Hora();  // hh:nn:ss:zzz

    bool fAtivo = false;
    TKitDevice* fpDevice;
    std::string fpModeloStr = "Generica";
    double fpUltimoPesoLido = 0;
    std::string fpUltimaResposta;
};

}  // namespace pdv
