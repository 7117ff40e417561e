/*
 * Drives the TPag binding for the TEF layer and turns the binding's name and value list into a
 * response. An operation calls the binding, which leaves its result in that list;
 * InterpretarDadosDaTransacao then loads the list into the last response through SetStrings. The
 * binding is one shared object, so Ligar points its events at this adapter and the destructor
 * takes them away again. Cancelling needs the library's own transaction key, which is looked up in
 * the stored transactions when the caller has only the NSU.
 */
#include "tef/adapters/tpag/KitTEFAPITPag.h"

#include <cmath>

#include "platform/kit/KitInteiro.h"
#include "platform/kit/KitStr.h"

namespace pdv::tef {

namespace {

// The library separates receipt lines with '@', so "A@B" is two lines.
std::vector<std::string> LinhasRecibo(const std::string& texto) { return pdv::Dividir(texto, '@'); }

int64_t MsDesde1970(TDateTime v)
{
    // A zero date means no limit was given and must stay 0; converted, it would become a large
    // negative number. Other dates are days, so half a day after the start of 1970 gives 0.5 *
    // 86400000 = 43200000.
    if (v == 0) return 0;
    return int64_t(std::llround((v - pdv::EncodeDateTime(1970, 1, 1)) * 86400000.0));
}

// Statuses in which the library says the payment did not stand.
bool StatusSemEfeito(int64_t s)
{
    using T = TPagTransactionStatus;
    return s == int(T::TRANSACTION_STATUS_UNDONE) || s == int(T::TRANSACTION_STATUS_UNDO) ||
           s == int(T::TRANSACTION_STATUS_PENDING_UNDO) || s == int(T::TRANSACTION_STATUS_REJECTED);
}

}  // namespace

// ---- response --------------------------------------------------------------

void TKitTEFRespTPag::SetStrings(const TPagAPI::TListaNomeValor& AStringList)
{
    // Old lines are cleared first so that nothing of an earlier transaction is read into this one;
    // the fields are derived only after all pairs are in.
    Clear();
    for (const auto& [n, v] : AStringList) Conteudo().GravaInformacao(n, v);
    ConteudoToProperty();
}

void TKitTEFRespTPag::ConteudoToProperty()
{
    ImagemComprovante1aVia.clear();
    ImagemComprovante2aVia.clear();
    Debito = Credito = Digitado = false;
    TaxaServico = {};
    DataHoraTransacaoCancelada = 0;
    DataHoraTransacaoLocal = 0;
    // Stays -1 when no status line arrives or when its text is not a number.
    int64_t status = -1;
    // Each line is matched by its exact, case-sensitive name, which has to agree with the names
    // TransacaoToStr writes; other names go to ProcessarTipoInterno. Amounts arrive in cents and
    // Currency counts in ten-thousandths, so "1050" becomes raw 105000, that is 10.50.
    for (int i = 0; i < Conteudo().Count(); ++i) {
        TKitTEFLinha& linha = Conteudo().Linha(i);
        const std::string chave = linha.Chave();
        const TKitInformacao& inf = linha.Informacao();
        const std::string& v = inf.AsString();
        if (chave == "msgError") TextoEspecialOperador = v;
        else if (chave == "msgSuccess") TextoEspecialOperador = TextoEspecialCliente = v;
        else if (chave == "nsuRequest") Trailer = v;
        else if (chave == "amount") ValorTotal = Currency::fromRaw(inf.AsInt64() * 100);
        else if (chave == "typeTransaction") {
            // Put in upper case first, because the three flags below compare against upper-case
            // words.
            ModalidadePagto = pdv::UpperCase(v);
            Credito = ModalidadePagto == "CREDIT";
            Debito = ModalidadePagto == "DEBIT";
            Voucher = ModalidadePagto == "VOUCHER";
        } else if (chave == "installments") QtdParcelas = inf.AsInteger();
        else if (chave == "transactionStatus") {
            StatusTransacao = v;
            status = pdv::StrToIntDef(v, -1);
            // A cancelled status counts as success too, so that the result of a completed
            // cancellation is not read as a failure.
            Sucesso = status == int(TPagTransactionStatus::TRANSACTION_STATUS_CONFIRMED) ||
                      status == int(TPagTransactionStatus::TRANSACTION_STATUS_CANCELLED);
        } else if (chave == "date") DataHoraTransacaoHost = inf.AsTimeStampSQL();
        else if (chave == "nsuResponse") NSU_TEF = Finalizacao = v;
        else if (chave == "transactionReceipt") {
            const std::string recibo = pdv::ReplaceAll(v, "@", "\n");
            const auto linhas = LinhasRecibo(v);
            // A text that starts with the 11 letters REIMPRESSAO is a reprint and fills only the
            // first copy, without a heading. Any other receipt fills both: "A@B" gives three lines
            // per copy, the heading, A and B.
            if (v.compare(0, 11, "REIMPRESSAO") != 0) {
                ImagemComprovante1aVia = {"VIA CLIENTE"};
                ImagemComprovante2aVia = {"VIA ESTABELECIMENTO"};
                ImagemComprovante1aVia.insert(ImagemComprovante1aVia.end(), linhas.begin(), linhas.end());
                ImagemComprovante2aVia.insert(ImagemComprovante2aVia.end(), linhas.begin(), linhas.end());
            } else {
                ImagemComprovante1aVia = linhas;
            }
            (void)recibo;
        } else if (chave == "brand") Rede = v;
        else if (chave == "authentication") Autenticacao = v;
        else if (chave == "entryMode") TipoTransacao = inf.AsInteger();
        else if (chave == "merchantCode") DocumentoVinculado = v;
        else if (chave == "nsuAcquirer") NSU = v;
        else if (chave == "authAcquirer") CodigoAutorizacaoTransacao = v;
        else if (chave == "panMasked") SetPAN(v);
        else ProcessarTipoInterno(linha);
    }
    // The longer copy counts, since a reprint leaves the second one empty.
    QtdLinhasComprovante = int32_t(std::max(ImagemComprovante1aVia.size(), ImagemComprovante2aVia.size()));
    Confirmar = Confirmar || QtdLinhasComprovante > 0;
    // A receipt makes a response worth keeping, but never turns a payment the
    // library reports as rejected or undone into a paid one.
    if (QtdLinhasComprovante > 0 && !StatusSemEfeito(status)) Sucesso = true;
}

// ---- adapter ---------------------------------------------------------------

TPagTransactionParams ParametrosPagamentoTPag(Currency ValorPagto, const TKitTEFTiposCartao& c,
                                              TKitTEFModalidadeFinanciamento Financiamento, uint8_t Parcelas)
{
    TPagTransactionParams p{};
    // Sent in cents, with fractions of a cent cut off and not rounded: 10.559 goes out as 1055.
    p.amount = ValorPagto.toCents(pdv::Rounding::Truncate);
    p.cardType = uint32_t(TPagCardType::CARD_TYPE_NONE);
    using C = TKitTEFTipoCartao;
    // One type is sent even when several cards are accepted. Credit wins over debit and debit over
    // voucher, so a set with credit and debit gives 1; a set with none of the three gives 3.
    p.transactionType = c.count(C::teftcCredito) ? 1 : c.count(C::teftcDebito) ? 0 : c.count(C::teftcVoucher) ? 2 : 3;
    // Compared by position in the enum: each financing mode placed after tefmfAVista is sent as 1.
    p.creditType = int(Financiamento) > int(TKitTEFModalidadeFinanciamento::tefmfAVista) ? 1 : 0;
    p.isTyped = 0;
    p.installment = Parcelas;
    return p;
}

TKitTEFAPIClassTPag::TKitTEFAPIClassTPag(TKitTEFAPI* AKitTEFAPI) : TKitTEFAPIClass(AKitTEFAPI)
{
    // The last response must be of this class, because InterpretarDadosDaTransacao casts it
    // without a check.
    fpTEFRespClass = &CriarRespostaTEF<TKitTEFRespTPag>;
    Ligar();
}

TKitTEFAPIClassTPag::~TKitTEFAPIClassTPag()
{
    TPagAPI& t = TEFTPagAPI();
    t.OnGravarLog = nullptr;
    t.OnExibeMensagem = nullptr;
    t.OnTransacaoEmAndamento = nullptr;
    t.QuandoPerguntarMenu = nullptr;
}

void TKitTEFAPIClassTPag::Ligar()
{
    TPagAPI& t = TEFTPagAPI();
    t.OnGravarLog = [this](const std::string& l, bool& tratado) {
        KitTEFAPI().GravarLog(l);
        // Marks the log line as handled once it has been passed on.
        tratado = true;
    };
    t.OnExibeMensagem = [this](const std::string& m) {
        if (KitTEFAPI().QuandoExibirMensagem) KitTEFAPI().QuandoExibirMensagem(m, TKitTEFAPITela::telaTodas, -1);
    };
    t.OnTransacaoEmAndamento = [this](TPagEstadoOperacao e, bool& cancelar) {
        // Without a handler the operation goes on, as the answer is already false. The state is
        // converted by number, so the two enums must keep the same values.
        cancelar = false;
        if (KitTEFAPI().QuandoEsperarOperacao) KitTEFAPI().QuandoEsperarOperacao(TKitTEFAPIOperacaoAPI(int(e)), cancelar);
    };
    t.QuandoPerguntarMenu = [this](const std::string& titulo, const std::vector<std::string>& o, int32_t& i) {
        // With no handler the index stays as the caller set it, and both callers here start from
        // -1, no choice.
        if (KitTEFAPI().QuandoPerguntarMenu) KitTEFAPI().QuandoPerguntarMenu(titulo, o, i);
    };
}

void TKitTEFAPIClassTPag::Inicializar()
{
    if (Inicializado()) return;
    // The binding outlives adapters: the one created last speaks for it.
    Ligar();
    TPagAPI& t = TEFTPagAPI();
    // Path and identification must be set before the binding starts: its Inicializar raises an
    // error on an empty identification and loads the library from that path. The base class comes
    // last, so an error leaves it uncalled.
    t.SetPathLib(PathDLL());
    t.SetIdentification(KitTEFAPI().DadosEstabelecimento.CNPJ);
    t.Inicializar();
    TKitTEFAPIClass::Inicializar();
}

void TKitTEFAPIClassTPag::DesInicializar()
{
    TEFTPagAPI().DesInicializar();
    TKitTEFAPIClass::DesInicializar();
}

void TKitTEFAPIClassTPag::Autenticar() { TEFTPagAPI().Conectar(); }

bool TKitTEFAPIClassTPag::EfetuarPagamento(Currency ValorPagto, TKitTEFModalidadePagamento Modalidade,
                                           const TKitTEFTiposCartao& CartoesAceitos,
                                           TKitTEFModalidadeFinanciamento Financiamento, uint8_t Parcelas, TDateTime,
                                           const std::string&)
{
    // Compared by position in the enum: tefmpDinheiro and the modes after it are refused.
    if (int(Modalidade) >= int(TKitTEFModalidadePagamento::tefmpDinheiro))
        KitTEFAPI().DoException(std::string("Captura Tipo: ") + NomeEnum(Modalidade) + " não suportada por: " + NomeClasse());
    TPagAPI& t = TEFTPagAPI();
    int32_t code = t.Transacao(ParametrosPagamentoTPag(ValorPagto, CartoesAceitos, Financiamento, Parcelas));
    // Transacao itself records only the return code and the callback messages; the details of the
    // sale come from this second call. It reuses code, so true needs both calls to return 0.
    if (code == 0) t.ObterUltimaTransacao(TPagLastTransactionType::LAST_TRANSACTION_TYPE_TRANSACTION, code);
    return code == 0;
}

bool TKitTEFAPIClassTPag::EfetuarAdministrativa(TKitTEFOperacao CodOperacaoAdm)
{
    TPagAPI& t = TEFTPagAPI();
    t.LimparDadosDaTransacao();
    // Stays -1 when there is no menu handler or nothing is chosen, and the switch then returns
    // false.
    int32_t sel = -1;
    using O = TKitTEFOperacao;
    if (CodOperacaoAdm == O::tefopAdministrativo) {
        // The position of each item is the case number in the switch below, so the menu and the
        // cases must change together.
        if (KitTEFAPI().QuandoPerguntarMenu)
            KitTEFAPI().QuandoPerguntarMenu("Menu Administrativo",
                                            {"Reimpressão", "Atualizar Tabelas", "Cancelar última Transação",
                                             "Manutenção (Reset)"},
                                            sel);
    } else if (CodOperacaoAdm == O::tefopCancelamento) {
        sel = 2;
    } else if (CodOperacaoAdm == O::tefopReimpressao) {
        sel = 0;
    } else {
        KitTEFAPI().DoException(std::string("Função Administrativa: EfetuarAdministrativa( ") + NomeEnum(CodOperacaoAdm) +
                                " ) não suportada por: " + NomeClasse());
    }
    switch (sel) {
    case 0: {
        int32_t err = -1;
        const std::string recibo = t.UltimoRecibo(true, false, true, err);
        if (err != 0) return false;
        // UltimoRecibo empties the data list, so the receipt is added after it, under the name
        // ConteudoToProperty looks for.
        t.GravarDado("transactionReceipt", recibo);
        return true;
    }
    case 1: return t.AtualizarTabelas() == 0;
    case 2: {
        const TKitTEFResp& u = KitTEFAPI().UltimaRespostaTEF();
        // Copied, because u refers to the shared last response. The finalization code is passed
        // empty, which makes CancelarTransacao find the key through the NSU.
        const std::string nsu = u.NSU, aut = u.CodigoAutorizacaoTransacao;
        return CancelarTransacao(nsu, aut, u.DataHoraTransacaoHost, u.ValorTotal, {}, {});
    }
    case 3:
        if (t.ReiniciarTerminal() != 0) return false;
        // A successful reset marks the binding as disconnected, so this connects again before the
        // next operation.
        Autenticar();
        return true;
    default: return false;
    }
}

bool TKitTEFAPIClassTPag::EfetuarAdministrativa(const std::string& CodOperacaoAdm)
{
    const int64_t n = pdv::StrToIntDef(CodOperacaoAdm, 0);
    // Text that is no number, a negative number and one past the last operation all become
    // operation 0; "-5" is one such case.
    return EfetuarAdministrativa(TKitTEFOperacao(n < 0 || n > int(TKitTEFOperacao::tefopRelatDetalhado) ? 0 : int(n)));
}

bool TKitTEFAPIClassTPag::CancelarTransacao(const std::string& NSU, const std::string&, TDateTime, Currency,
                                            const std::string& CodigoFinalizacao, const std::string&)
{
    // The library cancels by its own key, which ConteudoToProperty stores in Finalizacao, not by
    // the acquirer's NSU. Without a key the stored transactions are searched and the first with
    // the same NSU supplies it. If none matches, the key stays empty and Cancelamento raises an
    // error instead of calling the library.
    std::string chave = CodigoFinalizacao;
    if (chave.empty() && !NSU.empty()) {
        TKitTEFRespostas lista;
        ObterListaDeTransacoes(lista);
        for (const auto& r : lista)
            if (r->NSU == NSU) {
                chave = r->Finalizacao;
                break;
            }
    }
    TPagAPI& t = TEFTPagAPI();
    int32_t code = t.Cancelamento(chave, TPagCardType::CARD_TYPE_NONE);
    if (code == 0) t.ObterUltimaTransacao(TPagLastTransactionType::LAST_TRANSACTION_TYPE_CANCELLATION, code);
    return code == 0;
}

void TKitTEFAPIClassTPag::ObterListaDeTransacoes(TKitTEFRespostas& ListaTransacoes, TDateTime Inicio, TDateTime Fim,
                                                 const TPagTransactionStatusSet& TransactionStatusSet,
                                                 const TPagReadCardTypeSet& ReadCardTypeSet)
{
    ListaTransacoes.clear();
    TPagTransactionFilter filtro{};
    filtro.startDate = MsDesde1970(Inicio);
    filtro.endDate = MsDesde1970(Fim);
    // An empty set means no restriction, so all eight values are sent. With only value 2 in the
    // set, status[0] is 2 and statusSize is 1. The card read types below work the same way.
    for (int i = 0; i < 8; ++i)
        if (TransactionStatusSet.empty() || TransactionStatusSet.count(TPagTransactionStatus(i)))
            filtro.status[filtro.statusSize++] = uint32_t(i);
    for (int i = 0; i < 8; ++i)
        if (ReadCardTypeSet.empty() || ReadCardTypeSet.count(TPagReadCardType(i)))
            filtro.readCardType[filtro.readCardTypeSize++] = uint32_t(i);
    TPagAPI& t = TEFTPagAPI();
    int32_t num = 0, err = -1;
    TPagTransactionPartial* lista = t.ObterListaTransacoes(filtro, num, err);
    // The list belongs to the library and has to be given back on both paths; an error while
    // copying frees it before passing on.
    try {
        if (err == 0 && lista)
            for (int i = 0; i < num; ++i) {
                TPagAPI::TListaNomeValor sl;
                // Each entry is copied into a response of its own, so the results stay valid after
                // the list is freed.
                TPagAPI::TransacaoToStr(TPagAPI::ObterTransacao(lista, i), sl);
                auto r = std::make_unique<TKitTEFRespTPag>();
                r->SetStrings(sl);
                ListaTransacoes.push_back(std::move(r));
            }
    } catch (...) {
        t.LiberarListaTransacoes(lista, num);
        throw;
    }
    t.LiberarListaTransacoes(lista, num);
}

void TKitTEFAPIClassTPag::InterpretarDadosDaTransacao()
{
    // The cast relies on the response class chosen in the constructor.
    auto& r = static_cast<TKitTEFRespTPag&>(KitTEFAPI().UltimaRespostaTEF());
    r.SetStrings(TEFTPagAPI().DadosDaTransacao());
    // No confirmation exists for this library: an approval is final, so it is
    // kept as confirmed, and undoing the sale cancels it.
    if (r.Sucesso && OperacaoEmAndamento() == TKitTEFAPIMetodo::tefmtdPagamento) r.SetCNFEnviado(true);
}

}  // namespace pdv::tef
