/*
 * Locks a database file, copies it block by block and renames a finished copy over it. The lock
 * lives as long as the ArquivoSo object, so that object must be kept alive around copiarArquivo()
 * and trocarArquivo(), which take no lock themselves. ArquivoSo reports failure by throwing, the
 * two functions by returning false with the system's error text.
 */
#include "core/schema/CopiaDoBanco.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pdv::core::schema {

namespace {

// Reads errno, so it must be called before anything else can change it.
QString motivo(const char* passo)
{
    return QStringLiteral("%1: %2").arg(QString::fromUtf8(passo), QString::fromLocal8Bit(std::strerror(errno)));
}

void sincronizarPasta(const QString& arquivo)
{
    // A rename is recorded in the folder, not in the file, so the folder itself is opened and
    // flushed.
    const int d = ::open(QFile::encodeName(QFileInfo(arquivo).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) return;
    ::fsync(d);
    ::close(d);
}

}  // namespace

ArquivoSo::ArquivoSo(const QString& arquivo, int esperaMs)
{
    fd_ = ::open(QFile::encodeName(arquivo).constData(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        throw std::runtime_error(QStringLiteral("Não foi possível abrir o banco de dados %1 (%2).")
                                     .arg(arquivo, motivo("open"))
                                     .toStdString());
    QElapsedTimer relogio;
    relogio.start();
    // Tried without blocking, because a blocking flock has no time limit. With esperaMs 0 it is
    // still tried once.
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            // The text is taken before close(), which may change errno.
            const QString m = motivo("flock");
            ::close(fd_);
            throw std::runtime_error(
                QStringLiteral("Não foi possível travar o banco de dados %1 (%2).").arg(arquivo, m).toStdString());
        }
        if (relogio.elapsed() >= esperaMs) {
            ::close(fd_);
            throw std::runtime_error(
                QStringLiteral("O banco de dados %1 precisa ser atualizado para esta versão do programa, e outro "
                               "programa deste computador (outro caixa, a retaguarda) está com ele aberto. Feche os "
                               "outros programas do sistema e abra este de novo. Nada foi alterado.")
                    .arg(arquivo)
                    .toStdString());
        }
        QThread::msleep(50);
    }
}

ArquivoSo::~ArquivoSo()
{
    if (fd_ >= 0) ::close(fd_);
}

bool copiarArquivo(const QString& de, const QString& para, QString* erro)
{
    const auto falha = [&](const char* passo, int fd) {
        const QString m = motivo(passo);
        if (erro) *erro = m;
        if (fd >= 0) ::close(fd);
        return false;
    };
    const int origem = ::open(QFile::encodeName(de).constData(), O_RDONLY | O_CLOEXEC);
    if (origem < 0) return falha("open", -1);
    struct stat st {};
    if (::fstat(origem, &st) != 0) return falha("fstat", origem);
    const QByteArray destino = QFile::encodeName(para);
    ::unlink(destino.constData());
    // With the old file unlinked, O_EXCL guarantees a newly created one; the umask may still
    // narrow the mode.
    const int fd = ::open(destino.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
    if (fd < 0) return falha("open", origem);
    const auto desiste = [&](const char* passo) {
        // The cleanup calls may overwrite errno, so it is kept and put back for falha() to read.
        const int e = errno;
        ::close(origem);
        ::close(fd);
        ::unlink(destino.constData());
        errno = e;
        return falha(passo, -1);
    };
    QByteArray bloco(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t lidos = ::read(origem, bloco.data(), size_t(bloco.size()));
        if (lidos < 0) {
            if (errno == EINTR) continue;
            return desiste("read");
        }
        if (lidos == 0) break;
        // One write may take only part of the block: if 1000 of 4096 bytes go out, the next round
        // starts at 1000.
        for (ssize_t feito = 0; feito < lidos;) {
            const ssize_t w = ::write(fd, bloco.constData() + feito, size_t(lidos - feito));
            if (w < 0) {
                if (errno == EINTR) continue;
                return desiste("write");
            }
            feito += w;
        }
    }
    // Flushed before success is reported, so a later rename cannot expose a half-stored copy.
    if (::fsync(fd) != 0) return desiste("fsync");
    ::close(origem);
    ::close(fd);
    return true;
}

bool trocarArquivo(const QString& de, const QString& para, QString* erro)
{
    // rename() replaces the target in one step but works only within one filesystem, so the copy
    // must sit on the same one.
    if (::rename(QFile::encodeName(de).constData(), QFile::encodeName(para).constData()) != 0) {
        if (erro) *erro = motivo("rename");
        return false;
    }
    // The new file is in place whatever this says.
    sincronizarPasta(para);
    return true;
}

}  // namespace pdv::core::schema
