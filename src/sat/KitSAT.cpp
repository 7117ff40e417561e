/*
 * Drives a SAT fiscal device through one replaceable driver, FSAT, and keeps the documents, status
 * and last answer beside it. A command sets FComandoLog, opens with IniciaComando, which draws a
 * session number and raises the busy flag, gets its answer from an event handler or the driver,
 * and closes with FinalizaComando, which lowers the flag, parses the answer into Resposta and
 * checks its session number. Executar wraps that sequence when nothing has to happen in between.
 * Some commands then decode XML from Resposta into CFe or CFeCanc and may save it. SetModelo must
 * come before Inicializar, and Inicializar before the device commands.
 */
#include "sat/KitSAT.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>

#include "dfe/KitDFeSSL.h"
#include "platform/kit/KitStr.h"
#include "sat/KitIntegrador.h"
#include "sat/KitSATDinamico_cdecl.h"
#include "sat/KitSATDinamico_stdcall.h"
#include "sat/KitSATMFe_integrador.h"
#include "sat/KitSATSegredos.h"
#include "sat/KitSATTexto.h"
#include "sat/pcnCFeIni.h"

#include "platform/net/DAZaRevo.h"

#include <QString>
#include <QStringList>

namespace pdv::sat {

namespace {

const char* const kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// A declaration found anywhere in the text counts, so XML that already has one is returned
// unchanged and never gets a second.
std::string ComDeclaracao(const std::string& xml) {
    return xml.find("<?xml") == std::string::npos ? kDeclaracao + xml : xml;
}

// Joins arguments for the command log: {"1", "123", "35"} gives "1, 123, 35". The separator
// depends on the result so far being non-empty, so a leading empty argument leaves no comma: {"",
// "x"} gives "x".
std::string Args(std::initializer_list<std::string> a) {
    std::string r;
    for (const auto& s : a) r += (r.empty() ? "" : ", ") + s;
    return r;
}

// One generator per thread, seeded on that thread's first use, so drawing a session number needs
// no lock.
std::mt19937& Gerador() {
    static thread_local std::mt19937 g{std::random_device{}()};
    return g;
}

}  // namespace

// ---- extract link -------------------------------------------------------------

TKitSATExtratoBase::~TKitSATExtratoBase() {
    // SetExtrato(nullptr) also clears this object's FKitSAT, so neither side keeps a pointer to
    // the other after destruction.
    if (FKitSAT && FKitSAT->Extrato() == this) FKitSAT->SetExtrato(nullptr);
}

// The link is kept on both sides, and this method and TKitSAT::SetExtrato call each other to keep
// it so. The equality tests at the top of each, and the Extrato() checks here, end the mutual
// recursion.
void TKitSATExtratoBase::SetKitSAT(TKitSAT* sat) {
    if (sat == FKitSAT) return;
    TKitSAT* antigo = FKitSAT;
    // Cleared before the old component is told, so that its SetExtrato finds the back pointer
    // already gone and does not touch it again.
    FKitSAT = nullptr;
    if (antigo && antigo->Extrato() == this) antigo->SetExtrato(nullptr);
    FKitSAT = sat;
    if (sat && sat->Extrato() != this) sat->SetExtrato(this);
}

// Takes the new extract, drops the old one's back pointer, then has the new one point here. If the
// new extract belonged to another component, SetKitSAT detaches it there first, so an extract
// serves one component at a time. Passing null just unlinks.
void TKitSAT::SetExtrato(TKitSATExtratoBase* e) {
    if (e == FExtrato) return;
    TKitSATExtratoBase* antigo = FExtrato;
    // Must be stored before SetKitSAT is called: that method sees Extrato() already equal to
    // itself and does not call back.
    FExtrato = e;
    if (antigo && antigo->FKitSAT == this) antigo->FKitSAT = nullptr;
    if (e) e->SetKitSAT(this);
}

// ---- component ----------------------------------------------------------------

TKitSAT::TKitSAT() : FSAT(std::make_unique<TKitSATClass>(*this)) {}

// The extract outlives the link, so its pointer is cleared by hand. The driver was built with a
// reference to this object, so it is destroyed here while the other members still exist.
TKitSAT::~TKitSAT() {
    if (FExtrato && FExtrato->FKitSAT == this) FExtrato->FKitSAT = nullptr;
    FSAT.reset();
}

// The code is asked of the handler on each call and not kept in the component; without a handler
// the result is empty.
std::string TKitSAT::codigoDeAtivacao() {
    std::string c;
    if (OnGetcodigoDeAtivacao) OnGetcodigoDeAtivacao(c);
    return c;
}

std::string TKitSAT::signAC() {
    std::string c;
    if (OnGetsignAC) OnGetsignAC(c);
    return c;
}

// The handler may rewrite APath in place; without one the path stays as the caller passed it.
void TKitSAT::CalcPath(std::string& APath, const std::string& ACNPJ, pdv::TDateTime AData) {
    if (OnCalcPath) OnCalcPath(APath, ACNPJ, AData);
}

// A blank name or one ending in a slash is taken as a folder and completed, so "C:\SAT\" becomes
// "C:\SAT\SAT.DLL". Any other name is kept as given, apart from the trimming.
void TKitSAT::SetNomeDLL(const std::string& v) {
    if (v == FNomeDLL) return;
    std::string n = pdv::Trim(v);
    if (n.empty() || n.back() == '/' || n.back() == '\\') n += "SAT.DLL";
    FNomeDLL = n;
}

// Replaces the driver object. This is refused while initialised, because the running driver would
// be destroyed without its DesInicializar, and the integrator model also needs FIntegrador set
// beforehand.
void TKitSAT::SetModelo(TKitSATModelo m) {
    if (m == FModelo) return;
    if (FInicializado) throw EKitSATErro("Não é possível mudar o Modelo com o SAT Inicializado");
    if (m == mfe_Integrador_XML && !FIntegrador) throw EKitSATErro("Componente KitIntegrador não atribuido a KitSAT");
    // ArqLOG is kept aside and put back at the end, so the log path is the same after the swap
    // whatever the driver objects do to it.
    const std::string log = ArqLOG;
    FSAT.reset();
    switch (m) {
    case satDinamico_cdecl: FSAT = std::make_unique<TKitSATDinamico_cdecl>(*this); break;
    case satDinamico_stdcall: FSAT = std::make_unique<TKitSATDinamico_stdcall>(*this); break;
    case mfe_Integrador_XML: FSAT = std::make_unique<TKitSATMFe_integrador_XML>(*this); break;
    default: FSAT = std::make_unique<TKitSATClass>(*this); break;
    }
    FModelo = m;
    ArqLOG = log;
}

// Starts the driver and resets the command state; a second call does nothing. If the driver
// throws, FInicializado stays false and the call can be repeated.
void TKitSAT::Inicializar() {
    if (FInicializado) return;
    if (FModelo == satNenhum) throw EKitSATErro("Modelo de SAT não definido");
    FSAT->Inicializar();
    DoLog("KitSAT.Inicializado");
    // Has to be set before the version query below, which runs a full command: IniciaComando
    // throws while this flag is false.
    FInicializado = true;
    FAguardandoResposta = false;
    FPrefixoCFe = "CFe";
    // Only a version left at zero or below is read from the device; a configured one is kept and
    // costs no command. The argument 0 means that no minimum is demanded.
    if (Config.infCFe_versaoDadosEnt <= 0) Config.infCFe_versaoDadosEnt = VerificarVersaoSAT(0);
}

// The flag falls only after the driver has stopped without throwing. Status, Resposta and Rede are
// then emptied, so data read from the device does not survive into the next session; CFe and
// CFeCanc are left alone.
void TKitSAT::DesInicializar() {
    if (!FInicializado) return;
    FSAT->DesInicializar();
    DoLog("KitSAT.DesInicializado");
    FInicializado = false;
    Status.Clear();
    Resposta.Clear();
    Rede.Clear();
}

// Draws from 0 to 999998, both included, which fits the six digits used in the saved file names.
// The handler receives the drawn number and may replace it, and its value is used without a
// further check.
int TKitSAT::GerarnumeroSessao() {
    FnumeroSessao = std::uniform_int_distribution<int>(0, 999998)(Gerador());
    if (OnGetNumeroSessao) OnGetNumeroSessao(FnumeroSessao);
    return FnumeroSessao;
}

// Prepares a new sale from Config, in the given document or, when ACFe is null, in the component's
// own CFe. Whatever the document held is cleared first.
void TKitSAT::InicializaCFe(cfe::TCFe* ACFe) {
    cfe::TCFe& c = ACFe ? *ACFe : CFe;
    c.Clear();
    c.ide.CNPJ = Config.ide_CNPJ;
    c.ide.tpAmb = Config.ide_tpAmb;
    c.ide.numeroCaixa = Config.ide_numeroCaixa;
    c.ide.signAC = signAC();
    c.ide.modelo = 59;
    c.Emit.CNPJ = Config.emit_CNPJ;
    c.Emit.IE = Config.emit_IE;
    c.Emit.IM = Config.emit_IM;
    c.Emit.cRegTrib = Config.emit_cRegTrib;
    c.Emit.cRegTribISSQN = Config.emit_cRegTribISSQN;
    c.Emit.indRatISSQN = Config.emit_indRatISSQN;
    c.infCFe.versaoDadosEnt = pdv::Currency::fromDouble(Config.infCFe_versaoDadosEnt);
}

// Secrets are masked before the line goes anywhere, so the handler and the file receive the same
// masked text. A handler that sets tratado to true keeps the line out of the file, as does an
// empty ArqLOG.
void TKitSAT::DoLog(const std::string& AString) {
    const std::string linha = MascararSegredos(AString);
    bool tratado = false;
    if (OnGravarLog) OnGravarLog(linha, tratado);
    if (tratado || ArqLOG.empty()) return;
    GravarLinhaLogPrivado(ArqLOG, pdv::AgoraComMilissegundos("%d/%m/%y %H:%M:%S") + " - " + linha + "\r\n");
}

// The event fires only on a real change, so closing a command that is already closed does not
// notify twice.
void TKitSAT::SetAguardando(bool v) {
    if (v == FAguardandoResposta) return;
    FAguardandoResposta = v;
    if (OnAguardandoRespostaChange) OnAguardandoRespostaChange();
}

// Opens a command. Both checks come before any state changes, so a call refused as busy leaves the
// session number and answer of the running command intact.
void TKitSAT::IniciaComando() {
    if (!FInicializado) throw EKitSATErro("KitSAT não foi inicializado corretamente");
    if (FAguardandoResposta) {
        throw EKitSATErro("SAT ocupado!\r\nAguardando resposta da sessão " + std::to_string(FnumeroSessao));
    }
    // Zero means that this command verifies no other session. The two session queries overwrite it
    // after this call, which is why they cannot set it earlier.
    FSessaoAVerificar = 0;
    GerarnumeroSessao();
    FRespostaComando.clear();
    DoLog("NumeroSessao: " + std::to_string(FnumeroSessao) +
          (FComandoLog.empty() ? std::string() : " - Comando: " + FComandoLog));
    SetAguardando(true);
}

// Closes a command and checks that the answer belongs to it. Say 1234 was sent and 777 came back:
// with ValidarNumeroSessaoResposta on, the counter goes to 1 and ConsultarNumeroSessao(1234) runs
// under a new number, say 5678. An answer carrying 1234 is the lost one, recovered; one carrying
// 5678 with code 11003 means the session got no answer, and throws. Another stray number repeats
// the query for 1234.
std::string TKitSAT::FinalizaComando(const std::string& AResult) {
    // The MF-e integrator's answer is a file already read as text (UTF-8,
    // as its XML declares): decoding it again as the device library's code
    // page would garble every accented message.
    FRespostaComando = FModelo == mfe_Integrador_XML ? AResult : Config.DecodificarResposta(AResult);
    // The flag must fall before the session check, since the follow-up query there calls
    // IniciaComando, which throws while a command is waiting.
    SetAguardando(false);
    FComandoLog.clear();
    DoLog("NumeroSessao: " + std::to_string(FnumeroSessao) +
          (FRespostaComando.empty() ? std::string() : " - Resposta:" + FRespostaComando));
    Resposta.SetRetornoStr(FRespostaComando);

    const int recebida = Resposta.numeroSessao;
    if (recebida != FnumeroSessao) {
        // A value of -1, set by ConsultarUltimaSessaoFiscal, switches this check off, because that
        // answer carries the number of an earlier session. Likewise a number equal to the one
        // being verified is expected, not an error.
        if (FSessaoAVerificar >= 0 && FSessaoAVerificar != recebida) {
            char m[160];
            std::snprintf(m, sizeof m, "ERRO: Sessao retornada pelo SAT [%d], diferente da enviada [%d].", recebida,
                          FnumeroSessao);
            DoLog(std::string("   ") + m);
            if (ValidarNumeroSessaoResposta) {
                // The counter is not reset by IniciaComando, so it survives the nested queries and
                // bounds the recursion: with a limit of 3, the fourth mismatch in a row throws.
                ++FContadorSessao;
                if (FContadorSessao > NumeroTentativasValidarSessao) {
                    FContadorSessao = 0;
                    throw EKitSATErro(m);
                }
                // During a retry FnumeroSessao is already the query's own number, so the session
                // first asked about is carried on instead; otherwise each retry would chase the
                // previous query.
                const int consultar = FSessaoAVerificar > 0 ? FSessaoAVerificar : FnumeroSessao;
                DoLog("   Consultando Sessao [" + std::to_string(consultar) + "], tentativa: " +
                      std::to_string(FContadorSessao));
                ConsultarNumeroSessao(consultar);
                // The nested command has replaced FRespostaComando and Resposta, so the caller
                // receives the recovered answer. It has also run the SEFAZ message step, which is
                // why that is skipped here.
                return FRespostaComando;
            }
        } else if (FSessaoAVerificar > 0 && recebida == FSessaoAVerificar) {
            DoLog("   Sessao [" + std::to_string(FSessaoAVerificar) + "] recuperada com sucesso");
        }
    } else if (Resposta.codigoDeRetorno == 11003 && FSessaoAVerificar > 0 && FContadorSessao > 0) {
        FContadorSessao = 0;
        throw EKitSATErro("ERRO: SAT nao respondeu a sessao [" + std::to_string(FSessaoAVerificar) + "]");
    }
    FContadorSessao = 0;
    if (OnMensagemSEFAZ && (Resposta.codigoSEFAZ > 0 || !Resposta.mensagemSEFAZ.empty()))
        OnMensagemSEFAZ(Resposta.codigoSEFAZ, Resposta.mensagemSEFAZ);
    return FRespostaComando;
}

// Runs one command from start to finish. The handler, if given, is asked first, and the driver is
// called only when it returns nothing, so a handler can stand in for the device.
std::string TKitSAT::Executar(const std::function<std::string()>& evento, const std::function<std::string()>& chamada) {
    IniciaComando();
    std::string r;
    try {
        if (evento) r = evento();
        if (r.empty()) r = chamada();
    } catch (...) {
        // The command ends whatever happened: the busy flag is cleared and
        // whatever answer there was is parsed and logged.
        FinalizaComando(r);
        throw;
    }
    return FinalizaComando(r);
}

// Returns the XML under a UTF-8 declaration. Only the first 50 characters are searched, in lower
// case, which covers kDeclaracao with its 38; text already declaring UTF-8 comes back untouched.
// Otherwise an old declaration is cut off after its "?>" and a new one put in front. A declaration
// that never closes leaves an empty body.
std::string TKitSAT::ComUTF8(const std::string& dados) {
    const std::string cabeca = pdv::LowerCase(dados.substr(0, 50));
    const auto e = cabeca.find("encoding");
    if (e != std::string::npos && cabeca.find("utf-8", e) != std::string::npos) return dados;
    std::string corpo = dados;
    if (corpo.compare(0, 5, "<?xml") == 0) {
        const auto fim = corpo.find("?>");
        corpo = fim == std::string::npos ? std::string() : corpo.substr(fim + 2);
    }
    return kDeclaracao + TextoDoXML(corpo);
}

// ---- answers ------------------------------------------------------------------

void TKitSAT::DecodificaRetorno6000() {
    // Index 6 is read below, so at least seven fields are needed. Any other code or a shorter
    // answer leaves CFe as it was.
    if (Resposta.codigoDeRetorno != 6000 || Resposta.RetornoLst.size() <= 6) return;
    const std::string xml = ComDeclaracao(DecodificarBase64Estrito(Resposta.RetornoLst[6]));
    // Loaded before saving, because CalcCFeNomeArq builds folder and file name from CFe's own
    // CNPJ, date and ID.
    CFe.SetXMLString(xml);
    if (ConfigArquivos.SalvarCFe) {
        const std::string a = CalcCFeNomeArq(ConfigArquivos.PastaCFeVenda(), "", "", ".xml");
        DoLog("  Gravando XML Venda recebido: " + a);
        GravarArquivo(a, xml);
    }
}

// Cancellation counterpart of DecodificaRetorno6000: it fills CFeCanc, from which
// CalcCFeCancNomeArq then takes the file name. Each of the two checks its own code, so both can be
// called after one answer and at most one acts.
void TKitSAT::DecodificaRetorno7000() {
    if (Resposta.codigoDeRetorno != 7000 || Resposta.RetornoLst.size() <= 6) return;
    const std::string xml = ComDeclaracao(DecodificarBase64Estrito(Resposta.RetornoLst[6]));
    CFeCanc.SetAsXMLString(xml);
    if (ConfigArquivos.SalvarCFeCanc) {
        const std::string a = CalcCFeCancNomeArq(ConfigArquivos.PastaCFeCancelamento(), "", "", ".xml");
        DoLog("  Gravando XML Cancelamento recebido: " + a);
        GravarArquivo(a, xml);
    }
}

// Builds the cancellation from the sale now in CFe, so that sale must still be loaded. The key
// being cancelled is the sale's ID with FPrefixoCFe in front, and that prefix is set by
// Inicializar.
void TKitSAT::CFe2CFeCanc() {
    CFeCanc.Clear();
    CFeCanc.infCFe.versao = CFe.infCFe.versao.toDouble();
    CFeCanc.infCFe.chCanc = FPrefixoCFe + CFe.infCFe.ID;
    CFeCanc.ide.SetDataHora(CFe.ide.DataHora());
    CFeCanc.ide.CNPJ = CFe.ide.CNPJ;
    CFeCanc.ide.signAC = CFe.ide.signAC;
    CFeCanc.ide.numeroCaixa = CFe.ide.numeroCaixa;
    CFeCanc.Dest.CNPJCPF = CFe.Dest.CNPJCPF;
}

double TKitSAT::VerificarVersaoSAT(double VersaoLayout) {
    ConsultarStatusOperacional();
    if (Resposta.codigoDeRetorno != 10000) throw EKitSATErro("VerificarVersaoSAT: Erro ao ConsultarStatusOperacional");
    const std::string n = pdv::dfe::NormalizarNumero(pdv::Trim(Status.VER_LAYOUT));
    // Starting at -1 sends an empty version field into the same error as a zero or negative one.
    double v = -1;
    if (!n.empty()) v = std::stod(n);
    if (v <= 0) throw EKitSATErro("VerificarVersaoSAT: Falha ao ler versão do SAT");
    if (VersaoLayout > 0 && v < VersaoLayout) {
        char m[120];
        std::snprintf(m, sizeof m, "VerificarVersaoSAT: SAT não suporta a versão [%f]", VersaoLayout);
        throw EKitSATErro(m);
    }
    return v;
}

// Names the file after the sale in CFe unless NomeArquivo is given; CNPJ and date come from CFe in
// either case. The folder is created as a side effect. No separator is added between folder and
// name, so the path from CalcPath has to end in one.
std::string TKitSAT::CalcCFeNomeArq(const std::string& Pasta, const std::string& NomeArquivo, const std::string& Sufixo,
                                    const std::string& Extensao) {
    const std::string dir = ConfigArquivos.CalcPath(Pasta, CFe.Emit.CNPJ, CFe.ide.DataHora());
    std::filesystem::create_directories(dir);
    const std::string nome = NomeArquivo.empty() ? ConfigArquivos.PrefixoArqCFe + CFe.infCFe.ID : NomeArquivo;
    return dir + nome + Sufixo + Extensao;
}

std::string TKitSAT::CalcCFeCancNomeArq(const std::string& Pasta, const std::string& NomeArquivo,
                                        const std::string& Sufixo, const std::string& Extensao) {
    const std::string dir = ConfigArquivos.CalcPath(Pasta, CFeCanc.Emit.CNPJ, CFeCanc.ide.DataHora());
    std::filesystem::create_directories(dir);
    std::string nome = NomeArquivo;
    // A cancellation without an ID of its own is named after the key of the sale it cancels.
    if (nome.empty())
        nome = ConfigArquivos.PrefixoArqCFeCanc +
               (CFeCanc.infCFe.ID.empty() ? pdv::OnlyNumber(CFeCanc.infCFe.chCanc) : CFeCanc.infCFe.ID);
    return dir + nome + Sufixo + Extensao;
}

// Checks the XML against the schema file without using the device, so it works before Inicializar.
// A missing schema path or blank XML throws, while a failed validation returns false with msgErro
// filled by the validator.
bool TKitSAT::ValidarDadosVenda(const std::string& dadosVenda, std::string& msgErro) {
    FComandoLog = "ValidarDadosVenda";
    if (Config.ArqSchema.empty()) throw EKitSATErro("Config.ArqSchema não informado");
    if (pdv::Trim(dadosVenda).empty()) throw EKitSATErro("Parâmetro: \"dadosVenda\" não informado");
    pdv::dfe::TDFeSSL ssl;
    ssl.SetSSLXmlSignLib(Config.XmlSignLib());
    msgErro.clear();
    return ssl.Validar(dadosVenda, Config.ArqSchema, msgErro);
}

// ---- extract ------------------------------------------------------------------

void TKitSAT::ImprimirExtrato() {
    if (!FExtrato) throw EKitSATErro("Nenhum componente \"KitSATExtrato\" associado");
    if (CFe.infCFe.ID.empty()) throw EKitSATErro("Nenhum CFe carregado na memória");
    FExtrato->ImprimirExtrato(&CFe);
}

void TKitSAT::ImprimirExtratoResumido() {
    if (!FExtrato) throw EKitSATErro("Nenhum componente \"KitSATExtrato\" associado");
    if (CFe.infCFe.ID.empty()) throw EKitSATErro("Nenhum CFe carregado na memória");
    FExtrato->ImprimirExtratoResumido(&CFe);
}

void TKitSAT::ImprimirExtratoCancelamento() {
    if (!FExtrato) throw EKitSATErro("Nenhum componente \"KitSATExtrato\" associado");
    // Either document is enough here, and both are handed to the extract; the other two prints
    // require a loaded CFe.
    if (CFeCanc.infCFe.ID.empty() && CFe.infCFe.ID.empty())
        throw EKitSATErro("Nenhum CFeCanc ou CFe carregado na memória");
    FExtrato->ImprimirExtratoCancelamento(&CFe, &CFeCanc);
}

// ---- commands -----------------------------------------------------------------

std::string TKitSAT::AtivarSAT(int subComando, const std::string& CNPJ, int cUF) {
    const std::string cnpj = pdv::OnlyNumber(CNPJ);
    FComandoLog = "AtivarSAT( " + Args({std::to_string(subComando), cnpj, std::to_string(cUF)}) + " )";
    return Executar({}, [&] { return FSAT->AtivarSAT(subComando, cnpj, cUF); });
}

std::string TKitSAT::ComunicarCertificadoICPBRASIL(const std::string& certificado) {
    FComandoLog = "ComunicarCertificadoICPBRASIL( " + certificado + " )";
    return Executar({}, [&] { return FSAT->ComunicarCertificadoICPBRASIL(certificado); });
}

std::string TKitSAT::EnviarDadosVenda() { return EnviarDadosVenda(CFe.GerarXML(true)); }

// Sends a sale and loads the returned document into CFe. The XML is converted to UTF-8 before it
// is saved, so the file on disk holds exactly what the handler or driver receives.
std::string TKitSAT::EnviarDadosVenda(const std::string& dadosVenda) {
    std::string dados = pdv::Trim(dadosVenda);
    FComandoLog = "EnviarDadosVenda( " + dados + " )";
    if (dados.empty()) {
        FComandoLog.clear();
        throw EKitSATErro("Parâmetro: \"dadosVenda\" não informado");
    }
    dados = ComUTF8(dados);
    // Opened by hand and not through Executar, because the file name below needs the session
    // number drawn here. The parameter is checked earlier, so blank input throws without opening a
    // command.
    IniciaComando();
    if (ConfigArquivos.SalvarEnvio) {
        // Time plus session number names the file, as the sale may have no ID yet. The number is
        // padded to six digits: session 42 ends in "-000042-env.xml".
        const std::string nome = ConfigArquivos.PrefixoArqCFe + pdv::FormatDateTimeStrftime(pdv::Now(), "%Y%m%d%H%M%S") +
                                 "-" + pdv::PoemZeros(std::to_string(FnumeroSessao), 6);
        const std::string a = CalcCFeNomeArq(ConfigArquivos.PastaEnvio(), nome, "-env", ".xml");
        GravarArquivo(a, dados);
        DoLog("  Gravando XML Venda enviado: " + a);
    }
    std::string r;
    try {
        DoLog("  Inicio do Envio");
        const auto t0 = std::chrono::steady_clock::now();
        if (OnEnviarDadosVenda) OnEnviarDadosVenda(dados, r);
        // An answer from the handler replaces the device call; an empty one means that it left the
        // sale to the driver.
        if (r.empty()) r = FSAT->EnviarDadosVenda(dados);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        char b[64];
        std::snprintf(b, sizeof b, "%.3f", s);
        DoLog(std::string("  Tempo de Processamento: ") + b + " segundos");
    } catch (...) {
        FinalizaComando(r);
        throw;
    }
    const std::string res = FinalizaComando(r);
    // After a session mismatch Resposta already holds the recovered answer, so a sale found by the
    // follow-up query is decoded here too.
    DecodificaRetorno6000();
    return res;
}

// Cancels the sale held in CFe. The cancellation has to be built first, since both the key and the
// XML passed on come from CFeCanc.
std::string TKitSAT::CancelarUltimaVenda() {
    CFe2CFeCanc();
    const std::string xml = CFeCanc.GerarXML(true);
    return CancelarUltimaVenda(CFeCanc.infCFe.chCanc, xml);
}

std::string TKitSAT::CancelarUltimaVenda(const std::string& chave, const std::string& dadosCancelamento) {
    const std::string k = pdv::Trim(chave);
    std::string dados = pdv::Trim(dadosCancelamento);
    FComandoLog = "CancelarUltimaVenda( " + Args({k, dados}) + " )";
    if (k.empty()) throw EKitSATErro("Parâmetro: \"chave\" não informado");
    if (dados.empty()) throw EKitSATErro("Parâmetro: \"dadosCancelamento\" não informado");
    dados = ComUTF8(dados);
    if (ConfigArquivos.SalvarEnvio) {
        // The name comes from CFeCanc in memory, not from the XML passed in.
        const std::string a = CalcCFeCancNomeArq(ConfigArquivos.PastaEnvio(), "", "-env", ".xml");
        GravarArquivo(a, dados);
        DoLog("  Gravando XML Cancelamento enviado: " + a);
    }
    const std::string res = Executar(
        [&] {
            std::string r;
            if (OnCancelarUltimaVenda) OnCancelarUltimaVenda(dados, r);
            return r;
        },
        [&] { return FSAT->CancelarUltimaVenda(k, dados); });
    DecodificaRetorno7000();
    return res;
}

std::string TKitSAT::ConsultarSAT() {
    FComandoLog = "ConsultarSAT";
    return Executar(
        [&] {
            std::string r;
            if (OnConsultarSAT) OnConsultarSAT(r);
            return r;
        },
        [&] { return FSAT->ConsultarSAT(); });
}

// End-to-end test. The XML is sent as given, without the UTF-8 conversion used for sales. A
// successful answer replaces CFe with the test document, so a sale held there is lost.
std::string TKitSAT::TesteFimAFim(const std::string& dadosVenda) {
    FComandoLog = "TesteFimAFim(" + dadosVenda + " )";
    IniciaComando();
    if (ConfigArquivos.SalvarEnvio) {
        const std::string nome = ConfigArquivos.PrefixoArqCFe + pdv::FormatDateTimeStrftime(pdv::Now(), "%Y%m%d%H%M%S") +
                                 "-" + pdv::PoemZeros(std::to_string(FnumeroSessao), 6);
        const std::string a = CalcCFeNomeArq(ConfigArquivos.PastaEnvio(), nome, "-teste-env", ".xml");
        GravarArquivo(a, dadosVenda);
        DoLog("  Gravando XML TesteFimAFim enviado: " + a);
    }
    std::string r;
    try {
        r = FSAT->TesteFimAFim(dadosVenda);
    } catch (...) {
        FinalizaComando(r);
        throw;
    }
    const std::string res = FinalizaComando(r);
    // In this answer the document sits at index 5, one place earlier than in a sale or
    // cancellation, so six fields suffice.
    if (Resposta.codigoDeRetorno == 9000 && Resposta.RetornoLst.size() > 5) {
        const std::string xml = ComDeclaracao(DecodificarBase64Estrito(Resposta.RetornoLst[5]));
        CFe.SetXMLString(xml);
        if (ConfigArquivos.SalvarCFe) {
            const std::string a = CalcCFeNomeArq(ConfigArquivos.PastaCFeVenda(), "", "-teste", ".xml");
            DoLog("  Gravando XML TesteFimAFim recebido: " + a);
            GravarArquivo(a, xml);
        }
    }
    return res;
}

std::string TKitSAT::ConsultarStatusOperacional() {
    FComandoLog = "ConsultarStatusOperacional";
    const std::string res = Executar(
        [&] {
            std::string r;
            if (OnConsultaStatusOperacional) OnConsultaStatusOperacional(r);
            return r;
        },
        [&] { return FSAT->ConsultarStatusOperacional(); });
    // Status and Rede are refreshed only on code 10000; after any other code they keep the values
    // of the last good query.
    if (Resposta.codigoDeRetorno == 10000) {
        Status.Clear();
        Status.LerCampos(Resposta.RetornoLst, &Rede);
    }
    return res;
}

// Asks for the answer of an earlier session. Besides being a public command, it is what
// FinalizaComando calls to recover a lost answer, so the two can be nested in each other.
std::string TKitSAT::ConsultarNumeroSessao(int cNumeroDeSessao) {
    FComandoLog = "ConsultarNumeroSessao( " + std::to_string(cNumeroDeSessao) + " )";
    // The bracket draws the new session; the one to verify is set after it.
    IniciaComando();
    FSessaoAVerificar = cNumeroDeSessao;
    std::string r;
    try {
        if (OnConsultarNumeroSessao) OnConsultarNumeroSessao(std::to_string(cNumeroDeSessao), r);
        if (r.empty()) r = FSAT->ConsultarNumeroSessao(cNumeroDeSessao);
    } catch (...) {
        FinalizaComando(r);
        throw;
    }
    const std::string res = FinalizaComando(r);
    // The earlier session may have been a sale or a cancellation, so both decoders are tried; the
    // return code picks the one that acts.
    DecodificaRetorno6000();
    DecodificaRetorno7000();
    return res;
}

std::string TKitSAT::ConfigurarInterfaceDeRede(const std::string& dadosConfiguracao) {
    std::string dados = dadosConfiguracao;
    // Given XML is loaded into Rede as well as sent; an empty argument sends the settings Rede
    // already holds.
    if (!dados.empty()) Rede.SetAsXMLString(dados);
    else dados = Rede.AsXMLString();
    FComandoLog = "ConfigurarInterfaceDeRede( " + dados + " )";
    return Executar({}, [&] { return FSAT->ConfigurarInterfaceDeRede(dados); });
}

std::string TKitSAT::AssociarAssinatura(const std::string& CNPJvalue, const std::string& assinaturaCNPJs) {
    const std::string cnpj = pdv::OnlyNumber(CNPJvalue);
    FComandoLog = "AssociarAssinatura( " + Args({cnpj, assinaturaCNPJs}) + " )";
    return Executar({}, [&] { return FSAT->AssociarAssinatura(cnpj, assinaturaCNPJs); });
}

std::string TKitSAT::AtualizarSoftwareSAT() {
    FComandoLog = "AtualizarSoftwareSAT";
    return Executar({}, [&] { return FSAT->AtualizarSoftwareSAT(); });
}

// Returns the decoded log text, not the raw answer as the other commands do. The previous log is
// cleared first, so any code but 15000 gives an empty string and not an old log.
std::string TKitSAT::ExtrairLogs() {
    FComandoLog = "ExtrairLogs";
    const std::string res = Executar(
        [&] {
            std::string r;
            if (OnExtrairLogs) OnExtrairLogs(r);
            return r;
        },
        [&] { return FSAT->ExtrairLogs(); });
    FLogExtraido.clear();
    if (Resposta.codigoDeRetorno == 15000 && Resposta.RetornoLst.size() > 5)
        FLogExtraido = DecodificarBase64Estrito(Resposta.RetornoLst[5]);
    (void)res;
    return FLogExtraido;
}

void TKitSAT::ExtrairLogs(const std::string& NomeArquivo) {
    if (NomeArquivo.empty()) throw EKitSATErro("Nome para Arquivo de Log não especificado");
    // The file is written even when the device gave no log, and is then empty.
    GravarArquivo(NomeArquivo, ExtrairLogs());
}

std::string TKitSAT::BloquearSAT() {
    FComandoLog = "BloquearSAT";
    return Executar({}, [&] { return FSAT->BloquearSAT(); });
}

std::string TKitSAT::DesbloquearSAT() {
    FComandoLog = "DesbloquearSAT";
    return Executar({}, [&] { return FSAT->DesbloquearSAT(); });
}

std::string TKitSAT::TrocarCodigoDeAtivacao(const std::string& codigoDeAtivacaoOuEmergencia, int opcao,
                                            const std::string& novoCodigo) {
    // Neither code reaches the log.
    FComandoLog = "TrocarCodigoDeAtivacao( opcao: " + std::to_string(opcao) + " )";
    return Executar({}, [&] { return FSAT->TrocarCodigoDeAtivacao(codigoDeAtivacaoOuEmergencia, opcao, novoCodigo); });
}

std::string TKitSAT::ConsultarUltimaSessaoFiscal() {
    FComandoLog = "ConsultarUltimaSessaoFiscal";
    IniciaComando();
    // The number of the last session is not known beforehand, so -1 tells FinalizaComando to
    // accept whichever number comes back.
    FSessaoAVerificar = -1;
    std::string r;
    try {
        if (OnConsultarUltimaSessaoFiscal) OnConsultarUltimaSessaoFiscal(r);
        if (r.empty()) r = FSAT->ConsultarUltimaSessaoFiscal();
    } catch (...) {
        FinalizaComando(r);
        throw;
    }
    const std::string res = FinalizaComando(r);
    DecodificaRetorno6000();
    DecodificaRetorno7000();
    return res;
}

std::string TKitSAT::GerarCFeIni() const { return cfe::GerarCFeIni(CFe); }

// Loads a batch file into LoteCFe or LoteCFeCanc, clearing both first. It returns false only if no
// opening tag decides the kind; a batch with no complete document still returns true, with empty
// lists.
bool TKitSAT::LerLoteCFe(const std::string& AFileName, bool AGravarXml) {
    LoteCFe.Clear();
    LoteCFeCanc.Clear();
    const std::string texto = pdv::LerArquivoBytes(AFileName);
    // The closing ">" is part of the search text, so "<LoteCFeCanc>" is not mistaken for a sales
    // batch.
    const bool venda = texto.find("<LoteCFe>") != std::string::npos;
    const bool canc = !venda && texto.find("</LoteCFe>") == std::string::npos &&
                      texto.find("<LoteCFeCanc>") != std::string::npos;
    if (!venda && !canc) return false;
    const std::string abre = venda ? "<LoteCFe>" : "<LoteCFeCanc>";
    const std::string fecha = venda ? "</LoteCFe>" : "</LoteCFeCanc>";
    const std::string fimDoc = venda ? "</CFe>" : "</CFeCanc>";
    const std::size_t ini = texto.find(abre) + abre.size();
    const std::size_t fim = texto.find(fecha, ini);
    // Without its closing tag the batch holds nothing.
    std::string resto = fim == std::string::npos ? std::string() : texto.substr(ini, fim - ini);
    resto = pdv::Trim(resto);
    // Cuts off one document per turn, up to and including its closing tag. For
    // "<CFe>A</CFe><CFe>B</CFe>" the first turn takes A's element and leaves B's for the next.
    // Text after the last closing tag is ignored.
    for (std::size_t p = resto.find(fimDoc); p != std::string::npos; p = resto.find(fimDoc)) {
        const std::string doc = resto.substr(0, p + fimDoc.size());
        resto = pdv::Trim(std::string_view(resto).substr(p + fimDoc.size()));
        if (venda) {
            cfe::TCFe& c = LoteCFe.New();
            c.SetXMLString(doc);
            if (AGravarXml) {
                // CFe serves as the source for CalcCFeNomeArq, so only the fields used for folder
                // and name are copied. Saving a batch therefore overwrites the sale in memory,
                // leaving the last document's few fields.
                CFe.Clear();
                CFe.Emit.CNPJ = c.Emit.CNPJ;
                CFe.ide.SetDataHora(c.ide.DataHora());
                CFe.infCFe.ID = c.infCFe.ID;
                GravarArquivo(CalcCFeNomeArq(ConfigArquivos.PastaCFeVenda(), "", "", ".xml"), doc);
            }
        } else {
            cfecanc::TCFeCanc& c = LoteCFeCanc.New();
            c.SetAsXMLString(doc);
            if (AGravarXml) {
                CFeCanc.Clear();
                CFeCanc.Emit.CNPJ = c.Emit.CNPJ;
                CFeCanc.ide.SetDataHora(c.ide.DataHora());
                CFeCanc.infCFe.ID = c.infCFe.ID;
                // Copied as well because the file name falls back to this key when the
                // cancellation has no ID.
                CFeCanc.infCFe.chCanc = c.infCFe.chCanc;
                GravarArquivo(CalcCFeCancNomeArq(ConfigArquivos.PastaCFeCancelamento(), "", "", ".xml"), doc);
            }
        }
    }
    return true;
}

void TKitSAT::EnviarEmail(const std::string& sPara, const std::string& sAssunto, const std::string& NomeArq,
                          const std::vector<std::string>& sMensagem, const std::vector<std::string>& sCC,
                          const std::vector<std::string>& Anexos, const std::string* StreamCFe) {
    if (!MAIL) throw EKitSATErro("Componente DAZaRevo não associado");
    pdv::net::TDAZaRevo& m = *MAIL;
    const auto q = [](const std::string& t) { return QString::fromStdString(t); };
    // The mail component is shared through a pointer, so recipients, text and attachments of an
    // earlier message are cleared first.
    m.Clear();
    m.AddAddress(q(sPara));
    m.Subject = q(sAssunto);
    for (const std::string& l : sMensagem) {
        m.Body << q(l);
        // The plain form: every "<...>" tag taken out.
        std::string simples;
        // Starts anew for each line, so a tag must close on the line where it opens; otherwise the
        // rest of that line is dropped. "<b>Total</b> 5" gives "Total 5", and a ">" outside a tag
        // is kept.
        bool dentro = false;
        for (char c : l) {
            if (c == '<') dentro = true;
            else if (c == '>' && dentro) dentro = false;
            else if (!dentro) simples += c;
        }
        m.AltBody << q(simples);
    }
    // The document is attached only when both its content and a file name are given.
    if (StreamCFe && !NomeArq.empty())
        m.AddAttachment({q(NomeArq), QByteArray::fromStdString(*StreamCFe), QStringLiteral("application/xml")});
    for (const std::string& a : Anexos) m.AddAttachmentFile(q(a));
    // The mail component keeps one list of recipients: the copies go to it.
    for (const std::string& cc : sCC) m.AddAddress(q(cc));
    m.Send();
}

// Sends the sale now in CFe as the attachment. The XML stays in a local variable because the other
// overload takes it by pointer and needs it until the call returns.
void TKitSAT::EnviarEmail(const std::string& sPara, const std::string& sAssunto, const std::vector<std::string>& sMensagem,
                          const std::vector<std::string>& sCC, const std::vector<std::string>& Anexos) {
    const std::string xml = CFe.AsXMLString();
    EnviarEmail(sPara, sAssunto, "AD" + CFe.infCFe.ID + ".xml", sMensagem, sCC, Anexos, &xml);
}

}  // namespace pdv::sat
