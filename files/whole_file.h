// Files a run writes at its end, written whole or not at all, and the check
// that one can be written, made before a long run instead of after it.
#pragma once

#include <string>
#include <string_view>

// Writes `bytes` to `path` through a temporary file beside it (the name, then
// ".tmp" and the process id) that is renamed over `path` once it is whole. A
// write that fails removes the temporary file and leaves `path` as it was. A
// path that names a device or a pipe (/dev/stdout) is written straight to, as
// there is no file to replace; a symbolic link is followed to what it names.
// False with `error` ("PATH: cannot write: REASON") when it can't.
bool writeWholeFile(const std::string& path, std::string_view bytes, std::string& error);

// Whether writeWholeFile(path, ...) can be done now: `path` is not a folder
// and a file can be made beside it (a device or a pipe: it opens for
// writing). Leaves nothing behind. False with `error` as writeWholeFile's.
bool checkWritableFile(const std::string& path, std::string& error);
