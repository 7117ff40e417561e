#pragma once
// TUtil: GUIDs from the system's UUID generator.

#include <QUuid>

namespace pdv::core {

class TUtil {
public:
    // A new random (version 4) GUID.
    QUuid GetGUID() const;
};

// The program's one GUID source.
TUtil& Util();

}  // namespace pdv::core
