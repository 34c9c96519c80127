#include "killed_child.h"

#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

void killThisProcess() {
    kill(getpid(), SIGKILL);
    _exit(4);
}

bool runInChildKilledAfter(const std::function<void()>& body) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        try {
            body();
        } catch (...) {
            _exit(3);
        }
        killThisProcess();
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
