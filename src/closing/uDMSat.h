#pragma once
// TDMSat: the SAT path of the checkout. It owns the SAT component, the ESC/POS
// extract with its receipt printer and the MF-e integrator, and configures
// them from the terminal, company and fiscal parameter rows before every CF-e
// (ConfiguraSAT). The activation code and the application's signature are
// read with the parameters and handed to the component when it asks: the
// component may ask from the worker thread that talks to the device, so no
// database work happens there.
#include "peripherals/fiscal_pages/KitSATExtratoFortes.h"
#include "peripherals/fiscal_printouts/KitSATExtratoESCPOS.h"
#include "peripherals/posprinter/KitPosPrinter.h"
#include "sat/KitIntegrador.h"
#include "sat/KitSAT.h"

#include <QString>
#include <memory>

namespace pdv::core {
class TDados;
}

namespace pdv::peripherals {
class TDMImpressao;
}

namespace pdv::closing {

class TDMSat {
public:
    explicit TDMSat(pdv::core::TDados& dados);
    ~TDMSat();
    TDMSat(const TDMSat&) = delete;
    TDMSat& operator=(const TDMSat&) = delete;

    pdv::sat::TKitSAT KitSAT1;
    pdv::peripherals::TKitPosPrinter KitPosPrinter1;
    pdv::peripherals::TKitSATExtratoESCPOS KitSATExtratoESCPOS1;
    // The extract on a page printer (TIPOIMPRESSORA "1").
    pdv::peripherals::TKitSATExtratoFortes KitSATExtratoFortes1;
    pdv::sat::TKitIntegrador KitIntegrador1;

    // Throws "Módulo DF-e ainda não foi configurado, impossível continuar!"
    // when the company has no fiscal parameters row.
    void ConfiguraSAT();
    // The extract printer of the terminal: the page extract on the printer
    // named in PORTA for TIPOIMPRESSORA "1", the receipt printer otherwise.
    // A port takes one open at a time (a USB printer): the start-up's
    // printer (`impressora`) gives it up before this one opens it, and
    // LiberaImpressoraSAT closes this one when the module's work is done.
    void ConfiguraImpressoraSAT();
    void LiberaImpressoraSAT() noexcept;
    // The start-up's receipt printer, made and owned there; null: none.
    pdv::peripherals::TDMImpressao* impressora = nullptr;

    void KitSAT1GetcodigoDeAtivacao(std::string& Chave) const { Chave = codigoAtivacao_; }
    void KitSAT1GetsignAC(std::string& Chave) const { Chave = signAC_; }

    // MF-e payment validator messages (nothing in the checkout calls them).
    void EnviarPagamentoPOS(const QString& aChaveAcessoValidador, const QString& aEstabelecimento,
                            const QString& aSerialPOS, const QString& aCNPJ, double aTotalIcms, double aTotalVenda,
                            const QString& aOrigem);
    void EnviarPagamentoTEF(int aVenda);
    // Asks the POS serial through the modal layer and shows the answer.
    void EnviaPagamentoTeste(const QString& aEmitente, double aICMSBase, double aTotalVenda);
    static QString GetErroMFe(const QString& AXML);

    // CFE_VERSAO as written with a point or a comma; 0.09 when it is no number.
    static double VersaoLayout(const QString& texto);
    // Folders the integrator uses when the terminal names none.
    static QString PastaIntegradorPadrao(const char* sub);

private:
    // The MF-e binding when the SAT component uses one, else the module's integrator.
    template <class R, class Q>
    R* EnviarPeloCanal(Q& pedido, R* (pdv::sat::TKitIntegrador::*metodo)(Q&));
    pdv::core::TDados& dados_;
    std::string codigoAtivacao_, signAC_;
};

}  // namespace pdv::closing
