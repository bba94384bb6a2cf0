// Headless stand-in until the ncursesw presenter lands.
#include "platform/terminal.h"

bool TermStart() { return false; }
void TermStop() {}
bool TermActive() { return false; }
bool TermSizeAtLeast(int, int) { return false; }
void TermShow() {}
void TermRedrawAll() {}
void TermCursorVisible(bool) {}
int TermInputFd() { return -1; }
bool TermKeyWaiting() { return false; }
bool TermTakeKey(PcKey&) { return false; }
int TermReadKeyByte() { return -1; }
void TermEnableMouse(bool) {}
bool TermGone() { return false; }
void TermSuspend() {}
void TermResume() {}
