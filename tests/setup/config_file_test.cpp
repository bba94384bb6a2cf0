// Reading and writing ZAVKENO.CFG as the setup program does.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "platform/fatal.h"
#include "platform/files.h"
#include "setup/config.h"

using namespace zavsetup;

namespace {

// Reads text as a file; returns the run-time error number, 0 when none.
int Parse(const std::string& text, ConfigForm& out) {
    // The const_cast is sound because mode "rb" only reads. The stream works on the bytes of text
    // itself, so it is closed before the caller's string can go away.
    std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
    // The empty temporary file keeps the EmptyFile row on the same path as the others: the reader
    // still gets a stream, already at its end.
    if (!f) f = std::tmpfile();  // fmemopen refuses an empty buffer on some systems
    int code = 0;
    try {
        ReadConfigStream(f, out);
    } catch (const ProgramEnd& e) {
        EXPECT_TRUE(e.fault);
        code = e.code;
    }
    std::fclose(f);
    return code;
}

// Each line gets the ending, the last one too: {"WC", "d"} becomes "WC", CR LF, "d", CR LF.
// NoFinalLineEnd therefore cuts its text by hand.
std::string Lines(std::initializer_list<const char*> lines, const char* end = "\r\n") {
    std::string s;
    for (const char* l : lines) s += std::string(l) + end;
    return s;
}

const std::string kDefaultsFile =
    "GAP\r\nC:\\WC30\\WCWORK\\NODE1\r\nYour BBS name\r\nYour Name\r\n0\r\nC:\\WC30\\BULL\r\n"
    "C:\\WC30\\BULL\r\n4\r\n2\r\n5\r\nYES\r\nAnother Game By ZAV Software\r\n";

// Owns a directory for the length of one test; the destructor deletes it with all it holds.
struct TempDir {
    std::string path;
    TempDir() {
        char t[] = "/tmp/zavsetup-test-XXXXXX";
        // mkdtemp writes the final name into t, which must therefore be a writable array and not a
        // literal.
        path = mkdtemp(t);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string File(const char* name) const { return path + "/" + name; }
};

std::string ReadAll(const std::string& path) {
    std::string s;
    ReadWholeFile(path, s);
    return s;
}

// Returns void because ASSERT_NE needs it; a failed open ends this helper, not the test that
// called it.
void WriteRaw(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

TEST(ConfigFile, DefaultsAreWrittenAsTwelveCrLfLines) {
    EXPECT_EQ(ConfigFileText(LoadSetupDefaults()), kDefaultsFile);
    ConfigForm c = LoadSetupDefaults();
    c.LockedBaud = -19200;
    c.TotalExtraDays = -1;
    c.GamesPerDay = 10;
    std::string text = ConfigFileText(c);
    EXPECT_NE(text.find("\r\n-19200\r\n"), std::string::npos);
    // GamesPerDay and TotalExtraDays must be neighbours, followed by the default start day 5. The
    // leading line end keeps "10" from matching the tail of a longer number.
    EXPECT_NE(text.find("\r\n10\r\n-1\r\n5\r\n"), std::string::npos);
}

TEST(ConfigFile, WrittenFileReadsBackTheSame) {
    ConfigForm c = LoadSetupDefaults();
    c.BbsType = "WWIV";
    c.DropFilePath = "/srv/bbs/Node 1/";
    c.SysopName = "";  // an empty text line stays a line
    c.LockedBaud = 115200;
    c.TotalExtraDays = -1;
    c.DonatedByLine = "Caf\x82 \xdb\xdb";  // CP437 bytes pass unchanged
    // Starts from the defaults so that any of the six fields changed above would show its old
    // value if the reader skipped it.
    ConfigForm back = LoadSetupDefaults();
    ASSERT_EQ(Parse(ConfigFileText(c), back), 0);
    EXPECT_EQ(ConfigFileText(back), ConfigFileText(c));
}

struct ReadCase {
    // Becomes the suffix of the generated test's name, so it must be unique and hold only letters
    // and digits.
    const char* name;
    std::string text;
    int error = 0;
    // Expected values when error is 0.
    const char* bbsType = "";
    int32_t baud = 0;
    const char* ascii = "";
    int16_t games = 0, extra = 0, start = 0;
    const char* log = "";
    const char* donated = "";
};

class ConfigRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ConfigRead, GivesValuesOrError) {
    const ReadCase& c = GetParam();
    // Starting from defaults gives the short files their meaning: for
    // ShortFileEmptyTextsZeroNumbers the ASCII bulletin must go from its default path to "" and
    // games per day from 4 to 0.
    ConfigForm got = LoadSetupDefaults();
    ASSERT_EQ(Parse(c.text, got), c.error);
    if (c.error) return;
    EXPECT_EQ(got.BbsType, c.bbsType);
    EXPECT_EQ(got.LockedBaud, c.baud);
    EXPECT_EQ(got.AsciiBulletin, c.ascii);
    EXPECT_EQ(got.GamesPerDay, c.games);
    EXPECT_EQ(got.TotalExtraDays, c.extra);
    EXPECT_EQ(got.ExtraStartDay, c.start);
    EXPECT_EQ(got.WriteLogFile, c.log);
    EXPECT_EQ(got.DonatedByLine, c.donated);
}

const char* const kD = "Another Game By ZAV Software";

// The 16-bit numbers wrap where the 32-bit baud fails: 70000 - 65536 = 4464, 65535 becomes -1 and
// -65536 becomes 0. In EmptyNumberLineTakesTheNextLine the baud skips the empty line and takes
// 300, so the twelve lines run out before the last field, which stays empty. In EndOfTextByte the
// byte 1A ends the whole text, so "c" and "4" are not read either; its literal is split because
// "\x1ab" would be taken as one hex escape.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigRead,
    ::testing::Values(
        ReadCase{"Defaults", kDefaultsFile, 0, "GAP", 0, "C:\\WC30\\BULL", 4, 2, 5, "YES", kD},
        ReadCase{"LfLineEnds", Lines({"PCB", "d", "b", "s", "2400", "a.asc", "a.ans", "3", "1", "9", "NO", "x"}, "\n"),
                 0, "PCB", 2400, "a.asc", 3, 1, 9, "NO", "x"},
        ReadCase{"TextKeepsBlanks", Lines({" GAP ", "d", "b", "s", "0", " a b ", "c", "4", "2", "5", "YES DEBUG", " x "}),
                 0, " GAP ", 0, " a b ", 4, 2, 5, "YES DEBUG", " x "},
        ReadCase{"NumbersSkipBlanksAndIgnoreTheRest",
                 Lines({"GAP", "d", "b", "s", " \t 9600 baud", "a", "a", "+7", "-1\tx", "\t12", "YES", "x"}), 0, "GAP",
                 9600, "a", 7, -1, 12, "YES", "x"},
        ReadCase{"EmptyNumberLineTakesTheNextLine",
                 Lines({"GAP", "d", "b", "s", "", "300", "a", "b", "4", "2", "5", "YES"}), 0, "GAP", 300, "a", 4, 2, 5,
                 "YES", ""},
        ReadCase{"PathWhereANumberIsWanted", Lines({"GAP", "d", "b", "s", "", "C:\\BULL"}), 106},
        ReadCase{"Fraction", Lines({"GAP", "d", "b", "s", "0", "a", "a", "1.5"}), 106},
        ReadCase{"DigitsThenLetters", Lines({"GAP", "d", "b", "s", "12ab"}), 106},
        ReadCase{"SignAlone", Lines({"GAP", "d", "b", "s", "-"}), 106},
        ReadCase{"TooBigFor32Bits", Lines({"GAP", "d", "b", "s", "2147483648"}), 106},
        ReadCase{"VeryLongNumberRun", Lines({"GAP", "d", "b", "s", "0", "a", "a", std::string(10000, '7').c_str()}), 106},
        ReadCase{"Low16BitsKept", Lines({"GAP", "d", "b", "s", "-5", "a", "a", "70000", "65535", "-65536", "Y", "x"}), 0,
                 "GAP", -5, "a", 4464, -1, 0, "Y", "x"},
        ReadCase{"ShortFileEmptyTextsZeroNumbers", Lines({"WC", "d"}), 0, "WC", 0, "", 0, 0, 0, "", ""},
        ReadCase{"EmptyFile", "", 0, "", 0, "", 0, 0, 0, "", ""},
        ReadCase{"NoFinalLineEnd", kDefaultsFile.substr(0, kDefaultsFile.size() - 2), 0, "GAP", 0, "C:\\WC30\\BULL", 4,
                 2, 5, "YES", kD},
        ReadCase{"EndOfTextByte", Lines({"GAP", "d", "b", "s", "0", "a\x1a" "b", "c", "4"}), 0, "GAP", 0, "a", 0, 0, 0,
                 "", ""},
        ReadCase{"LinesAfterTwelveIgnored", kDefaultsFile + "junk\r\n1.5\r\n", 0, "GAP", 0, "C:\\WC30\\BULL", 4, 2, 5,
                 "YES", kD}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigFile, LongLinesAreCutAt255AndDoNotShiftTheRest) {
    std::string longLine(10000, 'p');
    ConfigForm c;
    // The sixth line ends in CR CR LF; the extra CR lies beyond the 255 kept characters and has to
    // vanish with the rest of the overflow.
    ASSERT_EQ(Parse(Lines({"GAP", longLine.c_str(), "b", "s", "0", (longLine + "\r").c_str(), "x", "4", "2", "5",
                           "YES", "D"}),
                    c),
              0);
    EXPECT_EQ(c.DropFilePath, std::string(255, 'p'));
    // Holds only if the other 9745 characters of the path line are thrown away and not read as the
    // next line.
    EXPECT_EQ(c.BbsName, "b");
    EXPECT_EQ(c.AsciiBulletin, std::string(255, 'p'));
    EXPECT_EQ(c.AnsiBulletin, "x");
    EXPECT_EQ(c.DonatedByLine, "D");
    // A 255-character line ended by CR LF keeps all 255.
    ASSERT_EQ(Parse(Lines({std::string(255, 'q').c_str()}), c), 0);
    EXPECT_EQ(c.BbsType, std::string(255, 'q'));
}

TEST(ConfigFile, ManyLinesAndBinaryNeverCrash) {
    std::string many;
    // "1" is valid as text and as a number, so all twelve fields accept it.
    for (int i = 0; i < 10000; ++i) many += "1\r\n";
    ConfigForm c;
    ASSERT_EQ(Parse(many, c), 0);
    EXPECT_EQ(c.BbsType, "1");
    EXPECT_EQ(c.DonatedByLine, "1");

    // A fixed seed gives the same bytes on each run, so a failing round can be repeated.
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        std::string bytes(static_cast<size_t>(rng() % 4000), '\0');
        for (char& b : bytes) b = static_cast<char>(rng());
        int code = Parse(bytes, c);
        EXPECT_TRUE(code == 0 || code == 106) << code;
    }
}

TEST(ConfigFile, ReadFromDisk) {
    TempDir dir;
    WriteRaw(dir.File("ZAVKENO.CFG"), kDefaultsFile);
    ConfigForm c;
    ReadConfigFile(dir.File("ZAVKENO.CFG"), c);
    EXPECT_EQ(ConfigFileText(c), kDefaultsFile);

    // A directory or a FIFO in the file's place is refused, as access
    // denied, never waited on.
    mkdir(dir.File("DIR.CFG").c_str(), 0755);
    // No one opens the FIFO for writing, so an ordinary blocking open would hang the test here.
    mkfifo(dir.File("FIFO.CFG").c_str(), 0644);
    for (const char* name : {"DIR.CFG", "FIFO.CFG"}) {
        SCOPED_TRACE(name);
        try {
            ReadConfigFile(dir.File(name), c);
            ADD_FAILURE() << "read as a file";
        } catch (const ProgramEnd& e) {
            EXPECT_TRUE(e.fault);
            EXPECT_EQ(e.code, 5);
        }
    }
}

TEST(ConfigFile, WriteReplacesTheFileWhole) {
    TempDir dir;
    std::string path = dir.File("ZAVKENO.CFG");
    // Longer than the new contents, so a write that did not shorten the file would leave a tail of
    // 'o'.
    WriteRaw(path, std::string(5000, 'o'));
    WriteConfigFile(path, LoadSetupDefaults());
    EXPECT_EQ(ReadAll(path), kDefaultsFile);
    // Nothing but the file is left in the directory.
    std::string listing;
    // The -A option also lists dot files, so a leftover temporary file would show under any name.
    std::FILE* ls = popen(("ls -A '" + dir.path + "'").c_str(), "r");
    char buf[256];
    while (std::fgets(buf, sizeof buf, ls)) listing += buf;
    pclose(ls);
    EXPECT_EQ(listing, "ZAVKENO.CFG\n");
}

// Runs WriteConfigFile in a child without root's right to write anything,
// returns its run-time error number (0 for none).
int WriteAsUnprivileged(const std::string& path) {
    pid_t pid = fork();
    if (pid == 0) {
        // Root passes over permission bits, so the child gives it up, the group first because
        // after setuid it could no longer change it. Status 99 keeps a failed switch apart from
        // the expected 5.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
        try {
            WriteConfigFile(path, LoadSetupDefaults());
        } catch (const ProgramEnd& e) {
            _exit(e.code);
        }
        // With _exit the child never returns into the test, where its copy of TempDir would delete
        // the parent's directory.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gives -1, which matches no expected number.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ConfigFile, UnwritableFileIsARunTimeErrorAndStaysWhole) {
    TempDir dir;
    // mkdtemp makes the directory for its owner alone; without this the child could not even reach
    // the file.
    chmod(dir.path.c_str(), 0777);  // the directory itself would take a new file
    std::string path = dir.File("ZAVKENO.CFG");
    const std::string old = "old contents\r\n";

    // A read-only file refuses the write, though a rename could pass over it.
    WriteRaw(path, old);
    chmod(path.c_str(), 0444);
    EXPECT_EQ(WriteAsUnprivileged(path), 5);
    EXPECT_EQ(ReadAll(path), old);

    // A read-only directory takes no new file.
    chmod(path.c_str(), 0666);
    // The file is writable again, so only the directory can cause the refusal; 0555 still lets the
    // child look inside.
    chmod(dir.path.c_str(), 0555);
    EXPECT_EQ(WriteAsUnprivileged(path), 5);
    EXPECT_EQ(ReadAll(path), old);
    // Write permission is needed again to create AS.DIR and for TempDir to delete the contents.
    chmod(dir.path.c_str(), 0777);

    // A directory in its place.
    std::string other = dir.File("AS.DIR");
    mkdir(other.c_str(), 0777);
    // The inner file shows afterwards that the directory was neither replaced nor emptied.
    WriteRaw(other + "/inside", "x");
    try {
        WriteConfigFile(other, LoadSetupDefaults());
        ADD_FAILURE() << "wrote over a directory";
    } catch (const ProgramEnd& e) {
        EXPECT_TRUE(e.fault);
        EXPECT_EQ(e.code, 101);
    }
    EXPECT_EQ(ReadAll(other + "/inside"), "x");
}

}  // namespace
