#include <new>
#include <stdexcept>

#include "door/startup.h"
#include "door/termination.h"
#include "zavkeno/flow.h"

int main(int argc, char** argv) {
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
