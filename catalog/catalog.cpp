/*
 * Parses the catalog text into a flat list of nodes and answers the click handler's questions
 * about them. Catalog::parse reads the text line by line, checks each line and throws CatalogError
 * naming the line at the first problem. Nodes come out in absolute-index order, and each lesson's
 * parent is the folder seen last. builtIn parses the compiled-in text once and keeps it; roots and
 * children scan that list. The free functions decide by the fixed folder indices and by field
 * texts, not by the parsed nodes.
 */
#include "catalog/catalog.h"

#include <QList>
#include <QStringDecoder>
#include <algorithm>

namespace catalog {

namespace {

[[noreturn]] void fail(int line, const QString &what) {
    throw CatalogError(QStringLiteral("catalog line %1: %2").arg(line).arg(what).toStdString());
}

// Accepts only a non-empty run of ASCII digits that fits an int, so "-1", "+3", " 7" and
// overflowing values all fail with the field's name.
int parseNumber(QByteArrayView field, int line, const char *name) {
    bool ok = false;
    int value = QByteArray(field.data(), field.size()).toInt(&ok);
    if (!ok || field.isEmpty() ||
        !std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; }))
        fail(line,
             QStringLiteral("%1 \"%2\" is not a number").arg(QLatin1String(name), QString::fromUtf8(field)));
    return value;
}

} // namespace

Catalog Catalog::parse(QByteArrayView utf8, int imageCount) {
    Catalog result;
    int lineNumber = 0;
    int folder = -1;
    qsizetype start = 0;
    // The last line may lack a newline, and a final newline ends the loop without reading an empty
    // line after it.
    while (start < utf8.size()) {
        qsizetype end = utf8.indexOf('\n', start);
        if (end < 0)
            end = utf8.size();
        QByteArrayView line = utf8.sliced(start, end - start);
        start = end + 1;
        // Comment lines are counted too, so an error names the line's place in the whole text.
        ++lineNumber;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith('#'))
            continue;
        if (line.isEmpty())
            fail(lineNumber, QStringLiteral("empty line"));

        // Splitting at every tab keeps empty fields, so a trailing tab makes six fields and fails.
        QList<QByteArrayView> fields;
        for (qsizetype from = 0;;) {
            qsizetype tab = line.indexOf('\t', from);
            fields.append(line.sliced(from, (tab < 0 ? line.size() : tab) - from));
            if (tab < 0)
                break;
            from = tab + 1;
        }
        if (fields.size() != 5)
            fail(lineNumber, QStringLiteral("%1 fields instead of 5").arg(fields.size()));

        Node node;
        node.index = parseNumber(fields[0], lineNumber, "absolute index");
        // Indices must run 0, 1, 2 with no gap, so a node's index is also its position in m_nodes,
        // which node() and fillTree rely on.
        if (node.index != result.size())
            fail(lineNumber,
                 QStringLiteral("absolute index %1 where %2 comes next").arg(node.index).arg(result.size()));
        if (fields[1] == "demo")
            node.kind = NodeKind::Demonstration;
        else if (fields[1] == "folder")
            node.kind = NodeKind::Folder;
        else if (fields[1] == "lesson")
            node.kind = NodeKind::Lesson;
        else
            fail(lineNumber, QStringLiteral("unknown kind \"%1\"").arg(QString::fromUtf8(fields[1])));

        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        node.caption = decoder(fields[2]);
        if (decoder.hasError())
            fail(lineNumber, QStringLiteral("caption is not UTF-8"));
        if (node.caption.isEmpty())
            fail(lineNumber, QStringLiteral("empty caption"));

        node.image = parseNumber(fields[3], lineNumber, "image");
        node.selectedImage = parseNumber(fields[4], lineNumber, "selected image");
        // Only the upper bound needs checking, because parseNumber already rejects negative
        // numbers.
        if (node.image >= imageCount || node.selectedImage >= imageCount)
            fail(lineNumber, QStringLiteral("image index beyond the %1 pictures").arg(imageCount));

        // A lesson takes the folder seen last, and a demonstration clears it, so a lesson after a
        // demonstration fails. Example: demo 0, folder 1, lesson 2 gives lesson 2 the parent 1.
        if (node.kind == NodeKind::Lesson) {
            if (folder < 0)
                fail(lineNumber, QStringLiteral("lesson outside a folder"));
            node.parent = folder;
        } else {
            folder = node.kind == NodeKind::Folder ? node.index : -1;
        }
        result.m_nodes.push_back(std::move(node));
    }
    return result;
}

const Catalog &Catalog::builtIn() {
    // Parsed on the first call only; a CatalogError from the compiled-in text reaches that first
    // caller.
    static const Catalog catalog = parse(builtInText());
    return catalog;
}

std::vector<int> Catalog::roots() const {
    std::vector<int> result;
    for (const Node &n : m_nodes)
        if (n.parent < 0)
            result.push_back(n.index);
    return result;
}

// This is a linear scan, and a negative index gives an empty list rather than the roots.
std::vector<int> Catalog::children(int index) const {
    std::vector<int> result;
    for (const Node &n : m_nodes)
        if (n.parent == index && index >= 0)
            result.push_back(n.index);
    return result;
}

// Goes by the fixed kFolderIndices, not by the kinds of the parsed nodes.
bool isFolderIndex(int index) {
    return std::find(kFolderIndices.begin(), kFolderIndices.end(), index) != kFolderIndices.end();
}

std::optional<QString> LessonResourceName(int index) {
    if (index == 2)
        return QStringLiteral("ttkoj155");
    if (isFolderIndex(index))
        return std::nullopt;
    return QStringLiteral("ttkoj") + QString::number(index);
}

std::optional<QString> fieldTextAfterClick(std::optional<int> selectedIndex, const QString &selectedCaption) {
    if (!selectedIndex)
        return std::nullopt;
    // Selecting a folder puts the placeholder in the field; any other node puts its caption there.
    return isFolderIndex(*selectedIndex) ? kNoLessonText : selectedCaption;
}

bool okEnabledFor(const QString &fieldText) {
    return fieldText != kNoLessonText && fieldText != kAllFilesText;
}

} // namespace catalog
