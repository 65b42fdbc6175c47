// Input files as the bench reads them, and files named as a case-insensitive system finds them.
#include <filesystem>
#include <fstream>

#include "bench/panel/panel.h"
#include "bench/panel/text.h"

namespace bench::panel {

namespace fs = std::filesystem;

bool read_input(const std::string& path, std::string& text, std::string& why) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error || !fs::exists(status)) {
    why = "no such file";
    return false;
  }
  if (fs::is_directory(status)) {
    why = "a directory, not a file";
    return false;
  }
  if (!fs::is_regular_file(status)) {
    why = "not a regular file";
    return false;
  }
  const std::uintmax_t size = fs::file_size(path, error);
  if (error) {
    why = "cannot be read";
    return false;
  }
  if (size > MAX_FILE_SIZE) {
    why = "larger than 64 MiB (" + std::to_string(size) + " bytes): the bench reads none of it";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = "cannot be read";
    return false;
  }
  // At most one byte past the limit: a file that grows while it is read is still refused.
  text.assign(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(size));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (in.peek() != std::char_traits<char>::eof()) {
    why = "grew while it was read";
    return false;
  }
  return true;
}

std::string find_file(const std::string& folder, const std::string& relative) {
  fs::path at = folder.empty() ? fs::path(".") : fs::path(folder);
  std::string_view rest = relative;
  rest = trim(rest);
  // A NUL would end the name where the file system reads it: no file is named so.
  if (rest.empty() || rest.find('\0') != std::string_view::npos) return {};
  while (!rest.empty()) {
    const std::size_t slash = rest.find_first_of("/\\");
    const std::string part(trim(rest.substr(0, slash)));
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      at /= "..";
      continue;
    }
    std::error_code error;
    if (fs::exists(at / part, error)) {
      at /= part;
      continue;
    }
    bool found = false;
    for (fs::directory_iterator it(at, error), end; !error && it != end; it.increment(error)) {
      if (same_letters(it->path().filename().string(), part)) {
        at = it->path();
        found = true;
        break;
      }
    }
    if (!found) return {};
  }
  return at.lexically_normal().string();
}

}  // namespace bench::panel
