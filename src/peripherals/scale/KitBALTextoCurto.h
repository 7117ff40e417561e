/*
 * Declares the counter scale models, each as a thin class over the common reading cycle. A model
 * names itself in its constructor and overrides just the steps where it differs: the request
 * (SolicitarPeso), the read (LeSerial), the whole cycle (LePeso) or the parse
 * (InterpretarRepostaPeso). Deriving from TKitBALAguarda adds the retry on an unstable weight;
 * deriving straight from TKitBALClass does not. PDV_BAL_MODELO is also used by headers that
 * include this one.
 */
#pragma once
// Counter scales that answer a request (or transmit on their own) with a
// short text holding the weight.
#include "peripherals/scale/KitBALClass.h"

namespace pdv {

// Place it in the public part of the class, with Base as the direct base. The name is set in the
// constructor body, after Base has run, so it replaces a name given by the base.
#define PDV_BAL_MODELO(Classe, Base, Nome)                              \
    explicit Classe(TKitBAL* o) : Base(o) { fpModeloStr = Nome; }

// Request re-sent while the scale reports an unstable weight.
class TKitBALAguarda : public TKitBALClass {
public:
    using TKitBALClass::TKitBALClass;
    // The true marks a scale that has to be asked; TKitBALLider passes false because it transmits
    // unasked.
    double LePeso(int MillisecTimeOut) override { return AguardarRespostaPeso(MillisecTimeOut, true); }
};

class TKitBALFilizola : public TKitBALAguarda {
public:
    PDV_BAL_MODELO(TKitBALFilizola, TKitBALAguarda, "Filizola")
    double InterpretarRepostaPeso(const std::string& a) override;
};

class TKitBALUrano : public TKitBALAguarda {
public:
    PDV_BAL_MODELO(TKitBALUrano, TKitBALAguarda, "Urano")
    double InterpretarRepostaPeso(const std::string& a) override;
};

// Changes the request and the name; the parse and the retry come from TKitBALUrano.
class TKitBALUranoUDC : public TKitBALUrano {
public:
    explicit TKitBALUranoUDC(TKitBAL* o) : TKitBALUrano(o) { fpModeloStr = "UranoUDC"; }
    void SolicitarPeso() override;
};

// Carries the same model name as TKitBALUrano, so fpModeloStr cannot tell the two apart. It does
// not derive from it, has its own answer layout and reads once without retry.
class TKitBALUranoPOP : public TKitBALClass {
public:
    PDV_BAL_MODELO(TKitBALUranoPOP, TKitBALClass, "Urano")
    double LePeso(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(const std::string& a) override;
};

class TKitBALRinnert : public TKitBALAguarda {
public:
    PDV_BAL_MODELO(TKitBALRinnert, TKitBALAguarda, "Rinnert")
    double InterpretarRepostaPeso(const std::string& a) override;
};

// Shares its parser with TKitBALRinnert; a flag adds the digit filter for answers without a
// closing ETX.
class TKitBALMuller : public TKitBALAguarda {
public:
    PDV_BAL_MODELO(TKitBALMuller, TKitBALAguarda, "Muller")
    double InterpretarRepostaPeso(const std::string& a) override;
};

// Four lines in a row; the last three must agree.
class TKitBALLucasTec : public TKitBALClass {
public:
    PDV_BAL_MODELO(TKitBALLucasTec, TKitBALClass, "LucasTec")
    void LeSerial(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(const std::string& a) override;
};

// Asks with the letter "P" and reads the weight after the last tab of the answer.
class TKitBALMagna : public TKitBALClass {
public:
    PDV_BAL_MODELO(TKitBALMagna, TKitBALClass, "Magna")
    void SolicitarPeso() override;
    double InterpretarRepostaPeso(const std::string& a) override;
};

class TKitBALDigitron : public TKitBALClass {
public:
    PDV_BAL_MODELO(TKitBALDigitron, TKitBALClass, "Digitron")
    double InterpretarRepostaPeso(const std::string& a) override;
};

// Differs from TKitBALDigitron in the framing: leading letters are removed in place of STX and
// ETX.
class TKitBALDigitron_UL : public TKitBALClass {
public:
    PDV_BAL_MODELO(TKitBALDigitron_UL, TKitBALClass, "Digitron_UL")
    double InterpretarRepostaPeso(const std::string& a) override;
};

class TKitBALMagellan : public TKitBALClass {
public:
    PDV_BAL_MODELO(TKitBALMagellan, TKitBALClass, "Magellan")
    void SolicitarPeso() override;
    double InterpretarRepostaPeso(const std::string& a) override;
    // Gives the divisor as the latest parse left it.
    int Decimais() const { return fpDecimais; }

private:
    // Divisor for a weight sent without a separator: with 1000, "01250" is 1.250 kg; with 100 it
    // is 12.50 kg.
    int fpDecimais = 1000;
};

// Transmits frames on its own: no request.
class TKitBALLider : public TKitBALClass {
public:
    PDV_BAL_MODELO(TKitBALLider, TKitBALClass, "Lider")
    double LePeso(int MillisecTimeOut) override { return AguardarRespostaPeso(MillisecTimeOut, false); }
    // Reads and parses through the common step, then logs the result next to the answer.
    void LeSerial(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(const std::string& a) override;
};

class TKitBALSaturno : public TKitBALClass {
public:
    PDV_BAL_MODELO(TKitBALSaturno, TKitBALClass, "Saturno")
    double InterpretarRepostaPeso(const std::string& a) override;
};

// The digits arrive in reverse order and are turned round before the parse.
class TKitBALAFTS : public TKitBALClass {
public:
    PDV_BAL_MODELO(TKitBALAFTS, TKitBALClass, "AFTS")
    double InterpretarRepostaPeso(const std::string& a) override;
};

class TKitBALMicheletti : public TKitBALClass {
public:
    PDV_BAL_MODELO(TKitBALMicheletti, TKitBALClass, "Micheletti")
    double InterpretarRepostaPeso(const std::string& a) override;
};

class TKitBALAlfa : public TKitBALClass {
public:
    PDV_BAL_MODELO(TKitBALAlfa, TKitBALClass, "Alfa")
    double InterpretarRepostaPeso(const std::string& a) override;
};

class TKitBALCapital : public TKitBALClass {
public:
    PDV_BAL_MODELO(TKitBALCapital, TKitBALClass, "Capital")
    double InterpretarRepostaPeso(const std::string& a) override;
};

// ENQ and "D05"; the generic parse (PosIni, PosFim).
class TKitBALMarte : public TKitBALClass {
public:
    PDV_BAL_MODELO(TKitBALMarte, TKitBALClass, "Marte")
    void SolicitarPeso() override;
};

}  // namespace pdv
