// A stand-in for an outside program (youtube-dl, FFmpeg), the same on every
// system: a copy of it runs the steps it carries at its own end (a program
// that is downloaded brings its behaviour along), else those written beside
// it, in "<its path without .exe>.steps" (FakeProgram.h writes both). One step per
// line, its fields separated by tabs, texts with backslash escapes:
//   out <text>              err <text>            write <file> <text>
//   append <file> <text>    sleep <seconds>       exit <code>
//   repeat-out <count> <text>                     fill-last <bytes>
//   child <seconds> <pid file>  (a copy of this program that only waits)
//   when-first <value> ... end  (the steps between, only for that first argument)
//   when-any <value> ... end  (only when one of the arguments is the value)
//   when-last-ends <text> ... end  (only when the last argument ends with the text)
// Texts take \n \r \t \0 \xHH and \\. In texts and file names: ${pid} ${argc} ${1}..${9} ${last} ${args} (each
// argument and a line break) ${cwd}.
#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#else
#include <spawn.h>
#include <unistd.h>
extern char **environ;
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

std::filesystem::path OwnPath()
{
#ifdef _WIN32
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
#else
    return std::filesystem::read_symlink("/proc/self/exe");
#endif
}

// The steps at the program's own end: the text, then "fake-steps " and its
// length in 12 digits and a line break (FakeProgram::Bytes); empty without.
std::string CarriedSteps(const std::filesystem::path &self)
{
    static const std::string Marker = "fake-steps ";
    const std::streamoff trailerSize = static_cast<std::streamoff>(Marker.size()) + 13;
    std::ifstream file(self, std::ios::binary | std::ios::ate);
    const std::streamoff size = file ? static_cast<std::streamoff>(file.tellg()) : 0;
    if (size < trailerSize)
        return {};
    std::string trailer(static_cast<std::size_t>(trailerSize), '\0');
    file.seekg(size - trailerSize);
    file.read(trailer.data(), trailerSize);
    if (trailer.compare(0, Marker.size(), Marker) != 0)
        return {};
    const std::streamoff length = std::atoll(trailer.c_str() + Marker.size());
    if (length <= 0 || length > size - trailerSize)
        return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    file.seekg(size - trailerSize - length);
    file.read(text.data(), length);
    return text;
}

long OwnId()
{
#ifdef _WIN32
    return static_cast<long>(GetCurrentProcessId());
#else
    return static_cast<long>(getpid());
#endif
}

std::filesystem::path Utf8Path(const std::string &text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The arguments as UTF-8 (on Windows, main's are in the ANSI code page).
std::vector<std::string> Arguments(int argc, char **argv)
{
#ifdef _WIN32
    (void)argc;
    (void)argv;
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string utf8(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, utf8.data(), size, nullptr, nullptr);
        arguments.push_back(utf8);
    }
    LocalFree(wide);
    return arguments;
#else
    return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

std::vector<std::string> Split(const std::string &line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    return fields;
}

std::string Unescape(const std::string &text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        if (c == 'n')
            out += '\n';
        else if (c == 'r')
            out += '\r';
        else if (c == 't')
            out += '\t';
        else if (c == '0')
            out += '\0';
        else if (c == 'x' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else
            out += c;
    }
    return out;
}

class Runner {
public:
    explicit Runner(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

    std::string Expand(const std::string &text) const
    {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const std::size_t close = text.find('}', i);
            if (text.compare(i, 2, "${") != 0 || close == std::string::npos) {
                out += text[i];
                continue;
            }
            out += Variable(text.substr(i + 2, close - i - 2));
            i = close;
        }
        return out;
    }

    // The exit code once the steps are done.
    int Run(const std::vector<std::vector<std::string>> &steps)
    {
        bool skipping = false;
        for (const auto &step : steps) {
            if (step.empty())
                continue;
            const std::string &name = step[0];
            const auto field = [&step, this](std::size_t index) {
                return index < step.size() ? Expand(Unescape(step[index])) : std::string();
            };
            if (name == "end") {
                skipping = false;
            } else if (skipping) {
                continue;
            } else if (name == "when-first") {
                skipping = arguments_.empty() || arguments_[0] != field(1);
            } else if (name == "when-any") {
                skipping = std::find(arguments_.begin(), arguments_.end(), field(1)) == arguments_.end();
            } else if (name == "when-last-ends") {
                const std::string end = field(1);
                skipping = arguments_.empty() || arguments_.back().size() < end.size()
                    || arguments_.back().compare(arguments_.back().size() - end.size(), end.size(), end) != 0;
            } else if (name == "out" || name == "err") {
                std::FILE *stream = name == "out" ? stdout : stderr;
                const std::string text = field(1);
                std::fwrite(text.data(), 1, text.size(), stream);
                std::fflush(stream);
            } else if (name == "repeat-out") {
                const long long count = std::atoll(field(1).c_str());
                const std::string text = field(2);
                for (long long i = 0; i < count; ++i)
                    std::fwrite(text.data(), 1, text.size(), stdout);
                std::fflush(stdout);
            } else if (name == "write" || name == "append") {
                std::ofstream file(Utf8Path(field(1)),
                                   std::ios::binary | (name == "write" ? std::ios::trunc : std::ios::app));
                file << field(2);
            } else if (name == "sleep") {
                std::this_thread::sleep_for(std::chrono::duration<double>(std::atof(field(1).c_str())));
            } else if (name == "exit") {
                return std::atoi(field(1).c_str());
            } else if (name == "fill-last" && !arguments_.empty()) {
                std::ofstream file(Utf8Path(arguments_.back()), std::ios::binary | std::ios::trunc);
                const std::string zeros(static_cast<std::size_t>(std::atoll(field(1).c_str())), '\0');
                file << zeros;
            } else if (name == "child") {
                std::ofstream(Utf8Path(field(2))) << StartWaitingCopy(field(1)) << '\n';
            }
        }
        return 0;
    }

private:
    std::string Variable(const std::string &name) const
    {
        if (name == "pid")
            return std::to_string(OwnId());
        if (name == "argc")
            return std::to_string(arguments_.size());
        if (name == "last")
            return arguments_.empty() ? std::string() : arguments_.back();
        if (name == "cwd") {
            const std::u8string cwd = std::filesystem::current_path().u8string();
            return std::string(cwd.begin(), cwd.end());
        }
        if (name == "args") {
            std::string all;
            for (const std::string &argument : arguments_)
                all += argument + '\n';
            return all;
        }
        const std::size_t index = static_cast<std::size_t>(std::atoi(name.c_str()));
        return index >= 1 && index <= arguments_.size() ? arguments_[index - 1] : std::string();
    }

    // A copy of this program that waits, as a program's own child would; its id.
    static long StartWaitingCopy(const std::string &seconds)
    {
#ifdef _WIN32
        std::wstring command =
            L"\"" + OwnPath().wstring() + L"\" --fake-wait " + std::wstring(seconds.begin(), seconds.end());
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
            return 0;
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return static_cast<long>(process.dwProcessId);
#else
        const std::string self = OwnPath().string();
        std::vector<char *> argv{const_cast<char *>(self.c_str()), const_cast<char *>("--fake-wait"),
                                 const_cast<char *>(seconds.c_str()), nullptr};
        pid_t child = 0;
        return posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), environ) == 0 ? child : 0;
#endif
    }

    std::vector<std::string> arguments_;
};

} // namespace

int main(int argc, char **argv)
{
#ifdef _WIN32
    // Bytes as written: no line break becomes CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    if (argc == 3 && std::string(argv[1]) == "--fake-wait") {
        std::this_thread::sleep_for(std::chrono::duration<double>(std::atof(argv[2])));
        return 0;
    }
    std::string text = CarriedSteps(OwnPath());
    if (text.empty()) {
        std::filesystem::path beside = OwnPath();
        if (beside.extension() == ".exe")
            beside.replace_extension();
        beside += ".steps";
        std::ifstream file(beside, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "ERROR: the fake program has no steps beside it\n");
            return 97;
        }
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    std::vector<std::vector<std::string>> parsed;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        parsed.push_back(Split(line));
    return Runner(Arguments(argc, argv)).Run(parsed);
}
