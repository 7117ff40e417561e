/*
 * Declares the indicator models as classes that differ mainly in InterpretarRepostaPeso, the step
 * that turns a raw answer into a weight. The base class decides how a reading runs: models under
 * TKitBALAguarda ask again while the weight is unstable, while those under TKitBALClass use its
 * plain cycle or override LePeso. Models that talk differently also replace SolicitarPeso or
 * LeSerial. Most constructors come from PDV_BAL_MODELO, so KitBALTextoCurto.h has to be included
 * before these classes.
 */
#pragma once
// Weighing indicators and industrial scales whose answers carry a status
// field beside the weight (stable, unstable, overload, gross or net).
#include "peripherals/scale/KitBALTextoCurto.h"

namespace pdv {

// Listens (no request) until a weight above 0 or the time-out.
class TKitBALLibratek : public TKitBALClass {
public:
    explicit TKitBALLibratek(TKitBAL* o) : TKitBALClass(o)
    {
        fpModeloStr = "Libratek";
        // This model has no InterpretarRepostaPeso of its own, so it depends on the generic parse,
        // which works from PosIni and PosFim.
        PosIni = 7;
        PosFim = 9;
    }
    double LePeso(int MillisecTimeOut) override;
    void LeSerial(int MillisecTimeOut) override;
};

class TKitBALLibratekWT3000IR : public TKitBALClass {
public:
    PDV_BAL_MODELO(TKitBALLibratekWT3000IR, TKitBALClass, "Libratek WT3000IR")
    double InterpretarRepostaPeso(const std::string& a) override;
};

class TKitBALWeightechWT1000 : public TKitBALAguarda {
public:
    PDV_BAL_MODELO(TKitBALWeightechWT1000, TKitBALAguarda, "Weightech WT1000")
    double InterpretarRepostaPeso(const std::string& a) override;
};

class TKitBALWeightechWT3000_ABS : public TKitBALAguarda {
public:
    PDV_BAL_MODELO(TKitBALWeightechWT3000_ABS, TKitBALAguarda, "Weightech WT3000_ABS")
    double InterpretarRepostaPeso(const std::string& a) override;
};

class TKitbalWeightechWT27R_ETH : public TKitBALClass {
public:
    PDV_BAL_MODELO(TKitbalWeightechWT27R_ETH, TKitBALClass, "WeightechWT27R_ETH")
    double InterpretarRepostaPeso(const std::string& a) override;
};

// The 19-character frame of status, kind, sign and weight (formats FM1, FM2
// and FM9 of the indicator).
class TFormatoFm1Fm2Fm9Util {
public:
    // Static and without object state: the weight comes back through aPesoLido, apart from the
    // bool result.
    static bool InterpretarResposta(const std::string& aResposta, double& aPesoLido);
};

class TKitBALWeightechWT3000IR_ABS : public TKitBALClass {
public:
    PDV_BAL_MODELO(TKitBALWeightechWT3000IR_ABS, TKitBALClass, "Weightech WT3000IR_ABS")
    double InterpretarRepostaPeso(const std::string& a) override;
};

class TKitBALMarelCG62XL : public TKitBALAguarda {
public:
    PDV_BAL_MODELO(TKitBALMarelCG62XL, TKitBALAguarda, "Marel")
    double InterpretarRepostaPeso(const std::string& a) override;
};

// The indicator transmits on its own: the request sends nothing.
class TKitBALPrecision : public TKitBALClass {
public:
    PDV_BAL_MODELO(TKitBALPrecision, TKitBALClass, "Precision")
    void SolicitarPeso() override {}
    double InterpretarRepostaPeso(const std::string& a) override;
};

// The empty SolicitarPeso keeps the line silent, so a reading just listens for what arrives.
class TKitBALLenkeLK2500 : public TKitBALClass {
public:
    PDV_BAL_MODELO(TKitBALLenkeLK2500, TKitBALClass, "Lenke LK2500")
    void SolicitarPeso() override {}
    double InterpretarRepostaPeso(const std::string& a) override;
};

// Replaces the request, the read and the parse, but keeps LePeso from TKitBALAguarda, so the retry
// on an unstable weight still applies.
class TKitBALWeighTRUTest : public TKitBALAguarda {
public:
    PDV_BAL_MODELO(TKitBALWeighTRUTest, TKitBALAguarda, "Weigh TRU-Test")
    void SolicitarPeso() override;
    void LeSerial(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(const std::string& a) override;
};

class TKitBALSiciliano : public TKitBALClass {
public:
    PDV_BAL_MODELO(TKitBALSiciliano, TKitBALClass, "Siciliano")
    void LeSerial(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(const std::string& a) override;
    // Returns a reference to the member, valid while this object lives.
    const std::string& Protocolo() const { return fpProtocolo; }

private:
    std::string fpProtocolo = "Não Definido";
};

class TKitBALTrentin : public TKitBALClass {
public:
    PDV_BAL_MODELO(TKitBALTrentin, TKitBALClass, "Trentin")
    double LePeso(int MillisecTimeOut) override;
    void LeSerial(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(const std::string& a) override;

private:
    std::string fpProtocolo = "Não Definido";
    // Belongs to the object and not to one reading, so a value stored here is still in force for
    // the next answer.
    int fpDecimais = 1000;
};

}  // namespace pdv
