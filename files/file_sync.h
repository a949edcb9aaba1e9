// Putting what a program wrote on the disk before it goes on (a file's
// bytes, then the rename that puts the file in place), and the number that
// names a temporary file as this process's own.
#pragma once

#include <cstdio>
#include <string>

// This process's id.
int currentProcessId();

// Puts the bytes written to `file`, already flushed from its buffer, on the
// disk (fsync; _commit on Windows). False with errno set when it can't.
bool syncFileToDisk(std::FILE* file);

// Puts the entries of `folder` ("" is the working folder), a rename in it
// among them, on the disk. Where folders cannot be synced (Windows) the
// rename is already as safe as it gets, and nothing is done.
void syncFolderToDisk(const std::string& folder);
