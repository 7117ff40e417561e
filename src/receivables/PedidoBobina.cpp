// The order behind a receivable as a non-fiscal roll receipt: company,
// customer, items, totals, payments and instalments in the POS printer's
// tag language, saved to "caixa.txt" and printed on the terminal's printer.
#include "receivables/Receber.h"

#include "core/Udados.h"
#include "peripherals/posprinter/EscaparTagsQt.h"
#include "peripherals/posprinter/KitTagProcessor.h"
#include "peripherals/posprinter/udmImpressao.Dados.h"
#include "peripherals/posprinter/udmImpressao.h"
#include "platform/db/Query.h"
#include "platform/host/Host.h"
#include "platform/host/PrivateFiles.h"
#include "platform/kit/KitQtTexto.h"

#include <QFile>
#include <memory>

namespace pdv::receivables {

using pdv::db::Query;

using pdv::peripherals::EscaparTags;

namespace {

// Filled with `c` up to `n` characters, or cut to them.
QString direita(const QString& t, int n, QChar c = u' ') { return t.size() >= n ? t.left(n) : t + QString(n - t.size(), c); }
// Right-aligns by padding on the left; longer text keeps its first n characters, so the columns
// after it stay in place.
QString esquerda(const QString& t, int n) { return t.size() >= n ? t.left(n) : QString(n - t.size(), u' ') + t; }
// Pads without cutting: 7 prints as 0007, while 12345 keeps its five digits.
QString quatro(int n) { return QString::number(n).rightJustified(4, u'0'); }

// A quantity as the register shows it: no trailing zeros, comma decimal.
QString quantidade(Currency q)
{
    // The comma stops the loop before it reaches the whole part: 10,0000 shrinks to "10," and then
    // to 10, while 1,5000 becomes 1,5.
    QString t = QString::fromStdString(q.toString(4, ','));
    while (t.endsWith(u'0')) t.chop(1);
    if (t.endsWith(u',')) t.chop(1);
    return t;
}

// Two decimals suit amounts of money; quantities and unit prices are read with four.
Currency lerValor(const Query& q, const char* campo, int escala = 2)
{
    return pdv::db::toCurrency(q.value(QString::fromLatin1(campo)), escala);
}

}  // namespace

// Works from the structure alone, without database or printer. Tags come from the literals here,
// while stored text passes through EscaparTags so that a name or note is not taken for a printer
// command.
QStringList TextoPedidoBobina(const PedidoBobina& p)
{
    // A terminal with no column count reads as 0 and gets 48. The width only shapes the starred
    // headings; the item columns are fixed.
    const int W = p.colunas > 0 ? p.colunas : 48;
    QStringList l;
    l << QStringLiteral("</ce><n>") + EscaparTags(p.FANTASIA) + QStringLiteral("</n>");
    l << EscaparTags(p.ENDERECO) + QStringLiteral(",") + EscaparTags(p.NUMERO);
    l << EscaparTags(p.BAIRRO.trimmed()) + QStringLiteral(" - ") + EscaparTags(p.CIDADE.trimmed()) + QStringLiteral("-") + EscaparTags(p.UF.trimmed());
    l << QStringLiteral("Fone: ") + EscaparTags(p.FONE.trimmed());
    l << QStringLiteral("</linha_simples>");
    l << QStringLiteral("<n>") + pdv::CentralizaTexto(QStringLiteral("NOTA No. ") + quatro(p.CODIGO), W, u'*') +
             QStringLiteral("</n>");
    l << QStringLiteral("</linha_simples>");
    l << QStringLiteral("</ae>Cliente...: ") + quatro(p.clienteCodigo) + QStringLiteral("=>") + EscaparTags(p.RAZAO);
    // The caller decides whether the customer's document and address appear; the telephone is
    // printed in both cases.
    if (p.imprimeEndereco) {
        l << QStringLiteral("CNPJ/CPF..:") + EscaparTags(p.CNPJ);
        l << QStringLiteral("Endereco..: ") + EscaparTags(p.cENDERECO) + QStringLiteral(",") + EscaparTags(p.cNUMERO);
        l << QStringLiteral("Comp......:") + EscaparTags(p.COMPLEMENTO);
        l << QStringLiteral("Bairro....: ") + EscaparTags(p.cBAIRRO);
        l << QStringLiteral("Cidade....: ") + EscaparTags(p.MUNICIPIO) + QStringLiteral("-") + EscaparTags(p.cUF);
        l << QStringLiteral("CEP.......: ") + EscaparTags(p.CEP);
    }
    l << QStringLiteral("Telefone..: ") + EscaparTags(p.FONE1) + QStringLiteral(" ") + EscaparTags(p.CELULAR1);
    l << QStringLiteral("Emitido em:") + p.DATA_EMISSAO.toString(QStringLiteral("dd/MM/yyyy"));
    l << QStringLiteral("Hora......:") + p.agora.time().toString(QStringLiteral("hh:mm:ss"));
    l << QStringLiteral("Vendedor..:") + EscaparTags(p.vendedor);
    l << QStringLiteral("</linha_simples>");
    // These widths, 5, 26, 6, 8 and 10, add up to 55 and must stay equal to those of the item rows
    // below, or headings and values drift apart.
    l << QStringLiteral("<c>") + direita(QStringLiteral("COD"), 5) + direita(QStringLiteral("PRODUTO"), 26) +
             direita(QStringLiteral("QTD"), 6) + esquerda(QStringLiteral("VALOR"), 8) +
             esquerda(QStringLiteral("TOTAL"), 10) + QStringLiteral("</c>");
    l << QStringLiteral("</linha_simples>");
    // The description is cut to its width before it is escaped. The other way round, the cut could
    // split an escape sequence, and the added characters would count as column width.
    for (const auto& i : p.itens)
        l << QStringLiteral("<c>") + direita(QString::number(i.ID_PRODUTO), 5) + EscaparTags(direita(i.DESCRICAO_SL, 26)) +
                 direita(quantidade(i.QTD), 6) + esquerda(pdv::MoedaSimples(i.PRECO), 8) +
                 esquerda(pdv::MoedaSimples(i.VALOR_ITEM), 10) + QStringLiteral("</c>");
    l << QStringLiteral("</linha_simples>");
    // Subtotal, discount, cash, change and payment forms appear only for a checkout terminal; the
    // total is printed on any terminal.
    if (p.terminalCaixa) {
        l << QStringLiteral("</ae>SubtTotal..: ") + pdv::MoedaBr(p.SUBTOTAL);
        l << QStringLiteral("Desconto...: ") + pdv::MoedaSimples(p.DESCONTO);
    }
    l << QStringLiteral("Total......: ") + pdv::MoedaBr(p.TOTAL);
    if (p.terminalCaixa) {
        l << QStringLiteral("Valor Pago.: ") + pdv::MoedaBr(p.DINHEIRO);
        l << QStringLiteral("Troco......: ") + pdv::MoedaBr(p.TROCO);
        l << QStringLiteral("<n>") + pdv::CentralizaTexto(QStringLiteral("Forma de pagamento"), W, u'*') +
                 QStringLiteral("</n>");
        // Forms with a zero or negative total are skipped, though their heading is still printed.
        for (const auto& [forma, total] : p.pagamentos)
            if (total > Currency{}) l << EscaparTags(direita(forma, 20, u'.')) + QStringLiteral(": ") + pdv::MoedaBr(total);
    }
    if (!p.parcelas.empty()) {
        l << QStringLiteral("<n>") + pdv::CentralizaTexto(QStringLiteral("Parcelas"), W, u'*') + QStringLiteral("</n>");
        // Instalments go two to a line to save paper: three of them take two lines, the second
        // holding one.
        for (std::size_t i = 0; i < p.parcelas.size(); i += 2) {
            const auto parcela = [](const std::pair<QDate, Currency>& x) {
                return x.first.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" ") + pdv::MoedaSimples(x.second);
            };
            QString linha = parcela(p.parcelas[i]);
            // The test keeps an odd count from reading past the end of the list.
            if (i + 1 < p.parcelas.size()) linha += QStringLiteral(" ") + parcela(p.parcelas[i + 1]);
            l << linha;
        }
    }
    // Notes made only of spaces print neither the text nor its rule; other notes are printed
    // untrimmed.
    if (!p.OBSERVACOES.trimmed().isEmpty()) {
        l << QStringLiteral("</linha_simples>");
        l << EscaparTags(p.OBSERVACOES);
    }
    l << QStringLiteral("</linha_simples>");
    l << QStringLiteral("</ae>Declaro ter recebido a mercadoria, ");
    l << QStringLiteral("Assinatura:");
    l << QStringLiteral("</linha_simples>");
    l << QStringLiteral("<ce><n>DOCUMENTO NAO FISCAL</n></ce>");
    l << QString::fromUtf8("<ce>**Obrigado Pela Preferência**</ce>");
    l << QStringLiteral("</linha_dupla>");
    // Uses the same instant as the hour near the top, so the two times on a receipt agree.
    l << QString::fromUtf8("Relatório emitido em ") + p.agora.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    l << QStringLiteral("</corte>");
    return l;
}

// Fills the structure with one query after another: terminal, company, sale, customer, items,
// payments, instalments. Only a sale that is not found stops it, with RecusaReceber; a company or
// customer without a row leaves its fields empty.
PedidoBobina LerPedidoBobina(pdv::core::TDados& d, int venda, bool imprimeEndereco)
{
    PedidoBobina p;
    p.imprimeEndereco = imprimeEndereco;
    p.terminalCaixa = d.TerminalCaixa;
    // Read once and carried in the structure, which lets the text be composed again with the same
    // result.
    p.agora = QDateTime::currentDateTime();
    p.colunas = d.Conexao.scalar(QStringLiteral("select COLUNAS from VENDAS_TERMINAIS where NOME = :n"),
                                 {{QStringLiteral("n"), d.Getcomputer()}})
                    .toInt();
    {
        // The block ends this query's lifetime before the sale is read.
        Query e(d.Conexao, QStringLiteral("select FANTASIA, ENDERECO, NUMERO, BAIRRO, CIDADE, UF, FONE from EMPRESA "
                                          "where CODIGO = :c"));
        e.setParam(QStringLiteral("c"), d.idEmpresa);
        e.open();
        if (!e.eof()) {
            p.FANTASIA = e.text(QStringLiteral("FANTASIA"));
            p.ENDERECO = e.text(QStringLiteral("ENDERECO"));
            p.NUMERO = e.text(QStringLiteral("NUMERO"));
            p.BAIRRO = e.text(QStringLiteral("BAIRRO"));
            p.CIDADE = e.text(QStringLiteral("CIDADE"));
            p.UF = e.text(QStringLiteral("UF"));
            p.FONE = e.text(QStringLiteral("FONE"));
        }
    }
    // The left join keeps a sale whose seller is absent; an inner join would report it as not
    // found.
    Query v(d.Conexao, QStringLiteral("select m.*, s.NOME as VENDEDOR from VENDAS_MASTER m left join VENDEDORES s on "
                                      "s.CODIGO = m.FK_VENDEDOR where m.CODIGO = :c"));
    v.setParam(QStringLiteral("c"), venda);
    v.open();
    if (v.eof()) throw RecusaReceber("Venda não encontrada!");
    p.CODIGO = venda;
    p.DATA_EMISSAO = v.value(QStringLiteral("DATA_EMISSAO")).toDate();
    // The second date column serves when the first is null or holds no valid date.
    if (!p.DATA_EMISSAO.isValid()) p.DATA_EMISSAO = v.value(QStringLiteral("DATAEMISSAO")).toDate();
    p.vendedor = v.text(QStringLiteral("VENDEDOR"));
    p.OBSERVACOES = v.text(QStringLiteral("OBSERVACOES"));
    p.SUBTOTAL = lerValor(v, "SUBTOTAL");
    p.DESCONTO = lerValor(v, "DESCONTO");
    p.TOTAL = lerValor(v, "TOTAL");
    p.DINHEIRO = lerValor(v, "DINHEIRO");
    p.TROCO = lerValor(v, "TROCO");
    // Taken while the sale's row is still current, because the query is closed before the customer
    // is looked up.
    const int cliente = v.asInt(QStringLiteral("ID_CLIENTE"));
    v.close();

    Query c(d.Conexao, QStringLiteral("select * from PESSOA where CODIGO = :c"));
    c.setParam(QStringLiteral("c"), cliente);
    c.open();
    // Set before the row is tested, so the receipt shows the customer's code even when the name is
    // blank.
    p.clienteCodigo = cliente;
    if (!c.eof()) {
        p.RAZAO = c.text(QStringLiteral("RAZAO"));
        p.CNPJ = c.text(QStringLiteral("CNPJ"));
        p.cENDERECO = c.text(QStringLiteral("ENDERECO"));
        p.cNUMERO = c.text(QStringLiteral("NUMERO"));
        p.COMPLEMENTO = c.text(QStringLiteral("COMPLEMENTO"));
        p.cBAIRRO = c.text(QStringLiteral("BAIRRO"));
        p.MUNICIPIO = c.text(QStringLiteral("MUNICIPIO"));
        p.cUF = c.text(QStringLiteral("UF"));
        p.CEP = c.text(QStringLiteral("CEP"));
        p.FONE1 = c.text(QStringLiteral("FONE1"));
        p.CELULAR1 = c.text(QStringLiteral("CELULAR1"));
    }
    c.close();

    // An item whose product row is absent still prints, with an empty description, so the rows
    // keep matching the sale's total. ITEM keeps them in the order of the sale.
    Query i(d.Conexao, QStringLiteral("select d.ID_PRODUTO, pr.DESCRICAO, d.QTD, d.PRECO, d.VALOR_ITEM from "
                                      "VENDAS_DETALHE d left join PRODUTO pr on pr.CODIGO = d.ID_PRODUTO where "
                                      "d.FKVENDA = :v order by d.ITEM"));
    i.setParam(QStringLiteral("v"), venda);
    for (i.open(); !i.eof(); i.next())
        p.itens.push_back({i.asInt(QStringLiteral("ID_PRODUTO")), i.text(QStringLiteral("DESCRICAO")), lerValor(i, "QTD", 4),
                           lerValor(i, "PRECO", 4), lerValor(i, "VALOR_ITEM")});
    i.close();

    Query f(d.Conexao, QStringLiteral("select f.DESCRICAO, g.TOTAL, g.VALOR from VENDAS_FPG g left join FORMA_PAGAMENTO "
                                      "f on f.CODIGO = g.ID_FORMA where g.VENDAS_MASTER = :v and g.VALOR > 0 order by "
                                      "g.CODIGO"));
    f.setParam(QStringLiteral("v"), venda);
    for (f.open(); !f.eof(); f.next()) {
        Currency total = lerValor(f, "TOTAL", 4);
        // TOTAL is preferred and VALOR stands in only when it is null; a stored zero is kept and
        // later skipped by the text. Rounding to two decimals turns 33.3333 into 33.33.
        if (f.isNull(QStringLiteral("TOTAL"))) total = lerValor(f, "VALOR");
        p.pagamentos.emplace_back(f.text(QStringLiteral("DESCRICAO")), total.round2());
    }
    f.close();

    // Due date first, then the code, so instalments falling on the same day keep a fixed order.
    Query r(d.Conexao, QStringLiteral("select DTVENCIMENTO, VALOR from CRECEBER where FK_VENDA = :v order by "
                                      "DTVENCIMENTO, CODIGO"));
    r.setParam(QStringLiteral("v"), venda);
    for (r.open(); !r.eof(); r.next())
        p.parcelas.emplace_back(r.value(QStringLiteral("DTVENCIMENTO")).toDate(), lerValor(r, "VALOR"));
    return p;
}

// Reads and composes the receipt first, saves it next and prints last. A sale that is not found
// therefore leaves the saved file and the printer untouched.
void ImprimePedidoBobina(pdv::core::TDados& d, int venda, bool imprimeEndereco,
                         pdv::peripherals::TDMImpressao* impressora)
{
    const QString texto = TextoPedidoBobina(LerPedidoBobina(d, venda, imprimeEndereco)).join(u'\n');
    // The order's customer, address and amounts: the checkout user's only.
    const QString arquivo = pdv::host::besideExecutable(QStringLiteral("caixa.txt"));
    QString erro;
    // A failed write throws before the printer is set up, so nothing is printed without its saved
    // copy; the message carries the path and the system's reason.
    if (!pdv::host::writePrivateFile(arquivo, texto.toUtf8(), &erro))
        throw std::runtime_error(("Não foi possível gravar " + arquivo + ": " + erro).toStdString());
    pdv::peripherals::ImpressoraDaVez dm(d, impressora);
    // Configuration has to precede output, and the logo goes ahead of the text because it heads
    // the paper.
    dm->ConfiguraImpressora();
    dm->ImprimeLogo();
    dm->ImprimeTexto(texto.toStdString());
}

}  // namespace pdv::receivables
