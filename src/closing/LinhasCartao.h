#pragma once
// What a card payment leaves on its payment line (VENDAS_FPG): the
// approval's NSU, index, network, acquirer's CNPJ and authorisation with
// FEZ_TEF 'S', and the way back to an unpaid line when the transaction was
// undone. The card service answers with the approval; the closing writes it.

#include <QDateTime>
#include <QString>
#include <vector>

namespace pdv::db {
class Connection;
}

namespace pdv::closing {

struct AprovacaoCartao {
    int linha = 0;  // VENDAS_FPG.CODIGO
    QString nsu, indice, rede, redeCnpj, autorizacao;
    QDateTime data;  // when the acquirer approved it (DT_TEF; invalid: not known)
};

// Writes the approval on its line; throws when the line is gone (the sale
// changed meanwhile), so the approval is undone rather than left unwritten.
void GravaAprovacaoCartao(pdv::db::Connection& db, const AprovacaoCartao& a);

// The lines of sale `venda` the undone transactions `nsus` had paid go back
// to unpaid: a sale never ends paid by a card that was undone.
void LimpaCartoesDesfeitos(pdv::db::Connection& db, int venda, const std::vector<QString>& nsus);

}  // namespace pdv::closing
