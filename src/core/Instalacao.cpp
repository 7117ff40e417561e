#include "core/Instalacao.h"

#include "platform/host/Host.h"
#include "platform/host/PdvIni.h"
#include "platform/host/PrivateFiles.h"

#include <QFile>
#include <QStringList>
#include <mutex>
#include <openssl/rand.h>
#include <optional>
#include <stdexcept>

namespace pdv::core {

namespace {
std::mutex mtx;
std::optional<Instalacao> current;
std::optional<Servicos> servicosAtuais;
}  // namespace

Instalacao lerInstalacao(const QString& path)
{
    Instalacao s;
    const pdv::host::PdvIni ini(path);
    s.senhaPadraoBanco = ini.valor("Seguranca", "SenhaPadraoBanco");
    s.chaveCifra = ini.valor("Seguranca", "ChaveCifra");
    if (ini.tem("Seguranca", "ByteInicialCifra")) {
        bool ok = false;
        const int b = ini.valor("Seguranca", "ByteInicialCifra").toInt(&ok);
        s.byteInicialCifra = ok && b >= 0 && b <= 255 ? b : -1;
    }
    return s;
}

Servicos lerServicos(const QString& path)
{
    Servicos s;
    const pdv::host::PdvIni ini(path);
    const auto ler = [&](const char* chave, QString& campo) {
        const QString valor = ini.valor("Servicos", chave);
        if (!valor.isEmpty()) campo = valor;
    };
    ler("HostConsultaCNPJ", s.hostConsultaCNPJ);
    ler("SufixoContatoZap", s.sufixoContatoZap);
    ler("ProgramaPesquisa", s.programaPesquisa);
    ler("HostConsultaCep", s.hostConsultaCep);
    ler("ChaveConsultaCep", s.chaveConsultaCep);
    return s;
}

const Servicos& servicos()
{
    std::lock_guard lock(mtx);
    if (!servicosAtuais) servicosAtuais = lerServicos();
    return *servicosAtuais;
}

void definirServicos(const Servicos& settings)
{
    std::lock_guard lock(mtx);
    servicosAtuais = settings;
}

const Instalacao& instalacao()
{
    std::lock_guard lock(mtx);
    if (!current) current = lerInstalacao();
    return *current;
}

void definirInstalacao(const Instalacao& settings)
{
    std::lock_guard lock(mtx);
    current = settings;
}

bool chaveCifraValida(const Instalacao& s)
{
    if (s.chaveCifra.size() != 48 || s.byteInicialCifra < 0 || s.byteInicialCifra > 255) return false;
    for (const QChar c : s.chaveCifra)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))) return false;
    return true;
}

void gerarChaveCifra(Instalacao& s)
{
    static constexpr char kAlfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr int kTam = 36;
    QString chave;
    unsigned char buf[64];
    while (chave.size() < 48) {
        if (RAND_bytes(buf, sizeof buf) != 1) throw std::runtime_error("Falha do gerador de números aleatórios do sistema.");
        for (unsigned char b : buf) {
            // Bytes from 252 up are dropped so that every character is
            // equally likely (252 = 7 x 36).
            if (b >= 252 || chave.size() >= 48) continue;
            chave += QLatin1Char(kAlfabeto[b % kTam]);
        }
    }
    if (RAND_bytes(buf, 1) != 1) throw std::runtime_error("Falha do gerador de números aleatórios do sistema.");
    s.chaveCifra = chave;
    s.byteInicialCifra = buf[0];
}

void gravarChaveCifra(const QString& path, const Instalacao& s)
{
    if (!chaveCifraValida(s)) throw std::invalid_argument("Chave de cifra inválida");
    QStringList linhas;
    {
        QFile f(path);
        if (f.exists()) {
            if (!f.open(QIODevice::ReadOnly))
                throw std::runtime_error(("Não foi possível ler " + path + ": " + f.errorString()).toStdString());
            linhas = QString::fromUtf8(f.readAll()).split(u'\n');
            if (!linhas.isEmpty() && linhas.last().isEmpty()) linhas.removeLast();
        }
    }
    const QString chave = QStringLiteral("ChaveCifra=") + s.chaveCifra;
    const QString byte = QStringLiteral("ByteInicialCifra=%1").arg(s.byteInicialCifra);
    QStringList saida;
    bool naSecao = false, achouSecao = false, gravouChave = false, gravouByte = false;
    auto fechaSecao = [&] {
        if (!naSecao) return;
        if (!gravouChave) saida << chave;
        if (!gravouByte) saida << byte;
        gravouChave = gravouByte = true;
    };
    for (const QString& linha : linhas) {
        const QString t = linha.trimmed();
        if (t.startsWith(u'[')) {
            fechaSecao();
            naSecao = t.compare(QLatin1String("[Seguranca]"), Qt::CaseInsensitive) == 0;
            achouSecao = achouSecao || naSecao;
            saida << linha;
            continue;
        }
        const QString nome = t.section(u'=', 0, 0).trimmed().toLower();
        if (naSecao && t.contains(u'=') && nome == QLatin1String("chavecifra")) {
            if (!gravouChave) saida << chave;
            gravouChave = true;
            continue;
        }
        if (naSecao && t.contains(u'=') && nome == QLatin1String("byteinicialcifra")) {
            if (!gravouByte) saida << byte;
            gravouByte = true;
            continue;
        }
        saida << linha;
    }
    fechaSecao();
    if (!achouSecao) saida << QStringLiteral("[Seguranca]") << chave << byte;

    QString erro;
    if (!pdv::host::writePrivateFile(path, (saida.join(u'\n') + u'\n').toUtf8(), &erro))
        throw std::runtime_error(("Não foi possível gravar " + path + ": " + erro).toStdString());
}

Instalacao garantirChaveCifra(const QString& path)
{
    Instalacao s = lerInstalacao(path);
    if (chaveCifraValida(s)) return s;
    gerarChaveCifra(s);
    gravarChaveCifra(path, s);
    return s;
}

}  // namespace pdv::core
