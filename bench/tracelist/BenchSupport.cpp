/*
 * Builds a repeatable forest of made-up links and reads this process's memory figures from Linux's
 * /proc. To weigh a piece of work, ResetPeak comes first, then the work, then StatusValue for the
 * peak. The functions share no state: the forest has its own generator with a fixed seed.
 */
#include "bench/tracelist/BenchSupport.h"

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <random>
#include <unistd.h>
#include <vector>

namespace Twinora::Bench {

long long StatusValue(const char* szKey)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // The colon makes the whole name match, not just its beginning. A line "VmRSS: 1234 kB" then
    // gives 1234 * 1024 = 1263616; a missing key gives -1.
    const QByteArray key = QByteArray(szKey) + ':';
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

bool ResetPeak()
{
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY);
    if (fd < 0)
        return false;
    // Linux sets VmHWM back to the current resident size on this write. If it fails, the peak
    // still covers the process's whole life.
    const bool bOk = ::write(fd, "5", 1) == 1;
    ::close(fd);
    return bOk;
}

void BuildForest(CLinkTree& tree, int nLinks)
{
    std::mt19937 random(20240501);
    auto uniform = [&random](int nMin, int nMax) {
        return std::uniform_int_distribution<int>(nMin, nMax)(random);
    };
    static const char* const szWords[] = {
        "news",   "weather", "travel",  "report", "market", "guide",  "review",  "photos",  "video", "music",
        "search", "account", "support", "forum",  "recipe", "sports", "science", "history", "map",   "shop"};
    auto word = [&]() { return QString::fromLatin1(szWords[uniform(0, 19)]); };
    std::vector<QString> hosts;
    for (int i = 0; i < 400; ++i)
        hosts.push_back(QStringLiteral("https://www.%1%2.example.com").arg(word()).arg(i));
    const char szPathChars[] = "abcdefghijklmnopqrstuvwxyz0123456789-_/";

    LinkTime tNow = 1600000000;
    CLinkNode* pCurrent = nullptr;
    for (int i = 0; i < nLinks; ++i) {
        const int nChoice = uniform(0, 99);
        // Of 100 choices, 3 start a new root, 17 step back to the parent and 80 stay. A root has
        // no parent, so a step back remains on it.
        if (nChoice < 3 || pCurrent == nullptr)
            pCurrent = nullptr; // a new window
        else if (nChoice < 20)
            pCurrent = pCurrent->GetParent() != nullptr ? pCurrent->GetParent() : pCurrent; // back
        QString strURL = hosts[static_cast<std::size_t>(uniform(0, 399))] + QLatin1Char('/');
        const int nLength = uniform(30, 150);
        while (strURL.size() < nLength)
            strURL += QLatin1Char(szPathChars[uniform(0, 38)]);
        // Only matters when the host is already too long: one of 35 characters with its slash
        // loses five at nLength 30.
        strURL.truncate(nLength);
        QString strTitle = word();
        for (int nWords = uniform(2, 10); nWords > 0; --nWords)
            strTitle += QLatin1Char(' ') + word();
        tNow += uniform(1, 120);
        auto pLink = std::make_unique<CLinkNode>(tNow);
        pLink->SetURL(strURL);
        pLink->SetTitle(strTitle);
        pLink->SetDescription(strTitle);
        pLink->SetExpanded(uniform(0, 3) == 0);
        // The tree takes over the link, and the returned node is the parent of the next one unless
        // the choice above changes it.
        pCurrent = tree.AddNode(std::move(pLink), pCurrent);
    }
}

} // namespace Twinora::Bench
