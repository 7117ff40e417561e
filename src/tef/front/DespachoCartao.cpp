#include "tef/front/DespachoCartao.h"

#include "tef/front/FrenteCartao.h"
#include "core/Udados.h"
#include "platform/db/Query.h"
#include "platform/ui/Modal.h"
#include "tef/cloud/DespachoNuvem.h"

#include <optional>
#include <stdexcept>

namespace pdv::tef {

using pdv::closing::Desfecho;

namespace {

Currency Soma(pdv::core::TDados& d, const QString& sql, int venda)
{
    return pdv::db::toCurrency(d.Conexao.scalar(sql, {{QStringLiteral("v"), venda}}), 2);
}

std::optional<TipoCartao> TipoDaLinha(const QString& tipo)
{
    if (tipo == QLatin1String("C")) return TipoCartao::Credito;
    if (tipo == QLatin1String("E")) return TipoCartao::Debito;
    if (tipo == QLatin1String("I")) return TipoCartao::Carteira;
    return std::nullopt;
}

bool VendaFinalizada(pdv::core::TDados& d, int venda)
{
    return d.Conexao
               .scalar(QStringLiteral("select SITUACAO from VENDAS_MASTER where CODIGO = :v"), {{QStringLiteral("v"), venda}})
               .toString()
               .trimmed() == QLatin1String("F");
}

}  // namespace

CartaoFrontEnd* FrenteCartao(pdv::core::TDados& d)
{
    pdv::core::TefFrontEnd* tef = d.FrmTef();
    return tef ? tef->Cartao() : nullptr;
}

Desfecho PagamentosCartaoTef(pdv::core::TDados& d, int venda, cloud::ModuloNuvem& nuvem)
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
                          pdv::db::toCurrency(q.value(QStringLiteral("VALOR")), 2),
                          q.text(QStringLiteral("USA_TEF")) == QLatin1String("S")});
    q.close();
    pdv::core::TefFrontEnd* tef = d.FrmTef();
    CartaoFrontEnd* cartao = FrenteCartao(d);
    // An answer lost (or any failure on the way): the sale's card
    // transactions are undone, as nothing can be said of them.
    const auto perdida = [&](const QString& texto) {
        pdv::ui::showMessage(QStringLiteral("Ocorreu um erro inesperado no processo de pagamento: ") + texto,
                             pdv::ui::MsgKind::Error);
        if (cartao) cartao->DesfazerCartoes(venda);
        return Desfecho::desconhecido();
    };
    try {
        for (const Linha& l : linhas) {
            if (!l.usaTef) {
                // A line not paid on the cloud POS stops the conclusion, as a
                // refused TEF line does; the next F10 sends only what is left.
                PedidoCartao p;
                p.venda = venda;
                p.linha = l.codigo;
                p.tipo = *TipoDaLinha(l.tipo);
                p.valor = l.valor;
                const Desfecho r = pdv::tef::cloud::PagarLinhaSuperTEF(d, p, nuvem);
                if (!r.concluido()) return r;
                continue;
            }
            if (!tef || !tef->GetIniciado()) {
                if (!d.InicializaTef() || !(tef = d.FrmTef()) || !(cartao = FrenteCartao(d))) {
                    pdv::ui::showMessage(QStringLiteral("Falha crítica ao inicializar o TEF. A operação será cancelada."),
                                         pdv::ui::MsgKind::Error);
                    return Desfecho::cancelado();
                }
            }
            PedidoCartao p;
            p.venda = venda;
            p.linha = l.codigo;
            p.tipo = *TipoDaLinha(l.tipo);
            p.valor = l.valor;
            p.totalVenda = Soma(d, QStringLiteral("select coalesce(sum(f.VALOR), 0) from VENDAS_FPG f join FORMA_PAGAMENTO p "
                                                  "on p.CODIGO = f.ID_FORMA where f.VENDAS_MASTER = :v and f.TIPO in "
                                                  "('C','E','I') and (p.USA_TEF = 'S' or p.USA_SUPERTEF = 'S')"),
                                venda);
            p.totalPago = Soma(d, QStringLiteral("select coalesce(sum(VALOR), 0) from VENDAS_FPG where "
                                                 "VENDAS_MASTER = :v and FEZ_TEF = 'S'"),
                               venda);
            if (!cartao) throw std::runtime_error("O TEF deste terminal não faz pagamentos com cartão.");
            const Desfecho r = cartao->PagarCartao(p);
            if (r.estado == Desfecho::Estado::Desconhecido) return perdida(r.motivo);
            if (!r.concluido()) {
                pdv::ui::showMessage(QStringLiteral("A transação TEF falhou. A finalização da venda foi interrompida."),
                                     pdv::ui::MsgKind::Warning);
                // The outcome goes to the closing without its text: it was
                // told above and by the front end.
                return {r.estado, {}};
            }
        }
    } catch (const std::exception& e) {
        return perdida(QString::fromUtf8(e.what()));
    }
    return Desfecho::feito();
}

void InstalaCartaoTef(pdv::closing::ServicosFechamento& servicos, std::shared_ptr<cloud::ModuloNuvem> nuvem)
{
    if (!nuvem) nuvem = std::make_shared<cloud::ModuloNuvem>();
    servicos.pagamentosCartao = [nuvem](pdv::core::TDados& d, int venda) { return PagamentosCartaoTef(d, venda, *nuvem); };
    // Only a sale left open is undone: a finished sale stands on its
    // confirmed cards.
    servicos.desfazCartao = [](pdv::core::TDados& d, int venda) {
        if (CartaoFrontEnd* c = FrenteCartao(d); c && !VendaFinalizada(d, venda)) c->DesfazerCartoes(venda);
    };
    servicos.confirmaCartao = [](pdv::core::TDados& d, int venda) {
        CartaoFrontEnd* c = FrenteCartao(d);
        return c ? c->ConfirmarCartoes(venda) : Desfecho::feito();
    };
}

}  // namespace pdv::tef
