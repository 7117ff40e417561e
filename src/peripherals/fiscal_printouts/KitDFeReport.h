#pragma once
// Base of every fiscal printout (the DANFE of an NF-e or NFC-e, the SAT
// extract): the settings all of them share and the Brazilian number formats
// every layout prints with. It prints nothing itself.
//
// Numbers are always written the Brazilian way ("," decimals, "." thousands),
// whatever the machine's locale says.

#include <string>

#include "platform/money/currency.h"

namespace pdv::peripherals {

enum class TDetFormato { tdetInteger, tdetMascara };

// Decimal places and masks of quantities, unit values and rates.
class TCasasDecimais {
public:
    TDetFormato Formato = TDetFormato::tdetInteger;
    std::string MaskqCom = ",0.00";
    std::string MaskvUnCom = ",0.00";
    std::string MaskAliquota = ",0.00";

    int qCom() const { return qCom_; }
    void SetqCom(int v);           // 0..4
    int vUnCom() const { return vUnCom_; }
    void SetvUnCom(int v);         // 0..10
    int Aliquota() const { return aliquota_; }
    void SetAliquota(int v);       // 0..4

private:
    int qCom_ = 2, vUnCom_ = 2, aliquota_ = 2;
};

// Logo stretching of the page layouts (stored for them).
struct TExpandeLogoMarcaConfig {
    int Altura = 0, Esquerda = 0, Topo = 0, Largura = 0;
    bool Dimensionar = false;
    bool Esticar = true;
};

class TKitDFeReport {
public:
    TKitDFeReport() = default;
    virtual ~TKitDFeReport() = default;
    TKitDFeReport(const TKitDFeReport&) = delete;
    TKitDFeReport& operator=(const TKitDFeReport&) = delete;

    std::string Impressora;
    bool MostraPreview = true;
    bool MostraSetup = false;
    bool MostraStatus = true;
    bool UsaSeparadorPathPDF = false;
    std::string Logo;
    std::string Sistema = "Emissor fiscal PDV";
    std::string Usuario;
    std::string Site;
    std::string Email;
    bool ExpandeLogoMarca = false;
    TExpandeLogoMarcaConfig ExpandeLogoMarcaConfig;
    TCasasDecimais CasasDecimais;
    bool AlterarEscalaPadrao = false;
    int NovaEscala = 96;
    bool FormularioContinuo = false;
    int IndexImpressaoIndividual = 0;
    int IndexImpressaoEventosIndividual = 0;

    int NumCopias() const { return numCopias_; }
    void SetNumCopias(int v) { if (v >= 0) numCopias_ = v; }
    double MargemInferior = 8, MargemSuperior = 8, MargemEsquerda = 6, MargemDireita = 5.1;

    std::string PathPDF();
    void SetPathPDF(const std::string& valor);
    const std::string& NomeDocumento() const { return nomeDocumento_; }
    void SetNomeDocumento(const std::string& valor);
    const std::string& ArquivoPDF() const { return arquivoPDF_; }

    // Whole quantities print without decimals unless forced.
    virtual std::string FormatarQuantidade(pdv::Currency valor, bool forcarDecimais = true);
    virtual std::string FormatarValorUnitario(pdv::Currency valor);
    virtual std::string FormatarAliquota(pdv::Currency valor);

protected:
    virtual std::string AjustarPastaPDF(const std::string& path) { return path; }
    // Every occurrence of palavra wrapped in tag ... closing tag ("<n>" -> "</n>").
    static std::string MarcarPalavra(const std::string& texto, const std::string& palavra, const std::string& tag);
    std::string arquivoPDF_;

private:
    int numCopias_ = 1;
    std::string pathPDF_;
    std::string nomeDocumento_;
};

// ---- Brazilian formats shared by the printouts ------------------------------

// The mask of n decimals: "0" for none, else ",0." and n zeros.
std::string MascaraDecimais(int n);
// A value in a format-float mask: "," anywhere before the point groups
// thousands with "."; the zeros after "." give the decimals (rounded half
// away from zero); a leading "+" or "-" is printed before the number.
// An empty mask means ",0.00".
std::string FormatarMascara(pdv::Currency valor, const std::string& mascara);
// ",0.00" with the mask's sign, for money lines.
inline std::string FormatarMoeda(pdv::Currency valor, const std::string& mascara = ",0.00") {
    return FormatarMascara(valor, mascara);
}
// 00.000.000/0000-00 for 14 digits, 000.000.000-00 for 11, unchanged otherwise.
std::string FormatarCNPJouCPF(const std::string& doc);
std::string FormatarCNPJ(const std::string& cnpj);
std::string FormatarCPF(const std::string& cpf);
// 00000-000.
std::string FormatarCEP(int cep);
// (DD)NNNN-NNNN / (DD)NNNNN-NNNN; numbers without area code as NNNN-NNNN.
std::string FormatarFone(const std::string& fone);
// The state registration in its state's usual mask; "ISENTO" and unknown
// lengths unchanged.
std::string FormatarIE(const std::string& ie, const std::string& uf);
// dd/mm/yyyy hh:nn:ss, the time left out at exactly midnight; "" for no date.
std::string FormatarDataHora(double data);

// ---- line layout (widths count characters of the UTF-8 text) ---------------

// Cut to n characters, or padded with blanks on the right / left to n.
std::string PadR(const std::string& texto, int n);
std::string PadL(const std::string& texto, int n);
// Centred in n characters with the fill; the odd blank goes to the right.
std::string PadC(const std::string& texto, int n, char preenche = ' ');
// The integer with leading zeros to k digits (cut to its first k).
std::string Zero(long long n, int k);
// Cut to w; "|" marks spread blanks so the line is exactly w wide (the
// remainder to the rightmost marks); a text without "|" padded right.
std::string Justificar(const std::string& texto, int w);
// Lines of at most w printed characters (tags count for nothing) broken at
// the last blank that fits (longer words cut), leading blanks of
// continuation lines dropped, existing line breaks kept; joined with CR LF.
std::string QuebrarLinhas(const std::string& texto, int w);

}  // namespace pdv::peripherals
