/*
 * Turns a concluded sale into its fiscal record: one NFCE_MASTER row and its NFCE_DETALHE items.
 * GeraRegistroFiscal reads the settings, reuses the sale's master row or has numeraRegistro create
 * one, and then rewrites items and header in a single transaction. Each item goes through
 * colunasDoItem, which computes its columns and adds to the shared Somas; the header update writes
 * those sums, so it must follow the last item. For an authorised or cancelled record the items are
 * still computed and handed to the callback, but nothing is stored here.
 */
#include "closing/uRegistroFiscal.h"

#include "core/Udados.h"
#include "dfe/KitDFeUtil.h"
#include "platform/db/Cursor.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QSqlError>
#include <QVariant>
#include <stdexcept>

namespace pdv::closing {

using pdv::db::Query;

namespace {

// Ties go away from zero here: 0.125 becomes 0.13.
Currency arred(Currency v) { return v.rounded(2, Rounding::HalfAwayFromZero); }
QVariant m4(Currency v) { return pdv::db::fromCurrency(v.rounded(4, Rounding::HalfEven)); }

// Reads a burden rate kept as text. Blank counts as zero, but unreadable text throws and stops the
// whole record, naming the NCM so the table row can be found.
Currency taxa(const QString& texto, const QString& ncm)
{
    const QString t = texto.trimmed();
    if (t.isEmpty()) return Currency();
    auto v = Currency::parse(t.toStdString());
    if (!v)
        throw std::runtime_error(
            QStringLiteral("'%1' não é um valor válido na tabela IBPT do NCM %2").arg(t, ncm).toStdString());
    return *v;
}

// value * rate / 100, kept with four decimals.
Currency pct(Currency valor, Currency aliq) { return valor.mul(aliq).div(Currency(100)); }

// Running sums over the items of one record, starting at zero. They end up in the header's totals.
struct Somas {
    Currency item, baseIcms, icms, basePis, pis, baseCof, cof, mun, est, fed, imp, desc, out;
};

// Settings that are the same for every item of the record. The rates are in percent and are used
// only while reforma is on.
struct RegrasRegistro {
    bool regimeNormal = false, reforma = false, exibeFiscal = false;
    Currency aliqIbs, aliqCbs;
};

// The NFCE_DETALHE columns of one item (all but its record, its number and
// its key) and its share of the record's totals: ICMS by the regime,
// PIS/COFINS on the base without the ICMS, the approximate tax burden (Lei
// 12.741/12) by the product's origin and the IBS/CBS of the reform (LC
// 214/2025).
ItemRegistroFiscal colunasDoItem(pdv::db::Connection& db, const ItemVendaConcluida& item, const RegrasRegistro& regras,
                                 Somas& s)
{
    const int similar = item.idProdutoSimilar;
    // With fiscal stock shown and a similar product set, the item is recorded under the similar
    // product's key, as one unit at the full item value: 3 units at 4.00 become 1 at 12.00. The
    // line's value and tax base stay the same.
    const bool usaSimilar = regras.exibeFiscal && similar > 0;
    const int produto = usaSimilar ? similar : item.idProduto;
    // Stops the record instead of skipping the item, which would leave the totals short of the
    // sale.
    if (!item.produto)
        throw std::runtime_error(QStringLiteral("Produto %1 não encontrado!").arg(produto).toStdString());
    const ProdutoFiscal& prod = *item.produto;

    const Currency valorItem = item.valorItem;
    const Currency vdesc = item.vdesconto;
    const Currency outros = item.acrescimo;
    const Currency total = item.total;
    const Currency qtd = usaSimilar ? Currency(1) : item.qtd;
    const Currency preco = usaSimilar ? valorItem : item.preco;
    const Currency aliqIcmProduto = prod.aliqIcm;

    // Outside the normal regime these stay zero, and the record shows no ICMS.
    Currency aliqIcms, baseIcms, valorIcms;
    QVariant reducaoCol;
    if (regras.regimeNormal) {
        const Currency red = prod.reducaoBase;
        aliqIcms = aliqIcmProduto;
        reducaoCol = pdv::db::fromCurrency2(red);
        // The share of the total that remains taxed. With total 100.00, reduction 40 and rate 18,
        // the factor is 0.6, the base 60.00 and the ICMS 10.80.
        const Currency fator = Currency(1) - red.div(Currency(100));
        // An item without rate and without reduction keeps a zero base.
        if (aliqIcms > Currency() && red.isZero()) baseIcms = total;
        if (red > Currency()) baseIcms = total.mul(fator);
        valorIcms = pct(total.mul(fator), aliqIcms);
    }

    // PIS/COFINS bases without the ICMS (the product's rate whatever the regime).
    const Currency x = total - pct(total, aliqIcmProduto);
    const Currency aliqCof = prod.aliqCof;
    const Currency aliqPis = prod.aliqPis;
    // The base is shown only when there is a rate, while the amount comes from the unrounded x.
    // With total 100.00 and ICMS 18%, x is 82.00, and a PIS rate of 1.65 gives 1.353, stored as
    // 1.35.
    const Currency baseCof = aliqCof > Currency() ? arred(x) : Currency();
    const Currency valorCof = arred(pct(x, aliqCof));
    const Currency basePis = aliqPis > Currency() ? arred(x) : Currency();
    const Currency valorPis = arred(pct(x, aliqPis));

    const QString ncm = prod.ncm.trimmed();
    // Without its IBPT row the tax burden cannot be stated, so the record is refused rather than
    // written with zeros.
    if (!item.ibpt)
        throw std::runtime_error(QStringLiteral("NCM do produto \"%1\" - \"%2\" Não foi encontrado!")
                                     .arg(produto)
                                     .arg(prod.descricao)
                                     .toStdString());
    const IbptNcm& ibpt = *item.ibpt;
    // Rates are percent of the item's total: 50.00 at 13.45 is 6.725, stored as 6.73.
    const Currency tMun = arred(pct(total, taxa(ibpt.municipal, ncm)));
    const Currency tEst = arred(pct(total, taxa(ibpt.estadual, ncm)));
    Currency tFed, tImp;
    const QString csticms = prod.csticms.trimmed();
    // The first character of the code is the origin of the goods. 0, 3, 4 and 5 take the national
    // federal rate, the rest the rate for imports. An empty code gives a null character, which
    // equals none of the four. Only one of tFed and tImp is filled, and only that column's text is
    // parsed.
    const QChar origem = csticms.isEmpty() ? QChar() : csticms.at(0);
    if (origem == QLatin1Char('0') || origem == QLatin1Char('3') || origem == QLatin1Char('4') ||
        origem == QLatin1Char('5'))
        tFed = arred(pct(total, taxa(ibpt.nacionalFederal, ncm)));
    else
        tImp = arred(pct(total, taxa(ibpt.importadosFederal, ncm)));

    ItemRegistroFiscal r;
    // A null that still has the text type, for columns that stay empty.
    const QVariant textoNulo(QMetaType::fromType<QString>());
    if (regras.reforma) {
        // Value less discount plus surcharge, not below zero: 20.00 - 5.00 + 1.00 gives 16.00.
        Currency base = arred(valorItem - vdesc + outros);
        if (base < Currency()) base = Currency();
        QVariant cclass, rcst;
        try {
            Query rc(db, QStringLiteral("select * from RESOLVE_CCLASSTRIB(1, :p, CURRENT_DATE, 'NFCe', 0)"));
            // The key asked for is the one being recorded, so a similar product brings its own
            // classification.
            rc.setParam(QStringLiteral("p"), produto);
            rc.open();
            if (!rc.eof()) {
                cclass = rc.value(QStringLiteral("R_CCLASSTRIB"));
                rcst = rc.value(QStringLiteral("R_CST"));
            }
        } catch (const pdv::db::DbError&) {
            // A database without the procedure: the default classification.
        }
        r.baseIbsCbs = pdv::db::fromCurrency2(base);
        // No row, a failed call and a null column all end in the default class. The CST has no
        // such default and may stay null.
        r.cclassTrib = cclass.isNull() || !cclass.isValid() ? QVariant(QStringLiteral("000001")) : cclass;
        r.cstIbsCbs = rcst.isValid() ? rcst : textoNulo;
        r.aliqIbsUf = m4(regras.aliqIbs);
        // Computed from the base already rounded to cents.
        r.valorIbsUf = pdv::db::fromCurrency2(pct(base, regras.aliqIbs));
        r.aliqCbs = m4(regras.aliqCbs);
        r.valorCbs = pdv::db::fromCurrency2(pct(base, regras.aliqCbs));
    } else {
        // With the reform off, base, classification and rates are null, while the two amounts are
        // zero.
        r.baseIbsCbs = r.cclassTrib = r.cstIbsCbs = r.aliqIbsUf = r.aliqCbs = textoNulo;
        r.valorIbsUf = r.valorCbs = pdv::db::fromCurrency2(Currency());
    }

    r.idProduto = produto;
    // The texts are cut to a fixed length here, so a longer product entry is shortened instead of
    // passed on whole.
    r.codBarra = prod.codbarra.left(14);
    r.ncm = ncm;
    r.cfop = prod.cfop.trimmed().left(4);
    // Origin digit plus two-digit code, as in "060"; PreencheImpostosItem later skips the first
    // character of this column.
    r.cst = csticms.left(3);
    // The product has one code for both contributions.
    r.cstPis = r.cstCofins = prod.csts.trimmed().left(2);
    r.csosn = prod.csosn.trimmed();
    r.cest = prod.cest.trimmed();
    r.tipo = prod.tipo.left(1);
    r.unidade = prod.unidade.left(3);
    // Quantities keep three decimals, for goods sold by weight: 1.2345 becomes 1.235.
    r.qtd = qtd.rounded(3, Rounding::HalfAwayFromZero);
    r.preco = arred(preco);
    r.valorItem = arred(valorItem);
    r.vdesconto = arred(vdesc);
    r.outros = arred(outros);
    // Built from the item's parts, as the header's total is, and not copied from item.total, which
    // served as the base of the taxes above.
    r.total = arred(valorItem - vdesc + outros);
    r.baseIcms = arred(baseIcms);
    r.aliqIcms = arred(aliqIcms);
    r.valorIcms = arred(valorIcms);
    // Outside the normal regime the reduction is a null number, which differs from a reduction of
    // zero.
    r.reducaoIcms = regras.regimeNormal ? reducaoCol : QVariant(QMetaType::fromType<double>());
    r.basePis = arred(basePis);
    r.aliqPis = arred(aliqPis);
    r.valorPis = arred(valorPis);
    r.baseCofins = arred(baseCof);
    r.aliqCofins = arred(aliqCof);
    r.valorCofins = arred(valorCof);
    r.tribMun = arred(tMun);
    r.tribEst = arred(tEst);
    r.tribFed = arred(tFed);
    r.tribImp = arred(tImp);
    r.descricao = prod.descricao;
    r.produto = prod.documento;

    s.item += valorItem;
    // Rounded before adding, so the header equals the sum of the stored rows: two items of 0.125
    // add up to 0.26, not 0.25.
    s.baseIcms += arred(baseIcms);
    s.icms += arred(valorIcms);
    s.basePis += basePis;
    s.pis += valorPis;
    s.baseCof += baseCof;
    s.cof += valorCof;
    s.mun += tMun;
    s.est += tEst;
    s.fed += tFed;
    s.imp += tImp;
    s.desc += vdesc;
    s.out += outros;
    // The item number is still unset; the caller gives it from the position in the record.
    return r;
}

// The insert's values of an item of record `mestre`, in the order of the
// statement's markers.
QVariantList parametrosDoItem(int mestre, const ItemRegistroFiscal& r)
{
    using pdv::db::fromCurrency;
    // Values are matched by position, so this list and the markers of sqlItem must change
    // together. The marker :csts appears twice there and takes two entries here, one for PIS and
    // one for COFINS. Columns written as a literal 0 in the statement have no entry.
    return {mestre,
            r.idProduto,
            r.item,
            r.codBarra,
            r.ncm,
            r.cfop,
            r.cst,
            r.cstPis,
            r.cstCofins,
            r.csosn,
            r.cest,
            r.tipo,
            r.unidade,
            fromCurrency(r.qtd),
            fromCurrency(r.preco),
            fromCurrency(r.valorItem),
            fromCurrency(r.vdesconto),
            fromCurrency(r.outros),
            fromCurrency(r.total),
            fromCurrency(r.baseIcms),
            fromCurrency(r.aliqIcms),
            fromCurrency(r.valorIcms),
            r.reducaoIcms,
            fromCurrency(r.basePis),
            fromCurrency(r.aliqPis),
            fromCurrency(r.valorPis),
            fromCurrency(r.baseCofins),
            fromCurrency(r.aliqCofins),
            fromCurrency(r.valorCofins),
            fromCurrency(r.tribMun),
            fromCurrency(r.tribEst),
            fromCurrency(r.tribFed),
            fromCurrency(r.tribImp),
            r.baseIbsCbs,
            r.cclassTrib,
            r.cstIbsCbs,
            r.aliqIbsUf,
            r.valorIbsUf,
            r.aliqCbs,
            r.valorCbs};
}

// What numeraRegistro needs to know about the sale and the terminal. The initial number stays text
// so that an unreadable entry can be told from a real one.
struct Numeracao {
    int venda = 0, empresa = 0;
    QString serie;
    bool sat = false;  // the company issues CF-e (model 59) instead of NFC-e (65)
    bool usarInicial = false;
    QString inicialTxt;  // VENDAS_TERMINAIS.NUMERACAO_INICIAL
};

// A new master row in 'O' with its number in the series (the terminal's
// initial number once, when it asks for it; else the highest stored plus
// one), the key's numeric code and the model; returns its key.
int numeraRegistro(pdv::core::TDados& d, const Numeracao& n)
{
    auto& db = d.Conexao;
    bool okInicial = false;
    const int inicial = n.inicialTxt.toInt(&okInicial);
    // Lives outside the lambda, because the lambda runs again with a new key after a collision and
    // must know that it is not the first attempt.
    int tentativa = 0;
    bool usouInicial = false;
    const int mestre = d.InsereNumerado(QStringLiteral("NFCE_MASTER"), [&](int key) {
        int numero = 0;
        // After a collision the stored maximum is the only safe source.
        if (n.usarInicial && tentativa == 0) {
            // An unreadable initial number starts the series at 1.
            numero = okInicial ? inicial : 1;
            usouInicial = true;
        } else {
            const int maior = db.scalar(QStringLiteral("select coalesce(max(NUMERO), 0) from NFCE_MASTER "
                                                       "where SERIE = :s and FKEMPRESA = :e"),
                                        {{QStringLiteral("s"), n.serie}, {QStringLiteral("e"), n.empresa}})
                                  .toInt();
            // A highest number of 57 gives 58. In an empty series a readable initial number above
            // zero is used, 500 for instance, otherwise 1.
            numero = maior > 0 ? maior + 1 : (okInicial && inicial > 0 ? inicial : 1);
            // Withdraws the mark of a failed first attempt, so that the terminal's request is
            // switched off only when the initial number was really stored.
            usouInicial = false;
        }
        ++tentativa;
        // Number and row are written together, so the next reading of the maximum counts this one.
        // The numeric code is padded to eight characters: 1234567 becomes "01234567".
        db.execute(QStringLiteral("insert into NFCE_MASTER (CODIGO, SERIE, NUMERO, CNF, MODELO, SITUACAO, "
                                  "FK_VENDA, FKEMPRESA) values (:c, :s, :n, :cnf, :m, 'O', :v, :e)"),
                   {{QStringLiteral("c"), key},
                    {QStringLiteral("s"), n.serie},
                    {QStringLiteral("n"), numero},
                    {QStringLiteral("cnf"), QString::number(pdv::dfe::GerarCodigoDFe(numero, 8)).rightJustified(8, QLatin1Char('0'))},
                    {QStringLiteral("m"), n.sat ? QStringLiteral("59") : QStringLiteral("65")},
                    {QStringLiteral("v"), n.venda},
                    {QStringLiteral("e"), n.empresa}});
    });
    // Done after the insert has succeeded; a failure before this point leaves the request on for
    // the next sale.
    if (usouInicial)
        db.execute(QStringLiteral("update VENDAS_TERMINAIS set USAR_NUMERO_INICIAL = 'N' where NOME = :n"),
                   {{QStringLiteral("n"), d.nometerminal}});
    return mestre;
}

}  // namespace

// Accepts the different ways a flag may be stored, with padding and in either case. Null gives an
// empty text and counts as off.
bool FlagLigada(const QVariant& v)
{
    const QString s = v.toString().trimmed().toUpper();
    return s == QLatin1String("S") || s == QLatin1String("T") || s == QLatin1String("1") ||
           s == QLatin1String("TRUE");
}

// The company's flag is needed in every case. Before the cut-off day it counts only with a nonzero
// ambiente; from that day on, the day itself included, with any.
bool ReformaAtiva(bool ativarReforma, int ambiente, QDate hoje)
{
    return ativarReforma && (hoje >= QDate(2026, 4, 1) || ambiente != 0);
}

// Loads the sale and passes it on without a callback.
int GeraRegistroFiscal(pdv::core::TDados& d, int codigoVenda, QDate hoje)
{
    return GeraRegistroFiscal(d, LeVendaConcluida(d.Conexao, codigoVenda), hoje);
}

// Returns the key of the master row. It may be run again for the same sale: the row is found by
// the sale and keeps its number, while its items are deleted and inserted anew. Missing product or
// tax data throws, before the commit.
int GeraRegistroFiscal(pdv::core::TDados& d, const VendaConcluida& venda, QDate hoje,
                       const std::function<void(int mestre, const std::vector<ItemRegistroFiscal>& itens)>& noMesmoCommit)
{
    auto& db = d.Conexao;
    const int codigoVenda = venda.codigo;
    const int empresa = venda.empresa;
    // The terminal's, the company's and the parameters' settings and the
    // sale's record, each a row of its own that nothing here writes: read
    // outside a transaction, in the connection's read-committed reading
    // (a transaction of their own would write the header and inventory
    // pages, each synchronously, for nothing).

    Query terminal(db, QStringLiteral("select SERIE, USAR_NUMERO_INICIAL, NUMERACAO_INICIAL from VENDAS_TERMINAIS "
                                      "where NOME = :n"));
    terminal.setParam(QStringLiteral("n"), d.nometerminal);
    terminal.open();
    // A terminal without a row works with an empty series.
    const QString serie = terminal.eof() ? QString() : terminal.text(QStringLiteral("SERIE")).trimmed();

    Query emp(db, QStringLiteral("select CRT, ATIVAR_REFORMA, ALIQ_IBS, ALIQ_CBS from EMPRESA "
                                 "where CODIGO = :e"));
    emp.setParam(QStringLiteral("e"), empresa);
    emp.open();
    const int crt = emp.eof() ? 1 : emp.asInt(QStringLiteral("CRT"));
    // CRT 1 and 4 are the regimes without ICMS columns; any other value counts as normal. A
    // missing company row is taken as 1.
    const bool regimeNormal = crt != 1 && crt != 4;
    const bool exibeFiscal = venda.exibeEstoqueFiscal;

    Query par(db, QStringLiteral("select AMBIENTE, TIPO_APLICATIVO from VENDAS_PARAMETROS where EMPRESA = :e"));
    par.setParam(QStringLiteral("e"), empresa);
    par.open();
    const int ambiente = par.eof() ? 0 : par.asInt(QStringLiteral("AMBIENTE"));
    const QString tipoApp = par.eof() ? QString() : par.text(QStringLiteral("TIPO_APLICATIVO")).trimmed();

    const bool reforma = !emp.eof() && ReformaAtiva(FlagLigada(emp.value(QStringLiteral("ATIVAR_REFORMA"))), ambiente, hoje);
    // Defaults in percent, 0.10 and 0.90, kept where the company's column is null.
    Currency aliqIbs = Currency::fromRaw(1000), aliqCbs = Currency::fromRaw(9000);
    if (!emp.eof()) {
        if (!emp.isNull(QStringLiteral("ALIQ_IBS"))) aliqIbs = emp.currency(QStringLiteral("ALIQ_IBS"));
        if (!emp.isNull(QStringLiteral("ALIQ_CBS"))) aliqCbs = emp.currency(QStringLiteral("ALIQ_CBS"));
    }
    aliqCbs = aliqCbs.rounded(4, Rounding::HalfEven);
    // Only "S" asks for the initial number here; the wider spellings of FlagLigada do not count.
    const bool usarInicial = !terminal.eof() && terminal.text(QStringLiteral("USAR_NUMERO_INICIAL")).trimmed() == QLatin1String("S");
    const QString inicialTxt = terminal.eof() ? QString() : terminal.text(QStringLiteral("NUMERACAO_INICIAL")).trimmed();

    // --- master row ---------------------------------------------------
    Query existente(db, QStringLiteral("select CODIGO, SITUACAO from NFCE_MASTER where FK_VENDA = :v"));
    existente.setParam(QStringLiteral("v"), codigoVenda);
    existente.open();
    // Zero means that the sale has no record yet.
    int mestre = existente.eof() ? 0 : existente.asInt(QStringLiteral("CODIGO"));
    // An authorised or cancelled record holds the document the authority
    // has: its items and totals are read for the printout, never written
    // again (under a terminal's login the database refuses it too).
    const QString situacao = existente.eof() ? QString() : existente.text(QStringLiteral("SITUACAO")).trimmed();
    const bool emitido = situacao == QLatin1String("T") || situacao == QLatin1String("C");
    // All values have been copied out by now, so the readings are closed before the numbering and
    // the transaction start.
    existente.close();
    terminal.close();
    emp.close();
    par.close();
    // If the items fail later, this row remains with its number, and the next run finds it by the
    // sale instead of taking another number.
    if (mestre == 0)
        mestre = numeraRegistro(d, {codigoVenda, empresa, serie, tipoApp == QLatin1String("S"), usarInicial, inicialTxt});

    // --- header and items: one transaction, so a failure leaves the
    // previous record as it was (the number above was committed on its own,
    // on a fresh snapshot) ---
    pdv::db::Transaction tx(db);
    // Despite its name, FKVENDA holds the key of the master row, not of the sale. Without this
    // delete a second run would double the items.
    if (!emitido) db.execute(QStringLiteral("delete from NFCE_DETALHE where FKVENDA = :fk"), {{QStringLiteral("fk"), mestre}});

    // One prepared insert for every item, its values bound in the order of
    // the markers. Keys come from the schema's sequence: every terminal writes its fiscal record's items at once, and
    // a max+1 read inside this transaction would see a snapshot that goes
    // stale while they insert. A key a writer that does not draw from the
    // sequence already stored (a terminal of an older version) is refused by
    // the unique index; Firebird undoes just that statement, and the item
    // takes the next value.
    const QString sqlItem = QStringLiteral(
        "insert into NFCE_DETALHE (CODIGO, FKVENDA, ID_PRODUTO, ITEM, COD_BARRA, NCM, CFOP, CST, "
        "CST_PIS, CST_COFINS, CSOSN, CEST, TIPO, UNIDADE, QTD, PRECO, VALOR_ITEM, VDESCONTO, OUTROS, "
        "TOTAL, BASE_ICMS, ALIQ_ICMS, VALOR_ICMS, P_REDUCAO_ICMS, BASE_PIS_ICMS, ALIQ_PIS_ICMS, "
        "VALOR_PIS_ICMS, BASE_COFINS_ICMS, ALIQ_COFINS_ICMS, VALOR_COFINS_ICMS, BASE_ISS, ALIQ_ISS, "
        "VALOR_ISS, TRIB_MUN, TRIB_EST, TRIB_FED, TRIB_IMP, BASE_IBS_CBS, CCLASS_TRIB, CST_IBS_CBS, "
        "ALIQ_IBS_UF, VALOR_IBS_UF, ALIQ_IBS_MUN, VALOR_IBS_MUN, ALIQ_CBS, VALOR_CBS, VALOR_IS) "
        "values (0, :fk, :prod, :item, :barra, :ncm, :cfop, :cst, :csts, :csts, :csosn, :cest, :tipo, "
        ":un, :qtd, :preco, :vitem, :vdesc, :outros, :total, :bicms, :aicms, :vicms, :red, :bpis, :apis, "
        ":vpis, :bcof, :acof, :vcof, 0, 0, 0, :mun, :est, :fed, :imp, :bibs, :cclass, :rcst, :aibs, "
        ":vibs, 0, 0, :acbs, :vcbs, 0)");
    // Each further attempt draws a new key, so it can get past keys already taken. Errors other
    // than a duplicate key go straight to the caller.
    auto insereItem = [&](const QVariantList& p) {
        constexpr int kTentativas = 10;
        for (int tentativa = 1;; ++tentativa) {
            try {
                pdv::db::Cursor insercao(db, sqlItem, p);
                return;
            } catch (const pdv::db::DbError& e) {
                if (!e.isUniqueViolation()) throw;
                // Ends the loop after the tenth duplicate, with a message the operator can act on.
                if (tentativa >= kTentativas)
                    throw pdv::db::DbError(QStringLiteral("Não foi possível numerar os itens do registro fiscal: as chaves "
                                                          "seguintes já estão gravadas. Tente novamente."),
                                           {}, sqlItem);
            }
        }
    };

    const RegrasRegistro regras{regimeNormal, reforma, exibeFiscal, aliqIbs, aliqCbs};
    Somas s;
    std::vector<ItemRegistroFiscal> itens;
    itens.reserve(venda.itens.size());
    // Also runs for an issued record, because the callback receives the computed items. A sale
    // without items leaves the sums at zero.
    for (const ItemVendaConcluida& item : venda.itens) {
        ItemRegistroFiscal r = colunasDoItem(db, item, regras, s);
        // Numbered from 1 in the order of the sale. This must come before the insert, which reads
        // r.item.
        r.item = int(itens.size()) + 1;
        if (!emitido) insereItem(parametrosDoItem(mestre, r));
        itens.push_back(std::move(r));
    }

    // The header and the items' totals in one update (the same transaction
    // as the items).
    if (!emitido)
        db.execute(QStringLiteral(
                   "update NFCE_MASTER set FKEMPRESA = :e, DATA_EMISSAO = :d, DATA_SAIDA = :d, DINHEIRO = :din, "
                   "OBSERVACOES = :obs, ID_CLIENTE = coalesce(ID_CLIENTE, :cli), FK_USUARIO = :usu, FK_CAIXA = :cx, "
                   "SERIE = :s, FK_VENDEDOR = :vend, CPF_NOTA = :cpf, OUTROS = :out, TIPO_DESCONTO = :td, "
                   "TROCO = :troco, BASEICMS = :bi, TOTALICMS = :ti, BASEISS = 0, TOTALISS = 0, BASEICMSPIS = :bp, "
                   "TOTALICMSPIS = :tp, BASEICMSCOF = :bc, TOTALICMSCOFINS = :tc, TRIB_MUN = :mun, TRIB_IMP = :imp, "
                   "TRIB_EST = :est, TRIB_FED = :fed, SUBTOTAL = :sub, DESCONTO = :desc, TOTAL = :tot "
                   "where CODIGO = :c"),
               {{QStringLiteral("e"), empresa},
                {QStringLiteral("d"), hoje},
                {QStringLiteral("din"), pdv::db::fromCurrency2(venda.dinheiro)},
                {QStringLiteral("obs"), venda.observacoes},
                {QStringLiteral("cli"), venda.idCliente},
                {QStringLiteral("usu"), venda.fkUsuario},
                {QStringLiteral("cx"), venda.fkCaixa},
                {QStringLiteral("s"), serie},
                {QStringLiteral("vend"), venda.fkVendedor},
                {QStringLiteral("cpf"), venda.cpfNota},
                {QStringLiteral("out"), pdv::db::fromCurrency2(venda.acrescimo)},
                {QStringLiteral("td"), venda.tipoDesconto},
                {QStringLiteral("troco"), pdv::db::fromCurrency2(venda.troco)},
                {QStringLiteral("bi"), pdv::db::fromCurrency2(regimeNormal ? s.baseIcms : Currency())},
                {QStringLiteral("ti"), pdv::db::fromCurrency2(regimeNormal ? s.icms : Currency())},
                {QStringLiteral("bp"), pdv::db::fromCurrency2(s.basePis)},
                {QStringLiteral("tp"), pdv::db::fromCurrency2(s.pis)},
                {QStringLiteral("bc"), pdv::db::fromCurrency2(s.baseCof)},
                {QStringLiteral("tc"), pdv::db::fromCurrency2(s.cof)},
                {QStringLiteral("mun"), pdv::db::fromCurrency2(s.mun)},
                {QStringLiteral("imp"), pdv::db::fromCurrency2(s.imp)},
                {QStringLiteral("est"), pdv::db::fromCurrency2(s.est)},
                {QStringLiteral("fed"), pdv::db::fromCurrency2(s.fed)},
                {QStringLiteral("sub"), pdv::db::fromCurrency2(s.item)},
                {QStringLiteral("desc"), pdv::db::fromCurrency2(s.desc)},
                {QStringLiteral("tot"), pdv::db::fromCurrency2(s.item - s.desc + s.out)},
                {QStringLiteral("c"), mestre}});
    // Still inside the transaction: what the callback writes on this connection is kept or undone
    // together with the record, and an exception from it prevents the commit. It is called for
    // issued records too, so it must not assume that the items were just stored.
    if (noMesmoCommit) noMesmoCommit(mestre, itens);
    tx.commit();
    return mestre;
}

}  // namespace pdv::closing
