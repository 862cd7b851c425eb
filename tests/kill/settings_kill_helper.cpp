// The two sides of the kill test for settings saves (kill_settings_saves.sh).
//   settings_kill_helper make PATH    writes a config.ini with a window section and a
//                                     section of another program's own keys
//   settings_kill_helper save PATH    saves the settings over and over, with values that
//                                     change length each time, until it is killed
//   settings_kill_helper check PATH   exit 0 when PATH is whole: it loads as one of the
//                                     values the saver writes, keeps the foreign section,
//                                     and ends in a line end
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "settings/Settings.h"
#include "settings/SettingsFile.h"

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The n-th record the saver writes: the font name's length and the count change together,
// so a torn or mixed file cannot pass as a whole one.
Settings Record(unsigned n)
{
    Settings s;
    ResetSettings(s);
    s.previewCount = static_cast<std::int32_t>(n % 500);
    s.fontName = "字体" + std::string(n % 500, 'x');
    s.fontSize = 9;
    return s;
}

int Make(const std::string& path)
{
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "[其他程序]\r\n键=值 with a long enough value to span the file's first block\r\n";
    }
    WindowLayout layout;
    layout.hasGeometry = true;
    layout.width = 800;
    layout.height = 600;
    layout.columnWidths = {150, 150, 200, 100, 100};
    return SaveSettings(Record(0), path, &layout) ? 0 : 1;
}

int Save(const std::string& path)
{
    WindowLayout layout;
    layout.hasGeometry = true;
    layout.columnWidths = {150, 150, 200, 100, 100};
    for (unsigned n = 1;; ++n) {
        layout.width = 600 + static_cast<int>(n % 300);
        layout.height = 400;
        if (!SaveSettings(Record(n), path, &layout)) {
            std::fprintf(stderr, "save %u failed\n", n);
            return 1;
        }
    }
}

int Check(const std::string& path)
{
    const std::string bytes = ReadAll(path);
    if (bytes.empty() || bytes.back() != '\n') {
        std::fprintf(stderr, "%s: empty or cut (%zu bytes)\n", path.c_str(), bytes.size());
        return 1;
    }
    if (bytes.find("[其他程序]") == std::string::npos ||
        bytes.find("键=值 with a long enough value") == std::string::npos) {
        std::fprintf(stderr, "%s: the foreign section is gone\n", path.c_str());
        return 1;
    }
    Settings loaded;
    LoadSettings(loaded, path);
    const auto n = static_cast<unsigned>(loaded.previewCount);
    if (loaded != Record(n)) {
        std::fprintf(stderr, "%s: not a record the saver wrote (count %u)\n", path.c_str(), n);
        return 1;
    }
    const WindowLayout layout = LoadWindowLayout(path);
    if (!layout.hasGeometry || layout.columnWidths.size() != 5) {
        std::fprintf(stderr, "%s: the window section is damaged\n", path.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (argc == 3 && command == "make")
        return Make(argv[2]);
    if (argc == 3 && command == "save")
        return Save(argv[2]);
    if (argc == 3 && command == "check")
        return Check(argv[2]);
    std::fprintf(stderr, "usage: settings_kill_helper make|save|check PATH\n");
    return 2;
}
