#pragma once
// The receipt printer: port, dialect, code page, tag decoding and a line
// buffer. Text is UTF-8 here; it is re-encoded in the printer's code page
// before the tags are decoded, so tags must be plain ASCII.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "peripherals/posprinter/KitPosCheque.h"
#include "peripherals/posprinter/KitPosPrinterClass.h"
#include "peripherals/posprinter/KitPosPrinterHook.h"
#include "peripherals/posprinter/KitTagProcessor.h"
#include "platform/device/KitDevice.h"
#include "platform/kit/KitDateTime.h"
#include "platform/money/currency.h"

namespace pdv::peripherals {

enum class TKitPosPrinterModelo { ppTexto, ppEscPosEpson, ppEscBematech, ppEscDaruma, ppEscVox, ppEscDiebold,
                                  ppEscEpsonP2, ppCustomPos, ppEscPosStar, ppEscZJiang, ppEscGPrinter, ppEscDatecs,
                                  ppEscSunmi, ppExterno };
std::string ModeloNome(TKitPosPrinterModelo m);
// The dialect of a printer by the maker and command set of its IEEE 1284 id.
std::optional<TKitPosPrinterModelo> ModeloDoFabricante(const std::string& fabricante, const std::string& comandos);

// Lines waiting to be printed; the owner hears of every change.
class TKitPosBuffer {
public:
    void Add(const std::string& linha);
    void Clear();
    void SetText(const std::string& texto);  // split at CR LF, CR or LF
    void SetLinhas(std::vector<std::string> linhas);
    size_t Count() const { return linhas_.size(); }
    const std::vector<std::string>& Linhas() const { return linhas_; }
    std::function<void()> OnChange;

private:
    void Mudou() {
        if (OnChange) OnChange();
    }
    std::vector<std::string> linhas_;
};

// The stage of a wait for a cheque, as reported to OnAguardarCheque.
enum class TKitPosOperacaoCheque { agcCancelado, agcConcluido, agcSleep, agcImpressao, agcLerCMC7 };

class TKitPosPrinter {
public:
    TKitPosPrinter();
    ~TKitPosPrinter();
    TKitPosPrinter(const TKitPosPrinter&) = delete;
    TKitPosPrinter& operator=(const TKitPosPrinter&) = delete;

    // Settings (values after creation as the component defines them).
    pdv::TKitDevice Device;
    TKitPosPaginaCodigo PaginaDeCodigo = TKitPosPaginaCodigo::pc850;
    int ColunasFonteNormal = 48;
    uint8_t EspacoEntreLinhas = 0;
    TKitConfigBarras ConfigBarras;
    TKitConfigQRCode ConfigQRCode;
    TKitConfigLogo ConfigLogo;
    TKitConfigGaveta ConfigGaveta;
    TKitConfigModoPagina ConfigModoPagina;
    int LinhasEntreCupons = 0;
    bool CortaPapel = true;
    TKitPosTipoCorte TipoCorte = TKitPosTipoCorte::ctTotal;
    int LinhasBuffer = 0;
    bool ControlePorta = false;
    bool VerificarImpressora = false;
    std::string ArqLOG;
    // Folder of the pictures a "<bmp>" tag may name; a file outside it is refused.
    std::string PastaImagens;
    std::function<void(const std::string& linha, bool& tratado)> OnGravarLog;
    std::function<void(const std::string& bytes, bool& tratado)> OnEnviarStringDevice;
    // Progress of the wait for a cheque; setting the flag stops the wait.
    std::function<void(TKitPosPrinterStatus status, TKitPosOperacaoCheque operacao, bool& cancelarEspera)>
        OnAguardarCheque;
    // The pause between the wait's status polls; tests make it instant.
    std::function<void(int ms)> Dormir;
    // Milliseconds waited after a cut or a drawer pulse (the printer is busy).
    int PausaAposComandoMs = 500;

    TKitPosPrinterModelo Modelo() const { return modelo_; }
    void SetModelo(TKitPosPrinterModelo m);
    TKitPosPrinterClass* ModeloExterno() const { return externo_; }
    void SetModeloExterno(TKitPosPrinterClass* d);
    std::string Porta() const { return Device.Porta(); }
    void SetPorta(const std::string& p);
    bool Ativo() const { return ativo_; }
    void SetAtivo(bool v) { v ? Ativar() : Desativar(); }
    bool TraduzirTags() const { return tags_.TraduzirTags; }
    void SetTraduzirTags(bool v) { tags_.TraduzirTags = v; }
    bool IgnorarTags() const { return tags_.IgnorarTags; }
    void SetIgnorarTags(bool v) { tags_.IgnorarTags = v; }

    TKitPosPrinterClass& PosPrinter() { return *dialeto_; }
    // The maker's-library hook of a "DLL" port, or none.
    TKitPosPrinterHook* Hook() const { return hook_.get(); }
    TKitTagProcessor& TagProcessor() { return tags_; }
    const std::vector<std::string>& TagsNaoSuportadas() const { return dialeto_->TagsNaoSuportadas; }
    TKitPosBuffer Buffer;

    int Colunas() const;
    int ColunasFonteCondensada() const;
    int ColunasFonteExpandida() const;
    TKitPosFonte FonteStatus() const { return fonte_; }
    TKitPosTipoAlinhamento Alinhamento() const { return alinhamento_; }
    bool Inicializada() const { return inicializada_; }
    bool ModoPagina() const { return modoPagina_; }
    int TemGuilhotina();
    int TemCheque();
    int TemAutenticacao();
    int TemMICR();

    void Ativar();
    void Desativar();

    // Cheques (printers with a cheque station, printing in page mode).
    TKitPosCheques& Cheques() { return cheques_; }
    void ImprimirCheque(int codBanco, pdv::Currency valor, pdv::TDateTime dataEmissao, const std::string& favorecido,
                        const std::string& cidade, const std::string& complemento, bool lerCMC7 = false,
                        int segundosEspera = 0);
    void ImprimirTextoCheque(int x, int y, const std::string& texto, bool aguardaCheque = true,
                             int segundosEspera = 0);
    void EjetarCheque();
    void LerCMC7(bool aguardaCheque = true, int segundosEspera = 0);
    std::string LeituraCheque();
    // The bytes of one text at a layout position (page mode already on).
    std::string TextoPosicaoCheque(TPoint p, const std::string& texto);
    // Page mode set up for a cheque.
    std::string PaginaCheque();
    void Imprimir(const std::string& texto = "", bool pulaLinha = false, bool decodificarTags = true,
                  bool codificarPagina = true, int copias = 1);
    void ImprimirLinha(const std::string& texto);
    void ImprimirCmd(const std::string& cmd);
    void Zerar();
    void Inicializar();
    void Reset();
    void PularLinhas(int numLinhas = 0);
    void CortarPapel(bool parcial = false);
    void AbrirGaveta(int numGaveta = 1);
    TKitPosPrinterStatus LerStatusImpressora(int tentativas = 1);
    std::string LerInfoImpressora();
    std::string TxRx(const std::string& cmd, uint8_t bytesToRead = 1, int timeOut = 500, bool waitForTerminator = false);
    void ImprimirImagemArquivo(const std::string& arquivoBMP);
    void ImprimirImagemStream(const std::string& bmpStream);
    void ImprimirImagemRasterStr(const std::string& raster, int w, int h);
    bool ValidaLogoBmp(const std::string& pathLogo) const;
    void ImprimirLogo(int kc1 = -1, int kc2 = -1, int fatorX = -1, int fatorY = -1);
    void GravarLogoArquivo(const std::string& arquivoBMP, int kc1 = -1, int kc2 = -1);
    void GravarLogoStream(const std::string& bmpStream, int kc1 = -1, int kc2 = -1);
    void ApagarLogo(int kc1 = -1, int kc2 = -1);
    int CalcularAlturaTexto(int linhas) const;
    int CalcularLinhasAltura(int altura) const;
    int CalcularAlturaQRCodeAlfaNumM(const std::string& dados) const;
    std::string AjustarCodBarras(const std::string& codigo, const std::string& tag) const;
    std::string ConfigurarRegiaoModoPagina(int esquerda, int topo, int altura, int largura, TKitPosDirecao dir) const;
    bool PodeLerDaPorta() const { return Device.PodeLer(); }
    void RetornarTags(std::vector<std::string>& lista, bool incluiAjuda) const { tags_.RetornarTags(lista, incluiAjuda); }
    void ImprimirTags();
    void GravarLog(const std::string& texto, bool traduz = false, bool adicionaTempo = true);

    // The text in the printer's code page (UTF-8 in, bytes out).
    std::string CodificarPaginaDeCodigo(const std::string& texto) const;
    // Tag decoding alone, for callers that build bytes themselves.
    std::string DecodificarTags(const std::string& texto);

private:
    void CriarDialeto();
    void EnviarStringDevice(std::string bytes);
    void EnviarComando(const std::string& bytes);  // prints the buffer first
    void TraduzirTagHandler(const std::string& tag, std::string& traduzida);
    void TraduzirTagBlocoHandler(const std::string& tag, const std::string& conteudo, std::string& traduzido);
    std::string TraduzirTagPadrao(const std::string& tag);
    std::string TraduzirTagBlocoPadrao(const std::string& tag, const std::string& conteudo);
    std::string ImagemDoBloco(const std::string& conteudo);
    void LerCapacidades();
    void BufferMudou();
    void Pausa(int ms) const;
    bool AguardarCheque(TKitPosOperacaoCheque operacao, int segundosEspera);
    void CarregarCheque(bool lerCMC7, int segundosEspera);

    void ConfigurarHook();
    void RemoverHook();

    TKitPosCheques cheques_;
    std::unique_ptr<TKitPosPrinterHook> hook_;
    bool cancelarEspera_ = false;

    TKitPosPrinterModelo modelo_ = TKitPosPrinterModelo::ppTexto;
    std::unique_ptr<TKitPosPrinterClass> proprio_;
    TKitPosPrinterClass* dialeto_ = nullptr;
    TKitPosPrinterClass* externo_ = nullptr;
    // The sending hook in place before an external dialect was set.
    std::function<void(const std::string& bytes, bool& tratado)> onEnviarPadrao_;
    void IdentificarUSB();
    std::function<void(const std::string&, bool&)> enviarPadrao_;
    TKitTagProcessor tags_;
    bool ativo_ = false;
    bool inicializada_ = false;
    bool modoPagina_ = false;
    bool imprimindoBuffer_ = false;
    TKitPosFonte fonte_{TKitPosTipoFonte::ftNormal};
    TKitPosTipoAlinhamento alinhamento_ = TKitPosTipoAlinhamento::alEsquerda;
    int temGuilhotina_ = -2, temCheque_ = -2, temAutenticacao_ = -2, temMICR_ = -2;
};

// "[ESC]", "[LF]", ... for the logs.
std::string TraduzirCodigosControle(const std::string& bytes);

}  // namespace pdv::peripherals
