// The player's token at a shared cabinet's server: the server gives a new
// player one in its welcome, and a returning player sends it to get the same
// medals back. One file per server (host and port) in the state folder,
// readable by the player alone (mode 0600), replaced whole or not at all.
#pragma once

#include <string>

// <state folder>/cabinet-tokens/<host>_<port>; empty without a state folder.
// Characters of the host a file name should not hold become '_'.
std::string cabinetTokenPath(const std::string& host, const std::string& port);

// The token kept at `path`; empty when there is none or the file does not
// hold one (a token is one line of letters, digits, '-' and '_', 16 to 256
// characters).
std::string readCabinetToken(const std::string& path);

// Writes `token` to `path` (making its folder, mode 0700) through a
// temporary file of mode 0600 that is synced and renamed over it. False with
// a one-line `error` naming the file when it can't.
bool writeCabinetToken(const std::string& path, const std::string& token, std::string& error);
