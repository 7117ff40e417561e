// F10 to receipt bytes for a 100-item sale against the loopback stand-in
// (record, document, signature, send, outcome, receipt to the capture file),
// and the time to reach contingency when the authority does not answer.
#include "closing/uDmNFe.h"
#include "core/Udados.h"
#include "core/schema/TabelasImpressao.h"
#include "dfe/KitNFeConfiguracoes.h"
#include "platform/db/Transaction.h"
#include "platform/ui/ModalTesting.h"
#include "support/SefazStandIn.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

using namespace pdv::closing;
using pdv::test::SefazStandIn;

namespace {
constexpr int kItens = 100;

class BenchNFCe : public pdv::test::DadosFixture {
protected:
    void SetUp() override
    {
        DadosFixture::SetUp();
        dados->idEmpresa = 1;
        dados->nometerminal = "CX01";
        pdv::core::schema::ensureColunasImpressora(db);
        certs = pdv::test::GerarCertificados(std::string(PDV_SOURCE_DIR) + "/../bench-certs-nfce", "11222333000181");
        sefaz = std::make_unique<SefazStandIn>(certs);
        sefaz->Responder("/status", SefazStandIn::Envelope("NFeStatusServico4", SefazStandIn::RetConsStatServ()));
        sefaz->Responder("/autorizacao", [](const pdv::test::PedidoRecebido& p) {
            return SefazStandIn::Envelope("NFeAutorizacao4", SefazStandIn::RetEnviNFeSincrono(p.corpo));
        });
        pasta = pdv::test::scratchDir().toStdString() + "/bench";
        std::filesystem::create_directories(pasta);
        std::ofstream(pasta + "/servicos.ini") << "[NFCe_SP_P]\nNfeStatusServico_4.00=" << sefaz->Url("/status") << "\n"
                                               << "NfeAutorizacao_4.00=" << sefaz->Url("/autorizacao") << "\n"
                                               << "URL-QRCode=https://www.nfce.fazenda.sp.gov.br/qrcode\n"
                                               << "URL-ConsultaNFCe=https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica\n";
        db.execute("insert into EMPRESA (CODIGO, RAZAO, CNPJ, IE, ENDERECO, NUMERO, BAIRRO, CIDADE, UF, CEP, ID_UF, "
                   "ID_CIDADE, CRT, EXIBE_ESTOQUE_FISCAL) values (1, 'LOJA TESTE LTDA', '11222333000181', "
                   "'111222333444', 'RUA A', '10', 'CENTRO', 'SAO PAULO', 'SP', '01001000', 35, 3550308, 1, 'S')");
        db.execute(QString("insert into VENDAS_PARAMETROS (EMPRESA, AMBIENTE, UF, VERSAODF, IDTOKEN, TOKEN, "
                           "TIPO_APLICATIVO, CLIENTE_PADRAO, CAMINHO_CERTIFICADO, SENHACERTIFICADO, PATHSCHEMAS) "
                           "values (1, 0, 'SP', 4, '1', '0123456789ABCDEF0123456789ABCDEF', 'N', 1, '%1', '%2', '%3')")
                       .arg(QString::fromStdString(certs.clienteP12), QString::fromStdString(certs.senhaP12),
                            QString(PDV_SHARED_DIR) + "/schemas/nfe/PL_010_V1.30"));
        cupom = QString::fromStdString(pasta) + "/cupom.prn";
        db.execute("insert into VENDAS_TERMINAIS (NOME, EMPRESA, SERIE, NUMERACAO_INICIAL, MODELO, PORTA, "
                   "TIPOIMPRESSORA, USAGAVETA, IMPRIME) values ('CX01', 1, '1', '1', 'EPSON', :p, '2', 'S', 'N')",
                   {{"p", "FILE:" + cupom}});
        db.execute("insert into IBPT (CODIGO, NACIONALFEDERAL, IMPORTADOSFEDERAL, ESTADUAL, MUNICIPAL) "
                   "values ('19059090', '4.20', '6.10', '18.00', '0.00')");
        db.execute("insert into FORMA_PAGAMENTO (CODIGO, DESCRICAO, TIPO) values (1, 'DINHEIRO', 'D')");
        for (int p = 1; p <= 100; ++p)
            db.execute("insert into PRODUTO (CODIGO, DESCRICAO, CODBARRA, UNIDADE, NCM, CFOP, CSTICMS, CSOSN, CSTS, "
                       "QTD_FISCAL) values (:c, :d, 'SEM GTIN', 'UN', '19059090', '5102', '000', '102', '49', 1000)",
                       {{"c", p}, {"d", QString("PRODUTO %1").arg(p)}});
        dm = std::make_unique<TdmNFe>(*dados);
        dm->ajustes = [this](pdv::dfe::TKitNFe& k) {
            k.Configuracoes().WebServices().SetArquivoCA(certs.caPem);
            k.Configuracoes().WebServices().SetTimeOut(tempoLimite);
            k.Configuracoes().Arquivos().SetIniServicos(pasta + "/servicos.ini");
            k.Configuracoes().Arquivos().SetPathSalvar(pasta);
            k.Configuracoes().Geral().Salvar = false;
        };
    }
    void venda(int v)
    {
        db.execute("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, ID_CLIENTE, SUBTOTAL, DESCONTO, ACRESCIMO, TOTAL, "
                   "DINHEIRO, TROCO, SITUACAO) values (:v, 1, 1, :t, 0, 0, :t, :t, 0, 'F')",
                   {{"v", v}, {"t", QString::number(kItens * 2.5, 'f', 2)}});
        for (int i = 1; i <= kItens; ++i)
            db.execute("insert into VENDAS_DETALHE (CODIGO, FKVENDA, ITEM, ID_PRODUTO, QTD, PRECO, VALOR_ITEM, "
                       "VDESCONTO, ACRESCIMO, TOTAL) values (:k, :v, :i, :i, 1, 2.50, 2.50, 0, 0, 2.50)",
                       {{"k", v * 1000 + i}, {"v", v}, {"i", i}});
        db.execute("insert into VENDAS_FPG (CODIGO, VENDAS_MASTER, ID_FORMA, VALOR) values (:v, :v, 1, :t)",
                   {{"v", v}, {"t", QString::number(kItens * 2.5, 'f', 2)}});
    }

    pdv::test::CertificadosTeste certs;
    std::unique_ptr<SefazStandIn> sefaz;
    std::unique_ptr<TdmNFe> dm;
    std::string pasta;
    QString cupom;
    int tempoLimite = 3000;
};

double ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

TEST_F(BenchNFCe, F10AteOsBytesDoCupom)
{
    std::vector<double> tempos;
    for (int v = 1; v <= 9; ++v) {
        venda(v);
        QFile::remove(cupom);
        const auto t0 = std::chrono::steady_clock::now();
        const RetornoNFCe r = dm->EmiteNFCeDaVenda(v, false);
        const double t = ms(std::chrono::steady_clock::now() - t0);
        ASSERT_EQ(r.resultado, ResultadoNFCe::Autorizada) << r.motivo.toStdString();
        ASSERT_TRUE(QFile(cupom).size() > 0);
        std::printf("run %d: %.1f ms\n", v, t);
        std::fflush(stdout);
        if (v > 1) tempos.push_back(t);  // the first run warms the TLS and schema caches
    }
    std::sort(tempos.begin(), tempos.end());
    std::printf("F10 -> receipt bytes, 100 items: median %.1f ms (min %.1f, max %.1f, %zu runs)\n",
                tempos[tempos.size() / 2], tempos.front(), tempos.back(), tempos.size());
}

TEST_F(BenchNFCe, TempoAteAContingencia)
{
    tempoLimite = 2000;
    sefaz->DefinirModo(SefazStandIn::Modo::Silencio, 10000);
    venda(50);
    modal->expectMessage();
    const auto t0 = std::chrono::steady_clock::now();
    const RetornoNFCe r = dm->EmiteNFCeDaVenda(50, false);
    const double t = ms(std::chrono::steady_clock::now() - t0);
    EXPECT_EQ(r.resultado, ResultadoNFCe::Contingencia);
    std::printf("time to contingency with a %d ms time-out: %.1f ms (over by %.1f ms)\n", tempoLimite, t,
                t - tempoLimite);
}
