/*
 * Feeds the printer module with settings from the database and decides which module a printout
 * uses. LigarAoBanco installs a reader that calls LerTerminalImpressora whenever the module asks
 * for its settings. The two drawer functions go through ImpressoraDaVez, which borrows the module
 * handed in or builds and closes its own.
 */
#include "peripherals/posprinter/udmImpressao.Dados.h"

#include "core/Udados.h"
#include "core/schema/TabelasImpressao.h"
#include "platform/db/Query.h"

namespace pdv::peripherals {

namespace {

std::string Texto(const pdv::db::Dataset& ds, const char* coluna) {
    const QString c = QString::fromLatin1(coluna);
    if (!ds.isOpen() || ds.isEmpty() || !ds.hasField(c) || ds.isNull(c)) return {};
    return ds.text(c).toStdString();
}

}  // namespace

TTerminalImpressora LerTerminalImpressora(pdv::core::TDados& d) {
    auto& term = d.qryTerminal;
    // A query that is already open is used as it stands; the parameter is set only when this call
    // opens it.
    if (!term.isOpen()) {
        term.setParam(QStringLiteral("nome"), d.nometerminal);
        term.open();
    }
    TTerminalImpressora t;
    t.TipoImpressora = Texto(term, "TIPOIMPRESSORA");
    if (t.TipoImpressora == "2") term.locate(QStringLiteral("NOME"), d.nometerminal);
    t.Modelo = Texto(term, "MODELO");
    t.Porta = Texto(term, "PORTA");
    t.Velocidade = Texto(term, "VELOCIDADE");
    t.Colunas = Texto(term, "COLUNAS");
    t.LinhasEntreCupom = Texto(term, "LINHAS_ENTRE_CUPOM");
    t.EspacoEntreLinhas = Texto(term, "ESPACO_ENTRE_LINHAS");
    t.L1 = Texto(term, "L1");
    t.L2 = Texto(term, "L2");
    t.L3 = Texto(term, "L3");
    t.L4 = Texto(term, "L4");
    auto& cfg = d.qryConfig;
    if (!cfg.isOpen()) {
        cfg.setParam(QStringLiteral("ID"), d.idEmpresa);
        cfg.open();
    }
    t.Logomarca = Texto(cfg, "LOGOMARCA");
    return t;
}

void LigarAoBanco(TDMImpressao& dm, pdv::core::TDados& dados) {
    pdv::core::schema::ensureColunasImpressora(dados.Conexao);
    // The lambda keeps this pointer, so the data module must outlive every use of LerTerminal.
    pdv::core::TDados* d = &dados;
    dm.LerTerminal = [d] { return LerTerminalImpressora(*d); };
}

void AbreGaveta(pdv::core::TDados& dados, TDMImpressao* daPartida) {
    ImpressoraDaVez dm(dados, daPartida);
    // Closes a port named by an earlier caller, so that the configuration without a port below
    // reaches the terminal's own printer.
    dm->DevolvePorta();
    dm->ConfiguraImpressora();
    dm->KitPosPrinter1.AbrirGaveta(1);
}

void AbreGavetaDoTerminal(pdv::core::TDados& dados, TDMImpressao* daPartida) {
    pdv::db::Query t(dados.Conexao, QStringLiteral("select TIPOIMPRESSORA, USAGAVETA from VENDAS_TERMINAIS where NOME = :n"));
    t.setParam(QStringLiteral("n"), dados.nometerminal);
    t.open();
    // A terminal without a row counts as one without a drawer.
    if (t.eof() || t.text(QStringLiteral("USAGAVETA")).trimmed() != QLatin1String("S")) return;
    const QString tipo = t.text(QStringLiteral("TIPOIMPRESSORA")).trimmed();
    t.close();
    if (tipo != QLatin1String("2")) return;
    AbreGaveta(dados, daPartida);
}

ImpressoraDaVez::ImpressoraDaVez(pdv::core::TDados& dados, TDMImpressao* daPartida) : dm_(daPartida) {
    if (dm_) return;
    propria_ = std::make_unique<TDMImpressao>();
    LigarAoBanco(*propria_, dados);
    dm_ = propria_.get();
}

ImpressoraDaVez::~ImpressoraDaVez() {
    // propria_ is empty when the module was handed in, so a borrowed printer stays active.
    if (propria_) propria_->KitPosPrinter1.Desativar();
}

}  // namespace pdv::peripherals
