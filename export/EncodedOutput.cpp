/*
 * Gathers encoded export bytes in one buffer piece and passes each filled piece on: handed over
 * whole when the device is a MemoryPieces, otherwise written to the device. grow reserves room in
 * the piece and flushes it when the room runs out. finish flushes what is left and reports whether
 * every write to the device succeeded.
 */
#include "export/EncodedOutput.h"

#include "platform/text/Cp1250.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr qsizetype kPiece = 1 << 20;
}

EncodedOutput::EncodedOutput(QIODevice& device, bool utf8)
    : device_(device), pieces_(dynamic_cast<MemoryPieces*>(&device)), utf8_(utf8)
{}

void EncodedOutput::add(const QString& text)
{
    if (utf8_) {
        addBytes(text.toUtf8());
    } else {
        QByteArray bytes;
        platform::appendCp1250(bytes, text);
        addBytes(bytes);
    }
}

void EncodedOutput::addBytes(const char* bytes, qsizetype n)
{
    std::memcpy(grow(n), bytes, static_cast<size_t>(n));
}

char* EncodedOutput::grow(qsizetype n)
{
    // When the piece is too small, what it holds is sent on first; a request larger than 1 MB gets
    // a piece of its own size, so n = 3 MB resizes the piece to 3 MB.
    if (used_ + n > piece_.size()) {
        flush();
        if (piece_.size() < std::max(kPiece, n))
            piece_.resize(std::max(kPiece, n));
    }
    char* at = piece_.data() + used_;
    used_ += n;
    return at;
}

void EncodedOutput::flush()
{
    if (pieces_ && used_ > 0) {
        // The piece is cut to the bytes used before the hand-over, so the device keeps no unfilled
        // tail; the next grow allocates a fresh piece.
        piece_.resize(used_);
        pieces_->adopt(std::move(piece_));
        piece_ = QByteArray();
    } else if (ok_ && used_ > 0) {
        // Once a write has failed, ok_ stays false and later pieces are not written, so finish
        // reports that failure.
        ok_ = device_.write(piece_.constData(), used_) == used_;
    }
    used_ = 0;
}

bool EncodedOutput::finish()
{
    flush();
    return ok_;
}

qint64 MemoryPieces::writeData(const char* data, qint64 size)
{
    pieces_.emplace_back(data, static_cast<qsizetype>(size));
    return size;
}

bool MemoryPieces::copyTo(QIODevice& out) const
{
    for (const QByteArray& piece : pieces_)
        if (out.write(piece) != piece.size())
            return false;
    return true;
}
