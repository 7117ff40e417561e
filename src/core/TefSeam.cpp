/*
 * Creates the TEF front end on first need and starts it from the terminal, parameter and company
 * rows. InicializaTef gathers those rows into a TefConfiguracao, passes it to ConfigurarTEF and
 * then calls AtivarTEF while a status window is shown. Standard exceptions on that path end as a
 * message and a false result. The front end stays in frmTef_ after a failure, so a later call
 * configures and activates the same object again.
 */
#include "core/TefSeam.h"

#include "core/PastasTerminal.h"
#include "core/Udados.h"
#include "core/uStatus.h"
#include "platform/ui/Modal.h"

#include <stdexcept>

namespace pdv::core {

std::unique_ptr<TefFrontEnd> criarTef(const FabricaTef& fabrica, TDados& dados)
{
    if (fabrica) return fabrica(dados);
    return std::make_unique<TefNulo>();
}

bool PortaTef::InicializaTef(TDados& dados)
{
    // A started front end is left alone: its configuration is not read again, so changed terminal
    // rows have no effect on it until setFrmTef replaces it.
    if (TefFrontEnd* tef = FrmTef(); tef && tef->GetIniciado()) return true;
    try {
        if (!frmTef_) frmTef_ = criarTef(fabricaTef_, dados);
        TefFrontEnd* tef = FrmTef();
        auto t = [&dados](const char* c) { return dados.qryTerminal.text(QString::fromLatin1(c)); };
        // Only an exact "S" turns a flag on; a blank or any other text leaves it off.
        auto s = [&](const char* c) { return t(c) == QLatin1String("S"); };
        TefConfiguracao cfg;
        // The log's folder is this machine's setting; the row names the file.
        cfg.FLog = logTefDoTerminal(t("TEF_LOG"));
        cfg.FAutoAtendimento = s("TEF_TERMINAL_AUTOATENDIMENTO");
        cfg.FImprimirViaReduzida = s("TEF_VIA_REDUZIDA");
        cfg.FConfirmarAutomaticamente = s("TEF_CONFIRMA_TRANS_AUTO");
        cfg.FSuportaDesconto = s("TEF_SUPORTA_DESCONTO");
        cfg.FSuportaSaque = s("TEF_SUPORTA_SAQUE");
        // The parameters query may not be open yet; the name and CNPJ then stay empty and the
        // start goes on.
        cfg.FSwhRazaoSocial = dados.qryParametro.isOpen() ? dados.qryParametro.text(QStringLiteral("EMPRESA")) : QString();
        cfg.FSwhCNPJ = dados.qryParametro.isOpen() ? dados.qryParametro.text(QStringLiteral("CNPJ")) : QString();
        cfg.FAplicacaoNome = t("TEF_APLICACAO");
        cfg.FAplicacaoVersao = t("TEF_VERSAO");
        cfg.FEstRazaoSocial = dados.valorEmpresa(QStringLiteral("RAZAO")).toString();
        cfg.FEstCNPJ = dados.valorEmpresa(QStringLiteral("CNPJ")).toString();
        cfg.FTermCodEmpresa = dados.valorEmpresa(QStringLiteral("CODIGO")).toString();
        // No separate branch code is read: the company's code serves for both fields.
        cfg.FTermCodFilial = cfg.FTermCodEmpresa;
        cfg.FTermCodTerminal = t("TEF_REGISTRO");
        cfg.FTermPortaPinPad = QStringLiteral("AUTO");
        cfg.FTermServidor = t("TEF_SERVIDOR_PROD");
        // Text columns holding a number: a blank one is the first choice, a
        // value that is not a number stops the start (it would otherwise
        // pick a handling of pending transactions nobody chose).
        auto n = [&](const char* c) {
            // A blank gives ok = true and 0, and " 2 " gives 2. "abc" throws to the outer handler,
            // so ConfigurarTEF is never reached with a half-filled configuration.
            const QString v = t(c).trimmed();
            bool ok = v.isEmpty();
            const int r = ok ? 0 : v.toInt(&ok);
            if (!ok)
                throw std::runtime_error(QStringLiteral("'%1' não é um valor inteiro válido (%2)").arg(v, QString::fromLatin1(c)).toStdString());
            return r;
        };
        cfg.FQRCodeItemIndex = n("TEF_QRCODE");
        cfg.FImprimeViaItemIndex = n("TEF_VIA_CLIENTE");
        cfg.FTratamentoPendenteItemIndex = n("TEF_TRANSACAO_PENDENTE");
        cfg.FTratamentoInicializacaoItemIndex = n("TEF_PENDENCIA_INICIALIZACAO");
        tef->ConfigurarTEF(cfg);

        TfrmStatus status;
        status.ShowStatus(QStringLiteral("Aguarde, Iniciando o TEF... "));
        try {
            tef->AtivarTEF(dados.qryTerminal.asInt(QStringLiteral("TEF_GERENCIADOR")));
        } catch (...) {
            // The status window closes before the error travels on, so it is gone when the outer
            // handler shows its message.
            status.CloseStatus();
            throw;
        }
        status.CloseStatus();
        return true;
    } catch (const std::exception& e) {
        pdv::ui::showMessage(QStringLiteral("Falha ao inicializar o TEF Digital: ") + QString::fromUtf8(e.what()),
                             pdv::ui::MsgKind::Error);
        return false;
    }
}

}  // namespace pdv::core
