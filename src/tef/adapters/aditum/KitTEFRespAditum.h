#pragma once
// The response of the Aditum payment service: its JSON answer, kept as line
// 899-200 (card data masked), read into the TEF response.

#include "tef/api/KitTEFComum.h"

namespace pdv::tef {

class TKitTEFRespAditum : public TKitTEFResp {
public:
    void ConteudoToProperty() override;
};

}  // namespace pdv::tef
