#pragma once
// The commands of the command line. Each returns the exit status: 0 when every row
// succeeded, 1 when some row failed (or, for preview, is marked).
#include <iosfwd>
#include <string>

#include "CliArgs.h"

// Where the journals are kept: the state folder of DefaultJournalFolder.
std::string CliJournalFolder();

int RunRenameCommand(const RenameArgs& args, std::ostream& out, std::ostream& err);
int RunUndoCommand(const std::string& batch, std::ostream& out, std::ostream& err);
int RunHistoryCommand(bool json, std::ostream& out, std::ostream& err);
int RunRecoverCommand(bool finish, std::ostream& out, std::ostream& err);
int RunTagsCommand(const TagArgs& args, std::ostream& out, std::ostream& err);
std::string HelpText();
