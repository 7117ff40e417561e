#pragma once
// What the SAT tests share: an owner for the records and the binding, and
// the Simples Nacional sale used throughout.

#include <cstdlib>
#include <string>

#include "sat/KitSATClass.h"
#include "sat/pcnCFe.h"
#include "SatStandIn.h"

namespace pdv::teste::sat {

using pdv::Currency;

struct DonoTeste : pdv::sat::TKitSATDono {
    std::string nome;
    std::string codigo = "123456789";
    int sessao = 123456;
    pdv::sat::TKitSATConfig cfg;
    std::string prefixo = "CFe";
    std::string NomeDLL() const override { return nome; }
    std::string codigoDeAtivacao() override { return codigo; }
    int numeroSessao() const override { return sessao; }
    const pdv::sat::TKitSATConfig& ConfigSAT() const override { return cfg; }
    std::string PrefixoCFe() const override { return prefixo; }
};

inline Currency C(const char* s) { return *Currency::parse(s); }

inline std::string SchemaAplicacao() { return std::string(PDV_SAT_TEST_DIR) + "/schemas/CFeAplicacao.xsd"; }
inline std::string SchemaCompleto() { return std::string(PDV_SAT_TEST_DIR) + "/schemas/CFeCompleto.xsd"; }

// 344 characters, the size of the application's signature.
inline std::string SignAC() { return std::string(342, 'A') + "=="; }

// A Simples Nacional sale: CSOSN 102, PIS and COFINS 49, paid in cash and by
// card, as the closing form fills it (after InicializaCFe).
inline void VendaSimples(pdv::sat::cfe::TCFe& c, int itens = 2) {
    using namespace pdv::sat::cfe;
    c.Clear();
    c.infCFe.versaoDadosEnt = C("0.07");
    c.ide.CNPJ = "16716114000172";
    c.ide.signAC = SignAC();
    c.ide.numeroCaixa = 1;
    c.ide.modelo = 59;
    c.Emit.CNPJ = "11222333000181";
    c.Emit.IE = "111.111.111.111";
    c.Emit.cRegTrib = RTSimplesNacional;
    c.Emit.indRatISSQN = irNao;
    c.Dest.CNPJCPF = "111.444.777-35";
    for (int i = 1; i <= itens; ++i) {
        auto& d = c.Det.New();
        d.nItem = i;
        d.Prod.cProd = std::to_string(1000 + i);
        d.Prod.cEAN = "7891000315507";
        d.Prod.xProd = i % 2 ? "Café torrado 500 g" : "Açúcar & adoçante";
        d.Prod.NCM = "09012100";
        d.Prod.CFOP = "5.102";
        d.Prod.uCom = "UN";
        d.Prod.qCom = C("2");
        d.Prod.vUnCom = C("12.5");
        d.Imposto.vItem12741 = C("3.21");
        d.Imposto.ICMS.orig = oeNacional;
        d.Imposto.ICMS.CSOSN = csosn102;
        d.Imposto.PIS.CST = pis49;
        d.Imposto.COFINS.CST = cof49;
    }
    c.Total.vCFeLei12741 = C("6.42");
    auto& m1 = c.Pagto.New();
    m1.cMP = mpDinheiro;
    m1.vMP = C("30");
    auto& m2 = c.Pagto.New();
    m2.cMP = mpCartaodeCredito;
    m2.vMP = C("20");
    m2.cAdmC = 5;
}

}  // namespace pdv::teste::sat
