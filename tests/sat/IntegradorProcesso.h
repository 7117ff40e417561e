/*
 * Ties a child process and its folders to the lifetime of one object: the constructor creates the
 * folders and spawns the child, and the destructor stops it and deletes them. A positive pid means
 * a child still to be stopped and reaped; -1 means there is none. The constructor does not wait
 * for the child to be ready.
 */
#pragma once
// Starts the stand-in MF-e integrator on two fresh folders (0700) and stops it
// by its pid.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace pdv::teste::sat {

struct IntegradorProcesso {
    std::filesystem::path base, entrada, saida, log;
    pid_t pid = -1;

    IntegradorProcesso(const std::string& nome, const std::string& modo = "normal", int atrasoMs = 0) {
        // One folder per test process: a test program runs beside its own
        // server variant.
        base = std::filesystem::path(PDV_TEST_BINARY_DIR) / ("integrador-" + nome + "-" + std::to_string(::getpid()));
        // Clears what an earlier process with the same pid may have left behind.
        std::filesystem::remove_all(base);
        entrada = base / "Input";
        saida = base / "Output";
        log = base / "recebidos";
        for (const auto& p : {base, entrada, saida}) {
            // The mode at creation depends on the umask, so chmod sets it afterwards. The log path
            // is not created here.
            std::filesystem::create_directories(p);
            ::chmod(p.c_str(), 0700);
        }
        std::vector<std::string> args = {PDV_INTEGRADOR_STANDIN, entrada.string(), saida.string(), log.string(), modo,
                                         std::to_string(atrasoMs)};
        // These pointers refer into the strings of args, which must stay unchanged until the
        // spawn.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // posix_spawn returns its error directly. Setting -1 on failure turns Parar into a no-op.
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid = -1;
    }
    ~IntegradorProcesso() {
        Parar();
        // The error_code form does not throw, and an exception leaving a destructor would end the
        // program.
        std::error_code ec;
        std::filesystem::remove_all(base, ec);
    }
    void Parar() {
        // Allows a repeated call, and keeps kill from getting 0 or -1, which address whole groups
        // of processes.
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        // Waiting reaps the child and blocks until it has exited, so its folders can then be
        // removed.
        int st = 0;
        ::waitpid(pid, &st, 0);
        pid = -1;
    }
    // The requests the integrator took, in order (file name, text).
    std::vector<std::pair<std::string, std::string>> Recebidos() const {
        std::vector<std::pair<std::string, std::string>> r;
        std::error_code ec;
        std::vector<std::filesystem::path> ps;
        // A log folder that cannot be opened sets ec and yields an empty list.
        for (std::filesystem::directory_iterator it(log, ec), fim; !ec && it != fim; it.increment(ec)) ps.push_back(it->path());
        // Orders by leading number, so 9-a comes before 10-b, which text order would reverse.
        std::sort(ps.begin(), ps.end(), [](const auto& a, const auto& b) {
            return std::stoi(a.filename().string()) < std::stoi(b.filename().string());
        });
        for (const auto& p : ps) {
            std::ifstream f(p, std::ios::binary);
            const std::string nome = p.filename().string();
            // Drops the number up to the first dash: 12-a-b.xml becomes a-b.xml.
            r.emplace_back(nome.substr(nome.find('-') + 1),
                           std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>()));
        }
        return r;
    }
};

}  // namespace pdv::teste::sat
