#include "core/Crypt.h"
#include "core/Instalacao.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using pdv::core::ChaveCifra;
using pdv::core::Crypt;

namespace {
const ChaveCifra kChave{QStringLiteral("NLYSQSYR4WXN91I0B9FB0P58WOW6FNES1NSMMKTMK4GH405Y"), 133};
}

TEST(Crypt, KnownValuesAndShape)
{
    // Worked by hand from the rule: start 133 = 0x85; 'A' (65):
    // (133 + 65) mod 255 = 198, XOR 'N' (78) = 136 = 0x88.
    EXPECT_EQ(Crypt("C", "A", kChave), "8588");
    // Then 'B' (66): (136 + 66) mod 255 = 202, XOR 'L' (76) = 134 = 0x86.
    EXPECT_EQ(Crypt("C", "AB", kChave), "858886");
    EXPECT_EQ(Crypt("C", "", kChave), "");
    EXPECT_EQ(Crypt("D", "", kChave), "");
    EXPECT_EQ(Crypt("c", "ABC", kChave), "");
    EXPECT_EQ(Crypt("X", "ABC", kChave), "");
    // 14 characters fill a 30-character column.
    EXPECT_EQ(Crypt("C", "ABCDEFGHIJKLMN", kChave).size(), 30);
    // Deterministic, so a typed password is checked by comparing texts.
    EXPECT_EQ(Crypt("C", "SENHA123", kChave), Crypt("C", "SENHA123", kChave));
    EXPECT_NE(Crypt("C", "SENHA123", kChave), Crypt("C", "SENHA124", kChave));
    const QString hex = Crypt("C", QString::fromUtf8("ÇÃO"), kChave);
    for (QChar c : hex) EXPECT_TRUE(c.isDigit() || (c >= 'A' && c <= 'F')) << hex.toStdString();
}

TEST(Crypt, RoundTrips)
{
    const QString texts[] = {
        "A", "MASTER", "0123456789", QString::fromUtf8("ÁÉÍÓÚÂÊÔÃÕÇÀÜ"), "SENHA COM ESPACO",
        QString(49, 'Z'),  // the 49th character uses key position 1 again
        QString::fromUtf8("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ÇÃÕÉÊ") + QString(60, 'Q'),
    };
    for (const QString& t : texts) EXPECT_EQ(Crypt("D", Crypt("C", t, kChave), kChave), t) << t.toStdString();
    // Every code from 1 to 255 comes back; 0 comes back as 255.
    QString all;
    for (int c = 1; c <= 255; ++c) all += QChar(char16_t(c));
    EXPECT_EQ(Crypt("D", Crypt("C", all, kChave), kChave), all);
    EXPECT_EQ(Crypt("D", Crypt("C", QString(QChar(char16_t(0))), kChave), kChave), QString(QChar(char16_t(255))));
}

TEST(Crypt, WrapsTheKeyAfter48)
{
    // With 49 equal characters the 49th step uses the key's first character
    // again: the last pair depends on the previous value exactly as the first
    // step depends on the start value.
    const QString e = Crypt("C", QString(49, 'A'), kChave);
    ASSERT_EQ(e.size(), 2 + 2 * 49);
    const int prev = e.mid(2 + 2 * 47, 2).toInt(nullptr, 16);
    const int last = e.mid(2 + 2 * 48, 2).toInt(nullptr, 16);
    EXPECT_EQ(last, ((prev + 'A') % 255) ^ 'N');
}

TEST(Crypt, BadCipherTextRaises)
{
    EXPECT_THROW(Crypt("D", "85ZZ", kChave), std::invalid_argument);
    EXPECT_THROW(Crypt("D", "XY", kChave), std::invalid_argument);
    EXPECT_THROW(Crypt("C", "A", ChaveCifra{"CURTA", 1}), std::invalid_argument);
}

TEST(InstalacaoChave, EachNewInstallationGetsItsOwnKey)
{
    pdv::core::Instalacao a, b;
    pdv::core::gerarChaveCifra(a);
    pdv::core::gerarChaveCifra(b);
    EXPECT_TRUE(pdv::core::chaveCifraValida(a));
    EXPECT_TRUE(pdv::core::chaveCifraValida(b));
    EXPECT_NE(a.chaveCifra, b.chaveCifra);
    const QString t = QString::fromUtf8("SEGREDO ÇÃO");
    const ChaveCifra ka{a.chaveCifra, a.byteInicialCifra};
    EXPECT_EQ(Crypt("D", Crypt("C", t, ka), ka), t);
}

TEST(InstalacaoChave, WrittenIntoPdvIniKeepingTheRestAndTheExistingKey)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ini = dir.filePath("Pdv.ini");
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("; comentario\n[Outra]\nChaveCifra=NAO MEXER\n[Seguranca]\nSenhaPadraoBanco=xyz\nChaveCifra=CURTA\n"
                "[Fim]\nX=1\n");
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    }
    const pdv::core::Instalacao gerada = pdv::core::garantirChaveCifra(ini);
    ASSERT_TRUE(pdv::core::chaveCifraValida(gerada));
    const pdv::core::Instalacao lida = pdv::core::lerInstalacao(ini);
    EXPECT_EQ(lida.chaveCifra, gerada.chaveCifra);
    EXPECT_EQ(lida.byteInicialCifra, gerada.byteInicialCifra);
    EXPECT_EQ(lida.senhaPadraoBanco, "xyz");
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(f.readAll());
    EXPECT_EQ(texto, "; comentario\n[Outra]\nChaveCifra=NAO MEXER\n[Seguranca]\nSenhaPadraoBanco=xyz\nChaveCifra="
                         + gerada.chaveCifra + "\nByteInicialCifra=" + QString::number(gerada.byteInicialCifra)
                         + "\n[Fim]\nX=1\n");
    EXPECT_EQ(QFile::permissions(ini) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                         | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    // An installation that has its key keeps it.
    EXPECT_EQ(pdv::core::garantirChaveCifra(ini).chaveCifra, gerada.chaveCifra);
    // A file without the section gets one.
    const QString novo = dir.filePath("novo.ini");
    const auto n = pdv::core::garantirChaveCifra(novo);
    EXPECT_EQ(pdv::core::lerInstalacao(novo).chaveCifra, n.chaveCifra);
}
