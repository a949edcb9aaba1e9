// Random bytes from the operating system's generator (getrandom), for the
// players' tokens. Nothing else in the store speaks to the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Fills `size` bytes at `out`. False with `error` when the system gives none.
bool osRandomBytes(uint8_t* out, size_t size, std::string& error);
