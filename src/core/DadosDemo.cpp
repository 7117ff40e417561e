#include "core/DadosDemo.h"

#include "core/Instalacao.h"
#include "core/SenhaUsuario.h"
#include "core/Udados.Acesso.h"
#include "core/Udados.h"
#include "core/schema/Schema.h"
#include "platform/db/FirebirdEngine.h"
#include "core/schema/TabelasImpressao.h"
#include "platform/db/Transaction.h"
#include "platform/host/PrivateFiles.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QRandomGenerator>
#include <stdexcept>

namespace pdv::core {

QString senhaInicial(const char* variavel, bool& sorteada)
{
    QString s = qEnvironmentVariable(variavel);
    sorteada = s.isEmpty();
    if (sorteada) {
        const QString letras = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
        for (int i = 0; i < 8; ++i) s += letras.at(QRandomGenerator::system()->bounded(int(letras.size())));
    }
    return s;
}

namespace {

// A row of the terminal table for one kind of sale screen; `nome` is the
// terminal's name (this computer's, or one chosen with PDV_TERMINAL).
void gravarTerminal(TDados& d, const QString& nome, const char* tipo, const QString& arquivoImpressora)
{
    d.qryTerminal.close();
    d.qryTerminal.setParam(QStringLiteral("nome"), nome);
    d.qryTerminal.open();
    d.qryTerminal.append();
    d.qryTerminal.setValue("NOME", nome);
    d.qryTerminal.setValue("EH_CAIXA", "S");
    d.qryTerminal.setValue("PDV", "S");
    d.qryTerminal.setValue("DELIVERY", QLatin1String(tipo) == QLatin1String("DELIVERY") ? "S" : "N");
    d.qryTerminal.setValue("RESTAURANTE", QLatin1String(tipo) == QLatin1String("RESTAURANTE") ? "S" : "N");
    // F10 prints the sale's receipt and finishes it without a fiscal
    // document (the order key); the finishing page, with the NFC-e, comes
    // with any other FLAG.
    d.qryTerminal.setValue("FLAG", "P");
    d.qryTerminal.setValue("EXIBE_F4", "S");
    d.qryTerminal.setValue("EXIBE_F5", "S");
    d.qryTerminal.setValue("EXIBE_F6", "S");
    d.qryTerminal.setValue("USA_TEF", "N");
    // No scale until the shop sets LER_PESO and the model.
    d.qryTerminal.setValue("LER_PESO", "N");
    // The terminal prints without asking first.
    d.qryTerminal.setValue("IMPRIME", "N");
    d.qryTerminal.setValue("USAGAVETA", "N");
    d.qryTerminal.setValue("NVIAS", 1);
    // A roll printer of 42 columns whose "port" is a file: every receipt is
    // appended to it, readable without a printer.
    d.qryTerminal.setValue("TIPOIMPRESSORA", "2");
    d.qryTerminal.setValue("PORTA", arquivoImpressora);
    d.qryTerminal.setValue("COLUNAS", 42);
    // The till's closing report prints on that roll.
    d.qryTerminal.setValue("TIPOFECHAMENTO", "3");
    d.qryTerminal.setValue("MEIAFOLHA", "N");
    d.qryTerminal.post();
}

// The rows every shop starts with, in the caller's transaction: the company
// with its parameters and configuration, the supervisor ADMIN (his own
// seller, the parameters' default one), the final consumer, the general
// till and the plans the company names. The demonstration's company also
// takes PIX by its demonstration key.
void gravarEmpresa(TDados& d, const QString& senhaSupervisor, bool demonstracao)
{
    auto& db = d.Conexao;
    db.execute(QStringLiteral("insert into CIDADE (CODIGO, NOME, UF, CODUF) values (1505502, 'PARAUAPEBAS', 'PA', 15)"));

    d.qryEmpresa.close();
    d.qryEmpresa.open();
    d.qryEmpresa.append();
    d.qryEmpresa.setValue("CODIGO", 1);
    d.qryEmpresa.setValue("RAZAO", "LOJA DEMONSTRACAO LTDA");
    d.qryEmpresa.setValue("FANTASIA", "LOJA DEMONSTRAÇÃO");
    d.qryEmpresa.setValue("CNPJ", "11.222.333/0001-81");
    d.qryEmpresa.setValue("ENDERECO", "RUA DAS FLORES");
    d.qryEmpresa.setValue("NUMERO", "100");
    d.qryEmpresa.setValue("BAIRRO", "CENTRO");
    d.qryEmpresa.setValue("CIDADE", "PARAUAPEBAS");
    d.qryEmpresa.setValue("UF", "PA");
    d.qryEmpresa.setValue("CEP", "68515-000");
    // The till's opening is posted against the general till (1, the
    // default) with this plan (written below).
    d.qryEmpresa.setValue("ID_CAIXA_GERAL", 1);
    d.qryEmpresa.setValue("ID_PLANO_ABERTURA", 5);
    // The closing's takings are posted with the sales plan.
    d.qryEmpresa.setValue("ID_PLANO_VENDA", 2);
    // A small shop's switches: deleting an item at the till takes the
    // supervisor's release, the till is closed blind (the cashier counts
    // the drawer without seeing the expected amounts), the closing form
    // offers the discount on the whole sale.
    d.qryEmpresa.setValue("EXCLUI_PDV", "S");
    d.qryEmpresa.setValue("EXIBE_RESUMO_CAIXA", "N");
    d.qryEmpresa.setValue("HABILITA_DESCONTO_PDV", "S");
    // PIX by the static QR code with a demonstration key (type 2, e-mail,
    // on a domain reserved for examples): the QR scans, no money arrives.
    if (demonstracao) {
        d.qryEmpresa.setValue("API_PIX_BANCO", 5);
        d.qryEmpresa.setValue("API_PIX_TIPO_CHAVE_PIX", 2);
        d.qryEmpresa.setValue("CHAVE_PIX", "pix.demonstracao@example.com");
    }
    // A new product's tax codes (those of the demonstration products): a
    // shop under the Simples Nacional selling goods it bought for resale.
    d.qryEmpresa.setValue("CFOP", "5102");
    d.qryEmpresa.setValue("CSOSN", "102");
    d.qryEmpresa.setValue("CST_ICMS", "041");
    d.qryEmpresa.post();
    d.idEmpresa = 1;

    d.qryParametro.close();
    d.qryParametro.open();
    d.qryParametro.append();
    d.qryParametro.setValue("CODIGO", 1);
    d.qryParametro.setValue("EMPRESA", "LOJA DEMONSTRACAO LTDA");
    d.qryParametro.setValue("ESTILO", "Slate Classico");
    d.qryParametro.setValue("CLIENTE_PADRAO", 1);
    d.qryParametro.post();

    d.qryConfig.close();
    d.qryConfig.setParam(QStringLiteral("ID"), 1);
    d.qryConfig.open();
    // NFC-e in homologation (AMBIENTE 1, the default) without a certificate
    // or CSC: the shop fills CAMINHO_CERTIFICADO, SENHACERTIFICADO, IDTOKEN
    // and TOKEN (see the README).
    d.qryConfig.append();
    d.qryConfig.setValue("AMBIENTE", 1);
    d.qryConfig.setValue("TIPO_APLICATIVO", "N");
    d.qryConfig.setValue("CLIENTE_PADRAO", 1);
    d.qryConfig.setValue("VENDEDOR_PADRAO", 1);
    d.qryConfig.post();

    // The supervisor, whose password releases what a cashier may not do
    // alone; he is the seller of his own sales (the sale takes the user's
    // seller) and the parameters' default.
    db.execute(QStringLiteral("insert into VENDEDORES (CODIGO, NOME, ATIVO) values (1, 'ADMIN', 'S')"));
    db.execute(QStringLiteral("insert into USUARIOS (CODIGO, LOGIN, SUPERVISOR, FK_VENDEDOR, ATIVO) "
                              "values (1, 'ADMIN', 'S', 1, 'S')"));
    definirSenhaUsuario(d, 1, senhaSupervisor.toUpper());

    d.qryPessoas.close();
    d.qryPessoas.setWhere(QStringLiteral("where CODIGO < 0"));
    d.qryPessoas.open();
    d.qryPessoas.append();
    d.qryPessoas.setValue("RAZAO", "CONSUMIDOR FINAL");
    d.qryPessoas.post();
    d.qryPessoas.setWhere({});
    d.qryPessoas.close();

    // The general till (the company's ID_CAIXA_GERAL).
    db.execute(QStringLiteral("insert into CONTAS (CODIGO, EMPRESA, DESCRICAO, TIPO, SITUACAO, ATIVO, LOTE) "
                              "values (1, 1, 'CAIXA GERAL', 'G', 'F', 'S', 0)"));
    // The plans the company row names (its defaults and the opening plan).
    const struct {
        int codigo;
        const char *descricao, *tipo;
    } planos[] = {
        {2, "VENDAS", "C"},
        {3, "TRANSFERENCIA (ENTRADA)", "C"},
        {4, "TRANSFERENCIA (SAIDA)", "D"},
        {5, "ABERTURA DE CAIXA", "D"},
        {8, "TAXA DE CARTAO", "D"},
        {9, "DEVOLUCAO", "D"},
        {10, "FICHA DE CLIENTE", "C"},
        {11, "RETIRADA DE CAIXA", "D"},
        {12, "RECEBIMENTO DE CONTAS", "C"},
    };
    // DC, the plan's nature, is what the receivables' settlements list by.
    for (const auto& p : planos)
        db.execute(QStringLiteral("insert into PLANO (CODIGO, DESCRICAO, TIPO, DC) values (:c, :d, :t, :t)"),
                   {{QStringLiteral("c"), p.codigo}, {QStringLiteral("d"), QString::fromLatin1(p.descricao)},
                    {QStringLiteral("t"), QString::fromLatin1(p.tipo)}});
}

// The checkout till an operator opens with F2 (type 'S', offered while
// active and closed) named `descricao`, unless the company has one so named.
bool gravarConta(TDados& d, const QString& descricao)
{
    auto& db = d.Conexao;
    const QVariantMap p{{QStringLiteral("d"), descricao}};
    if (db.scalar(QStringLiteral("select count(*) from CONTAS where DESCRICAO = :d and TIPO = 'S'"), p).toInt() > 0)
        return false;
    const int empresa = db.scalar(QStringLiteral("select min(CODIGO) from EMPRESA")).toInt();
    d.InsereNumerado(QStringLiteral("CONTAS"), [&](int codigo) {
        db.execute(QStringLiteral("insert into CONTAS (CODIGO, EMPRESA, DESCRICAO, TIPO, SITUACAO, ATIVO, LOTE) "
                                  "values (:c, :e, :d, 'S', 'F', 'S', 0)"),
                   {{QStringLiteral("c"), codigo}, {QStringLiteral("e"), empresa}, {QStringLiteral("d"), descricao}});
    });
    return true;
}

}  // namespace

bool criarLoja(TDados& d, const QString& senhaSupervisor)
{
    auto& db = d.Conexao;
    if (db.scalar(QStringLiteral("select count(*) from EMPRESA")).toInt() > 0) return false;
    schema::ensureColunasImpressora(db);
    pdv::db::Transaction tx(db);
    gravarEmpresa(d, senhaSupervisor, false);
    tx.commit();
    return true;
}

TerminalLoja garantirTerminal(TDados& d, const QString& nome, const QString& conta, const QString& arquivoImpressora)
{
    TerminalLoja r;
    auto& db = d.Conexao;
    pdv::db::Transaction tx(db);
    if (db.scalar(QStringLiteral("select count(*) from VENDAS_TERMINAIS where NOME = :n"), {{QStringLiteral("n"), nome}})
            .toInt()
        == 0) {
        gravarTerminal(d, nome, "PDV", arquivoImpressora);
        r.terminal = true;
    }
    r.conta = gravarConta(d, conta);
    tx.commit();
    return r;
}

bool criarDadosDemo(TDados& d, const SenhasDemo& senhas, const QString& arquivoImpressora)
{
    auto& db = d.Conexao;
    if (db.scalar(QStringLiteral("select count(*) from EMPRESA")).toInt() > 0) return false;

    // The printer columns of the terminal row belong to the printing module's
    // part of the schema.
    schema::ensureColunasImpressora(db);
    pdv::db::Transaction tx(db);
    gravarEmpresa(d, senhas.administrador, true);

    // This computer's counter terminal, and one terminal each for the
    // restaurant tables and the delivery, taken by a program started with
    // PDV_TERMINAL=RESTAURANTE or PDV_TERMINAL=DELIVERY.
    gravarTerminal(d, d.Getcomputer(), "PDV", arquivoImpressora);
    for (const char* tipo : {"RESTAURANTE", "DELIVERY"})
        if (d.Getcomputer() != QLatin1String(tipo)) gravarTerminal(d, QString::fromLatin1(tipo), tipo, arquivoImpressora);

    // The cashier, the seller of his own sales.
    db.execute(QStringLiteral("insert into VENDEDORES (CODIGO, NOME, ATIVO) values (2, 'CAIXA', 'S')"));
    db.execute(QStringLiteral("insert into USUARIOS (CODIGO, LOGIN, SUPERVISOR, FK_VENDEDOR, ATIVO) "
                              "values (2, 'CAIXA', 'N', 2, 'S')"));
    definirSenhaUsuario(d, 2, senhas.caixa.toUpper());

    // The product register asks every product's group and unit.
    const struct {
        int codigo;
        const char* descricao;
    } grupos[] = {{1, "MERCEARIA"}, {2, "BEBIDAS"}, {3, "PADARIA"}};
    for (const auto& g : grupos)
        db.execute(QStringLiteral("insert into GRUPO (CODIGO, EMPRESA, DESCRICAO, ATIVO) values (:c, 1, :d, 'S')"),
                   {{QStringLiteral("c"), g.codigo}, {QStringLiteral("d"), QString::fromLatin1(g.descricao)}});
    const struct {
        const char *sigla, *descricao;
    } unidades[] = {{"UN", "UNIDADE"}, {"KG", "QUILOGRAMA"}, {"CX", "CAIXA"}, {"LT", "LITRO"}, {"PCT", "PACOTE"}};
    for (const auto& u : unidades)
        db.execute(QStringLiteral("insert into UNIDADE (CODIGO, DESCRICAO) values (:c, :d)"),
                   {{QStringLiteral("c"), QString::fromLatin1(u.sigla)}, {QStringLiteral("d"), QString::fromLatin1(u.descricao)}});

    // Each product with its NCM, and the approximate tax burden of that NCM
    // (the receipt's "Lei 12.741" line; a shop loads the published IBPT
    // table over these sample rates).
    const struct {
        const char *descricao, *barra, *unidade, *preco, *ncm;
        int grupo;
    } produtos[] = {
        {"ARROZ BRANCO TIPO 1 5KG", "7891234567895", "UN", "24.90", "10063021", 1},
        // Code 2 is the product the scale key (F10) weighs and sells.
        {"PAO FRANCES", "2000001000005", "KG", "16.90", "19059090", 3},
        {"FEIJAO CARIOCA 1KG", "7891234500014", "UN", "8.49", "07133399", 1},
        {"REFRIGERANTE COLA 2L", "7891234500021", "UN", "9.99", "22021000", 2},
        {"CAFE TORRADO 500G", "7891234500038", "UN", "18.75", "09012100", 1},
    };
    int codigo = 0;
    for (const auto& p : produtos) {
        db.execute(QStringLiteral("insert into PRODUTO (CODIGO, EMPRESA, DESCRICAO, CODBARRA, UNIDADE, PR_VENDA, "
                                  "QTD_ATUAL, QTD_FISCAL, ATIVO, NCM, CFOP, CSOSN, CSTICMS, PRODUTO_PESADO, GRUPO) values (:c, 1, :d, :b, :u, "
                                  ":p, 100, 100, 'S', :n, '5102', '102', '041', :pesado, :g)"),
                   {{QStringLiteral("c"), ++codigo}, {QStringLiteral("d"), QString::fromUtf8(p.descricao)},
                    {QStringLiteral("b"), QString::fromLatin1(p.barra)}, {QStringLiteral("u"), QString::fromLatin1(p.unidade)},
                    {QStringLiteral("p"), pdv::db::fromCurrency(*pdv::Currency::parse(p.preco))},
                    {QStringLiteral("n"), QString::fromLatin1(p.ncm)},
                    {QStringLiteral("pesado"), QLatin1String(p.unidade) == QLatin1String("KG") ? "S" : "N"},
                    {QStringLiteral("g"), p.grupo}});
        db.execute(QStringLiteral("insert into IBPT (CODIGO, EX, TIPO, DESCRICAO, NACIONALFEDERAL, IMPORTADOSFEDERAL, "
                                  "ESTADUAL, MUNICIPAL) values (:n, '', '0', 'DEMONSTRACAO', '4.20', '13.45', '12.00', '0.00')"),
                   {{QStringLiteral("n"), QString::fromLatin1(p.ncm)}});
    }

    const struct {
        const char *descricao, *tipo, *atalho, *regra;
        int parcelas, intervalo;
    } formas[] = {
        // Cash ('X'): posted to the general till by the till's closing.
        {"DINHEIRO", "D", "D", "X", 1, 0},
        {"CARTAO DE CREDITO", "C", "C", "R", 1, 30},
        {"CARTAO DE DEBITO", "E", "E", "R", 1, 1},
        {"PIX", "I", "X", "", 1, 0},
        {"CREDIARIO", "F", "R", "R", 1, 30},
    };
    d.qryFPG.close();
    d.qryFPG.open();
    codigo = 0;
    for (const auto& f : formas) {
        d.qryFPG.append();
        d.qryFPG.setValue("CODIGO", ++codigo);
        d.qryFPG.setValue("DESCRICAO", QString::fromUtf8(f.descricao));
        d.qryFPG.setValue("TIPO", QString::fromLatin1(f.tipo));
        d.qryFPG.setValue("ATALHO", QString::fromLatin1(f.atalho));
        d.qryFPG.setValue("GERACR", QString::fromLatin1(f.regra));
        d.qryFPG.setValue("USA_TEF", "N");
        d.qryFPG.setValue("ATIVO", "S");
        d.qryFPG.setValue("PARCELAS", f.parcelas);
        d.qryFPG.setValue("INTERVALO", f.intervalo);
        if (QLatin1String(f.regra) == QLatin1String("X")) d.qryFPG.setValue("FKCONTADESTINO", 1);
        d.qryFPG.post();
    }

    // The checkout till an operator opens with F2 (type 'S', offered while
    // active and closed).
    db.execute(QStringLiteral("insert into CONTAS (CODIGO, EMPRESA, DESCRICAO, TIPO, SITUACAO, ATIVO, LOTE) "
                              "values (2, 1, 'CAIXA 01', 'S', 'F', 'S', 0)"));
    // Restaurant and delivery: eight tables, four comandas, a courier; the
    // soft drink goes to the bar's ticket.
    for (int m = 1; m <= 12; ++m)
        db.execute(QStringLiteral("insert into MESAS (CODIGO, DESCRICAO, SITUACAO, FK_EMPRESA) values (:c, :d, 'L', 1)"),
                   {{QStringLiteral("c"), m <= 8 ? m : 12 + m}, {QStringLiteral("d"), m <= 8 ? "MESA" : "COMANDA"}});
    // The menu entries the small registers read their rights under, so that
    // their new and edit buttons show (every user gets full rights on each
    // entry below).
    int tela = 0;
    for (const char* menu : {"MnGrupo", "MnUnidade", "MnPrincipio", "MnMarca", "MnEtiquetaFast"})
        db.execute(QStringLiteral("insert into TELAS (CODIGO, NIVEL, PAI, TELA, NOME) values (:c, 0, 0, :t, :t)"),
                   {{QStringLiteral("c"), ++tela}, {QStringLiteral("t"), QString::fromLatin1(menu)}});
    db.execute(QStringLiteral("insert into ENTREGADOR (CODIGO, NOME) values (1, 'ENTREGADOR DEMONSTRACAO')"));
    db.execute(QStringLiteral("update PRODUTO set TIPO_ALIMENTO = 'B' where CODIGO = 4"));
    tx.commit();
    return true;
}

namespace {

// Schema, demonstration rows and the users' rights in the database at
// `banco`; false when it already had data.
bool prepararDados(const QString& banco, const SenhasDemo& senhas, const QString& impressora)
{
    TDados dados;
    pdv::db::ConnectionParams p;
    p.database = banco;
    dados.Conexao.setParams(p);
    // The user table may not exist yet: migrate after the schema.
    dados.Conexao.afterConnect = nullptr;
    dados.Conexao.open();
    schema::aplicar(dados.Conexao);
    dados.ConexaoAfterConnect();
    const bool gravado = criarDadosDemo(dados, senhas, impressora);
    if (gravado) {
        // The demonstration users may work at the checkout and in the
        // registers the product register opens.
        garantirTelaPDV(dados);
        AjustaPermissoes(dados);
    }
    dados.Conexao.close();
    return gravado;
}

void gravarBancoIni(const BancoDemo& r)
{
    // Embedded: the engine inside the program checks no password; a server
    // login as SYSDBA is refused by the terminal.
    QString erro;
    if (!pdv::host::writePrivateFile(r.ini, ("[BD]\nUSER=SYSDBA\nPORT=3050\nIP=\nPath=" + r.banco + "\n").toUtf8(), &erro))
        throw std::runtime_error("Não foi possível gravar " + r.ini.toStdString() + ": " + erro.toStdString());
}

}  // namespace

BancoDemo prepararBancoDemo(const QString& pasta, const SenhasDemo& senhas)
{
    BancoDemo r;
    const QString dados = pasta + QStringLiteral("/Dados");
    r.banco = dados + QStringLiteral("/PDV.FDB");
    r.ini = pasta + QStringLiteral("/Banco.ini");
    r.impressora = pasta + QStringLiteral("/impressora.txt");
    pdv::db::prepareEmbeddedEngine();
    // The database file and its location are this user's alone.
    if (!pdv::host::makePrivateDir(dados))
        throw std::runtime_error("Não foi possível criar a pasta " + dados.toStdString());
    // One preparation at a time in this folder.
    QLockFile trava(dados + QStringLiteral("/.pdv-demo.lock"));
    if (!trava.lock()) throw std::runtime_error("Não foi possível travar a pasta " + dados.toStdString());

    if (QFile::exists(r.banco)) {
        // An existing database is brought up to date; the demonstration
        // rows go only into one without a company.
        if (!QFile::exists(r.ini)) gravarBancoIni(r);
        r.gravado = prepararDados(r.banco, senhas, r.impressora);
        return r;
    }
    // A new one is made under another name and takes its own only when
    // every step went well, and Banco.ini is written only then: a failure
    // leaves no database that nobody could log into, and the next run
    // starts again. A run stopped half-way left the same name behind.
    const QString novo = dados + QStringLiteral("/PDV.FDB.novo");
    QFile::remove(novo);
    try {
        // A new database belongs to a new installation, which gets a cipher
        // key of its own in the Pdv.ini beside the program; an existing
        // database keeps the key it was made with.
        definirInstalacao(garantirChaveCifra(pasta + QStringLiteral("/Pdv.ini")));
        pdv::db::createDatabase(novo, QStringLiteral("SYSDBA"), QString());
        r.gravado = prepararDados(novo, senhas, r.impressora);
        if (!QFile::rename(novo, r.banco))
            throw std::runtime_error("Não foi possível renomear " + novo.toStdString() + " para " + r.banco.toStdString());
    } catch (const std::exception& e) {
        QFile::remove(novo);
        throw std::runtime_error(std::string(e.what()) + "\nNenhum banco foi criado em " + dados.toStdString()
                                 + ". Corrija a causa acima e rode pdv-demo de novo.");
    }
    if (!QFile::exists(r.ini)) {
        try {
            gravarBancoIni(r);
        } catch (const std::exception& e) {
            QFile::remove(r.banco);
            throw std::runtime_error(std::string(e.what()) + "\nO banco criado foi apagado. Corrija a causa acima e rode "
                                     "pdv-demo de novo.");
        }
    }
    return r;
}

}  // namespace pdv::core
