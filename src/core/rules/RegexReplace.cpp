/*
 * Compiles a pattern and its replacement text into a PCRE2 code plus a list of pieces, then walks
 * a name match by match, copying the text between matches and appending each piece's literal and
 * captured group. The replacement is parsed once in Compile, so AppendReplaced only looks up group
 * offsets. All threads share one match context with the step and depth limits, while each thread
 * keeps its own match data, so one replacer can run on many threads at once. After an empty match
 * the search retries at the same place, anchored and non-empty, before stepping one UTF-8
 * character on.
 */
#include "rules/RegexReplace.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "text/Numbers.h"

namespace {

// Limits that end a runaway match (nested repeats on a long name) in well under a second:
// the number of steps of one match and the depth of its backtracking.
constexpr std::uint32_t kMatchLimit = 1'000'000;
constexpr std::uint32_t kDepthLimit = 10'000;

// pcre2_get_error_message returns a negative code when it has no text for the code or the buffer
// is too small; the number itself is shown then.
std::string MessageOf(int code)
{
    PCRE2_UCHAR buffer[256];
    const int length = pcre2_get_error_message(code, buffer, sizeof buffer);
    return length > 0 ? std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length))
                      : "错误 " + DecimalText(code);
}

pcre2_match_context* MatchContext()
{
    // A function-local static is initialised once even with several threads; every match of every
    // thread reads this one context.
    static pcre2_match_context* const context = [] {
        pcre2_match_context* c = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(c, kMatchLimit);
        pcre2_set_depth_limit(c, kDepthLimit);
        return c;
    }();
    return context;
}

// The match data of this thread, wide enough for every group a replacement may name, made
// once and used for every match the thread runs.
pcre2_match_data* ThreadMatchData()
{
    // Holder frees the match data when the thread ends. 128 offset pairs exceed the 100 a pattern
    // may need: group 0 plus at most 99 groups, which Compile enforces.
    struct Holder {
        pcre2_match_data* data = pcre2_match_data_create(128, nullptr);
        ~Holder() { pcre2_match_data_free(data); }
    };
    thread_local Holder holder;
    return holder.data;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

struct RegexReplacer::Compiled {
    pcre2_code* code = nullptr;
    std::vector<Piece> pieces;
    ~Compiled() { pcre2_code_free(code); }
};

std::string RegexError::Text() const
{
    return std::string(inReplacement ? "正则表达式的替换文字有误：" : "正则表达式有误：") + message +
           "（位置 " + DecimalText(static_cast<std::int64_t>(offset)) + "）";
}

std::variant<RegexReplacer, RegexError> RegexReplacer::Compile(std::string_view pattern,
                                                               std::string_view replacement,
                                                               bool caseSensitive)
{
    auto compiled = std::make_shared<Compiled>();
    // PCRE2_MATCH_INVALID_UTF lets a subject with bad UTF-8 be searched instead of rejected;
    // PCRE2_UCP makes classes such as \w follow Unicode properties.
    std::uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (!caseSensitive)
        options |= PCRE2_CASELESS;
    int code = 0;
    PCRE2_SIZE offset = 0;
    compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
                                   &code, &offset, nullptr);
    if (!compiled->code)
        return RegexError{MessageOf(code), offset, false};
    // Without the JIT (a platform that lacks it) the interpreter gives the same results.
    pcre2_jit_compile(compiled->code, PCRE2_JIT_COMPLETE);

    std::uint32_t groups = 0;
    pcre2_pattern_info(compiled->code, PCRE2_INFO_CAPTURECOUNT, &groups);
    // Replacement text names at most two digits ($99), and this bound keeps every group within the
    // thread's 128 offset pairs.
    if (groups > 99)
        return RegexError{"捕获组超过 99 个", 0, false};

    // The replacement cut into literal texts, each followed by a group or by nothing.
    Piece piece;
    // Each reference closes the current piece. Example: "a$1b$$" gives the piece "a" with group 1,
    // then "b$" with no group.
    for (std::size_t i = 0; i < replacement.size();) {
        const char c = replacement[i];
        if (c != '$' || i + 1 == replacement.size()) {
            piece.literal += c;
            ++i;
            continue;
        }
        const char next = replacement[i + 1];
        int group = -1;
        std::size_t end = i + 1;
        if (next == '$') {
            piece.literal += '$';
            i += 2;
            continue;
        }
        // At most two digits are read: "$123" is group 12 followed by the literal "3", and "$1a"
        // is group 1 followed by "a".
        if (IsDigit(next)) {
            group = next - '0';
            end = i + 2;
            if (end < replacement.size() && IsDigit(replacement[end])) {
                group = group * 10 + (replacement[end] - '0');
                ++end;
            }
        } else if (next == '{') {
            const std::size_t close = replacement.find('}', i + 2);
            if (close == std::string_view::npos)
                return RegexError{"“${”缺少“}”", i, true};
            const std::string name(replacement.substr(i + 2, close - i - 2));
            end = close + 1;
            // Only one or two digits count as a number; "${123}" is looked up as a name, and any
            // negative answer, a name not found included, is an error.
            if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos && name.size() <= 2) {
                group = std::stoi(name);
            } else {
                group = pcre2_substring_number_from_name(compiled->code,
                                                         reinterpret_cast<PCRE2_SPTR>(name.c_str()));
                if (group < 0)
                    return RegexError{"没有名为“" + name + "”的组", i, true};
            }
        } else {
            piece.literal += c;
            ++i;
            continue;
        }
        if (group > static_cast<int>(groups))
            return RegexError{"没有第 " + DecimalText(group) + " 组", i, true};
        piece.group = group;
        compiled->pieces.push_back(std::move(piece));
        piece = Piece{};
        i = end;
    }
    if (!piece.literal.empty())
        compiled->pieces.push_back(std::move(piece));

    RegexReplacer out;
    out.compiled_ = std::move(compiled);
    return out;
}

RegexReplacer::Outcome RegexReplacer::AppendReplaced(std::string& out, std::string_view text) const
{
    pcre2_match_data* data = ThreadMatchData();
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    std::size_t copied = 0;
    std::size_t from = 0;
    std::uint32_t flags = 0;
    bool any = false;
    // The loop also runs at from equal to the size, so a pattern that matches empty also matches
    // at the end of the text.
    while (from <= text.size()) {
        const int rc = pcre2_match(compiled_->code, subject, text.size(), from, flags, data, MatchContext());
        if (rc == PCRE2_ERROR_NOMATCH) {
            if (flags == 0)
                break;
            // No non-empty match where the last empty one was: step over one character.
            if (from >= text.size())
                break;
            std::size_t next = from + 1;
            // Continuation bytes have the form 10xxxxxx, so this lands on the next character's
            // first byte. Example: "x*" with "-" on "ab" matches empty at 0, 1 and 2, giving
            // "-a-b-".
            while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
                ++next;
            from = next;
            flags = 0;
            continue;
        }
        if (rc < 0)
            return Outcome::TooComplex;  // the match, depth, heap or JIT stack limit
        const std::size_t start = ovector[0];
        const std::size_t end = ovector[1];
        // copied trails the last match's end, so the text between matches, a character stepped
        // over after an empty match included, is copied here.
        out.append(text.substr(copied, start - copied));
        for (const Piece& piece : compiled_->pieces) {
            out.append(piece.literal);
            // rc is one more than the highest group that took part, so groups from rc on add
            // nothing, and an unset group below rc is caught by PCRE2_UNSET.
            if (piece.group >= 0 && piece.group < rc && ovector[2 * piece.group] != PCRE2_UNSET)
                out.append(text.substr(ovector[2 * piece.group],
                                       ovector[2 * piece.group + 1] - ovector[2 * piece.group]));
        }
        copied = end;
        any = true;
        from = end;
        // After an empty match, the next one must not be empty at the same place.
        flags = start == end ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
    }
    out.append(text.substr(copied));
    return any ? Outcome::Replaced : Outcome::NoMatch;
}
