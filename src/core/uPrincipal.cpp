#include "core/uPrincipal.h"

#include "platform/ui/Modal.h"
#include "platform/ui/Style.h"

#include <QApplication>
#include <QWidget>

namespace pdv::core {

QString TPrincipal::nomePrograma() { return QStringLiteral("PDV"); }

bool TPrincipal::instanciaUnica(pdv::host::SingleInstance& lock)
{
    if (lock.acquire()) return true;
    pdv::ui::showMessage(lock.error().isEmpty() ? QStringLiteral("O sistema já está em execução.") : lock.error(),
                         pdv::ui::MsgKind::Warning);
    return false;
}

QWidget* TPrincipal::criar(QApplication& app, const QString&, const std::vector<ItemCriacao>& tabela)
{
    pdv::ui::applyVisualStyle(QStringLiteral("Slate Classico"));
    // Qt adds the display name to every window title (and shows it alone on
    // a window without one): the program's name, never the executable's
    // path, which would end every caption.
    QApplication::setApplicationDisplayName(nomePrograma());
    QWidget* principal = nullptr;
    for (const ItemCriacao& item : tabela) {
        try {
            QObject* obj = item.criar(&app);
            if (auto* w = qobject_cast<QWidget*>(obj); w && !principal) principal = w;
        } catch (const std::exception& e) {
            pdv::ui::showError(QString::fromUtf8(e.what()));
        } catch (...) {
            pdv::ui::showError(QStringLiteral("Erro ao criar ") + item.classe);
        }
    }
    return principal;
}

}  // namespace pdv::core
