#pragma once
// The program's receipt printer and collection module, made by the start-up
// and handed to the forms that print carnês and orders or issue bank slips.
// A null member: the form makes its own from this terminal's rows for the
// one operation (a form opened without the start-up, as in the tests).

namespace pdv::peripherals {
class TDMImpressao;
}

namespace pdv::receivables {

class TdtmCBR;

struct ServicosReceber {
    pdv::peripherals::TDMImpressao* impressora = nullptr;
    TdtmCBR* cobranca = nullptr;
};

}  // namespace pdv::receivables
