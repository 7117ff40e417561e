#pragma once
// Single-value lookups and small maintenance statements of the main data
// module. Every value goes in as a statement parameter; table and column
// names come only from lists inside the program. Writes run inside the
// connection's current transaction, or in one of their own committed at
// once.

#include "core/Udados.h"
#include "platform/money/currency.h"

#include <QDate>
#include <QString>

class QWidget;

namespace pdv::core {

// --- lookups -----------------------------------------------------------
QString PegaNomePessoa(TDados& d, int id);
QString buscaemailPessoa(TDados& d, int Codigo);
// IBGE code of the city with this name in this state (exact); 0 when none.
int BuscaCodigoIbge(TDados& d, const QString& cidade, const QString& uf);
// First payment form of this kind; 0 when none.
int buscafpg(TDados& d, const QString& tipo);
int BuscaIntervalo(TDados& d, const QString& tipo);
// Card fee of the payment form; 0 when null or on any error.
Currency BuscaTaxaCartao(TDados& d, int id);
bool BuscaPlanoConta(TDados& d, int Codigo);
// "SIM" when the CFOP exists, "NAO" otherwise; throws std::invalid_argument
// for a text that is not a whole number.
QString BuscarCFOP(TDados& d, const QString& CFOP);
// ICMS rate from the state of origin to the state of destination. A state
// outside the 27 of the federation is refused with an error.
Currency BuscaIcms(TDados& d, const QString& tipo, const QString& UFOrigem, const QString& UFDestino);
QString BuscaDescricaoProduto(TDados& d, int Codigo);
QString BuscaDescricaoProdutoBarra(TDados& d, const QString& Codigo);
// Highest NF-e number in use for the company and series (0 when none).
int GeraNumeroNFe(TDados& d, int idEmpresa, int idserie);
QString BuscaEstadoDesc(const QString& sigla);
QString BuscaEstadoSigla(const QString& sigla);

// Payment form bound to a shortcut letter; 0 when none.
int GetIdFormaForAtalho(TDados& d, const QString& sAtalho);
// Sum of the sale's positive payment lines of this kind (change given back
// is a negative line and does not count).
Currency BuscaValor(TDados& d, int Codigo, const QString& tp);
// The sale exists and is finished.
bool VerificaCodigoVenda(TDados& d, int Codigo);
int buscacodigoPessoa(TDados& d, const QString& referencia);
// Opens the client search (TfrmConsCliente) and copies the chosen client's
// code, name and trade name into the three arguments; an error changes
// nothing.
void ConsultaCliente(TDados& d, int& Codigo, QString& Razao, QString& Fantasia);

// The product columns a code may be looked up by.
enum class CampoProduto { Codigo, CodBarra, CodBarraAtacado, Referencia };
// CODIGO of the product whose column equals parametro; throws
// std::runtime_error("Produto não encontrado!") when there is none.
int buscacodigoProduto(TDados& d, CampoProduto campo, const QString& parametro);
// Advances the generator GEN_<table>_ID of a table of the program's schema
// and returns the new value.
qint64 GetCodigoGenerator(TDados& d, const QString& pTabela);

// --- computations ------------------------------------------------------
// Interest of an instalment due on `vencimento`: days overdue today past the
// company's grace days, times its daily interest.
Currency CalculaJuros(TDados& d, const QDate& vencimento, const QDate& hoje = QDate::currentDate());
// " dd/mm/yyyy 12,34" for each receivable of the sale, in key order.
QString GetParcelas(TDados& d, int Codigo);

// --- maintenance ---------------------------------------------------------
void limpaFlagCR(TDados& d, int Codigo);
void limpaFlagCP(TDados& d, int Codigo);
void LimpaCaixa(TDados& d, int Codigo);
void LimpaTEF(TDados& d, const QString& NSU);
// Stamps the product's price date with today; returns the zero date.
QDate AlteraDataPreco(TDados& d, int Codigo);
void estornaserial(TDados& d, int idSerial);
void limpacadrapido(TDados& d);
// Next bank-slip number: the highest in use plus one, or the configured
// starting number (1 when none) for the first slip.
int RetornoNumeroBoleto(TDados& d);
// Makes a receivable a bank slip with the next number, once.
void UpdateTipoBoleto(TDados& d, int Codigo);
// Audit entry of an operation on a screen (tela = the screen's name).
void GravarLog(TDados& d, const QString& tela, const QString& Operacao, const QString& ClienteRazao,
               const QString& ClienteCodigo, const QString& HISTORICO);
// One cash-book line (CAIXA) numbered by Numerador; no commit of its own.
void InsereCaixa(TDados& d, int Empresa, int IDCR, int FKPLANO, int FKCONTA, int ID_USUARIO,
                 const QString& TIPO_MOVIMENTO, const QString& FPG, const QString& DOC, const QString& HISTORICO,
                 const QString& TRANSFERENCIA, const QString& ECARTAO, Currency ENTRADA);
// Working folders beside the executable (or in `base`), each on its own.
void CriaPastas(const QString& base = {});
void BloqueiaCliente(TDados& d);
// Empty names of a document kind filled from the registers: tela "compra",
// "orcamento", "os" or "nfe" (any other: nothing). The headers get the
// person's RAZAO, the details the product's DESCRICAO (by product); each row
// is written in a transaction of its own. A failure throws
// std::runtime_error with the database's message.
void AjustaCamposNovos(TDados& d, const QString& tela);
// This computer's terminal row: the IP refreshed (and RETAGUARDA when it has
// none), or the row created with the installation's defaults; the company's
// VENDAS_PARAMETROS row created when it has none. Failures are swallowed: a
// terminal that cannot write its row works on as it is.
void CriaTerminal(TDados& d);
// Releases a form when there is one.
void FecharFormulario(QWidget*& Formulario);

}  // namespace pdv::core
