/* Linked into the save journal tests in place of the C library's rename (the program's own
   definition comes before the library's): a test names which of the following renames fails,
   as a rename fails on a disk that gives out in the middle of a save, and counts the renames a
   save makes. Every other rename is the real one. */
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>

#include "world/FailingRename.h"

static int failing = 0;
static int seen = 0;

void failRenameNumber(int n) {
    failing = n;
    seen = 0;
}

int renamesSeen(void) { return seen; }

int rename(const char* from, const char* to) {
    ++seen;
    if (failing > 0 && seen == failing) {
        errno = EIO;
        return -1;
    }
    return renameat(AT_FDCWD, from, AT_FDCWD, to);
}
