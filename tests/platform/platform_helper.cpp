// A small program for the platform layer's tests.
//   platform_helper sleep <seconds>
//   platform_helper spawn <pid file>     starts "sleep 60" of itself, writes its id, sleeps
//   platform_helper append <file>        appends a line every 10 ms for a second
//   platform_helper version <file>       prints the file's version (on POSIX this
//                                        also links the stamp into the helper)
#include "ChildProcess.h"
#include "platform/PlatformFiles.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char *argv[])
{
    if (argc < 3)
        return 2;
    const std::string mode = argv[1];
    if (mode == "sleep") {
        std::this_thread::sleep_for(std::chrono::seconds(std::stoi(argv[2])));
        return 0;
    }
    if (mode == "spawn") {
        const std::int64_t grandchild = childprocess::Start(childprocess::OwnProgram(), {"sleep", "60"}, false);
        {
            std::ofstream(std::string(argv[2]) + ".new") << grandchild;
        }
        std::rename((std::string(argv[2]) + ".new").c_str(), argv[2]);
        std::this_thread::sleep_for(std::chrono::seconds(60));
        return 0;
    }
    if (mode == "version") {
        std::printf("%s\n", platform::FileVersion(argv[2]).c_str());
        return 0;
    }
    if (mode == "append") {
        std::FILE *file = std::fopen(argv[2], "ab");
        if (!file)
            return 1;
        for (int line = 0; line < 100; ++line) {
            std::fprintf(file, "line %03d\n", line);
            std::fflush(file);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::fclose(file);
        return 0;
    }
    return 2;
}
