#pragma once

#include <QByteArrayView>
#include <QString>
#include <array>
#include <optional>
#include <stdexcept>
#include <vector>

namespace catalog {

enum class NodeKind { Demonstration, Folder, Lesson };

struct Node {
    int index = 0; // absolute index: depth-first, pre-order position over the whole tree
    NodeKind kind = NodeKind::Lesson;
    QString caption;
    int image = 0;
    int selectedImage = 0;
    int parent = -1; // absolute index of the folder holding a lesson; -1 for roots
};

// A catalog text that is not well formed; the message names the line.
class CatalogError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The lesson catalog: nodes in absolute-index order. Roots are demonstration lessons and folders;
// each lesson belongs to the folder above it.
class Catalog {
public:
    // Parses the UTF-8 catalog text: one node a line, tab-separated fields (absolute index, kind
    // "demo", "folder" or "lesson", caption, image, selected image); lines starting with '#' are comments.
    static Catalog parse(QByteArrayView utf8, int imageCount = 3);
    // The catalog compiled into the reader.
    static const Catalog &builtIn();

    int size() const { return int(m_nodes.size()); }
    const std::vector<Node> &nodes() const { return m_nodes; }
    const Node &node(int index) const { return m_nodes.at(size_t(index)); }
    std::vector<int> roots() const;
    std::vector<int> children(int index) const;

private:
    std::vector<Node> m_nodes;
};

// The catalog text as compiled in (UTF-8).
QByteArrayView builtInText();

// Absolute indices of the grade folders; the click handler's folder test goes by these.
inline constexpr std::array<int, 4> kFolderIndices{3, 74, 145, 226};
bool isFolderIndex(int index);

// The lesson resource name of an absolute index: "ttkoj155" for 2, none for the folders, otherwise
// "ttkoj" and the index in decimal.
std::optional<QString> LessonResourceName(int index);

// The lesson-name field's placeholder and the second text that keeps OK disabled.
inline const QString kNoLessonText = QStringLiteral("*.QEV");
inline const QString kAllFilesText = QStringLiteral("*.*");

// TreeView1Click's decision: the text Edit3 is to get after a click, given the selected node's absolute
// index and caption; none when nothing is selected. Setting the field's own text again must raise no
// change event (the field's business).
std::optional<QString> fieldTextAfterClick(std::optional<int> selectedIndex, const QString &selectedCaption);

// Edit3Change's decision: whether OK is enabled for the field's text (exact comparison, no trimming).
bool okEnabledFor(const QString &fieldText);

} // namespace catalog
