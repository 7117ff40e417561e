#pragma once
// The static QR window of the closing ("Aguardar Geração de Pix"): the PIX
// service builds a static BR Code of the receiver's key for the whole PIX
// amount; the window shows it with its copy-and-paste text, prints its page,
// and the operator states whether the money arrived ("Pix Recebido",
// Enter) or not ("Não Pagou", Esc). Keys typed right before or as the
// window shows are discarded, so the Enter that closed the question or a
// scanner's trailing Enter cannot record an unpaid PIX.

#include "pix/ServicoPix.h"
#include "platform/ui/Form.h"

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pdv::pix {

class TfrmAguardarGeracaoPix : public pdv::ui::Form, public TelaPix {
public:
    explicit TfrmAguardarGeracaoPix(ServicoPix& servico, QWidget* parent = nullptr);
    ~TfrmAguardarGeracaoPix() override;

    ServicoPix& servico() { return servico_; }

    QLabel* imgQRpix = nullptr;
    QLineEdit* edtFluxoCopiaECola = nullptr;
    QPushButton *btnFluxoCopiaECola = nullptr, *btnNaprovado = nullptr, *btnSaprovado = nullptr,
                *btnImprimeQR = nullptr;

    void FormShow();
    void btnSaprovadoClick();
    void btnNaprovadoClick();
    void btnImprimeQRClick();
    void btnFluxoCopiaEColaClick();
    void reject() override { btnNaprovadoClick(); }

    // TelaPix
    void Executar() override;
    void Fechar() override;
    void FecharEm(int) override { Fechar(); }
    void AgendarVerificacao(int) override {}
    void PararVerificacao() override {}
    void MostrarCobranca(const QString& id, const QString& copiaECola) override;
    void MostrarQRCode(const QImage& imagem) override;
    void Falha(const QString& texto) override;
    void Avisar(const QString& texto, pdv::ui::MsgKind tipo) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void CriarImagemQrCode();

    ServicoPix& servico_;
    std::int64_t mostradoEm_ = 0;
    bool mostrado_ = false;
};

}  // namespace pdv::pix
