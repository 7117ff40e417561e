// Charge and refund requests filled from INI text, as the point-of-sale
// applications that drive this client write them: one section per request,
// "infoAdicionais001", "infoAdicionais002"... for the additional information.

#include <filesystem>

#include "dfe/KitDFe.Tabela.h"
#include "pix/schemas/KitPIXSchemasCobV.h"
#include "pix/schemas/KitPIXSchemasPix.h"
#include "platform/kit/KitDateTime.h"
#include "platform/kit/KitStr.h"

namespace pdv::pix {

namespace {

using pdv::dfe::TMemIniFile;

// Turns the argument of the LoadFromIni methods into a parsed INI. Text holding '[', ']' and '='
// is taken as the INI itself, anything else as a file name: "[CobSolicitada] chave=abc" is parsed
// directly, while "pedido.ini" is opened from disk.
TMemIniFile CarregarIni(const std::string& arg) {
    TMemIniFile ini;
    if (arg.find('[') != std::string::npos && arg.find(']') != std::string::npos &&
        arg.find('=') != std::string::npos) {
        // INI files of the Windows applications are often in the ANSI code page.
        ini.SetText(DecodeToUtf8(arg));
        return ini;
    }
    const std::string nome = Trim(arg);
    // Refuses what cannot be a file name before the disk is touched: blank input, more than 254
    // bytes, or a line break, as in INI text that lacks one of the three marks.
    if (nome.empty() || nome.size() > 254 || nome.find_first_of("\r\n") != std::string::npos)
        throw EKitPixException("String INI informada não é válida.");
    std::error_code ec;
    // With the error_code overload a failed lookup returns false and does not throw, so a missing
    // path, a directory and a lookup error all end in the same message.
    if (!std::filesystem::is_regular_file(nome, ec))
        throw EKitPixException("Arquivo: " + nome + " não encontrado.");
    // The file may disappear or be locked after the test above, so a failed read is reported with
    // the same exception type and text as a missing file.
    try {
        ini.SetText(CarregarArquivoTexto(nome));
    } catch (const std::exception&) {
        throw EKitPixException("Arquivo: " + nome + " não encontrado.");
    }
    return ini;
}

// Gives padrao when the key is blank, is not a number, has text after the digits or does not fit
// an int. With padrao 3600, "900" gives 900, while "900s" and "99999999999" give 3600.
int Inteiro(const TMemIniFile& ini, const std::string& s, const std::string& k, int padrao) {
    const std::string t = Trim(ini.ReadString(s, k));
    if (t.empty()) return padrao;
    try {
        std::size_t usado = 0;
        const long v = std::stol(t, &usado, 10);
        // stol stops quietly at the first character it cannot use and would read "12abc" as 12;
        // comparing usado with the length rejects that. The range test matters where long is wider
        // than int.
        if (usado == t.size() && v >= INT_MIN && v <= INT_MAX) return int(v);
    } catch (const std::exception&) {
    }
    return padrao;
}

// "10.50" or "10,50"; anything else reads 0.
Currency Decimal(const TMemIniFile& ini, const std::string& s, const std::string& k) {
    const std::string t = Trim(ini.ReadString(s, k));
    // The order counts: text that both parsers accept takes its value from parse.
    if (auto c = Currency::parse(t)) return *c;
    if (auto c = Currency::parseBr(t)) return *c;
    return Currency();
}

// Case and surrounding blanks do not matter. Words outside this list, such as "yes", count as
// false and raise no error.
bool Logico(const TMemIniFile& ini, const std::string& s, const std::string& k) {
    const std::string t = LowerCase(Trim(ini.ReadString(s, k)));
    return t == "1" || t == "true" || t == "s" || t == "sim" || t == "-1";
}

// Blank means no date and gives 0, but unreadable text throws, so a mistyped due date stops the
// load and does not turn into a zero date.
TDateTime DataHora(const TMemIniFile& ini, const std::string& s, const std::string& k) {
    const std::string t = Trim(ini.ReadString(s, k));
    if (t.empty()) return 0;
    if (auto d = ParseDateTime(t)) return *d;
    // Quotes at most 40 bytes of the bad text, which bounds the message whatever the INI holds.
    throw EKitPixException("Data inválida em " + k + ": " + t.substr(0, 40));
}

// Adds one item per section, counting from 001 without gaps: the first missing number ends the
// loop, so sections 001, 002 and 004 give two items. Items already in lista are left in place.
void InfoAdicionais(const TMemIniFile& ini, TKitPIXInfoAdicionalArray& lista) {
    for (int i = 1;; ++i) {
        char secao[32];
        // The number is padded to three digits and grows past them: 1 gives infoAdicionais001 and
        // 1000 gives infoAdicionais1000. Even the largest int fits the 32 bytes.
        std::snprintf(secao, sizeof secao, "infoAdicionais%03d", i);
        if (!ini.SectionExists(secao)) break;
        auto& item = lista.New();
        item.nome(ini.ReadString(secao, "nome"));
        item.valor(ini.ReadString(secao, "valor"));
    }
}

}  // namespace

// Fields are assigned as they are read, so when naturezaDevolucao is out of range the exception
// leaves the new description beside the old natureza and valor.
bool TKitPIXDevolucaoSolicitada::LoadFromIni(const std::string& iniOuArquivo) {
    const TMemIniFile ini = CarregarIni(iniOuArquivo);
    const std::string s = "DevolucaoSolicitada";
    fdescricao = ini.ReadString(s, "descricao");
    const int natureza = Inteiro(ini, s, "naturezaDevolucao", 0);
    // The cast below accepts any int, so this test is what keeps numbers without a meaning out of
    // the enum. Blank or non-numeric text has already become 0 and passes; 3 or -1 throws.
    if (natureza < 0 || natureza > 2)
        throw EKitPixException("naturezaDevolucao inválida: " + std::to_string(natureza) +
                               " (0 a 2)");
    this->natureza = TKitPIXNaturezaDevolucao(natureza);
    // Text that is not an amount becomes 0, which IsEmpty treats as not set and the JSON writer
    // leaves out.
    valor = Decimal(ini, s, "valor");
    return true;
}

namespace {
// The keys both immediate-charge requests share.
void CarregarCob(const TMemIniFile& ini, const std::string& s, TKitPIXCobSolicitada& c,
                 std::string& chave, std::string& solicitacao) {
    // These two go through references to the caller's own fields; the rest is reached through c.
    chave = ini.ReadString(s, "chave");
    solicitacao = ini.ReadString(s, "solicitacaoPagador");
    // Without a usable expiracao the charge gets 3600, not 0.
    c.calendario.expiracao = Inteiro(ini, s, "expiracao", 3600);
    c.valor.original = Decimal(ini, s, "valorOriginal");
    c.valor.modalidadeAlteracao = Logico(ini, s, "modalidadeAlteracao");
    c.devedor.cpf(ini.ReadString(s, "devedorCPF"));
    c.devedor.cnpj(ini.ReadString(s, "devedorCNPJ"));
    c.devedor.nome(ini.ReadString(s, "devedorNome"));
}

// Called by the two Revisada loaders with their own section name. A missing key gives 0, while 5
// throws.
TKitPIXStatusCobranca Status(const TMemIniFile& ini, const std::string& s) {
    const int v = Inteiro(ini, s, "status", 0);
    if (v < 0 || v > 4) throw EKitPixException("status inválido: " + std::to_string(v) + " (0 a 4)");
    return TKitPIXStatusCobranca(v);
}
}  // namespace

// The INI is parsed once and used for both steps. The additional information sections carry no
// charge name, so they are found the same way for every kind of charge.
bool TKitPIXCobSolicitada::LoadFromIni(const std::string& iniOuArquivo) {
    const TMemIniFile ini = CarregarIni(iniOuArquivo);
    CarregarCob(ini, "CobSolicitada", *this, fchave, fsolicitacaoPagador);
    InfoAdicionais(ini, infoAdicionais);
    return false;
}

bool TKitPIXCobRevisada::LoadFromIni(const std::string& iniOuArquivo) {
    const TMemIniFile ini = CarregarIni(iniOuArquivo);
    CarregarCob(ini, "CobRevisada", *this, fchave, fsolicitacaoPagador);
    // Read after the shared keys, so an invalid status throws when those fields have already been
    // replaced but before additional information is added.
    status = Status(ini, "CobRevisada");
    InfoAdicionais(ini, infoAdicionais);
    return false;
}

namespace {
// Serves both due-date requests; s picks the section and enderecoDevedor says whether the payer's
// contact and address keys are read.
void CarregarCobV(const TMemIniFile& ini, const std::string& s, TKitPIXCobVSolicitada& c,
                  bool enderecoDevedor) {
    c.chave(ini.ReadString(s, "chave"));
    c.solicitacaoPagador(ini.ReadString(s, "solicitacaoPagador"));
    c.calendario.criacao = DataHora(ini, s, "criacao");
    c.calendario.criacao_Bias = Inteiro(ini, s, "criacaoBias", 0);
    // An unreadable date throws from DataHora, which leaves the fields before it changed and those
    // after it untouched.
    c.calendario.dataDeVencimento(DataHora(ini, s, "dataDeVencimento"));
    c.calendario.validadeAposVencimento = Inteiro(ini, s, "validadeAposVencimento", 0);
    c.valor.original = Decimal(ini, s, "valorOriginal");
    // From here on, missing keys give modalidade 0 and amount 0, so an INI with no fine, interest,
    // rebate or discount keys resets all four.
    c.valor.multa.modalidade = Inteiro(ini, s, "multaModalidade", 0);
    c.valor.multa.valorPerc = Decimal(ini, s, "multaValorPercentual");
    c.valor.juros.modalidade = Inteiro(ini, s, "jurosModalidade", 0);
    c.valor.juros.valorPerc = Decimal(ini, s, "jurosValorPercentual");
    c.valor.abatimento.modalidade = Inteiro(ini, s, "abatimentoModalidade", 0);
    c.valor.abatimento.valorPerc = Decimal(ini, s, "abatimentoValorPercentual");
    c.valor.desconto.modalidade = Inteiro(ini, s, "descontoModalidade", 0);
    c.valor.desconto.valorPerc = Decimal(ini, s, "descontoValorPercentual");
    c.devedor.cpf(ini.ReadString(s, "devedorCPF"));
    c.devedor.cnpj(ini.ReadString(s, "devedorCNPJ"));
    c.devedor.nome(ini.ReadString(s, "devedorNome"));
    // A revised charge stops here: such keys in its section are ignored and the values already in
    // c.devedor stay.
    if (!enderecoDevedor) return;
    c.devedor.email(ini.ReadString(s, "devedorEmail"));
    c.devedor.logradouro(ini.ReadString(s, "devedorLogradouro"));
    c.devedor.cidade(ini.ReadString(s, "devedorCidade"));
    c.devedor.uf(ini.ReadString(s, "devedorUF"));
    c.devedor.cep(ini.ReadString(s, "devedorCEP"));
}
}  // namespace

bool TKitPIXCobVSolicitada::LoadFromIni(const std::string& iniOuArquivo) {
    const TMemIniFile ini = CarregarIni(iniOuArquivo);
    CarregarCobV(ini, "CobVSolicitada", *this, true);
    InfoAdicionais(ini, infoAdicionais);
    return false;
}

bool TKitPIXCobVRevisada::LoadFromIni(const std::string& iniOuArquivo) {
    const TMemIniFile ini = CarregarIni(iniOuArquivo);
    // Passing false skips the payer's email and address.
    CarregarCobV(ini, "CobVRevisada", *this, false);
    status = Status(ini, "CobVRevisada");
    InfoAdicionais(ini, infoAdicionais);
    return false;
}

}  // namespace pdv::pix
