#include "tef/cloud/DespachoNuvem.h"

#include "core/Udados.h"
#include "platform/db/Query.h"
#include "platform/ui/Modal.h"
#include "tef/cloud/uFrmSuperTEF.h"

namespace pdv::tef::cloud {

std::function<void(TfrmSuperTEF&)> PrepararJanelaSuperTEF;

namespace {

int TipoNuvem(const QString& tipo)
{
    if (tipo == QLatin1String("E")) return 1;
    if (tipo == QLatin1String("I")) return 3;
    return 2;
}

}  // namespace

bool PagarLinhaSuperTEF(pdv::core::TDados& d, int venda, int codigoLinha, const QString& tipoLinha, Currency valor)
{
    if (!DMSuperTEF()) {
        auto dm = std::make_unique<TDMSuperTEF>();
        dm->DataModuleCreate(d);
        setDMSuperTEF(std::move(dm));
    }
    TDMSuperTEF& dm = *DMSuperTEF();
    TClienteTEF cliente;
    dm.LoadClientTEF(cliente);
    if (cliente.NomeEmpresa.empty()) {
        pdv::ui::showMessage(QStringLiteral("Erro: Não foi possível carregar a configuração RuzuzIvaRUZ."),
                             pdv::ui::MsgKind::Error);
        return false;
    }
    pdv::db::Query q(d.Conexao, QStringLiteral("select coalesce(p.RAZAO, '') as CLIENTE, coalesce(cast(v.FK_MESA as "
                                               "varchar(20)), '') as MESA, coalesce(v.TELA, '') as TELA from "
                                               "VENDAS_MASTER v left join PESSOA p on p.CODIGO = v.ID_CLIENTE where "
                                               "v.CODIGO = :v"));
    q.setParam(QStringLiteral("v"), venda);
    q.open();
    const QString clienteVenda = q.text(QStringLiteral("CLIENTE")) + QStringLiteral(" - [") +
                                 q.text(QStringLiteral("MESA")) + QStringLiteral("]");
    const std::string descricao = "VENDA GERADA NO PDV-" + q.text(QStringLiteral("TELA")).toStdString();
    const std::string pedido = "Venda Cod. [" + std::to_string(venda) + "]";
    int id = -1;
    int status = kStatusCancelado;
    {
        TfrmSuperTEF janela(dm);
        if (PrepararJanelaSuperTEF) PrepararJanelaSuperTEF(janela);
        status = janela.ExecutarTransacao(cliente, clienteVenda, 90, descricao, pedido, id, 1, 1, TipoNuvem(tipoLinha),
                                          valor);
    }
    if (status == kStatusPago) {
        // The card was charged: whatever keeps the line from being written,
        // the operator is given the payment's id.
        try {
            if (dm.SalvarDadosTEF(d.Conexao, id, venda, codigoLinha)) return true;
        } catch (const std::exception&) {
        }
        pdv::ui::showMessage(QStringLiteral("ATENÇÃO: O pagamento foi APROVADO, mas ocorreu um erro ao salvar os dados "
                                            "na venda local. Anote o ID do pagamento: ") +
                                 QString::number(id),
                             pdv::ui::MsgKind::Error);
        return false;
    }
    if (status == kStatusDesconhecido)
        pdv::ui::showMessage(QStringLiteral("Erro: O pagamento não foi encontrado após a criação."), pdv::ui::MsgKind::Error);
    return false;
}

}  // namespace pdv::tef::cloud
