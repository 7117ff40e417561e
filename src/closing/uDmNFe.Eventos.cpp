// The fiscal events of a stored document and the voiding of numbers:
// cancellation (evento 110111), correction letter (110110), number voiding
// (inutNFe) and fetching an authorisation again (consSitNFe). The authority's
// registration is kept as a file in its folder before the fiscal record
// changes, so that nothing it registered is lost if the record update fails.
#include "closing/uDmNFe.h"

#include "core/Udados.h"
#include "dfe/KitDFe.Excecoes.h"
#include "dfe/KitDFeUtil.h"
#include "nfe_componente/KitNFeNotasFiscais.h"
#include "dfe/KitNFeQRCode.h"
#include "nfe_componente/KitNFeWebServices.h"
#include "peripherals/fiscal_pages/KitNFeDANFeRL.h"
#include "peripherals/fiscal_printouts/KitDFeDANFeReport.h"
#include "platform/db/Query.h"
#include "platform/kit/KitDateTime.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/kit/KitStr.h"

#include <stdexcept>

namespace pdv::closing {

using namespace pdv::dfe;
using namespace pdv::nfe;
using namespace pdv::nfe::evento;

namespace {

std::string S(const QString& q) { return q.toStdString(); }

bool EhNFe(const QString& tipo) { return tipo.trimmed() == QLatin1String("NFe"); }
QString Tabela(bool nfe) { return nfe ? QStringLiteral("NFE_MASTER") : QStringLiteral("NFCE_MASTER"); }

// dhEvento is the issuer's clock: now in the state of the key, written with
// that state's offset (the authority refuses an event "in the future").
void AgoraDoEmitente(TInfEvento& inf)
{
    const std::string chave = pdv::OnlyNumber(inf.chNFe);
    const int cUF = chave.size() >= 2 ? std::stoi(chave.substr(0, 2)) : 35;
    const int fuso = FusoDaUF(pdv::Now(), cUF);
    inf.dhEvento = AgoraNoFusoConfigurado(pdv::FormatUtcOffset(fuso));
    inf.dhEventoFuso = fuso;
}

// The record's FLAG, kept as it is when the record changes for an event.
QString FlagDoRegistro(pdv::db::Connection& db, bool nfe, int codigo)
{
    // Table name from Tabela() only.
    pdv::db::Query q(db, QStringLiteral("select FLAG from %1 where CODIGO = :c").arg(Tabela(nfe)));
    q.setParam(QStringLiteral("c"), codigo);
    q.open();
    if (q.eof())
        throw std::runtime_error(
            QStringLiteral("Registro fiscal %1 não encontrado em %2.").arg(codigo).arg(Tabela(nfe)).toStdString());
    return q.text(QStringLiteral("FLAG"));
}

QString XmlPelaChave(pdv::db::Connection& db, bool nfe, const QString& chave)
{
    pdv::db::Query q(db, QStringLiteral("select XML from %1 where CHAVE = :k").arg(Tabela(nfe)));
    q.setParam(QStringLiteral("k"), chave);
    q.open();
    return q.eof() ? QString() : q.text(QStringLiteral("XML"));
}

// A refused batch or a failed exchange of the event service: the batch's
// answer when there was one; a request that went out and got nothing back
// is the communication failure the operator can retry.
[[noreturn]] void FalhaDoEnvio(const TNFeEnvEvento& s, const std::exception& e, bool comunicacao)
{
    if (comunicacao && s.Transmitido() && s.cStat == 0)
        throw std::runtime_error("Erro de Comunicação com a SEFAZ. Tente novamente.");
    throw std::runtime_error(e.what());
}

}  // namespace

void TdmNFe::CancelaNFe(const QString& xml, const QString& justificativa, const QString& situacao,
                        const QString& tipo, int codigo)
{
    try {
        const std::string just = pdv::TrimWhitespace(S(justificativa));
        if (pdv::Utf8Length(just) < 15)
            throw std::runtime_error("A justificativa de cancelamento deve ter no mínimo 15 caracteres.");
        const bool nfe = EhNFe(tipo);
        ConfiguraNFe(nfe ? QStringLiteral("NFe") : QStringLiteral("NFCe"));
        auto& notas = KitNFe.NotasFiscais();
        notas.Clear();
        try {
            notas.LoadFromString(S(xml), false);
        } catch (const std::exception&) {
            notas.Clear();
        }
        if (notas.Count() == 0) throw std::runtime_error("Não foi possível carregar o XML para cancelamento.");
        const TNFe& doc = notas.Items(0).NFe();

        auto& eventos = KitNFe.EventoNFe();
        eventos.Clear();
        TInfEvento& inf = eventos.Evento.New().InfEvento;
        inf.chNFe = pdv::OnlyNumber(doc.infNFe.ID);
        inf.CNPJ = pdv::OnlyNumber(doc.Emit.CNPJCPF);
        inf.tpEvento = teCancelamento;
        inf.nSeqEvento = 1;
        inf.detEvento.descEvento = "Cancelamento";
        inf.detEvento.nProt = pdv::TrimWhitespace(doc.procNFe.nProt);
        inf.detEvento.xJust = just;
        AgoraDoEmitente(inf);

        TNFeEnvEvento& s = KitNFe.WebServices().EnvEvento();
        try {
            KitNFe.EnviarEvento(1);
        } catch (const std::exception& e) {
            if (s.cStat == 0) FalhaDoEnvio(s, e, true);
        }
        const TRetInfEvento& ret = eventos.Evento[0].RetInfEvento;
        const int status = ret.cStat > 0 ? ret.cStat : s.cStat;
        const std::string motivo = ret.cStat > 0 ? ret.xMotivo : s.xMotivo;
        if (status == 135 || status == 155) {
            // The procEventoNFe is on disk already (the event service writes
            // it before it returns); only then does the record change.
            const QString protocolo = pdv::FromUtf8(ret.nProt);
            try {
                if (ret.NomeArquivo.empty()) throw std::runtime_error("procEventoNFe não gravado.");
                const QString flag = FlagDoRegistro(dados_.Conexao, nfe, codigo);
                const QString chave = pdv::FromUtf8(ret.chNFe.empty() ? inf.chNFe : ret.chNFe);
                if (nfe)
                    AtualizaNFe(codigo, chave, protocolo, xml, situacao, flag);
                else
                    AtualizaNFCe(codigo, chave, protocolo, xml, situacao, flag);
            } catch (const std::exception& e) {
                throw std::runtime_error(QStringLiteral("A SEFAZ registrou o cancelamento (protocolo %1), mas o registro "
                                                        "fiscal não foi atualizado: %2")
                                             .arg(protocolo, QString::fromUtf8(e.what()))
                                             .toStdString());
            }
            return;
        }
        if (status == 501)
            throw std::runtime_error("O prazo legal para cancelamento de NFCe (30 minutos) expirou.\n"
                                     "Para estornar essa venda, realize uma NFe de Devolução.");
        throw std::runtime_error(
            QStringLiteral("Rejeição SEFAZ: %1 - %2").arg(status).arg(pdv::FromUtf8(motivo)).toStdString());
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("Falha técnica no Cancelamento: ") + e.what());
    }
}

bool TdmNFe::Inutilizar(const QString& justificativa, const QString& cnpj, const QString& tipo, int numeroFinal,
                        int numeroInicial, int serie, int modelo, int ano)
{
    const std::string just = pdv::TrimWhitespace(S(justificativa));
    if (pdv::Utf8Length(just) < 15)
        throw std::runtime_error("Justificativa de Inutilização deve ter mais de 15 caracteres!");
    ConfiguraNFe(EhNFe(tipo) ? QStringLiteral("NFe") : QStringLiteral("NFCe"));
    TNFeInutilizacao& s = KitNFe.WebServices().Inutilizacao();
    try {
        KitNFe.WebServices().Inutiliza(S(cnpj), just, numeroFinal, numeroInicial, serie, modelo, ano);
    } catch (const std::exception& e) {
        // Already voided (256) or already asked for (563): the numbers are
        // out of use, which is what the caller wanted.
        if (s.cStat == 256 || s.cStat == 563) return true;
        // Nothing answered: the reason as it came (a bad CNPJ, a text the
        // layout refuses, the network).
        if (s.cStat == 0) throw std::runtime_error(e.what());
        throw std::runtime_error(std::to_string(s.cStat) + "|" + s.xMotivo);
    }
    return s.cStat == 102;
}

void TdmNFe::CartaCorrecao(const QString& chave, const QString& cnpj, const QString& tipo, const QString& correcao,
                           int sequencia)
{
    const bool nfe = EhNFe(tipo);
    const QString k = QString::fromStdString(pdv::OnlyNumber(S(chave)));
    ConfiguraNFe(nfe ? QStringLiteral("NFe") : QStringLiteral("NFCe"));
    // The printout shows the document the letter corrects: its stored XML.
    auto& notas = KitNFe.NotasFiscais();
    notas.Clear();
    const QString xml = XmlPelaChave(dados_.Conexao, nfe, k);
    if (!xml.isEmpty()) {
        try {
            notas.LoadFromString(S(xml), false);
        } catch (const std::exception&) {
            notas.Clear();
        }
    }

    auto& eventos = KitNFe.EventoNFe();
    eventos.Clear();
    TInfEvento& inf = eventos.Evento.New().InfEvento;
    inf.chNFe = S(k);
    // A person issuer (11 digits) goes in the event's CPF element.
    inf.CNPJ = pdv::OnlyNumber(S(cnpj));
    inf.tpEvento = teCCe;
    inf.nSeqEvento = sequencia;
    inf.detEvento.descEvento = "Carta de Correção";
    inf.detEvento.xCorrecao = pdv::TrimWhitespace(S(correcao));
    inf.detEvento.xCondUso("");
    AgoraDoEmitente(inf);

    TNFeEnvEvento& s = KitNFe.WebServices().EnvEvento();
    try {
        KitNFe.EnviarEvento(1);
    } catch (const std::exception& e) {
        if (s.cStat == 0) {
            const bool semResposta = s.Transmitido();
            throw std::runtime_error(std::string("Erro:\n") +
                                     (semResposta ? "Erro de Comunicação com a SEFAZ. Tente novamente." : e.what()));
        }
    }
    const TRetInfEvento& ret = eventos.Evento[0].RetInfEvento;
    // 135 registered and linked, 136 registered without a link: both are the
    // authority's registration of the letter.
    if (ret.cStat != 135 && ret.cStat != 136)
        throw std::runtime_error("Erro:\n" + (ret.cStat > 0 ? ret.xMotivo : s.xMotivo));

    try {
        FimDaBobina fim{*this};
        if (nfe) {
            ImpressoraA4NFe();
        } else {
            ImpressoraDoTerminal(TipoImpressoraTerminal());
            ConfiguraNFe(QStringLiteral("NFCe"));
        }
        KitNFe.ImprimirEvento();
    } catch (const std::exception& e) {
        throw std::runtime_error("Erro:\nCarta de Correção registrada (protocolo " + ret.nProt +
                                 "), mas não foi impressa: " + e.what());
    }
}

void TdmNFe::RecuperaNFe(int codigo, const QString& xml, const QString& tipo, pdv::Currency vTribFed,
                         pdv::Currency vTribMun, pdv::Currency vTribEst)
{
    const bool nfe = EhNFe(tipo);
    ultimoPDF_.clear();
    ConfiguraNFe(nfe ? QStringLiteral("NFe") : QStringLiteral("NFCe"));
    ImpressoraA4NFe();
    auto& notas = KitNFe.NotasFiscais();
    notas.Clear();
    try {
        notas.LoadFromString(S(xml), false);
    } catch (const std::exception&) {
        notas.Clear();
    }
    if (notas.Count() == 0)
        throw std::runtime_error(nfe ? "XML da NF-e não informado ou inválido." : "XML da NFC-e não informado ou inválido.");

    KitNFe.Consultar();
    TNFeConsulta& c = KitNFe.WebServices().Consulta();
    // 150: authorised out of time, authorised all the same.
    if (!TKitNFe::CstatProcessado(c.cStat))
        throw std::runtime_error("Status:\n" + std::to_string(c.cStat) + "-" + c.XMotivo);
    NotaFiscal& nota = notas.Items(0);
    const std::string proc = nota.XMLOriginal();
    if (proc.find("<nfeProc") == std::string::npos || c.Protocolo.empty())
        throw std::runtime_error("Status:\n" + std::to_string(c.cStat) + "-" + c.XMotivo +
                                 " (resposta sem o protocolo de autorização)");

    const QString flag = FlagDoRegistro(dados_.Conexao, nfe, codigo);
    const QString chave = pdv::FromUtf8(pdv::OnlyNumber(nota.NFe().infNFe.ID));
    if (nfe)
        AtualizaNFe(codigo, chave, pdv::FromUtf8(c.Protocolo), pdv::FromUtf8(proc), QStringLiteral("T"), flag);
    else
        AtualizaNFCe(codigo, chave, pdv::FromUtf8(c.Protocolo), pdv::FromUtf8(proc), QStringLiteral("T"), flag);

    nota.GravarXML();
    auto& danfe = *KitNFeDANFeRL1;
    pdv::db::Query p(dados_.Conexao, QStringLiteral("select PATHPDF from VENDAS_PARAMETROS where EMPRESA = :e"));
    p.setParam(QStringLiteral("e"), dados_.idEmpresa);
    p.open();
    if (!p.eof() && !p.text(QStringLiteral("PATHPDF")).trimmed().isEmpty())
        danfe.SetPathPDF(S(p.text(QStringLiteral("PATHPDF")).trimmed()));
    danfe.vTribFed = vTribFed;
    danfe.vTribMun = vTribMun;
    danfe.vTribEst = vTribEst;
    danfe.Cancelada = false;
    danfe.SetNomeDocumento("");
    danfe.ImprimirDANFEPDF(&nota.NFe());
    ultimoPDF_ = pdv::FromUtf8(danfe.ArquivoPDF());
}

}  // namespace pdv::closing
