// zelvora-cabinet: the shared cabinet's server (see --help).
#include "server/cabinet_server.h"
#include "server/settings.h"

int main(int argc, char** argv) {
  ServerSettings settings;
  if (const int status = parseServerSettings(argc, argv, settings); status != 0)
    return status < 0 ? 0 : status;
  return serveCabinets(settings);
}
