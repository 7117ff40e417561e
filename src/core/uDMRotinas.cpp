#include "core/uDMRotinas.h"

#include "core/Instalacao.h"
#include "platform/ui/Modal.h"
#include "platform/validators/KitValidador.h"

#include <QStringList>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace pdv::core {

TDMRotinas* DMRotinas = nullptr;

void TPessoa::Clear() { *this = TPessoa{}; }

namespace {

using nlohmann::json;

QString comoTexto(const json& v)
{
    switch (v.type()) {
    case json::value_t::null:
        return {};
    case json::value_t::string:
        return QString::fromStdString(v.get_ref<const std::string&>());
    default:
        // Numbers as the answer wrote them (cnae_fiscal, codigo_municipio_ibge).
        return QString::fromStdString(v.dump(-1, ' ', false, json::error_handler_t::replace));
    }
}

const json& campo(const json& objeto, const char* chave)
{
    const auto it = objeto.find(chave);
    if (it == objeto.end())
        throw std::runtime_error(std::string("A resposta da consulta de CNPJ não tem o campo \"") + chave + "\".");
    return *it;
}

}  // namespace

RespostaCNPJ LerRespostaCNPJ(const std::string& corpo, TPessoa& p)
{
    if (corpo.empty()) return RespostaCNPJ::Vazia;
    const json raiz = json::parse(corpo, nullptr, false);
    if (raiz.is_discarded() || !raiz.is_object()) return RespostaCNPJ::NaoEObjeto;
    const auto ler = [&](QString& membro, const char* chave) { membro = comoTexto(campo(raiz, chave)); };
    ler(p.razao, "razao_social");
    ler(p.fantasia, "nome_fantasia");
    {
        const QString tipo = comoTexto(campo(raiz, "descricao_tipo_de_logradouro"));
        const QString rua = comoTexto(campo(raiz, "logradouro"));
        p.logradouro = tipo.isEmpty() || rua.isEmpty() ? tipo + rua : tipo + u' ' + rua;
    }
    ler(p.numero, "numero");
    ler(p.bairro, "bairro");
    ler(p.municipio, "municipio");
    ler(p.uf, "uf");
    ler(p.cep, "cep");
    ler(p.email, "email");
    ler(p.complemento, "complemento");
    ler(p.situacao, "descricao_situacao_cadastral");
    ler(p.tipo, "descricao_identificador_matriz_filial");
    ler(p.porte, "porte");
    ler(p.telefone, "ddd_telefone_1");
    ler(p.cnae, "cnae_fiscal");
    ler(p.ibge, "codigo_municipio_ibge");
    QStringList socios;
    const auto qsa = raiz.find("qsa");
    if (qsa != raiz.end() && qsa->is_array())
        for (const json& s : *qsa)
            if (s.is_object()) {
                const auto nome = s.find("nome_socio");
                if (nome != s.end()) socios << comoTexto(*nome);
            }
    p.socioAdministrador = socios.join(QStringLiteral(", "));
    return RespostaCNPJ::Lida;
}

TDMRotinas::TDMRotinas() : cliente_(std::make_unique<HttpClient>())
{
    RESTClientCNPJ = QStringLiteral("https://") + servicos().hostConsultaCNPJ + QStringLiteral("/api/cnpj/v1");
    HttpSettings& s = cliente_->settings();
    s.connectTimeoutMs = 10000;
    s.timeoutMs = 20000;
    s.maxBodyBytes = 1u << 20;
    if (!DMRotinas) DMRotinas = this;
}

TDMRotinas::~TDMRotinas()
{
    if (DMRotinas == this) DMRotinas = nullptr;
}

void TDMRotinas::BuscaCNPJ(const QString& CNPJ)
{
    const std::string cnpj = CNPJ.toStdString();
    const std::string invalido = ValidarCNPJDoc(cnpj);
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
