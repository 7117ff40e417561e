// libFuzzer entry for the MF-e integrator's answer documents: the session
// match, the header, the result and error groups, and the VFP-e answers read
// from the same text. Any byte string must end in parsed values, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sat/KitIntegrador.h"
#include "sat/pcnVFPe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string s(reinterpret_cast<const char*>(data), size);
    try {
        (void)pdv::sat::TComandoIntegrador::SessaoDaResposta(s);
        pdv::sat::TIntegradorResposta h;
        h.LerResposta(s);
        pdv::sat::TKitIntegrador i;
        (void)i.ComandoIntegrador().ExtrairRetorno(s);
        pdv::sat::TRespostaPagamento p;
        p.SetXML(s);
        pdv::sat::TRespostaStatusPagamento st;
        st.SetXML(s);
        pdv::sat::TRespostaVerificarStatusValidador v;
        v.SetXML(s);
        pdv::sat::TRetornoRespostaFiscal f;
        f.SetXML(s);
        pdv::sat::TEnviarPagamento e;
        e.SetAsXMLString(s);
    } catch (const std::exception&) {
        // a field the reader cannot convert is reported, not a crash
    }
    return 0;
}
