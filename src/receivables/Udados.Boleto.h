#pragma once
// Bank-slip helpers of the main data module: load the company's slip
// settings into a TdmForte, fill its list of titles, generate (and print)
// the PDF, file the slip in BOLETO_GERENCIADOR and register it at the bank.
// Order of use: CarregarParametrosBoleto, ZerarListaBoleto, IncluiBoleto,
// GerarBoleto, GravarNoGerenciadorBoleto, optionally RegistraBoleto.
//
// Each operation reports its own failures (a message box titled "Boleto",
// sErro, or a false result) and never throws for ordinary errors.
#include "platform/money/currency.h"
#include "receivables/udmForte.h"

#include <QDate>
#include <QString>

#include <vector>

namespace pdv::core {
class TDados;
}

namespace pdv::receivables {

void CarregarParametrosBoleto(pdv::core::TDados& d, TdmForte& dm);
void ZerarListaBoleto(pdv::core::TDados& d, TdmForte& dm);
// Adds a title for customer iCodCliente (nothing when there is no such
// customer; still true). The four date texts are dd/mm/yyyy; an invalid one
// is no date. CodBarras receives the title's bar code.
bool IncluiBoleto(pdv::core::TDados& d, TdmForte& dm, int iCodCliente, const QDate& dtVencimento,
                  const QString& NumDocumento, pdv::Currency rValor, pdv::Currency rVlrJuros,
                  pdv::Currency rVlrDesconto, pdv::Currency rVlrAbatimento, pdv::Currency rPercMulta,
                  const QString& dtJuros, const QString& dtDesconto, const QString& dtAbatimento,
                  const QString& dtProtesto, const QString& sInstrucao01, const QString& sInstrucao02,
                  const QDate& dtEmissao, QString& CodBarras);
// Writes the PDF of the list to Boleto/<mmyyyy>/ beside the executable;
// sPath receives its full name, sErro the failure text.
void GerarBoleto(pdv::core::TDados& d, TdmForte& dm, QString& sPath, QString& sErro, bool bImprimir);
void GravarNoGerenciadorBoleto(pdv::core::TDados& d, TdmForte& dm, const QString& sOrigem, const QString& sPath,
                               int iCodCReceber, int iCodNFeFatura, const QString& CodigoBarras);
// Registers the list's titles at the bank (the web-service settings of
// the settings file and of BOLETO_PARAMETROS) and writes the bank's answers
// to Boleto/RetornoRegistro.txt beside the executable. False, with the
// message shown, when the bank refused a title, could not be reached, or
// answered something that is not the registration of the title sent.
// Each title's registration is written down in Boleto/Logs (the
// component's DirLogRegistro) before the bank is asked, so a title that an
// interrupted run left without an answer is looked up at the bank, not
// registered twice, and a title already registered is reported from its
// record.
bool RegistraBoleto(pdv::core::TDados& d, TdmForte& dm);
// The text of that report (key=value lines, one block per answer).
QString RelatorioRetornoRegistro(const std::vector<pdv::boleto::TKitRetornoWeb>& retornos);

// Kept characters of a text that becomes part of a file name: letters,
// digits and '-'; any other character becomes '-'.
QString NomeSeguro(const QString& texto);

}  // namespace pdv::receivables
