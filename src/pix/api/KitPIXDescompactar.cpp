// Compressed answers of the PSPs, recognised by their first bytes: gzip
// (RFC 1952), zlib (RFC 1950, any compression level), the first entry of a ZIP archive (PKWARE
// APPNOTE, local file header), stored or deflated, and the LZW stream of the
// Unix "compress" tool (".Z", HTTP's "compress" content coding).

#include <cstdint>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "pix/api/KitPIXCD.h"

namespace pdv::pix {

namespace {

[[noreturn]] void Danificada() {
    throw EKitPixHttpException("A resposta compactada do PSP está danificada.");
}

[[noreturn]] void GrandeDemais(std::size_t limite) {
    throw EKitPixHttpException("A resposta descompactada do PSP passa do limite de " +
                               std::to_string(limite >> 20) + " MiB e foi descartada.");
}

// windowBits: 31 gzip, 15 zlib, -15 raw deflate.
std::string Inflar(const unsigned char* dados, std::size_t n, int windowBits, std::size_t limite) {
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK) Danificada();
    std::string saida;
    unsigned char bloco[64 * 1024];
    z.next_in = const_cast<unsigned char*>(dados);
    z.avail_in = uInt(n);
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = bloco;
        z.avail_out = sizeof bloco;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&z);
            Danificada();
        }
        const std::size_t produzido = sizeof bloco - z.avail_out;
        if (saida.size() + produzido > limite) {
            inflateEnd(&z);
            GrandeDemais(limite);
        }
        saida.append(reinterpret_cast<char*>(bloco), produzido);
        if (rc == Z_OK && z.avail_in == 0 && produzido == 0) {
            inflateEnd(&z);
            Danificada();  // truncated stream
        }
    }
    inflateEnd(&z);
    return saida;
}

std::uint32_t Le(const unsigned char* p, int n) {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// The ".Z" format: 1F 9D, a flag byte (bits 0-4 the largest code width, 9
// to 16; bit 7 "block mode", where code 256 clears the table), then codes
// packed from the lowest bit, starting 9 bits wide. The compressor writes
// codes in groups of eight (as many bytes as the code width) and pads the
// last group whenever the width grows or the table is cleared, so the reader
// skips to the end of that group too.
std::string DescomprimirLzw(const unsigned char* b, std::size_t n, std::size_t limite) {
    if (n < 3) Danificada();
    const int maxBits = b[2] & 0x1F;
    const bool blockMode = (b[2] & 0x80) != 0;
    if (maxBits < 9 || maxBits > 16) Danificada();
    constexpr int kClear = 256;
    const std::int64_t maxMaxCode = std::int64_t(1) << maxBits;
    std::vector<std::uint16_t> prefixo(std::size_t(maxMaxCode), 0);
    std::vector<unsigned char> sufixo(std::size_t(maxMaxCode), 0);
    for (int i = 0; i < 256; ++i) sufixo[std::size_t(i)] = static_cast<unsigned char>(i);
    std::vector<unsigned char> pilha;
    pilha.reserve(std::size_t(maxMaxCode));

    const std::uint64_t totalBits = std::uint64_t(n) * 8;
    std::uint64_t pos = 24, inicioGrupo = 24;
    int nBits = 9;
    std::int64_t maxCode = (1 << nBits) - 1;
    std::int64_t livre = blockMode ? 257 : 256;
    std::int64_t anterior = -1;
    unsigned char ultimo = 0;
    std::string saida;
    auto alinhar = [&] {
        const std::uint64_t grupo = std::uint64_t(nBits) * 8;
        const std::uint64_t andado = pos - inicioGrupo;
        pos = inicioGrupo + (andado + grupo - 1) / grupo * grupo;
        inicioGrupo = pos;
    };
    auto byteEm = [&](std::size_t i) -> std::uint32_t { return i < n ? b[i] : 0; };
    while (true) {
        if (livre > maxCode) {
            alinhar();
            ++nBits;
            maxCode = nBits == maxBits ? maxMaxCode : (std::int64_t(1) << nBits) - 1;
        }
        if (pos + std::uint64_t(nBits) > totalBits) break;
        const std::size_t i = std::size_t(pos >> 3);
        const std::uint32_t palavra = byteEm(i) | byteEm(i + 1) << 8 | byteEm(i + 2) << 16;
        std::int64_t codigo = (palavra >> (pos & 7)) & ((1u << nBits) - 1);
        pos += std::uint64_t(nBits);
        if (anterior == -1) {
            if (codigo >= 256) Danificada();
            ultimo = static_cast<unsigned char>(codigo);
            if (saida.size() + 1 > limite) GrandeDemais(limite);
            saida.push_back(char(ultimo));
            anterior = codigo;
            continue;
        }
        if (codigo == kClear && blockMode) {
            alinhar();
            nBits = 9;
            maxCode = (1 << nBits) - 1;
            livre = 256;  // the next code is a literal; its entry lands on the unused 256
            continue;
        }
        const std::int64_t lido = codigo;
        pilha.clear();
        if (codigo >= livre) {
            // the string just being defined: the previous one plus its own first byte
            if (codigo > livre) Danificada();
            pilha.push_back(ultimo);
            codigo = anterior;
        }
        while (codigo >= 256) {
            pilha.push_back(sufixo[std::size_t(codigo)]);
            codigo = prefixo[std::size_t(codigo)];
        }
        ultimo = sufixo[std::size_t(codigo)];
        pilha.push_back(ultimo);
        if (saida.size() + pilha.size() > limite) GrandeDemais(limite);
        saida.append(pilha.rbegin(), pilha.rend());
        if (livre < maxMaxCode) {
            prefixo[std::size_t(livre)] = static_cast<std::uint16_t>(anterior);
            sufixo[std::size_t(livre)] = ultimo;
            ++livre;
        }
        anterior = lido;
    }
    return saida;
}

}  // namespace

std::string DescompactarResposta(const std::string& dados, std::size_t limite) {
    const auto* b = reinterpret_cast<const unsigned char*>(dados.data());
    const std::size_t n = dados.size();
    if (n >= 3 && b[0] == 0x1F && b[1] == 0x8B && b[2] == 0x08) return Inflar(b, n, 31, limite);
    if (n >= 2 && b[0] == 0x1F && b[1] == 0x9D) return DescomprimirLzw(b, n, limite);
    // zlib: 78 9C at the default level, 78 01 / 78 5E / 78 DA at others;
    // the header's own check (a multiple of 31) tells them from text.
    if (n >= 2 && b[0] == 0x78 && (b[0] * 256 + b[1]) % 31 == 0) return Inflar(b, n, 15, limite);
    if (n >= 4 && b[0] == 0x50 && b[1] == 0x4B && b[2] == 0x03 && b[3] == 0x04) {
        if (n < 30) Danificada();
        const std::uint32_t flags = Le(b + 6, 2);
        const std::uint32_t metodo = Le(b + 8, 2);
        const std::uint32_t tamanho = Le(b + 18, 4);
        const std::size_t inicio = 30 + std::size_t(Le(b + 26, 2)) + Le(b + 28, 2);
        if (inicio > n) Danificada();
        // With a trailing data descriptor (flag bit 3) the size is not in the header.
        const bool semTamanho = (flags & 0x08) != 0;
        if (metodo == 0) {
            if (semTamanho || tamanho > n - inicio) Danificada();
            if (tamanho > limite) GrandeDemais(limite);
            return dados.substr(inicio, tamanho);
        }
        if (metodo != 8) throw EKitPixHttpException("A resposta do PSP usa uma compactação ZIP não suportada.");
        const std::size_t disponivel = n - inicio;
        const std::size_t usar = semTamanho ? disponivel : std::min<std::size_t>(tamanho, disponivel);
        return Inflar(b + inicio, usar, -15, limite);
    }
    return dados;
}

}  // namespace pdv::pix
