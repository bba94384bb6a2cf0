// A door that starts up, writes one text of ZAV_TEXT_BYTES bytes (2000
// unless set) through the console and ends: the write-call benchmark runs it.
// The size is not an option: the door's command line takes its own only.
#include <cstdlib>
#include <string>

#include "door/output.h"
#include "door/startup.h"
#include "door/termination.h"
#include "platform/fatal.h"

namespace {

// Lines of 78 characters and CR LF, cut to `length` bytes.
std::string SampleText(size_t length) {
    const std::string words = "Twenty numbers are drawn from the board of eighty; eight spots pick the win. ";
    std::string text;
    while (text.size() < length) {
        std::string line;
        while (line.size() < 78) line += words;
        text += line.substr(0, 78) + "\r\n";
    }
    return text.substr(0, length);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        InstallSignalHandlers();
        DoorInit(argc, argv);
        const char* bytes = std::getenv("ZAV_TEXT_BYTES");
        DoorWrite(SampleText(bytes ? std::strtoul(bytes, nullptr, 10) : 2000));
        EndProgram(0);
    } catch (const ProgramEnd& end) {
        return RunTerminationChain(end);
    }
}
