// Draws the pictures of the sample lessons: four photograph-like scenes (JPEG, with film grain, so
// they weigh what real photographs do) and two small cut-out pictures (PNG with transparency).
// Deterministic: the same files on every run.
#include <QCoreApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <random>

namespace {

// Each photograph-like scene is drawn at this size: sky(), the road, the grass and the table all
// fill rows against kWidth and kHeight.
constexpr int kWidth = 700, kHeight = 430;

// Film grain and a soft vignette, as a camera leaves them.
void develop(QImage &img, unsigned seed, int grain) {
    // A fixed seed for each picture makes the grain repeat exactly on every run.
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, grain);
    // rmax is the distance from the centre to a corner, so the normalised radius runs from 0 at
    // the centre to 1 at the corners.
    const double cx = img.width() / 2.0, cy = img.height() / 2.0, rmax = std::hypot(cx, cy);
    for (int y = 0; y < img.height(); ++y) {
        // Format_RGB32 stores one QRgb per pixel, so a scan line can be walked as a QRgb array;
        // canvas() gives every developed scene that format.
        auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // Vignette factor: 1 at the centre, falling quadratically to 0.72 at the corners;
            // halfway out (r/rmax = 0.5) it is 1 − 0.28·0.25 = 0.93.
            double v = 1 - 0.28 * std::pow(std::hypot(x - cx, y - cy) / rmax, 2);
            // One sample is shared by all three channels and gives brightness grain; each channel
            // then adds half-strength noise of its own, which gives colour speckle.
            double n = noise(rng);
            auto ch = [&](int c) {
                // Clamped because the vignette and the noise can push a channel below 0 or above
                // 255.
                return std::clamp(static_cast<int>(c * v + n + noise(rng) * 0.5), 0, 255);
            };
            row[x] = qRgb(ch(qRed(row[x])), ch(qGreen(row[x])), ch(qBlue(row[x])));
        }
    }
}

// A white canvas for the four scenes, in the one-QRgb-per-pixel format that develop() walks.
QImage canvas() {
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// A vertical gradient from top at y = 0 to bottom at the horizon, filling the full width above it.
void sky(QPainter &p, QColor top, QColor bottom, int horizon) {
    QLinearGradient g(0, 0, 0, horizon);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(0, 0, kWidth, horizon, g);
}

// An isometric cube with its top at (x, y).
void cube(QPainter &p, double x, double y, double s, QColor c) {
    // The top face is a diamond s wide on each side of x and s tall; the side faces hang s below
    // it, so the cube spans x − s to x + s and y to y + 2s.
    QPolygonF top{{x, y}, {x + s, y + s / 2}, {x, y + s}, {x - s, y + s / 2}};
    QPolygonF left{{x - s, y + s / 2}, {x, y + s}, {x, y + 2 * s}, {x - s, y + 1.5 * s}};
    QPolygonF right{{x, y + s}, {x + s, y + s / 2}, {x + s, y + 1.5 * s}, {x, y + 2 * s}};
    // All three faces come from one colour: a darker outline, a lighter top, plain left and darker
    // right, so the right side reads as shaded.
    p.setPen(QPen(c.darker(180), 2));
    p.setBrush(c.lighter(125));
    p.drawPolygon(top);
    p.setBrush(c);
    p.drawPolygon(left);
    p.setBrush(c.darker(130));
    p.drawPolygon(right);
}

// The wall fills the rows above y = 260 and the table fills the rows below it.
QImage blocks() {
    QImage img = canvas();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient wall(0, 0, 0, 260);
    wall.setColorAt(0, QColor(236, 228, 214));
    wall.setColorAt(1, QColor(214, 204, 188));
    p.fillRect(0, 0, kWidth, 260, wall);
    for (int i = 0; i < 40; ++i) { // wood grain of the table
        QLinearGradient wood(0, 260, 0, kHeight);
        wood.setColorAt(0, QColor(168, 116, 70));
        wood.setColorAt(1, QColor(120, 78, 44));
        p.fillRect(0, 260, kWidth, kHeight - 260, wood);
    }
    p.setPen(QPen(QColor(100, 62, 34, 120), 1.5));
    // A grain line every 6 pixels; its far end is offset by up to 8 pixels through sin(), so the
    // lines wave instead of lying parallel.
    for (int y = 262; y < kHeight; y += 6)
        p.drawLine(QPointF(0, y), QPointF(kWidth, y + 8 * std::sin(y * 0.11)));
    p.setPen(Qt::NoPen);
    // A translucent shadow drawn before the cubes, so they cover its middle.
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawEllipse(QRectF(190, 320, 330, 60));
    const QColor colours[] = {QColor(220, 70, 60), QColor(60, 120, 210), QColor(250, 190, 40),
                              QColor(70, 170, 90)};
    int k = 0;
    // The grid steps (60, 30) per column and (−60, 30) per row, the same offsets as the diamond's
    // edges for s = 60, so the cubes sit edge to edge isometrically; colours cycle through the
    // four with k % 4.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            cube(p, 260 + col * 60 - row * 60, 200 + col * 30 + row * 30, 60, colours[k++ % 4]);
    // Drawn last, these two cubes paint over the ones drawn before them.
    cube(p, 320, 110, 60, colours[1]);
    cube(p, 260, 140, 60, colours[3]);
    p.end();
    develop(img, 11, 24);
    return img;
}

// The houses are drawn first, then the road over everything below y = 250, then the bicycle on
// top.
QImage street() {
    QImage img = canvas();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    sky(p, QColor(110, 170, 235), QColor(210, 232, 250), 250);
    // A fixed seed makes the house sizes and colours the same on every run.
    std::mt19937 rng(5);
    for (int i = 0; i < 9; ++i) { // houses
        // Widths run 70–109 and heights 80–169, with houses every 80 pixels from x = −10, so wide
        // houses overlap their neighbour and narrow ones leave a gap.
        int w = 70 + rng() % 40, h = 80 + rng() % 90, x = i * 80 - 10;
        // Hue 0–359, saturation 70–129, value 200–239: varied but always light colours.
        QColor c = QColor::fromHsv(static_cast<int>(rng() % 360), 70 + rng() % 60, 200 + rng() % 40);
        p.fillRect(QRectF(x, 250 - h, w, h), c);
        p.setBrush(c.darker(140));
        // The roof overhangs the wall by 6 pixels on each side and peaks 30 pixels above the
        // wall's top.
        p.drawPolygon(QPolygonF{{double(x - 6), double(250 - h)},
                                {x + w / 2.0, 250.0 - h - 30},
                                {double(x + w + 6), double(250 - h)}});
        // Windows are 14×16 on a 24×26 grid, kept above y = 235 and 18 pixels in from the wall's
        // right edge.
        for (int wy = 250 - h + 14; wy < 235; wy += 26)
            for (int wx = x + 10; wx < x + w - 18; wx += 24)
                p.fillRect(QRectF(wx, wy, 14, 16), QColor(250, 240, 190));
    }
    p.fillRect(0, 250, kWidth, kHeight - 250, QColor(96, 98, 104));
    p.setPen(QPen(QColor(240, 240, 240), 6, Qt::DashLine));
    p.drawLine(0, 340, kWidth, 340);
    // a bicycle: two wheels with spokes, a frame
    auto wheel = [&](double cx, double cy) {
        p.setPen(QPen(QColor(30, 30, 30), 7));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(cx, cy), 55, 55);
        p.setPen(QPen(QColor(200, 200, 205), 1.5));
        for (int s = 0; s < 18; ++s)
            p.drawLine(QPointF(cx, cy),
                       QPointF(cx + 52 * std::cos(s * M_PI / 9), cy + 52 * std::sin(s * M_PI / 9)));
    };
    wheel(250, 360);
    wheel(430, 360);
    p.setPen(QPen(QColor(200, 40, 40), 8, Qt::SolidLine, Qt::RoundCap));
    // The frame runs rear hub, seat, handlebar, front hub; the two lines below join both top
    // corners to the crank at (340, 360).
    p.drawPolyline(QPolygonF{{250, 360}, {320, 290}, {400, 290}, {430, 360}});
    p.drawLine(QPointF(320, 290), QPointF(340, 360));
    p.drawLine(QPointF(340, 360), QPointF(400, 290));
    p.end();
    develop(img, 12, 24);
    return img;
}

// A 70-pixel checkerboard of 10 columns and 7 rows; the last row starts at y = 420, so only 10
// pixels of it show.
QImage tiles() {
    QImage img = canvas();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int y = 0; y < kHeight; y += 70)
        for (int x = 0; x < kWidth; x += 70) {
            // x and y are multiples of 70, so (x + y)/70 is column plus row, and its parity
            // alternates like a chessboard.
            bool odd = ((x + y) / 70) % 2;
            p.fillRect(x, y, 70, 70, odd ? QColor(30, 90, 160) : QColor(240, 236, 224));
            p.setBrush(odd ? QColor(250, 200, 60) : QColor(200, 60, 60));
            p.setPen(Qt::NoPen);
            QPolygonF star;
            for (int k = 0; k < 8; ++k) {
                // Radii alternate 30 and 12 at 45° steps, giving four long points at 0°, 90°, 180°
                // and 270°, with notches between them.
                double r = k % 2 ? 12 : 30, a = k * M_PI / 4;
                star << QPointF(x + 35 + r * std::cos(a), y + 35 + r * std::sin(a));
            }
            p.drawPolygon(star);
        }
    p.end();
    develop(img, 13, 22);
    return img;
}

// Sky above y = 170 and grass below it, then blades of grass, then two rows of fruit.
QImage garden() {
    QImage img = canvas();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    sky(p, QColor(150, 200, 245), QColor(230, 244, 252), 170);
    QLinearGradient grass(0, 170, 0, kHeight);
    grass.setColorAt(0, QColor(110, 170, 70));
    grass.setColorAt(1, QColor(60, 120, 40));
    p.fillRect(0, 170, kWidth, kHeight - 170, grass);
    std::mt19937 rng(7);
    p.setPen(QPen(QColor(40, 100, 30), 1.2));
    // 900 blades at random positions from x 0–699 and y 175–429, each leaning up to 3 pixels and
    // 6–13 pixels tall.
    for (int i = 0; i < 900; ++i) {
        double x = rng() % kWidth, y = 175 + rng() % (kHeight - 175);
        p.drawLine(QPointF(x, y), QPointF(x + (int(rng() % 7) - 3), y - 6 - rng() % 8));
    }
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 14; ++i) { // tomatoes and oranges
        // Two rows of seven fruit, 95 pixels apart with up to 19 pixels of jitter; the same rng
        // continues from the blades, so these positions depend on the blade draws.
        double x = 40 + (i % 7) * 95 + rng() % 20, y = 220 + (i / 7) * 110 + rng() % 20;
        // The gradient's centre sits 8 pixels up and left of the fruit's centre, so each fruit has
        // its light side there.
        QRadialGradient g(QPointF(x - 8, y - 8), 34);
        QColor c = i % 2 ? QColor(230, 60, 40) : QColor(245, 150, 30);
        g.setColorAt(0, c.lighter(150));
        g.setColorAt(1, c.darker(120));
        p.setBrush(g);
        p.drawEllipse(QPointF(x, y), 30, 28);
        p.setBrush(QColor(50, 130, 40));
        p.drawEllipse(QPointF(x, y - 26), 8, 4);
    }
    p.end();
    develop(img, 14, 24);
    return img;
}

QImage apple() {
    // Premultiplied ARGB cleared to transparent, so only the drawn shape is opaque in the PNG;
    // cut-out pictures skip develop().
    QImage img(96, 96, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(38, 40), 50);
    g.setColorAt(0, QColor(255, 140, 120));
    g.setColorAt(1, QColor(190, 20, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    QPainterPath body;
    body.moveTo(48, 26);
    // Four cubic segments start at the top dip (48, 26), go round the right side to the bottom
    // notch (48, 84) and mirror back up the left, symmetric about x = 48.
    body.cubicTo(70, 10, 96, 30, 84, 62);
    body.cubicTo(76, 86, 58, 92, 48, 84);
    body.cubicTo(38, 92, 20, 86, 12, 62);
    body.cubicTo(0, 30, 26, 10, 48, 26);
    p.drawPath(body);
    p.setBrush(QColor(60, 150, 50));
    p.drawEllipse(QRectF(50, 8, 24, 12));
    p.setPen(QPen(QColor(100, 60, 20), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(48, 26), QPointF(46, 10));
    return img;
}

QImage pencil() {
    QImage img(160, 40, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QLinearGradient g(0, 6, 0, 34);
    g.setColorAt(0, QColor(255, 220, 80));
    g.setColorAt(1, QColor(220, 150, 20));
    p.setBrush(g);
    // The body runs from x 24 to 144; the eraser starts at 140 and overlaps it by 4; the wood cone
    // and the graphite tip both end at x = 2.
    p.drawRect(QRectF(24, 8, 120, 24));
    p.setBrush(QColor(240, 120, 140));
    p.drawRoundedRect(QRectF(140, 8, 16, 24), 4, 4);
    p.setBrush(QColor(240, 210, 170));
    p.drawPolygon(QPolygonF{{24, 8}, {24, 32}, {2, 20}});
    p.setBrush(QColor(50, 50, 50));
    p.drawPolygon(QPolygonF{{9, 16}, {9, 24}, {2, 20}});
    return img;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Exactly one argument, the output directory; usage errors exit with 2 and write failures with
    // 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_pictures OUTDIR\n");
        return 2;
    }
    // Decoded with the local 8-bit encoding, as command-line arguments are passed in.
    const QString dir = QString::fromLocal8Bit(argv[1]) + "/";
    struct Photo {
        const char *name;
        QImage (*draw)();
    };
    const Photo photos[] = {{"photo-blocks.jpg", blocks},
                            {"photo-street.jpg", street},
                            {"photo-tiles.jpg", tiles},
                            {"photo-garden.jpg", garden}};
    bool ok = true;
    for (const Photo &ph : photos)
        ok = ph.draw().save(dir + ph.name, "JPEG", 96) && ok;
    ok = apple().save(dir + "apple.png", "PNG") && ok;
    ok = pencil().save(dir + "pencil.png", "PNG") && ok;
    if (!ok)
        std::fprintf(stderr, "draw_pictures: cannot write the pictures into %s\n", argv[1]);
    return ok ? 0 : 1;
}
