/*
 * Answers scripted requests and sends unasked frames as a serial scale would, through two
 * callbacks that the constructor hands to the pseudo-terminal line. Atender and Transmitir copy
 * what they need under m_ and write only after releasing it, so a slow or paced write does not
 * hold up a test that is changing the script. Both write through Escrever, which sets the pace.
 */
#include "support/BalancaStandIn.h"

#include <chrono>
#include <thread>

namespace pdv::teste {

using Clock = std::chrono::steady_clock;

BalancaStandIn::BalancaStandIn()
{
    linha_.Iniciar([this](std::string& pendente) { return Atender(pendente); }, [this] { Transmitir(); }, 2);
}

// Stops the line before the members go: linha_ is declared first and so destroyed last, after the
// mutex and scripts its callbacks use.
BalancaStandIn::~BalancaStandIn() { linha_.Parar(); }

void BalancaStandIn::Responder(const std::string& pedido, std::vector<std::vector<std::string>> respostas, int pausaMs)
{
    std::lock_guard<std::mutex> g(m_);
    Script& s = scripts_[pedido];
    s.respostas.assign(respostas.begin(), respostas.end());
    s.pausaMs = pausaMs;
}

void BalancaStandIn::Emitir(const std::string& quadro, int intervaloMs)
{
    std::lock_guard<std::mutex> g(m_);
    emissao_ = quadro;
    intervaloEmissao_ = intervaloMs;
    proximaEmissao_ = Clock::now();  // the first frame goes out at once
}

void BalancaStandIn::Limpar()
{
    {
        std::lock_guard<std::mutex> g(m_);
        scripts_.clear();
        emissao_.clear();
        intervaloEmissao_ = 0;
    }
    linha_.Limpar();
}

void BalancaStandIn::Escrever(const std::string& bytes)
{
    const int baud = baud_;
    if (baud <= 0) {
        linha_.Escrever(bytes);
        return;
    }
    // Ten bits a character on the wire (start, 8 data, stop).
    const auto porByte = std::chrono::microseconds(10'000'000 / baud);
    // At 9600 baud porByte is 1041 µs. Deadlines are counted from this start, not from each
    // wake-up, so late wake-ups do not add up.
    auto proximo = Clock::now();
    for (char c : bytes) {
        std::this_thread::sleep_until(proximo);
        linha_.Escrever(std::string(1, c));
        proximo += porByte;
    }
}

// The first scripted request found in what is pending is answered, its
// pieces written here with their pauses; nothing is returned for the line
// to write.
std::string BalancaStandIn::Atender(std::string& pendente)
{
    std::vector<std::string> pecas;
    int pausa = 0;
    {
        std::lock_guard<std::mutex> g(m_);
        // Requests are tried in the map's key order, not in order of arrival. A match also
        // discards the bytes before it, and an empty answer list still consumes the request.
        for (auto& [pedido, script] : scripts_) {
            const size_t pos = pendente.find(pedido);
            if (pos == std::string::npos) continue;
            pendente.erase(0, pos + pedido.size());
            if (!script.respostas.empty()) {
                pecas = script.respostas.front();
                if (script.respostas.size() > 1) script.respostas.pop_front();
                pausa = script.pausaMs;
            }
            break;
        }
    }
    for (size_t i = 0; i < pecas.size(); ++i) {
        if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pausa));
        Escrever(pecas[i]);
    }
    return {};
}

void BalancaStandIn::Transmitir()
{
    std::string emitir;
    {
        std::lock_guard<std::mutex> g(m_);
        if (intervaloEmissao_ > 0 && Clock::now() >= proximaEmissao_) {
            emitir = emissao_;
            // Counted from now, not from the missed deadline, so a late call sends one frame and
            // no burst.
            proximaEmissao_ = Clock::now() + std::chrono::milliseconds(intervaloEmissao_);
        }
    }
    if (!emitir.empty()) Escrever(emitir);
}

}  // namespace pdv::teste
