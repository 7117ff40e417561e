#pragma once
// What the main data module needs of the TEF (card payment) front end to
// start and configure it. The front end itself implements this interface;
// until one is installed, the stand-in does nothing and never reports that
// it started.

#include <QString>
#include <functional>
#include <memory>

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
};

class TefNulo final : public TefFrontEnd {
public:
    bool GetIniciado() override { return false; }
    void ConfigurarTEF(const TefConfiguracao&) override {}
    void AtivarTEF(int) override {}
};

// Makes the front end of a data module; the TEF subsystem hands one in at
// start-up.
using FabricaTef = std::function<std::unique_ptr<TefFrontEnd>(TDados& dados)>;

// The factory's front end; a TefNulo when there is no factory.
std::unique_ptr<TefFrontEnd> criarTef(const FabricaTef& fabrica, TDados& dados);

}  // namespace pdv::core
