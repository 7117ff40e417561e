#pragma once
// A shop ready to close sales: company 1 (cards to the ledger off), this
// computer's cash terminal finishing without a fiscal document (FLAG 'F'),
// user 1, seller 1, the final consumer (1) and a customer (2) with a limit,
// a bank account, and one payment form of each posting kind.
#include "closing/Fechamento.h"
#include "platform/ui/ModalTesting.h"
#include "support/TestDb.h"

#include "core/Udados.h"

#include <memory>

namespace pdv::test {

enum Forma { Dinheiro = 1, Credito = 2, Debito = 3, Cheque = 4, Crediario = 5, Ficha = 6, Deposito = 7, Pix = 8, Troca = 9 };

class ClosingFixture : public DadosFixture {
protected:
    void SetUp() override;
    // A sale of customer `cliente` with one item per value; returns its code.
    int venda(const std::vector<const char*>& itens, int cliente = 1, int vendedor = 1);
    std::unique_ptr<pdv::closing::TFechamento> fecha(int venda);
    // Amount on the line of a payment form.
    void paga(pdv::closing::TFechamento& f, int forma, const char* valor);
    void empresa(const QString& set);
    void terminal(const QString& set);
    // Rows the postings left for the sale (CAIXA, CRECEBER, PESSOA_CONTA,
    // CONTAS_MOVIMENTO together).
    int postagens(int venda);
    QString situacao(int venda);
    static pdv::Currency c(const char* v) { return *pdv::Currency::parse(v); }
    pdv::Currency money(const QString& sql, const QVariantMap& p = {});
};

}  // namespace pdv::test
