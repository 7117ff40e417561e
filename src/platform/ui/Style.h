#pragma once
// Visual styles the program carries, as Qt style sheets. The program carries
// one: "Slate Classico".

#include <QString>
#include <QStringList>

namespace pdv::ui {

QStringList availableStyles();
// The style sheet of a carried style; empty for a name it does not carry.
QString styleSheet(const QString& name);
// Applies the style to the whole application. An unknown name is reported in
// an error box and leaves the default look; returns whether it was applied.
bool applyVisualStyle(const QString& name);

}  // namespace pdv::ui
