#pragma once
// Full-width and half-width forms of Latin letters, digits and ASCII punctuation
// ("ＡＢＣ１２３！" <-> "ABC123!"), the ideographic space U+3000, and Chinese punctuation.
#include <string>
#include <string_view>

enum class WidthDirection : unsigned char { ToHalf, ToFull };

struct WidthStyle {
    WidthDirection direction = WidthDirection::ToHalf;
    // The ideographic space U+3000 becomes a space (to half width), a space becomes U+3000
    // (to full width).
    bool spaces = true;
    // To half width only: Chinese punctuation becomes ASCII punctuation, "，。：；？、（）“”‘’
    // 【】《》" -> ",.:;?,()""''[]<>". Left out by default because several of them ("：", "？",
    // "“", "《") are legal in a Windows name and their ASCII forms are not; without it the
    // full-width forms among them keep their width.
    bool cjkPunctuation = false;

    bool operator==(const WidthStyle&) const = default;
};

// Appends `text` to out with its characters in the chosen width. Bytes that are not valid
// UTF-8 are copied as they are.
void AppendWidthConverted(const WidthStyle& style, std::string_view text, std::string& out);
