#pragma once
// A concluded sale as the fiscal documents need it, read once: the header,
// the items with the product that goes on the document and the product's
// IBPT row, the payment lines with value and the customer. The fiscal record
// (GeraRegistroFiscal) and the NFC-e (GeraNFCe) are built from it. Columns
// that may be null and are copied as they are stay QVariant, so a null is
// stored again as a null.
#include "platform/money/currency.h"

#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

namespace pdv::db {
class Connection;
class Query;
}

namespace pdv::closing {

using pdv::Currency;

// PRODUTO columns of the document's product: those the fiscal record is
// computed from and those the NFC-e takes from the product itself.
// The PRODUTO columns the NFC-e takes from the product itself (beside its
// description), not kept in the fiscal record's row.
struct ProdutoNoDocumento {
    QString codBeneficio, combustivel;
    int origem = 0, motivoDesoneracao = 0, anp = 0;
    Currency glp, gnn, gni, adRemIcmsRet, pesoLiq;
};

// Those columns from a row that selects them by their own names.
ProdutoNoDocumento LeProdutoNoDocumento(const pdv::db::Query& q);

struct ProdutoFiscal {
    int codigo = 0;
    QString descricao, codbarra, unidade, ncm, cfop, csticms, csts, csosn, cest, tipo;
    Currency aliqIcm, reducaoBase, aliqPis, aliqCof;
    ProdutoNoDocumento documento;
};

// The IBPT row of the product's NCM (rates as the table's text).
struct IbptNcm {
    QString nacionalFederal, importadosFederal, estadual, municipal;
};

struct ItemVendaConcluida {
    int idProduto = 0, idProdutoSimilar = 0;
    Currency valorItem, vdesconto, acrescimo, total, qtd, preco;
    // The product on the document: the substitute given for lack of fiscal
    // stock when the company shows fiscal stock, else the product sold.
    // Empty when that product no longer exists.
    std::optional<ProdutoFiscal> produto;
    std::optional<IbptNcm> ibpt;  // empty when the NCM has no IBPT row
};

struct PagamentoVendaConcluida {
    int codigo = 0, idForma = 0;
    QString tipo;  // FORMA_PAGAMENTO.TIPO of the line's form
    Currency valor;
};

// PESSOA columns of the recipient.
struct ClienteVendaConcluida {
    int codigo = 0, codmun = 0;
    QString razao, fone1, cep, endereco, numero, bairro, municipio, uf;
};

struct VendaConcluida {
    int codigo = 0, empresa = 0;
    bool exibeEstoqueFiscal = false;  // EMPRESA.EXIBE_ESTOQUE_FISCAL 'S'
    Currency subtotal, desconto, acrescimo, total, dinheiro, troco;
    QVariant idCliente, observacoes, fkUsuario, fkCaixa, fkVendedor, cpfNota, tipoDesconto;
    std::vector<ItemVendaConcluida> itens;          // by ITEM, then key
    std::vector<PagamentoVendaConcluida> pagamentos;  // lines with VALOR > 0, by key
    std::optional<ClienteVendaConcluida> cliente;   // empty when ID_CLIENTE names no one
};

// Reads sale `codigo` in one read-only transaction. Throws std::runtime_error
// "Venda <n> não encontrada!" when there is no such sale.
VendaConcluida LeVendaConcluida(pdv::db::Connection& db, int codigo);
// The recipient's columns; empty when there is no such person.
std::optional<ClienteVendaConcluida> LeClienteVendaConcluida(pdv::db::Connection& db, int codigo);

}  // namespace pdv::closing
