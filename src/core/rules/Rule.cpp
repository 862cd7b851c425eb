/*
 * Dispatches the Rule variant to each alternative's ApplyRuleOptions, and builds from the
 * variant's alternatives, in their declared order, a table of their kind descriptions and a table
 * of functions that make each default rule; both tables are indexed by Rule::index().
 */
#include "rules/Rule.h"

#include <array>
#include <utility>

namespace {

constexpr auto kAlternatives = std::make_index_sequence<std::variant_size_v<Rule>>();

template <std::size_t... I>
std::array<const RuleKindInfo*, sizeof...(I)> KindsOf(std::index_sequence<I...>)
{
    return {&std::variant_alternative_t<I, Rule>::Kind()...};
}

template <std::size_t... I>
constexpr std::array<Rule (*)(), sizeof...(I)> DefaultMakers(std::index_sequence<I...>)
{
    return {+[]() { return Rule{std::in_place_index<I>}; }...};
}

}  // namespace

void ApplyRule(const Rule& rule, FileList& files, RuleContext& context)
{
    std::visit([&](const auto& options) { ApplyRuleOptions(options, files, context); }, rule);
}

std::optional<RegexError> RuleError(const Rule& rule)
{
    // Only the replace rule can be unusable; every other kind reports nothing.
    if (const auto* replace = std::get_if<ReplaceOptions>(&rule))
        return ReplaceRuleError(*replace);
    return std::nullopt;
}

const RuleKindInfo& KindOf(const Rule& rule)
{
    return *RuleKinds()[rule.index()];
}

std::span<const RuleKindInfo* const> RuleKinds()
{
    static const auto kinds = KindsOf(kAlternatives);
    return kinds;
}

Rule DefaultRule(std::size_t index)
{
    static constexpr auto makers = DefaultMakers(kAlternatives);
    // at() throws std::out_of_range for an index past the last alternative.
    return makers.at(index)();
}
