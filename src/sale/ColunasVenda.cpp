#include "sale/ColunasVenda.h"

#include "platform/db/Database.h"

namespace pdv::sale {

void garanteColunasVenda(pdv::db::Connection& db)
{
    // The scale code (label prefix + six digits) and the mode name
    // ("RESTAURANTE") need these widths.
    const struct {
        const char *tabela, *coluna;
        int largura;
    } colunas[] = {{"PRODUTO", "PREFIXO_BALANCA", 8}, {"VENDAS_MASTER", "TELA", 20}};
    for (const auto& c : colunas) {
        const int tamanho = db.scalar(QStringLiteral(
                                  "select f.RDB$CHARACTER_LENGTH from RDB$RELATION_FIELDS r join RDB$FIELDS f on "
                                  "f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE where r.RDB$RELATION_NAME = :t and "
                                  "r.RDB$FIELD_NAME = :c"),
                              {{QStringLiteral("t"), QString::fromLatin1(c.tabela)},
                               {QStringLiteral("c"), QString::fromLatin1(c.coluna)}})
                                  .toInt();
        // Names from the fixed list above only.
        if (tamanho > 0 && tamanho < c.largura)
            db.execute(QStringLiteral("alter table %1 alter %2 type varchar(%3)")
                           .arg(QString::fromLatin1(c.tabela), QString::fromLatin1(c.coluna))
                           .arg(c.largura));
    }
}

}  // namespace pdv::sale
