#pragma once
// The company, parameter and terminal settings the sale screen works by,
// read once per show of the screen from EMPRESA, VENDAS_PARAMETROS and the
// terminal row.
#include "platform/money/currency.h"

#include <QString>

namespace pdv::db {
class Connection;
}

namespace pdv::sale {

struct ConfigVenda {
    int empresa = 0;
    // EMPRESA
    bool caixaRapido = false, bloquearPreco = false, exibeEstoqueFiscal = false, bloqueioInatividade = false;
    int minutosInatividade = 0;
    bool checaEstoqueFiscal = true, pesquisaPorParte = false, bloquearEstoqueNegativo = false;
    bool descontoProdPromo = false, restauranteAgrupar = false, excluiPdv = false, descontoItemPdv = false;
    Currency descontoMaximo;
    // VENDAS_PARAMETROS
    int clientePadrao = 0, vendedorPadrao = 0, modeloBalanca = 0;
    QString prefixoBalanca;
    // VENDAS_TERMINAIS
    bool terminalPdv = true, terminalRestaurante = false, terminalDelivery = false, ehCaixa = true, usaTef = false;
    bool terminalEncontrado = false;

    static ConfigVenda ler(pdv::db::Connection& db, int empresa, const QString& terminal);
};

}  // namespace pdv::sale
