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
#include <optional>
#include <string_view>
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

// Operations of the bank's registration web service.
enum class TKitOperacaoWeb { tpInclui };

// Where the bank's registration service is: both addresses come from the
// settings file ([WebService]); none is built in.
struct TKitWebService {
    QString URLToken;     // OAuth client-credentials token service
    QString URLRegistro;  // the titles are POSTed here
    QString ArquivoCA;    // extra trusted roots (PEM), beside the system ones
    int TimeoutMs = 30000;
};

// The company's credentials at the bank (BOLETO_PARAMETROS).
struct TKitCredenciaisWeb {
    QString ClientID;
    QString ClientSecret;  // never shown or logged
    QString KeyUser;       // never shown or logged
    bool IndicadorPix = false;
};

struct TKitRejeicaoWeb {
    QString Campo, Codigo, Versao, Mensagem, Ocorrencia, Valor;
};

// The title as the bank registered it (present when it has a bar code).
struct TKitTituloRetorno {
    QDate vencimento_titulo, data_processamento, data_emissao;
    QString tipo_carteira_titulo, nosso_numero, seu_numero, especie, codigo_barras, numero_linha_digitavel,
        local_pagamento, uso_banco, texto_informacao_cliente_beneficiario;
    pdv::Currency valor_titulo, valor_desconto, valor_outra_deducao, valor_juro_multa, valor_outro_acrescimo,
        valor_total_cobrado;
};

// One answer of the registration service.
struct TKitRetornoWeb {
    QString Cod_Retorno, Msg_Retorno, Ori_Retorno;
    long HTTP_Result = 0;
    QString JSON;  // the answer's body on one line
    std::vector<TKitRejeicaoWeb> ListaRejeicao;
    struct {
        QString Versao, Autenticacao, Usuario_Servico, Usuario, Operacao, Indice, Sistema_Origem, Agencia, ID_Origem,
            ID_Processo;
        QDateTime Data_Hora;
    } Header;
    struct {
        QString Excessao;
    } DadosRet;
    struct {
        QString Origem_Retorno, NSU;
    } ControleNegocial;
    struct {
        QDate Data;
        QString Hora;
    } Comprovante;
    struct {
        QString Codigo_Barras, Linha_Digitavel, Nosso_Numero, URL;
    } IDBoleto;
    struct {
        QString Numero_Documento;
        QDate Data_Vencimento;
        std::optional<pdv::Currency> Valor;
    } ConsultaBoleto;
    std::optional<TKitTituloRetorno> TituloRet;

    bool Recusado() const { return !ListaRejeicao.empty() || HTTP_Result < 200 || HTTP_Result > 299; }
};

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
    //   [WebService] URLToken, URLRegistro (https addresses of the bank's
    //              registration service), ArquivoCA, TimeoutMs (1000..300000)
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

    // Registration of the titles at the bank's web service (Operacao, only
    // the inclusion): for each title, a client-credentials token from
    // WebService.URLToken and then the title posted as JSON to
    // WebService.URLRegistro. Each answer is read and checked against the
    // title it answers (our number, amount, due date) before it is kept:
    // the answers of the titles done so far stay in RetornoWeb also when a
    // later one fails. Raises BoletoError when no address is configured, the
    // bank cannot be reached, or an answer is unreadable or does not match
    // its title; the credentials never appear in a message.
    //
    // Each title's registration is written down in DirLogRegistro (one
    // owner-only file per title, flushed to disk) before it is posted, and
    // again with the bank's checked answer. So a run stopped after the bank
    // registered a title but before its answer arrived or was kept does not
    // register it twice: a title written down as sent without an answer is
    // first looked up at the bank by our number (GET URLRegistro/<our
    // number>); the bank's copy, checked as a registration's answer, is
    // taken, and only a title the bank says it does not know is posted
    // again. A title written down as registered is not sent again: its
    // recorded answer, checked again, goes into RetornoWeb.
    TKitOperacaoWeb Operacao = TKitOperacaoWeb::tpInclui;
    TKitWebService WebService;
    std::vector<TKitRetornoWeb> RetornoWeb;
    void EnviarBoleto(const TKitCredenciaisWeb& credenciais);
};

// An answer of the registration service as it came (HTTP status and body):
// the fields the bank filled. Raises BoletoError when the body is not a JSON
// object (or nests too deep).
TKitRetornoWeb LerRetornoRegistro(std::string_view corpo, long statusHttp);
// Why the answer is not the registration of `titulo` (our number, amount or
// due date differ, or a bar code that is not one); nothing when it is. A
// refusal (rejections) is an answer about the title too and is not judged
// here.
std::optional<QString> ConfereRetornoRegistro(const TKitTitulo& titulo, const TKitRetornoWeb& r);
// The JSON body posted for `titulo`.
std::string CorpoRegistro(const TKitBoleto& boleto, const TKitTitulo& titulo, bool indicadorPix);

// The bank's answer to the look-up of a title by our number: nothing when the
// bank says it does not know the title (HTTP 404 with a JSON body), the
// bank's copy of the registration when it has it (2xx without rejections,
// read as LerRetornoRegistro reads it and still to be checked against the
// title). Anything else says neither, and raises BoletoError.
std::optional<TKitRetornoWeb> LerRetornoConsulta(std::string_view corpo, long statusHttp);

// What is written down about one title's registration.
enum class TKitSituacaoRegistro {
    srEnviando,    // about to be posted, or posted with no answer kept
    srRegistrado,  // the bank's checked answer is in Resposta
    srRecusado,    // the bank refused it (4xx); it may be sent again
};

struct TKitAnotacaoRegistro {
    TKitSituacaoRegistro Situacao = TKitSituacaoRegistro::srEnviando;
    QString NossoNumero, NumeroDocumento;
    pdv::Currency Valor;
    QDate Vencimento;
    QDateTime Momento;  // when it was written down (local time)
    QString CodigoBarras, LinhaDigitavel;  // of the registration
    long HTTP_Result = 0;                  // the bank's answer (registered or refused)
    QString JSON;
};
// As written to the file (JSON, UTF-8).
std::string CorpoAnotacaoRegistro(const TKitAnotacaoRegistro& a);
// Raises BoletoError when `corpo` is not such a record.
TKitAnotacaoRegistro LerAnotacaoRegistro(std::string_view corpo);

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
