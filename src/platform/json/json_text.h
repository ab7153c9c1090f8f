// Reading JSON text from content and stored files without trusting it: every fault the JSON
// library can find while parsing (bad syntax, a number no double can hold such as 1e999) and
// nesting deeper than a fixed limit come back as one message with the JSON pointer where the
// fault is, never as an exception. Nesting is refused while parsing, before anything deeper is
// built, so no reader ever walks a document deep enough to exhaust the stack.
//
// Readers that walk a parsed document still ask each value for its type; when a library call
// throws nevertheless, JsonLibraryMessage turns the exception into the reason for the usual
// "file: /pointer: message" line.
// Depends on nlohmann_json.
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace engine {

// Arrays and objects nested deeper than this are refused (the shipped content nests 15 deep).
inline constexpr int kMaxJsonDepth = 64;

struct JsonTextError {
    std::string pointer = "/";  // JSON pointer of the value being read when the fault was found
    std::string message;        // what was wrong and what was expected
    std::size_t byte = 0;       // offset in the text

    // "file: /pointer: message"
    std::string Text(std::string_view file) const;
};

// Parses `text` into `out`. False with the fault in `error` (and `out` null) for text that is not
// one JSON value, holds a number out of range or nests deeper than `maxDepth`. Never throws
// (short of running out of memory).
bool ParseJsonText(std::string_view text, nlohmann::json& out, JsonTextError& error, int maxDepth = kMaxJsonDepth);

// The JSON library's own words for an exception it raised, without its "[json.exception...]"
// tag; other exceptions give their what().
std::string JsonLibraryMessage(const std::exception& e);

// `key` as one segment of a JSON pointer ("~" and "/" escaped).
std::string JsonPointerSegment(std::string_view key);

}  // namespace engine
