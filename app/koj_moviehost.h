#pragma once

#include "moviehost/tshockwaveflash.h"

// The movie player control that ShockwaveFlash1 is.
using TMoviePlayer = TShockwaveFlash;

// Makes ShockwaveFlash1 on `parent` (Panel10), 800 x 600 at its top left, arrow cursor.
TMoviePlayer *CreateMoviePlayer(QWidget *parent);
