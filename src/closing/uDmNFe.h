#pragma once
// TdmNFe: holds the NF-e/NFC-e component and configures it from the
// company's fiscal parameters (VENDAS_PARAMETROS) and the terminal row, and
// issues the NFC-e of a concluded sale for the closing. The certificate
// password, the CSC and the proxy password go only to the component: they
// are never written to a log, a message or the screen.
#include "closing/uEmissaoNFCe.h"
#include "dfe/KitNFe.h"

#include <QString>
#include <memory>

namespace pdv::core {
class TDados;
}

namespace pdv::peripherals {
class TKitPosPrinter;
class TKitNFeDANFeESCPOS;
}  // namespace pdv::peripherals

namespace pdv::closing {

struct ServicosFechamento;

class TdmNFe {
public:
    explicit TdmNFe(pdv::core::TDados& dados);
    ~TdmNFe();

    pdv::dfe::TKitNFe KitNFe;
    std::unique_ptr<pdv::peripherals::TKitPosPrinter> KitPosPrinter1;
    std::unique_ptr<pdv::peripherals::TKitNFeDANFeESCPOS> KitNFeDANFeESCPOS1;

    // The NFC-e receipt on the module's own ESC/POS printer, configured from
    // the terminal row (model, port, speed, columns, spacing, margins).
    void ImpressoraBobina(const QString& tipo = QStringLiteral("NFCe"));

    // Tipo "NFe" or "NFCe". Throws "Configure os parâmetros para emissão do
    // NFe/NFCe!" when the company has no parameters row.
    void ConfiguraNFe(const QString& Tipo);
    // Code page ordinal by name (pcNone, pc437, pc850, pc852, pc860, pcUTF8,
    // pc1252); -1 for another text.
    static int StrToPaginaCodigo(const QString& nome);
    // Text of the status dialog per component state; empty when idle.
    static QString TextoStatus(pdv::nfe::TStatusKitNFe st);
    // AGUARDAR / INTERVALO: below 1000 seconds, otherwise milliseconds.
    static unsigned Milissegundos(int valor);

    // The fiscal issue of a sale (NFC-e): checks the parameters, configures
    // the component and issues. Sending runs off the user-interface thread
    // with the status dialog when `comStatus` is true.
    RetornoNFCe EmiteNFCeDaVenda(int venda, bool comStatus = true);

    // Extra settings of the test or the installation applied after every
    // ConfiguraNFe (CA file of the authority, service table).
    std::function<void(pdv::dfe::TKitNFe&)> ajustes;

private:
    pdv::core::TDados& dados_;
};

// Installs the NFC-e issue as the closing's fiscal seam.
void RegistraEmissaoNFCe(ServicosFechamento& servicos, TdmNFe& dm);

}  // namespace pdv::closing

namespace pdv::closing {
// Start-up: creates the program-wide NF-e data module on the main data
// module and installs its NFC-e issue in every closing form.
TdmNFe& InstalaEmissaoNFCe(pdv::core::TDados& dados);
// The program-wide instance (null before InstalaEmissaoNFCe).
extern TdmNFe* dmNFe;
}  // namespace pdv::closing
