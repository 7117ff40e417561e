/*
 * Gives typed access to the NF-e part of the configuration. TConfiguracoesNFe holds one general
 * and one file settings object through base class pointers, and its accessors cast them to the
 * classes declared here. Loading, saving and copying go through the virtual methods, so code that
 * knows only the base classes still handles the added fields.
 */
#pragma once
// The configuration of the NF-e/NFC-e component: the fiscal-document
// configuration with the NF-e general settings (model, layout version, NFC-e
// security code, QR-code version, writer switches) and file settings.

#include <string>

#include "dfe/KitDFeConfiguracoes.h"
#include "nfe/pcnConversaoNFe.h"

namespace pdv::dfe {

using pdv::nfe::TForcarGeracaoTag;
using pdv::nfe::TpcnModeloDF;
using pdv::nfe::TpcnVersaoDF;
using pdv::nfe::TpcnVersaoQrCode;

// Fields with a derived or protected form are private and change through setters; the plain
// switches are public.
class TGeralConfNFe : public TGeralConf {
public:
    using TGeralConf::TGeralConf;
    void Assign(const TGeralConf& Origem) override;
    void GravarIni(TConfIniFile& AIni) const override;
    void LerIni(const TConfIniFile& AIni) override;

    TpcnModeloDF ModeloDF() const { return FModeloDF; }
    void SetModeloDF(TpcnModeloDF v);
    // Numeric form of ModeloDF(), 55 or 65; it has no setter of its own because SetModeloDF
    // derives it.
    int ModeloDFCodigo() const { return FModeloDFCodigo; }
    TpcnVersaoDF VersaoDF() const { return FVersaoDF; }
    void SetVersaoDF(TpcnVersaoDF v) { FVersaoDF = v; }
    const std::string& IdCSC() const { return FIdCSC; }
    // Stores the id as digits padded to at least six: "1" becomes "000001".
    void SetIdCSC(const std::string& v);
    // The NFC-e security code shared with the tax authority: kept scrambled,
    // never written to the INI.
    std::string CSC() const { return FCSC.Ler(); }
    void SetCSC(const std::string& v);

    bool AtualizarXMLCancelado = false;
    TpcnVersaoQrCode VersaoQRCode = pdv::nfe::veqr200;
    bool CamposFatObrigatorios = true;
    TForcarGeracaoTag ForcarGerarTagRejeicao938 = pdv::nfe::fgtNunca;
    TForcarGeracaoTag ForcarGerarTagRejeicao906 = pdv::nfe::fgtNunca;

private:
    // This default and the code below must agree, since neither goes through SetModeloDF at
    // construction.
    TpcnModeloDF FModeloDF = pdv::nfe::moNFe;
    int FModeloDFCodigo = 55;
    TpcnVersaoDF FVersaoDF = pdv::nfe::ve400;
    // Empty until an id is set.
    std::string FIdCSC;
    TSegredo FCSC;
};

class TArquivosConfNFe : public TArquivosConf {
public:
    using TArquivosConf::TArquivosConf;
    void Assign(const TArquivosConf& Origem) override;
    void GravarIni(TConfIniFile& AIni) const override;
    void LerIni(const TConfIniFile& AIni) override;

    // Model code 0: the component's model; 55 "NFe"; 65 "NFCe"; other: no name.
    std::string GetPathNFe(TDateTime Data = 0, const std::string& CNPJ = "", const std::string& IE = "",
                           int Modelo = 0);
    std::string GetPathInu(const std::string& CNPJ = "", const std::string& IE = "",
                           const std::string& ModeloDescr = "");
    std::string GetPathEvento(TKitTipoEvento tipoEvento, const std::string& CNPJ = "",
                              const std::string& IE = "", TDateTime Data = 0);

    // Chooses the date behind a document's folder when NotaFiscal works out a file name: the issue
    // date when true, today when false.
    bool EmissaoPathNFe = false;
    bool SalvarEvento = false;
    bool SalvarApenasNFeProcessadas = false;
    bool NormatizarMunicipios = false;
    // The first three are the base folders that the GetPath methods above start from.
    std::string PathNFe, PathInu, PathEvento, PathArquivoMunicipios;
};

class TConfiguracoesNFe : public TConfiguracoes {
public:
    explicit TConfiguracoesNFe(TKitDFe* AOwner = nullptr, TDFeSSL* ASSL = nullptr);

    // The unchecked cast holds only because the constructor puts a TGeralConfNFe in FPGeral;
    // putting a plain TGeralConf there would make it undefined behaviour. The same goes for
    // FPArquivos below.
    TGeralConfNFe& Geral() { return static_cast<TGeralConfNFe&>(*FPGeral); }
    const TGeralConfNFe& Geral() const { return static_cast<const TGeralConfNFe&>(*FPGeral); }
    TArquivosConfNFe& Arquivos() { return static_cast<TArquivosConfNFe&>(*FPArquivos); }
    const TArquivosConfNFe& Arquivos() const { return static_cast<const TArquivosConfNFe&>(*FPArquivos); }
};

}  // namespace pdv::dfe
