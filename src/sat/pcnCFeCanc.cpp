/*
 * Turns a coupon cancellation into XML and back, in memory and on disk. TCFeCanc holds the data
 * and hands the work to a writer and a reader, which keep a reference to the document and act on
 * it directly. The last XML generated or loaded stays in FXMLOriginal, and AsXMLString and
 * SaveToFile use that text while it isn't empty. A change to a field therefore reaches them only
 * after GerarXML has run again or ClearSessao has emptied the text. Loading parses into a second
 * document and replaces the current one at the end, so a failed load changes nothing.
 */
#include "sat/pcnCFeCanc.h"

#include "dfe/KitDFe.Valor.h"
#include "dfe/KitDFeUtil.h"
#include "platform/kit/KitStr.h"
#include "platform/kit/KitXmlTexto.h"
#include "sat/KitSATTexto.h"

namespace pdv::sat::cfecanc {

using namespace pdv::dfe;

namespace {
// Gives the layout version two decimals, so 0.07 becomes "0.07" and 0.1 becomes "0.10". snprintf
// follows the decimal mark of the C locale, hence the exchange of a comma for a point.
std::string Versao2(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return pdv::ReplaceAll(b, ",", ".");
}
}  // namespace

// ---- document --------------------------------------------------------------------

void TCFeCanc::Clear() {
    infCFe.Clear();
    ide.Clear();
    Emit.Clear();
    ClearSessao();
}

// Forgets one cancellation but leaves infCFe and Emit alone and clears only the per-sale part of
// ide. Emptying FXMLOriginal matters as much as the fields: otherwise AsXMLString would go on
// returning the previous document.
void TCFeCanc::ClearSessao() {
    FXMLOriginal.clear();
    NomeArquivo.clear();
    ide.ClearSessao();
    Dest = TDest();
    Total = TTotal();
    InfAdic.obsFisco.Clear();
    signature.Clear();
}

std::string TCFeCanc::GerarXML(bool ApenasTagsAplicacao) {
    // The writer works on this very document, not on a copy, and when it writes a signature it
    // also sets signature.URI here. Its boolean result is dropped, so a caller who needs the
    // alerts has to use TCFeCancW directly.
    TCFeCancW w(*this);
    w.Gerador.Opcoes.RetirarAcentos = RetirarAcentos;
    w.Gerador.Opcoes.RetirarEspacos = RetirarEspacos;
    w.Gerador.Opcoes.IdentarXML = IdentarXML;
    w.Gerador.Opcoes.TamanhoIdentacao = TamanhoIdentacao;
    w.GerarXml(ApenasTagsAplicacao);
    FXMLOriginal = w.Gerador.ArquivoFormatoXML;
    return FXMLOriginal;
}

std::string TCFeCanc::AsXMLString() {
    // Text that was loaded comes back exactly as it was received, which keeps a signed document
    // byte for byte. Only an empty cache leads to generation, and then in the complete form.
    if (!FXMLOriginal.empty()) return FXMLOriginal;
    return GerarXML(false);
}

void TCFeCanc::SetAsXMLString(const std::string& AValue) {
    // The root element is checked before parsing starts, so another kind of document is turned
    // away early.
    const std::string texto = TextoDoXML(AValue);
    VerificarDocumento(texto, "CFeCanc");
    TCFeCanc novo;
    // The final assignment replaces the whole object, writer options included, so they are carried
    // over to the new document first. Clear, which the reader calls, doesn't touch them.
    novo.IdentarXML = IdentarXML;
    novo.RetirarAcentos = RetirarAcentos;
    novo.RetirarEspacos = RetirarEspacos;
    novo.TamanhoIdentacao = TamanhoIdentacao;
    try {
        TCFeCancR r(novo);
        r.Leitor.Arquivo = texto;
        r.LerXml();
    } catch (const EKitSATErro&) {
        // Passed on unchanged, so that its message doesn't get the prefix added below to other
        // errors, such as the one std::stod raises for a malformed version.
        throw;
    } catch (const std::exception& e) {
        throw EKitSATErro(std::string("Cancelamento de CF-e inválido: ") + e.what());
    }
    // The key is checked while the data is still in the temporary document, so a rejection here
    // leaves the current one untouched.
    VerificarChave(novo.infCFe.ID);
    novo.NomeArquivo = NomeArquivo;
    // The caller's bytes are kept, not the converted text that was parsed.
    novo.FXMLOriginal = AValue;
    *this = std::move(novo);
}

bool TCFeCanc::LoadFromFile(const std::string& AFileName) {
    std::string bytes;
    try {
        bytes = pdv::LerArquivoBytes(AFileName);
    } catch (const std::exception&) {
        throw EKitSATErro("Não foi possível ler o arquivo: " + AFileName);
    }
    // The byte order mark is removed first, so it doesn't end up in the stored XML either.
    // NomeArquivo changes only once the content has been accepted.
    SetAsXMLString(pdv::RemoverBOM(bytes));
    NomeArquivo = AFileName;
    return true;
}

// Writes the stored XML when there is one, so fields edited after a load or a generation need a
// call to GerarXML before they show up in the file. Failure comes as an exception; the result is
// true whenever the method returns.
bool TCFeCanc::SaveToFile(const std::string& AFileName) {
    GravarArquivo(AFileName, AsXMLString());
    NomeArquivo = AFileName;
    return true;
}

// ---- writer ----------------------------------------------------------------------

TCFeCancW::TCFeCancW(TCFeCanc& AOwner) : CFeCanc(AOwner) {}

// Keeps only the digits of the key, so a "CFe" prefix makes no difference to the name. An empty
// key leaves just the suffix.
std::string TCFeCancW::ObterNomeArquivo() const { return pdv::OnlyNumber(CFeCanc.infCFe.ID) + "-can-cfe.xml"; }

bool TCFeCancW::GerarXml(bool apenas) {
    // Builds one of two forms in a single pass. The application form carries the key of the coupon
    // to cancel, the application's CNPJ and signature and the checkout number, with the other
    // groups reduced to little or nothing. The complete form adds what the device fills in.
    // Problems only add alerts: the text is still built to the end, and the result tells whether
    // the alert list stayed empty.
    auto& g = Gerador;
    const auto& c = CFeCanc;
    const bool completo = !apenas;
    // Assigned rather than appended, so a second call on the same writer starts a new text.
    g.ArquivoFormatoXML = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    if (g.Opcoes.IdentarXML) g.ArquivoFormatoXML += "\r\n";
    g.ListaDeAlertas.clear();
    // An empty group is written as an opening and a closing tag.
    g.Opcoes.TagVaziaNoFormatoResumido = false;
    g.wGrupo("CFeCanc");
    // The attributes are passed as part of the tag text, so their values have to be escaped here.
    if (completo)
        g.wGrupo("infCFe versao=\"" + Versao2(c.infCFe.versao) + "\"  Id=\"" + pdv::XmlEscape(c.infCFe.ID) +
                 "\"  chCanc=\"" + pdv::XmlEscape(c.infCFe.chCanc) + "\"");
    else
        g.wGrupo("infCFe chCanc=\"" + pdv::XmlEscape(c.infCFe.chCanc) + "\"");
    // This date and time belong to infCFe itself and use the same tag names as those inside ide.
    // They must come before the ide group, because the reader tells the two pairs apart by
    // position.
    if (completo) {
        g.wCampo(tcDatCFe, "A07", "dEmi", 8, 8, 0, c.infCFe.dEmi(), "Data de emissão");
        g.wCampo(tcHorCFe, "A08", "hEmi", 6, 6, 0, c.infCFe.hEmi(), "Hora de emissão");
    }

    g.wGrupo("ide", "B01");
    if (completo) {
        g.wCampo(tcInt, "B02", "cUF", 2, 2, 1, c.ide.cUF, "Código IBGE da UF");
        g.wCampo(tcInt, "B03", "cNF", 6, 6, 1, c.ide.cNF, "Código numérico aleatório");
        g.wCampo(tcInt, "B04", "mod", 2, 2, 1, c.ide.modelo, "Código do modelo do documento fiscal");
        g.wCampo(tcInt, "B05", "nserieSAT", 9, 9, 1, c.ide.nserieSAT, "Número de série do equipamento SAT");
        g.wCampo(tcInt, "B06", "nCFe", 6, 6, 1, c.ide.nCFe, "Número do cupom fiscal eletrônico");
        g.wCampo(tcDatCFe, "B07", "dEmi", 8, 8, 1, c.ide.dEmi(), "Data de emissão");
        g.wCampo(tcHorCFe, "B08", "hEmi", 6, 6, 0, c.ide.hEmi(), "Hora de emissão");
        g.wCampo(tcInt, "B09", "cDV", 1, 1, 1, c.ide.cDV, "Dígito verificador da chave de acesso");
    }
    // The application's CNPJ, its signature and the checkout number identify the sender, so they
    // are written in both forms.
    g.wCampoCNPJCPF("B10", "B10", c.ide.CNPJ, true, true);
    g.wCampo(tcStr, "B11", "signAC", 344, 344, 1, c.ide.signAC, "Assinatura do aplicativo comercial");
    if (completo)
        g.wCampo(tcStr, "B12", "assinaturaQRCODE", 441, 441, 1, c.ide.assinaturaQRCODE, "Assinatura digital para o QR Code");
    g.wCampo(tcInt, "B13", "numeroCaixa", 3, 3, 1, c.ide.numeroCaixa, "Número do caixa");
    g.wGrupo("/ide");

    g.wGrupo("emit", "C01");
    if (completo) {
        const auto& e = c.Emit;
        g.wCampoCNPJCPF("C02", "C02", e.CNPJ, true, true);
        g.wCampo(tcStr, "C03", "xNome", 1, 60, 1, e.xNome, "Razão social ou nome do emitente");
        g.wCampo(tcStr, "C04", "xFant", 1, 60, 0, e.xFant, "Nome fantasia");
        g.wGrupo("enderEmit", "C05");
        const auto& a = e.EnderEmit;
        g.wCampo(tcStr, "C06", "xLgr", 2, 60, 1, a.xLgr, "Logradouro");
        g.wCampo(tcStr, "C07", "nro", 1, 60, 1, pdv::dfe::FormatarNumeroEndereco(Opcoes.AjustarTagNro, a.nro), "Número");
        g.wCampo(tcStr, "C08", "xCpl", 1, 60, 0, a.xCpl, "Complemento");
        g.wCampo(tcStr, "C09", "xBairro", 2, 60, 1, a.xBairro, "Bairro");
        g.wCampo(tcStr, "C10", "xMun", 2, 60, 1, a.xMun, "Nome do município");
        g.wCampo(tcInt, "C11", "CEP", 8, 8, 1, a.CEP, "Código do CEP");
        g.wGrupo("/enderEmit");
        g.wCampo(tcStr, "C12", "IE", 2, 14, 1, pdv::OnlyNumber(e.IE), "Inscrição Estadual");
        g.wCampo(tcStr, "C13", "IM", 1, 15, 0, e.IM, "Inscrição Municipal");
    }
    g.wGrupo("/emit");

    g.wGrupo("dest", "E01");
    // In the application form the recipient's number is written only for layouts below 0.07: 0.06
    // includes it, 0.07 leaves the group empty. A version of 0, as Clear leaves it, also counts as
    // below.
    if (completo || c.infCFe.versao < 0.07) g.wCampoCNPJCPF("E02", "E03", c.Dest.CNPJCPF, false, true);
    g.wGrupo("/dest");

    g.wGrupo("total", "W01");
    if (completo) g.wCampo(tcDe2, "W11", "vCFe", 3, 15, 1, c.Total.vCFe, "Valor total do CF-e");
    g.wGrupo("/total");

    // With notes present, the application form still gets the infAdic group, but empty.
    if (c.InfAdic.obsFisco.Count() > 0) {
        g.wGrupo("infAdic", "Z01");
        if (completo) {
            const auto& obs = c.InfAdic.obsFisco;
            // The limit raises an alert and doesn't cut the list: with 12 notes, 12 are written.
            if (obs.Count() > 10)
                g.wAlerta("Z03", "obsFisco", "Observações do fisco",
                          "Número de ocorrências maior que o máximo permitido - Máximo 10");
            for (int i = 0; i < obs.Count(); ++i) {
                const std::string campo = pdv::Trim(obs[i].xCampo);
                // Counted in characters, not bytes, after trimming, so an accented letter uses one
                // of the 20 places although it takes two bytes in UTF-8.
                if (pdv::Utf8Length(campo) > 20)
                    g.wAlerta("Z04", "xCampo", "Identificação do campo", "Tamanho maior que o máximo permitido");
                if (campo.empty()) g.wAlerta("Z04", "xCampo", "Identificação do campo", "Nenhum valor informado");
                g.wGrupo("obsFisco xCampo=\"" + pdv::XmlEscape(campo) + "\"", "Z04");
                g.wCampo(tcStr, "Z05", "xTexto", 1, 60, 1, obs[i].xTexto, "Conteúdo do campo");
                g.wGrupo("/obsFisco");
            }
        }
        g.wGrupo("/infAdic");
    }
    g.wGrupo("/infCFe");

    auto& s = CFeCanc.signature;
    // A signature with only one or two of the three values is neither "assinada" nor "vazia", so
    // both conditional options leave it out and only taSempre writes it.
    const bool assinada = !s.DigestValue.empty() && !s.SignatureValue.empty() && !s.X509Certificate.empty();
    const bool vazia = s.DigestValue.empty() && s.SignatureValue.empty() && s.X509Certificate.empty();
    bool gerar = false;
    switch (Opcoes.GerarTagAssinatura) {
        case taSempre: gerar = true; break;
        case taNunca: gerar = false; break;
        case taSomenteSeAssinada: gerar = assinada; break;
        case taSomenteParaNaoAssinada: gerar = vazia; break;
    }
    if (gerar) {
        // Set through the reference, so the document's own signature changes too. It must happen
        // before the signature's XML is generated.
        s.URI = pdv::OnlyNumber(CFeCanc.infCFe.ID);
        // The signature has a generator of its own; it takes over the indentation settings and
        // current level so that its lines match the surrounding text.
        s.Gerador().Opcoes.IdentarXML = g.Opcoes.IdentarXML;
        s.Gerador().Opcoes.TamanhoIdentacao = g.Opcoes.TamanhoIdentacao;
        s.Gerador().Opcoes.FNivelIdentacao = g.Opcoes.FNivelIdentacao;
        s.GerarXML();
        // Appended between the end of infCFe and the end of the root element, so the signature
        // sits beside the data and not inside it.
        g.ArquivoFormatoXML += s.Gerador().ArquivoFormatoXML;
    }
    g.wGrupo("/CFeCanc");
    return g.ListaDeAlertas.empty();
}

// ---- reader ----------------------------------------------------------------------

bool TCFeCancR::LerXml() {
    auto& L = Leitor;
    auto& c = CFeCanc;
    // Starts from an empty document, so a group absent from the XML doesn't keep values from an
    // earlier read.
    c.Clear();
    auto s = [&](const char* t) { return L.rCampo(tcStr, t).AsString(); };
    auto i = [&](const char* t) { return L.rCampo(tcInt, t).AsInteger(); };

    if (!L.rExtrai(1, "infCFe").empty()) {
        // "CFe3519..." is put in upper case and loses "CFE", which leaves the digits whatever the
        // case of the prefix. chCanc below keeps its prefix, since the writer puts it out as it
        // stands.
        c.infCFe.ID = pdv::ReplaceAll(pdv::UpperCase(L.rAtributo("Id").AsString()), "CFE", "");
        const std::string v = pdv::dfe::NormalizarNumero(pdv::Trim(L.rAtributo("versao").AsString()));
        // An absent version becomes 0; text that isn't a number makes std::stod throw, which
        // SetAsXMLString turns into its own error.
        c.infCFe.versao = v.empty() ? 0 : std::stod(v);
        c.infCFe.chCanc = L.rAtributo("chCanc").AsString();
        // The infCFe's own date and time come before the ide group.
        const std::string antesIde = L.Grupo.substr(0, L.Grupo.find("<ide"));
        const std::string grupo = L.Grupo;
        // Field reads look in L.Grupo, so it is narrowed for these two and then restored.
        // Otherwise a document without a date of its own in infCFe would pick up the one from ide.
        // With no "<ide" in the text, the cut keeps the whole group.
        L.Grupo = antesIde;
        c.infCFe.SetdEmi(L.rCampo(tcDatCFe, "dEmi").AsDateTime());
        c.infCFe.SethEmi(L.rCampo(tcHorCFe, "hEmi").AsDateTime());
        L.Grupo = grupo;
    }
    if (!L.rExtrai(1, "ide").empty()) {
        auto& d = c.ide;
        d.cUF = i("cUF");
        d.cNF = i("cNF");
        d.modelo = i("mod");
        d.nserieSAT = i("nserieSAT");
        d.nCFe = i("nCFe");
        d.SetdEmi(L.rCampo(tcDatCFe, "dEmi").AsDateTime());
        d.SethEmi(L.rCampo(tcHorCFe, "hEmi").AsDateTime());
        d.cDV = i("cDV");
        d.CNPJ = L.rCampo(tcEsp, "CNPJ").AsString();
        d.signAC = s("signAC");
        d.assinaturaQRCODE = s("assinaturaQRCODE");
        d.numeroCaixa = i("numeroCaixa");
    }
    if (!L.rExtrai(1, "emit").empty()) {
        auto& e = c.Emit;
        e.CNPJ = L.rCampoCNPJCPF();
        e.xNome = s("xNome");
        e.xFant = s("xFant");
        e.IE = s("IE");
        e.IM = s("IM");
        // Extracting the address changes the group that fields are read from, so the issuer's own
        // fields, IE and IM among them, have to be read before this point.
        if (!L.rExtrai(2, "enderEmit").empty()) {
            auto& a = e.EnderEmit;
            a.xLgr = s("xLgr");
            a.nro = s("nro");
            a.xCpl = s("xCpl");
            a.xBairro = s("xBairro");
            a.xMun = s("xMun");
            a.CEP = i("CEP");
        }
    }
    if (!L.rExtrai(1, "dest").empty()) c.Dest.CNPJCPF = L.rCampoCNPJCPF();
    if (!L.rExtrai(1, "total").empty()) c.Total.vCFe = L.rCampo(tcDe2, "vCFe").AsCurrency();
    if (!L.rExtrai(1, "infAdic").empty()) {
        // Occurrences are numbered from 1, and the first one not found ends the loop.
        for (int k = 1; !L.rExtrai(2, "obsFisco", "", k).empty(); ++k) {
            auto& o = c.InfAdic.obsFisco.New();
            o.xCampo = L.rAtributo("xCampo").AsString();
            o.xTexto = s("xTexto");
        }
    }
    // The signature lies outside infCFe, so its fields are looked up in the whole text again.
    L.Grupo = L.Arquivo;
    c.signature.URI = L.rAtributo("Reference URI=").AsString();
    c.signature.DigestValue = s("DigestValue");
    c.signature.SignatureValue = s("SignatureValue");
    c.signature.X509Certificate = s("X509Certificate");
    return true;
}

}  // namespace pdv::sat::cfecanc
