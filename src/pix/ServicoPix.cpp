/*
 * Takes one PIX payment for a sale along one of three roads: the bank's API, a payment provider,
 * or a static QR code that the operator confirms by hand. Iniciar, Gerar, Verificar and Sair
 * choose the road, and each request goes to trabalho_ as two callables: the first talks to the
 * bank or provider, the second updates the screen and the fields. On the bank and provider roads a
 * charge is recorded before it is asked for, and sIDPix_ and iCobranca_ then say which charge is
 * on screen. An exit asked for during a request is only noted in sair_ and carried out when the
 * answer arrives. How it all ended stays in aprovado_, motivoRecusa_, perdido_ and pendente_,
 * which desfecho() reads once the screen has returned.
 */
#include "pix/ServicoPix.h"

#include "core/Udados.h"
#include "peripherals/fiscal_printouts/KitNFeDANFeESCPOS.h"
#include "peripherals/posprinter/KitPosPrinter.h"
#include "peripherals/posprinter/KitTagProcessor.h"
#include "peripherals/posprinter/udmImpressao.h"
#include "platform/db/Query.h"
#include "platform/host/PrivateFiles.h"
#include "platform/kit/KitJson.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/kit/KitStr.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace pdv::pix {

using pdv::FromUtf8;

// ---- the screen without a window ---------------------------------------------------

void TelaPix::Falha(const QString& texto)
{
    pdv::ui::modal().message(pdv::ui::MsgKind::Error, QStringLiteral("Falha"), texto, pdv::ui::Buttons::Ok, nullptr);
}

void TelaPix::Avisar(const QString& texto, pdv::ui::MsgKind tipo) { pdv::ui::showMessage(texto, tipo); }

namespace {
// The default screen: nothing is shown, nothing is scheduled.
class SemTelaPix : public TelaPix {
public:
    // tela_ points at this class whenever no real screen is attached, so a late answer can call
    // tela() without testing for null. Falha and Avisar are not overridden here.
    void Executar() override {}
    void Fechar() override {}
    void FecharEm(int) override {}
    void AgendarVerificacao(int) override {}
    void PararVerificacao() override {}
};
}  // namespace

// ---- pieces of the bank road -------------------------------------------------------

std::string DigitosDoTxId(const QString& txid, const EmpresaPix& empresa)
{
    // Takes the charge's own number back out of a txid. With the CNPJ 12.345.678/0001-95 the
    // prefix is KVMZ12345678000195, so KVMZ1234567800019500000042 gives 00000042.
    const QString prefixo = QStringLiteral("KVMZ") + QString::fromStdString(pdv::OnlyNumber(empresa.cnpj.toStdString()));
    // A txid of another receiver, or one that ends right after the prefix, gives an empty string.
    // Callers must test for that before they pass the result to SetId.
    if (!txid.startsWith(prefixo) || txid.size() <= prefixo.size()) return {};
    return txid.mid(prefixo.size()).toStdString();
}

// Called again before each bank request, so it has to set everything the request depends on; the
// constructor's values for Pix1 are only a starting point.
void ConfigurarPixBanco(TPix& Pix1, const EmpresaPix& empresa_, const AmbientePix& ambiente_)
{
    // Only 1 selects the test environment; any other number means production.
    Pix1.TipoAmbiente = empresa_.ambiente == 1 ? TTipoAmbiente::taHomologacao : TTipoAmbiente::taProducao;
    Pix1.SetPSP(TPSP::pspBancoDoBrasil);  // the bank road is Banco do Brasil's API
    Pix1.SoftwareHouse.SetBasic(empresa_.basicBB.toStdString());
    Pix1.SoftwareHouse.developer_application_key = empresa_.appKeyBB.toStdString();
    Pix1.ForcarParametroDeveloperURL = true;
    Pix1.SetCNPJRecebedor(pdv::OnlyNumber(empresa_.cnpj.toStdString()));
    // Only 0, 1 and 2 name a kind of key; any other number is taken as a random key.
    switch (empresa_.tipoChave) {
    case 0: Pix1.TipoChavePIX = TTipoChavePIX::tcCPF_CNPJ; break;
    case 1: Pix1.TipoChavePIX = TTipoChavePIX::tcTelefone; break;
    case 2: Pix1.TipoChavePIX = TTipoChavePIX::tcEmail; break;
    default: Pix1.TipoChavePIX = TTipoChavePIX::tcChaveAleatoria; break;
    }
    Pix1.TipoQrCode = TTipoQrCode::tqDinamico;
    Pix1.SetChavePIX(empresa_.chaveBB.toStdString());
    Pix1.AutenticarComCertificado = true;
    Pix1.SoftwareHouse.Certificado = {ambiente_.certificadoBanco.toStdString(), ambiente_.chaveBanco.toStdString()};
    // The status check reports its failure itself: no dialog from a request.
    Pix1.OnErro = nullptr;
    // Runs last, so whatever the hook sets wins over the values above. It runs at every
    // configuration, not once per service.
    if (ambiente_.configurarBanco) ambiente_.configurarBanco(Pix1);
}

// Brings a printer and its receipt writer to the settings of one terminal row. The printer is
// deactivated first and activated again only when port, model, copies and speed are all in place.
void ConfigurarImpressoraPix(pdv::peripherals::TKitPosPrinter& impressora,
                             pdv::peripherals::TKitNFeDANFeESCPOS& recibo, const TerminalPix& terminal)
{
    using M = pdv::peripherals::TKitPosPrinterModelo;
    // ELGIN and EPSON share one command set here. The comparison is exact and case-sensitive after
    // trimming, so " ELGIN " matches while "Elgin" does not.
    static const std::pair<const char*, M> modelos[] = {{"DARUMA", M::ppEscDaruma},
                                                        {"BEMATECH", M::ppEscBematech},
                                                        {"ELGIN", M::ppEscPosEpson},
                                                        {"DIEBOLD", M::ppEscDiebold},
                                                        {"EPSON", M::ppEscPosEpson}};
    impressora.Desativar();
    impressora.SetPorta(pdv::peripherals::TDMImpressao::PortaDaLinha(terminal.porta.toStdString()));
    // Stays in force when no name in the table matches, so an unknown or empty model prints as
    // plain text.
    M modelo = M::ppTexto;
    const QString m = terminal.modelo.trimmed();
    for (const auto& [nome, valor] : modelos)
        if (m == QLatin1String(nome)) {
            modelo = valor;
            break;
        }
    impressora.SetModelo(modelo);
    recibo.SetNumCopias(terminal.vias);
    // A row without a speed keeps the port's (0 would stop a serial port).
    if (terminal.velocidade > 0) impressora.Device.Serial.Baud = terminal.velocidade;
    impressora.Ativar();
}

// ---- a charge written down earlier ----------------------------------------------------

namespace {
void ConfigurarProvedorPix(TProvedorPix& p, const QString& token, const AmbientePix& ambiente)
{
    p.host = ambiente.hostProvedor.toStdString();
    p.accessToken = token.toStdString();
    p.emailPagador = ambiente.emailPagador.toStdString();
    p.HTTP().settings().timeoutMs = ambiente.tempoProvedorMs;
    // Connecting may take 30 seconds at most, and never longer than the whole request: a limit of
    // 60000 gives 30000 here, a limit of 10000 gives 10000.
    p.HTTP().settings().connectTimeoutMs = std::min<long>(ambiente.tempoProvedorMs, 30000);
    if (ambiente.configurarProvedor) ambiente.configurarProvedor(p.HTTP().settings());
}
}  // namespace

// Asks once about a charge recorded earlier and sums the answer up in one word plus a text.
// Failures derived from std::exception do not leave this function: they come back as Falhou or
// Desconhecida. It changes no record itself; that is left to the caller.
RespostaCobranca ConsultarCobrancaAnotada(const CobrancaPix& c, const EmpresaPix& e, const AmbientePix& ambiente)
{
    using Palavra = RespostaCobranca::Palavra;
    RespostaCobranca r;
    QString erro;  // the bank's failure, as its client reports it
    try {
        // 6 is the road number GerarProvedor records its charges under; every other number is
        // asked about at the bank.
        if (c.caminho == 6) {
            TProvedorPix p;
            ConfigurarProvedorPix(p, e.tokenProvedor, ambiente);
            const std::string status = p.ConsultarStatus(c.txid.toStdString());
            r.texto = QString::fromStdString(status);
            // Only a status known as approved or refused settles the charge. A word neither test
            // recognises counts as still waiting, so it cannot close a charge that might yet be
            // paid.
            r.palavra = StatusAprovado(status)   ? Palavra::Paga
                        : StatusRecusado(status) ? Palavra::Encerrada
                                                 : Palavra::Aguardando;
            if (r.palavra == Palavra::Paga) {
                // An approval counts only if the provider's last answer also matches the recorded
                // id and amount. Otherwise the word changes to NaoConfere and the text carries the
                // reason.
                if (auto m = MotivoPagamentoAprovadoInvalido(p.UltimaResposta(), c.txid.toStdString(), c.valor)) {
                    r.palavra = Palavra::NaoConfere;
                    r.texto = QString::fromStdString(*m);
                }
            }
            return r;
        }
        TPix p;
        ConfigurarPixBanco(p, e, ambiente);
        // Must follow ConfigurarPixBanco, which sets OnErro to null. The handler writes into a
        // local, which works because p is declared inside the try block and is gone before erro
        // is.
        p.OnErro = [&erro](const std::string& m) { erro = QString::fromStdString(m).simplified(); };
        const std::string digitos = DigitosDoTxId(c.txid, e);
        // Without the number there is nothing to ask the bank about, so the throw ends this as
        // Falhou before any request is made.
        if (digitos.empty()) throw EPixException("txid fora do padrão deste recebedor: " + c.txid.toStdString());
        p.SetId(digitos);
        p.ConsultarCobranca();
        r.texto = QString::fromStdString(p.Status()).trimmed();
        // Paid needs the exact word, while removal is matched by its beginning because the PIX
        // standard has several forms, such as REMOVIDA_PELO_PSP.
        r.palavra = r.texto == u"CONCLUIDA"                         ? Palavra::Paga
                    : r.texto.startsWith(QLatin1String("REMOVIDA")) ? Palavra::Encerrada
                                                                    : Palavra::Aguardando;
        // An empty status has just been classed as Aguardando by the fallback above; it is really
        // a missing answer, so it is corrected to Falhou.
        if (r.texto.isEmpty()) {
            r.palavra = Palavra::Falhou;
            r.texto = erro.isEmpty() ? FromUtf8("resposta sem a situação da cobrança") : erro;
        }
        if (r.palavra == Palavra::Paga) {
            if (auto m = MotivoCobrancaPagaInvalida(p.Retorno(), c.txid.toStdString(), c.valor)) {
                r.palavra = Palavra::NaoConfere;
                r.texto = QString::fromStdString(*m);
            }
        }
    } catch (const EAbort&) {
        // Falhou is the starting assumption; the one bank message tested below turns it into
        // Desconhecida, which tells the caller that the bank holds no such charge.
        r.palavra = Palavra::Falhou;
        r.texto = erro.isEmpty() ? FromUtf8("o banco não respondeu") : erro;
        // The bank's 400 to a GET of the charge: it has no such charge (the
        // program stopped before the bank took it).
        if (erro.startsWith(FromUtf8("Não há informações para os dados informados."))) r.palavra = Palavra::Desconhecida;
    } catch (const std::exception& ex) {
        r.palavra = Palavra::Falhou;
        r.texto = QString::fromUtf8(ex.what());
    }
    return r;
}

// ---- the service ---------------------------------------------------------------------

ServicoPix::ServicoPix(pdv::core::TDados& dados, AmbientePix ambiente, CaminhoPix caminho, PedidoPix pedido)
    : dados_(dados), ambiente_(std::move(ambiente)), caminho_(caminho), pedido_(std::move(pedido)),
      telaPropria_(std::make_unique<SemTelaPix>()), tela_(telaPropria_.get())
{
    // Starting values only. On the bank road ConfigurarPixBanco replaces the environment, the PSP
    // and the developer URL flag before the first request.
    Pix1.TipoQrCode = TTipoQrCode::tqDinamico;
    Pix1.ForcarParametroDeveloperURL = false;
    Pix1.TipoAmbiente = TTipoAmbiente::taProducao;
    Pix1.VersaoAPI = TVersionAPI::Pix_API_v2;
    Pix1.SetPSP(TPSP::pspGerenciaNet);
    Pix1.AutenticarComCertificado = true;
    Pix1.PrefixoPixURL = false;
    // Belongs to the static road, where ConfigurarEstatico plugs this PSP into KitPixCD1.
    KitPSPItau1.Scopes = {TKitPSPScope::scCobWrite, TKitPSPScope::scCobRead, TKitPSPScope::scPixWrite,
                          TKitPSPScope::scPixRead};
    // The static road reads its own company row in ConfigurarEstatico, so empresa_ and token_ keep
    // their defaults there.
    if (caminho_ != CaminhoPix::Estatico) {
        empresa_ = lerEmpresaPix(dados_);
        token_ = empresa_.tokenProvedor;
    }
}

// KitPixCD1 may hold a pointer to KitPSPItau1. It is dropped while both members still exist, so
// the order in which they are destroyed no longer matters.
ServicoPix::~ServicoPix() { KitPixCD1.PSP(nullptr); }

// Null brings back the silent screen, which keeps tela() usable at any moment.
void ServicoPix::Tela(TelaPix* tela) { tela_ = tela ? tela : telaPropria_.get(); }

Desfecho ServicoPix::Cobrar(TelaPix& t)
{
    // The screen is attached before it runs because the service reports everything through tela().
    // It is detached again before returning, since the caller owns it and may destroy it.
    Tela(&t);
    t.Executar();
    // The answers of a request still running are dropped with the service;
    // what it wrote down stays for the next F10 and the start to ask about.
    Tela(nullptr);
    return desfecho();
}

Desfecho ServicoPix::desfecho() const
{
    // The order is the priority. A payment received beats everything, and a kept refusal beats an
    // unknown or waiting charge. If one charge expired and the operator left without making
    // another, the result is the refusal and not a plain cancellation.
    if (aprovado_) return Desfecho::feito();
    if (!motivoRecusa_.isEmpty()) return Desfecho::recusado(motivoRecusa_);
    if (!perdido_.isEmpty()) return Desfecho::desconhecido(perdido_);
    if (!pendente_.isEmpty()) return Desfecho::pendente(pendente_);
    return Desfecho::cancelado();
}

// aguardando_ covers the animation before a bank request, when trabalho_ is still idle but the
// event loop already accepts keys.
bool ServicoPix::ocupado() const { return trabalho_.ocupado() || aguardando_; }

void ServicoPix::Fechar()
{
    // Several paths may end up here for the same exit, so only the first call has an effect. The
    // flag also stops GerarBanco and GerarProvedor from starting anything afterwards.
    if (fechado_) return;
    fechado_ = true;
    tela().PararVerificacao();
    tela().Fechar();
}

void ServicoPix::Iniciar()
{
    // Once: a screen shown again (restored after a minimise) keeps what was received.
    if (iniciado_) return;
    iniciado_ = true;
    switch (caminho_) {
    case CaminhoPix::Banco: IniciarBanco(); break;
    case CaminhoPix::Provedor: IniciarProvedor(); break;
    case CaminhoPix::Estatico:
        try {
            IniciarEstatico();
        } catch (const std::exception& e) {
            // A missing receiver, for example, ends here. The error is shown and the screen is not
            // closed, so leaving it is up to the operator.
            tela().Avisar(QString::fromUtf8(e.what()), pdv::ui::MsgKind::Error);
        }
        break;
    }
}

void ServicoPix::Gerar(const QString& valorDigitado)
{
    // The static road has no branch because its code is made once, in Iniciar, for the full amount
    // of the sale.
    if (caminho_ == CaminhoPix::Banco) GerarBanco(valorDigitado);
    if (caminho_ == CaminhoPix::Provedor) GerarProvedor(valorDigitado);
}

// On the bank road a manual check and a timed one are the same and both use up one of the counted
// checks. The provider's road keeps them apart.
void ServicoPix::Verificar(bool manual)
{
    if (caminho_ == CaminhoPix::Banco) StatusBanco();
    if (caminho_ == CaminhoPix::Provedor) {
        // A timed check stops the timer and the handler of its answer starts it again, so checks
        // do not pile up. A manual check leaves the running timer alone.
        if (!manual) tela().PararVerificacao();
        ConsultarProvedor(manual ? Consulta::Manual : Consulta::Polling);
    }
}

void ServicoPix::Sair()
{
    switch (caminho_) {
    case CaminhoPix::Banco: SairBanco(); break;
    case CaminhoPix::Provedor: SairProvedor(); break;
    // Nobody can be asked about a static code, so leaving the screen means the payment was not
    // received.
    case CaminhoPix::Estatico: Recebido(false); break;
    }
}

void ServicoPix::Recebido(bool recebido)
{
    if (caminho_ != CaminhoPix::Estatico) return;
    aprovado_ = recebido;
    Fechar();
}

// Collects what the printed QR code needs. The static road takes it from the fields
// ConfigurarEstatico and IniciarEstatico filled, the other two from empresa_ and the charge on
// screen, so it must run before LimparCobranca empties that charge.
QrCodeParaImprimir ServicoPix::QrCodeDaCobranca()
{
    QrCodeParaImprimir r;
    DadosQrCodePix& d = r.dados;
    if (caminho_ == CaminhoPix::Estatico) {
        pdv::db::Query q(dados_.Conexao,
                         QStringLiteral("select PORTA, IMPRIME_PREVIEW from VENDAS_TERMINAIS where NOME = :n"));
        q.setParam("n", dados_.Getcomputer());
        q.open();
        d.empresa = vEMPRESA;
        d.razao = vRAZAO;
        d.cnpj = vCNPJ;
        d.ie = ie_;
        d.fone = fone_;
        d.email = email_;
        d.logomarca = logomarca_;
        d.codPix = vCOD_PIX;
        d.chaveCC = vCHAVECC;
        // vVALOR was written by IniciarEstatico with a decimal point, such as 12.50, and is read
        // back here. Text that cannot be read, including an empty one, prints as zero.
        const auto v = pdv::Currency::parse(vVALOR.toStdString());
        d.valor = pdv::Reais(v ? *v : pdv::Currency());
        d.arquivoQr = sDirQrCodePNG_;
        r.porta = q.text("PORTA");
        r.visualizar = q.text("IMPRIME_PREVIEW") == u"S";
        return r;
    }
    d.empresa = empresa_.fantasia;
    d.razao = empresa_.razao;
    d.cnpj = empresa_.cnpj;
    d.ie = empresa_.ie;
    d.fone = empresa_.fone;
    d.email = empresa_.email;
    d.logomarca = empresa_.logomarca;
    d.codPix = sIDPix_;
    d.chaveCC = payload_;
    d.valor = pdv::Reais(vCobranca_);
    d.arquivoQr = sDirQrCodePNG_;
    r.porta = dados_.Conexao
                  .scalar(QStringLiteral("select PORTA from VENDAS_TERMINAIS where NOME = :n"),
                          {{"n", dados_.Getcomputer()}})
                  .toString();
    // These two roads ask for the preview every time; only the static road follows the terminal's
    // IMPRIME_PREVIEW.
    r.visualizar = true;
    return r;
}

// ---- the bank road -----------------------------------------------------------------

void ServicoPix::setProgresso(const QString& texto) { tela().Situacao(texto); }

void ServicoPix::IniciarBanco()
{
    sDirQrCodePNG_ = ambiente_.arquivo(QStringLiteral("QrCode.png"));
    // Holds what is still to be received, since the sale may be paid in several charges: of
    // 100.00, a paid charge of 60.00 leaves 40.00 here.
    rValorRestante_ = pedido_.valor;
    tela().Valores(pedido_.valor, rValorRestante_, pdv::MoedaSimples(pedido_.valor));
    if (pedido_.retomar.codigo > 0) RetomarBanco();
}

// Puts a charge recorded earlier back on screen instead of creating a second one. It restores the
// fields GerarCobranca's answer would have set, then goes on with the ordinary status checks.
void ServicoPix::RetomarBanco()
{
    const CobrancaPix c = pedido_.retomar;
    // The request is used up, so the same charge is not resumed twice. c is a copy and stays valid
    // after this.
    pedido_.retomar = {};
    iCobranca_ = c.codigo;
    sIDPix_ = c.txid;
    vCobranca_ = c.valor;
    payload_ = c.payload;
    tela().Valores(pedido_.valor, rValorRestante_, pdv::MoedaSimples(c.valor));
    tela().MostrarCobranca(c.txid, c.payload);
    // A resumed charge gets the full number of checks again, however many it had used before.
    verificacoes_ = ambiente_.relogio.verificacoes;
    tela().Contagem(verificacoes_, ambiente_.relogio.verificacoes);
    try {
        // The picture is drawn again from the stored text. A failure is only reported, because the
        // charge may already be paid and still has to be checked.
        const QImage imagem = ImagemQrCode(c.payload.toStdString(), 220);
        tela().MostrarQRCode(imagem);
        imagem.save(sDirQrCodePNG_, "PNG");
    } catch (const std::exception& e) {
        tela().Falha(FromUtf8("Falha ao carregar QrCode: \r\n") + QString::fromUtf8(e.what()));
    }
    setProgresso(QStringLiteral("ATIVA PENDENTE"));
    // The status checks ask the bank about this charge.
    try {
        ConfigurarPix();
        const std::string digitos = DigitosDoTxId(c.txid, empresa_);
        if (digitos.empty()) throw EPixException("txid fora do padrão deste recebedor: " + c.txid.toStdString());
        Pix1.SetId(digitos);
    } catch (const std::exception& e) {
        tela().Falha(QString::fromUtf8(e.what()));
    }
    // Asks at once instead of waiting for the timer: the customer may have paid while the program
    // was stopped.
    StatusBanco();
}

// The charge on screen ended unpaid: written down, and the reason kept for
// the closing.
void ServicoPix::Encerrar(const QString& motivo)
{
    motivoRecusa_ = motivo;
    if (iCobranca_ > 0) {
        // A database failure is only logged, so the screen can go on or close. motivoRecusa_ is
        // already set by then.
        try {
            EncerrarCobranca(dados_, iCobranca_, motivo);
        } catch (const std::exception& e) {
            RegistrarLogPix(ambiente_, QStringLiteral("Cobrança %1: %2").arg(sIDPix_, QString::fromUtf8(e.what())));
        }
    }
    // With the code at zero, a second call only replaces the reason and does not touch the closed
    // record again.
    iCobranca_ = 0;
}

void ServicoPix::GerarBanco(const QString& valorDigitado)
{
    // One charge at a time: nothing while a request runs or a charge waits.
    if (ocupado() || !sIDPix_.isEmpty() || fechado_) return;
    // Must be set before the loop below handles events: a second key press arriving there finds
    // ocupado() true and returns.
    aguardando_ = true;
    const QString gif = ambiente_.arquivo(QStringLiteral("img/qr-code-codigo-qr.gif"));
    // The animation is only decoration. When its file is missing a warning is shown and the charge
    // is still requested.
    if (!QFile::exists(gif))
        tela().Avisar(FromUtf8("Gif não encontrado.\r\nVerifique se existe o .gif no seguinte diretorio: \r\n") + gif,
                      pdv::ui::MsgKind::Warning);
    else
        tela().ExibirAguarde();
    // The animation runs a moment before the request (the screen keeps
    // handling input; a second F2 meanwhile does nothing).
    const std::int64_t inicio = ambiente_.relogio.agora();
    while (ambiente_.relogio.agora() - inicio < ambiente_.relogio.esperaAnimacaoMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Lowered before the exit below and before the request, so from here on ocupado() depends on
    // trabalho_ alone.
    aguardando_ = false;
    // Esc during the animation found ocupado() true and only set sair_. Nothing has been recorded
    // or asked yet, so the screen can close without a last check.
    if (sair_) {
        sair_ = false;
        tela().OcultarAguarde();
        Fechar();
        return;
    }
    SolicitarCobranca(valorDigitado);
}

void ServicoPix::SolicitarCobranca(const QString& valorDigitado)
{
    if (TipoBanco != TpBanco::TBancoBrasil) {
        tela().OcultarAguarde();
        return;
    }
    bool pediu = false;
    try {
        if (pedido_.venda <= 0) throw EPixException("Codigo da Venda Invalido!");
        pediu = GerarCobranca(valorDigitado);
    } catch (const std::exception& e) {
        tela().Falha(QString::fromUtf8(e.what()));
    }
    // False covers both an exception and a remainder of zero: no request is running, so no answer
    // will come to hide the waiting picture. When a request was started, its second callable does
    // this instead.
    if (!pediu) {
        tela().OcultarAguarde();
        tela().MostrarContagem(true);
    }
}

void ServicoPix::ConfigurarPix() { ConfigurarPixBanco(Pix1, empresa_, ambiente_); }

// Checks the typed amount, records the charge and starts the request. True means the request is
// running and its answer will finish the work. All the checks come before AnotarCobrancaBanco, so
// a refused amount leaves no record behind.
bool ServicoPix::GerarCobranca(const QString& valorDigitado)
{
    ConfigurarPix();
    const QString doc = pedido_.doc.trimmed();
    // A CPF has 11 digits and a CNPJ 14, so the length tells a person from a company. An empty
    // document counts as a person.
    Pix1.Devedor.TipoInscricao = doc.size() > 11 ? TTipoInscricao::pJuridica : TTipoInscricao::pFisica;
    Pix1.Devedor.Documento = doc.toStdString();
    // Joining two blank names would give a single space, so a payer without a name is sent as an
    // empty string.
    Pix1.Devedor.Nome = pedido_.nome.trimmed().isEmpty() && pedido_.sobrenome.trimmed().isEmpty()
                            ? std::string()
                            : (pedido_.nome + u' ' + pedido_.sobrenome).toStdString();
    Pix1.DescricaoPagamento = pedido_.descricao.toStdString();

    // Nothing is left to receive, so the sale counts as paid and the screen closes without a
    // request.
    if (rValorRestante_.isZero()) {
        aprovado_ = true;
        Fechar();
        return false;
    }
    const QString texto = valorDigitado.trimmed();
    // An empty field is read as zero and gets the zero-or-negative message below. Text that is no
    // number at all gets "Valor inválido."
    const std::optional<pdv::Currency> lido =
        texto.isEmpty() ? std::optional<pdv::Currency>(pdv::Currency()) : pdv::Currency::parseBr(texto.toStdString());
    if (!lido) throw EPixException("Valor inválido.");
    // Rounded before it is tested, so 0,004 becomes 0.00 and is refused instead of reaching the
    // bank as a charge of nothing.
    const pdv::Currency v = lido->round2();
    if (v <= pdv::Currency()) throw EPixException("Valor não pode ser Negativo ou Zero.");
    Pix1.Valor = v;
    // The checks that follow can still throw; SolicitarCobranca then shows the countdown again.
    tela().MostrarContagem(false);
    verificacoes_ = ambiente_.relogio.verificacoes;
    tela().Contagem(verificacoes_, ambiente_.relogio.verificacoes);
    // With 40.00 left, a charge of 50.00 is refused. This keeps rValorRestante_ from going below
    // zero when the payment is subtracted.
    if (v > rValorRestante_) throw EPixException("Valor não pode ser maior que o valor restante.");

    // Written down before the bank is asked: a program stopped from here on
    // finds the charge at its next start.
    const std::string cnpj = pdv::OnlyNumber(empresa_.cnpj.toStdString());
    // The txid is KVMZ, these 14 digits and the charge's number. The fixed length leaves 17 of the
    // 35 characters PIX allows, and DigitosDoTxId relies on the same prefix to read the number
    // back.
    if (cnpj.size() != 14) throw EPixException("O CNPJ do Recebedor difere de 14 caracteres.");
    // If the record cannot be written the bank is not asked at all, since a charge without a
    // record could not be found again after a stop.
    try {
        const CobrancaAnotada c = AnotarCobrancaBanco(dados_, "KVMZ" + cnpj, pedido_.venda, pedido_.linha, v);
        iCobranca_ = c.codigo;
        Pix1.SetId(c.digitos);
    } catch (const std::exception& e) {
        throw EPixException(std::string("Não foi possível registrar a cobrança PIX: ") + e.what());
    }
    // Drops the reason of an earlier charge. Otherwise desfecho() would report that refusal even
    // if this new charge is left waiting.
    motivoRecusa_.clear();

    // The BR Code allows 25 characters for the name and 15 for the city. Accents go first because
    // substr counts bytes: an accented letter takes two in UTF-8 and could be cut in half.
    const std::string nome = pdv::TiraAcentos(empresa_.razao.trimmed().toStdString()).substr(0, 25);
    const std::string cidade = pdv::TiraAcentos(empresa_.cidade.trimmed().toStdString()).substr(0, 15);
    // Both callables outlive this function, so they share their results through these pointers
    // instead of through its locals.
    auto erro = std::make_shared<QString>();
    auto imagem = std::make_shared<QImage>();
    auto payload = std::make_shared<std::string>();
    // The first callable works only with Pix1 and the shared results; the second alone touches the
    // screen and the charge's fields. Other code must leave Pix1 alone while trabalho_ is busy,
    // which is why StatusBanco tests for that before configuring it.
    trabalho_.executar(
        [this, erro, imagem, payload, nome, cidade] {
            try {
                Pix1.CriarCobranca();
                // The answer is the charge that was asked (the txid is ours,
                // in the request's address), or no charge to show.
                std::string outra;
                // Only an answer that names a different txid is rejected. An unreadable answer, or
                // one without a txid, leaves outra empty and passes.
                try {
                    const auto j = pdv::LerJson(Pix1.Retorno()).value_or(nlohmann::json());
                    if (j.is_object() && j.contains("txid") && j["txid"].is_string())
                        outra = pdv::Trim(j["txid"].get<std::string>());
                } catch (const std::exception&) {
                }
                if (!outra.empty() && outra != Pix1.Id())
                    throw EPixException("o banco respondeu pela cobrança " + outra + ", não pela " + Pix1.Id());
                // The picture names the receiver (the shop), not the payer.
                Pix1.QrCode.SetMerchantName(nome);
                // Name and city must be set before the next line, because PayLoad() builds its
                // text from them when the bank sent no payload of its own.
                Pix1.QrCode.SetMerchantCity(cidade);
                *payload = Pix1.QrCode.StoredPayLoad().empty() ? Pix1.QrCode.PayLoad() : Pix1.QrCode.StoredPayLoad();
                *imagem = ImagemQrCode(*payload, 220);
            } catch (const std::exception& e) {
                *erro = QString::fromUtf8(e.what());
            }
        },
        [this, erro, imagem, payload, v] {
            tela().OcultarAguarde();
            tela().MostrarContagem(true);
            if (!erro->isEmpty()) {
                setProgresso(FromUtf8("NÃO GERADO"));
                // No QR code was shown: nobody can pay this charge.
                Encerrar(FromUtf8("Cobrança não gerada: ") + *erro);
                // Encerrar has just set the reason, but here it was wanted only in the record.
                // Once cleared, the operator can try again, and leaving the screen counts as a
                // cancellation.
                motivoRecusa_.clear();
                tela().Falha(*erro);
                // Esc came during a request that failed. There is no charge to ask about, so the
                // screen closes directly.
                if (sair_) {
                    sair_ = false;
                    Fechar();
                }
                return;
            }
            const QString txid = QString::fromStdString(Pix1.Id());
            const QString texto = QString::fromStdString(*payload);
            // The copy-and-paste text is kept with the charge (to show it
            // again after a stop) once the QR code is on screen: the charge
            // itself was written down before it was asked.
            QMetaObject::invokeMethod(
                &contexto_,
                [this, codigo = iCobranca_, txid, texto] {
                    // codigo was copied when this was queued, because iCobranca_ may be zero again
                    // by the time it runs. A failure is only logged: the charge itself is already
                    // on record.
                    try {
                        CobrancaMostrada(dados_, codigo, txid, texto);
                    } catch (const std::exception& e) {
                        RegistrarLogPix(ambiente_,
                                        QStringLiteral("Cobrança %1: %2").arg(txid, QString::fromUtf8(e.what())));
                    }
                },
                Qt::QueuedConnection);
            try {
                tela().MostrarQRCode(*imagem);
                imagem->save(sDirQrCodePNG_, "PNG");
            } catch (const std::exception& e) {
                tela().Falha(FromUtf8("Falha ao carregar QrCode: \r\n") + QString::fromUtf8(e.what()));
            }
            setProgresso(QStringLiteral("ATIVA PENDENTE"));
            sIDPix_ = txid;
            vCobranca_ = v;
            payload_ = texto;
            tela().Valores(pedido_.valor, rValorRestante_, pdv::MoedaSimples(v));
            tela().MostrarCobranca(txid, texto);
            // Esc came while the charge was being created. It exists now and could be paid, so
            // Sair() runs its last check. The flag is lowered first because Sair() may raise it
            // again.
            if (sair_) {
                sair_ = false;
                Sair();
                return;
            }
            // The first check follows at once, and its answer starts the timer for the next.
            StatusBanco();
        });
    return true;
}

// Makes one status check, or ends the charge when the checks are used up. The answer goes to
// ProcessarStatus, which decides whether another check follows.
void ServicoPix::StatusBanco()
{
    tela().PararVerificacao();
    if (trabalho_.ocupado()) return;
    if (sIDPix_.isEmpty()) {
        setProgresso(FromUtf8("NÃO GERADO"));
        return;
    }
    // The last check on leaving is still made when the countdown is at zero, so a payment from the
    // final moments is not missed.
    if (verificacoes_ <= 0 && !verificacaoFinal_) {
        setProgresso(QStringLiteral("TEMPO EXPIRADO"));
        // Encerrar has to come before LimparCobranca, which empties the txid used in the text and
        // the code used to find the record. The screen stays open for another charge.
        Encerrar(FromUtf8("A cobrança PIX %1 expirou sem pagamento (TEMPO EXPIRADO).").arg(sIDPix_));
        LimparCobranca();
        return;
    }
    try {
        // A configuration failure is passed on as an ordinary failed check, so the countdown, the
        // next check and a pending exit are handled in one place.
        ConfigurarPix();
    } catch (const std::exception& e) {
        RegistrarLogPix(ambiente_, QString::fromUtf8(e.what()));
        ultimoErro_ = QString::fromUtf8(e.what());
        ProcessarStatus(QStringLiteral("FALHA"));
        return;
    }
    auto status = std::make_shared<QString>();
    auto e2e = std::make_shared<QString>();
    auto erro = std::make_shared<QString>();
    auto naoConfere = std::make_shared<std::string>();
    // txid and amount are copied in, so the answer is compared with the charge that was asked
    // about.
    trabalho_.executar(
        [this, status, e2e, erro, naoConfere, txid = sIDPix_.toStdString(), valor = vCobranca_] {
            try {
                Pix1.ConsultarCobranca();
                *status = QString::fromStdString(Pix1.Status());
                *e2e = QString::fromStdString(Pix1.EndToEndId);
                // Paid is the bank's claim: it must be this charge, of this amount.
                if (status->trimmed() == u"CONCLUIDA")
                    *naoConfere = MotivoCobrancaPagaInvalida(Pix1.Retorno(), txid, valor).value_or(std::string());
            } catch (const EAbort&) {
                *status = QStringLiteral("FALHA");
            } catch (const std::exception& e) {
                *status = QStringLiteral("FALHA");
                *erro = QString::fromUtf8(e.what());
            }
        },
        [this, status, e2e, erro, naoConfere] {
            if (!erro->isEmpty()) RegistrarLogPix(ambiente_, QStringLiteral("Consulta do PIX %1: %2").arg(sIDPix_, *erro));
            // These fields must be filled before ProcessarStatus, which reads ultimoErro_ and may
            // reach CobrancaConcluida, where naoConfere_ decides whether the payment counts. An
            // EAbort leaves no text, so the word FALHA is used in its place.
            ultimoErro_ = *erro;
            endToEnd_ = *e2e;
            naoConfere_ = *naoConfere;
            ProcessarStatus(*status);
        });
}

void ServicoPix::ProcessarStatus(const QString& bruto)
{
    setProgresso(bruto);
    // Every answer uses up one check, failed ones too. From 1 it goes to 0, and the next
    // StatusBanco then ends the charge as expired; the limit keeps a last check made at 0 from
    // going negative.
    verificacoes_ = std::max(0, verificacoes_ - 1);
    tela().Contagem(verificacoes_, ambiente_.relogio.verificacoes);
    const QString status = bruto.trimmed();
    // Esc came while this check was on its way: it may have been asked
    // before the payment, so the check the operator's Esc stands for is the
    // next one.
    if (sair_ && !verificacaoFinal_ && status != u"CONCLUIDA") {
        sair_ = false;
        verificacaoFinal_ = true;
        // This usually starts a request whose answer comes back here with verificacaoFinal_ set.
        // If the flag is still up and nothing is running, no answer will follow, so the lines
        // below close the screen themselves.
        StatusBanco();
        if (verificacaoFinal_ && !trabalho_.ocupado()) {
            verificacaoFinal_ = false;
            if (!aprovado_) {
                // The payment could not be ruled out, so the charge is reported as unknown and not
                // as cancelled.
                if (!sIDPix_.isEmpty()) perdido_ = ultimoErro_.isEmpty() ? status : ultimoErro_;
                Fechar();
            }
        }
        return;
    }
    // The bank removed the charge (expired at the bank, or cancelled by the
    // receiver or the PSP): nothing can be paid on it any more.
    if (status.startsWith(QLatin1String("REMOVIDA"))) {
        Encerrar(FromUtf8("A cobrança PIX %1 foi recusada pelo banco: %2").arg(sIDPix_, status));
        // Worked out before both flags are lowered, because LimparCobranca handles pending events
        // and must not run with an exit still marked as open.
        const bool final = verificacaoFinal_ || sair_;
        verificacaoFinal_ = sair_ = false;
        LimparCobranca();
        setProgresso(status);
        if (final) Fechar();
        return;
    }
    // The last check before the screen goes (Esc with a charge on screen).
    if (verificacaoFinal_ || sair_) {
        verificacaoFinal_ = sair_ = false;
        if (status == u"CONCLUIDA") {
            CobrancaConcluida();
        } else if (!sIDPix_.isEmpty()) {
            // Left waiting at the bank: shown again at the next F10; a check
            // that got no answer leaves it unknown.
            if (status == u"FALHA")
                perdido_ = ultimoErro_.isEmpty() ? status : ultimoErro_;
            else
                pendente_ = status;
        }
        // A full payment has already closed the screen inside CobrancaConcluida. After a part
        // payment, or no payment, it is closed here because the operator asked to leave.
        if (!aprovado_) Fechar();
        return;
    }
    if (status == u"ATIVA") {
        setProgresso(QStringLiteral("ATIVA PENDENTE"));
        tela().AgendarVerificacao(ambiente_.relogio.intervaloStatusMs);
    } else if (status == u"EM_PROCESSAMENTO") {
        setProgresso(FromUtf8("LIQUIDAÇÃO EM PROCESSAMENTO"));
        tela().AgendarVerificacao(ambiente_.relogio.intervaloStatusMs);
    } else if (status == u"CONCLUIDA") {
        CobrancaConcluida();
    } else {
        // FALHA and words not listed above are retried at the same interval, and only the
        // countdown ends the series. The raw word set at the top stays on screen.
        tela().AgendarVerificacao(ambiente_.relogio.intervaloStatusMs);
    }
}

void ServicoPix::CobrancaConcluida()
{
    // naoConfere_ is filled only when the bank says paid but its answer does not match this
    // charge's txid and amount.
    if (!naoConfere_.empty()) {
        // Nothing is counted: the charge stays open for the next F10 and the
        // start to ask about, and the closing is told why.
        const QString texto = PagamentoNaoConfere(FromUtf8("A cobrança PIX %1").arg(sIDPix_), naoConfere_);
        RegistrarLogPix(ambiente_, texto);
        tela().PararVerificacao();
        naoConfere_.clear();
        // The text was built earlier because this empties sIDPix_. Encerrar is deliberately not
        // called, as it would close the record that has to stay open.
        LimparCobranca();
        motivoRecusa_ = texto;
        setProgresso(FromUtf8("NÃO CONFERE"));
        Fechar();
        return;
    }
    const pdv::Currency p = vCobranca_;
    // With 100.00 to receive and a charge of 60.00 paid, 40.00 remains and the screen asks for
    // another charge; only at zero does the sale count as paid.
    rValorRestante_ -= p;
    tela().Valores(pedido_.valor, rValorRestante_, pdv::MoedaSimples(rValorRestante_));
    // Recorded before the message, the receipt and LimparCobranca: a failing printer cannot hold
    // the record back, and the fields it reads are still filled.
    GravarPix();
    tela().Avisar(QStringLiteral("PAGAMENTO DE PIX NO VALOR DE ") + pdv::Reais(p) + QStringLiteral(" ,FEITO COM SUCESSO!"),
                  pdv::ui::MsgKind::Information);
    ImprimirComprovantePix(p);
    // A part payment leaves the screen open. LimparCobranca empties the txid, which is what lets
    // GerarBanco accept a new charge for the remainder.
    if (rValorRestante_ > pdv::Currency()) {
        tela().Avisar(QStringLiteral("GERE O RESTANTE DO VALOR DO PIX."), pdv::ui::MsgKind::Information);
        setProgresso(FromUtf8("NÃO GERADO"));
        LimparCobranca();
        return;
    }
    aprovado_ = true;
    LimparCobranca();
    Fechar();
}

void ServicoPix::GravarPix()
{
    CobrancaPix c;
    c.codigo = iCobranca_;
    c.venda = pedido_.venda;
    c.linha = pedido_.linha;
    c.txid = sIDPix_;
    c.valor = vCobranca_;
    // A charge with a record is marked as received there; without one the payment is written
    // directly. A returned text means the write failed: the operator is warned, but the money has
    // arrived and the payment still counts.
    if (auto erro = iCobranca_ > 0
                        ? ReceberCobranca(dados_, ambiente_, c)
                        : pdv::pix::GravarPix(dados_, ambiente_, pedido_.venda, pedido_.linha, sIDPix_, vCobranca_))
        tela().Avisar(*erro, pdv::ui::MsgKind::Warning);
}

void ServicoPix::ImprimirComprovantePix(pdv::Currency valor)
{
    using pdv::peripherals::EscaparTags;
    // The receipt is text with printing tags, so values from the company row, the bank or the
    // charge are escaped. A "<" in a company name would otherwise be read as the start of a tag.
    auto db = [](const QString& t) { return EscaparTags(t.toStdString()); };
    std::vector<std::string> linhas;
    auto linha = [&](const std::string& l) { linhas.push_back(l); };
    linha("<n>Davudor UDE Reveve</n>");
    linha("</linha_simples>");
    linha("<n><ce>COMPRA QR CODE PIX</ce></n>");
    linha("<ce>COMPROVANTE DE PAGAMENTO PIX</ce>");
    linha("Valor:<ad><n>" + pdv::Reais(valor).toStdString() + "</n></ad>");
    linha("<ce>TRANSAÇÃO AUTORIZADA POR APLICATIVO</ce>");
    linha("</linha_simples>");
    linha(db(empresa_.razao));
    linha(db(empresa_.endereco + QStringLiteral(", ") + empresa_.bairro + FromUtf8(", Nº ") + empresa_.numero +
             QStringLiteral(", ") + empresa_.cidade + QStringLiteral(" - ") + empresa_.uf));
    linha("CNPJ: " + db(empresa_.cnpj));
    linha("ID do Banco de Transferencia: " + db(endToEnd_) + "<ad>Collector ID: " + db(empresa_.chaveBB) + "</ad>");
    linha("ID de Transação: " + db(sIDPix_));

    std::string texto;
    for (const std::string& l : linhas) texto += l + "\n";
    const QString arquivo = ambiente_.arquivo(QStringLiteral("ComprovantePIX.txt"));
    try {
        pdv::host::writePrivateFile(arquivo, QByteArray::fromStdString(texto));
        // Must come before the lines that use pedido_.impressora and pedido_.recibo, since it
        // fills both in when the caller gave none.
        ConfigurarImpressoraPix();
        pdv::host::writePrivateFile(arquivo, QByteArray::fromStdString(texto));
        if (pedido_.impressora->VerificarImpressora) {
            pedido_.recibo->ImprimirRelatorio(linhas, 1, true, true);
        } else {
            tela().Avisar(QStringLiteral("Erro ao imprimir!"), pdv::ui::MsgKind::Warning);
        }
    } catch (const std::exception& e) {
        // Printing is the last step and the payment is already recorded, so a failure here is
        // logged and shown but changes nothing about the result.
        RegistrarLogPix(ambiente_, QStringLiteral("Comprovante do PIX %1: %2").arg(sIDPix_, QString::fromUtf8(e.what())));
        tela().Avisar(QStringLiteral("Erro ao imprimir!"), pdv::ui::MsgKind::Warning);
    }
    // Reached after success and after failure alike, so the receipt's text does not stay on disk.
    QFile::remove(arquivo);
}

void ServicoPix::ConfigurarImpressoraPix()
{
    // Both objects are needed together: if either is missing, the service's own pair replaces
    // both. The pair is created once, kept by the service and used again for later receipts, while
    // pedido_ holds only plain pointers to it.
    if (!pedido_.impressora || !pedido_.recibo) {
        // No closing printer handed in: a pair set up as the closing's.
        if (!impressoraPropria_) {
            impressoraPropria_ = std::make_unique<pdv::peripherals::TKitPosPrinter>();
            impressoraPropria_->ControlePorta = true;
            impressoraPropria_->VerificarImpressora = true;
            reciboProprio_ = std::make_unique<pdv::peripherals::TKitNFeDANFeESCPOS>();
            reciboProprio_->SetPosPrinter(impressoraPropria_.get());
        }
        pedido_.impressora = impressoraPropria_.get();
        pedido_.recibo = reciboProprio_.get();
    }
    // Read again for each receipt, so a change to the terminal's row applies to the next one.
    pdv::db::Query t(dados_.Conexao,
                     QStringLiteral("select PORTA, MODELO, NVIAS, VELOCIDADE from VENDAS_TERMINAIS where NOME = :n"));
    t.setParam(QStringLiteral("n"), dados_.Getcomputer());
    t.open();
    // Caught in ImprimirComprovantePix, where it becomes a log entry and a printing warning.
    if (t.eof()) throw std::runtime_error(FromUtf8("Terminal %1 não cadastrado.").arg(dados_.Getcomputer()).toStdString());
    TerminalPix terminal;
    terminal.porta = t.text(QStringLiteral("PORTA"));
    terminal.modelo = t.text(QStringLiteral("MODELO"));
    terminal.vias = t.asInt(QStringLiteral("NVIAS"));
    terminal.velocidade = t.asInt(QStringLiteral("VELOCIDADE"));
    t.close();
    pdv::pix::ConfigurarImpressoraPix(*pedido_.impressora, *pedido_.recibo, terminal);
}

void ServicoPix::LimparCobranca()
{
    // An empty txid is what marks the screen as free for a new charge. rValorRestante_ and
    // motivoRecusa_ are left alone because they belong to the whole sale.
    sIDPix_.clear();
    iCobranca_ = 0;
    vCobranca_ = pdv::Currency();
    payload_.clear();
    endToEnd_.clear();
    tela().OcultarCobranca();
    QFile::remove(sDirQrCodePNG_);
    // Handles waiting input, so other methods can run from inside this call. It comes last, when
    // the fields already agree with each other, and callers should set what matters before
    // calling.
    QCoreApplication::processEvents();
}

// Leaves at once only when no charge is open. With a charge on screen one more check is made, and
// ProcessarStatus closes the screen when the answer comes.
void ServicoPix::SairBanco()
{
    if (ocupado()) {
        sair_ = true;  // handled when the request ends
        return;
    }
    if (!sIDPix_.isEmpty() && !aprovado_) {
        // A charge on screen may have been paid since the last check.
        verificacaoFinal_ = true;
        StatusBanco();
        // The flag still raised with nothing running means the check ended without an answer being
        // handled, so the screen would otherwise stay open.
        if (verificacaoFinal_ && !trabalho_.ocupado()) {
            verificacaoFinal_ = false;
            Fechar();
        }
        return;
    }
    Fechar();
}

// ---- the provider's road -------------------------------------------------------------

void ServicoPix::IniciarProvedor()
{
    sDirQrCodePNG_ = ambiente_.arquivo(QStringLiteral("QrCode.png"));
    rValorRestante_ = pedido_.valor;
    // Two decimals with a comma, so 12.5 is offered as 12,50; GerarProvedor accepts that form
    // back.
    tela().Valores(pedido_.valor, rValorRestante_, QString::fromStdString(pedido_.valor.round2().toString(2, ',')));
}

void ServicoPix::ConfigurarProvedor(TProvedorPix& p) const { ConfigurarProvedorPix(p, token_, ambiente_); }

void ServicoPix::GerarProvedor(const QString& valorDigitado)
{
    if (ocupado() || aprovado_ || fechado_) return;
    // A payment already made is asked for, not made again.
    if (!sIDPix_.isEmpty()) {
        // The timer is stopped first because the answer to a Polling check sets it again, which
        // keeps a single series of checks going.
        tela().PararVerificacao();
        ConsultarProvedor(Consulta::Polling);
        return;
    }
    if (token_.isEmpty()) {
        tela().Avisar(FromUtf8("Configure a Access Token nos parâmetros empresa."), pdv::ui::MsgKind::Warning);
        return;
    }
    setProgresso(FromUtf8("Gerando cobrança PIX..."));
    QCoreApplication::processEvents();
    QString texto = valorDigitado.trimmed();
    // Lets both 1,30 and 1.30 be read by a parser that gets the point as decimal separator.
    texto.replace(u',', u'.');
    const std::optional<pdv::Currency> valor = pdv::Currency::parse(texto.toStdString());
    if (texto.isEmpty() || !valor || *valor <= pdv::Currency()) {
        setProgresso(FromUtf8("Erro ao gerar cobrança PIX."));
        tela().Avisar(FromUtf8("Valor inválido. Digite um número como 1,30 ou 1.30"), pdv::ui::MsgKind::Warning);
        return;
    }
    sIDPix_.clear();
    FLinkPagamento.clear();
    ConfigurarProvedor(provedor_);
    // Date and time down to the millisecond give 17 digits, followed by the sale's number, so a
    // second attempt for the same sale carries a different key.
    const std::string chave = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz")).toStdString() +
                              std::to_string(pedido_.venda);
    const pdv::Currency v = valor->round2();
    // Written down before the provider is asked; its id comes with the answer.
    try {
        // 6 is the road number ConsultarCobrancaAnotada looks for. The txid stays empty until the
        // provider answers, and CobrancaMostrada then fills it in.
        iCobranca_ = RegistrarCobranca(dados_, pedido_.venda, pedido_.linha, 6, QString(), v);
    } catch (const std::exception& e) {
        setProgresso(FromUtf8("Erro ao gerar cobrança PIX."));
        tela().Avisar(FromUtf8("Não foi possível registrar a cobrança PIX: ") + QString::fromUtf8(e.what()),
                      pdv::ui::MsgKind::Error);
        return;
    }
    motivoRecusa_.clear();
    auto pagamento = std::make_shared<PagamentoProvedor>();
    auto erro = std::make_shared<QString>();
    trabalho_.executar(
        [this, pagamento, erro, v, chave] {
            try {
                *pagamento = provedor_.CriarPagamento(v, chave);
            } catch (const std::exception& e) {
                *erro = QString::fromUtf8(e.what());
            }
        },
        [this, pagamento, erro] {
            QImage qr;
            if (erro->isEmpty() && pagamento->criado()) {
                // Text that is not valid Base64, or bytes that are no image, leave qr null, and
                // the next test then treats the charge as not generated.
                const auto bytes = pdv::DecodeBase64(pagamento->qrCodeBase64);
                if (bytes) qr.loadFromData(reinterpret_cast<const uchar*>(bytes->data()), int(bytes->size()));
            }
            if (!erro->isEmpty() || qr.isNull()) {
                // No QR code shown: nobody can pay it.
                Encerrar(FromUtf8("Cobrança não gerada: ") + (erro->isEmpty() ? FromUtf8("sem imagem do QR Code") : *erro));
                // As on the bank road, the reason was meant for the record only; the operator may
                // try again.
                motivoRecusa_.clear();
                setProgresso(FromUtf8("Erro ao gerar cobrança PIX."));
                if (!erro->isEmpty()) tela().Avisar(*erro, pdv::ui::MsgKind::Error);
                if (sair_) {
                    sair_ = false;
                    Fechar();
                }
                return;
            }
            sIDPix_ = QString::fromStdString(pagamento->id);
            FLinkPagamento = QString::fromStdString(pagamento->ticketUrl);
            try {
                // Stores the provider's id, without which the charge could not be asked about
                // after a stop. A failure is logged and the QR code is still shown.
                CobrancaMostrada(dados_, iCobranca_, sIDPix_, QString());
            } catch (const std::exception& e) {
                RegistrarLogPix(ambiente_, QStringLiteral("Cobrança %1: %2").arg(sIDPix_, QString::fromUtf8(e.what())));
            }
            setProgresso(FromUtf8("Cobrança gerada com sucesso!"));
            tela().MostrarQRCode(qr);
            aprovado_ = false;
            setProgresso(QStringLiteral("Aguardando pagamento..."));
            // Esc came while the payment was being created. It can be paid now, so Sair() asks
            // about it once more before closing.
            if (sair_) {
                sair_ = false;
                Sair();
                return;
            }
            // Unlike the bank road, the first check waits for the interval.
            tela().AgendarVerificacao(ambiente_.relogio.intervaloProvedorMs);
        });
}

// The kind of check decides what follows an answer without a result: Polling sets the timer again,
// Manual only updates the text, and Final closes the screen.
void ServicoPix::ConsultarProvedor(Consulta tipo)
{
    if (sIDPix_.isEmpty() || ocupado()) return;
    ConfigurarProvedor(provedor_);
    auto status = std::make_shared<std::string>();
    auto erro = std::make_shared<QString>();
    auto naoConfere = std::make_shared<std::string>();
    const std::string id = sIDPix_.toStdString();
    trabalho_.executar(
        [this, status, erro, naoConfere, id, valor = pedido_.valor] {
            try {
                *status = provedor_.ConsultarStatus(id);
                // Approved is the provider's claim: it must be this payment,
                // of this amount.
                if (StatusAprovado(*status))
                    *naoConfere =
                        MotivoPagamentoAprovadoInvalido(provedor_.UltimaResposta(), id, valor).value_or(std::string());
            } catch (const std::exception& e) {
                *erro = QString::fromUtf8(e.what());
            }
        },
        [this, status, erro, naoConfere, tipo] {
            // Esc during a running check turns that check into the last one. The bank road asks
            // once more in the same situation.
            const bool final = tipo == Consulta::Final || sair_;
            sair_ = false;
            if (erro->isEmpty() && StatusAprovado(*status) && !naoConfere->empty() && !aprovado_) {
                // Nothing is counted: the charge stays open for the next F10
                // and the start to ask about, and the closing is told why.
                const QString texto = PagamentoNaoConfere(FromUtf8("A cobrança PIX %1").arg(sIDPix_), *naoConfere);
                RegistrarLogPix(ambiente_, texto);
                tela().PararVerificacao();
                // Set to zero without calling Encerrar, so the record stays open although the
                // screen lets go of the charge.
                iCobranca_ = 0;
                sIDPix_.clear();
                motivoRecusa_ = texto;
                setProgresso(texto);
                Fechar();
                return;
            }
            if (erro->isEmpty() && StatusAprovado(*status)) {
                AprovadoProvedor(tipo);
                if (final) Fechar();  // Esc: received, the screen goes at once
                return;
            }
            if (erro->isEmpty() && StatusRecusado(*status)) {
                // Sets motivoRecusa_, which is shown two lines below and reported at the closing.
                // With the id emptied, the operator can generate another payment.
                Encerrar(FromUtf8("Pagamento PIX recusado pelo provedor: ") + QString::fromStdString(*status));
                sIDPix_.clear();
                setProgresso(motivoRecusa_);
                if (final) Fechar();
                return;
            }
            // An answer that neither approves nor refuses leaves the payment pending, while a
            // failed request leaves it unknown. desfecho() reports the two differently.
            if (final) {
                // Left waiting at the provider, or not asked about.
                if (erro->isEmpty())
                    pendente_ = QString::fromStdString(*status);
                else
                    perdido_ = *erro;
                Fechar();
                return;
            }
            // A failed check is shown and the next one follows.
            setProgresso(erro->isEmpty() ? QStringLiteral("Aguardando pagamento...") : FromUtf8("Falha na consulta: ") + *erro);
            // Only a timed check sets the next one. A manual check did not stop the timer, so
            // setting it here as well would be a second start.
            if (tipo == Consulta::Polling) tela().AgendarVerificacao(ambiente_.relogio.intervaloProvedorMs);
        });
}

void ServicoPix::AprovadoProvedor(Consulta tipo)
{
    if (aprovado_) return;  // counted once, whichever check saw it
    aprovado_ = true;
    setProgresso(tipo == Consulta::Manual ? QStringLiteral("Pagamento confirmado com sucesso!")
                                          : QStringLiteral("Pagamento confirmado!"));
    tela().MostrarConfirmacao();
    // Every approval is recorded: the closing goes on to the fiscal
    // document, whichever check saw the payment.
    if (!sIDPix_.isEmpty()) {
        CobrancaPix c;
        c.codigo = iCobranca_;
        c.venda = pedido_.venda;
        c.linha = pedido_.linha;
        c.txid = sIDPix_;
        c.valor = pedido_.valor;
        if (auto e = iCobranca_ > 0 ? ReceberCobranca(dados_, ambiente_, c)
                                    : pdv::pix::GravarPix(dados_, ambiente_, pedido_.venda, pedido_.linha, sIDPix_,
                                                          pedido_.valor))
            tela().Avisar(*e, pdv::ui::MsgKind::Warning);
    }
    // Leaves the confirmation on screen for a moment. A final check skips this because
    // ConsultarProvedor closes the screen straight after this call.
    if (tipo != Consulta::Final) tela().FecharEm(ambiente_.relogio.fecharProvedorMs);
}

void ServicoPix::SairProvedor()
{
    tela().PararVerificacao();
    if (ocupado()) {
        // The answer on its way sees this flag, counts as the final check and closes the screen.
        sair_ = true;
        return;
    }
    if (!sIDPix_.isEmpty() && !aprovado_) {
        // The answer to this check closes the screen, whatever it says.
        ConsultarProvedor(Consulta::Final);
        return;
    }
    Fechar();
}

// ---- the static road -----------------------------------------------------------------

bool ServicoPix::ConfigurarEstatico()
{
    // Emptied before the query, so a company row that is not found leaves no earlier values to be
    // shown or printed.
    vEMPRESA.clear();
    vRAZAO.clear();
    vCNPJ.clear();
    vCOD_PIX.clear();
    vCHAVECC.clear();
    vVALOR.clear();
    pdv::db::Query q(dados_.Conexao, QStringLiteral("select CNPJ, RAZAO, CHAVE_PIX as CHAVE, API_PIX_TIPO_CHAVE_PIX as "
                                                    "TIPO, API_PIX_AMBIENTE, CIDADE, UF, CEP, IE, FONE, EMAIL "
                                                    "from EMPRESA where CODIGO = :c"));
    q.setParam("c", dados_.idEmpresa);
    q.open();
    if (q.eof()) {
        tela().Avisar(FromUtf8("Erro na configuração do pix!"), pdv::ui::MsgKind::Error);
        return false;
    }
    // The key is set on KitPSPItau1 and the receiver on KitPixCD1, so the two must be joined
    // before GerarQRCodeEstatico. The destructor undoes this link.
    KitPixCD1.PSP(&KitPSPItau1);
    vEMPRESA = vRAZAO = q.text("RAZAO");
    vCNPJ = q.text("CNPJ");
    vCOD_PIX = q.text("CHAVE").trimmed();
    ie_ = q.text("IE");
    fone_ = q.text("FONE");
    email_ = q.text("EMAIL");
    // The logo is not among the columns selected above, so it comes from the reader the other two
    // roads use.
    logomarca_ = lerEmpresaPix(dados_).logomarca;
    KitPixCD1.Recebedor.Nome(q.text("RAZAO").toStdString());
    KitPixCD1.Recebedor.CEP(q.text("CEP").toStdString());
    KitPixCD1.Recebedor.Cidade(q.text("CIDADE").toStdString());
    KitPixCD1.Recebedor.UF(q.text("UF").trimmed().toStdString());
    KitPSPItau1.ChavePIX(vCOD_PIX.toStdString());
    KitPixCD1.Ambiente = q.asInt("API_PIX_AMBIENTE") == 1 ? TKitPixCDAmbiente::ambProducao : TKitPixCDAmbiente::ambTeste;
    KitPixCD1.TimeOut = 100;
    KitPixCD1.Proxy = {};
    // The folder is created before the log path that points into it is handed over.
    pdv::host::makePrivateDir(ambiente_.arquivo(QStringLiteral("logs")));
    KitPixCD1.ArqLOG = ambiente_.arquivo(QStringLiteral("logs/logpix.txt")).toStdString();
    return true;
}

void ServicoPix::IniciarEstatico()
{
    ConfigurarEstatico();
    vCHAVECC.clear();
    // Kept with a decimal point, so 12.5 becomes 12.50, which is the form QrCodeDaCobranca reads
    // back.
    vVALOR = QString::fromStdString(pedido_.valor.round2().toString(2, '.'));
    // The key, the amount, "PV" and the sale as additional information and
    // the sale's key as txid (fails with the component's messages on a
    // missing receiver).
    const std::string t = KitPixCD1.GerarQRCodeEstatico(pedido_.valor.round2(), "PV" + std::to_string(pedido_.venda),
                                                        std::to_string(pedido_.venda));
    const QString gerado = ambiente_.arquivo(QStringLiteral("logs/pixgerado.txt"));
    pdv::host::makePrivateDir(ambiente_.arquivo(QStringLiteral("logs")));
    // Removed before writing, so if the write fails no code of an earlier sale is left under this
    // name.
    QFile::remove(gerado);
    pdv::host::writePrivateFile(gerado, QByteArray::fromStdString(t) + "\n");
    sDirQrCodePNG_ = ambiente_.arquivo(QStringLiteral("img/QrCode.png"));
    // The text is shown before the picture is drawn, so it can still be copied and paid if the
    // drawing fails.
    vCHAVECC = QString::fromStdString(t);
    tela().MostrarCobranca(QString(), vCHAVECC);
    QImage qr;
    try {
        // The payload exactly as it is, without a byte-order mark: the
        // payer's bank reads the picture's bytes as the BR Code.
        qr = ImagemQrCode(t, 300);
        tela().MostrarQRCode(qr);
    } catch (const std::exception& e) {
        tela().Falha(FromUtf8("Falha ao carregar QrCode: \r\n") + QString::fromUtf8(e.what()));
        return;
    }
    QDir().mkpath(ambiente_.arquivo(QStringLiteral("img")));
    // Failing to save only affects uses of the file; the code is already on screen and can be
    // paid.
    if (!qr.save(sDirQrCodePNG_, "PNG"))
        tela().Avisar(FromUtf8("Não foi possível gravar ") + sDirQrCodePNG_, pdv::ui::MsgKind::Warning);
}

// ---- the closing's call --------------------------------------------------------------

Desfecho CobrarPix(pdv::core::TDados& dados, const AmbientePix& ambiente, CaminhoPix caminho, const PedidoPix& pedido)
{
    // The service is declared before the window, so the window, which was built on it, is
    // destroyed first.
    ServicoPix servico(dados, ambiente, caminho, pedido);
    const std::unique_ptr<TelaPix> janela = JanelaPix(servico);
    const Desfecho d = servico.Cobrar(*janela);
    // The static road does not call LimparCobranca, which deletes the picture on the bank road, so
    // it is deleted here. The file may not exist, because the path is set before the picture is
    // drawn and saved.
    if (caminho == CaminhoPix::Estatico && !servico.sDirQrCodePNG().isEmpty() && QFile::exists(servico.sDirQrCodePNG()))
        QFile::remove(servico.sDirQrCodePNG());
    return d;
}

}  // namespace pdv::pix
