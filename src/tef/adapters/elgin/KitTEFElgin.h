#pragma once
// Elgin TEF: the binding of the vendor library (E1_Tef01), whose functions
// take and return JSON texts; the helpers for those texts; the response
// built from the library's final answer; and the TEF adapter (model
// tefApiElgin) that answers the library's collection steps one by one.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/dynlib/KitDynLib.h"
#include "tef/KitTEFAPI.h"

namespace pdv::tef {

class TKitTEFElginAPI {
public:
    static constexpr const char* kNomeBiblioteca = "E1_Tef01.dll";
    explicit TKitTEFElginAPI(TKitTEFAPIComum* api);
    ~TKitTEFElginAPI();
    TKitTEFElginAPI(const TKitTEFElginAPI&) = delete;
    TKitTEFElginAPI& operator=(const TKitTEFElginAPI&) = delete;

    std::string PathDLL;
    bool Inicializada() const { return fInicializada; }
    void SetInicializada(bool v);
    std::string LibFullPath() const;

    std::string SetClientTCP(const std::string& ip, int32_t porta);
    std::string ConfigurarDadosPDV(const std::string& textoPinpad, const std::string& versaoAC,
                                   const std::string& nomeEstabelecimento, const std::string& loja,
                                   const std::string& identificadorPontoCaptura);
    std::string IniciarOperacaoTEF(const std::string& dadosCaptura);
    std::string RecuperarOperacaoTEF(const std::string& dadosCaptura);
    // Oculto: the document carries a hidden answer; the log shows it redacted.
    std::string RealizarPagamentoTEF(int32_t codigoOperacao, const std::string& dadosCaptura, bool novaTransacao,
                                     bool Oculto = false);
    std::string RealizarPixTEF(const std::string& dadosCaptura, bool novaTransacao, bool Oculto = false);
    std::string RealizarAdmTEF(int32_t codigoOperacao, const std::string& dadosCaptura, bool novaTransacao,
                               bool Oculto = false);
    std::string ConfirmarOperacaoTEF(int32_t id, int32_t acao);
    std::string FinalizarOperacaoTEF(int32_t id);
    std::string RealizarColetaPinPad(int32_t tipoColeta, bool confirmar);
    std::string ConfirmarCapturaPinPad(int32_t tipoCaptura, const std::string& dadosCaptura);

private:
    struct Funcoes;
    void LoadDLLFunctions();
    void UnLoadDLLFunctions();
    void Log(const std::string& l);

    TKitTEFAPIComum* fApi;
    std::unique_ptr<Funcoes> fFn;
    pdv::dynlib::TBibliotecaDinamica fLib;
    bool fInicializada = false;
};

class TKitTEFElginUtils {
public:
    using json = nlohmann::ordered_json;
    // A parsed document, or a null value when the text is not JSON.
    static json jsonify(const std::string& jsonString);
    static std::string stringify(const json& j);
    static std::string getStringValue(const json& j, const std::string& key);
    static int64_t getIntegerValue(const json& j, const std::string& key);
    static std::string getRetorno(const std::string& resp);
    static std::string getSequencial(const std::string& resp);
    static std::string getComprovante(const std::string& resp, const std::string& via);
    static std::string incrementarSequencial(const std::string& sequencial);
    static std::string FloatToJsonString(Currency AValor);
    static std::string FormataComprovante(const std::string& Comprovante);
    static std::string FormatCPF(const std::string& cpf);
    static std::string FormatCNPJ(const std::string& cnpj);
    static std::string FormatRG(const std::string& rg);
    static std::string FormatPhone(const std::string& phone);
    static std::string OperacaoAdminToElgin(TKitTEFOperacao op);
    static int32_t OperacaoAdminToElginInt(TKitTEFOperacao op);
    static std::string RemoveNonNumericChars(const std::string& AStr);
    // Appends the pieces of Str cut at Delimiter; a piece in double quotes
    // keeps the delimiters inside it ("" stands for one quote).
    static void Split(char Delimiter, const std::string& Str, std::vector<std::string>& ListOfStrings);
    // The digits typed so far, as dd/mm/... once there are five or more.
    static std::string MaskDate(const std::string& date, bool backSpace = false);
    // The digits as a decimal text with the point dotIndex digits from the right.
    static std::string MaskValor(const std::string& valor, int dotIndex = 2);
    // The digits without leading zeros with a point dotIndex digits from the
    // right and two after it; the point is placed by the digits kept, so
    // separators and leading zeros in the text do not move it.
    static std::string FormatNumber(const std::string& AStr, int dotIndex = 2);
    static std::string ExtractTextBetween(const std::string& Input, const std::string& Delim1, const std::string& Delim2);
    static bool naoContem(const std::string& msg);
};

class TKitTEFRespElgin : public TKitTEFResp {
public:
    // The library's final answer is kept whole under this key.
    static constexpr int kLinhaResposta = 1;
    void ConteudoToProperty() override;
};

class TKitTEFAPIClassElgin : public TKitTEFAPIClass {
public:
    explicit TKitTEFAPIClassElgin(TKitTEFAPI* AKitTEFAPI);
    ~TKitTEFAPIClassElgin() override;
    const char* NomeClasse() const override { return "TKitTEFAPIClassElgin"; }

    bool ConfirmaColeta = false;

    void IniciarOperacao(TKitTEFAPIMetodo Metodo) override;
    void EncerrarOperacao() override;
    void InterpretarDadosDaTransacao() override;
    void Inicializar() override;
    void DesInicializar() override;
    bool EfetuarPagamento(Currency ValorPagto, TKitTEFModalidadePagamento Modalidade, const TKitTEFTiposCartao& CartoesAceitos,
                          TKitTEFModalidadeFinanciamento Financiamento, uint8_t Parcelas, TDateTime DataPreDatado,
                          const std::string& DadosAdicionais) override;
    bool EfetuarAdministrativa(TKitTEFOperacao OperacaoAdm) override;
    bool EfetuarAdministrativa(const std::string& CodOperacaoAdm) override;
    bool CancelarTransacao(const std::string& NSU, const std::string& CodigoAutorizacaoTransacao, TDateTime DataHoraTransacao,
                           Currency Valor, const std::string& CodigoFinalizacao, const std::string& Rede) override;
    void FinalizarTransacao(const std::string& Rede, const std::string& NSU, const std::string& CodigoFinalizacao,
                            TKitTEFStatusTransacao AStatus) override;
    void AbortarTransacaoEmAndamento() override;
    std::string ObterDadoPinPad(TKitTEFAPIDadoPinPad TipoDado, int32_t TimeOut, int16_t MinLen, int16_t MaxLen) override;

    static int32_t CodigoCartao(const TKitTEFTiposCartao& c);

private:
    void IniciarFluxoAPI();
    void FinalizarFluxoAPI();
    bool tratarRetornoOperacao(std::string resposta);
    std::string ProcessarColeta(std::string passo);

    std::unique_ptr<TKitTEFElginAPI> fAPI;
    bool fInFluxoAPI = false;
    std::string fSequencial, fCancelarColeta;
    TKitTEFModalidadePagamento fModPagamento = TKitTEFModalidadePagamento::tefmpNaoDefinido;
    TKitTEFAPIMetodo fOperacao = TKitTEFAPIMetodo::tefmtdNenhuma;
};

}  // namespace pdv::tef
