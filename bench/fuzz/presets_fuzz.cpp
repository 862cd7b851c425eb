// The presets reader on arbitrary bytes: it either refuses the text or gives presets that
// write back to a text it reads as the same presets, and applying every chain read to a
// few names never fails.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rules/Presets.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto presets = ReadPresetsText(text);
    if (!presets)
        return 0;
    const std::string written = PresetsText(*presets);
    const auto again = ReadPresetsText(written);
    Check(again.has_value());
    Check(again->size() == presets->size());
    for (std::size_t i = 0; i < presets->size(); ++i) {
        Check((*again)[i].name == (*presets)[i].name);
        Check((*again)[i].chain.steps == (*presets)[i].chain.steps);
        Check((*again)[i].chain.autoNumberConflicts == (*presets)[i].chain.autoNumberConflicts);
    }
    Check(PresetsText(*again) == written);
    for (const Preset& preset : *presets) {
        bool readsTags = false;
        for (const ChainStep& step : preset.chain.steps)
            readsTags = readsTags || KindOf(step.rule).namesEveryRow;
        if (readsTags)
            continue;  // it would read files named by the input
        FileList files;
        for (const char* name : {"a b.txt", "中文 01.mp3", "CON", ".x", "\xff"})
            files.AppendRow(name, "/nonexistent/");
        RuleContext context;
        context.rows = files.count();
        RuleChain chain = preset.chain;
        chain.autoNumberConflicts = false;  // it would list the folder
        ApplyChain(chain, Rule{}, files, context);
        Check(files.newNames.size() == files.names.size());
    }
    return 0;
}
