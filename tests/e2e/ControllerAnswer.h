#pragma once

// The stand-in external controller's first answer from the program in the
// current folder: the external control is the last step of the start, so
// "CmdAck 1" says the start has finished (its streams started, its windows
// restored).

#include <string>

#include "support/ChildProcess.h"

namespace test {

// The answer to command 9 on stream 1 (its decommutator setup, saved to
// "decom.bin"); empty when none came within two minutes.
inline std::string FirstControllerAnswer() {
    ChildProcess controller("orvane_standin_controller",
                            {"0", "9", "--save", "decom.bin", "--timeout", "120000"}, {},
                            {false, true});
    std::string answer = controller.ReadLine(130000);
    if (controller.Wait(5000) != 0) answer += " (the controller failed)";
    return answer;
}

}  // namespace test
