// libFuzzer entry for the CF-e, cancellation and network XML readers: any
// byte string must end in a document or in EKitSATErro, and a document read
// must write again without a crash. The CF-e read from libxml2's tree must
// be the one the text reader reads.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CFeComparacao.h"

#include "sat/pcnCFe.h"
#include "sat/pcnCFeCanc.h"
#include "sat/pcnRede.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string s(reinterpret_cast<const char*>(data), size);
    {
        pdv::sat::cfe::TCFe antes;
        antes.Det.New().Prod.cProd = "1";
        const auto r = pdv::teste::sat::Comparar(s, antes);
        if (!r.diferenca.empty()) {
            std::fprintf(stderr, "leituras diferentes:\n%s\n", r.diferenca.c_str());
            std::abort();
        }
    }
    pdv::sat::cfe::TCFe cfe;
    try {
        cfe.SetXMLString(s);
        cfe.GerarXML(false);
        cfe.GerarXML(true);
    } catch (const pdv::sat::EKitSATErro&) {
    }
    pdv::sat::cfecanc::TCFeCanc canc;
    try {
        canc.SetAsXMLString(s);
        canc.GerarXML(false);
    } catch (const pdv::sat::EKitSATErro&) {
    }
    pdv::sat::TRede rede;
    try {
        rede.SetAsXMLString(s);
        (void)rede.AsXMLString();
    } catch (const pdv::sat::EKitSATErro&) {
    }
    return 0;
}
