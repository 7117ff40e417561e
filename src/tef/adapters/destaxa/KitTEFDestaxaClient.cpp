// The dialogue with the Destaxa TEF client service (V&SPague client) over
// one TCP connection: opening ("iniciar"), operation requests with the
// service's collect steps, closing ("finalizar").
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/kit/KitStr.h"
#include "tef/adapters/destaxa/KitTEFDestaxaComum.h"
#include "tef/api/KitTEFComum.h"

namespace pdv::tef {

using R = TKitTEFDestaxaRetornoResposta;
using CR = TKitTEFDestaxaColetaRetorno;

namespace {

const char* kCRLF = "\r\n";

// Milliseconds from the steady clock, which has no fixed epoch. Only differences mean anything,
// and changing the system time cannot stretch or shorten the deadline that Receber computes from
// it.
int64_t Agora()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Control characters made readable for the log.
std::string Traduzir(const std::string& s)
{
    std::string r;
    // Read as unsigned so that bytes from 128 up, such as the UTF-8 bytes of accented letters, are
    // not negative and do not fall under the c < 32 test. A line feed keeps its real line break:
    // "a\r\n" is logged as "a[CR][LF]" followed by a new line.
    for (unsigned char c : s) {
        if (c == '\r') r += "[CR]";
        else if (c == '\n') r += "[LF]\n";
        else if (c == '\t') r += "[TAB]";
        else if (c < 32) r += "[" + std::to_string(int(c)) + "]";
        else r += char(c);
    }
    return r;
}

// The step number is held both as a member, which the flow control here compares, and as a named
// field. Both are written together so that they cannot disagree.
void DefinirColetaSequencial(TKitTEFDestaxaAutomacaoColeta& c, int64_t v)
{
    c.automacao_coleta_sequencial = v;
    c.SetInteiro("automacao_coleta_sequencial", v);
}

}  // namespace

// Takes two families of codes: the adapter's own kDestaxaErro values and plain errno values.
// ENOENT gets its own text because Conectar uses it for a host name that could not be resolved.
// Other codes fall back to the system's text.
std::string DescricaoErroDestaxa(int codigo)
{
    switch (codigo) {
    case 0: return "Sem erro";
    case kDestaxaErroConexaoReiniciada: return "Conexão encerrada pelo servidor";
    case kDestaxaErroNaoConectado: return "Não conectado";
    case kDestaxaErroTempoEsgotado: return "Tempo de espera esgotado";
    case ECONNREFUSED: return "Conexão recusada";
    case EHOSTUNREACH: return "Servidor inalcançável";
    case ENETUNREACH: return "Rede inalcançável";
    case EADDRNOTAVAIL: return "Endereço não disponível";
    case ENOENT: return "Servidor não encontrado";
    default: return std::strerror(codigo);
    }
}

// Masks a message for the log one line at a time, leaving other lines byte for byte as they came.
// A line without '=' has an empty key and is copied unchanged. For example,
// transacao_cartao_validade="1225" comes out as transacao_cartao_validade="****". The collect
// answer is hidden only when ocultarColeta is set, since the same field also carries harmless
// answers such as a chosen option.
std::string MensagemDestaxaSemDadosCartao(const std::string& texto, bool ocultarColeta)
{
    std::string r;
    size_t i = 0;
    while (i < texto.size()) {
        size_t fim = texto.find('\n', i);
        // The piece includes its line feed, so the output keeps the line structure. A last line
        // without one runs to the end of the text, and i then ends the loop.
        const std::string recebida = texto.substr(i, fim == std::string::npos ? std::string::npos : fim - i + 1);
        i = fim == std::string::npos ? texto.size() : fim + 1;
        // The line as the reader takes it: every CR dropped, wherever it
        // stands (a CR inside the key would otherwise hide it from here).
        const std::string linha = pdv::ReplaceAll(recebida, "\r", "");
        const size_t eq = linha.find('=');
        const std::string chave = eq == std::string::npos ? std::string() : pdv::LowerCase(pdv::Trim(linha.substr(0, eq)));
        const bool numero = chave == "transacao_cartao_numero";
        const bool oculto = chave == "transacao_cartao_validade" || chave == "transacao_cartao_codigo_seguranca" ||
                            (ocultarColeta && chave == "automacao_coleta_informacao");
        if (!numero && !oculto) {
            r += recebida;
            continue;
        }
        // The value as the reader takes it (everything after '=', quotes
        // dropped, closed or not), masked and written back quoted before
        // the line end as it came.
        size_t corpo = linha.size();
        while (corpo > eq + 1 && linha[corpo - 1] == '\n') --corpo;
        // Finds where the original line ending starts, so that a CR LF, a lone LF or no ending at
        // all is put back as received after the masked value.
        size_t fimRecebido = recebida.size();
        while (fimRecebido > 0 && (recebida[fimRecebido - 1] == '\n' || recebida[fimRecebido - 1] == '\r')) --fimRecebido;
        const std::string v = pdv::ReplaceAll(linha.substr(eq + 1, corpo - eq - 1), "\"", "");
        const std::string m = numero ? MascararCampoCartao(v) : std::string(v.size(), '*');
        r += linha.substr(0, eq + 1) + '"' + m + '"' + recebida.substr(fimRecebido);
    }
    return r;
}

// ---- socket ------------------------------------------------------------------

TKitTEFDestaxaSocket::TKitTEFDestaxaSocket(TKitTEFDestaxaClient& cliente) : fCliente(cliente) {}

TKitTEFDestaxaSocket::~TKitTEFDestaxaSocket()
{
    if (fFd >= 0) ::close(fFd);
}

// Returns 0 or an error code and does not throw; the callers decide what a failure means. An
// earlier connection is dropped first, together with any bytes received but not yet read, so an
// old answer cannot be taken for a new one.
int TKitTEFDestaxaSocket::Conectar()
{
    if (fFd >= 0) ::close(fFd);
    fFd = -1;
    // A new connection holds no dialogue (one left open by an error ended
    // with its connection).
    fEmTransacao = false;
    fRecebido.clear();
    fUltimoErro = 0;
    addrinfo dica{};
    dica.ai_family = AF_UNSPEC;
    dica.ai_socktype = SOCK_STREAM;
    addrinfo* lista = nullptr;
    const std::string host = fCliente.EnderecoIP.empty() ? std::string("localhost") : fCliente.EnderecoIP;
    if (::getaddrinfo(host.c_str(), fCliente.Porta.c_str(), &dica, &lista) != 0 || !lista) {
        fUltimoErro = ENOENT;
    } else {
        for (addrinfo* a = lista; a; a = a->ai_next) {
            const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
            if (fd < 0) {
                fUltimoErro = errno;
                continue;
            }
            if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
                // Turns off the delay TCP may put on small writes, so a short request leaves at
                // once.
                const int um = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
                fFd = fd;
                fUltimoErro = 0;
                break;
            }
            fUltimoErro = errno;
            ::close(fd);
        }
        ::freeaddrinfo(lista);
    }
    fCliente.GravarLog("TKitTEFDestaxaSocket.Conectar - Result: " + std::to_string(fUltimoErro));
    return fUltimoErro;
}

// Closes the connection without sending anything to the service. fEmTransacao is left as it was,
// which is why Finalizar clears it itself and Conectar resets it.
int TKitTEFDestaxaSocket::Desconectar()
{
    if (fFd >= 0) ::close(fFd);
    fFd = -1;
    fRecebido.clear();
    fUltimoErro = 0;
    fCliente.GravarLog("TKitTEFDestaxaSocket.Desconectar - Result: 0");
    return 0;
}

void TKitTEFDestaxaSocket::Reconectar()
{
    fCliente.GravarLog("TKitTEFDestaxaSocket - Reconectando...");
    // Conectar clears the dialogue flag, so it is saved here and put back. Without that, Finalizar
    // would return false after a reconnection and no closing would be sent. A failed Conectar is
    // not reported here: fFd stays at -1 and the next Transmitir throws as not connected.
    const bool emTransacao = fEmTransacao;
    Desconectar();
    fCliente.Dormir(1000);
    Conectar();
    fEmTransacao = emTransacao;
}

void TKitTEFDestaxaSocket::Transmitir(const std::string& texto)
{
    // The text arrives in Windows-1252, the encoding of the wire, and is turned back to UTF-8 for
    // the log. Masking happens before the log handler sees it.
    fCliente.GravarLog(std::string("TKitTEFDestaxaSocket.Transmitir - TX: ") + kCRLF +
                           MensagemDestaxaSemDadosCartao(pdv::Windows1252ToUtf8(texto), fCliente.OcultarColeta()),
                       true);
    fUltimoErro = 0;
    if (fFd < 0) {
        fUltimoErro = kDestaxaErroNaoConectado;
    } else {
        size_t enviado = 0;
        // send may take only part of the text, so the loop continues from what was accepted. An
        // interruption by a signal counts as no progress and is simply tried again.
        while (enviado < texto.size()) {
            // No SIGPIPE when the service has closed the connection.
            const ssize_t n = ::send(fFd, texto.data() + enviado, texto.size() - enviado, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR) continue;
                // A broken pipe and a reset both become kDestaxaErroConexaoReiniciada, and
                // ENOTCONN becomes kDestaxaErroNaoConectado. Enviar looks for exactly these two
                // codes to decide on a reconnection, so a new errno for a lost connection must be
                // mapped here as well.
                fUltimoErro = errno == EPIPE || errno == ECONNRESET ? kDestaxaErroConexaoReiniciada
                              : errno == ENOTCONN                   ? kDestaxaErroNaoConectado
                                                                    : errno;
                break;
            }
            enviado += size_t(n);
        }
    }
    fCliente.Dormir(100);
    fCliente.GravarLog(" - Transmitido " + DescricaoErroDestaxa(fUltimoErro));
    if (fUltimoErro != 0)
        throw EKitTEFDestaxaErro(std::string("Erro de Conexão com o Servidor") + kCRLF + "Endereço: " + fCliente.EnderecoIP +
                                 kCRLF + "Porta: " + fCliente.Porta + kCRLF + "Erro: " + std::to_string(fUltimoErro) + "-" +
                                 DescricaoErroDestaxa(fUltimoErro));
}

void TKitTEFDestaxaSocket::Enviar(const TKitTEFDestaxaTransacaoClass& m, bool)
{
    // Written first: a value the format cannot carry is refused before
    // anything goes out.
    const std::string texto = pdv::Utf8ToWindows1252(m.AsString());
    try {
        Transmitir(texto);
    } catch (const EKitTEFDestaxaErro&) {
        // Only a lost or absent connection is worth a second attempt; other errors go straight to
        // the caller. The whole message is sent again on the new connection, once: a failure of
        // the second Transmitir is not caught.
        if (fUltimoErro != kDestaxaErroConexaoReiniciada && fUltimoErro != kDestaxaErroNaoConectado) throw;
        Reconectar();
        Transmitir(texto);
    }
}

// Returns 0 with one complete message in texto, without its terminator, or an error code with
// texto empty. fRecebido outlives the call: bytes after the terminator belong to the next message
// and are found by the next call before the socket is read.
int TKitTEFDestaxaSocket::Receber(std::string& texto)
{
    fCliente.GravarLog("TKitTEFDestaxaSocket - Aguardando Resposta...");
    texto.clear();
    const std::string& term = fCliente.Terminador;
    // One deadline covers the whole message, not each read. With a TimeOut of 3000, if some bytes
    // arrive after 1200 ms the next poll waits at most 1800 ms. A zero or negative TimeOut counts
    // as 1 ms.
    const int64_t limite = Agora() + std::max(1, fCliente.TimeOut);
    fUltimoErro = 0;
    size_t p;
    // An empty terminator is treated as not found. Searching for it would match at position 0 and
    // yield empty messages without end.
    while ((p = term.empty() ? std::string::npos : fRecebido.find(term)) == std::string::npos) {
        if (fFd < 0) {
            fUltimoErro = kDestaxaErroNaoConectado;
            break;
        }
        const int64_t resta = limite - Agora();
        if (resta <= 0) {
            fUltimoErro = kDestaxaErroTempoEsgotado;
            break;
        }
        pollfd pf{fFd, POLLIN, 0};
        const int pr = ::poll(&pf, 1, int(resta));
        if (pr < 0 && errno == EINTR) continue;
        if (pr == 0) {
            // Part of an answer may have come: it stays for the next attempt.
            fUltimoErro = kDestaxaErroTempoEsgotado;
            break;
        }
        char buf[4096];
        const ssize_t n = ::recv(fFd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The service closed (or reset) the connection before the
            // terminator: what came is no answer.
            fUltimoErro = kDestaxaErroConexaoReiniciada;
            fRecebido.clear();
            ::close(fFd);
            fFd = -1;
            break;
        }
        fRecebido.append(buf, size_t(n));
        // Caps a message that never brings its terminator at 8 MiB (8 << 20 = 8,388,608 bytes), so
        // the buffer cannot grow without limit.
        if (fRecebido.size() > (8u << 20)) {
            fUltimoErro = kDestaxaErroConexaoReiniciada;
            fRecebido.clear();
            break;
        }
    }
    if (fUltimoErro == 0) {
        texto = pdv::Windows1252ToUtf8(fRecebido.substr(0, p));
        fRecebido.erase(0, p + term.size());
    }
    fCliente.GravarLog(std::string("TKitTEFDestaxaSocket.Resposta - RX: ") + kCRLF + MensagemDestaxaSemDadosCartao(texto),
                       true);
    return fUltimoErro;
}

// Common wait behind ExecutarTransacao and AguardarResposta. The handler at the end is
// TratarResposta, which may run collect steps, resend the request or close the dialogue, each
// reading more messages. When this returns, fResposta therefore holds the last answer of that
// whole chain, not necessarily the one read here.
void TKitTEFDestaxaSocket::Esperar(bool enviar)
{
    fResposta.Clear();
    fColetaResposta.Clear();
    fColetaRequisicao.Clear();
    if (enviar) Enviar(fRequisicao, false);
    while (true) {
        std::string texto;
        const int codigo = Receber(texto);
        // TratarErro throws unless the error is a timeout and the operator keeps waiting. In that
        // case the handler below still runs, with an empty texto, and the loop reads again without
        // resending the request.
        if (codigo != 0) {
            fCliente.TratarErro(codigo);
        } else {
            fResposta.SetAsString(texto);
            // Only the closing's own answer ends a closing.
            if (fRequisicao.servico() == TKitTEFDestaxaServico::dxsFinalizar &&
                fResposta.servico() != TKitTEFDestaxaServico::dxsFinalizar)
                continue;
            // A positive step number means that this answer is also a collect step. The same text
            // is loaded into fColetaResposta, where ProcessarColeta looks for the step.
            if (fResposta.automacao_coleta_sequencial > 0) fColetaResposta.SetAsString(texto);
        }
        if (OnQuandoReceberResposta) OnQuandoReceberResposta(texto);
        if (codigo == 0) break;
    }
}

void TKitTEFDestaxaSocket::ExecutarTransacao() { Esperar(true); }
void TKitTEFDestaxaSocket::AguardarResposta() { Esperar(false); }

// Sends fColetaRequisicao, which the caller must have filled, and reads the next step into
// fColetaResposta. These answers do not pass through OnQuandoReceberResposta; the loop in
// ProcessarColeta examines them instead.
void TKitTEFDestaxaSocket::ExecutarColeta(bool AguardarResposta)
{
    fColetaResposta.Clear();
    fCliente.Dormir(100);
    Enviar(fColetaRequisicao, true);
    // Needed when TratarErroColeta sends a cancellation from inside the waiting loop below: the
    // outer call goes on reading, so the nested one must not wait for the answer too.
    if (!AguardarResposta) return;
    while (true) {
        std::string texto;
        const int codigo = Receber(texto);
        if (codigo == 0) {
            fColetaResposta.SetAsString(texto);
            // The dialogue has left the collect steps: this is the answer.
            if (fColetaResposta.automacao_coleta_sequencial <= 0) fResposta.SetAsString(texto);
            return;
        }
        fCliente.TratarErroColeta(codigo);
    }
}

bool TKitTEFDestaxaSocket::Iniciar(int64_t aSequencial)
{
    // A dialogue already open is refused without sending anything; it must be closed, or the
    // connection remade, before another can start.
    if (fEmTransacao) return false;
    fRequisicao.Clear();
    fRequisicao.Setsequencial(aSequencial);
    fRequisicao.SetEnum("servico", TKitTEFDestaxaServico::dxsIniciar);
    fRequisicao.SetTexto("loja", fCliente.Loja);
    fRequisicao.SetEnum("retorno", TKitTEFDestaxaRetornoRequisicao::drqExecutarServico);
    fRequisicao.SetTexto("terminal", fCliente.Terminal);
    fRequisicao.SetTexto("aplicacao", fCliente.Aplicacao);
    fRequisicao.SetTexto("versao", fCliente.AplicacaoVersao);
    fRequisicao.Setaplicacao_tela(fCliente.AplicacaoTela);
    fRequisicao.SetTexto("estabelecimento", fCliente.Estabelecimento);
    // The dialogue counts as open whatever the answer: the closing step
    // ends it.
    fEmTransacao = true;
    ExecutarTransacao();
    const bool r = fResposta.retorno() == R::drsSucessoSemConfirmacao &&
                   fResposta.servico() == TKitTEFDestaxaServico::dxsIniciar;
    // The opening's fields are dropped so that they do not travel with the first operation. The
    // result was read from fResposta beforehand.
    fRequisicao.Clear();
    return r;
}

bool TKitTEFDestaxaSocket::Finalizar()
{
    if (!fEmTransacao) return false;
    fRequisicao.Clear();
    fResposta.Clear();
    fColetaRequisicao.Clear();
    fColetaResposta.Clear();
    fRequisicao.SetEnum("retorno", TKitTEFDestaxaRetornoRequisicao::drqExecutarServico);
    fRequisicao.SetEnum("servico", TKitTEFDestaxaServico::dxsFinalizar);
    try {
        ExecutarTransacao();
    } catch (...) {
        fEmTransacao = false;
        fRequisicao.Clear();
        throw;
    }
    fEmTransacao = false;
    fRequisicao.Clear();
    return fResposta.retorno() == R::drsSucessoComConfirmacao || fResposta.retorno() == R::drsSucessoSemConfirmacao;
}

// Like Executar, Mostrar and Coletar, this adds to fRequisicao without clearing it. Fields the
// caller set beforehand, such as the sequence number, go out with the request, and so do leftovers
// from an earlier one.
bool TKitTEFDestaxaSocket::Consultar()
{
    fRequisicao.SetEnum("servico", TKitTEFDestaxaServico::dxsConsultar);
    fRequisicao.SetEnum("retorno", TKitTEFDestaxaRetornoRequisicao::drqExecutarServico);
    ExecutarTransacao();
    return fResposta.servico() == TKitTEFDestaxaServico::dxsConsultar && fResposta.retorno() == R::drsSucessoSemConfirmacao;
}

// True means that a request was sent and answered, not that the service approved it. The outcome
// is judged from fResposta, as RespostaExecutar does.
bool TKitTEFDestaxaSocket::Executar(const std::string& aTransacao)
{
    if (aTransacao.empty()) return false;
    fRequisicao.SetEnum("servico", TKitTEFDestaxaServico::dxsExecutar);
    fRequisicao.SetTexto("transacao", aTransacao);
    ExecutarTransacao();
    return true;
}

bool TKitTEFDestaxaSocket::Mostrar(TKitTEFDestaxaMensagem aMensagem)
{
    if (aMensagem == TKitTEFDestaxaMensagem::dmsNenhum) return false;
    fRequisicao.SetEnum("servico", TKitTEFDestaxaServico::dxsMostrar);
    fRequisicao.SetTexto("mensagem", CodigoMensagem(aMensagem));
    ExecutarTransacao();
    return fResposta.servico() == TKitTEFDestaxaServico::dxsMostrar && fResposta.retorno() == R::drsSucessoSemConfirmacao;
}

std::string TKitTEFDestaxaSocket::Coletar(int aSolicitacao, int aTamanhoMin, int aTamanhoMax, int aTempoEspera)
{
    fRequisicao.SetEnum("servico", TKitTEFDestaxaServico::dxsColetar);
    // Builds "request;min;max;wait" with the request number counted from 1. Limits not given stay
    // empty but keep their position, and trailing ones are left out: (0, 4, 6, 0) gives "1;4;6",
    // (2, 4, 0, 0) gives "3;4" and (0, 0, 0, 30) gives "1;;;30".
    std::string m = std::to_string(aSolicitacao + 1);
    if (aTamanhoMin > 0 || aTamanhoMax > 0 || aTempoEspera > 0) {
        m += ";";
        if (aTamanhoMin > 0) m += std::to_string(aTamanhoMin);
        if (aTamanhoMax > 0 || aTempoEspera > 0) {
            m += ";";
            if (aTamanhoMax > 0) m += std::to_string(aTamanhoMax);
            if (aTempoEspera > 0) m += ";" + std::to_string(aTempoEspera);
        }
    }
    fRequisicao.SetTexto("mensagem", m);
    ExecutarTransacao();
    return fResposta.retorno() == R::drsSucessoSemConfirmacao ? fResposta.Texto("transacao_informacao") : std::string();
}

// ---- client ------------------------------------------------------------------

TKitTEFDestaxaClient::TKitTEFDestaxaClient()
{
    // Must come first: Clear sets TimeOut to 3000, and the constructor then lowers it to 1000.
    // Calling Clear later brings back 3000 but leaves the sequence number, the terminator and the
    // handlers alone.
    Clear();
    fUltimoSequencial = 0;
    TimeOut = 1000;
    fExibirMensagem = true;
    fAguardandoQRCode = false;
    Terminador = kTerminadorDestaxa;
    // Replaceable, so the pauses of the dialogue can be shortened or skipped by whoever sets
    // another function.
    Dormir = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
}

TKitTEFDestaxaClient::~TKitTEFDestaxaClient() = default;

void TKitTEFDestaxaClient::Clear()
{
    Loja.clear();
    Terminal.clear();
    Aplicacao.clear();
    AplicacaoTela.clear();
    AplicacaoVersao.clear();
    Estabelecimento.clear();
    EnderecoIP = "localhost";
    Porta = "60906";
    TimeOut = 3000;
}

// Created on first use, with TratarResposta attached as its answer handler. This is what links the
// reading loop of the socket to the collect steps of the client. The handler captures this, and
// the client owns the socket, so the pointer stays valid while the socket lives.
TKitTEFDestaxaSocket& TKitTEFDestaxaClient::Socket()
{
    if (!fSocket) {
        fSocket = std::make_unique<TKitTEFDestaxaSocket>(*this);
        fSocket->OnQuandoReceberResposta = [this](const std::string& r) { TratarResposta(r); };
    }
    return *fSocket;
}

void TKitTEFDestaxaClient::GravarLog(const std::string& aString, bool Traduz)
{
    if (!OnGravarLog) return;
    bool tratado = false;
    OnGravarLog(Traduz ? Traduzir(aString) : aString, tratado);
}

// Always throws, so code after a call to it is not reached.
void TKitTEFDestaxaClient::ErroConexao(const char* titulo, int codigo)
{
    throw EKitTEFDestaxaErro(std::string(titulo) + kCRLF + "Endereço: " + EnderecoIP + kCRLF + "Porta: " + Porta + kCRLF +
                             "Erro: " + std::to_string(codigo) + "-" + DescricaoErroDestaxa(codigo));
}

// Throws when the connection fails, but returns false when the service answers without accepting
// the opening. Callers have to handle both.
bool TKitTEFDestaxaClient::IniciarRequisicao()
{
    const int codigo = Socket().Conectar();
    if (codigo != 0) ErroConexao("Erro ao conectar Destaxa Client", codigo);
    return Socket().Iniciar(fUltimoSequencial + 1);
}

bool TKitTEFDestaxaClient::FinalizarRequisicao()
{
    Requisicao().Setsequencial(fUltimoSequencial + 1);
    bool r = false;
    // The connection is dropped whether the closing succeeds, is refused or throws, so the next
    // IniciarRequisicao starts from a new one.
    try {
        r = Socket().Finalizar();
    } catch (...) {
        Socket().Desconectar();
        throw;
    }
    Socket().Desconectar();
    return r;
}

// With retorno false the request keeps whatever "retorno" it already holds; with true it is set to
// ask for execution.
void TKitTEFDestaxaClient::Executar(const std::string& aTransacao, bool retorno)
{
    Requisicao().Setsequencial(fUltimoSequencial + 1);
    if (retorno) Requisicao().SetEnum("retorno", TKitTEFDestaxaRetornoRequisicao::drqExecutarServico);
    Socket().Executar(aTransacao);
}

// A sale may end in a success still waiting for confirmation, so both successes count there.
// Operations that send their own confirmation pass true: after it, only a success with nothing
// left to confirm will do.
bool TKitTEFDestaxaClient::RespostaExecutar(bool semConfirmacaoApenas)
{
    const auto r = Resposta().retorno();
    const bool ok = semConfirmacaoApenas ? r == R::drsSucessoSemConfirmacao
                                         : r == R::drsSucessoComConfirmacao || r == R::drsSucessoSemConfirmacao;
    return ok && Resposta().servico() == TKitTEFDestaxaServico::dxsExecutar;
}

bool TKitTEFDestaxaClient::CartaoVender()
{
    Executar("Cartao Vender", true);
    return RespostaExecutar(false);
}

bool TKitTEFDestaxaClient::DigitalPagar()
{
    Executar("Digital Pagar", true);
    return RespostaExecutar(false);
}

bool TKitTEFDestaxaClient::AdministracaoCancelar()
{
    Executar("Administracao Cancelar", true);
    if (Resposta().retorno() == R::drsSucessoComConfirmacao) {
        // Taken from the answer before the next Executar clears it. The confirmation repeats the
        // number of the answer it confirms: an answer numbered 7 is confirmed with 7.
        // AdministracaoPendente and AdministracaoReimprimir confirm with fUltimoSequencial + 1
        // instead, which would be 8.
        const int64_t seq = Resposta().sequencial();
        Requisicao().Clear();
        Requisicao().Setsequencial(seq);
        Requisicao().SetEnum("retorno", TKitTEFDestaxaRetornoRequisicao::drqConfirmarTransacao);
        Socket().Executar("Administracao Cancelar");
    }
    return RespostaExecutar(true);
}

bool TKitTEFDestaxaClient::AdministracaoPendente()
{
    Executar("Administracao Pendente", false);
    if (Resposta().retorno() == R::drsSucessoComConfirmacao) {
        // Clearing removes the fields of the first request, so the confirmation carries only its
        // number, its "retorno" and what Executar adds. RespostaExecutar then judges the answer to
        // the confirmation, which has replaced the first one.
        Requisicao().Clear();
        Requisicao().Setsequencial(fUltimoSequencial + 1);
        Requisicao().SetEnum("retorno", TKitTEFDestaxaRetornoRequisicao::drqConfirmarTransacao);
        Socket().Executar("Administracao Pendente");
    }
    return RespostaExecutar(true);
}

bool TKitTEFDestaxaClient::AdministracaoReimprimir()
{
    Executar("Administracao Reimprimir", false);
    if (Resposta().retorno() == R::drsSucessoComConfirmacao) {
        Requisicao().Clear();
        Requisicao().Setsequencial(fUltimoSequencial + 1);
        Requisicao().SetEnum("retorno", TKitTEFDestaxaRetornoRequisicao::drqConfirmarTransacao);
        Socket().Executar("Administracao Reimprimir");
    }
    return RespostaExecutar(true);
}

bool TKitTEFDestaxaClient::ExecutarTransacao(const std::string& aTransacao)
{
    Socket().Executar(aTransacao);
    return RespostaExecutar(false);
}

bool TKitTEFDestaxaClient::ExecutarTransacaoAnterior(const std::string& aTransacao)
{
    // TratarResposta sets the last number to that of the answer. For a request about an earlier
    // transaction this would move the count back: with 12 as the last number and an answer
    // numbered 9, the next request would be 10 instead of 13. The number is restored on failure as
    // well.
    const int64_t antes = fUltimoSequencial;
    try {
        const bool r = ExecutarTransacao(aTransacao);
        fUltimoSequencial = antes;
        return r;
    } catch (...) {
        fUltimoSequencial = antes;
        throw;
    }
}

bool TKitTEFDestaxaClient::ExecutarTransacaoSilenciosa(const std::string& aTransacao)
{
    // Mutes messages only; options, typed answers and QR codes are still passed to their handlers.
    // The flag is set back to true on both paths, otherwise an exception would leave later
    // operations silent.
    fExibirMensagem = false;
    try {
        const bool r = ExecutarTransacao(aTransacao);
        fExibirMensagem = true;
        return r;
    } catch (...) {
        fExibirMensagem = true;
        throw;
    }
}

// Returning normally means "wait again". That happens only after a timeout that the operator did
// not cancel; otherwise this throws.
void TKitTEFDestaxaClient::TratarErro(int codigo)
{
    GravarLog("TKitTEFDestaxaSocket.TratarErro: " + std::to_string(codigo) + " - " + DescricaoErroDestaxa(codigo));
    if (codigo != kDestaxaErroTempoEsgotado) ErroConexao("Erro ao Receber resposta do V&SPague", codigo);
    // A silent service would hold the checkout for ever: the operator may
    // give up between attempts.
    bool cancelar = false;
    if (OnAguardarResposta) OnAguardarResposta(cancelar);
    if (cancelar) {
        GravarLog(" - Transação Cancelada pelo Usuário");
        throw EKitTEFDestaxaErro("Operação cancelada: sem resposta do V&SPague");
    }
}

void TKitTEFDestaxaClient::TratarErroColeta(int codigo)
{
    GravarLog("TratarErroColeta: " + std::to_string(codigo) + " - " + DescricaoErroDestaxa(codigo));
    if (codigo != kDestaxaErroTempoEsgotado) ErroConexao("Erro ao Receber resposta do V&SPague", codigo);
    bool cancelar = false;
    if (OnAguardarResposta) OnAguardarResposta(cancelar);
    if (!cancelar) return;
    GravarLog(" - Transação Cancelada pelo Usuário");
    // The cancellation was sent and the service still does not answer.
    if (fColetaCancelada) throw EKitTEFDestaxaErro("Operação cancelada: sem resposta do V&SPague");
    fColetaCancelada = true;
    // Read before Clear wipes it. The cancellation takes the number after the step last answered:
    // if that was 4, it goes out as 5. It is sent without waiting, because the ExecutarColeta that
    // called this is still in its reading loop and will receive the answer.
    const int64_t seq = ColetaRequisicao().automacao_coleta_sequencial;
    ColetaRequisicao().Clear();
    DefinirColetaSequencial(ColetaRequisicao(), seq + 1);
    ColetaRequisicao().SetEnum("automacao_coleta_retorno", CR::dcrCancelarProcedimento);
    Socket().ExecutarColeta(false);
}

void TKitTEFDestaxaClient::TratarResposta(const std::string&)
{
    TKitTEFDestaxaTransacaoResposta& resp = Resposta();
    TKitTEFDestaxaTransacaoRequisicao& req = Requisicao();
    // An answer without a number adopts the one of the request, but only if it is higher: with 5
    // as the last number and a request numbered 6, the last becomes 6. A numbered answer is taken
    // as it is, even when lower.
    if (resp.sequencial() < 1) {
        if (req.sequencial() > fUltimoSequencial) fUltimoSequencial = req.sequencial();
    } else {
        fUltimoSequencial = resp.sequencial();
    }
    if (resp.retorno() == R::drsErroSequencialInvalido) {
        // Resent with the highest number seen; a service that refuses every
        // number must not make this recurse without end.
        if (fReenviosSequencial < 3) {
            // The nested ExecutarTransacao runs this handler again for the new answer, so
            // everything below has already been done for it when control comes back, hence the
            // return. After three refused resends the refusal is handled as an ordinary answer and
            // its message can be shown.
            ++fReenviosSequencial;
            req.Setsequencial(fUltimoSequencial);
            Socket().ExecutarTransacao();
            fReenviosSequencial = 0;
            return;
        }
        fReenviosSequencial = 0;
    }
    bool cancelar = false;
    const std::string msg = resp.Texto("mensagem");
    if (OnExibirMensagem && fExibirMensagem && !msg.empty() && resp.retorno() != R::drsNenhum &&
        resp.retorno() != R::drsErroDesconhecido)
        OnExibirMensagem(msg, -1, cancelar);
    // This runs inside the wait of the operation itself. Closing here replaces Resposta with the
    // closing's answer, whose service is not dxsExecutar, so the RespostaExecutar of the
    // interrupted operation returns false.
    if (cancelar || resp.retorno() == R::drsErroDesconhecido) {
        // A closing answered so ends as it is (closing again would loop).
        if (req.servico() != TKitTEFDestaxaServico::dxsFinalizar) FinalizarRequisicao();
        return;
    }
    // An answer arriving here after a QR code step means that the code has served its purpose. The
    // empty string tells the handler to take it off the screen.
    if (fAguardandoQRCode && OnExibirQRCode) {
        OnExibirQRCode("");
        fAguardandoQRCode = false;
    }
    if (resp.automacao_coleta_sequencial != 0 && Socket().ColetaAutomatica) ProcessarColeta();
}

void TKitTEFDestaxaClient::ProcessarColeta()
{
    // Both are references to the messages held by the socket. ExecutarColeta overwrites passo with
    // the next step, so the loop condition, which reads it anew through retornoPasso, moves on
    // without any assignment here.
    TKitTEFDestaxaAutomacaoColeta& passo = ColetaResposta();
    TKitTEFDestaxaAutomacaoColeta& envio = ColetaRequisicao();
    auto retornoPasso = [&] { return passo.Enum<CR>("automacao_coleta_retorno"); };
    fColetaCancelada = false;
    while (retornoPasso() == CR::dcrExecutarProcedimento || retornoPasso() == CR::dcrErroParametrosInvalidos) {
        envio.Clear();
        fOcultarColeta = false;
        // The order of the tests decides how a step is treated, since one step may fill several
        // fields. A QR code comes before options, options before typed input, and a step with only
        // a message is just shown.
        const std::string msg = passo.Texto("automacao_coleta_mensagem");
        if (msg.find("QRCODE") != std::string::npos)
            ColetarQRCode();
        else if (!passo.Texto("automacao_coleta_opcao").empty())
            ColetarOpcao();
        else if (passo.Enum<TKitTEFDestaxaColetaTipo>("automacao_coleta_tipo") != TKitTEFDestaxaColetaTipo::dctNenhum)
            ColetarInformacao();
        else if (!msg.empty() && fExibirMensagem)
            ExibirMensagemColeta(-1);
        if (envio.Enum<CR>("automacao_coleta_retorno") == CR::dcrNenhum)
            envio.SetEnum("automacao_coleta_retorno", CR::dcrExecutarProcedimento);
        // The reply carries the number of the step it answers. It is set after the handlers
        // because envio was cleared at the top of the loop.
        DefinirColetaSequencial(envio, passo.automacao_coleta_sequencial);
        try {
            Socket().ExecutarColeta(true);
        } catch (...) {
            fOcultarColeta = false;
            throw;
        }
        fOcultarColeta = false;
    }
    // The message is shown only for results from cancellation by the operator up to the exceeded
    // time limit. The test compares numeric values, so it depends on the order of the enum.
    const auto ret = passo.retorno();
    bool cancelar = false;
    if (!passo.Texto("mensagem").empty() && OnExibirMensagem && fExibirMensagem &&
        int(ret) >= int(R::drsErroTransacaoCanceladaOperador) && int(ret) <= int(R::drsErroTempoLimiteExcedido))
        OnExibirMensagem(passo.Texto("mensagem"), 0, cancelar);
    const auto rp = retornoPasso();
    const std::string msgPasso = passo.Texto("automacao_coleta_mensagem");
    if (rp == CR::dcrErroTempoLimiteExcedido || rp == CR::dcrCancelarProcedimento) {
        if (OnExibirMensagem && fExibirMensagem && !msgPasso.empty()) OnExibirMensagem(msgPasso, 0, cancelar);
        const int64_t seq = passo.automacao_coleta_sequencial;
        const std::string transResp = passo.Texto("automacao_coleta_transacao_resposta");
        envio.Clear();
        envio.SetEnum("automacao_coleta_retorno", CR::dcrCancelarProcedimento);
        envio.SetTexto("automacao_coleta_mensagem", msgPasso);
        DefinirColetaSequencial(envio, seq);
        envio.SetTexto("automacao_coleta_transacao_resposta", transResp);
        // On a time limit the cancellation is sent and its answer awaited. When the service itself
        // asked to cancel, this is only an acknowledgement and nothing more is read.
        Socket().ExecutarColeta(rp != CR::dcrCancelarProcedimento);
        Dormir(200);
    } else if (rp == CR::dcrFinalizarProcedimento) {
        if (OnExibirMensagem && fExibirMensagem && !msgPasso.empty()) OnExibirMensagem(msgPasso, -1, cancelar);
        // The collect steps are over but the result of the operation is still to come, so this
        // waits without sending. The wait clears passo and calls TratarResposta again, which may
        // start another round of steps.
        Socket().AguardarResposta();
    }
}

void TKitTEFDestaxaClient::ColetarQRCode()
{
    const auto partes = pdv::Dividir(ColetaResposta().Texto("automacao_coleta_mensagem"), ';');
    // Expects at least three parts separated by ';' and shows the third: "QRCODE;1;ABC" displays
    // "ABC". Other shapes are ignored, and ProcessarColeta still answers the step. The waiting
    // flag is set only if there is a handler to clear the screen later.
    if (partes.size() > 2 && partes[0] == "QRCODE") {
        fAguardandoQRCode = bool(OnExibirQRCode);
        if (OnExibirQRCode) OnExibirQRCode(partes[2]);
    }
}

void TKitTEFDestaxaClient::ColetarOpcao()
{
    TKitTEFDestaxaAutomacaoColeta& passo = ColetaResposta();
    TKitTEFDestaxaAutomacaoColeta& envio = ColetaRequisicao();
    const auto opcoes = pdv::Dividir(passo.Texto("automacao_coleta_opcao"), ';');
    // A single option leaves nothing to choose, so it is answered without asking the operator.
    // ProcessarColeta fills in the return code.
    if (opcoes.size() == 1) {
        envio.SetTexto("automacao_coleta_informacao", opcoes[0]);
        return;
    }
    std::string texto = passo.Texto("automacao_coleta_mensagem");
    if (passo.transacao() == "Administracao Pendente" && !passo.Texto("transacao_nsu").empty())
        texto = "NSU: " + passo.Texto("transacao_nsu");
    int sel = -1;
    bool cancelar = false;
    if (OnColetarOpcao) OnColetarOpcao(texto, opcoes, sel, cancelar);
    if (cancelar) {
        envio.SetEnum("automacao_coleta_retorno", CR::dcrCancelarProcedimento);
    } else if (sel >= 0 && size_t(sel) < opcoes.size()) {
        // The text of the option goes back, not its position: with "Credito;Debito" and sel 1,
        // "Debito" is sent. The index counts from 0 and is checked against the list, so a value
        // out of range is not used.
        envio.SetTexto("automacao_coleta_informacao", opcoes[size_t(sel)]);
        envio.SetEnum("automacao_coleta_retorno", CR::dcrExecutarProcedimento);
    }
}

void TKitTEFDestaxaClient::ColetarInformacao()
{
    TKitTEFDestaxaAutomacaoColeta& passo = ColetaResposta();
    TKitTEFDestaxaAutomacaoColeta& envio = ColetaRequisicao();
    const auto tipo = passo.Enum<TKitTEFDestaxaColetaTipo>("automacao_coleta_tipo");
    // A hidden answer (a password, a security code) is never logged.
    fOcultarColeta = tipo == TKitTEFDestaxaColetaTipo::dctNaoExibivel;
    std::string resposta;
    bool cancelar = false;
    if (OnColetarInformacao)
        OnColetarInformacao(passo.Texto("automacao_coleta_mensagem"), passo.Texto("automacao_coleta_mascara"), tipo,
                            resposta, cancelar);
    if (cancelar) {
        envio.SetEnum("automacao_coleta_retorno", CR::dcrCancelarProcedimento);
    } else {
        envio.SetTexto("automacao_coleta_informacao", resposta);
        envio.SetEnum("automacao_coleta_retorno", CR::dcrExecutarProcedimento);
    }
}

void TKitTEFDestaxaClient::ExibirMensagemColeta(int ms)
{
    const std::string msg = ColetaResposta().Texto("automacao_coleta_mensagem");
    // Leaves the return code unset for an empty message. Otherwise the handler's cancel choice
    // becomes the reply, so the operator can stop the operation from a plain message.
    if (msg.empty()) return;
    bool cancelar = false;
    if (OnExibirMensagem && fExibirMensagem) OnExibirMensagem(msg, ms, cancelar);
    ColetaRequisicao().SetEnum("automacao_coleta_retorno",
                               cancelar ? CR::dcrCancelarProcedimento : CR::dcrExecutarProcedimento);
}

}  // namespace pdv::tef
