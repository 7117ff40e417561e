/*
 * Turns tagged text into the bytes of a printer's command set and delivers them to a port or to a
 * caller's hook. Imprimir joins the buffered lines with the new text, converts the code page,
 * unifies line breaks, has the tags translated and passes the result to EnviarStringDevice, which
 * adds the initialisation command when it is due. The current dialect supplies the commands, while
 * the printer object keeps the font, alignment and page mode that the tags change. Direct commands
 * go through EnviarComando, which first prints what is buffered so that the order on paper holds.
 * Cheques are composed as one page of positioned texts and skip the buffer.
 */
#include "peripherals/posprinter/KitPosPrinter.h"
#include "platform/kit/KitDateTime.h"
#include "platform/kit/KitStr.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "peripherals/escpos/KitEscPosDialetos.h"
#include "peripherals/image/KitImage.h"
#include "peripherals/posprinter/KitCodePage.h"

namespace pdv::peripherals {

using F = TKitPosTipoFonte;
using S = TKitPosTipoStatus;

namespace {

// StrToIntDef: the whole trimmed text as a signed integer, else the default.
int ParaInt(const std::string& texto, int padrao) {
    std::string t = Trim(texto);
    if (t.empty()) return padrao;
    // A sign with no digits after it gives the default, and so does any character that is not a
    // digit. The limit is tested after every digit, so v cannot overflow however long the text is.
    size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (i == t.size()) return padrao;
    long long v = 0;
    for (; i < t.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(t[i]))) return padrao;
        v = v * 10 + (t[i] - '0');
        if (v > 2147483647LL) return padrao;
    }
    return static_cast<int>(t[0] == '-' ? -v : v);
}

// Besides the two words, in any letter case, a number counts as true when it is not zero. Text
// that is neither goes through ParaInt with the default as 1 or 0, so "abc" returns padrao
// unchanged.
bool ParaBool(const std::string& texto, bool padrao) {
    std::string t = pdv::LowerCase(Trim(texto));
    if (t == "true") return true;
    if (t == "false") return false;
    int n = ParaInt(t, padrao ? 1 : 0);
    return n != 0;
}

std::string ReplaceAll(std::string s, const std::string& de, const std::string& para) {
    if (de.empty() || de == para) return s;
    std::string r;
    r.reserve(s.size());
    size_t pos = 0, p;
    // The search resumes after the text replaced, not inside the replacement, so turning "\n" into
    // "\r\n" ends. An empty search text would match at every position without advancing, hence the
    // early return.
    while ((p = s.find(de, pos)) != std::string::npos) {
        r.append(s, pos, p - pos);
        r += para;
        pos = p + de.size();
    }
    r.append(s, pos);
    return r;
}

}  // namespace

std::string TraduzirCodigosControle(const std::string& bytes) {
    static const char* nomes[32] = {"[NUL]", "[SOH]", "[STX]", "[ETX]", nullptr, "[ENQ]", "[ACK]", nullptr,
                                    "[BS]",  "[TAB]", "[LF]",  nullptr, "[FF]",  "[CR]",  nullptr, nullptr,
                                    nullptr, "[WAK]", nullptr, nullptr, nullptr, "[NAK]", nullptr, nullptr,
                                    nullptr, nullptr, nullptr, "[ESC]", "[FS]",  "[GS]",  nullptr, nullptr};
    std::string r;
    r.reserve(bytes.size() + 16);
    for (char ch : bytes) {
        unsigned char c = static_cast<unsigned char>(ch);
        // Control codes without a name in the table, and bytes above 126, appear as their decimal
        // number: byte 27 becomes [ESC], byte 7 becomes [7] and byte 200 becomes [200].
        if (c < 32 && nomes[c]) {
            r += nomes[c];
        } else if (c < 32 || c > 126) {
            r += "[" + std::to_string(c) + "]";
        } else {
            r += ch;
        }
    }
    return r;
}

std::string ModeloNome(TKitPosPrinterModelo m) {
    static const char* nomes[] = {"ppTexto",     "ppEscPosEpson", "ppEscBematech", "ppEscDaruma", "ppEscVox",
                                  "ppEscDiebold", "ppEscEpsonP2", "ppCustomPos",   "ppEscPosStar", "ppEscZJiang",
                                  "ppEscGPrinter", "ppEscDatecs", "ppEscSunmi",    "ppExterno"};
    // The enum value is used directly as an index with no range check, so the names must stay in
    // the enum's order and a new model needs its name here.
    return nomes[static_cast<int>(m)];
}

void TKitPosBuffer::Add(const std::string& linha) {
    linhas_.push_back(linha);
    Mudou();
}

void TKitPosBuffer::Clear() {
    // Clearing an empty buffer is not reported as a change.
    if (linhas_.empty()) return;
    linhas_.clear();
    Mudou();
}

void TKitPosBuffer::SetText(const std::string& texto) {
    std::vector<std::string> l;
    std::string atual;
    for (size_t i = 0; i < texto.size(); ++i) {
        char c = texto[i];
        if (c == '\r' || c == '\n') {
            l.push_back(atual);
            atual.clear();
            // Consumes the LF of a CR LF pair so that it counts as one break. "a\r\n\r\nb" gives
            // three lines, the middle one empty, while a break at the very end adds no empty line.
            if (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
        } else {
            atual += c;
        }
    }
    if (!atual.empty()) l.push_back(atual);
    SetLinhas(std::move(l));
}

void TKitPosBuffer::SetLinhas(std::vector<std::string> linhas) {
    linhas_ = std::move(linhas);
    Mudou();
}

TKitPosPrinter::TKitPosPrinter() {
    Device.Nome = "KitDevice";
    Device.TimeOut = 300;
    RegistrarTagsPosPrinter(tags_);
    // The callbacks capture this, so the object must stay at the same address while they are set.
    // They reach the dialect through dialeto_ when called, so a later change of model needs no new
    // registration.
    tags_.OnTraduzirTag = [this](const std::string& t, std::string& r) { TraduzirTagHandler(t, r); };
    tags_.OnTraduzirTagBloco = [this](const std::string& t, const std::string& c, std::string& r) {
        TraduzirTagBlocoHandler(t, c, r);
    };
    tags_.OnAdicionarBlocoResposta = [this](const std::string& c) { dialeto_->AdicionarBlocoResposta(c); };
    Buffer.OnChange = [this] { BufferMudou(); };
    CriarDialeto();
}

TKitPosPrinter::~TKitPosPrinter() {
    // The callback is removed first so that nothing done to the buffer during destruction can
    // start a print. Errors on closing the port are swallowed because an exception must not leave
    // a destructor.
    Buffer.OnChange = nullptr;
    try {
        Desativar();
    } catch (...) {
    }
}

void TKitPosPrinter::CriarDialeto() {
    proprio_ = CriarDialetoPosPrinter(modelo_, this);
    // A model for which the factory gives no dialect gets the plain base class. With both ratios
    // at 1.0, condensed and expanded text count as many columns as normal text.
    if (!proprio_) {
        proprio_ = std::make_unique<TKitPosPrinterClass>(this);
        proprio_->RazaoColunaFonte.Condensada = 1.0;
        proprio_->RazaoColunaFonte.Expandida = 1.0;
    }
    dialeto_ = proprio_.get();
}

void TKitPosPrinter::SetModelo(TKitPosPrinterModelo m) {
    if (m == modelo_) return;
    // The port is closed while the old dialect is still in place. Ativar reaches this method
    // before it sets ativo_, so changing the model during activation does not close anything.
    if (ativo_) Desativar();
    GravarLog("SetModelo(" + ModeloNome(m) + ")");
    if (m == TKitPosPrinterModelo::ppExterno) {
        if (!externo_) throw EPosPrinterException("Nenhum Modelo Externo atribuído");
        // The program's sending hook is saved before the external dialect is put to use, so that
        // leaving the external model can give it back.
        onEnviarPadrao_ = OnEnviarStringDevice;
        proprio_.reset();
        dialeto_ = externo_;
        modelo_ = m;
        return;
    }
    // The external dialect may have taken over the sending hook; the
    // program's own goes back with the table's dialects.
    if (modelo_ == TKitPosPrinterModelo::ppExterno && externo_) OnEnviarStringDevice = onEnviarPadrao_;
    modelo_ = m;
    CriarDialeto();
}

void TKitPosPrinter::SetModeloExterno(TKitPosPrinterClass* d) {
    if (d == externo_) return;
    GravarLog("SetModeloExterno()");
    if (!d) {
        if (modelo_ == TKitPosPrinterModelo::ppExterno && externo_) OnEnviarStringDevice = onEnviarPadrao_;
        // With externo_ already null, the SetModelo call below does not restore the hook a second
        // time. Setting modelo_ to the external value keeps that call from returning early when
        // the model is already ppTexto.
        externo_ = nullptr;
        modelo_ = TKitPosPrinterModelo::ppExterno;  // forces the change below
        SetModelo(TKitPosPrinterModelo::ppTexto);
        return;
    }
    if (ativo_) Desativar();
    proprio_.reset();
    // Saved only when coming from a model of the table. If another external dialect is in use, the
    // current hook may be that dialect's own, and saving it would lose the program's.
    if (modelo_ != TKitPosPrinterModelo::ppExterno || !externo_) onEnviarPadrao_ = OnEnviarStringDevice;
    // Kept as a plain pointer with no transfer of ownership, so the caller must keep the dialect
    // alive for as long as it is selected.
    externo_ = d;
    dialeto_ = d;
    modelo_ = TKitPosPrinterModelo::ppExterno;
    d->Configurar();
}

void TKitPosPrinter::SetPorta(const std::string& p) {
    if (p == Device.Porta()) return;
    if (ativo_) Desativar();
    Device.SetPorta(p);
}

int TKitPosPrinter::ColunasFonteCondensada() const {
    // A ratio below 1 means narrower characters and more columns: 48 normal columns with a ratio
    // of 0.75 give 64. The fraction is cut off, so a line never exceeds the width.
    return static_cast<int>(ColunasFonteNormal / dialeto_->RazaoColunaFonte.Condensada);
}

int TKitPosPrinter::ColunasFonteExpandida() const {
    return static_cast<int>(ColunasFonteNormal / dialeto_->RazaoColunaFonte.Expandida);
}

int TKitPosPrinter::Colunas() const {
    // Condensed is tested first and wins when both fonts are on. The answer follows the font tags
    // translated so far, which is why ruled lines and aligned blocks depend on the tags before
    // them.
    if (fonte_.Contem(F::ftCondensado)) return ColunasFonteCondensada();
    if (fonte_.Contem(F::ftExpandido)) return ColunasFonteExpandida();
    return ColunasFonteNormal;
}

void TKitPosPrinter::GravarLog(const std::string& texto, bool traduz, bool adicionaTempo) {
    if (!OnGravarLog && ArqLOG.empty()) return;
    std::string linha = traduz ? TraduzirCodigosControle(texto) : texto;
    bool tratado = false;
    // The handler gets the line first and can set tratado to keep it out of the file. A log file
    // that cannot be opened is ignored, so logging does not stop a print.
    if (OnGravarLog) OnGravarLog(linha, tratado);
    if (tratado || ArqLOG.empty()) return;
    std::ofstream f(ArqLOG, std::ios::app | std::ios::binary);
    if (!f) return;
    if (adicionaTempo) f << "-- " << pdv::AgoraComMilissegundos("%d/%m %H:%M:%S") << " - ";
    f << linha << "\r\n";
}

void TKitPosPrinter::Ativar() {
    if (ativo_) return;
    const std::string linha(80, '-');
    std::string log = linha + "\r\n" + "ATIVAR - " + pdv::AgoraComMilissegundos("%d/%m/%y %H:%M:%S") + "\r\n" +
                      "  - Modelo.: " + dialeto_->ModeloStr + "\r\n" + "  - TimeOut: " +
                      std::to_string(Device.TimeOut) + " milissegundos\r\n" + "  - Porta..: " + Device.Porta() +
                      "\r\n" + "  - Tipo...: " + DeviceTipoNome(Device.Tipo()).substr(2) + "\r\n";
    if (Device.Tipo() == TKitDeviceTipo::dtSerial) log += "  - Params.: " + Device.ParamsString() + "\r\n";
    log += linha;
    GravarLog(log, false, false);
    // The hook and the USB identification may each change the model, so both come before the port
    // opens and before ativo_ is set. The dialect configured below is then the final one.
    ConfigurarHook();
    IdentificarUSB();
    Device.Ativar();
    // Set before Configurar so that a dialect calling back into the printer finds it active and
    // does not activate it again. If Configurar throws, the port is closed and the flag is taken
    // back.
    ativo_ = true;
    try {
        dialeto_->Configurar();
    } catch (...) {
        Device.Desativar();
        ativo_ = false;
        throw;
    }
    inicializada_ = false;
    // -2 means not asked yet; the Tem methods query the printer when they see it.
    temGuilhotina_ = temCheque_ = temAutenticacao_ = temMICR_ = -2;
}

// A USB printer names itself in its IEEE 1284 device id: a label or fiscal
// printer on the receipt printer's port is refused, and a known maker's
// command set chooses the dialect.
void TKitPosPrinter::IdentificarUSB() {
    const TKitDevice::TIdentificacaoUSB id = Device.IdentificarUSB();
    // A port that gives no identification is accepted as it is. The refusal below happens before
    // the port is opened, and a dialect supplied by the program is never replaced by a detected
    // one.
    if (!id.Lido) return;
    if (id.EhEtiqueta() || id.EhFiscal())
        throw EPosPrinterException("Porta: " + Device.Porta() + " não está conectada a uma Impressora");
    const std::optional<TKitPosPrinterModelo> m = ModeloDoFabricante(id.Fabricante, id.Comandos);
    if (m && modelo_ != TKitPosPrinterModelo::ppExterno) SetModelo(*m);
}

std::optional<TKitPosPrinterModelo> ModeloDoFabricante(const std::string& fabricante, const std::string& comandos) {
    const std::string f = UpperCase(Trim(fabricante)), c = UpperCase(comandos);
    struct Marca {
        const char* nome;
        TKitPosPrinterModelo modelo;
    };
    static const Marca marcas[] = {
        {"EPSON", TKitPosPrinterModelo::ppEscPosEpson},   {"ELGIN", TKitPosPrinterModelo::ppEscPosEpson},
        {"BEMATECH", TKitPosPrinterModelo::ppEscBematech}, {"DARUMA", TKitPosPrinterModelo::ppEscDaruma},
        {"DIEBOLD", TKitPosPrinterModelo::ppEscDiebold},   {"PROCOMP", TKitPosPrinterModelo::ppEscDiebold},
        {"STAR", TKitPosPrinterModelo::ppEscPosStar},      {"DATECS", TKitPosPrinterModelo::ppEscDatecs},
        {"SUNMI", TKitPosPrinterModelo::ppEscSunmi},       {"CUSTOM", TKitPosPrinterModelo::ppCustomPos},
        {"CONTROL ID", TKitPosPrinterModelo::ppEscPosEpson},
    };
    // The maker's text has only to begin with a name of the table, so a longer company name still
    // matches. The table is searched before the command set, so a listed maker keeps its own
    // dialect even when it also declares ESC/POS.
    for (const auto& m : marcas)
        if (f.rfind(m.nome, 0) == 0) return m.modelo;
    // Another maker that declares the ESC/POS command set speaks Epson's.
    if (c.find("ESC/POS") != std::string::npos || c.find("ESCPOS") != std::string::npos)
        return TKitPosPrinterModelo::ppEscPosEpson;
    return std::nullopt;
}

void TKitPosPrinter::Desativar() {
    if (!ativo_) return;
    const std::string linha(80, '-');
    GravarLog(linha + "\r\nDESATIVAR - " + pdv::AgoraComMilissegundos("%d/%m/%y %H:%M:%S") + "\r\n" + linha, false, false);
    // The state is reset before the port closes, so the printer counts as inactive even when
    // closing throws.
    ativo_ = false;
    inicializada_ = false;
    temGuilhotina_ = temCheque_ = temAutenticacao_ = temMICR_ = -2;
    Device.Desativar();
}

void TKitPosPrinter::BufferMudou() {
    // Imprimir clears the buffer itself, and the guard flag keeps that change from starting
    // another print. A limit of zero or less turns automatic emptying off. With a limit of 5, the
    // print starts when the buffer reaches 6 lines.
    if (imprimindoBuffer_ || LinhasBuffer <= 0 || Buffer.Count() <= static_cast<size_t>(LinhasBuffer)) return;
    GravarLog("Esvaziando Buffer: " + std::to_string(Buffer.Count()) + " linhas");
    Imprimir("");
}

std::string TKitPosPrinter::CodificarPaginaDeCodigo(const std::string& texto) const {
    return ConverterPaginaCodigo(texto, PaginaDeCodigo);
}

// The dialect may alter the text before the tags are read and the bytes after it. Translating a
// tag also changes the font, alignment and configuration state, so decoding the same text twice is
// not neutral.
std::string TKitPosPrinter::DecodificarTags(const std::string& texto) {
    std::string s = texto;
    dialeto_->AntesDecodificar(s);
    s = tags_.DecodificarTagsFormatacao(s);
    dialeto_->DepoisDecodificar(s);
    return s;
}

void TKitPosPrinter::Imprimir(const std::string& texto, bool pulaLinha, bool decodificarTags, bool codificarPagina,
                              int copias) {
    // Puts back the earlier value rather than false, so a nested call does not drop the guard of
    // the outer one. The destructor also runs when an exception leaves the method.
    struct Guarda {
        bool& b;
        bool antes;
        explicit Guarda(bool& v) : b(v), antes(v) { b = true; }
        ~Guarda() { b = antes; }
    } guarda(imprimindoBuffer_);
    std::string s;
    try {
        // When the printer manages the port itself, it activates on demand; otherwise the caller
        // must have called Ativar first.
        if (!ControlePorta && !ativo_) throw EPosPrinterException("Não está Ativo");
        if (!ativo_) Ativar();
        if (VerificarImpressora) {
            TKitPosPrinterStatus st = LerStatusImpressora(1);
            std::string falha;
            // Only one cause is reported, in this order: with the cover open and the paper out,
            // the message names the cover.
            if (st.Contem(S::stTampaAberta)) falha = "com Tampa Aberta";
            else if (st.Contem(S::stSemPapel)) falha = "Sem Papel";
            else if (st.Contem(S::stOffLine)) falha = "Desligada";
            else if (st.Contem(S::stErro)) falha = "em Erro";
            if (!falha.empty()) throw EPosPrinterException("Impressora " + falha);
        }
        const auto& linhas = Buffer.Linhas();
        size_t total = texto.size();
        for (const auto& l : linhas) total += l.size() + 1;
        s.reserve(total);
        for (size_t i = 0; i < linhas.size(); ++i) {
            if (i) s += dialeto_->Cmd.PuloDeLinha;
            s += linhas[i];
        }
        s += texto;
        // From here the text lives only in s. If sending fails later, the document is not in the
        // buffer any more and the caller has to supply it again.
        Buffer.Clear();

        GravarLog("Imprimir, Copias:" + std::to_string(copias) + ", DecodificarTags:" + (decodificarTags ? "SIM" : "NAO") +
                  ", TraduzirTags:" + (tags_.TraduzirTags ? "SIM" : "NAO"));
        GravarLog(s, true);

        // Must come before the tags are decoded. The decoded text holds raw command bytes, and a
        // code page conversion would damage them.
        if (codificarPagina) s = CodificarPaginaDeCodigo(s);
        const std::string& lf = dialeto_->Cmd.PuloDeLinha;
        if (s.find('\r') != std::string::npos || lf != "\n") {
            // The CR LF pair goes first: with "\n" as the target, "a\r\nb" becomes "a\nb", whereas
            // replacing the lone CR first would leave two breaks. The test above skips this work
            // when the text already has the right form.
            s = ReplaceAll(std::move(s), "\r\n", lf);
            s = ReplaceAll(std::move(s), "\r", lf);
            s = ReplaceAll(std::move(s), "\n", lf);
        }
        if (pulaLinha) s += lf;
        if (decodificarTags) s = DecodificarTags(s);
    } catch (...) {
        // Half a document must not go out in front of the next one.
        Buffer.Clear();
        throw;
    }
    // The tags were decoded once, so each copy is the same bytes. With zero or fewer copies
    // nothing is sent, although the buffer has been emptied.
    for (int i = 0; i < copias; ++i) EnviarStringDevice(s);
}

void TKitPosPrinter::ImprimirLinha(const std::string& texto) { Imprimir(texto, true, true, true, 1); }

void TKitPosPrinter::ImprimirCmd(const std::string& cmd) {
    // Lines waiting in the buffer were written before this command, so they go out first; a cut
    // sent ahead of them would separate the wrong text. The command itself is sent raw, with no
    // code page or tag step.
    if (Buffer.Count() > 0) Imprimir("", false, true, true, 1);
    if (!cmd.empty()) EnviarStringDevice(cmd);
}

void TKitPosPrinter::EnviarComando(const std::string& bytes) { ImprimirCmd(bytes); }

void TKitPosPrinter::EnviarStringDevice(std::string bytes) {
    if (bytes.empty()) return;
    try {
        if (!Device.Ativo()) {
            GravarLog("Ativando a porta: " + Device.Porta());
            Device.Ativar();
        }
        // The initialisation goes in front of the first bytes sent. It is left out when the bytes
        // already contain it, or when the dialect has none. A lone Zera command goes out without
        // it and leaves the flag false, so the command after it carries the initialisation.
        if (!inicializada_) {
            std::string ini = dialeto_->ComandoInicializa();
            if (ini.empty() || bytes.find(ini) != std::string::npos) {
                inicializada_ = true;
            } else if (bytes != dialeto_->Cmd.Zera) {
                GravarLog("EnviarStringDevice - Inicializando: " + ini, true);
                bytes = ini + bytes;
                inicializada_ = true;
            }
        }
        bool tratado = false;
        // The hook gets the bytes with the initialisation already in them. Setting tratado means
        // it has delivered them, and nothing is written to the device.
        if (OnEnviarStringDevice) OnEnviarStringDevice(bytes, tratado);
        if (tratado) {
            GravarLog("OnEnviarStringDevice(" + bytes + ")", true);
        } else {
            GravarLog("EnviarStringDevice(" + bytes + ")", true);
            Device.EnviaString(bytes);
        }
    } catch (...) {
        // With a port managed per send, a failure must still release it. An error while closing is
        // swallowed so that the caller gets the original exception.
        if (ControlePorta) {
            GravarLog("Desativando a porta: " + Device.Porta());
            try {
                Device.Desativar();
            } catch (...) {
            }
            if (Device.Tipo() != TKitDeviceTipo::dtSerial) inicializada_ = false;
        }
        throw;
    }
    if (ControlePorta) {
        GravarLog("Desativando a porta: " + Device.Porta());
        Device.Desativar();
        // On ports other than serial, the next send opens the port anew and starts with the
        // initialisation again; a serial port keeps it as done.
        if (Device.Tipo() != TKitDeviceTipo::dtSerial) inicializada_ = false;
    }
}

void TKitPosPrinter::Pausa(int ms) const {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void TKitPosPrinter::Zerar() {
    GravarLog("Zerar");
    // The order matters: the buffer is printed and the printer cleared, then the flag and the font
    // record are reset to match, and Inicializar sends the dialect's setup last. The font record
    // keeps only ftNormal, if it was set.
    EnviarComando(dialeto_->Cmd.Zera);
    inicializada_ = false;
    fonte_ = fonte_.Contem(F::ftNormal) ? TKitPosFonte{F::ftNormal} : TKitPosFonte{};
    Inicializar();
}

void TKitPosPrinter::Inicializar() {
    GravarLog("Inicializar");
    EnviarComando(dialeto_->ComandoInicializa());
    inicializada_ = true;
}

void TKitPosPrinter::Reset() {
    GravarLog("Reset");
    EnviarComando(dialeto_->Cmd.Zera);
    // Unlike Zerar, no initialisation is sent here; the cleared flag leaves it to the next send.
    // Font B also survives in the font record, which Zerar drops.
    inicializada_ = false;
    TKitPosFonte f;
    if (fonte_.Contem(F::ftNormal)) f.Incluir(F::ftNormal);
    if (fonte_.Contem(F::ftFonteB)) f.Incluir(F::ftFonteB);
    fonte_ = f;
}

void TKitPosPrinter::PularLinhas(int numLinhas) {
    GravarLog("PularLinhas(" + std::to_string(numLinhas) + ")");
    // Zero stands for the configured LinhasEntreCupons, not for feeding nothing.
    EnviarComando(dialeto_->ComandoPuloLinhas(numLinhas == 0 ? LinhasEntreCupons : numLinhas));
}

void TKitPosPrinter::CortarPapel(bool parcial) {
    GravarLog(std::string("CortarPapel(") + (parcial ? "Parcial" : "Total") + ")");
    EnviarComando(parcial ? dialeto_->Cmd.CorteParcial : dialeto_->Cmd.CorteTotal);
    Pausa(PausaAposComandoMs);
}

void TKitPosPrinter::AbrirGaveta(int numGaveta) {
    GravarLog("AbrirGaveta");
    EnviarComando(dialeto_->ComandoGaveta(numGaveta));
    Pausa(PausaAposComandoMs);
}

TKitPosPrinterStatus TKitPosPrinter::LerStatusImpressora(int tentativas) {
    if (tentativas < 1) tentativas = 1;
    GravarLog("LerStatusImpressora( " + std::to_string(tentativas) + " )");
    TKitPosPrinterStatus st;
    if (!PodeLerDaPorta()) {
        st.Incluir(S::stApenasEscrita);
    } else {
        const bool eraAtivo = ativo_;
        // Returns the port to the state it was found in. A printer that was inactive is fully
        // deactivated, while an active one that manages its port closes only the device and stays
        // active.
        auto restaura = [&] {
            if (!eraAtivo) Desativar();
            else if (ControlePorta) Device.Desativar();
        };
        try {
            Ativar();
            // Ativar returns at once when the printer is already active, but the device may have
            // been closed after the last send, so it is opened separately.
            Device.Ativar();
            for (int i = 0; i < tentativas; ++i) {
                // Each attempt starts from an empty status, so flags from a failed reading do not
                // mix with those of the next. The loop ends at the first reading without
                // stErroLeitura.
                st = TKitPosPrinterStatus{};
                dialeto_->LerStatus(st);
                if (!st.Contem(S::stErroLeitura)) break;
            }
            // For drawers whose sensor reports the opposite level, the flag is flipped, so callers
            // can always read stGavetaAberta as open.
            if (ConfigGaveta.SinalInvertido) {
                if (st.Contem(S::stGavetaAberta)) st.Excluir(S::stGavetaAberta);
                else st.Incluir(S::stGavetaAberta);
            }
        } catch (...) {
            restaura();
            throw;
        }
        restaura();
    }
    std::string nomes;
    // The loop takes stBOF as the last value of the enum; a status added after it would be missing
    // from this log line.
    for (int i = 0; i <= static_cast<int>(S::stBOF); ++i)
        if (st.Contem(static_cast<S>(i))) nomes += (nomes.empty() ? "" : ", ") + StatusNome(static_cast<S>(i));
    GravarLog("   Status: " + nomes);
    return st;
}

std::string TKitPosPrinter::LerInfoImpressora() {
    GravarLog("LerInfoImpressora");
    if (!PodeLerDaPorta())
        throw EPosPrinterException("Leitura de Informações não disponível na porta: " + DeviceTipoNome(Device.Tipo()));
    // Follows the same open, read and restore pattern as LerStatusImpressora, but an unreadable
    // port is an exception here rather than a status flag.
    const bool eraAtivo = ativo_;
    auto restaura = [&] {
        if (!eraAtivo) Desativar();
        else if (ControlePorta) Device.Desativar();
    };
    std::string r;
    try {
        Ativar();
        Device.Ativar();
        r = dialeto_->LerInfo();
        if (!r.empty()) GravarLog("   " + r);
    } catch (...) {
        restaura();
        throw;
    }
    restaura();
    return r;
}

void TKitPosPrinter::LerCapacidades() {
    if (!PodeLerDaPorta()) {
        // -1 records that the port cannot be read, so the question is not asked again. Callers
        // must tell it from 0, which means the printer answered without the feature.
        temGuilhotina_ = temCheque_ = temAutenticacao_ = temMICR_ = -1;
        return;
    }
    std::string info = LerInfoImpressora();
    // Looks through the "name=value" lines for one that starts with the name. A missing name or a
    // value that is not a number gives 0.
    auto valor = [&](const std::string& nome) {
        size_t ini = 0;
        while (ini <= info.size()) {
            size_t fim = info.find('\n', ini);
            if (fim == std::string::npos) fim = info.size();
            std::string l = info.substr(ini, fim - ini);
            if (!l.empty() && l.back() == '\r') l.pop_back();
            if (l.rfind(nome + "=", 0) == 0) return ParaInt(l.substr(nome.size() + 1), 0);
            ini = fim + 1;
        }
        return 0;
    };
    // Stored only after LerInfoImpressora has returned, because activating and deactivating inside
    // it both put the four fields back to -2.
    temGuilhotina_ = valor("Guilhotina");
    temCheque_ = valor("Cheque");
    temAutenticacao_ = valor("Autenticacao");
    temMICR_ = valor(" MICR");
}

int TKitPosPrinter::TemGuilhotina() {
    if (temGuilhotina_ == -2) LerCapacidades();
    return temGuilhotina_;
}
int TKitPosPrinter::TemCheque() {
    if (temCheque_ == -2) LerCapacidades();
    return temCheque_;
}
int TKitPosPrinter::TemAutenticacao() {
    if (temAutenticacao_ == -2) LerCapacidades();
    return temAutenticacao_;
}
int TKitPosPrinter::TemMICR() {
    if (temMICR_ == -2) LerCapacidades();
    return temMICR_;
}

std::string TKitPosPrinter::TxRx(const std::string& cmd, uint8_t bytesToRead, int timeOut, bool waitForTerminator) {
    // Drops bytes left from an earlier exchange, which would otherwise be taken as the start of
    // this answer. The method does not open the port; it must be open already.
    Device.LimpaBuffer();
    GravarLog("TX -> " + cmd, true);
    int to = timeOut > 0 ? timeOut : Device.TimeOut;
    if (Device.Tipo() == TKitDeviceTipo::dtTCP) to = std::max(to, 1500);
    // Both device settings are changed for this exchange only and are put back on the normal and
    // the exception path alike. On TCP the wait is raised to at least 1500 ms, even when the
    // caller asks for less.
    const int toAntes = Device.TimeOut, intervaloAntes = Device.IntervaloBytes;
    Device.TimeOut = to;
    Device.IntervaloBytes = 0;
    std::string r;
    try {
        if (!cmd.empty()) {
            Device.EnviaString(cmd);
            Pausa(10);
        }
        // bytesToRead has three meanings: with waitForTerminator it is the code of the closing
        // character, as zero it asks for whatever is available, and otherwise it is the number of
        // bytes expected.
        if (waitForTerminator) r = Device.LeAteTerminador(to, std::string(1, static_cast<char>(bytesToRead)));
        else if (bytesToRead == 0) r = Device.LeDisponivel(to);
        else r = Device.LeString(to, bytesToRead);
    } catch (...) {
        Device.TimeOut = toAntes;
        Device.IntervaloBytes = intervaloAntes;
        throw;
    }
    Device.TimeOut = toAntes;
    Device.IntervaloBytes = intervaloAntes;
    GravarLog("RX <- " + r, true);
    return r;
}

bool TKitPosPrinter::ValidaLogoBmp(const std::string& pathLogo) const {
    std::string nome = Trim(pathLogo);
    if (nome.empty()) return false;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(nome, ec)) return false;
    std::ifstream f(nome, std::ios::binary);
    std::string cab(30, '\0');
    f.read(cab.data(), 30);
    // Cut to what was actually read, so that a file shorter than 30 bytes is judged by its real
    // content and not by the zero padding.
    cab.resize(static_cast<size_t>(f.gcount()));
    return EhBMPMonocromatico(cab, true);
}

void TKitPosPrinter::ImprimirImagemArquivo(const std::string& arquivoBMP) {
    std::string log = "ImprimirImagemArquivo( " + arquivoBMP + " )";
    // A file that fails the check is only logged, so a missing logo does not interrupt the
    // document. The stream and raster versions make no such check.
    if (!ValidaLogoBmp(arquivoBMP)) {
        GravarLog(log + " é inválido");
        return;
    }
    GravarLog(log);
    EnviarComando(dialeto_->ComandoImprimirImagemArquivo(arquivoBMP));
}

void TKitPosPrinter::ImprimirImagemStream(const std::string& bmpStream) {
    GravarLog("ImprimirImagemStream( " + std::to_string(bmpStream.size()) + " bytes )");
    EnviarComando(dialeto_->ComandoImprimirImagemStream(bmpStream));
}

void TKitPosPrinter::ImprimirImagemRasterStr(const std::string& raster, int w, int h) {
    GravarLog("ImprimirImagemRasterStr( " + std::to_string(raster.size()) + " bytes, " + std::to_string(w) + ", " +
              std::to_string(h) + " )");
    EnviarComando(dialeto_->ComandoImprimirImagemRasterStr(raster, w, h));
}

void TKitPosPrinter::ImprimirLogo(int kc1, int kc2, int fatorX, int fatorY) {
    GravarLog("ImprimirLogo( " + std::to_string(kc1) + ", " + std::to_string(kc2) + ", " + std::to_string(fatorX) +
              ", " + std::to_string(fatorY) + " )");
    // A negative argument keeps the configured value. Any other is stored in ConfigLogo and stays
    // in force for later logo commands and logo tags, not just for this call.
    if (kc1 >= 0) ConfigLogo.KeyCode1 = static_cast<uint8_t>(kc1);
    if (kc2 >= 0) ConfigLogo.KeyCode2 = static_cast<uint8_t>(kc2);
    if (fatorX >= 0) ConfigLogo.FatorX = static_cast<uint8_t>(fatorX);
    if (fatorY >= 0) ConfigLogo.FatorY = static_cast<uint8_t>(fatorY);
    EnviarComando(dialeto_->ComandoLogo());
}

void TKitPosPrinter::GravarLogoArquivo(const std::string& arquivoBMP, int kc1, int kc2) {
    GravarLog("GravarLogoArquivo( " + arquivoBMP + ", " + std::to_string(kc1) + ", " + std::to_string(kc2) + " )");
    if (kc1 >= 0) ConfigLogo.KeyCode1 = static_cast<uint8_t>(kc1);
    if (kc2 >= 0) ConfigLogo.KeyCode2 = static_cast<uint8_t>(kc2);
    EnviarComando(dialeto_->ComandoGravarLogoArquivo(arquivoBMP));
}

void TKitPosPrinter::GravarLogoStream(const std::string& bmpStream, int kc1, int kc2) {
    GravarLog("GravarLogoStream( " + std::to_string(bmpStream.size()) + " bytes, " + std::to_string(kc1) + ", " +
              std::to_string(kc2) + " )");
    if (kc1 >= 0) ConfigLogo.KeyCode1 = static_cast<uint8_t>(kc1);
    if (kc2 >= 0) ConfigLogo.KeyCode2 = static_cast<uint8_t>(kc2);
    EnviarComando(dialeto_->ComandoGravarLogoStream(bmpStream));
}

void TKitPosPrinter::ApagarLogo(int kc1, int kc2) {
    GravarLog("ApagarLogo( " + std::to_string(kc1) + ", " + std::to_string(kc2) + " )");
    if (kc1 >= 0) ConfigLogo.KeyCode1 = static_cast<uint8_t>(kc1);
    if (kc2 >= 0) ConfigLogo.KeyCode2 = static_cast<uint8_t>(kc2);
    EnviarComando(dialeto_->ComandoApagarLogo());
}

int TKitPosPrinter::CalcularAlturaTexto(int linhas) const {
    // A spacing of zero counts as 60 dots. Ten lines take 620 dots at zero and 320 dots at a
    // spacing of 30.
    int esp = EspacoEntreLinhas == 0 ? 60 : EspacoEntreLinhas;
    return linhas * (esp + 2);
}

int TKitPosPrinter::CalcularLinhasAltura(int altura) const {
    // Rounds to the nearest line instead of cutting: at a spacing of 30, a height of 100 gives 100
    // / 32 = 3.1, so 3 lines. An exact half goes to the even number in the default rounding mode,
    // so 80 gives 2.
    return static_cast<int>(std::nearbyint(static_cast<double>(altura) / (EspacoEntreLinhas + 2)));
}

int TKitPosPrinter::CalcularAlturaQRCodeAlfaNumM(const std::string& dados) const {
    static const int limites[] = {20, 38, 61, 90, 122, 154, 178, 221, 262, 311, 366, 419, 483, 528, 600};
    const int n = static_cast<int>(dados.size());
    int modulos = 21;
    for (int lim : limites) {
        // The limits are exclusive, and each step adds 4 modules. Up to 19 characters give (21 +
        // 10) * 8 = 248, and 20 characters give (25 + 10) * 8 = 280. From 600 characters on, no
        // limit matches and the exception follows.
        if (n < lim) return (modulos + 10) * 8;
        modulos += 4;
    }
    throw EPosPrinterException("QRCode muito grande");
}

std::string TKitPosPrinter::AjustarCodBarras(const std::string& codigo, const std::string& tagIn) const {
    const std::string tag = pdv::LowerCase(tagIn);
    std::string r;
    // Brings the digits to exactly n, with zeros on the left or by cutting on the right. For
    // ean13, "123" becomes "000000000123", and a full 13-digit code loses its last digit, the
    // check digit.
    auto digitosTam = [&](size_t n) {
        std::string d = pdv::OnlyNumber(codigo);
        if (d.size() > n) d = d.substr(0, n);
        return std::string(n - d.size(), '0') + d;
    };
    if (tag == "<ean13>") r = digitosTam(12);
    else if (tag == "<ean8>") r = digitosTam(7);
    else if (tag == "<upca>") r = digitosTam(11);
    else if (tag == "<upce>" || tag == "<std>" || tag == "<code11>" || tag == "<msi>" || tag == "<code128c>")
        r = pdv::OnlyNumber(codigo);
    else if (tag == "<inter>") {
        r = pdv::OnlyNumber(codigo);
        // Interleaved codes encode digits in pairs, so an odd count gets a leading zero: "123"
        // becomes "0123".
        if (r.size() % 2) r = "0" + r;
    } else if (tag == "<code39>") {
        // Characters outside the code's set are dropped, not replaced. Lower case letters are
        // among them, so "ab12" becomes "12".
        for (char c : codigo)
            if (c == ' ' || c == '$' || c == '%' || c == '*' || c == '+' || c == '-' || c == '.' || c == '/' ||
                (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
                r += c;
    } else if (tag == "<code93>") {
        for (char c : codigo)
            if (static_cast<unsigned char>(c) < 128) r += c;
    } else if (tag == "<codabar>") {
        for (char c : codigo)
            if (c == '$' || c == '+' || c == '-' || c == '.' || c == '/' || c == ':' || (c >= '0' && c <= '9') ||
                (c >= 'A' && c <= 'D') || (c >= 'a' && c <= 'd'))
                r += c;
    } else {
        r = codigo;
    }
    if (r.size() > 255) r.resize(255);
    return r;
}

std::string TKitPosPrinter::ConfigurarRegiaoModoPagina(int esquerda, int topo, int altura, int largura,
                                                       TKitPosDirecao dir) const {
    auto bloco = [](const std::string& nome, int v) { return "<" + nome + ">" + std::to_string(v) + "</" + nome + ">"; };
    // Returns tag text, not printer commands; nothing changes until it is printed. The
    // mp_configurar tag has to come last because the blocks before it only store values, which
    // that tag then turns into one command.
    return bloco("mp_direcao", static_cast<int>(dir)) + bloco("mp_esquerda", esquerda) + bloco("mp_topo", topo) +
           bloco("mp_altura", altura) + bloco("mp_largura", largura) + bloco("mp_espaco", EspacoEntreLinhas) +
           "</mp_configurar>";
}

void TKitPosPrinter::ImprimirTags() {
    GravarLog("ImprimirTags");
    std::vector<std::string> l;
    RetornarTags(l, true);
    // The list sits inside ignorar_tags so that the tag names are printed as text and not carried
    // out. The reset and condensed font come before it and the full cut after it, where they still
    // take effect.
    l.insert(l.begin(), "</zera><c><ignorar_tags>");
    l.push_back("</ignorar_tags>");
    l.push_back("</corte_total>");
    Buffer.SetLinhas(std::move(l));
    Imprimir("");
}

// Simple tags: the output (unless the dialect gave its own) and the state change.
std::string TKitPosPrinter::TraduzirTagPadrao(const std::string& tag) {
    // Records the font as well as returning its command, because Colunas reads the record to size
    // the ruled lines and aligned blocks that follow.
    auto fonte = [&](F f, bool ligar) {
        std::string r = dialeto_->ComandoFonte(f, ligar);
        if (ligar) fonte_.Incluir(f);
        else fonte_.Excluir(f);
        return r;
    };
    const auto& cmd = dialeto_->Cmd;
    auto corte = [&](bool parcial) {
        // The lines are fed even when CortaPapel is off, which leaves room to tear the paper by
        // hand.
        std::string r = dialeto_->ComandoPuloLinhas(LinhasEntreCupons);
        if (CortaPapel) r += parcial ? cmd.CorteParcial : cmd.CorteTotal;
        return r;
    };
    auto limpaFontes = [&] {
        TKitPosFonte f;
        if (fonte_.Contem(F::ftNormal)) f.Incluir(F::ftNormal);
        if (fonte_.Contem(F::ftFonteB)) f.Incluir(F::ftFonteB);
        fonte_ = f;
    };
    // The shortest tag has one letter between its brackets. Anything shorter would make the length
    // calculated below wrap around.
    if (tag.size() < 3) return {};
    const bool fecha = tag[1] == '/';
    const std::string nome = tag.substr(fecha ? 2 : 1, tag.size() - (fecha ? 3 : 2));
    if (nome == "e") return fonte(F::ftExpandido, !fecha);
    if (nome == "a") return fonte(F::ftAlturaDupla, !fecha);
    if (nome == "n") return fonte(F::ftNegrito, !fecha);
    if (nome == "s") return fonte(F::ftSublinhado, !fecha);
    if (nome == "c") return fonte(F::ftCondensado, !fecha);
    if (nome == "i") return fonte(F::ftItalico, !fecha);
    if (nome == "in") return fonte(F::ftInvertido, !fecha);
    if (nome == "fb") return fonte(F::ftFonteB, true);
    if (nome == "fa") return fonte(F::ftFonteB, false);
    if (nome == "fn") {
        fonte_ = fonte_.Contem(F::ftNormal) ? TKitPosFonte{F::ftNormal} : TKitPosFonte{};
        return cmd.FonteNormal;
    }
    if (nome == "ae") {
        alinhamento_ = TKitPosTipoAlinhamento::alEsquerda;
        return cmd.AlinhadoEsquerda;
    }
    if (nome == "ce") {
        alinhamento_ = TKitPosTipoAlinhamento::alCentro;
        return cmd.AlinhadoCentro;
    }
    if (nome == "ad") {
        alinhamento_ = TKitPosTipoAlinhamento::alDireita;
        return cmd.AlinhadoDireita;
    }
    // The width follows the font in force at this point of the text. The lower bound of zero keeps
    // a negative column count from becoming a huge unsigned length.
    if (nome == "linha_simples") return std::string(static_cast<size_t>(std::max(0, Colunas())), '-');
    if (nome == "linha_dupla") return std::string(static_cast<size_t>(std::max(0, Colunas())), '=');
    if (nome == "pular_linhas") return dialeto_->ComandoPuloLinhas(LinhasEntreCupons);
    if (nome == "logo") return ConfigLogo.IgnorarLogo ? std::string() : dialeto_->ComandoLogo();
    if (nome == "corte_parcial") return corte(true);
    if (nome == "corte_total") return corte(false);
    if (nome == "corte") return corte(TipoCorte == TKitPosTipoCorte::ctParcial);
    if (nome == "abre_gaveta") return dialeto_->ComandoGaveta(1);
    if (nome == "beep") return cmd.Beep;
    if (nome == "zera") {
        std::string r = cmd.Zera + dialeto_->ComandoInicializa();
        // The returned bytes already carry the initialisation, so the next send must not add it
        // again. The font record is reduced to match the cleared printer.
        inicializada_ = true;
        limpaFontes();
        return r;
    }
    if (nome == "reset") {
        inicializada_ = false;
        limpaFontes();
        return cmd.Zera;
    }
    if (nome == "lf") return dialeto_->ComandoPuloLinhas(1);
    if (nome == "cr") return "\r";
    if (nome == "mp" && !fecha) {
        modoPagina_ = true;
        return cmd.LigaModoPagina;
    }
    if (nome == "mp") {
        modoPagina_ = false;
        // The page has to be printed before page mode is left, which is why the closing tag
        // returns the two commands in this order.
        return cmd.ImprimePagina + cmd.DesligaModoPagina;
    }
    if (nome == "mp_imprimir") return cmd.ImprimePagina;
    if (nome == "mp_configurar") return dialeto_->ComandoConfiguraModoPagina();
    return {};
}

void TKitPosPrinter::TraduzirTagHandler(const std::string& tag, std::string& traduzida) {
    if (dialeto_->TagNaoSuportada(tag)) {
        traduzida.clear();
    } else {
        std::string propria;
        const bool tratada = dialeto_->TraduzirTag(tag, propria);
        // Runs even when the dialect has given its own translation, because it also updates the
        // font, alignment and page mode. Its text is then discarded. Skipping the call would leave
        // Colunas working with an outdated font.
        std::string padrao = TraduzirTagPadrao(tag);
        traduzida = tratada ? propria : padrao;
    }
    GravarLog("TraduzirTag(" + tag + ") -> " + traduzida, true);
}

std::string TKitPosPrinter::ImagemDoBloco(const std::string& conteudoIn) {
    const std::string conteudo = Trim(conteudoIn);
    if (conteudo.empty()) return {};
    const std::string inicio = conteudo.substr(0, 10);
    // This test comes before the Base64 one because zeros and ones are also Base64 characters. The
    // first ten characters decide; each line that is not blank then becomes one row of dots.
    // Content that fits neither form is taken as a file name.
    if (inicio.find_first_not_of("01") == std::string::npos) {
        TStringList linhas;
        size_t ini = 0;
        while (ini <= conteudo.size()) {
            size_t fim = conteudo.find_first_of("\r\n", ini);
            if (fim == std::string::npos) fim = conteudo.size();
            std::string l = Trim(conteudo.substr(ini, fim - ini));
            if (!l.empty()) linhas.push_back(l);
            ini = fim + 1;
        }
        int w = 0, h = 0;
        std::string raster;
        AscIIParaRasterStr(linhas, w, h, raster);
        if (w > 0 && h > 0) return dialeto_->ComandoImprimirImagemRasterStr(raster, w, h);
        return {};
    }
    if (pdv::IsBase64(conteudo)) return dialeto_->ComandoImprimirImagemStream(*pdv::DecodeBase64(conteudo));
    // A file name: only pictures inside the configured images folder.
    namespace fs = std::filesystem;
    std::error_code ec;
    if (PastaImagens.empty())
        throw EPosPrinterException("Arquivo de imagem fora da pasta de imagens: " + conteudo);
    // Folder and file are both brought to canonical form before they are compared, so ".." steps
    // and symbolic links are resolved first.
    fs::path pasta = fs::weakly_canonical(fs::absolute(PastaImagens, ec), ec);
    // The document was re-encoded for the printer before its tags were read;
    // the file system names files in UTF-8.
    const std::string nome = EhUtf8Valido(conteudo) ? conteudo : ConverterDePaginaCodigo(conteudo, PaginaDeCodigo);
    fs::path p = nome;
    if (p.is_relative()) p = pasta / p;
    fs::path arq = fs::weakly_canonical(p, ec);
    // Compares whole path components, not characters, so a folder named "img2" does not count as
    // inside "img". Reaching the end of the file path means that it names the folder itself, which
    // is refused too. An absolute path passes only if it lies inside the folder.
    auto [fimPasta, fimArq] = std::mismatch(pasta.begin(), pasta.end(), arq.begin(), arq.end());
    if (ec || fimPasta != pasta.end() || fimArq == arq.end())
        throw EPosPrinterException("Arquivo de imagem fora da pasta de imagens: " + conteudo);
    return dialeto_->ComandoImprimirImagemArquivo(arq.string());
}

std::string TKitPosPrinter::TraduzirTagBlocoPadrao(const std::string& tag, const std::string& conteudo) {
    const int colunas = std::max(0, Colunas());
    const size_t c = static_cast<size_t>(colunas);
    // Aligned blocks fill exactly one line of the current font: longer content is cut and shorter
    // content is padded with spaces. Lengths are counted in bytes.
    if (tag == "<ae>") {
        std::string r = conteudo.substr(0, c);
        r.resize(c, ' ');
        return r;
    }
    if (tag == "<ad>") {
        std::string r = conteudo.substr(0, c);
        return std::string(c - r.size(), ' ') + r;
    }
    if (tag == "<ce>") {
        std::string r = conteudo.substr(0, c);
        // An odd remainder goes to the right: 11 characters in 48 columns get 18 spaces before and
        // 19 after.
        std::string s = std::string((c - r.size()) / 2, ' ') + r;
        s.resize(c, ' ');
        return s;
    }
    if (tag == "<abre_gaveta>") return dialeto_->ComandoGaveta(ParaInt(conteudo, 1));
    if (tag == "<qrcode>") return dialeto_->ComandoQrCode(conteudo);
    static const char* barras[] = {"<ean8>",  "<ean13>", "<std>",     "<inter>",   "<code11>",
                                   "<code39>", "<code93>", "<code128>", "<upca>",   "<upce>",
                                   "<codabar>", "<msi>",  "<code128a>", "<code128b>", "<code128c>"};
    for (const char* b : barras)
        if (tag == b) return dialeto_->ComandoCodBarras(tag, AjustarCodBarras(conteudo, tag));
    if (tag == "<bmp>") return ImagemDoBloco(conteudo);
    // These tags print nothing; they change the configuration for what follows and keep it changed
    // after the document. The current value serves as the default, so unreadable content leaves
    // the setting as it was.
    if (tag == "<qrcode_tipo>") ConfigQRCode.SetTipo(ParaInt(conteudo, ConfigQRCode.Tipo()));
    else if (tag == "<qrcode_largura>") ConfigQRCode.SetLarguraModulo(ParaInt(conteudo, ConfigQRCode.LarguraModulo()));
    else if (tag == "<qrcode_error>") ConfigQRCode.SetErrorLevel(ParaInt(conteudo, ConfigQRCode.ErrorLevel()));
    else if (tag == "<barra_mostrar>") ConfigBarras.MostrarCodigo = ParaBool(conteudo, ConfigBarras.MostrarCodigo);
    else if (tag == "<barra_largura>") ConfigBarras.LarguraLinha = ParaInt(conteudo, ConfigBarras.LarguraLinha);
    else if (tag == "<barra_altura>") ConfigBarras.Altura = ParaInt(conteudo, ConfigBarras.Altura);
    else if (tag == "<logo_imprimir>") ConfigLogo.IgnorarLogo = !ParaBool(conteudo, !ConfigLogo.IgnorarLogo);
    else if (tag == "<logo_kc1>") ConfigLogo.KeyCode1 = static_cast<uint8_t>(ParaInt(conteudo, ConfigLogo.KeyCode1));
    else if (tag == "<logo_kc2>") ConfigLogo.KeyCode2 = static_cast<uint8_t>(ParaInt(conteudo, ConfigLogo.KeyCode2));
    else if (tag == "<logo_fatorx>") ConfigLogo.FatorX = static_cast<uint8_t>(ParaInt(conteudo, ConfigLogo.FatorX));
    else if (tag == "<logo_fatory>") ConfigLogo.FatorY = static_cast<uint8_t>(ParaInt(conteudo, ConfigLogo.FatorY));
    else if (tag == "<mp_direcao>") {
        // A number outside 0 to 3 falls back to left to right, so the cast yields only a direction
        // from that range.
        int d = ParaInt(conteudo, 0);
        ConfigModoPagina.Direcao = d >= 0 && d <= 3 ? static_cast<TKitPosDirecao>(d) : TKitPosDirecao::dirEsquerdaParaDireita;
    } else if (tag == "<mp_esquerda>") ConfigModoPagina.Esquerda = ParaInt(conteudo, ConfigModoPagina.Esquerda);
    else if (tag == "<mp_topo>") ConfigModoPagina.Topo = ParaInt(conteudo, ConfigModoPagina.Topo);
    else if (tag == "<mp_largura>") ConfigModoPagina.Largura = ParaInt(conteudo, ConfigModoPagina.Largura);
    else if (tag == "<mp_altura>") ConfigModoPagina.Altura = ParaInt(conteudo, ConfigModoPagina.Altura);
    else if (tag == "<mp_espaco>")
        ConfigModoPagina.EspacoEntreLinhas = static_cast<uint8_t>(ParaInt(conteudo, ConfigModoPagina.EspacoEntreLinhas));
    else if (tag == "<mp_pos>") {
        // Unlike the region tags, this one returns a command at once. "10,20" moves to X 10 and Y
        // 20; without a comma the whole text is X and Y is 0.
        size_t v = conteudo.find(',');
        TPoint p;
        p.X = ParaInt(v == std::string::npos ? conteudo : conteudo.substr(0, v), 0);
        p.Y = v == std::string::npos ? 0 : ParaInt(conteudo.substr(v + 1), 0);
        return dialeto_->ComandoPosicionaModoPagina(p);
    } else if (tag == "<ignorar_tags>") return conteudo;
    return {};
}

void TKitPosPrinter::TraduzirTagBlocoHandler(const std::string& tag, const std::string& conteudo,
                                             std::string& traduzido) {
    if (dialeto_->TagNaoSuportada(tag)) {
        // The content of an unsupported block is still printed, only without its effect, whereas
        // an unsupported simple tag yields nothing.
        traduzido = conteudo;
    } else {
        std::string proprio;
        // The standard translation is skipped when the dialect handles the block, unlike for
        // simple tags. A dialect that takes over a configuration tag must therefore store the
        // value itself.
        if (dialeto_->TraduzirTagBloco(tag, conteudo, proprio)) traduzido = proprio;
        else traduzido = TraduzirTagBlocoPadrao(tag, conteudo);
    }
    GravarLog("TraduzirTagBloco(" + tag + ", " + conteudo + ") -> " + traduzido, true);
}

}  // namespace pdv::peripherals

namespace pdv::peripherals {

// Layout units to dots of the cheque station (about 5.65 dots per unit
// across and 6.2 along), measured from the far edge of the cheque.
std::string TKitPosPrinter::TextoPosicaoCheque(TPoint p, const std::string& texto) {
    // With the default size of 154 by 93, the position 43,63 gives (154 - 43) * 565 / 100 = 627
    // and (93 - 63) * 62 / 10 = 186. A position beyond the cheque counts as one unit, so X 165
    // gives 5 dots. The upper bound keeps the result within 16 bits.
    auto dots = [](std::int64_t dim, std::int64_t pos, std::int64_t num, std::int64_t den) {
        std::int64_t d = std::max<std::int64_t>(dim - pos, 1);
        return static_cast<int>(std::min<std::int64_t>(d * num / den, 0xFFFF));
    };
    const TPoint& dim = cheques_.Dimensao;
    TPoint dots_{dots(dim.X, p.X, 565, 100), dots(dim.Y, p.Y, 62, 10)};
    // The text is escaped before decoding, so anything in a payee's name that looks like a tag is
    // printed as written.
    return dialeto_->ComandoPosicionaModoPagina(dots_) + DecodificarTags(CodificarPaginaDeCodigo(EscaparTags(texto))) +
           dialeto_->Cmd.PuloDeLinha;
}

std::string TKitPosPrinter::PaginaCheque() {
    // Overwrites the shared page mode configuration and does not restore it, so a document that
    // uses page mode after a cheque has to set its own region.
    ConfigModoPagina.EspacoEntreLinhas = 0;
    ConfigModoPagina.Direcao = TKitPosDirecao::dirBaixoParaTopo;
    ConfigModoPagina.Esquerda = 0;
    ConfigModoPagina.Topo = 0;
    ConfigModoPagina.Largura = 540;
    ConfigModoPagina.Altura = 858;
    return dialeto_->Cmd.LigaModoPagina + dialeto_->ComandoConfiguraModoPagina();
}

void TKitPosPrinter::CarregarCheque(bool lerCMC7, int segundosEspera) {
    // Discards waiting text, which would otherwise be left to print after the cheque. The wait is
    // limited to one byte, so 300 seconds becomes 255.
    Buffer.Clear();
    uint8_t s = static_cast<uint8_t>(std::clamp(segundosEspera, 0, 255));
    std::string cmd = dialeto_->ComandoCarregaCheque(lerCMC7, s);
    if (!cmd.empty()) EnviarStringDevice(cmd);
}

bool TKitPosPrinter::AguardarCheque(TKitPosOperacaoCheque operacao, int segundosEspera) {
    if (!PodeLerDaPorta() || TemCheque() != 1) return false;
    TKitPosPrinterStatus st;
    dialeto_->LerStatus(st);
    // A printer that is not waiting for a slip gives false at once, without calling the handler or
    // ejecting anything.
    if (!st.Contem(S::stAguardandoSlip)) return false;
    // A printer that never reports the cheque at the top of form, with no
    // handler to stop it, must not hold the till for ever.
    const std::int64_t limiteMs = std::int64_t(segundosEspera > 0 ? segundosEspera : 60) * 1000;
    std::int64_t esperadoMs = 0;
    auto dormir = [&](int ms) {
        if (Dormir) Dormir(ms);
        else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        // Counts the time requested, not the time measured, so the limit also works when the
        // Dormir hook returns early.
        esperadoMs += ms;
    };
    cancelarEspera_ = false;
    while (!cancelarEspera_ && !st.Contem(S::stTOF)) {
        if (OnAguardarCheque) OnAguardarCheque(st, operacao, cancelarEspera_);
        // Each round sleeps ten times 50 ms and then reads the status again, so the printer is
        // asked about twice a second while the handler can cancel every 50 ms. At the default of
        // 60 seconds the wait ends after 120 rounds.
        for (int i = 0; i < 10 && !cancelarEspera_; ++i) {
            dormir(50);
            if (OnAguardarCheque) OnAguardarCheque(st, TKitPosOperacaoCheque::agcSleep, cancelarEspera_);
        }
        if (esperadoMs >= limiteMs) cancelarEspera_ = true;
        if (!cancelarEspera_) dialeto_->LerStatus(st);
    }
    // Taken before EjetarCheque runs, because that method sets cancelarEspera_ itself. The flag is
    // cleared at the end for the same reason.
    const bool concluido = !cancelarEspera_;
    if (concluido) {
        bool ignorado = false;
        if (OnAguardarCheque) OnAguardarCheque(st, TKitPosOperacaoCheque::agcConcluido, ignorado);
    } else {
        bool ignorado = false;
        if (OnAguardarCheque) OnAguardarCheque(st, TKitPosOperacaoCheque::agcCancelado, ignorado);
        EjetarCheque();
    }
    cancelarEspera_ = false;
    return concluido;
}

void TKitPosPrinter::ImprimirCheque(int codBanco, pdv::Currency valor, pdv::TDateTime dataEmissao,
                                    const std::string& favorecido, const std::string& cidade,
                                    const std::string& complemento, bool lerCMC7, int segundosEspera) {
    GravarLog("ImprimirCheque( " + std::to_string(codBanco) + ", " + ValorCheque(valor) + ", " +
              pdv::FormatBrDate(dataEmissao) + ", " + favorecido + ", " + cidade + ", " + complemento + ", " +
              (lerCMC7 ? "LerCMC7" : "NaoLerCMC7") + ", " + std::to_string(segundosEspera) + " )");
    // Only a definite 0 is refused. On a port that cannot be read the value is -1, and the cheque
    // is printed without confirmation from the printer.
    if (TemCheque() == 0) throw EPosPrinterException("Sem Impressora de Cheques");
    const bool lendo = lerCMC7 && PodeLerDaPorta() && TemMICR() == 1;
    CarregarCheque(lendo, segundosEspera);
    if (lendo) {
        if (!AguardarCheque(TKitPosOperacaoCheque::agcImpressao, segundosEspera))
            throw EPosPrinterException("Cheque não posicionado");
        try {
            std::optional<int> banco = BancoDoCMC7(LeituraCheque());
            // The number read from the cheque itself takes precedence over the caller's, since the
            // field positions depend on the form actually inserted.
            if (banco && *banco != codBanco) {
                codBanco = *banco;
                GravarLog("   Usando CodBanco " + std::to_string(codBanco) + ", lido do CMC7");
            }
        } catch (...) {
            // A cheque whose line cannot be read still prints with the bank given.
        }
    }
    // Must run before the texts are positioned: it loads the table when needed, and
    // TextoPosicaoCheque reads the cheque size from that table. The pointer stays valid because
    // nothing below changes the list.
    const TKitPosCheque* layout = cheques_.FindPosCheque(codBanco, true);
    if (!layout) throw EPosPrinterException("Erro ao ler coordenadas do Banco: " + std::to_string(codBanco));
    if (layout->CodBanco != codBanco)
        GravarLog("   Banco " + std::to_string(codBanco) + " nao encontrado, usando Banco: " +
                  std::to_string(layout->CodBanco));
    const pdv::DateTimeParts d = pdv::DecodeDateTime(dataEmissao);
    char dia[8], ano[8];
    std::snprintf(dia, sizeof dia, "%02d", d.day);
    std::snprintf(ano, sizeof ano, "%04d", d.year);
    std::string pagina = PaginaCheque();
    pagina += TextoPosicaoCheque(layout->Valor, "#" + ValorCheque(valor) + "#");
    pagina += TextoPosicaoCheque(layout->Extenso, "#" + ValorPorExtenso(valor) + "#");
    pagina += TextoPosicaoCheque(layout->Favorecido, favorecido);
    pagina += TextoPosicaoCheque(layout->Cidade, cidade);
    pagina += TextoPosicaoCheque(layout->Dia, dia);
    pagina += TextoPosicaoCheque(layout->Mes, NomeMes(d.month));
    pagina += TextoPosicaoCheque(layout->Ano, ano);
    pagina += TextoPosicaoCheque(layout->Complemento, complemento);
    // The page is printed, page mode is switched off and the slip is fed out, in that order. The
    // whole cheque then goes out in a single send, so one initialisation and one port opening
    // cover it.
    pagina += dialeto_->Cmd.ImprimePagina + dialeto_->Cmd.DesligaModoPagina + dialeto_->Cmd.PuloDePagina;
    EnviarStringDevice(pagina);
}

void TKitPosPrinter::ImprimirTextoCheque(int x, int y, const std::string& texto, bool aguardaCheque,
                                         int segundosEspera) {
    GravarLog("ImprimirTextoCheque( " + std::to_string(x) + ", " + std::to_string(y) + ", " + texto + " )");
    if (TemCheque() == 0) throw EPosPrinterException("Sem Impressora de Cheques");
    CarregarCheque(false, segundosEspera);
    if (aguardaCheque && PodeLerDaPorta() && !AguardarCheque(TKitPosOperacaoCheque::agcImpressao, segundosEspera))
        throw EPosPrinterException("Cheque não posicionado");
    // Here no bank is looked up, so the table has to be loaded explicitly; TextoPosicaoCheque uses
    // its size but does not load it.
    if (!cheques_.Carregado()) cheques_.Load();
    std::string pagina = PaginaCheque() + TextoPosicaoCheque({x, y}, texto);
    pagina += dialeto_->Cmd.ImprimePagina + dialeto_->Cmd.DesligaModoPagina + dialeto_->Cmd.PuloDePagina;
    EnviarStringDevice(pagina);
}

void TKitPosPrinter::EjetarCheque() {
    GravarLog("EjetarCheque");
    std::string cmd = dialeto_->ComandoEjetarCheque();
    if (!cmd.empty()) EnviarStringDevice(cmd);
    // Ends a wait in progress, so a handler called by AguardarCheque can cancel simply by ejecting
    // the cheque.
    cancelarEspera_ = true;
}

void TKitPosPrinter::LerCMC7(bool aguardaCheque, int segundosEspera) {
    GravarLog("LerCMC7");
    if (!PodeLerDaPorta())
        throw EPosPrinterException("Leitura de Informações não disponível na porta: " + DeviceTipoNome(Device.Tipo()));
    if (TemMICR() == 0) throw EPosPrinterException("Sem leitor MICR");
    std::string cmd = dialeto_->ComandoLerCMC7(static_cast<uint8_t>(std::clamp(segundosEspera, 0, 255)));
    if (!cmd.empty()) EnviarStringDevice(cmd);
    // The outcome of the wait is not reported. The line that was read is fetched separately with
    // LeituraCheque.
    if (aguardaCheque) AguardarCheque(TKitPosOperacaoCheque::agcLerCMC7, segundosEspera);
}

std::string TKitPosPrinter::LeituraCheque() {
    GravarLog("GetLeituraCheque");
    return dialeto_->LeituraCheque();
}

}  // namespace pdv::peripherals

namespace pdv::peripherals {

void TKitPosPrinter::RemoverHook() {
    // The device's callbacks go through hook_, so they are removed before the library object is
    // destroyed.
    Device.Hooks = {};
    hook_.reset();
}

void TKitPosPrinter::ConfigurarHook() {
    if (Device.Tipo() != TKitDeviceTipo::dtDLL) {
        RemoverHook();
        return;
    }
    const std::string porta = Device.Porta();
    const size_t dp = porta.find(':');
    // The brand is the part of the port name after the first colon, compared in upper case, so a
    // brand must be registered in upper case to be found. Without one, the first registered
    // library that says it can start is used.
    std::string marca = dp == std::string::npos ? std::string() : UpperCase(Trim(porta.substr(dp + 1)));
    if (marca.empty()) {
        for (const auto& c : PrinterHooks())
            if (c.CanInitilize && c.CanInitilize()) {
                marca = c.Brand;
                break;
            }
        if (marca.empty()) throw EPosPrinterException("Nenhuma biblioteca de modo USB encontrada");
    }
    // Activating again with the same brand keeps the library already started, along with its
    // callbacks.
    if (hook_ && hook_->Brand() == marca) return;
    RemoverHook();
    const TKitPosPrinterHookClasse* classe = nullptr;
    for (const auto& c : PrinterHooks())
        if (c.Brand == marca) classe = &c;
    if (!classe) throw EPosPrinterException("Marca " + marca + ", não tem suporte em modo USB");
    std::unique_ptr<TKitPosPrinterHook> h = classe->Criar();
    // The library decides the command set, so the model follows it and replaces the one chosen
    // before.
    SetModelo(static_cast<TKitPosPrinterModelo>(h->PosPrinterModel));
    h->Init();
    // Stored only after Init has succeeded. If it throws, hook_ stays empty and the device has no
    // callbacks, so the next activation starts over.
    hook_ = std::move(h);
    Device.Hooks.Abrir = [this](const std::string& p) {
        if (hook_) hook_->Open(p);
    };
    Device.Hooks.Fechar = [this] {
        if (hook_) hook_->Close();
    };
    Device.Hooks.Escrever = [this](const std::string& b) {
        // Writing without a library is an error because data would be lost. Opening and closing
        // are then ignored, and reading returns empty text.
        if (!hook_) throw EPosPrinterException("Nenhuma biblioteca de modo USB encontrada");
        hook_->WriteData(b);
    };
    Device.Hooks.Ler = [this](int n, int to) { return hook_ ? hook_->ReadData(n, to) : std::string(); };
}

}  // namespace pdv::peripherals
