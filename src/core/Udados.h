#pragma once
// TDados: the main data module. The start-up makes one for the whole run and
// hands it to every part of the program: the connection to the shop's
// database, the scratch queries, the shared datasets with their rules, the
// terminal's working state and the shared operations (key numbering,
// reversal of a sale's postings, password cipher, terminal lookup).
//
// Writes: every post and delete of the datasets, and every Query::execute,
// runs inside the connection's current transaction or in one of its own that
// is committed at once. Hold a pdv::db::Transaction around several writes
// that must stand or fall together.

#include "core/Udados.Email.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/db/Query.h"
#include "platform/money/currency.h"

#include <QString>
#include <functional>

class QWidget;

namespace pdv::core {

// The window framework's busy cursor while the connection runs statements
// (a user step that waits on the shared server shows it is working).
class TWaitCursor {
public:
    explicit TWaitCursor(pdv::db::Connection& c);
};

// The machine's local address, written into this terminal's row.
class TIPWatch {
public:
    QString LocalIP() const;
};

class TDados {
public:
    TDados();
    ~TDados();
    TDados(const TDados&) = delete;
    TDados& operator=(const TDados&) = delete;

    // --- connection and creation --------------------------------------
    pdv::db::Connection Conexao;
    TWaitCursor WaitCursor{Conexao};
    TIPWatch IdIPWatch1;

    // Reads "Banco.ini" (empty path: beside the executable), connects and
    // loads the company and configuration rows. A failed connection shows
    // its message and asks the application to terminate (pedirTermino).
    void DataModuleCreate(const QString& bancoIni = {});
    // After every successful connect: enciphers the passwords of the user
    // rows not yet marked ECAIXA = 'C' (rows without a password stay
    // unmarked).
    void ConexaoAfterConnect();
    bool conectado() const { return Conexao.isOpen(); }
    // What "ask the application to terminate" does; by default quits the
    // event loop as soon as it runs.
    std::function<void()> pedirTermino;

    QString Getcomputer() const;
    QString GetMacAddress() const;  // throws "Nenhuma conexão ativa encontrada!"
    bool IsConnectedToInternet() const;

    // --- scratch queries: set SQL and parameters, open/execute, close ---
    // An open query keeps the driver's read transaction alive (and with it
    // old row versions on a shared database): close it when done.
    pdv::db::Query qryNumerador, qryExecute, qryConsulta, qryUpdate, qryAtualiza, qryRegistro, qryNumeroBoleto;

    // --- shared datasets ----------------------------------------------
    pdv::db::Dataset qryEmpresa;    // EMPRESA + VIRTUAL_ID_UF, VIRTUAL_UF of its city
    pdv::db::Dataset qryParametro;  // CONFIG (one row)
    pdv::db::Dataset qryConfig;     // VENDAS_PARAMETROS of company :ID
    pdv::db::Dataset qryTerminal;   // VENDAS_TERMINAIS of computer :nome
    pdv::db::Dataset qryVersao;     // VENDAS_TERMINAIS of computer :nome
    pdv::db::Dataset qryUsuarios;   // USUARIOS ordered by LOGIN
    pdv::db::Dataset qryPessoas;    // PESSOA
    pdv::db::Dataset qryFPG;        // FORMA_PAGAMENTO
    pdv::db::Dataset qryContas;     // CONTAS + VIRTUAL_SITUACAO
    pdv::db::Dataset qryCaixa;      // CAIXA of company :EMPRESA between :DATA1 and :DATA2
    pdv::db::Dataset qryTransf;     // CAIXA, insert only
    pdv::db::Dataset qryCC;         // PESSOA_CONTA of company :empresa, for inserting
    pdv::db::Dataset qryNFCE_M;     // NFCE_MASTER
    // Registers' shared datasets (rules in UdadosEventos.cpp).
    pdv::db::Dataset qryGrupo{Conexao, QStringLiteral("GRUPO"), QStringLiteral("select * from GRUPO /*where*/ order by DESCRICAO"),
                              {QStringLiteral("CODIGO"), QStringLiteral("EMPRESA")}};
    pdv::db::Dataset qrySabores{Conexao, QStringLiteral("SABORES"), QStringLiteral("select * from SABORES /*where*/ /*ordem*/")};
    pdv::db::Dataset qryTransp{Conexao, QStringLiteral("TRANSPORTADORA"),
                               QStringLiteral("select * from TRANSPORTADORA /*where*/ /*ordem*/")};
    pdv::db::Dataset qryMotorista{Conexao, QStringLiteral("TRANSPORTADORA_MOTORISTA"),
                                  QStringLiteral("select * from TRANSPORTADORA_MOTORISTA /*where*/ /*ordem*/")};
    pdv::db::Dataset qryVeiculos_cavalo{Conexao, QStringLiteral("VEICULOS_CAVALO"),
                                        QStringLiteral("select * from VEICULOS_CAVALO /*where*/ /*ordem*/")};
    pdv::db::Dataset qryVeiculos_Reboque{Conexao, QStringLiteral("VEICULOS_REBOQUE"),
                                         QStringLiteral("select * from VEICULOS_REBOQUE /*where*/ /*ordem*/")};
    pdv::db::Dataset qryEtiqueta{Conexao, QStringLiteral("ETIQUETAS"), QStringLiteral("select * from ETIQUETAS /*where*/ /*ordem*/")};
    // The fields of the label qryEtiqueta stands on (parameter :id).
    pdv::db::Dataset qryEtq_Campos{Conexao, QStringLiteral("ETIQUETA_CAMPOS"),
                                   QStringLiteral("select * from ETIQUETA_CAMPOS where FK_ETIQUETAS = :id order by CODIGO")};
    pdv::db::Dataset qryIdiomas{Conexao, QStringLiteral("IDIOMAS"), QStringLiteral("select * from IDIOMAS /*where*/ /*ordem*/")};
    pdv::db::Dataset qrySped_Config{Conexao, QStringLiteral("SPED_CONFIG"),
                                    QStringLiteral("select * from SPED_CONFIG where FK_EMPRESA = :empresa"),
                                    {QStringLiteral("FK_EMPRESA")}};
    // Purchase-invoice import: the invoice, its items with the matched
    // product's description and barcode, the supplier's product codes, and
    // the company's product list the items are matched against.
    pdv::db::Dataset qryXmlMaster{Conexao, QStringLiteral("XML_MASTER"), QStringLiteral("select * from XML_MASTER /*where*/ /*ordem*/")};
    pdv::db::Dataset QryXmlDetail{Conexao, QStringLiteral("XML_DETAIL"),
                                  QStringLiteral("select d.*, p.DESCRICAO VIRTUAL_DESCRICAO, p.CODBARRA VIRTUAL_BARRA from XML_DETAIL d "
                                                 "left join PRODUTO p on p.CODIGO = d.FK_PRODUTO /*where*/ order by d.CODIGO")};
    pdv::db::Dataset qryXMLProduto{Conexao, QStringLiteral("XMLPRODUTO"), QStringLiteral("select * from XMLPRODUTO /*where*/ /*ordem*/")};
    pdv::db::Dataset qryPesqProd{Conexao, QStringLiteral("PRODUTO"),
                                 QStringLiteral("select CODIGO, DESCRICAO, CODBARRA, REFERENCIA, PR_VENDA, PR_CUSTO, QTD_ATUAL "
                                                "from PRODUTO where EMPRESA = :empresa and ATIVO = 'S' order by DESCRICAO")};
    // Receivables and payables with the settlements of the current one.
    pdv::db::Dataset qryCR{Conexao, QStringLiteral("CRECEBER"), QStringLiteral("select * from CRECEBER /*where*/ /*ordem*/")};
    pdv::db::Dataset qryCRRecebimento{Conexao, QStringLiteral("CRRECEBIMENTO"),
                                      QStringLiteral("select * from CRRECEBIMENTO where FKRECEBER = :id order by CODIGO")};
    pdv::db::Dataset qryCP{Conexao, QStringLiteral("CPAGAR"), QStringLiteral("select * from CPAGAR /*where*/ /*ordem*/")};
    // The dashboard's lists of open receivables and payables.
    pdv::db::Dataset qryContasReceberDash{Conexao, QStringLiteral("CRECEBER"), QStringLiteral("select * from CRECEBER /*where*/ /*ordem*/")};
    pdv::db::Dataset qryContasPagarDash{Conexao, QStringLiteral("CPAGAR"), QStringLiteral("select * from CPAGAR /*where*/ /*ordem*/")};
    pdv::db::Dataset qryCPPagamento{Conexao, QStringLiteral("CPPAGAMENTO"),
                                    QStringLiteral("select * from CPPAGAMENTO where FKPAGAR = :id order by CODIGO")};
    pdv::db::Dataset qryTelas{Conexao, QStringLiteral("TELAS"), QStringLiteral("select * from TELAS /*where*/ order by CODIGO")};
    pdv::db::Dataset qryPermissoes{Conexao, QStringLiteral("PEMISSOES"), QStringLiteral("select * from PEMISSOES /*where*/"),
                                   {QStringLiteral("FKUSUARIO"), QStringLiteral("FKTELA")}};
    pdv::db::Dataset qryEntregador{Conexao, QStringLiteral("ENTREGADOR"), QStringLiteral("select * from ENTREGADOR /*where*/ order by NOME")};
    pdv::db::Dataset qryFichaCliente{Conexao, QStringLiteral("PESSOA_CONTA"),
                                     QStringLiteral("select * from PESSOA_CONTA /*where*/ /*ordem*/")};
    pdv::db::Dataset qryPlano{Conexao, QStringLiteral("PLANO"), QStringLiteral("select * from PLANO /*where*/ order by DESCRICAO")};
    pdv::db::Dataset qryVendedor{Conexao, QStringLiteral("VENDEDORES"), QStringLiteral("select * from VENDEDORES /*where*/ order by NOME")};
    // Budgets with their situation's text, and the items of one (parameter
    // :id) with the company's product list they are read against.
    pdv::db::Dataset qryOrcamento{Conexao, QStringLiteral("ORCAMENTO"), QStringLiteral("select * from ORCAMENTO /*where*/ order by CODIGO")};
    pdv::db::Dataset qryItensO{Conexao, QStringLiteral("ORCAMENTO_ITEM"),
                               QStringLiteral("select * from ORCAMENTO_ITEM where FK_ORCAMENTO = :id order by ITEM")};
    pdv::db::Dataset qryProd{Conexao, QStringLiteral("PRODUTO"),
                             QStringLiteral("select CODIGO, DESCRICAO, CODBARRA, UNIDADE, PR_VENDA, EFISCAL, E_MEDIO, QTD_FISCAL "
                                            "from PRODUTO where EMPRESA = :id order by DESCRICAO")};
    // The company's products (with their group and brand names), the
    // dashboard's registered and negative-stock products and the tax
    // classification list; each reads the lookup lists below again when
    // it opens.
    pdv::db::Dataset qryProdutos{Conexao, QStringLiteral("PRODUTO"),
                                 QStringLiteral("select p.*, g.DESCRICAO GRUPO_SL, m.DESCRICAO DESC_MARCA from PRODUTO p "
                                                "left join GRUPO g on g.CODIGO = p.GRUPO and g.EMPRESA = p.EMPRESA "
                                                "left join MARCA m on m.CODIGO = p.FK_MARCA "
                                                "where p.EMPRESA = :empresa /*where*/ order by p.DESCRICAO")};
    pdv::db::Dataset qryItensCad{Conexao, QStringLiteral("PRODUTO"),
                                 QStringLiteral("select * from PRODUTO where EMPRESA = :empresa /*where*/ order by DESCRICAO")};
    pdv::db::Dataset qryItensNegativo{Conexao, QStringLiteral("PRODUTO"),
                                      QStringLiteral("select * from PRODUTO where EMPRESA = :empresa and QTD_ATUAL < 0 /*where*/ "
                                                     "order by DESCRICAO")};
    pdv::db::Dataset qryIBS{Conexao, QStringLiteral("CCLASSTRIB_OFICIAL"),
                            QStringLiteral("select * from CCLASSTRIB_OFICIAL /*where*/ order by CCLASSTRIB"),
                            {QStringLiteral("CCLASSTRIB")}};
    pdv::db::Dataset qryUnidade{Conexao, QStringLiteral("UNIDADE"), QStringLiteral("select * from UNIDADE /*where*/")};
    pdv::db::Dataset qryFornecedor{Conexao, QStringLiteral("PESSOA"),
                                   QStringLiteral("select * from PESSOA where FORN = 'S' /*where*/ order by RAZAO")};
    // Restaurant tables and comandas with their labels.
    pdv::db::Dataset qryMesas{Conexao, QStringLiteral("MESAS"), QStringLiteral("select * from MESAS /*where*/ order by CODIGO")};

    // --- working state ------------------------------------------------
    int idUsuario = 0;
    QString vUsuario;
    bool eSupervisor = false;
    int idEmpresa = 0;
    QString Sispath;
    QString nometerminal;
    QString FTIpoPDV;  // "PDV", "RESTAURANTE" or "DELIVERY"
    bool TerminalCaixa = false;
    int idCaixa = 0;
    int Lote = 0;
    QString vConta;
    // The company's outgoing e-mail account (GetEmail fills it).
    TEmail Email;
    int vCodGrupo = 0;

    // --- terminal ------------------------------------------------------
    void AbreTerminal();
    void ChecaPDV();
    // True when the sale has a fiscal record (other than 'G' or 'O') with a
    // number: the sale can no longer be changed.
    bool checanfce(int codigoVenda);

    // --- keys and reversal ---------------------------------------------
    // Highest Campo of Tabela (filtra "S": among rows whose column `where`
    // equals Valor) plus one; 1 on an empty table. Tabela, Campo and where
    // must be a table and columns of the program's schema. Runs inside the
    // current transaction when there is one.
    int Numerador(const QString& Tabela, const QString& Campo, const QString& filtra = QStringLiteral("N"),
                  const QString& where = {}, const QString& Valor = {});
    // Numbers and inserts in one go: runs insert(key) inside a transaction
    // (the caller's, or its own committed at once). A table the schema keys
    // by a sequence (Campo its primary key) takes the sequence's next value;
    // one the sequence hands out but an older writer already stored is
    // skipped. Any other table takes key = Numerador: when another terminal
    // took that key between the read and the insert (unique violation),
    // tries the next number, up to 20 times (in a transaction of its own
    // after a short random pause). Returns the key used.
    int InsereNumerado(const QString& Tabela, const std::function<void(int key)>& insert,
                       const QString& Campo = QStringLiteral("CODIGO"));
    // Removes a sale's ledger, receivable, customer-account and till rows and
    // cancels every bank-slip remittance of its receivables, all in one
    // transaction; the remittance files are deleted after the commit.
    // A remittance file is deleted only when it is a regular file inside a
    // remittance folder of the collection settings (CBR_CONFIG.DIRENVIA).
    void EstornaFinanceiro(int Codigo);
    void DeletaRemessa(const QString& Caminho, const QString& Arquivo);
    // op 0: adds the quantities back to the product's stock (QTD_ATUAL and
    // QTD_FISCAL); other values do nothing.
    void EstornaEstoque(int Codigo, pdv::Currency QtdAtual, pdv::Currency QtdFiscal, short op);

    // --- configuration helpers ----------------------------------------
    // Deletes every terminal row (no commit of its own inside a caller's
    // transaction).
    void LimpaTerminais();
    // The SAT activation code has at least eight characters; throws
    // "Tamanho do código de ativação não pode ter menos de oito caracteres!".
    static void qryConfigCODIGO_ATIVACAOValidate(const QString& codigo);
    // Column of the product row a label field prints ("CÓDIGO" -> "FK_PRODUTO",
    // ...); other texts give an empty result (the field keeps its column).
    static QString CampoEtiqueta(const QString& descricao);
    // Fields a label layout may have.
    static constexpr int kCamposEtiqueta = 5;
    // While the company row is edited or inserted, its state follows the
    // city the row was read with (VIRTUAL_UF). Not hung on the field.
    void qryEmpresaID_CIDADEChange();

    // --- cipher ----------------------------------------------------------
    QString Crypt(const QString& Action, const QString& Src) const;

    // A column of the current company's row (idEmpresa; before a login,
    // the row qryEmpresa stands on). coluna must be a column of EMPRESA.
    QVariant valorEmpresa(const QString& coluna);

private:
    void ligarEventos();
    void numerarAoInserir(pdv::db::Dataset& ds, const QString& tabela);
    void ligarEventosCadastros();
};

}  // namespace pdv::core
