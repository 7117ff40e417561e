#include "sat/KitSATSegredos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

namespace pdv::sat {

namespace {

constexpr std::array<const char*, 3> kParametros = {"codigoDeAtivacao", "dadosConfiguracao", "chaveAcessoValidador"};
// Elements of the network configuration (and of the integrator's answers)
// that hold passwords or the activation code itself.
constexpr std::array<const char*, 6> kElementos = {"senha", "proxy_senha", "codigo", "codigoDeAtivacao", "chaveAcessoValidador",
                                                   "novoCodigo"};
constexpr const char* kMascara = "****";

// Replaces the content between the end of `abre` and the next `fecha`,
// wherever `abre` occurs at or after `de`.
void MascararEntre(std::string& s, const std::string& abre, const std::string& fecha) {
    for (std::size_t p = s.find(abre); p != std::string::npos; p = s.find(abre, p + 1)) {
        const std::size_t ini = p + abre.size();
        const std::size_t fim = s.find(fecha, ini);
        if (fim == std::string::npos) {
            s.replace(ini, std::string::npos, kMascara);
            return;
        }
        s.replace(ini, fim - ini, kMascara);
    }
}

}  // namespace

std::string MascararSegredos(const std::string& texto) {
    std::string s = texto;
    for (const char* nome : kParametros) {
        // <Parametro><Nome>nome</Nome><Valor>...</Valor></Parametro>
        const std::string abre = std::string("<Nome>") + nome + "</Nome><Valor>";
        MascararEntre(s, abre, "</Valor>");
        // the VFP-e constructor and the answers write the same pair in lower case
        MascararEntre(s, std::string("<nome>") + nome + "</nome><valor>", "</valor>");
    }
    for (const char* tag : kElementos) {
        const std::string t(tag);
        MascararEntre(s, "<" + t + ">", "</" + t + ">");
    }
    return s;
}

void GravarLinhaLogPrivado(const std::string& arquivo, const std::string& linha) {
    if (arquivo.empty()) return;
    const int fd = ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    (void)::fchmod(fd, 0600);
    std::size_t feito = 0;
    while (feito < linha.size()) {
        const ssize_t n = ::write(fd, linha.data() + feito, linha.size() - feito);
        if (n <= 0) break;
        feito += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

}  // namespace pdv::sat
