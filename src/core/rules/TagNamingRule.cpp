/*
 * Names every row of the list from its ID3 tags, whatever the context's row count. Rows whose
 * names the tag file registry does not support are marked and emptied at once. The remaining rows
 * are looked up together through a TagCache. Each row's new name is then built from the parsed
 * pattern in row ranges, with the undecodable byte counts summed per range. ApplyRuleOptions
 * creates a cache for the one call when the context has none.
 */
#include "rules/TagNamingRule.h"

#include "list/FileList.h"
#include "platform/RowRanges.h"
#include "tags/GenreTable.h"
#include "tags/TagCache.h"
#include "tags/TagFileRegistry.h"
#include "tags/TagPattern.h"

#include <optional>
#include <vector>

namespace {

// Rows per piece below which the names are built on one thread.
constexpr std::size_t kRowsPerPiece = 4096;

}  // namespace

std::size_t ApplyTagNamingRule(const TagNamingOptions& options, FileList& files, TagCache& cache)
{
    if (options.pattern.empty()) {
        for (std::string& name : files.newNames)
            name.clear();
        return 0;
    }
    const TagNamePattern pattern = ParseTagPattern(options.pattern);
    const auto count = static_cast<std::size_t>(files.count());

    // The rows named like MP3 files, whose tags are looked up all at once.
    std::vector<std::size_t> mp3Rows;
    // Reserved for the worst case, where every row is supported, so the pushes never reallocate.
    mp3Rows.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (TagFiles::SupportsName(files.names[i])) {
            mp3Rows.push_back(i);
        } else {
            files.tagStates[i] = TagState::NoFormat;
            files.newNames[i].clear();
        }
    }
    std::vector<TagCache::Lookup> lookups;
    // ReadMany asks for the k-th path through the callback, which appends folder and name to the
    // string it is given. lookups[k] then belongs to row mp3Rows[k].
    cache.ReadMany(
        mp3Rows.size(),
        [&](std::size_t k, std::string& path) {
            const std::size_t i = mp3Rows[k];
            path.append(files.folders[i]).append(files.names[i]);
        },
        options.preferV1, options.codePage, lookups);

    // Each row's name and state from its lookup; a row that cannot be read keeps both.
    std::vector<std::size_t> undecodable(RowRangePieces(mp3Rows.size(), kRowsPerPiece), 0);
    // Each piece writes only its own slot of undecodable, sized by RowRangePieces for the same row
    // count and piece size, so ranges running at once share no counter.
    ForEachRowRange(
        mp3Rows.size(),
        [&](std::size_t begin, std::size_t end, unsigned piece) {
            std::size_t sum = 0;
            for (std::size_t k = begin; k < end; ++k) {
                const std::size_t i = mp3Rows[k];
                const TagCache::Lookup& lookup = lookups[k];
                switch (lookup.result) {
                // An unreadable file leaves the new name and tag state exactly as an earlier run
                // left them.
                case TagCache::Result::Unreadable:
                    break;
                case TagCache::Result::NoTag:
                    files.tagStates[i] = TagState::NoTag;
                    files.newNames[i].clear();
                    break;
                case TagCache::Result::Found:
                    // Each k writes a different row i, so pieces never write the same string. Only
                    // found tags add to the undecodable count.
                    files.newNames[i] = BuildTagName(pattern, *lookup.record);
                    sum += lookup.undecodable;
                    break;
                }
            }
            undecodable[piece] = sum;
        },
        kRowsPerPiece);
    // The per-piece sums are added once all ranges have finished.
    std::size_t total = 0;
    for (std::size_t sum : undecodable)
        total += sum;
    return total;
}

namespace {
constexpr RuleOption kTagNamingOptions[] = {
    {"--tags", "命名模式", "#1 艺术家 #2 歌曲名 #3 专辑 #4 音轨 #5 年代 #6 流派，例如 \"#1-#2\"", true},
    {"--v1-first", "", "先读 ID3v1（默认先读 ID3v2）"},
};
constexpr RuleKindInfo kTagNamingKind{"按 MP3 标签命名", "MP3标签命名", true, kTagNamingOptions};
}  // namespace

const RuleKindInfo& TagNamingOptions::Kind()
{
    return kTagNamingKind;
}

void ApplyRuleOptions(const TagNamingOptions& options, FileList& files, RuleContext& context)
{
    std::optional<TagCache> own;
    // own is constructed only when the context has no cache, and it dies with this call, so
    // nothing is kept between previews in that case.
    TagCache& cache = context.tagCache ? *context.tagCache : own.emplace();
    context.undecodableBytes += ApplyTagNamingRule(options, files, cache);
    // Set even for an empty pattern, so the code page's report applies whenever this rule ran.
    context.tagsRead = true;
}
