#pragma once
// A card terminal over a scripted stand-in library. The component is set up
// as the checkout sets it; the stand-in library (tests/support/standins/)
// plays the script the test writes and records every call it receives, one
// line each, in a file; the operator's answers come from queues.
//
// A stand-in reads two environment variables named after its prefix:
// <prefixo>_ROTEIRO, the script, and <prefixo>_REGISTRO, where it records.

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/Arquivos.h"
#include "tef/KitTEFAPI.h"

namespace pdv::testes {

class TerminalTef {
public:
    QTemporaryDir tmp;
    std::string roteiro = tmp.path().toStdString() + "/roteiro.txt";
    std::string registro = tmp.path().toStdString() + "/registro.txt";
    std::string log = tmp.path().toStdString() + "/tef.log";
    std::deque<std::string> campos;      // answers to the field questions; none left cancels
    std::deque<int> menus;               // answers to the menus; none left answers -1
    std::vector<std::string> mensagens;  // "<text>|<milliseconds>", empty texts left out
    std::vector<std::string> perguntas;  // "menu:<title>[|<option>...]" and "campo:<title>"
    // Everything the operator was shown or asked, in order: "msg:" + a message,
    // the questions as above, and, once asked for, "qr:<code>", "espera" and
    // "pendente:<message>".
    std::vector<std::string> eventos;
    std::vector<std::string> pendentes;  // messages of the pending transactions found
    std::unique_ptr<pdv::tef::TKitTEFAPI> api;

    TerminalTef(const std::string& prefixo, pdv::tef::TKitTEFAPITipo modelo, const std::string& pastaBiblioteca,
                const std::string& script)
        : prefixo_(prefixo)
    {
        using namespace pdv::tef;
        std::ofstream(roteiro) << script;
        ::setenv((prefixo_ + "_ROTEIRO").c_str(), roteiro.c_str(), 1);
        ::setenv((prefixo_ + "_REGISTRO").c_str(), registro.c_str(), 1);
        api = std::make_unique<TKitTEFAPI>();
        api->ArqLOG = log;
        api->SetModelo(modelo);
        api->SetPathDLL(pastaBiblioteca);
        api->SetDiretorioTrabalho(tmp.path().toStdString() + "/tef/");
        api->QuandoFinalizarOperacao = [](TKitTEFResp&) {};
        api->QuandoExibirMensagem = [this](const std::string& m, TKitTEFAPITela, int32_t ms) {
            if (m.empty()) return;
            mensagens.push_back(m + "|" + std::to_string(ms));
            eventos.push_back("msg:" + mensagens.back());
        };
        api->QuandoPerguntarMenu = [this](const std::string& t, const std::vector<std::string>& o, int32_t& item) {
            std::string s = "menu:" + t;
            for (const auto& x : o) s += "|" + x;
            Perguntou(s);
            item = menus.empty() ? -1 : menus.front();
            if (!menus.empty()) menus.pop_front();
        };
        api->QuandoPerguntarCampo = [this](const TKitTEFAPIDefinicaoCampo& d, std::string& r, bool&, bool& cancelado) {
            Perguntou("campo:" + d.TituloPergunta);
            if (campos.empty()) {
                cancelado = true;
                return;
            }
            r = campos.front();
            campos.pop_front();
        };
    }
    TerminalTef(const TerminalTef&) = delete;
    TerminalTef& operator=(const TerminalTef&) = delete;
    ~TerminalTef()
    {
        api.reset();
        ::unsetenv((prefixo_ + "_ROTEIRO").c_str());
        ::unsetenv((prefixo_ + "_REGISTRO").c_str());
    }

    // What the component may show besides messages and questions, recorded
    // only where a test asks for it: a component behaves differently when
    // nobody handles them.
    void RegistrarQRCode()
    {
        api->QuandoExibirQRCode = [this](const std::string& q) { eventos.push_back("qr:" + q); };
    }
    void RegistrarEspera()
    {
        api->QuandoEsperarOperacao = [this](pdv::tef::TKitTEFAPIOperacaoAPI, bool&) { eventos.push_back("espera"); };
    }
    void RegistrarPendentes()
    {
        api->QuandoDetectarTransacaoPendente = [this](pdv::tef::TKitTEFResp&, const std::string& msg) {
            pendentes.push_back(msg);
            eventos.push_back("pendente:" + msg);
        };
    }

    // The calls the library received whose line starts with the prefix.
    std::vector<std::string> chamadas(const std::string& prefixo) const
    {
        std::vector<std::string> out;
        std::ifstream f(registro);
        std::string l;
        while (std::getline(f, l))
            if (l.rfind(prefixo, 0) == 0) out.push_back(l);
        return out;
    }
    // True when the library received exactly this call.
    bool recebeu(const std::string& linha) const
    {
        const auto c = chamadas(linha);
        return std::find(c.begin(), c.end(), linha) != c.end();
    }
    // The bytes of the answers the component kept in its working folder.
    std::string guardados() const
    {
        std::string t;
        for (const QString& a : QDir(tmp.path() + "/tef").entryList({"Kit_*"}, QDir::Files))
            t += LerArquivo((tmp.path() + "/tef/" + a).toStdString());
        return t;
    }

private:
    void Perguntou(const std::string& s)
    {
        perguntas.push_back(s);
        eventos.push_back(s);
    }

    std::string prefixo_;
};

}  // namespace pdv::testes
