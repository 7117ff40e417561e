#pragma once
// The outside services of the product register, all hosts of the
// installation: none is built in, and a service whose host is empty is not
// called. They live in "Pdv.ini" beside the executable, section
// [ServicosProduto] (host and port, reached over https):
//   HostPrevisaoNCM  the NCM prediction service (POST /api/predict)
//   HostPortalNCM    the foreign-trade portal's NCM table (GET /classif/NCMCompleta.json)
//   HostCosmosApi    the GTIN catalogue's API (GET /gtins/<GTIN>.json)
//   HostCosmosSite   the catalogue's web site (only the Referer of picture downloads)
//   HostProxyImagem  the image-resizing proxy tried when a picture host refuses
//   HostImagensGtin  the catalogue's image server (GET /products/<GTIN>)
//   HostBuscaImagens the web image search (GET /search?q=...&tbm=isch)
// and section [Marketplaces]: one key per platform of the marketplace search
// ("Google Shopping = shopping.example"), the host of its web site.

#include "platform/net/HttpClient.h"

#include <QMap>
#include <QUrl>
#include <QString>

namespace pdv::backoffice {

struct ServicosProduto {
    QString hostPrevisaoNCM, hostPortalNCM;
    QString hostCosmosApi, hostCosmosSite, hostProxyImagem;
    QString hostImagensGtin, hostBuscaImagens;
    QMap<QString, QString> hostsMarketplace;  // platform entry -> host
    // Extra trusted roots (PEM) for the services, as for the other web services.
    QString caFile;
};

ServicosProduto lerServicosProduto(const QString& path = {});
// Read once from beside the executable unless a test installed others.
ServicosProduto servicosProduto();  // a copy: workers read it too
void definirServicosProduto(const ServicosProduto& s);

// The address's host (and port) is one of the installation's own services
// above: picture links that point elsewhere are fetched from public
// addresses only.
bool HostDeServico(const QUrl& endereco);

// Client settings with explicit time-outs and an answer cap.
pdv::HttpSettings HttpServico(long conectarMs, long totalMs, std::size_t maxBytes);

}  // namespace pdv::backoffice
