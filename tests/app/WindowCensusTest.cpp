// The window census is a witness: asked for twice in a row it paints nothing
// and leaves every pixel as it was (the screen and every back buffer), and it
// still reports what earlier paints drew, such as the board's tiles that a
// quote did not draw again.
#include "LoggedInProgram.h"

#include "CensusSupport.h"
#include "quoteboard/BoardTile.h"
#include "support/DealerMarket.h"
#include "quoteboard/ReportView.h"
#include "win/Gdi.h"
#include "win/PlacedTexts.h"
#include "win/WidgetOwner.h"
#include "win/WindowCensus.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>

#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

using namespace testsupport;
using namespace census;

namespace {

// Counts the paints any window of the program gets.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint || e->type() == QEvent::UpdateRequest) ++paints;
        return false;
    }
};

CTradeVirtualWnd* TileHost(CMainFrame* frame)
{
    auto* board = dynamic_cast<CReportView*>(PageView(frame->GetMainView(), VIEW_KIND_BOARD));
    if (!board) return nullptr;
    for (QWidget* w : board->GetWidget()->findChildren<QWidget*>())
        if (auto* host = dynamic_cast<CTradeVirtualWnd*>(WndFromWidget(w)); host && w->isVisible()) return host;
    return nullptr;
}

QJsonObject ReadCensus(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The screen as the windows' pictures hold it, read without painting.
QImage Screen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

// A copy of every live bitmap's pixels, by the picture it was taken of.
std::vector<std::pair<std::shared_ptr<QImage>, QImage>> BackBuffers()
{
    std::vector<std::pair<std::shared_ptr<QImage>, QImage>> out;
    for (const std::shared_ptr<QImage>& picture : LiveBitmapPictures()) out.emplace_back(picture, picture->copy());
    return out;
}

} // namespace

TEST(WindowCensus, ReportsWhatEarlierPaintsDrewAndPaintsNothing)
{
    // As the program does when a census may be asked for, before any window shows.
    ArmPlacedTexts();
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    CTradeVirtualWnd* host = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (host = TileHost(program.Frame())) != nullptr; }, kEventWaitMs))
        << "the default page shows the board's tiles";

    // The tiles fully in sight, in the screen's pixels. Asked again just
    // before the census: the trade pane that shows once the trade login ends
    // takes the board's lower part, and a tile there leaves the sight.
    const auto tilesInSight = [&] {
        CRect client;
        host->GetClientRect(&client);
        std::vector<QRect> tiles;
        for (IBoardTile* tile : host->GetTiles()) {
            const CVirtualWndBase* w = tile->GetWidget();
            CRect meet;
            if (!w->m_bVisible || !meet.IntersectRect(w->m_rect, client) || meet != w->m_rect) continue;
            tiles.emplace_back(host->GetWidget()->mapToGlobal(QPoint(w->m_rect.left, w->m_rect.top)),
                               QSize(w->m_rect.Width(), w->m_rect.Height()));
        }
        return tiles;
    };
    ASSERT_GE(tilesInSight().size(), 2u);

    // A quote draws its own tile again, not the others: the tiles it did not
    // draw are then reported from earlier paints. The walk moves every
    // product at once; the dealer moves one of them between its steps now
    // and then, so that such a quote comes soon. When none comes within a
    // minute the census is asked for after a paint of every tile, which
    // still came before it.
    const int paintsBefore = host->GetPaintCount();
    auto nudged = std::chrono::steady_clock::now();
    bool up = false;
    const bool someOnly = WaitUntil(
        [&] {
            if (std::chrono::steady_clock::now() - nudged > std::chrono::milliseconds(370)) {
                nudged = std::chrono::steady_clock::now();
                up = !up;
                MoveDealerPrice(program.dealer, "EURJPY", up ? 156.40 : 156.30);
            }
            return host->GetPaintCount() > paintsBefore && host->GetLastPaintTiles() > 0 &&
                host->GetLastPaintTiles() < static_cast<int>(tilesInSight().size());
        },
        60000);
    ASSERT_GT(host->GetPaintCount(), paintsBefore) << "the tiles were never painted again";
    if (!someOnly) std::printf("no paint of some tiles only within a minute: every tile was drawn last\n");

    const std::vector<QRect> tiles = tilesInSight();
    ASSERT_GE(tiles.size(), 2u);
    const std::string first = program.env.app.file("census-1.json");
    const std::string second = program.env.app.file("census-2.json");
    const QImage before = Screen();
    const auto buffers = BackBuffers();
    ASSERT_FALSE(buffers.empty());
    PaintCounter counter;
    qApp->installEventFilter(&counter);
    ASSERT_TRUE(WriteWindowCensus(first));
    ASSERT_TRUE(WriteWindowCensus(second));
    qApp->removeEventFilter(&counter);
    const QImage after = Screen();

    EXPECT_EQ(counter.paints, 0) << "the census painted windows";
    EXPECT_TRUE(before == after) << "the census changed what the screen shows";
    int changed = 0;
    for (const auto& [picture, was] : buffers)
        if (*picture != was) ++changed;
    EXPECT_EQ(changed, 0) << "the census drew on back buffers (of " << buffers.size() << ")";

    QJsonObject one = ReadCensus(first), two = ReadCensus(second);
    ASSERT_FALSE(one.isEmpty());
    EXPECT_EQ(one["texts"], two["texts"]) << "two censuses in a row read different texts";

    // Every tile shows its texts in the census, though most were drawn before it.
    int hostId = 0;
    for (const QJsonValue& w : one["windows"].toArray())
        if (w["cls"].toString() == QStringLiteral("CTradeVirtualWnd")) hostId = w["id"].toInt();
    ASSERT_NE(hostId, 0);
    for (const QRect& tile : tiles) {
        int inside = 0;
        for (const QJsonValue& t : one["texts"].toArray()) {
            const QJsonArray r = t["rect"].toArray();
            if (t["window"].toInt() == hostId &&
                tile.contains(QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt())))
                ++inside;
        }
        EXPECT_GE(inside, 2) << "the tile at " << tile.x() << "," << tile.y() << " shows no texts in the census";
    }
}
