#pragma once
// A small map that keeps its entries in insertion order. Replacing the value of a key keeps its
// place. Look-ups are linear: the maps it serves hold a handful of entries.

#include <algorithm>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/errors.hpp"

namespace corvalo {

template <typename Key, typename Value>
class OrderedMap {
public:
    using value_type = std::pair<Key, Value>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    OrderedMap() = default;
    // The entries in the given order; a repeated key keeps its first place and its last value.
    OrderedMap(std::initializer_list<value_type> entries) {
        for (const auto& [key, value] : entries) insert_or_assign(key, value);
    }

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    iterator find(const Key& key) {
        return std::find_if(entries_.begin(), entries_.end(), [&](const value_type& e) { return e.first == key; });
    }
    const_iterator find(const Key& key) const {
        return std::find_if(entries_.begin(), entries_.end(), [&](const value_type& e) { return e.first == key; });
    }
    bool contains(const Key& key) const { return find(key) != end(); }

    // Fails with MissingKeyError when the key is absent (keys that are not text give no name).
    Value& at(const Key& key) {
        auto it = find(key);
        if (it == end()) throw_missing(key);
        return it->second;
    }
    const Value& at(const Key& key) const {
        auto it = find(key);
        if (it == end()) throw_missing(key);
        return it->second;
    }

    // Sets the value; a new key goes last, an existing key keeps its place.
    Value& insert_or_assign(const Key& key, Value value) {
        auto it = find(key);
        if (it != end()) {
            it->second = std::move(value);
            return it->second;
        }
        entries_.emplace_back(key, std::move(value));
        return entries_.back().second;
    }

    // Adds the key with a default value unless present; returns its value.
    Value& operator[](const Key& key) {
        auto it = find(key);
        if (it != end()) return it->second;
        entries_.emplace_back(key, Value{});
        return entries_.back().second;
    }

    bool erase(const Key& key) {
        auto it = find(key);
        if (it == end()) return false;
        entries_.erase(it);
        return true;
    }

    void clear() { entries_.clear(); }

    bool operator==(const OrderedMap&) const = default;

private:
    [[noreturn]] static void throw_missing(const Key& key) {
        if constexpr (std::is_convertible_v<Key, std::string>) {
            throw MissingKeyError(key);
        } else {
            throw MissingKeyError("");
        }
    }

    std::vector<value_type> entries_;
};

}  // namespace corvalo
