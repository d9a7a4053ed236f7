#pragma once

#include "app/koj_moviehost.h"
#include "app/koj_treeview.h"
#include "platform/controls.h"
#include "platform/ctl_richedit.h"
#include "platform/ctl_scrollbar.h"
#include "platform/forms.h"

#include <QPolygon>
#include <QWidget>
#include <cstdint>

using platform::TEdit;
using platform::TImage;
using platform::TLabel;
using platform::TMemo;
using platform::TMouseButton;
using platform::TPageControl;
using platform::TPanel;
using platform::TRichEdit;
using platform::TScrollBar;
using platform::TShape;
using platform::TShiftState;
using platform::TSpeedButton;
using platform::TTabSheet;

// The reader's main window. Controls keep their form names; handlers are named after their control and
// event. The controls are built from the form description (koj_form.cpp); each subsystem's handlers live
// in a file of their own: koj_window.cpp (outline, drag, lights, exit), koj_overlays.cpp (the two panels'
// toggles), koj_catalog.cpp (the Open panel's tree and field), and player/ (opening and page turning).
class TForm1 : public platform::TForm {
    Q_OBJECT
public:
    TForm1();
    ~TForm1() override;

    // The window.
    TPanel *Panel1 = nullptr;
    TPanel *Panel3 = nullptr;  // the frame
    TPanel *Panel4 = nullptr;  // upper strip below the control bar
    TPanel *Panel5 = nullptr;  // lowest strip
    TPanel *Panel6 = nullptr;  // the screen
    TPanel *Panel10 = nullptr; // holds the movie player; disabled
    TPanel *Panel11 = nullptr; // holds the caption line
    TMoviePlayer *ShockwaveFlash1 = nullptr;
    TRichEdit *RichEdit1 = nullptr; // the caption line
    TSpeedButton *SpeedButton1 = nullptr;
    TShape *Shape1 = nullptr, *Shape2 = nullptr, *Shape3 = nullptr, *Shape4 = nullptr;

    // The control bar.
    TPanel *Panel2 = nullptr;
    TImage *Image1 = nullptr;             // background of the bar, carries the bevel lines
    TImage *Image2 = nullptr;             // the pager's hint area
    TSpeedButton *SpeedButton2 = nullptr; // "上课"
    TSpeedButton *SpeedButton3 = nullptr; // "下课"
    TSpeedButton *SpeedButton4 = nullptr; // "说明书"
    TScrollBar *ScrollBar1 = nullptr;     // the pager

    // The Open panel.
    TPanel *Panel8 = nullptr;
    TPanel *Panel9 = nullptr;
    TLabel *Label13 = nullptr, *Label17 = nullptr, *Label18 = nullptr;
    TLabel *Label21 = nullptr; // hidden; its caption holds the latest movie file's path
    TTreeView *TreeView1 = nullptr;
    TEdit *Edit3 = nullptr;                // the lesson-name field
    TSpeedButton *SpeedButton10 = nullptr; // "确 定"
    TSpeedButton *SpeedButton11 = nullptr; // "取 消"

    // The Instructions/About panel.
    TPageControl *PageControl1 = nullptr;
    TTabSheet *TabSheet1 = nullptr, *TabSheet2 = nullptr;
    TLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr,
           *Label6 = nullptr, *Label7 = nullptr, *Label10 = nullptr;
    TMemo *Memo2 = nullptr;
    TSpeedButton *SpeedButton5 = nullptr; // "关 闭" on the first tab
    TSpeedButton *SpeedButton8 = nullptr; // "关 闭" on the second tab

    // Creation and destruction (koj.cpp).
    void FormCreate(QObject *Sender);
    void FormDestroy(QObject *Sender);

    // Window: drag, lights, exit (koj_window.cpp).
    void Panel3MouseDown(QObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Panel3MouseMove(QObject *Sender, TShiftState Shift, int X, int Y);
    void SpeedButton2MouseMove(QObject *Sender, TShiftState Shift, int X, int Y);
    void Image2MouseMove(QObject *Sender, TShiftState Shift, int X, int Y);
    void SpeedButton3MouseMove(QObject *Sender, TShiftState Shift, int X, int Y);
    void SpeedButton4MouseMove(QObject *Sender, TShiftState Shift, int X, int Y);
    void SpeedButton3Click(QObject *Sender);

    // Overlay panels (koj_overlays.cpp).
    void SpeedButton2Click(QObject *Sender);
    void SpeedButton4Click(QObject *Sender);

    // Open panel (koj_catalog.cpp).
    void TreeView1Click(QObject *Sender);
    void TreeView1KeyDown(QObject *Sender, int &Key, TShiftState Shift);
    void Edit3Change(QObject *Sender);

    // Lesson opening and page turning (player/).
    void SpeedButton10Click(QObject *Sender);
    void ScrollBar1Change(QObject *Sender);
    void RichEdit1Change(QObject *Sender);
    void RejectLesson();

private:
    void buildControls();
    void drawBevelLines();
    void makeWindowRegion(const QPolygon &outline);
};

extern TForm1 *Form1;

// Values of the main window's unit.
extern int32_t MovieCounter;
extern QPolygon WindowRegion;
extern bool PagerWasEnabled;
