// The PIX roads' windows as the PIX service and the closing open them.
#include "pix/ServicoPix.h"
#include "pix/telas/uAguardarGeracaoPix.h"
#include "pix/telas/uGerarPixNormalQrCode.h"
#include "pix/telas/uGeradorPixMercadoPago.h"
#include "pix/telas/uGeradorVadevIde.h"
#include "platform/ui/Modal.h"

#include <QApplication>

namespace pdv::pix {

void PerguntarQRCodePix()
{
    // The window is a local, gone when the modal call returns, and nothing is handed back to the
    // caller.
    TfrmGerarPixNormalQrCode f(QApplication::activeWindow());
    pdv::ui::execModal(f);
}

std::unique_ptr<TelaPix> JanelaPix(ServicoPix& servico)
{
    QWidget* dono = QApplication::activeWindow();
    switch (servico.caminho()) {
    case CaminhoPix::Banco: return std::make_unique<TfrmGeradorVadevIde>(servico, dono);
    case CaminhoPix::Provedor: return std::make_unique<TfrmGeradorPixMercadoPago>(servico, dono);
    case CaminhoPix::Estatico: break;
    }
    // Estatico breaks out to here, as does a value matching no case, so the caller, who owns the
    // result, gets a window and not null.
    return std::make_unique<TfrmAguardarGeracaoPix>(servico, dono);
}

}  // namespace pdv::pix
