// Holds 1.5 MB of data, more than the exe may weigh.
namespace {
char padding[1500000] = {1};
}

int main(int argc, char**) {
    return padding[argc] == 0 ? 0 : 1;
}
