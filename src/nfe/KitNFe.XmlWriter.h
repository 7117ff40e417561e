#pragma once
// Writer of the NF-e/NFC-e XML (national layout 4.00, with the branches of
// the older layouts 2.00, 3.00 and 3.10 chosen by infNFe.Versao) from the
// document model. Content problems never stop the generation: each becomes a
// line of ListaDeAlertas, and the element is written as far as it can be.

#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "nfe/KitNFe.Classes.h"
#include "nfe/KitXmlWriter.h"
#include "nfe/KitXmlDocument.h"

namespace pdv::nfe {

class TNFeXmlWriterOptions : public TKitXmlWriterOptions {
public:
    bool AjustarTagNro = false;
    bool GerarTagIPIparaNaoTributado = true;
    bool NormatizarMunicipios = false;
    TKitTagAssinatura GerarTagAssinatura = taSomenteSeAssinada;
    std::string PathArquivoMunicipios;
    bool ValidarInscricoes = false;
    bool ValidarListaServicos = false;
    bool CamposFatObrigatorios = true;
    TForcarGeracaoTag ForcarGerarTagRejeicao938 = fgtNunca;
    TForcarGeracaoTag ForcarGerarTagRejeicao906 = fgtNunca;
};

class TNFeXmlWriter : public TKitXmlWriter {
public:
    // The document is not owned; the writer changes a few of its fields
    // (infNFe.ID, Ide.cNF, Ide.cDV, signature.URI, the "SEM GTIN" and
    // homologation texts, Dest.indIEDest below 3.10, an empty IPI cEnq).
    explicit TNFeXmlWriter(TNFe& nfe);
    ~TNFeXmlWriter() override;

    TNFeXmlWriterOptions& Opcoes();

    // Builds the whole tree in Document(); the text is read from there.
    bool GerarXml() override;
    // Only the children of NFe that follow infNFe (infNFeSupl, Signature),
    // under an NFe root, from the fields as they stand (infNFe.ID included):
    // Document().XmlDosFilhos() is then the text the whole document holds
    // between infNFe's end tag and NFe's. The alerts are those parts' alone.
    bool GerarXmlSuplementoEAssinatura();
    // Digits of infNFe.ID followed by "-nfe.xml".
    std::string ObterNomeArquivo() override;

    // Technical responsible's CSRT (identifier and the token itself). The
    // token is a secret: it only enters the hashCSRT digest.
    int IdCSRT = 0;
    std::string CSRT;

    // Access key made by the last GerarXml.
    const std::string& ChaveNFe() const { return FpChaveNFe; }

protected:
    std::unique_ptr<TKitXmlWriterOptions> CriarOpcoesEscrita() override;

private:
    using No = TKitXmlElementoPtr;
    using Lista = std::vector<No>;

    void GerarSuplementoEAssinatura(TKitXmlElemento* nfe);

    // ---- field helpers over the typed base ----
    No Campo(TKitTipoCampo t, const char* id, const char* tag, int min, int max, int occ,
             const std::string& v, const char* desc = "", bool tratar = true);
    No Campo(TKitTipoCampo t, const char* id, const char* tag, int min, int max, int occ,
             const char* v, const char* desc = "", bool tratar = true);
    No Campo(TKitTipoCampo t, const char* id, const char* tag, int min, int max, int occ,
             int v, const char* desc = "");
    No Campo(TKitTipoCampo t, const char* id, const char* tag, int min, int max, int occ,
             Currency v, const char* desc = "");
    No CampoData(TKitTipoCampo t, const char* id, const char* tag, int min, int max, int occ,
                 TDateTime v, const char* desc = "");
    No Elemento(const char* nome);
    static void Anexar(TKitXmlElemento* pai, No filho);
    static void Anexar(TKitXmlElemento* pai, Lista filhos);
    static void Anexar(const No& pai, No filho) { Anexar(pai.get(), std::move(filho)); }
    static void Anexar(const No& pai, Lista filhos) { Anexar(pai.get(), std::move(filhos)); }
    void Alerta(const std::string& id, const std::string& tag, const std::string& msg,
                const std::string& desc);
    void AlertaOcorrencias(const char* id, const char* tag, int max, const char* desc);

    bool Versao(double minimo) const;  // infNFe.Versao >= minimo
    // With the offset the value was read with, else the state's offset at that moment.
    std::string DataHoraFuso(TDateTime dt, std::optional<int> fuso = std::nullopt) const;

    // ---- frame and identification ----
    No GerarInfNFe();
    No GerarIde();
    Lista GerarNFref();
    No GerarRefNFe(int i);
    No GerarRefNF(int i);
    No GerarRefNFP(int i);
    No GerarRefCTe(int i);
    No GerarRefECF(int i);

    // ---- parties and places ----
    void NormatizarMunicipioUF(std::string& xUF, std::string& xMun, int& cMun, int cPais,
                               const std::string& UF, const std::string& mun, int codMun);
    void ValidarPais(const char* id, int cPais, const char* desc);
    No GerarEmit();
    No GerarEnderEmit();
    No GerarAvulsa();
    No GerarDest();
    No GerarEnderDest(std::string& xUF);
    No GerarRetirada();
    No GerarEntrega();
    Lista GerarAutXML();
    No GerarAgropecuario();
    Lista GerarDefensivo();

    // ---- items and product ----
    Lista GerarDet();
    No GerarProd(int i);
    Lista GerarNVE(int i);
    Lista GerarDI(int i);
    Lista GerarAdi(int i, int iDI);
    Lista GerarDetExport(int i);
    Lista GerarRastro(int i);
    No GerarVeicProd(int i);
    Lista GerarMed(int i);
    Lista GerarArma(int i);
    No GerarComb(int i);
    No GerarCIDE(int i);
    No GerarEncerrante(int i);
    No GerarICMSComb(int i);
    No GerarICMSInter(int i);
    No GerarICMSCons(int i);
    Lista GerarOrigComb(int i);
    No GerarImposto(int i);

    // ---- ICMS ----
    No GerarICMS(int i);
    std::string SufixoGrupoICMS(TCSTIcms cst) const;
    bool DeveForcarTagRejeicao938() const;
    bool DeveForcarTagRejeicao906() const;

    // ---- IPI, II, PIS, PISST, obsItem ----
    No GerarIPI(int i);
    No GerarII(int i);
    No GerarPIS(int i);
    No GerarPISST(int i);
    No GerarObsItem(int i);
    No GerarObsCont(int i);
    No GerarObsFisco(int i);

    // ---- COFINS, COFINSST, ISSQN, impostoDevol, gCred, ICMSUFDest ----
    No GerarCOFINS(int i);
    No GerarCOFINSST(int i);
    No GerarISSQN(int i);
    No GerarImpostoDevol(int i);
    Lista GerarGCred(int i);
    No GerarICMSUFDest(int i);

    // ---- IBS/CBS ----
    No GerarIBSCBS(const TIBSCBS& g);
    No GerarGIBSCBS(const TgIBSCBS& g);
    No GerarGIBSUF(const TgIBSUF& g);
    No GerarGIBSMun(const TgIBSMun& g);
    No GerarGCBS(const TgCBS& g);
    No GerarGDif(const TgDif& g);
    No GerarGDevTrib(const TgDevTrib& g);
    No GerarGRed(const TgRed& g);
    No GerarGTribRegular(const TgTribRegular& g);
    No GerarGTribCompraGov(const TgTribCompraGov& g);
    No GerarGIBSCBSMono(const TgIBSCBSMono& g);
    No GerarGTransfCred(const TgTransfCred& g);
    No GerarGAjusteCompet(const TgAjusteCompet& g);
    No GerarGEstornoCred(const TgEstornoCred& g);
    No GerarGCredPresOper(const TgCredPresOper& g);
    No GerarGIBSCBSCredPres(const TgIBSCBSCredPres& g, const char* nome);
    No GerarGCredPresIBSZFM(const TCredPresIBSZFM& g);
    No GerarDFeReferenciado(const TDFeReferenciado& d);
    No GerarGCompraGov();
    No GerarGPagAntecipado();
    bool CompraGovernamental() const;

    // ---- totals ----
    No GerarTotal();
    No GerarICMSTot();
    No GerarISSQNtot();
    No GerarRetTrib();
    No GerarIBSCBSTot();

    // ---- transport ----
    No GerarTransp();
    No GerarTransporta();
    No GerarRetTransp();
    No GerarVeicTransp();
    Lista GerarReboque();
    Lista GerarVol();

    // ---- billing, payment, intermediary ----
    No GerarCobr();
    Lista GerarPag();
    No GerarInfIntermed();

    // ---- remaining groups ----
    No GerarInfAdic();
    No GerarExporta();
    No GerarCompra();
    No GerarCana();
    No GerarInfRespTec();
    No GerarProtNFe();

    TNFe& FNFe;
    TNFeXmlWriterOptions* FOpcoesNFe = nullptr;
    bool FpUsar_tcDe4 = false;
    TKitTipoCampo FormatoValor4ou2 = tcDe2;
    TKitTipoCampo FormatoValor10ou4 = tcDe4;
    TKitTipoCampo FormatoAliq4ou2 = tcDe2;
    std::string FpChaveNFe;
    bool FpGerarGrupoIBSCBSTot = false;
};

}  // namespace pdv::nfe
