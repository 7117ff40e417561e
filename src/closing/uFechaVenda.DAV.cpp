// The DAV receipt (documento auxiliar de venda): the sale as the customer
// bought it, with its real items, totals, payments and instalments, on the
// terminal's receipt printer. It is not a fiscal document; the last one
// printed stays in "caixa.txt" beside the executable.
#include "closing/uFechaVenda.h"

#include "core/Udados.h"
#include "peripherals/posprinter/EscaparTagsQt.h"
#include "peripherals/posprinter/KitTagProcessor.h"
#include "peripherals/posprinter/udmImpressao.Dados.h"
#include "peripherals/posprinter/udmImpressao.h"
#include "platform/db/Query.h"
#include "platform/host/Host.h"
#include "platform/host/PrivateFiles.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/ui/Modal.h"

#include <QCheckBox>
#include <QSqlRecord>
#include <memory>

namespace pdv::closing {

using pdv::db::Query;

using pdv::peripherals::EscaparTags;

namespace {

// Gives an empty text when the query has no row or no such column, so a missing company or
// customer prints as blanks instead of stopping the receipt.
QString campo(const Query& q, const char* nome)
{
    const QString n = QString::fromLatin1(nome);
    if (q.eof() || q.record().indexOf(n) < 0) return {};
    return q.text(n);
}

// The names tell the side that gets the padding: direita("7", 6) is the 7 followed by five spaces,
// esquerda puts the five spaces first. Neither one cuts, so a longer text pushes the columns after
// it to the right; pontos and centro do cut at n.
QString direita(const QString& t, int n) { return t.size() >= n ? t : t + QString(n - t.size(), u' '); }
QString esquerda(const QString& t, int n) { return t.size() >= n ? t : QString(n - t.size(), u' ') + t; }
QString pontos(const QString& t, int n) { return t.size() >= n ? t.left(n) : t + QString(n - t.size(), u'.'); }
QString centro(const QString& t, int n, QChar c)
{
    if (t.size() >= n) return t.left(n);
    // An odd remainder goes to the right side. "Parcelas" in 42 columns leaves 34, so 17 asterisks
    // on each side.
    const int esq = (n - t.size()) / 2;
    return QString(esq, c) + t + QString(n - t.size() - esq, c);
}

// "0.00", "##00.00" (two integer digits at least) and "###,##00.00" (with
// thousands), rounded half away from zero as the format patterns do.
QString valor(pdv::Currency v, QChar decimal, int digitos = 1, bool milhar = false)
{
    // Works on whole cents with the sign set aside, otherwise -0.05 would lose its minus, as its
    // integer part is 0.
    const qint64 centavos = v.toCents();
    const qint64 a = centavos < 0 ? -centavos : centavos;
    QString inteiro = QString::number(a / 100).rightJustified(digitos, u'0');
    if (milhar) {
        const QChar sep = decimal == u',' ? u'.' : u',';
        // Goes from right to left so that an insertion does not move the positions still to come:
        // "12345" gets its separator at 2 and becomes "12.345", then i is -1 and the loop ends.
        for (int i = inteiro.size() - 3; i > 0; i -= 3) inteiro.insert(i, sep);
    }
    return (centavos < 0 ? QStringLiteral("-") : QString()) + inteiro + decimal +
           QString::number(a % 100).rightJustified(2, u'0');
}

// A quantity as the number it is: "1", "2.5", "0.125".
QString quantidade(pdv::Currency q, QChar decimal)
{
    // Zeros are cut only when there is a decimal point, so "10.0000" ends as "10" and never as
    // "1". The separator is swapped last because the trimming looks for the point.
    QString t = QString::fromStdString(q.toString(4, '.'));
    if (t.contains(u'.')) {
        while (t.endsWith(u'0')) t.chop(1);
        if (t.endsWith(u'.')) t.chop(1);
    }
    return t.replace(u'.', decimal);
}

// A null or invalid date gives an empty text, leaving just the label on its line.
QString data(const QVariant& v) { return v.toDate().isValid() ? v.toDate().toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

}  // namespace

// Builds the receipt without printing or writing anything; each entry becomes one line when
// ImprimeDAV joins them. Layout tags are added as they are, while texts from the database go
// through EscaparTags first, so a new text field needs the same treatment.
QStringList LinhasDAV(pdv::core::TDados& d, int venda, const OpcoesDAV& op)
{
    auto& db = d.Conexao;
    const QChar dec = op.decimal;
    Query v = abre(db,
                   QStringLiteral("select v.*, vd.NOME as VIRTUAL_VENDEDOR from VENDAS_MASTER v left join VENDEDORES vd "
                                  "on vd.CODIGO = v.FK_VENDEDOR where v.CODIGO = :c"),
                   {{QStringLiteral("c"), venda}});
    // Only the sale itself is required. The company, the customer and the terminal row may be
    // missing and then fall back to blanks or defaults.
    if (v.eof()) throw std::runtime_error(QStringLiteral("Venda %1 não encontrada!").arg(venda).toStdString());
    // The sale's own company heads the receipt; the session's company is used when the sale holds
    // 0.
    const int idEmpresa = v.asInt(QStringLiteral("FKEMPRESA")) ? v.asInt(QStringLiteral("FKEMPRESA")) : d.idEmpresa;
    Query e = abre(db, QStringLiteral("select * from EMPRESA where CODIGO = :c"), {{QStringLiteral("c"), idEmpresa}});
    Query c = abre(db, QStringLiteral("select * from PESSOA where CODIGO = :c"),
                   {{QStringLiteral("c"), v.asInt(QStringLiteral("ID_CLIENTE"))}});
    const int colunasTerminal =
        db.scalar(QStringLiteral("select COLUNAS from VENDAS_TERMINAIS where NOME = :n"), {{QStringLiteral("n"), d.nometerminal}})
            .toInt();
    // The printer's own default width when the terminal row has none.
    const int colunas = colunasTerminal > 0 ? colunasTerminal : 42;

    const QDate hoje = op.agora.date();
    // The sale's position in the day given by op.agora: sales of that date up to this key, leaving
    // out three situations. With keys 100, 101 and 103 on that date and 101 in 'A', sale 103
    // prints 002. A null SITUACAO is not counted either, as "not in" is then unknown.
    const int diaVenda =
        db.scalar(QStringLiteral("select count(*) from VENDAS_MASTER where DATA_EMISSAO = :d and SITUACAO not in "
                                 "('A', '5', '6') and CODIGO <= :c"),
                  {{QStringLiteral("d"), hoje}, {QStringLiteral("c"), venda}})
            .toInt();

    QStringList l;
    l << QStringLiteral("</ce><n>") + EscaparTags(campo(e, "FANTASIA")) + QStringLiteral("</n>")
      << EscaparTags(campo(e, "ENDERECO") + QStringLiteral(",") + campo(e, "NUMERO"))
      << EscaparTags(campo(e, "BAIRRO").trimmed() + QStringLiteral(" - ") + campo(e, "CIDADE").trimmed() + QStringLiteral("-") +
             campo(e, "UF").trimmed())
      << QStringLiteral("Fone: ") + EscaparTags(campo(e, "FONE").trimmed()) << QStringLiteral("</linha_simples>")
      << QStringLiteral("<ce><n>VENDA/DIA: ") + QString::number(diaVenda).rightJustified(3, u'0') + QStringLiteral("</n></ce>")
      << QStringLiteral("</linha_simples>") << QStringLiteral("<ce>DAV No. ") + QString::number(venda) + QStringLiteral("</ce>")
      << QStringLiteral("</linha_dupla>");

    // Customer 57 prints as "0057=>" and the name; without a customer row the line is "0000=>"
    // alone.
    l << QStringLiteral("</ae>Cliente...: ") + QString::number(c.eof() ? 0 : c.asInt(QStringLiteral("CODIGO"))).rightJustified(4, u'0') +
             QStringLiteral("=>") + EscaparTags(campo(c, "RAZAO"));
    // The address is printed just for deliveries; the telephone below comes out either way.
    if (op.entrega) {
        l << QStringLiteral("CNPJ/CPF..:") + EscaparTags(campo(c, "CNPJ"))
          << QStringLiteral("Endereco..: ") + EscaparTags(campo(c, "ENDERECO") + QStringLiteral(",") + campo(c, "NUMERO"))
          << QStringLiteral("Comp......:") + EscaparTags(campo(c, "COMPLEMENTO"))
          << QStringLiteral("Bairro....: ") + EscaparTags(campo(c, "BAIRRO"))
          << QStringLiteral("Cidade....: ") + EscaparTags(campo(c, "MUNICIPIO") + QStringLiteral("-") + campo(c, "UF"))
          << QStringLiteral("CEP.......: ") + EscaparTags(campo(c, "CEP"));
    }
    l << QStringLiteral("Telefone..: ") + EscaparTags(campo(c, "FONE1") + QStringLiteral(" ") + campo(c, "CELULAR1"))
      << QStringLiteral("Emitido em:") + data(v.value(QStringLiteral("DATA_EMISSAO")))
      << QStringLiteral("Hora......:") + op.agora.time().toString(QStringLiteral("hh:mm:ss"))
      << QStringLiteral("Vendedor..:") + EscaparTags(v.text(QStringLiteral("VIRTUAL_VENDEDOR")));

    l << QStringLiteral("</linha_simples>")
      << QStringLiteral("<c><n>|COD|  |DESCRICAO| QTD|   |UND| |VL.UN|  |DESC|     |TOTAL|</c></n>")
      << QStringLiteral("</linha_simples>");
    // Takes ID_PRODUTO and never ID_PRODUTO_SIMILAR, which is what keeps the real items on this
    // receipt after a fiscal substitution. The left join keeps an item whose product row is gone,
    // so the lines still add up to the sale.
    Query it = abre(db,
                    QStringLiteral("select d.*, p.DESCRICAO as DESCRICAO_SL, p.EFISCAL from VENDAS_DETALHE d left join "
                                   "PRODUTO p on p.CODIGO = d.ID_PRODUTO where d.FKVENDA = :v order by d.ITEM, d.CODIGO"),
                    {{QStringLiteral("v"), venda}});
    pdv::Currency descontoItens;
    for (; !it.eof(); it.next()) {
        descontoItens += it.currency(QStringLiteral("VDESCONTO"));
        // Padded and cut before EscaparTags, so the widths of 6 and 45 count the characters of the
        // text itself and not what escaping adds.
        l << QStringLiteral("<c>") + EscaparTags(direita(it.text(QStringLiteral("ID_PRODUTO")), 6) + QStringLiteral(" ") +
                                         direita(it.text(QStringLiteral("DESCRICAO_SL")).left(45), 45)) +
                 QStringLiteral("</c>");
        // The second line of an item: 21 blanks, then widths 6, 6, 8, 6 and 12, which is 59
        // characters in all. Quantity, unit and price are aligned left, discount and total right;
        // changing a width means moving the heading above as well.
        l << QStringLiteral("<c>") + QString(21, u' ') +
                 EscaparTags(direita(quantidade(it.currency(QStringLiteral("QTD")), dec), 6) +
                     direita(campo(it, "UNIDADE"), 6)) +
                 direita(valor(it.currency(QStringLiteral("PRECO")), dec), 8) +
                 esquerda(valor(it.currency(QStringLiteral("VDESCONTO")), dec), 6) +
                 esquerda(valor(it.currency(QStringLiteral("TOTAL")), dec), 12) + QStringLiteral("</c>");
    }
    l << QStringLiteral("</linha_simples>");

    const pdv::Currency desconto = v.currency(QStringLiteral("DESCONTO"));
    // Terminals that are not a till print the total alone here, and also skip the amount paid, the
    // change and the payment forms.
    if (d.TerminalCaixa) {
        l << QStringLiteral("<ae><n>SubtTotal..: ") + valor(v.currency(QStringLiteral("SUBTOTAL")) - descontoItens, dec, 2, true);
        // A single discount line at most: the sale's DESCONTO when positive, else the sum of the
        // item discounts when DESCONTO is exactly zero. A negative DESCONTO prints none.
        if (desconto > pdv::Currency())
            l << QStringLiteral("Desconto...: ") + valor(desconto, dec, 2);
        else if (descontoItens > pdv::Currency() && desconto.isZero())
            l << QStringLiteral("Desconto...: ") + valor(descontoItens, dec, 2);
    }
    // One integer digit is enough here, so 5.50 shows as "5.50", where the discount above asks for
    // two and shows "05.50".
    l << QStringLiteral("Total......: ") + valor(v.currency(QStringLiteral("TOTAL")), dec);
    if (d.TerminalCaixa)
        l << QStringLiteral("Valor Pago.: ") + valor(v.currency(QStringLiteral("DINHEIRO")), dec)
          << QStringLiteral("Troco......: ") + valor(v.currency(QStringLiteral("TROCO")), dec);
    l << QStringLiteral("<mp_espaco>");

    if (d.TerminalCaixa) {
        l << QStringLiteral("<n>") + centro(FromUtf8("Forma de pagamento"), colunas, u'*') + QStringLiteral("</n>");
        Query f = abre(db,
                       QStringLiteral("select l.VALOR, f.DESCRICAO as VIRTUAL_FORMA from VENDAS_FPG l left join "
                                      "FORMA_PAGAMENTO f on f.CODIGO = l.ID_FORMA where l.VENDAS_MASTER = :v order by "
                                      "l.CODIGO"),
                       {{QStringLiteral("v"), venda}});
        // Payments of zero or less are skipped. The name is filled with dots to 20 characters, so
        // "DINHEIRO" is followed by twelve dots before the colon.
        for (; !f.eof(); f.next())
            if (f.currency(QStringLiteral("VALOR")) > pdv::Currency())
                l << EscaparTags(pontos(f.text(QStringLiteral("VIRTUAL_FORMA")), 20)) + QStringLiteral(": ") +
                         valor(f.currency(QStringLiteral("VALOR")), dec);
    }

    Query p = abre(db,
                   QStringLiteral("select DTVENCIMENTO, VALOR from CRECEBER where FK_VENDA = :v order by DTVENCIMENTO, CODIGO"),
                   {{QStringLiteral("v"), venda}});
    // Collected first, so that the heading appears only when the sale has instalments. This block
    // does not depend on TerminalCaixa.
    QStringList parcelas;
    for (; !p.eof(); p.next())
        parcelas << data(p.value(QStringLiteral("DTVENCIMENTO"))) + QStringLiteral(" ") +
                        valor(p.currency(QStringLiteral("VALOR")), dec);
    if (!parcelas.isEmpty()) {
        l << QStringLiteral("<n>") + centro(FromUtf8("Parcelas"), colunas, u'*') + QStringLiteral("</n>");
        // Two to a line: with three instalments the second pass has i = 2 and no partner at 3, so
        // the last one stands alone.
        for (int i = 0; i < parcelas.size(); i += 2)
            l << parcelas[i] + (i + 1 < parcelas.size() ? QStringLiteral(" ") + parcelas[i + 1] : QString());
    }

    // Trimmed only for the test; the text is printed as stored, with its own line breaks if it has
    // them.
    const QString obs = v.text(QStringLiteral("OBSERVACOES"));
    if (!obs.trimmed().isEmpty()) l << QStringLiteral("</linha_simples>") << EscaparTags(obs);

    // The cut tag has to stay the last entry, or what follows it would fall on the next receipt.
    l << QStringLiteral("</linha_simples>") << QStringLiteral("</linha_simples>")
      << QStringLiteral("<ce><n>DOCUMENTO NAO FISCAL</n></ce>") << QStringLiteral("<ce>!!DAV DEVE SER FINALIZADO!!</ce>")
      << FromUtf8("<ce>**Obrigado Pela Preferência**</ce>") << QStringLiteral("</linha_dupla>") << QStringLiteral("</corte>");
    return l;
}

QStringList ImprimeDAV(pdv::core::TDados& d, int venda, const OpcoesDAV& op, QWidget* parent)
{
    // Built before the printer or the file is touched, so an unknown sale raises its error and
    // leaves the previous caixa.txt in place.
    const QStringList linhas = LinhasDAV(d, venda, op);
    const QString texto = linhas.join(u'\n') + u'\n';

    pdv::peripherals::ImpressoraDaVez dm(d, op.impressora);
    auto& pp = dm->KitPosPrinter1;
    // An active printer is left as it is. A configuration failure is swallowed here, so the
    // receipt text still reaches the file.
    if (!pp.Ativo()) {
        try {
            dm->ConfiguraImpressora();
        } catch (const std::exception&) {
            // not active: reported below, after the file is kept
        }
    }

    // The customer, the items and the payments: the checkout user's only.
    pdv::host::writePrivateFile(pdv::host::besideExecutable(QStringLiteral("caixa.txt")), texto.toUtf8());

    // Becomes true only after both calls have returned, so an inactive printer, a failing logo and
    // a failing text all end in the one message below.
    bool impresso = false;
    if (pp.Ativo()) {
        try {
            dm->ImprimeLogo();
            dm->ImprimeTexto(texto.toStdString());
            impresso = true;
        } catch (const std::exception&) {
        }
    }
    if (!impresso) pdv::ui::showError(FromUtf8("Erro ao imprimir!"), parent);
    // The lines are returned even when the printing failed; a printer failure raised in the blocks
    // above reaches the user as a message and not the caller as an exception.
    return linhas;
}

// Picks the output by the terminal's TIPOIMPRESSORA: "1" the A4 report, "3" the 80 mm one, "2" the
// DAV on the receipt printer. The result counts DAV copies, so the two reports return 0.
int ImprimePedido(pdv::core::TDados& d, int venda, const OpcoesDAV& op, QWidget* parent)
{
    Query t = abre(d.Conexao, QStringLiteral("select TIPOIMPRESSORA, NVIAS from VENDAS_TERMINAIS where NOME = :n"),
                   {{QStringLiteral("n"), d.Getcomputer()}});
    const QString tipo = t.text(QStringLiteral("TIPOIMPRESSORA")).trimmed();
    const int vias = t.asInt(QStringLiteral("NVIAS"));
    t.close();
    // Has to run before either report is made. The DAV does not need it, since LinhasDAV reads
    // VENDAS_FPG itself.
    if (tipo == u"1" || tipo == u"3") GravaFormaPagamento(d, venda);
    if (tipo == u"1") {
        ImprimePedidoA4(d, venda, op);
        return 0;
    }
    if (tipo == u"3") {
        ImprimePedido80mm(d, venda, op, parent);
        return 0;
    }
    // With another or an empty type nothing is printed, the tickets included.
    if (tipo != u"2") return 0;
    int impressas = 0;
    // Zero or negative NVIAS prints no copy. Each pass reads the sale again and rewrites
    // caixa.txt, and it is counted even if the printer failed, as ImprimeDAV does not report that
    // back.
    for (int i = 0; i < vias; ++i, ++impressas) ImprimeDAV(d, venda, op, parent);
    // The order of the tests matters: EMPRESA is read only when there is exactly one copy, and the
    // user is asked only when the company has 'S'. Accepting makes the result 2.
    if (vias == 1 &&
        d.Conexao.scalar(QStringLiteral("select SEGUNDA_VIA_NFCE from EMPRESA where CODIGO = :e"),
                         {{QStringLiteral("e"), d.idEmpresa}})
                .toString() == u"S" &&
        pdv::ui::confirm(FromUtf8("Deseja Imprimir Segunda Via NFC-e?"), parent)) {
        ImprimeDAV(d, venda, op, parent);
        ++impressas;
    }
    // Runs once per call, after the copies, however many there were.
    ImprimeTickets(d, venda, op);
    return impressas;
}

void TfrmFechaVenda::ImprimeDAV()
{
    OpcoesDAV op;
    // The check box may not exist, in which case the receipt goes without the delivery address.
    op.entrega = chkEntrega && chkEntrega->isChecked();
    op.impressora = fechamento().servicos().receber.impressora;
    // The namespace is spelled out because the method of the same name hides the free function.
    // Memo1 receives the lines even if the printer failed.
    Memo1 = pdv::closing::ImprimeDAV(dados_, fechamento().venda.codigo, op, this);
}

}  // namespace pdv::closing
