// Game controllers: shoulder buttons and the d-pad drop coins as the arrows do.
#pragma once
