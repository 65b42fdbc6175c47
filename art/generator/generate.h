// One run of the generator: every picture and sound of a manifest into a directory, with the
// listing that the module's build embeds them from.
#pragma once

#include <string>
#include <vector>

namespace art {

// Listing lines: "BITMAP <id> <id>.bmp" and "WAVE <id> <id>.wav", in manifest order, paths
// relative to the listing's directory.
inline constexpr const char* LISTING = "resources.txt";

// Throws ManifestError for a bad manifest and std::runtime_error when a file cannot be written.
void generate(const std::string& manifest_path, const std::string& output_dir);
// A module's manifest in several files, read in order as one.
void generate(const std::vector<std::string>& manifest_paths, const std::string& output_dir);

}  // namespace art
