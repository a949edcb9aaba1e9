// The how-to-play panel drawn over the machine with the game's own sprites.
#pragma once
