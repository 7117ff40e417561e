/*
 * Derives the values of an event that are not simply stored: the responsible body, the code text,
 * the names of its type and the condition text of a correction letter. Names come from one
 * constant table, searched by type through Achar, so DescEvento and DescricaoTipoEvento draw on
 * the same rows and differ in which column they prefer. A type that cannot be resolved yields an
 * empty or fixed text instead of an exception, so callers that need a known type must check for
 * that themselves.
 */
#include "nfe/KitNFe.EventoClass.h"

namespace pdv::nfe::evento {

using namespace pdv::dfe;

// The layout prescribes this wording, so it is not free text to polish. The adjacent literals are
// joined into one string, which is why each piece that continues ends with its own space. Both the
// setter below and GerarXMLEvento fall back to it.
const char* const kCondicaoUsoCCe =
    "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 "
    "de dezembro de 1970 e pode ser utilizada para regularizacao de erro ocorrido na emissao de "
    "documento fiscal, desde que o erro nao esteja relacionado com: I - as variaveis que "
    "determinam o valor do imposto tais como: base de calculo, aliquota, diferenca de preco, "
    "quantidade, valor da operacao ou da prestacao; II - a correcao de dados cadastrais que "
    "implique mudanca do remetente ou do destinatario; III - a data de emissao ou de saida.";

// Assigning an empty text selects the standard condition rather than clearing the field, so after
// a call the stored value is not empty.
void TDetEvento::xCondUso(const std::string& valor) {
    FxCondUso = valor.empty() ? std::string(kCondicaoUsoCCe) : valor;
}

int TInfEvento::cOrgao() const {
    // A value set explicitly wins; 0 means none was set and the key decides.
    if (FcOrgao != 0) return FcOrgao;
    // Both characters are tested before the arithmetic below, so a short key or one that does not
    // begin with two digits gives 0. The key is read as stored, without removing separators.
    if (chNFe.size() < 2 || chNFe[0] < '0' || chNFe[0] > '9' || chNFe[1] < '0' || chNFe[1] > '9')
        return 0;
    // Subtracting '0' turns each character into its digit: a key beginning with "35" gives 3 * 10
    // + 5 = 35.
    return (chNFe[0] - '0') * 10 + (chNFe[1] - '0');
}

namespace {

// One row per event type, pointing at string literals that live as long as the program.
struct Descricao {
    TKitTipoEvento tipo;
    // Must not be null: DescEvento builds a string from it directly, and DescricaoTipoEvento does
    // so when there is no long form.
    const char* curta;
    const char* longa;  // nullptr: the same as the short one
};

// To name a new event type, add one row; without it DescEvento gives an empty text and
// DescricaoTipoEvento "Não Definido". Rows are matched by type, so their order matters only if a
// type is repeated, when the first one wins. Several types share a text, such as teEPEC and
// teEPECNFe, so a description cannot be turned back into its type.
const Descricao kDescricoes[] = {
    {teCCe, "Carta de Correcao", "CARTA DE CORREÇÃO ELETRÔNICA"},
    {teCancelamento, "Cancelamento", "CANCELAMENTO DE NF-e"},
    {teManifDestConfirmacao, "Confirmacao da Operacao", "CONFIRMAÇÃO DA OPERAÇÃO"},
    {teManifDestCiencia, "Ciencia da Operacao", "CIÊNCIA DA OPERAÇÃO"},
    {teManifDestDesconhecimento, "Desconhecimento da Operacao", "DESCONHECIMENTO DA OPERAÇÃO"},
    {teManifDestOperNaoRealizada, "Operacao nao Realizada", "OPERAÇÃO NÃO REALIZADA"},
    {teEncerramento, "Encerramento", "ENCERRAMENTO"},
    {teEPEC, "EPEC", "EPEC"},
    {teEPECNFe, "EPEC", "EPEC"},
    {teInclusaoCondutor, "Inclusao Condutor", "INCLUSAO CONDUTOR"},
    {teMultiModal, "Registro Multimodal", "REGISTRO MULTIMODAL"},
    {teRegistroPassagem, "Registro de Passagem", "REGISTRO DE PASSAGEM"},
    {teRegistroPassagemBRId, "Registro de Passagem BRId", "REGISTRO DE PASSAGEM BRId"},
    {teRegistroCTe, "CT-e Autorizado para NF-e", nullptr},
    {teRegistroPassagemNFeCancelado, "Registro de Passagem para NF-e Cancelado", nullptr},
    {teRegistroPassagemNFeRFID, "Registro de Passagem para NF-e RFID", nullptr},
    {teCTeCancelado, "CT-e Cancelado", nullptr},
    {teMDFeCancelado, "MDF-e Cancelado", nullptr},
    {teMDFeCancelado2, "MDF-e Cancelado", nullptr},
    {teVistoriaSuframa, "Vistoria SUFRAMA", nullptr},
    {tePedProrrog1, "Pedido de Prorrogacao", nullptr},
    {tePedProrrog2, "Pedido de Prorrogacao", nullptr},
    {teCanPedProrrog1, "Cancelamento de Pedido de Prorrogacao", nullptr},
    {teCanPedProrrog2, "Cancelamento de Pedido de Prorrogacao", nullptr},
    {teEventoFiscoPP1, "Evento Fisco", nullptr},
    {teEventoFiscoPP2, "Evento Fisco", nullptr},
    {teEventoFiscoCPP1, "Evento Fisco", nullptr},
    {teEventoFiscoCPP2, "Evento Fisco", nullptr},
    {teRegistroPassagemNFe, "Registro de Passagem NF-e", "REGISTRO DE PASSAGEM NF-e"},
    {teConfInternalizacao, "Confirmacao de Internalizacao da Mercadoria na SUFRAMA", nullptr},
    {teCTeAutorizado, "CT-e Autorizado", nullptr},
    {teMDFeAutorizado, "MDF-e Autorizado", nullptr},
    {teMDFeAutorizado2, "MDF-e Autorizado", nullptr},
    {teCancSubst, "Cancelamento por substituicao", nullptr},
    {teComprEntrega, "Comprovante de Entrega do CT-e", nullptr},
    {teComprEntregaNFe, "Comprovante de Entrega da NF-e", nullptr},
    {teCancComprEntregaNFe, "Cancelamento Comprovante de Entrega da NF-e", nullptr},
    {teAtorInteressadoNFe, "Ator interessado na NF-e", nullptr},
    {teInsucessoEntregaNFe, "Insucesso na Entrega da NF-e", nullptr},
    {teCancInsucessoEntregaNFe, "Cancelamento Insucesso na Entrega da NF-e", nullptr},
    {teConcFinanceira, "ECONF", nullptr},
    {teCancConcFinanceira, "Cancelamento Conciliação Financeira", nullptr},
    {teCancGenerico, "Cancelamento de Evento", "Evento de Cancelamento"},
    {tePagIntegLibCredPresAdq,
     "Informação de efetivo pagamento integral para liberar crédito presumido do adquirente", nullptr},
    {teImporALCZFM, "Importação em ALC/ZFM não convertida em isenção", nullptr},
    {tePerecPerdaRouboFurtoTranspContratFornec,
     "Perecimento, perda, roubo ou furto durante o transporte contratado pelo fornecedor", nullptr},
    {teFornecNaoRealizPagAntec, "Fornecimento não realizado com pagamento antecipado", nullptr},
    {teSolicApropCredPres, "Solicitação de Apropriação de crédito presumido", nullptr},
    {teDestItemConsPessoal, "Destinação de item para consumo pessoal", nullptr},
    {tePerecPerdaRouboFurtoTranspContratAqu,
     "Perecimento, perda, roubo ou furto durante o transporte contratado pelo adquirente", nullptr},
    {teAceiteDebitoApuracaoNotaCredito,
     "Aceite de débito na apuração por emissão de nota de crédito", nullptr},
    {teImobilizacaoItem, "Imobilização de Item", nullptr},
    {teSolicApropCredCombustivel, "Solicitação de Apropriação de Crédito de Combustível", nullptr},
    {teSolicApropCredBensServicos,
     "Solicitação de Apropriação de Crédito para bens e serviços que dependem de atividade do "
     "adquirente", nullptr},
    {teManifPedTransfCredIBSSucessao,
     "Manifestação sobre Pedido de Transferência de Crédito de IBS em Operação de Sucessão", nullptr},
    {teManifPedTransfCredCBSSucessao,
     "Manifestação sobre Pedido de Transferência de Crédito de CBS em Operação de Sucessão", nullptr},
    {teAtualizacaoDataPrevisaoEntrega, "Atualização da Data de Previsão de Entrega", nullptr},
};

// Linear search that returns a pointer into the constant table, which the caller does not own and
// which stays valid for the whole run. It is null for a type without a row, so both callers test
// it before use.
const Descricao* Achar(TKitTipoEvento t) {
    for (const auto& d : kDescricoes)
        if (d.tipo == t) return &d;
    return nullptr;
}

}  // namespace

// Gives the short form: teCCe yields "Carta de Correcao", the same text GerarXMLEvento writes when
// descEvento is empty.
std::string TInfEvento::DescEvento() const {
    const Descricao* d = Achar(tpEvento);
    return d ? d->curta : "";
}

// Prefers the long form and falls back to the short one: teCancelamento gives "CANCELAMENTO DE
// NF-e", while teVistoriaSuframa, whose long form is null, gives "Vistoria SUFRAMA".
std::string TInfEvento::DescricaoTipoEvento(TKitTipoEvento tipo) {
    const Descricao* d = Achar(tipo);
    if (!d) return "Não Definido";
    return d->longa ? d->longa : d->curta;
}

// A failure to convert the type becomes an empty text, which lets ConferirEvento build its message
// for an unsupported type without a second exception. IdEvento and GerarXMLEvento insert the
// result untested, so an empty code there would shorten the Id; run ConferirEvento before them.
std::string TInfEvento::TipoEvento() const {
    try {
        return TpEventoToStr(tpEvento);
    } catch (const std::exception&) {
        return "";
    }
}

}  // namespace pdv::nfe::evento
