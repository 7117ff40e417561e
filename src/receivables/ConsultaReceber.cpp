// The list's statement, composed from a snapshot of the filter: pure, so
// that the refresh worker can run it (and a fuzz target can feed it any
// operator text).
#include "platform/kit/KitQtTexto.h"
#include "receivables/Receber.h"

#include "platform/db/Query.h"

namespace pdv::receivables {

namespace {
}  // namespace

QString CampoColuna(int coluna)
{
    static const char* const campos[kColunasReceber] = {"FLAG",     "CODIGO",    "DATA",      "HISTORICO", "DOC",
                                                        "RAZAO",    "DTVENCIMENTO", "VALOR",  "DESCONTO",  "JUROS",
                                                        "VRECEBIDO", "DATA_RECEBIMENTO", "VL_RESTANTE"};
    return coluna >= 0 && coluna < kColunasReceber ? QString::fromLatin1(campos[coluna]) : QString();
}

QString TituloColuna(int coluna)
{
    static const char* const titulos[kColunasReceber] = {"",        "Número",   "Emissão",     "Histórico",
                                                         "Doc.",    "Cliente",  "Vencimento",  "Valor",
                                                         "Desconto", "Juros",   "Vl.Recebido", "Recebido Em",
                                                         "Saldo"};
    return coluna >= 0 && coluna < kColunasReceber ? pdv::FromUtf8(titulos[coluna]) : QString();
}

QString TituloSituacao(AbaSituacao a)
{
    switch (a) {
    case AbaSituacao::Todos: return QStringLiteral("Todos");
    case AbaSituacao::AReceber: return pdv::FromUtf8("À Receber");
    case AbaSituacao::Atrasadas: return QStringLiteral("Atrasadas");
    case AbaSituacao::Recebidas: return QStringLiteral("Recebidas");
    }
    return {};
}

QString TituloTipo(AbaTipo a)
{
    switch (a) {
    case AbaTipo::Todos: return QStringLiteral("Todos");
    case AbaTipo::Carteira: return QStringLiteral("Carteira");
    case AbaTipo::Cheques: return QStringLiteral("Cheques");
    case AbaTipo::Cartao: return pdv::FromUtf8("Cartão");
    case AbaTipo::Boleto: return QStringLiteral("Boleto");
    }
    return {};
}

std::optional<Currency> LeValor(const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return Currency::parseBr(t.toStdString());
}

ConsultaReceber MontaConsultaReceber(const FiltroReceber& f)
{
    ConsultaReceber c;
    // The conditions the running totals (CRECEBER_TOTAIS t) answer as
    // well: company, tabs, due-date period. Any other one reads the rows.
    QString mantidos;
    bool porLinha = false;
    const QString texto = f.texto.trimmed().toUpper();
    const bool buscaCliente = f.coluna == 5 && !texto.isEmpty();
    // A name search drives the plan from the customer's name: the inner join
    // finds the same rows (a row without customer has no name to match).
    QString sql = QStringLiteral("select r.*, p.RAZAO, v.NOME as VENDEDOR from CRECEBER r ") +
                  (buscaCliente ? QStringLiteral("join") : QStringLiteral("left join")) +
                  QStringLiteral(" PESSOA p on p.CODIGO = r.FKCLIENTE left join VENDEDORES v on v.CODIGO = "
                                 "r.ID_VENDEDOR where r.CODIGO > 0");
    if (f.cliente != 0) {
        porLinha = true;
        sql += QStringLiteral(" and r.FKCLIENTE = :cliente");
        c.params.insert(QStringLiteral("cliente"), f.cliente);
    }
    sql += QStringLiteral(" and r.FKEMPRESA = :empresa");
    c.params.insert(QStringLiteral("empresa"), f.empresa);

    const auto periodo = [&](const char* campo) {
        if (!f.informarPeriodo) return;
        sql += QStringLiteral(" and r.%1 between :inicio and :fim").arg(QLatin1String(campo));
        if (QLatin1String(campo) == QLatin1String("DTVENCIMENTO"))
            mantidos += QStringLiteral(" and t.DTVENCIMENTO between :inicio and :fim");
        else
            porLinha = true;
        c.params.insert(QStringLiteral("inicio"), f.inicio);
        c.params.insert(QStringLiteral("fim"), f.fim);
    };
    const auto como = [&](const QString& campo) {
        // A prefix search is STARTING WITH (what LIKE 'text%' means), which
        // the engine serves from the column's index.
        porLinha = true;
        if (f.pesquisaPorParte) {
            sql += QStringLiteral(" and %1 like :texto").arg(campo);
            c.params.insert(QStringLiteral("texto"), QStringLiteral("%") + texto + QStringLiteral("%"));
        } else {
            sql += QStringLiteral(" and %1 starting with :texto").arg(campo);
            c.params.insert(QStringLiteral("texto"), texto);
        }
    };
    const auto minimo = [&](const char* campo) {
        porLinha = true;
        const auto v = LeValor(texto);
        if (!v) {
            sql += QStringLiteral(" and 1 = 0");  // not a number: nothing matches
            return;
        }
        sql += QStringLiteral(" and r.%1 >= :valor").arg(QLatin1String(campo));
        c.params.insert(QStringLiteral("valor"), pdv::db::fromCurrency(*v));
    };
    switch (f.coluna) {
    case 2: periodo("DATA"); break;
    case 6: periodo("DTVENCIMENTO"); break;
    case 11: periodo("DATA_RECEBIMENTO"); break;
    default:
        if (texto.isEmpty()) break;
        switch (f.coluna) {
        case 1: {
            bool ok = false;
            const int codigo = texto.toInt(&ok);
            porLinha = true;
            sql += QStringLiteral(" and r.CODIGO = :codigo");
            c.params.insert(QStringLiteral("codigo"), ok ? codigo : -1);
            break;
        }
        case 3: como(QStringLiteral("r.HISTORICO")); break;
        case 4: como(QStringLiteral("r.DOC")); break;
        case 5: como(QStringLiteral("p.RAZAO")); break;
        case 7: minimo("VALOR"); break;
        case 8: minimo("DESCONTO"); break;
        case 9: minimo("JUROS"); break;
        case 10: minimo("VRECEBIDO"); break;
        case 12: minimo("VL_RESTANTE"); break;
        default: break;
        }
    }

    switch (f.situacao) {
    case AbaSituacao::AReceber:
        sql += QStringLiteral(" and coalesce(r.SITUACAO, '') <> 'T'");
        mantidos += QStringLiteral(" and t.QUITADA = 'N'");
        break;
    case AbaSituacao::Atrasadas:
        sql += QStringLiteral(" and r.DTVENCIMENTO < :hoje and coalesce(r.SITUACAO, '') <> 'T'");
        mantidos += QStringLiteral(" and t.DTVENCIMENTO < :hoje and t.QUITADA = 'N'");
        c.params.insert(QStringLiteral("hoje"), f.hoje);
        break;
    case AbaSituacao::Recebidas:
        sql += QStringLiteral(" and r.SITUACAO = 'T'");
        mantidos += QStringLiteral(" and t.QUITADA = 'S'");
        break;
    case AbaSituacao::Todos: break;
    }
    static const char* const tipos[] = {nullptr, "T", "C", "R", "B"};
    if (const char* t = tipos[static_cast<int>(f.tipo)]) {
        sql += QStringLiteral(" and r.TIPO = :tipo");
        mantidos += QStringLiteral(" and t.TIPO = :tipo");
        c.params.insert(QStringLiteral("tipo"), QString::fromLatin1(t));
    }

    // The totals of the listed rows under the same conditions: from the
    // running totals when those answer every condition (the opening, the
    // tabs, a due-date period), otherwise summed from the rows. The outer
    // joins by key neither add nor drop a row and are left out; the key's
    // "> 0" is kept off its index, which would otherwise be walked whole
    // for every customer a name search finds.
    const qsizetype onde = sql.indexOf(QStringLiteral(" where r.CODIGO > 0"));
    c.totaisMantidos = !porLinha;
    if (c.totaisMantidos)
        c.totais = QStringLiteral("select coalesce(sum(t.ARECEBER), 0) as ARECEBER, coalesce(sum(t.RECEBIDO), 0) as "
                                  "RECEBIDO from CRECEBER_TOTAIS t where t.FKEMPRESA = :empresa") +
                   mantidos;
    else
        c.totais = QStringLiteral("select coalesce(sum(coalesce(r.VALOR, 0) + coalesce(r.JUROS, 0) - coalesce(r.DESCONTO, 0) - "
                                  "coalesce(r.VRECEBIDO, 0)), 0) as ARECEBER, coalesce(sum(coalesce(r.VRECEBIDO, 0)), 0) as "
                                  "RECEBIDO from CRECEBER r") +
                   (buscaCliente ? QStringLiteral(" join PESSOA p on p.CODIGO = r.FKCLIENTE") : QString()) +
                   QStringLiteral(" where r.CODIGO + 0 > 0") + sql.mid(onde + qsizetype(sizeof(" where r.CODIGO > 0") - 1));

    const int coluna = f.coluna >= 0 && f.coluna < kColunasReceber ? f.coluna : 1;
    const QString campo = CampoColuna(coluna);
    const QString direcao = f.direcao.trimmed().toUpper() == QLatin1String("DESC") ? QStringLiteral(" desc")
                                                                                    : QStringLiteral(" asc");
    sql += QStringLiteral(" order by ") + (coluna == 5 ? QStringLiteral("p.") : QStringLiteral("r.")) + campo + direcao;
    if (coluna == 2 || coluna == 6) sql += QStringLiteral(", r.CODIGO asc");
    c.sql = sql;
    return c;
}

}  // namespace pdv::receivables
