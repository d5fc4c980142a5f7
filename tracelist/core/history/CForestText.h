#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QIODevice;

namespace Twinora::Tracelist {

class CLinkTree;

// The forest for people, as `tracelist --print` shows it: each link on a line of its own, its
// title and then its address in angle brackets, roots at the left, children two blanks further
// in, in the order of the tree. Deeper than 40 levels a line is indented no further and starts
// with its level instead, so that a chain of a million links prints in a million short lines.
//
// Each text is kept on its line: control characters (which could also drive the terminal)
// become blanks, bytes that are not UTF-8 show as U+FFFD, and the direction marks, embeddings,
// overrides and isolates are shown as <U+202E> rather than obeyed, since a title could otherwise
// turn round, in the terminal, the address printed after it.
class CForestText final
{
public:
    static bool Write(const CLinkTree& tree, QIODevice& out, QString& strError);

    // A text as a line shows it, appended to line (UTF-8); bTrim drops white space at both ends
    // as QString::trimmed does.
    static void AppendOneLine(QByteArrayView bytes, bool bTrim, QByteArray& line);
};

} // namespace Twinora::Tracelist
