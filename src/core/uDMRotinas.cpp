/*
 * Looks up a company by CNPJ over HTTP and leaves the result in the public record Pessoa. The
 * constructor prepares one client and the base address; BuscaCNPJ validates the number, sends the
 * request and hands the body to LerRespostaCNPJ, which writes straight into Pessoa. Outcomes
 * without usable data are turned into messages here, while exceptions pass through to the caller.
 */
#include "core/uDMRotinas.h"

#include "core/Instalacao.h"
#include "platform/ui/Modal.h"
#include "platform/validators/KitValidador.h"

#include <stdexcept>

namespace pdv::core {


TDMRotinas::TDMRotinas() : cliente_(std::make_unique<HttpClient>())
{
    // The host is read once, at construction; a setting changed later does not alter this object's
    // address.
    RESTClientCNPJ = QStringLiteral("https://") + servicos().hostConsultaCNPJ + QStringLiteral("/api/cnpj/v1");
    HttpSettings& s = cliente_->settings();
    s.connectTimeoutMs = 10000;
    s.timeoutMs = 20000;
    // 1u << 20 is 1,048,576 bytes, the ceiling for one answer's body.
    s.maxBodyBytes = 1u << 20;
}

TDMRotinas::~TDMRotinas() = default;

void TDMRotinas::BuscaCNPJ(const QString& CNPJ)
{
    const std::string cnpj = CNPJ.toStdString();
    const std::string invalido = ValidarCNPJDoc(cnpj);
    // An empty result from the validator means it found no fault. The length is tested as well, so
    // a number accepted with another length gets the fallback text about 14 characters.
    if (!invalido.empty() || cnpj.size() != 14) {
        pdv::ui::showMessage(QStringLiteral("CNPJ inválido para a consulta: ") +
                                 (invalido.empty() ? QStringLiteral("informe os 14 caracteres, sem pontuação.")
                                                   : QString::fromStdString(invalido)),
                             pdv::ui::MsgKind::Warning);
        return;
    }
    // Error statuses come with a body of the service (an error object): it
    // is read like any answer, and its missing keys end the lookup.
    const HttpResponse r = cliente_->get(RESTClientCNPJ.toStdString() + '/' + urlEncode(cnpj),
                                         {{"Accept", "application/json, text/plain; q=0.9, text/html;q=0.8,"},
                                          {"Accept-Charset", "utf-8, *;q=0.8"}});
    // Pessoa is not emptied first: after Vazia or NaoEObjeto it still holds the previous company.
    switch (LerRespostaCNPJ(r.body, Pessoa)) {
    case RespostaCNPJ::Vazia:
        pdv::ui::showMessage(QStringLiteral("A resposta da API está vazia."));
        break;
    case RespostaCNPJ::NaoEObjeto:
        pdv::ui::showMessage(QStringLiteral("Não foi possível parsear o JSON de resposta ou o objeto raiz é nulo."));
        break;
    case RespostaCNPJ::Lida:
        break;
    }
}

}  // namespace pdv::core
