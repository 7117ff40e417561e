/*
 * Keeps a list of invoices and takes each one through reading, writing, signing, validation,
 * saving and printing. An entry holds the document model beside two texts, the current XML and the
 * signed XML, and SetXMLOriginal keeps the two texts consistent whenever new text arrives. The
 * model is the source when XML is written; signing copies the signature values back into it, so
 * that a later writing still carries them. The owner component does the actual writing, signing,
 * schema checks and file output. The list owns its entries, cuts incoming text into single
 * documents and applies most operations entry by entry.
 */
#include "nfe_componente/KitNFeNotasFiscais.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <strings.h>

#include "nfe_componente/KitNFe.IniJson.h"
#include "nfe_componente/KitNFe.ValidarRegrasdeNegocio.h"
#include "nfe_componente/KitNFe.h"
#include "dfe/pcnConversao.h"
#include "platform/kit/KitDateText.h"
#include "platform/kit/KitStr.h"

namespace fs = std::filesystem;

namespace pdv::dfe {

namespace {

const char* kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

bool ComecaDeclarandoUTF8(const std::string& xml) {
    // The declaration has to start at the very first byte.
    if (xml.rfind("<?xml", 0) != 0) return false;
    size_t f = xml.find("?>");
    return f != std::string::npos &&
           LowerCase(xml.substr(0, f)).find("utf-8") != std::string::npos;
}

std::string SemDeclaracaoNemBrancos(const std::string& xml) {
    // The byte order mark's three bytes are listed with the blanks, so they are skipped in any
    // mixture. Blanks that follow the declaration are kept.
    size_t i = xml.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (i == std::string::npos || xml.compare(i, 5, "<?xml") != 0) return xml.substr(i == std::string::npos ? xml.size() : i);
    size_t f = xml.find("?>", i);
    // A declaration that never closes leaves no known place to cut, so the text goes back whole.
    return f == std::string::npos ? xml : xml.substr(f + 2);
}

// A text that names no encoding is taken to be UTF-8 already and only gets the declaration. An
// encoding outside the accepted names throws, since declaring unconverted bytes as UTF-8 would
// corrupt accented letters.
std::string ComDeclaracaoUTF8(const std::string& xml) {
    if (ComecaDeclarandoUTF8(xml)) return xml;
    // A text that declares another encoding has its bytes converted before it
    // is declared UTF-8 (the signature is over the canonical UTF-8 form, so a
    // signed document still verifies).
    std::string codificacao;
    // The byte order mark is not skipped here, so a text that opens with one is treated as UTF-8
    // whatever it declares.
    const size_t i = xml.find_first_not_of(" \t\r\n");
    if (i != std::string::npos && xml.compare(i, 5, "<?xml") == 0) {
        const size_t f = xml.find("?>", i);
        const std::string decl = LowerCase(xml.substr(i, f == std::string::npos ? std::string::npos : f - i));
        const size_t e = decl.find("encoding");
        if (e != std::string::npos) {
            const size_t a = decl.find_first_of("\"'", e);
            // The closing quote must be the same character as the opening one, as XML allows
            // either kind.
            const size_t b = a == std::string::npos ? a : decl.find(decl[a], a + 1);
            if (b != std::string::npos) codificacao = decl.substr(a + 1, b - a - 1);
        }
    }
    const std::string corpo = SemDeclaracaoNemBrancos(xml);
    if (codificacao.empty() || codificacao == "utf8") return kDeclaracao + corpo;
    if (codificacao == "iso-8859-1" || codificacao == "latin1" || codificacao == "iso8859-1" ||
        codificacao == "us-ascii")
        return kDeclaracao + pdv::Latin1ToUtf8(corpo);
    if (codificacao == "windows-1252" || codificacao == "cp1252")
        return kDeclaracao + pdv::Windows1252ToUtf8(corpo);
    throw EKitNFeException("Codificação do XML não suportada: " + codificacao);
}

// The NFe element cut out of a text (declaration and wrappers dropped), with
// the NF-e namespace declared on it.
std::string ExtrairNFe(const std::string& xml) {
    size_t i = xml.find("<NFe");
    // A longer element name that merely begins with NFe is passed over: the name must be followed
    // by a space or by the end of the tag.
    while (i != std::string::npos && xml.size() > i + 4 && xml[i + 4] != ' ' && xml[i + 4] != '>')
        i = xml.find("<NFe", i + 4);
    if (i == std::string::npos) return "";
    size_t f = xml.find("</NFe>", i);
    if (f == std::string::npos) return "";
    std::string nfe = xml.substr(i, f + 6 - i);
    size_t fimTag = nfe.find('>');
    // Only the start tag is searched, because a namespace on an inner element such as the
    // signature says nothing about this one. Position 4 is right behind the tag's name.
    if (nfe.substr(0, fimTag).find("xmlns=") == std::string::npos)
        nfe.insert(4, " xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
    return nfe;
}

// The first occurrence of `a` at or after `de`, or npos. memmem rather than
// std::string::find: find stops at every byte equal to the first one, and in
// XML that is the '<' of every tag.
size_t Achar(const std::string& t, const std::string& a, size_t de) {
    // Without this the length passed below would wrap round to a huge number.
    if (de > t.size()) return std::string::npos;
    const void* p = memmem(t.data() + de, t.size() - de, a.data(), a.size());
    return p ? static_cast<size_t>(static_cast<const char*>(p) - t.data()) : std::string::npos;
}

// The text between the first a and the next b after it, without either marker; empty when one of
// them is missing.
std::string Entre(const std::string& t, const std::string& a, const std::string& b) {
    size_t i = Achar(t, a, 0);
    if (i == std::string::npos) return "";
    i += a.size();
    size_t f = Achar(t, b, i);
    return f == std::string::npos ? "" : t.substr(i, f - i);
}

// "-03:00" as minutes east of UTC; false for any other shape.
bool MinutosDoFuso(const std::string& fuso, int& minutos) {
    const std::string f = TrimWhitespace(fuso);
    if (f.size() != 6 || (f[0] != '-' && f[0] != '+') || f[3] != ':') return false;
    for (size_t i : {1u, 2u, 4u, 5u})
        if (f[i] < '0' || f[i] > '9') return false;
    // "-03:00" gives -(0*600 + 3*60 + 0*10 + 0) = -180, and "+05:30" gives 330.
    minutos = (f[0] == '-' ? -1 : 1) *
              ((f[1] - '0') * 600 + (f[2] - '0') * 60 + (f[4] - '0') * 10 + (f[5] - '0'));
    return true;
}

// The component clock's moment (the machine's zone) brought to the configured
// zone: the state's legal offset, or the one typed in; the system mode keeps it.
TDateTime NoFusoConfigurado(TDateTime agora, const TTimeZoneConf& tz, const std::string& uf) {
    if (tz.ModoDeteccao == tzSistema) return agora;
    const std::string fuso = tz.ModoDeteccao == tzPCN ? pdv::FusoHorarioUF(uf, agora) : tz.TimeZoneStr;
    int destino = 0;
    // An offset that cannot be read leaves the clock's time as it is.
    if (!MinutosDoFuso(fuso, destino)) return agora;
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // tm_gmtoff is in seconds east of UTC, with daylight saving included if it is in force now.
    const int maquina = static_cast<int>(local.tm_gmtoff / 60);
    // TDateTime counts days, hence 1440 minutes. On a machine running in UTC with a target of
    // -180, the result is 180/1440 = 0.125 of a day earlier.
    return agora + (destino - maquina) / 1440.0;
}

// An INI argument is INI text when it holds "[", "]" and "="; otherwise it
// names a file.
std::string TextoIni(const std::string& arg) {
    if (arg.find('[') != std::string::npos && arg.find(']') != std::string::npos &&
        arg.find('=') != std::string::npos)
        return arg;
    const std::string nome = TrimWhitespace(arg);
    // A text that looks like XML or JSON, spans several lines or is too long for a name is refused
    // as bad INI before the file system is asked.
    if (nome.empty() || nome.size() > 254 || nome[0] == '<' || nome[0] == '{' ||
        nome.find_first_of("\r\n") != std::string::npos)
        throw EKitNFeException("String INI informada não é válida.");
    // With the error code, a path that cannot be examined counts as not found instead of throwing
    // a file system exception.
    std::error_code ec;
    if (!fs::is_regular_file(nome, ec)) throw EKitNFeException("Arquivo: " + nome + " não encontrado.");
    std::ifstream f(nome, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    if (!f) throw EKitNFeException("Não foi possível ler o arquivo: " + nome);
    return s.str();
}

}  // namespace

// A new entry starts from the component's settings at this moment; changing the settings later
// does not reach entries already made.
NotaFiscal::NotaFiscal(TKitNFe& owner) : FOwner(owner), FNFe(std::make_unique<pdv::nfe::TNFe>()) {
    auto& n = *FNFe;
    const TAjustesNFe a = owner.Ajustes();
    n.Ide.tpNF = tnSaida;
    n.Ide.indPag = pdv::nfe::ipVista;
    n.Ide.verProc = "KitNFe";
    n.Emit.EnderEmit.xPais = "BRASIL";
    n.Emit.EnderEmit.cPais = 1058;
    n.Emit.EnderEmit.nro = "SEM NUMERO";
    n.Dest.EnderDest.xPais = "BRASIL";
    n.Dest.EnderDest.cPais = 1058;
    n.Ide.modelo = a.modelo == pdv::nfe::moNFCe ? 65 : 55;
    n.infNFe.Versao = pdv::nfe::VersaoDFToDbl(a.versao);
    n.Ide.tpAmb = a.ambiente;
    n.Ide.tpEmis = a.tpEmis;
    // The report is optional; without one the model's own print type stands.
    if (owner.DANFE()) n.Ide.tpImp = owner.DANFE()->TipoDANFE();
}

namespace {

// "<signature" in any case, without a lowered copy of the whole text: only
// the places where a tag opens are compared (a byte-by-byte case-folding
// search over a 60 KB document cost a millisecond per build).
bool TemAssinatura(const std::string& xml) {
    static constexpr std::string_view kTag = "signature";
    const char* p = xml.data();
    const char* const fim = p + xml.size();
    // memchr is given the remaining length less nine, so a tag opening it finds has at least nine
    // characters behind it and strncasecmp never reads past the end. The comparison covers only
    // the beginning of the name.
    while (static_cast<std::size_t>(fim - p) > kTag.size()) {
        p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(fim - p) - kTag.size()));
        if (!p) return false;
        ++p;
        // Few tags begin with an s: the first letter is looked at alone.
        if ((*p == 's' || *p == 'S') && strncasecmp(p, kTag.data(), kTag.size()) == 0) return true;
    }
    return false;
}

}  // namespace

// Every replacement of the current text goes through here, except the one in
// AcrescentarSuplemento. Text without a signature also drops the signed text held before, so a
// stale signature cannot outlive its document.
void NotaFiscal::SetXMLOriginal(const std::string& xml) {
    FXMLGerado = false;
    FXMLOriginal = ComDeclaracaoUTF8(xml);
    if (TemAssinatura(FXMLOriginal))
        FXMLAssinado = FXMLOriginal;
    else
        FXMLAssinado.clear();
}

// Signs on first use, so this call can throw and can write a file, just as Assinar does. The
// reference shows whatever later calls put in the entry.
const std::string& NotaFiscal::XMLAssinado() {
    if (FXMLAssinado.empty()) Assinar();
    return FXMLAssinado;
}

// The digits of the document's id: "NFe" followed by the 44-digit key gives just the key.
std::string NotaFiscal::NumID() const {
    return OnlyNumber(FNFe->infNFe.ID);
}

int NotaFiscal::cStat() const { return FNFe->procNFe.cStat; }
std::string NotaFiscal::Msg() const { return FNFe->procNFe.xMotivo; }
bool NotaFiscal::Confirmada() const { return TKitNFe::CstatConfirmada(cStat()); }
bool NotaFiscal::Processada() const { return TKitNFe::CstatProcessado(cStat()); }
bool NotaFiscal::Cancelada() const { return TKitNFe::CstatCancelada(cStat()); }

std::string NotaFiscal::GerarXML() {
    // Writing can put a new key in the model, so the id is remembered to tell whether the file
    // name still fits.
    std::string idAntes = FNFe->infNFe.ID;
    std::string alertas;
    std::string xml = FOwner.GerarXMLDocumento(*FNFe, alertas);
    SetXMLOriginal(xml);
    // Must come after SetXMLOriginal, which resets the flag for text of any origin.
    FXMLGerado = true;
    // File names are built from the key, so a changed key means a new name in the same folder. An
    // entry that has no name yet is left without one.
    if (!FNomeArq.empty() && idAntes != FNFe->infNFe.ID)
        FNomeArq = CalcularNomeArquivoCompleto("", fs::path(FNomeArq).parent_path().string());
    FAlertas = alertas;
    return FXMLOriginal;
}

void NotaFiscal::Assinar() { Assinar(false); }

// The writer gives the same text for the same model: the key it puts in
// the model is made again from the same fields and numeric code. Only a
// code of 0 left by the last write (one asked not to be drawn) would be
// drawn afresh, and then the text is written again.
void NotaFiscal::AssinarXMLGerado() { Assinar(FXMLGerado && FNFe->Ide.cNF > 0); }

// usarXMLGerado: FXMLOriginal is what GerarXML would write now, so it is
// signed as it stands.
void NotaFiscal::Assinar(bool usarXMLGerado) {
    // The certificate must belong to the issuer, whatever hooks are set.
    FOwner.ValidarCNPJCertificado(FNFe->Emit.CNPJCPF);
    const auto& s0 = FNFe->signature;
    // Taken before the signature values are filled in below. AcrescentarSuplemento relies on a
    // written text that holds neither supplement nor signature, which is so only if the model had
    // neither.
    const bool nuncaAssinada = FNFe->infNFeSupl.qrCode.empty() && s0.DigestValue.empty() &&
                               s0.SignatureValue.empty() && s0.X509Certificate.empty();
    // GerarXML's text already carries the UTF-8 declaration.
    std::string xml = usarXMLGerado ? FXMLOriginal : ComDeclaracaoUTF8(GerarXML());
    std::string assinado = FOwner.AssinarDocumento(xml);
    SetXMLOriginal(assinado);
    // The signer's result counts as the signed text even if SetXMLOriginal did not recognise a
    // signature tag in it.
    FXMLAssinado = FXMLOriginal;

    // Copied into the model so that the next writing repeats the signature, and so that the QR
    // code below is built from a model that already has its digest.
    auto& sig = FNFe->signature;
    sig.URI = Entre(assinado, "<Reference URI=\"", "\"");
    sig.DigestValue = Entre(assinado, "<DigestValue>", "</DigestValue>");
    sig.SignatureValue = Entre(assinado, "<SignatureValue>", "</SignatureValue>");
    sig.X509Certificate = Entre(assinado, "<X509Certificate>", "</X509Certificate>");

    // Only NFC-e carries the supplement with the QR code; the consultation address joins it from
    // layout 4 on.
    if (FNFe->Ide.modelo == 65) {
        FNFe->infNFeSupl.qrCode = FOwner.GetURLQRCode(*FNFe);
        if (FNFe->infNFe.Versao >= 4)
            FNFe->infNFeSupl.urlChave =
                FOwner.GetURLConsultaNFCe(FNFe->Ide.cUF, FNFe->Ide.tpAmb, FNFe->infNFe.Versao);
        // The supplement lies outside infNFe: writing again keeps the signature.
        if (!(nuncaAssinada && AcrescentarSuplemento(xml))) GerarXML();
        // After a full rewriting, SetXMLOriginal leaves this empty when the new text has no
        // signature, so an unsigned document stops here instead of being saved or sent as signed.
        if (FXMLAssinado.empty())
            throw EKitNFeException("Assinatura perdida ao gerar o XML com o QR-Code");
    }
    const TAjustesNFe a = FOwner.Ajustes();
    // With only processed documents to be kept, nothing is written at this point. A name worked
    // out here is not stored in FNomeArq.
    if (a.salvarArquivos && !a.salvarApenasProcessadas)
        FOwner.Gravar(FNomeArq.empty() ? CalcularNomeArquivoCompleto() : FNomeArq, FXMLAssinado);
}

// The document written again would be the text signed with infNFeSupl
// before the Signature: infNFe is written from the same fields, and the
// writer puts each element's text one after the other. So the supplement and
// signature are written alone and put in place, when the signed text is the
// written one (xml) with the writer's own Signature before NFe's end tag;
// otherwise false, and nothing is changed.
bool NotaFiscal::AcrescentarSuplemento(const std::string& xml) {
    static constexpr std::string_view kFimNFe = "</NFe>";
    const std::string_view escrito = xml;
    const std::size_t fimInf = escrito.rfind(kFimNFe);
    // The written text must end with the NFe end tag, optionally followed by one line break;
    // anything else means wrappers or trailing content that this shortcut does not handle.
    if (fimInf == std::string_view::npos || (escrito.substr(fimInf) != "</NFe>\n" && escrito.substr(fimInf) != kFimNFe))
        return false;
    std::string alertas;
    const std::string partes = FOwner.GerarXMLSuplementoEAssinatura(*FNFe, alertas);
    // A text that is not what the signer put in place fails the comparisons below.
    const std::size_t p = partes.find("<Signature xmlns=");
    if (p == std::string::npos) return false;
    const std::string_view assinatura = std::string_view(partes).substr(p);
    const std::string_view assinado = FXMLAssinado;
    // The signed text must be, byte for byte, the written body, the signature and the end tag.
    // With a body of 5000 bytes and a signature of 1800 it must have 5000 + 1800 + 6 = 6806. The
    // size is tested first, which also keeps the substr positions in range.
    if (assinado.size() != fimInf + assinatura.size() + kFimNFe.size() || assinado.substr(0, fimInf) != escrito.substr(0, fimInf) ||
        assinado.substr(fimInf, assinatura.size()) != assinatura || assinado.substr(fimInf + assinatura.size()) != kFimNFe)
        return false;
    std::string completo;
    completo.reserve(escrito.size() + partes.size());
    // Body, then supplement and signature, then the end tag with its line break if there was one.
    completo.append(escrito.substr(0, fimInf)).append(partes).append(escrito.substr(fimInf));
    FXMLOriginal = std::move(completo);
    // The text now differs from what was written before signing, so AssinarXMLGerado must write it
    // afresh next time.
    FXMLGerado = false;
    FXMLAssinado = FXMLOriginal;
    // Appended, not assigned: FAlertas holds the warnings of the earlier full writing, which is
    // not repeated on this path.
    if (!alertas.empty()) FAlertas += (FAlertas.empty() ? "" : "\r\n") + alertas;
    return true;
}

// Checks the signed text if there is one, otherwise the current text, and reports failure by
// throwing. Only the NFe element goes to the schema check, without declaration or protocol
// wrapper.
void NotaFiscal::Validar() {
    std::string xml = FXMLAssinado.empty() ? FXMLOriginal : FXMLAssinado;
    pdv::nfe::TpcnVersaoDF versao = pdv::nfe::ve400;
    {
        bool ok = false;
        versao = pdv::nfe::DblToVersaoDF(ok, FNFe->infNFe.Versao);
    }
    // Any model other than 55 is treated as NFC-e.
    pdv::nfe::TpcnModeloDF modelo = FNFe->Ide.modelo == 55 ? pdv::nfe::moNFe : pdv::nfe::moNFCe;
    // The version, model and state decide which service layout applies, and that layout decides
    // the schema file.
    pdv::nfe::TLayOut lay = FOwner.EhAutorizacao(versao, modelo, FNFe->Ide.cUF)
                                ? pdv::nfe::LayNfeAutorizacao
                                : pdv::nfe::LayNfeRecepcao;
    std::string nfe = ExtrairNFe(xml);
    std::string detalhe;
    bool ok = false;
    if (nfe.empty()) {
        detalhe = "NFe não encontrada no XML";
    } else {
        std::string arq = FOwner.GerarNomeArqSchema(lay, FNFe->infNFe.Versao);
        ok = FOwner.ValidarSchema(nfe, arq, detalhe);
    }
    if (ok) return;
    FErroValidacao = "Falha na validação dos dados da nota: " + std::to_string(FNFe->Ide.nNF) +
                     "\r\n" + FAlertas;
    // Both messages are kept on the entry whichever one is thrown: the short one has the writer's
    // warnings, the complete one adds the schema detail.
    FErroValidacaoCompleto = FErroValidacao + "\r\n" + detalhe;
    throw EKitNFeException(FOwner.Ajustes().exibirErroSchema ? FErroValidacaoCompleto
                                                                   : FErroValidacao);
}

// Unlike Validar, a failure here is returned as false with the reason in FErroValidacao, which the
// list version collects.
bool NotaFiscal::VerificarAssinatura() {
    std::string xml = FXMLAssinado.empty() ? FXMLOriginal : FXMLAssinado;
    std::string nfe = ExtrairNFe(xml);
    std::string detalhe;
    bool ok = false;
    if (nfe.empty())
        detalhe = "NFe não encontrada no XML";
    else
        ok = FOwner.VerificarAssinaturaDocumento(nfe, detalhe);
    if (!ok)
        FErroValidacao = "Falha na validação da assinatura da nota: " +
                         std::to_string(FNFe->Ide.nNF) + "\r\n" + detalhe;
    return ok;
}

bool NotaFiscal::ValidarRegrasdeNegocios() {
    const TAjustesNFe a = FOwner.Ajustes();
    TNFeValidarRegras regras(*FNFe);
    regras.VersaoDF = a.versao;
    regras.Ambiente = a.ambiente;
    // Goes through the text form to get the emission type's official code rather than the enum's
    // position.
    regras.tpEmis = std::stoi(TpEmisToStr(a.tpEmis));
    regras.CodigoUF = a.ufCodigo;
    regras.UF = a.uf;
    // The rules compare dates with the present, so the clock is first brought to the configured
    // zone.
    const TDateTime agora = NoFusoConfigurado(
        FOwner.Relogio().Agora(), FOwner.Configuracoes().WebServices().TimeZoneConf, a.uf);
    const bool ok = regras.Validar(agora);
    FErroRegrasdeNegocios = regras.Erros;
    return ok;
}

bool NotaFiscal::LerXML(const std::string& AXML) {
    SetXMLOriginal(AXML);
    // Reads from the stored text, not the argument, because the stored one has already been
    // converted to UTF-8. Failure shows as an exception; the result is otherwise true.
    FOwner.LerXMLDocumento(FXMLOriginal, *FNFe);
    return true;
}

// With no name, the key supplies it; with no folder, the settings do. For a key K and the folder
// "/nfe" the result is "/nfe/K-nfe.xml".
std::string NotaFiscal::CalcularNomeArquivoCompleto(std::string NomeArquivo,
                                                    std::string PathArquivo) {
    if (NomeArquivo.empty()) {
        std::string id = NumID();
        // The name comes from the key: only the 44 digits may shape it.
        if (id.empty() || id.size() != 44 || !StrIsNumber(id))
            throw EKitNFeException("ID Inválido. Impossível Salvar XML");
        NomeArquivo = id + "-nfe.xml";
    }
    fs::path nome(NomeArquivo);
    // A name that brings its own folder wins over PathArquivo and the settings.
    if (nome.has_parent_path()) return NomeArquivo;
    if (PathArquivo.empty()) {
        auto& arq = FOwner.Configuracoes().Arquivos();
        // Filing by issue date keeps a document in the same folder whenever it is saved; otherwise
        // the day of saving decides.
        TDateTime data = arq.EmissaoPathNFe ? FNFe->Ide.dEmi : Today();
        PathArquivo = arq.GetPathNFe(data, OnlyNumber(FNFe->Emit.CNPJCPF), FNFe->Emit.IE, FNFe->Ide.modelo);
    }
    if (!PathArquivo.empty() && PathArquivo.back() != '/') PathArquivo += '/';
    return PathArquivo + NomeArquivo;
}

// Writes the current text as it stands and generates one only when there is none. Changes made to
// the model since then reach the file only after GerarXML. The name is kept for later saves.
bool NotaFiscal::GravarXML(const std::string& NomeArquivo, const std::string& PathArquivo) {
    if (FXMLOriginal.empty()) GerarXML();
    FNomeArq = CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo);
    return FOwner.Gravar(FNomeArq, FXMLOriginal);
}

bool NotaFiscal::GravarStream(std::stringstream& AStream) {
    if (FXMLOriginal.empty()) GerarXML();
    AStream.str(std::string());
    // str() replaces the content but not the error flags, and a stream still in a failed state
    // would refuse the writing below.
    AStream.clear();
    AStream << FXMLOriginal;
    return static_cast<bool>(AStream);
}

// Converts a fresh writing of the model, not the stored text; the stored texts stay as they are
// and the warnings are dropped.
std::string NotaFiscal::GerarNFeIni() {
    std::string alertas;
    return XmlParaIni(FOwner.GerarXMLDocumento(*FNFe, alertas));
}

std::string NotaFiscal::GerarJSON() {
    std::string alertas;
    return XmlParaJson(FOwner.GerarXMLDocumento(*FNFe, alertas));
}

void NotaFiscal::LerDeFora(const std::string& xml) {
    // A scratch entry reads first: a text the reader refuses changes
    // nothing here.
    NotaFiscal nova(FOwner);
    nova.LerXML(xml);
    // The old model is destroyed with the scratch entry, so references to it obtained earlier are
    // no longer valid. The entry's file name is not touched.
    std::swap(FNFe, nova.FNFe);
    SetXMLOriginal(nova.FXMLOriginal);
}

bool NotaFiscal::LerArqIni(const std::string& AIniString) {
    LerDeFora(IniParaXml(TextoIni(AIniString)));
    return true;
}

bool NotaFiscal::LerJSON(const std::string& AJSONString) {
    LerDeFora(JsonParaXml(AJSONString));
    return true;
}

// Prints this entry's model alone; the list versions pass a null model instead.
void NotaFiscal::Imprimir() {
    TKitDFeDANFeReport* d = FOwner.DANFE();
    if (!d)
        throw EKitNFeException("Componente DA" + FOwner.GetNomeModeloDFe() + " não associado.");
    d->ImprimirDANFE(FNFe.get());
}

TKitDFeDANFeReport& NotaFiscal::DANFEDaEntrada() {
    TKitDFeDANFeReport* d = FOwner.DANFE();
    if (!d)
        throw EKitNFeException("Componente DA" + FOwner.GetNomeModeloDFe() + " não associado.");
    // The printout takes the folder and name of the entry it is told of.
    int indice = 0;
    // An entry outside the list, such as a scratch one, is not found and leaves the index at 0.
    for (int i = 0; i < FOwner.NotasFiscais().Count(); ++i)
        if (&FOwner.NotasFiscais()[i] == this) indice = i;
    d->SetIndexImpressaoIndividual(indice);
    return *d;
}

void NotaFiscal::ImprimirPDF() { DANFEDaEntrada().ImprimirDANFEPDF(FNFe.get()); }

bool NotaFiscal::ImprimirPDF(std::stringstream& AStream) {
    // Fetched before the stream is emptied, so a missing report leaves the caller's content alone.
    TKitDFeDANFeReport& d = DANFEDaEntrada();
    AStream.str(std::string());
    AStream.clear();
    d.ImprimirDANFEPDF(AStream, FNFe.get());
    return true;
}

// Entries are held by pointer, so the returned reference stays valid when the list grows.
NotaFiscal& TNotasFiscais::Add() {
    FItems.push_back(std::make_unique<NotaFiscal>(FKitNFe));
    return *FItems.back();
}

NotaFiscal& TNotasFiscais::Insert(int index) {
    // An index equal to Count() is allowed and appends; entries from the index on move up by one.
    if (index < 0 || index > Count()) throw EKitNFeException("Índice fora da lista");
    auto it = FItems.insert(FItems.begin() + index, std::make_unique<NotaFiscal>(FKitNFe));
    return **it;
}

NotaFiscal& TNotasFiscais::Items(int i) {
    if (i < 0 || i >= Count()) throw EKitNFeException("Índice fora da lista");
    return *FItems[static_cast<size_t>(i)];
}

// Like the three loops below, this stops at the first entry that throws: earlier entries keep
// their new state and later ones are not reached.
void TNotasFiscais::GerarNFe() {
    for (auto& n : FItems) n->GerarXML();
}
void TNotasFiscais::Assinar() {
    for (auto& n : FItems) n->Assinar();
}
void TNotasFiscais::AssinarXMLGerado() {
    for (auto& n : FItems) n->AssinarXMLGerado();
}
void TNotasFiscais::Validar() {
    for (auto& n : FItems) n->Validar();
}

// Goes through all entries even after a failure, so Erros names each bad one. An empty list counts
// as a failure here, whereas ValidarRegrasdeNegocios returns true for it.
bool TNotasFiscais::VerificarAssinatura(std::string& Erros) {
    Erros.clear();
    if (FItems.empty()) {
        Erros = "Nenhuma " + FKitNFe.GetNomeModeloDFe() + " carregada";
        return false;
    }
    bool ok = true;
    for (auto& n : FItems)
        if (!n->VerificarAssinatura()) {
            ok = false;
            Erros += n->ErroValidacao() + "\r\n";
        }
    return ok;
}

bool TNotasFiscais::ValidarRegrasdeNegocios(std::string& Erros) {
    Erros.clear();
    bool ok = true;
    for (auto& n : FItems)
        if (!n->ValidarRegrasdeNegocios()) {
            ok = false;
            // A message already contained in the collected text is not repeated, as several notes
            // often break the same rule.
            if (Erros.find(n->ErroRegrasdeNegocios()) == std::string::npos)
                Erros += n->ErroRegrasdeNegocios() + "\r\n";
        }
    return ok;
}

bool TNotasFiscais::LoadFromString(const std::string& AXMLString, bool AGerarNFe) {
    // The text's declared encoding applies to every document cut out of it.
    std::string resto = SemDeclaracaoNemBrancos(ComDeclaracaoUTF8(AXMLString));
    size_t antes = FItems.size();
    // Every pass removes the document it cut from the front part of resto, so the loop ends when
    // no NFe end tag is left.
    while (resto.find("</NFe>") != std::string::npos) {
        std::string doc;
        size_t fim;
        // Sets doc and fim only when both the opening and the closing are found; fim has no value
        // before that, so it may be read only after a success.
        auto cortar = [&](const std::string& abre, const std::string& fecha) {
            size_t i = resto.find(abre);
            size_t f = i == std::string::npos ? std::string::npos : resto.find(fecha, i);
            if (f == std::string::npos) return false;
            fim = f + fecha.size();
            doc = resto.substr(i, fim - i);
            return true;
        };
        bool achou = false;
        // A processed wrapper is tried before the bare NFe, so that the protocol it holds stays
        // with the document.
        if (resto.find("</nfeProc>") != std::string::npos)
            achou = cortar("<nfeProc", "</nfeProc>");
        else if (resto.find("</procNFe>") != std::string::npos)
            achou = cortar("<procNFe", "</procNFe>");
        if (!achou && !cortar("<NFe", "</NFe>")) break;
        resto = TrimWhitespace(resto.substr(fim));
        NotaFiscal& n = Add();
        n.LerXML(doc);
        // Replaces the text just read with one written from the model.
        if (AGerarNFe) n.GerarXML();
    }
    // True when the list holds anything after the call, including entries from earlier loads.
    return FItems.size() > antes || !FItems.empty();
}

bool TNotasFiscais::LoadFromFile(const std::string& CaminhoArquivo, bool AGerarNFe) {
    std::ifstream f(CaminhoArquivo, std::ios::binary);
    if (!f) throw EKitNFeException("Arquivo não encontrado: " + CaminhoArquivo);
    std::stringstream s;
    s << f.rdbuf();
    std::string texto = s.str();
    // ComDeclaracaoUTF8 looks for the declaration without skipping the mark, so the mark has to go
    // first.
    if (texto.rfind("\xEF\xBB\xBF", 0) == 0) texto.erase(0, 3);
    size_t antes = FItems.size();
    // LoadFromString declares the text again, which changes nothing once it starts with a UTF-8
    // declaration.
    bool r = LoadFromString(ComDeclaracaoUTF8(texto), AGerarNFe);
    // Only the entries added by this call get the name; several documents from one file all share
    // it.
    for (size_t i = antes; i < FItems.size(); ++i) FItems[i]->NomeArq(CaminhoArquivo);
    return r;
}

bool TNotasFiscais::LoadFromStream(std::istream& AStream, bool AGerarNFe) {
    // Reads from the beginning wherever the stream stood. The flags are cleared first because
    // seeking does nothing on a stream in a failed state.
    AStream.clear();
    AStream.seekg(0);
    std::stringstream s;
    s << AStream.rdbuf();
    return LoadFromString(s.str(), AGerarNFe);
}

bool TNotasFiscais::GravarXML(const std::string& APathNomeArquivo) {
    // A path ending in "/" has no file name part, so each entry is named after its key: "/nfe/"
    // splits into "/nfe" and "". The first failed writing ends the loop.
    fs::path p(APathNomeArquivo);
    for (auto& n : FItems)
        if (!n->GravarXML(p.filename().string(), p.parent_path().string())) return false;
    return true;
}

bool TNotasFiscais::LoadFromIni(const std::string& AIniString) {
    // Built outside the list and added only once reading and writing have succeeded, so an
    // exception leaves the list as it was. LoadFromJSON works the same way.
    auto n = std::make_unique<NotaFiscal>(FKitNFe);
    n->LerArqIni(AIniString);
    n->GerarXML();
    FItems.push_back(std::move(n));
    return true;
}

bool TNotasFiscais::LoadFromJSON(const std::string& AJSONString) {
    auto n = std::make_unique<NotaFiscal>(FKitNFe);
    n->LerJSON(AJSONString);
    n->GerarXML();
    FItems.push_back(std::move(n));
    return true;
}

// Only the first entry is converted; an empty list gives an empty text.
std::string TNotasFiscais::GerarIni() { return FItems.empty() ? std::string() : FItems.front()->GerarNFeIni(); }

std::string TNotasFiscais::GerarJSON() { return FItems.empty() ? std::string() : FItems.front()->GerarJSON(); }

bool TNotasFiscais::GravarTXT(const std::string& APathNomeArquivo) {
    std::string texto = "NOTA FISCAL|" + std::to_string(Count()) + "\r\n";
    for (auto& n : FItems) {
        const std::string t = n->GerarTXT();
        if (t.empty()) continue;
        texto += t;
        // Adds the line break only where it is missing. The size test comes first because size() -
        // 2 would wrap round on a shorter text.
        if (t.size() < 2 || t.compare(t.size() - 2, 2, "\r\n") != 0) texto += "\r\n";
    }
    std::string nome = APathNomeArquivo;
    if (nome.empty()) {
        std::string pasta = FKitNFe.PathSalvar();
        if (!pasta.empty() && pasta.back() != '/') pasta += '/';
        nome = pasta + "NFe.TXT";
    }
    // Plain text: the component's writer is for XML and would declare it.
    std::error_code ec;
    const fs::path pasta = fs::path(nome).parent_path();
    // A failure to create the folder is not reported here; it shows when the file cannot be
    // opened, and the test below throws.
    if (!pasta.empty()) fs::create_directories(pasta, ec);
    std::ofstream f(nome, std::ios::binary | std::ios::trunc);
    f.write(texto.data(), static_cast<std::streamsize>(texto.size()));
    // Closing flushes the buffer, so the test that follows also catches an error that appears only
    // on the final write, such as a full disk.
    f.close();
    if (!f) throw EKitNFeException("Não foi possível gravar o arquivo: " + nome);
    return true;
}

// No single model is passed; the report gets null, as in the other list printing methods.
void TNotasFiscais::ImprimirCancelado() {
    TKitDFeDANFeReport* d = FKitNFe.DANFE();
    if (!d) throw EKitNFeException("Componente DANFE não associado.");
    d->ImprimirDANFECancelado(nullptr);
}

void TNotasFiscais::ImprimirResumido() {
    TKitDFeDANFeReport* d = FKitNFe.DANFE();
    if (!d) throw EKitNFeException("Componente DANFE não associado.");
    d->ImprimirDANFEResumido(nullptr);
}

namespace {

TKitDFeDANFeReport& DANFEDaLista(TKitNFe& nfe) {
    TKitDFeDANFeReport* d = nfe.DANFE();
    if (!d) throw EKitNFeException("Componente DANFE não associado.");
    return *d;
}

// Clears both content and flags, so that a stream used before can take the new PDF from its start.
void Esvaziar(std::stringstream& s) {
    s.str(std::string());
    s.clear();
}

}  // namespace

void TNotasFiscais::ImprimirPDF() { DANFEDaLista(FKitNFe).ImprimirDANFEPDF(nullptr); }

void TNotasFiscais::ImprimirPDF(std::stringstream& AStream) {
    TKitDFeDANFeReport& d = DANFEDaLista(FKitNFe);
    // The report was obtained first, so if none is attached the exception leaves the caller's
    // stream as it was.
    Esvaziar(AStream);
    d.ImprimirDANFEPDF(AStream, nullptr);
}

void TNotasFiscais::ImprimirResumidoPDF() { DANFEDaLista(FKitNFe).ImprimirDANFEResumidoPDF(nullptr); }

void TNotasFiscais::ImprimirResumidoPDF(std::stringstream& AStream) {
    TKitDFeDANFeReport& d = DANFEDaLista(FKitNFe);
    Esvaziar(AStream);
    d.ImprimirDANFEResumidoPDF(AStream, nullptr);
}

// A layout that makes no PDF says so.
void TKitDFeDANFeReport::ImprimirDANFEPDF(std::ostream&, const pdv::nfe::TNFe*) {
    throw EKitNFeException("ImprimirDANFEPDF não implementado em: " + NomeClasse());
}

void TKitDFeDANFeReport::ImprimirDANFEResumidoPDF(const pdv::nfe::TNFe*) {
    throw EKitNFeException("ImprimirDANFEResumidoPDF não implementado em: " + NomeClasse());
}

// The list method that calls this has already emptied the caller's stream by the time this throws.
void TKitDFeDANFeReport::ImprimirDANFEResumidoPDF(std::ostream&, const pdv::nfe::TNFe*) {
    throw EKitNFeException("ImprimirDANFEResumidoPDF não implementado em: " + NomeClasse());
}

void TNotasFiscais::Imprimir() {
    TKitDFeDANFeReport* d = FKitNFe.DANFE();
    if (!d) throw EKitNFeException("Componente DANFE não associado.");
    d->ImprimirDANFE(nullptr);
}

}  // namespace pdv::dfe
