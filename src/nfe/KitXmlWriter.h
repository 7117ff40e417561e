#pragma once
// Base of the tree-building XML writers. GerarCampo turns one typed value into
// one detached element (or nothing), checks occurrence and size against the
// layout and records alerts in ListaDeAlertas; it never raises for a bad value.
// The document (TKitXmlEscrita) serialises without declaration and without
// indentation, empty elements as a start and an end tag.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dfe/KitDFe.Conversao.h"
#include "dfe/KitDFe.Valor.h"
#include "dfe/pcnGerador.h"
#include "dfe/pcnSignature.h"
#include "nfe/KitXmlDocument.h"
#include "nfe/KitXmlEscrita.h"

namespace pdv::nfe {

class TKitXmlWriterOptions {
public:
    virtual ~TKitXmlWriterOptions() = default;
    char DecimalChar = '.';
    bool SomenteValidar = false;  // record alerts only, make no elements
    bool RetirarEspacos = true;
    bool RetirarAcentos = true;
    bool IdentarXML = false;      // read by the concrete writers
    bool SuprimirDecimais = false;
    std::string FormatoAlerta = pdv::dfe::kFormatoAlertaPadrao;
    std::string QuebraLinha = ";";
};

using TKitXmlElementoPtr = TKitXmlElementoPtr;

class TKitXmlWriter {
public:
    TKitXmlWriter();
    virtual ~TKitXmlWriter() = default;
    TKitXmlWriter(const TKitXmlWriter&) = delete;
    TKitXmlWriter& operator=(const TKitXmlWriter&) = delete;

    std::vector<std::string> ListaDeAlertas;
    std::string PrefixoPadrao;  // put as "prefix:" before every element CriarElementoPadrao makes

    TKitXmlEscrita& Document() { return FDocument; }
    // The text of what GerarXml built.
    std::string Xml() const { return FDocument.Xml(); }
    // The options object, made by the concrete writer's CriarOpcoesEscrita on first use.
    TKitXmlWriterOptions& Opcoes();

    virtual bool GerarXml() = 0;
    virtual std::string ObterNomeArquivo() { return {}; }

    virtual TKitXmlElementoPtr CriarElementoPadrao(const std::string& TAG, const std::string& ns = "",
                                               const std::string& prefix = "");
    // ocorrencias: 1 required, 0 optional, < 0 never. Atributo: name=value (quotes optional).
    virtual TKitXmlElementoPtr GerarCampo(pdv::dfe::TKitTipoCampo Tipo, std::string_view ID, std::string_view TAG,
                                      int min, int max, int ocorrencias, const pdv::dfe::TKitValor& valor,
                                      std::string_view Descricao = "", bool ParseTextoXML = true,
                                      std::string_view Atributo = "");
    TKitXmlElementoPtr GerarCampoCNPJCPF(const std::string& IDCNPJ, const std::string& IDCPF, const std::string& CNPJCPF,
                                     bool obrigatorio = true, bool PreencheZeros = true);
    TKitXmlElementoPtr GerarCampoCNPJ(const std::string& ID, const std::string& CNPJ, int cPais, bool obrigatorio);
    // Records nothing for an empty message.
    void RegistrarAlerta(const std::string& ID, const std::string& TAG, const std::string& mensagem,
                         const std::string& Descricao = "");
    // The detached Signature element (XMLDSig default namespace) holding the block's values.
    TKitXmlElementoPtr GerarAssinatura(const pdv::dfe::TSignature& Signature);

protected:
    virtual std::unique_ptr<TKitXmlWriterOptions> CriarOpcoesEscrita() = 0;

private:
    TKitXmlEscrita FDocument;
    std::unique_ptr<TKitXmlWriterOptions> FOpcoes;
};

}  // namespace pdv::nfe
