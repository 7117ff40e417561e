/*
 * Selects the acquirer adapter for a model and puts one logged front before its PIN-pad
 * operations. TKitTEFAPI owns a single adapter in fTEF; its public methods write a log entry,
 * forward to that adapter through TEF() and, where there is a result, usually log that too.
 * TKitTEFAPIClass supplies the refusing defaults that adapters override. SetModelo has to come
 * before Inicializar, because an initialised component refuses another model. Image names are
 * normalised on the way to the adapter, and a QR code is shown by drawing it as a PNG, loading it
 * under a name and displaying that name.
 */
#include "tef/KitTEFAPI.h"

#include "tef/adapters/aditum/KitTEFAPIAditum.h"
#include "tef/adapters/clisitef/KitTEFAPICliSiTef.h"
#include "tef/adapters/destaxa/KitTEFAPIDestaxa.h"
#include "tef/adapters/elgin/KitTEFElgin.h"
#include "tef/adapters/paygoweb/KitTEFAPIPayGoWeb.h"
#include "tef/adapters/directpin/KitTEFAPIDirectPin.h"
#include "tef/adapters/stone/KitTEFAPIStoneAutoTEF.h"
#include "tef/adapters/txt/KitTEFAPITXT.h"
#include "tef/adapters/scope/KitTEFAPIScope.h"
#include "tef/adapters/tpag/KitTEFAPITPag.h"
#include "tef/adapters/paykit/KitTEFAPIPayKit.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <algorithm>

#include "peripherals/image/KitImage.h"
#include "platform/kit/KitStr.h"

namespace pdv::tef {

const char* NomeEnum(TKitTEFAPITipo v)
{
    // Indexed by the ordinal, so the names must follow the order of TKitTEFAPITipo.
    static const char* n[] = {"tefApiNenhum", "tefApiPayGoWeb", "tefApiCliSiTEF", "tefApiElgin",
                              "tefStoneAutoTEF", "tefAditumAPI", "tefScopeAPI", "tefDestaxaAPI",
                              "tefTPag", "tefEquals", "tefDirectPin", "tefTXT"};
    const int i = int(v);
    if (i < 0 || i >= int(std::size(n))) {
        // A value outside the table is returned as its number, for example "12". The buffer
        // belongs to the thread, and the pointer holds only until the next such call on the same
        // thread.
        static thread_local std::string s;
        s = std::to_string(i);
        return s.c_str();
    }
    return n[i];
}

const char* NomeEnum(TKitTEFAPIDadoPinPad v)
{
    static const char* n[] = {
        "dpDDD", "dpRedDDD", "dpFone", "dpRedFone", "dpDDDeFone", "dpRedDDDeFone", "dpCPF", "dpRedCPF", "dpRG",
        "dpRedRG", "dp4UltDigitos", "dpCodSeguranca", "dpCNPJ", "dpRedCNPJ", "dpDataDDMMAAAA", "dpDataDDMMAA",
        "dpDataDDMM", "dpDiaDD", "dpMesMM", "dpAnoAA", "dpAnoAAAA", "dpDataNascimentoDDMMAAAA",
        "dpDataNascimentoDDMMAA", "dpDataNascimentoDDMM", "dpDiaNascimentoDD", "dpMesNascimentoMM",
        "dpAnoNascimentoAA", "dpAnoNascimentoAAAA", "dpIdentificacao", "dpCodFidelidade", "dpNumeroMesa",
        "dpQtdPessoas", "dpQuantidade", "dpNumeroBomba", "dpNumeroVaga", "dpNumeroGuiche", "dpCodVendedor",
        "dpCodGarcom", "dpNotaAtendimento", "dpNumeroNotaFiscal", "dpNumeroComanda", "dpPlacaVeiculo",
        "dpQuilometragem", "dpQuilometragemInicial", "dpQuilometragemFinal", "dpPorcentagem",
        "dpPesquisaSatisfacao0_10", "dpAvalieAtendimento0_10", "dpToken", "dpNumeroCartao", "dpNumeroParcelas",
        "dpCodigoPlano", "dpCodigoProduto"};
    // Catches a name added or lost, but not two names swapped, so the order still has to be
    // compared with the enum by hand. The index is not range-checked: v must be one of the
    // declared values.
    static_assert(std::size(n) == 53);
    return n[int(v)];
}

// ---- adapter base ----------------------------------------------------------

TKitTEFAPIClass::TKitTEFAPIClass(TKitTEFAPI* AKitTEFAPI) : TKitTEFAPIComumClass(AKitTEFAPI) {}

// The downcast holds because the constructor accepts nothing but a TKitTEFAPI as owner.
TKitTEFAPI& TKitTEFAPIClass::KitTEFAPI() const { return static_cast<TKitTEFAPI&>(*fpKitTEFAPI); }

void TKitTEFAPIClass::EncerrarOperacao()
{
    // The base step runs on both paths, and the original error is passed on after it. The normal
    // call stands outside the try so that an error raised by the base step itself does not make it
    // run a second time.
    try {
        FinalizarOperacao();
    } catch (...) {
        TKitTEFAPIComumClass::EncerrarOperacao();
        throw;
    }
    TKitTEFAPIComumClass::EncerrarOperacao();
}

// The defaults that should give a result have no return statement: they rely on
// MetodoNaoImplementado raising and never coming back.
void TKitTEFAPIClass::ExibirMensagemPinPad(const std::string&) { MetodoNaoImplementado("ExibirMensagemPinPad"); }
std::string TKitTEFAPIClass::ObterDadoPinPad(TKitTEFAPIDadoPinPad, int32_t, int16_t, int16_t)
{
    MetodoNaoImplementado("ObterDadoPinPad");
}
int32_t TKitTEFAPIClass::MenuPinPad(const std::string&, const std::vector<std::string>&, int32_t)
{
    MetodoNaoImplementado("MenuPinPad");
}
uint8_t TKitTEFAPIClass::VerificarPresencaPinPad() { MetodoNaoImplementado("VerificarPresencaPinPad"); }
void TKitTEFAPIClass::ObterListaImagensPinPad(std::vector<std::string>&) { MetodoNaoImplementado("ObterListaImagensPinPad"); }
void TKitTEFAPIClass::ObterDimensoesVisorPinPad(uint16_t& Width, uint16_t& Height)
{
    Width = 150;
    Height = 150;
}
void TKitTEFAPIClass::ExibirImagemPinPad(const std::string&) { MetodoNaoImplementado("ExibirImagemPinPad"); }
void TKitTEFAPIClass::ApagarImagemPinPad(const std::string&) { MetodoNaoImplementado("ApagarImagemPinPad"); }
void TKitTEFAPIClass::CarregarImagemPinPad(const std::string&, const std::string&, TKitTEFAPIImagemPinPad)
{
    MetodoNaoImplementado("CarregarImagemPinPad");
}
std::string TKitTEFAPIClass::VersaoAPI() { MetodoNaoImplementado("VersaoAPI"); }

// The lengths count bare characters without punctuation: 11 for a CPF, 14 for a CNPJ, 8 for a date
// with a four-digit year. Kinds that reach the default branch leave both arguments alone, so the
// caller must initialise them.
void TKitTEFAPIClass::ObterMinMaxDadoPinPad(TKitTEFAPIDadoPinPad t, int16_t& MinLen, int16_t& MaxLen)
{
    using D = TKitTEFAPIDadoPinPad;
    auto par = [&](int16_t a, int16_t b) { MinLen = a; MaxLen = b; };
    switch (t) {
    case D::dpDDD: case D::dpRedDDD: case D::dpCodSeguranca: par(3, 3); break;
    case D::dpFone: case D::dpRedFone: par(8, 9); break;
    case D::dpDDDeFone: case D::dpRedDDDeFone: par(10, 11); break;
    case D::dpCPF: case D::dpRedCPF: par(11, 11); break;
    case D::dpRG: case D::dpRedRG: par(5, 11); break;
    case D::dp4UltDigitos: case D::dpDataDDMM: case D::dpAnoAAAA: case D::dpDataNascimentoDDMM:
    case D::dpAnoNascimentoAAAA: par(4, 4); break;
    case D::dpCNPJ: case D::dpRedCNPJ: par(14, 14); break;
    case D::dpDataDDMMAAAA: case D::dpDataNascimentoDDMMAAAA: par(8, 8); break;
    case D::dpDataDDMMAA: case D::dpDataNascimentoDDMMAA: par(6, 6); break;
    case D::dpDiaDD: case D::dpMesMM: case D::dpAnoAA: case D::dpDiaNascimentoDD: case D::dpMesNascimentoMM:
    case D::dpAnoNascimentoAA: par(2, 2); break;
    // A score from 0 to 10 takes one or two characters.
    case D::dpNotaAtendimento: case D::dpPesquisaSatisfacao0_10: case D::dpAvalieAtendimento0_10: par(1, 2); break;
    case D::dpNumeroParcelas: par(1, 3); break;
    default: break;
    }
}

// ---- component -------------------------------------------------------------

TKitTEFAPI::TKitTEFAPI()
{
    // Gives TEF() an object to refer to from the start, in keeping with the initial tefApiNenhum.
    // A call to CriarAdaptador here would not reach an override in a derived class, as virtual
    // calls in a constructor stay at its own level.
    fTEF = std::make_unique<TKitTEFAPIClass>(this);
    RecriarUltimaResposta();
}

std::unique_ptr<TKitTEFAPIClass> TKitTEFAPI::CriarAdaptador(TKitTEFAPITipo Modelo)
{
    if (Modelo == TKitTEFAPITipo::tefTXT) return std::make_unique<TKitTEFAPIClassTXT>(this);
    // Acquirer libraries loaded at run time.
    if (Modelo == TKitTEFAPITipo::tefApiPayGoWeb) return std::make_unique<TKitTEFAPIClassPayGoWeb>(this);
    if (Modelo == TKitTEFAPITipo::tefApiCliSiTEF) return std::make_unique<TKitTEFAPIClassCliSiTef>(this);
    if (Modelo == TKitTEFAPITipo::tefApiElgin) return std::make_unique<TKitTEFAPIClassElgin>(this);
    // Acquirer libraries loaded at run time: Scope, TPag, PayKit.
    if (Modelo == TKitTEFAPITipo::tefScopeAPI) return std::make_unique<TKitTEFAPIClassScope>(this);
    if (Modelo == TKitTEFAPITipo::tefTPag) return std::make_unique<TKitTEFAPIClassTPag>(this);
    // The names differ here: model tefEquals is served by the PayKit adapter.
    if (Modelo == TKitTEFAPITipo::tefEquals) return std::make_unique<TKitTEFAPIClassPayKit>(this);
    // Services reached over HTTP, TCP or a serial port.
    if (Modelo == TKitTEFAPITipo::tefStoneAutoTEF) return std::make_unique<TKitTEFAPIClassStoneAutoTEF>(this);
    if (Modelo == TKitTEFAPITipo::tefDirectPin) return std::make_unique<TKitTEFAPIDirectPin>(this);
    if (Modelo == TKitTEFAPITipo::tefAditumAPI) return std::make_unique<TKitTEFAPIClassAditum>(this);
    if (Modelo == TKitTEFAPITipo::tefDestaxaAPI) return std::make_unique<TKitTEFAPIClassDestaxa>(this);
    // Reached by tefApiNenhum and by values outside the enum; every other model has its case
    // above.
    return std::make_unique<TKitTEFAPIClass>(this);
}

void TKitTEFAPI::SetModelo(TKitTEFAPITipo Value)
{
    if (Value == fModelo) return;
    GravarLog(std::string("SetModelo( ") + NomeEnum(Value) + " )");
    // Tested before the adapter is touched, since the next step destroys it.
    if (Inicializado()) DoException("Modelo não pode ser modificado após TEF Inicializado");
    // The old adapter goes before the new one is built, so the two never exist side by side. Until
    // the assignment below fTEF is null, so an adapter's constructor must not call TEF(). PathDLL
    // is read from and written to the adapter itself, so set it after choosing the model.
    fTEF.reset();
    fTEF = CriarAdaptador(Value);
    // CriarAdaptador is virtual and an override may return null, while TEF() dereferences fTEF
    // without a test.
    if (!fTEF) fTEF = std::make_unique<TKitTEFAPIClass>(this);
    fModelo = Value;
    // Answers collected under the previous model are dropped, and the last-answer object is made
    // anew once the new adapter and fModelo are in place.
    RespostasTEF().LimparRespostasTEF();
    RecriarUltimaResposta();
}

void TKitTEFAPI::Inicializar()
{
    TKitTEFAPIComum::Inicializar();
    // These three events are mandatory because the adapters put their messages, menus and
    // questions to the operator through them.
    if (!QuandoExibirMensagem) DoException("Evento QuandoExibirMensagem não foi implementado na sua aplicação");
    if (!QuandoPerguntarMenu) DoException("Evento QuandoPerguntarMenu não foi implementado na sua aplicação");
    if (!QuandoPerguntarCampo) DoException("Evento QuandoPerguntarCampo não foi implementado na sua aplicação");
    // This event may be missing, unlike the three above. Without it QR codes go to the PIN pad,
    // and the setting replaces whatever ExibicaoQRCode held before.
    if (!QuandoExibirQRCode) ExibicaoQRCode = TKitTEFAPIExibicaoQRCode::qrapiExibirPinPad;
}

void TKitTEFAPI::ExibirMensagemPinPad(const std::string& MsgPinPad)
{
    // The entry is written before the adapter is called, here and in the other operations, so the
    // log shows the attempt even when the adapter raises.
    GravarLog("ExibirMensagemPinPad( " + MsgPinPad + " )");
    TEF().ExibirMensagemPinPad(MsgPinPad);
}

std::string TKitTEFAPI::ObterDadoPinPad(TKitTEFAPIDadoPinPad TipoDado, int32_t TimeOut, int16_t MinLen, int16_t MaxLen)
{
    GravarLog(std::string("ObterDadoPinPad( ") + NomeEnum(TipoDado) + ", " + std::to_string(TimeOut) + ", " +
              std::to_string(MinLen) + ", " + std::to_string(MaxLen) + " )");
    // The lengths are passed on as given: the default 0 and 0 are not replaced here by the values
    // of ObterMinMaxDadoPinPad.
    const std::string r = TEF().ObterDadoPinPad(TipoDado, TimeOut, MinLen, MaxLen);
    // What the customer types on the PIN-pad (card number, security code,
    // CPF, phone, token...) is personal data: the log keeps only its length.
    GravarLog("   " + std::string(pdv::Utf8Length(r), '*'));
    return r;
}

int32_t TKitTEFAPI::MenuPinPad(const std::string& Titulo, const std::vector<std::string>& Opcoes, int32_t TimeOut)
{
    std::string log = "MenuPinPad( " + Titulo;
    for (const auto& o : Opcoes) log += "\r\n" + o;
    GravarLog(log + " )");
    const int32_t r = TEF().MenuPinPad(Titulo, Opcoes, TimeOut);
    GravarLog("   " + std::to_string(r));
    return r;
}

uint8_t TKitTEFAPI::VerificarPresencaPinPad()
{
    GravarLog("VerificarPresencaPinPad");
    const uint8_t r = TEF().VerificarPresencaPinPad();
    GravarLog("   " + std::to_string(int(r)));
    return r;
}

std::string TKitTEFAPI::VersaoAPI()
{
    GravarLog("VersaoAPI");
    const std::string r = TEF().VersaoAPI();
    GravarLog(r);
    return r;
}

void TKitTEFAPI::ObterListaImagensPinPad(std::vector<std::string>& ALista)
{
    GravarLog("ObterListaImagensPinPad");
    // Emptied first, so names left by the caller do not mix with those the adapter adds.
    ALista.clear();
    TEF().ObterListaImagensPinPad(ALista);
    std::string log;
    for (const auto& n : ALista) log += (log.empty() ? "" : "\r\n") + n;
    GravarLog(log);
}

void TKitTEFAPI::ObterDimensoesVisorPinPad(uint16_t& Width, uint16_t& Height)
{
    GravarLog("ObterDimensoesVisorPinPad");
    TEF().ObterDimensoesVisorPinPad(Width, Height);
    GravarLog("  Width: " + std::to_string(Width) + ", Height: " + std::to_string(Height));
}

// Gives every image a name of exactly eight characters: "logo-1.png" becomes "LOGO1PNG", "qr"
// becomes "QR000000" and an empty name "00000000". Accented letters are dropped, as their UTF-8
// bytes fall outside the three ranges. Names that agree in their first eight kept characters end
// up the same: "promocao1" and "promocao2" both give "PROMOCAO".
std::string TKitTEFAPI::NormalizarNomeImagemPinPad(std::string_view nome)
{
    std::string s;
    for (char c : nome)
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) s += c;
    s = s.size() < 8 ? s + std::string(8 - s.size(), '0') : s.substr(0, 8);
    return pdv::UpperCase(s);
}

void TKitTEFAPI::ExibirImagemPinPad(const std::string& NomeImagem)
{
    GravarLog("ExibirImagemPinPad( " + NomeImagem + " )");
    // Showing, deleting and loading all normalise the name the same way, so an image loaded as
    // "logo" is also found as "LOGO".
    TEF().ExibirImagemPinPad(NormalizarNomeImagemPinPad(NomeImagem));
}

void TKitTEFAPI::ApagarImagemPinPad(const std::string& NomeImagem)
{
    GravarLog("ApagarImagemPinPad( " + NomeImagem + " )");
    TEF().ApagarImagemPinPad(NormalizarNomeImagemPinPad(NomeImagem));
}

void TKitTEFAPI::CarregarImagemPinPad(const std::string& NomeImagem, const std::string& AStream,
                                      TKitTEFAPIImagemPinPad TipoImagem)
{
    // Only the size of the image is logged, not its binary content.
    GravarLog("CarregarImagemPinPad( " + NomeImagem + ", " + std::to_string(AStream.size()) + " bytes )");
    TEF().CarregarImagemPinPad(NormalizarNomeImagemPinPad(NomeImagem), AStream, TipoImagem);
}

void TKitTEFAPI::CarregarImagemPinPadArquivo(const std::string& NomeImagem, const std::string& Arquivo)
{
    GravarLog("CarregarImagemPinPad( " + NomeImagem + ", " + Arquivo + " )");
    const std::string nome = pdv::Trim(Arquivo);
    // A blank path is ignored without an error; just the log entry remains.
    if (nome.empty()) return;
    QFile f(QString::fromStdString(nome));
    // A file that exists but cannot be opened is reported with the same message as a missing one.
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) {
        DoException("Arquivo " + nome + " não Encontrado");
        return;
    }
    const QByteArray b = f.readAll();
    // The extension alone decides the type, in any letter case: "LOGO.PNG" is sent as PNG, while
    // every other suffix, or none, is sent as JPG. The content is not examined.
    const auto tipo = QFileInfo(f).suffix().toLower() == QLatin1String("png") ? TKitTEFAPIImagemPinPad::imgPNG
                                                                               : TKitTEFAPIImagemPinPad::imgJPG;
    CarregarImagemPinPad(NomeImagem, std::string(b.constData(), size_t(b.size())), tipo);
}

void TKitTEFAPI::ExibirQRCodePinPad(const std::string& DadosQRCode, const std::string& NomeImg, int32_t Tamanho)
{
    // With nothing to encode, an empty message is sent to the display and no image is loaded.
    if (pdv::Trim(DadosQRCode).empty()) {
        ExibirMensagemPinPad("");
        return;
    }
    if (Tamanho <= 0) {
        uint16_t w = 0, h = 0;
        ObterDimensoesVisorPinPad(w, h);
        // The shorter side less 20 pixels keeps the square inside the display: 150 by 150 gives
        // 130. The lower bound of 1 covers displays of 20 pixels or less, where the difference
        // would be zero or negative.
        Tamanho = std::max(1, int(std::min(w, h)) - 20);
    }
    std::string nome = pdv::Trim(NomeImg);
    // The default "QRCODE" becomes "QRCODE00". The load and show calls below normalise the name
    // once more, both in the same way, so they still refer to one image.
    nome = pdv::UpperCase(nome.size() < 8 ? nome + std::string(8 - nome.size(), '0') : nome.substr(0, 8));
    // The symbol carries exactly the text's bytes: a byte-order mark inside
    // it would become part of the payload the reader decodes.
    pdv::peripherals::TKitBitmap bmp;
    pdv::peripherals::PintarQRCode(DadosQRCode, bmp, pdv::peripherals::TQRCodeEncoding::qrUTF8NoBOM);
    // One bit per pixel, with index 0 as white and index 1 as black.
    QImage img(bmp.Width, bmp.Height, QImage::Format_Mono);
    img.setColor(0, qRgb(255, 255, 255));
    img.setColor(1, qRgb(0, 0, 0));
    // The mask ignores the top byte of the pixel value. Only pure black becomes a dark point; any
    // other colour turns white.
    for (int y = 0; y < bmp.Height; ++y)
        for (int x = 0; x < bmp.Width; ++x) img.setPixel(x, y, (bmp.Pixel(x, y) & 0xFFFFFF) == 0 ? 1 : 0);
    // Fast scaling copies the nearest pixel and so keeps the edges of the squares hard, where
    // smooth scaling would blend them into grey. The result is always Tamanho by Tamanho.
    const QImage grande = img.scaled(Tamanho, Tamanho, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QByteArray png;
    QBuffer buf(&png);
    // The PNG is written to memory, with no temporary file; the buffer must be open before save
    // can write to it.
    buf.open(QIODevice::WriteOnly);
    grande.save(&buf, "PNG");
    // The image has to be loaded under its name before it can be shown by that name.
    CarregarImagemPinPad(nome, std::string(png.constData(), size_t(png.size())), TKitTEFAPIImagemPinPad::imgPNG);
    ExibirImagemPinPad(nome);
}

}  // namespace pdv::tef
