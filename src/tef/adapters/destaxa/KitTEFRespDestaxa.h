#pragma once
// The response of the Destaxa TEF service: its final answer, kept as one
// line 899-200 (bytes below 32 and from 128 up as "\xHH", the card number
// masked), read into the TEF response.

#include <memory>

#include "tef/adapters/destaxa/KitTEFDestaxaComum.h"
#include "tef/api/KitTEFComum.h"

namespace pdv::tef {

class TKitTEFRespDestaxa : public TKitTEFResp {
public:
    TKitTEFRespDestaxa();
    ~TKitTEFRespDestaxa() override;
    void ConteudoToProperty() override;
    TKitTEFDestaxaTransacaoResposta& DestaxaResposta();

private:
    std::unique_ptr<TKitTEFDestaxaTransacaoResposta> fDestaxaResposta;
};

// Instalments of an answer: the service's values and due dates when it sent
// them, otherwise the total split in equal parts (ABNT NBR 5891), due every
// 30 days from the transaction date, the last taking what remains.
void PreencherParcelasDestaxa(const TKitTEFDestaxaTransacaoResposta& r, TKitTEFResp& resp);

}  // namespace pdv::tef
