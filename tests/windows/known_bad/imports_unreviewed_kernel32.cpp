// Imports GetTickCount from kernel32.dll, which is not on the reviewed list.
#include <windows.h>

int main() {
    return GetTickCount() == 0 ? 1 : 0;
}
