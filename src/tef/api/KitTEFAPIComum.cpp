/*
 * Runs each payment, cancellation and administrative operation through one fixed frame: check that
 * the adapter is initialised, start, call the adapter, end. The component owns the adapter, the
 * response store and the last response, and the adapter reaches back into it through fpKitTEFAPI.
 * When a result is interpreted, a successful response is stamped, stored and, if allowed,
 * confirmed, and then the application's event fires. Inicializar must come first: it rebuilds the
 * store, prepares the adapter and deals with responses left in the working folder. The
 * fInicializando flag, set during that step, decides which statuses are sent for them.
 */
#include "tef/api/KitTEFAPIComum.h"

#include <QFileInfo>
#include <fcntl.h>
#include <unistd.h>

#include "platform/host/Host.h"
#include "platform/kit/KitDateTime.h"
#include "platform/kit/KitStr.h"

namespace pdv::tef {

// ---- names -----------------------------------------------------------------

const char* NomeEnum(TKitTEFAPIMetodo v)
{
    // Indexed by the enum's numeric value, so the names must stay in the order of the declaration
    // in the header. A member added there needs its name at the same position here, or later names
    // shift and the new last value reads past the table. The same rule holds for the tables below.
    static const char* n[] = {"tefmtdNenhuma", "tefmtdPagamento", "tefmtdCancelamento", "tefmtdAdministrativa"};
    return n[int(v)];
}
const char* NomeEnum(TKitTEFModalidadePagamento v)
{
    static const char* n[] = {"tefmpNaoDefinido", "tefmpCartao", "tefmpDinheiro", "tefmpCheque", "tefmpCarteiraVirtual"};
    return n[int(v)];
}
const char* NomeEnum(TKitTEFTipoCartao v)
{
    static const char* n[] = {"teftcNaoDefinido", "teftcCredito", "teftcDebito", "teftcVoucher",
                              "teftcFrota", "teftcPrivateLabel", "teftcOutros"};
    return n[int(v)];
}
const char* NomeEnum(TKitTEFModalidadeFinanciamento v)
{
    static const char* n[] = {"tefmfNaoDefinido", "tefmfAVista", "tefmfParceladoEmissor", "tefmfParceladoEstabelecimento",
                              "tefmfPredatado", "tefmfCreditoEmissor"};
    return n[int(v)];
}
const char* NomeEnum(TKitTEFOperacao v)
{
    static const char* n[] = {"tefopNenhuma", "tefopPagamento", "tefopAdministrativo", "tefopTesteComunicacao",
                              "tefopVersao", "tefopFechamento", "tefopCancelamento", "tefopReimpressao",
                              "tefopPrePago", "tefopPreAutorizacao", "tefopConsultaSaldo", "tefopConsultaCheque",
                              "tefopPagamentoConta", "tefopRelatResumido", "tefopRelatSintetico", "tefopRelatDetalhado"};
    return n[int(v)];
}
const char* NomeEnum(TKitTEFStatusTransacao v)
{
    static const char* n[] = {"tefstsSucessoAutomatico", "tefstsSucessoManual", "tefstsErroImpressao",
                              "tefstsErroDispesador", "tefstsErroEnergia", "tefstsErroDiverso"};
    return n[int(v)];
}
bool StatusDeSucesso(TKitTEFStatusTransacao s)
{
    return s == TKitTEFStatusTransacao::tefstsSucessoAutomatico || s == TKitTEFStatusTransacao::tefstsSucessoManual;
}

// ---- configuration groups --------------------------------------------------

namespace {
std::string Ate128(std::string_view v)
{
    // Trimmed before counting, so surrounding blanks do not use up the 128 characters.
    std::string t = pdv::Trim(v);
    // At most 128 characters, never cutting a UTF-8 sequence.
    if (pdv::Utf8Length(t) <= 128) return t;
    // i counts bytes and n counts characters. Each turn steps over one lead byte and then its
    // continuation bytes (10xxxxxx). With 130 letters "ã" of two bytes each, the loop stops at i =
    // 256, and the cut keeps 128 whole letters.
    size_t i = 0;
    for (int n = 0; n < 128 && i < t.size(); ++n) {
        ++i;
        while (i < t.size() && (uint8_t(t[i]) & 0xC0) == 0x80) ++i;
    }
    return t.substr(0, i);
}
}  // namespace

void TKitTEFAPIDadosAutomacao::Clear()
{
    fNomeSoftwareHouse.clear();
    fNomeAplicacao.clear();
    fVersaoAplicacao.clear();
    CNPJSoftwareHouse.clear();
    MensagemPinPad.clear();
    SuportaSaque = SuportaDesconto = ImprimeViaClienteReduzida = UtilizaSaldoTotalVoucher = AutoAtendimento = false;
    // These two do not reset to false or empty: differentiated receipts start enabled and the
    // currency is the Brazilian real, matching the initialisers in the class. The constructor
    // calls Clear, so a default changed in only one of the two places would be overridden here.
    SuportaViasDiferenciadas = true;
    MoedaISO4217 = 986;
}
void TKitTEFAPIDadosAutomacao::SetNomeSoftwareHouse(std::string_view v) { fNomeSoftwareHouse = Ate128(v); }
void TKitTEFAPIDadosAutomacao::SetNomeAplicacao(std::string_view v) { fNomeAplicacao = Ate128(v); }
void TKitTEFAPIDadosAutomacao::SetVersaoAplicacao(std::string_view v) { fVersaoAplicacao = Ate128(v); }
void TKitTEFAPIDadosEstabelecimento::SetRazaoSocial(std::string_view v) { fRazaoSocial = pdv::Trim(v); }

// ---- adapter root ----------------------------------------------------------

TKitTEFAPIComumClass::TKitTEFAPIComumClass(TKitTEFAPIComum* AKitTEFAPI) : fpKitTEFAPI(AKitTEFAPI)
{
    // The other methods use the owner without testing it again, so a null one is refused at
    // construction.
    if (!AKitTEFAPI) throw EKitTEFAPIErro("O componente TKitTEFAPIComumClass, deve ser filho de TKitTEFAPIComum");
}

void TKitTEFAPIComumClass::InterpretarDadosDaTransacao()
{
    // Fallback for an adapter that interprets nothing. The last response ends up as a failure with
    // an explanatory text, so FinalizarOperacao stores and confirms nothing but still fires the
    // event.
    TKitTEFResp& r = fpKitTEFAPI->UltimaRespostaTEF();
    r.Clear();
    r.TextoEspecialOperador = std::string(fpKitTEFAPI->NomeClasse()) + ".InterpretarDadosDaTransacao não implementado.";
    r.Sucesso = false;
}

void TKitTEFAPIComumClass::CarregarRespostasPendentes(TKitTEFAPIRespostas& ListaRespostas)
{
    ListaRespostas.CarregarRespostasDoDiretorioTrabalho();
}

void TKitTEFAPIComumClass::Inicializar()
{
    // Authentication comes first: if it raises, the adapter stays uninitialised and
    // VerificarInicializado keeps refusing operations.
    Autenticar();
    fpInicializado = true;
}

void TKitTEFAPIComumClass::MetodoNaoImplementado(const std::string& NomeMetodo)
{
    const std::string msg = "Método: " + NomeMetodo + " \r\nnão implementado para o TEF: " + NomeClasse();
    fpKitTEFAPI->DoException(msg);
    throw EKitTEFAPIErro(msg);  // an overridden DoException must not let the call go on
}

void TKitTEFAPIComumClass::FinalizarTransacao(const std::string&, const std::string&, const std::string&, TKitTEFStatusTransacao)
{
    MetodoNaoImplementado("FecharOperacao");
}
void TKitTEFAPIComumClass::ResolverTransacaoPendente(TKitTEFStatusTransacao) { MetodoNaoImplementado("ResolverOperacaoPendente"); }
void TKitTEFAPIComumClass::AbortarTransacaoEmAndamento() { MetodoNaoImplementado("AbortarTransacaoEmAndamento"); }

void TKitTEFAPIComumClass::VerificarIdentificadorVendaInformado()
{
    // An identifier made only of blanks counts as missing.
    if (pdv::Trim(fpKitTEFAPI->RespostasTEF().IdentificadorTransacao()).empty())
        fpKitTEFAPI->DoException("IdentificadorVenda não pode ser vazio");
}

void TKitTEFAPIComumClass::AtualizarHeaderResposta()
{
    TKitTEFResp& r = fpKitTEFAPI->UltimaRespostaTEF();
    // The code comes from the operation in progress, so this has to run before EncerrarOperacao
    // resets the method. Anything other than a payment or a cancellation is stamped "ADM".
    // CancelarOuEstornarTransacoesDiretorioTrabalho later relies on "CRT" to tell payments from
    // the rest.
    const char* h = fpMetodoOperacao == TKitTEFAPIMetodo::tefmtdPagamento      ? "CRT"
                    : fpMetodoOperacao == TKitTEFAPIMetodo::tefmtdCancelamento ? "CNC"
                                                                               : "ADM";
    r.SetHeader(h);
    r.Conteudo().GravaInformacao(899, 100, h);
    // A response that already has a file is rewritten, so that the stamp on disk matches the one
    // in memory.
    if (!r.ArqBackup().empty()) r.GravarArquivo(r.ArqBackup());
}

void TKitTEFAPIComumClass::FinalizarOperacao()
{
    // Interpretation clears and refills the last response, so the stamp must follow it. Storing
    // comes after both, so that the saved response carries its header.
    InterpretarDadosDaTransacao();
    AtualizarHeaderResposta();
    TKitTEFResp& ultima = fpKitTEFAPI->UltimaRespostaTEF();
    if (ultima.Sucesso) {
        TKitTEFAPIRespostas& store = fpKitTEFAPI->RespostasTEF();
        // Kept to detect whether the store really grew. If it held 2 responses and still holds 2
        // after the call below, nothing new was added and no confirmation is sent from here.
        const int antes = store.Count();
        // Only a response stored now is confirmed now: one that was already
        // in the store was confirmed (or left pending) the first time; one
        // the provider's own flow already confirmed is not sent again.
        const bool jaGuardada = !pdv::Trim(ultima.Rede).empty() && !pdv::Trim(ultima.NSU).empty() &&
                                store.AcharTransacao(ultima.Rede, ultima.NSU, ultima.Finalizacao) >= 0;
        const bool confirmarJa = !jaGuardada && fpKitTEFAPI->ConfirmarTransacaoAutomaticamente && ultima.Confirmar &&
                                 !ultima.CNFEnviado();
        // Confirmed at once: the response goes to disk already marked as
        // about to be confirmed, one durable write instead of two.
        const bool marcar = confirmarJa && !ultima.ConfirmacaoPedida();
        // Set before the response is handed to the store, so the saved response carries it.
        // FinalizarTransacao then finds the request already marked and skips its own write.
        if (marcar) ultima.SetConfirmacaoPedida(true);
        try {
            store.AdicionarRespostaTEF(ultima);
        } catch (...) {
            if (marcar) {
                ultima.SetConfirmacaoPedida(false);
                ultima.Conteudo().GravaInformacao(899, 2, "");
            }
            throw;
        }
        // This overload takes network, NSU and finalisation code from the last response, which is
        // the one just stored.
        if (store.Count() > antes && confirmarJa)
            fpKitTEFAPI->FinalizarTransacao(TKitTEFStatusTransacao::tefstsSucessoAutomatico);
    }
    // Fires for refused and failed responses too, and after any automatic confirmation, so the
    // handler sees the outcome of the whole operation.
    if (fpKitTEFAPI->QuandoFinalizarOperacao) {
        fpKitTEFAPI->GravarLog("  QuandoFinalizarOperacao");
        fpKitTEFAPI->QuandoFinalizarOperacao(ultima);
    }
}

// ---- the component ---------------------------------------------------------

TKitTEFAPIComum::TKitTEFAPIComum()
{
    // The adapter must exist before the store is built, because RecriarRespostas asks it for the
    // response class.
    fTEF = std::make_unique<TKitTEFAPIComumClass>(this);
    RecriarRespostas();
}

TKitTEFAPIComum::~TKitTEFAPIComum() = default;

const std::string& TKitTEFAPIComum::DiretorioTrabalho()
{
    // The default folder is filled in on first use and then kept, so later calls return the same
    // text.
    if (fDiretorioTrabalho.empty()) fDiretorioTrabalho = DiretorioTrabalhoPadrao();
    return fDiretorioTrabalho;
}

void TKitTEFAPIComum::VerificarNaoInicializado(const char* propriedade)
{
    // Guards the setters below. Each setter first compares the values, so assigning the current
    // one again is accepted even after initialisation.
    if (Inicializado()) DoException(std::string(propriedade) + " não pode ser modificado após TEF Inicializado");
}

void TKitTEFAPIComum::SetDiretorioTrabalho(std::string_view v)
{
    // The separator is added before comparing, so the same folder given with or without it does
    // not count as a change.
    const std::string d = ComSeparador(v);
    if (d == fDiretorioTrabalho) return;
    VerificarNaoInicializado("DiretorioTrabalho");
    fDiretorioTrabalho = d;
}
void TKitTEFAPIComum::SetGravarRespostas(bool v)
{
    if (v == fGravarRespostas) return;
    VerificarNaoInicializado("GravarRespostas");
    fGravarRespostas = v;
}
void TKitTEFAPIComum::SetLimparRespostasQuandoNovoIdentificador(bool v)
{
    if (v == fLimparRespostasQuandoNovoIdentificador) return;
    VerificarNaoInicializado("LimparRespostasQuandoNovoIdentificador");
    fLimparRespostasQuandoNovoIdentificador = v;
}
void TKitTEFAPIComum::SetTratamentoTransacaoPendente(TKitTEFTratamentoTransacaoPendente v)
{
    if (v == fTratamentoTransacaoPendente) return;
    VerificarNaoInicializado("TratamentoTransacaoPendente");
    fTratamentoTransacaoPendente = v;
}
void TKitTEFAPIComum::SetTratamentoTransacaoInicializacao(TKitTEFTratamentoTransacaoInicializacao v)
{
    if (v == fTratamentoTransacaoInicializacao) return;
    VerificarNaoInicializado("TratamentoTransacaoInicalizacao");
    fTratamentoTransacaoInicializacao = v;
}

void TKitTEFAPIComum::RecriarRespostas()
{
    // The store receives the folder and both flags at construction, so changed settings take
    // effect when it is rebuilt, as Inicializar does. The previous store and the last response are
    // replaced, so references to them must not be kept across this call.
    fRespostasTEF = std::make_unique<TKitTEFAPIRespostas>(fTEF->TEFRespClass(), fDiretorioTrabalho, fGravarRespostas,
                                                          fLimparRespostasQuandoNovoIdentificador);
    // Capturing this is sound because the component owns the store and cannot be copied. The
    // handler only logs; raising the error is left to the store.
    fRespostasTEF->QuandoErro = [this](const std::string& msg) { GravarLog("EKitTEFAPIErro: " + msg); };
    RecriarUltimaResposta();
}

void TKitTEFAPIComum::RecriarUltimaResposta() { fUltimaRespostaTEF = fTEF->TEFRespClass()(); }

void TKitTEFAPIComum::GravarLog(const std::string& AString)
{
    bool tratado = false;
    // The application sees the line first. By setting tratado to true it takes the line over, and
    // nothing is written to the file.
    if (QuandoGravarLog) QuandoGravarLog(AString, tratado);
    if (tratado || ArqLOG.empty()) return;
    const std::string linha =
        pdv::Utf8ToWindows1252(pdv::AgoraComMilissegundos("%d/%m/%y %H:%M:%S") + " - " + AString) + "\r\n";
    // The log is the terminal's own record: readable by its user only.
    const int fd = ::open(ArqLOG.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // A log that cannot be opened, for instance because its last path component is a symbolic link
    // (O_NOFOLLOW), is skipped silently, so logging trouble does not interrupt a payment.
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t w = ::write(fd, linha.data(), linha.size());
    ::close(fd);
}

void TKitTEFAPIComum::DoException(const std::string& AErrorMsg)
{
    if (pdv::Trim(AErrorMsg).empty()) return;
    GravarLog("EKitTEFAPIErro: " + AErrorMsg);
    throw EKitTEFAPIErro(AErrorMsg);
}

void TKitTEFAPIComum::VerificarInicializado()
{
    if (!Inicializado()) DoException("Componente não está inicializado");
}

void TKitTEFAPIComum::Inicializar()
{
    GravarLog("Inicializar");
    // Comes before the checks and the adapter's start, so that loading works on an empty store
    // built with the current settings and the adapter's response class.
    RecriarRespostas();
    // Required even if no operation follows, since the application learns the result of an
    // operation through this event. The pending-transaction event is required only when the owner
    // chose to be asked.
    if (!QuandoFinalizarOperacao) DoException("Evento QuandoFinalizarOperacao não foi implementado na sua aplicação");
    if (fTratamentoTransacaoPendente == TKitTEFTratamentoTransacaoPendente::tefpenPerguntar && !QuandoDetectarTransacaoPendente)
        DoException("Evento QuandoDetectarTransacaoPendente não foi implementado na sua aplicação");
    // Only a bare file name is moved beside the executable: "tef.log" equals its own fileName()
    // and gets the folder, while "/var/log/tef.log" does not and stays as given.
    if (!ArqLOG.empty() && QFileInfo(QString::fromStdString(ArqLOG)).fileName() == QString::fromStdString(ArqLOG))
        ArqLOG = ComSeparador(pdv::host::executableDir().toStdString()) + ArqLOG;
    // Clears fInicializando on every way out, including an exception. A flag left set would make
    // later settlements use the start-up statuses, such as tefstsErroEnergia instead of
    // tefstsErroDiverso.
    struct Marca {
        bool& f;
        explicit Marca(bool& x) : f(x) { f = true; }
        ~Marca() { f = false; }
    } marca(fInicializando);
    // Must precede the settlement below, because FinalizarTransacao refuses to run until the
    // adapter is initialised.
    fTEF->Inicializar();
    if (fTratamentoTransacaoInicializacao == TKitTEFTratamentoTransacaoInicializacao::tefopiCancelarOuEstornar) {
        CancelarOuEstornarTransacoesDiretorioTrabalho();
    } else {
        // With tefopiNenhum the responses are loaded but left as they are; only
        // tefopiProcessarPendentes goes on to handle them. The other branch does its own loading.
        fTEF->CarregarRespostasPendentes(*fRespostasTEF);
        if (fTratamentoTransacaoInicializacao == TKitTEFTratamentoTransacaoInicializacao::tefopiProcessarPendentes)
            VerificarTransacoesPendentes();
    }
}

void TKitTEFAPIComum::DesInicializar()
{
    GravarLog("DesInicializar");
    // Forgets the responses in memory and the last response before the adapter is released.
    RecriarRespostas();
    fTEF->DesInicializar();
}

bool TKitTEFAPIComum::ExecutarOperacao(TKitTEFAPIMetodo metodo, const std::string* identificador,
                                       const std::function<bool()>& op)
{
    VerificarInicializado();
    // A null pointer keeps the store's current identifier. Cancellations pass null, which matters
    // when they are issued from the start-up loop that is still walking the stored responses.
    if (identificador) fRespostasTEF->SetIdentificadorTransacao(*identificador);
    fTEF->IniciarOperacao(metodo);
    bool r = false;
    try {
        // The result is whatever the adapter returned, by contract whether the provider processed
        // the request. Approval is told by Sucesso in the last response.
        r = op();
    } catch (...) {
        // The operation still ends (and QuandoFinalizarOperacao fires with
        // what the adapter could interpret); its own error goes on.
        fEncerrandoComErro = true;
        // An error raised while ending is swallowed here, so that the caller gets the operation's
        // original error through the rethrow below. Without this inner try, the second error would
        // replace the first and leave fEncerrandoComErro set.
        try {
            fTEF->EncerrarOperacao();
        } catch (...) {
        }
        fEncerrandoComErro = false;
        throw;
    }
    // Outside the try on purpose of order: an error while ending a completed operation reaches the
    // caller, and EncerrarOperacao is not run twice.
    fTEF->EncerrarOperacao();
    return r;
}

bool TKitTEFAPIComum::EfetuarPagamento(const std::string& IdentificadorTransacao, Currency ValorPagto,
                                       TKitTEFModalidadePagamento Modalidade, const TKitTEFTiposCartao& CartoesAceitos,
                                       TKitTEFModalidadeFinanciamento Financiamento, uint8_t Parcelas,
                                       TDateTime DataPreDatado, const std::string& DadosAdicionais)
{
    std::string cartoes;
    // Gives "[]" for an empty set and, for credit and debit, "[ teftcCredito, teftcDebito ]". The
    // set keeps enum order, whatever order the caller used.
    for (auto c : CartoesAceitos) cartoes += (cartoes.empty() ? "" : ", ") + std::string(NomeEnum(c));
    cartoes = cartoes.empty() ? "[]" : "[ " + cartoes + " ]";
    std::string log = "EfetuarPagamento( " + IdentificadorTransacao + ", " + ValorPagto.toBr(2) + ", " +
                      NomeEnum(Modalidade) + ", " + NomeEnum(Financiamento) + ", " + cartoes;
    // Optional arguments appear in the log only when given, so an absent instalment count, date or
    // extra data leaves no placeholder.
    if (Parcelas != 0) log += ", " + std::to_string(Parcelas);
    if (!pdv::IsZeroDate(DataPreDatado)) log += ", " + pdv::FormatBrDate(DataPreDatado);
    if (!DadosAdicionais.empty()) log += ", " + DadosAdicionais;
    GravarLog(log + " )");
    // The lambda captures by reference, which is valid because ExecutarOperacao calls it before
    // returning and does not keep it.
    return ExecutarOperacao(TKitTEFAPIMetodo::tefmtdPagamento, &IdentificadorTransacao, [&] {
        return fTEF->EfetuarPagamento(ValorPagto, Modalidade, CartoesAceitos, Financiamento, Parcelas, DataPreDatado,
                                      DadosAdicionais);
    });
}

bool TKitTEFAPIComum::EfetuarAdministrativa(TKitTEFOperacao Operacao, const std::string& IdentificadorTransacao)
{
    GravarLog(std::string("EfetuarAdministrativa( ") + NomeEnum(Operacao) + ", " + IdentificadorTransacao + " )");
    return ExecutarOperacao(TKitTEFAPIMetodo::tefmtdAdministrativa, &IdentificadorTransacao,
                            [&] { return fTEF->EfetuarAdministrativa(Operacao); });
}

bool TKitTEFAPIComum::EfetuarAdministrativa(const std::string& Operacao, const std::string& IdentificadorTransacao)
{
    GravarLog("EfetuarAdministrativa( " + Operacao + ", " + IdentificadorTransacao + " )");
    return ExecutarOperacao(TKitTEFAPIMetodo::tefmtdAdministrativa, &IdentificadorTransacao,
                            [&] { return fTEF->EfetuarAdministrativa(Operacao); });
}

bool TKitTEFAPIComum::CancelarTransacao(const std::string& NSU, const std::string& CodigoAutorizacaoTransacao,
                                        TDateTime DataHoraTransacao, Currency Valor, const std::string& CodigoFinalizacao,
                                        const std::string& Rede)
{
    GravarLog("CancelarTransacao( " + NSU + ", " + CodigoAutorizacaoTransacao + ", " +
              pdv::FormatBrDateTime(DataHoraTransacao) + ", " + Valor.toBr(2) + ", " + CodigoFinalizacao + ", " + Rede +
              " )");
    return ExecutarOperacao(TKitTEFAPIMetodo::tefmtdCancelamento, nullptr, [&] {
        return fTEF->CancelarTransacao(NSU, CodigoAutorizacaoTransacao, DataHoraTransacao, Valor, CodigoFinalizacao, Rede);
    });
}

void TKitTEFAPIComum::FinalizarTransacao(const std::string& Rede, const std::string& NSU,
                                         const std::string& CodigoFinalizacao, TKitTEFStatusTransacao AStatus)
{
    GravarLog("    FinalizarTransacao( " + Rede + ", " + NSU + ", " + CodigoFinalizacao + ", " + NomeEnum(AStatus) + " )");
    VerificarInicializado();
    // A transaction absent from the store gives -1. The provider is still told about it, but there
    // is nothing to mark and QuandoFinalizarTransacao does not fire.
    const int i = fRespostasTEF->AcharTransacao(Rede, NSU, CodigoFinalizacao);
    // What is about to be asked is on disk first: a run stopped before the
    // acquirer's answer asks for the confirmation again at its next start.
    if (i >= 0 && StatusDeSucesso(AStatus) && !fRespostasTEF->Items(i).ConfirmacaoPedida()) {
        // Only success statuses set this mark; a reversal does not count as a confirmation
        // request. If the adapter raises below, the mark stays, and the start-up cleanup then
        // confirms again instead of undoing.
        fRespostasTEF->Items(i).SetConfirmacaoPedida(true);
        fRespostasTEF->GravarRespostaTEF(&fRespostasTEF->Items(i));
    }
    fTEF->FinalizarTransacao(Rede, NSU, CodigoFinalizacao, AStatus);
    if (i < 0) return;
    // The index found before the provider's call is used again, so an adapter must not remove or
    // reorder stored responses inside its FinalizarTransacao.
    TKitTEFResp& r = fRespostasTEF->Items(i);
    // The mark is on disk before the application hears of it.
    fRespostasTEF->AtualizarTransacaoComTerceiraPerna(&r);
    if (QuandoFinalizarTransacao) {
        GravarLog("      QuandoFinalizarTransacao");
        QuandoFinalizarTransacao(r, AStatus);
    }
}

void TKitTEFAPIComum::FinalizarTransacao(TKitTEFStatusTransacao AStatus)
{
    GravarLog(std::string("  FinalizarTransacao( ") + NomeEnum(AStatus) + " )");
    const TKitTEFResp& u = *fUltimaRespostaTEF;
    // Copied because the other overload takes references, and the adapter or an event handler may
    // overwrite the last response while the call is running.
    const std::string rede = u.Rede, nsu = u.NSU, fin = u.Finalizacao;
    FinalizarTransacao(rede, nsu, fin, AStatus);
}

void TKitTEFAPIComum::ProcessarTransacaoPendente(const std::string& MsgErro)
{
    GravarLog("ProcessarTransacaoPendente( " + MsgErro + " )");
    switch (fTratamentoTransacaoPendente) {
    case TKitTEFTratamentoTransacaoPendente::tefpenPerguntar:
        GravarLog("  QuandoDetectarTransacaoPendente");
        // Nothing is settled here: the decision passes to the handler, and the transaction stays
        // pending unless the handler resolves it. Inicializar demands the handler, but it can be
        // removed later, hence the test.
        if (QuandoDetectarTransacaoPendente) QuandoDetectarTransacaoPendente(*fUltimaRespostaTEF, MsgErro);
        break;
    case TKitTEFTratamentoTransacaoPendente::tefpenConfirmar:
        // The status tells when the confirmation was made: manual success for leftovers handled
        // during the start, automatic success afterwards.
        ResolverTransacaoPendente(fInicializando ? TKitTEFStatusTransacao::tefstsSucessoManual
                                                 : TKitTEFStatusTransacao::tefstsSucessoAutomatico);
        break;
    case TKitTEFTratamentoTransacaoPendente::tefpenEstornar:
        // Same split for reversals: a leftover found at the start is reported as a power failure,
        // a later one as a miscellaneous error.
        ResolverTransacaoPendente(fInicializando ? TKitTEFStatusTransacao::tefstsErroEnergia
                                                 : TKitTEFStatusTransacao::tefstsErroDiverso);
        break;
    }
}

void TKitTEFAPIComum::ResolverTransacaoPendente(TKitTEFStatusTransacao Status)
{
    GravarLog(std::string("ResolverOperacaoPendente( ") + NomeEnum(Status) + " )");
    // The provider is told first. If this raises, nothing below is marked and the transaction
    // remains pending.
    fTEF->ResolverTransacaoPendente(Status);
    TKitTEFResp& u = *fUltimaRespostaTEF;
    // The stored copy is marked too (same file, or same network, NSU and
    // finalisation code): a later FinalizarTransacoesPendentes in this run
    // must not send the same transaction to the provider a second time.
    int i = fRespostasTEF->AcharPorArquivo(u.ArqBackup());
    // The file is the first key; the search by network, NSU and code is tried only with a
    // non-blank NSU, so that a response without one is not matched by blank keys.
    if (i < 0 && !pdv::Trim(u.NSU).empty()) i = fRespostasTEF->AcharTransacao(u.Rede, u.NSU, u.Finalizacao);
    u.SetCNFEnviado(true);
    // When the store has no matching entry, the last response itself is saved with its mark, so
    // the settlement is still recorded.
    if (i >= 0) fRespostasTEF->AtualizarTransacaoComTerceiraPerna(&fRespostasTEF->Items(i));
    else fRespostasTEF->GravarRespostaTEF(&u);
}

void TKitTEFAPIComum::CarregarRespostasPendentes()
{
    GravarLog("CarregarRespostasPendentes");
    fTEF->CarregarRespostasPendentes(*fRespostasTEF);
}

void TKitTEFAPIComum::AbortarTransacaoEmAndamento()
{
    GravarLog("AbortarTransacaoEmAndamento");
    fTEF->AbortarTransacaoEmAndamento();
}

void TKitTEFAPIComum::LimparRespostasTEF()
{
    GravarLog("LimparRespostasTEF");
    fRespostasTEF->LimparRespostasTEF();
}

void TKitTEFAPIComum::CarregarRespostasDoDiretorioTrabalho()
{
    GravarLog("CarregarRespostasDoDiretorioTrabalho");
    fRespostasTEF->CarregarRespostasDoDiretorioTrabalho();
}

void TKitTEFAPIComum::VerificarTransacoesPendentes()
{
    GravarLog("VerificarTransacoesPendentes");
    // Count is read again on each turn because a handler may change the store while a pending
    // transaction is processed.
    for (int i = 0; i < fRespostasTEF->Count(); ++i) {
        // Copied (and read again) only where it is needed: a pending one is
        // the last response while it is handled, and the last one stays so.
        const TKitTEFResp& r = fRespostasTEF->Items(i);
        const bool pendente = r.Confirmar && !r.CNFEnviado();
        // Of three responses with only the second pending, the first is skipped, the second is
        // copied and processed, and the third is copied merely to end as the last response.
        if (!pendente && i + 1 < fRespostasTEF->Count()) continue;
        fUltimaRespostaTEF->Assign(r);
        const TKitTEFResp& u = *fUltimaRespostaTEF;
        // Tested again because the final response is copied even when it is not pending. The
        // message is built from the copy, not from the stored entry.
        if (u.Confirmar && !u.CNFEnviado())
            ProcessarTransacaoPendente("Transação Pendente.\r\nRede: " + u.Rede + "\r\nNSU: " + u.NSU);
    }
}

void TKitTEFAPIComum::FinalizarTransacoesPendentes(TKitTEFStatusTransacao Status)
{
    GravarLog(std::string("FinalizarTransacoesPendentes( ") + NomeEnum(Status) + " )");
    for (int i = 0; i < fRespostasTEF->Count(); ++i) {
        const TKitTEFResp& r = fRespostasTEF->Items(i);
        if (r.Confirmar && !r.CNFEnviado()) {
            // Copied so that the keys stay unchanged while FinalizarTransacao updates this same
            // stored entry and runs the application's event.
            const std::string rede = r.Rede, nsu = r.NSU, fin = r.Finalizacao;
            FinalizarTransacao(rede, nsu, fin, Status);
        }
    }
    // Runs even when no response was pending. If one settlement raises, the loop stops, the
    // remaining ones stay pending and this call is not reached.
    FinalizarVenda();
}

void TKitTEFAPIComum::ConfirmarTransacoesPendentes()
{
    GravarLog("ConfirmarTransacoesPendentes");
    FinalizarTransacoesPendentes(fInicializando ? TKitTEFStatusTransacao::tefstsSucessoManual
                                                : TKitTEFStatusTransacao::tefstsSucessoAutomatico);
}

void TKitTEFAPIComum::EstornarTransacoesPendentes()
{
    GravarLog("EstornarTransacoesPendentes");
    FinalizarTransacoesPendentes(fInicializando ? TKitTEFStatusTransacao::tefstsErroEnergia
                                                : TKitTEFStatusTransacao::tefstsErroDiverso);
}

void TKitTEFAPIComum::CancelarOuEstornarTransacoesDiretorioTrabalho()
{
    GravarLog("CancelarOuEstornarTransacoesDiretorioTrabalho( " + fRespostasTEF->DiretorioTrabalho() + " )");
    fTEF->CarregarRespostasPendentes(*fRespostasTEF);
    // The loop walks this separate list, so responses that the cancellations add to the live store
    // are not visited. Both flags are off, so the working list neither saves responses nor clears
    // them by identifier.
    TKitTEFAPIRespostas copia(fRespostasTEF->ClasseResposta(), fRespostasTEF->DiretorioTrabalho(), false, false);
    copia.Assign(*fRespostasTEF);
    // Two passes at most, and the second is skipped once the working list is empty. Within a pass
    // i advances only past entries that are kept, since a removal moves the next one into position
    // i.
    for (int passo = 1; passo <= 2 && copia.Count() > 0; ++passo) {
        int i = 0;
        while (i < copia.Count()) {
            TKitTEFResp& r = copia.Items(i);
            const bool pagamento = r.Header() == "CRT";
            // Its confirmation was asked and never answered: the acquirer may
            // hold it confirmed, and an undo would leave that charge
            // standing. It is confirmed again, and a payment then cancelled
            // as the confirmed one it is.
            if (r.Confirmar && !r.CNFEnviado() && r.ConfirmacaoPedida()) {
                const std::string rede = r.Rede, nsu = r.NSU, fin = r.Finalizacao;
                FinalizarTransacao(rede, nsu, fin,
                                   fInicializando ? TKitTEFStatusTransacao::tefstsSucessoManual
                                                  : TKitTEFStatusTransacao::tefstsSucessoAutomatico);
                // FinalizarTransacao marked the live store's entry; the working list needs the
                // same mark by hand. A "CRT" response asked but unanswered is thus confirmed in
                // pass one, skipped just below, and cancelled as a confirmed payment in pass two
                // without a second confirmation.
                r.SetCNFEnviado(true);
            }
            // Pass one settles everything but the confirmed payments, so the
            // cancellations and pending operations are done before any
            // payment is cancelled.
            if (passo == 1 && pagamento && r.CNFEnviado()) {
                ++i;
                continue;
            }
            bool resolvido = true;
            // A confirmed payment is cancelled, while other confirmed operations need no call.
            // Among pending ones, payments are reversed and the rest are confirmed. A response
            // that is neither confirmed nor awaiting confirmation is simply removed.
            if (r.CNFEnviado()) {
                if (pagamento) {
                    const bool ok = CancelarTransacao(r.NSU, r.CodigoAutorizacaoTransacao, r.DataHoraTransacaoLocal,
                                                      r.ValorTotal, r.Finalizacao, r.Rede);
                    // A cancellation the provider refused leaves the payment
                    // stored: deleting it would lose the record of a
                    // confirmed payment that still stands.
                    resolvido = ok && fUltimaRespostaTEF->Sucesso;
                }
            } else if (r.Confirmar) {
                const std::string rede = r.Rede, nsu = r.NSU, fin = r.Finalizacao;
                FinalizarTransacao(rede, nsu, fin,
                                   !pagamento      ? TKitTEFStatusTransacao::tefstsSucessoManual
                                   : fInicializando ? TKitTEFStatusTransacao::tefstsErroEnergia
                                                    : TKitTEFStatusTransacao::tefstsErroDiverso);
            }
            if (!resolvido) {
                ++i;
                continue;
            }
            // The same position is removed from both lists to keep them aligned. This relies on
            // responses added to the live store meanwhile going after the loaded ones; otherwise
            // the wrong record would be deleted.
            copia.ApagarRespostaTEF(i);
            fRespostasTEF->ApagarRespostaTEF(i);
        }
    }
    FinalizarVenda();
}

void TKitTEFAPIComum::FinalizarVenda()
{
    // With no responses stored there is no sale to close, so neither the log nor the adapter is
    // called.
    if (fRespostasTEF->Count() == 0) return;
    GravarLog("FinalizarVenda");
    fTEF->FinalizarVenda();
}

}  // namespace pdv::tef
