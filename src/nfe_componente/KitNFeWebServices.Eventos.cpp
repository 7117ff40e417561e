// The event and voiding services of the NF-e component, and the component's
// operations that drive them. Events follow the NF-e event layout
// (RecepcaoEvento 1.00, NT 2011.003 and later notes); the voiding the NF-e
// layout 4.00 (NfeInutilizacao4).
#include <algorithm>
#include <filesystem>

#include "dfe/KitDFeUtil.h"
#include "nfe/KitNFe.Classes.h"
#include "nfe/KitXmlDocument.h"
#include "nfe_componente/KitNFe.h"
#include "nfe_componente/KitNFeNotasFiscais.h"
#include "nfe_componente/KitNFeWebServices.h"
#include "platform/kit/KitStr.h"

namespace pdv::dfe {

using namespace pdv::nfe;
using namespace pdv::nfe::evento;

namespace {



// The table section of a state code, or the contingency authorities.
std::string SecaoUF(const TAjustesNFe& a, int cUF) {
    // Contingency wins over the state: with teSVCAN or teSVCRS set, the cUF passed in has no
    // effect. In the other emission types code 35, for instance, becomes the section of its own
    // state through CUFToUF.
    if (a.tpEmis == teSVCAN) return "SVC-AN";
    if (a.tpEmis == teSVCRS) return "SVC-RS";
    return CUFToUF(cUF);
}

// The model sits at offsets 20 and 21 of the 44-digit key, after state (2), year and month (4) and
// CNPJ (14). A key of another length, or one with a model besides 55 and 65, falls back to padrao.
TpcnModeloDF ModeloDaChave(const std::string& chave, TpcnModeloDF padrao) {
    if (chave.size() != 44) return padrao;
    const std::string m = chave.substr(20, 2);
    return m == "55" ? moNFe : m == "65" ? moNFCe : padrao;
}

// Writes a file the authority's registration depends on. Whatever the log
// hook says, a file that could not be written stops the operation: the
// caller must not change its record without it.
void GravarObrigatorio(TKitNFe& nfe, const std::string& nome, const std::string& xml, const std::string& pasta) {
    bool ok = false;
    // Gravar can fail in two ways, by exception or by returning false, and both end as
    // EKitNFeException, so callers need no check of their own after this call.
    try {
        ok = nfe.Gravar(nome, xml, pasta);
    } catch (const std::exception& e) {
        throw EKitNFeException("Não foi possível gravar " + nome + " em " + pasta + ": " + e.what());
    }
    if (!ok) throw EKitNFeException("Não foi possível gravar " + nome + " em " + pasta);
    // The file is narrowed to read and write by its owner, replacing the mode it was created with.
    // The error_code form does not throw: the record is already on disk, so a file system that
    // refuses the change does not stop the operation.
    std::error_code ec;
    std::filesystem::permissions(std::filesystem::path(pasta) / nome,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, ec);
}

}  // namespace

// ---- events ---------------------------------------------------------------------

TNFeEnvEvento::TNFeEnvEvento(TKitNFe* AOwner, TEventoNFe& eventos) : TNFeWebService(AOwner), FEvento(eventos) {
    TNFeEnvEvento::Clear();
}

// The base Clear runs first because it puts FPStatus back to stIdle, which the next lines
// overwrite. The answer object is replaced, not emptied, so references taken into the earlier one
// are no longer valid. The event list belongs to the component and is left alone.
void TNFeEnvEvento::Clear() {
    TNFeWebService::Clear();
    FPStatus = stNFeEvento;
    FPLayout = LayNFeEvento;
    FPArqEnv = "ped-eve";
    FPArqResp = "eve";
    versao.clear();
    verAplic.clear();
    xMotivo.clear();
    cStat = cOrgao = 0;
    if (FPNFe) TpAmb = NFe().Ajustes().ambiente;
    FEventoRetorno = std::make_unique<TRetEventoNFe>();
}

// The first event decides the address for the whole batch: model from its key, authority from
// cOrgao, environment from tpAmb. With an empty list the configured values stand.
void TNFeEnvEvento::DefinirURL() {
    const TAjustesNFe a = NFe().Ajustes();
    FPVersaoServico.clear();
    FPURL.clear();
    TpcnModeloDF modelo = a.modelo;
    int cUF = a.ufCodigo;
    TKitTipoAmbiente amb = a.ambiente;
    if (FEvento.Evento.Count() > 0) {
        const TInfEvento& inf = FEvento.Evento[0].InfEvento;
        modelo = ModeloDaChave(OnlyNumber(inf.chNFe), modelo);
        // A cOrgao of 0 or 91 does not select a state section, so the configured state is kept.
        // Any other positive code replaces it.
        if (inf.cOrgao() > 0 && inf.cOrgao() != 91) cUF = inf.cOrgao();
        amb = inf.tpAmb;
    }
    double versao = 1.0;
    // The qualified call reaches the TKitDFe lookup that takes model, section and environment
    // explicitly, since these may differ from the component's settings. A version that comes back
    // as zero or less is taken as 1.0.
    NFe().TKitDFe::LerServicoDeParams(ModeloDFToPrefixo(modelo), SecaoUF(a, cUF), amb, LayOutToServico(FPLayout),
                                      versao, FPURL, FPServico, FPSoapAction);
    FPVersaoServico = VersaoComDuasCasas(versao > 0 ? versao : 1.0);
}

void TNFeEnvEvento::DefinirServicoEAction() {
    DefinirServicoEActionWsdl("NFeRecepcaoEvento4", "nfeRecepcaoEvento");
}

void TNFeEnvEvento::DefinirDadosMsg() {
    // FAssinados runs parallel to FEvento.Evento: entry i is the signed text of event i, and
    // TratarResposta relies on that index. The list must therefore not be reordered or resized
    // between building the message and reading its answer.
    FAssinados.clear();
    std::string eventos;
    for (int i = 0; i < FEvento.Evento.Count(); ++i) {
        TInfEvento& inf = FEvento.Evento[i].InfEvento;
        // The order matters: the event is checked, then gets its Id, then is written and signed.
        // The Id stays in the event because the file name and the log are taken from it later.
        ConferirEvento(inf);
        inf.id = IdEvento(inf);
        // An XML declaration may stand only at the start of a document, so each signed event
        // passes through SemDeclaracao before it is joined to the others inside the batch.
        const std::string assinado = SemDeclaracao(NFe().SSL().Assinar(GerarXMLEvento(inf), "evento", "infEvento"));
        FAssinados.push_back(assinado);
        eventos += assinado;
    }
    // The batch is put together from the signed texts as they are. Changing anything inside a
    // signed infEvento after this would invalidate its signature.
    FPDadosMsg = GerarEnvEvento(idLote, eventos);
    // The batch is checked against the schema of its event type before it
    // leaves: the authority answers 215 to anything else.
    const TKitTipoEvento tipo = FEvento.Evento.Count() > 0 ? FEvento.Evento[0].InfEvento.tpEvento : teCCe;
    // Cancellation has a schema of its own and any other type uses the correction letter's. The
    // first event speaks for the batch.
    double v = 1.0;
    const std::string arq = NFe().LocalizarArquivoSchema(
        SchemaNFeToStr(tipo == teCancelamento ? schEnvEventoCancNFe : schEnvCCe), v);
    if (arq.empty()) throw EKitNFeException("Schema do evento não encontrado na pasta de schemas.");
    std::string erro;
    if (!NFe().ValidarSchema(FPDadosMsg, arq, erro))
        throw EKitNFeException("Falha na validação dos dados do evento:\r\n" + erro);
}

bool TNFeEnvEvento::TratarResposta() {
    // The wrapper element differs between service versions, so several names are offered for
    // cutting the answer out of the envelope.
    FPRetWS = SeparaDadosLista(FPRetornoWS, {"nfeRecepcaoEventoNFResult", "nfeRecepcaoEventoResult", "nfeResultMsg"});
    ExigirResposta();
    FEventoRetorno->XmlRetorno = FPRetWS;
    if (!FEventoRetorno->LerXml() || FEventoRetorno->cStat == 0)
        throw EKitNFeException("Resposta da SEFAZ ao evento ilegível.");
    const TRetEventoNFe& r = *FEventoRetorno;
    versao = r.versao;
    TpAmb = r.tpAmb;
    verAplic = r.verAplic;
    cOrgao = r.cOrgao;
    cStat = r.cStat;
    xMotivo = r.xMotivo;
    // This is the reason given for the batch. It is replaced further down by the first answer's
    // own reason when that answer matches an event, as that one tells the user more.
    FPMsg = xMotivo;

    // Each answer's own element, re-serialised by the parser, for the file
    // kept with the signed event.
    TKitXmlDocument doc;
    doc.LoadFromXml(FPRetWS);
    // elementos and r.retEvento are walked with the same index j, so both must list the answers in
    // document order. The size test in the loop covers a parser that found fewer elements.
    const auto elementos = doc.Root()->Childrens().FindAllAnyNs("retEvento");
    for (int j = 0; j < r.retEvento.Count(); ++j) {
        const TRetInfEvento& ret = r.retEvento[j].RetInfEvento;
        // The answer names its event by key, type and sequence; a lone event
        // of a rejected batch may come back without them.
        int alvo = -1;
        // The condition on alvo ends the search at the first event that matches in key, type and
        // sequence.
        for (int i = 0; i < FEvento.Evento.Count() && alvo < 0; ++i) {
            const TInfEvento& inf = FEvento.Evento[i].InfEvento;
            if (ret.chNFe == OnlyNumber(inf.chNFe) && ret.tpEvento == inf.tpEvento && ret.nSeqEvento == inf.nSeqEvento)
                alvo = i;
        }
        if (alvo < 0 && FEvento.Evento.Count() == 1 && r.retEvento.Count() == 1 && ret.chNFe.empty()) alvo = 0;
        // An answer that names none of the events sent is skipped and changes no event.
        if (alvo < 0) continue;
        auto& item = FEvento.Evento[alvo];
        // The answer is copied before the status is tested, so a rejected event also carries its
        // code and reason for the caller and the log.
        item.RetInfEvento = ret;
        if (j == 0) FPMsg = ret.xMotivo;
        if (!EventoRegistrado(ret.cStat) || j >= static_cast<int>(elementos.size())) continue;
        const TInfEvento& inf = item.InfEvento;
        // at(alvo), not at(j): the authority may answer in another order than the events were
        // sent, and the proc document has to join an answer to its own signed event.
        const std::string proc = GerarProcEventoNFe(FAssinados.at(alvo), elementos[j]->OuterXml());
        // Named by the event's Id digits, as the events a query brings back.
        const std::string nome = inf.id.substr(2) + "-procEventoNFe.xml";
        auto& arq = NFe().Configuracoes().Arquivos();
        const std::string pasta = arq.GetPathEvento(inf.tpEvento, OnlyNumber(inf.CNPJ), "", inf.dhEvento);
        // The file is written before XML and NomeArquivo are filled. If writing fails the
        // exception leaves both unset, so an event never points to a file that was not saved.
        GravarObrigatorio(NFe(), nome, proc, pasta);
        item.RetInfEvento.XML = proc;
        // A slash is added only when the folder has a name and does not already end in one: "a/b"
        // and "a/b/" both give "a/b/" plus the name, and an empty folder gives the name alone.
        item.RetInfEvento.NomeArquivo = (pasta.empty() || pasta.back() == '/' ? pasta : pasta + "/") + nome;
    }
    // True speaks for the batch as a whole. Whether each event was registered must be read from
    // its RetInfEvento.cStat.
    return cStat == 128;
}

std::string TNFeEnvEvento::TextoLogResposta() {
    std::string t = "Versão Layout: " + versao + " \r\nAmbiente: " + TpAmbToStr(TpAmb) + " \r\nVersão Aplicativo: " +
                    verAplic + " \r\nStatus Código: " + std::to_string(cStat) + " \r\nStatus Descrição: " + xMotivo +
                    " \r\n";
    for (int i = 0; i < FEvento.Evento.Count(); ++i) {
        const auto& ret = FEvento.Evento[i].RetInfEvento;
        t += "Evento: " + FEvento.Evento[i].InfEvento.id + " Status: " + std::to_string(ret.cStat) + " - " +
             ret.xMotivo + " Protocolo: " + ret.nProt + " \r\n";
    }
    return t;
}

// ---- voiding ----------------------------------------------------------------------

TNFeInutilizacao::TNFeInutilizacao(TKitNFe* AOwner, TinutNFe& inut) : TNFeWebService(AOwner), FInut(inut) {
    TNFeInutilizacao::Clear();
}

// FInut is not touched here. TWebServices::Inutiliza depends on that, as it clears this service
// again after filling the request.
void TNFeInutilizacao::Clear() {
    TNFeWebService::Clear();
    FPStatus = stNFeInutilizacao;
    FPLayout = LayNfeInutilizacao;
    FPArqEnv = "ped-inu";
    FPArqResp = "inu";
    cStat = 0;
    xMotivo.clear();
    Protocolo.clear();
    NomeArquivo.clear();
}

void TNFeInutilizacao::DefinirURL() {
    const TAjustesNFe a = NFe().Ajustes();
    FPVersaoServico.clear();
    FPURL.clear();
    // The request's own model and state take precedence over the configuration, which serves only
    // when Modelo is neither 55 nor 65 or cUF is not positive.
    const TpcnModeloDF modelo = FInut.Modelo == 55 ? moNFe : FInut.Modelo == 65 ? moNFCe : a.modelo;
    double versao = VersaoDFToDbl(a.versao);
    NFe().TKitDFe::LerServicoDeParams(ModeloDFToPrefixo(modelo), SecaoUF(a, FInut.cUF > 0 ? FInut.cUF : a.ufCodigo),
                                      FInut.tpAmb, LayOutToServico(FPLayout), versao, FPURL, FPServico, FPSoapAction);
    FPVersaoServico = VersaoComDuasCasas(versao);
}

void TNFeInutilizacao::DefinirServicoEAction() {
    DefinirServicoEActionWsdl("NFeInutilizacao4", "nfeInutilizacaoNF");
}

// The first two characters of the ID are its letter prefix; what follows names the files, here and
// for the stored record in TratarResposta.
std::string TNFeInutilizacao::PrefixoArquivos() { return FInut.ID().substr(2); }

void TNFeInutilizacao::DefinirDadosMsg() {
    // Conferir comes before signing, so a request that it refuses never reaches the certificate or
    // the network.
    FInut.Conferir();
    FAssinado = SemDeclaracao(NFe().SSL().Assinar(FInut.GerarXML(), "inutNFe", "infInut"));
    double v = 4.0;
    // A CPF issuer is valid only against Mato Grosso's own schema.
    std::string arq;
    if (FInut.EmitentePorCPF()) arq = NFe().LocalizarArquivoSchema("MT_" + SchemaNFeToStr(schInutNFe), v);
    if (arq.empty()) {
        // v goes back to 4.0 so that the second search starts from the same version as the first.
        v = 4.0;
        arq = NFe().LocalizarArquivoSchema(SchemaNFeToStr(schInutNFe), v);
    }
    if (arq.empty()) throw EKitNFeException("Schema da inutilização não encontrado na pasta de schemas.");
    std::string erro;
    if (!NFe().ValidarSchema(FAssinado, arq, erro))
        throw EKitNFeException("Falha na validação dos dados da inutilização:\r\n" + erro);
    // The text sent is the very one that was signed and validated. FAssinado keeps it for the
    // record that joins request and answer.
    FPDadosMsg = FAssinado;
}

bool TNFeInutilizacao::TratarResposta() {
    FPRetWS = SeparaDadosLista(FPRetornoWS, {"nfeInutilizacaoNF2Result", "nfeInutilizacaoNFResult", "nfeResultMsg"});
    ExigirResposta();
    // r is a reference into the request, so what is read here is at once what the component
    // publishes. That is why a mismatched answer has to be wiped before the exception leaves.
    TRetInutNFe& r = FInut.RetInutNFe;
    if (!LerRetInutNFe(FPRetWS, r)) throw EKitNFeException("Resposta da SEFAZ à inutilização ilegível.");
    if (const std::string campo = FInut.ConferirResposta(r); !campo.empty()) {
        // Another request's answer never becomes this voiding's record.
        r = TRetInutNFe{};
        throw EKitNFeException("Resposta da SEFAZ não corresponde à inutilização pedida (" + campo + ").");
    }
    // The printout shows the justification sent, which the answer omits.
    r.xJust = FInut.xJust;
    cStat = r.cStat;
    xMotivo = r.xMotivo;
    Protocolo = r.nProt;
    FPMsg = xMotivo;
    // The fields above are already set, so a refusal returns false with its code and reason
    // available to the caller.
    if (cStat != 102) return false;
    auto& arq = NFe().Configuracoes().Arquivos();
    const std::string pasta = arq.GetPathInu(OnlyNumber(FInut.CNPJ), "", FInut.Modelo == 65 ? "NFCe" : "NFe");
    const std::string nome = FInut.ID().substr(2) + "-procInutNFe.xml";
    // NomeArquivo is set only after the file is written; if writing throws, it keeps the empty
    // value Clear gave it.
    GravarObrigatorio(NFe(), nome, GerarProcInutNFe(FAssinado, r.XML), pasta);
    NomeArquivo = (pasta.empty() || pasta.back() == '/' ? pasta : pasta + "/") + nome;
    return true;
}

std::string TNFeInutilizacao::TextoLogResposta() {
    const TRetInutNFe& r = FInut.RetInutNFe;
    return "Versão Layout: " + r.versao + " \r\nAmbiente: " + TpAmbToStr(r.tpAmb) + " \r\nVersão Aplicativo: " + r.verAplic +
           " \r\nStatus Código: " + std::to_string(r.cStat) + " \r\nStatus Descrição: " + r.xMotivo +
           " \r\nUF: " + CUFToUF(r.cUF) + " \r\nProtocolo: " + r.nProt + " \r\n";
}

void TWebServices::Inutiliza(const std::string& CNPJ, const std::string& AJustificativa, int NumeroFinal,
                             int NumeroInicial, int Serie, int Modelo, int Ano) {
    TinutNFe& i = FKitNFe.InutNFe();
    // InutNFe is the same object the voiding service refers to, so filling it here is what hands
    // the request over to the service.
    i.Clear();
    // No answer of an earlier voiding may be read as this one's.
    FInutilizacao->Clear();
    i.CNPJ = OnlyNumber(CNPJ);
    const TAjustesNFe a = FKitNFe.Ajustes();
    i.tpAmb = a.ambiente;
    i.cUF = a.ufCodigo;
    // The request is asked which kind of issuer it has, so its CNPJ, environment and state must be
    // filled in before this line. A CPF and a CNPJ have different check digits.
    if (i.EmitentePorCPF()) {
        if (!ValidarCPF(i.CNPJ)) FKitNFe.GerarException("CPF: " + CNPJ + ", inválido.");
    } else if (!ValidarCNPJ(i.CNPJ) || i.CNPJ.size() != 14) {
        FKitNFe.GerarException("CNPJ: " + CNPJ + ", inválido.");
    }
    // Two digits of the year are kept: 2024 and 24 both give 24.
    i.ano = Ano % 100;
    i.Modelo = Modelo;
    i.Serie = Serie;
    i.nNFIni = NumeroInicial;
    i.nNFFin = NumeroFinal;
    i.xJust = TrimWhitespace(AJustificativa);
    FInutilizacao->Clear();
    // A false result, such as a refusal by the authority, is raised as an error with the reason
    // TratarResposta left in FPMsg.
    if (!FInutilizacao->Executar()) FInutilizacao->LevantarErro(FInutilizacao->Msg());
}

// ---- the component's operations ------------------------------------------------------

bool TKitNFe::EnviarEvento(std::int64_t idLote) {
    auto& lista = FEventoNFe->Evento;
    TNFeEnvEvento& s = WebServices().EnvEvento();
    // No answer of an earlier batch may be read as this one's.
    s.Clear();
    if (lista.Count() == 0) GerarException("ERRO: Nenhum Evento adicionado ao Lote");
    // Twenty events pass, twenty-one are refused before anything is signed.
    if (lista.Count() > 20)
        GerarException("ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: " +
                       std::to_string(lista.Count()));
    const TAjustesNFe a = Ajustes();
    for (int i = 0; i < lista.Count(); ++i) {
        TInfEvento& inf = lista[i].InfEvento;
        // The answer of an earlier sending is dropped, so an event that gets no answer this time
        // does not show an old status.
        lista[i].RetInfEvento = TRetInfEvento{};
        if (inf.nSeqEvento == 0) inf.nSeqEvento = 1;
        inf.tpAmb = a.ambiente;
        if (inf.versaoEvento.empty()) inf.versaoEvento = "1.00";
        // An event that brings its CNPJ, its key and, for a cancellation, its protocol needs no
        // loaded document. Only an incomplete one goes on to the search.
        const bool falta = inf.CNPJ.empty() || inf.chNFe.empty() ||
                           (inf.tpEvento == teCancelamento && inf.detEvento.nProt.empty());
        if (!falta) continue;
        NotaFiscal* nota = nullptr;
        // An event without a key takes the first loaded document; one with a key takes the
        // document whose Id has the same digits. The search stops at the first hit.
        for (int n = 0; n < FNotasFiscais->Count() && !nota; ++n)
            if (inf.chNFe.empty() || OnlyNumber((*FNotasFiscais)[n].NFe().infNFe.ID) == OnlyNumber(inf.chNFe))
                nota = &(*FNotasFiscais)[n];
        if (!nota) GerarException("Não existe NFe com a chave [" + inf.chNFe + "] carregada");
        const TNFe& n = nota->NFe();
        // Only the gaps are filled; values the caller set are kept.
        if (inf.chNFe.empty()) inf.chNFe = OnlyNumber(n.infNFe.ID);
        if (inf.CNPJ.empty()) inf.CNPJ = OnlyNumber(n.Emit.CNPJCPF);
        if (inf.tpEvento == teCancelamento && inf.detEvento.nProt.empty()) {
            // The protocol is looked for in the loaded document first, and the authority is asked
            // only when the document has none.
            inf.detEvento.nProt = n.procNFe.nProt;
            if (inf.detEvento.nProt.empty()) {
                // The situation query runs on its own: Consultar(key) would
                // empty the document list the later events of this batch
                // are still matched against.
                TNFeConsulta& c = WebServices().Consulta();
                c.NFeChave(inf.chNFe);
                c.ExtrairEventos = false;
                c.Executar();
                inf.detEvento.nProt = c.Protocolo;
            }
        }
    }
    s.idLote = idLote;
    if (!s.Executar()) s.LevantarErro(s.Msg());
    return true;
}

bool TKitNFe::Cancelamento(const std::string& AJustificativa, std::int64_t ALote) {
    if (FNotasFiscais->Count() == 0) GerarException("ERRO: Nenhuma Nota Fiscal Eletrônica Informada!");
    TNFeConsulta& c = WebServices().Consulta();
    FEventoNFe->Clear();
    for (int i = 0; i < FNotasFiscais->Count(); ++i) {
        NotaFiscal& nota = (*FNotasFiscais)[i];
        const std::string chave = nota.NumID();
        // Clear empties Protocolo before each query, so a document the authority does not know
        // cannot inherit the protocol of the one before it.
        c.Clear();
        c.NFeChave(chave);
        c.ExtrairEventos = false;
        c.Executar();
        // Without the authorisation protocol there is nothing to cancel.
        if (TrimWhitespace(c.Protocolo).empty())
            GerarException("Protocolo de autorização não encontrado para a chave [" + chave + "]: " +
                           std::to_string(c.cStat) + " - " + c.XMotivo);
        TInfEvento& inf = FEventoNFe->Evento.New().InfEvento;
        inf.chNFe = chave;
        inf.CNPJ = OnlyNumber(nota.NFe().Emit.CNPJCPF);
        inf.tpEvento = teCancelamento;
        inf.nSeqEvento = 1;
        inf.dhEvento = Relogio().Agora();
        inf.detEvento.descEvento = "Cancelamento";
        inf.detEvento.nProt = TrimWhitespace(c.Protocolo);
        inf.detEvento.xJust = TrimWhitespace(AJustificativa);
    }
    // With key, CNPJ and protocol filled in above, EnviarEvento finds nothing missing and makes no
    // second situation query.
    return EnviarEvento(ALote);
}

bool TKitNFe::EnviarCartaCorrecao(std::int64_t idLote) {
    FEventoNFe->Clear();
    const TEventoNFe& cartas = FCartaCorrecao->CCe();
    for (int i = 0; i < cartas.Evento.Count(); ++i) {
        const TInfEvento& carta = cartas.Evento[i].InfEvento;
        TInfEvento& inf = FEventoNFe->Evento.New().InfEvento;
        // The whole letter is copied first and then adjusted, so the caller's list in
        // FCartaCorrecao stays as it was.
        inf = carta;
        inf.tpEvento = teCCe;
        if (inf.dhEvento == 0) inf.dhEvento = Relogio().Agora();
        if (inf.detEvento.descEvento.empty()) inf.detEvento.descEvento = "Carta de Correção";
        inf.detEvento.xCondUso(carta.detEvento.xCondUso());
    }
    return EnviarEvento(idLote);
}

void TKitNFe::Inutilizar(const std::string& ACNPJ, const std::string& AJustificativa, int Ano, int Serie,
                         int NumeroInicial, int NumeroFinal) {
    // Mind the argument order: Inutiliza takes the final number before the initial one and the
    // year last. All of them are int, so a swap would compile.
    WebServices().Inutiliza(ACNPJ, AJustificativa, NumeroFinal, NumeroInicial, Serie,
                            std::stoi(ModeloDFToStr(Ajustes().modelo)), Ano);
}

void TKitNFe::ImprimirEvento() {
    if (!FDANFE) GerarException("Componente DANFE não associado.");
    FDANFE->ImprimirEVENTO(nullptr);
}

void TKitNFe::ImprimirInutilizacao() {
    if (!FDANFE) GerarException("Componente DANFE não associado.");
    FDANFE->ImprimirINUTILIZACAO(nullptr);
}

void TKitDFeDANFeReport::ImprimirEVENTO(const pdv::nfe::TNFe*) {
    throw EKitNFeException(NomeClasse() + ": impressão de evento não implementada.");
}

void TKitDFeDANFeReport::ImprimirINUTILIZACAO(const pdv::nfe::TNFe*) {
    throw EKitNFeException(NomeClasse() + ": impressão de inutilização não implementada.");
}

}  // namespace pdv::dfe
