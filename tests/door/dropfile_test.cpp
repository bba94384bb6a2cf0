/*
 * Writes drop files of seven types into a temporary directory, runs ReadDropFile on them and
 * checks either the fields it leaves in CallerInfo and ComPort or the message it shows when it
 * ends the program. The usual path is a fixture text, changed at one line by WithLine, stored by
 * Put under the name the reader looks for, then read. The reader finds the directory through
 * CallerInfo.DropPath, so that must be set before a read. CallerInfo, ComPort and the screen are
 * shared program state, which is why they are reset between tests and often between the cases of
 * one test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "door/ansi.h"
#include "door/caller.h"
#include "door/dropfiles.h"
#include "platform/fatal.h"
#include "platform/screen.h"
#include "tests/support/files.h"
#include "tests/support/screen_text.h"

namespace fs = std::filesystem;

namespace {

// Ends in a slash because ReadFixture appends the fixture's name directly, which may itself hold a
// subdirectory, as in wwiv/chain.txt.
const std::string kFixtures = std::string(ZAV_SOURCE_DIR) + "/tests/fixtures/drop/";

std::string ReadFixture(const std::string& name) { return ReadWholeFile(kFixtures + name); }

// Replaces line `n` (1-based) of a CR LF text.
std::string WithLine(std::string text, int n, const std::string& line) {
    size_t start = 0;
    for (int i = 1; i < n; ++i) start = text.find("\r\n", start) + 2;
    // The CR LF itself stays, so the later lines keep their numbers unless the new text brings
    // line ends of its own. On a last line without CR LF, end is npos and replace stops at the end
    // of the text.
    size_t end = text.find("\r\n", start);
    return text.replace(start, end - start, line);
}

// Gives each test an empty drop directory of its own and a reset caller, ANSI state and screen.
// Tests that loop over cases call Fresh or ScreenReset themselves, because SetUp runs once per
// test and not once per case.
class DropFiles : public ::testing::Test {
protected:
    void SetUp() override {
        CallerReset();
        AnsiReset();
        ScreenReset();
        // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
        // six X characters.
        char tmpl[] = "/tmp/zavdropXXXXXX";
        dir = mkdtemp(tmpl);
        // The closing slash is needed: file names are appended to DropPath as they are, and the
        // expected messages are built the same way.
        CallerInfo.DropPath = dir + "/";
    }
    void TearDown() override { fs::remove_all(dir); }

    // An empty drop directory and a fresh CallerInfo.
    void Fresh() {
        // The path is assigned after CallerReset, so it holds whatever the reset does to
        // CallerInfo.
        CallerReset();
        fs::remove_all(dir);
        fs::create_directory(dir);
        CallerInfo.DropPath = dir + "/";
    }

    void Put(const std::string& name, const std::string& data) {
        // The stream is a temporary, so it is closed at the end of this statement and the bytes
        // are in the file before a reader opens it. An existing file of the same name is replaced,
        // which lets a loop put one case over the last.
        std::ofstream(dir + "/" + name, std::ios::binary) << data;
    }
    // A fixture in the drop directory under its file name (wwiv/chain.txt
    // as chain.txt).
    void PutFixture(const std::string& name) { Put(fs::path(name).filename(), ReadFixture(name)); }

    // Reads a drop file that must end the program; returns the local screen.
    std::string Refused(const std::string& type) {
        // The end of the program arrives here as a ProgramEnd exception, so the test can go on. A
        // refused file is an orderly end, with code 0 and no fault. The screen is not cleared
        // first, so a caller that makes several refusals in a row has to do that itself.
        try {
            ReadDropFile(type);
        } catch (const ProgramEnd& end) {
            EXPECT_EQ(end.code, 0);
            EXPECT_FALSE(end.fault);
            return ScreenText();
        }
        // Reached when the reader accepted the file. The empty text returned then also fails the
        // caller's search for a message.
        ADD_FAILURE() << "the reader did not end the program";
        return "";
    }

    // Has no closing slash, unlike CallerInfo.DropPath, so paths built from it add one.
    std::string dir;
};

// One drop file type with the values its fixture must give. The second entry of files stays null
// for the types that need one file, and the loop skips it.
struct Expected {
    const char* type;
    const char* files[2];
    int16_t comPort;
    int32_t baud;
    int16_t node;
    const char* name;
    const char* alias;
    const char* city;
    const char* phone;
    int16_t security;
    int16_t timeLimit;
    bool ansi;
    bool errorCorrecting;
};

// These rows are the baseline for the other tests, which change one line of the same fixtures and
// expect the remaining fields to keep the values listed here.
TEST_F(DropFiles, EachReaderFillsItsFieldsFromTheBbsFixture) {
    const Expected cases[] = {
        {"GAP", {"DOOR.SYS"}, 2, 38400, 3, "JOHN Q PUBLIC", "Johnny", "SPRINGFIELD, IL", "217 555-0101", 110, 90,
         true, true},
        {"RBBS", {"DORINFO1.DEF"}, 1, 19200, 1, "MARY SMITH", "MARY SMITH", "PORTLAND, OR", "", 50, 45, true, false},
        {"WC", {"CALLINFO.BBS"}, 2, 9600, 2, "ANNE TAYLOR", "ANNE TAYLOR", "DAYTON, OH", "937-555-0142", 20, 30,
         true, true},
        {"SF", {"SFDOORS.DAT"}, 1, 2400, 3, "BOB JONES", "BOB JONES", "", "", 30, 25, true, true},
        {"WWIV", {"CHAIN.TXT"}, 2, 14400, 1, "Carl Anders", "KENOKID", "", "", 60, 45, true, false},
        // What WWIV 5.9 writes for a telnet caller on node 1 (its
        // create_chain_file): LF line ends but CR LF after the speed, the
        // seconds left as "%8ld.00", the name in capitals and the real name.
        {"WWIV", {"wwiv/chain.txt"}, 1, 38400, 1, "Sam Sysop", "SYSOP", "", "", 255, 254, true, false},
        {"TRIBBS", {"TRIBBS.SYS"}, 3, 28800, 4, "DANA WHITE", "DW", "", "", 40, 55, true, true},
        {"PCB", {"PCBOARD.SYS", "USERS"}, 2, 14400, 5, "ELLEN BRIGHT", "ELLEN BRIGHT", "AUSTIN, TX", "512-555-0177",
         35, 75, true, true},
    };
    for (const Expected& e : cases) {
        SCOPED_TRACE(e.type);
        // Clears the files and fields of the previous case. Two rows read type WWIV, and without
        // this chain.txt would lie beside the CHAIN.TXT of the earlier row.
        Fresh();
        for (const char* f : e.files)
            if (f) PutFixture(f);
        ReadDropFile(e.type);
        EXPECT_EQ(ComPort, e.comPort);
        EXPECT_EQ(CallerInfo.BaudRate, e.baud);
        EXPECT_EQ(CallerInfo.NodeNumber, e.node);
        EXPECT_EQ(CallerInfo.UserName, e.name);
        EXPECT_EQ(CallerInfo.Alias, e.alias);
        EXPECT_EQ(CallerInfo.City, e.city);
        EXPECT_EQ(CallerInfo.PhoneNumber, e.phone);
        EXPECT_EQ(CallerInfo.SecurityLevel, e.security);
        EXPECT_EQ(CallerInfo.TimeLimit, e.timeLimit);
        EXPECT_EQ(CallerInfo.AnsiEnabled, e.ansi);
        EXPECT_EQ(CallerInfo.ErrorCorrecting, e.errorCorrecting);
    }
}

// The reader asks for DOOR.SYS, PCBOARD.SYS and USERS but must also find them in lower or mixed
// case, on a file system that tells case apart.
TEST_F(DropFiles, NamesAreFoundWhateverTheirCase) {
    Put("door.sys", ReadFixture("DOOR.SYS"));
    ReadDropFile("GAP");
    EXPECT_EQ(CallerInfo.UserName, "JOHN Q PUBLIC");
    Put("pcboard.sys", ReadFixture("PCBOARD.SYS"));
    Put("Users", ReadFixture("USERS"));
    ReadDropFile("PCB");
    EXPECT_EQ(CallerInfo.City, "AUSTIN, TX");
    // A message names the file as it was found.
    Put("door.sys", WithLine(ReadFixture("DOOR.SYS"), 2, "2400,N,8,1"));
    EXPECT_NE(Refused("GAP").find("ERROR: Could not read from file: " + CallerInfo.DropPath + "door.sys"),
              std::string::npos);
}

// One changed line of DOOR.SYS and the three fields it may affect. The line number is 1-based, as
// WithLine takes it.
struct LineCase {
    const char* what;
    int line;
    std::string text;
    // checked afterwards
    int16_t comPort;
    int32_t baud;
    bool ansi;
};

TEST_F(DropFiles, DoorSysPortSpeedAndGraphicsLines) {
    const LineCase cases[] = {
        {"COM0 is local whatever line 2 says", 1, "COM0:", 0, 0, true},
        {"port without colon", 1, "COM4", 4, 38400, true},
        {"COM9 is no port, speed kept", 1, "COM9:", 9, 38400, true},
        {"COMX reads as no port, so local", 1, "COMX", 0, 0, true},
        {"two-digit port is not port 1", 1, "COM10:", 10, 38400, true},
        {"short port line", 1, "CO", 0, 0, true},
        {"speed and the rest of the line", 2, "2400 BAUD,N,8,1", 2, 2400, true},
        {"NG turns ANSI off", 20, "NG", 2, 38400, false},
        {"lower-case gr is not GR", 20, "gr", 2, 38400, false},
        {"GR with a trailing blank is not GR", 20, "GR ", 2, 38400, false},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        Put("DOOR.SYS", WithLine(ReadFixture("DOOR.SYS"), c.line, c.text));
        ReadDropFile("GAP");
        EXPECT_EQ(ComPort, c.comPort);
        EXPECT_EQ(CallerInfo.BaudRate, c.baud);
        EXPECT_EQ(CallerInfo.AnsiEnabled, c.ansi);
        EXPECT_EQ(CallerInfo.NodeNumber, 3);  // the lines after it still line up
    }
}

// A number is read whole and then cut to its low 16 bits: 70000 - 65536 = 4464, and 65535 becomes
// -1. Leading blanks and tabs are skipped, and text after a blank is ignored.
TEST_F(DropFiles, NumbersKeepTheirLow16BitsAndSigns) {
    struct {
        const char* text;
        int16_t security;
    } cases[] = {{"70000", 4464}, {"-5", -5}, {"65535", -1}, {"  \t110  trailing words", 110}, {"+7", 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Put("DOOR.SYS", WithLine(ReadFixture("DOOR.SYS"), 15, c.text));
        ReadDropFile("GAP");
        EXPECT_EQ(CallerInfo.SecurityLevel, c.security);
    }
}

TEST_F(DropFiles, NumberReadRunsOverEmptyLines) {
    // An empty number line takes its number from the next line, and every
    // read after it lands one line further on.
    Put("DORINFO1.DEF", WithLine(ReadFixture("DORINFO1.DEF"), 11, ""));
    ReadDropFile("RBBS");
    EXPECT_EQ(CallerInfo.SecurityLevel, 45);
    EXPECT_EQ(CallerInfo.TimeLimit, -1);

    Fresh();
    Put("TRIBBS.SYS", WithLine(ReadFixture("TRIBBS.SYS"), 4, ""));
    std::string screen = Refused("TRIBBS");  // line 5 "N" is no number
    EXPECT_NE(screen.find("ERROR reading from file: " + CallerInfo.DropPath + "TRIBBS.SYS!"), std::string::npos);
}

TEST_F(DropFiles, ShortFilesGiveEmptyTextsAndZeros) {
    Put("DORINFO1.DEF", "KENO BBS\r\nSAM\r\nSYSOP\r\nCOM2\r\n0\r\n\r\nANN\r\n");
    ReadDropFile("RBBS");
    EXPECT_EQ(ComPort, 2);
    EXPECT_EQ(CallerInfo.BaudRate, 0);
    EXPECT_EQ(CallerInfo.UserName, "ANN ");
    EXPECT_EQ(CallerInfo.City, "");
    EXPECT_FALSE(CallerInfo.AnsiEnabled);
    EXPECT_EQ(CallerInfo.TimeLimit, 0);

    Fresh();
    Put("DOOR.SYS", "COM0:\r\n0\r\n\r\n0\r\n\r\n\r\n\r\n\r\n\r\nANN\r\n");
    ReadDropFile("GAP");
    EXPECT_EQ(ComPort, 0);
    EXPECT_EQ(CallerInfo.NodeNumber, 0);
    EXPECT_EQ(CallerInfo.UserName, "ANN");
    EXPECT_FALSE(CallerInfo.ErrorCorrecting);

    // Too short to hold the caller's name: no one to play as.
    for (const char* type : {"RBBS", "GAP"}) {
        Fresh();
        Put(type == std::string("GAP") ? "DOOR.SYS" : "DORINFO1.DEF", "COM1:\r\n");
        // The two types word their message differently, so the search covers just the part they
        // share.
        EXPECT_NE(Refused(type).find("from file: " + CallerInfo.DropPath), std::string::npos) << type;
    }
}

TEST_F(DropFiles, LineEndsAndEndOfFileByte) {
    std::string lf = ReadFixture("SFDOORS.DAT");
    // Each pass turns one CR LF into a bare LF, so the search runs out and the loop ends. The
    // reader must take both kinds of line end.
    for (size_t p; (p = lf.find("\r\n")) != std::string::npos;) lf.replace(p, 2, "\n");
    Put("SFDOORS.DAT", lf);
    ReadDropFile("SF");
    EXPECT_EQ(CallerInfo.UserName, "BOB JONES");
    EXPECT_EQ(CallerInfo.NodeNumber, 3);

    // A byte 26 ends the text at the start of a line or as the last byte;
    // inside a line it is dropped and the lines after it still count.
    const std::string sf = ReadFixture("SFDOORS.DAT");
    const struct {
        const char* what;
        std::string text;
        const char* name;
        bool ansi;
        int16_t security, node;
    } cases[] = {
        {"at the start of line 10", std::string(sf).insert(sf.find("TRUE\r\n30"), "\x1a"), "BOB JONES", false, 0, 0},
        {"inside the name", WithLine(sf, 2, "Ann \x1a" "EOF"), "Ann EOF", true, 30, 3},
        {"alone inside the name", WithLine(sf, 2, "\x1a" "Ann"), "", false, 0, 0},  // at the line's start
        {"inside a flag", WithLine(sf, 10, "TR\x1aUE"), "BOB JONES", true, 30, 3},
        {"after the name's CR", WithLine(sf, 2, "Ann\r\x1a"), "Ann\r", true, 30, 3},
        {"as the last byte", sf + "\x1a", "BOB JONES", true, 30, 3},
        {"ending the last line", sf.substr(0, sf.size() - 2) + "\x1a", "BOB JONES", true, 30, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        Put("SFDOORS.DAT", c.text);
        if (c.name[0] == '\0') {
            EXPECT_NE(Refused("SF").find("ERROR reading from file: "), std::string::npos);
            continue;
        }
        ReadDropFile("SF");
        // The table gives the name as it stands on the line, so it goes through CleanName before
        // it is compared with the stored one.
        EXPECT_EQ(CallerInfo.UserName, CleanName(c.name));
        EXPECT_EQ(CallerInfo.BaudRate, 2400);
        EXPECT_EQ(CallerInfo.TimeLimit, 25);
        EXPECT_EQ(CallerInfo.AnsiEnabled, c.ansi);
        EXPECT_EQ(CallerInfo.SecurityLevel, c.security);
        EXPECT_EQ(CallerInfo.NodeNumber, c.node);
    }
}

TEST_F(DropFiles, LongLinesAndBinaryBytes) {
    std::string text = ReadFixture("CALLINFO.BBS");
    text = WithLine(text, 1, std::string(10000, 'N'));
    text = WithLine(text, 3, std::string(10000, 'C'));
    Put("CALLINFO.BBS", text);
    ReadDropFile("WC");
    // Texts are cut to 255 bytes, and the rest of the long line has to be skipped. If it were read
    // as further lines, the security level below would come from the wrong line and not be 20.
    EXPECT_EQ(CallerInfo.UserName, std::string(255, 'N'));
    EXPECT_EQ(CallerInfo.City, std::string(255, 'C'));
    EXPECT_EQ(CallerInfo.SecurityLevel, 20);

    // The explicit length of 12 keeps the zero byte and the X behind it, which a plain literal
    // would lose. Bytes 27, 7, 127 and 0 are dropped and the printable rest of the escape sequence
    // stays, giving AN[2JNEX.
    Put("CALLINFO.BBS", WithLine(ReadFixture("CALLINFO.BBS"), 1, std::string("AN\x1b[2JNE\x07\x7f\0X", 12)));
    ReadDropFile("WC");
    EXPECT_EQ(CallerInfo.UserName, "AN[2JNEX");
    EXPECT_EQ(CallerInfo.Alias, "AN[2JNEX");

    Put("CHAIN.TXT", WithLine(WithLine(ReadFixture("CHAIN.TXT"), 2, "\x1b[31mK"), 3, "Carl\tAnders"));
    ReadDropFile("WWIV");
    EXPECT_EQ(CallerInfo.Alias, "[31mK");
    EXPECT_EQ(CallerInfo.UserName, "CarlAnders");
}

TEST_F(DropFiles, CallinfoSpeedCodes) {
    struct {
        const char* code;
        int32_t baud;
    } cases[] = {{"0", 2400}, {"1", 300}, {"2", 1200}, {"3", 9600}, {"4", 19200}, {"5", 0}, {"7", 0}, {"-1", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Cleared so that the speed of the previous case cannot stand in for the result of this
        // one.
        CallerInfo.BaudRate = 0;
        Put("CALLINFO.BBS", WithLine(ReadFixture("CALLINFO.BBS"), 2, c.code));
        ReadDropFile("WC");
        EXPECT_EQ(CallerInfo.BaudRate, c.baud);
    }
    Put("CALLINFO.BBS", WithLine(ReadFixture("CALLINFO.BBS"), 33, "Normal Connection"));
    // The fixture turns this flag on, so it is cleared first and the read must not set it again.
    CallerInfo.ErrorCorrecting = false;
    ReadDropFile("WC");
    EXPECT_FALSE(CallerInfo.ErrorCorrecting);
}

TEST_F(DropFiles, ChainSecondsBecomeMinutes) {
    struct {
        const char* seconds;
        // Seconds are capped at 32767 before the division by 60, so 40000 and 2000000000 both give
        // 546. The division drops the remainder, as 119 / 60 = 1 shows, and digits after the point
        // do not count.
        int16_t minutes;
    } cases[] = {{"119", 1},          {"59", 0},      {"32767", 546},  {"40000", 546}, {"2000000000", 546},
                 {"-120", -2},        {"119.99", 1},  {"   15269.00", 254}, {"120.", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        Put("CHAIN.TXT", WithLine(ReadFixture("CHAIN.TXT"), 16, c.seconds));
        ReadDropFile("WWIV");
        EXPECT_EQ(CallerInfo.TimeLimit, c.minutes);
    }
    // WWIV's speed of a caller at its own console.
    Put("CHAIN.TXT", WithLine(ReadFixture("CHAIN.TXT"), 20, "KB"));
    ReadDropFile("WWIV");
    // A speed of 0 leaves the port as the file gives it, whereas port 0 in DOOR.SYS clears the
    // speed.
    EXPECT_EQ(CallerInfo.BaudRate, 0);
    EXPECT_EQ(ComPort, 2);
}

// PCBOARD.SYS is a binary record with fields at fixed 0-based offsets, so the test patches bytes
// in place and must not change the length.
TEST_F(DropFiles, PcboardFields) {
    std::string sys = ReadFixture("PCBOARD.SYS");
    PutFixture("USERS");

    // The speed is a text field five bytes wide, which "Local" fills exactly. A shorter text needs
    // padding, as in " 2400" further down, or the later fields would move.
    sys.replace(18, 5, "Local");
    sys[23] = 1;  // the first record of USERS
    sys[10] = '0';
    sys[11] = 'N';
    sys[125] = '0';
    // Bytes 109 and 110 form one signed 16-bit number, so FF FF is -1.
    sys[109] = static_cast<char>(0xFF);  // -1 minutes
    sys[110] = static_cast<char>(0xFF);
    // The node is an unsigned byte: 200 has to stay 200 and not become -56.
    sys[111] = static_cast<char>(200);
    Put("PCBOARD.SYS", sys);
    ReadDropFile("PCB");
    EXPECT_EQ(CallerInfo.BaudRate, 0);
    EXPECT_EQ(CallerInfo.City, "HOMETOWN, USA");
    EXPECT_EQ(CallerInfo.SecurityLevel, 110);
    EXPECT_FALSE(CallerInfo.ErrorCorrecting);
    EXPECT_FALSE(CallerInfo.AnsiEnabled);
    EXPECT_EQ(ComPort, 0);
    EXPECT_EQ(CallerInfo.TimeLimit, -1);
    EXPECT_EQ(CallerInfo.NodeNumber, 200);

    sys[23] = 3;  // the last record
    sys.replace(18, 5, " 2400");
    Put("PCBOARD.SYS", sys);
    ReadDropFile("PCB");
    EXPECT_EQ(CallerInfo.BaudRate, 2400);
    EXPECT_EQ(CallerInfo.City, "RENO, NV");
    EXPECT_EQ(CallerInfo.SecurityLevel, 20);
}

TEST_F(DropFiles, MissingFilesNameThePathAsConfigured) {
    // The directory is still empty here, so each type fails on the first file it looks for.
    const struct {
        const char* type;
        const char* file;
    } cases[] = {{"GAP", "DOOR.SYS"},     {"RBBS", "DORINFO1.DEF"}, {"WC", "CALLINFO.BBS"}, {"SF", "SFDOORS.DAT"},
                 {"WWIV", "CHAIN.TXT"},   {"TRIBBS", "TRIBBS.SYS"}, {"PCB", "PCBOARD.SYS"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ScreenReset();
        std::string screen = Refused(c.type);
        EXPECT_NE(screen.find("\xFE ERROR: " + CallerInfo.DropPath + c.file + " not found!"), std::string::npos)
            << screen;
    }
    // USERS is tested right after PCBOARD.SYS, before either is read.
    PutFixture("PCBOARD.SYS");
    ScreenReset();
    std::string screen = Refused("PCB");
    EXPECT_NE(screen.find("ERROR: " + CallerInfo.DropPath + "USERS not found!"), std::string::npos) << screen;
    // A directory of that name is no drop file.
    fs::create_directory(dir + "/DOOR.SYS");
    // Clears the USERS message, so the search below sees just what this refusal wrote.
    ScreenReset();
    EXPECT_NE(Refused("GAP").find("DOOR.SYS not found!"), std::string::npos);
}

TEST_F(DropFiles, UnreadableContentsGiveTheReadMessage) {
    const struct {
        const char* what;
        const char* type;
        const char* file;
        int line;
        std::string text;
        std::string message;
    } cases[] = {
        {"speed without a blank", "GAP", "DOOR.SYS", 2, "2400,N,8,1", "ERROR: Could not read from file: %DOOR.SYS\n"},
        {"number beyond 32 bits", "GAP", "DOOR.SYS", 15, "99999999999", "ERROR: Could not read from file: %DOOR.SYS\n"},
        {"letters for a number", "RBBS", "DORINFO1.DEF", 11, "HIGH", "ERROR reading from file: %DORINFO1.DEF\n"},
        {"seconds with a decimal comma", "WWIV", "CHAIN.TXT", 16, "2700,00", "ERROR reading from file: %CHAIN.TXT!"},
        {"seconds with letters after the point", "WWIV", "CHAIN.TXT", 16, "2700.5s",
         "ERROR reading from file: %CHAIN.TXT!"},
        {"seconds without a whole part", "WWIV", "CHAIN.TXT", 16, ".50", "ERROR reading from file: %CHAIN.TXT!"},
        {"speed in words", "WWIV", "CHAIN.TXT", 20, "LOCAL", "ERROR reading from file: %CHAIN.TXT!"},
        {"control byte before a number", "SF", "SFDOORS.DAT", 24, "\x01" "3", "ERROR reading from file: %SFDOORS.DAT!"},
        {"sign alone", "WC", "CALLINFO.BBS", 35, "-", "ERROR reading from file: %CALLINFO.BBS!"},
        // No name, so no one to play as; an alias is never taken instead,
        // since a caller chooses it and it may be another caller's name.
        {"empty name beside an alias", "GAP", "DOOR.SYS", 10, "", "ERROR: Could not read from file: %DOOR.SYS\n"},
        {"blank name beside an alias", "WWIV", "CHAIN.TXT", 3, "   ", "ERROR reading from file: %CHAIN.TXT!"},
        {"name of control bytes", "WC", "CALLINFO.BBS", 1, "\x1b\x07\t\x7f", "ERROR reading from file: %CALLINFO.BBS!"},
        {"blank name", "SF", "SFDOORS.DAT", 2, " \t ", "ERROR reading from file: %SFDOORS.DAT!"},
        {"empty name", "TRIBBS", "TRIBBS.SYS", 2, "", "ERROR reading from file: %TRIBBS.SYS!"},
        {"empty first and last name", "RBBS", "DORINFO1.DEF", 7, "\r\n", "ERROR reading from file: %DORINFO1.DEF\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenReset();
        Put(c.file, WithLine(ReadFixture(c.file), c.line, c.text));
        std::string message = c.message;
        message.replace(message.find('%'), 1, CallerInfo.DropPath);
        std::string screen = Refused(c.type);
        // The read message ends the line: no "!" after the two that have none.
        if (message.back() == '\n') {
            // The line feed does not appear in the screen text, so it is taken off before the
            // search. The three cells after the message must then be blank.
            message.pop_back();
            std::string row = screen.substr(screen.find(message) + message.size(), 3);
            EXPECT_EQ(row, "   ") << screen;
        }
        EXPECT_NE(screen.find("\xFE " + message), std::string::npos) << screen;
        fs::remove(dir + "/" + c.file);
    }
}

TEST_F(DropFiles, PcboardRecordsThatCannotBeRead) {
    std::string sys = ReadFixture("PCBOARD.SYS");
    PutFixture("USERS");
    // Twenty bytes end inside the speed field, which starts at offset 18, so the record is
    // incomplete.
    Put("PCBOARD.SYS", sys.substr(0, 20));
    EXPECT_NE(Refused("PCB").find("ERROR reading from file: " + CallerInfo.DropPath + "PCBOARD.SYS!"),
              std::string::npos);

    // Record numbers count from 1 and the fixture has three. 0 lies below the range, 4 is one past
    // the end and 0xFFFF is the largest value two bytes can hold.
    for (int record : {0, 4, 0xFFFF}) {
        SCOPED_TRACE(record);
        ScreenReset();
        // The number is stored low byte first, at offsets 23 and 24.
        sys[23] = static_cast<char>(record & 0xFF);
        sys[24] = static_cast<char>(record >> 8);
        Put("PCBOARD.SYS", sys);
        EXPECT_NE(Refused("PCB").find("ERROR reading from file: " + CallerInfo.DropPath + "USERS!"), std::string::npos);
    }
    // A USERS file whose last record is cut short.
    ScreenReset();
    // The loop above left both bytes at 0xFF, so both are set again to point at record 3.
    sys[23] = 3;
    sys[24] = 0;
    Put("PCBOARD.SYS", sys);
    Put("USERS", ReadFixture("USERS").substr(0, 1000));
    EXPECT_NE(Refused("PCB").find("USERS!"), std::string::npos);
    // A name field of blanks names no one.
    ScreenReset();
    PutFixture("USERS");
    // The name takes 25 bytes from offset 84, up to the minutes at 109. The blanks fill it exactly
    // and leave the other fields in place.
    Put("PCBOARD.SYS", std::string(sys).replace(84, 25, std::string(25, ' ')));
    EXPECT_NE(Refused("PCB").find("ERROR reading from file: " + CallerInfo.DropPath + "PCBOARD.SYS!"),
              std::string::npos);
}

}  // namespace
