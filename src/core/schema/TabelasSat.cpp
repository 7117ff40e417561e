// The CF-e through a SAT device or an MF-e: the terminal's device library
// (calling convention, path, model) and the integrator's exchange folders,
// and the company's CF-e layout version and folders.
#include "core/schema/Schema.h"

namespace pdv::core::schema {

namespace tabelas_sat {
constexpr int kVersao = 7;
constexpr Column text(const char* name, int n) { return {.name = name, .type = Varchar(n), .since = kVersao}; }

std::vector<Table> tabelasSat()
{
    return {
        {.name = "VENDAS_TERMINAIS",
         .columns = {text("TIPO_SAT_DLL", 30), text("CAMINHO_SAT_DLL", 200), text("MODELO_SAT_DLL", 30),
                     // Folders of the MF-e integrator on this machine; empty:
                     // "Integrador/Input" and "Integrador/Output" beside the program.
                     text("PASTA_INTEGRADOR_INPUT", 200), text("PASTA_INTEGRADOR_OUTPUT", 200)}},
        // The session number of the CF-e sale sent for this record, written
        // before the exchange: a record left 'O' with it is asked of the
        // device (ConsultarNumeroSessao) before any new send.
        {.name = "NFCE_MASTER", .columns = {{.name = "SAT_SESSAO", .type = Integer, .since = 23}}},
        {.name = "VENDAS_PARAMETROS",
         .columns = {text("CFE_VERSAO", 10), text("PASTA_CFE_SCHEMA", 200), text("PASTA_CFE_VENDA", 200),
                     text("PASTA_CFE_CANCELAMENTO", 200), text("PASTA_CFE_ENVIO", 200)}},
    };
}

}  // namespace tabelas_sat

std::vector<Table> tabelasSat() { return tabelas_sat::tabelasSat(); }

}  // namespace pdv::core::schema
