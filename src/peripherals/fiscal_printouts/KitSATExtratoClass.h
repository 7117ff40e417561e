#pragma once
// Base of the CF-e extracts (the printed "extrato" of a SAT or MF-e coupon):
// the extract settings, the documents being printed, the two-way link with
// the SAT component, the message printed with the QR code and the QR code
// content of a CF-e (key | issue moment | total | consumer | device signature,
// as the SAT technical requirements define it).

#include <string>

#include "peripherals/fiscal_printouts/KitDFeReport.h"
#include "sat/KitSAT.h"

namespace pdv::peripherals {

enum class TKitSATExtratoFiltro { fiNenhum, fiPDF, fiHTML, fiSVG, fiPNG };
enum class TKitSATExtratoLayOut { lCompleto, lResumido, lCancelamento };

class TKitSATExtratoClass : public TKitDFeReport, public pdv::sat::TKitSATExtratoBase {
public:
    TKitSATExtratoClass() { FormularioContinuo = true; }

    bool ImprimeQRCode = true;
    bool ImprimeMsgOlhoNoImposto = true;
    bool ImprimeCPFNaoInformado = true;
    std::string PictureLogo;
    TKitSATExtratoFiltro Filtro = TKitSATExtratoFiltro::fiNenhum;
    std::string MsgAppQRCode;
    bool ImprimeEmUmaLinha = true;
    bool ImprimeDescAcrescItem = true;
    bool ImprimeCodigoEan = false;
    bool ImprimeQRCodeLateral = true;
    bool ImprimeLogoLateral = true;

    TKitSATExtratoLayOut LayOut() const { return FLayOut; }
    pdv::sat::cfe::TCFe* CFe() const { return FCFe; }
    pdv::sat::cfecanc::TCFeCanc* CFeCanc() const { return FCFeCanc; }

    void ImprimirExtrato(pdv::sat::cfe::TCFe* ACFe) override;
    void ImprimirExtratoResumido(pdv::sat::cfe::TCFe* ACFe) override;
    void ImprimirExtratoCancelamento(pdv::sat::cfe::TCFe* ACFe, pdv::sat::cfecanc::TCFeCanc* ACFeCanc) override;

    static std::string CalcularConteudoQRCode(const std::string& ID, const std::string& CPFCNPJ, pdv::TDateTime dEmi_hEmi,
                                              pdv::Currency Valor, const std::string& assinaturaQRCODE);

protected:
    void DefinirCFe(pdv::sat::cfe::TCFe* ACFe);
    void DefinirCFeCanc(pdv::sat::cfecanc::TCFeCanc* ACFeCanc);
    void VerificarKitSAT() const;
    std::string AjustarPastaPDF(const std::string& path) override;

    TKitSATExtratoLayOut FLayOut = TKitSATExtratoLayOut::lCompleto;
    pdv::sat::cfe::TCFe* FCFe = nullptr;
    pdv::sat::cfecanc::TCFeCanc* FCFeCanc = nullptr;
};

// The settings the page-printer extract layouts read.
class TKitSATExtratoReportClass : public TKitSATExtratoClass {
public:
    TKitSATExtratoReportClass() {
        MargemInferior = 4;
        MargemSuperior = 2;
        MargemEsquerda = 2;
        MargemDireita = 2;
    }
    int LarguraBobina = 302;
    int EspacoFinal = 0;
    int LogoWidth = 77;
    int LogoHeigth = 50;
    bool LogoStretch = false, LogoAutoSize = true, LogoCenter = true, LogoVisible = true;
};

}  // namespace pdv::peripherals
