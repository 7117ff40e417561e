// Schema look-up and the XML file writer of the component base.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "dfe/KitDFe.h"

using namespace pdv::dfe;
namespace fs = std::filesystem;

namespace {

// Answers the two folder look-ups from plain fields, so a test can point the same object at
// another folder between calls.
class Base : public TKitDFe {
public:
    std::string schemas, salvar;
    std::string PathSchemas() override { return schemas; }
    std::string PathSalvar() override { return salvar; }
};

// Binary mode keeps the bytes as written, so the comparison is exact. A file that cannot be opened
// reads as an empty string.
std::string Ler(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace

TEST(ComponenteBase, SchemaFileAndVersion) {
    std::string raiz = std::string(PDV_TEST_BINARY_DIR) + "/schemas-base";
    // Schemas left by an earlier run would change which versions are found.
    fs::remove_all(raiz);
    fs::create_directories(raiz + "/ambos");
    fs::create_directories(raiz + "/so310");
    fs::create_directories(raiz + "/vazia");
    for (const char* f : {"/ambos/nfe_v3.10.xsd", "/ambos/nfe_v4.00.xsd", "/so310/nfe_v3.10.xsd"})
        std::ofstream(raiz + f) << "<x/>";
    Base b;
    struct Caso { const char* pasta; double pedida; const char* arquivo; double versao; };
    // The highest version not above the requested one wins: with 3.10 and 4.00 present, asking for
    // 3.50 gives 3.10. When every file is newer, as with 3.00 against 3.10, the name is empty and
    // the version 0.
    const Caso casos[] = {
        {"/ambos", 4.00, "nfe_v4.00.xsd", 4.00}, {"/ambos", 3.50, "nfe_v3.10.xsd", 3.10},
        {"/so310", 4.00, "nfe_v3.10.xsd", 3.10}, {"/so310", 3.00, "", 0},
        {"/ambos", 0, "", 0},
    };
    for (const auto& c : casos) {
        b.schemas = raiz + c.pasta;
        double v = c.pedida;
        // v goes in as the requested version and comes out as the one found, so it is set again
        // for each case.
        std::string a = b.LocalizarArquivoSchema("nfe", v);
        EXPECT_EQ(a.empty() ? "" : fs::path(a).filename().string(), c.arquivo) << c.pasta << c.pedida;
        EXPECT_DOUBLE_EQ(v, c.versao);
    }
    b.schemas = raiz + "/vazia";
    double v = 4;
    // A folder with no schemas is an error, unlike one whose schemas merely do not fit.
    EXPECT_THROW(b.LocalizarArquivoSchema("nfe", v), EKitDFeException);
    EXPECT_EQ(b.ExtrairVersaoSchema("consReciNFe_v4.00.xsd"), "4.00");
    EXPECT_EQ(b.ExtrairVersaoSchema("semversao.xsd"), "");
}

TEST(ComponenteBase, WriterFolderAndDeclaration) {
    Base b;
    b.salvar = std::string(PDV_TEST_BINARY_DIR) + "/gravar-base/docs";
    fs::remove_all(std::string(PDV_TEST_BINARY_DIR) + "/gravar-base");
    struct Caso { std::string texto; bool utf8; std::string esperado; };
    const std::string d = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    // Each result starts with exactly one UTF-8 declaration: added when missing, kept when right,
    // replaced when it names another encoding. The first row also loses its <-><-> marks.
    const Caso casos[] = {
        {"<a>1<-><-></a>", true, d + "<a>1</a>"},
        {d + "<a/>", true, d + "<a/>"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", false, d + "<a/>"},
        {"<a>ção</a>", false, d + "<a>ção</a>"},
    };
    int i = 0;
    for (const auto& c : casos) {
        std::string nome = "c" + std::to_string(i++) + ".xml";
        ASSERT_TRUE(b.Gravar(nome, c.texto, "", c.utf8));
        EXPECT_EQ(Ler(b.salvar + "/" + nome), c.esperado) << c.texto;
    }
    // The folder was removed above, so Gravar created it, open to its owner only.
    EXPECT_EQ(fs::status(b.salvar).permissions() & fs::perms::all, fs::perms::owner_all);
    std::string outra = std::string(PDV_TEST_BINARY_DIR) + "/gravar-base/outra";
    // A folder inside the file name wins over the folder argument.
    ASSERT_TRUE(b.Gravar(outra + "/x.xml", "<b/>", "/ignorada"));
    EXPECT_TRUE(fs::exists(outra + "/x.xml"));
    try {
        b.Gravar("", "<a/>");
        ADD_FAILURE();
    } catch (const EKitDFeException& e) {
        EXPECT_STREQ(e.what(), "Nome de arquivo não informado");
    }
}
