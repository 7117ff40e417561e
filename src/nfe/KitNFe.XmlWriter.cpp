// NF-e/NFC-e XML writer: frame (NFe, infNFe, infNFeSupl, Signature, nfeProc),
// identification (ide, NFref), parties and places (emit, avulsa, dest,
// retirada, entrega, autXML, agropecuario), items (det, prod and its detail
// groups) and the imposto header that chooses the item's tax groups.

#include "nfe/KitNFe.XmlWriter.h"

#include <cmath>
#include <cstdio>

#include "nfe/KitNFe.XmlWriter.Util.h"

namespace pdv::nfe {

namespace {
// Given to the nfeProc and NFe elements that GerarXml creates through Document();
// GerarXmlSuplementoEAssinatura uses it for its NFe root too.
constexpr const char* kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";
// The text ends in a blank because AlertaOcorrencias appends the limit straight after it, so a
// limit of 999 gives "... permitido - Máximo 999".
constexpr const char* kMaxOcorrencias = "Número de ocorrências maior que o máximo permitido - Máximo ";
}  // namespace

TNFeXmlWriter::TNFeXmlWriter(TNFe& nfe) : TKitXmlWriter(), FNFe(nfe) {
    // Keeps a typed pointer to the options object owned by the base, so Opcoes() needs no cast on
    // each call. The static_cast is unchecked: it is valid only while the base holds an object of
    // the type made by CriarOpcoesEscrita, and the pointer would dangle if the base ever replaced
    // that object.
    FOpcoesNFe = &static_cast<TNFeXmlWriterOptions&>(TKitXmlWriter::Opcoes());
}

TNFeXmlWriter::~TNFeXmlWriter() = default;

std::unique_ptr<TKitXmlWriterOptions> TNFeXmlWriter::CriarOpcoesEscrita() {
    // Supplies the NF-e flavour of the options. The constructor casts the base's options to this
    // same type, so a change of the type made here has to be matched there.
    return std::make_unique<TNFeXmlWriterOptions>();
}

TNFeXmlWriterOptions& TNFeXmlWriter::Opcoes() { return *FOpcoesNFe; }

// Strips the "NFe" prefix by keeping only the digits of the ID, so "NFe" plus a 44-digit key
// becomes that key followed by "-nfe.xml". GerarXml is what fills the ID; called earlier, this
// uses whatever the model already holds, and an empty ID gives just "-nfe.xml".
std::string TNFeXmlWriter::ObterNomeArquivo() { return util::SoNumeros(FNFe.infNFe.ID) + "-nfe.xml"; }

bool TNFeXmlWriter::Versao(double minimo) const { return FNFe.infNFe.Versao >= minimo - 1e-9; }

std::string TNFeXmlWriter::DataHoraFuso(TDateTime dt, std::optional<int> fuso) const {
    // An offset stored with the date wins; without one the offset is derived from the issuer's
    // state in Ide.cUF. Testing the optional itself, not its value, keeps an explicit offset of 0
    // from being mistaken for "not given".
    if (fuso) return pdv::FormatIsoDateTimeOffset(dt, *fuso);
    return util::DataHoraComFuso(dt, FNFe.Ide.cUF);
}

void TNFeXmlWriter::AlertaOcorrencias(const char* id, const char* tag, int max, const char* desc) {
    // Only reports the excess. The callers still write every element of the list, so a document
    // over the limit is complete but carries an alert.
    Alerta(id, tag, std::string(kMaxOcorrencias) + std::to_string(max), desc);
}

// ---- field helpers -------------------------------------------------------

TNFeXmlWriter::No TNFeXmlWriter::Campo(TKitTipoCampo t, const char* id, const char* tag, int min, int max,
                                       int occ, const std::string& v, const char* desc, bool tratar) {
    // The Campo overloads differ only in how the value enters TKitValor; formatting, size checks
    // and the treatment of optional fields are left to GerarCampo. The two text overloads also let
    // the caller choose tratar, while the number and date forms fix it to true.
    return GerarCampo(t, id, tag, min, max, occ, TKitValor(v), desc, tratar, "");
}

TNFeXmlWriter::No TNFeXmlWriter::Campo(TKitTipoCampo t, const char* id, const char* tag, int min, int max,
                                       int occ, const char* v, const char* desc, bool tratar) {
    return GerarCampo(t, id, tag, min, max, occ, TKitValor(v), desc, tratar, "");
}

TNFeXmlWriter::No TNFeXmlWriter::Campo(TKitTipoCampo t, const char* id, const char* tag, int min, int max,
                                       int occ, int v, const char* desc) {
    return GerarCampo(t, id, tag, min, max, occ, TKitValor(v), desc, true, "");
}

TNFeXmlWriter::No TNFeXmlWriter::Campo(TKitTipoCampo t, const char* id, const char* tag, int min, int max,
                                       int occ, Currency v, const char* desc) {
    return GerarCampo(t, id, tag, min, max, occ, TKitValor(v), desc, true, "");
}

TNFeXmlWriter::No TNFeXmlWriter::CampoData(TKitTipoCampo t, const char* id, const char* tag, int min, int max,
                                           int occ, TDateTime v, const char* desc) {
    // One TDateTime can be written as a date or as a time, depending on the field type passed:
    // GerarIde sends dSaiEnt with tcDat and hSaiEnt with tcHor.
    return GerarCampo(t, id, tag, min, max, occ, TKitValor(v), desc, true, "");
}

// Returns a detached node owned by the caller. It joins the document only when Anexar moves it
// into a parent; a node that is not attached is destroyed with its No.
TNFeXmlWriter::No TNFeXmlWriter::Elemento(const char* nome) { return CriarElementoPadrao(nome, "", ""); }

void TNFeXmlWriter::Anexar(TKitXmlElemento* pai, No filho) {
    // A null child means "nothing to write", and this test is what lets group methods return
    // nullptr for an absent group without each caller having to check. The order of the Anexar
    // calls is the order of the elements in the XML, which the NF-e schema fixes, so calls must
    // not be rearranged freely.
    if (filho) pai->AppendChild(std::move(filho));
}

void TNFeXmlWriter::Anexar(TKitXmlElemento* pai, Lista filhos) {
    // Moves the nodes in list order and skips null entries; an empty list adds nothing. The list
    // is taken by value, so callers pass a temporary or move their own, as GerarInfNFe does with
    // the payments.
    for (auto& f : filhos)
        if (f) pai->AppendChild(std::move(f));
}

void TNFeXmlWriter::Alerta(const std::string& id, const std::string& tag, const std::string& msg,
                           const std::string& desc) {
    // Reporting does not interrupt the writing: the callers here carry on after an alert, so one
    // run can gather several problems.
    RegistrarAlerta(id, tag, msg, desc);
}

// ---- frame -------------------------------------------------------------

bool TNFeXmlWriter::GerarXml() {
    // State of an earlier run on the same writer is dropped first, otherwise old alerts would make
    // this run return false.
    FpGerarGrupoIBSCBSTot = false;
    ListaDeAlertas.clear();

    // The formats depend on the version and must be set before any field is generated. Layout 1.10
    // gets tcDe2 and tcDe4, 2.00 gets tcDe2 and tcDe10, and 3.10 or later gets tcDe4 and tcDe10.
    // GerarProd uses FormatoValor10ou4 for the unit prices.
    FpUsar_tcDe4 = Versao(3.10);
    FormatoValor4ou2 = FpUsar_tcDe4 ? tcDe4 : tcDe2;
    FormatoValor10ou4 = Versao(2.00) ? tcDe10 : tcDe4;

    // When the avulsa group carries a CNPJ, that CNPJ goes into the access key in place of the
    // issuer's document.
    const std::string cnpj = !FNFe.Avulsa.CNPJ.empty() ? FNFe.Avulsa.CNPJ : FNFe.Emit.CNPJCPF;
    // The key needs the numeric code of the emission type, which is read back from its text form.
    // The enum's own ordinal is not used, so reordering the enum does not alter keys as long as
    // TpEmisToStr stays right.
    const int tpEmis = std::atoi(TpEmisToStr(FNFe.Ide.tpEmis).c_str());
    FpChaveNFe = util::GerarChaveAcesso(FNFe.Ide.cUF, FNFe.Ide.dEmi, cnpj, FNFe.Ide.serie,
                                        FNFe.Ide.nNF, tpEmis, FNFe.Ide.cNF, FNFe.Ide.modelo);
    // The results are written back into the model before ide is generated, because GerarIde prints
    // cNF and cDV from there and GerarInfNFe prints the ID. When cNF came in as 0 this stores the
    // drawn code, so a later run with the same data builds the same key instead of drawing again.
    FNFe.infNFe.ID = "NFe" + FpChaveNFe;
    FNFe.Ide.cDV = util::ExtrairDigitoChaveAcesso(FNFe.infNFe.ID);
    FNFe.Ide.cNF = util::ExtrairCodigoNumericoChaveAcesso(FNFe.infNFe.ID);

    Document().Clear();
    // The protocol number alone decides the shape. With it the root is nfeProc holding NFe and
    // then protNFe; without it NFe is itself the root and both pointers name the same element.
    const bool comProtocolo = !FNFe.procNFe.nProt.empty();
    TKitXmlElemento* raiz = nullptr;
    TKitXmlElemento* nfe = nullptr;
    if (comProtocolo) {
        raiz = Document().SetRoot(Document().CreateElement("nfeProc", kNamespaceNFe, ""));
        raiz->SetAttribute("versao", util::FormatarVersao(FNFe.infNFe.Versao));
        nfe = raiz->AppendChild(Document().CreateElement("NFe", kNamespaceNFe, ""));
    } else {
        raiz = nfe = Document().SetRoot(Document().CreateElement("NFe", kNamespaceNFe, ""));
    }

    // infNFe has to go in first, as the supplement and the signature are appended to the same NFe
    // element and must follow it.
    Anexar(nfe, GerarInfNFe());

    GerarSuplementoEAssinatura(nfe);

    // Attached to the root, not to NFe: the protocol is a sibling that comes after the signed
    // note.
    if (comProtocolo) Anexar(raiz, GerarProtNFe());
    // False means that alerts were collected, not that the document is missing; the tree has been
    // built either way.
    return ListaDeAlertas.empty();
}

// infNFeSupl and Signature, the children of NFe that follow infNFe.
void TNFeXmlWriter::GerarSuplementoEAssinatura(TKitXmlElemento* nfe) {
    // An empty qrCode drops the whole group, urlChave included.
    if (!FNFe.infNFeSupl.qrCode.empty()) {
        std::string qr = FNFe.infNFeSupl.qrCode;
        // An address without the "?p=" form is wrapped in CDATA, since its parameters may be
        // joined by ampersands that are not allowed bare in XML text. Both this field and urlChave
        // are passed with tratar false; treating the text as ordinary content would break the
        // CDATA markers.
        if (qr.find("?p=") == std::string::npos) qr = "<![CDATA[" + qr + "]]>";
        TKitXmlElemento* supl = nfe->AddChild("infNFeSupl");
        Anexar(supl, Campo(tcStr, "ZX02", "qrCode", 60, 1000, 1, qr,
                           "Texto com o QR-Code impresso no DANFE NFC-e.", false));
        if (Versao(4.00))
            Anexar(supl, Campo(tcStr, "ZX03", "urlChave", 21, 85, 1, FNFe.infNFeSupl.urlChave,
                               "URL de consulta por chave de acesso a ser impressa no DANFE NFC-e",
                               false));
    }

    const auto& sig = FNFe.signature;
    // The two flags are not opposites. With a DigestValue but no certificate, for example, both
    // are false, so a half-filled signature is written neither under taSomenteSeAssinada nor under
    // taSomenteParaNaoAssinada; only taSempre writes it.
    const bool assinada = !sig.DigestValue.empty() && !sig.SignatureValue.empty() &&
                          !sig.X509Certificate.empty();
    const bool semNada = sig.DigestValue.empty() && sig.SignatureValue.empty() &&
                         sig.X509Certificate.empty();
    bool gerarAssinatura = false;
    switch (Opcoes().GerarTagAssinatura) {
        case taSempre: gerarAssinatura = true; break;
        case taNunca: gerarAssinatura = false; break;
        case taSomenteSeAssinada: gerarAssinatura = assinada; break;
        case taSomenteParaNaoAssinada: gerarAssinatura = semNada; break;
    }
    if (gerarAssinatura) {
        // The reference must name the Id attribute of infNFe exactly. The ID is reduced to digits
        // and given its prefix again, so an ID stored with or without "NFe" leads to the same URI.
        // It is set in the model before GerarAssinatura reads it.
        FNFe.signature.URI = "#NFe" + util::SoNumeros(FNFe.infNFe.ID);
        Anexar(nfe, GerarAssinatura(FNFe.signature));
    }
}

bool TNFeXmlWriter::GerarXmlSuplementoEAssinatura() {
    // Builds an NFe that holds only the supplement and the signature, replacing whatever document
    // and alerts the writer had. No key is computed here, so infNFe.ID must already be filled when
    // a signature is to be written, or the URI would be just "#NFe".
    ListaDeAlertas.clear();
    Document().Clear();
    GerarSuplementoEAssinatura(Document().SetRoot(Document().CreateElement("NFe", kNamespaceNFe, "")));
    return ListaDeAlertas.empty();
}

TNFeXmlWriter::No TNFeXmlWriter::GerarInfNFe() {
    No inf = Elemento("infNFe");
    // Relies on GerarXml having stored the new ID already; the signature's URI points at this
    // attribute.
    inf->SetAttribute("Id", FNFe.infNFe.ID);
    inf->SetAttribute("versao", util::FormatarVersao(FNFe.infNFe.Versao));

    Anexar(inf, GerarIde());
    Anexar(inf, GerarEmit());
    Anexar(inf, GerarAvulsa());
    // For model 65 the recipient is optional and appears only when it has a document, a foreign
    // identification or the state "EX". For every other model the group is always written, so
    // missing recipient data shows up in its fields.
    if (!FNFe.Dest.CNPJCPF.empty() || !FNFe.Dest.idEstrangeiro.empty() ||
        FNFe.Dest.EnderDest.UF == "EX" || FNFe.Ide.modelo != 65)
        Anexar(inf, GerarDest());
    Anexar(inf, GerarRetirada());
    Anexar(inf, GerarEntrega());
    Anexar(inf, GerarAutXML());
    Anexar(inf, GerarDet());
    Anexar(inf, GerarTotal());
    Anexar(inf, GerarTransp());
    Anexar(inf, GerarCobr());
    // Payments exist from layout 3.00 for models other than 55 and from 4.00 for all of them. A
    // model 55 note in layout 3.10 therefore has none.
    if ((Versao(3.00) && FNFe.Ide.modelo != 55) || Versao(4.00)) {
        Lista pags = GerarPag();
        // In 4.00 a single payment element is attached, the front of the list; the empty test
        // guards front(), which is undefined on an empty list. Earlier layouts attach the whole
        // list as repeated elements.
        if (Versao(4.00)) {
            if (!pags.empty()) Anexar(inf, std::move(pags.front()));
        } else {
            Anexar(inf, std::move(pags));
        }
    }
    Anexar(inf, GerarInfIntermed());
    Anexar(inf, GerarInfAdic());
    Anexar(inf, GerarExporta());
    Anexar(inf, GerarCompra());
    Anexar(inf, GerarCana());
    if (Versao(4.00)) Anexar(inf, GerarInfRespTec());
    Anexar(inf, GerarAgropecuario());
    return inf;
}

// ---- ide ---------------------------------------------------------------

TNFeXmlWriter::No TNFeXmlWriter::GerarIde() {
    const TIde& ide = FNFe.Ide;
    No e = Elemento("ide");
    Anexar(e, Campo(tcInt, "B02", "cUF", 2, 2, 1, ide.cUF, "Código IBGE da UF"));
    // The pattern used throughout: the field is written first and its content checked afterwards,
    // so an invalid code still appears in the XML and is reported beside it.
    if (!util::ValidarCodigoUF(ide.cUF)) Alerta("B02", "cUF", util::kInvalido, "Código IBGE da UF");
    Anexar(e, Campo(tcInt, "B03", "cNF", 8, 8, 1, ide.cNF, "Código do Documento Fiscal"));
    Anexar(e, Campo(tcStr, "B04", "natOp", 1, 60, 1, ide.natOp, "Descrição da Natureza da Operação"));
    // The payment indicator left ide in layout 4.00, so it is written for older versions only.
    if (!Versao(4.00))
        Anexar(e, Campo(tcStr, "B05", "indPag", 1, 1, 1, IndicadorPagamentoToStr(ide.indPag),
                        "Indicador da forma de pagamento"));
    Anexar(e, Campo(tcInt, "B06", "mod", 2, 2, 1, ide.modelo, "Modelo do Documento Fiscal"));
    Anexar(e, Campo(tcInt, "B07", "serie", 1, 3, 1, ide.serie, "Série do Documento Fiscal"));
    Anexar(e, Campo(tcInt, "B08", "nNF", 1, 9, 1, ide.nNF, "Numero do Documento Fiscal"));
    // From 3.00 the dates are one text with time and offset, such as 2024-05-10T14:30:00-03:00,
    // which is exactly the 25 characters asked for. Older layouts write plain dates and put the
    // exit time in a field of its own.
    if (Versao(3.00)) {
        Anexar(e, Campo(tcStr, "B09", "dhEmi", 25, 25, 1, DataHoraFuso(ide.dEmi, ide.dEmiFuso), "Data de emissão"));
        // The exit date is kept out of model 65 and out of notes where it was not filled; a zero
        // date would otherwise be formatted as a real moment.
        if (ide.modelo == 55 && ide.dSaiEnt != 0)
            Anexar(e, Campo(tcStr, "B10", "dhSaiEnt", 25, 25, 0, DataHoraFuso(ide.dSaiEnt, ide.dSaiEntFuso),
                            "Data de saída ou entrada da mercadoria/produto"));
    } else {
        Anexar(e, CampoData(tcDat, "B09", "dEmi", 10, 10, 1, ide.dEmi, "Data de emissão"));
        Anexar(e, CampoData(tcDat, "B10", "dSaiEnt", 10, 10, 0, ide.dSaiEnt,
                            "Data de saída ou entrada da mercadoria/produto"));
        // The time has meaning only with its date, so it is tested by dSaiEnt and not by hSaiEnt;
        // a filled hour alone writes nothing.
        if (ide.dSaiEnt > 0)
            Anexar(e, CampoData(tcHor, "B10a", "hSaiEnt", 8, 8, 0, ide.hSaiEnt,
                                "Hora de saída ou entrada da mercadoria/produto"));
    }
    Anexar(e, CampoData(tcDat, "B09", "dPrevEntrega", 10, 10, 0, ide.dPrevEntrega,
                        "Data de previsão de entrega"));
    Anexar(e, Campo(tcStr, "B11", "tpNF", 1, 1, 1, TipoNFeToStr(ide.tpNF), "Tipo do Documento Fiscal"));
    if (Versao(3.00))
        Anexar(e, Campo(tcStr, "B11a", "idDest", 1, 1, 1, DestinoOperacaoToStr(ide.idDest),
                        "Destino da Operação"));
    Anexar(e, Campo(tcInt, "B12", "cMunFG", 7, 7, 1, ide.cMunFG, "Código do Município FG"));
    if (!util::ValidarCodigoMunicipio(ide.cMunFG))
        Alerta("B12", "cMunFG", util::kInvalido, "Código do Município FG");
    // Zero means the municipality of consumption was not given; skipping both steps avoids an
    // alert for a field that is optional.
    if (ide.cMunFGIBS > 0) {
        Anexar(e, Campo(tcInt, "B12a", "cMunFGIBS", 7, 7, 0, ide.cMunFGIBS,
                        "Código do Município de consumo, fato gerador do IBS / CBS"));
        if (!util::ValidarCodigoMunicipio(ide.cMunFGIBS))
            Alerta("B12a", "cMunFGIBS", util::kInvalido,
                   "Código do Município de consumo, fato gerador do IBS / CBS");
    }
    // The references sit at two places depending on the layout: here, before tpImp, below 3.00,
    // and after the contingency data from 3.00 on. The two conditions are complementary, so the
    // list is written exactly once.
    if (!Versao(3.00)) Anexar(e, GerarNFref());
    Anexar(e, Campo(tcStr, "B21", "tpImp", 1, 1, 1, TipoImpressaoToStr(ide.tpImp),
                    "Formato de Impressão do Documento Auxiliar"));
    Anexar(e, Campo(tcStr, "B22", "tpEmis", 1, 1, 1, TpEmisToStr(ide.tpEmis), "Tipo de Emissão"));
    Anexar(e, Campo(tcInt, "B23", "cDV", 1, 1, 1, ide.cDV, "Digito Verificador"));
    Anexar(e, Campo(tcStr, "B24", "tpAmb", 1, 1, 1, TpAmbToStr(ide.tpAmb), "Identificação do Ambiente"));
    Anexar(e, Campo(tcStr, "B25", "finNFe", 1, 1, 1, FinNFeToStr(ide.finNFe), "Finalidade de emissão da NFe"));
    // The debit and credit types are tied to the matching purpose, so a value left in the model
    // for another purpose is not written.
    if (Versao(4.00) && ide.finNFe == fnDebito)
        Anexar(e, Campo(tcStr, "B25a", "tpNFDebito", 2, 2, 0, TpNFDebitoToStr(ide.tpNFDebito),
                        "Tipo de Nota de Débito"));
    if (Versao(4.00) && ide.finNFe == fnCredito)
        Anexar(e, Campo(tcStr, "B25b", "tpNFCredito", 2, 2, 0, TpNFCreditoToStr(ide.tpNFCredito),
                        "Tipo de Nota de Crédito"));
    if (Versao(3.00)) {
        Anexar(e, Campo(tcStr, "B25a", "indFinal", 1, 1, 1, ConsumidorFinalToStr(ide.indFinal),
                        "Indicador de Operação com Consumidor Final"));
        Anexar(e, Campo(tcStr, "B25b", "indPres", 1, 1, 1, PresencaCompradorToStr(ide.indPres),
                        "Indicador de Presença do Consumidor Final"));
    }
    if (Versao(4.00))
        Anexar(e, Campo(tcStr, "B25b", "indIntermed", 1, 1, 0, IndIntermedToStr(ide.indIntermed),
                        "Indicador de Intermediador/marketplace"));
    Anexar(e, Campo(tcStr, "B26", "procEmi", 1, 1, 1, ProcessoEmissaoToStr(ide.procEmi),
                    "Processo de emissão do DF-e"));
    Anexar(e, Campo(tcStr, "B27", "verProc", 1, 20, 1, ide.verProc, "Versão do processo de emissão"));
    // Either the date or the justification is enough to open the contingency data, and then both
    // fields are asked for as mandatory. Filling only one of them therefore still sends the other
    // to Campo instead of hiding the gap.
    if (ide.dhCont > 0 || !ide.xJust.empty()) {
        // With the offset the text has 25 characters; the older form without it, such as
        // 2010-05-10T14:30:00, has 19.
        if (Versao(3.00))
            Anexar(e, Campo(tcStr, "B28", "dhCont", 25, 25, 1, DataHoraFuso(ide.dhCont, ide.dhContFuso),
                            "Data e Hora da entrada em contingência"));
        else
            Anexar(e, Campo(tcStr, "B28", "dhCont", 19, 19, 1, util::DataHoraSemFuso(ide.dhCont),
                            "Data e Hora da entrada em contingência"));
        Anexar(e, Campo(tcStr, "B29", "xJust", 1, 256, 1, ide.xJust,
                        "Justificativa da entrada em contingência"));
    }
    if (Versao(3.00)) Anexar(e, GerarNFref());
    Anexar(e, GerarGCompraGov());
    Anexar(e, GerarGPagAntecipado());
    return e;
}

TNFeXmlWriter::Lista TNFeXmlWriter::GerarNFref() {
    Lista r;
    const auto& refs = FNFe.Ide.NFref;
    r.reserve(refs.Count());
    for (int i = 0; i < refs.Count(); ++i) {
        const auto& ref = refs[i];
        No e = Elemento("NFref");
        // The kind of reference is recognised by its own key field: text for electronic notes and
        // CT-e, a document number above 0 for the paper notes, the COO text for the fiscal
        // printer. The index is passed on because each method looks its entry up in the model
        // again.
        if (!ref.refNFe.empty() || !ref.refNFeSig.empty()) Anexar(e, GerarRefNFe(i));
        if (ref.RefNF.nNF > 0) Anexar(e, GerarRefNF(i));
        if (ref.RefNFP.nNF > 0) Anexar(e, GerarRefNFP(i));
        if (!ref.refCTe.empty()) Anexar(e, GerarRefCTe(i));
        if (!ref.RefECF.nCOO.empty()) Anexar(e, GerarRefECF(i));
        r.push_back(std::move(e));
    }
    // The count is checked after the loop, so the references beyond 999 are written as well.
    if (refs.Count() > 999) AlertaOcorrencias("B12a", "NFref", 999, "Quantidade de Documento Fiscal");
    return r;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarRefNFe(int i) {
    const auto& ref = FNFe.Ide.NFref[i];
    const char* desc = "Chave de acesso das NF-e referenciadas";
    // refNFe takes precedence when both keys are filled. Its digits alone are written, but the
    // check receives the text as it stands in the model. refNFeSig is written without a key check.
    if (!ref.refNFe.empty()) {
        No e = Campo(tcEsp, "B13", "refNFe", 44, 44, 1, util::SoNumeros(ref.refNFe), desc);
        if (!util::ValidarChaveAcesso(ref.refNFe)) Alerta("B13", "refNFe", util::kInvalido, desc);
        return e;
    }
    return Campo(tcEsp, "B13", "refNFeSig", 44, 44, 1, util::SoNumeros(ref.refNFeSig), desc);
}

TNFeXmlWriter::No TNFeXmlWriter::GerarRefNF(int i) {
    const auto& r = FNFe.Ide.NFref[i].RefNF;
    No e = Elemento("refNF");
    Anexar(e, Campo(tcInt, "B15", "cUF", 2, 2, 1, r.cUF, "Código IBGE da UF"));
    if (!util::ValidarCodigoUF(r.cUF)) Alerta("B15", "cUF", util::kInvalido, "Código IBGE da UF");
    Anexar(e, Campo(tcEsp, "B16", "AAMM", 4, 4, 1, r.AAMM, "Ano e Mês"));
    // The year and month travel as four characters, so May 2024 is "2405".
    if (!util::ValidarAAMM(r.AAMM)) Alerta("B16", "AAMM", "Periodo inválido", "Ano e Mês");
    Anexar(e, GerarCampoCNPJ("B17", r.CNPJ, 1058, true));
    Anexar(e, Campo(tcInt, "B18", "mod", 2, 2, 1, r.modelo, "Modelo do Documento Fiscal"));
    // The accepted models depend on the layout version, which is why it is handed to the check.
    if (!util::ValidarMod(r.modelo, FNFe.infNFe.Versao))
        Alerta("B18", "mod", "Modelo de documento inválido", "Modelo do Documento Fiscal");
    Anexar(e, Campo(tcInt, "B19", "serie", 1, 3, 1, r.serie, "Série do Documento Fiscal"));
    Anexar(e, Campo(tcInt, "B20", "nNF", 1, 9, 1, r.nNF, "Numero do Documento Fiscal"));
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarRefNFP(int i) {
    const auto& r = FNFe.Ide.NFref[i].RefNFP;
    No e = Elemento("refNFP");
    Anexar(e, Campo(tcInt, "B20b", "cUF", 2, 2, 1, r.cUF, "Código IBGE da UF"));
    if (!util::ValidarCodigoUF(r.cUF)) Alerta("B20b", "cUF", util::kInvalido, "Código IBGE da UF");
    Anexar(e, Campo(tcEsp, "B20c", "AAMM", 4, 4, 1, r.AAMM, "Ano e Mês"));
    if (!util::ValidarAAMM(r.AAMM)) Alerta("B20c", "AAMM", "Periodo inválido", "Ano e Mês");
    Anexar(e, GerarCampoCNPJCPF("B20d", "B20e", r.CNPJCPF, true, true));
    Anexar(e, Campo(tcStr, "B20f", "IE", 1, 14, 1, r.IE, "Inscrição Estadual"));
    // The model is text here, unlike in refNF, and goes through Inteiro: "04" becomes the number
    // 4, and text that is not a number becomes 0. The two-digit width is left to the field's
    // minimum size.
    Anexar(e, Campo(tcInt, "B20f", "mod", 2, 2, 1, util::Inteiro(r.modelo), "Modelo do Documento Fiscal"));
    Anexar(e, Campo(tcInt, "B20g", "serie", 1, 3, 1, r.serie, "Série do Documento Fiscal"));
    Anexar(e, Campo(tcInt, "B20h", "nNF", 1, 9, 1, r.nNF, "Numero do Documento Fiscal"));
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarRefCTe(int i) {
    const auto& ref = FNFe.Ide.NFref[i];
    const char* desc = "Chave de acesso do CT-e referenciado";
    No e = Campo(tcEsp, "B20i", "refCTe", 44, 44, 1, util::SoNumeros(ref.refCTe), desc);
    if (!util::ValidarChaveAcesso(ref.refCTe)) Alerta("B20i", "refCTe", util::kInvalido, desc);
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarRefECF(int i) {
    const auto& r = FNFe.Ide.NFref[i].RefECF;
    No e = Elemento("refECF");
    Anexar(e, Campo(tcStr, "B20k", "mod", 2, 2, 1, ECFModRefToStr(r.modelo), "Modelo do Documento Fiscal"));
    // Both counters are kept as text in the model and turned into numbers so that stray leading
    // zeros do not matter; "0012" and "12" both arrive as 12, and text that is not a number
    // arrives as 0.
    Anexar(e, Campo(tcInt, "B20l", "nECF", 3, 3, 1, util::Inteiro(r.nECF), "Número de ordem seqüencial do ECF"));
    Anexar(e, Campo(tcInt, "B20m", "nCOO", 6, 6, 1, util::Inteiro(r.nCOO),
                    "Número do Contador de Ordem de Operação - COO"));
    return e;
}

// ---- parties and places --------------------------------------------------

void TNFeXmlWriter::NormatizarMunicipioUF(std::string& xUF, std::string& xMun, int& cMun, int cPais,
                                          const std::string& UF, const std::string& mun, int codMun) {
    // A country of 0 counts as Brazil, whose code is 1058, so an address without a country keeps
    // its own municipality. Any other country replaces all three outputs with the fixed foreign
    // values, whatever the address says. The model is left untouched: results go only to the
    // reference parameters.
    if (cPais == 0) cPais = 1058;
    if (cPais == 1058) {
        xUF = UF;
        xMun = mun;
        cMun = codMun;
    } else {
        cMun = 9999999;
        xMun = "EXTERIOR";
        xUF = "EX";
    }
    // Fills the missing half of the pair from the other. With a code of 0 the name and state are
    // looked up; with a code and no name the list supplies the name and also overwrites the state.
    // Foreign addresses match neither case, since their code is 9999999 and their name is set.
    // When both halves are present they are not compared.
    if (Opcoes().NormatizarMunicipios) {
        if (cMun == 0 && xMun != "EXTERIOR") {
            cMun = util::ObterCodigoMunicipio(xMun, xUF, Opcoes().PathArquivoMunicipios);
        } else if (xMun.empty() && cMun != 9999999) {
            util::ObterNomeMunicipio(cMun, Opcoes().PathArquivoMunicipios, xUF, xMun);
        }
    }
}

// The country check of recipient and places: only a code that is neither in
// the BACEN list nor carries a valid check digit is reported.
void TNFeXmlWriter::ValidarPais(const char* id, int cPais, const char* desc) {
    // Zero is let through because NormatizarMunicipioUF already reads it as Brazil.
    if (cPais != 0 && util::ValidarCodigoPais(cPais) == -1) Alerta(id, "cPais", util::kInvalido, desc);
}

TNFeXmlWriter::No TNFeXmlWriter::GerarEmit() {
    const TEmit& em = FNFe.Emit;
    No e = Elemento("emit");
    Anexar(e, GerarCampoCNPJCPF("C02", "C02a", em.CNPJCPF, true, true));
    Anexar(e, Campo(tcStr, "C03", "xNome", 2, 60, 1, em.xNome, "Razão social ou Nome"));
    Anexar(e, Campo(tcStr, "C04", "xFant", 1, 60, 0, em.xFant, "Nome fantasia"));
    Anexar(e, GerarEnderEmit());
    // "ISENTO" is a legal word in this field and has to bypass the digit filter, which would turn
    // it into an empty text. Anything else loses its punctuation, so "110.042" is written as
    // "110042".
    const std::string ie = em.IE == "ISENTO" ? em.IE : util::SoNumeros(em.IE);
    Anexar(e, Campo(tcStr, "C17", "IE", 0, 14, 1, ie, "Inscrição Estadual"));
    // The check is skipped when the option is off or the note is issued by the tax authority
    // itself. It takes the state from Ide.cUF, not from the issuer's address, and receives the
    // registration as typed.
    if (Opcoes().ValidarInscricoes && FNFe.Ide.procEmi != peAvulsaFisco) {
        if (em.IE.empty())
            Alerta("C17", "IE", "Nenhum valor informado", "Inscrição Estadual");
        else if (!util::ValidarIE(em.IE, CUFToUF(FNFe.Ide.cUF)))
            Alerta("C17", "IE", util::kInvalido, "Inscrição Estadual");
    }
    Anexar(e, Campo(tcStr, "C18", "IEST", 2, 14, 0, em.IEST, "Inscrição Estadual do Substituto tributário"));
    Anexar(e, Campo(tcStr, "C19", "IM", 1, 15, 0, em.IM, "Inscrição Municipal"));
    // The CNAE accompanies the municipal registration; without IM it is left out even if the model
    // has it.
    if (!em.IM.empty())
        Anexar(e, Campo(tcStr, "C20", "CNAE", 7, 7, 0, em.CNAE, "Classificação Nacional de Atividades Econômicas"));
    if (Versao(2.00))
        Anexar(e, Campo(tcStr, "C21", "CRT", 1, 1, 1, CRTToStr(em.CRT), "Código de Regime Tributário"));
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarEnderEmit() {
    const TenderEmit& a = FNFe.Emit.EnderEmit;
    std::string xUF, xMun;
    int cMun = 0;
    // The country is fixed at 1058, so the issuer never falls into the foreign branch, and the
    // same constant is written as cPais below.
    NormatizarMunicipioUF(xUF, xMun, cMun, 1058, a.UF, a.xMun, a.cMun);
    No e = Elemento("enderEmit");
    Anexar(e, Campo(tcStr, "C06", "xLgr", 2, 60, 1, a.xLgr, "Logradouro"));
    Anexar(e, Campo(tcStr, "C07", "nro", 1, 60, 1, util::FormatarNumeroEndereco(Opcoes().AjustarTagNro, a.nro),
                    "Número do Logradouro"));
    Anexar(e, Campo(tcStr, "C08", "xCpl", 1, 60, 0, a.xCpl, "Complemento"));
    Anexar(e, Campo(tcStr, "C09", "xBairro", 2, 60, 1, a.xBairro, "Bairro"));
    Anexar(e, Campo(tcInt, "C10", "cMun", 1, 7, 1, cMun, "Código IBGE do município"));
    if (!util::ValidarCodigoMunicipio(cMun)) Alerta("C10", "cMun", util::kInvalido, "Código IBGE do município");
    Anexar(e, Campo(tcStr, "C11", "xMun", 2, 60, 1, xMun, "Nome do município"));
    Anexar(e, Campo(tcStr, "C12", "UF", 2, 2, 1, xUF, "Sigla da UF"));
    if (!util::ValidarUF(xUF)) Alerta("C12", "UF", util::kInvalido, "Sigla da UF");
    Anexar(e, Campo(tcInt, "C13", "CEP", 8, 8, 1, a.CEP, "CEP"));
    Anexar(e, Campo(tcInt, "C14", "cPais", 4, 4, 0, 1058, "Código do País"));
    Anexar(e, Campo(tcStr, "C15", "xPais", 1, 60, 0, a.xPais, "Nome do País"));
    Anexar(e, Campo(tcStr, "C16", "fone", 6, 14, 0, util::SoNumeros(a.fone), "Telefone"));
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarAvulsa() {
    const TAvulsa& a = FNFe.Avulsa;
    // The CNPJ alone decides whether the group exists; a text of blanks counts as absent.
    if (util::Trim(a.CNPJ).empty()) return nullptr;
    No e = Elemento("avulsa");
    Anexar(e, Campo(tcStr, "D02", "CNPJ", 14, 14, 1, a.CNPJ, "CNPJ(MF)"));
    Anexar(e, Campo(tcStr, "D03", "xOrgao", 1, 60, 1, a.xOrgao, "Orgão emitente"));
    Anexar(e, Campo(tcStr, "D04", "matr", 1, 60, 1, a.matr, "Matrícula do agente"));
    Anexar(e, Campo(tcStr, "D05", "xAgente", 1, 60, 1, a.xAgente, "Nome do agente"));
    Anexar(e, Campo(tcStr, "D06", "fone", 6, 14, 0, util::SoNumeros(a.fone), "Telefone"));
    Anexar(e, Campo(tcStr, "D07", "UF", 2, 2, 1, a.UF, "Sigla da UF"));
    if (!util::ValidarUF(a.UF)) Alerta("D07", "UF", util::kInvalido, "Sigla da UF");
    Anexar(e, Campo(tcStr, "D08", "nDAR", 1, 60, 0, a.nDAR, "Número do Documento Arrecadação de Receita"));
    Anexar(e, CampoData(tcDat, "D09", "dEmi", 10, 10, 0, a.dEmi, "Data de emissão"));
    Anexar(e, Campo(tcDe2, "D10", "vDAR", 1, 15, 0, a.vDAR,
                    "Valor total constante no Documento de arrecadação de Receita"));
    Anexar(e, Campo(tcStr, "D11", "repEmi", 1, 60, 1, a.repEmi, "Repartição Fiscal emitente"));
    Anexar(e, CampoData(tcDat, "D12", "dPag", 10, 10, 0, a.dPag, "Data de pagamento do Documento de Arrecadação"));
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarDest() {
    TDest& d = FNFe.Dest;
    const bool nfe55 = FNFe.Ide.modelo == 55;
    No e = Elemento("dest");
    // From 3.00 a recipient abroad is identified by idEstrangeiro instead of CNPJ or CPF. A
    // foreign country is enough to choose it even when the identification is empty: the field is
    // mandatory but has a minimum size of 0. A country of 0 counts as Brazil here too.
    if (Versao(3.00) && (!d.idEstrangeiro.empty() ||
                         (d.EnderDest.cPais != 0 && d.EnderDest.cPais != 1058)))
        Anexar(e, Campo(tcStr, "E03a", "idEstrangeiro", 0, 20, 1, d.idEstrangeiro,
                        "Documento de Identificação do Estrangeiro"));
    else
        Anexar(e, GerarCampoCNPJCPF("E02", "E03", d.CNPJCPF, nfe55, true));

    // In the test environment the recipient's real name is replaced by the fixed legend. The
    // change is made in the model itself, so the original name is gone from it after the run.
    if (FNFe.Ide.tpAmb == taHomologacao)
        d.xNome = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
    Anexar(e, Campo(tcStr, "E04", "xNome", 2, 60, nfe55 ? 1 : 0, d.xNome, "Razão social ou Nome"));

    // Filled by GerarEnderDest with the normalised state and read later by the registration check,
    // so the address has to be generated before the IE. It stays empty when a model other than 55
    // has no street and the address is skipped.
    std::string xUF;
    if (nfe55 || !d.EnderDest.xLgr.empty()) Anexar(e, GerarEnderDest(xUF));

    // Below 3.10 the indicator does not exist in the XML. It is forced to taxpayer in the model so
    // that a leftover value cannot suppress the IE in the test that follows.
    if (Versao(3.10))
        Anexar(e, Campo(tcStr, "E16a", "indIEDest", 1, 1, 1, IndIEDestToStr(d.indIEDest),
                        "Indicador da IE do Destinatário"));
    else
        d.indIEDest = inContribuinte;

    // An exempt recipient gets no IE. Otherwise the element appears when there is a value, or in
    // any case below 3.00: an empty IE in layout 2.00 is written as an empty element, while in
    // 4.00 it is left out.
    if (d.indIEDest != inIsento && (!d.IE.empty() || !Versao(3.00))) {
        // Stays null when none of the cases applies, namely an IE made only of blanks on model 65,
        // and Anexar then writes nothing. The "ISENTO" case comes before the digit filter for the
        // same reason as in GerarEmit.
        No ie = nullptr;
        if (d.IE.empty())
            ie = Campo(tcStr, "E17", "IE", 0, 14, 1, std::string(), "Inscrição Estadual");
        else if (d.IE == "ISENTO")
            ie = Campo(tcStr, "E17", "IE", 0, 14, 1, d.IE, "Inscrição Estadual");
        else if (!util::Trim(d.IE).empty() || FNFe.Ide.modelo != 65)
            ie = Campo(tcStr, "E17", "IE", 0, 14, 1, util::SoNumeros(d.IE), "Inscrição Estadual");
        Anexar(e, std::move(ie));
        if (Opcoes().ValidarInscricoes && !d.IE.empty() && d.IE != "ISENTO" && !util::ValidarIE(d.IE, xUF))
            Alerta("E17", "IE", util::kInvalido, "Inscrição Estadual");
    }

    Anexar(e, Campo(tcStr, "E18", "ISUF", 8, 9, 0, d.ISUF, "Inscrição na SUFRAMA"));
    if (Opcoes().ValidarInscricoes && !d.ISUF.empty() && !util::ValidarISUF(d.ISUF))
        Alerta("E18", "ISUF", util::kInvalido, "Inscrição na SUFRAMA");
    Anexar(e, Campo(tcStr, "E18a", "IM", 1, 15, 0, d.IM, "Inscrição Municipal"));
    Anexar(e, Campo(tcStr, "E19", "email", 1, 60, 0, d.Email, "Endereço de E-mail"));
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarEnderDest(std::string& xUF) {
    const TEnderDest& a = FNFe.Dest.EnderDest;
    std::string xMun;
    int cMun = 0;
    // Fills the caller's xUF as well as the local name and code. For a country other than 1058 the
    // fields below show 9999999, EXTERIOR and EX, while cPais is written from the model.
    NormatizarMunicipioUF(xUF, xMun, cMun, a.cPais, a.UF, a.xMun, a.cMun);
    No e = Elemento("enderDest");
    Anexar(e, Campo(tcStr, "E06", "xLgr", 2, 60, 1, a.xLgr, "Logradouro"));
    Anexar(e, Campo(tcStr, "E07", "nro", 1, 60, 1, util::FormatarNumeroEndereco(Opcoes().AjustarTagNro, a.nro),
                    "Número do Logradouro"));
    Anexar(e, Campo(tcStr, "E08", "xCpl", 1, 60, 0, a.xCpl, "Complemento"));
    Anexar(e, Campo(tcStr, "E09", "xBairro", 1, 60, 1, a.xBairro, "Bairro"));
    Anexar(e, Campo(tcInt, "E10", "cMun", 1, 7, 1, cMun, "Código IBGE do município"));
    if (!util::ValidarCodigoMunicipio(cMun)) Alerta("E10", "cMun", util::kInvalido, "Código IBGE do município");
    Anexar(e, Campo(tcStr, "E11", "xMun", 2, 60, 1, xMun, "Nome do município"));
    Anexar(e, Campo(tcStr, "E12", "UF", 2, 2, 1, xUF, "Sigla da UF"));
    if (!util::ValidarUF(xUF)) Alerta("E12", "UF", util::kInvalido, "Sigla da UF");
    Anexar(e, Campo(tcInt, "E13", "CEP", 8, 8, 0, a.CEP, "CEP"));
    Anexar(e, Campo(tcInt, "E14", "cPais", 2, 4, 0, a.cPais, "Código do País"));
    ValidarPais("E14", a.cPais, "Código do País");
    Anexar(e, Campo(tcStr, "E15", "xPais", 2, 60, 0, a.xPais, "Nome do País"));
    Anexar(e, Campo(tcStr, "E16", "fone", 6, 14, 0, util::SoNumeros(a.fone), "Telefone"));
    return e;
}

namespace {
// Field ids of one place. Pick-up and delivery have the same fields under different layout ids,
// and these travel with the values into the alerts.
struct IdsLocal {
    const char *cnpj, *cpf, *xNome, *xLgr, *nro, *xCpl, *xBairro, *cMun, *xMun, *UF, *CEP, *cPais,
        *xPais, *fone, *email, *IE;
};
// The entries are matched by position with the members of IdsLocal. Inserting a member there means
// inserting an id at the same place in both tables; a list that is too short still compiles and
// leaves null pointers at its end.
constexpr IdsLocal kIdsRetirada{"F02", "F02a", "F02b", "F03", "F04", "F05", "F06", "F07", "F08",
                                "F09", "F10", "F11", "F12", "F13", "F14", "F15"};
constexpr IdsLocal kIdsEntrega{"G02", "G02a", "G02b", "G03", "G04", "G05", "G06", "G07", "G08",
                               "G09", "G10", "G11", "G12", "G13", "G14", "G15"};
}  // namespace

TNFeXmlWriter::No TNFeXmlWriter::GerarRetirada() {
    const TRetirada& l = FNFe.Retirada;
    // The street decides whether there is a pick-up place at all; other fields filled without it
    // are ignored.
    if (util::Trim(l.xLgr).empty()) return nullptr;
    const IdsLocal& id = kIdsRetirada;
    std::string xUF, xMun;
    int cMun = 0;
    // The checks below run on the normalised values, so a code found by the look-up is the one
    // that is both written and judged.
    NormatizarMunicipioUF(xUF, xMun, cMun, l.cPais, l.UF, l.xMun, l.cMun);
    No e = Elemento("retirada");
    Anexar(e, GerarCampoCNPJCPF(id.cnpj, id.cpf, l.CNPJCPF, true, false));
    Anexar(e, Campo(tcStr, id.xNome, "xNome", 2, 60, 0, l.xNome, "Razão social ou Nome"));
    Anexar(e, Campo(tcStr, id.xLgr, "xLgr", 2, 60, 1, l.xLgr, "Logradouro"));
    Anexar(e, Campo(tcStr, id.nro, "nro", 1, 60, 1, util::FormatarNumeroEndereco(Opcoes().AjustarTagNro, l.nro),
                    "Número do Logradouro"));
    Anexar(e, Campo(tcStr, id.xCpl, "xCpl", 1, 60, 0, l.xCpl, "Complemento"));
    Anexar(e, Campo(tcStr, id.xBairro, "xBairro", 2, 60, 1, l.xBairro, "Bairro"));
    Anexar(e, Campo(tcInt, id.cMun, "cMun", 1, 7, 1, cMun, "Código IBGE do município"));
    if (!util::ValidarCodigoMunicipio(cMun)) Alerta(id.cMun, "cMun", util::kInvalido, "Código IBGE do município");
    Anexar(e, Campo(tcStr, id.xMun, "xMun", 2, 60, 1, xMun, "Nome do município"));
    Anexar(e, Campo(tcStr, id.UF, "UF", 2, 2, 1, xUF, "Sigla da UF"));
    if (!util::ValidarUF(xUF)) Alerta(id.UF, "UF", util::kInvalido, "Sigla da UF");
    Anexar(e, Campo(tcInt, id.CEP, "CEP", 8, 8, 0, l.CEP, "CEP"));
    Anexar(e, Campo(tcInt, id.cPais, "cPais", 1, 4, 0, l.cPais, "Código do País"));
    ValidarPais(id.cPais, l.cPais, "Código do País");
    Anexar(e, Campo(tcStr, id.xPais, "xPais", 2, 60, 0, l.xPais, "Nome do País"));
    Anexar(e, Campo(tcStr, id.fone, "fone", 6, 14, 0, util::SoNumeros(l.fone), "Telefone"));
    Anexar(e, Campo(tcStr, id.email, "email", 1, 60, 0, l.Email, "Endereço de E-mail"));
    Anexar(e, Campo(tcStr, id.IE, "IE", 2, 14, 0, util::SoNumeros(l.IE), "Inscrição Estadual"));
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarEntrega() {
    const TEntrega& l = FNFe.Entrega;
    // As with the pick-up place, a delivery place without a street is not written, whatever else
    // it has.
    if (util::Trim(l.xLgr).empty()) return nullptr;
    const IdsLocal& id = kIdsEntrega;
    std::string xUF, xMun;
    int cMun = 0;
    NormatizarMunicipioUF(xUF, xMun, cMun, l.cPais, l.UF, l.xMun, l.cMun);
    No e = Elemento("entrega");
    Anexar(e, GerarCampoCNPJCPF(id.cnpj, id.cpf, l.CNPJCPF, true, false));
    Anexar(e, Campo(tcStr, id.xNome, "xNome", 2, 60, 0, l.xNome, "Razão social ou Nome"));
    Anexar(e, Campo(tcStr, id.xLgr, "xLgr", 2, 60, 1, l.xLgr, "Logradouro"));
    Anexar(e, Campo(tcStr, id.nro, "nro", 1, 60, 1, util::FormatarNumeroEndereco(Opcoes().AjustarTagNro, l.nro),
                    "Número do Logradouro"));
    Anexar(e, Campo(tcStr, id.xCpl, "xCpl", 1, 60, 0, l.xCpl, "Complemento"));
    Anexar(e, Campo(tcStr, id.xBairro, "xBairro", 2, 60, 1, l.xBairro, "Bairro"));
    Anexar(e, Campo(tcInt, id.cMun, "cMun", 1, 7, 1, cMun, "Código IBGE do município"));
    // The delivery place checks the model's own code and state.
    if (!util::ValidarCodigoMunicipio(l.cMun)) Alerta(id.cMun, "cMun", util::kInvalido, "Código IBGE do município");
    Anexar(e, Campo(tcStr, id.xMun, "xMun", 2, 60, 1, xMun, "Nome do município"));
    Anexar(e, Campo(tcStr, id.UF, "UF", 2, 2, 1, xUF, "Sigla da UF"));
    if (!util::ValidarUF(l.UF)) Alerta(id.UF, "UF", util::kInvalido, "Sigla da UF");
    Anexar(e, Campo(tcInt, id.CEP, "CEP", 8, 8, 0, l.CEP, "CEP"));
    Anexar(e, Campo(tcInt, id.cPais, "cPais", 1, 4, 0, l.cPais, "Código do País"));
    ValidarPais(id.cPais, l.cPais, "Código do País");
    Anexar(e, Campo(tcStr, id.xPais, "xPais", 2, 60, 0, l.xPais, "Nome do País"));
    Anexar(e, Campo(tcStr, id.fone, "fone", 6, 14, 0, util::SoNumeros(l.fone), "Telefone"));
    Anexar(e, Campo(tcStr, id.email, "email", 1, 60, 0, l.Email, "Endereço de E-mail"));
    Anexar(e, Campo(tcStr, id.IE, "IE", 2, 14, 0, util::SoNumeros(l.IE), "Inscrição Estadual"));
    return e;
}

TNFeXmlWriter::Lista TNFeXmlWriter::GerarAutXML() {
    Lista r;
    for (const auto& a : FNFe.autXML) {
        No e = Elemento("autXML");
        Anexar(e, GerarCampoCNPJCPF("G51", "G52", a.CNPJCPF, true, true));
        r.push_back(std::move(e));
    }
    // With 11 entries all 11 are written and one alert is added.
    if (FNFe.autXML.Count() > 10) AlertaOcorrencias("G50", "autXML", 10, "");
    return r;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarAgropecuario() {
    const Tagropecuario& a = FNFe.agropecuario;
    // The two contents exclude each other and the pesticide list wins: when it has an entry, a
    // transit guide in the same model is not written.
    if (a.defensivo.Count() > 0) {
        No e = Elemento("agropecuario");
        Anexar(e, GerarDefensivo());
        return e;
    }
    // tpgNenhum is the "no guide" value; the number and series are not consulted to decide this.
    if (a.guiaTransito.tpGuia == tpgNenhum) return nullptr;
    const TguiaTransito& g = a.guiaTransito;
    No e = Elemento("agropecuario");
    TKitXmlElemento* gt = e->AddChild("guiaTransito");
    Anexar(gt, Campo(tcStr, "ZF06", "tpGuia", 0, 1, 1, TpGuiaToStr(g.tpGuia)));
    Anexar(gt, Campo(tcStr, "ZF05", "UFGuia", 0, 2, 1, g.UFGuia));
    Anexar(gt, Campo(tcStr, "ZF07", "serieGuia", 1, 9, 0, g.serieGuia));
    // The guide number is text in the model; Inteiro drops leading zeros and yields 0 for text
    // that is not a number.
    Anexar(gt, Campo(tcInt, "ZF08", "nGuia", 1, 9, 1, util::Inteiro(g.nGuia)));
    return e;
}

TNFeXmlWriter::Lista TNFeXmlWriter::GerarDefensivo() {
    Lista r;
    const auto& lista = FNFe.agropecuario.defensivo;
    if (lista.Count() > 20) AlertaOcorrencias("ZF02", "defensivo", 20, "");
    for (const auto& d : lista) {
        No e = Elemento("defensivo");
        Anexar(e, Campo(tcStr, "ZF03", "nReceituario", 1, 30, 1, d.nReceituario));
        Anexar(e, Campo(tcStr, "ZF03a", "CPFRespTec", 1, 11, 1, d.CPFRespTec));
        r.push_back(std::move(e));
    }
    return r;
}

// ---- items -----------------------------------------------------------------

TNFeXmlWriter::Lista TNFeXmlWriter::GerarDet() {
    Lista r;
    const int n = FNFe.Det.Count();
    r.reserve(n);
    for (int i = 0; i < n; ++i) {
        const auto& det = FNFe.Det[i];
        No e = Elemento("det");
        // The number comes from the model, not from the loop index, so the caller is responsible
        // for numbering the items in order and without repeats. GerarProd also looks at it to find
        // the first item.
        e->SetAttribute("nItem", std::to_string(det.Prod.nItem));
        Anexar(e, GerarProd(i));
        Anexar(e, GerarImposto(i));
        // The returned-tax group depends on the percentage alone; a value given with a percentage
        // of 0 does not bring it in.
        if (det.pDevol > Currency(0)) Anexar(e, GerarImpostoDevol(i));
        Anexar(e, Campo(tcStr, "V01", "infAdProd", 1, 500, 0, det.infAdProd, "Informações adicionais do Produto"));
        Anexar(e, GerarObsItem(i));
        Anexar(e, Campo(tcDe2, "V01", "vItem", 1, 15, 0, det.vItem, "Valor total do Item"));
        Anexar(e, GerarDFeReferenciado(det.DFeReferenciado));
        r.push_back(std::move(e));
    }
    // The limit is applied to the number of items, not to the highest nItem.
    if (n > 990) AlertaOcorrencias("H02", "nItem", 990, "Numero do item");
    return r;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarProd(int i) {
    // Taken as a non-const reference because the steps below may replace the codes and the
    // description in the model, and those replacements remain after the run.
    TProd& p = FNFe.Det[i].Prod;
    // From 2 December 2018 an item without GTIN says so (NT 2017.001).
    const bool semGtin = Versao(4.00) && util::DataDepoisDe(FNFe.Ide.dEmi, 2018, 12, 1);
    No e = Elemento("prod");
    Anexar(e, Campo(tcStr, "I02", "cProd", 1, 60, 1, p.cProd, "Código do produto ou serviço"));
    // The date test is strict: a note of 1 December 2018 keeps an empty code and one of the
    // following day gets the text. Blank codes count as empty. The replacement has to come before
    // the field is written and before the check, which skips exactly this text.
    if (semGtin && util::Trim(p.cEAN).empty()) p.cEAN = "SEM GTIN";
    Anexar(e, Campo(tcStr, "I03", "cEAN", 0, 14, 1, p.cEAN, "Código de Barra do Item"));
    // The validator's own message becomes the alert, so the user learns what is wrong with the
    // code and not merely that it is invalid.
    if (!p.cEAN.empty() && p.cEAN != "SEM GTIN") {
        const std::string erro = util::ValidarGTINMensagem(p.cEAN);
        if (!erro.empty()) Alerta("I03", "cEAN", erro, "Código de Barra do Item");
    }
    Anexar(e, Campo(tcStr, "I03a", "cBarra", 3, 30, 0, p.cBarra, "Código de Barras próprio ou de terceiros"));
    // In the test environment the first item of a consumer note carries the legend in place of its
    // description. The item is recognised by nItem being 1, so items numbered from another value
    // never receive it.
    if (p.nItem == 1 && FNFe.Ide.tpAmb == taHomologacao && FNFe.Ide.modelo == 65)
        p.xProd = "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
    Anexar(e, Campo(tcStr, "I04", "xProd", 1, 120, 1, p.xProd, "Descrição do Produto ou Serviço"));
    // Mandatory from layout 2.00 and optional before that.
    Anexar(e, Campo(tcStr, "I05", "NCM", 2, 8, Versao(2.00) ? 1 : 0, p.NCM, "Código NCM"));
    Anexar(e, GerarNVE(i));
    // Filtered first so that a code of punctuation only counts as absent and "28.038.00" is
    // written as "2803800", the seven digits the field asks for.
    const std::string cest = util::SoNumeros(p.CEST);
    if (Versao(4.00)) {
        // In 4.00 the scale indicator and the manufacturer's CNPJ qualify the CEST and are written
        // only together with it. Older layouts know the CEST alone, as an optional field.
        if (!cest.empty()) {
            Anexar(e, Campo(tcStr, "I05c", "CEST", 7, 7, 1, cest, "Código Identificador da Substitução Tributária"));
            Anexar(e, Campo(tcStr, "I05d", "indEscala", 1, 1, 0, IndEscalaToStr(p.indEscala),
                            "Indicador de Escala de Produção"));
            Anexar(e, Campo(tcStr, "I05e", "CNPJFab", 14, 14, 0, p.CNPJFab, "CNPJ do Fabricante da Mercadoria"));
        }
        Anexar(e, Campo(tcStr, "I05f", "cBenef", 8, 10, 0, p.cBenef, "Código de Benefício Fiscal na UF aplicado ao item"));
        Anexar(e, GerarGCred(i));
    } else {
        Anexar(e, Campo(tcStr, "I05w", "CEST", 7, 7, 0, cest, "Código Identificador da Substitução Tributária"));
    }
    Anexar(e, Campo(tcStr, "I06", "tpCredPresIBSZFM", 1, 1, 0, TpCredPresIBSZFMToStr(p.tpCredPresIBSZFM),
                    "Classificação de acordo com o art. 450, § 1º, da LC 214/25 para o cálculo do crédito presumido na ZFM"));
    Anexar(e, Campo(tcStr, "I06", "EXTIPI", 2, 3, 0, p.EXTIPI, "EX_TIPI"));
    Anexar(e, Campo(tcEsp, "I08", "CFOP", 4, 4, 1, util::SoNumeros(p.CFOP), "CFOP"));
    Anexar(e, Campo(tcStr, "I09", "uCom", 1, 6, 1, p.uCom, "Unidade Comercial"));
    Anexar(e, Campo(tcDe4, "I10", "qCom", 0, 15, 1, p.qCom, "Quantidade Comercial"));
    // The unit price uses the format chosen in GerarXml from the version, while the quantity is
    // fixed at tcDe4 and the total at tcDe2. Unit prices with many decimals therefore keep their
    // precision only from 2.00 on.
    Anexar(e, Campo(FormatoValor10ou4, "I10a", "vUnCom", 0, 21, 1, p.vUnCom, "Valor Unitário de Comercialização"));
    Anexar(e, Campo(tcDe2, "I11", "vProd", 0, 15, 1, p.vProd, "Valor Total Bruto dos Produtos ou Serviços"));
    // The taxable unit's code is treated on its own, so an item may have a GTIN for the sale and
    // "SEM GTIN" here, or the reverse.
    if (semGtin && util::Trim(p.cEANTrib).empty()) p.cEANTrib = "SEM GTIN";
    Anexar(e, Campo(tcStr, "I12", "cEANTrib", 0, 14, 1, p.cEANTrib, "Código de Barra do Item Tributação"));
    if (!p.cEANTrib.empty() && p.cEANTrib != "SEM GTIN") {
        const std::string erro = util::ValidarGTINMensagem(p.cEANTrib);
        if (!erro.empty()) Alerta("I12", "cEANTrib", erro, "Código de Barra do Item Tributação");
    }
    Anexar(e, Campo(tcStr, "I12a", "cBarraTrib", 3, 30, 0, p.cBarraTrib,
                    "Código de Barras próprio ou de terceiros (Tributação)"));
    Anexar(e, Campo(tcStr, "I13", "uTrib", 1, 6, 1, p.uTrib, "Unidade Tributável"));
    Anexar(e, Campo(tcDe4, "I14", "qTrib", 0, 15, 1, p.qTrib, "Quantidade Tributável"));
    Anexar(e, Campo(FormatoValor10ou4, "I14a", "vUnTrib", 0, 21, 1, p.vUnTrib, "Valor unitário de Tributação"));
    Anexar(e, Campo(tcDe2, "I15", "vFrete", 0, 15, 0, p.vFrete, "Valor Total do Frete"));
    Anexar(e, Campo(tcDe2, "I16", "vSeg", 0, 15, 0, p.vSeg, "Valor Total do Seguro"));
    Anexar(e, Campo(tcDe2, "I17", "vDesc", 0, 15, 0, p.vDesc, "Valor do desconto"));
    Anexar(e, Campo(tcDe2, "I17a", "vOutro", 0, 15, 0, p.vOutro, "Outras Despesas Acessórias"));
    if (Versao(2.00))
        Anexar(e, Campo(tcStr, "I17b", "indTot", 1, 1, 1, IndTotToStr(p.IndTot), "Indicador de soma no total da NFe"));
    // Written only to say yes; any other value leaves the element out.
    if (Versao(4.00) && p.indBemMovelUsado == tieSim)
        Anexar(e, Campo(tcStr, "I17c", "indBemMovelUsado", 1, 1, 1, IndicadorExToStr(p.indBemMovelUsado),
                        "Indicador de fornecimento de bem móvel usado"));
    Anexar(e, GerarDI(i));
    Anexar(e, GerarDetExport(i));
    Anexar(e, Campo(tcStr, "I30", "xPed", 1, 15, 0, p.xPed, "Pedido"));
    Anexar(e, Campo(tcStr, "I31", "nItemPed", 1, 6, 0, util::SoNumeros(p.nItemPed),
                    "Item do Pedido de Compra da DI – adição"));
    Anexar(e, Campo(tcStr, "I70", "nFCI", 36, 36, 0, p.nFCI, "Número de Controle da FCI"));
    // Batches have their own group from 4.00 on, which is where GerarMed stops writing the batch
    // data of medicines.
    if (Versao(4.00)) Anexar(e, GerarRastro(i));
    Anexar(e, GerarVeicProd(i));
    Anexar(e, GerarMed(i));
    Anexar(e, GerarArma(i));
    Anexar(e, GerarComb(i));
    Anexar(e, Campo(tcStr, "L109", "nRECOPI", 20, 20, 0, p.nRECOPI, "Número do RECOPI"));
    // A blank number is allowed, so only a filled one is checked.
    if (!util::Trim(p.nRECOPI).empty() && !util::ValidarRECOPI(p.nRECOPI))
        Alerta("L109", "nRECOPI", util::kInvalido, "Número do RECOPI");
    return e;
}

TNFeXmlWriter::Lista TNFeXmlWriter::GerarNVE(int i) {
    Lista r;
    const auto& lista = FNFe.Det[i].Prod.NVE;
    const char* desc = "Nomenclatura de Valor Aduaneiro e Estatística";
    for (const auto& n : lista) {
        // NVE has no group around it: each code is a repeated plain field directly under prod.
        r.push_back(Campo(tcStr, "I05a", "NVE", 6, 6, 0, n.NVE, desc));
        if (!util::ValidarNVE(n.NVE)) Alerta("I05a", "NVE", util::kInvalido, desc);
    }
    if (lista.Count() > 8) AlertaOcorrencias("I05a", "NVE", 8, "Numero do item");
    return r;
}

TNFeXmlWriter::Lista TNFeXmlWriter::GerarDI(int i) {
    Lista r;
    const auto& lista = FNFe.Det[i].Prod.DI;
    for (int k = 0; k < lista.Count(); ++k) {
        const auto& di = lista[k];
        No e = Elemento("DI");
        Anexar(e, Campo(tcStr, "I19", "nDI", 1, 15, 1, di.nDi, "Numero do Documento de Importação DI/DSI/DA"));
        Anexar(e, CampoData(tcDat, "I20", "dDI", 10, 10, 1, di.dDi, "Data de registro da DI/DSI/DA"));
        Anexar(e, Campo(tcStr, "I21", "xLocDesemb", 1, 60, 1, di.xLocDesemb, "Local de Desembaraço"));
        Anexar(e, Campo(tcStr, "I22", "UFDesemb", 2, 2, 1, di.UFDesemb,
                        "Sigla da UF onde ocorreu o Desembaraço Aduaneiro"));
        if (!util::ValidarUF(di.UFDesemb))
            Alerta("I22", "UFDesemb", util::kInvalido, "Sigla da UF onde ocorreu o Desembaraço Aduaneiro");
        Anexar(e, CampoData(tcDat, "I23", "dDesemb", 10, 10, 1, di.dDesemb, "Data do Desembaraço Aduaneiro"));
        if (Versao(3.00)) {
            Anexar(e, Campo(tcStr, "I23a", "tpViaTransp", 2, 2, 1, TipoViaTranspToStr(di.tpViaTransp),
                            "Via de Transporte Internacional"));
            // The freight surcharge is tied to sea transport: with tvMaritima it is mandatory even
            // when it is zero, for other routes it is optional.
            Anexar(e, Campo(tcDe2, "I23b", "vAFRMM", 0, 15, di.tpViaTransp == tvMaritima ? 1 : 0, di.vAFRMM,
                            "Valor da AFRMM"));
            Anexar(e, Campo(tcStr, "I23c", "tpIntermedio", 1, 1, 1, TipoIntermedioToStr(di.tpIntermedio),
                            "Forma de Importação"));
            Anexar(e, GerarCampoCNPJCPF("I23d", "I23d1", di.CNPJ, false, true));
            Anexar(e, Campo(tcStr, "I23e", "UFTerceiro", 2, 2, 0, di.UFTerceiro, "Sigla da UF"));
            // The third party's state is optional, unlike UFDesemb above, so an empty one must not
            // raise an alert.
            if (!di.UFTerceiro.empty() && !util::ValidarUF(di.UFTerceiro))
                Alerta("I23e", "UFTerceiro", util::kInvalido, "Sigla da UF");
        }
        Anexar(e, Campo(tcStr, "I24", "cExportador", 1, 60, 1, di.cExportador, "Código do exportador"));
        // The position of the declaration goes along with the item's, because GerarAdi finds its
        // additions again through both indices.
        Anexar(e, GerarAdi(i, k));
        r.push_back(std::move(e));
    }
    if (lista.Count() > 100) AlertaOcorrencias("I18", "DI", 100, "Numero do item");
    return r;
}

TNFeXmlWriter::Lista TNFeXmlWriter::GerarAdi(int i, int iDI) {
    Lista r;
    const auto& lista = FNFe.Det[i].Prod.DI[iDI].adi;
    for (const auto& a : lista) {
        No e = Elemento("adi");
        Anexar(e, Campo(tcInt, "I26", "nAdicao", 1, 3, 0, a.nAdicao, "Numero da Adição"));
        Anexar(e, Campo(tcInt, "I27", "nSeqAdic", 1, 3, 1, a.nSeqAdi, "Numero seqüencial do item dentro da adição"));
        Anexar(e, Campo(tcStr, "I28", "cFabricante", 1, 60, 1, a.cFabricante, "Fabricante"));
        Anexar(e, Campo(tcDe2, "I29", "vDescDI", 0, 15, 0, a.vDescDI, "Valor do desconto do item da DI – adição"));
        Anexar(e, Campo(tcStr, "I29a", "nDraw", 9, 20, 0, a.nDraw, "Número do Drawback"));
        // Blank means no drawback and is accepted; only a filled number is checked.
        if (!util::Trim(a.nDraw).empty() && !util::ValidarNDraw(a.nDraw))
            Alerta("I29a", "nDraw", util::kInvalido, "Número do Drawback");
        r.push_back(std::move(e));
    }
    if (lista.Count() > 999) AlertaOcorrencias("I25", "adi", 999, "Numero do item");
    return r;
}

TNFeXmlWriter::Lista TNFeXmlWriter::GerarDetExport(int i) {
    Lista r;
    const auto& lista = FNFe.Det[i].Prod.detExport;
    for (const auto& d : lista) {
        No e = Elemento("detExport");
        Anexar(e, Campo(tcStr, "I51", "nDraw", 9, 20, 0, d.nDraw, "Número do Drawback"));
        if (!util::Trim(d.nDraw).empty() && !util::ValidarNDraw(d.nDraw))
            Alerta("I51", "nDraw", util::kInvalido, "Número do Drawback");
        // Either value opens the indirect-export group, and then the registration, the key and the
        // quantity are all asked for as mandatory. With only chNFe filled, the empty nRE is still
        // written and checked. With neither, detExport holds at most the drawback number.
        if (!d.nRE.empty() || !d.chNFe.empty()) {
            TKitXmlElemento* ind = e->AddChild("exportInd");
            Anexar(ind, Campo(tcStr, "I53", "nRE", 12, 12, 1, d.nRE, "Número do Registro de Exportação"));
            if (!util::ValidarNRE(d.nRE)) Alerta("I53", "nRE", util::kInvalido, "Número do Registro de Exportação");
            Anexar(ind, Campo(tcEsp, "I54", "chNFe", 44, 44, 1, util::SoNumeros(d.chNFe),
                              "Chave de acesso das NF-e referenciadas"));
            if (!util::ValidarChaveAcesso(d.chNFe))
                Alerta("I54", "chNFe", util::kInvalido, "Chave de acesso das NF-e referenciadas");
            Anexar(ind, Campo(tcDe4, "I55", "qExport", 0, 15, 1, d.qExport, "Qtde Exportada"));
        }
        r.push_back(std::move(e));
    }
    if (lista.Count() > 500) AlertaOcorrencias("I50", "detExport", 500, "Numero do item");
    return r;
}

TNFeXmlWriter::Lista TNFeXmlWriter::GerarRastro(int i) {
    Lista r;
    const auto& lista = FNFe.Det[i].Prod.rastro;
    for (const auto& x : lista) {
        No e = Elemento("rastro");
        // Called only for 4.00 and later. Batch, quantity, manufacture and expiry are mandatory
        // here; the aggregation code is the one optional field.
        Anexar(e, Campo(tcStr, "I81", "nLote", 1, 20, 1, x.nLote, "Número do Lote do medicamento"));
        Anexar(e, Campo(tcDe3, "I82", "qLote", 0, 11, 1, x.qLote, "Quantidade de produto no Lote do medicamento"));
        Anexar(e, CampoData(tcDat, "I83", "dFab", 10, 10, 1, x.dFab, "Data de fabricação"));
        Anexar(e, CampoData(tcDat, "I84", "dVal", 10, 10, 1, x.dVal, "Data de validade"));
        Anexar(e, Campo(tcStr, "I85", "cAgreg", 1, 20, 0, x.cAgreg, "Código de Agregação"));
        r.push_back(std::move(e));
    }
    if (lista.Count() > 500) AlertaOcorrencias("I80", "rastro", 500, "Numero do item");
    return r;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarVeicProd(int i) {
    const TveicProd& v = FNFe.Det[i].Prod.veicProd;
    // The chassis number marks the item as a vehicle; the other vehicle fields are not read when
    // it is blank.
    if (util::Trim(v.chassi).empty()) return nullptr;
    const bool v200 = Versao(2.00);
    No e = Elemento("veicProd");
    Anexar(e, Campo(tcStr, "J02", "tpOp", 1, 1, 1, TipoOperacaoToStr(v.tpOP), "Tipo da operação"));
    Anexar(e, Campo(tcStr, "J03", "chassi", 17, 17, 1, v.chassi, "Número do chassi"));
    Anexar(e, Campo(tcStr, "J04", "cCor", 1, 4, 1, v.cCor, "Cor do Veículo"));
    Anexar(e, Campo(tcStr, "J05", "xCor", 1, 40, 1, v.xCor, "Descrição da Cor"));
    Anexar(e, Campo(tcStr, "J06", "pot", 1, 4, 1, v.pot, "Potência Motor"));
    // The same value changes its tag with the layout: "cilin" from 2.00 on, "CM3" before. CMT and
    // "CMKG" below follow the same rule, while the field ids stay the same.
    Anexar(e, Campo(tcStr, "J07", v200 ? "cilin" : "CM3", 4, 4, 1, v.Cilin, "Cilindradas"));
    Anexar(e, Campo(tcStr, "J08", "pesoL", 0, 9, 1, v.pesoL, "Peso Líquido (em kg)"));
    Anexar(e, Campo(tcStr, "J09", "pesoB", 0, 9, 1, v.pesoB, "Peso Bruto (em kg)"));
    Anexar(e, Campo(tcStr, "J10", "nSerie", 0, 9, 1, v.nSerie, "Número de série"));
    Anexar(e, Campo(tcStr, "J11", "tpComb", 1, 2, 1, v.tpComb, "Tipo de combustível"));
    Anexar(e, Campo(tcStr, "J12", "nMotor", 0, 21, 1, v.nMotor, "Número de Motor"));
    Anexar(e, Campo(tcStr, "J13", v200 ? "CMT" : "CMKG", 9, 9, 1, v.CMT, "Capacidade Máxima de Tração"));
    Anexar(e, Campo(tcStr, "J14", "dist", 0, 4, 1, v.dist, "Distância entre os eixos"));
    Anexar(e, Campo(tcInt, "J16", "anoMod", 0, 4, 1, v.anoMod, "Ano do Modelo de Fabricação"));
    Anexar(e, Campo(tcInt, "J17", "anoFab", 0, 4, 1, v.anoFab, "Ano de Fabricação"));
    Anexar(e, Campo(tcStr, "J18", "tpPint", 0, 1, 1, v.tpPint, "Tipo de Pintura"));
    Anexar(e, Campo(tcInt, "J19", "tpVeic", 0, 2, 1, v.tpVeic, "Tipo de Veículo"));
    Anexar(e, Campo(tcInt, "J20", "espVeic", 0, 1, 1, v.espVeic, "Espécie de veículo"));
    Anexar(e, Campo(tcStr, "J21", "VIN", 0, 1, 1, v.VIN, "Condição do VIN"));
    Anexar(e, Campo(tcStr, "J22", "condVeic", 0, 1, 1, CondicaoVeiculoToStr(v.condVeic), "Condições do Veículo"));
    Anexar(e, Campo(tcStr, "J23", "cMod", 0, 6, 1, v.cMod, "Modelo do Veículo"));
    // These three fields came with layout 2.00 and would be unknown elements in an older document.
    if (v200) {
        Anexar(e, Campo(tcStr, "J24", "cCorDENATRAN", 0, 2, 1, v.cCorDENATRAN, "Código da Cor DENATRAN"));
        Anexar(e, Campo(tcInt, "J25", "lota", 1, 3, 1, v.lota, "Indicador de lotação"));
        Anexar(e, Campo(tcInt, "J26", "tpRest", 1, 1, 1, v.tpRest, "Restrição"));
    }
    return e;
}

TNFeXmlWriter::Lista TNFeXmlWriter::GerarMed(int i) {
    Lista r;
    const auto& lista = FNFe.Det[i].Prod.med;
    // In 4.00 the product code of ANVISA replaces the batch data, which moves to rastro. The
    // maximum price closes the group in both forms.
    const bool v400 = Versao(4.00);
    for (const auto& m : lista) {
        No e = Elemento("med");
        if (v400) {
            Anexar(e, Campo(tcStr, "K01a", "cProdANVISA", 6, 13, 1, m.cProdANVISA, "Código de Produto da ANVISA"));
            Anexar(e, Campo(tcStr, "K01b", "xMotivoIsencao", 1, 255, 0, m.xMotivoIsencao, "Código de Produto da ANVISA"));
        } else {
            Anexar(e, Campo(tcStr, "K02", "nLote", 1, 20, 1, m.nLote, "Número do Lote do medicamento"));
            Anexar(e, Campo(tcDe3, "K03", "qLote", 0, 11, 1, m.qLote, "Quantidade de produto no Lote do medicamento"));
            Anexar(e, CampoData(tcDat, "K04", "dFab", 10, 10, 1, m.dFab, "Data de fabricação"));
            Anexar(e, CampoData(tcDat, "K05", "dVal", 10, 10, 1, m.dVal, "Data de validade"));
        }
        Anexar(e, Campo(tcDe2, "K06", "vPMC", 0, 15, 1, m.vPMC, "Preço Máximo ao Consumidor"));
        r.push_back(std::move(e));
    }
    // With two medicines on one item, a 4.00 note gets an alert and a 3.10 note does not.
    const int limite = v400 ? 1 : 500;
    if (lista.Count() > limite) AlertaOcorrencias("K01", "med", limite, "Numero do item");
    return r;
}

TNFeXmlWriter::Lista TNFeXmlWriter::GerarArma(int i) {
    Lista r;
    const auto& lista = FNFe.Det[i].Prod.arma;
    for (const auto& a : lista) {
        No e = Elemento("arma");
        // All four fields are mandatory, so each weapon in the list is written complete; the limit
        // of 500 is checked after the loop.
        Anexar(e, Campo(tcStr, "L02", "tpArma", 1, 1, 1, TipoArmaToStr(a.tpArma), "Indicador do tipo de arma de fogo"));
        Anexar(e, Campo(tcStr, "L03", "nSerie", 1, 15, 1, a.nSerie, "Número de série"));
        Anexar(e, Campo(tcStr, "L04", "nCano", 1, 15, 1, a.nCano, "Numero de série do cano"));
        Anexar(e, Campo(tcStr, "L05", "descr", 1, 256, 1, a.descr, "Descrição completa"));
        r.push_back(std::move(e));
    }
    if (lista.Count() > 500) AlertaOcorrencias("L01", "arma", 500, "Numero do item");
    return r;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarComb(int i) {
    const TComb& c = FNFe.Det[i].Prod.comb;
    // The ANP product code decides whether the item is fuel; without it no other fuel data is
    // written.
    if (c.cProdANP <= 0) return nullptr;
    No e = Elemento("comb");
    Anexar(e, Campo(tcInt, "L102", "cProdANP", 9, 9, 1, c.cProdANP, "Código do produto ANP"));
    if (!Versao(4.00)) {
        Anexar(e, Campo(tcDe4, "L102a", "pMixGN", 0, 6, 0, c.pMixGN, "Percentual de Gás Natural"));
    } else {
        Anexar(e, Campo(tcStr, "LA03", "descANP", 2, 95, 1, c.descANP, "Descrição do produto conforme ANP"));
        // Only this product code receives the gas percentages and the starting value; for other
        // products they stay out even if the model has them.
        if (c.cProdANP == 210203001) {
            const Currency cem(100);
            // The format depends on the value because the field holds at most 7 characters. With
            // four decimals 99.5 is "99.5000" and fits, but 100 would be "100.0000", which is 8
            // long; with two decimals it is "100.00". The comparison has to be exact, which
            // Currency allows.
            auto perc = [&](const char* id, const char* tag, Currency v, const char* desc) {
                if (v == cem) return Campo(tcDe2, id, tag, 1, 7, 0, v, desc);
                return Campo(tcDe4, id, tag, 1, 7, 1, v, desc);
            };
            Anexar(e, perc("LA03a", "pGLP", c.pGLP, "Percentual do GLP derivado do petróleo no produto GLP"));
            Anexar(e, perc("LA03b", "pGNn", c.pGNn, "Percentual de Gás Natural Nacional – GLGNn para o produto GLP"));
            Anexar(e, perc("LA03c", "pGNi", c.pGNi, "Percentual de Gás Natural Importado – GLGNi para o produto GLP"));
            Anexar(e, Campo(tcDe2, "LA03d", "vPart", 1, 15, 0, c.vPart, "Valor de partida"));
        }
    }
    if (!util::Trim(c.CODIF).empty())
        Anexar(e, Campo(tcEsp, "L103", "CODIF", 0, 21, 1, c.CODIF, "Código de autorização / registro do CODIF"));
    // Tested for being other than zero, not for being above it, so a negative quantity is written
    // too.
    if (!c.qTemp.isZero())
        Anexar(e, Campo(tcDe4, "L104", "qTemp", 1, 16, 1, c.qTemp,
                        "Quantidade de combustível faturada à temperatura ambiente."));
    const Currency z;
    // True when any of the fuel ICMS amounts is positive. The consumer state is not part of the
    // test, so a state alone does not count as ICMS data.
    const bool icmsComb = c.ICMS.vBCICMS > z || c.ICMS.vICMS > z || c.ICMS.vBCICMSST > z ||
                          c.ICMS.vICMSST > z || c.ICMSInter.vBCICMSSTDest > z ||
                          c.ICMSInter.vICMSSTDest > z || c.ICMSCons.vBCICMSSTCons > z ||
                          c.ICMSCons.vICMSSTCons > z;
    // The detailed ICMS groups exist only below layout 2.00 and only with amounts to show. From
    // 2.00 on this first branch is always taken and those amounts are not written.
    if (Versao(2.00) || !icmsComb) {
        Anexar(e, Campo(tcStr, "L120", "UFCons", 2, 2, 1, c.UFcons, "Sigla da UF de consumo"));
        if (!util::ValidarUF(c.UFcons)) Alerta("L120", "UFcons", util::kInvalido, "Sigla da UF de consumo");
        Anexar(e, GerarCIDE(i));
        // The pump readings are recognised by the nozzle number; readings without one are ignored.
        if (c.encerrante.nBico > 0) Anexar(e, GerarEncerrante(i));
        Anexar(e, Campo(tcDe4, "LA17", "pBio", 1, 7, 0, c.pBio, "Percentual do índice de mistura do Biodiesel"));
        Anexar(e, GerarOrigComb(i));
    } else {
        Anexar(e, GerarCIDE(i));
        // In this form the consumer state has no place directly under comb: GerarICMSCons writes
        // it inside its own group.
        Anexar(e, GerarICMSComb(i));
        Anexar(e, GerarICMSInter(i));
        Anexar(e, GerarICMSCons(i));
    }
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarCIDE(int i) {
    const TCIDE& c = FNFe.Det[i].Prod.comb.CIDE;
    const Currency z;
    // One positive amount is enough, and then all three fields are written as mandatory, including
    // those that are zero.
    if (!(c.qBCProd > z || c.vAliqProd > z || c.vCIDE > z)) return nullptr;
    No e = Elemento("CIDE");
    Anexar(e, Campo(tcDe4, "L106", "qBCProd", 1, 16, 1, c.qBCProd, "BC da CIDE"));
    Anexar(e, Campo(tcDe4, "L107", "vAliqProd", 1, 15, 1, c.vAliqProd, "Valor da alíquota (em reais)"));
    Anexar(e, Campo(tcDe2, "L108", "vCIDE", 1, 15, 1, c.vCIDE, "Valor da CIDE"));
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarEncerrante(int i) {
    const Tencerrante& c = FNFe.Det[i].Prod.comb.encerrante;
    // Has no test of its own for an absent group: GerarComb calls it only for a nozzle number
    // above 0. The pump number is the only optional field.
    No e = Elemento("encerrante");
    Anexar(e, Campo(tcInt, "LA12", "nBico", 1, 3, 1, c.nBico, "Número de identificação do bico"));
    Anexar(e, Campo(tcInt, "LA13", "nBomba", 1, 3, 0, c.nBomba, "Número de identificação da bomba"));
    Anexar(e, Campo(tcInt, "LA14", "nTanque", 1, 3, 1, c.nTanque, "Número de identificação do tanque"));
    Anexar(e, Campo(tcDe3, "LA15", "vEncIni", 1, 15, 1, c.vEncIni, "Valor do Encerrante no início do abastecimento"));
    Anexar(e, Campo(tcDe3, "LA16", "vEncFin", 1, 15, 1, c.vEncFin, "Valor do Encerrante no final do abastecimento"));
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarICMSComb(int i) {
    const TICMSComb& c = FNFe.Det[i].Prod.comb.ICMS;
    // Written whenever GerarComb takes the older branch, even if the positive amount that led
    // there belongs to the destination or consumption group; its own four fields then go out as
    // zeros.
    No e = Elemento("ICMSComb");
    Anexar(e, Campo(tcDe2, "L110", "vBCICMS", 1, 15, 1, c.vBCICMS, "BC do ICMS"));
    Anexar(e, Campo(tcDe2, "L111", "vICMS", 1, 15, 1, c.vICMS, "Valor do ICMS"));
    Anexar(e, Campo(tcDe2, "L112", "vBCICMSST", 1, 15, 1, c.vBCICMSST, "BC do ICMS ST retido"));
    Anexar(e, Campo(tcDe2, "L113", "vICMSST", 1, 15, 1, c.vICMSST, "Valor do ICMS Substituição Tributaria"));
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarICMSInter(int i) {
    const TICMSInter& c = FNFe.Det[i].Prod.comb.ICMSInter;
    const Currency z;
    // Unlike ICMSComb, this group decides for itself and disappears when both of its amounts are
    // zero.
    if (!(c.vBCICMSSTDest > z || c.vICMSSTDest > z)) return nullptr;
    No e = Elemento("ICMSInter");
    Anexar(e, Campo(tcDe2, "L115", "vBCICMSSTDest", 1, 15, 1, c.vBCICMSSTDest, "BC do ICMS ST da UF de destino"));
    Anexar(e, Campo(tcDe2, "L116", "vICMSSTDest", 1, 15, 1, c.vICMSSTDest,
                    "Valor do ICMS Substituição Tributaria da UF de Destino"));
    return e;
}

TNFeXmlWriter::No TNFeXmlWriter::GerarICMSCons(int i) {
    const TICMSCons& c = FNFe.Det[i].Prod.comb.ICMSCons;
    const Currency z;
    // Here the state alone is also enough to write the group, with its amounts at zero. Once the
    // group exists the state is mandatory and is checked even if it was blank.
    if (!(c.vBCICMSSTCons > z || c.vICMSSTCons > z || !util::Trim(c.UFcons).empty())) return nullptr;
    No e = Elemento("ICMSCons");
    Anexar(e, Campo(tcDe2, "L118", "vBCICMSSTCons", 1, 15, 1, c.vBCICMSSTCons, "Valor do ICMS ST da UF de consumo"));
    Anexar(e, Campo(tcDe2, "L119", "vICMSSTCons", 1, 15, 1, c.vICMSSTCons,
                    "Valor do ICMS Substituição Tributaria da UF de Consumo"));
    Anexar(e, Campo(tcStr, "L120", "UFCons", 2, 2, 1, c.UFcons, "Sigla da UF de consumo"));
    if (!util::ValidarUF(c.UFcons)) Alerta("L120", "UFcons", util::kInvalido, "Sigla da UF de consumo");
    return e;
}

TNFeXmlWriter::Lista TNFeXmlWriter::GerarOrigComb(int i) {
    Lista r;
    const auto& lista = FNFe.Det[i].Prod.comb.origComb;
    // The shares are written as given; their sum is not checked against 100.
    for (const auto& o : lista) {
        No e = Elemento("origComb");
        Anexar(e, Campo(tcStr, "LA19", "indImport", 1, 1, 1, IndImportToStr(o.indImport)));
        Anexar(e, Campo(tcInt, "LA20", "cUFOrig", 2, 2, 1, o.cUFOrig));
        Anexar(e, Campo(tcDe4, "LA21", "pOrig", 1, 7, 1, o.pOrig));
        r.push_back(std::move(e));
    }
    if (lista.Count() > 30) AlertaOcorrencias("LA18", "origComb", 30, "");
    return r;
}

// ---- imposto header ---------------------------------------------------------

TNFeXmlWriter::No TNFeXmlWriter::GerarImposto(int i) {
    const TDetCollectionItem& det = FNFe.Det[i];
    const TImposto& imp = det.Imposto;
    No e = Elemento("imposto");
    Anexar(e, Campo(tcDe2, "M02", "vTotTrib", 1, 15, 0, imp.vTotTrib, "Valor Aproximado Total de Tributos"));
    // Credit and debit notes skip the classic taxes and carry only the approximate total and the
    // IBS/CBS group. A credit type of tcRetorno is the exception that brings the classic taxes
    // back.
    const bool notaCreditoDebito = FNFe.Ide.finNFe == fnCredito || FNFe.Ide.finNFe == fnDebito;
    if (!notaCreditoDebito || FNFe.Ide.tpNFCredito == tcRetorno) {
        // An item is a service when it has an ISSQN situation, or when a service list code is
        // filled in a layout strictly above 3.00. In 3.00 itself the list code does not count, in
        // 3.10 it does. The sign of the margin is therefore the opposite of the one in Versao,
        // which includes its minimum.
        const bool servico = imp.ISSQN.cSitTrib != ISSQNcSitTribVazio ||
                             (FNFe.infNFe.Versao > 3.00 + 1e-9 && !imp.ISSQN.cListServ.empty());
        // Services and goods exclude each other: ISSQN takes the place of ICMS and II. IPI may
        // accompany a service from 3.00 on and is dropped for it in older layouts.
        if (servico) {
            if (Versao(3.00)) Anexar(e, GerarIPI(i));
            Anexar(e, GerarISSQN(i));
        } else {
            Anexar(e, GerarICMS(i));
            Anexar(e, GerarIPI(i));
            Anexar(e, GerarII(i));
        }
        // PIS and COFINS apply to goods and services alike, so they stand outside the choice
        // above.
        Anexar(e, GerarPIS(i));
        Anexar(e, GerarPISST(i));
        Anexar(e, GerarCOFINS(i));
        Anexar(e, GerarCOFINSST(i));
        // The interstate share is recognised by its sharing percentage; values given without it
        // are not written.
        if (imp.ICMSUFDest.pICMSInterPart > Currency(0)) Anexar(e, GerarICMSUFDest(i));
    }
    // Outside the condition on purpose of the note, since credit and debit notes need this group
    // as well. Whether anything is written is up to GerarIBSCBS, whose result may be null for
    // Anexar.
    Anexar(e, GerarIBSCBS(imp.IBSCBS));
    return e;
}

}  // namespace pdv::nfe
