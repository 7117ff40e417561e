// libFuzzer entry for the page DANFE layouts: any stored XML the reader
// accepts must compose into pages (A4 NF-e, A4 and roll NFC-e) or end in one
// of the layer's exceptions, never in a crash or a hang, whatever texts,
// amounts and keys the document carries; the A4 and roll pages are written to
// a PDF as well. The seeds carry names in scripts no face has.
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "dfe/KitDFe.Conversao.h"
#include "nfe/KitNFe.XmlReader.h"
#include "peripherals/fiscal_pages/KitNFeDANFCeFortes.h"
#include "peripherals/fiscal_pages/KitNFeDANFeRL.h"

// Qt keeps the font engines it loaded (and what FreeType and HarfBuzz made
// for them) and fontconfig's answers for the fallback faces of each script
// until the process ends; they are no leak of a page composed.
extern "C" const char* __lsan_default_suppressions() { return "leak:libQt6Gui.so\nleak:libfontconfig.so"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 20000) return 0;  // a DANFE of a few hundred items is already covered by the tests
    pdv::nfe::TNFe nfe;
    pdv::nfe::TNFeXmlReader r(nfe);
    r.Arquivo.assign(reinterpret_cast<const char*>(data), size);
    try {
        r.LerXml();
    } catch (const std::exception&) {
        return 0;
    }
    try {
        pdv::peripherals::TKitNFeDANFeRL a4;
        pdv::report::PDF(a4.Compor(nfe));
        pdv::peripherals::TKitNFeDANFCeFortes rolo;
        // Both also go to a PDF: their texts are shaped and their glyphs
        // embedded by the layer's own writer.
        pdv::report::PDF(rolo.Compor(nfe));
        rolo.LarguraBobina = 210;
        rolo.SetImprimeEmUmaLinha(true);
        rolo.Compor(nfe);
    } catch (const pdv::report::ErroRelatorio&) {
    } catch (const pdv::dfe::EKitException&) {
    }
    return 0;
}
