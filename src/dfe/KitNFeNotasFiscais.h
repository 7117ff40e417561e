#pragma once
// The documents the NF-e component works on: each entry owns its model and
// keeps its current XML, its signed XML, its file name and the texts of its
// last validation.

#include <memory>
#include <string>
#include <vector>

#include "nfe/KitNFe.Classes.h"

namespace pdv::dfe {

class TKitNFe;

class NotaFiscal {
public:
    explicit NotaFiscal(TKitNFe& owner);

    pdv::nfe::TNFe& NFe() { return *FNFe; }
    const pdv::nfe::TNFe& NFe() const { return *FNFe; }
    const std::string& XML() const { return FXMLOriginal; }
    const std::string& XMLOriginal() const { return FXMLOriginal; }
    void SetXMLOriginal(const std::string& xml);
    // Signs first when there is no signed text yet.
    const std::string& XMLAssinado();
    const std::string& NomeArq() const { return FNomeArq; }
    void NomeArq(const std::string& n) { FNomeArq = n; }
    const std::string& Alertas() const { return FAlertas; }
    const std::string& ErroValidacao() const { return FErroValidacao; }
    const std::string& ErroValidacaoCompleto() const { return FErroValidacaoCompleto; }
    const std::string& ErroRegrasdeNegocios() const { return FErroRegrasdeNegocios; }
    bool Confirmada() const;
    bool Processada() const;
    bool Cancelada() const;
    int cStat() const;
    std::string Msg() const;
    // Digits of the infNFe Id.
    std::string NumID() const;

    std::string GerarXML();
    void Assinar();
    void Validar();
    bool VerificarAssinatura();
    // Runs the authority's rejection rules locally; a failure is not raised:
    // the text is left in ErroRegrasdeNegocios and the result is false.
    bool ValidarRegrasdeNegocios();
    bool LerXML(const std::string& AXML);
    bool GravarXML(const std::string& NomeArquivo = "", const std::string& PathArquivo = "");
    std::string CalcularNomeArquivoCompleto(std::string NomeArquivo = "",
                                            std::string PathArquivo = "");
    void Imprimir();
    void ImprimirPDF();

private:
    TKitNFe& FOwner;
    std::unique_ptr<pdv::nfe::TNFe> FNFe;
    std::string FXMLAssinado, FXMLOriginal, FAlertas, FErroValidacao, FErroValidacaoCompleto,
        FErroRegrasdeNegocios, FNomeArq;
};

class TNotasFiscais {
public:
    explicit TNotasFiscais(TKitNFe& owner) : FKitNFe(owner) {}

    NotaFiscal& Add();
    NotaFiscal& Insert(int index);
    NotaFiscal& Items(int i);
    NotaFiscal& operator[](int i) { return Items(i); }
    int Count() const { return static_cast<int>(FItems.size()); }
    void Clear() { FItems.clear(); }

    void GerarNFe();
    void Assinar();
    void Validar();
    bool VerificarAssinatura(std::string& Erros);
    // Every entry; Erros gathers the distinct error texts of the failing ones.
    bool ValidarRegrasdeNegocios(std::string& Erros);
    bool LoadFromFile(const std::string& CaminhoArquivo, bool AGerarNFe = true);
    bool LoadFromString(const std::string& AXMLString, bool AGerarNFe = true);
    bool GravarXML(const std::string& APathNomeArquivo = "");
    void Imprimir();

private:
    TKitNFe& FKitNFe;
    std::vector<std::unique_ptr<NotaFiscal>> FItems;
};

}  // namespace pdv::dfe
