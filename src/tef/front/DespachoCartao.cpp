#include "tef/front/DespachoCartao.h"

#include "core/Udados.h"
#include "platform/db/Query.h"
#include "platform/ui/Modal.h"
#include "tef/cloud/DespachoNuvem.h"
#include "tef/front/uTef.h"

namespace pdv::tef {

using pdv::closing::Desfecho;

namespace {

TFrmTef* Frente() { return dynamic_cast<TFrmTef*>(pdv::core::FrmTef()); }

bool TemRespostasDaVenda(TFrmTef* tef, int venda)
{
    return tef && tef->KitTEFAPI1.RespostasTEF().Count() > 0 &&
           tef->KitTEFAPI1.RespostasTEF().IdentificadorTransacao() == std::to_string(venda);
}

Currency Soma(pdv::core::TDados& d, const QString& sql, int venda)
{
    return Currency::fromDouble(d.Conexao.scalar(sql, {{QStringLiteral("v"), venda}}).toDouble(), 2);
}

std::vector<std::string> NsusGuardados(TFrmTef& tef)
{
    std::vector<std::string> nsus;
    TKitTEFAPIRespostas& rs = tef.KitTEFAPI1.RespostasTEF();
    for (int i = 0; i < rs.Count(); ++i)
        if (!rs.Items(i).NSU.empty()) nsus.push_back(rs.Items(i).NSU);
    return nsus;
}

// Clears the lines of this sale paid by these transactions, as LimpaTEF does.
void LimparLinhas(pdv::core::TDados& d, int venda, const std::vector<std::string>& nsus)
{
    for (const std::string& nsu : nsus)
        d.Conexao.execute(QStringLiteral("update VENDAS_FPG set NSU = null, INDICE = null, REDE = null, REDECNPJ = null, "
                                         "FEZ_TEF = 'N' where VENDAS_MASTER = :v and NSU = :nsu"),
                          {{QStringLiteral("v"), venda}, {QStringLiteral("nsu"), QString::fromStdString(nsu)}});
}

// Undoes the sale's kept transactions and clears the lines they had paid,
// only in this sale: a sale never ends paid by a card that was undone.
void Desfazer(pdv::core::TDados& d, TFrmTef& tef, int venda)
{
    const std::vector<std::string> nsus = NsusGuardados(tef);
    tef.CancelarVenda();
    LimparLinhas(d, venda, nsus);
}

// Confirms the sale's kept transactions and prints their vouchers; false
// when that failed and the front end undid them (their lines are cleared).
bool Finalizar(pdv::core::TDados& d, TFrmTef& tef, int venda)
{
    const std::vector<std::string> nsus = NsusGuardados(tef);
    tef.FinalizarVenda();
    if (tef.StatusVenda != TStatusVenda::stsCancelada) return true;
    LimparLinhas(d, venda, nsus);
    return false;
}

}  // namespace

Desfecho PagamentosCartaoTef(pdv::core::TDados& d, int venda)
{
    struct Linha { int codigo; QString tipo; Currency valor; bool usaTef; };
    std::vector<Linha> linhas;
    pdv::db::Query q(d.Conexao,
                     QStringLiteral("select f.CODIGO, f.TIPO, f.VALOR, p.USA_TEF from VENDAS_FPG f join FORMA_PAGAMENTO p "
                                    "on p.CODIGO = f.ID_FORMA where f.VENDAS_MASTER = :v and f.TIPO in ('C','E','I') "
                                    "and f.VALOR > 0 and coalesce(f.FEZ_TEF, 'N') = 'N' "
                                    "and (p.USA_TEF = 'S' or p.USA_SUPERTEF = 'S') order by f.CODIGO"));
    q.setParam(QStringLiteral("v"), venda);
    q.open();
    for (; !q.eof(); q.next())
        linhas.push_back({q.asInt(QStringLiteral("CODIGO")), q.text(QStringLiteral("TIPO")),
                          Currency::fromDouble(q.value(QStringLiteral("VALOR")).toDouble(), 2),
                          q.text(QStringLiteral("USA_TEF")) == QLatin1String("S")});
    TFrmTef* tef = Frente();
    try {
        for (const Linha& l : linhas) {
            if (!l.usaTef) {
                // A line not paid on the cloud POS stops the conclusion, as a
                // refused TEF line does; the next F10 sends only what is left.
                if (!pdv::tef::cloud::PagarLinhaSuperTEF(d, venda, l.codigo, l.tipo, l.valor)) return Desfecho::cancelado();
                continue;
            }
            if (!tef || !tef->GetIniciado()) {
                if (!d.InicializaTef() || !(tef = Frente())) {
                    pdv::ui::showMessage(QStringLiteral("Falha crítica ao inicializar o TEF. A operação será cancelada."),
                                         pdv::ui::MsgKind::Error);
                    return Desfecho::cancelado();
                }
            }
            const Currency total = Soma(d, QStringLiteral("select coalesce(sum(f.VALOR), 0) from VENDAS_FPG f join FORMA_PAGAMENTO p "
                                                          "on p.CODIGO = f.ID_FORMA where f.VENDAS_MASTER = :v and f.TIPO in "
                                                          "('C','E','I') and (p.USA_TEF = 'S' or p.USA_SUPERTEF = 'S')"),
                                        venda);
            const Currency pago = Soma(d, QStringLiteral("select coalesce(sum(VALOR), 0) from VENDAS_FPG where "
                                                         "VENDAS_MASTER = :v and FEZ_TEF = 'S'"),
                                       venda);
            tef->IdentificadorVenda = venda;
            const char* indice = l.tipo == QLatin1String("C") ? "03" : l.tipo == QLatin1String("E") ? "04" : "05";
            if (!tef->AdicionarPagamento(indice, l.valor, total, pago, l.codigo)) {
                pdv::ui::showMessage(QStringLiteral("A transação TEF falhou. A finalização da venda foi interrompida."),
                                     pdv::ui::MsgKind::Warning);
                return Desfecho::cancelado();
            }
        }
    } catch (const std::exception& e) {
        pdv::ui::showMessage(QStringLiteral("Ocorreu um erro inesperado no processo de pagamento: ") + QString::fromUtf8(e.what()),
                             pdv::ui::MsgKind::Error);
        if (TemRespostasDaVenda(tef, venda)) Desfazer(d, *tef, venda);
        return Desfecho::cancelado();
    }
    return Desfecho::feito();
}

void InstalaCartaoTef(pdv::closing::ServicosFechamento& servicos)
{
    servicos.pagamentosCartao = &PagamentosCartaoTef;
    servicos.desfazCartao = [](pdv::core::TDados& d, int venda) {
        if (TFrmTef* tef = Frente(); TemRespostasDaVenda(tef, venda)) Desfazer(d, *tef, venda);
    };
    // A sale finished without a fiscal document confirms its card
    // transactions too, before it is marked finished: left unconfirmed, the
    // manager would undo them at the next transaction.
    servicos.confirmaCartao = [](pdv::core::TDados& d, int venda) {
        TFrmTef* tef = Frente();
        if (!TemRespostasDaVenda(tef, venda) || Finalizar(d, *tef, venda)) return Desfecho::feito();
        return Desfecho::recusado(QStringLiteral("A transação TEF não pôde ser confirmada e foi desfeita. "
                                                 "A finalização da venda foi interrompida."));
    };
    auto emissao = servicos.emissaoFiscal;
    if (!emissao) return;
    // The fiscal document first, then the confirmation of the sale's card
    // transactions and their receipts; an error in either undoes them.
    servicos.emissaoFiscal = [emissao](pdv::core::TDados& d, int venda) {
        TFrmTef* tef = Frente();
        const bool comTef = TemRespostasDaVenda(tef, venda);
        Desfecho r;
        try {
            r = emissao(d, venda);
        } catch (...) {
            if (comTef) Desfazer(d, *tef, venda);
            throw;
        }
        if (comTef && (r.estado == Desfecho::Estado::Feito || r.estado == Desfecho::Estado::Recusado)) Finalizar(d, *tef, venda);
        return r;
    };
}

}  // namespace pdv::tef
