#include "closing/uDmNFe.h"

#include "closing/Fechamento.h"
#include "core/Udados.h"
#include "core/uStatus.h"
#include "platform/ui/Modal.h"
#include "dfe/KitNFeConfiguracoes.h"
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

TdmNFe::TdmNFe(pdv::core::TDados& dados) : dados_(dados) {}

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
