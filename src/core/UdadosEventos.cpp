// Rules the main data module hangs on its shared datasets: defaults of new
// configuration, company, terminal and person rows, key numbering, the
// cipher of stored credentials and the mirror row of a transfer between
// cash accounts.
#include "core/Udados.h"

#include "core/Udados.Valores.h"
#include "platform/host/Host.h"

#include <QDate>
#include <stdexcept>

namespace pdv::core {

using pdv::db::Dataset;

namespace {

// Flags go into the rows as the one-letter texts S and N, not as booleans, so whoever reads these
// columns has to compare text.
const QString S = QStringLiteral("S");
const QString N = QStringLiteral("N");

// Folders of the fiscal files, beside the executable.
QString pasta(const char* relative)
{
    // The two parts are joined with no separator added, so executableDir() has to end in one: a
    // folder "/x/" with "NFE/PDF" gives "/x/NFE/PDF".
    return pdv::host::executableDir() + QString::fromUtf8(relative);
}

// Fills a new configuration row in two stages: company and state from what is loaded in d, then a
// fixed list. It only sets fields and posts nothing, so each value can still be changed before the
// row is stored.
void defaultsVendasParametros(TDados& d, Dataset& ds)
{
    // The loaded company's CODIGO is used only while idEmpresa is still 0; otherwise idEmpresa
    // wins, even if qryEmpresa stands on another row. With idEmpresa 0 and no company row loaded,
    // EMPRESA becomes 0.
    ds.setValue("EMPRESA", d.qryEmpresa.isOpen() && !d.qryEmpresa.isEmpty() && d.idEmpresa == 0
                               ? d.qryEmpresa.value("CODIGO")
                               : QVariant(d.idEmpresa));
    if (d.qryEmpresa.isOpen() && !d.qryEmpresa.isEmpty()) ds.setValue("UF", d.qryEmpresa.value("UF"));
    // Each value keeps the type it is written with: SERIE is the text 1 while SERIE_NFE is the
    // number 1. The folders are worked out when the row is created, so a stored row keeps its old
    // paths if the program is moved later.
    const std::initializer_list<std::pair<const char*, QVariant>> values = {
        {"AMBIENTE", 1}, {"TIPO_EMISSAO", 4}, {"FORMAEMISSAO", 0}, {"MODELODF", 1}, {"VERSAODF", 3},
        {"VERSAOQRCODE", 2}, {"VERSAONFE", 3}, {"SSL_TIPO", 5}, {"CRYPTLIB", QStringLiteral("3")},
        {"HTTPLIB", QStringLiteral("2")}, {"XMLSIGN", QStringLiteral("4")},
        {"FORMATOALERTA", QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.")},
        {"ATUALIZARXML", S}, {"VISUALIZAERROSCHEMA", N}, {"RETIRARACENTOS", S}, {"SALVARGERAL", N},
        {"VISUALIZAR", N}, {"SALVARSOAP", N}, {"AJUSTARAUTO", S}, {"AGUARDAR", 5}, {"TENTATIVAS", 5},
        {"INTERVALO", 10}, {"SALVARARQUIVO", N}, {"PASTAMENSAL", S}, {"LITERAL", N}, {"EMISSAOPATHNFE", N},
        {"SALVARPATHEVENTO", N}, {"SEPARARPORCNPJ", S}, {"SEPARARPORMODELO", N}, {"EMAILSSL", N},
        {"FAZENTREGA", N}, {"SERIE", QStringLiteral("1")}, {"SERIE_NFE", 1}, {"PESQUISA", QStringLiteral("DESCRIÇÃO")},
        {"CLIENTE_PADRAO", 1}, {"VENDEDOR_PADRAO", 1},
        {"PATHSALVAR", pasta("NFCe/xml")}, {"PATHSCHEMAS", pasta("Schemas/NFe")}, {"PATHNFE", pasta("NFCe/enviadas")},
        {"PATHCAN", pasta("NFCe/Cancelamento")}, {"PATHINUTI", pasta("NFCe/Inutilizacao")},
        {"PATHEVENTO", pasta("NFCe/Evento")}, {"PATHPDF", pasta("NFCe/PDF")}, {"PATHSCHEMAS_NFE", pasta("Schemas/NFe")},
        {"PATHCCE_NFE", pasta("NFE/CCe")}, {"PATHCAN_NFE", pasta("NFE/Cancelamento")},
        {"PATHINUTI_NFE", pasta("NFE/Inutilizacao")}, {"PATHEVENTO_NFE", pasta("NFE/Evento")},
        {"PATHPDF_NFE", pasta("NFE/PDF")}, {"PATHSALVARNFE", pasta("NFE/Xml")},
        {"PATHENVIADA_NFE", pasta("NFE/enviadas")},
    };
    for (const auto& [col, v] : values) ds.setValue(QString::fromLatin1(col), v);
}

// Fills a new company row from constants and today's date, without looking at other datasets. The
// plans put in ID_PLANO_TRANSFERENCIA_C (3) and ID_PLANO_TRANSFERENCIA_D (4) are the columns that
// the afterPost of qryCaixa asks valorEmpresa for when it writes the mirror row of a transfer.
void defaultsEmpresa(Dataset& ds)
{
    const std::initializer_list<std::pair<const char*, QVariant>> values = {
        {"ID_UF", 15}, {"ID_CIDADE", 1505502}, {"FUNDACAO", QDate::currentDate()}, {"USU_CAD", 0}, {"USU_ATU", 0},
        {"ID_PLANO_TRANSFERENCIA_C", 3}, {"ID_PLANO_TRANSFERENCIA_D", 4}, {"ID_CAIXA_GERAL", 1},
        {"ID_PLANO_VENDA", 2}, {"ID_PLANO_TAXA_CARTAO", 8}, {"ID_PLANO_CONTA_DEVOLUCAO", 9},
        {"ID_PLA_CONTA_FICHA_CLI", 10}, {"ID_PLANO_CONTA_RETIRADA", 11}, {"CRT", 1},
        {"CFOP", QStringLiteral("5102")}, {"CSOSN", QStringLiteral("102")}, {"CST_ICMS", QStringLiteral("041")},
        {"CST_ENTRADA", QStringLiteral("07")}, {"CST_SAIDA", QStringLiteral("07")}, {"CST_IPI", QStringLiteral("53")},
        {"ALIQ_ICMS", 0}, {"ALIQ_PIS", 0}, {"ALIQ_COF", 0}, {"ALIQ_IPI", 0}, {"LIMITE_DIARIO", 1},
        {"PRAZO_MAXIMO", 1}, {"N_INICIAL_NFCE", 1}, {"N_INICIAL_NFE", 1}, {"EMPRESA_PADRAO", 1},
        {"OBS_CARNE", QStringLiteral("OBRIGADO PELA PREFERÊNCIA!")}, {"BLOQUEAR_ESTOQUE_NEGATIVO", S},
        {"CHECA_ESTOQUE_FISCAL", S}, {"IMP_F5", S}, {"IMP_F6", S}, {"MOSTRA_RESUMO_CAIXA", S},
        {"EXIBE_RESUMO_CAIXA", S}, {"USA_PDV", S}, {"CAIXA_RAPIDO", S}, {"RECIBO_VIAS", N}, {"RECOLHE_FCP", N},
        {"CAIXA_UNICO", N}, {"BLOQUEAR_PRECO", N}, {"ENVIAR_EMAIL_NFE", N}, {"LANCAR_CARTAO_CREDITO", N},
        {"TABELA_PRECO", N}, {"EXCLUI_PDV", N}, {"DESCONTO_PROD_PROMO", N}, {"TRANSPORTADORA", N},
        {"VENDA_SEMENTE", N}, {"INFORMAR_GTIN", N},
        {"OBSFISCO", QStringLiteral("I - \"DOCUMENTO EMITIDO POR ME OU EPP OPTANTE PELO SIMPLES NACIONAL\"; e II - "
                                    "\"NÃO GERA DIREITO A CRÉDITO FISCAL DE ISS E DE IPI\".")},
    };
    for (const auto& [col, v] : values) ds.setValue(QString::fromLatin1(col), v);
}

}  // namespace

// Draws the key as late as possible, just before the row is stored, so CODIGO has no number from
// here while the row is being filled in. It takes the dataset's beforePost slot: a dataset that
// needs other work there must assign its own handler afterwards and draw the number in it, as
// qryPessoas does.
void TDados::numerarAoInserir(Dataset& ds, const QString& tabela)
{
    ds.setRenumberOnConflict(QStringLiteral("CODIGO"));
    // The table name is captured by copy because the handler runs long after this call has
    // returned.
    ds.beforePost = [this, tabela](Dataset& d) {
        // The test for an insert keeps the key of an edited row; on an insert, a CODIGO already in
        // the row is replaced.
        if (d.inserting()) d.setValue("CODIGO", Numerador(tabela, QStringLiteral("CODIGO")));
    };
}

// Hangs the handlers on the datasets and ends with those of ligarEventosCadastros(). The handlers
// that capture this read members such as idEmpresa when they fire, not when they are hung, so a
// later change of company is seen without calling this again. The object must outlive the use of
// its datasets.
void TDados::ligarEventos()
{
    // VENDAS_PARAMETROS
    qryConfig.onNewRecord = [this](Dataset& ds) { defaultsVendasParametros(*this, ds); };
    qryConfig.beforePost = [this](Dataset& ds) {
        // Encipher only a password typed in this edit: re-enciphering the
        // stored text on every post would make it unreadable.
        if (ds.inserting() || ds.fieldModified("EMAILSENHA"))
            ds.setValue("EMAILSENHA", Crypt(QStringLiteral("C"), ds.text("EMAILSENHA")));
    };

    // EMPRESA
    qryEmpresa.onNewRecord = [](Dataset& ds) { defaultsEmpresa(ds); };
    qryEmpresa.beforePost = [](Dataset& ds) {
        // The state comes from the chosen city; a row whose city is not
        // joined (a new one) keeps its own.
        if (!ds.isNull("VIRTUAL_ID_UF")) ds.setValue("ID_UF", ds.value("VIRTUAL_ID_UF"));
    };

    // VENDAS_TERMINAIS
    qryTerminal.onNewRecord = [this](Dataset& ds) {
        // The row belongs to the company current at the moment of insertion.
        ds.setValue("EMPRESA", idEmpresa);
        for (const char* m : {"MARGEM_ESQUERDA", "MARGEM_DIREITA", "MARGEM_INFERIOR", "MARGEM_SUPERIOR"})
            ds.setValue(QString::fromLatin1(m), pdv::Currency::fromRaw(7000));
        ds.setValue("LARGURA_BOBINA", 302);
        ds.setValue("TAMANHO_FONTE", 8);
        ds.setValue("LINHAS_ENTRE_CUPOM", QStringLiteral("5"));
        ds.setValue("ESPACO_ENTRE_LINHAS", QStringLiteral("0"));
    };

    // PESSOA
    numerarAoInserir(qryPessoas, QStringLiteral("PESSOA"));
    // This replaces the beforePost that numerarAoInserir() has just hung, while the renumbering
    // setting made there stays. That is why the number is drawn here again.
    qryPessoas.beforePost = [this](Dataset& ds) {
        if (ds.inserting()) ds.setValue("CODIGO", Numerador(QStringLiteral("PESSOA"), QStringLiteral("CODIGO")));
        // Has to follow the numbering above, because a blank reference takes the final CODIGO: a
        // person stored under 120 with no reference gets the text 120. A reference already typed
        // is kept.
        if (ds.isNull("REFERENCIA") || ds.text("REFERENCIA").isEmpty()) ds.setValue("REFERENCIA", ds.text("CODIGO"));
    };
    qryPessoas.onNewRecord = [this](Dataset& ds) {
        // Gives the form a number to show while the person is typed in; the beforePost above draws
        // one again when the new row is stored.
        ds.setValue("CODIGO", Numerador(QStringLiteral("PESSOA"), QStringLiteral("CODIGO")));
        ds.setValue("ATIVO", S);
        ds.setValue("CLI", S);
        ds.setValue("EMPRESA", idEmpresa);
        // A new person starts as a customer only: CLI is set to S above, and the other roles and
        // marks listed here are set to N explicitly instead of being left null.
        for (const char* f : {"FORN", "FAB", "FUN", "ADM", "CCF", "SPC", "TRAN", "FATURA", "CHEQUE"})
            ds.setValue(QString::fromLatin1(f), N);
        ds.setValue("IE", QString());
        ds.setValue("ISENTO", QStringLiteral("2"));
        ds.setValue("LIMITE", 0);
        ds.setValue("SALARIO", 0);
        ds.setValue("DT_CADASTRO", QDate::currentDate());
        const QVariant uf = valorEmpresa(QStringLiteral("UF"));
        const QVariant codmun = valorEmpresa(QStringLiteral("ID_CIDADE"));
        const QVariant municipio = valorEmpresa(QStringLiteral("CIDADE"));
        ds.setValue("UF", uf);
        ds.setValue("CODMUN", codmun);
        ds.setValue("MUNICIPIO", municipio);
    };

    // FORMA_PAGAMENTO
    qryFPG.beforePost = [](Dataset& ds) {
        // The nulls are filled first so that DIAS, copied from INTERVALO below, never ends up
        // null.
        if (ds.isNull("INTERVALO")) ds.setValue("INTERVALO", 0);
        if (ds.isNull("PARCELAS")) ds.setValue("PARCELAS", 1);
        // DIAS follows INTERVALO at each post, so a value typed into DIAS alone is overwritten:
        // with INTERVALO 30, DIAS is stored as 30.
        ds.setValue("DIAS", ds.value("INTERVALO"));
    };

    // CONTAS
    qryContas.addCalcField(QStringLiteral("VIRTUAL_SITUACAO"));
    // Turns the stored letter into the word shown. A letter other than A or F, or an empty field,
    // gives an empty text, not an error.
    qryContas.onCalcFields = [](Dataset& ds) {
        const QString s = ds.text("SITUACAO");
        ds.setValue("VIRTUAL_SITUACAO", s == QLatin1String("A")   ? QStringLiteral("ABERTO")
                                        : s == QLatin1String("F") ? QStringLiteral("FECHADO")
                                                                  : QString());
    };

    // PESSOA_CONTA, NFCE_MASTER
    numerarAoInserir(qryCC, QStringLiteral("PESSOA_CONTA"));
    numerarAoInserir(qryNFCE_M, QStringLiteral("NFCE_MASTER"));

    // CAIXA: the general ledger.
    qryCaixa.onNewRecord = [](Dataset& ds) { ds.setValue("DT_CADASTRO", QDate::currentDate()); };
    numerarAoInserir(qryCaixa, QStringLiteral("CAIXA"));
    // Only the renumbering is set for qryTransf; its key is drawn by hand in the handler below.
    qryTransf.setRenumberOnConflict(QStringLiteral("CODIGO"));
    // Writes the second half of a transfer once the first is stored. The mirror goes through
    // qryTransf and not qryCaixa: it also carries TRANSFERENCIA 1, so posting it through qryCaixa
    // would fire this handler again and produce a mirror of the mirror.
    qryCaixa.afterPost = [this](Dataset& ds) {
        // Reopened before the test, so qryTransf is read again after each post of qryCaixa,
        // whether or not the row is a transfer.
        qryTransf.close();
        qryTransf.open();
        if (ds.asInt("TRANSFERENCIA") != 1) return;
        // The mirror row of a transfer: the destination account receives
        // what the source paid out, and the other way round.
        qryTransf.append();
        // Drawn under the same CAIXA name as the keys of qryCaixa, so both halves of a transfer
        // are numbered from one series.
        qryTransf.setValue("CODIGO", Numerador(QStringLiteral("CAIXA"), QStringLiteral("CODIGO")));
        qryTransf.setValue("EMISSAO", QDate::currentDate());
        // Ties the mirror to its source by number: source row 57 gives the document TRF.57.
        qryTransf.setValue("DOC", QStringLiteral("TRF.") + ds.text("CODIGO"));
        // The accounts change places: the mirror is booked on the source's FK_CONTA1 and keeps the
        // source's own account in FK_PAI.
        qryTransf.setValue("FKCONTA", ds.value("FK_CONTA1"));
        qryTransf.setValue("FK_PAI", ds.value("FKCONTA"));
        qryTransf.setValue("HISTORICO", QStringLiteral("TRANSFERENCIA P/ CAIXA Nº") + ds.text("FKCONTA"));
        qryTransf.setValue("ENTRADA", ds.currency("SAIDA"));
        qryTransf.setValue("SAIDA", ds.currency("ENTRADA"));
        qryTransf.setValue("SALDO", 0);
        qryTransf.setValue("FKVENDA", ds.value("FKVENDA"));
        qryTransf.setValue("BLOQUEADO", S);
        qryTransf.setValue("TRANSFERENCIA", 1);
        // The plan is chosen from the mirror's amounts, already swapped above. A source that pays
        // out 100 gives a mirror with ENTRADA 100, hence the ID_PLANO_TRANSFERENCIA_C plan. If
        // both amounts are positive the second test wins; if neither is, the plan stays 0.
        QVariant plano = 0;
        if (qryTransf.currency("SAIDA") > pdv::Currency()) plano = valorEmpresa(QStringLiteral("ID_PLANO_TRANSFERENCIA_D"));
        if (qryTransf.currency("ENTRADA") > pdv::Currency()) plano = valorEmpresa(QStringLiteral("ID_PLANO_TRANSFERENCIA_C"));
        qryTransf.setValue("FKPLANO", plano);
        qryTransf.post();
    };

    ligarEventosCadastros();
}

// A post or delete of these datasets outside a caller's transaction is
// committed by the dataset itself; inside one it stands or falls with it.
void TDados::ligarEventosCadastros()
{
    // Unlike numerarAoInserir(), this numbers the row as soon as it is created, so detail rows can
    // read the key before the master is posted. It takes the onNewRecord slot, so a dataset with
    // further defaults, such as qryEtq_Campos, draws its number in its own handler.
    const auto numerarNovo = [this](Dataset& ds, const QString& tabela) {
        ds.setRenumberOnConflict(QStringLiteral("CODIGO"));
        ds.onNewRecord = [this, tabela](Dataset& d) { d.setValue("CODIGO", Numerador(tabela, QStringLiteral("CODIGO"))); };
    };
    // The first entry spells out std::pair so that the type of the list can be deduced; the others
    // may then be plain braces.
    for (auto [ds, name] : {std::pair{&qryGrupo, "qryGrupo"}, {&qrySabores, "qrySabores"}, {&qryTransp, "qryTransp"},
                            {&qryMotorista, "qryMotorista"}, {&qryVeiculos_cavalo, "qryVeiculos_cavalo"},
                            {&qryVeiculos_Reboque, "qryVeiculos_Reboque"}, {&qryEtiqueta, "qryEtiqueta"},
                            {&qryEtq_Campos, "qryEtq_Campos"}, {&qryIdiomas, "qryIdiomas"}, {&qrySped_Config, "qrySped_Config"},
                            {&qryXmlMaster, "qryXmlMaster"}, {&QryXmlDetail, "QryXmlDetail"}, {&qryXMLProduto, "qryXMLProduto"},
                            {&qryPesqProd, "qryPesqProd"}, {&qryCR, "qryCR"}, {&qryCRRecebimento, "qryCRRecebimento"},
                            {&qryCP, "qryCP"}, {&qryCPPagamento, "qryCPPagamento"},
                            {&qryContasReceberDash, "qryContasReceberDash"}, {&qryContasPagarDash, "qryContasPagarDash"}, {&qryTelas, "qryTelas"},
                            {&qryPermissoes, "qryPermissoes"}, {&qryEntregador, "qryEntregador"},
                            {&qryFichaCliente, "qryFichaCliente"}, {&qryPlano, "qryPlano"}, {&qryVendedor, "qryVendedor"},
                            {&qryOrcamento, "qryOrcamento"}, {&qryItensO, "qryItensO"}, {&qryProd, "qryProd"},
                            {&qryProdutos, "qryProdutos"}, {&qryItensCad, "qryItensCad"}, {&qryItensNegativo, "qryItensNegativo"},
                            {&qryIBS, "qryIBS"}, {&qryUnidade, "qryUnidade"}, {&qryFornecedor, "qryFornecedor"},
                            {&qryMesas, "qryMesas"}})
        ds->setName(QString::fromLatin1(name));

    // GRUPO; a flavour is numbered on its own table (numbering only the
    // group would leave a new flavour without a key, refused by the database).
    numerarAoInserir(qryGrupo, QStringLiteral("GRUPO"));
    numerarAoInserir(qrySabores, QStringLiteral("SABORES"));

    // TRANSPORTADORA and its drivers: a driver belongs to the carrier
    // shown, which is stored first.
    numerarAoInserir(qryTransp, QStringLiteral("TRANSPORTADORA"));
    numerarAoInserir(qryMotorista, QStringLiteral("TRANSPORTADORA_MOTORISTA"));
    // The carrier gets its CODIGO only in its beforePost, so it is posted before the driver's row
    // begins. Without this the handler below would copy a key that has not been drawn yet.
    qryMotorista.beforeInsert = [this](Dataset&) {
        if (qryTransp.editingOrInserting()) qryTransp.post();
    };
    qryMotorista.onNewRecord = [this](Dataset& ds) { ds.setValue("FK_TRANSPORTADORA", qryTransp.value("CODIGO")); };

    // A trailer is drawn by the tractor unit selected.
    numerarNovo(qryVeiculos_cavalo, QStringLiteral("VEICULOS_CAVALO"));
    qryVeiculos_Reboque.setRenumberOnConflict(QStringLiteral("CODIGO"));
    qryVeiculos_Reboque.onNewRecord = [this](Dataset& ds) {
        ds.setValue("CODIGO", Numerador(QStringLiteral("VEICULOS_REBOQUE"), QStringLiteral("CODIGO")));
        // With no tractor unit loaded the trailer is still created, only without a PLACA_CAVALO.
        if (qryVeiculos_cavalo.isOpen() && !qryVeiculos_cavalo.isEmpty())
            ds.setValue("PLACA_CAVALO", qryVeiculos_cavalo.value("PLACA"));
    };

    // Labels: a layout prints up to five fields.
    numerarNovo(qryEtiqueta, QStringLiteral("ETIQUETAS"));
    qryEtq_Campos.setRenumberOnConflict(QStringLiteral("CODIGO"));
    qryEtq_Campos.beforeInsert = [this](Dataset& ds) {
        // The layout is stored before the limit is checked, so a pending layout stays posted even
        // when the new field is then refused.
        if (qryEtiqueta.editingOrInserting()) qryEtiqueta.post();
        // The count is taken before the row is added, hence the >= : once kCamposEtiqueta rows are
        // there, the next one is stopped.
        if (ds.isOpen() && ds.recordCount() >= kCamposEtiqueta) throw pdv::db::Abort{};
    };
    qryEtq_Campos.onNewRecord = [this](Dataset& ds) {
        ds.setValue("CODIGO", Numerador(QStringLiteral("ETIQUETA_CAMPOS"), QStringLiteral("CODIGO")));
        ds.setValue("FK_ETIQUETAS", qryEtiqueta.value("CODIGO"));
    };
    qryEtq_Campos.beforePost = [](Dataset& ds) {
        // An unknown description gives an empty text, and then CAMPO keeps what it had. For a
        // known one CAMPO is derived again at each post, so the description PREÇO stores PR_VENDA.
        const QString campo = CampoEtiqueta(ds.text("DESCRICAO"));
        if (!campo.isEmpty()) ds.setValue("CAMPO", campo);
    };

    numerarNovo(qryIdiomas, QStringLiteral("IDIOMAS"));

    qrySped_Config.onNewRecord = [this](Dataset& ds) {
        ds.setValue("FK_EMPRESA", idEmpresa);
        ds.setValue("FK_USUARIO", idUsuario);
    };

    // Purchase-invoice items: the product list is read again with them; a
    // new item takes the group last chosen; an item whose description and
    // barcode both differ from the matched product's is marked for checking;
    // quantity = packages x units per package, unit price = item value /
    // quantity.
    QryXmlDetail.afterOpen = [this](Dataset&) {
        // Closed first so that the parameter is set on a closed query and the reopening reads the
        // rows of the current company.
        qryPesqProd.close();
        qryPesqProd.setParam(QStringLiteral("empresa"), idEmpresa);
        qryPesqProd.open();
    };
    // Works together with the afterPost below, which remembers the group of the last stored item
    // in vCodGrupo. A group already chosen is left alone.
    QryXmlDetail.afterEdit = [this](Dataset& ds) {
        if (ds.isNull("FK_GRUPO")) ds.setValue("FK_GRUPO", vCodGrupo);
    };
    QryXmlDetail.setRenumberOnConflict(QStringLiteral("CODIGO"));
    QryXmlDetail.beforePost = [this](Dataset& ds) {
        if (ds.inserting()) ds.setValue("CODIGO", Numerador(QStringLiteral("XML_DETAIL"), QStringLiteral("CODIGO")));
        // One match is enough to leave the item unmarked: a different description with the same
        // barcode gives N. Only when both differ does CHECAR become S.
        const bool confere = ds.text("DESCRICAO_LOCAL") != ds.text("VIRTUAL_DESCRICAO") && ds.text("CODBARRA") != ds.text("VIRTUAL_BARRA");
        ds.setValue("CHECAR", confere ? S : N);
    };
    QryXmlDetail.afterPost = [this](Dataset& ds) { vCodGrupo = ds.asInt("FK_GRUPO"); };
    // Shared by the two factors, so changing either one works out the total again. The price is
    // left to the QTD_TOTAL handler: 3 packages of 12 give 36, and a VL_ITEM of 72 then gives a
    // PRECO_S of 2.
    const auto total = [](Dataset& ds) { ds.setValue("QTD_TOTAL", ds.currency("EMBALAGEM").mul(ds.currency("QUANT_S"))); };
    QryXmlDetail.onFieldChange(QStringLiteral("QUANT_S"), total);
    QryXmlDetail.onFieldChange(QStringLiteral("EMBALAGEM"), total);
    QryXmlDetail.onFieldChange(QStringLiteral("QTD_TOTAL"), [](Dataset& ds) {
        const pdv::Currency qtd = ds.currency("QTD_TOTAL");
        // A zero or negative quantity leaves PRECO_S as it was, which also avoids a division by
        // zero.
        if (qtd > pdv::Currency()) ds.setValue("PRECO_S", ds.currency("VL_ITEM").div(qtd));
    });

    // The settlements follow the receivable or payable list when it opens.
    const auto liquidacoes = [](Dataset& detalhe) {
        return [&detalhe](Dataset& ds) {
            detalhe.close();
            // An empty list still reopens the detail, with the id -1 in place of a key, so that
            // the settlements of an earlier list do not stay on screen.
            detalhe.setParam(QStringLiteral("id"), ds.isEmpty() ? QVariant(-1) : ds.value("CODIGO"));
            detalhe.open();
        };
    };
    // The list and its dashboard counterpart share one detail dataset, so qryCRRecebimento follows
    // whichever of the two was opened last. The payables below work the same way.
    qryCR.afterOpen = liquidacoes(qryCRRecebimento);
    qryContasReceberDash.afterOpen = liquidacoes(qryCRRecebimento);
    qryCP.afterOpen = liquidacoes(qryCPPagamento);
    qryContasPagarDash.afterOpen = liquidacoes(qryCPPagamento);

    // A budget's items are read against the company's product list, read
    // again with them.
    qryItensO.beforeOpen = [this](Dataset&) {
        // This query takes the company in a parameter called id, whereas the lists below call it
        // empresa.
        qryProd.close();
        qryProd.setParam(QStringLiteral("id"), idEmpresa);
        qryProd.open();
    };
    // The product lists are of the current company; the group, unit and
    // supplier lists they show are read again with them.
    for (Dataset* lista : {&qryProdutos, &qryItensCad, &qryItensNegativo, &qryIBS})
        lista->beforeOpen = [this](Dataset& ds) {
            // One handler serves four lists and tells them apart by address; qryIBS is the one
            // that is not given the company parameter.
            if (&ds != &qryIBS) ds.setParam(QStringLiteral("empresa"), idEmpresa);
            // These three are shared by the four lists, so opening any of the lists moves them
            // back to a fresh read.
            for (Dataset* consulta : {&qryGrupo, &qryUnidade, &qryFornecedor}) {
                consulta->close();
                consulta->open();
            }
        };

    qryOrcamento.addCalcField(QStringLiteral("VIRTUAL_SITUACAO"));
    // The same mapping as for the accounts, with C for a cancelled budget added; other letters
    // show as empty.
    qryOrcamento.onCalcFields = [](Dataset& ds) {
        const QString s = ds.text("SITUACAO");
        ds.setValue("VIRTUAL_SITUACAO", s == QLatin1String("A")   ? QStringLiteral("ABERTO")
                                        : s == QLatin1String("F") ? QStringLiteral("FECHADO")
                                        : s == QLatin1String("C") ? QStringLiteral("CANCELADO")
                                                                  : QString());
    };

    qryMesas.addCalcField(QStringLiteral("VIRTUAL_SITUACAO"));
    qryMesas.addCalcField(QStringLiteral("VIRTUAL_MESA"));
    // Both texts are worked out from stored columns, so they are not to be edited directly; the
    // wording lives in SituacaoMesa() and RotuloMesa().
    qryMesas.onCalcFields = [](Dataset& ds) {
        ds.setValue("VIRTUAL_SITUACAO", SituacaoMesa(ds.text("SITUACAO")));
        ds.setValue("VIRTUAL_MESA", RotuloMesa(ds.text("DESCRICAO"), ds.asInt("CODIGO")));
    };
}

// Deletes the rows of all terminals, with no condition on company or name, and asks for no
// confirmation; that is up to the caller.
void TDados::LimpaTerminais()
{
    qryUpdate.setSQL(QStringLiteral("DELETE FROM VENDAS_TERMINAIS"));
    qryUpdate.execute();
    qryUpdate.close();
}

// Refuses a short activation code by throwing, with a message meant for the user. Blanks at the
// ends do not count: seven characters with a space on each side are refused, and so is an empty
// code. The code itself is not altered.
void TDados::qryConfigCODIGO_ATIVACAOValidate(const QString& codigo)
{
    if (codigo.trimmed().size() < 8)
        throw std::runtime_error("Tamanho do código de ativação não pode ter menos de oito caracteres!");
}

// Maps the description shown for a label field to its column. The match is exact, accents and
// capitals included, so "Preço" is not found although "PREÇO" is.
QString TDados::CampoEtiqueta(const QString& descricao)
{
    static const std::pair<const char*, const char*> campos[] = {
        {"CÓDIGO", "FK_PRODUTO"}, {"DESCRIÇÃO", "DESCRICAO"}, {"CÓDIGO DE BARRA", "CODBARRA"},
        {"REFERÊNCIA", "REFERENCIA"}, {"PREÇO", "PR_VENDA"}, {"PREÇO ATACADO", "PRECO_ATACADO"},
        {"UNIDADE", "UNIDADE"}, {"GRUPO", "GRUPO"}, {"LOCALIZAÇÃO", "LOCALIZACAO"},
    };
    for (const auto& [d, c] : campos)
        if (descricao == QString::fromUtf8(d)) return QString::fromLatin1(c);
    // Empty means unknown; the beforePost of qryEtq_Campos relies on this to leave CAMPO
    // untouched.
    return {};
}

// Copies the state of the chosen city into UF while the company is being edited. Outside an edit
// it does nothing, so merely moving between rows changes no data. ID_UF is brought in line
// separately, in the beforePost of qryEmpresa.
void TDados::qryEmpresaID_CIDADEChange()
{
    if (qryEmpresa.editingOrInserting()) qryEmpresa.setValue("UF", qryEmpresa.value("VIRTUAL_UF"));
}

}  // namespace pdv::core
