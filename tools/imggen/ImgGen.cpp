// Draws the bitmap resources of the program (skin bitmaps, buttons, icons)
// as PNG files named by resource number. Every picture is drawn here from
// plain shapes; nothing is taken from elsewhere.
//
//   ravn5-imggen <output folder>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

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
QImage TitleButton(int kind /* 0 maximise, 1 restore, 2 close */)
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
        if (kind == 2) {
            p.drawLine(4, y + 2, 11, y + 9);
            p.drawLine(11, y + 2, 4, y + 9);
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
        {53103, [] { return TitleButton(2); }},
        {53105, [&] { return Button(72, 88, 4, QColor(120, 120, 120), darkBorder, true); }},
        {53106, [&] { return Button(130, 112, 4, QColor(120, 120, 120), darkBorder, true); }},
        {636, [] { return CheckBoxes(); }},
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
        {501, [] { return MessageIcon(0); }},       {502, [] { return MessageIcon(1); }},
        {499, [] { return MessageIcon(2); }},       {640, [] { return MessageButton(true); }},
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
    std::printf("%d pictures written to %s\n", static_cast<int>(entries.size() + pngEntries.size()) - failed,
                qPrintable(out));
    return failed ? 1 : 0;
}
