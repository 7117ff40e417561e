#include "sale/Delivery.h"

#include "core/Udados.h"
#include "platform/db/Retentativa.h"
#include "platform/db/Transaction.h"
#include "platform/kit/KitQtTexto.h"
#include "sale/ConfigVenda.h"
#include "sale/Leitura.h"
#include "sale/Venda.h"

namespace pdv::sale {

TDelivery::TDelivery(pdv::core::TDados& dados, const ConfigVenda& config, TVenda& venda)
    : dados_(dados), config_(config), venda_(venda)
{
}

std::vector<ClienteFone> TDelivery::PesquisaFone(const QString& fone) const
{
    // The grid shows the first 50 by name (the first digits of a number
    // match a large part of the register); the order resumed is the first.
    std::vector<ClienteFone> r;
    const QString limpo = LimpaFone(fone).left(12);
    if (limpo.isEmpty()) return r;
    Leitura q(dados_.Conexao,
              FromUtf8("select first 50 CODIGO, FANTASIA, ENDERECO, NUMERO, BAIRRO, MUNICIPIO, UF, CEP, COMPLEMENTO, CELULAR1 from PESSOA "
                       "where CELULAR1 like :fone order by FANTASIA, CODIGO"),
              {{FromUtf8("fone"), QStringLiteral("%") + limpo + QStringLiteral("%")}});
    while (q.next())
        r.push_back({q.inteiro(0), q.texto(1), q.texto(2), q.texto(3), q.texto(4), q.texto(5), q.texto(6), q.texto(7), q.texto(8),
                     q.texto(9)});
    return r;
}

int TDelivery::PedidoAberto(int cliente) const
{
    return dados_.Conexao
        .scalar(FromUtf8("select max(CODIGO) from VENDAS_MASTER where ID_CLIENTE = :cli and SITUACAO = 'X' and "
                         "TELA = 'DELIVERY' and FKEMPRESA = :emp and FK_CAIXA = :caixa"),
                {{FromUtf8("cli"), cliente}, {FromUtf8("emp"), config_.empresa}, {FromUtf8("caixa"), dados_.idCaixa}})
        .toInt();
}

int TDelivery::AbrePedidoCliente(const std::vector<ClienteFone>& clientes)
{
    if (clientes.empty()) return 0;
    const int cliente = clientes.front().codigo;
    const int aberto = PedidoAberto(cliente);
    if (aberto > 0) {
        venda_.carrega(aberto);
        return aberto;
    }
    return venda_.inserevenda(0, cliente);
}

void TDelivery::GravaEntregador(int venda, int entregador)
{
    if (venda <= 0) return;
    pdv::db::comRetentativas(dados_.Conexao, [&] {
        pdv::db::Transaction tx(dados_.Conexao);
        dados_.Conexao.execute(FromUtf8("update VENDAS_MASTER set FK_ENTREGADOR = :e where CODIGO = :c"),
                               {{FromUtf8("e"), entregador > 0 ? QVariant(entregador) : QVariant(QMetaType(QMetaType::Int))},
                                {FromUtf8("c"), venda}});
        tx.commit();
    });
}

int TDelivery::EntregadorDaVenda(int venda) const
{
    return dados_.Conexao.scalar(FromUtf8("select FK_ENTREGADOR from VENDAS_MASTER where CODIGO = :c"), {{FromUtf8("c"), venda}})
        .toInt();
}

std::vector<Entregador> TDelivery::FiltraEntregadores(const QString& texto) const
{
    std::vector<Entregador> r;
    Leitura q(dados_.Conexao, FromUtf8("select CODIGO, NOME from ENTREGADOR where NOME like :n order by NOME, CODIGO"),
              {{FromUtf8("n"), texto.left(50) + QStringLiteral("%")}});
    while (q.next()) r.push_back({q.inteiro(0), q.texto(1)});
    return r;
}

}  // namespace pdv::sale
