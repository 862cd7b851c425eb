/*
 * Plans and writes the simplified/traditional conversion of a file's tag texts. The plan reads
 * each present kind once and records before and after texts for each held, convertible, non-empty
 * UTF-8 field that the conversion alters. The write groups the changes by kind, reads that kind
 * again, puts the new texts into its record and writes it with only those fields marked changed.
 */
#include "tags/TagScriptConvert.h"

#include "text/Utf8.h"

namespace {

bool Converts(TagKind kind, TagField field)
{
    switch (field) {
    case TagField::Track:
    case TagField::Year:
    case TagField::Url:
        return false;
    case TagField::Genre:
        return kind != TagKind::Id3v1;  // ID3v1 stores a number of the genre table
    default:
        return true;
    }
}

}  // namespace

std::vector<TagTextChange> PlanTagScriptConversion(TagFile& file, ChineseConversion conversion)
{
    std::vector<TagTextChange> changes;
    if (ChineseConversionProblem(conversion))
        return changes;
    std::string converted;
    for (const TagKind kind : file.Kinds()) {
        if (!file.Has(kind))
            continue;
        const std::optional<TagRead> read = file.Read(kind);
        if (!read)
            continue;
        const TagFieldSet held = file.Fields(kind);
        for (std::size_t i = 0; i < kTagFieldCount; ++i) {
            const auto field = static_cast<TagField>(i);
            const std::string& text = FieldText(read->record, field);
            // Texts that are not valid UTF-8 are left out of the plan instead of being passed to
            // the converter.
            if (!held[i] || !Converts(kind, field) || text.empty() || !IsValidUtf8(text))
                continue;
            if (ConvertChinese(conversion, text, converted) && converted != text)
                changes.push_back({kind, field, text, converted});
        }
    }
    return changes;
}

bool WriteTagTextChanges(TagFile& file, const std::vector<TagTextChange>& changes)
{
    for (const TagKind kind : file.Kinds()) {
        TagWrite write;
        // TagWrite marks every field as changed by default, so the set is cleared before only the
        // planned fields are set.
        write.changed.reset();
        std::optional<TagRead> read;
        for (const TagTextChange& change : changes) {
            if (change.kind != kind)
                continue;
            // A kind is read only when some change names it; if that read fails, that kind's
            // changes are dropped and the loop moves on to the next kind.
            if (!read && !(read = file.Read(kind)))
                break;
            FieldText(read->record, change.field) = change.after;
            write.changed.set(static_cast<std::size_t>(change.field));
        }
        if (read && write.changed.any() && !file.Write(kind, read->record, write))
            return false;
    }
    return true;
}
