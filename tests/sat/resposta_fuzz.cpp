// libFuzzer entry for the SAT device's answers: the '|'-separated fields, the
// operational status, the Base64 payload and the CF-e or cancellation inside
// it. Any byte string must end in parsed records or in EKitSATErro.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sat/KitSATClass.h"
#include "sat/KitSATTexto.h"
#include "sat/pcnCFe.h"
#include "sat/pcnCFeCanc.h"
#include "sat/pcnRede.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pdv::sat::TKitSATConfig cfg;
    static const std::uint16_t paginas[] = {0, 1252, 65001, 28591};
    cfg.SetPaginaDeCodigo(paginas[size % 4]);
    const std::string s = cfg.DecodificarResposta(std::string(reinterpret_cast<const char*>(data), size));
    pdv::sat::TKitSATResposta r;
    r.SetRetornoStr(s);
    pdv::sat::TKitSATStatus st;
    pdv::sat::TRede rede;
    st.LerCampos(r.RetornoLst, &rede);
    if (r.RetornoLst.size() > 6) {
        try {
            const std::string xml = pdv::sat::DecodificarBase64Estrito(r.RetornoLst[6]);
            if (r.codigoDeRetorno == 7000) {
                pdv::sat::cfecanc::TCFeCanc c;
                c.SetAsXMLString(xml);
            } else {
                pdv::sat::cfe::TCFe c;
                c.SetXMLString(xml);
            }
        } catch (const pdv::sat::EKitSATErro&) {
        }
    }
    return 0;
}
