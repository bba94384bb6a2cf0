#include "door/caller.h"

CallerInfoRecord CallerInfo;
int16_t ComPort = 0;
DoorTime StartTime{0, 0, 0};
int16_t Multitasker = 0;

std::string CutText(std::string text) {
    if (text.size() > 255) text.resize(255);
    return text;
}

std::string CleanName(const std::string& text) {
    std::string out;
    for (unsigned char c : text)
        if (c >= 32 && c != 127) out += static_cast<char>(c);
    return CutText(out);
}

void CallerInfoReset() {
    CallerInfo = CallerInfoRecord{};
    ComPort = 0;
    StartTime = {0, 0, 0};
    Multitasker = 0;
}

bool CallerIsRemote() { return CallerInfo.BaudRate != 0; }
