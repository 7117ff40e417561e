// The page layouts of the module: the A4 DANFE of an NF-e, and the NFC-e
// on an A4 sheet or a graphic roll printer driven by the system, each
// configured from the parameters, the terminal row and CONFIG.
#include "closing/uDmNFe.h"

#include "core/Udados.h"
#include "core/schema/Schema.h"
#include "nfe_componente/KitNFeNotasFiscais.h"
#include "peripherals/fiscal_pages/KitNFeDANFCeFortes.h"
#include "peripherals/fiscal_pages/KitNFeDANFeRL.h"
#include "platform/db/Query.h"
#include "platform/kit/KitStr.h"

#include <QBuffer>
#include <stdexcept>

namespace pdv::closing {

using namespace pdv::peripherals;

// Builds the three page layouts once, ahead of any method here that dereferences them. The
// unique_ptrs own them while KitNFe holds only the raw pointer given to SetDANFE, so recreating a
// layout while it is selected would leave the component with a dangling pointer.
void TdmNFe::CriarLayoutsPagina()
{
    KitNFeDANFeRL1 = std::make_unique<TKitNFeDANFeRL>();
    KitNFeDANFeRL1->MargemSuperior = KitNFeDANFeRL1->MargemInferior = 5;
    KitNFeDANFeRL1->MargemEsquerda = KitNFeDANFeRL1->MargemDireita = 5;

    KitNFeDANFCeFortesA41 = std::make_unique<TKitNFeDANFCeFortes>();
    auto& a4 = *KitNFeDANFCeFortesA41;
    a4.LarguraBobina = 210;
    a4.ImprimeQRCodeLateral = true;
    a4.ImprimeLogoLateral = true;
    a4.SetImprimeEmUmaLinha(true);
    a4.ImprimeTributos = TpcnTributos::trbNenhum;
    a4.MargemSuperior = a4.MargemInferior = a4.MargemEsquerda = a4.MargemDireita = 0.7;

    DANFCeFortesBobina = std::make_unique<TKitNFeDANFCeFortes>();
    auto& bo = *DANFCeFortesBobina;
    bo.ImprimeQRCodeLateral = true;
    bo.ImprimeLogoLateral = true;
    bo.SetImprimeEmDuasLinhas(true);
    bo.FonteItens = "Lucida Console";
    bo.MargemEsquerda = bo.MargemDireita = 4;
    bo.MargemSuperior = bo.MargemInferior = 5;

    // The casts give the braced list a single element type. The lambda reads
    // OnConfigurarImpressora when a layout prints, so a handler assigned after this loop still
    // takes effect.
    for (SaidaPagina* s : {static_cast<SaidaPagina*>(KitNFeDANFeRL1.get()), static_cast<SaidaPagina*>(&a4),
                           static_cast<SaidaPagina*>(&bo)})
        s->OnConfigurarImpressora = [this](QPrinter& p) {
            if (OnConfigurarImpressora) OnConfigurarImpressora(p);
        };
}

// A blank path or logo leaves the layout's previous value in place, whereas Sistema and Site are
// overwritten whenever CONFIG has a row, even with empty text. The column name is placed in the
// SQL text because an identifier cannot be a bound parameter, so callers pass literals only.
void TdmNFe::LinhasDeCreditoELogo(TKitDFeReport& danfe, const char* colunaPdf)
{
    pdv::db::Query par(dados_.Conexao, QStringLiteral("select %1, LOGOMARCA from VENDAS_PARAMETROS where EMPRESA = :e")
                                           .arg(QLatin1String(colunaPdf)));  // one of the two column names below
    par.setParam(QStringLiteral("e"), dados_.idEmpresa);
    par.open();
    if (!par.eof()) {
        const QString pdf = par.text(QLatin1String(colunaPdf)).trimmed();
        if (!pdf.isEmpty()) danfe.SetPathPDF(pdf.toStdString());
        const QString logo = par.text(QStringLiteral("LOGOMARCA")).trimmed();
        if (!logo.isEmpty()) danfe.Logo = logo.toStdString();
    }
    pdv::db::Query cfg(dados_.Conexao, QStringLiteral("select first 1 * from %1").arg(pdv::core::schema::tabelaDeLeitura(dados_.Conexao, "CONFIG")));
    cfg.open();
    if (!cfg.eof()) {
        // With EMPRESA "Loja", FONE1 "1111" and FONE2 empty this gives "Loja | 1111 ", separators
        // included.
        danfe.Sistema = (cfg.text(QStringLiteral("EMPRESA")) + QStringLiteral(" | ") + cfg.text(QStringLiteral("FONE1")) +
                         QLatin1Char(' ') + cfg.text(QStringLiteral("FONE2")))
                            .toStdString();
        danfe.Site = cfg.text(QStringLiteral("SITE")).toStdString();
    }
}

// The selection stays in KitNFe until another SetDANFE. RecuperaNFe calls this first and then
// replaces the folder with PATHPDF when that is filled in.
void TdmNFe::ImpressoraA4NFe(const QString&)
{
    KitNFe.SetDANFE(KitNFeDANFeRL1.get());
    LinhasDeCreditoELogo(*KitNFeDANFeRL1, "PATHPDF_NFE");
}

void TdmNFe::ImpressoraPaginaNFCe(TKitNFeDANFCeFortes& danfe)
{
    KitNFe.SetDANFE(&danfe);
    LinhasDeCreditoELogo(danfe, "PATHPDF");
    pdv::db::Query t(dados_.Conexao,
                     QStringLiteral("select IMPRESSORA_FORTESREPORT, IMPRIME_PREVIEW from VENDAS_TERMINAIS where NOME = :n"));
    t.setParam(QStringLiteral("n"), dados_.nometerminal);
    t.open();
    // With no terminal row the name is cleared and the preview turned off, so nothing carries over
    // from an earlier configuration.
    danfe.Impressora = t.eof() ? std::string() : t.text(QStringLiteral("IMPRESSORA_FORTESREPORT")).trimmed().toStdString();
    danfe.MostraPreview = !t.eof() && t.text(QStringLiteral("IMPRIME_PREVIEW")).trimmed() == QLatin1String("S");
}

void TdmNFe::ImpressoraA4NFCe(const QString&) { ImpressoraPaginaNFCe(*KitNFeDANFCeFortesA41); }

void TdmNFe::ImpressoraGraficoNFCe(const QString&) { ImpressoraPaginaNFCe(*DANFCeFortesBobina); }

QByteArray TdmNFe::PdfDANFe(const QString& xml)
{
    // A local component keeps the notes loaded in KitNFe untouched; EnviarEmal still holds a
    // reference to one of them while it calls this. The nfe reference below lives only as long as
    // this kit.
    pdv::dfe::TKitNFe kit;
    kit.NotasFiscais().LoadFromString(xml.toStdString(), false);
    if (kit.NotasFiscais().Count() == 0) throw std::runtime_error("XML da NF-e não informado ou inválido.");
    const pdv::nfe::TNFe& nfe = kit.NotasFiscais().Items(0).NFe();
    // EnviarEmal sends every model other than 65 here, so this stops the rest before the shared
    // layout is reconfigured.
    if (nfe.Ide.modelo != 55) throw std::runtime_error("O XML informado não é de uma NF-e (modelo 55).");
    // Only the layout's settings: the component keeps the DANFE it prints with.
    LinhasDeCreditoELogo(*KitNFeDANFeRL1, "PATHPDF_NFE");
    QByteArray pdf;
    QBuffer b(&pdf);
    b.open(QIODevice::WriteOnly);
    // Renders into the open buffer, which writes straight into the returned byte array.
    KitNFeDANFeRL1->ImprimirDANFEPDF(b, &nfe);
    return pdf;
}

}  // namespace pdv::closing
