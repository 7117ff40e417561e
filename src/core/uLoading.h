#pragma once
// Borderless "Aguarde..." window with a spinning indicator, one at most at a
// time, driven by ExibirLoading / AtualizarLoading / FecharLoading.

#include <QWidget>

class QLabel;
class QFrame;

namespace pdv::core {

class TFrmLoading : public QWidget {
public:
    explicit TFrmLoading(QWidget* AOwner = nullptr);
    void AtualizarMensagem(const QString& Msg);

    QLabel* label() const { return FLabel; }

private:
    QFrame* FPanel;
    QWidget* FIndicator;
    QLabel* FLabel;
};

void ExibirLoading(const QString& Msg);
void AtualizarLoading(const QString& Msg);
void FecharLoading();
// The window on screen, or nullptr.
TFrmLoading* loadingAtual();

}  // namespace pdv::core
