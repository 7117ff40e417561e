#pragma once
// The PIX payment service of the closing: it charges the PIX amount of a
// sale on the company's road (the bank's dynamic charges, the payment
// provider's payment, the static QR code), writes each charge down before
// its peer is asked, shows it again after a stop, checks its status, checks
// a peer's "paid" against what was asked, records what was received and
// prints the bank's receipt. It has no window: what the operator sees (the
// QR code, the waiting text, the countdown) it asks of a TelaPix, which the
// PIX windows implement; their F2 and Esc reach it as calls.

#include "closing/Fechamento.h"
#include "pix/AmbientePix.h"
#include "pix/CobrancasPix.h"
#include "pix/Pix.h"
#include "pix/ProvedorPix.h"
#include "pix/api/KitPIXCD.h"
#include "pix/api/KitPIXPSPItau.h"
#include "platform/money/currency.h"
#include "platform/ui/Modal.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <memory>
#include <string>

namespace pdv::core {
class TDados;
}
namespace pdv::peripherals {
class TKitPosPrinter;
class TKitNFeDANFeESCPOS;
}

namespace pdv::pix {

using pdv::closing::Desfecho;

// The company's PIX roads (EMPRESA.API_PIX_BANCO 0, 5 and 6).
enum class CaminhoPix { Banco, Estatico, Provedor };

// What to collect and from whom.
struct PedidoPix {
    pdv::Currency valor;  // what is left to collect
    int venda = 0;
    int linha = 0;  // the payment line the PIX rows link to
    QString descricao, email, nome, sobrenome, doc;
    // A bank charge of this sale still waiting, shown again instead of a new
    // one (codigo 0: none).
    CobrancaPix retomar;
    // The closing's receipt printer and the NFC-e receipt on it, which the
    // bank's PIX receipt prints through; none: a pair of the service's own.
    pdv::peripherals::TKitPosPrinter* impressora = nullptr;
    pdv::peripherals::TKitNFeDANFeESCPOS* recibo = nullptr;
};

// The receipt printer as the PIX receipt needs it, from the terminal row:
// the port (PORTA; a path keeps its case), the model (MODELO: DARUMA,
// BEMATECH, ELGIN, DIEBOLD, EPSON, else plain text), the receipt's copies
// (NVIAS) and the serial speed (VELOCIDADE, when set); the printer is then
// activated again.
struct TerminalPix {
    QString porta, modelo;
    int vias = 0, velocidade = 0;
};
void ConfigurarImpressoraPix(pdv::peripherals::TKitPosPrinter& impressora,
                             pdv::peripherals::TKitNFeDANFeESCPOS& recibo, const TerminalPix& terminal);

// The QR details page of the charge on screen and where it goes.
struct QrCodeParaImprimir {
    DadosQrCodePix dados;
    QString porta;  // the terminal's printer
    bool visualizar = false;
};

enum class TpBanco { TBancoBrasil, TGerenciaNet, TSantander, TSicoob, TBradesco, TOutros };

class ServicoPix;

// What the operator sees of a PIX road. Every call but the run has a
// default that needs no window (messages through the modal layer, the rest
// nothing).
class TelaPix {
public:
    virtual ~TelaPix() = default;
    // The screen's run: it shows (and then calls ServicoPix::Iniciar) and
    // returns once Fechar closed it.
    virtual void Executar() = 0;
    // Closes the screen now, or after `ms` (the provider's picture of the
    // confirmation stays a moment; Esc meanwhile closes it at once).
    virtual void Fechar() = 0;
    virtual void FecharEm(int ms) = 0;
    // The next status check is due in `ms`: the screen calls
    // ServicoPix::Verificar then. Parar: none is due.
    virtual void AgendarVerificacao(int ms) = 0;
    virtual void PararVerificacao() = 0;

    // The total, what is still owed and the amount proposed for the next
    // charge (decimal comma).
    virtual void Valores(pdv::Currency total, pdv::Currency restante, const QString& proximo) {}
    // The waiting panel while a charge is asked for.
    virtual void ExibirAguarde() {}
    virtual void OcultarAguarde() {}
    // The charge on screen: its id and copy-and-paste text, then its QR
    // picture; Ocultar: none on screen any more.
    virtual void MostrarCobranca(const QString& id, const QString& copiaECola) {}
    virtual void MostrarQRCode(const QImage& imagem) {}
    virtual void OcultarCobranca() {}
    // The waiting text (the charge's status).
    virtual void Situacao(const QString& texto) {}
    // The countdown of the status checks left; hidden while a charge is
    // asked for.
    virtual void Contagem(int restantes, int total) {}
    virtual void MostrarContagem(bool visivel) {}
    // The provider's confirmation picture.
    virtual void MostrarConfirmacao() {}
    // A "Falha" box (error icon, Ok) and the other messages.
    virtual void Falha(const QString& texto);
    virtual void Avisar(const QString& texto, pdv::ui::MsgKind tipo);
};

// The charge's word from its bank or provider, asked outside a screen
// (a charge written down earlier).
struct RespostaCobranca {
    enum class Palavra { Paga, NaoConfere, Encerrada, Aguardando, Desconhecida, Falhou };
    Palavra palavra = Palavra::Falhou;
    QString texto;  // the status, or the failure
};
RespostaCobranca ConsultarCobrancaAnotada(const CobrancaPix& c, const EmpresaPix& empresa, const AmbientePix& ambiente);

class ServicoPix {
public:
    ServicoPix(pdv::core::TDados& dados, AmbientePix ambiente, CaminhoPix caminho, PedidoPix pedido);
    ~ServicoPix();
    ServicoPix(const ServicoPix&) = delete;
    ServicoPix& operator=(const ServicoPix&) = delete;

    // The screen in use (null: the window-less default); it outlives its use.
    void Tela(TelaPix* tela);
    // Runs the road on `tela` and answers how it ended: Feito when the
    // whole amount was received (static road: the operator stated so);
    // Recusado with the bank's or provider's reason (expired, removed,
    // refused, a "paid" that does not stand for the charge asked); Pendente
    // when the screen closed with a charge still waiting (it is shown again
    // next time); Desconhecido when its last check got no answer;
    // Cancelado when it closed with no charge waiting and not all received.
    Desfecho Cobrar(TelaPix& tela);
    Desfecho desfecho() const;

    // The screen shows: the amounts, and a charge handed back shown again.
    void Iniciar();
    // F2 (and Enter on the amount): a charge of `valorDigitado` (bank; the
    // provider's is the whole amount); a payment already made is asked for.
    void Gerar(const QString& valorDigitado);
    // The status check that was due (`manual`: the provider's "Verificar").
    void Verificar(bool manual = false);
    // Esc: a charge on screen is asked once more before the screen goes.
    void Sair();
    // The static road: the operator states the money arrived or not.
    void Recebido(bool recebido);

    // A request runs (tests wait for it to end).
    bool ocupado() const;
    CaminhoPix caminho() const { return caminho_; }
    const PedidoPix& pedido() const { return pedido_; }
    const AmbientePix& ambiente() const { return ambiente_; }
    const EmpresaPix& empresa() const { return empresa_; }
    pdv::Currency rValorRestante() const { return rValorRestante_; }
    // Id of the charge on screen (the bank's txid, the provider's payment
    // id); empty: none.
    const QString& sIDPix() const { return sIDPix_; }
    const QString& sDirQrCodePNG() const { return sDirQrCodePNG_; }
    // The QR details page of the charge on screen; throws when the terminal
    // cannot be read.
    QrCodeParaImprimir QrCodeDaCobranca();

    TPix Pix1;  // the bank road's client
    TKitPixCD KitPixCD1;  // the static road's BR Code
    TKitPSPItau KitPSPItau1;
    TpBanco TipoBanco = TpBanco::TBancoBrasil;

private:
    TelaPix& tela() { return *tela_; }
    void Fechar();

    // The bank road.
    void IniciarBanco();
    void RetomarBanco();
    void GerarBanco(const QString& valorDigitado);
    void SolicitarCobranca(const QString& valorDigitado);
    bool GerarCobranca(const QString& valorDigitado);
    void ConfigurarPix();
    void StatusBanco();
    void ProcessarStatus(const QString& status);
    void CobrancaConcluida();
    void GravarPix();
    void ImprimirComprovantePix(pdv::Currency valor);
    void ConfigurarImpressoraPix();
    void LimparCobranca();
    void SairBanco();
    void Encerrar(const QString& motivo);
    void setProgresso(const QString& texto);

    // The provider's road.
    enum class Consulta { Polling, Manual, Final };
    void IniciarProvedor();
    void GerarProvedor(const QString& valorDigitado);
    void ConsultarProvedor(Consulta tipo);
    void AprovadoProvedor(Consulta tipo);
    void ConfigurarProvedor(TProvedorPix& p) const;
    void SairProvedor();

    // The static road.
    void IniciarEstatico();
    bool ConfigurarEstatico();

    pdv::core::TDados& dados_;
    AmbientePix ambiente_;
    CaminhoPix caminho_;
    PedidoPix pedido_;
    EmpresaPix empresa_;
    std::unique_ptr<TelaPix> telaPropria_;
    TelaPix* tela_;
    bool aprovado_ = false;
    // Why the last charge ended unpaid; empty when it did not.
    QString motivoRecusa_;
    // The screen closed with a charge on screen: still waiting (pendente_)
    // or not asked about (perdido_, the check's failure).
    QString pendente_, perdido_;
    QString ultimoErro_;  // the last status check's failure
    bool fechado_ = false;
    bool aguardando_ = false;  // the waiting animation before a request
    bool sair_ = false;        // Esc came while a request ran
    bool verificacaoFinal_ = false;
    bool iniciado_ = false;

    pdv::Currency rValorRestante_;
    QString sIDPix_;
    int iCobranca_ = 0;       // PIX_COBRANCA row of the charge on screen
    pdv::Currency vCobranca_;  // its amount
    QString payload_;          // its copy-and-paste text
    QString sDirQrCodePNG_;
    int verificacoes_ = 0;  // bank status checks left
    QString endToEnd_;
    // Why the last check's "paid" does not stand for the charge on screen
    // (empty: it does).
    std::string naoConfere_;
    std::unique_ptr<pdv::peripherals::TKitPosPrinter> impressoraPropria_;
    std::unique_ptr<pdv::peripherals::TKitNFeDANFeESCPOS> reciboProprio_;

    // The provider's road.
    QString token_, FLinkPagamento;
    TProvedorPix provedor_;

    // The static road's receiver, for its page.
    QString vEMPRESA, vRAZAO, vCNPJ, vCOD_PIX, vCHAVECC, vVALOR, ie_, fone_, email_, logomarca_;

    // Last, so that a request still running ends before anything it uses
    // goes; its answer, posted to the context, is then dropped with it.
    QObject contexto_;
    TrabalhoPix trabalho_{&contexto_};
};

// The closing's PIX question ("frmGerarPixNormalQrCode"), answered with
// Enter.
void PerguntarQRCodePix();
// The road's window over `servico` (the PIX windows make it).
std::unique_ptr<TelaPix> JanelaPix(ServicoPix& servico);
// The road's charge in its window: ServicoPix::Cobrar on JanelaPix. The
// static road's QR picture goes with it.
Desfecho CobrarPix(pdv::core::TDados& dados, const AmbientePix& ambiente, CaminhoPix caminho, const PedidoPix& pedido);

}  // namespace pdv::pix
