// Writes the interactive test movie to a file, to try swfplay's stage view by hand:
//   write_interactive_movie OUT.swf && swfplay OUT.swf
#include "fixtures/interactive_movie.h"

#include <fstream>
#include <iostream>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::cerr << "usage: write_interactive_movie OUT.swf\n";
        return 2;
    }
    const std::vector<std::uint8_t> bytes = fixtures::interactiveMovie();
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    return out ? 0 : 1;
}
