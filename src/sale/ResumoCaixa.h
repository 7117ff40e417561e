#pragma once
// Till summary and closing of a user's period: the summary lines (RESUMO_CAIXA)
// rebuilt from the period's movements, the expected and the counted cash,
// the takings posted to the ledger per payment form and destination account,
// the closing reports on the POS printer and the till account closed.
#include "platform/money/currency.h"
#include "platform/report/Relatorio.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace pdv::core {
class TDados;
}
namespace pdv::peripherals {
class TDMImpressao;
}

namespace pdv::sale {

struct LinhaResumo {
    QString flag;  // 'A' from the movements, 'B' the counted cash
    QString tipo;
    QString historico;
    pdv::Currency entrada, saida;
};

// The six totals the reports print (SomaTotaisResumo). The cash balance is
// SAIDA - ENTRADA: with the counted-cash line it is counted minus expected.
struct TotaisResumo {
    pdv::Currency entradaD, saidaD, totalD;  // TIPO 'D'
    pdv::Currency entradaT, saidaT, totalT;  // the other payment types
};

// R1/R2: the counted cash against the expected one; the operator's message
// when it cannot be recorded.
std::optional<QString> ConfereDinheiro(pdv::Currency esperado, pdv::Currency contado);

class TResumo {
public:
    TResumo(pdv::core::TDados& dados, int lote, int usuario);

    // Reads the period's summary; with `grava` (the form's Tag 1) the lines
    // are rebuilt first, all in one transaction. Then OpenTabela and Dinheiro.
    void ExecutaSql(bool grava);
    void OpenTabela();
    // Expected cash: 'A' lines of TIPO 'D'.
    pdv::Currency Dinheiro();
    // Replaces the period's counted-cash line ('B', "FECHAMENTO DE CAIXA").
    void RegistraDinheiro(pdv::Currency contado);
    // The closing's posting: the counted cash and the ledger lines of the
    // takings in one transaction, once per period. False when the period's
    // takings were already posted (only the counted cash is recorded again).
    bool Finaliza(pdv::Currency contado);
    // True once the period's takings are in the ledger.
    bool caixaLancado();
    TotaisResumo SomaTotaisResumo();

    const std::vector<LinhaResumo>& linhas() const { return linhas_; }
    pdv::Currency TENTRADA() const;
    pdv::Currency TSAIDA() const;
    pdv::Currency TTOTAL() const { return TENTRADA() - TSAIDA(); }
    pdv::Currency esperado() const { return esperado_; }
    int lote() const { return lote_; }
    int usuario() const { return usuario_; }

private:
    void GeraCaixa();
    void insereLinha(const LinhaResumo& l, int fpg);

    pdv::core::TDados& dados_;
    int lote_, usuario_;
    std::vector<LinhaResumo> linhas_;
    pdv::Currency esperado_;
};

// The closing report a terminal's TIPOFECHAMENTO and MEIAFOLHA choose.
struct EscolhaRelatorio {
    QString modelo;  // template name, "RelResumoCaixa" + suffix
    int copias = 1;
    bool detalhado = false;  // with the period's products and sales
};
// Throws std::runtime_error "Tipo de fechamento inválido: %s".
EscolhaRelatorio EscolheRelatorio(const QString& tipoFechamento, const QString& meiaFolha);

inline constexpr const char* kRelResumoBobina = "RelResumoCaixaBobina";
inline constexpr const char* kRelReciboBobina = "RelReciboCaixaBobina";

struct VendaRelatorio {
    int codigo = 0;
    QDate data;
    QString razao;
    int itens = 0;
    pdv::Currency desconto, acrescimo, total;
};
struct ProdutoRelatorio {
    int codigo = 0;
    QString descricao, unidade;
    pdv::Currency qtd, total;
};

// Everything a closing report prints: the summary lines and its variables
// (CAIXA, USUARIO, VALOR, the six totals read once, PARAMETROS).
struct DadosRelatorio {
    QString fantasia, endereco, numero, bairro, cidade, uf, fone;
    int colunas = 42;  // the printer module's own default width
    QString caixa, usuario, parametros;
    pdv::Currency valor;     // counted cash
    pdv::Currency esperado;  // expected cash (not on a blind closing's receipt)
    std::vector<LinhaResumo> linhas;
    TotaisResumo totais;
    std::vector<VendaRelatorio> vendas;
    std::vector<ProdutoRelatorio> produtos;
    QDateTime agora;
};
DadosRelatorio dadosRelatorio(pdv::core::TDados& dados, TResumo& resumo, pdv::Currency contado, bool detalhado);

// The roll layout registered under `modelo`, in the POS printer's tag
// language; nothing when no roll layout has that name.
std::optional<QStringList> LayoutBobina(const QString& modelo, const DadosRelatorio& d);

// The page layout registered under `modelo` ("RelResumoCaixaPadrao",
// "RelResumoCaixa_Meia", "RelResumoCaixaA4_D"); nothing for any other name.
std::optional<pdv::report::Relatorio> LayoutPagina(const QString& modelo, const DadosRelatorio& d);

// Prints `modelo`: a roll layout (copies times) on the terminal's POS
// printer, a page layout in the preview, from which it prints copies times. Throws
// std::runtime_error "Relatório não encontrado: %s" for a name without a
// layout, "Erro ao imprimir!" when the printer failed.
void ImprimeRelatorio(pdv::core::TDados& dados, const QString& modelo, const DadosRelatorio& d, int copias = 1,
                      pdv::peripherals::TDMImpressao* impressora = nullptr);

// ImprimeResumo: the report the terminal's settings choose.
void ImprimeResumo(pdv::core::TDados& dados, TResumo& resumo, pdv::Currency contado,
                   pdv::peripherals::TDMImpressao* impressora = nullptr);

// Closes the till account of dados.idCaixa: the open sale's postings
// reversed and its till movements deleted (the sale itself stays open),
// the account marked closed; one transaction.
void FechaContaCaixa(pdv::core::TDados& dados, int vendaAberta);

}  // namespace pdv::sale
