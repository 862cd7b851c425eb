#include "tags/TagFileRegistry.h"

#include <vector>

#include "platform/InputFile.h"
#include "tags/DsfTagFile.h"
#include "tags/Mp3TagFile.h"
#include "tags/TaglibTagFile.h"

namespace TagFiles {

namespace {

// Every format, in the order they are asked: MP3 first, as it claims most files and
// refuses by their content the files of the containers that follow. A format added here
// is all the registry needs to know of it.
const std::vector<const TagFormat*>& Formats()
{
    static const std::vector<const TagFormat*> formats = [] {
        std::vector<const TagFormat*> all = {&Mp3Format(), &AdtsFormat(), &DsfFormat()};
        for (const TagFormat* format : TaglibFormats())
            all.push_back(format);
        return all;
    }();
    return formats;
}

std::string_view NameOf(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool SupportsName(std::string_view name)
{
    for (const TagFormat* format : Formats())
        if (format->SupportsName(name))
            return true;
    return false;
}

const TagFormat* FormatForName(std::string_view path, bool* shared)
{
    const std::string_view name = NameOf(path);
    const TagFormat* first = nullptr;
    for (const TagFormat* format : Formats()) {
        if (!format->SupportsName(name))
            continue;
        if (first) {
            if (shared)
                *shared = true;
            return first;
        }
        first = format;
    }
    if (shared)
        *shared = false;
    return first;
}

const TagFormat* FormatForContent(const InputFile& file)
{
    for (const TagFormat* format : Formats())
        if (format->SupportsContent(file))
            return format;
    return nullptr;
}

const TagFormat* FormatFor(const InputFile& file, std::string_view path)
{
    bool shared = false;
    const TagFormat* first = FormatForName(path, &shared);
    if (!first)
        return FormatForContent(file);
    if (!shared)
        return first;
    const std::string_view name = NameOf(path);
    for (const TagFormat* format : Formats())
        if (format->SupportsName(name) && format->SupportsContent(file))
            return format;
    // None of them knows the bytes (a damaged file): the name's first format says why.
    return first;
}

std::unique_ptr<TagFile> Open(const std::string& path, OpenFailure* why)
{
    auto file = std::make_unique<InputFile>();
    if (!file->open(path)) {
        if (why)
            *why = OpenFailure::Unreadable;
        return nullptr;
    }
    const TagFormat* format = FormatFor(*file, path);
    if (why)
        *why = format ? OpenFailure::None : OpenFailure::NoFormat;
    return format ? format->Open(path, std::move(file)) : nullptr;
}

}  // namespace TagFiles
