#pragma once
// Colours are stored as Windows COLORREF values (0x00BBGGRR) in config.ini.
#include <QColor>

inline QColor ColourFromColorref(int colorref)
{
    const auto v = static_cast<unsigned>(colorref);
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                  static_cast<int>((v >> 16) & 0xFF));
}

inline int ColorrefFromColour(const QColor& colour)
{
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}
