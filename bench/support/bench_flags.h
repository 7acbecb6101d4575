// A benchmark's own command line: pairs of a flag and its value ("--devices 10000"); a flag
// not listed is passed over, so that Google Benchmark's own flags may stand beside them.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <variant>

namespace zelk::bench {

struct BenchFlag {
    const char* name;
    std::variant<int*, std::string*> value;
};

inline void readFlags(int argc, char** argv, std::initializer_list<BenchFlag> flags) {
    for (int i = 1; i + 1 < argc; i += 2)
        for (const BenchFlag& flag : flags) {
            if (argv[i] != std::string(flag.name)) continue;
            if (auto* number = std::get_if<int*>(&flag.value))
                **number = std::atoi(argv[i + 1]);
            else
                *std::get<std::string*>(flag.value) = argv[i + 1];
        }
}

}  // namespace zelk::bench
