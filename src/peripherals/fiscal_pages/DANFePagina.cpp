/*
 * Delivers composed documents to the printer, the preview, a PDF file or a stream, and lays out
 * the event and voiding printouts. RelatorioEvento and RelatorioInutilizacao stack bands from the
 * small builders in the anonymous namespace, each of which sets its own height so that the next
 * band starts below it. The caller then composes the report and passes the document to
 * SaidaPagina. Both reports keep a reference to the settings object for the footer, so they must
 * be composed while that object is alive.
 */
#include "peripherals/fiscal_pages/DANFePagina.h"

#include "dfe/KitDFeUtil.h"
#include "platform/kit/KitDateTime.h"
#include "platform/kit/KitStr.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

namespace pdv::peripherals {

using namespace pdv::report;

void SaidaPagina::Enviar(const TKitDFeReport& r, const Documento& d) const
{
    Impressao i;
    i.impressora = FromUtf8(r.Impressora);
    // A copy count of zero or less still prints one copy.
    i.copias = std::max(1, r.NumCopias());
    i.nomeTrabalho = d.titulo;
    i.configurar = OnConfigurarImpressora;
    if (r.MostraPreview) Visualizar(d, i);
    else Imprimir(d, i);
}

QString SaidaPagina::Gravar(TKitDFeReport& r, const Documento& d, const QString& nomePadrao)
{
    // Backslashes become slashes first, so that fileName() also drops the folders of a
    // Windows-style path on other systems: "..\x\nota.pdf" gives "nota.pdf".
    QString nome = QFileInfo(FromUtf8(r.NomeDocumento()).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    // An empty name, "." or ".." does not name a file, so the caller's default takes over.
    if (nome.isEmpty() || nome == QLatin1String("..") || nome == QLatin1String(".")) nome = nomePadrao;
    const QString pasta = QDir::cleanPath(FromUtf8(r.PathPDF()));
    // Both sides of the comparison below are absolute parent folders. The dummy "/x" makes
    // absolutePath() return pasta itself rather than its parent. Since nomePadrao does not go
    // through fileName(), this check is what stops a default name that contains a folder.
    const QString arquivo = QDir::cleanPath(QDir(pasta).filePath(nome));
    // The file stays inside the configured folder.
    if (QFileInfo(arquivo).absolutePath() != QFileInfo(pasta + QStringLiteral("/x")).absolutePath())
        throw ErroRelatorio(("Nome de arquivo PDF inválido: " + nome).toStdString());
    GravarPDF(d, arquivo);
    return arquivo;
}

void SaidaPagina::GravarNoFluxo(const Documento& d, std::ostream& saida)
{
    // The PDF is built completely in memory and then written in one go, because GravarPDF wants a
    // QIODevice and the caller has a standard stream. The stream state is tested after the write,
    // so a refused write raises instead of passing unnoticed.
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    GravarPDF(d, b);
    const QByteArray& pdf = b.data();
    saida.write(pdf.constData(), pdf.size());
    if (!saida) throw ErroRelatorio("Não foi possível gravar o PDF no fluxo de saída.");
}

void Campo(Banda& b, double x, double y, double w, double h, const QString& rotulo, const QString& valor,
           Qt::Alignment a, double pontos, bool negrito)
{
    b.caixa({x, y, w, h});
    b.texto({x + 0.6, y + 0.3, w - 1.2, 2.4}, rotulo, Sans(5), Qt::AlignLeft | Qt::AlignTop, Ajuste::Encolher);
    // The caption takes the top of the box and the value starts at 2.6. A box 7 high leaves 4.2
    // for the value; below a height of 4.8 the floor of 2 applies.
    const double alturaValor = std::max(2.0, h - 2.8);
    // A value area with room for fewer than two lines shrinks the text to fit; a taller one wraps
    // it.
    b.texto({x + 0.6, y + 2.6, w - 1.2, alturaValor}, valor, Sans(pontos, negrito), a | Qt::AlignTop,
            alturaValor < 2 * AlturaLinha(Sans(pontos)) ? Ajuste::Encolher : Ajuste::Quebrar);
}

QImage CarregarLogo(const std::string& arquivo)
{
    if (pdv::Trim(arquivo).empty()) return {};
    // QImage does not throw on a missing or unreadable file but stays null, so callers test
    // isNull() before drawing.
    QImage img(FromUtf8(pdv::Trim(arquivo)));
    return img;
}

namespace {

// A zero date prints as nothing rather than as the calendar's starting day.
QString DataHora(double d) { return pdv::IsZeroDate(d) ? QString() : FromUtf8(FormatarDataHora(d)); }

Banda Titulo(const QString& titulo, const QString& subtitulo)
{
    Banda b;
    // The bands here are drawn 200 wide, which is the 210 mm of an A4 sheet less the two 5 mm side
    // margins set by the reports below. Changing those margins means changing these widths too.
    b.altura = 16;
    b.texto({0, 0, 200, 7}, titulo, Sans(12, true), Qt::AlignHCenter | Qt::AlignTop, Ajuste::Encolher);
    b.texto({0, 7, 200, 8}, subtitulo, Sans(7), Qt::AlignHCenter | Qt::AlignTop);
    return b;
}

Banda Emitente(const TNFe& nfe)
{
    const auto& em = nfe.Emit;
    const auto& en = em.EnderEmit;
    Banda b;
    b.altura = 20;
    b.caixa({0, 0, 200, 18});
    b.texto({2, 1, 196, 5}, FromUtf8(em.xNome), Sans(9, true), Qt::AlignLeft, Ajuste::Encolher);
    b.texto({2, 6.5, 196, 4},
            FromUtf8(pdv::Trim(en.xLgr) + ", " + pdv::Trim(en.nro) + " " + pdv::Trim(en.xCpl) + " - " + pdv::Trim(en.xBairro) +
              " - " + pdv::Trim(en.xMun) + "/" + pdv::Trim(en.UF) + " - CEP " + FormatarCEP(en.CEP)),
            Sans(7), Qt::AlignLeft, Ajuste::Encolher);
    b.texto({2, 11, 196, 4},
            QStringLiteral("CNPJ/CPF: ") + FromUtf8(FormatarCNPJouCPF(em.CNPJCPF)) + QStringLiteral("   IE: ") +
                FromUtf8(FormatarIE(em.IE, en.UF)),
            Sans(7), Qt::AlignLeft, Ajuste::Encolher);
    return b;
}

Banda ChaveDocumento(const TNFe& nfe)
{
    Banda b;
    const QString chave = FromUtf8(pdv::OnlyNumber(nfe.infNFe.ID));
    b.altura = 26;
    // The barcode is drawn just for a complete key of 44 digits. The band keeps its height of 26
    // without it, so the boxes below stay in place.
    if (chave.size() == 44) b.add(Code128{{40, 1, 120, 10}, chave});
    Campo(b, 0, 12, 200, 7, QStringLiteral("CHAVE DE ACESSO"), FromUtf8(pdv::dfe::FormatarChaveAcesso(chave.toStdString())),
          Qt::AlignHCenter, 8, true);
    // Any model other than 65 is labelled NF-e.
    const QString modelo = nfe.Ide.modelo == 65 ? QStringLiteral("NFC-e") : QStringLiteral("NF-e");
    Campo(b, 0, 19, 100, 6, modelo, QStringLiteral("Nº %1   Série %2").arg(nfe.Ide.nNF).arg(nfe.Ide.serie));
    Campo(b, 100, 19, 100, 6, QStringLiteral("EMISSÃO"), DataHora(nfe.Ide.dEmi));
    return b;
}

// Prints label and value rows, each as tall as its wrapped value needs. The value is measured at
// 150 but drawn 155 wide, which leaves slack against an unexpected extra line. Ten rows at the
// minimum of 4.5 end at 45, the closing rule sits at 46 and the band is 47 high.
Banda Linhas(const QList<QPair<QString, QString>>& l)
{
    Banda b;
    double y = 0;
    for (const auto& [r, v] : l) {
        const double h = std::max(4.5, AlturaTexto(v, Sans(8), 150) + 1);
        b.texto({0, y, 45, h}, r, Sans(8, true));
        b.texto({45, y, 155, h}, v, Sans(8));
        y += h;
    }
    b.altura = y + 2;
    b.linha({0, y + 1}, {200, y + 1});
    return b;
}

Banda Bloco(const QString& titulo, const QString& texto)
{
    Banda b;
    // The frame starts at 5, under the title, and is h high, so a band of h + 7 leaves a gap of 2
    // after it.
    const double h = AlturaTexto(texto, Sans(8), 196) + 2;
    b.texto({0, 0, 200, 5}, titulo, Sans(9, true), Qt::AlignHCenter);
    b.caixa({0, 5, 200, h});
    b.texto({2, 6, 196, h}, texto, Sans(8));
    b.altura = h + 7;
    return b;
}

Banda Rodape(const TKitDFeReport& r)
{
    Banda b;
    b.altura = 5;
    b.texto({0, 1, 120, 4}, FromUtf8(r.Sistema), Sans(6), Qt::AlignLeft, Ajuste::Encolher);
    b.texto({120, 1, 80, 4}, FromUtf8(r.Site), Sans(6), Qt::AlignRight, Ajuste::Encolher);
    return b;
}

}  // namespace

Relatorio RelatorioEvento(const TKitDFeDANFeReport& r, const TNFe& nfe, const TEventoNFe& ev)
{
    Relatorio rel;
    rel.pagina = Pagina::A4({5, 5, 5, 5});
    rel.titulo = QStringLiteral("Evento ") + FromUtf8(pdv::OnlyNumber(nfe.infNFe.ID));
    // Just the first event of the batch is printed. With none, the page still comes out with the
    // generic title, the issuer and the key.
    const bool temEvento = ev.Evento.Count() > 0;
    const QString descricao = temEvento ? FromUtf8(DescricaoDoEvento(ev.Evento[0].InfEvento)) : QString();
    rel.sumario.push_back(Titulo(descricao.isEmpty() ? QStringLiteral("EVENTO DA NF-e") : descricao.toUpper(),
                                 QStringLiteral("Não possui valor fiscal, simples representação do evento indicado "
                                                "abaixo. CONSULTE A AUTENTICIDADE NO SITE DA SEFAZ AUTORIZADORA")));
    rel.sumario.push_back(Emitente(nfe));
    rel.sumario.push_back(ChaveDocumento(nfe));
    if (temEvento) {
        const auto& inf = ev.Evento[0].InfEvento;
        const auto& ret = ev.Evento[0].RetInfEvento;
        const std::string chave = pdv::OnlyNumber(nfe.infNFe.ID);
        // When the event has no issuing body, the first two digits of the access key, the state
        // code, stand in: a key starting with 35 gives 35. A key with fewer than two digits gives
        // 0, which also keeps std::stoi away from an empty string.
        const int orgao = inf.cOrgao() != 0 ? inf.cOrgao() : (chave.size() >= 2 ? std::stoi(chave.substr(0, 2)) : 0);
        rel.sumario.push_back(Linhas({
            {QStringLiteral("Evento:"), FromUtf8(inf.TipoEvento())},
            {QStringLiteral("Descrição:"), FromUtf8(DescricaoDoEvento(inf))},
            {QStringLiteral("Órgão:"), QString::number(orgao)},
            {QStringLiteral("Ambiente:"), ret.tpAmb == pdv::dfe::taProducao ? QStringLiteral("PRODUÇÃO")
                                                                             : QStringLiteral("HOMOLOGAÇÃO - SEM VALOR FISCAL")},
            {QStringLiteral("Data do evento:"), DataHora(inf.dhEvento)},
            {QStringLiteral("Sequência:"), QString::number(inf.nSeqEvento)},
            {QStringLiteral("Versão:"), FromUtf8(inf.versaoEvento)},
            {QStringLiteral("Status:"), FromUtf8(ret.xMotivo)},
            {QStringLiteral("Protocolo:"), FromUtf8(ret.nProt)},
            {QStringLiteral("Registro:"), DataHora(ret.dhRegEvento)},
        }));
        if (!inf.detEvento.xJust.empty()) rel.sumario.push_back(Bloco(QStringLiteral("JUSTIFICATIVA"), FromUtf8(inf.detEvento.xJust)));
        if (!inf.detEvento.xCorrecao.empty()) {
            rel.sumario.push_back(Bloco(QStringLiteral("CORREÇÃO"), FromUtf8(inf.detEvento.xCorrecao)));
            // The conditions of use the NF-e layout fixes for the correction
            // letter event (xCondUso).
            rel.sumario.push_back(Bloco(
                QStringLiteral("CONDIÇÕES DE USO"),
                QStringLiteral("A Carta de Correção é disciplinada pelo § 1º-A do art. 7º do Convênio S/N, de 15 de "
                               "dezembro de 1970 e pode ser utilizada para regularização de erro ocorrido na "
                               "emissão de documento fiscal, desde que o erro não esteja relacionado com: I - as "
                               "variáveis que determinam o valor do imposto tais como: base de cálculo, alíquota, "
                               "diferença de preço, quantidade, valor da operação ou da prestação; II - a correção "
                               "de dados cadastrais que implique mudança do remetente ou do destinatário; III - a "
                               "data de emissão ou de saída.")));
        }
    }
    // The footer captures r by reference and runs while pages are composed, so r must outlive that
    // step.
    rel.rodapePagina = [&r](int) { return Rodape(r); };
    return rel;
}

Relatorio RelatorioInutilizacao(const TKitDFeDANFeReport& r, const TNFe* nfe, const TinutNFe& inut)
{
    // The values come from the reply to the voiding request, not from the request itself.
    const auto& x = inut.RetInutNFe;
    Relatorio rel;
    rel.pagina = Pagina::A4({5, 5, 5, 5});
    rel.titulo = QStringLiteral("Inutilização de numeração");
    rel.sumario.push_back(Titulo(QStringLiteral("INUTILIZAÇÃO DE NUMERAÇÃO DA NF-E"),
                                 QStringLiteral("Não possui valor fiscal, simples representação do fato indicado "
                                                "abaixo. CONSULTE A AUTENTICIDADE NO SITE DA SEFAZ AUTORIZADORA")));
    // A voiding concerns numbers that have no document, so the issuer block appears just when the
    // caller has a document to take it from.
    if (nfe) rel.sumario.push_back(Emitente(*nfe));
    rel.sumario.push_back(Linhas({
        {QStringLiteral("Órgão:"), QString::number(x.cUF)},
        {QStringLiteral("Ambiente:"), x.tpAmb == pdv::dfe::taProducao ? QStringLiteral("PRODUÇÃO")
                                                                       : QStringLiteral("HOMOLOGAÇÃO - SEM VALOR FISCAL")},
        {QStringLiteral("Ano:"), QString::number(x.ano)},
        {QStringLiteral("Modelo:"), QString::number(x.Modelo)},
        {QStringLiteral("Série:"), QString::number(x.Serie)},
        {QStringLiteral("Números inutilizados:"), QStringLiteral("%1 a %2").arg(x.nNFIni).arg(x.nNFFin)},
        {QStringLiteral("Status:"), QString::number(x.cStat) + QStringLiteral(" - ") + FromUtf8(x.xMotivo)},
        {QStringLiteral("Protocolo:"), FromUtf8(x.nProt) + QLatin1Char(' ') + DataHora(x.dhRecbto)},
    }));
    if (!x.xJust.empty()) rel.sumario.push_back(Bloco(QStringLiteral("JUSTIFICATIVA"), FromUtf8(x.xJust)));
    rel.rodapePagina = [&r](int) { return Rodape(r); };
    return rel;
}

}  // namespace pdv::peripherals
