#include "closing/uEmissaoNFCe.h"

#include "backoffice/uDMEstoque.h"
#include "closing/Fechamento.h"
#include "closing/uEstoque_FI_Insuficiente.h"
#include "closing/uFechaVenda.h"
#include "closing/uRegistroFiscal.h"
#include "core/Udados.Consultas.h"
#include "core/Udados.h"
#include "core/schema/Schema.h"
#include "dfe/KitDFe.Excecoes.h"
#include "dfe/KitDFeUtil.h"
#include "dfe/KitDFeXsLibXml2.h"
#include "nfe_componente/KitNFe.h"
#include "nfe_componente/KitNFeNotasFiscais.h"
#include "nfe_componente/KitNFeWebServices.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/kit/KitDateTime.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/kit/KitStr.h"
#include "platform/validators/KitValidador.h"

#include <QElapsedTimer>
#include <QTime>
#include <filesystem>
#include <stdexcept>

namespace pdv::closing {

using namespace pdv::nfe;
using namespace pdv::dfe;
using pdv::db::Query;

namespace {

// "SEM GTIN" unless the code is a GTIN-8/12/13/14 whose check digit passes.
std::string gtin(bool informar, const QString& barra)
{
    const QString b = barra.trimmed();
    if (!informar || b.isEmpty() || b == QLatin1String("SEM GTIN") || b == QLatin1String("777")) return "SEM GTIN";
    if (!pdv::ValidarGTINDoc(ToUtf8(b)).empty()) return "SEM GTIN";
    return ToUtf8(b.size() < 13 ? b.rightJustified(13, QLatin1Char('0')) : b);
}

TpcnFormaPagamento forma(QChar tipo, bool& usa, std::string& xPag, TtpIntegra& integra)
{
    usa = true;
    integra = tiNaoInformado;
    switch (tipo.toUpper().unicode()) {
    case 'D': return fpDinheiro;
    case 'Q': return fpCheque;
    case 'T': return fpCreditoLoja;
    case 'C': integra = tiPagNaoIntegrado; return fpCartaoCredito;
    case 'E': integra = tiPagNaoIntegrado; return fpCartaoDebito;
    case 'F': xPag = "Vale (Crédito da Loja)"; return fpOutro;
    case 'N': case 'X': case 'V': return fpOutro;
    case 'R': return fpValeRefeicao;
    case 'P': return fpValePresente;
    case 'I': return fpPagamentoInstantaneoEstatico;
    case 'B': return fpBoletoBancario;
    default: usa = false; return fpOutro;
    }
}

void executa(const OpcoesNFCe& op, const std::function<void()>& f)
{
    if (op.executarEnvio)
        op.executarEnvio(f);
    else
        f();
}

// The component's synchronous send of the document signed (and stored) just
// before from the same model: validated against the schema and sent as it
// stands, not built and signed a second time (the signature is
// deterministic, so the bytes are the ones stored).
bool EnviaAssinada(TKitNFe& nfe)
{
    nfe.WebServices().Enviar().Clear();
    nfe.WebServices().Retorno().Clear();
    nfe.NotasFiscais().Validar();
    return nfe.WebServices().Envia("1", true, false);
}

void grava(pdv::db::Connection& db, int mestre, const QString& sets, QVariantMap p)
{
    p.insert(QStringLiteral("c"), mestre);
    pdv::db::Transaction tx(db);
    db.execute(QStringLiteral("update NFCE_MASTER set ") + sets + QStringLiteral(" where CODIGO = :c"), p);
    tx.commit();
}

// The recipient: the final consumer (by the CPF/CNPJ of the note, in the
// company's town) or the record's customer with the address.
void preencheDestinatario(TNFe& n, const Query& m, const Query& e, const Query& par, const VendaConcluida& venda,
                          pdv::db::Connection& db)
{
    const int cliente = m.asInt(QStringLiteral("ID_CLIENTE"));
    const int padrao = par.eof() ? 0 : par.asInt(QStringLiteral("CLIENTE_PADRAO"));
    // The record keeps the customer of its first build.
    const std::optional<ClienteVendaConcluida> cli = venda.cliente && venda.cliente->codigo == cliente
                                                         ? venda.cliente
                                                         : LeClienteVendaConcluida(db, cliente);
    const QString cpf = pdv::OnlyNumber(m.text(QStringLiteral("CPF_NOTA")));
    auto& ed = n.Dest.EnderDest;
    if (cliente == padrao || !cli) {
        n.Dest.CNPJCPF = ToUtf8(cpf);
        n.Dest.xNome = "CONSUMIDOR FINAL";
        if (cli && !cli->razao.trimmed().isEmpty()) n.Dest.xNome = ToUtf8(cli->razao);
        ed.cPais = 1058;
        ed.xPais = "BRASIL";
        ed.cMun = e.asInt(QStringLiteral("ID_CIDADE"));
        ed.xMun = ToUtf8(e.text(QStringLiteral("CIDADE")));
        ed.UF = ToUtf8(e.text(QStringLiteral("UF")));
    } else {
        n.Dest.CNPJCPF = ToUtf8(cpf);
        n.Dest.xNome = ToUtf8(cli->razao);
        ed.cPais = 1058;
        ed.xPais = "BRASIL";
        ed.fone = ToUtf8(pdv::OnlyNumber(cli->fone1));
        ed.CEP = pdv::OnlyNumber(cli->cep).toInt();
        ed.xLgr = ToUtf8(cli->endereco);
        ed.nro = ToUtf8(cli->numero);
        ed.xBairro = ToUtf8(cli->bairro);
        ed.cMun = cli->codmun;
        ed.xMun = ToUtf8(cli->municipio);
        ed.UF = ToUtf8(cli->uf);
    }
    n.Dest.indIEDest = inNaoContribuinte;
}

// YA01 detPag: one group per paid line by its form's type; cash carries
// what was handed over (the change goes in vTroco). A record whose total
// differs from the sale's gets one cash group of the record's total.
void preenchePagamentos(TNFe& n, const VendaConcluida& venda, Currency totalNota)
{
    if (totalNota == venda.total) {
        for (const PagamentoVendaConcluida& linha : venda.pagamentos) {
            const QString tipo = linha.tipo.trimmed();
            bool usa = false;
            std::string xPag;
            TtpIntegra integra{};
            const TpcnFormaPagamento f = forma(tipo.isEmpty() ? QChar() : tipo.at(0), usa, xPag, integra);
            if (!usa) continue;
            auto& pg = n.pag.New();
            pg.tPag = f;
            pg.xPag = xPag;
            pg.tpIntegra = integra;
            pg.vPag = f == fpDinheiro && tipo.toUpper() == QLatin1String("D") ? venda.dinheiro : linha.valor;
        }
    } else {
        auto& pg = n.pag.New();
        pg.tPag = fpDinheiro;
        pg.vPag = totalNota;
    }
}

// The record's items as stored (NFCE_DETALHE) with their products' columns.
std::vector<ItemRegistroFiscal> leItensDoRegistro(pdv::db::Connection& db, int mestre)
{
    std::vector<ItemRegistroFiscal> itens;
    Query it = abre(db, QStringLiteral("select d.*, p.DESCRICAO as DESCRICAO_PRODUTO, p.COD_BENEFICIO, p.ORIGEM, "
                                       "p.MOTIVO_DESONERACAO, p.COMBUSTIVEL, p.ANP, p.GLP, p.GNN, p.GNI, "
                                       "p.ADREMICMSRET, p.PESO_LIQ from NFCE_DETALHE d left join PRODUTO p on "
                                       "p.CODIGO = d.ID_PRODUTO where d.FKVENDA = :m order by d.ITEM"),
                    {{QStringLiteral("m"), mestre}});
    for (; !it.eof(); it.next()) {
        ItemRegistroFiscal r;
        r.item = it.asInt(QStringLiteral("ITEM"));
        r.idProduto = it.asInt(QStringLiteral("ID_PRODUTO"));
        r.codBarra = it.text(QStringLiteral("COD_BARRA"));
        r.ncm = it.text(QStringLiteral("NCM"));
        r.cfop = it.text(QStringLiteral("CFOP"));
        r.unidade = it.text(QStringLiteral("UNIDADE"));
        r.qtd = it.currency(QStringLiteral("QTD"));
        r.preco = it.currency(QStringLiteral("PRECO"));
        r.valorItem = it.currency(QStringLiteral("VALOR_ITEM"));
        r.outros = it.currency(QStringLiteral("OUTROS"));
        r.vdesconto = it.currency(QStringLiteral("VDESCONTO"));
        r.cest = it.text(QStringLiteral("CEST"));
        r.tribMun = it.currency(QStringLiteral("TRIB_MUN"));
        r.tribImp = it.currency(QStringLiteral("TRIB_IMP"));
        r.tribEst = it.currency(QStringLiteral("TRIB_EST"));
        r.tribFed = it.currency(QStringLiteral("TRIB_FED"));
        r.cst = it.text(QStringLiteral("CST"));
        r.csosn = it.text(QStringLiteral("CSOSN"));
        r.cstPis = it.text(QStringLiteral("CST_PIS"));
        r.cstCofins = it.text(QStringLiteral("CST_COFINS"));
        r.baseIcms = it.currency(QStringLiteral("BASE_ICMS"));
        r.aliqIcms = it.currency(QStringLiteral("ALIQ_ICMS"));
        r.valorIcms = it.currency(QStringLiteral("VALOR_ICMS"));
        r.basePis = it.currency(QStringLiteral("BASE_PIS_ICMS"));
        r.aliqPis = it.currency(QStringLiteral("ALIQ_PIS_ICMS"));
        r.valorPis = it.currency(QStringLiteral("VALOR_PIS_ICMS"));
        r.baseCofins = it.currency(QStringLiteral("BASE_COFINS_ICMS"));
        r.aliqCofins = it.currency(QStringLiteral("ALIQ_COFINS_ICMS"));
        r.valorCofins = it.currency(QStringLiteral("VALOR_COFINS_ICMS"));
        r.total = it.currency(QStringLiteral("TOTAL"));
        r.cstIbsCbs = it.value(QStringLiteral("CST_IBS_CBS"));
        r.cclassTrib = it.value(QStringLiteral("CCLASS_TRIB"));
        r.descricao = it.text(QStringLiteral("DESCRICAO_PRODUTO"));
        r.produto = LeProdutoNoDocumento(it);
        itens.push_back(std::move(r));
    }
    return itens;
}

// The det groups from the record's items and their products.
void preencheItens(pdv::core::TDados& d, TNFe& n, const std::vector<ItemRegistroFiscal>& itens, bool informarGtin,
                   TContextoImpostos& ctx, TTotaisNFCe& tot)
{
    const auto& ee = n.Emit.EnderEmit;
    bool aliqLida = false;
    for (const ItemRegistroFiscal& it : itens) {
        auto& det = n.Det.New();
        pdv::nfe::TProd& p = det.Prod;
        p.nItem = it.item;
        p.cProd = ToUtf8(QString::number(it.idProduto));
        p.cEAN = p.cEANTrib = gtin(informarGtin, it.codBarra);
        p.xProd = ToUtf8(it.descricao);
        p.NCM = ToUtf8(it.ncm);
        p.CFOP = ToUtf8(it.cfop);
        p.uCom = p.uTrib = ToUtf8(it.unidade);
        p.qCom = p.qTrib = it.qtd;
        const Currency preco = it.preco;
        p.vUnCom = preco < Currency() ? Currency() : preco;
        const Currency vItem = it.valorItem.round2();
        p.vProd = vItem < Currency() ? Currency() : vItem;
        p.vUnTrib = preco;
        p.vOutro = it.outros;
        p.vDesc = it.vdesconto;
        p.CEST = ToUtf8(it.cest);
        p.cBenef = ToUtf8(it.produto.codBeneficio.trimmed());
        det.Imposto.vTotTrib = it.tribMun + it.tribImp + it.tribEst + it.tribFed;

        TLinhaNFCe l;
        l.ID_PRODUTO = it.idProduto;
        l.CST = ToUtf8(it.cst);
        l.CSOSN = ToUtf8(it.csosn);
        l.CST_PIS = ToUtf8(it.cstPis);
        l.CST_COFINS = ToUtf8(it.cstCofins);
        l.BASE_ICMS = it.baseIcms;
        l.ALIQ_ICMS = it.aliqIcms;
        l.VALOR_ICMS = it.valorIcms;
        l.BASE_PIS_ICMS = it.basePis;
        l.ALIQ_PIS_ICMS = it.aliqPis;
        l.VALOR_PIS_ICMS = it.valorPis;
        l.BASE_COFINS_ICMS = it.baseCofins;
        l.ALIQ_COFINS_ICMS = it.aliqCofins;
        l.VALOR_COFINS_ICMS = it.valorCofins;
        l.VALOR_ITEM = it.valorItem;
        l.VDESCONTO = it.vdesconto;
        l.OUTROS = it.outros;
        l.TOTAL = it.total;
        TProdutoNFCe pr;
        pr.COD_BENEFICIO = p.cBenef;
        pr.ORIGEM = it.produto.origem;
        pr.MOTIVO_DESONERACAO = it.produto.motivoDesoneracao;
        pr.COMBUSTIVEL = it.produto.combustivel.trimmed() == QLatin1String("S");
        pr.ANP = it.produto.anp;
        pr.GLP = it.produto.glp;
        pr.GNN = it.produto.gnn;
        pr.GNI = it.produto.gni;
        pr.adRemICMSRet = it.produto.adRemIcmsRet;
        pr.PESO_LIQ = it.produto.pesoLiq;
        pr.DESCRICAO = p.xProd;
        if (!pr.COD_BENEFICIO.empty() && !aliqLida) {
            ctx.aliqIcmsInterna = pdv::core::BuscaIcms(d, QString(), QString::fromStdString(ee.UF),
                                                       QString::fromStdString(ee.UF));
            aliqLida = true;
        }
        TReformaItem rf;
        rf.R_CST = ToUtf8(it.cstIbsCbs.toString());
        if (!it.cclassTrib.isNull()) rf.R_CCLASSTRIB = ToUtf8(it.cclassTrib.toString());
        PreencheImpostosItem(det, l, pr, rf, ctx, tot);
    }
}

}  // namespace

bool FalhaDeConexao(const std::string& mensagem, int cStat)
{
    // 108/109: service paralysed; the OS error numbers of a failed connection.
    if (cStat == 108 || cStat == 109) return true;
    QString m = QString::fromStdString(mensagem).toUpper();
    for (const char* t : {"12007", "12002", "12029", "10060", "TIMED OUT", "TIME-OUT", "TEMPO LIMITE", "TIMEOUT",
                          "CONEX", "CONNECT", "COULDN'T"})
        if (m.contains(QLatin1String(t))) return true;
    return false;
}

void GeraNFCe(pdv::core::TDados& d, TKitNFe& nfe, int venda, int mestre, QString& tipoEmissao, const OpcoesNFCe& op)
{
    VendaConcluida lida;
    try {
        lida = LeVendaConcluida(d.Conexao, venda);
    } catch (const std::exception& ex) {
        throw std::runtime_error(std::string("Erro:") + ex.what());
    }
    GeraNFCe(d, nfe, lida, mestre, tipoEmissao, op);
}

namespace {

// `itens`: the record's items as just written; null, they are read.
void geraNFCe(pdv::core::TDados& d, TKitNFe& nfe, const VendaConcluida& venda, int mestre, QString& tipoEmissao,
              const OpcoesNFCe& op, const std::vector<ItemRegistroFiscal>* itens)
{
    if (op.consultarStatus) {
        try {
            bool ok = false;
            executa(op, [&] { ok = nfe.WebServices().StatusServico().Executar(); });
            if (ok) tipoEmissao = QStringLiteral("ON");
        } catch (const std::exception&) {
            tipoEmissao = QStringLiteral("OFF");
        }
    }
    try {
        auto& db = d.Conexao;
        // The columns the document takes from the record, the company and
        // its parameters (not the stored XML nor the rest of the rows).
        Query m = abre(db, QStringLiteral("select FKEMPRESA, CNF, SERIE, NUMERO, ID_CLIENTE, CPF_NOTA, OBSERVACOES, "
                                          "SUBTOTAL, DESCONTO, OUTROS, TOTAL, TROCO, BASEICMS, TOTALICMS, "
                                          "TOTALICMSPIS, TOTALICMSCOFINS, TRIB_FED, TRIB_MUN, TRIB_IMP, TRIB_EST "
                                          "from NFCE_MASTER where CODIGO = :c"),
                       {{QStringLiteral("c"), mestre}});
        const int empresa = m.asInt(QStringLiteral("FKEMPRESA"));
        Query e = abre(db, QStringLiteral("select CRT, ATIVAR_REFORMA, ALIQ_IBS, ALIQ_CBS, ID_UF, ID_CIDADE, CNPJ, IE, "
                                          "IM, RAZAO, FANTASIA, ENDERECO, NUMERO, COMPLEMENTO, BAIRRO, CIDADE, UF, CEP, "
                                          "FONE, INFORMAR_GTIN, RESPONSAVEL_TECNICO, OBSNFCE from EMPRESA "
                                          "where CODIGO = :c"),
                       {{QStringLiteral("c"), empresa}});
        Query par = abre(db, QStringLiteral("select AMBIENTE, CLIENTE_PADRAO from VENDAS_PARAMETROS where EMPRESA = :c"),
                         {{QStringLiteral("c"), empresa}});
        const int ambiente = par.eof() ? 0 : par.asInt(QStringLiteral("AMBIENTE"));
        const int crt = e.asInt(QStringLiteral("CRT"));
        const bool reforma =
            ReformaAtiva(FlagLigada(e.value(QStringLiteral("ATIVAR_REFORMA"))), ambiente, op.hoje);

        TTotaisNFCe tot;
        nfe.NotasFiscais().Clear();
        TNFe& n = nfe.NotasFiscais().Add().NFe();
        const bool off = tipoEmissao == QLatin1String("OFF");

        TIde& ide = n.Ide;
        ide.cNF = m.text(QStringLiteral("CNF")).toInt();
        ide.natOp = "VENDA";
        ide.indPag = ipVista;
        ide.modelo = 65;
        ide.serie = m.text(QStringLiteral("SERIE")).toInt();
        ide.nNF = m.asInt(QStringLiteral("NUMERO"));
        ide.dEmi = pdv::Now();
        ide.tpNF = tnSaida;
        ide.tpEmis = off ? teOffLine : teNormal;
        if (off) {
            ide.xJust = "Problema com conexão de Internet";
            ide.dhCont = pdv::Now();
        }
        ide.tpAmb = ambiente != 0 ? taHomologacao : taProducao;
        ide.cUF = e.asInt(QStringLiteral("ID_UF"));
        ide.cMunFG = e.asInt(QStringLiteral("ID_CIDADE"));
        ide.finNFe = fnNormal;
        ide.tpImp = tiNFCe;
        ide.indFinal = cfConsumidorFinal;
        ide.indPres = pcPresencial;

        n.Emit.CNPJCPF = ToUtf8(pdv::OnlyNumber(e.text(QStringLiteral("CNPJ"))));
        n.Emit.IE = ToUtf8(pdv::OnlyNumber(e.text(QStringLiteral("IE"))));
        n.Emit.xNome = ToUtf8(e.text(QStringLiteral("RAZAO")));
        n.Emit.xFant = ToUtf8(e.text(QStringLiteral("FANTASIA")));
        auto& ee = n.Emit.EnderEmit;
        ee.xLgr = ToUtf8(e.text(QStringLiteral("ENDERECO")));
        ee.nro = ToUtf8(e.text(QStringLiteral("NUMERO")));
        ee.xCpl = ToUtf8(e.text(QStringLiteral("COMPLEMENTO")));
        ee.xBairro = ToUtf8(e.text(QStringLiteral("BAIRRO")));
        ee.cMun = e.asInt(QStringLiteral("ID_CIDADE"));
        ee.xMun = ToUtf8(e.text(QStringLiteral("CIDADE")));
        ee.UF = ToUtf8(e.text(QStringLiteral("UF")));
        ee.CEP = pdv::OnlyNumber(e.text(QStringLiteral("CEP"))).toInt();
        ee.cPais = 1058;
        ee.xPais = "BRASIL";
        ee.fone = ToUtf8(pdv::OnlyNumber(e.text(QStringLiteral("FONE"))));
        n.Emit.IM = ToUtf8(e.text(QStringLiteral("IM")));
        if (crt >= 1 && crt <= 4) n.Emit.CRT = static_cast<TpcnCRT>(crt - 1);

        preencheDestinatario(n, m, e, par, venda, db);

        TContextoImpostos ctx;
        ctx.CRT = crt;
        ctx.UFDestinatario = n.Dest.EnderDest.UF;
        ctx.reformaAtiva = reforma;
        ctx.aliqIBS = AliquotaIBS(e.isNull(QStringLiteral("ALIQ_IBS")) ? std::nullopt
                                                                         : std::optional(e.currency(QStringLiteral("ALIQ_IBS"))));
        ctx.aliqCBS = AliquotaCBS(e.isNull(QStringLiteral("ALIQ_CBS")) ? std::nullopt
                                                                         : std::optional(e.currency(QStringLiteral("ALIQ_CBS"))));
        const bool informarGtin = e.text(QStringLiteral("INFORMAR_GTIN")).trimmed() == QLatin1String("S");
        if (itens)
            preencheItens(d, n, *itens, informarGtin, ctx, tot);
        else
            preencheItens(d, n, leItensDoRegistro(db, mestre), informarGtin, ctx, tot);

        auto& t = n.Total.ICMSTot;
        t.vTotTrib = m.currency(QStringLiteral("TRIB_FED")) + m.currency(QStringLiteral("TRIB_MUN")) +
                     m.currency(QStringLiteral("TRIB_IMP")) + m.currency(QStringLiteral("TRIB_EST"));
        t.vBC = m.currency(QStringLiteral("BASEICMS"));
        t.vICMS = m.currency(QStringLiteral("TOTALICMS"));
        t.vICMSDeson = tot.vICMSDeson;
        t.vProd = m.currency(QStringLiteral("SUBTOTAL"));
        t.vDesc = m.currency(QStringLiteral("DESCONTO"));
        t.vOutro = m.currency(QStringLiteral("OUTROS"));
        t.vPIS = m.currency(QStringLiteral("TOTALICMSPIS"));
        t.vCOFINS = m.currency(QStringLiteral("TOTALICMSCOFINS"));
        t.vNF = m.currency(QStringLiteral("TOTAL"));
        t.qBCMono = tot.lTotal_qBCMono;
        t.vICMSMonoRet = tot.vICMSMonoRet;
        t.qBCMonoRet = tot.lTotal_qBCMonoRet;
        if (reforma) {
            n.Total.IBSCBSTot.vBCIBSCBS = m.currency(QStringLiteral("TOTAL"));
            n.Total.IBSCBSTot.gIBS.vIBS = tot.vIBS;
            n.Total.IBSCBSTot.gIBS.gIBSUFTot.vIBSUF = tot.vIBSUF;
            n.Total.IBSCBSTot.gCBS.vCBS = tot.vCBS;
        }
        n.Transp.modFrete = mfSemFrete;

        preenchePagamentos(n, venda, m.currency(QStringLiteral("TOTAL")));
        n.pag.vTroco = m.currency(QStringLiteral("TROCO"));

        if (e.text(QStringLiteral("RESPONSAVEL_TECNICO")).trimmed() == QLatin1String("S")) {
            Query cfg = abre(db, QStringLiteral("select first 1 * from %1").arg(pdv::core::schema::tabelaDeLeitura(db, "CONFIG")), {});
            if (!cfg.eof()) {
                n.infRespTec.CNPJ = ToUtf8(pdv::OnlyNumber(cfg.text(QStringLiteral("CNPJ"))));
                n.infRespTec.xContato = ToUtf8(cfg.text(QStringLiteral("CONTATO")));
                n.infRespTec.email = ToUtf8(cfg.text(QStringLiteral("EMAIL_SUPORTE")));
                n.infRespTec.fone = ToUtf8(pdv::OnlyNumber(cfg.text(QStringLiteral("FONE1"))));
            }
        }
        n.InfAdic.infCpl = ToUtf8(m.text(QStringLiteral("OBSERVACOES")) + QStringLiteral("\r\n") +
                             e.text(QStringLiteral("OBSNFCE")));
        n.InfAdic.infAdFisco = tot.infAdFisco;
        nfe.NotasFiscais().GerarNFe();
    } catch (const std::exception& ex) {
        throw std::runtime_error(std::string("Erro:") + ex.what());
    }
}

}  // namespace

void GeraNFCe(pdv::core::TDados& d, TKitNFe& nfe, const VendaConcluida& venda, int mestre, QString& tipoEmissao,
              const OpcoesNFCe& op)
{
    geraNFCe(d, nfe, venda, mestre, tipoEmissao, op, nullptr);
}

void GeraNFCe(pdv::core::TDados& d, TKitNFe& nfe, const VendaConcluida& venda,
              const std::vector<ItemRegistroFiscal>& itens, int mestre, QString& tipoEmissao, const OpcoesNFCe& op)
{
    geraNFCe(d, nfe, venda, mestre, tipoEmissao, op, &itens);
}

std::optional<QString> ValidaRegrasNFCe(TKitNFe& nfe)
{
    QElapsedTimer relogio;
    relogio.start();
    std::string erros;
    if (nfe.NotasFiscais().ValidarRegrasdeNegocios(erros)) return std::nullopt;
    const QString tempo = QTime(0, 0).addMSecs(static_cast<int>(relogio.elapsed())).toString(QStringLiteral("hh:mm:ss:zzz"));
    return QStringLiteral("Erros encontrados\r") + QString::fromStdString(erros) + QStringLiteral("\r\r\n\rTempo: ") + tempo;
}

namespace {

const char* const kMsgConexao = "Falha na conexão com o servidor SEFAZ!\r\nNFCe será emitido em contingência!";
const char* const kMsgCertificado =
    "Falha na conexão com o servidor SEFAZ: o certificado do servidor não é confiável (emissor desconhecido, "
    "vencido ou emitido para outro nome).\r\nNFCe será emitido em contingência!";
const char* const kMsgRespostaIlegivel =
    "A resposta do servidor SEFAZ não pôde ser lida.\r\nNFCe será emitido em contingência!";

// A fault of this terminal's own configuration, which no authority mends:
// the schemas the document is validated by, the certificate it is signed
// with, the CSC of its QR code, the addresses it is sent to. The issue stops
// with it before anything is written or sent (contingency is for an
// authority that cannot be reached); empty when there is none.
QString FalhaLocal(TKitNFe& nfe)
{
    auto& c = nfe.Configuracoes();
    std::error_code ec;
    const std::string pasta = c.Arquivos().PathSchemas();
    if (pasta.empty() || !std::filesystem::is_directory(pasta, ec))
        return QStringLiteral("A pasta de schemas da NFC-e não foi encontrada: ") + QString::fromStdString(pasta) +
               QStringLiteral(". Verifique a configuração da emissão.");
    try {
        const std::string arq = nfe.GerarNomeArqSchema(LayNfeAutorizacao, VersaoDFToDbl(c.Geral().VersaoDF()));
        if (arq.empty() || !std::filesystem::is_regular_file(arq, ec))
            return QStringLiteral("O schema da NFC-e não foi encontrado na pasta de schemas: ") + QString::fromStdString(pasta) +
                   QStringLiteral(". Verifique a configuração da emissão.");
        // A schema file cut or unreadable (the main one or one it includes)
        // is this installation's too, not a fault of the document. Parsed
        // once per change of the file: the validation takes it from there.
        std::string arquivo, motivo;
        if (!pdv::dfe::SchemaLegivel(arq, arquivo, motivo))
            return QStringLiteral("Um arquivo de schema da NFC-e está danificado ou não pôde ser lido: ") +
                   QString::fromStdString(arquivo) + QStringLiteral(" (") + QString::fromStdString(motivo) +
                   QStringLiteral("). Reinstale os schemas da emissão.");
    } catch (const std::exception& e) {
        return QStringLiteral("Os schemas da NFC-e não puderam ser lidos: ") + QString::fromUtf8(e.what());
    }
    if (c.Certificados().NumeroSerie().empty() && c.Certificados().DadosPFX().empty() &&
        c.Certificados().ArquivoPFX().empty())
        return QStringLiteral("Nenhum certificado digital está configurado para a emissão da NFC-e.");
    try {
        nfe.SSL().CarregarCertificadoSeNecessario();
    } catch (const std::exception& e) {
        return QStringLiteral("O certificado digital da emissão não pôde ser carregado: ") + QString::fromUtf8(e.what());
    }
    if (c.Geral().ModeloDF() == moNFCe && (pdv::Trim(c.Geral().IdCSC()).empty() || pdv::Trim(c.Geral().CSC()).empty()))
        return QStringLiteral("O CSC (código de segurança do contribuinte) e o seu identificador não estão configurados "
                              "para a emissão da NFC-e.");
    for (const TLayOut servico : {LayNfeStatusServico, LayNfeAutorizacao}) {
        double versao = 0;
        std::string url, nome, acao;
        try {
            nfe.LerServicoDeParams(servico, versao, url, nome, acao);
        } catch (const std::exception& e) {
            return QStringLiteral("Os endereços dos serviços da SEFAZ não puderam ser lidos: ") + QString::fromUtf8(e.what());
        }
        if (url.empty())
            return QStringLiteral("O endereço do serviço da SEFAZ (") + QString::fromStdString(LayOutToServico(servico)) +
                   QStringLiteral(") não está configurado para a UF e o ambiente da emissão.");
        if (QString::fromStdString(url).left(8).toLower() != QLatin1String("https://"))
            return QStringLiteral("O endereço do serviço da SEFAZ não usa https: ") + QString::fromStdString(url);
    }
    return {};
}

// What the protocol query (consSitNFe) says of the loaded document.
enum class Situacao { Autorizada, Cancelada, Denegada, Desconhecida, SemResposta };
// A key stored without an outcome, after its query.
enum class Pendente { Nenhum, Resolvido, SemResposta };

// One fiscal issue of a sale: the record, the document, its send and the
// outcome written back to NFCE_MASTER.
class Emissao {
public:
    Emissao(pdv::core::TDados& d, TKitNFe& nfe, int venda, const OpcoesNFCe& op)
        : d_(d), db_(d.Conexao), nfe_(nfe), venda_(venda), op_(op)
    {
    }

    RetornoNFCe emite();

private:
    NotaFiscal& nota() { return nfe_.NotasFiscais()[0]; }
    QString chave() { return QString::fromStdString(nota().NumID()); }
    Pendente resolvePendente();
    Situacao consulta();
    bool aplicaSituacao(Situacao s);
    void autorizada();
    void cancelada();
    void fechaComum(const char* situacao);
    void imprime();
    void reconstroiContingencia(const QString& mensagem);
    void finalizaContingencia(const QString& mensagem);

    pdv::core::TDados& d_;
    pdv::db::Connection& db_;
    TKitNFe& nfe_;
    const int venda_;
    VendaConcluida lida_;  // the sale as read for this issue
    std::vector<ItemRegistroFiscal> itens_;  // the record's items as written for this issue
    const OpcoesNFCe& op_;
    int mestre_ = 0;
    bool estoqueFiscal_ = false;
    bool mudouEstoque_ = false;  // this sale's items were given substitutes
    bool certificadoRecusado_ = false;
    // The sale's record as found before this issue: its key, and whether it
    // is in 'O' without a protocol.
    QString chaveGravada_;
    bool semDesfecho_ = false;
    QString erroConsulta_;
    RetornoNFCe r_;
};

RetornoNFCe Emissao::emite()
{
    if (const QString falha = FalhaLocal(nfe_); !falha.isEmpty()) throw ErroFechamento(falha);
    estoqueFiscal_ =
        db_.scalar(QStringLiteral("select e.EXIBE_ESTOQUE_FISCAL from EMPRESA e join VENDAS_MASTER v on v.FKEMPRESA = "
                                  "e.CODIGO where v.CODIGO = :v"),
                   {{QStringLiteral("v"), venda_}})
            .toString()
            .trimmed() == QLatin1String("S");

    // A key stored without an outcome is a document whose request may have
    // reached the authority (the checkout stopped between the send and the
    // recording of its answer): its fate is asked before anything else.
    const Pendente pendente = resolvePendente();
    if (pendente == Pendente::Resolvido) return r_;

    if (estoqueFiscal_) {
        // Read again only after the dialog could have given substitutes.
        const bool falta = TemEstoqueFiscalInsuficiente(d_, venda_);
        if (falta) mudouEstoque_ = MostraEstoqueFiscalInsuficiente(d_, venda_);
        // Refused before anything is written: the closing shows the text
        // and the sale stays open.
        if (falta && !mudouEstoque_ && TemEstoqueFiscalInsuficiente(d_, venda_))
            throw ErroFechamento(QStringLiteral("Existem produtos sem estoque fiscal!"));
    }
    r_.mudouEstoque = mudouEstoque_;

    // The sale is read once, after the substitutes were given: the record
    // and every build of the document below come from this value.
    lida_ = LeVendaConcluida(db_, venda_);
    // A record with a key and an outcome was sent once: it is rebuilt and
    // nothing is sent. One with a key whose query got no answer goes to
    // contingency with a key of its own. Any other is issued now.
    const bool jaEnviado = !chaveGravada_.isEmpty() && !semDesfecho_;
    const bool emiteAgora = !jaEnviado && pendente != Pendente::SemResposta;

    // The status is asked before the record is written, so the record, its
    // items and the signed document go in one commit, and no transaction is
    // held while the authority is asked: the document itself leaves only
    // after that commit.
    QString tipo = QStringLiteral("ON");
    if (emiteAgora && op_.consultarStatus) {
        try {
            executa(op_, [&] { nfe_.WebServices().StatusServico().Executar(); });
        } catch (const EKitDFeExceptionCertificadoServidor&) {
            certificadoRecusado_ = true;
            tipo = QStringLiteral("OFF");
        } catch (const std::exception&) {
            tipo = QStringLiteral("OFF");
        }
    }
    OpcoesNFCe semStatus = op_;
    semStatus.consultarStatus = false;
    mestre_ = GeraRegistroFiscal(d_, lida_, op_.hoje, [&](int mestre, const std::vector<ItemRegistroFiscal>& itens) {
        itens_ = itens;
        if (!emiteAgora || itens_.empty()) return;
        // The record's reads for the document and the signed text stored with
        // the record: after a crash the stored XML is the signed document
        // itself, byte for byte what goes out (the RSA signature is
        // deterministic), so its protocol can be joined to it and its digest
        // checked against the authority's.
        GeraNFCe(d_, nfe_, lida_, itens_, mestre, tipo, semStatus);
        // The XML GeraNFCe has just written is the one signed.
        nfe_.NotasFiscais().AssinarXMLGerado();
        grava(db_, mestre, QStringLiteral("CHAVE = :k, XML = :x"),
              {{QStringLiteral("k"), chave()}, {QStringLiteral("x"), QString::fromStdString(nota().XMLAssinado())}});
    });
    if (itens_.empty())
        throw ErroFechamento(QStringLiteral("Não Existe Produto Cadastrado Para Venda!\rVá na tela cadastro de produtos\r "
                                            "e marque a opção Permitir Venda"));
    if (jaEnviado) {
        // Sent once: a later issue rebuilds but sends nothing.
        QString t = QStringLiteral("ON");
        GeraNFCe(d_, nfe_, lida_, itens_, mestre_, t, op_);
        r_.chave = chaveGravada_;
        return r_;
    }
    if (pendente == Pendente::SemResposta) {
        // Offline: the stored document may be at the authority, so the
        // contingency one gets a key of its own.
        reconstroiContingencia(QString::fromUtf8(certificadoRecusado_ ? kMsgCertificado : kMsgConexao));
        return r_;
    }
    r_.chave = chave();

    if (tipo == QLatin1String("OFF")) {
        finalizaContingencia(QString::fromUtf8(certificadoRecusado_ ? kMsgCertificado : kMsgConexao));
        return r_;
    }
    try {
        bool enviado = false;
        executa(op_, [&] { enviado = EnviaAssinada(nfe_); });
        if (enviado) {
            autorizada();
            imprime();
            return r_;
        }
        throw EKitNFeException("Falha no envio");
    } catch (const EKitDFeExceptionCertificadoServidor&) {
        // Refused in the TLS handshake, before the request was sent.
        certificadoRecusado_ = true;
        reconstroiContingencia(QString::fromUtf8(kMsgCertificado));
    } catch (const std::exception& ex) {
        int cStat = nfe_.WebServices().Enviar().cStat;
        const QString xMotivo = QString::fromStdString(nfe_.WebServices().Enviar().xMotivo);
        if (cStat == 0) cStat = nfe_.WebServices().Retorno().cStat;
        r_.cStat = cStat;
        r_.motivo = QStringLiteral("Retorno:%1 - %2").arg(cStat).arg(xMotivo.isEmpty() ? QString::fromUtf8(ex.what()) : xMotivo);
        if (cStat == 101) {
            cancelada();
        } else if (cStat == 110 || cStat == 301 || cStat == 302) {
            r_.resultado = ResultadoNFCe::Denegada;
            fechaComum("X");
        } else if (cStat == 204 || cStat == 539 ||
                   QString::fromUtf8(ex.what()).toUpper().contains(QLatin1String("DUPLICIDADE"))) {
            // Authorised all the same (a duplicate of a document the
            // authority already holds): the receipt is owed as after a send.
            const Situacao s = consulta();
            if (s == Situacao::SemResposta) throw std::runtime_error(erroConsulta_.toStdString());
            if (!aplicaSituacao(s)) {
                r_.resultado = ResultadoNFCe::Rejeitada;
                r_.cStat = nfe_.WebServices().Consulta().cStat;
                r_.motivo = QStringLiteral("Retorno:%1 - %2")
                                .arg(r_.cStat)
                                .arg(QString::fromStdString(nfe_.WebServices().Consulta().XMotivo));
                fechaComum("D");
            }
        } else if (cStat == 0 && nfe_.WebServices().Enviar().Transmitido()) {
            // No status was read although the request went out: the answer
            // was lost (connection dropped, time-out) or unreadable (not a
            // SOAP envelope, cut short). The authority may have authorised
            // the document, so it is asked; an answer it never gave is not a
            // rejection, and without one the sale goes on in contingency.
            const bool respondeu = !nfe_.WebServices().Enviar().RetornoWS().empty();
            if (!aplicaSituacao(consulta()))
                reconstroiContingencia(QString::fromUtf8(certificadoRecusado_ ? kMsgCertificado
                                                         : respondeu          ? kMsgRespostaIlegivel
                                                                              : kMsgConexao));
        } else if (TKitNFe::CstatProcessado(cStat)) {
            // The authority answered "authorised", but with a protocol that is
            // not this document's (another key, another digest): what it holds
            // is asked by the protocol query, as after an answer that could not
            // be read; it is no rejection.
            if (!aplicaSituacao(consulta()))
                reconstroiContingencia(QString::fromUtf8(certificadoRecusado_ ? kMsgCertificado : kMsgRespostaIlegivel));
        } else if (FalhaDeConexao(ex.what(), cStat)) {
            reconstroiContingencia(QString::fromUtf8(kMsgConexao));
        } else {
            // A rejection, a schema, signature or certificate error: recorded
            // with its reason, never printed as a contingency receipt.
            r_.resultado = ResultadoNFCe::Rejeitada;
            fechaComum("D");
        }
    }
    return r_;
}

// The record of the sale in 'O' with a key and no protocol: the stored
// document is loaded and its protocol queried. An outcome is recorded (and
// an authorised document printed) as after a send; a document the
// authority does not hold (Nenhum) is issued as a first one.
Pendente Emissao::resolvePendente()
{
    Query m = abre(db_, QStringLiteral("select CODIGO, CHAVE, SITUACAO, PROTOCOLO, XML from NFCE_MASTER where FK_VENDA = :v"),
                   {{QStringLiteral("v"), venda_}});
    if (m.eof()) return Pendente::Nenhum;
    const QString chaveGravada = m.text(QStringLiteral("CHAVE")).trimmed();
    const QString xml = m.text(QStringLiteral("XML"));
    chaveGravada_ = chaveGravada;
    semDesfecho_ = m.text(QStringLiteral("SITUACAO")).trimmed() == QLatin1String("O") &&
                   m.text(QStringLiteral("PROTOCOLO")).trimmed().isEmpty();
    if (chaveGravada.isEmpty() || xml.trimmed().isEmpty() || !semDesfecho_) return Pendente::Nenhum;
    mestre_ = m.asInt(QStringLiteral("CODIGO"));
    m.close();
    nfe_.NotasFiscais().Clear();
    try {
        nfe_.NotasFiscais().LoadFromString(xml.toStdString(), false);
        // Records stored unsigned by earlier versions are signed as they
        // were when sent, so the authority's digest can be compared.
        if (nfe_.NotasFiscais().Count() == 1) nota().XMLAssinado();
    } catch (const std::exception&) {
        nfe_.NotasFiscais().Clear();
    }
    // A stored text that holds no document is treated as never sent.
    if (nfe_.NotasFiscais().Count() != 1 || chave() != chaveGravada) return Pendente::Nenhum;
    const Situacao s = consulta();
    if (aplicaSituacao(s)) return Pendente::Resolvido;
    r_ = RetornoNFCe{};
    return s == Situacao::SemResposta ? Pendente::SemResposta : Pendente::Nenhum;
}

Situacao Emissao::consulta()
{
    erroConsulta_.clear();
    try {
        executa(op_, [&] { nfe_.Consultar("", false); });
    } catch (const EKitDFeExceptionCertificadoServidor& e) {
        certificadoRecusado_ = true;
        erroConsulta_ = QString::fromUtf8(e.what());
        return Situacao::SemResposta;
    } catch (const std::exception& e) {
        erroConsulta_ = QString::fromUtf8(e.what());
        return Situacao::SemResposta;
    }
    const int c = nfe_.WebServices().Consulta().cStat;
    if (TKitNFe::CstatProcessado(c)) return Situacao::Autorizada;
    if (TKitNFe::CstatCancelada(c)) return Situacao::Cancelada;
    if (c == 110 || c == 301 || c == 302 || c == 303) return Situacao::Denegada;
    if (c == 0) {
        erroConsulta_ = QStringLiteral("Consulta do protocolo sem resposta do servidor SEFAZ.");
        return Situacao::SemResposta;
    }
    return Situacao::Desconhecida;
}

// Records an outcome the authority gave by the query; false when it gave none.
bool Emissao::aplicaSituacao(Situacao s)
{
    auto motivo = [&] {
        r_.cStat = nfe_.WebServices().Consulta().cStat;
        r_.motivo = QStringLiteral("Retorno:%1 - %2").arg(r_.cStat).arg(QString::fromStdString(nfe_.WebServices().Consulta().XMotivo));
    };
    switch (s) {
    case Situacao::Autorizada:
        autorizada();
        imprime();
        return true;
    case Situacao::Cancelada:
        motivo();
        cancelada();
        return true;
    case Situacao::Denegada:
        motivo();
        r_.resultado = ResultadoNFCe::Denegada;
        fechaComum("X");
        return true;
    case Situacao::Desconhecida:
    case Situacao::SemResposta:
        break;
    }
    return false;
}

void Emissao::fechaComum(const char* situacao)
{
    grava(db_, mestre_,
          QStringLiteral("FLAG = 'N', ABERTO = 'N', SITUACAO = :s, DATA_EMISSAO = :d, DATA_SAIDA = :d, "
                         "HORA_EMISSAO = :h, HORA_SAIDA = :h, FK_VENDA = :v, MOTIVO = :mot"),
          {{QStringLiteral("s"), QString::fromLatin1(situacao)},
           {QStringLiteral("d"), op_.hoje},
           {QStringLiteral("h"), QTime::currentTime()},
           {QStringLiteral("v"), venda_},
           {QStringLiteral("mot"), r_.motivo.left(255)}});
}

void Emissao::autorizada()
{
    // The answer, the fiscal stock it moves and the sale's closing in one
    // commit.
    pdv::db::Transaction tx(db_);
    grava(db_, mestre_,
          QStringLiteral("CHAVE = :k, PROTOCOLO = :p, XML = :x, FLAG = 'N', ABERTO = 'N', SITUACAO = 'T', "
                         "DATA_EMISSAO = :d, DATA_SAIDA = :d, HORA_EMISSAO = :h, HORA_SAIDA = :h, FK_VENDA = :v"),
          {{QStringLiteral("k"), chave()},
           {QStringLiteral("p"), QString::fromStdString(nota().NFe().procNFe.nProt)},
           {QStringLiteral("x"), QString::fromStdString(nota().XMLOriginal())},
           {QStringLiteral("d"), op_.hoje},
           {QStringLiteral("h"), QTime::currentTime()},
           {QStringLiteral("v"), venda_}});
    // The record's company is the sale's: its fiscal-stock flag was read
    // when the issue began.
    pdv::backoffice::TDMEstoque(db_).AtualizaEstoqueFiscal(QStringLiteral("NFCE"), mestre_, QStringLiteral("S"),
                                                           estoqueFiscal_ ? QStringLiteral("S") : QStringLiteral("N"));
    // The sale is finished with its answer, before the receipt is printed: a
    // crash after this commit leaves no authorised document on an open sale.
    TFechamento::FinalizaVendaEmitida(d_, venda_);
    tx.commit();
    r_.resultado = ResultadoNFCe::Autorizada;
    r_.cStat = 100;
    r_.motivo.clear();
    r_.chave = chave();
}

void Emissao::cancelada()
{
    grava(db_, mestre_, QStringLiteral("PROTOCOLO = :p, XML = :x"),
          {{QStringLiteral("p"), QString::fromStdString(nota().NFe().procNFe.nProt)},
           {QStringLiteral("x"), QString::fromStdString(nota().XMLOriginal())}});
    r_.resultado = ResultadoNFCe::Cancelada;
    fechaComum("C");
}

void Emissao::imprime()
{
    if (!op_.imprimir) return;
    try {
        op_.imprimir(nfe_, r_.resultado);
        // The NFC-e names the substitutes; the customer also gets the
        // non-fiscal receipt with the products really sold.
        if (estoqueFiscal_ && mudouEstoque_) {
            OpcoesDAV dav;
            dav.impressora = op_.impressora;
            ImprimeDAV(d_, venda_, dav);
        }
    } catch (const std::exception& ex) {
        // The record is already stored; the receipt can be reprinted by its key.
        r_.motivo += (r_.motivo.isEmpty() ? QString() : QStringLiteral("\r\n")) + QStringLiteral("Falha na impressão: ") +
                     QString::fromUtf8(ex.what());
    }
}

// Rebuilt for offline emission: own key, numeric code, justification, time
// and signature; the normal-emission document is never the contingency
// receipt.
void Emissao::reconstroiContingencia(const QString& mensagem)
{
    const int nNF = db_.scalar(QStringLiteral("select NUMERO from NFCE_MASTER where CODIGO = :c"), {{QStringLiteral("c"), mestre_}})
                        .toInt();
    grava(db_, mestre_, QStringLiteral("CNF = :n"),
          {{QStringLiteral("n"), QString::number(pdv::dfe::GerarCodigoDFe(nNF, 8)).rightJustified(8, QLatin1Char('0'))}});
    QString off = QStringLiteral("OFF");
    OpcoesNFCe semStatus = op_;
    semStatus.consultarStatus = false;
    GeraNFCe(d_, nfe_, lida_, itens_, mestre_, off, semStatus);
    nfe_.NotasFiscais().AssinarXMLGerado();
    grava(db_, mestre_, QStringLiteral("CHAVE = :k, XML = :x"),
          {{QStringLiteral("k"), chave()}, {QStringLiteral("x"), QString::fromStdString(nota().XMLAssinado())}});
    r_.chave = chave();
    finalizaContingencia(mensagem);
}

// The document goes to the customer before the authority has it: it must
// pass the authority's rules here first. A failure leaves the record in 'O'
// with its key and XML, prints nothing and keeps the sale open.
void Emissao::finalizaContingencia(const QString& mensagem)
{
    if (const auto erros = ValidaRegrasNFCe(nfe_)) {
        r_.resultado = ResultadoNFCe::RegrasNaoAtendidas;
        r_.cStat = 0;
        r_.motivo = *erros;
        return;
    }
    r_.resultado = ResultadoNFCe::Contingencia;
    r_.cStat = 0;
    r_.motivo = mensagem;
    imprime();
}

}  // namespace

RetornoNFCe EmiteNFCe(pdv::core::TDados& d, TKitNFe& nfe, int venda, const OpcoesNFCe& op)
{
    return Emissao(d, nfe, venda, op).emite();
}

}  // namespace pdv::closing
