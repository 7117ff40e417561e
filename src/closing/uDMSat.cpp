/*
 * Configures the SAT/MF-e component, its extract and its printer for this terminal, and sends card
 * payment data through the integrator. The constructor sets defaults that need no database;
 * ConfiguraSAT then replaces many of them from the company and terminal rows and ends by choosing
 * the extract and, for a POS printer, opening its port. LiberaImpressoraSAT closes that port until
 * the next set-up. The payment methods share EnviarPeloCanal, which picks the route from the
 * active SAT model. EnviarPagamentoTEF sends the signAC_ loaded by ConfiguraSAT, so the
 * configuration comes first.
 */
#include "closing/uDMSat.h"

#include "core/PastasTerminal.h"
#include "core/Udados.h"
#include "core/schema/Schema.h"
#include "peripherals/posprinter/udmImpressao.h"
#include "platform/db/Query.h"
#include "platform/host/Host.h"
#include "platform/host/PrivateFiles.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/kit/KitStr.h"
#include "platform/ui/Modal.h"
#include "sat/KitSATMFe_integrador.h"
#include "sat/pcnVFPe.h"

#include <optional>
#include <QDate>
#include <QFile>
#include <QRandomGenerator>
#include <QUuid>
#include <stdexcept>

namespace pdv::closing {

using pdv::db::Query;
using namespace pdv::sat;
using pdv::peripherals::TKitPosPrinterModelo;
using pdv::ToUtf8;

namespace {

// CNPJ, IE and IM lose the mask characters only (letters stay: "ISENTO").
std::string SemMascara(const QString& s)
{
    // Spaces go as well: "123.456-7" becomes "1234567".
    QString r;
    for (QChar c : s)
        if (!QStringLiteral(" (),-./").contains(c)) r += c;
    return ToUtf8(r);
}

// A one-character column read as an integer: anything else stops the set-up.
int Inteiro(const Query& t, const char* coluna)
{
    // The whole trimmed text must be an integer: "2" passes, while "2a" and an empty column throw,
    // with the column named in the message.
    bool ok = false;
    const QString v = t.text(QLatin1String(coluna)).trimmed();
    const int n = v.toInt(&ok);
    if (!ok) throw std::runtime_error("\"" + ToUtf8(v) + "\" não é um número válido em " + coluna + " do terminal.");
    return n;
}

}  // namespace

TDMSat::TDMSat(pdv::core::TDados& dados) : dados_(dados)
{
    KitSAT1.Config.infCFe_versaoDadosEnt = 0.07;
    KitSAT1.Config.ide_numeroCaixa = 0;
    KitSAT1.Config.ide_tpAmb = pdv::dfe::taHomologacao;
    KitSAT1.Config.emit_cRegTrib = pdv::dfe::RTSimplesNacional;
    KitSAT1.Config.emit_cRegTribISSQN = pdv::dfe::RTISSMicroempresaMunicipal;
    KitSAT1.Config.emit_indRatISSQN = pdv::dfe::irSim;
    KitSAT1.Config.SetPaginaDeCodigo(0);
    KitSAT1.ConfigArquivos.PrefixoArqCFe = "AD";
    KitSAT1.ConfigArquivos.PrefixoArqCFeCanc = "ADC";
    // Both callbacks capture this, so they are valid only while this object lives at the same
    // address.
    KitSAT1.OnGetcodigoDeAtivacao = [this](std::string& c) { KitSAT1GetcodigoDeAtivacao(c); };
    KitSAT1.OnGetsignAC = [this](std::string& c) { KitSAT1GetsignAC(c); };

    auto& e = KitSATExtratoESCPOS1;
    // The ESC/POS extract prints through this object's own printer, the one ConfiguraImpressoraSAT
    // sets up and opens.
    e.PosPrinter = &KitPosPrinter1;
    e.MargemSuperior = 0.8;
    e.MargemInferior = 0.8;
    e.MargemEsquerda = 0.6;
    e.MargemDireita = 0.51;
    e.ImprimeDescAcrescItem = false;
    e.FormularioContinuo = true;
    e.CasasDecimais.Formato = pdv::peripherals::TDetFormato::tdetInteger;
    e.CasasDecimais.SetqCom(2);
    e.CasasDecimais.SetvUnCom(2);
    e.CasasDecimais.SetAliquota(2);
    e.CasasDecimais.MaskqCom = ",0.00";
    e.CasasDecimais.MaskvUnCom = ",0.00";
    e.CasasDecimais.MaskAliquota = ",0.00";
    e.MsgAppQRCode = "Consulte o QR Code pelo aplicativo  \"De olho na nota\", disponível na AppStore (Apple) e "
                     "PlayStore (Android)";
    auto& f = KitSATExtratoFortes1;
    f.MargemSuperior = 2.0;
    f.MargemInferior = 4.0;
    f.MargemEsquerda = 2.0;
    f.MargemDireita = 2.0;
    f.ImprimeDescAcrescItem = false;
    // Copied once the decimals of e are complete; a later change to e does not reach this extract.
    f.CasasDecimais = e.CasasDecimais;
    f.MsgAppQRCode = e.MsgAppQRCode;
    f.FormularioContinuo = true;
    f.EspacoFinal = 50;
    f.LogoWidth = 100;
    f.LogoHeigth = 70;

    KitPosPrinter1.PaginaDeCodigo = pdv::peripherals::TKitPosPaginaCodigo::pc860;
    KitPosPrinter1.ConfigQRCode.SetTipo(2);
    KitPosPrinter1.ConfigQRCode.SetLarguraModulo(4);
    KitPosPrinter1.ConfigQRCode.SetErrorLevel(0);
    KitPosPrinter1.ConfigBarras.MostrarCodigo = false;
    KitPosPrinter1.ConfigBarras.LarguraLinha = 0;
    KitPosPrinter1.ConfigBarras.Altura = 0;
    KitPosPrinter1.ConfigBarras.Margem = 0;
    KitPosPrinter1.LinhasEntreCupons = 0;

    // Gives the integrator usable folders before the terminal row is read; ConfiguraSAT sets them
    // again.
    KitIntegrador1.SetPastaInput(ToUtf8(PastaIntegradorPadrao("Input")));
    KitIntegrador1.SetPastaOutput(ToUtf8(PastaIntegradorPadrao("Output")));
}

TDMSat::~TDMSat()
{
    // The extracts are members of this object, so the component lets go of its pointer before they
    // are destroyed.
    KitSAT1.SetExtrato(nullptr);
    if (KitSAT1.Inicializado()) KitSAT1.DesInicializar();
}

QString TDMSat::PastaIntegradorPadrao(const char* sub)
{
    // The parts are joined without a separator, so executableDir() has to end in one. "Input"
    // gives Integrador/Input/ below the program's folder.
    return pdv::host::executableDir() + QStringLiteral("Integrador/") + QLatin1String(sub) + QLatin1Char('/');
}

double TDMSat::VersaoLayout(const QString& texto)
{
    // The stored text is the layout's own number: read with a point or a
    // comma, never through the machine's regional settings.
    const std::string n = pdv::dfe::NormalizarNumero(pdv::Trim(ToUtf8(texto)));
    // An empty column means layout 0.09, not the 0.07 the constructor starts with.
    if (n.empty()) return 0.09;
    try {
        // Text that stod refuses, or a number outside its range, throws and ends in the same 0.09
        // as an empty column.
        return std::stod(n);
    } catch (...) {
        return 0.09;
    }
}

// Reads the database again on each call, so changed settings take effect without a restart. A
// missing parameter or terminal row throws and leaves the steps after it undone.
void TDMSat::ConfiguraSAT()
{
    // 1. The printer's log: one file a day in CFe/Log beside the program.
    const QString pastaLog = pdv::host::executableDir() + QStringLiteral("CFe/Log/");
    // The folder is created before the printer receives a log path inside it.
    pdv::host::makePrivateDir(pastaLog);
    KitPosPrinter1.ArqLOG =
        ToUtf8(pastaLog + QStringLiteral("POSPRINTER_") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
          QStringLiteral(".TXT"));

    // 2. The company's fiscal parameters.
    Query par = abre(dados_.Conexao, QStringLiteral("select * from VENDAS_PARAMETROS where EMPRESA = :e"),
                     {{QStringLiteral("e"), dados_.idEmpresa}});
    if (par.eof()) throw std::runtime_error("Módulo DF-e ainda não foi configurado, impossível continuar!");
    codigoAtivacao_ = ToUtf8(par.text(QStringLiteral("CODIGO_ATIVACAO")));
    // Besides serving the SAT, this value goes out as ChaveAcessoValidador in EnviarPagamentoTEF.
    signAC_ = ToUtf8(par.text(QStringLiteral("CODIGO_VINCULACAO")));

    Query term = abre(dados_.Conexao, QStringLiteral("select * from VENDAS_TERMINAIS where NOME = :n"),
                      {{QStringLiteral("n"), dados_.nometerminal}});
    if (term.eof()) throw std::runtime_error(ToUtf8(QStringLiteral("Terminal não cadastrado: ") + dados_.nometerminal));
    Query emp = abre(dados_.Conexao, QStringLiteral("select CODIGO, CNPJ, IE, IM, CRT, SITE, EMAIL from EMPRESA "
                                                    "where CODIGO = :e"),
                     {{QStringLiteral("e"), dados_.idEmpresa}});
    // Only the first CONFIG row counts. An empty table is accepted, unlike the two checks above:
    // the fields taken from it become empty strings.
    Query cfg = abre(dados_.Conexao, QStringLiteral("select first 1 CNPJ, EMPRESA from %1 order by CODIGO").arg(pdv::core::schema::tabelaDeLeitura(dados_.Conexao, "CONFIG")));

    // 3. Model (the integrator first, so the MF-e model can be chosen).
    KitSAT1.SetIntegrador(&KitIntegrador1);
    const QString tipo = term.text(QStringLiteral("TIPO_SAT_DLL")).trimmed();
    // Stays empty when the column holds none of the four names below; the component then keeps the
    // model it already has.
    std::optional<TKitSATModelo> modelo;
    if (tipo == QLatin1String("satNenhum")) modelo = satNenhum;
    else if (tipo == QLatin1String("satDinamico_cdecl")) modelo = satDinamico_cdecl;
    else if (tipo == QLatin1String("satDinamico_stdcall")) modelo = satDinamico_stdcall;
    else if (tipo == QLatin1String("mfe_Integrador_XML")) modelo = mfe_Integrador_XML;
    // The terminal's device changed while the program runs: the component
    // is released first (the closing initialises it again before sending),
    // instead of refusing every later sale until the program restarts.
    if (modelo && *modelo != KitSAT1.Modelo() && KitSAT1.Inicializado()) KitSAT1.DesInicializar();
    if (modelo) KitSAT1.SetModelo(*modelo);
    // 4, 5.
    // The library's folder is this machine's setting; the row names the file.
    KitSAT1.SetNomeDLL(ToUtf8(pdv::core::bibliotecaSatDoTerminal(term.text(QStringLiteral("CAMINHO_SAT_DLL")))));
    KitSAT1.ArqLOG = "KITLOG.TXT";
    // 6. Identification.
    auto& c = KitSAT1.Config;
    c.ide_numeroCaixa = dados_.idCaixa;
    // In the CF-e layout this is the software house's number, so it comes from CONFIG; the emit_
    // fields describe the issuer and come from EMPRESA.
    c.ide_CNPJ = cfg.eof() ? std::string() : SemMascara(cfg.text(QStringLiteral("CNPJ")));
    c.emit_CNPJ = SemMascara(emp.text(QStringLiteral("CNPJ")));
    c.emit_IE = SemMascara(emp.text(QStringLiteral("IE")));
    c.emit_IM = SemMascara(emp.text(QStringLiteral("IM")));
    // 7. Fixed values.
    c.emit_cRegTribISSQN = pdv::dfe::RTISSMicroempresaMunicipal;
    c.emit_indRatISSQN = pdv::dfe::irSim;
    c.SetPaginaDeCodigo(0);
    // 8, 9.
    c.infCFe_versaoDadosEnt = VersaoLayout(par.text(QStringLiteral("CFE_VERSAO")));
    // Zero selects production, and any other number selects the test environment.
    c.ide_tpAmb = par.asInt(QStringLiteral("AMBIENTE")) != 0 ? pdv::dfe::taHomologacao : pdv::dfe::taProducao;
    // 10. A device in test mode (its model name begins with "S") answers for
    // the test issuer of the SAT requirements.
    if (par.text(QStringLiteral("TIPO_APLICATIVO")).trimmed() == QLatin1String("S") &&
        term.text(QStringLiteral("MODELO_SAT_DLL")).startsWith(QLatin1Char('S'))) {
        // Needs both conditions above and has to follow step 6, whose values it overwrites. The IM
        // of the company is kept.
        c.ide_CNPJ = "11111111111111";
        c.emit_CNPJ = "11111111111111";
        c.emit_IE = "111111111111";
    }
    // 11.
    const int crt = emp.asInt(QStringLiteral("CRT"));
    // CRT 1 and 2 both map to Simples Nacional and 3 to the normal regime. Another value leaves
    // the regime set earlier, at first the constructor's Simples Nacional.
    if (crt == 1 || crt == 2) c.emit_cRegTrib = pdv::dfe::RTSimplesNacional;
    else if (crt == 3) c.emit_cRegTrib = pdv::dfe::RTRegimeNormal;
    // 12. Files (the save switches stay off: the CF-e goes to the database).
    c.ArqSchema = ToUtf8(par.text(QStringLiteral("PASTA_CFE_SCHEMA")).trimmed());
    KitSAT1.ConfigArquivos.SetPastaCFeVenda(ToUtf8(par.text(QStringLiteral("PASTA_CFE_VENDA"))));
    KitSAT1.ConfigArquivos.SetPastaCFeCancelamento(ToUtf8(par.text(QStringLiteral("PASTA_CFE_CANCELAMENTO"))));
    KitSAT1.ConfigArquivos.SetPastaEnvio(ToUtf8(par.text(QStringLiteral("PASTA_CFE_ENVIO"))));
    // The integrator's folders are this machine's settings.
    const QString in = term.text(QStringLiteral("PASTA_INTEGRADOR_INPUT")).trimmed();
    const QString out = term.text(QStringLiteral("PASTA_INTEGRADOR_OUTPUT")).trimmed();
    // An empty column means the default folder. Because the folder is assigned on every call,
    // clearing the column brings the default back.
    KitIntegrador1.SetPastaInput(ToUtf8(in.isEmpty() ? PastaIntegradorPadrao("Input") : in));
    KitIntegrador1.SetPastaOutput(ToUtf8(out.isEmpty() ? PastaIntegradorPadrao("Output") : out));

    // 13. The extract.
    ConfiguraImpressoraSAT();
    // On the extract the component is linked to.
    auto* x = dynamic_cast<pdv::peripherals::TKitSATExtratoClass*>(KitSAT1.Extrato());
    // Everything below only fills in the extract's heading and options, so with no suitable
    // extract linked the device set-up is already complete.
    if (!x) return;
    x->Sistema = cfg.eof() ? std::string() : ToUtf8(cfg.text(QStringLiteral("EMPRESA")));
    x->ImprimeDescAcrescItem = false;
    x->ImprimeCodigoEan = true;
    const QString logo = par.text(QStringLiteral("LOGOMARCA")).trimmed();
    // With an empty column or a file that does not exist, the extract keeps the logo it had.
    if (!logo.isEmpty() && QFile::exists(logo)) x->Logo = ToUtf8(logo);
    x->Site = ToUtf8(emp.text(QStringLiteral("SITE")));
    x->Email = ToUtf8(emp.text(QStringLiteral("EMAIL")));
}

void TDMSat::ConfiguraImpressoraSAT()
{
    // Reads the terminal row itself instead of receiving it, so the printer can be set up again
    // without a full ConfiguraSAT.
    Query t = abre(dados_.Conexao, QStringLiteral("select * from VENDAS_TERMINAIS where NOME = :n"),
                   {{QStringLiteral("n"), dados_.nometerminal}});
    if (t.eof()) throw std::runtime_error(ToUtf8(QStringLiteral("Terminal não cadastrado: ") + dados_.nometerminal));
    if (t.text(QStringLiteral("TIPOIMPRESSORA")).trimmed() == QLatin1String("1")) {
        // The page printer: the POS printer keeps its settings and stays off.
        KitSAT1.SetExtrato(&KitSATExtratoFortes1);
        // For the page printer PORTA is used as the printer's name, with its case unchanged;
        // below, the same column is the POS printer's port.
        KitSATExtratoFortes1.Impressora = ToUtf8(t.text(QStringLiteral("PORTA")).trimmed());
        return;
    }
    KitSAT1.SetExtrato(&KitSATExtratoESCPOS1);
    auto& p = KitPosPrinter1;
    // Closed before port, speed and model change, so that Ativar opens it with the new settings.
    // If a column below is refused, the printer stays closed.
    p.Desativar();
    // The value has to lie between 0 and 255, since the cast keeps only the low eight bits: 256
    // would become 0.
    p.EspacoEntreLinhas = static_cast<uint8_t>(Inteiro(t, "ESPACO_ENTRE_LINHAS"));
    p.LinhasEntreCupons = Inteiro(t, "LINHAS_ENTRE_CUPOM");
    bool ok = false;
    const int colunas = t.text(QStringLiteral("COLUNAS")).trimmed().toInt(&ok);
    // A missing or non-numeric width falls back to 42 columns, where the two settings above would
    // throw.
    p.ColunasFonteNormal = ok ? colunas : 42;
    auto margem = [&](const char* col, double& campo) {
        // NULL keeps the margin already in the extract, at first the constructor's; a stored 0 is
        // applied as 0.
        if (!t.isNull(QLatin1String(col))) campo = t.value(QLatin1String(col)).toDouble();
    };
    margem("MARGEM_DIREITA", KitSATExtratoESCPOS1.MargemDireita);
    margem("MARGEM_ESQUERDA", KitSATExtratoESCPOS1.MargemEsquerda);
    margem("MARGEM_INFERIOR", KitSATExtratoESCPOS1.MargemInferior);
    margem("MARGEM_SUPERIOR", KitSATExtratoESCPOS1.MargemSuperior);
    // Device names are lower case; a file path keeps its case.
    QString porta = t.text(QStringLiteral("PORTA")).trimmed();
    // "COM1" becomes "com1", while "/dev/usb/LP0" stays as written.
    if (!porta.contains(QLatin1Char('/'))) porta = porta.toLower();
    p.Device.SetPorta(ToUtf8(porta));
    // Zero or a negative speed leaves the current baud rate alone.
    if (t.asInt(QStringLiteral("VELOCIDADE")) > 0) p.Device.Serial.Baud = t.asInt(QStringLiteral("VELOCIDADE"));
    const QString m = t.text(QStringLiteral("MODELO")).trimmed();
    // Plain text is the fallback for a name not listed below. The comparison is case-sensitive, so
    // "Epson" also ends here.
    TKitPosPrinterModelo d = TKitPosPrinterModelo::ppTexto;
    if (m == QLatin1String("DARUMA")) d = TKitPosPrinterModelo::ppEscDaruma;
    else if (m == QLatin1String("BEMATECH")) d = TKitPosPrinterModelo::ppEscBematech;
    else if (m == QLatin1String("ELGIN") || m == QLatin1String("EPSON")) d = TKitPosPrinterModelo::ppEscPosEpson;
    else if (m == QLatin1String("DIEBOLD")) d = TKitPosPrinterModelo::ppEscDiebold;
    else if (m == QLatin1String("VOX")) d = TKitPosPrinterModelo::ppEscVox;
    else if (m == QLatin1String("POSSTAR")) d = TKitPosPrinterModelo::ppEscPosStar;
    else if (m == QLatin1String("JIANG")) d = TKitPosPrinterModelo::ppEscZJiang;
    else if (m == QLatin1String("GPRINTER")) d = TKitPosPrinterModelo::ppEscGPrinter;
    else if (m == QLatin1String("EPSONP2")) d = TKitPosPrinterModelo::ppEscEpsonP2;
    p.SetModelo(d);
    // impressora has a printer component of its own. It is shut before Ativar so that the two do
    // not hold the same port at once; when the pointer is null there is nothing to release.
    if (impressora) {
        impressora->DevolvePorta();
        impressora->KitPosPrinter1.Desativar();
    }
    p.Ativar();
}

void TDMSat::LiberaImpressoraSAT() noexcept
{
    // The method is noexcept, so an exception leaving it would end the program; a failed close is
    // therefore swallowed here.
    try {
        KitPosPrinter1.Desativar();
    } catch (...) {
        // opened again by the next ConfiguraSAT
    }
}

template <class R, class Q>
R* TDMSat::EnviarPeloCanal(Q& pedido, R* (TKitIntegrador::*metodo)(Q&))
{
    // When the active SAT is the MF-e integrator model, the request goes through that object and
    // metodo is not used. The callers take ownership of the returned answer.
    if (auto* mfe = dynamic_cast<TKitSATMFe_integrador_XML*>(&KitSAT1.SAT())) {
        // Decided at compile time, because the two calls take and return different types. A
        // request type other than TEnviarPagamento is treated as a payment status.
        if constexpr (std::is_same_v<Q, TEnviarPagamento>) return mfe->EnviarPagamento(pedido);
        else return mfe->EnviarStatusPagamento(pedido);
    }
    // With any other SAT model the integrator component is called directly, through the method the
    // caller named.
    return (KitIntegrador1.*metodo)(pedido);
}

void TDMSat::EnviarPagamentoPOS(const QString& aChaveAcessoValidador, const QString& aEstabelecimento,
                                const QString& aSerialPOS, const QString& aCNPJ, double aTotalIcms, double aTotalVenda,
                                const QString& aOrigem)
{
    TEnviarPagamento p;
    p.ChaveAcessoValidador = ToUtf8(aChaveAcessoValidador);
    // Each call gets a new identifier, in upper case and with braces.
    p.ChaveRequisicao = ToUtf8(QUuid::createUuid().toString(QUuid::WithBraces).toUpper());
    p.Estabelecimento = ToUtf8(aEstabelecimento);
    p.SerialPOS = ToUtf8(aSerialPOS);
    p.CNPJ = ToUtf8(aCNPJ);
    p.IcmsBase = aTotalIcms;
    p.ValorTotalVenda = aTotalVenda;
    p.HabilitarMultiplosPagamentos = true;
    p.HabilitarControleAntiFraude = false;
    p.CodigoMoeda = "BRL";
    p.EmitirCupomNFCE = false;
    p.OrigemPagamento = ToUtf8(QStringLiteral("Caixa ") + aOrigem);
    // The answer is held only so that it is freed; success or failure is judged by ErroResposta
    // below.
    std::unique_ptr<TRespostaPagamento> r(EnviarPeloCanal(p, &TKitIntegrador::EnviarPagamento));
    // A non-empty error answer becomes the exception's text, reduced by GetErroMFe to its readable
    // part where it can be.
    if (!KitIntegrador1.ErroResposta().empty())
        throw std::runtime_error(ToUtf8(GetErroMFe(QString::fromStdString(KitIntegrador1.ErroResposta()))));
}

void TDMSat::EnviarPagamentoTEF(int aVenda)
{
    // Only the payments marked FEZ_TEF = 'S' are sent, in CODIGO order; a sale without any sends
    // nothing.
    Query q = abre(dados_.Conexao,
                   QStringLiteral("select * from VENDAS_FPG where VENDAS_MASTER = :v and FEZ_TEF = 'S' order by CODIGO"),
                   {{QStringLiteral("v"), aVenda}});
    for (; !q.eof(); q.next()) {
        // The first failure ends the loop. Payments before it have already been sent, and another
        // call begins again at the first row.
        try {
            TStatusPagamento s;
            s.ChaveAcessoValidador = signAC_;
            s.CodigoAutorizacao = ToUtf8(q.text(QStringLiteral("CODIGOAUTORIZACAO")));
            s.Bin = ToUtf8(q.text(QStringLiteral("BIN")));
            s.DonoCartao = ToUtf8(q.text(QStringLiteral("DONOCARTAO")));
            s.DataExpiracao = ToUtf8(q.text(QStringLiteral("DATAEXPIRACAO")));
            s.InstituicaoFinanceira = ToUtf8(q.text(QStringLiteral("REDE")));
            s.Parcelas = q.asInt(QStringLiteral("PARCELAS"));
            s.CodigoPagamento = ToUtf8(q.text(QStringLiteral("CODIGOPAGAMENTO")));
            s.ValorPagamento = q.value(QStringLiteral("VALORPAGAMENTO")).toDouble();
            s.IDFila = q.asInt(QStringLiteral("ID_FILA"));
            s.Tipo = ToUtf8(q.text(QStringLiteral("TIPO_TEF")));
            s.UltimosQuatroDigitos = q.asInt(QStringLiteral("ULTIMOSQUATRODIGITOS"));
            std::unique_ptr<TRespostaStatusPagamento> r(EnviarPeloCanal(s, &TKitIntegrador::EnviarStatusPagamento));
        } catch (...) {
            // Whatever was thrown, the message is taken from the integrator's error answer, not
            // from the caught exception.
            throw std::runtime_error(ToUtf8(GetErroMFe(QString::fromStdString(KitIntegrador1.ErroResposta()))));
        }
    }
}

void TDMSat::EnviaPagamentoTeste(const QString& aEmitente, double aICMSBase, double aTotalVenda)
{
    QString padrao = QStringLiteral("Kit-");
    // bounded(25) yields 0 to 24, so the eight letters run from A to Y. The result is only a
    // suggestion the operator can replace.
    for (int i = 0; i < 8; ++i) padrao += QChar(u'A' + QRandomGenerator::global()->bounded(25));
    const auto serial = pdv::ui::inputText(QStringLiteral("SerialPOS"), QStringLiteral("Informe o Serial do POS"), padrao);
    // Cancelling the question sends nothing.
    if (!serial) return;
    TEnviarPagamento p;
    p.ChaveAcessoValidador = kChaveAcessoValidadorTeste;
    // The test request uses a fixed identifier, where EnviarPagamentoPOS creates a new one for
    // each call.
    p.ChaveRequisicao = "26359854-5698-1365-9856-965478231456";
    p.Estabelecimento = "1";
    p.SerialPOS = ToUtf8(*serial);
    p.CNPJ = ToUtf8(aEmitente);
    p.IcmsBase = aICMSBase;
    p.ValorTotalVenda = aTotalVenda;
    p.HabilitarMultiplosPagamentos = true;
    p.HabilitarControleAntiFraude = false;
    p.CodigoMoeda = "BRL";
    p.EmitirCupomNFCE = false;
    p.OrigemPagamento = "Mesa 1234";
    std::unique_ptr<TRespostaPagamento> r(EnviarPeloCanal(p, &TKitIntegrador::EnviarPagamento));
    // Shows the raw XML of the answer; a null answer shows no message.
    if (r) pdv::ui::showMessage(QString::fromStdString(r->XML()));
}

}  // namespace pdv::closing
