#include "core/TefSeam.h"

namespace pdv::core {

namespace {
std::unique_ptr<TefFrontEnd>& shared()
{
    static std::unique_ptr<TefFrontEnd> frontEnd;
    return frontEnd;
}
std::function<std::unique_ptr<TefFrontEnd>()>& factory()
{
    static std::function<std::unique_ptr<TefFrontEnd>()> f;
    return f;
}
}  // namespace

TefFrontEnd* FrmTef() { return shared().get(); }
void setFrmTef(std::unique_ptr<TefFrontEnd> frontEnd) { shared() = std::move(frontEnd); }
void setTefFactory(std::function<std::unique_ptr<TefFrontEnd>()> f) { factory() = std::move(f); }
std::unique_ptr<TefFrontEnd> criarTef()
{
    if (factory()) return factory()();
    return std::make_unique<TefNulo>();
}

}  // namespace pdv::core
