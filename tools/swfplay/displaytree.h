// Where display objects are on the stage: their stage matrix and bounds, the object under a
// point, and keys that name an object by its chain of depths from the root, so that a choice
// survives the frames that rebuild the display list.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

namespace swf::display {
class DisplayObject;
class Player;
struct Transform;
} // namespace swf::display

namespace swf::render {
class Library;
}

namespace swfplay {

// From the object's own space to the stage, twips.
swf::display::Transform stageTransform(const swf::display::DisplayObject &object);
// The object's bounds on the stage in twips; empty for an object with nothing to show.
QRectF stageBounds(const swf::display::DisplayObject &object);
// The topmost visible object (not a clip: a shape, text, bitmap ... ) whose drawn area holds the
// stage point (twips); nullptr when none does. Masks are never picked.
swf::display::DisplayObject *objectAt(swf::display::Player &player, const swf::render::Library &library,
                                      QPointF stageTwips);

// "" for the root, "/5/3" for the object at depth 3 in the one at depth 5.
QString objectKey(const swf::display::DisplayObject &object);
swf::display::DisplayObject *objectForKey(swf::display::Player &player, const QString &key);

} // namespace swfplay
