#pragma once
// The company's outgoing account put on the mail component before a
// message is built. Kept apart from Udados.Email.h and inline so that only
// the senders, which link the mail component, depend on it.
#include "core/Udados.Email.h"
#include "platform/net/DAZaRevo.h"

namespace pdv::core {

// Clears the previous message and sets server, port, password, SSL/TLS and
// the name the message goes out under: the shop's (the customer is only a
// recipient; a From naming the customer would be refused or marked as
// forged by the receiving servers' sender checks). Plain text with a
// reading confirmation. Login and sender address are the caller's: each
// sender has its own rule for them.
inline void AplicarContaEmail(pdv::net::TDAZaRevo& mail, const TEmail& conta, const QString& remetente)
{
    mail.Clear();
    mail.Host = conta.servidor;
    mail.Port = conta.porta;
    mail.Password = conta.Senha;
    mail.SetSSL = conta.SSL;
    mail.SetTLS = conta.TLS;
    mail.FromName = remetente;
    mail.IsHTML = false;
    mail.ReadingConfirmation = true;
}

}  // namespace pdv::core
