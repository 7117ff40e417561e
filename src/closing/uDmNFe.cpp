#include "closing/uDmNFe.h"

#include "closing/Fechamento.h"
#include "closing/uFechaVenda.h"
#include "core/Udados.h"
#include "core/uStatus.h"
#include "platform/ui/Modal.h"
#include "dfe/KitNFeConfiguracoes.h"
#include "dfe/KitNFeNotasFiscais.h"
#include "peripherals/fiscal_printouts/KitNFeDANFeESCPOS.h"
#include "peripherals/posprinter/KitPosPrinter.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <exception>
#include <stdexcept>
#include <thread>

namespace pdv::closing {

using namespace pdv::dfe;
using namespace pdv::nfe;
using namespace pdv::peripherals;

TdmNFe::TdmNFe(pdv::core::TDados& dados)
    : KitPosPrinter1(std::make_unique<TKitPosPrinter>()),
      KitNFeDANFeESCPOS1(std::make_unique<TKitNFeDANFeESCPOS>()),
      dados_(dados)
{
    KitPosPrinter1->PaginaDeCodigo = TKitPosPaginaCodigo::pc860;
    KitPosPrinter1->ColunasFonteNormal = 42;
    KitPosPrinter1->LinhasEntreCupons = 5;
    KitPosPrinter1->ControlePorta = true;
    KitNFeDANFeESCPOS1->SetPosPrinter(KitPosPrinter1.get());
    KitNFeDANFeESCPOS1->ImprimeNomeFantasia = true;
}

TdmNFe::~TdmNFe()
{
    if (KitNFe.DANFE() == KitNFeDANFeESCPOS1.get()) KitNFe.SetDANFE(nullptr);
}

void TdmNFe::ImpressoraBobina(const QString&)
{
    KitPosPrinter1->Desativar();
    KitNFe.SetDANFE(KitNFeDANFeESCPOS1.get());
    pdv::db::Query t(dados_.Conexao, QStringLiteral("select * from VENDAS_TERMINAIS where NOME = :n"));
    t.setParam(QStringLiteral("n"), dados_.nometerminal);
    t.open();
    if (t.eof()) return;
    const QString modelo = t.text(QStringLiteral("MODELO")).trimmed();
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
    KitPosPrinter1->SetModelo(m);
    // Device names are lower-cased as the terminal screen stores them; a
    // file path keeps its case (the file system is case sensitive).
    QString porta = t.text(QStringLiteral("PORTA")).trimmed();
    if (!porta.contains(QLatin1Char('/'))) porta = porta.toLower();
    KitPosPrinter1->Device.SetPorta(porta.toStdString());
    if (t.asInt(QStringLiteral("VELOCIDADE")) > 0) KitPosPrinter1->Device.Serial.Baud = t.asInt(QStringLiteral("VELOCIDADE"));
    const int pc = StrToPaginaCodigo(t.text(QStringLiteral("PAGINA_CODIGO")));
    if (pc == 4) KitPosPrinter1->PaginaDeCodigo = TKitPosPaginaCodigo::pc860;
    else if (pc == 2) KitPosPrinter1->PaginaDeCodigo = TKitPosPaginaCodigo::pc850;
    bool ok = false;
    const int colunas = t.text(QStringLiteral("COLUNAS")).toInt(&ok);
    KitPosPrinter1->ColunasFonteNormal = ok && colunas > 0 ? colunas : 42;
    const int linhas = t.text(QStringLiteral("LINHAS_ENTRE_CUPOM")).toInt(&ok);
    if (ok) KitPosPrinter1->LinhasEntreCupons = linhas;
    if (t.asInt(QStringLiteral("LARGURA_BOBINA")) > 0)
        KitNFeDANFeESCPOS1->LarguraBobina = t.asInt(QStringLiteral("LARGURA_BOBINA"));
    KitNFeDANFeESCPOS1->ViaConsumidor = true;
    KitNFeDANFeESCPOS1->ImprimeQRCodeLateral = t.text(QStringLiteral("QRCODE_LATERAL")).trimmed() == QLatin1String("S");
    pdv::db::Query cfg(dados_.Conexao, QStringLiteral("select first 1 * from CONFIG"));
    cfg.open();
    if (!cfg.eof()) {
        KitNFeDANFeESCPOS1->Sistema = (cfg.text(QStringLiteral("EMPRESA")) + QStringLiteral(" | ") +
                                       cfg.text(QStringLiteral("FONE1")) + QLatin1Char(' ') + cfg.text(QStringLiteral("FONE2")))
                                          .toStdString();
        KitNFeDANFeESCPOS1->Site = cfg.text(QStringLiteral("SITE")).toStdString();
    }
    KitPosPrinter1->Ativar();
}

unsigned TdmNFe::Milissegundos(int v) { return v < 1000 ? static_cast<unsigned>(v < 0 ? 0 : v) * 1000u : static_cast<unsigned>(v); }

int TdmNFe::StrToPaginaCodigo(const QString& nome)
{
    static const char* nomes[] = {"pcNone", "pc437", "pc850", "pc852", "pc860", "pcUTF8", "pc1252"};
    for (int i = 0; i < 7; ++i)
        if (nome.trimmed() == QLatin1String(nomes[i])) return i;
    return -1;
}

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

void TdmNFe::ConfiguraNFe(const QString& Tipo)
{
    pdv::db::Query c(dados_.Conexao, QStringLiteral("select * from VENDAS_PARAMETROS where EMPRESA = :e"));
    c.setParam(QStringLiteral("e"), dados_.idEmpresa);
    c.open();
    if (c.eof()) throw std::runtime_error("Configure os parâmetros para emissão do NFe/NFCe!");
    auto txt = [&](const char* col) { return c.text(QLatin1String(col)).trimmed(); };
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
    if (versao >= ve200 && versao <= ve400) g.SetVersaoDF(static_cast<TpcnVersaoDF>(versao));
    g.SetModeloDF(nfce ? moNFCe : moNFe);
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
    if (!txt("SENHACERTIFICADO").isEmpty()) cert.SetSenha(c.text(QStringLiteral("SENHACERTIFICADO")).toStdString());
    if (!txt("CAMINHO_CERTIFICADO").isEmpty()) cert.SetArquivoPFX(txt("CAMINHO_CERTIFICADO").toStdString());
    if (!txt("NUMEROSERIECERTFICADO").isEmpty()) cert.SetNumeroSerie(txt("NUMEROSERIECERTFICADO").toStdString());

    auto& ws = cfg.WebServices();
    if (!txt("UF").isEmpty()) ws.SetUF(txt("UF").toStdString());
    ws.Ambiente = num("AMBIENTE") == 0 ? taProducao : taHomologacao;
    ws.Visualizar = sim("VISUALIZAR");
    ws.Salvar = sim("SALVARSOAP");
    ws.AjustaAguardaConsultaRet = sim("AJUSTARAUTO");
    if (!c.isNull(QStringLiteral("AGUARDAR"))) ws.AguardarConsultaRet = Milissegundos(num("AGUARDAR"));
    if (!c.isNull(QStringLiteral("TENTATIVAS"))) ws.SetTentativas(num("TENTATIVAS"));
    if (!c.isNull(QStringLiteral("INTERVALO"))) ws.SetIntervaloTentativas(Milissegundos(num("INTERVALO")));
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
    auto pasta = [&](const char* col, auto setter) {
        if (!txt(col).isEmpty()) setter(txt(col).toStdString());
    };
    if (nfce) {
        pasta("PATHSALVAR", [&](const std::string& v) { a.SetPathSalvar(v); });
        pasta("PATHSCHEMAS", [&](const std::string& v) { a.SetPathSchemas(v); });
    } else {
        pasta("PATHSALVARNFE", [&](const std::string& v) { a.SetPathSalvar(v); });
        pasta("PATHSCHEMAS_NFE", [&](const std::string& v) { a.SetPathSchemas(v); });
    }
    if (ajustes) ajustes(KitNFe);
}

RetornoNFCe TdmNFe::EmiteNFCeDaVenda(int venda, bool comStatus)
{
    pdv::db::Query c(dados_.Conexao, QStringLiteral("select VERSAODF, TIPO_APLICATIVO from VENDAS_PARAMETROS where EMPRESA = :e"));
    c.setParam(QStringLiteral("e"), dados_.idEmpresa);
    c.open();
    if (c.eof() || c.asInt(QStringLiteral("VERSAODF")) < 3) throw std::runtime_error("Informe a Versão do NFCE ");
    const QString app = c.text(QStringLiteral("TIPO_APLICATIVO")).trimmed();
    if (!app.isEmpty() && app != QLatin1String("N"))
        throw std::runtime_error("A emissão de CF-e (SAT/MF-e) não está disponível neste terminal.");
    ConfiguraNFe(QStringLiteral("NFCe"));

    OpcoesNFCe op;
    if (comStatus) {
        op.executarEnvio = [](const std::function<void()>& f) {
            pdv::core::TfrmStatus status;
            std::atomic<bool> fim{false};
            std::exception_ptr erro;
            std::thread t([&] {
                try {
                    f();
                } catch (...) {
                    erro = std::current_exception();
                }
                fim = true;
            });
            status.ShowStatus(TextoStatus(stNFeRecepcao));
            QEventLoop loop;
            QTimer timer;
            QObject::connect(&timer, &QTimer::timeout, [&] {
                if (fim) loop.quit();
            });
            timer.start(50);
            if (!fim) loop.exec();  // the screen keeps painting while the exchange runs
            t.join();
            status.CloseStatus();
            if (erro) std::rethrow_exception(erro);
        };
    }
    op.imprimir = [this](TKitNFe& nfe, ResultadoNFCe) {
        pdv::db::Query t(dados_.Conexao, QStringLiteral("select TIPOIMPRESSORA, USAGAVETA, IMPRIME from VENDAS_TERMINAIS where NOME = :n"));
        t.setParam(QStringLiteral("n"), dados_.nometerminal);
        t.open();
        if (t.eof()) return;
        const int tipo = t.text(QStringLiteral("TIPOIMPRESSORA")).trimmed().toInt();
        if (tipo == 1 || tipo == 3) return;  // page and graphic layouts are not on this terminal
        ImpressoraBobina();
        if (t.text(QStringLiteral("USAGAVETA")).trimmed() == QLatin1String("S")) KitPosPrinter1->AbrirGaveta();
        if (t.text(QStringLiteral("IMPRIME")).trimmed() == QLatin1String("S") &&
            !pdv::ui::confirm(QStringLiteral("Deseja Imprimir NFC-e?")))
            return;
        nfe.NotasFiscais().Imprimir();
    };
    return EmiteNFCe(dados_, KitNFe, venda, op);
}

void RegistraEmissaoNFCe(ServicosFechamento& servicos, TdmNFe& dm)
{
    servicos.emissaoFiscal = [&dm](pdv::core::TDados&, int venda) {
        const RetornoNFCe r = dm.EmiteNFCeDaVenda(venda);
        if (r.resultado == ResultadoNFCe::Contingencia || r.resultado == ResultadoNFCe::Rejeitada ||
            r.resultado == ResultadoNFCe::Denegada || r.resultado == ResultadoNFCe::Cancelada)
            if (!r.motivo.isEmpty()) pdv::ui::showMessage(r.motivo);
        return true;
    };
}

}  // namespace pdv::closing

namespace pdv::closing {

TdmNFe* dmNFe = nullptr;

TdmNFe& InstalaEmissaoNFCe(pdv::core::TDados& dados)
{
    static std::unique_ptr<TdmNFe> instancia;
    instancia = std::make_unique<TdmNFe>(dados);
    dmNFe = instancia.get();
    RegistraEmissaoNFCe(servicosFechamento(), *dmNFe);
    return *dmNFe;
}

}  // namespace pdv::closing
