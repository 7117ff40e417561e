#pragma once
// A shop ready to sell: company 1, this computer's cash terminal, user 1,
// the final consumer, a cash payment form, the general till (1) and a
// checkout till (2), and a handful of products. Scale labels: prefix "2",
// layout 1.
#include "backoffice/uDMEstoque.h"
#include "platform/ui/ModalTesting.h"
#include "sale/ConfigVenda.h"
#include "support/TestDb.h"

#include "core/Udados.h"

#include <memory>

namespace pdv::test {

class SaleFixture : public DadosFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    // Inserts a product; returns its code.
    int produto(int codigo, const QString& descricao, const QString& barra, const char* preco, const char* estoque = "100",
                const QString& extra = {}, const QVariantMap& valores = {});
    void abreCaixaDireto();  // till 2 open for user 1, period 1
    void empresa(const QString& set);  // "update EMPRESA set <set>"
    pdv::sale::ConfigVenda config() const;
    pdv::Currency estoque(int produto) const;
    std::unique_ptr<pdv::backoffice::TDMEstoque> dm;
};

}  // namespace pdv::test
