/*
 * Turns a device answer into typed values, works out the folder a CF-e is stored in, and supplies
 * the command methods that refuse when a model does not override them. An answer's bytes become
 * UTF-8 in DecodificarResposta, SetRetornoStr splits the text at each '|', and LerCampos reads a
 * field list of that kind into the status and, optionally, the network record. Malformed input
 * yields 0, an empty string or an "unknown" state instead of an exception. Folder building does
 * throw, and it reaches back to the owner for the CNPJ, the model prefix and a last chance to
 * change the path.
 */
#include "sat/KitSATClass.h"

#include <cstdio>

#include "dfe/pcnConversao.h"
#include "platform/dynlib/KitDynLib.h"
#include "platform/kit/KitStr.h"
#include "sat/pcnRede.h"

namespace pdv::sat {

namespace {

// Strips every trailing separator, so "Vendas//" gives "Vendas". A value made only of separators
// becomes empty, which PastaPadrao and CalcPath treat as no folder given.
std::string SemSeparadorFinal(const std::string& v) {
    std::string s = pdv::Trim(v);
    while (!s.empty() && (s.back() == '\\' || s.back() == '/')) s.pop_back();
    return s;
}

// Stores the default in the field on the first read, which is why the folder getters are not
// const. The name is appended directly, so PastaDoExecutavel has to end in a separator.
std::string PastaPadrao(std::string& campo, const char* nome) {
    if (campo.empty()) campo = pdv::dynlib::PastaDoExecutavel() + nome;
    return campo;
}

// A sub-folder appended by CalcPath: one plain name, never a way up or across.
bool ParteSegura(const std::string& p) {
    // A NUL is refused too: std::string can carry one, but C file functions would end the path
    // there.
    return !p.empty() && p != "." && p != ".." && p.find('/') == std::string::npos &&
           p.find('\\') == std::string::npos && p.find('\0') == std::string::npos;
}

// Accepts an optional sign followed by digits only: " -12 " gives -12, while "12a", "+" and ""
// give 0.
int InteiroOuZero(const std::string& s) {
    const std::string t = pdv::Trim(s);
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    if (i == t.size()) return 0;
    for (std::size_t k = i; k < t.size(); ++k)
        if (t[k] < '0' || t[k] > '9') return 0;
    // Nine digits at most keeps std::stoi from throwing out of range. Leading zeros count, so
    // "0000000012" also reads 0.
    if (t.size() - i > 9) return 0;  // beyond a 32-bit integer: not one
    return std::stoi(t);
}

}  // namespace

// ---- TKitSATConfig ---------------------------------------------------------------

void TKitSATConfig::SetEhUTF8(bool v) {
    // Switching UTF-8 off resets the code page only if it was UTF-8, so a chosen 28591 survives.
    if (v) FPaginaDeCodigo = 65001;
    else if (FPaginaDeCodigo == 65001) FPaginaDeCodigo = 0;
}

std::string TKitSATConfig::DecodificarResposta(const std::string& bytes) const {
    // Bytes that fail the UTF-8 check fall through to the last line. "Não" sent in Windows-1252
    // has 0xE3 followed by 'o', which is not valid UTF-8, and is still read correctly.
    if (FPaginaDeCodigo == 65001 && pdv::IsValidUtf8(bytes)) return bytes;
    if (FPaginaDeCodigo == 28591) return pdv::Latin1ToUtf8(bytes);
    return pdv::Windows1252ToUtf8(bytes);
}

void TKitSATConfig::SetXmlSignLib(pdv::dfe::TSSLXmlSignLib v) {
    // Stored before the callback runs, so a callback that reads XmlSignLib() sees the new value.
    FXmlSignLib = v;
    if (AoMudarXmlSignLib) AoMudarXmlSignLib(v);
}

// Repeats the initial values of the class declaration; a default changed in one place must be
// changed in the other.
void TKitSATConfig::Clear() {
    infCFe_versaoDadosEnt = 0.07;
    ide_CNPJ.clear();
    ide_numeroCaixa = 0;
    ide_tpAmb = pdv::dfe::taHomologacao;
    emit_CNPJ.clear();
    emit_IE.clear();
    emit_IM.clear();
    emit_cRegTrib = pdv::dfe::RTSimplesNacional;
    emit_cRegTribISSQN = pdv::dfe::RTISSMicroempresaMunicipal;
    emit_indRatISSQN = pdv::dfe::irSim;
    ArqSchema.clear();
    FXmlSignLib = pdv::dfe::xsNone;
}

// ---- TKitSATConfigArquivos -------------------------------------------------------

void TKitSATConfigArquivos::SetSepararPorMes(bool v) {
    FSepararPorMes = v;
    // Together with SetSepararPorDia this keeps the rule that day implies month; CalcPath adds the
    // day folder only inside the month branch.
    if (!v) FSepararPorDia = false;
}

void TKitSATConfigArquivos::SetSepararPorDia(bool v) {
    FSepararPorDia = v;
    if (v) FSepararPorMes = true;
}

std::string TKitSATConfigArquivos::PastaCFeVenda() { return PastaPadrao(FPastaCFeVenda, "Vendas"); }
std::string TKitSATConfigArquivos::PastaCFeCancelamento() { return PastaPadrao(FPastaCFeCancelamento, "Cancelamentos"); }
std::string TKitSATConfigArquivos::PastaEnvio() { return PastaPadrao(FPastaEnvio, "Enviado"); }
// Setting an empty folder brings the default back at the next read.
void TKitSATConfigArquivos::SetPastaCFeVenda(const std::string& v) { FPastaCFeVenda = SemSeparadorFinal(v); }
void TKitSATConfigArquivos::SetPastaCFeCancelamento(const std::string& v) { FPastaCFeCancelamento = SemSeparadorFinal(v); }
void TKitSATConfigArquivos::SetPastaEnvio(const std::string& v) { FPastaEnvio = SemSeparadorFinal(v); }

// With all the separations on, base "/cfe", prefix "CFe" and 5 March 2024 give "/cfe/<CNPJ
// digits>/CFe/2024/03/05/".
std::string TKitSATConfigArquivos::CalcPath(const std::string& APath, const std::string& CNPJ, pdv::TDateTime Data) {
    std::string pasta = SemSeparadorFinal(APath);
    // The fallback is the sales folder whatever the document, so a caller that wants another one
    // must pass it.
    if (pasta.empty()) pasta = PastaCFeVenda();
    std::vector<std::string> partes;

    std::string cnpj = pdv::OnlyNumber(CNPJ);
    if (SepararPorCNPJ) {
        // The issuer's CNPJ stands in only when splitting by CNPJ. If it has no digits either, the
        // level is left out.
        if (cnpj.empty()) cnpj = pdv::OnlyNumber(FOwner.ConfigSAT().emit_CNPJ);
        if (!cnpj.empty()) partes.push_back(cnpj);
    }
    if (SepararPorModelo) partes.push_back(FOwner.PrefixoCFe());
    if (SepararPorAno || FSepararPorMes || FSepararPorDia) {
        // A zero date becomes the current time only when a date folder is needed; otherwise the
        // owner's hook receives the zero date.
        if (pdv::IsZeroDate(Data)) Data = pdv::Now();
        const auto p = pdv::DecodeDateTime(Data);
        char ano[8], mes[4], dia[4];
        std::snprintf(ano, sizeof ano, "%04d", p.year);
        std::snprintf(mes, sizeof mes, "%02d", p.month);
        std::snprintf(dia, sizeof dia, "%02d", p.day);
        if (SepararPorAno) partes.push_back(ano);
        if (FSepararPorMes) {
            // Without a year folder the month carries the year, "202403", so the same month of two
            // years does not share a folder.
            partes.push_back(SepararPorAno ? std::string(mes) : std::string(ano) + mes);
            if (FSepararPorDia) partes.push_back(dia);
        }
    }
    for (const auto& p : partes) {
        // Each part is checked before it is appended, and a refusal throws before the owner's hook
        // is called.
        if (!ParteSegura(p)) throw EKitSATErro("Nome de pasta inválido para gravar o CF-e: " + p);
        pasta += "/" + p;
    }
    // Runs last, so the application sees the finished path and may replace it. The next line then
    // restores exactly one trailing separator.
    FOwner.CalcPath(pasta, cnpj, Data);
    return SemSeparadorFinal(pasta) + "/";
}

void TKitSATConfigArquivos::Clear() {
    SalvarCFe = SalvarCFeCanc = SalvarEnvio = false;
    SepararPorCNPJ = SepararPorModelo = SepararPorAno = false;
    FSepararPorMes = FSepararPorDia = false;
    FPastaCFeVenda.clear();
    FPastaCFeCancelamento.clear();
    FPastaEnvio.clear();
    PrefixoArqCFe = "AD";
    PrefixoArqCFeCanc = "ADC";
}

// ---- TKitSATResposta -------------------------------------------------------------

void TKitSATResposta::Clear() {
    numeroSessao = codigoDeRetorno = codigoDeErro = codigoSEFAZ = 0;
    mensagemRetorno.clear();
    mensagemSEFAZ.clear();
    RetornoLst.clear();
    FRetornoStr.clear();
}

void TKitSATResposta::SetRetornoStr(const std::string& AValue) {
    // Clears first so that nothing of the previous answer survives a shorter one. AValue must
    // therefore not refer to this object's own strings, such as RetornoStr().
    Clear();
    FRetornoStr = AValue;
    if (!AValue.empty()) {
        std::size_t ini = 0;
        while (true) {
            // Empty fields are kept, since later code goes by position: "a||b" gives three fields
            // and a final '|' adds an empty one.
            const auto p = AValue.find('|', ini);
            if (p == std::string::npos) {
                RetornoLst.push_back(AValue.substr(ini));
                break;
            }
            RetornoLst.push_back(AValue.substr(ini, p - ini));
            ini = p + 1;
        }
    }
    const std::size_t n = RetornoLst.size();
    if (n >= 2) {
        numeroSessao = InteiroOuZero(RetornoLst[0]);
        codigoDeRetorno = InteiroOuZero(RetornoLst[1]);
    }
    // Index of the message field, moved on by one when an error code precedes it.
    // "123|06000|0000|OK|0|Msg" gives session 123, return 6000, error 0 and i = 3;
    // "123|08000|OK|0|Msg" leaves i at 2.
    std::size_t i = 2;
    if (n >= 3) {
        const std::string t = pdv::Trim(RetornoLst[2]);
        if (t.size() == 4 && pdv::StrIsNumber(t)) {
            codigoDeErro = std::stoi(t);
            i = 3;
        }
    }
    if (i + 2 < n) {
        mensagemRetorno = pdv::Trim(RetornoLst[i]);
        codigoSEFAZ = InteiroOuZero(RetornoLst[i + 1]);
        mensagemSEFAZ = pdv::Trim(RetornoLst[i + 2]);
    } else {
        // With too few fields the whole answer, untrimmed, serves as the message, and the SEFAZ
        // values stay as Clear left them.
        mensagemRetorno = AValue;
    }
}

// ---- TKitSATStatus ---------------------------------------------------------------

std::string TKitSATStatus::StatusLanToStr(TKitSATStatusLan v) {
    return v == lanCONECTADO ? "CONECTADO" : "NAO_CONECTADO";
}

TKitSATStatusLan TKitSATStatus::StrToStatusLan(bool& ok, const std::string& s) {
    // Case does not matter, but any other text, even an empty one, means not connected; ok is left
    // as the caller set it.
    return pdv::UpperCase(s) == "CONECTADO" ? lanCONECTADO : lanNAO_CONECTADO;
}

std::string TKitSATStatus::NivelBateriaToStr(TKitSATNivelBateria v) {
    // Texts and values are paired by position, so both lists must keep the same order, here and in
    // the reverse conversion.
    return pdv::dfe::EnumeradoToStr(v, {"ALTO", "MEDIO", "BAIXO"}, {batALTO, batMEDIO, batBAIXO});
}

TKitSATNivelBateria TKitSATStatus::StrToNivelBateria(bool& ok, const std::string& s) {
    return pdv::dfe::StrToEnumerado(ok, s, {"ALTO", "MEDIO", "BAIXO"}, {batALTO, batMEDIO, batBAIXO});
}

std::string TKitSATStatus::EstadoOperacaoToStr(TKitSATEstadoOperacao v) {
    return pdv::dfe::EnumeradoToStr(
        v, {"DESBLOQUEADO", "BLOQUEIO_SEFAZ", "BLOQUEIO_CONTRIBUINTE", "BLOQUEIO_AUTONOMO", "BLOQUEIO_DESATIVACAO"},
        {opDESBLOQUEADO, opBLOQUEIO_SEFAZ, opBLOQUEIO_CONTRIBUINTE, opBLOQUEIO_AUTONOMO, opBLOQUEIO_DESATIVACAO});
}

TKitSATEstadoOperacao TKitSATStatus::StrToEstadoOperacao(bool& ok, const std::string& s) {
    // opDESCONHECIDO has no text in the list; LerCampos assigns it itself when no entry matches.
    return pdv::dfe::StrToEnumerado(
        ok, s, {"DESBLOQUEADO", "BLOQUEIO_SEFAZ", "BLOQUEIO_CONTRIBUINTE", "BLOQUEIO_AUTONOMO", "BLOQUEIO_DESATIVACAO"},
        {opDESBLOQUEADO, opBLOQUEIO_SEFAZ, opBLOQUEIO_CONTRIBUINTE, opBLOQUEIO_AUTONOMO, opBLOQUEIO_DESATIVACAO});
}

pdv::TDateTime DataHoraSAT(const std::string& texto) {
    // Date and time as yyyymmddhhnnss; the certificate's issue and expiry
    // dates of the operational status come from many devices as yyyymmdd.
    const std::string t = pdv::Trim(texto);
    if ((t.size() != 14 && t.size() != 8) || !pdv::StrIsNumber(t)) return 0;
    // Positions past the end read as 0, so an eight-digit date gets the time 00:00:00.
    auto n = [&](std::size_t de, std::size_t len) { return de < t.size() ? std::stoi(t.substr(de, len)) : 0; };
    const int y = n(0, 4), m = n(4, 2), d = n(6, 2), hh = n(8, 2), nn = n(10, 2), ss = n(12, 2);
    static const int dias[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool bissexto = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The month is tested before dias[m - 1] is read, which keeps the index within the table. The
    // table allows 29 days in February, so the leap test must refuse 20230229 and let 20240229
    // through.
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > dias[m - 1] || (m == 2 && d == 29 && !bissexto) || hh > 23 ||
        nn > 59 || ss > 59)
        return 0;
    return pdv::EncodeDateTime(y, m, d, hh, nn, ss);
}

void TKitSATStatus::LerCampos(const std::vector<std::string>& c, TRede* rede) {
    Clear();
    // Fields past the end read as empty, so a short answer leaves blank texts and zero dates.
    auto campo = [&](std::size_t i) { return i < c.size() ? c[i] : std::string(); };
    bool ok = true;
    NSERIE = campo(5);
    if (rede) {
        rede->tipoLan = StrToTipoLan(ok, campo(6));
        rede->lanIP = campo(7);
        rede->lanMask = campo(9);
        rede->lanGW = campo(10);
        rede->lanDNS1 = campo(11);
        rede->lanDNS2 = campo(12);
    }
    // The MAC is field 8, between the address and the mask, and is read even when no network
    // record is given.
    LAN_MAC = campo(8);
    STATUS_LAN = StrToStatusLan(ok, campo(13));
    NIVEL_BATERIA = StrToNivelBateria(ok, campo(14));
    MT_TOTAL = campo(15);
    MT_USADA = campo(16);
    DH_ATUAL = DataHoraSAT(campo(17));
    VER_SB = campo(18);
    VER_LAYOUT = campo(19);
    ULTIMO_CFe = campo(20);
    LISTA_INICIAL = campo(21);
    std::size_t i = 22;
    // The optional field shifts all that follow: with 28 fields the state is field 27, with 27 it
    // is field 26.
    if (c.size() >= 28) LISTA_FINAL = campo(i++);
    DH_CFe = DataHoraSAT(campo(i++));
    DH_ULTIMA = DataHoraSAT(campo(i++));
    CERT_EMISSAO = DataHoraSAT(campo(i++));
    CERT_VENCIMENTO = DataHoraSAT(campo(i++));
    const std::string estado = pdv::Trim(campo(i));
    if (pdv::StrIsNumber(estado)) {
        // The layout numbers the states 0 to 4; any other number is kept as
        // text, never taken for one of them.
        if (estado.size() == 1 && estado[0] <= '4') {
            // The cast relies on the enum's declaration order: "3" becomes opBLOQUEIO_AUTONOMO.
            // "5" or "02" goes to the unknown branch.
            ESTADO_OPERACAO = static_cast<TKitSATEstadoOperacao>(estado[0] - '0');
        } else {
            ESTADO_OPERACAO = opDESCONHECIDO;
            ESTADO_OPERACAO_Texto = estado;
        }
    } else if (!estado.empty()) {
        // A flag of its own, so that an unmatched network type or battery level read earlier
        // cannot mark the state as unknown.
        bool achou = true;
        ESTADO_OPERACAO = StrToEstadoOperacao(achou, estado);
        if (!achou) {
            ESTADO_OPERACAO = opDESCONHECIDO;
            ESTADO_OPERACAO_Texto = estado;
        }
    }
}

// ---- TKitSATClass ----------------------------------------------------------------

void TKitSATClass::ErroNaoImplementado(const std::string& metodo) const {
    // ModeloStr is virtual, so the message names the actual model. This method never returns,
    // which is why the refusals below need no return value.
    throw EKitSATErro("Procedure: " + metodo + " \r\n não implementada para o SAT: " + ModeloStr() +
                      "\r\n\r\nAjude no desenvolvimento do KitSAT. \r\nFórum do projeto: fale com o suporte do sistema.");
}

// The base Inicializar calls this, so a model that overrides neither method fails at start-up,
// while DesInicializar does nothing by default.
void TKitSATClass::LoadDLLFunctions() { ErroNaoImplementado("LoadDLLFunctions"); }
std::string TKitSATClass::AssociarAssinatura(const std::string&, const std::string&) { ErroNaoImplementado("AssociarAssinatura"); }
std::string TKitSATClass::AtivarSAT(int, const std::string&, int) { ErroNaoImplementado("AtivarSAT"); }
std::string TKitSATClass::AtualizarSoftwareSAT() { ErroNaoImplementado("AtualizarSoftwareSAT"); }
std::string TKitSATClass::BloquearSAT() { ErroNaoImplementado("BloquearSAT"); }
std::string TKitSATClass::CancelarUltimaVenda(const std::string&, const std::string&) { ErroNaoImplementado("CancelarUltimaVenda"); }
std::string TKitSATClass::ComunicarCertificadoICPBRASIL(const std::string&) { ErroNaoImplementado("ComunicarCertificadoICPBRASIL"); }
std::string TKitSATClass::ConfigurarInterfaceDeRede(const std::string&) { ErroNaoImplementado("ConfigurarInterfaceDeRede"); }
std::string TKitSATClass::ConsultarNumeroSessao(int) { ErroNaoImplementado("ConsultarNumeroSessao"); }
std::string TKitSATClass::ConsultarSAT() { ErroNaoImplementado("ConsultarSAT"); }
std::string TKitSATClass::ConsultarStatusOperacional() { ErroNaoImplementado("ConsultarStatusOperacional"); }
std::string TKitSATClass::DesbloquearSAT() { ErroNaoImplementado("DesbloquearSAT"); }
std::string TKitSATClass::EnviarDadosVenda(const std::string&) { ErroNaoImplementado("EnviarDadosVenda"); }
std::string TKitSATClass::ExtrairLogs() { ErroNaoImplementado("ExtrairLogs"); }
std::string TKitSATClass::TesteFimAFim(const std::string&) { ErroNaoImplementado("TesteFimAFim"); }
std::string TKitSATClass::TrocarCodigoDeAtivacao(const std::string&, int, const std::string&) {
    ErroNaoImplementado("TrocarCodigoDeAtivacao");
}
std::string TKitSATClass::ConsultarUltimaSessaoFiscal() { ErroNaoImplementado("ConsultarUltimaSessaoFiscal"); }

}  // namespace pdv::sat
