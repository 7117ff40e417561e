/*
 * Builds throwaway keys and certificates in a private temporary directory by shelling out to
 * openssl, and hands their paths to the tests. The first call to get() runs fazer(), which creates
 * the directory and has each certificate written as .key, .pem and .p12 under one short name.
 * Later calls return the same object, so tests share the directory and the password. An openssl
 * command that fails ends the setup with an exception, and the directory is removed at program
 * exit.
 */
#pragma once
// A1 certificates made with the openssl command once per test binary:
// self-signed with a CNPJ in the subject as ICP-Brasil e-CNPJ certificates
// carry it ("CN=<name>:<CNPJ>"), one in the legacy RC2/3DES PKCS#12 format,
// one of another company, one expired, and two that expire soon.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace pdvtest {

inline std::string lerArquivo(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void gravarArquivo(const std::filesystem::path& p, const std::string& dados) {
    std::ofstream out(p, std::ios::binary);
    out << dados;
}

// Nonzero from system() covers a failed command and a shell that could not start. The exception
// carries the command but not the output, which is dropped.
inline void executar(const std::string& cmd) {
    if (std::system((cmd + " >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("comando falhou: " + cmd);
}

// Exit status of a command (its output dropped).
inline int status(const std::string& cmd) {
    int r = std::system((cmd + " >/dev/null 2>&1").c_str());
    // system() gives a wait status, not an exit code. -1 marks a run that did not exit normally
    // and cannot be mistaken for a real code, 0 to 255.
    return WIFEXITED(r) ? WEXITSTATUS(r) : -1;
}

struct Certificados {
    std::filesystem::path dir;
    std::string senha = "s3nh@-do-teste";
    // fazer() repeats this number literally in the subjects, so changing it here alone leaves the
    // certificates with the old one.
    std::string cnpj = "12345678000195";
    std::filesystem::path p12(const std::string& nome) const { return dir / (nome + ".p12"); }
    std::filesystem::path pem(const std::string& nome) const { return dir / (nome + ".pem"); }

    static const Certificados& get() {
        static Certificados c = fazer();
        // Statics are destroyed in reverse order: declared after c, this one goes first, so its
        // destructor can still read dir through get(). The error_code overload keeps a failed
        // removal from throwing.
        static struct Limpeza {
            ~Limpeza() {
                std::error_code ec;
                std::filesystem::remove_all(Certificados::get().dir, ec);
            }
        } limpeza;
        return c;
    }

private:
    void autoAssinado(const std::string& nome, const std::string& subj, int dias, bool legado = false) const {
        const std::string d = dir.string() + "/";
        executar("openssl req -x509 -newkey rsa:2048 -sha256 -days " + std::to_string(dias) +
                 " -nodes -keyout " + d + nome + ".key -out " + d + nome + ".pem -subj \"" + subj + "\"");
        executar("openssl pkcs12 -export " + std::string(legado ? "-legacy " : "") + "-inkey " + d + nome +
                 ".key -in " + d + nome + ".pem -out " + d + nome + ".p12 -passout pass:" + senha);
    }

    static Certificados fazer() {
        Certificados c;
        // mkdtemp writes the chosen name over the X's, so this must be a writable array.
        char tmpl[] = "/tmp/pdv-cert-XXXXXX";
        if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
        c.dir = tmpl;
        const std::string d = c.dir.string() + "/";
        c.autoAssinado("loja", "/C=BR/O=ICP-Brasil/CN=LOJA TESTE LTDA:12345678000195", 365);
        c.autoAssinado("legado", "/C=BR/O=ICP-Brasil/CN=LOJA TESTE LTDA:12345678000195", 365, true);
        c.autoAssinado("outra", "/C=BR/O=ICP-Brasil/CN=OUTRA EMPRESA SA:11222333000181", 365);
        c.autoAssinado("trinta", "/C=BR/O=ICP-Brasil/CN=LOJA TESTE LTDA:12345678000195", 30);
        c.autoAssinado("dez", "/C=BR/O=ICP-Brasil/CN=LOJA TESTE LTDA:12345678000195", 10);
        // Expired: validity set in the past through "openssl ca".
        std::filesystem::create_directories(c.dir / "ca");
        gravarArquivo(c.dir / "ca/index.txt", "");
        gravarArquivo(c.dir / "ca/serial", "01\n");
        gravarArquivo(c.dir / "ca.cnf",
                      "[ca]\ndefault_ca = x\n[x]\ndatabase = " + d + "ca/index.txt\nnew_certs_dir = " + d +
                          "ca\nserial = " + d +
                          "ca/serial\ndefault_md = sha256\npolicy = p\nunique_subject = no\npreserve = yes\n"
                          "[p]\ncountryName = optional\norganizationName = optional\ncommonName = supplied\n");
        executar("openssl req -newkey rsa:2048 -nodes -keyout " + d + "vencido.key -out " + d +
                 "vencido.csr -subj \"/C=BR/O=ICP-Brasil/CN=LOJA TESTE LTDA:12345678000195\"");
        // Explicit dates give a validity from 1 January to 1 February 2020, which -days, counted
        // from today, cannot. The index and serial files must exist before this runs.
        executar("openssl ca -batch -config " + d + "ca.cnf -selfsign -keyfile " + d + "vencido.key -in " + d +
                 "vencido.csr -out " + d + "vencido.pem -startdate 20200101000000Z -enddate 20200201000000Z");
        executar("openssl pkcs12 -export -inkey " + d + "vencido.key -in " + d + "vencido.pem -out " + d +
                 "vencido.p12 -passout pass:" + c.senha);
        return c;
    }
};

}  // namespace pdvtest
