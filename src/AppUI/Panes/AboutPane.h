#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class QCheckBox;
class QPushButton;

namespace Updates {
class AppUpdater;
}

namespace AppUI {

class SettingsModel;

// The About pane: icon, name, version and description; the update controls
// when the build has an updater; where the data lives; links to the guide
// and the privacy policy; the trademark line.
class AboutPane : public QWidget {
    Q_OBJECT
public:
    // What the pane reaches outside itself; empty members: the desktop's.
    struct Desktop {
        // Shows a file or folder selected in the file manager.
        std::function<void(const QString &path)> showItem;
        // Opens a web page in the browser.
        std::function<void(const QUrl &url)> openUrl;
    };

    explicit AboutPane(SettingsModel *model, Desktop desktop = {}, QWidget *parent = nullptr);

    void render();
    void commitPendingEdits() {}

private:
    QPointer<SettingsModel> m_model;
    QPointer<Updates::AppUpdater> m_updater;
    Desktop m_desktop;
    QPushButton *m_update = nullptr;
    QCheckBox *m_automatic = nullptr;
};

} // namespace AppUI
