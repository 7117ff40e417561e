#pragma once
// Files that a terminal's database row names (the SAT device library, the
// TEF log). The database is shared by every terminal and written by more
// people than the machine's administrator, so a row never chooses a folder:
// the folder is a setting of this machine's "Pdv.ini" and the row gives only
// the file's name inside it.

#include <QString>

namespace pdv::core {

// The folder of key chave in section secao of "Pdv.ini" (ini, or the one
// beside the executable), made absolute beside the executable; `padrao`
// when the key is absent (the executable's folder when that is empty too).
QString pastaDoPdvIni(const QString& secao, const QString& chave, const QString& ini = {}, const QString& padrao = {});

// A log may be written under `nome`: a ".log" or ".txt" file that is none
// of the files the program reads or writes as documents of its own (so
// never "Pdv.ini" or "Banco.ini").
bool nomeDeLogAceito(const QString& nome);

// The file named by a database value inside pasta: only the value's last
// component is taken (a folder written in the row is ignored); empty when
// that component is empty, "." or "..".
QString arquivoNaPasta(const QString& pasta, const QString& valorDoBanco);

// VENDAS_TERMINAIS.CAMINHO_SAT_DLL inside [SAT] PastaDLL.
QString bibliotecaSatDoTerminal(const QString& valorDoBanco, const QString& ini = {});

// VENDAS_TERMINAIS.TEF_LOG inside [TEF] PastaLog ("logs" beside the
// executable when absent; made 0700 when missing). Empty, and no log
// written, when the name is no acceptable log name (nomeDeLogAceito).
QString logTefDoTerminal(const QString& valorDoBanco, const QString& ini = {});

// The folder the registers choose pictures from at a till: "Imagens" beside
// the executable. Empty under the back office's login (papelDoLogin the
// back office's role), whose computer keeps the desktop's file dialog.
QString pastaDeImagensDoCaixa(const QString& papelDoLogin);

}  // namespace pdv::core
