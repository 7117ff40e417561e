// The automatic PIX families of the API Pix: recurring charges ("/cobr"),
// recurrences ("/rec"), recurrence requests ("/solicrec") and recurrence
// payload locations ("/locrec").

#include "pix/api/KitPIXCD.h"

#include "platform/kit/KitStr.h"

namespace pdv::pix {

namespace {
// Creates the object on first use and returns that same object afterwards. The accessors below go
// through it, so a caller can fill a request or read a reply without a null check, and a request
// method can take the address of a reply object nobody has asked for yet.
template <class T>
T& Obter(std::unique_ptr<T>& p) {
    if (!p) p = std::make_unique<T>();
    return *p;
}

// Empties the object in place and leaves a null pointer null, so clearing does not build objects
// that were not used. The pointer is not reset, so a reference taken earlier from an accessor
// still refers to a live object afterwards.
template <class T>
void Limpar(std::unique_ptr<T>& p) {
    if (p) p->Clear();
}

using Consulta = std::vector<std::pair<std::string, std::string>>;

// The list queries below add both limits without a test, unlike the optional filters that follow
// them, so the caller must supply a real period.
void Periodo(TDateTime inicio, TDateTime fim, Consulta& q) {
    q.emplace_back("inicio", DataHoraUtcParaTexto(inicio));
    q.emplace_back("fim", DataHoraUtcParaTexto(fim));
}
}  // namespace

// ---- recurring charges ----------------------------------------------------------------

TKitPixEndPointCobR::TKitPixEndPointCobR(TKitPSP* psp) : TKitPixEndPoint(psp, "/cobr") {}

TKitPIXCobRSolicitada& TKitPixEndPointCobR::CobRSolicitada() { return Obter(solicitada_); }
TKitPIXCobRRevisada& TKitPixEndPointCobR::CobRRevisada() { return Obter(revisada_); }
// Holds the reply of both CriarCobranca and RevisarCobranca, so a revision writes to the object
// that held the creation reply. Copy what you need from it before the next call.
TKitPIXCobRGerada& TKitPixEndPointCobR::CobRGerada() { return Obter(gerada_); }
// Shared in the same way by ConsultarCobranca and SolicitarRetentativa.
TKitPIXCobRCompleta& TKitPixEndPointCobR::CobRCompleta() { return Obter(completa_); }
TKitPIXCobsRConsultadas& TKitPixEndPointCobR::CobsRConsultadas() { return Obter(consultadas_); }

// Covers the request objects as well as the replies. The methods below do not call it, so a caller
// who reuses the endpoint for another charge has to think about fields left in CobRSolicitada or
// CobRRevisada from the previous one.
void TKitPixEndPointCobR::Clear() {
    Limpar(solicitada_);
    Limpar(revisada_);
    Limpar(gerada_);
    Limpar(completa_);
    Limpar(consultadas_);
}

// The txid decides the verb. With a blank one the charge is POSTed to the collection and no
// identifier goes into the path; with "abc" it becomes a PUT on that txid. Both forms send the
// same body, expect 201 and fill CobRGerada.
bool TKitPixEndPointCobR::CriarCobranca(const std::string& TxId) {
    Log("CriarCobrancaRecorrente(txid: " + TxId + ")");
    // The accessor creates the object when the caller never touched it, so this test sees an empty
    // object rather than a null pointer.
    if (CobRSolicitada().IsEmpty()) ObjetoNaoPreenchido("CobRSolicitada");
    const std::string corpo = Trim(CobRSolicitada().AsJSON());
    // Pedido is filled by position: verb, path segments, query pairs, body, expected HTTP status
    // and the object that receives the reply. Swapping the two empty braces with other fields
    // would still look plausible, so keep this order when adding a call.
    if (Trim(TxId).empty()) return Executar({"POST", {}, {}, corpo, 201, &CobRGerada()});
    return Executar({"PUT", {TxId}, {}, corpo, 201, &CobRGerada()});
}

bool TKitPixEndPointCobR::RevisarCobranca(const std::string& TxId) {
    Log("RevisarCobrancaRecorrente(txId: " + TxId + ")");
    // The txid is mandatory here, unlike in CriarCobranca, because a PATCH must name the charge it
    // changes. The log line comes before the checks, so a refused call is logged too.
    if (Trim(TxId).empty()) ParametroInvalido("txid");
    if (CobRRevisada().IsEmpty()) ObjetoNaoPreenchido("CobRRevisada");
    const std::string corpo = Trim(CobRRevisada().AsJSON());
    return Executar({"PATCH", {TxId}, {}, corpo, 200, &CobRGerada()});
}

bool TKitPixEndPointCobR::ConsultarCobranca(const std::string& TxId) {
    Log("ConsultarCobrancaRecorrente(txId: " + TxId + ")");
    if (Trim(TxId).empty()) ParametroInvalido("txid");
    return Executar({"GET", {TxId}, {}, {}, 200, &CobRCompleta()});
}

// Asks for another settlement attempt of an existing charge. Everything the request carries is in
// the path, as the three segments txid, "retentativa" and date, so there is no body and no request
// object to fill.
bool TKitPixEndPointCobR::SolicitarRetentativa(const std::string& TxId, TDateTime aDataLiquidacao) {
    Log("SolicitarRetentativa(txId: " + TxId + "; data: " + FormatBrDate(aDataLiquidacao) + ")");
    if (Trim(TxId).empty()) ParametroInvalido("txid");
    // The date is a path segment, not an optional filter, so a zero date is treated as a missing
    // parameter.
    if (IsZeroDate(aDataLiquidacao)) ParametroInvalido("DataLiquidacao");
    return Executar({"POST",
                     {TxId, "retentativa", DataParaTexto(aDataLiquidacao)},
                     {},
                     {},
                     201,
                     &CobRCompleta()});
}

// Builds the query step by step, because a filter goes in only when the caller gave it a value. An
// empty string, or srcNENHUM for the status, means "do not filter", and the parameter is then left
// out instead of being sent empty.
bool TKitPixEndPointCobR::ConsultarCobrancas(TDateTime aInicio, TDateTime aFim,
                                             const std::string& idRec,
                                             const std::string& aCpfCnpj,
                                             TKitPIXStatusRegistroCobranca aStatus,
                                             const std::string& aConvenio, int aPagAtual,
                                             int aItensPorPagina) {
    Log("ConsultarCobrancasRecorrentes(" + FormatBrDateTime(aInicio) + ", " +
        FormatBrDateTime(aFim) + ", " + idRec + ", " + aCpfCnpj + ", " +
        StatusRegistroCobrancaToText(aStatus) + ", " + aConvenio + ", " +
        std::to_string(aPagAtual) + ", " + std::to_string(aItensPorPagina) + ")");
    // The request is a named variable here, not a braced temporary as in the single-charge calls,
    // so that the filters can be appended to p.consulta before it is moved into Executar.
    Pedido p{"GET", {}, {}, {}, 200, &CobsRConsultadas()};
    Periodo(aInicio, aFim, p.consulta);
    if (!idRec.empty()) p.consulta.emplace_back("idRec", idRec);
    DocumentoConsulta(aCpfCnpj, p.consulta);
    if (!aConvenio.empty()) p.consulta.emplace_back("convenio", aConvenio);
    if (aStatus != TKitPIXStatusRegistroCobranca::srcNENHUM)
        p.consulta.emplace_back("status", StatusRegistroCobrancaToText(aStatus));
    Paginacao(aPagAtual, aItensPorPagina, false, p.consulta);
    return Executar(std::move(p));
}

// ---- recurrences ----------------------------------------------------------------

TKitPixEndPointRec::TKitPixEndPointRec(TKitPSP* psp) : TKitPixEndPoint(psp, "/rec") {}

TKitPIXRecSolicitada& TKitPixEndPointRec::RecorrenciaSolicitada() { return Obter(solicitada_); }
TKitPIXRecRevisada& TKitPixEndPointRec::RecorrenciaRevisada() { return Obter(revisada_); }
// Receives the replies of both CriarRecorrencia and RevisarRecorrencia, while single queries go to
// RecorrenciaCompleta and lists to RecorrenciasConsultadas.
TKitPIXRecGerada& TKitPixEndPointRec::RecorrenciaGerada() { return Obter(gerada_); }
TKitPIXRecCompleta& TKitPixEndPointRec::RecorrenciaCompleta() { return Obter(completa_); }
TKitPIXRecsConsultadas& TKitPixEndPointRec::RecorrenciasConsultadas() {
    return Obter(consultadas_);
}

void TKitPixEndPointRec::Clear() {
    Limpar(solicitada_);
    Limpar(revisada_);
    Limpar(gerada_);
    Limpar(completa_);
    Limpar(consultadas_);
}

// Takes no identifier, and no segment is added to the path. There is therefore no PUT variant like
// the one in CriarCobranca.
bool TKitPixEndPointRec::CriarRecorrencia() {
    Log("CriarRecorrencia");
    if (RecorrenciaSolicitada().IsEmpty()) ObjetoNaoPreenchido("RecorrenciaSolicitada");
    const std::string corpo = Trim(RecorrenciaSolicitada().AsJSON());
    return Executar({"POST", {}, {}, corpo, 201, &RecorrenciaGerada()});
}

bool TKitPixEndPointRec::RevisarRecorrencia(const std::string& aIdRec) {
    Log("RevisarRecorrencia(idRec: " + aIdRec + ")");
    if (Trim(aIdRec).empty()) ParametroInvalido("idRec");
    const std::string corpo = Trim(RecorrenciaRevisada().AsJSON());
    // Tests the serialized text as well as the object, so a revision whose JSON comes out blank is
    // refused even if IsEmpty returns false. The body has to be built before this check for that
    // reason.
    if (RecorrenciaRevisada().IsEmpty() || corpo.empty()) ObjetoNaoPreenchido("RecorrenciaRevisada");
    return Executar({"PATCH", {aIdRec}, {}, corpo, 200, &RecorrenciaGerada()});
}

bool TKitPixEndPointRec::ConsultarRecorrencia(const std::string& aIdRec, const std::string& aTxId) {
    Log("ConsultarRecorrencia(" + aIdRec + ")");
    if (Trim(aIdRec).empty()) ParametroInvalido("idRec");
    Pedido p{"GET", {aIdRec}, {}, {}, 200, &RecorrenciaCompleta()};
    // The txid is an extra query parameter on the recurrence named in the path, not a second way
    // to find it, so aIdRec stays mandatory even when a txid is given.
    if (!aTxId.empty()) p.consulta.emplace_back("txid", aTxId);
    return Executar(std::move(p));
}

bool TKitPixEndPointRec::ConsultarRecorrencias(TDateTime aInicio, TDateTime aFim,
                                               const std::string& aCpfCnpj,
                                               bool aLocationPresente,
                                               TKitPIXStatusRecorrencia aStatus,
                                               const std::string& aConvenio, int aPagAtual,
                                               int aItensPorPagina) {
    Log("ConsultarRecorrencias(" + FormatBrDateTime(aInicio) + ", " + FormatBrDateTime(aFim) +
        ", " + aCpfCnpj + ", " + LogicoLog(aLocationPresente) + ", " +
        StatusRecorrenciaToText(aStatus) + ", " + aConvenio + ", " + std::to_string(aPagAtual) +
        ", " + std::to_string(aItensPorPagina) + ")");
    Pedido p{"GET", {}, {}, {}, 200, &RecorrenciasConsultadas()};
    Periodo(aInicio, aFim, p.consulta);
    DocumentoConsulta(aCpfCnpj, p.consulta);
    // Sent for both values. Passing false is itself a filter value and does not mean "leave this
    // filter out", unlike an empty string or strNENHUM in the other parameters.
    p.consulta.emplace_back("locationPresente", aLocationPresente ? "true" : "false");
    if (aStatus != TKitPIXStatusRecorrencia::strNENHUM)
        p.consulta.emplace_back("status", StatusRecorrenciaToText(aStatus));
    // The API Pix filters recurrences by the receiver's agreement too.
    if (!aConvenio.empty()) p.consulta.emplace_back("convenio", aConvenio);
    Paginacao(aPagAtual, aItensPorPagina, false, p.consulta);
    return Executar(std::move(p));
}

// ---- recurrence requests ----------------------------------------------------------

TKitPixEndPointSolicRec::TKitPixEndPointSolicRec(TKitPSP* psp) : TKitPixEndPoint(psp, "/solicrec") {}

TKitPIXSolicitacaoRecSolicitada& TKitPixEndPointSolicRec::SolicitacaoSolicitada() {
    return Obter(solicitada_);
}
TKitPIXSolicitacaoRecRevisada& TKitPixEndPointSolicRec::SolicitacaoRevisada() {
    return Obter(revisada_);
}
// Has the same type as SolicitacaoCompleta but is a separate object, so querying a request does
// not overwrite the reply of the last creation or revision.
TKitPIXSolicitacaoRecCompleta& TKitPixEndPointSolicRec::SolicitacaoGerada() {
    return Obter(gerada_);
}
TKitPIXSolicitacaoRecCompleta& TKitPixEndPointSolicRec::SolicitacaoCompleta() {
    return Obter(completa_);
}

// There is no list object to clear, since this endpoint works on one request at a time.
void TKitPixEndPointSolicRec::Clear() {
    Limpar(solicitada_);
    Limpar(revisada_);
    Limpar(gerada_);
    Limpar(completa_);
}

bool TKitPixEndPointSolicRec::CriarSolicitacaoConfirmacao() {
    Log("CriarSolicitacaoConfirmacao");
    if (SolicitacaoSolicitada().IsEmpty()) ObjetoNaoPreenchido("SolicitacaoSolicitada");
    const std::string corpo = Trim(SolicitacaoSolicitada().AsJSON());
    return Executar({"POST", {}, {}, corpo, 201, &SolicitacaoGerada()});
}

// The API Pix answers a revised request with 201, not 200.
bool TKitPixEndPointSolicRec::RevisarSolicitacao(const std::string& aIdSolicRec) {
    Log("RevisarSolicitacao(idSolicRec: " + aIdSolicRec + ")");
    if (Trim(aIdSolicRec).empty()) ParametroInvalido("idSolicRec");
    // The revision has its own object. Data placed in SolicitacaoSolicitada is not looked at here,
    // so filling that one alone ends in this error.
    if (SolicitacaoRevisada().IsEmpty()) ObjetoNaoPreenchido("SolicitacaoRevisada");
    const std::string corpo = Trim(SolicitacaoRevisada().AsJSON());
    return Executar({"PATCH", {aIdSolicRec}, {}, corpo, 201, &SolicitacaoGerada()});
}

bool TKitPixEndPointSolicRec::ConsultarSolicitacao(const std::string& aIdSolicRec) {
    Log("ConsultarSolicitacao(" + aIdSolicRec + ")");
    if (Trim(aIdSolicRec).empty()) ParametroInvalido("idSolicRec");
    return Executar({"GET", {aIdSolicRec}, {}, {}, 200, &SolicitacaoCompleta()});
}

// ---- recurrence payload locations -----------------------------------------------------

TKitPixEndPointLocRec::TKitPixEndPointLocRec(TKitPSP* psp) : TKitPixEndPoint(psp, "/locrec") {}

TKitPIXRecLocationGerada& TKitPixEndPointLocRec::LocationGerada() { return Obter(gerada_); }
TKitPIXRecLocation& TKitPixEndPointLocRec::LocationCompleta() { return Obter(completa_); }
TKitPIXRecLocConsultadas& TKitPixEndPointLocRec::LocationsConsultadas() {
    return Obter(consultadas_);
}

// Both of the single-location calls, the query and the unlinking, write to completa_, so it holds
// the reply of whichever ran last.
void TKitPixEndPointLocRec::Clear() {
    Limpar(gerada_);
    Limpar(completa_);
    Limpar(consultadas_);
}

// Sends a POST with an empty body: the caller has nothing to fill in beforehand, and the data of
// the new location is read from LocationGerada.
bool TKitPixEndPointLocRec::CriarLocation() {
    Log("CriarLocation");
    return Executar({"POST", {}, {}, {}, 201, &LocationGerada()});
}

// The path ends in "idRec", so for id 7 the segments are "7" and "idRec": the DELETE targets the
// link to the recurrence, not the location. That is why it expects 200 and a location in the
// reply.
bool TKitPixEndPointLocRec::DesvincularLocation(std::int64_t aId) {
    if (aId == 0) ParametroInvalido("Id");
    Log("DesvincularLocation(Id: " + std::to_string(aId) + ")");
    return Executar({"DELETE", {std::to_string(aId), "idRec"}, {}, {}, 200, &LocationCompleta()});
}

bool TKitPixEndPointLocRec::ConsultarLocation(std::int64_t aId) {
    // Zero stands for "no id given". The check runs before the identifier is turned into a path
    // segment, where "0" would look like any other number.
    if (aId == 0) ParametroInvalido("Id");
    Log("ConsultarLocation(" + std::to_string(aId) + ")");
    return Executar({"GET", {std::to_string(aId)}, {}, {}, 200, &LocationCompleta()});
}

bool TKitPixEndPointLocRec::ConsultarLocations(TDateTime aInicio, TDateTime aFim,
                                               bool idRecPresente, const std::string& aConvenio,
                                               int aPagAtual, int aItensPorPagina) {
    Log("ConsultarLocations(" + FormatBrDateTime(aInicio) + ", " + FormatBrDateTime(aFim) + ", " +
        (idRecPresente ? "-1" : "0") + ", " + aConvenio + ", " + std::to_string(aPagAtual) + ", " +
        std::to_string(aItensPorPagina) + ")");
    // The period and the pagination are added in any case, and the agreement joins the query when
    // it is not empty.
    Pedido p{"GET", {}, {}, {}, 200, &LocationsConsultadas()};
    Periodo(aInicio, aFim, p.consulta);
    if (!aConvenio.empty()) p.consulta.emplace_back("convenio", aConvenio);
    Paginacao(aPagAtual, aItensPorPagina, false, p.consulta);
    return Executar(std::move(p));
}

}  // namespace pdv::pix
