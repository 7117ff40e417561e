#pragma once
// Text XML generator of the older message writers: the document grows as one
// string (ArquivoFormatoXML), group tag by group tag and field by field; each
// field is checked against the layout's size and occurrence rules and every
// problem becomes a line in ListaDeAlertas ("Nenhum valor informado",
// "Tamanho menor que o mínimo permitido", "Tamanho maior que o máximo
// permitido", "Conteúdo inválido"). Nothing here raises for a bad value.
// The TXT side fills a text layout only when LayoutArquivoTXT has lines.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dfe/KitDFe.Conversao.h"
#include "dfe/KitDFe.Valor.h"

namespace pdv::dfe {

enum TpcnFormatoGravacao : std::uint8_t { fgXML, fgTXT };

inline constexpr const char* kFormatoAlertaPadrao = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";

struct TGeradorOpcoes {
    char DecimalChar = '.';
    bool SomenteValidar = false;            // check and record alerts only
    bool IdentarXML = false;                // every tag on its own line, indented
    int TamanhoIdentacao = 3;
    bool RetirarEspacos = true;             // collapse runs of blanks in treated texts
    bool RetirarAcentos = true;
    bool SuprimirDecimais = false;          // whole decimal values without decimals
    bool TagVaziaNoFormatoResumido = true;  // empty required field as <tag/>
    std::string FormatoAlerta = kFormatoAlertaPadrao;
    std::string QuebraLinha;                // what a line break becomes ("" deletes it)
    int FNivelIdentacao = 0;
};

class TGerador {
public:
    std::string ArquivoFormatoXML;
    std::string ArquivoFormatoTXT;
    std::vector<std::string> LayoutArquivoTXT;
    std::vector<std::string> ListaDeAlertas;
    std::string IDNivel;
    TGeradorOpcoes Opcoes;
    std::string Prefixo;               // put before every tag name, e.g. "ds:"
    std::string FIgnorarTagNivel;      // "|tag1|tag2|": tags left out of FTagNivel
    std::string FIgnorarTagIdentacao;  // "|tag1|...": tags that lower the indentation
    std::string FTagNivel;             // "<grp1><grp2>": open groups, for the alerts

    // Opening group tag, or closing when TAG begins with "/". TAG may carry
    // attributes as written ("infNFe Id=\"NFe...\" versao=\"4.00\"").
    void wGrupo(const std::string& TAG, const std::string& ID = "", bool Identar = true);
    // One field. ocorrencias: 1 required, 0 optional, < 0 never written.
    void wCampo(TKitTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min, int max,
                int ocorrencias, const TKitValor& valor, std::string_view Descricao = {},
                bool ParseTextoXML = true, std::string_view Atributo = {});
    void wCampoCNPJCPF(const std::string& ID1, const std::string& ID2, const std::string& CNPJCPF,
                       bool obrigatorio = true, bool PreencheZeros = true);
    void wCampoCNPJ(const std::string& ID, const std::string& CNPJ, int cPais, bool obrigatorio);
    void wCampoCPF(const std::string& ID, const std::string& CPF, int cPais, bool obrigatorio);
    void wAlerta(const std::string& ID, const std::string& TAG, const std::string& Descricao,
                 const std::string& Alerta);
    // Appends text unchanged (declaration, ready-made pieces).
    void wTexto(const std::string& Texto);

    void gtNivel(const std::string& ID);
    void gtCampo(const std::string& Tag, const std::string& ConteudoProcessado);
    void gtAjustarRegistros(const std::string& ID);

    // Writes the XML or TXT text to the file as held (UTF-8), line break at the end.
    bool SalvarArquivo(const std::string& CaminhoArquivo, TpcnFormatoGravacao FormatoGravacao = fgXML);

    // The text treatment of ParseTextoXML (accents, escaping, blanks, line breaks, trim).
    std::string TratarTexto(const std::string& texto) const;

private:
    std::string indent() const;
};

// Shared field formatting of the generators and the typed writer. Returns the
// text of valor for Tipo and sets vazio; decimals round half away from zero.
// A value that can't be read gives "0" (integers) or "0.00" (decimals).
std::string FormatarCampo(TKitTipoCampo Tipo, const TKitValor& valor, int ocorrencias, char decimalChar,
                          bool suprimirDecimais, int& min, int& max, bool& vazio);

}  // namespace pdv::dfe
