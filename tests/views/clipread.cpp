// A second process for the window tests: writes the CF_TEXT of the clipboard
// byte for byte to the file named by its argument. Exit status 0 with text,
// 1 without text, 2 for a wrong command line or an unwritable file.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc != 2) return 2;
    FILE *out = fopen(argv[1], "wb");
    if (!out) return 2;
    int status = 1;
    if (OpenClipboard(nullptr)) {
        HANDLE h = GetClipboardData(CF_TEXT);
        const char *text = h ? (const char *)GlobalLock(h) : nullptr;
        if (text) {
            fwrite(text, 1, strlen(text), out);
            GlobalUnlock(h);
            status = 0;
        }
        CloseClipboard();
    }
    if (fclose(out) != 0) return 2;
    return status;
}
