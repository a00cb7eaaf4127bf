/*
 * Hands out plots made by a function that is looked up at run time: make() gathers the search
 * folders, load() passes them to one shared library object, and the entry point found there is
 * called with the parent.
 */
#include "AppUI/Panes/HistoryPlotLoader.h"

#include "AppUI/Panes/HistoryPlot.h"
#include "UsageCore/ModuleLibrary.h"

namespace AppUI {

namespace {

const UsageCore::ModuleLibrary &module()
{
    static const UsageCore::ModuleLibrary library(QStringLiteral("libtallybird-history-plot.so"),
                                                  QStringLiteral("History chart module"),
                                                  QStringLiteral("the History pane shows no chart"));
    return library;
}

} // namespace

MakeHistoryPlot HistoryPlotLoader::load(const QStringList &dirs)
{
    MakeHistoryPlot make = nullptr;
    module().load(dirs, makeHistoryPlotSymbol, [&](QFunctionPointer entry, const QString &) {
        // The cast is unchecked: only the number in the symbol name ties the module's function to
        // this signature.
        make = reinterpret_cast<MakeHistoryPlot>(entry);
        return QString();
    });
    return make;
}

QString HistoryPlotLoader::fileName()
{
    return module().fileName();
}

QStringList HistoryPlotLoader::searchDirs()
{
    return UsageCore::ModuleLibrary::searchDirs(QStringLiteral(TALLYBIRD_PLOT_MODULE_RELATIVE_DIR),
                                                QStringLiteral(TALLYBIRD_PLOT_MODULE_INSTALL_DIR));
}

HistoryPlot *HistoryPlotLoader::make(QWidget *parent)
{
    // Set on the first call only, and a null result is kept too, so a failed load is not tried
    // again.
    static const MakeHistoryPlot make = load(searchDirs());
    return make ? make(parent) : nullptr;
}

} // namespace AppUI
