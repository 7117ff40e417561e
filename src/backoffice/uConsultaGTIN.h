#pragma once
// The GTIN catalogue (Cosmos) look-up of the product register and the
// product pictures it brings.
//
//   GET https://<api>/gtins/<GTIN>.json   X-Cosmos-Token: <token>
//       -> {"description": "...", "ncm": {"code": "22021000"}, "cest": {"code": "..."},
//           "net_weight": 350, "avg_price": 4.99, "price": 5.49, "max_price": 6,
//           "gtin_picture": "https://...", "thumbnail": "//..."}
//
// The token goes only to the catalogue's host: redirects are followed on the
// same host only, and it never appears in a message or a log. The request
// and the picture downloads run on worker threads; these functions touch no
// form and block their caller.

#include "platform/money/currency.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>
#include <string>

namespace pdv::backoffice {

// The members a catalogue answer may carry; a missing member, or one of
// another type, stays empty.
struct DadosGTIN {
    std::optional<QString> descricao;  // first 100 characters
    std::optional<QString> ncm, cest;
    std::optional<Currency> peso;      // net_weight / 1000 (kg)
    std::optional<Currency> preco;     // avg_price, else price, else max_price
    QString imagem;                    // gtin_picture, else thumbnail; "//host/x" gets "https:"
};
// nullopt for an answer that is valid JSON but not an object (ignored) and
// for text that is not JSON.
std::optional<DadosGTIN> LerRespostaGTIN(const std::string& corpo);
// "//host/x" with no "http" in it -> "https://host/x".
QString EnderecoImagem(QString endereco);

struct ResultadoGTIN {
    bool sucesso = false;
    std::string resposta;
    QString erro;  // the operator's message on failure
};
// The catalogue request. 404 -> "Produto não encontrado na Cosmos.", 401 ->
// "Erro 401: Token inválido.", another status -> "Erro na API (<n>): <reason>",
// no answer -> "Erro de conexão: <reason>".
ResultadoGTIN ConsultarCosmos(const QString& host, const QString& gtin, const QString& token);

struct ImagemProduto {
    QImage imagem;     // decoded by content (JPEG, PNG...)
    QByteArray bytes;  // as downloaded
    bool ok() const { return !imagem.isNull(); }
};
// The picture: the address itself (browser-like headers, the catalogue web
// site's product page as Referer), and through the resizing proxy when that
// is refused (403) or gives nothing. Only http and https addresses are
// fetched; 5 s to connect, 15 s in all, 5 MB at most. Any error gives no
// picture.
ImagemProduto BaixarImagemProduto(const QString& endereco, const QString& gtin, const QString& hostSite,
                                  const QString& hostProxy);

// "imgProdutos/<GTIN>.jpg" beside the executable (folder created on demand);
// the GTIN is digits only, so the name stays inside the folder.
QString ArquivoImagemProduto(const QString& gtin, const QString& pasta = {});

}  // namespace pdv::backoffice
