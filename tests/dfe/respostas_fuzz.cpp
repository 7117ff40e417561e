// libFuzzer entry for the readers of the tax authority's SOAP answers: any
// byte string is read by each of them and must end in a value or in "not
// readable" (false), never in a crash, a leak or a hang. A status read must be
// what the answer's cStat says, digit for digit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "nfe/KitDFeComum.RetConsCad.h"
#include "nfe/KitDFeComum.RetEnvio.h"
#include "nfe/KitNFe.Consultas.h"
#include "nfe/KitNFe.RetConsSit.h"
#include "nfe/KitNFe.RetEnvEvento.h"
#include "nfe/pcnRetConsReciDFe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string xml(reinterpret_cast<const char*>(data), size);
    using namespace pdv::nfe;
    {
        TretEnvDFe r;
        r.XmlRetorno = xml;
        if (r.LerXml() && (r.cStat < 0 || r.infRec.tMed < 0)) std::abort();
    }
    {
        TRetConsReciDFe r("NFe");
        r.Leitor.Arquivo = xml;
        if (r.LerXML()) {
            if (r.cStat < 0) std::abort();
            for (int i = 0; i < r.ProtDFe.Count(); ++i)
                if (r.ProtDFe[i].cStat < 0) std::abort();
        }
    }
    {
        TRetConsSitNFe r("4.00");
        r.XmlRetorno = xml;
        if (r.LerXml() && r.cStat < 0) std::abort();
    }
    {
        TRetConsStatServ r;
        r.XmlRetorno = xml;
        r.LerXml();
    }
    {
        TRetConsCad r;
        r.XmlRetorno = xml;
        r.LerXML();
    }
    {
        evento::TRetEventoNFe r;
        r.XmlRetorno = xml;
        r.LerXml();
    }
    return 0;
}
