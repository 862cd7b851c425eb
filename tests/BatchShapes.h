#pragma once
// Rename batches of every shape that undo has to take back, made by a rule that the window
// and the command line both offer, so that the same table runs through each way of undoing:
// the window's toolbar, the history window, the command line's `undo` and `history undo`,
// and the journal's undo itself. Swaps and cycles come from numbering files listed in a
// rotated order (so that each takes the next one's name); chains from numbering from 2;
// changes of letter case move every row through a temporary name. Counts odd and even,
// with and without the ordered option where the batch succeeds without it.
#include <string>
#include <vector>

namespace batchshapes {

enum class Rule {
    Number,  // the numbering rule, no prefix: "<start + row>.txt"
    Upper,   // the letter case rule, name and extension in capitals
};

struct BatchShape {
    std::string title;
    // The files in list order; each holds its own name as its contents.
    std::vector<std::string> listed;
    Rule rule = Rule::Number;
    int start = 1;  // Number: the first number
    bool ordered = false;
    // The name each listed file has after the batch.
    std::vector<std::string> renamed;
};

namespace detail {

inline std::string Upper(std::string name)
{
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return name;
}

// n files "1.txt" … "n.txt" listed from n, then 1 to n - 1: numbered from 1, each takes
// the name of the one listed after it, and the last goes round to the first.
inline BatchShape Cycle(std::string title, int n)
{
    BatchShape s{std::move(title), {}, Rule::Number, 1, true, {}};
    s.listed.push_back(std::to_string(n) + ".txt");
    for (int i = 1; i < n; ++i)
        s.listed.push_back(std::to_string(i) + ".txt");
    for (int i = 1; i <= n; ++i)
        s.renamed.push_back(std::to_string(i) + ".txt");
    return s;
}

// n files "f0.txt" … in capitals: every row a change of letter case.
inline BatchShape CaseChange(std::string title, int n, bool ordered)
{
    BatchShape s{std::move(title), {}, Rule::Upper, 0, ordered, {}};
    for (int i = 0; i < n; ++i) {
        s.listed.push_back("f" + std::to_string(i) + ".txt");
        s.renamed.push_back(Upper(s.listed.back()));
    }
    return s;
}

}  // namespace detail

inline const std::vector<BatchShape>& BatchShapes()
{
    static const std::vector<BatchShape> shapes{
        detail::Cycle("swap", 2),
        detail::Cycle("cycle of three", 3),
        detail::Cycle("cycle of four", 4),
        detail::Cycle("cycle of five", 5),
        {"chain of three", {"1.txt", "2.txt", "3.txt"}, Rule::Number, 2, true, {"2.txt", "3.txt", "4.txt"}},
        {"numbers in place and a swap", {"1.txt", "3.txt", "2.txt"}, Rule::Number, 1, true,
         {"1.txt", "2.txt", "3.txt"}},
        detail::CaseChange("case of one", 1, false),
        detail::CaseChange("case of three", 3, false),
        detail::CaseChange("case of four", 4, false),
        detail::CaseChange("case of three, ordered", 3, true),
        detail::CaseChange("case of four, ordered", 4, true),
        detail::CaseChange("case of 101", 101, false),
        detail::CaseChange("case of 100, ordered", 100, true),
        {"plain renames", {"a.txt", "b.txt"}, Rule::Number, 7, false, {"7.txt", "8.txt"}},
    };
    return shapes;
}

}  // namespace batchshapes
