// Weak references to engine objects. Every scene object, component and resource owns a small
// control block; destroying the object clears it, so a Ref to a destroyed object reads as absent
// instead of dangling. Depends on nothing.
#pragma once

#include <memory>
#include <type_traits>

namespace engine {

class Object;

struct ObjectControl {
    Object* ptr = nullptr;
};

// Base of everything a Ref can point to.
class Object {
public:
    Object() : control_(std::make_shared<ObjectControl>(ObjectControl{this})) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { control_->ptr = nullptr; }

    const std::shared_ptr<ObjectControl>& Control() const { return control_; }
    // False once the object has been destroyed (or marked for destruction at the end of the frame).
    bool IsAlive() const { return control_->ptr != nullptr && !destroyPending_; }
    bool IsDestroyPending() const { return destroyPending_; }

protected:
    friend class World;
    bool destroyPending_ = false;

private:
    std::shared_ptr<ObjectControl> control_;
};

// A weak, generation-safe reference: absent when empty or when the target was destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) {
        if (p) {
            control_ = static_cast<const Object*>(p)->Control();
            ptr_ = p;
        }
    }
    Ref(T& p) : Ref(&p) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : control_(o.RawControl()), ptr_(o.RawPtr()) {}

    T* Get() const { return (control_ && control_->ptr) ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    bool operator==(const T* p) const { return Get() == p; }
    void Reset() {
        control_.reset();
        ptr_ = nullptr;
    }

    const std::shared_ptr<ObjectControl>& RawControl() const { return control_; }
    T* RawPtr() const { return ptr_; }

private:
    std::shared_ptr<ObjectControl> control_;
    T* ptr_ = nullptr;
};

template <class T>
Ref<T> MakeRef(T* p) {
    return Ref<T>(p);
}

}  // namespace engine
