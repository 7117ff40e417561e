/*
 * Issues bank slips from the list of titles that KitBoleto holds inside TdmForte.
 * CarregarParametrosBoleto fills the issuer, layout and bank credentials; ZerarListaBoleto empties
 * the list and IncluiBoleto adds a title to it. GerarBoleto then writes the PDF,
 * GravarNoGerenciadorBoleto stores the first title in the database and RegistraBoleto sends the
 * list to the bank. These steps share state only through dm, so settings and titles must be in
 * place before the later calls. Standard exceptions are caught inside each step: GerarBoleto hands
 * the text back in sErro, while the others show a message box.
 */
#include "receivables/Udados.Boleto.h"

#include "core/Udados.h"
#include "core/schema/Schema.h"
#include "platform/db/Query.h"
#include "platform/host/Host.h"
#include "platform/host/PrivateFiles.h"
#include "platform/kit/KitQtTexto.h"
#include "platform/kit/KitStr.h"
#include "platform/ui/Modal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>

namespace pdv::receivables {

namespace {

// Ends the catch blocks of this unit, so the exception goes no further than the message. The
// exception's text is read as UTF-8, which is why the errors thrown here are converted with
// toStdString first.
void falha(const char* titulo, const std::exception& e)
{
    pdv::ui::modal().message(pdv::ui::MsgKind::Error, QStringLiteral("Boleto"),
                             FromUtf8(titulo) + QStringLiteral("\r\nFalha: \r\n") + QString::fromUtf8(e.what()),
                             pdv::ui::Buttons::Ok, nullptr);
}

// BOLETO_PARAMETROS of the current company (empty record when none).
struct Parametros {
    // The fields keep the text of the table. ACEITE means yes only as "SIM", while
    // IMP_VERSO_FATURA and INDICADOR_PIX mean yes only as "S"; any other text counts as no.
    QString LAYOUT, ESPECIE_DOCTO, ACEITE, CARTEIRA, MS_LOCAL_PAGAMENTO, IMP_VERSO_FATURA;
    QString CLIENT_ID, CLIENT_SECRET, KEY_USER, INDICADOR_PIX;
};

Parametros parametros(pdv::core::TDados& d)
{
    Parametros p;
    // The name to read from may differ from the table's own name, depending on what the connection
    // is given. A table name cannot be a bound parameter, so it is placed into the SQL text, while
    // the company is bound.
    const QString fonte = pdv::core::schema::tabelaDeLeitura(d.Conexao, "BOLETO_PARAMETROS");
    pdv::db::Query q(d.Conexao, QStringLiteral("select * from %1 bp where bp.FK_EMPRESA = :emp order by bp.CODIGO").arg(fonte));
    q.setParam(QStringLiteral("emp"), d.idEmpresa);
    q.open();
    // When the company has several rows, the one with the lowest CODIGO counts, because the query
    // is ordered by it and only the first row is read.
    if (q.eof()) return p;
    auto t = [&](const char* c) { return q.text(QString::fromLatin1(c)); };
    // Trimmed because layout() looks for an exact match, and padding blanks would turn a known
    // name into the standard slip.
    p.LAYOUT = t("LAYOUT").trimmed();
    p.ESPECIE_DOCTO = t("ESPECIE_DOCTO");
    p.ACEITE = t("ACEITE");
    p.CARTEIRA = t("CARTEIRA");
    p.MS_LOCAL_PAGAMENTO = t("MS_LOCAL_PAGAMENTO");
    p.IMP_VERSO_FATURA = t("IMP_VERSO_FATURA");
    p.CLIENT_ID = t("WEBSERVICE_CLIENT_ID");
    // The checkouts' role reads the settings without the secret.
    if (fonte == QLatin1String("BOLETO_PARAMETROS")) p.CLIENT_SECRET = t("WEBSERVICE_CLIENT_SECRET");
    p.KEY_USER = t("WEBSERVICE_KEY_USER");
    p.INDICADOR_PIX = t("WEBSERVICE_INDICADOR_PIX");
    return p;
}

// Position of the stored layout name; a name the list lacks keeps the
// standard slip.
pdv::boleto::TKitBolLayOut layout(const QString& nome)
{
    // The position in the list is cast straight to the enum, so NomesLayOut() and TKitBolLayOut
    // have to keep the same order; moving an entry in one of them alone would select another slip.
    const int i = pdv::boleto::NomesLayOut().indexOf(nome);
    return i < 0 ? pdv::boleto::TKitBolLayOut::lPadrao : pdv::boleto::TKitBolLayOut(i);
}

// Instruction codes are two characters: "0"-filled on the right, cut to two.
QString instrucao(const QString& t) { return t.trimmed().leftJustified(2, u'0', true); }

// Text that is not a date in this form, empty text included, gives an invalid QDate and no error.
// GravarNoGerenciadorBoleto later stores such a date as null.
QDate data(const QString& t)
{
    return QDate::fromString(t.trimmed(), QStringLiteral("dd/MM/yyyy"));
}

}  // namespace

// Keeps ASCII letters, digits and hyphens and turns each other character into a hyphen, so "123/01
// A" becomes "123-01-A". Slashes, backslashes and dots all disappear this way, and the result can
// name neither a folder nor a parent folder. Different texts can end up with the same name.
QString NomeSeguro(const QString& texto)
{
    QString out;
    // Trimming comes first, otherwise blanks at the ends would become hyphens. The limit of 128
    // matters because isLetterOrNumber also accepts accented letters.
    for (const QChar c : texto.trimmed())
        out += (c.unicode() < 128 && (c.isLetterOrNumber() || c == u'-')) ? c : QChar(u'-');
    return out;
}

// The optional ini file is read first and the database values are assigned after it, so the
// database wins wherever both supply a value. Fields that are not assigned here keep what the file
// gave them.
void CarregarParametrosBoleto(pdv::core::TDados& d, TdmForte& dm)
{
    try {
        const QFileInfo exe(pdv::host::executablePath());
        // The file is named after the program: pdv.exe looks for pdv_Boleto.ini. No separator is
        // added, so executableDir() has to end with one.
        const QString ini = pdv::host::executableDir() + exe.completeBaseName() + QStringLiteral("_Boleto.ini");
        if (QFileInfo::exists(ini)) dm.KitBoleto.LerConfiguracao(ini);

        const Parametros p = parametros(d);
        dm.KitBoletoReport().LayOut = layout(p.LAYOUT);
        dm.KitBoletoReport().SoftwareHouse = QStringLiteral("Pelmara");

        pdv::db::Query e(d.Conexao, QStringLiteral("select * from EMPRESA where CODIGO = :c"));
        e.setParam(QStringLiteral("c"), d.idEmpresa);
        e.open();
        // Without a company row the issuer stays as it was, for instance as the ini file set it.
        if (!e.eof()) {
            auto t = [&](const char* c) { return e.text(QString::fromLatin1(c)); };
            pdv::boleto::TKitCedente& c = dm.KitBoleto.Cedente;
            c.Bairro = t("BAIRRO");
            c.CEP = t("CEP");
            c.Cidade = t("CIDADE");
            c.CNPJCPF = t("CNPJ");
            c.FantasiaCedente = t("FANTASIA");
            c.NomeCedente = t("FANTASIA");
            c.NumeroRes = t("NUMERO");
            c.Telefone = t("FONE");
            c.UF = t("UF");
        }
        dm.KitBoleto.DirLogRegistro = pdv::host::besideExecutable(QStringLiteral("Boleto/Logs"));

        // The credentials are only kept here; RegistraBoleto copies them when it sends. The secret
        // stays empty when the settings were not read from the table itself.
        dm.WebService.IndicadorPix = p.INDICADOR_PIX == u"S";
        dm.WebService.ClientID = p.CLIENT_ID;
        dm.WebService.ClientSecret = p.CLIENT_SECRET;
        dm.WebService.KeyUser = p.KEY_USER;
    } catch (const std::exception& e) {
        // Values assigned before the failure stay in dm, as nothing is rolled back.
        falha("Falha ao Carregar Parametros Boleto.", e);
    }
}

// Titles stay in the list until this call. GerarBoleto and GravarNoGerenciadorBoleto look at the
// first one, so a new slip needs an emptied list before it is added.
void ZerarListaBoleto(pdv::core::TDados&, TdmForte& dm) { dm.KitBoleto.Clear(); }

// Adds one title made from the customer's row, the company's settings and the arguments, and
// returns its barcode in CodBarras. False means that an exception was shown and the list is back
// at its earlier length. An unknown customer returns true with no title added and CodBarras
// untouched, so a caller that needs the title has to look at the list.
bool IncluiBoleto(pdv::core::TDados& d, TdmForte& dm, int iCodCliente, const QDate& dtVencimento,
                  const QString& NumDocumento, pdv::Currency rValor, pdv::Currency rVlrJuros,
                  pdv::Currency rVlrDesconto, pdv::Currency rVlrAbatimento, pdv::Currency rPercMulta,
                  const QString& dtJuros, const QString& dtDesconto, const QString& dtAbatimento,
                  const QString& dtProtesto, const QString& sInstrucao01, const QString& sInstrucao02,
                  const QDate& dtEmissao, QString& CodBarras)
{
    auto& lista = dm.KitBoleto.ListadeBoletos;
    // The length before the call lets the catch block remove exactly what this call added and keep
    // the titles of earlier calls.
    const std::size_t antes = lista.size();
    try {
        pdv::db::Query cli(d.Conexao, QStringLiteral("select * from PESSOA where CODIGO = :c"));
        cli.setParam(QStringLiteral("c"), iCodCliente);
        cli.open();
        if (cli.eof()) return true;
        auto c = [&](const char* col) { return cli.text(QString::fromLatin1(col)); };

        const Parametros p = parametros(d);
        const pdv::boleto::TKitBolLayOut lay = layout(p.LAYOUT);

        // The title is already in the list while it is being filled, and t only refers to it.
        // Everything below therefore changes the list directly, and a failure halfway has to take
        // the title out again.
        pdv::boleto::TKitTitulo& t = dm.KitBoleto.CriarTituloNaLista();
        t.Vencimento = dtVencimento;
        t.DataDocumento = dtEmissao;
        t.NumeroDocumento = NumDocumento;
        // The bank layouts need the title's own number; the document number
        // is the shop's sequence for it.
        t.NossoNumero = pdv::OnlyNumber(NumDocumento);
        t.EspecieDoc = p.ESPECIE_DOCTO;
        t.Aceite = p.ACEITE == u"SIM";
        t.DataProcessamento = QDateTime::currentDateTime();
        t.Carteira = p.CARTEIRA;
        t.ValorDocumento = rValor;
        t.Sacado.NomeSacado = c("RAZAO");
        // Only the digits of the document and of the postal code are kept, so "01234-567" is
        // passed on as "01234567".
        t.Sacado.CNPJCPF = pdv::OnlyNumber(c("CNPJ"));
        t.Sacado.Logradouro = c("ENDERECO");
        t.Sacado.Numero = c("NUMERO");
        t.Sacado.Bairro = c("BAIRRO");
        t.Sacado.Cidade = c("MUNICIPIO");
        t.Sacado.UF = c("UF");
        t.Sacado.CEP = pdv::OnlyNumber(c("CEP"));
        t.Sacado.Email = c("EMAIL1");
        t.ValorAbatimento = rVlrAbatimento;
        t.LocalPagamento = p.MS_LOCAL_PAGAMENTO;
        t.ValorMoraJuros = rVlrJuros;
        t.ValorDesconto = rVlrDesconto;
        // These four dates arrive as text. An empty one becomes an invalid date, which means that
        // the title has no such date.
        t.DataMoraJuros = data(dtJuros);
        t.DataDesconto = data(dtDesconto);
        t.DataAbatimento = data(dtAbatimento);
        t.DataProtesto = data(dtProtesto);
        t.PercentualMulta = rPercMulta.toDouble();
        t.CodigoMora = pdv::boleto::TKitCodigoMora::cjIsento;
        t.OcorrenciaOriginal = 1;
        // The filling goes to the right, so "5" becomes "50" and not "05", and "237" becomes "23".
        // A caller that means 05 has to pass both digits, and an empty code ends up as "00".
        t.Instrucao1 = instrucao(sInstrucao01);
        t.Instrucao2 = instrucao(sInstrucao02);
        t.QtdePagamentoParcial = 1;
        t.ValorDivergenteAceito = false;

        // The barcode is built from the title itself, so the fields it draws on, such as value and
        // due date, have to be set before this line. The caller gets the same text that is stored
        // in the title.
        CodBarras = dm.KitBoleto.MontarCodigoBarras(t);
        t.CodigoBarras = CodBarras;
        t.NossoNumeroFormatado = dm.KitBoleto.MontarCampoNossoNumero(t);

        // Only this layout has detail lines. They do not come from the sold items: the value is
        // divided by four and shown on four numbered lines, so 100,00 gives four lines of 25,00.
        if (lay == pdv::boleto::TKitBolLayOut::lFaturaDetal) {
            const QString parte = pdv::Reais(rValor.div(pdv::Currency::units(4)));
            for (int i = 0; i <= 3; ++i) {
                const QString rotulo = FromUtf8("Descrição Produto/Serviço ") + QString::number(i);
                // The dots bring the value column to the same place on each line. The label has 27
                // characters, so 52 dots follow and " Valor:" starts after 80 characters. The
                // lower limit of 0 covers a label longer than 79.
                t.Detalhamento << rotulo + u' ' + QString(std::max<qsizetype>(0, 79 - rotulo.length()), u'.') +
                                      QStringLiteral(" Valor:   ") + parte.leftJustified(18, u' ');
            }
            // The empty entries keep four blank lines between the items and the discount line.
            for (int i = 0; i < 4; ++i) t.Detalhamento << QString();
            t.Detalhamento << QStringLiteral("Desconto ....................................................."
                                             "...................... Valor: R$ 0,00");
        }

        // The company logo on the slip; a logo that cannot be copied only
        // leaves the slip without it.
        try {
            // This inner try keeps a failing logo query away from the outer catch, which would
            // remove the finished title from the list.
            pdv::db::Query l(d.Conexao, QStringLiteral("select LOGOMARCA from VENDAS_PARAMETROS where EMPRESA = :e"));
            l.setParam(QStringLiteral("e"), d.idEmpresa);
            l.open();
            const QString origem = l.eof() ? QString() : l.text(QStringLiteral("LOGOMARCA")).trimmed();
            if (!origem.isEmpty() && QFileInfo(origem).isFile()) {
                const QString destino = pdv::host::besideExecutable(QStringLiteral("kit_logo.jpg"));
                // QFile::copy does not overwrite an existing file, so the earlier copy has to go
                // first. The path is set on the title only after the copy succeeded. The name is
                // fixed, so the titles of a list share one logo file.
                QFile::remove(destino);
                if (QFile::copy(origem, destino)) t.ArquivoLogoEmp = destino;
            }
        } catch (const std::exception&) {
        }

        t.Verso = p.IMP_VERSO_FATURA == u"S";
        return true;
    } catch (const std::exception& e) {
        // A title left half filled would be printed with the others.
        while (lista.size() > antes) lista.pop_back();
        falha("Falha ao incluir Boleto.", e);
        return false;
    }
}

// Writes the PDF and returns its path in sPath, or the reason in sErro; no message is shown here.
// Neither string is cleared, so a caller that reuses them has to empty them first to tell success
// from failure.
void GerarBoleto(pdv::core::TDados&, TdmForte& dm, QString& sPath, QString& sErro, bool bImprimir)
{
    try {
        if (dm.KitBoleto.ListadeBoletos.empty())
            throw std::runtime_error(FromUtf8("Nenhum boleto na lista para gerar.").toStdString());
        // The folder follows the month of issue, not the due date: a slip made in March goes to a
        // folder starting with "03" followed by the year.
        const QString pasta = pdv::host::besideExecutable(QStringLiteral("Boleto/")) +
                              QDate::currentDate().toString(QStringLiteral("MMyyyy"));
        if (!pdv::host::makePrivateDir(pasta))
            throw std::runtime_error((FromUtf8("Não foi possível criar a pasta ") + pasta).toStdString());
        // The first title gives the file its name, even when the list holds more. The check for an
        // empty list above is what makes front() valid here.
        const pdv::boleto::TKitTitulo& t = dm.KitBoleto.ListadeBoletos.front();
        // Document number and payer document come from data: only safe
        // characters reach the file name, so it stays inside the folder.
        const QString nome = QStringLiteral("Boleto_") + NomeSeguro(t.NumeroDocumento) + u'_' +
                             t.Vencimento.toString(QStringLiteral("ddMMyyyy")) + u'_' +
                             NomeSeguro(t.Sacado.CNPJCPF) + QStringLiteral(".pdf");
        const QString arquivo = pasta + u'/' + nome;
        // GerarPDF takes no path, so the report has to know the file name before the call.
        dm.KitBoletoReport().NomeArquivo = arquivo;
        dm.KitBoleto.GerarPDF();
        // Set before printing, so a printer failure still leaves the caller the path of the PDF,
        // together with the text in sErro.
        sPath = arquivo;
        if (bImprimir) dm.KitBoleto.Imprimir();
    } catch (const std::exception& e) {
        sErro = FromUtf8("Falha ao Gerar Boleto.") + QStringLiteral("\r\nFalha: \r\n") + QString::fromUtf8(e.what());
    }
}

// Stores the first title of the list with its PDF path and the keys of the receivable and the
// invoice. It returns nothing, so a failure is known only to the user who sees the message.
void GravarNoGerenciadorBoleto(pdv::core::TDados& d, TdmForte& dm, const QString& /*sOrigem*/, const QString& sPath,
                               int iCodCReceber, int iCodNFeFatura, const QString& CodigoBarras)
{
    try {
        if (dm.KitBoleto.ListadeBoletos.empty())
            throw std::runtime_error(FromUtf8("Nenhum boleto na lista para gravar.").toStdString());
        const pdv::boleto::TKitTitulo& t = dm.KitBoleto.ListadeBoletos.front();
        // An invalid date becomes a null variant, so the column stays null when the title has no
        // such date.
        auto quando = [](const QDate& x) { return x.isValid() ? QVariant(x) : QVariant(); };
        // The register's key comes from the numbering like every other table.
        d.InsereNumerado(QStringLiteral("BOLETO_GERENCIADOR"), [&](int k) {
            // The number handed in as k is used directly as the key, so the insert has to happen
            // inside this function. Columns and placeholders pair up by position in the SQL, while
            // the values below pair up by name; a new column needs an entry in all three places.
            d.Conexao.execute(
                QStringLiteral(
                    "insert into BOLETO_GERENCIADOR (CODIGO, NOSSO_NUMERO, VENCIMENTO, DATA_DOCUMENTO, "
                    "DATA_PROCESSAMENTO, NUMERO_DOCUMENTO, VALOR_DOCUMENTO, SACADO_NOME_SACADO, SACADO_CNPJCPF, "
                    "SACADO_LOGRADOURO, SACADO_NUMERO, SACADO_BAIRRO, SACADO_CIDADE, SACADO_UF, SACADO_CEP, "
                    "VALOR_ABATIMENTO, VALOR_MORA_JUROS, VALOR_DESCONTO, DATA_MORA_JUROS, DATA_DESCONTO, "
                    "DATA_ABATIMENTO, DATA_PROTESTO, PERCENTUAL_MULTA, INSTRUCAO1, INSTRUCAO2, LINHA_DIGITAVEL, "
                    "PATH_PDF_BOLETO, FK_CRECEBER, FK_NFE_FATURA, RETORNO_WEB_SERVICE) values (:k, :nn, :venc, "
                    ":ddoc, :dproc, :ndoc, :valor, :snome, :sdoc, :slog, :snum, :sbai, :scid, :suf, :scep, :vab, "
                    ":vmj, :vdesc, :dmj, :ddesc, :dab, :dprot, :multa, :i1, :i2, :linha, :path, :fkcr, :fknfe, '')"),
                {{"k", k},
                 {"nn", t.NossoNumero},
                 {"venc", quando(t.Vencimento)},
                 {"ddoc", quando(t.DataDocumento)},
                 {"dproc", t.DataProcessamento},
                 {"ndoc", t.NumeroDocumento},
                 {"valor", pdv::db::fromCurrency(t.ValorDocumento)},
                 {"snome", t.Sacado.NomeSacado},
                 {"sdoc", t.Sacado.CNPJCPF},
                 {"slog", t.Sacado.Logradouro},
                 {"snum", t.Sacado.Numero},
                 {"sbai", t.Sacado.Bairro},
                 {"scid", t.Sacado.Cidade},
                 {"suf", t.Sacado.UF},
                 {"scep", t.Sacado.CEP},
                 {"vab", pdv::db::fromCurrency(t.ValorAbatimento)},
                 {"vmj", pdv::db::fromCurrency(t.ValorMoraJuros)},
                 {"vdesc", pdv::db::fromCurrency(t.ValorDesconto)},
                 {"dmj", quando(t.DataMoraJuros)},
                 {"ddesc", quando(t.DataDesconto)},
                 {"dab", quando(t.DataAbatimento)},
                 {"dprot", quando(t.DataProtesto)},
                 {"multa", pdv::db::fromCurrency(pdv::Currency::fromDouble(t.PercentualMulta))},
                 {"i1", t.Instrucao1},
                 {"i2", t.Instrucao2},
                 {"linha", CodigoBarras},
                 {"path", sPath},
                 {"fkcr", iCodCReceber},
                 {"fknfe", iCodNFeFatura}});
        });
    } catch (const std::exception& e) {
        falha("Falha ao Gravar no Gerenciador de Boleto.", e);
    }
}

namespace {

// A value from the bank stays on its own line of the report.
QString umaLinha(QString t)
{
    // Each character is replaced on its own, so a CR LF pair becomes two blanks. Without this, a
    // bank text with a line break could start a line that looks like another key or section.
    t.replace(u'\r', u' ');
    t.replace(u'\n', u' ');
    return t;
}


}  // namespace

// Writes each answer as key=value lines grouped under bracketed section names. The first keys of
// an answer stand before any section of their own, and the section names repeat for each answer.
// The text is therefore meant to be read from top to bottom, not looked up by section.
QString RelatorioRetornoRegistro(const std::vector<pdv::boleto::TKitRetornoWeb>& retornos)
{
    QString out;
    // Both helpers append to out, so the order of the calls is the order of the lines, and a value
    // belongs to the section opened last.
    const auto linha = [&](const char* chave, const QString& valor) {
        out += QString::fromLatin1(chave) + u'=' + umaLinha(valor) + QStringLiteral("\r\n");
    };
    const auto bloco = [&](const QString& nome) { out += u'[' + nome + QStringLiteral("]\r\n"); };
    for (const pdv::boleto::TKitRetornoWeb& r : retornos) {
        linha("Cod_Retorno", r.Cod_Retorno);
        linha("Msg_Retorno", r.Msg_Retorno);
        linha("Ori_Retorno", r.Ori_Retorno);
        linha("HTTP_Result", QString::number(r.HTTP_Result));
        linha("JSON", r.JSON);
        // The numbering starts at 0 again for each answer: two rejections give [Rejeicao0] and
        // [Rejeicao1]. An answer without rejections has no such section.
        for (std::size_t i = 0; i < r.ListaRejeicao.size(); ++i) {
            const auto& j = r.ListaRejeicao[i];
            bloco(QStringLiteral("Rejeicao") + QString::number(i));
            linha("Campo", j.Campo);
            linha("Codigo", j.Codigo);
            linha("Versao", j.Versao);
            linha("Mensagem", j.Mensagem);
            linha("Ocorrencia", j.Ocorrencia);
            linha("Valor", j.Valor);
        }
        bloco(QStringLiteral("HEADER"));
        linha("Versao", r.Header.Versao);
        linha("Autenticacao", r.Header.Autenticacao);
        linha("Usuario_Servico", r.Header.Usuario_Servico);
        linha("Usuario", r.Header.Usuario);
        linha("Operacao", r.Header.Operacao);
        linha("Indice", r.Header.Indice);
        linha("Sistema_Origem", r.Header.Sistema_Origem);
        linha("Agencia", r.Header.Agencia);
        linha("ID_Origem", r.Header.ID_Origem);
        // The key is written even without a valid time, so that an answer has the same lines
        // whether or not the bank filled them.
        linha("Data_Hora", r.Header.Data_Hora.isValid() ? r.Header.Data_Hora.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                                                        : QString());
        linha("ID_Processo", r.Header.ID_Processo);
        bloco(QStringLiteral("DADOS"));
        linha("Excessao", r.DadosRet.Excessao);
        bloco(QStringLiteral("CONTROLE_NEGOCIAL"));
        linha("Origem_Retorno", r.ControleNegocial.Origem_Retorno);
        linha("NSU", r.ControleNegocial.NSU);
        bloco(QStringLiteral("COMPROVANTE"));
        linha("Data", pdv::DataBr(r.Comprovante.Data));
        linha("Hora", r.Comprovante.Hora);
        bloco(QStringLiteral("ID_BOLETO"));
        linha("Codigo_Barras", r.IDBoleto.Codigo_Barras);
        linha("Linha_Digitavel", r.IDBoleto.Linha_Digitavel);
        linha("Nosso_Numero", r.IDBoleto.Nosso_Numero);
        linha("URL", r.IDBoleto.URL);
        bloco(QStringLiteral("CONSULTA_BOLETO"));
        linha("Numero_Documento", r.ConsultaBoleto.Numero_Documento);
        linha("Data_Vencimento", pdv::DataBr(r.ConsultaBoleto.Data_Vencimento));
        // A value the bank did not send prints as a blank, which keeps it apart from a value of
        // zero.
        linha("Valor", r.ConsultaBoleto.Valor ? pdv::Reais(*r.ConsultaBoleto.Valor) : QString());
        // The section appears only when the answer carries a title with a barcode. The presence
        // test has to stand first, since the barcode is read through the optional value.
        if (r.TituloRet && !r.TituloRet->codigo_barras.isEmpty()) {
            const pdv::boleto::TKitTituloRetorno& t = *r.TituloRet;
            bloco(QStringLiteral("TITULO_RETORNO"));
            linha("vencimento_titulo", pdv::DataBr(t.vencimento_titulo));
            linha("tipo_carteira_titulo", t.tipo_carteira_titulo);
            linha("nosso_numero", t.nosso_numero);
            linha("seu_numero", t.seu_numero);
            linha("especie", t.especie);
            linha("codigo_barras", t.codigo_barras);
            linha("numero_linha_digitavel", t.numero_linha_digitavel);
            linha("local_pagamento", t.local_pagamento);
            linha("data_processamento", pdv::DataBr(t.data_processamento));
            linha("data_emissao", pdv::DataBr(t.data_emissao));
            linha("uso_banco", t.uso_banco);
            linha("valor_titulo", pdv::Reais(t.valor_titulo));
            linha("valor_desconto", pdv::Reais(t.valor_desconto));
            linha("valor_outra_deducao", pdv::Reais(t.valor_outra_deducao));
            linha("valor_juro_multa", pdv::Reais(t.valor_juro_multa));
            linha("valor_outro_acrescimo", pdv::Reais(t.valor_outro_acrescimo));
            linha("valor_total_cobrado", pdv::Reais(t.valor_total_cobrado));
            linha("texto_informacao_cliente_beneficiario", t.texto_informacao_cliente_beneficiario);
        }
    }
    return out;
}

// Sends the titles in the list, writes the bank's answers to the report file and only then judges
// the outcome. True means that sending raised no error, the report could be written and no answer
// was a refusal. False does not prove that nothing was registered, because earlier titles may have
// been accepted before a later one failed; the report tells which.
bool RegistraBoleto(pdv::core::TDados&, TdmForte& dm)
{
    try {
        // The operation has to be set before EnviarBoleto, which receives only the credentials.
        dm.KitBoleto.Operacao = pdv::boleto::TKitOperacaoWeb::tpInclui;
        pdv::boleto::TKitCredenciaisWeb cred;
        cred.ClientID = dm.WebService.ClientID;
        cred.ClientSecret = dm.WebService.ClientSecret;
        cred.KeyUser = dm.WebService.KeyUser;
        cred.IndicadorPix = dm.WebService.IndicadorPix;
        // The answers that came back and passed their checks are reported
        // also when a later title failed: a registered slip is never lost
        // from the report.
        std::optional<std::string> erro;
        // Only a BoletoError is held back until the report is written. Another exception goes
        // straight to the outer catch, and no report is written for that sending.
        try {
            dm.KitBoleto.EnviarBoleto(cred);
        } catch (const pdv::boleto::BoletoError& e) {
            // The text is copied because the exception object is gone once this block ends.
            erro = e.what();
        }
        const auto& retornos = dm.KitBoleto.RetornoWeb;
        // Without any answer the file of an earlier sending stays as it is.
        if (!retornos.empty()) {
            const QString pasta = pdv::host::besideExecutable(QStringLiteral("Boleto"));
            if (!pdv::host::makePrivateDir(pasta))
                throw std::runtime_error((FromUtf8("Não foi possível criar a pasta ") + pasta).toStdString());
            // The bank's answers as they came (the payer's data among them):
            // readable by this user only, as the records in Boleto/Logs.
            QSaveFile f(pasta + QStringLiteral("/RetornoRegistro.txt"));
            // The conditions run in this order: open, write, commit. QSaveFile replaces the
            // earlier report only on commit, so a failed write leaves that one whole. A successful
            // sending replaces it and does not append.
            if (!pdv::host::openPrivate(f) || f.write(RelatorioRetornoRegistro(retornos).toUtf8()) < 0 || !f.commit())
                throw std::runtime_error(
                    (FromUtf8("Não foi possível gravar ") + f.fileName() + QStringLiteral(": ") + f.errorString())
                        .toStdString());
        }
        // Raised only now, after the report is on disk, and before the refusals, so a failed
        // sending is the error the user sees.
        if (erro) throw std::runtime_error(*erro);
        // A refusal is the bank's answer (in the report) but no registration.
        for (const auto& r : retornos) {
            // The first refused answer ends the loop with an error; further refusals are found
            // only in the report.
            if (!r.Recusado()) continue;
            // The reason is the first rejection's message, or the general message when there are
            // no rejections. If that is empty too, the HTTP status stands in, for example "status
            // HTTP 401", so the user gets some reason in each case.
            QString motivo = r.ListaRejeicao.empty() ? r.Msg_Retorno : r.ListaRejeicao.front().Mensagem;
            if (motivo.isEmpty()) motivo = QStringLiteral("status HTTP ") + QString::number(r.HTTP_Result);
            throw std::runtime_error((FromUtf8("O banco recusou o registro do boleto: ") + motivo).toStdString());
        }
        return true;
    } catch (const std::exception& e) {
        falha("Falha ao registrar Boleto.", e);
        return false;
    }
}

}  // namespace pdv::receivables
