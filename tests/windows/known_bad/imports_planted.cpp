// Imports planted_function from planted.dll, through the import library it
// is linked with: by ordinal, or delay-loaded.
extern "C" __declspec(dllimport) int planted_function();

int main() {
    return planted_function();
}
