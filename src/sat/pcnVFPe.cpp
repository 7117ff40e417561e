/*
 * Builds the payment requests as integrator documents and reads the answers back into fields. Each
 * AsXMLString chains calls on a temporary EscritorVFPe: its constructor opens the method and the
 * parameter group, every call adds one parameter, and Fim closes the method and returns the text.
 * An answer arrives through SetXML of the base class, which stores the raw text and calls Ler; Ler
 * picks fields by tag name with a TLeitor and then passes the same text to IntegradorResposta. Two
 * of the answers may also be plain text, which is taken whole without any parsing.
 */
#include "sat/pcnVFPe.h"

#include <cmath>
#include <cstdio>

#include "dfe/pcnLeitor.h"
#include "platform/kit/KitStr.h"

namespace pdv::sat {

using pdv::dfe::TGerador;
using pdv::dfe::TKitTipoCampo;
using pdv::dfe::TLeitor;
using pdv::dfe::tcDe2;
using pdv::dfe::tcInt;
using pdv::dfe::tcStr;

namespace {

// Two decimals and a point: "1234.50".
std::string Ponto2(double v) {
    char b[64];
    // Rounding before printing sends halves away from zero: 0.125 becomes 12.5, then 13, and
    // prints as "0.13", whatever printf itself would do with the tie.
    std::snprintf(b, sizeof b, "%.2f", std::round(v * 100.0) / 100.0);
    return b;
}

// The shortest general form with a decimal comma: 10.5 -> "10,5", 10 -> "10".
std::string VirgulaCurta(double v) {
    char b[64];
    // Fifteen significant digits hide the noise of binary fractions: 0.1 + 0.2 gives "0,3" and not
    // "0,30000000000000004".
    std::snprintf(b, sizeof b, "%.15g", v);
    return pdv::ReplaceAll(b, ".", ",");
}

// Flags must pass through here on their way to the writer: a bare bool would pick the int overload
// and be written as "1" or "0".
const char* Bool(bool b) { return b ? "true" : "false"; }

// The request document of a VFP-e message: constructor with the validator
// key, then the message's parameters in order.
class EscritorVFPe {
public:
    // Both m and p are built over g, so g has to stay declared before them. AdicionarParametros is
    // off while the method opens, because the validator key and the "Parametros" group are written
    // here by hand.
    EscritorVFPe(int id, const char* metodo, const std::string& chave) : m(g), p(g) {
        m.AdicionarParametros = false;
        m.GerarMetodo(id, "VFP-e", metodo);
        TConstrutor(g).GerarConstructor("chaveAcessoValidador", chave);
        g.wGrupo("Parametros");
    }
    // Returning the writer lets the calls chain, and the order of the calls is the order of the
    // parameters in the document.
    EscritorVFPe& operator()(const std::string& nome, const std::string& valor) {
        p.GerarParametro(nome, valor, true);
        return *this;
    }
    EscritorVFPe& operator()(const std::string& nome, int valor) { return (*this)(nome, std::to_string(valor)); }
    // Ends the document, so it must be the last call. The text is taken from g only after
    // FinalizarMetodo has run.
    std::string Fim() {
        m.AdicionarParametros = true;
        m.FinalizarMetodo();
        return g.ArquivoFormatoXML;
    }

private:
    TGerador g;
    TMetodo m;
    TParametro p;
};

std::string Txt(TLeitor& l, const char* tag) { return l.rCampo(tcStr, tag).AsString(); }
int InteiroVFPe(TLeitor& l, const char* tag) { return l.rCampo(tcInt, tag).AsInteger(); }

// The whole document serves as both Arquivo and Grupo. No caller here narrows Grupo afterwards, so
// fields are looked up without entering a particular element first.
TLeitor Leitor(const std::string& xml) {
    TLeitor l;
    l.Arquivo = xml;
    l.Grupo = xml;
    return l;
}

// Neither "retorno" nor "Integrador" (any case): the answer is plain text.
bool TextoSimples(const std::string& xml) {
    const std::string m = pdv::LowerCase(xml);
    return m.find("retorno") == std::string::npos && m.find("integrador") == std::string::npos;
}

}  // namespace

// CodigoMoeda, OrigemPagamento and the three bool switches keep their values here, and so they
// also survive SetAsXMLString, which starts with this call.
void TEnviarPagamento::Clear() {
    Identificador = 0;
    ChaveAcessoValidador.clear();
    ChaveRequisicao.clear();
    Estabelecimento.clear();
    SerialPOS.clear();
    CNPJ.clear();
    IcmsBase = 0;
    ValorTotalVenda = 0;
}

// Only the sale total depends on the key: 10.5 travels as "10,5" with the test key and as "10.50"
// with any other. IcmsBase keeps the point and two decimals in both cases.
std::string TEnviarPagamento::AsXMLString() const {
    // The validator's test environment reads the total in its own form.
    const std::string total = ChaveAcessoValidador == kChaveAcessoValidadorTeste ? VirgulaCurta(ValorTotalVenda)
                                                                                 : Ponto2(ValorTotalVenda);
    return EscritorVFPe(Identificador, "EnviarPagamento", ChaveAcessoValidador)("ChaveRequisicao", ChaveRequisicao)(
               "Estabelecimento", Estabelecimento)("SerialPos", SerialPOS)("Cnpj", CNPJ)("IcmsBase", Ponto2(IcmsBase))(
               "ValorTotalVenda", total)("HabilitarMultiplosPagamentos", Bool(HabilitarMultiplosPagamentos))(
               "HabilitarControleAntiFraude", Bool(HabilitarControleAntiFraude))("CodigoMoeda", CodigoMoeda)(
               "EmitirCupomNFCE", Bool(EmitirCupomNFCE))("OrigemPagamento", OrigemPagamento)
        .Fim();
}

void TEnviarPagamento::SetAsXMLString(const std::string& xml) {
    Clear();
    TLeitor l = Leitor(xml);
    Identificador = InteiroVFPe(l, "identificador");
    ChaveAcessoValidador = Txt(l, "chaveAcessoValidador");
    ChaveRequisicao = Txt(l, "chaveRequisicao");
    Estabelecimento = Txt(l, "Estabelecimento");
    CNPJ = Txt(l, "CNPJ");
    SerialPOS = Txt(l, "SerialPOS");
    IcmsBase = l.rCampo(tcDe2, "IcmsBase").AsDouble();
    ValorTotalVenda = l.rCampo(tcDe2, "ValorTotalVenda").AsDouble();
}

std::string TStatusPagamento::AsXMLString() const {
    return EscritorVFPe(Identificador, "EnviarStatusPagamento", ChaveAcessoValidador)("CodigoAutorizacao", CodigoAutorizacao)(
               "Bin", Bin)("DonoCartao", DonoCartao)("DataExpiracao", DataExpiracao)("InstituicaoFinanceira",
                                                                                      InstituicaoFinanceira)(
               "Parcelas", Parcelas)("CodigoPagamento", CodigoPagamento)("ValorPagamento", Ponto2(ValorPagamento))(
               "idFila", IDFila)("Tipo", Tipo)("UltimosQuatroDigitos", UltimosQuatroDigitos)
        .Fim();
}

std::string TVerificarStatusValidador::AsXMLString() const {
    return EscritorVFPe(Identificador, "VerificarStatusValidador", ChaveAcessoValidador)("idFila", IDFila)("cnpj", CNPJ)
        .Fim();
}

std::string TRespostaFiscal::AsXMLString() const {
    return EscritorVFPe(Identificador, "RespostaFiscal", ChaveAcessoValidador)("idFila", IDFila)("ChaveAcesso", ChaveAcesso)(
               "Nsu", Nsu)("NumerodeAprovacao", NumerodeAprovacao)("Bandeira", Bandeira)("Adquirente", Adquirente)(
               "CNPJ", CNPJ)("ImpressaoFiscal", ImpressaoFiscal)("NumeroDocumento", NumeroDocumento)
        .Fim();
}

// Unlike the status and fiscal answers, this one has no plain-text form: the text always goes
// through the tag reader.
void TRespostaPagamento::Ler(const std::string& xml) {
    IntegradorResposta.Clear();
    IDPagamento = 0;
    Mensagem.clear();
    StatusPagamento.clear();
    Retorno.clear();
    TLeitor l = Leitor(xml);
    IDPagamento = InteiroVFPe(l, "IDPagamento");
    Mensagem = Txt(l, "Mensagem");
    StatusPagamento = Txt(l, "StatusPagamento");
    Retorno = Txt(l, "retorno");
    IntegradorResposta.LerResposta(xml);
}

void TRespostaStatusPagamento::Ler(const std::string& xml) {
    // Cleared before the plain-text test, since that branch never calls LerResposta and would
    // otherwise keep the integrator data of an earlier answer.
    IntegradorResposta.Clear();
    Retorno.clear();
    if (TextoSimples(xml)) {
        Retorno = xml;
        return;
    }
    TLeitor l = Leitor(xml);
    Retorno = Txt(l, "retorno");
    IntegradorResposta.LerResposta(xml);
}

void TRespostaVerificarStatusValidador::Ler(const std::string& xml) {
    // SetXML has already stored the raw text in FXML when this runs. Assigning a fresh object
    // resets every field in one step, FXML included, so the text is set aside and put back for
    // XML() to return.
    const std::string guarda = FXML;
    *this = TRespostaVerificarStatusValidador();
    FXML = guarda;
    TLeitor l = Leitor(xml);
    CodigoAutorizacao = Txt(l, "CodigoAutorizacao");
    Bin = Txt(l, "Bin");
    DonoCartao = Txt(l, "DonoCartao");
    DataExpiracao = Txt(l, "DataExpiracao");
    InstituicaoFinanceira = Txt(l, "InstituicaoFinanceira");
    Parcelas = InteiroVFPe(l, "Parcelas");
    UltimosQuatroDigitos = InteiroVFPe(l, "UltimosQuatroDigitos");
    CodigoPagamento = Txt(l, "CodigoPagamento");
    ValorPagamento = l.rCampo(tcDe2, "ValorPagamento").AsDouble();
    IDFila = InteiroVFPe(l, "idFila");
    Tipo = Txt(l, "Tipo");
    Retorno = Txt(l, "retorno");
    IntegradorResposta.LerResposta(xml);
}

void TRetornoRespostaFiscal::Ler(const std::string& xml) {
    IntegradorResposta.Clear();
    IdRespostaFiscal.clear();
    // A bare answer such as "1234" contains neither marker word, so the whole text becomes the
    // identifier; otherwise the identifier is the content of "retorno".
    if (TextoSimples(xml)) {
        IdRespostaFiscal = xml;
        return;
    }
    TLeitor l = Leitor(xml);
    IdRespostaFiscal = Txt(l, "retorno");
    IntegradorResposta.LerResposta(xml);
}

}  // namespace pdv::sat
