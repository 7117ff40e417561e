#include "tef/front/uTef.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "peripherals/posprinter/KitTagProcessor.h"
#include "peripherals/posprinter/udmImpressao.h"
#include "platform/db/Database.h"
#include "platform/host/Host.h"
#include "platform/kit/KitStr.h"
#include "platform/ui/Modal.h"
#include "tef/adapters/txt/KitTEFAPITXT.h"

namespace pdv::tef {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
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

TTipoCampo TipoCampoDaDefinicao(const TKitTEFAPIDefinicaoCampo& d, bool* SomenteLeitura)
{
    if (SomenteLeitura) *SomenteLeitura = false;
    const std::string& m = d.MascaraDeCaptura;
    if (m.find("R$") != std::string::npos || m.find("@.@@@,@@") != std::string::npos ||
        m.find("@@@@@@,@@") != std::string::npos)
        return TTipoCampo::tcoCurrency;
    switch (d.TipoDeEntrada) {
    case TKitTEFAPITiposEntrada::tedApenasLeitura:
        if (SomenteLeitura) *SomenteLeitura = true;
        return TTipoCampo::tcoString;
    case TKitTEFAPITiposEntrada::tedNumerico:
        return m.find("@,@@") != std::string::npos ? TTipoCampo::tcoDecimal : TTipoCampo::tcoNumeric;
    case TKitTEFAPITiposEntrada::tedAlfabetico: return TTipoCampo::tcoAlfa;
    case TKitTEFAPITiposEntrada::tedAlfaNum: return TTipoCampo::tcoAlfaNum;
    case TKitTEFAPITiposEntrada::tedTodos: return TTipoCampo::tcoString;
    }
    return TTipoCampo::tcoString;
}

TFrmTef::TFrmTef(pdv::db::Connection* conexao, std::function<void(const std::string&)> imprimir, QWidget* parent)
    : QWidget(parent), fConexao(conexao), fImprimir(std::move(imprimir))
{
    setObjectName(QStringLiteral("FrmTef"));
    setWindowTitle(QStringLiteral("TEF Digital - 0"));
    resize(width(), 182);
    auto* lay = new QVBoxLayout(this);
    pMensagem = new QFrame(this);
    pMensagem->setObjectName(QStringLiteral("pMensagem"));
    auto* lm = new QVBoxLayout(pMensagem);
    pMensagemOperador = new QLabel(pMensagem);
    pMensagemOperador->setObjectName(QStringLiteral("pMensagemOperador"));
    pMensagemCliente = new QLabel(pMensagem);
    pMensagemCliente->setObjectName(QStringLiteral("pMensagemCliente"));
    lm->addWidget(new QLabel(QStringLiteral("Mensagem Operador"), pMensagem));
    lm->addWidget(pMensagemOperador);
    lm->addWidget(new QLabel(QStringLiteral("Mensagem Cliente"), pMensagem));
    lm->addWidget(pMensagemCliente);
    PMain = new QLabel(QStringLiteral("Aguarde ..."), this);
    PMain->setObjectName(QStringLiteral("PMain"));
    pLogs = new QFrame(this);
    pLogs->setObjectName(QStringLiteral("pLogs"));
    pLogs->hide();
    mLog = new QPlainTextEdit(pLogs);
    mLog->setObjectName(QStringLiteral("mLog"));
    mLog->setReadOnly(true);
    mImpressao = new QPlainTextEdit(pLogs);
    mImpressao->setObjectName(QStringLiteral("mImpressao"));
    mImpressao->setReadOnly(true);
    lay->addWidget(pMensagem);
    lay->addWidget(PMain);
    lay->addWidget(pLogs);
    LimparMensagens();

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

void TFrmTef::ConfigurarTEF(const pdv::core::TefConfiguracao& c)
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
    KitTEFAPI1.SetTratamentoTransacaoPendente(TKitTEFTratamentoTransacaoPendente(faixa(c.FTratamentoPendenteItemIndex, 2)));
    KitTEFAPI1.SetTratamentoTransacaoInicializacao(
        TKitTEFTratamentoTransacaoInicializacao(faixa(c.FTratamentoInicializacaoItemIndex, 2)));
    FImprimeViaClienteIndex = c.FImprimeViaItemIndex;
}

void TFrmTef::AtivarTEF(int FTipo)
{
    if (FTipo < 0 || FTipo > int(TKitTEFAPITipo::tefTXT)) throw EKitTEFErro("Gerenciador TEF desconhecido: " + std::to_string(FTipo));
    const auto tipo = TKitTEFAPITipo(FTipo);
    fGerenciador = FTipo;
    setWindowTitle(QStringLiteral("TEF Digital - %1").arg(FTipo));
    AdicionarLog(QStringLiteral("- Ativando TEF: ") + QString::fromLatin1(NomeEnum(tipo)));
    KitTEFAPI1.SetModelo(tipo);
    if (tipo == TKitTEFAPITipo::tefTXT) {
        // The manager's exchange folders, owner-only (created by the exchange).
        std::string base = PastaClienteTEF.empty() ? pdv::host::executableDir().toStdString() + "/Client" : PastaClienteTEF;
        if (base.back() != '/') base += '/';
        auto& txt = static_cast<TKitTEFAPIClassTXT&>(KitTEFAPI1.TEF()).TEFTXT();
        txt.Config.SetDirReq(base + "Req/");
        txt.Config.SetDirResp(base + "Resp/");
    }
    KitTEFAPI1.Inicializar();
    // The PIN-pad greeting, where the adapter offers one.
    if (tipo != TKitTEFAPITipo::tefTXT) {
        try {
            KitTEFAPI1.ExibirMensagemPinPad(KitTEFAPI1.DadosAutomacao.NomeAplicacao() + " - " +
                                            KitTEFAPI1.DadosAutomacao.VersaoAplicacao());
        } catch (const EKitTEFErro& e) {
            AdicionarLog(QStringLiteral("PinPad: ") + Q(e.what()));
        }
    }
    AdicionarLog(QStringLiteral("TEF Inicializado com sucesso."));
}

// ---- operations -----------------------------------------------------------------

void TFrmTef::IniciarOperacao(const std::string& Identificador)
{
    // The responses of the same sale are kept until the sale ends.
    if (Identificador.empty() || Identificador != KitTEFAPI1.RespostasTEF().IdentificadorTransacao())
        KitTEFAPI1.LimparRespostasTEF();
    LimparMensagens();
    fEsc = false;
}

bool TFrmTef::AdicionarPagamento(const std::string& Indice, Currency AValor, Currency totalVenda, Currency totalPago,
                                 int FCodigo)
{
    FTotalVenda = totalVenda;
    FTotalPago = totalPago;
    AdicionarLog(QStringLiteral("- AdicionarPagamento com Indice: ") + Q(Indice) + QStringLiteral(", Valor: ") +
                 Q(AValor.toBr(2)));
    show();
    struct Fim {
        TFrmTef& f;
        ~Fim() { f.StatusVenda = TStatusVenda::stsEmPagamento; f.hide(); }
    } fim{*this};
    if (!GetIniciado()) {
        pdv::ui::showMessage(QStringLiteral("O TEF precisa ser inicializado primeiro."), pdv::ui::MsgKind::Warning, this);
        return false;
    }
    TKitTEFModalidadePagamento modalidade{};
    TKitTEFTiposCartao cartoes;
    if (!ModalidadeDoIndice(Indice, modalidade, cartoes)) throw EKitTEFErro("Índice de pagamento TEF desconhecido: " + Indice);
    const std::string id = std::to_string(IdentificadorVenda != 0 ? IdentificadorVenda : FCodigo);
    IniciarOperacao(id);
    StatusVenda = TStatusVenda::stsAguardandoTEF;
    const bool r = KitTEFAPI1.EfetuarPagamento(id, AValor, modalidade, cartoes, TKitTEFModalidadeFinanciamento::tefmfNaoDefinido);
    TKitTEFResp& u = KitTEFAPI1.UltimaRespostaTEF();
    if (!(r && u.Sucesso && u.TransacaoAprovada())) {
        AdicionarLog(QStringLiteral("Pagamento TEF falhou ou foi cancelado."));
        return false;
    }
    AdicionarLog(QStringLiteral("Pagamento TEF aprovado. NSU: ") + Q(u.NSU));
    GravarDadosTEF(FCodigo, Indice);
    if (fConfirmarAutomaticamente && u.Confirmar) KitTEFAPI1.FinalizarTransacao(TKitTEFStatusTransacao::tefstsSucessoAutomatico);
    return true;
}

void TFrmTef::GravarDadosTEF(int FCodigo, const std::string& Indice)
{
    const TKitTEFResp& u = KitTEFAPI1.UltimaRespostaTEF();
    if (!fConexao) throw EKitTEFErro("Banco de dados não conectado: dados do TEF não gravados");
    fConexao->execute(QStringLiteral("UPDATE VENDAS_FPG SET NSU=:NSU, INDICE=:INDICE, REDE=:REDE, REDECNPJ=:REDECNPJ, "
                                     "CODIGOAUTORIZACAO=:CODAUT, FEZ_TEF='S' WHERE CODIGO=:ID"),
                      {{QStringLiteral("NSU"), Q(u.NSU)},
                       {QStringLiteral("INDICE"), Q(Indice)},
                       {QStringLiteral("REDE"), Q(u.Rede)},
                       {QStringLiteral("REDECNPJ"), Q(u.NFCeSAT.CNPJCredenciadora)},
                       {QStringLiteral("CODAUT"), Q(u.CodigoAutorizacaoTransacao)},
                       {QStringLiteral("ID"), FCodigo}});
    AdicionarLog(QStringLiteral("Dados do TEF gravados no banco. Venda FPG Código: %1").arg(FCodigo));
}

void TFrmTef::FinalizarVenda()
{
    AdicionarLog(QStringLiteral("- FinalizarVenda"));
    StatusVenda = TStatusVenda::stsFinalizada;
    try {
        KitTEFAPI1.FinalizarTransacoesPendentes(TKitTEFStatusTransacao::tefstsSucessoAutomatico);
        ImprimirComprovantes();
    } catch (const std::exception& e) {
        AdicionarLog(QStringLiteral("ERRO ao finalizar venda: ") + QString::fromUtf8(e.what()));
        CancelarVenda();
    }
}

void TFrmTef::CancelarVenda()
{
    AdicionarLog(QStringLiteral("- CancelarVenda"));
    KitTEFAPI1.CancelarOuEstornarTransacoesDiretorioTrabalho();
    StatusVenda = TStatusVenda::stsCancelada;
}

void TFrmTef::Administrativo()
{
    AdicionarLog(QStringLiteral("- Chamando Função ADM"));
    show();
    struct Fim {
        TFrmTef& f;
        ~Fim() { f.StatusVenda = TStatusVenda::stsFinalizada; f.hide(); }
    } fim{*this};
    if (!GetIniciado()) {
        pdv::ui::showMessage(QStringLiteral("O TEF precisa ser inicializado primeiro."), pdv::ui::MsgKind::Warning, this);
        return;
    }
    IniciarOperacao();
    StatusVenda = TStatusVenda::stsOperacaoTEF;
    KitTEFAPI1.EfetuarAdministrativa(TKitTEFOperacao::tefopAdministrativo, "");
}

bool TFrmTef::TestarComunicacao()
{
    AdicionarLog(QStringLiteral("- Testando comunicação TEF..."));
    show();
    struct Fim {
        TFrmTef& f;
        ~Fim() { f.hide(); }
    } fim{*this};
    if (!GetIniciado()) {
        AdicionarLog(QStringLiteral("TEF não está iniciado. Teste abortado."));
        pdv::ui::showMessage(QStringLiteral("O TEF não está iniciado. É preciso configurar e ativar primeiro."),
                             pdv::ui::MsgKind::Warning, this);
        return false;
    }
    try {
        KitTEFAPI1.EfetuarAdministrativa(TKitTEFOperacao::tefopTesteComunicacao, "");
        const TKitTEFResp& u = KitTEFAPI1.UltimaRespostaTEF();
        if (u.Sucesso) {
            AdicionarLog(QStringLiteral("Teste de comunicação OK."));
            pdv::ui::showMessage(QStringLiteral("Comunicação com o TEF realizada com sucesso!"), pdv::ui::MsgKind::Information, this);
            return true;
        }
        AdicionarLog(QStringLiteral("Falha no teste de comunicação: ") + Q(u.TextoEspecialOperador));
        pdv::ui::showError(QStringLiteral("Falha na comunicação com o TEF: ") + Q(u.TextoEspecialOperador), this);
    } catch (const std::exception& e) {
        AdicionarLog(QStringLiteral("ERRO no teste de comunicação: ") + QString::fromUtf8(e.what()));
        pdv::ui::showError(QStringLiteral("Ocorreu um erro ao testar a comunicação: ") + QString::fromUtf8(e.what()), this);
    }
    return false;
}

// ---- receipts ------------------------------------------------------------------------

void TFrmTef::ImprimirComprovantes()
{
    AdicionarLog(QStringLiteral("- Imprimindo todos os comprovantes da operação."));
    TKitTEFAPIRespostas& rs = KitTEFAPI1.RespostasTEF();
    for (int i = 0; i < rs.Count(); ++i) {
        const TKitTEFResp& r = rs.Items(i);
        if (!r.ImagemComprovante2aVia.empty()) ImprimirComprovante(r.ImagemComprovante2aVia);
        if (!r.ImagemComprovante1aVia.empty() && ImprimirViaCliente()) ImprimirComprovante(r.ImagemComprovante1aVia);
    }
}

bool TFrmTef::ImprimirViaCliente()
{
    if (FImprimeViaClienteIndex == 0) return true;
    if (FImprimeViaClienteIndex == 1) return pdv::ui::confirm(QStringLiteral("Imprimir via do cliente?"), this);
    return false;
}

void TFrmTef::ImprimirComprovante(const std::vector<std::string>& linhas)
{
    AdicionarLog(QStringLiteral("Imprimindo relatório/comprovante."));
    std::string texto;
    for (size_t i = 0; i < linhas.size(); ++i) texto += (i ? "\n" : "") + pdv::peripherals::EscaparTags(linhas[i]);
    const std::string doc = "</zera>" + texto + "</lf></corte_total>";
    if (fImprimir) fImprimir(doc);
    else if (pdv::peripherals::DMImpressao) pdv::peripherals::DMImpressao->ImprimeTexto(doc);
    else throw EKitTEFErro("Impressora não configurada: comprovante TEF não impresso");
    mImpressao->clear();
}

// ---- events ---------------------------------------------------------------------------

void TFrmTef::AdicionarLog(const QString& l)
{
    if (mLog->blockCount() > 1000) mLog->clear();
    mLog->appendPlainText(QStringLiteral("[") + QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")) +
                          QStringLiteral("] ") + l);
}

void TFrmTef::KitTEFAPI1QuandoGravarLog(const std::string& Linha, bool& Tratado)
{
    mLog->appendPlainText(QStringLiteral("[") + QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")) +
                          QStringLiteral("] [Kit] ") + Q(Linha));
    Tratado = false;
}

void TFrmTef::ExibirMensagens(const QString* Operador, const QString* Cliente)
{
    if (Operador) pMensagemOperador->setText(*Operador);
    if (Cliente) pMensagemCliente->setText(*Cliente);
    const bool op = !pMensagemOperador->text().trimmed().isEmpty(), cl = !pMensagemCliente->text().trimmed().isEmpty();
    pMensagemOperador->setVisible(op);
    pMensagemCliente->setVisible(cl);
    pMensagem->setVisible(op || cl);
    PMain->setText(op || cl ? QString() : QStringLiteral("Aguarde ..."));
    QCoreApplication::processEvents();
}

void TFrmTef::LimparMensagens()
{
    const QString b = QStringLiteral(" ");
    ExibirMensagens(&b, &b);
}

void TFrmTef::KitTEFAPI1QuandoExibirMensagem(const std::string& Mensagem, TKitTEFAPITela Terminal, int32_t Milissegundos)
{
    const bool cliente = Terminal == TKitTEFAPITela::telaTodas || Terminal == TKitTEFAPITela::telaCliente;
    const bool operador = Terminal == TKitTEFAPITela::telaTodas || Terminal == TKitTEFAPITela::telaOperador;
    if (Mensagem.empty() || Milissegundos < 0) {
        const QString t = Mensagem.empty() ? QStringLiteral(" ") : Q(Mensagem);
        ExibirMensagens(operador ? &t : nullptr, cliente ? &t : nullptr);
        return;
    }
    TFormExibeMensagem f(this);
    f.SetMensagem(Q(Mensagem));
    f.TempoEspera = Milissegundos;
    pdv::ui::execModal(f);
}

void TFrmTef::KitTEFAPI1QuandoPerguntarCampo(const TKitTEFAPIDefinicaoCampo& D, std::string& Resposta, bool& Validado,
                                             bool& Cancelado)
{
    AdicionarLog(QStringLiteral("QuandoPerguntarCampo: ") + Q(D.TituloPergunta));
    TFormObtemCampo f(this);
    f.SetTitulo(Q(D.TituloPergunta));
    f.TamanhoMaximo = D.TamanhoMaximo;
    f.TamanhoMinimo = D.TamanhoMinimo;
    f.SetResposta(Q(D.ValorInicial));
    f.SetOcultar(D.OcultarDadosDigitados);
    f.SetMascara(Q(D.MascaraDeCaptura));
    f.btVoltar->setVisible(false);
    bool somenteLeitura = false;
    f.TipoCampo = TipoCampoDaDefinicao(D, &somenteLeitura);
    if (somenteLeitura) f.edtResposta->setReadOnly(true);
    const int r = pdv::ui::execModal(f);
    Cancelado = r != mrOk && r != mrRetry;
    Validado = false;
    Resposta = r == mrOk ? f.Resposta().toStdString() : r == mrRetry ? ":-2" : ":-1";
}

void TFrmTef::KitTEFAPI1QuandoPerguntarMenu(const std::string& Titulo, const std::vector<std::string>& Opcoes, int32_t& Item)
{
    QString log = QStringLiteral("QuandoPerguntarMenu: ") + Q(Titulo);
    for (const std::string& o : Opcoes) log += QStringLiteral("\n") + Q(o);
    AdicionarLog(log);
    if (Opcoes.empty()) {
        Item = -1;
        return;
    }
    TFormMenuTEF f(this);
    f.SetTitulo(Q(Titulo));
    QStringList l;
    for (const std::string& o : Opcoes) l << Q(o);
    f.SetOpcoes(l);
    f.UsaTeclasDeAtalho = Opcoes.front().rfind("1 - ", 0) == 0;
    f.SetItemSelecionado(Item);
    const int r = pdv::ui::execModal(f);
    Item = r == mrOk ? f.ItemSelecionado() : r == mrRetry ? -2 : -1;
}

void TFrmTef::KitTEFAPI1QuandoEsperarOperacao(TKitTEFAPIOperacaoAPI Op, bool& Cancelar)
{
    (void)Op;
    AdicionarLog(QStringLiteral("QuandoEsperarOperacao"));
    if (StatusVenda != TStatusVenda::stsAguardandoTEF) StatusVenda = TStatusVenda::stsAguardandoTEF;
    QCoreApplication::processEvents();
    // Esc abandons a wait that would otherwise have no end.
    if (fEsc) Cancelar = true;
}

void TFrmTef::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        fEsc = true;
        return;
    }
    QWidget::keyPressEvent(e);
}

void TFrmTef::KitTEFAPI1QuandoExibirQRCode(const std::string&)
{
    AdicionarLog(QStringLiteral("Recebido QR Code. Exibindo..."));
}

void TFrmTef::KitTEFAPI1QuandoFinalizarOperacao(TKitTEFResp& R)
{
    AdicionarLog(QStringLiteral("------ Fim da Operação TEF ------"));
    AdicionarLog(QStringLiteral("Sucesso: ") + QString::fromLatin1(SimNao(R.Sucesso)));
    AdicionarLog(QStringLiteral("Transação Aprovada: ") + QString::fromLatin1(SimNao(R.TransacaoAprovada())));
    AdicionarLog(QStringLiteral("Rede: ") + Q(R.Rede) + QStringLiteral(", NSU: ") + Q(R.NSU));
    AdicionarLog(QString(33, QLatin1Char('-')));
    LimparMensagens();
    if (!R.Sucesso) {
        pdv::ui::showError(QStringLiteral("Operação TEF falhou: ") + Q(R.TextoEspecialOperador), this);
        return;
    }
    if (R.Header() != "CRT") {
        if (R.Confirmar && !R.CNFEnviado()) KitTEFAPI1.FinalizarTransacao(TKitTEFStatusTransacao::tefstsSucessoAutomatico);
        ImprimirComprovantes();
    }
}

void TFrmTef::KitTEFAPI1QuandoFinalizarTransacao(TKitTEFResp& R, TKitTEFStatusTransacao S)
{
    AdicionarLog(QStringLiteral("Finalizando transação (NSU: ") + Q(R.NSU) + QStringLiteral(") com Status: ") +
                 QString::fromLatin1(NomeEnum(S)));
}

void TFrmTef::KitTEFAPI1QuandoDetectarTransacaoPendente(TKitTEFResp& R, const std::string&)
{
    AdicionarLog(QStringLiteral("!! Transação Pendente Detectada !! NSU: ") + Q(R.NSU));
    if (pdv::ui::confirm(QStringLiteral("Uma transação TEF está pendente. Deseja CONFIRMAR?"), this)) {
        AdicionarLog(QStringLiteral("Confirmando transação pendente."));
        KitTEFAPI1.ResolverTransacaoPendente(TKitTEFStatusTransacao::tefstsSucessoAutomatico);
    } else {
        AdicionarLog(QStringLiteral("Estornando transação pendente."));
        KitTEFAPI1.ResolverTransacaoPendente(TKitTEFStatusTransacao::tefstsErroDiverso);
    }
}

void TFrmTef::actLimparLogExecute()
{
    mLog->clear();
    mImpressao->clear();
}

}  // namespace pdv::tef
