#pragma once
// TFrmMovManual ("Movimentação de Produtos "): moves one product's real stock
// by hand (entry, exit, loss), changes its sale price, or both, recording the
// movement in ACERTA_ESTOQUE and the price change in the audit log and the
// price history. The rules are GravaMovimentoManual; the form routes.
#include "platform/money/currency.h"
#include "platform/ui/Form.h"

#include <QDate>
#include <QString>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pdv::core {
class TDados;
}

namespace pdv::backoffice {

// The radio group's positions.
enum class TipoMovimento { Entrada = 0, Saida = 1, Perdas = 2, AtualizarPreco = 3, AtualizarPrecoSaldo = 4 };

struct MovimentoManual {
    TipoMovimento tipo = TipoMovimento::Entrada;
    Currency quantidade, custo, venda;
    int fornecedor = 0;  // ULTFORN; 0 leaves it as it is
    QString observacao;
};

struct ResultadoMovimento {
    Currency estoque, custoMedio;
    QString antatu;  // "5,00/10,00" after an entry
};

// The observation text a kind proposes ("ENTRADA MANUAL CAD.PRODUTO", ...).
QString ObservacaoDoTipo(TipoMovimento t);

// One "Gravar": product row, audit rows, price history and adjustment row in
// one transaction (started afresh when another terminal changed the product
// meanwhile). Throws when the product is not there or on a database error;
// nothing is kept then.
ResultadoMovimento GravaMovimentoManual(pdv::core::TDados& dados, int produto, const MovimentoManual& m);

// One LOG_MASTER row (screen and operation as given) with its LOG_DETALHE
// history, inside the caller's transaction when there is one.
void GravarLog(pdv::core::TDados& dados, const QString& Operacao, const QString& historico, const QString& descricao,
               int registro);

// What the form's information boxes show of the product: its register
// date, cost, markup over cost and stock; its last finished sale (number,
// date, quantity) and last closed purchase (invoice, quantity, date, price
// paid); the days since that purchase ("tempo estoque") and since that sale
// ("Ultima Venda"); the last adjustment text and last supplier. Texts as
// shown, empty when there is nothing to show.
struct InformacoesProduto {
    QString dataCadastro, precoCusto, markup, saldoAtual;
    QString vendaNumero, vendaData, vendaQuantidade;
    QString compraNota, compraQuantidade, compraData, compraPreco;
    QString tempoEstoque, ultimaVenda, outras;
};
InformacoesProduto LerInformacoesProduto(pdv::core::TDados& dados, int produto, const QDate& hoje);

class TFrmMovManual : public pdv::ui::Form {
public:
    // somenteSaidas: a terminal that only reads the product register; the
    // kinds that change the product's costs or prices (entry, the price
    // updates) are not offered, and the form says so.
    TFrmMovManual(pdv::core::TDados& dados, int produto, QWidget* parent = nullptr, bool somenteSaidas = false);

    void RadioGroup1Click();
    // "Gravar": reads the fields (a value that is not a number stops with its
    // message before anything is written), records, closes.
    void SpeedButton1Click();
    void SpeedButton2Click();  // "Voltar"

    QButtonGroup* RadioGroup1;
    QLineEdit *edtQuantidade, *edtCusto, *edtVenda, *edtObservacao;
    QComboBox* cbFornecedor;
    QLabel *lblFornecedor, *lblProduto;
    // The information boxes, filled from LerInformacoesProduto when the form opens.
    QLabel *lblDataCadastro, *lblPrecoCusto, *lblMarkup, *lblSaldoAtual, *lblUltimaVendaNumero, *lblUltimaVendaData,
        *lblUltimaVendaQtd, *lblUltimaCompraNota, *lblUltimaCompraQtd, *lblUltimaCompraData, *lblUltimaCompraPreco,
        *lblTempoEstoque, *lblUltimaVenda, *lblOutrasInformacoes;
    QPushButton *SpeedButton1, *SpeedButton2;

private:
    pdv::core::TDados& dados_;
    int produto_;
};

}  // namespace pdv::backoffice
