// The INI reader and writer on arbitrary bytes: the document is decoded (BOM, UTF-16,
// GBK, line ends), every key the program uses is read, then written; a written key reads
// back as written and writing one key never changes what another key reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "settings/IniFile.h"

namespace {

struct Key {
    const char* section;
    const char* key;
};

constexpr Key kKeys[] = {
    {"预览选项", "自动预览"}, {"预览选项", "全部预览"}, {"预览选项", "预览数量"},
    {"颜色", "背景颜色"},     {"颜色", "字体颜色"},     {"字体", "字体名称"},
    {"字体", "字体大小"},     {"字体", "字体样式"},     {"窗口", "列宽"},
    {"A", "k"},               {"a", "K"},
};
constexpr std::size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    IniFile ini;
    ini.LoadBytes(std::string(reinterpret_cast<const char*>(data), size));

    std::string before[kKeyCount];
    for (std::size_t i = 0; i < kKeyCount; ++i)
        before[i] = ini.Get(kKeys[i].section, kKeys[i].key, "\x01missing");

    // The first byte picks the key to write; the value is plain text.
    const std::size_t which = size > 0 ? data[0] % kKeyCount : 0;
    const std::string value = "v" + std::to_string(size);
    ini.Set(kKeys[which].section, kKeys[which].key, value);

    for (std::size_t i = 0; i < kKeyCount; ++i) {
        const auto now = ini.Get(kKeys[i].section, kKeys[i].key, "\x01missing");
        // "A"/"a" and "k"/"K" name the same key: names compare without ASCII case.
        const bool same = IniNamesEqual(kKeys[i].section, kKeys[which].section) &&
                          IniNamesEqual(kKeys[i].key, kKeys[which].key);
        Check(same ? now == value : now == before[i]);
    }
    // Writing the same value again changes nothing.
    const std::string text = ini.Text();
    ini.Set(kKeys[which].section, kKeys[which].key, value);
    Check(ini.Text() == text);
    return 0;
}
