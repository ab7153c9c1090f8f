/*
 * Parses JSON through the library's event interface so that depth and position are known while
 * reading. ParseJsonText hands a Builder to the parser, which calls it for each value, key and
 * bracket; the Builder grows the tree and keeps a stack of open containers. A false return from a
 * callback ends the parse with the fault already recorded. The remaining functions word messages
 * and escape path segments.
 */
#include "platform/json/json_text.h"

#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

using nlohmann::json;

namespace {

// Builds the document from the parser's events, as the library's own builder does, and keeps
// the path to the value being read so that a fault can name it.
class Builder {
public:
    Builder(json& root, int maxDepth, JsonTextError& error) : root_(root), maxDepth_(maxDepth), error_(error) {}

    // Put returns the address of the stored value, which is never null, so these callbacks convert
    // to true and parsing goes on.
    bool null() { return Put(json(nullptr)); }
    bool boolean(bool v) { return Put(json(v)); }
    bool number_integer(json::number_integer_t v) { return Put(json(v)); }
    bool number_unsigned(json::number_unsigned_t v) { return Put(json(v)); }
    bool number_float(json::number_float_t v, const json::string_t&) { return Put(json(v)); }
    bool string(json::string_t& v) { return Put(json(std::move(v))); }
    bool binary(json::binary_t& v) { return Put(json::binary(std::move(v))); }

    bool start_object(std::size_t) { return Open(json::object()); }
    bool key(json::string_t& k) {
        // Only remembered here; the member is created when its value arrives in Put.
        frames_.back().key = k;
        frames_.back().hasKey = true;
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(json::array()); }
    bool end_array() { return Close(); }

    bool parse_error(std::size_t position, const std::string& lastToken, const json::exception& ex) {
        error_.pointer = Pointer();
        error_.byte = position;
        // The library raises this id for a number such as 1e999. It gets its own wording, which
        // quotes the token and the accepted range.
        if (ex.id == 406) {
            error_.message =
                "the number " + lastToken + " is out of range (expected a number between -1.7e308 and 1.7e308)";
        } else {
            std::string what = JsonLibraryMessage(ex);
            const std::string tag = "parse error";
            // Drops the library's opening words so they don't follow "malformed JSON" a second
            // time; what remains starts with the position.
            if (what.rfind(tag, 0) == 0) what = what.substr(tag.size());
            else what = ": " + what;
            error_.message = "malformed JSON" + what;
        }
        return false;
    }

private:
    // `value` points into the tree under construction. It stays valid because only the innermost
    // container grows, so an array that reallocates has no open child whose address could move.
    struct Frame {
        json* value;
        std::string key;
        bool hasKey = false;
    };

    // The slot the next value goes to: the root, the end of an array or the current key.
    json* Put(json&& v) {
        if (frames_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        Frame& f = frames_.back();
        if (f.value->is_array()) {
            f.value->push_back(std::move(v));
            return &f.value->back();
        }
        // A repeated key finds the existing member and overwrites it: {"a":1,"a":2} ends with a =
        // 2.
        json& slot = (*f.value)[f.key];
        slot = std::move(v);
        // The key's value is complete, so a later fault in this object must not be blamed on it.
        f.hasKey = false;
        return &slot;
    }

    bool Open(json&& container) {
        // Checked before the container is stored. With a limit of 2, the third bracket of [[[ is
        // refused at /0/0.
        if (static_cast<int>(frames_.size()) >= maxDepth_) {
            error_.pointer = Pointer();
            error_.message = "arrays and objects nested deeper than " + std::to_string(maxDepth_) +
                             " levels (expected at most " + std::to_string(maxDepth_) + ")";
            return false;
        }
        // Stored first, so the frame points at the container in the tree and not at the moved-from
        // argument.
        json* slot = Put(std::move(container));
        frames_.push_back({slot, {}, false});
        return true;
    }

    bool Close() {
        frames_.pop_back();
        return true;
    }

    // Where the parser is: inside every open container, at the element or key being read.
    std::string Pointer() const {
        std::string p;
        for (size_t i = 0; i < frames_.size(); ++i) {
            const Frame& f = frames_[i];
            const bool innermost = i + 1 == frames_.size();
            if (f.value->is_array()) {
                size_t n = f.value->size();
                // An outer array holds the open container as its last element; the innermost
                // one is reading its next element.
                p += '/';
                // For [1,[2,x the outer array already holds two elements and gives 1, while the
                // inner holds one and is reading index 1, so the path is /1/1.
                p += std::to_string(innermost || n == 0 ? n : n - 1);
            } else if (!innermost || f.hasKey) {
                p += '/';
                p += JsonPointerSegment(f.key);
            }
        }
        return p.empty() ? "/" : p;
    }

    json& root_;
    int maxDepth_;
    JsonTextError& error_;
    std::vector<Frame> frames_;
};

}  // namespace

std::string JsonTextError::Text(std::string_view file) const {
    std::string s(file);
    s += ": ";
    s += pointer.empty() ? "/" : pointer;
    s += ": ";
    s += message;
    return s;
}

bool ParseJsonText(std::string_view text, json& out, JsonTextError& error, int maxDepth) {
    error = JsonTextError{};
    // Built apart from `out`, so a failed parse never exposes a partial tree.
    json doc;
    // A limit below 1 is raised to 1, which still admits a flat array or object.
    Builder builder(doc, maxDepth < 1 ? 1 : maxDepth, error);
    bool ok = json::sax_parse(text.begin(), text.end(), &builder);
    if (!ok) {
        if (error.message.empty()) error.message = "malformed JSON";
        out = nullptr;
        return false;
    }
    out = std::move(doc);
    return true;
}

std::string JsonLibraryMessage(const std::exception& e) {
    std::string what = e.what();
    // "[json.exception.type_error.302] type must be string" becomes "type must be string"; text
    // without the tag passes unchanged.
    if (what.rfind("[json.exception.", 0) == 0)
        if (size_t close = what.find("] "); close != std::string::npos) what = what.substr(close + 2);
    return what;
}

std::string JsonPointerSegment(std::string_view key) {
    std::string out;
    out.reserve(key.size());
    // One pass over the input keeps the "~" of an inserted "~1" from being escaped again: a/b~c
    // becomes a~1b~0c.
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

}  // namespace engine
