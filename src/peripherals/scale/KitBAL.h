#pragma once
// The scale of a checkout: one serial device, one protocol object chosen by
// the model, and an optional monitoring timer for scales that transmit on
// their own. Everything runs on the user-interface thread; the timer is a
// Qt timer of that thread.
#include "peripherals/scale/KitBALClass.h"

#include <functional>
#include <memory>
#include <string>

class QTimer;

namespace pdv {

// The ordinals are stored data (the terminal row keeps the model as this
// number): never reorder.
enum class TKitBALModelo {
    balNenhum, balFilizola, balToledo, balToledo2090, balToledo2180, balUrano, balLucasTec, balMagna,
    balDigitron, balMagellan, balUranoPOP, balLider, balRinnert, balMuller, balSaturno, balAFTS, balGenerica,
    balLibratek, balMicheletti, balAlfa, balToledo9091_8530_8540, balWeightechWT1000, balMarelCG62XL,
    balWeightechWT3000_ABS, balToledo2090N, balToledoBCS21, balPrecision, balDigitron_UL, balLibratekWT3000IR,
    balToledoTi420, balWeightechWT27R_ETH, balCapital, balMarte, balLenkeLK2500, balWeighTRUTest, balUranoUDC,
    balSiciliano, balTrentin, balWeightechWT3000IR_ABS, balRamuza
};
constexpr int kTotalModelosBAL = 40;

// Peso, Resposta.
using TKitBALLePeso = std::function<void(double peso, const std::string& resposta)>;

class TKitBAL {
public:
    TKitBAL();
    ~TKitBAL();
    TKitBAL(const TKitBAL&) = delete;
    TKitBAL& operator=(const TKitBAL&) = delete;

    // Model by its stored ordinal; an ordinal outside the list is the
    // generic protocol.
    TKitBALModelo Modelo() const { return fsModelo; }
    void SetModelo(TKitBALModelo m);
    void SetModelo(int ordinal) { SetModelo(static_cast<TKitBALModelo>(ordinal)); }

    std::string Porta() const { return fsDevice->Porta(); }
    void SetPorta(const std::string& p) { fsDevice->SetPorta(p); }
    int Intervalo() const { return fsIntervalo; }
    void SetIntervalo(int ms);
    bool MonitorarBalanca() const { return fsMonitorarBalanca; }
    void SetMonitorarBalanca(bool v);
    std::string ArqLOG() const { return fsBAL->ArqLOG; }
    void SetArqLOG(const std::string& a) { fsBAL->ArqLOG = a; }
    TKitGravarLog OnGravarLog() const { return fsBAL->OnGravarLog; }
    void SetOnGravarLog(TKitGravarLog f) { fsBAL->OnGravarLog = std::move(f); }
    int PosIni() const { return fsBAL->PosIni; }
    void SetPosIni(int v) { fsBAL->PosIni = v; }
    int PosFim() const { return fsBAL->PosFim; }
    void SetPosFim(int v) { fsBAL->PosFim = v; }
    // The pauses of the protocols (carried across model changes).
    void SetPausa(TKitBALPausa p);
    TKitDevice& Device() { return *fsDevice; }
    TKitBALLePeso OnLePeso;

    double UltimoPesoLido() const { return fsBAL->UltimoPesoLido(); }
    std::string UltimaResposta() const { return fsBAL->UltimaResposta(); }
    TKitBALClass& BAL() { return *fsBAL; }
    std::string ModeloStr() const { return fsBAL->ModeloStr(); }
    bool Ativo() const { return fsAtivo; }
    void SetAtivo(bool v) { v ? Ativar() : Desativar(); }
    bool TimerAtivo() const;

    void Ativar();
    void Desativar();
    double LePeso(int MillisecTimeOut = 3000);
    // Price in reais per kilogram to the models that show it.
    bool EnviarPrecoKg(double aValor, int aMillisecTimeOut = 3000);
    void SolicitarPeso() { fsBAL->SolicitarPeso(); }
    virtual double InterpretarRepostaPeso(const std::string& aResposta) { return fsBAL->InterpretarRepostaPeso(aResposta); }
    virtual void MonitorarTimer();

private:
    std::unique_ptr<TKitDevice> fsDevice;
    std::unique_ptr<QTimer> fsTimer;
    bool fsAtivo = false;
    TKitBALModelo fsModelo = TKitBALModelo::balNenhum;
    std::unique_ptr<TKitBALClass> fsBAL;
    bool fsMonitorarBalanca = false;
    int fsIntervalo = 200;
    TKitBALPausa fsPausa;
};

// "Toledo", "Generica", ... of a model (the protocol's ModeloStr).
std::string NomeModeloBAL(int ordinal);
// The protocol object of a model, owned by the caller (the component and the
// parsers' tests use it).
std::unique_ptr<TKitBALClass> CriarProtocoloBAL(TKitBALModelo m, TKitBAL* owner);

}  // namespace pdv
