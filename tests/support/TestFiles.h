// Whole-file reads and writes and folder listings for tests.
#pragma once

#include <string>
#include <vector>

bool file_exists(const std::string& path);
// Waits until `path` exists (another process makes it); false after `seconds`.
bool wait_for_file(const std::string& path, double seconds = 20);
// The file's bytes; empty when it cannot be read.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
// The names in the folder, sorted; empty when it cannot be read.
std::vector<std::string> list_folder(const std::string& path);
