// The art manifest: a text file naming every picture and sound of a module.
//
//   # a comment runs from '#' to the end of the line (outside quotes)
//   colour cream 236 228 204          a named colour (red, green, blue 0..255)
//   picture 1400 face 300x300         an entry: id, kind, size [bits 8] [like ID]
//     centre 150 150                  its lines, indented: a key and its arguments
//   sound 10 click                    a sound entry, with its own lines
//
// An entry starts in the first column; every indented line belongs to the entry above it. `like
// ID` copies the lines of an earlier entry of the same kind; the painter of the kind says which
// keys a new line replaces and which it adds to.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace art {

struct Location {
  std::string file;
  int line = 0;
};

// Every mistake in a manifest is reported as "FILE:LINE: message".
class ManifestError : public std::runtime_error {
 public:
  ManifestError(const Location& where, const std::string& message)
      : std::runtime_error(where.file + ":" + std::to_string(where.line) + ": " + message) {}
};

struct Colour {
  double red = 0;  // 0..1
  double green = 0;
  double blue = 0;
};

struct Token {
  std::string text;
  bool quoted = false;
};

struct Line {
  Location where;
  std::string key;
  std::vector<Token> args;
};

enum class EntryType { picture, sound };

struct Entry {
  Location where;
  EntryType type = EntryType::picture;
  int id = 0;
  std::string kind;
  int width = 0;  // pictures only
  int height = 0;
  int bits = 24;
  std::vector<Line> lines;
};

struct Manifest {
  std::map<std::string, Colour> colours;
  std::vector<Entry> entries;
};

// `replaces(kind, key)`: whether a line with `key` in an entry of `kind` made with `like` takes
// the place of the copied lines with that key (otherwise it is added after them).
using ReplacePolicy = bool (*)(std::string_view kind, std::string_view key);

Manifest parse_manifest(std::string_view text, const std::string& file, ReplacePolicy replaces);
// Adds a file's colours and entries to what earlier files gave: a module's art may be written in
// several files, read in order, each seeing the colours and entries of those before it.
void parse_manifest_into(Manifest& manifest, std::string_view text, const std::string& file,
                         ReplacePolicy replaces);
Manifest read_manifest(const std::string& path, ReplacePolicy replaces);
Manifest read_manifests(const std::vector<std::string>& paths, ReplacePolicy replaces);

}  // namespace art
