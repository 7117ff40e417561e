/*
 * Adds or edits a customer in PESSOA through a short form, with the address optionally filled from
 * a postal code search. Abre loads a row or falls back to Insere, and estado_ records which of the
 * two applies, so that cxGravarClick knows whether to insert or update. Both ways of saving take
 * their columns from valores(); an insert adds the defaults held in novos_. The dynamic property
 * "municipio" carries the city's name for cases where the list has no matching entry, and
 * codigoGravado gives the opener the saved key.
 */
#include "sale/uCadPessoaRapido.h"

#include "core/Udados.Consultas.h"
#include "core/Udados.Valores.h"
#include "core/Udados.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/ui/Modal.h"
#include "platform/net/ConsultaCep.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pdv::sale {

namespace {

// The widget belongs to pai, so Qt deletes it with the form. The length limit counts characters
// and applies to typing as well as to setText.
QLineEdit* campo(QWidget* pai, const char* nome, int tamanho, bool maiusculas = true)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setMaxLength(tamanho);
    if (maiusculas)
        pdv::ui::maiusculasAoDigitar(e);
    return e;
}

// The boxes are matched against these texts with findText, so a state stored in another form
// leaves the box without a choice.
const char* const kUfs[] = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                            "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};

}  // namespace

TfrmCadPessoaRapido::TfrmCadPessoaRapido(pdv::core::TDados& dados, pdv::net::ConsultaCep* cep, QWidget* owner)
    : pdv::ui::Form(owner, QStringLiteral("frmCadPessoaRapido")), dados_(dados), cep_(cep)
{
    setWindowTitle(QStringLiteral("Cadastro de Cliente"));
    setEnterAsTab(true);
    auto* l = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    DBEdit1 = campo(this, "DBEdit1", 10, false);
    // Shown only, but saving reads the key back from this field: it is the row an update writes
    // to, and an empty text counts as 0.
    DBEdit1->setReadOnly(true);
    DBEdit1->setFocusPolicy(Qt::NoFocus);
    DBEdit2 = campo(this, "DBEdit2", 100);
    DBEdit22 = campo(this, "DBEdit22", 50);
    DBEdit5 = campo(this, "DBEdit5", 8);
    // The part after the semicolon sets the character shown for places not yet filled; text()
    // leaves those out.
    DBEdit5->setInputMask(QStringLiteral("99999999;_"));
    btnCEP = new QPushButton(QStringLiteral("..."), this);
    btnCEP->setObjectName(QStringLiteral("btnCEP"));
    btnCEP->setFocusPolicy(Qt::NoFocus);
    DBEdit3 = campo(this, "DBEdit3", 50);
    // Tab passes over the street and, further down, the city code, because the postal code search
    // or the city list fills them. A click still lets the user type there.
    DBEdit3->setFocusPolicy(Qt::ClickFocus);
    DBEdit7 = campo(this, "DBEdit7", 10);
    DBEdit4 = campo(this, "DBEdit4", 35);
    DBEdit9 = campo(this, "DBEdit9", 50);
    DBLookupComboboxEh1 = new QComboBox(this);
    DBLookupComboboxEh1->setObjectName(QStringLiteral("DBLookupComboboxEh1"));
    DBLookupComboboxEh1->setMinimumWidth(260);
    DBEdit6 = campo(this, "DBEdit6", 10, false);
    DBEdit6->setFocusPolicy(Qt::ClickFocus);
    DBComboBoxEh1 = new QComboBox(this);
    DBComboBoxEh1->setObjectName(QStringLiteral("DBComboBoxEh1"));
    for (const char* uf : kUfs) DBComboBoxEh1->addItem(QString::fromLatin1(uf));
    DBEdit8 = campo(this, "DBEdit8", 16, false);
    // The mask's brackets, space and dash are part of text(), so valores() strips them: (00)9
    // 0000-0000 is stored as 00900000000.
    DBEdit8->setInputMask(QStringLiteral("(99)9 9999-9999;_"));
    int r = 0;
    // Each call takes the next grid row, so the order of the calls is the order on screen. An
    // extra widget shares the cell, with the field taking the spare width.
    const auto linha = [&](const char* rotulo, QWidget* w, QWidget* extra = nullptr) {
        g->addWidget(new QLabel(FromUtf8(rotulo), this), r, 0);
        if (extra) {
            auto* h = new QHBoxLayout;
            h->addWidget(w, 1);
            h->addWidget(extra);
            g->addLayout(h, r, 1);
        } else {
            g->addWidget(w, r, 1);
        }
        ++r;
    };
    linha("Código", DBEdit1);
    linha("Nome", DBEdit2);
    linha("Apelido", DBEdit22);
    linha("F2 | CEP", DBEdit5, btnCEP);
    linha("Endereço", DBEdit3);
    linha("Número", DBEdit7);
    linha("Bairro", DBEdit4);
    linha("Complemento", DBEdit9);
    linha("Cidade", DBLookupComboboxEh1, DBEdit6);
    linha("UF", DBComboBoxEh1);
    linha("Celular", DBEdit8);
    l->addLayout(g);
    auto* lb = new QHBoxLayout;
    cxGravar = new QPushButton(QStringLiteral("F5 | Salvar"), this);
    cxGravar->setObjectName(QStringLiteral("cxGravar"));
    cxSair = new QPushButton(QStringLiteral("ESC | Sair"), this);
    cxSair->setObjectName(QStringLiteral("cxSair"));
    // Enter moves between fields in this form, so the buttons must not react to it as defaults.
    // Without focus of their own, a click on them also leaves the caret in the field being edited,
    // which cxGravarClick has to allow for.
    for (auto* b : {cxGravar, cxSair}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
    }
    lb->addStretch();
    lb->addWidget(cxGravar);
    lb->addWidget(cxSair);
    l->addLayout(lb);
    // The chain leaves out DBEdit3 and DBEdit6, the two fields that take focus only by a click.
    setTabOrder(DBEdit2, DBEdit22);
    setTabOrder(DBEdit22, DBEdit5);
    setTabOrder(DBEdit5, DBEdit7);
    setTabOrder(DBEdit7, DBEdit4);
    setTabOrder(DBEdit4, DBEdit9);
    setTabOrder(DBEdit9, DBLookupComboboxEh1);
    setTabOrder(DBLookupComboboxEh1, DBComboBoxEh1);
    setTabOrder(DBComboBoxEh1, DBEdit8);
    connect(cxGravar, &QPushButton::clicked, this, [this] { cxGravarClick(); });
    connect(cxSair, &QPushButton::clicked, this, [this] { cxSairClick(); });
    connect(btnCEP, &QPushButton::clicked, this, [this] { btnCEPClick(); });
    connect(DBEdit22, &QLineEdit::editingFinished, this, [this] { DBEdit22Exit(); });
    // activated is sent when the user picks an entry, not when code calls setCurrentIndex, so
    // loading a record does not overwrite the code in DBEdit6.
    connect(DBLookupComboboxEh1, &QComboBox::activated, this, [this] {
        // The chosen city's code and name.
        DBEdit6->setText(DBLookupComboboxEh1->currentData().toString());
    });
    // Comes last in the constructor because the box must exist, and before Abre or Insere can run,
    // since both select a city from the filled list.
    carregaCidades();
}

// The label is the name and the state joined by " - ", and valores() splits it at that same
// separator; the two must change together.
void TfrmCadPessoaRapido::carregaCidades()
{
    DBLookupComboboxEh1->clear();
    pdv::db::Query q(dados_.Conexao, QStringLiteral("select CODIGO, NOME, UF from CIDADE order by NOME"));
    for (q.open(); !q.eof(); q.next())
        DBLookupComboboxEh1->addItem(q.text(QStringLiteral("NOME")) + QStringLiteral(" - ") + q.text(QStringLiteral("UF")),
                                     q.asInt(QStringLiteral("CODIGO")));
    // Qt selects the first entry when an empty box is filled, so the choice is taken back here.
    DBLookupComboboxEh1->setCurrentIndex(-1);
}

void TfrmCadPessoaRapido::FormShow() { DBEdit2->setFocus(); }

// A code that has no row is not an error: the form opens for a new customer instead.
void TfrmCadPessoaRapido::Abre(int codigo)
{
    pdv::db::Query q(dados_.Conexao, QStringLiteral("select * from PESSOA where CODIGO = :codigo"));
    q.setParam(QStringLiteral("codigo"), codigo);
    q.open();
    if (q.eof()) {
        Insere();
        return;
    }
    estado_ = Estado::Edita;
    // The defaults belong to new rows only and must not linger from an earlier insert.
    novos_.clear();
    DBEdit1->setText(q.text(QStringLiteral("CODIGO")));
    DBEdit2->setText(q.text(QStringLiteral("RAZAO")));
    DBEdit22->setText(q.text(QStringLiteral("FANTASIA")));
    DBEdit5->setText(q.text(QStringLiteral("CEP")));
    DBEdit3->setText(q.text(QStringLiteral("ENDERECO")));
    DBEdit7->setText(q.text(QStringLiteral("NUMERO")));
    DBEdit4->setText(q.text(QStringLiteral("BAIRRO")));
    DBEdit9->setText(q.text(QStringLiteral("COMPLEMENTO")));
    DBEdit6->setText(q.text(QStringLiteral("CODMUN")));
    // A city missing from the list leaves the box empty, while DBEdit6 still holds its code.
    DBLookupComboboxEh1->setCurrentIndex(DBLookupComboboxEh1->findData(q.asInt(QStringLiteral("CODMUN"))));
    DBComboBoxEh1->setCurrentIndex(DBComboBoxEh1->findText(q.text(QStringLiteral("UF"))));
    DBEdit8->setText(q.text(QStringLiteral("CELULAR1")));
    // Keeps the stored city name, so that saving a record whose city is not in the list does not
    // blank it.
    setProperty("municipio", q.text(QStringLiteral("MUNICIPIO")));
}

// The text fields are emptied before the defaults are set, since qryPessoasNewRecord fills the
// city code again. The two boxes need no clearing here because it sets them as well.
void TfrmCadPessoaRapido::Insere()
{
    estado_ = Estado::Insere;
    for (auto* e : {DBEdit1, DBEdit2, DBEdit22, DBEdit5, DBEdit3, DBEdit7, DBEdit4, DBEdit9, DBEdit6, DBEdit8}) e->clear();
    qryPessoasNewRecord();
}

// A new customer starts with the state and city of the company's own record, and with fixed values
// for columns the form does not show.
void TfrmCadPessoaRapido::qryPessoasNewRecord()
{
    QString uf, cidade;
    int idCidade = 0;
    {
        pdv::db::Query q(dados_.Conexao, QStringLiteral("select UF, CIDADE, ID_CIDADE from EMPRESA where CODIGO = :e"));
        q.setParam(QStringLiteral("e"), dados_.idEmpresa);
        q.open();
        if (!q.eof()) {
            uf = q.text(QStringLiteral("UF"));
            cidade = q.text(QStringLiteral("CIDADE"));
            idCidade = q.asInt(QStringLiteral("ID_CIDADE"));
        }
    }
    // Kept aside until saving, when the typed values are laid over them. A key here must be a
    // column of PESSOA, as the insert is built from the keys.
    novos_ = {{QStringLiteral("TIPO"), FromUtf8("FÍSICA")},
              {QStringLiteral("CNPJ"), QStringLiteral("000.000.000-00")},
              {QStringLiteral("IE"), QString()},
              {QStringLiteral("EMPRESA"), dados_.idEmpresa},
              {QStringLiteral("ATIVO"), QStringLiteral("S")},
              {QStringLiteral("CLI"), QStringLiteral("S")},
              {QStringLiteral("ISENTO"), QStringLiteral("2")},
              {QStringLiteral("LIMITE"), 0},
              {QStringLiteral("SALARIO"), 0},
              {QStringLiteral("DT_CADASTRO"), QDate::currentDate()}};
    for (const char* n : {"FORN", "FAB", "FUN", "ADM", "CCF", "SPC", "TRAN", "FATURA", "CHEQUE"})
        novos_.insert(QString::fromLatin1(n), QStringLiteral("N"));
    DBComboBoxEh1->setCurrentIndex(DBComboBoxEh1->findText(uf));
    // No city is shown as an empty text rather than 0.
    DBEdit6->setText(idCidade > 0 ? QString::number(idCidade) : QString());
    DBLookupComboboxEh1->setCurrentIndex(DBLookupComboboxEh1->findData(idCidade));
    setProperty("municipio", cidade);
}

// Turns the form into column values, the same map for insert and update. The city name comes from
// the list only while its code equals the one in DBEdit6. If the list stands on code 10 and
// someone types 20, the name in the property is used.
QVariantMap TfrmCadPessoaRapido::valores() const
{
    QString municipio = property("municipio").toString();
    if (DBLookupComboboxEh1->currentIndex() >= 0 &&
        DBLookupComboboxEh1->currentData().toString() == DBEdit6->text().trimmed())
        municipio = DBLookupComboboxEh1->currentText().section(QStringLiteral(" - "), 0, 0);
    // The keys go straight into the SQL as column and parameter names. An empty city code becomes
    // 0, and the postal code keeps its digits only.
    return {{QStringLiteral("RAZAO"), DBEdit2->text().trimmed()},
            {QStringLiteral("FANTASIA"), DBEdit22->text().trimmed()},
            {QStringLiteral("CEP"), pdv::core::SoNumero(DBEdit5->text())},
            {QStringLiteral("ENDERECO"), DBEdit3->text().trimmed()},
            {QStringLiteral("NUMERO"), DBEdit7->text().trimmed()},
            {QStringLiteral("BAIRRO"), DBEdit4->text().trimmed()},
            {QStringLiteral("COMPLEMENTO"), DBEdit9->text().trimmed()},
            {QStringLiteral("CODMUN"), DBEdit6->text().trimmed().toInt()},
            {QStringLiteral("MUNICIPIO"), municipio.trimmed()},
            {QStringLiteral("UF"), DBComboBoxEh1->currentText().trimmed()},
            // Kept without the mask's literals.
            {QStringLiteral("CELULAR1"), pdv::core::SoNumero(DBEdit8->text())}};
}

// A nickname left empty, or holding only spaces, takes the customer's name. It runs on leaving the
// field and once more before saving.
void TfrmCadPessoaRapido::DBEdit22Exit()
{
    if (editando() && DBEdit22->text().trimmed().isEmpty()) DBEdit22->setText(DBEdit2->text());
}

// Checks for a repeated name, then for missing fields, then writes. Each check that fails returns
// with the form open and the entries kept.
void TfrmCadPessoaRapido::cxGravarClick()
{
    if (!editando()) {
        accept();
        return;
    }
    // F5 and the button leave the caret where it was, so moving the focus ends the edit in
    // progress. The nickname rule is then called directly, because the user may never have entered
    // that field.
    DBEdit2->setFocus();
    DBEdit22Exit();
    const QVariantMap v = valores();
    try {
        // The record's own code is excluded, so saving an unchanged customer raises no question.
        // For a new one the code field is empty and 0 is compared.
        const QVariant outro = dados_.Conexao.scalar(
            QStringLiteral("select first 1 CODIGO from PESSOA where RAZAO = :razao and CODIGO <> :cod"),
            {{QStringLiteral("razao"), v.value(QStringLiteral("RAZAO"))},
             {QStringLiteral("cod"), DBEdit1->text().toInt()}});
        // A repeated name is allowed, but only on a clear Yes; any other answer goes back to the
        // form.
        if (outro.isValid() && !outro.isNull() &&
            pdv::ui::modal().message(pdv::ui::MsgKind::Confirmation, QStringLiteral("Confirmação"),
                                     FromUtf8("Já existe pessoa cadastrada com este NOME!\nDeseja Continuar?"),
                                     pdv::ui::Buttons::YesNo, this) != pdv::ui::Answer::Yes)
            return;
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
        return;
    }
    // Checked in this order, and only the first empty one is reported and given the focus. The
    // column names must match the keys of valores(), since a key that is not there reads as empty.
    // The city name has no field of its own, so its message leads to the city code.
    const struct {
        const char* coluna;
        const char* mensagem;
        QWidget* foco;
    } obrigatorios[] = {{"RAZAO", "Digite o NOME!", DBEdit2},         {"ENDERECO", "Digite o ENDEREÇO!", DBEdit3},
                        {"NUMERO", "Digite o NÚMERO!", DBEdit7},      {"BAIRRO", "Digite o BAIRRO!", DBEdit4},
                        {"MUNICIPIO", "Digite o MUNICIPIO!", DBEdit6}, {"CEP", "Digite o CEP!", DBEdit5},
                        {"UF", "Digite o UF!", DBComboBoxEh1}};
    for (const auto& o : obrigatorios)
        if (v.value(QString::fromLatin1(o.coluna)).toString().trimmed().isEmpty()) {
            pdv::ui::showMessage(FromUtf8(o.mensagem), pdv::ui::MsgKind::Warning, this);
            o.foco->setFocus();
            return;
        }
    try {
        if (estado_ == Estado::Insere) {
            // insert() replaces an existing key, so a value from the form wins over a default for
            // the same column.
            QVariantMap todos = novos_;
            for (auto it = v.begin(); it != v.end(); ++it) todos.insert(it.key(), it.value());
            // The key is drawn just before the row is written; another
            // terminal taking it makes the numbering try the next one.
            codigoGravado = dados_.InsereNumerado(QStringLiteral("PESSOA"), [&](int chave) {
                // Each attempt works on its own copy and adds the key it was given, leaving the
                // collected values unchanged for the next try.
                QVariantMap p = todos;
                p.insert(QStringLiteral("CODIGO"), chave);
                // Columns and parameters come from one list and so stay in step: BAIRRO and CODIGO
                // give "(BAIRRO, CODIGO) values (:BAIRRO, :CODIGO)".
                QStringList cols = p.keys(), params;
                for (const QString& c : cols) params << u':' + c;
                dados_.Conexao.execute(QStringLiteral("insert into PESSOA (%1) values (%2)")
                                           .arg(cols.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))),
                                       p);
            });
        } else {
            pdv::db::Transaction tx(dados_.Conexao);
            QVariantMap p = v;
            QStringList sets;
            // The assignments are listed before CODIGO_ATUAL is added to the map, otherwise it
            // would be set as a column. Columns the form does not show are not named and keep
            // their values.
            for (const QString& c : p.keys()) sets << c + QStringLiteral(" = :") + c;
            p.insert(QStringLiteral("CODIGO_ATUAL"), DBEdit1->text().toInt());
            dados_.Conexao.execute(
                QStringLiteral("update PESSOA set %1 where CODIGO = :CODIGO_ATUAL").arg(sets.join(QStringLiteral(", "))), p);
            tx.commit();
            codigoGravado = DBEdit1->text().toInt();
        }
    } catch (const std::exception& e) {
        // estado_ is left as it was, so the user can correct the entry and save again.
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
        return;
    }
    estado_ = Estado::Fechado;
    accept();
}

// Leaves without asking; the question belongs to the Escape key.
void TfrmCadPessoaRapido::cxSairClick()
{
    estado_ = Estado::Fechado;
    reject();
}

// Fields are written only after the search has returned, so a failed one leaves the typed address
// alone.
void TfrmCadPessoaRapido::btnCEPClick()
{
    // The form may be built without a search service; the rest of it works the same.
    if (!cep_) {
        pdv::ui::showMessage(QStringLiteral("Serviço de CEP não configurado."), pdv::ui::MsgKind::Warning, this);
        return;
    }
    std::vector<pdv::net::EnderecoCep> achados;
    try {
        achados = cep_->Buscar(DBEdit5->text());
    } catch (const pdv::HttpError& e) {
        // The client's message names no key nor address.
        pdv::ui::showError(QStringLiteral("Erro ao consultar o CEP: ") + QString::fromUtf8(e.what()), this);
        return;
    } catch (const std::exception& e) {
        pdv::ui::showError(QString::fromUtf8(e.what()), this);
        return;
    }
    // Done before the result is tested: when nothing was found, the caret is already in the street
    // field for typing it by hand.
    DBEdit3->setFocus();
    if (achados.empty()) {
        pdv::ui::showMessage(QStringLiteral("Nenhum Endereço encontrado"), pdv::ui::MsgKind::Information, this);
        return;
    }
    // Only the first address found is used. The number is left alone, as the user still has to
    // give it.
    const pdv::net::EnderecoCep& e = achados.front();
    // The cuts match the limits given to campo: 50, 35 and 50 characters. trimmed() removes the
    // leading space when the address has no street type.
    DBEdit3->setText((e.tipoLogradouro + u' ' + e.logradouro).trimmed().toUpper().left(50));
    DBEdit4->setText(e.bairro.toUpper().left(35));
    DBEdit9->setText(e.complemento.toUpper().left(50));
    setProperty("municipio", e.municipio.toUpper());
    DBComboBoxEh1->setCurrentIndex(DBComboBoxEh1->findText(e.uf.toUpper()));
    bool ok = false;
    // The code sent by the service is only the fallback. If it is not a number it counts as 0, and
    // a code above 0 from BuscaCodigoIbge replaces it.
    int codmun = e.ibge.toInt(&ok);
    if (!ok) codmun = 0;
    // A failure of this lookup is ignored on purpose: the address is still usable with the
    // service's own code or with none.
    try {
        if (const int achado = pdv::core::BuscaCodigoIbge(dados_, e.municipio.toUpper(), e.uf.toUpper()); achado > 0)
            codmun = achado;
    } catch (const std::exception&) {
    }
    // With no code the field is emptied, so the code of an earlier city cannot stay beside the new
    // address.
    DBEdit6->setText(codmun > 0 ? QString::number(codmun) : QString());
    DBLookupComboboxEh1->setCurrentIndex(DBLookupComboboxEh1->findData(codmun));
}

void TfrmCadPessoaRapido::keyPressEvent(QKeyEvent* e)
{
    // The keys handled here return without reaching the base form. F2 searches only while the
    // caret is in the postal code field and does nothing elsewhere; Escape leaves only after a
    // confirmation.
    switch (e->key()) {
    case Qt::Key_F5: cxGravarClick(); return;
    case Qt::Key_F2:
        if (focusWidget() == DBEdit5) btnCEPClick();
        return;
    case Qt::Key_Escape:
        if (pdv::ui::confirm(QStringLiteral("Tem Certeza de que deseja sair da tela?"), this)) cxSairClick();
        return;
    default: pdv::ui::Form::keyPressEvent(e);
    }
}

}  // namespace pdv::sale
