#pragma once
// The PIX step of the conclusion: the sale's PIX lines not paid through
// TEF are collected in the window of the company's PIX road
// (EMPRESA.API_PIX_BANCO: 0 the bank charge, 5 the static QR code, 6 the
// payment provider), after the QR question. A road switched off or without
// its credential, or another value, collects nothing and the conclusion
// goes on (PIX taken outside the program). Installed at start-up into the
// closing's services.

#include "closing/Fechamento.h"
#include "pix/telas/AmbientePix.h"

namespace pdv::closing {

// CPF or CNPJ (punctuation and blanks ignored) with valid check digits.
bool DocumentoValido(const QString& documento);

// Amount still to collect by PIX: the sale's PIX lines not on TEF forms,
// less what the sale's earlier charges received.
struct PixDaVenda {
    Currency total, recebido;
    int linha = 0;  // first PIX line not on a TEF form (the PIX rows link to it)
    Currency restante() const { return total - recebido; }
};
PixDaVenda LerPixDaVenda(pdv::core::TDados& dados, int venda);

// The PIX question, then the road's window. Feito when received or when
// nothing is to be collected here; Cancelado with the operator's message
// when the window reports no payment.
Desfecho ProcessaPix(pdv::core::TDados& dados, int venda, const pdv::pix::AmbientePix& ambiente);

void InstalaPix(ServicosFechamento& servicos, pdv::pix::AmbientePix ambiente);

}  // namespace pdv::closing
