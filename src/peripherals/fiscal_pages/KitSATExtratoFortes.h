#pragma once
// The CF-e extract on a page printer (TIPOIMPRESSORA "1"): the same parts as
// the receipt-printer extract (header, items, totals, payments, the fiscal
// and taxpayer notes, SAT number, access key and QR code, as the SAT
// technical requirements lay the extract out), drawn on the report layer
// on an A4 sheet (LarguraBobina 210 to 249, the sheet's width in mm) or a
// graphic roll (LarguraBobina in screen pixels, 96 a inch). Printed on the
// printer named in Impressora (the preview when MostraPreview), or written as
// a PDF into PathPDF when Filtro is fiPDF.

#include "peripherals/fiscal_pages/DANFePagina.h"
#include "peripherals/fiscal_printouts/KitSATExtratoClass.h"
#include "platform/report/Relatorio.h"

class QIODevice;

namespace pdv::peripherals {

class TKitSATExtratoFortes : public TKitSATExtratoReportClass, public SaidaPagina {
public:
    TKitSATExtratoFortes() = default;

    void ImprimirExtrato(pdv::sat::cfe::TCFe* ACFe) override;
    void ImprimirExtratoResumido(pdv::sat::cfe::TCFe* ACFe) override;
    void ImprimirExtratoCancelamento(pdv::sat::cfe::TCFe* ACFe, pdv::sat::cfecanc::TCFeCanc* ACFeCanc) override;
    // The PDF of the extract into a stream.
    void ImprimirExtratoPDF(QIODevice& saida, pdv::sat::cfe::TCFe* ACFe);

    // The laid-out extract of the documents last set.
    pdv::report::Documento Compor(TKitSATExtratoLayOut layout);

private:
    void Saida(TKitSATExtratoLayOut layout);
};

}  // namespace pdv::peripherals
