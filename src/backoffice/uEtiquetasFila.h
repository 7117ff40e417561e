#pragma once
// The label queue of the run: one row per label wanted, appended by the
// product register and taken over by the label forms. Not stored in the
// database; the start-up makes one and hands it down with the back office's
// services (ServicosRetaguarda::filaEtiquetas).

#include "platform/money/currency.h"

#include <QString>
#include <vector>

namespace pdv::backoffice {

struct EtiquetaFila {
    int CODIGO = 0;
    int fk_produto = 0;
    QString CODBARRA, DESCRICAO, REFERENCIA, APLICACAO, DESC_GRUPO, DESC_MARCA, UNIDADE, COLECAO, tamanho;
    Currency PR_VENDA, PRECO_ATACADO;
    int qtd_atacado = 0;
    int prazo_etiq = 0;      // instalments
    Currency preco_vista;    // cash price
    Currency valor_parcela;  // instalment value (three decimals)
};

using FilaEtiquetas = std::vector<EtiquetaFila>;

}  // namespace pdv::backoffice
