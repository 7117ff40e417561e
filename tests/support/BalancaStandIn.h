#pragma once
// A serial scale played on a pseudo-terminal: the program opens the slave
// side as its "COM" port through the real device layer; this side answers
// each request with the frames a test scripted, or transmits on its own.
#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/PseudoTerminal.h"

namespace pdv::teste {

class BalancaStandIn {
public:
    BalancaStandIn();
    ~BalancaStandIn();
    BalancaStandIn(const BalancaStandIn&) = delete;
    BalancaStandIn& operator=(const BalancaStandIn&) = delete;

    const std::string& Escravo() const { return linha_.Escravo(); }

    // Each time `pedido` arrives the next answer goes out (the last one is
    // repeated); an answer is written in its pieces, `pausaMs` apart. An
    // empty list: the request goes unanswered.
    void Responder(const std::string& pedido, std::vector<std::vector<std::string>> respostas, int pausaMs = 3);
    // The same frame, in one piece, for every request.
    void Responder(const std::string& pedido, const std::string& resposta) { Responder(pedido, std::vector<std::vector<std::string>>{{resposta}}); }
    // Transmits `quadro` every `intervaloMs` unasked (0 stops).
    void Emitir(const std::string& quadro, int intervaloMs);
    // Bytes are written one by one at this line speed (0: all at once).
    void SimularVelocidade(int baud) { baud_ = baud; }
    void Limpar();

    // Everything the program sent.
    std::string Recebido() { return linha_.Recebido(); }

private:
    std::string Atender(std::string& pendente);
    void Transmitir();
    void Escrever(const std::string& bytes);

    PseudoTerminal linha_{true};
    std::mutex m_;
    struct Script {
        std::deque<std::vector<std::string>> respostas;
        int pausaMs = 3;
    };
    std::map<std::string, Script> scripts_;
    std::string emissao_;
    int intervaloEmissao_ = 0;
    std::chrono::steady_clock::time_point proximaEmissao_{};
    std::atomic<int> baud_{0};
};

}  // namespace pdv::teste
