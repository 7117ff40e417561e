#pragma once
// Building blocks of the NF-e document model: the owning list every
// collection of the model derives from, and the deep-copy Assign that every
// group carries.

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace pdv::nfe {

// Owning list of group objects. Items are held by pointer so that a reference
// returned by New stays valid while more items are appended; clearing,
// replacing or destroying the list frees the items concerned. Copying the
// list copies every item (never shares one).
template <class T>
class TKitObjectList {
public:
    using value_type = T;

    TKitObjectList() = default;
    TKitObjectList(const TKitObjectList& o) { Assign(o); }
    TKitObjectList& operator=(const TKitObjectList& o) {
        if (this != &o) Assign(o);
        return *this;
    }
    TKitObjectList(TKitObjectList&&) noexcept = default;
    TKitObjectList& operator=(TKitObjectList&&) noexcept = default;
    ~TKitObjectList() = default;

    // Appends a new empty item and returns it.
    T& New() {
        items_.push_back(std::make_unique<T>());
        return *items_.back();
    }
    T& Add() { return New(); }

    int Count() const { return static_cast<int>(items_.size()); }
    bool empty() const { return items_.empty(); }
    void Clear() { items_.clear(); }

    T& Items(int i) { return *items_.at(check(i)); }
    const T& Items(int i) const { return *items_.at(check(i)); }
    T& operator[](int i) { return Items(i); }
    const T& operator[](int i) const { return Items(i); }
    T& GetItem(int i) { return Items(i); }
    // Stores the item at that position; the item it replaces is freed.
    void SetItem(int i, std::unique_ptr<T> item) {
        if (!item) throw std::invalid_argument("Item nulo não pode ser armazenado na lista.");
        items_.at(check(i)) = std::move(item);
    }

    // Clears the list, then appends a copy of every item of the source.
    void Assign(const TKitObjectList& src) {
        if (this == &src) return;
        std::vector<std::unique_ptr<T>> copy;
        copy.reserve(src.items_.size());
        for (const auto& p : src.items_) copy.push_back(std::make_unique<T>(*p));
        items_ = std::move(copy);
    }

    class iterator {
    public:
        explicit iterator(typename std::vector<std::unique_ptr<T>>::const_iterator it) : it_(it) {}
        T& operator*() const { return **it_; }
        T* operator->() const { return it_->get(); }
        iterator& operator++() { ++it_; return *this; }
        bool operator!=(const iterator& o) const { return it_ != o.it_; }
        bool operator==(const iterator& o) const { return it_ == o.it_; }
    private:
        typename std::vector<std::unique_ptr<T>>::const_iterator it_;
    };
    iterator begin() const { return iterator(items_.begin()); }
    iterator end() const { return iterator(items_.end()); }

private:
    std::size_t check(int i) const {
        if (i < 0 || static_cast<std::size_t>(i) >= items_.size())
            throw std::out_of_range("Índice da lista fora dos limites (" + std::to_string(i) + ")");
        return static_cast<std::size_t>(i);
    }
    std::vector<std::unique_ptr<T>> items_;
};

// Every group of the model is a value type: copying it is the deep copy the
// layout model asks for, and Assign is that copy under its usual name.
template <class T>
struct TKitGroup {
    void Assign(const T& src) { static_cast<T&>(*this) = src; }
};

}  // namespace pdv::nfe
