/*
 * Lays out the NFC-e receipt for a graphic roll or an A4 sheet and sends it, or an event or
 * voiding printout, to the printer, the preview, a PDF in the configured folder or an output
 * stream. Compor does the layout in three parts: a header for the first page, item bands made on
 * request by a callback, and a summary with totals, payments, key, consumer, QR code and notes.
 * ComporSemItens runs the same layout with the items switched off. The variants that write into
 * the folder leave the resulting path in arquivoPDF_. EventoNFe or InutNFe must be set before
 * their printouts are requested.
 */
#include "peripherals/fiscal_pages/KitNFeDANFCeFortes.h"

#include "dfe/KitDFe.Excecoes.h"
#include "dfe/KitDFeUtil.h"
#include "nfe_componente/KitNFe.h"
#include "nfe_componente/KitNFeNotasFiscais.h"
#include "platform/kit/KitDateTime.h"
#include "platform/kit/KitStr.h"

#include <algorithm>

namespace pdv::peripherals {

using namespace pdv::report;
using pdv::Currency;
using pdv::dfe::EKitNFeException;

namespace {

// Callers pass "-,0.00" or "+,0.00" with positive amounts, so that the sign shows whether the line
// lowers or raises the total.
QString Dinheiro(Currency v, const char* mascara = ",0.00") { return FromUtf8(FormatarMascara(v, mascara)); }

QString Quebras(const std::string& s, const std::string& quebra)
{
    QString t = FromUtf8(s);
    // The empty mark has to be skipped: QString::replace with an empty search text would insert a
    // line break between all the characters. With "|" as the mark, "a|b" becomes two lines.
    if (!quebra.empty()) t.replace(FromUtf8(quebra), QStringLiteral("\n"));
    return t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// Builds the receipt as a column of bands.
class Coluna {
public:
    // The width is the usable one, without margins. The point size is the base that the rel
    // arguments are added to, so 7 with a rel of -0.5 prints at 6.5.
    Coluna(double largura, double pontos) : w_(largura), pt_(pontos) {}
    // Public because the layout also pushes bands of its own, such as logo and QR code, and
    // finally moves the whole vector into the report.
    std::vector<Banda> bandas;

    Fonte F(double rel = 0, bool negrito = false) const { return Sans(pt_ + rel, negrito); }

    void Texto(const QString& t, Qt::Alignment a = Qt::AlignHCenter, bool negrito = false, double rel = 0)
    {
        // Empty text adds no band, so callers can pass optional fields without testing them and no
        // blank line appears.
        if (t.isEmpty()) return;
        const Fonte f = F(rel, negrito);
        Banda b;
        b.altura = AlturaTexto(t, f, w_);
        b.texto({0, 0, w_, b.altura}, t, f, a | Qt::AlignTop);
        bandas.push_back(std::move(b));
    }
    // A label on the left and a value on the right of one line.
    void Par(const QString& esq, const QString& dir, bool negrito = false, double rel = 0)
    {
        const Fonte f = F(rel, negrito);
        // The value gets its natural width plus 1, but at most 45% of the line: 32.4 on a width of
        // 72. Beyond that it shrinks, while the label wraps in what remains and sets the height of
        // the band.
        const double wd = std::min(w_ * 0.45, LarguraTexto(dir, f) + 1);
        Banda b;
        b.altura = std::max(AlturaLinha(f), AlturaTexto(esq, f, w_ - wd - 1));
        b.texto({0, 0, w_ - wd - 1, b.altura}, esq, f);
        b.texto({w_ - wd, 0, wd, AlturaLinha(f)}, dir, f, Qt::AlignRight | Qt::AlignTop, Ajuste::Encolher);
        bandas.push_back(std::move(b));
    }
    void Regua()
    {
        Banda b;
        b.altura = 2;
        b.linha({0, 1}, {w_, 1}, 0.2);
        bandas.push_back(std::move(b));
    }
    void Espaco(double mm)
    {
        Banda b;
        b.altura = mm;
        bandas.push_back(std::move(b));
    }
    double largura() const { return w_; }

private:
    double w_, pt_;
};

}  // namespace

std::string TKitNFeDANFCeFortes::ConteudoQRCode(const TNFe& nfe) const
{
    // The QR text already stored in the document wins, so a reprint shows the same code. The
    // component is needed just when the text has to be built, and its absence is an error only
    // then.
    if (!pdv::Trim(nfe.infNFeSupl.qrCode).empty()) return pdv::Trim(nfe.infNFeSupl.qrCode);
    if (!KitNFe()) throw EKitNFeException("Componente KitNFe não atribuído");
    return KitNFe()->GetURLQRCode(nfe);
}

Documento TKitNFeDANFCeFortes::Compor(const TNFe& nfe)
{
    // LarguraBobina has two meanings: 210 to 249 selects the A4 sheet, and other values are a roll
    // width in pixels. A roll of 302 pixels is 302 * 25.4 / 96 = 79.9 mm. Rolls of about 55.6 to
    // 65.9 mm therefore cannot be given in pixels, as their values fall in the A4 range.
    const bool a4 = LarguraBobina >= 210 && LarguraBobina < 250;  // 210: the sheet's width in mm
    Relatorio r;
    r.titulo = QStringLiteral("NFC-e ") + FromUtf8(pdv::OnlyNumber(nfe.infNFe.ID));
    const QMarginsF margens(MargemEsquerda, MargemSuperior, MargemDireita, MargemInferior);
    // A graphic roll's width comes in screen pixels (96 a inch).
    r.pagina = a4 ? Pagina::A4(margens) : Pagina::Bobina(LarguraBobina * 25.4 / 96.0, margens);
    const double w = r.pagina.larguraUtil();
    // This is the width left after the margins, so wide margins can trigger the error on a normal
    // roll.
    if (w < 30) throw ErroRelatorio("Largura da bobina muito pequena para a NFC-e.");
    const double pt = a4 ? 9 : 7;
    const auto& ide = nfe.Ide;
    const auto& em = nfe.Emit;
    const auto& en = em.EnderEmit;
    const auto& pr = nfe.procNFe;
    const std::string quebra = CaractereQuebraDeLinha();
    // With the option set, number 123 prints as 000000123; the series is padded to three digits
    // either way.
    const QString numero = FormatarNumeroDocumento ? QString::number(ide.nNF).rightJustified(9, QLatin1Char('0'))
                                                   : QString::number(ide.nNF);
    const QString serie = QString::number(ide.serie).rightJustified(3, QLatin1Char('0'));
    // Tells a document still waiting for authorisation from an authorised one; both the
    // contingency warning and the protocol lines depend on it.
    const bool semProtocolo = pdv::Trim(pr.nProt).empty();

    // ---- issuer and title -------------------------------------------------------
    Coluna topo(w, pt);
    {
        const QImage logo = CarregarLogo(Logo);
        QStringList l;
        if (ImprimeNomeFantasia && !pdv::Trim(em.xFant).empty()) l << FromUtf8(em.xFant);
        l << QStringLiteral("CNPJ: %1  %2").arg(FromUtf8(FormatarCNPJ(em.CNPJCPF)), FromUtf8(em.xNome));
        l << QStringLiteral("IE: ") + FromUtf8(FormatarIE(em.IE, en.UF));
        l << FromUtf8(pdv::Trim(en.xLgr) + ", " + pdv::Trim(en.nro) + " " + pdv::Trim(en.xCpl) + " " + pdv::Trim(en.xBairro) +
               " " + pdv::Trim(en.xMun) + "-" + pdv::Trim(en.UF) + " " + FormatarCEP(en.CEP));
        if (!en.fone.empty()) l << QStringLiteral("Fone: ") + FromUtf8(FormatarFone(en.fone));
        const QString texto = l.join(QLatin1Char('\n'));
        // The side layout needs a logo that really loaded. Otherwise the text takes the full
        // width, below the logo if there is one.
        if (!logo.isNull() && ImprimeLogoLateral) {
            // On a width of 72 the logo square is 20.16 and the text gets 49.84, with a gap of 2
            // between them. The band is as high as the taller of the two.
            const double lw = std::min(25.0, w * 0.28);
            const double tw = w - lw - 2;
            Banda b;
            b.altura = std::max(lw, AlturaTexto(texto, topo.F(), tw));
            b.add(Imagem{{0, 0, lw, lw}, logo, true});
            b.texto({lw + 2, 0, tw, b.altura}, texto, topo.F(), Qt::AlignLeft | Qt::AlignVCenter);
            topo.bandas.push_back(std::move(b));
        } else {
            if (!logo.isNull()) {
                Banda b;
                // On a width of 72 the limit of 25 applies, giving a band of 26; the extra 1
                // separates the logo from the text.
                b.altura = std::min(25.0, w * 0.4) + 1;
                b.add(Imagem{{0, 0, w, b.altura - 1}, logo, true});
                topo.bandas.push_back(std::move(b));
            }
            topo.Texto(texto);
        }
    }
    topo.Regua();
    if (Cancelada) {
        topo.Texto(QStringLiteral("NFC-e CANCELADA"), Qt::AlignHCenter, true, 4);
        topo.Texto(QStringLiteral("SEM VALOR FISCAL"), Qt::AlignHCenter, true);
    }
    topo.Texto(QStringLiteral("Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica"), Qt::AlignHCenter, true);
    // Collected once and printed twice: here under the title and again in the consumer block,
    // which is why the list outlives this section.
    QStringList mensagemFiscal;
    if (ide.tpAmb == pdv::dfe::taHomologacao) mensagemFiscal << QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL");
    // Once a contingency document has its protocol, the warning is no longer printed.
    if (ide.tpEmis != pdv::dfe::teNormal && semProtocolo)
        mensagemFiscal << QStringLiteral("EMITIDA EM CONTINGÊNCIA") << QStringLiteral("Pendente de autorização");
    for (const QString& m : mensagemFiscal) topo.Texto(m, Qt::AlignHCenter, true);
    topo.Regua();
    std::vector<Banda> cabecalho = std::move(topo.bandas);
    // The header callback returns a single band, so the stacked bands are merged into one. Each
    // item moves down by the height gathered so far: after bands of 10 and 2, the items of the
    // third move by 12. From the second page on, the band is empty.
    r.cabecalhoPagina = [cabecalho](int pagina) {
        Banda b;
        if (pagina > 1) return b;
        for (const Banda& x : cabecalho) {
            for (const Item& i : x.itens) {
                // The item is copied before it is moved, as the stored header must keep its
                // original coordinates for another call.
                Item c = i;
                std::visit(
                    [&](auto& v) {
                        using T = std::decay_t<decltype(v)>;
                        // A line has two end points to move, while the other item kinds are placed
                        // by a rectangle.
                        if constexpr (std::is_same_v<T, Linha>) {
                            v.de.ry() += b.altura;
                            v.ate.ry() += b.altura;
                        } else {
                            v.r.translate(0, b.altura);
                        }
                    },
                    c);
                b.itens.push_back(std::move(c));
            }
            b.altura += x.altura;
        }
        return b;
    };

    // ---- items -------------------------------------------------------------------
    const Fonte fi{FromUtf8(FonteItens), pt - (a4 ? 1 : 0.5), false, false};
    const double lh = AlturaLinha(fi);
    // Column edges of the one-line form: # | code | description | qty un x unit | total.
    const double cN = LarguraTexto(QStringLiteral("000 "), fi), cCod = w * 0.16, cVal = w * 0.2, cTot = w * 0.15;
    // The description gets what the other columns leave. On a width of 72 these are 11.52, 14.4
    // and 10.8, so 35.28 remains, less the number column.
    const double cDesc = w - cN - cCod - cVal - cTot;
    // The same test decides on the rule above the totals further down; keep the two together, or a
    // receipt without items starts its totals with a stray rule.
    if (ImprimeItens && nfe.Det.Count() > 0) {
        r.cabecalhoColunas = [=](int) {
            Banda b;
            b.altura = lh + 0.5;
            const Fonte f{fi.familia, fi.pontos, true, false};
            b.texto({0, 0, cN, lh}, QStringLiteral("#"), f, Qt::AlignLeft, Ajuste::Encolher);
            b.texto({cN, 0, cCod, lh}, QStringLiteral("Código"), f, Qt::AlignLeft, Ajuste::Encolher);
            b.texto({cN + cCod, 0, cDesc, lh}, QStringLiteral("Descrição"), f, Qt::AlignLeft, Ajuste::Encolher);
            b.texto({w - cTot - cVal, 0, cVal, lh}, QStringLiteral("Qtde Un Vl.Unit."), f, Qt::AlignRight, Ajuste::Encolher);
            b.texto({w - cTot, 0, cTot, lh}, QStringLiteral("Vl.Total"), f, Qt::AlignRight, Ajuste::Encolher);
            b.linha({0, lh + 0.2}, {w, lh + 0.2}, 0.1);
            return b;
        };
        Detalhe d;
        d.linhas = nfe.Det.Count();
        // The callback builds one item row on request. It holds this and a reference to nfe, so it
        // is valid just while Compor runs.
        d.banda = [this, &nfe, fi, lh, w, cN, cCod, cVal, cTot, cDesc](int i) {
            const auto& p = nfe.Det[i].Prod;
            const QString n = QString::number(p.nItem).rightJustified(3, QLatin1Char('0'));
            const QString cod = FromUtf8(ManterCodigo(p.cEAN, p.cProd));
            // A line break inside the description would need a second line, so it becomes " - ".
            const QString desc = FromUtf8(ManterXProd(nfe, i)).replace(QLatin1String("\r\n"), QLatin1String(" - "));
            const QString valores = FromUtf8(FormatarQuantidade(p.qCom, false)) + QLatin1Char(' ') + FromUtf8(pdv::Trim(p.uCom)) +
                                    QStringLiteral(" x ") + FromUtf8(FormatarValorUnitario(p.vUnCom));
            const QString total = Dinheiro(p.vProd);
            Banda b;
            // In the one-line form the row height is fixed: the description is cut at its column,
            // whereas code and amounts shrink, because a cut amount would read as a different one.
            if (ImprimeEmUmaLinha()) {
                b.altura = lh;
                b.texto({0, 0, cN, lh}, n, fi, Qt::AlignLeft, Ajuste::Cortar);
                b.texto({cN, 0, cCod, lh}, cod, fi, Qt::AlignLeft, Ajuste::Encolher);
                b.texto({cN + cCod, 0, cDesc - 0.5, lh}, desc, fi, Qt::AlignLeft, Ajuste::Cortar);
                b.texto({w - cTot - cVal, 0, cVal, lh}, valores, fi, Qt::AlignRight, Ajuste::Encolher);
                b.texto({w - cTot, 0, cTot, lh}, total, fi, Qt::AlignRight, Ajuste::Encolher);
            } else {
                // Two lines (or more, when the description needs them): the
                // description first, the amounts under it.
                const QString linha1 = n + QLatin1Char(' ') + cod + QLatin1Char(' ') + desc;
                // The description is measured at full width first, and the amounts go below
                // however many lines it took.
                const double h1 = AlturaTexto(linha1, fi, w);
                b.texto({0, 0, w, h1}, linha1, fi);
                b.texto({0, h1, w - cTot, lh}, valores, fi, Qt::AlignRight, Ajuste::Encolher);
                b.texto({w - cTot, h1, cTot, lh}, total, fi, Qt::AlignRight, Ajuste::Encolher);
                b.altura = h1 + lh;
            }
            if (ImprimeDescAcrescItem) {
                // Adds one line below the row and grows the band by it, so the order of the calls
                // is the order on paper. Zero and negative amounts add nothing.
                auto ajuste = [&](const QString& rotulo, Currency v, const char* mascara) {
                    if (v <= Currency()) return;
                    b.texto({0, b.altura, w - cTot, lh}, rotulo, fi, Qt::AlignRight);
                    b.texto({w - cTot, b.altura, cTot, lh}, Dinheiro(v, mascara), fi, Qt::AlignRight, Ajuste::Encolher);
                    b.altura += lh;
                };
                ajuste(QStringLiteral("Desconto"), CalcularValorDescontoItem(nfe, i), "-,0.00");
                ajuste(QStringLiteral("Acréscimo"), p.vOutro + p.vSeg, "+,0.00");
                ajuste(QStringLiteral("Frete"), p.vFrete, "+,0.00");
                // The net value appears only when an adjustment was printed. An item with a
                // discount of 2.00 and freight of 5.00 gets three extra lines: Desconto, Frete and
                // Valor líquido.
                if (CalcularValorDescontoItem(nfe, i) > Currency() || p.vOutro + p.vSeg + p.vFrete > Currency()) {
                    b.texto({0, b.altura, w - cTot, lh}, QStringLiteral("Valor líquido"), fi, Qt::AlignRight);
                    b.texto({w - cTot, b.altura, cTot, lh}, Dinheiro(CalcularValorLiquidoItem(nfe, i)), fi, Qt::AlignRight,
                            Ajuste::Encolher);
                    b.altura += lh;
                }
            }
            b.altura += 0.3;
            return b;
        };
        r.detalhes.push_back(std::move(d));
    }

    // ---- totals, payments, key, consumer and QR ---------------------------------------
    Coluna c(w, pt);
    if (ImprimeItens && nfe.Det.Count() > 0) c.Regua();
    const auto& t = nfe.Total.ICMSTot;
    // Counts the item rows, not their quantities: one row with quantity 5 prints 001.
    c.Par(QStringLiteral("Qtde. total de itens"), QString::number(nfe.Det.Count()).rightJustified(3, QLatin1Char('0')));
    // Products and services are totalled separately in the document, so both go into the gross
    // value.
    c.Par(QStringLiteral("Valor total R$"), Dinheiro(t.vProd + nfe.Total.ISSQNtot.vServ));
    const Currency desconto = CalcularValorDescontoTotal(nfe);
    if (desconto > Currency()) c.Par(QStringLiteral("Desconto R$"), Dinheiro(desconto, "-,0.00"));
    if (t.vOutro + t.vSeg > Currency()) c.Par(QStringLiteral("Acréscimo R$"), Dinheiro(t.vOutro + t.vSeg, "+,0.00"));
    if (t.vFrete > Currency()) c.Par(QStringLiteral("Frete R$"), Dinheiro(t.vFrete, "+,0.00"));
    c.Par(QStringLiteral("Valor a Pagar R$"), Dinheiro(t.vNF), true, 1);
    c.Par(QStringLiteral("FORMA DE PAGAMENTO"), QStringLiteral("VALOR PAGO R$"), true);
    for (const auto& p : nfe.pag) c.Par(FromUtf8(pdv::Trim(ManterDescricaoPagamentos(p))), Dinheiro(p.vPag));
    // Change recorded in the document takes precedence; the component's own vTroco is used when
    // the document has none.
    const Currency troco = nfe.pag.vTroco > Currency() ? nfe.pag.vTroco : vTroco;
    if (troco > Currency()) c.Par(QStringLiteral("Troco R$"), Dinheiro(troco));
    c.Regua();

    std::string url = nfe.infNFeSupl.urlChave;
    // The address stored in the document comes first, then the one the component derives from
    // state, environment and version. With neither, the line is left out, as Texto skips empty
    // text.
    if (url.empty() && KitNFe()) url = KitNFe()->GetURLConsultaNFCe(ide.cUF, ide.tpAmb, nfe.infNFe.Versao);
    c.Texto(QStringLiteral("Consulte pela Chave de Acesso em"), Qt::AlignHCenter, true);
    c.Texto(FromUtf8(url));
    c.Texto(FromUtf8(pdv::dfe::FormatarChaveAcesso(nfe.infNFe.ID)), Qt::AlignHCenter, false, -0.5);
    c.Regua();

    QStringList ident;
    const auto& de = nfe.Dest;
    // A foreign id takes precedence over CPF and CNPJ; with none of them the consumer is printed
    // as not identified, even if a name is present.
    if (de.idEstrangeiro.empty() && de.CNPJCPF.empty()) {
        ident << QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO");
    } else {
        if (!de.idEstrangeiro.empty()) ident << QStringLiteral("CONSUMIDOR - Id. Estrangeiro ") + FromUtf8(de.idEstrangeiro);
        else if (pdv::Trim(de.CNPJCPF).size() <= 11) ident << QStringLiteral("CONSUMIDOR - CPF ") + FromUtf8(FormatarCPF(pdv::Trim(de.CNPJCPF)));
        else ident << QStringLiteral("CONSUMIDOR - CNPJ ") + FromUtf8(FormatarCNPJ(pdv::Trim(de.CNPJCPF)));
        if (!pdv::Trim(de.xNome).empty()) ident << FromUtf8(pdv::Trim(de.xNome));
        const auto& ed = de.EnderDest;
        if (!pdv::Trim(ed.xLgr).empty())
            ident << FromUtf8(pdv::Trim(ed.xLgr) + ", " + pdv::Trim(ed.nro) + " " + pdv::Trim(ed.xCpl) + " " + pdv::Trim(ed.xBairro) +
                       " " + pdv::Trim(ed.xMun) + "-" + pdv::Trim(ed.UF));
    }
    // An empty entry leaves a blank line between the consumer and the document data.
    ident << QString();
    ident << QStringLiteral("NFC-e nº %1 Série %2 %3").arg(numero, serie, FromUtf8(FormatarDataHora(ide.dEmi)));
    if (ViaConsumidor && ide.tpEmis != pdv::dfe::teNormal) ident << QStringLiteral("Via Consumidor");
    // An offline receipt that has no protocol yet has no authorisation to show, so both lines are
    // left out.
    if (!(ide.tpEmis == pdv::dfe::teOffLine && semProtocolo)) {
        ident << QStringLiteral("Protocolo de Autorização: ") + FromUtf8(pdv::Trim(pr.nProt));
        if (!pdv::IsZeroDate(pr.dhRecbto)) ident << QStringLiteral("Data de Autorização: ") + FromUtf8(FormatarDataHora(pr.dhRecbto));
    }
    if (!pdv::Trim(nfe.InfAdic.infAdFisco).empty()) ident << Quebras(nfe.InfAdic.infAdFisco, quebra);
    if (!pdv::Trim(pr.xMsg).empty()) ident << FromUtf8(pr.xMsg);
    for (const QString& m : mensagemFiscal) ident << m;
    const QString textoIdent = ident.join(QLatin1Char('\n'));
    // Fetched before the two layouts split, since both draw it. An error here abandons the whole
    // receipt rather than printing one without its code.
    const QString qr = FromUtf8(ConteudoQRCode(nfe));
    if (ImprimeQRCodeLateral) {
        // On a roll with a width of 72 the code is 30 wide, since 42% would be 30.24, and the text
        // beside it gets 40.
        const double lado = std::min(a4 ? 45.0 : 30.0, w * 0.42);
        const double tw = w - lado - 2;
        Banda b;
        b.altura = std::max(lado, AlturaTexto(textoIdent, c.F(-0.5), tw)) + 1;
        b.add(CodigoQR{{0, 0, lado, lado}, qr});
        b.texto({lado + 2, 0, tw, b.altura}, textoIdent, c.F(-0.5), Qt::AlignLeft | Qt::AlignTop);
        c.bandas.push_back(std::move(b));
    } else {
        c.Texto(textoIdent);
        c.Espaco(1);
        // Below the text there is room for a larger code: 35 on a roll with a width of 72,
        // starting at 18.5 so that it is centred.
        const double lado = std::min(a4 ? 45.0 : 35.0, w * 0.6);
        Banda b;
        b.altura = lado + 1;
        b.add(CodigoQR{{(w - lado) / 2, 0, lado, lado}, qr});
        c.bandas.push_back(std::move(b));
    }
    c.Regua();

    // ---- observations and taxes ----------------------------------------------------
    if (ImprimeInfContr)
        for (const auto& o : nfe.InfAdic.obsCont)
            c.Texto(Quebras(pdv::Trim(o.xCampo) + ": " + pdv::Trim(o.xTexto), quebra), Qt::AlignLeft, false, -0.5);
    if (!pdv::Trim(nfe.InfAdic.infCpl).empty()) c.Texto(Quebras(nfe.InfAdic.infCpl, quebra), Qt::AlignLeft, false, -0.5);
    const auto& ent = nfe.Entrega;
    // The street decides whether there is a delivery block at all.
    if (!ent.xLgr.empty()) {
        c.Texto(QStringLiteral("INFORMAÇÕES SOBRE A ENTREGA"), Qt::AlignLeft, true, -0.5);
        c.Texto(FromUtf8(pdv::Trim(ent.xNome)), Qt::AlignLeft, false, -0.5);
        c.Texto(FromUtf8(pdv::Trim(ent.xLgr) + ", " + pdv::Trim(ent.nro) + " " + pdv::Trim(ent.xCpl) + " " + pdv::Trim(ent.xBairro) +
                  " " + pdv::Trim(ent.xMun) + "-" + pdv::Trim(ent.UF)),
                Qt::AlignLeft, false, -0.5);
    }
    if (ImprimeTributos != TpcnTributos::trbNenhum) {
        // The three shares are properties of the component, not of the document. When the separate
        // form is chosen but they add up to zero, the document's own total is printed instead,
        // provided it is above zero.
        const Currency soma = vTribFed + vTribEst + vTribMun;
        if (ImprimeTributos == TpcnTributos::trbSeparadamente && soma > Currency())
            c.Texto(QStringLiteral("Tributos Incidentes Lei Federal 12.741/12 - Total R$ %1 Federal R$ %2 Estadual R$ %3 "
                                   "Municipal R$ %4")
                        .arg(Dinheiro(soma), Dinheiro(vTribFed), Dinheiro(vTribEst), Dinheiro(vTribMun)),
                    Qt::AlignHCenter, false, -0.5);
        else if (t.vTotTrib > Currency())
            c.Texto(QStringLiteral("Tributos Totais Incidentes(Lei Federal 12.741/12): R$ ") + Dinheiro(t.vTotTrib),
                    Qt::AlignHCenter, false, -0.5);
    }
    c.Texto(FromUtf8(Sistema), Qt::AlignHCenter, false, -1);
    c.Texto(FromUtf8(Site), Qt::AlignHCenter, false, -1);
    // Blank paper at the end so the cutter does not cut the last line
    // (EspacoFinal in screen pixels).
    if (!a4 && EspacoFinal > 0) c.Espaco(EspacoFinal * 25.4 / 96.0);
    // The bands print in the order they were added to c, so moving a section above moves it on
    // paper.
    r.sumario = std::move(c.bandas);
    // Composing has to happen here, since the item callback refers to nfe and to locals' copies
    // that are tied to this report. What is returned no longer needs the callbacks.
    return r.compor();
}

Documento TKitNFeDANFCeFortes::ComporSemItens(const TNFe& nfe)
{
    // ImprimeItens is switched off for the duration of Compor and restored on both exits, so an
    // error does not leave later receipts without items. As the flag belongs to the object, the
    // same object must not compose another receipt at the same time.
    const bool itens = ImprimeItens;
    ImprimeItens = false;
    try {
        Documento d = Compor(nfe);
        ImprimeItens = itens;
        return d;
    } catch (...) {
        ImprimeItens = itens;
        throw;
    }
}

void TKitNFeDANFCeFortes::ImprimirDANFE(const TNFe* nfe) { Enviar(*this, Compor(DocumentoOuPrimeiro(nfe))); }

void TKitNFeDANFCeFortes::ImprimirDANFEResumido(const TNFe* nfe)
{
    Enviar(*this, ComporSemItens(DocumentoOuPrimeiro(nfe)));
}

void TKitNFeDANFCeFortes::ImprimirDANFEPDF(const TNFe* nfe)
{
    const TNFe& n = DocumentoOuPrimeiro(nfe);
    // The default name is the digits of the document id plus "-nfe.pdf"; Gravar uses it when
    // NomeDocumento gives no usable file name.
    arquivoPDF_ = Gravar(*this, Compor(n), FromUtf8(pdv::OnlyNumber(n.infNFe.ID)) + QStringLiteral("-nfe.pdf")).toStdString();
}

void TKitNFeDANFCeFortes::ImprimirDANFEPDF(QIODevice& saida, const TNFe* nfe)
{
    GravarPDF(Compor(DocumentoOuPrimeiro(nfe)), saida);
}

void TKitNFeDANFCeFortes::ImprimirDANFEPDF(std::ostream& saida, const TNFe* nfe)
{
    GravarNoFluxo(Compor(DocumentoOuPrimeiro(nfe)), saida);
}

void TKitNFeDANFCeFortes::ImprimirDANFEResumidoPDF(std::ostream& saida, const TNFe* nfe)
{
    GravarNoFluxo(ComporSemItens(DocumentoOuPrimeiro(nfe)), saida);
}

void TKitNFeDANFCeFortes::ImprimirDANFEResumidoPDF(const TNFe* nfe)
{
    const TNFe& n = DocumentoOuPrimeiro(nfe);
    // The default name equals that of the full receipt, so in the same folder both forms aim at
    // the same file.
    arquivoPDF_ = Gravar(*this, ComporSemItens(n), FromUtf8(pdv::OnlyNumber(n.infNFe.ID)) + QStringLiteral("-nfe.pdf")).toStdString();
}

void TKitNFeDANFCeFortes::ImprimirDANFEResumidoPDF(QIODevice& saida, const TNFe* nfe)
{
    GravarPDF(ComporSemItens(DocumentoOuPrimeiro(nfe)), saida);
}

const TNFe& TKitNFeDANFCeFortes::NFeDoEvento(const TNFe* nfe) const
{
    // Shared check of the event printouts, which dereference EventoNFe to build the report.
    if (!EventoNFe) throw EKitNFeException("Objeto de evento não atribuído.");
    return DocumentoOuPrimeiro(nfe);
}

void TKitNFeDANFCeFortes::ImprimirEVENTO(const TNFe* nfe)
{
    Enviar(*this, RelatorioEvento(*this, NFeDoEvento(nfe), *EventoNFe).compor());
}

void TKitNFeDANFCeFortes::ImprimirEVENTOPDF(const TNFe* nfe)
{
    // Runs first, because the lines below read EventoNFe without testing it.
    const TNFe& n = NFeDoEvento(nfe);
    QString nome = FromUtf8(pdv::OnlyNumber(n.infNFe.ID));
    // Type and sequence keep several events of one document apart: the first correction letter
    // ends in "-110110-1-procEventoNFe.pdf". Without an event the name has the key alone.
    if (EventoNFe->Evento.Count() > 0)
        nome += QLatin1Char('-') + FromUtf8(pdv::OnlyNumber(EventoNFe->Evento[0].InfEvento.TipoEvento())) + QLatin1Char('-') +
                QString::number(EventoNFe->Evento[0].InfEvento.nSeqEvento);
    arquivoPDF_ = Gravar(*this, RelatorioEvento(*this, n, *EventoNFe).compor(), nome + QStringLiteral("-procEventoNFe.pdf"))
                      .toStdString();
}

void TKitNFeDANFCeFortes::ImprimirEVENTOPDF(QIODevice& saida, const TNFe* nfe)
{
    GravarPDF(RelatorioEvento(*this, NFeDoEvento(nfe), *EventoNFe).compor(), saida);
}

void TKitNFeDANFCeFortes::ImprimirINUTILIZACAO(const TNFe* nfe)
{
    if (!InutNFe) throw EKitNFeException("Objeto de inutilização não atribuído.");
    // nfe is passed on as it came, null included, without falling back to a loaded document; the
    // issuer block is then left out.
    Enviar(*this, RelatorioInutilizacao(*this, nfe, *InutNFe).compor());
}

void TKitNFeDANFCeFortes::ImprimirINUTILIZACAOPDF(const TNFe* nfe)
{
    if (!InutNFe) throw EKitNFeException("Objeto de inutilização não atribuído.");
    const auto& x = InutNFe->RetInutNFe;
    // Fixed widths for series and numbers keep the joined digits unambiguous: year 24, model 65,
    // series 1 and numbers 10 to 12 give 2465001000000010000000012-procInutNFe.pdf.
    const QString nome = QStringLiteral("%1%2%3%4%5-procInutNFe.pdf")
                             .arg(x.ano)
                             .arg(x.Modelo)
                             .arg(x.Serie, 3, 10, QLatin1Char('0'))
                             .arg(x.nNFIni, 9, 10, QLatin1Char('0'))
                             .arg(x.nNFFin, 9, 10, QLatin1Char('0'));
    arquivoPDF_ = Gravar(*this, RelatorioInutilizacao(*this, nfe, *InutNFe).compor(), nome).toStdString();
}

void TKitNFeDANFCeFortes::ImprimirINUTILIZACAOPDF(QIODevice& saida, const TNFe* nfe)
{
    if (!InutNFe) throw EKitNFeException("Objeto de inutilização não atribuído.");
    // Writes straight to the caller's device, so arquivoPDF_ keeps its previous value.
    GravarPDF(RelatorioInutilizacao(*this, nfe, *InutNFe).compor(), saida);
}

}  // namespace pdv::peripherals
