#pragma once
// The PIX step of the conclusion: the sale's PIX lines not paid through
// TEF are collected in the window of the company's PIX road
// (EMPRESA.API_PIX_BANCO: 0 the bank charge, 5 the static QR code, 6 the
// payment provider), after the QR question. A road switched off or without
// its credential, or another value, refuses: nothing is counted as received
// that nothing collected. Charges written down earlier and still open are
// asked about at the bank or provider first. Installed at start-up into the
// closing's services.

#include "closing/Fechamento.h"
#include "pix/AmbientePix.h"
#include "pix/CobrancasPix.h"

namespace pdv::closing {

class TdmNFe;

// CPF or CNPJ (punctuation and blanks ignored) with valid check digits.
bool DocumentoValido(const QString& documento);

// Amount still to collect by PIX: the sale's PIX lines not on TEF forms,
// less what the sale's earlier charges recorded as received (the bank and
// provider roads count a recorded row only once its peer confirms it).
struct PixDaVenda {
    Currency total, recebido;
    int linha = 0;  // first PIX line not on a TEF form (the PIX rows link to it)
    Currency restante() const { return total - recebido; }
};
PixDaVenda LerPixDaVenda(pdv::core::TDados& dados, int venda);

// Empty when the company's PIX road can collect; else the operator's
// message naming what is missing (the road, its switch, key or token).
QString FaltaNoCaminhoPix(const pdv::pix::EmpresaPix& e);

// The charges still open ('A', 'P') of sale `venda` (0: every one this
// terminal asked)
// asked about at their bank or provider: paid ones are received, expired or
// refused ones closed, ones the peer never created closed. A bank charge of `venda`
// still waiting is handed back in `retomar` (when given) to be shown again;
// the charges found paid go in `pagas` (when given).
// Empty when nothing is left; else the message of what still waits.
QString ResolveCobrancasPix(pdv::core::TDados& dados, int venda, const pdv::pix::AmbientePix& ambiente,
                            pdv::pix::CobrancaPix* retomar, std::vector<pdv::pix::CobrancaPix>* pagas = nullptr);
// At start: every open charge this terminal asked; the message of what
// still waits.
QString ResolveCobrancasPixPendentes(pdv::core::TDados& dados, const pdv::pix::AmbientePix& ambiente);

// The PIX question, then the road's window. Feito when received or when
// nothing is to be collected here; Recusado when the road cannot collect
// or the charge expired or was refused (the bank's or provider's reason);
// Pendente when an earlier charge still waits or could not be asked about,
// or when a PIX recorded as received is not confirmed paid, with its amount,
// by its bank or provider (asked again on the bank and provider roads);
// Cancelado with the operator's message when the window reports no payment.
// The bank's window prints its receipt through `fiscal`'s roll printer when
// one is given (the start-up's printer, lent for the charge, when `fiscal`
// was handed one).
Desfecho ProcessaPix(pdv::core::TDados& dados, int venda, const pdv::pix::AmbientePix& ambiente,
                     TdmNFe* fiscal = nullptr);

void InstalaPix(ServicosFechamento& servicos, pdv::pix::AmbientePix ambiente, TdmNFe* fiscal = nullptr);

}  // namespace pdv::closing
