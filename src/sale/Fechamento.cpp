/*
 * Holds the process's single closing-form opener, empty until registered; registering again
 * replaces the previous one.
 */
#include "sale/Fechamento.h"

namespace pdv::sale {

namespace {
AbreFechamento& registro()
{
    static AbreFechamento r;
    return r;
}
}  // namespace

void registraFechamento(AbreFechamento abre) { registro() = std::move(abre); }
const AbreFechamento& fechamentoRegistrado() { return registro(); }

}  // namespace pdv::sale
