/*
 * Keeps PIX charges and received payments in the database, runs slow requests off the window's
 * thread, and makes the QR pictures and the printed details page. A charge row is written as 'A',
 * becomes 'P' once it has a code to show, and ends as 'R' when received or 'X' when closed;
 * CobrancasAbertas finds those still 'A' or 'P'. Both ways of writing a charge take their key from
 * gravarCobrancaNaFaixa, within the sale's own range. On receipt the PIX row is written before the
 * charge turns 'R', so a stop in between can be taken up again.
 */
#include "pix/telas/PixComum.h"

#include "core/Udados.h"
#include "pix/QRCode.h"
#include "pix/AmbientePix.h"
#include "platform/db/Query.h"
#include "platform/db/Retentativa.h"
#include "platform/db/Transaction.h"
#include "platform/host/PrivateFiles.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/kit/KitStr.h"
#include "platform/report/Relatorio.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <QPushButton>

namespace pdv::pix {

// Waits for a request still running: its thread uses this object and contexto_, and destroying a
// std::thread that is still joinable ends the program.
TrabalhoPix::~TrabalhoPix()
{
    if (thread_.joinable()) thread_.join();
}

// Runs pedido on a new thread, then depois on the thread contexto_ lives in, through its event
// loop. pedido must not touch widgets and must catch its own exceptions, since one that escapes a
// std::thread ends the program. A call made while an earlier pedido is running blocks until that
// one finishes.
void TrabalhoPix::executar(std::function<void()> pedido, std::function<void()> depois)
{
    if (thread_.joinable()) thread_.join();
    // Set before the thread starts, so there is no moment when a request runs unmarked. It stays
    // set until the event loop delivers the answer, not merely until pedido returns.
    ocupado_ = true;
    thread_ = std::thread([this, pedido = std::move(pedido), depois = std::move(depois)]() mutable {
        pedido();
        // The owner joins this thread before it goes, so the context is
        // alive while the answer is posted to it.
        QMetaObject::invokeMethod(
            contexto_,
            [this, depois = std::move(depois)] {
                // Cleared before depois runs, so depois sees the object free and may itself call
                // executar for the next request.
                ocupado_ = false;
                depois();
            },
            Qt::QueuedConnection);
    });
}

EmpresaPix lerEmpresaPix(pdv::core::TDados& dados)
{
    EmpresaPix e;
    pdv::db::Query q(dados.Conexao, QStringLiteral("select * from EMPRESA where CODIGO = :c"));
    q.setParam("c", dados.idEmpresa);
    q.open();
    // No company row: the caller gets the defaults and must look at encontrada before using the
    // other fields.
    if (q.eof()) return e;
    e.encontrada = true;
    const QVariant modo = q.value("API_PIX_BANCO");
    // A null column becomes -1, which keeps "not filled in" apart from a stored 0.
    e.apiPixBanco = modo.isNull() ? -1 : modo.toInt();
    e.ambiente = q.asInt("API_PIX_AMBIENTE");
    e.tipoChave = q.asInt("API_PIX_TIPO_CHAVE_PIX");
    // Only an exact capital S turns a road on; any other text leaves it off.
    e.usaBB = q.text("USAAPIPIX_BB") == u"S";
    e.usaProvedor = q.text("USAAPIPIX_MERCADOPAGO") == u"S";
    e.basicBB = q.text("BASICTOKEN_BB").trimmed();
    e.appKeyBB = q.text("APPKEY_BB").trimmed();
    e.chaveBB = q.text("CHAVE_PIX_BB").trimmed();
    e.chavePix = q.text("CHAVE_PIX").trimmed();
    e.tokenProvedor = q.text("ACCESSTOKEN_MERCADOPAGO").trimmed();
    e.cnpj = q.text("CNPJ");
    e.razao = q.text("RAZAO");
    e.fantasia = q.text("FANTASIA");
    e.ie = q.text("IE");
    e.endereco = q.text("ENDERECO");
    e.numero = q.text("NUMERO");
    e.bairro = q.text("BAIRRO");
    e.cidade = q.text("CIDADE");
    e.uf = q.text("UF");
    e.cep = q.text("CEP");
    e.fone = q.text("FONE");
    e.email = q.text("EMAIL");
    q.close();
    // The logo file is a setting of the company's parameters row.
    e.logomarca = dados.Conexao
                      .scalar(QStringLiteral("select LOGOMARCA from VENDAS_PARAMETROS where EMPRESA = :c"),
                              {{"c", dados.idEmpresa}})
                      .toString();
    return e;
}

void RegistrarLogPix(const AmbientePix& ambiente, const QString& linha)
{
    QString l = linha;
    // Database errors can span several lines; turning the breaks into spaces keeps one entry to
    // one line of the log.
    l.replace(u'\r', u' ').replace(u'\n', u' ');
    pdv::host::appendPrivateFile(ambiente.arquivo(QStringLiteral("LogPIX.txt")),
                                 (QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) + u' ' + l + u'\n')
                                     .toUtf8());
}

namespace {

// A charge's key is drawn from its sale's: the sale's key modulo
// kFaixasDeCobranca picks a range of kChavesPorFaixa keys and the charge
// takes the next one free in it (the position). The primary key is then the
// one index a charge's row is written to, with no sequence stepped: it is
// unique across the terminals (two that meet on a key: the unique key
// refuses one, which takes the next), it finds a sale's charges (a range of
// it) and, through the txid that carries the sale and the position, a
// charge by its txid. Keys the sequence GEN_PIX_COBRANCA gave before stay
// at or below its value, which nothing steps any more.
constexpr qint64 kFaixasDeCobranca = 1000000;
// For example, sale 1234567 modulo 1000000 is 234567, so its range starts at 469134000 and its
// charges take 469134001 to 469135999. The highest key possible is 999999 * 2000 + 1999 =
// 1999999999, which still fits an int; raising either constant can break the int casts below.
constexpr qint64 kChavesPorFaixa = 2000;

qint64 inicioDaFaixaDaVenda(int venda)
{
    // The second modulo brings a negative sale into range: -5 gives 999995, not -5. Sales 1000000
    // apart share a range (7 and 1000007 both start at 14000), so a search by range must test
    // FK_VENDA as well.
    return ((qint64(venda) % kFaixasDeCobranca + kFaixasDeCobranca) % kFaixasDeCobranca) * kChavesPorFaixa;
}

// Writes the row with inserir(codigo, posicao) in one durable commit and
// returns its key.
int gravarCobrancaNaFaixa(pdv::core::TDados& dados, int venda, const std::function<void(int, int)>& inserir)
{
    pdv::db::Connection& db = dados.Conexao;
    const qint64 inicio = inicioDaFaixaDaVenda(venda);
    for (int tentativa = 1;; ++tentativa) {
        pdv::db::Transaction tx(db);
        // In a transaction of our own each try sees what the others
        // committed meanwhile; inside the caller's, the next key is tried.
        const qint64 maior = db.scalar(QStringLiteral("select max(CODIGO) from PIX_COBRANCA where CODIGO > :i and "
                                                      "CODIGO < :f"),
                                       {{"i", inicio}, {"f", inicio + kChavesPorFaixa}})
                                 .toLongLong();
        // An empty range gives a null max, read as 0; the difference is then zero or negative and
        // is raised to 0, so the first charge takes position 1. With three charges there, a
        // transaction of our own takes 4 on each try unless the max has moved, while a nested one
        // tries 4, then 5, then 6.
        const qint64 posicao = std::max<qint64>(maior - inicio, 0) + (tx.outermost() ? 1 : tentativa);
        // Position 2000 would already be the start of the next sale's range, so 1999 is the last
        // one allowed.
        if (posicao >= kChavesPorFaixa)
            throw std::runtime_error(QStringLiteral("a venda %1 já tem cobranças PIX demais").arg(venda).toStdString());
        std::optional<pdv::db::Savepoint> sp;
        // Inside a caller's transaction a refused insert is undone back to this savepoint, which
        // spares the work the caller had done before it.
        if (!tx.outermost()) sp.emplace(db, QStringLiteral("PDV_COBRANCA"));
        try {
            // inserir may run more than once, with a different key each time, so it must do
            // nothing that a rollback and a second run would leave doubled.
            inserir(int(inicio + posicao), int(posicao));
        } catch (const pdv::db::DbError& e) {
            // Only a key already taken or a clash with another transaction is worth another try.
            // Other errors, and the last allowed try, go on to the caller.
            if (!(e.isUniqueViolation() || pdv::db::conflitoConcorrente(e)) || tentativa >= pdv::db::kTentativasConflito)
                throw;
            if (sp) {
                sp->rollback();
                tx.commit();  // leaves the caller's transaction intact
            } else {
                tx.rollback();
                // Only a transaction of our own waits before the next try; a nested one goes
                // straight on to the next position.
                pdv::db::detail::pausaAntesDeRepetir(tentativa);
            }
            continue;
        }
        if (sp) sp->release();
        tx.commit();
        return int(inicio + posicao);
    }
}

}  // namespace

// Returns nothing on success and the operator's message on failure. The money has already arrived
// by now, so a database error is not thrown on: it is logged with the PIX id, sale and value,
// which leaves a trace to settle the payment by hand.
std::optional<QString> GravarPix(pdv::core::TDados& dados, const AmbientePix& ambiente, int venda, int vendaFpg,
                                 const QString& idPix, pdv::Currency valor)
{
    try {
        // A vendaFpg of zero or less is stored as null, meaning no payment line is linked yet, and
        // the value is rounded to cents.
        dados.InsereNumerado(QStringLiteral("PIX"), [&](int codigo) {
            dados.Conexao.execute(QStringLiteral("insert into PIX (CODIGO, FK_VENDA, FK_VENDA_FPG, ID_PIX, VALOR) "
                                                 "values (:c, :v, :f, :i, :valor)"),
                                  {{"c", codigo},
                                   {"v", venda},
                                   {"f", vendaFpg > 0 ? QVariant(vendaFpg) : QVariant()},
                                   {"i", idPix},
                                   {"valor", pdv::db::fromCurrency(valor.round2())}});
        });
        return std::nullopt;
    } catch (const std::exception& e) {
        const QString erro = QString::fromUtf8(e.what());
        RegistrarLogPix(ambiente, QStringLiteral("Falha ao gravar o PIX %1 da venda %2 (%3): %4")
                                      .arg(idPix)
                                      .arg(venda)
                                      .arg(pdv::Reais(valor), erro));
        return FromUtf8("O PIX %1 foi recebido, mas não foi gravado: %2").arg(idPix, erro);
    }
}

// Records a charge as 'A' and returns its key, which the later steps use to find the row. The txid
// given here can be provisional, as CobrancaMostrada overwrites it. The position in the range is
// ignored, unlike in AnotarCobrancaBanco, whose txid is built from it.
int RegistrarCobranca(pdv::core::TDados& dados, int venda, int vendaFpg, int caminho, const QString& txid,
                      pdv::Currency valor)
{
    return gravarCobrancaNaFaixa(dados, venda, [&](int codigo, int) {
        dados.Conexao.execute(QStringLiteral("insert into PIX_COBRANCA (CODIGO, FK_VENDA, FK_VENDA_FPG, CAMINHO, TXID, "
                                             "VALOR, SITUACAO, TERMINAL) values (:c, :v, :f, :k, :t, :valor, 'A', :term)"),
                              {{"c", codigo},
                               {"term", dados.Getcomputer()},
                               {"v", venda},
                               {"f", vendaFpg > 0 ? QVariant(vendaFpg) : QVariant()},
                               {"k", caminho},
                               {"t", txid},
                               {"valor", pdv::db::fromCurrency(valor.round2())}});
    });
}

void CobrancaMostrada(pdv::core::TDados& dados, int codigo, const QString& txid, const QString& payload)
{
    pdv::db::Transaction tx(dados.Conexao);
    // The status test keeps a late answer from reopening a charge already 'R' or 'X'; in that case
    // no row changes and no error is raised. A charge already 'P' may be shown again and takes the
    // new txid and payload.
    dados.Conexao.execute(QStringLiteral("update PIX_COBRANCA set SITUACAO = 'P', TXID = :t, PAYLOAD = :p "
                                         "where CODIGO = :c and SITUACAO in ('A', 'P')"),
                          {{"c", codigo}, {"t", txid.left(60)}, {"p", payload.left(1000)}});
    tx.commit();
}

// Returns nothing when the payment counts for this sale, or the message to show when it does not.
// The order matters: first the check that the txid belongs here, then the PIX row, then the
// charge's status. Because the PIX row is looked for before it is written, calling this again for
// the same charge does no harm.
std::optional<QString> ReceberCobranca(pdv::core::TDados& dados, const AmbientePix& ambiente, const CobrancaPix& c)
{
    // A txid pays one charge of one sale: one recorded for another sale (or
    // asked by another charge) is not this sale's payment.
    const bool deOutra =
        dados.Conexao
            .scalar(QStringLiteral("select count(*) from RDB$DATABASE where exists (select 1 from PIX where ID_PIX = :i "
                                   "and FK_VENDA is distinct from :v) or exists (select 1 from PIX_COBRANCA where "
                                   "TXID = :i and CODIGO <> :c)"),
                    {{"v", c.venda}, {"i", c.txid}, {"c", c.codigo}})
            .toInt() > 0;
    // RDB$DATABASE has a single row, so the count is 1 or 0. A txid recorded in PIX for sale 10
    // gives 1 when sale 11 presents it, and so does a PIX row with no sale, since "is distinct
    // from" treats null as different.
    if (deOutra) {
        const QString texto = FromUtf8("O PIX %1 não é desta cobrança (venda %2): nada foi registrado como recebido.")
                                  .arg(c.txid)
                                  .arg(c.venda);
        RegistrarLogPix(ambiente, texto);
        return texto;
    }
    // Asked again after a stop between the two writes: one PIX row only.
    const bool gravado = dados.Conexao
                             .scalar(QStringLiteral("select count(*) from PIX where FK_VENDA = :v and ID_PIX = :i"),
                                     {{"v", c.venda}, {"i", c.txid}})
                             .toInt() > 0;
    if (!gravado) {
        // Leaving here keeps the charge's status as it was, so an open charge is still listed and
        // can be received later.
        if (auto erro = GravarPix(dados, ambiente, c.venda, c.linha, c.txid, c.valor)) return erro;
    }
    try {
        pdv::db::Transaction tx(dados.Conexao);
        // Unlike the other updates this one sets no condition on the status: a charge already
        // closed as 'X' that proves to be paid still becomes 'R'.
        dados.Conexao.execute(QStringLiteral("update PIX_COBRANCA set SITUACAO = 'R' where CODIGO = :c"),
                              {{"c", c.codigo}});
        tx.commit();
    } catch (const std::exception& e) {
        // The PIX row counts; a charge left 'P' is found received next time.
        RegistrarLogPix(ambiente, QStringLiteral("Cobrança %1 recebida, situação não gravada: %2")
                                      .arg(c.txid, QString::fromUtf8(e.what())));
    }
    return std::nullopt;
}

// Only words the message; it records nothing. qual opens the sentence and motivo must read on
// after "mas", with no full stop of its own.
QString PagamentoNaoConfere(const QString& qual, const std::string& motivo)
{
    return qual + FromUtf8(" foi informada como paga, mas ") + QString::fromStdString(motivo) +
           FromUtf8(". Nada foi registrado como recebido; confira o pagamento no banco ou no provedor antes de "
                    "concluir a venda.");
}

void EncerrarCobranca(pdv::core::TDados& dados, int codigo, const QString& motivo)
{
    pdv::db::Transaction tx(dados.Conexao);
    // Only an open charge can be closed, so closing a window after the payment came in does not
    // turn an 'R' into an 'X'. The reason is cut to 200 characters.
    dados.Conexao.execute(QStringLiteral("update PIX_COBRANCA set SITUACAO = 'X', MOTIVO = :m where CODIGO = :c "
                                         "and SITUACAO in ('A', 'P')"),
                          {{"c", codigo}, {"m", motivo.left(200)}});
    tx.commit();
}

// A nonzero venda lists that sale's open charges; 0 lists those of this terminal, whatever the
// sale. Both come in key order, which within a sale's range is the order they were made in.
std::vector<CobrancaPix> CobrancasAbertas(pdv::core::TDados& dados, int venda)
{
    std::vector<CobrancaPix> r;
    const QString colunas = QStringLiteral("select CODIGO, FK_VENDA, FK_VENDA_FPG, CAMINHO, TXID, PAYLOAD, VALOR, "
                                           "SITUACAO from PIX_COBRANCA where SITUACAO in ('A', 'P') and ");
    // A sale's: its range of keys, and the keys the sequence gave before.
    // This terminal's, once at start: every row is read.
    pdv::db::Query q(dados.Conexao,
                     colunas + (venda != 0 ? QStringLiteral("FK_VENDA = :v and (CODIGO > :i and CODIGO < :f or CODIGO "
                                                            "<= :antigas) order by CODIGO")
                                           : QStringLiteral("TERMINAL = :t order by CODIGO")));
    if (venda != 0) {
        const qint64 inicio = inicioDaFaixaDaVenda(venda);
        q.setParam("v", venda);
        q.setParam("i", inicio);
        q.setParam("f", inicio + kChavesPorFaixa);
        // gen_id with a step of 0 reads the sequence without moving it. That value is the upper
        // limit for the older keys, which lie outside the ranges' scheme.
        q.setParam("antigas", dados.Conexao.scalar(QStringLiteral("select gen_id(GEN_PIX_COBRANCA, 0) from "
                                                                  "RDB$DATABASE"))
                                  .toLongLong());
    } else {
        q.setParam("t", dados.Getcomputer());
    }
    q.open();
    for (; !q.eof(); q.next()) {
        CobrancaPix c;
        c.codigo = q.asInt("CODIGO");
        c.venda = q.asInt("FK_VENDA");
        c.linha = q.asInt("FK_VENDA_FPG");
        c.caminho = q.asInt("CAMINHO");
        c.txid = q.text("TXID").trimmed();
        c.payload = q.text("PAYLOAD");
        c.valor = q.currency("VALOR");
        const QString s = q.text("SITUACAO");
        // Guards at(0), which must not be called on an empty string.
        c.situacao = s.isEmpty() ? QChar(u'A') : s.at(0);
        r.push_back(c);
    }
    return r;
}

// Records a bank charge whose txid is settled in the same insert as its key, so the txid is on
// record before the caller can send it. Returns the key and the digits that follow the prefix.
CobrancaAnotada AnotarCobrancaBanco(pdv::core::TDados& dados, const std::string& prefixo, int venda, int vendaFpg,
                                    pdv::Currency valor)
{
    // The txid: the prefix, the sale's key in 8 digits and the charge's
    // position in 4, fewer than the 35 characters every txid made before
    // had, so none is ever made again.
    const std::string inicio = prefixo + pdv::PadLeft(std::to_string(venda), 8, '0');
    // Checked before any row is written. With a sale of up to 8 digits the prefix may have 23
    // characters: 23 + 8 + 4 = 35.
    if (inicio.size() + 4 > 35) throw std::runtime_error("o txid da cobrança não cabe em 35 caracteres");
    CobrancaAnotada r;
    r.codigo = gravarCobrancaNaFaixa(dados, venda, [&](int codigo, int posicao) {
        const std::string txid = inicio + pdv::PadLeft(std::to_string(posicao), 4, '0');
        dados.Conexao.execute(QStringLiteral("insert into PIX_COBRANCA (CODIGO, FK_VENDA, FK_VENDA_FPG, CAMINHO, TXID, "
                                             "VALOR, SITUACAO, TERMINAL) values (:c, :v, :f, 0, :t, :valor, 'A', :term)"),
                              {{"c", codigo},
                               {"v", venda},
                               {"f", vendaFpg > 0 ? QVariant(vendaFpg) : QVariant()},
                               {"t", QString::fromStdString(txid)},
                               {"valor", pdv::db::fromCurrency(valor.round2())},
                               {"term", dados.Getcomputer()}});
        // For sale 123 at position 4 this gives 000001230004. It is assigned afresh on each try,
        // so after a key clash it holds the position that was finally written.
        r.digitos = txid.substr(prefixo.size());
    });
    return r;
}

// The payload becomes a QR bitmap, then PNG bytes for the size asked, then a QImage. A picture
// that can't be loaded throws, so callers need not test for a null image.
QImage ImagemQrCode(const std::string& payload, int tamanho)
{
    TQrCode qr;
    qr.SetPayLoad(payload);
    const std::string png = QrBitmapToPng(qr.QrCodeBitmap(), tamanho);
    QImage img;
    if (!img.loadFromData(reinterpret_cast<const uchar*>(png.data()), int(png.size()), "PNG"))
        throw EPixException("Não foi possível gerar a imagem do QR Code PIX.");
    return img;
}


// ---- the PIX details page ---------------------------------------------------

void RegistrarRelQrCodePix()
{
    using namespace pdv::report;
    // Makes repeated calls harmless, and a model already registered under this name is kept rather
    // than replaced.
    if (ExisteModelo(QStringLiteral("RelQrCodePix.fr3"))) return;
    RegistrarModelo(QStringLiteral("RelQrCodePix.fr3"), [](const Dados& d) {
        Relatorio r;
        r.titulo = QStringLiteral("DETALHES DO PIX");
        r.pagina = Pagina::Bobina(80, {2, 2, 2, 2});
        r.pagina.tamanho.setHeight(130);
        const double w = r.pagina.larguraUtil();
        auto v = [&](const char* nome) { return d.variavel(QString::fromLatin1(nome)).toString(); };
        Banda b;
        // The top of the next block: each one moves it down by its own height, and its final value
        // becomes the height of the band.
        double y = 0;
        // With no logo set, or a file that can't be read, the image is null and the text starts at
        // the top with no gap.
        const QImage logo = v("LOGOMARCA").isEmpty() ? QImage() : QImage(v("LOGOMARCA"));
        if (!logo.isNull()) {
            b.add(Imagem{QRectF(0, 0, w, 12), logo, true});
            y += 13;
        }
        auto linha = [&](const QString& t, const Fonte& f, Qt::Alignment a = Qt::AlignHCenter | Qt::AlignTop) {
            // Text that wraps takes its full height, while an empty value still takes one line.
            const double h = std::max(AlturaTexto(t, f, w), AlturaLinha(f));
            b.texto(QRectF(0, y, w, h), t, f, a);
            y += h + 0.5;
        };
        linha(v("RAZAO"), Sans(8, true));
        linha(QStringLiteral("CNPJ: %1  IE: %2").arg(v("CNPJ"), v("IE")), Sans(7));
        linha(QStringLiteral("%1  %2").arg(v("FONE"), v("EMAIL")).trimmed(), Sans(7));
        b.linha(QPointF(0, y), QPointF(w, y));
        y += 1;
        linha(QStringLiteral("DETALHES DO PIX"), Sans(9, true));
        const QImage qr = v("ARQUIVO_QR").isEmpty() ? QImage() : QImage(v("ARQUIVO_QR"));
        // The picture file is preferred; without it the code is drawn from the copy and paste key.
        // Both fill the same centred square: with w at 76 it starts at (76 - 40) / 2 = 18.
        if (!qr.isNull())
            b.add(Imagem{QRectF((w - 40) / 2, y, 40, 40), qr, true});
        else
            b.add(CodigoQR{QRectF((w - 40) / 2, y, 40, 40), v("CHAVECC")});
        y += 41;
        linha(QStringLiteral("QrCode"), Sans(7));
        const Qt::Alignment esq = Qt::AlignLeft | Qt::AlignTop;
        linha(QStringLiteral("Empresa: ") + v("EMPRESA"), Sans(7), esq);
        linha(FromUtf8("Razão: ") + v("RAZAO"), Sans(7), esq);
        linha(QStringLiteral("CNPJ: ") + v("CNPJ"), Sans(7), esq);
        linha(FromUtf8("Código PIX: ") + v("COD_PIX"), Sans(7), esq);
        linha(QStringLiteral("Chave Copia e Cola PIX"), Sans(7, true), esq);
        linha(v("CHAVECC"), Mono(6), esq);
        linha(QStringLiteral("Valor: ") + v("VALOR"), Sans(8, true), esq);
        // Must come after the last line is placed, and before push_back, which copies the band.
        b.altura = y;
        r.sumario.push_back(b);
        return r;
    });
}

void ImprimirQrCodePix(const DadosQrCodePix& q, const QString& impressora, bool visualizar)
{
    using namespace pdv::report;
    // The model has to be registered before CarregarModelo asks for it by name.
    RegistrarRelQrCodePix();
    Dados d;
    // A QR file that doesn't exist is passed as an empty name, which makes the model draw the code
    // itself.
    d.variaveis = {{"EMPRESA", q.empresa}, {"RAZAO", q.razao},   {"CNPJ", q.cnpj},       {"IE", q.ie},
                   {"FONE", q.fone},       {"EMAIL", q.email},   {"LOGOMARCA", q.logomarca},
                   {"COD_PIX", q.codPix},  {"CHAVECC", q.chaveCC}, {"VALOR", q.valor},
                   {"ARQUIVO_QR", QFileInfo::exists(q.arquivoQr) ? q.arquivoQr : QString()}};
    const Documento doc = CarregarModelo(QStringLiteral("RelQrCodePix.fr3"), d).compor();
    Impressao imp;
    imp.impressora = impressora;
    imp.nomeTrabalho = QStringLiteral("QrCodePix");
    if (visualizar)
        Visualizar(doc, imp);
    else
        Imprimir(doc, imp);
}

// The button belongs to pai, which deletes it. With no auto default and no focus, Enter in a
// dialog doesn't press it by accident and a click leaves the keyboard focus where it was. nome is
// read as Latin-1, texto as UTF-8.
QPushButton* BotaoPix(QWidget* pai, const char* nome, const char* texto)
{
    auto* b = new QPushButton(pdv::FromUtf8(texto), pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace pdv::pix
