// Entry point of the LAN test programs. They open fixed game ports and send broadcasts, so they
// run only inside the private network namespace that lan-netns.sh makes; anywhere else they
// exit with the skip code and send nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// True when this process runs in the namespace that lan-netns.sh made and named: the file
// under /run/netns is that namespace, and it is not the one the script was started in.
bool insideOwnNamespace() {
    const char* name = std::getenv("TOV_LAN_NETNS");
    const char* outer = std::getenv("TOV_LAN_OUTER_NS");
    if (!name || !*name || !outer || !*outer) return false;
    struct stat made {}, self {};
    if (stat((std::string("/run/netns/") + name).c_str(), &made) != 0) return false;
    if (stat("/proc/self/ns/net", &self) != 0) return false;
    const std::string selfId = "net:[" + std::to_string(self.st_ino) + "]";
    return made.st_ino == self.st_ino && made.st_dev == self.st_dev && selfId != outer;
}

}  // namespace

int main(int argc, char** argv) {
    if (!insideOwnNamespace()) {
        std::printf("LAN tests run only inside their own network namespace: tests/net/lan-netns.sh ctest -L lan\n");
        return 77;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
