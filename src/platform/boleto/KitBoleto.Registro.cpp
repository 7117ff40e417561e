// TKitBoleto: registration of the titles at the bank's web service.
//
// The exchange, for each title of the list:
//   POST <URLToken>      Authorization: Basic base64(client id:client secret)
//                        grant_type=client_credentials
//                        -> {"access_token": "..."}        (once per call)
//   POST <URLRegistro>   Authorization: Bearer <token>, X-Application-Key:
//                        <user key>; the title as JSON (CorpoRegistro)
//                        -> the answer (LerRetornoRegistro): 2xx without
//                           rejections is a registration, anything else a
//                           refusal with its rejections.
// Answer members (all optional; dates ISO "yyyy-mm-dd", money as a decimal
// number or text with a point):
//   codigo_retorno, mensagem_retorno, origem_retorno,
//   rejeicoes: [{campo, codigo, versao, mensagem, ocorrencia, valor}],
//   header: {versao, autenticacao, usuario_servico, usuario, operacao, indice,
//            sistema_origem, agencia, id_origem, data_hora, id_processo},
//   dados: {excecao}, controle_negocial: {origem_retorno, nsu},
//   comprovante: {data, hora},
//   id_boleto: {codigo_barras, linha_digitavel, nosso_numero, url},
//   consulta_boleto: {numero_documento, data_vencimento, valor},
//   titulo: {vencimento_titulo, tipo_carteira_titulo, nosso_numero, ...}
//
// Look-up of a title written down as sent with no answer kept:
//   GET <URLRegistro>/<our number, digits>   same headers as the posting
//                        -> 200: the bank's copy, as the registration's answer
//                           404 with a JSON body: the bank does not know it
//
// The record of each title (RegistroBoleto_<bank>_<agency>_<account>_<our
// number>.json in DirLogRegistro, 0600):
//   {situacao: "enviando" | "registrado" | "recusado", nosso_numero,
//    numero_documento, valor, data_vencimento, momento, codigo_barras,
//    linha_digitavel, resposta: {status, corpo}}
#include "platform/boleto/KitBoleto.h"
#include "platform/host/PrivateFiles.h"
#include "platform/kit/KitJson.h"
#include "platform/kit/KitStr.h"
#include "platform/net/HttpClient.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <algorithm>

namespace pdv::boleto {

namespace {

using nlohmann::json;

// Trimmed here, so a member holding only blanks reads as empty, which the callers treat the same
// as absent.
QString texto(const json& o, const char* chave) { return QString::fromStdString(pdv::TextoJson(o, chave)).trimmed(); }

// A member that is missing or not an object comes back as one shared empty object, so the readers
// can look up nested members without checking each level. The result is a reference into the given
// value and must not outlive it.
const json& membro(const json& o, const char* chave)
{
    static const json vazio = json::object();
    const auto it = o.find(chave);
    return it != o.end() && it->is_object() ? *it : vazio;
}

QDate dataIso(const json& o, const char* chave)
{
    // Only the first ten characters count, so "2024-05-31T10:20:30" reads as 2024-05-31. Text that
    // is no date gives an invalid QDate rather than an error; whoever needs the date has to
    // compare or check it.
    return QDate::fromString(texto(o, chave).left(10), Qt::ISODate);
}

// Absent or empty: nothing; present but not a decimal number: the answer
// cannot be read (a value is never guessed).
std::optional<Currency> dinheiro(const json& o, const char* chave)
{
    const QString t = texto(o, chave);
    if (t.isEmpty()) return std::nullopt;
    const auto v = Currency::parse(t.toStdString());
    if (!v) throw BoletoError(QStringLiteral("Resposta do banco com valor ilegível em \"%1\".").arg(QString::fromLatin1(chave)).toStdString());
    return v;
}

// Only an absent or empty amount becomes zero; one that is present but unreadable still throws
// through dinheiro.
Currency dinheiroOuZero(const json& o, const char* chave) { return dinheiro(o, chave).value_or(Currency()); }

QString digitos(const QString& t) { return QString::fromStdString(pdv::OnlyNumber(t.toStdString())); }

// Our number as a number: banks pad it with zeros on the left.
QString semZerosAEsquerda(const QString& t)
{
    // The last digit is kept even when it is zero: "00012300" gives "12300" and "000" gives "0".
    // An empty result therefore means that there was no digit at all, which arquivoAnotacao and
    // ConfereRetornoRegistro both rely on.
    QString d = digitos(t);
    while (d.size() > 1 && d.front() == u'0') d.remove(0, 1);
    return d;
}

QString dataJson(const QDate& d) { return d.isValid() ? d.toString(Qt::ISODate) : QString(); }

// Money travels as text rounded to cents, with a point whatever the locale, so no JSON number in
// binary floating point can alter it. Currency::parse reads the same form back from the record.
std::string valorJson(Currency v) { return v.round2().toString(2, '.'); }

const char* codigoMora(TKitCodigoMora c)
{
    // There is no default case, so a compiler can warn when an enumerator is added without a name.
    // cjIsento leaves the switch and shares the final return.
    switch (c) {
    case TKitCodigoMora::cjValorDia: return "valor_dia";
    case TKitCodigoMora::cjTaxaMensal: return "taxa_mensal";
    case TKitCodigoMora::cjIsento: break;
    }
    return "isento";
}

std::string u8(const QString& t) { return t.toStdString(); }

const char* nomeSituacao(TKitSituacaoRegistro s)
{
    // These words are the ones LerAnotacaoRegistro accepts; change both together, or records
    // already on disk stop being readable. The fallback is the cautious state, since a title read
    // back as "enviando" makes the next run ask the bank first.
    switch (s) {
    case TKitSituacaoRegistro::srRegistrado: return "registrado";
    case TKitSituacaoRegistro::srRecusado: return "recusado";
    case TKitSituacaoRegistro::srEnviando: break;
    }
    return "enviando";
}

// Our number is unique for one payee account at one bank.
QString arquivoAnotacao(const TKitBoleto& b, const TKitTitulo& t)
{
    // The zeros are stripped so that "000123" and "123" lead to the same record. Were they two
    // files, the second spelling would look like a title never sent and would be posted again.
    const QString nosso = semZerosAEsquerda(t.NossoNumero);
    if (nosso.isEmpty())
        throw BoletoError(QStringLiteral("O boleto %1 não tem nosso número; ele não foi enviado ao banco.")
                              .arg(t.NumeroDocumento)
                              .toStdString());
    // For bank 1, agency "1234", account "5678-9" and our number "000123" the name is
    // RegistroBoleto_001_1234_56789_123.json. Keeping digits only also means that no path
    // separator from the configuration can enter the name. Changing this pattern orphans the
    // existing records, and their titles would be sent again.
    const QString nome = QStringLiteral("RegistroBoleto_%1_%2_%3_%4.json")
                             .arg(b.Banco.Numero(), 3, 10, QChar(u'0'))
                             .arg(digitos(b.Cedente.Agencia), digitos(b.Cedente.Conta), nosso);
    return QDir(b.DirLogRegistro.trimmed()).filePath(nome);
}

// Nothing when the title was never written down.
std::optional<TKitAnotacaoRegistro> lerAnotacao(const QString& arquivo)
{
    // Only a file that does not exist counts as never written down. One that exists but cannot be
    // opened, is too large or does not parse throws, because taking it for absent could register
    // the title twice.
    QFile f(arquivo);
    if (!f.exists()) return std::nullopt;
    // A record is a few hundred bytes; anything much larger is not one.
    constexpr qint64 kMaximo = 1 << 20;
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaximo)
        throw BoletoError(QStringLiteral("Não foi possível ler a anotação de registro %1; o boleto não foi enviado.")
                              .arg(arquivo)
                              .toStdString());
    const QByteArray dados = f.read(kMaximo);
    try {
        return LerAnotacaoRegistro(std::string_view(dados.constData(), std::size_t(dados.size())));
    } catch (const BoletoError& e) {
        // The inner message ends in a full stop; chopped(1) removes it so that the file name and
        // the rest of the sentence can follow.
        throw BoletoError(QStringLiteral("%1 (%2); o boleto não foi enviado.")
                              .arg(QString::fromUtf8(e.what()).chopped(1), arquivo)
                              .toStdString());
    }
}

// Builds the record from the title as it is now, plus the bank's answer when there is one. The
// "enviando" record is made without r, since at that point nothing has been answered; the other
// two states need r, because their "resposta" is read back later.
TKitAnotacaoRegistro anotacao(const TKitTitulo& t, TKitSituacaoRegistro s, const TKitRetornoWeb* r = nullptr)
{
    TKitAnotacaoRegistro a;
    a.Situacao = s;
    a.NossoNumero = t.NossoNumero;
    a.NumeroDocumento = t.NumeroDocumento;
    a.Valor = t.ValorDocumento;
    a.Vencimento = t.Vencimento;
    a.Momento = QDateTime::currentDateTime();
    if (r) {
        a.CodigoBarras = r->IDBoleto.Codigo_Barras;
        a.LinhaDigitavel = r->IDBoleto.Linha_Digitavel;
        // The codes of id_boleto come first; those of titulo only fill what is still empty.
        if (r->TituloRet) {
            if (a.CodigoBarras.isEmpty()) a.CodigoBarras = r->TituloRet->codigo_barras;
            if (a.LinhaDigitavel.isEmpty()) a.LinhaDigitavel = r->TituloRet->numero_linha_digitavel;
        }
        a.HTTP_Result = r->HTTP_Result;
        a.JSON = r->JSON;
    }
    return a;
}

// Nothing when written; else the file and what went wrong.
std::optional<QString> anotar(const QString& arquivo, const TKitAnotacaoRegistro& a)
{
    // The failure is returned, not thrown, because its meaning depends on the moment: before the
    // posting the title was not sent, after it the bank has already registered or refused it. Each
    // caller words its own message.
    QString erro;
    if (pdv::host::writePrivateFileDurable(arquivo, QByteArray::fromStdString(CorpoAnotacaoRegistro(a)), &erro))
        return std::nullopt;
    return arquivo + QStringLiteral(" (") + erro + u')';
}

QString naoCorresponde(const TKitTitulo& t, const QString& motivo)
{
    return QStringLiteral("A resposta do banco não corresponde ao boleto %1 (%2); ela não foi aceita.")
        .arg(t.NumeroDocumento, motivo);
}

}  // namespace

std::string CorpoAnotacaoRegistro(const TKitAnotacaoRegistro& a)
{
    json o = {
        {"situacao", nomeSituacao(a.Situacao)},
        {"nosso_numero", u8(a.NossoNumero)},
        {"numero_documento", u8(a.NumeroDocumento)},
        {"valor", valorJson(a.Valor)},
        {"data_vencimento", u8(dataJson(a.Vencimento))},
        {"momento", u8(a.Momento.toString(Qt::ISODate))},
        {"codigo_barras", u8(a.CodigoBarras)},
        {"linha_digitavel", u8(a.LinhaDigitavel)},
    };
    // The answer is written only for the states that have one, and LerAnotacaoRegistro demands it
    // for exactly those states.
    if (a.Situacao != TKitSituacaoRegistro::srEnviando)
        o["resposta"] = {{"status", a.HTTP_Result}, {"corpo", u8(a.JSON)}};
    // By default dump throws on invalid UTF-8. With replace, a bad byte becomes a replacement
    // character, so odd text cannot stop a record from being written after the bank has already
    // acted.
    return o.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

TKitAnotacaoRegistro LerAnotacaoRegistro(std::string_view corpo)
{
    // Every failure here raises this one message; lerAnotacao catches it and adds the file name.
    // The state, the amount and the stored answer are checked strictly, while unreadable dates
    // merely stay invalid.
    const auto ilegivel = [] { return BoletoError("Anotação de registro de boleto ilegível."); };
    const std::optional<json> lido = pdv::LerJson(corpo);
    if (!lido || !lido->is_object()) throw ilegivel();
    const json& o = *lido;
    TKitAnotacaoRegistro a;
    const QString situacao = texto(o, "situacao");
    if (situacao == QLatin1String("enviando")) a.Situacao = TKitSituacaoRegistro::srEnviando;
    else if (situacao == QLatin1String("registrado")) a.Situacao = TKitSituacaoRegistro::srRegistrado;
    else if (situacao == QLatin1String("recusado")) a.Situacao = TKitSituacaoRegistro::srRecusado;
    else throw ilegivel();
    a.NossoNumero = texto(o, "nosso_numero");
    a.NumeroDocumento = texto(o, "numero_documento");
    const auto valor = Currency::parse(texto(o, "valor").toStdString());
    if (!valor) throw ilegivel();
    a.Valor = *valor;
    a.Vencimento = dataIso(o, "data_vencimento");
    a.Momento = QDateTime::fromString(texto(o, "momento"), Qt::ISODate);
    a.CodigoBarras = texto(o, "codigo_barras");
    a.LinhaDigitavel = texto(o, "linha_digitavel");
    // An answered title must carry an integer status and a non-empty body, since EnviarBoleto
    // feeds both back to LerRetornoRegistro instead of calling the bank. The body is taken without
    // texto, so it is not trimmed here.
    if (a.Situacao != TKitSituacaoRegistro::srEnviando) {
        const json& r = membro(o, "resposta");
        const auto st = r.find("status");
        if (st == r.end() || !st->is_number_integer()) throw ilegivel();
        a.HTTP_Result = st->get<long>();
        a.JSON = QString::fromStdString(pdv::TextoJson(r, "corpo"));
        if (a.JSON.isEmpty()) throw ilegivel();
    }
    return a;
}

std::optional<TKitRetornoWeb> LerRetornoConsulta(std::string_view corpo, long statusHttp)
{
    // The three outcomes steer EnviarBoleto: nothing means the bank lacks the title and it may be
    // posted, a value means it is there, and an exception means the question stayed open, so
    // nothing may be sent.
    if (statusHttp == 404) {
        const std::optional<json> lido = pdv::LerJson(corpo);
        if (lido && lido->is_object()) return std::nullopt;
        // A 404 that is no answer of the service (a page of a proxy, a wrong
        // address) does not say the bank lacks the title.
        throw BoletoError("A consulta do boleto ao banco respondeu com o status HTTP 404 sem resposta do serviço.");
    }
    TKitRetornoWeb r = LerRetornoRegistro(corpo, statusHttp);
    if (r.Recusado()) {
        // The reason is the first rejection's message if there are rejections, otherwise the
        // general message. If the chosen one is empty the status stands in, so a 500 answered with
        // {} ends in "status HTTP 500".
        QString motivo = r.ListaRejeicao.empty() ? r.Msg_Retorno : r.ListaRejeicao.front().Mensagem;
        if (motivo.isEmpty()) motivo = QStringLiteral("status HTTP ") + QString::number(r.HTTP_Result);
        throw BoletoError((QStringLiteral("O banco não respondeu à consulta do boleto: ") + motivo).toStdString());
    }
    return r;
}

std::string CorpoRegistro(const TKitBoleto& b, const TKitTitulo& t, bool indicadorPix)
{
    // An unset date is sent as JSON null, not as an empty text, so optional dates such as discount
    // or protest keep their member in the body.
    const auto data = [](const QDate& d) { return d.isValid() ? json(u8(dataJson(d))) : json(nullptr); };
    // Documents and the postal code are reduced to digits, while our number goes as the title
    // holds it, with any zeros on the left. Nested brace lists of name and value pairs become JSON
    // objects, so a pair added here needs its own braces.
    json corpo = {
        {"numero_documento", u8(t.NumeroDocumento)},
        {"nosso_numero", u8(t.NossoNumero)},
        {"data_emissao", data(t.DataDocumento)},
        {"data_vencimento", data(t.Vencimento)},
        {"valor", valorJson(t.ValorDocumento)},
        {"especie", u8(t.EspecieDoc)},
        {"aceite", t.Aceite ? "S" : "N"},
        {"carteira", u8(t.Carteira)},
        {"beneficiario",
         {{"documento", u8(digitos(b.Cedente.CNPJCPF))},
          {"agencia", u8(b.Cedente.Agencia.trimmed())},
          {"conta", u8(b.Cedente.Conta.trimmed())},
          {"convenio", u8(b.Cedente.Convenio.trimmed())}}},
        {"pagador",
         {{"nome", u8(t.Sacado.NomeSacado)},
          {"documento", u8(digitos(t.Sacado.CNPJCPF))},
          {"endereco", u8(t.Sacado.Logradouro)},
          {"numero", u8(t.Sacado.Numero)},
          {"bairro", u8(t.Sacado.Bairro)},
          {"cidade", u8(t.Sacado.Cidade)},
          {"uf", u8(t.Sacado.UF)},
          {"cep", u8(digitos(t.Sacado.CEP))}}},
        {"juros", {{"codigo", codigoMora(t.CodigoMora)}, {"valor", valorJson(t.ValorMoraJuros)}, {"data", data(t.DataMoraJuros)}}},
        {"desconto", {{"valor", valorJson(t.ValorDesconto)}, {"data", data(t.DataDesconto)}}},
        {"abatimento", {{"valor", valorJson(t.ValorAbatimento)}, {"data", data(t.DataAbatimento)}}},
        {"multa", {{"percentual", valorJson(Currency::fromDouble(t.PercentualMulta))}}},
        {"protesto", {{"data", data(t.DataProtesto)}}},
        {"instrucoes", json::array({u8(t.Instrucao1), u8(t.Instrucao2)})},
        {"pagamento_parcial", {{"quantidade", t.QtdePagamentoParcial}, {"valor_divergente", t.ValorDivergenteAceito}}},
        {"indicador_pix", indicadorPix ? "S" : "N"},
    };
    return corpo.dump();
}

TKitRetornoWeb LerRetornoRegistro(std::string_view corpo, long statusHttp)
{
    // An exception means that the body is not a JSON object, and its message names the status when
    // that is outside 2xx. A JSON object with an error status does not throw for that reason: it
    // is returned with its status, and the caller asks Recusado().
    const std::optional<json> lido = pdv::LerJson(corpo);
    if (!lido || !lido->is_object()) {
        if (statusHttp < 200 || statusHttp > 299)
            throw BoletoError(QStringLiteral("O serviço de registro de boletos respondeu com o status HTTP %1.")
                                  .arg(statusHttp)
                                  .toStdString());
        throw BoletoError("Resposta do serviço de registro de boletos ilegível.");
    }
    const json& o = *lido;
    TKitRetornoWeb r;
    r.HTTP_Result = statusHttp;
    // The parsed answer is written out again on one line. This is the text that goes into the
    // record as "corpo" and comes back through this same function on a later run, so whatever is
    // read below must also be readable from it.
    r.JSON = QString::fromStdString(o.dump(-1, ' ', false, json::error_handler_t::replace));
    r.Cod_Retorno = texto(o, "codigo_retorno");
    r.Msg_Retorno = texto(o, "mensagem_retorno");
    r.Ori_Retorno = texto(o, "origem_retorno");
    // A "rejeicoes" that is not an array is passed over, as are entries that are not objects;
    // members missing from an entry are left to texto.
    if (const auto it = o.find("rejeicoes"); it != o.end() && it->is_array()) {
        for (const json& j : *it) {
            if (!j.is_object()) continue;
            r.ListaRejeicao.push_back({texto(j, "campo"), texto(j, "codigo"), texto(j, "versao"), texto(j, "mensagem"),
                                       texto(j, "ocorrencia"), texto(j, "valor")});
        }
    }
    const json& h = membro(o, "header");
    r.Header.Versao = texto(h, "versao");
    r.Header.Autenticacao = texto(h, "autenticacao");
    r.Header.Usuario_Servico = texto(h, "usuario_servico");
    r.Header.Usuario = texto(h, "usuario");
    r.Header.Operacao = texto(h, "operacao");
    r.Header.Indice = texto(h, "indice");
    r.Header.Sistema_Origem = texto(h, "sistema_origem");
    r.Header.Agencia = texto(h, "agencia");
    r.Header.ID_Origem = texto(h, "id_origem");
    r.Header.ID_Processo = texto(h, "id_processo");
    // Nineteen characters cover the date and time to the second: "2024-05-31T10:20:30.125-03:00"
    // is read as "2024-05-31T10:20:30". The fraction and the offset are dropped, so the value
    // holds the bank's clock reading as it was written.
    r.Header.Data_Hora = QDateTime::fromString(texto(h, "data_hora").left(19), Qt::ISODate);
    r.DadosRet.Excessao = texto(membro(o, "dados"), "excecao");
    const json& cn = membro(o, "controle_negocial");
    r.ControleNegocial.Origem_Retorno = texto(cn, "origem_retorno");
    r.ControleNegocial.NSU = texto(cn, "nsu");
    const json& cp = membro(o, "comprovante");
    r.Comprovante.Data = dataIso(cp, "data");
    r.Comprovante.Hora = texto(cp, "hora");
    const json& id = membro(o, "id_boleto");
    r.IDBoleto.Codigo_Barras = texto(id, "codigo_barras");
    r.IDBoleto.Linha_Digitavel = texto(id, "linha_digitavel");
    r.IDBoleto.Nosso_Numero = texto(id, "nosso_numero");
    r.IDBoleto.URL = texto(id, "url");
    const json& cb = membro(o, "consulta_boleto");
    r.ConsultaBoleto.Numero_Documento = texto(cb, "numero_documento");
    r.ConsultaBoleto.Data_Vencimento = dataIso(cb, "data_vencimento");
    // Kept optional, unlike the amounts of titulo: an absent value must not look like zero,
    // because ConfereRetornoRegistro refuses an answer without it.
    r.ConsultaBoleto.Valor = dinheiro(cb, "valor");
    // TituloRet stays unset unless the answer has a titulo object; both anotacao and
    // ConfereRetornoRegistro test for that before using it.
    if (const auto it = o.find("titulo"); it != o.end() && it->is_object()) {
        const json& t = *it;
        TKitTituloRetorno tr;
        tr.vencimento_titulo = dataIso(t, "vencimento_titulo");
        tr.tipo_carteira_titulo = texto(t, "tipo_carteira_titulo");
        tr.nosso_numero = texto(t, "nosso_numero");
        tr.seu_numero = texto(t, "seu_numero");
        tr.especie = texto(t, "especie");
        tr.codigo_barras = texto(t, "codigo_barras");
        tr.numero_linha_digitavel = texto(t, "numero_linha_digitavel");
        tr.local_pagamento = texto(t, "local_pagamento");
        tr.data_processamento = dataIso(t, "data_processamento");
        tr.data_emissao = dataIso(t, "data_emissao");
        tr.uso_banco = texto(t, "uso_banco");
        tr.valor_titulo = dinheiroOuZero(t, "valor_titulo");
        tr.valor_desconto = dinheiroOuZero(t, "valor_desconto");
        tr.valor_outra_deducao = dinheiroOuZero(t, "valor_outra_deducao");
        tr.valor_juro_multa = dinheiroOuZero(t, "valor_juro_multa");
        tr.valor_outro_acrescimo = dinheiroOuZero(t, "valor_outro_acrescimo");
        tr.valor_total_cobrado = dinheiroOuZero(t, "valor_total_cobrado");
        tr.texto_informacao_cliente_beneficiario = texto(t, "texto_informacao_cliente_beneficiario");
        r.TituloRet = tr;
    }
    return r;
}

std::optional<QString> ConfereRetornoRegistro(const TKitTitulo& t, const TKitRetornoWeb& r)
{
    // An empty barcode passes, as the member is optional. One that is present must be exactly 44
    // digits with no punctuation, and its amount must match: for a title of 123.45, positions
    // 10-19 must read "0000012345", which is 12345 cents.
    const auto barrasDoTitulo = [&](const QString& barras) -> std::optional<QString> {
        if (barras.isEmpty()) return std::nullopt;
        const QString d = digitos(barras);
        if (d.size() != 44 || d != barras) return QStringLiteral("código de barras");
        // Positions 10-19 carry the amount in cents.
        if (d.mid(9, 10).toLongLong() != t.ValorDocumento.toCents()) return QStringLiteral("valor no código de barras");
        return std::nullopt;
    };
    // Our number is mandatory in the answer and is compared without zeros on the left, so
    // "00012345" matches "12345". The function returns the name of the first item that differs,
    // for use in the error message, and nothing when all agree.
    if (semZerosAEsquerda(r.IDBoleto.Nosso_Numero).isEmpty() ||
        semZerosAEsquerda(r.IDBoleto.Nosso_Numero) != semZerosAEsquerda(t.NossoNumero))
        return QStringLiteral("nosso número");
    if (!r.ConsultaBoleto.Valor || r.ConsultaBoleto.Valor->toCents() != t.ValorDocumento.toCents())
        return QStringLiteral("valor");
    // An answer without a due date holds an invalid QDate, which differs from a valid one and is
    // therefore refused as well.
    if (r.ConsultaBoleto.Data_Vencimento != t.Vencimento) return QStringLiteral("vencimento");
    if (auto m = barrasDoTitulo(r.IDBoleto.Codigo_Barras)) return m;
    // Within titulo, our number and the barcode are checked only when present, but the amount and
    // the due date must match: a missing amount was read as zero and so fails for a title with a
    // value.
    if (r.TituloRet) {
        const TKitTituloRetorno& tr = *r.TituloRet;
        if (!tr.nosso_numero.isEmpty() && semZerosAEsquerda(tr.nosso_numero) != semZerosAEsquerda(t.NossoNumero))
            return QStringLiteral("nosso número");
        if (tr.valor_titulo.toCents() != t.ValorDocumento.toCents()) return QStringLiteral("valor");
        if (tr.vencimento_titulo != t.Vencimento) return QStringLiteral("vencimento");
        if (auto m = barrasDoTitulo(tr.codigo_barras)) return m;
        // When both parts of the answer bring a barcode they must be identical; matching the
        // amount alone would let two different codes through.
        if (!tr.codigo_barras.isEmpty() && !r.IDBoleto.Codigo_Barras.isEmpty() && tr.codigo_barras != r.IDBoleto.Codigo_Barras)
            return QStringLiteral("código de barras");
    }
    return std::nullopt;
}

void TKitBoleto::EnviarBoleto(const TKitCredenciaisWeb& cred)
{
    // Cleared before any check, so a call that fails early does not leave the answers of a
    // previous call. Afterwards one answer is added per title handled, in list order; if an
    // exception stops the run, those already added remain.
    RetornoWeb.clear();
    if (WebService.URLToken.trimmed().isEmpty() || WebService.URLRegistro.trimmed().isEmpty())
        throw BoletoError("Endereço do serviço de registro de boletos não configurado ([WebService] URLToken e "
                          "URLRegistro).");
    if (ListadeBoletos.empty()) throw BoletoError("Nenhum boleto na lista para registrar.");
    if (cred.ClientID.isEmpty() || cred.ClientSecret.isEmpty())
        throw BoletoError("Credenciais do serviço de registro de boletos não informadas.");
    // Nothing is asked of the bank that is not written down first.
    if (DirLogRegistro.trimmed().isEmpty())
        throw BoletoError("Pasta das anotações de registro de boletos não configurada (DirLogRegistro).");
    if (!pdv::host::makePrivateDir(DirLogRegistro.trimmed()))
        throw BoletoError(
            QStringLiteral("Não foi possível criar a pasta %1.").arg(DirLogRegistro.trimmed()).toStdString());

    pdv::HttpSettings s;
    s.caFile = WebService.ArquivoCA.toStdString();
    s.timeoutMs = WebService.TimeoutMs;
    // Connecting gets at most 30 seconds, and less when the total is shorter: a timeout of 60000
    // gives 30000, one of 10000 gives 10000.
    s.connectTimeoutMs = std::min(WebService.TimeoutMs, 30000);
    pdv::HttpClient http(s);
    const std::string urlRegistro = WebService.URLRegistro.trimmed().toStdString();
    try {
        // The token is asked for once, when the first title needs the bank.
        pdv::HttpHeaders cab;
        // An empty cab means that no token has been obtained yet. A run in which every title is
        // already registered on record never gets here and so asks for no token.
        const auto acesso = [&]() -> const pdv::HttpHeaders& {
            if (!cab.empty()) return cab;
            const QByteArray basico = (cred.ClientID + u':' + cred.ClientSecret).toUtf8().toBase64();
            const pdv::HttpResponse tok =
                http.post(WebService.URLToken.trimmed().toStdString(), "grant_type=client_credentials",
                          "application/x-www-form-urlencoded", {{"Authorization", "Basic " + basico.toStdString()}});
            // The body is parsed only after a successful status. Any other outcome leaves the
            // token empty and ends in the error below, which reports the status but not the body.
            const std::string token =
                tok.ok() ? pdv::TextoJson(pdv::LerObjetoJson(tok.body), "access_token") : std::string();
            if (token.empty())
                throw BoletoError(QStringLiteral("O banco não forneceu o acesso ao registro de boletos (status HTTP %1).")
                                      .arg(tok.status)
                                      .toStdString());
            cab.emplace_back("Authorization", "Bearer " + token);
            if (!cred.KeyUser.isEmpty()) cab.emplace_back("X-Application-Key", cred.KeyUser.toStdString());
            return cab;
        };
        // The record decides each title's path: "registrado" reuses the stored answer, "enviando"
        // asks the bank, and none or "recusado" goes straight to the posting. A refusal moves on
        // to the next title, while an exception ends the run for the remaining ones too.
        for (TKitTitulo& t : ListadeBoletos) {
            const QString arquivo = arquivoAnotacao(*this, t);
            const std::optional<TKitAnotacaoRegistro> anterior = lerAnotacao(arquivo);
            if (anterior && anterior->Situacao == TKitSituacaoRegistro::srRegistrado) {
                // Registered by an earlier run: its answer, not a second registration.
                TKitRetornoWeb r = LerRetornoRegistro(anterior->JSON.toStdString(), anterior->HTTP_Result);
                if (r.Recusado()) throw BoletoError("Anotação de registro de boleto ilegível.");
                // The stored answer is compared with the title as it is now. If its amount or due
                // date was changed after the registration, the run stops instead of returning an
                // answer for other data.
                if (const auto motivo = ConfereRetornoRegistro(t, r))
                    throw BoletoError(QStringLiteral("O boleto %1 já foi registrado no banco com outros dados (%2); ele "
                                                     "não foi enviado de novo.")
                                          .arg(t.NumeroDocumento, *motivo)
                                          .toStdString());
                RetornoWeb.push_back(std::move(r));
                continue;
            }
            if (anterior && anterior->Situacao == TKitSituacaoRegistro::srEnviando) {
                // Sent by an earlier run that kept no answer: the bank may
                // have registered it, so it is asked before anything is sent.
                const std::string nosso = u8(digitos(t.NossoNumero));
                // Slashes at the end of the configured address are removed so that exactly one
                // separates it from our number.
                std::string url = urlRegistro;
                while (!url.empty() && url.back() == '/') url.pop_back();
                const pdv::HttpResponse resp = http.get(url + "/" + pdv::urlEncode(nosso), acesso());
                // With no value the bank does not know the title, and control falls through to the
                // posting below. LerRetornoConsulta throws on any unclear answer, which keeps the
                // title from being sent while its state is unknown.
                if (std::optional<TKitRetornoWeb> r = LerRetornoConsulta(resp.body, resp.status)) {
                    if (const auto motivo = ConfereRetornoRegistro(t, *r))
                        throw BoletoError(naoCorresponde(t, *motivo).toStdString());
                    // Added before the record is written, so the caller still finds the bank's
                    // answer in RetornoWeb if the writing fails.
                    RetornoWeb.push_back(*r);
                    if (const auto e = anotar(arquivo, anotacao(t, TKitSituacaoRegistro::srRegistrado, &*r)))
                        throw BoletoError(QStringLiteral("O boleto %1 está registrado no banco, mas não foi possível "
                                                         "anotar o registro em %2.")
                                              .arg(t.NumeroDocumento, *e)
                                              .toStdString());
                    continue;
                }
            }
            // The token is obtained before the title is written down as sent. In the other order,
            // a failed login would leave "enviando" on a title that never went out.
            const pdv::HttpHeaders& cabecalhos = acesso();
            // This must succeed before the posting. If the connection then drops or the answer
            // cannot be read, the exception leaves "enviando" on disk, and the next run looks the
            // title up instead of registering it again.
            if (const auto e = anotar(arquivo, anotacao(t, TKitSituacaoRegistro::srEnviando)))
                throw BoletoError(QStringLiteral("Não foi possível anotar o envio do boleto %1 em %2; ele não foi "
                                                 "enviado ao banco.")
                                      .arg(t.NumeroDocumento, *e)
                                      .toStdString());
            const pdv::HttpResponse resp =
                http.post(urlRegistro, CorpoRegistro(*this, t, cred.IndicadorPix), "application/json", cabecalhos);
            TKitRetornoWeb r = LerRetornoRegistro(resp.body, resp.status);
            if (!r.Recusado()) {
                // On a mismatch the record is left as "enviando", so the next run asks the bank
                // again rather than trusting this answer or posting anew.
                if (const auto motivo = ConfereRetornoRegistro(t, r))
                    throw BoletoError(naoCorresponde(t, *motivo).toStdString());
                RetornoWeb.push_back(r);
                if (const auto e = anotar(arquivo, anotacao(t, TKitSituacaoRegistro::srRegistrado, &r)))
                    throw BoletoError(QStringLiteral("O boleto %1 foi registrado no banco, mas não foi possível anotar "
                                                     "o registro em %2.")
                                          .arg(t.NumeroDocumento, *e)
                                          .toStdString());
                continue;
            }
            // Refusals go into RetornoWeb too, so the caller must test each entry with Recusado()
            // and not take its presence for a registration.
            RetornoWeb.push_back(r);
            // A 4xx refusal registered nothing and the title may be sent
            // again; after a 5xx the bank may still have registered it, so
            // it stays written down as sent and the next run asks first.
            if (r.HTTP_Result >= 400 && r.HTTP_Result <= 499) {
                // Reached for 400 to 499 only: a 422 is recorded as "recusado", and the next run
                // posts the title without a look-up. A 503, or a 2xx that carries rejections,
                // skips this and keeps "enviando".
                if (const auto e = anotar(arquivo, anotacao(t, TKitSituacaoRegistro::srRecusado, &r)))
                    throw BoletoError(QStringLiteral("O banco recusou o boleto %1, mas não foi possível anotar a "
                                                     "recusa em %2.")
                                          .arg(t.NumeroDocumento, *e)
                                          .toStdString());
            }
        }
    } catch (const pdv::HttpError& e) {
        // Network failures leave as BoletoError, so callers have one type to catch. Records
        // already written stay as they are, and the next run resumes from them.
        throw BoletoError(std::string("Não foi possível falar com o serviço de registro de boletos: ") + e.what());
    }
}

}  // namespace pdv::boleto
