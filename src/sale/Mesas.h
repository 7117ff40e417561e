#pragma once
// Restaurant tables and comandas (MESAS) as the sale screen uses them: the
// tiles' rows, occupying a table with its sale, the table's open sale, the
// transfer of one table's consumption onto another and the table freed
// when its sale is finished. Several terminals serve the same tables: each
// change is one short transaction on the table's and the sale's rows, run
// again when it meets another terminal's change.
#include <QString>
#include <optional>
#include <vector>

namespace pdv::core {
class TDados;
}

namespace pdv::sale {

struct ConfigVenda;
class TVenda;

struct Mesa {
    int codigo = 0;
    QString descricao, nome, situacao;  // situacao 'L' free, 'O' occupied
    int fkVenda = 0;
    bool livre() const { return situacao != QLatin1String("O"); }
};

// The row's label and situation as the main data module's table list
// shows them (pdv::core::RotuloMesa, SituacaoMesa).
QString VirtualMesa(const Mesa& m);
QString VirtualSituacao(const Mesa& m);
// A typed table number: the digits read as an integer, 0 when the text is
// not a number (or does not fit).
int NumeroMesa(const QString& texto);

struct ResultadoMesa {
    QString erro;   // the operator's message when refused
    int venda = 0;  // the table's open sale
};

class TMesas {
public:
    TMesas(pdv::core::TDados& dados, const ConfigVenda& config, TVenda& venda);

    // AtualizaMesas: every row ordered by CODIGO, as stored now.
    std::vector<Mesa> AtualizaMesas() const;
    std::optional<Mesa> mesa(int codigo) const;
    // The table's open sale: highest key open ('X') of the company on the
    // tables screen with this FK_MESA, on whichever till; 0 when none.
    int VendaDaMesa(int mesa) const;
    // Occupies the table and answers its open sale: a free table gets a new
    // sale in the same transaction that marks it occupied; when another
    // terminal occupied it first, its sale is the answer.
    ResultadoMesa OcupaMesa(int mesa);
    // Ctrl+N: the typed number; "Mesa não existe!", "Mesa já está ocupada!".
    ResultadoMesa AbrirMesa(const QString& numero);
    // The transfer dialog's Transfere: the message of a refusal, or empty
    // when done; `vendaDestino` gets the destination's sale.
    QString Transfere(const QString& origem, const QString& destino, int* vendaDestino = nullptr);
    // After the table's sale was finished or cancelled: the table whose
    // open sale it was is free again.
    void LiberaMesa(int venda);

private:
    pdv::core::TDados& dados_;
    const ConfigVenda& config_;
    TVenda& venda_;
};

}  // namespace pdv::sale
