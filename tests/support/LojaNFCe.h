#pragma once
// A shop issuing NFC-e in SP, set on the rows the closing fixture wrote.
// Header-only, for the tests that issue at the closing.
#include "support/TestDb.h"

#include <QString>

namespace pdv::test {

// The closing fixture's shop made an NFC-e issuer of SP: the company's
// address and tax regime, product 1 (the one its sales sell) with its tax
// rows and the tax-burden row of its NCM, production in the parameters row,
// and the series and first number of cash terminal `terminal`.
inline void LojaEmissoraNFCe(pdv::db::Connection& db, const QString& terminal)
{
    db.execute("update EMPRESA set CNPJ = '11.222.333/0001-81', IE = '111.222.330.446', ENDERECO = 'RUA A', "
               "NUMERO = '10', BAIRRO = 'CENTRO', CIDADE = 'SAO PAULO', UF = 'SP', CEP = '01001-000', "
               "FONE = '(11) 3333-4444', ID_UF = 35, ID_CIDADE = 3550308, CRT = 1 where CODIGO = 1");
    db.execute("insert into IBPT (CODIGO, NACIONALFEDERAL, IMPORTADOSFEDERAL, ESTADUAL, MUNICIPAL) "
               "values ('19059090', '4.20', '6.10', '18.00', '0.00')");
    db.execute("insert into PRODUTO (CODIGO, DESCRICAO, CODBARRA, UNIDADE, NCM, CFOP, CSTICMS, CSOSN, CSTS, ALIQ_ICM, "
               "ALIQ_PIS, ALIQ_COF, QTD_FISCAL, QTD_ATUAL) values (1, 'PAO DE FORMA', '7891000315507', 'UN', "
               "'19059090', '5102', '000', '102', '49', 0, 0, 0, 10, 10)");
    db.execute("update VENDAS_PARAMETROS set AMBIENTE = 0, TIPO_APLICATIVO = 'N' where EMPRESA = 1");
    db.execute("update VENDAS_TERMINAIS set SERIE = '1', NUMERACAO_INICIAL = '1' where NOME = :n", {{"n", terminal}});
}

}  // namespace pdv::test
