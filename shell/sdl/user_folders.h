// Where the game keeps the player's files, as the XDG base directories have
// it: the saved machine in $XDG_STATE_HOME/zelvora, the settings in
// $XDG_CONFIG_HOME/zelvora. A variable that is unset, empty or not an
// absolute path is not used; the folder is then the default one under HOME
// (~/.local/state/zelvora, ~/.config/zelvora). A HOME that is not an absolute
// path gives no place either: it would name a folder below wherever the game
// happened to be started.
#pragma once

#include <string>

enum class UserFiles {
  State,   // the saved machine
  Config,  // the settings
};

struct UserFolder {
  std::string path;     // the game's own folder; empty when there is none
  std::string whyNone;  // with an empty path, why, as a message's clause:
                        // "HOME is not an absolute path ('home')"
};

// The one place that decides the folders, from the environment.
UserFolder userFolder(UserFiles kind);
