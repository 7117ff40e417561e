/*
 * Drives the NF-e/NFC-e component: it owns the configuration, the document list, the events and
 * the web services, and turns high-level calls into ordered steps over them. Sending runs from
 * clearing old answers through signing and validation to transmission and printing. Settings are
 * taken from the configuration as a fresh TAjustesNFe at each use, while the web service table is
 * parsed once and then reused. The QR code and consultation addresses come from that table, keyed
 * by state, environment and version. The remaining methods are thin virtual steps that hand work
 * to the XML writer and reader, the certificate layer and the message builders.
 */
#include "nfe_componente/KitNFe.h"

#include <cstdio>

#include "nfe_componente/KitNFeNotasFiscais.h"
#include "nfe_componente/KitNFeWebServices.h"
#include "nfe/KitNFe.Classes.h"
#include "nfe/KitNFe.Consultas.h"
#include "nfe/KitNFe.XmlWriter.h"
#include "nfe/KitNFe.XmlReader.h"
#include "nfe/pcnProcNFe.h"
#include "platform/kit/KitStr.h"

namespace pdv::dfe {

using namespace pdv::nfe;

namespace {

// Flattens a document into the plain values the QR code and contingency key builders take, so
// neither needs the whole TNFe. Enumerations become numeric codes here: environment 1 for
// production and 2 otherwise, operation 1 for outgoing and 0 otherwise.
TDadosQRCode DadosQRCode(const TNFe& n) {
    TDadosQRCode d;
    d.chave = OnlyNumber(n.infNFe.ID);
    d.cUF = n.Ide.cUF;
    d.tpAmb = n.Ide.tpAmb == taProducao ? 1 : 2;
    d.dEmi = n.Ide.dEmi;
    d.dEmiFuso = n.Ide.dEmiFuso;
    d.tpNF = n.Ide.tpNF == tnSaida ? 1 : 0;
    bool ok = false;
    // Goes through the code's text form rather than the enum's position, so reordering the enum
    // cannot change the number. atoi gives 0 for text that does not start with a number.
    d.tpEmis = std::atoi(TpEmisToStr(n.Ide.tpEmis).c_str());
    (void)ok;
    d.destCNPJCPF = n.Dest.CNPJCPF;
    d.destIdEstrangeiro = n.Dest.idEstrangeiro;
    d.destUF = n.Dest.EnderDest.UF;
    d.destCMun = n.Dest.EnderDest.cMun;
    d.emitCMun = n.Emit.EnderEmit.cMun;
    d.vNF = n.Total.ICMSTot.vNF;
    d.vICMS = n.Total.ICMSTot.vICMS;
    d.vST = n.Total.ICMSTot.vST;
    // Comes from the signature block, so the document has to be signed, or read from signed XML,
    // before this field has a value.
    d.digestValue = n.signature.DigestValue;
    return d;
}

}  // namespace

// The configuration is built in the initialiser list because the objects made in the body receive
// the component itself and may ask for its settings. SSL() belongs to the base class, which is
// already constructed at this point.
TKitNFe::TKitNFe() : FConfiguracoes(std::make_unique<TConfiguracoesNFe>(this, &SSL())) {
    FNotasFiscais = std::make_unique<TNotasFiscais>(*this);
    FCartaCorrecao = std::make_unique<TCartaCorrecao>();
    FEventoNFe = std::make_unique<pdv::nfe::evento::TEventoNFe>();
    FInutNFe = std::make_unique<pdv::nfe::TinutNFe>();
    FWebServices = std::make_unique<TWebServices>(*this);
}

TKitNFe::~TKitNFe() {
    // A printout that outlives the component must not keep pointing at it.
    SetDANFE(nullptr);
    // The services go before the document list, and both go while the configuration, events and
    // voiding objects still exist. Both were built with a reference to this component, so they are
    // released before the rest of it is torn down.
    FWebServices.reset();
    FNotasFiscais.reset();
}

// Returns a copy: changing the result does not alter the configuration, and a later change in the
// configuration shows only in the next call. Methods here therefore take one copy and use it
// throughout, so their values agree with each other.
TAjustesNFe TKitNFe::Ajustes() const {
    const TConfiguracoesNFe& c = *FConfiguracoes;
    TAjustesNFe a;
    a.modelo = c.Geral().ModeloDF();
    a.versao = c.Geral().VersaoDF();
    a.ambiente = c.WebServices().Ambiente;
    a.uf = c.WebServices().UF();
    a.ufCodigo = c.WebServices().UFCodigo();
    a.tpEmis = c.Geral().FormaEmissao;
    a.idCSC = c.Geral().IdCSC();
    a.csc = c.Geral().CSC();
    a.versaoQRCode = c.Geral().VersaoQRCode;
    a.salvarGeral = c.Geral().Salvar;
    a.salvarWebServices = c.WebServices().Salvar;
    a.salvarArquivos = c.Arquivos().Salvar;
    a.salvarApenasProcessadas = c.Arquivos().SalvarApenasNFeProcessadas;
    a.pathSalvar = c.Arquivos().PathSalvar();
    a.pathNFe = c.Arquivos().PathNFe;
    a.pathSchemas = c.Arquivos().PathSchemas();
    a.exibirErroSchema = c.Geral().ExibirErroSchema;
    a.validarDigest = c.Geral().ValidarDigest;
    a.atualizarXMLCancelado = c.Geral().AtualizarXMLCancelado;
    a.aguardarConsultaRet = static_cast<int>(c.WebServices().AguardarConsultaRet);
    a.ajustaAguardaConsultaRet = c.WebServices().AjustaAguardaConsultaRet;
    a.tentativas = c.WebServices().Tentativas();
    a.intervaloTentativas = static_cast<int>(c.WebServices().IntervaloTentativas());
    // Any one of the three sources is enough: a serial number, PFX data in memory or a PFX file
    // path. Only their presence is tested; nothing is loaded or opened here.
    a.certificadoConfigurado = !c.Certificados().NumeroSerie().empty() ||
                               !c.Certificados().DadosPFX().empty() ||
                               !c.Certificados().ArquivoPFX().empty();
    a.verificarValidade = c.Certificados().VerificarValidade;
    return a;
}

std::string TKitNFe::ArquivoIniServicos() { return FConfiguracoes->Arquivos().IniServicos(); }

std::string TKitNFe::NomeRecursoServicos() { return FConfiguracoes->WebServices().ResourceName; }

// With ApenasSeNecessario true, a table that is already loaded is kept. With false, the lines in
// Params are parsed again, but their source is read again only if Params is empty; clear Params
// first to pick up a changed file.
void TKitNFe::LerParamsIni(bool ApenasSeNecessario) {
    if (ApenasSeNecessario && FPIniParamsCarregado) return;
    auto& ws = FConfiguracoes->WebServices();
    if (ws.Params.empty()) {
        ws.LerParams();
        // An empty file name means the lines came from the built-in resource, so the log names the
        // resource instead of a path.
        std::string arquivo = ws.LerParamsArquivo();
        FOrigemTabela = arquivo.empty() ? "interna (" + ws.ResourceName + ")"
                                        : FConfiguracoes->Arquivos().IniServicos();
    } else if (FOrigemTabela.empty()) {
        // Params had lines before any load, so the program supplied them and they take precedence
        // over file and resource. On a later reload the recorded origin is not empty and stays as
        // it was.
        FOrigemTabela = "definida pelo programa";
    }
    std::string texto;
    for (const auto& l : ws.Params) texto += l + "\n";
    bool tratado = false;
    FazerLog("Tabela de web services em uso: " + FOrigemTabela, tratado);
    FPIniParams.SetText(texto);
    FPIniParamsCarregado = true;
}

// The new status is stored before the callback runs, so a handler reading Status() sees it.
// Setting the current status again does nothing and does not notify.
void TKitNFe::SetStatus(TStatusKitNFe st) {
    if (st == FStatus) return;
    FStatus = st;
    if (OnStatusChange) OnStatusChange(*this);
}

// Links both sides without taking ownership of the report. FDANFE is updated before either side is
// told, so a report that calls back with the same pointer stops at the first test. The old report
// is unlinked only if it still points here, which leaves alone one already attached to another
// component.
void TKitNFe::SetDANFE(TKitDFeDANFeReport* d) {
    if (d == FDANFE) return;
    TKitDFeDANFeReport* antigo = FDANFE;
    FDANFE = d;
    if (antigo && antigo->KitNFe() == this) antigo->SetKitNFe(nullptr);
    if (d) d->SetKitNFe(this);
}

// Logs first and throws only if the logging left tratado false; a handled error makes this return
// normally and the caller carries on after the call. Both texts are joined by CR LF: Msg "Falha"
// with an exception "timeout" gives "Falha", then "timeout" on the next line.
void TKitNFe::GerarException(const std::string& Msg, const std::exception* E) {
    std::string m = Msg;
    if (E) m = m.empty() ? std::string(E->what()) : m + "\r\n" + E->what();
    bool tratado = false;
    FazerLog("ERRO: " + m, tratado);
    if (!tratado) throw EKitNFeException(m);
}

std::string TKitNFe::GetNomeModeloDFe() { return ModeloDFToPrefixo(FConfiguracoes->Geral().ModeloDF()); }

// An unknown service name gives an empty string, which GerarNomeArqSchema takes to mean there is
// no schema to look for.
std::string TKitNFe::NomeServicoToNomeSchema(const std::string& NomeServico) {
    bool ok = false;
    TLayOut lay = ServicoToLayOut(ok, NomeServico);
    if (!ok) return "";
    return SchemaNFeToStr(LayOutToSchema(lay));
}

TDFeAjustesServico TKitNFe::AjustesServico() {
    const TAjustesNFe FAjustes = Ajustes();
    TDFeAjustesServico a;
    a.salvarGeral = FAjustes.salvarGeral;
    a.salvarWebServices = FAjustes.salvarWebServices;
    a.ufCodigo = FAjustes.ufCodigo;
    a.homologacao = FAjustes.ambiente == taHomologacao;
    a.certificadoConfigurado = FAjustes.certificadoConfigurado;
    a.verificarValidade = FAjustes.verificarValidade;
    return a;
}

std::string TKitNFe::PathSalvar() { return FConfiguracoes->Arquivos().PathSalvar(); }

std::string TKitNFe::PathSchemas() { return FConfiguracoes->Arquivos().PathSchemas(); }

// Answers from an earlier send are cleared before the count is checked, so a refused call does not
// leave old results behind. The batch must hold 1 to 50 documents: 50 passes, 51 raises.
bool TKitNFe::Enviar(const std::string& ALote, bool Imprimir, bool Sincrono, bool Zipado) {
    WebServices().Enviar().Clear();
    WebServices().Retorno().Clear();
    int n = NotasFiscais().Count();
    if (n <= 0) GerarException("ERRO: Nenhuma NF-e adicionada ao Lote");
    if (n > 50)
        GerarException("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. "
                       "Quantidade atual: " + std::to_string(n));
    // The NF-e schema requires the Signature element, so signing has to come before validation.
    // Changing a document after this step would break its signature.
    NotasFiscais().Assinar();
    NotasFiscais().Validar();
    bool r = WebServices().Envia(ALote, Sincrono, Zipado);
    // Printing does not depend on r: each document is judged by its own confirmation, so the
    // authorised ones print even when others in the batch were refused. Without a linked DANFE
    // nothing prints.
    if (Imprimir && FDANFE)
        for (int i = 0; i < NotasFiscais().Count(); ++i)
            if (NotasFiscais()[i].Confirmada()) NotasFiscais()[i].Imprimir();
    return r;
}

bool TKitNFe::Enviar(std::int64_t ALote, bool Imprimir, bool Sincrono, bool Zipado) {
    return Enviar(std::to_string(ALote), Imprimir, Sincrono, Zipado);
}

// With a key, queries that key alone; without one, queries each loaded document in turn through
// the same service object. The true returned means the queries ran to the end, not that the
// authority gave a favourable status.
bool TKitNFe::Consultar(const std::string& AChave, bool AExtrairEventos) {
    if (NotasFiscais().Count() == 0 && AChave.empty())
        GerarException("ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!");
    TNFeConsulta& c = WebServices().Consulta();
    if (!AChave.empty()) {
        // A query by key empties the document list, so a caller that still needs the loaded
        // documents must keep them elsewhere.
        NotasFiscais().Clear();
        c.NFeChave(AChave);
        c.ExtrairEventos = AExtrairEventos;
        c.Executar();
    } else {
        for (int i = 0; i < NotasFiscais().Count(); ++i) {
            c.NFeChave(NotasFiscais()[i].NumID());
            c.ExtrairEventos = AExtrairEventos;
            c.Executar();
        }
    }
    return true;
}

// Layout 3.10 NFC-e depends on the state: code 35 gives true, code 13 gives false. An NF-e in
// 3.10, and either model in 4.00, gives true for every state; other versions give false.
bool TKitNFe::EhAutorizacao(TpcnVersaoDF AVersao, TpcnModeloDF AModelo, int AUFCodigo) const {
    if (AModelo == moNFCe && AVersao == ve310) return AUFCodigo != 13;
    return AVersao == ve310 || AVersao == ve400;
}

// Recognises the content by searching for opening tags as plain text, without parsing. The first
// match wins, and XML with none of the tags is treated as an NF-e.
TSchemaNFe TKitNFe::IdentificaSchema(const std::string& AXML) {
    if (AXML.find("<infNFe") != std::string::npos) return schNfe;
    if (AXML.find("<infCanc") != std::string::npos) return schcancNFe;
    if (AXML.find("<infInut") != std::string::npos) return schInutNFe;
    if (AXML.find("<infEvento") != std::string::npos) {
        size_t a = AXML.find("<tpEvento>");
        size_t f = a == std::string::npos ? a : AXML.find("</tpEvento>", a);
        // The 10 is the length of the opening tag. With the tag at position 0 and the value
        // 110111, the closing tag is at 16, so 6 characters are taken from position 10. A missing
        // tag leaves t empty, which ends in the correction letter schema below.
        std::string t = f == std::string::npos ? "" : AXML.substr(a + 10, f - a - 10);
        t = TrimWhitespace(t);
        if (t == "110111") return schEnvEventoCancNFe;
        if (t == "210200" || t == "210210" || t == "210220" || t == "210240")
            return schEnvConfRecebto;
        if (t == "110140") return schEnvEPEC;
        return schEnvCCe;
    }
    return schNfe;
}

// Goes from layout to service name to schema base name, and only then looks for the file. An empty
// result means the layout has no known schema.
std::string TKitNFe::GerarNomeArqSchema(TLayOut ALayOut, double VersaoServico) {
    std::string base = NomeServicoToNomeSchema(LayOutToServico(ALayOut));
    if (base.empty()) return "";
    double v = VersaoServico;
    return LocalizarArquivoSchema(base, v);
}

// Only composes the path and does not check that the file exists. Folder "Schemas", base "X" and
// version text "1.00" give "Schemas/X_v1.00.xsd"; an empty folder gives a relative name. EPEC
// schemas differ by document model, so the model prefix is added to the base. Version 0 gives an
// empty string.
std::string TKitNFe::GerarNomeArqSchemaEvento(TSchemaNFe ASchemaEventoNFe, double VersaoServico) {
    if (VersaoServico == 0) return "";
    std::string pasta = PathSchemas();
    if (!pasta.empty() && pasta.back() != '/') pasta += '/';
    std::string base = SchemaEventoToStr(ASchemaEventoNFe);
    if (ASchemaEventoNFe == schEnvEPEC) base += GetNomeModeloDFe();
    return pasta + base + "_v" + VersaoComDuasCasas(VersaoServico) + ".xsd";
}

std::string TKitNFe::LerVersaoDeParams(TLayOut LayOutServico) {
    const TAjustesNFe FAjustes = Ajustes();
    double v = TKitDFe::LerVersaoDeParams(GetNomeModeloDFe(), FAjustes.uf, FAjustes.ambiente,
                                          LayOutToServico(LayOutServico),
                                          VersaoDFToDbl(FAjustes.versao));
    return VersaoComDuasCasas(v);
}

void TKitNFe::LerServicoDeParams(TLayOut LayOutServico, double& Versao, std::string& URL,
                                 std::string& Servico, std::string& SoapAction) {
    const TAjustesNFe FAjustes = Ajustes();
    // In SVC contingency another authority answers for the state, so the table is searched under
    // that authority's name instead of the configured state.
    std::string uf = FAjustes.tpEmis == teSVCAN ? "SVC-AN"
                     : FAjustes.tpEmis == teSVCRS ? "SVC-RS"
                                                  : FAjustes.uf;
    // Versao is both input and output for the base lookup: it starts as the configured layout
    // version, whatever the caller passed. The texts are cleared so that values from an earlier
    // call cannot pass for a found service.
    Versao = VersaoDFToDbl(FAjustes.versao);
    URL.clear();
    Servico.clear();
    SoapAction.clear();
    TKitDFe::LerServicoDeParams(GetNomeModeloDFe(), uf, FAjustes.ambiente,
                                LayOutToServico(LayOutServico), Versao, URL, Servico,
                                SoapAction);
}

// Relies on the order of both enumerations. A document up to 3.10 gets veqr000 whatever is
// configured; from 4.00 on, the configured version is used but never below veqr100, so veqr000
// becomes veqr100 and veqr200 stays.
TpcnVersaoQrCode TKitNFe::AjustarVersaoQRCode(TpcnVersaoQrCode AVersaoQRCode,
                                              TpcnVersaoDF AVersaoXML) {
    if (AVersaoXML <= ve310) return veqr000;
    return AVersaoQRCode < veqr100 ? veqr100 : AVersaoQRCode;
}

// Version, state and environment come from the document itself, while the configured QR version
// and CSC come from the settings. An NFC-e can thus get its code after the component's environment
// has changed.
std::string TKitNFe::GetURLQRCode(const TNFe& FNFe) {
    const TAjustesNFe FAjustes = Ajustes();
    bool ok = false;
    TpcnVersaoDF vxml = DblToVersaoDF(ok, FNFe.infNFe.Versao);
    TpcnVersaoQrCode v = AjustarVersaoQRCode(FAjustes.versaoQRCode, vxml);
    double numero = v == veqr300 ? 3 : v == veqr200 ? 2 : v == veqr100 ? 1 : 0;
    // Section names join state and environment, for example NFCe_SP_P for production and NFCe_SP_H
    // for homologation.
    std::string secao = "NFCe_" + CUFToUF(FNFe.Ide.cUF) + (FNFe.Ide.tpAmb == taProducao ? "_P" : "_H");
    std::string base = LerServicoChaveDeParams(secao, "URL-QRCode", numero);
    TDadosQRCode d = DadosQRCode(FNFe);
    if (v == veqr200) return MontarQRCodeV2(base, d, FAjustes.idCSC, FAjustes.csc);
    // Version 3 receives a signing callback instead of the CSC pair the other versions use. The
    // callback goes through the virtual AssinarTextoRSA, so an override applies here too.
    if (v == veqr300)
        return MontarQRCodeV3(base, d, [this](const std::string& t) { return AssinarTextoRSA(t); });
    return MontarQRCodeV1(base, d, FAjustes.idCSC, FAjustes.csc);
}

// Must choose the version the same way as GetURLQRCode, so that both addresses on one receipt come
// from matching table entries. It takes state, environment and layout version directly and needs
// no document.
std::string TKitNFe::GetURLConsultaNFCe(int CUF, TKitTipoAmbiente TipoAmbiente, double Versao) {
    const TAjustesNFe FAjustes = Ajustes();
    bool ok = false;
    TpcnVersaoDF vxml = DblToVersaoDF(ok, Versao);
    TpcnVersaoQrCode v = AjustarVersaoQRCode(FAjustes.versaoQRCode, vxml);
    double numero = v == veqr300 ? 3 : v == veqr200 ? 2 : v == veqr100 ? 1 : 0;
    std::string secao = "NFCe_" + CUFToUF(CUF) + (TipoAmbiente == taProducao ? "_P" : "_H");
    return LerServicoChaveDeParams(secao, "URL-ConsultaNFCe", numero);
}

std::string TKitNFe::GerarChaveContingencia(const TNFe& FNFe) {
    return MontarChaveContingencia(DadosQRCode(FNFe));
}

namespace {
// Puts CR LF between alerts but not after the last; an empty list gives an empty string.
std::string JuntarAlertas(const std::vector<std::string>& lista) {
    std::string alertas;
    for (const auto& a : lista) alertas += (alertas.empty() ? "" : "\r\n") + a;
    return alertas;
}
}  // namespace

// Has to run before the writer generates anything. Both generating methods below share it, so the
// supplement and signature text follows the same formatting options as the full document.
void TKitNFe::ConfigurarEscrita(TNFeXmlWriter& w) {
    const auto& c = *FConfiguracoes;
    auto& o = w.Opcoes();
    o.FormatoAlerta = c.Geral().FormatoAlerta();
    o.RetirarAcentos = c.Geral().RetirarAcentos;
    o.RetirarEspacos = c.Geral().RetirarEspacos;
    o.IdentarXML = c.Geral().IdentarXML;
    o.QuebraLinha = c.WebServices().QuebradeLinha;
    o.NormatizarMunicipios = c.Arquivos().NormatizarMunicipios;
    o.PathArquivoMunicipios = c.Arquivos().PathArquivoMunicipios;
    o.CamposFatObrigatorios = c.Geral().CamposFatObrigatorios;
    o.ForcarGerarTagRejeicao938 = c.Geral().ForcarGerarTagRejeicao938;
    o.ForcarGerarTagRejeicao906 = c.Geral().ForcarGerarTagRejeicao906;
    w.IdCSRT = c.RespTec().IdCSRT;
    w.CSRT = c.RespTec().CSRT();
}

// alertas is replaced, not appended to, and is empty when the writer raised no alerts.
std::string TKitNFe::GerarXMLDocumento(TNFe& nfe, std::string& alertas) {
    TNFeXmlWriter w(nfe);
    ConfigurarEscrita(w);
    w.GerarXml();
    alertas = JuntarAlertas(w.ListaDeAlertas);
    return w.Document().Xml();
}

std::string TKitNFe::GerarXMLSuplementoEAssinatura(TNFe& nfe, std::string& alertas) {
    TNFeXmlWriter w(nfe);
    ConfigurarEscrita(w);
    w.GerarXmlSuplementoEAssinatura();
    alertas = JuntarAlertas(w.ListaDeAlertas);
    return w.Document().XmlDosFilhos();
}

void TKitNFe::LerXMLDocumento(const std::string& xml, TNFe& nfe) {
    TNFeXmlReader leitor(nfe);
    leitor.Arquivo = xml;
    leitor.LerXml();
}
void TKitNFe::ValidarCNPJCertificado(const std::string& cnpj) {
    SSL().ValidarCNPJCertificado(cnpj);
}

// The two names are the document element and the element whose content the signature covers;
// VerificarAssinaturaDocumento has to name the same infNFe.
std::string TKitNFe::AssinarDocumento(const std::string& xml) {
    return SSL().Assinar(xml, "NFe", "infNFe");
}

bool TKitNFe::ValidarSchema(const std::string& xml, const std::string& arqSchema,
                            std::string& erro) {
    return SSL().Validar(xml, arqSchema, erro);
}

bool TKitNFe::VerificarAssinaturaDocumento(const std::string& xml, std::string& erro) {
    return SSL().VerificarAssinatura(xml, erro, "infNFe");
}

// Uses SHA-1 with base64 output, the form the version 3 QR code builder receives through the
// callback in GetURLQRCode.
std::string TKitNFe::AssinarTextoRSA(const std::string& texto) {
    return SSL().CalcHash(texto, dgstSHA1, outBase64, true);
}

// Joins the signed document and its protocol into one nfeProc. A failed generation gives an empty
// string, so callers must test for it before storing the result.
std::string TKitNFe::MontarNFeProc(const std::string& xmlNFe, const std::string& xmlProt,
                                   const std::string& versao, const TGeradorOpcoes& opcoes) {
    TProcNFe proc;
    proc.Gerador().Opcoes = opcoes;
    proc.XML_NFe = xmlNFe;
    proc.XML_prot = xmlProt;
    proc.Versao = versao;
    if (!proc.GerarXML()) return "";
    return proc.Gerador().ArquivoFormatoXML;
}

namespace {
const char* kAtributoNS = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";
}

std::string TKitNFe::MsgConsStatServ(const std::string& versao, TKitTipoAmbiente tpAmb, int cUF) {
    TConsStatServ m(versao, kAtributoNS, "", true);
    m.tpAmb = tpAmb;
    m.cUF = cUF;
    return m.GerarXML();
}

TRetStatusServico TKitNFe::LerRetConsStatServ(const std::string& xml) {
    TRetConsStatServ r("");
    r.XmlRetorno = xml;
    // The reader works from XmlRetorno, so the answer has to be assigned before this call. The
    // fields are then copied to a plain struct, which keeps callers independent of the reader
    // class.
    r.LerXml();
    TRetStatusServico s;
    s.versao = r.versao;
    s.tpAmb = r.tpAmb;
    s.verAplic = r.verAplic;
    s.cStat = r.cStat;
    s.xMotivo = r.xMotivo;
    s.cUF = r.cUF;
    s.dhRecbto = r.dhRecbto;
    s.tMed = r.tMed;
    s.dhRetorno = r.dhRetorno;
    s.xObs = r.xObs;
    return s;
}

std::string TKitNFe::MsgConsReciNFe(const std::string& versao, TKitTipoAmbiente tpAmb,
                                    const std::string& nRec) {
    TConsReciDFe m(versao, "NFe", kAtributoNS);
    m.tpAmb = tpAmb;
    m.nRec = nRec;
    m.GerarXML();
    return m.Gerador().ArquivoFormatoXML;
}

std::string TKitNFe::MsgConsSitNFe(const std::string& versao, TKitTipoAmbiente tpAmb,
                                   const std::string& chave) {
    TConsSitNFe m;
    m.tpAmb = tpAmb;
    m.chNFe = chave;
    m.Versao = versao;
    return m.GerarXML();
}

// The three identifiers are passed on as received, empty ones included; nothing here chooses
// between them.
std::string TKitNFe::MsgConsCad(const std::string& versao, const std::string& uf,
                                const std::string& ie, const std::string& cnpj,
                                const std::string& cpf) {
    TConsCad m;
    m.UF = uf;
    m.IE = ie;
    m.CNPJ = cnpj;
    m.CPF = cpf;
    m.Versao = versao;
    return m.GerarXML();
}

}  // namespace pdv::dfe
