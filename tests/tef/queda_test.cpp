// A checkout killed with SIGKILL at chosen points of a card payment, and the
// next run: the provider's journal shows each transaction confirmed or
// reversed as the settings say, once.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

#include "tef/AdaptadorRoteiro.h"

namespace {

struct Execucao {
    int codigo;
    bool morto;  // ended by SIGKILL
};

Execucao Rodar(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(PDV_TEF_TERMINAL), args);
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitCode(), p.exitStatus() == QProcess::CrashExit};
}

QStringList Diario(const QString& nome)
{
    QFile f(nome);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

TEST(TefQueda, ProximaExecucaoResolveUmaVez)
{
    struct Caso {
        const char* nome;
        const char* autoConfirmar;
        const char* ponto;
        const char* pendente;
        const char* inicializacao;
        QStringList diario;
        int pendentesNoFim;  // stored responses still waiting for confirmation
    };
    const QString cnfAuto = "CNF|REDE|1|F1|tefstsSucessoAutomatico", cnfManual = "CNF|REDE|1|F1|tefstsSucessoManual",
                  estorno = "EST|REDE|1|F1|tefstsErroEnergia";
    const std::vector<Caso> casos = {
        {"sem confirmacao automatica: confirma ao iniciar", "0", "fim", "confirmar", "processar", {cnfManual}, 0},
        {"sem confirmacao automatica: estorna ao iniciar", "0", "fim", "estornar", "processar", {estorno}, 0},
        {"sem confirmacao automatica: desfaz tudo", "0", "fim", "confirmar", "desfazer", {estorno}, 0},
        {"morta antes de confirmar", "1", "antes_confirmar", "confirmar", "processar", {cnfManual}, 0},
        {"morta antes de confirmar, estorno", "1", "antes_confirmar", "estornar", "processar", {estorno}, 0},
        // The one window left: the provider took the confirmation, the mark
        // was not yet on disk; the next run sends the same confirmation again.
        {"morta entre o aceite e a marca", "1", "depois_confirmar", "confirmar", "processar", {cnfAuto, cnfManual}, 0},
        {"morta depois da marca", "1", "marcado", "confirmar", "processar", {cnfAuto}, 0},
        {"confirmada e desfeita ao iniciar", "1", "fim", "confirmar", "desfazer",
         {cnfAuto, "CNC|REDE|1", "CNF|REDE|100|F100|tefstsSucessoAutomatico"}, 0},
    };
    for (const Caso& c : casos) {
        QTemporaryDir tmp;
        const QString pasta = tmp.filePath("tef"), diario = tmp.filePath("diario.txt");
        const Execucao primeira = Rodar({"pagar", pasta, diario, c.autoConfirmar, c.ponto});
        EXPECT_TRUE(primeira.morto) << c.nome;
        const Execucao segunda = Rodar({"iniciar", pasta, diario, c.pendente, c.inicializacao});
        EXPECT_FALSE(segunda.morto) << c.nome;
        EXPECT_EQ(segunda.codigo, 0) << c.nome;
        EXPECT_EQ(Diario(diario).join(" ; ").toStdString(), c.diario.join(" ; ").toStdString()) << c.nome;
        pdv::tef::TKitTEFAPIRespostas s(&pdv::tef::CriarRespostaTEF<pdv::tef::teste::TRespostaRoteiro>, pasta.toStdString(),
                                        false, false);
        s.CarregarRespostasDoDiretorioTrabalho();
        int pendentes = 0;
        for (int i = 0; i < s.Count(); ++i) pendentes += s.Items(i).Confirmar && !s.Items(i).CNFEnviado();
        EXPECT_EQ(pendentes, c.pendentesNoFim) << c.nome;
        // A third run finds nothing left to send.
        const auto antes = Diario(diario).size();
        Rodar({"iniciar", pasta, diario, c.pendente, "processar"});
        EXPECT_EQ(Diario(diario).size(), antes) << c.nome;
    }
}

}  // namespace
