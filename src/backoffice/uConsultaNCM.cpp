/*
 * Asks one web service for the NCM code of a text and checks a code against a table downloaded
 * from another. Each request builds its own HTTP client and passes the body to a free parsing
 * function, so parsing needs no network. Failures leave as exceptions, while an empty label or a
 * false result is a normal answer. The constructor copies both hosts from the installation
 * settings, and an empty host stops its call before a request goes out.
 */
#include "backoffice/uConsultaNCM.h"

#include "backoffice/uServicosProduto.h"
#include "platform/kit/KitJson.h"
#include "platform/net/HttpClient.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace pdv::backoffice {

QString LerRespostaPrevisaoNCM(const std::string& corpo)
{
    // When LerJson yields no value, the JSON null put in its place fails the object test below, so
    // both cases give the same message.
    const nlohmann::json j = pdv::LerJson(corpo).value_or(nlohmann::json());
    if (!j.is_object()) throw std::runtime_error("Resposta do serviço de NCM não é um objeto JSON.");
    const auto d = j.find("data");
    if (d == j.end() || !d->is_array() || d->empty() || !(*d)[0].is_object())
        throw std::runtime_error("Resposta do serviço de NCM sem o membro \"data\".");
    const auto l = (*d)[0].find("label");
    if (l == (*d)[0].end() || l->is_null()) return {};
    if (!l->is_string()) throw std::runtime_error("Resposta do serviço de NCM com \"label\" inválido.");
    // An NCM code is 8 digits; the column holds 10.
    return QString::fromStdString(l->get<std::string>()).left(10);
}

bool TabelaNCMContem(const std::string& corpo, const QString& ncm)
{
    const nlohmann::json j = pdv::LerJson(corpo).value_or(nlohmann::json());
    if (!j.is_object()) throw std::runtime_error("A tabela NCM não é um objeto JSON.");
    const auto n = j.find("nomenclaturas");
    if (n == j.end() || !n->is_array()) throw std::runtime_error("A tabela NCM não tem \"nomenclaturas\".");
    const std::string alvo = ncm.toStdString();
    for (const auto& e : *n) {
        if (!e.is_object()) continue;
        const auto c = e.find("codigoNCM");
        // The comparison is by text and the dots count: with "2202.10.00" in the table, "22021000"
        // gives false. Entries without a text code are passed over.
        if (c != e.end() && c->is_string() && c->get_ref<const std::string&>() == alvo) return true;
    }
    return false;
}

TConsultaNCM::TConsultaNCM()
    : hostPrevisao(servicosProduto().hostPrevisaoNCM), hostPortal(servicosProduto().hostPortalNCM)
{
}

QString TConsultaNCM::Prever(const QString& texto) const
{
    if (hostPrevisao.isEmpty()) throw std::runtime_error("Serviço de previsão de NCM não configurado.");
    HttpClient c(HttpServico(2000, 4000, 256u << 10));
    const nlohmann::json corpo = {{"data", nlohmann::json::array({texto.toStdString()})}};
    const HttpResponse r = c.post("https://" + hostPrevisao.toStdString() + "/api/predict", corpo.dump(),
                                  "application/json",
                                  {{"Accept", "application/json"}, {"User-Agent", "NCM-API-Request"}});
    // A refused request throws here, so the parser sees only the body of a successful answer.
    r.requireSuccess();
    return LerRespostaPrevisaoNCM(r.body);
}

bool TConsultaNCM::Conferir(const QString& ncm) const
{
    try {
        if (hostPortal.isEmpty()) throw std::runtime_error("Portal da tabela NCM não configurado.");
        // The whole table is some megabytes.
        HttpClient c(HttpServico(5000, 60000, 64u << 20));
        const HttpResponse r = c.get("https://" + hostPortal.toStdString() + "/classif/NCMCompleta.json");
        if (r.status != 200)
            throw std::runtime_error("Erro ao baixar a tabela NCM: " + std::to_string(r.status) + " - " +
                                     (r.status == 404 ? "Not Found" : "HTTP"));
        return TabelaNCMContem(r.body, ncm);
    } catch (const std::exception& e) {
        // The missing host, a bad status and an unreadable table all get this prefix and leave as
        // a plain runtime_error.
        throw std::runtime_error(std::string("Erro ao Consultar NCM do produto. Verifique !\r\n") + e.what());
    }
}

}  // namespace pdv::backoffice
