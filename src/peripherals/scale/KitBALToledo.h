/*
 * Declares the Toledo and Ramuza models. TKitBALSelfCheckout holds what the two self-checkout
 * models share: the tare, zero and display commands, the price frame, the conversion of a cut
 * field and the logged read. Its subclasses add the recognition of their frames and publish the
 * shared steps through the virtual methods. The remaining models derive from TKitBALClass,
 * directly or through TKitBALToledo2180, and mainly supply their own parse.
 */
#pragma once
// Toledo scales and indicators, and Ramuza scales (which share the Toledo
// self-checkout frame structure).
#include "peripherals/scale/KitBALClass.h"

namespace pdv {

// Base for the self-checkout models. It has no parse of its own: a subclass cuts out the field,
// sets fpProtocolo and ends in LeCampo.
class TKitBALSelfCheckout : public TKitBALClass {
public:
    using TKitBALClass::TKitBALClass;
    // The same byte toggles tare (and the display) on and off.
    void AtivarTara() { Comando("T", " Ativar Tara"); }
    // The object does not track the state of the scale. The two tare methods differ just in the
    // log text, so calling AtivarTara twice switches the tare on and off again.
    void DesativarTara() { Comando("T", " Desativar Tara"); }
    void ZerarDispositivo() { Comando("Z", " Zerar Dispositivo"); }
    void LigarDisplay() { Comando("L", " LigarDisplay"); }
    void DesligarDisplay() { Comando("L", " DesligarDisplay"); }

protected:
    // Turns signed masks such as "+III,III" into plain status letters and removes the remaining
    // signs.
    std::string PadronizarResposta(const std::string& texto);
    // Steps shared by Toledo and Ramuza once the field is cut out.
    double LeCampo(const std::string& campo);
    // STX + price in cents (6 digits) + ETX; true on ACK.
    bool EnviaPreco(double aValor, int aMillisecTimeOut);
    void LeSerialComProtocolo(int MillisecTimeOut);
    // Set by the parse when it recognises a frame and printed by LeSerialComProtocolo; an answer
    // without a known terminator leaves it unchanged.
    std::string fpProtocolo = "Não Definido";
    // Divisor for a weight without a separator: "01250" is 1.250 kg with 1000 and 12.50 kg with
    // 100.
    int fpDecimais = 1000;

private:
    void Comando(const char* byte, const char* log);
};

class TKitBALToledo : public TKitBALSelfCheckout {
public:
    explicit TKitBALToledo(TKitBAL* o) : TKitBALSelfCheckout(o) { fpModeloStr = "Toledo"; }
    void LeSerial(int MillisecTimeOut) override { LeSerialComProtocolo(MillisecTimeOut); }
    double InterpretarRepostaPeso(const std::string& aResposta) override;
    bool EnviarPrecoKg(double aValor, int aMillisecTimeOut) override { return EnviaPreco(aValor, aMillisecTimeOut); }
    const std::string& Protocolo() const { return fpProtocolo; }
    int Decimais() const { return fpDecimais; }
};

// Its parse leaves fpDecimais at 1000, so whole numbers are read as grams.
class TKitBALRamuza : public TKitBALSelfCheckout {
public:
    explicit TKitBALRamuza(TKitBAL* o) : TKitBALSelfCheckout(o) { fpModeloStr = "Ramuza"; }
    void LeSerial(int MillisecTimeOut) override { LeSerialComProtocolo(MillisecTimeOut); }
    double InterpretarRepostaPeso(const std::string& aResposta) override;
    bool EnviarPrecoKg(double aValor, int aMillisecTimeOut) override { return EnviaPreco(aValor, aMillisecTimeOut); }
    const std::string& Protocolo() const { return fpProtocolo; }
};

// Overrides the request because this model must not have its input emptied before ENQ is sent.
class TKitBALToledo2090 : public TKitBALClass {
public:
    explicit TKitBALToledo2090(TKitBAL* o) : TKitBALClass(o) { fpModeloStr = "Toledo 2090"; }
    void SolicitarPeso() override;
    double InterpretarRepostaPeso(const std::string& aResposta) override;
};

class TKitBALToledo2090N : public TKitBALClass {
public:
    explicit TKitBALToledo2090N(TKitBAL* o) : TKitBALClass(o) { fpModeloStr = "Toledo 2090N"; }
    double InterpretarRepostaPeso(const std::string& aResposta) override;
};

// Five lines in a row; the last three must agree.
class TKitBALToledo2180 : public TKitBALClass {
public:
    explicit TKitBALToledo2180(TKitBAL* o) : TKitBALClass(o) { fpModeloStr = "Toledo 2180"; }
    void LeSerial(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(const std::string& aResposta) override;
};

// Reads and parses exactly as TKitBALToledo2180; the name set here replaces the one from its
// constructor.
class TKitBALToledoTi420 : public TKitBALToledo2180 {
public:
    explicit TKitBALToledoTi420(TKitBAL* o) : TKitBALToledo2180(o) { fpModeloStr = "Toledo Ti420"; }
};

// Returns the whole number in the frame without a divisor, and -9 when there is no STX.
class TKitBALToledo9091_8530_8540 : public TKitBALClass {
public:
    explicit TKitBALToledo9091_8530_8540(TKitBAL* o) : TKitBALClass(o) { fpModeloStr = "Toledo 9091 8530 8540"; }
    double InterpretarRepostaPeso(const std::string& aResposta) override;
};

class TKitBALToledoBCS21 : public TKitBALClass {
public:
    explicit TKitBALToledoBCS21(TKitBAL* o) : TKitBALClass(o) { fpModeloStr = "Toledo BCS21"; }
    double InterpretarRepostaPeso(const std::string& aResposta) override;

private:
    int fpDecimais = 1000;
};

}  // namespace pdv
