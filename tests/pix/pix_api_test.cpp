// The PIX API client against a loopback PSP stand-in (HTTPS with the test
// PKI): what goes on the wire for every end point, error answers, bad
// answers, the transmission's redirects and compressed answers, the Itaú
// token cycle and headers, the client certificate through a real mutual-TLS
// handshake, the certificate request and the masking of secrets in the log.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <zlib.h>

#include "pix/api/KitPIXBRCode.h"
#include "pix/api/KitPIXCD.h"
#include "pix/api/KitPIXPSPItau.h"
#include "platform/kit/KitStr.h"
#include "support/PspStandIn.h"

using namespace pdv;
using namespace pdv::pix;
using pdv::test::PedidoPsp;
using pdv::test::PspStandIn;
using pdv::test::RespostaPsp;

namespace {

// The expected texts in these tests hold both local dates and UTC stamps, so the zone has to be
// fixed before a date is converted. With São Paulo at three hours behind UTC, local midnight of
// 2025-03-01 must travel as 2025-03-01T03:00:00.000Z; on a machine in another zone those
// comparisons would fail.
struct FusoSaoPaulo : ::testing::Environment {
    void SetUp() override {
        setenv("TZ", "America/Sao_Paulo", 1);
        // The C library caches the zone, so tzset makes it read TZ again after the change.
        tzset();
    }
};
// Registration happens during static initialisation, ahead of RUN_ALL_TESTS, and GoogleTest takes
// ownership of the object. The pointer only gives the call a place to run; deleting through it
// would free the environment twice.
const auto* const kFuso = ::testing::AddGlobalTestEnvironment(new FusoSaoPaulo);

const test::CertificadosTeste& Certs() {
    static const auto c = test::GerarCertificados(std::string(PDV_TEST_BINARY_DIR) + "/pix-pki");
    return c;
}

// A key in UUID form, which PixCore expects to be recognised as tchAleatoria. Having only
// hexadecimal digits and hyphens, it reads the same with or without URL encoding; that is why some
// expected webhook paths call urlEncode on it and others append it directly.
const std::string kChave = "7d9f0335-8dcc-4054-9bf9-0dbd61d36906";
// Exactly 32 characters, the length that ConsultarPix insists on; the argument test sends 31 and
// expects a refusal. Keep the length when changing the value.
const std::string kE2E = "E12345678202009091221abcdef12345";
const std::string kTxId = "7978c0c97ea847e78e8849634473c1f1";
// Path prefix of the production addresses. The sandbox and pre-production cases use a different
// prefix, written out in full where they are scripted.
const char* const kBase = "/pix_recebimentos/v2";
// An error body in the API's problem format with one violation. The tests read back its status,
// title and the violated property, so a change here has to be carried over to those expectations.
const char* const kProblema =
    R"({"type":"https://pix.bcb.gov.br/api/v2/error/CobOperacaoInvalida","title":"Cobrança inválida.","status":400,"detail":"A requisição que busca alterar ou criar uma cobrança não respeita o schema.","violacoes":[{"razao":"expiracao negativa","propriedade":"cob.calendario.expiracao","valor":"-32"}]})";

// The sign and size of bits choose the wrapper zlib writes around the same deflate data: 31 (15 +
// 16) gives a gzip header and trailer, 15 the zlib wrapper, and -15 raw deflate with no wrapper,
// which is what a ZIP entry holds.
std::string Gzip(const std::string& s, int bits = 31) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, bits, 9, Z_DEFAULT_STRATEGY);
    // deflate is called just once, with Z_FINISH, so the output buffer must hold the whole result
    // from the start. deflateBound gives that upper limit for the stream as it was set up, which
    // is why it comes after deflateInit2.
    std::string out(deflateBound(&z, uLong(s.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.data()));
    z.avail_in = uInt(s.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    // The buffer was sized for the worst case; total_out is what was really written. Without the
    // cut, the answer would end in a run of zero bytes.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A ZIP archive of one deflated entry (local header, data; enough for a reader
// of the first entry).
std::string Zip(const std::string& s) {
    // Raw deflate, because the ZIP header itself carries the checksum and both sizes.
    const std::string dados = Gzip(s, -15);
    // Writes the n low bytes of v, lowest first, as ZIP fields require: le(20, 2) gives the bytes
    // 14 00, and the 13-letter entry name gives a length field of 0D 00.
    auto le = [](std::uint32_t v, int n) {
        std::string r;
        for (int i = 0; i < n; ++i) r += char((v >> (8 * i)) & 0xFF);
        return r;
    };
    const std::string nome = "resposta.json";
    // The order is fixed by the ZIP local header: signature, version needed, flags, method (8 is
    // deflate), time and date, CRC-32, packed size, plain size, name length, extra length. The CRC
    // and plain size describe the original text, not the packed bytes. Flags of zero mean that the
    // sizes stand here and not in a descriptor after the data.
    return std::string("PK\x03\x04", 4) + le(20, 2) + le(0, 2) + le(8, 2) + le(0, 4) +
           le(crc32(0, reinterpret_cast<const Bytef*>(s.data()), uInt(s.size())), 4) +
           le(std::uint32_t(dados.size()), 4) + le(std::uint32_t(s.size()), 4) +
           le(std::uint32_t(nome.size()), 2) + le(0, 2) + nome + dados;
}

// Fills in status and body only; the remaining members of RespostaPsp keep their defaults. Cases
// that need another content type, extra headers or a late answer build the struct directly.
RespostaPsp Json(int status, std::string corpo) { return RespostaPsp{status, std::move(corpo)}; }

// Codes packed from the lowest bit at a fixed width (hand-made LZW streams).
std::string CodigosLzw(const std::vector<int>& codigos, int largura = 9) {
    // Used for streams that CompressZ would not produce. It adds no header and no group padding,
    // so it suits only short lists at one width. At 9 bits, {97} becomes the bytes 61 00 and {300}
    // becomes 2C 01.
    std::string r;
    std::uint64_t pos = 0;
    for (int c : codigos)
        for (int i = 0; i < largura; ++i, ++pos) {
            // The byte is added when its first bit position is reached, even if that bit is zero;
            // otherwise high zero bits of the last code would be lost and the stream would end
            // early.
            if (pos / 8 >= r.size()) r.push_back('\0');
            if ((c >> i) & 1) r[pos / 8] = char(r[pos / 8] | (1 << (pos % 8)));
        }
    return r;
}

// The ".Z" stream of the Unix compress tool, written the way the tool writes
// it: codes from the lowest bit, each group of eight codes padded to its end
// when the code width grows or the table is cleared. `limparAoEncher` sends
// the clear code whenever the table fills (block mode only).
std::string CompressZ(const std::string& s, int maxBits = 16, bool blockMode = true,
                      bool limparAoEncher = false) {
    std::string bits;
    // Both count bits, not bytes. inicioGrupo is the position where the current run of equal-width
    // codes began, because padding is measured from there and not from the start of the stream.
    std::uint64_t pos = 0, inicioGrupo = 0;
    int nBits = 9;
    // Highest code that fits the current width. Once livre goes past it the next code needs one
    // more bit.
    long maxCode = 511;
    // One past the last code the table may hold: 65536 for 16 bits, 4096 for 12. livre stops when
    // it gets here.
    const long maxMax = 1L << maxBits;
    // Next code to hand out. Values 0 to 255 stand for single bytes; block mode reserves 256 as
    // the clear code, so its first string gets 257.
    long livre = blockMode ? 257 : 256;
    bool limpar = false;
    // Writes one code at the current width and only then decides whether the width changes,
    // looking at livre before the caller adds the new string. A reader makes the same decision at
    // the same place, so moving the table insertion ahead of this call would shift the change by
    // one code and garble what follows.
    auto emitir = [&](long codigo) {
        for (int i = 0; i < nBits; ++i, ++pos) {
            if (pos / 8 >= bits.size()) bits.push_back('\0');
            if ((codigo >> i) & 1) bits[pos / 8] = char(bits[pos / 8] | (1 << (pos % 8)));
        }
        // In block mode livre is 257 at the first code and 512 at the 256th, so 256 codes go out
        // at 9 bits. Without block mode livre starts at 256 and the change comes after the 257th
        // code.
        if (livre > maxCode || limpar) {
            const std::uint64_t grupo = std::uint64_t(nBits) * 8;
            // Rounds up to a whole group of eight codes. After 257 codes of 9 bits pos is 2313; a
            // group has 72 bits, so it moves to 33 groups, 2376 bits. After 256 codes the position
            // is 2304, already exactly 32 groups, and nothing is added.
            pos = inicioGrupo + (pos - inicioGrupo + grupo - 1) / grupo * grupo;
            inicioGrupo = pos;
            // Makes the skipped bits real zero bytes. Without this the next code would still land
            // in the right place, but a stream that ended here would be shorter than its padding.
            bits.resize((pos + 7) / 8, '\0');
            // The clear code itself has just gone out at the old width; only the codes after it
            // return to 9 bits. The flag is dropped here so that the next code does not pad again.
            if (limpar) {
                nBits = 9;
                maxCode = 511;
                limpar = false;
            } else {
                ++nBits;
                // At the widest size the limit becomes maxMax instead of the usual all-ones value
                // (1023 for 10 bits). livre never exceeds maxMax, so the test above stays false
                // and the width cannot grow past maxBits.
                maxCode = nBits == maxBits ? maxMax : (1L << nBits) - 1;
            }
        }
    };
    // Maps a known string's code plus one following byte to the code of the longer string. Single
    // bytes are not stored, as their code is their value.
    std::map<std::pair<long, unsigned char>, long> dic;
    if (!s.empty()) {
        // ent is the code of the longest known string that matches the input read so far and has
        // not been written yet. The loop either extends it by a byte or writes it and starts again
        // from that byte.
        long ent = static_cast<unsigned char>(s[0]);
        for (std::size_t i = 1; i < s.size(); ++i) {
            const auto c = static_cast<unsigned char>(s[i]);
            auto it = dic.find({ent, c});
            if (it != dic.end()) {
                ent = it->second;
                continue;
            }
            // Must precede livre++ below, since emitir judges the width by the old value. For
            // "aaaa" the first code is 97 and "aa" becomes 257; the second code written is that
            // same 257, which a reader meets before it has finished defining it.
            emitir(ent);
            // Once the table is full, new strings are no longer recorded and coding goes on with
            // the strings already known, unless the caller asked for clearing.
            if (livre < maxMax) {
                dic[{ent, c}] = livre++;
            } else if (limparAoEncher && blockMode) {
                // Table and counter are reset and the flag set before 256 is written, because
                // emitir reads the flag right after writing the code to pad the group and return
                // to 9 bits. The string that did not fit is not recorded; the new table starts
                // with the next one.
                dic.clear();
                livre = 257;
                limpar = true;
                emitir(256);
            }
            ent = c;
        }
        // The last match is still pending when the input ends. Without this line the final bytes
        // of the text would be missing from the stream.
        emitir(ent);
    }
    // After the two magic bytes comes one byte holding the maximum width in its low bits and the
    // block mode flag in the top bit: 90 for the defaults, 8C for 12 bits with clearing, 10 for 16
    // bits without block mode. Empty text yields just these three bytes.
    return std::string("\x1f\x9d", 2) + char(maxBits | (blockMode ? 0x80 : 0)) + bits;
}

// JSON-like text with enough variety to fill an LZW table many times.
std::string TextoVariado(std::size_t n) {
    // The generator has a fixed start and unsigned arithmetic that wraps, so equal sizes give
    // equal text. The LZW test depends on this: it calls the function once for the expected text
    // and again for the compressed copy.
    std::string r;
    std::uint32_t x = 12345;
    while (r.size() < n) {
        x = x * 1103515245u + 12345u;
        r += "{\"txid\":\"" + std::to_string(x % 100000) + "\",\"valor\":\"" +
             std::to_string((x >> 8) % 1000) + "." + std::to_string((x >> 4) % 90 + 10) + "\"},";
    }
    // The loop stops after the record that passes n, so the text is cut to the exact size and may
    // end in the middle of a record. It is test input for compression, not valid JSON.
    r.resize(n);
    return r;
}

// The Itaú PSP in production against a stand-in on every host.
struct Cliente {
    explicit Cliente(PspStandIn& s, TKitPixCDAmbiente amb = TKitPixCDAmbiente::ambProducao) {
        psp.Hosts = {s.Host(), s.Host(), s.Host(), s.Host(), s.Host(), s.Host()};
        psp.Http().settings().caFile = Certs().caPem;
        psp.ClientID("client-id-1");
        psp.ClientSecret("segredo-do-cliente-123");
        psp.ArquivoPFX(Certs().clienteP12);
        psp.SenhaPFX(Certs().senhaP12);
        psp.ChavePIX(kChave);
        // Token expiry is measured against this clock, so a test moves time by changing agora
        // instead of waiting. The lambda holds this, so a copied or moved Cliente would go on
        // reading the old object.
        psp.Relogio = [this] { return agora; };
        cd.Ambiente = amb;
        cd.TimeOut = 5000;
        cd.Recebedor.Nome("LOJA TESTE");
        cd.Recebedor.Cidade("São Paulo");
        cd.Recebedor.UF("SP");
        cd.Recebedor.CEP("01310-100");
        cd.DadosAutomacao.NomeAplicacao = "PDV";
        // Done last, once both sides are filled in. psp is declared before cd, so on destruction
        // cd goes first, while the PSP it points to still exists.
        cd.PSP(&psp);
    }
    TKitPSPItau psp;
    TKitPixCD cd;
    TDateTime agora = EncodeDateTime(2025, 3, 5, 10, 0, 0);
};

class PixApi : public ::testing::Test {
protected:
    void SetUp() override {
        psp = std::make_unique<PspStandIn>(Certs(), false);
        // The production and sandbox token services answer with different tokens, so an
        // Authorization header shows which of the two was asked.
        psp->ResponderToken("/as/token.oauth2", "tok-prod-abc");
        psp->ResponderToken("/api/jwt", "tok-sandbox-xyz");
    }
    // Requests to the PIX API (the token service left out).
    std::vector<PedidoPsp> PedidosApi() const {
        // Both token paths are filtered out, so counts and positions in the result stay the same
        // whether or not a call had to authenticate first. The result is a copy: requests made
        // later do not appear in it.
        std::vector<PedidoPsp> r;
        for (auto& p : psp->Pedidos())
            if (p.caminho != "/as/token.oauth2" && p.caminho != "/api/jwt") r.push_back(p);
        return r;
    }
    int PedidosToken() const {
        int n = 0;
        // The comparison is converted to 0 or 1 before it is added. Counting both paths lets the
        // same helper serve production and sandbox clients.
        for (auto& p : psp->Pedidos()) n += p.caminho == "/as/token.oauth2" || p.caminho == "/api/jwt";
        return n;
    }
    std::unique_ptr<PspStandIn> psp;
};

// One row of the end point table: the request expected on the wire, the code that counts as
// success with its body, and three steps. preparar fills the request object and conferir looks at
// the parsed answer; either may be null. chamar is called without a check and must be set.
struct Operacao {
    const char* nome;
    std::string metodo, caminho, consulta, corpo;
    int codigoOk;
    std::string resposta;
    std::function<void(TKitPSP&)> preparar;
    std::function<bool(TKitPSP&)> chamar;
    std::function<void(TKitPSP&)> conferir;
};

}  // namespace

// Runs one client through the table twice per row, first with the success answer and then with an
// error answer, and afterwards checks error details and token handling. Request bodies and query
// strings are compared as plain text, so the order of keys and parameters counts.
TEST_F(PixApi, CadaEndPointNoFio) {
    // Local times. The end, 23:59:59 on 5 March, becomes 02:59:59 on 6 March in UTC, which is why
    // the expected query text names the following day.
    const TDateTime ini = EncodeDateTime(2025, 3, 1, 0, 0, 0), fim = EncodeDateTime(2025, 3, 5, 23, 59, 59);
    const std::string periodo = "inicio=2025-03-01T03%3A00%3A00.000Z&fim=2025-03-06T02%3A59%3A59.000Z";
    // Carries a location but no copy-and-paste text, so that the row that checks pixCopiaECola
    // exercises the client's own building of that text.
    const std::string cobGerada = R"({"calendario":{"criacao":"2025-03-05T13:00:00.000Z","expiracao":3600},"txid":")" +
                                  kTxId + R"(","revisao":0,"location":"pix.example.com/qr/v2/9d36b84f","status":"ATIVA","valor":{"original":"37.00"},"chave":")" +
                                  kChave + R"("})";
    const std::string pixJson = R"({"endToEndId":")" + kE2E + R"(","valor":"100.00","horario":"2020-09-10T13:03:33.902Z"})";
    const std::string rec = "/pixautomatico/v1";
    // The segment stands twice in the path that the client is expected to request. Shortening it
    // here would make the recurring-charge rows miss their scripted answers.
    const std::string cobr = "/qrcode-pix-automatico/v1/qrcode-pix-automatico/v1";
    const std::string cobrs = cobr + "/cobr";
    const std::string kIdRec = "RN1234567820240617abcdefghijk", kIdSolic = "SC1234567820240617abcdefghijk";
    // ajusteDiaUtil appears as true although prepararCobR does not set it: a new request object
    // starts with that value and writes it out. The PATCH row for recurring charges expects it for
    // the same reason.
    const std::string corpoCobR = R"({"idRec":")" + kIdRec +
                                  R"(","ajusteDiaUtil":true,"calendario":{"dataDeVencimento":"2025-03-10"},"valor":{"original":"35.00"}})";
    const std::string cobRGerada = R"({"idRec":")" + kIdRec +
                                   R"(","txid":"cobr01","status":"CRIADA","ajusteDiaUtil":true,"valor":{"original":"35.00"}})";
    // Shared by the rows with and without txid, which differ in method and path but must send the
    // same body.
    const auto prepararCobR = [kIdRec](TKitPSP& p) {
        auto& c = p.epCobR().CobRSolicitada();
        c.idRec(kIdRec);
        c.valor().original = Currency(35);
        c.calendario().dataDeVencimento = EncodeDateTime(2025, 3, 10);
    };
    // Answers are reduced to the fields a row checks. Optional arguments passed as 0, an empty
    // string or stcNENHUM must be absent from the query: a page of 1 with 0 items per page sends
    // only paginacao.paginaAtual.
    const std::vector<Operacao> ops = {
        {"ConsultarPix", "GET", std::string(kBase) + "/pix/" + kE2E, "", "", 200, pixJson, nullptr,
         [&](TKitPSP& p) { return p.epPix().ConsultarPix(kE2E); },
         [](TKitPSP& p) { EXPECT_EQ(p.epPix().Pix.valor.raw(), 1000000); }},
        {"ConsultarPixRecebidos", "GET", std::string(kBase) + "/pix",
         periodo + "&txid=" + kTxId + "&txIdPresente=true&cpf=12345678909&paginacao.paginaAtual=2&paginacao.itensPorPagina=50",
         "", 200, R"({"parametros":{"inicio":"2025-03-01T03:00:00.000Z","fim":"2025-03-06T02:59:59.000Z","paginacao":{"paginaAtual":2,"itensPorPagina":50,"quantidadeDePaginas":1,"quantidadeTotalDeItens":1}},"pix":[)" + pixJson + "]}",
         nullptr, [&](TKitPSP& p) { return p.epPix().ConsultarPixRecebidos(ini, fim, kTxId, "123.456.789-09", 2, 50); },
         [&](TKitPSP& p) {
             // ASSERT leaves this check at once if the list is empty, so the expectations below do
             // not run on a failed parse.
             ASSERT_EQ(p.epPix().PixConsultados.pix.Count(), 1);
             EXPECT_EQ(p.epPix().PixConsultados.parametros.paginacao.quantidadeTotalDeItens, 1);
             // The answer says 03:00Z and must come back as local midnight, the same value that
             // was sent: the conversion is tested in both directions.
             EXPECT_DOUBLE_EQ(p.epPix().PixConsultados.parametros.inicio, ini);
         }},
        {"SolicitarDevolucaoPix", "PUT", std::string(kBase) + "/pix/" + kE2E + "/devolucao/D1", "",
         R"({"valor":"7.60"})", 201, R"({"id":"D1","rtrId":"D12345678202009091000abcde123456","valor":"7.60","status":"EM_PROCESSAMENTO","horario":{"solicitacao":"2025-03-05T13:00:00.000Z"}})",
         [](TKitPSP& p) { p.epPix().DevolucaoSolicitada.valor = Currency::fromRaw(76000); },
         [&](TKitPSP& p) { return p.epPix().SolicitarDevolucaoPix(kE2E, "D1"); },
         [](TKitPSP& p) {
             // Raw amounts have four decimal places, so the 7.60 of this refund is 76000 and the
             // 100.00 of the payment read earlier is 1000000.
             EXPECT_EQ(p.epPix().Devolucao.status, TKitPIXStatusDevolucao::stdEM_PROCESSAMENTO);
             // A successful call empties the request object, so values of one refund cannot slip
             // into the next. A caller who wants to repeat the request has to fill it again.
             EXPECT_TRUE(p.epPix().DevolucaoSolicitada.IsEmpty());
         }},
        {"ConsultarDevolucaoPix", "GET", std::string(kBase) + "/pix/" + kE2E + "/devolucao/D1", "", "", 200,
         R"({"id":"D1","valor":"7.60","status":"DEVOLVIDO"})", nullptr,
         [&](TKitPSP& p) { return p.epPix().ConsultarDevolucaoPix(kE2E, "D1"); },
         [](TKitPSP& p) { EXPECT_EQ(p.epPix().Devolucao.status, TKitPIXStatusDevolucao::stdDEVOLVIDO); }},
        {"CriarCobrancaImediata sem txid", "POST", std::string(kBase) + "/cob", "",
         R"({"calendario":{"expiracao":3600},"valor":{"original":"37.00"},"chave":")" + kChave + R"("})", 201, cobGerada,
         [](TKitPSP& p) {
             auto& c = p.epCob().CobSolicitada;
             c.calendario.expiracao = 3600;
             c.valor.original = Currency(37);
             c.chave(kChave);
         },
         [](TKitPSP& p) { return p.epCob().CriarCobrancaImediata(); },
         [](TKitPSP& p) {
             auto& g = p.epCob().CobGerada;
             EXPECT_EQ(g.status, TKitPIXStatusCobranca::stcATIVA);
             EXPECT_TRUE(p.epCob().CobSolicitada.IsEmpty());
             // The answer had no copy-and-paste text: the dynamic BR Code of its location.
             TKitPIXQRCodeDinamico qr;
             // Parsing the generated text back checks its structure as well as the two values: the
             // location from the answer and the receiver's name from the component.
             qr.SetAsString(g.pixCopiaECola);
             EXPECT_EQ(qr.URL(), "pix.example.com/qr/v2/9d36b84f");
             EXPECT_EQ(qr.MerchantName(), "LOJA TESTE");
         }},
        {"CriarCobrancaImediata com txid", "PUT", std::string(kBase) + "/cob/" + kTxId, "",
         R"({"valor":{"original":"1.00"}})", 201, cobGerada,
         [](TKitPSP& p) { p.epCob().CobSolicitada.valor.original = Currency(1); },
         [](TKitPSP& p) { return p.epCob().CriarCobrancaImediata(kTxId); }, nullptr},
        {"RevisarCobrancaImediata", "PATCH", std::string(kBase) + "/cob/" + kTxId, "",
         R"({"status":"REMOVIDA_PELO_USUARIO_RECEBEDOR"})", 200, cobGerada,
         [](TKitPSP& p) { p.epCob().CobRevisada.status = TKitPIXStatusCobranca::stcREMOVIDA_PELO_USUARIO_RECEBEDOR; },
         [](TKitPSP& p) { return p.epCob().RevisarCobrancaImediata(kTxId); },
         [](TKitPSP& p) { EXPECT_EQ(p.epCob().CobGerada.txId(), kTxId); }},
        {"ConsultarCobrancaImediata", "GET", std::string(kBase) + "/cob/" + kTxId, "revisao=2", "", 200,
         R"({"txid":")" + kTxId + R"(","status":"CONCLUIDA","pix":[)" + pixJson + "]}", nullptr,
         [](TKitPSP& p) { return p.epCob().ConsultarCobrancaImediata(kTxId, 2); },
         [](TKitPSP& p) { EXPECT_EQ(p.epCob().CobCompleta.pix.Count(), 1); }},
        {"ConsultarCobrancas", "GET", std::string(kBase) + "/cob",
         periodo + "&cnpj=12345678000195&locationPresente=true&status=ATIVA&paginacao.paginaAtual=1", "", 200,
         R"({"parametros":{"inicio":"2025-03-01T03:00:00.000Z","fim":"2025-03-06T02:59:59.000Z","paginacao":{"paginaAtual":1}},"cobs":[{"txid":"a"},{"txid":"b"}]})",
         nullptr,
         [&](TKitPSP& p) {
             // The formatted CNPJ must reach the query as bare digits, and the check digits must
             // be right, since a wrong one is refused before a request is made.
             return p.epCob().ConsultarCobrancas(ini, fim, "12.345.678/0001-95", true,
                                                 TKitPIXStatusCobranca::stcATIVA, 1, 0);
         },
         [](TKitPSP& p) { EXPECT_EQ(p.epCob().CobsConsultadas.cobs.Count(), 2); }},
        {"CriarCobranca de vencimento", "PUT", std::string(kBase) + "/cobv/" + kTxId, "",
         R"({"calendario":{"dataDeVencimento":"2025-03-31","validadeAposVencimento":30},"valor":{"original":"123.45"}})", 201,
         R"({"calendario":{"criacao":"2025-03-05T10:00:00.000-03:00","dataDeVencimento":"2025-03-31","validadeAposVencimento":30},"txid":")" + kTxId +
             R"(","revisao":0,"status":"ATIVA","loc":{"id":7,"location":"pix.example.com/qr/c2/cobv/1","tipoCob":"cobv"},"valor":{"original":"123.45"}})",
         [](TKitPSP& p) {
             auto& c = p.epCobV().CobVSolicitada;
             c.calendario.dataDeVencimento(EncodeDateTime(2025, 3, 31));
             c.calendario.validadeAposVencimento = 30;
             c.valor.original = Currency::fromRaw(1234500);
         },
         [](TKitPSP& p) { return p.epCobV().CriarCobranca(kTxId); },
         [](TKitPSP& p) {
             // The answer gives 10:00 with offset -03:00, which is kept as 180: minutes to add to
             // local time to reach UTC, positive to the west.
             EXPECT_EQ(p.epCobV().CobVGerada.calendario.criacao_Bias, 180);
             TKitPIXQRCodeDinamico qr;
             // Here the location arrives inside the loc object and not at the top level, as it did
             // for the immediate charge. The copy-and-paste text has to be built from this place
             // too.
             qr.SetAsString(p.epCobV().CobVGerada.pixCopiaECola);
             EXPECT_EQ(qr.URL(), "pix.example.com/qr/c2/cobv/1");
         }},
        {"RevisarCobranca de vencimento", "PATCH", std::string(kBase) + "/cobv/" + kTxId, "", R"({"status":"REMOVIDA_PELO_USUARIO_RECEBEDOR"})", 200,
         R"({"txid":"x","status":"REMOVIDA_PELO_USUARIO_RECEBEDOR"})",
         [](TKitPSP& p) { p.epCobV().CobVRevisada.status = TKitPIXStatusCobranca::stcREMOVIDA_PELO_USUARIO_RECEBEDOR; },
         [](TKitPSP& p) { return p.epCobV().RevisarCobranca(kTxId); }, nullptr},
        {"ConsultarCobranca de vencimento", "GET", std::string(kBase) + "/cobv/" + kTxId, "", "", 200,
         R"({"txid":"x","pix":[)" + pixJson + "]}", nullptr,
         [](TKitPSP& p) { return p.epCobV().ConsultarCobranca(kTxId); },
         [](TKitPSP& p) { EXPECT_EQ(p.epCobV().CobVCompleta.pix.Count(), 1); }},
        {"ConsultarCobrancas de vencimento", "GET", std::string(kBase) + "/cobv", periodo + "&locationPresente=false", "", 200,
         R"({"parametros":{"inicio":"2025-03-01T03:00:00.000Z"},"cobs":[{"txid":"v1"}]})", nullptr,
         [&](TKitPSP& p) { return p.epCobV().ConsultarCobrancas(ini, fim, "", false, TKitPIXStatusCobranca::stcNENHUM, 0, 0); },
         [](TKitPSP& p) { EXPECT_EQ(p.epCobV().CobsVConsultadas.cobs[0].txId(), "v1"); }},
        {"ConfigurarWebhook", "PUT", std::string(kBase) + "/webhook/" + urlEncode(kChave), "",
         R"({"webhookUrl":"https://loja.example.com/pix"})", 200, "",
         [](TKitPSP& p) { p.epWebhook().WebhookSolicitado().webhookUrl = "https://loja.example.com/pix"; },
         [](TKitPSP& p) { return p.epWebhook().ConfigurarWebhook(kChave); }, nullptr},
        {"ConsultarWebhook", "GET", std::string(kBase) + "/webhook/" + kChave, "", "", 200,
         R"({"webhookUrl":"https://loja.example.com/pix","chave":")" + kChave + R"(","criacao":"2025-03-05T13:00:00.000Z"})",
         nullptr, [](TKitPSP& p) { return p.epWebhook().ConsultarWebhook(kChave); },
         [](TKitPSP& p) {
             // 13:00 in the answer is UTC and must be read as 10:00 local time.
             EXPECT_DOUBLE_EQ(p.epWebhook().WebhookConsultado().criacao, EncodeDateTime(2025, 3, 5, 10, 0, 0));
         }},
        {"ConsultarWebhooks", "GET", std::string(kBase) + "/webhook", periodo + "&paginacao.paginaAtual=-1&paginacao.itensPorPagina=10",
         "", 200, R"({"webhooks":[{"webhookUrl":"https://a/"}]})", nullptr,
         [&](TKitPSP& p) { return p.epWebhook().ConsultarWebhooks(ini, fim, -1, 10); },
         [](TKitPSP& p) { EXPECT_EQ(p.epWebhook().WebhooksConsultados().webhooks().Count(), 1); }},
        {"CancelarWebhook", "DELETE", std::string(kBase) + "/webhook/" + kChave, "", "", 204, "", nullptr,
         [](TKitPSP& p) { return p.epWebhook().CancelarWebhook(kChave); }, nullptr},
        {"ConfigurarWebhookRec", "PUT", rec + "/webhookrec", "", R"({"webhookUrl":"https://r/"})", 200, "",
         [](TKitPSP& p) { p.epWebhookRec().WebhookRecSolicitado().webhookUrl = "https://r/"; },
         [](TKitPSP& p) { return p.epWebhookRec().ConfigurarWebhookRec(); }, nullptr},
        {"ConsultarWebhookRec", "GET", rec + "/webhookrec", "", "", 200, R"({"webhookUrl":"https://r/"})", nullptr,
         [](TKitPSP& p) { return p.epWebhookRec().ConsultarWebhookRec(); },
         [](TKitPSP& p) { EXPECT_EQ(p.epWebhookRec().WebhookRecConsultado().webhookUrl, "https://r/"); }},
        {"CancelarWebhookRec", "DELETE", rec + "/webhookrec", "", "", 204, "", nullptr,
         [](TKitPSP& p) { return p.epWebhookRec().CancelarWebhookRec(); }, nullptr},
        {"ConfigurarWebhookCobR", "PUT", std::string(kBase) + "/webhookcobr/" + kChave, "", R"({"webhookUrl":"https://c/"})", 200, "",
         [](TKitPSP& p) { p.epWebhookCobR().WebhookCobRSolicitado().webhookUrl = "https://c/"; },
         [](TKitPSP& p) { return p.epWebhookCobR().ConfigurarWebhookCobR(); }, nullptr},
        {"ConsultarWebhookCobR", "GET", std::string(kBase) + "/webhookcobr/" + kChave, "", "", 200, R"({"webhookUrl":"https://c/"})", nullptr,
         [](TKitPSP& p) { return p.epWebhookCobR().ConsultarWebhookCobR(); }, nullptr},
        {"CancelarWebhookCobR", "DELETE", std::string(kBase) + "/webhookcobr/" + kChave, "", "", 204, "", nullptr,
         [](TKitPSP& p) { return p.epWebhookCobR().CancelarWebhookCobR(); }, nullptr},
        // Automatic PIX: recurring charges, recurrences, their requests and locations.
        {"CriarCobranca recorrente sem txid", "POST", cobrs, "", corpoCobR, 201, cobRGerada,
         prepararCobR, [](TKitPSP& p) { return p.epCobR().CriarCobranca(); },
         [](TKitPSP& p) {
             EXPECT_EQ(p.epCobR().CobRGerada().status, TKitPIXStatusRegistroCobranca::srcCRIADA);
             EXPECT_EQ(p.epCobR().CobRGerada().valor().original, Currency(35));
             EXPECT_TRUE(p.epCobR().CobRSolicitada().IsEmpty());
         }},
        {"CriarCobranca recorrente com txid", "PUT", cobrs + "/" + kTxId, "", corpoCobR, 201, cobRGerada,
         prepararCobR, [](TKitPSP& p) { return p.epCobR().CriarCobranca(kTxId); }, nullptr},
        {"RevisarCobranca recorrente", "PATCH", cobrs + "/" + kTxId, "", R"({"status":"CANCELADA","ajusteDiaUtil":true})",
         200, R"({"txid":"x","status":"CANCELADA"})",
         [](TKitPSP& p) { p.epCobR().CobRRevisada().status = TKitPIXStatusRegistroCobranca::srcCANCELADA; },
         [](TKitPSP& p) { return p.epCobR().RevisarCobranca(kTxId); },
         [](TKitPSP& p) { EXPECT_EQ(p.epCobR().CobRGerada().status, TKitPIXStatusRegistroCobranca::srcCANCELADA); }},
        {"ConsultarCobranca recorrente", "GET", cobrs + "/" + kTxId, "", "", 200,
         R"({"txid":"x","status":"ATIVA","tentativas":[{"tipo":"AGND","status":"AGENDADA","dataLiquidacao":"2025-03-10"}]})", nullptr,
         [](TKitPSP& p) { return p.epCobR().ConsultarCobranca(kTxId); },
         [](TKitPSP& p) {
             ASSERT_EQ(p.epCobR().CobRCompleta().tentativas().Count(), 1);
             // A date without a time is taken as local midnight and is not shifted by the zone; a
             // shift would move the settlement to 9 March.
             EXPECT_EQ(p.epCobR().CobRCompleta().tentativas()[0].dataLiquidacao, EncodeDateTime(2025, 3, 10));
         }},
        {"SolicitarRetentativa", "POST", cobrs + "/" + kTxId + "/retentativa/2025-03-05", "", "", 201,
         R"({"txid":"x","tentativas":[{"tipo":"RIFL"},{"tipo":"AGND"}]})", nullptr,
         [](TKitPSP& p) { return p.epCobR().SolicitarRetentativa(kTxId, EncodeDateTime(2025, 3, 5, 16, 0, 0)); },
         [](TKitPSP& p) { EXPECT_EQ(p.epCobR().CobRCompleta().tentativas().Count(), 2); }},
        {"ConsultarCobrancas recorrentes", "GET", cobrs,
         periodo + "&idRec=" + kIdRec + "&cpf=12345678909&convenio=C1&status=ATIVA&paginacao.paginaAtual=1&paginacao.itensPorPagina=10",
         "", 200, R"({"parametros":{"inicio":"2025-03-01T03:00:00.000Z","status":"ATIVA"},"cobsr":[{"txid":"r1"},{"txid":"r2"}]})", nullptr,
         [&](TKitPSP& p) {
             return p.epCobR().ConsultarCobrancas(ini, fim, kIdRec, "123.456.789-09",
                                                  TKitPIXStatusRegistroCobranca::srcATIVA, "C1", 1, 10);
         },
         [&](TKitPSP& p) {
             EXPECT_EQ(p.epCobR().CobsRConsultadas().cobsr().Count(), 2);
             EXPECT_DOUBLE_EQ(p.epCobR().CobsRConsultadas().parametros().inicio, ini);
         }},
        {"CriarRecorrencia", "POST", rec + "/rec", "",
         R"({"politicaRetentativa":"NAO_PERMITE","valor":{"valorRec":"35.00"},"vinculo":{"contrato":"63100862","devedor":{"cpf":"45164632481"}},"calendario":{"periodicidade":"MENSAL","dataInicial":"2025-04-01"},"loc":108})",
         201, R"({"idRec":")" + kIdRec + R"(","status":"CRIADA","loc":{"id":108,"location":"pix.example.com/qr/v3/rec/108"}})",
         [](TKitPSP& p) {
             // The setters run in a different order from the keys in the expected body, because
             // the writer has an order of its own.
             auto& r = p.epRec().RecorrenciaSolicitada();
             r.politicaRetentativa = TKitPIXRetentativa::rttNAO_PERMITE;
             r.valor().valorRec = Currency(35);
             r.vinculo().contrato("63100862");
             r.vinculo().devedor().cpf("45164632481");
             r.calendario().periodicidade = TKitPIXPeriodicidade::perMENSAL;
             r.calendario().dataInicial = EncodeDateTime(2025, 4, 1);
             r.loc = 108;
         },
         [](TKitPSP& p) { return p.epRec().CriarRecorrencia(); },
         [&](TKitPSP& p) {
             EXPECT_EQ(p.epRec().RecorrenciaGerada().idRec(), kIdRec);
             EXPECT_EQ(p.epRec().RecorrenciaGerada().loc().id, 108);  // read into a fresh object
             EXPECT_TRUE(p.epRec().RecorrenciaSolicitada().IsEmpty());
         }},
        {"RevisarRecorrencia", "PATCH", rec + "/rec/" + kIdRec, "", R"({"status":"CANCELADA"})", 200,
         R"({"idRec":")" + kIdRec + R"(","status":"CANCELADA"})",
         [](TKitPSP& p) { p.epRec().RecorrenciaRevisada().status = TKitPIXStatusRecorrencia::strCANCELADA; },
         [&](TKitPSP& p) { return p.epRec().RevisarRecorrencia(kIdRec); },
         [](TKitPSP& p) { EXPECT_EQ(p.epRec().RecorrenciaGerada().status, TKitPIXStatusRecorrencia::strCANCELADA); }},
        {"ConsultarRecorrencia", "GET", rec + "/rec/" + kIdRec, "txid=" + kTxId, "", 200,
         R"({"idRec":")" + kIdRec + R"(","status":"APROVADA","solicitacao":{"idSolicRec":")" + kIdSolic + R"(","status":"ACEITA"}})",
         nullptr, [&](TKitPSP& p) { return p.epRec().ConsultarRecorrencia(kIdRec, kTxId); },
         [&](TKitPSP& p) { EXPECT_EQ(p.epRec().RecorrenciaCompleta().solicitacao().idSolicRec(), kIdSolic); }},
        {"ConsultarRecorrencias", "GET", rec + "/rec",
         periodo + "&cnpj=12345678000195&locationPresente=true&status=APROVADA&convenio=C1&paginacao.itensPorPagina=10", "", 200,
         R"({"parametros":{"locationPresente":true},"recs":[{"idRec":"a"},{"idRec":"b"}]})", nullptr,
         [&](TKitPSP& p) {
             return p.epRec().ConsultarRecorrencias(ini, fim, "12.345.678/0001-95", true,
                                                    TKitPIXStatusRecorrencia::strAPROVADA, "C1", 0, 10);
         },
         [](TKitPSP& p) {
             EXPECT_EQ(p.epRec().RecorrenciasConsultadas().recs().Count(), 2);
             EXPECT_TRUE(p.epRec().RecorrenciasConsultadas().parametros().locationPresente);
         }},
        {"CriarSolicitacaoConfirmacao", "POST", rec + "/solicrec", "",
         R"({"idRec":")" + kIdRec + R"(","calendario":{"dataExpiracaoSolicitacao":"2025-03-11T02:59:59.000Z"},"destinatario":{"cpf":"45164632481","ispbParticipante":"12345678","agencia":"0001","conta":"12345"}})",
         201, R"({"idSolicRec":")" + kIdSolic + R"(","idRec":")" + kIdRec + R"(","status":"CRIADA"})",
         [&](TKitPSP& p) {
             // The expiry is given in local time, so 23:59:59 on 10 March must be sent as
             // 02:59:59Z on 11 March. The recipient's fields are again set in another order than
             // the one they are written in.
             auto& s = p.epSolicRec().SolicitacaoSolicitada();
             s.idRec(kIdRec);
             s.calendario().dataExpiracaoSolicitacao = EncodeDateTime(2025, 3, 10, 23, 59, 59);
             s.destinatario().cpf("45164632481");
             s.destinatario().conta("12345");
             s.destinatario().agencia("0001");
             s.destinatario().ispbParticipante("12345678");
         },
         [](TKitPSP& p) { return p.epSolicRec().CriarSolicitacaoConfirmacao(); },
         [&](TKitPSP& p) {
             EXPECT_EQ(p.epSolicRec().SolicitacaoGerada().idSolicRec(), kIdSolic);
             EXPECT_EQ(p.epSolicRec().SolicitacaoGerada().status, TKitPIXStatusSolicitacaoRecorrencia::ssrCRIADA);
         }},
        {"RevisarSolicitacao", "PATCH", rec + "/solicrec/" + kIdSolic, "", R"({"status":"CANCELADA"})", 201,
         R"({"idSolicRec":")" + kIdSolic + R"(","status":"CANCELADA"})",
         [](TKitPSP& p) { p.epSolicRec().SolicitacaoRevisada().status = TKitPIXStatusSolicitacaoRecorrencia::ssrCANCELADA; },
         [&](TKitPSP& p) { return p.epSolicRec().RevisarSolicitacao(kIdSolic); }, nullptr},
        {"ConsultarSolicitacao", "GET", rec + "/solicrec/" + kIdSolic, "", "", 200,
         R"({"idSolicRec":")" + kIdSolic + R"(","status":"ACEITA","atualizacoes":[{"status":"CRIADA"},{"status":"APROVADA"}]})",
         nullptr, [&](TKitPSP& p) { return p.epSolicRec().ConsultarSolicitacao(kIdSolic); },
         [](TKitPSP& p) { EXPECT_EQ(p.epSolicRec().SolicitacaoCompleta().atualizacao().Count(), 2); }},
        {"CriarLocation", "POST", rec + "/locrec", "", "", 201,
         R"({"id":108,"location":"pix.example.com/qr/v3/rec/108","criacao":"2025-03-05T13:00:00.000Z"})", nullptr,
         [](TKitPSP& p) { return p.epLocRec().CriarLocation(); },
         [](TKitPSP& p) { EXPECT_EQ(p.epLocRec().LocationGerada().id, 108); }},
        {"DesvincularLocation", "DELETE", rec + "/locrec/108/idRec", "", "", 200,
         R"({"id":108,"location":"pix.example.com/qr/v3/rec/108"})", nullptr,
         [](TKitPSP& p) { return p.epLocRec().DesvincularLocation(108); },
         [](TKitPSP& p) { EXPECT_EQ(p.epLocRec().LocationCompleta().idRec(), ""); }},
        {"ConsultarLocation", "GET", rec + "/locrec/108", "", "", 200,
         R"({"id":108,"idRec":")" + kIdRec + R"("})", nullptr,
         [](TKitPSP& p) { return p.epLocRec().ConsultarLocation(108); },
         [&](TKitPSP& p) { EXPECT_EQ(p.epLocRec().LocationCompleta().idRec(), kIdRec); }},
        {"ConsultarLocations", "GET", rec + "/locrec", periodo + "&convenio=C1&paginacao.paginaAtual=2", "", 200,
         R"({"parametros":{"idRecPresente":true},"loc":[{"id":1},{"id":2}]})", nullptr,
         [&](TKitPSP& p) { return p.epLocRec().ConsultarLocations(ini, fim, true, "C1", 2, 0); },
         [](TKitPSP& p) {
             EXPECT_EQ(p.epLocRec().LocationsConsultadas().loc().Count(), 2);
             EXPECT_TRUE(p.epLocRec().LocationsConsultadas().parametros().idRecPresente);
         }},
    };
    // One client serves the whole table, so state left by a row would show up in the next one.
    // This also makes the single token request checked after the loop meaningful.
    Cliente c(*psp);
    for (const auto& op : ops) {
        SCOPED_TRACE(op.nome);
        // The expected answer.
        psp->Responder(op.metodo + " " + op.caminho, Json(op.codigoOk, op.resposta));
        const std::size_t antes = PedidosApi().size();
        if (op.preparar) op.preparar(c.psp);
        EXPECT_TRUE(op.chamar(c.psp));
        auto pedidos = PedidosApi();
        // Exactly one API request per call: a hidden retry or a second lookup would fail here.
        // ASSERT also protects the back() that follows.
        ASSERT_EQ(pedidos.size(), antes + 1);
        const auto p = pedidos.back();
        EXPECT_EQ(p.metodo, op.metodo);
        EXPECT_EQ(p.caminho, op.caminho);
        EXPECT_EQ(p.consulta, op.consulta);
        EXPECT_EQ(p.corpo, op.corpo);
        if (!op.corpo.empty()) {
            EXPECT_EQ(p.Cabecalho("Content-Type"), "application/json");
        }
        EXPECT_EQ(p.Cabecalho("Authorization"), "Bearer tok-prod-abc");
        EXPECT_EQ(p.certificadoCliente, "/C=BR/O=Teste/CN=LOJA TESTE LTDA:12345678000195");
        if (op.conferir) op.conferir(c.psp);

        // Any other code is an error answer: false, and the problem read.
        psp->Responder(op.metodo + " " + op.caminho,
                       op.codigoOk == 204 ? Json(200, "") : Json(400, kProblema));
        // The request object has to be filled again because the first call emptied it. A refused
        // call must leave it empty too: after the failed POST with expiry and key, the next row
        // sets only a value of 1.00 and expects nothing else in its body.
        if (op.preparar) op.preparar(c.psp);
        EXPECT_FALSE(op.chamar(c.psp));
    }
    // Includes the calls that were answered with 400, so an ordinary error answer does not make
    // the client throw its token away.
    EXPECT_EQ(PedidosToken(), 1);  // one token for all of them

    // A revised recurrence request is answered with 201; a 200 is an error answer.
    psp->Responder("PATCH " + rec + "/solicrec/" + kIdSolic, Json(200, kProblema));
    c.psp.epSolicRec().SolicitacaoRevisada().status = TKitPIXStatusSolicitacaoRecorrencia::ssrCANCELADA;
    EXPECT_FALSE(c.psp.epSolicRec().RevisarSolicitacao(kIdSolic));
    EXPECT_EQ(c.psp.epSolicRec().Problema.title, "Cobrança inválida.");

    // The problem object of an error answer, and of an answer that is no JSON.
    psp->Responder("GET " + std::string(kBase) + "/cob/" + kTxId, Json(400, kProblema));
    EXPECT_FALSE(c.psp.epCob().ConsultarCobrancaImediata(kTxId));
    const auto& pr = c.psp.epCob().Problema;
    EXPECT_EQ(pr.status, 400);
    EXPECT_EQ(pr.title, "Cobrança inválida.");
    ASSERT_EQ(pr.violacoes.Count(), 1);
    EXPECT_EQ(pr.violacoes[0].propriedade, "cob.calendario.expiracao");
    psp->Responder("GET " + std::string(kBase) + "/cob/" + kTxId,
                   RespostaPsp{503, "<html>Servico indisponivel</html>", "text/html"});
    EXPECT_FALSE(c.psp.epCob().ConsultarCobrancaImediata(kTxId));
    // With no JSON to read, the problem object is filled from the transport: the HTTP code becomes
    // the status and the raw body the detail, so the caller still has something to show.
    EXPECT_EQ(c.psp.epCob().Problema.status, 503);
    EXPECT_EQ(c.psp.epCob().Problema.detail, "<html>Servico indisponivel</html>");
    // A 401 drops the token: the next call authenticates again.
    psp->Responder("GET " + std::string(kBase) + "/cob/" + kTxId, Json(401, ""));
    EXPECT_FALSE(c.psp.epCob().ConsultarCobrancaImediata(kTxId));
    // The next call is also answered with 401, but only after asking for a new token, which brings
    // the count to two. The client does not repeat a refused call by itself, hence the plain false
    // both times.
    EXPECT_FALSE(c.psp.Autenticado());
    EXPECT_FALSE(c.psp.epCob().ConsultarCobrancaImediata(kTxId));
    EXPECT_EQ(PedidosToken(), 2);
}

TEST_F(PixApi, ArgumentosRecusadosAntesDeQualquerPedido) {
    Cliente c(*psp);
    struct {
        const char* mensagem;
        std::function<void(TKitPSP&)> chamar;
    } casos[] = {
        {"Objeto CobSolicitada não preenchido", [](TKitPSP& p) { p.epCob().CriarCobrancaImediata(); }},
        {"Parâmetros txid inválido ou não informado", [](TKitPSP& p) { p.epCob().RevisarCobrancaImediata(" "); }},
        {"Parâmetros txid inválido ou não informado", [](TKitPSP& p) { p.epCob().ConsultarCobrancaImediata(""); }},
        {"Objeto CobRevisada não preenchido", [](TKitPSP& p) { p.epCob().RevisarCobrancaImediata(kTxId); }},
        {"Parâmetros txid inválido ou não informado", [](TKitPSP& p) { p.epCobV().CriarCobranca(""); }},
        {"Objeto CobVSolicitada não preenchido", [](TKitPSP& p) { p.epCobV().CriarCobranca(kTxId); }},
        {"EndToEndIdentification deve ser 32 caracteres alfanuméricos",
         [](TKitPSP& p) { p.epPix().ConsultarPix(std::string(31, 'E')); }},
        {"Parâmetros e2eid inválido ou não informado", [](TKitPSP& p) { p.epPix().ConsultarPix(" "); }},
        {"Parâmetros idDevolucao inválido ou não informado", [](TKitPSP& p) { p.epPix().ConsultarDevolucaoPix(kE2E, ""); }},
        {"Objeto DevolucaoSolicitada não preenchido", [](TKitPSP& p) { p.epPix().SolicitarDevolucaoPix(kE2E, "D1"); }},
        {"Parâmetros Chave inválido ou não informado", [](TKitPSP& p) { p.epWebhook().CancelarWebhook(""); }},
        {"Objeto WebhookSolicitado não preenchido", [](TKitPSP& p) { p.epWebhook().ConfigurarWebhook(kChave); }},
        {"Objeto WebhookRecSolicitado não preenchido", [](TKitPSP& p) { p.epWebhookRec().ConfigurarWebhookRec(); }},
        {"Objeto CobRSolicitada não preenchido", [](TKitPSP& p) { p.epCobR().CriarCobranca(); }},
        {"Parâmetros txid inválido ou não informado", [](TKitPSP& p) { p.epCobR().RevisarCobranca(" "); }},
        {"Objeto CobRRevisada não preenchido", [](TKitPSP& p) { p.epCobR().RevisarCobranca(kTxId); }},
        {"Parâmetros DataLiquidacao inválido ou não informado", [](TKitPSP& p) { p.epCobR().SolicitarRetentativa(kTxId, 0); }},
        {"Objeto RecorrenciaSolicitada não preenchido", [](TKitPSP& p) { p.epRec().CriarRecorrencia(); }},
        {"Parâmetros idRec inválido ou não informado", [](TKitPSP& p) { p.epRec().ConsultarRecorrencia(" "); }},
        {"Objeto RecorrenciaRevisada não preenchido", [](TKitPSP& p) { p.epRec().RevisarRecorrencia("RN1"); }},
        {"Objeto SolicitacaoSolicitada não preenchido", [](TKitPSP& p) { p.epSolicRec().CriarSolicitacaoConfirmacao(); }},
        {"Parâmetros idSolicRec inválido ou não informado", [](TKitPSP& p) { p.epSolicRec().RevisarSolicitacao(""); }},
        {"Parâmetros Id inválido ou não informado", [](TKitPSP& p) { p.epLocRec().DesvincularLocation(0); }},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.mensagem);
        try {
            caso.chamar(c.psp);
            // Reached only if the call did not throw. ADD_FAILURE records the error and lets the
            // remaining entries run.
            ADD_FAILURE() << "sem exceção";
        } catch (const EKitPixException& e) {
            EXPECT_EQ(std::string(e.what()), caso.mensagem);
        }
    }
    // These have the right length but fail as documents: 123.456.789 takes check digits 09, not
    // 00, and a CNPJ made of one repeated digit is refused.
    EXPECT_THROW(c.psp.epCob().ConsultarCobrancas(0, 0, "123.456.789-00"), EKitPixException);
    EXPECT_THROW(c.psp.epRec().ConsultarRecorrencias(0, 0, "123.456.789-00"), EKitPixException);
    EXPECT_THROW(c.psp.epCobR().ConsultarCobrancas(0, 0, "", "11.111.111/1111-11"), EKitPixException);
    TKitPSPItau semChave;
    // Only the host is set, so the missing key is what stops the call. Credentials and certificate
    // are absent as well but are not reached, since the key is checked first.
    semChave.Hosts.cobrancaRecorrente = psp->Host();
    TKitPixCD cd;
    cd.PSP(&semChave);
    try {
        semChave.epWebhookCobR().ConsultarWebhookCobR();
        ADD_FAILURE();
    } catch (const EKitPixException& e) {
        EXPECT_STREQ(e.what(), "Chave Pix não informada");
    }
    // No token request either, since Pedidos is not filtered the way PedidosApi is.
    EXPECT_TRUE(psp->Pedidos().empty());
}

// The scripted bodies come with code 200, yet an unreadable answer must raise an exception and not
// return true with half-filled objects. The samples cover text that is not JSON, a cut body, an
// object where a string or a list belongs, 30 February and a broken gzip stream.
TEST_F(PixApi, RespostasRuinsNuncaSaoSucesso) {
    Cliente c(*psp);
    const std::string caminho = "GET " + std::string(kBase) + "/cob/" + kTxId;
    struct {
        const char* nome;
        RespostaPsp resposta;
    } casos[] = {
        {"não JSON", Json(200, "<html>ok</html>")},
        {"truncado", Json(200, R"({"txid":"abc","valor":{"original":"1.)")},
        {"tipo errado", Json(200, R"({"txid":"abc","valor":{"original":{}}})")},
        {"lista que não é lista", Json(200, R"({"pix":{"valor":"1.00"}})")},
        {"data impossível", Json(200, R"({"calendario":{"criacao":"2025-02-30T10:00:00Z"}})")},
        {"gzip danificado", RespostaPsp{200, std::string("\x1f\x8b\x08\x00garbage", 11), "application/octet-stream", {{"Content-Encoding", "gzip"}}}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        psp->Responder(caminho, caso.resposta);
        EXPECT_THROW(c.psp.epCob().ConsultarCobrancaImediata(kTxId), EKitPixException);
    }
    // Time-out: a Portuguese transport error.
    psp->Responder(caminho, RespostaPsp{200, "{}", "application/json", {}, 1500});
    c.cd.TimeOut = 300;
    try {
        c.psp.epCob().ConsultarCobrancaImediata(kTxId);
        ADD_FAILURE();
    } catch (const EKitPixHttpException& e) {
        EXPECT_NE(std::string(e.what()).find("esgotado"), std::string::npos) << e.what();
    }
    // A server that demands a certificate the client does not send.
    PspStandIn exigente(Certs(), true);
    // The token is scripted so that a missing certificate is the only possible cause of failure.
    // The call must end in a transport exception, not in a false result, because there is no HTTP
    // answer to report.
    exigente.ResponderToken("/as/token.oauth2", "t");
    Cliente d(exigente);
    // Bytes and file are two separate settings for the same PFX; both are emptied so that nothing
    // remains to present.
    d.psp.PFX("");
    d.psp.ArquivoPFX("");
    EXPECT_THROW(d.psp.epCob().ConsultarCobrancaImediata(kTxId), EKitPixHttpException);
}

// Tests TransmitirHttp directly, below the end points: redirects, unpacking, the size cap and the
// event that may change a request. One PSP object is used throughout, so headers, body and event
// set in one part remain until they are replaced.
TEST_F(PixApi, Transmissao) {
    Cliente c(*psp);
    auto& p = c.psp;
    const std::string dir = std::string(kBase) + "/dir/";
    // The first four rows must be followed: 301, 302 and 303 turn the request into a GET without
    // body, while 307 repeats method and body. A relative target replaces the last path segment,
    // and text after a semicolon is dropped. The other three lead to another host name or scheme
    // and must not be followed; localhost counts as another host even on the same port.
    struct Caso {
        const char* nome;
        std::string metodo;
        RespostaPsp primeira;
        std::string metodoFinal, caminhoFinal, corpoFinal;  // caminhoFinal "" : not followed
        int codigoFinal;
    } casos[] = {
        {"POST 302 relativo vira GET", "POST", {302, "", "text/plain", {{"Location", "destino"}}}, "GET", dir + "destino", "", 200},
        {"PUT 307 absoluto segue PUT", "PUT", {307, "", "text/plain", {{"Location", psp->Url(dir + "outro")}}}, "PUT", dir + "outro", "{\"a\":1}", 200},
        {"PUT 303 vira GET", "PUT", {303, "", "text/plain", {{"Location", "destino; x=1"}}}, "GET", dir + "destino", "", 200},
        {"raiz do servidor", "POST", {301, "", "text/plain", {{"Location", "/raiz"}}}, "GET", "/raiz", "", 200},
        {"outro host", "POST", {302, "", "text/plain", {{"Location", "https://localhost:" + psp->Host().substr(10) + "/x"}}}, "", "", "", 302},
        {"http", "POST", {302, "", "text/plain", {{"Location", "http://" + psp->Host() + "/x"}}}, "", "", "", 302},
        {"ftp", "POST", {302, "", "text/plain", {{"Location", "ftp://" + psp->Host() + "/x"}}}, "", "", "", 302},
    };
    psp->Responder("GET " + dir + "destino", Json(200, "{\"ok\":1}"));
    psp->Responder("PUT " + dir + "outro", Json(200, "{\"ok\":2}"));
    psp->Responder("GET /raiz", Json(200, "{\"ok\":3}"));
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        psp->Responder(caso.metodo + " " + dir + "inicio", caso.primeira);
        // Drops the requests of the previous row so that index 0 is the first request and index 1
        // the one after the redirect.
        psp->LimparPedidos();
        p.ReqHeaders = {"X-Teste: 1"};
        p.DefinirCorpo("{\"a\":1}", "application/json");
        int codigo = 0;
        std::string resposta;
        // True means that an answer arrived, not that it was a success: the rows that are not
        // followed also return true, with code 302. Callers must look at codigo.
        ASSERT_TRUE(p.TransmitirHttp(caso.metodo, psp->Url(dir + "inicio"), codigo, resposta));
        EXPECT_EQ(codigo, caso.codigoFinal);
        auto pedidos = psp->Pedidos();
        ASSERT_EQ(pedidos.size(), caso.caminhoFinal.empty() ? 1u : 2u);
        // For an unfollowed redirect the count of one request is the whole check; there is no
        // second request to inspect.
        if (caso.caminhoFinal.empty()) continue;
        EXPECT_EQ(pedidos[1].metodo, caso.metodoFinal);
        EXPECT_EQ(pedidos[1].caminho, caso.caminhoFinal);
        EXPECT_EQ(pedidos[1].corpo, caso.corpoFinal);
        // The caller's own headers go along to the redirected address.
        EXPECT_EQ(pedidos[1].Cabecalho("X-Teste"), "1");
    }
    // Twelve redirects: eleven are followed, the last 3xx comes back.
    for (int i = 0; i < 12; ++i)
        psp->Responder("GET /r" + std::to_string(i), RespostaPsp{302, "", "text/plain", {{"Location", "/r" + std::to_string(i + 1)}}});
    // This answer must not be reached. /r0 to /r11 make twelve requests, the first plus eleven
    // followed, and the 302 of /r11 is handed back; a client with a higher limit would return 200
    // here.
    psp->Responder("GET /r12", Json(200, "{}"));
    psp->LimparPedidos();
    // Clears the header and body left by the redirect rows, so the following requests go out
    // plain.
    p.ReqHeaders.clear();
    p.DefinirCorpo("", "");
    int codigo = 0;
    std::string resposta;
    ASSERT_TRUE(p.TransmitirHttp("GET", psp->Url("/r0"), codigo, resposta));
    EXPECT_EQ(codigo, 302);
    EXPECT_EQ(psp->Pedidos().size(), 12u);

    // Compressed answers, by their first bytes.
    const std::string json = R"({"txid":"abc","valor":{"original":"1.00"}})";
    // The announced encoding and the real one differ on purpose in some rows: a ZIP is sent as
    // gzip, and plain JSON also claims to be gzip. The result must follow the content, so the same
    // JSON is expected from all of them.
    struct {
        const char* nome;
        std::string corpo, codificacao;
    } comp[] = {
        {"gzip", Gzip(json), "gzip"},
        {"zlib anunciado como deflate", Gzip(json, 15), "deflate"},
        {"zip", Zip(json), "gzip"},
        {"compress (LZW)", CompressZ(json), "compress"},
        {"gzip falso", json, "gzip"},
        {"sem cabeçalho", json, ""},
    };
    for (const auto& cc : comp) {
        SCOPED_TRACE(cc.nome);
        RespostaPsp r{200, cc.corpo, "application/octet-stream"};
        // An empty name means that the header is left out altogether, which is not the same as
        // sending it with an empty value.
        if (!cc.codificacao.empty()) r.cabecalhos.emplace_back("Content-Encoding", cc.codificacao);
        psp->Responder("GET /c", r);
        ASSERT_TRUE(p.TransmitirHttp("GET", psp->Url("/c"), codigo, resposta));
        EXPECT_EQ(resposta, json);
    }
    // The cap: 17 MiB of zeros in a small gzip answer.
    psp->Responder("GET /bomba", RespostaPsp{200, Gzip(std::string(17u << 20, '0')), "application/octet-stream", {{"Content-Encoding", "gzip"}}});
    try {
        p.TransmitirHttp("GET", psp->Url("/bomba"), codigo, resposta);
        ADD_FAILURE();
    } catch (const EKitPixHttpException& e) {
        // The plain size is 17,825,792 bytes against a cap of 16,777,216. The limit has to apply
        // to the unpacked size, since the compressed body is tiny.
        EXPECT_NE(std::string(e.what()).find("16 MiB"), std::string::npos);
    }
    // The application's event may change the request.
    psp->Responder("GET /trocado", Json(200, "{\"t\":1}"));
    // The arguments are references, so assigning to url redirects the request itself. The event
    // stays in place for later calls on this object, which is why this is the last step of the
    // test.
    p.QuandoTransmitirHttp = [&](std::string& url, std::string&, std::vector<std::string>&, std::string&) {
        url = psp->Url("/trocado");
    };
    ASSERT_TRUE(p.TransmitirHttp("GET", psp->Url("/c"), codigo, resposta));
    EXPECT_EQ(resposta, "{\"t\":1}");
}

// Follows the token through its life with a clock under the test's control, then compares the
// three environments by token service, path, headers and certificate. The order inside the first
// block matters: each step relies on the token state that the previous one left.
TEST_F(PixApi, ItauTokenCabecalhosEAmbientes) {
    const std::string cob = "GET " + std::string(kBase) + "/cob/" + kTxId;
    psp->Responder(cob, Json(200, "{}"));
    psp->Responder("GET /sandboxapi/pix_recebimentos_ext_v2/v2/cob/" + kTxId, Json(200, "{}"));
    {
        Cliente c(*psp);
        ASSERT_TRUE(c.psp.epCob().ConsultarCobrancaImediata(kTxId));
        auto todos = psp->Pedidos();
        // Asking for the token is part of the first API call; nothing in the test logs in
        // explicitly.
        ASSERT_EQ(todos.size(), 2u);
        EXPECT_EQ(todos[0].caminho, "/as/token.oauth2");
        EXPECT_EQ(todos[0].corpo, "grant_type=client_credentials&client_id=client-id-1&client_secret=segredo-do-cliente-123");
        EXPECT_EQ(todos[0].Cabecalho("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(todos[0].Cabecalho("Authorization"), "");
        // Dates count in days, so an hour is 3600 divided by 86400. The expiry is counted from the
        // injected clock, not from the machine's.
        EXPECT_DOUBLE_EQ(c.psp.ValidadeToken(), c.agora + 3600.0 / 86400.0);
        // Within the hour: no new token; a second past it: renewed first.
        c.agora += 3599.0 / 86400.0;
        ASSERT_TRUE(c.psp.epCob().ConsultarCobrancaImediata(kTxId));
        EXPECT_EQ(PedidosToken(), 1);
        // Now 3601 seconds after the token was obtained, one past its hour, so the call must renew
        // before it goes to the API.
        c.agora += 2.0 / 86400.0;
        ASSERT_TRUE(c.psp.epCob().ConsultarCobrancaImediata(kTxId));
        EXPECT_EQ(PedidosToken(), 2);
        // A fresh correlation id per request, in the registry GUID form.
        auto api = PedidosApi();
        ASSERT_EQ(api.size(), 3u);
        // The fixed 4 and the 8, 9, A or B are the version and variant marks of a random UUID;
        // braces and capitals are part of the expected form.
        const std::regex guid(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\})");
        std::set<std::string> ids;
        for (auto& p : api) {
            EXPECT_TRUE(std::regex_match(p.Cabecalho("x-correlationID"), guid)) << p.Cabecalho("x-correlationID");
            ids.insert(p.Cabecalho("x-correlationID"));
            EXPECT_EQ(p.Cabecalho("x-sandbox-token"), "");
        }
        // A set keeps equal entries once, so three entries mean that no id was used twice.
        EXPECT_EQ(ids.size(), 3u);
        // A preset id is sent as it is instead of a generated one. The simulated status is
        // appended after the end point's own parameters, and this client shows that it is sent in
        // the production environment too.
        c.psp.xCorrelationID = "meu-id";
        c.psp.SandboxStatusCode = "422";
        psp->LimparPedidos();
        ASSERT_TRUE(c.psp.epCob().ConsultarCobrancaImediata(kTxId, 3));
        EXPECT_EQ(PedidosApi()[0].Cabecalho("x-correlationID"), "meu-id");
        EXPECT_EQ(PedidosApi()[0].consulta, "revisao=3&status_code=422");
        // Wrong credentials: the token service's refusal is an exception.
        psp->Responder("POST /as/token.oauth2", Json(401, R"({"error":"invalid_client"})"));
        // The held token is still valid at this clock time, so the refusal can only be reached if
        // changing the secret discards it. Without that, the client would go on using a token
        // obtained with the old credentials.
        c.psp.ClientSecret("outro-segredo");
        try {
            c.psp.epCob().ConsultarCobrancaImediata(kTxId);
            ADD_FAILURE();
        } catch (const EKitPixHttpException& e) {
            EXPECT_EQ(std::string(e.what()), "Erro HTTP: 401, Metodo: POST, URL: " + psp->Url("/as/token.oauth2"));
        }
        // A 200 with a blank access_token is no login either: spaces must not end up in an
        // Authorization header.
        psp->Responder("POST /as/token.oauth2", Json(200, R"({"access_token":"  ","expires_in":60})"));
        EXPECT_THROW(c.psp.epCob().ConsultarCobrancaImediata(kTxId), EKitPixHttpException);
    }
    {  // Sandbox: developer-portal addresses, the sandbox token header, and no
       // client certificate (a certificate pair; a PFX would go with every request).
        Cliente c(*psp, TKitPixCDAmbiente::ambTeste);
        // Cliente configures a PFX, and a PFX is presented in any environment, so it has to go
        // before the separate certificate and key can show the sandbox behaviour.
        c.psp.ArquivoPFX("");
        c.psp.ArquivoCertificado(Certs().clientePem);
        c.psp.ArquivoChavePrivada(Certs().clienteKey);
        psp->LimparPedidos();
        ASSERT_TRUE(c.psp.epCob().ConsultarCobrancaImediata(kTxId));
        auto todos = psp->Pedidos();
        ASSERT_EQ(todos.size(), 2u);
        EXPECT_EQ(todos[0].caminho, "/api/jwt");
        EXPECT_EQ(todos[1].caminho, "/sandboxapi/pix_recebimentos_ext_v2/v2/cob/" + kTxId);
        EXPECT_EQ(todos[1].Cabecalho("x-sandbox-token"), "tok-sandbox-xyz");
        // The pair is configured but stays unused here, for the API request as for the token
        // request.
        EXPECT_EQ(todos[1].certificadoCliente, "");
        EXPECT_EQ(todos[0].certificadoCliente, "");
    }
    {  // Pre-production: sandbox addresses, no sandbox token header.
        Cliente c(*psp, TKitPixCDAmbiente::ambPreProducao);
        psp->LimparPedidos();
        ASSERT_TRUE(c.psp.epCob().ConsultarCobrancaImediata(kTxId));
        EXPECT_EQ(PedidosApi()[0].Cabecalho("x-sandbox-token"), "");
    }
}

TEST_F(PixApi, CertificadoDoClienteNoHandshake) {
    PspStandIn exigente(Certs(), true);
    exigente.ResponderToken("/as/token.oauth2", "t");
    exigente.Responder("GET " + std::string(kBase) + "/cob/" + kTxId, Json(200, "{}"));
    const auto& k = Certs();
    const std::string certPem = LerArquivoBytes(k.clientePem), chavePem = LerArquivoBytes(k.clienteKey);
    struct {
        const char* nome;
        std::function<void(TKitPSPCertificate&)> configurar;
        bool aceito;
    } casos[] = {
        {"PFX em bytes", [&](auto& p) { p.PFX(LerArquivoBytes(k.clienteP12)); p.SenhaPFX(k.senhaP12); }, true},
        {"arquivo PFX", [&](auto& p) { p.ArquivoPFX(k.clienteP12); p.SenhaPFX(k.senhaP12); }, true},
        {"PEM em texto", [&](auto& p) { p.Certificado(certPem); p.ChavePrivada(chavePem); }, true},
        {"DER em bytes", [&](auto& p) { p.Certificado(PEMParaDER(certPem)); p.ChavePrivada(PEMParaDER(chavePem)); }, true},
        {"arquivos PEM", [&](auto& p) { p.ArquivoCertificado(k.clientePem); p.ArquivoChavePrivada(k.clienteKey); }, true},
        {"certificado em texto e chave em arquivo", [&](auto& p) { p.Certificado(certPem); p.ArquivoChavePrivada(k.clienteKey); }, true},
        {"PFX com senha errada", [&](auto& p) { p.PFX(LerArquivoBytes(k.clienteP12)); p.SenhaPFX("errada"); }, false},
        {"nada", [](auto&) {}, false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // A new client per case, so no token or certificate from an earlier case can make a broken
        // one pass.
        Cliente c(exigente);
        // Undoes the PFX that the constructor configured; otherwise it would win over the PEM and
        // DER cases and they would prove nothing.
        c.psp.ArquivoPFX("");
        c.psp.SenhaPFX("");
        caso.configurar(c.psp);
        if (caso.aceito) {
            EXPECT_TRUE(c.psp.epCob().ConsultarCobrancaImediata(kTxId));
            // The last recorded request is the API call, so the certificate is shown to be used
            // there and not just for the token.
            EXPECT_EQ(exigente.Pedidos().back().certificadoCliente, "/C=BR/O=Teste/CN=LOJA TESTE LTDA:12345678000195");
        } else {
            EXPECT_THROW(c.psp.epCob().ConsultarCobrancaImediata(kTxId), EKitPixHttpException);
        }
    }
    // One form of each material at a time; a PFX wins over a certificate pair.
    TKitPSPCertificate p;
    p.PFX("bytes");
    p.ArquivoPFX(" /x.p12 ");
    // Assigning one form clears the other in both directions, so there is no question of which of
    // two PFX sources applies. Paths are trimmed when they are set.
    EXPECT_EQ(p.PFX(), "");
    EXPECT_EQ(p.ArquivoPFX(), "/x.p12");
    p.PFX("bytes");
    EXPECT_EQ(p.ArquivoPFX(), "");
    Cliente c(exigente);
    c.psp.Certificado(certPem);
    c.psp.ChavePrivada(chavePem);
    c.psp.PFX(LerArquivoBytes(k.clienteP12));
    c.psp.SenhaPFX(k.senhaP12);
    ASSERT_TRUE(c.psp.epCob().ConsultarCobrancaImediata(kTxId));
    // The handshake alone would not tell the two apart, as both carry the same subject; the
    // resulting TLS configuration shows which source was taken.
    EXPECT_EQ(c.psp.ConfiguracaoTLS().kind, ClientCertificate::Kind::Pkcs12Bytes);
}

// Creates a certificate request, has the openssl tool verify it, sends it with a temporary token
// and then renews with the normal login. The last part covers missing data and the sources of the
// private key.
TEST_F(PixApi, ItauRequisicaoDeCertificado) {
    psp->Responder("POST /seguranca/v1/certificado/solicitacao", RespostaPsp{200, "-----BEGIN CERTIFICATE-----\nAAA\n-----END CERTIFICATE-----\n", "text/plain"});
    psp->Responder("POST /seguranca/v2/certificado/renovacao", RespostaPsp{200, "renovado", "text/plain"});
    Cliente c(*psp);
    // Request signing needs the private key as a setting of its own; the last client of this test
    // has only the PFX and is refused.
    c.psp.ArquivoPFX("");
    c.psp.ArquivoCertificado(Certs().clientePem);
    c.psp.ArquivoChavePrivada(Certs().clienteKey);
    const std::string csr = c.psp.GerarCertificadoCSR();
    const std::string arq = std::string(PDV_TEST_BINARY_DIR) + "/pix-pki/pedido.csr";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // openssl opens it.
    std::ofstream(arq) << csr;
    std::string saida;
    int rc = -1;
    // Error output is merged in because openssl may report the verification result there. If popen
    // fails, rc keeps its -1 and the check below fails instead of passing unnoticed.
    if (FILE* f = popen(("openssl req -verify -text -noout -in " + arq + " 2>&1").c_str(), "r")) {
        char b[4096];
        std::size_t n;
        while ((n = fread(b, 1, sizeof b, f)) > 0) saida.append(b, n);
        rc = pclose(f);
    }
    EXPECT_EQ(rc, 0) << saida;
    // Both the order of the fields and the spacing are compared, the spacing being that of the
    // openssl tool. The city appears without its accent, since Recebedor already stored it that
    // way.
    EXPECT_NE(saida.find("Subject: C = BR, ST = SP, L = Sao Paulo, OU = PDV, O = LOJA TESTE, CN = client-id-1"), std::string::npos) << saida;
    EXPECT_NE(saida.find("sha512WithRSAEncryption"), std::string::npos);
    EXPECT_NE(saida.find("verify OK"), std::string::npos);

    // In production the request carries no client certificate, the renewal does.
    EXPECT_EQ(c.psp.SolicitarCertificado("temporario-123"), "-----BEGIN CERTIFICATE-----\nAAA\n-----END CERTIFICATE-----\n");
    // Read before the renewal adds more requests, as back() is used to pick the one just made.
    auto pedidos = psp->Pedidos();
    ASSERT_FALSE(pedidos.empty());
    EXPECT_EQ(pedidos.back().Cabecalho("Authorization"), "Bearer temporario-123");
    EXPECT_EQ(pedidos.back().Cabecalho("Content-Type"), "text/plain");
    EXPECT_EQ(pedidos.back().certificadoCliente, "");
    // rfind with position 0 looks only at the start of the text, so this tests that the body
    // begins with the marker.
    EXPECT_EQ(pedidos.back().corpo.rfind("-----BEGIN CERTIFICATE REQUEST-----", 0), 0u);
    // The renewal authenticates with the held token and sends the certificate.
    EXPECT_EQ(c.psp.RenovarCertificado(), "renovado");
    pedidos = psp->Pedidos();
    // Not the temporary token from the request before: that one applied to a single call and did
    // not replace the login.
    EXPECT_EQ(pedidos.back().Cabecalho("Authorization"), "Bearer tok-prod-abc");
    EXPECT_EQ(pedidos.back().certificadoCliente, "/C=BR/O=Teste/CN=LOJA TESTE LTDA:12345678000195");

    // Missing data, named in order.
    Cliente d(*psp);
    d.psp.ArquivoChavePrivada(Certs().clienteKey);
    // An empty state is accepted by the setter, unlike an unknown one such as XX, so the gap is
    // only noticed when the request is built.
    d.cd.Recebedor.UF("");
    try {
        d.psp.GerarCertificadoCSR();
        ADD_FAILURE();
    } catch (const EKitPSPException& e) {
        EXPECT_STREQ(e.what(), "Propriedade KitPixCD.Recebedor.UF não atribuida");
    }
    // The key from the application when none is configured.
    Cliente e(*psp);
    // Answers only for the private key and writes it through the reference; for other kinds of
    // credential r stays as it was.
    e.psp.QuandoNecessitarCredenciais = [](TKitOpenSSLCredential t, std::string& r) {
        if (t == TKitOpenSSLCredential::crePrivKey) r = LerArquivoBytes(Certs().clienteKey);
    };
    EXPECT_EQ(e.psp.GerarCertificadoCSR().rfind("-----BEGIN CERTIFICATE REQUEST-----", 0), 0u);
    Cliente semChave(*psp);
    EXPECT_THROW(semChave.psp.GerarCertificadoCSR(), EKitPSPException);
}

// Runs a sandbox call at log level 4 and collects the lines twice, through the event and in the
// file. Checking for the masked forms first matters: without it an empty log would pass the search
// for secrets.
TEST_F(PixApi, SegredosNuncaChegamAoLog) {
    std::vector<std::string> linhas;
    const std::string arquivo = std::string(PDV_TEST_BINARY_DIR) + "/pix-log-nivel4.txt";
    // Removes the file of an earlier run, so that its lines cannot decide this one.
    std::filesystem::remove(arquivo);
    psp->Responder("GET /sandboxapi/pix_recebimentos_ext_v2/v2/cob/" + kTxId,
                   Json(200, R"({"txid":"x","access_token":"tok-sandbox-xyz"})"));
    {
        Cliente c(*psp, TKitPixCDAmbiente::ambTeste);
        c.cd.NivelLog = 4;
        c.cd.ArqLOG = arquivo;
        c.cd.QuandoGravarLog = [&](const std::string& l, bool&) { linhas.push_back(l); };
        // Adds a PFX as bytes and a PEM key, so that binary and text key material both pass
        // through the settings that get logged. The scripted answer repeats the access token for
        // the same purpose on the receiving side.
        c.psp.PFX(LerArquivoBytes(Certs().clienteP12));
        c.psp.ChavePrivada(LerArquivoBytes(Certs().clienteKey));
        ASSERT_TRUE(c.psp.epCob().ConsultarCobrancaImediata(kTxId));
    }
    std::string log;
    // Lines are joined with a newline because one of the searched pieces, the end of a key header
    // and the start of its data, spans a line break.
    for (auto& l : linhas) log += l + "\n";
    const std::string arq = LerArquivoBytes(arquivo);
    EXPECT_NE(log.find("x-sandbox-token: ****"), std::string::npos);
    EXPECT_NE(log.find("Authorization: ****"), std::string::npos) << log.substr(0, 3000);
    EXPECT_NE(log.find("client_secret=****"), std::string::npos);
    EXPECT_NE(log.find("Http.Sock.SSL.PFX: ****"), std::string::npos);
    for (const std::string& segredo :
         {std::string("tok-sandbox-xyz"), std::string("refresh-tok-sandbox-xyz"),
          std::string("segredo-do-cliente-123"), Certs().senhaP12, std::string("PRIVATE KEY-----\nMII")}) {
        EXPECT_EQ(log.find(segredo), std::string::npos) << segredo;
        EXPECT_EQ(arq.find(segredo), std::string::npos) << segredo;
    }
    // The value contains an escaped quote. Masking has to run to the real closing quote; stopping
    // at the first one would leave def in the log. Spacing around the colon is kept.
    EXPECT_EQ(MascararSegredos("{\"access_token\" : \"abc\\\"def\",\"x\":1}"), "{\"access_token\" : \"****\",\"x\":1}");
    EXPECT_EQ(MascararSegredos("a=1&refresh_token=zz&b=2"), "a=1&refresh_token=****&b=2");
}

// Covers the settings without a server: how receiver data is normalised or refused, how a URL is
// put together, and how component and PSP hold on to each other.
TEST(PixCore, RecebedorChaveEUrl) {
    TKitPixCD cd;
    cd.Recebedor.Nome(std::string(30, 'N'));
    // Too long a name is cut to 25 characters without an error; the city loses its accents and the
    // postal code its hyphen in the same quiet way.
    EXPECT_EQ(cd.Recebedor.Nome(), std::string(25, 'N'));
    cd.Recebedor.Cidade("São Paulo");
    EXPECT_EQ(cd.Recebedor.Cidade(), "Sao Paulo");
    cd.Recebedor.CEP("01310-100");
    EXPECT_EQ(cd.Recebedor.CEP(), "01310100");
    // Zero is accepted alongside the range 100 to 9999; the refused values, 99 and 10000, lie
    // directly outside it.
    for (int ok : {0, 100, 9999}) EXPECT_NO_THROW(cd.Recebedor.CodCategoriaComerciante(ok));
    for (int ruim : {99, 10000}) {
        try {
            cd.Recebedor.CodCategoriaComerciante(ruim);
            ADD_FAILURE();
        } catch (const EKitPixException& e) {
            EXPECT_STREQ(e.what(), "MCC fora da Faixa, 0100-9999");
        }
    }
    EXPECT_THROW(cd.Recebedor.UF("XX"), EKitPixException);

    // Overrides just the address, ending in two slashes, so that the URL check below also shows
    // that surplus slashes are removed.
    struct TPSPUrl : TKitPSP {
        std::string ObterURLAmbiente(TKitPixCDAmbiente) override { return "https://psp.example.com/api//"; }
    } psp;
    try {
        TKitPSP base;
        base.ObterURLAmbiente(TKitPixCDAmbiente::ambTeste);
        ADD_FAILURE();
    } catch (const EKitPixHttpException& e) {
        EXPECT_STREQ(e.what(), "Método ObterURLAmbiente não implementado na Classe TKitPSP");
    }
    EXPECT_THROW(psp.CalcularURLEndPoint("GET", "/cob"), EKitPixException);  // no component
    cd.PSP(&psp);
    // The slash at the end of the first part must disappear, while the space in the second becomes
    // %20. Path parts are joined in the order of the list, after the end point.
    psp.URLPathParams = {"a/", "b c"};
    psp.URLQueryParams.Values("inicio", "2025-03-01T00:00:00.000Z");
    psp.URLQueryParams.Values("fim", "x&y");
    EXPECT_EQ(psp.CalcularURLEndPoint("GET", " /cob "),
              "https://psp.example.com/api/cob/a/b%20c?inicio=2025-03-01T00%3A00%3A00.000Z&fim=x%26y");
    TKitQueryParams q;
    // The reverse direction: a leading question mark is skipped and %26 is decoded after
    // splitting, so the ampersand stays inside the value and does not start a third parameter.
    q.SetAsURL("?inicio=1&fim=a%26b");
    ASSERT_EQ(q.Count(), 2);
    EXPECT_EQ(q.Values("fim"), "a&b");
    EXPECT_THROW(psp.ChavePIX("não é chave"), EKitPixException);
    psp.ChavePIX(" " + kChave + " ");
    EXPECT_EQ(psp.ChavePIX(), kChave);
    EXPECT_EQ(psp.TipoChave(), TKitPIXTipoChave::tchAleatoria);
    EXPECT_EQ(psp.ScopeToText(TKitPSPScope::scPayloadLocationRecRead), "payloadlocationrec.read");
    // Linking is mutual and undone when one side goes.
    EXPECT_EQ(psp.KitPixCD(), &cd);
    {
        TKitPSP outro;
        // Links from the PSP's side. The component can hold one PSP, so the former one has to be
        // released at the same moment; otherwise it would keep pointing at a component that no
        // longer knows it.
        outro.KitPixCD(&cd);
        EXPECT_EQ(cd.PSP(), &outro);
        EXPECT_EQ(psp.KitPixCD(), nullptr);
    }
    EXPECT_EQ(cd.PSP(), nullptr);
}

// Generates static and dynamic codes and reads them back with the parser classes, so the values
// are checked after a full round trip. The log is captured as well, because errors have to appear
// there in addition to being thrown.
TEST(PixCore, QRCodes) {
    TKitPixCD cd;
    TKitPSP psp;
    cd.PSP(&psp);
    std::vector<std::string> log;
    cd.QuandoGravarLog = [&](const std::string& l, bool& tratado) {
        log.push_back(l);
        // Marks the line as dealt with by the application; the masking test leaves this flag
        // alone.
        tratado = true;
    };
    try {
        cd.GerarQRCodeEstatico(Currency(10));
        ADD_FAILURE();
    } catch (const EKitPixException& e) {
        // All gaps are reported together, one per line, so that the user can fix them in one go.
        // An absent key gives two lines, not informed and invalid.
        EXPECT_STREQ(e.what(), "Nome do Recebedor não informado\nCidade do Recebedor não informada\n"
                               "Chave Pix não informada\nChave Pix inválida\n");
    }
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().rfind("EKitPixException: Nome do Recebedor", 0), 0u);
    cd.Recebedor.Nome("Loja Açaí");
    cd.Recebedor.Cidade("Brasília");
    cd.Recebedor.CEP("70000-000");
    psp.ChavePIX(kChave);
    // 1234 cents are 12.34, or 123400 in the raw form with four decimals that is checked below.
    const std::string texto = cd.GerarQRCodeEstatico(Currency::cents(1234), "Venda 42", "VENDA42");
    TKitPIXQRCodeEstatico e;
    e.SetAsString(texto);
    EXPECT_EQ(e.PixKey(), kChave);
    EXPECT_EQ(e.MerchantName(), "Loja Acai");
    EXPECT_EQ(e.MerchantCity(), "Brasilia");
    EXPECT_EQ(e.PostalCode(), "70000000");
    EXPECT_EQ(e.TransactionAmount().raw(), 123400);
    EXPECT_EQ(e.AdditionalInfo(), "Venda 42");
    EXPECT_EQ(e.TxId(), "VENDA42");
    const std::string din = cd.GerarQRCodeDinamico("pix.example.com/qr/v2/abc");
    TKitPIXQRCodeDinamico d;
    d.SetAsString(din);
    EXPECT_EQ(d.URL(), "pix.example.com/qr/v2/abc");
    // A dynamic code carries only the address; the amount is left out and so reads back as zero.
    EXPECT_TRUE(d.TransactionAmount().isZero());
    EXPECT_NE(std::find(log.begin(), log.end(), "GerarQRCodeDinamico( pix.example.com/qr/v2/abc )"), log.end());
    TKitPixCD semNome;
    EXPECT_THROW(semNome.GerarQRCodeDinamico("x"), EKitPixException);
}

// Decompresses streams made by CompressZ, then hand-made damaged ones. The repeated letter is a
// special case: 97 is followed by 257 while the reader is still completing 257, so it must build
// that string from the previous one plus its own first byte.
TEST(PixCore, DescompactaCompressLzw) {
    struct {
        const char* nome;
        std::string texto, z;
    } casos[] = {
        {"curto", "{\"a\":1}", CompressZ("{\"a\":1}")},
        {"repetição (string que se define no próprio código)", std::string(5000, 'a'),
         CompressZ(std::string(5000, 'a'))},
        {"larguras de 9 a 16 bits, tabela cheia", TextoVariado(600000), CompressZ(TextoVariado(600000))},
        {"tabela limpa ao encher (12 bits)", TextoVariado(200000), CompressZ(TextoVariado(200000), 12, true, true)},
        {"sem block mode", TextoVariado(100000), CompressZ(TextoVariado(100000), 16, false)},
        {"vazio", "", CompressZ("")},
    };
    const std::string dir = ::testing::TempDir();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The magic bytes at the start select the LZW reader; no encoding name is passed.
        EXPECT_EQ(DescompactarResposta(c.z), c.texto);
        // The fixture itself is checked by an independent reader (gzip reads .Z).
        const std::string arq = dir + "/pix_lzw.Z", saida = dir + "/pix_lzw.txt";
        { std::ofstream(arq, std::ios::binary) << c.z; }
        // The output file was closed by its own block just before, so gzip sees the complete
        // stream. If gzip rejects it the test stops here, since the fixture and not the reader
        // would be at fault.
        ASSERT_EQ(std::system(("gzip -dc < " + arq + " > " + saida).c_str()), 0);
        std::ifstream f(saida, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::string lido((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        EXPECT_EQ(lido, c.texto);
    }
    // Damaged streams and the cap.
    const std::string cab("\x1f\x9d\x90", 3);
    // The first code must be a plain byte, so 300 is refused at once. After 97 and 98 the reader
    // has defined 257 and could take at most 258, the one still being built; 400 points at
    // nothing. trecho holds the word that the message must contain, separating damage from excess
    // size.
    struct {
        const char* nome;
        std::string z;
        std::size_t limite;
        const char* trecho;
    } ruins[] = {
        {"só o início", std::string("\x1f\x9d", 2), kLimiteRespostaBytes, "danificada"},
        {"largura 17", std::string("\x1f\x9d\x91", 3) + CodigosLzw({97}), kLimiteRespostaBytes, "danificada"},
        {"largura 8", std::string("\x1f\x9d\x88", 3) + CodigosLzw({97}), kLimiteRespostaBytes, "danificada"},
        {"primeiro código não é byte", cab + CodigosLzw({300}), kLimiteRespostaBytes, "danificada"},
        {"código além do próximo livre", cab + CodigosLzw({97, 98, 400}), kLimiteRespostaBytes, "danificada"},
        {"passa do limite", CompressZ(std::string(5000, 'a')), 1000, "limite"},
    };
    for (const auto& r : ruins) {
        SCOPED_TRACE(r.nome);
        try {
            // The limit is passed explicitly here: 5000 letters against 1000 must stop with the
            // size message although the stream itself is well formed.
            DescompactarResposta(r.z, r.limite);
            ADD_FAILURE() << "sem exceção";
        } catch (const EKitPixHttpException& e) {
            EXPECT_NE(std::string(e.what()).find(r.trecho), std::string::npos) << e.what();
        }
    }
    // 17 MiB of zeros in a few kilobytes: refused at the 16 MiB cap.
    try {
        // Called without a limit, so the default applies. The text is made of the digit 0, and its
        // long repeats pack very tightly.
        DescompactarResposta(CompressZ(std::string(17u << 20, '0')));
        ADD_FAILURE();
    } catch (const EKitPixHttpException& e) {
        EXPECT_NE(std::string(e.what()).find("16 MiB"), std::string::npos);
    }
}
