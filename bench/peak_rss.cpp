// peak_rss PROGRAM [ARGS...]: runs the program and prints its peak resident memory in KiB on
// standard output (the program's own output goes to /dev/null); exits with its status.
//
// A child's peak is only its own when the process that starts it is small: the kernel keeps
// the larger of the starter's and the child's high-water mark across exec. The render
// benchmark holds a GL context of its own, so it measures through this small program.
#include <cstdio>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: peak_rss PROGRAM [ARGS...]\n");
        return 2;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[1], &actions, nullptr, argv + 1, environ) != 0) {
        std::fprintf(stderr, "peak_rss: cannot start %s\n", argv[1]);
        return 127;
    }
    posix_spawn_file_actions_destroy(&actions);
    int           status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) return 127;
    std::printf("%ld\n", usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}
