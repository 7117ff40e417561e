#pragma once
// Start-up of the program: single instance, application object, visual
// style, title, and the creation of the data modules and long-lived forms
// in a fixed order (the main data module first; the first form created is
// the main form, shown when the event loop starts).

#include "platform/host/SingleInstance.h"

#include <QString>
#include <functional>
#include <vector>

class QApplication;
class QObject;
class QWidget;

namespace pdv::core {

// One row of the creation table: builds a module or form owned by the
// application object. A form is any QWidget; the first one becomes the main
// form.
struct ItemCriacao {
    QString classe;  // "TDados", "TFrmPDV", ...
    std::function<QObject*(QObject* owner)> criar;
};

class TPrincipal {
public:
    // Step 1: false after the warning "O sistema já está em execução." when
    // another copy holds `lock` (the same file name as the same terminal,
    // or from the same folder; see SingleInstance.h), or after a warning
    // saying why when the lock cannot be taken.
    static bool instanciaUnica(pdv::host::SingleInstance& lock);

    // The name the program's windows carry.
    static QString nomePrograma();

    // Steps 3 to 5: style "Slate Classico", the program's name as the
    // application's display name, then the creation table in its order. An exception that
    // escapes a creation is shown in an error box and start-up goes on with
    // the next entry. Returns the main form (nullptr when no form was made).
    static QWidget* criar(QApplication& app, const QString& executablePath, const std::vector<ItemCriacao>& tabela);
};

}  // namespace pdv::core
