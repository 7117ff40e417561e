#pragma once
// The terminal's TEF (card payment) front end as the checkout reaches it:
// what it needs to start and configure it, and the one owner (PortaTef) the
// start-up makes and hands to the sale screen and the closing. The front end
// itself implements TefFrontEnd; without one, the stand-in does nothing and
// never reports that it started.

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/money/currency.h"

namespace pdv::tef {
class CartaoFrontEnd;
}

namespace pdv::core {

class TDados;

struct TefConfiguracao {
    QString FLog;
    bool FAutoAtendimento = false, FImprimirViaReduzida = false, FConfirmarAutomaticamente = false,
         FSuportaDesconto = false, FSuportaSaque = false;
    QString FSwhRazaoSocial, FSwhCNPJ, FAplicacaoNome, FAplicacaoVersao, FEstRazaoSocial, FEstCNPJ,
        FTermCodEmpresa, FTermCodFilial, FTermCodTerminal, FTermPortaPinPad, FTermServidor;
    int FQRCodeItemIndex = 0, FImprimeViaItemIndex = 0, FTratamentoPendenteItemIndex = 0,
        FTratamentoInicializacaoItemIndex = 0;
};

// An approved card transaction as its payment line (VENDAS_FPG) keeps it,
// to be cancelled at the acquirer.
struct CartaoDaLinha {
    int venda = 0;
    int linha = 0;  // VENDAS_FPG.CODIGO
    QString nsu, rede, autorizacao;
    pdv::Currency valor;
    QDateTime data;  // when it was approved
};

class TefFrontEnd {
public:
    virtual ~TefFrontEnd() = default;
    // True when the TEF API is configured and activated.
    virtual bool GetIniciado() = 0;
    virtual void ConfigurarTEF(const TefConfiguracao& config) = 0;
    // FTipo: the TEF API kind stored in VENDAS_TERMINAIS.TEF_GERENCIADOR.
    // Errors of the initialisation reach the caller.
    virtual void AtivarTEF(int FTipo) = 0;
    // The acquirer's administrative function (reprints, reports,
    // cancellations), its receipts printed at its end.
    virtual void Administrativo() {}
    // The card payment service of this front end; nullptr when it pays no
    // cards (the stand-in of a terminal without TEF).
    virtual pdv::tef::CartaoFrontEnd* Cartao() { return nullptr; }
    // Cancels the card transaction of a payment line at the acquirer (undone
    // when it is still unconfirmed). Nothing when the acquirer confirmed it;
    // otherwise why it was not cancelled, in Portuguese. Throws (with the
    // reason) when what the acquirer did is not known.
    virtual std::optional<QString> CancelarCartao(const CartaoDaLinha&)
    {
        return QStringLiteral("este TEF não cancela transações pelo caixa.");
    }
};

class TefNulo final : public TefFrontEnd {
public:
    bool GetIniciado() override { return false; }
    void ConfigurarTEF(const TefConfiguracao&) override {}
    void AtivarTEF(int) override {}
};

// Makes the front end on the data module's connection; the TEF subsystem
// hands one in at start-up.
using FabricaTef = std::function<std::unique_ptr<TefFrontEnd>(TDados& dados)>;

// The factory's front end; a TefNulo when there is no factory.
std::unique_ptr<TefFrontEnd> criarTef(const FabricaTef& fabrica, TDados& dados);

// The one TEF front end of a run (FrmTef): made by the factory the first
// time InicializaTef needs it, started once from the terminal's row, and
// reached by the sale screen (start, administrative function) and the
// closing (card lines). The start-up owns it and drops the front end before
// the application object goes (its window must go first).
class PortaTef {
public:
    explicit PortaTef(FabricaTef fabrica = {}) : fabricaTef_(std::move(fabrica)) {}
    PortaTef(const PortaTef&) = delete;
    PortaTef& operator=(const PortaTef&) = delete;

    // Starts the front end once, configured from the data module's terminal,
    // parameters and company rows; false (after a message) on failure.
    bool InicializaTef(TDados& dados);
    // The front end InicializaTef made (null before), or the one handed in;
    // setFrmTef(nullptr) drops it, and the next InicializaTef makes another.
    TefFrontEnd* FrmTef() const { return frmTef_.get(); }
    void setFrmTef(std::unique_ptr<TefFrontEnd> frontEnd) { frmTef_ = std::move(frontEnd); }
    void setFabricaTef(FabricaTef fabrica) { fabricaTef_ = std::move(fabrica); }

private:
    FabricaTef fabricaTef_;
    std::unique_ptr<TefFrontEnd> frmTef_;
};

}  // namespace pdv::core
