// The gzip file helpers every stored file goes through.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    const std::string temp = temporaryFileName("fh_keep");
    EXPECT_EQ(temp.rfind("fh_keep.gz.tmp-", 0), 0u) << temp;
    ASSERT_EQ(::mkdir(temp.c_str(), 0755), 0);
    EXPECT_FALSE(writeCompressed("fh_keep", newData.data(), newData.size()));
    ::rmdir(temp.c_str());
    std::vector<uint8_t> back(10000, 0);
    EXPECT_EQ(readCompressed("fh_keep", back.data(), back.size()), oldData.size());
    EXPECT_TRUE(std::equal(oldData.begin(), oldData.end(), back.begin()));
    // And once the way is free, the replacement is whole.
    ASSERT_TRUE(writeCompressed("fh_keep", newData.data(), newData.size()));
    EXPECT_EQ(readCompressed("fh_keep", back.data(), back.size()), newData.size());
    EXPECT_TRUE(std::equal(newData.begin(), newData.end(), back.begin()));
    struct stat st;
    EXPECT_NE(::stat(temp.c_str(), &st), 0);  // no temporary left behind
}

// Writes `bytes` gzip-compressed straight to a path (not through the helpers under test).
void writeGzip(const std::string& path, const std::vector<uint8_t>& bytes) {
    writeRaw(path + ".plain", bytes);
    ASSERT_EQ(std::system(("gzip -nc '" + path + ".plain' > '" + path + "'").c_str()), 0);
}

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// A set fails as a whole: whichever file cannot be written, every old file stays byte for byte
// and no temporary is left.
TEST(StoredSets, AFailingFileLeavesTheWholeOldSet) {
    const char* names[] = {"set_a", "set_a.one", "set_a.two"};
    struct Case {
        const char* what;
        int failing;         // which file cannot be written
        bool folderAtTarget;  // a folder stands under the stored name (else at the temporary's)
    };
    const Case cases[] = {
        {"first temporary blocked", 0, false},
        {"last temporary blocked", 2, false},
        {"a folder where the middle file goes", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* n : names) {
            ::rmdir(storedFileName(n).c_str());
            ASSERT_TRUE(writeCompressed(n, n, std::strlen(n)));
        }
        std::vector<std::vector<uint8_t>> before;
        for (const char* n : names) before.push_back(rawFile(storedFileName(n)));
        const std::string blocked =
            c.folderAtTarget ? storedFileName(names[c.failing]) : temporaryFileName(names[c.failing]);
        if (c.folderAtTarget) ::unlink(blocked.c_str());
        ASSERT_EQ(::mkdir(blocked.c_str(), 0755), 0);
        const std::vector<uint8_t> fresh = sample(3000);
        {
            StoredSetWriter set("set_a");
            bool ok = true;
            for (const char* n : names) ok = set.add(n, fresh.data(), fresh.size()) && ok;
            ok = ok && set.commit();
            EXPECT_FALSE(ok);
            EXPECT_EQ(set.failedFile(), storedFileName(names[c.failing]));
            EXPECT_FALSE(set.reason().empty());
        }
        ::rmdir(blocked.c_str());
        for (int i = 0; i < 3; ++i) {
            if (c.folderAtTarget && i == c.failing) continue;
            EXPECT_EQ(rawFile(storedFileName(names[i])), before[i]) << names[i];
            EXPECT_FALSE(exists(temporaryFileName(names[i]))) << names[i];
        }
        EXPECT_FALSE(exists("set_a.journal.gz"));
    }
    // With the way free the whole set is replaced.
    ASSERT_TRUE(writeCompressed("set_a.one", "x", 1));
    const std::vector<uint8_t> fresh = sample(3000);
    StoredSetWriter set("set_a");
    for (const char* n : names) ASSERT_TRUE(set.add(n, fresh.data(), fresh.size()));
    ASSERT_TRUE(set.commit());
    std::vector<uint8_t> back(4000);
    for (const char* n : names) EXPECT_EQ(readCompressed(n, back.data(), back.size()), fresh.size()) << n;
    EXPECT_FALSE(exists("set_a.journal.gz"));
}

// What a start-up finds after a kill: a journal is completed, temporaries of processes that are
// gone are removed, and a journal with any line that does not name its own set's files is not
// acted on at all: its set stays as it was.
TEST(StoredSets, StartUpCompletesJournalsAndClearsLeftovers) {
    ::mkdir("recover", 0755);
    ASSERT_EQ(::chdir("recover"), 0);
    const std::string dead = "999999999";  // no such process
    const std::string live = std::to_string(::getppid());  // the process that runs this test
    const std::string self = std::to_string(::getpid());  // a crashed game that had our id
    writeGzip("W.dump.gz", {1});
    writeGzip("W.dump.edescr.gz", {1});
    writeGzip("W.dump.gz.tmp-" + dead, {2});  // interrupted after the commit point
    writeGzip("W.dump.edescr.gz.tmp-" + dead, {2});
    writeGzip("W.dump.spawnpos.gz.tmp-" + dead, {2});  // not in the journal: a leftover
    writeGzip("V.dump.gz", {3});
    writeGzip("V.dump.gz.tmp-" + dead, {4});
    writeGzip("Other.dump.gz", {7});
    writeGzip("Other.dump.gz.tmp-" + dead, {8});  // named by V's journal, but not of its set
    writeGzip("Busy.dump.gz.tmp-" + live, {9});    // a running copy's temporary stays
    writeGzip("Old.dump.gz.tmp", {5});             // an older version's leftover
    writeGzip("Mine.dump.gz.tmp-" + self, {4});
    writeGzip("keep.txt", {6});
    const std::string journal = "W.dump.gz.tmp-" + dead + "\tW.dump.gz\n" +  //
                                "W.dump.edescr.gz.tmp-" + dead + "\tW.dump.edescr.gz\n";
    writeGzip("W.dump.journal.gz", std::vector<uint8_t>(journal.begin(), journal.end()));
    for (const std::string& foreign : {"Other.dump.gz.tmp-" + dead + "\tOther.dump.gz\n",
                                       "../V.dump.gz.tmp-" + dead + "\tV.dump.gz\n",
                                       "V.dump.gz.tmp-" + dead + "\t/tmp/V.dump.gz\n",
                                       "V.dump.gz.tmp-" + dead + "\tV.dump.gz"}) {  // a cut line
        SCOPED_TRACE(foreign);
        writeGzip("V.dump.gz.tmp-" + dead, {4});
        const std::string hostile = "V.dump.gz.tmp-" + dead + "\tV.dump.gz\n" + foreign;
        writeGzip("V.dump.journal.gz", std::vector<uint8_t>(hostile.begin(), hostile.end()));
        const PendingJournal pending = inspectJournal("V.dump");
        EXPECT_TRUE(pending.present);
        EXPECT_FALSE(pending.trusted);
        EXPECT_NE(pending.problem, "");
        const std::vector<RecoveredSet> done = recoverStoredSets(nullptr, nullptr);  // W's too, the first time
        ASSERT_FALSE(done.empty());
        EXPECT_EQ(done[0].base, "V.dump");
        EXPECT_FALSE(done[0].rolledForward);
        EXPECT_EQ(done[0].problem, pending.problem);
        uint8_t v = 0;
        EXPECT_EQ(readCompressed("V.dump", &v, 1), 1u);
        EXPECT_EQ(v, 3) << "the old file stays";
        EXPECT_FALSE(exists("V.dump.journal.gz"));
        EXPECT_FALSE(exists("V.dump.gz.tmp-" + dead));
    }
    uint8_t b = 0;
    EXPECT_EQ(readCompressed("W.dump", &b, 1), 1u);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(readCompressed("W.dump.edescr", &b, 1), 1u);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(readCompressed("Other.dump", &b, 1), 1u);
    EXPECT_EQ(b, 7);
    for (const std::string& gone : {std::string("W.dump.journal.gz"), "W.dump.spawnpos.gz.tmp-" + dead,
                                    "Other.dump.gz.tmp-" + dead, std::string("Old.dump.gz.tmp"),
                                    "Mine.dump.gz.tmp-" + self})
        EXPECT_FALSE(exists(gone)) << gone;
    EXPECT_FALSE(exists("W.dump.spawnpos.gz"));
    EXPECT_TRUE(exists("Busy.dump.gz.tmp-" + live));
    EXPECT_TRUE(exists("keep.txt"));
    EXPECT_EQ(recoverStoredSets(), 0);  // nothing more to do
    ASSERT_EQ(::chdir(".."), 0);
}

TEST(FileHelpers, RecordsStreamOnceAndStopAtTheLimit) {
    // 40 MB of zeros compress to about 40 KB; asking for 1000 records of 20 bytes reads those
    // and says that more followed.
    std::vector<uint8_t> zeros(40u << 20, 0);
    ASSERT_TRUE(writeCompressed("fh_zeros", zeros.data(), zeros.size()));
    bool more = false;
    EXPECT_EQ(readCompressedRecords("fh_zeros", 20, 1000, &more).size(), 20000u);
    EXPECT_TRUE(more);
    // A file that ends on the limit, or before it, has nothing more.
    ASSERT_TRUE(writeCompressed("fh_exact", zeros.data(), 20000));
    EXPECT_EQ(readCompressedRecords("fh_exact", 20, 1000, &more).size(), 20000u);
    EXPECT_FALSE(more);
    EXPECT_EQ(readCompressedRecords("fh_exact", 20, 5000, &more).size(), 20000u);
    EXPECT_FALSE(more);
    ASSERT_TRUE(writeCompressed("fh_piece", zeros.data(), 20 * 3 + 7));
    EXPECT_EQ(readCompressedRecords("fh_piece", 20, 1000, &more).size(), 60u);
    EXPECT_FALSE(more);
}

// Every way a stored file can fail to read whole, told apart, with the bytes read before it.
TEST(FileHelpers, TheReaderSaysWhyAFileDidNotReadWhole) {
    const std::vector<uint8_t> data = sample(300000);
    ASSERT_TRUE(writeCompressed("fh_why", data.data(), data.size()));
    const std::vector<uint8_t> gz = rawFile("fh_why.gz");
    ASSERT_GT(gz.size(), 1000u);
    std::vector<uint8_t> cut(gz.begin(), gz.begin() + static_cast<long>(gz.size() / 2));
    std::vector<uint8_t> badCheck = gz, badLength = gz, twoMembers = gz, junkAfter = gz;
    badCheck[gz.size() - 8] ^= 0x55;   // the CRC of the trailer
    badLength[gz.size() - 1] ^= 0x01;  // the length of the trailer
    twoMembers.insert(twoMembers.end(), gz.begin(), gz.end());
    junkAfter.push_back('x');

    removeFile("fh_why_missing");
    writeRaw("fh_why_empty.gz", {});
    writeRaw("fh_why_plain.gz", std::vector<uint8_t>(100, 'x'));
    writeRaw("fh_why_cut.gz", cut);
    writeRaw("fh_why_check.gz", badCheck);
    writeRaw("fh_why_length.gz", badLength);
    writeRaw("fh_why_two.gz", twoMembers);
    writeRaw("fh_why_junk.gz", junkAfter);
    ::rmdir("fh_why_dir.gz");
    ASSERT_EQ(::mkdir("fh_why_dir.gz", 0755), 0);
    ::unlink("fh_why_fifo.gz");
    ASSERT_EQ(::mkfifo("fh_why_fifo.gz", 0644), 0);  // no writer: a blocking open would wait for ever
    ::unlink("fh_why_link.gz");
    ASSERT_EQ(::symlink("fh_nowhere.gz", "fh_why_link.gz"), 0);

    struct Case {
        const char* name;
        StoredStatus status;
        bool allBytes;  // every byte of `data` was handed over, in order
    } cases[] = {
        {"fh_why", StoredStatus::Whole, true},
        {"fh_why_missing", StoredStatus::Missing, false},
        {"fh_why_link", StoredStatus::Missing, false},
        {"fh_why_empty", StoredStatus::NotGzip, false},
        {"fh_why_plain", StoredStatus::NotGzip, false},
        {"fh_why_cut", StoredStatus::CutOff, false},
        {"fh_why_check", StoredStatus::Damaged, true},
        {"fh_why_length", StoredStatus::Damaged, true},
        {"fh_why_two", StoredStatus::Trailing, true},
        {"fh_why_junk", StoredStatus::Trailing, true},
        {"fh_why_dir", StoredStatus::NotRegular, false},
        {"fh_why_fifo", StoredStatus::NotRegular, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> got;
        const StoredRead read = readCompressedStream(c.name, [&](const uint8_t* b, size_t n) {
            got.insert(got.end(), b, b + n);
            return true;
        });
        EXPECT_EQ(read.status, c.status) << describe(read);
        EXPECT_EQ(read.size, got.size());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin())) << "only the stored bytes, in order";
        if (c.allBytes) {
            EXPECT_EQ(got.size(), data.size());
        }
        if (c.status == StoredStatus::CutOff) {
            EXPECT_GT(got.size(), 0u);
        }
        // readCompressed tells the same.
        std::vector<uint8_t> buffer(data.size() + 1);
        StoredRead why;
        EXPECT_EQ(readCompressed(c.name, buffer.data(), buffer.size(), &why), got.size());
        EXPECT_EQ(why.status, c.status);
    }
    StoredRead why;
    std::vector<uint8_t> head(1000);
    EXPECT_EQ(readCompressed("fh_why_fifo", head.data(), head.size(), &why), 0u);
    EXPECT_EQ(describe(why), "a FIFO, not a file");
    EXPECT_EQ(readCompressed("fh_why", head.data(), head.size(), &why), 1000u);
    EXPECT_EQ(why.status, StoredStatus::Stopped) << "a reader that asks for less stops before the end";
    EXPECT_EQ(describe(readCompressedStream("fh_why_cut", [](const uint8_t*, size_t) { return true; })),
              "the gzip stream is cut off");
}

}  // namespace
}  // namespace tov
