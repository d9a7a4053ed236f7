/*
 * Carries one lesson from the executable's resources to a loadable movie file. StageLesson copies
 * the container resource to the staging file. BuildMovieFile rewrites its 10-byte header into a
 * compressed-movie header and writes it under a counter-numbered name kept in the caption.
 * DiscardMovieFile deletes the file that caption names and advances the counter.
 */
#include "store/store.h"

#include "store/header.h"

#include "platform/files.h"
#include "platform/resources.h"

namespace store {

void StageLesson(const QString &name) {
    const QByteArray container = platform::FindResource(kResourceType, name);
    platform::WriteWholeFile(kStagingFile, container);
}

BuildResult BuildMovieFile(CaptionHolder &label21, std::int32_t movieCounter) {
    QByteArray data = platform::ReadWholeFile(kStagingFile);
    auto *bytes = reinterpret_cast<std::uint8_t *>(data.data());
    if (!isLessonContainer(bytes, static_cast<std::size_t>(data.size())))
        return BuildResult::NoLessonContainer;
    // Only the header bytes change; the compressed body after them stays exactly as read.
    rewriteAsMovieHeader(bytes);

    platform::DeleteDriveFile(kStagingFile);

    label21.setCaption(QStringLiteral("c:"));
    label21.setCaption(label21.caption() + QStringLiteral("\\qevition") + QString::number(movieCounter) +
                       QStringLiteral(".tmp"));
    platform::WriteWholeFile(label21.caption(), data);
    return BuildResult::MovieFile;
}

void DiscardMovieFile(const CaptionHolder &label21, std::int32_t &movieCounter) {
    platform::DeleteDriveFile(label21.caption());
    // Wraps at the end of the signed range like the counter it stands for, without overflow.
    movieCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(movieCounter) + 1u);
}

} // namespace store
