#pragma once
// Files another program leaves for the checkout in a folder they share (an
// integrator's or a TEF manager's answer, a response kept for a restart):
// read only when they are what they claim to be.

#include <cstddef>
#include <string>

namespace pdv::host {

enum class LeituraArquivo {
    Lido,      // a regular file, read whole
    Ausente,   // no such name
    Ocupado,   // there but not readable now (being written, locked, an I/O error)
    Recusado,  // a link, a FIFO, a device or a folder, or larger than allowed
};

// Reads `caminho` into `bytes`: a regular file only, opened without following
// a link and without blocking (a FIFO planted under the name would hang the
// checkout), of at most `maximo` bytes. `bytes` is changed only when Lido.
LeituraArquivo lerArquivoRegular(const std::string& caminho, std::string& bytes, std::size_t maximo);

// Who besides this user may create, rename or delete files in `pasta`:
// "qualquer usuário" (writable by others), "outros usuários do seu grupo"
// (by the group), or empty (neither, or the folder does not exist).
std::string quemMaisAlteraAPasta(const std::string& pasta);

}  // namespace pdv::host
