// The IBGE municipality list carried in the program: against the data file it
// was generated from, the two look-ups, and the writer's correction of the
// issuer's and recipient's municipality.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "nfe/KitNFe.Municipios.h"
#include "nfe/KitNFe.XmlWriter.Util.h"
#include "nfe/KitNFe.XmlWriter.h"
#include "nfe/NFeTestes.h"

using namespace pdv::nfe;

namespace {

// Modulus 11 with weights 1,2,1,2,1,2 on the first six digits: the check
// digit of the IBGE code (the authority's rule for cMun).
bool DigitoIBGE(int codigo) {
    const std::string s = std::to_string(codigo);
    int soma = 0;
    for (int i = 0; i < 6; ++i) {
        int p = (s[i] - '0') * (i % 2 == 0 ? 1 : 2);
        soma += p > 9 ? p - 9 : p;
    }
    return (10 - soma % 10) % 10 == s[6] - '0';
}

TEST(MunicipiosIBGE, ListaIgualAoArquivoDeDados) {
    std::ifstream f(std::string(PDV_SOURCE_DIR) + "/src/nfe/data/municipios_ibge.txt");
    ASSERT_TRUE(f) << "arquivo de dados ausente";
    std::string linha;
    std::size_t i = 0;
    while (std::getline(f, linha)) {
        if (linha.empty() || linha[0] == '#') continue;
        ASSERT_LT(i, kMunicipiosIBGE.size()) << linha;
        const auto& m = kMunicipiosIBGE[i++];
        EXPECT_EQ(linha, std::to_string(m.codigo) + "\t" + m.uf + "\t" + m.nome);
    }
    EXPECT_EQ(i, kMunicipiosIBGE.size());
    EXPECT_EQ(kMunicipiosIBGE.size(), 5570u);
    std::set<std::string> ufs;
    for (std::size_t k = 0; k < kMunicipiosIBGE.size(); ++k) {
        const auto& m = kMunicipiosIBGE[k];
        if (k > 0) {
            EXPECT_LT(kMunicipiosIBGE[k - 1].codigo, m.codigo);
        }
        ufs.insert(m.uf);
    }
    EXPECT_EQ(ufs.size(), 27u);
}

TEST(MunicipiosIBGE, CodigoENome) {
    struct Caso {
        int codigo;
        const char* uf;
        const char* nome;
        const char* comoEscrito;  // as a shop's register may hold it
    } casos[] = {
        {3550308, "SP", "São Paulo", "SAO PAULO"},
        {3304557, "RJ", "Rio de Janeiro", "rio de janeiro"},
        {2927408, "BA", "Salvador", " Salvador "},
        {5300108, "DF", "Brasília", "BRASILIA"},
        {1100015, "RO", "Alta Floresta D'Oeste", "ALTA FLORESTA DOESTE"},
        {4314902, "RS", "Porto Alegre", "Pôrto Alegre"},
    };
    for (const auto& c : casos) {
        std::string uf = "x", nome = "x";
        util::ObterNomeMunicipio(c.codigo, "", uf, nome);
        EXPECT_EQ(uf, c.uf) << c.codigo;
        EXPECT_EQ(nome, c.nome) << c.codigo;
        EXPECT_EQ(util::ObterCodigoMunicipio(c.comoEscrito, c.uf, ""), c.codigo) << c.comoEscrito;
        EXPECT_TRUE(DigitoIBGE(c.codigo)) << c.codigo;
    }
    // Codes and names the list does not hold.
    for (int codigo : {0, 9999999, 3550309, 99, -3550308}) {
        std::string uf = "x", nome = "x";
        util::ObterNomeMunicipio(codigo, "", uf, nome);
        EXPECT_EQ(uf + nome, "") << codigo;
    }
    EXPECT_EQ(util::ObterCodigoMunicipio("São Paulo", "RJ", ""), 0);
    EXPECT_EQ(util::ObterCodigoMunicipio("", "SP", ""), 0);
    EXPECT_EQ(util::ObterCodigoMunicipio("Cidade Que Nao Existe", "SP", ""), 0);
}

// With the correction on, a missing code is taken from the name and a missing
// name from the code; the foreign municipality stays 9999999 "EXTERIOR".
TEST(MunicipiosIBGE, EscritorCorrigeMunicipio) {
    TNFe nfe;
    nfe_testes::NFe55(nfe);
    nfe.Emit.EnderEmit.cMun = 0;
    nfe.Emit.EnderEmit.xMun = "SAO PAULO";
    nfe.Emit.EnderEmit.UF = "SP";
    nfe.Dest.EnderDest.cMun = 3304557;
    nfe.Dest.EnderDest.xMun = "";
    TNFeXmlWriter w(nfe);
    w.Opcoes().NormatizarMunicipios = true;
    w.GerarXml();
    const std::string xml = w.Document().Xml();
    EXPECT_NE(xml.find("<cMun>3550308</cMun><xMun>SAO PAULO</xMun>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<cMun>3304557</cMun><xMun>Rio de Janeiro</xMun><UF>RJ</UF>"), std::string::npos) << xml;

    TNFe semCorrecao;
    nfe_testes::NFe55(semCorrecao);
    semCorrecao.Emit.EnderEmit.cMun = 0;
    semCorrecao.Emit.EnderEmit.xMun = "SAO PAULO";
    TNFeXmlWriter w2(semCorrecao);
    w2.GerarXml();
    EXPECT_EQ(w2.Document().Xml().find("<cMun>3550308</cMun><xMun>SAO PAULO</xMun>"), std::string::npos);
}

}  // namespace
