#include "moviehost/scenebuilder.h"

namespace moviehost {

namespace {

using swf::display::DisplayKind;
using swf::display::DisplayObject;
using swf::display::MovieClip;
using swf::render::DisplayItem;
using swf::render::ItemKind;

QTransform toQ(const swf::display::Transform &t) { return QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty); }

void addDrawing(const MovieClip &, DisplayItem &) {}

void addButtonUpState(const DisplayObject &button, const swf::render::Library &library, DisplayItem &item)
{
    const auto *c = button.character();
    if (!c || !c->button)
        return;
    for (const auto &r : c->button->records) {
        if (!r.stateUp)
            continue;
        const auto kind = library.kindOf(r.characterId);
        if (!kind)
            continue; // sprites inside buttons have no instance of their own here
        DisplayItem child;
        child.kind = *kind;
        child.characterId = r.characterId;
        child.depth = r.depth;
        child.matrix = swf::render::toQTransform(r.matrix);
        child.colorTransform = swf::render::ColorTransform::fromFormat(r.colorTransform);
        item.children.push_back(std::move(child));
    }
}

bool convert(DisplayObject &object, const swf::render::Library &library, DisplayItem &item)
{
    item.depth = static_cast<std::uint16_t>(object.depth());
    item.clipDepth = object.clipDepth();
    item.matrix = toQ(object.transform());
    item.colorTransform = swf::render::ColorTransform::fromFormat(object.colorTransform());
    item.visible = object.visible();
    item.ratio = object.ratio();
    item.characterId = object.characterId();
    switch (object.kind()) {
    case DisplayKind::Shape:
        item.kind = ItemKind::Shape;
        break;
    case DisplayKind::MorphShape:
        item.kind = ItemKind::MorphShape;
        break;
    case DisplayKind::Bitmap:
        item.kind = ItemKind::Bitmap;
        break;
    case DisplayKind::StaticText:
        item.kind = ItemKind::StaticText;
        break;
    case DisplayKind::EditText: {
        auto &field = static_cast<swf::display::EditText &>(object);
        item.kind = ItemKind::EditText;
        const auto *c = object.character();
        if (c && c->editText)
            item.editText = swf::render::EditTextState::initial(*c->editText);
        item.editText.text = field.text();
        item.editText.html = field.html;
        item.editText.border = field.border;
        item.editText.background = field.background;
        auto rgb = [](std::uint32_t v) {
            return swf::format::Rgba{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                                     static_cast<std::uint8_t>(v), 255};
        };
        item.editText.borderColor = rgb(field.borderColor);
        item.editText.backgroundColor = rgb(field.backgroundColor);
        item.editText.scroll = field.scroll;
        item.editText.hscroll = field.hscroll;
        break;
    }
    case DisplayKind::Button:
        if (static_cast<MovieClip &>(object).children().empty()) {
            item.kind = ItemKind::Container;
            addButtonUpState(object, library, item);
            return true;
        }
        [[fallthrough]]; // the up state's characters are its children
    case DisplayKind::MovieClip: {
        item.kind = ItemKind::Container;
        item.characterId = 0;
        auto &clip = static_cast<MovieClip &>(object);
        for (const auto &[depth, child] : clip.children()) {
            if (!child || child->removed())
                continue;
            DisplayItem sub;
            if (convert(*child, library, sub))
                item.children.push_back(std::move(sub));
        }
        addDrawing(clip, item);
        return true;
    }
    case DisplayKind::Video:
        return false;
    }
    if (!library.kindOf(item.characterId))
        return false;
    return true;
}

} // namespace

swf::render::Scene BuildScene(const swf::display::Player &player, const swf::render::Library &library)
{
    swf::render::Scene scene;
    scene.library = &library;
    if (const auto *movie = player.movie())
        scene.frameSize = movie->frameSize;
    scene.background = player.background();
    if (MovieClip *root = player.root()) {
        DisplayItem top;
        if (convert(*root, library, top))
            scene.items = std::move(top.children);
    }
    return scene;
}

} // namespace moviehost

