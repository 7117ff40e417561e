#pragma once
// CF-e XML writer (layout of the "ER SAT" technical requirements).
// Application form: only what the commercial application supplies, the sale
// data handed to the device. Complete form: the whole coupon as the device
// gives it back. Problems of content never raise: they become alert lines of
// the generator, and GerarXml answers false.

#include <string>

#include "dfe/pcnGerador.h"
#include "sat/pcnCFe.h"

namespace pdv::sat::cfe {

struct TCFeWOpcoes {
    bool AjustarTagNro = true;  // pad street numbers of one or two digits to three
    TKitTagAssinatura GerarTagAssinatura = taSomenteSeAssinada;
    bool ValidarListaServicos = false;
    bool GerarTagIPIparaNaoTributado = true;
    bool GerarTXTSimultaneamente = false;
    bool NormatizarMunicipios = false;
    std::string PathArquivoMunicipios;
    bool ValidarInscricoes = false;
};

class TCFeW {
public:
    explicit TCFeW(TCFe& AOwner);

    pdv::dfe::TGerador Gerador;
    TCFeWOpcoes Opcoes;
    TCFe& CFe;
    bool ApenasTagsAplicacao = false;

    // Appends the CF-e to Gerador.ArquivoFormatoXML; true when no alert was raised.
    bool GerarXml(bool ApenasTagsAplicacao);
    std::string ObterNomeArquivo() const;

private:
    void GerarIde();
    void GerarEmit();
    void GerarDest();
    void GerarEntrega();
    void GerarDet();
    void GerarImposto(const TDetCollectionItem& det);
    void GerarICMS(const TICMS& icms);
    void GerarISSQN(const TISSQN& iss);
    void GerarPIS(const TPIS& pis);
    void GerarPISST(const TPISST& st);
    void GerarCOFINS(const TCOFINS& cof);
    void GerarCOFINSST(const TCOFINSST& st);
    void GerarTotal();
    void GerarPagto();
    void GerarInfAdic();
    void GerarObsFisco(const TobsFiscoCollection& obs, const std::string& idGrupo, const std::string& idTexto);
    bool Versao(int centesimos) const;  // versaoDadosEnt >= centesimos / 100
};

}  // namespace pdv::sat::cfe
