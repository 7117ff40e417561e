#pragma once
// Ordered list that owns its items (the CF-e's items, payments and
// observations): New appends an item with its defaults and returns it; the
// list can be copied, which copies every item.

#include <memory>
#include <string>
#include <vector>

#include "sat/KitSATErro.h"

namespace pdv::sat {

template <class T>
class TColecao {
public:
    TColecao() = default;
    TColecao(const TColecao& o) { copiar(o); }
    TColecao& operator=(const TColecao& o) {
        if (this != &o) copiar(o);
        return *this;
    }
    TColecao(TColecao&&) noexcept = default;
    TColecao& operator=(TColecao&&) noexcept = default;

    T& New() {
        itens_.push_back(std::make_unique<T>());
        return *itens_.back();
    }
    T& Add() { return New(); }
    T& GetItem(int Index) { return *itens_.at(checar(Index)); }
    const T& GetItem(int Index) const { return *itens_.at(checar(Index)); }
    T& operator[](int Index) { return GetItem(Index); }
    const T& operator[](int Index) const { return GetItem(Index); }
    void SetItem(int Index, const T& Value) { itens_.at(checar(Index)) = std::make_unique<T>(Value); }
    int Count() const { return static_cast<int>(itens_.size()); }
    void Clear() { itens_.clear(); }
    void Reservar(int n) { itens_.reserve(static_cast<std::size_t>(n)); }

private:
    std::size_t checar(int i) const {
        if (i < 0 || i >= Count())
            throw EKitSATErro("Índice da lista fora dos limites: " + std::to_string(i));
        return static_cast<std::size_t>(i);
    }
    void copiar(const TColecao& o) {
        std::vector<std::unique_ptr<T>> n;
        n.reserve(o.itens_.size());
        for (const auto& p : o.itens_) n.push_back(std::make_unique<T>(*p));
        itens_ = std::move(n);
    }
    std::vector<std::unique_ptr<T>> itens_;
};

}  // namespace pdv::sat
