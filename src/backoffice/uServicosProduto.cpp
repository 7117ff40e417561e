/*
 * Loads the hosts of the product register's outside services from the ini file, holds one set of
 * them for the whole process and tells whether an address belongs to one. The first request reads
 * the file; later ones get a copy of the held set under a mutex, so edits to the file do not show
 * while the program runs.
 */
#include "backoffice/uServicosProduto.h"

#include "platform/host/PdvIni.h"

#include <QMutex>
#include <optional>

namespace pdv::backoffice {

namespace {
QMutex trava;
// Call only with trava held; empty until the first read or definirServicosProduto.
std::optional<ServicosProduto>& atual()
{
    static std::optional<ServicosProduto> s;
    return s;
}
}  // namespace

ServicosProduto lerServicosProduto(const QString& path)
{
    const pdv::host::PdvIni ini(path);
    const auto ler = [&ini](const char* chave) { return ini.valor("ServicosProduto", chave); };
    ServicosProduto s;
    s.hostPrevisaoNCM = ler("HostPrevisaoNCM");
    s.hostPortalNCM = ler("HostPortalNCM");
    s.hostCosmosApi = ler("HostCosmosApi");
    s.hostCosmosSite = ler("HostCosmosSite");
    s.hostProxyImagem = ler("HostProxyImagem");
    s.hostImagensGtin = ler("HostImagensGtin");
    s.hostBuscaImagens = ler("HostBuscaImagens");
    s.caFile = ler("CaFile");
    for (const char* p : {"Google Shopping", "Amazon Brasil", "Mercado Livre", "Buscapé", "Zoom", "Magazine Luiza",
                          "Americanas", "Casas Bahia", "Ponto Frio", "Extra", "Kabum", "Shopee", "Ali-Express", "OLX",
                          "Enjoei"}) {
        // A platform without a host gets no entry in the map.
        const QString h = ini.valor("Marketplaces", p);
        if (!h.isEmpty()) s.hostsMarketplace.insert(QString::fromUtf8(p), h);
    }
    return s;
}

ServicosProduto servicosProduto()
{
    QMutexLocker l(&trava);
    // trava is not recursive; lerServicosProduto may run under it because it takes no lock itself.
    if (!atual()) atual() = lerServicosProduto();
    return *atual();
}

void definirServicosProduto(const ServicosProduto& s)
{
    QMutexLocker l(&trava);
    atual() = s;
}

bool HostDeServico(const QUrl& endereco)
{
    if (!endereco.isValid() || endereco.host().isEmpty()) return false;
    const ServicosProduto s = servicosProduto();
    // Without an explicit port, http counts as 80 and the rest as 443. A service configured
    // without a port counts as 443, so a plain http address on the same host does not match.
    const int porta = endereco.port(endereco.scheme() == QLatin1String("http") ? 80 : 443);
    for (const QString& h : {s.hostPrevisaoNCM, s.hostPortalNCM, s.hostCosmosApi, s.hostCosmosSite, s.hostProxyImagem,
                             s.hostImagensGtin, s.hostBuscaImagens}) {
        if (h.trimmed().isEmpty()) continue;
        const QUrl configurado(QStringLiteral("https://") + h.trimmed());
        if (configurado.host().compare(endereco.host(), Qt::CaseInsensitive) == 0 && configurado.port(443) == porta)
            return true;
    }
    return false;
}

pdv::HttpSettings HttpServico(long conectarMs, long totalMs, std::size_t maxBytes)
{
    pdv::HttpSettings h;
    h.connectTimeoutMs = conectarMs;
    h.timeoutMs = totalMs;
    h.maxBodyBytes = maxBytes;
    h.caFile = servicosProduto().caFile.toStdString();
    return h;
}

}  // namespace pdv::backoffice
