// libFuzzer target for the JSON form of a history. Besides surviving any input, a refused JSON
// must leave the output alone and say why, and an accepted one must give a history the reader
// takes, whose JSON imports back to the very same bytes and exports to the very same JSON; read
// from a device, the same JSON is judged the same.

#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/history/CHistoryJson.h"
#include "tracelist/core/history/CHistoryReader.h"

#include <QBuffer>

#include <cstdio>
#include <cstdlib>

using namespace Twinora::Tracelist;

namespace {

void Require(bool bCondition, const char* szWhat, const QString& strDetail = QString())
{
    if (!bCondition) {
        std::fprintf(stderr, "fuzz_history_json: %s %s\n", szWhat, qPrintable(strDetail));
        std::abort();
    }
}

QByteArray Export(CHistoryJson& json, const QByteArray& history)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    Require(json.Export(QByteArrayView(history), buffer),
            "its own history not exported:", json.ErrorString());
    return buffer.data();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const QByteArrayView input(reinterpret_cast<const char*>(pData), static_cast<qsizetype>(nSize));
    CHistoryJson json;
    QByteArray history("untouched");
    const bool bAccepted = json.Import(input, history);

    // Read from a device, the same history or the same refusal.
    QBuffer device;
    device.setData(input.toByteArray());
    device.open(QIODevice::ReadOnly);
    CHistoryJson streamed;
    QByteArray streamedHistory("untouched");
    Require(streamed.Import(device, streamedHistory) == bAccepted, "read from a device, judged otherwise");
    Require(streamedHistory == history, "read from a device, another history");
    Require(streamed.ErrorString() == json.ErrorString(),
            "read from a device, another reason:", streamed.ErrorString());

    if (!bAccepted) {
        Require(!json.ErrorString().isEmpty(), "a refusal without a reason");
        Require(history == "untouched", "a refused import changed its output");
        return 0;
    }
    CLinkTree tree;
    CHistoryReader reader;
    Require(reader.Read(QByteArrayView(history), tree), "an imported history refused:", reader.ErrorString());

    const QByteArray exported = Export(json, history);
    QByteArray again;
    Require(json.Import(QByteArrayView(exported), again), "its own JSON refused:", json.ErrorString());
    Require(again == history, "export and import changed the history's bytes");
    Require(Export(json, again) == exported, "export, import, export changed the JSON");
    return 0;
}
