/*
 * Defines the contract between the printer component and a dialect, along with the small setting
 * types they exchange. A dialect derives from the base class, fills Cmd and overrides the virtual
 * methods for the features it has; the defaults return nothing, return false or pass the text
 * through. The non-virtual methods prepare data and then call those virtual ones, so a dialect
 * gets file and stream handling by overriding the raster methods alone. Enumeration ordinals
 * double as bit positions in the sets, which ties the order of members to stored values.
 */
#pragma once
// The dialect a receipt printer speaks: the command table and the byte
// sequences of every feature. This base class is also the plain-text
// printer: barcodes and QR codes print as their text, the rest as nothing.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace pdv::peripherals {

class TKitPosPrinter;

// Carries a ready message for the caller; the image loader throws it when the path is not a
// regular file.
class EPosPrinterException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A set of enumeration members in two bytes (bit n = ordinal n).
template <typename E>
struct TKitSet {
    // Sixteen bits hold ordinals 0 to 15, so an enumeration used here may have at most sixteen
    // members. A set of ordinals 0 and 3 is stored as 1 + 8 = 9.
    uint16_t Bits = 0;
    constexpr TKitSet() = default;
    constexpr TKitSet(std::initializer_list<E> l) {
        for (E e : l) Incluir(e);
    }
    constexpr bool Contem(E e) const { return (Bits >> static_cast<int>(e)) & 1; }
    // Adding a member twice leaves the set unchanged. The cast is there because the shift and the
    // OR are computed in a wider type than the field.
    constexpr void Incluir(E e) { Bits = static_cast<uint16_t>(Bits | (1u << static_cast<int>(e))); }
    // Clears one bit and keeps the others; removing an absent member has no effect. The complement
    // also sets the high bits of the wider type, and the cast cuts them off.
    constexpr void Excluir(E e) { Bits = static_cast<uint16_t>(Bits & ~(1u << static_cast<int>(e))); }
    constexpr bool Vazio() const { return Bits == 0; }
    friend constexpr bool operator==(TKitSet a, TKitSet b) { return a.Bits == b.Bits; }
};

// The ordinals are bit positions in TKitPosFonte, from bit 0 for ftNormal to bit 8 for
// ftAlturaDupla. Moving a member changes the meaning of any raw Bits value.
enum class TKitPosTipoFonte { ftNormal, ftCondensado, ftExpandido, ftNegrito, ftSublinhado, ftInvertido, ftItalico, ftFonteB, ftAlturaDupla };
using TKitPosFonte = TKitSet<TKitPosTipoFonte>;

// The order serves twice, as bit positions in TKitPosPrinterStatus and as indexes into the name
// table of StatusNome. A new member needs a name at the same position there.
enum class TKitPosTipoStatus { stErro, stApenasEscrita, stPoucoPapel, stSemPapel, stGavetaAberta, stImprimindo, stOffLine,
                               stTampaAberta, stErroLeitura, stSlip, stMICR, stAguardandoSlip, stTOF, stBOF };
using TKitPosPrinterStatus = TKitSet<TKitPosTipoStatus>;
std::string StatusNome(TKitPosTipoStatus s);

enum class TKitPosPaginaCodigo { pcNone, pc437, pc850, pc852, pc860, pcUTF8, pc1252 };
enum class TKitPosDirecao { dirEsquerdaParaDireita, dirTopoParaBaixo, dirDireitaParaEsquerda, dirBaixoParaTopo };
enum class TKitPosTipoAlinhamento { alEsquerda, alCentro, alDireita };
enum class TKitPosTipoCorte { ctTotal, ctParcial };

struct TKitConfigBarras {
    bool MostrarCodigo = false;
    int LarguraLinha = 0;
    int Altura = 0;
    int Margem = 0;
};

// The setters pull values into range instead of rejecting them, so the getters cannot return
// anything outside it: SetTipo(5) stores 2 and SetErrorLevel(-1) stores 0.
class TKitConfigQRCode {
public:
    int Tipo() const { return tipo_; }
    int LarguraModulo() const { return largura_; }
    int ErrorLevel() const { return error_; }
    void SetTipo(int v) { tipo_ = Clamp(v, 1, 2); }
    void SetLarguraModulo(int v) { largura_ = Clamp(v, 1, 16); }
    void SetErrorLevel(int v) { error_ = Clamp(v, 0, 3); }

private:
    static int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
    int tipo_ = 2, largura_ = 4, error_ = 0;
};

struct TKitConfigLogo {
    bool IgnorarLogo = false;
    uint8_t KeyCode1 = 32;
    uint8_t KeyCode2 = 32;
    uint8_t FatorX = 1;
    uint8_t FatorY = 1;
};

struct TKitConfigGaveta {
    bool SinalInvertido = false;
    uint8_t TempoON = 50;
    uint8_t TempoOFF = 200;
};

struct TKitConfigModoPagina {
    int Largura = 0, Altura = 0, Esquerda = 0, Topo = 0;
    TKitPosDirecao Direcao = TKitPosDirecao::dirEsquerdaParaDireita;
    uint8_t EspacoEntreLinhas = 0;
};

// An empty string means that the dialect has no such command. Callers may therefore concatenate
// entries without testing them, unless a parameter byte has to follow.
struct TKitPosComandos {
    std::string Beep, AlinhadoCentro, AlinhadoDireita, AlinhadoEsquerda, CorteParcial, DesligaAlturaDupla,
        DesligaInvertido, DesligaModoPagina, EspacoEntreLinhasPadrao, ImprimePagina, LigaAlturaDupla,
        LigaInvertido, FonteNormal, LigaCondensado, CorteTotal, EspacoEntreLinhas, LigaExpandido,
        DesligaCondensado, DesligaExpandido, DesligaItalico, DesligaNegrito, DesligaSublinhado, FonteA, FonteB,
        LigaItalico, LigaModoPagina, LigaNegrito, LigaSublinhado, PuloDeLinha, PuloDePagina, Zera;
    // A new table already holds the line feed and form feed, so a dialect sets only what differs.
    TKitPosComandos() { Clear(); }
    void Clear();
};

struct TKitPosRazaoColunaFonte {
    double Condensada = 0.75;
    double Expandida = 2.0;
};

struct TPoint {
    int X = 0, Y = 0;
};

// The virtual methods return bytes or text for the caller to send, and the base versions do no
// input or output. An override should return an empty string for what it cannot do, as the callers
// here join the results without checks.
class TKitPosPrinterClass {
public:
    explicit TKitPosPrinterClass(TKitPosPrinter* owner);
    virtual ~TKitPosPrinterClass() = default;
    // Copying is barred, which keeps each dialect object tied to the one owner given at
    // construction.
    TKitPosPrinterClass(const TKitPosPrinterClass&) = delete;
    TKitPosPrinterClass& operator=(const TKitPosPrinterClass&) = delete;

    TKitPosComandos Cmd;
    TKitPosRazaoColunaFonte RazaoColunaFonte;
    // Matched through TagNaoSuportada, so the case of the entries does not matter.
    std::vector<std::string> TagsNaoSuportadas;
    std::vector<std::string> Info;  // name=value lines
    std::string ModeloStr = "Texto";
    // Not owned: the destructor leaves it alone. ComandoInicializa reads its settings without a
    // null test, so it must be valid whenever that method runs.
    TKitPosPrinter* PosPrinter;

    virtual void AntesDecodificar(std::string& texto) {}
    virtual void AdicionarBlocoResposta(const std::string& conteudo) {}
    virtual void DepoisDecodificar(std::string& texto) {}
    // The result says whether traduzida was filled; the default returns false and leaves it
    // untouched.
    virtual bool TraduzirTag(const std::string& tag, std::string& traduzida) { return false; }
    virtual bool TraduzirTagBloco(const std::string& tag, const std::string& conteudo, std::string& traduzido) {
        return false;
    }
    virtual std::string ComandoCodBarras(const std::string& tag, const std::string& codigo) { return codigo; }
    virtual std::string ComandoQrCode(const std::string& codigo) { return codigo; }
    virtual std::string ComandoEspacoEntreLinhas(uint8_t espacos);
    // With this default ComandoInicializa yields the line spacing command alone.
    virtual std::string ComandoPaginaCodigo(TKitPosPaginaCodigo pc) { return {}; }
    virtual std::string ComandoGaveta(int numGaveta) { return {}; }
    virtual std::string ComandoInicializa();
    virtual std::string ComandoPuloLinhas(int nLinhas);
    virtual std::string ComandoFonte(TKitPosTipoFonte tipo, bool ligar);
    virtual std::string ComandoConfiguraModoPagina() { return {}; }
    virtual std::string ComandoPosicionaModoPagina(TPoint p) { return {}; }
    virtual std::string ComandoCarregaCheque(bool lerCMC7, uint8_t segundos) { return {}; }
    virtual std::string ComandoEjetarCheque() { return {}; }
    virtual void Configurar() {}
    // The default adds no flags, so the caller's set comes back as it went in.
    virtual void LerStatus(TKitPosPrinterStatus& status) {}
    virtual std::string LerInfo() { return {}; }
    virtual std::string ComandoLerCMC7(uint8_t segundos) { return {}; }
    virtual std::string LeituraCheque() { return {}; }
    // Both the file route and the stream route end here, so one override serves them both. The
    // raster may be empty with w and h at 0, when the file name was blank.
    virtual std::string ComandoImprimirImagemRasterStr(const std::string& raster, int w, int h) { return {}; }
    virtual std::string ComandoLogo() { return {}; }
    // Receives the same raster form as the printing method, from the two ComandoGravarLogo routes.
    virtual std::string ComandoGravarLogoRasterStr(const std::string& raster, int w, int h) { return {}; }
    virtual std::string ComandoApagarLogo() { return {}; }

    void ArquivoImagemToRasterStr(const std::string& arquivo, int& w, int& h, std::string& raster);
    std::string ComandoImprimirImagemArquivo(const std::string& arquivo);
    std::string ComandoImprimirImagemStream(const std::string& bmpStream);
    std::string ComandoGravarLogoArquivo(const std::string& arquivo);
    std::string ComandoGravarLogoStream(const std::string& bmpStream);
    void AdicionarInfo(const std::string& nome, const std::string& valor);
    void AdicionarInfoBoolean(const std::string& nome, bool valor);
    std::string InfoTexto() const;  // the Info lines joined by CR LF
    bool TagNaoSuportada(const std::string& tag) const;
};

// Little-endian two and four bytes, one byte of a value.
std::string LE2(int v);
std::string LE4(int64_t v);
// Keeps the low eight bits, so 300 becomes 0x2C. The length is given explicitly, which makes
// Chr(0) a string of one zero byte and not an empty one.
inline std::string Chr(int v) { return std::string(1, static_cast<char>(v & 0xFF)); }

}  // namespace pdv::peripherals
