/*
 * Holds the SQL texts for the web database and fills the connection parameters from the
 * configuration row. DataModuleCreate reads the row's columns, trims them, deciphers three of them
 * and stores the non-blank ones in ConexaoAPP.Params. It opens no connection, and it reports
 * failures in an error box instead of throwing them to the caller.
 */
#include "core/uDadosWeb.h"

#include "core/Crypt.h"
#include "core/Udados.h"
#include "platform/db/Dataset.h"
#include "platform/ui/Modal.h"

#include <stdexcept>

namespace pdv::core {

TDadosWeb::TDadosWeb() = default;
TDadosWeb::~TDadosWeb() = default;

// These texts are built during static initialisation, so another file's static initialiser must
// not depend on them.
const QString TDadosWeb::cdsProdutos = QStringLiteral(
    "select codigo, descricao, tipo, codbarra,referencia, unidade, pr_custo, pr_venda, qtd_atual  from produto "
    "order by descricao");
const QString TDadosWeb::cdsPessoas = QStringLiteral("select * from pessoa order by razao");
const QString TDadosWeb::cdsOrcamento = QStringLiteral(
    "select o.*, p.razao, p.cnpj, p.tipo from orcamento o left join pessoa p on p.codigo = o.fk_cliente "
    "where o.situacao = 'A' order by o.data");
// :CODIGO is a named parameter, the budget's code, to be bound before the statement runs.
const QString TDadosWeb::cdsItens = QStringLiteral(
    "select i.*, p.descricao from orcamento_item i left join produto p on p.codigo = i.fk_produto "
    "where i.fk_orcamento = :CODIGO");
const QString TDadosWeb::CdsCidade = QStringLiteral("select * from cidade order by descricao");
const QString TDadosWeb::cdsVendedor = QStringLiteral("select * from vendedor order by nome");
// Same filter as cdsOrcamento but without the join, so the rows carry only the table's own
// columns.
const QString TDadosWeb::updOrcamento = QStringLiteral("select * from orcamento where situacao = 'A'");

void TDadosWeb::DataModuleCreate(pdv::db::Dataset& config)
{
    try {
        // A closed or empty dataset is no error: the method returns silently and Params stays as
        // it was.
        if (!config.isOpen() || config.isEmpty()) return;
        const QString servidor = config.text(QStringLiteral("SERVIDOR_APP")).trimmed();
        const QString database = config.text(QStringLiteral("DATABASE_APP")).trimmed();
        const QString usuario = config.text(QStringLiteral("USUARIO_APP")).trimmed();
        // The checkouts' role reads the configuration without the password
        // (a till does not open the app server's database).
        const QString senha =
            config.hasField(QStringLiteral("SENHA_APP")) ? config.text(QStringLiteral("SENHA_APP")).trimmed() : QString();
        // Blank values are skipped before Crypt is called, so the cipher is never given an empty
        // text. The inserts run in order: if deciphering the user fails, Server and Database are
        // already stored and Password is not.
        if (!servidor.isEmpty()) ConexaoAPP.Params.insert(QStringLiteral("Server"), servidor);
        if (!database.isEmpty()) ConexaoAPP.Params.insert(QStringLiteral("Database"), Crypt(QStringLiteral("D"), database));
        if (!usuario.isEmpty()) ConexaoAPP.Params.insert(QStringLiteral("User_Name"), Crypt(QStringLiteral("D"), usuario));
        if (!senha.isEmpty()) ConexaoAPP.Params.insert(QStringLiteral("Password"), Crypt(QStringLiteral("D"), senha));
    } catch (const std::invalid_argument&) {
        // The cipher's own text quotes the stored characters it could not read.
        pdv::ui::showError(QStringLiteral("Erro ao carregar os dados de conexão: ") +
                           QStringLiteral("um dos dados de conexão gravados não está cifrado corretamente."));
    } catch (const std::exception& e) {
        // std::invalid_argument has its own handler above, which must stay first because it
        // derives from std::exception; the other standard exceptions show their own text.
        pdv::ui::showError(QStringLiteral("Erro ao carregar os dados de conexão: ") + QString::fromUtf8(e.what()));
    }
}

// qryParametro has to be open on its row before this call, otherwise nothing is loaded.
void TDadosWeb::DataModuleCreate(TDados& dados) { DataModuleCreate(dados.qryParametro); }

}  // namespace pdv::core
