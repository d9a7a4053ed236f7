// swfplay --lesson: a lesson as the reader shows it, the 800 x 600 movie over the caption line
// with the pager under it, driven by the reader's own page rules, beside the lesson movie contract
// checked part by part.
#pragma once

#include <QMainWindow>

#include <cstdint>
#include <span>
#include <vector>

class QLabel;
class TShockwaveFlash;

namespace platform {
class TPanel;
class TRichEdit;
class TScrollBar;
} // namespace platform

namespace swfplay {

class ContractPanel;

class LessonPreview : public QMainWindow {
    Q_OBJECT
public:
    explicit LessonPreview(QWidget *parent = nullptr);
    ~LessonPreview() override;

    // A SWF movie (played as the reader plays it once wrapped) or a lesson container.
    bool open(const QString &path);
    // False when the reader rejects the lesson.
    bool accepted() const { return m_accepted; }

    TShockwaveFlash &movie() { return *m_flash; }
    platform::TScrollBar &pager() { return *m_pager; }
    platform::TRichEdit &captionLine() { return *m_caption; }
    platform::TPanel &captionPanel() { return *m_captionPanel; }
    ContractPanel &contract() { return *m_contract; }
    QString statusText() const;

private:
    bool openContainer(const std::vector<std::uint8_t> &container);
    void reject(const QString &why);
    void turnPage();
    void showPageNumber();
    void report(const QString &text);

    TShockwaveFlash *m_flash;
    platform::TPanel *m_captionPanel;
    platform::TRichEdit *m_caption;
    platform::TScrollBar *m_pager;
    QLabel *m_page;
    QLabel *m_verdict;
    ContractPanel *m_contract;
    bool m_accepted = false;
};

} // namespace swfplay
