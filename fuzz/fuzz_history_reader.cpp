// libFuzzer target for the history file reader. Besides surviving any input, a refused file
// must leave the tree alone and name a place inside the file, and an accepted one must give a
// sound forest that saves, loads and saves again to the same bytes.

#include "tests/tracelist/ForestCheck.h"
#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/history/CHistoryReader.h"
#include "tracelist/core/history/CHistoryWriter.h"

#include <QBuffer>

#include <cstdio>
#include <cstdlib>

using namespace Twinora;
using namespace Twinora::Tracelist;

namespace {

void Require(bool bCondition, const char* szWhat, const QString& strDetail = QString())
{
    if (!bCondition) {
        std::fprintf(stderr, "fuzz_history_reader: %s %s\n", szWhat, qPrintable(strDetail));
        std::abort();
    }
}

QByteArray Save(CLinkTree& tree)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CHistoryWriter writer;
    Require(writer.Write(buffer, tree), "saving failed:", writer.ErrorString());
    return buffer.data();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const QByteArrayView input(reinterpret_cast<const char*>(pData), static_cast<qsizetype>(nSize));
    CLinkTree tree;
    Test::Add(tree, nullptr, QStringLiteral("before"));
    CHistoryReader reader;
    if (!reader.Read(input, tree)) {
        Require(reader.ErrorOffset() >= 0 && static_cast<std::size_t>(reader.ErrorOffset()) <= nSize,
                "a refusal outside the file:", reader.ErrorString());
        Require(tree.GetLinkCount() == 1 && tree.GetFirstRoot()->GetURL() == QStringLiteral("before"),
                "a refused file changed the tree");
        return 0;
    }
    Require(Test::CheckForest(tree).isEmpty(), "an unsound forest:", Test::CheckForest(tree));

    const QByteArray first = Save(tree);
    CLinkTree again;
    Require(reader.Read(QByteArrayView(first), again), "its own file refused:", reader.ErrorString());
    Require(Save(again) == first, "save, load, save changed the bytes");

    // The operations of the tree view on loaded links.
    if (CLinkNode* pRoot = tree.GetFirstRoot()) {
        if (CLinkNode* pLast = tree.GetLastRoot(); pLast != pRoot)
            tree.MoveNode(pLast, pRoot->GetFirstChild() != nullptr ? pRoot->GetFirstChild() : pRoot);
        tree.DestroyNode(pRoot);
        Require(Test::CheckForest(tree).isEmpty(), "unsound after editing:", Test::CheckForest(tree));
        Save(tree);
    }
    return 0;
}
