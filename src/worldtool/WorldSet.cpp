/*
 * Builds a slot's file names and measures what a stored file holds without keeping its bytes. The
 * probe looks at the first two bytes, then inflates block by block into one reused buffer until
 * the stream ends, breaks, passes the limit or the file runs out, and the flags it returns tell
 * these endings apart. Slot names given as text become numbers here, with 0 and -1 as separate
 * failures.
 */
#include "worldtool/WorldSet.h"

#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/FileHelpers.h"
#include "world/WorldFiles.h"

namespace tov {

const char* const kWorldCompanions[5] = {".edescr", ".entities", ".spawnpos", ".adescr", ".animals"};

// The slot number is not range-checked here. Folder "saves" and slot 3 give saves/World3.dump; an
// empty folder gets no slash, which would otherwise point at the root.
WorldSet::WorldSet(const std::string& folder, int slot)
    : slot_(slot), base_((folder.empty() ? std::string() : folder + "/") + worldBaseName(slot)) {}

bool WorldSet::occupied() const { return nameTaken(base_.c_str()); }

std::string shownName(const std::string& name) {
    const std::string stored = storedFileName(name.c_str());
    const size_t slash = stored.rfind('/');
    return slash == std::string::npos ? stored : stored.substr(slash + 1);
}

StoredStream probeStored(const std::string& name, size_t limit) {
    StoredStream s;
    if (!fileExists(name.c_str())) return s;
    s.exists = true;
    FILE* f = std::fopen(storedFileName(name.c_str()).c_str(), "rb");
    if (!f) {
        s.damaged = true;
        s.detail = "cannot be opened";
        return s;
    }
    std::vector<unsigned char> in(1 << 16), out(1 << 16);
    size_t got = std::fread(in.data(), 1, in.size(), f);
    s.gzip = got >= 2 && in[0] == 0x1f && in[1] == 0x8b;
    if (!s.gzip) {
        std::fclose(f);
        return s;
    }
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    // Adding 16 to the window bits makes zlib expect a gzip wrapper and check its trailer.
    if (inflateInit2(&zs, 15 + 16) != Z_OK) {
        std::fclose(f);
        s.damaged = true;
        s.detail = "zlib could not start";
        return s;
    }
    zs.next_in = in.data();
    zs.avail_in = static_cast<uInt>(got);
    for (;;) {
        if (zs.avail_in == 0) {
            got = std::fread(in.data(), 1, in.size(), f);
            if (got == 0) break;  // the file ends before the stream does
            zs.next_in = in.data();
            zs.avail_in = static_cast<uInt>(got);
        }
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        const int rc = inflate(&zs, Z_NO_FLUSH);
        s.size += out.size() - zs.avail_out;
        // Tested before the end of the stream, so a stream over the limit is never marked
        // complete.
        if (s.size > limit) {
            s.size = limit + 1;
            s.overLimit = true;
            break;
        }
        if (rc == Z_STREAM_END) {
            s.complete = true;
            // A second gzip member counts as trailing bytes too.
            s.trailing = zs.avail_in > 0 || std::fgetc(f) != EOF;
            break;
        }
        // Z_BUF_ERROR only means that no progress was possible this round.
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            s.damaged = true;
            s.detail = zs.msg ? zs.msg : "inflate failed";
            break;
        }
    }
    inflateEnd(&zs);
    std::fclose(f);
    return s;
}

int parseWorldSlot(const std::string& text) {
    std::string digits = text;
    if (digits.compare(0, 5, "World") == 0) {
        digits = digits.substr(5);
        const size_t dump = digits.find(".dump");
        if (dump != std::string::npos && dump + 5 == digits.size()) digits.resize(dump);
    }
    if (digits.empty()) return 0;
    for (char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    if (digits.size() > 4) return -1;  // a number that long is no slot, whatever its value
    const int slot = std::stoi(digits);
    // "0003" gives 3, while "0" and "65" give -1.
    return slot >= kFirstWorldSlot && slot <= kLastWorldSlot ? slot : -1;
}

}  // namespace tov
