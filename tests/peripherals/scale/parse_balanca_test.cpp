// The fuzz target's entry point over the frame table and a fixed number of
// seeded mutations of it.
#include "peripherals/scale/QuadrosBalanca.h"
#include "peripherals/scale/balanca_fuzz.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// Puts the scale model's enum value in one leading byte, ahead of the answer's own bytes, so an
// entry is never empty and e[0] can be written below.
std::string Entrada(const pdv::teste::QuadroBalanca& q)
{
    return std::string(1, char(static_cast<int>(q.modelo))) + q.resposta;
}

bool Roda(const std::string& e, std::string& erro)
{
    return pdv::teste::ParseBalancaSegura(reinterpret_cast<const std::uint8_t*>(e.data()), e.size(), erro);
}

TEST(ParseBalanca, QuadrosEMutacoes)
{
    // The fixed seed makes each run draw the same mutations, so a failure can be repeated.
    std::mt19937 gerador(20261216);
    const char especiais[] = {'\x02', '\x03', '\r', '\n', '\x01', '.', ',', '+', '-', '`', ' ', 'E', 'I', 'k', 'g',
                              '9', '0', '\xB5', '[', ']', ':'};
    int execucoes = 0;
    for (const auto& q : pdv::teste::QuadrosBalanca()) {
        std::string erro;
        ASSERT_TRUE(Roda(Entrada(q), erro)) << q.caso << ": " << erro;
        for (int i = 0; i < 400; ++i) {
            std::string e = Entrada(q);
            const int mudancas = 1 + int(gerador() % 4);
            for (int k = 0; k < mudancas; ++k) {
                // Positions start at 1 to leave the model byte alone. When only that byte is left,
                // pos is 1, equal to the size: replacing and erasing are skipped, inserting
                // appends.
                const size_t pos = e.size() > 1 ? 1 + gerador() % (e.size() - 1) : 1;
                switch (gerador() % 4) {
                case 0: if (pos < e.size()) e[pos] = especiais[gerador() % sizeof especiais]; break;
                case 1: e.insert(std::min(pos, e.size()), 1, char(gerador() % 256)); break;
                case 2: if (pos < e.size()) e.erase(pos, 1 + gerador() % 3); break;
                default: e.append(e.substr(1, gerador() % e.size())); break;
                }
            }
            // The model is redrawn from 0 to 39, so one model's damaged answer also reaches
            // others.
            e[0] = char(gerador() % 40);
            ++execucoes;
            ASSERT_TRUE(Roda(e, erro)) << erro;
        }
    }
    // At 400 mutations a frame, this needs at least 101 frames in the table.
    EXPECT_GT(execucoes, 40000);
}

}  // namespace
