#include "rules/RuleChain.h"

#include <algorithm>
#include <unordered_set>

#include "platform/FileSystem.h"
#include "rules/SplitNames.h"
#include "text/Numbers.h"

namespace {

std::string Quoted(std::string_view text)
{
    return "“" + std::string(text) + "”";
}

std::string Number(std::int64_t n)
{
    return DecimalText(n);
}

std::string ScopeText(bool name, bool ext)
{
    return name && ext ? "（全部）" : ext ? "（扩展名）" : "（文件名）";
}

const char* CaseText(CaseMode mode)
{
    switch (mode) {
    case CaseMode::AllUpper: return "全部大写";
    case CaseMode::AllLower: return "全部小写";
    case CaseMode::FirstUpper: return "首字母大写";
    case CaseMode::FirstLower: return "首字母小写";
    case CaseMode::Title: return "每词首字母大写";
    }
    return "";
}

std::string Summary(const NumberingOptions& o)
{
    std::string out = "编号 " + Quoted(o.namePrefix + o.mainName + std::string(static_cast<std::size_t>(
                                           std::clamp(o.nameDigits, 1, 20)), '#') + o.nameSuffix);
    out += "，从 " + Number(o.start) + " 起，步长 " + Number(o.increment);
    if (o.restartPerFolder)
        out += "，每个文件夹重新编号";
    return out + ScopeText(o.rebuildName, o.rebuildExtension);
}

std::string Summary(const ReplaceOptions& o)
{
    std::string out = o.regex ? "正则替换 " : "替换 ";
    if (o.replacement.empty() && !o.regex)
        out = "删除 " + Quoted(o.find);
    else
        out += Quoted(o.find) + " → " + Quoted(o.replacement);
    if (o.caseSensitive)
        out += "，区分大小写";
    return out + ScopeText(o.searchNames, o.searchExtensions);
}

std::string Summary(const InsertOptions& o)
{
    const auto part = [](const std::string& text, InsertMode mode, std::int32_t at, const char* where) {
        if (mode == InsertMode::None || text.empty())
            return std::string();
        return std::string("在") + where + (mode == InsertMode::End ? "末尾" : "第 " + Number(at) + " 个字符处") +
               "插入 " + Quoted(text);
    };
    std::string name = part(o.nameText, o.nameMode, o.namePosition, "文件名");
    const std::string ext = part(o.extText, o.extMode, o.extPosition, "扩展名");
    if (!name.empty() && !ext.empty())
        name += "，";
    name += ext;
    return name.empty() ? std::string("插入（无文字）") : name;
}

std::string Summary(const CaseOptions& o)
{
    std::string out = "大小写：";
    if (o.changeName)
        out += std::string("文件名") + CaseText(o.nameMode);
    if (o.changeName && o.changeExtension)
        out += "，";
    if (o.changeExtension)
        out += std::string("扩展名") + CaseText(o.extMode);
    return out;
}

std::string Summary(const TagNamingOptions& o)
{
    return "按 MP3 标签命名 " + Quoted(o.pattern);
}

std::string Summary(const DateNamingOptions& o)
{
    std::string out = "按日期命名 " + Quoted(o.pattern);
    switch (o.source) {
    case DateSource::Capture: out += "，拍摄时间"; break;
    case DateSource::Modified: out += "，文件修改时间"; break;
    case DateSource::CaptureOrModified: out += "，拍摄时间，无则修改时间"; break;
    }
    if (o.shiftMinutes != 0)
        out += "，校正 " + ClockShiftText(o.shiftMinutes);
    return out;
}

std::string Summary(const ChineseScriptOptions& o)
{
    return std::string("简繁转换：") + std::string(ChineseConversionCaption(o.conversion)) +
           ScopeText(o.changeName, o.changeExtension);
}

std::string Summary(const PinyinOptions& o)
{
    static constexpr const char* kTones[] = {"带声调", "不带声调", "首字母"};
    std::string out = std::string("汉字转拼音：") + kTones[static_cast<int>(o.style.tones)] + "，分隔符 " +
                      Quoted(o.style.separator);
    if (o.style.capitals == PinyinCapitals::Syllable)
        out += "，每个音节首字母大写";
    else if (o.style.capitals == PinyinCapitals::Word)
        out += "，每个词首字母大写";
    return out + ScopeText(o.changeName, o.changeExtension);
}

std::string Summary(const WidthOptions& o)
{
    std::string out = o.style.direction == WidthDirection::ToHalf ? "全角→半角" : "半角→全角";
    if (!o.style.spaces)
        out += "，空格不变";
    if (o.style.cjkPunctuation)
        out += "，中文标点转为英文标点";
    return out + ScopeText(o.changeName, o.changeExtension);
}

std::string Summary(const NameCodePageOptions& o)
{
    return "文件名编码修复：" + std::string(CodePageName(o.page));
}

std::string Summary(const RemoveCharsOptions& o)
{
    return std::string("删除字符：") + (o.fromEnd ? "从末尾数第 " : "从第 ") + Number(o.from) + " 个起 " +
           Number(o.count) + " 个（文件名）";
}

std::string Summary(const SpacesOptions& o)
{
    std::string out = "整理空格";
    if (o.separatorsToSpaces)
        out += "，“_”和“.”变为空格";
    if (o.spacesToUnderscores)
        out += "，空格变为“_”";
    return out;
}

std::string Summary(const WindowsSafeOptions& o)
{
    return "非法字符 → " + Quoted(o.replacement);
}

bool NamesEveryRow(const Rule& rule)
{
    return KindOf(rule).namesEveryRow;
}

// The names between steps, kept from one run of a chain to the next on the same thread: a
// preview reruns the chain on every keystroke, and fresh strings for every row (allocated,
// faulted in, freed) cost as much as a cheap step itself. Released when a run has no
// names between steps.
std::vector<std::string>& NamesBetweenSteps()
{
    thread_local std::vector<std::string> names;
    return names;
}

}  // namespace

std::string StepSummary(const Rule& rule)
{
    return std::visit([](const auto& options) { return Summary(options); }, rule);
}

std::optional<ChainError> ChainRuleError(const RuleChain& chain)
{
    for (std::size_t i = 0; i < chain.steps.size(); ++i)
        if (chain.steps[i].enabled)
            if (auto error = RuleError(chain.steps[i].rule))
                return ChainError{i, std::move(*error)};
    return std::nullopt;
}

void ApplyChain(const RuleChain& chain, const Rule& single, FileList& files, RuleContext& context,
                std::vector<int>* lastStep)
{
    std::vector<const ChainStep*> steps;
    for (const ChainStep& step : chain.steps)
        if (step.enabled)
            steps.push_back(&step);
    const ChainStep alone{single, true};
    if (chain.steps.empty())
        steps.push_back(&alone);

    int rows = RuleRowCount(files, context.rows);
    for (const ChainStep* step : steps)
        if (NamesEveryRow(step->rule))
            rows = files.count();
    const auto n = static_cast<std::size_t>(rows);
    if (lastStep)
        lastStep->assign(files.names.size(), -1);
    const std::size_t firstIssue = context.rowIssues.size();

    // The names each step starts from: the files' own names for the first step, then the
    // output of the step before, held in `current` and swapped into files.names while a step
    // reads it (a step that reads each row's file gets the real names instead). The vectors
    // trade places, so each step writes into the strings of the step before last and the
    // names are never copied for the first step.
    std::vector<std::string> current;
    if (steps.size() > 1)
        current.swap(NamesBetweenSteps());
    else
        std::vector<std::string>().swap(NamesBetweenSteps());
    if (steps.empty())  // every step switched off: every name stays
        for (std::size_t r = 0; r < n; ++r)
            files.newNames[r] = files.names[r];
    for (std::size_t s = 0; s < steps.size(); ++s) {
        const Rule& rule = steps[s]->rule;
        RuleContext stepContext;
        stepContext.rows = rows;
        stepContext.tagCache = context.tagCache;
        stepContext.dateCache = context.dateCache;
        if (s > 0) {
            current.swap(files.newNames);  // current: the last step's names
            files.newNames.resize(files.names.size());
        }
        const std::vector<std::string>& input = s == 0 ? files.names : current;
        if (NamesEveryRow(rule)) {
            for (std::size_t r = 0; r < n; ++r)
                files.newNames[r] = input[r];
            ApplyRule(rule, files, stepContext);
        } else if (s == 0) {
            ApplyRule(rule, files, stepContext);
        } else {
            current.resize(files.names.size());
            files.names.swap(current);
            ApplyRule(rule, files, stepContext);
            files.names.swap(current);
        }
        context.tagsRead = context.tagsRead || stepContext.tagsRead;
        context.undecodableBytes += stepContext.undecodableBytes;
        context.rowIssues.insert(context.rowIssues.end(), stepContext.rowIssues.begin(), stepContext.rowIssues.end());
        const int index = chain.steps.empty() ? 0 : static_cast<int>(steps[s] - chain.steps.data());
        if (lastStep)
            for (std::size_t r = 0; r < n; ++r)
                if (files.newNames[r] != (s == 0 ? files.names : current)[r])
                    (*lastStep)[r] = index;
    }
    // Rows n and beyond keep their new names: the steps wrote no row there, so the list's
    // own vector (the first step's, ending in files.newNames after an odd number of steps)
    // still holds them; after an even number they trade places with the vector between
    // steps, which costs no copy.
    if (steps.size() > 1) {
        if (steps.size() % 2 == 0)
            for (std::size_t r = n; r < files.newNames.size() && r < current.size(); ++r)
                files.newNames[r].swap(current[r]);
        current.swap(NamesBetweenSteps());
    }

    // A row some step could not name is not renamed at all; each is reported once.
    auto issues = context.rowIssues.begin() + static_cast<std::ptrdiff_t>(firstIssue);
    std::stable_sort(issues, context.rowIssues.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    context.rowIssues.erase(std::unique(issues, context.rowIssues.end(),
                                        [](const auto& a, const auto& b) { return a.first == b.first; }),
                            context.rowIssues.end());
    for (auto it = context.rowIssues.begin() + static_cast<std::ptrdiff_t>(firstIssue); it != context.rowIssues.end();
         ++it) {
        const auto r = static_cast<std::size_t>(it->first);
        files.newNames[r] = files.names[r];
        if (lastStep)
            (*lastStep)[r] = -1;
    }
    if (chain.autoNumberConflicts)
        NumberCollisions(files, rows);
}

void NumberCollisions(FileList& files, int rows)
{
    rows = RuleRowCount(files, rows);
    const auto n = static_cast<std::size_t>(rows);
    // Per folder: the names taken, first by the files on disk that stay where they are.
    std::vector<std::unordered_set<std::string>> taken(files.folders.table().size());
    std::vector<char> listed(taken.size(), 0);
    for (std::size_t r = 0; r < n; ++r) {
        const std::uint32_t id = files.folders.IdOf(r);
        if (listed[id])
            continue;
        listed[id] = 1;
        FolderListingInfo info;
        ListFolderEntries(files.folders.table()[id],
                          [&](std::string_view name, bool, bool) { taken[id].emplace(name); }, info);
    }
    // Rows that leave their names free them; a row past the ones renamed keeps its name.
    for (std::size_t r = 0; r < n; ++r)
        if (files.newNames[r] != files.names[r])
            taken[files.folders.IdOf(r)].erase(files.names[r]);
    for (std::size_t r = n; r < files.names.size(); ++r)
        taken[files.folders.IdOf(r)].insert(files.names[r]);

    for (std::size_t r = 0; r < n; ++r) {
        auto& names = taken[files.folders.IdOf(r)];
        std::string& name = files.newNames[r];
        if (name == files.names[r]) {
            names.insert(name);
            continue;
        }
        if (!name.empty() && names.count(name)) {
            const NameParts parts = SplitView(name);
            const std::string base(parts.base), ext(parts.ext);
            for (std::int64_t k = 1;; ++k) {
                std::string candidate = base + " (" + DecimalText(k) + ")" + ext;
                if (!names.count(candidate) || candidate == files.names[r]) {
                    name = std::move(candidate);
                    break;
                }
            }
        }
        names.insert(name);
    }
}
