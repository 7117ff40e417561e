#include "core/Udados.h"

#include "core/Crypt.h"
#include "core/Udados.Email.h"
#include "core/Instalacao.h"
#include "core/LoginBanco.h"
#include "core/SenhaUsuario.h"
#include "core/schema/Schema.h"
#include "platform/db/Query.h"
#include "platform/db/Retentativa.h"
#include "platform/db/Transaction.h"
#include "platform/host/Host.h"
#include "platform/host/PrivateFiles.h"
#include "platform/ui/Modal.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>
#include <stdexcept>

namespace pdv::core {

using pdv::db::Dataset;
using pdv::db::DbError;

namespace {

QString empresaSql()
{
    return QStringLiteral(
        "Select emp.*, cid.coduf VIRTUAL_ID_UF, cid.uf VIRTUAL_UF from empresa emp "
        "left join cidade cid on cid.codigo = emp.id_cidade /*where*/ order by emp.codigo");
}

QString caixaSql()
{
    return QStringLiteral(
        "select c.*, p.DESCRICAO VIRTUAL_PLANO, ct.DESCRICAO VIRTUAL_CONTA, ct1.DESCRICAO VIRTUAL_CONTA1 "
        "from CAIXA c left join PLANO p on p.CODIGO = c.FKPLANO "
        "left join CONTAS ct on ct.CODIGO = c.FKCONTA left join CONTAS ct1 on ct1.CODIGO = c.FK_CONTA1 "
        "where c.EMPRESA = :EMPRESA and c.EMISSAO between :DATA1 and :DATA2 /*where*/ order by c.EMISSAO, c.CODIGO");
}

bool isSchemaIdentifier(const QString& table, const QString& column)
{
    return schema::hasColumn(table.toStdString(), column.toStdString());
}

// The sequence that keys the table when `column` is its whole primary key:
// the schema's GEN_<table>_ID (other sequences of a table, such as the PIX
// txid digits, hand out numbers that are no keys). Empty when the table is
// numbered by its highest key.
QString sequenciaDaChave(const QString& table, const QString& column)
{
    const schema::Table* t = schema::findTable(table.toStdString());
    if (!t || t->primaryKey.size() != 1 || QString::fromLatin1(t->primaryKey[0]).compare(column, Qt::CaseInsensitive) != 0)
        return {};
    const QString nome = QStringLiteral("GEN_%1_ID").arg(QString::fromLatin1(t->name).toUpper());
    for (const schema::Sequence& q : t->sequences)
        if (q.key && QString::fromLatin1(q.name).toUpper() == nome) return nome;
    return {};
}

// The remittance folders of the collection settings (CBR_CONFIG.DIRENVIA),
// resolved. The row is one a terminal may write: a folder that holds the
// program's folder or the home folder (or is one of them) would let the
// undo of a sale delete their files, and is no remittance folder.
QStringList pastasRemessa(pdv::db::Connection& db)
{
    const auto contem = [](const QString& pasta, const QString& outra) {
        return !outra.isEmpty() && (outra == pasta || outra.startsWith(pasta + u'/') || pasta == QLatin1String("/"));
    };
    const QString programa = QDir(pdv::host::executableDir()).canonicalPath();
    const QString casa = QDir(QDir::homePath()).canonicalPath();
    QStringList pastas;
    pdv::db::Query q(db, QStringLiteral("select distinct DIRENVIA from CBR_CONFIG where DIRENVIA is not null"));
    q.open();
    for (; !q.eof(); q.next()) {
        const QString real = QFileInfo(q.text(QStringLiteral("DIRENVIA")).trimmed()).canonicalFilePath();
        if (real.isEmpty() || !QFileInfo(real).isDir() || pastas.contains(real)) continue;
        if (contem(real, programa) || contem(real, casa)) continue;
        pastas << real;
    }
    q.close();
    return pastas;
}

// A remittance path comes from a row that any terminal or tool may have
// written: only a regular file inside a remittance folder is removed, never
// a link, a folder or another file this user may delete.
void removerRemessa(const QString& caminho, const QStringList& pastas)
{
    if (caminho.isEmpty()) return;
    const QFileInfo fi(caminho);
    if (fi.isSymLink() || !fi.isFile()) return;
    const QString real = fi.canonicalFilePath();
    for (const QString& pasta : pastas)
        if (real.startsWith(pasta + u'/')) {
            QFile::remove(real);
            return;
        }
}

struct LoginRecusado {};

}  // namespace

TDados::TDados()
    : qryNumerador(Conexao), qryExecute(Conexao), qryConsulta(Conexao), qryUpdate(Conexao), qryAtualiza(Conexao),
      qryRegistro(Conexao), qryNumeroBoleto(Conexao),
      qryEmpresa(Conexao, QStringLiteral("EMPRESA"), empresaSql()),
      qryParametro(Conexao, QStringLiteral("CONFIG"), QStringLiteral("select * from config")),
      qryConfig(Conexao, QStringLiteral("VENDAS_PARAMETROS"),
                QStringLiteral("select * from VENDAS_PARAMETROS where EMPRESA = :ID"), {QStringLiteral("EMPRESA")}),
      qryTerminal(Conexao, QStringLiteral("VENDAS_TERMINAIS"),
                  QStringLiteral("select * from VENDAS_TERMINAIS where NOME = :nome order by NOME"), {QStringLiteral("NOME")}),
      qryVersao(Conexao, QStringLiteral("VENDAS_TERMINAIS"),
                QStringLiteral("select * from VENDAS_TERMINAIS where NOME = :NOME"), {QStringLiteral("NOME")}),
      qryUsuarios(Conexao, QStringLiteral("USUARIOS"), QStringLiteral("select * from VW_USUARIOS order by login")),
      qryPessoas(Conexao, QStringLiteral("PESSOA"), QStringLiteral("select * from PESSOA /*where*/ /*ordem*/")),
      qryFPG(Conexao, QStringLiteral("FORMA_PAGAMENTO"), QStringLiteral("select * from FORMA_PAGAMENTO /*where*/ order by CODIGO")),
      qryContas(Conexao, QStringLiteral("CONTAS"), QStringLiteral("select * from CONTAS /*where*/ order by CODIGO")),
      qryCaixa(Conexao, QStringLiteral("CAIXA"), caixaSql()),
      qryTransf(Conexao, QStringLiteral("CAIXA"), QStringLiteral("select * from caixa where codigo<-1")),
      qryCC(Conexao, QStringLiteral("PESSOA_CONTA"), QStringLiteral(" select * from pessoa_conta where fkempresa=:empresa /*where*/")),
      qryNFCE_M(Conexao, QStringLiteral("NFCE_MASTER"), QStringLiteral("select * from NFCE_MASTER /*where*/ /*ordem*/"))
{
    for (auto [ds, name] : {std::pair{&qryEmpresa, "qryEmpresa"}, {&qryParametro, "qryParametro"}, {&qryConfig, "qryConfig"},
                            {&qryTerminal, "qryTerminal"}, {&qryVersao, "qryVersao"}, {&qryUsuarios, "qryUsuarios"},
                            {&qryPessoas, "qryPessoas"}, {&qryFPG, "qryFPG"}, {&qryContas, "qryContas"},
                            {&qryCaixa, "qryCaixa"}, {&qryTransf, "qryTransf"}, {&qryCC, "qryCC"},
                            {&qryNFCE_M, "qryNFCE_M"}})
        ds->setName(QString::fromLatin1(name));
    pedirTermino = [] {
        if (QCoreApplication::instance()) QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    };
    Conexao.afterConnect = [this] { ConexaoAfterConnect(); };
    ligarEventos();
}

TDados::~TDados() = default;

TWaitCursor::TWaitCursor(pdv::db::Connection& c)
{
    c.aoTrabalhar = [](bool ocupado) {
        // Only the screens' thread of a GUI application has a cursor to show.
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        if (!app || QThread::currentThread() != app->thread()) return;
        if (ocupado) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else QGuiApplication::restoreOverrideCursor();
    };
}

QString TIPWatch::LocalIP() const { return pdv::host::localIp(); }

QString TDados::Getcomputer() const { return pdv::host::computerName(); }
QString TDados::GetMacAddress() const { return pdv::host::macAddress(); }
bool TDados::IsConnectedToInternet() const { return pdv::host::isConnectedToInternet(); }

QString TDados::Crypt(const QString& Action, const QString& Src) const { return pdv::core::Crypt(Action, Src); }

void TDados::DataModuleCreate(const QString& bancoIniIn)
{
    Conexao.close();
    const QString bancoIni = bancoIniIn.isEmpty() ? pdv::host::besideExecutable(QStringLiteral("Banco.ini")) : bancoIniIn;
    // The client library is always the system's libfbclient (the driver
    // plugin links it), never a copy beside the executable.
    pdv::db::ConnectionParams params = pdv::db::readBancoIni(bancoIni, instalacao().senhaPadraoBanco);
    // On a server the terminal's own login works through the role of the
    // terminals (see LoginBanco.h); the back office's computer has a
    // "Banco.ini" with the back office's login and PAPEL=RETAGUARDA.
    if (!params.embedded()) params.role = schema::papelPedido(params.role);
    else params.role.clear();
    Conexao.setParams(params);
    // Both files hold secrets (the database login, the cipher key of the
    // stored passwords); the installation leaves them 0600.
    for (const QString& arquivo : {pdv::host::besideExecutable(QStringLiteral("Pdv.ini")), bancoIni})
        if (pdv::host::readableByOthers(arquivo))
            pdv::ui::showMessage(QStringLiteral("O arquivo %1 pode ser lido por outros usuários deste computador e guarda "
                                                "senhas do sistema. Deixe-o legível só pelo usuário do caixa "
                                                "(chmod 600 \"%1\").")
                                     .arg(arquivo),
                                 pdv::ui::MsgKind::Warning);

    if (!IsConnectedToInternet()) pdv::ui::showMessage(QStringLiteral("Verifique sua conexão com a Internet !"), pdv::ui::MsgKind::Warning);

    // The structure is brought up to this program's version before the
    // after-connect work reads it: a newer terminal upgrades the shared
    // database, an older one is refused with its own message.
    Conexao.afterConnect = nullptr;
    bool recusado = false;
    try {
        // Refused before the password leaves this machine.
        if (const auto recusa = RecusaLoginServidor(params)) {
            pdv::ui::showMessage(*recusa, pdv::ui::MsgKind::Warning);
            if (pedirTermino) pedirTermino();
            throw LoginRecusado();
        }
        Conexao.open();
        // A terminal the shop lets keep the product register works under
        // the role that has it.
        if (!params.embedded() && params.role == QLatin1String(schema::kPapelTerminal)
            && schema::papelDoTerminal(Conexao) == QLatin1String(schema::kPapelCadastro)) {
            Conexao.close();
            params.role = QLatin1String(schema::kPapelCadastro);
            Conexao.setParams(params);
            Conexao.open();
        }
        try {
            schema::aplicar(Conexao);
        } catch (const std::exception& e) {
            recusado = true;
            pdv::ui::showMessage(QString::fromUtf8(e.what()), pdv::ui::MsgKind::Warning);
            Conexao.close();
            if (pedirTermino) pedirTermino();
        }
        if (!recusado) {
            // No stored password stays readable back with the key in
            // Pdv.ini. A row this cannot rewrite now is left to its login.
            // The checkouts' login writes no password: the back office's
            // (or the administrator's) start does it.
            try {
                if (!schema::papelTerminal(Conexao)) migrarSenhasCifradas(*this);
            } catch (const std::exception&) {
            }
            ConexaoAfterConnect();
        }
    } catch (const LoginRecusado&) {
        // Already told why.
    } catch (const std::exception&) {
        Conexao.close();
        const auto& p = Conexao.params();
        pdv::ui::showMessage(QStringLiteral("Não foi possivel conectar na base de dados!\n"
                                            "Banco    : %1\n"
                                            "Servidor : %2\n"
                                            "\n"
                                            " Se não encontrar esse arquivo restaure um backup. \n"
                                            "Ou contate o suporte do sistema !")
                                 .arg(p.database, p.server),
                             pdv::ui::MsgKind::Warning);
        if (pedirTermino) pedirTermino();
    }
    Conexao.afterConnect = [this] { ConexaoAfterConnect(); };

    try {
        nometerminal = Getcomputer();
        qryEmpresa.close();
        qryEmpresa.open();
        qryParametro.close();
        // The checkouts' role reads the configuration without its secret.
        qryParametro.setSQL(QStringLiteral("select * from %1").arg(schema::tabelaDeLeitura(Conexao, "CONFIG")));
        qryParametro.open();
        // Last step: the company's e-mail account.
        Email.GetEmail(*this);
    } catch (...) {
    }
}

void TDados::ConexaoAfterConnect()
{
    // The old passwords are enciphered by the back office's start: the
    // checkouts' login neither reads nor writes them.
    if (schema::papelTerminal(Conexao)) return;
    // Each row is updated only while it is still unmarked, so two terminals
    // connecting at once cannot encipher a password twice; a row another
    // terminal is migrating right now is left to it. A user without a
    // password stays unmarked: an empty text enciphers to an empty text,
    // which would then match an empty entry.
    pdv::db::Query q(Conexao, QStringLiteral("select CODIGO, SENHA from USUARIOS where (ECAIXA is null or ECAIXA <> 'C') "
                                             "and SENHA is not null and SENHA <> '' order by LOGIN"));
    q.open();
    QList<std::pair<int, QString>> pending;
    for (; !q.eof(); q.next()) pending.append({q.asInt(QStringLiteral("CODIGO")), q.text(QStringLiteral("SENHA"))});
    q.close();
    for (const auto& [codigo, senha] : pending) {
        // Through the database procedure: the terminals' login may not
        // update USUARIOS itself.
        try {
            Conexao.scalar(QStringLiteral("select GRAVADO from PDV_CIFRA_SENHA(:codigo, :senha)"),
                           {{QStringLiteral("codigo"), codigo}, {QStringLiteral("senha"), Crypt(QStringLiteral("C"), senha)}});
        } catch (const DbError& e) {
            if (!e.isLockConflict()) throw;
        }
    }
}

void TDados::AbreTerminal()
{
    if (!qryTerminal.isOpen()) return;
    qryTerminal.locate(QStringLiteral("NOME"), Getcomputer());
}

void TDados::ChecaPDV()
{
    qryTerminal.close();
    qryTerminal.setParam(QStringLiteral("nome"), Getcomputer());
    qryTerminal.open();
    AbreTerminal();
    if (qryTerminal.text(QStringLiteral("DELIVERY")) == QLatin1String("S")) FTIpoPDV = QStringLiteral("DELIVERY");
    else if (qryTerminal.text(QStringLiteral("RESTAURANTE")) == QLatin1String("S")) FTIpoPDV = QStringLiteral("RESTAURANTE");
    else FTIpoPDV = QStringLiteral("PDV");
}

bool TDados::checanfce(int codigoVenda)
{
    try {
        qryConsulta.setSQL(QStringLiteral("select NUMERO from NFCE_MASTER where FK_VENDA = :venda "
                                          "and SITUACAO <> 'G' and SITUACAO <> 'O'"));
        qryConsulta.setParam(QStringLiteral("venda"), codigoVenda);
        qryConsulta.open();
        const bool result = !qryConsulta.eof() && qryConsulta.asInt(QStringLiteral("NUMERO")) > 0;
        qryConsulta.close();
        return result;
    } catch (const std::exception& e) {
        qryConsulta.close();
        throw std::runtime_error(e.what());
    }
}

QVariant TDados::valorEmpresa(const QString& coluna)
{
    if (!schema::hasColumn("EMPRESA", coluna.toStdString())) throw std::invalid_argument("coluna desconhecida");
    if (idEmpresa == 0 && qryEmpresa.isOpen() && !qryEmpresa.isEmpty()) return qryEmpresa.value(coluna);
    return Conexao.scalar(QStringLiteral("select %1 from EMPRESA where CODIGO = :c").arg(coluna), {{QStringLiteral("c"), idEmpresa}});
}

int TDados::Numerador(const QString& Tabela, const QString& Campo, const QString& filtra, const QString& where,
                      const QString& Valor)
{
    // Table and column names become part of the statement: only the
    // program's own schema names are accepted.
    if (!isSchemaIdentifier(Tabela, Campo)) throw std::invalid_argument(("Numerador: coluna desconhecida " + Tabela + "." + Campo).toStdString());
    QString sql = QStringLiteral("select max(%1) as MAIOR from %2").arg(Campo.toUpper(), Tabela.toUpper());
    if (filtra == QLatin1String("S")) {
        if (!isSchemaIdentifier(Tabela, where)) throw std::invalid_argument(("Numerador: coluna desconhecida " + Tabela + "." + where).toStdString());
        sql += QStringLiteral(" where %1 = :valor").arg(where.toUpper());
    }
    qryNumerador.setSQL(sql);
    if (filtra == QLatin1String("S")) qryNumerador.setParam(QStringLiteral("valor"), Valor);
    qryNumerador.open();
    const int maior = qryNumerador.eof() ? 0 : qryNumerador.value(QStringLiteral("MAIOR")).toInt();
    qryNumerador.close();
    return maior + 1;
}

int TDados::InsereNumerado(const QString& Tabela, const std::function<void(int)>& insert, const QString& Campo)
{
    // Sixteen terminals inserting into one table at the same moment can
    // meet on a number many times over; as with update conflicts, the tries
    // of a transaction of our own are spaced by a short random pause.
    constexpr int kTentativas = pdv::db::kTentativasConflito;
    if (!isSchemaIdentifier(Tabela, Campo))
        throw std::invalid_argument(("Numerador: coluna desconhecida " + Tabela + "." + Campo).toStdString());
    if (!sequenciaDaChave(Tabela, Campo).isEmpty()) {
        // The key comes from the table's sequence, drawn by the inserting
        // statement's trigger (the checkouts' login may not step the
        // sequence itself): insert gets 0 and the key the trigger set is
        // read back from the transaction. GEN_ID is outside transaction
        // control, so no two terminals ever draw the same key and none waits
        // for another. A key already stored by a writer that numbered by the
        // highest key (a terminal of an older version) is refused by the
        // unique index; just that insert is undone and the next value taken.
        constexpr int kOcupadas = 1000;
        // A row that also numbers by the stored maximum (the fiscal
        // record's document number) meets another terminal's on its unique
        // index: in a transaction of our own each try starts a fresh
        // snapshot that sees what they committed meanwhile.
        const QString contexto = schema::chaveNoContexto(Tabela);
        for (int tentativa = 1;; ++tentativa) {
            if (tentativa > 1 && !Conexao.inTransaction()) pdv::db::detail::pausaAntesDeRepetir(tentativa);
            pdv::db::Transaction tx(Conexao);
            pdv::db::Savepoint sp(Conexao, QStringLiteral("PDV_NUMERADOR"));
            try {
                insert(0);
            } catch (const DbError& e) {
                if (!e.isUniqueViolation() || tentativa >= kOcupadas) throw;
                sp.rollback();
                if (!tx.outermost()) tx.commit();  // leaves the caller's transaction intact
                continue;
            }
            const int chave = Conexao
                                  .scalar(QStringLiteral("select cast(rdb$get_context('USER_TRANSACTION', :n) as integer) "
                                                         "from RDB$DATABASE"),
                                          {{QStringLiteral("n"), contexto}})
                                  .toInt();
            if (chave <= 0) throw DbError(QStringLiteral("Não foi possível numerar o registro (%1).").arg(Tabela));
            sp.release();
            tx.commit();
            return chave;
        }
    }
    int key = 0;
    for (int attempt = 0;; ++attempt) {
        if (attempt > 0 && !Conexao.inTransaction()) pdv::db::detail::pausaAntesDeRepetir(attempt);
        pdv::db::Transaction tx(Conexao);
        // In a transaction of our own every attempt starts a fresh snapshot
        // that sees the rows other terminals committed meanwhile; inside the
        // caller's transaction the snapshot stays, so the next number is
        // found by trying (the unique index sees every committed key). A
        // retry also skips the number the busy terminal is inserting right
        // now, or it could win every time; the gap it may leave is harmless.
        const int maior = Numerador(Tabela, Campo);
        key = attempt == 0 ? maior : std::max(maior + attempt, key + 1);
        pdv::db::Savepoint sp(Conexao, QStringLiteral("PDV_NUMERADOR"));
        try {
            insert(key);
        } catch (const DbError& e) {
            if (!e.isUniqueViolation()) throw;
            if (attempt + 1 >= kTentativas)
                throw DbError(QStringLiteral("Não foi possível numerar o registro (%1): outros terminais gravavam os "
                                             "mesmos números ao mesmo tempo. Tente novamente.")
                                  .arg(Tabela),
                              {}, e.sql());
            sp.rollback();
            if (!tx.outermost()) tx.commit();  // leaves the caller's transaction intact
            continue;
        }
        sp.release();
        tx.commit();
        return key;
    }
}

void TDados::DeletaRemessa(const QString& Caminho, const QString& Arquivo)
{
    removerRemessa(Caminho, pastasRemessa(Conexao));
    qryUpdate.setSQL(QStringLiteral("update CBR_REMESSA set CANCELADA = 'S' where ID_CBR_REMESSA_UUID = :id"));
    qryUpdate.setParam(QStringLiteral("id"), Arquivo);
    qryUpdate.execute();
    qryUpdate.close();
}

void TDados::EstornaFinanceiro(int Codigo)
{
    QStringList arquivos;
    {
        pdv::db::Transaction tx(Conexao);
        qryExecute.setSQL(QStringLiteral("select distinct REMESSA_ARQUIVO, ID_CBR_REMESSA_UUID from CRECEBER "
                                         "where FK_VENDA = :venda and ID_CBR_REMESSA_UUID is not null"));
        qryExecute.setParam(QStringLiteral("venda"), Codigo);
        qryExecute.open();
        QStringList remessas;
        for (; !qryExecute.eof(); qryExecute.next()) {
            const QString arquivo = qryExecute.text(QStringLiteral("REMESSA_ARQUIVO"));
            const QString id = qryExecute.text(QStringLiteral("ID_CBR_REMESSA_UUID"));
            if (!arquivo.isEmpty() && !arquivos.contains(arquivo)) arquivos << arquivo;
            if (!remessas.contains(id)) remessas << id;
        }
        qryExecute.close();
        for (const QString& id : remessas) {
            qryUpdate.setSQL(QStringLiteral("update CBR_REMESSA set CANCELADA = 'S' where ID_CBR_REMESSA_UUID = :id"));
            qryUpdate.setParam(QStringLiteral("id"), id);
            qryUpdate.execute();
        }
        for (const char* sql : {"delete from CAIXA where FKVENDA = :venda", "delete from CRECEBER where FK_VENDA = :venda",
                                "delete from PESSOA_CONTA where FKVENDA = :venda",
                                "delete from CONTAS_MOVIMENTO where FKVENDA = :venda"}) {
            qryExecute.setSQL(QString::fromLatin1(sql));
            qryExecute.setParam(QStringLiteral("venda"), Codigo);
            qryExecute.execute();
        }
        qryExecute.close();
        qryUpdate.close();
        // The files go only once the database no longer points at them: when
        // this runs inside a caller's transaction, that is its commit, and a
        // rollback keeps them.
        Conexao.afterCommit([arquivos, pastas = pastasRemessa(Conexao)] {
            for (const QString& f : arquivos) removerRemessa(f, pastas);
        });
        tx.commit();
    }
}

void TDados::EstornaEstoque(int Codigo, pdv::Currency QtdAtual, pdv::Currency QtdFiscal, short op)
{
    if (op != 0) return;
    qryUpdate.setSQL(QStringLiteral("update PRODUTO set QTD_ATUAL = coalesce(QTD_ATUAL, 0) + :atual, "
                                    "QTD_FISCAL = coalesce(QTD_FISCAL, 0) + :fiscal where CODIGO = :codigo"));
    qryUpdate.setParam(QStringLiteral("atual"), QtdAtual);
    qryUpdate.setParam(QStringLiteral("fiscal"), QtdFiscal);
    qryUpdate.setParam(QStringLiteral("codigo"), Codigo);
    qryUpdate.execute();
    qryUpdate.close();
}

}  // namespace pdv::core
