/*
 * Reads manifest text into colours and entries, line by line. Each line is split into tokens; its
 * first column and first word then decide whether it defines a colour, opens an entry or adds to
 * the open one. Several files share one Manifest, so order matters: `like` finds entries that came
 * earlier, in the same file or a previous one. The first mistake throws ManifestError and parsing
 * stops there.
 */
#include "manifest.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

namespace art {
namespace {

// Blanks, '#' and quotes end a bare word, so ab"c" gives two tokens, ab and a quoted c. An empty
// or comment-only line gives no tokens.
std::vector<Token> tokenize(std::string_view text, const Location& where) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      Token token{"", true};
      for (++i;; ++i) {
        if (i >= text.size()) throw ManifestError(where, "unterminated quote");
        if (text[i] == '"') break;
        // A backslash makes the next character literal, so \" puts a quote into the text instead
        // of ending it, and \n yields a plain n.
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        token.text += text[i];
      }
      ++i;
      tokens.push_back(std::move(token));
    } else {
      const std::size_t start = i;
      while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' &&
             text[i] != '#' && text[i] != '"') {
        ++i;
      }
      tokens.push_back({std::string(text.substr(start, i - start)), false});
    }
  }
  return tokens;
}

// The whole token must be a number: 12px stops short of the end, and +5, an empty text or a value
// beyond int fails in from_chars. Quoted digits are refused too.
int parse_int(const Token& token, const Location& where, const char* what) {
  int value = 0;
  const char* end = token.text.data() + token.text.size();
  const auto [at, error] = std::from_chars(token.text.data(), end, value);
  if (token.quoted || error != std::errc() || at != end) {
    throw ManifestError(where, std::string("expected ") + what + ", got '" + token.text + "'");
  }
  return value;
}

void parse_size(const Token& token, const Location& where, Entry& entry) {
  // Splits at the first x: 300x200 gives 300 and 200, while in 3x4x5 the rest, 4x5, fails as a
  // height.
  const std::size_t x = token.text.find('x');
  if (token.quoted || x == std::string::npos) {
    throw ManifestError(where, "expected a size WIDTHxHEIGHT, got '" + token.text + "'");
  }
  entry.width = parse_int({token.text.substr(0, x), false}, where, "a width");
  entry.height = parse_int({token.text.substr(x + 1), false}, where, "a height");
  if (entry.width < 1 || entry.height < 1 || entry.width > 4096 || entry.height > 4096) {
    throw ManifestError(where, "picture size " + token.text + " out of range");
  }
}

void parse_colour(const std::vector<Token>& tokens, const Location& where, Manifest& manifest) {
  if (tokens.size() != 5 || tokens[1].quoted) {
    throw ManifestError(where, "expected: colour NAME RED GREEN BLUE");
  }
  int rgb[3];
  for (int i = 0; i < 3; ++i) {
    rgb[i] = parse_int(tokens[static_cast<std::size_t>(i) + 2], where, "a colour channel 0..255");
    if (rgb[i] < 0 || rgb[i] > 255) throw ManifestError(where, "colour channel out of 0..255");
  }
  if (rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0) {
    throw ManifestError(where, "pure black is the transparent colour; paint dark as 8 8 8");
  }
  // Channels are scaled to 0..1, so 255 becomes 1.0 and 51 becomes 0.2. Defining a name again
  // overwrites the earlier colour.
  manifest.colours[tokens[1].text] = {rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0};
}

}  // namespace

Manifest parse_manifest(std::string_view text, const std::string& file, ReplacePolicy replaces) {
  Manifest manifest;
  parse_manifest_into(manifest, text, file, replaces);
  return manifest;
}

void parse_manifest_into(Manifest& manifest, std::string_view text, const std::string& file,
                         ReplacePolicy replaces) {
  // Entries of the files read before are known by id, for `like` and for doubled ids.
  std::map<std::pair<EntryType, int>, std::size_t> index;
  // The key pairs type with id, so picture 10 and sound 10 can coexist.
  for (std::size_t i = 0; i < manifest.entries.size(); ++i) {
    index.emplace(std::pair{manifest.entries[i].type, manifest.entries[i].id}, i);
  }
  // Starts null for each file, so an indented line cannot continue the last entry of the previous
  // file.
  Entry* current = nullptr;
  int number = 0;
  std::size_t start = 0;
  // With <=, text ending in a newline gives one last empty line, which is skipped; start then
  // passes size() and the loop ends.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view raw = text.substr(start, end - start);
    start = end + 1;
    ++number;
    const Location where{file, number};
    std::vector<Token> tokens = tokenize(raw, where);
    if (tokens.empty()) continue;

    // Tokens were found, so raw has at least one character. Blank and comment lines were skipped
    // above and do not close the entry.
    const bool indented = raw[0] == ' ' || raw[0] == '\t';
    if (indented) {
      if (current == nullptr) throw ManifestError(where, "indented line outside an entry");
      Line line{where, tokens[0].text, {tokens.begin() + 1, tokens.end()}};
      if (tokens[0].quoted) throw ManifestError(where, "a line starts with a key, not a text");
      if (replaces(current->kind, line.key)) {
        // Drops the lines copied by `like` and also those this entry gave itself under the key, so
        // the last one stands.
        std::erase_if(current->lines, [&](const Line& l) { return l.key == line.key; });
      }
      current->lines.push_back(std::move(line));
      continue;
    }

    const std::string& head = tokens[0].text;
    if (head == "colour") {
      parse_colour(tokens, where, manifest);
      // Closes the entry above: an indented line straight after a colour is an error.
      current = nullptr;
      continue;
    }
    if (head != "picture" && head != "sound") {
      throw ManifestError(where, "expected 'picture', 'sound' or 'colour', got '" + head + "'");
    }
    Entry entry;
    entry.where = where;
    entry.type = head == "picture" ? EntryType::picture : EntryType::sound;
    if (tokens.size() < 3) throw ManifestError(where, "expected: " + head + " ID KIND ...");
    entry.id = parse_int(tokens[1], where, "a numeric id");
    if (entry.id < 0 || entry.id > 65535) throw ManifestError(where, "id out of 0..65535");
    entry.kind = tokens[2].text;
    std::size_t next = 3;
    if (entry.type == EntryType::picture) {
      if (tokens.size() < 4) throw ManifestError(where, "expected: picture ID KIND WIDTHxHEIGHT");
      parse_size(tokens[3], where, entry);
      next = 4;
    }
    for (; next < tokens.size(); ++next) {
      const std::string& word = tokens[next].text;
      if (next + 1 >= tokens.size()) throw ManifestError(where, "'" + word + "' needs a value");
      if (entry.type == EntryType::picture && word == "bits") {
        entry.bits = parse_int(tokens[++next], where, "8 or 24 bits");
        if (entry.bits != 8 && entry.bits != 24) throw ManifestError(where, "bits must be 8 or 24");
      } else if (word == "like") {
        const int other = parse_int(tokens[++next], where, "the id of an earlier entry");
        const auto found = index.find({entry.type, other});
        if (found == index.end()) {
          throw ManifestError(where, "'like " + std::to_string(other) + "': no earlier entry");
        }
        const Entry& model = manifest.entries[found->second];
        if (model.kind != entry.kind) {
          throw ManifestError(where, "'like " + std::to_string(other) + "' is a " + model.kind +
                                         ", not a " + entry.kind);
        }
        // Copies the lines alone; size and bits come from the new entry's own head line. Each
        // copied line keeps its old location.
        entry.lines = model.lines;
      } else {
        throw ManifestError(where, "unexpected '" + word + "'");
      }
    }
    // The size before push_back is the position the entry is about to take. Registering it after
    // the options are read means an entry cannot be `like` itself.
    if (!index.emplace(std::pair{entry.type, entry.id}, manifest.entries.size()).second) {
      throw ManifestError(where, head + " " + std::to_string(entry.id) + " is already defined");
    }
    manifest.entries.push_back(std::move(entry));
    // push_back may move the vector's storage, so the pointer is taken anew after each one.
    current = &manifest.entries.back();
  }
}

Manifest read_manifest(const std::string& path, ReplacePolicy replaces) {
  return read_manifests({path}, replaces);
}

Manifest read_manifests(const std::vector<std::string>& paths, ReplacePolicy replaces) {
  Manifest manifest;
  for (const std::string& path : paths) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ManifestError({path, 0}, "cannot read the manifest");
    std::ostringstream text;
    text << in.rdbuf();
    parse_manifest_into(manifest, text.str(), path, replaces);
  }
  return manifest;
}

}  // namespace art
