/*
 * Concludes a point-of-sale sale: it settles discount and surcharge, checks the payment lines and
 * the customer, makes the financial postings and marks the sale finished, with or without a fiscal
 * document. Amounts live in two places, the sale record and line list in memory and their database
 * rows, and the methods write both. AbreVenda prepares the lines; Concluir then checks, reverses
 * an earlier attempt, posts and dispatches. When a peer must be asked, the postings are taken out
 * of the tables, held in a process-wide store, and put back by MarcaVendaFinalizada; a stopped
 * attempt is undone by DesfazTentativa.
 */
#include "closing/Fechamento.h"

#include "closing/uCRParcela.h"
#include "closing/uContaDeposito.h"
#include "closing/uDmNFe.h"
#include "closing/uFechaVenda.h"

#include "core/Udados.Consultas.h"
#include "core/Udados.h"
#include "core/schema/Schema.h"
#include "core/uSupervisor.h"
#include "peripherals/posprinter/udmImpressao.Dados.h"
#include "platform/db/Query.h"
#include "platform/db/Retentativa.h"
#include "platform/db/Transaction.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/ui/Modal.h"
#include "platform/validators/KitValidador.h"

#include <QDate>
#include <algorithm>
#include <QSqlError>
#include <QSqlRecord>
#include <map>
#include <mutex>
#include "platform/db/Cursor.h"
#include <QDateTime>
#include <QTime>

namespace pdv::closing {

using pdv::db::fromCurrency;
using pdv::db::Query;
using pdv::db::toCurrency;

namespace {

// Two-decimal amount as stored in a NUMERIC(18,2) column.
QVariant m2(Currency c) { return fromCurrency(c.round2()); }

// Drops spaces, brackets, commas, hyphens, dots and slashes and keeps everything else, letters
// included: "12.345-6" becomes "123456". ValidaCPFCNPJ relies on this, since it tells the kind of
// document by the length left.
QString semPontuacao(const QString& doc)
{
    QString out;
    for (QChar c : doc)
        if (!QStringLiteral(" (),-./").contains(c)) out += c;
    return out;
}

void aviso(const QString& texto, QWidget* janela) { pdv::ui::showMessage(texto, pdv::ui::MsgKind::Warning, janela); }

// The tables a conclusion posts to, with the column naming the sale.
constexpr std::pair<const char*, const char*> kTabelasLancamento[] = {
    {"CAIXA", "FKVENDA"}, {"CRECEBER", "FK_VENDA"}, {"PESSOA_CONTA", "FKVENDA"}};

// A posting row as the conclusion made it: every stored column but the key.
struct LinhaGuardada {
    // Goes into the SQL text as it stands, so it must come from kTabelasLancamento and not from
    // input.
    QString tabela;
    // Runs parallel to valores: colunas[i] names the column that valores[i] came from, and
    // gravaLancamentosGuardados pairs them by index.
    QStringList colunas;
    QVariantList valores;
};

// The postings of the conclusions that are asking a peer, by connection
// and sale: made and checked before the peer is asked, written only with
// the sale's finishing, so no account ever shows half a sale.
struct Guardados {
    // Guards both maps below. It is held for map access and released before statements run, so a
    // slow database does not block another connection.
    std::mutex m;
    // An entry with an empty vector differs from no entry: the first says that an attempt held its
    // postings and had none, the second that nothing is held.
    std::map<std::pair<const pdv::core::TDados*, int>, std::vector<LinhaGuardada>> porVenda;
    // The stored columns of each posting table, by database, read from its
    // catalogue once: the structure is the program's own while it runs.
    std::map<std::pair<QString, QString>, std::pair<QStringList, QStringList>> colunas;
};
// The store is built on first use and lives until the process ends, so it outlives the TFechamento
// that filled it and can be reached by another one on the same connection.
Guardados& guardados()
{
    static Guardados g;
    return g;
}

}  // namespace

// Fills in the default instalment and deposit forms where the caller gave none, then loads the
// sale. It throws ErroFechamento when the sale does not exist, so a constructed object has a
// loaded record.
TFechamento::TFechamento(pdv::core::TDados& dados, int codigoVenda, ServicosFechamento servicos)
    : dados_(dados), servicos_(std::move(servicos))
{
    // The lambda carries its own copy of receber. Capturing this instead would tie a function
    // stored in servicos_ to the address of the object that holds it.
    if (!servicos_.parcelas)
        servicos_.parcelas = [r = servicos_.receber](pdv::core::TDados& d, const PedidoParcelas& p) {
            return TfrmCRParcela::Mostra(d, p, r);
        };
    if (!servicos_.deposito) servicos_.deposito = &TFrmContaDeposito::Mostra;
    // The code must be set before the load, because carregaVenda selects by venda.codigo.
    venda.codigo = codigoVenda;
    carregaVenda();
}

TFechamento::~TFechamento()
{
    // Only the object that held the postings drops them. A second object on the same sale, such as
    // the one FinalizaVendaEmitida makes, has guardou_ unset and leaves the entry alone when it
    // goes.
    if (guardou_) esqueceLancamentos(dados_, venda.codigo);
}

namespace {
// Lists the company columns this class may read. empresa() puts the column name into the SQL text,
// where a parameter cannot stand, so a name outside the list is refused; leConfiguracao reads the
// same list in one select.
const QStringList& colunasEmpresa()
{
    static const QStringList permitidas = {
        "DESCONTO_MAXIMO", "ACRESCIMO_MAXIMO", "TIPO", "PRAZO_MAXIMO", "CHECA_LIMITE", "PAGAMENTO_DINHEIRO",
        "HABILITA_DESCONTO_PDV", "HABILITA_ACRESCIMO", "TRANSMITIR_CARTAO_AUTO", "SUPER_TEF_ATIVO", "LOJA_ROUPA",
        "MOSTRA_RATEIO", "TABELA_PRECO", "ID_PLANO_VENDA", "ID_PLANO_TAXA_CARTAO", "ID_CAIXA_GERAL",
        "LANCAR_CARTAO_CR", "PESQUISA_POR_PARTE"};
    return permitidas;
}
}  // namespace

// Reads one company setting: from the copy taken by leConfiguracao while a conclusion runs, else
// with a query of its own. A new setting must be added to colunasEmpresa first, or this throws.
QVariant TFechamento::empresa(const QString& coluna) const
{
    if (!colunasEmpresa().contains(coluna)) throw ErroFechamento(QStringLiteral("Coluna de empresa desconhecida: ") + coluna);
    if (configuracao_) return configuracao_->empresa.value(coluna);
    return dados_.Conexao.scalar(QStringLiteral("select %1 from EMPRESA where CODIGO = :e").arg(coluna),
                                 {{"e", dados_.idEmpresa}});
}

// Looks in the configuration table first and falls back to VENDAS_PARAMETROS for this company when
// the value there is null or 0. Several checks compare the sale's customer with this code to tell
// an identified customer from the default one.
int TFechamento::clientePadrao() const
{
    if (configuracao_) return configuracao_->clientePadrao;
    QVariant v = dados_.Conexao.scalar(QStringLiteral("select first 1 CLIENTE_PADRAO from %1").arg(pdv::core::schema::tabelaDeLeitura(dados_.Conexao, "CONFIG")));
    if (v.isNull() || v.toInt() == 0)
        v = dados_.Conexao.scalar(QStringLiteral("select CLIENTE_PADRAO from VENDAS_PARAMETROS where EMPRESA = :e"),
                                  {{"e", dados_.idEmpresa}});
    return v.toInt();
}

// Takes the settings and the default customer into memory for one conclusion, replacing a query
// for each reading by two or three in all.
void TFechamento::leConfiguracao()
{
    // Built in a local and stored at the end: clientePadrao() answers from configuracao_ once that
    // is set, so it must still be empty for the database to be asked.
    Configuracao c;
    c.clientePadrao = clientePadrao();
    Query q(dados_.Conexao, QStringLiteral("select %1 from EMPRESA where CODIGO = :e").arg(colunasEmpresa().join(u',')));
    q.setParam("e", dados_.idEmpresa);
    q.open();
    // No row reads as nulls, as each column read alone would.
    for (const QString& coluna : colunasEmpresa()) c.empresa.insert(coluna, q.eof() ? QVariant() : q.value(coluna));
    configuracao_ = std::move(c);
}

// --- the sale record ------------------------------------------------------

void TFechamento::carregaVenda()
{
    // Reloads the whole sale record, overwriting changes in memory that gravaVenda has not stored.
    // The left joins keep a sale whose customer or seller row is absent; its name then comes back
    // empty, and verificaVenda refuses it.
    Query q(dados_.Conexao,
            QStringLiteral("select v.ID_CLIENTE, v.FK_VENDEDOR, v.FK_USUARIO, v.FK_OS, v.FKORCAMENTO, v.FK_TABELA, "
                           "v.SUBTOTAL, v.PERCENTUAL, v.DESCONTO, v.PERCENTUAL_ACRESCIMO, v.ACRESCIMO, v.TOTAL, "
                           "v.DINHEIRO, v.TROCO, v.TOTAL_TROCA, v.NOME, v.CPF_NOTA, v.SITUACAO, "
                           "p.RAZAO as VIRTUAL_CLIENTE, p.CNPJ as VIRTUAL_CNPJ, ve.NOME as VIRTUAL_VENDEDOR "
                           "from VENDAS_MASTER v left join PESSOA p on p.CODIGO = v.ID_CLIENTE "
                           "left join VENDEDORES ve on ve.CODIGO = v.FK_VENDEDOR where v.CODIGO = :c"));
    q.setParam("c", venda.codigo);
    q.open();
    if (q.eof()) throw ErroFechamento(FromUtf8("Venda não encontrada!"));
    auto c2 = [&](const char* f) { return toCurrency(q.value(f), 2); };
    venda.idCliente = q.asInt("ID_CLIENTE");
    venda.fkVendedor = q.asInt("FK_VENDEDOR");
    venda.fkUsuario = q.asInt("FK_USUARIO");
    venda.fkOs = q.asInt("FK_OS");
    venda.fkOrcamento = q.asInt("FKORCAMENTO");
    venda.fkTabela = q.asInt("FK_TABELA");
    venda.subtotal = c2("SUBTOTAL");
    venda.percentual = c2("PERCENTUAL");
    venda.desconto = c2("DESCONTO");
    venda.percentualAcrescimo = c2("PERCENTUAL_ACRESCIMO");
    venda.acrescimo = c2("ACRESCIMO");
    venda.total = c2("TOTAL");
    venda.dinheiro = c2("DINHEIRO");
    venda.troco = c2("TROCO");
    venda.totalTroca = c2("TOTAL_TROCA");
    venda.nome = q.text("NOME");
    venda.cpfNota = q.text("CPF_NOTA");
    venda.situacao = q.text("SITUACAO");
    venda.cliente = q.text("VIRTUAL_CLIENTE");
    venda.cnpjCliente = q.text("VIRTUAL_CNPJ");
    venda.vendedor = q.text("VIRTUAL_VENDEDOR");
}

// Recomputes the total in memory without storing it; gravaVenda does both. For a customer other
// than the default one it also reads the document again from PESSOA.
void TFechamento::CalculaTotalVenda()
{
    if (venda.idCliente != clientePadrao()) {
        const QVariant cnpj =
            dados_.Conexao.scalar(QStringLiteral("select CNPJ from PESSOA where CODIGO = :c"), {{"c", venda.idCliente}});
        venda.cnpjCliente = cnpj.toString();
        // The registered document replaces whatever was typed for the receipt. A customer with no
        // document on file, or the default customer, keeps the typed one.
        if (!venda.cnpjCliente.trimmed().isEmpty()) venda.cpfNota = semPontuacao(venda.cnpjCliente);
    }
    // A subtotal of 100.00 with a discount of 10.00 and a surcharge of 5.00 gives 95.00.
    venda.total = (venda.subtotal - venda.desconto) + venda.acrescimo;
}

// Stores the editable part of the sale. The subtotal is not among the columns written: it is an
// input here, taken from the row by carregaVenda.
void TFechamento::gravaVenda()
{
    // Runs before the update so that the total and receipt document stored agree with the
    // discount, surcharge and customer stored beside them.
    CalculaTotalVenda();
    // A price table of 0 means none and is stored as null. Amounts and percentages go in with two
    // decimals.
    dados_.Conexao.execute(
        QStringLiteral("update VENDAS_MASTER set ID_CLIENTE = :cli, NOME = :nome, PERCENTUAL = :p, DESCONTO = :d, "
                       "PERCENTUAL_ACRESCIMO = :pa, ACRESCIMO = :a, TOTAL = :t, CPF_NOTA = :cpf, FK_TABELA = :tab "
                       "where CODIGO = :c"),
        {{"cli", venda.idCliente}, {"nome", venda.nome}, {"p", m2(venda.percentual)}, {"d", m2(venda.desconto)},
         {"pa", m2(venda.percentualAcrescimo)}, {"a", m2(venda.acrescimo)}, {"t", m2(venda.total)},
         {"cpf", venda.cpfNota}, {"tab", venda.fkTabela ? QVariant(venda.fkTabela) : QVariant()}, {"c", venda.codigo}});
    // The customer may have been changed in memory since the load, so the name is read again;
    // verificaVenda later decides by this name whether a customer is chosen.
    const QVariant pessoa =
        dados_.Conexao.scalar(QStringLiteral("select RAZAO from PESSOA where CODIGO = :c"), {{"c", venda.idCliente}});
    venda.cliente = pessoa.toString();
}

// Prepares a sale for the closing form: takes over the items' discounts, makes sure there is a
// payment line for each active form, fills in the default payment and applies the customer's price
// table.
void TFechamento::AbreVenda()
{
    // A discount already on the sale wins; the items are summed only when the sale has none.
    if (venda.desconto == Currency{}) {
        const Currency soma = SomaDescontoItens();
        if (soma > Currency{}) {
            venda.desconto = soma;
            // Item discounts of 5.00 on a subtotal of 50.00 give 5 × 100 / 50 = 10 percent. The
            // test on the subtotal avoids a division by zero.
            if (venda.subtotal > Currency{}) venda.percentual = (soma * Currency::units(100)) / venda.subtotal;
            gravaVenda();
        }
    }
    // The lines must exist before RecalculaPagamentos can put an amount on one. The price table
    // comes last because it changes the total and recalculates the payments by itself.
    InserePagamentos();
    RecalculaPagamentos();
    AplicaTabelaDoCliente();
}

// Applies the price table registered for the customer and returns its code, or 0 when there is
// none or the sale's document forbids a change of total. The result also stays in tabelaDoCliente.
int TFechamento::AplicaTabelaDoCliente()
{
    const int tabela = dados_.Conexao
                           .scalar(QStringLiteral("select TABELA_PRECO_PESSOA from PESSOA where CODIGO = :c"),
                                   {{"c", venda.idCliente}})
                           .toInt();
    // A sale whose NFC-e is already numbered keeps the total of its
    // document.
    tabelaDoCliente = tabela > 0 && !dados_.checanfce(venda.codigo) ? tabela : 0;
    if (tabelaDoCliente) aplicaTabelaPreco(tabelaDoCliente);
    return tabelaDoCliente;
}

void TFechamento::AbreOrdemServico()
{
    // Shops without this setting skip the service order, and ordemServico keeps the state it had.
    if (empresa("LOJA_ROUPA").toString() != u"S") return;
    // Cleared before the query, so an order that is not found leaves encontrada false and
    // RecalculaPagamentos ignores its amounts.
    ordemServico = {};
    Query q(dados_.Conexao,
            QStringLiteral("select DATA_TERMINO, TOTAL_GERAL, TOTAL_PRODUTOS from OS_MASTER where CODIGO = :c"));
    q.setParam("c", venda.fkOs);
    q.open();
    if (q.eof()) return;
    ordemServico.encontrada = true;
    ordemServico.dataTermino = q.value("DATA_TERMINO").toDate();
    ordemServico.totalGeral = toCurrency(q.value("TOTAL_GERAL"), 2);
    ordemServico.totalProdutos = toCurrency(q.value("TOTAL_PRODUTOS"), 2);
}

// --- payment lines ----------------------------------------------------------

QString TFechamento::letraDaPosicao(int posicao)
{
    // The alphabet has 25 letters and no V: position 21 gives U, 22 gives W and 25 gives Z.
    // Dropping or adding a letter would shift the ones after it.
    static const QString letras = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUWXYZ");
    // Positions count from 1. A line beyond the 25th gets an empty letter instead of an error.
    if (posicao < 1 || posicao > letras.size()) return {};
    return letras.mid(posicao - 1, 1);
}

// Reads the sale's payment lines in the order they were created, which fixes both their index in
// the vector and their letter. The left join keeps a line whose payment form is no longer
// registered, with its description empty.
std::vector<LinhaPagamento> LerLinhasPagamento(pdv::db::Connection& db, int venda)
{
    std::vector<LinhaPagamento> linhas;
    Query q(db, QStringLiteral("select f.CODIGO, f.ID_FORMA, f.TIPO, f.VALOR, f.FEZ_TEF, p.DESCRICAO, p.ATALHO, "
                               "p.USA_TEF, p.USA_SUPERTEF "
                               "from VENDAS_FPG f left join FORMA_PAGAMENTO p on p.CODIGO = f.ID_FORMA "
                               "where f.VENDAS_MASTER = :v order by f.CODIGO"));
    q.setParam("v", venda);
    q.open();
    for (; !q.eof(); q.next()) {
        LinhaPagamento l;
        l.codigo = q.asInt("CODIGO");
        l.idForma = q.asInt("ID_FORMA");
        l.tipo = q.text("TIPO").trimmed();
        l.valor = toCurrency(q.value("VALOR"), 2);
        // The flags are true for exactly 'S'; another value counts as no.
        l.fezTef = q.text("FEZ_TEF") == u"S";
        l.usaTef = q.text("USA_TEF") == u"S";
        l.usaSuperTef = q.text("USA_SUPERTEF") == u"S";
        l.forma = q.text("DESCRICAO").trimmed();
        l.atalho = q.text("ATALHO").trimmed();
        // The size is taken before the line is added, so the first line gets position 1 and the
        // letter A.
        l.flag = TFechamento::letraDaPosicao(int(linhas.size()) + 1);
        linhas.push_back(l);
    }
    return linhas;
}

// Replaces the whole list, so an index or reference into linhas taken earlier must not be used
// after a reload: inserted or deleted lines move the others.
void TFechamento::carregaLinhas() { linhas = LerLinhasPagamento(dados_.Conexao, venda.codigo); }

// Adds a zero line for each active payment form the sale does not have yet. Calling it again adds
// nothing, because the query leaves out the forms already present.
void TFechamento::InserePagamentos()
{
    Query q(dados_.Conexao,
            QStringLiteral("select p.CODIGO, p.TIPO from FORMA_PAGAMENTO p where p.ATIVO = 'S' and not exists "
                           "(select 1 from VENDAS_FPG f where f.VENDAS_MASTER = :v and f.ID_FORMA = p.CODIGO) "
                           "order by p.CODIGO"));
    q.setParam("v", venda.codigo);
    q.open();
    // The forms are copied out and the query closed before the first insert, since that query
    // reads VENDAS_FPG, the very table being inserted into.
    std::vector<std::pair<int, QString>> formas;
    for (; !q.eof(); q.next()) formas.emplace_back(q.asInt("CODIGO"), q.text("TIPO").trimmed());
    q.close();
    for (const auto& par : formas) {
        // Named copies: clang 14 cannot capture a structured binding.
        const int forma = par.first;
        const QString& tipo = par.second;
        // InsereNumerado supplies the key, and the callback must use the one it is given as
        // CODIGO.
        dados_.InsereNumerado(QStringLiteral("VENDAS_FPG"), [&](int key) {
            dados_.Conexao.execute(
                QStringLiteral("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR, TROCO, FK_USUARIO, "
                               "SITUACAO, FEZ_TEF, TIPO) values (:c, :v, :f, 0, 0, :u, null, 'N', :t)"),
                {{"c", key}, {"v", venda.codigo}, {"f", forma}, {"u", dados_.idUsuario}, {"t", tipo}});
        });
    }
    carregaLinhas();
}

// Sets the amounts back to 0 except on lines already paid by TEF, whose money has been collected.
// A null FEZ_TEF counts as not paid, hence the coalesce; a plain comparison with null would skip
// those lines.
void TFechamento::ZeraPagamentos()
{
    dados_.Conexao.execute(QStringLiteral("update VENDAS_FPG set VALOR = 0 where VENDAS_MASTER = :v and "
                                          "coalesce(FEZ_TEF, 'N') <> 'S'"),
                           {{"v", venda.codigo}});
    carregaLinhas();
}

// Rebuilds the suggested payment after the total has changed. Typed amounts are discarded, TEF
// payments stay, and shops that use the cash default get the total on the first line.
void TFechamento::RecalculaPagamentos()
{
    ZeraPagamentos();
    if (linhas.empty()) return;
    // What remains after the zeroing is TEF money. If 50.00 was paid that way on a total of 50.00,
    // there is nothing to suggest.
    if (TTOTAL().round2() == venda.total.round2()) return;
    AbreOrdemServico();
    if (empresa("PAGAMENTO_DINHEIRO").toString() != u"S") return;
    // The full total is suggested when no line holds an amount. Index 0 is the line with the
    // lowest CODIGO.
    if (TTOTAL() <= Currency{}) setValor(0, venda.total);
    // A clothing store's sale from a service order is paid for its
    // products; a sale without one keeps the amount above.
    if (empresa("LOJA_ROUPA").toString() == u"S" && ordemServico.encontrada) setValor(0, ordemServico.totalProdutos);
}

// Deletes the lines left at 0, but not those marked as paid by TEF. The reload shortens linhas and
// hands out the letters anew: if the first of three lines goes, the second becomes A.
void TFechamento::ExcluiPagamentosZerados()
{
    dados_.Conexao.execute(QStringLiteral("delete from VENDAS_FPG where VENDAS_MASTER = :v and VALOR = 0 and "
                                          "coalesce(FEZ_TEF, 'N') <> 'S'"),
                           {{"v", venda.codigo}});
    carregaLinhas();
}

// Changes one line in the database and in memory. Both get the value rounded to two decimals, so
// TTOTAL and the database sums agree.
void TFechamento::setValor(int linha, Currency valor)
{
    // An index outside the list is ignored, which lets a caller pass on the -1 that linhaDoAtalho
    // returns for an unknown letter.
    if (linha < 0 || linha >= int(linhas.size())) return;
    dados_.Conexao.execute(QStringLiteral("update VENDAS_FPG set VALOR = :val where CODIGO = :c"),
                           {{"val", m2(valor)}, {"c", linhas[linha].codigo}});
    linhas[linha].valor = valor.round2();
}

// Turns a shortcut key into a line index in two steps, letter to payment form and form to line. It
// returns -1 when no form has the letter or the sale has no line for that form.
int TFechamento::linhaDoAtalho(QChar letra) const
{
    const int id = pdv::core::GetIdFormaForAtalho(dados_, QString(letra.toUpper()));
    if (id == 0) return -1;
    for (std::size_t i = 0; i < linhas.size(); ++i)
        if (linhas[i].idForma == id) return int(i);
    return -1;
}

// With a total of 100.00 and 60.00 on another line, an empty line gets 40.00. Nothing is written
// once the sale is fully paid.
void TFechamento::PreencheRestante(int linha)
{
    const Currency r = Restante();
    if (r > Currency{}) setValor(linha, r);
}

// Sums the lines in memory, so it follows setValor at once but sees a change made directly in the
// table only after carregaLinhas.
Currency TFechamento::TTOTAL() const
{
    Currency t;
    for (const auto& l : linhas) t += l.valor;
    return t;
}

Currency TFechamento::Restante() const
{
    const Currency t = TTOTAL();
    // An overpaid sale has nothing left to pay, so the result does not go below zero: 60.00 paid
    // on 100.00 leaves 40.00, and 120.00 leaves 0.
    return t < venda.total ? venda.total - t : Currency{};
}

// Change exists when some of the payment is cash. On a total of 100.00, 70.00 in cash and 50.00 on
// a card give 20.00; 120.00 on a card alone gives 0, and verificaPagamento refuses it.
Currency TFechamento::Troco() const
{
    const Currency dinheiro = somaTipos(QStringLiteral("D"));
    const Currency todas = somaTipos({});
    if (dinheiro != Currency{} && todas - venda.total > Currency{}) return todas - venda.total;
    return {};
}

Currency TFechamento::ValorPorPessoa(int pessoas) const
{
    // Less than one person counts as one, which also keeps the division below from meeting zero.
    if (pessoas < 1) pessoas = 1;
    // Each share is rounded by itself, so the shares need not add up to the total: 100.00 for 3
    // gives 33.33.
    return venda.total.div(Currency::units(pessoas)).round2();
}

// Sums the positive lines whose type is one of the letters in tipos; an empty string means every
// type. It answers from memory or from the database depending on linhasDoBanco_, and the two
// branches must keep the same filter.
Currency TFechamento::somaTipos(const QString& tipos) const
{
    // Set by Concluir just after carregaLinhas. A payment line written outside setValor while the
    // flag is set would be missing from these sums.
    if (linhasDoBanco_) {
        // The lines as read inside this transaction, none written since.
        Currency soma;
        // The length test matters: QString::contains finds an empty string in any text, so a line
        // without a type would otherwise count in every filtered sum.
        for (const LinhaPagamento& l : linhas)
            if (l.valor > Currency{} && (tipos.isEmpty() || (l.tipo.size() == 1 && tipos.contains(l.tipo))))
                soma += l.valor;
        return soma;
    }
    QString sql = QStringLiteral("select coalesce(sum(VALOR), 0) from VENDAS_FPG where VENDAS_MASTER = :v and VALOR > 0");
    QVariantMap p{{"v", venda.codigo}};
    if (!tipos.isEmpty()) {
        QStringList marcas;
        // Each letter becomes a bound parameter of its own: "CE" gives TIPO in (:t0,:t1) with t0 =
        // C and t1 = E.
        for (int i = 0; i < tipos.size(); ++i) {
            marcas << QStringLiteral(":t%1").arg(i);
            p[QStringLiteral("t%1").arg(i)] = QString(tipos[i]);
        }
        sql += QStringLiteral(" and TIPO in (%1)").arg(marcas.join(u','));
    }
    return toCurrency(dados_.Conexao.scalar(sql, p), 2);
}

// C is credit and E is debit, the split GeraFinanceiro makes when it calls lancaCartao.
Currency TFechamento::TotalCartoes() const { return somaTipos(QStringLiteral("CE")); }

// Sums card and PIX lines whose payment form is set for either kind of TEF, whether they have been
// collected or not; TotalTEFPago gives the part already collected.
Currency TFechamento::TotalTEF() const
{
    return toCurrency(dados_.Conexao.scalar(
                          QStringLiteral("select coalesce(sum(f.VALOR), 0) from VENDAS_FPG f join FORMA_PAGAMENTO p on "
                                         "p.CODIGO = f.ID_FORMA where f.VENDAS_MASTER = :v and f.TIPO in ('C','E','I') "
                                         "and (p.USA_TEF = 'S' or p.USA_SUPERTEF = 'S')"),
                          {{"v", venda.codigo}}),
                      2);
}

// Goes by the mark on the line itself and not by the form's settings, so a payment already
// collected still counts if its form is changed afterwards.
Currency TFechamento::TotalTEFPago() const
{
    return toCurrency(dados_.Conexao.scalar(QStringLiteral("select coalesce(sum(VALOR), 0) from VENDAS_FPG where "
                                                           "VENDAS_MASTER = :v and FEZ_TEF = 'S'"),
                                            {{"v", venda.codigo}}),
                      2);
}

// The discount as the items hold it. AbreVenda brings it up to the sale, and Concluir takes 0 as
// the sign that the sale's discount has yet to be spread.
Currency TFechamento::SomaDescontoItens() const
{
    return toCurrency(dados_.Conexao.scalar(
                          QStringLiteral("select coalesce(sum(VDESCONTO), 0) from VENDAS_DETALHE where FKVENDA = :v"),
                          {{"v", venda.codigo}}),
                      2);
}

// The surcharge as the items hold it; Concluir spreads the sale's surcharge when this is 0.
Currency TFechamento::SomaAcrescimoItens() const
{
    return toCurrency(dados_.Conexao.scalar(
                          QStringLiteral("select coalesce(sum(ACRESCIMO), 0) from VENDAS_DETALHE where FKVENDA = :v"),
                          {{"v", venda.codigo}}),
                      2);
}

// Stores the cash received and the change. Cash is kept gross: 120.00 handed over for a total of
// 100.00 is stored as 120.00 with a change of 20.00.
void TFechamento::AtualizaDinheiroTroco()
{
    const Currency dinheiro = somaTipos(QStringLiteral("D"));
    if (dinheiro != Currency{}) {
        venda.dinheiro = dinheiro;
        // With too little paid this is negative. Concluir runs verificaPagamento later in the same
        // transaction and leaves without committing in that case.
        venda.troco = somaTipos({}) - venda.total;
    } else {
        venda.dinheiro = {};
        venda.troco = {};
    }
    dados_.Conexao.execute(QStringLiteral("update VENDAS_MASTER set DINHEIRO = :d, TROCO = :t where CODIGO = :c"),
                           {{"d", m2(venda.dinheiro)}, {"t", m2(venda.troco)}, {"c", venda.codigo}});
}

// Puts the whole change on the first cash line that has an amount. It takes venda.troco as it
// stands, so AtualizaDinheiroTroco must have run before it.
void TFechamento::GravaTrocoDinheiro()
{
    if (venda.troco <= Currency{}) return;
    const QVariant linha = dados_.Conexao.scalar(
        QStringLiteral("select first 1 CODIGO from VENDAS_FPG where VENDAS_MASTER = :v and TIPO = 'D' and VALOR > 0 "
                       "order by CODIGO"),
        {{"v", venda.codigo}});
    // An invalid value means the query found no row: there is no cash line to carry the change.
    if (!linha.isValid()) return;
    dados_.Conexao.execute(QStringLiteral("update VENDAS_FPG set TROCO = :t where CODIGO = :c"),
                           {{"t", fromCurrency(venda.troco.round2())}, {"c", linha}});
}

// --- discount, surcharge, price table -----------------------------------------

namespace {
// pct % of base, two decimals half away from zero.
Currency percentualDe(Currency pct, Currency base) { return base.percent(pct).round2(); }
// share of base as a percentage, two decimals.
Currency percentualEm(Currency parte, Currency base) { return ((parte * Currency::units(100)) / base).round2(); }
}  // namespace

// Sets the discount by percentage and derives the amount: 10 percent of 200.00 gives 20.00. The
// items are spread again when the percentage has really changed, and a cash terminal then gets its
// payments suggested anew.
void TFechamento::aplicaPercentualDesconto(Currency percentual)
{
    const Currency anterior = venda.percentual;
    venda.percentual = percentual;
    const Currency dif = percentual > anterior ? percentual - anterior : anterior - percentual;
    // A difference of ten raw units or less is taken as the same percentage: the sale is stored,
    // but neither the amount nor the items are touched.
    if (dif > Currency::fromRaw(10)) {
        // A sale tied to a document keeps its discount amount and its surcharge; the percentage is
        // all that changes on it.
        if (!vinculadaDocumento()) {
            venda.desconto = percentualDe(percentual, venda.subtotal);
            // Discount and surcharge exclude each other, so a positive discount clears both
            // surcharge fields.
            if (percentual > Currency{}) venda.percentualAcrescimo = venda.acrescimo = {};
        }
        gravaVenda();
        RateiaDesconto();
        // With the surcharge at 0 this call clears the shares the items may still hold from an
        // earlier one.
        if (venda.acrescimo == Currency{}) RateiaAcrescimo();
    } else {
        gravaVenda();
    }
    if (dados_.TerminalCaixa) RecalculaPagamentos();
}

// Sets the discount by amount and derives the percentage: 15.00 on 200.00 gives 7.5 percent.
// Unlike the entry by percentage, it takes the amount for a sale tied to a document too.
void TFechamento::aplicaValorDesconto(Currency valor)
{
    const Currency anterior = venda.desconto;
    venda.desconto = valor;
    // With a subtotal of 0 the percentage keeps its former value, since there is nothing to divide
    // by.
    if (venda.subtotal > Currency{}) venda.percentual = percentualEm(valor, venda.subtotal);
    if (valor > Currency{}) venda.percentualAcrescimo = venda.acrescimo = {};
    // The sale is stored before the items are spread, while anterior still holds the old amount
    // for the comparison that follows.
    gravaVenda();
    const Currency dif = valor > anterior ? valor - anterior : anterior - valor;
    if (dif > Currency::fromRaw(10)) RateiaDesconto();
    // The surcharge was just set to 0 above, so this takes its shares off the items.
    if (valor > Currency{}) RateiaAcrescimo();
    if (dados_.TerminalCaixa) RecalculaPagamentos();
}

// Sets the surcharge by percentage: 5 percent of 80.00 gives 4.00. It does nothing in a company
// that has not enabled surcharges.
void TFechamento::aplicaPercentualAcrescimo(Currency percentual)
{
    if (empresa("HABILITA_ACRESCIMO").toString() != u"S") return;
    venda.percentualAcrescimo = percentual;
    venda.acrescimo = percentualDe(percentual, venda.subtotal);
    // A percentage of 0 takes the surcharge off and leaves an existing discount alone, as does a
    // sale tied to a document.
    if (percentual > Currency{} && !vinculadaDocumento()) venda.percentual = venda.desconto = {};
    gravaVenda();
    RateiaAcrescimo();
    // Clears the items' discount shares when the sale has no discount, whether it was dropped just
    // now or before.
    if (venda.desconto == Currency{}) RateiaDesconto();
    RecalculaPagamentos();
}

// Sets the surcharge by amount, under the same company setting as the entry by percentage.
void TFechamento::aplicaValorAcrescimo(Currency valor)
{
    if (empresa("HABILITA_ACRESCIMO").toString() != u"S") return;
    venda.acrescimo = valor;
    if (venda.subtotal > Currency{}) venda.percentualAcrescimo = percentualEm(valor, venda.subtotal);
    if (valor > Currency{}) {
        // The test is on the rounded percentage: 0.01 on 1000.00 is 0.001 percent, rounds to 0.00
        // and leaves the discount in place.
        if (venda.percentualAcrescimo > Currency{} && !vinculadaDocumento()) venda.percentual = venda.desconto = {};
        gravaVenda();
        RateiaAcrescimo();
        if (venda.desconto == Currency{}) RateiaDesconto();
    } else {
        gravaVenda();
        // Reached with an amount of 0 or less; for 0 the spreading clears the items' shares.
        RateiaAcrescimo();
    }
    if (dados_.TerminalCaixa) RecalculaPagamentos();
}

// Treats a price table as a surcharge: its ACRESCIMO is a percentage of the subtotal, so a table
// of 8 on 50.00 adds 4.00. The company's surcharge setting is not consulted here, unlike in the
// two entries by the operator.
void TFechamento::aplicaTabelaPreco(int tabela)
{
    const Currency pct = toCurrency(
        dados_.Conexao.scalar(QStringLiteral("select ACRESCIMO from TABELA_PRECO where CODIGO = :c"), {{"c", tabela}}), 2);
    venda.fkTabela = tabela;
    venda.percentualAcrescimo = pct;
    venda.acrescimo = percentualDe(pct, venda.subtotal);
    if (pct > Currency{} && !vinculadaDocumento()) venda.percentual = venda.desconto = {};
    gravaVenda();
    if (venda.desconto == Currency{}) RateiaDesconto();
    // A table with no surcharge clears the items' shares here. A surcharge above 0 is not spread
    // by this method; Concluir does it when the items hold none.
    if (venda.acrescimo == Currency{}) RateiaAcrescimo();
    RecalculaPagamentos();
}

void TFechamento::RateiaDesconto() { rateia(QStringLiteral("VDESCONTO"), venda.desconto); }
void TFechamento::RateiaAcrescimo() { rateia(QStringLiteral("ACRESCIMO"), venda.acrescimo); }

void TFechamento::rateia(const QString& coluna, Currency valorVenda)
{
    // coluna is one of the two item columns named above.
    if (!(venda.subtotal > Currency{})) return;
    // All shares change together: a stop half way would leave items that no longer add up to the
    // sale's amount.
    pdv::db::Transaction tx(dados_.Conexao);
    // An amount set back to 0 (by the operator, or cleared by the other one)
    // takes the items' earlier shares with it: the items of a sale always
    // add up to its discount and surcharge, also after a restart, when the
    // form's opening reads the items' discounts back into the sale's.
    if (valorVenda == Currency{}) {
        // The second condition keeps items already at 0 from being rewritten.
        dados_.Conexao.execute(QStringLiteral("update VENDAS_DETALHE set %1 = 0 where FKVENDA = :v and %1 <> 0").arg(coluna),
                               {{"v", venda.codigo}});
        tx.commit();
        return;
    }
    Query q(dados_.Conexao, QStringLiteral("select CODIGO, VALOR_ITEM from VENDAS_DETALHE where FKVENDA = :v order by ITEM"));
    q.setParam("v", venda.codigo);
    q.open();
    // The items are copied out and the query closed before the updates, which change the table it
    // reads.
    std::vector<std::pair<int, Currency>> itens;
    for (; !q.eof(); q.next()) itens.emplace_back(q.asInt("CODIGO"), toCurrency(q.value("VALOR_ITEM"), 2));
    q.close();
    // One statement prepared for every item: a sale of hundreds of items is
    // spread in one go.
    const QString sqlUp = QStringLiteral("update VENDAS_DETALHE set %1 = :val where CODIGO = :c").arg(coluna);
    Currency soma;
    // A discount of 10.00 over three items of 10.00 in a subtotal of 30.00 gives 3.33 each, 9.99
    // in all. The product of two raw amounts can exceed 64 bits, so it is formed in 128 bits
    // before the division.
    for (const auto& [codigo, valorItem] : itens) {
        // amount × (item / subtotal) in exact integer arithmetic, then
        // two decimals by ABNT NBR 5891.
        const Currency parte =
            Currency::fromRaw(pdv::divRound(__int128(valorVenda.raw()) * valorItem.raw(), venda.subtotal.raw(),
                                            pdv::Rounding::HalfEven))
                .abnt();
        pdv::db::Cursor linha(dados_.Conexao, sqlUp, QVariantMap{{QStringLiteral("val"), fromCurrency(parte)}, {QStringLiteral("c"), codigo}});
        soma += parte;
    }
    // What the rounding left over, of either sign: 10.00 over three equal items leaves 0.01, while
    // 20.00 gives 6.67 three times, 20.01 in all, and leaves -0.01.
    const Currency resto = (valorVenda - soma).abnt();
    if (resto != Currency{} && !itens.empty()) {
        // The item with the highest total takes the remainder, where it weighs least; among equals
        // the first by ITEM is chosen, so the result is the same each time.
        const QVariant maior = dados_.Conexao.scalar(
            QStringLiteral("select first 1 CODIGO from VENDAS_DETALHE where FKVENDA = :v order by TOTAL desc, ITEM"),
            {{"v", venda.codigo}});
        dados_.Conexao.execute(QStringLiteral("update VENDAS_DETALHE set %1 = coalesce(%1, 0) + :r where CODIGO = :c")
                                   .arg(coluna),
                               {{"r", fromCurrency(resto)}, {"c", maior}});
    }
    tx.commit();
}

// --- customer checks ------------------------------------------------------------

bool TFechamento::liberacao()
{
    // An ordinary user needs a supervisor's authorisation; a supervisor already logged on just
    // answers a yes or no question. False stops the conclusion.
    if (!dados_.eSupervisor) return pdv::core::TFrmSupervisor::Autorizar(dados_, janela);
    return pdv::ui::confirm(FromUtf8("Deseja continuar a venda?"), janela);
}

// Throws when the receipt's document is malformed. An empty one, or eleven zeros, passes as no
// document given.
void TFechamento::ValidaCPFCNPJ()
{
    const QString doc = semPontuacao(venda.cpfNota);
    if (doc.trimmed().isEmpty() || doc == u"00000000000") return;
    if (doc.size() != 11 && doc.size() != 14) throw ErroFechamento(FromUtf8("Tamanho do CPF/CNPJ Inválido!"));
    // The length says which document it is, whatever the shop's own kind.
    const std::string erro = doc.size() == 11 ? pdv::ValidarCPFDoc(doc.toStdString())
                                              : pdv::ValidarCNPJDoc(doc.toStdString());
    if (!erro.empty()) throw ErroFechamento(QString::fromStdString(erro));
}

// Checks a sale on credit, types Q and F, for instalments the customer has overdue. Without such
// lines it passes at once. It returns false when the release is denied and throws when no customer
// was chosen.
bool TFechamento::VerificaParcelasAtraso()
{
    if (!(somaTipos(QStringLiteral("QF")) > Currency{})) return true;
    if (venda.idCliente == clientePadrao()) throw ErroFechamento(FromUtf8("Selecione o CLIENTE!"));
    // Due before today means that an instalment due today is not late. A null SITUACAO counts as
    // open; rows marked 'T' are left out.
    const Currency atraso = toCurrency(
        dados_.Conexao.scalar(QStringLiteral("select coalesce(sum(VL_RESTANTE), 0) from CRECEBER where FKCLIENTE = :c "
                                             "and DTVENCIMENTO < :hoje and coalesce(SITUACAO, '') <> 'T'"),
                              {{"c", venda.idCliente}, {"hoje", QDate::currentDate()}}),
        2);
    if (atraso > Currency{}) {
        aviso(FromUtf8("ATENÇÃO! Existem parcelas em atraso!"), janela);
        return liberacao();
    }
    return true;
}

// Checks a sale put on the customer's account, type N, for an old debt. A debt alone does not stop
// it: a warning comes when nothing was paid in within the allowed number of days.
bool TFechamento::VerificaDebitosConta()
{
    if (!(somaTipos(QStringLiteral("N")) > Currency{})) return true;
    if (venda.idCliente == clientePadrao()) throw ErroFechamento(FromUtf8("Selecione o CLIENTE!"));
    const QVariant prazo = empresa("PRAZO_MAXIMO");
    // Null and 0 differ here: a limit that was never filled in refuses the sale, while 0 lets it
    // through without the check.
    if (prazo.isNull()) {
        aviso(FromUtf8("Atenção! Vá em cadastro de empresa, configurações e informe o Prazo Máximo da Nota!"), janela);
        return false;
    }
    const Currency saldo = toCurrency(
        dados_.Conexao.scalar(QStringLiteral("select coalesce(sum(coalesce(ENTRADA, 0) - coalesce(SAIDA, 0)), 0) from "
                                             "PESSOA_CONTA where FKPESSOA = :c"),
                              {{"c", venda.idCliente}}),
        2);
    // Sales are posted as SAIDA by lancaContaCliente, so a debt shows as a negative balance: 50.00
    // in and 80.00 out give -30.00, a debt of 30.00.
    const Currency debito = saldo < Currency{} ? -saldo : Currency{};
    const int dias = prazo.toInt();
    if (dias > 0 && debito > Currency{}) {
        // One payment within the period is enough, whatever its amount. The comparison is strict:
        // with 30 days, a payment made exactly 30 days ago no longer counts.
        const int pagou = dados_.Conexao
                              .scalar(QStringLiteral("select count(*) from PESSOA_CONTA where FKPESSOA = :c and "
                                                     "ENTRADA > 0 and DATA_EMISSAO > :limite"),
                                      {{"c", venda.idCliente}, {"limite", QDate::currentDate().addDays(-dias)}})
                              .toInt();
        if (pagou == 0) {
            aviso(FromUtf8("ATENÇÃO! EXISTEM DÉBITOS A MAIS DE ") + QString::number(dias) + FromUtf8(" DIAS") + u'\r' +
                      FromUtf8("EM NOME DESTE CLIENTE.") + u'\r' + FromUtf8("TOTAL DO DÉBITO ....:") + pdv::MoedaBr(debito),
                  janela);
            return liberacao();
        }
    }
    return true;
}

// Compares credit sales with the customer's limit and asks for a release above it. The default
// customer has no limit to check.
bool TFechamento::VerificaLimiteCredito()
{
    if (venda.idCliente == clientePadrao()) return true;
    const Currency limite = toCurrency(
        dados_.Conexao.scalar(QStringLiteral("select LIMITE from PESSOA where CODIGO = :c"), {{"c", venda.idCliente}}), 2);
    const Currency aVista = somaTipos(QStringLiteral("XCED"));
    if (limite < aVista) return true;
    // The company switches the limit check on with 'S'; with another value the sale goes on
    // without it.
    if (empresa("CHECA_LIMITE").toString() != u"S") return true;
    // The part of this sale that is still to be paid: types Q, F and N.
    const Currency aPrazo = somaTipos(QStringLiteral("QFN"));
    Currency debitos =
        toCurrency(dados_.Conexao.scalar(QStringLiteral("select coalesce(sum(VL_RESTANTE), 0) from CRECEBER where "
                                                        "FKCLIENTE = :c"),
                                         {{"c", venda.idCliente}}),
                   2) +
        toCurrency(dados_.Conexao.scalar(QStringLiteral("select coalesce(sum(coalesce(ENTRADA, 0) - coalesce(SAIDA, 0)), "
                                                        "0) from PESSOA_CONTA where FKPESSOA = :c"),
                                         {{"c", venda.idCliente}}),
                   2);
    if (!(debitos > Currency{})) debitos = {};
    const Currency total = aPrazo + debitos;
    // With a limit of 500.00, 200.00 in this sale and 350.00 of earlier debts make 550.00, and a
    // release is asked. A total equal to the limit passes.
    if (total > limite) {
        aviso(FromUtf8("ATENÇÃO! VENDA À PRAZO ACIMA DO LIMITE PERMITIDO P/ O CLIENTE") + u'\r' + FromUtf8("LIMITE DO CLIENTE....:") +
                  pdv::MoedaBr(limite) + u'\r' + FromUtf8("TOTAL DE DÉBITOS ....:") + pdv::MoedaBr(debitos) + u'\r' + FromUtf8("TOTAL DA VENDA ......:") +
                  pdv::MoedaBr(aPrazo) + u'\r' + FromUtf8("TOTAL................:") + pdv::MoedaBr(total),
              janela);
        return liberacao();
    }
    return true;
}

// --- postings -------------------------------------------------------------------

Desfecho TFechamento::parcelas(int idForma, Currency valor, const QString& opcao)
{
    // Fills the request for the instalment form from the payment form's settings and hands it to
    // the service, whose outcome goes back to GeraFinanceiro. A payment form that is not
    // registered counts as one instalment with an interval of 1.
    Query f(dados_.Conexao, QStringLiteral("select PARCELAS, INTERVALO, FK_PESSOA from FORMA_PAGAMENTO where CODIGO = :c"));
    f.setParam("c", idForma);
    f.open();
    PedidoParcelas p;
    p.idVenda = venda.codigo;
    p.idForma = idForma;
    p.idCliente = venda.idCliente;
    p.idVendedor = venda.fkVendedor;
    p.eOpcao = opcao;
    p.vValor = valor;
    p.parcelas = f.eof() ? 1 : f.asInt("PARCELAS");
    p.intervalo = f.eof() ? 1 : f.asInt("INTERVALO");
    // Card receivables are owed by the person registered on the payment form, when there is one,
    // and not by the customer who bought.
    if ((opcao == u"C" || opcao == u"E") && !f.eof() && f.asInt("FK_PESSOA") > 0) p.idCliente = f.asInt("FK_PESSOA");
    // Closed before the service is called, so that no cursor stays open while the instalment form
    // waits for the operator.
    f.close();
    if (!servicos_.parcelas) throw ErroFechamento(FromUtf8("Formulário de parcelas não configurado."));
    return servicos_.parcelas(dados_, p);
}

Desfecho TFechamento::deposito(int idForma, Currency valor)
{
    if (!servicos_.deposito) throw ErroFechamento(FromUtf8("Formulário de depósito não configurado."));
    // The deposit records its own line's amount.
    return servicos_.deposito(dados_, {venda.codigo, idForma, valor});
}

void TFechamento::lancaTotalTroca()
{
    const Currency soma = toCurrency(
        dados_.Conexao.scalar(QStringLiteral("select coalesce(sum(f.VALOR), 0) from VENDAS_FPG f join FORMA_PAGAMENTO p "
                                             "on p.CODIGO = f.ID_FORMA where f.VENDAS_MASTER = :v and f.VALOR > 0 and "
                                             "p.GERACR = 'T'"),
                              {{"v", venda.codigo}}),
        2);
    // Kept in memory and in the row alike: LancaMovimentoConta loads the sale again and takes the
    // exchange amount from the row.
    venda.totalTroca = soma;
    dados_.Conexao.execute(QStringLiteral("update VENDAS_MASTER set TOTAL_TROCA = :t where CODIGO = :c"),
                           {{"t", m2(soma)}, {"c", venda.codigo}});
}

// Charges the sale to the customer's account as a SAIDA due the same day. FKVENDA links the entry
// to the sale, which is how VerificaFinanceiro, guardaLancamentos and the final posting find it.
void TFechamento::lancaContaCliente(Currency valor)
{
    const QDate hoje = QDate::currentDate();
    dados_.InsereNumerado(QStringLiteral("PESSOA_CONTA"), [&](int key) {
        dados_.Conexao.execute(
            QStringLiteral("insert into PESSOA_CONTA (CODIGO, DATA, DATA_EMISSAO, DATA_VENCIMENTO, DOCUMENTO, HISTORICO, "
                           "ENTRADA, SAIDA, FKVENDA, FKPESSOA, FKEMPRESA, BLOQUEADO) values (:c, :h, :h, :h, :doc, :hist, "
                           "0, :s, :v, :p, :e, 'S')"),
            {{"c", key}, {"h", hoje}, {"doc", QString::number(venda.codigo)},
             {"hist", FromUtf8("REF.A VENDA Nº") + QString::number(venda.codigo)}, {"s", m2(valor)}, {"v", venda.codigo},
             {"p", venda.idCliente}, {"e", dados_.idEmpresa}});
    });
}

// Posts a card line straight to CAIXA: one entry per instalment and, when there is a fee, one more
// beside it as SAIDA. Types are CC and TC for credit, CD and TD for debit.
void TFechamento::lancaCartao(int idForma, Currency valor, bool credito)
{
    Query f(dados_.Conexao, QStringLiteral("select DESCRICAO, PARCELAS, INTERVALO, DIAS, TAXA, FKCONTADESTINO from "
                                           "FORMA_PAGAMENTO where CODIGO = :c"));
    f.setParam("c", idForma);
    f.open();
    // An unset or negative number of instalments becomes 1, since n is also the divisor below.
    int n = f.asInt("PARCELAS");
    if (n <= 0) n = 1;
    const int intervalo = f.asInt("INTERVALO");
    const int dias = f.asInt("DIAS");
    const Currency taxa = toCurrency(f.value("TAXA"), 4);
    const int destino = f.asInt("FKCONTADESTINO");
    const QString descricao = f.text("DESCRICAO").trimmed();
    f.close();
    // A credit line falls back to the company's general account when the form names no
    // destination; a debit line uses the form's destination as it is.
    const int conta = credito ? (destino >= 1 ? destino : empresa("ID_CAIXA_GERAL").toInt()) : destino;
    // The fee is worked out on the whole amount and divided afterwards: 2.5 percent of 100.00 is
    // 2.50, in three parts of 0.83, 0.83 and 0.84.
    const Currency taxaTotal = valor.percent(taxa);
    // For 100.00 in three instalments v is 33.33; the loop posts 33.33 twice and 33.34 last.
    const Currency v = valor.div(Currency::units(n)).round2();
    const Currency t = taxaTotal.div(Currency::units(n)).round2();
    const int planoVenda = empresa("ID_PLANO_VENDA").toInt();
    const int planoTaxa = empresa("ID_PLANO_TAXA_CARTAO").toInt();
    const QString chave = QString::number(venda.codigo);
    const QString hist = FromUtf8("VENDA Nº") + chave + (credito ? FromUtf8(" - ") + descricao : FromUtf8(" - CARTÃO DE DÉBITO"));
    const QString histTaxa = FromUtf8("VENDA Nº") + chave + FromUtf8(" - TAXA CARTÃO");
    const QDate hoje = QDate::currentDate();
    Currency soma, somaTaxa;
    // Writes one ledger entry, with exactly one of entrada and saida above zero for a positive
    // amount. The description is cut to 50 characters, and the card reference is given for credit
    // sale entries but not for fees.
    auto insere = [&](const QDate& emissao, const char* tipo, Currency entrada, Currency saida, const QString& h,
                      int plano, bool comCartao) {
        dados_.InsereNumerado(QStringLiteral("CAIXA"), [&](int key) {
            dados_.Conexao.execute(
                QStringLiteral("insert into CAIXA (CODIGO, DT_CADASTRO, EMISSAO, EMPRESA, DOC, TIPO_MOVIMENTO, HISTORICO, "
                               "ENTRADA, SAIDA, HORA_EMISSAO, ID_USUARIO, FKPLANO, FKCONTA, FK_CARTAO, FPG, ECARTAO, "
                               "FKVENDA, TRANSFERENCIA) values (:c, :hoje, :em, :e, :doc, :tm, :h, :en, :sa, :hora, :u, "
                               ":pl, :conta, :cartao, :fpg, :ec, :v, 0)"),
                {{"c", key}, {"hoje", hoje}, {"em", emissao}, {"e", dados_.idEmpresa}, {"doc", chave},
                 {"tm", QString::fromLatin1(tipo)}, {"h", h.left(50)}, {"en", m2(entrada)}, {"sa", m2(saida)},
                 {"hora", QTime::currentTime()}, {"u", dados_.idUsuario}, {"pl", plano}, {"conta", conta},
                 {"cartao", comCartao ? QVariant(idForma) : QVariant()}, {"fpg", idForma},
                 {"ec", credito ? QStringLiteral("C") : QStringLiteral("D")}, {"v", venda.codigo}});
        });
    };
    for (int i = 1; i <= n; ++i) {
        // Credit instalments are spaced by the interval: with 30 days they fall 30, 60 and 90 days
        // from today. Debit entries fall on one date, dias days ahead.
        const QDate emissao = credito ? hoje.addDays(qint64(intervalo) * i) : hoje.addDays(dias);
        // The last instalment takes what the rounding left, so they add up.
        const Currency parcela = i == n ? valor.round2() - soma : v;
        insere(emissao, credito ? "CC" : "CD", parcela, {}, hist, planoVenda, credito);
        soma += parcela;
        // No fee entry is made when the share per instalment rounds to 0.00.
        if (t > Currency{}) {
            const Currency tx = i == n ? taxaTotal.round2() - somaTaxa : t;
            insere(emissao, credito ? "TC" : "TD", {}, tx, histTaxa, planoTaxa, false);
            somaTaxa += tx;
        }
    }
}

// Posts each paid line by the rule registered on its payment form, GERACR, and by its type. R
// makes receivables or card ledger entries, D a deposit and C a charge to the customer's account;
// T has no posting of its own here, as lancaTotalTroca sums it. Rows written before a cancelled
// step are left to the caller's transaction.
Desfecho TFechamento::GeraFinanceiro()
{
    Query q(dados_.Conexao,
            QStringLiteral("select f.ID_FORMA, f.TIPO, f.VALOR, p.GERACR as TIPO_FPG from VENDAS_FPG f left join "
                           "FORMA_PAGAMENTO p on p.CODIGO = f.ID_FORMA where f.VENDAS_MASTER = :v and f.VALOR > 0 "
                           "order by f.TIPO, f.CODIGO"));
    q.setParam("v", venda.codigo);
    q.open();
    struct L {
        int forma;
        QString tipo, regra;
        Currency valor;
    };
    // The lines are copied out and the query closed before posting, since a secondary form may run
    // for as long as the operator takes.
    std::vector<L> ls;
    for (; !q.eof(); q.next())
        ls.push_back({q.asInt("ID_FORMA"), q.text("TIPO").trimmed(), q.text("TIPO_FPG").trimmed(),
                      toCurrency(q.value("VALOR"), 2)});
    q.close();
    const bool cartaoNoCaixa = empresa("LANCAR_CARTAO_CR").toString() == u"S";
    // The exchange credit is the sum of today's lines, none leaving 0 (a
    // stale credit of an earlier attempt would otherwise stay).
    lancaTotalTroca();
    for (const L& l : ls) {
        Desfecho seguiu = Desfecho::feito();
        // A type under rule R that none of the branches knows makes no entry here;
        // VerificaFinanceiro then finds no receivable and throws.
        if (l.regra == u"R") {
            if (l.tipo == u"Q")
                seguiu = parcelas(l.forma, l.valor, QStringLiteral("Q"));
            else if (l.tipo == u"F" || l.tipo == u"B" || l.tipo == u"T")
                seguiu = parcelas(l.forma, l.valor, QStringLiteral("F"));
            else if (l.tipo == u"C" || l.tipo == u"E") {
                // The company chooses where cards go: to the ledger at once, or to receivables
                // through the instalment form.
                if (cartaoNoCaixa)
                    lancaCartao(l.forma, l.valor, l.tipo == u"C");
                else
                    seguiu = parcelas(l.forma, l.valor, l.tipo);
            }
        } else if (l.regra == u"D") {
            seguiu = deposito(l.forma, l.valor);
        } else if (l.regra == u"C") {
            lancaContaCliente(l.valor);
        }
        // Any secondary form cancelled stops the conclusion.
        if (!seguiu.concluido()) return seguiu;
    }
    return Desfecho::feito();
}

// Confirms that the postings GeraFinanceiro should have made are there, and throws naming the
// payment form when one is missing. Rules R and C are checked; the others pass. It must run before
// guardaLancamentos, which empties the tables it counts in.
bool TFechamento::VerificaFinanceiro()
{
    Query q(dados_.Conexao,
            QStringLiteral("select f.ID_FORMA, f.TIPO, p.GERACR as TIPO_FPG, p.DESCRICAO from VENDAS_FPG f left join "
                           "FORMA_PAGAMENTO p on p.CODIGO = f.ID_FORMA where f.VENDAS_MASTER = :v and f.VALOR > 0 "
                           "order by f.TIPO, f.CODIGO"));
    q.setParam("v", venda.codigo);
    q.open();
    const bool cartaoNoCaixa = empresa("LANCAR_CARTAO_CR").toString() == u"S";
    for (; !q.eof(); q.next()) {
        const QString regra = q.text("TIPO_FPG").trimmed(), tipo = q.text("TIPO").trimmed();
        const QString descricao = q.text("DESCRICAO").trimmed();
        if (regra == u"R") {
            // Receivables carry the payment form, so they are counted per sale and form.
            const int n = dados_.Conexao
                              .scalar(QStringLiteral("select count(*) from CRECEBER where FK_VENDA = :v and "
                                                     "FPG_VENDA = :f"),
                                      {{"v", venda.codigo}, {"f", q.asInt("ID_FORMA")}})
                              .toInt();
            if (n == 0) {
                // Card lines posted to the ledger have no receivable.
                if ((tipo == u"C" || tipo == u"E") && cartaoNoCaixa) continue;
                throw ErroFechamento(FromUtf8("Não foi gerado ") + descricao + FromUtf8(" [CONTAS RECEBER]"));
            }
        } else if (regra == u"C") {
            // Account entries carry the sale but no payment form, so the count is by sale.
            const int n = dados_.Conexao
                              .scalar(QStringLiteral("select count(*) from PESSOA_CONTA where FKVENDA = :v"),
                                      {{"v", venda.codigo}})
                              .toInt();
            if (n == 0) throw ErroFechamento(FromUtf8("Não foi gerado ") + descricao + FromUtf8(" [FICHA CLIENTE]"));
        }
    }
    return true;
}

// Records the finished sale in the cash account's movement. It decides by the row and not by
// venda.situacao, so the sale must already be marked 'F' in the current transaction.
void TFechamento::LancaMovimentoConta()
{
    const QString situacao =
        dados_.Conexao.scalar(QStringLiteral("select SITUACAO from VENDAS_MASTER where CODIGO = :c"), {{"c", venda.codigo}})
            .toString();
    if (situacao != u"F") return;
    // The totals posted are those stored in the sale's row, not what memory held before.
    carregaVenda();
    // A sale has one movement: a second run updates the first one found instead of adding to the
    // cash again.
    const QVariant existente = dados_.Conexao.scalar(
        QStringLiteral("select first 1 CODIGO from CONTAS_MOVIMENTO where FKVENDA = :v order by CODIGO"),
        {{"v", venda.codigo}});
    // Both statements share these parameters; c, the key, is added in each branch. DATA holds the
    // day at midnight and HORA the time.
    QVariantMap p{{"cx", dados_.idCaixa},
                  {"u", dados_.idUsuario},
                  {"h", FromUtf8("REF.VENDA Nº") + QString::number(venda.codigo)},
                  {"d", QDateTime(QDate::currentDate(), QTime(0, 0))},
                  {"hora", QTime::currentTime()},
                  {"en", m2(venda.total)},
                  {"tr", m2(venda.totalTroca)},
                  {"v", venda.codigo},
                  {"l", dados_.Lote}};
    if (existente.isValid()) {
        p["c"] = existente;
        dados_.Conexao.execute(QStringLiteral("update CONTAS_MOVIMENTO set ID_CONTA_CAIXA = :cx, ID_USUARIO = :u, "
                                              "HISTORICO = :h, DATA = :d, HORA = :hora, ENTRADA = :en, TROCA = :tr, "
                                              "SAIDA = 0, FKVENDA = :v, LOTE = :l where CODIGO = :c"),
                               p);
    } else {
        dados_.InsereNumerado(QStringLiteral("CONTAS_MOVIMENTO"), [&](int key) {
            p["c"] = key;
            dados_.Conexao.execute(QStringLiteral("insert into CONTAS_MOVIMENTO (CODIGO, ID_CONTA_CAIXA, ID_USUARIO, "
                                                  "HISTORICO, DATA, HORA, ENTRADA, TROCA, SAIDA, FKVENDA, LOTE) values "
                                                  "(:c, :cx, :u, :h, :d, :hora, :en, :tr, 0, :v, :l)"),
                                   p);
        });
    }
}

namespace {

// The stored columns of a posting table but its key, and how each is read
// back: a scaled number as text, so that it is written back exactly.
std::pair<QStringList, QStringList> colunasGuardadas(pdv::db::Connection& db, const QString& tabela)
{
    // Columns may differ from one database to another, so the connection string is part of the
    // key.
    const std::pair<QString, QString> chave{db.params().connectionString(), tabela};
    {
        // The lock covers the lookup and not the catalogue query that follows. Two threads may
        // both read the catalogue, the later one storing the same lists again.
        std::lock_guard<std::mutex> g(guardados().m);
        if (const auto it = guardados().colunas.find(chave); it != guardados().colunas.end()) return it->second;
    }
    // Computed columns are left out, since a value cannot be inserted into them. Order by position
    // keeps the two lists in step with the table.
    Query c(db, QStringLiteral("select trim(rf.RDB$FIELD_NAME) as NOME, coalesce(f.RDB$FIELD_SCALE, 0) as ESCALA from "
                               "RDB$RELATION_FIELDS rf join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE where "
                               "rf.RDB$RELATION_NAME = :t and f.RDB$COMPUTED_BLR is null order by rf.RDB$FIELD_POSITION"));
    c.setParam("t", tabela);
    c.open();
    QStringList colunas, lidas;
    for (; !c.eof(); c.next()) {
        const QString nome = c.text("NOME").trimmed();
        // The key is left out because each row gets a new one when it is written back.
        if (nome == u"CODIGO") continue;
        colunas << nome;
        // Firebird stores decimals as integers with a negative scale: NUMERIC(18,2) has -2. Such a
        // column is read as text, since a trip through a binary floating-point number could change
        // its last digits.
        lidas << (c.asInt("ESCALA") < 0 ? QStringLiteral("cast(\"%1\" as varchar(40))").arg(nome)
                                        : QStringLiteral("\"%1\"").arg(nome));
    }
    c.close();
    std::lock_guard<std::mutex> g(guardados().m);
    return guardados().colunas[chave] = {colunas, lidas};
}

}  // namespace

// Moves the sale's postings from the tables into memory. It belongs inside Concluir's transaction,
// after the checks: the rows made there are read and deleted again before the commit, so other
// connections do not see them.
void TFechamento::guardaLancamentos()
{
    std::vector<LinhaGuardada> linhas;
    for (const auto& [tabela, colunaVenda] : kTabelasLancamento) {
        const auto [colunas, lidas] = colunasGuardadas(dados_.Conexao, QString::fromLatin1(tabela));
        // The select list and colunas come from the same catalogue reading, so field i of the
        // record belongs to colunas[i].
        Query q(dados_.Conexao, QStringLiteral("select %1 from %2 where %3 = :v order by CODIGO")
                                    .arg(lidas.join(QStringLiteral(", ")), QString::fromLatin1(tabela),
                                         QString::fromLatin1(colunaVenda)));
        q.setParam("v", venda.codigo);
        q.open();
        for (; !q.eof(); q.next()) {
            const QSqlRecord r = q.record();
            LinhaGuardada l{QString::fromLatin1(tabela), colunas, {}};
            for (int i = 0; i < colunas.size(); ++i) l.valores << r.value(i);
            linhas.push_back(std::move(l));
        }
        q.close();
        // Deleted after the rows have been copied. Were they left, the commit that follows would
        // publish them, and gravaLancamentosGuardados would later insert them a second time.
        dados_.Conexao.execute(
            QStringLiteral("delete from %1 where %2 = :v").arg(QString::fromLatin1(tabela), QString::fromLatin1(colunaVenda)),
            {{"v", venda.codigo}});
    }
    std::lock_guard<std::mutex> g(guardados().m);
    // Replaces what an earlier attempt held for the same connection and sale. The entry is made
    // even when no row was found.
    guardados().porVenda[{&dados_, venda.codigo}] = std::move(linhas);
    // Tells the destructor that this object owns the entry and must drop it.
    guardou_ = true;
}

// Writes the held rows back with new keys. It keeps the entry in the store, so a finishing that is
// rolled back can be tried again with the same rows. Without an entry it does nothing.
void TFechamento::gravaLancamentosGuardados()
{
    std::vector<LinhaGuardada> linhas;
    {
        std::lock_guard<std::mutex> g(guardados().m);
        const auto it = guardados().porVenda.find({&dados_, venda.codigo});
        if (it == guardados().porVenda.end()) return;
        // Copied so that the lock is free again before the inserts start.
        linhas = it->second;
    }
    for (const LinhaGuardada& l : linhas) {
        QStringList nomes, marcas;
        QVariantMap p;
        for (int i = 0; i < l.colunas.size(); ++i) {
            // Names have three digits, p000, p001 and so on. With equal lengths none is the
            // beginning of another, as :p1 would be of :p10.
            const QString n = QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0'));
            nomes << QStringLiteral("\"%1\"").arg(l.colunas[i]);
            marcas << u':' + n;
            p[n] = l.valores[i];
        }
        const QString sql = QStringLiteral("insert into %1 (CODIGO, %2) values (:codigo, %3)")
                                .arg(l.tabela, nomes.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", ")));
        dados_.InsereNumerado(l.tabela, [&](int key) {
            // The key is the one part of the row that changes; columns and values go back as they
            // were read.
            p["codigo"] = key;
            dados_.Conexao.execute(sql, p);
        });
    }
}

// Drops the held postings from memory and does not touch the database. Calling it when nothing is
// held has no effect.
void TFechamento::esqueceLancamentos(pdv::core::TDados& dados, int codigo)
{
    std::lock_guard<std::mutex> g(guardados().m);
    guardados().porVenda.erase({&dados, codigo});
}

// Finishes the sale in one transaction: empty lines out, held postings in, the sale marked 'F' and
// its movement recorded. The callers shown open a transaction of their own around it, so the outer
// commit is the one that settles it.
void TFechamento::MarcaVendaFinalizada(const QString& flagNfce)
{
    pdv::db::Transaction tx(dados_.Conexao);
    // The empty payment lines go while the sale is still open: once it is
    // finished its lines stand as they are (the checkouts' role may not
    // change them then).
    ExcluiPagamentosZerados();
    // The postings held since the peer was asked go in with the sale's
    // finishing, once: a sale already finished has its own.
    bool guardado = false;
    {
        std::lock_guard<std::mutex> g(guardados().m);
        guardado = guardados().porVenda.count({&dados_, venda.codigo}) > 0;
    }
    // The status is read from the database inside the transaction, not from memory. Without the
    // test for 'X', a sale finished by another step would get its postings twice.
    if (guardado &&
        dados_.Conexao.scalar(QStringLiteral("select SITUACAO from VENDAS_MASTER where CODIGO = :c"), {{"c", venda.codigo}})
                .toString() == u"X")
        gravaLancamentosGuardados();
    // The latest document's number is copied to the sale; a sale without one stores null.
    const QVariant necf = dados_.Conexao.scalar(
        QStringLiteral("select first 1 NUMERO from NFCE_MASTER where FK_VENDA = :v order by CODIGO desc"),
        {{"v", venda.codigo}});
    // Clearing FECHAMENTO_TERMINAL removes the mark of the attempt, so that
    // EstornaTentativasPendentes does not pick up this sale at the next start.
    dados_.Conexao.execute(QStringLiteral("update VENDAS_MASTER set SITUACAO = 'F', TIPO = 'V', FLAG_NFCE = :f, "
                                          "LOTE = :l, NECF = :n, FECHAMENTO_TERMINAL = null where CODIGO = :c"),
                           {{"f", flagNfce}, {"l", dados_.Lote}, {"n", necf.isValid() ? necf : QVariant()},
                            {"c", venda.codigo}});
    // Must follow the update above, since it posts nothing for a sale whose row is not yet 'F'.
    LancaMovimentoConta();
    tx.commit();
    venda.situacao = QStringLiteral("F");
}

// Finishes a sale that has its fiscal document, for a caller with no TFechamento at hand. Its
// temporary object finds postings held by another one through the connection and sale code. A sale
// already finished is left as it is.
void TFechamento::FinalizaVendaEmitida(pdv::core::TDados& dados, int codigo)
{
    TFechamento f(dados, codigo);
    if (f.venda.situacao == u"F") return;
    pdv::db::Transaction tx(dados.Conexao);
    f.MarcaVendaFinalizada(QStringLiteral("S"));
    tx.commit();
}

// --- conclusion -------------------------------------------------------------------

bool TFechamento::vendaUsaTEF(bool flagTef) const
{
    // The terminal's setting decides first; without it the lines are not even queried.
    if (!flagTef) return false;
    return dados_.Conexao
               .scalar(QStringLiteral("select count(*) from VENDAS_FPG f join FORMA_PAGAMENTO p on p.CODIGO = "
                                      "f.ID_FORMA where f.VENDAS_MASTER = :v and f.TIPO in ('C','E','I') and "
                                      "f.VALOR > 0 and (p.USA_TEF = 'S' or p.USA_SUPERTEF = 'S')"),
                       {{"v", venda.codigo}})
               .toInt() > 0;
}

// Tells whether a PIX line with an amount uses a form with neither kind of TEF, and so has to be
// received through the PIX service. Null settings count as 'N'.
bool TFechamento::temPixSemTef() const
{
    return dados_.Conexao
               .scalar(QStringLiteral("select count(*) from VENDAS_FPG f join FORMA_PAGAMENTO p on p.CODIGO = "
                                      "f.ID_FORMA where f.VENDAS_MASTER = :v and f.TIPO = 'I' and f.VALOR > 0 and "
                                      "coalesce(p.USA_TEF, 'N') <> 'S' and coalesce(p.USA_SUPERTEF, 'N') <> 'S'"),
                       {{"v", venda.codigo}})
               .toInt() > 0;
}

// Issues the fiscal document and brings the sale and its card transactions into line with the
// result. On return the sale is finished and its cards confirmed, or it is still open and they
// have been undone; an exception follows the same split and is passed on.
void TFechamento::cxTransmitir()
{
    // One fiscal document per conclusion, whichever step asks for it.
    if (fiscalPedido_ || vFinalizou) return;
    // Set before the service is called, so a failed issue is not tried again by a later step of
    // the same conclusion. Concluir clears it for the next attempt.
    fiscalPedido_ = true;
    if (!servicos_.emissaoFiscal)
        throw ErroFechamento(FromUtf8("A emissão do documento fiscal não está disponível neste terminal. "
                                      "Finalize a venda sem nota ou configure a emissão."));
    Desfecho d;
    try {
        d = servicos_.emissaoFiscal(dados_, venda.codigo);
    } catch (...) {
        // The sale's card transactions follow what the issue left in the
        // database: a sale it finished before failing (a printer after the
        // authorisation) keeps its cards; one left open has them undone.
        carregaVenda();
        if (venda.situacao == u"F") {
            vFinalizou = true;
            confirmaCartoes();
        } else {
            desfazCartoes();
        }
        throw;
    }
    // The outcome's text (the authority's answer, the contingency notice, a
    // receipt that did not print) is always told.
    if (!d.motivo.isEmpty()) pdv::ui::showMessage(d.motivo, pdv::ui::MsgKind::Information, janela);
    // A document the authority refused keeps its answer in the fiscal
    // record and ends the sale like an authorised one; one left open
    // (an offline document that breaks the rules) finishes nothing.
    if (d.estado != Desfecho::Estado::Feito && d.estado != Desfecho::Estado::Recusado) {
        // vFinalizou stays false here, and that is how despacha learns that the issue left the
        // sale open.
        desfazCartoes();
        return;
    }
    // The sale finished and its empty lines dropped together, in one commit;
    // nothing is written when the issue already did both with its answer
    // (a finished sale's lines are not changed again).
    carregaVenda();
    if (venda.situacao != u"F") {
        pdv::db::Transaction tx(dados_.Conexao);
        // Read again inside the transaction: the status seen above may have changed before it
        // began.
        carregaVenda();
        if (venda.situacao != u"F") MarcaVendaFinalizada(QStringLiteral("S"));
        tx.commit();
    }
    // Set after the commit, so that it stands for a sale finished in the database.
    vFinalizou = true;
    // The sale stands finished: its cards are confirmed now, and nothing
    // that happens to them after (a voucher that did not print) undoes it.
    confirmaCartoes();
}

// Confirms the sale's card transactions once it is finished. A bad outcome is shown and not
// thrown, because the sale can no longer be taken back. Text with a good outcome is a warning,
// with a bad one an error.
void TFechamento::confirmaCartoes()
{
    if (!servicos_.confirmaCartao) return;
    const Desfecho c = servicos_.confirmaCartao(dados_, venda.codigo);
    if (!c.motivo.isEmpty())
        pdv::ui::showMessage(c.motivo, c.concluido() ? pdv::ui::MsgKind::Warning : pdv::ui::MsgKind::Error, janela);
}

// Has the sale's card transactions undone; a terminal without the service has none to undo.
void TFechamento::desfazCartoes()
{
    if (servicos_.desfazCartao) servicos_.desfazCartao(dados_, venda.codigo);
}

// Finishes the sale without a fiscal document, reporting progress from 0 to 100. The cards are
// confirmed before the sale is marked, the reverse of cxTransmitir: here a refusal can still leave
// the sale open.
void TFechamento::FinalizaSemNota(const std::function<void(int)>& progresso)
{
    const auto passo = [&](int v) {
        if (progresso) progresso(v);
    };
    QString aviso;
    if (servicos_.confirmaCartao) {
        const Desfecho d = servicos_.confirmaCartao(dados_, venda.codigo);
        // Stops before anything is written; Concluir catches the exception and shows the reason.
        if (!d.concluido()) throw ErroFechamento(d.motivo);
        aviso = d.motivo;
    }
    TipoEmissao = QStringLiteral("OFF");
    passo(0);
    // Groups the finishing in one commit. The steps from 50 on are reported after it, so progress
    // beyond 25 means that the sale is stored.
    pdv::db::Transaction tx(dados_.Conexao);
    MarcaVendaFinalizada(QStringLiteral("N"));
    passo(25);
    tx.commit();
    for (int v : {50, 75, 100}) passo(v);
    vFinalizou = true;
    // A voucher that did not print: told once the sale stands finished.
    if (!aviso.isEmpty()) pdv::ui::showMessage(aviso, pdv::ui::MsgKind::Warning, janela);
}

// Opens the drawer and prints the order, without finishing the sale; the caller does that
// afterwards with FinalizaSemNota. The parameter janela hides the member of the same name, so
// messages go to the window passed in.
void TFechamento::ImprimePedidoDoFechamento(bool entrega, QWidget* janela, const std::function<void(int)>& progresso)
{
    const auto passo = [&](int v) {
        if (progresso) progresso(v);
    };
    passo(0);
    passo(25);
    TipoEmissao = QStringLiteral("OFF");
    // A drawer that does not open is said, and the order goes on: the
    // sale is paid whether the drawer opened or not. It opens through the
    // start-up's printer, which may hold the terminal's port.
    try {
        pdv::peripherals::AbreGavetaDoTerminal(dados_, servicos_.receber.impressora);
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), janela);
    }
    passo(50);
    // A terminal with vImprime off prints without asking; with it on the operator is asked first,
    // and a no skips just the printing.
    if (!vImprime || pdv::ui::confirm(FromUtf8("Deseja Imprimir Pedido?"), janela)) {
        OpcoesDAV op;
        op.entrega = entrega;
        op.impressora = servicos_.receber.impressora;
        ImprimePedido(dados_, venda.codigo, op, janela);
    }
}

// Carries out what the terminal is set to do once the payment is settled: issue for N, print and
// finish for P or the order screen, finish for F. With another setting it does nothing, the sale
// stays open and despacha leads to the final page.
void TFechamento::AcaoPosFechamento()
{
    ExcluiPagamentosZerados();
    Query q(dados_.Conexao, QStringLiteral("select USA_TEF, USA_POS, FLAG from VENDAS_TERMINAIS where NOME = :n"));
    q.setParam("n", dados_.Getcomputer());
    q.open();
    // The action is skipped when all three settings are on; one of them alone is not enough.
    const bool pulaAcao = q.text("USA_TEF") == u"S" && q.text("USA_POS") == u"S" &&
                          empresa("TRANSMITIR_CARTAO_AUTO").toString() == u"S";
    q.close();
    if (pulaAcao) return;
    if (flagTerminal == u"N")
        cxTransmitir();
    else if (flagTerminal == u"P" || vTelaPEDIDO == u"S") {
        // The order key: printed by the terminal's printer kind, then
        // finished without a fiscal document.
        ImprimePedidoDoFechamento(dados_.FTIpoPDV == u"DELIVERY", janela);
        FinalizaSemNota();
    } else if (flagTerminal == u"F") {
        // A no leaves the sale unfinished, and the conclusion goes on to the final page.
        if (vImprime && !pdv::ui::confirm(FromUtf8("Deseja Finalizar Venda?"), janela)) return;
        FinalizaSemNota();
    }
}

// Undoes the attempt when the operator leaves the closing. A finished sale is left alone, and
// DesfazTentativa checks the stored status once more.
void TFechamento::Estorna()
{
    if (vFinalizou) return;
    DesfazTentativa(dados_, venda.codigo);
}

// Every stop of the conclusion is told here: a rule's warning, the reason a
// service gave, or the error of a step.
TFechamento::Resultado TFechamento::para(const Desfecho& d, pdv::ui::MsgKind tipo)
{
    // An outcome without text stops in silence; its reason has been shown already or the operator
    // cancelled.
    if (!d.motivo.isEmpty()) pdv::ui::showMessage(d.motivo, tipo, janela);
    return Resultado::Parado;
}

// Checks what does not depend on the payments: customer, seller, the shop's limits and the
// terminal's registration, in that order. The first failure ends it.
Desfecho TFechamento::verificaVenda(bool temTerminal)
{
    if (venda.cliente.trimmed().isEmpty()) return Desfecho::recusado(FromUtf8("Selecione um cliente!"));
    if (venda.vendedor.trimmed().isEmpty()) return Desfecho::recusado(FromUtf8("Selecione um vendedor!"));
    // Above the shop's limits only a supervisor goes on; the warning comes
    // before the release is asked.
    const Currency descMax = toCurrency(empresa("DESCONTO_MAXIMO"), 2);
    // A limit of 0 means no limit. With a maximum of 10, a discount of 10.00 percent passes and
    // 10.01 asks for a supervisor. Authorisation is requested whoever is logged on, unlike in
    // liberacao.
    if (descMax > Currency{} && venda.percentual > descMax) {
        aviso(FromUtf8("ATENÇÃO! Desconto maior que o máximo permitido!"), janela);
        if (!pdv::core::TFrmSupervisor::Autorizar(dados_, janela)) return Desfecho::cancelado();
    }
    const Currency acrMax = toCurrency(empresa("ACRESCIMO_MAXIMO"), 2);
    if (acrMax > Currency{} && venda.percentualAcrescimo > acrMax) {
        aviso(FromUtf8("ATENÇÃO! Acrescimo maior que o máximo permitido!"), janela);
        if (!pdv::core::TFrmSupervisor::Autorizar(dados_, janela)) return Desfecho::cancelado();
    }
    // Tested last, so a missing registration is reported after the sale itself has passed.
    if (!temTerminal) return Desfecho::recusado(FromUtf8("Terminal não cadastrado!"));
    return Desfecho::feito();
}

// Checks the amounts, the document and the customer's credit. It can refuse, cancel or throw; in
// each case Concluir leaves its transaction uncommitted.
Desfecho TFechamento::verificaPagamento()
{
    const Currency pago = somaTipos({});
    if (pago < venda.total) return Desfecho::recusado(FromUtf8("Total do pagamento menor que Total da Venda!"));
    // Change may come out of cash alone. On a total of 100.00, 80.00 on a card with 50.00 in cash
    // passes with 30.00 of change; 110.00 on a card with 10.00 in cash is refused.
    if (pago - somaTipos(QStringLiteral("D")) > venda.total)
        return Desfecho::recusado(FromUtf8("Não exite troco para outras Especies!!!"));
    ValidaCPFCNPJ();
    // The checks run in order and stop at the first denial, so the operator is not asked for a
    // release that no longer matters.
    if (!VerificaParcelasAtraso() || !VerificaDebitosConta() || !VerificaLimiteCredito()) return Desfecho::cancelado();
    return Desfecho::feito();
}

// Returns an empty string when this terminal may conclude the sale, or else the reason to show.
// With marca it also writes the terminal's name on the sale, which claims the row until the
// transaction ends.
QString TFechamento::reivindicaVenda(bool marca)
{
    Query q(dados_.Conexao, QStringLiteral("select SITUACAO, FECHAMENTO_TERMINAL from VENDAS_MASTER where CODIGO = :c"));
    q.setParam("c", venda.codigo);
    q.open();
    // A sale that is not found gives an empty status and is refused like one that is no longer
    // open.
    const QString situacao = q.eof() ? QString() : q.text("SITUACAO").trimmed();
    const QString terminal = q.eof() ? QString() : q.text("FECHAMENTO_TERMINAL").trimmed();
    q.close();
    if (situacao != u"X") return FromUtf8("Esta venda já foi finalizada ou cancelada em outro terminal!");
    const QString aqui = dados_.Getcomputer();
    // A mark with this terminal's own name is let through: it is left from an attempt of ours and
    // must not block a new one.
    if (!terminal.isEmpty() && terminal != aqui) return FromUtf8("Esta venda está sendo finalizada no terminal ") + terminal + u'!';
    if (!marca) return {};
    try {
        dados_.Conexao.execute(QStringLiteral("update VENDAS_MASTER set FECHAMENTO_TERMINAL = :t where CODIGO = :c"),
                               {{"t", aqui}, {"c", venda.codigo}});
    } catch (const pdv::db::DbError& e) {
        // A conflict means that another transaction has changed the row; it becomes a message to
        // the operator. Other database errors go on to the caller.
        if (!pdv::db::conflitoConcorrente(e)) throw;
        return FromUtf8("Esta venda está sendo finalizada em outro terminal!");
    }
    return {};
}

// Runs the whole conclusion in three stages: a short transaction that reads settings and stores
// totals, one that checks and posts, and the steps that ask peers and finish. Parado means
// stopped, Finalizado a sale finished, and PaginaFinal that the operator chooses how to end it.
TFechamento::Resultado TFechamento::Concluir()
{
    using pdv::ui::MsgKind;
    fiscalPedido_ = false;
    // The company's settings and the default customer are read once for the
    // conclusion: nothing within it changes them.
    struct Esquece {
        // A destructor clears the settings, so each return and exception leaves later readings to
        // the database again.
        std::optional<Configuracao>& c;
        ~Esquece() { c.reset(); }
    } esquece{configuracao_};
    // The claim check, the sale's totals and the terminal's row in one short
    // transaction: every statement outside one would start and commit its
    // own, each commit a synchronous write of the database header and
    // transaction inventory pages.
    bool temTerminal = false, terminalTef = false;
    {
        pdv::db::Transaction inicio(dados_.Conexao);
        leConfiguracao();
        // One sale concluded once, when two terminals press F7 on the same
        // table: nothing is posted or issued twice.
        if (const QString r = reivindicaVenda(false); !r.isEmpty()) {
            // Ends the transaction properly on the refusal path; no statement has changed the sale
            // yet.
            inicio.commit();
            return para(Desfecho::recusado(r), MsgKind::Warning);
        }
        try {
            gravaVenda();
        } catch (const pdv::db::DbError& e) {
            // The other terminal's conclusion held the row and committed first.
            if (!pdv::db::conflitoConcorrente(e)) throw;
            inicio.rollback();
            return para(Desfecho::recusado(FromUtf8("Esta venda está sendo finalizada em outro terminal!")), MsgKind::Warning);
        }
        // Taken before the postings; pedePar and despacha both decide by this figure.
        FTotalCartao = TotalCartoes();

        Query term(dados_.Conexao, QStringLiteral("select IMPRIME, FLAG, USA_TEF, EXIBE_F3, EXIBE_F4, EXIBE_F5, EXIBE_F6 "
                                                  "from VENDAS_TERMINAIS where NOME = :n"));
        term.setParam("n", dados_.Getcomputer());
        term.open();
        // Kept for verificaVenda, which refuses an unregistered terminal after the transaction has
        // closed and messages can wait.
        temTerminal = !term.eof();
        vImprime = term.text("IMPRIME") == u"S";
        flagTerminal = term.text("FLAG").trimmed();
        terminalTef = term.text("USA_TEF") == u"S";
        exibeTransmitir = term.text("EXIBE_F3") == u"S" || term.text("EXIBE_F4") == u"S";
        exibePedido = term.text("EXIBE_F5") == u"S";
        exibeFinalizar = term.text("EXIBE_F6") == u"S";
        term.close();
        inicio.commit();
    }

    if (const Desfecho d = verificaVenda(temTerminal); !d.concluido()) return para(d, MsgKind::Warning);
    // A terminal that is not a cash desk posts nothing here: it goes to the final page with the
    // order and finish keys and without the transmit key.
    if (!dados_.TerminalCaixa) {
        exibeTransmitir = false;
        exibePedido = exibeFinalizar = true;
        return Resultado::PaginaFinal;
    }
    // Card, PIX and fiscal steps talk to peers and may wait for minutes: the
    // postings cannot stay in an open transaction across them, nor be
    // committed before the sale is finished (an account would show half a
    // sale until then). They are made and checked here, so that a refusal
    // costs nothing before any peer is asked, then held by this terminal
    // and written in the transaction that finishes the sale; what commits
    // now is the sale's own rows and the mark of the attempt (the
    // terminal's name). A program stopped before the finishing leaves the
    // sale open with no posting; the next F10 posts again, and the next
    // start of this terminal clears the mark. A conclusion that asks no
    // peer commits its postings with the sale finished, in one step.
    Resultado r = Resultado::Parado;
    // The two flags tell the clean-up below where a failure fell. juntos means that postings and
    // finishing share one transaction; lancado means that the transaction with the postings has
    // committed.
    bool lancado = false, juntos = false;
    try {
        // Spreading, totals, checks, the reversal of an earlier attempt and
        // the new postings stand or fall together (and commit once).
        pdv::db::Transaction tx(dados_.Conexao);
        // Checked again with the mark, since time passed between the transactions while the
        // operator may have been answering. Leaving here skips the commit.
        if (const QString outro = reivindicaVenda(true); !outro.isEmpty()) return para(Desfecho::recusado(outro), MsgKind::Warning);
        // The payment lines are read once here; up to the postings nothing
        // writes them, so their sums come from what was read.
        carregaLinhas();
        {
            // From here somaTipos answers from linhas. The guard object switches that off when the
            // block ends, also by a return or an exception.
            linhasDoBanco_ = true;
            struct Somas {
                bool& b;
                ~Somas() { b = false; }
            } somas{linhasDoBanco_};
            // Amounts not yet spread reach the items now; those that already hold a sum are not
            // spread a second time.
            if (SomaAcrescimoItens() == Currency{}) RateiaAcrescimo();
            if (SomaDescontoItens() == Currency{}) RateiaDesconto();
            // Runs before verificaPagamento so that cash and change belong to the lines being
            // checked. GravaTrocoDinheiro uses the change computed here.
            AtualizaDinheiroTroco();
            gravaVenda();
            if (const Desfecho d = verificaPagamento(); !d.concluido()) return para(d, MsgKind::Warning);
        }

        // The rows of an earlier attempt are reversed before new ones are made; otherwise a second
        // try would post the sale twice.
        dados_.EstornaFinanceiro(venda.codigo);
        // The held copy of that attempt goes as well, or MarcaVendaFinalizada could write stale
        // rows.
        esqueceLancamentos(dados_, venda.codigo);
        // A secondary form cancelled stops here.
        if (const Desfecho d = GeraFinanceiro(); !d.concluido()) return para(d, MsgKind::Warning);
        GravaTrocoDinheiro();
        // Run while the rows are still in the tables, before guardaLancamentos takes them out. A
        // missing posting throws, and the transaction is not committed.
        VerificaFinanceiro();
        dados_.Conexao.execute(QStringLiteral("update VENDAS_MASTER set FECHAMENTO_TERMINAL = :t where CODIGO = :c"),
                               {{"t", dados_.Getcomputer()}, {"c", venda.codigo}});
        // What the next steps decide by, read with the postings.
        usaTef_ = vendaUsaTEF(terminalTef || empresa("SUPER_TEF_ATIVO").toInt() == 1);
        pixSemTef_ = temPixSemTef();
        cartaoAuto_ = empresa("TRANSMITIR_CARTAO_AUTO").toString() == u"S";
        // The choice between one transaction for everything and one that commits before the
        // waiting starts.
        if (!pedePar()) {
            // Nothing to ask a peer: the sale is finished in this same
            // transaction, its postings and its conclusion committed
            // together, so a stop anywhere in between leaves neither.
            juntos = true;
            if (aposLancamentos) aposLancamentos(venda.codigo);
            r = despacha();
            tx.commit();
            lancado = true;
        } else {
            // The order matters: hold the rows, commit the open sale with its mark, then ask. No
            // transaction is open while cobra waits for an answer.
            guardaLancamentos();
            tx.commit();
            lancado = true;
            if (aposLancamentos) aposLancamentos(venda.codigo);
            // Nothing is dispatched until every electronic payment has been collected.
            if (const Desfecho d = cobra(); d.concluido())
                r = despacha();
            else
                para(d, MsgKind::Warning);
        }
    } catch (const ErroFechamento& e) {
        para(Desfecho::recusado(e.mensagem()), MsgKind::Error);
    } catch (const pdv::db::DbError& e) {
        para(Desfecho::recusado(e.message()), MsgKind::Error);
    } catch (const std::exception& e) {
        para(Desfecho::recusado(QString::fromUtf8(e.what())), MsgKind::Error);
    }
    // The conclusion with its postings did not commit: nothing of it stands.
    if (juntos && !lancado) {
        // FinalizaSemNota sets vFinalizou when its inner transaction ends, but the outer commit
        // did not happen. The flag is taken back and the sale reloaded as the database has it.
        vFinalizou = false;
        r = Resultado::Parado;
        carregaVenda();
    }
    // Stopped after the postings: nothing of the attempt stays (the
    // postings held, the mark).
    if (r == Resultado::Parado && lancado && !vFinalizou) {
        try {
            // Reached when the first commit stood and the sale was not finished. Without it the
            // sale would keep this terminal's mark, and other terminals would be refused.
            DesfazTentativa(dados_, venda.codigo);
        } catch (const std::exception& e) {
            // The mark stays: the next start undoes the attempt.
            para(Desfecho::desconhecido(QString::fromUtf8(e.what())), MsgKind::Error);
        }
        carregaVenda();
    }
    // Empty lines may have been dropped or amounts changed along the way, so the list the form
    // shows is read again.
    carregaLinhas();
    return r;
}

// Collects the electronic payments: TEF lines first, then PIX lines on forms without TEF. A result
// other than concluded makes Concluir undo the attempt.
Desfecho TFechamento::cobra()
{
    // Every electronic payment is collected before the fiscal document
    // is issued.
    if (usaTef_) {
        if (!servicos_.pagamentosCartao)
            throw ErroFechamento(FromUtf8("O pagamento por cartão (TEF) não está disponível neste terminal."));
        // The lines as the postings left them.
        carregaLinhas();
        const Desfecho cartao = servicos_.pagamentosCartao(dados_, venda.codigo, linhas);
        // What became of a lost answer is unknown: told, then the sale's
        // card transactions are undone.
        if (cartao.estado == Desfecho::Estado::Desconhecido) {
            if (!cartao.motivo.isEmpty()) pdv::ui::showMessage(cartao.motivo, pdv::ui::MsgKind::Error, janela);
            if (servicos_.desfazCartao) servicos_.desfazCartao(dados_, venda.codigo);
            // Returned without text because the reason has just been shown; para would otherwise
            // show it twice.
            return Desfecho::desconhecido();
        }
        // The card lines first; PIX lines on forms without TEF are still to
        // be received before the fiscal document.
        if (!cartao.concluido()) return cartao;
    }
    // The card step may have rewritten the lines: read them again after it.
    if ((usaTef_ ? temPixSemTef() : pixSemTef_) && !bPixJaFeito) {
        if (!servicos_.pix) throw ErroFechamento(FromUtf8("O recebimento por PIX não está disponível neste terminal."));
        Desfecho d = servicos_.pix(dados_, venda.codigo);
        // Remembered by this object, so a later attempt on the same sale does not ask the customer
        // for the PIX again.
        if (d.concluido()) bPixJaFeito = true;
        return d;
    }
    return Desfecho::feito();
}

// True when the conclusion may have to wait outside the database. With no card or PIX line, a
// terminal set to F answers false and everything commits at once, while an empty setting answers
// true because the final page follows. A change in what despacha does has to be weighed here too.
bool TFechamento::pedePar() const
{
    if (usaTef_ || pixSemTef_) return true;
    if (FTotalCartao > Currency{} && cartaoAuto_) return true;
    // The fiscal document, and the final page where the operator chooses.
    return flagTerminal != u"F" && flagTerminal != u"P" && vTelaPEDIDO != u"S";
}

// Chooses the finishing steps after the payments. Several conditions may ask for the fiscal
// document; fiscalPedido_ inside cxTransmitir lets the first through and ignores the rest.
TFechamento::Resultado TFechamento::despacha()
{
    // Every card amount paid: the fiscal document, then the sale's card
    // transactions confirmed and their vouchers printed, whatever the
    // terminal's post-closing action. A document that left the sale open
    // had its cards undone, and a sale is never finished without them: the
    // conclusion stops.
    if (usaTef_) {
        cxTransmitir();
        if (!vFinalizou) return Resultado::Parado;
    }
    if (!usaTef_ && FTotalCartao > Currency{} && cartaoAuto_) cxTransmitir();
    if (flagTerminal == u"N") cxTransmitir();
    // Skipped once the document has finished the sale, so that the terminal's action does not
    // finish it again.
    if (!vFinalizou) AcaoPosFechamento();
    // PaginaFinal leaves the sale open with its mark and, when a peer was involved, with its
    // postings held, until the final page finishes the sale or Estorna undoes the attempt.
    return vFinalizou ? Resultado::Finalizado : Resultado::PaginaFinal;
}

// Takes back an unfinished conclusion: held postings, posted rows, mark and exchange total. It
// returns true when the sale was open and has been undone, and false when it was left alone.
bool TFechamento::DesfazTentativa(pdv::core::TDados& dados, int codigo)
{
    // Forgotten whatever the status turns out to be: a finished sale has its rows in the tables,
    // and an open one must not get these later.
    esqueceLancamentos(dados, codigo);
    pdv::db::Transaction tx(dados.Conexao);
    // Read inside the transaction: a sale another step finished meanwhile
    // keeps its postings. An open one may still have those an older release
    // committed before asking its peer.
    const QString situacao =
        dados.Conexao.scalar(QStringLiteral("select SITUACAO from VENDAS_MASTER where CODIGO = :c"), {{"c", codigo}})
            .toString();
    if (situacao != u"X") {
        tx.commit();
        return false;
    }
    // The reversal and the clearing of the mark commit together. If the mark went first and the
    // reversal failed, the next start would no longer find the sale.
    dados.EstornaFinanceiro(codigo);
    dados.Conexao.execute(QStringLiteral("update VENDAS_MASTER set FECHAMENTO_TERMINAL = null, TOTAL_TROCA = 0 "
                                         "where CODIGO = :c"),
                          {{"c", codigo}});
    tx.commit();
    return true;
}

// Undoes the attempts this terminal left behind, for instance when the program was stopped during
// a card payment, and returns the sales really undone. Marks of other terminals are not touched,
// as their conclusions may still be running.
std::vector<int> TFechamento::EstornaTentativasPendentes(pdv::core::TDados& dados)
{
    // The codes are collected and the query goes out of scope before the first sale is undone,
    // since DesfazTentativa changes the very column it selects by.
    std::vector<int> vendas;
    {
        Query q(dados.Conexao, QStringLiteral("select CODIGO from VENDAS_MASTER where FECHAMENTO_TERMINAL = :t and "
                                              "SITUACAO = 'X' order by CODIGO"));
        q.setParam("t", dados.Getcomputer());
        q.open();
        for (; !q.eof(); q.next()) vendas.push_back(q.asInt("CODIGO"));
    }
    std::vector<int> desfeitas;
    // One short transaction per sale.
    for (int v : vendas)
        if (DesfazTentativa(dados, v)) desfeitas.push_back(v);
    return desfeitas;
}

}  // namespace pdv::closing
