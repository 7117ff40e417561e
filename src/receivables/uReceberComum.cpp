/*
 * Fills combo boxes from queries and moves amounts and dates between edit fields and typed values.
 * Each list entry carries its code as item data, and loading, reading and selecting all work
 * through that code, not through the position or the text.
 */
#include "receivables/uReceberComum.h"

#include "core/Udados.h"
#include "platform/db/Query.h"
#include "platform/kit/KitQtTexto.h"
#include "receivables/Receber.h"

#include <QComboBox>
#include <QLineEdit>

namespace pdv::receivables {

void CarregaLista(QComboBox* c, pdv::core::TDados& d, const QString& sql, const QVariantMap& params, bool vazio)
{
    // The selected code is read before clearing, so a reload keeps the choice: code 7 is selected
    // again if the query still returns it.
    const int atual = CodigoLista(c);
    c->clear();
    if (vazio) c->addItem(QString(), 0);
    pdv::db::Query q(d.Conexao, sql);
    q.setParams(params);
    for (q.open(); !q.eof(); q.next())
        c->addItem(q.text(QStringLiteral("DESCRICAO")), q.asInt(QStringLiteral("CODIGO")));
    EscolheLista(c, atual);
}

// 0 means either no selection or the empty entry.
int CodigoLista(const QComboBox* c) { return c->currentIndex() < 0 ? 0 : c->currentData().toInt(); }

void EscolheLista(QComboBox* c, int codigo)
{
    const int i = c->findData(codigo);
    // An unknown code falls back to the first entry; an empty list gets no selection.
    c->setCurrentIndex(i >= 0 ? i : (c->count() > 0 ? 0 : -1));
}

void MostraValor(QLineEdit* e, pdv::Currency v) { e->setText(pdv::MoedaBr(v)); }

pdv::Currency LeCampoValor(const QLineEdit* e) { return LeValor(e->text()).value_or(pdv::Currency{}); }

void MostraData(QLineEdit* e, const QDate& d)
{
    e->setText(d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString());
}

QDate LeCampoData(const QLineEdit* e) { return QDate::fromString(e->text().trimmed(), QStringLiteral("dd/MM/yyyy")); }

QLineEdit* CampoTexto(QWidget* dono, const char* nome, bool somenteLeitura)
{
    auto* e = new QLineEdit(dono);
    e->setObjectName(QString::fromLatin1(nome));
    e->setReadOnly(somenteLeitura);
    return e;
}

}  // namespace pdv::receivables
