// The people register on a real database: the save checks in their order,
// the CNPJ and CEP lookups against loopback HTTPS stand-ins and the
// taxpayer registry against the tax-authority stand-in.
#include "backoffice/uCadPessoa.h"
#include "closing/uDmNFe.h"
#include "core/Udados.h"
#include "core/uDMRotinas.h"
#include "platform/net/ConsultaCep.h"
#include "platform/ui/ModalTesting.h"
#include "support/SefazStandIn.NFCe.h"
#include "support/SefazStandIn.h"
#include "support/TestDb.h"
#include "support/WebStandIn.h"

#include <QPlainTextEdit>

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>

using namespace pdv::backoffice;
using pdv::ui::ScriptedModal;

namespace {

// Drives the people register's form, TfrmCadPessoa, against a real database. A case builds an
// unsaved person with nova, scripts the dialog it expects on modal, triggers the form's action,
// then reads the outcome back by SQL or from the current record. The script has to come before the
// action, because the dialog opens inside the click or call. The forms share one record set,
// dados->qryPessoas, so the edit state a case leaves behind reaches the next one, and nova cancels
// it first. Services the register calls go in through retaguarda, filled before the form is built.
QString U(const char* s) { return QString::fromUtf8(s); }

// Each test gets a fresh fixture, so what a case puts into retaguarda does not carry over to
// another test. Within one test it does, and has to be reset by hand.
class Pessoas : public pdv::test::DadosFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first: the inserts below already go through its dados.
        DadosFixture::SetUp();
        sql("insert into EMPRESA (CODIGO, RAZAO, UF, ID_CIDADE, CIDADE, BLOQUEAR_CPF) values (1, 'LOJA', 'SP', 3550308, 'SAO PAULO', 'N')");
        sql("insert into CIDADE (CODIGO, NOME, UF) values (3550308, 'SAO PAULO', 'SP')");
        sql("insert into CIDADE (CODIGO, NOME, UF) values (3304557, 'RIO DE JANEIRO', 'RJ')");
        // The rows were inserted over the connection, behind the back of these record sets;
        // closing and opening makes them read the table again. The company code 1 set here is the
        // one just inserted.
        dados->qryEmpresa.close();
        dados->qryEmpresa.open();
        dados->idEmpresa = 1;
        dados->qryPessoas.close();
        dados->qryPessoas.open();
    }
    // Values in p are bound by name, so paths and passwords need no quoting; without p the text
    // runs as it stands.
    void sql(const QString& s, const QVariantMap& p = {}) { dados->Conexao.execute(s, p); }
    // Reads a single value, which is why the checks below join several columns into one string.
    QVariant um(const QString& s) { return dados->Conexao.scalar(s); }

    // What the register calls of the rest of the program (none by default).
    pdv::backoffice::ServicosRetaguarda retaguarda;
    // A new person that passes every check, with the changes of the case.
    std::unique_ptr<TfrmCadPessoa> nova(const QVariantMap& mudar)
    {
        // A refused save leaves the record set inserting. Without the cancel, the next case would
        // append on top of a half-filled person.
        auto& p = dados->qryPessoas;
        if (p.editingOrInserting()) p.cancel();
        auto f = std::make_unique<TfrmCadPessoa>(*dados, nullptr, retaguarda);
        p.append();
        // This person passes the save checks as it stands: a natural person with no document, not
        // a contributor (ISENTO 2) and therefore without IE. A case then has to name only what it
        // breaks.
        const QVariantMap base = {{"TIPO", U("FÍSICA")}, {"RAZAO", "JOSE DA SILVA"}, {"CNPJ", ""}, {"IE", ""},
                                  {"ISENTO", "2"}, {"REGIME_TRIBUTARIO", "SIMPLES"}, {"ENDERECO", "RUA A"},
                                  {"NUMERO", "10"}, {"BAIRRO", "CENTRO"}, {"MUNICIPIO", "SAO PAULO"},
                                  {"CEP", "01001000"}, {"UF", "SP"}, {"EMAIL1", "JOSE@EXEMPLO.COM"}, {"CODMUN", 3550308}};
        for (auto it = base.begin(); it != base.end(); ++it) p.setValue(it.key(), it.value());
        // Runs after the base values, so a key present in both ends with the value of the case:
        // {"CEP", ""} empties the 01001000 set a moment before.
        for (auto it = mudar.begin(); it != mudar.end(); ++it) p.setValue(it.key(), it.value());
        // Comes after the values, because the form loads its controls from the current record
        // here. Text typed into a control by a test must therefore follow nova.
        f->FormShow();
        return f;
    }
    // Scripts the program's own notice window and compares its whole text. The text is captured by
    // value, since the check runs later, when the window opens.
    static void aviso(ScriptedModal& m, const QString& texto)
    {
        m.expectForm(
            [texto](QDialog& d) {
                // A missing label ends only this callback, not the test that scripted it, though
                // the failure is still recorded.
                auto* l = d.findChild<QLabel*>(QStringLiteral("lblMensagem"));
                ASSERT_TRUE(l);
                EXPECT_EQ(l->text(), texto);
            },
            QStringLiteral("frmavisa_cx"));
    }
};

// Walks the checks of the save one at a time. Cases 3 and 4 need the person seeded with code 50,
// and the company's blocking of repeated documents is switched on only after the table, as it
// turns the question of case 4 into a refusal.
TEST_F(Pessoas, SaveChecksOneRowEach)
{
    sql(U("insert into PESSOA (CODIGO, RAZAO, CNPJ, TIPO) values (50, 'MARIA JA CADASTRADA', '529.982.247-25', 'FÍSICA')"));
    // The kind selects how the dialog is scripted: a plain message, the notice window, or a
    // question answered with no. grava marks a case whose notice does not stop the save.
    struct Caso {
        const char* nome;
        QVariantMap mudar;
        enum { Erro, Aviso, Pergunta } tipo;
        const char* mensagem;
        bool grava = false;
    };
    // A row changes only what its check needs. In case 2 the base person is not a contributor, so
    // an IE alone is the contradiction. Case 4 gives bare digits while the seeded CPF is masked,
    // so the mask must not hide the duplicate. The documents of cases 6 and 8 fail on the last
    // digit alone: 11.222.333/0001-81 and 111.444.777-35 would be valid.
    const Caso casos[] = {
        {"1 contribuinte sem IE", {{"ISENTO", "0"}}, Caso::Erro,
         "Para cadastro marcado como CONTRIBUINTE, a Inscrição Estadual é obrigatória."},
        {"2 isento com IE", {{"IE", "110042490114"}}, Caso::Erro, "Para cadastro ISENTO ou NÃO CONTRIBUINTE"},
        {"3 mesmo nome", {{"RAZAO", "MARIA JA CADASTRADA"}}, Caso::Pergunta, "Já existe pessoa cadastrada com este NOME!"},
        {"4 mesmo CPF sem máscara", {{"CNPJ", "52998224725"}}, Caso::Pergunta, "Já existe pessoa cadastrada com este CPF/CNPJ!"},
        {"5 sem tipo", {{"TIPO", ""}}, Caso::Erro, "Digite o Tipo de Pessoa!"},
        {"6 CNPJ inválido", {{"TIPO", U("JURÍDICA")}, {"CNPJ", "11.222.333/0001-82"}}, Caso::Erro, "CNPJ inválido: dígito verificador"},
        {"7 IE inválida", {{"TIPO", U("JURÍDICA")}, {"ISENTO", "0"}, {"IE", "123"}}, Caso::Erro, "Inscrição Estadual inválida para SP"},
        {"8 CPF inválido", {{"CNPJ", "111.444.777-36"}}, Caso::Erro, "CPF inválido: dígito verificador"},
        {"9 sem nome", {{"RAZAO", " "}}, Caso::Aviso, "Informe o Nome/ Razão Social"},
        {"10 sem cidade", {{"CODMUN", 999}}, Caso::Aviso, "Informe uma Cidade Valida"},
        {"11 sem endereço", {{"ENDERECO", ""}}, Caso::Aviso, "Informe o Endereço"},
        {"12 sem número", {{"NUMERO", ""}}, Caso::Aviso, "Por Favor, Informe o Numero"},
        {"13 sem bairro", {{"BAIRRO", ""}}, Caso::Aviso, "Por Favor, Informe o Bairro"},
        {"14 sem município", {{"MUNICIPIO", ""}}, Caso::Aviso, "Por Favor, Informe o Municipio"},
        {"15 sem CEP", {{"CEP", ""}}, Caso::Aviso, "Por Favor, Informe o Cep"},
        {"16 sem UF", {{"UF", ""}}, Caso::Aviso, "Informe o estado"},
        {"17 sem e-mail (grava)", {{"EMAIL1", ""}}, Caso::Aviso,
         "ATENÇÃO ! O xml da nfe é enviado por e-mail,caso não informe, será preciso enviar Manualmente", true},
        {"18 sem tipo de contribuinte", {{"ISENTO", QVariant()}}, Caso::Aviso, "Por Favor, Informe o Tipo de Contribuinte"},
        {"19 sem regime", {{"REGIME_TRIBUTARIO", ""}}, Caso::Aviso, "Por Favor, Informe o Regime Tributário"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Counted before the new person exists, so the difference after the save is this case's
        // own row.
        const int antes = um("select count(*) from PESSOA").toInt();
        auto f = nova(c.mudar);
        if (c.tipo == Caso::Aviso) aviso(*modal, U(c.mensagem));
        else if (c.tipo == Caso::Pergunta) modal->expectConfirm(false, U(c.mensagem));
        else modal->expectMessage(U(c.mensagem));
        // Return value, row count and edit state must agree: a refused save returns false, stores
        // nothing and leaves the record open for correction, while case 17 returns true, adds one
        // row and closes the edit.
        EXPECT_EQ(f->btnSalvarClick(), c.grava);
        EXPECT_EQ(um("select count(*) from PESSOA").toInt(), antes + (c.grava ? 1 : 0));
        EXPECT_EQ(dados->qryPessoas.editingOrInserting(), !c.grava);
        // Removes the person case 17 stored but keeps the seeded one. Left in place, the next JOSE
        // DA SILVA would raise the repeated-name question instead of its own notice.
        if (c.grava) sql("delete from PESSOA where CODIGO <> 50");
    }

    // The company that blocks repeated documents names the person registered.
    sql("update EMPRESA set BLOQUEAR_CPF = 'S'");
    // The form sees the flag through this record set, which still holds the old row until it is
    // opened again.
    dados->qryEmpresa.close();
    dados->qryEmpresa.open();
    auto f = nova({{"CNPJ", "529.982.247-25"}});
    modal->expectMessage(U("Já existe pessoa cadastrada com este CPF/CNPJ: \r\nMARIA JA CADASTRADA"));
    EXPECT_FALSE(f->btnSalvarClick());

    // Placeholder documents skip validation and the duplicate question; CCF marks SPC.
    auto g = nova({{"CNPJ", "000.000.000-00"}, {"CCF", "S"}});
    ASSERT_TRUE(g->btnSalvarClick());
    // Expected is the S of SPC followed by the name. The case never sets FANTASIA, so the name
    // there shows that the save filled it from RAZAO. The coalesce keeps a null from turning the
    // whole result into null.
    EXPECT_EQ(um("select SPC || coalesce(FANTASIA, '') from PESSOA where RAZAO = 'JOSE DA SILVA'").toString(), "SJOSE DA SILVA");
}

// The tab "Adicionais" and the tab "Autorizados" are stored with the person;
// a date, a salary or a credit limit that cannot be read stops the save and
// stores nothing.
TEST_F(Pessoas, AdditionalAndAuthorisedTabsAreStored)
{
    // Table 3 is in use and table 4 is switched off with ATIVO N, so the choice list must offer
    // only the first.
    sql("insert into TABELA_PRECO (CODIGO, DESCRICAO) values (3, 'ATACADO')");
    sql("insert into TABELA_PRECO (CODIGO, DESCRICAO, ATIVO) values (4, 'ANTIGA', 'N')");
    // The dates have the right shape but do not exist: February has no day 31, and 01/13 would
    // need a thirteenth month. Checking the pattern alone would let both through.
    const struct {
        const char *campo, *texto, *mensagem;
    } ruins[] = {{"edtDtNasc", "31/02/1990", "Data inválida: 31/02/1990"},
                 {"edtDtAdmissao", "01/13/2020", "Data inválida: 01/13/2020"},
                 {"edtSalario", "MIL", "Valor inválido: MIL"},
                 {"edtLimite", "ABC", "Valor inválido: ABC"}};
    for (const auto& r : ruins) {
        // A new form for each bad value, so a text left over from the previous row cannot cause
        // the refusal.
        auto f = nova({});
        auto* e = f->findChild<QLineEdit*>(r.campo);
        ASSERT_TRUE(e) << r.campo;
        e->setText(r.texto);
        modal->expectMessage(U(r.mensagem));
        EXPECT_FALSE(f->btnSalvarClick()) << r.campo;
        EXPECT_EQ(um("select count(*) from PESSOA").toInt(), 0) << r.campo;
    }
    auto f = nova({});
    ASSERT_EQ(f->cbTabelaPreco->count(), 2);  // "no table" and the one in use
    EXPECT_EQ(f->cbTabelaPreco->itemText(0), U("Não usa Tab. preço"));
    // Entry 1 is table code 3, and the code, not the position in the list, is what the query below
    // expects.
    f->cbTabelaPreco->setCurrentIndex(1);
    f->edtPai->setText("JOAO");
    f->edtMae->setText("MARIA");
    f->edtDtNasc->setText("15/08/1990");
    f->edtSalario->setText("2.500,50");
    f->edtDtAdmissao->setText("01/02/2020");
    f->cbECivil->setCurrentText("CASADO");
    f->cbSexo->setCurrentText("MASCULINO");
    f->cbTipoRecebimento->setCurrentText("MENSALIDADE");
    f->edtObs->setPlainText("CLIENTE ANTIGO");
    f->edtAutoriz1->setText("ANA SILVA");
    f->edtAutoriz3->setText("PEDRO SILVA");
    ASSERT_TRUE(f->btnSalvarClick());
    // Dates typed as day/month/year are stored as real dates, 15/08/1990 as 1990-08-15, and the
    // salary 2.500,50 as 2500.50. The dismissal date and the second authorised person were left
    // blank and may be null, hence their coalesce, without which the joined string would be null.
    EXPECT_EQ(um("select PAI || '|' || MAE || '|' || DT_NASC || '|' || SALARIO || '|' || DT_ADMISSAO || '|' || "
                  "coalesce(cast(DT_DEMISSAO as varchar(10)), '') || '|' || ECIVIL || '|' || SEXO || '|' || TIPO_RECEBIMENTO || '|' || "
                  "TABELA_PRECO_PESSOA || '|' || OBS || '|' || AUTORIZ1 || '|' || coalesce(AUTORIZ2, '') || '|' || AUTORIZ3 "
                  "from PESSOA")
                  .toString(),
              "JOAO|MARIA|1990-08-15|2500.50|2020-02-01||CASADO|MASCULINO|MENSALIDADE|3|CLIENTE ANTIGO|ANA SILVA||PEDRO SILVA");
}

// A company has no employee data and no parents; the kind is worked out
// from a document of 11 or 14 digits when none is chosen.
TEST_F(Pessoas, KindFromTheDocumentAndTheEmployeeFields)
{
    auto f = nova({});
    f->show();
    EXPECT_FALSE(f->pnFuncionario->isHidden());
    EXPECT_TRUE(f->edtPai->isEnabled());
    EXPECT_EQ(f->lblNascimento->text(), "DT.Nascimento");
    dados->qryPessoas.setValue("TIPO", U("JURÍDICA"));
    // The kind was changed on the record, not in the form, so the form has to be shown again to
    // switch its fields.
    f->FormShow();
    EXPECT_TRUE(f->pnFuncionario->isHidden());
    EXPECT_FALSE(f->edtPai->isEnabled());
    EXPECT_FALSE(f->edtMae->isEnabled());
    EXPECT_FALSE(f->chkFun->isEnabled());
    EXPECT_EQ(f->lblNascimento->text(), "DT.Abertura");
    // The first form goes before the loop builds others on the same record set.
    f.reset();

    // With no kind given, 11 digits make a natural person and 14 a company. This works only with a
    // document: the same empty kind without one is refused in SaveChecksOneRowEach.
    const struct {
        const char *documento, *tipo, *gravado;
    } casos[] = {{"52998224725", "FÍSICA", "529.982.247-25"}, {"11222333000181", "JURÍDICA", "11.222.333/0001-81"}};
    for (const auto& c : casos) {
        auto g = nova({{"TIPO", ""}, {"CNPJ", c.documento}});
        ASSERT_TRUE(g->btnSalvarClick()) << c.documento;
        // Searches by the first six characters of the masked form, such as 529.98, which bare
        // digits do not contain. A document stored without its mask would give an empty result.
        EXPECT_EQ(um(QString("select TIPO || '|' || CNPJ from PESSOA where CNPJ containing '%1'").arg(QString(c.gravado).left(6)))
                      .toString(),
                  U(c.tipo) + "|" + c.gravado);
        // Both rows use the same name, so a person left behind would bring up the repeated-name
        // question on the second save.
        sql("delete from PESSOA");
    }
}

// The two "Perguntar a IA do Lumbra" buttons show the stored answers.
TEST_F(Pessoas, LumbraAnswersOnRegimeAndContributorType)
{
    // The answers are found by REFERENCIA. The regime button has one fixed reference, while the
    // contributor button's depends on the type chosen in the form.
    sql("insert into LUMBRA_GPT (REFERENCIA, RESPOSTA) values ('REGIME TRIBUTARIO', 'SIMPLES OU NORMAL')");
    sql(U("insert into LUMBRA_GPT (REFERENCIA, RESPOSTA) values ('NÃO CONTRIBUINTE', 'SEM IE')"));
    auto f = nova({});
    aviso(*modal, "SIMPLES OU NORMAL");
    f->btnIARegime->click();
    // Chosen before the click, as this entry leads to the answer stored under NÃO CONTRIBUINTE.
    f->cbIsento->setCurrentIndex(2);
    aviso(*modal, "SEM IE");
    f->btnIAContribuinte->click();
}

// The mask follows the kind and the digit count, and the contributor type follows whether an IE is
// present. The exit handler is called directly, so no focus change is needed.
TEST_F(Pessoas, DocumentMaskAndContributorType)
{
    EXPECT_EQ(TfrmCadPessoa::FormataDocumento(U("FÍSICA"), "52998224725"), "529.982.247-25");
    EXPECT_EQ(TfrmCadPessoa::FormataDocumento(U("JURÍDICA"), "11222333000181"), "11.222.333/0001-81");
    // Thirteen digits fit neither mask, so the text comes back unchanged instead of being cut to
    // fit.
    EXPECT_EQ(TfrmCadPessoa::FormataDocumento(U("FÍSICA"), "5299822472512"), "5299822472512");
    auto f = nova({{"CNPJ", "52998224725"}});
    // The record was given bare digits; the mask appears when the form loads its fields.
    EXPECT_EQ(f->edtCNPJ->text(), "529.982.247-25");
    f->edtIE->setText("123456");
    f->IEExit();
    // An IE makes the person a contributor (0), and clearing it goes back to non-contributor (2).
    // These are the pairs the save accepts, as its first two checks show.
    EXPECT_EQ(dados->qryPessoas.text("ISENTO"), "0");
    f->edtIE->clear();
    f->IEExit();
    EXPECT_EQ(dados->qryPessoas.text("ISENTO"), "2");
    // No CNPJ lookup for a private person.
    modal->expectMessage(U("Não é possivel buscar informações de pessoas físicas!"));
    f->PesquisaCNPJ();
    EXPECT_EQ(dados->qryPessoas.text("RAZAO"), "JOSE DA SILVA");
}

TEST_F(Pessoas, SupplierFromCnpjRegistryAndCep)
{
    pdv::test::WebStandIn web;
    // The path carries the CNPJ as bare digits although the record holds it masked. The empty
    // trade name is deliberate, to show FANTASIA falling back on the company name.
    web.Responder("/api/cnpj/v1/11222333000181",
                  {.corpo = R"({"razao_social":"Loja Exemplo Ltda","nome_fantasia":"","descricao_tipo_de_logradouro":"RUA",)"
                            R"("logradouro":"DAS FLORES","numero":"100","bairro":"CENTRO","municipio":"SÃO PAULO","uf":"SP",)"
                            R"("cep":"01001-000","email":"contato@exemplo.com.br","complemento":"","descricao_situacao_cadastral":"ATIVA",)"
                            R"("descricao_identificador_matriz_filial":"MATRIZ","porte":"ME","ddd_telefone_1":"","cnae_fiscal":4711302,)"
                            R"("codigo_municipio_ibge":3550308,"qsa":[]})"});
    web.Responder("/ws/01001000/json/",
                  {.corpo = R"({"cep":"01001-000","logradouro":"Praça da Sé","complemento":"lado ímpar","bairro":"Sé",)"
                            R"("localidade":"São Paulo","uf":"SP","ibge":"3550308"})"});
    pdv::core::TDMRotinas rotinas;
    rotinas.RESTClientCNPJ = QString::fromStdString("https://" + web.Host() + "/api/cnpj/v1");
    rotinas.http().caFile = pdv::test::WebStandIn::Ca();

    // The registry query through the tax-authority stand-in.
    const auto certs = pdv::test::GerarCertificados(std::string(PDV_TEST_BINARY_DIR) + "/certs-pessoa", "11222333000181");
    pdv::test::SefazStandIn sefaz(certs);
    // The IE arrives with dots and must reach the record as 110042490114. The regime NORMAL is
    // found only in this answer, not in the company registry's.
    sefaz.Responder("/cadastro", pdv::test::SefazStandIn::Envelope(
                                     "CadConsultaCadastro4",
                                     pdv::test::SefazStandIn::RetConsCad(
                                         111, "<infCad><IE>110.042.490.114</IE><CNPJ>11222333000181</CNPJ><UF>SP</UF>"
                                              "<cSit>1</cSit><indCredNFe>1</indCredNFe><indCredCTe>4</indCredCTe>"
                                              "<xNome>LOJA EXEMPLO LTDA</xNome><xRegApur>NORMAL</xRegApur></infCad>")));
    const QString ini = pdv::test::scratchDir() + "/servicos-pessoa.ini";
    {
        // The inner block closes the file, and so writes it out, before TdmNFe is pointed at it
        // below.
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("[NFe_SP_P]\nNfeConsultaCadastro_2.00=" + sefaz.Url("/cadastro") + "\n").c_str());
    }
    sql("insert into VENDAS_PARAMETROS (EMPRESA, UF) values (1, 'SP')");
    // Certificate, password and schema folder are stored before TdmNFe is created on the same data
    // module.
    sql("update VENDAS_PARAMETROS set CAMINHO_CERTIFICADO = :c, SENHACERTIFICADO = :s, PATHSCHEMAS_NFE = :x",
        {{"c", QString::fromStdString(certs.clienteP12)}, {"s", QString::fromStdString(certs.senhaP12)},
         {"x", QString(PDV_SHARED_DIR) + "/schemas/nfe/PL_010_V1.30"}});
    pdv::closing::TdmNFe nfe(*dados);
    nfe.ajustes = pdv::test::AjustesStandIn(certs, ini.toStdString());
    // The lambda and the pointer refer to locals of this test, while retaguarda belongs to the
    // fixture and outlives them. The forms that use them are declared later and so are destroyed
    // first.
    retaguarda.consultaIE = [&](const QString& d, const QString& uf) { return nfe.ConsultaIE(d, uf); };
    retaguarda.rotinas = &rotinas;

    // Starts with the wrong state and city, RJ and Rio de Janeiro, and with name, address and
    // regime empty. A lookup that only filled blanks would fail on UF and CODMUN.
    auto f = nova({{"TIPO", U("JURÍDICA")}, {"RAZAO", ""}, {"CNPJ", "11.222.333/0001-81"}, {"ENDERECO", ""}, {"UF", "RJ"},
                   {"CODMUN", 3304557}, {"FORN", "S"}, {"REGIME_TRIBUTARIO", ""}});
    // The CEP client belongs to the form and is set up separately from the CNPJ client. This has
    // to precede the CNPJ search, which runs a CEP lookup of its own.
    f->cep().config().host = QString::fromStdString(web.Host());
    f->cep().config().http.caFile = pdv::test::WebStandIn::Ca();
    f->PesquisaCNPJ();
    auto& p = dados->qryPessoas;
    EXPECT_EQ(p.text("RAZAO"), "LOJA EXEMPLO LTDA");
    // The registry sent no trade name, so the company name stands in for it.
    EXPECT_EQ(p.text("FANTASIA"), "LOJA EXEMPLO LTDA");
    EXPECT_EQ(p.text("IE"), "110042490114");
    EXPECT_EQ(p.text("REGIME_TRIBUTARIO"), "NORMAL");
    EXPECT_EQ(p.text("UF"), "SP");
    EXPECT_EQ(p.value("CODMUN").toInt(), 3550308);
    // The CEP lookup that follows fills the rest, in upper case.
    EXPECT_EQ(p.text("ENDERECO"), U("PRAÇA DA SÉ"));
    // The registry's complement was empty, so this text can only come from the CEP answer.
    EXPECT_EQ(p.text("COMPLEMENTO"), U("LADO ÍMPAR"));
    EXPECT_EQ(p.text("MUNICIPIO"), U("SÃO PAULO"));
    // The whole search may ask the tax authority just once.
    ASSERT_EQ(sefaz.Pedidos().size(), 1u);
    // The IE came from the registry: the contributor type follows it.
    f->IEExit();
    ASSERT_TRUE(f->btnSalvarClick());
    // The leading 0 is the contributor type, followed by the IE without its dots.
    EXPECT_EQ(um("select ISENTO || IE from PESSOA where RAZAO = 'LOJA EXEMPLO LTDA'").toString(), "0110042490114");

    // An unknown CEP, and a service that is down: a message, nothing changed.
    auto g = nova({{"CEP", "99999999"}});
    g->cep().config().host = QString::fromStdString(web.Host());
    g->cep().config().http.caFile = pdv::test::WebStandIn::Ca();
    // The service answers an unknown CEP with a readable body carrying an error mark, a different
    // path from the failed connection tried next.
    web.Responder("/ws/99999999/json/", {.corpo = R"({"erro": true})"});
    modal->expectMessage(U("Nenhum Endereço encontrado"));
    g->PesquisaCEP();
    EXPECT_EQ(dados->qryPessoas.text("ENDERECO"), "RUA A");
    // Nothing is expected to listen on this loopback port, so the connection itself fails. The
    // address must survive that as well.
    g->cep().config().host = "127.0.0.1:1";
    modal->expectMessage("");
    g->PesquisaCEP();
    EXPECT_EQ(dados->qryPessoas.text("ENDERECO"), "RUA A");
}

// Contacts and special sizes are kept in tables of their own and belong to a person already
// stored, so the case saves first, then edits. The CEP service choice closes the test on the same
// form.
TEST_F(Pessoas, ContactAndSpecialSizeGridsAndTheCepServiceChoice)
{
    auto f = nova({});
    ASSERT_TRUE(f->btnSalvarClick());
    // The save closed the edit; it is opened again, and the form shown again, before the grids are
    // used.
    dados->qryPessoas.edit();
    f->FormShow();
    EXPECT_EQ(f->gridContatos->model()->rowCount(), 0);
    // Fills title and return date and presses the include button. An empty return date is allowed,
    // as SEGUNDO shows.
    const auto contato = [&](const char* titulo, const char* retorno) {
        f->edtTituloContato->setText(titulo);
        f->edtRetornoContato->setText(retorno);
        f->btnIncluirContato->click();
    };
    contato("PRIMEIRO", "20/04/2026");
    contato("SEGUNDO", "");
    aviso(*modal, U("Data de retorno inválida: 31/02/2026"));
    contato("RUIM", "31/02/2026");
    ASSERT_EQ(f->gridContatos->model()->rowCount(), 2);  // newest first, the bad date stored nothing
    EXPECT_EQ(um("select count(*) from PESSOA_CONTATO").toInt(), 2);
    EXPECT_EQ(f->gridContatos->model()->index(0, 2).data().toString(), "JOSE DA SILVA");
    // The date and time of a contact, its return date and their titles read whole.
    for (int c = 0; c < 2; ++c) {
        QTableView* g = f->gridContatos;
        const QString titulo = g->model()->headerData(c, Qt::Horizontal).toString();
        // The wanted width is the wider of the title and the two cells, each with a few pixels to
        // spare, measured in the grid's own fonts so that it holds on another desktop.
        int precisa = g->horizontalHeader()->fontMetrics().horizontalAdvance(titulo) + 8;
        for (int r = 0; r < 2; ++r)
            precisa = std::max(precisa, g->fontMetrics().horizontalAdvance(g->model()->index(r, c).data().toString()) + 6);
        EXPECT_GE(g->columnWidth(c), precisa) << titulo.toStdString();
    }
    EXPECT_EQ(um("select DATA_RETORNO from PESSOA_CONTATO where TITULO = 'PRIMEIRO'").toDate(), QDate(2026, 4, 20));
    // An existing contact: chosen in the grid, changed and stored in place.
    EXPECT_FALSE(f->btnGravarContato->isEnabled());
    // Kept to prove further down that changing a contact leaves its creation time alone.
    const QVariant criado = um("select DATA_HORA from PESSOA_CONTATO where TITULO = 'PRIMEIRO'");
    // Looks for the row by its return date, which only PRIMEIRO has, rather than trusting a
    // position. It stays at -1 if none is found, and the check below then stops the test.
    int linhaPrimeiro = -1;  // the one with a return date
    for (int r = 0; r < 2; ++r)
        if (!f->gridContatos->model()->index(r, 1).data().toString().isEmpty()) linhaPrimeiro = r;
    ASSERT_GE(linhaPrimeiro, 0);
    // Choosing a row loads it into the edit fields and enables the store button, which was
    // disabled until now.
    f->ContatoEscolhido(linhaPrimeiro);
    EXPECT_EQ(f->edtTituloContato->text(), "PRIMEIRO");
    EXPECT_EQ(f->edtRetornoContato->text(), "20/04/2026");
    ASSERT_TRUE(f->btnGravarContato->isEnabled());
    f->edtTituloContato->setText("PRIMEIRO RETORNO");
    f->edtMotivoContato->setPlainText("LIGAR DE NOVO");
    aviso(*modal, U("Data de retorno inválida: 99/99/2026"));
    f->edtRetornoContato->setText("99/99/2026");
    f->btnGravarContato->click();  // refused: nothing changes
    EXPECT_EQ(um("select count(*) from PESSOA_CONTATO where TITULO = 'PRIMEIRO'").toInt(), 1);
    // Only the date is corrected. The new title and reason typed before the refusal must still be
    // in the fields, since the checks below find both stored.
    f->edtRetornoContato->setText("05/05/2026");
    f->btnGravarContato->click();
    // Still two rows: the contact was updated, not added a second time.
    EXPECT_EQ(um("select count(*) from PESSOA_CONTATO").toInt(), 2);
    EXPECT_EQ(um("select DATA_RETORNO from PESSOA_CONTATO where TITULO = 'PRIMEIRO RETORNO'").toDate(), QDate(2026, 5, 5));
    EXPECT_EQ(um("select MOTIVO from PESSOA_CONTATO where TITULO = 'PRIMEIRO RETORNO'").toString(), "LIGAR DE NOVO");
    EXPECT_EQ(um("select DATA_HORA from PESSOA_CONTATO where TITULO = 'PRIMEIRO RETORNO'"), criado);
    EXPECT_GT(f->contatoAtual(), 0);  // still chosen
    // A contact of another person is out of reach.
    EXPECT_FALSE(f->AlteraContato(f->contatoAtual() + 1000, "X", "", {}));

    // GG goes in first and 48 second, so finding 48 in the first row below proves the sorting. The
    // colour is typed in lower case and must show as PRETO.
    for (const char* t : {"GG", "48"}) {
        f->cbTamanho->setCurrentText(t);
        f->cbCorPref->setCurrentText("preto");
        f->btnIncluirTamanho->click();
    }
    ASSERT_EQ(f->gridTamanhos->model()->rowCount(), 2);
    EXPECT_EQ(f->gridTamanhos->model()->index(0, 0).data().toString(), "48");  // by size
    EXPECT_EQ(f->gridTamanhos->model()->index(0, 1).data().toString(), "PRETO");
    // Deleting asks, then a supervisor releases it; refused here, nothing goes.
    f->gridTamanhos->setCurrentIndex(f->gridTamanhos->model()->index(1, 0));
    modal->expectConfirm(false, "Tem certeza que deseja excluir esse registro?");
    f->btnExcluirTamanho->click();
    EXPECT_EQ(f->gridTamanhos->model()->rowCount(), 2);

    // The service list: only the ViaCEP layout is spoken; "wsNenhum" turns it off.
    const QString antes = dados->qryPessoas.text("ENDERECO");
    // Both choices must end in their message with the address as it was.
    f->cbServidorCep->setCurrentText("wsNenhum");
    modal->expectMessage(U("Nenhum serviço de CEP selecionado."));
    f->PesquisaCEP();
    f->cbServidorCep->setCurrentText("wsBrasilAPI");
    modal->expectMessage(U("O serviço de CEP wsBrasilAPI não está disponível"));
    f->PesquisaCEP();
    EXPECT_EQ(dados->qryPessoas.text("ENDERECO"), antes);
}

}  // namespace

// "F6 | Compras" calls the history reports the register was handed, with the
// person's code; a register handed none says so.
TEST_F(Pessoas, ComprasChamaOServicoRecebido)
{
    std::vector<int> chamadas;
    for (bool comServico : {true, false}) {
        SCOPED_TRACE(comServico ? "com o serviço" : "sem o serviço");
        // Clears the handler of the first round; otherwise the second would still have a service
        // to call.
        retaguarda = {};
        if (comServico) retaguarda.abrirCompras = [&](int pessoa) { chamadas.push_back(pessoa); };
        // The person of the first round stays in the table, so the second needs another code.
        sql("insert into PESSOA (CODIGO, RAZAO, TIPO) values (" + QString::number(comServico ? 41 : 42) + ", 'JOSE', 'FÍSICA')");
        dados->qryPessoas.close();
        dados->qryPessoas.open();
        auto f = std::make_unique<TfrmCadPessoa>(*dados, nullptr, retaguarda);
        // The cursor moves after the form is built, so the button must take the code from the
        // record current at the click.
        dados->qryPessoas.locate("CODIGO", comServico ? 41 : 42);
        if (!comServico)
            modal->expectMessage(QString::fromUtf8("Relatório de compras do cliente: função ainda não disponível neste terminal."));
        f->btnCompras->click();
    }
    // One call with 41 and none for 42: the round without a service only shows the message.
    EXPECT_EQ(chamadas, std::vector<int>{41});
}

// "Foto" at the till: no file dialog, only the program's list of the
// pictures folder: its own regular JPEG files (no link to a file elsewhere,
// no folder, no other type), a double click takes one. A folder without
// pictures says so; the back office keeps the desktop's file dialog.
TEST_F(Pessoas, FotoNoCaixaSoDaPastaDeImagens)
{
    QTemporaryDir raiz;
    const QString pasta = raiz.filePath("Imagens");
    ASSERT_TRUE(QDir().mkpath(pasta));
    // Only a.jpg and b.JPEG qualify, the latter showing that the case of the extension does not
    // matter. The link and the folder both have names ending in .jpg, so a filter on the name
    // alone would list them.
    QImage azul(4, 3, QImage::Format_RGB32);
    azul.fill(Qt::blue);
    ASSERT_TRUE(azul.save(pasta + "/b.JPEG", "JPEG"));
    ASSERT_TRUE(azul.save(pasta + "/a.jpg", "JPEG"));
    ASSERT_TRUE(azul.save(pasta + "/c.png", "PNG"));
    ASSERT_TRUE(azul.save(raiz.filePath("fora.jpg"), "JPEG"));
    ASSERT_TRUE(QFile::link(raiz.filePath("fora.jpg"), pasta + "/link.jpg"));
    ASSERT_TRUE(QDir().mkpath(pasta + "/pasta.jpg"));

    // A folder set here selects the program's own list; left empty, it selects the desktop's file
    // dialog, as the end of the test shows.
    retaguarda.pastaImagens = pasta;
    auto f = nova({});
    QStringList listadas;
    modal->expectForm(
        [&](QDialog& d) {
            auto* lista = d.findChild<QListWidget*>(QStringLiteral("lstImagens"));
            ASSERT_TRUE(lista);
            for (int i = 0; i < lista->count(); ++i) listadas << lista->item(i)->text();
            // Row 1 is b.JPEG. The signal is emitted directly, standing in for the double click.
            lista->setCurrentRow(1);
            emit lista->itemActivated(lista->currentItem());
        },
        QStringLiteral("frmEscolhaImagem"));
    f->btnFoto->click();
    EXPECT_EQ(listadas, QStringList({"a.jpg", "b.JPEG"}));
    QImage lida;
    // A JPEG was chosen but the record holds a PNG, so the picture is converted on its way in; its
    // size of 4 by 3 stays.
    ASSERT_TRUE(lida.loadFromData(dados->qryPessoas.value("FOTO").toByteArray(), "PNG"));
    EXPECT_EQ(lida.size(), QSize(4, 3));
    // Has to stand before the back-office part, which does open a file dialog.
    for (const auto& a : modal->asked()) EXPECT_NE(a.type, ScriptedModal::Type::File);

    // Nothing to choose: a message, the picture kept.
    retaguarda.pastaImagens = raiz.filePath("vazia");
    auto g = nova({});
    modal->expectMessage(QStringLiteral("Nenhuma imagem na pasta ") + QDir::toNativeSeparators(raiz.filePath("vazia")));
    g->btnFoto->click();
    // nova cancelled the earlier person together with its picture, so an empty field here means
    // that nothing was taken.
    EXPECT_TRUE(dados->qryPessoas.value("FOTO").toByteArray().isEmpty());

    // The back office: the desktop's dialog.
    retaguarda.pastaImagens.clear();
    auto h = nova({});
    modal->expectFile(pasta + "/a.jpg", QStringLiteral("Foto"));
    h->btnFoto->click();
    EXPECT_FALSE(dados->qryPessoas.value("FOTO").toByteArray().isEmpty());
}
