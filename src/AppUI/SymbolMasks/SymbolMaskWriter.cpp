// Build step: writes the mask of each symbol at the given size (see
// AppUI/Widgets/SymbolMask.h).
//   symbol-mask-writer <pixels> <output folder> <symbol.svg>...
// Each mask is named after its symbol, without the ".svg".
#include "AppUI/Widgets/SymbolMask.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

// Draws the symbols one after another and stops at the first failure with status 1; masks already
// committed stay. Wrong usage gives status 2.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    bool sizeRead = false;
    // value(1) gives an empty string when the argument is missing, where at(1) would be out of
    // range; toInt() then fails, so this may come before the count is checked.
    const int pixels = arguments.value(1).toInt(&sizeRead);
    if (arguments.size() < 4 || !sizeRead || pixels <= 0) {
        std::fputs("usage: symbol-mask-writer <pixels> <output folder> <symbol.svg>...\n", stderr);
        return 2;
    }
    const QDir folder(arguments.at(2));
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "symbol-mask-writer: cannot make %s\n", qPrintable(folder.path()));
        return 1;
    }
    for (const QString &svg : arguments.mid(3)) {
        const QImage drawn = AppUI::SymbolMask::drawSvg(svg, pixels);
        if (drawn.isNull()) {
            std::fprintf(stderr, "symbol-mask-writer: cannot draw %s\n", qPrintable(svg));
            return 1;
        }
        // Drops the folder and the last suffix only: "a/b.c.svg" becomes "b.c". Symbols from
        // different folders therefore need different names.
        QSaveFile mask(folder.filePath(QFileInfo(svg).completeBaseName()));
        // The mask appears under its name only once commit() succeeds, never half written.
        if (!mask.open(QIODevice::WriteOnly) || mask.write(AppUI::SymbolMask::encode(drawn)) < 0 || !mask.commit()) {
            std::fprintf(stderr, "symbol-mask-writer: cannot write %s: %s\n", qPrintable(mask.fileName()),
                         qPrintable(mask.errorString()));
            return 1;
        }
    }
    return 0;
}
