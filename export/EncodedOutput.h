#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <vector>

class MemoryPieces;

// The bytes of an export file on their way to a device: gathered in a piece of 1 MB allocated
// at its full size, so that adding bytes is a copy and a count, and written to the device a piece
// at a time (to MemoryPieces, the piece itself is handed over).
class EncodedOutput {
public:
    // utf8: texts are added in UTF-8, else in Windows-1250.
    EncodedOutput(QIODevice& device, bool utf8);

    void add(const QString& text);
    void addLine(const QString& line) // the line and "\r\n"
    {
        add(line);
        addBytes("\r\n", 2);
    }
    // Bytes encoded already (a separator, a line end, a value's text kept encoded).
    void addBytes(const QByteArray& bytes) { addBytes(bytes.constData(), bytes.size()); }
    void addBytes(const char* bytes, qsizetype n);
    // Room for n more bytes, to be filled by the caller; take() gives back the last n of them.
    char* grow(qsizetype n);
    void take(qsizetype n) { used_ -= n; }

    // Writes what is left; false when any write to the device failed (see errorString).
    bool finish();
    QString errorString() const { return device_.errorString(); }

private:
    void flush();

    QIODevice& device_;
    MemoryPieces* pieces_; // the device when it keeps pieces: each is handed over whole
    bool utf8_;
    bool ok_ = true;
    QByteArray piece_;
    qsizetype used_ = 0;
};

// A write-only device that keeps what is written to it in memory, each write as a piece of its
// own (no piece is moved once written), until it is copied to another device.
class MemoryPieces : public QIODevice {
public:
    MemoryPieces() { open(QIODevice::WriteOnly); }
    bool isEmpty() const { return pieces_.empty(); }
    // Takes a piece as it is, without a copy.
    void adopt(QByteArray&& piece) { pieces_.push_back(std::move(piece)); }
    bool copyTo(QIODevice& out) const; // false when a write to out failed

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    std::vector<QByteArray> pieces_;
};
