/*
 * Edits one person: the current row of dados_.qryPessoas, which the opener has put into edit or
 * insert state if changes are to be kept. paraTela copies the row into the widgets and daTela
 * copies the widgets back; the handlers call daTela, change the row, then call paraTela, so that
 * typed text survives. btnSalvarClick checks the row and posts it through postarPessoa, while
 * btnSairClick cancels it. Contacts and special sizes go straight to their own tables with
 * separate statements, and AtualizaGrades reads them again. The CEP and CNPJ lookups fill the same
 * row and save nothing themselves.
 */
#include "backoffice/uCadPessoa.h"
#include "backoffice/uEscolhaImagem.h"

#include "backoffice/Marcas.h"
#include "core/Instalacao.h"
#include "core/Udados.Consultas.h"
#include "core/Udados.Mensagens.h"
#include "core/Udados.h"
#include "core/uAvisaCx.h"
#include "core/uDMRotinas.h"
#include "core/uSupervisor.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/kit/KitStr.h"
#include "platform/net/ConsultaCep.h"
#include "platform/ui/GradeDataset.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Rolagem.h"
#include "platform/validators/KitValidador.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <optional>
#include <stdexcept>

namespace pdv::backoffice {

using pdv::FromUtf8;

namespace {
// These two words are both the entries of cbTipo and the values stored in TIPO, and they are
// compared accents included. Changing the spelling would stop stored rows from being recognised.
QString fisica() { return FromUtf8("FÍSICA"); }
QString juridica() { return FromUtf8("JURÍDICA"); }
// An IE counts as filled in when it holds at least one digit, so a word such as "ISENTO" typed
// into the field counts as no IE.
bool temDigito(const QString& s) { return !pdv::OnlyNumber(s).isEmpty(); }

// A rule of the register that the input breaks. The text is UTF-8 and is shown to the operator as
// it stands, so throw it with a complete message.
struct ErroCadastro : std::runtime_error {
    using std::runtime_error::runtime_error;
};
}  // namespace

// Puts the mask on a bare number, judging by the length of the text as received. For a company
// "11222333000181" (14 characters) becomes "11.222.333/0001-81"; for other types "12345678901" (11
// characters) becomes "123.456.789-01". A masked CNPJ has 18 characters and a masked CPF of a
// natural person 14, so formatting them again with their own type changes nothing. Other lengths
// come back untouched.
QString TfrmCadPessoa::FormataDocumento(const QString& tipo, const QString& documento)
{
    if (documento.size() < 11) return documento;
    if (tipo == juridica()) {
        QString d = documento;
        d.remove(u'.').remove(u'-').remove(u'/');
        if (documento.size() != 14) return documento;
        return d.left(2) + u'.' + d.mid(2, 3) + u'.' + d.mid(5, 3) + u'/' + d.mid(8, 4) + u'-' + d.mid(12, 2);
    }
    if (documento.size() != 11) return documento;
    return documento.left(3) + u'.' + documento.mid(3, 3) + u'.' + documento.mid(6, 3) + u'-' + documento.mid(9, 2);
}

// Builds the widgets and connects them, but reads no data: the lists, the row and the grids are
// filled by FormShow. The form keeps a reference to dados, which therefore has to outlive it.
TfrmCadPessoa::TfrmCadPessoa(pdv::core::TDados& dados, QWidget* parent, ServicosRetaguarda servicos)
    : Form(parent, QStringLiteral("frmCadPessoa")), dados_(dados), servicos_(std::move(servicos))
{
    setWindowTitle(QStringLiteral("Sistema ERP - Cadastro de Pessoas"));
    setEnterAsTab(true);
    resize(900, 560);
    pdv::net::ConfigCep cfg;
    cfg.host = pdv::core::servicos().hostConsultaCep;
    cfg.chave = pdv::core::servicos().chaveConsultaCep;
    cep_ = std::make_unique<pdv::net::ConsultaCep>(cfg);

    // Fields and tabs scroll on a small screen; the command bar stays below.
    auto* root = pdv::ui::paginaRolavel(*this);
    auto* g = new QGridLayout;
    // A max of 0 sets no limit of its own. The limits are also what cuts a longer text when
    // paraTela calls setText, because QLineEdit shortens it to its maximum length.
    auto ed = [this](const char* nome, int max) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        if (max > 0) e->setMaxLength(max);
        pdv::ui::maiusculasAoDigitar(e);
        return e;
    };
    auto combo = [this](const char* nome, const QStringList& itens) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(nome));
        c->addItems(itens);
        return c;
    };
    auto rot = [this](const char* t) { return new QLabel(FromUtf8(t), this); };
    edtCodigo = ed("edtCodigo", 0);
    edtCodigo->setReadOnly(true);
    // The order matters: paraTela selects index 0 for a natural person and index 1 for a company.
    cbTipo = combo("cbTipo", {fisica(), juridica()});
    edtRazao = ed("edtRazao", 60);
    edtFantasia = ed("edtFantasia", 50);
    // 18 characters are a CNPJ with its mask, as in "11.222.333/0001-81".
    edtCNPJ = ed("edtCNPJ", 18);
    edtIE = ed("edtIE", 20);
    // The position is the value stored in ISENTO: 0 contributor, 1 exempt, 2 non-contributor.
    // Reordering the entries would change the meaning of stored rows and of the rules in IEExit
    // and btnSalvarClick.
    cbIsento = combo("cbIsento", {QStringLiteral("CONTRIBUINTE"), QStringLiteral("ISENTO "), FromUtf8("NÃO CONTRIBUINTE")});
    // The blank first entry is what an empty column selects in paraTela; btnSalvarClick refuses to
    // save with it.
    cbRegime = combo("cbRegime", {QString(), QStringLiteral("SIMPLES"), QStringLiteral("NORMAL")});
    edtEndereco = ed("edtEndereco", 50);
    edtNumero = ed("edtNumero", 10);
    edtComplemento = ed("edtComplemento", 50);
    edtBairro = ed("edtBairro", 35);
    edtCEP = ed("edtCEP", 8);
    cbCidade = new QComboBox(this);
    cbCidade->setObjectName(QStringLiteral("cbCidade"));
    cbUF = combo("cbUF", {QString(), "AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                          "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"});
    edtFone1 = ed("edtFone1", 14);
    edtFone2 = ed("edtFone2", 14);
    edtCelular1 = ed("edtCelular1", 14);
    edtCelular2 = ed("edtCelular2", 14);
    edtWhatsapp = ed("edtWhatsapp", 14);
    edtEmail = ed("edtEmail", 60);
    edtEmail->setToolTip(QStringLiteral("Informe E-mail para Envio da DANFE e XML"));
    edtLimite = ed("edtLimite", 20);
    cbServidorCep = combo("cbServidorCep", {"wsBase4you", "wsBrasilAPI", "wsBuscarCep", "wsByjg", "wsCepAberto", "wsCeplivre",
                                            "wsCorreios", "wsCorrreiosSigep", "wsDevMedia", "wsKingHost", "wsNenhum", "WsOpenCep",
                                            "wsRepublicaVirtual", "wsRNSolucoes", "wsViaCEP", "wsWSCep"});
    // The start value has to be the entry that PesquisaCEP serves; the other services get a
    // message instead of a lookup.
    cbServidorCep->setCurrentText(QStringLiteral("wsViaCEP"));
    btnPesquisarCep = new QPushButton(QStringLiteral("Pesquisar CEP"), this);
    btnPesquisarCep->setObjectName(QStringLiteral("btnPesquisarCep"));
    btnPesquisarCnpj = new QPushButton(QStringLiteral("Pesqusar CNPJ"), this);
    btnPesquisarCnpj->setObjectName(QStringLiteral("btnPesquisarCnpj"));
    lblNascimento = rot("DT.Nascimento");

    // l is the current grid row. A line that begins with ++l opens the next row, so a row can be
    // put in between without renumbering those below.
    int l = 0;
    g->addWidget(rot("Código"), l, 0), g->addWidget(edtCodigo, l, 1), g->addWidget(rot("Pessoa"), l, 2), g->addWidget(cbTipo, l, 3);
    ++l, g->addWidget(rot("Nome"), l, 0), g->addWidget(edtRazao, l, 1, 1, 3);
    ++l, g->addWidget(rot("Apelido"), l, 0), g->addWidget(edtFantasia, l, 1, 1, 3);
    ++l, g->addWidget(rot("CPF/CNPJ"), l, 0), g->addWidget(edtCNPJ, l, 1), g->addWidget(btnPesquisarCnpj, l, 2);
    ++l, g->addWidget(rot("RG/IE"), l, 0), g->addWidget(edtIE, l, 1), g->addWidget(rot("Tipo de Cont."), l, 2),
        g->addWidget(cbIsento, l, 3);
    btnIARegime = new QPushButton(QStringLiteral("?"), this);
    btnIARegime->setObjectName(QStringLiteral("btnIARegime"));
    btnIAContribuinte = new QPushButton(QStringLiteral("?"), this);
    btnIAContribuinte->setObjectName(QStringLiteral("btnIAContribuinte"));
    auto* ia = new QHBoxLayout;
    for (auto* b : {btnIARegime, btnIAContribuinte}) {
        b->setToolTip(QStringLiteral("Perguntar a IA do Lumbra"));
        // Without focus these buttons stay out of the Tab order, and a click on them does not take
        // the cursor from the field being edited.
        b->setFocusPolicy(Qt::NoFocus);
        ia->addWidget(b);
    }
    ia->addStretch();
    ++l, g->addWidget(rot("Regime Trib."), l, 0), g->addWidget(cbRegime, l, 1), g->addLayout(ia, l, 2);
    ++l, g->addWidget(rot("CEP"), l, 0), g->addWidget(edtCEP, l, 1), g->addWidget(btnPesquisarCep, l, 2),
        g->addWidget(cbServidorCep, l, 3);
    ++l, g->addWidget(rot("Endereço"), l, 0), g->addWidget(edtEndereco, l, 1), g->addWidget(rot("Número"), l, 2),
        g->addWidget(edtNumero, l, 3);
    ++l, g->addWidget(rot("Complemento"), l, 0), g->addWidget(edtComplemento, l, 1), g->addWidget(rot("Bairro"), l, 2),
        g->addWidget(edtBairro, l, 3);
    ++l, g->addWidget(rot("Cidade"), l, 0), g->addWidget(cbCidade, l, 1), g->addWidget(rot("UF"), l, 2), g->addWidget(cbUF, l, 3);
    ++l, g->addWidget(rot("Fone 1 "), l, 0), g->addWidget(edtFone1, l, 1), g->addWidget(rot("Fone 2"), l, 2),
        g->addWidget(edtFone2, l, 3);
    ++l, g->addWidget(rot("Celular 1"), l, 0), g->addWidget(edtCelular1, l, 1), g->addWidget(rot("Celular 2"), l, 2),
        g->addWidget(edtCelular2, l, 3);
    ++l, g->addWidget(rot("WhatsApp"), l, 0), g->addWidget(edtWhatsapp, l, 1), g->addWidget(rot("Email"), l, 2),
        g->addWidget(edtEmail, l, 3);
    ++l, g->addWidget(rot("Limite Crédito"), l, 0), g->addWidget(edtLimite, l, 1);
    root->addLayout(g);

    auto* flags = new QHBoxLayout;
    auto chk = [&](const char* nome, const char* rotulo) {
        auto* c = new QCheckBox(FromUtf8(rotulo), this);
        c->setObjectName(QString::fromLatin1(nome));
        flags->addWidget(c);
        return c;
    };
    chkCli = chk("chkCli", "Clientes");
    chkFun = chk("chkFun", "Funcionários");
    chkForn = chk("chkForn", "Fornecedores");
    chkAtivo = chk("chkAtivo", "Ativo");
    chkCCF = chk("chkCCF", "CCF/SPC");
    chkAdm = chk("chkAdm", "Administradoras");
    chkParc = chk("chkParc", "Produtor Rural");
    chkAtendente = chk("chkAtendente", "Atendente");
    chkTecnico = chk("chkTecnico", "Técnico");
    chkGovernamental = chk("chkGovernamental", "Governamental");
    chkAtendente->setToolTip(QStringLiteral("Para O.S."));
    chkTecnico->setToolTip(QStringLiteral("Para O.S."));
    root->addLayout(flags);

    // Contacts and special sizes.
    auto* abas = new QTabWidget(this);
    abas->setObjectName(QStringLiteral("PageControl1"));
    // Makes a read-only grid that selects whole rows. The model is returned through modelo and
    // belongs to the view, so it lives as long as the grid. The columns listed are just the
    // visible ones; the rows can hold further fields, which ContatoEscolhido reads by name.
    const auto grade = [this](QWidget* pai, const char* nome, std::vector<pdv::ui::ColunaGrade> colunas,
                              pdv::ui::GradeDataset*& modelo) {
        auto* v = new QTableView(pai);
        v->setObjectName(QString::fromLatin1(nome));
        modelo = new pdv::ui::GradeDataset(std::move(colunas), v);
        v->setModel(modelo);
        v->verticalHeader()->hide();
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setSelectionMode(QAbstractItemView::SingleSelection);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->horizontalHeader()->setStretchLastSection(true);
        v->setMinimumHeight(120);
        return v;
    };
    auto* contatos = new QWidget(abas);
    auto* cl = new QGridLayout(contatos);
    gridContatos = grade(contatos, "gridContatos",
                         {{QStringLiteral("DATA_HORA"), QStringLiteral("Data/Hora")},
                          {QStringLiteral("DATA_RETORNO"), QStringLiteral("Data Retorno")},
                          {QStringLiteral("PESSOA"), QStringLiteral("Pessoa")}},
                         gContatos_);
    edtTituloContato = ed("edtTituloContato", 200);
    edtRetornoContato = ed("edtRetornoContato", 10);
    // With this mask text() leaves out the unfilled places, so an untouched field reads "//" and
    // not an empty string. dataRetorno and lerData both allow for that.
    edtRetornoContato->setInputMask(QStringLiteral("99/99/9999;_"));
    edtMotivoContato = new QPlainTextEdit(contatos);
    edtMotivoContato->setObjectName(QStringLiteral("edtMotivoContato"));
    edtMotivoContato->setMaximumHeight(60);
    btnIncluirContato = new QPushButton(QStringLiteral("Incluir Contato"), contatos);
    btnIncluirContato->setObjectName(QStringLiteral("btnIncluirContato"));
    btnGravarContato = new QPushButton(QStringLiteral("Gravar Contato"), contatos);
    btnGravarContato->setObjectName(QStringLiteral("btnGravarContato"));
    // Stays off until ContatoEscolhido has a contact with a valid code, as there is otherwise no
    // row to update.
    btnGravarContato->setEnabled(false);
    cl->addWidget(gridContatos, 0, 0, 1, 4);
    cl->addWidget(rot("Título"), 1, 0), cl->addWidget(edtTituloContato, 1, 1), cl->addWidget(rot("Data Retorno"), 1, 2),
        cl->addWidget(edtRetornoContato, 1, 3);
    cl->addWidget(rot("Motivo"), 2, 0), cl->addWidget(edtMotivoContato, 2, 1, 1, 2), cl->addWidget(btnIncluirContato, 2, 3);
    cl->addWidget(btnGravarContato, 3, 3);
    abas->addTab(contatos, QStringLiteral("Contatos"));
    auto* especial = new QWidget(abas);
    auto* el = new QGridLayout(especial);
    auto* titulo = new QLabel(QStringLiteral("Cadastro de Tamanhos Especiais"), especial);
    gridTamanhos = grade(especial, "gridTamanhos",
                         {{QStringLiteral("TAMANHO"), QStringLiteral("Tamanho")},
                          {QStringLiteral("COR_PREF"), QStringLiteral("Cor")},
                          {QStringLiteral("MODELO_PREF"), QStringLiteral("Modelo")},
                          {QStringLiteral("OBSERVACAO"), FromUtf8("Observação")}},
                         gTamanhos_);
    // The lists are suggestions: the boxes are editable and start without a choice, and the button
    // handler takes whatever text they show.
    const auto escolhas = [&](const char* nome, const QStringList& itens) {
        QComboBox* c = combo(nome, itens);
        c->setEditable(true);
        c->setCurrentIndex(-1);
        return c;
    };
    cbTamanho = escolhas("cbTamanho", {"44", "45", "46", "47", "48", "49", "50", "51", "52", "53", "54", "GG", "XG", "XXG", "EXG"});
    cbCorPref = escolhas("cbCorPref", {"AMARELO", "AZUL", "BRANCO", "CAMUFLADO", "CINZA", "ESTAMPADO", "LARANJA", "LILAS",
                                       "MARRON", "PRETO", "VERDE"});
    cbModeloPref = escolhas("cbModeloPref", {"BLUSA", "BOTA", "CAMISETA", "CHINELO", "CINTO", "COTURNO", "JARDINEIRA",
                                             "LINGERIE", "SAIA", "SANDALIA", "SCARPIN", "TENIS", "VESTIDO"});
    edtObsTamanho = ed("edtObsTamanho", 200);
    btnIncluirTamanho = new QPushButton(QStringLiteral("Incluir"), especial);
    btnIncluirTamanho->setObjectName(QStringLiteral("btnIncluirTamanho"));
    btnExcluirTamanho = new QPushButton(QStringLiteral("Excluir"), especial);
    btnExcluirTamanho->setObjectName(QStringLiteral("btnExcluirTamanho"));
    el->addWidget(titulo, 0, 0, 1, 4);
    el->addWidget(rot("Tamanho"), 1, 0), el->addWidget(cbTamanho, 1, 1), el->addWidget(rot("Cor"), 1, 2),
        el->addWidget(cbCorPref, 1, 3);
    el->addWidget(rot("Modelo"), 2, 0), el->addWidget(cbModeloPref, 2, 1), el->addWidget(rot("Observação"), 2, 2),
        el->addWidget(edtObsTamanho, 2, 3);
    el->addWidget(btnIncluirTamanho, 3, 2), el->addWidget(btnExcluirTamanho, 3, 3);
    el->addWidget(new QLabel(QStringLiteral("Cadastrados"), especial), 4, 0);
    el->addWidget(gridTamanhos, 5, 0, 1, 4);
    abas->addTab(especial, QStringLiteral("Especial"));
    {
        const auto data = [&](const char* nome) {
            QLineEdit* e = ed(nome, 10);
            e->setInputMask(QStringLiteral("99/99/9999;_"));
            return e;
        };
        auto* adic = new QWidget(abas);
        auto* al = new QGridLayout(adic);
        edtPai = ed("edtPai", 50);
        edtMae = ed("edtMae", 50);
        edtDtNasc = data("edtDtNasc");
        cbTipoRecebimento = combo("cbTipoRecebimento", {QString(), QStringLiteral("MENSALIDADE"), QStringLiteral("ANUIDADE")});
        // Filled by carregarTabelasPreco when the form is shown, because the tables come from the
        // database.
        cbTabelaPreco = combo("cbTabelaPreco", {});
        edtObs = new QPlainTextEdit(adic);
        edtObs->setObjectName(QStringLiteral("edtObs"));
        edtObs->setMaximumHeight(48);
        // The employee fields share one panel so that paraTela can hide them together for a
        // company.
        pnFuncionario = new QWidget(adic);
        pnFuncionario->setObjectName(QStringLiteral("pnFuncionario"));
        auto* fl = new QGridLayout(pnFuncionario);
        fl->setContentsMargins(0, 0, 0, 0);
        edtSalario = ed("edtSalario", 20);
        edtDtAdmissao = data("edtDtAdmissao");
        edtDtDemissao = data("edtDtDemissao");
        cbECivil = combo("cbECivil", {QString(), QStringLiteral("CASADO"), QStringLiteral("SOLTEIRO"), QStringLiteral("DIVORCIADO"),
                                      FromUtf8("VIÚVO")});
        cbSexo = combo("cbSexo", {QString(), QStringLiteral("MASCULINO"), QStringLiteral("FEMININO")});
        fl->addWidget(rot("Salário"), 0, 0), fl->addWidget(edtSalario, 0, 1), fl->addWidget(rot("Estado Civil"), 0, 2),
            fl->addWidget(cbECivil, 0, 3), fl->addWidget(rot("Sexo"), 0, 4), fl->addWidget(cbSexo, 0, 5);
        fl->addWidget(rot("Admissão"), 1, 0), fl->addWidget(edtDtAdmissao, 1, 1), fl->addWidget(rot("Demissão"), 1, 2),
            fl->addWidget(edtDtDemissao, 1, 3);
        al->addWidget(rot("Pai"), 0, 0), al->addWidget(edtPai, 0, 1), al->addWidget(rot("Mãe"), 0, 2), al->addWidget(edtMae, 0, 3);
        al->addWidget(lblNascimento, 1, 0), al->addWidget(edtDtNasc, 1, 1), al->addWidget(rot("Tipo de Recebimento"), 1, 2),
            al->addWidget(cbTipoRecebimento, 1, 3);
        al->addWidget(rot("Tabela de Preco"), 2, 0), al->addWidget(cbTabelaPreco, 2, 1);
        al->addWidget(pnFuncionario, 3, 0, 1, 4);
        al->addWidget(rot("Observação"), 4, 0), al->addWidget(edtObs, 4, 1, 1, 3);
        abas->addTab(adic, QStringLiteral("Adicionais"));

        auto* aut = new QWidget(abas);
        auto* ul = new QGridLayout(aut);
        edtAutoriz1 = ed("edtAutoriz1", 30);
        edtAutoriz2 = ed("edtAutoriz2", 30);
        edtAutoriz3 = ed("edtAutoriz3", 30);
        int r = 0;
        for (QLineEdit* e : {edtAutoriz1, edtAutoriz2, edtAutoriz3})
            ul->addWidget(new QLabel(QStringLiteral("Autorizado %1").arg(r + 1), aut), r, 0), ul->addWidget(e, r, 1), ++r;
        auto* explica = new QLabel(FromUtf8("(*) Autorizados a comprar na ficha do cliente desde que o titular assine o termo de "
                                            "confissão de divida. Nome do Autorizado aparecera no Portador caso seja selecionado."),
                                   aut);
        explica->setWordWrap(true);
        ul->addWidget(explica, r, 0, 1, 2);
        abas->addTab(aut, QStringLiteral("Autorizados"));
    }
    root->addWidget(abas);
    // The date is checked before anything is written, so an impossible return date leaves the
    // typed contact in place for correction.
    connect(btnIncluirContato, &QPushButton::clicked, this, [this] {
        QDate retorno;
        if (!dataRetorno(retorno)) return;
        IncluiContato(edtTituloContato->text().trimmed(), edtMotivoContato->toPlainText(), retorno);
        edtTituloContato->clear();
        edtMotivoContato->clear();
        edtRetornoContato->clear();
        AtualizaGrades();
    });
    connect(gridContatos, &QTableView::clicked, this, [this](const QModelIndex& i) { ContatoEscolhido(i.row()); });
    connect(btnGravarContato, &QPushButton::clicked, this, [this] {
        QDate retorno;
        if (contatoAtual_ <= 0 || !dataRetorno(retorno)) return;
        // AtualizaGrades sets contatoAtual_ back to 0, so the code is kept here to find the same
        // contact again after the reload.
        const int codigo = contatoAtual_;
        // False means that no row was changed; the grid is then not reloaded and the typed text
        // stays in the fields.
        if (!AlteraContato(codigo, edtTituloContato->text().trimmed(), edtMotivoContato->toPlainText(), retorno)) return;
        AtualizaGrades();
        // The changed contact stays chosen.
        const auto& l = gContatos_->linhas();
        for (int r = 0; r < l.size(); ++r)
            if (l.valor(r, QStringLiteral("CODIGO")).toInt() == codigo) {
                gridContatos->selectRow(r);
                ContatoEscolhido(r);
            }
    });
    connect(btnIncluirTamanho, &QPushButton::clicked, this, [this] {
        const QString tam = cbTamanho->currentText().trimmed().toUpper();
        if (tam.isEmpty()) {
            aviso(QStringLiteral("Informe o Tamanho!"), cbTamanho);
            return;
        }
        IncluiTamanho(tam, cbCorPref->currentText().trimmed().toUpper(), cbModeloPref->currentText().trimmed().toUpper(),
                      edtObsTamanho->text().trimmed());
        AtualizaGrades();
    });
    connect(btnExcluirTamanho, &QPushButton::clicked, this, [this] {
        // Without a current row the index is invalid and its row is -1, so there is nothing to
        // delete.
        const int r = gridTamanhos->currentIndex().row();
        if (r < 0) return;
        ExcluiTamanho(gTamanhos_->linhas().valor(r, QStringLiteral("TAMANHO")).toString());
        AtualizaGrades();
    });

    auto* bl = new QHBoxLayout;
    btnFoto = new QPushButton(QStringLiteral("Foto"), this);
    btnFoto->setObjectName(QStringLiteral("btnFoto"));
    btnLimparImagem = new QPushButton(QStringLiteral("Limpar Imagem"), this);
    btnLimparImagem->setObjectName(QStringLiteral("btnLimparImagem"));
    btnCompras = new QPushButton(QStringLiteral("F6 | Compras"), this);
    btnCompras->setObjectName(QStringLiteral("btnCompras"));
    btnSalvar = new QPushButton(QStringLiteral("F5 | Salvar"), this);
    btnSalvar->setObjectName(QStringLiteral("btnSalvar"));
    btnSair = new QPushButton(QStringLiteral("ESC | Sair"), this);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    for (auto* b : {btnFoto, btnLimparImagem, btnCompras}) bl->addWidget(b);
    bl->addStretch();
    bl->addWidget(btnSalvar);
    bl->addWidget(btnSair);
    pdv::ui::rodape(*this)->addLayout(bl);

    connect(btnSalvar, &QPushButton::clicked, this, [this] { btnSalvarClick(); });
    connect(btnSair, &QPushButton::clicked, this, [this] { btnSairClick(); });
    connect(btnPesquisarCep, &QPushButton::clicked, this, [this] { PesquisaCEP(); });
    connect(btnPesquisarCnpj, &QPushButton::clicked, this, [this] { PesquisaCNPJ(); });
    connect(btnFoto, &QPushButton::clicked, this, [this] { btnFotoClick(); });
    connect(btnLimparImagem, &QPushButton::clicked, this, [this] { btnLimparImagemClick(); });
    // F6 comes through this button as well, so the message for a terminal without the report
    // appears either way.
    connect(btnCompras, &QPushButton::clicked, this, [this] {
        if (servicos_.abrirCompras) servicos_.abrirCompras(dados_.qryPessoas.value(QStringLiteral("CODIGO")).toInt());
        else pdv::ui::showMessage(FromUtf8("Relatório de compras do cliente: função ainda não disponível neste terminal."),
                                  pdv::ui::MsgKind::Information, this);
    });
    // These signals come from the operator: setText does not emit editingFinished, setChecked does
    // not emit clicked and setCurrentIndex does not emit activated. That is why paraTela can
    // refill the widgets without starting the handlers again. Signals such as textChanged or
    // toggled would make them call each other.
    connect(edtIE, &QLineEdit::editingFinished, this, [this] { IEExit(); });
    connect(chkParc, &QCheckBox::clicked, this, [this] { IEExit(); });
    connect(cbTipo, &QComboBox::activated, this, [this] { TipoExit(); });
    connect(edtFantasia, &QLineEdit::editingFinished, this, [this] { FantasiaExit(); });
    connect(cbCidade, &QComboBox::activated, this, [this] { CidadeExit(); });
    // Deduces the type from the number when the operator has chosen none, neither in the row nor
    // in cbTipo. deduzTipo works on the row, so daTela has to bring the number there first and
    // paraTela shows the result: typing 12345678901 selects FÍSICA and masks the number.
    connect(edtCNPJ, &QLineEdit::editingFinished, this, [this] {
        auto& p = dados_.qryPessoas;
        if (!p.editingOrInserting() || !p.text(QStringLiteral("TIPO")).trimmed().isEmpty() || cbTipo->currentIndex() >= 0) return;
        daTela();
        deduzTipo();
        paraTela();
    });
    connect(btnIARegime, &QPushButton::clicked, this, [this] { btnIARegimeClick(); });
    connect(btnIAContribuinte, &QPushButton::clicked, this, [this] { btnIAContribuinteClick(); });
}

void TfrmCadPessoa::btnIARegimeClick()
{
    pdv::core::Tfrmavisa_cx::Avisar(QStringLiteral("Resposta"), pdv::core::GptLumbra(dados_, QStringLiteral("REGIME TRIBUTARIO")),
                                    this);
}

// The question is the text shown in cbIsento at that moment, even if it has not reached the row
// yet; nothing in the row changes.
void TfrmCadPessoa::btnIAContribuinteClick()
{
    pdv::core::Tfrmavisa_cx::Avisar(QStringLiteral("Resposta"), pdv::core::GptLumbra(dados_, cbIsento->currentText()), this);
}

// The first entry carries the code 0, meaning no price table. paraTela and daTela rely on it being
// there and being first: a null column reads as 0 and finds this entry. The signals are blocked
// while the list is rebuilt, so the passing selections are not reported.
void TfrmCadPessoa::carregarTabelasPreco()
{
    const QSignalBlocker b(cbTabelaPreco);
    cbTabelaPreco->clear();
    cbTabelaPreco->addItem(FromUtf8("Não usa Tab. preço"), 0);
    // A table whose ATIVO is null counts as active, because coalesce turns the null into 'S'.
    pdv::db::Query q(dados_.Conexao, QStringLiteral("select CODIGO, DESCRICAO from TABELA_PRECO where coalesce(ATIVO, 'S') = 'S' "
                                                    "order by CODIGO"));
    for (q.open(); !q.eof(); q.next())
        cbTabelaPreco->addItem(q.text(QStringLiteral("DESCRICAO")), q.value(QStringLiteral("CODIGO")));
}

// Works on the row, so daTela has to run first. A type already set is left alone; otherwise 11
// digits mean a natural person and 14 a company, and with another count both type and number stay
// as they are. btnSalvarClick calls it too, before its checks on the type.
void TfrmCadPessoa::deduzTipo()
{
    auto& p = dados_.qryPessoas;
    if (!p.text(QStringLiteral("TIPO")).trimmed().isEmpty()) return;
    const int n = pdv::OnlyNumber(p.text(QStringLiteral("CNPJ"))).size();
    if (n == 11) p.setValue("TIPO", fisica());
    else if (n == 14) p.setValue("TIPO", juridica());
    else return;
    // The digits are taken out first because FormataDocumento goes by the length of the text: "123
    // 456 789 01" has 14 characters but 11 digits, and becomes "123.456.789-01".
    p.setValue("CNPJ", FormataDocumento(p.text(QStringLiteral("TIPO")), pdv::OnlyNumber(p.text(QStringLiteral("CNPJ")))));
}

namespace {
// dd/mm/yyyy of a masked date field; nullopt when something typed is no date.
std::optional<QDate> lerData(const QLineEdit* e)
{
    // Has three results. An untouched mask leaves nothing once the slashes are gone and gives a
    // null QDate, meaning no date; a real date gives that date; text such as "31/02/2024" gives
    // nullopt. Callers must keep the last two apart from the first, since a null QDate inside the
    // optional still counts as a result.
    const QString t = e->text().remove(u'/').trimmed();
    if (t.isEmpty()) return QDate();
    const QDate d = QDate::fromString(e->text(), QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid()) return std::nullopt;
    return d;
}
}  // namespace

// Has to run before daTela on saving: daTela skips a date or amount it cannot read and leaves the
// old value in the row. The first field that fails is named, gets the focus and stops the save;
// empty fields pass.
bool TfrmCadPessoa::adicionaisValidos()
{
    for (QLineEdit* e : {edtDtNasc, edtDtAdmissao, edtDtDemissao})
        if (!lerData(e)) {
            pdv::ui::showError(FromUtf8("Data inválida: %1").arg(e->text()), this);
            e->setFocus();
            return false;
        }
    // An amount that cannot be read stops the save: the credit limit would
    // otherwise keep its old value without a word.
    for (QLineEdit* e : {edtSalario, edtLimite}) {
        // An empty amount passes; daTela then stores an empty salary as a default Currency.
        const QString s = e->text().trimmed();
        if (!s.isEmpty() && !Currency::parseBr(s.toStdString())) {
            pdv::ui::showError(FromUtf8("Valor inválido: %1").arg(s), this);
            e->setFocus();
            return false;
        }
    }
    return true;
}

// Defaulted here, where ConsultaCep is a complete type, so that the pointer cep_ can delete it.
TfrmCadPessoa::~TfrmCadPessoa() = default;

// Loading hangs on the show event and not on the constructor, so a form that is shown again reads
// the lists and the current row anew.
void TfrmCadPessoa::showEvent(QShowEvent* e)
{
    Form::showEvent(e);
    FormShow();
}

// The item data is the city code, which paraTela looks up and daTela stores in CODMUN. The text is
// "NOME - UF", and CidadeExit cuts it at " - ", so the separator must be changed in both places.
// The blank first entry carries no code and stands for no city.
void TfrmCadPessoa::carregarCidades()
{
    const QSignalBlocker b(cbCidade);
    cbCidade->clear();
    cbCidade->addItem(QString(), QVariant());
    pdv::db::Query q(dados_.Conexao, QStringLiteral("select CODIGO, NOME, UF from CIDADE order by NOME"));
    q.open();
    for (; !q.eof(); q.next())
        cbCidade->addItem(q.text(QStringLiteral("NOME")) + QStringLiteral(" - ") + q.text(QStringLiteral("UF")),
                          q.value(QStringLiteral("CODIGO")));
}

void TfrmCadPessoa::FormShow()
{
    auto& p = dados_.qryPessoas;
    if (!p.isOpen()) p.open();
    // Both lists must be filled before paraTela runs, because it selects the city and the price
    // table by searching the item data. On empty lists nothing would be found and the row's choice
    // would be lost from view.
    carregarCidades();
    carregarTabelasPreco();
    // The row can take a value just while it is being edited or inserted. A row that is merely
    // open is shown with the document as stored.
    if (p.editingOrInserting())
        p.setValue("CNPJ", FormataDocumento(p.text(QStringLiteral("TIPO")), p.text(QStringLiteral("CNPJ"))));
    paraTela();
    AtualizaGrades();
    edtRazao->setFocus();
}

// Reads both grids of the current person again. The rows can differ afterwards, so the chosen
// contact is dropped and its save button switched off; a caller that wants to keep the choice must
// remember the code and select it again.
void TfrmCadPessoa::AtualizaGrades()
{
    contatoAtual_ = 0;
    btnGravarContato->setEnabled(false);
    // Without an open dataset or a person code the grids are still queried, with -1 in place of a
    // null parameter.
    const QVariant pessoa = dados_.qryPessoas.isOpen() ? dados_.qryPessoas.value(QStringLiteral("CODIGO")) : QVariant();
    const QVariantMap p{{QStringLiteral("p"), pessoa.isNull() ? QVariant(-1) : pessoa}};
    // TITULO, MOTIVO and CODIGO have no grid column; they are read so that ContatoEscolhido can
    // fill the fields and know which contact to update. The newest contact comes first, and CODIGO
    // settles the order between equal times.
    gContatos_->definir(pdv::ui::LerConsulta(
        dados_.Conexao,
        QStringLiteral("select c.DATA_HORA, c.DATA_RETORNO, p.RAZAO PESSOA, c.TITULO, c.MOTIVO, c.CODIGO from PESSOA_CONTATO c "
                       "left join PESSOA p on p.CODIGO = c.FK_PESSOA where c.FK_PESSOA = :p "
                       "order by c.DATA_HORA desc, c.CODIGO"),
        p));
    gTamanhos_->definir(pdv::ui::LerConsulta(
        dados_.Conexao,
        QStringLiteral("select TAMANHO, COR_PREF, MODELO_PREF, OBSERVACAO from TAM_ESPECIAL where FKCLIENTE = :p order by TAMANHO"),
        p));
    // Each column as wide as its title (drawn in the style's bold) and its
    // texts: a contact's date and time and its return date read whole.
    for (QTableView* g : {gridContatos, gridTamanhos}) {
        // A grid that has not been shown yet may not have its style applied. Polishing it first
        // makes the widths come from the font that is really drawn.
        g->ensurePolished();
        g->horizontalHeader()->ensurePolished();
        g->resizeColumnsToContents();
    }
}

// Shows the row in the widgets without changing it. What was typed but not yet copied by daTela is
// overwritten, so handlers call daTela first. A field added here needs its counterpart in daTela,
// otherwise it is shown but not kept.
void TfrmCadPessoa::paraTela()
{
    auto& p = dados_.qryPessoas;
    auto t = [&](const char* c) { return p.text(QString::fromLatin1(c)); };
    edtCodigo->setText(t("CODIGO"));
    // Index -1, no choice, is kept for an empty TIPO: the handler of edtCNPJ deduces the type just
    // in that case. A text other than the company's word is shown as a natural person.
    cbTipo->setCurrentIndex(t("TIPO").isEmpty() ? -1 : t("TIPO") == juridica() ? 1 : 0);
    edtRazao->setText(t("RAZAO"));
    edtFantasia->setText(t("FANTASIA"));
    edtCNPJ->setText(t("CNPJ"));
    edtIE->setText(t("IE"));
    const int iso = t("ISENTO").toInt();
    // An empty column shows no choice, which btnSalvarClick later refuses. Numbers outside the
    // list are brought to its ends, so a stored 7 shows entry 2, and a text that is no number
    // reads as 0.
    cbIsento->setCurrentIndex(t("ISENTO").isEmpty() ? -1 : std::clamp(iso, 0, 2));
    // The list is not editable, so setCurrentText selects an entry of exactly this text; an empty
    // column finds the blank entry.
    cbRegime->setCurrentText(t("REGIME_TRIBUTARIO"));
    edtEndereco->setText(t("ENDERECO"));
    edtNumero->setText(t("NUMERO"));
    edtComplemento->setText(t("COMPLEMENTO"));
    edtBairro->setText(t("BAIRRO"));
    edtCEP->setText(t("CEP"));
    // The city is found by its code, not by its name. A code missing from the list shows the blank
    // entry, and btnSalvarClick then asks for a city.
    const int ci = cbCidade->findData(p.value(QStringLiteral("CODMUN")));
    cbCidade->setCurrentIndex(ci >= 0 ? ci : 0);
    cbUF->setCurrentText(t("UF"));
    edtFone1->setText(t("FONE1"));
    edtFone2->setText(t("FONE2"));
    edtCelular1->setText(t("CELULAR1"));
    edtCelular2->setText(t("CELULAR2"));
    edtWhatsapp->setText(t("WHATSAPP"));
    edtEmail->setText(t("EMAIL1"));
    edtLimite->setText(QString::fromStdString(p.currency(QStringLiteral("LIMITE")).toBr(2)));
    const std::pair<QCheckBox*, const char*> fl[] = {{chkCli, "CLI"}, {chkFun, "FUN"}, {chkForn, "FORN"}, {chkAtivo, "ATIVO"},
                                                     {chkCCF, "CCF"}, {chkAdm, "ADM"}, {chkParc, "PARC"},
                                                     {chkAtendente, "ATENDENTE"}, {chkTecnico, "TECNICO"},
                                                     {chkGovernamental, "GOVERNAMENTAL"}};
    // Just 'S' ticks a box. A null or other letter shows it clear, and the next daTela stores it
    // as 'N'.
    for (const auto& [c, f] : fl) c->setChecked(t(f) == S);
    const auto data = [&](const char* c) {
        const QDate d = p.value(QString::fromLatin1(c)).toDate();
        return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
    };
    edtPai->setText(t("PAI"));
    edtMae->setText(t("MAE"));
    edtDtNasc->setText(data("DT_NASC"));
    edtSalario->setText(QString::fromStdString(p.currency(QStringLiteral("SALARIO")).toBr(2)));
    edtDtAdmissao->setText(data("DT_ADMISSAO"));
    edtDtDemissao->setText(data("DT_DEMISSAO"));
    // A value outside a list shows the list's empty entry.
    const auto escolhe = [&](QComboBox* c, const char* campo) { c->setCurrentIndex(std::max(0, c->findText(t(campo)))); };
    escolhe(cbECivil, "ECIVIL");
    escolhe(cbSexo, "SEXO");
    escolhe(cbTipoRecebimento, "TIPO_RECEBIMENTO");
    edtObs->setPlainText(t("OBS"));
    // A null column becomes 0 here, which is the data of the entry for no price table.
    const int tab = cbTabelaPreco->findData(p.value(QStringLiteral("TABELA_PRECO_PESSOA")).toInt());
    cbTabelaPreco->setCurrentIndex(std::max(0, tab));
    edtAutoriz1->setText(t("AUTORIZ1"));
    edtAutoriz2->setText(t("AUTORIZ2"));
    edtAutoriz3->setText(t("AUTORIZ3"));
    // For a company the fields of a natural person are disabled or hidden, not emptied: daTela
    // goes on writing what they hold. The birth date field stays in use and serves as the opening
    // date under another label.
    const bool pj = t("TIPO") == juridica();
    chkFun->setEnabled(!pj);
    pnFuncionario->setVisible(!pj);
    edtPai->setEnabled(!pj);
    edtMae->setEnabled(!pj);
    lblNascimento->setText(pj ? QStringLiteral("DT.Abertura") : QStringLiteral("DT.Nascimento"));
}

// Copies the widgets into the row, and does nothing when the row is not being edited, so handlers
// may call it freely. Nothing reaches the database until the row is posted. MUNICIPIO, SPC and
// FOTO are not written here; CidadeExit, the lookups, btnSalvarClick and the photo buttons set
// them.
void TfrmCadPessoa::daTela()
{
    auto& p = dados_.qryPessoas;
    if (!p.editingOrInserting()) return;
    // Blanks at both ends are cut for the text fields, so a field holding nothing but blanks is
    // stored empty and fails the required-field checks.
    auto set = [&](const char* c, const QString& v) { p.setValue(QString::fromLatin1(c), v.trimmed()); };
    set("TIPO", cbTipo->currentText());
    set("RAZAO", edtRazao->text());
    set("FANTASIA", edtFantasia->text());
    set("CNPJ", edtCNPJ->text());
    set("IE", edtIE->text());
    // Stores the position as text, "0" to "2", and null when nothing is chosen. IEExit and
    // btnSalvarClick compare with these texts.
    p.setValue("ISENTO", cbIsento->currentIndex() < 0 ? QVariant() : QVariant(QString::number(cbIsento->currentIndex())));
    set("REGIME_TRIBUTARIO", cbRegime->currentText());
    set("ENDERECO", edtEndereco->text());
    set("NUMERO", edtNumero->text());
    set("COMPLEMENTO", edtComplemento->text());
    set("BAIRRO", edtBairro->text());
    set("CEP", pdv::OnlyNumber(edtCEP->text()));
    // Stores the code behind the chosen entry; the blank entry holds no data and so clears the
    // column.
    p.setValue("CODMUN", cbCidade->currentData());
    set("UF", cbUF->currentText());
    set("FONE1", edtFone1->text());
    set("FONE2", edtFone2->text());
    set("CELULAR1", edtCelular1->text());
    set("CELULAR2", edtCelular2->text());
    set("WHATSAPP", edtWhatsapp->text());
    set("EMAIL1", edtEmail->text());
    // A limit that cannot be read leaves the row's value as it was; adicionaisValidos reports such
    // a text before a save.
    if (const auto lim = Currency::parseBr(edtLimite->text().trimmed().toStdString())) p.setValue("LIMITE", *lim);
    // The pairs must match those in paraTela. A box missing there would appear clear and be
    // written back here as 'N'.
    const std::pair<QCheckBox*, const char*> fl[] = {{chkCli, "CLI"}, {chkFun, "FUN"}, {chkForn, "FORN"}, {chkAtivo, "ATIVO"},
                                                     {chkCCF, "CCF"}, {chkAdm, "ADM"}, {chkParc, "PARC"},
                                                     {chkAtendente, "ATENDENTE"}, {chkTecnico, "TECNICO"},
                                                     {chkGovernamental, "GOVERNAMENTAL"}};
    for (const auto& [c, f] : fl) p.setValue(QString::fromLatin1(f), c->isChecked() ? S : N);
    set("PAI", edtPai->text());
    set("MAE", edtMae->text());
    const std::pair<QLineEdit*, const char*> datas[] = {{edtDtNasc, "DT_NASC"}, {edtDtAdmissao, "DT_ADMISSAO"},
                                                        {edtDtDemissao, "DT_DEMISSAO"}};
    // An empty mask clears the column, a real date replaces it, and a text that is no date leaves
    // the old value in the row.
    for (const auto& [e, c] : datas)
        if (const auto d = lerData(e)) p.setValue(QString::fromLatin1(c), d->isValid() ? QVariant(*d) : QVariant());
    if (const QString sal = edtSalario->text().trimmed(); sal.isEmpty()) p.setValue("SALARIO", Currency());
    else if (const auto v = Currency::parseBr(sal.toStdString())) p.setValue("SALARIO", *v);
    set("ECIVIL", cbECivil->currentText());
    set("SEXO", cbSexo->currentText());
    set("OBS", edtObs->toPlainText());
    set("TIPO_RECEBIMENTO", cbTipoRecebimento->currentText());
    // No selection counts as 0, the code for no price table, so the column gets a number in either
    // case.
    p.setValue("TABELA_PRECO_PESSOA", cbTabelaPreco->currentIndex() < 0 ? 0 : cbTabelaPreco->currentData().toInt());
    set("AUTORIZ1", edtAutoriz1->text());
    set("AUTORIZ2", edtAutoriz2->text());
    set("AUTORIZ3", edtAutoriz3->text());
}

// The focus is set after the notice, so that the cursor ends in the field to be corrected. foco
// may be null, as for the e-mail notice, which points to no field.
void TfrmCadPessoa::aviso(const QString& texto, QWidget* foco)
{
    pdv::core::Tfrmavisa_cx::Avisar(QStringLiteral("Mensagem "), texto, this);
    if (foco) foco->setFocus();
}

// Keeps the contributor type in step with the IE, as btnSalvarClick demands. An IE with digits
// makes the person a contributor ("0"). Without digits a contributor becomes a non-contributor
// ("2"), while "1" and an empty type stay as chosen. Clearing the IE of a contributor therefore
// moves cbIsento from entry 0 to entry 2.
void TfrmCadPessoa::IEExit()
{
    auto& p = dados_.qryPessoas;
    if (!p.editingOrInserting()) return;
    daTela();
    if (temDigito(p.text(QStringLiteral("IE")))) p.setValue("ISENTO", QStringLiteral("0"));
    else if (p.text(QStringLiteral("ISENTO")) == QLatin1String("0")) p.setValue("ISENTO", QStringLiteral("2"));
    paraTela();
}

// daTela comes first so that the type just chosen is the one FormataDocumento sees: 14 bare digits
// get the CNPJ mask once the type is a company.
void TfrmCadPessoa::TipoExit()
{
    auto& p = dados_.qryPessoas;
    if (!p.editingOrInserting()) return;
    daTela();
    p.setValue("CNPJ", FormataDocumento(p.text(QStringLiteral("TIPO")), p.text(QStringLiteral("CNPJ"))));
    // Has to come before IEExit, which starts with daTela: without this step the old text in
    // edtCNPJ would overwrite the number just masked in the row.
    paraTela();
    IEExit();
}

// An empty trade name takes over the name, which edtFantasia cuts to its 50 characters. The widget
// itself is changed, so daTela is enough and paraTela is not needed.
void TfrmCadPessoa::FantasiaExit()
{
    auto& p = dados_.qryPessoas;
    if (!p.editingOrInserting()) return;
    if (edtFantasia->text().trimmed().isEmpty()) edtFantasia->setText(edtRazao->text());
    daTela();
}

// CODMUN comes from the entry's data through daTela; the name goes to MUNICIPIO here, without the
// state: "CAMPINAS - SP" gives "CAMPINAS". The blank entry gives an empty name, which
// btnSalvarClick refuses. cbUF is not changed by the choice.
void TfrmCadPessoa::CidadeExit()
{
    auto& p = dados_.qryPessoas;
    if (!p.editingOrInserting()) return;
    daTela();
    const QString nome = cbCidade->currentText().section(QStringLiteral(" - "), 0, 0);
    p.setValue("MUNICIPIO", nome);
}

// Fills the address from the CEP typed. It runs from its button, from F2 in the CEP field and at
// the end of PesquisaCNPJ. An error in the lookup is shown here and not passed on, so callers need
// no handling of their own.
void TfrmCadPessoa::PesquisaCEP()
{
    auto& p = dados_.qryPessoas;
    // The lookup speaks the ViaCEP layout (the service the list starts on);
    // "wsNenhum" turns the lookup off.
    const QString servico = cbServidorCep->currentText();
    if (servico == QLatin1String("wsNenhum")) {
        pdv::ui::showMessage(FromUtf8("Nenhum serviço de CEP selecionado."), pdv::ui::MsgKind::Information, this);
        return;
    }
    if (servico != QLatin1String("wsViaCEP")) {
        pdv::ui::showMessage(FromUtf8("O serviço de CEP %1 não está disponível neste terminal; use wsViaCEP.").arg(servico),
                             pdv::ui::MsgKind::Warning, this);
        return;
    }
    try {
        // Puts the typed text into the row before the lookup; otherwise the paraTela at the end
        // would replace it with the older values.
        daTela();
        const auto ends = cep_->Buscar(edtCEP->text());
        edtEndereco->setFocus();
        if (ends.empty()) {
            pdv::ui::showMessage(FromUtf8("Nenhum Endereço encontrado"), pdv::ui::MsgKind::Information, this);
            return;
        }
        if (!p.editingOrInserting()) return;
        // If the CEP yields several addresses, the first one is taken without asking.
        const auto& e = ends.front();
        const QString rua = (e.tipoLogradouro.isEmpty() ? e.logradouro : e.tipoLogradouro + u' ' + e.logradouro).toUpper();
        // The cuts for street, district and complement equal the lengths of their input fields,
        // 50, 35 and 50, so paraTela can show the values whole.
        p.setValue("ENDERECO", rua.left(50));
        p.setValue("BAIRRO", e.bairro.toUpper().left(35));
        p.setValue("COMPLEMENTO", e.complemento.toUpper().left(50));
        p.setValue("MUNICIPIO", e.municipio.toUpper().left(35));
        p.setValue("UF", e.uf.toUpper());
        bool ok = false;
        // The code selects the city in cbCidade. An unreadable one becomes 0, and unless the list
        // has that code paraTela shows the blank entry, leaving the city to the operator.
        const int ibge = e.ibge.toInt(&ok);
        p.setValue("CODMUN", ok ? ibge : 0);
        paraTela();
    } catch (const std::exception& e) {
        pdv::ui::showError(FromUtf8(e.what()), this);
    }
}

// Fills the row from the company lookup and then refines the address by CEP. It needs TIPO to be
// the company word already; another type, an empty one included, gets the message for natural
// persons. On an error the form shows the row as it stands and the CEP step is left out.
void TfrmCadPessoa::PesquisaCNPJ()
{
    auto& p = dados_.qryPessoas;
    daTela();
    try {
        if (p.text(QStringLiteral("TIPO")) == juridica()) {
            const std::string msg = pdv::ValidarCNPJDoc(pdv::OnlyNumber(p.text(QStringLiteral("CNPJ"))).toStdString());
            // The validator answers with an empty text when the number is good and with the
            // message to show otherwise.
            if (!pdv::OnlyNumber(p.text(QStringLiteral("CNPJ"))).isEmpty() && !msg.empty()) throw ErroCadastro(msg);
        } else {
            pdv::ui::showMessage(FromUtf8("Não é possivel buscar informações de pessoas físicas!"), pdv::ui::MsgKind::Warning, this);
            return;
        }
        pdv::core::TDMRotinas* r = servicos_.rotinas;
        if (!r) throw ErroCadastro("Consulta de CNPJ não disponível.");
        // The result object is shared by successive lookups. Emptying it first keeps data of the
        // previous company from ending up in this person.
        r->Pessoa.Clear();
        r->BuscaCNPJ(pdv::OnlyNumber(p.text(QStringLiteral("CNPJ"))));
        const auto& c = r->Pessoa;
        if (!p.editingOrInserting()) return;
        p.setValue("RAZAO", c.razao.toUpper().left(100));
        // Many companies have no trade name in the answer; the company name then takes its place,
        // cut to the 50 characters of the field.
        p.setValue("FANTASIA", (c.fantasia.trimmed().isEmpty() ? c.razao : c.fantasia).toUpper().left(50));
        p.setValue("ENDERECO", c.logradouro.toUpper().left(50));
        p.setValue("NUMERO", c.numero.toUpper().left(10));
        p.setValue("BAIRRO", c.bairro.toUpper().left(35));
        p.setValue("MUNICIPIO", c.municipio.toUpper().left(35));
        p.setValue("UF", c.uf.toUpper().left(2));
        // The CEP is kept as bare digits, as daTela does: "01310-100" becomes "01310100".
        p.setValue("CEP", pdv::OnlyNumber(c.cep).left(8));
        p.setValue("EMAIL1", c.email.toUpper().left(60));
        // Reads MUNICIPIO and UF back from the row, so it must come after both have been set.
        p.setValue("CODMUN", pdv::core::BuscaCodigoIbge(dados_, p.text(QStringLiteral("MUNICIPIO")), p.text(QStringLiteral("UF"))));
        // The registry fills IE and regime of the person being edited.
        if (servicos_.consultaIE) servicos_.consultaIE(pdv::OnlyNumber(p.text(QStringLiteral("CNPJ"))), p.text(QStringLiteral("UF")));
        // Comes after the registry query, so that the form also shows whatever that call has
        // changed in the row.
        paraTela();
    } catch (const std::exception& e) {
        paraTela();
        pdv::ui::showError(FromUtf8(e.what()), this);
        return;
    }
    // Reached after a successful lookup of a row being edited. The address found by CEP replaces
    // street, complement, district, city and state from the company lookup; the house number
    // stays.
    if (!edtCEP->text().trimmed().isEmpty()) PesquisaCEP();
}

// Puts the chosen picture into the row. It reaches the database when the person is posted, and
// leaving the form with btnSairClick discards it.
void TfrmCadPessoa::btnFotoClick()
{
    auto& p = dados_.qryPessoas;
    if (!p.editingOrInserting()) return;
    const auto arq =
        escolherImagem(QStringLiteral("Foto"), QStringLiteral("JPEG (*.jpg *.jpeg)"), servicos_.pastaImagens, this);
    if (!arq) return;
    // Decoded by its content; kept as PNG, the one format read back.
    QImage img(*arq);
    // A file that cannot be decoded gives a null image; it is reported and the photo already in
    // the row stays.
    if (img.isNull()) {
        pdv::ui::showError(FromUtf8("Não foi possível ler a imagem %1.").arg(*arq), this);
        return;
    }
    QByteArray png;
    // The buffer writes into png itself, so the array holds the finished picture once save
    // returns.
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    p.setValue("FOTO", png);
}

void TfrmCadPessoa::btnLimparImagemClick()
{
    // Empties the photo in the row alone; the stored one stays until the person is posted.
    if (dados_.qryPessoas.editingOrInserting()) dados_.qryPessoas.setValue("FOTO", QVariant(QByteArray()));
}

// Runs in a fixed order: readable dates and amounts, widgets to row, type deduced, rules and
// duplicates, required fields, defaults, post. The result is true when the person was posted. A
// refusal leaves the form open with the input in place.
bool TfrmCadPessoa::btnSalvarClick()
{
    auto& p = dados_.qryPessoas;
    if (!p.editingOrInserting()) {
        // With nothing being edited there is nothing to save: the form closes, and false tells the
        // caller that no post took place.
        accept();
        return false;
    }
    if (!adicionaisValidos()) return false;
    // From here on the checks read the row, not the widgets, apart from the city, so both calls
    // must come first. deduzTipo also masks the document when it finds the type.
    daTela();
    deduzTipo();
    auto t = [&](const char* c) { return p.text(QString::fromLatin1(c)); };
    auto vazio = [&](const char* c) { return t(c).trimmed().isEmpty(); };
    const QString codigo = t("CODIGO");
    try {
        // IE and contributor type must agree in both directions. IEExit normally arranges this
        // when the IE field is left; here it is enforced, since the operator can change cbIsento
        // afterwards.
        if (t("ISENTO") == QLatin1String("0") && !temDigito(t("IE")))
            throw ErroCadastro(FromUtf8("Para cadastro marcado como CONTRIBUINTE, a Inscrição Estadual é obrigatória.").toStdString());
        if (t("ISENTO") != QLatin1String("0") && temDigito(t("IE")))
            throw ErroCadastro(FromUtf8("Para cadastro ISENTO ou NÃO CONTRIBUINTE, o campo Inscrição Estadual deve ficar vazio.\r\n"
                                        "Apague a IE ou mude o tipo para Contribuinte.")
                                   .toStdString());
        // A shared name is allowed after a question, as two people can have the same one. The
        // person's own row is left out by its code, or each later save would report itself.
        if (dados_.Conexao.scalar(QStringLiteral("select count(*) from PESSOA where RAZAO = :r and CODIGO <> :c"),
                                  {{QStringLiteral("r"), t("RAZAO")}, {QStringLiteral("c"), codigo}})
                    .toInt() > 0 &&
            !pdv::ui::confirm(FromUtf8("Já existe pessoa cadastrada com este NOME!\r\nDeseja Continuar?"), this))
            return false;
        // Both forms are needed: doc with its mask is compared with the masks of zeros, which
        // together with an empty document stand for no number and skip the duplicate search;
        // docDigitos is what is searched and validated.
        const QString doc = t("CNPJ"), docDigitos = pdv::OnlyNumber(t("CNPJ"));
        if (!doc.trimmed().isEmpty() && doc != QLatin1String("000.000.000-00") && doc != QLatin1String("00.000.000/0000-00") &&
            !docDigitos.isEmpty()) {
            // The same document typed with or without its mask is the same person.
            pdv::db::Query q(dados_.Conexao,
                             QStringLiteral("select first 1 RAZAO from PESSOA where CODIGO <> :c and "
                                            "replace(replace(replace(CNPJ, '.', ''), '-', ''), '/', '') = :d"));
            q.setParam(QStringLiteral("c"), codigo);
            q.setParam(QStringLiteral("d"), docDigitos);
            q.open();
            if (!q.eof()) {
                const QString outro = q.text(QStringLiteral("RAZAO"));
                // The query is closed before the question, so that it does not stay open while the
                // operator decides.
                q.close();
                // The company setting chooses between a refusal and a question. If the company
                // data is not open or lacks the column BLOQUEAR_CPF, the operator is asked.
                const bool bloqueia = dados_.qryEmpresa.isOpen() && dados_.qryEmpresa.hasField(QStringLiteral("BLOQUEAR_CPF")) &&
                                      dados_.qryEmpresa.text(QStringLiteral("BLOQUEAR_CPF")) == S;
                if (bloqueia) throw ErroCadastro((FromUtf8("Já existe pessoa cadastrada com este CPF/CNPJ: \r\n") + outro).toStdString());
                if (!pdv::ui::confirm(FromUtf8("Já existe pessoa cadastrada com este CPF/CNPJ!\r\nDeseja Continuar?"), this))
                    return false;
            }
        }
        // Still empty here means that deduzTipo found neither 11 nor 14 digits and the operator
        // chose nothing.
        if (vazio("TIPO")) {
            pdv::ui::showMessage(QStringLiteral("Digite o Tipo de Pessoa!"), pdv::ui::MsgKind::Warning, this);
            return false;
        }
        // A company without a number, or with the mask of zeros, passes; another number must be a
        // valid CNPJ. The check for natural persons below follows the same pattern with the CPF.
        if (t("TIPO") == juridica() && doc != QLatin1String("00.000.000/0000-00") && !docDigitos.isEmpty()) {
            const std::string m = pdv::ValidarCNPJDoc(docDigitos.toStdString());
            if (!m.empty()) throw ErroCadastro(m);
        }
        // The state is part of the check because the rules for an IE differ from state to state. A
        // single "0" is let through unchecked.
        if (t("TIPO") == juridica() && t("IE") != QLatin1String("0") && !vazio("IE")) {
            const std::string m = pdv::ValidarIEDoc(pdv::OnlyNumber(t("IE")).toStdString(), t("UF").toStdString());
            if (!m.empty()) throw ErroCadastro(m);
        }
        if (t("TIPO") == fisica() && doc != QLatin1String("000.000.000-00") && !docDigitos.isEmpty()) {
            const std::string m = pdv::ValidarCPFDoc(docDigitos.toStdString());
            if (!m.empty()) throw ErroCadastro(m);
        }
    } catch (const ErroCadastro& e) {
        pdv::ui::showError(FromUtf8(e.what()), this);
        return false;
    }
    // The required fields are tested one after another, and the first empty one gets the notice
    // and, where it has a field, the focus. The comma shows the notice and then makes the return
    // value false.
    if (vazio("RAZAO")) return aviso(FromUtf8("Informe o Nome/ Razão Social"), edtRazao), false;
    // Tests the widget, because the blank entry is how paraTela shows a code that is not in the
    // city list.
    if (cbCidade->currentText().trimmed().isEmpty()) return aviso(QStringLiteral("Informe uma Cidade Valida"), cbCidade), false;
    if (vazio("ENDERECO")) return aviso(FromUtf8("Informe o Endereço"), edtEndereco), false;
    if (vazio("NUMERO")) return aviso(QStringLiteral("Por Favor, Informe o Numero"), edtNumero), false;
    if (vazio("BAIRRO")) return aviso(QStringLiteral("Por Favor, Informe o Bairro"), edtBairro), false;
    // MUNICIPIO is the stored name, set by CidadeExit or a lookup, so it is tested apart from the
    // city shown in cbCidade.
    if (vazio("MUNICIPIO")) return aviso(QStringLiteral("Por Favor, Informe o Municipio"), cbCidade), false;
    if (vazio("CEP")) return aviso(QStringLiteral("Por Favor, Informe o Cep"), edtCEP), false;
    if (vazio("UF")) return aviso(QStringLiteral("Informe o estado"), cbUF), false;
    // A missing e-mail gets a notice and the save goes on.
    if (vazio("EMAIL1"))
        aviso(FromUtf8("ATENÇÃO ! O xml da nfe é enviado por e-mail,caso não informe, será preciso enviar Manualmente"));
    if (vazio("ISENTO")) return aviso(QStringLiteral("Por Favor, Informe o Tipo de Contribuinte")), false;
    if (vazio("REGIME_TRIBUTARIO")) return aviso(FromUtf8("Por Favor, Informe o Regime Tributário"), cbRegime), false;
    // The one box chkCCF stands for both columns, as its caption says; ticked, it marks SPC as
    // well.
    if (t("CCF") == S) p.setValue("SPC", S);
    // Covers a person saved without the trade name field having been left, which is when
    // FantasiaExit would have filled it.
    if (vazio("FANTASIA")) p.setValue("FANTASIA", t("RAZAO").left(50));
    try {
        postarPessoa();
    } catch (const std::exception& e) {
        // If the post fails the form is not accepted, so the operator can correct the data and
        // save again.
        pdv::ui::showError(FromUtf8(e.what()), this);
        return false;
    }
    accept();
    return true;
}

// Posts the row in a short transaction of its own. An error in the post leaves before the commit
// and goes on to the caller, which has to show it. A caller that wants to go on editing must call
// edit() again, as IncluiContato does.
void TfrmCadPessoa::postarPessoa()
{
    pdv::db::Transaction tx(dados_.Conexao);
    dados_.qryPessoas.post();
    tx.commit();
}

// Discards what was not posted. Contacts and sizes are not undone, nor is a person already posted
// by IncluiContato or IncluiTamanho. The question before leaving belongs to the Escape key, not to
// this method.
void TfrmCadPessoa::btnSairClick()
{
    if (dados_.qryPessoas.editingOrInserting()) dados_.qryPessoas.cancel();
    reject();
}

// A contact points to its person by code, so a person still being edited is posted first and then
// put back into edit state for the rest of the form. Errors are shown here and not passed on.
void TfrmCadPessoa::IncluiContato(const QString& titulo, const QString& motivo, const QDate& retorno)
{
    auto& p = dados_.qryPessoas;
    try {
        if (p.editingOrInserting()) {
            daTela();
            postarPessoa();
            p.edit();
        }
        // Read after the post, so that it is the code of the stored row.
        const int pessoa = p.value(QStringLiteral("CODIGO")).toInt();
        // The lambda receives the number to use as CODIGO and does the insert with it. The title
        // is cut to the 200 characters its field accepts.
        dados_.InsereNumerado(QStringLiteral("PESSOA_CONTATO"), [&](int key) {
            dados_.Conexao.execute(QStringLiteral("insert into PESSOA_CONTATO (CODIGO, FK_PESSOA, DATA_HORA, DATA_RETORNO, TITULO, "
                                                  "MOTIVO, FK_USUARIO, FK_EMPRESA) values (:k, :p, :dh, :dr, :t, :m, :u, :e)"),
                                   {{QStringLiteral("k"), key}, {QStringLiteral("p"), pessoa},
                                    {QStringLiteral("dh"), QDateTime::currentDateTime()}, {QStringLiteral("dr"), retorno},
                                    {QStringLiteral("t"), titulo.left(200)}, {QStringLiteral("m"), motivo},
                                    {QStringLiteral("u"), dados_.idUsuario}, {QStringLiteral("e"), dados_.idEmpresa}});
        });
    } catch (const std::exception& e) {
        pdv::ui::showError(FromUtf8(e.what()), this);
    }
}

// Returns true with an invalid QDate when no date was typed, which means no return is planned, and
// true with the date when it is real. A text such as "31/02/2025" brings the notice and false, and
// the caller must then write nothing.
bool TfrmCadPessoa::dataRetorno(QDate& retorno)
{
    const QString t = edtRetornoContato->text();
    retorno = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    if (t != QLatin1String("//") && !t.trimmed().isEmpty() && !retorno.isValid()) {
        aviso(FromUtf8("Data de retorno inválida: %1").arg(t), edtRetornoContato);
        return false;
    }
    return true;
}

// Loads a contact into the fields for changing. A row outside the grid sets contatoAtual_ to 0 and
// switches the save button off, leaving the fields as they are. The code comes from the model's
// rows, so it must be called again after the grid has been reloaded.
void TfrmCadPessoa::ContatoEscolhido(int linha)
{
    const auto& l = gContatos_->linhas();
    contatoAtual_ = linha >= 0 && linha < l.size() ? l.valor(linha, QStringLiteral("CODIGO")).toInt() : 0;
    btnGravarContato->setEnabled(contatoAtual_ > 0);
    if (contatoAtual_ <= 0) return;
    edtTituloContato->setText(l.valor(linha, QStringLiteral("TITULO")).toString());
    edtMotivoContato->setPlainText(l.valor(linha, QStringLiteral("MOTIVO")).toString());
    const QDate r = l.valor(linha, QStringLiteral("DATA_RETORNO")).toDate();
    // A contact without a return date clears the field, so the date of the contact chosen before
    // does not remain.
    edtRetornoContato->setText(r.isValid() ? r.toString(QStringLiteral("dd/MM/yyyy")) : QString());
}

// Tells whether a row was really changed. Without a person code or a contact code it gives up
// before touching the database; an error is shown and counts as unchanged.
bool TfrmCadPessoa::AlteraContato(int codigo, const QString& titulo, const QString& motivo, const QDate& retorno)
{
    const QVariant pessoa = dados_.qryPessoas.isOpen() ? dados_.qryPessoas.value(QStringLiteral("CODIGO")) : QVariant();
    if (pessoa.isNull() || codigo <= 0) return false;
    try {
        // Only a contact of this person; one row, its own short transaction.
        pdv::db::Transaction tx(dados_.Conexao);
        pdv::db::Query q(dados_.Conexao, QStringLiteral("update PESSOA_CONTATO set TITULO = :t, MOTIVO = :m, DATA_RETORNO = :dr "
                                                      "where CODIGO = :k and FK_PESSOA = :p"));
        q.setParam(QStringLiteral("t"), titulo.left(200));
        q.setParam(QStringLiteral("m"), motivo);
        // No date is bound as a null of the date type, so that the parameter keeps its type and
        // the column is cleared.
        q.setParam(QStringLiteral("dr"), retorno.isValid() ? QVariant(retorno) : QVariant(QMetaType(QMetaType::QDate)));
        q.setParam(QStringLiteral("k"), codigo);
        q.setParam(QStringLiteral("p"), pessoa);
        // The count is 0 when no contact has this code under this person, for instance because it
        // was deleted in the meantime.
        const int n = q.execute();
        tx.commit();
        return n > 0;
    } catch (const std::exception& e) {
        pdv::ui::showError(FromUtf8(e.what()), this);
        return false;
    }
}

// As for a contact, the person is posted first and then edited on, because the row refers to the
// person's code. The texts are cut to 10, 25, 30 and 200 characters; the boxes are editable and
// set no limit themselves.
void TfrmCadPessoa::IncluiTamanho(const QString& tamanho, const QString& cor, const QString& modelo, const QString& obs)
{
    auto& p = dados_.qryPessoas;
    try {
        if (p.editingOrInserting()) {
            daTela();
            postarPessoa();
            p.edit();
        }
        dados_.Conexao.execute(QStringLiteral("insert into TAM_ESPECIAL (FKCLIENTE, TAMANHO, COR_PREF, MODELO_PREF, OBSERVACAO) "
                                              "values (:p, :t, :c, :m, :o)"),
                               {{QStringLiteral("p"), p.value(QStringLiteral("CODIGO"))}, {QStringLiteral("t"), tamanho.left(10)},
                                {QStringLiteral("c"), cor.left(25)}, {QStringLiteral("m"), modelo.left(30)},
                                {QStringLiteral("o"), obs.left(200)}});
    } catch (const std::exception& e) {
        pdv::ui::showError(FromUtf8(e.what()), this);
    }
}

// Asks the operator, then requires a supervisor, and deletes only when both agree. The row is
// found by person and size, as the grid reads no separate code for it. The caller reloads the
// grid.
void TfrmCadPessoa::ExcluiTamanho(const QString& tamanho)
{
    if (pdv::ui::modal().message(pdv::ui::MsgKind::Confirmation, FromUtf8("Exclusão de Registro?"),
                                 QStringLiteral("Tem certeza que deseja excluir esse registro?"), pdv::ui::Buttons::YesNo,
                                 this) != pdv::ui::Answer::Yes)
        return;
    if (!pdv::core::TFrmSupervisor::Autorizar(dados_, this)) return;
    dados_.Conexao.execute(QStringLiteral("delete from TAM_ESPECIAL where FKCLIENTE = :p and TAMANHO = :t"),
                           {{QStringLiteral("p"), dados_.qryPessoas.value(QStringLiteral("CODIGO"))},
                            {QStringLiteral("t"), tamanho}});
}

// Gets the keys that the focused widget has not used up. The keys handled here return without
// calling the base class, so its own reaction does not follow.
void TfrmCadPessoa::keyPressEvent(QKeyEvent* e)
{
    // No register deletes rows through a grid shortcut.
    if (e->key() == Qt::Key_Delete && (e->modifiers() & Qt::ControlModifier)) return;
    switch (e->key()) {
    case Qt::Key_F5: btnSalvarClick(); return;
    // Goes through click() to share the button's handler, which also means that a disabled button
    // ignores the key.
    case Qt::Key_F6: btnCompras->click(); return;
    case Qt::Key_F2:
        // F2 starts the lookup of the field that has the focus and does nothing in the other
        // fields.
        if (edtCEP->hasFocus()) PesquisaCEP();
        else if (edtCNPJ->hasFocus()) PesquisaCNPJ();
        return;
    case Qt::Key_Escape:
        // Escape asks first, because leaving discards the unsaved input. Passing the key on to the
        // base class could close the form without the question.
        if (pdv::ui::confirm(QStringLiteral("Tem Certeza de que deseja sair da tela?"), this)) btnSairClick();
        return;
    default: break;
    }
    Form::keyPressEvent(e);
}

}  // namespace pdv::backoffice
