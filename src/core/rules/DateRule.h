#pragma once
// Names from dates: each file's capture time (EXIF, a movie header) or its modification
// time, corrected by a fixed amount for a camera whose clock was wrong, written into a
// pattern; the extension stays.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "list/RowIssue.h"
#include "media/CivilTime.h"
#include "rules/RuleContext.h"
#include "rules/RuleKind.h"

struct FileList;
class DateCache;

// Which date names a file.
enum class DateSource : std::uint8_t {
    Capture,              // 拍摄时间: the photo's or movie's own; none: the file keeps its name
    Modified,             // 文件修改时间
    CaptureOrModified,    // 拍摄时间，无则修改时间
};

struct DateNamingOptions {
    // #Y year (4 digits), #M month, #D day, #h hour, #m minute, #s second (2 digits each),
    // #n the original base name, #c the camera model, ## a "#"; any other text as it is.
    std::string pattern;
    DateSource source = DateSource::CaptureOrModified;
    std::int32_t shiftMinutes = 0;  // added to the date before it is written

    bool operator==(const DateNamingOptions&) const = default;
    static const RuleKindInfo& Kind();
};

// The name a pattern gives for one time, base name and camera (without extension).
std::string BuildDateName(std::string_view pattern, const CivilTime& time, std::string_view base,
                          std::string_view camera);

// The pattern with each token replaced by what it stands for ("#Y-#M" -> "年-月"), as the
// tab shows it beside the box.
std::string DatePatternEcho(std::string_view pattern);

// Whether the pattern uses the camera model (the files' metadata must then be read even
// when the modification time names them).
bool DatePatternUsesCamera(std::string_view pattern);

// "±[D:]H:MM" -> minutes: "+1:30", "-0:05", "+2:3:00" (two days and three hours), "1:00"
// (a missing sign is "+"). Nothing for any other text; the empty text is 0.
std::optional<std::int32_t> ParseClockShift(std::string_view text);
// The text ParseClockShift reads back to `minutes`: "+1:30", "-2:3:00", "+0:00".
std::string ClockShiftText(std::int32_t minutes);

// The words of the sources on the command line and in presets: "exif", "file",
// "exif-or-file".
std::string_view DateSourceWord(DateSource source);
std::optional<DateSource> DateSourceOfWord(std::string_view word);

// Writes newNames of every row from its date. A row without the chosen date keeps its
// name, gets the tag state "无拍摄时间" and, with `issues`, an entry there; a row named
// from a date loses that state. A file that cannot be stat'ed keeps its name. An empty
// pattern keeps every name and reads no file. Returns the rows without a date.
std::size_t ApplyDateNamingRule(const DateNamingOptions& options, FileList& files, DateCache& cache,
                                std::vector<std::pair<int, RowIssue>>* issues = nullptr);

// The rule as a step of ApplyRule (rules/Rule.h): every row, whatever context.rows says;
// the dates come from context.dateCache, and rows without a date go to context.rowIssues.
void ApplyRuleOptions(const DateNamingOptions& options, FileList& files, RuleContext& context);
