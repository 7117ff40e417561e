// The ticket layouts as lines of the receipt tag language (no database,
// no printer: the fuzz target and the golden tests drive them directly).
#include "sale/Tickets.h"

#include "peripherals/posprinter/EscaparTagsQt.h"
#include "peripherals/posprinter/KitTagProcessor.h"
#include "platform/kit/KitQtTexto.h"

#include <algorithm>


namespace pdv::sale {

using pdv::peripherals::EscaparTags;

namespace {

// Both give a field of exactly n characters, dir with the text at the left and esq with it at the
// right. The column arithmetic below relies on that, which is why overlong text is cut.
QString dir(const QString& t, int n) { return PreencheDireitaCortando(t, n); }
QString esq(const QString& t, int n) { return PreencheEsquerdaCortando(t, n); }
QString dataHora(const QDateTime& t) { return t.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")); }
QString hora(const QDateTime& t) { return t.time().toString(QStringLiteral("hh:mm:ss")); }
// A sale without a valid date prints an empty field after its label.
QString data(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

// The width of a layout's description column on this roll: the layout's own
// when the row fits the terminal's columns, narrower when it does not, so the
// row keeps to the roll (0: the row does not fit even so).
int larguraDescricao(int definida, int outras, int colunas)
{
    // The description needs at least 10 columns to be worth a place in the row. With definida 26
    // and outras 29, a 48-column roll leaves 19 and gives 19, a 60-column roll leaves 31 and gives
    // 26, and a 32-column roll leaves 3 and gives 0.
    const int livre = colunas - outras;
    return livre >= 10 ? std::min(definida, livre) : 0;
}

// A row of code, description, quantity, price and total in the check's and
// the delivery ticket's layout (quantity and price aligned as each layout
// has them), inside the condensed tags. On a roll too narrow for one
// row the description takes a line of its own and the numbers the next.
QStringList linhaItem(const QString& cod, const QString& descricao, const QString& qtd, const QString& valor,
                      const QString& total, int definida, bool qtdDireita, bool valorEsquerda, int colunas)
{
    // The tags go around text that is already padded, so they take no part in the column count.
    const auto c = [](const QString& t) { return QStringLiteral("<c>") + t + QStringLiteral("</c>"); };
    // The 29 is the sum of the other fields: code 5, quantity 6, price 8 and total 10. Change it
    // together with any of those widths.
    const int largura = larguraDescricao(definida, 29, colunas);
    const QString q = qtdDireita ? esq(qtd, 6) : dir(qtd, 6);
    const QString v = valorEsquerda ? dir(valor, 8) : esq(valor, 8);
    // Padding and cutting come before the escaping, because escaping can lengthen the text and a
    // cut afterwards could split an escape. On 48 columns the row is 5 + 19 + 6 + 8 + 10 = 48.
    if (largura > 0) return {c(EscaparTags(dir(cod, 5) + dir(descricao, largura) + q) + v + esq(total, 10))};
    // On 32 columns the first line holds the code and 27 characters of description; the second
    // holds the 24 characters of numbers, pushed to the right edge by 8 blanks.
    return {c(EscaparTags(dir(cod, 5) + dir(descricao, colunas - 5))), c(esq(EscaparTags(q) + v + esq(total, 10), colunas))};
}

// The order number has at least four digits: 7 becomes 0007, while 12345 stays whole. Asterisks
// fill the line to the roll's width, measured before the bold tags are put around it.
QString cabecalhoPedido(const VendaTicket& v, const OpcoesTicket& op)
{
    return QStringLiteral("<n>") + CentralizaTexto(QStringLiteral("Pedido No. ") + QString::number(v.codigo).rightJustified(4, u'0'),
                                                   op.colunas, u'*') +
           QStringLiteral("</n>");
}

// The items are collected before the heading so that a sale with none of the wanted kind gives an
// empty list, not a ticket with only a heading. The printing code takes the empty list as nothing
// to print.
QStringList pedidoPorTipo(const EmpresaTicket& e, const VendaTicket& v, const OpcoesTicket& op, bool bar)
{
    QStringList itens;
    for (const ItemTicket& i : v.itens) {
        // Only a type of exactly B, blanks aside, is a bar item. Any other value, blank included,
        // goes to the kitchen, so each item lands on one of the two orders and none is lost
        // between them.
        if ((i.tipoAlimento.trimmed() == u"B") != bar) continue;
        // Uses the same 36 and 6 as the PRODUTO and QTD titles below; the two must change together
        // or the columns drift apart. On 40 columns the description narrows to 34.
        itens << EscaparTags(dir(i.descricao, larguraDescricao(36, 6, op.colunas)) + dir(FormataQuantidadeTexto(i.qtd, op.decimal), 6));
        if (!i.observacao.trimmed().isEmpty()) itens << EscaparTags(i.observacao);
        itens << QStringLiteral("</linha_simples>");
    }
    if (itens.isEmpty()) return {};
    QStringList l;
    l << QStringLiteral("<n>") + EscaparTags(e.fantasia) + QStringLiteral("</n>") << QStringLiteral("</linha_simples>")
      << cabecalhoPedido(v, op) << QStringLiteral("</linha_simples>")
      << QStringLiteral("</ae>Mesa...: ") + QString::number(v.mesa) << QStringLiteral("Data/Hora...:") + dataHora(op.agora)
      << QStringLiteral("</linha_simples>") << dir(QStringLiteral("PRODUTO"), larguraDescricao(36, 6, op.colunas)) + dir(QStringLiteral("QTD"), 6)
      << QStringLiteral("</linha_simples>");
    l << itens << QStringLiteral("</corte>");
    return l;
}

}  // namespace

// Works on whole cents and adds the sign last. Minus 0.50 has an integer part of 0, which could
// not carry the sign by itself; this way it prints as -0,50. With digitos 2, an amount of 5 prints
// as 05,00.
QString FormataValorMascara(Currency v, QChar decimal, int digitos, bool milhar)
{
    const qint64 centavos = v.toCents();
    const qint64 a = centavos < 0 ? -centavos : centavos;
    QString inteiro = QString::number(a / 100).rightJustified(digitos, u'0');
    if (milhar) {
        // The thousands separator is whichever of point and comma the cents do not use.
        const QChar sep = decimal == u',' ? u'.' : u',';
        // Separators go in from the right, so an insertion does not disturb the positions still to
        // come: 1234567 becomes 1234.567 and then 1.234.567. Stopping above 0 keeps three digits
        // free of a leading separator.
        for (int i = int(inteiro.size()) - 3; i > 0; i -= 3) inteiro.insert(i, sep);
    }
    return (centavos < 0 ? QStringLiteral("-") : QString()) + inteiro + decimal + QString::number(a % 100).rightJustified(2, u'0');
}

// Formats with a point first and swaps in the caller's separator at the end, so the trimming need
// look for one character only.
QString FormataQuantidadeTexto(Currency q, QChar decimal)
{
    QString t = QString::fromStdString(q.toString(4, '.'));
    // Zeros are chopped only after a decimal point; without this test a plain 10 would shrink to
    // 1. So 2.5000 becomes 2.5, and 1.0000 becomes 1. and then loses the point as well.
    if (t.contains(u'.')) {
        while (t.endsWith(u'0')) t.chop(1);
        if (t.endsWith(u'.')) t.chop(1);
    }
    return t.replace(u'.', decimal);
}

// Prints the one item it is given whatever its tipoAlimento, since the operator picked it; the bar
// and kitchen split applies to the whole orders only.
QStringList LinhasItemCozinha(const EmpresaTicket& e, const VendaTicket& v, const ItemTicket& i, const OpcoesTicket& op)
{
    QStringList l;
    l << QStringLiteral("<n>") + EscaparTags(e.fantasia) + QStringLiteral("</n>") << QStringLiteral("</linha_simples>")
      << QStringLiteral("</ae>Mesa...: ") + QString::number(v.mesa) << QStringLiteral("Data/Hora...:") + dataHora(op.agora)
      << QStringLiteral("</linha_simples>") << dir(QStringLiteral("PRODUTO"), larguraDescricao(36, 6, op.colunas)) + dir(QStringLiteral("QTD"), 6)
      << QStringLiteral("</linha_simples>")
      << EscaparTags(dir(i.descricao, larguraDescricao(36, 6, op.colunas)) + dir(FormataQuantidadeTexto(i.qtd, op.decimal), 6));
    if (!i.observacao.trimmed().isEmpty()) l << EscaparTags(i.observacao);
    l << QStringLiteral("</linha_dupla>") << QStringLiteral("</corte>");
    return l;
}

QStringList LinhasPedidoBar(const EmpresaTicket& e, const VendaTicket& v, const OpcoesTicket& op)
{
    return pedidoPorTipo(e, v, op, true);
}

QStringList LinhasPedidoCozinha(const EmpresaTicket& e, const VendaTicket& v, const OpcoesTicket& op)
{
    return pedidoPorTipo(e, v, op, false);
}

// The titles pass through linhaItem with the same width and alignment arguments as the item rows,
// so they stay above their columns on any roll, including one that splits each row in two.
QStringList LinhasConferenciaMesa(const EmpresaTicket& e, const VendaTicket& v, const OpcoesTicket& op)
{
    const QChar d = op.decimal;
    QStringList l;
    l << QStringLiteral("</ce><n>") + EscaparTags(e.fantasia) + QStringLiteral("</n>") << EscaparTags(e.endereco + QStringLiteral(",") + e.numero)
      << EscaparTags(e.bairro.trimmed() + QStringLiteral(" - ") + e.cidade.trimmed() + QStringLiteral("-") + e.uf.trimmed())
      << QStringLiteral("Fone: ") + EscaparTags(e.fone.trimmed()) << QStringLiteral("</linha_simples>")
      << QStringLiteral("<n>") + CentralizaTexto(FromUtf8(" CONFERÊNCIA MESA Nº. ") + QString::number(v.mesa), op.colunas, u'*') +
             QStringLiteral("</n> ")
      << QStringLiteral("</linha_simples>") << QStringLiteral("Emitido em:") + data(v.emissao)
      << QStringLiteral("Hora......:") + hora(op.agora) << QStringLiteral("</linha_simples>")
      << linhaItem(QStringLiteral("COD"), QStringLiteral("PRODUTO"), QStringLiteral("QTD"), QStringLiteral("VALOR"),
                   QStringLiteral("TOTAL"), 26, false, false, op.colunas)
      << QStringLiteral("</linha_simples>");
    for (const ItemTicket& i : v.itens)
        l << linhaItem(QString::number(i.produto), i.descricao, FormataQuantidadeTexto(i.qtd, d), FormataValorMascara(i.preco, d),
                       FormataValorMascara(i.valorItem, d), 26, false, false, op.colunas);
    l << QStringLiteral("</linha_simples>");
    // Subtotal and discount appear only on a till terminal; the total below is printed on every
    // terminal. Only subtotal and total use the thousands separator, so a discount of 1234.50
    // prints as 1234,50.
    if (op.terminalCaixa)
        l << QStringLiteral("</ae>SubtTotal..: ") + FormataValorMascara(v.subtotal, d, 2, true)
          << QStringLiteral("Desconto...: ") + FormataValorMascara(v.desconto, d, 2);
    l << QStringLiteral("Total......: ") + FormataValorMascara(v.total, d, 2, true);
    if (!v.observacoes.trimmed().isEmpty()) l << QStringLiteral("</linha_simples>") << EscaparTags(v.observacoes);
    l << QStringLiteral("</linha_simples>") << FromUtf8("</ce>Impressão para conferência da Mesa.")
      << QStringLiteral("</linha_simples>") << QStringLiteral("</ce><n>A VENDA AINDA ESTA ABERTA</n></ce>")
      << QStringLiteral("</ce>**Digira-se ao Caixa**</ce>") << QStringLiteral("</linha_dupla>") << QStringLiteral("</corte>");
    return l;
}

// Customer data is joined first and escaped as a whole, so a tag typed into an address prints as
// text.
QStringList LinhasPedidoDelivery(const EmpresaTicket& e, const VendaTicket& v, const OpcoesTicket& op)
{
    const QChar d = op.decimal;
    QStringList l;
    l << QStringLiteral("<n>") + EscaparTags(e.fantasia) + QStringLiteral("</n>") << QStringLiteral("</linha_simples>")
      << cabecalhoPedido(v, op) << QStringLiteral("</linha_simples>") << QStringLiteral("Data:") + data(v.emissao)
      << QStringLiteral("Hora......:") + hora(op.agora) << QStringLiteral("</linha_simples>")
      << QStringLiteral("Cliente..:") + EscaparTags(v.cliente)
      << QStringLiteral("Endereco.: ") + EscaparTags(v.endereco + QStringLiteral(",") + v.numero)
      << QStringLiteral("Comp.....:") + EscaparTags(v.complemento) << QStringLiteral("Bairro...: ") + EscaparTags(v.bairro)
      << QStringLiteral("Fone.....: ") + EscaparTags(v.celular) << QStringLiteral("</linha_simples>")
      << linhaItem(QStringLiteral("COD"), QStringLiteral("PRODUTO"), QStringLiteral("QTD"), QStringLiteral("VALOR"),
                   QStringLiteral("TOTAL"), 26, false, true, op.colunas)
      << QStringLiteral("</linha_simples>");
    for (const ItemTicket& i : v.itens) {
        // Quantity and price are both right-aligned here, unlike in the titles. On 48 columns only
        // 19 are free for the description, less than either 24 or 26, so titles and rows get the
        // same width.
        l << linhaItem(QString::number(i.produto), i.descricao, FormataQuantidadeTexto(i.qtd, d), FormataValorMascara(i.preco, d),
                       FormataValorMascara(i.valorItem, d), 24, true, false, op.colunas);
        // An item's observation is printed in the condensed font right under its row, before the
        // separator, so it reads as part of that item.
        if (!i.observacao.trimmed().isEmpty()) l << QStringLiteral("<c>") + EscaparTags(i.observacao) + QStringLiteral("</c>");
        l << QStringLiteral("</linha_simples>");
    }
    if (!v.observacoes.trimmed().isEmpty()) l << FromUtf8("Observações:") + EscaparTags(v.observacoes);
    l << QStringLiteral("</linha_dupla>") << QStringLiteral("</corte>");
    return l;
}

}  // namespace pdv::sale
