// The lesson store: one lesson container at a time from the executable's resources through the
// staging file into a movie file the player can load.
#pragma once

#include <QString>
#include <cstdint>

namespace store {

// Paths as the reader names them; the platform's drive mapping places them.
inline const QString kStagingFile = QStringLiteral("c://mtemp.qev");
inline const QString kResourceType = QStringLiteral("aaa");

// Where the path of the latest movie file is kept: the caption of the form's hidden label Label21.
class CaptionHolder {
public:
    virtual ~CaptionHolder() = default;
    virtual QString caption() const = 0;
    virtual void setCaption(const QString &caption) = 0;
};

// The caption of a label control (Caption() and SetCaption(), as the form's TLabel has them).
template <class Label> class LabelCaption final : public CaptionHolder {
public:
    explicit LabelCaption(Label *label) : m_label(label) {}
    QString caption() const override { return m_label->Caption(); }
    void setCaption(const QString &caption) override { m_label->SetCaption(caption); }

private:
    Label *m_label;
};

// Label21 without a form; its caption starts as the form gives it.
class CaptionStandIn final : public CaptionHolder {
public:
    QString caption() const override { return m_caption; }
    void setCaption(const QString &caption) override { m_caption = caption; }

private:
    QString m_caption = QStringLiteral("Label21");
};

enum class BuildResult {
    MovieFile,         // written; its path is the caption
    NoLessonContainer, // the staging file fails the magic test or is shorter than the header
};

// Copies the lesson container resource `name` (type "aaa", found without regard to case) to the
// staging file. EResNotFound, EFCreateError, EWriteError.
void StageLesson(const QString &name);

// Turns the staging file into the movie file "c:\qevition<movieCounter>.tmp", whose path it leaves
// in the caption. The staging file is deleted before the movie file is written and kept when it
// holds no lesson container. EFOpenError, EReadError, EFCreateError, EWriteError.
BuildResult BuildMovieFile(CaptionHolder &label21, std::int32_t movieCounter);

// Deletes the movie file named by the caption (a failure is ignored) and advances the counter.
void DiscardMovieFile(const CaptionHolder &label21, std::int32_t &movieCounter);

} // namespace store
