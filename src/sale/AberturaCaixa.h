#pragma once
// Till opening: the till accounts that may be opened, the user's open till,
// and the opening itself (account, opening movement and the ledger line on
// the general till, all in one transaction once the amount and the opening
// plan have been checked).
#include "platform/money/currency.h"

#include <QString>
#include <vector>

namespace pdv::core {
class TDados;
}

namespace pdv::sale {

struct ContaCaixa {
    int codigo = 0;
    QString descricao;
};

// CONTAS of type 'S', active, never opened or closed, by DESCRICAO.
std::vector<ContaCaixa> contasParaAbrir(pdv::core::TDados& dados);
// The current user's open till (SITUACAO 'A'): sets nothing, returns false
// when there is none.
bool CaixaDoUsuarioAberto(pdv::core::TDados& dados, int& codigo, int& lote, QString& descricao);

// AbreCaixa: opens account `conta` with the amount typed (empty is 0). On
// success idCaixa, Lote and vConta hold the open till. Throws
// std::runtime_error with the operator's message ("Selecione caixa!",
// "Erro ao abrir caixa!\r..." with the cause); nothing is written then.
void AbreCaixa(pdv::core::TDados& dados, int conta, const QString& valorTexto);

}  // namespace pdv::sale
