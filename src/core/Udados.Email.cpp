#include "core/Udados.Email.h"

#include "core/Udados.h"

#include "platform/db/Query.h"

#include <functional>
#include <stdexcept>

namespace pdv::core {

void TEmail::GetEmail(TDados& dados)
{
    // The shared parameters dataset when a screen has it open; otherwise the
    // session company's row is read on its own, so the start-up (before the
    // login has chosen a company) does not leave the shared dataset open on
    // the wrong company for the modules that open it later.
    auto& cfg = dados.qryConfig;
    pdv::db::Query proprio(dados.Conexao, QStringLiteral("select * from VENDAS_PARAMETROS where EMPRESA = :ID"));
    std::function<QString(const char*)> col;
    if (cfg.isOpen()) {
        const bool temLinha = !cfg.isEmpty() && !cfg.eof();
        col = [&cfg, temLinha](const char* nome) { return temLinha ? cfg.text(QLatin1String(nome)) : QString(); };
    } else {
        proprio.setParam(QStringLiteral("ID"), dados.idEmpresa);
        proprio.open();
        const bool temLinha = !proprio.eof();
        col = [&proprio, temLinha](const char* nome) { return temLinha ? proprio.text(QLatin1String(nome)) : QString(); };
    }

    if (col("EMAILSSL") == QLatin1String("S")) SSL = true;
    if (col("EMAILTLS") == QLatin1String("S")) TLS = true;
    usuario = col("EMAILUSER");
    const QString cifrada = col("EMAILSENHA");
    Senha = cifrada.isEmpty() ? QString() : dados.Crypt(QStringLiteral("D"), cifrada);
    servidor = col("EMAILHOST");
    porta = col("EMAILPORTA");
}

TRemetenteEmpresa RemetenteEmpresa(TDados& dados)
{
    pdv::db::Query emp(dados.Conexao, QStringLiteral("select EMAIL, FANTASIA, RAZAO from EMPRESA where CODIGO = :c"));
    emp.setParam(QStringLiteral("c"), dados.idEmpresa);
    emp.open();
    if (emp.eof()) return {};
    TRemetenteEmpresa r;
    r.email = emp.text(QStringLiteral("EMAIL")).trimmed();
    r.nome = emp.text(QStringLiteral("FANTASIA")).trimmed();
    if (r.nome.isEmpty()) r.nome = emp.text(QStringLiteral("RAZAO")).trimmed();
    return r;
}

}  // namespace pdv::core
