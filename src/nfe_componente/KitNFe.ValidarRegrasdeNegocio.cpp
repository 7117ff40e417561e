/*
 * Tests an NF-e or NFC-e against the rejection rules and gathers the failures as text instead of
 * stopping at the first. Validar sets the clock, clears the two buffers and runs the common rules,
 * those of the document's modelo, the header rules and the item rules. Each failure goes through
 * Falha into FFalhas, from which Erros is built at the end. The rule methods read FpAgora and
 * append to FFalhas, so they rely on Validar having prepared both. Values in FNFe are compared
 * with each other and with the validator's own CodigoUF, tpEmis and Ambiente.
 */
#include "nfe_componente/KitNFe.ValidarRegrasdeNegocio.h"

#include <array>
#include <optional>
#include <string_view>

#include "dfe/KitDFeUtil.h"
#include "dfe/KitNFeQRCode.h"
#include "nfe_componente/KitNFe.ValidarRegrasdeNegocio.Util.h"

namespace pdv::dfe {

using namespace pdv::nfe;
using namespace pdv::dfe::regras;

namespace {

// Time windows are measured between instants: a document keeps the UTC
// offset it was issued with (a shop in another zone than its state's
// table, or a document read back), while the terminal's clock runs on the
// issuing state's time.
pdv::TDateTime Instante(pdv::TDateTime local, std::optional<int> fuso, int cUF) {
    // Zero means the date was not given. It is returned as it is, because shifting it by an offset
    // would make it look like a real date.
    if (local == 0) return 0;
    // The state's offset is handed over for a date that has none of its own, such as the
    // terminal's clock. Noon at UTC−3 and 11:00 at UTC−4 both become 15:00 UTC and compare as
    // equal.
    return pdv::TDateTimeOffset{local, fuso}.Utc(FusoDaUF(local, cUF));
}

}  // namespace

// Each message ends with a line break and is appended in the order the rules run. An empty FFalhas
// is what Validar takes as a document that passed.
void TNFeValidarRegras::Falha(const std::string& mensagem) { FFalhas += mensagem + "\r\n"; }

// The message must end with an open "[nItem: ", since only the number and the closing bracket are
// added: item 3 ends as "[nItem: 3]".
void TNFeValidarRegras::FalhaItem(const std::string& mensagem, int nItem) {
    Falha(mensagem + std::to_string(nItem) + "]");
}

// Returns true when no rule failed. Both texts are cleared at the start, so the same object can
// validate again without keeping earlier messages.
bool TNFeValidarRegras::Validar(pdv::TDateTime Agora) {
    // The rule methods measure their time windows from this field, so it is set before the first
    // of them runs.
    FpAgora = Agora;
    Erros.clear();
    FFalhas.clear();
    RegrasComuns();
    // A document of another modelo gets neither set and goes through the common, header and item
    // rules only.
    if (FNFe.Ide.modelo == 55) RegrasNFe();
    else if (FNFe.Ide.modelo == 65) RegrasNFCe();
    RegrasCabecalho();
    RegrasItensTotaisPagamentos();
    // The heading with the document number is added only when something failed; otherwise it would
    // make Erros non-empty and the result false.
    if (!FFalhas.empty())
        Erros = "Erro(s) nas Regras de negócios da NF-e: " + std::to_string(FNFe.Ide.nNF) + "\r\n" + FFalhas;
    return Erros.empty();
}

void TNFeValidarRegras::RegrasComuns() {
    const auto& ide = FNFe.Ide;
    // Both sides are brought to UTC before they are compared, so a document issued under another
    // offset is not seen as hours early or late.
    const pdv::TDateTime agora = Instante(FpAgora, std::nullopt, ide.cUF);
    const pdv::TDateTime emissao = Instante(ide.dEmi, ide.dEmiFuso, ide.cUF);
    // The first two digits of the municipality code are its state: 3550308 gives "35", which has
    // to equal the validator's CodigoUF.
    if (UFDoMunicipio(FNFe.Emit.EnderEmit.cMun) != std::to_string(CodigoUF))
        Falha("226-Rejeição: Código da UF do Emitente diverge da UF autorizadora");
    if (MaisDeDias(agora, emissao, 30)) Falha("228-Rejeição: Data de Emissão muito atrasada");
    if (FNFe.infNFe.Versao < 3.10 - 1e-9) Falha("701-Rejeição: Versão inválida");
    // The issue time may run up to five minutes ahead of the clock. Date-times count in days, so
    // five minutes are 5 / 1440, and the extra 1e-9 absorbs rounding.
    if (agora + 5.0 / (24 * 60) < emissao - 1e-9)
        Falha("703-Rejeição: Data-Hora de Emissão posterior ao horário de recebimento");
    static constexpr std::array<std::string_view, 20> proibidos = {
        "00000000", "11111111", "22222222", "33333333", "44444444", "55555555", "66666666",
        "77777777", "88888888", "99999999", "12345678", "23456789", "34567890", "45678901",
        "56789012", "67890123", "78901234", "89012345", "90123456", "01234567"};
    // The list holds eight-digit texts, so the number is padded before the comparison: 1234567
    // becomes "01234567" and is refused.
    const std::string cNF = pdv::PadLeft(std::to_string(ide.cNF), 8, '0');
    // A cNF equal to the document number is refused as well, whatever its digits; one message
    // covers both cases.
    bool proibido = ide.cNF == ide.nNF;
    for (auto p : proibidos) proibido = proibido || cNF == p;
    if (proibido) Falha("897-Rejeição: Código numérico em formato inválido ");
}

void TNFeValidarRegras::RegrasCabecalho() {
    const auto& ide = FNFe.Ide;
    const auto& emitente = FNFe.Emit;
    // An unknown state gives 0, so rules 271 and 273 then fail for a positive municipality code,
    // whose text cannot begin with a zero.
    const int ufEmit = CodigoDaUF(emitente.EnderEmit.UF);

    // The ID carries the letters "NFe" before the key, so only its digits go to the check.
    if (!ValidarChaveAcesso(Digitos(FNFe.infNFe.ID)))
        Falha("253-Rejeição: Digito Verificador da chave de acesso composta inválida");
    if (!ValidarCodigoMunicipio(ide.cMunFG)) Falha("270-Rejeição: Código Município do Fato Gerador: dígito inválido");
    if (UFDoMunicipio(ide.cMunFG) != std::to_string(ufEmit))
        Falha("271-Rejeição: Código Município do Fato Gerador: difere da UF do emitente");
    // The bare tpEmis is the validator's own emission type, and ide.tpEmis is the one in the
    // document. This rule refuses a contingency type while the validator works in type 1; rule 713
    // covers the reverse, a contingency service given a document of another type.
    if ((ide.tpEmis == teSCAN || ide.tpEmis == teSVCAN || ide.tpEmis == teSVCRS) && tpEmis == 1)
        Falha("570-Rejeição: Tipo de Emissão 3, 6 ou 7 só é válido nas contingências SCAN/SVC");
    if ((tpEmis == 6 || tpEmis == 7) && ide.tpEmis != teSVCAN && ide.tpEmis != teSVCRS)
        Falha("713-Rejeição: Tipo de Emissão diferente de 6 ou 7 para contingência da SVC acessada");
    if (ide.tpAmb != Ambiente)
        Falha("252-Rejeição: Ambiente informado diverge do Ambiente de recebimento (Tipo do ambiente da NF-e difere do "
              "ambiente do Web Service)");
    if ((ide.procEmi == peAvulsaFisco || ide.procEmi == peAvulsaContribuinte) && ide.tpEmis != teNormal)
        Falha("370-Rejeição: Nota Fiscal Avulsa com tipo de emissão inválido");
    // Normal emission may carry neither the justification nor the contingency date, while the
    // types in rule 557 must have the justification.
    if (ide.tpEmis == teNormal && (!ide.xJust.empty() || ide.dhCont != 0))
        Falha("556-Justificativa de entrada em contingência não deve ser informada para tipo de emissão normal");
    if ((ide.tpEmis == teContingencia || ide.tpEmis == teFSDA || ide.tpEmis == teOffLine) && ide.xJust.empty())
        Falha("557-A Justificativa de entrada em contingência deve ser informada");
    const pdv::TDateTime agora = Instante(FpAgora, std::nullopt, ide.cUF);
    const pdv::TDateTime contingencia = Instante(ide.dhCont, ide.dhContFuso, ide.cUF);
    // Both instants are rounded to whole milliseconds, so floating-point noise cannot make equal
    // times look later. There is no five-minute allowance here as there is for the issue date.
    if (ide.dhCont != 0 && Milissegundos(contingencia) > Milissegundos(agora))
        Falha("558-Rejeição: Data de entrada em contingência posterior a data de recebimento");
    // Without the zero test a missing date would count as decades old and be refused.
    if (ide.dhCont != 0 && MaisDeDias(agora, contingencia, 30))
        Falha("569-Rejeição: Data de entrada em contingência muito atrasada");

    if (!ValidarCNPJouCPF(emitente.CNPJCPF)) Falha("207-Rejeição: CNPJ do emitente inválido");
    if (!ValidarCodigoMunicipio(emitente.EnderEmit.cMun)) Falha("272-Rejeição: Código Município do Emitente: dígito inválido");
    if (UFDoMunicipio(emitente.EnderEmit.cMun) != std::to_string(ufEmit))
        Falha("273-Rejeição: Código Município do Emitente: difere da UF do emitente");
    if (emitente.IE.empty()) Falha("229-Rejeição: IE do emitente não informada");
    if (!ValidarIE(emitente.IE, emitente.EnderEmit.UF)) Falha("209-Rejeição: IE do emitente inválida ");

    const std::string dest = Digitos(FNFe.Dest.CNPJCPF);
    // The digit count tells the two kinds of number apart: 14 digits or more are checked as a CNPJ
    // here, and for modelo 55 a CPF of the recipient is checked by rule 237.
    if (dest.size() > 13 && !ValidarCNPJ(FNFe.Dest.CNPJCPF)) Falha("208-Rejeição: CNPJ do destinatário inválido");

    // Places of withdrawal (F) and delivery (G): 513/515 on the foreign
    // municipality, 276/278 the check digit, 277/279 the state part.
    auto local = [&](const std::string& uf, const std::string& xMun, int cMun, bool exIgnoraCaixa,
                     const char* rejExterior, const char* rejDigito, const char* rejUF) {
        // The flag picks how "EX" is recognised: through Igual for the place of withdrawal, by
        // exact text for the place of delivery.
        const bool ex = exIgnoraCaixa ? Igual(uf, "EX") : uf == "EX";
        if (ex && cMun != 9999999) Falha(rejExterior);
        if (!Igual(uf, "EX") && !xMun.empty() && !ValidarCodigoMunicipio(cMun)) Falha(rejDigito);
        // A place without a state or a municipality code is taken as not given and is not
        // compared.
        if (!Vazio(uf) && cMun > 0) {
            // The code for abroad, 9999999, begins with "99", so that is the state part expected
            // for "EX"; other states use their numeric code.
            const std::string esperado = Igual(uf, "EX") ? "99" : std::to_string(CodigoDaUF(uf));
            if (UFDoMunicipio(cMun) != esperado) Falha(rejUF);
        }
    };
    local(FNFe.Retirada.UF, FNFe.Retirada.xMun, FNFe.Retirada.cMun, true,
          "513-Rejeição: Código Município do Local de Retirada deve ser 9999999 para UF retirada = \"EX\"",
          "276-Rejeição: Código Município do Local de Retirada: dígito inválido",
          "277-Rejeição: Código Município do Local de Retirada: difere da UF do Local de Retirada");
    local(FNFe.Entrega.UF, FNFe.Entrega.xMun, FNFe.Entrega.cMun, false,
          "515-Rejeição: Código Município do Local de Entrega deve ser 9999999 para UF entrega = \"EX\"",
          "278-Rejeição: Código Município do Local de Entrega: dígito inválido",
          "279-Rejeição: Código Município do Local de Entrega: difere da UF do Local de Entrega");

    const auto& tr = FNFe.Transp.Transporta;
    const std::string dTr = Digitos(tr.CNPJCPF);
    // The carrier is optional, so a blank number is skipped. By digit count, 14 or more are
    // checked as a CNPJ and 11 or fewer as a CPF.
    if (!Vazio(tr.CNPJCPF) && dTr.size() > 13 && !ValidarCNPJ(tr.CNPJCPF)) Falha("542-Rejeição: CNPJ do Transportador inválido");
    if (!Vazio(tr.CNPJCPF) && dTr.size() <= 11 && !ValidarCPF(tr.CNPJCPF)) Falha("543-Rejeição: CPF do Transportador inválido");
    // The check of a state registration differs from state to state, so an IE without a UF is
    // reported on its own.
    if (!Vazio(tr.IE) && Vazio(tr.UF)) Falha("559-Rejeição: UF do Transportador não informada");
    if (!Vazio(tr.IE) && !ValidarIE(tr.IE, tr.UF)) Falha("544-Rejeição: IE do Transportador inválida");

    // Each entry is checked and adds its own message. There is no test for blank here, so an entry
    // without digits goes to the CPF check.
    for (const auto& a : FNFe.autXML) {
        const std::string d = Digitos(a.CNPJCPF);
        if (d.size() <= 11 && !ValidarCPF(a.CNPJCPF)) Falha("325-Rejeição: CPF autorizado para download inválido");
        if (d.size() > 11 && !ValidarCNPJ(a.CNPJCPF)) Falha("323-Rejeição: CNPJ autorizado para download inválido");
    }
}

// Two early returns divide this method: the rules after the first apply to layout 4.00 only, and
// the invoice rules after the second only to normal and complementary documents. A rule added
// below a return is skipped for the documents it lets out.
void TNFeValidarRegras::RegrasNFe() {
    const auto& ide = FNFe.Ide;
    const auto& dest = FNFe.Dest;
    const auto& emitente = FNFe.Emit;

    bool temReferenciado = false;
    // A reference on a single item is enough to meet rule 321, even when the header lists none.
    for (const auto& d : FNFe.Det) temReferenciado = temReferenciado || !Vazio(d.DFeReferenciado.chaveAcesso);
    if (!temReferenciado && ide.finNFe == fnDevolucao && ide.NFref.Count() == 0)
        Falha("321-Rejeição: NF-e devolução não possui NF referenciada");
    if (MaisDeDias(ide.dSaiEnt, FpAgora, 30)) Falha("504-Rejeição: Data de Entrada/Saída posterior ao permitido");
    // Here a missing date has to be excluded, because zero would count as far in the past. Rule
    // 504 needs no such test, since zero cannot lie after the clock.
    if (ide.dSaiEnt != 0 && MaisDeDias(FpAgora, ide.dSaiEnt, 30))
        Falha("505-Rejeição: Data de Entrada/Saída anterior ao permitido");
    if (ide.dSaiEnt != 0 &&
        Instante(ide.dSaiEnt, ide.dSaiEntFuso, ide.cUF) < Instante(ide.dEmi, ide.dEmiFuso, ide.cUF) - 1e-9)
        Falha("506-Rejeição: Data de Saída menor que a Data de Emissão");
    if (ide.tpImp == tiNFCe || ide.tpImp == tiMsgEletronica) Falha("710-Rejeição: NF-e com formato de DANFE inválido");
    if (ide.tpEmis == teOffLine) Falha("711-Rejeição: NF-e com contingência off-line");
    if (ide.finNFe == fnComplementar) {
        if (ide.NFref.Count() == 0) Falha("254-Rejeição: NF-e complementar não possui NF referenciada");
        if (ide.NFref.Count() > 1) Falha("255-Rejeição: NF-e complementar possui mais de uma NF referenciada");
        // The count is confirmed before the first reference is read; with none or several, 254 or
        // 255 has already been reported.
        if (ide.NFref.Count() == 1) {
            const auto& r = ide.NFref[0];
            // RefNF takes precedence and RefNFP is looked at only when RefNF has no CNPJ. A
            // reference with neither passes this rule.
            if ((!r.RefNF.CNPJ.empty() && !Igual(r.RefNF.CNPJ, emitente.CNPJCPF)) ||
                (r.RefNF.CNPJ.empty() && !r.RefNFP.CNPJCPF.empty() && !Igual(r.RefNFP.CNPJCPF, emitente.CNPJCPF)))
                Falha("269-Rejeição: CNPJ Emitente da NF Complementar difere do CNPJ da NF Referenciada");
            const int uf = CodigoDaUF(emitente.EnderEmit.UF);
            // The document number shows which of the two references is filled, and its state code
            // is the one compared.
            if ((r.RefNF.nNF > 0 && r.RefNF.cUF != uf) || (r.RefNF.nNF <= 0 && r.RefNFP.nNF > 0 && r.RefNFP.cUF != uf))
                Falha("678-Rejeição: NF referenciada com UF diferente da NF-e complementar");
        }
    }
    if (ide.indPres == pcEntregaDomicilio) Falha("794-Rejeição: NF-e com indicativo de NFC-e com entrega a domicílio");
    const std::string dDest = Digitos(dest.CNPJCPF);
    if (!dDest.empty() && dDest.size() <= 11 && !ValidarCPF(dest.CNPJCPF)) Falha("237-Rejeição: CPF do destinatário inválido");
    if (ide.idDest == doInterestadual && Vazio(dest.CNPJCPF)) Falha("721-Rejeição: Operação interestadual deve informar CNPJ ou CPF");
    if (ide.idDest == doInterna && !Vazio(dest.idEstrangeiro) && ide.indFinal != cfConsumidorFinal)
        Falha("723-Rejeição: Operação interna com idEstrangeiro informado deve ser para consumidor final");
    if (Vazio(dest.xNome)) Falha("724-Rejeição: NF-e sem o nome do destinatário");
    if (Vazio(dest.EnderDest.xLgr)) Falha("726-Rejeição: NF-e sem a informação de endereço do destinatário");
    const bool destEX = Igual(dest.EnderDest.UF, "EX");
    if (destEX && dest.EnderDest.cMun != 9999999)
        Falha("509-Rejeição: Informado código de município diferente de \"9999999\" para operação com o exterior");
    if (ide.idDest == doExterior && !destEX) Falha("727-Rejeição: Operação com Exterior e UF diferente de EX");
    if (ide.idDest == doInterestadual && destEX) Falha("771-Rejeição: Operação Interestadual e UF de destino com EX");
    // A recipient from another state is accepted in an internal operation only when the buyer is
    // present.
    if (ide.idDest == doInterna && !Igual(dest.EnderDest.UF, emitente.EnderEmit.UF) && ide.indPres != pcPresencial)
        Falha("773-Rejeição: Operação Interna e UF de destino difere da UF do emitente - não presencial");
    if (ide.idDest == doExterior && dest.indIEDest != inNaoContribuinte)
        Falha("790-Rejeição: Operação com Exterior para destinatário Contribuinte de ICMS");
    const bool v4 = FNFe.infNFe.Versao >= 4.0 - 1e-9;
    // The payment group changes sides with the layout: refused before 4.00, required from 4.00 on.
    if (!v4 && FNFe.pag.Count() > 0) Falha("768-Rejeição: NF-e não deve possuir o grupo de Formas de Pagamento");
    if (v4 && FNFe.pag.Count() == 0) Falha("769-Rejeição: NF-e deve possuir o grupo de Formas de Pagamento");
    if (!v4) return;

    const auto& tr = FNFe.Transp;
    if (ide.indPres == pcPresencialForaEstabelecimento && ide.NFref.Count() == 0)
        Falha("864-Rejeição: NF-e com indicativo de Operação presencial, fora do estabelecimento e não informada NF "
              "referenciada");
    if (ide.idDest == doInterestadual &&
        (!Vazio(tr.veicTransp.placa) || !Vazio(tr.veicTransp.UF) || !Vazio(tr.veicTransp.RNTC) || tr.Reboque.Count() > 0))
        Falha("868-Rejeição: Grupos Veiculo Transporte e Reboque não devem ser informados");
    if (ide.finNFe != fnNormal && ide.finNFe != fnComplementar) return;

    const auto& fat = FNFe.Cobr.Fat;
    if (fat.vDesc.raw() - fat.vOrig.raw() > kMilesimo)
        Falha("895-Rejeição: Valor do Desconto da Fatura maior que Valor Original da Fatura");
    // An original value of 100.00 with a discount of 10.00 needs a net value of 90.00. With no
    // invoice given the three are zero and the rule holds.
    if (Difere(fat.vLiq, fat.vOrig - fat.vDesc))
        Falha("902-Rejeição: Valor Liquido da Fatura difere do Valor Original menos o Valor do Desconto");
    // The time of day is dropped so that an instalment due on the day of issue is not seen as
    // earlier than the issue.
    const pdv::TDateTime diaEmissao = pdv::DateOf(ide.dEmi);
    // Starting from the issue day lets the first instalment go through the same test as the
    // others; one due before that day gets both 894 and 867.
    pdv::TDateTime anterior = diaEmissao;
    pdv::Currency soma;
    for (const auto& d : FNFe.Cobr.Dup) {
        if (d.nDup.empty()) Falha("857-Rejeição: Número da parcela inválido ou não informado");
        if (d.dVenc < diaEmissao) Falha("894-Rejeição: Data de vencimento da parcela não informada ou menor que Data de Emissão");
        if (d.dVenc < anterior)
            Falha("867-Rejeição: Data de vencimento da parcela não informada ou menor que a Data de vencimento da parcela "
                  "anterior");
        // Updated even after a failure, so each instalment is compared with the one just before it
        // and not with the latest date so far.
        anterior = d.dVenc;
        soma += d.vDup;
    }
    // Only a shortfall is reported. With 100.00 less 10.00, two instalments of 45.00 pass and two
    // of 44.99, making 89.98, are refused. The second test works without a net value, for an
    // invoice that leaves vLiq at zero.
    if (FNFe.Cobr.Dup.Count() > 0 &&
        ((Acima(fat.vLiq) && fat.vLiq.raw() - soma.raw() > kMilesimo) ||
         (fat.vOrig - fat.vDesc).raw() - soma.raw() > kMilesimo))
        Falha("851-Rejeição: Soma do valor das parcelas difere do Valor Líquido da Fatura");
}

void TNFeValidarRegras::RegrasNFCe() {
    const auto& ide = FNFe.Ide;
    const auto& dest = FNFe.Dest;
    const auto& tr = FNFe.Transp;
    // Home delivery reverses several rules below: it permits freight and a non-present sale, and
    // it makes an address and the carrier's data mandatory.
    const bool domicilio = ide.indPres == pcEntregaDomicilio;

    if (dest.indIEDest != inNaoContribuinte) Falha("789-Rejeição: NFC-e para destinatário contribuinte de ICMS");
    // Ten minutes are allowed, written as a fraction of a day. teOffLine is not among the types
    // listed, so a document issued off-line may arrive later.
    if (Instante(ide.dEmi, ide.dEmiFuso, ide.cUF) < Instante(FpAgora, std::nullopt, ide.cUF) - 10.0 / (24 * 60) - 1e-9 &&
        (ide.tpEmis == teNormal || ide.tpEmis == teSCAN || ide.tpEmis == teSVCAN || ide.tpEmis == teSVCRS))
        Falha("704-Rejeição: NFC-e com Data-Hora de emissão atrasada");
    if (ide.dSaiEnt != 0) Falha("705-Rejeição: NFC-e com data de entrada/saída");
    if (ide.tpNF == tnEntrada) Falha("706-Rejeição: NFC-e para operação de entrada");
    if (ide.idDest != doInterna) Falha("707-NFC-e para operação interestadual ou com o exterior");
    if (ide.tpImp != tiNFCe && ide.tpImp != tiMsgEletronica) Falha("709-Rejeição: NFC-e com formato de DANFE inválido");
    if (ide.tpEmis == teSCAN) Falha("782-Rejeição: NFC-e não é autorizada pelo SCAN");
    if (ide.tpEmis == teSVCAN || ide.tpEmis == teSVCRS) Falha("783-Rejeição: NFC-e não é autorizada pela SVC");
    if (ide.finNFe != fnNormal) Falha("715-Rejeição: Rejeição: NFC-e com finalidade inválida");
    if (ide.indFinal == cfNao) Falha("716-Rejeição: NFC-e em operação não destinada a consumidor final");
    if (ide.indPres != pcPresencial && !domicilio) Falha("717-Rejeição: NFC-e em operação não presencial");
    static constexpr std::string_view ufsSemEntregaDomicilio[] = {"XX"};
    bool ufRecusa = false;
    for (auto uf : ufsSemEntregaDomicilio) ufRecusa = ufRecusa || Igual(FNFe.Emit.EnderEmit.UF, uf);
    if (domicilio && ufRecusa) Falha("785-Rejeição: NFC-e com entrega a domicílio não permitida pela UF");
    if (ide.NFref.Count() > 0) Falha("708-Rejeição: NFC-e não pode referenciar documento fiscal");
    if (!Vazio(FNFe.Emit.IEST)) Falha("718-Rejeição: NFC-e não deve informar IE de Substituto Tributário");
    // The address may stand in either place; the rule fails only when both are blank.
    if (domicilio && Vazio(FNFe.Entrega.xLgr) && Vazio(dest.EnderDest.xLgr))
        Falha("787-Rejeição: NFC-e de entrega a domicílio sem a identificação do destinatário");
    if (!Vazio(dest.IE)) Falha("729-Rejeição: NFC-e com informação da IE do destinatário");
    if (!Vazio(dest.ISUF)) Falha("730-Rejeição: NFC-e com Inscrição Suframa");
    if (tr.modFrete != mfSemFrete && !domicilio) Falha("753-Rejeição: NFC-e com Frete");
    const auto& t = tr.Transporta;
    // Without home delivery one filled carrier field is refused; with it, rule 786 requires the
    // carrier's number and name.
    if (!domicilio && (!Vazio(t.CNPJCPF) || !Vazio(t.xNome) || !Vazio(t.IE) || !Vazio(t.xEnder) || !Vazio(t.xMun) ||
                       !Vazio(t.UF)))
        Falha("754-Rejeição: NFC-e com dados do Transportador");
    if (domicilio && (Vazio(t.CNPJCPF) || Vazio(t.xNome)))
        Falha("786-Rejeição: NFC-e de entrega a domicílio sem dados do Transportador");
    const auto& rt = tr.retTransp;
    if (Acima(rt.vServ) || Acima(rt.vBCRet) || Acima(rt.pICMSRet) || Acima(rt.vICMSRet) || rt.cMunFG > 0 ||
        !Vazio(rt.CFOP))
        Falha("755-Rejeição: NFC-e com dados de Retenção do ICMS no Transporte");
    if (!Vazio(tr.veicTransp.placa) || !Vazio(tr.veicTransp.UF) || !Vazio(tr.veicTransp.RNTC))
        Falha("756-Rejeição: NFC-e com dados do veículo de Transporte");
    if (tr.Reboque.Count() > 0) Falha("757-Rejeição: NFC-e com dados de Reboque do veículo de Transporte");
    if (!Vazio(tr.vagao)) Falha("758-Rejeição: NFC-e com dados do Vagão de Transporte");
    if (!Vazio(tr.balsa)) Falha("759-Rejeição: NFC-e com dados da Balsa de Transporte");
    const auto& fat = FNFe.Cobr.Fat;
    if (!Vazio(fat.nFat) || Acima(fat.vOrig) || Acima(fat.vDesc) || Acima(fat.vLiq) || FNFe.Cobr.Dup.Count() > 0)
        Falha("760-Rejeição: NFC-e com dados de cobrança (Fatura, Duplicata)");
    // For an NFC-e the payment group is required whatever the layout version, unlike in the NF-e
    // rules.
    if (FNFe.pag.Count() == 0) Falha("769-Rejeição: NFC-e deve possuir o grupo de Formas de Pagamento");
    // Joining the three texts allows a single test: the result is blank only when all of them are.
    if (!Vazio(FNFe.compra.xNEmp + FNFe.compra.xPed + FNFe.compra.xCont))
        Falha("762-Rejeição: NFC-e com dados de compras (Empenho, Pedido, Contrato)");
    const auto& cana = FNFe.cana;
    if (!Vazio(cana.safra) || !Vazio(cana.ref) || cana.fordia.Count() > 0 || cana.deduc.Count() > 0)
        Falha("763-Rejeição: NFC-e com dados de aquisição de Cana");
}

}  // namespace pdv::dfe
