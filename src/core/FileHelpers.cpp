/*
 * Stores byte blocks as gzip files through zlib and reads them back. Writing compresses into a
 * temporary file, syncs it and then renames it over the target. Reading inflates until the
 * caller's buffer is full or the input ends, and the byte count is its only report.
 * readCompressedRecords() builds on that count, retrying with larger buffers until the file fits
 * or the record limit is reached.
 */
#include "core/FileHelpers.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tov {
namespace {

constexpr int kGzipWindowBits = 15 + 16;  // zlib's window, with a gzip header and trailer
constexpr size_t kChunk = 1 << 16;

bool writeAll(FILE* f, const unsigned char* bytes, size_t count) {
    return count == 0 || std::fwrite(bytes, 1, count, f) == count;
}

// Deflates `data` into the open file; false on any zlib or write failure.
bool deflateInto(FILE* f, const void* data, size_t length) {
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    std::vector<unsigned char> out(kChunk);
    const unsigned char* in = static_cast<const unsigned char*>(data);
    size_t remaining = length;
    bool ok = true;
    int flush = Z_NO_FLUSH;
    do {
        // avail_in is a uInt, so the input is fed in slices of at most 1 GiB: 2.5 GiB goes in as
        // 1, 1 and 0.5.
        if (zs.avail_in == 0 && remaining > 0) {
            uInt take = static_cast<uInt>(remaining < (1u << 30) ? remaining : (1u << 30));
            zs.next_in = const_cast<unsigned char*>(in);
            zs.avail_in = take;
            in += take;
            remaining -= take;
        }
        // zlib wants Z_FINISH repeated until Z_STREAM_END, which holds because `remaining` never
        // grows. Empty data finishes at once as a valid empty stream.
        flush = remaining == 0 ? Z_FINISH : Z_NO_FLUSH;
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        int rc = deflate(&zs, flush);
        if (rc == Z_STREAM_ERROR) { ok = false; break; }
        if (!writeAll(f, out.data(), out.size() - zs.avail_out)) { ok = false; break; }
        if (rc == Z_STREAM_END) break;
    } while (true);
    deflateEnd(&zs);
    return ok;
}

}  // namespace

std::string storedFileName(const char* name) { return std::string(name) + ".gz"; }

bool writeCompressed(const char* name, const void* data, size_t length) {
    const std::string target = storedFileName(name);
    const std::string temp = target + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = deflateInto(f, data, length);
    // Each call stands left of && so that it runs even after a failure and the file is always
    // closed. The sync precedes the rename, so the target name is not given to data still waiting
    // to be written.
    ok = (std::fflush(f) == 0) && ok;
    ok = (fsync(fileno(f)) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

size_t readCompressed(const char* name, void* buffer, size_t length) {
    FILE* f = std::fopen(storedFileName(name).c_str(), "rb");
    if (!f) return 0;
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit2(&zs, kGzipWindowBits) != Z_OK) {
        std::fclose(f);
        return 0;
    }
    std::vector<unsigned char> in(kChunk);
    unsigned char* out = static_cast<unsigned char*>(buffer);
    size_t delivered = 0;
    while (delivered < length) {
        if (zs.avail_in == 0) {
            size_t got = std::fread(in.data(), 1, in.size(), f);
            if (got == 0) break;  // end of file: a truncated stream delivers what it had
            zs.next_in = in.data();
            zs.avail_in = static_cast<uInt>(got);
        }
        size_t want = length - delivered;
        zs.next_out = out + delivered;
        zs.avail_out = static_cast<uInt>(want < (1u << 30) ? want : (1u << 30));
        uInt before = zs.avail_out;
        int rc = inflate(&zs, Z_NO_FLUSH);
        delivered += before - zs.avail_out;
        // Z_BUF_ERROR only means that more input or room is needed. Other errors end the read, and
        // the bytes delivered before them still count.
        if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR)) break;
    }
    inflateEnd(&zs);
    std::fclose(f);
    return delivered;
}

std::vector<uint8_t> readCompressedRecords(const char* name, size_t recordSize, size_t maxRecords) {
    std::vector<uint8_t> bytes;
    if (recordSize == 0 || maxRecords == 0) return bytes;
    // Each round reads from the start again. With 12-byte records and a limit of 20000, `room`
    // goes 1024, 8192, 20000; a file of 3000 records fills the first 12289 bytes and ends within
    // the second round.
    size_t room = std::min<size_t>(maxRecords, 1024);
    for (;;) {
        // One byte more than `room` records: a file that ends right there shows as ended.
        bytes.resize(room * recordSize + 1);
        const size_t got = readCompressed(name, bytes.data(), bytes.size());
        if (got < bytes.size() || room == maxRecords) {
            // The division drops a part record. The cap matters for 1-byte records, where the
            // extra byte would count as one more.
            bytes.resize(std::min(got / recordSize, room) * recordSize);
            return bytes;
        }
        room = std::min(room * 8, maxRecords);
    }
}

// stat follows links, so a link to a regular file counts, while a folder does not.
bool fileExists(const char* name) {
    struct stat st;
    return ::stat(storedFileName(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void removeFile(const char* name) {
    // unlink, not remove: a folder of that name is never touched.
    ::unlink(storedFileName(name).c_str());
}

}  // namespace tov
