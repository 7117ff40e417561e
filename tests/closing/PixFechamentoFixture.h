/*
 * Prepares a shop whose PIX calls go to two local servers, shared by the whole suite, while
 * database rows, temporary folder and clock belong to each test. SetUp writes the company and
 * terminal rows, then fills `ambiente` with the addresses, certificates and clock that processa()
 * hands to the closing. A test usually records a sale with vendaPix(), queues the operator's
 * answers, calls processa() and then reads the PIX rows or the printer's capture file.
 */
#pragma once
// The PIX closing's fixture: a real Firebird database, the bank charge
// stand-in (mutual TLS) and the payment provider stand-in, the forms' clock
// injected so their waits pass at once, and the helpers that drive the
// forms as the operator does.
#include "ClosingFixture.h"
#include "closing/PixFechamento.h"
#include "closing/uEmissaoNFCe.h"
#include "closing/uFechaVenda.h"
#include "core/schema/TabelasImpressao.h"
#include "nfe_componente/KitNFe.h"
#include "peripherals/fiscal_printouts/KitNFeDANFeESCPOS.h"
#include "peripherals/posprinter/KitPosPrinter.h"
#include "pix/api/KitPIXBRCode.h"
#include "pix/telas/uAguardarGeracaoPix.h"
#include "pix/telas/uGerarPixNormalQrCode.h"
#include "pix/telas/uGeradorPixMercadoPago.h"
#include "pix/telas/uGeradorVadevIde.h"
#include "platform/db/Query.h"
#include "support/PixBancoStandIn.h"
#include "support/PixProvedorStandIn.h"
#include "support/SefazStandIn.NFCe.h"
#include "support/SefazStandIn.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace pdv::test {

using pdv::closing::Desfecho;
using pdv::pix::TfrmAguardarGeracaoPix;
using pdv::pix::TfrmGeradorPixMercadoPago;
using pdv::pix::TfrmGeradorVadevIde;

inline constexpr const char* kChave = "123e4567-e12b-12d1-a456-426655440000";

// Events run until `cond` holds; a stuck form fails the test instead of
// hanging it.
inline bool aguarda(const std::function<bool()>& cond, int ms = 20000)
{
    // The condition is tested before any event runs, so one that already holds returns at once.
    // The limit is checked only between rounds, so a slow event handler can overrun `ms`. The
    // caller must check the result.
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

inline void tecla(QWidget* w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(w, k, m); }

inline std::string zbar(const QString& png)
{
    // The path goes to the shell in single quotes, so it must not contain one. With stderr
    // discarded, a missing zbarimg and an unreadable image both give an empty string.
    const std::string cmd = "zbarimg --nodbus -q --raw '" + png.toStdString() + "' 2>/dev/null";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

inline QByteArray lido(const QString& arquivo)
{
    // A file that cannot be opened and an empty file both give an empty array.
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}


class PixFechamentoTest : public ClosingFixture {
protected:
    static void SetUpTestSuite()
    {
        certs = GerarCertificados(std::string(PDV_TEST_BINARY_DIR) + "/certs-pix", "11222333000181");
        banco = new PixBancoStandIn(certs);
        provedor = new PixProvedorStandIn(certs);
    }
    static void TearDownTestSuite()
    {
        delete banco;
        delete provedor;
    }
    void SetUp() override
    {
        // The base goes first: the steps below use its database and `dados`.
        ClosingFixture::SetUp();
        pdv::core::schema::ensureColunasImpressora(db);
        ASSERT_TRUE(pasta.isValid());
        QDir(pasta.path()).mkpath("img");
        QFile(pasta.filePath("img/qr-code-codigo-qr.gif")).open(QIODevice::WriteOnly);
        captura = pasta.filePath("impressora.prn");
        dados->nometerminal = dados->Getcomputer();
        // The single arg() call replaces both %1 marks, so the two key columns hold the same
        // kChave.
        empresa(QString("CNPJ = '11.222.333/0001-81', IE = '111.222.330.446', ENDERECO = 'RUA A', NUMERO = '10', "
                        "BAIRRO = 'CENTRO', CIDADE = 'SAO PAULO', UF = 'SP', CEP = '01001-000', FONE = '(11) 3333-4444', "
                        "ID_UF = 35, ID_CIDADE = 3550308, CRT = 1, API_PIX_BANCO = 0, API_PIX_AMBIENTE = 0, "
                        "API_PIX_TIPO_CHAVE_PIX = 3, USAAPIPIX_BB = 'S', BASICTOKEN_BB = 'dXNlcjpzZWdyZWRv', "
                        "APPKEY_BB = 'DEVKEY-123', CHAVE_PIX_BB = '%1', CHAVE_PIX = '%1', "
                        "USAAPIPIX_MERCADOPAGO = 'S', ACCESSTOKEN_MERCADOPAGO = 'APP_USR-TOKEN-MP'")
                    .arg(kChave));
        // Printing goes to the file `captura` instead of a device, so a test can read back what
        // was printed with lido().
        terminal(QString("TIPOIMPRESSORA = '2', MODELO = 'EPSON', PORTA = 'FILE:%1', COLUNAS = 40, SERIE = '1', "
                         "NUMERACAO_INICIAL = '1'")
                     .arg(captura));
        ambiente.pasta = pasta.path();
        ambiente.hostProvedor = QString::fromStdString(provedor->Host());
        // Reads `agora` at each call, so a test moves the forms' time by changing that field, even
        // while a form is open.
        ambiente.relogio.agoraMs = [this] { return agora; };
        ambiente.relogio.esperaAnimacaoMs = 0;
        ambiente.relogio.intervaloStatusMs = 0;
        ambiente.relogio.intervaloProvedorMs = 0;
        ambiente.relogio.fecharProvedorMs = 0;
        ambiente.configurarBanco = [](pdv::pix::TPix& p) {
            p.BaseURLToken = banco->UrlToken();
            p.SetBaseURLApi(banco->UrlApi());
            p.SoftwareHouse.Certificado = {certs.clientePem, certs.clienteKey};
            p.HTTP().settings().caFile = certs.caPem;
            p.HTTP().settings().timeoutMs = 1500;
        };
        ambiente.configurarProvedor = [](pdv::HttpSettings& s) {
            s.caFile = certs.caPem;
            s.timeoutMs = 1500;
        };
        banco->Reiniciar();
        provedor->Estados({"pending"});
        provedor->FalharCriacao("");
    }

    // A sale of `valor` paid by PIX (form 8) on one line.
    int vendaPix(const char* valor, int codigo = 0)
    {
        // With codigo 500, a finished sale 499 is inserted before venda() runs; 0 and 1 insert
        // nothing. Use the returned code, which comes from venda() and not from this argument.
        if (codigo > 1)
            db.execute("insert into VENDAS_MASTER (CODIGO, FKEMPRESA, SITUACAO) values (:c, 1, 'F')",
                       {{"c", codigo - 1}});
        const int v = venda({valor});
        auto f = fecha(v);
        // The amount is set before gravaVenda(), and the sale is not concluded here: processa() is
        // a separate step.
        paga(*f, Pix, valor);
        f->gravaVenda();
        return v;
    }
    int linhaPix(int v)
    {
        // The 8 is Pix in the Forma enum. With several PIX lines the lowest code is returned; with
        // none, min() is null and the result is 0.
        return db.scalar("select min(CODIGO) from VENDAS_FPG where VENDAS_MASTER = :v and ID_FORMA = 8", {{"v", v}})
            .toInt();
    }
    // Counts rows of the PIX table, not the sale's payment lines that linhaPix() looks up.
    int linhasPix(int v) { return db.scalar("select count(*) from PIX where FK_VENDA = :v", {{"v", v}}).toInt(); }
    Desfecho processa(int v) { return pdv::closing::ProcessaPix(*dados, v, ambiente); }
    // The question answered with Enter, as the operator does.
    void pergunta()
    {
        // Queues the answer, so it must be called before the processa() that opens the question.
        modal->expectForm([](QDialog& d) { tecla(&d, Qt::Key_Return); }, "frmGerarPixNormalQrCode");
    }
    // F2 on the bank form and the charge on screen.
    static QString cobra(TfrmGeradorVadevIde& f, const QString& valor)
    {
        // The amount must be in the field before F2 is pressed.
        f.edtValorPix->setText(valor);
        tecla(&f, Qt::Key_F2);
        // The status checks start at once (no interval here) and keep the
        // form busy: the charge is taken the moment it shows, before the
        // checks can run out on a fast machine.
        EXPECT_TRUE(aguarda([&] { return !f.servico().sIDPix().isEmpty() || !f.servico().ocupado(); }));
        // Empty when the service stopped without making a charge. The check above fails only on a
        // time-out, so a test that needs a charge must check this value.
        return f.servico().sIDPix();
    }

    // Inline statics need no separate definition in a .cpp file, and the lambdas in SetUp can use
    // them without capturing.
    static inline CertificadosTeste certs;
    static inline PixBancoStandIn* banco = nullptr;
    static inline PixProvedorStandIn* provedor = nullptr;
    // Deleted with its contents when the test's fixture object is destroyed, so the capture file
    // must be read before that.
    QTemporaryDir pasta;
    QString captura;
    pdv::pix::AmbientePix ambiente;
    // Milliseconds. It stands still until a test changes it: adding 60'000 makes one minute pass.
    std::int64_t agora = 1'000'000;
};


}  // namespace pdv::test
