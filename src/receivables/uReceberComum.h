#pragma once
// Small pieces the receivables dialogs share: look-up lists filled from a
// query (code as item data), Brazilian amount and date fields.
#include "platform/money/currency.h"

#include <QDate>
#include <QString>
#include <QVariantMap>

class QComboBox;
class QLineEdit;
class QWidget;

namespace pdv::core {
class TDados;
}

namespace pdv::receivables {

// Items "DESCRICAO" with CODIGO as data, from a two-column query (CODIGO,
// DESCRICAO); `vazio` adds an empty first entry with code 0.
void CarregaLista(QComboBox* c, pdv::core::TDados& d, const QString& sql, const QVariantMap& params = {},
                  bool vazio = true);
int CodigoLista(const QComboBox* c);
void EscolheLista(QComboBox* c, int codigo);

// "1.234,56" in and out; an empty or unreadable field is 0.
void MostraValor(QLineEdit* e, pdv::Currency v);
pdv::Currency LeCampoValor(const QLineEdit* e);
// "dd/mm/yyyy"; an empty or impossible date is invalid.
void MostraData(QLineEdit* e, const QDate& d);
QDate LeCampoData(const QLineEdit* e);
// A new line edit of `dono` named `nome`.
QLineEdit* CampoTexto(QWidget* dono, const char* nome, bool somenteLeitura = false);

}  // namespace pdv::receivables
