/*
 * Starts a program through posix_spawn and can leave its reaping to the background. StartChild
 * turns the options into the file actions and attributes held by a SpawnSetup, then passes these
 * on with the argument list and the chosen environment. A caller that does not want to wait hands
 * the resulting pid to LeaveChild, which gives the wait to a detached thread.
 */
#include "platform/ChildProcess.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace talvex {

namespace {

class SpawnSetup {
public:
    SpawnSetup()
    {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawnattr_init(&attributes_);
    }
    ~SpawnSetup()
    {
        ::posix_spawn_file_actions_destroy(&actions_);
        ::posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    void Standard(int descriptor, int target)
    {
        if (descriptor == ChildOptions::kNull)
            ::posix_spawn_file_actions_addopen(&actions_, target, "/dev/null", target == 0 ? O_RDONLY : O_WRONLY, 0);
        else if (descriptor >= 0)
            ::posix_spawn_file_actions_adddup2(&actions_, descriptor, target);
    }
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

} // namespace

int StartChild(const std::vector<std::string>& argv, const ChildOptions& options, pid_t& pid)
{
    if (argv.empty() || argv[0].empty())
        return ENOENT;
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    SpawnSetup setup;
    // These come before the closing of everything from 3 up: the actions run in the order added,
    // so a descriptor of ours must be copied onto 0, 1 or 2 while it is still open.
    setup.Standard(options.input, 0);
    setup.Standard(options.output, 1);
    setup.Standard(options.error, 2);
    ::posix_spawn_file_actions_addclosefrom_np(&setup.actions_, 3);
    if (options.newSession)
        ::posix_spawnattr_setflags(&setup.attributes_, POSIX_SPAWN_SETSID);
    char* noEnvironment[] = {nullptr};
    char** environment = options.emptyEnvironment ? noEnvironment : environ;
    return argv[0].find('/') != std::string::npos
               ? ::posix_spawn(&pid, args[0], &setup.actions_, &setup.attributes_, args.data(), environment)
               : ::posix_spawnp(&pid, args[0], &setup.actions_, &setup.attributes_, args.data(), environment);
}

void LeaveChild(pid_t pid)
{
    // waitpid takes 0 and -1 as a process group or any child, which could reap a child that other
    // code waits for.
    if (pid <= 0)
        return;
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

} // namespace talvex
