#include "TitleDecoder.h"

#include <QStringDecoder>
#include <QStringList>

#include <sys/socket.h>

// After Qt: Xlib's macros (None, Bool, Status) would clash with Qt's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

Display* ours = nullptr;
XIOErrorHandler previousHandler = nullptr;

// Xlib ends the process on a connection error unless the handler returns. Our display is never
// worth that: its conversions need the server only for the atoms, which open() asks for ahead.
int onIoError(Display* display)
{
    if (display == ours)
        return 0;
    return previousHandler ? previousHandler(display) : 0;
}

void onIoErrorExit(Display* /*display*/, void* /*data*/)
{
}

// Xlib passes stray escapes and other control characters through as text.
QString withoutControls(QString text)
{
    text.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    return text;
}

// Our handler stands in while we call Xlib, and hands any other display to the one before.
class IoErrorGuard
{
public:
    explicit IoErrorGuard(Display* display)
    {
        ours = display;
        previousHandler = XSetIOErrorHandler(onIoError);
    }
    ~IoErrorGuard()
    {
        XSetIOErrorHandler(previousHandler);
        ours = nullptr;
    }
    IoErrorGuard(const IoErrorGuard&) = delete;
    IoErrorGuard& operator=(const IoErrorGuard&) = delete;
};

} // namespace

TitleDecoder::~TitleDecoder()
{
    close();
}

void TitleDecoder::open(const QByteArray& displayName, xcb_atom_t utf8String)
{
    close();
    m_utf8String = utf8String;
    m_display = XOpenDisplay(displayName.constData());
    if (!m_display)
        return;
    XSetIOErrorExitHandler(m_display, onIoErrorExit, nullptr);
    // A conversion of no known type asks the server for every atom a conversion compares the
    // type with (UTF8_STRING, COMPOUND_TEXT, the locale's encoding); Xlib keeps them, so that
    // later conversions never wait for a server that may hang or be gone.
    QString unused;
    convert(QByteArray("-"), XCB_NONE, &unused);
}

void TitleDecoder::close()
{
    if (!m_display)
        return;
    // Closing syncs with the server, which may hang: cut the line first, so that it fails at once.
    ::shutdown(ConnectionNumber(m_display), SHUT_RDWR);
    const IoErrorGuard guard(m_display);
    XCloseDisplay(m_display);
    m_display = nullptr;
}

QString TitleDecoder::decode(const QByteArray& bytes, xcb_atom_t type) const
{
    if (type == m_utf8String && m_utf8String != XCB_NONE)
        return QString::fromUtf8(bytes);
    if (type == XCB_ATOM_STRING)
        return QString::fromLatin1(bytes);
    QString text;
    if (bytes.isEmpty() || (m_display && convert(bytes, type, &text)))
        return text;
    return undecoded(bytes);
}

bool TitleDecoder::convert(const QByteArray& bytes, xcb_atom_t type, QString* text) const
{
    QByteArray value = bytes;
    XTextProperty property {
        reinterpret_cast<unsigned char*>(value.data()), type, 8, static_cast<unsigned long>(value.size())};
    char** list = nullptr;
    int count = 0;
    const IoErrorGuard guard(m_display);
    // A positive result counts characters Xlib could not convert and left out; the rest is right.
    if (Xutf8TextPropertyToTextList(m_display, &property, &list, &count) < 0)
        return false;
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << QString::fromUtf8(list[i]);
    if (list)
        XFreeStringList(list);
    *text = withoutControls(parts.join(QLatin1Char(' ')));
    return true;
}

QString TitleDecoder::undecoded(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return withoutControls(text);
}
