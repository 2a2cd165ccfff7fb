// Paints every icon of the program with QPainter, straight at the size it is
// shown at, so that 16 x 16 images stay sharp instead of being scaled down.

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cstdio>
#include <functional>

namespace {

const QColor ink(0x37, 0x47, 0x4f);
const QColor brand(0x1e, 0x88, 0xc8);
const QColor brandDark(0x15, 0x5f, 0x8c);
const QColor recordRed(0xe0, 0x3a, 0x2f);
const QColor recordDark(0xa3, 0x22, 0x1a);
const QColor green(0x3c, 0xa5, 0x4a);
const QColor greenDark(0x27, 0x76, 0x32);
const QColor grey(0x8a, 0x94, 0x99);
const QColor greyDark(0x5f, 0x68, 0x6d);
const QColor amber(0xf2, 0xb1, 0x34);
const QColor amberDark(0xb9, 0x7d, 0x12);

using Painter = std::function<void(QPainter&)>;

QPen pen(const QColor& colour, qreal width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A filled circle with a darker rim and a soft highlight: the status dots and the record button.
void dot(QPainter& p, const QColor& fill, const QColor& rim, QPointF centre = {8, 8}, qreal radius = 6.5)
{
    p.setPen(pen(rim, 1));
    p.setBrush(fill);
    p.drawEllipse(centre, radius, radius);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 90));
    p.drawEllipse(centre + QPointF(-radius * 0.3, -radius * 0.35), radius * 0.45, radius * 0.3);
}

// The dial of the tray icon: a white face with twelve-, three-, six- and nine-o'clock ticks.
void dialFace(QPainter& p, const QColor& rim)
{
    p.setPen(pen(rim, 1.5));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 8), 6.75, 6.75);
    p.setPen(pen(rim, 1));
    for (int i = 0; i < 4; ++i) {
        const qreal a = qDegreesToRadians(90.0 * i);
        p.drawLine(QPointF(8 + 4.6 * qSin(a), 8 - 4.6 * qCos(a)), QPointF(8 + 5.4 * qSin(a), 8 - 5.4 * qCos(a)));
    }
}

// Tray frame N (1..8): the hand sweeps a full turn in eight steps, trailing a fading arc.
Painter trayFrame(int n)
{
    return [n](QPainter& p) {
        dialFace(p, ink);
        const qreal angle = 45.0 * (n - 1);
        // The sweep behind the hand: three fading wedges of 15 degrees each.
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 3; ++i) {
            QColor c = recordRed;
            c.setAlpha(190 - 55 * i);
            p.setBrush(c);
            const qreal qtStart = 90.0 - angle + 15.0 * i; // Qt counts counter-clockwise from three o'clock
            p.drawPie(QRectF(3, 3, 10, 10), qRound(qtStart * 16), 15 * 16);
        }
        const qreal a = qDegreesToRadians(angle);
        // Two pixels wide, so the hand stays sharp when it stands straight.
        p.setPen(pen(recordDark, 2));
        p.drawLine(QPointF(8, 8), QPointF(8 + 5.0 * qSin(a), 8 - 5.0 * qCos(a)));
        p.setPen(Qt::NoPen);
        p.setBrush(recordDark);
        p.drawEllipse(QPointF(8, 8), 1.4, 1.4);
    };
}

void trayPaused(QPainter& p)
{
    dialFace(p, grey);
    p.setPen(Qt::NoPen);
    p.setBrush(greyDark);
    p.drawRect(QRectF(5.5, 5, 1.75, 6));
    p.drawRect(QRectF(8.75, 5, 1.75, 6));
}

void appIcon(QPainter& p)
{
    // A program window: frame, title bar and three lines of content.
    p.setPen(pen(ink, 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(brand);
    p.drawRect(QRectF(2, 3, 12, 3));
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QPointF(12, 4.5), 0.9, 0.9);
    p.setPen(pen(grey, 1));
    p.drawLine(QPointF(4, 8.5), QPointF(12, 8.5));
    p.drawLine(QPointF(4, 10.5), QPointF(10, 10.5));
}

void awayIcon(QPainter& p)
{
    // A crescent moon: time away from the desk.
    QPainterPath moon;
    moon.addEllipse(QPointF(8, 8), 6.5, 6.5);
    QPainterPath bite;
    bite.addEllipse(QPointF(11.2, 5.4), 5.4, 5.4);
    p.setPen(pen(amberDark, 1));
    p.setBrush(amber);
    p.drawPath(moon.subtracted(bite));
    p.setPen(Qt::NoPen);
    p.setBrush(amberDark);
    p.drawEllipse(QPointF(12.5, 11.5), 0.8, 0.8);
    p.drawEllipse(QPointF(14, 8.8), 0.6, 0.6);
}

void pauseIcon(QPainter& p)
{
    p.setPen(pen(greyDark, 1));
    p.setBrush(grey);
    p.drawRoundedRect(QRectF(3.5, 2.5, 3.5, 11), 0.8, 0.8);
    p.drawRoundedRect(QRectF(9, 2.5, 3.5, 11), 0.8, 0.8);
}

void recordIcon(QPainter& p)
{
    dot(p, recordRed, recordDark);
}

// One link of a chain, drawn as a rounded bar at 45 degrees around the given centre.
void chainLink(QPainter& p, QPointF centre, const QColor& colour)
{
    p.save();
    p.translate(centre);
    p.rotate(-45);
    p.setPen(pen(colour, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(-4.2, -2.2, 8.4, 4.4), 2.2, 2.2);
    p.restore();
}

void linkIcon(QPainter& p)
{
    chainLink(p, QPointF(5.6, 10.4), brandDark);
    chainLink(p, QPointF(10.4, 5.6), brand);
}

void unlinkIcon(QPainter& p)
{
    chainLink(p, QPointF(4.4, 11.6), greyDark);
    chainLink(p, QPointF(11.6, 4.4), grey);
    // The break: short strokes where the links used to meet.
    p.setPen(pen(recordRed, 1.2));
    p.drawLine(QPointF(7, 6), QPointF(7.5, 3.5));
    p.drawLine(QPointF(10, 9), QPointF(12.5, 8.5));
}

void clearIcon(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x9e, 0xa7, 0xab));
    p.drawEllipse(QPointF(8, 8), 6, 6);
    p.setPen(pen(Qt::white, 1.6));
    p.drawLine(QPointF(5.6, 5.6), QPointF(10.4, 10.4));
    p.drawLine(QPointF(10.4, 5.6), QPointF(5.6, 10.4));
}

void onlineIcon(QPainter& p)
{
    dot(p, green, greenDark, {8, 8}, 5);
}

void offlineIcon(QPainter& p)
{
    dot(p, QColor(0xc4, 0xc9, 0xcc), greyDark, {8, 8}, 5);
    p.setPen(pen(greyDark, 1.2));
    p.drawLine(QPointF(6, 8), QPointF(10, 8));
}

void executeIcon(QPainter& p)
{
    dot(p, green, greenDark, {8, 8}, 6.5);
    QPainterPath play;
    play.moveTo(6.2, 4.8);
    play.lineTo(11.4, 8);
    play.lineTo(6.2, 11.2);
    play.closeSubpath();
    p.setPen(pen(Qt::white, 1));
    p.setBrush(Qt::white);
    p.drawPath(play);
}

void updateIcon(QPainter& p)
{
    // Two arrows chasing each other round a circle: check for a newer version.
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(brand, 1.8));
    const QRectF ring(3, 3, 10, 10);
    p.drawArc(ring, 100 * 16, 140 * 16);
    p.drawArc(ring, 280 * 16, 140 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(brand);
    QPainterPath heads;
    heads.moveTo(8.6, 0.6);
    heads.lineTo(12.2, 3.0);
    heads.lineTo(8.6, 5.4);
    heads.closeSubpath();
    heads.moveTo(7.4, 10.6);
    heads.lineTo(3.8, 13.0);
    heads.lineTo(7.4, 15.4);
    heads.closeSubpath();
    p.drawPath(heads);
}

void hourIcon(QPainter& p)
{
    p.setPen(pen(brandDark, 1.2));
    p.setBrush(QColor(0xe3, 0xf1, 0xfa));
    p.drawEllipse(QPointF(8, 8), 6.4, 6.4);
    p.setPen(pen(brandDark, 1.4));
    p.drawLine(QPointF(8, 8), QPointF(8, 4));
    p.drawLine(QPointF(8, 8), QPointF(11, 8));
}

void clientIcon(QPainter& p)
{
    // A person: head and shoulders.
    p.setPen(pen(brandDark, 1));
    p.setBrush(brand);
    p.drawEllipse(QPointF(8, 5), 3, 3);
    QPainterPath body;
    body.moveTo(2.5, 14.5);
    body.cubicTo(2.5, 9.5, 13.5, 9.5, 13.5, 14.5);
    body.closeSubpath();
    p.drawPath(body);
}

void projectIcon(QPainter& p)
{
    // A folder.
    QPainterPath back;
    back.moveTo(1.5, 13.5);
    back.lineTo(1.5, 3.5);
    back.lineTo(6, 3.5);
    back.lineTo(7.5, 5);
    back.lineTo(14.5, 5);
    back.lineTo(14.5, 13.5);
    back.closeSubpath();
    p.setPen(pen(amberDark, 1));
    p.setBrush(amberDark.lighter(150));
    p.drawPath(back);
    p.setBrush(amber);
    p.drawRect(QRectF(1.5, 6.5, 13, 7));
}

void tasklistIcon(QPainter& p)
{
    // A sheet with three bulleted lines.
    p.setPen(pen(ink, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 1.5, 11, 13));
    for (int i = 0; i < 3; ++i) {
        const qreal y = 4.5 + 3.5 * i;
        p.setPen(Qt::NoPen);
        p.setBrush(brand);
        p.drawRect(QRectF(4, y - 1, 2, 2));
        p.setPen(pen(grey, 1));
        p.drawLine(QPointF(7.5, y), QPointF(11.5, y));
    }
}

void taskIcon(QPainter& p)
{
    // A ticked box.
    p.setPen(pen(ink, 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 1.5, 1.5);
    p.setPen(pen(green, 2));
    p.drawPolyline(QPolygonF({QPointF(5, 8.2), QPointF(7.2, 10.5), QPointF(11.2, 5.5)}));
}

// A solid arrow pointing right, turned by the given angle (clockwise, in degrees).
Painter arrow(qreal degrees)
{
    return [degrees](QPainter& p) {
        p.translate(8, 8);
        p.rotate(degrees);
        QPainterPath shape;
        shape.moveTo(-6, -2);
        shape.lineTo(0.5, -2);
        shape.lineTo(0.5, -5.5);
        shape.lineTo(6.5, 0);
        shape.lineTo(0.5, 5.5);
        shape.lineTo(0.5, 2);
        shape.lineTo(-6, 2);
        shape.closeSubpath();
        p.setPen(pen(brandDark, 1));
        p.setBrush(brand);
        p.drawPath(shape);
    };
}

void logoIcon(QPainter& p)
{
    // The program's mark for the about box: the tray dial, large, on a brand-coloured disc.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(QPointF(48, 53), 44, 44);
    QLinearGradient disc(0, 6, 0, 94);
    disc.setColorAt(0, brand.lighter(115));
    disc.setColorAt(1, brandDark);
    p.setBrush(disc);
    p.drawEllipse(QPointF(48, 50), 44, 44);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(48, 50), 33, 33);
    p.setPen(pen(ink, 3));
    for (int i = 0; i < 12; ++i) {
        const qreal a = qDegreesToRadians(30.0 * i);
        const qreal inner = i % 3 == 0 ? 23 : 27;
        p.drawLine(QPointF(48 + inner * qSin(a), 50 - inner * qCos(a)), QPointF(48 + 30 * qSin(a), 50 - 30 * qCos(a)));
    }
    p.setPen(Qt::NoPen);
    QColor sweep = recordRed;
    sweep.setAlpha(110);
    p.setBrush(sweep);
    p.drawPie(QRectF(48 - 26, 50 - 26, 52, 52), 90 * 16, -120 * 16);
    const qreal a = qDegreesToRadians(120.0);
    p.setPen(pen(recordDark, 5));
    p.drawLine(QPointF(48, 50), QPointF(48 + 26 * qSin(a), 50 - 26 * qCos(a)));
    p.setPen(pen(ink, 5));
    p.drawLine(QPointF(48, 50), QPointF(48, 31));
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(QPointF(48, 50), 4.5, 4.5);
}

bool write(const QDir& dir, const QString& name, QSize size, const Painter& paint)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        paint(p);
    }
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    if (!image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG")) {
        std::fprintf(stderr, "korvi-icons: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvi-icons OUTPUT_DIR\n");
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "korvi-icons: cannot create %s\n", argv[1]);
        return 1;
    }

    const QSize small(16, 16);
    struct Icon
    {
        QString name;
        QSize size;
        Painter paint;
    };
    QList<Icon> icons = {
        {QStringLiteral("app"), small, appIcon},
        {QStringLiteral("away"), small, awayIcon},
        {QStringLiteral("pause"), small, pauseIcon},
        {QStringLiteral("record"), small, recordIcon},
        {QStringLiteral("link"), small, linkIcon},
        {QStringLiteral("unlink"), small, unlinkIcon},
        {QStringLiteral("clear"), small, clearIcon},
        {QStringLiteral("online"), small, onlineIcon},
        {QStringLiteral("offline"), small, offlineIcon},
        {QStringLiteral("execute"), small, executeIcon},
        {QStringLiteral("glint"), small, updateIcon},
        {QStringLiteral("hour"), small, hourIcon},
        {QStringLiteral("client"), small, clientIcon},
        {QStringLiteral("project"), small, projectIcon},
        {QStringLiteral("tasklist"), small, tasklistIcon},
        {QStringLiteral("task"), small, taskIcon},
        {QStringLiteral("arrow_right"), small, arrow(0)},
        {QStringLiteral("arrow-down"), small, arrow(90)},
        {QStringLiteral("arrow_left"), small, arrow(180)},
        {QStringLiteral("arrow-up"), small, arrow(270)},
        {QStringLiteral("frame9"), small, trayPaused},
        {QStringLiteral("logo"), QSize(96, 100), logoIcon},
    };
    for (int n = 1; n <= 8; ++n) {
        icons.append({QStringLiteral("frame%1").arg(n), small, trayFrame(n)});
    }

    bool ok = true;
    for (const Icon& icon : icons) {
        ok = write(dir, icon.name, icon.size, icon.paint) && ok;
    }
    return ok ? 0 : 1;
}
