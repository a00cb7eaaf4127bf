#include "AppUI/Panes/HistoryPlotLoader.h"

#include "AppUI/Panes/HistoryPlot.h"
#include "UsageCore/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace AppUI {

MakeHistoryPlot HistoryPlotLoader::load(const QStringList &dirs)
{
    QStringList problems;
    for (const QString &dir : dirs) {
        const QString path = QDir(dir).filePath(HistoryPlotLoader::fileName());
        if (!QFileInfo::exists(path))
            continue;
        // The library stays loaded when the QLibrary goes: the plots made
        // live on.
        QLibrary library(path);
        if (auto make = reinterpret_cast<MakeHistoryPlot>(library.resolve(makeHistoryPlotSymbol))) {
            qCDebug(UsageCore::lcApp).noquote() << QStringLiteral("History chart module loaded from %1").arg(path);
            return make;
        }
        problems.append(library.errorString());
        library.unload();
    }
    qCWarning(UsageCore::lcApp).noquote()
        << QStringLiteral("History chart module %1 not usable (searched %2%3): the History pane shows no chart")
               .arg(fileName(), dirs.join(QStringLiteral(", ")),
                    problems.isEmpty() ? QString() : QStringLiteral("; ") + problems.join(QStringLiteral("; ")));
    return nullptr;
}

QString HistoryPlotLoader::fileName()
{
    return QStringLiteral("libtallybird-history-plot.so");
}

QStringList HistoryPlotLoader::searchDirs()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    QStringList dirs{programDir,
                     QDir::cleanPath(programDir + QLatin1Char('/') + QStringLiteral(TALLYBIRD_PLOT_MODULE_RELATIVE_DIR)),
                     QStringLiteral(TALLYBIRD_PLOT_MODULE_INSTALL_DIR)};
    dirs.removeDuplicates();
    return dirs;
}

HistoryPlot *HistoryPlotLoader::make(QWidget *parent)
{
    static const MakeHistoryPlot make = load(searchDirs());
    return make ? make(parent) : nullptr;
}

} // namespace AppUI
