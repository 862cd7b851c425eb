#pragma once
// Replacement by a regular expression (PCRE2, UTF-8 with Unicode properties, compiled to
// machine code where the JIT is available). The replacement text names what the match
// captured: $0 the whole match, $1 to $99 a group, ${name} or ${12} a group, $$ a dollar
// sign; any other "$" stands for itself.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Why a pattern or its replacement text cannot be used.
struct RegexError {
    std::string message;       // PCRE2's own message, or what is wrong in the replacement
    std::size_t offset = 0;    // the byte offset in the text at fault (0-based)
    bool inReplacement = false;  // the fault is in the replacement text, not the pattern

    // One line for the user: "正则表达式有误：… （位置 N）".
    std::string Text() const;
    bool operator==(const RegexError&) const = default;
};

// A pattern compiled with its replacement text, ready to be used from any thread.
class RegexReplacer {
public:
    // The pattern and the replacement compiled; caseless matching folds by Unicode.
    static std::variant<RegexReplacer, RegexError> Compile(std::string_view pattern,
                                                           std::string_view replacement,
                                                           bool caseSensitive);

    enum class Outcome { Replaced, NoMatch, TooComplex };

    // Appends text to out with every match replaced. Matches do not overlap, and an empty
    // match is never found twice at one place (the search then moves on by one character),
    // as Perl's s///g does. Bytes that are not valid
    // UTF-8 are never part of a match. TooComplex: the match or depth limit was hit; out is
    // then undefined past its size on entry.
    Outcome AppendReplaced(std::string& out, std::string_view text) const;

private:
    struct Piece {
        std::string literal;
        int group = -1;  // -1: literal only
    };
    struct Compiled;
    std::shared_ptr<const Compiled> compiled_;
};
