// E-mail of a stored NF-e/NFC-e to the customer: the XML (the document the
// law obliges the issuer to make available to the buyer) and, for an NFC-e,
// its receipt as a PDF, sent with the company's own e-mail account.
#include "closing/uDmNFe.h"

#include "core/Udados.Email.Envio.h"
#include "core/Udados.h"
#include "core/uStatus.h"
#include "nfe_componente/KitNFeNotasFiscais.h"

#include <QCoreApplication>
#include <stdexcept>

namespace pdv::closing {

void TdmNFe::DAZaRevo1MailProcess()
{
    QCoreApplication::processEvents();
}

void TdmNFe::EnviarEmal(const QString& email, const QString& numero, const QString& cliente, const QString& xml)
{
    const pdv::core::TRemetenteEmpresa empresa = pdv::core::RemetenteEmpresa(dados_);
    const QString& emailEmpresa = empresa.email;
    if (emailEmpresa.isEmpty()) return;

    auto& notas = KitNFe.NotasFiscais();
    notas.Clear();
    notas.LoadFromString(xml.toStdString(), false);
    if (notas.Count() == 0) throw std::runtime_error("XML da NF-e não informado ou inválido.");
    const pdv::dfe::NotaFiscal& nota = notas.Items(0);
    const QString id = QString::fromStdString(nota.NumID());
    // The NFC-e goes with its receipt, an NF-e with its A4 DANFE.
    const bool nfce = nota.NFe().Ide.modelo == 65;
    const QByteArray pdf = nfce ? PdfDANFCe(xml) : PdfDANFe(xml);

    dados_.Email.GetEmail(dados_);
    const auto& conta = dados_.Email;

    pdv::core::AplicarContaEmail(DAZaRevo1, conta, empresa.nome);
    DAZaRevo1.Username = conta.usuario;
    // The account is usually the mailbox itself; otherwise the company's
    // address is the sender.
    DAZaRevo1.From = conta.usuario.contains(u'@') ? conta.usuario.trimmed().toLower() : emailEmpresa;
    if (!DAZaRevo1.OnMailProcess) DAZaRevo1.OnMailProcess = [this] { DAZaRevo1MailProcess(); };

    const QString destino = email.trimmed().isEmpty() ? emailEmpresa : email.trimmed();
    DAZaRevo1.AddAddress(destino);
    DAZaRevo1.Subject = QStringLiteral("NFE-") + cliente;
    DAZaRevo1.Body = {QStringLiteral("SEGUE EM ANEXO XML e DANFE NFE nº ") + numero};
    DAZaRevo1.AddAttachment({id + QStringLiteral("-nfe.xml"), xml.toUtf8(), QStringLiteral("application/xml")});
    DAZaRevo1.AddAttachment({id + QStringLiteral("-nfe.pdf"), pdf, QStringLiteral("application/pdf")});

    pdv::core::TfrmStatus status;
    status.ShowStatus(TextoStatus(pdv::nfe::stNFeEmail));
    QCoreApplication::processEvents();
    try {
        DAZaRevo1.Send();
    } catch (...) {
        status.CloseStatus();
        throw;
    }
    status.CloseStatus();
}

}  // namespace pdv::closing
