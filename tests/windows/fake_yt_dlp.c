/* A yt-dlp.exe for the Windows job test: "--version" prints a version;
   anything else prints the description kept beside it (yt-dlp.json), as
   yt-dlp prints a video's description. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

int main(int argc, char **argv)
{
    if (argc > 1 && strcmp(argv[1], "--version") == 0) {
        puts("2026.12.01");
        return 0;
    }
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
    while (length > 0 && path[length - 1] != L'\\')
        --length;
    wcscpy(path + length, L"yt-dlp.json");
    FILE *description = _wfopen(path, L"rb");
    if (!description) {
        fputs("ERROR: yt-dlp.json is missing\n", stderr);
        return 1;
    }
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, description)) > 0)
        fwrite(buffer, 1, got, stdout);
    fclose(description);
    return 0;
}
