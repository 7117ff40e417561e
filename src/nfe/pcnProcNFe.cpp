/*
 * Joins an issued document and its authorisation protocol into one processed-document XML, for the
 * NF-e in TProcNFe and for a kind named by constructor texts in TProcDFe. If both XML texts are
 * empty, GerarXML loads the document from its path, takes the access key from the Id attribute,
 * and gets the protocol from a receipt answer, a status answer or the object's own fields. Both
 * classes store the two texts before wrapping them. TProcNFe collects alerts and returns a bool;
 * TProcDFe returns the XML and throws on missing files.
 */
#include "nfe/pcnProcNFe.h"

#include <filesystem>

#include "dfe/pcnConversao.h"
#include "dfe/pcnLeitor.h"
#include "nfe/KitXmlDocument.h"
#include "platform/kit/KitDateText.h"
#include "platform/kit/KitStr.h"

namespace pdv::nfe {

using namespace pdv::dfe;

namespace {

const std::string Q = "\"";

// The text after the first a and before the first b that follows it.
std::string between(const std::string& text, const std::string& a, const std::string& b) {
    const auto p = text.find(a);
    // A missing marker gives the same empty text as an empty element, so callers cannot tell the
    // two apart. The end marker is sought only after the start one: with "[" and "]", the text
    // "][5]" gives 5.
    if (p == std::string::npos) return {};
    const auto from = p + a.size();
    const auto e = text.find(b, from);
    if (e == std::string::npos) return {};
    return text.substr(from, e - from);
}

// Copies the first matching element and rebuilds its tags. The opening tag must have no
// attributes. A tag that is not found comes out as an empty element, as happens with cMsg and xMsg
// when an answer lacks them.
std::string T(const std::string& tag, const std::string& source) {
    return "<" + tag + ">" + between(source, "<" + tag + ">", "</" + tag + ">") + "</" + tag + ">";
}

// The error_code form makes a failed lookup return false and not throw. A directory also counts as
// missing.
bool exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

std::string two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// Gives local time without an offset, such as 2024-03-05T07:08:09; callers append the offset
// themselves.
std::string dataHora(pdv::TDateTime v) {
    const auto p = pdv::DecodeDateTime(v);
    return PadLeft(std::to_string(p.year), 4, '0') + "-" + two(p.month) + "-" + two(p.day) + "T" + two(p.hour) + ":" +
           two(p.minute) + ":" + two(p.second);
}

// State of a protocol for its time-zone suffix: "SV.." contingency services
// answer from their own state; otherwise the issuer's state in the key.
std::string ufDoProtocolo(const std::string& verAplic, const std::string& chave) {
    // Keeps only the first two letters, so any "SV" service yields "SV", which is not a state. An
    // empty verAplic simply does not match.
    if (verAplic.compare(0, 2, "SV") == 0) return verAplic.substr(0, 2);
    const std::string d = OnlyNumber(chave);
    if (d.size() < 2) return {};
    // OnlyNumber and the length test guarantee two digits, so stoi cannot throw here. A key
    // starting with 35 passes 35 to CUFToUF.
    const int cuf = std::stoi(d.substr(0, 2));
    if (cuf == 90 || cuf == 91) return "DF";
    return CUFToUF(cuf);
}

std::string sufixo(const TFusoHorarioFn& fn, const std::string& verAplic, const std::string& chave,
                   pdv::TDateTime momento) {
    const std::string uf = ufDoProtocolo(verAplic, chave);
    // A supplied function takes precedence and receives the raw result: it has to cope with "SV",
    // and with an empty text when the key has fewer than two digits.
    if (fn) return fn(uf, momento);
    // "SV" services (SVC-AN, SVC-RS) run on Brasília time
    return pdv::FusoHorarioUF(uf == "SV" ? "DF" : uf, momento);
}

// Gives the protocol an Id made from its own number: nProt 135 becomes ID135. An element that
// already has the Id right after infProt is returned unchanged.
std::string comIdInfProt(const std::string& elemento) {
    if (elemento.find("infProt Id") != std::string::npos) return elemento;
    const std::string n = between(elemento, "<nProt>", "</nProt>");
    return ReplaceAll(elemento, "<infProt>", "<infProt Id=" + Q + "ID" + n + Q + ">");
}

}  // namespace

TProcNFe::TProcNFe() : FGerador(std::make_unique<TGerador>()) {}

// Copies the data but not FGerador, so the target keeps its own alerts and its previously
// generated XML until its next GerarXML.
void TProcNFe::Assign(const TProcNFe& o) {
    if (this == &o) return;
    PathNFe = o.PathNFe;
    PathRetConsReciNFe = o.PathRetConsReciNFe;
    PathRetConsSitNFe = o.PathRetConsSitNFe;
    tpAmb = o.tpAmb;
    verAplic = o.verAplic;
    chNFe = o.chNFe;
    dhRecbto = o.dhRecbto;
    dhRecbtoFuso = o.dhRecbtoFuso;
    nProt = o.nProt;
    digVal = o.digVal;
    cStat = o.cStat;
    xMotivo = o.xMotivo;
    Versao = o.Versao;
    cMsg = o.cMsg;
    xMsg = o.xMsg;
    XML_NFe = o.XML_NFe;
    XML_prot = o.XML_prot;
    FusoHorario = o.FusoHorario;
}

bool TProcNFe::GerarXML() {
    TGerador& g = *FGerador;
    g.ListaDeAlertas.clear();

    // Files are read only when both texts are empty. Since a run stores them, a later call on the
    // same object reuses them and ignores changed paths until both are cleared. Setting just one
    // text skips loading and ends in the closing alert.
    if (XML_NFe.empty() && XML_prot.empty()) {
        bool protocoloInformado = false;
        std::string nfe, protocolo;
        if (exists(PathNFe)) nfe = pdv::CarregarArquivoTexto(PathNFe);
        else g.wAlerta("XR04", "NFE", "NFE", "Arquivo não encontrado");

        // The key from the file replaces any value the caller had put in chNFe.
        chNFe = between(nfe, "Id=" + Q + "NFe", Q);
        if (Trim(chNFe).empty()) g.wAlerta("XR01", "ID/NFE", "Numero da chave da NFe", "Nenhum valor informado");

        // With no answer file, the protocol is built from the object's fields. With both paths
        // set, neither branch below runs and the closing check reports the missing protocol.
        if (PathRetConsReciNFe.empty() && PathRetConsSitNFe.empty()) {
            if (chNFe.empty() && nProt.empty())
                g.wAlerta("XR06", "RECIBO/SITUAÇÃO", "RECIBO/SITUAÇÃO", "Arquivo não encontrado");
            else
                protocoloInformado = true;
        }

        if (!PathRetConsReciNFe.empty() && PathRetConsSitNFe.empty() && !protocoloInformado) {
            if (!exists(PathRetConsReciNFe)) {
                g.wAlerta("XR06", "PROTOCOLO", "PROTOCOLO", "Arquivo não encontrado");
            } else {
                TLeitor leitor;
                leitor.CarregarArquivo(PathRetConsReciNFe);
                // A receipt can answer for several documents, so entries are tried from 1 until
                // none is left. Each entry passed over adds an alert, and finding the protocol
                // clears the list: a match in third place drops the two alerts before it. Without
                // a match they remain and the call fails.
                for (int i = 1;; ++i) {
                    const std::string prot = leitor.rExtrai(1, "protNFe", "", i);
                    if (prot.empty()) break;
                    if (leitor.rCampo(tcStr, "chNFe").AsString() == chNFe)
                        nProt = leitor.rCampo(tcStr, "nProt").AsString();
                    if (!Trim(nProt).empty()) {
                        protocolo = comIdInfProt(prot);
                        g.ListaDeAlertas.clear();
                        break;
                    }
                    g.wAlerta("XR01", "PROTOCOLO/NFe", "Numero do protocolo", "Nenhum valor informado");
                }
            }
        }

        if (!PathRetConsSitNFe.empty() && PathRetConsReciNFe.empty() && !protocoloInformado) {
            if (!exists(PathRetConsSitNFe)) {
                g.wAlerta("XR06", "SITUAÇÃO", "SITUAÇÃO", "Arquivo não encontrado");
            } else {
                const std::string S = pdv::CarregarArquivoTexto(PathRetConsSitNFe);
                const std::string c = Trim(between(S, "<cStat>", "</cStat>"));
                // For the cancellation statuses 101, 151 and 155 the number, time and Id come from
                // the cancellation block; otherwise, as with 100, they come from the protocol
                // block. The remaining fields are the first matches in the whole answer.
                const std::string B = (c == "101" || c == "151" || c == "155") ? between(S, "<infCanc", "</infCanc>")
                                                                                : between(S, "<infProt", "</infProt>");
                const std::string n = between(B, "<nProt>", "</nProt>");
                protocolo = "<protNFe versao=" + Q + Versao + Q + ">" + "<infProt Id=" + Q + "ID" + n + Q + ">" +
                            T("tpAmb", S) + T("verAplic", S) + T("chNFe", S) + T("dhRecbto", B) + T("nProt", B) +
                            T("digVal", S) + T("cStat", S) + T("xMotivo", S) + T("cMsg", S) + T("xMsg", S) +
                            "</infProt></protNFe>";
            }
        }

        if (protocoloInformado) {
            // Avoids a doubled prefix when nProt already contains ID.
            const std::string id = nProt.find("ID") != std::string::npos ? nProt : "ID" + nProt;
            // The comparison is textual: "2.00" sorts before "3.10" and gets no offset, while
            // "4.00" does. It holds for versions with one digit before the point. A fixed
            // dhRecbtoFuso takes precedence over the state lookup.
            const std::string fuso = Versao < "3.10" ? ""
                                     : dhRecbtoFuso ? pdv::FormatUtcOffset(*dhRecbtoFuso)
                                                    : sufixo(FusoHorario, verAplic, chNFe, dhRecbto);
            protocolo = "<protNFe versao=" + Q + Versao + Q + ">" + "<infProt Id=" + Q + id + Q + ">" + "<tpAmb>" +
                        TpAmbToStr(tpAmb) + "</tpAmb>" + "<verAplic>" + verAplic + "</verAplic>" + "<chNFe>" + chNFe +
                        "</chNFe>" + "<dhRecbto>" + dataHora(dhRecbto) + fuso + "</dhRecbto>" + "<nProt>" + nProt +
                        "</nProt>" + "<digVal>" + digVal + "</digVal>" + "<cStat>" + std::to_string(cStat) +
                        "</cStat>" + "<xMotivo>" + xMotivo + "</xMotivo>" + "<cMsg>" + std::to_string(cMsg) +
                        "</cMsg>" + "<xMsg>" + xMsg + "</xMsg>" + "</infProt></protNFe>";
        }
        XML_NFe = nfe;
        XML_prot = protocolo;
    }

    if (g.ListaDeAlertas.empty() && !XML_NFe.empty() && !XML_prot.empty()) {
        // Cleared only once output is certain, so after a failed call it still holds the earlier
        // result; check the return value before using it.
        g.ArquivoFormatoXML.clear();
        g.wGrupo("?xml version=" + Q + "1.0" + Q + " encoding=" + Q + "UTF-8" + Q + "?");
        g.wGrupo("nfeProc versao=" + Q + Versao + Q + " xmlns=" + Q + kNFeNamespace + Q);
        // Copies the document as text, without parsing, so the signed content stays unchanged.
        // Anything around the NFe element, such as an XML declaration, is dropped. The xmlns
        // attribute has to come first in the tag.
        g.wTexto("<NFe xmlns" + between(XML_NFe, "<NFe xmlns", "</NFe>") + "</NFe>");
        g.wTexto(XML_prot);
        g.wGrupo("/nfeProc");
    } else if (g.ListaDeAlertas.empty()) {
        // A text is missing: nothing to wrap, and that is a failure, not an empty success.
        g.wAlerta("XR01", XML_NFe.empty() ? "NFE" : "PROTNFE", XML_NFe.empty() ? "NFE" : "Protocolo",
                  "Nenhum valor informado");
    }
    return g.ListaDeAlertas.empty();
}

// ---- TProcDFe ------------------------------------------------------------------

TProcDFe::TProcDFe(std::string versao, std::string documento, std::string grupo, std::string ns)
    : FVersao(std::move(versao)), FDocumento(std::move(documento)), FGrupo(std::move(grupo)), FNamespace(std::move(ns)) {}

// The version, document, group and namespace texts given to the constructor are not copied, so the
// target goes on producing its own kind of document.
void TProcDFe::Assign(const TProcDFe& o) {
    if (this == &o) return;
    PathDFe = o.PathDFe;
    PathRetConsReciDFe = o.PathRetConsReciDFe;
    PathRetConsSitDFe = o.PathRetConsSitDFe;
    Id = o.Id;
    tpAmb = o.tpAmb;
    verAplic = o.verAplic;
    chDFe = o.chDFe;
    dhRecbto = o.dhRecbto;
    dhRecbtoFuso = o.dhRecbtoFuso;
    nProt = o.nProt;
    digVal = o.digVal;
    cStat = o.cStat;
    xMotivo = o.xMotivo;
    cMsg = o.cMsg;
    xMsg = o.xMsg;
    XML_DFe = o.XML_DFe;
    XML_prot = o.XML_prot;
    FusoHorario = o.FusoHorario;
}

std::string TProcDFe::GerarXML() {
    const std::string& D = FDocumento;
    const std::string& V = FVersao;
    if (XML_DFe.empty() && XML_prot.empty()) {
        bool protocoloInformado = false;
        std::string documento, protocolo;
        // Reduces the number to digits, which is why the Id further down can add ID without
        // checking for it.
        nProt = OnlyNumber(nProt);
        if (!exists(PathDFe)) throw EKitException("Arquivo não encontrado");
        documento = pdv::CarregarArquivoTexto(PathDFe);
        chDFe = between(documento, "Id=" + Q + D, Q);
        if (Trim(chDFe).empty()) throw EKitException("Numero da chave da DFe:Nenhum valor informado");

        if (PathRetConsReciDFe.empty() && PathRetConsSitDFe.empty()) {
            if (chDFe.empty() && nProt.empty()) throw EKitException("Arquivo não encontrado");
            protocoloInformado = true;
        }

        if (!PathRetConsReciDFe.empty() && PathRetConsSitDFe.empty() && !protocoloInformado) {
            if (!exists(PathRetConsReciDFe)) throw EKitException("Arquivo não encontrado");
            try {
                TKitXmlDocument doc;
                doc.LoadFromXml(pdv::LerArquivoBytes(PathRetConsReciDFe));
                TKitXmlNode* achado = nullptr;
                for (TKitXmlNode* prot : doc.Root()->Childrens().FindAllAnyNs("prot" + D)) {
                    TKitXmlNode* inf = prot->Childrens().FindAnyNs("infProt");
                    TKitXmlNode* ch = prot->Childrens().FindAnyNs("ch" + D);
                    // The key may sit directly under the protocol element or inside infProt; both
                    // places are tried, and the number is looked up in the same way. With
                    // FDocumento "CTe" the names become protCTe and chCTe.
                    if (!ch && inf) ch = inf->Childrens().FindAnyNs("ch" + D);
                    if (ch && Trim(ch->Content()) == chDFe) {
                        TKitXmlNode* np = prot->Childrens().FindAnyNs("nProt");
                        if (!np && inf) np = inf->Childrens().FindAnyNs("nProt");
                        nProt = np ? Trim(np->Content()) : std::string();
                        achado = prot;
                        break;
                    }
                }
                if (Trim(nProt).empty() || !achado) throw EKitException("Nenhum valor informado");
                // achado points into doc, so its text has to be taken before doc goes out of
                // scope.
                protocolo = comIdInfProt(achado->OuterXml());
            } catch (const std::exception&) {
                // The empty protocol then makes the method return an empty text, so callers must
                // check the result as well as catch exceptions.
                protocolo.clear();  // an unreadable answer leaves the wrapper unbuilt
            }
        }

        if (!PathRetConsSitDFe.empty() && PathRetConsReciDFe.empty() && !protocoloInformado) {
            if (!exists(PathRetConsSitDFe)) throw EKitException("Arquivo não encontrado");
            const std::string S = pdv::CarregarArquivoTexto(PathRetConsSitDFe);
            const std::string c = Trim(between(S, "<cStat>", "</cStat>"));
            const std::string B = (c == "101" || c == "151" || c == "155") ? between(S, "<infCanc", "</infCanc>")
                                                                            : between(S, "<infProt", "</infProt>");
            const std::string n = between(B, "<nProt>", "</nProt>");
            protocolo = "<prot" + D + " versao=" + Q + V + Q + ">" + "<infProt Id=" + Q + "ID" + n + Q + ">" +
                        T("tpAmb", S) + T("verAplic", S) + T("ch" + D, S) + T("dhRecbto", B) + T("nProt", B) +
                        T("digVal", S) + T("cStat", S) + T("xMotivo", S) + T("cMsg", S) + T("xMsg", S) +
                        "</infProt></prot" + D + ">";
        }

        if (protocoloInformado) {
            // Unlike TProcNFe, this adds the time offset whatever the version.
            protocolo = "<prot" + D + " versao=" + Q + V + Q + ">" + "<infProt Id=" + Q + "ID" + nProt + Q + ">" +
                        "<tpAmb>" + TpAmbToStr(tpAmb) + "</tpAmb>" + "<verAplic>" + verAplic + "</verAplic>" + "<ch" +
                        D + ">" + chDFe + "</ch" + D + ">" + "<dhRecbto>" + dataHora(dhRecbto) +
                        (dhRecbtoFuso ? pdv::FormatUtcOffset(*dhRecbtoFuso)
                                      : sufixo(FusoHorario, verAplic, chDFe, dhRecbto)) +
                        "</dhRecbto>" + "<nProt>" + nProt +
                        "</nProt>" + "<digVal>" + digVal + "</digVal>" + "<cStat>" + std::to_string(cStat) +
                        "</cStat>" + "<xMotivo>" + xMotivo + "</xMotivo>" + "<cMsg>" + std::to_string(cMsg) +
                        "</cMsg>" + "<xMsg>" + xMsg + "</xMsg>" + "</infProt></prot" + D + ">";
        }
        XML_DFe = documento;
        XML_prot = protocolo;
    }
    if (XML_DFe.empty() || XML_prot.empty()) return {};
    // FNamespace is inserted as it stands, so it has to be a complete attribute and not just the
    // address. The result has no XML declaration.
    return "<" + FGrupo + " " + FNamespace + " versao=" + Q + V + Q + ">" + "<" + D + " xmlns" +
           between(XML_DFe, "<" + D + " xmlns", "</" + D + ">") + "</" + D + ">" + XML_prot + "</" + FGrupo + ">";
}

}  // namespace pdv::nfe
