/*
 * Declares the adapter that exposes the text-file exchange through the common TEF interface. It
 * owns one exchange object, built in the constructor and rebuilt when the model changes, and
 * forwards operations to it. Its status and waiting handlers share one flag, which is also the
 * means of aborting.
 */
#pragma once
// The TEF adapter of the text-file exchange (model tefTXT): the component's
// operations as commands of the standard TEF manager.

#include <memory>
#include <string>

#include "tef/KitTEFAPI.h"
#include "tef/adapters/txt/KitTEFTXTGerenciadorPadrao.h"

namespace pdv::tef {

// The choice is recorded in fModelo, but SetModelo builds the same exchange class for each of
// these values.
enum class TKitTEFTXTModelo { teftxtNenhum, teftxtGerenciadorPadrao, teftxtPayGo, teftxtSiTEF };

class TKitTEFAPIClassTXT : public TKitTEFAPIClass {
public:
    explicit TKitTEFAPIClassTXT(TKitTEFAPI* AKitTEFAPI);
    const char* NomeClasse() const override { return "TKitTEFAPIClassTXT"; }

    // Do not keep this reference across SetModelo, which may destroy the object behind it.
    TKitTEFTXTGerenciadorPadrao& TEFTXT() const { return *fTEFTXT; }
    TKitTEFTXTModelo Modelo() const { return fModelo; }
    void SetModelo(TKitTEFTXTModelo Value);
    bool AguardandoResposta() const { return fAguardandoResposta; }

    void Inicializar() override;
    bool EfetuarPagamento(Currency ValorPagto, TKitTEFModalidadePagamento Modalidade, const TKitTEFTiposCartao& CartoesAceitos,
                          TKitTEFModalidadeFinanciamento Financiamento, uint8_t Parcelas, TDateTime DataPreDatado,
                          const std::string& DadosAdicionais) override;
    bool EfetuarAdministrativa(TKitTEFOperacao OperacaoAdm) override;
    bool EfetuarAdministrativa(const std::string& CodOperacaoAdm) override;
    bool CancelarTransacao(const std::string& NSU, const std::string& CodigoAutorizacaoTransacao, TDateTime DataHoraTransacao,
                           Currency Valor, const std::string& CodigoFinalizacao, const std::string& Rede) override;
    void FinalizarTransacao(const std::string& Rede, const std::string& NSU, const std::string& CodigoFinalizacao,
                            TKitTEFStatusTransacao AStatus) override;
    void ResolverTransacaoPendente(TKitTEFStatusTransacao AStatus) override;
    // Deletes no file and sends no command; the waiting loop notices the lowered flag on its next
    // turn.
    void AbortarTransacaoEmAndamento() override { fAguardandoResposta = false; }
    void InterpretarDadosDaTransacao() override;
    void CarregarRespostasPendentes(TKitTEFAPIRespostas& ListaRespostas) override;
    std::string VersaoAPI() override { return fTEFTXT->VersaoTEF(); }

private:
    void Ligar();
    void AoMudarStatus(TKitTEFTXTBaseClass& t);
    void AoAguardarArquivo(const std::string& arquivo, double segundos, bool& interromper);

    // The handlers installed by Ligar capture this adapter, so the exchange must not outlive it.
    std::unique_ptr<TKitTEFTXTGerenciadorPadrao> fTEFTXT;
    TKitTEFTXTModelo fModelo = TKitTEFTXTModelo::teftxtNenhum;
    // Raised by AoMudarStatus during the two waiting states and lowered on the others.
    bool fAguardandoResposta = false;
};

}  // namespace pdv::tef
