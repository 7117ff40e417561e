#include "closing/PixFechamento.h"

#include "core/Udados.h"
#include "pix/telas/PixComum.h"
#include "pix/telas/uAguardarGeracaoPix.h"
#include "pix/telas/uGerarPixNormalQrCode.h"
#include "pix/telas/uGeradorPixMercadoPago.h"
#include "pix/telas/uGeradorVadevIde.h"
#include "platform/db/Query.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/kit/KitStr.h"
#include "platform/validators/KitValidador.h"

#include <QApplication>
#include <QFile>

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

void PerguntaQRCodePix()
{
    pdv::pix::TfrmGerarPixNormalQrCode f(QApplication::activeWindow());
    pdv::ui::execModal(f);
}

Desfecho semPagamento(const char* mensagem)
{
    QApplication::processEvents();
    return Desfecho::cancelado(pdv::FromUtf8(mensagem));
}

Desfecho PixVadevIde(pdv::core::TDados& dados, int venda, const pdv::pix::EmpresaPix& e, const AmbientePix& ambiente)
{
    if (!e.usaBB || e.basicBB.isEmpty() || e.appKeyBB.isEmpty()) return Desfecho::feito();
    const PixDaVenda pix = LerPixDaVenda(dados, venda);
    // What earlier charges of this sale received counts.
    if (pix.restante() <= Currency()) return Desfecho::feito();
    const Pagador p = LerPagador(dados, venda, ambiente, false);
    pdv::pix::TfrmGeradorVadevIde f(dados, ambiente, QApplication::activeWindow());
    f.rValorTotalPix = pix.restante();
    f.iCodVenda = venda;
    f.iCodVendaFpg = pix.linha;
    f.sDescricao = p.descricao;
    f.sEmail = p.email;
    f.sNome = p.nome;
    f.sSobreNome = p.sobrenome;
    f.sDoc = p.doc;
    pdv::ui::execModal(f);
    return f.bAprovado ? Desfecho::feito() : semPagamento(kCancelado);
}

Desfecho PixEstatico(pdv::core::TDados& dados, int venda, const AmbientePix& ambiente)
{
    const PixDaVenda pix = LerPixDaVenda(dados, venda);
    pdv::pix::TfrmAguardarGeracaoPix f(dados, ambiente, QApplication::activeWindow());
    f.rValorTotalPix = pix.total;
    f.iCodVenda = QString::number(venda);
    f.nVenda = QStringLiteral("PV") + QString::number(venda);
    pdv::ui::execModal(f);
    if (!f.sDirQrCodePNG.isEmpty() && QFile::exists(f.sDirQrCodePNG)) QFile::remove(f.sDirQrCodePNG);
    return f.bAprovado ? Desfecho::feito() : semPagamento(kNaoRecebido);
}

Desfecho PixProvedor(pdv::core::TDados& dados, int venda, const pdv::pix::EmpresaPix& e, const AmbientePix& ambiente)
{
    if (!e.usaProvedor || e.tokenProvedor.isEmpty()) return Desfecho::feito();
    const PixDaVenda pix = LerPixDaVenda(dados, venda);
    const Pagador p = LerPagador(dados, venda, ambiente, true);
    pdv::pix::TfrmGeradorPixMercadoPago f(dados, ambiente, QApplication::activeWindow());
    f.rValorTotalPix = pix.total;
    f.iCodVenda = venda;
    f.iCodVendaFpg = pix.linha;
    f.sDescricao = p.descricao;
    f.sEmail = p.email;
    f.sNome = p.nome;
    f.sSobreNome = p.sobrenome;
    f.sDoc = p.doc;
    pdv::ui::execModal(f);
    return f.bAprovado ? Desfecho::feito() : semPagamento(kCancelado);
}

}  // namespace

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
    r.recebido = pdv::db::toCurrency(
        dados.Conexao.scalar(QStringLiteral("select coalesce(sum(VALOR), 0) from PIX where FK_VENDA = :v"),
                             {{"v", venda}}),
        2);
    return r;
}

Desfecho ProcessaPix(pdv::core::TDados& dados, int venda, const AmbientePix& ambiente)
{
    if (LerPixDaVenda(dados, venda).total <= Currency()) return Desfecho::feito();
    PerguntaQRCodePix();
    const pdv::pix::EmpresaPix e = pdv::pix::lerEmpresaPix(dados);
    switch (e.apiPixBanco) {
    case 0: return PixVadevIde(dados, venda, e, ambiente);
    case 5: return PixEstatico(dados, venda, ambiente);
    case 6: return PixProvedor(dados, venda, e, ambiente);
    default: return Desfecho::feito();
    }
}

void InstalaPix(ServicosFechamento& servicos, AmbientePix ambiente)
{
    servicos.pix = [ambiente = std::move(ambiente)](pdv::core::TDados& dados, int venda) {
        return ProcessaPix(dados, venda, ambiente);
    };
}

}  // namespace pdv::closing
