/*
 * Builds payment stubs for the instalments of a sale and renders them as receipt-roll text, PDF or
 * image. LerCarne loads the company and the instalments into a TCarne, and the renderers work from
 * that structure without touching the database. PDF and image share DesenhaCarne, which scales its
 * text and spacing by the resolution of the painter's device, so both give the same layout. An
 * instalment's printed number is its position in the loaded list, so the order and filter of the
 * query decide it.
 */
#include "receivables/uCarne.h"

#include "core/Udados.h"
#include "peripherals/posprinter/KitTagProcessor.h"
#include "platform/db/Query.h"
#include "platform/host/PrivateFiles.h"
#include "platform/kit/KitQtTexto.h"

#include <QFile>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QSaveFile>

#include <stdexcept>

namespace pdv::receivables {

namespace {

// Outside text printed through the tag language.
std::string tag(const QString& t) { return pdv::peripherals::EscaparTags(t.toStdString()); }
// Pads to at least four digits and never cuts: 7 gives "0007", 12345 stays "12345".
QString codigo4(int c) { return QStringLiteral("%1").arg(c, 4, 10, QChar(u'0')); }

// A trade name made only of spaces counts as missing, and the legal name is used instead.
QString nomeEmpresa(const TCarneEmpresa& e) { return e.FANTASIA.trimmed().isEmpty() ? e.RAZAO : e.FANTASIA; }

// Adds a separator only together with the part that follows it: "RUA A", "10" and "CENTRO" give
// "RUA A, 10 - CENTRO", and without a number "RUA A - CENTRO". With all parts blank the result is
// empty, which the roll layout tests to leave the line out.
QString enderecoEmpresa(const TCarneEmpresa& e)
{
    QString t = e.ENDERECO.trimmed();
    if (!e.NUMERO.trimmed().isEmpty()) t += QStringLiteral(", ") + e.NUMERO.trimmed();
    if (!e.BAIRRO.trimmed().isEmpty()) t += QStringLiteral(" - ") + e.BAIRRO.trimmed();
    return t;
}

QString cidadeEmpresa(const TCarneEmpresa& e)
{
    QString t = e.CIDADE.trimmed();
    if (!e.UF.trimmed().isEmpty()) t += u'-' + e.UF.trimmed();
    if (!e.FONE.trimmed().isEmpty()) t += QStringLiteral("  Fone: ") + e.FONE.trimmed();
    return t;
}

// The index is 0-based and the printed number 1-based: index 1 of 3 instalments gives "2/3".
QString parcelaDe(const TCarne& c, std::size_t i)
{
    return QString::number(i + 1) + u'/' + QString::number(c.Parcelas.size());
}

}  // namespace

// The result can have an empty company, no instalments, or both; missing rows raise no error here.
TCarne LerCarne(pdv::core::TDados& dados, int idVenda, const QString& opcao)
{
    TCarne c;
    pdv::db::Query e(dados.Conexao, QStringLiteral("select * from EMPRESA where CODIGO = :c"));
    e.setParam(QStringLiteral("c"), dados.idEmpresa);
    e.open();
    if (!e.eof()) {
        auto t = [&](const char* col) { return e.text(QString::fromLatin1(col)); };
        // Filled by position, so this order must match the field order of TCarneEmpresa. All
        // fields are QString, and a swapped pair would still compile.
        c.Empresa = {t("FANTASIA"), t("RAZAO"),  t("CNPJ"), t("ENDERECO"), t("NUMERO"),
                     t("BAIRRO"),   t("CIDADE"), t("UF"),   t("FONE"),     t("OBS_CARNE")};
    }
    e.close();
    // The left joins keep an instalment whose customer or seller row is missing; only the name
    // comes out empty. Sorting by CODIGO fixes the sequence from which the "1/3" numbering is
    // derived.
    pdv::db::Query q(dados.Conexao,
                     QStringLiteral("select c.CODIGO, c.FKCLIENTE, c.DOC, c.HISTORICO, c.DATA, c.DTVENCIMENTO, c.VALOR, "
                                    "p.RAZAO, v.NOME as VENDEDOR from CRECEBER c "
                                    "left join PESSOA p on p.CODIGO = c.FKCLIENTE "
                                    "left join VENDEDORES v on v.CODIGO = c.ID_VENDEDOR "
                                    "where c.FK_VENDA = :v and c.CARTAO = :o order by c.CODIGO"));
    q.setParam(QStringLiteral("v"), idVenda);
    q.setParam(QStringLiteral("o"), opcao);
    for (q.open(); !q.eof(); q.next()) {
        TCarneParcela p;
        p.CODIGO = q.asInt(QStringLiteral("CODIGO"));
        p.FKCLIENTE = q.asInt(QStringLiteral("FKCLIENTE"));
        p.DOC = q.text(QStringLiteral("DOC"));
        p.HISTORICO = q.text(QStringLiteral("HISTORICO"));
        p.RAZAO = q.text(QStringLiteral("RAZAO"));
        p.VENDEDOR = q.text(QStringLiteral("VENDEDOR"));
        p.DATA = q.value(QStringLiteral("DATA")).toDate();
        p.DTVENCIMENTO = q.value(QStringLiteral("DTVENCIMENTO")).toDate();
        p.VALOR = pdv::db::toCurrency(q.value(QStringLiteral("VALOR")), 2);
        c.Parcelas.push_back(p);
    }
    return c;
}

// Produces one complete stub per instalment, each ending in its own cut tag, and an empty string
// when there are none. Database text goes through tag(), so that characters in a name or note are
// not read as printer commands, while the literal tags are passed as they are.
std::string CarneBobina(const TCarne& carne, int colunas)
{
    std::string out;
    auto linha = [&](const std::string& l) { out += l + "\n"; };
    const TCarneEmpresa& e = carne.Empresa;
    for (std::size_t i = 0; i < carne.Parcelas.size(); ++i) {
        const TCarneParcela& p = carne.Parcelas[i];
        linha("</ce><n>" + tag(nomeEmpresa(e)) + "</n>");
        if (!enderecoEmpresa(e).isEmpty()) linha(tag(enderecoEmpresa(e)));
        if (!cidadeEmpresa(e).isEmpty()) linha(tag(cidadeEmpresa(e)));
        if (!e.CNPJ.trimmed().isEmpty()) linha("CNPJ: " + tag(e.CNPJ.trimmed()));
        linha("</linha_simples>");
        const QString titulo = FromUtf8(" CARNÊ DE PAGAMENTO ");
        // The title is centred in asterisks and the right side takes the odd one. The title has 20
        // characters, so 48 columns give 14 and 14, and 41 give 10 and 11. Taking the larger width
        // keeps both counts from going negative on a narrower roll.
        const int largura = std::max(colunas, int(titulo.length()));
        const int esquerda = (largura - int(titulo.length())) / 2;
        linha("<n>" + (QString(esquerda, u'*') + titulo + QString(largura - esquerda - titulo.length(), u'*')).toStdString() +
              "</n>");
        linha("</ae>Cliente...: " + codigo4(p.FKCLIENTE).toStdString() + "=>" + tag(p.RAZAO));
        linha("Vendedor..: " + tag(p.VENDEDOR));
        linha("Documento.: " + tag(p.DOC));
        linha("Parcela...: " + parcelaDe(carne, i).toStdString());
        linha("Emissao...: " + pdv::DataBr(p.DATA).toStdString());
        linha("Vencimento: " + pdv::DataBr(p.DTVENCIMENTO).toStdString());
        linha("<n>Valor.....: " + pdv::Reais(p.VALOR).toStdString() + "</n>");
        if (!e.OBS_CARNE.trimmed().isEmpty()) {
            linha("</linha_simples>");
            linha(tag(e.OBS_CARNE.trimmed()));
        }
        linha("</linha_simples>");
        linha("Pago em...: ____/____/______");
        linha("");
        linha("Assinatura:");
        linha("</linha_dupla>");
        linha("</corte>");
    }
    return out;
}

// Integer division rounded up: 7 instalments give (7 + 2) / 3 = 3 pages, 3 give 1, and none give
// 0.
int CarnePaginas(const TCarne& carne)
{
    return int((carne.Parcelas.size() + kCanhotosPorPagina - 1) / kCanhotosPorPagina);
}

// Works in the painter's device units and restores its pen and font at the end. A page past the
// last instalment is just painted white.
void DesenhaCarne(QPainter& p, const QRectF& area, const TCarne& carne, int pagina)
{
    p.save();
    p.fillRect(area, Qt::white);
    const double altura = area.height() / kCanhotosPorPagina;
    const double margem = area.width() * 0.03;
    const double dpi = p.device() ? p.device()->logicalDpiY() : 96.0;
    // Converts points to pixels by the device's resolution: 10 points become 13 pixels at 96 dpi
    // and 41 at 300. The minimum of 1 is there because QFont rejects a pixel size of zero.
    auto fonte = [&](double pontos, bool negrito) {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(std::max(1, int(pontos * dpi / 72.0)));
        f.setBold(negrito);
        return f;
    };
    const TCarneEmpresa& e = carne.Empresa;
    for (int k = 0; k < kCanhotosPorPagina; ++k) {
        // Maps the slot to an instalment: page 1, slot 2 is index 5, the sixth. On a partly filled
        // last page the break leaves the remaining slots blank.
        const std::size_t i = std::size_t(pagina) * kCanhotosPorPagina + k;
        if (i >= carne.Parcelas.size()) break;
        const TCarneParcela& par = carne.Parcelas[i];
        // The margin is 3% of the page width on all four sides, so neighbouring stubs are two
        // margins apart.
        const QRectF canhoto(area.left() + margem, area.top() + k * altura + margem, area.width() - 2 * margem,
                             altura - 2 * margem);
        QPen borda(Qt::black);
        // Keeps the line's visible thickness alike across devices: 1 unit at 96 dpi, about 3 at
        // 300.
        borda.setWidthF(std::max(1.0, dpi / 96.0));
        p.setPen(borda);
        p.drawRect(canhoto);
        // The customer's part on the left, the shop's counterfoil on the right.
        const double corte = canhoto.left() + canhoto.width() * 0.68;
        QPen tracejado = borda;
        tracejado.setStyle(Qt::DashLine);
        p.setPen(tracejado);
        p.drawLine(QPointF(corte, canhoto.top()), QPointF(corte, canhoto.bottom()));
        p.setPen(borda);

        const double linha = dpi * 0.19;
        // Draws one row per pair, top down. An empty text still advances y, so a missing address
        // or CNPJ leaves a gap and the rows below keep their place, unlike the roll layout, which
        // drops such lines. TextSingleLine turns line breaks into spaces, holding each text to its
        // row.
        auto bloco = [&](double x, double largura, const std::vector<std::pair<QString, bool>>& linhas) {
            double y = canhoto.top() + linha * 0.4;
            for (const auto& [texto, negrito] : linhas) {
                p.setFont(fonte(negrito ? 10 : 9, negrito));
                p.drawText(QRectF(x, y, largura, linha), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                           texto);
                y += linha;
            }
        };
        const double pad = dpi * 0.08;
        std::vector<std::pair<QString, bool>> principal = {
            {nomeEmpresa(e), true},
            {enderecoEmpresa(e), false},
            {cidadeEmpresa(e), false},
            {e.CNPJ.trimmed().isEmpty() ? QString() : QStringLiteral("CNPJ: ") + e.CNPJ.trimmed(), false},
            {QStringLiteral("Cliente: ") + codigo4(par.FKCLIENTE) + QStringLiteral(" - ") + par.RAZAO, false},
            {QStringLiteral("Vendedor: ") + par.VENDEDOR, false},
            {QStringLiteral("Documento: ") + par.DOC + QStringLiteral("    Parcela: ") + parcelaDe(carne, i), false},
            {QStringLiteral("Emissão: ") + pdv::DataBr(par.DATA), false},
            {QStringLiteral("Vencimento: ") + pdv::DataBr(par.DTVENCIMENTO) + QStringLiteral("    Valor: ") + pdv::Reais(par.VALOR),
             true},
            {e.OBS_CARNE.trimmed(), false},
        };
        bloco(canhoto.left() + pad, corte - canhoto.left() - 2 * pad, principal);
        bloco(corte + pad, canhoto.right() - corte - 2 * pad,
              {{nomeEmpresa(e), true},
               {QStringLiteral("Cliente: ") + codigo4(par.FKCLIENTE), false},
               {par.RAZAO, false},
               {QStringLiteral("Documento: ") + par.DOC, false},
               {QStringLiteral("Parcela: ") + parcelaDe(carne, i), false},
               {QStringLiteral("Vencimento: ") + pdv::DataBr(par.DTVENCIMENTO), false},
               {QStringLiteral("Valor: ") + pdv::Reais(par.VALOR), true},
               {QStringLiteral("Pago em: ____/____/______"), false},
               {QStringLiteral("Assinatura:"), false}});
    }
    p.restore();
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so an exception on
// the way leaves an existing file as it was.
void CarnePdf(const TCarne& carne, const QString& arquivo)
{
    // Names, documents and amounts of a customer: readable by this user only.
    QSaveFile saida(arquivo);
    if (!pdv::host::openPrivate(saida))
        throw std::runtime_error((FromUtf8("Não foi possível gravar o carnê em ") + arquivo).toStdString());
    {
        // The inner block makes the painter and the writer finish, and be destroyed, before the
        // file is checked and committed. The painter is declared after the writer so that it is
        // destroyed first.
        QPdfWriter w(&saida);
        w.setPageSize(QPageSize(QPageSize::A4));
        w.setResolution(300);
        // Without page margins, width() and height() below span the whole sheet; DesenhaCarne
        // applies its own margin.
        w.setPageMargins(QMarginsF(0, 0, 0, 0));
        w.setTitle(FromUtf8("Carnê"));
        QPainter p;
        if (!p.begin(&w))
            throw std::runtime_error((FromUtf8("Não foi possível gravar o carnê em ") + arquivo).toStdString());
        // A carnê without instalments counts 0 pages but still yields one blank sheet.
        const int paginas = std::max(1, CarnePaginas(carne));
        for (int i = 0; i < paginas; ++i) {
            // The writer already starts on its first page, so a new one is requested only from the
            // second on.
            if (i > 0) w.newPage();
            DesenhaCarne(p, QRectF(0, 0, w.width(), w.height()), carne, i);
        }
        p.end();
    }
    // commit also fails if an earlier write did, so errors during drawing surface here.
    if (saida.size() == 0 || !saida.commit())
        throw std::runtime_error((FromUtf8("Não foi possível gravar o carnê em ") + arquivo).toStdString());
}

QImage CarneImagem(const TCarne& carne, int pagina, int dpi)
{
    // The size goes from millimetres through inches to pixels: at 96 dpi, 210 x 297 mm gives 793 x
    // 1122.
    const QSizeF mm = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    QImage img(int(mm.width() / 25.4 * dpi), int(mm.height() / 25.4 * dpi), QImage::Format_RGB32);
    // Set before painting because DesenhaCarne takes font and row sizes from the image's logical
    // dpi; otherwise a larger `dpi` would enlarge the page but not the text.
    img.setDotsPerMeterX(int(dpi / 0.0254));
    img.setDotsPerMeterY(int(dpi / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    DesenhaCarne(p, QRectF(0, 0, img.width(), img.height()), carne, pagina);
    p.end();
    return img;
}

}  // namespace pdv::receivables
