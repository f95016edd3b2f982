// orvex-demo-library FOLDER: writes the demo sound library into FOLDER, from nothing but code.

#include "tools/demolibrary/DemoLibrary.h"

#include <filesystem>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: orvex-demo-library FOLDER\n";
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    if (error) {
        std::cerr << "orvex-demo-library: cannot make " << argv[1] << ": " << error.message()
                  << "\n";
        return 1;
    }
    return demolibrary::WriteDemoLibrary(argv[1], std::cout, std::cerr) ? 0 : 1;
}
