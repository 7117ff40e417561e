// The resource families of the API Pix: each operation checks its arguments,
// runs the PSP's access cycle and reads the answer of the expected status
// into its result object, or the problem answer into `Problema`.

#include "pix/api/KitPIXCD.h"

#include "platform/kit/KitStr.h"
#include "platform/validators/KitValidador.h"

namespace pdv::pix {

// With exigeDono set, a null psp stops construction with an exception, so no half-built object
// remains. Families that pass false may be created without a PSP.
TKitPixEndPoint::TKitPixEndPoint(TKitPSP* psp, std::string endPoint, bool exigeDono)
    : psp_(psp), endPoint_(std::move(endPoint)) {
    if (exigeDono && !psp) throw EKitPixException("Componente KitPSP não atribuido");
}

// Does nothing without a PSP. Every operation below logs its arguments before checking them, so a
// refused call still shows up in the log.
void TKitPixEndPoint::Log(const std::string& linha) {
    if (psp_) psp_->RegistrarLog(linha, 2);
}

// Never returns, so callers put no return or else after it. For "txid" the message reads
// "Parâmetros txid inválido ou não informado".
void TKitPixEndPoint::ParametroInvalido(const char* nome) const {
    throw EKitPixException(std::string("Parâmetros ") + nome + " inválido ou não informado");
}

// Always throws as well. It runs before Executar, so the result objects of the previous call are
// still intact when the caller catches the exception.
void TKitPixEndPoint::ObjetoNaoPreenchido(const char* nome) const {
    throw EKitPixException(std::string("Objeto ") + nome + " não preenchido");
}

// Adds at most one filter to q. The length left after OnlyNumber decides which: 11 characters go
// through ValidarCPFDoc and are sent as "cpf", 14 go through ValidarCNPJDoc and are sent as
// "cnpj".
void TKitPixEndPoint::DocumentoConsulta(const std::string& cpfCnpj,
                                        std::vector<std::pair<std::string, std::string>>& q) {
    const std::string d = OnlyNumber(cpfCnpj);
    // A document that is empty after OnlyNumber means no filter, not an error.
    if (d.empty()) return;
    const bool cnpj = d.size() > 11;
    const std::string m = cnpj ? ValidarCNPJDoc(d) : ValidarCPFDoc(d);
    // The validators answer with an error text, and an empty text means the document is valid. The
    // throw comes before q is touched.
    if (!m.empty()) throw EKitPixException(m);
    q.emplace_back(cnpj ? "cnpj" : "cpf", d);
}

// Zero always leaves the parameter out. With pagAtual = -1 and itens = 50, aceitaNegativo = false
// sends only itensPorPagina=50, while true also sends paginaAtual=-1.
void TKitPixEndPoint::Paginacao(int pagAtual, int itens, bool aceitaNegativo,
                                std::vector<std::pair<std::string, std::string>>& q) {
    if (aceitaNegativo ? pagAtual != 0 : pagAtual > 0)
        q.emplace_back("paginacao.paginaAtual", std::to_string(pagAtual));
    if (aceitaNegativo ? itens != 0 : itens > 0)
        q.emplace_back("paginacao.itensPorPagina", std::to_string(itens));
}

// The one path to the PSP for every operation. It returns true only when the status equals
// p.codigoOk; any other status goes to the error handling and returns false. Argument errors have
// already been thrown by the callers, so false means the PSP answered with another status.
bool TKitPixEndPoint::Executar(Pedido p) {
    // Empties the family's request objects as well as its results. The body must therefore be
    // serialised into p.corpo before this call, and the caller has to fill the request object
    // again for the next one. p.resultado stays valid because the objects are emptied in place.
    Clear();
    psp_->PrepararHTTP();
    // These lists belong to the PSP object, not to this one, so they are filled after PrepararHTTP
    // and before AcessarEndPoint. The order of p.caminho is the order of the segments in the URL.
    for (auto& c : p.caminho) psp_->URLPathParams.push_back(c);
    for (auto& [n, v] : p.consulta) psp_->URLQueryParams.Values(n, v);
    // Requests without a body skip both calls. ConfigurarCorpo gets the text before DefinirCorpo
    // hands it over as JSON, so keep this order.
    if (!p.corpo.empty()) {
        psp_->ConfigurarCorpo(p.method, EndPoint(), p.corpo);
        psp_->DefinirCorpo(p.corpo, "application/json");
    }
    int codigo = 0;
    std::string resposta;
    psp_->AcessarEndPoint(p.method, EndPoint(), codigo, resposta);
    // The match is exact: where 201 is expected, a 200 is treated as an error answer too.
    if (codigo == p.codigoOk) {
        // A null resultado marks operations whose answer body is not read, such as the DELETE
        // ones. Otherwise the text is converted to UTF-8 before it is parsed.
        if (p.resultado) p.resultado->SetAsJSON(DecodeToUtf8(resposta));
        return true;
    }
    psp_->TratarRetornoComErro(codigo, resposta, Problema);
    return false;
}

// ---- PIX received ----------------------------------------------------------------

TKitPixEndPointPix::TKitPixEndPointPix(TKitPSP* psp) : TKitPixEndPoint(psp, "/pix") {}

// Executar runs this at the start of each request, so a result must be read or copied before the
// next operation of the same object.
void TKitPixEndPointPix::Clear() {
    Pix.Clear();
    PixConsultados.Clear();
    Devolucao.Clear();
    DevolucaoSolicitada.Clear();
}

// A blank id is refused for every PSP, but the format is checked only when the PSP reports
// IsBacen. VerificarEndToEndId returns an error text, empty when the id is accepted.
void TKitPixEndPointPix::ChecarE2E(const std::string& e2eid) const {
    if (Trim(e2eid).empty()) ParametroInvalido("e2eid");
    if (psp_->IsBacen()) {
        const std::string m = VerificarEndToEndId(e2eid);
        if (!m.empty()) throw EKitPixException(m);
    }
}

bool TKitPixEndPointPix::ConsultarPix(const std::string& e2eid) {
    Log("ConsultarPix( " + e2eid + " )");
    ChecarE2E(e2eid);
    // The braces fill a Pedido in order: method, path segments, query pairs, body, expected status
    // and the object that receives the answer.
    return Executar({"GET", {e2eid}, {}, {}, 200, &Pix});
}

bool TKitPixEndPointPix::ConsultarPixRecebidos(TDateTime Inicio, TDateTime Fim,
                                               const std::string& TxId,
                                               const std::string& CpfCnpj, int PagAtual,
                                               int ItensPorPagina) {
    Log("ConsultarPixRecebidos( " + FormatBrDateTime(Inicio) + ", " + FormatBrDateTime(Fim) + ", " +
        TxId + ", " + CpfCnpj + ", " + std::to_string(PagAtual) + ", " +
        std::to_string(ItensPorPagina) + " )");
    // No path segments, so the request goes to the bare endpoint and the filters travel in the
    // query.
    Pedido p{"GET", {}, {}, {}, 200, &PixConsultados};
    p.consulta.emplace_back("inicio", DataHoraUtcParaTexto(Inicio));
    p.consulta.emplace_back("fim", DataHoraUtcParaTexto(Fim));
    // A blank TxId adds no filter. A filled one is sent trimmed, together with txIdPresente=true.
    const std::string t = Trim(TxId);
    if (!t.empty()) {
        p.consulta.emplace_back("txid", t);
        p.consulta.emplace_back("txIdPresente", "true");
    }
    // An invalid document throws here, before any contact with the PSP.
    DocumentoConsulta(CpfCnpj, p.consulta);
    Paginacao(PagAtual, ItensPorPagina, false, p.consulta);
    return Executar(std::move(p));
}

bool TKitPixEndPointPix::SolicitarDevolucaoPix(const std::string& e2eid,
                                               const std::string& idDevolucao) {
    Log("SolicitarDevolucaoPix( " + e2eid + ", " + idDevolucao + " )");
    ChecarE2E(e2eid);
    // The refund id is mandatory only under IsBacen; for other PSPs it goes into the path as
    // given.
    if (psp_->IsBacen() && Trim(idDevolucao).empty()) ParametroInvalido("idDevolucao");
    // Serialised now because Executar clears DevolucaoSolicitada. An object that yields just "{}"
    // counts as not filled.
    const std::string corpo = Trim(DevolucaoSolicitada.AsJSON());
    if (DevolucaoSolicitada.IsEmpty() || corpo.empty() || corpo == "{}")
        ObjetoNaoPreenchido("DevolucaoSolicitada");
    // The path becomes /pix/{e2eid}/devolucao/{idDevolucao}. The answer lands in Devolucao, the
    // same object ConsultarDevolucaoPix fills.
    return Executar({"PUT", {e2eid, "devolucao", idDevolucao}, {}, corpo, 201, &Devolucao});
}

bool TKitPixEndPointPix::ConsultarDevolucaoPix(const std::string& e2eid,
                                               const std::string& idDevolucao) {
    Log("ConsultarDevolucaoPix( " + e2eid + ", " + idDevolucao + " )");
    ChecarE2E(e2eid);
    if (psp_->IsBacen() && Trim(idDevolucao).empty()) ParametroInvalido("idDevolucao");
    return Executar({"GET", {e2eid, "devolucao", idDevolucao}, {}, {}, 200, &Devolucao});
}

// ---- immediate charges ----------------------------------------------------------------

TKitPixEndPointCob::TKitPixEndPointCob(TKitPSP* psp) : TKitPixEndPoint(psp, "/cob") {
    // The mode is read once, at construction, and copied into the five schemas. A later change in
    // the PSP's mode is not carried over here.
    const bool bacen = psp->IsBacen();
    for (TKitPIXSchema* s : std::initializer_list<TKitPIXSchema*>{
             &CobSolicitada, &CobRevisada, &CobGerada, &CobCompleta, &CobsConsultadas})
        s->IsBacen = bacen;
}

// CobSolicitada and CobRevisada are emptied too, so the same charge cannot be sent twice without
// filling it again.
void TKitPixEndPointCob::Clear() {
    CobSolicitada.Clear();
    CobRevisada.Clear();
    CobGerada.Clear();
    CobCompleta.Clear();
    CobsConsultadas.Clear();
}

// Creates a charge and, when the PSP returns no copy-and-paste code, tries to build one locally
// from the charge's location.
bool TKitPixEndPointCob::CriarCobrancaImediata(const std::string& TxId) {
    Log("CriarCobrancaImediata( " + TxId + " )");
    const std::string corpo = Trim(CobSolicitada.AsJSON());
    if (CobSolicitada.IsEmpty() || corpo.empty()) ObjetoNaoPreenchido("CobSolicitada");
    // An empty TxId means POST on /cob, leaving the PSP to choose the identifier; otherwise it is
    // PUT on /cob/{TxId}. Both expect 201.
    Pedido p{TxId.empty() ? "POST" : "PUT", {}, {}, corpo, 201, &CobGerada};
    if (!TxId.empty()) p.caminho.push_back(TxId);
    const bool ok = Executar(std::move(p));
    // Only fills a gap: a code sent by the PSP is never replaced. It needs the owning component
    // and a location to point the QR code at.
    if (ok && CobGerada.pixCopiaECola.empty() && psp_->KitPixCD() && !CobGerada.location.empty()) {
        TKitPixCD& cd = *psp_->KitPixCD();
        // The receiver's name and city are required fields of the Pix QR code payload, so without
        // them no attempt is made.
        if (!cd.Recebedor.Nome().empty() && !cd.Recebedor.Cidade().empty()) {
            // The charge already exists at the PSP by now. Letting this exception out would make a
            // successful creation look like a failure, so pixCopiaECola just stays empty.
            try {
                CobGerada.pixCopiaECola = cd.GerarQRCodeDinamico(CobGerada.location);
            } catch (const std::exception&) {
                // the charge stands as the PSP returned it
            }
        }
    }
    return ok;
}

// The answer goes to CobGerada, replacing what CriarCobrancaImediata left there. No QR code is
// generated here if the PSP omits it.
bool TKitPixEndPointCob::RevisarCobrancaImediata(const std::string& TxId) {
    Log("RevisarCobrancaImediata( " + TxId + " )");
    if (Trim(TxId).empty()) ParametroInvalido("txid");
    const std::string corpo = Trim(CobRevisada.AsJSON());
    if (CobRevisada.IsEmpty() || corpo.empty()) ObjetoNaoPreenchido("CobRevisada");
    return Executar({"PATCH", {TxId}, {}, corpo, 200, &CobGerada});
}

bool TKitPixEndPointCob::ConsultarCobrancaImediata(const std::string& TxId, int Revisao) {
    Log("ConsultarCobrancaImediata( " + TxId + ", " + std::to_string(Revisao) + " )");
    if (Trim(TxId).empty()) ParametroInvalido("txid");
    Pedido p{"GET", {TxId}, {}, {}, 200, &CobCompleta};
    // Zero means no revision was asked for, so the parameter is left out; revision 0 cannot be
    // requested explicitly.
    if (Revisao != 0) p.consulta.emplace_back("revisao", std::to_string(Revisao));
    return Executar(std::move(p));
}

bool TKitPixEndPointCob::ConsultarCobrancas(TDateTime Inicio, TDateTime Fim,
                                            const std::string& CpfCnpj, bool LocationPresente,
                                            TKitPIXStatusCobranca AStatus, int PagAtual,
                                            int ItensPorPagina) {
    Log("ConsultarCobrancas( " + FormatBrDateTime(Inicio) + ", " + FormatBrDateTime(Fim) + ", " +
        CpfCnpj + ", " + LogicoLog(LocationPresente) + ", " + StatusCobrancaToText(AStatus) + ", " +
        std::to_string(PagAtual) + ", " + std::to_string(ItensPorPagina) + " )");
    Pedido p{"GET", {}, {}, {}, 200, &CobsConsultadas};
    p.consulta.emplace_back("inicio", DataHoraUtcParaTexto(Inicio));
    p.consulta.emplace_back("fim", DataHoraUtcParaTexto(Fim));
    DocumentoConsulta(CpfCnpj, p.consulta);
    // Always sent, so false is a filter as well and not the absence of one.
    p.consulta.emplace_back("locationPresente", LocationPresente ? "true" : "false");
    // stcNENHUM stands for any status and is not sent.
    if (AStatus != TKitPIXStatusCobranca::stcNENHUM)
        p.consulta.emplace_back("status", StatusCobrancaToText(AStatus));
    Paginacao(PagAtual, ItensPorPagina, false, p.consulta);
    return Executar(std::move(p));
}

// ---- due-date charges ----------------------------------------------------------------

TKitPixEndPointCobV::TKitPixEndPointCobV(TKitPSP* psp) : TKitPixEndPoint(psp, "/cobv") {}

void TKitPixEndPointCobV::Clear() {
    CobVSolicitada.Clear();
    CobVRevisada.Clear();
    CobVGerada.Clear();
    CobVCompleta.Clear();
    CobsVConsultadas.Clear();
}

// Unlike the immediate charge, TxId is mandatory and the method is always PUT.
bool TKitPixEndPointCobV::CriarCobranca(const std::string& TxId) {
    Log("CriarCobrancaVencimento( " + TxId + " )");
    if (Trim(TxId).empty()) ParametroInvalido("txid");
    const std::string corpo = Trim(CobVSolicitada.AsJSON());
    if (CobVSolicitada.IsEmpty() || corpo.empty()) ObjetoNaoPreenchido("CobVSolicitada");
    const bool ok = Executar({"PUT", {TxId}, {}, corpo, 201, &CobVGerada});
    // Same fallback as for immediate charges, except that the location sits inside the nested loc
    // object.
    if (ok && CobVGerada.pixCopiaECola.empty() && psp_->KitPixCD() && !CobVGerada.loc.location.empty()) {
        TKitPixCD& cd = *psp_->KitPixCD();
        if (!cd.Recebedor.Nome().empty() && !cd.Recebedor.Cidade().empty()) {
            try {
                CobVGerada.pixCopiaECola = cd.GerarQRCodeDinamico(CobVGerada.loc.location);
            } catch (const std::exception&) {
                // the charge stands as the PSP returned it
            }
        }
    }
    return ok;
}

bool TKitPixEndPointCobV::RevisarCobranca(const std::string& TxId) {
    Log("RevisarCobranca(" + TxId + ")");
    if (Trim(TxId).empty()) ParametroInvalido("txid");
    const std::string corpo = Trim(CobVRevisada.AsJSON());
    if (CobVRevisada.IsEmpty() || corpo.empty()) ObjetoNaoPreenchido("CobVRevisada");
    // Shares CobVGerada with CriarCobranca, so a revision overwrites the created charge held
    // there.
    return Executar({"PATCH", {TxId}, {}, corpo, 200, &CobVGerada});
}

bool TKitPixEndPointCobV::ConsultarCobranca(const std::string& TxId, int Revisao) {
    Log("ConsultarCobrancaVencimento( " + TxId + ", " + std::to_string(Revisao) + " )");
    if (Trim(TxId).empty()) ParametroInvalido("txid");
    Pedido p{"GET", {TxId}, {}, {}, 200, &CobVCompleta};
    if (Revisao != 0) p.consulta.emplace_back("revisao", std::to_string(Revisao));
    return Executar(std::move(p));
}

bool TKitPixEndPointCobV::ConsultarCobrancas(TDateTime aInicio, TDateTime aFim,
                                             const std::string& aCpfCnpj, bool aLocationPresente,
                                             TKitPIXStatusCobranca aStatus, int aPagAtual,
                                             int aItensPorPagina) {
    Log("ConsultarCobrancas(" + FormatBrDateTime(aInicio) + ", " + FormatBrDateTime(aFim) + ", " +
        aCpfCnpj + ", " + LogicoLog(aLocationPresente) + ", " + StatusCobrancaToText(aStatus) +
        ", " + std::to_string(aPagAtual) + ", " + std::to_string(aItensPorPagina) + ")");
    Pedido p{"GET", {}, {}, {}, 200, &CobsVConsultadas};
    p.consulta.emplace_back("inicio", DataHoraUtcParaTexto(aInicio));
    p.consulta.emplace_back("fim", DataHoraUtcParaTexto(aFim));
    DocumentoConsulta(aCpfCnpj, p.consulta);
    // As in the immediate charges, both values are sent; only the status filter can be left out.
    p.consulta.emplace_back("locationPresente", aLocationPresente ? "true" : "false");
    if (aStatus != TKitPIXStatusCobranca::stcNENHUM)
        p.consulta.emplace_back("status", StatusCobrancaToText(aStatus));
    Paginacao(aPagAtual, aItensPorPagina, false, p.consulta);
    return Executar(std::move(p));
}

// ---- webhook of a key ----------------------------------------------------------------

TKitPixEndPointWebhook::TKitPixEndPointWebhook(TKitPSP* psp)
    : TKitPixEndPoint(psp, "/webhook", false) {}

// Built on first use and kept afterwards. Clear empties the object without releasing it, so a
// reference obtained here survives later requests.
TKitPIXWebhookRequest& TKitPixEndPointWebhook::WebhookSolicitado() {
    if (!solicitado_) solicitado_ = std::make_unique<TKitPIXWebhookRequest>();
    return *solicitado_;
}
TKitPIXWebhookCobResponse& TKitPixEndPointWebhook::WebhookConsultado() {
    if (!consultado_) consultado_ = std::make_unique<TKitPIXWebhookCobResponse>();
    return *consultado_;
}
TKitPIXWebhookConsultados& TKitPixEndPointWebhook::WebhooksConsultados() {
    if (!consultados_) consultados_ = std::make_unique<TKitPIXWebhookConsultados>();
    return *consultados_;
}

// Must not reset the pointers: the consulting operations pass the address of one of these objects
// to Executar, which calls Clear before writing the answer into it.
void TKitPixEndPointWebhook::Clear() {
    if (solicitado_) solicitado_->Clear();
    if (consultado_) consultado_->Clear();
    if (consultados_) consultados_->Clear();
}

bool TKitPixEndPointWebhook::ConfigurarWebhook(const std::string& aChave) {
    Log("ConfigurarWebhook(aChave: " + aChave + ")");
    if (aChave.empty()) ParametroInvalido("Chave");
    // The accessor creates an empty object if the caller never filled one, so that case ends in
    // this exception too.
    if (WebhookSolicitado().IsEmpty()) ObjetoNaoPreenchido("WebhookSolicitado");
    const std::string corpo = Trim(WebhookSolicitado().AsJSON());
    return Executar({"PUT", {aChave}, {}, corpo, 200, nullptr});
}

bool TKitPixEndPointWebhook::ConsultarWebhook(const std::string& aChave) {
    Log("ConsultarWebhook(aChave: " + aChave + ")");
    if (aChave.empty()) ParametroInvalido("Chave");
    // The accessor runs while the Pedido is being built, so the target object exists before the
    // request starts.
    return Executar({"GET", {aChave}, {}, {}, 200, &WebhookConsultado()});
}

bool TKitPixEndPointWebhook::ConsultarWebhooks(TDateTime aInicio, TDateTime aFim, int aPagAtual,
                                               int aItensPorPagina) {
    Log("ConsultarWebhooks(Inicio: " + FormatBrDateTime(aInicio) + ", Fim: " +
        FormatBrDateTime(aFim) + ", PagAtual: " + std::to_string(aPagAtual) +
        ", ItensPorPag: " + std::to_string(aItensPorPagina) + ")");
    Pedido p{"GET", {}, {}, {}, 200, &WebhooksConsultados()};
    p.consulta.emplace_back("inicio", DataHoraUtcParaTexto(aInicio));
    p.consulta.emplace_back("fim", DataHoraUtcParaTexto(aFim));
    // The only listing that passes true: negative values are sent to the PSP, and only zero omits
    // the parameter.
    Paginacao(aPagAtual, aItensPorPagina, true, p.consulta);
    return Executar(std::move(p));
}

bool TKitPixEndPointWebhook::CancelarWebhook(const std::string& aChave) {
    Log("CancelarWebhook(aChave: " + aChave + ")");
    if (aChave.empty()) ParametroInvalido("Chave");
    // Success is 204, which carries no content, hence no result object.
    return Executar({"DELETE", {aChave}, {}, {}, 204, nullptr});
}

// ---- webhook of the recurrences ----------------------------------------------------------

TKitPixEndPointWebhookRec::TKitPixEndPointWebhookRec(TKitPSP* psp)
    : TKitPixEndPoint(psp, "/webhookrec", false) {}

TKitPIXWebhookRequest& TKitPixEndPointWebhookRec::WebhookRecSolicitado() {
    if (!solicitado_) solicitado_ = std::make_unique<TKitPIXWebhookRequest>();
    return *solicitado_;
}
TKitPIXWebhookResponse& TKitPixEndPointWebhookRec::WebhookRecConsultado() {
    if (!consultado_) consultado_ = std::make_unique<TKitPIXWebhookResponse>();
    return *consultado_;
}
void TKitPixEndPointWebhookRec::Clear() {
    if (solicitado_) solicitado_->Clear();
    if (consultado_) consultado_->Clear();
}

// This family takes no key: the endpoint is used without path segments in all three operations.
bool TKitPixEndPointWebhookRec::ConfigurarWebhookRec() {
    Log("ConfigurarWebhookRec");
    if (WebhookRecSolicitado().IsEmpty()) ObjetoNaoPreenchido("WebhookRecSolicitado");
    // Taken before Executar, whose Clear would leave WebhookRecSolicitado empty.
    const std::string corpo = Trim(WebhookRecSolicitado().AsJSON());
    return Executar({"PUT", {}, {}, corpo, 200, nullptr});
}

bool TKitPixEndPointWebhookRec::ConsultarWebhookRec() {
    Log("ConsultarWebhookRec");
    return Executar({"GET", {}, {}, {}, 200, &WebhookRecConsultado()});
}

bool TKitPixEndPointWebhookRec::CancelarWebhookRec() {
    Log("CancelarWebhookRec");
    return Executar({"DELETE", {}, {}, {}, 204, nullptr});
}

// ---- webhook of the recurring charges ----------------------------------------------------

TKitPixEndPointWebhookCobR::TKitPixEndPointWebhookCobR(TKitPSP* psp)
    : TKitPixEndPoint(psp, "/webhookcobr") {}

TKitPIXWebhookRequest& TKitPixEndPointWebhookCobR::WebhookCobRSolicitado() {
    if (!solicitado_) solicitado_ = std::make_unique<TKitPIXWebhookRequest>();
    return *solicitado_;
}
TKitPIXWebhookResponse& TKitPixEndPointWebhookCobR::WebhookCobRConsultado() {
    if (!consultado_) consultado_ = std::make_unique<TKitPIXWebhookResponse>();
    return *consultado_;
}
void TKitPixEndPointWebhookCobR::Clear() {
    if (solicitado_) solicitado_->Clear();
    if (consultado_) consultado_->Clear();
}

// The key comes from the PSP's configuration instead of a parameter. It forms the path segment of
// all three operations, so each of them checks it first.
void TKitPixEndPointWebhookCobR::ChecarChave() const {
    if (psp_->ChavePIX().empty()) throw EKitPixException("Chave Pix não informada");
}

bool TKitPixEndPointWebhookCobR::ConfigurarWebhookCobR() {
    Log("ConfigurarWebhookCobR");
    ChecarChave();
    const std::string corpo = Trim(WebhookCobRSolicitado().AsJSON());
    if (WebhookCobRSolicitado().IsEmpty() || corpo.empty())
        ObjetoNaoPreenchido("WebhookCobRSolicitado");
    // The body text was copied out above, so clearing WebhookCobRSolicitado inside Executar does
    // not affect what is sent.
    return Executar({"PUT", {psp_->ChavePIX()}, {}, corpo, 200, nullptr});
}

bool TKitPixEndPointWebhookCobR::ConsultarWebhookCobR() {
    Log("ConsultarWebhookCobR");
    ChecarChave();
    return Executar({"GET", {psp_->ChavePIX()}, {}, {}, 200, &WebhookCobRConsultado()});
}

bool TKitPixEndPointWebhookCobR::CancelarWebhookCobR() {
    Log("CancelarWebhookCobR");
    ChecarChave();
    // Removes the webhook of the key configured in the PSP at the time of the call; changing that
    // key beforehand changes the target.
    return Executar({"DELETE", {psp_->ChavePIX()}, {}, {}, 204, nullptr});
}

}  // namespace pdv::pix
