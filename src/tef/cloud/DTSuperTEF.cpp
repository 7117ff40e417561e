/*
 * Client for a JSON-over-HTTP service that keeps customers, POS terminals and payments. An
 * operation passes a method, a path and, where there is one, a body to Executar, which adds the
 * token and sends it over the object's HttpClient. The reply comes back as raw JSON from the
 * methods ending in JSON, while their typed partners pass it through Ou or LerLista to the Ler
 * functions. Those turn missing or unreadable fields into defaults, so a typed result does not
 * tell a failed call from an empty answer. BaseURL and Token must be set before the first call.
 */
#include "tef/cloud/DTSuperTEF.h"

#include <QString>

#include "platform/kit/KitJson.h"
#include "platform/kit/KitStr.h"

namespace pdv::tef::cloud {

std::string LerTexto(const Json& o, const char* chave) { return pdv::TextoJson(o, chave); }

// Goes through the text form, so a number sent as a quoted string reads the same: " 42 " gives 42.
// The whole text has to be an int; "3.5", "12a" or a value beyond int range gives 0, which callers
// cannot tell from a real 0.
int LerInteiro(const Json& o, const char* chave)
{
    bool ok = false;
    const int v = QString::fromStdString(pdv::Trim(LerTexto(o, chave))).toInt(&ok);
    return ok ? v : 0;
}

// True only for a JSON true or the text "true" in upper or lower case. The number 1 and the text
// "1" both give false, so a field the service sends as 0/1 has to be read with LerInteiro.
bool LerFlag(const Json& o, const char* chave)
{
    if (!o.is_object()) return false;
    auto it = o.find(chave);
    if (it == o.end()) return false;
    if (it->is_boolean()) return it->get<bool>();
    return it->is_string() && pdv::UpperCase(it->get<std::string>()) == "TRUE";
}

double LerDecimal(const Json& o, const char* chave)
{
    if (!o.is_object()) return 0;
    auto it = o.find(chave);
    if (it == o.end()) return 0;
    if (it->is_number()) return it->get<double>();
    bool ok = false;
    const double v = QString::fromStdString(pdv::Trim(LerTexto(o, chave))).toDouble(&ok);
    return ok ? v : 0;
}

// Brings the service's time stamps to one form before parsing: "2024-05-03T10:20:30.000000Z" and
// "2024-05-03 10:20:30" both end as "2024-05-03T10:20:30". Returns 0 for an empty text or one that
// ParseDateTime does not accept. The clock time is kept as written, with no time zone conversion.
TDateTime DataHoraServico(const std::string& texto)
{
    std::string t = pdv::ReplaceAll(pdv::Trim(texto), "T", " ");
    const auto ponto = t.find('.');
    // Cuts the fraction together with whatever follows it, including a final "Z"; the next step is
    // for stamps that have a "Z" but no fraction.
    if (ponto != std::string::npos) t.resize(ponto);
    t = pdv::ReplaceAll(t, "Z", "");
    t = pdv::Trim(t);
    if (t.empty()) return 0;
    // Index 10 is the place right after YYYY-MM-DD. A bare date has just 10 characters, so it goes
    // to the parser without a "T".
    if (t.size() > 10 && t[10] == ' ') t[10] = 'T';
    const auto d = pdv::ParseDateTime(t);
    return d ? *d : 0;
}

// Here "status" is a flag and "ativo" a number, whereas LerPOS reads its "status" as a number. The
// time stamps stay as the service's text; DataHoraServico is there for a caller that needs a date.
TCliente LerCliente(const Json& o)
{
    TCliente c;
    c.Id = LerInteiro(o, "id");
    c.Status = LerFlag(o, "status");
    c.Ativo = LerInteiro(o, "ativo");
    c.CNPJ_CPF = LerTexto(o, "cnpj_cpf");
    c.NomeEmpresa = LerTexto(o, "nome_empresa");
    c.Contato = LerTexto(o, "contato");
    c.LimitePOS = LerInteiro(o, "limite_pos");
    c.SitefEmpresa = LerTexto(o, "sitef_empresa");
    c.SitefCNPJ_CPF = LerTexto(o, "sitef_cnpj_cpf");
    c.SitefBanco = LerTexto(o, "sitef_banco");
    c.Chave = LerTexto(o, "chave");
    c.SofthouseId = LerInteiro(o, "softhouse_id");
    c.UpdatedAt = LerTexto(o, "updated_at");
    c.CreatedAt = LerTexto(o, "created_at");
    return c;
}

TPOS LerPOS(const Json& o)
{
    TPOS p;
    p.Id = LerInteiro(o, "id");
    p.Status = LerInteiro(o, "status");
    p.Banco = LerTexto(o, "banco");
    p.Chave = LerTexto(o, "chave");
    p.ClienteId = LerInteiro(o, "cliente_id");
    p.CreatedAt = LerTexto(o, "created_at");
    p.UpdatedAt = LerTexto(o, "updated_at");
    p.DateAtivacao = LerTexto(o, "date_ativacao");
    p.DeletedAt = LerTexto(o, "deleted_at");
    p.Nome = LerTexto(o, "nome");
    return p;
}

// The two nested blocks are optional: when one is absent or is not an object, its member keeps the
// defaults of a new TPagamento.
TPagamento LerPagamento(const Json& o)
{
    TPagamento p;
    p.PaymentUniqueid = LerInteiro(o, "payment_uniqueid");
    p.CreatedAt = LerTexto(o, "created_at");
    p.PaymentStatus = LerInteiro(o, "payment_status");
    p.PaymentMessage = LerTexto(o, "payment_message");
    // contains has to come before the key access: on a const Json, operator[] with a missing key
    // is undefined behaviour and does not insert a null.
    if (o.is_object() && o.contains("payment_order") && o["payment_order"].is_object()) {
        const Json& x = o["payment_order"];
        // The values go in by position and nearly all are texts, so swapping two of them would
        // still compile and put data in the wrong member. The amount is the one value read as a
        // decimal.
        p.PaymentOrder = {LerTexto(x, "pos_id"),       LerTexto(x, "installment_type"), LerTexto(x, "transaction_type"),
                          LerTexto(x, "installment_count"), LerDecimal(x, "amount"),   LerTexto(x, "order_id"),
                          LerTexto(x, "description")};
    }
    if (o.is_object() && o.contains("payment_data") && o["payment_data"].is_object()) {
        const Json& x = o["payment_data"];
        p.PaymentData = {LerTexto(x, "pos_id"),        LerTexto(x, "id_payment"),
                         LerTexto(x, "cardholder_name"), LerTexto(x, "brand"),
                         LerTexto(x, "nsu"),           LerTexto(x, "authorization_code"),
                         LerTexto(x, "authorization_date_time"), LerTexto(x, "acquirer_banco"),
                         LerTexto(x, "acquirer_cnpj")};
    }
    return p;
}

namespace {

// Reads one page of a listing, with ler converting each element of "data" in the order received.
// The page counters are the service's own and are not checked against the size of Data. No reply
// gives a list as constructed; a reply without a "data" array gives the counters with no items.
template <class T, class F>
TLista<T> LerLista(const std::optional<Json>& j, F ler)
{
    TLista<T> l;
    if (!j) return l;
    l.Total = LerInteiro(*j, "total");
    l.PerPage = LerInteiro(*j, "per_page");
    l.CurrentPage = LerInteiro(*j, "current_page");
    l.LastPage = LerInteiro(*j, "last_page");
    l.ToPage = LerInteiro(*j, "to");
    if (j->contains("data") && (*j)["data"].is_array())
        for (const Json& e : (*j)["data"]) l.Data.push_back(ler(e));
    return l;
}

// Stands in for a missing reply. It lives as long as the program, so Ou can return a reference to
// it.
const Json kVazio = Json::object();
// The reference points into the optional itself and is valid only while that optional lives.
// Passing a temporary is fine within one expression, as in LerCliente(Ou(...)), because the reader
// returns its own copy before the temporary goes.
const Json& Ou(const std::optional<Json>& j) { return j ? *j : kVazio; }

// Shared by creation and update, so both send the same eight fields. Empty texts and zeros are
// sent as they are, not left out: an update has to pass the values to be kept as well as the
// changed ones.
JsonOrdenado CorpoCliente(int Ativo, const std::string& CNPJ_CPF, const std::string& NomeEmpresa, const std::string& Contato,
                  int LimitePOS, const std::string& SitefEmpresa, const std::string& SitefCNPJ_CPF,
                  const std::string& SitefBanco)
{
    JsonOrdenado c = JsonOrdenado::object();
    c["ativo"] = Ativo;
    c["cnpj_cpf"] = CNPJ_CPF;
    c["nome_empresa"] = NomeEmpresa;
    c["contato"] = Contato;
    c["limite_pos"] = LimitePOS;
    c["sitef_empresa"] = SitefEmpresa;
    c["sitef_cnpj_cpf"] = SitefCNPJ_CPF;
    c["sitef_banco"] = SitefBanco;
    return c;
}

// The status is fixed at 1 for creation and for update alike, so AtualizarPOS sends 1 whatever
// status the terminal had.
JsonOrdenado CorpoPOS(const std::string& ClienteChave, const std::string& Nome)
{
    JsonOrdenado c = JsonOrdenado::object();
    c["cliente_chave"] = ClienteChave;
    c["status"] = 1;
    c["nome"] = Nome;
    return c;
}

}  // namespace

// Unlike ListarPagamentos, this tells a page with no payments (an empty Data) from a reply that is
// no page at all, such as an error object without "data", which gives nullopt.
std::optional<TListaPagamentos> LerPaginaPagamentos(const Json& o)
{
    if (!o.is_object() || !o.contains("data") || !o["data"].is_array()) return std::nullopt;
    return LerLista<TPagamento>(std::optional<Json>(o), LerPagamento);
}

TDTSuperTEF::TDTSuperTEF() : fHttp(std::make_unique<pdv::HttpClient>()) {}
TDTSuperTEF::~TDTSuperTEF() = default;

// The single way out to the service. Returns nullopt unless the body parses as a JSON object; an
// array or a bare value counts as no reply. The HTTP status is not consulted, so an error answered
// with a JSON object reaches the caller like any other reply.
std::optional<Json> TDTSuperTEF::Executar(const TRequisicaoSuperTEF& req)
{
    pdv::HttpRequest r;
    r.method = req.Metodo;
    // Plain joining: the paths here start without a slash ("clientes", "pos/7"), so BaseURL has to
    // end with one.
    r.url = BaseURL + req.Recurso;
    r.headers.push_back({"Authorization", "Bearer " + Token});
    r.headers.push_back({"Accept", "application/json"});
    // Requests without a body, the listings and the payment rejection among them, carry no
    // Content-Type. Body texts must be valid UTF-8, since dump throws on other bytes by default.
    if (req.Corpo) {
        r.headers.push_back({"Content-Type", "application/json"});
        // Characters outside ASCII as \u escapes.
        r.body = req.Corpo->dump(-1, ' ', true);
    }
    const pdv::HttpResponse resp = fHttp->perform(r);
    std::optional<Json> j = pdv::LerJson(resp.body);
    if (!j || !j->is_object()) return std::nullopt;
    return j;
}

TRequisicaoSuperTEF TDTSuperTEF::ReqCriarCliente(int Ativo, const std::string& CNPJ_CPF, const std::string& NomeEmpresa,
                                                  const std::string& Contato, int LimitePOS,
                                                  const std::string& SitefEmpresa, const std::string& SitefCNPJ_CPF,
                                                  const std::string& SitefBanco)
{
    return {"POST", "clientes",
            CorpoCliente(Ativo, CNPJ_CPF, NomeEmpresa, Contato, LimitePOS, SitefEmpresa, SitefCNPJ_CPF, SitefBanco)};
}

// Only builds the request; CriarPagamentoJSON sends it. Keeping the two apart lets the body be
// examined without any network call.
TRequisicaoSuperTEF TDTSuperTEF::ReqCriarPagamento(const std::string& ClienteChave, int POSId,
                                                    const std::string& TransactionType, int InstallmentCount,
                                                    int InstallmentType, double Amount, const std::string& OrderID,
                                                    const std::string& Description)
{
    JsonOrdenado c = JsonOrdenado::object();
    c["cliente_chave"] = ClienteChave;
    // POS 0 means no particular terminal and goes out as a JSON null, with the key still present.
    // Both branches are wrapped because the conditional operator needs one common type.
    c["pos_id"] = POSId == 0 ? JsonOrdenado(nullptr) : JsonOrdenado(POSId);
    c["transaction_type"] = TransactionType;
    c["installment_count"] = InstallmentCount;
    c["installment_type"] = InstallmentType;
    c["amount"] = Amount;
    c["order_id"] = OrderID;
    c["description"] = Description;
    return {"POST", "pagamentos", c};
}

// Builds path and query. pos_id and page are always present, with an empty value for 0, while the
// other filters are left out when empty or zero. With only page 2 given, the result is
// "pagamentos?pos_id=&page=2".
std::string TDTSuperTEF::ConsultaListarPagamentos(const std::string& aClienteChave, int aPOSId,
                                                  const std::string& aOrderID, int aPage, TDateTime aDataInicial,
                                                  TDateTime aDataFinal)
{
    std::string q;
    if (!aClienteChave.empty()) q += "cliente_chave=" + pdv::urlEncode(aClienteChave) + "&";
    q += "pos_id=" + (aPOSId == 0 ? std::string() : std::to_string(aPOSId)) + "&";
    if (!aOrderID.empty()) q += "order_id=" + pdv::urlEncode(aOrderID) + "&";
    q += "page=" + (aPage == 0 ? std::string() : std::to_string(aPage)) + "&";
    if (aDataInicial > 0) q += "data_inicial=" + pdv::FormatIsoDate(aDataInicial) + "&";
    if (aDataFinal > 0) q += "data_final=" + pdv::FormatIsoDate(aDataFinal) + "&";
    // Drops the trailing "&". q cannot be empty here, because the pos_id and page parts are added
    // unconditionally.
    q.pop_back();
    return "pagamentos?" + q;
}

std::optional<Json> TDTSuperTEF::CriarClienteJSON(int Ativo, const std::string& CNPJ_CPF, const std::string& NomeEmpresa,
                                                  const std::string& Contato, int LimitePOS,
                                                  const std::string& SitefEmpresa, const std::string& SitefCNPJ_CPF,
                                                  const std::string& SitefBanco)
{
    return Executar(ReqCriarCliente(Ativo, CNPJ_CPF, NomeEmpresa, Contato, LimitePOS, SitefEmpresa, SitefCNPJ_CPF, SitefBanco));
}

TCliente TDTSuperTEF::CriarCliente(int Ativo, const std::string& CNPJ_CPF, const std::string& NomeEmpresa,
                                   const std::string& Contato, int LimitePOS, const std::string& SitefEmpresa,
                                   const std::string& SitefCNPJ_CPF, const std::string& SitefBanco)
{
    return LerCliente(Ou(CriarClienteJSON(Ativo, CNPJ_CPF, NomeEmpresa, Contato, LimitePOS, SitefEmpresa, SitefCNPJ_CPF, SitefBanco)));
}

std::optional<Json> TDTSuperTEF::ListarClientesJSON() { return Executar({"GET", "clientes", std::nullopt}); }
// Makes one request with no page number, so Data holds just the page the service chose to return;
// LastPage shows whether there are more.
TListaClientes TDTSuperTEF::ListarClientes() { return LerLista<TCliente>(ListarClientesJSON(), LerCliente); }

std::optional<Json> TDTSuperTEF::DetalharClienteJSON(const std::string& Chave)
{
    return Executar({"GET", "clientes/" + pdv::urlEncode(Chave), std::nullopt});
}
TCliente TDTSuperTEF::DetalharCliente(const std::string& Chave) { return LerCliente(Ou(DetalharClienteJSON(Chave))); }

// The key that selects the customer travels in the path only; the body holds the same fields as on
// creation.
std::optional<Json> TDTSuperTEF::AtualizarClienteJSON(const std::string& Chave, int Ativo, const std::string& CNPJ_CPF,
                                                      const std::string& NomeEmpresa, const std::string& Contato,
                                                      int LimitePOS, const std::string& SitefEmpresa,
                                                      const std::string& SitefCNPJ_CPF, const std::string& SitefBanco)
{
    return Executar({"PUT", "clientes/" + pdv::urlEncode(Chave),
                     CorpoCliente(Ativo, CNPJ_CPF, NomeEmpresa, Contato, LimitePOS, SitefEmpresa, SitefCNPJ_CPF, SitefBanco)});
}
TCliente TDTSuperTEF::AtualizarCliente(const std::string& Chave, int Ativo, const std::string& CNPJ_CPF,
                                       const std::string& NomeEmpresa, const std::string& Contato, int LimitePOS,
                                       const std::string& SitefEmpresa, const std::string& SitefCNPJ_CPF,
                                       const std::string& SitefBanco)
{
    return LerCliente(Ou(AtualizarClienteJSON(Chave, Ativo, CNPJ_CPF, NomeEmpresa, Contato, LimitePOS, SitefEmpresa,
                                              SitefCNPJ_CPF, SitefBanco)));
}

std::optional<Json> TDTSuperTEF::CriarPOSJSON(const std::string& ClienteChave, const std::string& Nome)
{
    return Executar({"POST", "pos", CorpoPOS(ClienteChave, Nome)});
}
TPOS TDTSuperTEF::CriarPOS(const std::string& ClienteChave, const std::string& Nome)
{
    return LerPOS(Ou(CriarPOSJSON(ClienteChave, Nome)));
}

std::optional<Json> TDTSuperTEF::ListarPOSJSON(const std::string& ClienteChave)
{
    return Executar({"GET", "pos?cliente_chave=" + pdv::urlEncode(ClienteChave), std::nullopt});
}
TListaPOS TDTSuperTEF::ListarPOS(const std::string& ClienteChave)
{
    return LerLista<TPOS>(ListarPOSJSON(ClienteChave), LerPOS);
}

std::optional<Json> TDTSuperTEF::DetalharPOSJSON(int APOSId)
{
    return Executar({"GET", "pos/" + std::to_string(APOSId), std::nullopt});
}
TPOS TDTSuperTEF::DetalharPOS(int APOSId) { return LerPOS(Ou(DetalharPOSJSON(APOSId))); }

std::optional<Json> TDTSuperTEF::AtualizarPOSJSON(int APOSId, const std::string& ClienteChave, const std::string& Nome)
{
    return Executar({"PUT", "pos/" + std::to_string(APOSId), CorpoPOS(ClienteChave, Nome)});
}
TPOS TDTSuperTEF::AtualizarPOS(int APOSId, const std::string& ClienteChave, const std::string& Nome)
{
    return LerPOS(Ou(AtualizarPOSJSON(APOSId, ClienteChave, Nome)));
}

std::optional<Json> TDTSuperTEF::ExcluirPOSJSON(int APOSId, const std::string& ClienteChave)
{
    // The double braces make an object with one key, not an array of two texts. The customer key
    // goes in the body here, while ListarPOSJSON sends it in the query.
    return Executar({"DELETE", "pos/" + std::to_string(APOSId), JsonOrdenado{{"cliente_chave", ClienteChave}}});
}
TExcluirPOSResponse TDTSuperTEF::ExcluirPOS(int APOSId, const std::string& ClienteChave)
{
    return {LerTexto(Ou(ExcluirPOSJSON(APOSId, ClienteChave)), "message")};
}

std::optional<Json> TDTSuperTEF::CriarPagamentoJSON(const std::string& ClienteChave, int POSId,
                                                    const std::string& TransactionType, int InstallmentCount,
                                                    int InstallmentType, double Amount, const std::string& OrderID,
                                                    const std::string& Description)
{
    return Executar(ReqCriarPagamento(ClienteChave, POSId, TransactionType, InstallmentCount, InstallmentType, Amount,
                                      OrderID, Description));
}
// A PaymentUniqueid of 0 means no usable reply was read. It does not prove that no payment was
// created: the request may have been accepted and its answer lost, so look the order up before
// sending it again.
TPagamento TDTSuperTEF::CriarPagamento(const std::string& ClienteChave, int POSId, const std::string& TransactionType,
                                       int InstallmentCount, int InstallmentType, double Amount,
                                       const std::string& OrderID, const std::string& Description)
{
    return LerPagamento(Ou(CriarPagamentoJSON(ClienteChave, POSId, TransactionType, InstallmentCount, InstallmentType,
                                              Amount, OrderID, Description)));
}

std::optional<Json> TDTSuperTEF::ListarPagamentosJSON(const std::string& aClienteChave, int aPOSId,
                                                      const std::string& aOrderID, int aPage, TDateTime aDataInicial,
                                                      TDateTime aDataFinal)
{
    return Executar({"GET", ConsultaListarPagamentos(aClienteChave, aPOSId, aOrderID, aPage, aDataInicial, aDataFinal),
                     std::nullopt});
}
TListaPagamentos TDTSuperTEF::ListarPagamentos(const std::string& aClienteChave, int aPOSId, const std::string& aOrderID,
                                               int aPage, TDateTime aDataInicial, TDateTime aDataFinal)
{
    return LerLista<TPagamento>(ListarPagamentosJSON(aClienteChave, aPOSId, aOrderID, aPage, aDataInicial, aDataFinal),
                                LerPagamento);
}

// UniqueId is the PaymentUniqueid of a payment read earlier, not the order number.
std::optional<Json> TDTSuperTEF::DetalharPagamentoJSON(int UniqueId)
{
    return Executar({"GET", "pagamentos/by-uniqueid/" + std::to_string(UniqueId), std::nullopt});
}
TPagamento TDTSuperTEF::DetalharPagamento(int UniqueId) { return LerPagamento(Ou(DetalharPagamentoJSON(UniqueId))); }

std::optional<Json> TDTSuperTEF::RejeitarPagamentoJSON(int UniqueId)
{
    return Executar({"PUT", "pagamentos/cancelar/" + std::to_string(UniqueId), std::nullopt});
}
TRejeitarPagamentoResponse TDTSuperTEF::RejeitarPagamento(int UniqueId)
{
    // The reply is held in a local because o refers into it over several statements; calling Ou on
    // the temporary would leave o dangling after this line.
    const auto j = RejeitarPagamentoJSON(UniqueId);
    const Json& o = Ou(j);
    TRejeitarPagamentoResponse r;
    r.Status = LerFlag(o, "status");
    r.Message = LerTexto(o, "message");
    // Data keeps its defaults when the reply has no "data". With no reply at all, o is the empty
    // object, so Status is false.
    if (o.contains("data")) r.Data = LerPagamento(o["data"]);
    return r;
}

}  // namespace pdv::tef::cloud
