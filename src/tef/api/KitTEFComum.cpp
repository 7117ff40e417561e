/*
 * Holds a TEF response as sorted "key = value" text lines and converts the values to and from
 * numbers, amounts, dates and binary. Bytes loaded from disk become UTF-8, are split into lines
 * and are then turned into the response's fields. Lookups parse the line they find into one shared
 * line object, so a returned reference shows the latest lookup, not the one that produced it. The
 * file is written from the lines and not from the fields, so a change that must last has to reach
 * the lines. Saving a response works on a copy in which card data is masked or left out.
 */
#include "tef/api/KitTEFComum.h"

#include <QFile>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cstdio>

#include "platform/host/PrivateFiles.h"
#include "platform/host/ArquivoSeguro.h"
#include "platform/kit/KitStr.h"

namespace pdv::tef {

namespace {

// The blanks belong to the separator. The first occurrence splits the line, so a value may itself
// contain " = ".
constexpr std::string_view kSep = " = ";

// Whole decimal text (optional sign, blanks trimmed); nullopt otherwise.
std::optional<int64_t> LerInteiro(std::string_view s)
{
    const std::string_view t = pdv::TrimView(s);
    if (t.empty()) return std::nullopt;
    int64_t v = 0;
    const char* b = t.data();
    const char* e = t.data() + t.size();
    // from_chars accepts a leading '-' but not a '+'.
    if (*b == '+') ++b;
    auto r = std::from_chars(b, e, v);
    // The error code covers text without digits and overflow; the end pointer catches trailing
    // text, as in "12A".
    if (r.ec != std::errc() || r.ptr != e) return std::nullopt;
    return v;
}

std::string Digitos2(int v)
{
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

// Gives -1 when the text is too short, which DataValida and HoraValida then reject. The text must
// be digits only, because stoi throws otherwise; callers pass the result of OnlyNumber.
int Parte(const std::string& d, size_t pos, size_t n)
{
    if (d.size() < pos + n) return -1;
    return std::stoi(d.substr(pos, n));
}

bool DataValida(int y, int m, int d)
{
    // The month is checked before it indexes the table below.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    static const int dias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int max = dias[m - 1];
    // Century years are leap years only when divisible by 400: 2000 has 29 February, 1900 does
    // not.
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) max = 29;
    return d <= max;
}

bool HoraValida(int h, int n, int s) { return h >= 0 && h < 24 && n >= 0 && n < 60 && s >= 0 && s < 60; }

int AnoAtual() { return pdv::DecodeDateTime(pdv::Now()).year; }

// A line break inside a value would split it into two lines on the next load. Each character is
// replaced singly, so CR LF becomes two blanks.
std::string SemQuebras(std::string_view v)
{
    std::string s(v);
    for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    return s;
}

}  // namespace

// Pads both parts to three digits: 899 and 1 give "899-001". A longer Identificacao is kept whole,
// while a longer Sequencia keeps its first three digits, the same width SetLinha reads back.
std::string FormatarChaveTEF(int Identificacao, int Sequencia)
{
    std::string id = std::to_string(Identificacao);
    if (id.size() < 3) id = std::string(3 - id.size(), '0') + id;
    std::string seq = std::to_string(Sequencia);
    if (seq.size() < 3) seq = std::string(3 - seq.size(), '0') + seq;
    else if (seq.size() > 3) seq = seq.substr(0, 3);
    return id + "-" + seq;
}

// ---- TKitInformacao --------------------------------------------------------

int32_t TKitInformacao::AsInteger() const
{
    // Text that is no whole number, or one beyond 32 bits, gives 0 and cannot be told apart from a
    // real zero.
    auto v = LerInteiro(fValor);
    if (!v || *v < INT32_MIN || *v > INT32_MAX) return 0;
    return int32_t(*v);
}

// Zero becomes an empty value, which GravaInformacao treats as "remove the key"; AsInteger reads
// it back as 0.
void TKitInformacao::SetAsInteger(int64_t v) { fValor = v == 0 ? std::string() : std::to_string(v); }

int64_t TKitInformacao::AsInt64() const { return LerInteiro(fValor).value_or(0); }

// The decimals are implied: separators are dropped wherever they stand and the digits are scaled
// by FloatDecimalDigits. With 2 digits, "1234" and "12,34" both give 12.34. Text that cannot be
// read gives zero; ValorLido tells that case apart.
Currency TKitInformacao::AsFloat() const
{
    std::string t = pdv::Trim(fValor);
    t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return c == ',' || c == '.'; }), t.end());
    auto v = LerInteiro(t);
    if (!v) return {};
    const int casas = std::clamp(FloatDecimalDigits, 0, 8);
    int64_t divisor = 1;
    for (int i = 0; i < casas; ++i) divisor *= 10;
    // Four decimals kept; more digits round half away from zero.
    const __int128 num = __int128(*v) * Currency::kScale;
    // The remainder has the sign of the amount, hence one test for each direction. With 6
    // decimals, 150 scales to 1500000; divided by 1000000 that is 1 with remainder 500000, so it
    // rounds to 2, and -150 gives -2.
    const __int128 raw = num / divisor + ((num % divisor) * 2 >= divisor ? 1 : 0) - ((num % divisor) * 2 <= -divisor ? 1 : 0);
    if (raw > INT64_MAX || raw < INT64_MIN) return {};
    return Currency::fromRaw(int64_t(raw));
}

// Tells whether a zero from AsFloat is genuine: false for text that is no number or an amount too
// large. An empty value counts as read.
bool TKitInformacao::ValorLido() const
{
    std::string t = pdv::Trim(fValor);
    if (t.empty()) return true;
    t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return c == ',' || c == '.'; }), t.end());
    const auto v = LerInteiro(t);
    if (!v) return false;
    const int casas = std::clamp(FloatDecimalDigits, 0, 8);
    int64_t divisor = 1;
    for (int i = 0; i < casas; ++i) divisor *= 10;
    const __int128 raw = __int128(*v) * Currency::kScale / divisor;
    return raw <= INT64_MAX && raw >= INT64_MIN;
}

void TKitInformacao::SetAsFloat(Currency v)
{
    const int casas = std::clamp(FloatDecimalDigits, 0, 4);
    const int64_t n = v.rounded(casas, pdv::Rounding::HalfAwayFromZero).raw();
    int64_t unidade = Currency::kScale;
    for (int i = 0; i < casas; ++i) unidade /= 10;
    const int64_t inteiro = n / unidade;
    if (inteiro == 0) { fValor.clear(); return; }
    std::string d = std::to_string(inteiro < 0 ? -inteiro : inteiro);
    if (d.size() < 3) d = std::string(3 - d.size(), '0') + d;
    fValor = (inteiro < 0 ? "-" : "") + d;
}

TDateTime TKitInformacao::AsDate() const
{
    std::string d = pdv::OnlyNumber(fValor);
    // A two-digit year takes the century of the current year: during the 2000s "050324" becomes
    // "05032024". Any other length goes on unchanged and must supply day, month and four-digit
    // year.
    if (d.size() == 6) d = d.substr(0, 4) + std::to_string(AnoAtual()).substr(0, 2) + d.substr(4, 2);
    const int dia = Parte(d, 0, 2), mes = Parte(d, 2, 2), ano = Parte(d, 4, 4);
    if (!DataValida(ano, mes, dia)) return 0;
    return pdv::EncodeDateTime(ano, mes, dia);
}

void TKitInformacao::SetAsDate(TDateTime v)
{
    // An empty value keeps a missing date from being written as a line.
    if (pdv::IsZeroDate(v)) { fValor.clear(); return; }
    const auto p = pdv::DecodeDateTime(v);
    fValor = Digitos2(p.day) + Digitos2(p.month) + std::to_string(p.year);
}

TDateTime TKitInformacao::AsTime() const
{
    const std::string d = pdv::OnlyNumber(fValor);
    const int h = Parte(d, 0, 2), n = Parte(d, 2, 2), s = Parte(d, 4, 2);
    if (!HoraValida(h, n, s)) return 0;
    // A time is a fraction of a day: "120000" is 43200 seconds, so 0.5. Midnight therefore gives
    // 0, the same result as an invalid time.
    return (h * 3600 + n * 60 + s) / 86400.0;
}

void TKitInformacao::SetAsTime(TDateTime v)
{
    if (v == 0) { fValor.clear(); return; }
    const auto p = pdv::DecodeDateTime(v);
    fValor = Digitos2(p.hour) + Digitos2(p.minute) + Digitos2(p.second);
}

// Reads day, month, hour, minute and second; the text has no year, so the current one is used.
// Fewer than ten digits gives 0.
TDateTime TKitInformacao::AsTimeStamp() const
{
    const std::string d = pdv::OnlyNumber(fValor);
    const int dia = Parte(d, 0, 2), mes = Parte(d, 2, 2), h = Parte(d, 4, 2), n = Parte(d, 6, 2), s = Parte(d, 8, 2);
    const int ano = AnoAtual();
    if (!DataValida(ano, mes, dia) || !HoraValida(h, n, s)) return 0;
    return pdv::EncodeDateTime(ano, mes, dia, h, n, s);
}

void TKitInformacao::SetAsTimeStamp(TDateTime v)
{
    if (pdv::IsZeroDate(v)) { fValor.clear(); return; }
    const auto p = pdv::DecodeDateTime(v);
    fValor = Digitos2(p.day) + Digitos2(p.month) + Digitos2(p.hour) + Digitos2(p.minute) + Digitos2(p.second);
}

// Year first and fourteen digits, as in "20240305140709". The year is in the text, so unlike
// AsTimeStamp the result does not depend on the day it is read.
TDateTime TKitInformacao::AsTimeStampSQL() const
{
    const std::string d = pdv::OnlyNumber(fValor);
    const int ano = Parte(d, 0, 4), mes = Parte(d, 4, 2), dia = Parte(d, 6, 2), h = Parte(d, 8, 2),
              n = Parte(d, 10, 2), s = Parte(d, 12, 2);
    if (!DataValida(ano, mes, dia) || !HoraValida(h, n, s)) return 0;
    return pdv::EncodeDateTime(ano, mes, dia, h, n, s);
}

void TKitInformacao::SetAsTimeStampSQL(TDateTime v)
{
    if (pdv::IsZeroDate(v)) { fValor.clear(); return; }
    const auto p = pdv::DecodeDateTime(v);
    char b[32];
    std::snprintf(b, sizeof b, "%04d%02d%02d%02d%02d%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
    fValor = b;
}

std::string TKitInformacao::AsBinary() const
{
    std::string out;
    for (size_t i = 0; i < fValor.size(); ++i) {
        // An escape needs the backslash, the x and two hex digits; anything less is copied as it
        // stands. The uint8_t casts matter because isxdigit is undefined for negative values.
        if (fValor[i] == '\\' && i + 3 < fValor.size() + 0 && fValor[i + 1] == 'x' && std::isxdigit(uint8_t(fValor[i + 2])) &&
            std::isxdigit(uint8_t(fValor[i + 3]))) {
            out += char(std::stoi(fValor.substr(i + 2, 2), nullptr, 16));
            // Three here plus the loop's own step pass over the four characters of the escape.
            i += 3;
        } else {
            out += fValor[i];
        }
    }
    return out;
}

void TKitInformacao::SetAsBinary(std::string_view bytes)
{
    std::string out;
    // Taken as unsigned, or bytes from 128 up could be negative and would print as more than two
    // hex digits.
    for (unsigned char c : bytes) {
        // CR and LF become \x0D and \x0A, so binary data stays on one line, and escaped high bytes
        // are untouched by the code page conversion on saving.
        if (c < 32 || c >= 128) {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02X", c);
            out += b;
        } else {
            out += char(c);
        }
    }
    fValor = out;
}

// ---- TKitTEFLinha ----------------------------------------------------------

void TKitTEFLinha::SetLinha(std::string_view texto)
{
    // The same text again keeps the parse already made.
    if (texto == fLinha && !texto.empty()) return;
    fLinha.assign(texto);
    fIdentificacao = 0;
    fSequencia = 0;
    fTemChave = false;
    fChave.clear();
    // The separator " = ", or " =" closing the line (a key with no value).
    size_t p = fLinha.find(kSep);
    if (p == std::string::npos && fLinha.size() >= 2 && fLinha.compare(fLinha.size() - 2, 2, " =") == 0)
        p = fLinha.size() - 2;
    if (p == std::string::npos) {
        fInformacao.SetAsString("");
        return;
    }
    fTemChave = true;
    fChave.assign(fLinha, 0, p);
    // For a key closed by " =" the value start lies past the end: in "123-000 =" p is 7, and 10
    // exceeds the size of 9, so the value is empty.
    fInformacao.SetAsString(p + 3 <= fLinha.size() ? std::string_view(fLinha).substr(p + 3) : std::string_view());
    size_t d = fChave.find('-');
    // Starting no earlier than the fourth character keeps a minus sign in front from being taken
    // as the dash: "-12-001" gives -12 and 1, and "1234-001" gives 1234 and 1.
    d = d == std::string::npos ? 3 : std::max<size_t>(d, 3);  // 0-based: at least the fourth character
    // A part that is not numeric leaves its number at 0; the key text itself stays available
    // through Chave.
    if (auto id = LerInteiro(std::string_view(fChave).substr(0, std::min(d, fChave.size())));
        id && *id >= INT32_MIN && *id <= INT32_MAX)
        fIdentificacao = int32_t(*id);
    if (d + 1 < fChave.size())
        if (auto seq = LerInteiro(std::string_view(fChave).substr(d + 1, 3)); seq && *seq >= INT16_MIN && *seq <= INT16_MAX)
            fSequencia = int16_t(*seq);
}

// Returns the key exactly as read, even if it is not numeric. A line without a separator has both
// numbers at 0 and yields "000-000".
std::string TKitTEFLinha::Chave() const
{
    if (fTemChave) return fChave;
    return FormatarChaveTEF(fIdentificacao, fSequencia);
}

// ---- TKitTEFArquivo --------------------------------------------------------

void TKitTEFArquivo::AdicionarLinha(std::string_view linha)
{
    // A file the store wrote holds its lines in order already: each goes last.
    if (fLinhas.empty() || std::string_view(fLinhas.back()) <= linha) {
        fLinhas.emplace_back(linha);
        return;
    }
    std::string l(linha);
    // upper_bound places a line after its equals, so repeated lines keep their order of arrival.
    // std::move is only a cast here; the text is still whole while it is compared.
    fLinhas.insert(std::upper_bound(fLinhas.begin(), fLinhas.end(), l), std::move(l));
}

// The separator is part of the prefix, so looking for "899-1" does not find "899-100 = x". The
// first match counts, and -1 means absent.
int TKitTEFArquivo::AchaLinha(std::string_view Chave) const
{
    const std::string prefixo = std::string(Chave) + std::string(kSep);
    for (size_t i = 0; i < fLinhas.size(); ++i)
        if (fLinhas[i].compare(0, prefixo.size(), prefixo) == 0) return int(i);
    return -1;
}

int TKitTEFArquivo::AchaLinha(int Identificacao, int Sequencia) const
{
    return AchaLinha(FormatarChaveTEF(Identificacao, Sequencia));
}

// Sets, replaces or removes: an empty value deletes the key. The old line is erased and the new
// one inserted through AdicionarLinha, which keeps the list sorted.
void TKitTEFArquivo::GravaInformacao(std::string_view Chave, std::string_view Informacao)
{
    if (int i = AchaLinha(Chave); i >= 0) fLinhas.erase(fLinhas.begin() + i);
    if (!Informacao.empty()) AdicionarLinha(std::string(Chave) + std::string(kSep) + SemQuebras(Informacao));
}

void TKitTEFArquivo::GravaInformacao(std::string_view Chave, const TKitInformacao& Informacao)
{
    GravaInformacao(Chave, Informacao.AsString());
}

void TKitTEFArquivo::GravaInformacao(int Identificacao, int Sequencia, std::string_view Informacao)
{
    GravaInformacao(FormatarChaveTEF(Identificacao, Sequencia), Informacao);
}

void TKitTEFArquivo::GravaInformacao(int Identificacao, int Sequencia, const TKitInformacao& Informacao)
{
    GravaInformacao(FormatarChaveTEF(Identificacao, Sequencia), Informacao.AsString());
}

// The reference returned is to the shared line, overwritten by the next LeLinha, LeInformacao or
// Linha on this object; copy the value before reading another.
TKitTEFLinha& TKitTEFArquivo::LeLinha(std::string_view Chave)
{
    const int i = AchaLinha(Chave);
    // A missing key is not an error: the line then carries the key and a value of one blank, which
    // reads as 0 for numbers and dates.
    if (i >= 0) fLinha.SetLinha(fLinhas[size_t(i)]);
    else fLinha.SetLinha(std::string(Chave) + " =  ");
    return fLinha;
}

TKitTEFLinha& TKitTEFArquivo::LeLinha(int Identificacao, int Sequencia)
{
    return LeLinha(FormatarChaveTEF(Identificacao, Sequencia));
}

const TKitInformacao& TKitTEFArquivo::LeInformacao(int Identificacao, int Sequencia)
{
    return LeLinha(Identificacao, Sequencia).Informacao();
}

const TKitInformacao& TKitTEFArquivo::LeInformacao(std::string_view Chave) { return LeLinha(Chave).Informacao(); }

TKitTEFLinha& TKitTEFArquivo::Linha(int Index)
{
    // A negative index turns into a huge one, so at() throws for it just as for one past the end.
    fLinha.SetLinha(fLinhas.at(size_t(Index)));
    return fLinha;
}

std::string TKitTEFArquivo::Texto() const
{
    std::string t;
    for (const auto& l : fLinhas) t += l + "\r\n";
    return t;
}

void TKitTEFArquivo::GravarArquivo(const std::string& NomeArquivo, bool DoFlushToDisk) const
{
    const QString nome = QString::fromStdString(NomeArquivo);
    // Empty content does not overwrite a file that is already there; the call returns without an
    // error.
    if (fLinhas.empty() && QFile::exists(nome)) return;
    // Text is UTF-8 in memory and Windows-1252 on disk. No mark is added, which is how
    // CarregarBytes recognises that code page.
    const std::string bytes = pdv::Utf8ToWindows1252(Texto());
    const QByteArray dados(bytes.data(), qsizetype(bytes.size()));
    QString erro;
    const bool ok = DoFlushToDisk ? pdv::host::writePrivateFileDurable(nome, dados, &erro)
                                  : pdv::host::writePrivateFile(nome, dados, &erro);
    if (!ok) throw EKitTEFArquivo("Erro ao gravar o arquivo: " + NomeArquivo + " (" + erro.toStdString() + ")");
}

// Returns the whole file, or throws one of two exceptions: a missing or busy file gives
// EKitTEFArquivo, a refused one EKitTEFArquivoRecusado. The store's folder load skips only the
// second kind.
std::string TKitTEFArquivo::LerBytes(const std::string& NomeArquivo)
{
    std::string b;
    switch (pdv::host::lerArquivoRegular(NomeArquivo, b, kTamanhoMaximo)) {
    case pdv::host::LeituraArquivo::Lido: return b;
    case pdv::host::LeituraArquivo::Ausente:
    case pdv::host::LeituraArquivo::Ocupado: throw EKitTEFArquivo("Arquivo: " + NomeArquivo + " não encontrado");
    case pdv::host::LeituraArquivo::Recusado: break;
    }
    throw EKitTEFArquivoRecusado("Arquivo: " + NomeArquivo +
                                 " recusado (não é um arquivo comum, é um link ou passa de 1 MiB)");
}

void TKitTEFArquivo::LeArquivo(const std::string& NomeArquivo)
{
    Clear();
    CarregarBytes(LerBytes(NomeArquivo));
}

// Replaces the content. Bytes that begin with the UTF-8 mark are decoded as UTF-8 without it,
// others are taken as Windows-1252. Lines end up sorted, whatever their order in the input.
void TKitTEFArquivo::CarregarBytes(std::string_view bytes)
{
    Clear();
    // Plain ASCII reads the same in either code page.
    const bool bom = bytes.substr(0, 3) == "\xEF\xBB\xBF";
    const bool ascii = !bom && std::all_of(bytes.begin(), bytes.end(), [](char c) { return (unsigned char)c < 0x80; });
    // Must outlive texto, which may be a view into it.
    std::string convertido;
    if (!ascii) convertido = bom ? pdv::DecodeToUtf8(bytes.substr(3)) : pdv::Windows1252ToUtf8(bytes);
    const std::string_view texto = ascii ? bytes : std::string_view(convertido);
    size_t i = 0;
    while (i < texto.size()) {
        size_t j = i;
        while (j < texto.size() && texto[j] != '\r' && texto[j] != '\n') ++j;
        // Blank lines are dropped.
        if (j > i) AdicionarLinha(texto.substr(i, j - i));
        i = j;
        // CR, LF and CR LF each count as a single line end.
        if (i < texto.size() && texto[i] == '\r') ++i;
        if (i < texto.size() && texto[i] == '\n') ++i;
    }
}

// ---- TKitTEFParametros -----------------------------------------------------

std::string TKitTEFParametros::ValueInfo(uint16_t AInfo) const
{
    // The '=' belongs to the prefix, so 1 does not match the entry of 12. An absent entry gives an
    // empty text.
    const std::string nome = std::to_string(AInfo) + "=";
    for (const auto& l : fLinhas)
        if (l.compare(0, nome.size(), nome) == 0) return l.substr(nome.size());
    return {};
}

void TKitTEFParametros::SetValueInfo(uint16_t AInfo, std::string_view valor)
{
    const std::string nome = std::to_string(AInfo) + "=";
    auto it = std::find_if(fLinhas.begin(), fLinhas.end(), [&](const std::string& l) { return l.compare(0, nome.size(), nome) == 0; });
    // Setting an empty value removes the entry. Unlike the lines of TKitTEFArquivo, entries stay
    // in the order they were added.
    if (valor.empty()) {
        if (it != fLinhas.end()) fLinhas.erase(it);
        return;
    }
    const std::string linha = nome + SemQuebras(valor);
    if (it != fLinhas.end()) *it = linha;
    else fLinhas.push_back(linha);
}

// ---- TKitTEFResp -----------------------------------------------------------

TKitTEFResp::TKitTEFResp() { Clear(); }

// The constructor relies on this for starting values, and loading relies on it so that no field
// keeps data from an earlier response. A new field has to be reset here too. The backup name goes
// as well, so it must be set again after a load.
void TKitTEFResp::Clear()
{
    fConteudo.Clear();
    Parcelas.Clear();
    CorrespBancarios.Clear();
    ImagemComprovante1aVia.clear();
    ImagemComprovante2aVia.clear();
    NFCeSAT.Clear();
    fHeader.clear();
    fID = 0;
    fPAN.clear();
    fCNFEnviado = false;
    fConfirmacaoPedida = false;
    fArqBackup.clear();
    DocumentoVinculado.clear();
    ValorTotal = ValorOriginal = Saque = Desconto = TaxaServico = ValorRecargaCelular = ValorEntradaCDC = Currency();
    ValorIlegivel.clear();
    Moeda = 0;
    CMC7.clear();
    TipoPessoa = ' ';
    DocumentoPessoa.clear();
    DataCheque = DataHoraTransacaoHost = DataHoraTransacaoLocal = DataPreDatado = DataHoraTransacaoCancelada =
        DataHoraTransacaoComprovante = DataVencimento = DataEntradaCDC = 0;
    Rede.clear(); NSU.clear(); Finalizacao.clear(); StatusTransacao.clear();
    TipoTransacao = TipoParcelamento = QtdParcelas = QtdLinhasComprovante = 0;
    CodigoAutorizacaoTransacao.clear();
    NumeroLoteTransacao = 0;
    NSUTransacaoCancelada.clear();
    TextoEspecialOperador.clear(); TextoEspecialCliente.clear(); Autenticacao.clear();
    Banco.clear(); Agencia.clear(); AgenciaDC.clear(); Conta.clear(); ContaDC.clear(); Cheque.clear(); ChequeDC.clear();
    NomeAdministradora.clear(); Trailer.clear(); BIN.clear(); CodigoBandeiraPadrao.clear();
    CodigoOperadoraCelular.clear(); NomeOperadoraCelular.clear(); NumeroRecargaCelular.clear();
    ArqRespPendente.clear();
    Confirmar = ViaClienteReduzida = Debito = Credito = Voucher = Digitado = Sucesso = false;
    Instituicao.clear(); ModalidadePagto.clear(); ModalidadePagtoDescrita.clear(); ModalidadePagtoExtenso.clear();
    CodigoRedeAutorizada.clear();
    ParceladoPor = TKitTEFRespParceladoPor::parcNenhum;
    TipoOperacao = TKitTEFRespTipoOperacao::opOutras;
    QRCode.clear(); IdCarteiraDigital.clear(); NomeCarteiraDigital.clear(); CodigoPSP.clear(); NSU_TEF.clear();
    EndToEndID.clear();
    IdPagamento = IdRespostaFiscal = 0;
    SerialPOS.clear(); Estabelecimento.clear();
}

void TKitTEFResp::Assign(const TKitTEFResp& Source)
{
    if (&Source == this) return;
    TKitTEFResp::operator=(Source);
    // The same step that ends CarregarBytes, run here on the copied content.
    ConteudoToProperty();
}

// Handles the lines of group 899 only; other groups and unknown sequences are ignored without an
// error.
void TKitTEFResp::ProcessarTipoInterno(TKitTEFLinha& ALinha)
{
    if (ALinha.Identificacao() != 899) return;
    const TKitInformacao& v = ALinha.Informacao();
    switch (ALinha.Sequencia()) {
    case 1: fCNFEnviado = pdv::UpperCase(v.AsString()) == "S"; break;
    case 2: fConfirmacaoPedida = pdv::UpperCase(v.AsString()) == "S"; break;
    case 100: fHeader = v.AsString(); break;
    case 101: fID = v.AsInteger(); break;
    case 102: DocumentoVinculado = v.AsString(); break;
    // Adds to the present total, so repeated lines sum up and ValorTotal must start from zero.
    case 103: ValorTotal += v.AsFloat(); break;
    case 104: Rede = v.AsString(); break;
    // Compared exactly, whereas the two flags above accept "s" as well as "S".
    case 105: Confirmar = v.AsString() == "True"; break;
    case 500: IdPagamento = v.AsInteger(); break;
    case 501: IdRespostaFiscal = v.AsInteger(); break;
    case 502: SerialPOS = v.AsString(); break;
    case 503: Estabelecimento = v.AsString(); break;
    default: break;
    }
}

void TKitTEFResp::LeArquivo(const std::string& NomeArquivo)
{
    // Cleared first: a file that cannot be read leaves no earlier answer behind.
    Clear();
    CarregarBytes(TKitTEFArquivo::LerBytes(NomeArquivo));
}

void TKitTEFResp::CarregarBytes(std::string_view bytes)
{
    Clear();
    fConteudo.CarregarBytes(bytes);
    ConteudoToProperty();
}

// Derives the BIN and the last four digits from the number, but only where they are still empty,
// so values filled in earlier win.
void TKitTEFResp::SetPAN(std::string_view v)
{
    if (v == fPAN) return;
    fPAN = pdv::Trim(v);
    if (fPAN.empty()) return;
    if (BIN.empty()) ExtrairBIN();
    if (NFCeSAT.UltimosQuatroDigitos.empty()) ExtrairUltimosQuatroDigitos();
}

void TKitTEFResp::ExtrairBIN()
{
    std::string d;
    for (char c : fPAN) {
        if (c < '0' || c > '9' || d.size() == 6) break;
        d += c;
    }
    // Fewer than six leading digits count only if the number is masked: "1234********7890" gives
    // "1234", while a plain "1234" gives an empty BIN.
    if (d.size() < 6 && fPAN.find('*') == std::string::npos) BIN.clear();
    else BIN = d;
}

void TKitTEFResp::ExtrairUltimosQuatroDigitos()
{
    std::string d;
    for (auto it = fPAN.rbegin(); it != fPAN.rend() && d.size() < 4; ++it) {
        // Stops at the first character that is no digit, so "******12" gives just "12".
        if (*it < '0' || *it > '9') break;
        d.insert(d.begin(), *it);
    }
    NFCeSAT.UltimosQuatroDigitos = d;
}

void TKitTEFResp::SetCNFEnviado(bool v)
{
    // GravarArquivo saves the content and not the fields, so setting the field alone would never
    // reach the file. False is written as "N", since an empty value would remove the line.
    fConteudo.GravaInformacao(899, 1, v ? "S" : "N");
    fCNFEnviado = v;
}

void TKitTEFResp::SetConfirmacaoPedida(bool v)
{
    fConteudo.GravaInformacao(899, 2, v ? "S" : "N");
    fConfirmacaoPedida = v;
}

void TKitTEFResp::SetArqBackup(std::string_view v) { fArqBackup = pdv::Trim(v); }

// Above ten characters the first six and last four stay, so 16 digits get 6 asterisks; from five
// to ten only the last four stay, and up to four nothing is hidden. Masking a number twice gives
// the same result, so a reloaded response can be saved again.
std::string MascararNumeroCartao(std::string_view pan)
{
    std::string p = pdv::Trim(pan);
    if (p.size() > 10) return p.substr(0, 6) + std::string(p.size() - 10, '*') + p.substr(p.size() - 4);
    if (p.size() > 4) return std::string(p.size() - 4, '*') + p.substr(p.size() - 4);
    return p;
}

// Masks card-length digit runs inside free text and copies everything else unchanged.
std::string MascararCampoCartao(std::string_view v)
{
    std::string r;
    size_t i = 0;
    while (i < v.size()) {
        if (v[i] < '0' || v[i] > '9') {
            r += v[i++];
            continue;
        }
        size_t fim = i;
        while (fim < v.size() && v[fim] >= '0' && v[fim] <= '9') ++fim;
        const std::string_view run = v.substr(i, fim - i);
        // Up to 12 digits the run is kept, from 13 to 19 it is masked as a card number (13 digits
        // get 3 asterisks), and from 20 up it is replaced entirely.
        if (run.size() < 13) r += run;
        else if (run.size() <= 19) r += MascararNumeroCartao(run);
        else r += std::string(run.size(), '*');
        i = fim;
    }
    return r;
}

TKitTEFArquivo TKitTEFResp::ConteudoParaArquivo() const
{
    // Works on a copy, so the response in memory keeps its full values.
    TKitTEFArquivo a = fConteudo;
    for (const auto& c : ChavesDadosCartao()) {
        const int i = a.AchaLinha(c.Chave);
        // Without this test a missing key would be read as one blank instead of being passed over.
        if (i < 0) continue;
        if (c.Tratamento == TKitTEFDadoCartao::Omitir) {
            // An empty value removes the line.
            a.GravaInformacao(c.Chave, "");
        } else {
            const std::string v = a.LeInformacao(c.Chave).AsString();
            a.GravaInformacao(c.Chave, MascararNumeroCartao(v));
        }
    }
    return a;
}

// Writes the masked copy through the durable path. A response loaded from this file therefore has
// only the masked values for those keys, and none for the omitted ones.
void TKitTEFResp::GravarArquivo(const std::string& NomeArquivo) const
{
    ConteudoParaArquivo().GravarArquivo(NomeArquivo, true);
}

}  // namespace pdv::tef
