#pragma once
// The NFC-e of SP in production against the loopback tax-authority stand-in:
// a folder of the running test, the services table pointing at the stand-in
// and the NFC-e component set to use it with the test PKI.
#include "dfe/KitNFe.h"
#include "support/SefazStandIn.h"

#include <functional>
#include <string>

namespace pdv::test {

// The national layout's schemas (package PL_010 v1.30).
extern const std::string kSchemasNFe;

// An empty folder for the running test: <test binary dir>/<prefixo><test name>.
std::string PastaDoTeste(const std::string& prefixo);

// Writes <pasta>/servicos.ini: status, authorisation and protocol query of
// SP's NFC-e (production) at the stand-in, plus the QR code and public query
// addresses of SP. Returns its path.
std::string EscreverServicosNFCe(const SefazStandIn& sefaz, const std::string& pasta);

// NFC-e model, CSC id 1, the test client certificate and CA, SP in
// production, 1.5 s time-out, services table `ini`, files in `pasta`
// (Salvar off).
void ConfigurarNFCe(pdv::dfe::TKitNFe& nfe, const CertificadosTeste& certs, const std::string& ini,
                    const std::string& pasta);

// The stand-in answers the status query "in operation" (107).
void ResponderEmOperacao(SefazStandIn& sefaz);
// The stand-in authorises (100) every NFC-e sent to it.
void ResponderAutorizando(SefazStandIn& sefaz);

// For TdmNFe::ajustes: the component built from the parameters row trusts
// the test CA, reads the services table `ini`, saves no files and, when
// `pasta` is given, keeps its paths there.
std::function<void(pdv::dfe::TKitNFe&)> AjustesStandIn(const CertificadosTeste& certs, const std::string& ini,
                                                        const std::string& pasta = {});

}  // namespace pdv::test
