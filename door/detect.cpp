#include "door/detect.h"

#include <string>

#include "door/ansi.h"
#include "door/caller.h"
#include "door/link.h"
#include "door/output.h"
#include "door/wait.h"

namespace {

// Remote only: sends the query and swallows the answer when its first
// character is `answer`.
bool QueryTerminal(const std::string& query, char answer) {
    while (LinkCarrier() && LinkCharReady()) LinkFlushInput();
    DoorWrite(query);
    int c = WaitSerialChar(CallerInfo.BaudRate < 2400 ? 6 : 3);
    if (c != static_cast<unsigned char>(answer)) return false;
    while (WaitSerialChar(1) != -1) {
    }
    return true;
}

}  // namespace

bool DoorDetectAnsi() {
    if (!CallerIsRemote()) return true;
    return QueryTerminal("\x1b[6n\b \b\b \b\b \b\b \b", kEsc);
}

bool DoorDetectRip() {
    if (!CallerIsRemote()) return false;
    return QueryTerminal("\x1b[!\b \b\b \b\b \b", 'R');
}
