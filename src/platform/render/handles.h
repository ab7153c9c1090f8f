// Generation-checked handles for render resources: index + generation, zero = none. A handle
// whose resource was destroyed (or that never existed) reads as absent instead of aliasing a
// newer resource in the same slot.
#pragma once

#include <cstdint>
#include <vector>

namespace engine {

template <typename Tag>
struct Handle {
    uint32_t index = 0;       // slot + 1
    uint32_t generation = 0;  // 0 = none
    constexpr bool IsValid() const { return generation != 0; }
    constexpr explicit operator bool() const { return IsValid(); }
    constexpr bool operator==(const Handle&) const = default;
};

using MeshHandle = Handle<struct MeshTag>;
using TextureHandle = Handle<struct TextureTag>;
using MaterialHandle = Handle<struct MaterialTag>;
using FontHandle = Handle<struct FontTag>;

// Slots of T addressed by Handle<Tag>. Freed slots are reused with a bumped generation.
template <typename T, typename Tag>
class HandlePool {
public:
    using H = Handle<Tag>;
    H Add(T value) {
        uint32_t slot;
        if (!free_.empty()) {
            slot = free_.back();
            free_.pop_back();
        } else {
            slot = uint32_t(items_.size());
            items_.push_back({});
        }
        Item& it = items_[slot];
        it.value = std::move(value);
        it.alive = true;
        if (++it.generation == 0) it.generation = 1;
        return {slot + 1, it.generation};
    }
    T* Get(H h) {
        if (!h.IsValid() || h.index == 0 || h.index > items_.size()) return nullptr;
        Item& it = items_[h.index - 1];
        return it.alive && it.generation == h.generation ? &it.value : nullptr;
    }
    const T* Get(H h) const { return const_cast<HandlePool*>(this)->Get(h); }
    bool Remove(H h) {
        if (!Get(h)) return false;
        Item& it = items_[h.index - 1];
        it.alive = false;
        it.value = T{};
        free_.push_back(h.index - 1);
        return true;
    }
    template <typename F>
    void ForEach(F&& f) {
        for (uint32_t i = 0; i < items_.size(); ++i)
            if (items_[i].alive) f(H{i + 1, items_[i].generation}, items_[i].value);
    }
    size_t Count() const { return items_.size() - free_.size(); }

private:
    struct Item {
        T value{};
        uint32_t generation = 0;
        bool alive = false;
    };
    std::vector<Item> items_;
    std::vector<uint32_t> free_;
};

}  // namespace engine
