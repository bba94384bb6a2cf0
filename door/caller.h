// Who the caller is and how they are connected: filled once at start-up from
// the configuration file and the drop file, read everywhere; with the clock
// of the call, which counts the caller's time from StartTime on the
// monotonic clock, so summer time and a clock set back or ahead never add
// or take minutes.
#pragma once
#include <cstdint>
#include <string>

struct CallerInfoRecord {
    std::string UserName;
    std::string FirstName;
    std::string ProgramTitle;
    std::string City;
    std::string PhoneNumber;
    bool AnsiEnabled = true;
    int16_t SecurityLevel = 0;
    int32_t BaudRate = 0;  // 0: the caller sits at the local keyboard
    int16_t TimeLimit = 60;
    std::string BbsName;
    std::string SysopName;
    int32_t LockedBaud = 0;
    std::string DropPath;
    std::string Alias;
    bool ErrorCorrecting = false;
    int16_t NodeNumber = 1;
    int16_t IrqNumber = 0;
};

extern CallerInfoRecord CallerInfo;
extern int16_t ComPort;     // 1..4 opens that serial port; anything else none
extern int64_t StartTime;   // monotonic milliseconds when start-up finished
extern int16_t Multitasker; // always 0 on this host

// Starts the clock of the call: StartTime is now.
void CallerStartClock();
// Whole minutes since StartTime, and what is left of the caller's TimeLimit.
int ElapsedMinutes();
int TimeLeft();

// Texts never exceed 255 characters.
std::string CutText(std::string text);
// A name as it enters CallerInfo: control bytes (below 32, and 127) removed,
// cut to 255.
std::string CleanName(const std::string& text);
// CallerInfo and the kit state beside it back to their initial values, the
// clock of the call started now (tests).
void CallerReset();
// A remote caller has a BaudRate other than 0.
bool CallerIsRemote();
