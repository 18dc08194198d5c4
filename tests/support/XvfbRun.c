/* A gui shard's or case's launcher: talvex-xvfb-run CMD...
 * Runs CMD on a virtual X server of the pool in the folder named by TALVEX_XVFB_POOL that no
 * other test is using, starting one when the slot has none (without TALVEX_XVFB_POOL it only
 * runs CMD on the current display, as listing the tests does). See xvfb-pool for the pool's
 * files and for stopping it.
 * Written in C and linked without the sanitizers because CTest starts it once for every gui case:
 * a shell with its helper processes cost more than the small gui cases. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

static const char* pool;

/* True when slot SLOT records a server that still runs; sets *display. */
static int server_alive(int slot, long* display)
{
    char path[4096];
    snprintf(path, sizeof path, "%s/%d.server", pool, slot);
    FILE* file = fopen(path, "r");
    if (!file)
        return 0;
    long pid = 0;
    const int got = fscanf(file, "%ld %ld", display, &pid);
    fclose(file);
    if (got != 2 || pid <= 0)
        return 0;
    snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    file = fopen(path, "r");
    if (!file)
        return 0;
    char stat[256] = "";
    const size_t length = fread(stat, 1, sizeof stat - 1, file);
    fclose(file);
    stat[length] = '\0';
    /* "pid (Xvfb) state ...": a server that was stopped may linger as a zombie. */
    char expected[64];
    const int prefix = snprintf(expected, sizeof expected, "%ld (Xvfb) ", pid);
    return strncmp(stat, expected, (size_t)prefix) == 0 && stat[prefix] != '\0'
        && stat[prefix] != 'Z' && stat[prefix] != 'X';
}

/* Reads one decimal number from FD within TIMEOUT_MS; -1 when none came. */
static long read_number(int fd, int timeout_ms)
{
    char text[64];
    size_t length = 0;
    while (length < sizeof text - 1) {
        struct pollfd wait = {fd, POLLIN, 0};
        const int ready = poll(&wait, 1, timeout_ms);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        const ssize_t got = read(fd, text + length, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || text[length] == '\n')
            break;
        ++length;
    }
    text[length] = '\0';
    char* end = NULL;
    const long number = strtol(text, &end, 10);
    return length > 0 && *end == '\0' && number >= 0 ? number : -1;
}

/* Starts a server for slot SLOT (its lock held by the caller) in a session of its own, outside
 * the test's process tree: it outlives the test that started it, for the next one. */
static int start_server(int slot, long* display)
{
    int displayPipe[2], pidPipe[2];
    if (pipe(displayPipe) != 0 || pipe(pidPipe) != 0)
        return 0;
    const pid_t child = fork();
    if (child < 0)
        return 0;
    if (child == 0) {
        const pid_t server = fork();
        if (server == 0) {
            setsid();
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            dup2(displayPipe[1], 3);
            /* Nor may it hold the slot's lock, or the slot would never come free. */
            closefrom(4);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten",
                "tcp", (char*)NULL);
            _exit(127);
        }
        char text[32];
        const int length = snprintf(text, sizeof text, "%ld\n", (long)server);
        if (write(pidPipe[1], text, (size_t)length) != length)
            _exit(1);
        _exit(server > 0 ? 0 : 1);
    }
    close(displayPipe[1]);
    close(pidPipe[1]);
    waitpid(child, NULL, 0);
    const long serverPid = read_number(pidPipe[0], 1000);
    close(pidPipe[0]);
    const long number = serverPid > 0 ? read_number(displayPipe[0], 20000) : -1;
    close(displayPipe[0]);
    if (number < 0) {
        if (serverPid > 0)
            kill((pid_t)serverPid, SIGTERM);
        return 0;
    }
    char path[4096];
    snprintf(path, sizeof path, "%s/%d.server", pool, slot);
    FILE* file = fopen(path, "w");
    if (!file)
        return 0;
    fprintf(file, "%ld %ld\n", number, serverPid);
    fclose(file);
    *display = number;
    return 1;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: talvex-xvfb-run CMD...\n");
        return 2;
    }
    pool = getenv("TALVEX_XVFB_POOL");
    if (pool && *pool) {
        /* The toolkit leaks by design at exit, and the accessibility bridge has no bus to talk
         * to. Nor does the toolkit need a session bus: without one named, GLib forks the test
         * (a large sanitized process) twice to start one. */
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        mkdir(pool, 0777);
        char path[4096];
        int slot = 0, lock = -1;
        for (;; ++slot) {
            snprintf(path, sizeof path, "%s/%d.lock", pool, slot);
            lock = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (lock < 0) {
                perror(path);
                return 1;
            }
            if (flock(lock, LOCK_EX | LOCK_NB) == 0)
                break;
            close(lock);
        }
        /* The lock stays held by the test process (it inherits the descriptor) until it ends. */
        long display = -1;
        if (!server_alive(slot, &display) && !start_server(slot, &display)) {
            fprintf(stderr, "xvfb-pool: Xvfb did not start\n");
            return 1;
        }
        char name[32];
        snprintf(name, sizeof name, ":%ld", display);
        setenv("DISPLAY", name, 1);
    }
    execvp(argv[1], argv + 1);
    perror(argv[1]);
    return 127;
}
