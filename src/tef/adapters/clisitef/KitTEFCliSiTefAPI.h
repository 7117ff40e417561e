#pragma once
// The program's binding of the CliSiTef library (CliSiTef32I): its entry
// points loaded at run time, texts crossing in the Windows code page, one
// log line before and after each call, and the library's result codes as
// Portuguese texts. It holds no transaction state of its own.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/dynlib/KitDynLib.h"
#include "platform/kit/KitDateTime.h"
#include "tef/api/KitTEFComum.h"

namespace pdv::tef {

class EKitTEFCliSiTef : public EKitTEFErro {
public:
    using EKitTEFErro::EKitTEFErro;
};

class TKitTEFCliSiTefAPI {
public:
    using TGravarLog = std::function<void(const std::string& ALogLine, bool& Tratado)>;
    static constexpr const char* kNomeBiblioteca = "CliSiTef32I.dll";

    TKitTEFCliSiTefAPI();
    ~TKitTEFCliSiTefAPI();
    TKitTEFCliSiTefAPI(const TKitTEFCliSiTefAPI&) = delete;
    TKitTEFCliSiTefAPI& operator=(const TKitTEFCliSiTefAPI&) = delete;

    std::string PathDLL;
    bool Inicializada() const { return fInicializada; }
    void SetInicializada(bool v);
    TGravarLog OnGravarLog;
    // The library file (absolute: a bare name means beside the executable).
    std::string GetLibFullPath() const;

    int32_t ConfiguraIntSiTefInterativo(const std::string& pEnderecoIP, const std::string& pCodigoLoja,
                                        const std::string& pNumeroTerminal, int16_t ConfiguraResultado,
                                        const std::string& pParametrosAdicionais);
    int32_t IniciaFuncaoSiTefInterativo(int32_t Modalidade, const std::string& pValor, const std::string& pNumeroCuponFiscal,
                                        const std::string& pDataFiscal, const std::string& pHorario,
                                        const std::string& pOperador, const std::string& pParamAdic);
    // The buffer is the caller's (TamMaxBuffer bytes). OcultarResposta keeps
    // the answer in it out of the log.
    int32_t ContinuaFuncaoSiTefInterativo(int32_t& ProximoComando, int32_t& TipoCampo, int16_t& TamanhoMinimo,
                                          int16_t& TamanhoMaximo, char* pBuffer, int32_t TamMaxBuffer,
                                          int32_t ContinuaNavegacao, bool OcultarResposta = false);
    void FinalizaFuncaoSiTefInterativo(int16_t pConfirma, const std::string& pCupomFiscal, const std::string& pDataFiscal,
                                       const std::string& pHoraFiscal, const std::string& pParamAdic);
    int32_t DefineMensagemPermanentePinPad(const std::string& Mensagem);
    int32_t EscreveMensagemPinPad(const std::string& Mensagem);
    int32_t ObtemQuantidadeTransacoesPendentes(TDateTime Data, const std::string& CupomFiscal);
    int32_t ObtemVersao(std::string& VersaoCliSiTef, std::string& VersaoCliSiTefI);
    bool VerificaPresencaPinPad();
    std::string LeDigitoPinPad(const std::string& MensagemDisplay);
    int32_t LeSimNaoPinPad(const std::string& MensagemDisplay);
    int32_t ObtemInformacoesPinPad(std::string& InfoPinPad);
    // The library's check of a bar code (Tipo in and out); -1 when the
    // library lacks it. Nothing is logged.
    int32_t ValidaCampoCodigoEmBarras(const std::string& Dados, int16_t& Tipo);
    // A message sent straight to the SiTef server and its answer, at the
    // moment of the call; -1 when the library lacks it. DadosRx gets what
    // the library says it received (nothing on a negative result). Nothing
    // is logged: the exchange may carry card data.
    int32_t EnviaRecebeSiTefDireto(int16_t RedeDestino, int16_t FuncaoSiTef, int16_t OffsetCartao, const std::string& DadosTx,
                                   std::string& DadosRx, int16_t& CodigoResposta, int16_t TempoEsperaRx,
                                   const std::string& CupomFiscal, bool Confirmar, const std::string& Operador);
    std::string ObtemDadoPinPadDiretoEx(int TipoDocumento, const std::string& ChaveAcesso, const std::string& Identificador);

    static std::string TraduzirErroInicializacao(int32_t Sts);
    static std::string TraduzirErroTransacao(int32_t Sts);
    // Card numbers inside a text (13 to 19 digits passing the Luhn check) as
    // first six, asterisks and last four, for the log.
    static std::string MascararDigitos(const std::string& texto);

private:
    struct Funcoes;
    void LoadDLLFunctions();
    void UnLoadDLLFunctions();
    void GravarLog(const std::string& linha);
    [[noreturn]] void DoException(const std::string& msg);

    std::unique_ptr<Funcoes> fFn;
    pdv::dynlib::TBibliotecaDinamica fLib;
    bool fInicializada = false;
};

}  // namespace pdv::tef
