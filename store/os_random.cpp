#include "store/os_random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

bool osRandomBytes(uint8_t* out, size_t size, std::string& error) {
  size_t done = 0;
  // A bounded number of tries: a read may be cut short by a signal.
  for (int tries = 0; done < size && tries < 64; ++tries) {
    ssize_t got = getrandom(out + done, size - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      error = std::string("getrandom: ") + std::strerror(errno);
      return false;
    }
    done += static_cast<size_t>(got);
  }
  if (done < size) {
    error = "getrandom: too few random bytes";
    return false;
  }
  return true;
}
