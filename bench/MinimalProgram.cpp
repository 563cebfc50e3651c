// The least a C++ program does to print a version line: the floor that
// animidx-cli --version is measured against. It is linked as animidx-cli is,
// so the system's C++ runtime is loaded; the string makes it needed even
// where the linker drops libraries no symbol is taken from.
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    const std::string line = std::string(argc > 0 ? argv[0] : "minimal_program") + " 1.0\n";
    return std::fputs(line.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
}
