// FTP address files: any text gives three values holding no "#"; a file written from three
// plain values reads back as them; the diagnostic form keeps the text's length and never shows
// the password that was read.
#include "FuzzSupport.h"

#include "platform/text/Cp1250.h"
#include "transfer/HttpLookup.h"

namespace {

bool plainValue(const QString& v)
{
    return !v.contains(u'#') && v.trimmed() == v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = platform::fromCp1250(fuzz::bytes(data, size));
    const FtpAddress a = ParseFtpAddress(text);
    for (const QString* v : {&a.server, &a.user, &a.password})
        FUZZ_CHECK(!v->contains(u'#'));

    const QString shown = MaskedFtpAddress(text);
    FUZZ_CHECK(shown.size() == text.trimmed().size());
    if (!a.password.isEmpty()) {
        // The password read is the third value: its place in the shown text holds only "*".
        const QString trimmed = text.trimmed();
        const int at = trimmed.indexOf(a.server + u'#' + a.user + u'#' + a.password);
        FUZZ_CHECK(at == 0);
        const int from = static_cast<int>(a.server.size() + a.user.size() + 2);
        FUZZ_CHECK(shown.mid(from, a.password.size()) == QString(a.password.size(), u'*'));
    }

    // Written back from its values (with a closing character), the file reads the same.
    if (plainValue(a.server) && plainValue(a.user) && plainValue(a.password) &&
        !a.server.isEmpty()) {
        const FtpAddress again =
            ParseFtpAddress(a.server + u'#' + a.user + u'#' + a.password + QStringLiteral("#x"));
        FUZZ_CHECK(again.server == a.server && again.user == a.user &&
                   again.password == a.password);
    }
    return 0;
}
