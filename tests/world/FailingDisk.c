/* Linked into the save journal tests in place of the C library's rename, link and fsync (the
   program's own definitions come before the library's): a test names which of the following
   renames or syncs fails, as they fail on a disk that gives out in the middle of a save, and
   can refuse second names (links), as a file system without them does. Every other call is the
   real one. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "world/FailingDisk.h"

static int failingRename = 0;
static int renames = 0;
static int failingSync = 0;
static int syncs = 0;
static int noLinks = 0;

void failRenameNumber(int n) {
    failingRename = n;
    renames = 0;
}

int renamesSeen(void) { return renames; }

void failSyncNumber(int n) {
    failingSync = n;
    syncs = 0;
}

int syncsSeen(void) { return syncs; }

void refuseLinks(int refuse) { noLinks = refuse; }

int rename(const char* from, const char* to) {
    ++renames;
    if (failingRename > 0 && renames == failingRename) {
        errno = EIO;
        return -1;
    }
    return renameat(AT_FDCWD, from, AT_FDCWD, to);
}

int link(const char* from, const char* to) {
    if (noLinks) {
        errno = EPERM;
        return -1;
    }
    return linkat(AT_FDCWD, from, AT_FDCWD, to, 0);
}

int fsync(int fd) {
    ++syncs;
    if (failingSync > 0 && syncs == failingSync) {
        errno = EIO;
        return -1;
    }
    return (int)syscall(SYS_fsync, fd);
}
