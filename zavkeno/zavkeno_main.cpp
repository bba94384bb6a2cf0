#include <new>
#include <stdexcept>

#include "door/options.h"
#include "door/startup.h"
#include "door/termination.h"
#include "door/watch.h"
#include "zavkeno/flow.h"
#include "zavkeno/usage.h"

int main(int argc, char** argv) {
    // Answered before the door touches the terminal or any file.
    DoorParseCommandLine(argc, argv);
    if (DoorOption("help")) {
        ShowUsage();
        return 0;
    }
    if (DoorOption("version")) {
        ShowVersion();
        return 0;
    }
    // The sysop watching a node is not a door: none of its start-up applies.
    if (DoorOption("watch")) return WatchMain();
    try {
        InstallSignalHandlers();
        DoorInit(argc, argv);
        GameMain();
    } catch (const ProgramEnd& end) {
        return RunTerminationChain(end);
    } catch (const std::bad_alloc&) {
        return RunTerminationChain(ProgramEnd{203, true});
    } catch (const std::exception&) {
        return RunTerminationChain(ProgramEnd{216, true});
    }
}
