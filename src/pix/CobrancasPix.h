#pragma once
// The PIX roads' records and peers' pieces that need no window: the worker
// that runs a peer's request off the user-interface thread, the company's
// PIX settings, the "LogPIX.txt" failure log, the charges written down in
// PIX_COBRANCA before a peer is asked and the PIX row of a received one,
// the bank client as the company sets it, and the QR code picture.

#include "platform/money/currency.h"

#include <QChar>
#include <QImage>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QObject;

namespace pdv::core {
class TDados;
}

namespace pdv::pix {

struct AmbientePix;
class TPix;

// One request at a time, run on a thread of its own; `depois` runs on the
// thread of `contexto` (the form) once the request is done. The destructor
// waits for a request still running (the HTTP time-outs bound it).
class TrabalhoPix {
public:
    explicit TrabalhoPix(QObject* contexto) : contexto_(contexto) {}
    ~TrabalhoPix();
    TrabalhoPix(const TrabalhoPix&) = delete;
    TrabalhoPix& operator=(const TrabalhoPix&) = delete;

    bool ocupado() const { return ocupado_; }
    // `pedido` must not throw and must not touch widgets.
    void executar(std::function<void()> pedido, std::function<void()> depois);

private:
    QObject* contexto_;
    std::thread thread_;
    std::atomic<bool> ocupado_{false};
};

// The company row's PIX settings and the receipt's company texts.
struct EmpresaPix {
    bool encontrada = false;
    int apiPixBanco = -1, ambiente = 0, tipoChave = 0;
    bool usaBB = false, usaProvedor = false;
    QString basicBB, appKeyBB, chaveBB, chavePix, tokenProvedor;
    QString cnpj, razao, fantasia, ie, endereco, numero, bairro, cidade, uf, cep, fone, email, logomarca;
};
EmpresaPix lerEmpresaPix(pdv::core::TDados& dados);

// Appends one line to "LogPIX.txt" of the forms' folder. The callers never
// pass a credential.
void RegistrarLogPix(const AmbientePix& ambiente, const QString& linha);

// Inserts the PIX row of a received charge (key from the retrying
// numbering). On failure the error and the id are kept in "LogPIX.txt" and
// the message for the operator (carrying the id) is returned: the money was
// received, the approval stands.
std::optional<QString> GravarPix(pdv::core::TDados& dados, const AmbientePix& ambiente, int venda, int vendaFpg,
                                 const QString& idPix, pdv::Currency valor);

// A charge asked of the bank (caminho 0, id: its txid) or of the payment
// provider (6, id: its payment id, empty until the provider answered), as
// written down in PIX_COBRANCA before it was asked.
struct CobrancaPix {
    int codigo = 0, venda = 0, linha = 0, caminho = 0;
    QString txid, payload;
    QChar situacao;
    pdv::Currency valor;
};
// Writes the charge down ('A') before it is asked; throws (with the
// database's message) when it cannot be written, and then nothing is asked.
int RegistrarCobranca(pdv::core::TDados& dados, int venda, int vendaFpg, int caminho, const QString& txid,
                      pdv::Currency valor);
// The QR code of the charge is on screen: its copy-and-paste text is kept
// (a waiting charge is shown again with it), and the peer's id when it came
// with the answer (the provider's).
void CobrancaMostrada(pdv::core::TDados& dados, int codigo, const QString& txid, const QString& payload);
// Paid: its PIX row (once, also when asked again after a stop) and 'R'.
// The message for the operator when the row could not be written.
std::optional<QString> ReceberCobranca(pdv::core::TDados& dados, const AmbientePix& ambiente, const CobrancaPix& c);
// Reported paid, but the PSP's answer does not stand for the charge that
// was asked (another txid or amount): nothing is recorded as received and
// the charge stays open, to be asked again at the sale's next F10 and at
// start. The operator's text, `qual` naming the charge.
QString PagamentoNaoConfere(const QString& qual, const std::string& motivo);
// Expired, refused or never shown: 'X' with the reason.
void EncerrarCobranca(pdv::core::TDados& dados, int codigo, const QString& motivo);
// Charges not settled ('A' and 'P'), of one sale or (venda 0) of all those
// this terminal asked.
std::vector<CobrancaPix> CobrancasAbertas(pdv::core::TDados& dados, int venda);

// The bank road's client as the company's settings and the terminal's
// certificate make it (also for asking about a charge outside the form).
void ConfigurarPixBanco(TPix& pix, const EmpresaPix& empresa, const AmbientePix& ambiente);
// The digits a txid of this receiver was made from (what TPix::SetId takes:
// the txid is "KVMZ", the receiver's CNPJ, then these); empty when `txid` is
// not one of this receiver's.
std::string DigitosDoTxId(const QString& txid, const EmpresaPix& empresa);

// A bank charge of sale `venda` written down before the bank is asked, in
// one durable commit: its txid (`prefixo`, the receiver's "KVMZ" and CNPJ,
// then the sale's key in 8 digits and the charge's position among the
// sale's in 4, 35 characters at most, the PIX API's limit, and shorter than
// any txid made before; banks refuse a txid used before) and its
// PIX_COBRANCA row ('A'). Throws when it cannot be written, and then
// nothing is asked.
struct CobrancaAnotada {
    int codigo = 0;
    std::string digitos;  // what follows the prefix (TPix::SetId takes it)
};
CobrancaAnotada AnotarCobrancaBanco(pdv::core::TDados& dados, const std::string& prefixo, int venda, int vendaFpg,
                                    pdv::Currency valor);

// The QR code of exactly `payload` (no byte-order mark) as a picture;
// throws with a Portuguese message when it cannot be drawn.
QImage ImagemQrCode(const std::string& payload, int tamanho);

// What the PIX details page "RelQrCodePix.fr3" shows of a charge.
struct DadosQrCodePix {
    QString empresa, razao, cnpj, ie, fone, email, logomarca, codPix, chaveCC, valor, arquivoQr;
};

}  // namespace pdv::pix
