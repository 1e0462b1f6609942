/* Preloaded by no_sync_test.py: a file system that cannot sync. Every fsync and fdatasync
   fails with EINVAL, as on file systems that do not support syncing. */
#include <errno.h>

int fsync(int fd) {
    (void)fd;
    errno = EINVAL;
    return -1;
}

int fdatasync(int fd) {
    (void)fd;
    errno = EINVAL;
    return -1;
}
