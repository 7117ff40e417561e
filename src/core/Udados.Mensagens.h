#pragma once
// Services of the main data module that reach outside the checkout's own
// tables: the queue of outgoing instant messages (MENSAGEM_ZAP, delivered by
// a sender outside the program), the stored answers the back office
// consults (LUMBRA_GPT), and a few desktop helpers.

#include <QString>
#include <QTime>

#include <cstdint>
#include <memory>
#include <vector>

namespace pdv::core {

class TDados;

// The messaging service's identifier of an individual chat: "55" (Brazil),
// the area code and up to ten more characters of the number cleaned of
// blanks and ( ) , - . /, then `sufixo`.
QString IdentificadorChat(const QString& fone, const QString& sufixo);

// Queues one message: a MENSAGEM_ZAP row with STATUS "PENDENTES", keyed
// by the next CODIGO, in a transaction of its own (or the caller's). The
// chat suffix is the [Servicos] setting SufixoContatoZap. Database errors
// reach the caller.
void InsereMensagemZap(TDados& d, const QString& anexo, const QString& fone, const QString& Mensagem,
                       const QString& MensagemPadrao, const QString& Pessoa, const QString& Empresa,
                       const QString& Origem);

// The stored answer filed under words that contain the question (letter
// case ignored); "Ainda Não Tenho a resposta, mais estou trabalhando
// nisso." when none.
QString GptLumbra(TDados& d, const QString& Pergunta);

// Runs the command line's program (split into program and arguments, no
// shell) and waits for it, keeping the event loop running. Throws
// std::runtime_error with the system's reason when it cannot start.
void ExecuteAndWaitEx(const QString& CommandLine);
// Runs the companion search program (the [Servicos] setting
// ProgramaPesquisa, inside the executable's folder) and waits for it;
// "Falha ao executar o Python." when it cannot start.
void ExecutarPython(TDados& d);
// Opens the https address in the desktop's browser; the address already
// carries the number and the text. False for any other address.
bool AbrirWhatsweb(const QString& Numero, const QString& Mensagem, const QString& URL);
// The top-level windows of a desktop, as FecharNavegador looks at them.
class JanelasDaTela {
public:
    virtual ~JanelasDaTela() = default;
    virtual std::vector<std::uint32_t> Janelas() = 0;
    virtual QString Titulo(std::uint32_t janela) = 0;
    // Posts the window a close request (the program asked to close decides);
    // false when the window takes none or is gone.
    virtual bool PedeFechamento(std::uint32_t janela) = 0;
};
// The X11 desktop of DISPLAY, on a connection of its own; null without one
// (no DISPLAY, or a server that does not answer).
std::unique_ptr<JanelasDaTela> JanelasX11();
// Posts a close request to the first top-level window titled exactly
// `titulo`; true when one was posted.
bool FecharJanela(JanelasDaTela& tela, const QString& titulo);
// FecharJanela "WhatsApp" on the X11 desktop; false without one.
bool FecharNavegador();
// The program's version for its own executable, "1.0.0" for any other
// file (Linux programs carry no version resource) or when it has none.
QString GetBuildInfo(const QString& Prog);
// True when the whole minutes between the two times (either order) are at
// least tempo - 2.
bool VerificarDiferencaTempo(const QTime& Inicio, const QTime& Fim, int tempo);
// The look is fixed at start-up: no effect.
void ConfiguraEstilo(const QString& Estilo);

}  // namespace pdv::core
