// ludora-command-names NAMES OPERATIONS: writes the bridge's command names, in the dispatcher's
// order, as a JSON list to NAMES, so that the interface's tests compare against the table itself;
// and to OPERATIONS each member-service command's name, method and path, so that the substitute
// service's tests compare its operations against the same table.
#include <fstream>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "service/member_commands.h"
#include "shell/command_dispatcher.h"

namespace {

bool write_json(const char* path, const nlohmann::json& value) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << value.dump(2) << '\n';
  if (!out) std::cerr << "cannot write " << path << '\n';
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: ludora-command-names NAMES OPERATIONS\n";
    return 2;
  }
  nlohmann::json names = nlohmann::json::array();
  for (const auto& command : ludora::command_table()) names.push_back(std::string(command.name));
  nlohmann::json operations = nlohmann::json::array();
  for (const auto& row : ludora::service::member_commands()) {
    operations.push_back(
        {{"name", std::string(row.name)}, {"method", std::string(row.method)}, {"path", std::string(row.path)}});
  }
  return write_json(argv[1], names) && write_json(argv[2], operations) ? 0 : 1;
}
