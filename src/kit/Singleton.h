// The singleton bases. Managers exist once and are reached through a static Instance():
//   Singleton<T>            components that register themselves on creation and destroy later
//                           duplicates with their whole scene object (Player, AudioManager, ...);
//   QUORIX::SingletonScriptable<T>  settings assets found in the resource store on first use, or
//                           created with their defaults (GameSettings).
// A registered instance that has been destroyed reads as absent (engine::Ref).
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/core/game_object.h"
#include "platform/core/resources.h"

namespace QUORIX::singleton_detail {
// The world-side steps of the templates below, compiled once in Singleton.cpp.
void DestroyDuplicate(engine::Component& duplicate);  // its whole scene object goes
void KeepAcrossLoads(engine::Component& instance);    // its root survives scene loads
engine::ResourceStore* CurrentResources();            // null without a world
}  // namespace QUORIX::singleton_detail

template <class T>
class Singleton : public engine::Component {
public:
    // The registered instance, or null before one was created (or after it was destroyed).
    // Never searches or creates.
    static T* Instance() { return instance_.Get(); }

    // Set in content: the registered instance's object survives scene loads.
    bool _dontDestroyOnLoad = false;

    // Registration is the creation step. A subclass that overrides Awake replaces it entirely
    // (and is then never registered); extend it through OnAwake instead.
    void Awake() override {
        if (instance_) {
            QUORIX::singleton_detail::DestroyDuplicate(*this);
            return;
        }
        instance_ = engine::Ref<T>(static_cast<T*>(this));
        if (_dontDestroyOnLoad) QUORIX::singleton_detail::KeepAcrossLoads(*this);
        OnAwake();
    }

protected:
    virtual void OnAwake() {}

private:
    static inline engine::Ref<T> instance_;
};

namespace QUORIX {

// Shared by every settings-asset type: set when the application quits; from then on no asset
// is handed out.
class SingletonScriptable {
public:
    virtual ~SingletonScriptable() = default;
    static bool Quitting() { return quitting_; }
    // Called once when the application quits.
    static void NotifyQuitting() { quitting_ = true; }
    // Tests start each case from a fresh process state.
    static void ResetQuittingForTests() { quitting_ = false; }

private:
    static inline bool quitting_ = false;
};

// T provides: static constexpr const char* kAssetType (the asset's type name, as settings files
// state it in "type"), kFullName (the type's full name with its namespace, "QUORIX.GameSettings",
// which the log lines name), and bool LoadFrom(const nlohmann::json&, const std::string& file).
template <class T>
class SingletonScriptableT : public SingletonScriptable {
public:
    static T* Instance() {
        const std::string full = T::kFullName;
        if (Quitting()) {
            engine::log::Warning("[SingletonScriptable<" + full +
                                 ">] Instance will not be returned because the application is quitting.");
            return nullptr;
        }
        std::lock_guard<std::mutex> hold(Lock());
        if (Cache()) return Cache().get();
        std::vector<std::unique_ptr<T>> found;
        if (engine::ResourceStore* store = singleton_detail::CurrentResources()) {
            for (auto& [file, json] : store->LoadAllSettings(T::kAssetType)) {
                auto asset = std::make_unique<T>();
                if (asset->LoadFrom(json, file)) found.push_back(std::move(asset));
            }
        }
        if (found.empty()) {
            engine::log::Info("[SingletonScriptable<" + full +
                              ">] An instance is needed in the scene and no existing instances were found, so a "
                              "new instance will be created.");
            Cache() = std::make_unique<T>();
        } else {
            if (found.size() > 1)
                engine::log::Warning("[SingletonScriptable<" + full + ">] There should never be more than one " +
                                     "SingletonScriptable of type " + full + " in the scene, but " +
                                     std::to_string(found.size()) +
                                     " were found. The first instance found will be used, and all others will be "
                                     "destroyed.");
            Cache() = std::move(found[0]);  // the others go with `found`
        }
        return Cache().get();
    }
    // Forgets the cached asset (tests, or a content dir change).
    static void ResetForTests() {
        std::lock_guard<std::mutex> hold(Lock());
        Cache().reset();
    }

private:
    static std::mutex& Lock() {
        static std::mutex m;
        return m;
    }
    static std::unique_ptr<T>& Cache() {
        static std::unique_ptr<T> c;
        return c;
    }
};

}  // namespace QUORIX
