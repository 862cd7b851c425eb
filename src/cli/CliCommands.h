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

// Puts the steps of the presets and rule files the command line named into its chain; a
// preset or file that cannot be had is a UsageError.
void ResolveChainSources(RenameArgs& args, std::ostream& err);
int RunPresetCommand(PresetArgs args, std::ostream& out, std::ostream& err);
