#pragma once
// Files that a terminal's database row names (the SAT device library, the
// TEF log). The database is shared by every terminal and written by more
// people than the machine's administrator, so a row never chooses a folder:
// the folder is a setting of this machine's "Pdv.ini" and the row gives only
// the file's name inside it.

#include <QString>

namespace pdv::core {

// The folder of key chave in section secao of "Pdv.ini" (ini, or the one
// beside the executable), made absolute beside the executable; the
// executable's folder when the key is absent.
QString pastaDoPdvIni(const QString& secao, const QString& chave, const QString& ini = {});

// The file named by a database value inside pasta: only the value's last
// component is taken (a folder written in the row is ignored); empty when
// that component is empty, "." or "..".
QString arquivoNaPasta(const QString& pasta, const QString& valorDoBanco);

// VENDAS_TERMINAIS.CAMINHO_SAT_DLL inside [SAT] PastaDLL.
QString bibliotecaSatDoTerminal(const QString& valorDoBanco, const QString& ini = {});

// VENDAS_TERMINAIS.TEF_LOG inside [TEF] PastaLog.
QString logTefDoTerminal(const QString& valorDoBanco, const QString& ini = {});

}  // namespace pdv::core
