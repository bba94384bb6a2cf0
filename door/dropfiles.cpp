// Placeholder until the drop-file readers land.
#include "door/dropfiles.h"

#include "door/init.h"
#include "platform/fatal.h"

bool IsDropFileType(const std::string& type) {
    return type == "GAP" || type == "PCB" || type == "SF" || type == "RBBS" || type == "WC" || type == "TRIBBS" ||
           type == "WWIV";
}

void ReadDropFile(const std::string& type) {
    DoorStartupMessage("BBS type '" + type + "' is not supported yet; use /L for a local logon.");
    EndProgram(0);
}
