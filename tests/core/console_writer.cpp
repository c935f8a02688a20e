// Writes "abc", a zero byte and "def" to its standard output, waits until the
// file its argument names exists (the reader's sign that it has taken those
// bytes), then writes "ghi": two writes that never arrive in one read.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char *argv[])
{
    if (argc < 2)
        return 2;
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::fwrite("abc\0def", 1, 7, stdout);
    std::fflush(stdout);
    for (int waited = 0; !std::filesystem::exists(argv[1]); waited += 10) {
        if (waited > 60000)
            return 3;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::fwrite("ghi", 1, 3, stdout);
    std::fflush(stdout);
    return 0;
}
