#pragma once
// The tax authorities' web-service address table: an INI text (sections of
// key=value lines, ";" comments, case-insensitive names) carried inside the
// program, replaced by a file of the same name + ".ini" beside the executable.

#include <string>
#include <utility>
#include <vector>

namespace pdv::dfe {

// The table text generated from the authorities' published addresses
// (KitDFe.TabelaServicos.cpp).
extern const char* const kTabelaServicosNFe;

// The text carried in the program under a resource name (compared without
// regard to case); empty when the program carries no such resource.
std::string LerRecursoPrograma(const std::string& nome);

// In-memory INI: the order of sections and keys is kept.
class TMemIniFile {
public:
    void SetText(const std::string& texto);
    bool SectionExists(const std::string& secao) const;
    // Empty when the section or key is missing.
    std::string ReadString(const std::string& secao, const std::string& chave,
                           const std::string& padrao = "") const;
    bool ValueExists(const std::string& secao, const std::string& chave) const;
    // Keys of a section in file order (empty when missing).
    std::vector<std::string> ReadSection(const std::string& secao) const;
    std::vector<std::string> Sections() const;
    bool Vazio() const { return secoes_.empty(); }

private:
    struct Secao {
        std::string nome;
        std::vector<std::pair<std::string, std::string>> valores;
    };
    const Secao* Achar(const std::string& secao) const;
    std::vector<Secao> secoes_;
};

// Upper-cases ASCII letters.
std::string MaiusculasASCII(std::string s);
// "4.00": two decimals and a point.
std::string VersaoComDuasCasas(double v);

}  // namespace pdv::dfe

namespace pdv::dfe {

// The address of a service key in a section, with its version: the key
// "<service>_<version>" when present and not empty, else the highest
// "<service>_<v>" with 0 < v <= Versao, else the key without version (then
// Versao becomes 0). A missing section leaves Versao unchanged.
std::string LerServicoChaveDeParams(const TMemIniFile& ini, const std::string& secao,
                                    const std::string& servico, double& versao);

// Address, service namespace and SOAP action of a service for a model prefix,
// authority and environment, following "Usar" redirections. Versao is the
// requested version in and the version of the last look-up out (unchanged when
// that found none). Raises EKitDFeException with the table's messages.
void LerServicoDaTabela(const TMemIniFile& ini, const std::string& nomeRecurso,
                        const std::string& modeloDFe, const std::string& uf, bool producao,
                        const std::string& nomeServico, double& versao, std::string& url,
                        std::string& servico, std::string& soapAction);

}  // namespace pdv::dfe
