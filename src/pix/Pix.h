#pragma once
// Client of the standard PIX API (central bank) as each bank offers it on its
// own hosts: OAuth 2.0 client-credentials token, immediate charges ("cob"),
// received PIX, refunds, QR locations and webhooks. The bank and environment
// choose hosts, path layout and the shape of the token request.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "pix/QRCode.h"
#include "platform/kit/KitDateTime.h"
#include "platform/money/currency.h"
#include "platform/net/HttpClient.h"

namespace pdv::pix {

enum class TTipoQrCode { tqDinamico, tqEstatico };
enum class TTipoChavePIX { tcCPF_CNPJ, tcTelefone, tcEmail, tcChaveAleatoria };
enum class TTipoAmbiente { taProducao, taHomologacao };
enum class TVersionAPI { Pix_API_v1, Pix_API_v2 };
enum class TPSP { pspBancoDoBrasil, pspGerenciaNet, pspSantander, pspSicoob, pspBradesco, pspOutros };
enum class TTipoBody { tbJSON, tbChaveValor };
enum class TTipoGrantType { gtParam, gtBody };
enum class TTipoInscricao { pFisica, pJuridica };

// Silent stop: the caller treats it as a failure that was already shown.
class EAbort : public EPixException {
public:
    EAbort() : EPixException("Operação abortada") {}
};

struct TCertificado {
    std::string Nome;   // client certificate file (PEM)
    std::string Senha;  // its private-key file (PEM)
};

class TSoftwareHouse {
public:
    std::string Client_Id;
    std::string Client_Secret;
    std::string developer_application_key;
    TCertificado Certificado;
    const std::string& Basic() const { return basic_; }
    void SetBasic(const std::string& v);  // "Basic " put in front when missing

private:
    std::string basic_;
};

struct TToken {
    std::string Acess_token;
    std::string token_type;
    std::int64_t expires_in = 0;  // seconds
    std::string scope;
    std::int64_t ArrivalTick = 0;  // ms
    TTipoBody TipoBody = TTipoBody::tbChaveValor;
    TTipoGrantType TipoGrantType = TTipoGrantType::gtBody;
    bool EnviarEscopo = true;
    std::string URLToken;  // of the last token request
};

struct TDevedor {
    std::string Nome, Documento, Telefone, Email, Cidade;
    TTipoInscricao TipoInscricao = TTipoInscricao::pFisica;
};

struct TLoc {
    std::int64_t Id = 0;
    std::string Location;
    std::string TipoCob;
};

struct TCalendario {
    std::string Criacao;
    std::int64_t Expiracao = 0;
};

struct THorario {
    std::string Solicitacao, Liquidacao;
};

struct TDevolucao {
    std::string Id, RtrId, Status;
    Currency Valor;
    THorario Horario;
};

struct TWebHook {
    std::string Chave, WebHookUrl, Cricao;
};

using TStatusCobConcluida = std::function<void(const std::string& TxId, const std::string& Status)>;

class TPix {
public:
    TPix();

    // ---- configuration ----
    const std::string& Id() const { return id_; }
    void SetId(const std::string& v);
    TTipoQrCode TipoQrCode = TTipoQrCode::tqDinamico;
    TTipoChavePIX TipoChavePIX = TTipoChavePIX::tcChaveAleatoria;
    const std::string& ChavePIX() const { return chavePix_; }
    void SetChavePIX(const std::string& v);
    Currency Valor;
    std::string DescricaoPagamento;
    TToken Token;
    TDevedor Devedor;
    const std::string& CNPJRecebedor() const { return cnpjRecebedor_; }
    void SetCNPJRecebedor(const std::string& v);
    bool ForcarParametroDeveloperURL = false;
    TTipoAmbiente TipoAmbiente = TTipoAmbiente::taProducao;
    TVersionAPI VersaoAPI = TVersionAPI::Pix_API_v1;
    TPSP PSP() const { return psp_; }
    void SetPSP(TPSP v);
    bool AutenticarComCertificado = false;
    bool PrefixoPixURL = false;
    TQrCode QrCode;
    TStatusCobConcluida OnStatusCobConcluida;
    // Shown by the charge query before it stops silently (the form's dialog).
    std::function<void(const std::string&)> OnErro;
    std::string BaseURLToken;
    std::string BaseURLApiHost() const { return baseUrlApi_; }
    void SetBaseURLApi(const std::string& host) { baseUrlApi_ = host; }
    std::string BaseURLApi() const;  // full base (host, prefix, version)
    TSoftwareHouse SoftwareHouse;
    // Milliseconds of a monotonic clock; replaceable for tests of token expiry.
    std::function<std::int64_t()> TickCount;
    pdv::HttpClient& HTTP() { return http_; }

    // ---- results ----
    const std::string& Status() const { return status_; }
    int Revisao() const { return revisao_; }
    const std::string& Retorno() const { return retorno_; }
    std::string Location;
    TLoc Loc;
    TCalendario Calendario;
    std::string EndToEndId;
    TDevolucao Devolucao;
    const TWebHook& WebHook() const { return webhook_; }

    // ---- operations (block until the bank answers) ----
    void ReceberToken();
    void CriarCobranca();
    void ConsultarCobranca();
    void GerarQRCodeLocation(const std::string& ALoc_Id);
    void ConsultarPIXRecebidos(const std::string& AId, TDateTime ADataInicial, TDateTime ADataFinal);
    void ConsultarPIXRecebidos(TDateTime ADataInicial, TDateTime ADataFinal) {
        ConsultarPIXRecebidos({}, ADataInicial, ADataFinal);
    }
    void ConsultarPIX(const std::string& AEndToEndId);
    void DevolucaoPIX(const std::string& AEndToEndId, const std::string& AId, Currency AValor);
    void DevolucaoPIX(const std::string& AEndToEndId, Currency AValor) { DevolucaoPIX(AEndToEndId, {}, AValor); }
    void ConsultarDevolucaoPIX(const std::string& AEndToEndId, const std::string& AId);
    void ConfigurarWebHook(const std::string& AChavePix, const std::string& AWebHookURL);
    void ConsultarWebHook(const std::string& AChavePix);

    // Reads a charge as the PSP answers its creation (consulta false) or its
    // query (true, with the payer, the payments and their refunds) into this
    // object. A body that is not such an answer raises EPixException.
    void LerCobranca(const std::string& body, bool consulta);

    // Amount text of the requests: point, exactly two decimals, further digits cut.
    static std::string ValorTexto(Currency v);

private:
    void garantirToken();
    HttpHeaders cabecalhosApi(bool comCharset);
    void aplicarCertificado();
    std::string chaveDesenvolvedor() const;  // "?gw-dev-app-key=..." or ""
    std::string urlCob() const;
    pdv::HttpResponse enviar(const std::string& method, const std::string& url, const std::string& body,
                             bool comCharset);
    void atualizarQrDinamico();

    std::string id_, chavePix_, cnpjRecebedor_;
    TPSP psp_ = TPSP::pspOutros;
    std::string nomePrefixo_;
    std::string baseUrlApi_;
    std::string status_, retorno_;
    int revisao_ = 0;
    TWebHook webhook_;
    pdv::HttpClient http_;
};

// Why the PSP's answer to the query of a charge it reports paid
// (CONCLUIDA) does not stand for the charge that was asked: the answer
// names another txid, its amount is not the amount charged, or the PIX
// payments it lists add up to another amount or belong to another txid. In
// Portuguese for the operator; nothing when it stands. An answer that is no
// readable charge is a reason too.
std::optional<std::string> MotivoCobrancaPagaInvalida(const std::string& resposta, const std::string& txid,
                                                      Currency valor);

}  // namespace pdv::pix
