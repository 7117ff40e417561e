// The Scope adapter and its binding over the stand-in "scopeapi.dll" built by
// the tests: settings and "scope.ini" in a temporary installation folder,
// record layouts and menus, the field rules, and scripted transactions
// through the TEF API component.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>

#include "support/Arquivos.h"
#include "platform/kit/KitIni.h"
#include "platform/kit/KitStr.h"
#include "tef/adapters/scope/KitTEFAPIScope.h"

using namespace pdv::tef;
using S = TKitTEFStatusTransacao;

namespace {

using pdv::testes::LerArquivo;
// The component writes its log and response files in Windows-1252.
std::string LerTexto(const std::string& arq) { return pdv::Windows1252ToUtf8(LerArquivo(arq)); }

// A temporary installation: the stand-in library, its script and journal.
struct Instalacao {
    // The folder and all below it are deleted with this object, so the library, log and response
    // files must not be needed after it.
    QTemporaryDir tmp;
    std::string raiz() const { return tmp.path().toStdString() + "/"; }
    std::string pastaLib() const { return raiz() + "Scope/"; }
    std::string roteiro() const { return raiz() + "roteiro.txt"; }
    std::string diario() const { return raiz() + "diario.txt"; }
    std::string log() const { return raiz() + "tef.log"; }
    std::string ini() const { return pastaLib() + "scope.ini"; }

    explicit Instalacao(const char* biblioteca = PDV_SCOPE_STANDIN)
    {
        QDir().mkpath(QString::fromStdString(pastaLib()));
        // Whatever the build is called, it is installed under the one file name the binding looks
        // for.
        QFile::copy(QString::fromUtf8(biblioteca), QString::fromStdString(pastaLib() + "scopeapi.dll"));
        ::setenv("PDV_SCOPE_ROTEIRO", roteiro().c_str(), 1);
        ::setenv("PDV_SCOPE_DIARIO", diario().c_str(), 1);
        // Leaves an empty script in place, so a test that sets none does not depend on a missing
        // file.
        Roteiro("");
    }
    // Replaces the whole script. The stream is a temporary that is closed at the end of the
    // statement, so the text is on disk before the next call into the library.
    void Roteiro(const std::string& texto) const { std::ofstream(roteiro(), std::ios::trunc) << texto; }
    // Reads the file again at each call, so a list taken earlier does not show later calls.
    std::vector<std::string> Diario() const
    {
        std::vector<std::string> l;
        std::istringstream in(LerArquivo(diario()));
        for (std::string s; std::getline(in, s);) l.push_back(s);
        return l;
    }
    // Counts lines equal to the whole text, arguments included: "ScopeFechaSessaoTEF(1)" does not
    // count a "ScopeFechaSessaoTEF(0)".
    int Conta(const std::string& chamada) const
    {
        int n = 0;
        for (const auto& l : Diario()) n += l == chamada;
        return n;
    }
    bool NoDiario(const std::string& chamada) const { return Conta(chamada) > 0; }
    // Used after Inicializar or between operations, so that earlier calls do not enter the counts.
    void LimparDiario() const { std::ofstream(diario(), std::ios::trunc); }
};

// The checkout side of a test: the component over a temporary installation, with handlers that
// answer from queues and record what was shown. inst is declared before api so that the folder
// outlives the component. The handlers capture this, so a Terminal must not be copied or moved.
struct Terminal {
    Instalacao inst;
    TKitTEFAPI api;
    std::vector<std::string> mensagens;
    std::deque<int32_t> menus;            // answers to menus, in order
    std::deque<std::string> campos;       // answers to fields; "<cancela>" cancels
    std::vector<std::string> titulosMenu, titulosCampo;
    int operacoes = 0;

    explicit Terminal(const char* biblioteca = PDV_SCOPE_STANDIN) : inst(biblioteca)
    {
        api.ArqLOG = inst.log();
        // The model has to be chosen before Scope() is called at the end of this constructor,
        // because the cast in Adaptador relies on the Scope adapter being the one in use.
        api.SetModelo(TKitTEFAPITipo::tefScopeAPI);
        api.SetPathDLL(inst.pastaLib());
        api.SetDiretorioTrabalho(inst.raiz() + "tef/");
        api.DadosTerminal.EnderecoServidor = "10.1.2.3:2046";
        api.DadosTerminal.CodEmpresa = "1";
        api.DadosTerminal.CodFilial = "1";
        api.DadosTerminal.CodTerminal = "7";
        api.DadosAutomacao.SetVersaoAplicacao("01TEST0000");
        api.ExibicaoQRCode = TKitTEFAPIExibicaoQRCode::qrapiExibirAplicacao;
        api.QuandoFinalizarOperacao = [this](TKitTEFResp&) { ++operacoes; };
        // Recorded as screen number, text and time joined by bars, which is the form TemMensagem
        // searches: "1|SCOPE 4.2|0" is the text on screen 1 with time 0.
        api.QuandoExibirMensagem = [this](const std::string& m, TKitTEFAPITela t, int32_t ms) {
            mensagens.push_back(std::to_string(int(t)) + "|" + m + "|" + std::to_string(ms));
        };
        // The title and options are recorded before the queue is checked, so an unexpected menu is
        // named in the failure. A failed ASSERT leaves just this handler, with i unchanged, and
        // the operation goes on.
        api.QuandoPerguntarMenu = [this](const std::string& t, const std::vector<std::string>& o, int32_t& i) {
            std::string s = t;
            for (const auto& x : o) s += "|" + x;
            titulosMenu.push_back(s);
            ASSERT_FALSE(menus.empty()) << "menu sem resposta: " << s;
            i = menus.front();
            menus.pop_front();
        };
        // Fields are answered in the order of the queue, whatever their title; the titles are kept
        // for the test to inspect.
        api.QuandoPerguntarCampo = [this](const TKitTEFAPIDefinicaoCampo& d, std::string& r, bool& v, bool& c) {
            titulosCampo.push_back(d.TituloPergunta);
            ASSERT_FALSE(campos.empty()) << "campo sem resposta: " << d.TituloPergunta;
            if (campos.front() == "<cancela>") c = true;
            else r = campos.front();
            // The handler declares every answer valid, even a wrong one. The adapter must still
            // apply its own rules, which CampoInvalidoPerguntaDeNovo depends on.
            v = true;
            campos.pop_front();
        };
        api.QuandoExibirQRCode = [](const std::string&) {};
        // The pauses of the binding are replaced by nothing, so the scripted transactions do not
        // wait in real time.
        Scope().Dormir = [](int32_t) {};
    }
    // An unchecked cast: it holds while the component's model is tefScopeAPI, as the constructor
    // sets it.
    TKitTEFAPIClassScope& Adaptador() { return static_cast<TKitTEFAPIClassScope&>(api.TEF()); }
    TKitTEFScopeAPI& Scope() { return Adaptador().TEFScopeAPI(); }
    // Each payment goes under the same sale identifier, V1, so several payments in one test belong
    // to one sale.
    bool Pagar(pdv::Currency v, TKitTEFTiposCartao cartoes, TKitTEFModalidadeFinanciamento fin, uint8_t parcelas = 0)
    {
        return api.EfetuarPagamento("V1", v, TKitTEFModalidadePagamento::tefmpCartao, cartoes, fin, parcelas);
    }
    // Looks for part of a recorded entry, so a test may give the text alone or add the screen and
    // time around it.
    bool TemMensagem(const std::string& m) const
    {
        for (const auto& x : mensagens)
            if (x.find(m) != std::string::npos) return true;
        return false;
    }
    QStringList Guardadas() const
    {
        return QDir(QString::fromStdString(inst.raiz() + "tef/")).entryList({"Kit_*"}, QDir::Files, QDir::Name);
    }
};

// Script for an approved transaction; a test appends the steps it wants. Line breaks inside a
// receipt are written as backslash sequences, so each setting stays on one script line. The full
// card number and the expiry 1230 are there on purpose: the tests search the log and the kept
// files for them.
const char* kAprovada =
    "cupom.cab=LOJA TESTE\\r\\nCNPJ 00.000.000/0001-91\n"
    "cupom.cli=VIA CLIENTE\\r\\nVISA 411111******1111\\r\\nR$ 10,00\n"
    "cupom.loja=VIA LOJA\\r\\nVISA 411111******1111\n"
    "cupom.red=REDUZIDO\n"
    "cupom.linhas=1\n"
    "msg.op1=TRANSACAO APROVADA\n"
    "mask1-00000001=4111111111111111\n"
    "mask1-00000002=1000\n"
    "mask1-00000008=153045\n"
    "mask1-00000010=0215\n"
    "mask1-00000020=1230\n"
    "mask1-00000100=AUT123\n"
    "mask1-00004000=NSU987\n"
    "mask1-00200000=FIN01\n"
    "mask1-00400000=REDEX\n"
    "mask2-00000100=A\n";

// Turns an exception into its text so that messages can be compared in one line. When nothing is
// thrown the marker is returned, and the comparison fails with a readable value.
std::string Erro(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nenhum erro)";
}

// ---- pure rules ------------------------------------------------------------

TEST(ScopeBinding, PropriedadesNormalizadas)
{
    TKitTEFScopeAPI s;
    // 300 is the lowest interval kept: 100 is raised to it, while 300 and 1000 pass unchanged.
    const struct { int in, out; } intervalos[] = {{100, 300}, {1000, 1000}, {300, 300}};
    for (auto c : intervalos) {
        s.SetIntervaloColeta(c.in);
        EXPECT_EQ(s.IntervaloColeta(), c.out) << c.in;
    }
    // Characters that are not digits are dropped and the rest is filled with zeros to four places
    // for the company and three for the terminal. "abc" thus becomes all zeros, but an empty value
    // stays empty and so still means that none was given.
    const struct { const char* in; const char* emp; const char* pdv; } codigos[] = {
        {"12", "0012", "012"}, {"abc", "0000", "000"}, {"7", "0007", "007"}, {"", "", ""}};
    for (auto c : codigos) {
        s.SetEmpresa(c.in);
        s.SetPDV(c.in);
        EXPECT_EQ(s.Empresa(), c.emp) << c.in;
        EXPECT_EQ(s.PDV(), c.pdv) << c.in;
    }
    s.SetVersaoAutomacao("01abcd0000");
    EXPECT_EQ(s.VersaoAutomacao(), "01ABCD0000");
    // One character short, a leading space, a letter within the first two digits and a letter
    // within the last four. A refused value must leave the previous version in place, as the next
    // check shows.
    for (const char* ruim : {"01ABCD000", " 01ABCD000", "0XABCD0000", "01ABCD00X0"})
        EXPECT_NE(Erro([&] { s.SetVersaoAutomacao(ruim); }).find("RRAAAACCCC"), std::string::npos) << ruim;
    EXPECT_EQ(s.VersaoAutomacao(), "01ABCD0000");
    // Blanks alone are no error: they clear the version.
    s.SetVersaoAutomacao("   ");
    EXPECT_EQ(s.VersaoAutomacao(), "");
    // A path that includes the library's file name is cut back to its folder.
    s.SetPathLib("/opt/scope/scopeapi.dll");
    EXPECT_EQ(s.PathLib(), "/opt/scope/");
    s.SetDiretorioTrabalho("/var/tef/scope");  // no trailing separator: the last part is lost
    EXPECT_EQ(s.DiretorioTrabalho(), "/var/tef/");
}

TEST(ScopeBinding, RegistrosEMenus)
{
    TParam_Coleta p{};
    p.Bandeira = 1234;  // only three digits fit
    // Two bytes here but one in the extended record: 0x0105 keeps its low byte, 5.
    p.FormatoDado = 0x0105;
    std::memcpy(p.MsgOp1, "DIGITE A SENHA  ", 16);
    p.Reservado[0] = 'R';
    p.Reservado[104] = 'X';
    const TParam_Coleta_Ext e = ConverterParamColeta(p);
    EXPECT_EQ(e.FormatoDado, 5);
    // The number 1234 is written as text and its first three digits are kept; the field has no
    // terminator, hence the explicit length.
    EXPECT_EQ(std::string(e.CodBandeira, 3), "123");
    EXPECT_EQ(TextoCampo(e.MsgOp1), "DIGITE A SENHA");
    EXPECT_EQ(e.Reservado[0], 'R');
    // The short record carries no limits, so the converted one must say that there are none to
    // apply.
    EXPECT_EQ(e.UsaLimites, 0);

    // Type 1: count in byte 1, items of 66 bytes, text at 7 + (i-1)*66.
    std::vector<uint8_t> m1(TamanhoMenuScope(1), 0);
    // Byte 0 names the type and must agree with the type asked for. Here it is the number 1, while
    // types 2 and 4 hold the character '2' or '4'.
    m1[0] = 1;
    m1[1] = 2;
    std::memcpy(&m1[7], "CREDITO", 7);
    // The second item: 7 + 1 * 66 = 73. The trailing blanks are trimmed from the result.
    std::memcpy(&m1[73], "DEBITO  ", 8);
    EXPECT_EQ(ItensMenuScope(1, m1.data(), m1.size()), (std::vector<std::string>{"CREDITO", "DEBITO"}));
    // The buffer now claims type 2 while type 1 is asked for, and the mismatch is refused instead
    // of being read with the wrong layout.
    m1[0] = 2;
    EXPECT_EQ(Erro([&] { ItensMenuScope(1, m1.data(), m1.size()); }), "Erro na estrutura do Menu retornado");
    // Type 5: count as two digits, items of 44 bytes from offset 2, text at +3.
    std::vector<uint8_t> m5(TamanhoMenuScope(5), 0);
    std::memcpy(&m5[0], "03", 2);
    // Item i has its text at 2 + 3 + i * 44, so the three letters fall at offsets 5, 49 and 93.
    for (int i = 0; i < 3; ++i) m5[5 + i * 44] = uint8_t('A' + i);
    EXPECT_EQ(ItensMenuScope(5, m5.data(), m5.size()), (std::vector<std::string>{"A", "B", "C"}));
    // A count beyond the buffer stops at its end.
    std::memcpy(&m5[0], "99", 2);
    // 99 items are announced but 21 fit in the buffer, so the reader must be bounded by the size
    // and not by the count.
    EXPECT_EQ(ItensMenuScope(5, m5.data(), m5.size()).size(), 21u);
    // Type 2 ends at the first empty text; type 4 has its count in byte 1.
    std::vector<uint8_t> m2(TamanhoMenuScope(2), 0);
    m2[0] = '2';
    std::memcpy(&m2[1], "UM", 2);
    // Texts of this type lie 41 bytes apart, at 1 and 42. The zero bytes after the second one end
    // the list.
    std::memcpy(&m2[42], "DOIS", 4);
    EXPECT_EQ(ItensMenuScope(2, m2.data(), m2.size()), (std::vector<std::string>{"UM", "DOIS"}));
    std::vector<uint8_t> m4(TamanhoMenuScope(4), 0);
    m4[0] = '4';
    m4[1] = 1;
    std::memcpy(&m4[3], "QUATRO", 6);
    EXPECT_EQ(ItensMenuScope(4, m4.data(), m4.size()), (std::vector<std::string>{"QUATRO"}));
    EXPECT_EQ(Erro([&] { ItensMenuScope(3, m4.data(), m4.size()); }), "Não implementado MNU_TAB_TIPO_SAVS");

    // Line breaks and bytes outside ASCII become \xHH with capital digits, which keeps a text on
    // one line of the response file. RespostaDasMascaras covers the way back.
    EXPECT_EQ(EscaparScope("A\r\nB\xE7"), "A\\x0D\\x0AB\\xE7");
}

TEST(ScopeAdaptador, CentavosEChecagemDeCampos)
{
    // A Currency holds four decimals, and the part below a cent is cut, not rounded: raw 99999 is
    // 9.9999 and gives 999 cents, not 1000.
    const struct { pdv::Currency v; const char* c; } valores[] = {
        {pdv::Currency::fromRaw(100050), "1000"}, {pdv::Currency(10), "1000"}, {pdv::Currency::fromRaw(255000), "2550"},
        {pdv::Currency::fromRaw(99999), "999"}};
    for (auto c : valores) EXPECT_EQ(CentavosScope(c.v), c.c) << c.v.toString(4);

    // Builds a field of the given format. With limites it accepts 1000 to 5000 cents, written as
    // twelve digits without a terminator; the text passed is not used, just whether it is null.
    auto campo = [](int formato, const char* limites = nullptr) {
        TParam_Coleta_Ext p{};
        p.FormatoDado = uint8_t(formato);
        if (limites) {
            p.UsaLimites = 1;
            std::memcpy(p.Limite.Inferior, "000000001000", 12);
            std::memcpy(p.Limite.Superior, "000000005000", 12);
        }
        return p;
    };
    // Both limits are inclusive: 10,00 and 50,00 pass, while 9,00 and 50,01 do not. Dates are
    // checked against the calendar, so 31 February and 29 February 2023 fail and 29 February 2024
    // passes. The same ":-2" is accepted by format 11 and refused by format 4.
    const struct { int formato; bool limites; const char* resposta; bool ok; } casos[] = {
        {14, false, "R$ 1.234,56", true}, {14, false, "12a4", false}, {14, false, "", false},
        {14, true, "9,00", false},        {14, true, "10,00", true},  {14, true, "50,00", true},
        {14, true, "50,01", false},       {11, false, ":-2", true},   {4, false, ":-2", false},
        {0, false, "150225", true},       {0, false, "310225", false}, {8, false, "29022024", true},
        {8, false, "29022023", false},    {2, false, "1229", true},   {2, false, "1329", false},
        {3, false, "235959", true},       {12, false, "2460", false}, {13, false, "1", true},
        {13, false, "2", false},          {7, false, "ABC123", true}, {7, false, "AB-1", false},
        {90, false, "3", true},
    };
    for (const auto& c : casos) {
        const TParam_Coleta_Ext p = campo(c.formato, c.limites ? "s" : nullptr);
        const auto def = DefinicaoCampoScope("T", p, "");
        EXPECT_EQ(RespostaCampoScopeValida(def, p, c.resposta), c.ok) << c.formato << " " << c.resposta;
    }
    // A password field must be hidden while it is typed and must tell the screen which kind of
    // check applies.
    const auto senha = DefinicaoCampoScope("Senha", campo(5), "");
    EXPECT_TRUE(senha.OcultarDadosDigitados);
    EXPECT_EQ(senha.ValidacaoDado, TKitTEFAPIValidacaoDado::valdSenhaGerente);
    // The capture mask and the maximum length have to agree: two places each.
    const auto parcelas = DefinicaoCampoScope("Parcelas", campo(90), "");
    EXPECT_EQ(parcelas.MascaraDeCaptura, "@@");
    EXPECT_EQ(parcelas.TamanhoMaximo, 2);
}

TEST(ScopeAdaptador, RespostaDasMascaras)
{
    TKitTEFRespScope r;
    r.ViaClienteReduzida = true;
    for (const auto& [k, v] : std::vector<std::pair<std::string, std::string>>{
             {"STATUS", "0"}, {"mask1-$00000010", "0215"}, {"mask1-$00000008", "153045"},
             {"mask1-$00000001", "4111111111111111"}, {"mask1-$00000002", "1234"}, {"mask2-$00000100", "e"},
             {"mask2-$02000000", "1"}, {"CUPOM_CLIENTE", "CLI\\x0D\\x0ALINHA 2"}, {"CUPOM_REDUZIDO", ""},
             {"CUPOM_LOJA", "LOJA\\x0D\\x0AA\\x0D\\x0AB\\xC7"}, {"MSG_OPERADOR", "APROVADA\\x0D\\x0AOK"}})
        r.Conteudo().GravaInformacao(k, v);
    // The properties are derived from the content in this one call, so all fields must be stored
    // before it. Date 0215 and time 153045 give 15 February, 15:30:45.
    r.ConteudoToProperty();
    EXPECT_TRUE(r.Sucesso);
    const auto d = pdv::DecodeDateTime(r.DataHoraTransacaoLocal);
    EXPECT_EQ(d.month, 2);
    EXPECT_EQ(d.day, 15);
    EXPECT_EQ(d.hour, 15);
    EXPECT_EQ(d.minute, 30);
    EXPECT_EQ(d.second, 45);
    // 1234 cents are 12.34, which is 123400 in the four-decimal raw form.
    EXPECT_EQ(r.ValorTotal, pdv::Currency::fromRaw(123400));
    EXPECT_EQ(r.ParceladoPor, TKitTEFRespParceladoPor::parcLoja);
    EXPECT_EQ(r.BIN, "411111");
    // An empty reduced copy keeps the full customer copy.
    EXPECT_EQ(r.ImagemComprovante1aVia, (std::vector<std::string>{"CLI", "LINHA 2"}));
    // The escapes are undone before the text is split into lines, and byte C7 is read as
    // Windows-1252 and becomes a UTF-8 Ç.
    EXPECT_EQ(r.ImagemComprovante2aVia, (std::vector<std::string>{"LOJA", "A", "BÇ"}));
    // The three lines of the store copy, not the two of the customer's.
    EXPECT_EQ(r.QtdLinhasComprovante, 3);
    EXPECT_EQ(r.TextoEspecialOperador, "APROVADA\r\nOK");
    EXPECT_TRUE(r.Confirmar);
    // The kept file holds the card number masked and no expiry.
    r.Conteudo().GravaInformacao("mask1-$00000020", "1230");
    // The copy made for the file is a separate object, so masking it does not take the card number
    // from the answer in memory.
    const TKitTEFArquivo a = r.ConteudoParaArquivo();
    EXPECT_EQ(a.Texto().find("4111111111111111"), std::string::npos);
    EXPECT_NE(a.Texto().find("411111******1111"), std::string::npos);
    EXPECT_EQ(a.Texto().find("1230"), std::string::npos);
}

// ---- scope.ini ---------------------------------------------------------------

TEST(ScopeIni, SecoesDoServidorReescritas)
{
    // Each row gives the file before the start, the settings, and the sections and keys expected
    // after it. Company 2 and branch 3 select section 00020003 and drop the other server's
    // section. With no company the first section is used and the second stays. An empty file gets
    // section 00010001.
    const struct {
        const char* nome;
        const char* antes;
        const char* empresa;
        const char* filial;
        const char* ip;
        std::vector<std::string> secoes;
        std::vector<std::pair<std::string, std::string>> chaves;  // "secao/chave", valor
    } casos[] = {
        {"outra empresa sai", "[00010001]\r\nName=1.1.1.1\r\n[00020003]\r\nName=2.2.2.2\r\nPort=3000\r\n", "2", "3", "",
         {"00020003", "PINDPAD", "PPCOMP", "SCOPEAPI"},
         {{"00020003/Name", "2.2.2.2"}, {"00020003/Port", "3000"}, {"00020003/TimeOutAdm", "120"},
          {"00020003/VersaoAutomacao", "01TEST0000"}, {"00020003/CupomReduzido", "n"}}},
        {"sem empresa usa a primeira", "[00010001]\r\nName=1.1.1.1\r\nThinClient=s\r\n[00020003]\r\nName=2.2.2.2\r\n", "",
         "", "9.9.9.9", {"00010001", "00020003", "PINDPAD", "PPCOMP", "SCOPEAPI"},
         {{"00010001/Name", "9.9.9.9"}, {"00010001/Port", "2046"}, {"00010001/ThinClient", ""},
          {"00020003/Name", "2.2.2.2"}}},
        {"arquivo novo", "", "", "", "127.0.0.1", {"00010001", "PINDPAD", "PPCOMP", "SCOPEAPI"},
         {{"00010001/Name", "127.0.0.1"}, {"00010001/Port", "2046"}, {"00010001/WKPAN", "s"},
          {"00010001/ThinClient", "s"}, {"00010001/CRTYPE", "1"}, {"PINDPAD/TamMinDados", "4"},
          {"PPCOMP/NaoAbrirDigitado", "s"}}},
    };
    for (const auto& c : casos) {
        Instalacao inst;
        // Written in binary so that the line ends reach the file exactly as given.
        std::ofstream(inst.ini(), std::ios::binary) << c.antes;
        TKitTEFScopeAPI s;
        // The binding is driven here without the component, so the handlers are filled in directly
        // with ones that do nothing.
        s.OnExibeMensagem = [](const std::string&, TKitTEFScopeTerminalMensagem, int32_t) {};
        s.OnExibeMenu = [](const std::string&, const std::vector<std::string>&, int32_t&) {};
        s.OnPerguntaCampo = [](const std::string&, const TParam_Coleta_Ext&, std::string&, uint8_t&) {};
        s.OnTransacaoEmAndamento = [](TKitTEFScopeEstadoOperacao, bool&) {};
        s.OnExibeQRCode = [](const std::string&) {};
        s.SetPathLib(inst.pastaLib());
        s.SetDiretorioTrabalho(inst.raiz() + "trab/");
        s.SetEmpresa(c.empresa);
        s.SetFilial(c.filial);
        s.SetEnderecoIP(c.ip);
        s.SetVersaoAutomacao("01TEST0000");
        // Inicializar rewrites scope.ini, so the folders, the company and the address have to be
        // set before it.
        s.Inicializar();
        // Read back from disk, which proves that the changes were saved and not just held in
        // memory.
        pdv::TKitIniArquivo ini;
        ASSERT_TRUE(ini.Carregar(inst.ini())) << c.nome;
        // The whole list is compared, so a server section that should have gone, or one that
        // should have stayed, is noticed.
        EXPECT_EQ(ini.Secoes(), c.secoes) << c.nome;
        for (const auto& [k, v] : c.chaves) {
            // The key is written as section/key and split at the first slash.
            const auto b = k.find('/');
            EXPECT_EQ(ini.Ler(k.substr(0, b), k.substr(b + 1)), v) << c.nome << " " << k;
        }
        EXPECT_EQ(ini.Ler("SCOPEAPI", "ArqControlPath"), inst.raiz() + "trab/control") << c.nome;
    }
    // No server section and no address: the start stops with the message.
    Instalacao inst;
    TKitTEFScopeAPI s;
    s.OnExibeMensagem = [](const std::string&, TKitTEFScopeTerminalMensagem, int32_t) {};
    s.OnExibeMenu = [](const std::string&, const std::vector<std::string>&, int32_t&) {};
    s.OnPerguntaCampo = [](const std::string&, const TParam_Coleta_Ext&, std::string&, uint8_t&) {};
    s.OnTransacaoEmAndamento = [](TKitTEFScopeEstadoOperacao, bool&) {};
    s.OnExibeQRCode = [](const std::string&) {};
    s.SetPathLib(inst.pastaLib());
    s.SetDiretorioTrabalho(inst.raiz() + "trab/");
    EXPECT_EQ(Erro([&] { s.Inicializar(); }), "Endereço do Servidor não informada em \"EnderecoIP\"");
    EXPECT_FALSE(s.Inicializada());
}

// ---- loading -------------------------------------------------------------------

TEST(ScopeCarga, BibliotecaOuFuncaoAusente)
{
    {
        Terminal t;
        // The folder exists and is absolute, so the missing library is the one reason left for the
        // start to fail. The message must give the full path.
        QFile::remove(QString::fromStdString(t.inst.pastaLib() + "scopeapi.dll"));
        const std::string e = Erro([&] { t.api.Inicializar(); });
        EXPECT_NE(e.find("Erro ao carregar a biblioteca: " + t.inst.pastaLib() + "scopeapi.dll"), std::string::npos) << e;
        EXPECT_FALSE(t.api.Inicializado());
    }
    {
        // A required function that is missing stops the start and is named in the message; the
        // component must not be left half initialised.
        Terminal t(PDV_SCOPE_STANDIN_SEM_PAGAMENTO);
        EXPECT_EQ(Erro([&] { t.api.Inicializar(); }),
                  "Erro ao carregar a função: ScopePagamento de: " + t.inst.pastaLib() + "scopeapi.dll");
        EXPECT_FALSE(t.api.Inicializado());
    }
    {
        // The extended parameters are optional.
        Terminal t(PDV_SCOPE_STANDIN_SEM_EXT);
        t.api.Inicializar();
        EXPECT_TRUE(t.api.Inicializado());
        EXPECT_NE(LerTexto(t.inst.log()).find("Função não requerida: ScopeGetParamExt"), std::string::npos);
    }
    {
        // A relative folder is refused, never searched.
        Terminal t;
        t.api.SetPathDLL("Scope/");
        EXPECT_NE(Erro([&] { t.api.Inicializar(); }).find("PathDLL deve ser um caminho absoluto"), std::string::npos);
    }
}

// ---- transactions through the component ------------------------------------------

TEST(ScopeTransacao, RoteirosDePagamento)
{
    using F = TKitTEFModalidadeFinanciamento;
    using C = TKitTEFTipoCartao;
    const struct {
        const char* nome;
        // The states appear here in hexadecimal and in the journal in decimal: FC09 is
        // ScopeResumeParam(64521, ...). In the instalment case the adapter answers by itself: 0 to
        // cash and to pre-dated, 1 to who finances, and 3 to the number of instalments. The queues
        // are empty there, so a question to the operator would fail the test.
        std::string roteiro;
        // An empty set with an undefined financing is expected to go out as a debit purchase.
        TKitTEFTiposCartao cartoes;
        F fin;
        uint8_t parcelas;
        std::deque<std::string> campos;
        bool aprovado;
        std::vector<std::string> chamadas;  // in the journal, in this order
        // Approval alone does not bring a confirmation: the case without step FC02, where the
        // receipts are fetched, expects none and no kept file.
        int confirmacoes;                   // ScopeFechaSessaoTEF(1)
    } casos[] = {
        {"credito parcelado pelo emissor",
         std::string(kAprovada) + "passo=FE00\npasso=FC09;op1=A VISTA?\npasso=FCF5;op1=PRE-DATADO?\n"
                                  "passo=FC0A;op1=PARCELADO POR?\npasso=FC0E;op1=PARCELAS\npasso=FC02\npasso=0000\n",
         {C::teftcCredito}, F::tefmfParceladoEmissor, 3, {}, true,
         {"ScopeCompraCartaoCredito(1000, 000)", "ScopeResumeParam(64521, 0, 4, 0)", "ScopeResumeParam(64757, 0, 4, 0)",
          "ScopeResumeParam(64522, 1, 4, 0)", "ScopeResumeParam(64526, 3, 4, 0)", "ScopeGetCupomEx(1024, 2048, 2048, 2048)",
          "ScopeResumeParam(64514, , 4, 0)"},
         1},
        {"debito com senha",
         std::string(kAprovada) + "passo=FC00;op1=SENHA DO GERENTE;formato=5\npasso=FC02\npasso=0000\n",
         {C::teftcDebito}, F::tefmfAVista, 0, {"4321"}, true,
         {"ScopeCompraCartaoDebito(1000)", "ScopeResumeParam(64512, 4321, 4, 0)"}, 1},
        {"sem tipo de cartao e debito", std::string(kAprovada) + "passo=0000\n", {}, F::tefmfNaoDefinido, 0, {}, true,
         {"ScopeCompraCartaoDebito(1000)"}, 0},
        {"negada", "msg.op1=TRANSACAO NEGADA\npasso=FF45\n", {C::teftcCredito}, F::tefmfAVista, 0, {}, false,
         {"ScopeCompraCartaoCredito(1000, 000)"}, 0},
        {"cancelada pelo operador", "passo=FC00;op1=CPF DO CLIENTE;formato=4\npasso=0000\n", {C::teftcDebito},
         F::tefmfAVista, 0, {"<cancela>"}, false, {"ScopeResumeParam(64512, , 4, 2)"}, 0},
    };
    for (const auto& c : casos) {
        // A fresh terminal for each case, so that no journal, log or kept file is carried over.
        Terminal t;
        t.inst.Roteiro(c.roteiro);
        t.campos = c.campos;
        t.api.Inicializar();
        t.inst.LimparDiario();
        EXPECT_EQ(t.Pagar(pdv::Currency(10), c.cartoes, c.fin, c.parcelas), c.aprovado) << c.nome;
        const auto d = t.inst.Diario();
        size_t pos = 0;
        for (const auto& ch : c.chamadas) {
            // The search goes on after the previous match: other calls may lie between, but the
            // order must hold. When a call is missing, pos stays where it was and the remaining
            // ones are still looked for.
            auto it = std::find(d.begin() + long(pos), d.end(), ch);
            EXPECT_NE(it, d.end()) << c.nome << ": falta " << ch;
            if (it != d.end()) pos = size_t(it - d.begin()) + 1;
        }
        EXPECT_EQ(t.inst.Conta("ScopeFechaSessaoTEF(1)"), c.confirmacoes) << c.nome;
        // A refused or cancelled payment must not be reported as an undo either.
        EXPECT_EQ(t.inst.Conta("ScopeFechaSessaoTEF(0)"), 0) << c.nome;
        // Answers left over would mean that the adapter did not ask for a field it should have
        // asked for.
        EXPECT_TRUE(t.campos.empty()) << c.nome;
        TKitTEFResp& r = t.api.UltimaRespostaTEF();
        EXPECT_EQ(r.Sucesso, c.aprovado) << c.nome;
        EXPECT_EQ(t.Guardadas().size(), c.aprovado && c.confirmacoes ? 1 : 0) << c.nome;
        if (c.aprovado && c.confirmacoes) {
            EXPECT_EQ(r.NSU, "NSU987");
            EXPECT_EQ(r.Rede, "REDEX");
            EXPECT_EQ(r.CodigoAutorizacaoTransacao, "AUT123");
            // The receipt header comes before the customer copy, so its first line is the first
            // one of cupom.cab.
            EXPECT_EQ(r.ImagemComprovante1aVia.front(), "LOJA TESTE");
            EXPECT_EQ(r.ImagemComprovante2aVia.back(), "VISA 411111******1111");
            ASSERT_EQ(t.api.RespostasTEF().Count(), 1);
            // This test leaves the component's automatic confirmation as it is, so the kept answer
            // must already be marked as confirmed.
            EXPECT_TRUE(t.api.RespostasTEF().Items(0).CNFEnviado());
            EXPECT_NE(LerTexto(t.inst.log()).find("Buffer: 411111******1111"), std::string::npos);
        }
        if (!c.aprovado) {
            // This also holds for the operator's cancellation, whose script supplies no message:
            // the screen must have something to show.
            EXPECT_FALSE(r.TextoEspecialOperador.empty()) << c.nome;
        }
        // No full card number, expiry or password in the log or kept files.
        std::string arquivos = LerTexto(t.inst.log());
        // The log and the kept files are joined, so one search covers both. 4321 is the password
        // given in the debit case.
        for (const auto& g : t.Guardadas()) arquivos += LerTexto(t.inst.raiz() + "tef/" + g.toStdString());
        EXPECT_EQ(arquivos.find("4111111111111111"), std::string::npos) << c.nome;
        EXPECT_EQ(arquivos.find("4321"), std::string::npos) << c.nome;
        EXPECT_EQ(arquivos.find("Buffer: 1230"), std::string::npos) << c.nome;
    }
}

TEST(ScopeTransacao, CarteiraDigitalEPreparadas)
{
    Terminal t;
    t.inst.Roteiro(std::string(kAprovada) + "passo=FC34;op1=VALOR\npasso=0000\n");
    t.api.Inicializar();
    // The amount asked for at state FC34 is answered with the payment's own: 25.50 goes out as
    // 2550 both in the opening call and in the resume of 64564, and no field is put to the
    // operator.
    ASSERT_TRUE(t.api.EfetuarPagamento("V1", pdv::Currency::fromRaw(255000), TKitTEFModalidadePagamento::tefmpCarteiraVirtual));
    EXPECT_TRUE(t.inst.NoDiario("ScopeCarteiraVirtualEx2(2550, 432, 0, 0)"));
    EXPECT_TRUE(t.inst.NoDiario("ScopeResumeParam(64564, 2550, 4, 0)"));
    EXPECT_NE(LerTexto(t.inst.log()).find("  RespostasPorEstados[FC34] = 2550"), std::string::npos);
    EXPECT_EQ(Erro([&] { t.api.EfetuarPagamento("V1", pdv::Currency(), TKitTEFModalidadePagamento::tefmpCartao); }),
              "Valor do Pagamento inválido");
}

TEST(ScopeTransacao, CampoInvalidoPerguntaDeNovo)
{
    Terminal t;
    t.inst.Roteiro(std::string(kAprovada) + "passo=FCFB;op1=VALOR;formato=14;limite=1000-5000\n"
                                            "passo=FC00;op1=SENHA LOJISTA;formato=11\npasso=0000\n");
    // The first value, 900 cents, is below the limit of 1000, so the same field is asked again and
    // takes the second one, which is exactly the upper limit. The third answers the password.
    t.campos = {"9,00", "50,00", "secreta"};
    t.api.Inicializar();
    ASSERT_TRUE(t.Pagar(pdv::Currency(10), {TKitTEFTipoCartao::teftcDebito}, TKitTEFModalidadeFinanciamento::tefmfAVista));
    // The accepted answer is passed on as typed, with its comma, for state FCFB, which is 64763.
    EXPECT_TRUE(t.inst.NoDiario("ScopeResumeParam(64763, 50,00, 4, 0)"));
    EXPECT_TRUE(t.TemMensagem("0|Resposta inválida: 9,00|0"));
    EXPECT_EQ(LerTexto(t.inst.log()).find("secreta"), std::string::npos);
    // The log shows one asterisk for each of the seven letters.
    EXPECT_NE(LerTexto(t.inst.log()).find("\"*******\""), std::string::npos);
}

TEST(ScopeTransacao, PendenteDesfeitoEVendaDesfeita)
{
    {
        // The library undid the previous run's transaction at the first connection.
        Terminal t;
        t.inst.Roteiro("pendente=1\n");
        t.api.Inicializar();
        EXPECT_TRUE(t.TemMensagem("1|A TRANSAÇÃO TEF ANTERIOR FOI DESFEITA.\r\nRETER O CUPOM TEF.|0"));
    }
    {
        // An approved payment of a sale that is then abandoned is undone.
        Terminal t;
        // Without automatic confirmation the approved transaction stays open until
        // FinalizarTransacao decides, which is what allows the undo below.
        t.api.ConfirmarTransacaoAutomaticamente = false;
        t.inst.Roteiro(std::string(kAprovada) + "passo=FC02\npasso=0000\n");
        t.api.Inicializar();
        t.inst.LimparDiario();
        ASSERT_TRUE(t.Pagar(pdv::Currency(10), {TKitTEFTipoCartao::teftcCredito}, TKitTEFModalidadeFinanciamento::tefmfAVista));
        EXPECT_EQ(t.inst.Conta("ScopeFechaSessaoTEF(1)"), 0);
        // Ending with a printing error closes the session with 0, the undo, and tells the operator
        // to hold back the receipt.
        t.api.FinalizarTransacao(S::tefstsErroImpressao);
        EXPECT_EQ(t.inst.Conta("ScopeFechaSessaoTEF(0)"), 1);
        EXPECT_TRUE(t.TemMensagem("1|A transação TEF anterior foi desfeita (cancelada). Reter o cupom TEF|0"));
    }
}

TEST(ScopeTransacao, CancelamentoEAdministrativas)
{
    Terminal t;
    t.inst.Roteiro(std::string(kAprovada) + "passo=FC12;op1=CODIGO\npasso=FC02\npasso=0000\n");
    t.api.Inicializar();
    // The finalisation code FIN01 answers state FC12 (64530) without a question to the operator,
    // and the amount of 10 goes out as 1000 cents.
    ASSERT_TRUE(t.api.CancelarTransacao("NSU987", "AUT123", 0, pdv::Currency(10), "FIN01", "REDEX"));
    EXPECT_TRUE(t.inst.NoDiario("ScopeCancelamento(1000, 000)"));
    EXPECT_TRUE(t.inst.NoDiario("ScopeResumeParam(64530, FIN01, 4, 0)"));
    EXPECT_EQ(t.api.UltimaRespostaTEF().Header(), "CNC");

    // The administrative menu: its eleven options, and a cancel opens the library's menu.
    t.inst.Roteiro("passo=0000\n");
    t.inst.LimparDiario();
    // The answer -1 stands for leaving the menu without a choice.
    t.menus = {-1};
    ASSERT_TRUE(t.api.EfetuarAdministrativa(TKitTEFOperacao::tefopAdministrativo));
    EXPECT_EQ(t.titulosMenu.back(),
              "Menu Administrativo|Versão|Teste Comunicação|Reimpressão|Cancelamento|Pré-autorização Crédito|"
              "Resumo de Vendas|Pagamento de Conta|Recarga de Celular|Consulta CDC|Consulta Cheque|Administrativo");
    EXPECT_TRUE(t.inst.NoDiario("ScopeMenu(0)"));
    // The operations that skip the adapter's own menu, with the library call each must lead to.
    // The closing has no call of its own and opens the library's menu.
    const struct { TKitTEFOperacao op; const char* chamada; } adm[] = {
        {TKitTEFOperacao::tefopReimpressao, "ScopeReimpressaoOffLine()"},
        {TKitTEFOperacao::tefopPagamentoConta, "ScopePagamentoConta(85)"},
        {TKitTEFOperacao::tefopRelatSintetico, "ScopeResumoVendas()"},
        {TKitTEFOperacao::tefopFechamento, "ScopeMenu(0)"},
        {TKitTEFOperacao::tefopPrePago, "ScopeRecargaCelular()"},
    };
    for (const auto& a : adm) {
        t.inst.LimparDiario();
        EXPECT_TRUE(t.api.EfetuarAdministrativa(a.op)) << a.chamada;
        EXPECT_TRUE(t.inst.NoDiario(a.chamada)) << a.chamada;
        // Each operation must also close its session with 1.
        EXPECT_GE(t.inst.Conta("ScopeFechaSessaoTEF(1)"), 1) << a.chamada;
    }
    t.inst.Roteiro("versao=SCOPE 4.2\n");
    // Emptied so that a text shown by an earlier operation cannot satisfy the checks that follow.
    t.mensagens.clear();
    EXPECT_TRUE(t.api.EfetuarAdministrativa(TKitTEFOperacao::tefopVersao));
    EXPECT_TRUE(t.TemMensagem("1|SCOPE 4.2|0"));
    EXPECT_TRUE(t.api.EfetuarAdministrativa(TKitTEFOperacao::tefopTesteComunicacao));
    // The numbers are shown as normalised, 1 as 0001 and 7 as 007, and not as the terminal was
    // configured.
    EXPECT_TRUE(t.TemMensagem("Comunicação OK.\r\n\r\nEmpresa: 0001, Filial 0001, PDV: 007\r\nServidor: 10.1.2.3:2046"));
}

TEST(ScopeTransacao, RecargaComValoresFixos)
{
    Terminal t;
    // Each group of values is amount, bonus and cost in cents: 2000,100,0 is offered as R$ 20.00
    // with a bonus of R$ 1.00 and no cost.
    t.inst.Roteiro("recarga.operadoras=1:VIVO|2:CLARO\nrecarga.valores=F|1000,0,0|2000,100,0|3000,0,50\n"
                   "passo=FC70\npasso=FC2E\npasso=0000\n");
    t.api.Inicializar();
    // Menu answers count from zero, so both pick the second option: CLARO and R$ 20.00.
    t.menus = {1, 1};
    ASSERT_TRUE(t.api.EfetuarAdministrativa(TKitTEFOperacao::tefopPrePago));
    EXPECT_EQ(t.titulosMenu[0], "Escolha a Operadora|001 - VIVO|002 - CLARO");
    EXPECT_EQ(t.titulosMenu[1], "Selecione o Valor|Valor: R$ 10.00 Bonus: R$  0.00 Custo: R$  0.00|"
                                "Valor: R$ 20.00 Bonus: R$  1.00 Custo: R$  0.00|Valor: R$ 30.00 Bonus: R$  0.00 Custo: R$  0.50");
    // The operator's code, not its menu position, is sent, filled to three digits. The amount
    // follows at state FC2E (64558) as twelve digits in cents.
    EXPECT_TRUE(t.inst.NoDiario("ScopeResumeParam(64624, 002, 4, 0)"));
    EXPECT_TRUE(t.inst.NoDiario("ScopeResumeParam(64558, 000000002000, 4, 0)"));
}

}  // namespace
