#pragma once
// The user's preview options and the look of the list view, as kept in "config.ini".
#include <cstdint>
#include <string>

#include "text/CodePage.h"

struct Settings {
    std::int32_t autoPreview = 0;   // 1: preview after every change
    std::int32_t previewAll = 0;    // 1: the preview covers every row
    std::int32_t previewCount = 0;  // otherwise: how many leading rows
    std::int32_t textColour = 0;    // COLORREF 0x00BBGGRR
    std::int32_t backColour = 0;    // COLORREF 0x00BBGGRR
    std::string fontName;
    std::int32_t fontSize = 0;  // points
    std::int32_t bold = 0;
    std::int32_t italic = 0;
    CodePage tagCodePage = CodePage::Auto;  // legacy tag text for names built on the MP3 tab
    std::int32_t orderedRename = 0;  // 1: rename in an order that reaches the new names
    std::int32_t includeSubfolders = 0;  // 1: a chosen or dropped folder brings its subfolders' files
    // 1: "开始命名" asks first when some new names were not shown since the rule changed.
    std::int32_t confirmUnpreviewed = 1;

    bool operator==(const Settings&) const = default;
};
