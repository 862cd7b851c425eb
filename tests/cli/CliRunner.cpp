/*
 * Runs the command-line program as a child process with its own state folder, with stdin read from
 * /dev/null and stdout and stderr sent to files. RunCli waits for the child, collects the exit
 * status and both outputs, and deletes the files. StartCli returns the pid without waiting and
 * discards the output. Both build argv and the environment through Spawn.
 */
#include "CliRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

extern char** environ;

namespace {

// Inherited XDG_STATE_HOME and HOME are dropped and both are pointed at stateDir, so the child
// keeps its state under the test's folder.
std::vector<std::string> Environment(const std::string& stateDir)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("XDG_STATE_HOME=", 0) == 0 || entry.rfind("HOME=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    env.push_back("XDG_STATE_HOME=" + stateDir);
    env.push_back("HOME=" + stateDir);
    return env;
}

// The pointers aim into texts, so they are valid only while those strings live unchanged; Spawn
// keeps both vectors alive until posix_spawn returns.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> out;
    for (auto& t : texts)
        out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

int Spawn(const std::vector<std::string>& args, const std::string& stateDir, const std::string& workDir,
          const std::string& outPath, const std::string& errPath)
{
    std::vector<std::string> argv{TQ_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    auto env = Environment(stateDir);
    auto argvP = Pointers(argv);
    auto envP = Pointers(env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the child before exec: 0, 1 and 2 are reopened on these paths.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // With an empty workDir the child stays in the caller's current folder.
    if (!workDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    pid_t pid = -1;
    // A failed spawn is reported as pid -1.
    if (posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, argvP.data(), envP.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

CliRun RunCli(const std::vector<std::string>& args, const std::string& workDir, const std::string& stateDir)
{
    CliRun run;
    // Both output files live inside stateDir, so that folder must exist and be writable before the
    // call.
    const std::string outPath = stateDir + "/.cli-out";
    const std::string errPath = stateDir + "/.cli-err";
    const int pid = Spawn(args, stateDir, workDir, outPath, errPath);
    if (pid < 0)
        return run;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gets status -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = Slurp(outPath);
    run.err = Slurp(errPath);
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return run;
}

int StartCli(const std::vector<std::string>& args, const std::string& stateDir)
{
    // Returns the child's pid, or -1 on failure, without waiting for it.
    return Spawn(args, stateDir, {}, "/dev/null", "/dev/null");
}
