// Tables of the application core: company, terminal, configuration, users,
// people and products, the cash book and receivables that a sale's reversal
// touches, the sale record and its fiscal record, and the payment forms.
#include "core/schema/Schema.h"

namespace pdv::core::schema {

namespace tabelas_core {
constexpr Column key(const char* name) { return {.name = name, .type = Integer, .notNull = true}; }
// Uses the shared Flag() type, so the yes/no columns keep one definition across the schema. It
// takes no version, so a flag added to an existing database must be written out with .since, as
// MANTER_SENHA_CIFRADA is. notNull is not set here, unlike in key(), so code reading a flag should
// be ready for a null as well as 'S'. Single letters with other meanings, such as SITUACAO with
// 'A' and 'F' in CONTAS, are declared as Varchar(1) instead.
constexpr Column flag(const char* name) { return {.name = name, .type = Flag()}; }
// Fifteen digits in total with two after the point leave thirteen before it, so the declared range
// ends at 9,999,999,999,999.99. A third decimal has no place in the column: 10.125 cannot be
// stored as it is. The printer margins in VENDAS_TERMINAIS use this type too, so a change here
// reaches more than amounts. The closing, stock and data blocks declare their own money() as
// Numeric(18, 2), so the same helper name gives a different width there.
constexpr Column money(const char* name) { return {.name = name, .type = Numeric(15, 2)}; }
// Four decimals, with fourteen digits left before the point. Besides quantities it serves unit
// prices (PR_CUSTO, PR_VENDA, PRECO) and tax rates (ALIQ_ICMS and its siblings), where two
// decimals would lose value. In VENDAS_DETALHE the factors QTD and PRECO have this scale while
// TOTAL is money: 1.2550 at 3.9900 makes 5.00745, which TOTAL can hold only to the cent.
// Recomputing a total from its factors can therefore differ from the stored one until it is
// rounded the same way.
constexpr Column qty(const char* name) { return {.name = name, .type = Numeric(18, 4)}; }
// An integer that, unlike key(), is not marked mandatory. It holds plain numbers and also
// references to other tables, but a reference is only a convention here: the entries list columns,
// primary key and indexes, and nothing ties FKVENDA to a sale. The name of the sale reference
// varies as well: FKVENDA in CAIXA and VENDAS_DETALHE, FK_VENDA in CRECEBER and NFCE_MASTER,
// VENDAS_MASTER in VENDAS_FPG. Check the table's own entry before writing a join.
constexpr Column integer(const char* name) { return {.name = name, .type = Integer}; }
// The length n has to fit the value as it is stored, not as it is typed. A CNPJ has 14 digits, and
// two dots, a slash and a dash bring it to the 18 declared. PREFIXO_BALANCA in PRODUTO has 8, so
// its six-digit scale code leaves two characters for the prefix. The enciphered USUARIO_APP,
// SENHA_APP and DATABASE_APP are declared with 210, 210 and 510; shortening them to the size of
// the plain text could leave no room for the cipher text.
constexpr Column text(const char* name, int n) { return {.name = name, .type = Varchar(n)}; }

// Only describes the tables: it builds a new list on each call and runs no SQL. Several entries
// are not the whole table. EMPRESA, VENDAS_TERMINAIS, FORMA_PAGAMENTO, PESSOA_CONTA, VENDAS_MASTER
// and VENDAS_FPG appear again in tabelasFechamento(), which adds columns and leaves the primary
// key to the entry here. EMPRESA even repeats ID_PLANO_VENDA, ID_PLANO_TAXA_CARTAO, PRAZO_MAXIMO
// and TABELA_PRECO with the same types, so a change to one of these has to be made in both places.
std::vector<Table> tabelasCore()
{
    // Designated initializers must follow the order in which the struct declares its fields, so
    // keep name, columns, primaryKey, indexes in an entry. A column added later carries the schema
    // version that brought it: SENHA_HASH has .since = 2, and FALHAS_SENHA has 23. The helpers set
    // no version, which is why such columns are written out in full. The indexes on the sale
    // number, in CAIXA, CRECEBER, VENDAS_FPG and others, let the rows of one sale be found without
    // reading the whole table.
    return {
        {.name = "CIDADE",
         .columns = {key("CODIGO"), text("NOME", 60), {.name = "UF", .type = Varchar(2)}, integer("CODUF")},
         .primaryKey = {"CODIGO"}},

        {.name = "EMPRESA",
         .columns = {key("CODIGO"), text("RAZAO", 100), text("FANTASIA", 100), text("CNPJ", 18), text("IE", 20),
                     text("IM", 20), text("ENDERECO", 100), text("NUMERO", 10), text("COMPLEMENTO", 60),
                     text("BAIRRO", 60), text("CIDADE", 60), {.name = "UF", .type = Varchar(2)}, text("CEP", 10),
                     text("FONE", 20), text("EMAIL", 100), text("SITE", 100), integer("ID_UF"), integer("ID_CIDADE"),
                     {.name = "FUNDACAO", .type = Date}, integer("USU_CAD"), integer("USU_ATU"),
                     integer("ID_PLANO_TRANSFERENCIA_C"), integer("ID_PLANO_TRANSFERENCIA_D"), integer("ID_CAIXA_GERAL"),
                     integer("ID_PLANO_VENDA"), integer("ID_PLANO_TAXA_CARTAO"), integer("ID_PLANO_CONTA_DEVOLUCAO"),
                     integer("ID_PLA_CONTA_FICHA_CLI"), integer("ID_PLANO_CONTA_RETIRADA"), integer("ID_PLANO_ABERTURA"),
                     integer("CRT"), text("CFOP", 5), text("CSOSN", 4), text("CST_ICMS", 4), text("CST_ENTRADA", 3),
                     text("CST_SAIDA", 3), text("CST_IPI", 3), qty("ALIQ_ICMS"), qty("ALIQ_PIS"), qty("ALIQ_COF"),
                     qty("ALIQ_IPI"), money("LIMITE_DIARIO"), integer("PRAZO_MAXIMO"), integer("N_INICIAL_NFCE"),
                     integer("N_INICIAL_NFE"), integer("EMPRESA_PADRAO"), text("OBS_CARNE", 200),
                     {.name = "OBSFISCO", .type = BlobText}, flag("BLOQUEAR_ESTOQUE_NEGATIVO"),
                     flag("CHECA_ESTOQUE_FISCAL"), flag("IMP_F5"), flag("IMP_F6"), flag("MOSTRA_RESUMO_CAIXA"),
                     flag("EXIBE_RESUMO_CAIXA"), flag("USA_PDV"), flag("CAIXA_RAPIDO"), flag("RECIBO_VIAS"),
                     flag("RECOLHE_FCP"), flag("CAIXA_UNICO"), flag("BLOQUEAR_PRECO"), flag("ENVIAR_EMAIL_NFE"),
                     flag("LANCAR_CARTAO_CREDITO"), flag("TABELA_PRECO"), flag("EXCLUI_PDV"),
                     flag("DESCONTO_PROD_PROMO"), flag("TRANSPORTADORA"), flag("VENDA_SEMENTE"), flag("INFORMAR_GTIN")},
         .primaryKey = {"CODIGO"}},

        // One row for the whole database. The *_APP columns other than
        // SERVIDOR_APP hold enciphered text.
        {.name = "CONFIG",
         .columns = {key("CODIGO"), text("EMPRESA", 100), text("CNPJ", 18), text("SITE", 100), text("ESTILO", 60),
                     text("SPLASH", 255), text("ICONE", 255), text("TELA_FUNDO", 255), text("TELA_FUNDO_ECF", 255),
                     text("CAMINHO_LOGO_FPG", 255), text("LINK_TREINAMENTO", 255), flag("BLOQUEAR_PERSONALIZACAO"),
                     integer("CLIENTE_PADRAO"), text("SERVIDOR_APP", 100), text("USUARIO_APP", 210),
                     text("SENHA_APP", 210), text("DATABASE_APP", 510),
                     // 'S' while programs that only know USUARIOS.SENHA still
                     // share this database: the enciphered password is kept
                     // beside its hash.
                     {.name = "MANTER_SENHA_CIFRADA", .type = Flag(), .since = 2}},
         .primaryKey = {"CODIGO"}},

        // One row per company.
        {.name = "VENDAS_PARAMETROS",
         .columns = {key("EMPRESA"), {.name = "UF", .type = Varchar(2)}, integer("AMBIENTE"), integer("TIPO_EMISSAO"),
                     integer("FORMAEMISSAO"), integer("MODELODF"), integer("VERSAODF"), integer("VERSAOQRCODE"),
                     integer("VERSAONFE"), integer("SSL_TIPO"), text("CRYPTLIB", 2), text("HTTPLIB", 2),
                     text("XMLSIGN", 2), text("FORMATOALERTA", 200), flag("ATUALIZARXML"), flag("VISUALIZAERROSCHEMA"),
                     flag("RETIRARACENTOS"), flag("SALVARGERAL"), flag("VISUALIZAR"), flag("SALVARSOAP"),
                     flag("AJUSTARAUTO"), integer("AGUARDAR"), integer("TENTATIVAS"), integer("INTERVALO"),
                     flag("SALVARARQUIVO"), flag("PASTAMENSAL"), flag("LITERAL"), flag("EMISSAOPATHNFE"),
                     flag("SALVARPATHEVENTO"), flag("SEPARARPORCNPJ"), flag("SEPARARPORMODELO"), flag("FAZENTREGA"),
                     text("SERIE", 3), integer("SERIE_NFE"), text("PESQUISA", 30), integer("CLIENTE_PADRAO"),
                     integer("VENDEDOR_PADRAO"), text("PATHSALVAR", 255), text("PATHSCHEMAS", 255),
                     text("PATHNFE", 255), text("PATHCAN", 255), text("PATHINUTI", 255), text("PATHEVENTO", 255),
                     text("PATHPDF", 255), text("PATHSCHEMAS_NFE", 255), text("PATHCCE_NFE", 255),
                     text("PATHCAN_NFE", 255), text("PATHINUTI_NFE", 255), text("PATHEVENTO_NFE", 255),
                     text("PATHPDF_NFE", 255), text("PATHSALVARNFE", 255), text("PATHENVIADA_NFE", 255),
                     text("EMAILHOST", 100), integer("EMAILPORTA"), text("EMAILUSER", 100), text("EMAILSENHA", 210),
                     flag("EMAILSSL"), flag("EMAILTLS"), text("CODIGO_ATIVACAO", 40), text("CODIGO_VINCULACAO", 400),
                     integer("MODELO_BALANCA"), text("PREFIXO_BALANCA", 5), text("TIPO_APLICATIVO", 5),
                     text("LOGOMARCA", 255)},
         .primaryKey = {"EMPRESA"}},

        // One row per computer, keyed by its name.
        {.name = "VENDAS_TERMINAIS",
         .columns = {{.name = "NOME", .type = Varchar(60), .notNull = true}, integer("EMPRESA"), text("IP", 40),
                     text("VERSAO", 20), flag("EH_CAIXA"), flag("DELIVERY"), flag("RESTAURANTE"),
                     text("TIPOIMPRESSORA", 30), flag("IMPRIME"), flag("USAGAVETA"), integer("COLUNAS"),
                     money("MARGEM_ESQUERDA"), money("MARGEM_DIREITA"), money("MARGEM_INFERIOR"),
                     money("MARGEM_SUPERIOR"), integer("LARGURA_BOBINA"), integer("TAMANHO_FONTE"),
                     text("LINHAS_ENTRE_CUPOM", 5), text("ESPACO_ENTRE_LINHAS", 5), integer("TEF_GERENCIADOR"),
                     text("TEF_LOG", 255), text("TEF_APLICACAO", 60), text("TEF_VERSAO", 20), text("TEF_REGISTRO", 60),
                     text("TEF_SERVIDOR_PROD", 100), text("TEF_QRCODE", 2), text("TEF_VIA_CLIENTE", 2),
                     text("TEF_TRANSACAO_PENDENTE", 2), text("TEF_PENDENCIA_INICIALIZACAO", 2),
                     flag("TEF_TERMINAL_AUTOATENDIMENTO"), flag("TEF_VIA_REDUZIDA"), flag("TEF_CONFIRMA_TRANS_AUTO"),
                     flag("TEF_SUPORTA_DESCONTO"), flag("TEF_SUPORTA_SAQUE")},
         .primaryKey = {"NOME"}},

        // SENHA holds the enciphered password once ECAIXA is 'C'; SENHA_HASH
        // the salted PBKDF2 record the logins verify (SenhaUsuario.h).
        {.name = "USUARIOS",
         .columns = {key("CODIGO"), text("LOGIN", 30), text("SENHA", 30), {.name = "ECAIXA", .type = Varchar(1)},
                     flag("SUPERVISOR"), integer("FK_VENDEDOR"), flag("ATIVO"),
                     {.name = "SENHA_HASH", .type = Varchar(120), .since = 2},
                     // Wrong passwords in a row and when the last one was
                     // typed (server time), for the growing wait.
                     {.name = "FALHAS_SENHA", .type = Integer, .since = 23},
                     {.name = "ULTIMA_FALHA_SENHA", .type = Timestamp, .since = 23}},
         .primaryKey = {"CODIGO"}},

        {.name = "PESSOA",
         .columns = {key("CODIGO"), integer("EMPRESA"), text("RAZAO", 100), text("FANTASIA", 100), text("CNPJ", 18),
                     text("IE", 20), text("REFERENCIA", 30), flag("ATIVO"), flag("CLI"), flag("FORN"), flag("FAB"),
                     flag("FUN"), flag("ADM"), flag("CCF"), flag("SPC"), flag("TRAN"), flag("FATURA"), flag("CHEQUE"),
                     text("ISENTO", 1), money("LIMITE"), money("SALARIO"), {.name = "UF", .type = Varchar(2)},
                     {.name = "DT_CADASTRO", .type = Date}, integer("CODMUN"), text("MUNICIPIO", 60),
                     text("ENDERECO", 100), text("NUMERO", 10), text("BAIRRO", 60), text("CEP", 10), text("FONE1", 20),
                     text("EMAIL1", 100), integer("TABELA_PRECO_PESSOA")},
         .primaryKey = {"CODIGO"}},

        // PREFIXO_BALANCA holds the scale label prefix and the six-digit scale code.
        {.name = "PRODUTO",
         .columns = {key("CODIGO"), integer("EMPRESA"), text("DESCRICAO", 120), text("CODBARRA", 20),
                     text("COD_BARRA_ATACADO", 20), text("REFERENCIA", 30), text("UNIDADE", 6), integer("GRUPO"),
                     qty("PR_CUSTO"), qty("PR_VENDA"), qty("QTD_ATUAL"), qty("QTD_FISCAL"), qty("E_MEDIO"),
                     money("DESCONTO"), text("NCM", 10), text("CFOP", 5), text("CSOSN", 4), flag("ATIVO"),
                     flag("EFISCAL"), flag("COMPOSICAO"), text("PREFIXO_BALANCA", 8)},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_PRODUTO_CODBARRA", .columns = {"CODBARRA"}}}},

        {.name = "FORMA_PAGAMENTO",
         .columns = {key("CODIGO"), text("DESCRICAO", 40), {.name = "TIPO", .type = Varchar(1)}, flag("ATIVO"),
                     flag("GERACR"), flag("USA_TEF"), integer("INTERVALO"), integer("PARCELAS"), integer("DIAS"),
                     integer("FKCONTA")},
         .primaryKey = {"CODIGO"}},

        {.name = "PLANO",
         .columns = {key("CODIGO"), text("DESCRICAO", 60), {.name = "TIPO", .type = Varchar(1)}},
         .primaryKey = {"CODIGO"}},

        // Cash accounts (tills); SITUACAO 'A' open, 'F' closed.
        {.name = "CONTAS",
         .columns = {key("CODIGO"), integer("EMPRESA"), text("DESCRICAO", 60), {.name = "SITUACAO", .type = Varchar(1)},
                     integer("LOTE")},
         .primaryKey = {"CODIGO"}},

        // General ledger: one row per financial movement.
        {.name = "CAIXA",
         .columns = {key("CODIGO"), integer("EMPRESA"), {.name = "DT_CADASTRO", .type = Date},
                     {.name = "EMISSAO", .type = Date}, text("DOC", 30), text("HISTORICO", 200), money("ENTRADA"),
                     money("SAIDA"), money("SALDO"), integer("FKPLANO"), integer("FKCONTA"), integer("FK_CONTA1"),
                     integer("FK_PAI"), integer("FKVENDA"), {.name = "TRANSFERENCIA", .type = SmallInt},
                     flag("BLOQUEADO"), text("TIPO_MOVIMENTO", 3), integer("FKUSUARIO"), integer("LOTE")},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_CAIXA_FKVENDA", .columns = {"FKVENDA"}}}},

        {.name = "CONTAS_MOVIMENTO",
         .columns = {key("CODIGO"), integer("FKCONTA"), integer("LOTE"), integer("FKVENDA"),
                     {.name = "DATA", .type = Timestamp}, text("HISTORICO", 200), money("ENTRADA"), money("SAIDA")},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_CONTAS_MOVIMENTO_FKVENDA", .columns = {"FKVENDA"}}}},

        // Customer account entries.
        {.name = "PESSOA_CONTA",
         .columns = {key("CODIGO"), integer("FKEMPRESA"), integer("FKPESSOA"), integer("FKVENDA"),
                     {.name = "DATA", .type = Date}, text("HISTORICO", 200), money("ENTRADA"), money("SAIDA")},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_PESSOA_CONTA_FKVENDA", .columns = {"FKVENDA"}}}},

        // Receivable instalments.
        {.name = "CRECEBER",
         .columns = {key("CODIGO"), integer("FKEMPRESA"), {.name = "DATA", .type = Date}, integer("FKCLIENTE"),
                     text("DOC", 30), money("VALOR"), {.name = "DTVENCIMENTO", .type = Date}, text("HISTORICO", 200),
                     money("DESCONTO"), money("JUROS"), money("VRECEBIDO"), money("VL_RESTANTE"), integer("FPG_VENDA"),
                     integer("ID_VENDEDOR"), {.name = "SITUACAO", .type = Varchar(1)}, flag("REMESSA"),
                     flag("REMESSA_REENVIAR"), {.name = "TIPO", .type = Varchar(1)}, text("CARTAO", 30),
                     integer("FK_VENDA"), text("NBOLETO", 30), text("REMESSA_ARQUIVO", 255),
                     text("ID_CBR_REMESSA_UUID", 40), {.name = "FLAG", .type = Varchar(1)}},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_CRECEBER_FK_VENDA", .columns = {"FK_VENDA"}}}},

        // Bank-slip remittances.
        {.name = "CBR_REMESSA",
         .columns = {{.name = "ID_CBR_REMESSA_UUID", .type = Varchar(40), .notNull = true}, flag("CANCELADA"),
                     {.name = "DATA", .type = Timestamp}},
         .primaryKey = {"ID_CBR_REMESSA_UUID"}},

        // TELA: the mode a sale was made in ("RESTAURANTE" and the like).
        {.name = "VENDAS_MASTER",
         .columns = {key("CODIGO"), integer("FKEMPRESA"), {.name = "DATAEMISSAO", .type = Date},
                     {.name = "HORA", .type = Time}, integer("ID_CLIENTE"), integer("FK_USUARIO"), integer("FK_CAIXA"),
                     integer("FK_VENDEDOR"), integer("LOTE"), money("SUBTOTAL"), money("DESCONTO"), money("ACRESCIMO"),
                     money("TOTAL"), money("DINHEIRO"), money("TROCO"), money("TOTAL_TROCA"),
                     {.name = "SITUACAO", .type = Varchar(1)}, {.name = "TIPO", .type = Varchar(1)}, text("TELA", 20),
                     integer("FORMA_PAGAMENTO")},
         .primaryKey = {"CODIGO"}},

        {.name = "VENDAS_DETALHE",
         .columns = {key("CODIGO"), integer("FKVENDA"), integer("ITEM"), integer("ID_PRODUTO"), qty("QTD"),
                     qty("PRECO"), money("VDESCONTO"), money("TOTAL"), {.name = "SITUACAO", .type = Varchar(1)},
                     integer("ID_PRODUTO_SIMILAR")},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_VENDAS_DETALHE_FKVENDA", .columns = {"FKVENDA"}}}},

        {.name = "VENDAS_FPG",
         .columns = {key("CODIGO"), integer("VENDAS_MASTER"), integer("ID_FORMA"), {.name = "TIPO", .type = Varchar(1)},
                     money("VALOR"), text("NSU", 40), text("INDICE", 10), text("REDE", 60), text("REDECNPJ", 18),
                     text("BANDEIRA", 60), text("CODIGOAUTORIZACAO", 40), text("DONOCARTAO", 100), integer("PARCELAS"),
                     money("VALORPAGAMENTO"), text("TIPO_TEF", 20), text("CODIGOPAGAMENTO", 60), text("TEF_STATUS", 20),
                     {.name = "DT_TEF", .type = Timestamp}, {.name = "DT_TEF_AUTORIZADO", .type = Timestamp},
                     flag("FEZ_TEF")},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_VENDAS_FPG_MASTER", .columns = {"VENDAS_MASTER"}}}},

        // Fiscal record of a sale.
        {.name = "NFCE_MASTER",
         .columns = {key("CODIGO"), integer("FKEMPRESA"), integer("NUMERO"), integer("FK_VENDA"),
                     {.name = "SITUACAO", .type = Varchar(1)}, text("CHAVE", 44), money("TOTAL")},
         .primaryKey = {"CODIGO"},
         .indexes = {{.name = "IX_NFCE_MASTER_FK_VENDA", .columns = {"FK_VENDA"}}}},
    };
}

}  // namespace tabelas_core

// The inner namespace keeps this block's helpers apart from those of the other blocks. They share
// names but not bodies: money() is Numeric(15, 2) here and Numeric(18, 2) in tabelas_estoque. In
// one common namespace these would be conflicting definitions of the same inline function, which
// the linker need not report, and a block could silently get the wrong width. The tabelas_core::
// qualifier must stay: without it the name resolves to this very function, which would call itself
// without end.
std::vector<Table> tabelasCore() { return tabelas_core::tabelasCore(); }

}  // namespace pdv::core::schema
