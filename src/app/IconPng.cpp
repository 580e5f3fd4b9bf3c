// Build helper: writes the program's icon as a PNG for installing.
//   orbelin-icon-png SIZE FILE
#include <cstdlib>
#include <iostream>

#include "app/ProgramIcon.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: orbelin-icon-png SIZE FILE\n";
        return 2;
    }
    const int size = std::atoi(argv[1]);
    if (size < 16 || size > 1024 || !orbelin::ProgramIconImage(size).save(argv[2], "PNG")) {
        std::cerr << "orbelin-icon-png: cannot write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
