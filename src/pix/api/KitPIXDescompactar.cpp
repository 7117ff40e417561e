// Compressed answers of the PSPs, recognised by their first bytes: gzip
// (RFC 1952), zlib (RFC 1950, any compression level) and the first entry of a ZIP archive (PKWARE
// APPNOTE, local file header), stored or deflated.

#include <cstdint>
#include <cstring>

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

}  // namespace

std::string DescompactarResposta(const std::string& dados, std::size_t limite) {
    const auto* b = reinterpret_cast<const unsigned char*>(dados.data());
    const std::size_t n = dados.size();
    if (n >= 3 && b[0] == 0x1F && b[1] == 0x8B && b[2] == 0x08) return Inflar(b, n, 31, limite);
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
