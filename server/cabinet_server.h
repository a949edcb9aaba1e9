// The cabinet server: many cabinets in one process on one thread of Boost.Asio
// (the medal store on a thread of its own). For each cabinet the server is
// the clock: every tick it applies the inputs that arrived since the last one
// in their order, runs the machine undrawn, records the tick and sends its
// inputs to every client (server/protocol/cabinet_protocol.h).
#pragma once

#include "server/settings.h"

// Opens the store, resumes every cabinet of the list (STATE/cabinets) from
// its last commit, makes new ones up to the setting, binds, prints
// "listening ADDR PORT" and a "cabinet CODE" line for each cabinet, and
// serves until SIGINT or SIGTERM; then commits every cabinet, ends the play
// records and prints each cabinet's figures. Returns the exit status (1 with
// a message when it can't start).
int serveCabinets(const ServerSettings& settings);
