#pragma once
// The events this program sends (cancellation, correction letter) and the
// voiding of a range of numbers: the request objects the fiscal component
// fills, their messages (envEvento 1.00, inutNFe 4.00, NF-e layout MOC 7.0
// and Ajuste SINIEF 07/05), the files kept after the authority registered
// them (procEventoNFe, procInutNFe) and the reader of the voiding answer.

#include <cstdint>
#include <string>

#include "nfe/KitNFe.EventoClass.h"

namespace pdv::nfe::evento {

// One event of the list and, after sending, the authority's answer to it.
struct TInfEventoCollectionItem {
    TInfEvento InfEvento;
    TRetInfEvento RetInfEvento;
};

class TEventoNFe {
public:
    std::int64_t idLote = 0;
    std::string Versao = "1.00";
    TKitObjectList<TInfEventoCollectionItem> Evento;
    void Clear() { idLote = 0; Evento.Clear(); }
};

// "ID" + event code + access key + sequence in two digits (leiaute de
// eventos, campo HP07).
std::string IdEvento(const TInfEvento& inf);

// Texts the authority refuses (leiaute de eventos: xJust 15-255, xCorrecao
// 15-1000, no blank at either end, no control characters, Latin-1 range
// only); an empty answer means the text fits.
std::string ConferirTextoEvento(const std::string& texto, std::size_t minimo, std::size_t maximo,
                                const char* campo);
// The event's own checks before it is signed: key, author document,
// sequence, the texts of its type. Raises EKitNFeException with a
// Portuguese message.
void ConferirEvento(const TInfEvento& inf);

// The <evento> element of one event, unsigned, declaring the NF-e namespace.
// dhEvento goes with the offset in dhEventoFuso, or the issuer state's.
std::string GerarXMLEvento(const TInfEvento& inf);
// envEvento of the given signed <evento> elements.
std::string GerarEnvEvento(std::int64_t idLote, const std::string& eventosAssinados);
// procEventoNFe: the signed event and the authority's retEvento.
std::string GerarProcEventoNFe(const std::string& eventoAssinado, const std::string& retEvento);

}  // namespace pdv::nfe::evento

namespace pdv::nfe {

// The authority's answer to a voiding (retInutNFe).
struct TRetInutNFe {
    int cUF = 0;
    pdv::dfe::TKitTipoAmbiente tpAmb = pdv::dfe::taProducao;
    int ano = 0, Modelo = 0, Serie = 0, nNFIni = 0, nNFFin = 0, cStat = 0;
    std::string xMotivo, xJust, nProt;
    double dhRecbto = 0;
    std::string versao, verAplic, CNPJ, CPF, Id;
    bool TemSerie = false;  // series 0 is a series: its absence is told apart
    std::string XML;  // the retInutNFe element as received
};

// A voiding request (inutNFe) and its answer.
class TinutNFe {
public:
    pdv::dfe::TKitTipoAmbiente tpAmb = pdv::dfe::taHomologacao;
    static constexpr int kUFAceitaCPF = 51;  // Mato Grosso
    int cUF = 0;
    int ano = 0;  // two digits
    std::string CNPJ;  // the issuer's CNPJ, or its CPF where the state's layout takes one
    int Modelo = 0, Serie = 0, nNFIni = 0, nNFFin = 0;
    std::string xJust;
    TRetInutNFe RetInutNFe;

    // "ID" + cUF + year (2) + CNPJ + model + series (3) + first and last
    // number (9 each).
    std::string ID() const;
    // Raises EKitNFeException with a Portuguese message for a request the
    // authority's schema refuses (CNPJ, year, model, series, range, text).
    void Conferir() const;
    // inutNFe 4.00, unsigned.
    std::string GerarXML() const;
    // True when the request goes with <CPF> instead of <CNPJ>.
    bool EmitentePorCPF() const;
    // Empty when the answer is to this request; else the first field that
    // differs ("CNPJ", "CPF", "modelo", "série", "número inicial", "número final").
    std::string ConferirResposta(const TRetInutNFe& r) const;
    void Clear();
};

// Reads a retInutNFe (alone or inside a SOAP body). False when the text
// holds none or a code or date in it cannot be read.
bool LerRetInutNFe(const std::string& xml, TRetInutNFe& r);
// The kept voiding (root ProcInutNFe): the signed request and the answer.
std::string GerarProcInutNFe(const std::string& inutAssinado, const std::string& retInut);

}  // namespace pdv::nfe
