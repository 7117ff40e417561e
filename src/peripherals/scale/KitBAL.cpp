/*
 * Runs one serial device, one protocol object and one timer as a single scale. SetModelo swaps the
 * protocol while the scale is closed and carries the settings over; Ativar opens the device
 * through the protocol and Desativar closes it. Weights come by two paths: LePeso asks on demand,
 * while MonitorarTimer picks up what the scale sent by itself, and both report through OnLePeso
 * when it is set. The timer runs only with monitoring on, the scale active and a positive
 * interval, a condition SetIntervalo applies on behalf of the other setters.
 */
#include "peripherals/scale/KitBAL.h"

#include "peripherals/scale/KitBALIndicador.h"
#include "peripherals/scale/KitBALTextoCurto.h"
#include "peripherals/scale/KitBALToledo.h"

#include <QTimer>

namespace pdv {

namespace {

// Indexed by the ordinal of TKitBALModelo, so the order must follow the enum exactly. Names repeat
// ("Generica" at 0 and 16, "Urano" at 5 and 10), so a name cannot be turned back into a model.
const char* const kNomes[kTotalModelosBAL] = {
    "Generica", "Filizola", "Toledo", "Toledo 2090", "Toledo 2180", "Urano", "LucasTec", "Magna", "Digitron",
    "Magellan", "Urano", "Lider", "Rinnert", "Muller", "Saturno", "AFTS", "Generica", "Libratek", "Micheletti",
    "Alfa", "Toledo 9091 8530 8540", "Weightech WT1000", "Marel", "Weightech WT3000_ABS", "Toledo 2090N",
    "Toledo BCS21", "Precision", "Digitron_UL", "Libratek WT3000IR", "Toledo Ti420", "WeightechWT27R_ETH",
    "Capital", "Marte", "Lenke LK2500", "Weigh TRU-Test", "UranoUDC", "Siciliano", "Trentin",
    "Weightech WT3000IR_ABS", "Ramuza"};

template <class T>
std::unique_ptr<TKitBALClass> cria(TKitBAL* o)
{
    // The result is held through the base class; its virtual destructor lets the derived protocol
    // be destroyed correctly from there.
    return std::make_unique<T>(o);
}

}  // namespace

std::string NomeModeloBAL(int ordinal)
{
    return ordinal >= 0 && ordinal < kTotalModelosBAL ? kNomes[ordinal] : "Generica";
}

std::unique_ptr<TKitBALClass> CriarProtocoloBAL(TKitBALModelo m, TKitBAL* o)
{
    using M = TKitBALModelo;
    switch (m) {
    case M::balFilizola: return cria<TKitBALFilizola>(o);
    case M::balToledo: return cria<TKitBALToledo>(o);
    case M::balToledo2090: return cria<TKitBALToledo2090>(o);
    case M::balToledo2180: return cria<TKitBALToledo2180>(o);
    case M::balUrano: return cria<TKitBALUrano>(o);
    case M::balLucasTec: return cria<TKitBALLucasTec>(o);
    case M::balMagna: return cria<TKitBALMagna>(o);
    case M::balDigitron: return cria<TKitBALDigitron>(o);
    case M::balMagellan: return cria<TKitBALMagellan>(o);
    case M::balUranoPOP: return cria<TKitBALUranoPOP>(o);
    case M::balLider: return cria<TKitBALLider>(o);
    case M::balRinnert: return cria<TKitBALRinnert>(o);
    case M::balMuller: return cria<TKitBALMuller>(o);
    case M::balSaturno: return cria<TKitBALSaturno>(o);
    case M::balAFTS: return cria<TKitBALAFTS>(o);
    case M::balLibratek: return cria<TKitBALLibratek>(o);
    case M::balMicheletti: return cria<TKitBALMicheletti>(o);
    case M::balAlfa: return cria<TKitBALAlfa>(o);
    case M::balToledo9091_8530_8540: return cria<TKitBALToledo9091_8530_8540>(o);
    case M::balWeightechWT1000: return cria<TKitBALWeightechWT1000>(o);
    case M::balMarelCG62XL: return cria<TKitBALMarelCG62XL>(o);
    case M::balWeightechWT3000_ABS: return cria<TKitBALWeightechWT3000_ABS>(o);
    case M::balToledo2090N: return cria<TKitBALToledo2090N>(o);
    case M::balToledoBCS21: return cria<TKitBALToledoBCS21>(o);
    case M::balPrecision: return cria<TKitBALPrecision>(o);
    case M::balDigitron_UL: return cria<TKitBALDigitron_UL>(o);
    case M::balLibratekWT3000IR: return cria<TKitBALLibratekWT3000IR>(o);
    case M::balToledoTi420: return cria<TKitBALToledoTi420>(o);
    case M::balWeightechWT27R_ETH: return cria<TKitbalWeightechWT27R_ETH>(o);
    case M::balCapital: return cria<TKitBALCapital>(o);
    case M::balMarte: return cria<TKitBALMarte>(o);
    case M::balLenkeLK2500: return cria<TKitBALLenkeLK2500>(o);
    case M::balWeighTRUTest: return cria<TKitBALWeighTRUTest>(o);
    case M::balUranoUDC: return cria<TKitBALUranoUDC>(o);
    case M::balSiciliano: return cria<TKitBALSiciliano>(o);
    case M::balTrentin: return cria<TKitBALTrentin>(o);
    case M::balWeightechWT3000IR_ABS: return cria<TKitBALWeightechWT3000IR_ABS>(o);
    case M::balRamuza: return cria<TKitBALRamuza>(o);
    default: return cria<TKitBALClass>(o);  // balNenhum, balGenerica and unknown ordinals
    }
}

// The device is built in the initialiser list because the protocol's constructor takes its address
// through Device(). Members die in reverse order, so fsBAL goes before the device it points to.
TKitBAL::TKitBAL() : fsDevice(std::make_unique<TKitDevice>()), fsTimer(std::make_unique<QTimer>())
{
    fsDevice->Nome = "KitDevice";
    fsDevice->SetPorta("COM1");
    fsDevice->TimeOut = 1000;
    fsTimer->setSingleShot(false);
    // The lambda calls the virtual MonitorarTimer, so an override receives the ticks. The timer
    // belongs to this object, and the connection ends with it.
    QObject::connect(fsTimer.get(), &QTimer::timeout, [this] { MonitorarTimer(); });
    fsBAL = std::make_unique<TKitBALClass>(this);
}

TKitBAL::~TKitBAL()
{
    try {
        // An exception leaving a destructor would end the program, so a device that fails to close
        // is ignored here.
        Desativar();
    } catch (...) {
    }
    fsTimer->stop();
}

bool TKitBAL::TimerAtivo() const { return fsTimer->isActive(); }

void TKitBAL::SetPausa(TKitBALPausa p)
{
    // The component keeps its own copy, from which SetModelo equips each new protocol object.
    fsPausa = std::move(p);
    fsBAL->Pausa = fsPausa;
}

void TKitBAL::SetModelo(TKitBALModelo m)
{
    if (m == fsModelo) return;
    // The open device belongs to the session of the current protocol, so the caller must call
    // Desativar first. Setting the same model again returns earlier, even while active.
    if (fsAtivo) throw EKitBAL("Não é possível mudar o Modelo com KitBAL Ativo");
    // These settings live inside the old protocol object and must be copied before the reset
    // destroys it.
    const std::string arq = fsBAL->ArqLOG;
    const TKitGravarLog log = fsBAL->OnGravarLog;
    const int ini = fsBAL->PosIni, fim = fsBAL->PosFim;
    fsBAL.reset();
    fsBAL = CriarProtocoloBAL(m, this);
    // Libratek takes its own field positions when none were ever carried:
    // with 0 and 0 its field would be empty and every stable frame -9.
    const bool mantemPosicoesDoModelo = ini == 0 && fim == 0 && (fsBAL->PosIni != 0 || fsBAL->PosFim != 0);
    // Positions set by the caller win over the model's own: 5 and 7 carried from the old protocol
    // replace whatever the new constructor chose.
    if (!mantemPosicoesDoModelo) {
        fsBAL->PosIni = ini;
        fsBAL->PosFim = fim;
    }
    fsBAL->ArqLOG = arq;
    fsBAL->OnGravarLog = log;
    fsBAL->Pausa = fsPausa;
    fsModelo = m;
}

void TKitBAL::SetIntervalo(int ms)
{
    // A negative interval becomes 0, and 0 keeps the timer stopped even with monitoring on.
    fsTimer->setInterval(ms < 0 ? 0 : ms);
    fsIntervalo = fsTimer->interval();
    if (fsMonitorarBalanca && fsAtivo && fsIntervalo > 0)
        fsTimer->start();
    else
        fsTimer->stop();
}

void TKitBAL::SetMonitorarBalanca(bool v)
{
    fsMonitorarBalanca = v;
    // Setting the unchanged interval again makes SetIntervalo start or stop the timer under the
    // new flag.
    SetIntervalo(fsIntervalo);
}

void TKitBAL::Ativar()
{
    if (fsAtivo) return;
    fsBAL->Ativar();
    // Set only after the protocol has opened: if that throws, the scale still counts as closed and
    // no timer starts.
    fsAtivo = true;
    SetIntervalo(fsIntervalo);
}

void TKitBAL::Desativar()
{
    if (!fsAtivo) return;
    // The timer stops first, so no tick can read from a device that is being closed.
    fsTimer->stop();
    fsBAL->Desativar();
    fsAtivo = false;
}

double TKitBAL::LePeso(int MillisecTimeOut)
{
    const bool estavaAtivo = fsAtivo;
    const bool monitorando = fsMonitorarBalanca;
    // Monitoring is suspended for the whole read. The pause hook may process events, and a tick in
    // the middle would take the answer this call waits for.
    SetMonitorarBalanca(false);
    double peso = 0;
    auto restaura = [&] {
        // Activity comes back before monitoring, because the timer starts only if fsAtivo already
        // has its final value. A scale that was closed before the call is closed again.
        SetAtivo(estavaAtivo);
        SetMonitorarBalanca(monitorando);
    };
    try {
        if (!fsAtivo) Ativar();
        peso = fsBAL->LePeso(MillisecTimeOut);
        if (OnLePeso) OnLePeso(fsBAL->UltimoPesoLido(), fsBAL->UltimaResposta());
    } catch (...) {
        // A failure while restoring is swallowed so that the caller receives the original error.
        try {
            restaura();
        } catch (...) {
        }
        throw;
    }
    restaura();
    return peso;
}

bool TKitBAL::EnviarPrecoKg(double aValor, int aMillisecTimeOut)
{
    const bool estavaAtivo = fsAtivo;
    bool r = false;
    try {
        // A closed scale is opened just for this call and closed again on both exits. A protocol
        // without price support throws, and that exception reaches the caller after the state is
        // restored.
        if (!fsAtivo) Ativar();
        r = fsBAL->EnviarPrecoKg(aValor, aMillisecTimeOut);
    } catch (...) {
        try {
            SetAtivo(estavaAtivo);
        } catch (...) {
        }
        throw;
    }
    SetAtivo(estavaAtivo);
    return r;
}

void TKitBAL::MonitorarTimer()
{
    // Stopped during the read, so a handler that runs an event loop cannot re-enter here; the next
    // interval counts from the end of this one.
    fsTimer->stop();
    try {
        // Reading only when bytes are waiting keeps a silent scale from blocking the interface
        // thread for up to 500 ms on each tick, and from reporting empty readings.
        if (fsDevice->Ativo() && fsDevice->BytesParaLer() > 0) {
            fsBAL->LeSerial(500);
            if (OnLePeso) OnLePeso(fsBAL->UltimoPesoLido(), fsBAL->UltimaResposta());
        }
    } catch (...) {
        // Nothing may leave a timer event; the timer stays off until
        // monitoring or the interval is set again.
        return;
    }
    // The handler may have switched monitoring off or closed the scale: the
    // timer runs again only while both still hold.
    if (fsMonitorarBalanca && fsAtivo && fsIntervalo > 0) fsTimer->start();
}

}  // namespace pdv
