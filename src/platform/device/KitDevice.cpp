/*
 * Carries bytes between the program and printers or other devices, whatever kind of port the name
 * stands for. SetPorta classifies the name, Ativar builds and opens the matching transport, and
 * the write and read methods open the port on first use. A transport returns what has arrived,
 * possibly nothing; the device's read methods loop over it and decide when an answer is complete.
 * The map of serial ports is shared by the whole process and guarded by a mutex. Changing the port
 * or injecting a transport closes the current one first.
 */
#include "platform/device/KitDevice.h"
#include "platform/kit/KitStr.h"

#include <algorithm>
#include <arpa/inet.h>
#include <vector>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/ioctl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace pdv {

namespace {

// The length does not change, so prefix lengths checked on the upper-case copy hold for the
// original, as CriarTransporte relies on. The cast is needed because toupper is undefined for
// negative values.
std::string Upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Must be called before a close or another library call that may overwrite errno.
std::string ErrnoText() { return std::strerror(errno); }

std::mutex& MapaMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, std::string>& MapaSerial() {
    static std::map<std::string, std::string> m;
    return m;
}
std::string& ComandoSpooler() {
    static std::string s = "lp";
    return s;
}

using Clock = std::chrono::steady_clock;

// Clamped at zero because poll takes a negative time-out as a wait without end.
int RestanteMs(Clock::time_point fim) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(fim - Clock::now()).count();
    return ms < 0 ? 0 : static_cast<int>(ms);
}

// Reads from a descriptor what arrives within the time-out.
std::string LerFd(int fd, int timeoutMs, size_t maxBytes) {
    pollfd p{fd, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    // A time-out and a poll failure both give an empty string, as do end of file and a read error
    // below; callers go by their own deadline.
    if (r <= 0) return {};
    std::string buf(maxBytes, '\0');
    ssize_t n = ::read(fd, buf.data(), maxBytes);
    if (n <= 0) return {};
    buf.resize(static_cast<size_t>(n));
    return buf;
}

// Writes the whole string, resuming after a partial write. On a non-blocking descriptor a full
// buffer gives EAGAIN, and the device then has five seconds to make room before the time-out
// exception.
void EscreverFd(int fd, const std::string& bytes, const std::string& porta) {
    size_t feito = 0;
    while (feito < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + feito, bytes.size() - feito);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd p{fd, POLLOUT, 0};
                if (::poll(&p, 1, 5000) <= 0)
                    throw EKitDeviceTimeout("Tempo esgotado ao escrever na porta: " + porta);
                continue;
            }
            throw EKitDeviceException("Erro ao escrever na porta " + porta + ": " + ErrnoText());
        }
        feito += static_cast<size_t>(n);
    }
}

// Common part of the transports that work on one descriptor. fd_ is -1 while closed; the derived
// classes set it in Abrir, and this class closes it, at the latest on destruction.
class FdTransport : public DeviceTransport {
public:
    explicit FdTransport(std::string porta) : porta_(std::move(porta)) {}
    ~FdTransport() override { FdTransport::Fechar(); }
    void Fechar() override {
        if (fd_ >= 0) ::close(fd_);
        // Reset so that a second Fechar cannot close a number the system has since given to
        // something else.
        fd_ = -1;
    }
    void Escrever(const std::string& bytes) override {
        if (fd_ < 0) throw EKitDeviceException("Porta não está aberta: " + porta_);
        EscreverFd(fd_, bytes, porta_);
    }
    std::string Ler(int timeoutMs, size_t maxBytes) override {
        if (fd_ < 0) throw EKitDeviceException("Porta não está aberta: " + porta_);
        return LerFd(fd_, timeoutMs, maxBytes);
    }
    void LimparEntrada() override {
        if (fd_ < 0) return;
        while (!LerFd(fd_, 0, 4096).empty()) {
        }
    }
    size_t BytesParaLer() override {
        int n = 0;
        if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &n) != 0 || n < 0) return 0;
        return static_cast<size_t>(n);
    }

protected:
    std::string porta_;
    int fd_ = -1;
};

// A plain file (capturing the bytes) or a device node such as /dev/usb/lp0.
class FileTransport : public FdTransport {
public:
    FileTransport(std::string porta, std::string caminho, bool leitura)
        : FdTransport(std::move(porta)), caminho_(std::move(caminho)), leitura_(leitura) {}
    void Abrir() override {
        if (fd_ >= 0) return;
        struct stat st {};
        // A path that does not exist yet counts as a plain file, to be created below. Plain files
        // are opened for appending, so successive openings add to the same capture.
        bool dispositivo = ::stat(caminho_.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
        int flags = O_CLOEXEC | (leitura_ && dispositivo ? O_RDWR : O_WRONLY);
        if (!dispositivo) flags |= O_CREAT | O_APPEND;
        // A file made here is the owner's alone: it holds receipts and card
        // vouchers.
        fd_ = ::open(caminho_.c_str(), flags, 0600);
        if (fd_ < 0) throw EKitDeviceException("Erro ao abrir a porta " + porta_ + ": " + ErrnoText());
    }
    bool PodeLer() const override { return leitura_; }

private:
    std::string caminho_;
    bool leitura_;
};

// Zero stands for an unsupported rate, which Abrir refuses; it is also the value of B0, which
// would hang up the line.
speed_t BaudConst(int baud) {
    switch (baud) {
        case 1200: return B1200;
        case 2400: return B2400;
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        case 230400: return B230400;
        default: return 0;
    }
}

class SerialTransport : public FdTransport {
public:
    SerialTransport(std::string porta, std::string caminho, SerialParams p, int intervalo)
        : FdTransport(std::move(porta)), caminho_(std::move(caminho)), p_(p), intervalo_(intervalo) {}
    void Abrir() override {
        if (fd_ >= 0) return;
        speed_t speed = BaudConst(p_.Baud);
        if (speed == 0)
            throw EKitDeviceException("Velocidade inválida para a porta " + porta_ + ": " + std::to_string(p_.Baud));
        // O_NOCTTY keeps the line from becoming the controlling terminal, and O_NONBLOCK keeps
        // open from waiting for a carrier. The descriptor stays non-blocking, so waiting is done
        // with poll.
        fd_ = ::open(caminho_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0)
            throw EKitDeviceException("Erro ao abrir a porta " + porta_ + " (" + caminho_ + "): " + ErrnoText());
        termios t{};
        if (::tcgetattr(fd_, &t) != 0) {
            // The text is taken before Fechar, whose close may change errno.
            std::string e = ErrnoText();
            Fechar();
            throw EKitDeviceException("Porta " + porta_ + " não é serial: " + e);
        }
        ::cfmakeraw(&t);
        ::cfsetispeed(&t, speed);
        ::cfsetospeed(&t, speed);
        t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
        t.c_cflag |= CLOCAL | CREAD;
        switch (p_.DataBits) {
            case 5: t.c_cflag |= CS5; break;
            case 6: t.c_cflag |= CS6; break;
            case 7: t.c_cflag |= CS7; break;
            case 8: t.c_cflag |= CS8; break;
            default: Recusar("Número de bits de dados inválido: " + std::to_string(p_.DataBits));
        }
        switch (p_.Paridade) {
            case TKitParidade::pNone: break;
            case TKitParidade::pOdd: t.c_cflag |= PARENB | PARODD; break;
            case TKitParidade::pEven: t.c_cflag |= PARENB; break;
            // Stick parity: the parity bit is always 1 (mark) or 0 (space).
            case TKitParidade::pMark: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
            case TKitParidade::pSpace: t.c_cflag |= PARENB | CMSPAR; break;
        }
        switch (p_.StopBits) {
            case TKitStopBits::s1: break;
            case TKitStopBits::s2: t.c_cflag |= CSTOPB; break;
            case TKitStopBits::s1eMeio: Recusar("1,5 stop bits não é suportado pela porta serial deste sistema");
        }
        t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
        switch (p_.HandShake) {
            case TKitHandShake::hsNenhum: break;
            case TKitHandShake::hsXON_XOFF: t.c_iflag |= IXON | IXOFF; break;
            case TKitHandShake::hsRTS_CTS: t.c_cflag |= CRTSCTS; break;
            case TKitHandShake::hsDTR_DSR:
                Recusar("Controle de fluxo DTR/DSR não é suportado pela porta serial deste sistema");
        }
        // With both at zero a read returns at once with what is there; LerFd does the waiting.
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        if (::tcsetattr(fd_, TCSANOW, &t) != 0) {
            std::string e = ErrnoText();
            Fechar();
            throw EKitDeviceException("Erro ao configurar a porta " + porta_ + ": " + e);
        }
    }
    void Escrever(const std::string& bytes) override {
        // With an interval set, bytes go one by one with a pause after each: 100 bytes at 2 ms
        // take at least 200 ms.
        if (intervalo_ <= 0) return FdTransport::Escrever(bytes);
        for (char c : bytes) {
            FdTransport::Escrever(std::string(1, c));
            std::this_thread::sleep_for(std::chrono::milliseconds(intervalo_));
        }
    }
    void LimparEntrada() override {
        if (fd_ >= 0) ::tcflush(fd_, TCIFLUSH);
    }

private:
    // Closes before throwing: a descriptor left in fd_ would make the next Abrir return at once,
    // with the line open but not configured.
    [[noreturn]] void Recusar(const std::string& motivo) {
        Fechar();
        throw EKitDeviceException(motivo + " (porta " + porta_ + ")");
    }
    std::string caminho_;
    SerialParams p_;
    int intervalo_;
};

class TcpTransport : public FdTransport {
public:
    // A time-out below one second is replaced by three seconds: 500 becomes 3000, 1500 stays. It
    // bounds the connection to one address and the wait for room in Escrever.
    TcpTransport(std::string porta, std::string host, std::string servico, int timeoutMs)
        : FdTransport(std::move(porta)), host_(std::move(host)), servico_(std::move(servico)),
          timeout_(timeoutMs < 1000 ? 3000 : timeoutMs) {}
    // Tries the resolved addresses, IPv4 or IPv6, in turn until one connects. The time-out counts
    // per address, so a name with two silent addresses takes twice as long to fail.
    void Abrir() override {
        if (fd_ >= 0) return;
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* res = nullptr;
        if (::getaddrinfo(host_.c_str(), servico_.c_str(), &hints, &res) != 0 || !res)
            throw EKitDeviceException("Endereço inválido na porta " + porta_);
        std::string erro = "sem resposta";
        for (addrinfo* a = res; a && fd_ < 0; a = a->ai_next) {
            int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
            if (fd < 0) continue;
            int r = ::connect(fd, a->ai_addr, a->ai_addrlen);
            // A non-blocking connect reports EINPROGRESS and goes on in the background, which lets
            // poll put a limit on it.
            if (r < 0 && errno == EINPROGRESS) {
                pollfd p{fd, POLLOUT, 0};
                if (::poll(&p, 1, timeout_) == 1) {
                    // The socket turns writable when the connection fails as well, so the outcome
                    // is read from SO_ERROR.
                    int so = 0;
                    socklen_t len = sizeof so;
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &so, &len);
                    r = so == 0 ? 0 : -1;
                    if (so) erro = std::strerror(so);
                } else {
                    erro = "tempo esgotado";
                }
            } else if (r < 0) {
                erro = ErrnoText();
            }
            if (r == 0) {
                int um = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
                fd_ = fd;
            } else {
                ::close(fd);
            }
        }
        ::freeaddrinfo(res);
        if (fd_ < 0) throw EKitDeviceException("Erro ao conectar na porta " + porta_ + ": " + erro);
    }
    // Same loop as EscreverFd, but MSG_NOSIGNAL turns a connection closed by the printer into an
    // error to report, where a SIGPIPE could end the process. The wait for room uses this
    // transport's own time-out.
    void Escrever(const std::string& bytes) override {
        if (fd_ < 0) throw EKitDeviceException("Porta não está aberta: " + porta_);
        size_t feito = 0;
        while (feito < bytes.size()) {
            ssize_t n = ::send(fd_, bytes.data() + feito, bytes.size() - feito, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR) continue;
                if (errno == EAGAIN) {
                    pollfd p{fd_, POLLOUT, 0};
                    if (::poll(&p, 1, timeout_) <= 0)
                        throw EKitDeviceTimeout("Tempo esgotado ao escrever na porta: " + porta_);
                    continue;
                }
                throw EKitDeviceException("Erro ao escrever na porta " + porta_ + ": " + ErrnoText());
            }
            feito += static_cast<size_t>(n);
        }
    }

private:
    std::string host_, servico_;
    int timeout_;
};

// Raw queue of the system spooler: the bytes of one opening are handed to
// "lp -d <queue> -o raw" when the port closes (lp reads them on stdin; no
// shell is involved, so the queue name cannot become a command).
// A maker's library behind the owner's procedures. A library answers a
// read with all it has; what the caller did not take yet waits here.
class HookTransport : public DeviceTransport {
public:
    HookTransport(std::string porta, TKitDeviceHooks hooks) : porta_(std::move(porta)), hooks_(std::move(hooks)) {}
    void Abrir() override { hooks_.Abrir(porta_); }
    void Fechar() override { hooks_.Fechar(); }
    void Escrever(const std::string& bytes) override { hooks_.Escrever(bytes); }
    std::string Ler(int timeoutMs, size_t maxBytes) override {
        // The library is asked again once the held bytes are used up. If it answers 10 bytes to a
        // request for 1, the caller gets the first and the other 9 serve the next reads.
        if (pendente_.empty()) pendente_ = hooks_.Ler(static_cast<int>(maxBytes), timeoutMs);
        if (pendente_.empty()) {
            // Nothing now; the device's read loop asks again until its time-out.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, 5)));
            return {};
        }
        std::string r = pendente_.substr(0, maxBytes);
        pendente_.erase(0, r.size());
        return r;
    }
    void LimparEntrada() override { pendente_.clear(); }

private:
    std::string porta_;
    TKitDeviceHooks hooks_;
    std::string pendente_;
};

// Collects what is written between Abrir and Fechar and hands it over as one print job at Fechar.
// A refusal by the spooler therefore surfaces on closing, not on writing.
class SpoolerTransport : public DeviceTransport {
public:
    SpoolerTransport(std::string porta, std::string fila) : porta_(std::move(porta)), fila_(std::move(fila)) {}
    ~SpoolerTransport() override {
        // An exception leaving a destructor would end the program, so a job that fails here goes
        // unreported; call Fechar beforehand to learn of it.
        try {
            SpoolerTransport::Fechar();
        } catch (...) {
        }
    }
    void Abrir() override {
        std::string prog = ComandoSpooler();
        if (!ProcurarNoPath(prog))
            throw EKitDeviceException("Spooler de impressão não disponível: o comando \"" + prog +
                                      "\" não está instalado (porta " + porta_ + ")");
        aberto_ = true;
        dados_.clear();
    }
    void Fechar() override {
        if (!aberto_) return;
        // State is cleared before Enviar, which may throw; otherwise the Fechar in the destructor
        // would send the same job again.
        aberto_ = false;
        std::string dados;
        dados.swap(dados_);
        if (!dados.empty()) Enviar(dados);
    }
    void Escrever(const std::string& bytes) override {
        if (!aberto_) throw EKitDeviceException("Porta não está aberta: " + porta_);
        dados_ += bytes;
    }
    std::string Ler(int, size_t) override {
        throw EKitDeviceException("Leitura não disponível na porta: " + porta_);
    }
    void LimparEntrada() override {}
    bool PodeLer() const override { return false; }

private:
    // Replaces prog with its full path, which posix_spawn needs because it does not search PATH. A
    // name with a slash is just tested. With the fallback list, "lp" is tried as /usr/bin/lp and
    // then /bin/lp.
    static bool ProcurarNoPath(std::string& prog) {
        if (prog.find('/') != std::string::npos) return ::access(prog.c_str(), X_OK) == 0;
        const char* path = std::getenv("PATH");
        std::string p = path ? path : "/usr/bin:/bin";
        size_t ini = 0;
        while (ini <= p.size()) {
            size_t fim = p.find(':', ini);
            if (fim == std::string::npos) fim = p.size();
            std::string cand = p.substr(ini, fim - ini) + "/" + prog;
            if (::access(cand.c_str(), X_OK) == 0) {
                prog = cand;
                return true;
            }
            ini = fim + 1;
        }
        return false;
    }
    void Enviar(const std::string& dados) {
        std::string prog = ComandoSpooler();
        if (!ProcurarNoPath(prog))
            throw EKitDeviceException("Spooler de impressão não disponível: o comando \"" + prog + "\" não está instalado");
        std::vector<std::string> args{prog};
        // Without -d the command uses the system's default queue, which is what the port "*"
        // stands for.
        if (fila_ != "*" && !fila_.empty()) {
            args.push_back("-d");
            args.push_back(fila_);
        }
        args.push_back("-o");
        args.push_back("raw");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int pipefd[2];
        // O_CLOEXEC keeps the child from inheriting the write end; with that open in itself, the
        // command would not see the end of its input. The copy made on descriptor 0 does not carry
        // the flag.
        if (::pipe2(pipefd, O_CLOEXEC) != 0) throw EKitDeviceException("Erro ao chamar o spooler: " + ErrnoText());
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, pipefd[0], 0);
        pid_t pid = 0;
        int r = ::posix_spawn(&pid, prog.c_str(), &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        ::close(pipefd[0]);
        if (r != 0) {
            ::close(pipefd[1]);
            throw EKitDeviceException("Erro ao chamar o spooler: " + std::string(std::strerror(r)));
        }
        // If the command exits without reading its input, the write now fails with EPIPE and
        // becomes an exception. The setting holds for the whole process from here on.
        signal(SIGPIPE, SIG_IGN);
        try {
            EscreverFd(pipefd[1], dados, porta_);
        } catch (...) {
            ::close(pipefd[1]);
            ::waitpid(pid, nullptr, 0);
            throw;
        }
        ::close(pipefd[1]);
        // Closing the write end marks the end of input for the command, so it has to precede
        // waitpid, or both sides could wait for each other.
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A command ended by a signal has no exit code and is reported as -1.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw EKitDeviceException("O spooler recusou a impressão na fila \"" + fila_ + "\" (código " +
                                      std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")");
    }

    std::string porta_, fila_;
    std::string dados_;
    bool aberto_ = false;
};

}  // namespace

// The reply to a write is queued at once in Entrada, where the next Ler finds it.
void MemoryTransport::Escrever(const std::string& bytes) {
    Escrito += bytes;
    if (Responder) Entrada += Responder(bytes);
}

// Does not wait: an empty result means nothing is queued, and the device's read loops rely on that
// to stop early.
std::string MemoryTransport::Ler(int, size_t maxBytes) {
    std::string r = Entrada.substr(0, maxBytes);
    Entrada.erase(0, r.size());
    return r;
}

std::string DeviceTipoNome(TKitDeviceTipo t) {
    switch (t) {
        case TKitDeviceTipo::dtNenhum: return "dtNenhum";
        case TKitDeviceTipo::dtFile: return "dtFile";
        case TKitDeviceTipo::dtSerial: return "dtSerial";
        case TKitDeviceTipo::dtParallel: return "dtParallel";
        case TKitDeviceTipo::dtTCP: return "dtTCP";
        case TKitDeviceTipo::dtRawPrinter: return "dtRawPrinter";
        case TKitDeviceTipo::dtUSB: return "dtUSB";
        case TKitDeviceTipo::dtDLL: return "dtDLL";
        case TKitDeviceTipo::dtBluetooth: return "dtBluetooth";
    }
    return "dtNenhum";
}

// The range is checked before the cast, because ParamsString uses the ordinal as an index into
// fixed tables. pSpace marks the upper end, so an enumerator placed after it would be refused.
TKitParidade ParidadeDoOrdinal(int o) {
    if (o < 0 || o > static_cast<int>(TKitParidade::pSpace))
        throw EKitDeviceException("Paridade inválida na configuração da porta serial: " + std::to_string(o));
    return static_cast<TKitParidade>(o);
}

TKitStopBits StopBitsDoOrdinal(int o) {
    if (o < 0 || o > static_cast<int>(TKitStopBits::s2))
        throw EKitDeviceException("Stop bits inválido na configuração da porta serial: " + std::to_string(o));
    return static_cast<TKitStopBits>(o);
}

TKitHandShake HandShakeDoOrdinal(int o) {
    if (o < 0 || o > static_cast<int>(TKitHandShake::hsDTR_DSR))
        throw EKitDeviceException("Controle de fluxo inválido na configuração da porta serial: " + std::to_string(o));
    return static_cast<TKitHandShake>(o);
}

// The first rule that fits decides, so the order matters: explicit prefixes come before the looser
// tests for an extension, a slash or a trailing port number. "COM3" is serial, while "COMERCIAL"
// fails the digits test and ends up as a printer's name.
TKitDeviceTipo DetectarTipoPorta(const std::string& portaIn) {
    const std::string porta = TrimWhitespace(portaIn);
    std::string up = Upper(porta);
    if (up.empty() || up == "NULL") return TKitDeviceTipo::dtNenhum;
    if (up.rfind("\\\\.\\", 0) == 0) return TKitDeviceTipo::dtSerial;
    if (up.size() > 3 && up.rfind("COM", 0) == 0 &&
        std::all_of(up.begin() + 3, up.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return TKitDeviceTipo::dtSerial;
    if (up.rfind("LPT", 0) == 0) return TKitDeviceTipo::dtParallel;
    if (up.rfind("TCP:", 0) == 0) return TKitDeviceTipo::dtTCP;
    if (up.rfind("RAW:", 0) == 0 || up == "*") return TKitDeviceTipo::dtRawPrinter;
    if (up.rfind("USB", 0) == 0) return TKitDeviceTipo::dtUSB;
    if (up.rfind("DLL", 0) == 0) return TKitDeviceTipo::dtDLL;
    if (up.rfind("BTH:", 0) == 0) return TKitDeviceTipo::dtBluetooth;
    if (up.rfind("FILE:", 0) == 0) return TKitDeviceTipo::dtFile;
    if (up.size() > 4 && up.compare(up.size() - 4, 4, ".TXT") == 0) return TKitDeviceTipo::dtFile;
    // A bare path is a file even when it names a device node: "/dev/usb/lp0" is dtFile and cannot
    // be read from, while "USB:/dev/usb/lp0" can.
    if (porta.find('/') != std::string::npos || porta.find('\\') != std::string::npos) return TKitDeviceTipo::dtFile;
    // "192.168.0.20:9100": a network printer written without "TCP:".
    const size_t dp = porta.rfind(':');
    if (dp != std::string::npos && dp > 0 && dp + 1 < porta.size() && porta.size() - dp - 1 <= 5 &&
        std::all_of(porta.begin() + static_cast<long>(dp) + 1, porta.end(),
                    [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return TKitDeviceTipo::dtTCP;
    return TKitDeviceTipo::dtRawPrinter;  // an installed printer's name
}

TKitDevice::TKitDevice() = default;

TKitDevice::~TKitDevice() {
    try {
        Desativar();
    } catch (...) {
    }
}

void TKitDevice::SetPorta(const std::string& porta) {
    if (porta == porta_) return;
    // Closes under the old name first, so data held for the old printer goes there. If that
    // throws, name and type stay as they were, but the transport is already dropped, so a repeated
    // call goes through.
    Desativar();
    porta_ = porta;
    tipo_ = DetectarTipoPorta(porta);
}

std::string TKitDevice::ParamsString() const {
    // The enum ordinals index these tables, so their order has to match the enums. 9600 baud, 8
    // data bits and the first entry of each table give "9600,8,N,1,NENHUM".
    static const char* par = "NOEMS";
    static const char* sb[] = {"1", "1.5", "2"};
    static const char* hs[] = {"NENHUM", "XON/XOFF", "RTS/CTS", "DTR/DSR"};
    return std::to_string(Serial.Baud) + "," + std::to_string(Serial.DataBits) + "," +
           par[static_cast<int>(Serial.Paridade)] + "," + sb[static_cast<int>(Serial.StopBits)] + "," +
           hs[static_cast<int>(Serial.HandShake)];
}

void TKitDevice::MapearPortaSerial(const std::string& com, const std::string& caminho) {
    std::lock_guard<std::mutex> g(MapaMutex());
    MapaSerial()[Upper(com)] = caminho;
}

void TKitDevice::LimparMapaSerial() {
    std::lock_guard<std::mutex> g(MapaMutex());
    MapaSerial().clear();
}

// An explicit mapping wins, whatever the case of the name. Otherwise the number is shifted by one,
// so COM1 is /dev/ttyS0, and a name with the Windows device prefix is looked up again without it.
// Other names come back as given.
std::string TKitDevice::CaminhoSerial(const std::string& com) {
    std::string up = Upper(com);
    {
        // The lock ends with this block: the recursive call below takes the same mutex, and a
        // std::mutex must not be locked again by the thread that holds it.
        std::lock_guard<std::mutex> g(MapaMutex());
        auto it = MapaSerial().find(up);
        if (it != MapaSerial().end()) return it->second;
    }
    if (up.rfind("\\\\.\\", 0) == 0) return CaminhoSerial(com.substr(4));
    if (up.rfind("COM", 0) == 0 && up.size() > 3) {
        int n = std::atoi(up.c_str() + 3);
        return "/dev/ttyS" + std::to_string(n > 0 ? n - 1 : 0);
    }
    return com;
}

// Adds the "COMn=path" lines under [PortasSerial] to the map. A file that cannot be opened leaves
// the map as it is; blank lines, comments, other sections and names not classed as serial are
// skipped.
void TKitDevice::CarregarMapaSerial(const std::string& arquivo) {
    std::ifstream f(arquivo);
    if (!f) return;
    std::string linha;
    bool naSecao = false;
    while (std::getline(f, linha)) {
        while (!linha.empty() && (linha.back() == '\r' || linha.back() == ' ' || linha.back() == '\t')) linha.pop_back();
        size_t ini = linha.find_first_not_of(" \t");
        if (ini == std::string::npos || linha[ini] == ';' || linha[ini] == '#') continue;
        linha.erase(0, ini);
        if (linha.front() == '[') {
            naSecao = Upper(linha) == "[PORTASSERIAL]";
            continue;
        }
        const size_t igual = linha.find('=');
        if (!naSecao || igual == std::string::npos) continue;
        std::string com = linha.substr(0, igual), caminho = linha.substr(igual + 1);
        while (!com.empty() && (com.back() == ' ' || com.back() == '\t')) com.pop_back();
        // A value of nothing but blanks gives npos; min turns that into the size, so the value is
        // emptied and the line is dropped below.
        caminho.erase(0, std::min(caminho.size(), caminho.find_first_not_of(" \t")));
        if (!com.empty() && !caminho.empty() && DetectarTipoPorta(com) == TKitDeviceTipo::dtSerial)
            MapearPortaSerial(com, caminho);
    }
}

void TKitDevice::DefinirComandoSpooler(const std::string& programa) {
    std::lock_guard<std::mutex> g(MapaMutex());
    ComandoSpooler() = programa;
}

void TKitDevice::UsarTransporte(std::shared_ptr<DeviceTransport> t) {
    Desativar();
    // Ativar prefers this transport to one built from the port name, and it is kept across
    // Desativar; passing null goes back to the built ones. A port name is still required, because
    // Ativar refuses dtNenhum before looking here.
    injetado_ = std::move(t);
}

// Builds the transport without opening it. Serial, IntervaloBytes, TimeOut and Hooks are copied in
// at this moment, so a change to them takes effect at the next activation.
std::unique_ptr<DeviceTransport> TKitDevice::CriarTransporte() const {
    std::string porta = porta_;
    auto semPrefixo = [&](size_t n) { return porta.substr(n); };
    switch (tipo_) {
        case TKitDeviceTipo::dtNenhum:
            throw EKitDeviceException("Porta não definida");
        case TKitDeviceTipo::dtSerial:
            return std::make_unique<SerialTransport>(porta, CaminhoSerial(porta), Serial, IntervaloBytes);
        case TKitDeviceTipo::dtParallel: {
            std::string up = Upper(porta);
            int n = up.size() > 3 ? std::atoi(up.c_str() + 3) : 1;
            return std::make_unique<FileTransport>(porta, "/dev/lp" + std::to_string(n > 0 ? n - 1 : 0), false);
        }
        case TKitDeviceTipo::dtTCP: {
            std::string resto = Upper(porta).rfind("TCP:", 0) == 0 ? semPrefixo(4) : porta;
            // Splits at the last colon, so the colons of an IPv6 address stay in the host:
            // "TCP:[::1]:9100" gives "[::1]" and "9100". The brackets are removed below because
            // getaddrinfo does not take them.
            size_t dp = resto.rfind(':');
            if (dp == std::string::npos || dp == 0 || dp + 1 >= resto.size())
                throw EKitDeviceException("Porta TCP inválida: " + porta + " (use TCP:endereço:porta)");
            std::string host = resto.substr(0, dp);
            if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
            return std::make_unique<TcpTransport>(porta, host, resto.substr(dp + 1), TimeOut);
        }
        case TKitDeviceTipo::dtRawPrinter:
            return std::make_unique<SpoolerTransport>(
                porta, Upper(porta).rfind("RAW:", 0) == 0 ? semPrefixo(4) : porta);
        case TKitDeviceTipo::dtUSB:
            return std::make_unique<FileTransport>(porta, CaminhoDoDispositivo(), true);
        case TKitDeviceTipo::dtFile: {
            std::string caminho = Upper(porta).rfind("FILE:", 0) == 0 ? semPrefixo(5) : porta;
            return std::make_unique<FileTransport>(porta, caminho, false);
        }
        case TKitDeviceTipo::dtDLL:
            if (Hooks) return std::make_unique<HookTransport>(porta, Hooks);
            break;
        case TKitDeviceTipo::dtBluetooth:
            // A Bluetooth printer speaks the serial port profile: BlueZ binds
            // it to an RFCOMM TTY (rfcomm bind N <address>), opened as a serial line.
            return std::make_unique<SerialTransport>(porta, CaminhoDoDispositivo(), Serial, IntervaloBytes);
    }
    throw EKitDeviceException("Tipo de porta não suportado neste sistema: " + porta);
}

std::string TKitDevice::CaminhoDoDispositivo() const {
    // "USB:/dev/usb/lp1" gives the path after the colon; "USB" and "USB001" give /dev/usb/lp0.
    if (tipo_ == TKitDeviceTipo::dtUSB) return porta_.size() > 4 && porta_[3] == ':' ? porta_.substr(4) : "/dev/usb/lp0";
    if (tipo_ == TKitDeviceTipo::dtBluetooth) {
        // "BTH:/dev/rfcomm0", "BTH:rfcomm0" or "BTH:0".
        const std::string resto = Trim(porta_.substr(4));
        // The three forms are reduced to the bare number and the path is rebuilt from it, so what
        // follows the prefix cannot lead to another kind of device.
        std::string n = resto;
        if (resto.rfind("/dev/rfcomm", 0) == 0) n = resto.substr(11);
        else if (Upper(resto).rfind("RFCOMM", 0) == 0) n = resto.substr(6);
        if (n.empty() || n.size() > 3 || n.find_first_not_of("0123456789") != std::string::npos)
            throw EKitDeviceException("Porta Bluetooth inválida: " + porta_ +
                                      " (associe a impressora a um /dev/rfcommN e use BTH:/dev/rfcommN)");
        return "/dev/rfcomm" + n;
    }
    return {};
}

// Splits the fields at semicolons and each at its first colon, folding long key names into short
// ones: "MODEL:T1;CMD:ZPL,EPL" gives MDL = T1 and CMD = ZPL,EPL. Fields without a colon or a key
// are skipped, and of a repeated key the first value stays.
std::map<std::string, std::string> LerIdIEEE1284(std::string_view texto) {
    static const std::map<std::string, std::string> longos = {
        {"MANUFACTURER", "MFG"}, {"COMMAND SET", "CMD"}, {"MODEL", "MDL"}, {"CLASS", "CLS"}, {"DESCRIPTION", "DES"}};
    std::map<std::string, std::string> r;
    size_t i = 0;
    while (i < texto.size()) {
        size_t fim = texto.find(';', i);
        if (fim == std::string_view::npos) fim = texto.size();
        const std::string_view campo = texto.substr(i, fim - i);
        i = fim + 1;
        const size_t dp = campo.find(':');
        if (dp == std::string_view::npos) continue;
        std::string chave = Upper(Trim(std::string(campo.substr(0, dp))));
        if (chave.empty()) continue;
        if (auto l = longos.find(chave); l != longos.end()) chave = l->second;
        r.emplace(chave, Trim(std::string(campo.substr(dp + 1))));
    }
    return r;
}

// A language has to stand between commas, spaces or the ends of the text, with a digit allowed
// after it: "EPL2" matches, "XEPL" does not. The search goes on after a rejected hit, so
// "XEPL,EPL" still matches.
bool TKitDevice::TIdentificacaoUSB::EhEtiqueta() const {
    const std::string c = Upper(Comandos);
    for (const char* l : {"ZPL", "EPL", "PPLA", "PPLB", "PPLZ", "DPL", "TSPL", "CPCL", "IPL"})
        for (size_t p = c.find(l); p != std::string::npos; p = c.find(l, p + 1)) {
            const size_t q = p + std::strlen(l);
            const bool inicio = p == 0 || c[p - 1] == ',' || c[p - 1] == ' ';
            const bool fim = q == c.size() || c[q] == ',' || c[q] == ' ' || std::isdigit(static_cast<unsigned char>(c[q]));
            if (inicio && fim) return true;
        }
    return false;
}

bool TKitDevice::TIdentificacaoUSB::EhFiscal() const {
    for (const std::string& t : {Upper(Comandos), Upper(Modelo), Upper(Descricao), Upper(Classe)})
        if (t.find("ECF") != std::string::npos || t.find("FISCAL") != std::string::npos) return true;
    return false;
}

// Takes the identification from sysfs, so the port need not be open. An early return leaves the
// result at its defaults; Lido becomes true when at least one field was parsed.
TKitDevice::TIdentificacaoUSB TKitDevice::IdentificarUSB() const {
    TIdentificacaoUSB id;
    if (tipo_ != TKitDeviceTipo::dtUSB) return id;
    const std::string caminho = CaminhoDoDispositivo();
    const size_t barra = caminho.rfind('/');
    const std::string lp = barra == std::string::npos ? caminho : caminho.substr(barra + 1);
    if (lp.rfind("lp", 0) != 0 || lp.size() < 3 || lp.find_first_not_of("0123456789", 2) != std::string::npos) return id;
    std::ifstream f(PastaSysfs + "/class/usbmisc/" + lp + "/device/ieee1284_id", std::ios::binary);
    if (!f) return id;
    std::string texto(1024, '\0');
    f.read(texto.data(), static_cast<std::streamsize>(texto.size()));
    // gcount gives the bytes actually read; the rest of the 1024 would end up as zeros in the last
    // field.
    texto.resize(static_cast<size_t>(f.gcount()));
    const auto campos = LerIdIEEE1284(texto);
    auto valor = [&](const char* k) {
        const auto it = campos.find(k);
        return it == campos.end() ? std::string() : it->second;
    };
    id.Fabricante = valor("MFG");
    id.Modelo = valor("MDL");
    id.Comandos = valor("CMD");
    id.Classe = valor("CLS");
    id.Descricao = valor("DES");
    id.Lido = !campos.empty();
    return id;
}

// Decides by port type, also for an injected transport: on a file, parallel, printer or undefined
// port the read methods refuse even if that transport could read.
bool TKitDevice::PodeLer() const {
    switch (tipo_) {
        case TKitDeviceTipo::dtFile:
        case TKitDeviceTipo::dtParallel:
        case TKitDeviceTipo::dtRawPrinter:
        case TKitDeviceTipo::dtNenhum:
            return false;
        default:
            return true;
    }
}

void TKitDevice::Ativar() {
    if (Ativo()) return;
    if (tipo_ == TKitDeviceTipo::dtNenhum) throw EKitDeviceException("Porta não definida");
    std::shared_ptr<DeviceTransport> t = injetado_;
    if (!t) t = CriarTransporte();
    // Stored after Abrir succeeds, so a failed opening leaves the device inactive and the next
    // call tries again.
    t->Abrir();
    transporte_ = std::move(t);
    aberto_ = true;
}

void TKitDevice::Desativar() {
    if (!transporte_) return;
    // The members are cleared before Fechar, which may throw; the device is then inactive either
    // way and a second Desativar does nothing.
    auto t = std::move(transporte_);
    transporte_.reset();
    aberto_ = false;
    t->Fechar();
}

void TKitDevice::EnviaString(const std::string& bytes) {
    if (!Ativo()) Ativar();
    transporte_->Escrever(bytes);
}

// Returns exactly n bytes or throws; bytes received before the time-out are not handed over in
// that case. The deadline covers the whole read, not each piece.
std::string TKitDevice::LeString(int timeoutMs, size_t n) {
    if (!Ativo()) Ativar();
    if (!PodeLer()) throw EKitDeviceException("Leitura não disponível na porta: " + porta_);
    std::string r;
    auto fim = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (r.size() < n) {
        std::string parte = transporte_->Ler(RestanteMs(fim), n - r.size());
        r += parte;
        // An empty piece alone does not end the read, because HookTransport returns one after 5 ms
        // or less; the deadline decides.
        if (parte.empty() && RestanteMs(fim) == 0) break;
        // A memory transport does not wait, so going on would spin until the deadline.
        if (parte.empty() && dynamic_cast<MemoryTransport*>(transporte_.get())) break;
    }
    if (r.size() < n) throw EKitDeviceTimeout("Tempo de espera esgotado na leitura da porta: " + porta_);
    return r;
}

// Returns what precedes the terminator and consumes the terminator too. If it does not arrive in
// time, or is empty and so cannot match, the call ends in the time-out exception.
std::string TKitDevice::LeAteTerminador(int timeoutMs, const std::string& terminador) {
    if (!Ativo()) Ativar();
    if (!PodeLer()) throw EKitDeviceException("Leitura não disponível na porta: " + porta_);
    std::string r;
    auto fim = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        size_t pos = terminador.empty() ? std::string::npos : r.find(terminador);
        if (pos != std::string::npos) return r.substr(0, pos);
        // One byte at a time, so what follows the terminator stays in the transport for the next
        // read.
        std::string parte = transporte_->Ler(RestanteMs(fim), 1);
        r += parte;
        if (parte.empty() && (RestanteMs(fim) == 0 || dynamic_cast<MemoryTransport*>(transporte_.get()))) break;
    }
    throw EKitDeviceTimeout("Tempo de espera esgotado na leitura da porta: " + porta_);
}

// Gathers pieces until one comes back empty, and returns an empty string rather than throwing when
// nothing arrived.
std::string TKitDevice::LeDisponivel(int timeoutMs) {
    if (!Ativo()) Ativar();
    if (!PodeLer()) throw EKitDeviceException("Leitura não disponível na porta: " + porta_);
    std::string r;
    auto fim = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::string parte = transporte_->Ler(RestanteMs(fim), 4096);
        if (parte.empty()) break;
        r += parte;
    }
    return r;
}

int TKitDevice::IntervaloSilencioMs() const {
    // One character: start bit, data bits, parity bit, stop bits.
    const int bits = 1 + Serial.DataBits + (Serial.Paridade == TKitParidade::pNone ? 0 : 1) +
                     (Serial.StopBits == TKitStopBits::s1 ? 1 : 2);
    const int baud = Serial.Baud > 0 ? Serial.Baud : 9600;
    // Five characters' time in milliseconds, rounded up, with 20 ms as the least. With 10 bits per
    // character, 1200 baud gives (50000 + 1199) / 1200 = 42, and 9600 baud gives 6, raised to 20.
    const int cinco = (5 * bits * 1000 + baud - 1) / baud;
    return std::max(20, cinco);
}

// Serves answers with neither a known length nor a terminator: after the first bytes it reads on
// until the line has been quiet for IntervaloSilencioMs. The deadline limits the whole, so an
// answer still arriving then is returned as far as it got.
std::string TKitDevice::LeResposta(int timeoutMs) {
    if (!Ativo()) Ativar();
    if (!PodeLer()) throw EKitDeviceException("Leitura não disponível na porta: " + porta_);
    auto fim = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    std::string r = transporte_->Ler(RestanteMs(fim), 4096);
    if (r.empty()) throw EKitDeviceTimeout("Tempo de espera esgotado na leitura da porta: " + porta_);
    if (dynamic_cast<MemoryTransport*>(transporte_.get())) return r + transporte_->Ler(0, 4096);
    const int silencio = IntervaloSilencioMs();
    for (;;) {
        const int espera = std::min(silencio, RestanteMs(fim));
        if (espera <= 0) break;
        std::string parte = transporte_->Ler(espera, 4096);
        if (parte.empty()) break;
        r += parte;
    }
    return r;
}

// Does not open the port, unlike the read methods; a closed or write-only one counts as zero.
size_t TKitDevice::BytesParaLer() {
    if (!Ativo() || !PodeLer()) return 0;
    return transporte_->BytesParaLer();
}

// Opens the port if needed, where LimpaBuffer leaves a closed one alone.
void TKitDevice::LimparSerialDireto() {
    if (tipo_ != TKitDeviceTipo::dtSerial) throw EKitDeviceException("A porta " + porta_ + " não é serial");
    if (!Ativo()) Ativar();
    transporte_->LimparEntrada();
}

std::string TKitDevice::LeSerialDireto(int timeoutMs) {
    if (tipo_ != TKitDeviceTipo::dtSerial) throw EKitDeviceException("A porta " + porta_ + " não é serial");
    return LeResposta(timeoutMs);
}

void TKitDevice::LimpaBuffer() {
    if (Ativo() && PodeLer()) transporte_->LimparEntrada();
}

}  // namespace pdv
