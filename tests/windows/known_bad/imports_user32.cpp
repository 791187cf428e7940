// Imports a function from user32.dll, which the exe must not.
#include <windows.h>

int main() {
    return MessageBeep(MB_OK) ? 0 : 1;
}
