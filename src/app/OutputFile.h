// Files the program writes on request (a screenshot, a recording): told apart from the stored
// progress, and written whole or not at all.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace gym {

// Whether `output` names `file`, by any path (relative, through a link, a second name of the
// same file).
bool NamesFile(const std::filesystem::path& output, const std::filesystem::path& file);

// Whether `output` names the stored-progress file `store` or one of its journal files. Checked
// before anything is written, so that an output never destroys the player's progress.
bool NamesStoredProgress(const std::filesystem::path& output, const std::filesystem::path& store);

// Whether `output` names a damaged store the game moved aside beside `store`
// (`NAME.damaged-N` or one of its journal files): the player's old progress, kept for rescue.
bool NamesKeptAsideStore(const std::filesystem::path& output, const std::filesystem::path& store);

// Writes `bytes` to `path` whole or not at all: into a new file beside it, renamed into place
// once every byte is written and the file closed, so that a full disk leaves the old file (or
// none) instead of a cut one. A device or a pipe (/dev/stdout) is written directly; a folder
// is refused. False with `error` naming the path and the reason.
bool WriteOutputFile(const std::filesystem::path& path, std::string_view bytes, std::string& error);

} // namespace gym
