/*
 * Reads a file through a single descriptor, so the type and size checks apply to the same file
 * whose bytes are read afterwards, and judges separately from a folder's mode bits who else may
 * change it. The caller's string is filled in one step at the end, after the last check has
 * passed.
 */
#include "platform/host/ArquivoSeguro.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pdv::host {

LeituraArquivo lerArquivoRegular(const std::string& caminho, std::string& bytes, std::size_t maximo)
{
    const int fd = ::open(caminho.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // With O_NOFOLLOW, a link as the last part of the path fails with ELOOP: a refusal, not a
        // passing fault.
        if (errno == ELOOP) return LeituraArquivo::Recusado;
        return errno == ENOENT || errno == ENOTDIR ? LeituraArquivo::Ausente : LeituraArquivo::Ocupado;
    }
    struct Fechar {
        int fd;
        ~Fechar() { ::close(fd); }
    } fechar{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return LeituraArquivo::Ocupado;
    if (!S_ISREG(st.st_mode) || st.st_size < 0 || std::size_t(st.st_size) > maximo) return LeituraArquivo::Recusado;
    std::string b;
    b.reserve(std::size_t(st.st_size));
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return LeituraArquivo::Ocupado;
        if (n == 0) break;
        b.append(buf, std::size_t(n));
        // Still growing past the limit while being read.
        if (b.size() > maximo) return LeituraArquivo::Recusado;
    }
    bytes = std::move(b);
    return LeituraArquivo::Lido;
}

std::string quemMaisAlteraAPasta(const std::string& pasta)
{
    struct stat st {};
    if (pasta.empty() || ::stat(pasta.c_str(), &st) != 0) return {};
    // Others are tested before the group, so mode 0777 gives the wider answer.
    if (st.st_mode & S_IWOTH) return "qualquer usuário";
    if (st.st_mode & S_IWGRP) return "outros usuários do seu grupo";
    return {};
}

}  // namespace pdv::host
