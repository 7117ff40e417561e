#pragma once
// Facts about the machine the checkout runs on: its name (the key of the
// terminal row), the hardware address of its first active network adapter,
// whether any network link is up, and the folder of the executable.

#include <QString>

namespace pdv::host {

// The computer's name as the terminal row stores it. Windows terminals that
// share the database use the NetBIOS name (at most 15 characters), so a longer
// host name is cut to its first 15 characters. The environment variable
// PDV_TERMINAL, when set, names the terminal instead of the host.
QString computerName();
// The host's own name cut the same way, whatever PDV_TERMINAL says.
QString machineName();

// "00-1A-2B-3C-4D-5E" of the first adapter that is up and has a hardware
// address; throws std::runtime_error("Nenhuma conexão ativa encontrada!")
// when there is none (a machine with only loopback).
QString macAddress();

// The machine's address on the shop's network, as dotted decimal text: the
// first IPv4 address of an adapter that is up, running and not loopback
// (the host name often resolves to 127.0.1.1 on Linux, which no other
// terminal can reach). Empty when there is none.
QString localIp();

// True when any adapter other than loopback is up and running.
bool isConnectedToInternet();

// Full path of the running executable and its folder, the folder ending in
// a path separator.
QString executablePath();
QString executableDir();
// A file beside the executable.
QString besideExecutable(const QString& fileName);

// Keeps this process from writing a core dump and from being traced by
// other processes of the same user: its memory holds the certificate
// password, the CSC and the database password. Call first thing in main().
// False when the system refused either setting.
bool disableCoreDumps();

}  // namespace pdv::host
