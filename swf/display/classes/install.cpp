// The script classes of the display side, installed when a movie starts.
#include "swf/display/player.h"

namespace swf::display {

void Player::installDisplayClasses() {
    installMovieClipClass();
    installTextFieldClass();
    installTextFormatClass();
    installTextFieldFormats();
    installStyleSheetClass();
    installButtonClass();
    installTextSnapshotClass();
    installColorClass();
    installSoundClass();
    installMediaClasses();
    installStageClass();
    installTimerFunctions();
    installLoadingClasses();
}

} // namespace swf::display
