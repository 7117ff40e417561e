/*
 * Turns the stored text answer of the Destaxa service into the fields of the generic TEF response.
 * ConteudoToProperty takes record 899-200, decodes it and parses it into a
 * TKitTEFDestaxaTransacaoResposta owned by the response object, then copies values from there into
 * the inherited fields. An answer to the start service ends early, since it carries a connection
 * state and not a payment. For the rest, the base class handles the generic lines first, the
 * service's values are laid over them, and PreencherParcelasDestaxa builds the instalments last.
 */
#include "tef/adapters/destaxa/KitTEFRespDestaxa.h"

#include "platform/kit/KitStr.h"
#include "platform/money/currency.h"

namespace pdv::tef {

using R = TKitTEFDestaxaRetornoResposta;

namespace {

// A money text as the service writes it (decimal comma or point); invalid gives 0.
Currency Dinheiro(const std::string& t)
{
    const std::string v = pdv::Trim(t);
    if (auto c = Currency::parseBr(v)) return *c;
    if (auto c = Currency::parse(v)) return *c;
    return {};
}

}  // namespace

TKitTEFRespDestaxa::TKitTEFRespDestaxa() = default;
TKitTEFRespDestaxa::~TKitTEFRespDestaxa() = default;

TKitTEFDestaxaTransacaoResposta& TKitTEFRespDestaxa::DestaxaResposta()
{
    // Created on first use, then kept for the life of this response, so a returned reference stays
    // valid while ConteudoToProperty clears and refills the object.
    if (!fDestaxaResposta) fDestaxaResposta = std::make_unique<TKitTEFDestaxaTransacaoResposta>();
    return *fDestaxaResposta;
}

void PreencherParcelasDestaxa(const TKitTEFDestaxaTransacaoResposta& r, TKitTEFResp& resp)
{
    resp.Parcelas.Clear();
    const int64_t qtd = r.Inteiro("transacao_parcela");
    // A missing or zero count leaves QtdParcelas as it was, and the equal split below then works
    // from that earlier value. The cap of 999 also bounds the loop of that split.
    if (qtd > 0) resp.QtdParcelas = int32_t(std::min<int64_t>(qtd, 999));
    const std::string valores = r.Texto("transacao_parcela_valor");
    const std::string vencimentos = r.Texto("transacao_parcela_vencimento");
    if (!valores.empty()) {
        const auto vs = pdv::Dividir(valores, ';');
        const auto ds = vencimentos.empty() ? std::vector<std::string>() : pdv::Dividir(vencimentos, ';');
        for (size_t i = 0; i < vs.size(); ++i) {
            TKitTEFRespParcela p;
            p.Valor = Dinheiro(vs[i]);
            // LerDataHora reads key="value" lines, so the bare date is wrapped as one with the
            // throwaway key d. When there are fewer dates than values, the later instalments keep
            // their default due date.
            if (i < ds.size())
                p.Vencimento = TKitTEFDestaxaTransacaoClass::LerDataHora({"d=\"" + pdv::Trim(ds[i]) + "\""}, "d");
            resp.Parcelas.Add(p);
        }
    }
    if (resp.Parcelas.Count() == 0 && resp.QtdParcelas > 0) {
        const double total = r.Valor("transacao_valor");
        const Currency valor = total > 0 ? Currency::fromDouble(total, 2) : Currency{};
        const int n = resp.QtdParcelas;
        // The raw value counts ten-thousandths, so dividing by n * 100 gives whole cents per part.
        // For 100.00 in 3 parts, 1000000 / 300 rounds to 3333, or 33.33.
        const Currency parte = Currency::cents(divRound(valor.raw(), __int128(n) * 100, Rounding::Abnt5891));
        const TDateTime base = pdv::DateOf(r.DataHora("transacao_data"));
        Currency soma;
        for (int i = 0; i < n; ++i) {
            TKitTEFRespParcela p;
            // The last part is the total less what was already given out, so the sum matches
            // exactly: 100.00 - 66.66 = 33.34.
            p.Valor = i == n - 1 ? valor - soma : parte;
            soma += p.Valor;
            p.Vencimento = base > 0 ? base + 30.0 * (i + 1) : 0;
            resp.Parcelas.Add(p);
        }
    }
}

void TKitTEFRespDestaxa::ConteudoToProperty()
{
    TKitTEFDestaxaTransacaoResposta& r = DestaxaResposta();
    r.Clear();
    SetHeader(LeInformacao(899, 100).AsString());
    const std::string linha = LeInformacao(899, 200).AsString();
    // Without a stored answer the header is the one thing read, and the remaining fields keep
    // their values.
    if (linha.empty()) return;
    TKitInformacao inf;
    inf.SetAsString(linha);
    r.SetAsString(inf.AsBinary());

    if (r.servico() == TKitTEFDestaxaServico::dxsIniciar) {
        Confirmar = false;
        Sucesso = r.estado.Conectado();
        return;
    }
    // The generic lines go first so that the service's own values, assigned below, win where both
    // are present.
    for (int i = 0; i < Conteudo().Count(); ++i) {
        TKitTEFLinha& l = Conteudo().Linha(i);
        if (l.Identificacao() != 201) ProcessarTipoInterno(l);
    }
    Sucesso = r.Inteiro("transacao_resposta") == 0;
    // A digital payment without a first receipt copy counts as failed even when the response code
    // is 0.
    if (r.transacao() == "Digital Pagar" && r.transacao_comprovante_1via.empty()) Sucesso = false;
    Confirmar = r.retorno() == R::drsSucessoComConfirmacao ||
                (r.transacao() == "Administracao Pendente" && !r.Texto("transacao_nsu").empty());
    Rede = r.Texto("transacao_rede");
    NSU = r.Texto("transacao_nsu");
    TextoEspecialOperador = r.Texto("mensagem");
    // A zero or missing amount does not overwrite the total that the generic lines may have set.
    if (r.Valor("transacao_valor") > 0) ValorTotal = Currency::fromDouble(r.Valor("transacao_valor"), 2);
    NSU_TEF = r.Texto("transacao_nsu_rede");
    Finalizacao = r.Texto("transacao_codigo_vespague");
    DataHoraTransacaoLocal = DataHoraTransacaoHost = r.DataHora("transacao_data");
    DataVencimento = r.DataHora("transacao_vencimento");
    TaxaServico = Dinheiro(r.Texto("transacao_valor_taxa_servico"));
    NFCeSAT.Bandeira = NomeAdministradora = r.Texto("transacao_administradora");
    NFCeSAT.Autorizacao = CodigoAutorizacaoTransacao = r.Texto("transacao_autorizacao");
    NFCeSAT.CNPJCredenciadora = r.Texto("transacao_rede_cnpj");
    SetPAN(r.Texto("transacao_cartao_numero"));
    CodigoBandeiraPadrao = r.Texto("codigo_bandeira");
    const auto tipo = r.Enum<TKitDestaxaTipoCartao>("transacao_tipo_cartao");
    Credito = tipo == TKitDestaxaTipoCartao::dtcCredito;
    Debito = tipo == TKitDestaxaTipoCartao::dtcDebito;
    ImagemComprovante1aVia = r.transacao_comprovante_1via;
    ImagemComprovante2aVia = r.transacao_comprovante_2via;
    QtdLinhasComprovante = int32_t(std::max(ImagemComprovante1aVia.size(), ImagemComprovante2aVia.size()));
    const auto fin = r.Enum<TKitTEFDestaxaFinanciado>("transacao_financiado");
    if (fin == TKitTEFDestaxaFinanciado::dxfEstabelecimento) ParceladoPor = TKitTEFRespParceladoPor::parcLoja;
    if (fin == TKitTEFDestaxaFinanciado::dxfAdministradora) ParceladoPor = TKitTEFRespParceladoPor::parcADM;
    switch (r.Enum<TKitTEFDestaxaPagamento>("transacao_pagamento")) {
    case TKitTEFDestaxaPagamento::dpgAVista: TipoOperacao = TKitTEFRespTipoOperacao::opAvista; break;
    case TKitTEFDestaxaPagamento::dpgParcelado: TipoOperacao = TKitTEFRespTipoOperacao::opParcelado; break;
    case TKitTEFDestaxaPagamento::dpgPreDatado: TipoOperacao = TKitTEFRespTipoOperacao::opPreDatado; break;
    default: break;
    }
    // For this administrator and network pair an empty authorisation code is replaced by the NSU,
    // so it has to run after Rede, NSU and NomeAdministradora are filled.
    if (CodigoAutorizacaoTransacao.empty() && pdv::UpperCase(NomeAdministradora).find("BANRI") != std::string::npos &&
        pdv::UpperCase(Rede) == "VERO")
        CodigoAutorizacaoTransacao = NSU;
    PreencherParcelasDestaxa(r, *this);
}

}  // namespace pdv::tef
