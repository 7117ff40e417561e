/*
 * Builds the request fields for each command of the text-file TEF exchange, sends them through the
 * base class, and turns the answer's numbered fields into response properties. A command prepares
 * the request under its header, fills the shared Req, sends it, and, where it returns a result,
 * judges success by field 009-000 of Resp. Confirmations and undos send without waiting for an
 * answer. The response class works separately on its own content: one pass copies the single
 * fields, then receipt lines, instalments, success and operation type are derived from what that
 * pass collected.
 */
#include "tef/adapters/txt/KitTEFTXTGerenciadorPadrao.h"

#include <algorithm>

#include "platform/kit/KitStr.h"

namespace pdv::tef {

void TKitTEFTXTGerenciadorPadrao::PrepararRequisicao(const std::string& AHeader)
{
    // The ATV exchange uses the same Req object, so it has to finish before this request is
    // prepared, and commands set their own fields only after this method returns. Excluding the
    // ATV header also keeps the two methods from calling each other endlessly.
    if (Enviar_ATV_Antes && AHeader != "ATV" && AHeader != "CNF" && AHeader != "NCN") ATV();
    TKitTEFTXTBaseClass::PrepararRequisicao(AHeader);
}

void TKitTEFTXTGerenciadorPadrao::CampoValor(int id, Currency v)
{
    // The amount becomes text through TKitInformacao, the same class that ConteudoToProperty uses
    // to read field 3 back.
    TKitInformacao i;
    i.SetAsFloat(v);
    Campo(id, i.AsString());
}

void TKitTEFTXTGerenciadorPadrao::ATV()
{
    // Calls the base version by name, so the override and its preceding ATV are bypassed.
    TKitTEFTXTBaseClass::PrepararRequisicao("ATV");
    EnviarRequisicao(false);
}

bool TKitTEFTXTGerenciadorPadrao::ADM()
{
    PrepararRequisicao("ADM");
    EnviarRequisicao(true);
    // Only the exact text "0" in 009-000 counts as success; a missing or empty field gives false.
    return Sucesso();
}

bool TKitTEFTXTGerenciadorPadrao::CRT(Currency Valor, const std::string& DocumentoVinculado, int Moeda)
{
    PrepararRequisicao("CRT");
    Campo(2, DocumentoVinculado);
    CampoValor(3, Valor);
    // Currency 0 leaves field 004-000 out of the request; 1 writes "1".
    if (Moeda != 0) Campo(4, std::to_string(Moeda));
    EnviarRequisicao(true);
    return Sucesso();
}

bool TKitTEFTXTGerenciadorPadrao::CHQ(Currency Valor, const std::string& DocumentoVinculado, const std::string& CMC7,
                                      char TipoPessoa, const std::string& DocumentoPessoa, TDateTime DataCheque,
                                      const std::string& Banco, const std::string& Agencia, const std::string& AgenciaDC,
                                      const std::string& Conta, const std::string& ContaDC, const std::string& Cheque,
                                      const std::string& ChequeDC, const std::string&)
{
    PrepararRequisicao("CHQ");
    Campo(2, DocumentoVinculado);
    CampoValor(3, Valor);
    Campo(5, CMC7);
    // A blank or NUL type is sent as an empty value, because std::string(1, 0) would put a real
    // NUL byte into the field.
    Campo(6, TipoPessoa == ' ' || TipoPessoa == 0 ? std::string() : std::string(1, TipoPessoa));
    Campo(7, DocumentoPessoa);
    TKitInformacao d;
    d.SetAsDate(DataCheque);
    Campo(8, d.AsString());
    Campo(33, Banco);
    Campo(34, Agencia);
    Campo(35, AgenciaDC);
    Campo(36, Conta);
    Campo(37, ContaDC);
    Campo(38, Cheque);
    Campo(39, ChequeDC);
    EnviarRequisicao(true);
    return Sucesso();
}

bool TKitTEFTXTGerenciadorPadrao::CNC(Currency Valor, const std::string& Rede, const std::string& NSU,
                                      TDateTime DataHoraTransacao, const std::string& DocumentoVinculado)
{
    PrepararRequisicao("CNC");
    // Skipping the call matters: Campo would create 002-000 even for an empty value.
    if (!DocumentoVinculado.empty()) Campo(2, DocumentoVinculado);
    CampoValor(3, Valor);
    Campo(10, Rede);
    Campo(12, NSU);
    TKitInformacao d, h;
    d.SetAsDate(DataHoraTransacao);
    // A TDateTime holds days in its whole part and the time in its fraction. Subtracting the whole
    // part leaves the time alone: 45000.75 gives 0.75, which is 18:00.
    h.SetAsTime(DataHoraTransacao - int64_t(DataHoraTransacao));
    Campo(22, d.AsString());
    Campo(23, h.AsString());
    EnviarRequisicao(true);
    return Sucesso();
}

void TKitTEFTXTGerenciadorPadrao::Terceira(const char* header, const std::string& Rede, const std::string& NSU,
                                           const std::string& Finalizacao, const std::string& DocumentoVinculado)
{
    // CNF and NCN are exempt from the preceding ATV, so this request goes out on its own. Fields
    // 10, 12 and 27 have the same numbers as Rede, NSU and Finalizacao in the answer.
    PrepararRequisicao(header);
    if (!DocumentoVinculado.empty()) Campo(2, DocumentoVinculado);
    Campo(10, Rede);
    Campo(12, NSU);
    Campo(27, Finalizacao);
    EnviarRequisicao(false);
}

void TKitTEFTXTGerenciadorPadrao::CNF(const std::string& Rede, const std::string& NSU, const std::string& Finalizacao,
                                      const std::string& DocumentoVinculado)
{
    Terceira("CNF", Rede, NSU, Finalizacao, DocumentoVinculado);
}

void TKitTEFTXTGerenciadorPadrao::NCN(const std::string& Rede, const std::string& NSU, const std::string& Finalizacao,
                                      const std::string& DocumentoVinculado)
{
    Terceira("NCN", Rede, NSU, Finalizacao, DocumentoVinculado);
}

// ---- response ------------------------------------------------------------------

namespace {
std::string SemAspas(std::string v)
{
    // Removes at most one quote from each end, and spaces inside the quotes stay. A lone quote is
    // already gone after this step, hence the second empty test before back().
    if (!v.empty() && v.front() == '"') v.erase(0, 1);
    if (!v.empty() && v.back() == '"') v.pop_back();
    return v;
}
}  // namespace

void TKitTEFRespTXTGerenciadorPadrao::ConteudoToProperty()
{
    ImagemComprovante1aVia.clear();
    ImagemComprovante2aVia.clear();
    DataHoraTransacaoComprovante = 0;
    Parcelas.Clear();
    TDateTime dataComprovante = 0, horaComprovante = 0;
    TKitTEFArquivo& c = Conteudo();
    // The status given more than once is no status: which one is true
    // cannot be told.
    std::vector<std::string> status;
    for (int i = 0; i < c.Count(); ++i) {
        TKitTEFLinha& l = c.Linha(i);
        const TKitInformacao& v = l.Informacao();
        if (l.Identificacao() == 9 && l.Sequencia() == 0) status.push_back(pdv::Trim(v.AsString()));
        if (l.Sequencia() != 0 && l.Identificacao() != 999 && (l.Identificacao() < 19 || l.Identificacao() > 21) &&
            l.Identificacao() != 29) {
            ProcessarTipoInterno(l);
            continue;
        }
        switch (l.Identificacao()) {
        case 0: SetHeader(pdv::Trim(v.AsString())); break;
        case 1: SetID(v.AsInteger()); break;
        case 2: DocumentoVinculado = pdv::Trim(v.AsString()); break;
        case 3:
            ValorTotal = v.AsFloat();
            // When the amount cannot be read as a number, its raw text is kept here; a readable
            // one clears it.
            ValorIlegivel = v.ValorLido() ? std::string() : pdv::Trim(v.AsString());
            break;
        case 4: Moeda = v.AsInteger(); break;
        case 5: CMC7 = pdv::Trim(v.AsString()); break;
        case 6: TipoPessoa = v.AsString().empty() ? ' ' : v.AsString()[0]; break;
        case 7: DocumentoPessoa = pdv::Trim(v.AsString()); break;
        case 8: DataCheque = v.AsDate(); break;
        case 9: StatusTransacao = pdv::Trim(v.AsString()); break;
        case 10: Rede = pdv::Trim(v.AsString()); break;
        case 11: TipoTransacao = v.AsInteger(); break;
        case 12: NSU = pdv::Trim(v.AsString()); break;
        case 13: CodigoAutorizacaoTransacao = pdv::Trim(v.AsString()); break;
        case 14: NumeroLoteTransacao = v.AsInteger(); break;
        case 15: DataHoraTransacaoHost = v.AsTimeStamp(); break;
        case 16: DataHoraTransacaoLocal = v.AsTimeStamp(); break;
        case 17: TipoParcelamento = v.AsInteger(); break;
        case 18: QtdParcelas = v.AsInteger(); break;
        case 19: case 20: case 21: break;  // instalments, below
        case 22: dataComprovante = v.AsDate(); break;
        case 23: horaComprovante = v.AsTime(); break;
        case 24: DataPreDatado = v.AsDate(); break;
        case 25: NSUTransacaoCancelada = pdv::Trim(v.AsString()); break;
        case 26: DataHoraTransacaoCancelada = v.AsTimeStamp(); break;
        case 27: Finalizacao = pdv::Trim(v.AsString()); break;
        case 28: QtdLinhasComprovante = v.AsInteger(); break;
        case 29: break;  // receipt lines, below
        case 30: TextoEspecialOperador = v.AsString(); break;
        case 31: TextoEspecialCliente = v.AsString(); break;
        case 32: Autenticacao = v.AsString(); break;
        case 33: Banco = v.AsString(); break;
        case 34: Agencia = v.AsString(); break;
        case 35: AgenciaDC = v.AsString(); break;
        case 36: Conta = v.AsString(); break;
        case 37: ContaDC = v.AsString(); break;
        case 38: Cheque = v.AsString(); break;
        case 39: ChequeDC = v.AsString(); break;
        case 40: NomeAdministradora = v.AsString(); break;
        case 999: Trailer = v.AsString(); break;
        default: ProcessarTipoInterno(l); break;
        }
    }
    // Date and time arrive in separate fields, in either order, so they are added only after the
    // loop. A missing one counts as zero.
    DataHoraTransacaoComprovante = dataComprovante + horaComprovante;
    // The manager numbers at most 999 receipt lines and instalments.
    const int linhas = std::min(QtdLinhasComprovante, 999);
    for (int n = 1; n <= linhas; ++n) ImagemComprovante1aVia.push_back(SemAspas(c.LeInformacao(29, n).AsString()));
    if (linhas > 0) ImagemComprovante2aVia = ImagemComprovante1aVia;
    ParceladoPor = TipoParcelamento == 0   ? TKitTEFRespParceladoPor::parcLoja
                   : TipoParcelamento == 1 ? TKitTEFRespParceladoPor::parcADM
                                           : TKitTEFRespParceladoPor::parcNenhum;
    Confirmar = QtdLinhasComprovante > 0;
    // Exactly one 009-000 is required, so even two equal "0" values fail, and a "0" held from
    // before does not count when this answer has no status.
    Sucesso = StatusTransacao == "0" && status.size() == 1;
    if (status.size() > 1 && !Header().empty()) {
        std::string valores;
        // Each value is quoted and cut to 20 characters for the operator; "0" and "5" appear as
        // "0", "5", while StatusTransacao becomes 0|5.
        for (const std::string& st : status) valores += (valores.empty() ? "\"" : ", \"") + st.substr(0, 20) + "\"";
        TextoEspecialOperador = "Resposta do TEF com o status da transação repetido (campo 009-000 = " + valores + ")";
        // Read as no status: an approval it may hold is undone.
        std::string todos;
        for (const std::string& st : status) todos += (todos.empty() ? "" : "|") + st;
        StatusTransacao = todos;
    }
    // An answer without a readable status (009-000) is no approval, and its
    // operator text (often the manager's "TRANSACAO APROVADA") is not why.
    if (!Sucesso && !Header().empty() && status.size() <= 1) {
        // A numeric refusal such as "51" keeps the manager's own operator text; "5A" or an empty
        // status has it replaced.
        const bool digitos = !StatusTransacao.empty() && std::all_of(StatusTransacao.begin(), StatusTransacao.end(),
                                                                      [](char ch) { return ch >= '0' && ch <= '9'; });
        if (StatusTransacao.empty())
            TextoEspecialOperador = "Resposta do TEF sem o status da transação (campo 009-000)";
        else if (!digitos)
            TextoEspecialOperador = "Resposta do TEF com status da transação ilegível (campo 009-000 = \"" +
                                    StatusTransacao.substr(0, 20) + "\")";
    }
    for (int n = 1; n <= std::min(QtdParcelas, 999); ++n) {
        TKitTEFRespParcela p;
        // Instalment n is put together from 019-n, 020-n and 021-n: due date, amount and NSU.
        p.Vencimento = c.LeInformacao(19, n).AsDate();
        p.Valor = c.LeInformacao(20, n).AsFloat();
        p.NSUParcela = c.LeInformacao(21, n).AsString();
        Parcelas.Add(p);
    }
    // Types outside these ranges are neither debit nor credit.
    Debito = (TipoTransacao >= 20 && TipoTransacao <= 25) || TipoTransacao == 40;
    Credito = TipoTransacao >= 10 && TipoTransacao <= 12;
    switch (TipoTransacao) {
    case 10: case 20: case 23: TipoOperacao = TKitTEFRespTipoOperacao::opAvista; break;
    case 11: case 12: case 22: TipoOperacao = TKitTEFRespTipoOperacao::opParcelado; break;
    case 21: case 24: case 25: TipoOperacao = TKitTEFRespTipoOperacao::opPreDatado; break;
    case 40:
        TipoOperacao = TKitTEFRespTipoOperacao::opParcelado;
        // Type 40 overrides the value derived from TipoParcelamento, so this switch must stay
        // after that assignment.
        ParceladoPor = TKitTEFRespParceladoPor::parcADM;
        break;
    default: TipoOperacao = TKitTEFRespTipoOperacao::opOutras; break;
    }
}

}  // namespace pdv::tef
