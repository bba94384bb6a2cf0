// The serial backend on a real pseudo-terminal: the slave is the "serial
// device", the master is the caller's end.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "door/ansi.h"
#include "door/caller.h"
#include "door/input.h"
#include "door/link.h"
#include "door/serial.h"
#include "platform/fatal.h"
#include "platform/screen.h"
#include "tests/support/screen_text.h"

namespace {

// Opens a new pseudo-terminal pair for each test. The door opens the slave by name, while the test
// keeps its own descriptor on it to look at the line settings, even after the door has closed its
// side.
class Serial : public ::testing::Test {
protected:
    void SetUp() override {
        CallerReset();
        AnsiReset();
        ScreenReset();
        // The slave starts cooked, as a serial port the BBS left could.
        ASSERT_EQ(openpty(&master, &slave, slaveName, nullptr, nullptr), 0);
    }
    void TearDown() override {
        SerialClose();
        // A test that hangs up closes the master itself and sets it to -1, so it is not closed
        // twice.
        if (master >= 0) close(master);
        close(slave);
    }

    void Open() {
        // Goes by device name, because SerialOpen takes a port number and could not reach a
        // pseudo-terminal.
        SerialOpenDevice(slaveName);
        ASSERT_TRUE(SerialIsOpen());
    }

    void CallerTypes(const std::string& bytes) {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // What has reached the caller within `ms`, up to `want` bytes.
    std::string CallerReceives(size_t want, int ms = 2000) {
        std::string got;
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // Returns as soon as `want` bytes are in or the time is up. One read may bring more than
        // was asked for, and the surplus stays in the result, so a comparison for equality also
        // notices extra bytes.
        while (got.size() < want && std::chrono::steady_clock::now() < until) {
            struct pollfd p {master, POLLIN, 0};
            // A wait without data is not the end. It goes back to the deadline check, at most 50
            // ms later.
            if (poll(&p, 1, 50) <= 0) continue;
            char buf[8192];
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }

    // Everything in the receive buffer, waiting up to `ms` for `want` bytes.
    std::string DoorReceives(size_t want, int ms = 2000) {
        std::string got;
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // Polls and sleeps, since the bytes need a moment to cross the pseudo-terminal. A caller
        // that expects nothing asks for one byte with a short limit and gets an empty text after
        // the full wait.
        while (got.size() < want && std::chrono::steady_clock::now() < until) {
            while (SerialCharReady()) got += static_cast<char>(SerialReadChar());
            if (got.size() < want) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return got;
    }

    // Runs f and returns the local screen when it ends the program with 0.
    template <typename F>
    std::string EndsProgram(F f) {
        // The program's end is an exception here, as in the drop file tests. A normal return of f
        // counts as a failure.
        try {
            f();
        } catch (const ProgramEnd& end) {
            EXPECT_EQ(end.code, 0);
            EXPECT_FALSE(end.fault);
            return ScreenText();
        }
        ADD_FAILURE() << "the program went on";
        return "";
    }

    // -1 marks a descriptor that is not open, which TearDown checks for the master.
    int master = -1, slave = -1;
    char slaveName[128] = {};
};

TEST_F(Serial, OpensRawEightNoneOneWithFlowControlAndNoHangUpOnClose) {
    Open();
    EXPECT_TRUE(LinkAttached());
    struct termios t {};
    // Line settings belong to the terminal and not to one descriptor, so the test's own slave
    // shows what the door has set.
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    // With CLOCAL off the modem lines count, so a hang-up is noticed. With HUPCL off, closing the
    // port does not drop the caller, who goes back to the BBS.
    EXPECT_FALSE(t.c_cflag & (PARENB | CSTOPB | HUPCL | CLOCAL));
    EXPECT_TRUE(t.c_cflag & CRTSCTS);
    EXPECT_TRUE(t.c_cflag & CREAD);
    // The door obeys the caller's XOFF and resumes on any byte, but IXOFF is off, so the terminal
    // sends no XOFF of its own.
    EXPECT_EQ(t.c_iflag & (IXON | IXANY | IXOFF), static_cast<tcflag_t>(IXON | IXANY));
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(t.c_oflag & OPOST);

    SerialClose();
    EXPECT_FALSE(SerialIsOpen());
    EXPECT_FALSE(LinkAttached());
    // The device's own settings come back, except hang-up on close.
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    EXPECT_TRUE(t.c_lflag & ICANON);
    EXPECT_FALSE(t.c_cflag & HUPCL);
}

TEST_F(Serial, PortNumbersOutsideOneToFourAndLocalCallersOpenNothing) {
    // A speed other than 0 marks a remote caller, so the refusals below come from the port number
    // alone.
    CallerInfo.BaudRate = 38400;
    for (int port : {0, 5, -1, 9}) {
        SerialOpen(port);
        EXPECT_FALSE(SerialIsOpen()) << port;
    }
    CallerInfo.BaudRate = 0;  // a local caller: port 1 is not even tried
    SerialOpen(1);
    EXPECT_FALSE(SerialIsOpen());
    SerialSetLine(38400, 8, 0, 1);  // closed: nothing, no error
    EXPECT_EQ(SerialLineRate(), -1);
}

TEST_F(Serial, SpeedsFollowTheUartDivisor) {
    Open();
    // A UART runs at 115200 divided by a whole number. 115200 / 33600 is 3.4, cut to 3, which
    // gives 38400, and 31200 ends at the same rate. 28800 divides evenly by 4 and stays as it is.
    // 230400 lies above that base and is expected unchanged.
    const struct {
        int32_t speed;
        int32_t rate;
    } cases[] = {{38400, 38400}, {115200, 115200}, {2400, 2400},  {300, 300},     {14400, 14400},
                 {28800, 28800}, {33600, 38400},   {31200, 38400}, {57600, 57600}, {230400, 230400}};
    for (const auto& c : cases) {
        SerialSetLine(c.speed, 8, 0, 1);
        EXPECT_EQ(SerialLineRate(), c.rate) << c.speed;
    }
    SerialSetSpeed(0);  // leaves the speed alone
    EXPECT_EQ(SerialLineRate(), 230400);

    // A negative speed ends the program, and the port must be closed and its settings given back
    // before that.
    std::string screen = EndsProgram([] { SerialSetSpeed(-300); });
    EXPECT_NE(screen.find("cannot run at -300 bps!"), std::string::npos) << screen;
    EXPECT_FALSE(SerialIsOpen());
    EXPECT_FALSE(LinkAttached());
    struct termios t {};
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    EXPECT_TRUE(t.c_lflag & ICANON);  // given back as it was found
}

TEST_F(Serial, FormatsAndOutOfRangeValues) {
    // A pseudo-terminal always keeps 8 bits and no parity enable, so the stop
    // bits and the odd-parity flag are what can be seen here.
    Open();
    auto bits = [&] {
        struct termios t {};
        tcgetattr(slave, &t);
        return t.c_cflag & (PARODD | CSTOPB);
    };
    // The arguments are data bits, parity and stop bits. Parity 2 sets the odd flag and parity 1
    // clears it.
    SerialSetFormat(7, 2, 2);
    EXPECT_EQ(bits(), static_cast<tcflag_t>(PARODD | CSTOPB));
    // Each triple has one value out of range, and the whole call must then change nothing. Both
    // flags are set beforehand, so a triple applied in part would show by clearing one.
    for (auto bad : {std::array<int, 3>{9, 0, 1}, {4, 0, 1}, {8, 3, 1}, {8, 0, 3}, {8, -1, 1}}) {
        SerialSetFormat(bad[0], bad[1], bad[2]);
        EXPECT_EQ(bits(), static_cast<tcflag_t>(PARODD | CSTOPB));
    }
    SerialSetFormat(8, 1, 1);
    EXPECT_EQ(bits(), 0u);
    // Sets the odd flag again, so that the next call has something to clear.
    SerialSetFormat(8, 2, 1);
    SerialSetLine(19200, 8, 0, 1);
    EXPECT_EQ(bits(), 0u);
}

TEST_F(Serial, BytesTravelUnchangedBothWays) {
    Open();
    std::string all;
    // Bytes 0x11 and 0x13 are XON and XOFF, which the terminal takes out for flow control, so they
    // could not arrive. That leaves 254 byte values.
    for (int b = 0; b < 256; ++b)
        if (b != 0x11 && b != 0x13) all += static_cast<char>(b);
    // A screenful and more in one send, in order, nothing translated.
    std::string big;
    for (int i = 0; i < 40; ++i) big += all;
    LinkSend(reinterpret_cast<const uint8_t*>(big.data()), big.size());
    EXPECT_EQ(CallerReceives(big.size()), big);

    CallerTypes(all);
    EXPECT_EQ(DoorReceives(all.size()), all);
    // A line feed must arrive alone, with no carriage return added by output processing.
    SerialSendChar('\n');
    EXPECT_EQ(CallerReceives(1), "\n");
}

TEST_F(Serial, FloodKeepsTheOldestBytesAndTheLinkWorksOn) {
    Open();
    std::atomic<bool> done{false};
    std::thread caller([&] {
        std::string chunk(4096, 'f');
        // The capital marks where a chunk begins. If the buffer holds F followed by 1022 small
        // letters, it kept a chunk's beginning and nothing from the middle.
        chunk[0] = 'F';
        for (int i = 0; i < 256; ++i)  // a megabyte
            for (size_t off = 0; off < chunk.size();) {
                // A write may take just part of the chunk, so the offset moves by what was
                // accepted and the rest is sent again.
                ssize_t n = write(master, chunk.data() + off, chunk.size() - off);
                if (n > 0) off += static_cast<size_t>(n);
            }
        done = true;
    });
    // The door has to keep reading while the caller writes. Otherwise the pseudo-terminal fills
    // up, the write blocks and the thread does not finish.
    while (!done) {
        LinkPump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    caller.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int i = 0; i < 10; ++i) LinkPump();  // the rest meets a full buffer
    std::string held;
    for (int i = 0; i < 1023; ++i) held += static_cast<char>(LinkReadChar());
    EXPECT_FALSE(LinkCharReady());  // the buffer held 1023; every newer byte was dropped
    EXPECT_EQ(held[0], 'F');
    EXPECT_EQ(held.substr(1), std::string(1022, 'f'));
    // Emptying the buffer must make room again, so new bytes arrive as usual after the overflow.
    CallerTypes("OK");
    EXPECT_EQ(DoorReceives(2), "OK");
}

TEST_F(Serial, XoffHoldsOutputUntilXonOrAnyByte) {
    Open();
    for (const char* resume : {"\x11", "k"}) {
        SCOPED_TRACE(resume[0] == 0x11 ? "XON" : "any byte");
        CallerTypes("\x13");
        LinkPump();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::atomic<bool> sent{false};
        // The send blocks while output is held, so it runs in its own thread and the test can
        // watch that nothing comes out.
        std::thread door([&] {
            SerialSendText("held");
            sent = true;
        });
        // Waits 400 ms for bytes that must not come. The flag checked next shows that the send is
        // still waiting and has not dropped its text.
        EXPECT_EQ(CallerReceives(4, 400), "");
        EXPECT_FALSE(sent);
        CallerTypes(resume);
        EXPECT_EQ(CallerReceives(4), "held");
        door.join();
        EXPECT_TRUE(sent);
        // Neither XOFF nor XON is stored; the other byte is.
        EXPECT_EQ(DoorReceives(1, 100), resume[0] == 0x11 ? "" : "k");
    }
}

TEST_F(Serial, HangUpIsCarrierLossEvenWhileOutputIsHeld) {
    Open();
    EXPECT_TRUE(SerialCarrier());
    EXPECT_TRUE(LinkCarrier());
    CallerTypes("\x13");
    LinkPump();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::atomic<bool> sent{false};
    std::thread door([&] {
        SerialSendText(std::string(100, 'x'));
        sent = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(sent);
    // Closing the master is the hang-up. The send held by XOFF has no other way out, so the join
    // below would hang if it missed the loss of the line.
    close(master);
    master = -1;
    door.join();  // the send gives up when the line drops
    EXPECT_FALSE(SerialCarrier());
    EXPECT_FALSE(LinkCarrier());
    // poll skips negative descriptors, so a wait that includes the link is not woken again and
    // again by the dead line.
    EXPECT_EQ(LinkPollFd(), -1);
    SerialSendText("after");  // returns at once
}

TEST_F(Serial, TypedBytesReachTheKeyWaitAndHangUpEndsIt) {
    Open();
    // Without a speed the caller would count as local.
    CallerInfo.BaudRate = 38400;
    CallerTypes("q");
    EXPECT_EQ(DoorReadKey(), 'q');
    close(master);
    master = -1;
    // Nothing is waiting to be read now, so the key wait has to notice the lost carrier itself and
    // end the program.
    std::string screen = EndsProgram([] { DoorReadKey(); });
    EXPECT_NE(screen.find("Loss of Carrier Detected!  Returning to BBS!"), std::string::npos);
}

TEST_F(Serial, DevicesThatCannotBeUsedEndWithALine) {
    std::string screen = EndsProgram([] { SerialOpenDevice("/nonexistent/ttyS9"); });
    EXPECT_NE(screen.find("\xFE ERROR: Cannot open /nonexistent/ttyS9: No such file or directory!"),
              std::string::npos)
        << screen;
    EXPECT_FALSE(SerialIsOpen());
    EXPECT_FALSE(LinkAttached());

    ScreenReset();
    // /dev/null can be opened but is no terminal, so this reaches the check after the open, which
    // the missing device above does not.
    screen = EndsProgram([] { SerialOpenDevice("/dev/null"); });
    EXPECT_NE(screen.find("ERROR: /dev/null is not a serial port!"), std::string::npos) << screen;
}

}  // namespace
