// Writes the roads' program images (UserRoad::ProgramImages) into a folder:
// write_road_programs <folder>. The build runs it for build/bin/programs.
#include <exception>
#include <filesystem>
#include <iostream>

#include "qx_testing/temporary_folder.h"
#include "user_road/road_programs.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: write_road_programs <folder>\n";
        return 2;
    }
    try {
        std::filesystem::create_directories(argv[1]);
        for (const auto& [name, image] : UserRoad::ProgramImages()) {
            QxTesting::WriteFile(std::filesystem::path(argv[1]) / name, image);
        }
    } catch (const std::exception& failure) {
        std::cerr << "write_road_programs: " << failure.what() << "\n";
        return 1;
    }
    return 0;
}
