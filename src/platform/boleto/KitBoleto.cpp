// TKitBoleto: names, settings file, the FEBRABAN bar code and digit line.
//
// Bar code (FEBRABAN "Layout padrão de arrecadação/recebimento com
// utilização do código de barras", 44 positions):
//   01-03 bank, 04 currency (9 = real), 05 general check digit,
//   06-09 due-date factor, 10-19 value in cents, 20-44 free field (bank's).
// Digit line ("linha digitável", 47 digits): three fields of the bar code
// each with a modulus 10 digit, the general digit, then factor + value.
#include "platform/boleto/KitBoleto.h"
#include "platform/boleto/KitBoletoInterno.h"
#include "platform/net/DAZaRevo.h"

#include <QFile>
#include <QStringDecoder>

#include <array>
#include <map>

namespace pdv::boleto {

namespace {

// Turns a payment title into the numbers printed on a Brazilian bank slip and loads the settings
// that drive this. Preparar runs the chain for the whole list: MontarCodigoBarras joins bank,
// due-date factor, cents and the bank's free field, MontarLinhaDigitavel rearranges that result,
// and the formatted "nosso número" comes from the same bank layout routine. LerConfiguracao fills
// the payee, bank and report settings the chain reads, so it, or direct assignment, has to come
// before Preparar. Failures are raised as BoletoError with a Portuguese message. The name tables
// and check-digit helpers serve both halves.
struct NomeTipo {
    TKitTipoCobranca tipo;
    const char* nome;
};
// Searched in both directions by the two functions below, so the order here is free, but each text
// must stay exactly as stored in settings or old values stop being recognised.
constexpr std::array<NomeTipo, 7> kTipos{{
    {TKitTipoCobranca::cobNenhum, "cobNenhum"},
    {TKitTipoCobranca::cobBancoDoBrasil, "cobBancoDoBrasil"},
    {TKitTipoCobranca::cobBradesco, "cobBradesco"},
    {TKitTipoCobranca::cobItau, "cobItau"},
    {TKitTipoCobranca::cobCaixaEconomica, "cobCaixaEconomica"},
    {TKitTipoCobranca::cobSantander, "cobSantander"},
    {TKitTipoCobranca::cobBancoobSicoob, "cobBancoobSicoob"},
}};

// Position is meaning here: LerConfiguracao finds a name's index and casts it to TKitBolLayOut, so
// this list must keep the enum's order. "lTermica80mm" at index 7, for example, has to be the
// enum's eighth member.
constexpr std::array<const char*, 11> kLayouts{
    "lPadrao", "lCarne", "lFatura", "lPadraoEntrega", "lReciboTopo", "lPadraoEntrega2",
    "lFaturaDetal", "lTermica80mm", "lPadraoPIX", "lPrestaServicos", "lCarneA5",
};

// An empty string passes, so callers test the length as well.
bool SoDigitos(const QString& s) {
    for (QChar c : s)
        if (!c.isDigit()) return false;
    return true;
}

}  // namespace

QString TipoCobrancaToStr(TKitTipoCobranca t) {
    for (const auto& n : kTipos)
        if (n.tipo == t) return QString::fromLatin1(n.nome);
    return QStringLiteral("cobNenhum");
}

// The comparison is case-sensitive. On failure t is overwritten with cobNenhum rather than left
// alone, so pass a copy if the old value matters.
bool StrToTipoCobranca(const QString& nome, TKitTipoCobranca& t) {
    for (const auto& n : kTipos)
        if (nome == QLatin1String(n.nome)) {
            t = n.tipo;
            return true;
        }
    t = TKitTipoCobranca::cobNenhum;
    return false;
}

QStringList NomesLayOut() {
    QStringList l;
    for (const char* n : kLayouts) l << QString::fromLatin1(n);
    return l;
}

// The bank number is returned without padding: Santander gives 33, and MontarCodigoBarras widens
// it to "033". Zero is the signal for "no bank", which that method turns into an error.
int TKitBanco::Numero() const {
    switch (TipoCobranca) {
    case TKitTipoCobranca::cobBancoDoBrasil: return 1;
    case TKitTipoCobranca::cobBradesco: return 237;
    case TKitTipoCobranca::cobItau: return 341;
    case TKitTipoCobranca::cobCaixaEconomica: return 104;
    case TKitTipoCobranca::cobSantander: return 33;
    case TKitTipoCobranca::cobBancoobSicoob: return 756;
    case TKitTipoCobranca::cobNenhum: break;
    }
    return 0;
}

QString TKitBanco::Nome() const {
    switch (TipoCobranca) {
    case TKitTipoCobranca::cobBancoDoBrasil: return QStringLiteral("Banco do Brasil");
    case TKitTipoCobranca::cobBradesco: return QStringLiteral("Bradesco");
    case TKitTipoCobranca::cobItau: return QStringLiteral("Itaú");
    case TKitTipoCobranca::cobCaixaEconomica: return QStringLiteral("Caixa Econômica Federal");
    case TKitTipoCobranca::cobSantander: return QStringLiteral("Santander");
    case TKitTipoCobranca::cobBancoobSicoob: return QStringLiteral("Sicoob");
    case TKitTipoCobranca::cobNenhum: break;
    }
    return {};
}

TKitBoleto::TKitBoleto() = default;
TKitBoleto::~TKitBoleto() = default;

// Only the processing time is stamped; the caller fills in the rest through the returned
// reference. Adding further titles leaves that reference usable, but Clear ends it.
TKitTitulo& TKitBoleto::CriarTituloNaLista() {
    ListadeBoletos.emplace_back();
    auto& t = ListadeBoletos.back();
    t.DataProcessamento = QDateTime::currentDateTime();
    return t;
}

// ---------------------------------------------------------------- digits

int Modulo10(const QString& digitos) {
    int soma = 0;
    int peso = 2;
    for (int i = digitos.size() - 1; i >= 0; --i) {
        // Weights alternate 2, 1, 2 from the rightmost digit, and a two-digit product counts as
        // the sum of its digits. For "27": 7*2=14 adds 5, 2*1 adds 2, the total is 7 and the check
        // digit is 3.
        int p = digitos[i].digitValue() * peso;
        soma += p / 10 + p % 10;
        peso = peso == 2 ? 1 : 2;
    }
    // The outer remainder turns 10 into 0 when the sum is already a multiple of ten, keeping the
    // result a single digit.
    return (10 - soma % 10) % 10;
}

int Modulo11CodigoBarras(const QString& digitos) {
    // A remainder of 5 gives 6. Remainders 0 and 1 give 11 and 10, which do not fit in one
    // position and become 1, so the bar code's general digit is never 0.
    int dv = 11 - interno::SomaModulo11(digitos) % 11;
    return (dv == 0 || dv == 10 || dv == 11) ? 1 : dv;
}

int FatorVencimento(const QDate& vencimento) {
    if (!vencimento.isValid()) return 0;
    // Base date of the factor; factor 9999 falls on 21/02/2025 and the
    // count restarts at 1000 the next day (FEBRABAN).
    static const QDate base(1997, 10, 7);
    const qint64 dias = base.daysTo(vencimento);
    // Small and negative counts are returned unchanged, so that MontarCodigoBarras can recognise a
    // date before the base and refuse it.
    if (dias < 1000) return int(dias);  // before 03/07/2000 (or negative)
    // Keeps the factor within 1000 to 9999, thus four digits. Day 9999 gives 8999+1000=9999, and
    // day 10000 gives 9000 % 9000 + 1000 = 1000.
    return int((dias - 1000) % 9000 + 1000);
}

namespace interno {

// Weights start at 2 on the rightmost digit, rise to pesoMaximo and start over. With a maximum of
// 3, "1234" gives 4*2+3*3+2*2+1*3=24. It returns the plain sum, because its callers map the
// remainder to a digit in different ways. The input must hold digits only, since digitValue gives
// -1 for anything else.
int SomaModulo11(const QString& digitos, int pesoMaximo) {
    int soma = 0;
    int peso = 2;
    for (int i = digitos.size() - 1; i >= 0; --i) {
        soma += digitos[i].digitValue() * peso;
        peso = peso == pesoMaximo ? 2 : peso + 1;
    }
    return soma;
}

// Normalises an operator-typed field to a fixed width: "12.345-6" with width 8 becomes "00123456".
// Missing or oversized input raises an error instead of being padded or cut, as either would yield
// a valid-looking slip with the wrong data.
QString Digitos(const QString& valor, int largura, const QString& campo) {
    QString d;
    for (QChar c : valor.trimmed()) {
        if (c == u' ' || c == u'.' || c == u'-' || c == u'/') continue;
        // isDigit also accepts decimal digits of other scripts, so the code point test limits the
        // field to ASCII 0 to 9.
        if (!c.isDigit() || c.unicode() > 127)
            throw BoletoError(QStringLiteral("O campo %1 deve conter apenas números (informado: \"%2\").")
                                  .arg(campo, valor.trimmed())
                                  .toStdString());
        d += c;
    }
    if (d.isEmpty())
        throw BoletoError(QStringLiteral("Campo %1 não informado.").arg(campo).toStdString());
    // Leading zeros count towards the length, so "0012" is refused for a width of 3.
    if (d.size() > largura)
        throw BoletoError(QStringLiteral("O campo %1 aceita no máximo %2 dígitos (informado: \"%3\").")
                              .arg(campo)
                              .arg(largura)
                              .arg(valor.trimmed())
                              .toStdString());
    return d.rightJustified(largura, u'0');
}

QString CodigoBancoComDigito(int numero) {
    const QString n = QString::number(numero).rightJustified(3, u'0');
    // Modulus 11 with weights 2..9; remainders 0 and 1 give 0 (the "0" of
    // 104-0 and 756-0, the "9" of 001-9, the "2" of 237-2).
    const int r = SomaModulo11(n) % 11;
    const int dv = r < 2 ? 0 : 11 - r;
    return n + u'-' + QString::number(dv);
}


}  // namespace interno

// ------------------------------------------------------------- bar code

QString TKitBoleto::MontarCampoNossoNumero(const TKitTitulo& t) const {
    // Uses the same layout routine as the bar code, so the printed number and the free field are
    // derived from the same title and settings.
    return interno::MontarCampoBanco(*this, t).nossoNumeroImpresso;
}

QString TKitBoleto::MontarCodigoBarras(const TKitTitulo& t) const {
    const int banco = Banco.Numero();
    if (banco == 0) throw BoletoError("Banco não suportado para emissão de boletos.");
    if (!t.Vencimento.isValid()) throw BoletoError("Campo Vencimento não informado.");
    const int fator = FatorVencimento(t.Vencimento);
    if (fator < 0)
        throw BoletoError(QStringLiteral("Vencimento %1 anterior a 07/10/1997, base do fator de vencimento.")
                              .arg(t.Vencimento.toString(QStringLiteral("dd/MM/yyyy")))
                              .toStdString());
    // The sign is tested on the original amount, before rounding could turn a tiny negative into
    // zero.
    if (t.ValorDocumento < pdv::Currency(0))
        throw BoletoError("Campo ValorDocumento negativo.");
    const std::int64_t centavos = t.ValorDocumento.toCents(pdv::Rounding::HalfAwayFromZero);
    // Tested after rounding, which can carry into an eleventh digit. The value field has exactly
    // ten, and rightJustified would not cut a longer number, so every later position would shift.
    if (centavos > 9999999999LL)
        throw BoletoError("Campo ValorDocumento acima de R$ 99.999.999,99, o máximo do código de barras.");

    const QString livre = interno::MontarCampoBanco(*this, t).campoLivre;
    if (livre.size() != 25 || !SoDigitos(livre))  // a layout fault, never the operator's
        throw BoletoError("Campo livre do código de barras inválido.");

    // The widths 3+1+4+10+25 make 43 digits. An amount of 150.75 becomes "0000015075".
    const QString semDv = QString::number(banco).rightJustified(3, u'0') + u'9' +
                          QString::number(fator).rightJustified(4, u'0') +
                          QString::number(centavos).rightJustified(10, u'0') + livre;
    const int dv = Modulo11CodigoBarras(semDv);
    // The general digit is calculated over the other 43 and then inserted as the fifth position,
    // bringing the code to 44.
    return semDv.left(4) + QString::number(dv) + semDv.mid(4);
}

QString TKitBoleto::MontarLinhaDigitavel(const QString& codigoBarras) {
    // Length and digits are checked because the fixed offsets below rely on them. The general
    // check digit is copied as it stands, not recalculated.
    if (codigoBarras.size() != 44 || !SoDigitos(codigoBarras))
        throw BoletoError("Código de barras inválido: são esperados 44 dígitos.");
    // Offsets count from zero: the first field takes bank and currency (0 to 3) plus the first
    // five digits of the free field (19 to 23). The next two fields take its remaining twenty, ten
    // each.
    const QString c1 = codigoBarras.left(4) + codigoBarras.mid(19, 5);
    const QString c2 = codigoBarras.mid(24, 10);
    const QString c3 = codigoBarras.mid(34, 10);
    const QString d1 = c1 + QString::number(Modulo10(c1));
    const QString d2 = c2 + QString::number(Modulo10(c2));
    const QString d3 = c3 + QString::number(Modulo10(c3));
    // The fields grow to 10, 11 and 11 digits with their check digits; adding the general digit
    // and the 14 of factor and value makes 47. Three dots and four spaces bring the text to 54
    // characters.
    return d1.left(5) + u'.' + d1.mid(5) + u' ' + d2.left(5) + u'.' + d2.mid(5) + u' ' +
           d3.left(5) + u'.' + d3.mid(5) + u' ' + codigoBarras.mid(4, 1) + u' ' +
           codigoBarras.mid(5, 14);
}

void TKitBoleto::Preparar() {
    if (ListadeBoletos.empty()) throw BoletoError("Nenhum boleto na lista.");
    // Every title is built before any is changed: an error leaves the list
    // as it was.
    std::vector<std::array<QString, 3>> codigos;
    codigos.reserve(ListadeBoletos.size());
    int n = 0;
    for (const auto& t : ListadeBoletos) {
        ++n;
        try {
            const QString cb = MontarCodigoBarras(t);
            codigos.push_back({cb, MontarLinhaDigitavel(cb), MontarCampoNossoNumero(t)});
        } catch (const BoletoError& e) {
            // With a single title its position adds nothing, so the original message goes through
            // unchanged.
            if (ListadeBoletos.size() == 1) throw;
            // Document number and message are filled in by one arg call, so a "%3" inside the
            // document number is not taken for a placeholder.
            throw BoletoError(QStringLiteral("Boleto %1 (documento %2): %3")
                                  .arg(n)
                                  .arg(t.NumeroDocumento, QString::fromStdString(e.what()))
                                  .toStdString());
        }
    }
    // Entries were added in list order, one per title, so the same index pairs each result with
    // its title.
    for (std::size_t i = 0; i < codigos.size(); ++i) {
        ListadeBoletos[i].CodigoBarras = codigos[i][0];
        ListadeBoletos[i].LinhaDigitavel = codigos[i][1];
        ListadeBoletos[i].NossoNumeroFormatado = codigos[i][2];
    }
}

// -------------------------------------------------------- settings file

namespace {

// Never returns, so code after a failed check can rely on the condition holding. The message is
// inserted last, which keeps any "%1" typed in a setting as plain text.
[[noreturn]] void ErroIni(const QString& arquivo, int linha, const QString& msg) {
    throw BoletoError(QStringLiteral("Configuração de boleto \"%1\", linha %2: %3")
                          .arg(arquivo)
                          .arg(linha)
                          .arg(msg)
                          .toStdString());
}

// The result alone cannot tell "no" from unreadable text, hence ok. An empty value counts as a
// valid false.
bool LerLogico(const QString& v, bool& ok) {
    const QString s = v.trimmed().toUpper();
    ok = true;
    if (s == u"S" || s == u"1" || s == u"TRUE" || s == u"SIM") return true;
    if (s == u"N" || s == u"0" || s == u"FALSE" || s == u"NAO" || s == u"NÃO" || s.isEmpty()) return false;
    ok = false;
    return false;
}

}  // namespace

void TKitBoleto::LerConfiguracao(const QString& arquivoIni) {
    QFile f(arquivoIni);
    if (!f.open(QIODevice::ReadOnly))
        throw BoletoError(QStringLiteral("Arquivo de configuração de boleto não encontrado: %1")
                              .arg(arquivoIni)
                              .toStdString());
    // UTF-8 as written by us; a file saved by a Windows editor in its ANSI
    // code page (not valid UTF-8) is read as Windows-1252.
    const QByteArray bytes = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString texto = utf8(bytes);
    // The error state is known only after decoding, so the text is decoded first and replaced if
    // it proves invalid.
    if (utf8.hasError()) {
        QStringDecoder cp1252("windows-1252");
        // Windows-1252 support depends on the Qt build. Latin-1 is the fallback; it differs only
        // in the range 0x80 to 0x9F, so Portuguese accented letters still read correctly.
        texto = cp1252.isValid() ? QString(cp1252(bytes)) : QString::fromLatin1(bytes);
    }

    // Applied to copies; the component takes them only when the whole file read well.
    TKitCedente ced = Cedente;
    TKitBanco ban = Banco;
    TKitLayoutRemessa remessa = LayoutRemessa;
    QString dirRet = DirArqRetorno, dirRem = DirArqRemessa, dirLogos = DirLogos, dirLog = DirLogRegistro;
    TKitBoletoReport rep = Report;
    TKitWebService web = WebService;

    // Keys are written in lower case because each key read is lowered before the lookup. A new
    // text field of TKitCedente needs an entry here, or its setting is silently ignored.
    const std::map<QString, QString TKitCedente::*> camposCedente{
        {"nomecedente", &TKitCedente::NomeCedente},   {"fantasiacedente", &TKitCedente::FantasiaCedente},
        {"cnpjcpf", &TKitCedente::CNPJCPF},           {"codigocedente", &TKitCedente::CodigoCedente},
        {"convenio", &TKitCedente::Convenio},         {"modalidade", &TKitCedente::Modalidade},
        {"agencia", &TKitCedente::Agencia},           {"agenciadigito", &TKitCedente::AgenciaDigito},
        {"conta", &TKitCedente::Conta},               {"contadigito", &TKitCedente::ContaDigito},
        {"logradouro", &TKitCedente::Logradouro},     {"numerores", &TKitCedente::NumeroRes},
        {"complemento", &TKitCedente::Complemento},   {"bairro", &TKitCedente::Bairro},
        {"cidade", &TKitCedente::Cidade},             {"cep", &TKitCedente::CEP},
        {"uf", &TKitCedente::UF},                     {"telefone", &TKitCedente::Telefone},
    };
    // These point at the local copies, not at the component's members, so a later error still
    // leaves the component untouched.
    const std::map<QString, QString*> camposBoleto{
        {"dirarqretorno", &dirRet}, {"dirarqremessa", &dirRem},
        {"dirlogos", &dirLogos},    {"dirlogregistro", &dirLog},
    };
    const std::map<QString, QString TKitBoletoReport::*> camposReport{
        {"nomearquivo", &TKitBoletoReport::NomeArquivo},
        {"softwarehouse", &TKitBoletoReport::SoftwareHouse},
        {"printername", &TKitBoletoReport::PrinterName},
    };

    QString secao;
    const QStringList linhas = texto.split(u'\n');
    for (int i = 0; i < linhas.size(); ++i) {
        const int nl = i + 1;
        // Trimming also removes the carriage return that splitting on the line feed leaves in
        // Windows files.
        QString l = linhas[i].trimmed();
        // A byte order mark still present after decoding is not whitespace, and would hide the "["
        // of a first section line.
        if (i == 0 && l.startsWith(QChar(0xFEFF))) l = l.mid(1).trimmed();
        // Comments are recognised only at the start of a line; a ";" or "#" within a value belongs
        // to the value.
        if (l.isEmpty() || l.startsWith(u';') || l.startsWith(u'#')) continue;
        if (l.startsWith(u'[')) {
            if (!l.endsWith(u']')) ErroIni(arquivoIni, nl, QStringLiteral("seção mal formada: %1").arg(l));
            secao = l.mid(1, l.size() - 2).trimmed().toLower();
            continue;
        }
        const int eq = l.indexOf(u'=');
        // Zero is refused too, since "=valor" has no key. The check also applies inside unknown
        // sections, where a well-formed line would be ignored.
        if (eq <= 0) ErroIni(arquivoIni, nl, QStringLiteral("linha sem \"chave=valor\": %1").arg(l));
        const QString chave = l.left(eq).trimmed().toLower();
        const QString nomeChave = l.left(eq).trimmed();
        // Only the first "=" separates, so an address with "=" in its query stays whole. An empty
        // value clears a text setting, and a repeated key takes its last value.
        const QString valor = l.mid(eq + 1).trimmed();

        if (secao == u"cedente") {
            if (auto it = camposCedente.find(chave); it != camposCedente.end()) ced.*(it->second) = valor;
        } else if (secao == u"banco") {
            if (chave == u"tipocobranca") {
                // A failed conversion sets cobNenhum in the copy only, and the error then discards
                // that copy.
                if (!StrToTipoCobranca(valor, ban.TipoCobranca))
                    ErroIni(arquivoIni, nl, QStringLiteral("TipoCobranca desconhecido: \"%1\".").arg(valor));
            } else if (chave == u"tamanhomaximonossonum") {
                bool ok = false;
                const int n = valor.toInt(&ok);
                if (!ok || n <= 0 || n > 20)
                    ErroIni(arquivoIni, nl, QStringLiteral("TamanhoMaximoNossoNum inválido: \"%1\".").arg(valor));
                ban.TamanhoMaximoNossoNum = n;
            }
        } else if (secao == u"boleto") {
            if (chave == u"layoutremessa") {
                if (valor.compare(u"c240", Qt::CaseInsensitive) == 0) remessa = TKitLayoutRemessa::c240;
                else if (valor.compare(u"c400", Qt::CaseInsensitive) == 0) remessa = TKitLayoutRemessa::c400;
                else ErroIni(arquivoIni, nl, QStringLiteral("LayoutRemessa inválido: \"%1\" (use c240 ou c400).").arg(valor));
            } else if (auto it = camposBoleto.find(chave); it != camposBoleto.end()) {
                *it->second = valor;
            }
        } else if (secao == u"webservice") {
            if (chave == u"urltoken") web.URLToken = valor;
            else if (chave == u"urlregistro") web.URLRegistro = valor;
            else if (chave == u"arquivoca") web.ArquivoCA = valor;
            else if (chave == u"timeoutms") {
                bool ok = false;
                const int n = valor.toInt(&ok);
                if (!ok || n < 1000 || n > 300000)
                    ErroIni(arquivoIni, nl, QStringLiteral("TimeoutMs inválido: \"%1\" (1000 a 300000).").arg(valor));
                web.TimeoutMs = n;
            }
        } else if (secao == u"report") {
            if (chave == u"layout") {
                // The match is case-sensitive, unlike that of LayoutRemessa, and the index found
                // becomes the enum value directly.
                const int pos = NomesLayOut().indexOf(valor);
                if (pos < 0) ErroIni(arquivoIni, nl, QStringLiteral("LayOut desconhecido: \"%1\".").arg(valor));
                rep.LayOut = TKitBolLayOut(pos);
            } else if (chave == u"mostrarpreview") {
                bool ok = false;
                rep.MostrarPreview = LerLogico(valor, ok);
                if (!ok) ErroIni(arquivoIni, nl, QStringLiteral("%1 deve ser S ou N: \"%2\".").arg(nomeChave, valor));
            } else if (auto it = camposReport.find(chave); it != camposReport.end()) {
                rep.*(it->second) = valor;
            }
        }
    }

    // Reached only when every line was accepted. A setting added to the copies above must also be
    // assigned here, or it is read and then lost.
    Cedente = ced;
    Banco = ban;
    LayoutRemessa = remessa;
    DirArqRetorno = dirRet;
    DirArqRemessa = dirRem;
    DirLogos = dirLogos;
    DirLogRegistro = dirLog;
    Report = rep;
    WebService = web;
}

}  // namespace pdv::boleto
