#pragma once
// Pictures for a register at the till: the checkout's account may read the
// database login, so the till opens no general file dialog (one would let
// the cashier browse, rename and delete the program's files as that
// account). There a picture is chosen among the files of one folder set up
// for it, in the program's own list, which only reads. The back office's
// computer keeps the desktop's file dialog.

#include "platform/ui/Form.h"

#include <QStringList>
#include <optional>

class QLabel;
class QListWidget;
class QPushButton;

namespace pdv::backoffice {

class TfrmEscolhaImagem : public pdv::ui::Form {
public:
    // The regular files of `pasta` (no links, no sub-folders) whose names
    // match one of `padroes` ("*.jpg"...), in name order.
    TfrmEscolhaImagem(const QString& titulo, const QString& pasta, const QStringList& padroes, QWidget* parent = nullptr);

    QListWidget* lstImagens;
    QLabel* imgPrevia;
    QPushButton *btnEscolher, *btnCancelar;

    int quantidade() const;
    // The chosen file's path (empty before a choice).
    QString escolhida() const { return escolhida_; }
    // "Escolher" / Enter / a double click: the current row, and the form closes.
    void btnEscolherClick();

private:
    void mostrarPrevia();
    QString pasta_;
    QString escolhida_;
};

// The picture file to load. `pastaFixa` empty (the back office): the
// desktop's file dialog with `filtro` ("JPEG (*.jpg *.jpeg)"). Otherwise
// (the till): the list of that folder, the filter's patterns only; a folder
// without pictures says so. nullopt when nothing was chosen.
std::optional<QString> escolherImagem(const QString& titulo, const QString& filtro, const QString& pastaFixa,
                                      QWidget* parent = nullptr);

// The file patterns of a dialog filter ("All (*.png *.jpg);;GIF (*.gif)" ->
// "*.png", "*.jpg", "*.gif"), each once.
QStringList padroesDoFiltro(const QString& filtro);

}  // namespace pdv::backoffice
