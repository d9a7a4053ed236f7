// The lesson movie contract of the previewed lesson, part by part, with the verdict `qevpack check`
// gives the same lesson.
#pragma once

#include <QTreeWidget>

namespace store {
struct LessonCheck;
}

namespace swfplay {

class ContractPanel : public QTreeWidget {
    Q_OBJECT
public:
    explicit ContractPanel(QWidget *parent = nullptr);
    void showCheck(const store::LessonCheck &check, std::size_t containerSize);
    // The one-line verdict shown at the top.
    QString verdict() const { return m_verdict; }

private:
    QString m_verdict;
};

} // namespace swfplay
