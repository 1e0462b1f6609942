#pragma once
// The rename of the save journal tests (FailingRename.c).
#ifdef __cplusplus
extern "C" {
#endif

// From now on, the n-th rename (1 = the next one) fails with EIO; 0 lets every rename through.
// Also restarts the count of renamesSeen.
void failRenameNumber(int n);

// Renames asked for since the last failRenameNumber.
int renamesSeen(void);

#ifdef __cplusplus
}
#endif
