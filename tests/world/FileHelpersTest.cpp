// The gzip file helpers every stored file goes through.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/FileHelpers.h"

namespace tov {
namespace {

// Returns the bytes as they lie on disk, still compressed for a .gz file, so callers pass the full
// stored name. A file that cannot be opened gives an empty vector.
std::vector<uint8_t> rawFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Puts bytes on disk without going through the helpers, so a test can plant damaged or foreign
// files. Earlier content is replaced, and the stream closes on return, so the next read sees the
// whole file.
void writeRaw(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The same bytes on every run, and a shorter sample is a prefix of a longer one, since byte i
// depends only on i.
std::vector<uint8_t> sample(size_t n) {
    std::vector<uint8_t> v(n);
    uint32_t s = 12345;
    for (size_t i = 0; i < n; ++i) {
        s = s * 1103515245u + 12345u;
        // The top four bits of s give a value from 0 to 15, so only the low half of each byte is
        // noisy. The high half follows i / 7, which steps once every seven bytes.
        v[i] = static_cast<uint8_t>((i / 7) ^ (s >> 28));  // partly compressible
    }
    return v;
}

TEST(FileHelpers, SuffixAndTwelveByteRoundTrip) {
    const uint8_t twelve[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xFE, 0xFF};
    // The names are fixed, so a file left by an earlier run has to go before its absence can be
    // checked.
    removeFile("fh_round");
    EXPECT_FALSE(fileExists("fh_round"));
    ASSERT_TRUE(writeCompressed("fh_round", twelve, sizeof twelve));
    EXPECT_TRUE(fileExists("fh_round"));
    EXPECT_EQ(storedFileName("fh_round"), "fh_round.gz");
    struct stat st;
    EXPECT_EQ(::stat("fh_round.gz", &st), 0);
    EXPECT_NE(::stat("fh_round", &st), 0);  // nothing under the bare name

    uint8_t back[16] = {0};
    // Asks for 16 bytes where 12 are stored: the result counts the bytes delivered, not those
    // requested.
    EXPECT_EQ(readCompressed("fh_round", back, sizeof back), 12u);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 12), std::vector<uint8_t>(twelve, twelve + 12));
    EXPECT_EQ(back[12], 0);

    // A standard gzip tool reads it.
    ASSERT_EQ(std::system("gzip -dc fh_round.gz > fh_round.plain"), 0);
    EXPECT_EQ(rawFile("fh_round.plain"), std::vector<uint8_t>(twelve, twelve + 12));

    // A file under the bare name alone is not seen.
    writeRaw("fh_bare", {1, 2, 3});
    EXPECT_FALSE(fileExists("fh_bare"));
    // Nor is a folder under the stored name.
    ::mkdir("fh_folder.gz", 0755);
    EXPECT_FALSE(fileExists("fh_folder"));
}

TEST(FileHelpers, MissingNotGzipAndTruncatedFiles) {
    uint8_t buf[64];
    // A nonzero fill, so that even a zero written by a failing read would show.
    std::fill(std::begin(buf), std::end(buf), 0xAB);
    removeFile("fh_missing");
    EXPECT_EQ(readCompressed("fh_missing", buf, sizeof buf), 0u);
    EXPECT_EQ(buf[0], 0xAB);  // untouched

    // Gzip data begins with 1F 8B; these bytes are all 0x78, so the content must be refused rather
    // than passed through as it is.
    writeRaw("fh_plain.gz", std::vector<uint8_t>(100, 'x'));
    EXPECT_EQ(readCompressed("fh_plain", buf, sizeof buf), 0u);
    EXPECT_EQ(buf[0], 0xAB);
    writeRaw("fh_empty.gz", {});
    EXPECT_EQ(readCompressed("fh_empty", buf, sizeof buf), 0u);

    const std::vector<uint8_t> data = sample(300000);
    ASSERT_TRUE(writeCompressed("fh_cut", data.data(), data.size()));
    std::vector<uint8_t> gz = rawFile("fh_cut.gz");
    ASSERT_GT(gz.size(), 1000u);
    // Half the stream loses its end and the trailer with checksum and length, yet leaves enough to
    // decode a first part.
    gz.resize(gz.size() / 2);
    writeRaw("fh_cut.gz", gz);
    std::vector<uint8_t> back(data.size(), 0);
    // A damaged file still yields its readable start, so a nonzero result alone does not mean
    // success: the caller has to compare it with the size it expects.
    const size_t got = readCompressed("fh_cut", back.data(), back.size());
    EXPECT_GT(got, 0u);
    EXPECT_LT(got, data.size());
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + static_cast<long>(got), data.begin()));
    EXPECT_TRUE(std::all_of(back.begin() + static_cast<long>(got), back.end(), [](uint8_t b) { return b == 0; }));

    // Asking for less than the file holds delivers just that much.
    ASSERT_TRUE(writeCompressed("fh_long", data.data(), data.size()));
    std::vector<uint8_t> head(1000, 0);
    EXPECT_EQ(readCompressed("fh_long", head.data(), head.size()), 1000u);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), data.begin()));
}

TEST(FileHelpers, RemoveFileTouchesOnlyThatFile) {
    removeFile("fh_never_there");  // nothing happens
    const uint8_t one = 1;
    ASSERT_TRUE(writeCompressed("fh_gone", &one, 1));
    ASSERT_TRUE(writeCompressed("fh_stays", &one, 1));
    removeFile("fh_gone");
    EXPECT_FALSE(fileExists("fh_gone"));
    EXPECT_TRUE(fileExists("fh_stays"));
    ::mkdir("fh_dir.gz", 0755);
    removeFile("fh_dir");
    struct stat st;
    // Asked through stat because fileExists is false for a folder whether or not it is still
    // there.
    EXPECT_EQ(::stat("fh_dir.gz", &st), 0);
}

TEST(FileHelpers, FailedReplaceKeepsTheOldCopy) {
    const std::vector<uint8_t> oldData = sample(5000), newData = sample(7000);
    ASSERT_TRUE(writeCompressed("fh_keep", oldData.data(), oldData.size()));
    // The temporary file cannot be created where a folder of its name stands.
    ASSERT_EQ(::mkdir("fh_keep.gz.tmp", 0755), 0);
    EXPECT_FALSE(writeCompressed("fh_keep", newData.data(), newData.size()));
    ::rmdir("fh_keep.gz.tmp");
    // Larger than both samples, so the count returned shows the full stored size.
    std::vector<uint8_t> back(10000, 0);
    // The size is what tells the copies apart: the first 5000 bytes of both samples are equal.
    EXPECT_EQ(readCompressed("fh_keep", back.data(), back.size()), oldData.size());
    EXPECT_TRUE(std::equal(oldData.begin(), oldData.end(), back.begin()));
    // And once the way is free, the replacement is whole.
    ASSERT_TRUE(writeCompressed("fh_keep", newData.data(), newData.size()));
    EXPECT_EQ(readCompressed("fh_keep", back.data(), back.size()), newData.size());
    EXPECT_TRUE(std::equal(newData.begin(), newData.end(), back.begin()));
    struct stat st;
    EXPECT_NE(::stat("fh_keep.gz.tmp", &st), 0);  // no temporary left behind
}

}  // namespace
}  // namespace tov
