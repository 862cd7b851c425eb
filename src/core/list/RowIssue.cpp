/*
 * Translates errno values into row problems, turns a RowIssue into the preview's or a batch's tool
 * tip, and stores issues per row in IssueColumn. The column keeps one problem byte per row and
 * creates its detail vector only once some row has a nonzero detail. Each resize, compaction and
 * permutation keeps both vectors the same length whenever details exist.
 */
#include "list/RowIssue.h"

#include <cerrno>
#include <cstring>

#include "platform/FileSystem.h"
#include "text/Numbers.h"

namespace {
std::string RowNumber(int row)
{
    // Widened to 64 bits before adding 1 so a detail of INT_MAX cannot overflow; row 0 is shown as
    // "1".
    return DecimalText(std::int64_t{row} + 1);
}

std::string SystemMessage(int error)
{
    return std::strerror(error);
}
}  // namespace

RowIssue IssueOfError(int error)
{
    switch (error) {
    case 0: return {};
    case EEXIST:
    // rename reports ENOTEMPTY for a non-empty target folder, so that is treated as a taken name,
    // like EEXIST.
    case ENOTEMPTY: return {RowProblem::TargetExists};
    case ENOENT: return {RowProblem::SourceMissing};
    case EACCES:
    case EPERM: return {RowProblem::PermissionDenied};
    case EROFS: return {RowProblem::ReadOnlyFileSystem};
    case ENAMETOOLONG: return {RowProblem::NameTooLong};
    case EISDIR: return {RowProblem::SourceIsFolder};
    case kFolderNotListed: return {RowProblem::FolderReplaced};
    // Any other errno is kept as the detail so that ConflictText can show the system's own message
    // for it.
    default: return {RowProblem::SystemError, error};
    }
}

std::string ConflictText(const RowIssue& issue)
{
    switch (issue.problem) {
    case RowProblem::None: return {};
    case RowProblem::EmptyName: return "新文件名为空";
    case RowProblem::DotName: return "文件名不能是“.”或“..”";
    case RowProblem::SlashInName: return "文件名不能包含“/”";
    case RowProblem::NulInName: return "文件名不能包含空字符";
    case RowProblem::NameTooLong:
        // A detail of 0 means the folder's byte limit is unknown, so only the general text is
        // shown.
        return issue.detail > 0 ? "文件名超过 " + DecimalText(issue.detail) + " 字节"
                                : std::string("文件名过长");
    case RowProblem::SameNewName: return "与第 " + RowNumber(issue.detail) + " 行的新文件名相同";
    case RowProblem::TargetExists: return "目标已存在";
    case RowProblem::TargetHeld: return "目标已存在（第 " + RowNumber(issue.detail) + " 行的文件）";
    case RowProblem::TargetIsFolder: return "目标是文件夹";
    case RowProblem::SourceMissing: return "文件不存在";
    case RowProblem::SourceIsFolder: return "原文件已变成文件夹";
    case RowProblem::PermissionDenied: return "没有权限";
    case RowProblem::ReadOnlyFileSystem: return "只读文件系统";
    case RowProblem::CycleUndone:
        return "第 " + RowNumber(issue.detail) + " 行无法更名，互换名称未能完成";
    case RowProblem::NothingToUndo: return "没有可撤消的更名";
    case RowProblem::Cancelled: return "未执行：无法记录更名计划";
    case RowProblem::LeftUnderTemporary: return "文件留在临时名称下";
    case RowProblem::FolderReplaced: return "文件夹已被替换（不再是列出文件时的文件夹）";
    case RowProblem::SystemError: return SystemMessage(issue.detail);
    case RowProblem::RegexTooComplex: return "正则表达式过于复杂";
    case RowProblem::NoCaptureDate: return "无拍摄时间";
    case RowProblem::ConverterMissing:
        // The detail holds a ConverterLibrary value; any value other than Icu gets the OpenCC
        // text.
        return issue.detail == static_cast<int>(ConverterLibrary::Icu)
                   ? "缺少 ICU 的转写数据，请安装 libicu72 软件包"
                   : "缺少 OpenCC 的转换数据，请安装 libopencc-data 软件包";
    case RowProblem::UndecodableName: return "文件名的字节不能按所选编码解读";
    case RowProblem::FileReplaced: return "文件已被替换，跳过";
    }
    // Reached only for a byte that matches no enumerator, such as one read back from an
    // IssueColumn; it yields no text.
    return {};
}

std::string FailureText(const RowIssue& issue)
{
    // Coarser than the preview's text: the four invalid-name cases share one text, and a clash
    // within the list reads as the target existing. CycleUndone says the original names were
    // restored.
    switch (issue.problem) {
    case RowProblem::EmptyName:
    case RowProblem::DotName:
    case RowProblem::SlashInName:
    case RowProblem::NulInName: return "文件名无效";
    case RowProblem::NameTooLong: return "文件名过长";
    case RowProblem::SameNewName:
    case RowProblem::TargetExists:
    case RowProblem::TargetHeld: return "目标已存在";
    case RowProblem::CycleUndone:
        return "已恢复原名：第 " + RowNumber(issue.detail) + " 行无法更名，互换名称未能完成";
    default: return ConflictText(issue);
    }
}

IssueColumn& IssueColumn::operator=(const std::vector<RowIssue>& issues)
{
    problems_.resize(issues.size());
    details_.clear();
    // The first pass copies the codes and notes whether any detail is nonzero. For example, three
    // rows with detail 0 leave details_ empty, but one SameNewName with detail 2 builds three
    // entries.
    bool anyDetail = false;
    for (std::size_t r = 0; r < issues.size(); ++r) {
        problems_[r] = static_cast<std::uint8_t>(issues[r].problem);
        anyDetail = anyDetail || issues[r].detail != 0;
    }
    if (anyDetail) {
        details_.resize(issues.size());
        for (std::size_t r = 0; r < issues.size(); ++r)
            details_[r] = issues[r].detail;
    }
    return *this;
}

void IssueColumn::Set(std::size_t r, RowIssue issue)
{
    problems_[r] = static_cast<std::uint8_t>(issue.problem);
    // The first nonzero detail creates a zero-filled column for all rows. After that it is written
    // even with 0, so an older detail is overwritten.
    if (issue.detail != 0 && details_.empty())
        details_.assign(problems_.size(), 0);
    if (!details_.empty())
        details_[r] = issue.detail;
}

void IssueColumn::Reset(std::size_t count)
{
    problems_.assign(count, 0);
    // Swapping with an empty vector frees the detail column's memory, where clear would keep its
    // capacity.
    std::vector<std::int32_t>().swap(details_);
}

void IssueColumn::Resize(std::size_t count)
{
    problems_.resize(count, 0);
    if (!details_.empty())
        details_.resize(count, 0);
}

void IssueColumn::clear()
{
    std::vector<std::uint8_t>().swap(problems_);
    std::vector<std::int32_t>().swap(details_);
}

void IssueColumn::Compact(const std::vector<char>& remove)
{
    std::size_t out = 0;
    // The compaction is stable and in place: out never passes in, so each row is copied before its
    // slot can be overwritten. remove needs at least size() flags.
    for (std::size_t in = 0; in < problems_.size(); ++in) {
        if (remove[in])
            continue;
        problems_[out] = problems_[in];
        if (!details_.empty())
            details_[out] = details_[in];
        ++out;
    }
    problems_.resize(out);
    if (!details_.empty())
        details_.resize(out);
}

std::vector<RowIssue> IssueColumn::ToVector() const
{
    std::vector<RowIssue> issues(size());
    for (std::size_t r = 0; r < size(); ++r)
        issues[r] = (*this)[r];
    return issues;
}

void IssueColumn::Permute(const std::vector<std::uint32_t>& order, const std::vector<std::uint32_t>& newPlaceOf)
{
    std::vector<std::uint8_t> problems(problems_.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        problems[i] = problems_[order[i]];
    if (!details_.empty()) {
        std::vector<std::int32_t> details(details_.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            std::int32_t detail = details_[order[i]];
            switch (static_cast<RowProblem>(problems[i])) {
            case RowProblem::SameNewName:
            case RowProblem::TargetHeld:
            case RowProblem::CycleUndone:
                // newPlaceOf maps an old row to its new one, so a SameNewName detail of 5 with
                // newPlaceOf[5] == 1 becomes 1. A detail outside newPlaceOf stays as it is.
                if (detail >= 0 && static_cast<std::size_t>(detail) < newPlaceOf.size())
                    detail = static_cast<std::int32_t>(newPlaceOf[static_cast<std::size_t>(detail)]);
                break;
            default: break;
            }
            details[i] = detail;
        }
        details_ = std::move(details);
    }
    problems_ = std::move(problems);
}
