#pragma once
// TFrmCadProduto: the product register ("Cadastro de Produtos"), the modal
// form in which one PRODUTO row is created or edited, with its satellites:
// composition, variant and batch rows, price-table values, price history and
// the products sharing its reference; it also feeds the label queue.
//
// The caller opens it as the sale screen does:
//   TFrmCadProduto f(dados);
//   f.qryProdutos.close(); f.qryProdutos.setParam("id", codigo); f.qryProdutos.open();
//   f.qryProdutos.edit();            // or, for a new product: id -1 and append()
//   pdv::ui::execModal(f);
// After a successful save codigoGravado() holds the product's code; after a
// close without saving it is 0.
//
// Every save is one transaction: the product row, its initial-stock
// adjustment and its price-history row stand or fall together.

#include "platform/db/Dataset.h"
#include "platform/money/currency.h"
#include "platform/ui/Form.h"
#include "backoffice/ServicosRetaguarda.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace pdv::core {
class TDados;
}
namespace pdv::ui {
class GradeDataset;
}

namespace pdv::backoffice {

class TFrmCadProduto : public pdv::ui::Form {
public:
    // servicos: handed to the people register and the stock history it opens.
    explicit TFrmCadProduto(pdv::core::TDados& dados, QWidget* parent = nullptr, ServicosRetaguarda servicos = {});
    ~TFrmCadProduto() override;

    // The edited row: PRODUTO with the group's and the brand's descriptions.
    pdv::db::Dataset qryProdutos;
    // Satellites of the product (parameter :id = the product's code).
    pdv::db::Dataset qryComposicao;  // PRODUTO_COMPOSICAO + component's DESC_PRODUTO, CUSTO_PRODUTO
    pdv::db::Dataset qryGrade;       // PRODUTO_GRADE
    pdv::db::Dataset qryTabPreco;    // TABELA_PRECO_PROD_DETALHE + DESC_TABELA
    pdv::db::Dataset qryUltimosPrecos;  // PROD_ULTIMOS_PRECOS
    pdv::db::Dataset qryReferencias;    // active products with the same reference

    QString vOperacao;        // "NOVO" / "ALTERAR" while posting
    Currency rUltimoPreco;    // sale price when the form was shown
    bool colunaSeleciona = false;

    // Controls (component names of the form).
    QLineEdit *edtDescricao, *edtCodBarra, *edtCodBarraAtacado, *edtReferencia, *edtMedidas, *edtCor;
    QLineEdit *edtPrCusto, *edtCustoMedio, *edtMargem, *edtPrVenda, *DBEdit24, *edtQtdMin, *edtQtdAtual;
    QLineEdit *edtNCM, *edtCEST, *edtCSTICMS, *edtCFOP, *edtPrefixoBalanca, *edtGLP, *edtGNN, *edtGNI;
    QComboBox *cbGrupo, *cbMarca, *cbUnidade, *cbTipo, *cbNCM;  // cbNCM: 8-digit codes of IBPT
    // Tax page: the codes beside their reference lists (choosing in a list
    // writes the code; the code can always be typed).
    QLineEdit *edtCodBeneficio, *edtMotivoDesoneracao, *edtAliqIcm, *edtOrigem, *edtCfopExterno, *edtCstExterno,
        *edtCsosn, *edtCsosnExterno, *edtAliqIcmsExterno, *edtCstE, *edtCstS, *edtAliqPis, *edtAliqCof, *edtCstIpi,
        *edtAliqIpi, *edtFcp, *edtMva, *edtReducaoBase, *edtCClassTrib;
    QComboBox *cbCSOSN, *cbMotivoDesoneracao, *cbCstE, *cbCstS, *cbCstIpi, *cbCClassTrib, *cbCClassTribNome,
        *cbCClassTribCst;
    QCheckBox* chkMonofasica;
    // "Reforma Tributaria", "Promocao", "Combustivel" and the nutrition table of "Balança".
    QLineEdit *edtCstCbs, *edtCstIbs, *edtCstIs, *edtAliqIbsUf, *edtAliqIbsMun, *edtAliqIs, *edtRedIbs, *edtDifIbs,
        *edtCredPresCbs, *edtCredPresIbs, *edtVigenciaIni, *edtVigenciaFim, *edtObsReforma, *edtAliqEfetivaCbs;
    QCheckBox* chkImportado;
    QLineEdit *edtPromoVarejo, *edtPromoAtacado, *edtInicioPromocao, *edtFimPromocao, *edtQtdAtacado, *edtPrecoAtacado;
    QLineEdit *edtANP, *edtPesoLiq, *edtAdRem;
    QLineEdit *edtValidadeBal, *edtCalorias, *edtProteinas, *edtCarboidratos, *edtGorduras, *edtSodio, *edtGorduraSat,
        *edtGorduraTrans, *edtFibras, *edtPorcao, *edtMedidaCaseira;
    QPushButton *btnLimpaPromocao, *btnValidadeIndefinida, *btnUsarFotoRef;
    QCheckBox *DBCheckBox_GradeLote, *DBCheckBox_Composicao, *chkProdutoPesado, *chkCombustivel, *chkUsaTabPreco,
        *chkAtivo, *chkRemedio, *chkControlaEstoqueGrade;
    // "Fabricado" (FABRICADO), "Produto + 18" (REMEDIO, beside "Medicamento")
    // and "Adicional " (TEMPO_ESPERA: ticked for 0, unticked for 1).
    QCheckBox *chkFabricado, *chkMaior18, *chkAdicional;
    // "Serviço", "Paga Comissão", "Permite Venda", "Preço Variavel", "Mostrar
    // no App", "Usar na IMEI", "Integrar e-commerce", "Pedir na Cozinha".
    QCheckBox *chkServico, *chkPagaComissao, *chkEfiscal, *chkPrecoVariavel, *chkRestaurante, *chkUsaImei, *chkInternet,
        *chkImpCoz;
    // General area: commission percentage, net and gross weight, the touch
    // screen's order, the last supplier and the company.
    QLineEdit *edtComissao, *edtPesoL, *edtPesoB;
    QComboBox *cbOrdemTouch, *cbUltForn, *cbEmpresa;
    // Page "Adicionais": location, application/details and the group
    // "Medicamento" (enabled while the product is a medicine).
    QLineEdit *edtLocalizacao, *edtAplicacao;
    QComboBox* cbPrincipio;
    QGroupBox* grpMedicamento;
    QLabel *Dtcadastro, *lblCodigo, *lblTotalCusto;
    // Page "Parametros": last purchase, stock then ("previous/current") and
    // days in stock, each with its help icon.
    QLabel *lblUltCompra, *lblEstoqueUltCompra, *lblTempoEstocagem;
    QPushButton *btnGravar, *btnSair, *btnMovimentacao, *btnEtiquetas, *btnGrupo, *btnMarca, *btnUnidade,
        *btnPrincipio, *btnFornecedor, *btnGerarAutomatico, *btnNCM, *btnGTIN, *btnImagem, *btnLimparImagem,
        *btnGoogleImagens, *btnMovManual, *btnEtiquetasGrade;
    QTabWidget* PageControl1;
    QTableView *gridComposicao, *gridGrade, *gridTabPreco;
    // Pages "Ultimos Preços" and "Referencias Iguais": read-only.
    QTableView *gridUltimosPrecos = nullptr, *gridReferencias = nullptr;

    // --- handlers -------------------------------------------------------
    // Opens the row; at a terminal whose database login may not change the
    // products (see somenteLeitura()) it says so and shows them read-only.
    void FormShow();
    // This terminal only reads the register: nothing of the product is
    // written from the form (its stock may still leave by the manual
    // movement's exit kinds).
    bool somenteLeitura() const { return somenteLeitura_; }
    // Save ("F5 | Salvar"): the checks in order; any refusal keeps the row
    // in edit and writes nothing. True when the product was stored.
    bool cxGravarClick();
    // "ESC | Sair" (asks when there are unsaved changes).
    void btnSairClick();
    // Price arithmetic on leaving the fields (two decimals, halves away from zero).
    void PrecoCustoExit();
    void MargemExit();
    void PrecoVendaExit();
    void CodBarraExit();
    void CodBarraAtacadoExit();
    void ReferenciaExit();
    void EstoqueInicialExit();
    void ProdutoPesadoClick();
    void Gera_prefixo();
    // Pickers of the small registers and the new-supplier button.
    void btnGrupoClick();
    void btnMarcaClick();
    void btnUnidadeClick();
    void btnPrincipioClick();
    void btnFornecedorClick();
    void btnMovimentacaoClick();
    // The manual stock movement of the product shown; the row is read again
    // afterwards (stock, cost and price changed underneath it).
    void btnMovManualClick();
    // "F5 | Etiquetas": the product into the label queue, then a label form.
    void btnEtiquetasClick();
    // "Etiquetas" of the grade page: the grade rows into the layout form.
    void btnEtiquetasGradeClick();
    void btnGerarAutomaticoClick();
    // NCM: the button beside the field (wait window, then the chain), the
    // prediction chain (description, barcode, box barcode while the NCM is
    // unknown; also run on leaving the description), one prediction request
    // and the check against the portal's table (offered, not called).
    void btnNCMClick();
    void verifica_ncm();
    // Leaving the description: a gift card ("*GIFT-CARD*") says what it
    // is and turns off the boxes that do not apply to it; then the NCM chain.
    void DescricaoExit();
    void CadeiaNCM();
    void ObterNCMProduto(const QString& texto);
    // True when the NCM table lists the code (errors reach the caller).
    bool ConfereNCM(const QString& ncm);
    // GTIN catalogue: the button (btnConsClick), the end step on the user
    // interface thread, the answer applied to the row, and the picture from
    // the cache or downloaded off the user-interface thread (true: shown from
    // the cache).
    void btnGTINClick();
    void btnConsClick() { btnGTINClick(); }
    void FimConsultaGTIN(bool sucesso, const std::string& resposta, const QString& erro, const QString& gtin);
    void AplicaDadosGTIN(const std::string& resposta, const QString& gtin);
    bool ObterImagemProduto(const QString& endereco, const QString& gtin);
    // Requests and downloads still running (tests wait on it).
    int trabalhosEmCurso() const { return trabalhos_; }
    // Picture cache folder (default: "imgProdutos" beside the executable).
    QString pastaImagens;
    // The hidden log of the prediction requests.
    QPlainTextEdit* memolog = nullptr;
    QLabel* imgFoto = nullptr;
    // Pictures: from a file (any format the dialog offers, read by its
    // content), cleared, and the web image search of the description.
    void ImagemClick();
    void btnLimparImagemClick();
    void btnGoogleImagensClick();
    // "Usar Foto Ref.": the picture to every product of the same reference.
    void btnUsarFotoRefClick();
    // Promotion: clear it (posted at once) or make it run without end.
    void btnLimpaPromocaoClick();
    void btnValidadeIndefinidaClick();
    // The small "i" icons: the notice of each (keys of ajudas()).
    void MostraAjuda(const QString& icone);
    static const QList<QPair<QString, QString>>& ajudas();
    // Opens an address in the system's browser (tests record it).

    // --- satellites -----------------------------------------------------
    void ExcluiGrade();
    void AtualizaTotalCusto();
    Currency totalCusto() const { return totalCusto_; }
    // Composition: one component row (posted with the product's new cost in
    // one transaction), and the removal of one.
    void IncluiComposicao(int idProduto, Currency quantidade);
    void ExcluiComposicao(int linha);
    // Variant or batch row (blank barcode: the internal one of its key).
    void IncluiGrade(const QString& descricao, const QString& cor, const QString& tamanho, Currency qtd,
                     Currency preco, const QString& codBarras = {});
    // "Gerar Lote Produto" of the grade grid's menu.
    void GerarLoteProduto();
    // One cell of a grade row edited in the grid, written at once (a blank
    // barcode becomes the row's internal one); the text to show, or nothing
    // after a message when the value is refused.
    std::optional<QString> AlteraGrade(int linha, const QString& campo, const QString& texto);
    // "Total:" of the grade page: the sum of the rows' quantities.
    void AtualizaTotalGrade();
    Currency totalGrade() const { return totalGrade_; }
    QLabel* lblTotalGrade = nullptr;
    // The delete icon of a grade row: asks, then deletes it.
    void ExcluiGradeLinha(int linha);
    // Price-table values: "Novo", "Editar", "Gravar", "Delete", "Cancelar".
    // The value being written is edited beside the "Tabela de Preço" lookup.
    void btnNovoTabClick();
    void btnEditarTabClick();
    bool btnGravarTabClick();
    void btnDeleteTabClick();
    void btnCancelarTabClick();
    enum class EstadoTab { Fechado, Navegando, Inserindo, Editando };
    EstadoTab estadoTab() const;
    // A new value of a table in one go: "Novo" (unless one is pending),
    // the table and the figures, "Gravar".
    bool GravaTabPreco(int tabela, Currency valor, Currency fator);
    QLineEdit *edtValorTabela = nullptr, *edtFatorTabela = nullptr;
    QPushButton *btnNovoTab = nullptr, *btnEditarTab = nullptr, *btnGravarTab = nullptr, *btnDeleteTab = nullptr,
                *btnCancelarTab = nullptr;
    void incluir_etiquetas();

    // The date "Gerar Lote" and the initial stock use (tests set it).
    std::function<QDate()> hoje;
    // The row's code as a whole number (0 when none).
    int codigo() const;
    // The product's code after a successful save; 0 after a close without one.
    int codigoGravado() const { return codigoGravado_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool somenteLeitura_ = false;
    void bloqueiaEdicao();
    struct Vinculo {
        QWidget* w;
        QString campo;
        // Inteiro: an empty text stores null; Data: dd/mm/yyyy, empty stores null.
        enum Tipo { Texto, Numero, Flag, Lista, Inteiro, Data } tipo;
        int decimais = 2;
    };
    void criarTela();
    QLineEdit* edit(const char* nome, const QString& campo, Vinculo::Tipo tipo = Vinculo::Texto, int dec = 2);
    QCheckBox* check(const char* nome, const QString& rotulo, const QString& campo);
    // A reference list beside a code edit: choosing a row writes its code.
    QComboBox* listaDoCodigo(const char* nome, QLineEdit* codigo);
    void ligarEventos();
    void paraTela();
    void daTela(QWidget* w);
    void daTelaTudo();
    bool editando() const;
    void abrirSatelites();
    void carregarListas();
    void carregarFornecedores();
    void carregarTabelasPreco();
    void postarProduto();  // inside the caller's transaction
    void antesDePostar();
    void depoisDePostar();
    void atualizarAbas();
    void aviso(const QString& titulo, const QString& texto);
    bool existeOutro(const QString& coluna, const QString& valor, QString* descricao);
    Currency valorEmpresa(const char* coluna) const;

    pdv::core::TDados& dados_;
    ServicosRetaguarda servicos_;
    QHash<QWidget*, Vinculo> vinculos_;
    QList<QWidget*> ordem_;
    pdv::ui::GradeDataset *gComp_ = nullptr, *gGrade_ = nullptr, *gTab_ = nullptr, *gUltimos_ = nullptr, *gRefs_ = nullptr;
    QComboBox* cbTabelaPreco_ = nullptr;
    void atualizarBotoesTab();
    EstadoTab estadoTab_ = EstadoTab::Navegando;
    int tabEditada_ = 0;  // CODIGO of the value being edited
    Currency totalCusto_, totalGrade_;
    QHash<QComboBox*, QLineEdit*> listasDeCodigo_;
    void criarTelaServicos();
    // The row's picture; without one, "indisponivel.png" of the picture
    // folder (an empty box when the folder has none).
    void mostrarFoto();
    void mostrarIndisponivel();
    void mostrarImagem(const QImage& img);
    int trabalhos_ = 0;
    bool fechando_ = false;
    bool salvou_ = false;
    int codigoGravado_ = 0;
};

}  // namespace pdv::backoffice
