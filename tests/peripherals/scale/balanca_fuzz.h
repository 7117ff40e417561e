#pragma once
// One scale answer through one model's parse: the first byte picks the model,
// the rest is the answer. False (with the reason) when the parse raised or
// gave a value no scale read can give.
#include <cstddef>
#include <cstdint>
#include <string>

namespace pdv::teste {
bool ParseBalancaSegura(const std::uint8_t* dados, std::size_t tamanho, std::string& erro);
}
