/*
 * Hands out Qt's random UUIDs through one shared, stateless object.
 */
#include "core/uUtil.h"

namespace pdv::core {

QUuid TUtil::GetGUID() const { return QUuid::createUuid(); }

TUtil& Util()
{
    static TUtil util;
    return util;
}

}  // namespace pdv::core
