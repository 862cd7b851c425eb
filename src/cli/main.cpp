// tavrel-quillon-cli: the command line of the batch renamer.
#include <iostream>
#include <string>
#include <vector>

#include "CliArgs.h"
#include "CliCommands.h"
#include "CliOutput.h"
#include "LargeBlocks.h"

int main(int argc, char** argv)
{
    // Runs before the argument vector below or anything else in main allocates, so the heap's
    // growth settings and its advised first step are in place for every row and table the command
    // builds.
    UseHugePagesForTheHeap();
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        CliCommand command = ParseCommandLine(args);
        // Chain sources are resolved before dispatch, for renames only, and what that reports goes
        // to the error stream.
        if (command.kind == CliCommand::Kind::Rename)
            ResolveChainSources(command.rename, std::cerr);
        switch (command.kind) {
        case CliCommand::Kind::Help: std::cout << HelpText(); return 0;
        case CliCommand::Kind::Rename: return RunRenameCommand(command.rename, std::cout, std::cerr);
        case CliCommand::Kind::Undo: return RunUndoCommand(command.batch, std::cout, std::cerr);
        case CliCommand::Kind::History: return RunHistoryCommand(command.json, std::cout, std::cerr);
        case CliCommand::Kind::Recover: return RunRecoverCommand(command.finish, std::cout, std::cerr);
        case CliCommand::Kind::Tags: return RunTagsCommand(command.tags, std::cout, std::cerr);
        case CliCommand::Kind::Preset: return RunPresetCommand(command.preset, std::cout, std::cerr);
        }
    } catch (const UsageError& error) {
        // Writes out whatever the standard output already holds before the message, so the two
        // streams appear in order on one terminal.
        std::cout.flush();
        std::cerr << "tavrel-quillon-cli: " << error.message << "\n（--help 显示用法）\n";
        return 2;
    }
    // Reached only for a command kind the switch does not list; it exits with 2, the same code as
    // a usage error.
    return 2;
}
