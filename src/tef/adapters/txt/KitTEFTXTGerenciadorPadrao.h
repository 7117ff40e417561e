#pragma once
// The commands of the standard TEF manager ("Gerenciador Padrão", text-file
// layout 2.5) and the response read from its answer file.

#include <string>

#include "tef/adapters/txt/KitTEFTXTComum.h"

namespace pdv::tef {

class TKitTEFTXTGerenciadorPadrao : public TKitTEFTXTBaseClass {
public:
    bool Enviar_ATV_Antes = true;

    std::string ModeloTEF() const override { return "Gerenciador Padrão"; }
    std::string VersaoTEF() const override { return "Versão 2.5 - 03/2010"; }

    // With Enviar_ATV_Antes, every header but ATV, CNF and NCN is preceded by
    // a complete ATV exchange.
    void PrepararRequisicao(const std::string& AHeader) override;

    void ATV();
    bool ADM();
    // Moeda: 0 reais (not written), 1 US dollars.
    bool CRT(Currency Valor, const std::string& DocumentoVinculado = {}, int Moeda = 0);
    bool CHQ(Currency Valor, const std::string& DocumentoVinculado = {}, const std::string& CMC7 = {},
             char TipoPessoa = 'F', const std::string& DocumentoPessoa = {}, TDateTime DataCheque = 0,
             const std::string& Banco = {}, const std::string& Agencia = {}, const std::string& AgenciaDC = {},
             const std::string& Conta = {}, const std::string& ContaDC = {}, const std::string& Cheque = {},
             const std::string& ChequeDC = {}, const std::string& Compensacao = {});
    bool CNC(Currency Valor, const std::string& Rede, const std::string& NSU, TDateTime DataHoraTransacao,
             const std::string& DocumentoVinculado = {});
    void CNF(const std::string& Rede, const std::string& NSU, const std::string& Finalizacao,
             const std::string& DocumentoVinculado = {});
    void NCN(const std::string& Rede, const std::string& NSU, const std::string& Finalizacao,
             const std::string& DocumentoVinculado = {});

private:
    void Campo(int id, const std::string& v) { Req.SetValor(id, 0, v); }
    void CampoValor(int id, Currency v);
    bool Sucesso() const { return Resp.Valor(9, 0) == "0"; }
    void Terceira(const char* header, const std::string& Rede, const std::string& NSU, const std::string& Finalizacao,
                  const std::string& DocumentoVinculado);
};

// A TEF response whose content is a standard TEF manager's answer.
class TKitTEFRespTXTGerenciadorPadrao : public TKitTEFResp {
public:
    void ConteudoToProperty() override;
};

}  // namespace pdv::tef
