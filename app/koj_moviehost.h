#pragma once

#include <QWidget>

// The movie player control that ShockwaveFlash1 is. Until the movie player control is built, an
// 800 x 600 black widget stands in its place; this alias and CreateMoviePlayer are the one seam to swap.
using TMoviePlayer = QWidget;

// Makes ShockwaveFlash1 on `parent` (Panel10), 800 x 600 at its top left, arrow cursor.
TMoviePlayer *CreateMoviePlayer(QWidget *parent);
