#pragma once
// The SAT component's records (configuration, file settings with the storage
// folder rule, the parsed device answer, the device status) and the base of
// the device library objects, which refuses every command.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dfe/KitDFe.Conversao.h"
#include "dfe/KitDFeSSL.h"
#include "platform/kit/KitDateTime.h"
#include "sat/KitSATErro.h"

namespace pdv::sat {

class TRede;
class TKitSATConfig;

// What the records and the library objects need of the SAT component that
// owns them. Only the component implements it, so no other owner exists.
class TKitSATDono {
public:
    virtual ~TKitSATDono() = default;
    // Path or name of the device library.
    virtual std::string NomeDLL() const = 0;
    // The activation code, asked of the application every time (never kept).
    virtual std::string codigoDeAtivacao() = 0;
    virtual int numeroSessao() const = 0;
    virtual const TKitSATConfig& ConfigSAT() const = 0;
    // "CFe": the prefix of a cancellation key and the folder of split files.
    virtual std::string PrefixoCFe() const = 0;
    // Lets the application change a storage folder (OnCalcPath).
    virtual void CalcPath(std::string& APath, const std::string& ACNPJ, pdv::TDateTime AData) {}
};

class TKitSATConfig {
public:
    double infCFe_versaoDadosEnt = 0.07;  // 0 or less: ask the device
    std::string ide_CNPJ;
    int ide_numeroCaixa = 0;
    pdv::dfe::TKitTipoAmbiente ide_tpAmb = pdv::dfe::taHomologacao;
    std::string emit_CNPJ, emit_IE, emit_IM;
    pdv::dfe::TRegTrib emit_cRegTrib = pdv::dfe::RTSimplesNacional;
    pdv::dfe::TRegTribISSQN emit_cRegTribISSQN = pdv::dfe::RTISSMicroempresaMunicipal;
    pdv::dfe::TindRatISSQN emit_indRatISSQN = pdv::dfe::irSim;
    std::string ArqSchema;

    // Code page of the device's answers: 0 Windows-1252, 65001 UTF-8.
    std::uint16_t PaginaDeCodigo() const { return FPaginaDeCodigo; }
    void SetPaginaDeCodigo(std::uint16_t v) { FPaginaDeCodigo = v; }
    bool EhUTF8() const { return FPaginaDeCodigo == 65001; }
    // The device's answer bytes as text (UTF-8): 65001 reads UTF-8 (bytes
    // that are not UTF-8 after all as Windows-1252), 28591 ISO-8859-1, and
    // 0 or any other code page Windows-1252.
    std::string DecodificarResposta(const std::string& bytes) const;
    void SetEhUTF8(bool v);
    pdv::dfe::TSSLXmlSignLib XmlSignLib() const { return FXmlSignLib; }
    // Also sets the owner's signing library through the callback, when one is set.
    void SetXmlSignLib(pdv::dfe::TSSLXmlSignLib v);
    std::function<void(pdv::dfe::TSSLXmlSignLib)> AoMudarXmlSignLib;

    // Back to the values above; the code page is kept.
    void Clear();

private:
    std::uint16_t FPaginaDeCodigo = 0;
    pdv::dfe::TSSLXmlSignLib FXmlSignLib = pdv::dfe::xsNone;
};

class TKitSATConfigArquivos {
public:
    explicit TKitSATConfigArquivos(TKitSATDono& AOwner) : FOwner(AOwner) {}

    bool SalvarCFe = false;
    bool SalvarCFeCanc = false;
    bool SalvarEnvio = false;
    bool SepararPorCNPJ = false;
    bool SepararPorModelo = false;
    bool SepararPorAno = false;
    std::string PrefixoArqCFe = "AD";
    std::string PrefixoArqCFeCanc = "ADC";

    bool SepararPorMes() const { return FSepararPorMes; }
    bool SepararPorDia() const { return FSepararPorDia; }
    void SetSepararPorMes(bool v);  // off also turns the day off
    void SetSepararPorDia(bool v);  // on also turns the month on

    // Stored trimmed and without trailing separators; an empty folder reads
    // as the executable's folder + "Vendas", "Cancelamentos" or "Enviado".
    std::string PastaCFeVenda();
    std::string PastaCFeCancelamento();
    std::string PastaEnvio();
    void SetPastaCFeVenda(const std::string& v);
    void SetPastaCFeCancelamento(const std::string& v);
    void SetPastaEnvio(const std::string& v);

    // The storage folder of a document, ending in the path separator. The
    // sub-folders appended are the digits of the CNPJ, the model prefix and
    // the date's digits; none can climb out of the base folder.
    std::string CalcPath(const std::string& APath, const std::string& CNPJ, pdv::TDateTime Data);

    void Clear();

private:
    TKitSATDono& FOwner;
    bool FSepararPorMes = false;
    bool FSepararPorDia = false;
    std::string FPastaCFeVenda, FPastaCFeCancelamento, FPastaEnvio;
};

// The '|'-separated answer of the last device command.
class TKitSATResposta {
public:
    int numeroSessao = 0;
    int codigoDeRetorno = 0;
    int codigoDeErro = 0;
    std::string mensagemRetorno;
    int codigoSEFAZ = 0;
    std::string mensagemSEFAZ;
    std::vector<std::string> RetornoLst;

    const std::string& RetornoStr() const { return FRetornoStr; }
    // Parses an answer; never fails (numbers that are not numbers read 0).
    void SetRetornoStr(const std::string& AValue);
    void Clear();

private:
    std::string FRetornoStr;
};

enum TKitSATStatusLan : std::uint8_t { lanCONECTADO, lanNAO_CONECTADO };
enum TKitSATNivelBateria : std::uint8_t { batALTO, batMEDIO, batBAIXO };
// opDESCONHECIDO: the device gave a state that its layout does not define.
enum TKitSATEstadoOperacao : std::uint8_t {
    opDESBLOQUEADO, opBLOQUEIO_SEFAZ, opBLOQUEIO_CONTRIBUINTE, opBLOQUEIO_AUTONOMO, opBLOQUEIO_DESATIVACAO,
    opDESCONHECIDO };

class TKitSATStatus {
public:
    std::string NSERIE, LAN_MAC;
    TKitSATStatusLan STATUS_LAN = lanCONECTADO;
    TKitSATNivelBateria NIVEL_BATERIA = batALTO;
    std::string MT_TOTAL, MT_USADA;
    pdv::TDateTime DH_ATUAL = 0;
    std::string VER_SB, VER_LAYOUT, ULTIMO_CFe, LISTA_INICIAL, LISTA_FINAL;
    pdv::TDateTime DH_CFe = 0, DH_ULTIMA = 0, CERT_EMISSAO = 0, CERT_VENCIMENTO = 0;
    TKitSATEstadoOperacao ESTADO_OPERACAO = opDESBLOQUEADO;
    std::string ESTADO_OPERACAO_Texto;  // the device's text when the state is unknown

    void Clear() { *this = TKitSATStatus(); }

    static std::string StatusLanToStr(TKitSATStatusLan v);
    static TKitSATStatusLan StrToStatusLan(bool& ok, const std::string& s);
    static std::string NivelBateriaToStr(TKitSATNivelBateria v);
    static TKitSATNivelBateria StrToNivelBateria(bool& ok, const std::string& s);
    static std::string EstadoOperacaoToStr(TKitSATEstadoOperacao v);
    static TKitSATEstadoOperacao StrToEstadoOperacao(bool& ok, const std::string& s);

    // Fills the status from the fields of an operational-status answer
    // (code 10000): the device data from field 5 on, the network type and
    // addresses into `rede` when given. LISTA_FINAL is present in answers of
    // 28 fields or more.
    void LerCampos(const std::vector<std::string>& campos, TRede* rede);
};

// "yyyymmddhhnnss" as the device writes its dates; 0 when it is not a date.
pdv::TDateTime DataHoraSAT(const std::string& texto);

// Base of the device library objects: every command is refused.
class TKitSATClass {
public:
    explicit TKitSATClass(TKitSATDono& AOwner) : FOwner(AOwner) {}
    virtual ~TKitSATClass() = default;
    TKitSATClass(const TKitSATClass&) = delete;
    TKitSATClass& operator=(const TKitSATClass&) = delete;

    virtual std::string ModeloStr() const { return "Não Definido"; }
    virtual void LoadDLLFunctions();
    virtual void ReleaseDLL() {}
    virtual void Inicializar() { LoadDLLFunctions(); }
    virtual void DesInicializar() { ReleaseDLL(); }

    virtual std::string AssociarAssinatura(const std::string& CNPJvalue, const std::string& assinaturaCNPJs);
    virtual std::string AtivarSAT(int subComando, const std::string& CNPJ, int cUF);
    virtual std::string AtualizarSoftwareSAT();
    virtual std::string BloquearSAT();
    virtual std::string CancelarUltimaVenda(const std::string& chave, const std::string& dadosCancelamento);
    virtual std::string ComunicarCertificadoICPBRASIL(const std::string& certificado);
    virtual std::string ConfigurarInterfaceDeRede(const std::string& dadosConfiguracao);
    virtual std::string ConsultarNumeroSessao(int cNumeroDeSessao);
    virtual std::string ConsultarSAT();
    virtual std::string ConsultarStatusOperacional();
    virtual std::string DesbloquearSAT();
    virtual std::string EnviarDadosVenda(const std::string& dadosVenda);
    virtual std::string ExtrairLogs();
    virtual std::string TesteFimAFim(const std::string& dadosVenda);
    virtual std::string TrocarCodigoDeAtivacao(const std::string& codigoDeAtivacaoOuEmergencia, int opcao,
                                               const std::string& novoCodigo);
    virtual std::string ConsultarUltimaSessaoFiscal();

protected:
    [[noreturn]] void ErroNaoImplementado(const std::string& metodo) const;
    std::string NomeDLL() const { return FOwner.NomeDLL(); }
    std::string codigoDeAtivacao() { return FOwner.codigoDeAtivacao(); }
    int numeroSessao() const { return FOwner.numeroSessao(); }
    TKitSATDono& FOwner;
};

}  // namespace pdv::sat
