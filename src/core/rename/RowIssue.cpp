/*
 * Turns the errno of a failed rename into a RowProblem code, and any RowIssue into the tool tip
 * text shown for a row. ConflictText gives the preview's detailed wording. FailureText, used for
 * rows that failed in a batch, folds several codes into shorter texts and falls back on
 * ConflictText for the others.
 */
#include "rename/RowIssue.h"

#include <cerrno>
#include <cstring>

#include "text/Numbers.h"

namespace {
std::string RowNumber(int row)
{
    // Detail rows count from 0, and the user counts from 1: detail 4 shows as 5. Widening to 64
    // bits keeps the largest int from overflowing.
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
    // rename onto a non-empty folder reports ENOTEMPTY, so it counts as an existing target too.
    case ENOTEMPTY: return {RowProblem::TargetExists};
    case ENOENT: return {RowProblem::SourceMissing};
    case EACCES:
    case EPERM: return {RowProblem::PermissionDenied};
    case EROFS: return {RowProblem::ReadOnlyFileSystem};
    case ENAMETOOLONG: return {RowProblem::NameTooLong};
    case EISDIR: return {RowProblem::SourceIsFolder};
    // Any other errno stays in detail, so ConflictText can show the system's own message for it.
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
        // A detail of 0 means the limit is unknown, so the text names no byte count.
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
    case RowProblem::SystemError: return SystemMessage(issue.detail);
    }
    // Reached only by a value outside the enum.
    return {};
}

std::string FailureText(const RowIssue& issue)
{
    switch (issue.problem) {
    case RowProblem::EmptyName:
    case RowProblem::DotName:
    case RowProblem::SlashInName:
    case RowProblem::NulInName: return "文件名无效";
    case RowProblem::NameTooLong: return "文件名过长";
    // After a batch, a name another row took first reads the same as an existing target.
    case RowProblem::SameNewName:
    case RowProblem::TargetExists:
    case RowProblem::TargetHeld: return "目标已存在";
    case RowProblem::CycleUndone:
        return "已恢复原名：第 " + RowNumber(issue.detail) + " 行无法更名，互换名称未能完成";
    default: return ConflictText(issue);
    }
}
