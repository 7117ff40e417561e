// The CF-e of a sale through a SAT device or an MF-e: built from the sale's
// fiscal record, sent to the device off the user-interface thread behind the
// status dialog, recorded (key, XML, SAT numbers) and only then printed, so
// a printer failure never costs an accepted CF-e. One CF-e per sale: a record
// already 'T' sends nothing again.
#include "closing/Fechamento.h"
#include "closing/VendaConcluida.h"
#include "closing/uDMSat.h"
#include "closing/uDmNFe.h"
#include "closing/uEstoque_FI_Insuficiente.h"
#include "closing/uRegistroFiscal.h"
#include "core/Udados.h"
#include "dfe/pcnConversao.h"
#include "platform/db/Query.h"
#include "platform/db/Retentativa.h"
#include "platform/db/Transaction.h"
#include "platform/kit/KitStr.h"
#include "platform/validators/KitValidador.h"

#include <optional>
#include <QDateTime>
#include <QRegularExpression>
#include <cstdio>

namespace pdv::closing {

using pdv::db::Query;
using namespace pdv::sat;
using namespace pdv::sat::cfe;

namespace {

std::string U(const QString& s) { return s.toStdString(); }
QString Digitos(const QString& t) { return QString(t).remove(QRegularExpression(QStringLiteral("[^0-9]"))); }

Query abre(pdv::db::Connection& db, const QString& sql, const QVariantMap& p)
{
    Query q(db, sql);
    q.setParams(p);
    q.open();
    return q;
}

// The device exchange on a worker thread while the screen keeps painting
// (the status window shows when it takes a while); the error, if any, comes
// back here.
void ComStatus(bool comStatus, const QString& texto, const std::function<void()>& f)
{
    if (!comStatus) return f();
    ExecutaComStatus(texto, f);
}

std::string Formatar(const char* fmt, const QString& a, const QString& b, const QString& c)
{
    // "%d" of the table's messages is the code text as stored.
    QString m = QString::fromUtf8(fmt);
    m.replace(QStringLiteral("%d"), QStringLiteral("%s"));
    const int i1 = m.indexOf(QStringLiteral("%s"));
    m.replace(i1, 2, a);
    const int i2 = m.indexOf(QStringLiteral("%s"), i1 + a.size());
    m.replace(i2, 2, b);
    const int i3 = m.indexOf(QStringLiteral("%s"), i2 + b.size());
    m.replace(i3, 2, c);
    return U(m);
}

// Fills the SAT component's CF-e from fiscal record `mestre` of the sale.
void GeraCFe(pdv::core::TDados& d, TKitSAT& sat, const VendaConcluida& venda, int mestre)
{
    auto& db = d.Conexao;
    TCFe& cfe = sat.CFe;
    Query m = abre(db, QStringLiteral("select * from NFCE_MASTER where CODIGO = :c"), {{QStringLiteral("c"), mestre}});
    Query par = abre(db, QStringLiteral("select CLIENTE_PADRAO from VENDAS_PARAMETROS where EMPRESA = :e"),
                     {{QStringLiteral("e"), d.idEmpresa}});
    cfe.IdentarXML = true;
    cfe.RetirarAcentos = true;
    cfe.TamanhoIdentacao = 3;
    sat.InicializaCFe();
    cfe.ide.numeroCaixa = d.idCaixa;

    // Recipient.
    const int clientePadrao = par.eof() ? 0 : par.asInt(QStringLiteral("CLIENTE_PADRAO"));
    const int cliente = m.asInt(QStringLiteral("ID_CLIENTE"));
    if (venda.idCliente.toInt() == clientePadrao) {
        const QString cpf = Digitos(venda.cpfNota.toString());
        cfe.Dest.CNPJCPF = cpf.size() >= 9 ? U(cpf) : std::string();
        cfe.Dest.xNome = "CONSUMIDOR FINAL";
    } else {
        cfe.Dest.CNPJCPF = U(Digitos(m.text(QStringLiteral("CPF_NOTA"))));
        Query p = abre(db, QStringLiteral("select RAZAO from PESSOA where CODIGO = :c"), {{QStringLiteral("c"), cliente}});
        cfe.Dest.xNome = p.eof() ? std::string() : U(p.text(QStringLiteral("RAZAO")));
    }
    cfe.Entrega.Clear();

    const bool normal = sat.Config.emit_cRegTrib == RTRegimeNormal;
    Query it = abre(db, QStringLiteral("select d.*, p.DESCRICAO as DESCRICAO_PRODUTO from NFCE_DETALHE d left join "
                                       "PRODUTO p on p.CODIGO = d.ID_PRODUTO where d.FKVENDA = :m order by d.ITEM"),
                    {{QStringLiteral("m"), mestre}});
    int n = 0;
    for (; !it.eof(); it.next()) {
        const QString id = it.text(QStringLiteral("ID_PRODUTO"));
        const QString desc = it.text(QStringLiteral("DESCRICAO_PRODUTO"));
        const std::string gtin = U(Digitos(it.text(QStringLiteral("COD_BARRA")).trimmed()));
        if (!gtin.empty()) {
            const std::string erro = pdv::ValidarGTINDoc(gtin);
            if (!erro.empty()) throw std::runtime_error("GTIN inválido: " + erro);
        }
        auto& det = cfe.Det.Add();
        det.nItem = ++n;
        TProd& p = det.Prod;
        p.cProd = U(id);
        p.cEAN = gtin;
        p.xProd = U(desc);
        p.NCM = U(it.text(QStringLiteral("NCM")));
        p.CFOP = U(it.text(QStringLiteral("CFOP")));
        p.uCom = U(it.text(QStringLiteral("UNIDADE")));
        p.indRegra = irTruncamento;
        p.qCom = it.currency(QStringLiteral("QTD"));
        p.vUnCom = it.currency(QStringLiteral("PRECO"));
        p.vDesc = it.currency(QStringLiteral("VDESCONTO"));
        p.vOutro = it.currency(QStringLiteral("OUTROS"));
        p.CEST.clear();
        det.infAdProd.clear();

        bool ok = true;
        const QString cst = it.text(QStringLiteral("CST")).trimmed();
        det.Imposto.ICMS.orig = StrToOrig(ok, U(cst.left(1)));
        if (!ok || cst.isEmpty())
            throw std::runtime_error(Formatar("Código origem \"%d\" inválida para o item \"%s - %s\"", cst.left(1), id, desc));
        const QString csosn = it.text(QStringLiteral("CSOSN")).trimmed();
        if (!normal) {
            det.Imposto.ICMS.CSOSN = StrToCSOSN(ok, U(csosn));
            if (!ok || csosn.isEmpty())
                throw std::runtime_error(
                    Formatar("Código do VSOSN \"%s\" inválido para o item \"%s - %s\"", csosn, id, desc));
        } else {
            det.Imposto.ICMS.CST = StrToICMSCST(ok, U(cst.mid(1, 2)));
            if (!ok || cst.mid(1, 2).size() != 2)
                throw std::runtime_error(
                    Formatar("Código do CST \"%s\" inválido para o item \"%s - %s\"", cst.mid(1, 2), id, desc));
            det.Imposto.ICMS.pICMS = it.currency(QStringLiteral("ALIQ_ICMS"));
        }
        // Simples Nacional (and a CSOSN 500 item) pays PIS and COFINS in the
        // regime's single tax: CST 49.
        const bool cst49 = det.Imposto.ICMS.CSOSN == csosn500 || !normal;
        auto& pis = det.Imposto.PIS;
        if (cst49) {
            pis.CST = pis49;
        } else {
            const QString c = it.text(QStringLiteral("CST_PIS")).trimmed();
            pis.CST = StrToPISCST(ok, U(c));
            if (!ok) throw std::runtime_error(Formatar("Código CST do Pis \"%d\" inválido para o item \"%s - %s\"", c, id, desc));
        }
        const Currency aliqPis = it.currency(QStringLiteral("ALIQ_PIS_ICMS"));
        if (aliqPis > Currency()) {
            pis.vBC = it.currency(QStringLiteral("BASE_PIS_ICMS"));
            pis.pPIS = Currency::fromRaw(aliqPis.raw() / 100);
        }
        auto& cof = det.Imposto.COFINS;
        if (cst49) {
            cof.CST = cof49;
        } else {
            const QString c = it.text(QStringLiteral("CST_COFINS")).trimmed();
            cof.CST = StrToCOFINSCST(ok, U(c));
            if (!ok)
                throw std::runtime_error(
                    Formatar("Código CST do Cofins \"%d\" inválido para o item \"%s - %s\"", c, id, desc));
        }
        const Currency aliqCof = it.currency(QStringLiteral("ALIQ_COFINS_ICMS"));
        if (aliqCof > Currency()) {
            cof.vBC = it.currency(QStringLiteral("BASE_COFINS_ICMS"));
            cof.pCOFINS = Currency::fromRaw(aliqCof.raw() / 100);
        }
        det.Imposto.vItem12741 = it.currency(QStringLiteral("TRIB_MUN")) + it.currency(QStringLiteral("TRIB_EST")) +
                                 it.currency(QStringLiteral("TRIB_FED"));
    }

    cfe.Total.DescAcrEntr.vDescSubtot = m.currency(QStringLiteral("DESCONTO"));
    cfe.Total.vCFeLei12741 = m.currency(QStringLiteral("TRIB_MUN")) + m.currency(QStringLiteral("TRIB_EST")) +
                             m.currency(QStringLiteral("TRIB_FED"));

    const Currency totalNota = m.currency(QStringLiteral("TOTAL"));
    if (totalNota == venda.total) {
        for (const auto& l : venda.pagamentos) {
            if (l.valor <= Currency()) continue;
            const QString t = l.tipo.trimmed().toUpper();
            auto pg = [&](TCodigoMP mp, Currency v) -> TMPCollectionItem& {
                auto& x = cfe.Pagto.Add();
                x.cMP = mp;
                x.vMP = v;
                return x;
            };
            if (t == QLatin1String("D")) pg(mpDinheiro, venda.dinheiro);
            else if (t == QLatin1String("Q")) pg(mpCheque, l.valor);
            else if (t == QLatin1String("T") || t == QLatin1String("N") || t == QLatin1String("X") || t == QLatin1String("V"))
                pg(mpOutros, l.valor);
            else if (t == QLatin1String("C") || t == QLatin1String("E")) {
                auto& x = pg(t == QLatin1String("C") ? mpCartaodeCredito : mpCartaodeDebito, l.valor);
                x.cAdmC = 999;
                x.cAut = std::to_string(venda.codigo);
            } else if (t == QLatin1String("F")) pg(mpCreditoLoja, l.valor);
            // R, P, I, B and any other letter add no CF-e payment.
        }
    } else {
        auto& x = cfe.Pagto.Add();
        x.cMP = mpDinheiro;
        x.vMP = totalNota;
    }
}

}  // namespace

RetornoNFCe TdmNFe::EmiteCFeDaVenda(int venda, bool comStatus)
{
    if (!DMSat) throw std::runtime_error("O módulo SAT não foi iniciado neste terminal.");
    TDMSat& dm = *DMSat;
    auto& db = dados_.Conexao;
    // Reads share a transaction where nothing in between waits for anyone:
    // on a database with forced writes every transaction writes its header
    // and transaction pages synchronously, which is most of the time here.
    bool estoqueFiscal = false;
    std::optional<VendaConcluida> lida;
    {
        pdv::db::Transaction leitura(db);
        dm.ConfiguraSAT();
        estoqueFiscal =
            db.scalar(QStringLiteral("select e.EXIBE_ESTOQUE_FISCAL from EMPRESA e join VENDAS_MASTER v on "
                                     "v.FKEMPRESA = e.CODIGO where v.CODIGO = :v"),
                      {{QStringLiteral("v"), venda}})
                .toString()
                .trimmed() == QLatin1String("S");
        // The sale is read with the settings unless the fiscal stock check
        // may still change it below.
        if (!estoqueFiscal) lida = LeVendaConcluida(db, venda);
        leitura.commit();
    }
    dados_.vMudouEstoque = false;
    if (estoqueFiscal) {
        bool mudou = false;
        // Read again only after the dialog could have given substitutes.
        const bool falta = TemEstoqueFiscalInsuficiente(dados_, venda);
        if (falta) mudou = MostraEstoqueFiscalInsuficiente(dados_, venda);
        if (falta && !mudou && TemEstoqueFiscalInsuficiente(dados_, venda))
            throw ErroFechamento(QStringLiteral("Existem produtos sem estoque fiscal!"));
    }

    if (!lida) lida = LeVendaConcluida(db, venda);
    const int mestre = GeraRegistroFiscal(dados_, *lida);
    // The record just written and the CF-e built from it: one read transaction.
    pdv::db::Transaction leitura(db);
    if (!db.scalar(QStringLiteral("select count(*) from NFCE_DETALHE where FKVENDA = :m"), {{QStringLiteral("m"), mestre}})
             .toInt())
        throw ErroFechamento(QStringLiteral("Não Existe Produto Cadastrado Para Venda!\rVá na tela cadastro de produtos\r "
                                            "e marque a opção Permitir Venda"));

    RetornoNFCe r;
    {
        Query g = abre(db, QStringLiteral("select SITUACAO, CHAVE from NFCE_MASTER where CODIGO = :c"),
                       {{QStringLiteral("c"), mestre}});
        if (g.text(QStringLiteral("SITUACAO")).trimmed() == QLatin1String("T") &&
            !g.text(QStringLiteral("CHAVE")).trimmed().isEmpty()) {
            // The device already accepted this sale's CF-e: a retry sends nothing.
            r.resultado = ResultadoNFCe::JaEmitida;
            r.chave = g.text(QStringLiteral("CHAVE")).trimmed();
            return r;
        }
    }

    TKitSAT& sat = dm.KitSAT1;
    try {
        GeraCFe(dados_, sat, *lida, mestre);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("Erro ao processar pagamentos: ") + e.what());
    }
    // Ended before the device is called: nothing is held while it answers.
    leitura.commit();

    // The device: restarted, asked whether it is in operation, then the sale.
    std::string statusTexto;
    bool emOperacao = true;
    std::exception_ptr erroEnvio;
    ComStatus(comStatus, QStringLiteral("Enviando CF-e ao SAT..."), [&] {
        sat.DesInicializar();
        sat.Inicializar();
        sat.ConsultarSAT();
        // The return code says it (the session number in the same answer may
        // hold the same digits).
        if (sat.Resposta.codigoDeRetorno != 8000) {
            statusTexto = sat.ConsultarSAT();
            emOperacao = sat.Resposta.codigoDeRetorno == 8000;
            if (!emOperacao) return;
        }
        try {
            sat.EnviarDadosVenda();
        } catch (...) {
            erroEnvio = std::current_exception();
        }
    });
    if (!emOperacao) throw std::runtime_error(statusTexto.empty() ? std::string("SAT não respondeu") : statusTexto);
    if (erroEnvio) {
        std::string msg;
        try {
            std::rethrow_exception(erroEnvio);
        } catch (const std::exception& e) {
            msg = e.what();
        }
        char cod[64];
        std::snprintf(cod, sizeof cod, "%d - ", sat.Resposta.codigoDeErro);
        throw std::runtime_error("Ocorreu o seguinte erro ao tentar enviar o CF-e:\r\n" + msg + "\r\n\r\n" + cod +
                                 sat.Resposta.mensagemRetorno);
    }
    if (sat.Resposta.codigoDeRetorno != 6000)
        throw std::runtime_error(std::to_string(sat.Resposta.codigoDeErro) + " - " + sat.Resposta.mensagemRetorno);

    // Recorded first: the CF-e exists at the device from here on.
    const TCFe& c = sat.CFe;
    const QString chave = QString::fromStdString(pdv::OnlyNumber(c.infCFe.ID));
    const auto dh = pdv::DecodeDateTime(c.ide.DataHora());
    const QDate data(dh.year, dh.month, dh.day);
    const QTime hora(dh.hour, dh.minute, dh.second);
    pdv::db::comRetentativas(db, [&] {
        pdv::db::Transaction tx(db);
        db.execute(QStringLiteral("update NFCE_MASTER set PROTOCOLO = '', XML = :x, CHAVE = :k, SAT_NUMERO_CFE = :n, "
                                  "SAT_NUMERO_SERIE = :s, FLAG = 'N', ABERTO = 'N', SITUACAO = 'T', DATA_EMISSAO = :d, "
                                  "DATA_SAIDA = :d, HORA_EMISSAO = :h, HORA_SAIDA = :h, FK_VENDA = :v where CODIGO = :c"),
                   {{QStringLiteral("x"), QString::fromStdString(c.XMLOriginal())},
                    {QStringLiteral("k"), chave},
                    {QStringLiteral("n"), c.ide.nCFe},
                    {QStringLiteral("s"), QString::number(c.ide.nserieSAT)},
                    {QStringLiteral("d"), data},
                    {QStringLiteral("h"), hora},
                    {QStringLiteral("v"), venda},
                    {QStringLiteral("c"), mestre}});
        tx.commit();
    });
    r.resultado = ResultadoNFCe::Autorizada;
    r.cStat = 6000;
    r.chave = chave;

    try {
        sat.ImprimirExtrato();
    } catch (const std::exception& e) {
        // The CF-e is stored; the extract can be printed again from it.
        r.motivo = QStringLiteral("Falha na impressão: ") + QString::fromUtf8(e.what());
    }
    return r;
}

}  // namespace pdv::closing
