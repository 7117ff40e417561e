#include "sale/Mesas.h"

#include "core/Udados.h"
#include "platform/db/Query.h"
#include "platform/db/Retentativa.h"
#include "platform/db/Transaction.h"
#include "platform/kit/KitQtTexto.h"
#include "sale/ConfigVenda.h"
#include "sale/Leitura.h"
#include "sale/Venda.h"

namespace pdv::sale {

TMesas::TMesas(pdv::core::TDados& dados, const ConfigVenda& config, TVenda& venda)
    : dados_(dados), config_(config), venda_(venda)
{
}

std::vector<Mesa> TMesas::AtualizaMesas() const
{
    std::vector<Mesa> r;
    Leitura q(dados_.Conexao, FromUtf8("select CODIGO, DESCRICAO, NOME, SITUACAO, FK_VENDA from MESAS order by CODIGO"));
    while (q.next()) r.push_back({q.inteiro(0), q.texto(1), q.texto(2), q.texto(3).trimmed(), q.inteiro(4)});
    return r;
}

std::optional<Mesa> TMesas::mesa(int codigo) const
{
    Leitura q(dados_.Conexao, FromUtf8("select CODIGO, DESCRICAO, NOME, SITUACAO, FK_VENDA from MESAS where CODIGO = :c"),
              {{FromUtf8("c"), codigo}});
    if (!q.next()) return std::nullopt;
    return Mesa{q.inteiro(0), q.texto(1), q.texto(2), q.texto(3).trimmed(), q.inteiro(4)};
}

int TMesas::VendaDaMesa(int mesa) const
{
    return dados_.Conexao
        .scalar(FromUtf8("select max(CODIGO) from VENDAS_MASTER where SITUACAO = 'X' and FKEMPRESA = :emp and TELA = :tela "
                         "and FK_MESA = :mesa"),
                {{FromUtf8("emp"), config_.empresa}, {FromUtf8("tela"), dados_.FTIpoPDV}, {FromUtf8("mesa"), mesa}})
        .toInt();
}

ResultadoMesa TMesas::OcupaMesa(int mesa)
{
    const ResultadoMesa r = pdv::db::comRetentativas(dados_.Conexao, [&] {
        pdv::db::Transaction tx(dados_.Conexao);
        if (!this->mesa(mesa)) {
            tx.commit();
            return ResultadoMesa{FromUtf8("Mesa não existe!"), 0};
        }
        int venda = VendaDaMesa(mesa);
        if (venda <= 0) venda = venda_.inserevenda(mesa);
        // The table's row is written in the transaction that creates its
        // sale: a terminal occupying it at the same moment meets this write,
        // starts again and finds the sale made here.
        dados_.Conexao.execute(FromUtf8("update MESAS set SITUACAO = 'O', FK_VENDA = :v where CODIGO = :m"),
                               {{FromUtf8("v"), venda}, {FromUtf8("m"), mesa}});
        tx.commit();
        return ResultadoMesa{{}, venda};
    });
    venda_.carrega(r.venda);
    return r;
}

ResultadoMesa TMesas::AbrirMesa(const QString& numero)
{
    const std::optional<Mesa> m = mesa(NumeroMesa(numero));
    if (!m) return {FromUtf8("Mesa não existe!"), 0};
    if (!m->livre()) return {FromUtf8("Mesa já está ocupada!"), 0};
    return OcupaMesa(m->codigo);
}

QString TMesas::Transfere(const QString& origemTexto, const QString& destinoTexto, int* vendaDestino)
{
    if (origemTexto.trimmed().isEmpty()) return FromUtf8("Informe a Mesa/Comanda de Origem!");
    if (destinoTexto.trimmed().isEmpty()) return FromUtf8("Informe a Mesa/Comanda de Destino!");
    const int origem = NumeroMesa(origemTexto), destino = NumeroMesa(destinoTexto);
    // "12" and "012" are one table: moving a table onto itself would cancel
    // its sale with the items still in it.
    if (origemTexto.trimmed() == destinoTexto.trimmed() || (origem != 0 && origem == destino))
        return FromUtf8("Origem é igual ao Desinto!");
    // Checks, both tables, the origin's cancel and the items' move stand or
    // fall together, in one transaction (with forced writes every commit
    // waits for the disk, a read on its own too). The origin sale's row is
    // written here as by an item entered on it: the two never interleave.
    const QString erro = pdv::db::comRetentativas(dados_.Conexao, [&]() -> QString {
        pdv::db::Transaction tx(dados_.Conexao);
        const QString recusa = !mesa(origem)    ? FromUtf8("Mesa de Origem não Cadastrada!")
                               : !mesa(destino) ? FromUtf8("Mesa de Destino não Cadastrada!")
                                                : QString();
        if (!recusa.isEmpty()) {
            tx.commit();
            return recusa;
        }
        const int vendaOrigem = VendaDaMesa(origem);
        if (vendaOrigem <= 0) {
            tx.commit();
            return FromUtf8("Mesa/Comanda de Origem sem venda aberta: nada a transferir!");
        }
        dados_.Conexao.execute(FromUtf8("UPDATE VENDAS_MASTER SET SITUACAO = 'C' WHERE CODIGO = :CODIGO AND SITUACAO = 'X'"),
                               {{FromUtf8("CODIGO"), vendaOrigem}});
        int venda = VendaDaMesa(destino);
        if (venda <= 0) venda = venda_.inserevenda(destino);
        // The moved items follow the destination's own (item numbers stay
        // unique within the sale); each keeps its composition rows.
        const int base = dados_.Conexao
                             .scalar(FromUtf8("select coalesce(max(ITEM), 0) from VENDAS_DETALHE where FKVENDA = :v"),
                                     {{FromUtf8("v"), venda}})
                             .toInt();
        dados_.Conexao.execute(FromUtf8("UPDATE VENDAS_DETALHE SET FKVENDA = :VENDA, ITEM = ITEM + :BASE WHERE FKVENDA = :CODIGO"),
                               {{FromUtf8("VENDA"), venda}, {FromUtf8("BASE"), base}, {FromUtf8("CODIGO"), vendaOrigem}});
        dados_.Conexao.execute(FromUtf8("UPDATE MESAS SET SITUACAO = 'L', FK_VENDA = null WHERE CODIGO = :CODIGO"),
                               {{FromUtf8("CODIGO"), origem}});
        dados_.Conexao.execute(FromUtf8("UPDATE MESAS SET SITUACAO = 'O', FK_VENDA = :VENDA WHERE CODIGO = :CODIGO"),
                               {{FromUtf8("VENDA"), venda}, {FromUtf8("CODIGO"), destino}});
        venda_.RecalculaTotais(venda);
        tx.commit();
        if (vendaDestino) *vendaDestino = venda;
        return {};
    });
    return erro;
}

void TMesas::LiberaMesa(int venda)
{
    if (venda <= 0) return;
    pdv::db::comRetentativas(dados_.Conexao, [&] {
        pdv::db::Transaction tx(dados_.Conexao);
        dados_.Conexao.execute(FromUtf8("update MESAS set SITUACAO = 'L', FK_VENDA = null where FK_VENDA = :v"),
                               {{FromUtf8("v"), venda}});
        tx.commit();
    });
}

}  // namespace pdv::sale
