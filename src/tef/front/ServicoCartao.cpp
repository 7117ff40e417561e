#include "tef/front/ServicoCartao.h"

#include <algorithm>

#include <QStringList>

#include "peripherals/posprinter/KitTagProcessor.h"
#include "peripherals/posprinter/udmImpressao.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/host/Host.h"
#include "platform/kit/KitDateTime.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/kit/KitStr.h"
#include "tef/adapters/txt/KitTEFAPITXT.h"

namespace pdv::tef {

namespace {
const char* SimNao(bool b) { return b ? "True" : "False"; }

}  // namespace

bool ModalidadeDoIndice(const std::string& Indice, TKitTEFModalidadePagamento& Modalidade, TKitTEFTiposCartao& Cartoes)
{
    bool ok = false;
    const int n = QString::fromStdString(Indice).trimmed().toInt(&ok);
    switch (ok ? n : 0) {
    case 3: Modalidade = TKitTEFModalidadePagamento::tefmpCartao; Cartoes = {TKitTEFTipoCartao::teftcCredito}; return true;
    case 4: Modalidade = TKitTEFModalidadePagamento::tefmpCartao; Cartoes = {TKitTEFTipoCartao::teftcDebito}; return true;
    case 5: Modalidade = TKitTEFModalidadePagamento::tefmpCarteiraVirtual; Cartoes = {}; return true;
    default: return false;
    }
}

// ---- the screen without a window ---------------------------------------------------

void TelaCartao::PerguntarCampo(const TKitTEFAPIDefinicaoCampo&, std::string& resposta, bool& validado, bool& cancelado)
{
    resposta = ":-1";
    validado = false;
    cancelado = true;
}

void TelaCartao::PerguntarMenu(const QString&, const QStringList&, int32_t& item) { item = -1; }
void TelaCartao::Avisar(const QString& texto, pdv::ui::MsgKind tipo) { pdv::ui::showMessage(texto, tipo); }
void TelaCartao::Erro(const QString& texto) { pdv::ui::showError(texto); }
bool TelaCartao::Confirmar(const QString& texto) { return pdv::ui::confirm(texto); }

// ---- the service ---------------------------------------------------------------------

namespace {
// The operation's screen, open while it lasts; the sale's status it leaves
// at the end (none: as it is).
class TelaAberta {
public:
    TelaAberta(TelaCartao& tela, TStatusVenda* status, TStatusVenda fim = TStatusVenda::stsLivre)
        : tela_(tela), status_(status), fim_(fim)
    {
        tela_.MostrarTela();
    }
    ~TelaAberta()
    {
        if (status_) *status_ = fim_;
        tela_.EsconderTela();
    }
    TelaAberta(const TelaAberta&) = delete;
    TelaAberta& operator=(const TelaAberta&) = delete;

private:
    TelaCartao& tela_;
    TStatusVenda* status_;
    TStatusVenda fim_;
};
}  // namespace

bool ServicoCartao::IniciadoOuAvisa()
{
    if (GetIniciado()) return true;
    fTela->Avisar(QStringLiteral("O TEF precisa ser inicializado primeiro."), pdv::ui::MsgKind::Warning);
    return false;
}

ServicoCartao::ServicoCartao(pdv::db::Connection* conexao, std::function<void(const std::string&)> imprimir, TelaCartao* tela)
    : fConexao(conexao), fImprimir(std::move(imprimir)), fTelaPropria(tela ? nullptr : std::make_unique<TelaCartao>()),
      fTela(tela ? tela : fTelaPropria.get())
{
    KitTEFAPI1.DadosAutomacao.AutoAtendimento = false;
    KitTEFAPI1.QuandoExibirMensagem = [this](const std::string& m, TKitTEFAPITela t, int32_t ms) {
        KitTEFAPI1QuandoExibirMensagem(m, t, ms);
    };
    KitTEFAPI1.QuandoPerguntarCampo = [this](const TKitTEFAPIDefinicaoCampo& d, std::string& r, bool& v, bool& c) {
        KitTEFAPI1QuandoPerguntarCampo(d, r, v, c);
    };
    KitTEFAPI1.QuandoPerguntarMenu = [this](const std::string& t, const std::vector<std::string>& o, int32_t& i) {
        KitTEFAPI1QuandoPerguntarMenu(t, o, i);
    };
    KitTEFAPI1.QuandoEsperarOperacao = [this](TKitTEFAPIOperacaoAPI o, bool& c) { KitTEFAPI1QuandoEsperarOperacao(o, c); };
    KitTEFAPI1.QuandoExibirQRCode = [this](const std::string& d) { KitTEFAPI1QuandoExibirQRCode(d); };
    KitTEFAPI1.QuandoFinalizarOperacao = [this](TKitTEFResp& r) { KitTEFAPI1QuandoFinalizarOperacao(r); };
    KitTEFAPI1.QuandoFinalizarTransacao = [this](TKitTEFResp& r, TKitTEFStatusTransacao s) {
        KitTEFAPI1QuandoFinalizarTransacao(r, s);
    };
    KitTEFAPI1.QuandoGravarLog = [this](const std::string& l, bool& t) { KitTEFAPI1QuandoGravarLog(l, t); };
    KitTEFAPI1.QuandoDetectarTransacaoPendente = [this](TKitTEFResp& r, const std::string& m) {
        KitTEFAPI1QuandoDetectarTransacaoPendente(r, m);
    };
}

// ---- set-up ------------------------------------------------------------------

void ServicoCartao::ConfigurarTEF(const pdv::core::TefConfiguracao& c)
{
    AdicionarLog(QStringLiteral("- Configurando TEF API"));
    if (KitTEFAPI1.Inicializado()) KitTEFAPI1.DesInicializar();
    KitTEFAPI1.ArqLOG = c.FLog.toStdString();
    // The component never confirms on its own: an approval's data is first
    // committed on the payment line (AdicionarPagamento), so that a crash
    // after the confirmation cannot leave a charged card without its line.
    fConfirmarAutomaticamente = c.FConfirmarAutomaticamente;
    KitTEFAPI1.ConfirmarTransacaoAutomaticamente = false;
    KitTEFAPI1.DadosAutomacao.SetNomeSoftwareHouse(c.FSwhRazaoSocial.toStdString());
    KitTEFAPI1.DadosAutomacao.CNPJSoftwareHouse = c.FSwhCNPJ.toStdString();
    KitTEFAPI1.DadosAutomacao.SetNomeAplicacao(c.FAplicacaoNome.toStdString());
    KitTEFAPI1.DadosAutomacao.SetVersaoAplicacao(c.FAplicacaoVersao.toStdString());
    KitTEFAPI1.DadosAutomacao.AutoAtendimento = c.FAutoAtendimento;
    KitTEFAPI1.DadosAutomacao.ImprimeViaClienteReduzida = c.FImprimirViaReduzida;
    KitTEFAPI1.DadosAutomacao.SuportaDesconto = c.FSuportaDesconto;
    KitTEFAPI1.DadosAutomacao.SuportaSaque = c.FSuportaSaque;
    KitTEFAPI1.DadosEstabelecimento.SetRazaoSocial(c.FEstRazaoSocial.toStdString());
    KitTEFAPI1.DadosEstabelecimento.CNPJ = c.FEstCNPJ.toStdString();
    KitTEFAPI1.DadosTerminal.CodEmpresa = c.FTermCodEmpresa.toStdString();
    KitTEFAPI1.DadosTerminal.CodFilial = c.FTermCodFilial.toStdString();
    KitTEFAPI1.DadosTerminal.CodTerminal = c.FTermCodTerminal.toStdString();
    KitTEFAPI1.DadosTerminal.PortaPinPad = c.FTermPortaPinPad.toStdString();
    KitTEFAPI1.DadosTerminal.EnderecoServidor = c.FTermServidor.toStdString();
    auto faixa = [](int v, int max) {
        if (v < 0 || v > max) throw EKitTEFErro("Valor de configuração do TEF inválido: " + std::to_string(v));
        return v;
    };
    KitTEFAPI1.ExibicaoQRCode = TKitTEFAPIExibicaoQRCode(faixa(c.FQRCodeItemIndex, 3));
    // The component always asks (QuandoDetectarTransacaoPendente): a pending
    // payment whose approval never reached its payment line is undone
    // there whatever the setting says; the others follow the setting.
    fTratamentoPendente = TKitTEFTratamentoTransacaoPendente(faixa(c.FTratamentoPendenteItemIndex, 2));
    KitTEFAPI1.SetTratamentoTransacaoPendente(TKitTEFTratamentoTransacaoPendente::tefpenPerguntar);
    KitTEFAPI1.SetTratamentoTransacaoInicializacao(
        TKitTEFTratamentoTransacaoInicializacao(faixa(c.FTratamentoInicializacaoItemIndex, 2)));
    FImprimeViaClienteIndex = c.FImprimeViaItemIndex;
}

void ServicoCartao::AtivarTEF(int FTipo)
{
    if (FTipo < 0 || FTipo > int(TKitTEFAPITipo::tefTXT)) throw EKitTEFErro("Gerenciador TEF desconhecido: " + std::to_string(FTipo));
    const auto tipo = TKitTEFAPITipo(FTipo);
    fGerenciador = FTipo;
    fTela->TituloTela(QStringLiteral("TEF Digital - %1").arg(FTipo));
    AdicionarLog(QStringLiteral("- Ativando TEF: ") + QString::fromLatin1(NomeEnum(tipo)));
    KitTEFAPI1.SetModelo(tipo);
    if (tipo == TKitTEFAPITipo::tefTXT) {
        // The manager's exchange folders, owner-only (created by the exchange).
        std::string base = PastaClienteTEF.empty() ? pdv::host::executableDir().toStdString() + "/Client" : PastaClienteTEF;
        if (base.back() != '/') base += '/';
        auto& txt = static_cast<TKitTEFAPIClassTXT&>(KitTEFAPI1.TEF()).TEFTXT();
        txt.Config.SetDirReq(base + "Req/");
        txt.Config.SetDirResp(base + "Resp/");
    } else if (!PathDLL.empty()) {
        // After the model: the folder belongs to the adapter it chose.
        KitTEFAPI1.SetPathDLL(PathDLL);
    }
    KitTEFAPI1.Inicializar();
    // The PIN-pad greeting, where the adapter offers one.
    if (tipo != TKitTEFAPITipo::tefTXT) {
        try {
            KitTEFAPI1.ExibirMensagemPinPad(KitTEFAPI1.DadosAutomacao.NomeAplicacao() + " - " +
                                            KitTEFAPI1.DadosAutomacao.VersaoAplicacao());
        } catch (const EKitTEFErro& e) {
            AdicionarLog(QStringLiteral("PinPad: ") + pdv::FromUtf8(e.what()));
        }
    }
    AdicionarLog(QStringLiteral("TEF Inicializado com sucesso."));
}

// ---- operations -----------------------------------------------------------------

void ServicoCartao::IniciarOperacao(const std::string& Identificador)
{
    // The responses of the same sale are kept until the sale ends.
    if (Identificador.empty() || Identificador != KitTEFAPI1.RespostasTEF().IdentificadorTransacao()) {
        KitTEFAPI1.LimparRespostasTEF();
        fComprovantesNaoImpressos.clear();
    }
    fTela->NovaOperacao();
}

namespace {

const char* IndiceDoTipo(TipoCartao t)
{
    switch (t) {
    case TipoCartao::Credito: return "03";
    case TipoCartao::Debito: return "04";
    case TipoCartao::Carteira: return "05";
    }
    return "03";
}

// The payment line's columns (VENDAS_FPG): NSU and authorisation 40
// characters, network 60, the acquirer's CNPJ 18.
struct Coluna {
    const char* nome;
    size_t tamanho;
};
constexpr Coluna kNSU{"o NSU", 40}, kRede{"a rede", 60}, kAutorizacao{"o código de autorização", 40},
    kCNPJ{"o CNPJ da credenciadora", 18};

}  // namespace

std::optional<QString> MotivoAprovacaoInvalida(const TKitTEFResp& r, Currency pedido, bool valorObrigatorio)
{
    const std::string nsu = pdv::Trim(r.NSU);
    if (nsu.empty()) return QStringLiteral("a aprovação não traz o NSU da transação.");
    for (const auto& [c, v] : {std::pair{kNSU, nsu}, std::pair{kRede, pdv::Trim(r.Rede)},
                               std::pair{kAutorizacao, pdv::Trim(r.CodigoAutorizacaoTransacao)},
                               std::pair{kCNPJ, pdv::Trim(r.NFCeSAT.CNPJCredenciadora)}})
        if (QString::fromStdString(v).size() > qsizetype(c.tamanho))
            return QStringLiteral("%1 da aprovação tem %2 caracteres; o máximo é %3.")
                .arg(QString::fromUtf8(c.nome))
                .arg(QString::fromStdString(v).size())
                .arg(c.tamanho);
    if (!r.ValorIlegivel.empty())
        return QStringLiteral("o valor aprovado (\"%1\") não é um valor válido; o pagamento é de R$ %2.")
            .arg(QString::fromStdString(r.ValorIlegivel.substr(0, 30)) +
                     (r.ValorIlegivel.size() > 30 ? QStringLiteral("...") : QString()),
                 pdv::MoedaBr(pedido));
    // The acquirers are asked for cents (half away from zero).
    const Currency pedido2 = pedido.rounded(2, pdv::Rounding::HalfAwayFromZero);
    if ((valorObrigatorio || r.ValorTotal != Currency{}) && r.ValorTotal != pedido2)
        return QStringLiteral("o valor aprovado (R$ %1) difere do valor do pagamento (R$ %2).")
            .arg(pdv::FromUtf8(r.ValorTotal.toBr(2)), pdv::FromUtf8(pedido2.toBr(2)));
    if (r.QtdLinhasComprovante < 0)
        return QStringLiteral("a quantidade de linhas do comprovante é inválida (%1).").arg(r.QtdLinhasComprovante);
    return std::nullopt;
}

bool ServicoCartao::AdicionarPagamento(const std::string& Indice, Currency AValor, Currency totalVenda, Currency totalPago,
                                 int FCodigo)
{
    TKitTEFModalidadePagamento modalidade{};
    TKitTEFTiposCartao cartoes;
    if (!ModalidadeDoIndice(Indice, modalidade, cartoes)) throw EKitTEFErro("Índice de pagamento TEF desconhecido: " + Indice);
    PedidoCartao p;
    p.venda = IdentificadorVenda;
    p.linha = FCodigo;
    p.tipo = modalidade == TKitTEFModalidadePagamento::tefmpCarteiraVirtual ? TipoCartao::Carteira
             : cartoes.count(TKitTEFTipoCartao::teftcDebito)                 ? TipoCartao::Debito
                                                                             : TipoCartao::Credito;
    p.valor = AValor;
    p.totalVenda = totalVenda;
    p.totalPago = totalPago;
    // This entry writes the approval on its line itself.
    if (fConexao) p.gravar = [this](const AprovacaoCartao& a) { pdv::closing::GravaAprovacaoCartao(*fConexao, a); };
    return Pagar(p).concluido();
}

Desfecho ServicoCartao::PagarCartao(const PedidoCartao& pedido)
{
    try {
        return Pagar(pedido);
    } catch (const std::exception& e) {
        // No readable answer (the manager silent, the wait abandoned, the
        // library gone, the line not written): what the acquirer did is not
        // known. The kept responses stay for the caller to undo.
        AdicionarLog(QStringLiteral("ERRO no pagamento TEF: ") + QString::fromUtf8(e.what()));
        return Desfecho::desconhecido(QString::fromUtf8(e.what()));
    }
}

Desfecho ServicoCartao::Pagar(const PedidoCartao& pedido)
{
    const std::string Indice = IndiceDoTipo(pedido.tipo);
    FTotalVenda = pedido.totalVenda;
    FTotalPago = pedido.totalPago;
    AdicionarLog(QStringLiteral("- AdicionarPagamento com Indice: ") + pdv::FromUtf8(Indice) + QStringLiteral(", Valor: ") +
                 pdv::FromUtf8(pedido.valor.toBr(2)));
    const TelaAberta aberta(*fTela, &StatusVenda, TStatusVenda::stsEmPagamento);
    if (!IniciadoOuAvisa()) return Desfecho::cancelado();
    TKitTEFModalidadePagamento modalidade{};
    TKitTEFTiposCartao cartoes;
    ModalidadeDoIndice(Indice, modalidade, cartoes);
    const std::string id = std::to_string(pedido.venda != 0 ? pedido.venda : pedido.linha);
    IniciarOperacao(id);
    StatusVenda = TStatusVenda::stsAguardandoTEF;
    const bool r =
        KitTEFAPI1.EfetuarPagamento(id, pedido.valor, modalidade, cartoes, TKitTEFModalidadeFinanciamento::tefmfNaoDefinido);
    TKitTEFResp& u = KitTEFAPI1.UltimaRespostaTEF();
    if (!(r && u.Sucesso && u.TransacaoAprovada())) {
        AdicionarLog(QStringLiteral("Pagamento TEF falhou ou foi cancelado."));
        // A response whose status could not be read but that asks for a
        // third leg may stand approved at the acquirer: it is undone now,
        // not left for the acquirer to settle at the next transaction.
        const std::string status = pdv::Trim(u.StatusTransacao);
        const bool statusLegivel =
            !status.empty() && std::all_of(status.begin(), status.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (u.Header() == "CRT" && u.Confirmar && !statusLegivel && !pdv::Trim(u.NSU).empty()) DesfazerUltimaResposta();
        if (fTela->CancelamentoPedido()) return Desfecho::cancelado();
        if (!u.TextoEspecialOperador.empty()) return Desfecho::recusado(pdv::FromUtf8(u.TextoEspecialOperador));
        // A status the acquirer wrote is its denial, with or without a text.
        if (statusLegivel && status != "0") return Desfecho::recusado();
        return Desfecho::cancelado();
    }
    // The approval is the acquirer's claim: what it approved must be what
    // was asked, and fit the payment line, before anything is written.
    // The standard manager echoes the amount (003-000) in every answer;
    // some libraries carry it only when it changed (CliSiTef's withdrawal
    // and discount fields), so for them an amount absent is not checked.
    const bool valorObrigatorio = fGerenciador == int(TKitTEFAPITipo::tefTXT);
    if (const std::optional<QString> motivo = MotivoAprovacaoInvalida(u, pedido.valor, valorObrigatorio)) {
        AdicionarLog(QStringLiteral("Aprovação TEF inválida, desfazendo: ") + *motivo);
        DesfazerUltimaResposta();
        const QString texto = QStringLiteral("A transação TEF foi desfeita: ") + *motivo;
        fTela->Erro(texto);
        return Desfecho::recusado(texto);
    }
    AdicionarLog(QStringLiteral("Pagamento TEF aprovado. NSU: ") + pdv::FromUtf8(u.NSU));
    GravarDadosTEF(pedido, Indice);
    if (fConfirmarAutomaticamente && u.Confirmar) KitTEFAPI1.FinalizarTransacao(TKitTEFStatusTransacao::tefstsSucessoAutomatico);
    return Desfecho::feito();
}

void ServicoCartao::DesfazerUltimaResposta()
{
    const TKitTEFResp& u = KitTEFAPI1.UltimaRespostaTEF();
    const std::string rede = u.Rede, nsu = u.NSU, fin = u.Finalizacao;
    try {
        KitTEFAPI1.FinalizarTransacao(rede, nsu, fin, TKitTEFStatusTransacao::tefstsErroDiverso);
    } catch (const std::exception& e) {
        // Left unconfirmed, the acquirer undoes it at its next transaction.
        AdicionarLog(QStringLiteral("ERRO ao desfazer a transação: ") + QString::fromUtf8(e.what()));
        return;
    }
    // Undone: it must not be cancelled again as a confirmed payment later.
    TKitTEFAPIRespostas& rs = KitTEFAPI1.RespostasTEF();
    const int i = rs.AcharTransacao(rede, nsu, fin);
    if (i >= 0) rs.ApagarRespostaTEF(i);
}

void ServicoCartao::GravarDadosTEF(const PedidoCartao& pedido, const std::string& Indice)
{
    if (!pedido.gravar) return;
    const TKitTEFResp& u = KitTEFAPI1.UltimaRespostaTEF();
    AprovacaoCartao a;
    a.linha = pedido.linha;
    a.nsu = pdv::FromUtf8(u.NSU);
    a.indice = pdv::FromUtf8(Indice);
    a.rede = pdv::FromUtf8(u.Rede);
    a.redeCnpj = pdv::FromUtf8(u.NFCeSAT.CNPJCredenciadora);
    a.autorizacao = pdv::FromUtf8(u.CodigoAutorizacaoTransacao);
    a.data = pdv::DataHoraQt(pdv::IsZeroDate(u.DataHoraTransacaoHost) ? u.DataHoraTransacaoLocal : u.DataHoraTransacaoHost);
    if (!a.data.isValid()) a.data = QDateTime::currentDateTime();
    // The approval stands only on its line: a line that is gone (the sale
    // changed meanwhile) is an approval not written, undone by the caller.
    pedido.gravar(a);
    AdicionarLog(QStringLiteral("Dados do TEF gravados no banco. Venda FPG Código: %1").arg(pedido.linha));
}

void ServicoCartao::FinalizarVenda()
{
    AdicionarLog(QStringLiteral("- FinalizarVenda"));
    StatusVenda = TStatusVenda::stsFinalizada;
    fConclusao = Desfecho::feito();
    try {
        KitTEFAPI1.FinalizarTransacoesPendentes(TKitTEFStatusTransacao::tefstsSucessoAutomatico);
    } catch (const std::exception& e) {
        // What was confirmed stays confirmed; a confirmation that did not get
        // through leaves its transaction pending at the acquirer, settled at
        // the next start by its line and its sale.
        AdicionarLog(QStringLiteral("ERRO ao finalizar venda: ") + QString::fromUtf8(e.what()));
        fConclusao = Desfecho::pendente(QStringLiteral("A confirmação da transação TEF não foi concluída: ") +
                                        QString::fromUtf8(e.what()) +
                                        QStringLiteral("\nA transação ficou pendente e será resolvida ao iniciar o TEF."));
        return;
    }
    // The payment is done: a voucher that did not print is kept (the stored
    // responses) and printed again later; it never undoes the payment.
    try {
        ImprimirComprovantes();
        fComprovantesNaoImpressos.clear();
    } catch (const std::exception& e) {
        AdicionarLog(QStringLiteral("ERRO ao imprimir comprovante: ") + QString::fromUtf8(e.what()));
        fComprovantesNaoImpressos = KitTEFAPI1.RespostasTEF().IdentificadorTransacao();
        fConclusao = Desfecho::feito(QStringLiteral("O comprovante TEF não pôde ser impresso: ") + QString::fromUtf8(e.what()) +
                                     QStringLiteral("\nO pagamento está confirmado. Reimprima o comprovante pela função "
                                                    "administrativa do TEF."));
    }
}

bool ServicoCartao::RespostasDaVenda(int venda)
{
    return KitTEFAPI1.RespostasTEF().Count() > 0 && KitTEFAPI1.RespostasTEF().IdentificadorTransacao() == std::to_string(venda);
}

Desfecho ServicoCartao::ConfirmarCartoes(int venda)
{
    if (!RespostasDaVenda(venda)) return Desfecho::feito();
    FinalizarVenda();
    return fConclusao;
}

std::vector<QString> ServicoCartao::DesfazerCartoes(int venda)
{
    if (!RespostasDaVenda(venda)) return {};
    std::vector<QString> nsus;
    TKitTEFAPIRespostas& rs = KitTEFAPI1.RespostasTEF();
    for (int i = 0; i < rs.Count(); ++i)
        if (!rs.Items(i).NSU.empty()) nsus.push_back(pdv::FromUtf8(rs.Items(i).NSU));
    CancelarVenda();
    return nsus;
}

std::optional<QString> ServicoCartao::CancelarCartao(const pdv::core::CartaoDaLinha& c)
{
    const std::string nsu = pdv::Trim(c.nsu.toStdString()), rede = pdv::Trim(c.rede.toStdString());
    const Currency valor = c.valor.rounded(2, pdv::Rounding::HalfAwayFromZero);
    AdicionarLog(QStringLiteral("- CancelarCartao NSU: ") + c.nsu + QStringLiteral(", Valor: ") + pdv::FromUtf8(valor.toBr(2)));
    if (!GetIniciado()) return QStringLiteral("o TEF não está inicializado.");
    if (nsu.empty()) return QStringLiteral("a linha de pagamento não tem o NSU da transação.");
    const TelaAberta aberta(*fTela, &StatusVenda, TStatusVenda::stsCancelada);
    // Still unconfirmed in this run (its sale was never concluded): undone,
    // as the acquirer would undo it at the next transaction anyway.
    TKitTEFAPIRespostas& rs = KitTEFAPI1.RespostasTEF();
    for (int i = 0; i < rs.Count(); ++i) {
        const TKitTEFResp& r = rs.Items(i);
        if (r.Header() != "CRT" || pdv::Trim(r.NSU) != nsu || (!rede.empty() && pdv::Trim(r.Rede) != rede)) continue;
        if (r.CNFEnviado() || r.ConfirmacaoPedida()) break;
        const std::string redeR = r.Rede, nsuR = r.NSU, fin = r.Finalizacao;
        try {
            KitTEFAPI1.FinalizarTransacao(redeR, nsuR, fin, TKitTEFStatusTransacao::tefstsErroDiverso);
        } catch (const std::exception& e) {
            AdicionarLog(QStringLiteral("ERRO ao desfazer a transação: ") + QString::fromUtf8(e.what()));
            throw EKitTEFErro(std::string("o desfazimento da transação não foi concluído: ") + e.what());
        }
        const int j = rs.AcharTransacao(redeR, nsuR, fin);
        if (j >= 0) rs.ApagarRespostaTEF(j);
        AdicionarLog(QStringLiteral("Transação desfeita. NSU: ") + c.nsu);
        return std::nullopt;
    }
    IniciarOperacao();
    StatusVenda = TStatusVenda::stsOperacaoTEF;
    fCancelandoLinha = true;
    bool processado = false;
    try {
        processado = KitTEFAPI1.CancelarTransacao(nsu, pdv::Trim(c.autorizacao.toStdString()),
                                                  pdv::DataHoraKit(c.data.isValid() ? c.data : QDateTime::currentDateTime()),
                                                  valor, {}, rede);
    } catch (const std::exception& e) {
        fCancelandoLinha = false;
        AdicionarLog(QStringLiteral("ERRO no cancelamento TEF: ") + QString::fromUtf8(e.what()));
        throw EKitTEFErro(std::string("o TEF não respondeu ao cancelamento: ") + e.what());
    }
    fCancelandoLinha = false;
    TKitTEFResp& u = KitTEFAPI1.UltimaRespostaTEF();
    if (!(processado && u.Header() == "CNC" && u.Sucesso && u.TransacaoAprovada())) {
        AdicionarLog(QStringLiteral("Cancelamento TEF recusado."));
        const QString texto = pdv::FromUtf8(u.TextoEspecialOperador).trimmed();
        return texto.isEmpty() ? QStringLiteral("o TEF não aprovou o cancelamento.")
                               : QStringLiteral("o TEF recusou o cancelamento: ") + texto;
    }
    // The cancellation is the acquirer's claim: the amount it gave back must
    // be the line's before it is confirmed (see Pagar for the amount rule).
    const bool valorObrigatorio = fGerenciador == int(TKitTEFAPITipo::tefTXT);
    if (!u.ValorIlegivel.empty() || ((valorObrigatorio || u.ValorTotal != Currency{}) && u.ValorTotal != valor)) {
        const QString motivo = u.ValorIlegivel.empty()
                                   ? QStringLiteral("o valor cancelado (R$ %1) difere do valor do cartão (R$ %2).")
                                         .arg(pdv::FromUtf8(u.ValorTotal.toBr(2)), pdv::FromUtf8(valor.toBr(2)))
                                   : QStringLiteral("o valor cancelado não é um valor válido.");
        AdicionarLog(QStringLiteral("Cancelamento TEF inválido, desfazendo: ") + motivo);
        DesfazerUltimaResposta();
        return QStringLiteral("o cancelamento foi desfeito: ") + motivo;
    }
    if (u.Confirmar && !u.CNFEnviado()) {
        try {
            KitTEFAPI1.FinalizarTransacao(TKitTEFStatusTransacao::tefstsSucessoAutomatico);
        } catch (const std::exception& e) {
            // Its confirmation is on disk as asked: the next start asks again.
            AdicionarLog(QStringLiteral("ERRO ao confirmar o cancelamento: ") + QString::fromUtf8(e.what()));
            throw EKitTEFErro(std::string("a confirmação do cancelamento não foi concluída: ") + e.what());
        }
    }
    AdicionarLog(QStringLiteral("Cancelamento TEF confirmado. NSU: ") + pdv::FromUtf8(u.NSU));
    // Confirmed: a voucher that does not print never brings the charge back.
    try {
        ImprimirComprovantes();
    } catch (const std::exception& e) {
        AdicionarLog(QStringLiteral("ERRO ao imprimir comprovante: ") + QString::fromUtf8(e.what()));
        fTela->Avisar(QStringLiteral("O cartão foi estornado, mas o comprovante do cancelamento não pôde ser impresso: ") +
                          QString::fromUtf8(e.what()),
                      pdv::ui::MsgKind::Warning);
    }
    return std::nullopt;
}

bool ServicoCartao::ReimprimirComprovantes()
{
    if (fComprovantesNaoImpressos.empty() || fComprovantesNaoImpressos != KitTEFAPI1.RespostasTEF().IdentificadorTransacao())
        return false;
    try {
        ImprimirComprovantes();
    } catch (const std::exception& e) {
        fTela->Erro(QStringLiteral("O comprovante TEF não pôde ser impresso: ") + QString::fromUtf8(e.what()));
        return false;
    }
    fComprovantesNaoImpressos.clear();
    return true;
}

void ServicoCartao::CancelarVenda()
{
    AdicionarLog(QStringLiteral("- CancelarVenda"));
    KitTEFAPI1.CancelarOuEstornarTransacoesDiretorioTrabalho();
    StatusVenda = TStatusVenda::stsCancelada;
}

void ServicoCartao::Administrativo()
{
    AdicionarLog(QStringLiteral("- Chamando Função ADM"));
    const TelaAberta aberta(*fTela, &StatusVenda, TStatusVenda::stsFinalizada);
    if (!IniciadoOuAvisa()) return;
    // Vouchers of a confirmed payment that did not print are offered first:
    // the function's own operation replaces the kept responses.
    if (!fComprovantesNaoImpressos.empty() &&
        fTela->Confirmar(QStringLiteral("O comprovante TEF da venda %1 não foi impresso. Deseja imprimi-lo agora?")
                             .arg(pdv::FromUtf8(fComprovantesNaoImpressos))))
        ReimprimirComprovantes();
    IniciarOperacao();
    StatusVenda = TStatusVenda::stsOperacaoTEF;
    KitTEFAPI1.EfetuarAdministrativa(TKitTEFOperacao::tefopAdministrativo, "");
}

bool ServicoCartao::TestarComunicacao()
{
    AdicionarLog(QStringLiteral("- Testando comunicação TEF..."));
    const TelaAberta aberta(*fTela, nullptr);
    if (!GetIniciado()) {
        AdicionarLog(QStringLiteral("TEF não está iniciado. Teste abortado."));
        fTela->Avisar(QStringLiteral("O TEF não está iniciado. É preciso configurar e ativar primeiro."), pdv::ui::MsgKind::Warning);
        return false;
    }
    try {
        KitTEFAPI1.EfetuarAdministrativa(TKitTEFOperacao::tefopTesteComunicacao, "");
        const TKitTEFResp& u = KitTEFAPI1.UltimaRespostaTEF();
        if (u.Sucesso) {
            AdicionarLog(QStringLiteral("Teste de comunicação OK."));
            fTela->Avisar(QStringLiteral("Comunicação com o TEF realizada com sucesso!"), pdv::ui::MsgKind::Information);
            return true;
        }
        AdicionarLog(QStringLiteral("Falha no teste de comunicação: ") + pdv::FromUtf8(u.TextoEspecialOperador));
        fTela->Erro(QStringLiteral("Falha na comunicação com o TEF: ") + pdv::FromUtf8(u.TextoEspecialOperador));
    } catch (const std::exception& e) {
        AdicionarLog(QStringLiteral("ERRO no teste de comunicação: ") + QString::fromUtf8(e.what()));
        fTela->Erro(QStringLiteral("Ocorreu um erro ao testar a comunicação: ") + QString::fromUtf8(e.what()));
    }
    return false;
}

std::string ServicoCartao::SolicitaCPF()
{
    AdicionarLog(QStringLiteral("- Solicitando CPF/CNPJ no PinPad"));
    const TelaAberta aberta(*fTela, nullptr);
    if (!IniciadoOuAvisa()) return {};
    fTela->EsquecerCancelamento();
    const std::string cpf = KitTEFAPI1.ObterDadoPinPad(TKitTEFAPIDadoPinPad::dpCPF, 30000, 0, 0);
    AdicionarLog(cpf.empty() ? QStringLiteral("Falha ao obter CPF/CNPJ") : QStringLiteral("CPF/CNPJ obtido: ") + pdv::FromUtf8(cpf));
    return cpf;
}

void ServicoCartao::TVenda(int FCodigo, Currency FTotalCartao, Currency FTotalTef, int FColunas)
{
    FVenda = {};
    FVenda.FCOLUNAS = QString::number(FColunas);
    FVenda.FDHINICIO = QDateTime::currentDateTime();
    FVenda.FNUMERACAO = FCodigo;
    FVenda.FVALORINICIAL = FVenda.FVALORVENDA = FTotalCartao.toDouble();
    FVenda.FVALORPAGO = FTotalTef.toDouble();
}

void ServicoCartao::TPagamento(int FID_Venda, const QString& FTipo, const QString& FDescricao, double FValor,
                         const QString& FRede, int FColunas)
{
    // The table's text columns hold 50 characters.
    FItens = {};
    FItens.COLUNAS = QString::number(FColunas);
    FItens.FVENDA = FID_Venda;
    FItens.REDE = FRede.left(50);
    FItens.VALORPAGO = FValor;
    FItens.TIPOPAGAMENTO = FTipo.left(50);
    FItens.DESCRICAOPAGAMENTO = FDescricao.left(50);
}

// ---- receipts ------------------------------------------------------------------------

void ServicoCartao::ImprimirComprovantes()
{
    AdicionarLog(QStringLiteral("- Imprimindo todos os comprovantes da operação."));
    TKitTEFAPIRespostas& rs = KitTEFAPI1.RespostasTEF();
    for (int i = 0; i < rs.Count(); ++i) {
        const TKitTEFResp& r = rs.Items(i);
        if (!r.ImagemComprovante2aVia.empty()) ImprimirComprovante(r.ImagemComprovante2aVia);
        if (!r.ImagemComprovante1aVia.empty() && ImprimirViaCliente()) ImprimirComprovante(r.ImagemComprovante1aVia);
    }
}

bool ServicoCartao::ImprimirViaCliente()
{
    if (FImprimeViaClienteIndex == 0) return true;
    if (FImprimeViaClienteIndex == 1) return fTela->Confirmar(QStringLiteral("Imprimir via do cliente?"));
    return false;
}

void ServicoCartao::ImprimirComprovante(const std::vector<std::string>& linhas)
{
    AdicionarLog(QStringLiteral("Imprimindo relatório/comprovante."));
    std::string texto;
    for (size_t i = 0; i < linhas.size(); ++i) texto += (i ? "\n" : "") + pdv::peripherals::EscaparTags(linhas[i]);
    const std::string doc = "</zera>" + texto + "</lf></corte_total>";
    if (fImprimir) fImprimir(doc);
    else throw EKitTEFErro("Impressora não configurada: comprovante TEF não impresso");
    fTela->ComprovanteImpresso();
}

// ---- events ---------------------------------------------------------------------------

void ServicoCartao::AdicionarLog(const QString& l) { fTela->Registrar(l); }

void ServicoCartao::KitTEFAPI1QuandoGravarLog(const std::string& Linha, bool& Tratado)
{
    fTela->Registrar(QStringLiteral("[Kit] ") + pdv::FromUtf8(Linha));
    Tratado = false;
}

void ServicoCartao::KitTEFAPI1QuandoExibirMensagem(const std::string& Mensagem, TKitTEFAPITela Terminal, int32_t Milissegundos)
{
    const bool cliente = Terminal == TKitTEFAPITela::telaTodas || Terminal == TKitTEFAPITela::telaCliente;
    const bool operador = Terminal == TKitTEFAPITela::telaTodas || Terminal == TKitTEFAPITela::telaOperador;
    if (Mensagem.empty() || Milissegundos < 0) {
        const QString t = Mensagem.empty() ? QStringLiteral(" ") : pdv::FromUtf8(Mensagem);
        fTela->MostrarMensagens(operador ? &t : nullptr, cliente ? &t : nullptr);
        return;
    }
    fTela->MensagemTemporizada(pdv::FromUtf8(Mensagem), Milissegundos);
}

void ServicoCartao::KitTEFAPI1QuandoPerguntarCampo(const TKitTEFAPIDefinicaoCampo& D, std::string& Resposta, bool& Validado,
                                                   bool& Cancelado)
{
    AdicionarLog(QStringLiteral("QuandoPerguntarCampo: ") + pdv::FromUtf8(D.TituloPergunta));
    fTela->PerguntarCampo(D, Resposta, Validado, Cancelado);
}

void ServicoCartao::KitTEFAPI1QuandoPerguntarMenu(const std::string& Titulo, const std::vector<std::string>& Opcoes,
                                                  int32_t& Item)
{
    QString log = QStringLiteral("QuandoPerguntarMenu: ") + pdv::FromUtf8(Titulo);
    for (const std::string& o : Opcoes) log += QStringLiteral("\n") + pdv::FromUtf8(o);
    AdicionarLog(log);
    if (Opcoes.empty()) {
        Item = -1;
        return;
    }
    QStringList l;
    for (const std::string& o : Opcoes) l << pdv::FromUtf8(o);
    fTela->PerguntarMenu(pdv::FromUtf8(Titulo), l, Item);
}

namespace {
const char* NomeOperacaoAPI(TKitTEFAPIOperacaoAPI op)
{
    static const char* const nomes[] = {"opapiFluxoAPI",        "opapiAguardaUsuario",  "opapiPinPad",
                                        "opapiPinPadLerCartao", "opapiPinPadDigitacao", "opapiRemoveCartao",
                                        "opapiLeituraQRCode"};
    const auto i = static_cast<std::size_t>(op);
    return i < std::size(nomes) ? nomes[i] : "";
}
}  // namespace

void ServicoCartao::KitTEFAPI1QuandoEsperarOperacao(TKitTEFAPIOperacaoAPI Op, bool& Cancelar)
{
    AdicionarLog(QStringLiteral("QuandoEsperarOperacao: ") + QString::fromLatin1(NomeOperacaoAPI(Op)));
    if (StatusVenda != TStatusVenda::stsAguardandoTEF) StatusVenda = TStatusVenda::stsAguardandoTEF;
    // The operator's give-up ends a wait that would otherwise have no end.
    if (fTela->Aguardar()) Cancelar = true;
}

void ServicoCartao::KitTEFAPI1QuandoExibirQRCode(const std::string& Dados)
{
    AdicionarLog(QStringLiteral("Recebido QR Code. Exibindo..."));
    if (Dados.empty()) {
        fTela->OcultarQRCode();
        return;
    }
    fTela->MostrarQRCode(Dados);
}

void ServicoCartao::KitTEFAPI1QuandoFinalizarOperacao(TKitTEFResp& R)
{
    AdicionarLog(QStringLiteral("------ Fim da Operação TEF ------"));
    AdicionarLog(QStringLiteral("Sucesso: ") + QString::fromLatin1(SimNao(R.Sucesso)));
    AdicionarLog(QStringLiteral("Transação Aprovada: ") + QString::fromLatin1(SimNao(R.TransacaoAprovada())));
    AdicionarLog(QStringLiteral("Rede: ") + pdv::FromUtf8(R.Rede) + QStringLiteral(", NSU: ") + pdv::FromUtf8(R.NSU));
    AdicionarLog(QString(33, QLatin1Char('-')));
    const QString branco = QStringLiteral(" ");
    fTela->MostrarMensagens(&branco, &branco);
    fTela->OcultarQRCode();
    if (!R.Sucesso) {
        const QString motivo = pdv::FromUtf8(R.TextoEspecialOperador).trimmed();
        // An operation that raised (an answer that could not be read, say):
        // its error is the reason, and it reaches the operator by itself.
        if (motivo.isEmpty() && KitTEFAPI1.EncerrandoComErro()) return;
        fTela->Erro(QStringLiteral("Operação TEF falhou: ") +
                    (motivo.isEmpty() ? QStringLiteral("o gerenciador TEF não informou o motivo.") : motivo));
        return;
    }
    if (R.Header() == "CNC" && fCancelandoLinha) return;
    if (R.Header() != "CRT") {
        if (R.Confirmar && !R.CNFEnviado()) KitTEFAPI1.FinalizarTransacao(TKitTEFStatusTransacao::tefstsSucessoAutomatico);
        ImprimirComprovantes();
    }
}

void ServicoCartao::KitTEFAPI1QuandoFinalizarTransacao(TKitTEFResp& R, TKitTEFStatusTransacao S)
{
    AdicionarLog(QStringLiteral("Finalizando transação (NSU: ") + pdv::FromUtf8(R.NSU) + QStringLiteral(") com Status: ") +
                 QString::fromLatin1(NomeEnum(S)));
}

bool ServicoCartao::LinhaDaRespostaGravada(const TKitTEFResp& R)
{
    if (!fConexao) return false;
    bool ok = false;
    const int documento = QString::fromStdString(R.DocumentoVinculado).trimmed().toInt(&ok);
    if (!ok) {
        // Known only by the library's keys (a transaction of an earlier
        // sale, reported during another operation): its NSU and network on
        // a written line.
        if (pdv::Trim(R.NSU).empty()) return false;
        const bool rede = !pdv::Trim(R.Rede).empty();
        return fConexao
                   ->scalar(QStringLiteral("select count(*) from VENDAS_FPG where NSU = :nsu and FEZ_TEF = 'S'") +
                                (rede ? QStringLiteral(" and REDE = :rede") : QString()),
                            rede ? QVariantMap{{QStringLiteral("nsu"), pdv::FromUtf8(pdv::Trim(R.NSU))},
                                                   {QStringLiteral("rede"), pdv::FromUtf8(pdv::Trim(R.Rede))}}
                                 : QVariantMap{{QStringLiteral("nsu"), pdv::FromUtf8(pdv::Trim(R.NSU))}})
                   .toInt() > 0;
    }
    // The payment's identifier is its sale's key (or the line's own code
    // when the line was paid outside a sale's closing).
    if (pdv::Trim(R.NSU).empty()) {
        // A library that keeps its unfinished transactions itself reports
        // them by document, without an NSU (CliSiTef finishes a whole
        // fiscal document at once): the document's card lines tell.
        return fConexao
                   ->scalar(QStringLiteral("select count(*) from VENDAS_FPG where FEZ_TEF = 'S' and NSU is not null and "
                                           "(VENDAS_MASTER = :doc or CODIGO = :doc)"),
                            {{QStringLiteral("doc"), documento}})
                   .toInt() > 0;
    }
    return fConexao
               ->scalar(QStringLiteral("select count(*) from VENDAS_FPG where NSU = :nsu and FEZ_TEF = 'S' and "
                                       "(VENDAS_MASTER = :doc or CODIGO = :doc)"),
                        {{QStringLiteral("nsu"), pdv::FromUtf8(pdv::Trim(R.NSU))}, {QStringLiteral("doc"), documento}})
               .toInt() > 0;
}

bool ServicoCartao::VendaDaRespostaFinalizada(const TKitTEFResp& R)
{
    if (!fConexao) return false;
    bool ok = false;
    const int documento = QString::fromStdString(R.DocumentoVinculado).trimmed().toInt(&ok);
    if (!ok || pdv::Trim(R.NSU).empty()) return false;
    return fConexao
               ->scalar(QStringLiteral("select count(*) from VENDAS_FPG f join VENDAS_MASTER m on m.CODIGO = f.VENDAS_MASTER "
                                       "where f.NSU = :nsu and f.FEZ_TEF = 'S' and f.VENDAS_MASTER = :doc and "
                                       "m.SITUACAO = 'F'"),
                        {{QStringLiteral("nsu"), pdv::FromUtf8(pdv::Trim(R.NSU))}, {QStringLiteral("doc"), documento}})
               .toInt() > 0;
}

void ServicoCartao::LimparLinhaDaResposta(const TKitTEFResp& R)
{
    if (!fConexao) return;
    // A finished sale's lines keep what was written of their cards: the
    // transaction undone is in the log, the sale is the back office's to
    // cancel.
    const QString aberta = QStringLiteral(" and not exists (select 1 from VENDAS_MASTER m where m.CODIGO = "
                                          "VENDAS_FPG.VENDAS_MASTER and m.SITUACAO = 'F')");
    bool ok = false;
    const int documento = QString::fromStdString(R.DocumentoVinculado).trimmed().toInt(&ok);
    if (!ok) {
        if (pdv::Trim(R.NSU).empty()) return;
        const bool rede = !pdv::Trim(R.Rede).empty();
        fConexao->execute(QStringLiteral("update VENDAS_FPG set NSU = null, INDICE = null, REDE = null, REDECNPJ = null, "
                                         "FEZ_TEF = 'N' where NSU = :nsu and FEZ_TEF = 'S'") + aberta +
                              (rede ? QStringLiteral(" and REDE = :rede") : QString()),
                          rede ? QVariantMap{{QStringLiteral("nsu"), pdv::FromUtf8(pdv::Trim(R.NSU))},
                                                 {QStringLiteral("rede"), pdv::FromUtf8(pdv::Trim(R.Rede))}}
                               : QVariantMap{{QStringLiteral("nsu"), pdv::FromUtf8(pdv::Trim(R.NSU))}});
        AdicionarLog(QStringLiteral("Linha de pagamento do NSU %1 limpa.").arg(pdv::FromUtf8(R.NSU)));
        return;
    }
    if (pdv::Trim(R.NSU).empty()) {
        // Undone by document (see LinhaDaRespostaGravada): all its card lines.
        fConexao->execute(QStringLiteral("update VENDAS_FPG set NSU = null, INDICE = null, REDE = null, REDECNPJ = null, "
                                         "FEZ_TEF = 'N' where FEZ_TEF = 'S' and (VENDAS_MASTER = :doc or CODIGO = :doc)") + aberta,
                          {{QStringLiteral("doc"), documento}});
        AdicionarLog(QStringLiteral("Linhas de pagamento do documento %1 limpas.").arg(documento));
        return;
    }
    fConexao->execute(QStringLiteral("update VENDAS_FPG set NSU = null, INDICE = null, REDE = null, REDECNPJ = null, "
                                     "FEZ_TEF = 'N' where NSU = :nsu and "
                                     "(VENDAS_MASTER = :doc or CODIGO = :doc)") + aberta,
                      {{QStringLiteral("nsu"), pdv::FromUtf8(pdv::Trim(R.NSU))}, {QStringLiteral("doc"), documento}});
    AdicionarLog(QStringLiteral("Linha de pagamento do NSU %1 limpa.").arg(pdv::FromUtf8(R.NSU)));
}

void ServicoCartao::KitTEFAPI1QuandoDetectarTransacaoPendente(TKitTEFResp& R, const std::string&)
{
    AdicionarLog(QStringLiteral("!! Transação Pendente Detectada !! NSU: ") + pdv::FromUtf8(R.NSU));
    const bool inicio = KitTEFAPI1.Inicializando();
    // A transaction the library names only by its keys is of unknown kind:
    // it is taken as a card payment when its NSU is on a written line.
    const bool pagamento = R.Header() == "CRT" || (R.Header().empty() && LinhaDaRespostaGravada(R));
    const auto confirmar = [&] {
        AdicionarLog(QStringLiteral("Confirmando transação pendente."));
        KitTEFAPI1.ResolverTransacaoPendente(inicio ? TKitTEFStatusTransacao::tefstsSucessoManual
                                                    : TKitTEFStatusTransacao::tefstsSucessoAutomatico);
    };
    const auto estornar = [&] {
        AdicionarLog(QStringLiteral("Estornando transação pendente."));
        KitTEFAPI1.ResolverTransacaoPendente(inicio ? TKitTEFStatusTransacao::tefstsErroEnergia
                                                    : TKitTEFStatusTransacao::tefstsErroDiverso);
        // The line it had paid is cleared: no sale ends paid by a card
        // transaction that was undone.
        if (pagamento) LimparLinhaDaResposta(R);
    };
    // Some libraries close the previous run's session themselves when this
    // start connects (Scope): the transaction is settled there already, and
    // the payment line follows what the library did.
    const TKitTEFPendenteNaBiblioteca naBiblioteca =
        inicio ? KitTEFAPI1.TEF().PendenteResolvidaNaInicializacao() : TKitTEFPendenteNaBiblioteca::tefpbNenhum;
    if (naBiblioteca == TKitTEFPendenteNaBiblioteca::tefpbDesfeita) {
        AdicionarLog(QStringLiteral("Transação pendente desfeita pela biblioteca ao conectar."));
        KitTEFAPI1.ResolverTransacaoPendente(TKitTEFStatusTransacao::tefstsErroEnergia);
        if (pagamento) LimparLinhaDaResposta(R);
        return;
    }
    if (naBiblioteca == TKitTEFPendenteNaBiblioteca::tefpbConfirmada) {
        AdicionarLog(QStringLiteral("Transação pendente confirmada pela biblioteca ao conectar."));
        if (pagamento && !LinhaDaRespostaGravada(R))
            AdicionarLog(QStringLiteral("ATENÇÃO: pagamento confirmado sem linha gravada na venda. NSU: ") + pdv::FromUtf8(R.NSU));
        KitTEFAPI1.ResolverTransacaoPendente(TKitTEFStatusTransacao::tefstsSucessoManual);
        return;
    }
    // Its confirmation was asked before the checkout stopped: the acquirer
    // may hold it confirmed, so it is asked again, never undone (an undo
    // would clear the line and the next F10 would charge the card again).
    if (R.ConfirmacaoPedida()) {
        AdicionarLog(QStringLiteral("Confirmação já pedida ao TEF."));
        return confirmar();
    }
    // A card payment whose approval never reached its payment line was never
    // part of a sale: confirming it would charge the customer for nothing.
    if (pagamento && !LinhaDaRespostaGravada(R)) {
        AdicionarLog(QStringLiteral("Pagamento sem linha gravada na venda."));
        return estornar();
    }
    // A finished sale stands on this payment (its fiscal document was
    // issued before the checkout stopped): undoing it would leave the sale
    // paid by nothing, whatever the setting says.
    if (pagamento && VendaDaRespostaFinalizada(R)) {
        AdicionarLog(QStringLiteral("Pagamento de venda finalizada."));
        return confirmar();
    }
    switch (fTratamentoPendente) {
    case TKitTEFTratamentoTransacaoPendente::tefpenConfirmar: return confirmar();
    case TKitTEFTratamentoTransacaoPendente::tefpenEstornar: return estornar();
    case TKitTEFTratamentoTransacaoPendente::tefpenPerguntar:
        if (fTela->Confirmar(QStringLiteral("Uma transação TEF está pendente. Deseja CONFIRMAR?"))) {
            AdicionarLog(QStringLiteral("Confirmando transação pendente."));
            KitTEFAPI1.ResolverTransacaoPendente(TKitTEFStatusTransacao::tefstsSucessoAutomatico);
        } else {
            AdicionarLog(QStringLiteral("Estornando transação pendente."));
            KitTEFAPI1.ResolverTransacaoPendente(TKitTEFStatusTransacao::tefstsErroDiverso);
            if (pagamento) LimparLinhaDaResposta(R);
        }
        return;
    }
}

}  // namespace pdv::tef
