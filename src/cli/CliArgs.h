#pragma once
// The command line's arguments, read into plain records. Every fault is a UsageError that
// names the argument at fault; nothing on disk is touched before the whole command line
// has been read.
#include <string>
#include <vector>

#include "rules/Rule.h"
#include "rules/RuleChain.h"
#include "tags/TagRecord.h"

// preview and rename.
struct RenameArgs {
    bool rename = false;  // false: preview
    Rule rule;            // the first step's rule (the only one without a chain)
    RuleChain chain;      // every rule given, in order: one step each
    // The presets (--preset NAME) and rule files (--rules FILE) given, each to be put into
    // the chain before the step at `position` once they are read (ResolveChainSources).
    struct Source {
        std::size_t position = 0;
        std::string name;  // the preset's name or the file's path
        bool isFile = false;
    };
    std::vector<Source> sources;
    bool order = false;
    bool json = false;
    bool recursive = false;  // a folder adds the files of its subfolders too
    std::vector<std::string> paths;  // as given
};

// tags show / set / remove / convert.
struct TagArgs {
    enum class Action { Show, Set, Remove, Convert } action = Action::Show;
    ChineseConversion conversion = ChineseConversion::T2S;  // convert --chinese
    std::vector<std::string> files;
    bool v1 = true;  // which tags set or remove touches
    bool v2 = true;
    bool kindChosen = false;  // --v1 or --v2 was given
    bool json = false;
    bool withLyrics3 = false;  // remove --v1: a Lyrics3 block before the ID3v1 block goes too
    // Fields given on the command line, by key; the others keep their values.
    std::vector<std::pair<std::string, std::string>> fields;
};

// preset list / show / delete / save.
struct PresetArgs {
    enum class Action { List, Show, Delete, Save } action = Action::List;
    std::string name;
    RenameArgs rules;  // save: the chain to keep (its paths are empty)
};

struct CliCommand {
    enum class Kind { Help, Rename, Undo, History, Recover, Tags, Preset } kind = Kind::Help;
    RenameArgs rename;
    PresetArgs preset;
    TagArgs tags;
    std::string batch;         // undo: the batch id, empty for the last one
    bool finish = false;       // recover --finish
    bool rollback = false;     // recover --rollback
    bool json = false;         // history --json
};

// Reads argv[1..]; throws UsageError.
CliCommand ParseCommandLine(const std::vector<std::string>& args);
