#pragma once
// Delivery orders by the customer's mobile number: the number as typed, the
// customers it matches, the customer's open order resumed or a new one
// started, and the courier of the order.
#include <QString>
#include <vector>

namespace pdv::core {
class TDados;
}

namespace pdv::sale {

struct ConfigVenda;
class TVenda;

// The number without blanks, "(", ")", ",", "-", ".", "/" and "_"; every
// other character stays, in order.
QString LimpaFone(const QString& fone);
// A mobile number without the area code has nine digits: empty when the
// number as displayed has exactly nine characters once cleaned, else
// "Número de Telefone Inválido!".
QString ValidaFone(const QString& foneExibido);

struct ClienteFone {
    int codigo = 0;
    QString fantasia, endereco, numero, bairro, municipio, uf, cep, complemento, celular1;
};

struct Entregador {
    int codigo = 0;
    QString nome;
};

class TDelivery {
public:
    TDelivery(pdv::core::TDados& dados, const ConfigVenda& config, TVenda& venda);

    // PesquisaFone: customers whose CELULAR1 contains the cleaned number, by
    // name, the first 50; none for an empty number.
    std::vector<ClienteFone> PesquisaFone(const QString& fone) const;
    // The customer's open delivery order of this company and till; 0 when
    // none (an open counter sale of the customer elsewhere is not it).
    int PedidoAberto(int cliente) const;
    // AbrePedidoCliente: the first customer's open order loaded, or a new
    // delivery sale started for them; 0 when no customer matched.
    int AbrePedidoCliente(const std::vector<ClienteFone>& clientes);
    // GravaEntregador: the order's courier (0 clears it).
    void GravaEntregador(int venda, int entregador);
    int EntregadorDaVenda(int venda) const;
    // The order's notes (VENDAS_MASTER.OBSERVACOES). Written only while the
    // order is open: false when it was finished or cancelled meanwhile.
    bool GravaObservacoes(int venda, const QString& texto);
    QString Observacoes(int venda) const;
    // FiltraEntregadores: couriers whose name starts with the text, by name.
    std::vector<Entregador> FiltraEntregadores(const QString& texto) const;

private:
    pdv::core::TDados& dados_;
    const ConfigVenda& config_;
    TVenda& venda_;
};

}  // namespace pdv::sale
