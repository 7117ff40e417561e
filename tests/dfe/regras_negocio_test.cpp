// Local check of the authority's rejection rules: each rule fires with its
// code and wording on a document made to break it, and the writer's valid
// documents pass with no line.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "nfe_componente/KitNFe.ValidarRegrasdeNegocio.h"
#include "nfe_componente/KitNFe.h"
#include "nfe_componente/KitNFeNotasFiscais.h"
#include "nfe/KitNFe.XmlReader.h"
#include "nfe/KitNFe.XmlWriter.h"
#include "nfe/NFeTestes.h"
#include "platform/kit/KitDateTime.h"

using namespace pdv::nfe;
using namespace nfe_testes;
using pdv::dfe::TNFeValidarRegras;

namespace {

// TDateTime counts in days, so a minute is 1/1440. Offsets in this file are added straight to
// dates: 31 means 31 days and 11 * kMinuto eleven minutes.
constexpr double kMinuto = 1.0 / (24 * 60);
constexpr double kSegundo = kMinuto / 60;

// The first eight digits, weighted, sum to 164; the remainder by 11 is 10, whose last digit 0 is
// the ninth digit. The first eleven sum to 125, remainder 4, which is the twelfth.
constexpr const char* kIESP = "110042490114";  // a São Paulo registration with valid check digits

// The document as it is stored: written (key, code, GTIN texts) and read back.
TNFe Guardado(TNFe& n) {
    // The writer takes the document by reference, so the caller's own object goes through
    // GerarXml, not a copy.
    TNFeXmlWriter w(n);
    w.GerarXml();
    TNFe lido;
    // The reader fills lido through the reference it is given here; LerXml must run before lido is
    // returned, and the text must be in Arquivo before LerXml.
    TNFeXmlReader r(lido);
    r.Arquivo = w.Document().Xml();
    r.LerXml();
    return lido;
}

// Gives a fresh document that breaks no rule. Tests change it after this round trip, so the fault
// reaches the validator as set and the writer gets no chance to fill or normalise it. A model
// other than 55 yields the NFC-e.
TNFe Base(int modelo) {
    TNFe n;
    if (modelo == 55) {
        NFe55(n);
        n.Transp.veicTransp = TveicTransp{};  // interstate: no vehicle group (868)
    } else {
        NFCeICMS00(n);
    }
    // Set before the round trip, so the stored text already carries it and rules 229 (missing) and
    // 209 (invalid) stay quiet.
    n.Emit.IE = kIESP;
    return Guardado(n);
}

// Holds copies of the verdict and the text, since the validator that produced them ends with the
// call.
struct Resultado {
    bool ok;
    std::string erros;
};

// Runs the rules with "now" at agoraDepois days after the dEmi the document holds at the call.
// Conferir differs: it counts from the issue time before the document was changed.
Resultado Validar(const TNFe& n, double agoraDepois = kMinuto, std::function<void(TNFeValidarRegras&)> cfg = {}) {
    TNFeValidarRegras v(n);
    // These settings agree with the base documents: production, normal emission, state 35.
    // Changing one of them alone is enough to fire a rule, as the 252, 713 and 226 cases do.
    v.Ambiente = pdv::dfe::taProducao;
    v.tpEmis = 1;
    v.CodigoUF = 35;
    v.UF = "SP";
    // Runs after the defaults so that a caller can override them; an empty function is skipped,
    // because calling it would throw.
    if (cfg) cfg(v);
    const bool ok = v.Validar(n.Ide.dEmi + agoraDepois);
    return {ok, v.Erros};
}

int Ocorrencias(const std::string& s, const std::string& p) {
    int c = 0;
    // The search goes on one character after the last hit, so overlapping hits count too: "aa" is
    // found twice in "aaa".
    for (auto i = s.find(p); i != std::string::npos; i = s.find(p, i + 1)) ++c;
    return c;
}

// One broken document and the line it must produce. The wording is compared byte for byte, so
// trailing blanks (897, 209) count, and so do lines without "Rejeição:" (707) or with it twice
// (715).
struct Caso {
    int modelo;
    std::string mensagem;  // the whole line, without CR LF
    std::function<void(TNFe&)> quebrar;
    // Counted from the issue time before quebrar runs, so a case that moves dEmi really shifts the
    // document against the clock.
    double agora = kMinuto;  // after dEmi
    std::function<void(TNFeValidarRegras&)> cfg = {};
};

// Builds a new document for the case, breaks it and runs the rules. The wanted line must appear
// exactly once, but other lines are tolerated, since one change may break several rules.
void Conferir(const Caso& c) {
    TNFe n = Base(c.modelo);
    // Taken before the break. In the 703 case dEmi moves 7 minutes ahead while "now" stays 1
    // minute after the old value, so the document lies 6 minutes in the future.
    const pdv::TDateTime emissao = n.Ide.dEmi;
    c.quebrar(n);
    // Created after the break, and cfg runs last, so a case can replace the environment, emission
    // type or state set here.
    TNFeValidarRegras v(n);
    v.Ambiente = pdv::dfe::taProducao;
    v.tpEmis = 1;
    v.CodigoUF = 35;
    if (c.cfg) c.cfg(v);
    EXPECT_FALSE(v.Validar(emissao + c.agora)) << c.mensagem;
    // The CR LF ties the match to the end of the line, so a wording that goes on after the
    // expected text does not count.
    EXPECT_EQ(Ocorrencias(v.Erros, c.mensagem + "\r\n"), 1) << c.mensagem << "\n" << v.Erros;
}

// Returns a reference into the list, so changes reach the document; it needs a document with at
// least one item.
TDetCollectionItem& It(TNFe& n) { return n.Det[0]; }
pdv::TDateTime D(int y, int m, int d) { return pdv::EncodeDateTime(y, m, d); }

}  // namespace

TEST(RegrasNegocio, ValidDocumentsOfBothModelsPass) {
    // Checks the starting point of the other tests: if a base document failed here, a rule firing
    // elsewhere would prove little.
    for (int modelo : {55, 65}) {
        const auto r = Validar(Base(modelo));
        EXPECT_TRUE(r.ok) << modelo << "\n" << r.erros;
        EXPECT_EQ(r.erros, "");
    }
    TNFe misto;
    // A document from another builder, so the rules also have to stay quiet away from the
    // NFCeICMS00 base. It needs the same registration and round trip as Base gives.
    NFCeMisto(misto, 10);
    misto.Emit.IE = kIESP;
    const auto res = Validar(Guardado(misto));
    EXPECT_TRUE(res.ok) << res.erros;
}

TEST(RegrasNegocio, HeadingAndOneLinePerFailure) {
    TNFe n = Base(65);
    // Changed after the key was made, so cNF no longer agrees with the digits inside the key; the
    // exact text below shows that only the format rule speaks up about it.
    n.Ide.cNF = 12345678;
    n.Emit.IEST = "123";
    const auto r = Validar(n);
    EXPECT_FALSE(r.ok);
    // Compares the whole text: the heading comes once, then one line per failure in the order the
    // rules run, with CR LF after each, the last included.
    EXPECT_EQ(r.erros, "Erro(s) nas Regras de negócios da NF-e: 1234\r\n"
                       "897-Rejeição: Código numérico em formato inválido \r\n"
                       "718-Rejeição: NFC-e não deve informar IE de Substituto Tributário\r\n");
    // A second run on the same object starts afresh.
    TNFe ok = Base(65);
    // The validator keeps looking at ok itself and not at a copy; otherwise the IEST set and
    // cleared below would not change its verdict.
    TNFeValidarRegras v(ok);
    v.Ambiente = pdv::dfe::taProducao;
    v.CodigoUF = 35;
    v.tpEmis = 1;
    // "Now" equals the issue time here, so a document of zero age is accepted.
    EXPECT_TRUE(v.Validar(ok.Ide.dEmi));
    ok.Emit.IEST = "1";
    EXPECT_FALSE(v.Validar(ok.Ide.dEmi));
    ok.Emit.IEST.clear();
    // Passes only if the run clears the text left by the failure before it.
    EXPECT_TRUE(v.Validar(ok.Ide.dEmi));
    EXPECT_EQ(v.Erros, "");
}

TEST(RegrasNegocio, FrameHeaderAndPartyRules) {
    // Municipality codes end in a check digit. For 355030 the digits are weighted 1 and 2 in turn,
    // 10 counting as 1 + 0: 3+1+5+0+3+0 = 12, and 20 - 12 = 8. So 3550309 is a bad digit, while
    // 3304557 is a valid code of another state and fires only the state rules. The wrong CNPJs and
    // CPFs likewise differ from valid ones in the last digit. For 558 the entry into contingency
    // lies 2 ms after "now", so that rule allows no slack.
    const Caso casos[] = {
        {65, "226-Rejeição: Código da UF do Emitente diverge da UF autorizadora", [](TNFe&) {}, kMinuto,
         [](TNFeValidarRegras& v) { v.CodigoUF = 33; }},
        {55, "228-Rejeição: Data de Emissão muito atrasada", [](TNFe&) {}, 30 + kSegundo},
        {65, "701-Rejeição: Versão inválida", [](TNFe& n) { n.infNFe.Versao = 3.0; }},
        {55, "703-Rejeição: Data-Hora de Emissão posterior ao horário de recebimento", [](TNFe& n) { n.Ide.dEmi += 7 * kMinuto; }},
        {65, "897-Rejeição: Código numérico em formato inválido ", [](TNFe& n) { n.Ide.cNF = n.Ide.nNF; }},
        {65, "253-Rejeição: Digito Verificador da chave de acesso composta inválida",
         [](TNFe& n) { n.infNFe.ID.back() = n.infNFe.ID.back() == '1' ? '2' : '1'; }},
        {65, "270-Rejeição: Código Município do Fato Gerador: dígito inválido", [](TNFe& n) { n.Ide.cMunFG = 3550309; }},
        {65, "271-Rejeição: Código Município do Fato Gerador: difere da UF do emitente", [](TNFe& n) { n.Ide.cMunFG = 3304557; }},
        {55, "570-Rejeição: Tipo de Emissão 3, 6 ou 7 só é válido nas contingências SCAN/SVC", [](TNFe& n) { n.Ide.tpEmis = teSVCAN; }},
        {55, "713-Rejeição: Tipo de Emissão diferente de 6 ou 7 para contingência da SVC acessada", [](TNFe&) {}, kMinuto,
         [](TNFeValidarRegras& v) { v.tpEmis = 6; }},
        {65, "252-Rejeição: Ambiente informado diverge do Ambiente de recebimento (Tipo do ambiente da NF-e difere do ambiente do Web Service)",
         [](TNFe&) {}, kMinuto, [](TNFeValidarRegras& v) { v.Ambiente = pdv::dfe::taHomologacao; }},
        {55, "370-Rejeição: Nota Fiscal Avulsa com tipo de emissão inválido",
         [](TNFe& n) { n.Ide.procEmi = peAvulsaFisco; n.Ide.tpEmis = teFSDA; n.Ide.xJust = "SEM SISTEMA"; }},
        {65, "556-Justificativa de entrada em contingência não deve ser informada para tipo de emissão normal",
         [](TNFe& n) { n.Ide.xJust = " "; }},
        {65, "557-A Justificativa de entrada em contingência deve ser informada", [](TNFe& n) { n.Ide.tpEmis = teOffLine; }},
        {65, "558-Rejeição: Data de entrada em contingência posterior a data de recebimento",
         [](TNFe& n) { n.Ide.tpEmis = teOffLine; n.Ide.xJust = "X"; n.Ide.dhCont = n.Ide.dEmi + kMinuto + 0.002 * kSegundo; }},
        {65, "569-Rejeição: Data de entrada em contingência muito atrasada",
         [](TNFe& n) { n.Ide.tpEmis = teOffLine; n.Ide.xJust = "X"; n.Ide.dhCont = n.Ide.dEmi - 31; }},
        {65, "207-Rejeição: CNPJ do emitente inválido", [](TNFe& n) { n.Emit.CNPJCPF = "11222333000180"; }},
        {65, "272-Rejeição: Código Município do Emitente: dígito inválido", [](TNFe& n) { n.Emit.EnderEmit.cMun = 3550309; }},
        {65, "273-Rejeição: Código Município do Emitente: difere da UF do emitente", [](TNFe& n) { n.Emit.EnderEmit.cMun = 3304557; }},
        {65, "229-Rejeição: IE do emitente não informada", [](TNFe& n) { n.Emit.IE.clear(); }},
        {65, "209-Rejeição: IE do emitente inválida ", [](TNFe& n) { n.Emit.IE = "111111111118"; }},
        {55, "208-Rejeição: CNPJ do destinatário inválido", [](TNFe& n) { n.Dest.CNPJCPF = "11444777000162"; }},
        {65, "513-Rejeição: Código Município do Local de Retirada deve ser 9999999 para UF retirada = \"EX\"",
         [](TNFe& n) { n.Retirada.UF = "ex"; n.Retirada.cMun = 3550308; }},
        {65, "276-Rejeição: Código Município do Local de Retirada: dígito inválido",
         [](TNFe& n) { n.Retirada.UF = "SP"; n.Retirada.xMun = "SAO PAULO"; n.Retirada.cMun = 3550309; }},
        {65, "277-Rejeição: Código Município do Local de Retirada: difere da UF do Local de Retirada",
         [](TNFe& n) { n.Retirada.UF = "SP"; n.Retirada.cMun = 3304557; }},
        {65, "515-Rejeição: Código Município do Local de Entrega deve ser 9999999 para UF entrega = \"EX\"",
         [](TNFe& n) { n.Entrega.UF = "EX"; n.Entrega.cMun = 9999998; }},
        {65, "278-Rejeição: Código Município do Local de Entrega: dígito inválido",
         [](TNFe& n) { n.Entrega.UF = "SP"; n.Entrega.xMun = "SAO PAULO"; n.Entrega.cMun = 3550309; }},
        {65, "279-Rejeição: Código Município do Local de Entrega: difere da UF do Local de Entrega",
         [](TNFe& n) { n.Entrega.UF = "RJ"; n.Entrega.cMun = 3550308; }},
        {55, "542-Rejeição: CNPJ do Transportador inválido", [](TNFe& n) { n.Transp.Transporta.CNPJCPF = "11222333000180"; }},
        {55, "543-Rejeição: CPF do Transportador inválido", [](TNFe& n) { n.Transp.Transporta.CNPJCPF = "52998224726"; }},
        {55, "559-Rejeição: UF do Transportador não informada", [](TNFe& n) { n.Transp.Transporta.UF.clear(); }},
        {55, "544-Rejeição: IE do Transportador inválida", [](TNFe& n) { n.Transp.Transporta.IE = "123"; }},
        {65, "325-Rejeição: CPF autorizado para download inválido", [](TNFe& n) { n.autXML.New().CNPJCPF = "52998224726"; }},
        {65, "325-Rejeição: CPF autorizado para download inválido", [](TNFe& n) { n.autXML.New(); }},
        {65, "323-Rejeição: CNPJ autorizado para download inválido", [](TNFe& n) { n.autXML.New().CNPJCPF = "11444777000162"; }},
    };
    // Conferir starts from a new base document, so a break in one case cannot leak into the next,
    // and a failed check does not stop the rest.
    for (const auto& c : casos) Conferir(c);
}

TEST(RegrasNegocio, NFeModelRules) {
    // Used alone it is the 254 case, a complementary document with no reference; the 255 case
    // calls it and then adds two.
    auto complementar = [](TNFe& n) { n.Ide.finNFe = fnComplementar; };
    // Makes the document complementary with a single reference to a paper note, so neither 254 nor
    // 255 applies and the CNPJ or the state of that note decides. The 269 case gives another CNPJ
    // with state 35, the 678 case state 33.
    auto refNF = [](TNFe& n, const char* cnpj, int cUF) {
        n.Ide.finNFe = fnComplementar;
        // Has to be a reference: with a copy the entry added to the list would stay blank.
        auto& r = n.Ide.NFref.New();
        r.RefNF.CNPJ = cnpj;
        r.RefNF.cUF = cUF;
        r.RefNF.nNF = 10;
    };
    // The functions with [&] refer to the helpers above, so the helpers must live as long as this
    // table. The payment group depends on the layout: version 3.10 refuses it (768), the base
    // document's version requires it (769). A due date of 0 means none was given (894).
    // Instalments one cent short of the net value fire 851, while the edge cases show that a
    // larger sum passes.
    const Caso casos[] = {
        {55, "321-Rejeição: NF-e devolução não possui NF referenciada", [](TNFe& n) { n.Ide.finNFe = fnDevolucao; }},
        {55, "504-Rejeição: Data de Entrada/Saída posterior ao permitido", [](TNFe& n) { n.Ide.dSaiEnt = n.Ide.dEmi + 31; }},
        {55, "505-Rejeição: Data de Entrada/Saída anterior ao permitido", [](TNFe& n) { n.Ide.dSaiEnt = n.Ide.dEmi - 31; }},
        {55, "506-Rejeição: Data de Saída menor que a Data de Emissão", [](TNFe& n) { n.Ide.dSaiEnt = n.Ide.dEmi - kMinuto; }},
        {55, "710-Rejeição: NF-e com formato de DANFE inválido", [](TNFe& n) { n.Ide.tpImp = tiNFCe; }},
        {55, "711-Rejeição: NF-e com contingência off-line", [](TNFe& n) { n.Ide.tpEmis = teOffLine; n.Ide.xJust = "X"; }},
        {55, "254-Rejeição: NF-e complementar não possui NF referenciada", complementar},
        {55, "255-Rejeição: NF-e complementar possui mais de uma NF referenciada",
         [&](TNFe& n) { complementar(n); n.Ide.NFref.New().refNFe = "1"; n.Ide.NFref.New().refNFe = "2"; }},
        {55, "269-Rejeição: CNPJ Emitente da NF Complementar difere do CNPJ da NF Referenciada",
         [&](TNFe& n) { refNF(n, "11444777000161", 35); }},
        {55, "678-Rejeição: NF referenciada com UF diferente da NF-e complementar", [&](TNFe& n) { refNF(n, "11222333000181", 33); }},
        {55, "794-Rejeição: NF-e com indicativo de NFC-e com entrega a domicílio", [](TNFe& n) { n.Ide.indPres = pcEntregaDomicilio; }},
        {55, "237-Rejeição: CPF do destinatário inválido", [](TNFe& n) { n.Dest.CNPJCPF = "52998224726"; }},
        {55, "721-Rejeição: Operação interestadual deve informar CNPJ ou CPF", [](TNFe& n) { n.Dest.CNPJCPF.clear(); }},
        {55, "723-Rejeição: Operação interna com idEstrangeiro informado deve ser para consumidor final",
         [](TNFe& n) { n.Ide.idDest = doInterna; n.Dest.idEstrangeiro = "AB123"; }},
        {55, "724-Rejeição: NF-e sem o nome do destinatário", [](TNFe& n) { n.Dest.xNome = " "; }},
        {55, "726-Rejeição: NF-e sem a informação de endereço do destinatário", [](TNFe& n) { n.Dest.EnderDest.xLgr.clear(); }},
        {55, "509-Rejeição: Informado código de município diferente de \"9999999\" para operação com o exterior",
         [](TNFe& n) { n.Ide.idDest = doExterior; n.Dest.EnderDest.UF = "EX"; }},
        {55, "727-Rejeição: Operação com Exterior e UF diferente de EX", [](TNFe& n) { n.Ide.idDest = doExterior; }},
        {55, "771-Rejeição: Operação Interestadual e UF de destino com EX",
         [](TNFe& n) { n.Dest.EnderDest.UF = "EX"; n.Dest.EnderDest.cMun = 9999999; }},
        {55, "773-Rejeição: Operação Interna e UF de destino difere da UF do emitente - não presencial",
         [](TNFe& n) { n.Ide.idDest = doInterna; }},
        {55, "790-Rejeição: Operação com Exterior para destinatário Contribuinte de ICMS",
         [](TNFe& n) {
             // Abroad, with EX and 9999999, the document is valid, as the edge case for 509 and
             // 727 shows. Only the ICMS taxpayer flag set last makes it wrong.
             n.Ide.idDest = doExterior;
             n.Dest.EnderDest.UF = "EX";
             n.Dest.EnderDest.cMun = 9999999;
             n.Dest.indIEDest = inContribuinte;
         }},
        {55, "768-Rejeição: NF-e não deve possuir o grupo de Formas de Pagamento", [](TNFe& n) { n.infNFe.Versao = 3.10; }},
        {55, "769-Rejeição: NF-e deve possuir o grupo de Formas de Pagamento", [](TNFe& n) { n.pag.Clear(); }},
        {55, "864-Rejeição: NF-e com indicativo de Operação presencial, fora do estabelecimento e não informada NF referenciada",
         [](TNFe& n) { n.Ide.indPres = pcPresencialForaEstabelecimento; }},
        {55, "868-Rejeição: Grupos Veiculo Transporte e Reboque não devem ser informados", [](TNFe& n) { n.Transp.Reboque.New(); }},
        {55, "895-Rejeição: Valor do Desconto da Fatura maior que Valor Original da Fatura",
         [](TNFe& n) { n.Cobr.Fat.vDesc = n.Cobr.Fat.vOrig + C("1"); }},
        {55, "902-Rejeição: Valor Liquido da Fatura difere do Valor Original menos o Valor do Desconto",
         [](TNFe& n) { n.Cobr.Fat.vLiq = n.Cobr.Fat.vOrig - C("1"); }},
        {55, "857-Rejeição: Número da parcela inválido ou não informado", [](TNFe& n) { n.Cobr.Dup[0].nDup.clear(); }},
        {55, "894-Rejeição: Data de vencimento da parcela não informada ou menor que Data de Emissão",
         [](TNFe& n) { n.Cobr.Dup[1].dVenc = 0; }},
        {55, "867-Rejeição: Data de vencimento da parcela não informada ou menor que a Data de vencimento da parcela anterior",
         [](TNFe& n) { n.Cobr.Dup[1].dVenc = n.Cobr.Dup[0].dVenc - 1; }},
        {55, "851-Rejeição: Soma do valor das parcelas difere do Valor Líquido da Fatura",
         [](TNFe& n) { n.Cobr.Dup[1].vDup -= C("0.01"); }},
    };
    for (const auto& c : casos) Conferir(c);
}

TEST(RegrasNegocio, NFCeModelRules) {
    // Home delivery on its own already breaks 787, for lack of a recipient. The 785 and 786 cases
    // use it as a start and add what their own rule looks at.
    auto domicilio = [](TNFe& n) { n.Ide.indPres = pcEntregaDomicilio; };
    // The age limit of an NFC-e is checked from both sides: 11 minutes fire 704 here, 9 minutes
    // pass among the edge cases. For 786 the delivery address and the carrier's name are filled in
    // but not the CNPJ, and the carrier still counts as missing. An empty list entry, with no
    // field set, is enough for the trailer (757), instalment (760) and sugar-cane (763) rules.
    const Caso casos[] = {
        {65, "789-Rejeição: NFC-e para destinatário contribuinte de ICMS", [](TNFe& n) { n.Dest.indIEDest = inContribuinte; }},
        {65, "704-Rejeição: NFC-e com Data-Hora de emissão atrasada", [](TNFe&) {}, 11 * kMinuto},
        {65, "705-Rejeição: NFC-e com data de entrada/saída", [](TNFe& n) { n.Ide.dSaiEnt = n.Ide.dEmi; }},
        {65, "706-Rejeição: NFC-e para operação de entrada", [](TNFe& n) { n.Ide.tpNF = tnEntrada; }},
        {65, "707-NFC-e para operação interestadual ou com o exterior", [](TNFe& n) { n.Ide.idDest = doInterestadual; }},
        {65, "709-Rejeição: NFC-e com formato de DANFE inválido", [](TNFe& n) { n.Ide.tpImp = tiRetrato; }},
        {65, "782-Rejeição: NFC-e não é autorizada pelo SCAN", [](TNFe& n) { n.Ide.tpEmis = teSCAN; }},
        {65, "783-Rejeição: NFC-e não é autorizada pela SVC", [](TNFe& n) { n.Ide.tpEmis = teSVCRS; }},
        {65, "715-Rejeição: Rejeição: NFC-e com finalidade inválida", [](TNFe& n) { n.Ide.finNFe = fnAjuste; }},
        {65, "716-Rejeição: NFC-e em operação não destinada a consumidor final", [](TNFe& n) { n.Ide.indFinal = cfNao; }},
        {65, "717-Rejeição: NFC-e em operação não presencial", [](TNFe& n) { n.Ide.indPres = pcInternet; }},
        {65, "785-Rejeição: NFC-e com entrega a domicílio não permitida pela UF",
         [&](TNFe& n) { domicilio(n); n.Emit.EnderEmit.UF = "xx"; }},
        {65, "708-Rejeição: NFC-e não pode referenciar documento fiscal",
         [](TNFe& n) { n.Ide.NFref.New().refNFe = "35260511222333000181650010000000011000000015"; }},
        {65, "718-Rejeição: NFC-e não deve informar IE de Substituto Tributário", [](TNFe& n) { n.Emit.IEST = "1"; }},
        {65, "787-Rejeição: NFC-e de entrega a domicílio sem a identificação do destinatário", domicilio},
        {65, "729-Rejeição: NFC-e com informação da IE do destinatário", [](TNFe& n) { n.Dest.IE = "ISENTO"; }},
        {65, "730-Rejeição: NFC-e com Inscrição Suframa", [](TNFe& n) { n.Dest.ISUF = "123"; }},
        {65, "753-Rejeição: NFC-e com Frete", [](TNFe& n) { n.Transp.modFrete = mfContaEmitente; }},
        {65, "754-Rejeição: NFC-e com dados do Transportador", [](TNFe& n) { n.Transp.Transporta.xNome = "X"; n.Transp.Transporta.UF = "SP"; }},
        {65, "786-Rejeição: NFC-e de entrega a domicílio sem dados do Transportador",
         [&](TNFe& n) { domicilio(n); n.Entrega.xLgr = "RUA"; n.Transp.Transporta.xNome = "X"; }},
        {65, "755-Rejeição: NFC-e com dados de Retenção do ICMS no Transporte", [](TNFe& n) { n.Transp.retTransp.CFOP = "5353"; }},
        {65, "756-Rejeição: NFC-e com dados do veículo de Transporte", [](TNFe& n) { n.Transp.veicTransp.RNTC = "1"; }},
        {65, "757-Rejeição: NFC-e com dados de Reboque do veículo de Transporte", [](TNFe& n) { n.Transp.Reboque.New(); }},
        {65, "758-Rejeição: NFC-e com dados do Vagão de Transporte", [](TNFe& n) { n.Transp.vagao = "V1"; }},
        {65, "759-Rejeição: NFC-e com dados da Balsa de Transporte", [](TNFe& n) { n.Transp.balsa = "B1"; }},
        {65, "760-Rejeição: NFC-e com dados de cobrança (Fatura, Duplicata)", [](TNFe& n) { n.Cobr.Dup.New(); }},
        {65, "769-Rejeição: NFC-e deve possuir o grupo de Formas de Pagamento", [](TNFe& n) { n.pag.Clear(); }},
        {65, "762-Rejeição: NFC-e com dados de compras (Empenho, Pedido, Contrato)", [](TNFe& n) { n.compra.xPed = "P1"; }},
        {65, "763-Rejeição: NFC-e com dados de aquisição de Cana", [](TNFe& n) { n.cana.deduc.New(); }},
    };
    for (const auto& c : casos) Conferir(c);
}

TEST(RegrasNegocio, ItemRules) {
    // Item rules end their line with the item's number, counted from 1, so this belongs to Det[0].
    // The closing bracket keeps item 1 from matching item 10.
    const std::string it = "[nItem: 1]";
    // Turns the item into a consistent LPG product: 60 + 40 = 100 percent, taxed by the kilogram.
    // A case must call it first and spoil one value afterwards; the other way round, the helper
    // would overwrite the fault.
    auto glp = [](TNFe& n) {
        auto& c = n.Det[0].Prod.comb;
        c.cProdANP = 210203001;
        c.pGLP = C("60");
        c.pGNn = C("40");
        n.Det[0].Prod.uTrib = "kg";
    };
    // 7891000100104 misses its check digit: the weighted sum is 47, so the digit would be 3.
    // 2000000000008 has a right one (2, then 10 - 2 = 8) and fails on its prefix instead, which
    // keeps 611 and 882 apart. A CNPJ of zeros satisfies the check-digit arithmetic, so 489 has to
    // refuse it separately. LPG shares of 60 + 39.9999 give 99.9999, which must not be rounded up
    // to 100. For 877 the expiry date still follows the manufacturing date, so only the future
    // date is wrong.
    const Caso casos[] = {
        {55, "777-Rejeição: Obrigatória a informação do NCM completo " + it, [](TNFe& n) { It(n).Prod.NCM = "2202100"; }},
        {65, "383-Rejeição: NFC-e Item com CSOSN indevido " + it, [](TNFe& n) { It(n).Imposto.ICMS.CSOSN = csosn201; }},
        {65, "766-Rejeição: NFC-e Item com CST indevido " + it, [](TNFe& n) { It(n).Imposto.ICMS.CST = cst30; }},
        {65, "725-Rejeição: NFC-e com CFOP inválido " + it, [](TNFe& n) { It(n).Prod.CFOP = "5929"; }},
        {65, "725-Rejeição: NFC-e com CFOP inválido " + it, [](TNFe& n) { It(n).Prod.CFOP = "510"; }},  // part of an entry
        {65, "725-Rejeição: NFC-e com CFOP inválido " + it, [](TNFe& n) { It(n).Prod.CFOP.clear(); }},
        {65, "774-Rejeição: NFC-e com indicador de item não participante do total " + it,
         [](TNFe& n) { It(n).Prod.IndTot = itNaoSomaTotalNFe; }},
        {65, "736-Rejeição: NFC-e com grupo de Veículos novos " + it, [](TNFe& n) { It(n).Prod.veicProd.chassi = "9BWZZZ"; }},
        {65, "738-Rejeição: NFC-e com grupo de Armamentos " + it, [](TNFe& n) { It(n).Prod.arma.New(); }},
        {65, "348-Rejeição: NFC-e com grupo RECOPI " + it, [](TNFe& n) { It(n).Prod.nRECOPI = "1"; }},
        {65, "740-Rejeição: NFC-e com CST 51-Diferimento " + it, [](TNFe& n) { It(n).Imposto.ICMS.CST = cst51; }},
        {65, "741-Rejeição: NFC-e com Partilha de ICMS entre UF " + it, [](TNFe& n) { It(n).Imposto.ICMS.CST = cstPart90; }},
        {65, "742-Rejeição: NFC-e com grupo do IPI " + it, [](TNFe& n) { It(n).Imposto.IPI.cEnq = "999"; }},
        {65, "743-Rejeição: NFC-e com grupo do II " + it, [](TNFe& n) { It(n).Imposto.II.vIOF = C("0.01"); }},
        {65, "743-Rejeição: NFC-e com grupo do II " + it, [](TNFe& n) { It(n).Prod.CFOP = "3102"; }},
        {65, "746-Rejeição: NFC-e com grupo do PIS-ST " + it, [](TNFe& n) { It(n).Imposto.PISST.pPis = C("1"); }},
        {65, "749-Rejeição: NFC-e com grupo da COFINS-ST " + it, [](TNFe& n) { It(n).Imposto.COFINSST.qBCProd = C("1"); }},
        {55, "528-Rejeição: Valor do ICMS difere do produto BC e Alíquota " + it, [](TNFe& n) { It(n).Imposto.ICMS.vICMS += C("0.02"); }},
        {65, "625-Rejeição: Inscrição SUFRAMA deve ser informada na venda com isenção para ZFM " + it,
         [](TNFe& n) { It(n).Imposto.ICMS.motDesICMS = mdiSuframa; }},
        {55, "530-Rejeição: Operação com tributação de ISSQN sem informar a Inscrição Municipal " + it,
         [](TNFe& n) { It(n).Imposto.ISSQN.cListServ = "14.01"; }},
        {55, "287-Rejeição: Código Município do FG - ISSQN: dígito inválido " + it,
         [](TNFe& n) { n.Emit.IM = "123"; It(n).Imposto.ISSQN.cMunFG = 3550309; }},
        {55, "611-Rejeição: GTIN (cEAN) inválido " + it, [](TNFe& n) { It(n).Prod.cEAN = "7891000100104"; }},
        {55, "882-Rejeição: GTIN (cEAN) com prefixo inválido " + it, [](TNFe& n) { It(n).Prod.cEAN = "2000000000008"; }},
        {55, "885-Rejeição: GTIN informado, mas não informado o GTIN da unidade tributável " + it,
         [](TNFe& n) { It(n).Prod.cEANTrib = "SEM GTIN"; }},
        {55, "612-Rejeição: GTIN da unidade tributável (cEANTrib) inválido " + it,
         [](TNFe& n) { It(n).Prod.cEANTrib = "7891000100104"; }},
        {55, "884-Rejeição: GTIN da unidade tributável (cEANTrib) com prefixo inválido " + it,
         [](TNFe& n) { It(n).Prod.cEANTrib = "2000000000008"; }},
        {55, "886-Rejeição: GTIN da unidade tributável informado, mas não informado o GTIN " + it,
         [](TNFe& n) { It(n).Prod.cEAN = "sem gtin"; }},
        {65, "889-Rejeição: Obrigatória a informação do GTIN para o produto " + it, [](TNFe& n) { It(n).Prod.cEAN = " "; }},
        {55, "879-Rejeição: Informado item Produzido em Escala NÃO Relevante e não informado CNPJ do Fabricante " + it,
         [](TNFe& n) { It(n).Prod.indEscala = ieNaoRelevante; }},
        {55, "489-Rejeição: CNPJFab informado inválido (DV ou zeros) " + it, [](TNFe& n) { It(n).Prod.CNPJFab = "00000000000000"; }},
        {55, "854-Rejeição: Unidade Tributável (tag:uTrib) incompatível com produto informado " + it,
         [&](TNFe& n) { glp(n); It(n).Prod.uTrib = "UN"; }},
        {55, "877-Rejeição: Data de fabricação maior que a data de processamento " + it,
         [](TNFe& n) { auto& r = It(n).Prod.rastro.New(); r.dFab = n.Ide.dEmi + 1; r.dVal = n.Ide.dEmi + 2; }},
        {55, "870-Rejeição: Data de validade incompatível com data de fabricação " + it,
         [](TNFe& n) { auto& r = It(n).Prod.rastro.New(); r.dFab = D(2026, 1, 2); r.dVal = D(2026, 1, 1); }},
        {65, "873-Rejeição: Operação com medicamentos e não informado os campos de rastreabilidade " + it,
         [](TNFe& n) { It(n).Prod.med.New().cProdANVISA = "1234567890123"; }},
        {55, "461-Rejeição: Informado campos de percentual de GLP e/ou GLGNn e/ou GLGNi para produto diferente de GLP " + it,
         [](TNFe& n) { It(n).Prod.comb.pGNi = C("1"); }},
        {55, "855-Rejeição: Somatório percentuais de GLP derivado do petróleo, GLGNn e GLGNi diferente de 100 " + it,
         [&](TNFe& n) { glp(n); It(n).Prod.comb.pGNn = C("39.9999"); }},
    };
    for (const auto& c : casos) Conferir(c);
}

TEST(RegrasNegocio, TotalAndPaymentRules) {
    // The return type is spelled out because a lambda would otherwise return a copy, and the
    // changes made through it would be lost without a compile error.
    auto tot = [](TNFe& n) -> TICMSTot& { return n.Total.ICMSTot; };
    // The NFC-e base totals 9.00. For 610 the payment rises by the same cent as vNF, or it would
    // fall below the total and fire 865 as well. 767 belongs to layout 3.10, hence the version
    // change; in the base layout a payment of 8.99 gives 865. For 869, paying 10 calls for change
    // of 1.00 and the document says 0.50. For 772 the recipient's state is in lower case and still
    // equals the emitter's.
    const Caso casos[] = {
        {55, "772-Rejeição: Operação Interestadual e UF de destino igual à UF do emitente",
         [](TNFe& n) { n.Dest.EnderDest.UF = "sp"; n.Entrega.UF = "SP"; }},
        {65, "531-Rejeição: Total da BC ICMS difere do somatório dos itens", [&](TNFe& n) { tot(n).vBC += C("0.01"); }},
        {65, "532-Rejeição: Total do ICMS difere do somatório dos itens", [&](TNFe& n) { tot(n).vICMS += C("0.01"); }},
        {65, "795-Rejeição: Total do ICMS desonerado difere do somatório dos itens", [&](TNFe& n) { tot(n).vICMSDeson = C("1"); }},
        {65, "533-Rejeição: Total da BC ICMS-ST difere do somatório dos itens", [&](TNFe& n) { tot(n).vBCST = C("1"); }},
        {65, "534-Rejeição: Total do ICMS-ST difere do somatório dos itens", [&](TNFe& n) { tot(n).vST = C("1"); }},
        {65, "564-Rejeição: Total do Produto / Serviço difere do somatório dos itens", [&](TNFe& n) { tot(n).vProd += C("1"); }},
        {65, "535-Rejeição: Total do Frete difere do somatório dos itens", [&](TNFe& n) { tot(n).vFrete = C("1"); }},
        {65, "536-Rejeição: Total do Seguro difere do somatório dos itens", [&](TNFe& n) { tot(n).vSeg = C("1"); }},
        {65, "537-Rejeição: Total do Desconto difere do somatório dos itens", [&](TNFe& n) { tot(n).vDesc = C("1"); }},
        {65, "601-Rejeição: Total do II difere do somatório dos itens", [&](TNFe& n) { tot(n).vII = C("1"); }},
        {65, "538-Rejeição: Total do IPI difere do somatório dos itens", [&](TNFe& n) { tot(n).vIPI = C("1"); }},
        {65, "602-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS", [&](TNFe& n) { tot(n).vPIS = C("1"); }},
        {65, "603-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ICMS", [&](TNFe& n) { tot(n).vCOFINS = C("1"); }},
        {65, "604-Rejeição: Total do vOutro difere do somatório dos itens", [&](TNFe& n) { tot(n).vOutro = C("1"); }},
        {65, "608-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ISSQN", [](TNFe& n) { n.Total.ISSQNtot.vPIS = C("1"); }},
        {65, "609-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ISSQN",
         [](TNFe& n) { n.Total.ISSQNtot.vCOFINS = C("1"); }},
        {65, "861-Rejeição: Total do FCP difere do somatório dos itens", [&](TNFe& n) { tot(n).vFCP = C("1"); }},
        {55, "862-Rejeição: Total do FCP ST difere do somatório dos itens", [&](TNFe& n) { tot(n).vFCPST = C("1"); }},
        {55, "859-Rejeição: Total do FCP retido anteriormente por Substituição Tributária difere do somatório dos itens",
         [&](TNFe& n) { tot(n).vFCPSTRet = C("1"); }},
        {55, "863-Rejeição: Total do IPI devolvido difere do somatório dos itens", [&](TNFe& n) { tot(n).vIPIDevol = C("1"); }},
        {65, "610-Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF.",
         [&](TNFe& n) { tot(n).vNF += C("0.01"); n.pag[0].vPag += C("0.01"); }},
        {65, "685-Rejeição: Total do Valor Aproximado dos Tributos difere do somatório dos itens",
         [&](TNFe& n) { tot(n).vTotTrib = C("0"); }},
        {65, "767-Rejeição: NFC-e com somatório dos pagamentos diferente do total da Nota Fiscal",
         [](TNFe& n) { n.infNFe.Versao = 3.10; n.pag[0].vPag = C("8"); }},
        {65, "899-Rejeição: Informado incorretamente o campo meio de pagamento", [](TNFe& n) { n.pag[0].tPag = fpSemPagamento; }},
        {65, "865-Rejeição: Total dos pagamentos menor que o total da nota", [](TNFe& n) { n.pag[0].vPag = C("8.99"); }},
        {55, "866-Rejeição: Ausência de troco quando o valor dos pagamentos informados for maior que o total da nota",
         [](TNFe& n) { n.pag[0].vPag += C("1"); }},
        {65, "869-Rejeição: Valor do troco incorreto", [](TNFe& n) { n.pag[0].vPag = C("10"); n.pag.vTroco = C("0.50"); }},
        {55, "871-Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento",
         [](TNFe& n) { n.Ide.finNFe = fnDevolucao; }},
    };
    for (const auto& c : casos) Conferir(c);
}

TEST(RegrasNegocio, EdgesThatMustPass) {
    // The name lists the codes the case comes close to without breaking. Unlike Conferir, which
    // tolerates extra lines, this test requires that no rule fires. Thirty days sharp still pass
    // 228, where one second more is refused, and an off-line NFC-e may be 11 minutes old. More
    // instalments than the net value pass 851, so that rule only looks for a shortfall.
    const struct {
        int modelo;
        const char* nome;
        std::function<void(TNFe&)> ajustar;
        double agora;
    } casos[] = {
        {55, "emitida há exatamente 30 dias (228)", [](TNFe& n) { n.Ide.dSaiEnt = 0; }, 30.0},
        {55, "emitida 4 minutos depois de agora (703)", [](TNFe& n) { n.Ide.dEmi += 5 * kMinuto; }, kMinuto},
        {65, "NFC-e emitida há 9 minutos (704)", [](TNFe&) {}, 9 * kMinuto},
        {65, "NFC-e em contingência off-line emitida há 11 minutos (704)",
         [](TNFe& n) { n.Ide.tpEmis = teOffLine; n.Ide.xJust = "SEM INTERNET NO ESTABELECIMENTO"; n.Ide.dhCont = n.Ide.dEmi; }, 11 * kMinuto},
        {65, "CFOP 5405 (725)", [](TNFe& n) { It(n).Prod.CFOP = "5405"; }, kMinuto},
        {65, "CFOP 5.949 (725)", [](TNFe& n) { It(n).Prod.CFOP = "5.949"; }, kMinuto},
        {65, "retirada no exterior com 9999999 (513, 277)", [](TNFe& n) { n.Retirada.UF = "EX"; n.Retirada.cMun = 9999999; n.Retirada.xMun = "EXTERIOR"; }, kMinuto},
        {65, "NFC-e paga 10 com troco 1 (865, 866, 869)", [](TNFe& n) { n.pag[0].vPag = C("10"); n.pag.vTroco = C("1"); }, kMinuto},
        {65, "entrega a domicílio com transportador (753, 754, 786)",
         [](TNFe& n) {
             // Freight and a carrier are refused on a counter sale (753, 754) but accepted once
             // the sale is a home delivery.
             n.Ide.indPres = pcEntregaDomicilio;
             n.Entrega.xLgr = "RUA B";
             n.Transp.modFrete = mfContaEmitente;
             // Part of what separates this document from the 786 case, which has a carrier's name
             // but neither CNPJ nor freight mode.
             n.Transp.Transporta.CNPJCPF = "11444777000161";
             n.Transp.Transporta.xNome = "ENTREGAS LTDA";
         }, kMinuto},
        {65, "total com o ICMS desonerado somado (610)",
         [](TNFe& n) {
             // Item and total get the same 1.00, so 795 holds. vNF stays at 9.00 instead of
             // dropping to 8.00, and 610 has to accept that.
             It(n).Imposto.ICMS.vICMSDeson = C("1");
             n.Total.ICMSTot.vICMSDeson = C("1");
         }, kMinuto},
        {65, "item de serviço: NCM 00 e PIS nos totais do ISSQN (777, 564, 608)",
         [](TNFe& n) {
             // Gives the emitter the municipal registration whose absence rule 530 reports for
             // service items.
             n.Emit.IM = "123";
             // Two digits are accepted when they are 00, the mark of a service; the repeated-rules
             // test shows 22 being refused with 777.
             It(n).Prod.NCM = "00";
             It(n).Imposto.PIS.vPIS = C("0.06");
             // The PIS of a service is summed in the ISSQN totals, so the 0.06 of the item goes
             // here and the ICMS total of PIS stays as it was.
             n.Total.ISSQNtot.vPIS = C("0.06");
             // The 9.00 moves from vProd to vServ. Both enter the document total, 0 + 9 = 9, so
             // vNF needs no change.
             n.Total.ICMSTot.vProd = C("0");
             n.Total.ISSQNtot.vServ = C("9");
         }, kMinuto},
        {55, "vencimentos no dia da emissão, em ordem (857, 894, 867, 851)",
         [](TNFe& n) { n.Cobr.Dup[0].dVenc = pdv::DateOf(n.Ide.dEmi); n.Cobr.Dup[1].dVenc = pdv::DateOf(n.Ide.dEmi); }, kMinuto},
        {55, "parcelas somando mais que o líquido (851)", [](TNFe& n) { n.Cobr.Dup[1].vDup += C("1"); }, kMinuto},
        {55, "devolução com DF-e referenciado no item (321)",
         [](TNFe& n) {
             n.Ide.finNFe = fnDevolucao;
             // A reference on the item satisfies 321; the NFref list of the header may stay empty.
             It(n).DFeReferenciado.chaveAcesso = "35260511222333000181550010000000011000000015";
             // A return must say it has no payment, or 871 would fire, as it does in the table of
             // payment rules.
             n.pag[0].tPag = fpSemPagamento;
         }, kMinuto},
        {55, "complementar de uma NF-e referenciada só pela chave (269, 678)",
         [](TNFe& n) { n.Ide.finNFe = fnComplementar; n.Ide.NFref.New().refNFe = "35260511222333000181550010000000011000000015"; }, kMinuto},
        {55, "exterior com EX e 9999999 (509, 727)",
         [](TNFe& n) { n.Ide.idDest = doExterior; n.Dest.EnderDest.UF = "EX"; n.Dest.EnderDest.cMun = 9999999; }, kMinuto},
        {55, "GLP com percentuais somando 100 (855, 854, 461)",
         [](TNFe& n) {
             auto& c = It(n).Prod.comb;
             c.cProdANP = 210203001;
             // The three shares add up to exactly 100: 60 + 30 + 10. Having them at all is allowed
             // only because the product code above is an LPG one (461).
             c.pGLP = C("60");
             c.pGNn = C("30");
             c.pGNi = C("10");
             It(n).Prod.uTrib = "KG";
         }, kMinuto},
    };
    for (const auto& c : casos) {
        TNFe n = Base(c.modelo);
        c.ajustar(n);
        // Runs after ajustar, so c.agora counts from the issue time as the case left it.
        const auto r = Validar(n, c.agora);
        EXPECT_TRUE(r.ok) << c.nome << "\n" << r.erros;
    }
}

TEST(RegrasNegocio, RepeatedRulesGiveOneLinePerEntry) {
    TNFe dev = Base(55);
    dev.Ide.finNFe = fnDevolucao;
    // Satisfies 321, which would otherwise report a return without a reference.
    dev.Ide.NFref.New().refNFe = "35260511222333000181550010000000011000000015";
    dev.pag.New() = dev.pag[0];
    // Neither of the two payment entries says "no payment", and the rule speaks once for each
    // entry, not once for the document.
    EXPECT_EQ(Ocorrencias(Validar(dev).erros, "871-Rejeição"), 2);

    TNFe aut = Base(65);
    // The length picks the rule: 11 digits are checked as a CPF (325), the 14 below as a CNPJ
    // (323). Both have a wrong last digit.
    aut.autXML.New().CNPJCPF = "52998224726";
    aut.autXML.New().CNPJCPF = "11444777000162";
    const auto r = Validar(aut).erros;
    EXPECT_EQ(Ocorrencias(r, "325-Rejeição"), 1);
    EXPECT_EQ(Ocorrencias(r, "323-Rejeição"), 1);

    TNFe dups = Base(55);
    // Only the second instalment has one before it to be compared with, so two entries out of
    // order give one line.
    dups.Cobr.Dup[0].dVenc = dups.Cobr.Dup[1].dVenc + 1;  // decreasing
    EXPECT_EQ(Ocorrencias(Validar(dups).erros, "867-Rejeição"), 1);

    TNFe itens;
    NFCeMisto(itens, 3, false);
    // Applied before the round trip, unlike the breaks in Conferir, so this fault also has to
    // survive writing and reading. The loop variable is a reference; a copy would leave the items
    // unchanged.
    for (auto& d : itens.Det) d.Prod.NCM = "22";
    itens.Emit.IE = kIESP;
    const auto e = Validar(Guardado(itens)).erros;
    // Item numbers start at 1. The CR LF in the expected text makes sure the number closes the
    // line.
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(Ocorrencias(e, "777-Rejeição: Obrigatória a informação do NCM completo [nItem: " + std::to_string(i) + "]\r\n"), 1) << e;
}

// The component's document list reads a stored nfeProc with the reader; the
// rules then run on what was read.
TEST(RegrasNegocio, StoredNfeProcLoadedByTheComponentPasses) {
    TNFe n;
    NFCeICMS00(n);
    n.Emit.IE = kIESP;
    TNFeXmlWriter w(n);
    // Must come before the text is taken from the writer and before the ID is read for the
    // protocol below.
    w.GerarXml();
    const std::string xml = w.Document().Xml();
    // Line feeds at the end of the written text are cut so the protocol follows the document
    // directly. substr(3) drops the "NFe" prefix of the ID, since chNFe holds just the 44 digits;
    // both parts of the envelope then name the same document.
    const std::string proc = "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
                             xml.substr(0, xml.find_last_not_of('\n') + 1) +
                             "<protNFe versao=\"4.00\"><infProt><tpAmb>1</tpAmb><chNFe>" + n.infNFe.ID.substr(3) +
                             "</chNFe><dhRecbto>2026-05-10T14:31:00-03:00</dhRecbto><nProt>135260000000777</nProt>"
                             "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>";
    pdv::dfe::TKitNFe kit;
    // Stops the test when loading fails. With an ordinary EXPECT it would go on and index an empty
    // list below.
    ASSERT_TRUE(kit.NotasFiscais().LoadFromString(proc, false));
    ASSERT_EQ(kit.NotasFiscais().Count(), 1);
    // A reference into the component's list, so kit has to stay alive and unchanged until the last
    // check.
    const TNFe& lido = kit.NotasFiscais()[0].NFe();
    // The protocol comes from the envelope and not from the document itself, so this shows that
    // the reader took in protNFe as well.
    EXPECT_EQ(lido.procNFe.nProt, "135260000000777");
    EXPECT_EQ(lido.procNFe.cStat, 100);
    EXPECT_EQ(lido.Det.Count(), 1);
    EXPECT_EQ(lido.Total.ICMSTot.vNF, C("9"));
    // "Now" is one minute after dEmi, whatever receipt time the protocol states, so the result
    // does not depend on the day the test runs.
    const auto r = Validar(lido);
    EXPECT_TRUE(r.ok) << r.erros;
}

// A document issued where the clock runs an hour behind the state's table
// (07:28:14-04:00 is 08:28:14 on a -03:00 clock): the windows count from the
// instant it was issued, not from its clock time.
TEST(RegrasNegocio, WindowsCountFromTheInstantOfTheDocumentsOwnOffset) {
    // Given without CR LF, unlike the lines in Conferir, so it matches wherever the wording
    // stands.
    const char* atrasada = "704-Rejeição: NFC-e com Data-Hora de emissão atrasada";
    const char* futura = "703-Rejeição: Data-Hora de Emissão posterior ao horário de recebimento";
    // fuso is the document's own offset in minutes, -240 for -04:00; without a value the state's
    // offset applies. agora is added to dEmi as it reads on the clock, with no regard to the
    // offset.
    struct Caso { std::optional<int> fuso; double agora; bool atrasa, adianta; };
    // At -04:00 the real issue time is 60 minutes later on the -03:00 clock. So 62 minutes make an
    // age of 2, and 71 make 11, which is too old. One minute puts "now" 59 minutes before the
    // issue, and the document counts as coming from the future.
    const Caso casos[] = {
        {-240, 60 * kMinuto + 2 * kMinuto, false, false},   // two minutes after issue
        {-240, 60 * kMinuto + 11 * kMinuto, true, false},   // eleven minutes after
        {-240, 1 * kMinuto, false, true},                   // the clock of -03:00 reads an hour before
        {-180, 2 * kMinuto, false, false},
        {std::nullopt, 11 * kMinuto, true, false},          // made here: the state's offset
    };
    for (const Caso& c : casos) {
        TNFe n = Base(65);
        // Set after the round trip, so it replaces whatever offset the reader left in the
        // document.
        n.Ide.dEmiFuso = c.fuso;
        const Resultado r = Validar(n, c.agora);
        // Both wordings are counted in each case, so a window that fires must leave the other
        // quiet. The overall verdict is not tested.
        EXPECT_EQ(Ocorrencias(r.erros, atrasada), c.atrasa ? 1 : 0) << c.agora / kMinuto << "\n" << r.erros;
        EXPECT_EQ(Ocorrencias(r.erros, futura), c.adianta ? 1 : 0) << c.agora / kMinuto << "\n" << r.erros;
    }
}
