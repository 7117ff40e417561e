#include "closing/PixFechamento.h"

#include "closing/uDmNFe.h"
#include "core/Udados.h"
#include "pix/ServicoPix.h"
#include "platform/db/Query.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/kit/KitStr.h"
#include "platform/validators/KitValidador.h"

#include <QApplication>
#include <QStringList>
#include <algorithm>
#include <optional>

namespace pdv::closing {

using pdv::db::Query;
using pdv::pix::AmbientePix;

namespace {

const char* kCancelado = "PAGAMENTO PIX CANCELADO, VERIFIQUE E TENTE NOVAMENTE!";
const char* kNaoRecebido = "PAGAMENTO PIX NÃO RECEBIDO, TENTE NOVAMENTE!";

struct Pagador {
    QString descricao, email, nome, sobrenome, doc;
};

// The payer texts of the bank and provider windows, from the sale's
// CPF_NOTA and its customer.
Pagador LerPagador(pdv::core::TDados& dados, int venda, const AmbientePix& ambiente, bool provedor)
{
    Pagador p;
    p.descricao = QStringLiteral("Referente a Venda Num: ") + QString::number(venda);
    p.email = ambiente.emailPagador;
    Query q(dados.Conexao, QStringLiteral("select v.CPF_NOTA, p.EMAIL1, p.RAZAO, p.FANTASIA from VENDAS_MASTER v "
                                          "left join PESSOA p on p.CODIGO = v.ID_CLIENTE where v.CODIGO = :v"));
    q.setParam("v", venda);
    q.open();
    const QString cpf = q.text("CPF_NOTA");
    if (DocumentoValido(cpf)) {
        const QString email = q.text("EMAIL1").trimmed();
        if (!email.isEmpty() && email.contains(u'@')) p.email = email;
        p.nome = q.text("RAZAO");
        p.sobrenome = q.text("FANTASIA");
        p.doc = QString::fromStdString(pdv::OnlyNumber(cpf.toStdString()));
    } else if (provedor) {
        p.nome = QStringLiteral("CONSUMIDOR");
        p.sobrenome = QStringLiteral("FINAL");
        p.doc = QStringLiteral("00000000000");
    }
    return p;
}

Desfecho semPagamento(const char* mensagem)
{
    QApplication::processEvents();
    return Desfecho::cancelado(pdv::FromUtf8(mensagem));
}

// What the window's end means for the closing: received; unpaid with the
// bank's or provider's reason (expired, refused); or given up.
Desfecho fimDaJanela(const Desfecho& janela, const char* mensagem)
{
    if (janela.concluido()) return janela;
    if (janela.estado == Desfecho::Estado::Recusado && !janela.motivo.isEmpty()) {
        QApplication::processEvents();
        return janela;
    }
    return semPagamento(mensagem);
}

pdv::pix::PedidoPix pedidoDaVenda(pdv::core::TDados& dados, int venda, const AmbientePix& ambiente, bool provedor,
                                  const PixDaVenda& pix)
{
    const Pagador p = LerPagador(dados, venda, ambiente, provedor);
    pdv::pix::PedidoPix r;
    r.valor = pix.restante();
    r.venda = venda;
    r.linha = pix.linha;
    r.descricao = p.descricao;
    r.email = p.email;
    r.nome = p.nome;
    r.sobrenome = p.sobrenome;
    r.doc = p.doc;
    return r;
}

Desfecho PixVadevIde(pdv::core::TDados& dados, int venda, const AmbientePix& ambiente, const PixDaVenda& pix,
                     const pdv::pix::CobrancaPix& retomar, TdmNFe* fiscal)
{
    // What earlier charges of this sale received counts.
    if (pix.restante() <= Currency()) return Desfecho::feito();
    pdv::pix::PedidoPix pedido = pedidoDaVenda(dados, venda, ambiente, false, pix);
    pedido.retomar = retomar;
    // The receipt goes through the closing's receipt printer: the start-up's
    // one, lent for the charge, when the port takes one open at a time.
    std::optional<TdmNFe::BobinaEmprestada> bobina;
    if (fiscal) {
        bobina.emplace(*fiscal);
        pedido.impressora = &bobina->impressora;
        pedido.recibo = &bobina->recibo;
    }
    return fimDaJanela(pdv::pix::CobrarPix(dados, ambiente, pdv::pix::CaminhoPix::Banco, pedido), kCancelado);
}

Desfecho PixEstatico(pdv::core::TDados& dados, int venda, const AmbientePix& ambiente)
{
    pdv::pix::PedidoPix pedido;
    pedido.valor = LerPixDaVenda(dados, venda).total;
    pedido.venda = venda;
    const Desfecho d = pdv::pix::CobrarPix(dados, ambiente, pdv::pix::CaminhoPix::Estatico, pedido);
    return d.concluido() ? d : semPagamento(kNaoRecebido);
}

Desfecho PixProvedor(pdv::core::TDados& dados, int venda, const AmbientePix& ambiente, const PixDaVenda& pix)
{
    // A payment of this sale already received (found paid after a stop) counts.
    if (pix.restante() <= Currency()) return Desfecho::feito();
    return fimDaJanela(pdv::pix::CobrarPix(dados, ambiente, pdv::pix::CaminhoPix::Provedor,
                                           pedidoDaVenda(dados, venda, ambiente, true, pix)),
                       kCancelado);
}

// The sale's PIX rows that a charge of the sale asked for, each with its
// txid, amount and the charge's road: a PIX row no charge of the sale asked
// for counts for nothing.
std::vector<pdv::pix::CobrancaPix> PixDasCobrancas(pdv::db::Connection& db, int venda)
{
    std::vector<pdv::pix::CobrancaPix> r;
    Query q(db, QStringLiteral("select p.ID_PIX, p.VALOR, (select first 1 c.CAMINHO from PIX_COBRANCA c where "
                               "c.FK_VENDA = p.FK_VENDA and c.TXID = p.ID_PIX and c.SITUACAO <> 'X' order by "
                               "c.CODIGO) as CAMINHO from PIX p where p.FK_VENDA = :v and exists (select 1 from "
                               "PIX_COBRANCA c where c.FK_VENDA = p.FK_VENDA and c.TXID = p.ID_PIX and c.SITUACAO "
                               "<> 'X') order by p.CODIGO"));
    q.setParam("v", venda);
    q.open();
    for (; !q.eof(); q.next()) {
        pdv::pix::CobrancaPix c;
        c.venda = venda;
        c.txid = q.text("ID_PIX").trimmed();
        c.valor = q.currency("VALOR");
        c.caminho = q.asInt("CAMINHO");
        r.push_back(c);
    }
    return r;
}

// The sale's PIX rows, each asked again at the bank or provider of its
// charge: a row counts only when its peer answers it paid with its txid and
// its amount (a row is written by the till, and so is not the peer's word).
// The charges `pagas` just found paid, with that amount, are not asked
// twice. `pix.recebido` becomes what the peers confirmed; empty when every
// row stands, else the operator's message of those that do not.
QString ConferePixRecebido(pdv::core::TDados& dados, int venda, const AmbientePix& ambiente,
                           const pdv::pix::EmpresaPix& e, const std::vector<pdv::pix::CobrancaPix>& pagas,
                           PixDaVenda& pix)
{
    const std::vector<pdv::pix::CobrancaPix> recebidas = PixDasCobrancas(dados.Conexao, venda);
    pix.recebido = Currency();
    QStringList paradas;
    for (const pdv::pix::CobrancaPix& c : recebidas) {
        const bool jaConferida = std::any_of(pagas.begin(), pagas.end(), [&](const pdv::pix::CobrancaPix& p) {
            return p.txid == c.txid && p.valor.round2() == c.valor.round2();
        });
        if (jaConferida) {
            pix.recebido += c.valor;
            continue;
        }
        pdv::pix::RespostaCobranca r;
        ExecutaComStatus(FromUtf8("Conferindo PIX recebido..."),
                         [&] { r = pdv::pix::ConsultarCobrancaAnotada(c, e, ambiente); });
        const QString qual = FromUtf8("O PIX %1 de %2 registrado na venda %3")
                                 .arg(c.txid, pdv::Reais(c.valor))
                                 .arg(venda);
        const QString onde = c.caminho == 6 ? FromUtf8("no provedor de pagamento") : FromUtf8("no banco");
        QString texto = r.texto.trimmed();
        while (texto.endsWith(u'.')) texto.chop(1);
        if (r.palavra == pdv::pix::RespostaCobranca::Palavra::Desconhecida || texto.isEmpty())
            texto = FromUtf8("cobrança não encontrada");
        const QString fim = FromUtf8(" Ele não foi contado e a venda continua aberta");
        switch (r.palavra) {
        case pdv::pix::RespostaCobranca::Palavra::Paga: pix.recebido += c.valor; break;
        case pdv::pix::RespostaCobranca::Palavra::Falhou:
            paradas << qual + FromUtf8(" não pôde ser conferido %1: %2.").arg(onde, texto) + fim +
                           FromUtf8("; tente novamente.");
            break;
        case pdv::pix::RespostaCobranca::Palavra::NaoConfere:
            paradas << qual + FromUtf8(" não confere com o pago %1: %2.").arg(onde, texto) + fim +
                           FromUtf8("; confira o pagamento antes de concluir a venda.");
            break;
        default:
            paradas << qual + FromUtf8(" não consta como pago %1 (%2).").arg(onde, texto) + fim +
                           FromUtf8("; confira o pagamento antes de concluir a venda.");
            break;
        }
    }
    return paradas.join(QStringLiteral("\n"));
}

QString lista(const QStringList& itens)
{
    if (itens.size() <= 1) return itens.join(QString());
    return QStringList(itens.mid(0, itens.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" e ") + itens.last();
}

}  // namespace

QString FaltaNoCaminhoPix(const pdv::pix::EmpresaPix& e)
{
    const QString fim = FromUtf8(" Nada foi recebido; a venda continua aberta.");
    QStringList falta;
    switch (e.apiPixBanco) {
    case 0:
        if (!e.usaBB)
            return FromUtf8("O PIX pelo banco está desligado nos parâmetros da empresa (USAAPIPIX_BB).") + fim;
        if (e.basicBB.isEmpty()) falta << FromUtf8("o token (BASICTOKEN_BB)");
        if (e.appKeyBB.isEmpty()) falta << FromUtf8("a chave de aplicação (APPKEY_BB)");
        if (e.chaveBB.isEmpty()) falta << FromUtf8("a chave PIX (CHAVE_PIX_BB)");
        if (!falta.isEmpty()) return FromUtf8("Falta no PIX pelo banco ") + lista(falta) + FromUtf8(" nos parâmetros da empresa.") + fim;
        return {};
    case 5:
        if (e.chavePix.isEmpty())
            return FromUtf8("Falta no PIX por QR Code estático a chave PIX (CHAVE_PIX) nos parâmetros da empresa.") + fim;
        return {};
    case 6:
        if (!e.usaProvedor)
            return FromUtf8("O PIX pelo provedor de pagamento está desligado nos parâmetros da empresa "
                            "(USAAPIPIX_MERCADOPAGO).") +
                   fim;
        if (e.tokenProvedor.isEmpty())
            return FromUtf8("Falta no PIX pelo provedor de pagamento o token de acesso (ACCESSTOKEN_MERCADOPAGO) nos "
                            "parâmetros da empresa.") +
                   fim;
        return {};
    default:
        return FromUtf8("O caminho do PIX não está escolhido nos parâmetros da empresa (API_PIX_BANCO %1; use 0 banco, "
                        "5 QR Code estático ou 6 provedor de pagamento).")
                   .arg(e.apiPixBanco < 0 ? FromUtf8("vazio") : QString::number(e.apiPixBanco)) +
               fim;
    }
}

QString ResolveCobrancasPix(pdv::core::TDados& dados, int venda, const AmbientePix& ambiente,
                            pdv::pix::CobrancaPix* retomar, std::vector<pdv::pix::CobrancaPix>* pagas)
{
    const std::vector<pdv::pix::CobrancaPix> abertas = pdv::pix::CobrancasAbertas(dados, venda);
    if (abertas.empty()) return {};
    const pdv::pix::EmpresaPix e = pdv::pix::lerEmpresaPix(dados);
    QStringList paradas;
    for (const pdv::pix::CobrancaPix& c : abertas) {
        // The provider never named it: its answer, and with it the QR code,
        // never came, so nobody can pay it.
        if (c.txid.isEmpty()) {
            pdv::pix::EncerrarCobranca(dados, c.codigo, FromUtf8("Cobrança não chegou a ser mostrada."));
            continue;
        }
        pdv::pix::RespostaCobranca r;
        const auto pergunta = [&] { r = pdv::pix::ConsultarCobrancaAnotada(c, e, ambiente); };
        if (venda > 0)
            ExecutaComStatus(FromUtf8("Consultando cobrança PIX..."), pergunta);
        else
            pergunta();
        const QString qual = FromUtf8("A cobrança PIX %1 de %2 da venda %3").arg(c.txid, pdv::Reais(c.valor)).arg(c.venda);
        switch (r.palavra) {
        case pdv::pix::RespostaCobranca::Palavra::Paga:
            if (auto erro = pdv::pix::ReceberCobranca(dados, ambiente, c))
                paradas << *erro;
            else if (pagas)
                pagas->push_back(c);
            break;
        case pdv::pix::RespostaCobranca::Palavra::NaoConfere:
            paradas << pdv::pix::PagamentoNaoConfere(qual, r.texto.toStdString());
            break;
        case pdv::pix::RespostaCobranca::Palavra::Encerrada:
            pdv::pix::EncerrarCobranca(dados, c.codigo, r.texto);
            break;
        case pdv::pix::RespostaCobranca::Palavra::Desconhecida:
            pdv::pix::EncerrarCobranca(dados, c.codigo, FromUtf8("Cobrança não criada no banco."));
            break;
        case pdv::pix::RespostaCobranca::Palavra::Aguardando:
            // The bank's waiting charge of this sale goes back on screen
            // rather than a second one beside it.
            if (retomar && retomar->codigo == 0 && c.caminho == 0 && !c.payload.isEmpty() && c.venda == venda) {
                *retomar = c;
                break;
            }
            paradas << qual + FromUtf8(" ainda aguarda pagamento (%1); tente de novo depois que for paga ou expirar.").arg(r.texto);
            break;
        case pdv::pix::RespostaCobranca::Palavra::Falhou:
            paradas << qual + FromUtf8(" não pôde ser consultada: %1. Tente novamente.").arg(r.texto);
            break;
        }
    }
    return paradas.join(QStringLiteral("\n"));
}

QString ResolveCobrancasPixPendentes(pdv::core::TDados& dados, const AmbientePix& ambiente)
{
    try {
        return ResolveCobrancasPix(dados, 0, ambiente, nullptr);
    } catch (const std::exception& e) {
        return FromUtf8("Erro ao consultar cobranças PIX pendentes: ") + QString::fromUtf8(e.what());
    }
}

bool DocumentoValido(const QString& documento)
{
    QString d = documento;
    for (const QChar c : {u' ', u'(', u')', u',', u'-', u'.', u'/'}) d.remove(c);
    d = d.trimmed();
    if (d.isEmpty()) return false;
    try {
        if (d.size() == 11) return pdv::ValidarCPFDoc(d.toStdString()).empty();
        if (d.size() == 14) return pdv::ValidarCNPJDoc(d.toStdString()).empty();
    } catch (const std::exception&) {
    }
    return false;
}

PixDaVenda LerPixDaVenda(pdv::core::TDados& dados, int venda)
{
    PixDaVenda r;
    Query q(dados.Conexao, QStringLiteral("select f.CODIGO, f.VALOR from VENDAS_FPG f join FORMA_PAGAMENTO p on "
                                          "p.CODIGO = f.ID_FORMA where f.VENDAS_MASTER = :v and f.TIPO = 'I' and "
                                          "f.VALOR > 0 and coalesce(p.USA_TEF, 'N') <> 'S' and "
                                          "coalesce(p.USA_SUPERTEF, 'N') <> 'S' order by f.CODIGO"));
    q.setParam("v", venda);
    q.open();
    for (; !q.eof(); q.next()) {
        if (r.linha == 0) r.linha = q.asInt("CODIGO");
        r.total += q.currency("VALOR");
    }
    q.close();
    // Received is what a charge of this sale recorded.
    for (const pdv::pix::CobrancaPix& c : PixDasCobrancas(dados.Conexao, venda)) r.recebido += c.valor;
    return r;
}

Desfecho ProcessaPix(pdv::core::TDados& dados, int venda, const AmbientePix& ambiente, TdmNFe* fiscal)
{
    if (LerPixDaVenda(dados, venda).total <= Currency()) return Desfecho::feito();
    const pdv::pix::EmpresaPix e = pdv::pix::lerEmpresaPix(dados);
    // A road that cannot collect refuses: the amount is never counted as
    // received when nothing collected it.
    if (const QString falta = FaltaNoCaminhoPix(e); !falta.isEmpty()) return Desfecho::recusado(falta);
    // Charges of this sale left waiting are asked about first: what was paid
    // counts, and a charge the customer may still pay is not doubled.
    pdv::pix::CobrancaPix retomar;
    std::vector<pdv::pix::CobrancaPix> pagas;
    if (const QString parada = ResolveCobrancasPix(dados, venda, ambiente, &retomar, &pagas); !parada.isEmpty())
        return Desfecho::pendente(parada);
    // The static road takes the operator's word for the whole amount and
    // counts no recorded row; the others count what their peers confirm.
    PixDaVenda pix = LerPixDaVenda(dados, venda);
    if (e.apiPixBanco != 5) {
        if (const QString parada = ConferePixRecebido(dados, venda, ambiente, e, pagas, pix); !parada.isEmpty())
            return Desfecho::pendente(parada);
    }
    pdv::pix::PerguntarQRCodePix();
    switch (e.apiPixBanco) {
    case 0: return PixVadevIde(dados, venda, ambiente, pix, retomar, fiscal);
    case 5: return PixEstatico(dados, venda, ambiente);
    default: return PixProvedor(dados, venda, ambiente, pix);
    }
}

void InstalaPix(ServicosFechamento& servicos, AmbientePix ambiente, TdmNFe* fiscal)
{
    servicos.pix = [ambiente = std::move(ambiente), fiscal](pdv::core::TDados& dados, int venda) {
        return ProcessaPix(dados, venda, ambiente, fiscal);
    };
}

}  // namespace pdv::closing
