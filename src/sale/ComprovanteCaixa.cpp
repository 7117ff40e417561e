// The plain rules of the till's printouts and checks, with no database or
// printer: the operator's amounts, the ledger side of a cash movement, the
// counted-cash rules, the choice of the closing report and the roll layouts
// in the POS printer's tag language.
#include "peripherals/posprinter/KitTagProcessor.h"
#include "peripherals/posprinter/EscaparTagsQt.h"
#include "platform/kit/KitQtTexto.h"
#include "sale/ItemEntry.h"
#include "sale/MovimentoCaixa.h"
#include "sale/ResumoCaixa.h"

#include <algorithm>
#include <stdexcept>

namespace pdv::sale {

using pdv::Currency;

using pdv::peripherals::EscaparTags;

namespace {

// Builds one line of `colunas` characters with the text at the left and the value flush right.
// With 20 columns, "Entradas:" and "10,00" are separated by 20 - 9 - 5 = 6 spaces. A long text is
// cut so that one space still precedes the value.
QString linhaValor(const QString& texto, const QString& valor, int colunas)
{
    const int espaco = colunas - int(valor.size()) - 1;
    // The value is never cut: when it fills the line, one character of text and one space remain
    // and the line runs past `colunas`.
    const QString t = texto.left(std::max(espaco, 1));
    // Escaping comes after the padding, because escape characters would otherwise count as columns
    // and push the value out of line.
    return EscaparTags(t + QString(std::max(colunas - int(t.size()) - int(valor.size()), 1), u' ') + valor);
}

QStringList cabecalho(const DadosRelatorio& d, const QString& titulo)
{
    QStringList l;
    // Text from the record is escaped so that a "<" in a name or address prints as text and is not
    // read as a printer tag. The title goes in unescaped, so callers must pass one without tag
    // characters.
    l << QStringLiteral("<n>") + EscaparTags(d.fantasia) + QStringLiteral("</n>")
      << EscaparTags(d.endereco + QStringLiteral(",") + d.numero)
      << EscaparTags(d.bairro.trimmed() + QStringLiteral(" - ") + d.cidade.trimmed() + QStringLiteral("-") + d.uf.trimmed())
      << EscaparTags(QStringLiteral("Fone: ") + d.fone.trimmed()) << QStringLiteral("</linha_simples>")
      << QStringLiteral("<n>") + pdv::CentralizaTexto(titulo, d.colunas, u'*') + QStringLiteral("</n>")
      << EscaparTags(d.parametros) << QStringLiteral("</linha_simples>");
    return l;
}

// The closing lines must come last on the paper, since they end with the cut tag. The operator's
// name sits under the signature rule.
QStringList rodape(const DadosRelatorio& d)
{
    return {QStringLiteral("</linha_simples>"), QString(), QStringLiteral("<ce>______________________________</ce>"),
            QStringLiteral("<ce>") + EscaparTags(d.usuario) + QStringLiteral("</ce>"), QStringLiteral("</linha_dupla>"),
            QStringLiteral("Relatório emitido em ") + d.agora.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
            QStringLiteral("</corte>")};
}

// Lays out the till summary: ledger lines, then cash and other forms apart, then expected against
// declared cash. `detalhado` adds the sales and products before the footer.
QStringList resumo(const DadosRelatorio& d, bool detalhado)
{
    QStringList l = cabecalho(d, QStringLiteral("RESUMO DO CAIXA"));
    const int c = d.colunas;
    l << QStringLiteral("Caixa...:") + EscaparTags(d.caixa) << QStringLiteral("Usuario.:") + EscaparTags(d.usuario)
      << QStringLiteral("</linha_simples>");
    // The heading is spaced to match the amounts below: ENTRADA ends 12 columns before the right
    // edge, where the first 12-wide amount ends, and SAIDA ends at the edge.
    l << linhaValor(QStringLiteral("HISTORICO"), QStringLiteral("ENTRADA       SAIDA"), c);
    for (const LinhaResumo& r : d.linhas) {
        // Two 12-wide fields take 24 columns, so a 40-column roll leaves 15 for the description.
        // The justification pads but does not cut, so a longer amount widens the field and
        // shortens the description.
        const QString valores = MoedaBr(r.entrada).rightJustified(12) + MoedaBr(r.saida).rightJustified(12);
        l << linhaValor(r.historico, valores, c);
    }
    const TotaisResumo& t = d.totais;
    l << QStringLiteral("</linha_simples>") << QStringLiteral("<n>DINHEIRO</n>")
      << linhaValor(QStringLiteral("Entradas:"), MoedaBr(t.entradaD), c) << linhaValor(QStringLiteral("Saídas:"), MoedaBr(t.saidaD), c)
      << linhaValor(QStringLiteral("Diferença:"), MoedaBr(t.totalD), c) << QStringLiteral("<n>OUTRAS FORMAS</n>")
      << linhaValor(QStringLiteral("Entradas:"), MoedaBr(t.entradaT), c) << linhaValor(QStringLiteral("Saídas:"), MoedaBr(t.saidaT), c)
      << linhaValor(QStringLiteral("Total:"), MoedaBr(t.totalT), c) << QStringLiteral("</linha_simples>")
      << linhaValor(QStringLiteral("Dinheiro esperado:"), MoedaBr(d.esperado), c)
      << QStringLiteral("<n>") + linhaValor(QStringLiteral("Dinheiro informado:"), MoedaBr(d.valor), c) + QStringLiteral("</n>");
    if (detalhado) {
        l << QStringLiteral("</linha_simples>") << QStringLiteral("<n>VENDAS</n>");
        for (const VendaRelatorio& v : d.vendas)
            l << linhaValor(QString::number(v.codigo) + QStringLiteral(" ") + v.data.toString(QStringLiteral("dd/MM")) +
                                QStringLiteral(" ") + v.razao,
                            MoedaBr(v.total), c);
        l << QStringLiteral("</linha_simples>") << QStringLiteral("<n>PRODUTOS</n>");
        // Quantity, unit and total form the right-hand value together, so a long description is
        // cut before any of them is.
        for (const ProdutoRelatorio& p : d.produtos)
            l << linhaValor(p.descricao, QString::fromStdString(p.qtd.toBr(3)) + QStringLiteral(" ") + p.unidade.trimmed() +
                                             QStringLiteral(" ") + MoedaBr(p.total),
                            c);
    }
    return l + rodape(d);
}

// A blind closing's receipt: what the operator declared, no expected amount.
QStringList recibo(const DadosRelatorio& d)
{
    // Header and footer are the summary's own; of the amounts in the record only `valor` is
    // printed.
    QStringList l = cabecalho(d, QStringLiteral("RECIBO DE FECHAMENTO"));
    l << QStringLiteral("Caixa...:") + EscaparTags(d.caixa) << QStringLiteral("Usuario.:") + EscaparTags(d.usuario)
      << QStringLiteral("</linha_simples>")
      << QStringLiteral("<n>") + linhaValor(QStringLiteral("Dinheiro informado R$:"), MoedaBr(d.valor), d.colunas) +
             QStringLiteral("</n>")
      << QStringLiteral("Declaro ter entregue o valor acima. ");
    return l + rodape(d);
}

}  // namespace

// An empty field is a valid zero, while nullopt means text that is not an amount or is negative,
// so callers must tell the two apart. The result has two decimals.
std::optional<Currency> valorDigitado(const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty()) return Currency();
    const auto v = Currency::parseBr(t.toStdString());
    if (!v || v->isNegative()) return std::nullopt;
    return v->round2();
}

// Gives the document number, the amount in and the amount out, as the general till sees the
// movement. Supply 57 of 100.00 becomes "SUP.57", 0 in and 100.00 out. For a supply `destino` is
// not looked at.
LancamentoLivro lancamentoDoMovimento(const MovimentoCaixa& m, int codigo)
{
    const QString n = QString::number(codigo);
    if (m.vTipo == QLatin1String(kSuprimento))
        // Money leaves the general till for the checkout till.
        return {QStringLiteral("SUP.") + n, Currency(), m.valor};
    // A sangria arrives in the general till; a withdrawal leaves the shop.
    if (m.destino == DestinoSangria::CaixaGeral) return {QStringLiteral("RET.") + n, m.valor, Currency()};
    return {QStringLiteral("RET.") + n, Currency(), m.valor};
}

// The title follows `vTipo`, and anything but a supply is headed SANGRIA, whereas the amount
// blocks follow the stored movement. The two must describe the same movement for the slip to agree
// with itself.
QStringList LinhasComprovante(const CabecalhoComprovante& c, const QString& vTipo, const MovimentoGravado& m)
{
    const QString titulo = vTipo == QLatin1String(kSuprimento) ? QStringLiteral("SUPRIMENTO") : QStringLiteral("SANGRIA");
    QStringList l;
    l << QStringLiteral("<n>") + EscaparTags(c.fantasia) + QStringLiteral("</n>")
      << EscaparTags(c.endereco + QStringLiteral(",") + c.numero)
      << EscaparTags(c.bairro.trimmed() + QStringLiteral(" - ") + c.cidade.trimmed() + QStringLiteral("-") + c.uf.trimmed())
      << EscaparTags(QStringLiteral("Fone: ") + c.fone.trimmed()) << QStringLiteral("</linha_simples>")
      << QStringLiteral("<n>") + pdv::CentralizaTexto(titulo, c.colunas, u'*') + QStringLiteral("</n>")
      << QStringLiteral("</linha_simples>")
      << QStringLiteral("Data....:") + m.data.toString(QStringLiteral("dd/MM/yyyy")).left(33)
      << QStringLiteral("Hora....:") + c.agora.time().toString(QStringLiteral("HH:mm:ss"))
      << QStringLiteral("Usuario.:") + EscaparTags(c.usuario) << QStringLiteral("Caixa...:") + EscaparTags(c.conta)
      << QStringLiteral("</linha_simples>");
    // The amount tests are independent: a movement with both sides zero prints no amount at all.
    if (m.entrada > Currency())
        l << QStringLiteral("<n>SUPRIMENTO DE DINHEIRO NO CAIXA</n>")
          << QStringLiteral("Valor R$:") + MoedaBr(m.entrada).left(36);
    if (m.saida > Currency())
        l << QStringLiteral("<n>Ref.....:") + EscaparTags(m.historico.left(36)) + QStringLiteral("</n>")
          << QStringLiteral("Valor R$:") + MoedaBr(m.saida).left(36);
    l << QStringLiteral("</linha_simples>") << QStringLiteral("Declaro ter recebido o valor acima, ")
      << QStringLiteral("<ce> Assinatura </CE>") << QStringLiteral("</linha_dupla>")
      << QStringLiteral("Relatório emitido em ") + c.agora.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
      << QStringLiteral("</corte>");
    return l;
}

// Compares only whether each side is zero, not the amounts: 100.00 expected against 80.00 counted
// passes, as do two zeros. nullopt means nothing to report.
std::optional<QString> ConfereDinheiro(Currency esperado, Currency contado)
{
    if (esperado.isZero() && !contado.isZero()) return QStringLiteral("Atenção! Total em dinheiro no caixa é zero!!");
    if (!esperado.isZero() && contado.isZero()) return QStringLiteral("Atenção! Informe o total em dinheiro no caixa!!");
    return std::nullopt;
}

// Maps the closing type to a report name and its options. `meiaFolha` matters only for type "0";
// the detailed flag is true for the two "_D" reports.
EscolhaRelatorio EscolheRelatorio(const QString& tipoFechamento, const QString& meiaFolha)
{
    const QString t = tipoFechamento.trimmed();
    const QString r = QStringLiteral("RelResumoCaixa");
    if (t == u"0") {
        // Both letters are compared exactly. With any other value, an empty one included, type "0"
        // falls through to the error at the end.
        if (meiaFolha.trimmed() == u"N") return {r + QStringLiteral("Padrao"), 1, false};
        if (meiaFolha.trimmed() == u"S") return {r + QStringLiteral("_Meia"), 2, false};
    } else if (t == u"1") {
        return {r + QStringLiteral("A4_D"), 1, true};
    } else if (t == u"2") {
        return {r + QStringLiteral("80_D"), 1, true};
    } else if (t == u"3") {
        return {r + QStringLiteral("80mm"), 1, false};
    }
    throw std::runtime_error(QStringLiteral("Tipo de fechamento inválido: %1").arg(t).toStdString());
}

// The detail level comes from the model name alone, so a name chosen by EscolheRelatorio must
// match here letter for letter. nullopt tells the caller that the model has no roll layout.
std::optional<QStringList> LayoutBobina(const QString& modelo, const DadosRelatorio& d)
{
    if (modelo == QLatin1String("RelResumoCaixa80mm") || modelo == QLatin1String(kRelResumoBobina)) return resumo(d, false);
    if (modelo == QLatin1String("RelResumoCaixa80_D")) return resumo(d, true);
    if (modelo == QLatin1String(kRelReciboBobina)) return recibo(d);
    return std::nullopt;
}

}  // namespace pdv::sale
