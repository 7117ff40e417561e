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

namespace {

constexpr const char* kColunasFone = "CODIGO, FANTASIA, ENDERECO, NUMERO, BAIRRO, MUNICIPIO, UF, CEP, COMPLEMENTO, CELULAR1";
// The customers in name order a search looks at before it asks the indexes
// of the number's suffixes.
constexpr int kJanelaNomes = 2000;
constexpr int kLimite = 50;

// CELULAR1 contains the text when one of its suffixes starts with it; each
// suffix has an index of the schema, on this very expression.
QString sufixosComecamCom()
{
    QString w = QStringLiteral("CELULAR1 starting with :fone");
    for (int k = 2; k <= 20; ++k) w += QStringLiteral(" or substring(CELULAR1 from %1) starting with :fone").arg(k);
    return w;
}

}  // namespace

std::vector<ClienteFone> TDelivery::PesquisaFone(const QString& fone) const
{
    // The grid shows the first 50 by name (the first digits of a number
    // match a large part of the register); the order resumed is the first.
    std::vector<ClienteFone> r;
    const QString limpo = LimpaFone(fone).left(12);
    if (limpo.isEmpty()) return r;
    const auto le = [&](Leitura& q) {
        while (q.next())
            r.push_back({q.inteiro(0), q.texto(1), q.texto(2), q.texto(3), q.texto(4), q.texto(5), q.texto(6), q.texto(7),
                         q.texto(8), q.texto(9)});
    };
    // Both reads in one snapshot and one commit.
    pdv::db::Transaction tx(dados_.Conexao);
    // The first digits typed match many customers: the first ones by name
    // already hold the 50 to show. The name order (FANTASIA, CODIGO) is total,
    // so 50 matches among them are the first 50 of the whole register.
    {
        Leitura q(dados_.Conexao,
                  FromUtf8("select first %1 %2 from (select first %3 %2 from PESSOA order by FANTASIA, CODIGO) "
                           "where position(cast(:fone as varchar(20)) in CELULAR1) > 0 order by FANTASIA, CODIGO")
                      .arg(kLimite)
                      .arg(QLatin1String(kColunasFone))
                      .arg(kJanelaNomes),
                  {{FromUtf8("fone"), limpo}});
        le(q);
    }
    if (int(r.size()) < kLimite) {
        // Fewer: the match is rare and the suffix indexes find every customer.
        r.clear();
        Leitura q(dados_.Conexao,
                  FromUtf8("select first %1 %2 from PESSOA where %3 order by FANTASIA, CODIGO")
                      .arg(kLimite)
                      .arg(QLatin1String(kColunasFone), sufixosComecamCom()),
                  {{FromUtf8("fone"), limpo}});
        le(q);
    }
    tx.commit();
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

bool TDelivery::GravaObservacoes(int venda, const QString& texto)
{
    if (venda <= 0) return false;
    return pdv::db::comRetentativas(dados_.Conexao, [&] {
        pdv::db::Transaction tx(dados_.Conexao);
        const bool aberta = dados_.Conexao
                                .scalar(FromUtf8("select SITUACAO from VENDAS_MASTER where CODIGO = :c"), {{FromUtf8("c"), venda}})
                                .toString()
                                .trimmed() == u"X";
        if (aberta)
            dados_.Conexao.execute(FromUtf8("update VENDAS_MASTER set OBSERVACOES = :o where CODIGO = :c and SITUACAO = 'X'"),
                                   {{FromUtf8("o"), texto.trimmed().isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                                                               : QVariant(texto)},
                                    {FromUtf8("c"), venda}});
        tx.commit();
        return aberta;
    });
}

QString TDelivery::Observacoes(int venda) const
{
    if (venda <= 0) return {};
    return dados_.Conexao.scalar(FromUtf8("select OBSERVACOES from VENDAS_MASTER where CODIGO = :c"), {{FromUtf8("c"), venda}})
        .toString();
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
