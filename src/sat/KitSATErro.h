#pragma once
// The exception of the whole SAT path: device answers, CF-e documents, the
// device library. It carries a Portuguese message (UTF-8).

#include <string>

#include "dfe/KitDFe.Conversao.h"

namespace pdv::sat {

class EKitSATErro : public pdv::dfe::EKitException {
public:
    explicit EKitSATErro(const std::string& msg) : pdv::dfe::EKitException(msg) {}
};

}  // namespace pdv::sat
