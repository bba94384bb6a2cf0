/*
 * Sorts the command line into options and positional arguments, and answers later questions from
 * the result. DoorParseCommandLine fills one shared state that the lookups read, so it has to run
 * first. A mistake does not stop the parse: the first fault is kept as text and the remaining
 * arguments are still sorted, so the caller must ask DoorCommandLineFault before relying on the
 * values. Number options are checked against the table during the parse and converted by the same
 * range check on lookup.
 */
#include "door/options.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

enum class OptionKind : uint8_t {
    kFlag,    // no value
    kText,    // a value that must not be empty
    kNumber,  // a whole number in [lowest, highest]
    kOptionalNumber,  // bare, or with a whole number in [lowest, highest]
};

struct OptionSpec {
    const char* name;  // without the leading "--"
    OptionKind kind;
    const char* value;  // the value's name in --help and in messages
    // Both bounds are inclusive and matter to the two number kinds only; the other rows carry 0,
    // 0.
    uint32_t lowest, highest;
    const char* help;
};

// Every option the program knows; --help lists them in this order.
const OptionSpec kOptions[] = {
    {"port", OptionKind::kText, "DEVICE", 0, 0, "the caller's serial device (COM1-4 are /dev/ttyS0-3)"},
    {"stdio", OptionKind::kFlag, nullptr, 0, 0, "the caller is on standard input/output (see --watch)"},
    {"socket", OptionKind::kNumber, "FD", 0, 1000000, "the caller is on the connected socket FD, inherited"},
    {"telnet", OptionKind::kFlag, nullptr, 0, 0, "with --socket: the socket carries raw telnet"},
    {"drop", OptionKind::kText, "DIR", 0, 0, "read the drop file from DIR (or that file), not line 2's"},
    {"cp437-to-utf8", OptionKind::kFlag, nullptr, 0, 0, "send UTF-8 to the caller, read UTF-8 back as CP437"},
    {"seed", OptionKind::kNumber, "N", 0, UINT32_MAX, "start the draws from a fixed state (tests and replays)"},
    {"watch", OptionKind::kOptionalNumber, "NODE", 0, 32767, "watch a node's door (list the nodes without NODE)"},
    {"help", OptionKind::kFlag, nullptr, 0, 0, "show this help and exit"},
    {"version", OptionKind::kFlag, nullptr, 0, 0, "show the version and exit"},
};

struct OptionsState {
    std::string programName = "zavkeno";
    std::string fault;
    std::vector<std::string> positional;  // the command line without options
    // Name and value in command-line order, repeats and refused options included.
    std::vector<std::pair<std::string, std::string>> options;
};

OptionsState Options;

// DoorConfigFileName returns a reference, so its empty answer needs an object that outlives the
// call.
const std::string kNoName;

const OptionSpec* FindOption(std::string_view name) {
    for (const OptionSpec& o : kOptions)
        if (name == o.name) return &o;
    return nullptr;
}

// Digits only, no sign or blank, within the range.
bool ParseInRange(std::string_view text, uint32_t lowest, uint32_t highest, uint32_t& value) {
    // Ten digits are enough for 4294967295, and even 9999999999 fits the 64-bit sum, so the range
    // test sees the true number. Leading zeros count towards the length. `value` is written only
    // on success.
    if (text.empty() || text.size() > 10) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v < lowest || v > highest) return false;
    value = static_cast<uint32_t>(v);
    return true;
}

// What is wrong with one "--name[=value]" argument; "" when nothing is.
std::string OptionFault(const std::string& arg, std::string_view name, bool hasValue, std::string_view value) {
    const OptionSpec* spec = FindOption(name);
    if (spec == nullptr) return "unknown option '" + arg + "' (" + Options.programName + " --help lists them)";
    std::string shown = "--" + std::string(name);
    switch (spec->kind) {
    case OptionKind::kFlag:
        if (hasValue) return "option '" + shown + "' takes no value: '" + arg + "'";
        return "";
    case OptionKind::kText:
        if (value.empty()) return "option '" + shown + "' needs a value: " + shown + "=" + spec->value;
        return "";
    case OptionKind::kOptionalNumber:
        // A bare --watch is accepted here, while "--watch=" goes on to the number case and is
        // refused for its empty value.
        if (!hasValue) return "";
        [[fallthrough]];
    case OptionKind::kNumber: {
        if (value.empty()) return "option '" + shown + "' needs a value: " + shown + "=" + spec->value;
        uint32_t number = 0;
        if (ParseInRange(value, spec->lowest, spec->highest, number)) return "";
        return "bad value in '" + arg + "': " + spec->value + " is a whole number from " +
               std::to_string(spec->lowest) + " to " + std::to_string(spec->highest);
    }
    }
    return "";
}

void NoteFault(const std::string& text) {
    // Only the first fault is kept; later ones, often its consequences, do not replace it.
    if (Options.fault.empty()) Options.fault = Options.programName + ": " + text;
}

void TakeOption(const std::string& arg) {
    // The first '=' splits the argument, so a value may contain more of them: "--port=/dev/a=b"
    // has eq = 6, which gives the name "port" (four characters from position 2) and the value
    // "/dev/a=b".
    size_t eq = arg.find('=');
    bool hasValue = eq != std::string::npos;
    std::string name = arg.substr(2, hasValue ? eq - 2 : std::string::npos);
    std::string value = hasValue ? arg.substr(eq + 1) : std::string();
    std::string fault = OptionFault(arg, name, hasValue, value);
    if (!fault.empty()) NoteFault(fault);
    // Stored even when refused: DoorInit looks for --stdio, to decide whether to start the
    // terminal, before it acts on a fault.
    Options.options.emplace_back(name, value);
}

// "-h" is --help; any other dash and letter is a mistyped option. "-1" (an
// interrupt line) and "/L" stay positional.
bool IsShortOption(const std::string& arg) {
    return arg.size() >= 2 && arg[0] == '-' && ((arg[1] >= 'a' && arg[1] <= 'z') || (arg[1] >= 'A' && arg[1] <= 'Z'));
}

}  // namespace

void DoorParseCommandLine(int argc, char** argv) {
    Options = OptionsState{};
    if (argc > 0 && argv[0] != nullptr && *argv[0] != '\0') {
        std::string path = argv[0];
        // Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
        Options.programName = path.substr(path.rfind('/') + 1);
    }
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (optionsEnded) {
            Options.positional.push_back(arg);
        } else if (arg == "--") {
            // Only the first "--" is swallowed; a second one, or "--seed=1" after it, becomes a
            // positional argument.
            optionsEnded = true;
        } else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            TakeOption(arg);
        } else if (arg == "-h") {
            Options.options.emplace_back("help", "");
        } else if (IsShortOption(arg)) {
            NoteFault("unknown option '" + arg + "' (" + Options.programName + " --help lists them)");
        } else {
            Options.positional.push_back(arg);
        }
    }
}

const std::string& DoorProgramName() { return Options.programName; }

const std::string& DoorCommandLineFault() { return Options.fault; }

const char* DoorOption(const char* name) {
    // Searched from the back so that the last of several wins. The pointer belongs to the stored
    // option and is good until the next parse.
    for (auto it = Options.options.rbegin(); it != Options.options.rend(); ++it)
        if (it->first == name) return it->second.c_str();
    return nullptr;
}

bool DoorNumberOption(const char* name, uint32_t& value) {
    const char* text = DoorOption(name);
    const OptionSpec* spec = FindOption(name);
    // A bare --watch has the text "", which ParseInRange refuses, so callers need DoorOption to
    // tell it from an absent one.
    return text != nullptr && spec != nullptr && ParseInRange(text, spec->lowest, spec->highest, value);
}

const char* DoorArgument(size_t index) {
    return index < Options.positional.size() ? Options.positional[index].c_str() : nullptr;
}

const std::string& DoorConfigFileName() { return Options.positional.empty() ? kNoName : Options.positional[0]; }

std::string DoorOptionsHelp() {
    std::string text;
    for (const OptionSpec& o : kOptions) {
        std::string left = std::string("  --") + o.name;
        if (o.kind == OptionKind::kOptionalNumber) left += std::string("[=") + o.value + "]";
        else if (o.value != nullptr) left += std::string("=") + o.value;
        // Help texts start at column 21: "  --port=DEVICE" is 15 characters and gets five blanks.
        // A left part of 20 or more gets a single blank.
        if (left.size() < 20) left.resize(20, ' ');
        else left += ' ';
        text += left + o.help + "\n";
    }
    return text;
}
