#pragma once
// Screen permissions of the main data module: per user and screen, the
// rights to view, edit, insert and delete ('S' = granted) and a visibility
// flag (PEMISSOES), keyed by the menu entries of TELAS. A form loads the
// rights of its own group (its component name, recorded in TELAS.GRUPO for
// the menu entry that opened it) and enables its buttons from them.

#include "core/Udados.h"

#include <QString>

namespace pdv::core {

struct DireitosTela {
    bool visualizar = false;
    bool editar = false;
    bool incluir = false;
    bool excluir = false;
};

// Records that the menu entry aMenu (the one the form was opened through)
// opens the form aform (UpdateTela), then loads the logged-in user's rights
// for that form. No row: nothing granted. An empty aMenu changes no entry.
DireitosTela Habilitacoes(TDados& d, const QString& aMenu, const QString& aform);
// Sets TELAS.GRUPO := aform on the rows whose TELA is aMenu; a failure is
// rolled back and not reported.
void UpdateTela(TDados& d, const QString& aMenu, const QString& aform);
// Rights of a user on the menu entry whose TELA is the given identifier
// ("MnPDV" is the checkout).
DireitosTela DireitosDoMenu(TDados& d, int usuario, const QString& tela);
// Full rights of a user on one screen.
void InserePermissoes(TDados& d, int usuario, int aTela);
// Gives every user full rights on each screen for which he has no row yet.
void AjustaPermissoes(TDados& d);

// The menu entry of the checkout ("MnPDV"), added when the database has
// none (a new shop's database), so that the checkout right can be granted.
void garantirTelaPDV(TDados& d);

}  // namespace pdv::core
