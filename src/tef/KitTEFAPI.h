#pragma once
// The TEF API component of the program: the base component with the choice
// of adapter by model, the PIN-pad operations and the operator events the
// adapters fire while they run.
//
// TKitTEFAPIClass is the base of every acquirer adapter (see the notes at the
// top of tef/api/KitTEFAPIComum.h for what an adapter overrides). Its PIN-pad
// operations refuse with "Método: ... não implementado para o TEF: ..." until
// an adapter offers them; ObterDimensoesVisorPinPad answers 150 by 150.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tef/api/KitTEFAPIComum.h"

namespace pdv::tef {

enum class TKitTEFAPITipo {
    tefApiNenhum, tefApiPayGoWeb, tefApiCliSiTEF, tefApiElgin, tefStoneAutoTEF, tefAditumAPI,
    tefScopeAPI, tefDestaxaAPI, tefTPag, tefEquals, tefDirectPin, tefTXT
};
const char* NomeEnum(TKitTEFAPITipo v);

enum class TKitTEFAPIExibicaoQRCode { qrapiNaoSuportado, qrapiAuto, qrapiExibirPinPad, qrapiExibirAplicacao };
enum class TKitTEFAPIImagemPinPad { imgJPG, imgPNG };
enum class TKitTEFAPIOperacaoAPI {
    opapiFluxoAPI, opapiAguardaUsuario, opapiPinPad, opapiPinPadLerCartao, opapiPinPadDigitacao, opapiRemoveCartao,
    opapiLeituraQRCode
};
enum class TKitTEFAPITela { telaTodas, telaOperador, telaCliente };
enum class TKitTEFAPITipoBarras { tbQualquer, tbDigitado, tbLeitor };
enum class TKitTEFAPITiposEntrada { tedApenasLeitura, tedTodos, tedNumerico, tedAlfabetico, tedAlfaNum };
enum class TKitTEFAPIValidacaoDado {
    valdNenhuma, valdNaoVazio, valdDigMod10, valdCPF, valdCNPJ, valdCPFouCNPJ, valdMesAno, valdDiaMesAno,
    valdDuplaDigitacao, valdSenhaGerente, valdSenhaLojista, valdSenhaTecnica, valdQuantidadeParcelas
};

// The data a PIN pad can capture. The adapters derive provider codes from the
// ordinal, so the order is binding.
enum class TKitTEFAPIDadoPinPad {
    dpDDD, dpRedDDD, dpFone, dpRedFone, dpDDDeFone, dpRedDDDeFone, dpCPF, dpRedCPF, dpRG, dpRedRG,
    dp4UltDigitos, dpCodSeguranca, dpCNPJ, dpRedCNPJ, dpDataDDMMAAAA, dpDataDDMMAA, dpDataDDMM, dpDiaDD,
    dpMesMM, dpAnoAA, dpAnoAAAA, dpDataNascimentoDDMMAAAA, dpDataNascimentoDDMMAA, dpDataNascimentoDDMM,
    dpDiaNascimentoDD, dpMesNascimentoMM, dpAnoNascimentoAA, dpAnoNascimentoAAAA, dpIdentificacao,
    dpCodFidelidade, dpNumeroMesa, dpQtdPessoas, dpQuantidade, dpNumeroBomba, dpNumeroVaga, dpNumeroGuiche,
    dpCodVendedor, dpCodGarcom, dpNotaAtendimento, dpNumeroNotaFiscal, dpNumeroComanda, dpPlacaVeiculo,
    dpQuilometragem, dpQuilometragemInicial, dpQuilometragemFinal, dpPorcentagem, dpPesquisaSatisfacao0_10,
    dpAvalieAtendimento0_10, dpToken, dpNumeroCartao, dpNumeroParcelas, dpCodigoPlano, dpCodigoProduto
};
const char* NomeEnum(TKitTEFAPIDadoPinPad v);

struct TKitTEFAPIDefinicaoCampo {
    std::string TituloPergunta;
    std::string MascaraDeCaptura;  // "@" marks a character position
    TKitTEFAPITiposEntrada TipoDeEntrada = TKitTEFAPITiposEntrada::tedTodos;
    int32_t TamanhoMinimo = 0, TamanhoMaximo = 0;
    uint32_t ValorMinimo = 0, ValorMaximo = 0;
    bool OcultarDadosDigitados = false;
    TKitTEFAPIValidacaoDado ValidacaoDado = TKitTEFAPIValidacaoDado::valdNenhuma;
    std::string ValorInicial, MsgErroDeValidacao, MsgErroDadoMaior, MsgErroDadoMenor, MsgConfirmacaoDuplaDigitacao;
    TKitTEFAPITipoBarras TipoEntradaCodigoBarras = TKitTEFAPITipoBarras::tbQualquer;
    int32_t TipoCampo = 0;
};

class TKitTEFAPI;

class TKitTEFAPIClass : public TKitTEFAPIComumClass {
public:
    explicit TKitTEFAPIClass(TKitTEFAPI* AKitTEFAPI);
    const char* NomeClasse() const override { return "TKitTEFAPIClass"; }

    // Runs the shared end-of-operation steps, then marks that no operation is
    // in progress (also when those steps raised).
    void EncerrarOperacao() override;

    virtual void ExibirMensagemPinPad(const std::string& MsgPinPad);
    virtual std::string ObterDadoPinPad(TKitTEFAPIDadoPinPad TipoDado, int32_t TimeOut, int16_t MinLen, int16_t MaxLen);
    virtual int32_t MenuPinPad(const std::string& Titulo, const std::vector<std::string>& Opcoes, int32_t TimeOut);
    virtual uint8_t VerificarPresencaPinPad();
    virtual void ObterListaImagensPinPad(std::vector<std::string>& ALista);
    virtual void ObterDimensoesVisorPinPad(uint16_t& Width, uint16_t& Height);
    virtual void ExibirImagemPinPad(const std::string& NomeImagem);
    virtual void ApagarImagemPinPad(const std::string& NomeImagem);
    virtual void CarregarImagemPinPad(const std::string& NomeImagem, const std::string& AStream,
                                      TKitTEFAPIImagemPinPad TipoImagem);
    virtual std::string VersaoAPI();

    // Default lengths of a PIN-pad datum; other kinds leave them unchanged.
    static void ObterMinMaxDadoPinPad(TKitTEFAPIDadoPinPad TipoDado, int16_t& MinLen, int16_t& MaxLen);

protected:
    TKitTEFAPI& KitTEFAPI() const;
};

class TKitTEFAPI : public TKitTEFAPIComum {
public:
    using TQuandoExibirMensagem = std::function<void(const std::string& Mensagem, TKitTEFAPITela Terminal, int32_t MilissegundosExibicao)>;
    using TQuandoPerguntarMenu = std::function<void(const std::string& Titulo, const std::vector<std::string>& Opcoes, int32_t& ItemSelecionado)>;
    using TQuandoPerguntarCampo = std::function<void(const TKitTEFAPIDefinicaoCampo& DefinicaoCampo, std::string& Resposta, bool& Validado, bool& Cancelado)>;
    using TQuandoExibirQRCode = std::function<void(const std::string& DadosQRCode)>;
    using TQuandoEsperarOperacao = std::function<void(TKitTEFAPIOperacaoAPI OperacaoAPI, bool& Cancelar)>;

    TKitTEFAPI();
    const char* NomeClasse() const override { return "TKitTEFAPI"; }

    void Inicializar() override;

    TKitTEFAPITipo Modelo() const { return fModelo; }
    void SetModelo(TKitTEFAPITipo Value);
    std::string PathDLL() const { return fTEF ? fTEF->PathDLL() : std::string(); }
    void SetPathDLL(std::string_view v) { if (fTEF) fTEF->SetPathDLL(v); }
    TKitTEFAPIClass& TEF() const { return static_cast<TKitTEFAPIClass&>(*fTEF); }

    TKitTEFAPIExibicaoQRCode ExibicaoQRCode = TKitTEFAPIExibicaoQRCode::qrapiAuto;
    TQuandoEsperarOperacao QuandoEsperarOperacao;
    TQuandoExibirMensagem QuandoExibirMensagem;
    TQuandoPerguntarMenu QuandoPerguntarMenu;
    TQuandoPerguntarCampo QuandoPerguntarCampo;
    TQuandoExibirQRCode QuandoExibirQRCode;

    void ExibirMensagemPinPad(const std::string& MsgPinPad);
    std::string ObterDadoPinPad(TKitTEFAPIDadoPinPad TipoDado, int32_t TimeOut = 30000, int16_t MinLen = 0, int16_t MaxLen = 0);
    int32_t MenuPinPad(const std::string& Titulo, const std::vector<std::string>& Opcoes, int32_t TimeOut = 30000);
    uint8_t VerificarPresencaPinPad();
    std::string VersaoAPI();
    void ObterListaImagensPinPad(std::vector<std::string>& ALista);
    void ObterDimensoesVisorPinPad(uint16_t& Width, uint16_t& Height);
    void ExibirImagemPinPad(const std::string& NomeImagem);
    void ApagarImagemPinPad(const std::string& NomeImagem);
    void CarregarImagemPinPad(const std::string& NomeImagem, const std::string& AStream, TKitTEFAPIImagemPinPad TipoImagem);
    void CarregarImagemPinPadArquivo(const std::string& NomeImagem, const std::string& Arquivo);
    void ExibirQRCodePinPad(const std::string& DadosQRCode, const std::string& NomeImg = "QRCODE", int32_t Tamanho = 0);

    // Letters and digits only, "0"-padded or cut to eight, upper case.
    static std::string NormalizarNomeImagemPinPad(std::string_view nome);

protected:
    // The adapter of a model. Each acquirer adapter adds its case here; the
    // models without one get the base adapter, which refuses every operation.
    virtual std::unique_ptr<TKitTEFAPIClass> CriarAdaptador(TKitTEFAPITipo Modelo);

private:
    TKitTEFAPITipo fModelo = TKitTEFAPITipo::tefApiNenhum;
};

}  // namespace pdv::tef
