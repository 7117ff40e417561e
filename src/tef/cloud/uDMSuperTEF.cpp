/*
 * Stands between the program and the cloud POS service: it reads the settings from the company
 * row, loads the account with its terminals, creates, lists, queries and rejects payments, and
 * writes an approved one on the sale's line. DataModuleCreate must run first and LoadClientTEF
 * next, since payments are created and listed with the key kept in ClienteTEF. Keys the program
 * depends on are read through the Exigir helpers, which raise an error when one is missing;
 * optional ones are read as empty. Some methods turn a failed request into a return value while
 * others let the exception through, so a caller must know which kind it uses.
 */
#include "tef/cloud/uDMSuperTEF.h"

#include <QDateTime>
#include <QString>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "core/Udados.h"
#include "platform/kit/KitJson.h"
#include "platform/db/Query.h"
#include "platform/db/Retentativa.h"
#include "platform/db/Transaction.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/kit/KitStr.h"
#include "platform/ui/Modal.h"
#include "tef/cloud/UfrmSelecaoPOS.h"

namespace pdv::tef::cloud {

namespace {

// Names both the key and the place: "id" and "terminal" give: Resposta do POS em nuvem sem "id" em
// terminal.
[[noreturn]] void Falta(const char* chave, const char* onde)
{
    throw std::runtime_error(std::string("Resposta do POS em nuvem sem \"") + chave + "\" em " + onde + ".");
}

// Checks presence only, so a JSON null passes. The check must come before the access, because
// operator[] on a const object has undefined behaviour for an absent key. The result refers into o
// and lives no longer than it.
const Json& Exigir(const Json& o, const char* chave, const char* onde)
{
    if (!o.is_object() || !o.contains(chave)) Falta(chave, onde);
    return o[chave];
}

// The key must be there, but a null value is accepted and gives empty text.
std::string TextoExigido(const Json& o, const char* chave, const char* onde)
{
    Exigir(o, chave, onde);
    return LerTexto(o, chave);
}

int InteiroExigido(const Json& o, const char* chave, const char* onde)
{
    const Json& v = Exigir(o, chave, onde);
    // A JSON integer is taken as it is; other values go through their text, so "12" also gives 12,
    // while null or "abc" raises an error.
    if (v.is_number_integer()) return v.get<int>();
    bool ok = false;
    const int r = QString::fromStdString(LerTexto(o, chave)).toInt(&ok);
    if (!ok) throw std::runtime_error(std::string("Resposta do POS em nuvem: \"") + chave + "\" não é um número inteiro.");
    return r;
}

// The text cut to the column's width: the payment was taken, its line must
// be written even when the service sends a longer text.
QString Coluna(const std::string& v, int largura)
{
    // The cut is made after the conversion from UTF-8, so an accented letter is not split into
    // bytes: "Crédito" cut to 3 gives "Cré".
    return QString::fromStdString(v).left(largura);
}

}  // namespace

std::string RotuloStatus(int status)
{
    switch (status) {
    case kStatusSolicitado: return "Solicitado";
    case kStatusPago: return "Pago";
    case kStatusCancelado: return "Cancelado ou com Erro";
    default: return "Status Desconhecido";
    }
}

std::string DescricaoTipo(int tipo)
{
    // The numbers are the ones TipoNuvem gives in DespachoNuvem.cpp; the two must change together.
    switch (tipo) {
    case 1: return "Débito";
    case 2: return "Crédito";
    case 3: return "PIX";
    default: return "Não Definido";
    }
}

PagamentoAnterior EscolherPagamentoAnterior(const std::vector<TPagamento>& lista, const std::string& orderId,
                                            Currency valor, const std::set<int>& jaGravados)
{
    // The service's amount arrives as a double, so both sides are rounded to two decimals before
    // they are compared; a raw comparison could miss an equal amount.
    const Currency pedido = valor.round2();
    auto serve = [&](const TPagamento& p, int status) {
        // All conditions must hold. An id of 0, which an absent key reads as, is refused, and an
        // id already written on a line cannot pay a second one.
        return p.PaymentStatus == status && p.PaymentUniqueid > 0 && p.PaymentOrder.OrderId == orderId &&
               Currency::fromDouble(p.PaymentOrder.Amount).round2() == pedido && !jaGravados.count(p.PaymentUniqueid);
    };
    // The whole list is searched for a paid payment before a waiting one is considered. With 7
    // waiting and 9 paid further on, 9 is returned; taking 7 would have the customer pay again.
    for (int status : {int(kStatusPago), int(kStatusSolicitado)})
        for (const TPagamento& p : lista)
            if (serve(p, status)) return {p.PaymentUniqueid, status};
    return {};
}

TDMSuperTEF::TDMSuperTEF()
{
    // The pause is held as a function, so it can be replaced without touching LoadClientTEF.
    Dormir = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
}

TDMSuperTEF::~TDMSuperTEF() = default;

void TDMSuperTEF::SetBaseURL(const std::string& v)
{
    // The address is held twice: FBaseURL for the check in LoadClientTEF, the service's copy for
    // the requests. Setting one alone would let them drift apart; the token works the same way.
    FBaseURL = v;
    fServico.BaseURL = v;
}

void TDMSuperTEF::SetToken(const std::string& v)
{
    FToken = v;
    fServico.Token = v;
}

void TDMSuperTEF::DataModuleCreate(pdv::core::TDados& dados)
{
    pdv::db::Query q(dados.Conexao, QStringLiteral("select SUPER_TEF_BASEURL, SUPER_TEF_TOKEN, SUPER_TEF_CLIENTKEY "
                                                   "from EMPRESA where CODIGO = :e"));
    q.setParam(QStringLiteral("e"), dados.idEmpresa);
    q.open();
    // Without a company row all three settings become empty, and a column holding only blanks is
    // trimmed to empty as well. LoadClientTEF takes either as not configured.
    const bool tem = !q.eof();
    SetBaseURL(tem ? q.text(QStringLiteral("SUPER_TEF_BASEURL")).trimmed().toStdString() : std::string());
    SetToken(tem ? q.text(QStringLiteral("SUPER_TEF_TOKEN")).trimmed().toStdString() : std::string());
    SetKeyClient(tem ? q.text(QStringLiteral("SUPER_TEF_CLIENTKEY")).trimmed().toStdString() : std::string());
}

void TDMSuperTEF::LoadClientTEF(TClienteTEF& cliente)
{
    // Returns without an error and without touching the record; PagarLinhaSuperTEF recognises this
    // by the empty NomeEmpresa.
    if (FBaseURL.empty() || FToken.empty() || FKeyClient.empty()) return;
    const auto j = fServico.DetalharClienteJSON(FKeyClient);
    if (!j) throw std::runtime_error("Resposta do POS em nuvem inválida ao consultar o cliente.");
    const char* onde = "cliente";
    // Filled apart from ClienteTEF, so a missing key raises before the loaded account is changed.
    TClienteTEF c;
    c.Id = InteiroExigido(*j, "id", onde);
    c.Ativo = InteiroExigido(*j, "ativo", onde);
    c.LimitePOS = InteiroExigido(*j, "limite_pos", onde);
    // The key must be present, but a value that is no JSON boolean counts as false instead of
    // raising an error.
    c.Status = Exigir(*j, "status", onde).is_boolean() && (*j)["status"].get<bool>();
    c.Chave = TextoExigido(*j, "chave", onde);
    c.CNPJ_CPF = TextoExigido(*j, "cnpj_cpf", onde);
    c.NomeEmpresa = TextoExigido(*j, "nome_empresa", onde);
    c.Contato = TextoExigido(*j, "contato", onde);
    c.CreatedAt = DataHoraServico(TextoExigido(*j, "created_at", onde));
    if (!pdv::IsZeroDate(c.CreatedAt)) c.CreatedAt = pdv::DateOf(c.CreatedAt);
    c.SitefEmpresa = LerTexto(*j, "sitef_empresa");
    c.SitefCnpjCpf = LerTexto(*j, "sitef_cnpj_cpf");
    c.SitefBanco = LerTexto(*j, "sitef_banco");
    // LoadClientPOS writes its list into ClienteTEF, so the new account has to be in place before
    // the call. If the terminals cannot be read, the old account comes back whole, and the new one
    // is not left without its list.
    const TClienteTEF anterior = ClienteTEF;
    ClienteTEF = c;
    try {
        Dormir(100);
        LoadClientPOS();
    } catch (...) {
        ClienteTEF = anterior;
        throw;
    }
    cliente = ClienteTEF;
}

void TDMSuperTEF::LoadClientPOS()
{
    const auto j = fServico.ListarPOSJSON(FKeyClient);
    if (!j) throw std::runtime_error("Resposta do POS em nuvem inválida ao listar os terminais.");
    const Json& data = Exigir(*j, "data", "lista de terminais");
    // A "data" that is no list is reported as if it were missing.
    if (!data.is_array()) Falta("data", "lista de terminais");
    std::vector<TPosDispositivo> lista;
    const char* onde = "terminal";
    for (const Json& e : data) {
        TPosDispositivo p;
        p.Id = InteiroExigido(e, "id", onde);
        p.Status = InteiroExigido(e, "status", onde);
        p.ClienteId = InteiroExigido(e, "cliente_id", onde);
        p.Chave = TextoExigido(e, "chave", onde);
        p.Nome = TextoExigido(e, "nome", onde);
        p.CreatedAt = DataHoraServico(TextoExigido(e, "created_at", onde));
        p.UpdatedAt = DataHoraServico(TextoExigido(e, "updated_at", onde));
        p.DataAtivacao = DataHoraServico(TextoExigido(e, "date_ativacao", onde));
        p.Banco = LerTexto(e, "banco");
        lista.push_back(p);
    }
    // Replaced only after every terminal was read: one faulty entry raises an error and leaves the
    // former list as it was.
    ClienteTEF.POS = std::move(lista);
}

std::optional<Json> TDMSuperTEF::AddPagamento(int posId, int tipo, const std::string& descricao,
                                              const std::string& orderId, Currency valor, int parcelas,
                                              int tipoParcelamento)
{
    // Every failure becomes nullopt, so this result does not prove that no payment exists: the
    // request may have arrived and only its answer been lost.
    try {
        auto j = fServico.CriarPagamentoJSON(ClienteTEF.Chave, posId, std::to_string(tipo), parcelas, tipoParcelamento,
                                             valor.toDouble(), orderId, descricao);
        if (!j) return std::nullopt;
        // The id is read once inside the try, so an unreadable one becomes nullopt here and the
        // second read in AddPagamento_RetornaID does not raise.
        if (j->contains("payment_uniqueid")) InteiroExigido(*j, "payment_uniqueid", "pagamento");
        return j;
    } catch (...) {
        return std::nullopt;
    }
}

int TDMSuperTEF::AddPagamento_RetornaID(int posId, int tipo, const std::string& descricao, const std::string& orderId,
                                        Currency valor, int parcelas, int tipoParcelamento)
{
    const auto j = AddPagamento(posId, tipo, descricao, orderId, valor, parcelas, tipoParcelamento);
    // No answer and an answer without an id both give -1, which cannot be mistaken for a payment,
    // as EscolherPagamentoAnterior accepts only ids above 0.
    if (!j || !j->contains("payment_uniqueid")) return -1;
    return InteiroExigido(*j, "payment_uniqueid", "pagamento");
}

std::vector<TPagamento> TDMSuperTEF::PagamentosDoPedido(const std::string& orderId)
{
    // More pages than a sale can have payments: a list that goes on is not
    // read to its end, and is no list to trust.
    constexpr int kMaxPaginas = 20;
    std::vector<TPagamento> todos;
    for (int pagina = 1;; ++pagina) {
        std::optional<Json> j;
        try {
            j = fServico.ListarPagamentosJSON(ClienteTEF.Chave, 0, orderId, pagina, 0, 0);
        } catch (const std::exception& e) {
            throw std::runtime_error(std::string("sem resposta do POS em nuvem: ") + e.what());
        }
        const auto lida = j ? LerPaginaPagamentos(*j) : std::nullopt;
        // An unreadable page must raise an error and not pass as an empty list: the caller creates
        // a new payment when it finds none, and the customer could be charged twice.
        if (!lida) throw std::runtime_error("resposta do POS em nuvem ilegível ao listar os pagamentos");
        todos.insert(todos.end(), lida->Data.begin(), lida->Data.end());
        // A last page of 0 also ends the loop after the first request. With 20 pages the list is
        // returned whole; with 21 the next line raises an error once page 20 is read.
        if (lida->LastPage <= pagina) break;
        if (pagina == kMaxPaginas) throw std::runtime_error("lista de pagamentos do POS em nuvem longa demais");
    }
    return todos;
}

int TDMSuperTEF::ConsultarStatus(int uniqueId, bool& falhou)
{
    // Tells a query that failed from a payment that was cancelled, since both return
    // kStatusCancelado.
    falhou = false;
    std::optional<Json> j;
    try {
        j = fServico.DetalharPagamentoJSON(uniqueId);
    } catch (const std::exception&) {
        falhou = true;
        return kStatusCancelado;
    }
    if (!j) {
        falhou = true;
        return kStatusCancelado;
    }
    // A status in the answer wins over any "errors" beside it.
    if (j->contains("payment_status")) return InteiroExigido(*j, "payment_status", "status do pagamento");
    if (j->contains("errors")) {
        const Json& e = (*j)["errors"];
        if (!e.is_array()) throw std::runtime_error("Resposta do POS em nuvem: \"errors\" não é uma lista.");
        if (!e.empty()) {
            // The expected shape is a list of lists, such as [["Pagamento nao encontrado"]]. Only
            // the first text of the first inner list is looked at; that phrase means unknown, and
            // other text counts as cancelled.
            if (!e[0].is_array()) throw std::runtime_error("Resposta do POS em nuvem: \"errors\" não é uma lista de listas.");
            const std::string t = e[0].empty() ? std::string() : pdv::TextoValorJson(e[0][0]);
            return t.find("Pagamento nao encontrado") != std::string::npos ? kStatusDesconhecido : kStatusCancelado;
        }
    }
    return kStatusCancelado;
}

int TDMSuperTEF::GetPaymentStatus(int uniqueId)
{
    bool falhou = false;
    // The failure flag is dropped, so a query without an answer also reads as kStatusCancelado
    // here; code that must tell the two apart needs ConsultarStatus.
    return ConsultarStatus(uniqueId, falhou);
}

bool TDMSuperTEF::RejeitarPagamento(int uniqueId)
{
    try {
        // False covers a request that raised an error as well as an answer that is no JSON object.
        return fServico.RejeitarPagamentoJSON(uniqueId).has_value();
    } catch (const std::exception&) {
        return false;
    }
}

bool TDMSuperTEF::SalvarDadosTEF(pdv::db::Connection& conexao, int AUniqueIDPagamento, int AVendasMasterID,
                                 int AVendasFpgCodigo, Currency valorPedido)
{
    // The payment is fetched anew, so what is written comes from the service's own record. A
    // failed request raises to the caller; an answer lacking either block returns false with
    // nothing written.
    const auto j = fServico.DetalharPagamentoJSON(AUniqueIDPagamento);
    if (!j || !j->contains("payment_data") || !j->contains("payment_order")) return false;
    const Json& dados = (*j)["payment_data"];
    const Json& ordem = (*j)["payment_order"];
    const char* od = "payment_data";
    const char* oo = "payment_order";
    const std::string nsu = TextoExigido(dados, "nsu", od);
    const std::string marca = TextoExigido(dados, "brand", od);
    const std::string autorizacao = TextoExigido(dados, "authorization_code", od);
    const std::string dono = TextoExigido(dados, "cardholder_name", od);
    const std::string tipoTef = TextoExigido(ordem, "transaction_type", oo);
    const int parcelas = InteiroExigido(ordem, "installment_count", oo);
    // LerDecimal gives 0 for an absent key, which would be reported as a differing amount; this
    // check reports the missing key instead.
    Exigir(ordem, "amount", oo);
    const double valor = LerDecimal(ordem, "amount");
    // The approval is the service's claim: it must be the payment that was
    // asked, of the line's amount, before anything is written.
    if (j->contains("payment_uniqueid") && InteiroExigido(*j, "payment_uniqueid", "pagamento") != AUniqueIDPagamento)
        throw PagamentoNuvemNaoConfere("o POS em nuvem respondeu pelo pagamento " +
                                       std::to_string(InteiroExigido(*j, "payment_uniqueid", "pagamento")) + ", não pelo " +
                                       std::to_string(AUniqueIDPagamento) + ".");
    // Compared to the cent: 99.9 approved for a line of 99.90 matches, 99.89 raises an error and
    // leaves the line unwritten.
    const Currency aprovado = Currency::fromDouble(valor).round2(), pedido = valorPedido.round2();
    if (aprovado != pedido)
        throw PagamentoNuvemNaoConfere("o valor aprovado no POS (R$ " + aprovado.toBr(2) +
                                       ") difere do valor do pagamento (R$ " + pedido.toBr(2) + ").");
    const std::string mensagem = TextoExigido(*j, "payment_message", "pagamento");
    const TDateTime dtAut = DataHoraServico(LerTexto(dados, "authorization_date_time"));
    const TDateTime dtTef = DataHoraServico(LerTexto(*j, "created_at"));
    auto dataHora = [](TDateTime v) -> QVariant {
        // An unreadable or absent date becomes a null that still carries the date-time type, so no
        // zero date is put in its place.
        if (pdv::IsZeroDate(v)) return QVariant(QMetaType(QMetaType::QDateTime));
        return QVariant(pdv::DataHoraQt(v));
    };
    // Built before the retries, so each attempt writes the same values without asking the service
    // again. CODIGOPAGAMENTO is the id as text, which PagamentosGravados turns back into a number.
    const QVariantMap params{
        {"NSU", Coluna(nsu, 40)},
        {"REDE", Coluna(marca, 60)},
        {"BANDEIRA", Coluna(marca, 60)},
        {"CODIGOAUTORIZACAO", Coluna(autorizacao, 40)},
        {"DONOCARTAO", Coluna(dono, 100)},
        {"PARCELAS", parcelas},
        {"TIPO_TEF", Coluna(tipoTef, 20)},
        {"CODIGOPAGAMENTO", QString::number(AUniqueIDPagamento)},
        {"TEF_STATUS", Coluna(mensagem, 20)},
        {"DT_TEF", dataHora(dtTef)},
        {"DT_TEF_AUTORIZADO", dataHora(dtAut)},
        {"VENDAS_MASTER", AVendasMasterID},
        {"CODIGO", AVendasFpgCodigo},
    };
    // Transaction and query are created inside the block so that a repeated attempt starts with
    // new ones. The update sets fixed values on one line, so running it again gives the same row.
    return pdv::db::comRetentativas(conexao, [&] {
        pdv::db::Transaction tx(conexao);
        pdv::db::Query q(conexao,
                         QStringLiteral("UPDATE VENDAS_FPG SET   NSU = :NSU,   REDE = :REDE,   BANDEIRA = :BANDEIRA,   "
                                        "CODIGOAUTORIZACAO = :CODIGOAUTORIZACAO,   DONOCARTAO = :DONOCARTAO,   "
                                        "PARCELAS = :PARCELAS,   VALORPAGAMENTO = :VALORPAGAMENTO,   TIPO_TEF = :TIPO_TEF,   "
                                        "CODIGOPAGAMENTO = :CODIGOPAGAMENTO,   TEF_STATUS = :TEF_STATUS,   DT_TEF = :DT_TEF,   "
                                        "DT_TEF_AUTORIZADO = :DT_TEF_AUTORIZADO,   FEZ_TEF = 'S' WHERE   VENDAS_MASTER = "
                                        ":VENDAS_MASTER AND CODIGO = :CODIGO"));
        for (auto it = params.begin(); it != params.end(); ++it) q.setParam(it.key(), it.value());
        q.setParam(QStringLiteral("VALORPAGAMENTO"), Currency::fromDouble(valor));
        const int n = q.execute();
        tx.commit();
        // Zero rows means that no line has this sale and code; the caller then shows the operator
        // the payment id.
        return n > 0;
    });
}

void TDMSuperTEF::ListPOS()
{
    TClienteTEF c;
    // Without a configuration the record stays empty, so the window opens with no terminal to
    // choose and can only be closed. The choice is just shown, not kept.
    LoadClientTEF(c);
    TPosDispositivo escolhido;
    if (TfrmSelecaoPOS::Execute(c, {}, Currency{}, {}, escolhido))
        pdv::ui::showMessage(QStringLiteral("POS selecionado: %1 (ID: %2)")
                                 .arg(QString::fromStdString(escolhido.Nome))
                                 .arg(escolhido.Id));
    else
        pdv::ui::showMessage(QStringLiteral("Operação cancelada."));
}

}  // namespace pdv::tef::cloud
