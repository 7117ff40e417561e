#pragma once
// A shop issuing CF-e through the stand-in SAT device library: the
// activation code and the software house's signature in the parameters row
// of company 1, the software house's CNPJ, and a cash terminal loading the
// library. Header-only, for the tests that meet the device at the closing.
#include "support/TestDb.h"

#include <QString>

#include <string>

namespace pdv::test {

// The signature of the software house that the stand-in device accepts.
inline const std::string kAssinaturaAC = std::string(342, 'A') + "==";

inline void LojaEmissoraSat(pdv::db::Connection& db, const QString& terminal, const QString& bibliotecaSat)
{
    db.execute("update VENDAS_PARAMETROS set VERSAODF = 4, TIPO_APLICATIVO = 'S', CODIGO_ATIVACAO = '123456789', "
               "CODIGO_VINCULACAO = :s, CFE_VERSAO = '0,07' where EMPRESA = 1",
               {{"s", QString::fromStdString(kAssinaturaAC)}});
    db.execute("update or insert into CONFIG (CODIGO, CNPJ, EMPRESA) values (1, '16.716.114/0001-72', 'PDV Sistema') "
               "matching (CODIGO)");
    db.execute("update VENDAS_TERMINAIS set TIPO_SAT_DLL = 'satDinamico_cdecl', CAMINHO_SAT_DLL = :l where NOME = :n",
               {{"l", bibliotecaSat}, {"n", terminal}});
}

}  // namespace pdv::test
