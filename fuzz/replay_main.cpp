// Runs a fuzz target without libFuzzer, for the normal build's smoke test:
// every seed once as it stands, then a fixed number of mutations of them
// (bytes flipped, inserted, dropped, repeated, seeds spliced). A failed check
// aborts; the input that did it is written to /tmp/zav-fuzz-crash-<name>.bin.
//   fuzz_<name> [--runs=N] [--seed=N] FILE-OR-DIRECTORY...
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

struct ReplayState {
    // Holds a copy of the input now running, so that OnCrash can still write it out after the
    // target has died.
    std::vector<uint8_t> current;
    std::string crashPath;
    uint64_t rng = 0x9E3779B97F4A7C15ull;
};

ReplayState R;

// Saves the running input, then restores the signal's default action and raises it again, so the
// process still ends by the original signal and the test counts as failed. Plain open, write and
// close are used because the heap or stdio may be unusable after a crash.
void OnCrash(int sig) {
    int fd = open(R.crashPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        if (write(fd, R.current.data(), R.current.size()) < 0) {
        }
        close(fd);
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

// Xorshift step. The state must not be 0, since 0 would only ever produce 0.
uint64_t Next() {
    R.rng ^= R.rng << 13;
    R.rng ^= R.rng >> 7;
    R.rng ^= R.rng << 17;
    return R.rng;
}

// Gives 0 to n-1, and 0 for n = 0, which avoids dividing by zero. Insert positions pass size + 1,
// so the end counts as a position too.
size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(Next() % n); }

// Bytes that mean something to the readers: line ends, the end-of-text byte,
// escape sequence parts, digits, signs, blanks, the keys of the games.
const uint8_t kInteresting[] = {0,   1,   8,   9,   10,  12,  13,  26,  27,  '[', ';', '0', '1', '9', '-',
                                '+', ' ', 'C', 'Q', 'H', 'I', 'R', '2', '4', '6', '8', 127, 128, 255};

uint8_t SomeByte() {
    return Next() & 1 ? kInteresting[Below(sizeof kInteresting)] : static_cast<uint8_t>(Next());
}

// Applies one to four random edits in a row to its own copy, so the seeds stay intact. Steps that
// need a byte to work on do nothing when an earlier edit has emptied the input.
std::vector<uint8_t> Mutate(std::vector<uint8_t> in, const std::vector<std::vector<uint8_t>>& seeds) {
    int steps = 1 + static_cast<int>(Below(4));
    for (int s = 0; s < steps; ++s) {
        switch (Below(7)) {
        case 0:
            if (!in.empty()) in[Below(in.size())] ^= static_cast<uint8_t>(1u << Below(8));
            break;
        case 1:
            if (!in.empty()) in[Below(in.size())] = SomeByte();
            break;
        case 2: in.insert(in.begin() + static_cast<long>(Below(in.size() + 1)), SomeByte()); break;
        case 3:
            if (!in.empty()) {
                size_t at = Below(in.size());
                // The run stops at the end of the input: with 10 bytes and at = 7, n is 1 to 3.
                size_t n = 1 + Below(std::min<size_t>(16, in.size() - at));
                in.erase(in.begin() + static_cast<long>(at), in.begin() + static_cast<long>(at + n));
            }
            break;
        case 4:
            if (!in.empty() && in.size() < 65536) {
                size_t at = Below(in.size());
                size_t n = 1 + Below(std::min<size_t>(64, in.size() - at));
                // Copied out first, because a vector can't insert a range of its own elements.
                std::vector<uint8_t> piece(in.begin() + static_cast<long>(at), in.begin() + static_cast<long>(at + n));
                in.insert(in.begin() + static_cast<long>(Below(in.size() + 1)), piece.begin(), piece.end());
            }
            break;
        case 5: {
            const std::vector<uint8_t>& other = seeds[Below(seeds.size())];
            // Joins a front part of this input to a tail of a seed: cut = 4 and from = 2 with a
            // 6-byte seed give 8 bytes.
            size_t cut = Below(in.size() + 1), from = Below(other.size() + 1);
            in.resize(cut);
            in.insert(in.end(), other.begin() + static_cast<long>(from), other.end());
            break;
        }
        case 6: in.resize(Below(in.size() + 1)); break;
        }
    }
    return in;
}

void Run(const std::vector<uint8_t>& input) {
    R.current = input;
    LLVMFuzzerTestOneInput(R.current.data(), R.current.size());
}

// A file that can't be opened gives an empty input.
std::vector<uint8_t> ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
    long runs = 300;
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--runs=", 0) == 0) {
            runs = std::strtol(arg.c_str() + 7, nullptr, 10);
        } else if (arg.rfind("--seed=", 0) == 0) {
            // The low bit is set to keep the state nonzero, so 4 and 5 start the same sequence.
            R.rng = std::strtoull(arg.c_str() + 7, nullptr, 10) | 1;
        } else if (std::filesystem::is_directory(arg)) {
            for (const auto& e : std::filesystem::directory_iterator(arg))
                if (e.is_regular_file()) files.push_back(e.path());
        } else {
            files.push_back(arg);
        }
    }
    // Directory order is unspecified; sorting lets the same --seed pick the same files again.
    std::sort(files.begin(), files.end());
    std::string name = std::filesystem::path(argv[0]).filename().string();
    R.crashPath = "/tmp/zav-fuzz-crash-" + name + ".bin";
    signal(SIGABRT, OnCrash);
    signal(SIGSEGV, OnCrash);

    std::vector<std::vector<uint8_t>> seeds;
    for (const auto& f : files) seeds.push_back(ReadAll(f));
    // Mutate and the loop below index into seeds, so there must be at least one, even if empty.
    if (seeds.empty()) seeds.emplace_back();
    for (const auto& s : seeds) Run(s);
    for (long i = 0; i < runs; ++i) Run(Mutate(seeds[Below(seeds.size())], seeds));
    std::printf("%s: %zu seeds, %ld executions, 0 crashes\n", name.c_str(), seeds.size(),
                static_cast<long>(seeds.size()) + runs);
    return 0;
}
