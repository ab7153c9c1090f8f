// KitEvent<Args...>: the kit's static events (ItemManager::OnItemUnlocked,
// DeveloperOptions::OnSwitchedDevMode). It starts with one listener that does nothing, so raising
// it never fails. Subscribing and unsubscribing swap in a new listener list as a whole, so a
// listener that subscribes or unsubscribes while the event is being raised changes only the
// next raise.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace QUORIX {

template <class... Args>
class KitEvent {
public:
    using Listener = std::function<void(Args...)>;
    // Identifies one subscription; 0 = none.
    struct Token {
        uint32_t value = 0;
        explicit operator bool() const { return value != 0; }
    };

    KitEvent() { Reset(); }

    Token Subscribe(Listener fn) {
        if (!fn) return {};
        auto next = std::make_shared<List>(*list_);
        uint32_t id = ++nextId_;
        next->push_back({id, std::move(fn)});
        list_ = std::move(next);
        return {id};
    }
    void Unsubscribe(Token t) {
        if (!t) return;
        auto next = std::make_shared<List>();
        for (auto& e : *list_)
            if (e.first != t.value) next->push_back(e);
        list_ = std::move(next);
    }
    // Calls every listener, in subscription order.
    void Raise(Args... args) const {
        std::shared_ptr<const List> snapshot = list_;
        for (auto& e : *snapshot) e.second(args...);
    }
    // Listeners, the built-in one that does nothing included.
    size_t ListenerCount() const { return list_->size(); }
    // Back to the single do-nothing listener (tests).
    void Reset() {
        list_ = std::make_shared<const List>(List{{0, [](Args...) {}}});
    }

private:
    using List = std::vector<std::pair<uint32_t, Listener>>;
    std::shared_ptr<const List> list_;
    uint32_t nextId_ = 0;
};

}  // namespace QUORIX
