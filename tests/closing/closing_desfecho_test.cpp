// Each outcome of each service of the closing, through the conclusion: what
// the operator is told and what is left of the sale.
#include "ClosingFixture.h"

#include "platform/db/Query.h"

using pdv::closing::Desfecho;
using pdv::closing::ServicosFechamento;
using pdv::closing::TFechamento;
using R = TFechamento::Resultado;
using E = Desfecho::Estado;

namespace pdv::test {

class DesfechoTest : public ClosingFixture {};

TEST_F(DesfechoTest, CadaDesfechoDeCadaServico)
{
    enum Servico { Cartao, PixSemTef, Fiscal, Parcelas, DepositoConta };
    struct Caso {
        Servico servico;
        E estado;
        R resultado;
        const char* situacao;  // VENDAS_MASTER.SITUACAO afterwards
        bool lancado;          // postings of the attempt stored (held until the sale is finished)
    };
    const std::vector<Caso> casos = {
        {Cartao, E::Feito, R::Finalizado, "F", true},
        {Cartao, E::Recusado, R::Parado, "X", false},
        {Cartao, E::Cancelado, R::Parado, "X", false},
        {Cartao, E::Pendente, R::Parado, "X", false},
        {Cartao, E::Desconhecido, R::Parado, "X", false},
        {PixSemTef, E::Feito, R::Finalizado, "F", true},
        {PixSemTef, E::Recusado, R::Parado, "X", false},
        {PixSemTef, E::Cancelado, R::Parado, "X", false},
        {PixSemTef, E::Pendente, R::Parado, "X", false},
        {PixSemTef, E::Desconhecido, R::Parado, "X", false},
        // A document the authority refused ends the sale with its answer
        // recorded; one left open leaves the sale on the finishing page.
        {Fiscal, E::Feito, R::Finalizado, "F", true},
        {Fiscal, E::Recusado, R::Finalizado, "F", true},
        {Fiscal, E::Cancelado, R::PaginaFinal, "X", false},
        {Fiscal, E::Pendente, R::PaginaFinal, "X", false},
        {Fiscal, E::Desconhecido, R::PaginaFinal, "X", false},
        {Parcelas, E::Feito, R::Finalizado, "F", true},
        {Parcelas, E::Cancelado, R::Parado, "X", false},
        {Parcelas, E::Recusado, R::Parado, "X", false},
        {DepositoConta, E::Feito, R::Finalizado, "F", true},
        {DepositoConta, E::Cancelado, R::Parado, "X", false},
        {DepositoConta, E::Desconhecido, R::Parado, "X", false},
    };
    const QString motivo = QString::fromUtf8("Resposta do serviço: código 51 - saldo insuficiente");
    for (const Caso& k : casos) {
        SCOPED_TRACE(testing::Message() << "servico " << k.servico << " estado " << int(k.estado));
        const Desfecho resposta{k.estado, motivo};
        ServicosFechamento sv;
        int chamadas = 0;
        auto responde = [&](pdv::core::TDados&, int) {
            ++chamadas;
            return resposta;
        };
        int forma = Dinheiro;
        switch (k.servico) {
        case Cartao:
            terminal("USA_TEF = 'S'");
            empresa("LANCAR_CARTAO_CR = 'S'");
            db.execute("update FORMA_PAGAMENTO set USA_TEF = 'S' where CODIGO = 2");
            sv.pagamentosCartao = [&](pdv::core::TDados& d, int v, const std::vector<pdv::closing::LinhaPagamento>&) {
                return responde(d, v);
            };
            // A card sale paid in full has its document issued.
            sv.emissaoFiscal = [](pdv::core::TDados&, int) { return Desfecho::feito(); };
            forma = Credito;
            break;
        case PixSemTef:
            sv.pix = responde;
            forma = Pix;
            break;
        case Fiscal:
            terminal("FLAG = 'N'");
            sv.emissaoFiscal = responde;
            forma = Ficha;  // a customer-account posting that must survive or go
            break;
        case Parcelas:
            sv.parcelas = [&](pdv::core::TDados& d, const pdv::closing::PedidoParcelas& p) {
                ++chamadas;
                // The form's own row, as the instalments form writes it.
                if (resposta.concluido())
                    d.InsereNumerado("CRECEBER", [&](int key) {
                        d.Conexao.execute("insert into CRECEBER (CODIGO, FKCLIENTE, FK_VENDA, FPG_VENDA, VL_RESTANTE) "
                                          "values (:k, :c, :v, :f, 50)",
                                          {{"k", key}, {"c", p.idCliente}, {"v", p.idVenda}, {"f", p.idForma}});
                    });
                return resposta;
            };
            forma = Crediario;
            break;
        case DepositoConta:
            sv.deposito = [&](pdv::core::TDados&, const pdv::closing::PedidoDeposito&) {
                ++chamadas;
                return resposta;
            };
            forma = Deposito;
            break;
        }
        const int v = venda({"50.00"}, 2);
        TFechamento f(*dados, v, sv);
        f.AbreVenda();
        paga(f, forma, "50.00");
        {
            pdv::ui::ScriptedModal m;
            // The fiscal outcome's text is always told; another service's
            // reason when it stops the conclusion.
            if (k.servico == Fiscal || k.estado != E::Feito) m.expectMessage(motivo);
            EXPECT_EQ(f.Concluir(), k.resultado);
        }
        EXPECT_EQ(chamadas, 1);
        EXPECT_EQ(situacao(v), k.situacao);
        EXPECT_EQ(f.vFinalizou, k.resultado == R::Finalizado);
        if (k.lancado)
            EXPECT_GT(postagens(v), 0);
        else
            EXPECT_EQ(postagens(v), 0);
        if (k.servico == Fiscal && k.resultado == R::Finalizado) {
            EXPECT_EQ(db.scalar("select FLAG_NFCE from VENDAS_MASTER where CODIGO = :v", {{"v", v}}).toString(), "S");
        }
        f.Estorna();
        // The next row's customer owes nothing.
        db.execute("delete from PESSOA_CONTA");
        db.execute("delete from CRECEBER");
        db.execute("update FORMA_PAGAMENTO set USA_TEF = 'N'");
        terminal("USA_TEF = 'N', FLAG = 'F'");
        empresa("LANCAR_CARTAO_CR = 'N'");
    }
}

}  // namespace pdv::test
