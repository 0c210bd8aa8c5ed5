// Initialisation files: reading and writing sections and keys as the platform
// does, on well-formed and hostile files alike.
#include "platform/Messages.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets its own folder named after it, emptied before and removed after, so
        // leftovers cannot leak between tests.
        dir_ = fs::path(::testing::TempDir()) /
               ("nimbrel_profile_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        file_ = (dir_ / "presets.ini").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Binary mode writes the bytes exactly, with no line-ending translation.
    void Write(const std::string& bytes) { std::ofstream(file_, std::ios::binary) << bytes; }
    std::optional<std::string> Read() const {
        std::ifstream in(file_, std::ios::binary);
        // nullopt tells a missing file apart from an empty one.
        if (!in) return std::nullopt;
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Every file left in the folder: a write leaves no temporary behind.
    std::size_t FilesInFolder() const {
        return std::size_t(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}));
    }

    fs::path dir_;
    std::string file_;
};

struct ReadCase {
    // answer is the expected return value. size is the buffer size passed to the call.
    const char* name;
    std::optional<std::string> file; // nullopt: no file
    const char* section;
    const char* key;
    const char* defaultValue;
    DWORD size;
    std::string expected; // buffer contents up to the answer, plus its terminating zero(s)
    DWORD answer;
};

TEST_F(ProfileTest, ReadsAsThePlatformDoes) {
    const std::string longValue(100000, 'x');
    // The answer counts characters up to but not including the final zero. For example, a buffer
    // of 4 holds "abc" plus a zero, giving answer 3. A key list "a\0B\0\0" gives 4, and a list cut
    // to 8 bytes keeps "alpha\0\0" for answer 6.
    const ReadCase cases[] = {
        {"missing file gives the default", std::nullopt, "S", "k", "dflt", 64, "dflt\0"s, 4},
        {"missing section", "[T]\r\nk=v\r\n", "S", "k", "dflt", 64, "dflt\0"s, 4},
        {"missing key", "[S]\r\nother=v\r\n", "S", "k", "dflt", 64, "dflt\0"s, 4},
        {"null default is empty", "[S]\r\n", "S", "k", nullptr, 64, "\0"s, 0},
        {"default loses trailing blanks", "", "S", "k", "dflt \t ", 64, "dflt\0"s, 4},
        {"names compared without case", "[Curve]\r\nKnots=3\r\n", "cURVE", "KNOTS", "", 64, "3\0"s, 1},
        {"the caller's names are trimmed too", "[S]\r\nk=v\r\n", " S\t", " k ", "", 64, "v\0"s, 1},
        {"blanks around names and values", "[ S ]\r\n  key \t=  a  b \t\r\n", "S", "key", "", 64, "a  b\0"s,
         4},
        {"quotes are removed", "[S]\r\nk=\"quoted \"\r\nq='single'\r\n", "S", "k", "", 64, "quoted \0"s, 7},
        {"unmatched quote stays", "[S]\r\nk=\"half\r\n", "S", "k", "", 64, "\"half\0"s, 5},
        {"empty value is not the default", "[S]\r\nk=\r\n", "S", "k", "dflt", 64, "\0"s, 0},
        {"truncated to the buffer", "[S]\r\nk=abcdef\r\n", "S", "k", "", 4, "abc\0"s, 3},
        {"default truncated too", "", "S", "k", "abcdef", 3, "ab\0"s, 2},
        {"line-feed only file", "[S]\nk=v\n", "S", "k", "", 64, "v\0"s, 1},
        {"no line break at the end", "[S]\r\nk=last", "S", "k", "", 64, "last\0"s, 4},
        {"first of two keys", "[S]\r\nk=1\r\nk=2\r\n", "S", "k", "", 64, "1\0"s, 1},
        {"first of two sections", "[S]\r\nk=1\r\n[s]\r\nk=2\r\n", "S", "k", "", 64, "1\0"s, 1},
        {"keys above any section belong to none", "k=top\r\n[S]\r\nj=1\r\n", "S", "k", "d", 64, "d\0"s, 1},
        {"value keeps its own equals signs", "[S]\r\nk=a=b\r\n", "S", "k", "", 64, "a=b\0"s, 3},
        {"binary bytes are just bytes", "\xff\xfe\0\x01junk\r\n[S]\r\nk=v\x01\xffw\r\n"s, "S", "k", "", 64,
         "v\x01\xffw\0"s, 4},
        {"very long line cut to the buffer", "[S]\r\nk=" + longValue + "\r\n", "S", "k", "", 256,
         std::string(255, 'x') + "\0"s, 255},
        {"null key lists the keys", "[S]\r\na=1\r\n;note\r\nB = 2\r\n[T]\r\nc=3\r\n", "S", nullptr, "", 64,
         "a\0B\0\0"s, 4},
        {"key list cut, closed by two zeros", "[S]\r\nalpha=1\r\nbeta=2\r\n", "S", nullptr, "", 8,
         "alpha\0\0"s, 6},
        {"null section lists the sections", "[S]\r\na=1\r\n[ T ]\r\n", nullptr, nullptr, "", 64, "S\0T\0\0"s,
         4},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file_);
        if (c.file) Write(*c.file);
        // Eight guard bytes of '#' follow the size handed to the call, so any write past the
        // buffer shows up.
        std::string buffer(c.size + 8, '#');
        DWORD answer =
            GetPrivateProfileStringA(c.section, c.key, c.defaultValue, buffer.data(), c.size, file_.c_str());
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(buffer.substr(0, c.expected.size()), c.expected);
        EXPECT_EQ(buffer.substr(c.size), std::string(8, '#')) << "nothing written past the buffer";
        if (c.file) {
            // The file must be byte-for-byte unchanged after every read.
            EXPECT_EQ(Read(), c.file) << "reading never changes the file";
        }
    }
}

TEST_F(ProfileTest, AZeroSizedBufferIsLeftAlone) {
    Write("[S]\r\nk=v\r\n");
    char buffer[4] = {'#', '#', '#', '#'};
    // With size 0 nothing is written, not even a terminating zero, and the answer is 0.
    EXPECT_EQ(GetPrivateProfileStringA("S", "k", "", buffer, 0, file_.c_str()), 0u);
    EXPECT_EQ(buffer[0], '#');
}

struct WriteCase {
    const char* name;
    std::optional<std::string> file;
    const char* section;
    const char* key;
    const char* value;
    BOOL answer;
    // nullopt means no file may exist afterwards.
    std::optional<std::string> expected; // the whole file afterwards
};

TEST_F(ProfileTest, WritesChangeOnlyTheLinesTheyMust) {
    // Key and section matching ignores case: "KEY" replaces "Key" and a null value removes both
    // "a" and "A". New lines follow the file's own line ending, a new key goes after its section's
    // last non-blank line, and every refused write leaves the file as it was.
    const WriteCase cases[] = {
        {"creates the file and the section", std::nullopt, "S", "k", "v", TRUE, "[S]\r\nk=v\r\n"},
        {"replaces a value in place, keeping the file's spelling",
         "; presets\r\n[S]\r\nA=1\r\n  Key = old \r\nB=2\r\n", "s", "KEY", "new", TRUE,
         "; presets\r\n[S]\r\nA=1\r\nKey=new\r\nB=2\r\n"},
        {"appends a new key after its section's last line", "[S]\r\na=1\r\n\r\n[T]\r\nb=2\r\n", "S", "c", "3",
         TRUE, "[S]\r\na=1\r\nc=3\r\n\r\n[T]\r\nb=2\r\n"},
        {"appends a new section at the end", "[S]\r\na=1\r\n", "T", "b", "2", TRUE,
         "[S]\r\na=1\r\n[T]\r\nb=2\r\n"},
        {"keeps line-feed files line-feed", "[S]\na=1\n", "S", "b", "2", TRUE, "[S]\na=1\nb=2\n"},
        {"closes a last line without a break before a new section", "[S]\na=1", "T", "b", "2", TRUE,
         "[S]\na=1\n[T]\nb=2\n"},
        {"new key after a last line without a break", "[S]\r\na=1", "S", "b", "2", TRUE, "[S]\r\na=1\r\nb=2"},
        {"a file with no section header", "just some text", "S", "k", "v", TRUE,
         "just some text\r\n[S]\r\nk=v\r\n"},
        {"binary bytes elsewhere are kept", "\0\xff junk\n[S]\nk=v\n"s, "S", "k", "w", TRUE,
         "\0\xff junk\n[S]\nk=w\n"s},
        {"null value deletes every line of the key", "[S]\r\na=1\r\nb=2\r\nA=3\r\n", "S", "a", nullptr, TRUE,
         "[S]\r\nb=2\r\n"},
        {"deleting a missing key changes nothing", "[S]\r\na=1\r\n", "S", "x", nullptr, TRUE,
         "[S]\r\na=1\r\n"},
        {"null key deletes the section", "[S]\r\na=1\r\n\r\n[T]\r\nb=2\r\n", "S", nullptr, nullptr, TRUE,
         "[T]\r\nb=2\r\n"},
        {"null section is refused", "[S]\r\n", nullptr, "k", "v", FALSE, "[S]\r\n"},
        {"a value with a line break is refused", "[S]\r\n", "S", "k", "a\r\n[T]", FALSE, "[S]\r\n"},
        {"a key with an equals sign is refused", "[S]\r\n", "S", "a=b", "v", FALSE, "[S]\r\n"},
        {"a section name with a bracket is refused", std::nullopt, "S]x", "k", "v", FALSE, std::nullopt},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file_);
        if (c.file) Write(*c.file);
        EXPECT_EQ(WritePrivateProfileStringA(c.section, c.key, c.value, file_.c_str()), c.answer);
        EXPECT_EQ(Read(), c.expected);
        // At most the profile itself may remain, so no temporary file is left beside it.
        EXPECT_LE(FilesInFolder(), 1u);
    }
}

TEST_F(ProfileTest, AWriteThatCannotHappenFails) {
    std::string nowhere = (dir_ / "no" / "such" / "folder.ini").string();
    SetLastError(0);
    // With the folder missing, the write must fail, set a last error and create nothing.
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", nowhere.c_str()));
    EXPECT_NE(GetLastError(), 0u);
    EXPECT_FALSE(fs::exists(nowhere));
}

TEST_F(ProfileTest, AWriteKeepsTheFilesModeAndGoesThroughALink) {
    Write("[S]\r\nk=1\r\n");
    fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write);
    const std::string link = (dir_ / "link.ini").string();
    fs::create_symlink(file_, link);
    // Writing through the link changes the target's contents while the link stays a link and the
    // target keeps owner read/write. The folder then holds just the file and the link.
    EXPECT_TRUE(WritePrivateProfileStringA("S", "k", "2", link.c_str()));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(), "[S]\r\nk=2\r\n");
    EXPECT_EQ(fs::status(file_).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(FilesInFolder(), 2u);
}

// On random files (headers, entries, blank lines, binary junk, no final line
// break), a write makes its key read back as written and leaves every other
// key's value as it was.
TEST_F(ProfileTest, AWriteChangesItsKeyAndNothingElseOnRandomFiles) {
    // A fixed seed makes the 300 rounds the same on every run.
    std::mt19937 random(20261212);
    // Case variants such as "S"/"s" and names with a space exercise case folding and blanks in
    // names.
    const std::vector<std::string> sections{"S", "s", "Fumara", "FUMARA", "x y"};
    const std::vector<std::string> keys{"k", "K", "Knots", "0", "1", "a b"};
    auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
    auto word = [&](std::size_t most) {
        std::string w;
        // A word has 0 to most lowercase letters, so values can be empty.
        for (std::size_t n = random() % (most + 1); n > 0; --n) w.push_back(char('a' + random() % 26));
        return w;
    };
    auto read = [&](const std::string& section, const std::string& key) {
        char buffer[256];
        GetPrivateProfileStringA(section.c_str(), key.c_str(), "<none>", buffer, sizeof buffer,
                                 file_.c_str());
        return std::string(buffer);
    };
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        // Each round builds 0 to 11 lines, each of them a header, an entry, a blank, random bytes
        // or a comment.
        for (int line = int(random() % 12); line > 0; --line) {
            switch (random() % 5) {
            case 0:
                bytes += (random() % 2 ? " [" : "[") + pick(sections) + (random() % 2 ? "]" : " ] ");
                break;
            case 1:
                bytes += pick(keys) + (random() % 2 ? "=" : " = ") + word(6);
                break;
            case 2:
                break; // blank line
            case 3:
                for (int n = int(random() % 8); n > 0; --n) bytes.push_back(char(random() % 256));
                break;
            default:
                bytes += "; " + word(10);
                break;
            }
            // Every line but the last gets a break. The last gets one only half the time, so files
            // often end without a break.
            if (line > 1 || random() % 2) bytes += random() % 2 ? "\r\n" : "\n";
        }
        fs::remove(file_);
        // In about one round in eight no file is written at all.
        if (random() % 8) Write(bytes);

        std::vector<std::pair<std::string, std::string>> pairs;
        std::vector<std::string> before;
        for (const auto& section : sections)
            for (const auto& key : keys) {
                pairs.emplace_back(section, key);
                // Reads all 30 section and key pairs before the write, to compare afterwards.
                before.push_back(read(section, key));
            }
        const std::string section = pick(sections), key = pick(keys), value = word(8);
        SCOPED_TRACE("round " + std::to_string(round) + ": [" + section + "] " + key + "=" + value);
        ASSERT_TRUE(WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file_.c_str()));
        EXPECT_EQ(read(section, key), value);
        // Compares names without case. Pairs such as "Fumara"/"FUMARA" with "k"/"K" name the
        // written entry itself and are skipped below.
        auto same = [](const std::string& a, const std::string& b) {
            return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                              [](char x, char y) { return std::tolower(x) == std::tolower(y); });
        };
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            if (same(pairs[i].first, section) && same(pairs[i].second, key)) continue;
            EXPECT_EQ(read(pairs[i].first, pairs[i].second), before[i])
                << "[" << pairs[i].first << "] " << pairs[i].second;
        }
    }
}

TEST_F(ProfileTest, AHandWrittenFileRoundTrips) {
    // The layout the platform itself writes: CR LF, no blanks around '=',
    // sections separated by a blank line.
    const std::string handWritten = "[Fumara Size]\r\n"
                                    "Knots=3\r\n"
                                    "Ranges=0.000000 1.000000 0.000000 1.000000\r\n"
                                    "0=0 0.000000 0.000000\r\n"
                                    "1=2 0.500000 0.750000\r\n"
                                    "2=1 1.000000 1.000000\r\n"
                                    "\r\n"
                                    "[Fumara Colour]\r\n"
                                    "Knots=2\r\n";
    Write(handWritten);
    char value[128];
    // 35 is the length of the Ranges value: four 8-character numbers plus three spaces.
    EXPECT_EQ(GetPrivateProfileStringA("Fumara Size", "Ranges", "", value, sizeof value, file_.c_str()), 35u);
    EXPECT_STREQ(value, "0.000000 1.000000 0.000000 1.000000");
    GetPrivateProfileStringA("fumara size", "1", "", value, sizeof value, file_.c_str());
    EXPECT_STREQ(value, "2 0.500000 0.750000");
    // GetPrivateProfileIntA returns an unsigned value, so the expected numbers are written as 2u
    // and 7u. A missing key gives the default.
    EXPECT_EQ(GetPrivateProfileIntA("Fumara Colour", "Knots", -1, file_.c_str()), 2u);
    EXPECT_EQ(GetPrivateProfileIntA("Fumara Colour", "Missing", 7, file_.c_str()), 7u);

    // Writing back what was read leaves every byte as it was.
    for (const char* key : {"Knots", "Ranges", "0", "1", "2"}) {
        // Each value is read and written back unchanged. For the file to stay identical,
        // replacement must keep the layout byte for byte.
        GetPrivateProfileStringA("Fumara Size", key, "", value, sizeof value, file_.c_str());
        EXPECT_TRUE(WritePrivateProfileStringA("Fumara Size", key, value, file_.c_str()));
    }
    EXPECT_EQ(Read(), handWritten);

    // A fourth knot lands after the third, before the blank line.
    EXPECT_TRUE(WritePrivateProfileStringA("Fumara Size", "3", "0 0.250000 0.100000", file_.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("Fumara Size", "Knots", "4", file_.c_str()));
    std::string expected = handWritten;
    // "Knots=3" occurs once, in the first section, and is updated in place.
    expected.replace(expected.find("Knots=3"), 7, "Knots=4");
    // The new knot goes just after the CR LF that ends the "2=" line, before the blank line that
    // separates the sections.
    expected.insert(expected.find("\r\n\r\n") + 2, "3=0 0.250000 0.100000\r\n");
    EXPECT_EQ(Read(), expected);
}

} // namespace

// Found by fuzz_profile: a file whose last line ends in a lone carriage return
// took a new key or section onto that line, changing its value.
TEST_F(ProfileTest, NewLinesAfterALastLineEndingInACarriageReturn) {
    // Covers three endings: CR LF lines ending in a lone CR, LF lines ending in a lone CR, and LF
    // lines with no final break. In each, A must still read 1 after B is added.
    for (const std::string& file : {"[S]\r\nA=1\r"s, "[S]\nA=1\r"s, "[S]\nA=1"s}) {
        Write(file);
        ASSERT_TRUE(WritePrivateProfileStringA("S", "B", "2", file_.c_str()));
        char buf[16];
        EXPECT_EQ(GetPrivateProfileStringA("S", "A", "", buf, sizeof buf, file_.c_str()), 1u);
        EXPECT_STREQ(buf, "1");
        EXPECT_EQ(GetPrivateProfileStringA("S", "B", "", buf, sizeof buf, file_.c_str()), 1u);
        EXPECT_STREQ(buf, "2");
        // Everything up to the old end of the file must be kept, so the new key goes after it.
        EXPECT_EQ(Read()->substr(0, file.size()), file); // every byte before the new key kept
        // and the same for a new section
        Write(file);
        // The same checks for a new section: T is added, A still reads 1 and the old bytes stay in
        // front.
        ASSERT_TRUE(WritePrivateProfileStringA("T", "C", "3", file_.c_str()));
        EXPECT_EQ(GetPrivateProfileStringA("S", "A", "", buf, sizeof buf, file_.c_str()), 1u);
        EXPECT_STREQ(buf, "1");
        EXPECT_EQ(GetPrivateProfileStringA("T", "C", "", buf, sizeof buf, file_.c_str()), 1u);
        EXPECT_STREQ(buf, "3");
        EXPECT_EQ(Read()->substr(0, file.size()), file);
    }
}
