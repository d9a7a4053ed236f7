#pragma once

#include <QPolygon>
#include <QWidget>
#include <cstdint>

// The reader's main window. Handlers are named after their control and event.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    TForm1();
    ~TForm1() override;

    void FormCreate(QObject *Sender);
    void FormDestroy(QObject *Sender);
    void SpeedButton3Click(QObject *Sender);

private:
    void buildControls();
};

extern TForm1 *Form1;

// Values of the main window's unit.
extern int32_t MovieCounter;
extern QPolygon WindowRegion;
