#pragma once
// The fiscal record of a sale: one NFCE_MASTER row per sale (its series,
// number, numeric code of the access key and model fixed at the first
// issue attempt) and one NFCE_DETALHE row per sale item with the item's
// fiscal product, ICMS/PIS/COFINS bases and values, the approximate tax
// burden of the IBPT table and the IBS/CBS of the tax reform. The document
// builders read the document's content from these rows.
#include "closing/VendaConcluida.h"
#include "platform/money/currency.h"

#include <QDate>
#include <QVariant>
#include <functional>
#include <QString>
#include <vector>

namespace pdv::core {
class TDados;
}

namespace pdv::closing {

using pdv::Currency;

// One NFCE_DETALHE row as written (amounts rounded to their columns'
// scales, so they are the values the row reads back with) and the PRODUTO
// columns of its product that the NFC-e adds to it.
struct ItemRegistroFiscal {
    int item = 0, idProduto = 0;
    QString codBarra, ncm, cfop, cst, cstPis, cstCofins, csosn, cest, tipo, unidade;
    Currency qtd, preco, valorItem, vdesconto, outros, total, baseIcms, aliqIcms, valorIcms, basePis, aliqPis,
        valorPis, baseCofins, aliqCofins, valorCofins, tribMun, tribEst, tribFed, tribImp;
    QVariant reducaoIcms;  // P_REDUCAO_ICMS: null outside the normal regime
    // The reform columns as bound (typed nulls when the reform is off).
    QVariant baseIbsCbs, cclassTrib, cstIbsCbs, aliqIbsUf, valorIbsUf, aliqCbs, valorCbs;
    // The product's own columns on the document.
    QString descricao;
    ProdutoNoDocumento produto;
};

// Reform groups are filled when the company switched them on and either the
// date is 2026-04-01 or later or the environment is homologation.
bool ReformaAtiva(bool ativarReforma, int ambiente, QDate hoje);
// 'S', 'T' or '1' in a flag column.
bool FlagLigada(const QVariant& v);

// Builds (or rebuilds) the record of sale `codigoVenda` for the terminal
// dados.nometerminal and returns NFCE_MASTER.CODIGO. An existing record keeps
// its number, code, model, situation and key; its items are written again.
// Throws std::runtime_error with a Portuguese message (a product whose NCM
// has no IBPT row: "NCM do produto ... Não foi encontrado!").
int GeraRegistroFiscal(pdv::core::TDados& dados, int codigoVenda, QDate hoje = QDate::currentDate());
// The same from the sale already read. `noMesmoCommit`, when given, runs
// inside the transaction that writes the header and the items, after them
// (with the record's key and the items as written, in ITEM order), so what
// it writes is committed with them.
int GeraRegistroFiscal(
    pdv::core::TDados& dados, const VendaConcluida& venda, QDate hoje = QDate::currentDate(),
    const std::function<void(int mestre, const std::vector<ItemRegistroFiscal>& itens)>& noMesmoCommit = {});

}  // namespace pdv::closing
