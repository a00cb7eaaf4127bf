#pragma once

#include "AppUI/Panes/HistoryPlot.h"

#include <QStringList>

class QWidget;

namespace AppUI {

// Finds and loads the module drawing the History chart, once per process,
// the first time a plot is asked for. It looks in the program's folder, in
// the library folder relative to it (where the build tree and an install
// put it) and in the library folder of the install.
class HistoryPlotLoader {
public:
    // A new plot, child of `parent`; nullptr (and one warning in the log,
    // naming the folders searched) when the module cannot be loaded.
    static HistoryPlot *make(QWidget *parent);

    // The module's entry point from the first of `dirs` holding a usable
    // one; nullptr, and a warning naming the folders and what was wrong,
    // when none does.
    static MakeHistoryPlot load(const QStringList &dirs);

    // The folders searched, in order.
    static QStringList searchDirs();

    // The module's file name.
    static QString fileName();
};

} // namespace AppUI
