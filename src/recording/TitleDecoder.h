#pragma once

#include <QByteArray>
#include <QString>

#include <xcb/xcb.h>

// Xlib's own name for its display.
struct _XDisplay; // NOLINT(bugprone-reserved-identifier)

// Window names come as UTF-8, as Latin-1 or as one of the X locale texts (compound text above
// all, which xterm and other Xlib clients set) that only Xlib reads right; the property's type
// says which. Xlib needs a display of its own for that, on the same server as the probes.
class TitleDecoder
{
public:
    TitleDecoder() = default;
    ~TitleDecoder();
    TitleDecoder(const TitleDecoder&) = delete;
    TitleDecoder& operator=(const TitleDecoder&) = delete;

    // utf8String is the server's UTF8_STRING atom. Without Xlib's display only UTF-8 and
    // Latin-1 names are read; the rest come through undecoded().
    void open(const QByteArray& displayName, xcb_atom_t utf8String);
    void close();

    // The text of a name property of this type, from the server open() was given.
    QString decode(const QByteArray& bytes, xcb_atom_t type) const;
    // Bytes no conversion could read: as UTF-8 where they are valid, else as Latin-1, and
    // without control characters, which would travel into the views and booking notes.
    static QString undecoded(const QByteArray& bytes);

private:
    bool convert(const QByteArray& bytes, xcb_atom_t type, QString* text) const;

    _XDisplay* m_display = nullptr;
    xcb_atom_t m_utf8String = XCB_NONE;
};
