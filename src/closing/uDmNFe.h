#pragma once
// TdmNFe: holds the NF-e/NFC-e component and configures it from the
// company's fiscal parameters (VENDAS_PARAMETROS) and the terminal row, and
// issues the NFC-e of a concluded sale for the closing. The certificate
// password, the CSC and the proxy password go only to the component: they
// are never written to a log, a message or the screen.
#include "closing/uEmissaoNFCe.h"
#include "nfe_componente/KitNFe.h"
#include "platform/net/DAZaRevo.h"

namespace pdv::db {
class Query;
}

#include <QStringList>
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace pdv::core {
class TDados;
}

class QPrinter;

namespace pdv::peripherals {
class TKitPosPrinter;
class TKitNFeDANFeESCPOS;
class TKitDFeReport;
class TKitNFeDANFeRL;
class TKitNFeDANFCeFortes;
}  // namespace pdv::peripherals

namespace pdv::nfe {
struct TpagCollectionItem;
}

namespace pdv::closing {

struct ServicosFechamento;
struct Desfecho;
class TDMSat;

class TdmNFe {
public:
    explicit TdmNFe(pdv::core::TDados& dados);
    ~TdmNFe();

    pdv::dfe::TKitNFe KitNFe;
    std::unique_ptr<pdv::peripherals::TKitPosPrinter> KitPosPrinter1;
    std::unique_ptr<pdv::peripherals::TKitNFeDANFeESCPOS> KitNFeDANFeESCPOS1;
    // Page layouts: the A4 DANFE of an NF-e (margins 5 mm), the NFC-e on an
    // A4 sheet (QR code and logo beside the texts, items on one line, no tax
    // line, margins 0.7 mm) and on a graphic roll printer (QR code and logo
    // beside the texts, items on two lines in a monospace font, margins 4 mm
    // left and right, 5 mm top and bottom).
    std::unique_ptr<pdv::peripherals::TKitNFeDANFeRL> KitNFeDANFeRL1;
    std::unique_ptr<pdv::peripherals::TKitNFeDANFCeFortes> KitNFeDANFCeFortesA41;
    std::unique_ptr<pdv::peripherals::TKitNFeDANFCeFortes> DANFCeFortesBobina;
    // Called before a page printout is spooled; tests turn the printer into
    // a PDF file so no real queue is touched.
    std::function<void(QPrinter&)> OnConfigurarImpressora;

    // The NFC-e receipt on the ESC/POS roll printer, configured from the
    // terminal row (model, port, speed, columns, spacing, margins). A port
    // takes one open at a time (a USB printer), so with the start-up's
    // printer handed in (`impressora`) the receipt prints through that one,
    // lent with the receipt's settings until the printout is over; otherwise
    // through the module's own.
    void ImpressoraBobina(const QString& tipo = QStringLiteral("NFCe"));
    // The terminal's cash drawer when its USAGAVETA is 'S': it hangs on the
    // roll printer, so a page printer (TIPOIMPRESSORA 1 or 3) opens none;
    // kicked through the receipt's printer. A printer that cannot be reached
    // throws its error.
    void AbreGavetaDoTerminal();
    // The A4 DANFE of an NF-e: PDF folder PATHPDF_NFE, credit lines of
    // CONFIG, the company's logo.
    void ImpressoraA4NFe(const QString& tipo = QStringLiteral("NFe"));
    // The NFC-e on a page printer (A4) or a graphic roll printer: PDF folder
    // PATHPDF, the terminal's IMPRESSORA_FORTESREPORT (empty: the default
    // printer), preview when its IMPRIME_PREVIEW is 'S'.
    void ImpressoraA4NFCe(const QString& tipo = QStringLiteral("NFCe"));
    void ImpressoraGraficoNFCe(const QString& tipo = QStringLiteral("NFCe"));

    // Tipo "NFe" or "NFCe". Throws "Configure os parâmetros para emissão do
    // NFe/NFCe!" when the company has no parameters row.
    void ConfiguraNFe(const QString& Tipo);
    // Code page ordinal by name (pcNone, pc437, pc850, pc852, pc860, pcUTF8,
    // pc1252); -1 for another text.
    static int StrToPaginaCodigo(const QString& nome);
    // Text of the status dialog per component state; empty when idle.
    static QString TextoStatus(pdv::nfe::TStatusKitNFe st);
    // AGUARDAR / INTERVALO: below 1000 seconds, otherwise milliseconds.
    static unsigned Milissegundos(int valor);

    // The fiscal issue of a sale (NFC-e): checks the parameters, configures
    // the component and issues. Sending runs off the user-interface thread
    // with the status dialog when `comStatus` is true.
    RetornoNFCe EmiteNFCeDaVenda(int venda, bool comStatus = true);
    // The CF-e of a sale for a company that issues through SAT ('S') or MF-e
    // ('M'), through the SAT module handed to this one (`sat`).
    RetornoNFCe EmiteCFeDaVenda(int venda, bool comStatus = true);
    // The SAT module of this terminal, made by the start-up and owned there;
    // null: a CF-e stops with "O módulo SAT não foi iniciado neste terminal.".
    TDMSat* sat = nullptr;
    // The start-up's receipt printer: the NFC-e roll receipt and the drawer,
    // and the DAV receipt printed after an NFC-e whose items were given
    // substitutes; null: the module's own printer, and one of this
    // terminal's row for the DAV receipt.
    pdv::peripherals::TDMImpressao* impressora = nullptr;
    // The receipt's roll printer and layout lent to a printout of the
    // closing made outside this module (the bank PIX's receipt) while the
    // guard lives: the start-up's printer when one was handed in, else the
    // module's own; given back as it was at the guard's end.
    class BobinaEmprestada {
    public:
        explicit BobinaEmprestada(TdmNFe& dm);
        ~BobinaEmprestada() { dm_.DevolveBobina(); }
        BobinaEmprestada(const BobinaEmprestada&) = delete;
        BobinaEmprestada& operator=(const BobinaEmprestada&) = delete;
        pdv::peripherals::TKitPosPrinter& impressora;
        pdv::peripherals::TKitNFeDANFeESCPOS& recibo;

    private:
        TdmNFe& dm_;
    };

    // The NFC-e receipt of a stored XML (NFe or nfeProc) as a one-page PDF:
    // the lines the roll printer would print, in a monospace font, and the
    // QR code as a picture. Throws with a Portuguese message when the XML
    // holds no NFC-e.
    QByteArray PdfDANFCe(const QString& xml);
    // The A4 DANFE of a stored NF-e (model 55) as a PDF.
    QByteArray PdfDANFe(const QString& xml);

    // Prints a stored document. `situacao` is the record's letter: '3' or
    // 'C' prints it marked as cancelled; '2' or 'T' also writes its PDF
    // (PATHPDF), except on a terminal that prints on the roll
    // (TIPOIMPRESSORA 2). Tipo "NFCe" or "NFe"; the three amounts are the
    // approximate taxes of the receipt (Lei 12.741/12).
    void ImprimirNFe(const QString& xml, const QString& situacao, const QString& tipo, pdv::Currency vTribFed,
                     pdv::Currency vTribMun, pdv::Currency vTribEst);
    // Reprint of an authorised or contingency NFC-e found by its access key.
    void ReimprimeNFCe(const QString& chave);
    // The same by the record's key (NFCE_MASTER.CODIGO), as the sale
    // screen's reprint list names it: a number alone may belong to another
    // series or company.
    void ReimprimeNFCePorCodigo(int codigo);
    // Path of the last PDF written by ImprimirNFe (empty when none).
    QString UltimoPDF() const { return ultimoPDF_; }

    // Stores the authority's answer in the fiscal record and commits.
    void AtualizaNFe(int codigo, const QString& chave, const QString& protocolo, const QString& xml,
                     const QString& situacao, const QString& flag);
    void AtualizaNFCe(int codigo, const QString& chave, const QString& protocolo, const QString& xml,
                      const QString& situacao, const QString& flag);

    // Fiscal events and voiding (uDmNFe.Eventos.cpp). No screen calls them.
    //
    // Cancels the authorised document `xml` of fiscal record `codigo` (table
    // of `tipo`, "NFe" or "NFCe"): on the authority's 135 or 155 the
    // procEventoNFe is kept in the event folder, then the record gets the
    // cancellation's protocol and `situacao`. Every failure raises
    // std::runtime_error "Falha técnica no Cancelamento: " + its reason.
    void CancelaNFe(const QString& xml, const QString& justificativa, const QString& situacao, const QString& tipo,
                    int codigo);
    // Voids numbers `numeroInicial`..`numeroFinal` of a series: true when the
    // authority voided them (102, procInutNFe kept) or had them voided
    // already (256, 563). Another answer raises status + "|" + reason.
    bool Inutilizar(const QString& justificativa, const QString& cnpj, const QString& tipo, int numeroFinal,
                    int numeroInicial, int serie, int modelo, int ano);
    // Sends correction letter `sequencia` of access key `chave` and prints
    // it through the layout of `tipo`. A refusal raises "Erro:" + line break
    // + the authority's reason.
    void CartaCorrecao(const QString& chave, const QString& cnpj, const QString& tipo, const QString& correcao,
                       int sequencia);
    // Asks the authority for the situation of `xml`; when authorised (100,
    // 150) the record `codigo` gets its key, protocol and nfeProc, the XML
    // file is saved and the A4 PDF written. Otherwise raises "Status:" + line
    // break + status + "-" + reason.
    void RecuperaNFe(int codigo, const QString& xml, const QString& tipo, pdv::Currency vTribFed,
                     pdv::Currency vTribMun, pdv::Currency vTribEst);

    // Card brand (tBand, YA06) of a network or brand name.
    static pdv::nfe::TpcnBandeiraCartao DeduzirBandeiraNFCe(const QString& nome);
    // Acquirer CNPJ (YA05) of a network name; empty when unknown.
    static QString DeduzirCNPJPorBandeiraNFCe(const QString& nome);
    // Fills the card payment's integration (YA04a) and acquirer CNPJ from
    // the TEF answer: the acquirer CNPJ of its fiscal data, else its network
    // name.
    static void DeduzirCredenciadoraNFCe(pdv::nfe::TpagCollectionItem& pag, const QString& cnpjCredenciadora,
                                         const QString& nomeRede);
    // Card administrator code of a CF-e payment (cAdmC): the TEF answer's
    // acquirer code when numeric, else by the network name; 999 others.
    static int DeduzirCredenciadoraSAT(const QString& codigoCredenciadora, const QString& nomeRede);

    // Registry query (consCad) of a CPF (up to 11 characters) or CNPJ in a
    // state. Returns the answer's reason; empty on any failure. When the
    // main data module's person (qryPessoas) is being edited or inserted it
    // gets the answer's tax regime and state registration.
    QString ConsultaIE(const QString& documento, const QString& uf);

    // The module's mail component (3 attempts, UTF-8 text).
    pdv::net::TDAZaRevo DAZaRevo1;
    // Lets the screen process its events while a message goes out.
    void DAZaRevo1MailProcess();
    // E-mails a stored document (its XML and, for an NFC-e, the receipt as
    // PDF) to `email`, or to the company's own address when `email` is
    // empty; nothing when the company has no e-mail address. The sender is
    // the company (FANTASIA, else RAZAO) with the account of the e-mail
    // settings; `cliente` only names the subject. Failures raise
    // pdv::net::MailError or std::runtime_error with a Portuguese message.
    void EnviarEmal(const QString& email, const QString& numero, const QString& cliente, const QString& xml);

    // Extra settings of the test or the installation applied after every
    // ConfiguraNFe (CA file of the authority, service table).
    std::function<void(pdv::dfe::TKitNFe&)> ajustes;

private:
    // The roll printer of the receipt: the start-up's, lent (its settings
    // kept) the first time after a DevolveBobina, or the module's own.
    pdv::peripherals::TKitPosPrinter& Bobina();
    // The start-up's printer given back closed, with its settings, and the
    // layout back on the module's own printer; nothing when none was lent.
    void DevolveBobina() noexcept;
    // Held by every printout that may configure the roll receipt.
    struct FimDaBobina {
        TdmNFe& dm;
        ~FimDaBobina() { dm.DevolveBobina(); }
    };
    struct AjustesDaPartida;
    std::unique_ptr<AjustesDaPartida> emprestada_;
    // ConfiguraNFe from the company's parameters row already read.
    void ConfiguraNFe(const pdv::db::Query& parametros, const QString& Tipo);
    int TipoImpressoraTerminal();
    void CriarLayoutsPagina();
    void LinhasDeCreditoELogo(pdv::peripherals::TKitDFeReport& danfe, const char* colunaPdf);
    void ImpressoraPaginaNFCe(pdv::peripherals::TKitNFeDANFCeFortes& danfe);
    // The NFC-e layout of the terminal's printer kind (TIPOIMPRESSORA 1 A4,
    // 3 graphic roll, anything else the ESC/POS roll); true for a page layout.
    bool ImpressoraDoTerminal(int tipoImpressora);
    pdv::core::TDados& dados_;
    QString ultimoPDF_;
};

// The closing's view of an NFC-e outcome, with its text: authorised, already
// issued or in contingency is Feito; cancelled, denied or rejected by the
// authority is Recusado; an offline document that breaks the authority's
// rules is Pendente (its record stays open, the sale too).
Desfecho DesfechoDaNFCe(const RetornoNFCe& r);

// Installs the NFC-e issue as the closing's fiscal seam, answering
// DesfechoDaNFCe; an error of the issue reaches the closing as ErroFechamento
// prefixed "Erro ao transmitir venda: " (stops with their own text pass
// unchanged).
void RegistraEmissaoNFCe(ServicosFechamento& servicos, TdmNFe& dm);

// Runs an exchange with the authority or a fiscal device on a worker thread
// while the screen keeps painting; the status window with `texto` appears
// only when the exchange is still running after a short moment. Rethrows
// what the exchange threw.
void ExecutaComStatus(const QString& texto, const std::function<void()>& f);

// Start-up: the CF-e sends this terminal left without a stored answer
// (record 'O' with its session) are asked of the device; an emitted CF-e is
// recorded, a session the device never received is forgotten. The messages
// of the sends whose fate is still unknown.
// Nothing is asked without a SAT module.
QStringList ResolveCFePendentes(pdv::core::TDados& dados, TDMSat* sat);

}  // namespace pdv::closing

