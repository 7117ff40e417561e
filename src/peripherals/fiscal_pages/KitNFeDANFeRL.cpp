/*
 * Lays out an NF-e as an A4 DANFE or a 100 x 150 mm label and delivers the result to the printer,
 * a PDF file, a QIODevice or a std::ostream. Compor fills a Relatorio with callbacks for page
 * header, column header, item rows and page footer, plus closing summary bands, and hands over to
 * ComporResumido when Etiqueta is set. Several callbacks hold references to locals of Compor and
 * to the document, so compor() has to run before Compor returns. The Imprimir methods pick the
 * document, compose it and deliver it, and those that write a named file keep the result of Gravar
 * in arquivoPDF_. Event and inutilização reports need EventoNFe or InutNFe assigned beforehand,
 * otherwise they throw.
 */
#include "peripherals/fiscal_pages/KitNFeDANFeRL.h"

#include "dfe/KitDFe.Excecoes.h"
#include "dfe/KitDFeUtil.h"
#include "dfe/pcnConversao.h"
#include "nfe/pcnConversaoNFe.h"
#include "platform/kit/KitDateTime.h"
#include "platform/kit/KitStr.h"

#include <algorithm>

namespace pdv::peripherals {

using namespace pdv::report;
using pdv::Currency;
using pdv::dfe::EKitNFeException;

namespace {

constexpr double W = 200;  // usable width of the A4 sheet with 5 mm margins

// An unset date gives an empty string, so its box stays blank instead of showing the zero date.
QString Data(double d) { return pdv::IsZeroDate(d) ? QString() : FromUtf8(pdv::FormatBrDate(d)); }
// A zero weight also prints as blank, while other weights get three decimals.
QString Peso(Currency v) { return v == Currency() ? QString() : FromUtf8(FormatarMascara(v, ",0.000")); }

// Reduces CR LF pairs to a single LF so that a Windows line break counts as one break, both when a
// text is measured and when it is drawn.
QString CRLF(const std::string& s)
{
    return FromUtf8(s).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// 000.000.001, as the manual prints the number.
QString NumeroNF(int n, bool formatar)
{
    // Without formatting the number is printed as it is, with no padding and no dots.
    if (!formatar) return QString::number(n);
    // 1234 is padded to 000001234 and cut into 000.001.234. The three slices cover nine digits, so
    // the number must not go beyond 999999999.
    const QString z = QString::number(n).rightJustified(9, QLatin1Char('0'));
    return z.mid(0, 3) + QLatin1Char('.') + z.mid(3, 3) + QLatin1Char('.') + z.mid(6, 3);
}

// Draws the cut line as 1 mm dashes with 1 mm gaps: with W at 200 that is 100 dashes, the last one
// from 198 to 199.
void Tracejado(Banda& b, double y)
{
    for (double x = 0; x < W; x += 2) b.linha({x, y}, {std::min(W, x + 1), y}, 0.15);
}

// A block title takes a strip 3 mm high, which is why callers move y by 3 after it. A long title
// is shrunk to stay on its line rather than wrapped into the boxes below.
void TituloBloco(Banda& b, double y, const QString& t)
{
    b.texto({0, y, W, 3}, t, Sans(5.5, true), Qt::AlignLeft | Qt::AlignBottom, Ajuste::Encolher);
}

// One column of the product table. In the list Compor builds, a positive largura is a fixed width
// on the 200 mm scale, 0 means "take what is left" and a negative one hides the column. After
// Compor has resolved the list, largura is in sheet millimetres and 0 means hidden.
struct ColunaRL {
    QString titulo;
    double largura;
    Qt::Alignment alinhamento;
};

}  // namespace

// Margins of 5 mm on a 210 mm sheet leave 200 mm, exactly W, so with the defaults the layout is
// drawn at scale 1.
TKitNFeDANFeRL::TKitNFeDANFeRL()
{
    MargemSuperior = MargemInferior = MargemEsquerda = MargemDireita = 5;
}

Documento TKitNFeDANFeRL::Compor(const TNFe& nfe)
{
    if (Etiqueta) return ComporResumido(nfe);
    const auto& ide = nfe.Ide;
    const auto& em = nfe.Emit;
    const auto& de = nfe.Dest;
    const auto& tot = nfe.Total.ICMSTot;
    // Keeps just the digits of the ID. Later steps test for exactly 44 of them before drawing a
    // bar code, so an incomplete key still yields a sheet, without bars.
    const QString chave = FromUtf8(pdv::OnlyNumber(nfe.infNFe.ID));
    const QString numero = NumeroNF(ide.nNF, FormatarNumeroDocumento);
    const QString serie = QString::number(ide.serie).rightJustified(3, QLatin1Char('0'));
    const bool homologacao = ide.tpAmb == pdv::dfe::taHomologacao;
    const QImage logo = CarregarLogo(Logo);

    Relatorio r;
    r.titulo = QStringLiteral("NF-e ") + chave;
    // Margins below 2 mm leave the printer's unprintable border.
    r.pagina = Pagina::A4({std::max(2.0, MargemEsquerda), std::max(2.0, MargemSuperior),
                           std::max(2.0, MargemDireita), std::max(2.0, MargemInferior)});
    // With side margins of 10 mm the usable width is 190, the factor 0.95, and X(82) gives 77.9.
    // Heights are not passed through X: they stay in real millimetres, so the vertical sums below
    // hold for any margins.
    const double largura = r.pagina.larguraUtil();
    const double e = largura / W;  // every block is drawn for 200 mm and scaled to the sheet
    auto X = [e](double v) { return v * e; };

    // ---- receipt stub -------------------------------------------------------
    auto canhoto = [&](Banda& b, double y) {
        // Stays empty unless ExibeResumoCanhoto is set, and a configured text wins over the built
        // sentence. The values go into one arg call with many arguments, which replaces all
        // markers in a single pass, so a percent sign followed by a digit inside a name is not
        // taken for a marker.
        QString resumo;
        if (ExibeResumoCanhoto)
            resumo = !TextoResumoCanhoto.empty()
                         ? FromUtf8(TextoResumoCanhoto)
                         : QStringLiteral("EMISSÃO: %1  VALOR TOTAL: R$ %2  DESTINATÁRIO: %3 - %4, %5 %6 - %7/%8")
                               .arg(Data(ide.dEmi), pdv::MoedaBr(tot.vNF), FromUtf8(de.xNome), FromUtf8(de.EnderDest.xLgr),
                                    FromUtf8(de.EnderDest.nro), FromUtf8(de.EnderDest.xBairro), FromUtf8(de.EnderDest.xMun),
                                    FromUtf8(de.EnderDest.UF));
        // The bar-code stub gives the key room enough to be read (modules of
        // about 0.3 mm).
        const bool barra = PosCanhotoLayout == TPosReciboLayout::prlBarra && chave.size() == 44;
        // wt is the width of the left part and the right box gets the rest: 90 mm with the bar
        // code, 82 of them for the bars, or 40 mm with plain text. The stub is 18 mm high either
        // way, and both places that draw it count on that.
        const double wt = barra ? 110 : 160;
        b.caixa({0, y, X(wt), 9});
        b.texto({X(1), y + 0.5, X(wt - 2), 8},
                QStringLiteral("RECEBEMOS DE %1 OS PRODUTOS E/OU SERVIÇOS CONSTANTES DA NOTA FISCAL ELETRÔNICA "
                               "INDICADA AO LADO. ")
                        .arg(FromUtf8(ManterNomeImpresso(em.xNome, em.xFant))) +
                    resumo,
                Sans(barra ? 5 : 5.5));
        Campo(b, 0, y + 9, X(wt * 0.25), 9, QStringLiteral("DATA DE RECEBIMENTO"), QString());
        Campo(b, X(wt * 0.25), y + 9, X(wt * 0.75), 9, QStringLiteral("IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR"), QString());
        b.caixa({X(wt), y, X(W - wt), 18});
        if (barra) {
            b.add(Code128{{X(wt + 4), y + 1.5, X(W - wt - 8), 10}, chave});  // a quiet zone of 10 modules each side
            b.texto({X(wt), y + 12, X(W - wt), 5}, QStringLiteral("NF-e Nº %1  SÉRIE %2").arg(numero, serie),
                    Sans(7, true), Qt::AlignHCenter | Qt::AlignVCenter, Ajuste::Encolher);
        } else {
            // wt is 160 on this path, so the fixed 160 and 40 match the box drawn above. They have
            // to change together with wt.
            b.texto({X(160), y + 1, X(40), 5}, QStringLiteral("NF-e"), Sans(11, true), Qt::AlignHCenter);
            b.texto({X(160), y + 7, X(40), 5}, QStringLiteral("Nº ") + numero, Sans(8, true), Qt::AlignHCenter,
                    Ajuste::Encolher);
            b.texto({X(160), y + 12, X(40), 5}, QStringLiteral("SÉRIE ") + serie, Sans(8, true), Qt::AlignHCenter);
        }
    };

    // ---- issuer, DANFE box, key, protocol (every sheet) ------------------------
    auto cabecalho = [&](int pagina) {
        // Builds the header band for one sheet, with y as the running position from top to bottom.
        // Each block draws at y and then adds its own height, so a block can be skipped without
        // leaving a gap. The final b.altura tells the report how much room the header takes.
        Banda b;
        double y = 0;
        // Any setting other than prRodape puts the stub here, on the first sheet. It fills 0 to 18
        // mm, the cut line lies at 20 and the header starts at 22. The footer tests the opposite
        // condition, so the stub is printed once.
        const bool canhotoNoTopo = pagina == 1 && PosCanhoto != TPosRecibo::prRodape;
        if (canhotoNoTopo) {
            canhoto(b, 0);
            Tracejado(b, 20);
            y = 22;
        }
        // Marks across the first item lines: drawn first, under everything.
        auto dagua = [&](double dy, const QString& t, double pt) {
            Texto m;
            m.r = {0, y + dy, largura, 14};
            m.texto = t;
            m.fonte = Sans(pt, true);
            m.alinhamento = Qt::AlignCenter;
            m.ajuste = Ajuste::Encolher;
            m.cor = QColor(170, 170, 170);
            b.itens.insert(b.itens.begin(), m);
        };
        // dy counts from y as it stands at the call, so the marks must be placed before y moves
        // on. On later sheets they start at 120 and 150 mm, well below the 51 mm header and
        // therefore over the item rows; under a stub at the top they start at 142 and 172.
        if (Cancelada) dagua(120, QStringLiteral("NF-e CANCELADA"), 40);
        if (homologacao) dagua(150, QStringLiteral("AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"), 22);

        // Issuer
        b.caixa({0, y, X(82), 36});
        // The right edge of the issuer text stays at 81 whether or not there is a logo. Without
        // one the text is 79.5 mm wide, while a logo pushes its left edge to 26 and leaves 55.
        double tx = X(1.5);
        if (!logo.isNull()) {
            b.add(Imagem{{X(1), y + 1, X(24), 22}, logo, !ExpandeLogoMarca});
            tx = X(26);
        }
        const auto& en = em.EnderEmit;
        b.texto({tx, y + 1.5, X(81) - tx, 9}, FromUtf8(ManterNomeImpresso(em.xNome, em.xFant)), Sans(9, true),
                Qt::AlignHCenter | Qt::AlignTop);
        b.texto({tx, y + 11, X(81) - tx, 24},
                FromUtf8(pdv::Trim(en.xLgr) + ", " + pdv::Trim(en.nro) + " " + pdv::Trim(en.xCpl)) + QLatin1Char('\n') +
                    FromUtf8(pdv::Trim(en.xBairro) + " - CEP " + FormatarCEP(en.CEP)) + QLatin1Char('\n') +
                    FromUtf8(pdv::Trim(en.xMun) + " - " + pdv::Trim(en.UF)) + QLatin1Char('\n') +
                    (en.fone.empty() ? QString() : QStringLiteral("Fone: ") + FromUtf8(FormatarFone(en.fone))),
                Sans(6.5), Qt::AlignHCenter | Qt::AlignTop);
        // DANFE box
        b.caixa({X(82), y, X(35), 36});
        b.texto({X(82), y + 1, X(35), 6}, QStringLiteral("DANFE"), Sans(12, true), Qt::AlignHCenter);
        b.texto({X(83), y + 7, X(33), 6}, QStringLiteral("DOCUMENTO AUXILIAR DA NOTA FISCAL ELETRÔNICA"), Sans(5.5),
                Qt::AlignHCenter);
        b.texto({X(85), y + 14, X(20), 6}, QStringLiteral("0 - ENTRADA\n1 - SAÍDA"), Sans(6));
        b.caixa({X(106), y + 14.5, X(6), 5});
        b.texto({X(106), y + 14.5, X(6), 5}, ide.tpNF == pdv::dfe::tnSaida ? QStringLiteral("1") : QStringLiteral("0"),
                Sans(9, true), Qt::AlignCenter);
        b.texto({X(82), y + 21, X(35), 4}, QStringLiteral("Nº ") + numero, Sans(8, true), Qt::AlignHCenter,
                Ajuste::Encolher);
        b.texto({X(82), y + 25, X(35), 4}, QStringLiteral("SÉRIE ") + serie, Sans(8, true), Qt::AlignHCenter);
        // The callback receives the number of the current sheet but not the total, which depends
        // on how the items break across pages. The text therefore carries placeholders, and
        // numeracao marks it for replacement.
        Texto folha;
        folha.r = {X(82), y + 30, X(35), 4};
        folha.texto = QStringLiteral("FOLHA [PAGINA]/[PAGINAS]");
        folha.fonte = Sans(7, true);
        folha.alinhamento = Qt::AlignHCenter;
        folha.numeracao = true;
        b.add(folha);
        // Access key
        b.caixa({X(117), y, X(83), 36});
        // The bars are drawn for a complete key only. The frame and the key in digits are printed
        // in any case, so the header keeps its shape.
        if (chave.size() == 44) b.add(Code128{{X(121), y + 1.5, X(75), 11}, chave});
        Campo(b, X(117), y + 13.5, X(83), 7, QStringLiteral("CHAVE DE ACESSO"),
              FromUtf8(pdv::dfe::FormatarChaveAcesso(chave.toStdString())), Qt::AlignHCenter, 7.5, true);
        b.texto({X(118), y + 22, X(81), 13},
                QStringLiteral("Consulta de autenticidade no portal nacional da NF-e www.nfe.fazenda.gov.br/portal "
                               "ou no site da Sefaz Autorizadora"),
                Sans(7), Qt::AlignHCenter | Qt::AlignVCenter);
        y += 36;
        const auto& pr = nfe.procNFe;
        // The first source that has something wins: the Protocolo property, then the number in
        // procNFe with its date if there is one, then the contingency notice when the emission
        // type is not the normal one. A contingency document that already has a protocol therefore
        // shows the protocol.
        QString protocolo = FromUtf8(pdv::Trim(Protocolo));
        if (protocolo.isEmpty() && !pr.nProt.empty())
            protocolo = FromUtf8(pr.nProt) + (pdv::IsZeroDate(pr.dhRecbto) ? QString()
                                                                  : QStringLiteral(" - ") + FromUtf8(pdv::FormatBrDateTime(pr.dhRecbto)));
        if (protocolo.isEmpty() && ide.tpEmis != pdv::dfe::teNormal) protocolo = QStringLiteral("DANFE EM CONTINGÊNCIA");
        Campo(b, 0, y, X(117), 7, QStringLiteral("NATUREZA DA OPERAÇÃO"), FromUtf8(ide.natOp));
        Campo(b, X(117), y, X(83), 7, QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"), protocolo, Qt::AlignHCenter);
        y += 7;
        Campo(b, 0, y, X(67), 7, QStringLiteral("INSCRIÇÃO ESTADUAL"), FromUtf8(FormatarIE(em.IE, en.UF)));
        Campo(b, X(67), y, X(67), 7, QStringLiteral("INSCRIÇÃO ESTADUAL DO SUBST. TRIBUTÁRIO"), FromUtf8(em.IEST));
        Campo(b, X(134), y, X(66), 7, QStringLiteral("CNPJ / CPF"), FromUtf8(FormatarCNPJouCPF(em.CNPJCPF)));
        y += 7;
        // Later sheets repeat just the issuer, key and protocol part. Here y is 36 + 7 + 7 = 50,
        // so their header is 51 mm high and the rest of the sheet goes to items.
        if (pagina > 1) {
            b.altura = y + 1;
            return b;
        }

        // ---- recipient ---------------------------------------------------------
        const auto& ed = de.EnderDest;
        TituloBloco(b, y, QStringLiteral("DESTINATÁRIO / REMETENTE"));
        y += 3;
        // A foreign identification takes the place of the CNPJ or CPF and is printed without a
        // mask.
        const QString docDest = !de.idEstrangeiro.empty() ? FromUtf8(de.idEstrangeiro) : FromUtf8(FormatarCNPJouCPF(de.CNPJCPF));
        Campo(b, 0, y, X(120), 7, QStringLiteral("NOME / RAZÃO SOCIAL"), FromUtf8(de.xNome));
        Campo(b, X(120), y, X(45), 7, QStringLiteral("CNPJ / CPF"), docDest, Qt::AlignHCenter);
        Campo(b, X(165), y, X(35), 7, QStringLiteral("DATA DA EMISSÃO"), Data(ide.dEmi), Qt::AlignHCenter);
        y += 7;
        Campo(b, 0, y, X(95), 7, QStringLiteral("ENDEREÇO"),
              FromUtf8(pdv::Trim(ed.xLgr) + ", " + pdv::Trim(ed.nro) + " " + pdv::Trim(ed.xCpl)));
        Campo(b, X(95), y, X(45), 7, QStringLiteral("BAIRRO / DISTRITO"), FromUtf8(ed.xBairro));
        Campo(b, X(140), y, X(25), 7, QStringLiteral("CEP"), ed.CEP ? FromUtf8(FormatarCEP(ed.CEP)) : QString(), Qt::AlignHCenter);
        Campo(b, X(165), y, X(35), 7, QStringLiteral("DATA DA SAÍDA/ENTRADA"), Data(ide.dSaiEnt), Qt::AlignHCenter);
        y += 7;
        Campo(b, 0, y, X(75), 7, QStringLiteral("MUNICÍPIO"), FromUtf8(ed.xMun));
        Campo(b, X(75), y, X(35), 7, QStringLiteral("FONE / FAX"), FromUtf8(FormatarFone(ed.fone)), Qt::AlignHCenter);
        Campo(b, X(110), y, X(10), 7, QStringLiteral("UF"), FromUtf8(ed.UF), Qt::AlignHCenter);
        Campo(b, X(120), y, X(45), 7, QStringLiteral("INSCRIÇÃO ESTADUAL"), FromUtf8(FormatarIE(de.IE, ed.UF)), Qt::AlignHCenter);
        // The hour comes from the same field as the date box above it, so both are blank when no
        // departure date is set.
        Campo(b, X(165), y, X(35), 7, QStringLiteral("HORA DA SAÍDA/ENTRADA"),
              pdv::IsZeroDate(ide.dSaiEnt) ? QString() : FromUtf8(pdv::FormatTime(ide.dSaiEnt)), Qt::AlignHCenter);
        y += 7;

        // ---- invoice and instalments ------------------------------------------------
        const auto& cob = nfe.Cobr;
        // The invoice line needs a number or an original value, while the instalments need at
        // least one entry. Each part has its own switch, and the shared title is drawn when either
        // one is present.
        const bool fatura = ExibeCampoFatura && (!cob.Fat.nFat.empty() || cob.Fat.vOrig != Currency());
        const bool duplicatas = ExibeCampoDuplicata && cob.Dup.Count() > 0;
        if (fatura || duplicatas) {
            TituloBloco(b, y, QStringLiteral("FATURA / DUPLICATA"));
            y += 3;
            if (fatura) {
                b.caixa({0, y, largura, 5});
                b.texto({X(1), y + 0.8, X(198), 4},
                        QStringLiteral("Número: %1   Valor Original: R$ %2   Desconto: R$ %3   Valor Líquido: R$ %4")
                            .arg(FromUtf8(cob.Fat.nFat), pdv::MoedaBr(cob.Fat.vOrig), pdv::MoedaBr(cob.Fat.vDesc), pdv::MoedaBr(cob.Fat.vLiq)),
                        Sans(7), Qt::AlignLeft, Ajuste::Encolher);
                y += 5;
            }
            if (duplicatas) {
                const int porLinha = 6;
                const double lw = largura / porLinha;
                for (int i = 0; i < cob.Dup.Count(); ++i) {
                    const auto& d = cob.Dup[i];
                    // Fills the grid row by row: with six cells a row, instalment index 7 falls in
                    // column 1 of row 1, which is 9 mm below the first row.
                    const double dx = (i % porLinha) * lw, dy = y + (i / porLinha) * 9;
                    b.caixa({dx, dy, lw, 9});
                    b.texto({dx + 1, dy + 0.5, lw - 2, 8.5},
                            QStringLiteral("Num.: %1\nVenc.: %2\nValor: R$ %3").arg(FromUtf8(d.nDup), Data(d.dVenc), pdv::MoedaBr(d.vDup)),
                            Sans(6));
                }
                // Rounds the row count up so that a partly filled row keeps its full height: 7
                // instalments give (7 + 5) / 6 = 2 rows, or 18 mm, and 6 give one row.
                y += ((cob.Dup.Count() + porLinha - 1) / porLinha) * 9;
            }
        }
        // The payment box is drawn for eipQuadro alone; with another setting, or with no payments,
        // it takes no space at all.
        if (ExibeCampoDePagamento == pdv::nfe::eipQuadro && nfe.pag.Count() > 0) {
            TituloBloco(b, y, QStringLiteral("PAGAMENTO"));
            y += 3;
            const int porLinha = 4;
            const double lw = largura / porLinha;
            for (int i = 0; i < nfe.pag.Count(); ++i) {
                const auto& p = nfe.pag[i];
                const double dx = (i % porLinha) * lw, dy = y + (i / porLinha) * 6;
                Campo(b, dx, dy, lw, 6, FromUtf8(pdv::nfe::FormaPagamentoToDescricao(p.tPag, p.xPag)),
                      QStringLiteral("R$ ") + pdv::MoedaBr(p.vPag), Qt::AlignRight);
            }
            // The same rounding up with four cells a row: 5 payments give (5 + 3) / 4 = 2 rows of
            // 6 mm.
            y += ((nfe.pag.Count() + porLinha - 1) / porLinha) * 6;
        }

        // ---- tax totals ------------------------------------------------------------
        TituloBloco(b, y, QStringLiteral("CÁLCULO DO IMPOSTO"));
        y += 3;
        // Stays blank unless one of the two modes below applies. The normal mode prints the total
        // held in the document, while the separate mode adds the federal, state and municipal
        // amounts held by this object, which must be set before composing.
        QString tributos;
        if (ImprimeTributos == TpcnTributos::trbNormal) tributos = pdv::MoedaBr(tot.vTotTrib);
        else if (ImprimeTributos == TpcnTributos::trbSeparadamente) tributos = pdv::MoedaBr(vTribFed + vTribEst + vTribMun);
        // Each of the two rows holds eight entries because the cells are drawn 25 wide, and 8 x 25
        // fills the 200 mm. A ninth entry would run past the right edge unless the cell width
        // changes as well.
        const QList<QPair<QString, QString>> l1 = {
            {QStringLiteral("BASE DE CÁLC. DO ICMS"), pdv::MoedaBr(tot.vBC)},
            {QStringLiteral("VALOR DO ICMS"), pdv::MoedaBr(tot.vICMS)},
            {QStringLiteral("BASE DE CÁLC. ICMS S.T."), pdv::MoedaBr(tot.vBCST)},
            {QStringLiteral("VALOR DO ICMS SUBST."), pdv::MoedaBr(tot.vST)},
            {QStringLiteral("V. IMP. IMPORTAÇÃO"), pdv::MoedaBr(tot.vII)},
            {QStringLiteral("V. ICMS UF REMET."), pdv::MoedaBr(tot.vICMSUFRemet)},
            {QStringLiteral("V. FCP UF DEST."), pdv::MoedaBr(tot.vFCPUFDest)},
            {QStringLiteral("V. TOTAL PRODUTOS"), pdv::MoedaBr(tot.vProd)}};
        const QList<QPair<QString, QString>> l2 = {
            {QStringLiteral("VALOR DO FRETE"), pdv::MoedaBr(tot.vFrete)},
            {QStringLiteral("VALOR DO SEGURO"), pdv::MoedaBr(tot.vSeg)},
            {QStringLiteral("DESCONTO"), pdv::MoedaBr(CalcularValorDescontoTotal(nfe))},
            {QStringLiteral("OUTRAS DESPESAS"), pdv::MoedaBr(tot.vOutro)},
            {QStringLiteral("VALOR TOTAL IPI"), pdv::MoedaBr(tot.vIPI)},
            {QStringLiteral("V. ICMS UF DEST."), pdv::MoedaBr(tot.vICMSUFDest)},
            {QStringLiteral("V. TOT. TRIB."), tributos},
            {QStringLiteral("V. TOTAL DA NOTA"), pdv::MoedaBr(tot.vNF)}};
        // The last entry of each row gets the extra flag of Campo, the one the access key gets
        // too, so the two grand totals must stay at the end of their lists.
        for (const auto* linha : {&l1, &l2}) {
            for (int i = 0; i < linha->size(); ++i)
                Campo(b, X(25) * i, y, X(25), 7, (*linha)[i].first, (*linha)[i].second, Qt::AlignRight, 7.5,
                      i == linha->size() - 1);
            y += 7;
        }

        // ---- transport ------------------------------------------------------------
        const auto& tr = nfe.Transp;
        const auto& ta = tr.Transporta;
        TituloBloco(b, y, QStringLiteral("TRANSPORTADOR / VOLUMES TRANSPORTADOS"));
        y += 3;
        Campo(b, 0, y, X(62), 7, QStringLiteral("NOME / RAZÃO SOCIAL"), FromUtf8(ta.xNome));
        Campo(b, X(62), y, X(33), 7, QStringLiteral("FRETE POR CONTA"),
              FromUtf8(pdv::nfe::ModFreteToStr(tr.modFrete) + "-" + pdv::nfe::ModFreteToDescricao(tr.modFrete, pdv::nfe::ve400)));
        Campo(b, X(95), y, X(22), 7, QStringLiteral("CÓDIGO ANTT"), FromUtf8(tr.veicTransp.RNTC), Qt::AlignHCenter);
        Campo(b, X(117), y, X(22), 7, QStringLiteral("PLACA DO VEÍCULO"), FromUtf8(tr.veicTransp.placa), Qt::AlignHCenter);
        Campo(b, X(139), y, X(10), 7, QStringLiteral("UF"), FromUtf8(tr.veicTransp.UF), Qt::AlignHCenter);
        Campo(b, X(149), y, X(51), 7, QStringLiteral("CNPJ / CPF"), FromUtf8(FormatarCNPJouCPF(ta.CNPJCPF)), Qt::AlignHCenter);
        y += 7;
        Campo(b, 0, y, X(95), 7, QStringLiteral("ENDEREÇO"), FromUtf8(ta.xEnder));
        Campo(b, X(95), y, X(44), 7, QStringLiteral("MUNICÍPIO"), FromUtf8(ta.xMun));
        Campo(b, X(139), y, X(10), 7, QStringLiteral("UF"), FromUtf8(ta.UF), Qt::AlignHCenter);
        Campo(b, X(149), y, X(51), 7, QStringLiteral("INSCRIÇÃO ESTADUAL"), FromUtf8(ta.IE), Qt::AlignHCenter);
        y += 7;
        // The form has one line for all volumes. Quantities and weights are summed, but kind,
        // brand and numbering are taken from the first volume. A sum of zero leaves its box blank.
        int qVol = 0;
        Currency pesoB, pesoL;
        QString esp, marca, nVol;
        for (int i = 0; i < tr.Vol.Count(); ++i) {
            const auto& v = tr.Vol[i];
            qVol += v.qVol;
            pesoB += v.pesoB;
            pesoL += v.pesoL;
            if (i == 0) {
                esp = FromUtf8(v.esp);
                marca = FromUtf8(v.marca);
                nVol = FromUtf8(v.nVol);
            }
        }
        Campo(b, 0, y, X(22), 7, QStringLiteral("QUANTIDADE"), qVol ? QString::number(qVol) : QString(), Qt::AlignRight);
        Campo(b, X(22), y, X(38), 7, QStringLiteral("ESPÉCIE"), esp);
        Campo(b, X(60), y, X(35), 7, QStringLiteral("MARCA"), marca);
        Campo(b, X(95), y, X(35), 7, QStringLiteral("NUMERAÇÃO"), nVol);
        Campo(b, X(130), y, X(35), 7, QStringLiteral("PESO BRUTO"), Peso(pesoB), Qt::AlignRight);
        Campo(b, X(165), y, X(35), 7, QStringLiteral("PESO LÍQUIDO"), Peso(pesoL), Qt::AlignRight);
        y += 7;
        b.altura = y + 1;
        return b;
    };
    r.cabecalhoPagina = cabecalho;

    // ---- products -----------------------------------------------------------------
    const bool colunaDesconto = ManterColunaDesconto(CalcularValorDescontoTotal(nfe));
    // The order of the columns is a contract with the valores list in the item callback, which is
    // read by the same index: a column added, removed or moved here needs the same change there. A
    // hidden V. DESC. column keeps its place in the list for this reason.
    std::vector<ColunaRL> colunas = {
        {QStringLiteral("CÓDIGO"), 15, Qt::AlignLeft},
        {QStringLiteral("DESCRIÇÃO DO PRODUTO / SERVIÇO"), 0, Qt::AlignLeft},
        {QStringLiteral("NCM/SH"), 12, Qt::AlignHCenter},
        {QStringLiteral("O/CST"), 8, Qt::AlignHCenter},
        {QStringLiteral("CFOP"), 8, Qt::AlignHCenter},
        {QStringLiteral("UN"), 8, Qt::AlignHCenter},
        {QStringLiteral("QUANT."), 14, Qt::AlignRight},
        {QStringLiteral("VALOR UNIT."), 15, Qt::AlignRight},
        {QStringLiteral("V. DESC."), colunaDesconto ? 12.0 : -1.0, Qt::AlignRight},
        {QStringLiteral("VALOR TOTAL"), 15, Qt::AlignRight},
        {QStringLiteral("B. CÁLC. ICMS"), 14, Qt::AlignRight},
        {QStringLiteral("VALOR ICMS"), 12, Qt::AlignRight},
        {QStringLiteral("VALOR IPI"), 11, Qt::AlignRight},
        {QStringLiteral("ALÍQ. ICMS"), 8, Qt::AlignRight},
        {QStringLiteral("ALÍQ. IPI"), 8, Qt::AlignRight},
    };
    // Hidden columns count as zero in the sum. The fixed widths add up to 148, which leaves 52 for
    // the description; with the discount column they add up to 160 and leave 40.
    double fixas = 0;
    for (const ColunaRL& c : colunas) fixas += std::max(0.0, c.largura);
    // The negative width is tested first, since a hidden column becomes 0 and must not be taken
    // for the one that fills the rest. The subtraction works on the 200 mm scale, so the scaling
    // to the sheet has to come after it.
    for (ColunaRL& c : colunas) c.largura = c.largura < 0 ? 0 : c.largura == 0 ? W - fixas : c.largura;
    for (ColunaRL& c : colunas) c.largura *= e;

    // The headings are the same on each sheet, so the page number is ignored. The columns are
    // captured by value, with their widths already resolved and scaled. The title takes 3 mm and
    // the headings 6, which gives the band height of 9.
    r.cabecalhoColunas = [colunas, largura](int) {
        Banda b;
        TituloBloco(b, 0, QStringLiteral("DADOS DO PRODUTO / SERVIÇO"));
        double x = 0;
        for (const ColunaRL& c : colunas) {
            if (c.largura <= 0) continue;
            b.caixa({x, 3, c.largura, 6});
            b.texto({x + 0.3, 3.3, c.largura - 0.6, 5.4}, c.titulo, Sans(5, true), Qt::AlignCenter);
            x += c.largura;
        }
        b.altura = 9;
        (void)largura;
        return b;
    };

    const Fonte fi = Sans(6);
    Detalhe det;
    det.linhas = nfe.Det.Count();
    // Builds the band for item i on request. The same index goes to the helpers that look up the
    // item's text and discount in nfe, so it must be the item's position in nfe.Det.
    det.banda = [this, &nfe, colunas, fi](int i) {
        const auto& it = nfe.Det[i];
        const auto& p = it.Prod;
        const auto& icms = it.Imposto.ICMS;
        QString un, qt, vu;
        // Chooses whether unit, quantity and price come from the commercial or the taxable fields.
        // The three must come from the same set, otherwise quantity times price would not match.
        // In the combined case each text carries both values and its line breaks are normalised,
        // because they count in the row height.
        switch (ImprimeValor) {
        case TImprimirUnidQtdeValor::iuComercial:
            un = FromUtf8(pdv::Trim(p.uCom));
            qt = FromUtf8(FormatarQuantidade(p.qCom));
            vu = FromUtf8(FormatarValorUnitario(p.vUnCom));
            break;
        case TImprimirUnidQtdeValor::iuTributavel:
            un = FromUtf8(pdv::Trim(p.uTrib));
            qt = FromUtf8(FormatarQuantidade(p.qTrib));
            vu = FromUtf8(FormatarValorUnitario(p.vUnTrib));
            break;
        case TImprimirUnidQtdeValor::iuComercialETributavel:
            un = CRLF(ManterUnidades(p.uCom, p.uTrib));
            qt = CRLF(ManterQuantidades(p.qCom, p.qTrib));
            vu = CRLF(ManterValoresUnitarios(p.vUnCom, p.vUnTrib));
            break;
        }
        // Filled in even when the discount column is hidden, because leaving it out would shift
        // the later values one column to the left.
        QString desc = FromUtf8(FormatarMascara(ManterVDesc(CalcularValorDescontoItem(nfe, i), p.vUnCom, p.qCom), ",0.00"));
        if (ImprimeDescPorPercentual) desc += QLatin1Char('%');
        const QStringList valores = {
            FromUtf8(ManterCodigo(p.cEAN, p.cProd)),
            CRLF(ManterXProd(nfe, i)),
            FromUtf8(p.NCM),
            FromUtf8(pdv::dfe::OrigToStr(icms.orig) + ManterCst(nfe.Emit.CRT, icms.CSOSN, icms.CST)),
            FromUtf8(p.CFOP),
            un,
            qt,
            vu,
            desc,
            FromUtf8(ManterVprod(p.vProd, CalcularValorDescontoItem(nfe, i))),
            pdv::MoedaBr(icms.vBC),
            pdv::MoedaBr(icms.vICMS),
            pdv::MoedaBr(it.Imposto.IPI.vIPI),
            FromUtf8(FormatarAliquota(icms.pICMS)),
            FromUtf8(FormatarAliquota(it.Imposto.IPI.pIPI)),
        };
        // The row is as high as its tallest visible cell and at least one line. Measuring uses the
        // same font and the same width as the drawing below, the column less 0.8 mm: an 8 mm
        // column wraps its text at 7.2. If the two differed, a wrapped line could fall outside the
        // row.
        double h = AlturaLinha(fi);
        for (size_t c = 0; c < colunas.size(); ++c)
            if (colunas[c].largura > 0) h = std::max(h, AlturaTexto(valores[static_cast<int>(c)], fi, colunas[c].largura - 0.8));
        // Room for the 0.4 mm above the text and as much below it.
        h += 0.8;
        Banda b;
        double x = 0;
        for (size_t c = 0; c < colunas.size(); ++c) {
            const double w = colunas[c].largura;
            if (w <= 0) continue;
            // Each column draws its left rule only, so neighbours do not draw the same line twice.
            b.linha({x, 0}, {x, h}, 0.15);
            b.texto({x + 0.4, 0.4, w - 0.8, h}, valores[static_cast<int>(c)], fi, colunas[c].alinhamento | Qt::AlignTop);
            x += w;
        }
        // Closes the right side of the last visible column, since x now stands at the end of the
        // table. No top rule is needed: the heading boxes or the bottom rule of the row before
        // provide it.
        b.linha({x, 0}, {x, h}, 0.15);
        b.linha({0, h}, {x, h}, 0.1);
        b.altura = h;
        return b;
    };
    r.detalhes.push_back(std::move(det));

    // ---- ISSQN and additional data ---------------------------------------------------
    if (ExibeDadosISSQN) {
        const auto& iss = nfe.Total.ISSQNtot;
        Banda b;
        // The title starts 1 mm down to stand clear of the item table, so it spans 1 to 4 and the
        // boxes 4 to 11.
        TituloBloco(b, 1, QStringLiteral("CÁLCULO DO ISSQN"));
        Campo(b, 0, 4, X(50), 7, QStringLiteral("INSCRIÇÃO MUNICIPAL"), FromUtf8(em.IM));
        Campo(b, X(50), 4, X(50), 7, QStringLiteral("VALOR TOTAL DOS SERVIÇOS"), pdv::MoedaBr(iss.vServ), Qt::AlignRight);
        Campo(b, X(100), 4, X(50), 7, QStringLiteral("BASE DE CÁLCULO DO ISSQN"), pdv::MoedaBr(iss.vBC), Qt::AlignRight);
        Campo(b, X(150), 4, X(50), 7, QStringLiteral("VALOR DO ISSQN"), pdv::MoedaBr(iss.vISS), Qt::AlignRight);
        b.altura = 11;
        r.sumario.push_back(std::move(b));
    }
    {
        const QString info = CRLF(ManterInformacoesDadosAdicionais(nfe));
        // This width serves both for measuring and for drawing the text, and the two must stay
        // equal for the computed height to be right.
        const double wi = X(128) - 2;
        // The box keeps its usual height and the text a readable size; a
        // longer text enlarges the box rather than being cut (or always
        // grows with it when ExpandirDadosAdicionaisAuto is set).
        Fonte f = Sans(6.5);
        double h = 25;
        if (ExpandirDadosAdicionaisAuto) {
            // The 4 mm added to the text height cover the 3 mm between the top of the box and the
            // first line, where the small heading stands, and 1 mm below the text.
            h = std::max(h, AlturaTexto(info, f, wi) + 4);
        } else {
            while (f.pontos > 5 && AlturaTexto(info, f, wi) + 4 > h) f.pontos -= 0.25;
            h = std::max(h, AlturaTexto(info, f, wi) + 4);
        }
        Banda b;
        TituloBloco(b, 1, QStringLiteral("DADOS ADICIONAIS"));
        b.caixa({0, 4, X(130), h});
        b.texto({X(1), 4.3, wi, 2.5}, QStringLiteral("INFORMAÇÕES COMPLEMENTARES"), Sans(5));
        b.texto({X(1), 7, wi, h - 3}, info, f);
        b.caixa({X(130), 4, X(70), h});
        b.texto({X(131), 4.3, X(68), 2.5}, QStringLiteral("RESERVADO AO FISCO"), Sans(5));
        // The box starts at 4 mm, below the gap and the title, so the band is that much higher
        // than the box.
        b.altura = h + 4;
        r.sumario.push_back(std::move(b));
    }

    r.rodapePagina = [&, X](int pagina) {
        Banda b;
        double y = 0;
        // Mirrors the condition of the page header. The cut line comes first here, because the
        // stub lies below the body: it spans 3 to 21, and the text line starts after 22. This
        // makes the footer of the first sheet 26 mm high against 4 on the others.
        if (pagina == 1 && PosCanhoto == TPosRecibo::prRodape) {
            Tracejado(b, 1);
            canhoto(b, 3);
            y = 22;
        }
        b.texto({0, y + 0.5, X(120), 3.5}, FromUtf8(Sistema), Sans(5.5), Qt::AlignLeft, Ajuste::Encolher);
        b.texto({X(120), y + 0.5, X(80), 3.5}, FromUtf8(Site), Sans(5.5), Qt::AlignRight, Ajuste::Encolher);
        b.altura = y + 4;
        return b;
    };
    return r.compor();
}

// Puts the whole label into a single band with a running y, so there are no page callbacks and no
// item table. It is reached through Compor when Etiqueta is set and directly from the Resumido
// methods. With both notices the content is 95 mm high, inside the 144 mm that the 3 mm margins
// leave.
Documento TKitNFeDANFeRL::ComporResumido(const TNFe& nfe)
{
    const auto& ide = nfe.Ide;
    const auto& em = nfe.Emit;
    const auto& de = nfe.Dest;
    const QString chave = FromUtf8(pdv::OnlyNumber(nfe.infNFe.ID));
    Relatorio r;
    r.titulo = QStringLiteral("NF-e ") + chave;
    // The label form: 100 x 150 mm (the usual shipping label).
    r.pagina = Pagina::A4({3, 3, 3, 3});
    // Replaces the A4 size while keeping the 3 mm margins, and must come before the width is read:
    // w is then 94 mm. The margin properties of the object are not used for the label.
    r.pagina.tamanho = {100, 150};
    const double w = r.pagina.larguraUtil();
    Banda b;
    double y = 0;
    b.texto({0, y, w, 6}, QStringLiteral("DANFE SIMPLIFICADO - ETIQUETA"), Sans(10, true), Qt::AlignHCenter,
            Ajuste::Encolher);
    y += 7;
    // On the label the notices are ordinary lines that push the rest down, by 6 and 5 mm, instead
    // of marks lying under the content as on the full sheet.
    if (Cancelada) {
        b.texto({0, y, w, 6}, QStringLiteral("NF-e CANCELADA"), Sans(10, true), Qt::AlignHCenter);
        y += 6;
    }
    if (ide.tpAmb == pdv::dfe::taHomologacao) {
        b.texto({0, y, w, 5}, QStringLiteral("AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"), Sans(7, true),
                Qt::AlignHCenter, Ajuste::Encolher);
        y += 5;
    }
    if (chave.size() == 44) b.add(Code128{{2, y, w - 4, 12}, chave});
    // The space for the bars is kept even when the key is incomplete, so the fields below stay at
    // the same height.
    y += 13;
    Campo(b, 0, y, w, 7, QStringLiteral("CHAVE DE ACESSO"), FromUtf8(pdv::dfe::FormatarChaveAcesso(chave.toStdString())),
          Qt::AlignHCenter, 7, true);
    y += 7;
    const auto& pr = nfe.procNFe;
    // Reads the protocol from procNFe alone: the Protocolo property and the contingency notice
    // used by Compor have no part in the label.
    Campo(b, 0, y, w, 7, QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"),
          FromUtf8(pr.nProt) + (pdv::IsZeroDate(pr.dhRecbto) ? QString() : QStringLiteral(" - ") + FromUtf8(pdv::FormatBrDateTime(pr.dhRecbto))),
          Qt::AlignHCenter);
    y += 7;
    Campo(b, 0, y, w / 4, 7, QStringLiteral("TIPO"), ide.tpNF == pdv::dfe::tnSaida ? QStringLiteral("1 - SAÍDA") : QStringLiteral("0 - ENTRADA"));
    Campo(b, w / 4, y, w / 4, 7, QStringLiteral("NÚMERO"), NumeroNF(ide.nNF, FormatarNumeroDocumento));
    Campo(b, w / 2, y, w / 4, 7, QStringLiteral("SÉRIE"), QString::number(ide.serie));
    Campo(b, 3 * w / 4, y, w / 4, 7, QStringLiteral("EMISSÃO"), Data(ide.dEmi));
    y += 7;
    // Draws one party and moves the shared y by 3 + 7 + 7 = 17 mm, so the order of the calls is
    // the order on the label.
    auto parte = [&](const QString& titulo, const std::string& nome, const std::string& doc, const std::string& ie,
                     const std::string& uf) {
        TituloBloco(b, y, titulo);
        y += 3;
        Campo(b, 0, y, w, 7, QStringLiteral("NOME / RAZÃO SOCIAL"), FromUtf8(nome));
        y += 7;
        Campo(b, 0, y, w * 0.45, 7, QStringLiteral("CNPJ / CPF"), FromUtf8(FormatarCNPJouCPF(doc)));
        Campo(b, w * 0.45, y, w * 0.4, 7, QStringLiteral("INSCRIÇÃO ESTADUAL"), FromUtf8(ie));
        Campo(b, w * 0.85, y, w * 0.15, 7, QStringLiteral("UF"), FromUtf8(uf));
        y += 7;
    };
    parte(QStringLiteral("EMITENTE"), ManterNomeImpresso(em.xNome, em.xFant), em.CNPJCPF, em.IE, em.EnderEmit.UF);
    parte(QStringLiteral("DESTINATÁRIO"), de.xNome, de.CNPJCPF, de.IE, de.EnderDest.UF);
    // The box starts 1 mm lower to separate the total from the recipient and is 8 mm high, which
    // makes up the 9 added to y.
    Campo(b, 0, y + 1, w, 8, QStringLiteral("VALOR TOTAL DA NOTA"), QStringLiteral("R$ ") + pdv::MoedaBr(nfe.Total.ICMSTot.vNF),
          Qt::AlignRight, 10, true);
    y += 9;
    b.altura = y;
    r.sumario.push_back(std::move(b));
    return r.compor();
}

// Goes through the same Compor as the PDF variants, so paper and file share one layout, including
// the switch to the label when Etiqueta is set.
void TKitNFeDANFeRL::ImprimirDANFE(const TNFe* nfe) { Enviar(*this, Compor(DocumentoOuPrimeiro(nfe))); }

void TKitNFeDANFeRL::ImprimirDANFEResumido(const TNFe* nfe) { Enviar(*this, ComporResumido(DocumentoOuPrimeiro(nfe))); }

void TKitNFeDANFeRL::ImprimirDANFEPDF(const TNFe* nfe)
{
    // The document is resolved once and used both for the content and for the file name, so the
    // key in the name belongs to the document that was printed. The name is the digits of the key
    // followed by -nfe.pdf.
    const TNFe& n = DocumentoOuPrimeiro(nfe);
    arquivoPDF_ = Gravar(*this, Compor(n), FromUtf8(pdv::OnlyNumber(n.infNFe.ID)) + QStringLiteral("-nfe.pdf")).toStdString();
}

// Writes to the device supplied by the caller and leaves arquivoPDF_ as it was, as do the other
// variants that take a device or a stream.
void TKitNFeDANFeRL::ImprimirDANFEPDF(QIODevice& saida, const TNFe* nfe) { GravarPDF(Compor(DocumentoOuPrimeiro(nfe)), saida); }

void TKitNFeDANFeRL::ImprimirDANFEPDF(std::ostream& saida, const TNFe* nfe)
{
    GravarNoFluxo(Compor(DocumentoOuPrimeiro(nfe)), saida);
}

void TKitNFeDANFeRL::ImprimirDANFEResumidoPDF(std::ostream& saida, const TNFe* nfe)
{
    GravarNoFluxo(ComporResumido(DocumentoOuPrimeiro(nfe)), saida);
}

void TKitNFeDANFeRL::ImprimirDANFEResumidoPDF(const TNFe* nfe)
{
    const TNFe& n = DocumentoOuPrimeiro(nfe);
    // Builds the same file name that ImprimirDANFEPDF gives to this document, so the name does not
    // tell the two forms apart.
    arquivoPDF_ = Gravar(*this, ComporResumido(n), FromUtf8(pdv::OnlyNumber(n.infNFe.ID)) + QStringLiteral("-nfe.pdf")).toStdString();
}

void TKitNFeDANFeRL::ImprimirDANFEResumidoPDF(QIODevice& saida, const TNFe* nfe)
{
    GravarPDF(ComporResumido(DocumentoOuPrimeiro(nfe)), saida);
}

// Checks that an event object is assigned before it looks for the document. The event methods call
// it in a statement of its own, ahead of dereferencing EventoNFe, and that order is what turns a
// missing event into an exception instead of a null access.
const TNFe* TKitNFeDANFeRL::NFeDoEvento(const TNFe* nfe) const
{
    if (!EventoNFe) throw EKitNFeException("Objeto de evento não atribuído.");
    return &DocumentoOuPrimeiro(nfe);
}

void TKitNFeDANFeRL::ImprimirEVENTO(const TNFe* nfe)
{
    const TNFe* n = NFeDoEvento(nfe);
    Enviar(*this, RelatorioEvento(*this, *n, *EventoNFe).compor());
}

namespace {

// Names the file after the key, the event type and its sequence number: type 110111 with sequence
// 1 ends in -110111-1-procEventoNFe.pdf. The first event stands for the whole batch, and with no
// event at all the name holds just the key.
QString NomeEvento(const TNFe& n, const TEventoNFe& ev)
{
    QString nome = FromUtf8(pdv::OnlyNumber(n.infNFe.ID));
    if (ev.Evento.Count() > 0)
        nome += QLatin1Char('-') + FromUtf8(pdv::OnlyNumber(ev.Evento[0].InfEvento.TipoEvento())) + QLatin1Char('-') +
                QString::number(ev.Evento[0].InfEvento.nSeqEvento);
    return nome + QStringLiteral("-procEventoNFe.pdf");
}

// Takes the values from the reply, not from the request. Year 24, model 55, series 1 and numbers
// 10 to 12 give 2455001000000010000000012-procInutNFe.pdf. The zero padding gives series and
// numbers a fixed width, so the parts can be told apart without separators.
QString NomeInutilizacao(const TinutNFe& i)
{
    const auto& r = i.RetInutNFe;
    return QStringLiteral("%1%2%3%4%5-procInutNFe.pdf")
        .arg(r.ano)
        .arg(r.Modelo)
        .arg(r.Serie, 3, 10, QLatin1Char('0'))
        .arg(r.nNFIni, 9, 10, QLatin1Char('0'))
        .arg(r.nNFFin, 9, 10, QLatin1Char('0'));
}

}  // namespace

void TKitNFeDANFeRL::ImprimirEVENTOPDF(const TNFe* nfe)
{
    const TNFe* n = NFeDoEvento(nfe);
    // The report and the file name are built from the same document and event, so the two agree.
    arquivoPDF_ = Gravar(*this, RelatorioEvento(*this, *n, *EventoNFe).compor(), NomeEvento(*n, *EventoNFe)).toStdString();
}

void TKitNFeDANFeRL::ImprimirEVENTOPDF(QIODevice& saida, const TNFe* nfe)
{
    const TNFe* n = NFeDoEvento(nfe);
    GravarPDF(RelatorioEvento(*this, *n, *EventoNFe).compor(), saida);
}

void TKitNFeDANFeRL::ImprimirINUTILIZACAO(const TNFe* nfe)
{
    // Checked before InutNFe is dereferenced below. Unlike the event methods, nfe is passed on as
    // it came, without DocumentoOuPrimeiro, so a null pointer reaches the report: an inutilização
    // covers a range of numbers and needs no issued document.
    if (!InutNFe) throw EKitNFeException("Objeto de inutilização não atribuído.");
    Enviar(*this, RelatorioInutilizacao(*this, nfe, *InutNFe).compor());
}

void TKitNFeDANFeRL::ImprimirINUTILIZACAOPDF(const TNFe* nfe)
{
    // Has to come first, because both the report and the file name read *InutNFe.
    if (!InutNFe) throw EKitNFeException("Objeto de inutilização não atribuído.");
    arquivoPDF_ = Gravar(*this, RelatorioInutilizacao(*this, nfe, *InutNFe).compor(), NomeInutilizacao(*InutNFe)).toStdString();
}

void TKitNFeDANFeRL::ImprimirINUTILIZACAOPDF(QIODevice& saida, const TNFe* nfe)
{
    // The exception leaves before anything has been written to the caller's device.
    if (!InutNFe) throw EKitNFeException("Objeto de inutilização não atribuído.");
    GravarPDF(RelatorioInutilizacao(*this, nfe, *InutNFe).compor(), saida);
}

}  // namespace pdv::peripherals
