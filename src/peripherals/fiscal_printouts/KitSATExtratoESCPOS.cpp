/*
 * Turns a CF-e, or a CF-e with its cancellation, into tagged text in the POS printer's buffer and
 * has the printer print it. The base class picks the documents (the caller's, or the SAT
 * component's own when null is passed) and records the layout; the ESC/POS class then activates
 * the printer, adds the sections in receipt order and sends the buffer. The sections share the
 * FCFe and FCFeCanc pointers, so those must be set before building starts. Where the printer
 * supports page mode, the logo and the QR code can stand beside their text, which moves the
 * consumer data from the header to the footer. One further path builds the same receipt without
 * printing it and returns it as plain text.
 */
#include "peripherals/fiscal_printouts/KitSATExtratoESCPOS.h"

#include <algorithm>
#include <cstdio>

#include "dfe/KitDFe.Conversao.h"
#include "dfe/KitDFeUtil.h"
#include "dfe/pcnConversao.h"
#include "peripherals/fiscal_printouts/LeiauteBobina.h"
#include "platform/kit/KitStr.h"
#include "sat/KitSATErro.h"

namespace pdv::peripherals {

using pdv::Currency;
using pdv::Trim;
using pdv::sat::EKitSATErro;
using pdv::sat::cfe::TCFe;
using pdv::sat::cfecanc::TCFeCanc;

using bobina::CRLF;
using bobina::E;
using bobina::Finalizar;
using bobina::GuardaBuffer;

namespace {

// FormatFloat("000,000,000"): nine digits grouped by ".".
std::string Serie(int n) {
    // Padding to nine digits first is what makes the three fixed cuts valid: 123456 becomes
    // 000123456 and then 000.123.456.
    const std::string z = Zero(n, 9);
    return z.substr(0, 3) + "." + z.substr(3, 3) + "." + z.substr(6, 3);
}

std::string DataHora(pdv::TDateTime v) { return pdv::FormatDateTimeStrftime(v, "%d/%m/%Y - %H:%M:%S"); }

// One more than the number of line feeds, so an empty text counts as one line and a text that ends
// in a break counts the empty line after it.
int Linhas(const std::string& t) { return 1 + static_cast<int>(std::count(t.begin(), t.end(), '\n')); }

// A document of 11 digits is a CPF, of 14 a CNPJ.
std::string Documento(const std::string& doc) { return E(FormatarCNPJouCPF(Trim(doc))); }

// The tag must be given with its angle brackets, exactly as the printer lists it; a tag missing
// from the list counts as supported.
bool Suporta(const TKitPosPrinter& p, const char* tag) {
    const auto& nao = p.TagsNaoSuportadas();
    return std::find(nao.begin(), nao.end(), tag) == nao.end();
}

const char* kMsgSP = "Consulte o QR Code pelo aplicativo  \"De olho na nota\", disponível na AppStore (Apple) e PlayStore (Android)";
const char* kMsgOutros =
    "Consulte o QR Code pelo aplicativo  \"Sua Nota Tem Valor\", disponível na AppStore (Apple) e PlayStore (Android)";

}  // namespace

// ---- base -------------------------------------------------------------------------

void TKitSATExtratoClass::VerificarKitSAT() const {
    // Reached only when the caller passed no document, so printing an explicit CF-e works without
    // a SAT component.
    if (!KitSAT()) throw std::runtime_error("Componente KitSAT não atribuído");
}

// Stores a pointer and takes no ownership: the document must stay alive while the receipt is built
// from it.
void TKitSATExtratoClass::DefinirCFe(TCFe* ACFe) {
    if (ACFe) {
        FCFe = ACFe;
    } else {
        VerificarKitSAT();
        FCFe = &KitSAT()->CFe;
    }
    // Filled only while empty, so a message set beforehand is kept; cUF 35 selects the first text
    // and other codes the second.
    if (MsgAppQRCode.empty()) MsgAppQRCode = FCFe->ide.cUF == 35 ? kMsgSP : kMsgOutros;
}

// Same fallback as DefinirCFe, but for the cancellation document, which the cancellation layout
// dereferences without a further check.
void TKitSATExtratoClass::DefinirCFeCanc(TCFeCanc* ACFeCanc) {
    if (ACFeCanc) {
        FCFeCanc = ACFeCanc;
    } else {
        VerificarKitSAT();
        FCFeCanc = &KitSAT()->CFeCanc;
    }
}

// The base versions of the three print methods only select the documents and the layout. The
// ESC/POS overrides call them first and then build and send the receipt.
void TKitSATExtratoClass::ImprimirExtrato(TCFe* ACFe) {
    DefinirCFe(ACFe);
    FLayOut = TKitSATExtratoLayOut::lCompleto;
}

void TKitSATExtratoClass::ImprimirExtratoResumido(TCFe* ACFe) {
    DefinirCFe(ACFe);
    FLayOut = TKitSATExtratoLayOut::lResumido;
}

void TKitSATExtratoClass::ImprimirExtratoCancelamento(TCFe* ACFe, TCFeCanc* ACFeCanc) {
    DefinirCFe(ACFe);
    DefinirCFeCanc(ACFeCanc);
    FLayOut = TKitSATExtratoLayOut::lCancelamento;
}

// Adds the slash only where it is missing, so /tmp and /tmp/ both give /tmp/SAT; an empty path
// gives the relative folder SAT.
std::string TKitSATExtratoClass::AjustarPastaPDF(const std::string& path) {
    std::string p = path;
    if (!p.empty() && p.back() != '/') p += '/';
    return p + "SAT";
}

std::string TKitSATExtratoClass::CalcularConteudoQRCode(const std::string& ID, const std::string& CPFCNPJ,
                                                        pdv::TDateTime dEmi_hEmi, Currency Valor,
                                                        const std::string& assinaturaQRCODE) {
    // The amount must carry a decimal point, so the comma of the formatted value is replaced:
    // 12,50 goes in as 12.50. The mask has no thousands separator that the replacement could
    // spoil. An unidentified consumer leaves an empty field between two bars, so the signature
    // remains the fifth field.
    return ID + "|" + pdv::FormatDateTimeStrftime(dEmi_hEmi, "%Y%m%d%H%M%S") + "|" +
           pdv::ReplaceAll(FormatarMascara(Valor, "0.00"), ",", ".") + "|" + Trim(CPFCNPJ) + "|" + assinaturaQRCODE;
}

// ---- ESC/POS ----------------------------------------------------------------------

TKitPosPrinter& TKitSATExtratoESCPOS::Impressora() const {
    // The other methods reach the printer through here, so a missing printer ends in this
    // exception instead of a null dereference.
    if (!PosPrinter) throw std::runtime_error("Componente PosPrinter não associado");
    return *PosPrinter;
}

void TKitSATExtratoESCPOS::Add(const std::string& linha) { Impressora().Buffer.Add(Finalizar(linha)); }
// Column counts for the normal, condensed and expanded fonts. They are asked of the printer on
// each call, so a line must be laid out with the count of the font its tags select.
int TKitSATExtratoESCPOS::N() const { return Impressora().ColunasFonteNormal; }
int TKitSATExtratoESCPOS::C() const { return Impressora().ColunasFonteCondensada(); }
int TKitSATExtratoESCPOS::X() const { return Impressora().ColunasFonteExpandida(); }

void TKitSATExtratoESCPOS::AtivarPosPrinter() { Impressora().Ativar(); }

void TKitSATExtratoESCPOS::EnviarImpressao() { Impressora().Imprimir("", false, true, true, NumCopias()); }

// Decides the layout of the whole receipt and is asked again by several sections, so its inputs
// must not change during a build: the header leaves out the consumer on the strength of this
// answer and the footer prints it instead. Switching ImprimeQRCode off also forces the stacked
// layout.
bool TKitSATExtratoESCPOS::QRCodeLateral() const {
    return ImprimeQRCode && ImprimeQRCodeLateral && Suporta(Impressora(), "<mp>");
}

// Independent of the QR code choice: a receipt may have the logo at the side and the QR code
// below, or the reverse.
bool TKitSATExtratoESCPOS::LogoLateral() const {
    return !Impressora().ConfigLogo.IgnorarLogo && ImprimeLogoLateral && Suporta(Impressora(), "<mp>");
}

std::string TKitSATExtratoESCPOS::MontarTagsQRCode(const std::string& Q) {
    // The content is digits, a date, a number and Base64: a "<" or ">" can
    // only be an attempt to close the block.
    std::string q = Q;
    q.erase(std::remove_if(q.begin(), q.end(), [](char c) { return c == '<' || c == '>'; }), q.end());
    return "<qrcode_tipo>2</qrcode_tipo><qrcode_error>0</qrcode_error><qrcode>" + q + "</qrcode>";
}

// Blank parts are dropped together with their separators, giving for example "Rua A, 10 Centro
// Campinas-SP" followed by the CEP. E is applied once to the finished address, so callers insert
// the result as it is.
std::string TKitSATExtratoESCPOS::EnderecoEmitente() const {
    const auto& en = FCFe->Emit.EnderEmit;
    std::string a = Trim(en.xLgr);
    if (!Trim(en.nro).empty()) a += ", " + Trim(en.nro);
    a += " ";
    if (!Trim(en.xCpl).empty()) a += Trim(en.xCpl) + " ";
    if (!Trim(en.xBairro).empty()) a += Trim(en.xBairro) + " ";
    a += Trim(en.xMun) + "-" + pdv::dfe::CUFToUF(FCFe->ide.cUF) + " " + FormatarCEP(en.CEP);
    return E(a);
}

void TKitSATExtratoESCPOS::MontarCabecalho(bool cancelamento) {
    const auto& em = FCFe->Emit;
    const int c = C();
    using D = TKitPosDirecao;
    if (LogoLateral()) {
        // Half the condensed columns less a margin of two: 64 columns leave 30 for the text beside
        // the logo.
        const int w = c / 2 - 2;
        const bool fantasia = !Trim(em.xFant).empty();
        std::string t = (fantasia ? E(em.xFant) + CRLF : std::string()) + E(em.xNome) + CRLF + EnderecoEmitente();
        t = QuebrarLinhas(t, w);
        // The bold tags go in after wrapping, so they are not in the text while its lines are
        // measured. The trade name is highlighted, or the company name when there is no trade
        // name.
        t = MarcarPalavra(t, fantasia ? E(em.xFant) : E(em.xNome), "<n>");
        // Both regions use this height, with 230 as the minimum for a short text.
        const int h = std::max(Impressora().CalcularAlturaTexto(Linhas(t)), 230);
        std::string lf;
        // Puts one line feed before the logo for each text line after the first: four lines give
        // three feeds. Linhas returns at least 1, so the count cannot go negative.
        if (AjusteDeAlturaLogoLateral) lf.assign(static_cast<size_t>(Linhas(t) - 1), '\n');
        // Page mode opens in this Add and closes at the end of the next one, so the two belong
        // together. The logo region starts at 0 and is 290 wide; the text region starts at 290 and
        // is 325 wide.
        Add("</zera><mp>" + Impressora().ConfigurarRegiaoModoPagina(0, 0, h, 290, D::dirEsquerdaParaDireita) + lf +
            "</logo>");
        Add(Impressora().ConfigurarRegiaoModoPagina(290, 0, h, 325, D::dirEsquerdaParaDireita) + "</ae><c>" + t + "</mp>");
    } else {
        Add("</zera></ce></logo>");
        Add("<n>" + E(em.xFant) + "</n>");
        Add("<c>" + E(em.xNome));
        Add(QuebrarLinhas(EnderecoEmitente(), c));
    }
    std::string l = "</ce><c>CNPJ:" + FormatarCNPJ(em.CNPJ) + " IE:" + E(Trim(em.IE));
    // A municipal registration of "0" is treated like an empty one and not printed.
    if (!Trim(em.IM).empty() && Trim(em.IM) != "0") l += " IM:" + E(Trim(em.IM));
    Add(l);
    const bool homologacao = FCFe->ide.tpAmb == pdv::dfe::taHomologacao;
    // The test environment takes precedence over the layout: a test receipt shows zeros even for a
    // cancellation. Otherwise a cancellation shows the number of the cancelling document, not that
    // of the sale.
    const std::string numero = homologacao ? "000000"
                               : cancelamento ? Zero(FCFeCanc->ide.nCFe, 6)
                                              : Zero(FCFe->ide.nCFe, 6);
    Add("</ce><c><n>EXTRATO No. <e>" + numero + "</e> do CUPOM FISCAL ELETRÔNICO - SAT</n>");
    if (cancelamento) {
        Add("</ce></fn><n>CANCELAMENTO</n>");
        Add("<c><n>DADOS DO CUPOM FISCAL ELETRÔNICO CANCELADO</n>");
    }
    if (homologacao) {
        Add("</ce></fn>");
        Add(" = T E S T E =");
        Add(" ");
        // Three full rows in the normal font, so the mark spans the paper whatever its width.
        for (int i = 0; i < 3; ++i) Add(std::string(static_cast<size_t>(N()), '>'));
        Add(" ");
    }
    // With the QR code at the side, MontarRodape prints the consumer next to it; going on here
    // would print the consumer twice.
    if (QRCodeLateral()) return;
    const std::string doc = Trim(FCFe->Dest.CNPJCPF);
    // Remembers whether a consumer block was opened, so the closing rule is not drawn under
    // nothing.
    bool escreveu = false;
    if (ImprimeCPFNaoInformado || !doc.empty()) {
        Add("</ae><c></linha_simples>");
        Add("CPF/CNPJ do Consumidor: " + (doc.empty() ? std::string("CONSUMIDOR NÃO IDENTIFICADO") : Documento(doc)));
        escreveu = true;
    }
    if (!Trim(FCFe->Dest.xNome).empty()) {
        Add("Razão Social/Nome: " + E(FCFe->Dest.xNome));
        escreveu = true;
    }
    if (escreveu && !cancelamento) Add("</linha_simples>");
}

void TKitSATExtratoESCPOS::MontarItens() {
    const int c = C();
    Add("</ae><c>" + Justificar("#|COD|DESC|QTD|UN|VL UN R$|(VL TR R$)*|VL ITEM R$", c));
    Add("</linha_simples>");
    const int n = FCFe->Det.Count();
    for (int i = 0; i < n; ++i) {
        const auto& d = FCFe->Det[i];
        const auto& p = d.Prod;
        const std::string ni = Zero(d.nItem, 3);
        const std::string codigo = E(ImprimeCodigoEan && !Trim(p.cEAN).empty() ? Trim(p.cEAN) : Trim(p.cProd));
        const std::string desc = E(Trim(p.xProd));
        // The raw quantity is scaled by 10000. A raw 20000 has no remainder and prints as 2, while
        // 25000 is 2.5 and goes through the configured mask.
        const bool fracao = p.qCom.raw() % 10000 != 0;
        const std::string qtd = fracao ? FormatarMascara(p.qCom, CasasDecimais.MaskqCom)
                                       : std::to_string(p.qCom.raw() / 10000);
        const std::string un = E(Trim(p.uCom));
        const std::string vun = FormatarMascara(p.vUnCom, p.EhCombustivel ? ",0.000" : CasasDecimais.MaskvUnCom);
        // Without a tax estimate this is still one space, which keeps the unit price and the item
        // total apart.
        const std::string trib =
            d.Imposto.vItem12741 > Currency() ? " (" + FormatarMoeda(d.Imposto.vItem12741) + ") " : std::string(" ");
        const std::string total = FormatarMoeda(p.vProd);
        if (ImprimeEmUmaLinha) {
            std::string l = ni + " " + codigo + " " + "[DesProd] " + qtd + " " + un + " X " + vun + trib + total;
            // The description takes the room the other fields leave. The placeholder is counted in
            // the line but will be replaced, so its 9 characters are added back: with 64 columns
            // and a line of 50, the description gets 23, and 50 - 9 + 23 = 64. Utf8Length is used
            // because accented letters take more than one byte. When the other fields already fill
            // the line, the width stops at 0.
            const int larg = std::max(0, c - static_cast<int>(pdv::Utf8Length(l)) + 9);
            l = pdv::ReplaceAll(l, "[DesProd]", PadR(desc, larg));
            Add("</ae><c>" + l);
        } else {
            Add("</ae><c>" + ni + " " + codigo + " " + desc);
            std::string l;
            // Below 48 columns the fixed widths of 15, 6 and 13 would leave too little for the
            // total, so the fields go unpadded and the free space is spread between them.
            if (c < 48)
                l = qtd + "|" + un + " X " + vun + "|" + trib + total;
            else
                l = PadR(qtd, 15) + " " + PadR(un, 6) + " X " + PadR(vun, 13) + "|" + trib + total;
            Add("</ae><c>" + Justificar(l, c));
        }
        bool extra = false;
        if (ImprimeDescAcrescItem) {
            // Adds one adjustment line and notes that the item had one. Zero and negative values
            // are skipped, so the sign can come from the mask.
            auto linha = [&](Currency v, const char* rotulo, const char* mascara) {
                if (v <= Currency()) return;
                Add("</ae><c>" + Justificar(std::string(rotulo) + FormatarMoeda(v, mascara), c));
                extra = true;
            };
            linha(p.vDesc, "desconto sobre item|", "-,0.00");
            linha(p.vOutro, "acréscimo sobre item|", "+,0.00");
            linha(p.vRatDesc, "rateio de desconto sobre subtotal|", "-,0.00");
            linha(p.vRatAcr, "rateio de acréscimo sobre subtotal|", "+,0.00");
        }
        if (d.Imposto.ISSQN.vDeducISSQN > Currency()) {
            Add("</ae><c>" + Justificar("dedução para ISSQN|" + FormatarMoeda(d.Imposto.ISSQN.vDeducISSQN, "-,0.00"), c));
            Add("</ae><c>" + Justificar("base de cálculo ISSQN|" + FormatarMoeda(d.Imposto.ISSQN.vBC), c));
            extra = true;
        }
        // Separates an item with adjustment lines from the next item; the last item needs no gap.
        if (extra && i < n - 1) Add(" ");
    }
}

void TKitSATExtratoESCPOS::MontarTotais(bool cancelamento) {
    const auto& t = FCFe->Total;
    // The cancellation layout shows just the amount of the cancelled sale, without its breakdown.
    if (cancelamento) {
        Add("</ae></fn><n>TOTAL R$</n> " + FormatarMoeda(t.vCFe));
        return;
    }
    const int c = C();
    Add("</ae><c> ");
    // Net effect of surcharges and discounts on items. With vOutro 5 and vDesc 8 it is -3; the
    // amount is made positive below and the mask writes the minus sign, giving -3,00. Equal
    // surcharges and discounts cancel out and add no line of their own.
    const Currency d = t.ICMSTot.vOutro - t.ICMSTot.vDesc;
    const Currency zero;
    // The gross total is useful only when something separates it from the final total, so it is
    // left out when there is no adjustment.
    if (d != zero || t.DescAcrEntr.vDescSubtot != zero || t.DescAcrEntr.vAcresSubtot != zero)
        Add(Justificar("Total Bruto de Itens|" + FormatarMoeda(t.ICMSTot.vProd), c));
    if (d != zero)
        Add(Justificar("Total de descontos/acréscimos sobre item|" +
                           FormatarMoeda(d < zero ? zero - d : d, d < zero ? "-,0.00" : "+,0.00"),
                       c));
    if (t.DescAcrEntr.vDescSubtot > zero)
        Add(Justificar("Desconto sobre subtotal|" + FormatarMoeda(t.DescAcrEntr.vDescSubtot, "-,0.00"), c));
    if (t.DescAcrEntr.vAcresSubtot > zero)
        Add(Justificar("Acréscimo sobre subtotal|" + FormatarMoeda(t.DescAcrEntr.vAcresSubtot, "+,0.00"), c));
    // Laid out with the expanded font's column count, because this line is printed in that font;
    // the condensed count would overflow the paper.
    Add("</ae></fn><e>" + Justificar("TOTAL R$|" + FormatarMoeda(t.vCFe), X()) + "</e>");
}

void TKitSATExtratoESCPOS::MontarPagamentos() {
    Add("</ae></fn> ");
    for (int i = 0; i < FCFe->Pagto.Count(); ++i) {
        const auto& p = FCFe->Pagto[i];
        // The section starts by returning to the normal font, hence N() and not C() as the width.
        Add(Justificar(pdv::dfe::CodigoMPToDescricao(p.cMP) + "|" + FormatarMoeda(p.vMP), N()));
    }
    if (FCFe->Pagto.vTroco > Currency()) Add(Justificar("Troco R$|" + FormatarMoeda(FCFe->Pagto.vTroco), N()));
}

void TKitSATExtratoESCPOS::MontarObsFisco() {
    const bool simples = FCFe->Emit.cRegTrib == pdv::dfe::RTSimplesNacional;
    if (FCFe->InfAdic.obsFisco.Count() > 0 || FCFe->obsFisco.Count() > 0 || simples) Add("</ae><c> ");
    // Depends on the emitter's tax regime alone, so it is printed even when the document has no
    // notes for the tax authority.
    if (simples) Add("ICMS a ser recolhido conforme LC 123/2006 - Simples Nacional");
    for (int i = 0; i < FCFe->obsFisco.Count(); ++i)
        Add(E(FCFe->obsFisco[i].xCampo) + "-" + E(FCFe->obsFisco[i].xTexto));
}

void TKitSATExtratoESCPOS::MontarEntrega() {
    const auto& e = FCFe->Entrega;
    // The state is not part of this test: a delivery group with nothing but UF filled prints no
    // address.
    if (Trim(e.xLgr).empty() && Trim(e.nro).empty() && Trim(e.xCpl).empty() && Trim(e.xBairro).empty() &&
        Trim(e.xMun).empty())
        return;
    std::string t = "ENDEREÇO DE ENTREGA: " + E(Trim(e.xLgr)) + " ";
    if (!Trim(e.nro).empty()) t += ", " + E(Trim(e.nro));
    t += " ";
    if (!Trim(e.xCpl).empty()) t += E(Trim(e.xCpl)) + " ";
    if (!Trim(e.xBairro).empty()) t += E(Trim(e.xBairro)) + " ";
    t += E(Trim(e.xMun)) + "-" + E(e.UF);
    t = MarcarPalavra(QuebrarLinhas(t, C()), "ENDEREÇO DE ENTREGA:", "<n>");
    Add("</ae><c> ");
    Add(t);
}

void TKitSATExtratoESCPOS::MontarObsContribuinte(bool resumido) {
    const std::string inf = Trim(FCFe->InfAdic.infCpl);
    const bool tributos = ImprimeMsgOlhoNoImposto && FCFe->Total.vCFeLei12741 > Currency();
    // Avoids a heading with nothing beneath it. The tax total counts as content only when its
    // setting is on and the value is above zero.
    if (inf.empty() && !tributos) return;
    Add("</ae></fn> ");
    Add("OBSERVAÇÕES DO CONTRIBUINTE");
    // Semicolons in the taxpayer's text serve as line breaks, and they are converted before
    // wrapping so that each part wraps separately.
    if (!inf.empty()) Add("<c>" + QuebrarLinhas(pdv::ReplaceAll(E(inf), ";", CRLF), C()));
    // The summary layout has no item list for this footnote to refer to, and with the QR code at
    // the side MontarRodape writes it.
    if (!resumido && !QRCodeLateral()) Add("<c>*Valor aproximado dos tributos do item");
    if (tributos) {
        Add("<c>" + Justificar("Valor aproximado dos tributos deste cupom R$|<n>" + FormatarMoeda(FCFe->Total.vCFeLei12741) +
                                   "</n>",
                               C()));
        Add("(conforme Lei Fed. 12.741/2012)");
    }
}

void TKitSATExtratoESCPOS::LinhasChave(const std::string& id, bool cancelamento) {
    const int c = C();
    std::string k = pdv::dfe::FormatarChaveAcesso(id);
    // The key is shortened in steps until it fits. For 44 digits whose spaced form is too long for
    // 48 columns, dropping the spaces is enough; on 42 columns the digits are split below into two
    // rows of 22.
    if (static_cast<int>(k.size()) > c) k = pdv::ReplaceAll(k, " ", "");
    const std::string abre = cancelamento ? "<c>" : "</ce><c>";
    if (static_cast<int>(k.size()) > c) {
        Add(abre + id.substr(0, 22));
        Add(abre + (id.size() > 22 ? id.substr(22) : std::string()));
    } else {
        Add(abre + k);
    }
    // Set C encodes digits in pairs, which gives a narrower barcode but needs an even number of
    // digits; halves of 22 keep that true when a 44-digit key is split.
    const bool c128c = Suporta(Impressora(), "<code128c>");
    const std::string b = c128c ? "code128c" : "code128";
    // An explicit yes always gives one barcode. Automatic mode requires set C and, outside the
    // cancellation's own key, a key of at most N() - 2 digits: 44 digits fit 48 columns (limit 46)
    // but not 42 (limit 40). Anything else prints two barcodes.
    const bool umaLinha = ImprimeChaveEmUmaLinha == TAutoSimNao::rSim ||
                          (ImprimeChaveEmUmaLinha == TAutoSimNao::rAuto && c128c &&
                           (cancelamento || static_cast<int>(id.size()) <= N() - 2));
    if (umaLinha) {
        Add("<" + b + ">" + id + "</" + b + ">");
    } else {
        Add("<" + b + ">" + id.substr(0, 22) + "</" + b + ">");
        // A key of 22 digits or fewer leaves this second part empty; the size check is there
        // because substr throws when it starts past the end.
        Add("<" + b + ">" + (id.size() > 22 ? id.substr(22) : std::string()) + "</" + b + ">");
    }
}

// Prints the key, barcode and QR code of the sale. It also runs for a cancellation, where
// MontarCancelamento follows with the same elements for the cancelling document.
void TKitSATExtratoESCPOS::MontarRodape(bool cancelamento) {
    const TCFe& f = *FCFe;
    const bool lateral = QRCodeLateral();
    if (lateral) {
        Add(" ");
    } else {
        if (!cancelamento) Add("</fn></linha_simples>");
        Add("</ce></fn>SAT No. <n>" + Serie(f.ide.nserieSAT) + "</n>");
        Add(DataHora(f.ide.DataHora()));
    }
    // Leaves the digits alone, because the barcodes and the QR content take the key without any
    // letters around it.
    const std::string id = pdv::OnlyNumber(f.infCFe.ID);
    LinhasChave(id, false);
    if (!ImprimeQRCode) return;
    const std::string q =
        CalcularConteudoQRCode(id, Trim(f.Dest.CNPJCPF), f.ide.DataHora(), f.Total.vCFe, f.ide.assinaturaQRCODE);
    if (!lateral) {
        Add(MontarTagsQRCode(q));
        // A cancellation leaves the app message to MontarCancelamento in the stacked layout, so it
        // appears once, after the second code.
        if (!cancelamento && !MsgAppQRCode.empty()) Add("</ce><c>" + QuebrarLinhas(E(MsgAppQRCode), C()));
        return;
    }
    const std::string doc = Trim(f.Dest.CNPJCPF);
    std::string nome = Trim(f.Dest.xNome);
    // The placeholder needs both fields to be empty: a consumer with a document but no name is
    // printed by document alone.
    if (nome.empty() && ImprimeCPFNaoInformado && doc.empty()) nome = "NÃO IDENTIFICADO";
    std::string s;
    // The dash appears only between two filled parts. With neither a document nor a name the whole
    // consumer line is dropped.
    if (!doc.empty() || !nome.empty())
        s = "Consumidor: " + (doc.empty() ? std::string() : Documento(doc)) +
            (!doc.empty() && !nome.empty() ? " - " : "") + E(nome) + CRLF;
    s += "No.Série do SAT:" + Serie(f.ide.nserieSAT) + CRLF + DataHora(f.ide.DataHora()) + CRLF;
    if (!MsgAppQRCode.empty()) s += CRLF + E(MsgAppQRCode) + CRLF;
    if (!cancelamento && ImprimeMsgOlhoNoImposto) s += CRLF + "*Valor aproximado dos tributos do item";
    s = QuebrarLinhas(s, C() / 2 - 2);
    s = MarcarPalavra(MarcarPalavra(s, "Consumidor:", "<n>"), "No.Série do SAT:", "<n>");
    const int hq = Impressora().CalcularAlturaQRCodeAlfaNumM(q);
    // Code and text share one height, that of the taller of the two, so neither region cuts its
    // content.
    const int h = std::max(Impressora().CalcularAlturaTexto(Linhas(s)), hq);
    // Centres the code in the left 290 units, counting half of hq as its width: for hq = 300, (290
    // - 150) / 2 = 70. The region then starts at 70 and is 220 wide, ending where the text begins.
    // From hq = 580 upwards the offset is 0.
    const int esq = std::max(0, 290 - hq / 2) / 2;
    using D = TKitPosDirecao;
    Add("<mp>" + Impressora().ConfigurarRegiaoModoPagina(esq, 0, h, 290 - esq, D::dirEsquerdaParaDireita) +
        MontarTagsQRCode(q));
    Add(Impressora().ConfigurarRegiaoModoPagina(290, 0, h, 325, D::dirEsquerdaParaDireita) + "</ce><c>" + s + "</mp>");
}

// Repeats the footer's two layouts with the data of FCFeCanc. The consumer is not repeated, since
// the header or the footer has already dealt with it.
void TKitSATExtratoESCPOS::MontarCancelamento() {
    const TCFeCanc& k = *FCFeCanc;
    const bool lateral = QRCodeLateral();
    Add("</fn></linha_simples>");
    Add("</ce><n>DADOS DO CUPOM FISCAL ELETRÔNICO DE CANCELAMENTO</n>");
    if (!lateral) {
        Add("SAT No. <n>" + Serie(k.ide.nserieSAT) + "</n>");
        Add(DataHora(k.ide.DataHora()));
    }
    const std::string id = pdv::OnlyNumber(k.infCFe.ID);
    // Passing true lets automatic mode use a single barcode without the column limit.
    LinhasChave(id, true);
    if (!ImprimeQRCode) return;
    const std::string q =
        CalcularConteudoQRCode(id, Trim(k.Dest.CNPJCPF), k.ide.DataHora(), k.Total.vCFe, k.ide.assinaturaQRCODE);
    if (!lateral) {
        Add(MontarTagsQRCode(q));
        if (!MsgAppQRCode.empty()) Add("</ce><c>" + QuebrarLinhas(E(MsgAppQRCode), C()));
        return;
    }
    // This text omits the app message because the side layout of MontarRodape has already printed
    // it for the sale's code.
    std::string s = QuebrarLinhas("No.Série do SAT:" + Serie(k.ide.nserieSAT) + CRLF + DataHora(k.ide.DataHora()),
                                  C() / 2 - 2);
    s = MarcarPalavra(s, "No.Série do SAT:", "<n>");
    const int hq = Impressora().CalcularAlturaQRCodeAlfaNumM(q);
    const int h = std::max(Impressora().CalcularAlturaTexto(Linhas(s)), hq);
    const int esq = std::max(0, 290 - hq / 2) / 2;
    using D = TKitPosDirecao;
    Add("<mp>" + Impressora().ConfigurarRegiaoModoPagina(esq, 0, h, 290 - esq, D::dirEsquerdaParaDireita) +
        MontarTagsQRCode(q));
    Add(Impressora().ConfigurarRegiaoModoPagina(290, 0, h, 325, D::dirEsquerdaParaDireita) + "</ce><c>" + s + "</mp>");
}

void TKitSATExtratoESCPOS::MontarFechamento() {
    if (!Sistema.empty() || !Site.empty()) {
        Add("</linha_simples>");
        Add("</ce><c>" + QuebrarLinhas(E(Trim(Sistema)) + (!Sistema.empty() && !Site.empty() ? " - " : "") + E(Site),
                                       C()));
    }
    // The cut or the paper feed has to follow the last printed text, and the reset comes after
    // both so that no style set here carries on beyond this receipt.
    Add(Impressora().CortaPapel ? "</corte>" : "</pular_linhas>");
    Add("</reset>");
}

// Fills the buffer without sending it, which lets both printing and the plain-text output use it.
// The order of calls is the order on paper, and the complete and summary layouts differ in the
// item list and its footnote.
void TKitSATExtratoESCPOS::MontarExtrato(TKitSATExtratoLayOut layout) {
    Impressora();
    GuardaBuffer g(Impressora().Buffer);
    switch (layout) {
    case TKitSATExtratoLayOut::lCompleto:
        MontarCabecalho(false);
        MontarItens();
        MontarTotais(false);
        MontarPagamentos();
        MontarObsFisco();
        MontarEntrega();
        MontarObsContribuinte(false);
        MontarRodape(false);
        MontarFechamento();
        break;
    case TKitSATExtratoLayOut::lResumido:
        MontarCabecalho(false);
        MontarTotais(false);
        MontarPagamentos();
        MontarObsFisco();
        MontarEntrega();
        MontarObsContribuinte(true);
        MontarRodape(false);
        MontarFechamento();
        break;
    case TKitSATExtratoLayOut::lCancelamento:
        MontarCabecalho(true);
        MontarTotais(true);
        MontarRodape(true);
        MontarCancelamento();
        MontarFechamento();
        break;
    }
    // Set after the last section, so an exception in any of them leaves the guard unconfirmed with
    // a half-built receipt.
    g.ok = true;
}

// If building throws, EnviarImpressao is not reached and no incomplete receipt is sent.
void TKitSATExtratoESCPOS::ImprimirMontado(TKitSATExtratoLayOut layout) {
    AtivarPosPrinter();
    MontarExtrato(layout);
    EnviarImpressao();
}

void TKitSATExtratoESCPOS::ImprimirExtrato(TCFe* ACFe) {
    // Has to come first, because the sections read the FCFe that this call sets.
    TKitSATExtratoClass::ImprimirExtrato(ACFe);
    ImprimirMontado(TKitSATExtratoLayOut::lCompleto);
}

void TKitSATExtratoESCPOS::ImprimirExtratoResumido(TCFe* ACFe) {
    TKitSATExtratoClass::ImprimirExtratoResumido(ACFe);
    ImprimirMontado(TKitSATExtratoLayOut::lResumido);
}

void TKitSATExtratoESCPOS::ImprimirExtratoCancelamento(TCFe* ACFe, TCFeCanc* ACFeCanc) {
    TKitSATExtratoClass::ImprimirExtratoCancelamento(ACFe, ACFeCanc);
    ImprimirMontado(TKitSATExtratoLayOut::lCancelamento);
}

// Builds the complete receipt as plain text. The printer is needed for its buffer and column
// counts, but it is neither activated nor told to print.
std::string TKitSATExtratoESCPOS::GerarImpressaoFiscalMFe(TCFe* ACFe) {
    DefinirCFe(ACFe);
    FLayOut = TKitSATExtratoLayOut::lCompleto;
    if (!FCFe || FCFe->infCFe.ID.empty()) throw EKitSATErro("Nenhum CFe carregado na memória");
    TKitPosPrinter& p = Impressora();
    // Restores the QR setting and empties the buffer on leaving the method, also through an
    // exception, so a later print does not pick up these lines. It must be created before
    // ImprimeQRCode changes, since it saves the old value.
    struct Volta {
        bool& q;
        bool v;
        TKitPosBuffer& b;
        ~Volta() {
            q = v;
            b.Clear();
        }
    } volta{ImprimeQRCode, ImprimeQRCode, p.Buffer};
    // Removing tags keeps the text between them, so a QR block would leave its whole content in
    // the result. Turning it off also selects the stacked layout, which writes the consumer and
    // serial number as ordinary lines.
    ImprimeQRCode = false;
    MontarExtrato(TKitSATExtratoLayOut::lCompleto);
    std::string t;
    for (const auto& l : p.Buffer.Linhas()) t += l + CRLF;
    std::string r;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '<') {
            // Skips from an opening bracket to the next closing one, so a bold TOTAL keeps just
            // the word. An opening bracket with no closing one after it is copied as text, and so
            // is a closing bracket on its own, which preserves the rows of the test mark.
            const size_t f = t.find('>', i);
            if (f != std::string::npos) {
                i = f;
                continue;
            }
        }
        r += t[i];
    }
    return r;
}

}  // namespace pdv::peripherals
