#pragma once
// A device on a serial line, played on a pseudo-terminal: the program opens
// the slave side as its "COM" port through the real device layer; the test
// plays the device on the master side. A loop thread keeps everything the
// program sent and hands what is still unanswered to the device's reply
// function, whose answer goes back down the line.
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace pdv::teste {

class PseudoTerminal {
public:
    // Called on the loop thread with the bytes not yet consumed; the device
    // erases what it has taken and returns its answer (empty: none). It is
    // called again while it answers, so one read may carry several requests.
    using Resposta = std::function<std::string(std::string& pendente)>;

    // `escravoAberto`: the slave side is held open in raw mode for the whole
    // life of the line, so it stays up between the program's openings and
    // nothing is echoed back to this side.
    explicit PseudoTerminal(bool escravoAberto = false);
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Starts the loop; `aCadaVolta` (optional) runs once per turn, after the
    // reply, for devices that also transmit unasked. Waits `pollMs` for
    // input each turn.
    void Iniciar(Resposta resposta, std::function<void()> aCadaVolta = {}, int pollMs = 5);
    // Stops the loop (also done by the destructor before the line closes).
    void Parar();

    const std::string& Escravo() const { return escravo_; }
    // Bytes down the line to the program.
    void Escrever(const std::string& bytes);

    // Everything the program sent so far.
    std::string Recebido();
    // Waits up to `ms` until at least `minimo` bytes arrived, then returns
    // everything received.
    std::string AguardarRecebido(std::size_t minimo, int ms);
    // Forgets what was received and what is pending.
    void Limpar();

private:
    void Laco(int pollMs);

    int master_ = -1;
    int escravoFd_ = -1;
    std::string escravo_;
    Resposta resposta_;
    std::function<void()> aCadaVolta_;
    std::mutex m_;
    std::string recebido_, pendente_;
    std::atomic<bool> parar_{false};
    std::thread t_;
};

}  // namespace pdv::teste
