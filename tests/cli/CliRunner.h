#pragma once
// Runs the built tavrel-quillon-cli as a separate process with its own state folder and
// returns what it printed and its exit status.
#include <string>
#include <vector>

struct CliRun {
    int status = -1;  // exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs the command line with `args` in `workDir`, with XDG_STATE_HOME set to `stateDir`
// (and HOME pointed there too, so nothing reaches the real home folder).
CliRun RunCli(const std::vector<std::string>& args, const std::string& workDir, const std::string& stateDir);

// Starts the command line without waiting; output goes to /dev/null. Returns the pid.
int StartCli(const std::vector<std::string>& args, const std::string& stateDir);
