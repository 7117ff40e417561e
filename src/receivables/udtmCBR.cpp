/*
 * Sets up the bank-slip component from the company's CBR_CONFIG row, adds titles to it, e-mails
 * slips and records new remittances. ConfigurarBoleta has to run before IncluiTitulo, which takes
 * its defaults from Config and its number format from the configured bank. NovaRemessa reads the
 * configuration row itself and does not depend on that order. The key helpers compute the next
 * number of their tables, and the database connection comes from the shared TDados.
 */
#include "receivables/udtmCBR.h"

#include "core/Udados.Email.Envio.h"
#include "core/Udados.h"
#include "core/uUtil.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/host/Host.h"
#include "platform/kit/KitQtTexto.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace pdv::receivables {

namespace {

// Highest value of a key column plus one (1 on an empty table); a result not
// above zero means a broken key column and is refused with `erro`.
qint64 proximo(pdv::db::Connection& db, const QString& sql, const QVariantMap& p, const char* erro)
{
    // On an empty table max() is NULL, which converts to 0 and gives 1; a highest key of 41 gives
    // 42. Nothing is reserved: until a row is inserted with the number, another call returns the
    // same one.
    const qint64 n = db.scalar(sql, p).toLongLong() + 1;
    if (n <= 0) throw std::runtime_error(erro);
    return n;
}

bool pastaExiste(const QString& pasta)
{
    // An empty setting is no folder (QDir("") would be the current one).
    return !pasta.trimmed().isEmpty() && QFileInfo(pasta).isDir();
}

}  // namespace

int TCbrTIT::GetNewID()
{
    return int(proximo(db_, QStringLiteral("select max(ID_CBR_TITULOS) from CBR_TITULOS"), {},
                       "Erro na geração do identificador dos Titulos!"));
}

qint64 TCbrREMESSA::GetNewID()
{
    return proximo(db_, QStringLiteral("select max(ID_CBR_REMESSA) from CBR_REMESSA"), {},
                   "Erro na geração do identificador das Remessas!");
}

int TCbrRETORNO::GetNewIDCBR_RETORNO()
{
    return int(proximo(db_, QStringLiteral("select max(ID_CBR_RETORNO) from CBR_RETORNO"), {},
                       "Erro na geração do identificador dos Retornos!"));
}

// Numbering restarts within each return: the first title of any return gets 1, so the number
// identifies a title only together with ID_CBR_RETORNO.
int TCbrRETORNO::GetNewIDCBR_RETORNO_TITULOS(int vID_CBR_RETORNO)
{
    return int(proximo(db_,
                       QStringLiteral("select max(ID_CBR_RETORNO_TITULOS) from CBR_RETORNO_TITULOS "
                                      "where ID_CBR_RETORNO = :r"),
                       {{QStringLiteral("r"), vID_CBR_RETORNO}}, "Erro na geração do identificador dos Títulos do Retorno!"));
}

TdtmCBR::TdtmCBR(pdv::core::TDados& dados)
    : CbrTIT(dados.Conexao), CbrREMESSA(dados.Conexao), CbrRETORNO(dados.Conexao), dados_(dados)
{
    // The component points at this object's own mail member and the function below captures this,
    // so neither may be used after the object is gone.
    KitBoleto1.MAIL = &DAZaRevo1;
    // The account is loaded again at every call, not once at construction. The function is a
    // replaceable member, and EnviarEmal works with whatever it returns.
    LerContaEmail = [this] {
        dados_.Email.GetEmail(dados_);
        const pdv::core::TEmail& e = dados_.Email;
        return TContaEmail{e.usuario, e.Senha, e.servidor, e.porta, e.SSL, e.TLS};
    };
}

// Fills Config first, then the component, and checks the folders last. When a folder check throws,
// Config and the component therefore already hold the new settings; when no configuration row
// exists, it throws before touching either.
void TdtmCBR::ConfigurarBoleta()
{
    // Only the first row is used, so with several configurations the lowest CODIGO wins. The left
    // join keeps the configuration even if the company row is absent. coalesce is needed because
    // joining text with NULL yields NULL: a street "Rua A" without a number becomes "Rua A, "
    // instead of losing the whole address.
    pdv::db::Query q(dados_.Conexao,
                     QStringLiteral("select c.*, e.RAZAO as EMP_RAZAOSOCIAL, e.CNPJ as EMP_CNPJ, "
                                    "coalesce(e.ENDERECO, '') || ', ' || coalesce(e.NUMERO, '') as EMP_ENDERECO, "
                                    "e.COMPLEMENTO as EMP_COMPLEMENTO, e.BAIRRO as EMP_BAIRRO, e.CIDADE as CIDADE_EMP, "
                                    "e.UF as EMP_UF, e.CEP as EMP_CEP, e.FONE as EMP_TELEFONE "
                                    "from CBR_CONFIG c left join EMPRESA e on e.CODIGO = c.ID_EMPRESA "
                                    "where c.ID_EMPRESA = :emp order by c.CODIGO"));
    q.setParam(QStringLiteral("emp"), dados_.idEmpresa);
    q.open();
    if (q.eof()) throw std::runtime_error(FromUtf8("Configuração da cobrança não foi efetuada, favor corrigir.").toStdString());
    auto t = [&](const char* c) { return q.text(QString::fromLatin1(c)); };
    auto tt = [&](const char* c) { return t(c).trimmed(); };
    // Resets every field first, so nothing from an earlier configuration survives.
    Config = {};
    Config.CNAB = t("CNAB");
    Config.TIPOCOBRANCA = t("TIPOCOBRANCA");
    Config.CODBANCO = t("CODBANCO");
    Config.AGENCIA = tt("AGENCIA");
    Config.AGENCIAD = tt("AGENCIAD");
    Config.CONTA = tt("CONTA");
    Config.CONTADIG = tt("CONTADIG");
    Config.CODCEDENTE = tt("CODCEDENTE");
    Config.CONVENIO = tt("CONVENIO");
    Config.CARTEIRA = t("CARTEIRA");
    Config.MODALIDADE = tt("MODALIDADE");
    Config.ESPECIEDOC = t("ESPECIEDOC");
    Config.COBMOEDA = t("COBMOEDA");
    Config.LOCALPAGTO = t("LOCALPAGTO");
    Config.INSTRUCAO1 = t("INSTRUCAO1");
    Config.INSTRUCAO2 = t("INSTRUCAO2");
    Config.DIRRECEBE = t("DIRRECEBE");
    Config.DIRENVIA = t("DIRENVIA");

    using namespace pdv::boleto;
    // Only this exact text picks the 400-position layout; anything else
    // (including "CNAB400") is the 240-position one.
    KitBoleto1.LayoutRemessa = Config.CNAB == u"CNAB 400" ? TKitLayoutRemessa::c400 : TKitLayoutRemessa::c240;
    KitBoleto1.Banco.TamanhoMaximoNossoNum = 7;
    // Starts as no collection type, which is what the bank receives if the conversion does not set
    // another.
    TKitTipoCobranca tipo = TKitTipoCobranca::cobNenhum;
    StrToTipoCobranca(Config.TIPOCOBRANCA, tipo);
    KitBoleto1.Banco.TipoCobranca = tipo;

    TKitCedente& c = KitBoleto1.Cedente;
    c.NomeCedente = t("EMP_RAZAOSOCIAL");
    c.CNPJCPF = t("EMP_CNPJ");
    c.CodigoCedente = Config.CODCEDENTE;
    c.Convenio = Config.CONVENIO;
    c.Modalidade = Config.MODALIDADE;
    c.Agencia = Config.AGENCIA;
    c.AgenciaDigito = Config.AGENCIAD;
    c.Conta = Config.CONTA;
    c.ContaDigito = Config.CONTADIG;
    c.Logradouro = t("EMP_ENDERECO");
    c.Complemento = t("EMP_COMPLEMENTO");
    c.Bairro = t("EMP_BAIRRO");
    c.Cidade = t("CIDADE_EMP");
    c.CEP = t("EMP_CEP");
    c.UF = t("EMP_UF");
    c.Telefone = t("EMP_TELEFONE");

    KitBoleto1.DirArqRetorno = Config.DIRRECEBE;
    KitBoleto1.DirArqRemessa = Config.DIRENVIA;
    KitBoleto1.DirLogos = pdv::host::besideExecutable(QStringLiteral("Boleto/Logos"));

    if (!pastaExiste(Config.DIRRECEBE))
        throw std::runtime_error(
            (FromUtf8("Diretório de Retorno não existe, favor verificar!") + "\n\n" + Config.DIRRECEBE).toStdString());
    if (!pastaExiste(Config.DIRENVIA))
        throw std::runtime_error(
            (FromUtf8("Diretório de Remessa não existe, favor verificar!") + "\n\n" + Config.DIRENVIA).toStdString());
}

// Adds one title to the component's list and returns a reference to that same title, so changes
// the caller makes through it reach the slip. Receivable data comes from r, the rest from Config.
// For bank number 1, portfolio "17" and slip "0000123" give the nosso número "170000123"; for
// other banks it stays "0000123".
pdv::boleto::TKitTitulo& TdtmCBR::IncluiTitulo(const TReceberBoleto& r)
{
    pdv::boleto::TKitTitulo& t = KitBoleto1.CriarTituloNaLista();
    t.NumeroDocumento = r.NBOLETO;
    t.DataProcessamento = QDateTime::currentDateTime();
    t.DataDocumento = r.DATA;
    t.Vencimento = r.DTVENCIMENTO;
    t.ValorDocumento = r.VALOR;
    t.EspecieDoc = Config.ESPECIEDOC;
    t.EspecieMod = Config.COBMOEDA;
    t.Carteira = Config.CARTEIRA;
    t.Aceite = false;
    // Banco do Brasil's "nosso número" starts with the portfolio.
    t.NossoNumero = KitBoleto1.Banco.Numero() == 1 ? t.Carteira + r.NBOLETO : r.NBOLETO;
    t.Sacado.NomeSacado = r.RAZAO;
    t.Sacado.CNPJCPF = r.CNPJ;
    t.Sacado.Logradouro = r.ENDERECO;
    t.Sacado.Numero = r.NUMERO;
    t.Sacado.Complemento = r.COMPLEMENTO;
    t.Sacado.Bairro = r.BAIRRO;
    t.Sacado.Cidade = r.MUNICIPIO;
    t.Sacado.UF = r.UF;
    t.Sacado.CEP = r.CEP;
    t.Sacado.Email = r.EMAIL1;
    // The title starts without discount, interest, rebate or fine, and the invalid QDate leaves
    // the related dates and the protest date unset. A caller that wants any of these sets them on
    // the returned title.
    t.ValorDesconto = {};
    t.ValorMoraJuros = {};
    t.ValorAbatimento = {};
    t.PercentualMulta = 0;
    t.DataMoraJuros = t.DataDesconto = t.DataAbatimento = t.DataProtesto = QDate();
    t.LocalPagamento = Config.LOCALPAGTO;
    t.Mensagem = QStringList{Config.INSTRUCAO1};
    return t;
}

// Sends the slip with a copy of the account settings read for this message. Without a company
// e-mail it returns silently, so a normal return does not prove that anything was sent.
void TdtmCBR::EnviarEmal(const QString& email, const QString& Cliente)
{
    const pdv::core::TRemetenteEmpresa empresa = pdv::core::RemetenteEmpresa(dados_);
    const QString& emailEmpresa = empresa.email;
    if (emailEmpresa.isEmpty()) return;

    const QStringList corpo{FromUtf8("SEGUE EM ANEXO BOLETO DE COBRANÇA")};
    // If no reader is set, an empty account is used instead of calling an empty std::function,
    // which would throw.
    const TContaEmail conta = LerContaEmail ? LerContaEmail() : TContaEmail{};
    pdv::core::AplicarContaEmail(DAZaRevo1, {conta.usuario, conta.Senha, conta.servidor, conta.porta, conta.SSL, conta.TLS},
                                 empresa.nome);
    // Must follow AplicarContaEmail, so that the lower-case user name is what ends up as both
    // login and sender.
    DAZaRevo1.Username = conta.usuario.toLower();
    DAZaRevo1.From = conta.usuario.toLower();
    DAZaRevo1.DefaultCharset = QStringLiteral("UTF-8");
    DAZaRevo1.IDECharset = QStringLiteral("CP1252");
    KitBoleto1.MAIL = &DAZaRevo1;

    // A customer without an e-mail does not stop the sending: the message goes to the company's
    // own address.
    const QString para = (email.trimmed().isEmpty() ? emailEmpresa : email.trimmed()).toLower();
    KitBoleto1.EnviarEmail(para, QStringLiteral("Boleto -") + Cliente, corpo, true);
}

// Records a remittance header with a snapshot of the current bank settings, so later changes to
// CBR_CONFIG do not alter it. The caller gets the UUID, not the numeric key, to find the row
// again.
QString TdtmCBR::NovaRemessa()
{
    // Same ordering as in ConfigurarBoleta, so both use the same row when a company has several.
    pdv::db::Query q(dados_.Conexao, QStringLiteral("select * from CBR_CONFIG where ID_EMPRESA = :emp order by CODIGO"));
    q.setParam(QStringLiteral("emp"), dados_.idEmpresa);
    q.open();
    if (q.eof())
        throw std::runtime_error(
            FromUtf8("Erro, não foi localizado registro de configuração para gerar a remessa, favor conferir!").toStdString());
    auto tt = [&](const char* c) { return q.text(QString::fromLatin1(c)).trimmed(); };
    // The text returned is exactly the one stored, upper case and with braces; a search for the
    // row must use that form.
    const QString uuid = pdv::core::Util().GetGUID().toString(QUuid::WithBraces).toUpper();
    QVariantMap p{{"emp", dados_.idEmpresa},       {"uuid", uuid},
                  {"data", QDateTime::currentDateTime()},
                  {"banco", q.value(QStringLiteral("CODBANCO"))},
                  {"ag", tt("AGENCIA")},           {"agd", tt("AGENCIAD")},
                  {"conta", tt("CONTA")},          {"contad", tt("CONTADIG")},
                  {"ced", tt("CODCEDENTE")},       {"conv", tt("CONVENIO")},
                  {"mod", tt("MODALIDADE")},       {"local", tt("LOCALPAGTO")},
                  {"i1", tt("INSTRUCAO1")},        {"i2", tt("INSTRUCAO2")},
                  {"cart", tt("CARTEIRA")}};
    // All values needed are already copied into p, so the query can be closed before the
    // transaction begins.
    q.close();
    pdv::db::Transaction tx(dados_.Conexao);
    // The key is taken inside the transaction that inserts the row, and commit is reached only if
    // the insert did not throw.
    p.insert(QStringLiteral("id"), CbrREMESSA.GetNewID());
    // The message starts empty, both percentages at 0 and CANCELADA at 'N', whatever the
    // configuration holds.
    dados_.Conexao.execute(
        QStringLiteral("insert into CBR_REMESSA (ID_EMPRESA, ID_CBR_REMESSA, ID_CBR_REMESSA_UUID, DATA, IDBANCO, "
                       "AGENCIA, AGENCIA_DIGITO, CONTA, CONTA_DIGITO, CODIGO_CEDENTE, CONVENIO, MODALIDADE, "
                       "LOCAL_DE_PAGAMENTO, MENSAGEM, INSTRUCAO1, INSTRUCAO2, PERCENTUAL_JUROS, PERCENTUAL_MULTA, "
                       "CARTEIRA, CANCELADA) values (:emp, :id, :uuid, :data, :banco, :ag, :agd, :conta, :contad, "
                       ":ced, :conv, :mod, :local, '', :i1, :i2, 0, 0, :cart, 'N')"),
        p);
    tx.commit();
    return uuid;
}

}  // namespace pdv::receivables
