#pragma once
// The main() of a fuzz target built without libFuzzer: replays the saved inputs
// named on the command line, or with `--smoke N` runs N inputs from the target's
// own deterministic generator, so that ctest exercises the target's checks with
// any compiler.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace orbelin::fuzz {

using TInputGenerator = std::string (*)(std::mt19937& rng);

inline int ReplayMain(int argc, char** argv, const char* name, TInputGenerator generate) {
    const auto run = [](const std::string& input) {
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    };
    if (argc >= 2 && std::strcmp(argv[1], "--smoke") == 0) {
        const long runs = argc >= 3 ? std::strtol(argv[2], nullptr, 10) : 20000;
        std::mt19937 rng(1);
        for (long i = 0; i < runs; ++i) run(generate(rng));
        std::printf("%ld generated inputs passed\n", runs);
        return 0;
    }
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s: cannot open %s\n", name, argv[i]);
            return 2;
        }
        run(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    return 0;
}

}  // namespace orbelin::fuzz
