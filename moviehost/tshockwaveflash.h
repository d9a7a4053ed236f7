#pragma once

#include "moviehost/movieengine.h"

#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>

// The movie player control the form hosts: 800 x 600, its stored settings, and the four
// operations the reader calls. Failed calls arrive as the reader expects them: the put of Movie
// raises EOleException; GetVariable and TGetProperty ask the question box first.
class TShockwaveFlash : public QWidget {
    Q_OBJECT
public:
    explicit TShockwaveFlash(QWidget *parent = nullptr, std::unique_ptr<moviehost::MovieEngine> engine = {});
    ~TShockwaveFlash() override;

    // Settings stored with the form.
    QString WindowMode = QStringLiteral("Window");
    QString Quality = QStringLiteral("High");
    QString ScaleMode = QStringLiteral("ShowAll");
    QString AllowNetworking = QStringLiteral("all");
    bool FullScreen = false;
    QString BGColor = QStringLiteral("000000");

    // Put Movie: the file is read whole before this returns; "#0#0" unloads.
    void SetMovie(const QString &path);
    QString Movie() const { return m_movie; }

    QString GetVariable(const QString &name);
    void TGotoFrame(const QString &target, int32_t frameNum);
    QString TGetProperty(const QString &target, int32_t property);

    moviehost::MovieEngine &engine() { return *m_engine; }

    // The failure code of a failed call (E_FAIL), as the control reports it.
    static constexpr int32_t kFailureCode = static_cast<int32_t>(0x80004005u);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString checkResult(const char *call, int line);
    void restartClock();
    void tick();

    std::unique_ptr<moviehost::MovieEngine> m_engine;
    QString m_movie;
    QTimer m_clock;
};
