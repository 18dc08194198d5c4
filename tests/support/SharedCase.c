/* A unit or gui case's CTest command: shared-case DIR [LAUNCHER...] PROGRAM ARGS...
 * Passes at once when the case (--gtest_filter=CASE among ARGS) passed in its shard's run
 * (support/shared-run records it in DIR/shard-*.passed, newer than PROGRAM); otherwise, or when
 * TALVEX_TEST_ALONE is set, runs the command in its place. PROGRAM is the argument before the
 * first --gtest_ one (a gui case's launcher, talvex-xvfb-run, comes before it). Without a
 * filter (listing the tests) it only runs the command.
 * Written in C and linked without the sanitizers because CTest starts it once for every case:
 * a shell with its helper processes cost several times the case itself. */
#define _GNU_SOURCE
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int newer(const struct stat* a, const struct stat* b)
{
    if (a->st_mtim.tv_sec != b->st_mtim.tv_sec)
        return a->st_mtim.tv_sec > b->st_mtim.tv_sec;
    return a->st_mtim.tv_nsec > b->st_mtim.tv_nsec;
}

/* True when the file at PATH holds NAME as a whole line. */
static int has_line(const char* path, const char* name)
{
    FILE* file = fopen(path, "r");
    if (!file)
        return 0;
    const size_t length = strlen(name);
    char* line = NULL;
    size_t capacity = 0;
    ssize_t got;
    int found = 0;
    while (!found && (got = getline(&line, &capacity, file)) >= 0) {
        if (got > 0 && line[got - 1] == '\n')
            line[--got] = '\0';
        found = (size_t)got == length && memcmp(line, name, length) == 0;
    }
    free(line);
    fclose(file);
    return found;
}

static const char* base_name(const char* path)
{
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

/* Prints the pass line and returns 1 when NAME passed in one of DIR's shard records. */
static int passed_in_shard(const char* dir, const char* program, const char* name)
{
    struct stat programStat;
    if (stat(program, &programStat) != 0)
        return 0;
    DIR* records = opendir(dir);
    if (!records)
        return 0;
    int passed = 0;
    const struct dirent* entry;
    while (!passed && (entry = readdir(records)) != NULL) {
        const char* file = entry->d_name;
        const size_t length = strlen(file);
        static const char suffix[] = ".passed";
        if (strncmp(file, "shard-", 6) != 0 || length <= sizeof suffix - 1
            || strcmp(file + length - (sizeof suffix - 1), suffix) != 0)
            continue;
        char path[4096];
        if (snprintf(path, sizeof path, "%s/%s", dir, file) >= (int)sizeof path)
            continue;
        struct stat recordStat;
        /* A record older than the program is from an earlier build. */
        if (stat(path, &recordStat) != 0 || !newer(&recordStat, &programStat))
            continue;
        if (has_line(path, name)) {
            printf("[       OK ] %s (in the shared run of %s, %.*s)\n", name, base_name(program),
                (int)(length - (sizeof suffix - 1)), file);
            passed = 1;
        }
    }
    closedir(records);
    return passed;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: shared-case DIR PROGRAM ARGS...\n");
        return 2;
    }
    const char* dir = argv[1];
    const char* program = NULL;
    const char* name = NULL;
    static const char filter[] = "--gtest_filter=";
    for (int i = 3; i < argc; ++i) {
        if (!program && strncmp(argv[i], "--gtest_", 8) == 0)
            program = argv[i - 1];
        if (strncmp(argv[i], filter, sizeof filter - 1) == 0)
            name = argv[i] + sizeof filter - 1;
    }
    const char* alone = getenv("TALVEX_TEST_ALONE");
    if (program && name && *name && !(alone && *alone) && passed_in_shard(dir, program, name))
        return 0;
    execv(argv[2], argv + 2);
    perror(argv[2]);
    return 127;
}
