// FTP listings: any answer of a server (machine or Unix-style listing, or a name list) gives
// names that pass one rule, the same for every form: one plain entry of the folder (no path, not
// the folder or its parent, not empty), with a size that is unknown (-1) or real, a link under its
// own name (no " -> target" left of a Unix line); a mask only ever removes entries.
#include "FuzzSupport.h"

#include "platform/net/FtpSession.h"
#include "platform/os/FileMask.h"

using platform::FtpEntry;

namespace {

bool plainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(u'/');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray answer = fuzz::bytes(data, size);
    const quint32 h = fuzz::mix(answer);
    static const QString masks[] = {QStringLiteral("*"), QStringLiteral("*.zip"),
                                    QStringLiteral("a?c*"), QStringLiteral("update.txt")};
    const QString mask = masks[h % 4];

    for (bool machine : {true, false}) {
        const QList<FtpEntry> all = platform::parseFtpListing(answer, machine, {});
        for (const FtpEntry& e : all) {
            FUZZ_CHECK(plainName(e.name));
            FUZZ_CHECK(e.size >= -1);
        }
        const QList<FtpEntry> some = platform::parseFtpListing(answer, machine, mask);
        FUZZ_CHECK(some.size() <= all.size());
        for (const FtpEntry& e : some)
            FUZZ_CHECK(platform::matchesFileMask(e.name, mask));
    }

    // A Unix link line gives the link's own name, without its target, of unknown size.
    for (const QByteArray& line : answer.split('\n')) {
        if (!line.startsWith('l'))
            continue;
        for (const FtpEntry& e : platform::parseFtpListing(line, false, {})) {
            FUZZ_CHECK(!e.name.contains(QLatin1String(" -> ")));
            FUZZ_CHECK(e.size == -1 && !e.isFolder);
        }
    }

    const QStringList names = platform::parseFtpNameList(answer, {});
    for (const QString& n : names)
        FUZZ_CHECK(plainName(n));
    const QStringList matching = platform::parseFtpNameList(answer, mask);
    FUZZ_CHECK(matching.size() <= names.size());
    // A plain name was asked of the server itself: its answer is not matched again.
    if (platform::hasWildcards(mask))
        for (const QString& n : matching)
            FUZZ_CHECK(platform::matchesFileMask(n, mask));
    return 0;
}
