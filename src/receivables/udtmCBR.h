#pragma once
// TdtmCBR: the bank-slip ("boleto") data module. Configures the bank-slip
// component from the company's collection settings (CBR_CONFIG), turns a
// receivable into a title of the component, and e-mails the printed slips.
// The key classes give the next keys of the remittance and return tables.
#include "platform/boleto/KitBoleto.h"
#include "platform/money/currency.h"
#include "platform/net/DAZaRevo.h"

#include <QDate>
#include <QString>

#include <functional>
#include <stdexcept>

namespace pdv::core {
class TDados;
}
namespace pdv::db {
class Connection;
}

namespace pdv::receivables {

// The company's collection settings as ConfigurarBoleta last read them.
struct TCbrConfig {
    QString CNAB, TIPOCOBRANCA, CODBANCO, AGENCIA, AGENCIAD, CONTA, CONTADIG, CODCEDENTE, CONVENIO, CARTEIRA,
        MODALIDADE, ESPECIEDOC, COBMOEDA, LOCALPAGTO, INSTRUCAO1, INSTRUCAO2, DIRRECEBE, DIRENVIA;
};

// One receivable (CRECEBER) with its debtor's register (PESSOA).
struct TReceberBoleto {
    int CODIGO = 0;
    QString NBOLETO;
    QDate DATA, DTVENCIMENTO;
    pdv::Currency VALOR;
    QString RAZAO, CNPJ, ENDERECO, NUMERO, COMPLEMENTO, BAIRRO, MUNICIPIO, UF, CEP, EMAIL1;
};

// What the e-mail settings hold (server, account, encryption).
struct TContaEmail {
    QString usuario, Senha, servidor, porta;
    bool SSL = false, TLS = false;
};

class TCbrTIT {
public:
    explicit TCbrTIT(pdv::db::Connection& db) : db_(db) {}
    int GetNewID();  // next ID_CBR_TITULOS
private:
    pdv::db::Connection& db_;
};

class TCbrREMESSA {
public:
    explicit TCbrREMESSA(pdv::db::Connection& db) : db_(db) {}
    qint64 GetNewID();  // next ID_CBR_REMESSA
private:
    pdv::db::Connection& db_;
};

class TCbrRETORNO {
public:
    explicit TCbrRETORNO(pdv::db::Connection& db) : db_(db) {}
    int GetNewIDCBR_RETORNO();
    int GetNewIDCBR_RETORNO_TITULOS(int vID_CBR_RETORNO);
private:
    pdv::db::Connection& db_;
};

class TdtmCBR {
public:
    explicit TdtmCBR(pdv::core::TDados& dados);
    TdtmCBR(const TdtmCBR&) = delete;
    TdtmCBR& operator=(const TdtmCBR&) = delete;

    pdv::boleto::TKitBoleto KitBoleto1;  // linked to DAZaRevo1
    pdv::net::TDAZaRevo DAZaRevo1;
    TCbrConfig Config;
    TCbrTIT CbrTIT;
    TCbrREMESSA CbrREMESSA;
    TCbrRETORNO CbrRETORNO;

    // Reads the company's CBR_CONFIG row and configures the component
    // (remittance layout, bank, payee, folders). Raises std::runtime_error
    // with the Portuguese message when the row or a folder is missing.
    void ConfigurarBoleta();

    // Appends the title of one receivable to the component's list (after
    // ConfigurarBoleta).
    pdv::boleto::TKitTitulo& IncluiTitulo(const TReceberBoleto& r);

    // E-mails the titles in the component to `email` (the company's own
    // address when empty) for customer `Cliente`. Nothing is sent when the
    // company has no e-mail address; failures raise.
    void EnviarEmal(const QString& email, const QString& Cliente);
    // The e-mail settings EnviarEmal uses; by default the configuration
    // rows' (EMAILHOST, EMAILUSER, ...), password deciphered.
    std::function<TContaEmail()> LerContaEmail;

    // Writes a new remittance row of the company with the settings'
    // defaults and its next key; returns its identifier (a GUID in braces).
    QString NovaRemessa();

private:
    pdv::core::TDados& dados_;
};

}  // namespace pdv::receivables
