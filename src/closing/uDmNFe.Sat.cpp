// The CF-e of a sale through a SAT device or an MF-e: built from the sale's
// fiscal record, sent to the device off the user-interface thread behind the
// status dialog, recorded (key, XML, SAT numbers) and only then printed, so
// a printer failure never costs an accepted CF-e. One CF-e per sale: a record
// already 'T' sends nothing again, and the session number of a send is
// written down before the device is asked, so a record left 'O' with it (the
// program stopped, or the answer was lost or unreadable) is asked of the
// device (ConsultarNumeroSessao) before anything is sent again.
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
#include "platform/kit/KitQtTexto.h"
#include "platform/kit/KitStr.h"
#include "platform/validators/KitValidador.h"

#include <optional>
#include <QDateTime>
#include <algorithm>
#include <cstdio>
#include <random>

namespace pdv::closing {

using pdv::db::Query;
using namespace pdv::sat;
using namespace pdv::sat::cfe;
using pdv::ToUtf8;

namespace {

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
    return ToUtf8(m);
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
        const QString cpf = pdv::OnlyNumber(venda.cpfNota.toString());
        cfe.Dest.CNPJCPF = cpf.size() >= 9 ? ToUtf8(cpf) : std::string();
        cfe.Dest.xNome = "CONSUMIDOR FINAL";
    } else {
        cfe.Dest.CNPJCPF = ToUtf8(pdv::OnlyNumber(m.text(QStringLiteral("CPF_NOTA"))));
        Query p = abre(db, QStringLiteral("select RAZAO from PESSOA where CODIGO = :c"), {{QStringLiteral("c"), cliente}});
        cfe.Dest.xNome = p.eof() ? std::string() : ToUtf8(p.text(QStringLiteral("RAZAO")));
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
        const std::string gtin = ToUtf8(pdv::OnlyNumber(it.text(QStringLiteral("COD_BARRA")).trimmed()));
        if (!gtin.empty()) {
            const std::string erro = pdv::ValidarGTINDoc(gtin);
            if (!erro.empty()) throw std::runtime_error("GTIN inválido: " + erro);
        }
        auto& det = cfe.Det.Add();
        det.nItem = ++n;
        pdv::sat::cfe::TProd& p = det.Prod;
        p.cProd = ToUtf8(id);
        p.cEAN = gtin;
        p.xProd = ToUtf8(desc);
        p.NCM = ToUtf8(it.text(QStringLiteral("NCM")));
        p.CFOP = ToUtf8(it.text(QStringLiteral("CFOP")));
        p.uCom = ToUtf8(it.text(QStringLiteral("UNIDADE")));
        p.indRegra = irTruncamento;
        p.qCom = it.currency(QStringLiteral("QTD"));
        p.vUnCom = it.currency(QStringLiteral("PRECO"));
        p.vDesc = it.currency(QStringLiteral("VDESCONTO"));
        p.vOutro = it.currency(QStringLiteral("OUTROS"));
        p.CEST.clear();
        det.infAdProd.clear();

        bool ok = true;
        const QString cst = it.text(QStringLiteral("CST")).trimmed();
        det.Imposto.ICMS.orig = StrToOrig(ok, ToUtf8(cst.left(1)));
        if (!ok || cst.isEmpty())
            throw std::runtime_error(Formatar("Código origem \"%d\" inválida para o item \"%s - %s\"", cst.left(1), id, desc));
        const QString csosn = it.text(QStringLiteral("CSOSN")).trimmed();
        if (!normal) {
            det.Imposto.ICMS.CSOSN = StrToCSOSN(ok, ToUtf8(csosn));
            if (!ok || csosn.isEmpty())
                throw std::runtime_error(
                    Formatar("Código do VSOSN \"%s\" inválido para o item \"%s - %s\"", csosn, id, desc));
        } else {
            det.Imposto.ICMS.CST = StrToICMSCST(ok, ToUtf8(cst.mid(1, 2)));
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
            pis.CST = StrToPISCST(ok, ToUtf8(c));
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
            cof.CST = StrToCOFINSCST(ok, ToUtf8(c));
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

// The device's claim of an emitted CF-e, checked before it is stored: the
// key of 44 digits, whose emitter and number are the CF-e's own, a number,
// the signature, and the emitter this terminal sent.
bool CFeLegivel(const TCFe& c, const TKitSAT& sat)
{
    const std::string chave = pdv::OnlyNumber(c.infCFe.ID);
    if (chave.size() != 44 || c.ide.nCFe <= 0 || pdv::Trim(c.signature.SignatureValue).empty()) return false;
    const std::string cnpj = pdv::OnlyNumber(sat.Config.emit_CNPJ);
    if (!cnpj.empty() && chave.compare(6, 14, cnpj) != 0) return false;
    if (pdv::OnlyNumber(c.Emit.CNPJ) != chave.substr(6, 14)) return false;
    return std::stoi(chave.substr(31, 6)) == c.ide.nCFe;
}

// Codes of EnviarDadosVenda (and of its session asked again) that say the
// device took the sale and emitted nothing: 06001 to 06099 but 06098 (busy,
// the sale may still be emitted).
bool VendaRecusada(int codigo) { return codigo > 6000 && codigo < 6100 && codigo != 6098; }

// Why an answer to the sale was not a plain one, in Portuguese; the raw text
// (often a whole XML file) goes to the log, not to the operator.
std::string MotivoRespostaIlegivel(TDMSat& dm, const std::string& erroEnvio)
{
    const TKitSAT& sat = dm.KitSAT1;
    if (sat.Modelo() == mfe_Integrador_XML) {
        const auto& cmd = dm.KitIntegrador1.ComandoIntegrador();
        if (cmd.IntegradorResposta.Codigo == "EE") {
            std::string m = pdv::Trim(cmd.IntegradorResposta.Valor);
            return "o integrador MF-e recusou o pedido (código EE" + (m.empty() ? std::string() : ": " + m) + ")";
        }
        if (cmd.TamanhoRespostaRecusada > 0) {
            char mib[32];
            std::snprintf(mib, sizeof mib, "%.1f", double(cmd.TamanhoRespostaRecusada) / (1024.0 * 1024.0));
            std::string t = mib;
            std::replace(t.begin(), t.end(), '.', ',');
            return "o integrador MF-e respondeu, mas com um arquivo grande demais (" + t +
                   " MiB; o máximo é 1 MiB), que não foi lido";
        }
        if (cmd.ErroTimeout)
            return "o integrador MF-e não respondeu no prazo" + (erroEnvio.empty() ? std::string() : " (" + erroEnvio + ")");
        const std::string& bruta = cmd.Resposta;
        const auto ret = bruta.find("<retorno>");
        const bool retornoVazio = ret != std::string::npos && bruta.compare(ret + 9, 10, "</retorno>") == 0;
        if (retornoVazio || bruta.find("<retorno/>") != std::string::npos ||
            (pdv::Trim(bruta).empty() && pdv::Trim(sat.Resposta.RetornoStr()).empty()))
            return "o integrador MF-e devolveu uma resposta vazia";
        // A file cut short (its end never written) or an answer without a code.
        if (bruta.find("</Integrador>") == std::string::npos || sat.Resposta.codigoDeRetorno == 0)
            return "a resposta do integrador MF-e está incompleta ou ilegível";
    }
    if (pdv::Trim(sat.Resposta.RetornoStr()).empty())
        return erroEnvio.empty() ? std::string("o SAT não devolveu resposta") : erroEnvio;
    if (sat.Resposta.codigoDeRetorno == 6000) return "o SAT respondeu 06000 (emitido) sem um CF-e legível (chave, número e assinatura)";
    return "a resposta do SAT está incompleta ou ilegível";
}

// The accepted CF-e into the sale's record: 'T' with key, XML and numbers.
QString GravaCFe(pdv::db::Connection& db, const TCFe& c, int venda, int mestre)
{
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
    return chave;
}

void GuardaSessao(pdv::db::Connection& db, int mestre, int sessao)
{
    pdv::db::comRetentativas(db, [&] {
        pdv::db::Transaction tx(db);
        db.execute(QStringLiteral("update NFCE_MASTER set SAT_SESSAO = :s where CODIGO = :c"),
                   {{QStringLiteral("s"), sessao > 0 ? QVariant(sessao) : QVariant()}, {QStringLiteral("c"), mestre}});
        tx.commit();
    });
}

int SessaoGuardada(pdv::db::Connection& db, int mestre)
{
    return db.scalar(QStringLiteral("select SAT_SESSAO from NFCE_MASTER where CODIGO = :c and SITUACAO = 'O'"),
                     {{QStringLiteral("c"), mestre}})
        .toInt();
}

enum class Sessao { Emitida, NaoEmitida, Incerta };

// Session `sessao` asked of the device: the CF-e it emitted (then in
// sat.CFe), nothing emitted (never received, or refused), or no word.
Sessao ConsultaSessao(TDMSat& dm, int sessao, bool comStatus, std::string& motivo)
{
    TKitSAT& sat = dm.KitSAT1;
    std::exception_ptr erro;
    ComStatus(comStatus, QStringLiteral("Consultando CF-e no SAT..."), [&] {
        try {
            // Not restarted: a device library unloaded and loaded again may
            // have lost what it answered (the device itself keeps it).
            sat.Inicializar();
            sat.ConsultarNumeroSessao(sessao);
        } catch (...) {
            erro = std::current_exception();
        }
    });
    std::string texto;
    if (erro) {
        try {
            std::rethrow_exception(erro);
        } catch (const std::exception& e) {
            texto = e.what();
        }
    }
    const int codigo = sat.Resposta.codigoDeRetorno;
    if (!erro && codigo == 6000 && CFeLegivel(sat.CFe, sat)) return Sessao::Emitida;
    // 11003: the device has no such session: the sale never reached it.
    if (!erro && (codigo == 11003 || VendaRecusada(codigo))) return Sessao::NaoEmitida;
    motivo = !erro && codigo > 0 && codigo != 6000
                 ? std::to_string(codigo) + " - " + sat.Resposta.mensagemRetorno
                 : MotivoRespostaIlegivel(dm, texto);
    return Sessao::Incerta;
}

std::string Incerta(int sessao, const std::string& motivo)
{
    return "Não foi possível confirmar no SAT se a venda enviada na sessão " + std::to_string(sessao) +
           " gerou um CF-e: " + motivo +
           ". Nada foi enviado de novo; verifique o SAT e pressione F10 outra vez.";
}

int NovaSessao()
{
    static thread_local std::mt19937 gerador{std::random_device{}()};
    return std::uniform_int_distribution<int>(1, 999998)(gerador);
}

// The extract's printer closed when the module's work ends: the port is
// free for the start-up's printer.
struct LiberaImpressora {
    TDMSat& dm;
    ~LiberaImpressora() { dm.LiberaImpressoraSAT(); }
};

}  // namespace

QStringList ResolveCFePendentes(pdv::core::TDados& dados, TDMSat* sat)
{
    QStringList r;
    if (!sat) return r;
    auto& db = dados.Conexao;
    std::vector<std::pair<int, int>> pendentes;  // record, sale
    {
        Query q = abre(db, QStringLiteral("select m.CODIGO, m.FK_VENDA from NFCE_MASTER m join VENDAS_MASTER v on "
                                          "v.CODIGO = m.FK_VENDA where m.SITUACAO = 'O' and m.SAT_SESSAO is not null "
                                          "and v.FECHAMENTO_TERMINAL = :t order by m.CODIGO"),
                       {{QStringLiteral("t"), dados.Getcomputer()}});
        for (; !q.eof(); q.next()) pendentes.emplace_back(q.asInt(QStringLiteral("CODIGO")), q.asInt(QStringLiteral("FK_VENDA")));
    }
    if (pendentes.empty()) return r;
    const LiberaImpressora libera{*sat};
    try {
        sat->ConfiguraSAT();
    } catch (const std::exception& e) {
        r << QString::fromUtf8(e.what());
        return r;
    }
    for (const auto& [mestre, venda] : pendentes) {
        const int sessao = SessaoGuardada(db, mestre);
        if (sessao <= 0) continue;
        std::string motivo;
        switch (ConsultaSessao(*sat, sessao, false, motivo)) {
        case Sessao::Emitida: GravaCFe(db, sat->KitSAT1.CFe, venda, mestre); break;
        case Sessao::NaoEmitida: GuardaSessao(db, mestre, 0); break;
        case Sessao::Incerta: r << QString::fromStdString(Incerta(sessao, motivo)); break;
        }
    }
    return r;
}

RetornoNFCe TdmNFe::EmiteCFeDaVenda(int venda, bool comStatus)
{
    if (!sat) throw std::runtime_error("O módulo SAT não foi iniciado neste terminal.");
    TDMSat& dm = *sat;
    const LiberaImpressora libera{dm};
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
    // A send of this sale left without a stored answer: the device is asked
    // what became of it before anything else goes.
    {
        const QVariant anterior = db.scalar(QStringLiteral("select CODIGO from NFCE_MASTER where FK_VENDA = :v"),
                                            {{QStringLiteral("v"), venda}});
        const int mestre = anterior.isValid() ? anterior.toInt() : 0;
        if (const int sessao = mestre > 0 ? SessaoGuardada(db, mestre) : 0; sessao > 0) {
            std::string motivo;
            switch (ConsultaSessao(dm, sessao, comStatus, motivo)) {
            case Sessao::Emitida: {
                RetornoNFCe r;
                r.resultado = ResultadoNFCe::Autorizada;
                r.cStat = 6000;
                r.chave = GravaCFe(db, dm.KitSAT1.CFe, venda, mestre);
                try {
                    dm.KitSAT1.ImprimirExtrato();
                } catch (const std::exception& e) {
                    r.motivo = QStringLiteral("Falha na impressão: ") + QString::fromUtf8(e.what());
                }
                return r;
            }
            case Sessao::NaoEmitida: GuardaSessao(db, mestre, 0); break;
            case Sessao::Incerta: throw ErroFechamento(QString::fromStdString(Incerta(sessao, motivo)));
            }
        }
    }
    bool mudou = false;  // the fiscal stock dialog's answer
    if (estoqueFiscal) {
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
    r.mudouEstoque = mudou;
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
    // Written down before the device is asked.
    const int sessao = NovaSessao();
    GuardaSessao(db, mestre, sessao);

    // The device: restarted, asked whether it is in operation, then the sale.
    std::string statusTexto;
    bool emOperacao = true;
    bool enviou = false;
    std::exception_ptr erroEnvio;
    try {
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
            // The sale goes under the session written down above.
            auto antes = sat.OnGetNumeroSessao;
            sat.OnGetNumeroSessao = [sessao](int& n) { n = sessao; };
            enviou = true;
            try {
                sat.EnviarDadosVenda();
            } catch (...) {
                erroEnvio = std::current_exception();
            }
            sat.OnGetNumeroSessao = antes;
        });
    } catch (...) {
        // Failed before the sale went: the session written down names no sale.
        if (!enviou) GuardaSessao(db, mestre, 0);
        throw;
    }
    if (!emOperacao) {
        // Nothing was sent: the session written down names no sale.
        GuardaSessao(db, mestre, 0);
        throw std::runtime_error(statusTexto.empty() ? std::string("SAT não respondeu") : statusTexto);
    }
    const int codigo = sat.Resposta.codigoDeRetorno;
    if (!erroEnvio && VendaRecusada(codigo)) {
        // The device took the sale and emitted nothing: a new send is safe.
        GuardaSessao(db, mestre, 0);
        throw std::runtime_error(std::to_string(sat.Resposta.codigoDeErro) + " - " + sat.Resposta.mensagemRetorno);
    }
    bool emitido = !erroEnvio && codigo == 6000 && CFeLegivel(sat.CFe, sat);
    if (!emitido && (erroEnvio || codigo == 6000 || codigo == 0)) {
        // No word, or a word that cannot be read: the CF-e may exist at the
        // device. Its session is asked once now; the record keeps it for the
        // next F10 otherwise.
        std::string msg;
        if (erroEnvio) {
            try {
                std::rethrow_exception(erroEnvio);
            } catch (const std::exception& e) {
                msg = e.what();
            }
        }
        std::string motivo = MotivoRespostaIlegivel(dm, msg);
        std::string depois;
        switch (ConsultaSessao(dm, sessao, comStatus, depois)) {
        case Sessao::Emitida: emitido = true; break;
        case Sessao::NaoEmitida:
            GuardaSessao(db, mestre, 0);
            throw std::runtime_error("O CF-e não foi emitido: " + motivo + ".");
        case Sessao::Incerta: throw std::runtime_error(Incerta(sessao, motivo));
        }
    }
    if (!emitido) {
        // Another answer (08xxx, 09xxx...): as the device gave it, and the
        // session is asked again before any new send.
        throw std::runtime_error(std::to_string(sat.Resposta.codigoDeErro) + " - " + sat.Resposta.mensagemRetorno);
    }

    // Recorded first: the CF-e exists at the device from here on.
    const QString chave = GravaCFe(db, sat.CFe, venda, mestre);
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
