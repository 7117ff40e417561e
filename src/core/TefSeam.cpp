#include "core/TefSeam.h"

namespace pdv::core {

std::unique_ptr<TefFrontEnd> criarTef(const FabricaTef& fabrica, TDados& dados)
{
    if (fabrica) return fabrica(dados);
    return std::make_unique<TefNulo>();
}

}  // namespace pdv::core
