/*
 * Puts outgoing instant messages into a database queue, looks up stored answers and does small
 * desktop jobs: running a program, opening a web address, asking a window to close, reading a
 * version. Database work goes through the connection of the TDados passed in, and no state is kept
 * here between calls. Both program launchers share one helper that returns an error text; one
 * throws it, the other shows a message.
 */
#include "core/Udados.Mensagens.h"

#include "core/Instalacao.h"
#include "core/Udados.h"
#include "platform/db/Query.h"
#include "platform/host/Host.h"
#include "platform/ui/Modal.h"

#include <QCoreApplication>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <QVersionNumber>
#include <cstdlib>
#include <stdexcept>

namespace pdv::core {

// The number must come with its area code and without the country code, because the first two
// characters left after cleaning are taken as the area code. For example (11) 91234-5678 is
// cleaned to 11912345678 and gives 5511912345678 before the suffix.
QString IdentificadorChat(const QString& fone, const QString& sufixo)
{
    QString limpo;
    for (const QChar c : fone)
        if (c != u' ' && c != u'(' && c != u')' && c != u',' && c != u'-' && c != u'.' && c != u'/') limpo += c;
    // Area code, then the subscriber's number: what a Brazilian mobile
    // number has (2 + 9 digits) and one character more.
    return QStringLiteral("55") + limpo.left(2) + limpo.mid(2, 10).trimmed() + sufixo;
}

void InsereMensagemZap(TDados& d, const QString& anexo, const QString& fone, const QString& Mensagem,
                       const QString& MensagemPadrao, const QString& Pessoa, const QString& Empresa,
                       const QString& Origem)
{
    const QString chat = IdentificadorChat(fone, servicos().sufixoContatoZap);
    // InsereNumerado may call this function again after a unique violation, so it does nothing but
    // the insert and builds its query anew each time. For a table keyed by a sequence, codigo
    // arrives as 0 and the database sets the key.
    d.InsereNumerado(QStringLiteral("MENSAGEM_ZAP"), [&](int codigo) {
        pdv::db::Query qryMensagemZap(
            d.Conexao,
            QStringLiteral("insert into MENSAGEM_ZAP (CODIGO, DATA, HORA, ANEXO, MENSAGEM, STATUS, FONE, "
                           "MENSAGEM_PADRAO, NOME, EMPRESA, ORIGEM) values (:codigo, :data, :hora, :anexo, "
                           ":mensagem, 'PENDENTES', :fone, :padrao, :nome, :empresa, :origem)"));
        qryMensagemZap.setParams({{QStringLiteral("codigo"), codigo},
                                  {QStringLiteral("data"), QDate::currentDate()},
                                  {QStringLiteral("hora"), QTime::currentTime()},
                                  {QStringLiteral("anexo"), anexo},
                                  {QStringLiteral("mensagem"), Mensagem},
                                  {QStringLiteral("fone"), chat},
                                  {QStringLiteral("padrao"), MensagemPadrao},
                                  {QStringLiteral("nome"), Pessoa},
                                  {QStringLiteral("empresa"), Empresa},
                                  {QStringLiteral("origem"), Origem}});
        qryMensagemZap.execute();
    });
}

QString GptLumbra(TDados& d, const QString& Pergunta)
{
    // CONTAINING compares without regard to letter case.
    pdv::db::Query qryGpt_lumbra(
        d.Conexao, QStringLiteral("select first 1 RESPOSTA from LUMBRA_GPT where REFERENCIA containing :pergunta"));
    qryGpt_lumbra.setParam(QStringLiteral("pergunta"), Pergunta);
    qryGpt_lumbra.open();
    const QString resposta = qryGpt_lumbra.eof() ? QString() : qryGpt_lumbra.text(QStringLiteral("RESPOSTA"));
    // Taken before the close and kept apart from the text: a row whose RESPOSTA is empty returns
    // that empty answer, not the default sentence.
    const bool achou = !qryGpt_lumbra.eof();
    qryGpt_lumbra.close();
    return achou ? resposta : QStringLiteral("Ainda Não Tenho a resposta, mais estou trabalhando nisso.");
}

namespace {

// Starts the program with no shell in between (nothing in the text is
// interpreted), its output going where ours goes and its input empty, and
// waits for it with the event loop running. Empty when it ran; the
// system's reason otherwise.
QString executarEEsperar(const QString& programa, const QStringList& argumentos)
{
    QProcess p;
    p.setProgram(programa);
    p.setArguments(argumentos);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    QEventLoop espera;
    QObject::connect(&p, &QProcess::finished, &espera, &QEventLoop::quit);
    // A program that fails to start emits no finished signal, so this error has to end the wait.
    // After a crash finished still comes, so other errors are left alone.
    QObject::connect(&p, &QProcess::errorOccurred, &espera, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) espera.quit();
    });
    p.start();
    if (!p.waitForStarted(-1)) return p.errorString();
    // The program may already have ended inside waitForStarted. Its finished signal then came
    // before the loop ran, and entering the loop now would wait for ever.
    if (p.state() != QProcess::NotRunning) espera.exec();
    // The exit code is not looked at: a program that ran and failed also counts as run.
    return {};
}

}  // namespace

void ExecuteAndWaitEx(const QString& CommandLine)
{
    QStringList partes = QProcess::splitCommand(CommandLine);
    if (partes.isEmpty()) throw std::runtime_error("Linha de comando vazia.");
    const QString programa = partes.takeFirst();
    const QString erro = executarEEsperar(programa, partes);
    if (!erro.isEmpty())
        throw std::runtime_error(("Não foi possível executar " + programa + ": " + erro).toStdString());
}

void ExecutarPython(TDados& d)
{
    const QString pasta = QDir::cleanPath(d.Sispath.isEmpty() ? pdv::host::executableDir() : d.Sispath);
    const QString relativo = servicos().programaPesquisa;
    // cleanPath resolves .. in the text before the prefix test: with the folder /opt/pdv, ../x
    // becomes /opt/x and is refused. The slash added to the folder keeps /opt/pdv2/x from
    // matching.
    const QString programa = QDir::cleanPath(pasta + u'/' + relativo);
    // Only a program inside the executable's folder is started.
    const bool dentro = !relativo.isEmpty() && QDir::isRelativePath(relativo) && programa.startsWith(pasta + u'/');
    if (!dentro || !executarEEsperar(programa, {}).isEmpty())
        pdv::ui::showMessage(QStringLiteral("Falha ao executar o Python."), pdv::ui::MsgKind::Error);
}

bool AbrirWhatsweb(const QString& Numero, const QString& Mensagem, const QString& URL)
{
    const QUrl url(URL, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || url.host().isEmpty())
        return false;
    return QDesktopServices::openUrl(url);
}

bool FecharJanela(JanelasDaTela& tela, const QString& titulo)
{
    // The first match settles the result: if that window takes no request, false is returned and
    // later windows with the same title are not tried.
    for (const std::uint32_t janela : tela.Janelas())
        if (tela.Titulo(janela) == titulo) return tela.PedeFechamento(janela);
    return false;
}

bool FecharNavegador()
{
    const std::unique_ptr<JanelasDaTela> tela = JanelasX11();
    return tela && FecharJanela(*tela, QStringLiteral("WhatsApp"));
}

QString GetBuildInfo(const QString& Prog)
{
    const QString proprio = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    // canonicalFilePath follows links, so a link to this program counts as the program. It is
    // empty for a file that does not exist.
    const QString alvo = QFileInfo(Prog).canonicalFilePath();
    const QVersionNumber v = QVersionNumber::fromString(QCoreApplication::applicationVersion());
    if (alvo.isEmpty() || alvo != proprio || v.isNull()) return QStringLiteral("1.0.0");
    return QStringLiteral("%1.%2.%3.%4").arg(v.majorVersion()).arg(v.minorVersion()).arg(v.microVersion())
        .arg(v.segmentCount() > 3 ? v.segmentAt(3) : 0);
}

bool VerificarDiferencaTempo(const QTime& Inicio, const QTime& Fim, int tempo)
{
    // Seconds are cut to whole minutes: with tempo 10, a gap of 7 min 59 s counts as 7 and fails,
    // while 8 min passes.
    const int minutos = std::abs(Inicio.secsTo(Fim)) / 60;
    return minutos >= tempo - 2;
}

void ConfiguraEstilo(const QString&) {}

}  // namespace pdv::core
