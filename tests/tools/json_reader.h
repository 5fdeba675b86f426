// SPDX-License-Identifier: MIT
// Reads the JSON the tools print, for their tests.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::testing {

// A minimal JSON reader: objects, arrays, numbers, strings (with the escapes \\" \\\\ \\n and
// \\u00XX), booleans.
struct Json {
    // Says which of the fields below was filled. The others keep their defaults, so reading the
    // wrong one gives 0, false or an empty value without a test failure.
    enum class Kind { Number, Bool, String, Array, Object } Type = Kind::Number;
    double Number = 0;
    bool Bool = false;
    std::string String;
    std::vector<Json> Items;             // array items, or member values of an object
    std::vector<std::string> MemberKeys;  // the object's keys, beside their values in Items

    // A linear search in which the first of two equal keys wins. A missing key fails the test but
    // does not stop it, and an empty value is returned so that chained lookups can go on. Arrays
    // have no keys, so use Items for them.
    const Json& operator[](std::string_view key) const {
        for (size_t i = 0; i < MemberKeys.size(); ++i) {
            if (MemberKeys[i] == key) return Items[i];
        }
        // Static, because the reference handed out must outlive the call.
        static const Json missing;
        ADD_FAILURE() << "no member " << key;
        return missing;
    }
    // Drops any fraction: 2.9 gives 2. Whole numbers are exact up to 2^53, the limit of a double.
    int64_t Int() const { return static_cast<int64_t>(Number); }
};

// A recursive descent reader: Value calls itself for nested items, and the first error travels up
// as nullopt. Pos is not reset, so each text needs its own reader.
class JsonReader {
public:
    // Keeps a view and no copy, so the text must live until Document has returned.
    explicit JsonReader(std::string_view text) : Text(text) {}

    // The text must hold exactly one value. Space after it, such as a final newline, is fine;
    // anything else gives nullopt.
    std::optional<Json> Document() {
        auto value = Value();
        Space();
        if (!value || Pos != Text.size()) return std::nullopt;
        return value;
    }

private:
    std::string_view Text;
    size_t Pos = 0;

    void Space() {
        while (Pos < Text.size() && std::isspace(static_cast<unsigned char>(Text[Pos]))) ++Pos;
    }
    // Skips space and then takes c if it comes next. On false only the space is gone, so the
    // caller can try something else.
    bool Eat(char c) {
        Space();
        if (Pos < Text.size() && Text[Pos] == c) {
            ++Pos;
            return true;
        }
        return false;
    }
    bool Word(std::string_view w) {
        Space();
        if (Text.substr(Pos, w.size()) != w) return false;
        Pos += w.size();
        return true;
    }
    std::optional<std::string> String() {
        if (!Eat('"')) return std::nullopt;
        std::string s;
        while (Pos < Text.size() && Text[Pos] != '"') {
            if (Text[Pos] != '\\') {
                s += Text[Pos++];
                continue;
            }
            // A backslash as the last character has nothing to escape.
            if (++Pos >= Text.size()) return std::nullopt;
            const char escaped = Text[Pos++];
            if (escaped == 'n') {
                s += '\n';
            } else if (escaped == 'u') {
                unsigned code = 0;
                if (Pos + 4 > Text.size()) return std::nullopt;
                const auto [end, error] = std::from_chars(Text.data() + Pos, Text.data() + Pos + 4, code, 16);
                if (error != std::errc{} || end != Text.data() + Pos + 4 || code > 0xFF) return std::nullopt;
                s += static_cast<char>(code);  // a byte, as the tool writes them
                Pos += 4;
            } else {
                s += escaped;
            }
        }
        // The loop ends at a quote or at the end of the text, so this fails only for an unclosed
        // string.
        if (!Eat('"')) return std::nullopt;
        return s;
    }
    std::optional<Json> Value() {
        Json v;
        Space();
        if (Pos >= Text.size()) return std::nullopt;
        const char c = Text[Pos];
        if (c == '{') {
            ++Pos;
            v.Type = Json::Kind::Object;
            // The empty object is handled first because the loop needs a member each time round; a
            // comma before the closing brace is therefore an error.
            if (Eat('}')) return v;
            do {
                auto key = String();
                if (!key || !Eat(':')) return std::nullopt;
                auto member = Value();
                if (!member) return std::nullopt;
                // Key and value are added together, which keeps both lists in step for operator[].
                v.MemberKeys.push_back(*key);
                v.Items.push_back(std::move(*member));
            } while (Eat(','));
            return Eat('}') ? std::optional<Json>(v) : std::nullopt;
        }
        if (c == '[') {
            ++Pos;
            v.Type = Json::Kind::Array;
            if (Eat(']')) return v;
            do {
                auto item = Value();
                if (!item) return std::nullopt;
                v.Items.push_back(std::move(*item));
            } while (Eat(','));
            return Eat(']') ? std::optional<Json>(v) : std::nullopt;
        }
        if (c == '"') {
            auto s = String();
            if (!s) return std::nullopt;
            v.Type = Json::Kind::String;
            v.String = *s;
            return v;
        }
        if (Word("true") || Word("false")) {
            v.Type = Json::Kind::Bool;
            // Pos is now just past the word, so the four characters before it are "true" or, for
            // false, "alse".
            v.Bool = Text.substr(Pos - 4, 4) == "true";
            return v;
        }
        // Whatever is left must be a number; null ends here too and is refused.
        const char* begin = Text.data() + Pos;
        const auto [end, error] = std::from_chars(begin, Text.data() + Text.size(), v.Number);
        if (error != std::errc{}) return std::nullopt;
        Pos += size_t(end - begin);
        return v;
    }
};

}  // namespace quillmere::testing
