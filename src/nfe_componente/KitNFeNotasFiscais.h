#pragma once
// The documents the NF-e component works on: each entry owns its model and
// keeps its current XML, its signed XML, its file name and the texts of its
// last validation.

#include <istream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "nfe/KitNFe.Classes.h"

namespace pdv::dfe {

class TKitNFe;
class TKitDFeDANFeReport;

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
    // Writes the XML from the model and signs it (with the NFC-e's QR code).
    void Assinar();
    // The same for a caller that has changed neither the model nor the
    // component's settings since its last GerarXML: the text written then is
    // the one signed, not written again.
    // Any other current text (read, set, signed) is written first as Assinar does.
    void AssinarXMLGerado();
    void Validar();
    bool VerificarAssinatura();
    // Runs the authority's rejection rules locally; a failure is not raised:
    // the text is left in ErroRegrasdeNegocios and the result is false.
    bool ValidarRegrasdeNegocios();
    bool LerXML(const std::string& AXML);
    bool GravarXML(const std::string& NomeArquivo = "", const std::string& PathArquivo = "");
    // The XML (generated first when empty) as the whole content of AStream.
    bool GravarStream(std::stringstream& AStream);
    // The document as INI or JSON text (see KitNFe.IniJson.h), from the model.
    std::string GerarNFeIni();
    std::string GerarJSON();
    // Read a document from INI text (recognised by holding "[", "]" and
    // "=") or from the INI file of that name / from JSON text. A text that
    // fails leaves the entry as it was.
    bool LerArqIni(const std::string& AIniString);
    bool LerJSON(const std::string& AJSONString);
    // The entry's text export is empty; the list's one carries the count.
    std::string GerarTXT() const { return {}; }
    std::string CalcularNomeArquivoCompleto(std::string NomeArquivo = "",
                                            std::string PathArquivo = "");
    void Imprimir();
    void ImprimirPDF();
    // The DANFE's PDF of this entry as the whole content of AStream.
    bool ImprimirPDF(std::stringstream& AStream);

private:
    // The linked DANFE told that this entry is the one printed.
    TKitDFeDANFeReport& DANFEDaEntrada();
    void LerDeFora(const std::string& xml);
    bool AcrescentarSuplemento(const std::string& xml);
    void Assinar(bool usarXMLGerado);

    TKitNFe& FOwner;
    std::unique_ptr<pdv::nfe::TNFe> FNFe;
    std::string FXMLAssinado, FXMLOriginal, FAlertas, FErroValidacao, FErroValidacaoCompleto,
        FErroRegrasdeNegocios, FNomeArq;
    // FXMLOriginal is the text GerarXML wrote from the model.
    bool FXMLGerado = false;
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
    // AssinarXMLGerado on each entry.
    void AssinarXMLGerado();
    void Validar();
    bool VerificarAssinatura(std::string& Erros);
    // Every entry; Erros gathers the distinct error texts of the failing ones.
    bool ValidarRegrasdeNegocios(std::string& Erros);
    bool LoadFromFile(const std::string& CaminhoArquivo, bool AGerarNFe = true);
    bool LoadFromString(const std::string& AXMLString, bool AGerarNFe = true);
    // The stream's bytes from its start, read as LoadFromString reads a text.
    bool LoadFromStream(std::istream& AStream, bool AGerarNFe = true);
    bool GravarXML(const std::string& APathNomeArquivo = "");
    // A new entry read from INI / JSON (see NotaFiscal::LerArqIni); on a
    // failure the list is left as it was.
    bool LoadFromIni(const std::string& AIniString);
    bool LoadFromJSON(const std::string& AJSONString);
    // The first entry's INI / JSON text; empty for an empty list.
    std::string GerarIni();
    std::string GerarJSON();
    // "NOTA FISCAL|<count>" and the entries' text lines, into the given file
    // or "NFe.TXT" of the configured save folder.
    bool GravarTXT(const std::string& APathNomeArquivo = "");
    void Imprimir();
    void ImprimirCancelado();
    void ImprimirResumido();
    // The whole list through the DANFE as a PDF file (its name in the
    // DANFE's ArquivoPDF) or as the whole content of AStream.
    void ImprimirPDF();
    void ImprimirPDF(std::stringstream& AStream);
    void ImprimirResumidoPDF();
    void ImprimirResumidoPDF(std::stringstream& AStream);

private:
    TKitNFe& FKitNFe;
    std::vector<std::unique_ptr<NotaFiscal>> FItems;
};

}  // namespace pdv::dfe
