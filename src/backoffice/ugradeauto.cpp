/*
 * Writes a run of size variants for the product open in the product register, either as grade rows
 * under it or as new products copied from it. The dialog fills its colour and title from that
 * product when shown, and the button handler takes the settings from the widgets, then loops over
 * the sizes inside one transaction. Each pass inserts a numbered row, whose key also yields its
 * barcode, and then an opening adjustment for the stock. The dialog is accepted after the commit;
 * a refusal or an error leaves it open with its settings.
 */
#include "backoffice/ugradeauto.h"

#include "backoffice/uCadProduto.Codigos.h"
#include "backoffice/uCadProduto.h"
#include "core/Udados.h"
#include "platform/db/Transaction.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/ui/Modal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <stdexcept>

namespace pdv::backoffice {

using pdv::FromUtf8;

namespace {
// Columns a variant product copies from the open product, unchanged.
constexpr const char* kCopiados =
    "TIPO, ATIVO, REMEDIO, DESCRICAO, FABRICADO, UNIDADE, REFERENCIA, COMPOSICAO, CONTROLA_ESTOQUE_GRADE, COMBUSTIVEL, "
    "APLICACAO, PR_CUSTO2, PERC_CUSTO, PR_VENDA, PR_CUSTO, QTD_MIN, ESTOQUE_INICIAL, E_MEDIO, NCM, MARGEM, QTD_ATACADO, "
    "PR_CUSTO_ANTERIOR, PR_VENDA_ANTERIOR, ULT_COMPRA, ULT_COMPRA_ANTERIOR, EMPRESA, PRECO_ATACADO, CFOP, GRUPO, FK_MARCA, "
    "ULTFORN, ALIQ_ICM, PRECO_VARIAVEL, ALIQ_PIS, ALIQ_COF, ALIQ_IPI, CSTICMS, CSTE, CSTS, CSTIPI, CSOSN, COMISSAO, "
    "PAGA_COMISSAO, EFISCAL, DESCONTO, SERVICO, PRODUTO_PESADO, USA_TAB_PRECO, RESTAUTANTE, INTERNET, TEMPO_ESPERA, "
    "REDUCAO_BASE, FCP, INICIO_PROMOCAO, FIM_PROMOCAO, PRECO_PROMO_ATACADO, PRECO_PROMO_VAREJO";

// Stops the generation with a message meant for the user. The text is stored as UTF-8, because the
// handler at the end of btnGerarClick turns what() back with FromUtf8, as it does for database
// errors.
struct Parar : std::runtime_error {
    using std::runtime_error::runtime_error;
};
}  // namespace

// Builds the widgets and their starting values, with nothing read from the product yet: colour and
// description arrive in showEvent. Both references are kept, not copied, so the data module and
// the product form must outlive this dialog.
Tfrmgradeauto::Tfrmgradeauto(pdv::core::TDados& dados, TFrmCadProduto& produto, QWidget* parent)
    : Form(parent, QStringLiteral("frmgradeauto")), dados_(dados), produto_(produto)
{
    setWindowTitle(QStringLiteral("Gera Grade Automatico"));
    auto* root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("Grade Produtos Automatico"), this));
    lproduto = new QLabel(this);
    lproduto->setObjectName(QStringLiteral("lproduto"));
    root->addWidget(lproduto);
    auto* f = new QFormLayout;
    // One range serves the two sizes and the stock, so the opening stock per variant also lies
    // between 1 and 99 and cannot be zero.
    auto spin = [this](const char* nome, int v) {
        auto* s = new QSpinBox(this);
        s->setObjectName(QString::fromLatin1(nome));
        s->setRange(1, 99);
        s->setValue(v);
        return s;
    };
    JvSpinEdit1 = spin("JvSpinEdit1", 28);
    JvSpinEdit2 = spin("JvSpinEdit2", 39);
    JvSpinEdit3 = spin("JvSpinEdit3", 12);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    RadioGroup1 = new QComboBox(this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    // The captions double as the values: btnGerarClick compares the current text with "SIM" here
    // and with "Individual" below. Rewording an item without changing that comparison would
    // silently select the other branch.
    RadioGroup1->addItems({QStringLiteral("SIM"), QStringLiteral("NAO")});
    RadioGroup1->setCurrentIndex(1);
    RadioGroup2 = new QComboBox(this);
    RadioGroup2->setObjectName(QStringLiteral("RadioGroup2"));
    // No index is set, so the combo box starts on its first item, "Agrupado".
    RadioGroup2->addItems({QStringLiteral("Agrupado"), QStringLiteral("Individual")});
    RadioButton1 = new QCheckBox(FromUtf8("Perguntar o Tamanho  por Item (Nos casos de Confecção P/M/G/GG)"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    f->addRow(QStringLiteral("Tamanho Inicial  : "), JvSpinEdit1);
    f->addRow(QStringLiteral("Tamanho Final   :"), JvSpinEdit2);
    f->addRow(FromUtf8("Saldo Padrão     : "), JvSpinEdit3);
    f->addRow(QStringLiteral("Cor   "), Edit1);
    f->addRow(FromUtf8("Gerar Numeração Dupla ?"), RadioGroup1);
    f->addRow(QStringLiteral("Tipo Grade"), RadioGroup2);
    f->addRow(RadioButton1);
    root->addLayout(f);
    auto* b = new QHBoxLayout;
    btnGerar = new QPushButton(QStringLiteral("Gerar Grade"), this);
    btnGerar->setObjectName(QStringLiteral("btnGerar"));
    btnSair = new QPushButton(QStringLiteral(" Sair"), this);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    b->addWidget(btnGerar);
    b->addWidget(btnSair);
    root->addLayout(b);
    connect(btnGerar, &QPushButton::clicked, this, [this] { btnGerarClick(); });
    connect(btnSair, &QPushButton::clicked, this, [this] { reject(); });
}

// Runs at every showing, so a colour typed earlier is replaced by the product's own COR when the
// dialog is shown again.
void Tfrmgradeauto::showEvent(QShowEvent* e)
{
    Form::showEvent(e);
    Edit1->setText(produto_.qryProdutos.text(QStringLiteral("COR")));
    lproduto->setText(produto_.qryProdutos.text(QStringLiteral("DESCRICAO")));
}

// Asks about the parent's stock, checks the range, then writes everything in one go. It returns
// false, with the dialog still open, for an inverted range or an exception; true means that the
// commit went through.
bool Tfrmgradeauto::btnGerarClick()
{
    QApplication::processEvents();
    const bool zerarPai = pdv::ui::confirm(QStringLiteral("Deseja atualizar Saldo do Produto Pai ?"), this);
    // The settings are read once, before the loop, so every variant gets the same range, stock and
    // mode. Equal start and end sizes are accepted and give a single variant.
    const int inicial = JvSpinEdit1->value(), final_ = JvSpinEdit2->value(), saldo = JvSpinEdit3->value();
    const bool dupla = RadioGroup1->currentText() == QLatin1String("SIM");
    const bool individual = RadioGroup2->currentText() == QLatin1String("Individual");
    if (inicial > final_) {
        pdv::ui::showMessage(QStringLiteral("O tamanho inicial não pode ser maior que o tamanho final."),
                             pdv::ui::MsgKind::Warning, this);
        return false;
    }
    auto& db = dados_.Conexao;
    const auto& p = produto_.qryProdutos;
    const int pai = produto_.codigo();
    const QDate hoje = produto_.hoje();
    // Records an entry ('E') in ACERTA_ESTOQUE and leaves PRODUTO alone; whoever calls it sets the
    // stock itself. It has no transaction of its own, so it must run while tx is open to be undone
    // together with the variants.
    auto acerto = [&](int produto, int qtd, const QString& transacao) {
        dados_.InsereNumerado(QStringLiteral("ACERTA_ESTOQUE"), [&](int key) {
            db.execute(QStringLiteral("insert into ACERTA_ESTOQUE (CODIGO, DATA, FKPRODUTO, E_S, QTD_A, TRANSACAO) "
                                      "values (:k, :d, :p, 'E', :q, :t)"),
                       {{QStringLiteral("k"), key}, {QStringLiteral("d"), hoje}, {QStringLiteral("p"), produto},
                        {QStringLiteral("q"), qtd}, {QStringLiteral("t"), transacao}});
        });
    };
    try {
        pdv::db::Transaction tx(db);
        // Zeroing the parent leaves a trace: an adjustment of quantity 0 goes in beside the
        // update. It happens before the loop, so the adjustments of the variants come after it.
        if (zerarPai) {
            acerto(pai, 0, FromUtf8("IMPLANTAÇÃO DE SALDO"));
            db.execute(QStringLiteral("update PRODUTO set QTD_ATUAL = 0 where CODIGO = :c"), {{QStringLiteral("c"), pai}});
        }
        for (int n = inicial; n <= final_; ++n) {
            // With the default range, 28 to 39, the loop makes 12 variants. Size 28 is labelled
            // "28" in plain numbering and "28/29" in double numbering.
            const QString tam = dupla ? QStringLiteral("%1/%2").arg(n).arg(n + 1) : QString::number(n);
            if (!individual) {
                // The computed size is offered as the starting text, and cancelling the question
                // falls back to it, so a cancel skips neither the row nor the rest of the run.
                QString tamanho = tam;
                if (RadioButton1->isChecked())
                    tamanho = pdv::ui::inputText(QStringLiteral("TAMANHO/MEDIDA"), QStringLiteral("Informe Tamanho/Medida :"),
                                                 tam, false, this)
                                  .value_or(tam);
                // Price, wholesale price and description come from the product form's qryProdutos,
                // not from a fresh read of PRODUTO. The row's barcode is derived from its own key,
                // which is why it can be built only inside this callback.
                dados_.InsereNumerado(QStringLiteral("PRODUTO_GRADE"), [&](int key) {
                    db.execute(QStringLiteral("insert into PRODUTO_GRADE (CODIGO, FK_PRODUTO, PRECO, PRECO_ATACADO, DESCRICAO, "
                                              "COR, TAMANHO, QTD, CODBARRAS) values (:k, :p, :pr, :pa, :d, :c, :t, :q, :b)"),
                               {{QStringLiteral("k"), key}, {QStringLiteral("p"), pai},
                                {QStringLiteral("pr"), p.value(QStringLiteral("PR_VENDA"))},
                                {QStringLiteral("pa"), p.value(QStringLiteral("PRECO_ATACADO"))},
                                {QStringLiteral("d"), p.text(QStringLiteral("DESCRICAO")).left(40)},
                                {QStringLiteral("c"), Edit1->text().trimmed()}, {QStringLiteral("t"), tamanho.left(15)},
                                {QStringLiteral("q"), saldo}, {QStringLiteral("b"), GeraEANGrade(key)}});
                });
                acerto(pai, saldo, FromUtf8("IMPLANTAÇÃO DE SALDO GRADE"));
            } else {
                // Here the question starts blank and a cancel gives an empty measure, unlike the
                // grouped branch, where the computed size is kept.
                QString medidas;
                if (RadioButton1->isChecked())
                    medidas = pdv::ui::inputText(QStringLiteral("TAMHNO/MEDIDA"), QStringLiteral("Informe Tamanho/Medida :"),
                                                 QString(), false, this)
                                  .value_or(QString());
                else
                    medidas = tam;
                // The new product's code is kept because its opening adjustment below must point
                // at the copy and not at the parent.
                const int novo = dados_.InsereNumerado(QStringLiteral("PRODUTO"), [&](int key) {
                    const QString barra = GeraEANGrade(key);
                    // The "7898888" range is shared with the variant rows: a
                    // number already in use would sell two articles as one.
                    const int usado =
                        db.scalar(QStringLiteral("select (select count(*) from PRODUTO where CODBARRA = :b) + "
                                                 "(select count(*) from PRODUTO_GRADE where CODBARRAS = :b) from RDB$DATABASE"),
                                  {{QStringLiteral("b"), barra}})
                            .toInt();
                    // Throwing from inside the callback leaves the whole try block, so variants
                    // already inserted in earlier passes are dropped too.
                    if (usado > 0)
                        throw Parar(FromUtf8("O código de barras %1 já é usado por outro produto ou grade: nada foi gerado.")
                                        .arg(barra)
                                        .toStdString());
                    // The column list replaces both %1 marks, which keeps the insert and select
                    // lists in the same order. Columns that must differ from the parent are given
                    // as parameters ahead of it and must stay out of kCopiados, or they would
                    // appear twice. GRADE is set to 'N', so the copy does not carry the parent's
                    // value.
                    db.execute(QStringLiteral("insert into PRODUTO (CODIGO, MEDIDAS, GRADE, QTD_ATUAL, DT_CADASTRO, CODBARRA, %1) "
                                              "select :k, :m, 'N', :q, :d, :b, %1 from PRODUTO where CODIGO = :pai")
                                   .arg(QLatin1String(kCopiados)),
                               {{QStringLiteral("k"), key}, {QStringLiteral("m"), medidas.left(70)}, {QStringLiteral("q"), saldo},
                                {QStringLiteral("d"), hoje}, {QStringLiteral("b"), barra}, {QStringLiteral("pai"), pai}});
                });
                acerto(novo, saldo, FromUtf8("IMPLANTAÇÃO DE SALDO GRADE"));
            }
        }
        tx.commit();
    } catch (const std::exception& e) {
        // By now tx has gone out of scope, since it lives in the try block, so the transaction is
        // no longer held while the message waits for the user.
        pdv::ui::showError(FromUtf8(e.what()), this);
        return false;
    }
    accept();
    return true;
}

}  // namespace pdv::backoffice
