#pragma once
// The rename, link and fsync of the save journal tests (FailingDisk.c).
#ifdef __cplusplus
extern "C" {
#endif

// From now on, the n-th rename (1 = the next one) fails with EIO; 0 lets every rename through.
// Also restarts the count of renamesSeen.
void failRenameNumber(int n);

// Renames asked for since the last failRenameNumber.
int renamesSeen(void);

// From now on, the n-th fsync fails with EIO; 0 lets every sync through.
void failSyncNumber(int n);

// Syncs asked for since the last failSyncNumber.
int syncsSeen(void);

// Non-zero: every link fails, as on a file system without second names.
void refuseLinks(int refuse);

#ifdef __cplusplus
}
#endif
