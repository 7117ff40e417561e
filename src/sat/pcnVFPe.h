#pragma once
// The payment messages of the MF-e's payment validator (VFP-e): a sale's
// payment announced to the validator, the result of a card payment, the card
// data of a queued payment and the fiscal outcome of the sale. Each request
// writes itself as an integrator request of component "VFP-e"; each answer is
// read from the integrator's answer document.

#include <string>

#include "sat/KitIntegrador.h"

namespace pdv::sat {

// The validator's own test access key: with it the sale total travels as the
// validator's test environment expects it ("10,5").
inline constexpr const char* kChaveAcessoValidadorTeste = "9B41D7E0-6FA3-4C58-B2E9-07D4A6F1C83B";

class TEnviarPagamento {
public:
    int Identificador = 0;
    std::string ChaveAcessoValidador, ChaveRequisicao, Estabelecimento, SerialPOS, CNPJ;
    double IcmsBase = 0, ValorTotalVenda = 0;
    bool HabilitarMultiplosPagamentos = false, HabilitarControleAntiFraude = false;
    std::string CodigoMoeda;
    bool EmitirCupomNFCE = false;
    std::string OrigemPagamento;
    void Clear();
    std::string AsXMLString() const;
    // Reads the fields written as elements of their names.
    void SetAsXMLString(const std::string& xml);
};

class TStatusPagamento {
public:
    int Identificador = 0;
    std::string ChaveAcessoValidador, CodigoAutorizacao, Bin, DonoCartao, DataExpiracao, InstituicaoFinanceira;
    int Parcelas = 0;
    std::string CodigoPagamento;
    double ValorPagamento = 0;
    int IDFila = 0;
    std::string Tipo;
    int UltimosQuatroDigitos = 0;
    void Clear() { *this = TStatusPagamento(); }
    std::string AsXMLString() const;
};

class TVerificarStatusValidador {
public:
    int Identificador = 0;
    std::string ChaveAcessoValidador;
    int IDFila = 0;
    std::string CNPJ;
    void Clear() { *this = TVerificarStatusValidador(); }
    std::string AsXMLString() const;
};

class TRespostaFiscal {
public:
    int Identificador = 0;
    std::string ChaveAcessoValidador;
    int IDFila = 0;
    std::string ChaveAcesso, Nsu, NumerodeAprovacao, Bandeira, Adquirente, CNPJ, ImpressaoFiscal, NumeroDocumento;
    void Clear() { *this = TRespostaFiscal(); }
    std::string AsXMLString() const;
};

// Answers: setting XML stores the raw text and reads it.
class TRespostaVFPe {
public:
    virtual ~TRespostaVFPe() = default;
    TIntegradorResposta IntegradorResposta;
    const std::string& XML() const { return FXML; }
    void SetXML(const std::string& xml) {
        FXML = xml;
        Ler(xml);
    }

protected:
    virtual void Ler(const std::string& xml) = 0;
    std::string FXML;
};

class TRespostaPagamento : public TRespostaVFPe {
public:
    int IDPagamento = 0;
    std::string Mensagem, StatusPagamento, Retorno;

protected:
    void Ler(const std::string& xml) override;
};

class TRespostaStatusPagamento : public TRespostaVFPe {
public:
    std::string Retorno;

protected:
    void Ler(const std::string& xml) override;
};

class TRespostaVerificarStatusValidador : public TRespostaVFPe {
public:
    std::string CodigoAutorizacao, Bin, DonoCartao, DataExpiracao, InstituicaoFinanceira;
    int Parcelas = 0, UltimosQuatroDigitos = 0;
    std::string CodigoPagamento;
    double ValorPagamento = 0;
    int IDFila = 0;
    std::string Tipo, Retorno;

protected:
    void Ler(const std::string& xml) override;
};

class TRetornoRespostaFiscal : public TRespostaVFPe {
public:
    std::string IdRespostaFiscal;

protected:
    void Ler(const std::string& xml) override;
};

}  // namespace pdv::sat
