#include "nfe/KitNFe.XmlWriter.Util.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstring>
#include <ctime>

#include "dfe/KitDFe.Conversao.h"

namespace pdv::nfe::util {

int Inteiro(const std::string& s) {
    const std::string t = pdv::Trim(s);
    if (!pdv::StrIsNumber(t) || t.size() > 9) return 0;
    return std::stoi(t);
}

std::string FormatarVersao(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v + (v >= 0 ? 1e-9 : -1e-9));
    return b;
}

std::string AnoMes(pdv::TDateTime dt) {
    if (pdv::IsZeroDate(dt)) return "";
    const auto p = pdv::DecodeDateTime(dt);
    char b[16];
    std::snprintf(b, sizeof b, "%04d-%02d", p.year, p.month);
    return b;
}

bool DataDepoisDe(pdv::TDateTime dt, int ano, int mes, int dia) {
    return pdv::DateOf(dt) > pdv::EncodeDateTime(ano, mes, dia);
}

// ---- access key ------------------------------------------------------------------

namespace {

std::string Campo(long long valor, std::size_t largura) {
    std::string s = std::to_string(valor < 0 ? 0 : valor);
    if (s.size() < largura) s.insert(0, largura - s.size(), '0');
    return s.substr(0, largura);
}

bool CodigoPermitido(int codigo, int nNF) {
    static const int kProibidos[] = {0,        11111111, 22222222, 33333333, 44444444, 55555555, 66666666,
                                     77777777, 88888888, 99999999, 12345678, 23456789, 34567890, 45678901,
                                     56789012, 67890123, 78901234, 89012345, 90123456, 1234567};
    if (codigo == nNF) return false;
    for (int p : kProibidos)
        if (codigo == p) return false;
    return true;
}

int SortearCodigo(int nNF) {
    for (;;) {
        unsigned int r = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&r), sizeof r) != 1)
            throw pdv::dfe::EKitException("Não foi possível sortear o código numérico da chave de acesso");
        const int codigo = static_cast<int>(r % 99999999u);  // 0 .. 99999998
        if (CodigoPermitido(codigo, nNF)) return codigo;
    }
}

}  // namespace

bool CalcularDigitoChaveAcesso(const std::string& chave43, int& digito) {
    const std::string d = pdv::OnlyNumber(chave43);
    if (d.size() != 43) return false;
    static const char* kPesos = "4329876543298765432987654329876543298765432";
    int soma = 0;
    for (std::size_t i = 0; i < 43; ++i) soma += (d[i] - '0') * (kPesos[i] - '0');
    const int r = soma % 11;
    digito = (r == 0 || r == 1) ? 0 : 11 - r;
    return true;
}

std::string GerarChaveAcesso(int cUF, pdv::TDateTime dEmi, const std::string& cnpjCpf, int serie, int nNF,
                             int tpEmis, int cNF, int modelo) {
    if (cNF == -1) cNF = 0;
    if (cNF == 0) cNF = SortearCodigo(nNF);
    else if (cNF <= -2) cNF = 0;
    const auto p = pdv::DecodeDateTime(dEmi);
    std::string doc = pdv::OnlyNumber(cnpjCpf);
    if (doc.size() < 14) doc.insert(0, 14 - doc.size(), '0');
    std::string chave = Campo(cUF, 2) + Campo(p.year % 100, 2) + Campo(p.month, 2) + doc.substr(0, 14) +
                        Campo(modelo, 2) + Campo(serie, 3) + Campo(nNF, 9) + Campo(tpEmis, 1) + Campo(cNF, 8);
    int dv = 0;
    CalcularDigitoChaveAcesso(chave, dv);
    return chave + static_cast<char>('0' + dv);
}

bool ValidarChaveAcesso(const std::string& chave) {
    const std::string d = pdv::OnlyNumber(chave);
    if (d.size() != 44) return false;
    int dv = 0;
    if (!CalcularDigitoChaveAcesso(d.substr(0, 43), dv) || dv != d[43] - '0') return false;
    if (!ValidarCodigoUF(std::stoi(d.substr(0, 2)))) return false;
    if (!ValidarAAMM(d.substr(2, 4))) return false;
    // The issuer: a CPF behind three zeros for the CPF series (910 to 969), a CNPJ otherwise.
    const int serie = std::stoi(d.substr(22, 3));
    const int tpEmis = d[34] - '0';
    bool cpf = serie >= 910 && serie <= 969;
    if (tpEmis == 3) cpf = d[29] == '2';
    if (cpf) return pdv::ValidarCPFDoc(d.substr(9, 11)).empty();
    return pdv::ValidarCNPJDoc(d.substr(6, 14)).empty();
}

int ExtrairDigitoChaveAcesso(const std::string& chave) {
    const std::string d = pdv::OnlyNumber(chave);
    return d.empty() ? 0 : d.back() - '0';
}

int ExtrairCodigoNumericoChaveAcesso(const std::string& chave) {
    const std::string d = pdv::OnlyNumber(chave);
    if (d.size() < 43) return 0;
    return std::stoi(d.substr(35, 8));
}

// ---- registry codes ------------------------------------------------------------------

bool ValidarCodigoUF(int cUF) {
    static const int kUF[] = {12, 27, 16, 13, 29, 23, 53, 32, 52, 21, 51, 50, 31, 15, 25, 41,
                              26, 22, 33, 24, 43, 11, 14, 42, 35, 28, 17, 90, 91};
    for (int u : kUF)
        if (u == cUF) return true;
    return false;
}

bool ValidarUF(const std::string& uf) {
    static const char* const kUF[] = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA",
                                      "MT", "MS", "MG", "PA", "PB", "PR", "PE", "PI", "RJ", "RN",
                                      "RS", "RO", "RR", "SC", "SP", "SE", "TO", "EX"};
    for (const char* u : kUF)
        if (uf == u) return true;
    return false;
}

bool ValidarCodigoMunicipio(int cMun) {
    if (cMun == 9999999) return true;
    static const int kExcecoes[] = {2201919, 2202251, 2201988, 2611533, 3117836,
                                    3152131, 4305871, 5203939, 5203962};
    for (int e : kExcecoes)
        if (cMun == e) return true;
    for (int e : kExcecoes)
        if (cMun / 10 == e / 10) return false;
    if (cMun < 1000000 || cMun > 9999999) return false;
    const std::string d = std::to_string(cMun);
    if (!ValidarCodigoUF(std::stoi(d.substr(0, 2))) || d.substr(2, 4) == "0000") return false;
    static const int kPesos[] = {1, 2, 1, 2, 1, 2};
    int soma = 0;
    for (int i = 0; i < 6; ++i) {
        int p = (d[i] - '0') * kPesos[i];
        soma += p >= 10 ? p / 10 + p % 10 : p;
    }
    const int s = soma % 10;
    const int dv = s == 0 ? 0 : 10 - s;
    return d[6] - '0' == dv;
}

int ValidarCodigoPais(int cPais) {
    static const char* kLista =
    "9946|0132|7560|0175|0230|0370|0400|0418|0434|0477|0531|0590|0639|0647|0655|0698|"
    "0728|0736|0779|0809|9950|0817|0833|0850|0876|0884|2291|0906|0973|0990|0981|1015|"
    "1058|1082|1112|0310|1155|1198|1279|1457|1414|1490|1511|1546|1376|1538|7889|1589|"
    "1600|1635|5118|7412|1651|1694|1732|1775|8885|1830|1872|1902|1937|1961|1988|1953|"
    "1996|2003|2321|7838|2356|2402|6874|2445|2399|2437|2470|2461|2453|2496|2518|7544|"
    "2534|2550|2593|8702|2674|2712|1619|2755|2810|2852|2895|2917|2933|2976|3018|3050|"
    "3093|3131|3174|1504|3379|3255|3298|3344|3310|3417|3450|3514|3557|3573|3611|3654|"
    "3727|3697|3751|3794|3832|3867|3913|3999|1508|3964|4030|4111|4200|4235|4260|4278|"
    "4316|4340|4383|4405|4421|4456|4472|4499|4502|4525|4553|4588|4618|4642|4677|3595|"
    "4723|4740|4766|4774|4855|4880|4885|4936|0930|4995|4901|5053|4944|4952|4979|4985|"
    "5010|5070|5088|5177|5215|5258|5282|5312|5355|5380|5428|5487|5568|9970|5665|5738|"
    "5754|5780|5800|5452|5762|5860|5894|5932|5991|6033|6114|6076|9903|6238|6254|6289|"
    "6408|6475|6602|6700|6750|6769|6858|6781|6777|6904|6912|6971|7102|7153|6955|6980|"
    "6998|0699|7005|7200|7056|7285|7358|7370|7315|7447|7480|7501|7595|7600|7641|7676|"
    "7706|7722|7765|7803|7919|7820|7951|8001|8109|8052|8150|8206|8230|8249|8273|8281|"
    "8311|8338|8451|8478|5517|8486|8508|8583|8630|8664|8737|8907|6653|8958|";
    std::string c = std::to_string(cPais < 0 ? -cPais : cPais);
    if (c.size() < 4) c.insert(0, 4 - c.size(), '0');
    c = c.substr(c.size() - 4);
    if (std::strstr(kLista, (c + "|").c_str()) &&
        (std::strncmp(kLista, c.c_str(), 4) == 0 || std::strstr(kLista, ("|" + c + "|").c_str())))
        return 1;
    const int soma = (c[0] - '0') * 4 + (c[1] - '0') * 3 + (c[2] - '0') * 2;
    const int r = soma % 11;
    const int dv = (r == 0 || r == 1) ? 0 : 11 - r;
    return c[3] - '0' == dv ? 0 : -1;
}

bool ValidarAAMM(const std::string& aamm) {
    if (aamm.size() != 4 || !pdv::StrIsNumber(aamm)) return false;
    const int mes = std::stoi(aamm.substr(2, 2));
    return mes >= 1 && mes <= 12;
}

bool ValidarMod(int modelo, double versao) {
    if (versao < 4.0 - 1e-9) return modelo == 1;
    return modelo == 1 || modelo == 2;
}

namespace {
int AnoCorrente2() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return (tm.tm_year + 1900) % 100;
}
int Modulo11(const std::string& d, int pesoMax) {
    int soma = 0, peso = 2;
    for (int i = static_cast<int>(d.size()) - 1; i >= 0; --i) {
        soma += (d[static_cast<std::size_t>(i)] - '0') * peso;
        peso = peso == pesoMax ? 2 : peso + 1;
    }
    const int r = soma % 11;
    return (r == 0 || r == 1) ? 0 : 11 - r;
}
}  // namespace

bool ValidarNRE(const std::string& nre) {
    if (nre.empty() || nre == "000000000000") return true;
    if (nre.size() != 12 || !pdv::StrIsNumber(nre)) return false;
    const int ano = std::stoi(nre.substr(0, 2)), atual = AnoCorrente2();
    const int seq = std::stoi(nre.substr(9, 3));
    return ano >= atual - 1 && ano <= atual + 1 && seq >= 1;
}

bool ValidarNDraw(const std::string& ndraw) {
    std::string d = pdv::OnlyNumber(ndraw);
    if (d.size() == 11) d = d.substr(2);
    if (d.size() != 9) return false;
    const int ano = std::stoi(d.substr(0, 2)), atual = AnoCorrente2();
    if (ano < atual - 2 || ano > atual + 2) return false;
    return Modulo11(d.substr(0, 8), 9) == d[8] - '0';
}

bool ValidarRECOPI(const std::string& recopi) {
    const std::string d = pdv::OnlyNumber(recopi);
    if (d.size() != 20) return false;
    auto dv = [&](std::size_t n) {
        int soma = 0;
        for (std::size_t i = 0; i < n; ++i) soma += (d[i] - '0') * static_cast<int>(n - i);
        const int r = soma % 11;
        return (r == 0 || r == 1) ? 0 : 11 - r;
    };
    return dv(18) == d[18] - '0' && dv(19) == d[19] - '0';
}

bool ValidarNVE(const std::string& nve) {
    if (nve.size() != 6) return false;
    for (int i = 0; i < 2; ++i)
        if (!((nve[i] >= 'A' && nve[i] <= 'Z') || (nve[i] >= 'a' && nve[i] <= 'z'))) return false;
    for (int i = 2; i < 6; ++i)
        if (nve[i] < '0' || nve[i] > '9') return false;
    return true;
}

bool ValidarISUF(const std::string& isuf) {
    if (pdv::OnlyNumber(isuf).size() < 9 || isuf.size() < 9) return false;
    int soma = 0;
    for (int p = 1; p <= 9; ++p) {
        const char c = isuf[static_cast<std::size_t>(p - 1)];
        if (c >= '0' && c <= '9') soma += (c - '0') * (10 - p);
    }
    int d = 11 - soma % 11;
    if (d > 9) d = 0;
    return isuf[8] - '0' == d;
}

bool ValidarCListServ(int item) {
    static const int kFaixas[][2] = {
        {101, 108},   {201, 201},   {302, 305},   {401, 423},   {501, 509},   {601, 605},   {701, 713},
        {716, 722},   {801, 802},   {901, 903},   {1001, 1010}, {1101, 1104}, {1201, 1217}, {1302, 1305},
        {1401, 1413}, {1501, 1518}, {1601, 1601}, {1701, 1706}, {1708, 1724}, {1801, 1801}, {1901, 1901},
        {2001, 2003}, {2101, 2101}, {2201, 2201}, {2301, 2301}, {2401, 2401}, {2501, 2504}, {2601, 2601},
        {2701, 2701}, {2801, 2801}, {2901, 2901}, {3001, 3001}, {3101, 3101}, {3201, 3201}, {3301, 3301},
        {3401, 3401}, {3501, 3501}, {3601, 3601}, {3701, 3701}, {3801, 3801}, {3901, 3901}, {4001, 4001}};
    for (const auto& f : kFaixas)
        if (item >= f[0] && item <= f[1]) return true;
    return false;
}

std::string FormatarNumeroEndereco(bool ajustar, const std::string& nro) {
    std::string n = pdv::Trim(nro);
    if (ajustar && pdv::StrIsNumber(n) && n.size() < 3) n.insert(0, 3 - n.size(), '0');
    return n;
}

int ObterCodigoMunicipio(const std::string&, const std::string&, const std::string&) { return 0; }

void ObterNomeMunicipio(int, const std::string&, std::string& uf, std::string& nome) {
    uf.clear();
    nome.clear();
}

std::string CalcularHashCSRT(const std::string& csrt, const std::string& chave) {
    const std::string dados = csrt + chave;
    unsigned char h[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(dados.data()), dados.size(), h);
    unsigned char b64[64];
    const int n = EVP_EncodeBlock(b64, h, SHA_DIGEST_LENGTH);
    return std::string(reinterpret_cast<char*>(b64), static_cast<std::size_t>(n));
}

}  // namespace pdv::nfe::util
