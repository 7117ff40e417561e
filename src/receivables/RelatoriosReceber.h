#pragma once
// Page printouts of the receivables: the settlement receipts on a roll
// ("RelReciboBobina.fr3", "RelReciboBobinaLote.fr3"), the list of
// receivables ("RelReceber.fr3") and the order behind a receivable
// ("RelPedidoVenda.fr3", "RelPedidoVendaEntrega.fr3"). The row sets carry the
// names the templates read them by; values are formatted Brazilian texts.
#include "platform/report/Relatorio.h"
#include "receivables/Receber.h"

#include <vector>

namespace pdv::core {
class TDados;
}

namespace pdv::receivables {

// Registers the layouts with the report layer (once).
void RegistraRelatoriosReceber();

// " SITUAÇÃO:" + tab + " | ORDENADO: " + column caption.
QString ParametroRelatorio(AbaSituacao situacao, int coluna);

pdv::report::Dados DadosRecibo(pdv::core::TDados& d, int recibo);
pdv::report::Dados DadosReciboLote(pdv::core::TDados& d, int lote, int cliente);
pdv::report::Dados DadosReceber(pdv::core::TDados& d, const std::vector<LinhaReceber>& linhas, const QString& parametro);
pdv::report::Dados DadosPedido(pdv::core::TDados& d, int venda, const QString& parametro);

// The template from the "Relatorio" folder beside the program, composed and
// shown in the report preview.
void MostraRelatorio(const QString& modelo, const pdv::report::Dados& dados);
// The composed document (tests write it as PDF).
pdv::report::Documento ComporRelatorio(const QString& modelo, const pdv::report::Dados& dados);

}  // namespace pdv::receivables
