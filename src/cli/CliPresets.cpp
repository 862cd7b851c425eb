// Presets on the command line: the preset subcommands, and the presets and rule files that
// preview and rename take into their chain.
#include <cstdlib>
#include <iostream>

#include "CliCommands.h"
#include "CliOutput.h"
#include "platform/FileSystem.h"
#include "platform/ProgramFolders.h"
#include "platform/WholeFile.h"
#include "settings/IniFile.h"
#include "rules/Presets.h"

namespace {

// The presets beside config.ini, as the window finds them; a damaged file is reported once.
PresetStore OpenStore(std::ostream& err)
{
    // The folder is chosen from the executable's folder and the XDG_CONFIG_HOME and HOME
    // variables.
    const std::string folder =
        ChooseSettingsFolder(ExecutableFolder(), std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    PresetStore store(PresetsFilePath(folder));
    store.Load();
    // The damage report is taken once, so each opened store prints it at most once.
    const std::string report = store.TakeDamageReport();
    if (!report.empty())
        err << "tavrel-quillon-cli: " << report << '\n';
    return store;
}

// The rule file is read as bytes and parsed as preset text, and it must hold exactly one preset.
// Each failure is a UsageError naming the path.
RuleChain ChainOfFile(const std::string& path)
{
    std::string bytes;
    if (!ReadRegularFile(path, bytes))
        throw UsageError{"无法读取规则文件：" + path};
    IniFile ini;
    ini.LoadBytes(std::move(bytes));
    const auto presets = ReadPresetsText(ini.Text());
    if (!presets)
        throw UsageError{"规则文件已损坏：" + path};
    if (presets->size() != 1)
        throw UsageError{"规则文件应恰好含有一个预设：" + path};
    return presets->front().chain;
}

}  // namespace

void ResolveChainSources(RenameArgs& args, std::ostream& err)
{
    if (args.sources.empty())
        return;
    std::optional<PresetStore> store;
    // From the last, so that each position still counts the steps given before it.
    for (auto it = args.sources.rbegin(); it != args.sources.rend(); ++it) {
        RuleChain chain;
        if (it->isFile) {
            chain = ChainOfFile(it->name);
        } else {
            // The preset store is opened only when a named preset appears, and then only once.
            if (!store)
                store.emplace(OpenStore(err));
            const Preset* preset = store->Find(it->name);
            if (!preset)
                throw UsageError{"没有名为“" + it->name + "”的预设"};
            chain = preset->chain;
        }
        // One source asking for automatic numbering of conflicts turns it on for the whole chain.
        args.chain.autoNumberConflicts = args.chain.autoNumberConflicts || chain.autoNumberConflicts;
        args.chain.steps.insert(args.chain.steps.begin() + static_cast<std::ptrdiff_t>(it->position),
                                chain.steps.begin(), chain.steps.end());
    }
    if (args.chain.steps.empty())
        throw UsageError{"预设中没有规则"};
    // Steps are numbered from 1 in the message.
    if (const auto error = ChainRuleError(args.chain))
        throw UsageError{"第 " + std::to_string(error->step + 1) + " 步的" + error->error.Text()};
    args.rule = args.chain.steps.front().rule;
}

// List and Show return without saving, while Delete and Save fall through to store.Save.
int RunPresetCommand(PresetArgs args, std::ostream& out, std::ostream& err)
{
    PresetStore store = OpenStore(err);
    switch (args.action) {
    case PresetArgs::Action::List:
        for (const std::string& name : store.Names())
            out << TsvField(name) << '\n';
        return 0;
    case PresetArgs::Action::Show: {
        const Preset* preset = store.Find(args.name);
        if (!preset) {
            err << "tavrel-quillon-cli: 没有名为“" << args.name << "”的预设\n";
            return 1;
        }
        for (std::size_t i = 0; i < preset->chain.steps.size(); ++i) {
            const ChainStep& step = preset->chain.steps[i];
            // A disabled step gets an extra column marking it as disabled.
            out << i + 1 << '\t' << TsvField(StepSummary(step.rule)) << (step.enabled ? "" : "\t（停用）") << '\n';
        }
        if (preset->chain.autoNumberConflicts)
            out << "冲突时自动编号\n";
        return 0;
    }
    case PresetArgs::Action::Delete:
        if (!store.Remove(args.name)) {
            err << "tavrel-quillon-cli: 没有名为“" << args.name << "”的预设\n";
            return 1;
        }
        break;
    case PresetArgs::Action::Save:
        // Named presets and rule files in args.rules are merged into its chain before it is stored
        // under the name.
        ResolveChainSources(args.rules, err);
        store.Put({args.name, args.rules.chain});
        break;
    }
    if (!store.Save()) {
        err << "tavrel-quillon-cli: 无法写入预设文件：" << store.path() << '\n';
        return 1;
    }
    return 0;
}
