#pragma once
// The program keeps every text as UTF-8 bytes; Qt shows QStrings. These two are the only
// crossings. Bytes that are not valid UTF-8 show as replacement characters.
#include <QString>
#include <string>
#include <string_view>

inline QString Utf8ToQt(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline std::string QtToUtf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}
