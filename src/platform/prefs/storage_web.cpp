// The data dir on IDBFS (emscripten's IndexedDB file system). FS.syncfs writes all changed files
// in one IndexedDB transaction, so what IndexedDB holds is always one committed state of the
// store. Writes are coalesced: while one sync runs, the next waits and then covers every commit
// made meanwhile.
#include <emscripten.h>

#include <string>

#include "platform/base/log.h"
#include "platform/prefs/storage.h"

namespace {

std::function<void(const std::string&)> g_ready;

// JavaScript, kept as written:
// clang-format off
EM_JS(void, havoc_storage_mount, (const char* dirPtr), {
    var dir = UTF8ToString(dirPtr);
    var done = function(err) {
        var text = err ? String(err && err.message ? err.message : err) : "";
        var ptr = allocateUTF8(text);
        Module._havoc_storage_ready(ptr);
        _free(ptr);
    };
    // IDBFS waits for an error event only; a write IndexedDB aborts (a full quota aborts the
    // transaction at commit) would leave the sync pending for ever. The abort answers it too.
    if (!IDBFS.havocAbortAware) {
        var reconcile = IDBFS.reconcile;
        IDBFS.reconcile = function(src, dst, callback) {
            var answered = false;
            var once = function(err) { if (!answered) { answered = true; callback(err); } };
            var db = src.type === "remote" ? src.db : dst.db;
            var open = db.transaction;
            db.transaction = function() {
                db.transaction = open;
                var tx = open.apply(db, arguments);
                tx.addEventListener("abort", function() { once(tx.error || new Error("IndexedDB aborted the write")); });
                return tx;
            };
            try {
                return reconcile(src, dst, once);
            } finally {
                db.transaction = open;
            }
        };
        IDBFS.havocAbortAware = true;
    }
    try {
        FS.mkdirTree(dir);
        if (typeof indexedDB === "undefined" || !indexedDB) {
            done("this browser offers no IndexedDB");
            return;
        }
        FS.mount(IDBFS, {}, dir);
    } catch (e) {
        done(e);
        return;
    }
    Module.havocStorage = { dir: dir, busy: false, again: false, failed: false, disabled: false };
    // A tab being hidden may be closed next: whatever is not written yet goes now.
    document.addEventListener("visibilitychange", function() {
        if (document.visibilityState === "hidden") _havoc_storage_sync_again();
    });
    FS.syncfs(true, function(err) {
        // What IndexedDB holds could not be read: never overwrite it with this session's state.
        if (err) Module.havocStorage.disabled = true;
        done(err);
    });
});
// clang-format on

// JavaScript, kept as written:
// clang-format off
EM_JS(void, havoc_storage_sync, (), {
    var s = Module.havocStorage;
    if (!s || s.disabled) return;
    if (s.busy) { s.again = true; return; }
    s.busy = true;
    FS.syncfs(false, function(err) {
        s.busy = false;
        if (err) {
            var quota = err && (err.name === "QuotaExceededError" || /quota/i.test(String(err.message || err)));
            var why = quota ? "the storage the browser gives this site is full" : String(err && err.message ? err.message : err);
            if (!s.failed && Module.havocPage) Module.havocPage.showMessage("Your progress could not be saved: " + why + ". The game tries again at its next save.");
            console.error("[error] Saving to IndexedDB failed: " + why);
            s.failed = true;
        } else if (s.failed) {
            s.failed = false;
            if (Module.havocPage) Module.havocPage.showMessage("Your progress is saved again.");
        }
        if (s.again) { s.again = false; _havoc_storage_sync_again(); }
    });
});
// clang-format on

// JavaScript, kept as written:
// clang-format off
EM_JS(int, havoc_storage_pending, (), {
    var s = Module.havocStorage;
    return s && (s.busy || s.again) ? 1 : 0;
});
// clang-format on

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void havoc_storage_sync_again() { havoc_storage_sync(); }

extern "C" EMSCRIPTEN_KEEPALIVE void havoc_storage_ready(const char* error) {
    std::string warning = error ? error : "";
    if (!warning.empty())
        warning = "Saved progress cannot be kept in this browser (" + warning +
                  "): playing on defaults, and this session's progress will not be kept";
    auto ready = std::move(g_ready);
    g_ready = nullptr;
    if (ready) ready(warning);
}

namespace engine::storage {

void PrepareDataDir(const std::string& dir, std::function<void(const std::string&)> ready) {
    g_ready = std::move(ready);
    havoc_storage_mount(dir.c_str());
}

void Committed() { havoc_storage_sync(); }

bool Pending() { return havoc_storage_pending() != 0; }

}  // namespace engine::storage
