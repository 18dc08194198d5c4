#pragma once
// Runs work in a child process, after `prepare` has set the child up, and returns what the work
// returned through a pipe (no regular file, so no file limit of the child reaches it). Nothing
// when `prepare` failed or the child did not end normally; `status` then says how.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

namespace talvex::test {

inline std::optional<std::string> AnswerFromChild(const std::function<bool()>& prepare,
                                                  const std::function<std::string()>& work, int* status = nullptr)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        if (!prepare())
            ::_exit(2);
        const std::string answer = work();
        if (::write(fds[1], answer.data(), answer.size()) < 0)
            ::_exit(3);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string answer;
    char buffer[256];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int childStatus = 0;
    ::waitpid(child, &childStatus, 0);
    if (status)
        *status = childStatus;
    if (!WIFEXITED(childStatus) || WEXITSTATUS(childStatus) != 0)
        return std::nullopt;
    return answer;
}

} // namespace talvex::test
