#pragma once
// The structure step of an embedded database runs on a copy of its file,
// put in place of it once every transaction of the step has committed. The
// engine leaves a file whose definitions' commit was cut short (the
// program killed, the computer turned off) in a state it refuses at every
// later start ("cannot create index ... Unable to commit transaction");
// with the copy a stop halfway leaves the file as it was, and the next
// start copies it again.
//
// The copy is made of the closed file, held: the engine keeps a shared
// lock (flock) on a database file while any process has it attached, and
// refuses to attach one that another holds an exclusive lock on ("Database
// already opened with engine instance, incompatible with current"). The
// exclusive lock of ArquivoSo, had once every connection let the file go,
// keeps the checkout, the back office and this process's own connections
// out of it until the upgraded copy has replaced it: nothing is written to
// the old file that the copy would miss.

#include <QString>

namespace pdv::core::schema {

class ArquivoSo {
public:
    // Waits up to esperaMs for every attachment of the file to end. Throws
    // std::runtime_error (in Portuguese) when one stays.
    ArquivoSo(const QString& arquivo, int esperaMs);
    ~ArquivoSo();
    ArquivoSo(const ArquivoSo&) = delete;
    ArquivoSo& operator=(const ArquivoSo&) = delete;

private:
    int fd_ = -1;
};

// Copies `de` over `para` with its mode, on disk once it returns true.
// False with `erro` set (a part written is removed).
bool copiarArquivo(const QString& de, const QString& para, QString* erro);
// Renames `de` over `para`, and flushes their folder: after a power loss
// `para` is the old file or the new one, whole. False (with `erro`) when
// the rename failed and `para` is as it was.
bool trocarArquivo(const QString& de, const QString& para, QString* erro);

}  // namespace pdv::core::schema
