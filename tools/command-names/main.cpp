// ludora-command-names OUTPUT: writes the bridge's command names, in the dispatcher's order, as
// a JSON list, so that the interface's tests compare against the table itself.
#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

#include "shell/command_dispatcher.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: ludora-command-names OUTPUT\n";
    return 2;
  }
  nlohmann::json names = nlohmann::json::array();
  for (const auto& command : ludora::command_table()) names.push_back(std::string(command.name));
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << names.dump(2) << '\n';
  if (!out) {
    std::cerr << "cannot write " << argv[1] << '\n';
    return 1;
  }
  return 0;
}
