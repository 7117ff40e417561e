/*
 * Carries out the TEF component's operations as commands of the text-file exchange held in
 * fTEFTXT. The constructor builds that exchange through SetModelo, and Ligar connects its log,
 * status and waiting events back to the component. Payments, administrative calls, cancellations
 * and confirmations each choose a command; the fields of the answer are then copied into the
 * component's response object. While a command waits, fAguardandoResposta links the status events
 * to the waiting loop, so lowering it from outside ends the wait. An answer found on disk at
 * start-up is moved into the list of pending responses.
 */
#include "tef/adapters/txt/KitTEFAPITXT.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

namespace pdv::tef {

TKitTEFAPIClassTXT::TKitTEFAPIClassTXT(TKitTEFAPI* AKitTEFAPI) : TKitTEFAPIClass(AKitTEFAPI)
{
    // Goes through SetModelo so that fTEFTXT exists from construction on; the other methods
    // dereference it without a null test.
    SetModelo(TKitTEFTXTModelo::teftxtGerenciadorPadrao);
}

// Replaces the exchange object and carries over only the two hooks set by the host. Settings in
// the old object's Config are not copied, and references obtained from TEFTXT() stop being valid.
void TKitTEFAPIClassTXT::SetModelo(TKitTEFTXTModelo Value)
{
    // Equal models are not enough to return: asking for teftxtNenhum before an exchange exists
    // must still build one.
    if (Value == fModelo && fTEFTXT) return;
    decltype(fTEFTXT->QuandoObterID) obterID;
    decltype(fTEFTXT->AntesGravarRequisicao) antesGravar;
    if (fTEFTXT) {
        obterID = fTEFTXT->QuandoObterID;
        antesGravar = fTEFTXT->AntesGravarRequisicao;
    }
    // Every flavour of the text-file layout speaks as the standard manager.
    fTEFTXT = std::make_unique<TKitTEFTXTGerenciadorPadrao>();
    // The factory has to match the exchange class, since CarregarRespostasPendentes creates its
    // response objects through it.
    fpTEFRespClass = &CriarRespostaTEF<TKitTEFRespTXTGerenciadorPadrao>;
    Ligar();
    fTEFTXT->QuandoObterID = obterID;
    fTEFTXT->AntesGravarRequisicao = antesGravar;
    fModelo = Value;
}

void TKitTEFAPIClassTXT::Ligar()
{
    fTEFTXT->QuandoGravarLog = [this](const std::string& l, bool& tratado) {
        KitTEFAPI().GravarLog(l);
        // Marking the line as handled keeps the exchange from also writing it to its own ArqLog
        // file.
        tratado = true;
    };
    fTEFTXT->QuandoMudarStatus = [this](TKitTEFTXTBaseClass& t) { AoMudarStatus(t); };
    fTEFTXT->QuandoAguardarArquivo = [this](const std::string& a, double s, bool& i) { AoAguardarArquivo(a, s, i); };
}

void TKitTEFAPIClassTXT::AoMudarStatus(TKitTEFTXTBaseClass& t)
{
    std::string msg;
    switch (t.Status()) {
    case TKitTEFTXTStatus::tefstEnviandoRequisicao: msg = "Enviando Requisição"; break;
    case TKitTEFTXTStatus::tefstAguardandoSts: msg = "Aguardando Status"; break;
    case TKitTEFTXTStatus::tefstAguardandoResp: msg = "Aguardando Resposta"; break;
    // Leaves the text empty, and the empty text is still sent below, so the last waiting message
    // does not remain as the current one.
    case TKitTEFTXTStatus::tefstLivre: break;
    }
    fAguardandoResposta =
        t.Status() == TKitTEFTXTStatus::tefstAguardandoSts || t.Status() == TKitTEFTXTStatus::tefstAguardandoResp;
    if (KitTEFAPI().QuandoExibirMensagem) KitTEFAPI().QuandoExibirMensagem(msg, TKitTEFAPITela::telaTodas, -1);
}

void TKitTEFAPIClassTXT::AoAguardarArquivo(const std::string& arquivo, double segundos, bool& interromper)
{
    const double passados =
        segundos < 0 ? -segundos : fTEFTXT->Config.TempoLimiteEsperaStatus() / 1000.0 - segundos;
    // Answers that arrive within two seconds cause no message, which avoids flicker on the
    // screens.
    if (passados >= 2 && KitTEFAPI().QuandoExibirMensagem) {
        char n[32];
        std::snprintf(n, sizeof n, "%.0f", std::fabs(segundos));
        KitTEFAPI().QuandoExibirMensagem("Aguardando Resposta do " + fTEFTXT->ModeloTEF() + " (" + n + ")",
                                         TKitTEFAPITela::telaTodas, -1);
    }
    // The host is asked about interruption only during the wait for the answer; the status wait
    // ends by its own time limit.
    if (arquivo != fTEFTXT->ArqSts() && KitTEFAPI().QuandoEsperarOperacao)
        KitTEFAPI().QuandoEsperarOperacao(TKitTEFAPIOperacaoAPI::opapiAguardaUsuario, interromper);
    // This is how AbortarTransacaoEmAndamento takes effect: it lowers the flag, and the next turn
    // of the loop sees it here.
    if (!interromper) interromper = !fAguardandoResposta;
}

void TKitTEFAPIClassTXT::Inicializar()
{
    AbortarTransacaoEmAndamento();
    TKitTEFAPIClass::Inicializar();
}

// Only the amount and the modality shape the command; card types, financing, instalments,
// pre-dating and additional data are accepted for the interface and not used.
bool TKitTEFAPIClassTXT::EfetuarPagamento(Currency ValorPagto, TKitTEFModalidadePagamento Modalidade,
                                          const TKitTEFTiposCartao&, TKitTEFModalidadeFinanciamento, uint8_t, TDateTime,
                                          const std::string&)
{
    const std::string doc = KitTEFAPI().RespostasTEF().IdentificadorTransacao();
    if (Modalidade == TKitTEFModalidadePagamento::tefmpCheque) return fTEFTXT->CHQ(ValorPagto, doc, {}, 'F');
    // ISO 4217 code 840 is the US dollar and sends 1 as the currency; other codes send 0.
    return fTEFTXT->CRT(ValorPagto, doc, KitTEFAPI().DadosAutomacao.MoedaISO4217 == 840 ? 1 : 0);
}

bool TKitTEFAPIClassTXT::EfetuarAdministrativa(TKitTEFOperacao OperacaoAdm)
{
    if (OperacaoAdm == TKitTEFOperacao::tefopTesteComunicacao) {
        fTEFTXT->ATV();
        // The test writes 009-000 = 0 into the response itself, so that code reading Resp
        // afterwards finds the field filled in.
        fTEFTXT->Resp.SetValor(9, 0, "0");
        return true;
    }
    return fTEFTXT->ADM();
}

bool TKitTEFAPIClassTXT::EfetuarAdministrativa(const std::string&)
{
    // The textual code is not used: this overload leads to the general ADM command.
    return EfetuarAdministrativa(TKitTEFOperacao::tefopNenhuma);
}

bool TKitTEFAPIClassTXT::CancelarTransacao(const std::string& NSU, const std::string&, TDateTime DataHoraTransacao,
                                           Currency Valor, const std::string&, const std::string& Rede)
{
    return fTEFTXT->CNC(Valor, Rede, NSU, DataHoraTransacao);
}

void TKitTEFAPIClassTXT::FinalizarTransacao(const std::string& Rede, const std::string& NSU,
                                            const std::string& CodigoFinalizacao, TKitTEFStatusTransacao AStatus)
{
    // Every status that StatusDeSucesso does not accept undoes the transaction, so a new status
    // value ends in NCN unless it is added there.
    if (StatusDeSucesso(AStatus)) fTEFTXT->CNF(Rede, NSU, CodigoFinalizacao);
    else fTEFTXT->NCN(Rede, NSU, CodigoFinalizacao);
}

void TKitTEFAPIClassTXT::ResolverTransacaoPendente(TKitTEFStatusTransacao AStatus)
{
    const TKitTEFResp& u = KitTEFAPI().UltimaRespostaTEF();
    // Uses the last response held by the component, and does nothing when it is not waiting for
    // confirmation.
    if (u.Confirmar) FinalizarTransacao(u.Rede, u.NSU, u.Finalizacao, AStatus);
}

void TKitTEFAPIClassTXT::InterpretarDadosDaTransacao()
{
    TKitTEFResp& r = KitTEFAPI().UltimaRespostaTEF();
    // Cleared first so that fields missing from this answer do not keep values of the previous
    // one.
    r.Clear();
    const TKitTEFTXTArquivo& resp = fTEFTXT->Resp;
    for (int i = 0; i < resp.Campos.Count(); ++i)
        r.Conteudo().GravaInformacao(resp.Campos.Items(i).Nome, resp.Campos.Items(i).Valor);
    for (const std::string& l : resp.Repetidos) r.Conteudo().AdicionarLinha(l);
    // Must come last: the properties are derived from Conteudo, so lines added afterwards would
    // not reach them.
    r.ConteudoToProperty();
}

void TKitTEFAPIClassTXT::CarregarRespostasPendentes(TKitTEFAPIRespostas& ListaRespostas)
{
    TKitTEFAPIClass::CarregarRespostasPendentes(ListaRespostas);
    const std::string arq = fTEFTXT->ArqResp();
    struct stat st{};
    // lstat looks at the name itself, so even a dangling link counts as present and goes on to the
    // checks below instead of being passed over.
    if (::lstat(arq.c_str(), &st) != 0) return;
    // An answer left in a folder others may write to is no answer of the manager's.
    VerificarPastaDeTroca(fTEFTXT->Config.DirResp());
    TKitTEFTXTArquivo f;
    f.LerArquivo(arq);
    auto r = fpTEFRespClass();
    for (int i = 0; i < f.Campos.Count(); ++i) r->Conteudo().GravaInformacao(f.Campos.Items(i).Nome, f.Campos.Items(i).Valor);
    for (const std::string& l : f.Repetidos) r->Conteudo().AdicionarLinha(l);
    r->ConteudoToProperty();
    r->ArqRespPendente = arq;
    // Kept as a response file of the working folder, not in the manager's
    // own file: the next request deletes that one, and with it the only
    // record of a transaction still to be confirmed or undone.
    const int i = ListaRespostas.AdicionarRespostaTEF(*r);
    // The manager's file is deleted only after the response was added, and only if the list keeps
    // files and this item has one. Otherwise the original stays as the remaining copy.
    if (ListaRespostas.GravarRespostas && !ListaRespostas.Items(i).ArqBackup().empty()) ::unlink(arq.c_str());
}

}  // namespace pdv::tef
