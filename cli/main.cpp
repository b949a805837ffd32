#include <iostream>

#include "cli/command_line.h"

int main(int argc, char** argv) { return zuzuviz::cli::RunTool(argc, argv, std::cout, std::cerr); }
