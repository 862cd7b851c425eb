#include "text/ChineseScript.h"

#include <atomic>
#include <iterator>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <SimpleConverter.hpp>

namespace {

struct ConversionNames {
    std::string_view name;
    std::string_view caption;
};

constexpr ConversionNames kNames[] = {
    {"s2t", "简体→繁体"},     {"t2s", "繁体→简体"},     {"s2tw", "简体→台湾正体"},
    {"s2twp", "简体→台湾正体（台湾用词）"}, {"s2hk", "简体→香港繁体"}, {"tw2sp", "台湾正体→简体（大陆用词）"},
};
constexpr std::size_t kCount = std::size(kChineseConversions);

std::mutex folderMutex;
std::string dataFolder;           // guarded by folderMutex
std::atomic<unsigned> generation{0};  // bumped by each change of dataFolder

std::string ConfigPath(ChineseConversion conversion)
{
    std::string path;
    {
        const std::lock_guard lock(folderMutex);
        path = dataFolder;
    }
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path.append(ChineseConversionName(conversion)).append(".json");
}

// One thread's open conversions: each opened on first use; a conversion that failed to
// open keeps its message and is not tried again until the data folder changes.
// Each run of text is converted once a thread: a list of names repeats its artists, albums
// and words many times, and OpenCC's segmentation costs far more than a look-up.
struct Slot {
    std::unique_ptr<opencc::SimpleConverter> converter;
    std::string problem;
    bool tried = false;
    std::unordered_map<std::string, std::string> runs;
};

constexpr std::size_t kRunsKept = 1 << 16;  // then the thread's runs are forgotten and gathered anew

// A run of non-ASCII text converted, from the thread's runs when it was converted before.
const std::string& ConvertRun(Slot& slot, std::string_view run)
{
    thread_local std::string key;
    key.assign(run);
    auto found = slot.runs.find(key);
    if (found != slot.runs.end())
        return found->second;
    if (slot.runs.size() >= kRunsKept)
        slot.runs.clear();
    std::string converted = slot.converter->Convert(run.data(), run.size());
    return slot.runs.emplace(key, std::move(converted)).first->second;
}

Slot& SlotOf(ChineseConversion conversion)
{
    thread_local Slot slots[kCount];
    thread_local unsigned seen = 0;
    const unsigned now = generation.load(std::memory_order_acquire);
    if (seen != now) {
        for (Slot& slot : slots)
            slot = Slot{};
        seen = now;
    }
    Slot& slot = slots[static_cast<std::size_t>(conversion)];
    if (slot.tried)
        return slot;
    slot.tried = true;
    const std::string path = ConfigPath(conversion);
    try {
        slot.converter = std::make_unique<opencc::SimpleConverter>(path);
    } catch (const std::exception& e) {
        // OpenCC's own text names the file it missed; the package is what the user needs.
        slot.problem = "无法打开 OpenCC 的转换配置 " + std::string(ChineseConversionName(conversion)) +
                       ".json（" + e.what() + "）。请安装 libopencc-data 软件包（以及它的词典 libopencc1.1）。";
    }
    return slot;
}

}  // namespace

std::string_view ChineseConversionName(ChineseConversion conversion)
{
    return kNames[static_cast<std::size_t>(conversion)].name;
}

std::optional<ChineseConversion> ChineseConversionFromName(std::string_view name)
{
    for (ChineseConversion c : kChineseConversions)
        if (ChineseConversionName(c) == name)
            return c;
    return std::nullopt;
}

std::string_view ChineseConversionCaption(ChineseConversion conversion)
{
    return kNames[static_cast<std::size_t>(conversion)].caption;
}

bool ConvertChinese(ChineseConversion conversion, std::string_view text, std::string& out)
{
    Slot& slot = SlotOf(conversion);
    if (!slot.converter)
        return false;
    // OpenCC's dictionaries map Chinese text only: ASCII stays as it is and ends every
    // phrase, so the text is converted run by run of the characters between ASCII bytes.
    std::string converted;
    converted.reserve(text.size() + text.size() / 2);
    try {
        for (std::size_t i = 0; i < text.size();) {
            std::size_t end = i;
            while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80)
                ++end;
            converted.append(text.substr(i, end - i));
            i = end;
            while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80)
                ++end;
            if (end > i)
                converted.append(ConvertRun(slot, text.substr(i, end - i)));
            i = end;
        }
    } catch (const std::exception&) {
        return false;  // OpenCC throws only on broken dictionaries; the name stays as it is
    }
    out = std::move(converted);
    return true;
}

std::optional<std::string> ChineseConversionProblem(ChineseConversion conversion)
{
    Slot& slot = SlotOf(conversion);
    if (slot.converter)
        return std::nullopt;
    return slot.problem;
}

void SetOpenCcDataFolder(std::string folder)
{
    {
        const std::lock_guard lock(folderMutex);
        dataFolder = std::move(folder);
    }
    generation.fetch_add(1, std::memory_order_acq_rel);
}
