/*
 * Runs start-up and then the game; a ProgramEnd thrown on the way sets the exit code.
 */
#include "door/init.h"
#include "door/termination.h"
#include "game/flow.h"

int main(int argc, char** argv) {
    try {
        InstallSignalHandlers();
        DoorInit(argc, argv);
        ErrorReportInstall();
        GameMain();
    } catch (const ProgramEnd& end) {
        return RunTerminationChain(end);
    }
}
