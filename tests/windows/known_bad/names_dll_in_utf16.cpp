// Names user32.dll only in UTF-16, as a program that loads it at run time
// with LoadLibraryW would.
#include <cwchar>

int main(int argc, char**) {
    const wchar_t* volatile name = L"user32.dll";
    return std::wcslen(name) == static_cast<unsigned>(argc) ? 1 : 0;
}
