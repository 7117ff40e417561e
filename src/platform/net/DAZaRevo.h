#pragma once
// TDAZaRevo: the program's outgoing e-mail component (SMTP through libcurl).
// Fiscal documents and bank slips go to customers through it.
//
// - `Port` is kept as the text the shop stored (for example "587").
// - `SetSSL`: implicit TLS from the first byte (smtps, usually port 465).
//   `SetTLS`: plain connection upgraded with STARTTLS, required (no silent
//   fallback to clear text). Neither: clear text, and then without a user
//   and password unless the server is on this machine (localhost, 127.x,
//   ::1): a relay on the LAN that wants a login must offer TLS. TLS 1.2 or
//   newer. The server certificate and host name are always verified, against
//   the system roots plus `CaFile`.
// - The envelope sender is `From`; the message's From header carries
//   `FromName` and `From`. Recipients added with AddAddress only; an
//   address that is not a plain mailbox (line breaks, brackets, no "@") is
//   refused, and line breaks in subjects and names become spaces, so texts
//   from customers cannot add headers or SMTP commands.
// - Failed attempts are retried up to `Attempts`, except the ones another try
//   cannot mend (password refused, STARTTLS missing, untrusted certificate).
// - Failures raise MailError with a Portuguese message that never carries
//   the password.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>
#include <vector>

namespace pdv::net {

class MailError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct MailAttachment {
    QString fileName;     // name shown to the recipient
    QByteArray data;      // file contents
    QString contentType;  // e.g. "application/pdf", "application/xml"
};

class TDAZaRevo {
public:
    TDAZaRevo();
    ~TDAZaRevo();

    // Server and account.
    QString Host;
    QString Port;            // as stored; empty: 25 (clear/STARTTLS) or 465 (SSL)
    QString Username;
    QString Password;
    bool SetSSL = false;
    bool SetTLS = false;
    QString CaFile;          // extra trusted roots (PEM); tests point it at their CA
    long TimeoutMs = 60000;  // whole exchange of one attempt
    int Attempts = 3;        // tries of Send() before the failure is raised

    // Message.
    QString From;
    QString FromName;
    QString Subject;
    QStringList Body;        // lines of the text body
    bool IsHTML = false;     // false: text/plain
    // Plain-text form of an HTML body, for readers that show no HTML: with
    // IsHTML, a non-empty AltBody makes the body multipart/alternative.
    QStringList AltBody;
    bool ReadingConfirmation = false;  // Disposition-Notification-To: From
    QString DefaultCharset = QStringLiteral("UTF-8");
    QString IDECharset = QStringLiteral("CP1252");  // source encoding of literals (informative)

    void AddAddress(const QString& email, const QString& name = {});
    void AddAttachment(MailAttachment a);
    void AddAttachmentFile(const QString& path, const QString& shownName = {});
    // Clears recipients, subject, bodies and attachments; keeps the server
    // settings and the sender (From, FromName).
    void Clear();

    const QStringList& Recipients() const { return recipients_; }
    const std::vector<MailAttachment>& Attachments() const { return attachments_; }

    // The full MIME message as it would be sent (Date, Message-ID, headers,
    // body and base64 attachments).
    QByteArray BuildMessage() const;

    // Sends synchronously; raises MailError when every attempt failed.
    void Send();

    // Called between attempts and while the transfer runs, so a screen can
    // keep processing its events.
    std::function<void()> OnMailProcess;

private:
    QStringList recipients_;  // bare addresses
    QStringList recipientHeaders_;
    std::vector<MailAttachment> attachments_;
};

}  // namespace pdv::net
