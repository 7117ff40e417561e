// Readers of the situation answer and of event documents, and the event model.
#include <gtest/gtest.h>

#include "nfe/KitNFe.RetConsSit.h"
#include "nfe/KitNFe.RetEnvEvento.h"
#include "nfe/pcnConversaoNFe.h"

using namespace pdv;
using namespace pdv::nfe;
using namespace pdv::nfe::evento;

namespace {

// The first two digits, 35, matter: TInfEvento takes cOrgao from them in EventModelRules.
const std::string kChave = "35250312345678000195650010000000011123456780";

// Builds an event together with its receipt. det goes inside detEvento and ret at the end of the
// receipt's infEvento. The receipt's protocol ends in 099, unlike the one in Situacao, so a test
// can tell which of them was read.
std::string Evento(const std::string& tpEvento, const std::string& det,
                   const std::string& ret = "") {
    return "<procEventoNFe versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
           "<evento versao=\"1.00\"><infEvento Id=\"ID" + tpEvento + kChave + "01\"><cOrgao>35"
           "</cOrgao><tpAmb>2</tpAmb><CNPJ>12345678000195</CNPJ><chNFe>" + kChave +
           "</chNFe><dhEvento>2025-03-11T10:00:00-03:00</dhEvento><tpEvento>" + tpEvento +
           "</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento "
           "versao=\"1.00\">" + det + "</detEvento></infEvento></evento>"
           "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>X</verAplic>"
           "<cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado</xMotivo><chNFe>" +
           kChave + "</chNFe><tpEvento>" + tpEvento + "</tpEvento><nSeqEvento>1</nSeqEvento>"
           "<dhRegEvento>2025-03-11T10:00:05-03:00</dhRegEvento><nProt>135250000000099</nProt>" +
           ret + "</infEvento></retEvento></procEventoNFe>";
}

// cStat sets only the status of the answer. The protocol inside is present whatever its value and
// keeps its own status, 100.
std::string Situacao(int cStat, const std::string& eventos) {
    return "<retConsSitNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
           "<tpAmb>2</tpAmb><verAplic>X</verAplic><cStat>" + std::to_string(cStat) +
           "</cStat><xMotivo>m</xMotivo><cUF>35</cUF><dhRecbto>2025-03-11T10:01:00-03:00"
           "</dhRecbto><chNFe>" + kChave + "</chNFe><protNFe versao=\"4.00\"><infProt>"
           "<tpAmb>2</tpAmb><verAplic>X</verAplic><chNFe>" + kChave + "</chNFe><dhRecbto>"
           "2025-03-10T14:30:06-03:00</dhRecbto><nProt>135250000000001</nProt><digVal>abc=</digVal>"
           "<cStat>100</cStat><xMotivo>Autorizado</xMotivo></infProt></protNFe>" + eventos +
           "</retConsSitNFe>";
}

}  // namespace

class Eventos : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The tests compare tpEvento with enum values,
    // and a document type without a registered converter reads as teNaoMapeado.
    static void SetUpTestSuite() { RegistrarConversorEventoNFe(); }
};

TEST_F(Eventos, SituationAnswerWithProtocolAndEvents) {
    TRetConsSitNFe r("4.00");
    // The event list is a null pointer until an answer has been read, so callers must test it
    // before asking for its count.
    EXPECT_EQ(r.procEventoNFe, nullptr);
    r.XmlRetorno = Situacao(100, Evento("110111", "<descEvento>Cancelamento</descEvento>"
                                                  "<nProt>135250000000001</nProt><xJust>erro de digitacao"
                                                  "</xJust>") +
                                     Evento("110110", "<xCorrecao>texto</xCorrecao>"));
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.protNFe.cStat, 100);
    EXPECT_EQ(r.protNFe.nProt, "135250000000001");
    EXPECT_EQ(r.protNFe.digVal, "abc=");
    // The answer has no retCancNFe element; the cancellation arrives as an event and does not fill
    // this older structure.
    EXPECT_EQ(r.retCancNFe.cStat, 0);
    // The protocol is also kept as XML text, starting at its own tag.
    EXPECT_EQ(r.XMLprotNFe.rfind("<protNFe", 0), 0u);
    ASSERT_EQ(r.procEventoNFe->Count(), 2);
    // A reference into the list, which the second LerXml below rebuilds; neither this one nor cce
    // may be used after that.
    auto& cancel = (*r.procEventoNFe)[0].RetEventoNFe;
    EXPECT_EQ(cancel.InfEvento.tpEvento, pdv::dfe::teCancelamento);
    EXPECT_EQ(cancel.InfEvento.detEvento.xJust, "erro de digitacao");
    ASSERT_EQ(cancel.retEvento.Count(), 1);
    // This is the number from the event's receipt, not the protocol 135250000000001 that the
    // cancellation names in its details.
    EXPECT_EQ(cancel.retEvento[0].RetInfEvento.nProt, "135250000000099");
    auto& cce = (*r.procEventoNFe)[1].RetEventoNFe;
    EXPECT_EQ(cce.InfEvento.tpEvento, pdv::dfe::teCCe);
    // The correction event carries no conditions text, so the standard one is in place.
    EXPECT_EQ(cce.InfEvento.detEvento.xCondUso(), kCondicaoUsoCCe);

    // Another status reads no protocol, but rebuilds (empties) the event list.
    r.XmlRetorno = Situacao(217, "");
    // The 217 answer still contains a protocol, so this marker surviving shows that protNFe is
    // neither read nor cleared. A caller that reuses the object must look at the answer's status
    // before trusting protNFe to belong to it.
    r.protNFe.nProt = "anterior";
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.protNFe.nProt, "anterior");
    EXPECT_EQ(r.procEventoNFe->Count(), 0);
}

TEST_F(Eventos, EventShapesPendingKeysAndReformLists) {
    TRetEventoNFe e;
    e.XmlRetorno = Evento("110111", "", "<chNFePend>" + kChave + "</chNFePend><chNFePend>X"
                                        "</chNFePend>");
    ASSERT_TRUE(e.LerXml());
    ASSERT_EQ(e.retEvento.Count(), 1);
    ASSERT_EQ(e.retEvento[0].RetInfEvento.chNFePend.Count(), 2);
    // The pending keys are taken as text without a check of their form: "X" is kept.
    EXPECT_EQ(e.retEvento[0].RetInfEvento.chNFePend[1].ChavePend, "X");

    TRetEventoNFe consumo;
    std::string g = "<gConsumo nItem=\"7\"><vIBS>1.50</vIBS><vCBS>2.00</vCBS><gControleEstoque>"
                    "<qConsumo>3.0000</qConsumo><uConsumo>UN</uConsumo></gControleEstoque>"
                    "</gConsumo>";
    // Here the root is a bare evento, without the procEventoNFe wrapper and without a receipt,
    // which is why retEvento ends up empty.
    consumo.XmlRetorno = "<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infEvento Id=\"x\">"
                         "<tpAmb>2</tpAmb><chNFe>" + kChave + "</chNFe><tpEvento>211120</tpEvento>"
                         "<detEvento>" + g + g + g + "</detEvento></infEvento></evento>";
    ASSERT_TRUE(consumo.LerXml());
    EXPECT_EQ(consumo.InfEvento.tpEvento, pdv::dfe::teDestItemConsPessoal);
    ASSERT_EQ(consumo.InfEvento.detEvento.gConsumo.Count(), 3);
    // The three groups all say nItem="7", yet the items read 1, 2 and 3: the number comes from the
    // position in the list, not from the attribute.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(consumo.InfEvento.detEvento.gConsumo[i].nItem, i + 1);
    EXPECT_EQ(consumo.InfEvento.detEvento.gConsumo[0].gControleEstoque.uConsumo, "UN");
    EXPECT_EQ(consumo.retEvento.Count(), 0);

    TRetEventoNFe ret;
    // The batch answer below has receipts but no evento, so a value set beforehand must stay.
    // Reading does not reset InfEvento in that case.
    ret.InfEvento.id = "mantido";
    ret.XmlRetorno = "<retEnvEvento versao=\"1.00\"><idLote>42</idLote><cStat>128</cStat>"
                     "<retEvento><infEvento><cStat>135</cStat><tpEvento>110110</tpEvento>"
                     "</infEvento></retEvento></retEnvEvento>";
    ASSERT_TRUE(ret.LerXml());
    EXPECT_EQ(ret.idLote, 42);
    EXPECT_EQ(ret.retEvento.Count(), 1);
    EXPECT_EQ(ret.InfEvento.id, "mantido");

    TRetEventoNFe ruim;
    ruim.XmlRetorno = "<procEventoNFe versao=\"1.00\"><retEvento/></procEventoNFe>";
    EXPECT_FALSE(ruim.LerXml());  // no evento on the way
}

TEST_F(Eventos, EventModelRules) {
    TInfEvento e;
    e.chNFe = kChave;
    // Until it is set, cOrgao comes from the first two digits of the key, here 35; a value set
    // explicitly then wins.
    EXPECT_EQ(e.cOrgao(), 35);
    e.cOrgao(91);
    EXPECT_EQ(e.cOrgao(), 91);
    TInfEvento letras;
    letras.chNFe = "AB123";
    // Letters where the state code should be give 0 instead of an exception.
    EXPECT_EQ(letras.cOrgao(), 0);
    e.tpEvento = pdv::dfe::teNaoMapeado;
    // An unmapped type is described by an empty text here, while DescricaoTipoEvento answers "Não
    // Definido" for a known type without a description.
    EXPECT_EQ(e.DescEvento(), "");
    EXPECT_EQ(TInfEvento::DescricaoTipoEvento(pdv::dfe::teCancComprEntrega), "Não Definido");
    EXPECT_EQ(TInfEvento::DescricaoTipoEvento(pdv::dfe::teCCe), "CARTA DE CORREÇÃO ELETRÔNICA");
    e.tpEvento = pdv::dfe::teCancelamento;
    EXPECT_EQ(e.TipoEvento(), "110111");
    TDetEvento d;
    // Setting an empty text keeps or restores the standard conditions, so the field cannot be
    // blanked this way; any other text replaces them.
    d.xCondUso("");
    EXPECT_EQ(d.xCondUso(), kCondicaoUsoCCe);
    d.xCondUso("outro");
    EXPECT_EQ(d.xCondUso(), "outro");
    EXPECT_EQ(d.tpAutor, taEmpresaEmitente);
    EXPECT_EQ(d.gCredito.Count(), 0);
}
