// Draws the bitmap resources of the program (skin bitmaps, buttons, icons)
// as PNG files named by resource number. Every picture is drawn here from
// plain shapes; nothing is taken from elsewhere.
//
//   ravn5-imggen <output folder>

#include <QDir>
#include <QFont>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QColor kMagenta(255, 0, 255);

QImage NewImage(int w, int h, QColor fill)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(fill);
    return img;
}

void VGradient(QPainter& p, QRect r, QColor top, QColor bottom)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(r, g);
}

// Magenta outside rounded corners of radius 3 (transparent when drawn).
void CutCorners(QImage& img, QRect r)
{
    const QPoint corners[4] = {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()};
    const int dx[4] = {1, -1, 1, -1}, dy[4] = {1, 1, -1, -1};
    for (int c = 0; c < 4; ++c) {
        img.setPixelColor(corners[c], kMagenta);
        img.setPixelColor(corners[c] + QPoint(dx[c], 0), kMagenta);
        img.setPixelColor(corners[c] + QPoint(0, dy[c]), kMagenta);
    }
}

// A button of `states` states stacked vertically (normal, hover, pressed, disabled).
QImage Button(int w, int h, int states, QColor base, QColor border, bool corners)
{
    QImage img = NewImage(w, h, kMagenta);
    const int sh = h / states;
    QPainter p(&img);
    for (int s = 0; s < states; ++s) {
        QColor c = base;
        if (s == 1) c = base.lighter(125);
        if (s == 2) c = base.darker(125);
        if (s == 3) c = QColor(150, 150, 150);
        const QRect r(0, s * sh, w, sh);
        VGradient(p, r, c.lighter(115), c.darker(110));
        p.setPen(s == 3 ? QColor(120, 120, 120) : border);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        if (corners) {
            p.end();
            CutCorners(img, r);
            p.begin(&img);
        }
    }
    return img;
}

// Trading tile: four states of 62 rows, a cut corner at the lower right or
// left (magenta), optionally an arrow.
QImage Tile(QColor base, bool cutRight, int arrow /* 0 none, 1 up, -1 down */)
{
    const int w = 94, sh = 62;
    QImage img = NewImage(w, sh * 4, kMagenta);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int s = 0; s < 4; ++s) {
        QColor c = base;
        if (s == 1) c = base.lighter(120);
        if (s == 2) c = base.darker(130);
        if (s == 3) c = QColor(110, 110, 110);
        const int y = s * sh;
        QPolygon poly;
        const int cut = 14;
        if (cutRight)
            poly << QPoint(0, y) << QPoint(w - 1, y) << QPoint(w - 1, y + sh - 1 - cut)
                 << QPoint(w - 1 - cut, y + sh - 1) << QPoint(0, y + sh - 1);
        else
            poly << QPoint(0, y) << QPoint(w - 1, y) << QPoint(w - 1, y + sh - 1) << QPoint(cut, y + sh - 1)
                 << QPoint(0, y + sh - 1 - cut);
        QLinearGradient g(0, y, 0, y + sh);
        g.setColorAt(0, c.lighter(115));
        g.setColorAt(1, c.darker(115));
        p.setPen(c.darker(140));
        p.setBrush(g);
        p.drawPolygon(poly);
        if (arrow != 0) {
            const int ax = cutRight ? 10 : w - 20, ay = y + 8;
            QPolygon a;
            if (arrow > 0)
                a << QPoint(ax + 5, ay) << QPoint(ax + 10, ay + 7) << QPoint(ax, ay + 7);
            else
                a << QPoint(ax, ay) << QPoint(ax + 10, ay) << QPoint(ax + 5, ay + 7);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawPolygon(a);
        }
    }
    return img;
}

// Three states (16 x 12 each) of a small caption button.
QImage TitleButton(int kind /* 0 maximise, 1 restore */)
{
    QImage img = NewImage(16, 36, kMagenta);
    QPainter p(&img);
    for (int s = 0; s < 3; ++s) {
        const int y = s * 12;
        const QColor back = s == 0 ? QColor(60, 60, 60) : (s == 1 ? QColor(90, 90, 90) : QColor(40, 40, 40));
        p.fillRect(QRect(0, y, 16, 12), back);
        p.setPen(QColor(220, 220, 220));
        if (kind == 0) p.drawRect(4, y + 2, 7, 7);
        if (kind == 1) {
            p.drawRect(6, y + 2, 6, 5);
            p.fillRect(QRect(3, y + 5, 7, 6), back);
            p.drawRect(3, y + 5, 6, 5);
        }
    }
    return img;
}

QImage CheckBoxes()
{
    QImage img = NewImage(28, 14, kMagenta);
    QPainter p(&img);
    for (int s = 0; s < 2; ++s) {
        const QRect r(s * 14 + 1, 1, 11, 11);
        p.fillRect(r, Qt::white);
        p.setPen(QColor(128, 128, 128));
        p.drawRect(r);
        if (s == 1) {
            p.setPen(QPen(QColor(30, 30, 30), 2));
            p.drawLine(s * 14 + 3, 7, s * 14 + 6, 10);
            p.drawLine(s * 14 + 6, 10, s * 14 + 11, 3);
        }
    }
    return img;
}

// The check box marks on a dark dialog: unchecked and checked side by side.
QImage DarkCheckBoxes()
{
    QImage img = NewImage(28, 14, kMagenta);
    QPainter p(&img);
    for (int s = 0; s < 2; ++s) {
        const QRect r(s * 14 + 1, 1, 11, 11);
        p.fillRect(r, QColor(45, 45, 45));
        p.setPen(QColor(140, 140, 140));
        p.drawRect(r);
        if (s == 1) {
            p.setPen(QPen(QColor(230, 230, 230), 2));
            p.drawLine(s * 14 + 3, 7, s * 14 + 6, 10);
            p.drawLine(s * 14 + 6, 10, s * 14 + 11, 3);
        }
    }
    return img;
}

// The login disclaimer's ground: the dialog's colour under a heading band.
QImage DisclaimerGround(bool white)
{
    QImage img = NewImage(680, 580, white ? QColor(241, 246, 249) : QColor(30, 30, 30));
    QPainter p(&img);
    p.fillRect(QRect(0, 0, 680, 50), white ? QColor(218, 231, 239) : QColor(47, 47, 47));
    p.setPen(white ? QColor(185, 196, 203) : QColor(80, 80, 80));
    p.drawLine(0, 50, 679, 50);
    return img;
}

QImage Radios()
{
    QImage img = NewImage(14, 28, kMagenta);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int s = 0; s < 2; ++s) {
        p.setPen(QColor(128, 128, 128));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(1.5, s * 14 + 1.5, 11, 11));
        if (s == 1) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(30, 30, 30));
            p.drawEllipse(QRectF(4.5, s * 14 + 4.5, 5, 5));
        }
    }
    return img;
}

// A direction radio's mark, 12 x 12 on the white square the radio paints
// under it: a ring, darker while hovered, with a dot in the radio's
// highlight colour when checked.
QImage RadioMark(bool checked, bool hover)
{
    QImage img = NewImage(12, 12, Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(hover ? QColor(70, 70, 70) : QColor(150, 150, 150), 1));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    if (checked) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(190, 70, 30));
        p.drawEllipse(QRectF(3.5, 3.5, 5, 5));
    }
    return img;
}

QImage DropDown()
{
    QImage img = Button(96, 32, 2, QColor(80, 80, 80), QColor(50, 50, 50), true);
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 230, 230));
    for (int s = 0; s < 2; ++s) {
        const int y = s * 16 + 6;
        p.drawPolygon(QPolygon() << QPoint(82, y) << QPoint(90, y) << QPoint(86, y + 4));
    }
    return img;
}

// Sixteen-pixel glyphs on magenta: a strip of `count` icons.
QImage IconStrip(int count)
{
    QImage img = NewImage(16 * count, 16, kMagenta);
    QPainter p(&img);
    const QColor colors[] = {QColor(67, 180, 49),  QColor(215, 50, 50), QColor(30, 144, 255), QColor(255, 215, 0),
                             QColor(153, 50, 204), QColor(0, 206, 209), QColor(205, 133, 63), QColor(120, 120, 120)};
    for (int i = 0; i < count; ++i) {
        const int x = i * 16;
        p.setPen(colors[i % 8].darker(130));
        p.setBrush(colors[i % 8]);
        switch (i % 4) {
        case 0: p.drawRect(x + 3, 3, 9, 9); break;
        case 1: p.drawEllipse(x + 3, 3, 9, 9); break;
        case 2: p.drawPolygon(QPolygon() << QPoint(x + 8, 2) << QPoint(x + 13, 12) << QPoint(x + 3, 12)); break;
        default: p.drawPolygon(QPolygon() << QPoint(x + 3, 3) << QPoint(x + 13, 3) << QPoint(x + 8, 13)); break;
        }
    }
    return img;
}

QImage Arrow(bool up, QColor c)
{
    QImage img = NewImage(16, 16, kMagenta);
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    if (up)
        p.drawPolygon(QPolygon() << QPoint(8, 3) << QPoint(14, 11) << QPoint(2, 11));
    else
        p.drawPolygon(QPolygon() << QPoint(2, 4) << QPoint(14, 4) << QPoint(8, 12));
    return img;
}

QImage Gradient(int w, int h, QColor top, QColor bottom)
{
    QImage img = NewImage(w, h, top);
    QPainter p(&img);
    VGradient(p, img.rect(), top, bottom);
    return img;
}

QImage BarBackground(QColor top, QColor bottom, QColor line)
{
    QImage img = Gradient(91, 23, top, bottom);
    QPainter p(&img);
    p.setPen(line);
    p.drawLine(0, 22, 90, 22);
    return img;
}

// The grid cells' skins: a gradient with a border and transparent corners.
QImage GridSkin(QColor top, QColor bottom, QColor border)
{
    QImage img = Gradient(32, 24, top, bottom);
    {
        QPainter p(&img);
        p.setPen(border);
        p.drawRect(0, 0, 31, 23);
    }
    CutCorners(img, img.rect());
    return img;
}

// The controller panel's caption faces, 16 x 16 each on white (the mask):
// the close button (normal, hovered, pressed) and the expand/collapse button
// (normal, hovered, pressed while expanded, then the same while collapsed).
QImage PanelFaces(bool expandButton)
{
    const int count = expandButton ? 6 : 3;
    QImage img = NewImage(16 * count, 16, Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i < count; ++i) {
        const int x = i * 16, state = i % 3;
        if (state != 0) {
            p.setPen(QColor(235, 235, 235));
            p.setBrush(state == 1 ? QColor(70, 110, 200) : QColor(25, 45, 110));
            p.drawRect(x + 1, 1, 13, 13);
        }
        const QColor glyph(238, 238, 238);
        if (!expandButton) {
            p.setPen(QPen(glyph, 2));
            p.drawLine(x + 4, 4, x + 11, 11);
            p.drawLine(x + 11, 4, x + 4, 11);
            continue;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(glyph);
        if (i < 3)
            p.drawPolygon(QPolygon() << QPoint(x + 8, 4) << QPoint(x + 12, 10) << QPoint(x + 4, 10));
        else
            p.drawPolygon(QPolygon() << QPoint(x + 4, 5) << QPoint(x + 12, 5) << QPoint(x + 8, 11));
    }
    return img;
}

// Spin arrows: two 12 x 10 images on black (the mask colour): image 0
// pressed or disabled (grey), image 1 normal (dark blue).
QImage SpinArrows(bool up)
{
    QImage img = NewImage(24, 10, Qt::black);
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 2; ++i) {
        const int x = i * 12;
        p.setBrush(i == 0 ? QColor(200, 200, 200) : QColor(1, 65, 153));
        if (up)
            p.drawPolygon(QPolygon() << QPoint(x + 6, 2) << QPoint(x + 10, 7) << QPoint(x + 2, 7));
        else
            p.drawPolygon(QPolygon() << QPoint(x + 2, 3) << QPoint(x + 10, 3) << QPoint(x + 6, 8));
    }
    return img;
}

// The message box's 32 x 32 images: a red disc with a cross (error), a blue
// disc with a question mark, an amber triangle with an exclamation mark.
QImage MessageIcon(int kind)
{
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    const QColor fill = kind == 0 ? QColor(215, 50, 50) : (kind == 1 ? QColor(30, 110, 210) : QColor(240, 170, 0));
    p.setBrush(fill);
    if (kind == 2)
        p.drawPolygon(QPolygon() << QPoint(16, 2) << QPoint(30, 29) << QPoint(2, 29));
    else
        p.drawEllipse(QRect(2, 2, 28, 28));
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    if (kind == 0) {
        p.drawLine(11, 11, 21, 21);
        p.drawLine(21, 11, 11, 21);
    } else if (kind == 1) {
        QPainterPath q;
        q.moveTo(12, 12);
        q.cubicTo(12, 6, 21, 6, 21, 12);
        q.cubicTo(21, 16, 16, 16, 16, 20);
        p.setBrush(Qt::NoBrush);
        p.drawPath(q);
        p.drawPoint(16, 25);
    } else {
        p.drawLine(16, 11, 16, 20);
        p.drawPoint(16, 25);
    }
    return img;
}

// A button face of three states (normal, pressed, hover) stacked vertically,
// 100 x 78, for the white (true) or black skin.
QImage MessageButton(bool white)
{
    QImage img(100, 78, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    const QColor base = white ? QColor(241, 246, 249) : QColor(60, 60, 60);
    const QColor border = white ? QColor(185, 196, 203) : QColor(110, 110, 110);
    for (int s = 0; s < 3; ++s) {
        const QColor c = s == 1 ? base.darker(120) : (s == 2 ? base.lighter(white ? 104 : 140) : base);
        const QRect r(0, s * 26, 100, 26);
        p.fillRect(r, c);
        p.setPen(border);
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    return img;
}

// The login window's language icons, 18 x 12: a badge with the language's
// own short name (简, 繁, EN), which a person tells apart at a glance and
// which names a language, not a country.
QImage LanguageIcon(int language)
{
    static const char16_t* const kNames[3] = {u"简", u"繁", u"EN"};
    static const QColor kGrounds[3] = {QColor(200, 40, 30), QColor(30, 110, 190), QColor(40, 140, 80)};
    QImage img = NewImage(18, 12, kGrounds[language]);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font;
    font.setPixelSize(language == 2 ? 9 : 11);
    font.setBold(language == 2);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 18, 12), Qt::AlignCenter, QString::fromUtf16(kNames[language]));
    return img;
}

struct Entry
{
    int id;
    std::function<QImage()> draw;
};

} // namespace

// A "PNG" resource drawn like a bitmap: magenta becomes transparent.
QImage MagentaToAlpha(const QImage& in)
{
    QImage img = in.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == kMagenta) img.setPixelColor(x, y, QColor(0, 0, 0, 0));
    return img;
}

// A fully transparent picture.
QImage Clear(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    return img;
}

// Frames stacked vertically laid out side by side instead.
QImage SideBySide(const QImage& vertical, int states)
{
    const int fh = vertical.height() / states;
    QImage img(vertical.width() * states, fh, vertical.format());
    QPainter p(&img);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (int s = 0; s < states; ++s)
        p.drawImage(QPoint(s * vertical.width(), 0), vertical, QRect(0, s * fh, vertical.width(), fh));
    return img;
}

// A glyph drawn into every frame of a strip (frames side by side when
// `across`, else stacked), lighter on the hover and pressed frames.
QImage WithGlyph(QImage img, int states, bool across, QColor ink, const std::function<void(QPainter&, QRectF)>& glyph)
{
    QPainter p(&img);
    // Smooth edges only where the ground is the picture itself: on the
    // magenta key they would leave pink seams.
    p.setRenderHint(QPainter::Antialiasing, img.pixelColor(0, img.height() / 2) != kMagenta);
    for (int s = 0; s < states; ++s) {
        const QRectF r = across ? QRectF(s * img.width() / states, 0, img.width() / states, img.height())
                                : QRectF(0, s * img.height() / states, img.width(), img.height() / states);
        QColor c = ink;
        if (s == 1 || s == 2) c = ink.lightness() > 128 ? ink.lighter(120) : ink.darker(140);
        if (s == 3) c = QColor(150, 150, 150);
        p.setPen(QPen(c, std::max(1.0, r.height() / 10), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        glyph(p, r);
    }
    return img;
}

void Cross(QPainter& p, QRectF r)
{
    const QRectF g = r.adjusted(r.width() * 0.25, r.height() * 0.25, -r.width() * 0.25, -r.height() * 0.25);
    p.drawLine(g.topLeft(), g.bottomRight());
    p.drawLine(g.topRight(), g.bottomLeft());
}

void Chevron(QPainter& p, QRectF r, int dir /* 0 up, 1 down, 2 left, 3 right */, double at = 0.5)
{
    const double cx = r.left() + r.width() * at, cy = r.center().y(), a = std::min(r.width(), r.height()) * 0.2;
    QPolygonF q;
    if (dir == 0) q << QPointF(cx - a, cy + a / 2) << QPointF(cx, cy - a / 2) << QPointF(cx + a, cy + a / 2);
    if (dir == 1) q << QPointF(cx - a, cy - a / 2) << QPointF(cx, cy + a / 2) << QPointF(cx + a, cy - a / 2);
    if (dir == 2) q << QPointF(cx + a / 2, cy - a) << QPointF(cx - a / 2, cy) << QPointF(cx + a / 2, cy + a);
    if (dir == 3) q << QPointF(cx - a / 2, cy - a) << QPointF(cx + a / 2, cy) << QPointF(cx - a / 2, cy + a);
    p.drawPolyline(q);
}

void Eye(QPainter& p, QRectF r, bool open)
{
    const QRectF g = r.adjusted(r.width() * 0.15, r.height() * 0.3, -r.width() * 0.15, -r.height() * 0.3);
    QPainterPath lid;
    lid.moveTo(g.left(), g.center().y());
    lid.quadTo(g.center().x(), g.top() - g.height() * 0.4, g.right(), g.center().y());
    if (open) lid.quadTo(g.center().x(), g.bottom() + g.height() * 0.4, g.left(), g.center().y());
    p.drawPath(lid);
    if (open) {
        p.drawEllipse(g.center(), g.height() * 0.25, g.height() * 0.25);
    } else {
        p.drawLine(QPointF(g.left() + g.width() * 0.2, g.bottom()), QPointF(g.right() - g.width() * 0.2, g.top()));
    }
}

// A round badge in four frames side by side (normal, hover, pressed,
// disabled), each size x size, its glyph drawn in white over the fill.
QImage RoundBadge(int size, QColor fill, const std::function<void(QPainter&, QRectF)>& glyph)
{
    QImage img = Clear(size * 4, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor fills[4] = {fill, fill.darker(130), fill.lighter(120), QColor(160, 160, 160)};
    for (int s = 0; s < 4; ++s) {
        const QRectF r(s * size, 0, size, size);
        p.setPen(Qt::NoPen);
        p.setBrush(fills[s]);
        p.drawEllipse(r.adjusted(1, 1, -1, -1));
        p.setPen(QPen(Qt::white, std::max(1.5, size / 10.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        glyph(p, r);
    }
    return img;
}

// A plus in the middle of r.
void Plus(QPainter& p, QRectF r)
{
    const QRectF g = r.adjusted(r.width() * 0.28, r.height() * 0.28, -r.width() * 0.28, -r.height() * 0.28);
    p.drawLine(QPointF(g.left(), g.center().y()), QPointF(g.right(), g.center().y()));
    p.drawLine(QPointF(g.center().x(), g.top()), QPointF(g.center().x(), g.bottom()));
}

// Two arrows the opposite way, one above the other: a switch.
void SwapArrows(QPainter& p, QRectF r)
{
    const QRectF g = r.adjusted(r.width() * 0.27, r.height() * 0.3, -r.width() * 0.27, -r.height() * 0.3);
    const double a = g.height() * 0.35;
    p.drawLine(QPointF(g.left(), g.top()), QPointF(g.right(), g.top()));
    p.drawPolyline(QPolygonF() << QPointF(g.right() - a, g.top() - a) << QPointF(g.right(), g.top())
                               << QPointF(g.right() - a, g.top() + a));
    p.drawLine(QPointF(g.left(), g.bottom()), QPointF(g.right(), g.bottom()));
    p.drawPolyline(QPolygonF() << QPointF(g.left() + a, g.bottom() - a) << QPointF(g.left(), g.bottom())
                               << QPointF(g.left() + a, g.bottom() + a));
}

// A window with an arrow out of its corner: back to the full window.
void WindowOut(QPainter& p, QRectF r)
{
    const QRectF g = r.adjusted(r.width() * 0.28, r.height() * 0.3, -r.width() * 0.3, -r.height() * 0.28);
    p.drawRect(g.adjusted(0, g.height() * 0.3, -g.width() * 0.3, 0));
    const QPointF tip(g.right(), g.top());
    p.drawLine(QPointF(g.center().x(), g.center().y()), tip);
    p.drawPolyline(QPolygonF() << QPointF(tip.x() - g.width() * 0.35, tip.y()) << tip
                               << QPointF(tip.x(), tip.y() + g.height() * 0.35));
}

// The document's 16 x 16 tree pictures on white (white is their
// transparent colour): a page, a folder, a formula and a lock.
QImage TreePicture(int kind)
{
    QImage img = NewImage(16, 16, Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    switch (kind) {
    case 0: // a page with a folded corner
        p.setPen(QColor(90, 110, 140));
        p.setBrush(QColor(235, 240, 248));
        p.drawPolygon(QPolygonF() << QPointF(3.5, 1.5) << QPointF(10.5, 1.5) << QPointF(13.5, 4.5)
                                  << QPointF(13.5, 14.5) << QPointF(3.5, 14.5));
        p.drawLine(QPointF(5.5, 7.5), QPointF(11.5, 7.5));
        p.drawLine(QPointF(5.5, 10.5), QPointF(11.5, 10.5));
        break;
    case 1: // a folder
        p.setPen(QColor(170, 120, 20));
        p.setBrush(QColor(245, 200, 80));
        p.drawPolygon(QPolygonF() << QPointF(1.5, 3.5) << QPointF(6.5, 3.5) << QPointF(8.5, 5.5) << QPointF(14.5, 5.5)
                                  << QPointF(14.5, 13.5) << QPointF(1.5, 13.5));
        p.drawLine(QPointF(1.5, 7.5), QPointF(14.5, 7.5));
        break;
    case 2: // a formula: a rising curve on a small chart
        p.setPen(QColor(60, 60, 60));
        p.drawLine(QPointF(2.5, 1.5), QPointF(2.5, 13.5));
        p.drawLine(QPointF(2.5, 13.5), QPointF(14.5, 13.5));
        p.setPen(QPen(QColor(30, 110, 220), 1.6));
        p.drawPolyline(QPolygonF() << QPointF(4, 11) << QPointF(7, 7) << QPointF(9.5, 9) << QPointF(13.5, 3));
        break;
    default: // a lock
        p.setPen(QColor(90, 90, 90));
        p.setBrush(QColor(200, 170, 60));
        p.drawRect(QRectF(3.5, 7.5, 9, 7));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(5, 2.5, 6, 9), 0, 180 * 16);
        break;
    }
    return img;
}

// An arrow to a bar at the right edge: fold the column away to the right.
void SizeRight(QPainter& p, QRectF r)
{
    const double x = r.right() - 5, top = r.top() + 4, bottom = r.bottom() - 4;
    p.drawLine(QPointF(x, top), QPointF(x, bottom));
    Chevron(p, r, 3, 0.42);
}

// A small picture of the main window in one skin, as the display-defaults page offers it.
QImage SkinPreview(bool white)
{
    const QColor back = white ? QColor(241, 246, 249) : QColor(26, 26, 26);
    const QColor panel = white ? QColor(255, 255, 255) : QColor(40, 40, 40);
    const QColor line = white ? QColor(185, 196, 203) : QColor(80, 80, 80);
    const QColor text = white ? QColor(90, 90, 90) : QColor(170, 170, 170);
    QImage img = NewImage(169, 84, back);
    QPainter p(&img);
    p.fillRect(QRect(0, 0, 169, 8), white ? QColor(218, 231, 239) : QColor(51, 51, 51));
    p.fillRect(QRect(3, 11, 48, 70), panel);
    p.fillRect(QRect(55, 11, 111, 52), panel);
    p.fillRect(QRect(55, 66, 111, 15), panel);
    p.setPen(line);
    p.drawRect(QRect(3, 11, 47, 69));
    p.drawRect(QRect(55, 11, 110, 51));
    p.drawRect(QRect(55, 66, 110, 14));
    for (int r = 0; r < 8; ++r) {
        p.fillRect(QRect(6, 15 + r * 8, 20, 3), text);
        p.fillRect(QRect(30, 15 + r * 8, 16, 3), r % 2 ? QColor(67, 180, 49) : QColor(215, 50, 50));
    }
    for (int i = 0; i < 14; ++i) {
        const int x = 60 + i * 7, top = 20 + (i * 37) % 25, h = 6 + (i * 13) % 12;
        const QColor c = i % 3 ? QColor(215, 50, 50) : QColor(67, 180, 49);
        p.fillRect(QRect(x, top, 4, h), c);
        p.fillRect(QRect(x + 1, top - 3, 1, h + 6), c);
    }
    for (int r = 0; r < 2; ++r) p.fillRect(QRect(60, 69 + r * 5, 90, 2), text);
    return img;
}

// A choice of the display-defaults page: the picture unticked, then ticked
// (a blue frame), side by side.
QImage ChoiceFrames(const QImage& face)
{
    QImage img(face.width() * 2, face.height(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.drawImage(0, 0, face);
    p.drawImage(face.width(), 0, face);
    p.setPen(QPen(QColor(30, 144, 255), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(face.width() + 1, 1, face.width() - 2, face.height() - 2));
    return img;
}

// The chart-count choice: one, two or four chart panes in a 62 x 62 tile.
QImage ChartCount(int charts)
{
    QImage img = NewImage(62, 62, QColor(40, 40, 40));
    QPainter p(&img);
    // The caption is written over the lower part, so the panes keep to the top.
    const int cols = charts == 4 ? 2 : 1, rows = charts == 1 ? 1 : 2;
    const int w = 44 / cols, h = 32 / rows;
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r < rows; ++r) {
            const QRect box(9 + c * w, 3 + r * h, w - 2, h - 2);
            p.fillRect(box, QColor(20, 20, 20));
            p.setPen(QColor(90, 90, 90));
            p.drawRect(box.adjusted(0, 0, -1, -1));
            p.setPen(QPen(QColor(30, 144, 255), 1));
            QPolygon q;
            for (int i = 0; i < 6; ++i)
                q << QPoint(box.left() + 3 + i * (box.width() - 6) / 5,
                            box.bottom() - 4 - ((i * 7 + c * 3 + r * 5) % (box.height() - 8)));
            p.drawPolyline(q);
        }
    return img;
}

// The rise and fall colours: two candles, the rising one first.
QImage RiseFallColours(bool riseRed)
{
    QImage img = NewImage(62, 62, QColor(40, 40, 40));
    QPainter p(&img);
    const QColor red(215, 50, 50), green(67, 180, 49);
    const QColor up = riseRed ? red : green, down = riseRed ? green : red;
    // The caption is written over the lower part, so the candles keep to the top.
    p.fillRect(QRect(21, 3, 2, 30), up);
    p.fillRect(QRect(16, 8, 12, 18), up);
    p.fillRect(QRect(39, 5, 2, 30), down);
    p.fillRect(QRect(34, 12, 12, 16), down);
    p.setPen(QPen(up, 2));
    p.drawLine(6, 10, 10, 4);
    p.drawLine(10, 4, 14, 10);
    p.setPen(QPen(down, 2));
    p.drawLine(48, 26, 52, 32);
    p.drawLine(52, 32, 56, 26);
    return img;
}

// The success mark of the trade result pages, 32 x 32.
QImage SuccessIcon()
{
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(46, 160, 79));
    p.drawEllipse(QRect(2, 2, 28, 28));
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygon() << QPoint(9, 16) << QPoint(14, 21) << QPoint(23, 11));
    return img;
}

// A tool of the chart's title strip: 24 x 20 frames stacked, the glyph in a
// grey both skins read; the last frame (pressed or checked) on a light plate.
// The indicator title's small pictures of a skin, 10 x 10 frames side by
// side: the check box of a line's value (empty, then ticked) and the close
// mark (normal, hover); on the dark skin light ink, on the white one dark.
QImage TitleCheckBox(bool white)
{
    const QColor ink = white ? QColor(90, 90, 90) : QColor(200, 200, 200);
    QImage img = Clear(20, 10);
    QPainter p(&img);
    for (int f = 0; f < 2; ++f) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(ink, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(f * 10, 0, 9, 9));
        if (f == 1) {
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(QPen(QColor(30, 144, 255), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF() << QPointF(12.2, 5.0) << QPointF(14.2, 7.2) << QPointF(17.8, 2.4));
        }
    }
    return img;
}

QImage TitleClose(bool white)
{
    QImage img = Clear(20, 10);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (int f = 0; f < 2; ++f) {
        const QColor ink = f == 1 ? QColor(230, 60, 60) : (white ? QColor(90, 90, 90) : QColor(200, 200, 200));
        p.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(f * 10 + 2, 2), QPointF(f * 10 + 8, 8));
        p.drawLine(QPointF(f * 10 + 8, 2), QPointF(f * 10 + 2, 8));
    }
    return img;
}

// The frame round a hovered title item, stretched over the item.
QImage TitleFrame(bool white)
{
    QImage img = Clear(60, 13);
    QPainter p(&img);
    p.setPen(QPen(white ? QColor(150, 150, 150) : QColor(120, 120, 120), 1));
    p.drawRect(QRect(0, 0, 59, 12));
    return img;
}

QImage TitleTool(int frames, const std::function<void(QPainter&, QRectF)>& glyph)
{
    QImage img = Clear(24, 20 * frames);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (int f = 0; f < frames; ++f) {
        const QRectF r(0, 20 * f, 24, 20);
        const bool last = f == frames - 1 && frames > 1;
        if (last) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(30, 144, 255, 90));
            p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 3, 3);
        }
        p.setPen(
            QPen(last ? QColor(30, 144, 255) : QColor(150, 150, 150), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        glyph(p, r);
    }
    return img;
}

void Magnifier(QPainter& p, QRectF r, bool plus)
{
    const QPointF c(r.center().x() - 2, r.center().y() - 1);
    p.drawEllipse(c, 5, 5);
    p.drawLine(c + QPointF(3.6, 3.6), c + QPointF(7, 7));
    p.drawLine(c + QPointF(-2.5, 0), c + QPointF(2.5, 0));
    if (plus) p.drawLine(c + QPointF(0, -2.5), c + QPointF(0, 2.5));
}

// A 16 x 16 menu icon on a transparent ground.
QImage MenuIcon(QColor c, const std::function<void(QPainter&)>& glyph)
{
    QImage img = Clear(16, 16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(c, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    glyph(p);
    return img;
}

// The account block's deposit button: a "+" on a green disc, four 20 x 20
// frames side by side (normal, pressed, hover, disabled); the disc is a
// shade darker on the white skin's light rows.
QImage DepositPlus(bool white)
{
    QImage img = Clear(80, 20);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor base = white ? QColor(38, 140, 68) : QColor(52, 168, 88);
    const QColor discs[4] = {base, base.darker(125), base.lighter(120), QColor(150, 150, 150)};
    for (int s = 0; s < 4; ++s) {
        const QPointF c(s * 20 + 10, 10);
        p.setPen(Qt::NoPen);
        p.setBrush(discs[s]);
        p.drawEllipse(c, 8, 8);
        p.setPen(QPen(QColor(255, 255, 255), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c + QPointF(-4, 0), c + QPointF(4, 0));
        p.drawLine(c + QPointF(0, -4), c + QPointF(0, 4));
    }
    return img;
}

// The program's mark for the title bar, in gold with the skin's text colour.
QImage Logo(bool white)
{
    QImage img = Clear(92, 26);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(214, 160, 30));
    p.drawPolygon(QPolygonF() << QPointF(2, 21) << QPointF(11, 4) << QPointF(20, 21));
    p.setBrush(white ? QColor(255, 255, 255) : QColor(26, 26, 26));
    p.drawPolygon(QPolygonF() << QPointF(7, 21) << QPointF(11, 13) << QPointF(15, 21));
    QFont f;
    f.setPixelSize(16);
    f.setBold(true);
    p.setFont(f);
    p.setPen(white ? QColor(40, 40, 40) : QColor(235, 235, 235));
    p.drawText(QRectF(25, 0, 67, 26), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("RAVN5"));
    return img;
}

// A price-change arrow on a transparent ground, w x h.
QImage ChangeArrow(bool up, QColor c, int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(QColor(0, 0, 0, 0));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const int mid = w / 2, head = h / 2;
    QPolygon poly;
    if (up)
        poly << QPoint(mid, 0) << QPoint(w, head) << QPoint(mid + w / 4 + 1, head) << QPoint(mid + w / 4 + 1, h)
             << QPoint(mid - w / 4, h) << QPoint(mid - w / 4, head) << QPoint(0, head);
    else
        poly << QPoint(mid, h) << QPoint(w, h - head) << QPoint(mid + w / 4 + 1, h - head) << QPoint(mid + w / 4 + 1, 0)
             << QPoint(mid - w / 4, 0) << QPoint(mid - w / 4, h - head) << QPoint(0, h - head);
    p.drawPolygon(poly);
    return img;
}

// The quick-trade lots spin arrows: the disabled look left, the enabled
// look right, on white (the transparent colour).
QImage LotsSpin(bool up)
{
    QImage img = NewImage(24, 8, Qt::white);
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 2; ++i) {
        const int x = i * 12;
        p.setBrush(i == 0 ? QColor(170, 170, 170) : QColor(1, 65, 153));
        if (up)
            p.drawPolygon(QPolygon() << QPoint(x + 6, 1) << QPoint(x + 10, 6) << QPoint(x + 2, 6));
        else
            p.drawPolygon(QPolygon() << QPoint(x + 2, 2) << QPoint(x + 10, 2) << QPoint(x + 6, 7));
    }
    return img;
}

// A picture button of the full-screen toolbar: 15 x 15, the glyph in the
// toolbar's blue on its white ground; the ground then becomes the key colour
// the toolbar masks with (magenta, or silver for the button that leaves full
// screen), so that the smoothed edges blend into the white it is drawn on.
QImage FloatingIcon(const std::function<void(QPainter&)>& glyph, QColor key = QColor(255, 0, 255))
{
    QImage img = NewImage(15, 15, Qt::white);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor(40, 110, 200), 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        glyph(p);
    }
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == QColor(Qt::white)) img.setPixelColor(x, y, key);
    return img;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ravn5-imggen <output folder>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);

    const QColor darkBorder(80, 80, 80), lightBorder(185, 196, 203);
    const std::vector<Entry> entries = {
        // Colour scheme: black and white skin variants.
        {483, [] { return Gradient(2, 46, QColor(51, 51, 51), QColor(26, 26, 26)); }},
        {423, [] { return Gradient(2, 46, QColor(255, 255, 255), QColor(218, 231, 239)); }},
        {380, [] { return BarBackground(QColor(51, 51, 51), QColor(30, 30, 30), QColor(80, 80, 80)); }},
        {394, [] { return BarBackground(QColor(255, 255, 255), QColor(241, 246, 249), QColor(185, 196, 203)); }},
        {400, [&] { return Button(24, 23, 1, QColor(47, 47, 47), darkBorder, false); }},
        {403, [&] { return Button(24, 23, 1, QColor(241, 246, 249), lightBorder, false); }},
        {406, [&] { return Button(97, 42, 2, QColor(47, 47, 47), darkBorder, true); }},
        {631, [&] { return Button(97, 42, 2, QColor(241, 246, 249), lightBorder, true); }},
        {399, [&] { return Button(75, 60, 3, QColor(51, 51, 51), darkBorder, true); }},
        // Trading tiles: red and green, cut corner right (53000..53003) or left (53004..53007).
        {53002, [] { return Tile(QColor(215, 50, 50), true, 0); }},
        {53001, [] { return Tile(QColor(215, 50, 50), true, -1); }},
        {53000, [] { return Tile(QColor(67, 180, 49), true, 0); }},
        {53003, [] { return Tile(QColor(67, 180, 49), true, 1); }},
        {53006, [] { return Tile(QColor(215, 50, 50), false, 0); }},
        {53005, [] { return Tile(QColor(215, 50, 50), false, -1); }},
        {53004, [] { return Tile(QColor(67, 180, 49), false, 0); }},
        {53007, [] { return Tile(QColor(67, 180, 49), false, 1); }},
        {53104, [] { return TitleButton(0); }},
        {53102, [] { return TitleButton(1); }},
        // The white skin's pane close strip: three 8x8 frames keyed on magenta.
        {53103, [] { return WithGlyph(NewImage(8, 24, kMagenta), 3, false, QColor(90, 90, 90), Cross); }},
        // The white skin's small pane buttons (float, dock, close): light.
        {53105, [&] { return Button(72, 88, 4, QColor(236, 240, 243), lightBorder, true); }},
        {53106, [&] { return Button(130, 112, 4, QColor(120, 120, 120), darkBorder, true); }},
        {636, [] { return CheckBoxes(); }},
        {635, [] { return DarkCheckBoxes(); }},
        {581, [] { return Radios(); }},
        {53108, [] { return DropDown(); }},
        {582, [] { return Button(129, 87, 3, QColor(150, 200, 235), QColor(90, 140, 190), true); }},
        // Grid skins.
        {187, [] { return GridSkin(QColor(250, 250, 250), QColor(225, 232, 238), QColor(185, 196, 203)); }},
        {219, [] { return GridSkin(QColor(200, 225, 245), QColor(160, 200, 235), QColor(90, 140, 190)); }},
        // Trading panels' kit: buttons, the grid header and small icons.
        {329, [] { return IconStrip(1); }},
        {51000, [&] { return Button(72, 66, 3, QColor(30, 144, 255), QColor(20, 90, 170), true); }},
        {51001, [] { return Arrow(true, QColor(215, 50, 50)); }},
        {51002, [] { return Arrow(false, QColor(67, 180, 49)); }},
        {51003, [&] { return Button(72, 66, 3, QColor(215, 50, 50), QColor(150, 30, 30), true); }},
        {51004, [&] { return Button(72, 66, 3, QColor(67, 180, 49), QColor(40, 120, 30), true); }},
        {51005, [&] { return Button(60, 66, 3, QColor(200, 200, 200), QColor(150, 150, 150), true); }},
        {51006, [&] { return Button(60, 66, 3, QColor(230, 230, 230), QColor(150, 150, 150), true); }},
        {51007, [&] { return Button(60, 66, 3, QColor(241, 246, 249), lightBorder, true); }},
        {51008, [] { return IconStrip(2); }},
        {51009, [&] { return Button(90, 75, 3, QColor(255, 215, 0), QColor(204, 122, 0), true); }},
        {51010, [&] { return Button(48, 60, 3, QColor(218, 231, 239), lightBorder, true); }},
        {51011, [&] { return Button(48, 60, 3, QColor(185, 196, 203), QColor(120, 130, 140), true); }},
        {51012, [&] { return Button(80, 66, 3, QColor(153, 50, 204), QColor(100, 30, 140), true); }},
        {51014, [] { return Arrow(true, QColor(102, 102, 102)); }},
        {51015, [] { return Arrow(false, QColor(102, 102, 102)); }},
        {51016, [] { return Gradient(100, 26, QColor(255, 248, 244), QColor(248, 224, 207)); }},
        {51017, [] { return Gradient(100, 26, QColor(241, 246, 249), QColor(218, 231, 239)); }},
        {51018, [] { return Gradient(100, 26, QColor(51, 51, 51), QColor(30, 30, 30)); }},
        {485, [] { return IconStrip(1); }},
        {486, [] { return Arrow(true, QColor(30, 144, 255)); }},
        {487, [] { return Arrow(false, QColor(30, 144, 255)); }},
        {488, [] { return Arrow(true, QColor(215, 50, 50)); }},
        {489, [] { return Arrow(false, QColor(67, 180, 49)); }},
        {490, [] { return IconStrip(2).copy(16, 0, 16, 16); }},
        {491, [] { return IconStrip(3).copy(32, 0, 16, 16); }},
        // The display settings' radio marks in the white skin: as the black one.
        {53107, [] { return IconStrip(3).copy(32, 0, 16, 16); }},
        {492, [] { return IconStrip(4).copy(48, 0, 16, 16); }},
        {498, [] { return IconStrip(6).copy(80, 0, 16, 16); }},
        // The kit's image list: eight 16 x 16 icons on magenta.
        {266, [] { return IconStrip(8); }},
        // The trading controller's caption buttons.
        {33522, [] { return PanelFaces(false); }},
        // The skinned dialogs' spin arrows.
        {643, [] { return SpinArrows(true); }},
        {642, [] { return SpinArrows(false); }},
        {450, [] { return PanelFaces(true); }},
        // The price panel's ladder buttons (three 20-row frames) in both skins.
        {442, [&] { return Button(54, 60, 3, QColor(70, 70, 70), QColor(110, 110, 110), false); }},
        {580, [&] { return Button(54, 60, 3, QColor(241, 246, 249), lightBorder, false); }},
        // The quick-trade price buttons after a rise (green) or a fall (red), both themes.
        {683, [] { return Button(120, 114, 3, QColor(67, 160, 49), QColor(40, 110, 30), true); }},
        {682, [] { return Button(120, 114, 3, QColor(200, 50, 50), QColor(140, 30, 30), true); }},
        {703, [] { return Button(120, 114, 3, QColor(80, 180, 60), QColor(40, 120, 30), true); }},
        {702, [] { return Button(120, 114, 3, QColor(215, 60, 60), QColor(150, 30, 30), true); }},
        {690, [] { return LotsSpin(true); }},
        {689, [] { return LotsSpin(false); }},
        // A view's close button: three 8 x 8 frames.
        {136, [] { return WithGlyph(NewImage(8, 24, kMagenta), 3, false, QColor(170, 170, 170), Cross); }},
        // The trade pane's caption buttons in the black skin (the glyph is the button's text).
        {507, [&] { return Button(30, 60, 3, QColor(60, 60, 60), darkBorder, true); }},
        // The swap table's query button.
        {1679, [&] { return Button(80, 75, 3, QColor(241, 246, 249), lightBorder, true); }},
        // The page bar's scroll arrows: white left and right, black left and right.
        {675,
         [&] {
             return WithGlyph(Button(16, 48, 3, QColor(241, 246, 249), lightBorder, false), 3, false,
                              QColor(80, 80, 80), [](QPainter& p, QRectF r) { Chevron(p, r, 2); });
         }},
        {674,
         [&] {
             return WithGlyph(Button(16, 48, 3, QColor(241, 246, 249), lightBorder, false), 3, false,
                              QColor(80, 80, 80), [](QPainter& p, QRectF r) { Chevron(p, r, 3); });
         }},
        {676,
         [&] {
             return WithGlyph(Button(16, 48, 3, QColor(47, 47, 47), darkBorder, false), 3, false, QColor(200, 200, 200),
                              [](QPainter& p, QRectF r) { Chevron(p, r, 2); });
         }},
        {677,
         [&] {
             return WithGlyph(Button(16, 48, 3, QColor(47, 47, 47), darkBorder, false), 3, false, QColor(200, 200, 200),
                              [](QPainter& p, QRectF r) { Chevron(p, r, 3); });
         }},
        // The full-screen toolbar's picture buttons: leave full screen, trade,
        // indicators, settings, refresh, news, members, comments, service,
        // deposit, customer centre, trade report, open a real account; 165
        // only gives the size of the logo's double-click area.
        {165, [] { return NewImage(60, 30, kMagenta); }},
        {201,
         [] {
             return FloatingIcon(
                 [](QPainter& p) {
                     // Four corners turned inwards.
                     p.drawPolyline(QPolygonF() << QPointF(2, 5.5) << QPointF(5.5, 5.5) << QPointF(5.5, 2));
                     p.drawPolyline(QPolygonF() << QPointF(9.5, 2) << QPointF(9.5, 5.5) << QPointF(13, 5.5));
                     p.drawPolyline(QPolygonF() << QPointF(2, 9.5) << QPointF(5.5, 9.5) << QPointF(5.5, 13));
                     p.drawPolyline(QPolygonF() << QPointF(9.5, 13) << QPointF(9.5, 9.5) << QPointF(13, 9.5));
                 },
                 QColor(192, 192, 192));
         }},
        {202,
         [] {
             return FloatingIcon([](QPainter& p) {
                 // An arrow up and an arrow down: buy and sell.
                 p.drawLine(QPointF(4.5, 13), QPointF(4.5, 2.5));
                 p.drawPolyline(QPolygonF() << QPointF(2, 5) << QPointF(4.5, 2.5) << QPointF(7, 5));
                 p.drawLine(QPointF(10.5, 2), QPointF(10.5, 12.5));
                 p.drawPolyline(QPolygonF() << QPointF(8, 10) << QPointF(10.5, 12.5) << QPointF(13, 10));
             });
         }},
        {203,
         [] {
             return FloatingIcon([](QPainter& p) {
                 // A curve over axes.
                 p.drawPolyline(QPolygonF() << QPointF(1.5, 1.5) << QPointF(1.5, 13.5) << QPointF(13.5, 13.5));
                 p.drawPolyline(QPolygonF() << QPointF(3, 11) << QPointF(6, 6) << QPointF(9, 8.5) << QPointF(13, 3));
             });
         }},
        {205,
         [] {
             return FloatingIcon([](QPainter& p) {
                 // A cog: a ring with eight teeth.
                 const QPointF c(7.5, 7.5);
                 p.drawEllipse(c, 2, 2);
                 p.drawEllipse(c, 4.5, 4.5);
                 for (int k = 0; k < 8; ++k) {
                     const double a = k * 3.14159265 / 4;
                     p.drawLine(c + QPointF(4.5 * std::cos(a), 4.5 * std::sin(a)),
                                c + QPointF(6.5 * std::cos(a), 6.5 * std::sin(a)));
                 }
             });
         }},
        {211,
         [] {
             return FloatingIcon([](QPainter& p) {
                 // A circular arrow.
                 p.drawArc(QRectF(2, 2, 11, 11), 60 * 16, 280 * 16);
                 p.drawPolyline(QPolygonF() << QPointF(9, 1.5) << QPointF(11.5, 3) << QPointF(9.5, 5.5));
             });
         }},
        {206,
         [] {
             return FloatingIcon([](QPainter& p) {
                 // A page of news.
                 p.drawRect(QRectF(2.5, 1.5, 10, 12));
                 for (int k = 0; k < 4; ++k) p.drawLine(QPointF(4.5, 4 + k * 2.5), QPointF(10.5, 4 + k * 2.5));
             });
         }},
        {207,
         [] {
             return FloatingIcon([](QPainter& p) {
                 // A member: head and shoulders.
                 p.drawEllipse(QPointF(7.5, 4.5), 2.8, 2.8);
                 p.drawArc(QRectF(2, 8.5, 11, 10), 0, 180 * 16);
             });
         }},
        {200,
         [] {
             return FloatingIcon([](QPainter& p) {
                 // A speech bubble.
                 p.drawRoundedRect(QRectF(1.5, 2, 12, 8), 2, 2);
                 p.drawPolyline(QPolygonF() << QPointF(4, 10) << QPointF(3.5, 13.5) << QPointF(7.5, 10));
             });
         }},
        {198,
         [] {
             return FloatingIcon([](QPainter& p) {
                 // A headset.
                 p.drawArc(QRectF(2.5, 2, 10, 10), 0, 180 * 16);
                 p.drawRect(QRectF(1.5, 7, 2.5, 4));
                 p.drawRect(QRectF(11, 7, 2.5, 4));
                 p.drawPolyline(QPolygonF() << QPointF(12.5, 11) << QPointF(12.5, 13) << QPointF(8.5, 13.5));
             });
         }},
        {208,
         [] {
             return FloatingIcon([](QPainter& p) {
                 // A plus on a coin.
                 p.drawEllipse(QPointF(7.5, 7.5), 6, 6);
                 p.drawLine(QPointF(7.5, 4.5), QPointF(7.5, 10.5));
                 p.drawLine(QPointF(4.5, 7.5), QPointF(10.5, 7.5));
             });
         }},
        {209,
         [] {
             return FloatingIcon([](QPainter& p) {
                 // A card with its holder.
                 p.drawRoundedRect(QRectF(1.5, 3, 12, 9), 1.5, 1.5);
                 p.drawEllipse(QPointF(5, 6.5), 1.6, 1.6);
                 p.drawLine(QPointF(3.5, 10), QPointF(6.5, 10));
                 p.drawLine(QPointF(8.5, 6), QPointF(11.5, 6));
                 p.drawLine(QPointF(8.5, 9), QPointF(11.5, 9));
             });
         }},
        {210,
         [] {
             return FloatingIcon([](QPainter& p) {
                 // A report: bars on a page.
                 p.drawRect(QRectF(2.5, 1.5, 10, 12));
                 p.drawLine(QPointF(5, 11), QPointF(5, 8));
                 p.drawLine(QPointF(7.5, 11), QPointF(7.5, 5));
                 p.drawLine(QPointF(10, 11), QPointF(10, 7));
             });
         }},
        {192,
         [] {
             return FloatingIcon([](QPainter& p) {
                 // A person and a plus: a new account.
                 p.drawEllipse(QPointF(5.5, 4.5), 2.5, 2.5);
                 p.drawArc(QRectF(1, 8.5, 9, 9), 0, 180 * 16);
                 p.drawLine(QPointF(11.5, 4), QPointF(11.5, 10));
                 p.drawLine(QPointF(8.5, 7), QPointF(14, 7));
             });
         }},
        // The document's tree pictures, in the order its image list takes
        // them (148, 150, 149, 156): a page, a folder, a formula, a lock.
        {148, [] { return TreePicture(0); }},
        {150, [] { return TreePicture(1); }},
        {149, [] { return TreePicture(2); }},
        {156, [] { return TreePicture(3); }},
        {261, [] { return LanguageIcon(0); }},
        {260, [] { return LanguageIcon(1); }},
        {259, [] { return LanguageIcon(2); }},
    };
    int failed = 0;
    for (const Entry& e : entries) {
        const QString path = QStringLiteral("%1/%2.png").arg(out).arg(e.id);
        if (!e.draw().save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failed;
        }
    }
    // "PNG" resources go beside the bitmaps, into the folder "png".
    const std::vector<Entry> pngEntries = {
        {501, [] { return MessageIcon(0); }},
        {502, [] { return MessageIcon(1); }},
        {499, [] { return MessageIcon(2); }},
        // The order ticket's direction radios: normal, checked, hover, hover and checked.
        {463, [] { return RadioMark(false, false); }},
        {464, [] { return RadioMark(true, false); }},
        {461, [] { return RadioMark(false, true); }},
        {462, [] { return RadioMark(true, true); }},
        {640, [] { return MessageButton(true); }},
        {645, [] { return MessageButton(false); }},
        // The trade lists' change arrows, 7 x 13: colour mode 0 (rise green), mode 1 (rise red).
        {589, [] { return ChangeArrow(true, QColor(67, 180, 49), 7, 13); }},
        {590, [] { return ChangeArrow(false, QColor(215, 50, 50), 7, 13); }},
        {5645, [] { return ChangeArrow(true, QColor(215, 50, 50), 7, 13); }},
        {5647, [] { return ChangeArrow(false, QColor(67, 180, 49), 7, 13); }},
        // The quick-trade last price's arrows, 13 x 20, by theme and colour mode.
        {5644, [] { return ChangeArrow(true, QColor(215, 50, 50), 13, 20); }},
        {5646, [] { return ChangeArrow(false, QColor(67, 180, 49), 13, 20); }},
        {588, [] { return ChangeArrow(true, QColor(67, 180, 49), 13, 20); }},
        {587, [] { return ChangeArrow(false, QColor(215, 50, 50), 13, 20); }},
        {709, [] { return ChangeArrow(true, QColor(215, 50, 50), 13, 20); }},
        {710, [] { return ChangeArrow(false, QColor(67, 180, 49), 13, 20); }},
        {707, [] { return ChangeArrow(true, QColor(67, 180, 49), 13, 20); }},
        {708, [] { return ChangeArrow(false, QColor(215, 50, 50), 13, 20); }},
        // The quick-trade mode button (two frames) and lot buttons (three frames, both themes).
        {585, [] { return MagentaToAlpha(Button(66, 40, 2, QColor(30, 110, 200), QColor(20, 70, 140), true)); }},
        {586, [] { return MagentaToAlpha(Button(40, 42, 3, QColor(241, 246, 249), QColor(185, 196, 203), true)); }},
        {637, [] { return MagentaToAlpha(Button(40, 42, 3, QColor(60, 60, 60), QColor(90, 90, 90), true)); }},
        // The ticket's submit button (three stacked frames): buy red, sell green, white then black skin.
        {119, [] { return MagentaToAlpha(Button(120, 96, 3, QColor(217, 58, 58), QColor(150, 30, 30), true)); }},
        {120, [] { return MagentaToAlpha(Button(120, 96, 3, QColor(46, 158, 79), QColor(30, 110, 50), true)); }},
        {121, [] { return MagentaToAlpha(Button(120, 96, 3, QColor(200, 50, 50), QColor(120, 30, 30), true)); }},
        {122, [] { return MagentaToAlpha(Button(120, 96, 3, QColor(40, 140, 70), QColor(25, 90, 45), true)); }},
        // The ticket's stops section switch (three frames side by side): open black,
        // open white, closed black, closed white; the chevron at the right.
        {691,
         [] {
             return MagentaToAlpha(
                 WithGlyph(SideBySide(Button(84, 66, 3, QColor(60, 60, 60), QColor(90, 90, 90), true), 3), 3, true,
                           QColor(214, 214, 214), [](QPainter& p, QRectF r) { Chevron(p, r, 0, 0.9); }));
         }},
        {692,
         [] {
             return MagentaToAlpha(
                 WithGlyph(SideBySide(Button(84, 66, 3, QColor(241, 246, 249), QColor(185, 196, 203), true), 3), 3,
                           true, QColor(60, 60, 60), [](QPainter& p, QRectF r) { Chevron(p, r, 0, 0.9); }));
         }},
        {693,
         [] {
             return MagentaToAlpha(
                 WithGlyph(SideBySide(Button(84, 66, 3, QColor(60, 60, 60), QColor(90, 90, 90), true), 3), 3, true,
                           QColor(214, 214, 214), [](QPainter& p, QRectF r) { Chevron(p, r, 1, 0.9); }));
         }},
        {694,
         [] {
             return MagentaToAlpha(
                 WithGlyph(SideBySide(Button(84, 66, 3, QColor(241, 246, 249), QColor(185, 196, 203), true), 3), 3,
                           true, QColor(60, 60, 60), [](QPainter& p, QRectF r) { Chevron(p, r, 1, 0.9); }));
         }},
        {503, [] { return SuccessIcon(); }},
        // The account panel's show/hide switch: four frames side by side; white shown,
        // white hidden (three frames), black.
        {654,
         [] {
             return WithGlyph(Clear(80, 20), 4, true, QColor(90, 90, 90),
                              [](QPainter& p, QRectF r) { Eye(p, r, true); });
         }},
        {662,
         [] {
             return WithGlyph(Clear(60, 20), 3, true, QColor(90, 90, 90),
                              [](QPainter& p, QRectF r) { Eye(p, r, false); });
         }},
        {659,
         [] {
             return WithGlyph(Clear(80, 20), 4, true, QColor(200, 200, 200),
                              [](QPainter& p, QRectF r) { Eye(p, r, true); });
         }},
        // The mini window's title buttons, 25 x 25, three frames side by side:
        // close, minimise and back to the main window, white then black skin.
        {651, [] { return WithGlyph(Clear(75, 25), 3, true, QColor(90, 90, 90), Cross); }},
        {658, [] { return WithGlyph(Clear(75, 25), 3, true, QColor(200, 200, 200), Cross); }},
        {650,
         [] {
             return WithGlyph(Clear(75, 25), 3, true, QColor(90, 90, 90), [](QPainter& p, QRectF r) {
                 Chevron(p, r, 1);
                 p.drawLine(QPointF(r.left() + 8, r.bottom() - 8), QPointF(r.right() - 8, r.bottom() - 8));
             });
         }},
        {648,
         [] {
             return WithGlyph(Clear(75, 25), 3, true, QColor(200, 200, 200), [](QPainter& p, QRectF r) {
                 Chevron(p, r, 1);
                 p.drawLine(QPointF(r.left() + 8, r.bottom() - 8), QPointF(r.right() - 8, r.bottom() - 8));
             });
         }},
        {652, [] { return WithGlyph(Clear(75, 25), 3, true, QColor(90, 90, 90), WindowOut); }},
        {5642, [] { return WithGlyph(Clear(75, 25), 3, true, QColor(200, 200, 200), WindowOut); }},
        // The mini window's side buttons, 20 x 20 frames side by side: the
        // account lines' expand switch (three), the fund button (four) in the
        // real environment (deposit) and the demo one (switch to real).
        {655,
         [] {
             return WithGlyph(Clear(60, 20), 3, true, QColor(90, 90, 90), [](QPainter& p, QRectF r) {
                 Chevron(p, r.translated(0, -2), 1);
                 Chevron(p, r.translated(0, 3), 1);
             });
         }},
        {660,
         [] {
             return WithGlyph(Clear(60, 20), 3, true, QColor(200, 200, 200), [](QPainter& p, QRectF r) {
                 Chevron(p, r.translated(0, -2), 1);
                 Chevron(p, r.translated(0, 3), 1);
             });
         }},
        {657, [] { return RoundBadge(20, QColor(46, 140, 80), Plus); }},
        {699, [] { return RoundBadge(20, QColor(40, 120, 200), SwapArrows); }},
        {698, [] { return RoundBadge(20, QColor(60, 140, 215), SwapArrows); }},
    };
    const QString pngOut = QDir(out).absoluteFilePath(QStringLiteral("../png"));
    QDir().mkpath(pngOut);
    for (const Entry& e : pngEntries) {
        const QString path = QStringLiteral("%1/%2.png").arg(pngOut).arg(e.id);
        if (!e.draw().save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failed;
        }
    }
    // Pictures named by file, relative to the program's "img" folder.
    struct Named
    {
        const char* name;
        std::function<QImage()> draw;
    };
    const auto frameButton = [](bool white, int w, int h, int states, bool across) {
        QImage b = Button(w, h * states, states, white ? QColor(241, 246, 249) : QColor(60, 60, 60),
                          white ? QColor(185, 196, 203) : QColor(90, 90, 90), true);
        return MagentaToAlpha(across ? SideBySide(b, states) : b);
    };
    const auto maximise = [](bool white, bool restore) {
        const QColor ink = white ? QColor(80, 80, 80) : QColor(200, 200, 200);
        return WithGlyph(Clear(36, 18), 2, true, ink, [restore](QPainter& p, QRectF r) {
            const QRectF g = r.adjusted(4, 4, -4, -4);
            if (restore) {
                p.drawRect(g.adjusted(0, 3, -3, 0));
                p.drawPolyline(QPolygonF() << QPointF(g.left() + 3, g.top() + 3) << QPointF(g.left() + 3, g.top())
                                           << QPointF(g.right(), g.top()) << QPointF(g.right(), g.bottom() - 3)
                                           << QPointF(g.right() - 3, g.bottom() - 3));
            } else {
                p.drawRect(g);
            }
        });
    };
    std::vector<Named> namedEntries = {
        {"white-skin-setting.png", [] { return ChoiceFrames(SkinPreview(true)); }},
        // The login button: four states stacked (normal, hover, pressed,
        // disabled), light in the classic look, blue in the new one.
        {"login-btn.png",
         [] { return MagentaToAlpha(Button(193, 32 * 4, 4, QColor(241, 246, 249), QColor(185, 196, 203), true)); }},
        {"login-btn2.png",
         [] { return MagentaToAlpha(Button(320, 50 * 4, 4, QColor(38, 110, 190), QColor(28, 80, 150), true)); }},
        // The trade-detail column's collapse button: an arrow to the right
        // edge, two frames stacked (normal, hover), for each skin.
        {"white/Size_right.png", [&] { return WithGlyph(Clear(20, 40), 2, false, QColor(90, 90, 90), SizeRight); }},
        {"black/Size_right.png", [&] { return WithGlyph(Clear(20, 40), 2, false, QColor(200, 200, 200), SizeRight); }},
        {"black-skin-setting.png", [] { return ChoiceFrames(SkinPreview(false)); }},
        {"chart1.png", [] { return ChoiceFrames(ChartCount(1)); }},
        {"chart2.png", [] { return ChoiceFrames(ChartCount(2)); }},
        {"chart4.png", [] { return ChoiceFrames(ChartCount(4)); }},
        {"redup.png", [] { return ChoiceFrames(RiseFallColours(true)); }},
        {"reddown.png", [] { return ChoiceFrames(RiseFallColours(false)); }},
        {"black/default-setting-ok.png", [&] { return frameButton(false, 100, 30, 3, false); }},
        {"white/default-setting-ok.png", [&] { return frameButton(true, 100, 30, 3, false); }},
        {"black/BusinessWnd_Max.png", [&] { return maximise(false, false); }},
        {"white/BusinessWnd_Max.png", [&] { return maximise(true, false); }},
        {"black/BusinessWnd_Restore.png", [&] { return maximise(false, true); }},
        {"white/BusinessWnd_Restore.png", [&] { return maximise(true, true); }},
        // The positions panel's buttons (modify, cancel, close mode): amber, two frames side by side.
        {"button-yellow.png",
         [] {
             return MagentaToAlpha(SideBySide(Button(70, 44, 2, QColor(214, 140, 20), QColor(160, 100, 10), true), 2));
         }},
        {"kline-btn-list.png",
         [] {
             return WithGlyph(Clear(40, 20), 2, true, QColor(190, 190, 190), [](QPainter& p, QRectF r) {
                 for (int i = 0; i < 3; ++i)
                     p.drawLine(QPointF(r.left() + 5, r.top() + 6 + i * 4),
                                QPointF(r.right() - 5, r.top() + 6 + i * 4));
             });
         }},
        {"kline-link.png",
         [] {
             return WithGlyph(Clear(40, 20), 2, true, QColor(190, 190, 190), [](QPainter& p, QRectF r) {
                 p.drawRoundedRect(QRectF(r.left() + 3, r.center().y() - 3, 8, 6), 3, 3);
                 p.drawRoundedRect(QRectF(r.right() - 11, r.center().y() - 3, 8, 6), 3, 3);
                 p.drawLine(QPointF(r.left() + 8, r.center().y()), QPointF(r.right() - 8, r.center().y()));
             });
         }},
    };
    const std::vector<Named> moreNamed = {
        // The chart title strip's tools.
        {"kline-right.png", [] { return TitleTool(2, [](QPainter& p, QRectF r) { Chevron(p, r, 3); }); }},
        // The indicator titles' check box, close mark and hover frame.
        {"black/ZhiBiaoCheckBok.png", [] { return TitleCheckBox(false); }},
        {"white/ZhiBiaoCheckBok.png", [] { return TitleCheckBox(true); }},
        {"black/ZhiBiaoClose.png", [] { return TitleClose(false); }},
        {"white/ZhiBiaoClose.png", [] { return TitleClose(true); }},
        {"black/ZhiBiaoFrame.png", [] { return TitleFrame(false); }},
        {"white/ZhiBiaoFrame.png", [] { return TitleFrame(true); }},
        {"kline-left.png", [] { return TitleTool(2, [](QPainter& p, QRectF r) { Chevron(p, r, 2); }); }},
        {"zoom-in.png", [] { return TitleTool(2, [](QPainter& p, QRectF r) { Magnifier(p, r, true); }); }},
        {"zoom-out.png", [] { return TitleTool(2, [](QPainter& p, QRectF r) { Magnifier(p, r, false); }); }},
        {"kline-+Line.png",
         [] {
             return TitleTool(2, [](QPainter& p, QRectF r) {
                 p.drawPolyline(QPolygonF()
                                << QPointF(r.left() + 4, r.bottom() - 5) << QPointF(r.left() + 9, r.top() + 9)
                                << QPointF(r.left() + 13, r.bottom() - 8));
                 p.drawLine(QPointF(r.right() - 7, r.top() + 4), QPointF(r.right() - 7, r.top() + 12));
                 p.drawLine(QPointF(r.right() - 11, r.top() + 8), QPointF(r.right() - 3, r.top() + 8));
             });
         }},
        {"kline-linetool.png",
         [] {
             return TitleTool(2, [](QPainter& p, QRectF r) {
                 p.drawLine(QPointF(r.left() + 5, r.bottom() - 5), QPointF(r.right() - 5, r.top() + 5));
                 p.drawEllipse(QPointF(r.left() + 5, r.bottom() - 5), 1.5, 1.5);
                 p.drawEllipse(QPointF(r.right() - 5, r.top() + 5), 1.5, 1.5);
             });
         }},
        {"KlinePos.png",
         [] {
             return TitleTool(3, [](QPainter& p, QRectF r) {
                 p.drawEllipse(r.center(), 5, 5);
                 p.drawLine(QPointF(r.center().x(), r.top() + 2), QPointF(r.center().x(), r.bottom() - 2));
                 p.drawLine(QPointF(r.center().x() - 8, r.center().y()), QPointF(r.center().x() + 8, r.center().y()));
             });
         }},
        // The program's icon (windows, tray), the mark on a dark square.
        {"main.ico",
         [] {
             QImage img = Clear(32, 32);
             QPainter p(&img);
             p.setRenderHint(QPainter::Antialiasing, true);
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(26, 26, 26));
             p.drawRoundedRect(QRectF(0, 0, 32, 32), 6, 6);
             p.setBrush(QColor(214, 160, 30));
             p.drawPolygon(QPolygonF() << QPointF(5, 27) << QPointF(16, 5) << QPointF(27, 27));
             p.setBrush(QColor(26, 26, 26));
             p.drawPolygon(QPolygonF() << QPointF(11, 27) << QPointF(16, 17) << QPointF(21, 27));
             return img;
         }},
        {"mianzeshengming-bk.bmp", [] { return DisclaimerGround(false); }},
        {"mianzeshengming-white-bk.bmp", [] { return DisclaimerGround(true); }},
        // The title bar's mark in the black and the white skin.
        {"main-logo.png", [] { return Logo(false); }},
        {"main-logo-white.png", [] { return Logo(true); }},
        // The account block's deposit button in the black and the white skin.
        {"indent/gofront_black.png", [] { return DepositPlus(false); }},
        {"indent/gofront_white.png", [] { return DepositPlus(true); }},
        // The tray menu's icons.
        {"main_icon.png",
         [] {
             return MenuIcon(QColor(214, 160, 30), [](QPainter& p) {
                 p.drawPolyline(QPolygonF() << QPointF(2, 13) << QPointF(6, 8) << QPointF(9, 10) << QPointF(14, 3));
                 p.drawLine(QPointF(2, 14.5), QPointF(14, 14.5));
             });
         }},
        {"contact_icon.png",
         [] {
             return MenuIcon(QColor(30, 144, 255), [](QPainter& p) {
                 p.drawEllipse(QPointF(8, 5.5), 3, 3);
                 p.drawArc(QRectF(2.5, 9.5, 11, 10), 0, 180 * 16);
             });
         }},
        {"deposit_icon.png",
         [] {
             return MenuIcon(QColor(46, 158, 79), [](QPainter& p) {
                 p.drawEllipse(QPointF(8, 8), 6, 6);
                 p.drawLine(QPointF(8, 4), QPointF(8, 12));
                 p.drawLine(QPointF(6, 6), QPointF(10, 6));
                 p.drawLine(QPointF(6, 10), QPointF(10, 10));
             });
         }},
        {"exit_icon.png",
         [] {
             return MenuIcon(QColor(215, 50, 50), [](QPainter& p) {
                 p.drawArc(QRectF(2.5, 3, 11, 11), 125 * 16, 290 * 16);
                 p.drawLine(QPointF(8, 1.5), QPointF(8, 7.5));
             });
         }},
    };
    namedEntries.insert(namedEntries.end(), moreNamed.begin(), moreNamed.end());
    const QString imgOut = QDir(out).absoluteFilePath(QStringLiteral(".."));
    for (const Named& e : namedEntries) {
        const QString path = QStringLiteral("%1/%2").arg(imgOut, QString::fromLatin1(e.name));
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!e.draw().save(path,
                           path.endsWith(QStringLiteral(".ico"))       ? "ICO"
                               : path.endsWith(QStringLiteral(".bmp")) ? "BMP"
                                                                       : "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failed;
        }
    }
    std::printf("%d pictures written to %s\n",
                static_cast<int>(entries.size() + pngEntries.size() + namedEntries.size()) - failed, qPrintable(out));
    return failed ? 1 : 0;
}
