/*
 * Constructs the main window as a frameless 844 x 738 form, runs the test creation hook, builds
 * the controls and then creates it: FormCreate draws the bar's bevel lines, resets MovieCounter
 * and copies the 18-vertex outline through a platform::GetMem block into the QPolygon that becomes
 * the window's mask. If that block is not obtained, a message box is shown and the process exits
 * with status 0.
 */
#include "app/koj.h"

#include "app/startup.h"
#include "platform/application.h"

#include <QRegion>
#include <cstdlib>

TForm1 *Form1 = nullptr;
int32_t MovieCounter = 0;
QPolygon WindowRegion;
bool PagerWasEnabled = false;

namespace {

struct Vertex {
    int32_t x, y;
};
// Ties 18 vertices of two 32-bit coordinates to the 144-byte block that FormCreate requests and
// fills.
static_assert(sizeof(Vertex) * 18 == 144);

// The window's outline: a rectangle six pixels wider than the window, with the stepped tab of the
// control bar hanging from its lower edge.
constexpr Vertex kOutline[18] = {{0, 0},     {850, 0},   {850, 690}, {630, 690}, {630, 700}, {610, 716},
                                 {595, 716}, {595, 730}, {660, 730}, {660, 738}, {191, 738}, {191, 730},
                                 {255, 730}, {255, 716}, {240, 716}, {220, 700}, {220, 690}, {0, 690}};

} // namespace

TForm1::TForm1() {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    SetCaption(QStringLiteral("Form1"));
    setFixedSize(844, 738);
    RunFormCreationHook();
    buildControls();
    FormCreate(this);
}

TForm1::~TForm1() {
    FormDestroy(this);
}

void TForm1::FormCreate(QObject *) {
    drawBevelLines();
    MovieCounter = 0;

    auto *vertices = static_cast<Vertex *>(platform::GetMem(sizeof(Vertex) * 18));
    if (!vertices) {
        platform::Application->MessageBox(QStringLiteral("未获得有效空间!"));
        std::exit(0);
    }
    for (int i = 0; i < 18; ++i)
        vertices[i] = kOutline[i];
    QPolygon polygon;
    for (int i = 0; i < 18; ++i)
        polygon << QPoint(vertices[i].x, vertices[i].y);
    platform::FreeMem(vertices);
    makeWindowRegion(polygon);
}

void TForm1::FormDestroy(QObject *) {}
