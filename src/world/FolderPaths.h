#pragma once
// Paths of the folders the world sets are kept in (damaged/, deleted/), beside the working
// folder or a given root.
#include <sys/stat.h>

#include <string>

namespace tov {

// name under root; name itself when root is empty (the working folder).
inline std::string inRoot(const std::string& root, const std::string& name) {
    return root.empty() ? name : root + "/" + name;
}

// Whether anything stands under path, a dangling link included (it is not followed).
inline bool somethingAt(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace tov
