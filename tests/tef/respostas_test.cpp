// The response store: files of the working folder, names, look-ups.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include "tef/AdaptadorRoteiro.h"

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace pdv::tef;
using pdv::tef::teste::TRespostaRoteiro;

namespace {

// Builds a scripted answer. The NSU goes into the property and into content field 12-0, because
// the tests that reload the folder compare NSU again. Passing confirmar or comprovante is what
// makes the store give the answer a file.
TRespostaRoteiro Resposta(const std::string& rede, const std::string& nsu, const std::string& fin, bool confirmar,
                          bool comprovante = false)
{
    TRespostaRoteiro r;
    r.Rede = rede;
    r.NSU = nsu;
    r.Finalizacao = fin;
    r.Confirmar = confirmar;
    r.Conteudo().GravaInformacao(12, 0, nsu);
    if (comprovante) r.ImagemComprovante1aVia = {"linha"};
    r.Sucesso = true;
    return r;
}

// Sorted by name, so a test can compare the whole list; the pattern also matches temporary files
// such as Kit_001.tef.tmp99_0.
QStringList Arquivos(const QString& dir) { return QDir(dir).entryList({"Kit_*"}, QDir::Files, QDir::Name); }

// The store's folder is a subfolder that does not exist yet, so a test can see when it is created.
// tmp must stay declared before dir, whose initialiser reads tmp.path().
struct Pasta {
    QTemporaryDir tmp;
    std::string dir = tmp.path().toStdString() + "/tef";
    QString qdir() const { return QString::fromStdString(dir); }
    // Each call gives an independent store over the same folder, so a second call plays the
    // program started again with the files of the first.
    TKitTEFAPIRespostas novo(bool gravar = true, bool limpar = true) const
    {
        return TKitTEFAPIRespostas(&CriarRespostaTEF<TRespostaRoteiro>, dir, gravar, limpar);
    }
};

// Position and file number are separate: the first answer takes position 0 without a file, so the
// answer at position 1 owns Kit_000.tef.
TEST(TefRespostas, GravaSoQuemPrecisaEPrimeiroCriaAPasta)
{
    Pasta p;
    auto s = p.novo();
    EXPECT_EQ(s.AdicionarRespostaTEF(Resposta("R", "1", "", false)), 0);  // kept, no file
    EXPECT_FALSE(QDir(p.qdir()).exists());
    EXPECT_EQ(s.AdicionarRespostaTEF(Resposta("R", "2", "", true)), 1);
    EXPECT_EQ(s.AdicionarRespostaTEF(Resposta("R", "3", "", false, true)), 2);
    EXPECT_EQ(Arquivos(p.qdir()), (QStringList{"Kit_000.tef", "Kit_001.tef"}));
    EXPECT_EQ(s.Items(1).ArqBackup(), p.dir + "/Kit_000.tef");
    EXPECT_EQ(s.Items(0).ArqBackup(), "");
    // The mask is zero just when none of the three bits is set: no reading by group or others and
    // no entering by others.
    EXPECT_EQ(QFile::permissions(p.qdir()) & (QFile::ReadOther | QFile::ReadGroup | QFile::ExeOther), 0);
}

// An answer counts as already stored when network, NSU and finalisation code agree, the network
// compared without case or outer spaces. The five rows therefore leave four entries.
TEST(TefRespostas, MesmaTransacaoUmaVez)
{
    Pasta p;
    auto s = p.novo();
    struct Caso { TRespostaRoteiro r; int posicao; };
    const std::vector<Caso> casos = {
        {Resposta("Cielo", "10", "F1", true), 0},
        {Resposta(" CIELO ", "10", "F1", true), 0},  // same network in another case
        {Resposta("Cielo", "10", "F2", true), 1},    // other finalisation code
        {Resposta("Cielo", "", "F1", true), 2},      // no NSU: always appended
        {Resposta("Cielo", "", "F1", true), 3},
    };
    // The rows share one store and run in order, so each expected position depends on the rows
    // before it.
    for (size_t i = 0; i < casos.size(); ++i) EXPECT_EQ(s.AdicionarRespostaTEF(casos[i].r), casos[i].posicao) << i;
    EXPECT_EQ(s.Count(), 4);
    // With an empty finalisation code the look-up goes by network and NSU, and the first of the
    // two matches, F1 at position 0, is returned.
    EXPECT_EQ(s.AcharTransacao("cielo", "10", ""), 0);
    EXPECT_EQ(s.AcharTransacao("cielo", "10", "F2"), 1);
    EXPECT_EQ(s.AcharTransacao("rede", "10", ""), -1);
}

// Changing the sale identifier starts a new sale: the list and its files go. The same identifier
// with spaces around it is no change and must keep the answers.
TEST(TefRespostas, IdentificadorNovoApagaOsArquivos)
{
    Pasta p;
    auto s = p.novo();
    s.SetIdentificadorTransacao("VENDA1");
    s.AdicionarRespostaTEF(Resposta("R", "1", "", true));
    s.SetIdentificadorTransacao(" VENDA1 ");
    EXPECT_EQ(s.Count(), 1);
    s.SetIdentificadorTransacao("VENDA2");
    EXPECT_EQ(s.Count(), 0);
    EXPECT_TRUE(Arquivos(p.qdir()).isEmpty());
    // An empty identifier is replaced by a generated one of fourteen characters.
    s.SetIdentificadorTransacao("");
    EXPECT_EQ(s.IdentificadorTransacao().size(), 14u);  // YYYYMMDDHHNNSS
}

TEST(TefRespostas, CarregaAPastaEmOrdem)
{
    Pasta p;
    {
        auto s = p.novo();
        auto a = Resposta("R", "1", "", true);
        a.DocumentoVinculado = "V1";
        a.Conteudo().GravaInformacao(899, 102, "V1");
        auto b = Resposta("R", "2", "", true);
        b.Conteudo().GravaInformacao(899, 102, "V2");
        s.AdicionarRespostaTEF(a);
        s.AdicionarRespostaTEF(b);
    }
    // The name fits the Kit_* pattern of Arquivos, so the last check of this test proves that
    // loading removed this leftover.
    QFile(p.qdir() + "/Kit_001.tef.tmp99_0").open(QIODevice::WriteOnly);  // left by a crash
    auto s = p.novo();
    s.CarregarRespostasDoDiretorioTrabalho();
    ASSERT_EQ(s.Count(), 2);
    EXPECT_EQ(s.Items(0).NSU, "1");
    EXPECT_EQ(s.Items(1).NSU, "2");
    EXPECT_EQ(s.Items(1).ArqBackup(), p.dir + "/Kit_001.tef");
    // The identifier is taken from the loaded answers, here field 899-102 of the last one. Answer
    // b carried V2 in its content without setting the property.
    EXPECT_EQ(s.IdentificadorTransacao(), "V2");
    EXPECT_EQ(Arquivos(p.qdir()), (QStringList{"Kit_000.tef", "Kit_001.tef"}));
}

// File numbers are reused, so after a deletion the order in memory and the order on disk can
// differ.
TEST(TefRespostas, NomeLivreDepoisDeApagarDoMeio)
{
    Pasta p;
    auto s = p.novo();
    for (int i = 0; i < 3; ++i) s.AdicionarRespostaTEF(Resposta("R", std::to_string(i), "", true));
    s.ApagarRespostaTEF(1);  // Kit_001.tef goes; Kit_002.tef is position 1 now
    s.AdicionarRespostaTEF(Resposta("R", "9", "", true));
    EXPECT_EQ(s.Items(2).ArqBackup(), p.dir + "/Kit_001.tef");
    auto recarga = p.novo();
    recarga.CarregarRespostasDoDiretorioTrabalho();
    std::vector<std::string> nsus;
    for (int i = 0; i < recarga.Count(); ++i) nsus.push_back(recarga.Items(i).NSU);
    // A reload follows the file names: NSU 9 took the freed Kit_001.tef and now comes before NSU
    // 2, although it was added last.
    EXPECT_EQ(nsus, (std::vector<std::string>{"0", "9", "2"}));
    // Marking one rewrites its own file only.
    s.AtualizarTransacaoComTerceiraPerna("R", "2", "");
    recarga.CarregarRespostasDoDiretorioTrabalho();
    // Had the second load appended to the list, position 2 would still hold the unmarked copy from
    // the first load.
    EXPECT_TRUE(recarga.Items(2).CNFEnviado());
    EXPECT_FALSE(recarga.Items(1).CNFEnviado());
}

TEST(TefRespostas, MilRespostasNoMaximo)
{
    Pasta p;
    // Without files the limit is tested in memory alone, and the loop stays quick.
    auto s = p.novo(false);
    for (int i = 0; i < TKitTEFAPIRespostas::kMaximoRespostas; ++i) s.AdicionarRespostaTEF(Resposta("R", std::to_string(i), "", true));
    try {
        s.AdicionarRespostaTEF(Resposta("R", "x", "", true));
        FAIL();
    } catch (const EKitTEFAPIErro& e) {
        EXPECT_NE(std::string(e.what()).find("Limite de 1000 respostas TEF"), std::string::npos);
    }
    EXPECT_EQ(s.Count(), 1000);
}

TEST(TefRespostas, PastaQueNaoPodeSerCriada)
{
    Pasta p;
    QFile(p.qdir()).open(QIODevice::WriteOnly);  // a file where the folder should be
    auto s = p.novo();
    try {
        s.AdicionarRespostaTEF(Resposta("R", "1", "", true));
        FAIL();
    } catch (const EKitTEFAPIErro& e) {
        EXPECT_EQ(std::string(e.what()), "Diretorio " + p.dir + "/ não existe");
    }
    // The answer whose file could not be written is not kept in the list either.
    EXPECT_EQ(s.Count(), 0);
}

}  // namespace

// Only the regular files the store wrote are read back: a link, a FIFO (which
// would hang a blocking open), a folder or an oversized file planted under a
// response's name is refused, never loaded, and left where it is.
TEST(TefRespostas, SoArquivosComunsSaoCarregados)
{
    Pasta p;
    {
        auto s = p.novo();
        s.AdicionarRespostaTEF(Resposta("R", "1", "", true));
    }
    QTemporaryDir fora;
    // A well-formed response file outside the folder: if the link to it were followed, NSU 99
    // would turn up among the loaded answers.
    const std::string alheio = fora.path().toStdString() + "/alheio.tef";
    {
        TKitTEFArquivo a;
        a.GravaInformacao(12, 0, "99");
        a.GravarArquivo(alheio);
    }
    // One byte over the limit, the smallest size that must be refused.
    const std::string grande(TKitTEFArquivo::kTamanhoMaximo + 1, 'x');
    struct Caso {
        const char* nome;
        std::function<bool(const std::string&)> planta;
    };
    const std::vector<Caso> casos = {
        {"Kit_001.tef", [&](const std::string& c) { return ::symlink(alheio.c_str(), c.c_str()) == 0; }},
        {"Kit_002.tef", [](const std::string& c) { return ::mkfifo(c.c_str(), 0600) == 0; }},
        {"Kit_003.tef", [](const std::string& c) { return QDir().mkdir(QString::fromStdString(c)); }},
        {"Kit_004.tef", [&](const std::string& c) {
             QFile f(QString::fromStdString(c));
             return f.open(QIODevice::WriteOnly) && f.write(grande.data(), qint64(grande.size())) == qint64(grande.size());
         }},
    };
    for (const Caso& c : casos) {
        const std::string caminho = p.dir + "/" + c.nome;
        ASSERT_TRUE(c.planta(caminho)) << c.nome;
        TKitTEFArquivo a;
        EXPECT_THROW(a.LeArquivo(caminho), EKitTEFArquivoRecusado) << c.nome;
    }
    auto s = p.novo();
    // Where LeArquivo throws for each planted entry, loading the folder passes over them without
    // an exception and still returns the good answer.
    s.CarregarRespostasDoDiretorioTrabalho();
    ASSERT_EQ(s.Count(), 1);
    EXPECT_EQ(s.Items(0).NSU, "1");
    // exists() follows a link and reports on its target, so isSymLink() is asked about the link
    // itself.
    for (const Caso& c : casos) EXPECT_TRUE(QFileInfo(p.qdir() + "/" + c.nome).isSymLink() || QFileInfo::exists(p.qdir() + "/" + c.nome)) << c.nome;
    // A file of the store's own that cannot be opened is still the file error.
    TKitTEFArquivo a;
    EXPECT_THROW(a.LeArquivo(p.dir + "/Kit_999.tef"), EKitTEFArquivo);
}
