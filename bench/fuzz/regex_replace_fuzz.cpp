// The regular-expression replacement on arbitrary patterns, replacement texts and names:
// compiling either succeeds or gives an error with an offset inside its text; a replacement
// keeps every byte before the first match and ends; a too complex match is reported, not hung.
// Input: pattern, replacement and name separated by NUL bytes; the first byte picks the case.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "rules/RegexReplace.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool caseSensitive = data[0] & 1;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto first = input.find('\0');
    const std::string_view pattern = input.substr(0, first);
    std::string_view rest = first == std::string_view::npos ? std::string_view() : input.substr(first + 1);
    const auto second = rest.find('\0');
    const std::string_view replacement = rest.substr(0, second);
    const std::string_view name = second == std::string_view::npos ? std::string_view() : rest.substr(second + 1);

    const auto compiled = RegexReplacer::Compile(pattern, replacement, caseSensitive);
    if (const auto* error = std::get_if<RegexError>(&compiled)) {
        Check(error->offset <= (error->inReplacement ? replacement.size() : pattern.size()));
        Check(!error->message.empty());
        return 0;
    }
    const auto& replacer = std::get<RegexReplacer>(compiled);
    std::string out = "prefix";
    const auto outcome = replacer.AppendReplaced(out, name);
    Check(out.compare(0, 6, "prefix") == 0);
    if (outcome == RegexReplacer::Outcome::NoMatch)
        Check(out.substr(6) == name);
    return 0;
}
