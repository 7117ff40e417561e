/*
 * Shows the tax code tables as read-only text in a single window that stays open beside the rest
 * of the program. The text is fixed in the source: it is joined into one string when the window is
 * built and not changed afterwards. Callers go through Mostrar, which builds the window on first
 * use and brings the same one back on later calls. As with other widgets, this belongs to the GUI
 * thread, and the shared pointer has no lock.
 */
#include "backoffice/uTabelaIcms.h"

#include "core/Udados.h"
#include "platform/kit/KitQtTexto.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace pdv::backoffice {

// QPointer turns null by itself when the window is destroyed, for instance along with its parent,
// so Mostrar never reaches a dead window.
QPointer<TFrmTabela> TFrmTabela::instancia_;

namespace {
// Tables A to C of the NF-e layout's ICMS codes, the PIS/COFINS output codes
// and the IBS/CBS codes of the tax reform.
const char* const kLinhas[] = {
    "TABELA A - ORIGEM DA MERCADORIA", "",
    "0 - Nacional, exceto as indicadas nos códigos 3, 4, 5 e 8;",
    "1 - Estrangeira - Importação direta, exceto a indicada no código 6;",
    "2 - Estrangeira - Adquirida no mercado interno, exceto a indicada no código 7;",
    "3 - Nacional, mercadoria ou bem com Conteúdo de Importação superior a 40% e inferior ou igual a 70%;",
    "4 - Nacional, cuja produção tenha sido feita em conformidade com os Processos Produtivos Básicos;",
    "5 - Nacional, mercadoria ou bem com Conteúdo de Importação inferior ou igual a 40%;",
    "6 - Estrangeira - Importação direta, sem similar nacional, constante em lista da CAMEX;",
    "7 - Estrangeira - Adquirida no mercado interno, sem similar nacional, constante em lista da CAMEX;",
    "8 - Nacional, mercadoria ou bem com Conteúdo de Importação superior a 70%.", "",
    "TABELA B - CST ICMS (REGIME NORMAL)", "",
    "00 - Tributada integralmente", "10 - Tributada e com cobrança do ICMS por substituição tributária",
    "20 - Com redução de base de cálculo",
    "30 - Isenta ou não tributada e com cobrança do ICMS por substituição tributária", "40 - Isenta",
    "41 - Não tributada", "50 - Suspensão", "51 - Diferimento",
    "60 - ICMS cobrado anteriormente por substituição tributária",
    "70 - Com redução de base de cálculo e cobrança do ICMS por substituição tributária", "90 - Outras", "",
    "TABELA C - CSOSN (SIMPLES NACIONAL)", "",
    "101 - Tributada pelo Simples Nacional com permissão de crédito",
    "102 - Tributada pelo Simples Nacional sem permissão de crédito",
    "103 - Isenção do ICMS no Simples Nacional para faixa de receita bruta",
    "201 - Tributada pelo Simples Nac. com permissão de crédito e com cobrança de ICMS por ST",
    "202 - Tributada pelo Simples Nac. sem permissão de crédito e com cobrança de ICMS por ST",
    "203 - Isenção do ICMS no Simples Nac. para faixa de receita bruta e cobrança de ICMS por ST", "300 - Imune",
    "400 - Não tributada pelo Simples Nacional", "500 - ICMS cobrado anteriormente por ST (substituído) ou por antecipação",
    "900 - Outros", "",
    "TABELA D - CST PIS E COFINS (SAÍDAS)", "",
    "01 - Operação Tributável com Alíquota Básica", "04 - Operação Tributável Monofásica - Revenda a Alíquota Zero",
    "06 - Operação Tributável a Alíquota Zero", "07 - Operação Isenta da Contribuição",
    "08 - Operação sem Incidência da Contribuição", "09 - Operação com Suspensão da Contribuição",
    "49 - Outras Operações de Saída", "",
    "TABELA E - CST IBS E CBS (REFORMA TRIBUTÁRIA)", "",
    "000 - Tributação integral", "010 - Tributação com alíquotas uniformes (operações do setor financeiro)",
    "011 - Alíquota uniforme reduzida em todo o país", "200 - Alíquota reduzida", "220 - Alíquota fixa",
    "300 - Imunidade", "400 - Não incidência", "500 - Suspensão", "800 - Transferência de crédito",
    "830 - Exclusão de base de cálculo", "900 - Outras operações"};
}  // namespace

QString TFrmTabela::Texto()
{
    QStringList l;
    // Each array element is one line and "" gives a blank one: a heading, "" and "0 - ..." come
    // out as heading, empty line, first code. A comma left out between two elements would compile
    // and silently run both lines together.
    for (const char* t : kLinhas) l << FromUtf8(t);
    return l.join(u'\n');
}

TFrmTabela::TFrmTabela(QWidget* parent) : Form(parent, QStringLiteral("FrmTabela"))
{
    setWindowTitle(QStringLiteral("Informações ICMS"));
    // Not modal, so the user can consult the codes while still typing in the window that opened
    // it.
    setModal(false);
    resize(720, 520);
    auto* l = new QVBoxLayout(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setPlainText(Texto());
    l->addWidget(Memo1);
}

TFrmTabela& TFrmTabela::Mostrar(QWidget* parent)
{
    // The parent counts only when the window is built; a later call with another parent gets the
    // existing window, still owned by the first.
    if (!instancia_) instancia_ = new TFrmTabela(parent);
    instancia_->show();
    // show() does nothing for a window already visible, so raise() is what brings it out from
    // behind the others.
    instancia_->raise();
    return *instancia_;
}

void TFrmTabela::keyPressEvent(QKeyEvent* e)
{
    // Esc is handled here and does not reach Form; other keys go on to it.
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    Form::keyPressEvent(e);
}

}  // namespace pdv::backoffice
