#pragma once
// TKitBoleto: the bank-slip ("boleto") component. Holds the payee (Cedente)
// and bank settings and a list of titles; builds each title's bar code,
// digit line ("linha digitável") and "nosso número" by the bank's layout
// (FEBRABAN 44-position bar code, Interleaved 2 of 5), renders the slips as
// PDF pages and prints or e-mails them.
//
// Bank layouts carried: Banco do Brasil (001), Bradesco (237), Itaú (341),
// Caixa (104, SIGCB), Santander (033), Sicoob (756). Another bank raises
// "Banco não suportado para emissão de boletos.".
#include "platform/money/currency.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <stdexcept>

namespace pdv::net {
class TDAZaRevo;
}

namespace pdv::boleto {

class BoletoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Names as stored in CBR_CONFIG.TIPOCOBRANCA.
enum class TKitTipoCobranca {
    cobNenhum,
    cobBancoDoBrasil,
    cobBradesco,
    cobItau,
    cobCaixaEconomica,
    cobSantander,
    cobBancoobSicoob,
};
QString TipoCobrancaToStr(TKitTipoCobranca t);
// Exact member name; false (and cobNenhum) for any other text.
bool StrToTipoCobranca(const QString& nome, TKitTipoCobranca& t);

enum class TKitLayoutRemessa { c240, c400 };

// Page layouts, in the order the settings store their position.
enum class TKitBolLayOut {
    lPadrao, lCarne, lFatura, lPadraoEntrega, lReciboTopo, lPadraoEntrega2,
    lFaturaDetal, lTermica80mm, lPadraoPIX, lPrestaServicos, lCarneA5,
};
QStringList NomesLayOut();  // the 11 names above, in order

enum class TKitCodigoMora { cjValorDia, cjTaxaMensal, cjIsento };

struct TKitCedente {
    QString NomeCedente, FantasiaCedente, CNPJCPF;
    QString CodigoCedente, Convenio, Modalidade;
    QString Agencia, AgenciaDigito, Conta, ContaDigito;
    QString Logradouro, NumeroRes, Complemento, Bairro, Cidade, CEP, UF, Telefone;
};

struct TKitBanco {
    TKitTipoCobranca TipoCobranca = TKitTipoCobranca::cobNenhum;
    int TamanhoMaximoNossoNum = 7;
    int Numero() const;    // 1, 237, 341, 104, 33, 756; 0 for cobNenhum
    QString Nome() const;  // printed in the slip header
};

struct TKitSacado {
    QString NomeSacado, CNPJCPF, Logradouro, Numero, Complemento, Bairro, Cidade, UF, CEP, Email;
};

struct TKitTitulo {
    QDate Vencimento, DataDocumento;
    QDateTime DataProcessamento;
    QString NumeroDocumento, EspecieDoc, EspecieMod, Carteira, NossoNumero, LocalPagamento;
    bool Aceite = false;
    pdv::Currency ValorDocumento, ValorAbatimento, ValorMoraJuros, ValorDesconto;
    double PercentualMulta = 0;
    QDate DataMoraJuros, DataDesconto, DataAbatimento, DataProtesto;  // null: none
    TKitCodigoMora CodigoMora = TKitCodigoMora::cjIsento;
    int OcorrenciaOriginal = 1;
    QString Instrucao1, Instrucao2;
    QStringList Mensagem;       // free text printed in the instructions box
    QStringList Detalhamento;   // detail lines (invoice layouts)
    int QtdePagamentoParcial = 1;
    bool ValorDivergenteAceito = false;
    QString ArquivoLogoEmp;     // logo image file of the payee
    bool Verso = false;         // print the back of the slip
    TKitSacado Sacado;

    // Filled by TKitBoleto::Preparar (or on demand by the Montar... calls).
    QString CodigoBarras, LinhaDigitavel, NossoNumeroFormatado;
};

class TKitBoleto;

// The page report linked to the component.
struct TKitBoletoReport {
    TKitBolLayOut LayOut = TKitBolLayOut::lPadrao;
    QString NomeArquivo;     // PDF written by GerarPDF
    QString SoftwareHouse;   // printed in the footer
    QString PrinterName;     // Imprimir: empty = system default printer
    bool MostrarPreview = false;
};

class TKitBoleto {
public:
    TKitBoleto();
    ~TKitBoleto();

    TKitCedente Cedente;
    TKitBanco Banco;
    TKitLayoutRemessa LayoutRemessa = TKitLayoutRemessa::c240;
    QString DirArqRetorno, DirArqRemessa, DirLogos, DirLogRegistro;
    TKitBoletoReport Report;
    pdv::net::TDAZaRevo* MAIL = nullptr;  // linked mail component (not owned)

    std::deque<TKitTitulo> ListadeBoletos;  // stable references on append
    TKitTitulo& CriarTituloNaLista();
    void Clear() { ListadeBoletos.clear(); }

    // Reads the settings kept in an INI file (sections [Cedente], [Banco],
    // [Boleto], [Report]); absent keys keep their values.
    void LerConfiguracao(const QString& arquivoIni);

    // Bank layout: raises BoletoError with a Portuguese message when the bank
    // is not supported or the payee/title data the layout needs is missing.
    QString MontarCampoNossoNumero(const TKitTitulo& t) const;   // printed form
    QString MontarCodigoBarras(const TKitTitulo& t) const;       // 44 digits
    static QString MontarLinhaDigitavel(const QString& codigoBarras);  // 47 digits, formatted
    // Fills CodigoBarras, LinhaDigitavel and NossoNumeroFormatado of every title.
    void Preparar();

    // One page per title (carnê layouts: three per page) into Report.NomeArquivo.
    void GerarPDF();
    // Prints every title on Report.PrinterName (system print queue).
    void Imprimir();
    // Sends the slips (as one PDF) through MAIL.
    void EnviarEmail(const QString& para, const QString& assunto, const QStringList& mensagem,
                     bool enviarAnexoPDF = true);

    // Registration of the titles at the bank's web service: raises
    // BoletoError "Registro de boletos por web service não disponível para
    // o banco configurado." (no bank API is carried).
    bool EnviarBoleto();
};

// Due-date factor (FEBRABAN): days since 07/10/1997, restarted at 1000 on
// 22/02/2025 (10000 days).
int FatorVencimento(const QDate& vencimento);
// Check digits used by the layouts.
int Modulo10(const QString& digitos);
int Modulo11CodigoBarras(const QString& digitos);  // 2..9 weights, 0/10/11 -> 1

}  // namespace pdv::boleto
