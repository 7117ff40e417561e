/*
 * Pays one sale line on a cloud POS terminal and turns what happened into the Desfecho handed back
 * to the closing. The module is made on first use and kept in ModuloNuvem, then the account is
 * loaded and the service is asked for payments it already holds for the sale. An earlier payment
 * is taken or followed if one fits; otherwise the window creates a new one. A paid status leads to
 * SalvarDadosTEF, and a charge that could not be written ends as unknown, not as cancelled.
 */
#include "tef/cloud/DespachoNuvem.h"

#include "core/Udados.h"
#include "platform/db/Query.h"
#include "platform/ui/Modal.h"
#include "tef/cloud/uDMSuperTEF.h"
#include "tef/cloud/uFrmSuperTEF.h"

#include <set>

namespace pdv::tef::cloud {

// Constructor and destructor are defined here because the header only declares TDMSuperTEF, and
// unique_ptr needs the complete type to delete it.
ModuloNuvem::ModuloNuvem() = default;
ModuloNuvem::~ModuloNuvem() = default;

namespace {

// The service's transaction type: 1 debit, 2 credit, 3 PIX.
int TipoNuvem(pdv::tef::TipoCartao tipo)
{
    // Carteira goes out as PIX (3). Credito leaves the switch for the final return, so a value not
    // listed here would also go out as credit (2).
    switch (tipo) {
    case pdv::tef::TipoCartao::Debito: return 1;
    case pdv::tef::TipoCartao::Carteira: return 3;
    case pdv::tef::TipoCartao::Credito: break;
    }
    return 2;
}

// The cloud payment ids already written on the sale's lines.
std::set<int> PagamentosGravados(pdv::core::TDados& d, int venda)
{
    // Reads the lines of the whole sale, not only the one being paid. With two lines of 50.00, the
    // payment written on the first is in this set, so the second line cannot take it again.
    pdv::db::Query q(d.Conexao, QStringLiteral("select CODIGOPAGAMENTO from VENDAS_FPG where VENDAS_MASTER = :v and "
                                               "CODIGOPAGAMENTO is not null"));
    q.setParam(QStringLiteral("v"), venda);
    q.open();
    std::set<int> ids;
    for (; !q.eof(); q.next()) {
        bool ok = false;
        // Text that is no integer is left out: it could not equal a payment id, which is an int.
        const int id = q.text(QStringLiteral("CODIGOPAGAMENTO")).trimmed().toInt(&ok);
        if (ok) ids.insert(id);
    }
    return ids;
}

}  // namespace

using pdv::closing::Desfecho;

Desfecho PagarLinhaSuperTEF(pdv::core::TDados& d, const pdv::tef::PedidoCartao& linha, ModuloNuvem& nuvem)
{
    const int venda = linha.venda, codigoLinha = linha.linha;
    if (!nuvem.dm) {
        // The module goes into nuvem only after its settings were read. If the query raises,
        // nuvem.dm stays empty and the next payment tries again.
        auto dm = std::make_unique<TDMSuperTEF>();
        dm->DataModuleCreate(d);
        nuvem.dm = std::move(dm);
    }
    TDMSuperTEF& dm = *nuvem.dm;
    TClienteTEF cliente;
    dm.LoadClientTEF(cliente);
    // LoadClientTEF leaves the record untouched when a setting is blank, so an empty company name
    // is the sign of a missing configuration.
    if (cliente.NomeEmpresa.empty()) {
        pdv::ui::showMessage(QStringLiteral("Erro: Não foi possível carregar a configuração RuzuzIvaRUZ."),
                             pdv::ui::MsgKind::Error);
        return Desfecho::cancelado();
    }
    // The left join keeps the sale's row when it has no customer, and the coalesces turn nulls
    // into empty text: no customer and no table give " - []".
    pdv::db::Query q(d.Conexao, QStringLiteral("select coalesce(p.RAZAO, '') as CLIENTE, coalesce(cast(v.FK_MESA as "
                                               "varchar(20)), '') as MESA, coalesce(v.TELA, '') as TELA from "
                                               "VENDAS_MASTER v left join PESSOA p on p.CODIGO = v.ID_CLIENTE where "
                                               "v.CODIGO = :v"));
    q.setParam(QStringLiteral("v"), venda);
    q.open();
    const QString clienteVenda = q.text(QStringLiteral("CLIENTE")) + QStringLiteral(" - [") +
                                 q.text(QStringLiteral("MESA")) + QStringLiteral("]");
    const std::string descricao = "VENDA GERADA NO PDV-" + q.text(QStringLiteral("TELA")).toStdString();
    // This text is the key by which the sale's payments are found again, compared letter by
    // letter. It names the sale only, so lines of one sale are told apart by amount and by the ids
    // already written.
    const std::string pedido = "Venda Cod. [" + std::to_string(venda) + "]";
    // The service may already hold a payment of this line: the program
    // stopped while the customer paid at the terminal, or after the approval
    // but before the line was written. It is asked first, and a payment is
    // created only when it holds none; without its answer nothing is created.
    const std::set<int> gravados = PagamentosGravados(d, venda);
    PagamentoAnterior anterior;
    try {
        // Needs the account loaded above, because the payments are listed with its key.
        anterior = EscolherPagamentoAnterior(dm.PagamentosDoPedido(pedido), pedido, linha.valor, gravados);
    } catch (const std::exception& e) {
        pdv::ui::showMessage(QStringLiteral("Erro: Não foi possível consultar os pagamentos desta venda no POS em nuvem "
                                            "(%1). Nenhum pagamento foi criado; confira a conexão e tente de novo.")
                                 .arg(QString::fromUtf8(e.what())),
                             pdv::ui::MsgKind::Error);
        return Desfecho::cancelado();
    }
    int id = -1;
    int status = kStatusCancelado;
    // Already paid at the terminal: no window is opened and the payment goes straight to being
    // written.
    if (anterior.Status == kStatusPago) {
        id = anterior.UniqueId;
        status = kStatusPago;
    } else {
        TfrmSuperTEF janela(dm);
        if (nuvem.prepararJanela) nuvem.prepararJanela(janela);
        if (anterior.Status == kStatusSolicitado) {
            id = anterior.UniqueId;
            status = janela.AcompanharTransacao(id, 90, TipoNuvem(linha.tipo), linha.valor);
        } else {
            status = janela.ExecutarTransacao(cliente, clienteVenda, 90, descricao, pedido, id, 1, 1,
                                              TipoNuvem(linha.tipo), linha.valor);
        }
    }
    if (status == kStatusPago) {
        // The card was charged: whatever keeps the line from being written,
        // the operator is given the payment's id.
        try {
            // A false result falls out of the try to the message below, just as the exceptions
            // swallowed there do, so the operator gets the payment id either way.
            if (dm.SalvarDadosTEF(d.Conexao, id, venda, codigoLinha, linha.valor)) return Desfecho::feito();
        } catch (const PagamentoNuvemNaoConfere& e) {
            // Not the payment asked: it pays nothing of this sale.
            const QString texto = QStringLiteral("ATENÇÃO: O pagamento %1 foi APROVADO no POS, mas não confere com a "
                                                 "venda: %2 Ele não foi lançado na venda; anote o ID do pagamento e "
                                                 "confira-o no POS.")
                                      .arg(id)
                                      .arg(QString::fromUtf8(e.what()));
            pdv::ui::showMessage(texto, pdv::ui::MsgKind::Error);
            return Desfecho::desconhecido();
        } catch (const std::exception&) {
        }
        pdv::ui::showMessage(QStringLiteral("ATENÇÃO: O pagamento foi APROVADO, mas ocorreu um erro ao salvar os dados "
                                            "na venda local. Anote o ID do pagamento: ") +
                                 QString::number(id),
                             pdv::ui::MsgKind::Error);
        return Desfecho::desconhecido();
    }
    if (status == kStatusDesconhecido) {
        pdv::ui::showMessage(QStringLiteral("Erro: O pagamento não foi encontrado após a criação."), pdv::ui::MsgKind::Error);
        return Desfecho::desconhecido();
    }
    return Desfecho::cancelado();
}

}  // namespace pdv::tef::cloud
