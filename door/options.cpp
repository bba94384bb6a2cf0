#include "door/options.h"

#include <string>
#include <utility>
#include <vector>

namespace {

struct OptionsState {
    std::vector<std::string> positional;  // the command line without "--" options
    std::vector<std::pair<std::string, std::string>> options;
};

OptionsState Options;

const std::string kNoName;

}  // namespace

void DoorParseCommandLine(int argc, char** argv) {
    Options.positional.clear();
    Options.options.clear();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            size_t eq = arg.find('=');
            if (eq == std::string::npos) Options.options.emplace_back(arg.substr(2), "");
            else Options.options.emplace_back(arg.substr(2, eq - 2), arg.substr(eq + 1));
        } else {
            Options.positional.push_back(arg);
        }
    }
}

const char* DoorOption(const char* name) {
    for (const auto& [key, value] : Options.options)
        if (key == name) return value.c_str();
    return nullptr;
}

const char* DoorArgument(size_t index) {
    return index < Options.positional.size() ? Options.positional[index].c_str() : nullptr;
}

const std::string& DoorConfigFileName() { return Options.positional.empty() ? kNoName : Options.positional[0]; }
