#include "tef/front/DespachoCartao.h"

#include "closing/LinhasCartao.h"
#include "tef/front/FrenteCartao.h"
#include "core/TefSeam.h"
#include "core/Udados.h"
#include "tef/cloud/DespachoNuvem.h"

#include <optional>
#include <stdexcept>

namespace pdv::tef {

using pdv::closing::Desfecho;
using pdv::closing::LinhaPagamento;

namespace {

std::optional<TipoCartao> TipoDaLinha(const QString& tipo)
{
    if (tipo == QLatin1String("C")) return TipoCartao::Credito;
    if (tipo == QLatin1String("E")) return TipoCartao::Debito;
    if (tipo == QLatin1String("I")) return TipoCartao::Carteira;
    return std::nullopt;
}

bool LinhaDeCartao(const LinhaPagamento& l) { return TipoDaLinha(l.tipo) && (l.usaTef || l.usaSuperTef); }

bool VendaFinalizada(pdv::core::TDados& d, int venda)
{
    return d.Conexao
               .scalar(QStringLiteral("select SITUACAO from VENDAS_MASTER where CODIGO = :v"), {{QStringLiteral("v"), venda}})
               .toString()
               .trimmed() == QLatin1String("F");
}

}  // namespace

CartaoFrontEnd* FrenteCartao(const pdv::core::PortaTef& tef)
{
    pdv::core::TefFrontEnd* frente = tef.FrmTef();
    return frente ? frente->Cartao() : nullptr;
}

Desfecho PagamentosCartaoTef(pdv::core::TDados& d, pdv::core::PortaTef& porta, int venda,
                             const std::vector<LinhaPagamento>& linhas, cloud::ModuloNuvem& nuvem)
{
    // The PIN pad shows the sale's card total and what is paid of it.
    Currency totalVenda, totalPago;
    for (const LinhaPagamento& l : linhas) {
        if (LinhaDeCartao(l)) totalVenda += l.valor;
        if (l.fezTef) totalPago += l.valor;
    }
    pdv::core::TefFrontEnd* tef = porta.FrmTef();
    CartaoFrontEnd* cartao = FrenteCartao(porta);
    // An answer lost (or any failure on the way): nothing can be said of
    // the sale's card transactions; the closing undoes them.
    const auto perdida = [](const QString& texto) {
        return Desfecho::desconhecido(QStringLiteral("Ocorreu um erro inesperado no processo de pagamento: ") + texto);
    };
    try {
        for (const LinhaPagamento& l : linhas) {
            if (!LinhaDeCartao(l) || l.valor <= Currency() || l.fezTef) continue;
            PedidoCartao p;
            p.venda = venda;
            p.linha = l.codigo;
            p.tipo = *TipoDaLinha(l.tipo);
            p.valor = l.valor;
            if (!l.usaTef) {
                // A line not paid on the cloud POS stops the conclusion, as a
                // refused TEF line does; the next F10 sends only what is left.
                const Desfecho r = pdv::tef::cloud::PagarLinhaSuperTEF(d, p, nuvem);
                if (!r.concluido()) return r;
                totalPago += l.valor;
                continue;
            }
            if (!tef || !tef->GetIniciado()) {
                if (!porta.InicializaTef(d) || !(tef = porta.FrmTef()) || !(cartao = FrenteCartao(porta)))
                    return Desfecho::cancelado(
                        QStringLiteral("Falha crítica ao inicializar o TEF. A operação será cancelada."));
            }
            p.totalVenda = totalVenda;
            p.totalPago = totalPago;
            // The closing's writer: the approval goes on its line before it
            // is confirmed.
            p.gravar = [&d](const AprovacaoCartao& a) { pdv::closing::GravaAprovacaoCartao(d.Conexao, a); };
            if (!cartao) throw std::runtime_error("O TEF deste terminal não faz pagamentos com cartão.");
            const Desfecho r = cartao->PagarCartao(p);
            if (r.estado == Desfecho::Estado::Desconhecido) return perdida(r.motivo);
            if (!r.concluido()) {
                // The acquirer's denial text goes with the outcome.
                QString texto = QStringLiteral("A transação TEF falhou. A finalização da venda foi interrompida.");
                if (!r.motivo.isEmpty()) texto += QStringLiteral("\n") + r.motivo;
                return {r.estado, texto};
            }
            totalPago += l.valor;
        }
    } catch (const std::exception& e) {
        return perdida(QString::fromUtf8(e.what()));
    }
    return Desfecho::feito();
}

void InstalaCartaoTef(pdv::closing::ServicosFechamento& servicos, pdv::core::PortaTef& tef,
                      std::shared_ptr<cloud::ModuloNuvem> nuvem)
{
    if (!nuvem) nuvem = std::make_shared<cloud::ModuloNuvem>();
    pdv::core::PortaTef* porta = &tef;
    servicos.pagamentosCartao = [porta, nuvem](pdv::core::TDados& d, int venda, const std::vector<LinhaPagamento>& linhas) {
        return PagamentosCartaoTef(d, *porta, venda, linhas, *nuvem);
    };
    // Only a sale left open is undone: a finished sale stands on its
    // confirmed cards. The lines the undone transactions paid go back to
    // unpaid.
    servicos.desfazCartao = [porta](pdv::core::TDados& d, int venda) {
        if (CartaoFrontEnd* c = FrenteCartao(*porta); c && !VendaFinalizada(d, venda))
            pdv::closing::LimpaCartoesDesfeitos(d.Conexao, venda, c->DesfazerCartoes(venda));
    };
    servicos.confirmaCartao = [porta](pdv::core::TDados&, int venda) {
        CartaoFrontEnd* c = FrenteCartao(*porta);
        return c ? c->ConfirmarCartoes(venda) : Desfecho::feito();
    };
}

}  // namespace pdv::tef
