#pragma once
// How a kind of rule is known outside the engine: the option that chooses it on the
// command line and the options that belong to it, with the words the help gives each, and
// the caption of its tab in the window. Every options record carries its own description
// (a static Kind()), so that the command line's parser, its help and the window's tabs are
// checked against one list.
#include <span>
#include <string_view>

// One option of the command line.
struct RuleOption {
    std::string_view name;   // "--prefix"
    std::string_view value;  // what its value is, as the help names it ("文本"); empty: no value
    std::string_view help;   // what it does, one line; may be empty for the rule's own option
    bool choosesRule = false;  // giving it chooses the rule (the rule's own option, "--ext-insert")
    // The value may be given as "--name=value" only; without it the option takes none.
    bool optionalValue = false;
};

struct RuleKindInfo {
    std::string_view title;       // what the rule does, in a few words ("编号")
    std::string_view tabCaption;  // the caption of the rule's tab in the window
    // True for a rule that names every row whatever row count it is given (it reads each
    // file): the window previews every row for it.
    bool namesEveryRow = false;
    // The rule's own option first; then the others, in the order the help lists them.
    std::span<const RuleOption> options;
    // A step of the chain only: edited on the chain tab's panel (tabCaption names that tab),
    // with no tab of its own. Such kinds come after every kind that has its tab.
    bool chainOnly = false;

    std::string_view commandLineName() const { return options.front().name; }
};
