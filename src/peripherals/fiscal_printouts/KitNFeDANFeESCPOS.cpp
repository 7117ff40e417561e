/*
 * Builds the consumer receipt, the event and voiding printouts, a free text report and a short QR
 * receipt as tagged text lines in the printer's buffer, then sends them with Imprimir. A printing
 * method checks what it needs, points FpNFe (and FpEvento for events) at the data, and lets the
 * Montar methods add their lines through Add. Those methods read these shared pointers without
 * receiving the document, so the pointers must be set first. The Texto methods return text without
 * adding it, which lets the same piece appear below the QR code or beside it.
 */
#include "peripherals/fiscal_printouts/KitNFeDANFeESCPOS.h"

#include <algorithm>

#include "dfe/KitDFe.Excecoes.h"
#include "dfe/KitDFeUtil.h"
#include "nfe_componente/KitNFeNotasFiscais.h"
#include "peripherals/fiscal_printouts/LeiauteBobina.h"
#include "platform/kit/KitStr.h"

namespace pdv::peripherals {

using pdv::Currency;
using pdv::Trim;
using pdv::dfe::EKitNFeException;

using bobina::CRLF;
using bobina::E;
using bobina::Finalizar;
using bobina::GuardaBuffer;

namespace {

// Puts a line break between entries but not after the last, so an empty list gives an empty string
// that callers can test. An empty entry still takes its own line: {"", "a"} gives a line break
// followed by "a".
std::string Juntar(const std::vector<std::string>& l) {
    std::string r;
    for (size_t i = 0; i < l.size(); ++i) {
        if (i) r += CRLF;
        r += l[i];
    }
    return r;
}

// Splits text again after wrapping has put breaks into it, so that the size of the result is the
// number of printed lines. The page mode heights are computed from that number.
std::vector<std::string> RefazerLinhas(const std::string& texto) {
    using C = pdv::CorteDeLinhas;
    return pdv::LinhasDoTexto(texto, {.fim = C::Fim::CRouLF, .linhaAposFimFinal = true, .vazio = C::Vazio::UmaLinha});
}

// The QR content is a URL; a "<" or ">" in it (never in a valid one) is
// percent-encoded so it cannot close the QR block and start tags.
std::string QRSeguro(const std::string& s) {
    return pdv::ReplaceAll(pdv::ReplaceAll(s, "<", "%3C"), ">", "%3E");
}

// An empty field leaves no double blank behind.
std::string SemBrancosDuplos(std::string s) {
    // Each pass removes one blank of the first pair found and searches again from the start, so
    // three blanks in a row need two passes to become one.
    for (size_t p; (p = s.find("  ")) != std::string::npos;) s.erase(p, 1);
    return s;
}

// Drops the number when the street is blank, since a number alone says nothing. "Rua A", "10", "",
// "Centro", "Natal", "RN" gives "Rua A 10 Centro Natal RN". With all fields blank the result is
// empty, and callers use that to leave the line out.
std::string Endereco(const std::string& xLgr, const std::string& nro, const std::string& xCpl,
                     const std::string& xBairro, const std::string& xMun, const std::string& UF) {
    const std::string lgr = Trim(xLgr);
    return SemBrancosDuplos(Trim(lgr + " " + (lgr.empty() ? "" : Trim(nro)) + " " + Trim(xCpl) + " " + Trim(xBairro) +
                                 " " + Trim(xMun) + " " + Trim(UF)));
}

}  // namespace

// ---- terms -----------------------------------------------------------------------

TKitPosPrinter& TKitNFeDANFeESCPOS::Impressora() const {
    // Throws instead of returning null, so callers can use the reference directly. Several
    // printing methods call this as a bare statement just to fail before they change FpNFe or the
    // buffer.
    if (!posPrinter_) throw EKitNFeException("Componente PosPrinter não associado");
    return *posPrinter_;
}

void TKitNFeDANFeESCPOS::AtivarImpressora() { Impressora().Ativar(); }

int TKitNFeDANFeESCPOS::C() const {
    // Line width in characters for the font in use. Wrapping, justifying and the half-width
    // columns are all based on it, so it has to agree with the font that is really selected for
    // the line.
    return SuportaCondensado ? Impressora().ColunasFonteCondensada() : Impressora().ColunasFonteNormal;
}

bool TKitNFeDANFeESCPOS::ModoPaginaUsavel() const {
    // All three conditions must hold: condensed font, at least 48 columns, and a printer that does
    // not list <mp> as unsupported. Otherwise the side-by-side options are ignored and the blocks
    // are printed one below the other.
    const auto& nao = Impressora().TagsNaoSuportadas();
    return SuportaCondensado && Impressora().Colunas() >= 48 && std::find(nao.begin(), nao.end(), "<mp>") == nao.end();
}

// Takes a line with its tags already in place, so document text has to be prepared by the caller
// before it is joined with them.
void TKitNFeDANFeESCPOS::Add(const std::string& linha) { Impressora().Buffer.Add(Finalizar(linha)); }

std::string TKitNFeDANFeESCPOS::NumeroDocumento() const {
    // With formatting off, number 1234 prints as "1234"; with it on, the number goes through Zero
    // with a width of 9.
    return FormatarNumeroDocumento ? Zero(FpNFe->Ide.nNF, 9) : std::to_string(FpNFe->Ide.nNF);
}

// ---- the receipt -----------------------------------------------------------------

void TKitNFeDANFeESCPOS::ImprimirDANFE(const TNFe* nfe) {
    // A cancelled document prints the event layout instead of the receipt, which also means that
    // EventoNFe must be assigned or the call throws.
    if (Cancelada) {
        ImprimirDANFECancelado(nfe);
        return;
    }
    ImprimirMontado(nfe);
}

void TKitNFeDANFeESCPOS::ImprimirDANFEResumido(const TNFe* nfe) {
    const bool antes = ImprimeItens;
    // Restores ImprimeItens when the method ends, also when printing throws; without it one failed
    // summary would remove the items from every later receipt.
    struct Volta {
        bool& b;
        bool v;
        ~Volta() { b = v; }
    } volta{ImprimeItens, antes};
    ImprimeItens = false;
    ImprimirMontado(nfe);
}

// Builds the receipt of the document (the first one when none is given) in
// the printer's buffer and prints it; a failure leaves the buffer as it was.
void TKitNFeDANFeESCPOS::ImprimirMontado(const TNFe* nfe) {
    // Fails here when no printer is associated, before FpNFe is changed.
    Impressora();
    // Keeps an address and not a copy, so the document must stay alive while the Montar methods
    // run.
    FpNFe = &DocumentoOuPrimeiro(nfe);
    AtivarImpressora();
    {
        // The guard lives only in this block. If a Montar method throws, ok is still false when
        // the guard is destroyed; the flag must therefore be the last statement. Printing happens
        // after the block, so a failure in Imprimir is outside its reach.
        GuardaBuffer g(Impressora().Buffer);
        MontarDANFE();
        g.ok = true;
    }
    Impressora().Imprimir("", false, true, true, NumCopias());
}

void TKitNFeDANFeESCPOS::MontarDANFE() {
    MontarCabecalhoEmitente();
    MontarTitulo();
    MontarItens();
    MontarTotais();
    MontarPagamentos();
    MontarConsultaChave();
    // The QR content is worked out here, after the earlier blocks are already in the buffer. It
    // can throw when neither the document nor a component supplies it, and the guard in
    // ImprimirMontado then covers the half-built receipt.
    MontarConsumidorIdentificacaoQR(ConteudoQRCodeNFCe());
    MontarObservacoes();
    MontarTributos();
    MontarRodape();
}

void TKitNFeDANFeESCPOS::MontarCabecalhoEmitente() {
    const auto& em = FpNFe->Emit;
    const auto& en = em.EnderEmit;
    const std::string tc = Tc();
    const int c = C();
    // Uses the configured image only when the printer object accepts it as a logo bitmap;
    // otherwise the </logo> tag takes its place.
    const std::string L =
        Impressora().ValidaLogoBmp(Logo) ? "<bmp>" + Logo + "</bmp>" : std::string("</lf></logo>");
    const std::string ie = E(FormatarIE(em.IE, en.UF));
    const std::string fone = E(FormatarFone(en.fone));
    const bool fantasia = !Trim(em.xFant).empty() && ImprimeNomeFantasia;

    // The side-by-side header needs both the option and a usable page mode. In all other cases the
    // stacked header is added and the method returns.
    if (!(ModoPaginaUsavel() && ImprimeLogoLateral)) {
        Add("</zera></ce>" + L);
        if (fantasia) Add("</ce>" + tc + "<n>" + E(em.xFant) + "</n>");
        Add("</ce>" + tc + QuebrarLinhas("CNPJ: " + FormatarCNPJ(em.CNPJCPF) + " <n>" + E(em.xNome) + "</n>", c));
        // Joining with fixed separators leaves two blanks when a part such as the complement is
        // missing, and SemBrancosDuplos closes that gap: "Rua A, 10 Centro Natal-RN".
        Add(tc + QuebrarLinhas(E(SemBrancosDuplos(Trim(en.xLgr) + ", " + Trim(en.nro) + " " + Trim(en.xCpl) + " " +
                                                  Trim(en.xBairro) + " " + Trim(en.xMun) + "-" + Trim(en.UF))) +
                                   " " + FormatarCEP(en.CEP),
                               c));
        // Tests the raw phone and not the formatted text, so a document without a phone gets no
        // empty "Fone:" label.
        if (Trim(en.fone).empty()) Add("</ce></fn>" + tc + "I.E.: " + ie);
        else Add("</ce></fn>" + tc + QuebrarLinhas("Fone:<n>" + fone + "</n> I.E.:" + ie, c));
        return;
    }
    // The text sits beside the logo, so it wraps at half the width: 64 columns give 32.
    const int h = c / 2;
    std::string t = tc;
    if (fantasia) t += QuebrarLinhas("<n>" + E(em.xFant) + " </n>", h);
    t += QuebrarLinhas("<n>" + E(em.xNome) + "</n>" + " CNPJ:" + FormatarCNPJ(em.CNPJCPF) + " IE:" + ie, h) + CRLF;
    std::string a = Trim(en.xLgr);
    if (!Trim(en.nro).empty()) a += ", " + Trim(en.nro);
    a += " ";
    if (!Trim(en.xCpl).empty()) a += Trim(en.xCpl) + " ";
    if (!Trim(en.xBairro).empty()) a += Trim(en.xBairro) + " ";
    a += Trim(en.xMun) + "-" + Trim(en.UF) + " ";
    std::string af = E(Trim(a));
    // Uses the untrimmed address on purpose: its trailing blank keeps the last part of the address
    // apart from the phone.
    if (!Trim(en.fone).empty()) af = E(a) + "<n>" + fone + "</n>";
    t += QuebrarLinhas(Trim(af), h);
    // The region is at least 250 high, and grows when the wrapped text needs more: a text height
    // of 180 gives 250, one of 400 gives 400. The lines are counted after wrapping, because one
    // long name may take several.
    const int u = std::max(250, Impressora().CalcularAlturaTexto(static_cast<int>(RefazerLinhas(t).size())));
    using D = TKitPosDirecao;
    // Two regions share the same top and height: the logo takes 270 of the width and the text
    // starts at 270 and takes 325. Changing the first width means moving the start of the second.
    Add("</zera><mp>" + Impressora().ConfigurarRegiaoModoPagina(0, 0, u, 270, D::dirEsquerdaParaDireita) + L +
        Impressora().ConfigurarRegiaoModoPagina(270, 0, u, 325, D::dirEsquerdaParaDireita) + t + "</mp>");
}

// Builds the test environment and contingency notices. The argument is the fill character for the
// pending line; without one the text is meant for the narrow column beside the QR code and wraps
// at half width. When neither case applies the result is empty and callers add nothing.
std::string TKitNFeDANFeESCPOS::TextoMensagemFiscal(std::optional<char> f) const {
    std::vector<std::string> l;
    const int c = C();
    const std::string tc = Tc();
    if (FpNFe->Ide.tpAmb == pdv::dfe::taHomologacao)
        l.push_back("</ce>" + tc + "<n>" +
                    QuebrarLinhas("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL", f ? c : c / 2) + "</n>");
    // The contingency notice depends on the missing protocol too, so the same document printed
    // again after authorization no longer shows it.
    if (FpNFe->Ide.tpEmis != pdv::dfe::teNormal && Trim(FpNFe->procNFe.nProt).empty()) {
        const std::string cont = "EMITIDA EM CONTINGÊNCIA";
        const int n = Impressora().ColunasFonteNormal;
        // Three forms: half width for the side column, normal font at full width below 46 columns,
        // and expanded font from 46 on. A 42-column printer gets the second, a 48-column one the
        // third.
        if (!f) l.push_back("</ce></fn><n>" + QuebrarLinhas(cont, n / 2) + "</n>");
        else if (n < 46) l.push_back("</ce></fn><n>" + QuebrarLinhas(cont, n) + "</n>");
        else l.push_back("</ce></fn><e><n>" + QuebrarLinhas(cont, Impressora().ColunasFonteExpandida()) + "</n></e>");
        if (f) l.push_back(tc + "<n>" + PadC(" Pendente de autorização ", c, *f) + "</n>");
        else l.push_back("</ce>" + tc + "<n>Pendente de autorização</n>");
    }
    return Juntar(l);
}

void TKitNFeDANFeESCPOS::MontarTitulo() {
    Add("</ce>" + Tc() + "<n>" + QuebrarLinhas("Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica", C()) +
        "</n>");
    // The same notices are added again near the QR code by MontarConsumidorIdentificacaoQR, there
    // with blanks as fill, so a change in TextoMensagemFiscal shows in both places.
    const std::string m = TextoMensagemFiscal('=');
    if (!Trim(m).empty()) Add(m);
}

void TKitNFeDANFeESCPOS::MontarItens() {
    // ImprimirDANFEResumido switches this off for one printout; the header row is skipped together
    // with the items.
    if (!ImprimeItens) return;
    const int c = C();
    const std::string tc = Tc();
    Add("</ae>" + tc + Justificar("#|Código|Descrição|Qtde|Un|Valor unit.|Valor total", c));
    for (int i = 0; i < FpNFe->Det.Count(); ++i) {
        const auto& det = FpNFe->Det[i];
        const auto& p = det.Prod;
        const std::string n = Zero(p.nItem, 3);
        const std::string cod = E(ManterCodigo(p.cEAN, p.cProd));
        const std::string d = E(ManterXProd(*FpNFe, i));
        const std::string q = FormatarQuantidade(p.qCom, false);
        const std::string u = E(Trim(p.uCom));
        const std::string vu = FormatarValorUnitario(p.vUnCom);
        const std::string vt = FormatarMoeda(p.vProd);
        if (ImprimeEmUmaLinha()) {
            // [DesProd] marks where the description goes, so that the length of everything else is
            // known before the description is cut or padded to fit.
            const std::string modelo = n + " " + cod + " [DesProd] " + q + " " + u + " X " + vu + " " + vt;
            // The description may hold line breaks. Its first line stays in the item row, and the
            // text after the break goes below, indented to the column where the description
            // starts.
            const size_t pb = d.find(CRLF);
            const std::string primeira = pb == std::string::npos ? d : d.substr(0, pb);
            const std::string resto = pb == std::string::npos ? "" : d.substr(pb + 2);
            // Gives the description what the other fields leave free; the 9 returns the length of
            // the marker itself. With 64 columns and a template of 50 characters the description
            // gets 23, and 41 + 23 fills the 64. Utf8Length is used because accented letters take
            // more than one byte but one column.
            const int w = c - static_cast<int>(pdv::Utf8Length(modelo)) + 9;
            const size_t pos = modelo.find("[DesProd]");
            std::string linha = modelo.substr(0, pos) + PadR(primeira, w) + modelo.substr(pos + 9);
            if (!resto.empty()) linha += CRLF + std::string(pdv::Utf8Length(modelo.substr(0, pos)), ' ') + resto;
            Add("</ae>" + tc + linha);
        } else {
            Add("</ae>" + tc + n + " " + cod + " " + d);
            // Below 48 columns the three fields are just spread over the line. On wider paper
            // fixed widths line the items up under each other: 15 + 1 + 6 + 3 + 13 = 38 columns,
            // with the item total after them.
            const std::string v = c < 48 ? q + "|" + u + " X " + vu + "|" + vt
                                         : PadR(q, 15) + " " + PadR(u, 6) + " X " + PadR(vu, 13) + "|" + vt;
            Add("</ae>" + tc + Justificar(v, c));
        }
        if (ImprimeDescAcrescItem) {
            const Currency ds = CalcularValorDescontoItem(*FpNFe, i);
            const Currency fr = p.vFrete;
            const Currency ac = p.vSeg + p.vOutro;
            // The net value is shown once, on the last adjustment line of the item. With a
            // discount and freight but no surcharge, the discount line ends without it and the
            // freight line carries it. An item without adjustments shows no net value.
            const std::string lq = FormatarMoeda(CalcularValorLiquidoItem(*FpNFe, i));
            if (ds > Currency())
                Add("</ae>" + tc +
                    Justificar("Desconto " + PadL(FormatarMoeda(ds, "-,0.00"), 15) + (fr.isZero() && ac.isZero() ? "|" + lq : ""), c));
            if (fr > Currency())
                Add("</ae>" + tc + Justificar("Frete " + PadL(FormatarMoeda(fr, "+,0.00"), 15) + (ac.isZero() ? "|" + lq : ""), c));
            if (ac > Currency())
                Add("</ae>" + tc + Justificar("Acréscimo " + PadL(FormatarMoeda(ac, "+,0.00"), 15) + "|" + lq, c));
        }
        // Adds the extra product text on its own line only for the separate setting.
        if (ExibeInforAdicProduto == TinfAdcProd::infSeparadamente && !Trim(det.infAdProd).empty())
            Add(tc + E(det.infAdProd));
    }
}

void TKitNFeDANFeESCPOS::MontarTotais() {
    const auto& t = FpNFe->Total.ICMSTot;
    const int c = C();
    const std::string tc = Tc();
    // True when a discount or a charge makes the amount due differ from the plain total. It
    // decides which line is emphasized: "Valor total" when false, "Valor a Pagar" when true.
    const bool x = t.vDesc > Currency() || (t.vICMSDeson > Currency() && ExibeICMSDesoneradoComoDesconto) ||
                   t.vOutro + t.vFrete + t.vSeg > Currency();
    const bool largo = c >= 46;
    const std::string eo = largo ? "<e>" : "", ec = largo ? "</e>" : "";
    // Expanded characters take two columns, so the text is justified to half the width before it
    // is enlarged: 48 columns give 24. Below 46 columns the line stays in the normal size at full
    // width.
    const int k = largo ? 2 : 1;
    const std::string s = ImprimeDescAcrescItem ? " total" : "";

    Add(tc + Justificar("Qtde. total de itens|" + Zero(FpNFe->Det.Count(), 3), c));
    // Adds the service total to the product total, so a document with both shows their sum.
    const std::string vt = "Valor total R$|" + FormatarMoeda(t.vProd + FpNFe->Total.ISSQNtot.vServ);
    if (x) Add(tc + Justificar(vt, c));
    else Add("</ae>" + tc + eo + Justificar(vt, c / k) + ec);
    const Currency desc = CalcularValorDescontoTotal(*FpNFe);
    if (desc > Currency()) Add(tc + Justificar("Desconto" + s + "|" + FormatarMoeda(desc, "-,0.00"), c));
    if (t.vOutro + t.vSeg > Currency()) Add(tc + Justificar("Acréscimo" + s + "|" + FormatarMoeda(t.vOutro + t.vSeg, "+,0.00"), c));
    if (t.vFrete > Currency()) Add(tc + Justificar("Frete" + s + "|" + FormatarMoeda(t.vFrete, "+,0.00"), c));
    if (x) Add("</ae>" + tc + eo + Justificar("Valor a Pagar R$|" + FormatarMoeda(t.vNF), c / k) + ec);
}

void TKitNFeDANFeESCPOS::MontarPagamentos() {
    const int c = C();
    const std::string tc = Tc();
    Add(tc + Justificar("FORMA DE PAGAMENTO | VALOR PAGO R$", c));
    for (const auto& p : FpNFe->pag) Add(tc + Justificar(E(ManterDescricaoPagamentos(p)) + "|" + FormatarMoeda(p.vPag), c));
    // The change stored in the document wins over the vTroco option, and with neither above zero
    // the line is left out.
    const Currency troco = FpNFe->pag.vTroco > Currency() ? FpNFe->pag.vTroco : vTroco;
    if (troco > Currency()) Add(tc + Justificar("Troco R$|" + FormatarMoeda(troco), c));
}

void TKitNFeDANFeESCPOS::MontarConsultaChave() {
    const int c = C();
    const std::string tc = Tc();
    std::string url = FpNFe->infNFeSupl.urlChave;
    // The address stored in the document has priority. The component is needed only when it is
    // missing, and then finds the address by state, environment and layout version.
    if (url.empty()) {
        if (!KitNFe()) throw EKitNFeException("Componente KitNFe não atribuído");
        url = KitNFe()->GetURLConsultaNFCe(FpNFe->Ide.cUF, FpNFe->Ide.tpAmb, FpNFe->infNFe.Versao);
    }
    Add("</ce>" + tc + "<n>Consulte pela Chave de Acesso em</n>");
    Add("</ce>" + tc + QuebrarLinhas(E(url), c));
    Add("</ce>" + tc + QuebrarLinhas(pdv::dfe::FormatarChaveAcesso(FpNFe->infNFe.ID), c));
}

std::string TKitNFeDANFeESCPOS::ConteudoQRCodeNFCe() const {
    // Prefers the QR content already stored in the document, so a reprint repeats the same code.
    // Only a blank one requires the component, which then generates it.
    if (!Trim(FpNFe->infNFeSupl.qrCode).empty()) return Trim(FpNFe->infNFeSupl.qrCode);
    if (!KitNFe()) throw EKitNFeException("Componente KitNFe não atribuído");
    return KitNFe()->GetURLQRCode(*FpNFe);
}

std::string TKitNFeDANFeESCPOS::TextoConsumidor(bool lateral) const {
    const auto& d = FpNFe->Dest;
    const int w = lateral ? C() / 2 : C();
    const std::string tc = Tc();
    // Without any identification number the text ends here, even if the document holds a name or
    // an address.
    if (d.idEstrangeiro.empty() && d.CNPJCPF.empty()) return tc + "CONSUMIDOR NÃO IDENTIFICADO";
    std::string id;
    // A foreign id takes precedence over the tax number. Otherwise the length decides: up to 11
    // characters is formatted as a CPF, anything longer as a CNPJ.
    if (!d.idEstrangeiro.empty()) id = "CONSUMIDOR - Id. Estrangeiro " + E(d.idEstrangeiro);
    else if (Trim(d.CNPJCPF).size() <= 11) id = "CONSUMIDOR - CPF " + E(FormatarCPF(Trim(d.CNPJCPF)));
    else id = "CONSUMIDOR - CNPJ " + E(FormatarCNPJ(Trim(d.CNPJCPF)));
    std::vector<std::string> l;
    l.push_back("</ce>" + tc + "<n>" + QuebrarLinhas(id, w) + "</n> ");
    l.push_back(QuebrarLinhas(E(Trim(d.xNome)), w));
    const auto& en = d.EnderDest;
    const std::string end = Endereco(en.xLgr, en.nro, en.xCpl, en.xBairro, en.xMun, en.UF);
    if (!end.empty()) l.push_back(tc + QuebrarLinhas(E(end), w));
    return Juntar(l);
}

std::string TKitNFeDANFeESCPOS::TextoIdentificacao(bool lateral) const {
    const int w = lateral ? C() / 2 : C();
    const std::string tc = Tc();
    // A "|" marks a place where the narrow column needs a new line and the full-width layout just
    // a blank, so both layouts share the same strings. Each piece ends with its own line break.
    auto P = [&](const std::string& t) { return QuebrarLinhas(pdv::ReplaceAll(t, "|", lateral ? CRLF : " "), w) + CRLF; };
    const auto& pr = FpNFe->procNFe;
    const bool semProtocolo = Trim(pr.nProt).empty();
    std::string via;
    // The copy label appears only while the document has no protocol; an authorized receipt
    // carries none.
    if (semProtocolo) via = ViaConsumidor ? "|Via Consumidor" : "|Via Empresa";
    std::string r = "</ce>" + tc + "<n>";
    r += P("NFC-e nº " + NumeroDocumento() + " Série " + Zero(FpNFe->Ide.serie, 3) + "|" +
           FormatarDataHora(FpNFe->Ide.dEmi) + "</n>" + via);
    // The protocol block is left out only for offline emission that still has no protocol. The
    // date inside it also needs a filled receipt date.
    if (!(FpNFe->Ide.tpEmis == pdv::dfe::teOffLine && semProtocolo)) {
        r += P(tc + "<n>Protocolo de Autorização:</n>|" + E(Trim(pr.nProt)));
        if (!pdv::IsZeroDate(pr.dhRecbto))
            r += P(tc + "<n>Data de Autorização</n>|" + FormatarDataHora(pr.dhRecbto));
    }
    return r + "</fn>";
}

// Tax authority notes and the message of the authorization reply, each on its own line. Returns an
// empty string when both are blank, so that callers add no empty line.
std::string TKitNFeDANFeESCPOS::TextoInteresseContribuinte() const {
    std::vector<std::string> l;
    const std::string tc = Tc();
    if (!Trim(FpNFe->InfAdic.infAdFisco).empty())
        l.push_back(tc + pdv::ReplaceAll(E(FpNFe->InfAdic.infAdFisco), CaractereQuebraDeLinha(), CRLF));
    if (!Trim(FpNFe->procNFe.xMsg).empty()) l.push_back(tc + E(FpNFe->procNFe.xMsg));
    return Juntar(l);
}

std::string TKitNFeDANFeESCPOS::TextoQRCode(const std::string& conteudo) const {
    // Model 2, error correction level L, the module width set on the printer.
    return "<qrcode_tipo>2</qrcode_tipo><qrcode_error>0</qrcode_error><qrcode_largura>" +
           std::to_string(Impressora().ConfigQRCode.LarguraModulo()) + "</qrcode_largura><qrcode>" + QRSeguro(conteudo) +
           "</qrcode>";
}

void TKitNFeDANFeESCPOS::MontarConsumidorIdentificacaoQR(const std::string& qr) {
    // Stacked form: consumer, identification, notes and notices come first and the QR code last.
    // Empty notes and notices are skipped.
    if (!(ModoPaginaUsavel() && ImprimeQRCodeLateral)) {
        Add(TextoConsumidor(false));
        Add(TextoIdentificacao(false));
        const std::string ic = TextoInteresseContribuinte();
        if (!Trim(ic).empty()) Add(ic);
        const std::string mf = TextoMensagemFiscal(' ');
        if (!Trim(mf).empty()) Add(mf);
        Add(TextoQRCode(qr));
        return;
    }
    Add(" ");
    // The empty first entry leaves one blank line at the top of the text column.
    std::vector<std::string> partes{"", TextoConsumidor(true), TextoIdentificacao(true)};
    const std::string ic = TextoInteresseContribuinte();
    if (!ic.empty()) partes.push_back(ic);
    const std::string mf = TextoMensagemFiscal(std::nullopt);
    if (!mf.empty()) partes.push_back(mf);
    // Joined and split again so that every wrapped line counts as one; counting the parts
    // themselves would make the region too short for the text.
    const std::vector<std::string> t = RefazerLinhas(Juntar(partes));
    const int q = Impressora().CalcularAlturaQRCodeAlfaNumM(qr);
    // Both regions get the height of the taller one, text or QR code, so that neither is cut.
    const int g = std::max(Impressora().CalcularAlturaTexto(static_cast<int>(t.size())), q);
    // Left margin that centres the code in the 270 wide area, taking half of q as its width. A q
    // of 300 gives (270 - 150) / 2 = 60 and a region 210 wide; a q of 600 would go negative and is
    // held at 0.
    const int a = std::max(0, 270 - q / 2) / 2;
    using D = TKitPosDirecao;
    // The page block opens in this call and closes in the next one, so nothing may be added
    // between the two.
    Add("<mp>" + Impressora().ConfigurarRegiaoModoPagina(a, 0, g, 270 - a, D::dirEsquerdaParaDireita) + TextoQRCode(qr));
    Add(Impressora().ConfigurarRegiaoModoPagina(270, 0, g, 325, D::dirEsquerdaParaDireita) + Juntar(t) + "</mp>");
}

void TKitNFeDANFeESCPOS::MontarObservacoes() {
    const std::string tc = Tc();
    const std::string q = CaractereQuebraDeLinha();
    if (ImprimeInfContr)
        for (const auto& o : FpNFe->InfAdic.obsCont)
            Add(tc + pdv::ReplaceAll(E(Trim(o.xCampo) + ": " + Trim(o.xTexto)), q, CRLF));
    // Printed whenever it is filled, whatever ImprimeInfContr says; that option governs only the
    // notes above.
    if (!Trim(FpNFe->InfAdic.infCpl).empty()) Add(tc + pdv::ReplaceAll(E(FpNFe->InfAdic.infCpl), q, CRLF));
    const auto& en = FpNFe->Entrega;
    // The street decides whether there is a delivery block: a name without a street prints
    // nothing.
    if (!en.xLgr.empty()) {
        std::vector<std::string> l{tc + "INFORMAÇÕES SOBRE A ENTREGA"};
        if (!en.xNome.empty()) l.push_back(QuebrarLinhas(E(Trim(en.xNome)), C()));
        const std::string end = Endereco(en.xLgr, en.nro, en.xCpl, en.xBairro, en.xMun, en.UF);
        if (!end.empty()) l.push_back(tc + QuebrarLinhas(E(end), C()));
        Add(Juntar(l));
    }
}

void TKitNFeDANFeESCPOS::MontarTributos() {
    if (ImprimeTributos == TpcnTributos::trbNenhum) return;
    const Currency soma = vTribFed + vTribEst + vTribMun;
    // The split form needs a sum above zero: 3.00 federal and 2.00 state print a total of 5.00.
    // When the three amounts are zero the method falls back to the single total in the document,
    // and prints nothing if that is zero too.
    if (ImprimeTributos == TpcnTributos::trbSeparadamente && soma > Currency()) {
        Add(Tc() + QuebrarLinhas("Tributos Incidentes Lei Federal 12.741/12 - Total R$ " + FormatarMoeda(soma) + " Federal R$ " +
                                     FormatarMoeda(vTribFed) + " Estadual R$ " + FormatarMoeda(vTribEst) + " Municipal R$ " +
                                     FormatarMoeda(vTribMun),
                                 C()));
    } else if (FpNFe && FpNFe->Total.ICMSTot.vTotTrib > Currency()) {
        Add(Tc() + QuebrarLinhas("Tributos Totais Incidentes(Lei Federal 12.741/12): R$ " +
                                     FormatarMoeda(FpNFe->Total.ICMSTot.vTotTrib),
                                 C()));
    }
}

void TKitNFeDANFeESCPOS::MontarRodape() {
    if (!Sistema.empty()) Add("</ce>" + Tc() + QuebrarLinhas(E(Sistema), C()));
    if (!Site.empty()) Add("</ce>" + Tc() + QuebrarLinhas(E(Site), C()));
    // The last line of a printout, chosen by the printer setting: cut the paper or feed some
    // lines.
    Add(Impressora().CortaPapel ? "</corte>" : "</pular_linhas>");
}

// ---- event printout -------------------------------------------------------------

void TKitNFeDANFeESCPOS::ImprimirDANFECancelado(const TNFe* nfe) {
    if (!nfe) {
        if (!KitNFe()) throw EKitNFeException("Componente KitNFe não atribuído");
        // A receipt needs a document, so an empty list is an error here, while the voiding
        // printout accepts it.
        if (KitNFe()->NotasFiscais().Count() == 0)
            throw EKitNFeException("XML da NFe não informado, obrigatório para o modelo ESCPOS");
        nfe = &KitNFe()->NotasFiscais().Items(0).NFe();
    }
    // Both the document and the event are checked before FpNFe and FpEvento are assigned, so a
    // failed call leaves the pointers of the previous printout unchanged.
    if (!EventoNFe) throw EKitNFeException("Arquivo de Evento não informado!");
    Impressora();
    FpNFe = nfe;
    FpEvento = EventoNFe;
    AtivarImpressora();
    {
        GuardaBuffer g(Impressora().Buffer);
        MontarEvento();
        g.ok = true;
    }
    Impressora().Imprimir("", false, true, true, NumCopias());
}

void TKitNFeDANFeESCPOS::ImprimirEVENTO(const TNFe* nfe) { ImprimirDANFECancelado(nfe); }

void TKitNFeDANFeESCPOS::MontarEvento() {
    // Guards every access to the first event. With an empty list the printout still shows issuer,
    // consumer, QR code and protocol, without the event blocks.
    const bool temEvento = FpEvento->Evento.Count() > 0;
    MontarCabecalhoEmitente();
    if (temEvento) MontarDadosEvento();
    Add(TextoConsumidor(false));
    if (temEvento) MontarDetalheEvento();
    const std::string tc = Tc();
    const auto& pr = FpNFe->procNFe;
    Add(Juntar({"</fn></linha_simples>", "</ce>Consulta via leitor de QR Code", TextoQRCode(ConteudoQRCodeNFCe()),
                tc + "Protocolo de Autorização",
                tc + E(Trim(pr.nProt)) + " " + (pdv::IsZeroDate(pr.dhRecbto) ? "" : FormatarDataHora(pr.dhRecbto)) + "</fn>",
                "</linha_simples>"}));
    MontarRodape();
}

void TKitNFeDANFeESCPOS::MontarDadosEvento() {
    // Needs at least one event, which MontarEvento has checked; only the first of the list is
    // printed.
    const auto& ev = FpEvento->Evento[0];
    const auto& inf = ev.InfEvento;
    const auto& ret = ev.RetInfEvento;
    const auto& ide = FpNFe->Ide;
    Add("</fn></ce><n>Nota Fiscal para Consumidor Final</n>");
    Add("Número: " + NumeroDocumento() + " Série: " + Zero(ide.serie, 3));
    Add("Emissão: " + FormatarDataHora(ide.dEmi) + "</n>");
    if (FpNFe->Total.ICMSTot.vNF > Currency()) Add("Valor Documento: R$ " + FormatarMoeda(FpNFe->Total.ICMSTot.vNF) + "</n>");
    Add(" ");
    Add(Tc() + "CHAVE ACESSO");
    Add(pdv::dfe::FormatarChaveAcesso(FpNFe->infNFe.ID));
    Add("</linha_simples>");
    Add("</fn><n>EVENTO</n>");
    // Keeps only the digits, so that a text prefix in the ID does not shift the positions read
    // below.
    const std::string chave = pdv::OnlyNumber(FpNFe->infNFe.ID);
    // Uses the agency of the event, or else the first two digits of the access key, which hold the
    // state code: a key that starts with 3524 gives 35. The length test keeps std::stoi from
    // receiving an empty string, and 0 is printed when there is no key.
    const int orgao = inf.cOrgao() != 0 ? inf.cOrgao() : (chave.size() >= 2 ? std::stoi(chave.substr(0, 2)) : 0);
    Add("</fn></ae>" + PadR("Evento:", 11) + E(inf.TipoEvento()));
    Add(PadR("Descrição:", 11) + E(DescricaoDoEvento(inf)));
    Add(PadR("Orgão:", 11) + std::to_string(orgao));
    // Any value other than production prints the text without fiscal value.
    Add(PadR("Ambiente:", 11) + (ret.tpAmb == pdv::dfe::taProducao ? "PRODUCAO" : "HOMOLOGAÇÃO - SEM VALOR FISCAL"));
    Add(PadR("Emissão:", 11) + FormatarDataHora(inf.dhEvento));
    Add(PadR("Sequencia:", 11) + std::to_string(inf.nSeqEvento));
    Add(PadR("Versão:", 11) + E(inf.versaoEvento));
    Add(PadR("Status:", 11) + E(ret.xMotivo));
    Add(PadR("Protocolo:", 11) + E(ret.nProt));
    Add(PadR("Registro:", 11) + FormatarDataHora(ret.dhRegEvento));
    Add("</linha_simples>");
}

void TKitNFeDANFeESCPOS::MontarDetalheEvento() {
    const auto& det = FpEvento->Evento[0].InfEvento.detEvento;
    // A justification takes precedence over a correction text; an event with neither adds nothing
    // here.
    if (!det.xJust.empty()) {
        Add("</linha_simples>");
        Add("</fn></ce><n>JUSTIFICATIVA</n>");
        Add("</fn></ae>" + E(det.xJust));
    } else if (!det.xCorrecao.empty()) {
        Add("</linha_simples>");
        Add("</fn></ce><n>CORREÇÃO</n>");
        Add("</fn></ae>" + E(det.xCorrecao));
    }
}

// ---- voiding printout ----------------------------------------------------------

void TKitNFeDANFeESCPOS::ImprimirINUTILIZACAO(const TNFe* nfe) {
    // The document is optional in this printout. With none given the first loaded one is used, and
    // an empty list leaves the pointer null, which MontarInutilizacao handles.
    if (!nfe) {
        if (!KitNFe()) throw EKitNFeException("Componente KitNFe não atribuído");
        if (KitNFe()->NotasFiscais().Count() > 0) nfe = &KitNFe()->NotasFiscais().Items(0).NFe();
    }
    if (!InutNFe) throw EKitNFeException("Objeto de inutilização não atribuído.");
    Impressora();
    // No document: no issuer header (never the one of an earlier print).
    FpNFe = nfe;
    {
        GuardaBuffer g(Impressora().Buffer);
        MontarInutilizacao();
        g.ok = true;
    }
    Impressora().Imprimir("", false, true, true, NumCopias());
}

void TKitNFeDANFeESCPOS::MontarInutilizacao() {
    // All the values come from the reply to the voiding request, so number range, status and
    // protocol are the ones the authority returned.
    const auto& r = InutNFe->RetInutNFe;
    Add("</ce>" + Tc() + "<n>" + QuebrarLinhas("INUTILIZAÇÃO DE NUMERAÇÃO DA NF-E", C()) + "</n>");
    Add("</ae> Não possui valor fiscal, simples representação do fato indicado abaixo.");
    Add("CONSULTE A AUTENTICIDADE NO SITE DA SEFAZ AUTORIZADORA");
    Add("</linha_simples>");
    // MontarCabecalhoEmitente reads FpNFe directly, so this test must stay in front of it.
    if (FpNFe) {
        MontarCabecalhoEmitente();
        Add("</linha_simples>");
    }
    Add("</fn></ce><n>INUTILIZAÇÃO</n>");
    Add("</fn></ae>" + PadR("ÓRGÃO:", 18) + std::to_string(r.cUF));
    Add(PadR("AMBIENTE:", 18) + (r.tpAmb == pdv::dfe::taProducao ? "PRODUÇÃO" : "HOMOLOGAÇÃO - SEM VALOR FISCAL"));
    Add(PadR("ANO:", 18) + std::to_string(r.ano));
    Add(PadR("MODELO:", 18) + std::to_string(r.Modelo));
    Add(PadR("SERIE:", 18) + std::to_string(r.Serie));
    // Prints both ends of the range even for a single number: "10 a 10".
    Add(PadR("NUM. INUTILIZADA:", 18) + std::to_string(r.nNFIni) + " a " + std::to_string(r.nNFFin));
    Add(PadR("STATUS:", 18) + std::to_string(r.cStat) + " - " + E(r.xMotivo));
    Add(PadR("NÚM. PROTOCOLO:", 18) + E(r.nProt) + " " + (pdv::IsZeroDate(r.dhRecbto) ? "" : pdv::FormatBrDateTime(r.dhRecbto)));
    Add("</linha_simples>");
    if (!r.xJust.empty()) {
        Add("</fn></ce><n>JUSTIFICATIVA</n>");
        Add("</fn></ae>" + E(r.xJust));
        Add("</linha_simples>");
    }
    MontarRodape();
}

// ---- free text and short QR receipt ---------------------------------------------

void TKitNFeDANFeESCPOS::ImprimirRelatorio(const std::vector<std::string>& texto, int vias, bool cortaPapel,
                                           bool logo) {
    // Needs no document and leaves FpNFe alone. The lines go directly into the buffer without
    // Finalizar, so tags written by the caller take effect, and the number of copies and the paper
    // cut come from the arguments instead of the settings.
    auto& pp = Impressora();
    pp.Buffer.Add("</zera>" + std::string(logo ? "</ce></logo>" : "") + "</ae>");
    for (const auto& l : texto) pp.Buffer.Add(l);
    pp.Buffer.Add(cortaPapel ? "</corte>" : "</pular_linhas>");
    pp.Imprimir("", true, true, true, vias);
}

void TKitNFeDANFeESCPOS::ImprimirCupomVerde(const std::string& qrCode, const std::string& msgRodape, const TNFe* nfe) {
    FpNFe = &DocumentoOuPrimeiro(nfe);
    Impressora();
    AtivarImpressora();
    {
        GuardaBuffer g(Impressora().Buffer);
        Add("<n>" + pdv::OnlyNumber(FpNFe->infNFe.ID) + "</n>");
        Add(" ");
        // Asks for the narrow form, because the text stands beside the code, and splits it again
        // to get the real number of lines.
        const std::vector<std::string> t = RefazerLinhas(TextoIdentificacao(true));
        const int gAlt = Impressora().CalcularAlturaTexto(static_cast<int>(t.size()));
        // Same centring as in the receipt, but based on the height of the text: 240 gives (270 -
        // 120) / 2 = 75 and a region 195 wide.
        const int a = std::max(0, 270 - gAlt / 2) / 2;
        using D = TKitPosDirecao;
        // The code shows the content given by the caller, not the one of the document. The page
        // block opened here is closed by the next Add.
        Add("<mp>" + Impressora().ConfigurarRegiaoModoPagina(a, 0, gAlt, 270 - a, D::dirEsquerdaParaDireita) +
            TextoQRCode(qrCode));
        Add(Impressora().ConfigurarRegiaoModoPagina(270, 0, gAlt, 325, D::dirEsquerdaParaDireita) + Juntar(t) + "</mp>");
        // The footer message is added as received, so tags in it take effect.
        Add("</ce>" + Tc() + msgRodape);
        MontarRodape();
        g.ok = true;
    }
    // Always one copy, whatever NumCopias says.
    Impressora().Imprimir("", false, true, true, 1);
}

}  // namespace pdv::peripherals
