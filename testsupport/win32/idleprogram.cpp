// A program that only waits: copied into a folder and started, it stands for a program of the
// product in use. It ends by itself after ten minutes, so a failed test leaves nothing behind.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    Sleep(10 * 60 * 1000);
    return 0;
}
