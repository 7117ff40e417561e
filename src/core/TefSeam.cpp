#include "core/TefSeam.h"

namespace pdv::core {

namespace {
std::unique_ptr<TefFrontEnd>& shared()
{
    static std::unique_ptr<TefFrontEnd> frontEnd;
    return frontEnd;
}
}  // namespace

TefFrontEnd* FrmTef() { return shared().get(); }
void setFrmTef(std::unique_ptr<TefFrontEnd> frontEnd) { shared() = std::move(frontEnd); }
std::unique_ptr<TefFrontEnd> criarTef(const FabricaTef& fabrica)
{
    if (fabrica) return fabrica();
    return std::make_unique<TefNulo>();
}

}  // namespace pdv::core
