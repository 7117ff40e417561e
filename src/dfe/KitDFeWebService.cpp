/*
 * Runs one fiscal web service call from start to end and pulls elements out of the XML that comes
 * back. Executar drives it: it resolves address and action, lets the concrete service build
 * FPDadosMsg, wraps that into FPEnvelopeSoap, sends it and hands the raw reply in FPRetornoWS to
 * TratarResposta. The steps share these member strings, so their order matters: the envelope
 * copies FPServico and FPDadosMsg at the moment it is built. The owner component supplies
 * settings, clock, logging, file saving and the transport, and several methods tolerate its
 * absence.
 */
#include "dfe/KitDFeWebService.h"

#include <cctype>

#include "dfe/KitDFe.h"
#include "platform/kit/KitStr.h"

namespace pdv::dfe {

namespace {

// Content of <nome ...>...</nome>, or nullopt-like "" with found=false.
bool Conteudo(const std::string& texto, const std::string& textoMin, const std::string& nome,
              std::string& saida) {
    // Searching happens in textoMin and cutting in texto, so both must have the same length and
    // offsets. For cUF in "<cUF>35</cUF>", depois is 4, ini is 4 and fim is 7, so substr(5, 2)
    // gives "35" with its original case kept.
    std::string n = LowerCase(nome);
    size_t pos = 0;
    while ((pos = textoMin.find("<" + n, pos)) != std::string::npos) {
        size_t depois = pos + 1 + n.size();
        // The character after the name must end it; otherwise a search for "inf" would stop at
        // "<infProt>". On a mismatch the scan goes on behind this candidate.
        if (depois < textoMin.size() && (textoMin[depois] == ' ' || textoMin[depois] == '>' ||
                                         textoMin[depois] == '\t' || textoMin[depois] == '\r' ||
                                         textoMin[depois] == '\n')) {
            size_t ini = textoMin.find('>', depois);
            if (ini == std::string::npos) return false;
            // A self-closed tag with attributes or a space has no closing tag to look for. It
            // counts as found with empty content, which differs from the false returned for an
            // absent or unterminated element.
            if (textoMin[ini - 1] == '/') {  // empty element
                saida.clear();
                return true;
            }
            size_t fim = textoMin.find("</" + n + ">", ini);
            if (fim == std::string::npos) return false;
            saida = texto.substr(ini + 1, fim - ini - 1);
            return true;
        }
        pos = depois;
    }
    return false;
}

}  // namespace

// Case-insensitive lookup of the first matching element, content trimmed. The plain name wins over
// a prefixed one. The result "" does not tell an absent element from an empty one.
std::string SeparaDadosElemento(const std::string& texto, const std::string& nome) {
    std::string min = LowerCase(texto);
    std::string saida;
    if (Conteudo(texto, min, nome, saida)) return TrimWhitespace(saida);
    // With a namespace prefix: the first ":" + name, back to its "<".
    size_t p = min.find(":" + LowerCase(nome));
    if (p == std::string::npos) return "";
    // Walking back to the "<" recovers the prefix: for "<ns2:retorno>" and nome "retorno" it
    // yields "ns2", and the second search then uses "ns2:retorno" so that the closing tag matches
    // as well.
    size_t lt = min.rfind('<', p);
    if (lt == std::string::npos) return "";
    std::string prefixado = texto.substr(lt + 1, p - lt - 1) + ":" + nome;
    if (Conteudo(texto, min, prefixado, saida)) return TrimWhitespace(saida);
    return "";
}

// Tries the names in the given order, so put the preferred one first. An element that is present
// but empty is passed over just like a missing one.
std::string SeparaDadosLista(const std::string& texto, const std::vector<std::string>& nomes) {
    for (const auto& n : nomes) {
        std::string r = SeparaDadosElemento(texto, n);
        if (!r.empty()) return r;
    }
    return "";
}

TDFeWebService::TDFeWebService(TKitDFe* AOwner) : FPDFeOwner(AOwner) {
    FPSoapVersion = "soap12";
    FPHeaderElement = "nfeCabecMsg";
    FPBodyElement = "nfeDadosMsg";
    // The prefix declared here must match FPSoapVersion, which MontarEnvelopeSoap puts before
    // Envelope, Header and Body. A service that changes one has to change the other, or the
    // envelope uses an undeclared prefix.
    FPSoapEnvelopeAtributtes =
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"";
    FPValidateReturnCode = true;
    // Qualified because a derived override could not run yet while the base is being constructed.
    TDFeWebService::Clear();
}

// Drops the data of the previous call so that an instance can be run again. URL, service, action
// and envelope are left as they are; PrepararServico and MontarEnvelopeSoap replace them later.
void TDFeWebService::Clear() {
    FPDadosMsg.clear();
    FPRetornoWS.clear();
    FPRetWS.clear();
    FPMsg.clear();
    FPTransmitido = false;
    if (IntegradorAtivo()) FPDFeOwner->Integrador()->Clear();
}

bool TDFeWebService::IntegradorAtivo() const {
    return FPDFeOwner && FPDFeOwner->Integrador();
}

// Has to run before TransmitirPeloIntegrador, which adds "dados" to the same object; the Clear
// here starts the parameter set afresh.
void TDFeWebService::PrepararIntegrador() {
    if (!IntegradorAtivo()) return;
    TKitIntegrador* i = FPDFeOwner->Integrador();
    i->Clear();
    i->SetParametro("versaoDados", FPVersaoServico);
    i->SetParametro("cUF", std::to_string(FPDFeOwner->AjustesServico().ufCodigo));
}

void TDFeWebService::RegistrarLog(const std::string& Msg, bool Exibir) {
    if (Msg.empty() || !FPDFeOwner) return;
    bool tratado = false;
    FPDFeOwner->FazerLog(Msg, tratado);
    // No message box in this build: WebServices.Visualizar has nothing to show on.
    (void)Exibir;
}

// With an owner, GerarException decides what happens, and if it returns, so does this method; code
// after a call must therefore cope with being reached. Without an owner it throws, joining Msg and
// the text of E with a line break, or using the text of E alone when Msg is empty.
void TDFeWebService::LevantarErro(const std::string& Msg, const std::exception* E) {
    if (FPDFeOwner) {
        FPDFeOwner->GerarException(Msg, E);
        return;
    }
    std::string m = Msg;
    if (E) m = m.empty() ? std::string(E->what()) : m + "\r\n" + E->what();
    throw EKitDFeException(m);
}

void TDFeWebService::PrepararServico() {
    Clear();
    DefinirURL();
    if (FPURL.empty()) LevantarErro(std::string("URL não definida para: ") + NomeClasse());
    // The fiscal services take only TLS addresses: a table entry or a file
    // beside the program must not send documents in the clear.
    if (!FPURL.empty() && LowerCase(FPURL).rfind("https://", 0) != 0)
        LevantarErro("Endereço do serviço não usa https: " + FPURL);
    DefinirServicoEAction();
    if (FPServico.empty()) LevantarErro(std::string("Servico não definido para: ") + NomeClasse());
    if (FPSoapAction.empty())
        LevantarErro(std::string("SoapAction não definido para: ") + NomeClasse());
    // "*" is how a service states that its action is intentionally blank: it gets past the
    // emptiness check above and is then sent as an empty string.
    if (FPSoapAction == "*") FPSoapAction.clear();
}

void TDFeWebService::AssinarDadosMsg(const std::string& xml, const std::string& docElement,
                                     const std::string& infElement, const std::string& prefixoErro,
                                     const std::string& SignatureNode, const std::string& SelectionNamespaces,
                                     const std::string& IdSignature, const std::string& IdAttr,
                                     const std::string& IdSignatureValue) {
    // If signing throws, the assignment never happens and FPDadosMsg keeps its earlier value. The
    // error is reported with prefixoErro in front of the signer's own message.
    try {
        FPDadosMsg = FPDFeOwner->SSL().Assinar(xml, docElement, infElement, SignatureNode, SelectionNamespaces,
                                               IdSignature, IdAttr, IdSignatureValue);
    } catch (const std::exception& e) {
        LevantarErro(prefixoErro, &e);
    }
}

// Like the other fallbacks below, this reports an error naming the class, so a service that lacks
// its own version is noticed at its first run.
void TDFeWebService::DefinirServicoEAction() {
    FPServico.clear();
    FPSoapAction.clear();
    LevantarErro(std::string("DefinirServicoEAction não implementado para: ") + NomeClasse());
}

void TDFeWebService::DefinirURL() {
    LevantarErro(std::string("DefinirURL não implementado para: ") + NomeClasse());
}

void TDFeWebService::DefinirDadosMsg() {
    FPDadosMsg.clear();
    LevantarErro(std::string("DefinirDadosMsg não implementado para: ") + NomeClasse());
}

bool TDFeWebService::TratarResposta() {
    LevantarErro(std::string("TratarResposta não implementado para: ") + NomeClasse());
    return false;
}

// Needed only by services that send a SOAP header: MontarCabecalhoSoap calls it, and an empty
// FPHeaderElement skips that path altogether.
std::string TDFeWebService::GerarVersaoDadosSoap() {
    LevantarErro(std::string("GerarVersaoDadosSoap não implementado para: ") + NomeClasse());
    return "";
}

std::string TDFeWebService::GerarCodigoUFSoap() {
    int uf = FPDFeOwner ? FPDFeOwner->AjustesServico().ufCodigo : 0;
    return "<cUF>" + std::to_string(uf) + "</cUF>";
}

std::string TDFeWebService::MontarCabecalhoSoap() {
    return GerarCodigoUFSoap() + GerarVersaoDadosSoap();
}

std::string TDFeWebService::ObterUrlWsdl() {
    return (FPDFeOwner ? FPDFeOwner->GetNameSpaceURI() : std::string()) + "/wsdl/";
}

// Timestamp in the owner's clock, or the machine's without an owner: 5 March 2024, 14:07:09
// becomes "20240305140709". It is read anew on every call, so the request and response files of
// one run can carry different prefixes.
std::string TDFeWebService::PrefixoArquivos() {
    TDateTime agora = FPDFeOwner ? FPDFeOwner->Relogio().Agora() : Now();
    auto p = DecodeDateTime(agora);
    char b[32];
    std::snprintf(b, sizeof b, "%04d%02d%02d%02d%02d%02d", p.year, p.month, p.day, p.hour,
                  p.minute, p.second);
    return b;
}

// FPDadosMsg goes in as it stands, without escaping, so it must be well-formed XML with no
// declaration of its own. Header and body elements both take FPServico as default namespace.
void TDFeWebService::MontarEnvelopeSoap() {
    const std::string& P = FPSoapVersion;
    std::string e = "<" + P + ":Envelope " + FPSoapEnvelopeAtributtes + ">";
    if (!FPHeaderElement.empty())
        e += "<" + P + ":Header><" + FPHeaderElement + " xmlns=\"" + FPServico + "\">" +
             MontarCabecalhoSoap() + "</" + FPHeaderElement + "></" + P + ":Header>";
    e += "<" + P + ":Body><" + FPBodyElement + " xmlns=\"" + FPServico + "\">" + FPDadosMsg +
         "</" + FPBodyElement + "></" + P + ":Body></" + P + ":Envelope>";
    FPEnvelopeSoap = e;
}

// Called before transmission, so the request is on disk even when sending fails. An empty FPArqEnv
// turns saving off for the service. The general setting stores the bare message, the web service
// setting the whole envelope under a "-soap" name.
void TDFeWebService::GravarArquivosEnvio() {
    if (FPArqEnv.empty() || !FPDFeOwner) return;
    TDFeAjustesServico a = FPDFeOwner->AjustesServico();
    if (!a.salvarGeral && !a.salvarWebServices) return;
    std::string prefixo = PrefixoArquivos();
    bool assinado = LowerCase(FPDadosMsg).find("<signature") != std::string::npos;
    if (a.salvarGeral) FPDFeOwner->Gravar(prefixo + "-" + FPArqEnv + ".xml", FPDadosMsg, "", assinado);
    if (a.salvarWebServices)
        FPDFeOwner->Gravar(prefixo + "-" + FPArqEnv + "-soap.xml", FPEnvelopeSoap, "",
                           LowerCase(FPEnvelopeSoap).find("<signature") != std::string::npos);
}

// Counterpart for the reply: FPRetWS under the general setting, the raw FPRetornoWS under the web
// service one. Executar also calls it when handling the reply failed, so FPRetWS may still be
// empty then.
void TDFeWebService::GravarArquivosResposta() {
    if (FPArqResp.empty() || !FPDFeOwner) return;
    TDFeAjustesServico a = FPDFeOwner->AjustesServico();
    if (!a.salvarGeral && !a.salvarWebServices) return;
    std::string prefixo = PrefixoArquivos();
    if (a.salvarGeral) FPDFeOwner->Gravar(prefixo + "-" + FPArqResp + ".xml", FPRetWS, "", true);
    if (a.salvarWebServices)
        FPDFeOwner->Gravar(prefixo + "-" + FPArqResp + "-soap.xml", FPRetornoWS, "", true);
}

// Throws directly instead of going through LevantarErro, so it cannot return with FPRetWS empty.
// The raw reply, if there is one, is appended to help diagnosis.
void TDFeWebService::ExigirResposta() {
    if (!FPRetWS.empty()) return;
    std::string m = "Erro ao obter resposta do webservice.";
    if (!FPRetornoWS.empty()) m += "\r\n" + FPRetornoWS;
    throw EKitDFeException(m);
}

namespace {

}  // namespace

// Requires an active integrator, which TransmitirEnvelope checks first. The envelope travels as
// Base64 in "dados".
std::string TDFeWebService::TransmitirPeloIntegrador(const std::string& envelope) {
    TKitIntegrador* i = FPDFeOwner->Integrador();
    i->SetParametro("dados", CodificarBase64(envelope));
    std::string saida;
    i->Enviar(true, saida);
    const auto& r = i->Respostas();
    // Fewer than two fields is an unusable answer. Two to five fields are treated as a failure
    // whose message is in field 1. From six on, field 5 holds the reply, either Base64 or plain
    // text.
    if (r.size() < 2) throw EKitDFeException("Resposta do Integrador inválida");
    if (r.size() < 6) throw EKitDFeException(r[1]);
    const std::string& bruto = r[5];
    return IsBase64(bruto) ? DecodificarBase64(bruto) : bruto;
}

void TDFeWebService::TransmitirEnvelope() {
    FPRetWS.clear();
    FPRetornoWS.clear();
    TKitDFe* dono = FPDFeOwner;
    if (!dono) throw EKitDFeException("Componente não associado ao serviço");
    TDFeAjustesServico a = dono->AjustesServico();
    TDFeTransporteHTTP* transp = dono->Transporte();
    // Expiry is checked before anything is sent, and only with a configured certificate, the
    // option switched on and a transport to ask. A zero date means no known expiry and lets the
    // call go on.
    if (a.certificadoConfigurado && a.verificarValidade && transp) {
        TDateTime venc = transp->CertDataVenc();
        if (!IsZeroDate(venc) && dono->Relogio().Agora() > venc)
            throw EKitDFeException("Data de Validade do Certificado já expirou: " +
                                   FormatBrDate(venc));
    }
    // A local copy, so the declaration added below reaches the wire but not FPEnvelopeSoap, the
    // saved file or OnTransmitted. An empty MIME type is treated as XML. Envelopes containing a
    // signature are sent unchanged, as are those that declare UTF-8 in their first 60 characters.
    std::string envelope = FPEnvelopeSoap;
    std::string mime = LowerCase(FPMimeType);
    if ((mime.empty() || mime.find("xml") != std::string::npos) && !envelope.empty() &&
        LowerCase(envelope).find("<signature") == std::string::npos &&
        LowerCase(envelope.substr(0, 60)).find("encoding=\"utf-8\"") == std::string::npos)
        envelope = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + envelope;

    // Set before the first attempt, so it means that sending was tried, not that it succeeded.
    FPTransmitido = true;
    // Leaves on success, on a handled error or by throwing; only retentar starts another pass.
    // There is no limit on attempts here, so the OnTransmitError handler must stop asking at some
    // point. The codes are declared inside the loop and start at 0 on each pass.
    for (;;) {
        int http = 0, interno = 0;
        try {
            // An OnTransmit handler replaces both other routes, and the integrator comes before
            // the HTTP transport. The handler signals failure through a nonzero interno, which is
            // turned into an exception to share the error path below.
            if (dono->OnTransmit) {
                dono->OnTransmit(envelope, FPURL, FPSoapAction, FPMimeType, FPRetornoWS, http,
                                 interno);
                if (interno != 0) throw EKitDFeException("Erro ao Transmitir");
            } else if (IntegradorAtivo()) {
                FPRetornoWS = TransmitirPeloIntegrador(envelope);
            } else {
                if (!transp) throw EKitDFeException("Transporte HTTP não configurado");
                try {
                    FPRetornoWS = transp->Enviar(envelope, FPURL, FPSoapAction, FPMimeType,
                                                 FPAuthorizationHeader, FPValidateReturnCode);
                } catch (...) {
                    // The codes are fetched before rethrowing because the outer handler passes
                    // them to OnTransmitError and recognises a timeout by interno.
                    http = transp->HTTPResultCode();
                    interno = transp->InternalErrorCode();
                    throw;
                }
            }
            return;
        } catch (const std::exception& e) {
            bool retentar = false, tratado = false;
            if (dono->OnTransmitError)
                dono->OnTransmitError(http, interno, FPURL, envelope, FPSoapAction, retentar,
                                      tratado);
            // A timeout outranks both answers of the handler: it is neither retried nor treated as
            // handled, even if the handler asked for that.
            if (interno == kErroTimeOut) throw EKitDFeExceptionTimeOut("Connection Time Out");
            if (retentar) continue;
            // A handled error returns normally with an empty reply, so Executar still calls
            // TratarResposta, which must cope with that.
            if (tratado) {
                FPRetornoWS.clear();
                return;
            }
            throw;
        }
    }
}

bool TDFeWebService::Executar() {
    RegistrarLog(std::string("Inicio ") + NomeClasse());
    PrepararServico();
    bool resultado = false;
    // Calls EncerrarServico on every exit from here on, exceptions included. A failure in
    // PrepararServico comes earlier and skips it. Since it runs in a destructor, EncerrarServico
    // must not let an exception escape, or the program terminates.
    struct Encerrar {
        TDFeWebService* s;
        ~Encerrar() { s->EncerrarServico(); }
    } encerrar{this};
    // Data, envelope and request files are produced outside the try below, so their exceptions go
    // to the caller without the "ERRO:" log entry or the TextoErroServico wrapping.
    DefinirDadosMsg();
    if (IntegradorAtivo()) PrepararIntegrador();
    MontarEnvelopeSoap();
    GravarArquivosEnvio();
    try {
        TransmitirEnvelope();
        try {
            resultado = TratarResposta();
            if (FPDFeOwner && FPDFeOwner->OnTransmitted)
                FPDFeOwner->OnTransmitted(
                    FPEnvelopeSoap,
                    FPDFeOwner->Transporte() ? FPDFeOwner->Transporte()->HTTPResultCode() : 0);
        } catch (...) {
            // Logs and saves the reply even when TratarResposta or the OnTransmitted handler
            // throws, so a reply that could not be processed is still kept for inspection.
            RegistrarLog(TextoLogResposta(), true);
            GravarArquivosResposta();
            throw;
        }
        RegistrarLog(TextoLogResposta(), true);
        GravarArquivosResposta();
    } catch (const EKitDFeException& e) {
        bool tratado = false;
        if (FPDFeOwner) FPDFeOwner->FazerLog(std::string("ERRO: ") + e.what(), tratado);
        // If the log handler marks the error as handled, it is swallowed and resultado is
        // returned: false when sending or TratarResposta threw, but the value TratarResposta gave
        // when only OnTransmitted failed.
        if (!tratado) throw;
    } catch (const std::exception& e) {
        resultado = false;
        // Other exceptions are reported with the service's own error text. If GerarException
        // returns instead of throwing, the caller receives false.
        LevantarErro(TextoErroServico(e), &e);
    }
    return resultado;
}

}  // namespace pdv::dfe
