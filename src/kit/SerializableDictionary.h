// A dictionary that content can save: its saved form is the plain list of key/value pairs, in
// insertion order, and a key-to-position index built lazily from that list gives keyed access.
//
// Saved (JSON) form: {"list": [{"Key": k, "Value": v}, ...]}; a bare array of pairs is read too.
// A list edited by hand may hold a key twice: the index then points at its last pair.
// Failed calls throw and leave the dictionary unchanged: std::invalid_argument for a duplicate
// key or a too-small CopyTo target, std::out_of_range for a missing key, and
// std::invalid_argument for a malformed saved list.
// Not for sharing between threads. Depends on nlohmann_json.
#pragma once

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace QUORIX {

template <typename TKey = void, typename TValue = void, typename Hash = std::hash<TKey>>
class SerializableDictionary;

// The empty base shared by every dictionary, so content code can hold "some dictionary".
template <>
class SerializableDictionary<void, void> {
public:
    virtual ~SerializableDictionary() = default;
};

namespace detail {
inline constexpr const char* kDuplicateKeyMessage = "An element with the same key already exists in the dictionary.";
inline constexpr const char* kMissingKeyMessage = "The given key was not present in the dictionary.";

template <typename T>
struct IsVector : std::false_type {};
template <typename U, typename A>
struct IsVector<std::vector<U, A>> : std::true_type {};

// Whether a saved value reads as a T without being bent: a bool for bool, a whole number within
// the range for an integer type, a number within the range for a floating type, an array of
// such for a vector. Other types are left to the JSON library's own checks (which throw).
template <typename T>
bool FitsSaved(const nlohmann::json& j) {
    if constexpr (std::is_same_v<T, bool>) {
        return j.is_boolean();
    } else if constexpr (std::is_integral_v<T>) {
        constexpr auto lo = static_cast<std::int64_t>(std::numeric_limits<T>::min());
        constexpr auto hi = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
        if (j.is_number_unsigned()) return j.template get<std::uint64_t>() <= hi;
        if (!j.is_number_integer()) return false;
        const auto v = j.template get<std::int64_t>();
        return v >= lo && (v < 0 || static_cast<std::uint64_t>(v) <= hi);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!j.is_number()) return false;
        const double d = j.template get<double>();
        return std::isfinite(d) && std::fabs(d) <= static_cast<double>(std::numeric_limits<T>::max());
    } else if constexpr (IsVector<T>::value) {
        if (!j.is_array()) return false;
        for (const auto& e : j)
            if (!FitsSaved<typename T::value_type>(e)) return false;
        return true;
    } else {
        return true;
    }
}
}  // namespace detail

template <typename TKey, typename TValue, typename Hash>
class SerializableDictionary : public SerializableDictionary<> {
public:
    // One saved pair.
    struct SerializableKeyValuePair {
        TKey Key{};
        TValue Value{};

        SerializableKeyValuePair() = default;
        SerializableKeyValuePair(TKey key, TValue value) : Key(std::move(key)), Value(std::move(value)) {}
        void SetValue(TValue value) { Value = std::move(value); }
        bool operator==(const SerializableKeyValuePair&) const = default;
    };

    using KeyValuePair = std::pair<TKey, TValue>;

    SerializableDictionary() = default;
    SerializableDictionary(const SerializableDictionary& other) : list(other.list) {}
    SerializableDictionary(SerializableDictionary&& other) noexcept : list(std::move(other.list)) {
        other.ResetIndex();
    }
    SerializableDictionary& operator=(const SerializableDictionary& other) {
        if (this != &other) {
            list = other.list;
            ResetIndex();
        }
        return *this;
    }
    SerializableDictionary& operator=(SerializableDictionary&& other) noexcept {
        list = std::move(other.list);
        ResetIndex();
        other.ResetIndex();
        return *this;
    }

    // --- keyed access -------------------------------------------------------------------------

    // Indexer read: the value of `key`; throws std::out_of_range when the key is absent.
    const TValue& Get(const TKey& key) const { return list[PositionOrThrow(key)].Value; }
    // Indexer write: replaces the value of an existing key in place, or appends a new pair.
    void Set(const TKey& key, TValue value) {
        if (auto p = Find(key)) {
            list[*p].SetValue(std::move(value));
        } else {
            Add(key, std::move(value));
        }
    }

    // dict[key] reads like Get and `dict[key] = v` writes like Set.
    class Indexer {
    public:
        Indexer(SerializableDictionary& d, TKey k) : d_(d), k_(std::move(k)) {}
        operator const TValue&() const { return d_.Get(k_); }
        Indexer& operator=(TValue value) {
            d_.Set(k_, std::move(value));
            return *this;
        }
        Indexer& operator=(const Indexer& other) { return *this = TValue(static_cast<const TValue&>(other)); }

    private:
        SerializableDictionary& d_;
        TKey k_;
    };
    Indexer operator[](const TKey& key) { return Indexer(*this, key); }
    const TValue& operator[](const TKey& key) const { return Get(key); }

    // Snapshots of all keys / values in list order.
    std::vector<TKey> Keys() const {
        std::vector<TKey> out;
        out.reserve(list.size());
        for (const auto& p : list) out.push_back(p.Key);
        return out;
    }
    std::vector<TValue> Values() const {
        std::vector<TValue> out;
        out.reserve(list.size());
        for (const auto& p : list) out.push_back(p.Value);
        return out;
    }

    // Throws std::invalid_argument with the duplicate-key message when `key` is present.
    void Add(const TKey& key, TValue value) {
        auto& index = Index();
        if (index.find(key) != index.end()) throw std::invalid_argument(detail::kDuplicateKeyMessage);
        if (list.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
            throw std::length_error("SerializableDictionary is full");
        }
        list.emplace_back(key, std::move(value));
        try {
            index.emplace(key, static_cast<std::uint32_t>(list.size() - 1));
        } catch (...) {
            list.pop_back();
            throw;
        }
    }
    void Add(const KeyValuePair& pair) { Add(pair.first, pair.second); }

    bool ContainsKey(const TKey& key) const { return Find(key).has_value(); }
    // Only the key is compared.
    bool Contains(const KeyValuePair& pair) const { return ContainsKey(pair.first); }

    // False when absent. Otherwise removes the pair; the pairs after it move down one place.
    bool Remove(const TKey& key) {
        auto& index = Index();
        auto it = index.find(key);
        if (it == index.end()) return false;
        const std::size_t p = it->second;
        index.erase(it);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(p));
        for (std::size_t i = p; i < list.size(); ++i) index[list[i].Key] = static_cast<std::uint32_t>(i);
        // A hand-edited list may still hold an earlier pair with this key; it stays reachable.
        for (std::size_t i = p; i-- > 0;) {
            if (list[i].Key == key) {
                index.emplace(key, static_cast<std::uint32_t>(i));
                break;
            }
        }
        return true;
    }
    // Only the key is compared.
    bool Remove(const KeyValuePair& pair) { return Remove(pair.first); }

    // True with the value in `value`, or false with a default value in `value`.
    bool TryGetValue(const TKey& key, TValue& value) const {
        if (auto p = Find(key)) {
            value = list[*p].Value;
            return true;
        }
        value = TValue{};
        return false;
    }

    int Count() const { return static_cast<int>(list.size()); }
    bool IsReadOnly() const { return false; }

    void Clear() {
        list.clear();
        ResetIndex();
    }

    // Writes the pairs in list order into `array` from `arrayIndex` on. Throws
    // std::invalid_argument("arrayIndex") when they do not fit (or arrayIndex is negative).
    void CopyTo(std::span<KeyValuePair> array, int arrayIndex) const {
        if (arrayIndex < 0 || static_cast<std::ptrdiff_t>(array.size()) - arrayIndex < Count()) {
            throw std::invalid_argument("arrayIndex");
        }
        for (std::size_t i = 0; i < list.size(); ++i) {
            array[static_cast<std::size_t>(arrayIndex) + i] = KeyValuePair(list[i].Key, list[i].Value);
        }
    }

    // --- enumeration --------------------------------------------------------------------------
    // Walks the list as it is at each step (not a snapshot), yielding standard pairs.
    struct End {};
    class Iterator {
    public:
        using value_type = KeyValuePair;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        Iterator(const SerializableDictionary* d, std::size_t i) : d_(d), i_(i) {}
        KeyValuePair operator*() const { return KeyValuePair(d_->list[i_].Key, d_->list[i_].Value); }
        Iterator& operator++() {
            ++i_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator old = *this;
            ++i_;
            return old;
        }
        bool operator==(End) const { return i_ >= d_->list.size(); }
        bool operator==(const Iterator& o) const { return d_ == o.d_ && i_ == o.i_; }

    private:
        const SerializableDictionary* d_ = nullptr;
        std::size_t i_ = 0;
    };
    Iterator begin() const { return Iterator(this, 0); }
    End end() const { return {}; }

    // --- saving -------------------------------------------------------------------------------
    // Before saving: the list already is the saved form.
    void OnBeforeSerialize() {}
    // After loading: the index is rebuilt on next use.
    void OnAfterDeserialize() { ResetIndex(); }

    // The saved pairs, in order (read-only view; change them through the operations above).
    const std::vector<SerializableKeyValuePair>& Pairs() const { return list; }

    nlohmann::json ToJson() const {
        nlohmann::json pairs = nlohmann::json::array();
        for (const auto& p : list) pairs.push_back({{"Key", p.Key}, {"Value", p.Value}});
        return nlohmann::json{{"list", std::move(pairs)}};
    }

    // Replaces the list with the saved one. A malformed list throws std::invalid_argument naming
    // the place and leaves the dictionary as it was.
    void LoadFromJson(const nlohmann::json& saved) {
        const nlohmann::json* pairs = &saved;
        if (saved.is_object()) {
            auto it = saved.find("list");
            if (it == saved.end()) throw std::invalid_argument("SerializableDictionary: missing \"list\"");
            pairs = &*it;
        }
        if (!pairs->is_array()) throw std::invalid_argument("SerializableDictionary: \"list\" is not an array");
        std::vector<SerializableKeyValuePair> loaded;
        loaded.reserve(pairs->size());
        for (std::size_t i = 0; i < pairs->size(); ++i) {
            const nlohmann::json& item = (*pairs)[i];
            const std::string where = "SerializableDictionary: list[" + std::to_string(i) + "]";
            if (!item.is_object()) throw std::invalid_argument(where + " is not an object");
            auto k = item.find("Key");
            auto v = item.find("Value");
            if (k == item.end()) throw std::invalid_argument(where + " has no \"Key\"");
            if (v == item.end()) throw std::invalid_argument(where + " has no \"Value\"");
            if (!detail::FitsSaved<TKey>(*k))
                throw std::invalid_argument(where + ": the \"Key\" is not of the key type");
            if (!detail::FitsSaved<TValue>(*v))
                throw std::invalid_argument(where + ": the \"Value\" is not of the value type");
            try {
                loaded.emplace_back(k->template get<TKey>(), v->template get<TValue>());
            } catch (const nlohmann::json::exception& e) {
                throw std::invalid_argument(where + ": " + e.what());
            }
        }
        list = std::move(loaded);
        OnAfterDeserialize();
    }

private:
    void ResetIndex() { _keyPositions.reset(); }

    std::unordered_map<TKey, std::uint32_t, Hash>& Index() const {
        if (!_keyPositions) {
            std::unordered_map<TKey, std::uint32_t, Hash> built;
            built.reserve(list.size());
            for (std::size_t i = 0; i < list.size(); ++i) built[list[i].Key] = static_cast<std::uint32_t>(i);
            _keyPositions = std::move(built);
        }
        return *_keyPositions;
    }

    std::optional<std::size_t> Find(const TKey& key) const {
        const auto& index = Index();
        auto it = index.find(key);
        if (it == index.end()) return std::nullopt;
        return it->second;
    }

    std::size_t PositionOrThrow(const TKey& key) const {
        auto p = Find(key);
        if (!p) throw std::out_of_range(detail::kMissingKeyMessage);
        return *p;
    }

    // The pairs in insertion order: the only saved state.
    std::vector<SerializableKeyValuePair> list;
    // Key to position in `list`, built on first use; not saved.
    mutable std::optional<std::unordered_map<TKey, std::uint32_t, Hash>> _keyPositions;
};

// nlohmann hooks, so a dictionary can sit inside other saved data.
template <typename K, typename V, typename H>
void to_json(nlohmann::json& j, const SerializableDictionary<K, V, H>& d) {
    j = d.ToJson();
}
template <typename K, typename V, typename H>
void from_json(const nlohmann::json& j, SerializableDictionary<K, V, H>& d) {
    d.LoadFromJson(j);
}

}  // namespace QUORIX
