#pragma once
// TDTImagem: finds a picture for a product and keeps it as a file, as a
// picture and as base64 text. It asks the GTIN catalogue's image server
// first (by GTIN) and, failing that, a web image search (by code and
// description), optionally letting the operator choose among the pictures
// found (TFrmSeletor). Search pages are read with libxml2's HTML parser, with
// no network access and no entity substitution.

#include <QImage>
#include <QString>
#include <QStringList>

class QObject;

namespace pdv::backoffice {

// The trimmed src of every IMG element of an HTML page, in document order.
// The page is read in the Windows code page, as the search engine sends it.
QStringList EnderecosImagens(const QByteArray& pagina);
// A file name from letters, digits, "_" and "-" only (everything else is
// dropped), so the file stays inside its folder.
QString NomeArquivoSeguro(const QString& nome);
// RFC 2045 base64: lines of 76 characters separated by CR LF.
QString Base64Mime(const QByteArray& bytes);

class TDTImagem {
public:
    explicit TDTImagem(QObject* AOwner = nullptr);

    // Before a search: the folder of the image file (kept apart in `pasta`,
    // so a second search starts from the same folder); after it: the path.
    QString CaminhoDaImagem;
    QImage Imagem;
    bool ConsultarNaCosmos = true;
    bool HabilitaSeletor = false;
    QString TipoImagem;
    QString ImgBase64;
    double TamanhoKB = 0;
    bool MostrarBarraStatus = false;
    // Hosts (default: the installation's settings).
    QString hostImagensGtin, hostBuscaImagens;

    void Buscar(const QString& Codigo, const QString& Descricao, const QString& NomeDaImagem);

private:
    bool DoCatalogo(const QString& gtin);
    void DaBusca(const QString& Codigo, const QString& Descricao, QByteArray& pagina);
    void Fallback(const QByteArray& pagina);
    bool BaixarParaArquivo(const QString& url);
    void Normalizar();
    void DefinirBase64();
    QString pasta_;
};

}  // namespace pdv::backoffice
