#pragma once

// Working a panel's menu as a person does: find our icon in the panel by
// what appeared there, click it, find the menu that opened by what changed
// on screen, read its lines with tesseract and click one of them.

#include "PanelHost.h"

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QScreen>
#include <QString>
#include <QTest>

#include <algorithm>

namespace PanelMenu {

inline QImage screen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

inline void save(const QImage &image, const QString &name)
{
    image.save(PanelHost::outputFolder() + QLatin1Char('/') + name);
}

// The box around the pixels that differ between two pictures of the same
// size (by more than `tolerance` on a channel) inside `within`.
inline QRect changed(const QImage &before, const QImage &after, const QRect &within, int tolerance = 24)
{
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    const QRect area = within.intersected(before.rect()).intersected(after.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(before.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(after.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            if (std::abs(qRed(a[x]) - qRed(b[x])) > tolerance || std::abs(qGreen(a[x]) - qGreen(b[x])) > tolerance
                || std::abs(qBlue(a[x]) - qBlue(b[x])) > tolerance) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Waits until something new shows in `within` compared with `before` and
// stays for a moment; the box of the change, the last picture in `shot`.
inline QRect waitForChange(const QImage &before, const QRect &within, QImage &shot, int ms = 10000)
{
    QRect last;
    for (int waited = 0; waited < ms; waited += 250) {
        QTest::qWait(250);
        shot = screen();
        const QRect now = changed(before, shot, within);
        if (!now.isEmpty() && now == last)
            return now;
        last = now;
    }
    return last;
}

inline bool pointer(const QPoint &at, const QString &button = QString())
{
    QStringList arguments{QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())};
    if (!button.isEmpty())
        arguments << QStringLiteral("click") << button;
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// Chooses a menu entry as a hand does: onto it in a few moves, a moment's
// rest (menus select an entry on hover), then a click.
inline bool choose(const QRect &entry)
{
    for (int step = 3; step >= 0; --step) {
        if (!pointer(entry.center() - QPoint(step * 6, 0)))
            return false;
        QTest::qWait(80);
    }
    QTest::qWait(300);
    return pointer(entry.center(), QStringLiteral("1"));
}

inline bool key(const QString &name)
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), name}) == 0;
}

struct Line {
    QString text;
    QRect box; // on the screen
};

// The text lines tesseract reads in `region` of `shot`, top to bottom.
inline QList<Line> readLines(const QImage &shot, const QRect &region)
{
    constexpr int scale = 3;
    const QString image = PanelHost::outputFolder() + QStringLiteral("/ocr-menu.png");
    // Black on white: every pixel away from the menu's own ground is ink,
    // so greyed (disabled) entries read as well as the others.
    QImage part = shot.copy(region);
    const QColor ground = part.pixelColor(part.width() - 4, part.height() / 2);
    for (int y = 0; y < part.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(part.scanLine(y));
        for (int x = 0; x < part.width(); ++x) {
            const int distance = std::abs(qRed(row[x]) - ground.red()) + std::abs(qGreen(row[x]) - ground.green())
                + std::abs(qBlue(row[x]) - ground.blue());
            row[x] = distance > 90 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        }
    }
    part.scaled(region.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_Grayscale8)
        .save(image);
    QProcess ocr;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    ocr.setProcessEnvironment(environment);
    ocr.start(QStringLiteral("tesseract"), {image, QStringLiteral("stdout"), QStringLiteral("--psm"), QStringLiteral("4"),
                                            QStringLiteral("tsv")});
    if (!ocr.waitForFinished(60000)) {
        ocr.kill();
        ocr.waitForFinished(1000);
        return {};
    }
    // level page block par line word left top width height conf text
    QMap<QString, Line> lines;
    QStringList order;
    for (const QString &row : QString::fromUtf8(ocr.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QStringList cells = row.split(QLatin1Char('\t'));
        if (cells.size() < 12 || cells.at(0) != QLatin1String("5") || cells.at(11).trimmed().isEmpty())
            continue;
        const QString key = cells.at(2) + QLatin1Char('.') + cells.at(3) + QLatin1Char('.') + cells.at(4);
        const QRect word(region.left() + cells.at(6).toInt() / scale, region.top() + cells.at(7).toInt() / scale,
                         std::max(1, cells.at(8).toInt() / scale), std::max(1, cells.at(9).toInt() / scale));
        if (!lines.contains(key)) {
            order.append(key);
            lines.insert(key, {cells.at(11).trimmed(), word});
        } else {
            Line &line = lines[key];
            line.text += QLatin1Char(' ') + cells.at(11).trimmed();
            line.box = line.box.united(word);
        }
    }
    QList<Line> out;
    for (const QString &key : std::as_const(order))
        out.append(lines.value(key));
    std::stable_sort(out.begin(), out.end(), [](const Line &a, const Line &b) { return a.box.center().y() < b.box.center().y(); });
    return out;
}

// Letters and digits only, lower case: what OCR gets right.
inline QString simplified(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c.isLetterOrNumber())
            out.append(c.toLower());
    }
    return out;
}

// 1 for the same letters, falling towards 0 with each edit.
inline double likeness(const QString &a, const QString &b)
{
    const QString x = simplified(a), y = simplified(b);
    if (x.isEmpty() || y.isEmpty())
        return x == y ? 1 : 0;
    QList<int> previous(y.size() + 1), current(y.size() + 1);
    for (int j = 0; j <= y.size(); ++j)
        previous[j] = j;
    for (int i = 1; i <= x.size(); ++i) {
        current[0] = i;
        for (int j = 1; j <= y.size(); ++j)
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (x[i - 1] == y[j - 1] ? 0 : 1)});
        std::swap(previous, current);
    }
    return 1.0 - double(previous[y.size()]) / double(std::max(x.size(), y.size()));
}

// How much a menu line reads like `title`; a line may go on past it with
// the entry's shortcut ("Refresh Now Ctrl+R").
inline double lineLikeness(const QString &line, const QString &title)
{
    const QString text = simplified(line);
    const qsizetype length = simplified(title).size();
    return std::max(likeness(text, title), text.size() > length ? likeness(text.left(length), title) : 0.0);
}

// The line that reads most like `title` (at least 0.75 alike), or none.
inline std::optional<Line> find(const QList<Line> &lines, const QString &title)
{
    std::optional<Line> best;
    double score = 0.75;
    for (const Line &line : lines) {
        const double alike = lineLikeness(line.text, title);
        if (alike >= score) {
            score = alike;
            best = line;
        }
    }
    return best;
}

// Whether the lines read as `titles`, one line each, in this order; the
// differences otherwise.
inline QString compareLines(const QList<Line> &lines, const QStringList &titles)
{
    QStringList read;
    for (const Line &line : lines)
        read.append(line.text);
    QString problems;
    if (lines.size() != titles.size())
        problems += QStringLiteral("%1 lines for %2 entries. ").arg(lines.size()).arg(titles.size());
    for (int i = 0; i < std::min(lines.size(), titles.size()); ++i) {
        if (lineLikeness(lines.at(i).text, titles.at(i)) < 0.75)
            problems += QStringLiteral("line %1 reads \"%2\", not \"%3\". ").arg(i + 1).arg(lines.at(i).text, titles.at(i));
    }
    if (!problems.isEmpty())
        problems += QStringLiteral("Read: ") + read.join(QStringLiteral(" | "));
    return problems;
}

// The panel's strip once it stopped changing (a panel still drawing
// itself would pass for our icon).
inline QImage settledStrip(const PanelHost::Panel &panel)
{
    // Until the panel has painted itself, its strip shows the desktop behind it,
    // which is as still as a painted panel.
    const auto painted = [&](const QImage &strip) {
        const QImage below = screen().copy(0, panel.height() + 8, strip.width(), 1);
        for (int x = 0; x < strip.width(); x += 16) {
            if (strip.pixel(x, strip.height() / 2) != below.pixel(x, 0))
                return true;
        }
        return false;
    };
    QImage last = panel.strip();
    int same = 0;
    for (int attempt = 0; attempt < 80 && same < 4; ++attempt) {
        QTest::qWait(250);
        const QImage now = panel.strip();
        same = now == last && painted(now) ? same + 1 : 0;
        last = now;
    }
    return last;
}

// Where our icon shows in the panel: what changed in the panel's settled
// strip since `empty` was taken, the same for a second.
inline QRect waitForIcon(const PanelHost::Panel &panel, const QImage &empty)
{
    QRect last;
    int same = 0;
    for (int attempt = 0; attempt < 120; ++attempt) {
        QTest::qWait(250);
        const QRect box = changed(empty, panel.strip(), QRect(0, 0, empty.width(), panel.height()));
        if (box.width() < 12 || box.height() < 12 || box != last) {
            last = box;
            same = 0;
            continue;
        }
        if (++same >= 4)
            return box;
    }
    return {};
}

} // namespace PanelMenu
