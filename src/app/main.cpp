// The gym program: reads the assets, opens the stored progress and the analytics file, and runs
// the game headless (driver commands in, JSON lines out) or in a window, frame after frame.
#include <chrono>
#include <iostream>
#include <memory>
#include <thread>

#include "app/Options.h"
#include "app/Program.h"

using namespace gym;

int main(int argc, char** argv) {
    Options     options;
    std::string error;
    if (!ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::cerr << "gym: " << error << "\n" << UsageText();
        return 2;
    }
    if (options.help) {
        std::cout << UsageText();
        return 0;
    }
    auto program = std::make_unique<Program>();
    if (program->Start(options, argv[0])) {
        int rest = 0;
        while (program->Frame(&rest)) {
            if (rest > 0) std::this_thread::sleep_for(std::chrono::milliseconds(rest));
        }
    }
    return program->Finish();
}
