#pragma once
// A scripted JSON service for the TEF service adapters: every request is
// answered from a queue per "METHOD path" (the last answer of a queue
// repeats), with an optional silence first, and recorded. Runs on a plain
// loopback server (AutoTEF) or on the tests' loopback HTTPS server.

#include <httplib.h>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pdv::tef::teste {

struct Resposta {
    int status = 200;
    std::string corpo;
    int atrasoMs = 0;
};

struct Pedido {
    std::string metodo, caminho, corpo, autorizacao;
};

class ServicoRoteiro {
public:
    // Handlers on the given server (started by the caller).
    void Ligar(httplib::Server& s)
    {
        auto h = [this](const httplib::Request& req, httplib::Response& res) { Atender(req, res); };
        s.Get(".*", h);
        s.Post(".*", h);
        s.Put(".*", h);
        s.Delete(".*", h);
    }
    void Responder(const std::string& chave, std::vector<Resposta> rs)
    {
        std::lock_guard<std::mutex> l(m_);
        filas_[chave] = std::deque<Resposta>(rs.begin(), rs.end());
    }
    std::vector<Pedido> Pedidos() const
    {
        std::lock_guard<std::mutex> l(m_);
        return pedidos_;
    }
    std::vector<Pedido> Pedidos(const std::string& chave) const
    {
        std::vector<Pedido> r;
        for (const Pedido& p : Pedidos())
            if (p.metodo + " " + p.caminho == chave) r.push_back(p);
        return r;
    }
    void Limpar()
    {
        std::lock_guard<std::mutex> l(m_);
        pedidos_.clear();
    }

private:
    void Atender(const httplib::Request& req, httplib::Response& res)
    {
        // The raw target: the client's encoding of path and query as sent.
        const std::string caminho = req.target;
        Resposta r{404, "", 0};
        {
            std::lock_guard<std::mutex> l(m_);
            pedidos_.push_back({req.method, caminho, req.body, req.get_header_value("Authorization")});
            auto it = filas_.find(req.method + " " + caminho);
            if (it != filas_.end() && !it->second.empty()) {
                r = it->second.front();
                if (it->second.size() > 1) it->second.pop_front();
            }
        }
        if (r.atrasoMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(r.atrasoMs));
        res.status = r.status;
        res.set_content(r.corpo, "application/json");
    }

    mutable std::mutex m_;
    std::map<std::string, std::deque<Resposta>> filas_;
    std::vector<Pedido> pedidos_;
};

// A plain HTTP server on 127.0.0.1 and a free port.
class ServidorHttpLocal {
public:
    ServidorHttpLocal()
    {
        servico.Ligar(servidor_);
        // Headers and body go out in separate writes: without TCP_NODELAY each
        // answer waits for the client's delayed ACK.
        servidor_.set_tcp_nodelay(true);
        porta_ = servidor_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { servidor_.listen_after_bind(); });
        while (!servidor_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ServidorHttpLocal()
    {
        servidor_.stop();
        thread_.join();
    }
    std::string Url(const std::string& caminho = "/") const
    {
        return "http://127.0.0.1:" + std::to_string(porta_) + caminho;
    }
    ServicoRoteiro servico;

private:
    httplib::Server servidor_;
    std::thread thread_;
    int porta_ = 0;
};

}  // namespace pdv::tef::teste
