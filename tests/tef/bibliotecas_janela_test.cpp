// The acquirer libraries through the TEF window: activation by the
// terminal's model, the previous run's undone transaction shown to the
// operator, and an administrative reprint printed, each over its stand-in
// library, with every dialog answered through the modal layer.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>

#include "platform/ui/ModalTesting.h"
#include "tef/adapters/paykit/KitTEFAPIPayKit.h"
#include "tef/adapters/scope/KitTEFAPIScope.h"
#include "tef/adapters/tpag/KitTEFAPITPag.h"
#include "tef/frDialogosTEF.h"
#include "tef/front/uTef.h"

using namespace pdv::tef;

namespace {

// Each test owns one Janela: a temporary folder, the texts sent to print and the TEF window. A
// test puts the library and its script in place first, then calls Ativar, which loads from that
// folder. Members are destroyed in reverse order, so the window goes before the list its print
// callback fills and before the folder that holds the library.
struct Janela {
    QTemporaryDir tmp;
    std::vector<std::string> impressos;
    std::unique_ptr<TFrmTef> tef;
    std::string raiz() const { return tmp.path().toStdString() + "/"; }

    // The window set up as the sale screen does, with the library's folder.
    void Ativar(TKitTEFAPITipo modelo, const std::string& pasta)
    {
        // The null first argument means the window runs without a database connection. The
        // callback captures this, so a Janela must stay where it is while its window lives.
        tef = std::make_unique<TFrmTef>(nullptr, [this](const std::string& t) { impressos.push_back(t); });
        pdv::core::TefConfiguracao c;
        c.FTermServidor = "10.1.2.3:2046";
        c.FEstCNPJ = "12345678000195";
        c.FTermCodEmpresa = "1";
        c.FTermCodFilial = "2";
        c.FTermCodTerminal = "7";
        c.FAplicacaoNome = "PDV";
        c.FAplicacaoVersao = "01TEST0000";
        tef->ConfigurarTEF(c);
        tef->KitTEFAPI1.SetDiretorioTrabalho(raiz() + "tef/");
        tef->KitTEFAPI1.SetModelo(modelo);
        tef->KitTEFAPI1.SetPathDLL(pasta);
        // The cast is unchecked, so it is made only when the model just set is Scope's. Replacing
        // Dormir with an empty function removes the waits from the test, and it has to be done
        // before the activation that follows.
        if (modelo == TKitTEFAPITipo::tefScopeAPI)
            static_cast<TKitTEFAPIClassScope&>(tef->KitTEFAPI1.TEF()).TEFScopeAPI().Dormir = [](int32_t) {};
        tef->AtivarTEF(int(modelo));
    }
    void Instalar(const char* de, const std::string& para) const
    {
        // QFile::copy does not create the destination's folders, so they are made first. It also
        // refuses to replace an existing file, which does not arise here because each test starts
        // with a new folder.
        QDir().mkpath(QFileInfo(QString::fromStdString(para)).path());
        QFile::copy(QString::fromUtf8(de), QString::fromStdString(para));
    }
};

// Answers the administrative menu with the option of that caption.
pdv::ui::ScriptedModal::FormScript Escolher(const QString& opcao)
{
    // The caption is captured by value because the script runs later, when the menu opens. A
    // missing caption is reported with the list of those offered, and the dialog is still closed
    // so that the modal call can return.
    return [opcao](QDialog& d) {
        auto& m = static_cast<TFormMenuTEF&>(d);
        const QStringList o = m.Opcoes();
        EXPECT_TRUE(o.contains(opcao)) << o.join("|").toStdString();
        m.SetItemSelecionado(int(o.indexOf(opcao)));
        d.done(mrOk);
    };
}

TEST(TefBibliotecasJanela, ScopePendenteEReimpressao)
{
    pdv::ui::ScriptedModal modal;
    Janela j;
    j.Instalar(PDV_SCOPE_STANDIN, j.raiz() + "Scope/scopeapi.dll");
    std::ofstream(j.raiz() + "scope.txt") << "pendente=1\ncupom.cab=REIMPRESSAO\ncupom.cli=VIA CLIENTE\n"
                                             "cupom.loja=VIA LOJA\npasso=FC02\npasso=0000\n";
    ::setenv("PDV_SCOPE_ROTEIRO", (j.raiz() + "scope.txt").c_str(), 1);
    ::unsetenv("PDV_SCOPE_DIARIO");
    QString visto;
    // This is queued before Ativar because the message appears during the activation. The text is
    // copied out while the dialog is open.
    modal.expectForm([&](QDialog& d) { visto = static_cast<TFormExibeMensagem&>(d).Mensagem(); d.accept(); }, "FormExibeMensagem");
    j.Ativar(TKitTEFAPITipo::tefScopeAPI, j.raiz() + "Scope/");
    // The dialog shows the two lines of the message.
    EXPECT_TRUE(visto.startsWith("A TRANSAÇÃO TEF ANTERIOR FOI DESFEITA.")) << visto.toStdString();
    EXPECT_TRUE(visto.endsWith("RETER O CUPOM TEF.")) << visto.toStdString();
    ASSERT_TRUE(j.tef->GetIniciado());
    modal.expectForm(Escolher("Reimpressão"));
    j.tef->Administrativo();
    // The store's copy is expected first and the customer's second, although the script lists
    // cupom.cli before cupom.loja.
    ASSERT_EQ(j.impressos.size(), 2u);
    EXPECT_NE(j.impressos[0].find("VIA LOJA"), std::string::npos);
    EXPECT_NE(j.impressos[1].find("VIA CLIENTE"), std::string::npos);
    j.tef->KitTEFAPI1.DesInicializar();
}

TEST(TefBibliotecasJanela, TPagReimpressao)
{
    pdv::ui::ScriptedModal modal;
    Janela j;
    j.Instalar(PDV_TPAG_STANDIN, j.raiz() + "TPag/libDM_SDK.dll");
    // The script and its environment variable are set before the activation. The script holds a
    // single recibo, hence the single printed text expected below.
    std::ofstream(j.raiz() + "tpag.txt") << "recibo=REIMPRESSAO@VISA CREDITO@R$ 10,00\n";
    ::setenv("PDV_TPAG_ROTEIRO", (j.raiz() + "tpag.txt").c_str(), 1);
    ::unsetenv("PDV_TPAG_DIARIO");
    j.Ativar(TKitTEFAPITipo::tefTPag, j.raiz() + "TPag/");
    ASSERT_TRUE(j.tef->GetIniciado());
    modal.expectForm(Escolher("Reimpressão"));
    j.tef->Administrativo();
    ASSERT_EQ(j.impressos.size(), 1u);
    EXPECT_NE(j.impressos[0].find("VISA CREDITO"), std::string::npos);
    j.tef->KitTEFAPI1.DesInicializar();
}

TEST(TefBibliotecasJanela, PayKitReimpressao)
{
    pdv::ui::ScriptedModal modal;
    Janela j;
    // Instalar creates only the library's own folder, Bin, so Cupons and Interno are made here.
    // Cupons must exist before ULTIMO.PRN is written into it.
    for (const char* p : {"PayKit/Cupons", "PayKit/Interno"}) QDir().mkpath(QString::fromStdString(j.raiz() + p));
    j.Instalar(PDV_PAYKIT_STANDIN, j.raiz() + "PayKit/Bin/DPOSDRV.dll");
    std::ofstream(j.raiz() + "PayKit/Cupons/ULTIMO.PRN") << "REIMPRESSAO\r\nVISA CREDITO\r\n";
    // Writing an empty text still creates the file. With nothing in the script, the VISA CREDITO
    // looked for below is the text placed in ULTIMO.PRN.
    std::ofstream(j.raiz() + "paykit.txt") << "";
    ::setenv("PDV_PAYKIT_ROTEIRO", (j.raiz() + "paykit.txt").c_str(), 1);
    ::unsetenv("PDV_PAYKIT_DIARIO");
    j.Ativar(TKitTEFAPITipo::tefEquals, j.raiz() + "PayKit/");
    ASSERT_TRUE(j.tef->GetIniciado());
    // This menu's caption carries the "1-" prefix, and Escolher compares whole captions, so the
    // prefix is part of the match.
    modal.expectForm(Escolher("1-Reimpressão"));
    j.tef->Administrativo();
    // The number of printed texts is left open, but the list must not be empty because its first
    // item is read next.
    ASSERT_FALSE(j.impressos.empty());
    EXPECT_NE(j.impressos[0].find("VISA CREDITO"), std::string::npos);
    j.tef->KitTEFAPI1.DesInicializar();
}

}  // namespace
