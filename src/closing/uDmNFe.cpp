/*
 * Configures the fiscal document component from the company's parameters, issues the document of a
 * sale, reprints stored ones and manages the receipt printer they share. A sale comes in through
 * the callback registered at the end, goes to the CF-e or the NFC-e path by the configured
 * application type, and prints on the layout chosen by the terminal's printer type. The roll
 * printer may be on loan from the start-up: its settings are saved when the loan begins and put
 * back when it ends. A layout must be selected before anything is printed, and the component
 * configured before anything is issued.
 */
#include "closing/uDmNFe.h"

#include "closing/Fechamento.h"
#include "closing/uFechaVenda.h"
#include "core/Udados.h"
#include "core/uStatus.h"
#include "platform/ui/Modal.h"
#include "nfe_componente/KitNFeConfiguracoes.h"
#include "nfe_componente/KitNFeNotasFiscais.h"
#include "peripherals/fiscal_pages/KitNFeDANFCeFortes.h"
#include "peripherals/fiscal_pages/KitNFeDANFeRL.h"
#include "peripherals/fiscal_printouts/KitNFeDANFeESCPOS.h"
#include "peripherals/posprinter/KitPosPrinter.h"
#include "peripherals/posprinter/udmImpressao.h"
#include "core/schema/Schema.h"
#include "dfe/KitDFe.Excecoes.h"
#include "nfe_componente/KitNFeWebServices.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/host/PrivateFiles.h"
#include "platform/kit/KitStr.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace pdv::closing {

using namespace pdv::dfe;
using namespace pdv::nfe;
using namespace pdv::peripherals;

namespace {

// The roll receipt of the module. A reprint of a cancelled NFC-e has no
// cancellation event at hand (the record keeps only the authorised XML), so
// the receipt itself is printed under a cancelled heading; with the event
// loaded, the event printout of the layout is used as always.
class DANFCeBobina : public TKitNFeDANFeESCPOS {
public:
    void ImprimirDANFE(const TNFe* nfe) override
    {
        // The inherited printout handles two cases: a document that is not cancelled, and a
        // cancelled one whose own event is loaded. Only a cancelled document without its event
        // goes on to the heading below.
        if (!Cancelada || EventoDoDocumento(nfe)) {
            TKitNFeDANFeESCPOS::ImprimirDANFE(nfe);
            return;
        }
        TKitPosPrinter* pp = PosPrinter();
        if (!pp) throw EKitNFeException("Componente PosPrinter não associado");
        // This path skips the inherited ImprimirDANFE, so the current document has to be set here
        // before MontarDANFE, which takes no argument.
        FpNFe = &DocumentoOuPrimeiro(nfe);
        pp->Ativar();
        // Marks where this receipt starts. If the buffer already held 3 lines and composing fails
        // at the tenth, the handler keeps the first 3 and drops the rest. The std::min there
        // covers a buffer that became shorter meanwhile, so the end iterator cannot pass the last
        // line.
        const size_t antes = pp->Buffer.Count();
        try {
            pp->Buffer.Add("</zera></ce><e><n>NFC-e CANCELADA</n></e>");
            pp->Buffer.Add("</ce><n>SEM VALOR FISCAL</n>");
            MontarDANFE();
        } catch (...) {
            // A receipt composed half-way is not left for the next print.
            std::vector<std::string> l(pp->Buffer.Linhas().begin(),
                                       pp->Buffer.Linhas().begin() + static_cast<long>(std::min(antes, pp->Buffer.Count())));
            pp->Buffer.SetLinhas(std::move(l));
            throw;
        }
        pp->Imprimir("", false, true, true, NumCopias());
    }

private:
    // The component's event list may hold the event of another document (the
    // last one sent in this run): only this document's own counts.
    bool EventoDoDocumento(const TNFe* nfe) const
    {
        // No event list, or an empty one, counts as no event. Only the first event is compared.
        if (!EventoNFe || EventoNFe->Evento.Count() == 0) return false;
        const TNFe& n = DocumentoOuPrimeiro(nfe);
        // Both sides are cut down to their digits, so an ID written with the "NFe" prefix still
        // matches the bare access key of the event.
        return pdv::OnlyNumber(EventoNFe->Evento[0].InfEvento.chNFe) == pdv::OnlyNumber(n.infNFe.ID);
    }
};

// The situation is accepted as a digit or as a letter. The match is exact, so callers trim the
// text first.
bool Cancelado(const QString& s) { return s == QLatin1String("3") || s == QLatin1String("C"); }
// A contingency record ("O") is not authorised by this test: ImprimirNFe prints it but makes no
// PDF for it.
bool Autorizado(const QString& s) { return s == QLatin1String("2") || s == QLatin1String("T"); }

// Gives the lower-case first word used by the card table lookups: " Cabal Debito" becomes "cabal".
// Empty text, or only blanks, gives an empty string, which the callers treat as no name.
QString PrimeiraPalavra(const QString& nome)
{
    const QString t = nome.trimmed().toLower();
    const qsizetype b = t.indexOf(QLatin1Char(' '));
    return b < 0 ? t : t.left(b);
}

}  // namespace

// These printer settings serve twice: they are the module printer's own, and Bobina copies most of
// them onto a borrowed printer. ImpressoraBobina later replaces those that the terminal's row
// defines.
TdmNFe::TdmNFe(pdv::core::TDados& dados)
    : KitPosPrinter1(std::make_unique<TKitPosPrinter>()),
      KitNFeDANFeESCPOS1(std::make_unique<DANFCeBobina>()),
      dados_(dados)
{
    KitPosPrinter1->PaginaDeCodigo = TKitPosPaginaCodigo::pc860;
    KitPosPrinter1->ColunasFonteNormal = 42;
    KitPosPrinter1->LinhasEntreCupons = 5;
    KitPosPrinter1->ControlePorta = true;
    KitPosPrinter1->VerificarImpressora = true;
    KitPosPrinter1->ConfigQRCode.SetTipo(2);
    KitPosPrinter1->ConfigQRCode.SetLarguraModulo(6);
    KitPosPrinter1->ConfigQRCode.SetErrorLevel(0);
    // The layout gets a plain pointer to a printer owned by this object. During a loan it points
    // to the borrowed printer instead, and DevolveBobina turns it back.
    KitNFeDANFeESCPOS1->SetPosPrinter(KitPosPrinter1.get());
    KitNFeDANFeESCPOS1->ImprimeNomeFantasia = true;
    KitNFeDANFeESCPOS1->ImprimeDescAcrescItem = false;
    KitNFeDANFeESCPOS1->SetImprimeEmUmaLinha(true);
    KitNFeDANFeESCPOS1->EspacoFinal = 5;
    CriarLayoutsPagina();
}

TdmNFe::~TdmNFe()
{
    // Ends an open loan while this object's members still exist, so the start-up's printer gets
    // its settings back and the layout stops pointing at it.
    DevolveBobina();
    // The component's DANFE is always one of the module's layouts.
    KitNFe.SetDANFE(nullptr);
}

// What the roll receipt changes on the start-up's printer, as it was before.
struct TdmNFe::AjustesDaPartida {
    // Each printer setting that Bobina or ImpressoraBobina changes has to be saved here and
    // written back in Restaura. One missing from either place would leave the start-up's printer
    // with the receipt's value after the loan.
    explicit AjustesDaPartida(const TKitPosPrinter& p)
        : modelo(p.Modelo()), porta(p.Device.Porta()), baud(p.Device.Serial.Baud), pagina(p.PaginaDeCodigo),
          colunas(p.ColunasFonteNormal), espaco(p.EspacoEntreLinhas), qrcode(p.ConfigQRCode), logo(p.ConfigLogo),
          linhasEntreCupons(p.LinhasEntreCupons), controlePorta(p.ControlePorta),
          verificar(p.VerificarImpressora), pastaImagens(p.PastaImagens)
    {
    }
    // DevolveBobina closes the port before calling this, so model, port and speed change on an
    // inactive printer.
    void Restaura(TKitPosPrinter& p) const
    {
        p.SetModelo(modelo);
        p.Device.SetPorta(porta);
        p.Device.Serial.Baud = baud;
        p.PaginaDeCodigo = pagina;
        p.ColunasFonteNormal = colunas;
        p.EspacoEntreLinhas = espaco;
        p.ConfigQRCode = qrcode;
        p.ConfigLogo = logo;
        p.LinhasEntreCupons = linhasEntreCupons;
        p.ControlePorta = controlePorta;
        p.VerificarImpressora = verificar;
        p.PastaImagens = pastaImagens;
    }
    TKitPosPrinterModelo modelo;
    std::string porta;
    int baud;
    TKitPosPaginaCodigo pagina;
    int colunas;
    uint8_t espaco;
    TKitConfigQRCode qrcode;
    TKitConfigLogo logo;
    int linhasEntreCupons;
    bool controlePorta, verificar;
    std::string pastaImagens;
};

// Gives the printer to use and starts a loan when needed. Without a start-up printer module it is
// the module's own printer and no loan exists. Otherwise emprestada_ marks the loan: a second call
// during it returns the same printer and saves nothing, because a new snapshot would record the
// receipt's settings as if they were the start-up's.
TKitPosPrinter& TdmNFe::Bobina()
{
    if (!impressora) return *KitPosPrinter1;
    TKitPosPrinter& p = impressora->KitPosPrinter1;
    if (!emprestada_) {
        // A bar or kitchen port it was left on is given back first.
        impressora->DevolvePorta();
        p.Desativar();
        // The snapshot belongs between the two steps: after DevolvePorta, so that it does not
        // record a bar or kitchen port, and before the first assignment below, so that it holds
        // the start-up's values.
        emprestada_ = std::make_unique<AjustesDaPartida>(p);
        // The receipt's own settings, as the module's printer has them.
        p.PaginaDeCodigo = KitPosPrinter1->PaginaDeCodigo;
        p.ColunasFonteNormal = KitPosPrinter1->ColunasFonteNormal;
        p.LinhasEntreCupons = KitPosPrinter1->LinhasEntreCupons;
        p.ControlePorta = KitPosPrinter1->ControlePorta;
        p.VerificarImpressora = KitPosPrinter1->VerificarImpressora;
        p.ConfigQRCode = KitPosPrinter1->ConfigQRCode;
        p.EspacoEntreLinhas = KitPosPrinter1->EspacoEntreLinhas;
        p.PastaImagens = KitPosPrinter1->PastaImagens;
        // From here the receipt layout writes to the borrowed printer. Model, port and speed are
        // not copied from the module's printer; ImpressoraBobina sets them from the terminal's
        // row.
        KitNFeDANFeESCPOS1->SetPosPrinter(&p);
    }
    return p;
}

// Ends the loan and does nothing when there is none, so it may be called repeatedly. It is
// noexcept because the destructor calls it, and a failing printer must not throw from there.
void TdmNFe::DevolveBobina() noexcept
{
    if (!emprestada_) return;
    try {
        TKitPosPrinter& p = impressora->KitPosPrinter1;
        // Receipt lines not yet printed are dropped; otherwise they would come out with the
        // start-up's next printout.
        p.Buffer.Clear();
        p.Desativar();
        emprestada_->Restaura(p);
    } catch (...) {
        // the start-up's next printout configures its printer again
    }
    // Done outside the try, so the loan ends even when the restore failed. If emprestada_ stayed
    // set, the next Bobina call would skip both the snapshot and the receipt's settings.
    emprestada_.reset();
    KitNFeDANFeESCPOS1->SetPosPrinter(KitPosPrinter1.get());
}

// Calling Bobina here takes the loan and points the receipt layout at that printer, so the two
// references handed out belong together.
TdmNFe::BobinaEmprestada::BobinaEmprestada(TdmNFe& dm)
    : impressora(dm.Bobina()), recibo(*dm.KitNFeDANFeESCPOS1), dm_(dm)
{
}

// Selects the roll layout, fills the printer and the layout from the terminal row, the company's
// parameters and the CONFIG table, and opens the port at the end. The argument is not used. When
// the terminal has no row it returns early, with the roll layout selected but the port still
// closed.
void TdmNFe::ImpressoraBobina(const QString&)
{
    TKitPosPrinter& rolo = Bobina();
    // The port stays closed while model, device and speed change; Ativar at the end opens it with
    // the new values.
    rolo.Desativar();
    KitNFe.SetDANFE(KitNFeDANFeESCPOS1.get());
    pdv::db::Query t(dados_.Conexao, QStringLiteral("select * from VENDAS_TERMINAIS where NOME = :n"));
    t.setParam(QStringLiteral("n"), dados_.nometerminal);
    t.open();
    if (t.eof()) return;
    const QString modelo = t.text(QStringLiteral("MODELO")).trimmed();
    // A model name that is not in the list, or an empty one, prints as plain text. The comparison
    // is case sensitive.
    TKitPosPrinterModelo m = TKitPosPrinterModelo::ppTexto;
    if (modelo == QLatin1String("DARUMA")) m = TKitPosPrinterModelo::ppEscDaruma;
    else if (modelo == QLatin1String("BEMATECH")) m = TKitPosPrinterModelo::ppEscBematech;
    else if (modelo == QLatin1String("ELGIN") || modelo == QLatin1String("EPSON")) m = TKitPosPrinterModelo::ppEscPosEpson;
    else if (modelo == QLatin1String("DIEBOLD")) m = TKitPosPrinterModelo::ppEscDiebold;
    else if (modelo == QLatin1String("VOX")) m = TKitPosPrinterModelo::ppEscVox;
    else if (modelo == QLatin1String("POSSTAR")) m = TKitPosPrinterModelo::ppEscPosStar;
    else if (modelo == QLatin1String("JIANG")) m = TKitPosPrinterModelo::ppEscZJiang;
    else if (modelo == QLatin1String("GPRINTER")) m = TKitPosPrinterModelo::ppEscGPrinter;
    else if (modelo == QLatin1String("EPSONP2")) m = TKitPosPrinterModelo::ppEscEpsonP2;
    rolo.SetModelo(m);
    // Device names are lower-cased as the terminal screen stores them; a
    // file path keeps its case (the file system is case sensitive).
    QString porta = t.text(QStringLiteral("PORTA")).trimmed();
    if (!porta.contains(QLatin1Char('/'))) porta = porta.toLower();
    rolo.Device.SetPorta(porta.toStdString());
    // Zero or an empty speed keeps the present one, which on a borrowed printer is the start-up's
    // speed.
    if (t.asInt(QStringLiteral("VELOCIDADE")) > 0) rolo.Device.Serial.Baud = t.asInt(QStringLiteral("VELOCIDADE"));
    // The ordinals are those of TKitPosPaginaCodigo; a name that is none of
    // them gives the module's own 860.
    const int pc = StrToPaginaCodigo(t.text(QStringLiteral("PAGINA_CODIGO")));
    rolo.PaginaDeCodigo = pc >= 0 ? static_cast<TKitPosPaginaCodigo>(pc) : TKitPosPaginaCodigo::pc860;
    bool ok = false;
    const int colunas = t.text(QStringLiteral("COLUNAS")).toInt(&ok);
    // The column is read as text: "48" gives 48, while blank, "abc", "0" and "-5" all give 42, so
    // the layout never gets a line of no width.
    rolo.ColunasFonteNormal = ok && colunas > 0 ? colunas : 42;
    const int linhas = t.text(QStringLiteral("LINHAS_ENTRE_CUPOM")).toInt(&ok);
    // Text that is not a number keeps the value set earlier; 0 is accepted as a real setting.
    if (ok) rolo.LinhasEntreCupons = linhas;
    const int espaco = t.text(QStringLiteral("ESPACO_ENTRE_LINHAS")).trimmed().toInt(&ok);
    // The printer keeps this in one byte, so the range is checked before the cast: 256 would
    // otherwise turn into 0.
    if (ok && espaco >= 0 && espaco <= 255) rolo.EspacoEntreLinhas = static_cast<uint8_t>(espaco);
    // Stored logo: key codes 32 and factor 1 when the row has no number. It
    // prints through the receipt's own logo command, so a receipt the
    // operator declines leaves no stray logo on the roll.
    auto inteiro = [&](const char* col, int padrao) {
        if (t.isNull(QLatin1String(col))) return padrao;
        bool n = false;
        const int v = t.text(QLatin1String(col)).trimmed().toInt(&n);
        // The results go into one-byte fields, so a number outside 0 to 255 counts as no number:
        // 300 or "x" in L1 gives 32, in L3 gives 1.
        return n && v >= 0 && v <= 255 ? v : padrao;
    };
    rolo.ConfigLogo.KeyCode1 = static_cast<uint8_t>(inteiro("L1", 32));
    rolo.ConfigLogo.KeyCode2 = static_cast<uint8_t>(inteiro("L2", 32));
    rolo.ConfigLogo.FatorX = static_cast<uint8_t>(inteiro("L3", 1));
    rolo.ConfigLogo.FatorY = static_cast<uint8_t>(inteiro("L4", 1));
    if (t.asInt(QStringLiteral("LARGURA_BOBINA")) > 0)
        KitNFeDANFeESCPOS1->LarguraBobina = t.asInt(QStringLiteral("LARGURA_BOBINA"));
    // A null column leaves the layout's present margin, while a stored 0 is applied as a margin of
    // zero.
    auto margem = [&](const char* col, double& campo) {
        if (!t.isNull(QLatin1String(col))) campo = t.value(QLatin1String(col)).toDouble();
    };
    margem("MARGEM_DIREITA", KitNFeDANFeESCPOS1->MargemDireita);
    margem("MARGEM_ESQUERDA", KitNFeDANFeESCPOS1->MargemEsquerda);
    margem("MARGEM_INFERIOR", KitNFeDANFeESCPOS1->MargemInferior);
    margem("MARGEM_SUPERIOR", KitNFeDANFeESCPOS1->MargemSuperior);
    KitNFeDANFeESCPOS1->ViaConsumidor = true;
    KitNFeDANFeESCPOS1->ImprimeQRCodeLateral = t.text(QStringLiteral("QRCODE_LATERAL")).trimmed() == QLatin1String("S");
    pdv::db::Query par(dados_.Conexao,
                       QStringLiteral("select PATHPDF_NFE, LOGOMARCA from VENDAS_PARAMETROS where EMPRESA = :e"));
    par.setParam(QStringLiteral("e"), dados_.idEmpresa);
    par.open();
    if (!par.eof()) {
        const QString pdf = par.text(QStringLiteral("PATHPDF_NFE")).trimmed();
        // An empty path keeps the folder the layout already has. ImprimirNFe reads that folder
        // back when the company has no PATHPDF.
        if (!pdf.isEmpty()) KitNFeDANFeESCPOS1->SetPathPDF(pdf.toStdString());
        const QString logo = par.text(QStringLiteral("LOGOMARCA")).trimmed();
        if (!logo.isEmpty()) {
            KitNFeDANFeESCPOS1->Logo = logo.toStdString();
            // A "<bmp>" picture is taken only from the logo's own folder.
            rolo.PastaImagens = QFileInfo(logo).absolutePath().toStdString();
        }
    }
    // Reads a single row, with no filter by company. The table name comes from the schema helper
    // and is put into the text because SQL parameters can stand for values only, not for names.
    pdv::db::Query cfg(dados_.Conexao, QStringLiteral("select first 1 * from %1").arg(pdv::core::schema::tabelaDeLeitura(dados_.Conexao, "CONFIG")));
    cfg.open();
    if (!cfg.eof()) {
        // Builds "EMPRESA | FONE1 FONE2" in one line; the separators stay even when the phone
        // columns are empty.
        KitNFeDANFeESCPOS1->Sistema = (cfg.text(QStringLiteral("EMPRESA")) + QStringLiteral(" | ") +
                                       cfg.text(QStringLiteral("FONE1")) + QLatin1Char(' ') + cfg.text(QStringLiteral("FONE2")))
                                          .toStdString();
        KitNFeDANFeESCPOS1->Site = cfg.text(QStringLiteral("SITE")).toStdString();
    }
    // Opened last, so that every setting above is in force, and left open: AbreGavetaDoTerminal
    // sends its command straight after this method returns.
    rolo.Ativar();
}

// A wait below 1000 is read as seconds and a larger one as milliseconds: 5 gives 5000, 999 gives
// 999000, 1000 stays 1000 and 1500 stays 1500. Negative values give 0.
unsigned TdmNFe::Milissegundos(int v) { return v < 1000 ? static_cast<unsigned>(v < 0 ? 0 : v) * 1000u : static_cast<unsigned>(v); }

// Returns the position in the list, so "pc860" gives 4 and an unknown or empty name gives -1. The
// caller casts the result to the enum, so names may not be reordered on their own.
int TdmNFe::StrToPaginaCodigo(const QString& nome)
{
    static const char* nomes[] = {"pcNone", "pc437", "pc850", "pc852", "pc860", "pcUTF8", "pc1252"};
    // The 7 is the number of names above; a name added to the list is found only if this limit
    // grows too.
    for (int i = 0; i < 7; ++i)
        if (nome.trimmed() == QLatin1String(nomes[i])) return i;
    return -1;
}

// The text of the progress window for each state of the component. States without a text give an
// empty string.
QString TdmNFe::TextoStatus(TStatusKitNFe st)
{
    switch (st) {
    case stNFeStatusServico: return QStringLiteral("Verificando Status do servico...");
    case stNFeRecepcao: return QStringLiteral("Enviando dados da NFe...");
    case stNFeRetRecepcao: return QStringLiteral("Recebendo dados da NFe...");
    case stNFeConsulta: return QStringLiteral("Consultando NFe...");
    case stNFeCancelamento: return QStringLiteral("Enviando cancelamento de NFe...");
    case stNFeInutilizacao: return QStringLiteral("Enviando pedido de Inutilização...");
    case stNFeRecibo: return QStringLiteral("Consultando Recibo de Lote...");
    case stNFeCadastro: return QStringLiteral("Consultando Cadastro...");
    case stNFeEmail: return QStringLiteral("Enviando Email...");
    case stNFeCCe: return QStringLiteral("Enviando Carta de Correção...");
    case stNFeEvento: return QStringLiteral("Enviando Evento...");
    default: return {};
    }
}

// Reads the company's row and hands it to the other overload. EmiteNFCeDaVenda already has that
// row open and calls the other one directly.
void TdmNFe::ConfiguraNFe(const QString& Tipo)
{
    pdv::db::Query c(dados_.Conexao, QStringLiteral("select * from VENDAS_PARAMETROS where EMPRESA = :e"));
    c.setParam(QStringLiteral("e"), dados_.idEmpresa);
    c.open();
    ConfiguraNFe(c, Tipo);
}

// Applies the parameters row to the one shared component; the query must be open and on its row.
// Only the exact text "NFCe" selects the consumer model, anything else configures the NF-e. Many
// settings are written only when their column is filled, so a blank column keeps what the
// component already had, from its defaults or from an earlier call.
void TdmNFe::ConfiguraNFe(const pdv::db::Query& c, const QString& Tipo)
{
    if (c.eof()) throw std::runtime_error("Configure os parâmetros para emissão do NFe/NFCe!");
    auto txt = [&](const char* col) { return c.text(QLatin1String(col)).trimmed(); };
    // Text that is not a number gives 0, so a blank column and a stored 0 look the same unless
    // isNull is asked first, as the waiting times below do.
    auto num = [&](const char* col) { return c.text(QLatin1String(col)).trimmed().toInt(); };
    auto sim = [&](const char* col) { return txt(col) == QLatin1String("S"); };
    const bool nfce = Tipo == QLatin1String("NFCe");

    auto& cfg = KitNFe.Configuracoes();
    auto& g = cfg.Geral();
    g.CamposFatObrigatorios = false;
    g.ExibirErroSchema = true;
    if (!txt("FORMATOALERTA").isEmpty()) g.SetFormatoAlerta(txt("FORMATOALERTA").toStdString());
    g.FormaEmissao = teNormal;
    const int versao = num("VERSAONFE");
    // The column holds the ordinal of the enum. The range is checked before the cast, so a number
    // outside it keeps the present version instead of becoming an enum value that does not exist.
    // The QR code version and the SSL type follow the same rule.
    if (versao >= ve200 && versao <= ve400) g.SetVersaoDF(static_cast<TpcnVersaoDF>(versao));
    g.SetModeloDF(nfce ? moNFCe : moNFe);
    // The CSC and the QR code version are set for the NFC-e only, since they serve the QR code of
    // the consumer receipt.
    if (nfce) {
        const int qr = num("VERSAOQRCODE");
        if (qr >= veqr000 && qr <= veqr300) g.VersaoQRCode = static_cast<TpcnVersaoQrCode>(qr);
        g.SetIdCSC(txt("IDTOKEN").toStdString());
        g.SetCSC(txt("TOKEN").toStdString());
    }
    // Only the OpenSSL and libxml2 back ends exist on this platform: the
    // Windows libraries the row may name are served by them.
    g.SetSSLLib(libOpenSSL);
    g.SetSSLCryptLib(cryOpenSSL);
    g.SetSSLHttpLib(httpOpenSSL);
    g.SetSSLXmlSignLib(xsLibXml2);
    const int ssl = num("SSL_TIPO");
    if (ssl >= LT_all && ssl <= LT_SSHv2) cfg.WebServices().SetSSLType(static_cast<TSSLType>(ssl));
    g.Salvar = true;

    auto& cert = cfg.Certificados();
    // The check uses the trimmed text but the stored text is passed on as it is, because a
    // password may begin or end with a blank. The proxy password is handled the same way.
    if (!txt("SENHACERTIFICADO").isEmpty()) cert.SetSenha(c.text(QStringLiteral("SENHACERTIFICADO")).toStdString());
    if (!txt("CAMINHO_CERTIFICADO").isEmpty()) cert.SetArquivoPFX(txt("CAMINHO_CERTIFICADO").toStdString());
    if (!txt("NUMEROSERIECERTFICADO").isEmpty()) cert.SetNumeroSerie(txt("NUMEROSERIECERTFICADO").toStdString());

    auto& ws = cfg.WebServices();
    if (!txt("UF").isEmpty()) ws.SetUF(txt("UF").toStdString());
    // Zero means production, and so does a blank or non-numeric column, because num gives 0 for
    // both. Any other number selects the test environment.
    ws.Ambiente = num("AMBIENTE") == 0 ? taProducao : taHomologacao;
    ws.Visualizar = sim("VISUALIZAR");
    ws.Salvar = sim("SALVARSOAP");
    ws.AjustaAguardaConsultaRet = sim("AJUSTARAUTO");
    // Asking for null keeps the component's own waiting time when nothing is stored, while a
    // stored 0 is applied as 0. Milissegundos settles the unit, so 10 becomes 10000.
    if (!c.isNull(QStringLiteral("AGUARDAR"))) ws.AguardarConsultaRet = Milissegundos(num("AGUARDAR"));
    if (!c.isNull(QStringLiteral("TENTATIVAS"))) ws.SetTentativas(num("TENTATIVAS"));
    if (!c.isNull(QStringLiteral("INTERVALO"))) ws.SetIntervaloTentativas(Milissegundos(num("INTERVALO")));
    // The proxy fields are written even when blank, unlike the certificate fields, so clearing
    // them in the parameters also clears them in the component.
    ws.SetProxyHost(txt("PROXY_HOST").toStdString());
    ws.SetProxyPort(txt("PROXY_PORTA").toStdString());
    ws.SetProxyUser(txt("PROXY_USUARIO").toStdString());
    ws.SetProxyPass(c.text(QStringLiteral("PROXY_SENHA")).toStdString());

    auto& a = cfg.Arquivos();
    a.Salvar = false;
    a.SetSepararPorMes(true);
    a.SepararPorCNPJ = true;
    a.SepararPorModelo = false;
    a.AdicionarLiteral = sim("LITERAL");
    a.EmissaoPathNFe = true;
    a.SalvarEvento = true;
    // Takes the target as a function because some folders are set through a setter and others are
    // plain fields. An empty column does not call it.
    auto pasta = [&](const char* col, auto setter) {
        if (!txt(col).isEmpty()) setter(txt(col).toStdString());
    };
    if (nfce) {
        pasta("PATHSALVAR", [&](const std::string& v) { a.SetPathSalvar(v); });
        pasta("PATHSCHEMAS", [&](const std::string& v) { a.SetPathSchemas(v); });
        pasta("PATHNFE", [&](const std::string& v) { a.PathNFe = v; });
        pasta("PATHINUTI", [&](const std::string& v) { a.PathInu = v; });
        pasta("PATHEVENTO", [&](const std::string& v) { a.PathEvento = v; });
    } else {
        pasta("PATHSALVARNFE", [&](const std::string& v) { a.SetPathSalvar(v); });
        pasta("PATHSCHEMAS_NFE", [&](const std::string& v) { a.SetPathSchemas(v); });
        pasta("PATHENVIADA_NFE", [&](const std::string& v) { a.PathNFe = v; });
        pasta("PATHINUTI_NFE", [&](const std::string& v) { a.PathInu = v; });
        pasta("PATHEVENTO_NFE", [&](const std::string& v) { a.PathEvento = v; });
    }
    // Runs last, so the hook sees the finished configuration and can override any of it.
    if (ajustes) ajustes(KitNFe);
}

// Runs f on a second thread and returns only when it has ended, passing on any exception it threw.
// An answer after 80 ms shows no window; one after 2 seconds shows the window from about 150 ms
// until the end. Since f runs outside the UI thread, it must not touch widgets.
void ExecutaComStatus(const QString& texto, const std::function<void()>& f)
{
    // An exchange answered within a blink shows no window: one that
    // flashed on screen for a millisecond would only flicker, and
    // building it costs about as much as the exchange itself.
    constexpr auto kAntesDaJanela = std::chrono::milliseconds(150);
    std::mutex mx;
    std::condition_variable cv;
    bool fim = false;  // guarded by mx
    // Needs no lock: the worker writes it before it ends, and this thread reads it only after
    // join.
    std::exception_ptr erro;
    QEventLoop loop;
    std::thread t([&] {
        try {
            f();
        } catch (...) {
            erro = std::current_exception();
        }
        {
            // Setting the flag under the lock keeps the change from falling between the waiter's
            // check and its sleep, where the notification would be missed.
            std::lock_guard<std::mutex> l(mx);
            fim = true;
        }
        cv.notify_all();
        // Wakes the waiting loop at once (queued to the UI thread); a
        // quit posted before exec() starts is delivered by exec().
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    bool pronto = false;
    {
        std::unique_lock<std::mutex> l(mx);
        // The condition is tested before sleeping and after each wake-up, so work already finished
        // returns at once and a spurious wake-up does not count as the end.
        pronto = cv.wait_for(l, kAntesDaJanela, [&] { return fim; });
    }
    if (!pronto) {
        pdv::core::TfrmStatus status;
        status.ShowStatus(texto);
        // ShowStatus paints, and may deliver a quit posted meanwhile:
        // `fim` is set before the quit is posted.
        bool acabou = false;
        {
            std::lock_guard<std::mutex> l(mx);
            acabou = fim;
        }
        // Entered only if the work was unfinished at the check above. Had the quit already been
        // delivered during ShowStatus, nothing would end this loop any more.
        if (!acabou) loop.exec();  // the screen keeps painting while the exchange runs
        status.CloseStatus();
    }
    // The worker uses mx, cv and loop by reference until its last statement, so it has to be over
    // before they go out of scope.
    t.join();
    // Rethrown after the join and with the window closed, so the caller sees the error as if f had
    // run in its own thread.
    if (erro) std::rethrow_exception(erro);
}

// Issues the document of a sale. TIPO_APLICATIVO decides the kind: "S" or "M" goes to the CF-e
// path, blank or "N" to the NFC-e, and any other value is refused. Only the NFC-e branch
// configures the component and checks certificate and CSC.
RetornoNFCe TdmNFe::EmiteNFCeDaVenda(int venda, bool comStatus)
{
    // Declared outside the block because it is needed after it; the parameters query ends with the
    // block, before either kind of document is issued.
    QString app;
    {
        // The document's kind and the NF-e component's settings from one
        // read of the company's parameters row.
        pdv::db::Query c(dados_.Conexao, QStringLiteral("select * from VENDAS_PARAMETROS where EMPRESA = :e"));
        c.setParam(QStringLiteral("e"), dados_.idEmpresa);
        c.open();
        if (c.eof()) throw std::runtime_error("Módulo DF-e ainda não foi configurado, impossível continuar!");
        // Checked before the kind is looked at, so it stops a CF-e as well.
        if (c.asInt(QStringLiteral("VERSAODF")) < 3) throw ErroFechamento(QStringLiteral("Informe a Versão do NFCE "));
        app = c.text(QStringLiteral("TIPO_APLICATIVO")).trimmed();
        if (app != QLatin1String("S") && app != QLatin1String("M")) {
            if (!app.isEmpty() && app != QLatin1String("N"))
                throw ErroFechamento(QStringLiteral("Tipo de documento fiscal desconhecido nos parâmetros da empresa: ") + app);
            ConfiguraNFe(c, QStringLiteral("NFCe"));
        }
    }
    if (app == QLatin1String("S") || app == QLatin1String("M")) return EmiteCFeDaVenda(venda, comStatus);
    // Without a certificate the document cannot be signed and without the
    // CSC its QR code cannot be made: say so before anything is recorded,
    // instead of a signer's error half-way through the issue.
    {
        const auto& cert = KitNFe.Configuracoes().Certificados();
        const auto& geral = KitNFe.Configuracoes().Geral();
        QStringList faltam;
        // Any one of the four certificate sources is enough, so it counts as missing only when all
        // four are empty.
        if (cert.ArquivoPFX().empty() && cert.DadosPFX().empty() && cert.NumeroSerie().empty() && cert.URLPFX().empty())
            faltam << QStringLiteral("o certificado digital A1 (arquivo e senha)");
        // Both parts are needed. If the certificate is missing too, the message joins the two
        // items with " e ".
        if (geral.IdCSC().empty() || geral.CSC().empty())
            faltam << QStringLiteral("o CSC (identificador e código do contribuinte)");
        if (!faltam.isEmpty())
            throw ErroFechamento(QStringLiteral("Não é possível emitir a NFC-e: falta ") + faltam.join(QStringLiteral(" e ")) +
                                 QStringLiteral(" nos parâmetros fiscais da empresa."));
    }

    OpcoesNFCe op;
    op.impressora = impressora;
    if (comStatus) {
        // The send goes through ExecutaComStatus, so it runs on the worker thread while the UI
        // thread shows the text of stNFeRecepcao.
        op.executarEnvio = [](const std::function<void()>& f) { ExecutaComStatus(TextoStatus(stNFeRecepcao), f); };
    }
    // Prints the document once its result is known. A terminal without a row ends it quietly,
    // unlike the reprint, where TipoImpressoraTerminal throws: here the document has already been
    // issued.
    op.imprimir = [this](TKitNFe& nfe, ResultadoNFCe resultado) {
        // Declared before the drawer and the layout are touched, so its scope covers each way out,
        // including a declined question.
        FimDaBobina fim{*this};
        pdv::db::Query t(dados_.Conexao, QStringLiteral("select TIPOIMPRESSORA, USAGAVETA, IMPRIME from VENDAS_TERMINAIS where NOME = :n"));
        t.setParam(QStringLiteral("n"), dados_.nometerminal);
        t.open();
        if (t.eof()) return;
        const int tipo = t.text(QStringLiteral("TIPOIMPRESSORA")).trimmed().toInt();
        // Opened before the question, so the drawer also opens when the operator declines the
        // receipt.
        AbreGavetaDoTerminal();
        ImpressoraDoTerminal(tipo);
        const QString pergunta = resultado == ResultadoNFCe::Contingencia ? QStringLiteral("Deseja Imprimir Contingência?")
                                                                          : QStringLiteral("Deseja Imprimir NFC-e?");
        // The operator is asked only when IMPRIME is "S"; with any other value the receipt prints
        // without a question.
        if (t.text(QStringLiteral("IMPRIME")).trimmed() == QLatin1String("S") && !pdv::ui::confirm(pergunta)) return;
        nfe.NotasFiscais().Imprimir();
    };
    return EmiteNFCe(dados_, KitNFe, venda, op);
}

// Text that is not a number gives 0, which ImpressoraDoTerminal treats as the roll printer. A
// terminal without a row throws, because a reprint has nowhere to go.
int TdmNFe::TipoImpressoraTerminal()
{
    pdv::db::Query t(dados_.Conexao, QStringLiteral("select TIPOIMPRESSORA from VENDAS_TERMINAIS where NOME = :n"));
    t.setParam(QStringLiteral("n"), dados_.nometerminal);
    t.open();
    if (t.eof()) throw std::runtime_error(("Terminal não cadastrado: " + dados_.nometerminal).toStdString());
    return t.text(QStringLiteral("TIPOIMPRESSORA")).trimmed().toInt();
}

// Loads the stored XML, selects the layout, prints with the document's own mark and tax amounts
// and, for an authorised document, also makes a PDF. The amounts come in the order federal,
// municipal, state; all three have the same type, so the compiler would not notice a swap.
void TdmNFe::ImprimirNFe(const QString& xml, const QString& situacao, const QString& tipo, pdv::Currency vTribFed,
                         pdv::Currency vTribMun, pdv::Currency vTribEst)
{
    // Emptied first, so that a failure, or a document that gets no PDF, does not leave the path of
    // the previous one.
    ultimoPDF_.clear();
    const bool nfe = tipo.trimmed() == QLatin1String("NFe");
    // The component is shared with the sales, and a document left from one of them would be
    // printed along with this one.
    KitNFe.NotasFiscais().Clear();
    // The stored text is printed as it was authorised: not generated again.
    KitNFe.NotasFiscais().LoadFromString(xml.toStdString(), false);
    if (KitNFe.NotasFiscais().Count() == 0)
        throw std::runtime_error(nfe ? "XML da NF-e não informado ou inválido." : "XML da NFC-e não informado ou inválido.");
    int tipoImpressora = 0;
    // True means that a page layout writes its own PDF. The NF-e prints on a page, so only the
    // NFC-e branch can change this.
    bool pagina = true;
    FimDaBobina fim{*this};
    if (nfe) {
        ImpressoraA4NFe();
    } else {
        tipoImpressora = TipoImpressoraTerminal();
        pagina = ImpressoraDoTerminal(tipoImpressora);
        ConfiguraNFe(QStringLiteral("NFCe"));
    }

    // The cast gives null both when no layout is set and when it is of another type, so one check
    // covers both.
    auto* danfe = dynamic_cast<pdv::peripherals::TKitDFeDANFeReport*>(KitNFe.DANFE());
    if (!danfe) throw std::runtime_error("Componente DANFE não associado.");
    // The module lives for the whole run: the next receipt of a sale must not
    // inherit the mark or the amounts of this reprint.
    struct Restaura {
        pdv::peripherals::TKitDFeDANFeReport& d;
        // The order is federal, state, municipal and must match the initialiser after the struct,
        // which fills these by position.
        pdv::Currency fed, est, mun;
        ~Restaura()
        {
            // The destructor also runs when printing throws. The mark goes back to false rather
            // than to an earlier value, since it belongs to this one document.
            d.Cancelada = false;
            d.vTribFed = fed;
            d.vTribEst = est;
            d.vTribMun = mun;
        }
    } restaura{*danfe, danfe->vTribFed, danfe->vTribEst, danfe->vTribMun};
    danfe->Cancelada = Cancelado(situacao.trimmed());
    danfe->vTribFed = vTribFed;
    danfe->vTribEst = vTribEst;
    danfe->vTribMun = vTribMun;
    KitNFe.NotasFiscais().Imprimir();

    // Only an authorised document gets a PDF, and an NFC-e on a terminal of type 2 gets none. So a
    // situation "3" prints and stops here, while "T" on a roll terminal of type 0 continues below.
    if (!Autorizado(situacao.trimmed()) || (!nfe && tipoImpressora == 2)) return;
    if (pagina) {
        // The page layouts write into their own PDF folder, named by the
        // access key's digits.
        danfe->SetNomeDocumento("");
        danfe->ImprimirDANFEPDF(nullptr);
        ultimoPDF_ = QString::fromStdString(danfe->ArquivoPDF());
        return;
    }
    pdv::db::Query c(dados_.Conexao, QStringLiteral("select PATHPDF from VENDAS_PARAMETROS where EMPRESA = :e"));
    c.setParam(QStringLiteral("e"), dados_.idEmpresa);
    c.open();
    QString pasta = c.eof() ? QString() : c.text(QStringLiteral("PATHPDF")).trimmed();
    // Without PATHPDF the layout's folder is used, which ImpressoraBobina fills from PATHPDF_NFE
    // when that is set.
    if (pasta.isEmpty()) pasta = QString::fromStdString(danfe->PathPDF());
    // Made before the folder is created, so an exception here leaves nothing on disk.
    const QByteArray pdf = PdfDANFCe(xml);
    // The file is named after the access key (digits only, never a path).
    const QString chave = QString::fromStdString(pdv::OnlyNumber(KitNFe.NotasFiscais().Items(0).NFe().infNFe.ID));
    // The customer's document and the amounts: a new folder 0700, the file 0600.
    if (!pdv::host::makePrivateDir(pasta))
        throw std::runtime_error(("Não foi possível criar a pasta do PDF: " + pasta).toStdString());
    QSaveFile f(QDir(pasta).filePath(chave + QStringLiteral("-nfe.pdf")));
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed or short
    // write leaves an earlier PDF of the same key untouched.
    if (!pdv::host::openPrivate(f) || f.write(pdf) != pdf.size() || !f.commit())
        throw std::runtime_error(("Não foi possível gravar o PDF da NFC-e em " + pasta).toStdString());
    ultimoPDF_ = f.fileName();
}

// Does nothing when the terminal has no row or does not use a drawer. The drawer hangs on the roll
// printer, so types 1 and 3, which print on a page layout, are skipped.
void TdmNFe::AbreGavetaDoTerminal()
{
    pdv::db::Query t(dados_.Conexao, QStringLiteral("select TIPOIMPRESSORA, USAGAVETA from VENDAS_TERMINAIS where NOME = :n"));
    t.setParam(QStringLiteral("n"), dados_.nometerminal);
    t.open();
    if (t.eof() || t.text(QStringLiteral("USAGAVETA")).trimmed() != QLatin1String("S")) return;
    const int tipo = t.text(QStringLiteral("TIPOIMPRESSORA")).trimmed().toInt();
    // The printer type has been read by now; the row is released before ImpressoraBobina runs its
    // own query on the same table.
    t.close();
    if (tipo == 1 || tipo == 3) return;
    FimDaBobina fim{*this};
    ImpressoraBobina();
    // ImpressoraBobina has left the port open, and Bobina returns the same printer within the
    // loan.
    Bobina().AbrirGaveta();
}

// Selects the layout for the printer type: 1 and 3 are the page layouts, and every other number, 0
// included, is the roll. True tells ImprimirNFe that the layout can write its own PDF.
bool TdmNFe::ImpressoraDoTerminal(int tipoImpressora)
{
    if (tipoImpressora == 1) ImpressoraA4NFCe();
    else if (tipoImpressora == 3) ImpressoraGraficoNFCe();
    else ImpressoraBobina();
    return tipoImpressora == 1 || tipoImpressora == 3;
}

// Finds the record by its access key and hands its stored XML to ImprimirNFe. As the filter admits
// only "T" and "O", a document printed this way never carries the cancelled mark, and a
// contingency one ("O") gets no PDF.
void TdmNFe::ReimprimeNFCe(const QString& chave)
{
    const QString k = chave.trimmed();
    if (k.isEmpty()) throw std::runtime_error("Informe o número da NFC-e");
    // Only authorised or contingency documents are printed again.
    pdv::db::Query q(dados_.Conexao,
                     QStringLiteral("select XML, SITUACAO, TRIB_FED, TRIB_EST, TRIB_MUN from NFCE_MASTER "
                                    "where CHAVE = :chave and SITUACAO in ('T', 'O')"));
    q.setParam(QStringLiteral("chave"), k);
    q.open();
    if (q.eof()) throw std::runtime_error("NFC-e não encontrado!");
    // The amounts go in by name as federal, municipal, state, which is not the order of the
    // select.
    ImprimirNFe(q.text(QStringLiteral("XML")), q.text(QStringLiteral("SITUACAO")).trimmed(), QStringLiteral("NFCe"),
                q.currency(QStringLiteral("TRIB_FED")), q.currency(QStringLiteral("TRIB_MUN")),
                q.currency(QStringLiteral("TRIB_EST")));
}

// The same reprint by record number. Zero and negative numbers are refused before the database is
// asked.
void TdmNFe::ReimprimeNFCePorCodigo(int codigo)
{
    if (codigo <= 0) throw std::runtime_error("Informe o número da NFC-e");
    pdv::db::Query q(dados_.Conexao,
                     QStringLiteral("select XML, SITUACAO, TRIB_FED, TRIB_EST, TRIB_MUN from NFCE_MASTER "
                                    "where CODIGO = :codigo and SITUACAO in ('T', 'O')"));
    q.setParam(QStringLiteral("codigo"), codigo);
    q.open();
    if (q.eof()) throw std::runtime_error("NFC-e não encontrado!");
    ImprimirNFe(q.text(QStringLiteral("XML")), q.text(QStringLiteral("SITUACAO")).trimmed(), QStringLiteral("NFCe"),
                q.currency(QStringLiteral("TRIB_FED")), q.currency(QStringLiteral("TRIB_MUN")),
                q.currency(QStringLiteral("TRIB_EST")));
}

namespace {

// Writes all the fiscal fields of one record in a single transaction, so key, protocol, XML and
// situation change together.
void AtualizaRegistro(pdv::db::Connection& db, const QString& tabela, int codigo, const QString& chave,
                      const QString& protocolo, const QString& xml, const QString& situacao, const QString& flag)
{
    // Table name from the two callers below only.
    pdv::db::Transaction tx(db);
    pdv::db::Query q(db, QStringLiteral("update %1 set CHAVE = :chave, PROTOCOLO = :protocolo, XML = :xml, "
                                        "SITUACAO = :situacao, FLAG = :flag where CODIGO = :codigo")
                             .arg(tabela));
    q.setParam(QStringLiteral("chave"), chave);
    q.setParam(QStringLiteral("protocolo"), protocolo);
    q.setParam(QStringLiteral("xml"), xml);
    q.setParam(QStringLiteral("situacao"), situacao);
    q.setParam(QStringLiteral("flag"), flag);
    q.setParam(QStringLiteral("codigo"), codigo);
    // An update that meets no row is no error to the database, so the count is checked; the throw
    // leaves before the commit.
    if (q.execute() == 0)
        throw std::runtime_error(
            QStringLiteral("Registro fiscal %1 não encontrado em %2.").arg(codigo).arg(tabela).toStdString());
    tx.commit();
}

}  // namespace

// This and the method below differ only in the table they name; both throw when the code has no
// row there.
void TdmNFe::AtualizaNFe(int codigo, const QString& chave, const QString& protocolo, const QString& xml,
                         const QString& situacao, const QString& flag)
{
    AtualizaRegistro(dados_.Conexao, QStringLiteral("NFE_MASTER"), codigo, chave, protocolo, xml, situacao, flag);
}

void TdmNFe::AtualizaNFCe(int codigo, const QString& chave, const QString& protocolo, const QString& xml,
                          const QString& situacao, const QString& flag)
{
    AtualizaRegistro(dados_.Conexao, QStringLiteral("NFCE_MASTER"), codigo, chave, protocolo, xml, situacao, flag);
}

// Compares the first word of the name with the prefixes: "CABAL DEBITO" is cut to "cabal" and
// gives bcCabal. No prefix begins with another, so the order of the table has no effect. An empty
// or unknown name gives bcOutros.
TpcnBandeiraCartao TdmNFe::DeduzirBandeiraNFCe(const QString& nome)
{
    static const struct {
        const char* prefixo;
        TpcnBandeiraCartao bandeira;
    } tabela[] = {{"visa", bcVisa},         {"mastercard", bcMasterCard}, {"american", bcAmericanExpress},
                  {"amex", bcAmericanExpress}, {"sorocred", bcSorocred}, {"diners", bcDinersClub},
                  {"elo", bcElo},           {"hipercard", bcHipercard},   {"aura", bcAura},
                  {"cabal", bcCabal}};
    const QString p = PrimeiraPalavra(nome);
    for (const auto& t : tabela)
        if (!p.isEmpty() && p.startsWith(QLatin1String(t.prefixo))) return t.bandeira;
    return bcOutros;
}

QString TdmNFe::DeduzirCNPJPorBandeiraNFCe(const QString& nome)
{
    // Acquirers (credenciadoras) as the networks name themselves in the TEF
    // answers; first match wins.
    static const struct {
        // A null prefix marks the one entry that is searched for anywhere in the word. It is
        // tested at its place in the list, so the prefixes above it win.
        const char* prefixo;
        const char* cnpj;
    } tabela[] = {{"bin", "02.038.232/0001-64"},        {"sipag", "02.038.232/0001-64"},
                  {"tribanco", "17.351.180/0001-59"},   {"bigcard", "04.627.085/0001-93"},
                  {"brasilcard", "03.817.702/0001-50"}, {"cabal", "03.766.873/0001-06"},
                  {"credpar", "07.599.577/0001-00"},    {"ecx", "71.225.700/0001-22"},
                  {"elavon", "12.592.831/0001-89"},     {"ecofrotas", "03.506.307/0001-57"},
                  {"jetpar", "12.886.711/0001-94"},     {"usacard", "08.011.683/0001-94"},
                  {nullptr, "01.425.787/0001-04"},  // "rede" anywhere in the word
                  {"repon", "65.697.260/0001-03"},      {"senffnet", "03.877.288/0001-75"},
                  {"siga", "04.966.359/0001-79"},       {"sodexo", "69.034.668/0001-56"},
                  {"stone", "16.501.555/0001-57"},      {"tecban", "51.427.102/0001-29"},
                  {"ticket", "47.866.934/0001-74"},     {"valeshop", "02.561.118/0001-14"},
                  {"visa", "01.027.058/0001-91"}};
    const QString p = PrimeiraPalavra(nome);
    if (p.isEmpty()) return {};
    for (const auto& t : tabela) {
        // Null has to be told apart first: turned into a string it would be empty, and every word
        // starts with an empty string.
        const bool casa = t.prefixo ? p.startsWith(QLatin1String(t.prefixo)) : p.contains(QLatin1String("rede"));
        if (casa) return QString::fromLatin1(t.cnpj);
    }
    return {};
}

// Prefers the CNPJ that came with the payment and looks the network name up only when that holds
// no digits. With a number the payment is marked as integrated and the digits are stored without
// the mask: "03.766.873/0001-06" becomes "03766873000106". With none it is marked as not
// integrated and the CNPJ field stays as it was.
void TdmNFe::DeduzirCredenciadoraNFCe(TpagCollectionItem& pag, const QString& cnpjCredenciadora, const QString& nomeRede)
{
    QString cnpj = cnpjCredenciadora.trimmed();
    if (pdv::OnlyNumber(cnpj.toStdString()).empty()) cnpj = DeduzirCNPJPorBandeiraNFCe(nomeRede);
    const std::string digitos = pdv::OnlyNumber(cnpj.toStdString());
    if (digitos.empty()) {
        pag.tpIntegra = tiPagNaoIntegrado;
        return;
    }
    pag.tpIntegra = tiPagIntegrado;
    pag.CNPJ = digitos;
}

// A numeric code wins and is returned as given, without a look at the table: " 012 " gives 12.
// Otherwise the network name is matched by prefix, and 999 stands for an empty or unlisted name.
int TdmNFe::DeduzirCredenciadoraSAT(const QString& codigoCredenciadora, const QString& nomeRede)
{
    bool ok = false;
    const int codigo = codigoCredenciadora.trimmed().toInt(&ok);
    if (ok) return codigo;
    // Card administrator codes of the CF-e (cAdmC), by the network name.
    static const struct {
        const char* prefixo;
        int codigo;
    } tabela[] = {{"sicred", 1},     {"amex", 3},       {"safra", 5},          {"topazio", 6},    {"triangulo", 7},
                  {"bigcard", 8},    {"bourbon", 9},    {"cabal", 10},         {"celetem", 11},   {"cielo", 12},
                  {"credi", 13},     {"ecx", 14},       {"embtratec", 15},     {"freedom", 17},   {"funcional", 18},
                  {"hipercard", 19}, {"mapa", 20},      {"novo", 21},          {"pernambucanas", 22},
                  {"policard", 23},  {"provar", 24},    {"redecard", 25},      {"renner", 26},    {"rp", 27},
                  {"santinvest", 28}, {"sodexho", 29},  {"sorocred", 30},      {"tecban", 31},    {"ticket", 32},
                  {"trivale", 33},   {"tricard", 34}};
    const QString n = nomeRede.trimmed().toLower();
    if (n.isEmpty()) return 999;
    for (const auto& t : tabela)
        if (n.startsWith(QLatin1String(t.prefixo))) return t.codigo;
    return 999;
}

// Asks the state registry about a document and returns the service's message. If the customer
// record is being edited, the tax regime and the registration number are also filled in. Any
// failure ends in an empty string, so callers get no exception. The shared component stays
// configured for the NF-e; EmiteNFCeDaVenda sets it up again before an NFC-e.
QString TdmNFe::ConsultaIE(const QString& documento, const QString& uf)
{
    try {
        // The registry takes the digits only: a CPF or CNPJ typed with its
        // mask is the same document.
        const QString doc = QString::fromStdString(pdv::OnlyNumber(documento.trimmed().toStdString()));
        const QString estado = uf.trimmed().toUpper();
        if (doc.isEmpty() || estado.isEmpty()) return {};
        ConfiguraNFe(QStringLiteral("NFe"));
        auto& cad = KitNFe.WebServices().ConsultaCadastro();
        // Removes what an earlier query left in the shared service object, such as the other kind
        // of document number.
        cad.Clear();
        cad.UF = estado.toStdString();
        // A CPF has 11 digits and a CNPJ 14, so the length decides which field is filled.
        if (doc.size() <= 11) cad.CPF(doc.toStdString());
        else cad.CNPJ(doc.toStdString());
        if (cad.Executar() && cad.RetConsCad().InfCad.Count() > 0) {
            auto& p = dados_.qryPessoas;
            // Values are set only in a record already open for editing, and it is not saved here;
            // that stays with whoever opened it.
            if (p.editingOrInserting()) {
                // When the answer lists several registrations, the first one is used.
                const auto& inf = cad.RetConsCad().InfCad[0];
                if (p.hasField(QStringLiteral("REGIME_TRIBUTARIO")))
                    p.setValue(QStringLiteral("REGIME_TRIBUTARIO"),
                               QVariant(QString::fromStdString(inf.xRegApur).trimmed().toUpper() == QLatin1String("NORMAL")
                                            ? QStringLiteral("NORMAL")
                                            : QStringLiteral("SIMPLES")));
                QString ie = QString::fromStdString(inf.IE);
                // Takes out the punctuation of the mask: "123.456-7" becomes "1234567". Letters
                // stay.
                for (const char c : {' ', '(', ')', ',', '-', '.', '/'}) ie.remove(QLatin1Char(c));
                if (p.hasField(QStringLiteral("IE"))) p.setValue(QStringLiteral("IE"), QVariant(ie));
            }
        }
        return QString::fromStdString(cad.xMotivo);
    } catch (...) {
        return {};
    }
}

// Turns the result of an issue into the outcome the closing works with. Contingency and an already
// issued document count as done, so repeating a sale that has its document still ends well.
// Cancelled, denied and rejected are refusals.
Desfecho DesfechoDaNFCe(const RetornoNFCe& r)
{
    switch (r.resultado) {
    case ResultadoNFCe::Autorizada:
    case ResultadoNFCe::JaEmitida:
    case ResultadoNFCe::Contingencia:
        return Desfecho::feito(r.motivo);
    case ResultadoNFCe::Cancelada:
    case ResultadoNFCe::Denegada:
    case ResultadoNFCe::Rejeitada:
        return Desfecho::recusado(r.motivo);
    case ResultadoNFCe::RegrasNaoAtendidas:
        // Unmet rules leave the sale pending. So does a value that has no case here, since the
        // switch has no default and falls through to the last return.
        break;
    }
    return Desfecho::pendente(r.motivo);
}

// Registers the issue as the fiscal step of the closing. The callback keeps a reference to dm, so
// dm has to outlive the services object's use of it. The data module passed to the callback is
// ignored, because dm works with its own.
void RegistraEmissaoNFCe(ServicosFechamento& servicos, TdmNFe& dm)
{
    servicos.emissaoFiscal = [&dm](pdv::core::TDados&, int venda) {
        try {
            return DesfechoDaNFCe(dm.EmiteNFCeDaVenda(venda));
        } catch (const ErroFechamento&) {
            throw;  // a stop with its own text (fiscal stock, version, no items)
        } catch (const pdv::db::DbError&) {
            // Passed on with its own type, so a database error is not reported as a transmission
            // error by the last handler.
            throw;
        } catch (const std::exception& e) {
            // Other errors become a closing error with a prefix. A company without a parameters
            // row, for example, reads "Erro ao transmitir venda: Módulo DF-e ainda não foi
            // configurado, impossível continuar!".
            throw ErroFechamento(QStringLiteral("Erro ao transmitir venda: ") + QString::fromUtf8(e.what()));
        }
    };
}

}  // namespace pdv::closing
