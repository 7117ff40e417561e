/*
 * Talks to the tax authority's web services for the NF-e component: status, authorisation, result
 * polling, receipt, situation and registry queries, and a generic sender. Each service supplies
 * steps to TDFeWebService: preparing, finding the address, naming the SOAP service, writing the
 * message and reading the answer, with TratarResposta deciding success. The batch and situation
 * services share the component's document list, and protocols found in answers are matched by key
 * and written into those documents. TWebServices holds the services, and its Envia sends a batch
 * and, when only a receipt came back, polls for the result.
 */
#include "nfe_componente/KitNFeWebServices.h"

#include "dfe/KitDFeUtil.h"
#include "nfe/KitXmlWriter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <zlib.h>

#include "nfe_componente/KitNFe.h"
#include "nfe_componente/KitNFeNotasFiscais.h"
#include "platform/kit/KitStr.h"

namespace fs = std::filesystem;

namespace pdv::dfe {

using namespace pdv::nfe;
using pdv::nfe::evento::TRetEventoNFe;

namespace {

// The search ignores case by working on lowered copies, while the pieces are cut from t itself.
// The positions are shared, so LowerCase must keep the byte length. de must not be empty, because
// the loop advances by its length.
std::string SubstituirTodos(std::string t, const std::string& de, const std::string& para) {
    std::string min = LowerCase(t), deMin = LowerCase(de);
    std::string r;
    size_t pos = 0, p;
    while ((p = min.find(deMin, pos)) != std::string::npos) {
        r += t.substr(pos, p - pos) + para;
        pos = p + de.size();
    }
    return r + t.substr(pos);
}


// A zero date means "not informed". With vazioSeZero it is logged as empty text instead of as a
// formatted date.
std::string DataBr(TDateTime d, bool vazioSeZero) {
    if (vazioSeZero && IsZeroDate(d)) return "";
    return FormatBrDateTime(d);
}


std::string VersaoTexto(double v) { return VersaoComDuasCasas(v); }

// Both receipt queries publish the same fields of the authority's answer.
template <class Servico>
void LimparRetornoConsRecibo(Servico& s) {
    // cUF is zeroed here too, so a Clear that loads it from the configuration has to do so after
    // this call.
    s.versao.clear();
    s.verAplic.clear();
    s.xMotivo.clear();
    s.xMsg.clear();
    s.cStat = s.cUF = s.cMsg = 0;
}

template <class Servico>
void CopiarRetornoConsRecibo(Servico& s, const TRetConsReciDFe& r) {
    s.versao = r.versao;
    s.TpAmb = r.tpAmb;
    s.verAplic = r.verAplic;
    s.cStat = r.cStat;
    s.cUF = r.cUF;
    s.xMotivo = r.xMotivo;
    s.cMsg = r.cMsg;
    s.xMsg = r.xMsg;
}

// gzip stream (RFC 1952): deflate at the default level, time stamp 0,
// operating-system byte 255 (unknown), as the compressed batch asks.
std::string GzipRFC1952(const std::string& dados) {
    // For zlib, 15 is the largest window and adding 16 asks for a gzip header and trailer instead
    // of the zlib ones.
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EKitNFeException("Falha ao compactar o lote");
    // The zeroed structure gives time stamp 0 and no file name. zlib keeps the pointer until the
    // header is written, so h must live until deflate has run.
    gz_header h{};
    h.os = 255;
    deflateSetHeader(&z, &h);
    // deflateBound gives the worst case for the whole input, which lets a single call with
    // Z_FINISH do the work. The extra 32 bytes are a margin.
    std::string saida(deflateBound(&z, static_cast<uLong>(dados.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
    z.avail_in = static_cast<uInt>(dados.size());
    z.next_out = reinterpret_cast<Bytef*>(saida.data());
    z.avail_out = static_cast<uInt>(saida.size());
    int r = deflate(&z, Z_FINISH);
    // The buffer was sized for the worst case; total_out is the length really written.
    saida.resize(z.total_out);
    // The stream is released before the result is tested, so the error path leaks nothing.
    deflateEnd(&z);
    if (r != Z_STREAM_END) throw EKitNFeException("Falha ao compactar o lote");
    return saida;
}

// The documents of the list matched by the key digits of a protocol.
NotaFiscal* AcharPorChave(TNotasFiscais& lista, const std::string& chave) {
    // The first entry with the same digits wins and nullptr means none. The pointer belongs to the
    // list and dies when the entry is removed, for example by Clear.
    std::string d = OnlyNumber(chave);
    for (int i = 0; i < lista.Count(); ++i)
        if (lista[i].NumID() == d) return &lista[i];
    return nullptr;
}

// Saves an authorised document (own file when it exists, and the computed name).
void SalvarAutorizada(TKitNFe& nfe, NotaFiscal& nota) {
    const TAjustesNFe a = nfe.Ajustes();
    if (!a.salvarArquivos) return;
    // With salvarApenasProcessadas, a document that Processada does not accept is left unsaved.
    if (a.salvarApenasProcessadas && !nota.Processada()) return;
    std::error_code ec;
    // A document read from a file has that file updated in place. If the computed name is
    // different, GravarXML then writes it as well, so one document may end up in two files.
    if (!nota.NomeArq().empty() && fs::exists(nota.NomeArq(), ec))
        nfe.Gravar(nota.NomeArq(), nota.XMLOriginal());
    if (nota.NomeArq() != nota.CalcularNomeArquivoCompleto()) nota.GravarXML();
}

// Copies a protocol into the document and builds its nfeProc (the signed XML
// stays when the protocol cannot be attached).
void AplicarProtocolo(TKitNFe& nfe, NotaFiscal& nota, TKitTipoAmbiente tpAmb,
                      const std::string& verAplic, const std::string& chave,
                      TDateTime dhRecbto, const std::string& nProt, const std::string& digVal,
                      int cStat, const std::string& xMotivo, int cMsg, const std::string& xMsg,
                      const std::string& xmlProt, const std::string& versao, bool montarProc,
                      std::optional<int> dhRecbtoFuso, const TGeradorOpcoes& opcoes) {
    const TAjustesNFe a = nfe.Ajustes();
    // Base64 is case-sensitive: the digests must be equal byte for byte.
    if (a.validarDigest && !digVal.empty() && digVal != nota.NFe().signature.DigestValue)
        throw EKitNFeException("DigestValue do documento " + nota.NumID() + " não confere.");
    // The digest is compared before any field changes, so a mismatch leaves the document's
    // protocol data as it was.
    auto& p = nota.NFe().procNFe;
    p.tpAmb = tpAmb;
    p.verAplic = verAplic;
    p.chNFe = chave;
    p.dhRecbto = dhRecbto;
    p.dhRecbtoFuso = dhRecbtoFuso;
    p.nProt = nProt;
    p.digVal = digVal;
    p.cStat = cStat;
    p.xMotivo = xMotivo;
    p.cMsg = cMsg;
    p.xMsg = xMsg;
    p.XML_prot = xmlProt;
    p.Versao = versao;
    // Without montarProc the protocol fields are updated but the document's XML text is not, as
    // with a note whose answer is not a confirmation.
    if (!montarProc) return;
    // XMLAssinado signs first if there is no signed text yet. The protocol goes around that signed
    // text, which must not be rewritten or its signature would no longer match.
    std::string proc = nfe.MontarNFeProc(SemDeclaracao(nota.XMLAssinado()), xmlProt, versao, opcoes);
    if (proc.empty())
        throw EKitNFeException("Não foi possível anexar o protocolo à NF-e " + nota.NumID());
    // The new text is stored before saving because SalvarAutorizada writes what XMLOriginal
    // returns.
    nota.SetXMLOriginal(proc);
    SalvarAutorizada(nfe, nota);
}

}  // namespace

// ---- common -----------------------------------------------------------------

TNFeWebService::TNFeWebService(TKitNFe* AOwner) : TDFeWebService(AOwner), FPNFe(AOwner) {}

// The status is left at stIdle; each service's Clear calls this one first and then sets its own.
void TNFeWebService::Clear() {
    TDFeWebService::Clear();
    FPStatus = stIdle;
}

void TNFeWebService::PrepararServico() {
    TDFeWebService::PrepararServico();
    // The header name is saved before it may be emptied. EncerrarServico puts it back, and the
    // batch services use the saved one to decide again by the version of their documents.
    FOldHeaderElement = FPHeaderElement;
    if (NFe().Ajustes().versao > ve310) FPHeaderElement.clear();
    NFe().SetStatus(FPStatus);
}

void TNFeWebService::EncerrarServico() {
    // An empty saved name is not restored, so a service that never had a header element keeps its
    // current value.
    if (!FOldHeaderElement.empty()) FPHeaderElement = FOldHeaderElement;
    NFe().SetStatus(stIdle);
}

void TNFeWebService::DefinirURL() {
    // This is the plain lookup, by layout and the component's settings. Service and action are
    // emptied first so that DefinirServicoEActionWsdl can tell whether the lookup supplied them.
    double versao = 0;
    FPVersaoServico.clear();
    FPURL.clear();
    FPServico.clear();
    FPSoapAction.clear();
    NFe().LerServicoDeParams(FPLayout, versao, FPURL, FPServico, FPSoapAction);
    FPVersaoServico = VersaoTexto(versao);
}

void TNFeWebService::PrepararIntegrador() {
    TDFeWebService::PrepararIntegrador();
    // The parameters below are set only while the integrator is active; a subclass that adds its
    // own calls this method first.
    if (!IntegradorAtivo()) return;
    TKitIntegrador* i = NFe().Integrador();
    i->SetNomeComponente(MaiusculasASCII(NFe().GetNomeModeloDFe()));
    i->SetNomeMetodo(MetodoIntegrador(), NFe().Ajustes().ambiente == taHomologacao);
    i->SetParametro("versaoDados", VersaoDFToStr(NFe().Ajustes().versao));
}

void TNFeWebService::TransmitirEnvelope() {
    // Model 55 never goes through the MF-e integrator.
    TKitIntegrador* i = NFe().Integrador();
    // The base sends directly for model 55 too, but first the integrator has to be detached from
    // the component, as the lines below do.
    if (!i || NFe().Ajustes().modelo != moNFe) {
        TDFeWebService::TransmitirEnvelope();
        return;
    }
    NFe().SetIntegrador(nullptr);
    // The destructor reattaches the integrator on every way out, also when the transmission
    // throws. Without it one failed NF-e would leave later NFC-e without their integrator.
    struct Religar {
        TKitNFe& n;
        TKitIntegrador* i;
        ~Religar() { n.SetIntegrador(i); }
    } religar{NFe(), i};
    TDFeWebService::TransmitirEnvelope();
}

namespace {

// The WSDL services of the NF-e layouts before 4.00 (Manual de Orientação do
// Contribuinte 6.0, layout 3.10), whose SOAP action is the service's own
// namespace. Bahia's authority kept its first names for NF-e 3.10 in normal
// emission, and its status service takes an action of its own.
struct NomesAnteriores400 {
    TLayOut layout;
    const char* servico;
    const char* servicoBA;   // nullptr: Bahia uses `servico` too
    const char* acaoBA;      // appended to the namespace; "" = the namespace
};

// A layout missing from this table, such as the one for events or for voiding, keeps the names its
// own service passes in, whatever the version.
constexpr NomesAnteriores400 kServicosAnteriores400[] = {
    {LayNfeStatusServico, "NfeStatusServico2", "NfeStatusServico", "/NfeStatusServicoNF"},
    {LayNfeAutorizacao, "NfeAutorizacao", nullptr, ""},
    {LayNfeRecepcao, "NfeRecepcao2", nullptr, ""},
    {LayNfeRetAutorizacao, "NfeRetAutorizacao", nullptr, ""},
    {LayNfeRetRecepcao, "NfeRetRecepcao2", nullptr, ""},
    {LayNfeConsulta, "NfeConsulta2", "NfeConsulta", ""},
    {LayNfeCadastro, "CadConsultaCadastro2", nullptr, ""},
};

}  // namespace

// Returns false and leaves both outputs untouched for a layout not in the table. For the status
// layout, Bahia gets "NfeStatusServico" with "/NfeStatusServicoNF", the others "NfeStatusServico2"
// with no suffix. A row without servicoBA ignores the exception.
bool ServicoAnterior400(TLayOut layout, bool excecaoBA, std::string& servico, std::string& sufixoAcao) {
    for (const auto& s : kServicosAnteriores400) {
        if (s.layout != layout) continue;
        const bool ba = excecaoBA && s.servicoBA;
        servico = ba ? s.servicoBA : s.servico;
        sufixoAcao = ba ? s.acaoBA : "";
        return true;
    }
    return false;
}

// Service at the address's WSDL and its SOAP action, unless given beforehand.
// Below 4.00 the layout's own names always apply.
void TNFeWebService::DefinirServicoEActionWsdl(const std::string& servico, const std::string& acao) {
    std::string anterior, sufixo;
    // This asks the virtual-like hooks, not the settings, because a batch goes by the version of
    // its documents and a situation query by the state and model of its key.
    if (VersaoDoLeiaute() < ve400) {
        const TAjustesNFe a = NFe().Ajustes();
        // The exception needs all four conditions together, and the configured version must be
        // exactly 3.10. With any other value the common names apply.
        const bool ba = UFDoServico() == 29 && ModeloDoServico() == moNFe && a.versao == ve310 && a.tpEmis == teNormal;
        if (ServicoAnterior400(FPLayout, ba, anterior, sufixo)) {
            FPServico = ObterUrlWsdl() + anterior;
            FPSoapAction = FPServico + sufixo;
            return;
        }
    }
    // Values found by the address lookup win and only empty ones are built. For the status service
    // the action then ends in "NFeStatusServico4/nfeStatusServicoNF". The service must be settled
    // first, as the action starts with it.
    if (FPServico.empty()) FPServico = ObterUrlWsdl() + servico;
    if (FPSoapAction.empty()) FPSoapAction = FPServico + "/" + acao;
}

// The writing options of the configuration, for the messages a service writes.
void TNFeWebService::CopiarOpcoesEscrita(TGeradorOpcoes& o) {
    auto& c = NFe().Configuracoes();
    o.FormatoAlerta = c.Geral().FormatoAlerta();
    o.RetirarAcentos = c.Geral().RetirarAcentos;
    o.RetirarEspacos = c.Geral().RetirarEspacos;
    o.IdentarXML = c.Geral().IdentarXML;
    o.QuebraLinha = c.WebServices().QuebradeLinha;
}

void TNFeWebService::CopiarOpcoesEscrita(pdv::nfe::TKitXmlWriterOptions& o) {
    auto& c = NFe().Configuracoes();
    o.FormatoAlerta = c.Geral().FormatoAlerta();
    o.RetirarAcentos = c.Geral().RetirarAcentos;
    o.RetirarEspacos = c.Geral().RetirarEspacos;
    o.IdentarXML = c.Geral().IdentarXML;
    o.QuebraLinha = c.WebServices().QuebradeLinha;
}

TGeradorOpcoes TNFeWebService::OpcoesEscrita() {
    TGeradorOpcoes o;
    CopiarOpcoesEscrita(o);
    return o;
}

// These three give the configured values. TNFeConsulta replaces state and model by those in its
// key, and TNFeServicoLote replaces the version by that of its documents.
int TNFeWebService::UFDoServico() { return NFe().Ajustes().ufCodigo; }
TpcnVersaoDF TNFeWebService::VersaoDoLeiaute() { return NFe().Ajustes().versao; }
TpcnModeloDF TNFeWebService::ModeloDoServico() { return NFe().Ajustes().modelo; }

std::string TNFeWebService::GerarVersaoDadosSoap() {
    // Normally DefinirURL has set the version. When it is still empty it is looked up by layout
    // and kept, so later uses in the same call agree with it.
    if (FPVersaoServico.empty()) FPVersaoServico = NFe().LerVersaoDeParams(FPLayout);
    return "<versaoDados>" + FPVersaoServico + "</versaoDados>";
}

// ---- status -------------------------------------------------------------------

TNFeStatusServico::TNFeStatusServico(TKitNFe* AOwner) : TNFeWebService(AOwner) {
    TNFeStatusServico::Clear();
}

void TNFeStatusServico::Clear() {
    TNFeWebService::Clear();
    FPStatus = stNFeStatusServico;
    FPLayout = LayNfeStatusServico;
    FPArqEnv = "ped-sta";
    FPArqResp = "sta";
    versao.clear();
    verAplic.clear();
    xMotivo.clear();
    xObs.clear();
    cStat = TMed = 0;
    dhRecbto = dhRetorno = 0;
    // Environment and state start from the configuration so they hold something sensible if no
    // answer arrives; TratarResposta then overwrites them with the authority's.
    if (FPNFe) {
        tpAmb = NFe().Ajustes().ambiente;
        cUF = NFe().Ajustes().ufCodigo;
    }
}

void TNFeStatusServico::DefinirServicoEAction() {
    DefinirServicoEActionWsdl("NFeStatusServico4", "nfeStatusServicoNF");
}

void TNFeStatusServico::DefinirDadosMsg() {
    FPDadosMsg = NFe().MsgConsStatServ(FPVersaoServico, NFe().Ajustes().ambiente,
                                       NFe().Ajustes().ufCodigo);
}

bool TNFeStatusServico::TratarResposta() {
    FPRetWS = SeparaDadosLista(FPRetornoWS, {"nfeStatusServicoNF2Result",
                                             "NfeStatusServicoNFResult", "nfeResultMsg"});
    ExigirResposta();
    // The answer is read into a local object and copied field by field, so the public fields are
    // filled even when the status makes the method return false.
    TRetStatusServico r = NFe().LerRetConsStatServ(FPRetWS);
    versao = r.versao;
    tpAmb = r.tpAmb;
    verAplic = r.verAplic;
    cStat = r.cStat;
    xMotivo = r.xMotivo;
    cUF = r.cUF;
    dhRecbto = r.dhRecbto;
    // SVRS answered an hour off in summer time before 2019; the shift applies
    // only to a date inside such a period.
    if (LowerCase(FPURL).find("svrs.rs.gov.br") != std::string::npos && !IsZeroDate(dhRecbto)) {
        // Dates count in days, so the difference times 24 times 60 is in minutes and 1.0 / 24 is
        // one hour. An answer stamped an hour ahead of the local clock gives -60, beyond the -50
        // limit, and loses that hour if the date is in summer time.
        double minutos = (NFe().Relogio().Agora() - dhRecbto) * 24 * 60;
        if ((minutos > 50 || minutos < -50) && EmHorarioDeVerao(dhRecbto, cUF))
            dhRecbto -= 1.0 / 24;
    }
    TMed = r.tMed;
    dhRetorno = r.dhRetorno;
    xObs = r.xObs;
    FPMsg = xMotivo + "\r\n" + xObs;
    // The authority's average time, capped at 30, sets the wait before a result is queried: 5
    // becomes 5000 and 90 becomes 30000.
    if (NFe().Ajustes().ajustaAguardaConsultaRet)
        NFe().Configuracoes().WebServices().AguardarConsultaRet =
            static_cast<unsigned>(std::min(TMed, 30) * 1000);
    // Any other status counts as failure, though its code and reason stay readable in the fields.
    return cStat == 107;
}

std::string TNFeStatusServico::TextoLogResposta() {
    return "Versão Layout: " + versao + " \r\nAmbiente: " + TpAmbToStr(tpAmb) +
           "\r\nVersão Aplicativo: " + verAplic + " \r\nStatus Código: " + std::to_string(cStat) +
           "\r\nStatus Descrição: " + xMotivo + "\r\nUF: " + CUFToUF(cUF) +
           "\r\nRecebimento: " + DataBr(dhRecbto, true) + "\r\nTempo Médio: " +
           std::to_string(TMed) + "\r\nRetorno: " + DataBr(dhRetorno, true) +
           "\r\nObservação: " + xObs + "\r\n";
}

std::string TNFeStatusServico::TextoErroServico(const std::exception&) {
    return "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.";
}

// ---- batch services -----------------------------------------------------------

TNFeServicoLote::TNFeServicoLote(TKitNFe* AOwner, TNotasFiscais& notas)
    : TNFeWebService(AOwner), FNotasFiscais(notas) {}

// The first document sets the version of the whole batch: 2.0 gives ve200, 3.0 ve300, 3.1 ve310
// and 4.0 ve400. An empty list falls back to the configuration. It has to run before DefinirURL
// and the naming of the service, which read FVersaoDF.
void TNFeServicoLote::PrepararVersaoLote() {
    FVersaoDF = NFe().Ajustes().versao;
    if (FNotasFiscais.Count() > 0) {
        double v = FNotasFiscais[0].NFe().infNFe.Versao;
        FVersaoDF = v < 3 ? ve200 : v < 3.1 ? ve300 : v < 4 ? ve310 : ve400;
    }
}

TpcnVersaoDF TNFeServicoLote::VersaoDoLeiaute() { return FVersaoDF; }

void TNFeServicoLote::DefinirServicoRetAutorizacao() {
    DefinirServicoEActionWsdl("NFeRetAutorizacao4", "nfeRetAutorizacaoLote");
}

void TNFeServicoLote::DefinirDadosConsRecibo(const std::string& rec) {
    // A receipt must be 1 to 15 digits and nothing else. Comparing with OnlyNumber catches
    // letters, signs and blanks in the middle, so none of them can enter the message.
    if (rec.empty() || rec.size() > 15 || OnlyNumber(rec) != rec)
        LevantarErro("Recibo inválido: " + rec);
    FPDadosMsg = NFe().MsgConsReciNFe(FPVersaoServico, NFe().Ajustes().ambiente, rec);
}

void TNFeServicoLote::LerRetornoConsRecibo(std::unique_ptr<TRetConsReciDFe>& retorno) {
    FPRetWS = SeparaDadosLista(FPRetornoWS, {"nfeRetAutorizacaoResult",
                                             "nfeRetAutorizacaoLoteResult", "nfeResultMsg",
                                             "nfeRetRecepcao2Result"});
    ExigirResposta();
    // The caller's object is replaced by a fresh one, so no protocol of an earlier answer remains
    // among the new ones.
    retorno = std::make_unique<TRetConsReciDFe>("NFe");
    retorno->Leitor.Arquivo = FPRetWS;
    retorno->LerXML();
}

void TNFeServicoLote::DefinirURL() {
    const TAjustesNFe a = NFe().Ajustes();
    TpcnModeloDF modelo = a.modelo;
    int cUF = a.ufCodigo;
    if (FNotasFiscais.Count() > 0) {
        const auto& ide = FNotasFiscais[0].NFe().Ide;
        // Here a model other than 55 counts as NFC-e; the configured model is used only for an
        // empty list.
        modelo = ide.modelo == 55 ? moNFe : moNFCe;
        cUF = ide.cUF;
        // Sending a test document to production, or the reverse, is stopped before an address is
        // even looked up.
        if (ide.tpAmb != a.ambiente)
            throw EKitNFeException(
                "Ambiente do XML (tpAmb) é diferente do configurado no Componente "
                "(Configuracoes.WebServices.Ambiente)");
    }
    double versao = VersaoDFToDbl(FVersaoDF);
    FPVersaoServico.clear();
    FPURL.clear();
    // Version, model and state decide between the newer and the older service pair. The choice is
    // stored in FPLayout because the old service names and the indSinc rule are picked by it
    // later.
    TLayOut lay = NFe().EhAutorizacao(FVersaoDF, modelo, cUF) ? FLayoutAutorizacao
                                                              : FLayoutRecepcao;
    FPLayout = lay;
    // In contingency the address comes from the contingency authority, not from the state of the
    // documents.
    std::string uf = a.tpEmis == teSVCAN ? "SVC-AN" : a.tpEmis == teSVCRS ? "SVC-RS"
                                                                         : CUFToUF(cUF);
    NFe().TKitDFe::LerServicoDeParams(ModeloDFToPrefixo(modelo), uf, a.ambiente,
                                      LayOutToServico(lay), versao, FPURL, FPServico,
                                      FPSoapAction);
    FPVersaoServico = VersaoTexto(versao);
}

// ---- authorisation ------------------------------------------------------------

TNFeRecepcao::TNFeRecepcao(TKitNFe* AOwner, TNotasFiscais& notas)
    : TNFeServicoLote(AOwner, notas) {
    // The constructor of each batch service sets its own pair of layouts; DefinirURL in the base
    // class picks one of the two.
    FLayoutAutorizacao = LayNfeAutorizacao;
    FLayoutRecepcao = LayNfeRecepcao;
    TNFeRecepcao::Clear();
}

std::string TNFeRecepcao::Lote() const { return TrimWhitespace(FLote); }
std::string TNFeRecepcao::Recibo() const { return TrimWhitespace(FRecibo); }

// FLote, Sincrono and Zipado are not reset here, so they survive from one sending to the next
// unless the caller sets them, as Envia does right after this.
void TNFeRecepcao::Clear() {
    TNFeWebService::Clear();
    FPStatus = stNFeRecepcao;
    FPLayout = LayNfeRecepcao;
    FPArqEnv = "env-lot";
    FPArqResp = "rec";
    versao.clear();
    verAplic.clear();
    xMotivo.clear();
    Protocolo.clear();
    FRecibo.clear();
    cStat = cUF = TMed = 0;
    dhRecbto = 0;
    if (FPNFe) {
        TpAmb = NFe().Ajustes().ambiente;
        cUF = NFe().Ajustes().ufCodigo;
    }
    FNFeRetornoSincrono = std::make_unique<TRetConsSitNFe>("4.00");
    FNFeRetorno = std::make_unique<TretEnvDFe>();
}

void TNFeRecepcao::PrepararServico() {
    // NFC-e is sent synchronously whatever the caller asked, and one at a time. For the other
    // model 50 documents pass and 51 are refused.
    if (NFe().Ajustes().modelo == moNFCe) {
        Sincrono = true;
        if (FNotasFiscais.Count() > 1)
            LevantarErro("ERRO: Conjunto de NFC-e transmitidas (máximo de 1 NFC-e) excedido. "
                         "Quantidade atual: " + std::to_string(FNotasFiscais.Count()));
    } else if (FNotasFiscais.Count() > 50) {
        LevantarErro("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. "
                     "Quantidade atual: " + std::to_string(FNotasFiscais.Count()));
    }
    // The version of the batch is settled before the base method runs and is then used for the
    // header decision below.
    PrepararVersaoLote();
    TNFeWebService::PrepararServico();
    // The base has just decided the header by the configured version. The documents may have
    // another one, so the decision is taken again from the saved name.
    if (FVersaoDF < ve400) FPHeaderElement = FOldHeaderElement;
    else FPHeaderElement.clear();
}

void TNFeRecepcao::DefinirServicoEAction() {
    DefinirServicoEActionWsdl("NFeAutorizacao4", "nfeAutorizacaoLote");
    FPBodyElement = "nfeDadosMsg";
    // A zipped batch goes to a sister operation. At 4.00 the built action becomes
    // "nfeAutorizacaoLoteZIP", while below it "NfeAutorizacao" becomes "NfeAutorizacaoLoteZip".
    // The body element changes along with it.
    if (Zipado) {
        FPSoapAction += FVersaoDF >= ve400 ? "ZIP" : "LoteZip";
        FPBodyElement = "nfeDadosMsgZip";
    }
}

void TNFeRecepcao::DefinirDadosMsg() {
    // indSinc is left out only when three things hold together: the older reception layout, a
    // model other than NFC-e and a version up to 3.00.
    std::string indSinc;
    if (FPLayout == LayNfeAutorizacao || NFe().Ajustes().modelo == moNFCe ||
        FVersaoDF > ve300)
        indSinc = std::string("<indSinc>") + (Sincrono ? "1" : "0") + "</indSinc>";
    std::string docs;
    for (int i = 0; i < FNotasFiscais.Count(); ++i) {
        const std::string& xml = FNotasFiscais[i].XMLAssinado();
        // If the opening tag is missing, f becomes npos too, so one test covers both tags. The 6
        // is the length of "</NFe>". The element is cut out byte for byte, leaving behind a
        // declaration or an nfeProc wrapper, because rewriting it would break the signature.
        size_t a = xml.find("<NFe");
        size_t f = a == std::string::npos ? a : xml.find("</NFe>", a);
        if (f == std::string::npos)
            LevantarErro("NFe não encontrada no XML assinado da nota " +
                         FNotasFiscais[i].NumID());
        docs += xml.substr(a, f + 6 - a);
    }
    // The envelope is joined as text around the signed documents; parsing and writing them again
    // could change signed content.
    FPDadosMsg = "<enviNFe xmlns=\"" + NFe().GetNameSpaceURI() + "\" versao=\"" +
                 FPVersaoServico + "\"><idLote>" + Lote() + "</idLote>" + indSinc + docs +
                 "</enviNFe>";
    // The whole message, with its declaration, is compressed and then turned into Base64, since
    // binary data cannot stand in XML.
    if (Zipado)
        FPDadosMsg = CodificarBase64(
            GzipRFC1952("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + FPDadosMsg));
    // The limit applies to the text as sent, so for a zipped batch it is the compressed size that
    // counts. 512000 bytes, which is 500 times 1024, still pass.
    if (FPDadosMsg.size() > 512000)
        LevantarErro("Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: " +
                     std::to_string(FPDadosMsg.size() / 1024) + " Kbytes");
    // The old receipt must go before the files of this sending are named, because PrefixoArquivos
    // prefers a receipt over the batch number.
    FRecibo.clear();
}

// Besides returning the prefix this switches FPArqResp. An asynchronous sending uses the batch
// number. A synchronous one uses the receipt with "pro-rec" or, lacking it, the batch number with
// "pro-lot".
std::string TNFeRecepcao::PrefixoArquivos() {
    // Only digits may name the files: the receipt comes from the authority.
    std::string lote = OnlyNumber(Lote());
    std::string rec = OnlyNumber(Recibo());
    // More than 15 digits is no receipt number, so it is treated as absent.
    if (rec.size() > 15) rec.clear();
    if (!Sincrono) return lote.empty() ? TDFeWebService::PrefixoArquivos() : lote;
    if (!rec.empty()) {
        FPArqResp = "pro-rec";
        return rec;
    }
    FPArqResp = "pro-lot";
    return lote.empty() ? TDFeWebService::PrefixoArquivos() : lote;
}

// Tells how the answer is to be read, not how it was asked for: an NF-e below 3.10 is answered
// with a receipt even when Sincrono is set. TratarResposta and the log text both ask here, so they
// look at the same answer object.
bool TNFeRecepcao::LeituraSincrona() {
    if (!Sincrono) return false;
    if (NFe().Ajustes().modelo == moNFe && FVersaoDF < ve310) return false;
    return true;
}

bool TNFeRecepcao::TratarResposta() {
    FPRetWS = SeparaDadosLista(FPRetornoWS,
                               {"nfeAutorizacaoLoteResult", "nfeAutorizacaoResult",
                                "nfeAutorizacaoLoteZipResult", "nfeResultMsg", "nfeResultMsgZip",
                                "nfeRecepcaoLote2Result"});
    ExigirResposta();
    // In this branch the answer is just a receipt. No document changes; the number is kept in
    // FRecibo for Envia to hand to the polling service.
    if (!LeituraSincrona()) {
        FNFeRetorno->XmlRetorno = FPRetWS;
        FNFeRetorno->LerXml();
        versao = FNFeRetorno->versao;
        TpAmb = FNFeRetorno->tpAmb;
        verAplic = FNFeRetorno->verAplic;
        cStat = FNFeRetorno->cStat;
        xMotivo = FNFeRetorno->xMotivo;
        dhRecbto = FNFeRetorno->infRec.dhRecbto;
        TMed = FNFeRetorno->infRec.tMed;
        cUF = FNFeRetorno->cUF;
        FPMsg = xMotivo;
        FRecibo = FNFeRetorno->infRec.nRec;
        return cStat == 103;
    }
    // The reader knows the root element of a situation query, so the root of the batch answer is
    // renamed to it. Both opening and closing tags are replaced, whatever their letter case.
    std::string texto = FPRetWS;
    if (LowerCase(texto).find("retenvinfe") != std::string::npos)
        texto = SubstituirTodos(texto, "retEnviNFe", "retConsSitNFe");
    else if (LowerCase(texto).find("retconsrecinfe") != std::string::npos)
        texto = SubstituirTodos(texto, "retConsReciNFe", "retConsSitNFe");
    auto& r = *FNFeRetornoSincrono;
    r.XmlRetorno = texto;
    r.LerXml();
    versao = r.versao;
    TpAmb = r.tpAmb;
    verAplic = r.verAplic;
    dhRecbto = r.dhRecbto;
    FRecibo = r.nRec;
    cUF = r.cUF;
    // The protocol's status and reason are about the document and take precedence over those of
    // the batch, which stay when no protocol came.
    cStat = r.protNFe.cStat > 0 ? r.protNFe.cStat : r.cStat;
    xMotivo = !r.protNFe.xMotivo.empty() ? r.protNFe.xMotivo : r.xMotivo;
    FPMsg = xMotivo;
    // r.cStat is tested, not the member, which may already hold the protocol's status. The batch
    // must be processed and the document's own status accepted as well.
    if (r.cStat != 104 || !TKitNFe::CstatProcessado(r.protNFe.cStat)) return false;

    Protocolo = r.protNFe.nProt;
    NotaFiscal* nota = AcharPorChave(FNotasFiscais, r.protNFe.chDFe);
    if (!nota)  // a success that matches no document is no success
        throw EKitNFeException("Protocolo não corresponde a nenhuma NF-e do lote");
    if (Trim(r.protNFe.nProt).empty())  // nor is one without its protocol number
        throw EKitNFeException("Autorização da NF-e " + nota->NumID() + " sem o número do protocolo");
    // The checks above ensure a matching document and a protocol number, so the nfeProc is built
    // in any case here. If that fails, AplicarProtocolo throws and no success is reported.
    AplicarProtocolo(NFe(), *nota, r.protNFe.tpAmb, r.protNFe.verAplic, r.protNFe.chDFe,
                     r.protNFe.dhRecbto, r.protNFe.nProt, r.protNFe.digVal, r.protNFe.cStat,
                     r.protNFe.xMotivo, r.protNFe.cMsg, r.protNFe.xMsg, r.XMLprotNFe,
                     FPVersaoServico, true, r.protNFe.dhRecbtoFuso, OpcoesEscrita());
    return true;
}

std::string TNFeRecepcao::TextoLogResposta() {
    if (LeituraSincrona()) {
        // The synchronous text shows the status and reason of the document's protocol, which may
        // differ from the batch status.
        auto& r = *FNFeRetornoSincrono;
        return "Versão Layout: " + r.versao + " \r\nAmbiente: " + TpAmbToStr(r.tpAmb) +
               " \r\nVersão Aplicativo: " + r.verAplic + " \r\nStatus Código: " +
               std::to_string(r.protNFe.cStat) + " \r\nStatus Descrição: " + r.protNFe.xMotivo +
               " \r\nUF: " + CUFToUF(r.cUF) + " \r\ndhRecbto: " + DataBr(r.dhRecbto, false) +
               " \r\nchNFe: " + r.protNFe.chDFe + " \r\n";
    }
    return "Versão Layout: " + versao + " \r\nAmbiente: " + TpAmbToStr(TpAmb) +
           " \r\nVersão Aplicativo: " + verAplic + " \r\nStatus Código: " +
           std::to_string(cStat) + " \r\nStatus Descrição: " + xMotivo + " \r\nUF: " +
           CUFToUF(cUF) + " \r\nRecibo: " + Recibo() + " \r\nRecebimento: " +
           DataBr(dhRecbto, true) + " \r\nTempo Médio: " + std::to_string(TMed) + " \r\n";
}

void TNFeRecepcao::PrepararIntegrador() {
    TNFeWebService::PrepararIntegrador();
    // The integrator's data describes a single document, the first. For NFC-e PrepararServico
    // allows no more than one anyway.
    if (!IntegradorAtivo() || FNotasFiscais.Count() == 0) return;
    TKitIntegrador* i = NFe().Integrador();
    const auto& n = FNotasFiscais[0].NFe();
    auto p = DecodeDateTime(n.Ide.dEmi);
    char b[32];
    // The emission time goes as 14 digits without separators: 5 March 2024, 14:07:09 becomes
    // 20240305140709.
    std::snprintf(b, sizeof b, "%04d%02d%02d%02d%02d%02d", p.year, p.month, p.day, p.hour,
                  p.minute, p.second);
    i->SetParametro("NumeroNFCe", std::to_string(n.Ide.nNF));
    i->SetParametro("DataHoraNFCeGerado", b);
    i->SetParametro("ValorNFCe", n.Total.ICMSTot.vNF.toString(2, '.'));
    // This replaces the versaoDados set by the base method, which came from the configuration,
    // with the document's own version.
    i->SetParametro("versaoDados", VersaoTexto(n.infNFe.Versao));
}

// ---- result polling -----------------------------------------------------------

TNFeRetRecepcao::TNFeRetRecepcao(TKitNFe* AOwner, TNotasFiscais& notas)
    : TNFeServicoLote(AOwner, notas) {
    FLayoutAutorizacao = LayNfeRetAutorizacao;
    FLayoutRecepcao = LayNfeRetRecepcao;
    TNFeRetRecepcao::Clear();
}

std::string TNFeRetRecepcao::Recibo() const {
    // A receipt number is 1 to 15 digits; anything else never names a file.
    std::string r = TrimWhitespace(FRecibo);
    return r;
}

void TNFeRetRecepcao::Clear() {
    TNFeWebService::Clear();
    FPStatus = stNFeRetRecepcao;
    FPLayout = LayNfeRetRecepcao;
    FPArqEnv = "ped-rec";
    FPArqResp = "pro-rec";
    // This zeroes cUF, so it has to come before the configured state is loaded below.
    LimparRetornoConsRecibo(*this);
    if (FPNFe) {
        TpAmb = NFe().Ajustes().ambiente;
        cUF = NFe().Ajustes().ufCodigo;
    }
    // The protocol data that the previous answer put into the documents is taken out again, found
    // through the keys in that answer. It must happen before FNFeRetorno is replaced. On
    // construction there is no answer yet, hence the test.
    if (FNFeRetorno)
        for (int p = 0; p < FNFeRetorno->ProtDFe.Count(); ++p)
            if (NotaFiscal* n = AcharPorChave(FNotasFiscais, FNFeRetorno->ProtDFe[p].chDFe)) {
                auto& pr = n->NFe().procNFe;
                pr.verAplic.clear();
                pr.chNFe.clear();
                pr.dhRecbto = 0;
                pr.nProt.clear();
                pr.digVal.clear();
                pr.cStat = 0;
                pr.xMotivo.clear();
                pr.cMsg = 0;
                pr.xMsg.clear();
            }
    FNFeRetorno = std::make_unique<TRetConsReciDFe>("NFe");
}

void TNFeRetRecepcao::PrepararServico() {
    PrepararVersaoLote();
    TNFeWebService::PrepararServico();
    // As in the authorisation, the version of the documents has the last word on the header, not
    // the configured one.
    if (FVersaoDF < ve400) FPHeaderElement = FOldHeaderElement;
    else FPHeaderElement.clear();
}

// Unlike the base method this does not set the status to idle, because Executar may run several
// rounds. Its own guard does so once at the end.
void TNFeRetRecepcao::EncerrarServico() {
    if (!FOldHeaderElement.empty()) FPHeaderElement = FOldHeaderElement;
}

void TNFeRetRecepcao::DefinirServicoEAction() { DefinirServicoRetAutorizacao(); }

void TNFeRetRecepcao::DefinirDadosMsg() { DefinirDadosConsRecibo(Recibo()); }

bool TNFeRetRecepcao::TratarResposta() {
    LerRetornoConsRecibo(FNFeRetorno);
    CopiarRetornoConsRecibo(*this, *FNFeRetorno);
    FPMsg = xMotivo;
    // True here means "still processing, ask again", not success. Executar uses it as the
    // condition of its loop.
    return cStat == 105;
}

bool TNFeRetRecepcao::Executar() {
    NFe().SetStatus(stNFeRetRecepcao);
    // The guard returns the component to idle on every exit, including an exception from one of
    // the queries.
    struct Ocioso {
        TKitNFe& n;
        ~Ocioso() { n.SetStatus(stIdle); }
    } ocioso{NFe()};
    const TAjustesNFe a = NFe().Ajustes();
    // The first wait gives the authority time to process the batch before it is asked at all.
    NFe().Relogio().Esperar(a.aguardarConsultaRet);
    // Configured intervals under 1000 are raised to it, so a zero setting does not turn the loop
    // into a burst of queries.
    int intervalo = std::max(a.intervaloTentativas, 1000);
    int tentativas = 0;
    bool emProcessamento = TDFeWebService::Executar();
    // tentativas counts the repetitions after the first query: a setting of 5 allows up to six
    // queries. The loop also ends as soon as the status is no longer 105.
    while (emProcessamento && tentativas < a.tentativas) {
        ++tentativas;
        NFe().Relogio().Esperar(intervalo);
        emProcessamento = TDFeWebService::Executar();
    }
    // Only a processed batch has protocols to apply. Anything else, such as running out of
    // attempts, ends as false with the last reason in FPMsg.
    if (cStat == 104) return TratarRespostaFinal();
    return false;
}

bool TNFeRetRecepcao::TratarRespostaFinal() {
    auto& prots = FNFeRetorno->ProtDFe;
    if (prots.Count() > 0) FPMsg = xMotivo = prots[0].xMotivo;
    for (int i = 0; i < prots.Count(); ++i) {
        auto& p = prots[i];
        NotaFiscal* nota = AcharPorChave(FNotasFiscais, p.chDFe);
        // A protocol for a document that is not loaded is passed over without stopping the others.
        if (!nota) continue;
        // The nfeProc is built only for a confirmed status. A rejected document still receives its
        // status and reason, which the list of pending notes below is made from.
        AplicarProtocolo(NFe(), *nota, p.tpAmb, p.verAplic, p.chDFe, p.dhRecbto, p.nProt,
                         p.digVal, p.cStat, p.xMotivo, p.cMSg, p.xMsg, p.XMLprotDFe,
                         FPVersaoServico, TKitNFe::CstatConfirmada(p.cStat), p.dhRecbtoFuso, OpcoesEscrita());
    }
    // One confirmed document is enough for true. The caller learns of the others through FPMsg,
    // one line each, as in "12->" followed by the status, "-" and the reason. When none is
    // pending, FPMsg keeps the first protocol's reason.
    bool algumaConfirmada = false;
    std::string pendentes;
    for (int i = 0; i < FNotasFiscais.Count(); ++i) {
        NotaFiscal& n = FNotasFiscais[i];
        if (n.Confirmada()) algumaConfirmada = true;
        else
            pendentes += std::to_string(n.NFe().Ide.nNF) + "->" + std::to_string(n.cStat()) +
                         "-" + n.Msg() + "\r\n";
    }
    if (!pendentes.empty()) FPMsg = "Nota(s) não confirmadas:\r\n" + pendentes;
    // The public fields describe the first protocol. cStat is overwritten only now, after Executar
    // has used the batch status to get here.
    if (prots.Count() > 0) {
        ChaveNFe = prots[0].chDFe;
        Protocolo = prots[0].nProt;
        cStat = prots[0].cStat;
    }
    return algumaConfirmada;
}

std::string TNFeRetRecepcao::TextoLogResposta() {
    return "Versão Layout: " + versao + " \r\nAmbiente: " + TpAmbToStr(TpAmb) +
           " \r\nVersão Aplicativo: " + verAplic + " \r\nRecibo: " + Recibo() +
           " \r\nStatus Código: " + std::to_string(cStat) + " \r\nStatus Descrição: " + xMotivo +
           " \r\nUF: " + CUFToUF(cUF) + " \r\ncMsg: " + std::to_string(cMsg) + " \r\nxMsg: " +
           xMsg + " \r\n";
}

// ---- receipt query ------------------------------------------------------------

TNFeRecibo::TNFeRecibo(TKitNFe* AOwner, TNotasFiscais& notas) : TNFeServicoLote(AOwner, notas) {
    FLayoutAutorizacao = LayNfeRetAutorizacao;
    FLayoutRecepcao = LayNfeRetRecepcao;
    TNFeRecibo::Clear();
}

void TNFeRecibo::Clear() {
    TNFeWebService::Clear();
    FPStatus = stNFeRecibo;
    FPLayout = LayNfeRetRecepcao;
    FPArqEnv = "ped-rec";
    FPArqResp = "pro-rec";
    // Comes before the lines that load the configured state, since it sets cUF to zero.
    LimparRetornoConsRecibo(*this);
    if (FPNFe) {
        TpAmb = NFe().Ajustes().ambiente;
        cUF = NFe().Ajustes().ufCodigo;
    }
    FNFeRetorno = std::make_unique<TRetConsReciDFe>("NFe");
}

void TNFeRecibo::PrepararServico() {
    PrepararVersaoLote();
    TNFeWebService::PrepararServico();
}

void TNFeRecibo::DefinirServicoEAction() { DefinirServicoRetAutorizacao(); }

void TNFeRecibo::DefinirDadosMsg() { DefinirDadosConsRecibo(TrimWhitespace(Recibo)); }

// A single query without waiting or repetition. The answer is left in FNFeRetorno and the public
// fields; unlike the polling service, it does not apply protocols to the loaded documents.
bool TNFeRecibo::TratarResposta() {
    LerRetornoConsRecibo(FNFeRetorno);
    CopiarRetornoConsRecibo(*this, *FNFeRetorno);
    FPMsg = xMotivo;
    return cStat == 104;
}

std::string TNFeRecibo::TextoLogResposta() {
    return "Versão Layout: " + versao + " \r\nAmbiente: " + TpAmbToStr(TpAmb) +
           " \r\nVersão Aplicativo: " + verAplic + " \r\nRecibo: " + Recibo +
           " \r\nStatus Código: " + std::to_string(cStat) + " \r\nStatus Descrição: " + xMotivo +
           " \r\nUF: " + CUFToUF(cUF) + " \r\n";
}

// ---- situation query ----------------------------------------------------------

TNFeConsulta::TNFeConsulta(TKitNFe* AOwner, TNotasFiscais& notas)
    : TNFeWebService(AOwner), FNotasFiscais(notas) {
    TNFeConsulta::Clear();
}

void TNFeConsulta::NFeChave(const std::string& v) {
    // Setting the same key again skips the check. Otherwise the digits are taken, so an Id with
    // its "NFe" prefix is accepted too. An invalid key throws and leaves the earlier one in place.
    if (v == FNFeChave) return;
    std::string d = OnlyNumber(v);
    if (!ValidarChaveAcesso(d)) throw EKitNFeException("Chave \"" + v + "\" inválida.");
    FNFeChave = d;
}

// The key itself is not cleared, so a query can be repeated after Clear without setting it again.
void TNFeConsulta::Clear() {
    TNFeWebService::Clear();
    FPStatus = stNFeConsulta;
    FPLayout = LayNfeConsulta;
    FPArqEnv = "ped-sit";
    FPArqResp = "sit";
    Protocolo.clear();
    XMotivo.clear();
    versao.clear();
    verAplic.clear();
    RetNFeDFe.clear();
    DhRecbto = 0;
    cStat = 0;
    if (FPNFe) {
        TpAmb = NFe().Ajustes().ambiente;
        cUF = NFe().Ajustes().ufCodigo;
    }
    FprotNFe = std::make_unique<TProcDFe>("4.00", "NFe", "nfeProc",
                                          "xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
    FretCancNFe = TRetCancNFe{};
    FprocEventoNFe.Clear();
}

void TNFeConsulta::DefinirURL() {
    const TAjustesNFe a = NFe().Ajustes();
    FPVersaoServico.clear();
    FPURL.clear();
    TpcnModeloDF modelo = a.modelo;
    // The query goes where the key points, not where the component is configured: digits 21 and 22
    // give the model, the first two the state. Another model keeps the configured one.
    if (FNFeChave.size() == 44) {
        std::string m = FNFeChave.substr(20, 2);
        if (m == "55") modelo = moNFe;
        else if (m == "65") modelo = moNFCe;
    }
    int cUFChave = FNFeChave.size() >= 2 ? std::stoi(FNFeChave.substr(0, 2)) : a.ufCodigo;
    double versao = VersaoDFToDbl(a.versao);
    // The environment of the first loaded document decides. DefinirDadosMsg makes the same choice,
    // and the two must agree, or the message would name one environment and go to the address of
    // the other.
    TKitTipoAmbiente amb =
        FNotasFiscais.Count() > 0 ? FNotasFiscais[0].NFe().Ide.tpAmb : a.ambiente;
    // Contingency overrides the state taken from the key.
    std::string uf = a.tpEmis == teSVCAN ? "SVC-AN" : a.tpEmis == teSVCRS ? "SVC-RS"
                                                                         : CUFToUF(cUFChave);
    NFe().TKitDFe::LerServicoDeParams(ModeloDFToPrefixo(modelo), uf, amb,
                                      LayOutToServico(LayNfeConsulta), versao, FPURL, FPServico,
                                      FPSoapAction);
    FPVersaoServico = VersaoTexto(versao);
}

// The key's state (its first two digits) and model (digits 21-22).
int TNFeConsulta::UFDoServico() {
    // Only a full key of 44 digits is trusted to name its state; otherwise the configured one is
    // used.
    return FNFeChave.size() == 44 ? std::atoi(FNFeChave.substr(0, 2).c_str()) : TNFeWebService::UFDoServico();
}

pdv::nfe::TpcnModeloDF TNFeConsulta::ModeloDoServico() {
    if (FNFeChave.size() != 44) return TNFeWebService::ModeloDoServico();
    const std::string m = FNFeChave.substr(20, 2);
    return m == "55" ? moNFe : m == "65" ? moNFCe : TNFeWebService::ModeloDoServico();
}

void TNFeConsulta::DefinirServicoEAction() {
    DefinirServicoEActionWsdl("NFeConsultaProtocolo4", "nfeConsultaNF");
}

std::string TNFeConsulta::GerarCodigoUFSoap() {
    // The SOAP header carries the state of the key as well, so it matches the address chosen in
    // DefinirURL.
    return "<cUF>" + FNFeChave.substr(0, 2) + "</cUF>";
}

void TNFeConsulta::DefinirDadosMsg() {
    TKitTipoAmbiente amb = FNotasFiscais.Count() > 0 ? FNotasFiscais[0].NFe().Ide.tpAmb
                                                     : NFe().Ajustes().ambiente;
    FPDadosMsg = NFe().MsgConsSitNFe(FPVersaoServico, amb, FNFeChave);
}

bool TNFeConsulta::TratarResposta() {
    FPRetWS = SeparaDadosLista(FPRetornoWS,
                               {"NfeConsultaNF2Result", "NfeConsultaNFResult", "nfeResultMsg"});
    ExigirResposta();
    TRetConsSitNFe r(FPVersaoServico);
    r.XmlRetorno = FPRetWS;
    r.LerXml();
    versao = r.versao;
    TpAmb = r.tpAmb;
    verAplic = r.verAplic;
    cStat = r.cStat;
    XMotivo = r.xMotivo;
    cUF = r.cUF;
    FPMsg = XMotivo;

    // A cancellation can show up in two ways, as the older retCancNFe or as an event. The flag
    // records either, so that the authorisation protocol does not replace the cancellation's
    // further down.
    bool cancelamento = false;
    if (r.retCancNFe.cStat > 0) {
        FretCancNFe = r.retCancNFe;
        Protocolo = r.retCancNFe.nProt;
        DhRecbto = r.retCancNFe.dhRecbto;
        cancelamento = true;
    }
    // The protocol is copied as received, also when empty; the tests below work on this copy.
    auto& p = *FprotNFe;
    p.tpAmb = r.protNFe.tpAmb;
    p.verAplic = r.protNFe.verAplic;
    p.chDFe = r.protNFe.chDFe;
    p.dhRecbto = r.protNFe.dhRecbto;
    p.nProt = r.protNFe.nProt;
    p.digVal = r.protNFe.digVal;
    p.cStat = r.protNFe.cStat;
    p.xMotivo = r.protNFe.xMotivo;
    p.cMsg = r.protNFe.cMsg;
    p.xMsg = r.protNFe.xMsg;
    if (r.procEventoNFe && r.procEventoNFe->Count() > 0) {
        FprocEventoNFe.Clear();
        for (int i = 0; i < r.procEventoNFe->Count(); ++i) {
            auto& novo = FprocEventoNFe.New();
            // Each event is read again from its own XML into the service's list, because r is
            // local and ends with this method.
            novo.RetEventoNFe.XmlRetorno = (*r.procEventoNFe)[i].RetEventoNFe.XmlRetorno;
            novo.RetEventoNFe.LerXml();
            for (int j = 0; j < novo.RetEventoNFe.retEvento.Count(); ++j) {
                auto& ri = novo.RetEventoNFe.retEvento[j].RetInfEvento;
                // Both kinds of cancellation count. If several are present the last one read
                // supplies Protocolo, DhRecbto and FPMsg.
                if (ri.tpEvento == teCancelamento || ri.tpEvento == teCancSubst) {
                    cancelamento = true;
                    Protocolo = ri.nProt;
                    DhRecbto = ri.dhRegEvento;
                    FPMsg = ri.xMotivo;
                }
            }
        }
    }
    // Protocolo therefore holds the cancellation's number for a cancelled document and the
    // authorisation's for one in force.
    if (!cancelamento && !p.nProt.empty()) {
        Protocolo = p.nProt;
        DhRecbto = p.dhRecbto;
        FPMsg = p.xMotivo;
    }
    if (!FPNFe) return true;
    bool resultado = TKitNFe::CstatProcessado(cStat) || TKitNFe::CstatCancelada(cStat);
    // For other situations the fields are filled but no loaded document is changed.
    if (!resultado) return false;
    // With no document loaded there is nothing to update, so the events in the answer are at most
    // saved to files.
    if (FNotasFiscais.Count() == 0) {
        if (ExtrairEventos && NFe().Configuracoes().Arquivos().SalvarEvento &&
            FPRetWS.find("<procEventoNFe") != std::string::npos)
            ExtrairEventosDaResposta();
        return resultado;
    }

    NotaFiscal* nota = AcharPorChave(FNotasFiscais, FNFeChave);
    // A key that is not in the list is a valid query; it just updates nothing.
    if (!nota) return resultado;
    // An authorised situation is the authority's word on the document asked:
    // it comes with that key's protocol, as the authorisation itself does,
    // or it is no answer on it.
    if (TKitNFe::CstatProcessado(cStat)) {
        if (OnlyNumber(p.chDFe) != OnlyNumber(FNFeChave))
            throw EKitNFeException("Protocolo da consulta não corresponde à NF-e " + nota->NumID());
        if (Trim(p.nProt).empty())
            throw EKitNFeException("Consulta da NF-e " + nota->NumID() + " autorizada sem o protocolo de autorização");
    }
    const TAjustesNFe a = NFe().Ajustes();
    // The order of these tests matters. A protocol element asks for an update, a cancelled
    // situation without atualizarXMLCancelado withdraws it, and a protocol with a processed status
    // of its own asks for it again, whatever came before.
    bool atualizar = !r.XMLprotNFe.empty();
    if (TKitNFe::CstatCancelada(cStat) && !a.atualizarXMLCancelado) atualizar = false;
    if (TKitNFe::CstatProcessado(p.cStat)) atualizar = true;
    // Base64 is case-sensitive: compared exactly, as in the authorisation.
    if (a.validarDigest && !p.digVal.empty() && !nota->NFe().signature.DigestValue.empty() &&
        p.digVal != nota->NFe().signature.DigestValue)
        throw EKitNFeException("DigestValue do documento " + nota->NumID() + " não confere.");
    // The queried situation reaches the document even when its XML is not updated.
    nota->NFe().procNFe.cStat = cStat;
    if (atualizar) {
        // A cancelled document gets the cancellation's number and date, chosen above, and the
        // query's status. Its XML is then written from the model, so these fields must be filled
        // before GerarXML.
        if (TKitNFe::CstatCancelada(cStat) && a.atualizarXMLCancelado) {
            auto& pr = nota->NFe().procNFe;
            pr.tpAmb = r.tpAmb;
            pr.verAplic = r.verAplic;
            pr.chNFe = FNFeChave;
            pr.dhRecbto = DhRecbto;
            pr.nProt = Protocolo;
            pr.digVal = p.digVal;
            pr.cStat = cStat;
            pr.xMotivo = XMotivo;
            pr.Versao = versao;
            nota->GerarXML();
        } else {
            // The protocol element is re-serialised by the reader, never edited as text.
            AplicarProtocolo(NFe(), *nota, p.tpAmb, p.verAplic, p.chDFe, p.dhRecbto, p.nProt,
                             p.digVal, p.cStat, p.xMotivo, p.cMsg, p.xMsg, r.XMLprotNFe,
                             versao.empty() ? FPVersaoServico : versao, !r.XMLprotNFe.empty(), p.dhRecbtoFuso,
                             OpcoesEscrita());
        }
        // RetNFeDFe joins the inside of the document's nfeProc with the events of the answer.
        // Without events or without an nfeProc it stays empty and no such file is written.
        RetNFeDFe.clear();
        size_t ini = FPRetWS.find("<procEventoNFe");
        size_t fim = FPRetWS.find("</retConsSitNFe");
        const std::string& doc = nota->XMLOriginal();
        size_t a = doc.find("<nfeProc"), b = doc.rfind("</nfeProc>");
        if (ini != std::string::npos && a != std::string::npos && b != std::string::npos) {
            // Moves past the opening tag with its attributes, so the substring holds only what
            // lies between the nfeProc tags.
            a = doc.find('>', a) + 1;
            RetNFeDFe = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFeDFe><procNFe versao=\"" +
                        versao + "\">" + doc.substr(a, b - a) + "</procNFe>" +
                        FPRetWS.substr(ini, fim == std::string::npos ? std::string::npos : fim - ini) +
                        "</NFeDFe>";
        }
        // In this block a is a text position and hides the settings of the same name, so they are
        // read again as aj.
        const TAjustesNFe aj = NFe().Ajustes();
        if (aj.salvarArquivos) {
            auto& arq = NFe().Configuracoes().Arquivos();
            const auto& n = nota->NFe();
            std::string cnpj = OnlyNumber(n.Emit.CNPJCPF);
            // The folder follows the emission date or today's, depending on EmissaoPathNFe. This
            // applies to the combined file; SalvarAutorizada finds its own place for the document.
            std::string pasta = arq.GetPathNFe(arq.EmissaoPathNFe ? n.Ide.dEmi : Today(), cnpj,
                                               n.Emit.IE, n.Ide.modelo);
            if (!RetNFeDFe.empty()) NFe().Gravar(FNFeChave + "-NFeDFe.xml", RetNFeDFe, pasta);
            SalvarAutorizada(NFe(), *nota);
            if (ExtrairEventos) ExtrairEventosDaResposta();
        }
    }
    return resultado;
}

void TNFeConsulta::ExtrairEventosDaResposta() {
    size_t ini = FPRetWS.find("<procEventoNFe");
    if (ini == std::string::npos) return;
    // The events run from the first one to the closing root tag, or to the end of the text if that
    // tag is not found.
    size_t fimEventos = FPRetWS.find("</retConsSitNFe", ini);
    std::string texto = FPRetWS.substr(ini, fimEventos == std::string::npos ? std::string::npos
                                                                           : fimEventos - ini);
    std::string versaoEv;
    // The first versao attribute found serves for all the events. The 8 is the length of the
    // searched text, so versao="1.00" gives 1.00. A value without digits or with markup characters
    // is replaced, as it is written into a new tag below.
    if (size_t v = texto.find("versao=\""); v != std::string::npos) {
        size_t f = texto.find('"', v + 8);
        versaoEv = texto.substr(v + 8, f - v - 8);
        if (OnlyNumber(versaoEv).empty() || versaoEv.find_first_of("<>&") != std::string::npos)
            versaoEv = "1.00";
    }
    auto& arq = NFe().Configuracoes().Arquivos();
    while (!TrimWhitespace(texto).empty()) {
        size_t a = texto.find("<procEventoNFe");
        size_t b = a == std::string::npos ? a : texto.find("</procEventoNFe>", a);
        // Without another complete event the loop ends, so leftover text cannot keep it running.
        if (b == std::string::npos) break;
        // "</procEventoNFe>" has 16 characters. The piece is cut to include it and texto continues
        // right after, so it shrinks with each round.
        std::string peca = texto.substr(a, b + 16 - a);
        texto = texto.substr(b + 16);
        // Takes what lies between the tags. For "<procEventoNFe>X</procEventoNFe>", 32 characters
        // long, abre is 14 and the length is 32 - 16 - 14 - 1 = 1, which leaves "X".
        size_t abre = peca.find('>');
        std::string interno = peca.substr(abre + 1, peca.size() - 16 - abre - 1);
        // The opening tag is written anew with version and namespace, so that each saved event
        // stands as a document of its own outside the answer.
        std::string evento = "<procEventoNFe versao=\"" + versaoEv + "\" xmlns=\"" +
                             NFe().GetNameSpaceURI() + "\">" + interno + "</procEventoNFe>";
        // Only the 52 digits of the event's Id name the file; anything else
        // from the answer gets the date-time prefix instead.
        std::string nome;
        if (size_t id = evento.find("Id=\"ID"); id != std::string::npos) {
            std::string c = evento.substr(id + 6, 52);
            if (c.size() == 52 && OnlyNumber(c) == c) nome = c;
        }
        if (nome.empty()) nome = TDFeWebService::PrefixoArquivos();
        // The event is parsed only to learn its type, issuer and date, which choose the folder.
        TRetEventoNFe leitor;
        leitor.XmlRetorno = evento;
        leitor.LerXml();
        const auto& inf = leitor.InfEvento;
        std::string doc = OnlyNumber(inf.CNPJ);
        std::string pasta = arq.GetPathEvento(inf.tpEvento, doc, "", inf.dhEvento);
        // The setting is tested here as well because the call made after updating a document does
        // not look at it.
        if (arq.SalvarEvento) NFe().Gravar(nome + "-procEventoNFe.xml", evento, pasta);
    }
}

std::string TNFeConsulta::TextoLogResposta() {
    return "Versão Layout: " + versao + " \r\nIdentificador: " + FNFeChave + " \r\nAmbiente: " +
           TpAmbToStr(TpAmb) + " \r\nVersão Aplicativo: " + verAplic + " \r\nStatus Código: " +
           std::to_string(cStat) + " \r\nStatus Descrição: " + XMotivo + " \r\nUF: " +
           CUFToUF(cUF) + " \r\nChave Acesso: " + FNFeChave + " \r\nRecebimento: " +
           DataBr(DhRecbto, false) + " \r\nProtocolo: " + Protocolo + " \r\nDigest Value: " +
           FprotNFe->digVal + " \r\n";
}

// ---- registry query -----------------------------------------------------------

TNFeConsultaCadastro::TNFeConsultaCadastro(TKitNFe* AOwner) : TNFeWebService(AOwner) {
    TNFeConsultaCadastro::Clear();
}

// The registry is searched by one identifier. Setting a non-empty one clears the other two, so the
// last one set wins; setting an empty one leaves the others alone. CNPJ and CPF below follow the
// same rule.
void TNFeConsultaCadastro::IE(const std::string& v) {
    FIE = v;
    if (!v.empty()) FCNPJ.clear(), FCPF.clear();
}
void TNFeConsultaCadastro::CNPJ(const std::string& v) {
    FCNPJ = v;
    if (!v.empty()) FIE.clear(), FCPF.clear();
}
void TNFeConsultaCadastro::CPF(const std::string& v) {
    FCPF = v;
    if (!v.empty()) FIE.clear(), FCNPJ.clear();
}

// The search data, UF and the three identifiers, are kept; only the results are reset.
void TNFeConsultaCadastro::Clear() {
    TNFeWebService::Clear();
    FPStatus = stNFeCadastro;
    FPLayout = LayNfeCadastro;
    FPArqEnv = "ped-cad";
    FPArqResp = "cad";
    verAplic.clear();
    xMotivo.clear();
    versao.clear();
    cStat = 0;
    dhCons = 0;
    if (FPNFe) cUF = NFe().Ajustes().ufCodigo;
    FRetConsCad = std::make_unique<TRetConsCad>();
}

void TNFeConsultaCadastro::PrepararServico() {
    TNFeWebService::PrepararServico();
    // The body element is saved before it may change for Mato Grosso, and EncerrarServico puts it
    // back so that the next query to another state is not affected.
    FOldBodyElement = FPBodyElement;
    if (NFe().Ajustes().versao >= ve400 && MaiusculasASCII(UF) == "MT")
        FPBodyElement = "consultaCadastro";
}

void TNFeConsultaCadastro::EncerrarServico() {
    // The base restores the header element and the idle status; the body element is this service's
    // own to restore.
    TNFeWebService::EncerrarServico();
    if (!FOldBodyElement.empty()) FPBodyElement = FOldBodyElement;
}

void TNFeConsultaCadastro::DefinirURL() {
    const TAjustesNFe a = NFe().Ajustes();
    double versao = VersaoDFToDbl(a.versao);
    // An empty UF takes the configured state and keeps it, so a later query on this object goes to
    // the same state unless UF is set again.
    if (UF.empty()) UF = a.uf;
    FPURL.clear();
    NFe().TKitDFe::LerServicoDeParams(NFe().GetNomeModeloDFe(), UF, a.ambiente,
                                      LayOutToServico(LayNfeCadastro), versao, FPURL, FPServico,
                                      FPSoapAction);
    FPVersaoServico = VersaoTexto(versao);
}

void TNFeConsultaCadastro::DefinirServicoEAction() {
    DefinirServicoEActionWsdl("CadConsultaCadastro4", "consultaCadastro");
}

std::string TNFeConsultaCadastro::GerarCodigoUFSoap() {
    // The state asked is sent as its numeric code, as 35 for "SP". Upper case is applied first, so
    // "sp" works too.
    return "<cUF>" + std::to_string(UFToCUF(MaiusculasASCII(UF))) + "</cUF>";
}

void TNFeConsultaCadastro::DefinirDadosMsg() {
    // At most one of the three identifiers is filled. For Mato Grosso at 4.00 the message needs
    // its own nfeDadosMsg element, because PrepararServico has given the body element another
    // name; the two conditions must stay equal.
    FPDadosMsg = NFe().MsgConsCad(FPVersaoServico, UF, FIE, FCNPJ, FCPF);
    if (NFe().Ajustes().versao >= ve400 && MaiusculasASCII(UF) == "MT")
        FPDadosMsg = "<nfeDadosMsg>" + FPDadosMsg + "</nfeDadosMsg>";
}

bool TNFeConsultaCadastro::TratarResposta() {
    FPRetWS = SeparaDadosLista(FPRetornoWS, {"consultaCadastroResult", "consultaCadastro2Result",
                                             "nfeResultMsg", "consultaCadastro4Result"});
    ExigirResposta();
    FRetConsCad->XmlRetorno = FPRetWS;
    FRetConsCad->LerXML();
    versao = FRetConsCad->versao;
    verAplic = FRetConsCad->verAplic;
    cStat = FRetConsCad->cStat;
    xMotivo = FRetConsCad->xMotivo;
    dhCons = FRetConsCad->dhCons;
    cUF = FRetConsCad->cUF;
    FPMsg = xMotivo;
    // Two statuses count as success; for others the reason is in FPMsg.
    return cStat == 111 || cStat == 112;
}

std::string TNFeConsultaCadastro::TextoLogResposta() {
    return "Versão Layout: " + versao + " \r\nVersão Aplicativo: " + verAplic +
           " \r\nStatus Código: " + std::to_string(cStat) + " \r\nStatus Descrição: " + xMotivo +
           " \r\nUF: " + CUFToUF(cUF) + " \r\nConsulta: " + DataBr(dhCons, false) + " \r\n";
}

// ---- generic sender -----------------------------------------------------------

TNFeEnvioWebService::TNFeEnvioWebService(TKitNFe* AOwner) : TNFeWebService(AOwner) {
    TNFeEnvioWebService::Clear();
}

// The file names are emptied because the messages can be of any kind. The address, action and XML
// given by the caller stay.
void TNFeEnvioWebService::Clear() {
    TNFeWebService::Clear();
    FPStatus = stEnvioWebService;
    FPArqEnv.clear();
    FPArqResp.clear();
    FVersao.clear();
}

void TNFeEnvioWebService::DefinirURL() { FPURL = URLEnvio; }

void TNFeEnvioWebService::DefinirServicoEAction() {
    // The caller supplies a single text and it serves as both service and action; nothing is
    // looked up or built here.
    FPSoapAction = SoapActionEnvio;
    FPServico = SoapActionEnvio;
}

void TNFeEnvioWebService::DefinirDadosMsg() {
    FPDadosMsg = XMLEnvio;
    // The version is taken from the first versao attribute of the caller's XML: versao="4.00"
    // gives 4.00. It stays empty when there is no such attribute or its closing quote is missing.
    size_t p = XMLEnvio.find("versao=\"");
    FVersao.clear();
    if (p != std::string::npos) {
        p += 8;
        size_t f = XMLEnvio.find('"', p);
        if (f != std::string::npos) FVersao = XMLEnvio.substr(p, f - p);
    }
}

// Replaces the inherited method, which would look the version up by layout; here only the message
// knows it.
std::string TNFeEnvioWebService::GerarVersaoDadosSoap() {
    return "<versaoDados>" + FVersao + "</versaoDados>";
}

bool TNFeEnvioWebService::TratarResposta() {
    // The kind of answer is unknown, so the whole SOAP body is kept and its status is not judged.
    // Reading it is up to the caller.
    FPRetWS = SeparaDadosElemento(FPRetornoWS, "soap:Body");
    ExigirResposta();
    return true;
}

std::string TNFeEnvioWebService::TextoErroServico(const std::exception&) {
    return "WebService: " + FPServico + "\r\n- Inativo ou Inoperante tente novamente.";
}

// ---- holder ---------------------------------------------------------------------

TWebServices::TWebServices(TKitNFe& AOwner) : FKitNFe(AOwner) {
    // The services keep a pointer to the component and references to its document list, event list
    // and voiding request. Those members must therefore exist before this object is built and
    // outlive it.
    FStatusServico = std::make_unique<TNFeStatusServico>(&AOwner);
    FEnviar = std::make_unique<TNFeRecepcao>(&AOwner, AOwner.NotasFiscais());
    FRetorno = std::make_unique<TNFeRetRecepcao>(&AOwner, AOwner.NotasFiscais());
    FRecibo = std::make_unique<TNFeRecibo>(&AOwner, AOwner.NotasFiscais());
    FConsulta = std::make_unique<TNFeConsulta>(&AOwner, AOwner.NotasFiscais());
    FConsultaCadastro = std::make_unique<TNFeConsultaCadastro>(&AOwner);
    FEnvioWebService = std::make_unique<TNFeEnvioWebService>(&AOwner);
    FEnvEvento = std::make_unique<TNFeEnvEvento>(&AOwner, AOwner.EventoNFe());
    FInutilizacao = std::make_unique<TNFeInutilizacao>(&AOwner, AOwner.InutNFe());
}

TWebServices::~TWebServices() = default;

bool TWebServices::Envia(const std::string& ALote, bool ASincrono, bool AZipado) {
    // Both services are cleared before the settings are applied. Clearing the polling service also
    // takes the protocol data of its last answer out of the documents.
    FEnviar->Clear();
    FRetorno->Clear();
    FEnviar->Lote(ALote);
    FEnviar->Sincrono = ASincrono;
    FEnviar->Zipado = AZipado;
    if (!FEnviar->Executar()) FEnviar->LevantarErro(FEnviar->Msg());
    // Sincrono is read back from the service because PrepararServico turns it on for NFC-e. A
    // synchronous sending is finished here unless it came back with status 103 and a receipt, as
    // for an NF-e below 3.10; then the result is polled like an asynchronous one.
    if (FEnviar->Sincrono && (FEnviar->Recibo().empty() || FEnviar->cStat != 103)) return true;
    FRetorno->Recibo(FEnviar->Recibo());
    // The polling returns false when no document was confirmed, and that is raised as an error
    // with the list of pending notes.
    if (!FRetorno->Executar()) FRetorno->LevantarErro(FRetorno->Msg());
    return true;
}

bool TWebServices::Envia(std::int64_t ALote, bool ASincrono, bool AZipado) {
    return Envia(std::to_string(ALote), ASincrono, AZipado);
}

}  // namespace pdv::dfe
