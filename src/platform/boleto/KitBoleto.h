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
#include <QImage>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <stdexcept>
#include <vector>

class QPrinter;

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
    // Kept with the settings; the width a "nosso número" may have is the
    // bank layout's own (a longer one raises instead of being cut).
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

    // Reads the settings kept in an INI file of our own (UTF-8, or
    // Windows-1252 when the bytes are not valid UTF-8; "chave=valor" lines;
    // ";" or "#" start a comment; key names compared without case):
    //   [Cedente]  the TKitCedente fields by name (NomeCedente, CNPJCPF,
    //              CodigoCedente, Convenio, Agencia, ... Telefone)
    //   [Banco]    TipoCobranca (a TKitTipoCobranca name, e.g. cobBradesco),
    //              TamanhoMaximoNossoNum
    //   [Boleto]   LayoutRemessa (c240 | c400), DirArqRetorno, DirArqRemessa,
    //              DirLogos, DirLogRegistro
    //   [Report]   LayOut (a NomesLayOut() name), NomeArquivo, SoftwareHouse,
    //              PrinterName, MostrarPreview (S/N, 1/0, true/false)
    // Absent keys keep their values; unknown sections and keys are ignored.
    // A missing file or a bad value raises BoletoError naming the key and
    // line, and then nothing of the file is applied.
    void LerConfiguracao(const QString& arquivoIni);

    // Bank layout: raises BoletoError with a Portuguese message when the bank
    // is not supported or the payee/title data the layout needs is missing.
    QString MontarCampoNossoNumero(const TKitTitulo& t) const;   // printed form
    QString MontarCodigoBarras(const TKitTitulo& t) const;       // 44 digits
    static QString MontarLinhaDigitavel(const QString& codigoBarras);  // 47 digits, formatted
    // Fills CodigoBarras, LinhaDigitavel and NossoNumeroFormatado of every title.
    void Preparar();

    // One page per title (carnê layouts: three per page; a title with Verso
    // adds its back page) into Report.NomeArquivo.
    void GerarPDF();
    // Prints every title on Report.PrinterName (system print queue; empty =
    // the default printer). Report.MostrarPreview is not acted on: there is
    // no preview window, the pages go to the printer.
    void Imprimir();
    // Called by Imprimir after the printer is chosen and before anything is
    // drawn: a screen can adjust copies or trays; tests switch the printer
    // to PDF output into a file so no real queue is touched.
    std::function<void(QPrinter&)> OnConfigurarImpressora;

    // The pages as Imprimir and GerarPDF draw them (same routine), for
    // checking on screen or in tests. Fills the titles' codes first.
    int QuantidadePaginas() const;
    QImage RenderizarPagina(int pagina, int dpi = 300);
    // Sends the slips (as one PDF) through MAIL.
    void EnviarEmail(const QString& para, const QString& assunto, const QStringList& mensagem,
                     bool enviarAnexoPDF = true);

    // Registration of the titles at the bank's web service: raises
    // BoletoError "Registro de boletos por web service não disponível para
    // o banco configurado." (no bank API is carried).
    bool EnviarBoleto();
};

// Due-date factor (FEBRABAN): days since 07/10/1997, restarted at 1000 on
// 22/02/2025 (10000 days) and every 9000 days after. 0 for a null date;
// negative before the base date (MontarCodigoBarras refuses both).
int FatorVencimento(const QDate& vencimento);
// Check digits used by the layouts.
int Modulo10(const QString& digitos);
int Modulo11CodigoBarras(const QString& digitos);  // 2..9 weights, 0/10/11 -> 1

// Interleaved 2 of 5 (the FEBRABAN bar code symbology): element widths in
// narrow units (1 or 3), bar first, start "1111" and stop "311" included.
// Raises BoletoError for an odd count or a non-digit.
std::vector<int> ModulosI25(const QString& digitos);

}  // namespace pdv::boleto
