// Imports _getpid from msvcrt.dll, which is not on the reviewed list.
#include <process.h>

int main() {
    return _getpid() == 0 ? 1 : 0;
}
