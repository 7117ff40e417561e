/*
 * Converts messages between key="value" text and typed values kept by key in fValores. Tables of
 * keys drive both directions: a row names the key, the slot of its value and, for an enumerated
 * one, the texts it may have. SetAsString clears the message, splits the text into lines and hands
 * both forms to the virtual LerCampos; AsString collects lines from the virtual GravarCampos and
 * joins them. Derived classes work through the base table before their own, so table order is also
 * the order of the written lines. A value not present is held as empty text, -1 or 0, and the
 * writer leaves it out.
 */
#include "tef/adapters/destaxa/KitTEFDestaxaComum.h"

#include <cmath>
#include <cstdio>

#include "platform/kit/KitStr.h"

namespace pdv::tef {

using T = TKitTEFDestaxaTipoValor;

namespace {

// Position plus one is the enum ordinal, so an entry moved or inserted here must move in the
// header's enum too. For example "executar" is at index 2 and stands for ordinal 3, dxsExecutar.
const std::vector<std::string> kServico = {"coletar", "consultar", "executar", "finalizar", "iniciar", "mostrar"};
// The digit is not the ordinal: "8" is the third entry, so it is read as 3,
// drqTempoLimiteExcedido.
const std::vector<std::string> kRetornoRequisicao = {"0", "1", "8", "9"};
const std::vector<std::string> kRetornoResposta = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
const std::vector<std::string> kColetaRetorno = {"0", "1", "5", "8", "9"};
const std::vector<std::string> kColetaTipo = {"*", "A", "D", "N", "X"};
const std::vector<std::string> kBinarioTipo = {"GIF", "JPEG", "MP3", "MPEG", "PDF", "PNG", "TXT"};
const std::vector<std::string> kFinanciado = {"Estabelecimento", "Administradora", "A vista"};
const std::vector<std::string> kPagamento = {"A vista", "Parcelado", "Pre-datado"};
const std::vector<std::string> kTipoCartao = {"Debito", "Credito"};
// No key table points here, because "mensagem" is a plain text key; callers convert with
// CodigoMensagem and MensagemDoCodigo.
const std::vector<std::string> kMensagens = {"CMCE", "LIBA", "OPCS", "PDTA", "PDTC", "PDTL", "PDTN",
                                             "PDTR", "PDTS", "SELC", "SIGE", "TRAA", "TRAC", "WAIT"};

// An Enumerado row must give its table, since GravarChaves and LerChaves dereference Tabela
// without a null check. The other kinds leave it null.
const std::vector<TKitTEFDestaxaChave> kChavesBase = {
    {"versao", T::Texto},
    {"sequencial", T::Inteiro},
    {"servico", T::Enumerado, &kServico},
    {"aplicacao", T::Texto},
    {"mensagem", T::Texto},
    {"transacao", T::Texto},
    {"transacao_banco", T::Texto},
    {"transacao_binario", T::Texto},
    {"transacao_cheque_cmc7", T::Texto},
    {"transacao_cheque_vencimento", T::Texto},
    {"transacao_codigo_barras", T::Texto},
    {"transacao_concessionaria", T::Texto},
    {"transacao_data", T::DataHora},
    {"transacao_informacao", T::Texto},
    {"transacao_linha_digitavel", T::Texto},
    {"transacao_nsu", T::Texto},
    {"transacao_opcao", T::Texto},
    {"transacao_parcela", T::Inteiro},
    {"transacao_parcela_entrada", T::Valor},
    {"transacao_parcela_valor", T::Texto},
    {"transacao_parcela_vencimento", T::Texto},
    {"transacao_produto", T::Texto},
    {"transacao_rede", T::Texto},
    {"transacao_telefone_ddd", T::Texto},
    {"transacao_telefone_numero", T::Texto},
    {"transacao_timeout", T::Texto},
    {"transacao_valor", T::Valor},
    {"transacao_valor_ajuste", T::Valor},
    {"transacao_vencimento", T::DataHora},
    {"transacao_financiado", T::Enumerado, &kFinanciado},
    {"transacao_tipo_cartao", T::Enumerado, &kTipoCartao},
    {"transacao_pagamento", T::Enumerado, &kPagamento},
    {"transacao_binario_tipo", T::Enumerado, &kBinarioTipo},
};

// "retorno" is here and in the answer table rather than in the base one because the accepted texts
// differ: ordinal 3 is "8" in a request but "2" in an answer.
const std::vector<TKitTEFDestaxaChave> kChavesRequisicao = {
    {"aplicacao_tela", T::Texto},
    {"computador_endereco", T::Texto},
    {"computador_nome", T::Texto},
    {"estabelecimento", T::Texto},
    {"loja", T::Texto},
    {"terminal", T::Texto},
    {"transacao_cartao_nome", T::Texto},
    {"transacao_cartao_numero", T::Texto},
    {"transacao_cartao_validade", T::Texto},
    {"transacao_cnpj_cpf", T::Texto},
    {"transacao_comprovante_email", T::Texto},
    {"transacao_comprovante_sms", T::Texto},
    {"transacao_documento_fiscal", T::Texto},
    {"transacao_loja_cnpj_cpf", T::Texto},
    {"transacao_nome", T::Texto},
    {"transacao_processar", T::Texto},
    {"transacao_subadquirente", T::Texto},
    {"transacao_cartao_codigo_seguranca", T::Inteiro},
    {"transacao_valor_maximo", T::Valor},
    {"transacao_valor_minimo", T::Valor},
    {"retorno", T::Enumerado, &kRetornoRequisicao},
};

// "transacao_resposta", "estado" and the two receipts are not listed, as their writing depends on
// more than their own slot or they span lines; the answer class handles them by hand.
const std::vector<TKitTEFDestaxaChave> kChavesResposta = {
    {"transacao_valor_saque", T::Valor},
    {"codigo_bandeira", T::Texto},
    {"transacao_autorizacao", T::Texto},
    {"transacao_comprovante_resumido", T::Texto},
    {"transacao_identificacao", T::Texto},
    {"transacao_nsu_rede", T::Texto},
    {"transacao_codigo_vespague", T::Texto},
    {"transacao_operadora", T::Texto},
    {"transacao_payment_id", T::Texto},
    {"transacao_rede_cnpj", T::Texto},
    {"transacao_subadquirente", T::Texto},
    {"transacao_taxa", T::Texto},
    {"transacao_cartao_numero", T::Texto},
    {"transacao_administradora", T::Texto},
    {"transacao_valor_taxa_embarque", T::Texto},
    {"transacao_valor_taxa_servico", T::Texto},
    {"retorno", T::Enumerado, &kRetornoResposta},
};

const std::vector<TKitTEFDestaxaChave> kChavesColeta = {
    {"automacao_coleta_mascara", T::Texto},
    {"automacao_coleta_opcao", T::Texto},
    {"automacao_coleta_palavra_chave", T::Texto},
    {"automacao_coleta_tipo", T::Enumerado, &kColetaTipo},
    {"automacao_coleta_informacao", T::Texto},
    {"automacao_coleta_mensagem", T::Texto},
    {"automacao_coleta_sequencial", T::Inteiro},
    {"automacao_coleta_transacao_resposta", T::Texto},
    {"automacao_coleta_timeout", T::Inteiro},
    {"automacao_coleta_retorno", T::Enumerado, &kColetaRetorno},
    {"automacao_coleta_mensagem_tipo", T::Enumerado, &kBinarioTipo},
};

// Every CR dropped.
std::vector<std::string> DividirLinhas(const std::string& texto)
{
    return pdv::LinhasDoTexto(texto, {.cr = pdv::CorteDeLinhas::CR::Todos});
}

// The separator goes only between items, so the result has no trailing one and an empty list gives
// an empty text.
std::string Juntar(const std::vector<std::string>& linhas, const char* sep)
{
    std::string r;
    for (size_t i = 0; i < linhas.size(); ++i) r += (i ? sep : "") + linhas[i];
    return r;
}

}  // namespace

// The length is given by hand and must match the literal: a larger number would read past its end,
// a smaller one would cut the terminator.
const std::string kTerminadorDestaxa("\x0D\x0A\x09\x09\x0D\x0A\x09\x09\x09\x0D\x0A\x09\x09\x0D\x0A\x09", 16);

std::string CodigoMensagem(TKitTEFDestaxaMensagem m)
{
    // The range check comes before the index, so dmsNenhum (0) and values cast from outside the
    // enum give an empty text. dmsSelecioneOpcao is 3 and takes index 2, "OPCS".
    const int i = int(m);
    return i >= 1 && i <= int(kMensagens.size()) ? kMensagens[size_t(i - 1)] : std::string();
}

TKitTEFDestaxaMensagem MensagemDoCodigo(const std::string& codigo)
{
    // The comparison is exact, including case and surrounding blanks. The index is raised by one
    // to skip the none member.
    for (size_t i = 0; i < kMensagens.size(); ++i)
        if (kMensagens[i] == codigo) return TKitTEFDestaxaMensagem(int(i) + 1);
    return TKitTEFDestaxaMensagem::dmsNenhum;
}

// ---- base ------------------------------------------------------------------

TKitTEFDestaxaTransacaoClass::TKitTEFDestaxaTransacaoClass() { LimparChaves(kChavesBase); }

std::string TKitTEFDestaxaTransacaoClass::Texto(const std::string& c) const
{
    // Looks up with find instead of [] so that reading adds no entry; an unknown key looks the
    // same as a cleared one.
    auto it = fValores.find(c);
    return it == fValores.end() ? std::string() : it->second.texto;
}
// Accepts any key and creates its entry, but GravarChaves writes only keys listed in the tables it
// is given.
void TKitTEFDestaxaTransacaoClass::SetTexto(const std::string& c, const std::string& v) { fValores[c].texto = v; }
int64_t TKitTEFDestaxaTransacaoClass::Inteiro(const std::string& c) const
{
    auto it = fValores.find(c);
    return it == fValores.end() ? -1 : it->second.inteiro;
}
// The slots of a key are independent, and only the one matching its table kind is written. Setting
// the integer of "transacao_timeout", which is a Texto key, would therefore put nothing in the
// message.
void TKitTEFDestaxaTransacaoClass::SetInteiro(const std::string& c, int64_t v) { fValores[c].inteiro = v; }
double TKitTEFDestaxaTransacaoClass::Valor(const std::string& c) const
{
    auto it = fValores.find(c);
    return it == fValores.end() ? -1 : it->second.valor;
}
void TKitTEFDestaxaTransacaoClass::SetValor(const std::string& c, double v) { fValores[c].valor = v; }
TDateTime TKitTEFDestaxaTransacaoClass::DataHora(const std::string& c) const
{
    auto it = fValores.find(c);
    return it == fValores.end() ? 0 : it->second.data;
}
void TKitTEFDestaxaTransacaoClass::SetDataHora(const std::string& c, TDateTime v) { fValores[c].data = v; }
int TKitTEFDestaxaTransacaoClass::Enumerado(const std::string& c) const
{
    auto it = fValores.find(c);
    return it == fValores.end() ? 0 : it->second.enumerado;
}
// The ordinal is not checked here; one outside its table is dropped silently when the message is
// written.
void TKitTEFDestaxaTransacaoClass::SetEnumerado(const std::string& c, int v) { fValores[c].enumerado = v; }

// Throws EKitTEFDestaxaErro naming the key but not the value. A double quote is refused in every
// case, line breaks only when quebras is set.
void TKitTEFDestaxaTransacaoClass::Verificar(const std::string& chave, const std::string& valor, bool quebras)
{
    // No escape exists: a quote ends the value, a line break starts a key.
    if (valor.find('"') != std::string::npos ||
        (quebras && (valor.find('\r') != std::string::npos || valor.find('\n') != std::string::npos)))
        throw EKitTEFDestaxaErro("Valor inválido para " + chave + ": aspas e quebras de linha não são aceitas.");
}

void TKitTEFDestaxaTransacaoClass::GravarLinha(std::vector<std::string>& linhas, const std::string& chave,
                                               const std::string& valor, bool variasLinhas) const
{
    // What is sent may not break its line; an answer's own texts (receipts,
    // collect messages) are kept over several lines as they came.
    Verificar(chave, valor, fValoresDeEnvio && !variasLinhas);
    // The CR LF at the end is added by AsString. One entry may itself contain line breaks, as
    // receipts do.
    linhas.push_back(chave + "=\"" + valor + "\"");
}

void TKitTEFDestaxaTransacaoClass::GravarChaves(std::vector<std::string>& linhas,
                                                const std::vector<TKitTEFDestaxaChave>& chaves) const
{
    for (const TKitTEFDestaxaChave& c : chaves) {
        auto it = fValores.find(c.Nome);
        if (it == fValores.end()) continue;
        const ValorCampo& v = it->second;
        switch (c.Tipo) {
        case T::Texto:
            if (!v.texto.empty()) GravarLinha(linhas, c.Nome, v.texto);
            break;
        case T::Inteiro:
            // Zero is a real value for an integer and is written; only negatives, such as the -1
            // of an unset key, are left out.
            if (v.inteiro >= 0) GravarLinha(linhas, c.Nome, std::to_string(v.inteiro));
            break;
        case T::Valor:
            // Unlike integers, an amount of zero is left out along with the unset -1.
            if (v.valor > 0) {
                char b[64];
                std::snprintf(b, sizeof b, "%.2f", v.valor);
                // snprintf follows the C locale and may print a decimal comma, while the message
                // carries a point: 1234.5 goes out as "1234.50" either way.
                GravarLinha(linhas, c.Nome, pdv::ReplaceAll(b, ",", "."));
            }
            break;
        case T::DataHora:
            if (v.data > 0) GravarLinha(linhas, c.Nome, pdv::FormatBrDateTime(v.data));
            break;
        case T::Enumerado:
            // Guards the index below and leaves out 0, the none member.
            if (v.enumerado >= 1 && v.enumerado <= int(c.Tabela->size()))
                GravarLinha(linhas, c.Nome, (*c.Tabela)[size_t(v.enumerado - 1)]);
            break;
        }
    }
}

// The first line with the key wins. The split is at the first '=', so the value may hold others:
// loja="12=3" gives 12=3. All double quotes are removed but blanks are kept. A missing key and an
// empty value both give an empty text, and a value over several lines yields just its first;
// ValorMultilinha reads those whole.
std::string TKitTEFDestaxaTransacaoClass::LerTexto(const std::vector<std::string>& linhas, const std::string& chave)
{
    for (const std::string& l : linhas) {
        const auto p = l.find('=');
        if (p == std::string::npos) continue;
        if (!pdv::SameText(pdv::Trim(std::string_view(l).substr(0, p)), chave)) continue;
        return pdv::ReplaceAll(l.substr(p + 1), "\"", "");
    }
    return {};
}

int64_t TKitTEFDestaxaTransacaoClass::LerInteiro(const std::vector<std::string>& linhas, const std::string& chave)
{
    const std::string t = pdv::Trim(LerTexto(linhas, chave));
    if (t.empty()) return -1;
    try {
        size_t fim = 0;
        const long long v = std::stoll(t, &fim);
        // The whole text must be a number: for "12a" stoll stops at 2 of 3 characters and the
        // result is -1. Text that is no number, or too large a one, throws and also ends as -1.
        return fim == t.size() ? v : -1;
    } catch (...) {
        return -1;
    }
}

double TKitTEFDestaxaTransacaoClass::LerValor(const std::vector<std::string>& linhas, const std::string& chave)
{
    // Both decimal signs are accepted, so "10,50" gives 10.5. A thousands separator is not:
    // "1.234,56" becomes "1.234.56", parsing stops at the second point and the result is -1.
    const std::string t = pdv::ReplaceAll(pdv::Trim(LerTexto(linhas, chave)), ",", ".");
    if (t.empty()) return -1;
    try {
        size_t fim = 0;
        const double v = std::stod(t, &fim);
        // stod also accepts words such as "inf" and "nan", which must not become amounts.
        return fim == t.size() && std::isfinite(v) ? v : -1;
    } catch (...) {
        return -1;
    }
}

TDateTime TKitTEFDestaxaTransacaoClass::LerDataHora(const std::vector<std::string>& linhas, const std::string& chave)
{
    std::string t = pdv::Trim(LerTexto(linhas, chave));
    // Anything after the 19 characters of dd/mm/yyyy hh:mm:ss, such as a fraction of a second, is
    // cut off.
    if (t.size() >= 20) t.resize(19);
    // The length is tested first, which makes the three indexed reads valid. A text of another
    // shape counts as no date and gives 0.
    if (t.size() != 19 || t[2] != '/' || t[5] != '/' || t[10] != ' ') return 0;
    const auto d = pdv::ParseDateTime(t);
    return d ? *d : 0;
}

void TKitTEFDestaxaTransacaoClass::LerChaves(const std::vector<std::string>& linhas,
                                             const std::vector<TKitTEFDestaxaChave>& chaves)
{
    for (const TKitTEFDestaxaChave& c : chaves) {
        // Each key of the table is overwritten, and one not in the text gets its unset value, so
        // nothing of an earlier message stays in the slot read.
        ValorCampo& v = fValores[c.Nome];
        switch (c.Tipo) {
        case T::Texto: v.texto = LerTexto(linhas, c.Nome); break;
        case T::Inteiro: v.inteiro = LerInteiro(linhas, c.Nome); break;
        case T::Valor: v.valor = LerValor(linhas, c.Nome); break;
        case T::DataHora: v.data = LerDataHora(linhas, c.Nome); break;
        case T::Enumerado: {
            const std::string t = LerTexto(linhas, c.Nome);
            // The match is exact and is neither trimmed nor case-folded; a text not in the table
            // leaves 0, the same as a missing key.
            v.enumerado = 0;
            for (size_t i = 0; i < c.Tabela->size(); ++i)
                if ((*c.Tabela)[i] == t) v.enumerado = int(i) + 1;
            break;
        }
        }
    }
}

void TKitTEFDestaxaTransacaoClass::LimparChaves(const std::vector<TKitTEFDestaxaChave>& chaves,
                                                const std::vector<std::string>& menos)
{
    for (const TKitTEFDestaxaChave& c : chaves) {
        bool manter = false;
        for (const std::string& m : menos) manter = manter || m == c.Nome;
        // A key in menos is skipped only if it already has an entry, so after the call every key
        // of the table has one.
        if (manter && fValores.count(c.Nome)) continue;
        // Resets all the slots of the key, not just the one of its kind.
        fValores[c.Nome] = ValorCampo{};
    }
}

std::string TKitTEFDestaxaTransacaoClass::ValorMultilinha(const std::string& texto, const std::string& chave)
{
    const auto p = texto.find(chave);
    if (p == std::string::npos) return {};
    // The 2 skips the equals sign and the opening quote. For "transacao_comprovante_1via", 26
    // characters, found at 0, the value starts at 28.
    const size_t inicio = p + chave.size() + 2;
    // A text cut right after the key would otherwise make substr throw.
    if (inicio > texto.size()) return {};
    const auto fim = texto.find('"', inicio);
    // Without a closing quote the rest of the text is taken.
    return texto.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
}

void TKitTEFDestaxaTransacaoClass::GravarCampos(std::vector<std::string>& linhas) const { GravarChaves(linhas, kChavesBase); }

// The raw text is not needed here; derived classes use it for values that span lines.
void TKitTEFDestaxaTransacaoClass::LerCampos(const std::vector<std::string>& linhas, const std::string&)
{
    LerChaves(linhas, kChavesBase);
}

// The two kept keys survive a direct Clear. In SetAsString they do not, as LerCampos then
// overwrites every base key.
void TKitTEFDestaxaTransacaoClass::Clear() { LimparChaves(kChavesBase, {"sequencial", "transacao_binario"}); }

std::string TKitTEFDestaxaTransacaoClass::AsString() const
{
    std::vector<std::string> linhas;
    // If a value is refused, the exception leaves before any text is returned, so no partial
    // message comes out.
    GravarCampos(linhas);
    std::string r;
    for (const std::string& l : linhas) r += l + "\r\n";
    return r;
}

void TKitTEFDestaxaTransacaoClass::SetAsString(const std::string& texto)
{
    if (texto.empty()) return;
    // Must come before LerCampos, which replaces a receipt only when the text has one; without it
    // the receipt of the previous answer would remain.
    Clear();
    LerCampos(DividirLinhas(texto), texto);
}

// ---- request ---------------------------------------------------------------

TKitTEFDestaxaTransacaoRequisicao::TKitTEFDestaxaTransacaoRequisicao()
{
    fValoresDeEnvio = true;
    // Calls LimparChaves and not Clear because the base constructor has already prepared the base
    // keys, and only this class's own are still absent.
    LimparChaves(kChavesRequisicao);
}

void TKitTEFDestaxaTransacaoRequisicao::GravarCampos(std::vector<std::string>& linhas) const
{
    GravarChaves(linhas, kChavesBase);
    GravarChaves(linhas, kChavesRequisicao);
}

void TKitTEFDestaxaTransacaoRequisicao::Clear()
{
    // The base part keeps "sequencial", so a cleared request still has its number.
    TKitTEFDestaxaTransacaoClass::Clear();
    LimparChaves(kChavesRequisicao);
    transacao_vendedor.clear();
}

void TKitTEFDestaxaTransacaoRequisicao::Setaplicacao_tela(const std::string& v)
{
    // 32 characters, not bytes.
    std::string r;
    size_t n = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        // In UTF-8 the bytes after the first of a character have the form 10xxxxxx and are not
        // counted. The loop stops at the first byte of the 33rd character, so the 32nd is never
        // cut in half: 32 letters of two bytes each are kept as 64 bytes.
        if ((static_cast<unsigned char>(v[i]) & 0xC0) != 0x80 && n++ == 32) break;
        r += v[i];
    }
    SetTexto("aplicacao_tela", r);
}

// ---- answer ----------------------------------------------------------------

TKitTEFDestaxaTransacaoResposta::TKitTEFDestaxaTransacaoResposta() { LimparChaves(kChavesResposta); }

void TKitTEFDestaxaTransacaoResposta::GravarCampos(std::vector<std::string>& linhas) const
{
    GravarChaves(linhas, kChavesBase);
    GravarChaves(linhas, kChavesResposta);
    if (!transacao_comprovante_1via.empty())
        GravarLinha(linhas, "transacao_comprovante_1via", Juntar(transacao_comprovante_1via, "\r\n"), true);
    if (!transacao_comprovante_2via.empty())
        GravarLinha(linhas, "transacao_comprovante_2via", Juntar(transacao_comprovante_2via, "\r\n"), true);
    const int64_t resposta = Inteiro("transacao_resposta");
    // An unset answer number (-1) is never written. Zero is written only outside a collect step:
    // with collect sequence 3 a 0 is left out and a 5 is written, while with sequence -1 the 0 is
    // written too.
    if ((automacao_coleta_sequencial <= 0 || resposta > 0) && resposta >= 0)
        GravarLinha(linhas, "transacao_resposta", std::to_string(resposta));
    // Zero can be left out without loss, because LerCampos reads a missing "estado" as 0.
    if (estado.Value != 0) GravarLinha(linhas, "estado", std::to_string(estado.Value));
}

void TKitTEFDestaxaTransacaoResposta::LerCampos(const std::vector<std::string>& linhas, const std::string& texto)
{
    LerChaves(linhas, kChavesBase);
    LerChaves(linhas, kChavesResposta);
    // Stored by hand because no table lists this key; Clear has to reset it by hand for the same
    // reason.
    SetInteiro("transacao_resposta", LerInteiro(linhas, "transacao_resposta"));
    automacao_coleta_sequencial = LerInteiro(linhas, "automacao_coleta_sequencial");
    const int64_t e = LerInteiro(linhas, "estado");
    // Clamped to the byte's range: 300 becomes 255 and a missing key (-1) becomes 0. A plain cast
    // would wrap 256 to 0 and lose every state bit.
    estado.Value = uint8_t(e < 0 ? 0 : e > 255 ? 255 : e);
    // Set by any read, even of an answer with no "estado" line; Value is then 0. Clear resets
    // neither of the two.
    TemEstado = true;
    // The receipts span several lines between their quotes.
    for (auto [chave, lista] : {std::pair{"transacao_comprovante_1via", &transacao_comprovante_1via},
                                std::pair{"transacao_comprovante_2via", &transacao_comprovante_2via}}) {
        // Taken from the raw text, since in linhas the receipt is already split and LerTexto would
        // return only its first line.
        const std::string v = ValorMultilinha(texto, chave);
        if (!v.empty()) *lista = DividirLinhas(v);
    }
}

void TKitTEFDestaxaTransacaoResposta::Clear()
{
    TKitTEFDestaxaTransacaoClass::Clear();
    LimparChaves(kChavesResposta);
    transacao_comprovante_1via.clear();
    transacao_comprovante_2via.clear();
    SetInteiro("transacao_resposta", -1);
    // Has to go back to -1 with the answer number, as GravarCampos weighs the two together.
    automacao_coleta_sequencial = -1;
}

// ---- collect step ----------------------------------------------------------

TKitTEFDestaxaAutomacaoColeta::TKitTEFDestaxaAutomacaoColeta() { LimparChaves(kChavesColeta); }

void TKitTEFDestaxaAutomacaoColeta::GravarCampos(std::vector<std::string>& linhas) const
{
    // The operator's answer to a collect step goes to the service.
    Verificar("automacao_coleta_informacao", Texto("automacao_coleta_informacao"), true);
    TKitTEFDestaxaTransacaoResposta::GravarCampos(linhas);
    GravarChaves(linhas, kChavesColeta);
}

void TKitTEFDestaxaAutomacaoColeta::LerCampos(const std::vector<std::string>& linhas, const std::string& texto)
{
    TKitTEFDestaxaTransacaoResposta::LerCampos(linhas, texto);
    LerChaves(linhas, kChavesColeta);
    // The number lives twice: GravarChaves writes the one in fValores, while the member decides
    // whether "transacao_resposta" is written. Setting one by hand does not change the other.
    automacao_coleta_sequencial = Inteiro("automacao_coleta_sequencial");
    // LerChaves has stored only the first line of the message, so the full text is read again
    // here.
    std::string m = ValorMultilinha(texto, "automacao_coleta_mensagem");
    // For QR code data the single-line reading is used: it runs to the end of the line and drops
    // quotes, where ValorMultilinha would stop at the first quote inside the data.
    if (m.find("QRCODE") != std::string::npos) m = LerTexto(linhas, "automacao_coleta_mensagem");
    // An empty result keeps what LerChaves stored.
    if (!m.empty()) SetTexto("automacao_coleta_mensagem", m);
}

void TKitTEFDestaxaAutomacaoColeta::Clear()
{
    TKitTEFDestaxaTransacaoResposta::Clear();
    // Also returns the stored collect sequence to -1, in step with the member that the inherited
    // Clear has just reset.
    LimparChaves(kChavesColeta);
}

}  // namespace pdv::tef
