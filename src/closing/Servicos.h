#pragma once
// The pieces plugged into the checkout, in one value made at start-up
// (app/Inicio.cpp) and handed to what uses them. An empty member is its
// do-nothing stand-in: without a TEF front end the terminal has no TEF, no
// card, PIX or fiscal service stops the sale that needs it with a clear
// message, no closing form keeps the sale open on the sale screen.
#include "closing/Fechamento.h"
#include "core/TefSeam.h"
#include "sale/Fechamento.h"
#include "sale/ServicosTela.h"

#include <memory>

namespace pdv::backoffice {
class TDMEstoque;
}

namespace pdv::closing {

class TdmNFe;
class TDMSat;

struct ServicosPdv {
    // The fiscal modules of this start, owned by the start-up (null when the
    // database is not connected): the NF-e module issues the NFC-e and prints
    // through its roll printer; its CF-e go through the SAT module.
    TdmNFe* nfe = nullptr;
    TDMSat* sat = nullptr;
    // The receipt printer and the collection module of this start, owned by
    // the start-up (null until their modules are made). Shared, since the
    // TEF front end is made later, at its first use; the closing and the
    // sale screen take a copy when they are made.
    std::shared_ptr<pdv::receivables::ServicosReceber> receber = std::make_shared<pdv::receivables::ServicosReceber>();
    // The stock module of this start.
    pdv::backoffice::TDMEstoque* estoque = nullptr;
    // Card, PIX and fiscal issue at the closing, and its secondary forms.
    ServicosFechamento fechamento;
    // The run's TEF front end, owned by the start-up: the closing's card
    // lines and the sale screen reach it.
    pdv::core::PortaTef* tef = nullptr;
    // F7 of the sale screen.
    pdv::sale::AbreFechamento abreFechamento;
    // What the sale screen and the forms it opens call.
    pdv::sale::ServicosTelaVenda venda;
};

}  // namespace pdv::closing
