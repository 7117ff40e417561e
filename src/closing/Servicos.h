#pragma once
// The pieces plugged into the checkout, in one value made at start-up
// (app/Inicio.cpp) and handed to what uses them. An empty member is its
// do-nothing stand-in: no TEF front end is a TefNulo, no card, PIX or fiscal
// service stops the sale that needs it with a clear message, no closing
// form keeps the sale open on the sale screen.
#include "closing/Fechamento.h"
#include "core/TefSeam.h"
#include "sale/Fechamento.h"
#include "sale/ServicosTela.h"

namespace pdv::closing {

class TdmNFe;
class TDMSat;

struct ServicosPdv {
    // The fiscal modules of this start, owned by the start-up (null when the
    // database is not connected): the NF-e module issues the NFC-e and prints
    // through its roll printer; its CF-e go through the SAT module.
    TdmNFe* nfe = nullptr;
    TDMSat* sat = nullptr;
    // Card, PIX and fiscal issue at the closing, and its secondary forms.
    ServicosFechamento fechamento;
    // The TEF front end the main data module starts (InicializaTef).
    pdv::core::FabricaTef tef;
    // F7 of the sale screen.
    pdv::sale::AbreFechamento abreFechamento;
    // What the sale screen and the forms it opens call.
    pdv::sale::ServicosTelaVenda venda;
};

}  // namespace pdv::closing
