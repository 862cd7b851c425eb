#include "text/ChineseScript.h"

#include <atomic>
#include <iterator>
#include <memory>
#include <mutex>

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
struct Slot {
    std::unique_ptr<opencc::SimpleConverter> converter;
    std::string problem;
    bool tried = false;
};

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
    try {
        out = slot.converter->Convert(text.data(), text.size());
    } catch (const std::exception&) {
        return false;  // OpenCC throws only on broken dictionaries; the name stays as it is
    }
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
