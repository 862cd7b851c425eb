/*
 * Fills each row's new name from its MP3 tag, shaped by the naming pattern. Tags come through the
 * cache, using the chosen ID3v1 preference and code page. Returns how many texts could not be
 * decoded, counted only over rows whose tag was found.
 */
#include "tags/TagNamingRule.h"

#include "list/FileList.h"
#include "tags/GenreTable.h"
#include "tags/TagCache.h"
#include "tags/TagPattern.h"

std::size_t ApplyTagNamingRule(const TagNamingOptions& options, FileList& files, TagCache& cache)
{
    if (options.pattern.empty()) {
        for (std::string& name : files.newNames)
            name.clear();
        return 0;
    }
    std::size_t undecodable = 0;
    const TagNamePattern pattern = ParseTagPattern(options.pattern);
    TagRecord record;
    std::string path;
    for (int r = 0; r < files.count(); ++r) {
        const auto i = static_cast<std::size_t>(r);
        // A row without the MP3 extension is marked and skipped before any path is built or tag
        // read.
        if (!HasExtension(files.names[i], "MP3")) {
            files.tagStates[i] = TagState::NotMp3;
            files.newNames[i].clear();
            continue;
        }
        path.assign(files.folders[i]).append(files.names[i]);
        std::size_t rowUndecodable = 0;
        switch (cache.Read(path, options.preferV1, record, options.codePage, &rowUndecodable)) {
        // An unreadable file keeps its row's state and new name as they were.
        case TagCache::Result::Unreadable:
            break;
        case TagCache::Result::NoTag:
            files.tagStates[i] = TagState::NoTag;
            files.newNames[i].clear();
            break;
        case TagCache::Result::Found:
            files.newNames[i] = BuildTagName(pattern, record);
            undecodable += rowUndecodable;
            break;
        }
    }
    return undecodable;
}
