/*
 * Loads sale data from INI text into a coupon document and writes a document out as INI text.
 * LoadFromIni takes the text itself or a file name, fills a copy of the document through small
 * typed readers and replaces the original at the end. Those readers accept several names for a key
 * and fall back to a default, which is the current value for the header and issuer and mostly
 * empty or zero for the sale itself. GerarCFeIni goes the other way through Escritor, using one
 * name per key. Repeated data sits in sections numbered from 001, and reading stops at the first
 * number missing. Escritor escapes characters that would break a line, and the readers undo it.
 */
#include "sat/pcnCFeIni.h"

#include <filesystem>
#include <optional>
#include <sstream>

#include "dfe/KitDFe.Tabela.h"
#include "dfe/KitDFe.Valor.h"
#include "dfe/pcnConversao.h"
#include "platform/kit/KitDateText.h"
#include "platform/kit/KitStr.h"

namespace pdv::sat::cfe {

namespace {

using pdv::dfe::TMemIniFile;

// Section numbers have at least three digits: 7 gives "007", 42 gives "042", and 1000 stays as it
// is.
std::string Tres(int n) {
    std::string s = std::to_string(n);
    while (s.size() < 3) s = "0" + s;
    return s;
}

// "\xHH" in INI text stands for the character of that code.
std::string DecodificarEscapes(const std::string& s) {
    std::string r;
    r.reserve(s.size());
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Four characters must remain, so a mark cut short at the end of the text, or one without
        // two hexadecimal digits, is copied literally.
        if (s[i] == '\\' && i + 3 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X') && hex(s[i + 2]) >= 0 &&
            hex(s[i + 3]) >= 0) {
            // "\x0A" gives 0 * 16 + 10 = 10, a line feed. The decoded character isn't examined
            // again, so "\x5Cx41" becomes the four characters \x41 and not "A".
            r += static_cast<char>(hex(s[i + 2]) * 16 + hex(s[i + 3]));
            i += 3;
            continue;
        }
        r += s[i];
    }
    return r;
}

// For callers that treat a missing key and an empty one alike; Ler is the one that tells them
// apart.
std::string LerTexto(const TMemIniFile& ini, const std::string& sec, const std::string& chave) {
    return DecodificarEscapes(ini.ReadString(sec, chave));
}

// Reads the keys in order of preference (the last of `chaves` first); nullopt
// when none is present.
std::optional<std::string> Ler(const TMemIniFile& ini, const std::string& sec, std::initializer_list<const char*> chaves) {
    // With {"Codigo", "cNF"}, cNF is tried first. Presence decides, not content: an empty cNF ends
    // the search with an empty string, and Codigo isn't consulted.
    for (auto it = std::rbegin(chaves); it != std::rend(chaves); ++it)
        if (ini.ValueExists(sec, *it)) return DecodificarEscapes(ini.ReadString(sec, *it));
    return std::nullopt;
}

// The default replaces only a missing key. A key present without a value gives an empty string and
// so erases the current text, unlike Valor and Inteiro, which fall back to the default in that
// case.
std::string Texto(const TMemIniFile& ini, const std::string& sec, std::initializer_list<const char*> chaves,
                  const std::string& padrao) {
    const auto v = Ler(ini, sec, chaves);
    return v ? *v : padrao;
}

Currency Valor(const TMemIniFile& ini, const std::string& sec, std::initializer_list<const char*> chaves,
               Currency padrao = Currency()) {
    const auto v = Ler(ini, sec, chaves);
    if (!v) return padrao;
    // Normalised before parsing because the text may use another decimal mark, as the "12,5" that
    // Decimal writes does. Empty or unreadable text gives the default and no error.
    const std::string n = pdv::dfe::NormalizarNumero(pdv::Trim(*v));
    if (n.empty()) return padrao;
    const auto c = Currency::parse(n);
    return c ? *c : padrao;
}

int Inteiro(const TMemIniFile& ini, const std::string& sec, std::initializer_list<const char*> chaves, int padrao) {
    const auto v = Ler(ini, sec, chaves);
    if (!v) return padrao;
    const std::string t = pdv::Trim(*v);
    // Skips one leading sign, so that the length and digit checks see only the digits.
    std::size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
    // At most nine digits are accepted: 999999999 fits in a 32-bit int, so std::stoi can't
    // overflow. Ten digits, a lone sign or a postal code with a hyphen all give the default.
    if (i >= t.size() || t.size() - i > 9 || !pdv::StrIsNumber(t.substr(i))) return padrao;
    return std::stoi(t);
}

// IBGE code of a state abbreviation; 0 when unknown.
int CodigoDaSigla(const std::string& uf) {
    static const struct {
        const char* sigla;
        int codigo;
    } kUFs[] = {{"RO", 11}, {"AC", 12}, {"AM", 13}, {"RR", 14}, {"PA", 15}, {"AP", 16}, {"TO", 17}, {"MA", 21}, {"PI", 22},
                {"CE", 23}, {"RN", 24}, {"PB", 25}, {"PE", 26}, {"AL", 27}, {"SE", 28}, {"BA", 29}, {"MG", 31}, {"ES", 32},
                {"RJ", 33}, {"SP", 35}, {"PR", 41}, {"SC", 42}, {"RS", 43}, {"MS", 50}, {"MT", 51}, {"GO", 52}, {"DF", 53}};
    // Spaces and case don't matter: " sp " finds SP and gives 35.
    const std::string u = pdv::UpperCase(pdv::Trim(uf));
    for (const auto& e : kUFs)
        if (u == e.sigla) return e.codigo;
    return 0;
}

// "1234,56": the decimal comma, no thousands mark, trailing zeros dropped.
std::string Decimal(Currency v) {
    // Four decimals are always asked for, so the comma is there to stop the removal of zeros: 100
    // goes from "100,0000" to "100," and then to "100", while 12.5 gives "12,5".
    std::string s = v.toString(4, ',');
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == ',') s.pop_back();
    // Covers a text that had nothing but zeros and the comma, or only a sign left in front.
    return s.empty() || s == "-" ? "0" : s;
}

std::string DataHora(pdv::TDateTime v) { return pdv::FormatBrDateTime(v); }

// Collects INI text in the order of the calls. A key belongs to the section opened last, so Secao
// must come before the values it is to hold. The overloads for money and integers turn the value
// into text and pass it to the string version, where escaping is done.
class Escritor {
public:
    void Secao(const std::string& nome) { out_ << "[" << nome << "]\n"; }
    void Valor(const std::string& k, const std::string& v) {
        std::string s;
        // Line breaks and the escape mark itself would break the line format.
        for (char c : v) {
            // The cast keeps bytes of 0x80 and above from counting as negative where char is
            // signed. Without it, accented letters in UTF-8 would pass the test below and give a
            // wrong index into the digit table.
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x20 || c == '\\') {
                static const char* h = "0123456789ABCDEF";
                s += "\\x";
                // The high half of the byte comes first: a line feed, 0x0A, gives "0" and "A", and
                // a backslash, 0x5C, gives "5" and "C". DecodificarEscapes reads the same form
                // back.
                s += h[u >> 4];
                s += h[u & 15];
            } else {
                s += c;
            }
        }
        out_ << k << "=" << s << "\n";
    }
    void Valor(const std::string& k, Currency v) { Valor(k, Decimal(v)); }
    void Valor(const std::string& k, int v) { Valor(k, std::to_string(v)); }
    std::string Texto() const { return out_.str(); }

private:
    std::ostringstream out_;
};

}  // namespace

// Two kinds of failure reach the caller: an argument that is neither INI text nor a readable file
// raises EKitSATErro, while an exception during the reading of the keys gives false. Items,
// payments and notes are added after those the document already holds, so a caller starting a new
// sale clears it first.
bool TCFe::LoadFromIni(const std::string& IniArquivoOuString) {
    const std::string& a = IniArquivoOuString;
    std::string texto;
    // Text holding "[", "]" and "=" counts as INI content; the rest is tried as a file name. A
    // path containing all three characters would therefore be read as content.
    const bool ehIni = a.find('[') != std::string::npos && a.find(']') != std::string::npos && a.find('=') != std::string::npos;
    if (ehIni) {
        texto = a;
    } else {
        const std::string t = pdv::Trim(a);
        // Text that begins like XML, JSON or a section header is refused as a bad INI string.
        // Otherwise the caller would get a misleading message about a file not found.
        const bool pareceTexto = !t.empty() && (t[0] == '<' || t[0] == '{' || t[0] == '[');
        if (t.empty() || a.size() > 254 || pareceTexto || a.find('\n') != std::string::npos)
            throw EKitSATErro("String INI informada não é válida.");
        // With an error code, a file system failure gives false instead of throwing, so it ends in
        // the same message as a missing file.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(a, ec)) throw EKitSATErro("Arquivo: " + a + " não encontrado.");
        try {
            texto = pdv::CarregarArquivoTexto(a);
        } catch (const std::exception&) {
            throw EKitSATErro("Arquivo: " + a + " não encontrado.");
        }
    }

    TMemIniFile ini;
    ini.SetText(texto);
    // Read over a copy: an error part-way leaves the document as it was.
    TCFe d = *this;
    try {
        bool ok = true;
        // Read before the rest because the layout version decides further down whether cAut is
        // read and where the fiscal notes go.
        d.infCFe.versaoDadosEnt = Valor(ini, "infCFe", {"versao"}, d.infCFe.versaoDadosEnt);

        const std::string id = "Identificacao";
        // The numeric code has priority over the issuer's state: without cUF, a UF of "SP" gives
        // 35. An unknown abbreviation keeps the current code. If cUF is present but unreadable,
        // the current code stays too and UF isn't looked at.
        if (auto cuf = Ler(ini, id, {"cUF"})) {
            d.ide.cUF = Inteiro(ini, id, {"cUF"}, d.ide.cUF);
        } else if (auto uf = Ler(ini, "Emitente", {"UF"})) {
            const int c = CodigoDaSigla(*uf);
            if (c > 0) d.ide.cUF = c;
        }
        d.ide.cNF = Inteiro(ini, id, {"Codigo", "cNF"}, d.ide.cNF);
        d.ide.modelo = Inteiro(ini, id, {"Modelo", "mod"}, d.ide.modelo);
        d.ide.nserieSAT = Inteiro(ini, id, {"nserieSAT"}, d.ide.nserieSAT);
        d.ide.nCFe = Inteiro(ini, id, {"nNF", "nCFe"}, d.ide.nCFe);
        // Only the date part is used here, even when the text also has a time; the time is settled
        // by the next step.
        if (auto s = Ler(ini, id, {"Emissao", "dEmi", "dhEmi"})) {
            if (auto dt = pdv::ParseDateTime(pdv::Trim(*s))) d.ide.SetdEmi(*dt);
        }
        // dhEmi supplies the time as well as the date, and hEmi counts only when dhEmi is absent.
        // With neither, the stored time stays.
        if (auto s = Ler(ini, id, {"dhEmi"})) {
            if (auto dt = pdv::ParseDateTime(pdv::Trim(*s))) d.ide.SethEmi(*dt);
        } else if (auto h = Ler(ini, id, {"hEmi"})) {
            try {
                const std::string t = pdv::Trim(*h);
                // The flag tells StrToHora that the time has no separators: it is true for
                // "103000" and false for "10:30:00".
                if (!t.empty()) d.ide.SethEmi(pdv::StrToHora(t, t.find(':') == std::string::npos));
            } catch (const std::exception&) {
                // an unreadable time keeps the current one
            }
        }
        d.ide.cDV = Inteiro(ini, id, {"cDV"}, d.ide.cDV);
        if (auto s = Ler(ini, id, {"tpAmb"})) d.ide.tpAmb = StrToTpAmb(ok, *s);
        d.ide.CNPJ = Texto(ini, id, {"CNPJ"}, d.ide.CNPJ);
        d.ide.signAC = Texto(ini, id, {"signAC"}, d.ide.signAC);
        d.ide.assinaturaQRCODE = Texto(ini, id, {"assinaturaQRCODE"}, d.ide.assinaturaQRCODE);
        d.ide.numeroCaixa = Inteiro(ini, id, {"numeroCaixa"}, d.ide.numeroCaixa);

        const std::string em = "Emitente";
        auto& e = d.Emit;
        // Each issuer field defaults to its current value, so an INI without this section leaves
        // an issuer set up beforehand as it was.
        e.CNPJ = Texto(ini, em, {"CNPJCPF", "CNPJ"}, e.CNPJ);
        e.xNome = Texto(ini, em, {"Razao", "xNome"}, e.xNome);
        e.xFant = Texto(ini, em, {"Fantasia", "xFant"}, e.xFant);
        e.EnderEmit.xLgr = Texto(ini, em, {"Logradouro", "xLgr"}, e.EnderEmit.xLgr);
        e.EnderEmit.nro = Texto(ini, em, {"Numero", "nro"}, e.EnderEmit.nro);
        e.EnderEmit.xCpl = Texto(ini, em, {"Complemento", "xCpl"}, e.EnderEmit.xCpl);
        e.EnderEmit.xBairro = Texto(ini, em, {"Bairro", "xBairro"}, e.EnderEmit.xBairro);
        e.EnderEmit.xMun = Texto(ini, em, {"Cidade", "xMun"}, e.EnderEmit.xMun);
        e.EnderEmit.CEP = Inteiro(ini, em, {"CEP"}, e.EnderEmit.CEP);
        e.IE = Texto(ini, em, {"IE"}, e.IE);
        e.IM = Texto(ini, em, {"IM"}, e.IM);
        if (auto s = Ler(ini, em, {"cRegTrib"})) e.cRegTrib = StrToCodigoRegTrib(ok, *s);
        if (auto s = Ler(ini, em, {"cRegTribISSQN"})) e.cRegTribISSQN = StrToCodigoRegTribISSQN(ok, *s);
        if (auto s = Ler(ini, em, {"indRatISSQN"})) e.indRatISSQN = StrToIndRatISSQN(ok, *s);

        // Unlike the issuer, the recipient belongs to one sale: a missing key empties the field,
        // so the previous customer isn't carried over. CPF is tried first, then CNPJCPF, then
        // CNPJ.
        d.Dest.CNPJCPF = Texto(ini, "Destinatario", {"CNPJ", "CNPJCPF", "CPF"}, "");
        d.Dest.xNome = Texto(ini, "Destinatario", {"NomeRazao", "xNome"}, "");

        // The street decides for the whole address. With it, the six fields are replaced together,
        // so two addresses never mix; without it, the address already in the document stays.
        if (!LerTexto(ini, "Entrega", "xLgr").empty()) {
            auto& g = d.Entrega;
            g.xLgr = LerTexto(ini, "Entrega", "xLgr");
            g.nro = LerTexto(ini, "Entrega", "nro");
            g.xCpl = LerTexto(ini, "Entrega", "xCpl");
            g.xBairro = LerTexto(ini, "Entrega", "xBairro");
            g.xMun = LerTexto(ini, "Entrega", "xMun");
            g.UF = LerTexto(ini, "Entrega", "UF");
        }

        // Numbers must follow one another: with Produto001 and Produto003, only the first is read.
        // A missing code key or the code "FIM" ends the list, whereas a code that is present but
        // empty still creates an item.
        for (int n = 1; n <= 999; ++n) {
            const std::string nnn = Tres(n);
            const std::string sp = "Produto" + nnn;
            const auto cod = Ler(ini, sp, {"Codigo", "cProd"});
            if (!cod || *cod == "FIM") break;
            auto& item = d.Det.New();
            // The item number comes from the section, not from the position in the collection.
            item.nItem = n;
            auto& p = item.Prod;
            p.cProd = *cod;
            p.cEAN = Texto(ini, sp, {"EAN", "cEAN"}, "");
            p.xProd = Texto(ini, sp, {"Descricao", "xProd"}, "");
            p.NCM = Texto(ini, sp, {"NCM"}, "");
            p.CEST = Texto(ini, sp, {"CEST"}, "");
            p.CFOP = Texto(ini, sp, {"CFOP"}, "");
            p.uCom = Texto(ini, sp, {"Unidade", "uCom"}, "");
            p.EhCombustivel = Inteiro(ini, sp, {"Combustivel"}, 0) == 1;
            // From here on a missing amount becomes zero. Nothing is worked out from the other
            // fields, so quantity times unit price isn't used to fill vProd.
            p.qCom = Valor(ini, sp, {"Quantidade", "qCom"});
            p.vUnCom = Valor(ini, sp, {"ValorUnitario", "vUnCom"});
            p.vProd = Valor(ini, sp, {"ValorTotal", "vProd"});
            p.indRegra = StrToIndRegra(ok, Texto(ini, sp, {"indRegra"}, "A"));
            p.vDesc = Valor(ini, sp, {"ValorDesconto", "vDesc"});
            p.vOutro = Valor(ini, sp, {"vOutro"});
            p.vItem = Valor(ini, sp, {"vItem"});
            p.vRatDesc = Valor(ini, sp, {"vRatDesc"});
            p.vRatAcr = Valor(ini, sp, {"vRatAcr"});
            item.Imposto.vItem12741 = Valor(ini, sp, {"vTotTrib", "vItem12741"});
            item.infAdProd = Texto(ini, sp, {"infAdProd"}, "");

            // The section name joins the item number and the note number: OBSFISCODET001002 is the
            // second note of item 1. The first note without a field name ends the list.
            for (int m = 1; m <= 999; ++m) {
                const std::string so = "OBSFISCODET" + nnn + Tres(m);
                const std::string campo = LerTexto(ini, so, "xCampoDet");
                if (campo.empty()) break;
                auto& o = p.obsFiscoDet.New();
                o.xCampoDet = campo;
                o.xTextoDet = LerTexto(ini, so, "xTextoDet");
            }

            auto& imp = item.Imposto;
            const std::string si = "ICMS" + nnn;
            // Either code is enough for the group to be read. With neither, the rates and amounts
            // in the section are ignored and the item keeps the defaults of a new TICMS.
            if (ini.ValueExists(si, "CST") || ini.ValueExists(si, "CSOSN")) {
                imp.ICMS.orig = StrToOrig(ok, Texto(ini, si, {"Origem", "orig"}, "0"));
                imp.ICMS.CST = StrToICMSCST(ok, Texto(ini, si, {"CST"}, "00"));
                imp.ICMS.CSOSN = StrToCSOSN(ok, Texto(ini, si, {"CSOSN"}, ""));
                imp.ICMS.pICMS = Valor(ini, si, {"Aliquota", "pICMS"});
                imp.ICMS.vICMS = Valor(ini, si, {"Valor", "vICMS"});
            }
            const std::string spis = "PIS" + nnn;
            // The CST decides whether the group is read; without it the item keeps CST 01 and zero
            // amounts, whatever else the section holds.
            if (ini.ValueExists(spis, "CST")) {
                imp.PIS.CST = StrToPISCST(ok, Texto(ini, spis, {"CST"}, "01"));
                imp.PIS.vBC = Valor(ini, spis, {"ValorBase", "vBC"});
                imp.PIS.pPIS = Valor(ini, spis, {"Aliquota", "pPIS"});
                imp.PIS.qBCProd = Valor(ini, spis, {"Quantidade", "qBCProd"});
                imp.PIS.vAliqProd = Valor(ini, spis, {"ValorAliquota", "vAliqProd"});
                imp.PIS.vPIS = Valor(ini, spis, {"Valor", "vPIS"});
            }
            const std::string spst = "PISST" + nnn;
            // This group has no CST, so a base or a quantity marks it as present, each under
            // either of its two names. A tax amount alone doesn't count.
            if (ini.ValueExists(spst, "ValorBase") || ini.ValueExists(spst, "Quantidade") ||
                ini.ValueExists(spst, "vBC") || ini.ValueExists(spst, "qBCProd")) {
                imp.PISST.vBc = Valor(ini, spst, {"ValorBase", "vBC"});
                imp.PISST.pPis = Valor(ini, spst, {"AliquotaPerc", "pPis"});
                imp.PISST.qBCProd = Valor(ini, spst, {"Quantidade", "qBCProd"});
                imp.PISST.vAliqProd = Valor(ini, spst, {"AliquotaValor", "vAliqProd"});
                imp.PISST.vPIS = Valor(ini, spst, {"ValorPISST", "vPIS"});
            }
            const std::string sc = "COFINS" + nnn;
            // Same rule as for PIS: no CST, no reading of the group.
            if (ini.ValueExists(sc, "CST")) {
                imp.COFINS.CST = StrToCOFINSCST(ok, Texto(ini, sc, {"CST"}, "01"));
                imp.COFINS.vBC = Valor(ini, sc, {"ValorBase", "vBC"});
                imp.COFINS.pCOFINS = Valor(ini, sc, {"Aliquota", "pCOFINS"});
                imp.COFINS.qBCProd = Valor(ini, sc, {"Quantidade", "qBCProd"});
                imp.COFINS.vAliqProd = Valor(ini, sc, {"ValorAliquota", "vAliqProd"});
                imp.COFINS.vCOFINS = Valor(ini, sc, {"Valor", "vCOFINS"});
            }
            const std::string scst = "COFINSST" + nnn;
            // Recognised by base or quantity, as PISST is.
            if (ini.ValueExists(scst, "ValorBase") || ini.ValueExists(scst, "Quantidade") ||
                ini.ValueExists(scst, "vBC") || ini.ValueExists(scst, "qBCProd")) {
                imp.COFINSST.vBC = Valor(ini, scst, {"ValorBase", "vBC"});
                imp.COFINSST.pCOFINS = Valor(ini, scst, {"AliquotaPerc", "pCOFINS"});
                imp.COFINSST.qBCProd = Valor(ini, scst, {"Quantidade", "qBCProd"});
                imp.COFINSST.vAliqProd = Valor(ini, scst, {"AliquotaValor", "vAliqProd"});
                imp.COFINSST.vCOFINS = Valor(ini, scst, {"ValorCOFINSST", "vCOFINS"});
            }
            const std::string ss = "ISSQN" + nnn;
            // Here the section alone is enough, even an empty one. That does no harm for goods:
            // GerarCFeIni writes this section for every item, and a cNatOp of 0 read back still
            // marks the item as goods.
            if (ini.SectionExists(ss)) {
                auto& s = imp.ISSQN;
                s.vDeducISSQN = Valor(ini, ss, {"vDeducISSQN"});
                s.vBC = Valor(ini, ss, {"ValorBase", "vBC"});
                s.vAliq = Valor(ini, ss, {"Aliquota", "vAliq"});
                s.vISSQN = Valor(ini, ss, {"ValorISSQN", "vISSQN"});
                s.cMunFG = Inteiro(ini, ss, {"MunicipioFatoGerador", "cMunFG"}, 0);
                s.cListServ = Texto(ini, ss, {"CodigoServico", "cListServ"}, "");
                s.cServTribMun = Texto(ini, ss, {"cServTribMun"}, "");
                s.cNatOp = Inteiro(ini, ss, {"cNatOp"}, 0);
                s.indIncFisc = StrToIndIncFisc(ok, Texto(ini, ss, {"indIncFisc"}, "0"));
            }
        }

        // Totals are taken as given and not added up from the items. A missing key sets zero, so
        // totals from an earlier load don't survive.
        auto& t = d.Total;
        t.ICMSTot.vICMS = Valor(ini, "Total", {"ValorICMS", "vICMS"});
        t.ICMSTot.vProd = Valor(ini, "Total", {"ValorProduto", "vProd"});
        t.ICMSTot.vDesc = Valor(ini, "Total", {"ValorDesconto", "vDesc"});
        t.ICMSTot.vPIS = Valor(ini, "Total", {"ValorPIS", "vPIS"});
        t.ICMSTot.vCOFINS = Valor(ini, "Total", {"ValorCOFINS", "vCOFINS"});
        t.ICMSTot.vPISST = Valor(ini, "Total", {"ValorPISST", "vPISST"});
        t.ICMSTot.vCOFINSST = Valor(ini, "Total", {"ValorCOFINSST", "vCOFINSST"});
        t.ICMSTot.vOutro = Valor(ini, "Total", {"ValorOutrasDespesas", "vOutro"});
        t.vCFe = Valor(ini, "Total", {"ValorNota", "vCFe"});
        t.vCFeLei12741 = Valor(ini, "Total", {"vTotTrib", "vCFeLei12741"});
        // A key of the "Total" section wins over the dedicated sections.
        auto totalOu = [&](const char* sec, const char* chaveSec, const char* chaveTotal) {
            // Presence alone decides, so an empty key in "Total" gives zero and the dedicated
            // section isn't consulted. The key may have a different name in each place: the
            // service tax is vISS in "Total" and ValorISSQN in "ISSQNtot".
            if (ini.ValueExists("Total", chaveTotal)) return Valor(ini, "Total", {chaveTotal});
            return Valor(ini, sec, {chaveSec});
        };
        t.DescAcrEntr.vDescSubtot = totalOu("DescAcrEntr", "vDescSubtot", "vDescSubtot");
        t.DescAcrEntr.vAcresSubtot = totalOu("DescAcrEntr", "vAcresSubtot", "vAcresSubtot");
        t.ISSQNtot.vBC = totalOu("ISSQNtot", "ValorBaseISS", "vBC");
        t.ISSQNtot.vISS = totalOu("ISSQNtot", "ValorISSQN", "vISS");
        t.ISSQNtot.vPIS = totalOu("ISSQNtot", "ValorPISISS", "vPIS");
        t.ISSQNtot.vCOFINS = totalOu("ISSQNtot", "ValorCONFINSISS", "vCOFINS");
        t.ISSQNtot.vPISST = totalOu("ISSQNtot", "ValorPISISSST", "vPISST");
        t.ISSQNtot.vCOFINSST = totalOu("ISSQNtot", "ValorCONFINSISSST", "vCOFINSST");
        d.Pagto.vTroco = Valor(ini, "Total", {"vTroco"});

        for (int n = 1; n <= 999; ++n) {
            const std::string nnn = Tres(n);
            // A payment section counts only when cMP is there, has text and isn't the end mark
            // "FIM".
            auto valido = [&](const std::string& s) {
                const std::string c = LerTexto(ini, s, "cMP");
                return ini.ValueExists(s, "cMP") && !c.empty() && c != "FIM";
            };
            // Each number is tried as "pag001" and then as "Pagto001", so the two spellings may
            // even alternate within one text. A number found under neither ends the list.
            std::string sp = "pag" + nnn;
            if (!valido(sp)) {
                sp = "Pagto" + nnn;
                if (!valido(sp)) break;
            }
            auto& mp = d.Pagto.New();
            mp.cMP = StrToCodigoMP(ok, Texto(ini, sp, {"tpag", "cMP"}, "01"));
            mp.vMP = Valor(ini, sp, {"vPag", "vMP"});
            mp.cAdmC = Inteiro(ini, sp, {"cAdmC"}, 0);
            // raw() is the value in ten-thousandths, so 900 is 0.09. From layout 0.09 on the
            // authorisation number is read; with 0.08, which is 800, it stays empty.
            if (d.infCFe.versaoDadosEnt.raw() >= 900) mp.cAut = LerTexto(ini, sp, "cAut");
        }

        d.InfAdic.infCpl = Texto(ini, "DadosAdicionais", {"Complemento", "infCpl"}, "");

        for (int n = 1; n <= 999; ++n) {
            const std::string so = "ObsFisco" + Tres(n);
            const auto campo = Ler(ini, so, {"Campo", "xCampo"});
            // A missing or empty field name ends the list just as "FIM" does, so notes need
            // consecutive numbers.
            if (!campo || campo->empty() || *campo == "FIM") break;
            TobsFiscoCollectionItem o{*campo, Texto(ini, so, {"Texto", "xTexto"}, "")};
            // 700 stands for layout 0.07. Up to it the notes go inside infAdic, and from 0.08
            // (800) they go to the document level. A version still at 0 falls in the first case.
            if (d.infCFe.versaoDadosEnt.raw() <= 700) d.InfAdic.obsFisco.New() = o;
            else d.obsFisco.New() = o;
        }
    } catch (const std::exception&) {
        // Only the copy was changed, so it is simply dropped. The reason for the failure isn't
        // passed on.
        return false;
    }
    *this = std::move(d);
    return true;
}

// Writes the header, issuer, recipient and delivery sections even when their fields are empty, so
// those keys appear in each result. The document itself isn't changed. Codes go out through the
// enumeration converters, money through Decimal, and text with its control characters escaped.
std::string GerarCFeIni(const TCFe& c) {
    Escritor w;
    w.Secao("infCFe");
    w.Valor("ID", c.infCFe.ID);
    w.Valor("VersaoDadosEnt", c.infCFe.versaoDadosEnt);
    w.Valor("versao", c.infCFe.versao);
    w.Valor("versaoSB", c.infCFe.versaoSB);

    w.Secao("Identificacao");
    w.Valor("cUF", c.ide.cUF);
    w.Valor("cNF", c.ide.cNF);
    w.Valor("mod", c.ide.modelo);
    w.Valor("nserieSAT", c.ide.nserieSAT);
    w.Valor("nCFe", c.ide.nCFe);
    // Date and time go out as one value; LoadFromIni takes both from this key, which it prefers
    // over the separate ones.
    w.Valor("dhEmi", DataHora(c.ide.DataHora()));
    w.Valor("cDV", c.ide.cDV);
    w.Valor("tpAmb", TpAmbToStr(c.ide.tpAmb));
    w.Valor("CNPJ", c.ide.CNPJ);
    w.Valor("signAC", c.ide.signAC);
    w.Valor("assinaturaQRCODE", c.ide.assinaturaQRCODE);
    w.Valor("numeroCaixa", c.ide.numeroCaixa);

    const auto& e = c.Emit;
    w.Secao("Emitente");
    w.Valor("CNPJ", e.CNPJ);
    w.Valor("xNome", e.xNome);
    w.Valor("xFant", e.xFant);
    w.Valor("xLgr", e.EnderEmit.xLgr);
    w.Valor("nro", e.EnderEmit.nro);
    w.Valor("xCpl", e.EnderEmit.xCpl);
    w.Valor("xBairro", e.EnderEmit.xBairro);
    w.Valor("xMun", e.EnderEmit.xMun);
    w.Valor("CEP", e.EnderEmit.CEP);
    w.Valor("IE", e.IE);
    w.Valor("IM", e.IM);
    w.Valor("cRegTrib", CodigoRegTribToStr(e.cRegTrib));
    w.Valor("cRegTribISSQN", CodigoRegTribISSQNToStr(e.cRegTribISSQN));
    w.Valor("indRatISSQN", IndRatISSQNToStr(e.indRatISSQN));

    w.Secao("Destinatario");
    w.Valor("CNPJCPF", c.Dest.CNPJCPF);
    w.Valor("xNome", c.Dest.xNome);

    w.Secao("Entrega");
    w.Valor("xLgr", c.Entrega.xLgr);
    w.Valor("nro", c.Entrega.nro);
    w.Valor("xCpl", c.Entrega.xCpl);
    w.Valor("xBairro", c.Entrega.xBairro);
    w.Valor("xMun", c.Entrega.xMun);
    w.Valor("UF", c.Entrega.UF);

    for (int i = 0; i < c.Det.Count(); ++i) {
        const auto& det = c.Det[i];
        const auto& p = det.Prod;
        // Numbered by position and not by nItem: index 0 becomes Produto001. That leaves no gaps,
        // which matters because LoadFromIni stops at the first one.
        w.Secao("Produto" + Tres(i + 1));
        w.Valor("cProd", p.cProd);
        w.Valor("cEAN", p.cEAN);
        w.Valor("xProd", p.xProd);
        w.Valor("NCM", p.NCM);
        w.Valor("CEST", p.CEST);
        w.Valor("CFOP", p.CFOP);
        w.Valor("uCom", p.uCom);
        w.Valor("qCom", p.qCom);
        w.Valor("vUnCom", p.vUnCom);
        w.Valor("vProd", p.vProd);
        w.Valor("indRegra", IndRegraToStr(p.indRegra));
        w.Valor("vDesc", p.vDesc);
        w.Valor("vOutro", p.vOutro);
        w.Valor("vItem", p.vItem);
        w.Valor("vRatDesc", p.vRatDesc);
        w.Valor("vRatAcr", p.vRatAcr);
        w.Valor("cANP", p.cANP);
        w.Valor("vItem12741", det.Imposto.vItem12741);
        w.Valor("infAdProd", det.infAdProd);
    }
    // Written in a pass of their own, once the product sections are complete, since opening a
    // section ends the one before it.
    for (int i = 0; i < c.Det.Count(); ++i) {
        const auto& obs = c.Det[i].Prod.obsFiscoDet;
        for (int k = 0; k < obs.Count(); ++k) {
            // Index 0 for the item and 1 for the note give OBSFISCODET001002, the name LoadFromIni
            // builds for the second note of the first item.
            w.Secao("OBSFISCODET" + Tres(i + 1) + Tres(k + 1));
            w.Valor("xCampoDet", obs[k].xCampoDet);
            w.Valor("xTextoDet", obs[k].xTextoDet);
        }
    }
    // Each item gets the full set of tax sections, used or not; groups that weren't filled come
    // out with their default codes and zeros.
    for (int i = 0; i < c.Det.Count(); ++i) {
        const auto& imp = c.Det[i].Imposto;
        const std::string nnn = Tres(i + 1);
        w.Secao("ICMS" + nnn);
        w.Valor("orig", OrigToStr(imp.ICMS.orig));
        w.Valor("CST", ICMSCSTToStr(imp.ICMS.CST));
        w.Valor("CSOSN", CSOSNToStr(imp.ICMS.CSOSN));
        w.Valor("pICMS", imp.ICMS.pICMS);
        w.Valor("vICMS", imp.ICMS.vICMS);
        w.Secao("PIS" + nnn);
        w.Valor("CST", PISCSTToStr(imp.PIS.CST));
        w.Valor("vBC", imp.PIS.vBC);
        w.Valor("pPIS", imp.PIS.pPIS);
        w.Valor("vPIS", imp.PIS.vPIS);
        w.Valor("qBCProd", imp.PIS.qBCProd);
        w.Valor("vAliqProd", imp.PIS.vAliqProd);
        w.Secao("PISST" + nnn);
        w.Valor("vBc", imp.PISST.vBc);
        w.Valor("pPis", imp.PISST.pPis);
        w.Valor("qBCProd", imp.PISST.qBCProd);
        w.Valor("vAliqProd", imp.PISST.vAliqProd);
        w.Valor("vPIS", imp.PISST.vPIS);
        w.Secao("COFINS" + nnn);
        w.Valor("CST", COFINSCSTToStr(imp.COFINS.CST));
        w.Valor("vBC", imp.COFINS.vBC);
        w.Valor("pCOFINS", imp.COFINS.pCOFINS);
        w.Valor("vCOFINS", imp.COFINS.vCOFINS);
        w.Valor("vAliqProd", imp.COFINS.vAliqProd);
        w.Valor("qBCProd", imp.COFINS.qBCProd);
        w.Secao("COFINSST" + nnn);
        w.Valor("vBC", imp.COFINSST.vBC);
        w.Valor("pCOFINS", imp.COFINSST.pCOFINS);
        w.Valor("qBCProd", imp.COFINSST.qBCProd);
        w.Valor("vAliqProd", imp.COFINSST.vAliqProd);
        w.Valor("vCOFINS", imp.COFINSST.vCOFINS);
        const auto& s = imp.ISSQN;
        // Present for goods too, with cNatOp at 0.
        w.Secao("ISSQN" + nnn);
        w.Valor("vDeducISSQN", s.vDeducISSQN);
        w.Valor("vBC", s.vBC);
        w.Valor("vAliq", s.vAliq);
        w.Valor("vISSQN", s.vISSQN);
        w.Valor("cMunFG", s.cMunFG);
        w.Valor("cListServ", s.cListServ);
        w.Valor("cServTribMun", s.cServTribMun);
        w.Valor("cNatOp", s.cNatOp);
        w.Valor("indIncFisc", IndIncFiscToStr(s.indIncFisc));
    }

    const auto& t = c.Total;
    w.Secao("Total");
    w.Valor("vICMS", t.ICMSTot.vICMS);
    w.Valor("vProd", t.ICMSTot.vProd);
    w.Valor("vDesc", t.ICMSTot.vDesc);
    w.Valor("vPIS", t.ICMSTot.vPIS);
    w.Valor("vCOFINS", t.ICMSTot.vCOFINS);
    w.Valor("vPISST", t.ICMSTot.vPISST);
    w.Valor("vCOFINSST", t.ICMSTot.vCOFINSST);
    w.Valor("vOutro", t.ICMSTot.vOutro);
    w.Valor("vCFe", t.vCFe);
    w.Valor("vCFeLei12741", t.vCFeLei12741);
    // These two amounts have a section of their own. LoadFromIni finds them here because the
    // "Total" section above doesn't contain their keys.
    w.Secao("DescAcrEntr");
    w.Valor("vDescSubtot", t.DescAcrEntr.vDescSubtot);
    w.Valor("vAcresSubtot", t.DescAcrEntr.vAcresSubtot);
    w.Secao("ISSQNtot");
    w.Valor("vBC", t.ISSQNtot.vBC);
    w.Valor("vISS", t.ISSQNtot.vISS);
    w.Valor("vPIS", t.ISSQNtot.vPIS);
    w.Valor("vCOFINS", t.ISSQNtot.vCOFINS);
    w.Valor("vPISST", t.ISSQNtot.vPISST);
    w.Valor("vCOFINSST", t.ISSQNtot.vCOFINSST);

    for (int i = 0; i < c.Pagto.Count(); ++i) {
        const auto& mp = c.Pagto[i];
        // Of the two section names LoadFromIni accepts for payments, this is the one it tries
        // first.
        w.Secao("pag" + Tres(i + 1));
        w.Valor("cMP", CodigoMPToStr(mp.cMP));
        w.Valor("vMP", mp.vMP);
        w.Valor("cAdmC", mp.cAdmC);
        w.Valor("cAut", mp.cAut);
        w.Valor("vTroco", c.Pagto.vTroco);
    }
    w.Secao("DadosAdicionais");
    w.Valor("infCpl", c.InfAdic.infCpl);
    for (int i = 0; i < c.InfAdic.obsFisco.Count(); ++i) {
        w.Secao("ObsFisco" + Tres(i + 1));
        w.Valor("xCampo", c.InfAdic.obsFisco[i].xCampo);
        w.Valor("xTexto", c.InfAdic.obsFisco[i].xTexto);
    }
    // One replacement pass may leave a pair behind: four line feeds become two, and the next pass
    // makes them one. Line feeds inside values are already written as "\x0A", so no field content
    // is lost here.
    std::string r = w.Texto();
    while (r.find("\n\n") != std::string::npos) r = pdv::ReplaceAll(r, "\n\n", "\n");
    return r;
}

}  // namespace pdv::sat::cfe
