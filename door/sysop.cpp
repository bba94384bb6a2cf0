#include "door/sysop.h"

#include "door/caller.h"
#include "platform/fatal.h"
#include "platform/terminal.h"

int SysopKey() {
    int key = TermReadKeyByte();
    if (key != 0) return key < 0 ? 0 : key;
    int scan = TermReadKeyByte();
    switch (scan) {
    case kScanAltD: DoorShell(); break;
    case kScanF6:
        CallerInfo.TimeLimit = static_cast<int16_t>(CallerInfo.TimeLimit - 5);
        DoorStatusLine(false);
        break;
    case kScanF7:
        CallerInfo.TimeLimit = static_cast<int16_t>(CallerInfo.TimeLimit + 5);
        DoorStatusLine(false);
        break;
    case kScanF9: EndProgram(0);
    case kScanF10:
        if (!InChat) DoorChat();
        break;
    case kScanHome:
        StatusHelp = !StatusHelp;
        DoorStatusLine(true);
        break;
    default: break;
    }
    return 0;
}

// Chat and shell arrive with the sysop console.
void DoorChat() {}
void DoorShell() {}
