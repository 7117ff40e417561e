/*
 * Defines the shared TdmForte pointer, which starts out null.
 */
#include "receivables/udmForte.h"

namespace pdv::receivables {

TdmForte* dmForte = nullptr;

}  // namespace pdv::receivables
