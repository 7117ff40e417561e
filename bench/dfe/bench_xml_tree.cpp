// Document tree of 500 items: build, serialise and read back, time per
// document, against "xmllint --format" parsing the same file as the reference.
// Exit status 1 when our read of the file is slower than twice xmllint's run.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "nfe/KitXmlDocument.h"

// Runs three stages of 30 rounds each and compares their averages. The text built last goes to a
// temporary file, which both our reader and the external xmllint process then take as input, so
// the two are timed on the same bytes. Status 0 needs all 500 items found again as well as the
// time limit met. Status 2 means that xmllint could not be run or failed, so there was nothing to
// compare with.
extern char** environ;

using namespace pdv::nfe;
using Clock = std::chrono::steady_clock;

namespace {

std::string buildAndSerialise() {
    TKitXmlDocument doc("NFe", "http://www.portalfiscal.inf.br/nfe");
    // Both options shape the text that is timed and later read by both sides: no XML declaration,
    // and no short form for empty elements.
    doc.SetSaveOptions(xmlsoNoDeclaration | xmlsoNoEmptyTags);
    TKitXmlNode* inf = doc.Root()->AddChild("infNFe");
    inf->SetAttribute("Id", "NFe35170358716523000119550010000000301000000300");
    inf->SetAttribute("versao", "4.00");
    for (int i = 1; i <= 500; ++i) {
        TKitXmlNode* det = inf->AddChild("det");
        det->SetAttribute("nItem", std::to_string(i));
        TKitXmlNode* prod = det->AddChild("prod");
        prod->AddChild("cProd")->SetContent(std::to_string(100000 + i));
        prod->AddChild("cEAN")->SetContent("7891000315507");
        prod->AddChild("xProd")->SetContent("Pão de açúcar integral nº " + std::to_string(i));
        prod->AddChild("NCM")->SetContent("19059090");
        prod->AddChild("CFOP")->SetContent("5102");
        prod->AddChild("uCom")->SetContent("UN");
        prod->AddChild("qCom")->SetContent("1.0000");
        prod->AddChild("vUnCom")->SetContent("12.3400000000");
        prod->AddChild("vProd")->SetContent("12.34");
        TKitXmlNode* icms = det->AddChild("imposto")->AddChild("ICMS")->AddChild("ICMSSN102");
        icms->AddChild("orig")->SetContent("0");
        icms->AddChild("CSOSN")->SetContent("102");
    }
    return doc.Xml();
}

// Counts a det only when its prod holds an xProd, so an item that lost its inner nodes lowers the
// total. The text must have the shape buildAndSerialise gives it, with infNFe under the root and a
// prod in each det.
int readBack(const std::string& xml) {
    TKitXmlDocument doc;
    doc.LoadFromXml(xml);
    int itens = 0;
    for (TKitXmlNode* det : doc.Root()->Childrens().Find("infNFe")->Childrens().FindAll("det"))
        itens += det->Childrens().Find("prod")->Childrens().Find("xProd") ? 1 : 0;
    return itens;
}

// Wall time of one whole xmllint run, process start included, or -1 when it cannot be started, is
// killed by a signal or exits with a status other than 0.
double xmllintSeconds(const std::string& file) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Descriptor 1 is redirected in the child only, so the formatted document is discarded while
    // this program's own output is untouched.
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("xmllint"), const_cast<char*>("--format"), const_cast<char*>(file.c_str()), nullptr};
    const auto t0 = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xmllint", &fa, nullptr, argv, environ) != 0) {
        posix_spawn_file_actions_destroy(&fa);
        return -1;
    }
    int status = 0;
    // Waiting reaps the child and puts its full run inside the measured time.
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&fa);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

}  // namespace

int main() {
    constexpr int kRodadas = 30;
    std::string xml;
    auto t0 = Clock::now();
    for (int i = 0; i < kRodadas; ++i) xml = buildAndSerialise();
    const double build = std::chrono::duration<double>(Clock::now() - t0).count() / kRodadas;

    const auto file = (std::filesystem::temp_directory_path() / ("pdv_bench_tree_" + std::to_string(getpid()) + ".xml")).string();
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // anything reads it.
    std::ofstream(file, std::ios::binary) << xml;

    int itens = 0;
    t0 = Clock::now();
    for (int i = 0; i < kRodadas; ++i) {
        // Opening and reading the file are inside the timing because xmllint has to do the same.
        std::ifstream f(file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        itens = readBack(text);
    }
    const double read = std::chrono::duration<double>(Clock::now() - t0).count() / kRodadas;

    double lint = 0;
    for (int i = 0; i < kRodadas; ++i) {
        const double s = xmllintSeconds(file);
        if (s < 0) {
            std::printf("xmllint indisponível (pacote libxml2-utils)\n");
            std::filesystem::remove(file);
            return 2;
        }
        lint += s;
    }
    lint /= kRodadas;
    std::filesystem::remove(file);

    std::printf("documento: %zu bytes, %d itens lidos\n", xml.size(), itens);
    std::printf("montar + serializar: %.3f ms/doc\n", build * 1000);
    std::printf("ler de volta (arquivo + análise + árvore): %.3f ms/doc\n", read * 1000);
    std::printf("xmllint --format (processo inteiro): %.3f ms/doc\n", lint * 1000);
    std::printf("razão leitura / xmllint: %.2f (limite 2.00)\n", read / lint);
    // With xmllint at 2 ms, a read of 3 ms gives a ratio of 1.50 and passes, while 5 ms gives 2.50
    // and fails. The count checked is that of the last round.
    return (itens == 500 && read <= 2 * lint) ? 0 : 1;
}
