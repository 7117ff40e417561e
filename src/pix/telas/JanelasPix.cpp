#include "pix/telas/JanelasPix.h"

#include "pix/telas/uAguardarGeracaoPix.h"
#include "pix/telas/uGerarPixNormalQrCode.h"
#include "pix/telas/uGeradorPixMercadoPago.h"
#include "pix/telas/uGeradorVadevIde.h"
#include "platform/ui/Modal.h"

#include <QApplication>
#include <QFile>

namespace pdv::pix {

namespace {
// The charge's amount, sale, payment line and payer, as the bank's and the
// provider's windows both take them.
template <class Janela>
void PoePedido(Janela& f, const PedidoPix& pedido)
{
    f.rValorTotalPix = pedido.valor;
    f.iCodVenda = pedido.venda;
    f.iCodVendaFpg = pedido.linha;
    f.sDescricao = pedido.descricao;
    f.sEmail = pedido.email;
    f.sNome = pedido.nome;
    f.sSobreNome = pedido.sobrenome;
    f.sDoc = pedido.doc;
}
}  // namespace

void PerguntarQRCodePix()
{
    TfrmGerarPixNormalQrCode f(QApplication::activeWindow());
    pdv::ui::execModal(f);
}

pdv::closing::Desfecho CobrarPixBanco(pdv::core::TDados& dados, const AmbientePix& ambiente, const PedidoPix& pedido)
{
    TfrmGeradorVadevIde f(dados, ambiente, QApplication::activeWindow());
    PoePedido(f, pedido);
    f.cobrancaRetomada = pedido.retomar;
    f.KitPosPrinter1 = pedido.impressora;
    f.KitNFeDANFeESCPOS1 = pedido.recibo;
    pdv::ui::execModal(f);
    return f.desfecho();
}

pdv::closing::Desfecho CobrarPixProvedor(pdv::core::TDados& dados, const AmbientePix& ambiente,
                                         const PedidoPix& pedido)
{
    TfrmGeradorPixMercadoPago f(dados, ambiente, QApplication::activeWindow());
    PoePedido(f, pedido);
    pdv::ui::execModal(f);
    return f.desfecho();
}

pdv::closing::Desfecho CobrarPixEstatico(pdv::core::TDados& dados, const AmbientePix& ambiente,
                                         const PedidoPix& pedido)
{
    TfrmAguardarGeracaoPix f(dados, ambiente, QApplication::activeWindow());
    f.rValorTotalPix = pedido.valor;
    f.iCodVenda = QString::number(pedido.venda);
    f.nVenda = QStringLiteral("PV") + QString::number(pedido.venda);
    pdv::ui::execModal(f);
    if (!f.sDirQrCodePNG.isEmpty() && QFile::exists(f.sDirQrCodePNG)) QFile::remove(f.sDirQrCodePNG);
    return f.desfecho();
}

}  // namespace pdv::pix
